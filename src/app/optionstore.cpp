#include "app/optionstore.h"

#include <utility>

namespace sarvento {

namespace {

// No value reads as this text (a value never holds a line break): the default that tells a missing key.
constexpr char kAbsent[] = "\n";

}  // namespace

// Replaces an earlier snapshot but leaves loaded_ and absent_ as they are.
void TOptionStore::BeginStartup(const TIniFile& file) {
  startup_.emplace(file);
}

// Needs an open snapshot, as Read does: call it between BeginStartup and EndStartup.
std::string TOptionStore::Text(const TOption& option, const std::string& fallback) const {
  return startup_->ReadString(option.section, option.key, fallback);
}

TOptionValue TOptionStore::Read(const TOption& option, std::optional<TOptionValue> def) {
  const std::string_view key = option.key;
  const TOptionValue fallback = def.has_value() ? *def : option.def;
  TOptionValue value;
  if (const auto* text = std::get_if<std::string>(&fallback)) {
    value = startup_->ReadString(option.section, key, *text);
  } else if (const auto* mark = std::get_if<bool>(&fallback)) {
    value = startup_->ReadBool(option.section, key, *mark);
  } else {
    value = startup_->ReadInteger(option.section, key, std::get<std::int32_t>(fallback));
  }
  if (option.additive && Text(option, kAbsent) == kAbsent) {
    absent_.insert_or_assign(std::string(key), value);
  }
  if (TheSettingsReadHook()) {
    TheSettingsReadHook()(key);
  }
  loaded_.emplace(key);
  read_.insert_or_assign(option.id, value);
  return value;
}

// Drops the section's marks in absent_, so Changes no longer skips values still equal to what the
// start-up took. Keys that were not read remain skipped, because loaded_ is not touched.
void TOptionStore::WriteWhole(std::string_view section) {
  for (const TOption& option : Options()) {
    if (std::string_view(option.section) == section) {
      if (const auto absent = absent_.find(std::string_view(option.key)); absent != absent_.end()) {
        absent_.erase(absent);
      }
    }
  }
}

std::vector<TIniSetting> TOptionStore::Changes(
    const std::function<TOptionValue(const TOption&)>& current) const {
  std::vector<TIniSetting> settings;
  for (const TOption& option : Options()) {
    // Keys the start-up did not read are left as the file has them.
    if (loaded_.find(std::string_view(option.key)) == loaded_.end()) {
      continue;
    }
    const TOptionValue value = current(option);
    // With CurrencyConversion missing from the file, false is noted: false at close is skipped,
    // true is written.
    if (const auto absent = absent_.find(std::string_view(option.key));
        absent != absent_.end() && absent->second == value) {
      continue;
    }
    std::string text;
    if (const auto* string = std::get_if<std::string>(&value)) {
      text = *string;
    } else if (const auto* mark = std::get_if<bool>(&value)) {
      text = TIniFile::BoolText(*mark);
    } else {
      text = TIniFile::IntegerText(std::get<std::int32_t>(value));
    }
    settings.push_back({option.section, option.key, std::move(text)});
  }
  return settings;
}

void TOptionStore::Save(TIniFile& file, const std::function<TOptionValue(const TOption&)>& current) const {
  // Gathered outside the try and before any writing, so an exception from current reaches the
  // caller unchanged and the file is not touched.
  const std::vector<TIniSetting> settings = Changes(current);
  try {
    if (!settings.empty()) {
      file.WriteStrings(settings);
    }
  } catch (const EIniFileException&) {
    // The bare file name tells a user nothing about where the file lies: name it in full.
    throw EIniFileException("Unable to write to " + file.Path().string());
  }
}

}  // namespace sarvento
