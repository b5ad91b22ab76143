/*
 * Carries option values between the settings file and the window, and remembers what the start-up
 * found so that the close can tell which keys to write. BeginStartup takes a snapshot of the file;
 * Read takes values from it, noting the key in loaded_ and, for an additive key the file lacks,
 * its value in absent_. Changes later filters the table by those two notes and turns the remaining
 * values into text, which Save passes on in one call. Both notes go by key alone, so no key may
 * appear in two sections.
 */
#include "app/optionstore.h"

#include <stdexcept>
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
  // The type held by the fallback picks the reader below, so a default passed in must hold the
  // same type as the table's.
  const TOptionValue fallback = def.has_value() ? *def : option.def;
  TOptionValue value;
  if (const auto* text = std::get_if<std::string>(&fallback)) {
    value = startup_->ReadString(option.section, key, *text);
  } else if (const auto* mark = std::get_if<bool>(&fallback)) {
    value = startup_->ReadBool(option.section, key, *mark);
  } else {
    value = startup_->ReadInteger(option.section, key, std::get<std::int32_t>(fallback));
  }
  // A value equal to the default does not show whether the key is in the file, so the text is read
  // again with a fallback that no stored value can equal.
  if (option.additive && Text(option, kAbsent) == kAbsent) {
    absent_.insert_or_assign(std::string(key), value);
  }
  if (TheSettingsReadHook()) {
    TheSettingsReadHook()(key);
  }
  // Noted only after the hook returns: if it throws, the key stays out of loaded_ and the close
  // does not write it.
  loaded_.emplace(key);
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

std::string Quoted(const std::string& value) {
  if (value.empty()) {
    return value;
  }
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  // A lone quote mark is its own first and last character but no pair, hence the two characters at
  // least. The value 'x' counts as quoted and becomes "'x'", so its own quotes survive the
  // reading.
  const bool quotedAlready =
      value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
  if (blank(value.front()) || blank(value.back()) || quotedAlready) {
    return '"' + value + '"';
  }
  return value;
}

TOptionValue StoredValue(const TOption& option, const TWindowState& state) {
  // Compares the id with the first row's id for the same field: kSymbol2 differs from kSymbol1, so
  // it gives currencyTo.
  const auto row = [&state](TOptionId id, TOptionId first) -> const TCurrencyRow& {
    return id == first ? state.currencyFrom : state.currencyTo;
  };
  switch (option.id) {
    case TOptionId::kFontName:
      return state.fontName;
    case TOptionId::kFrom:
      return state.from;
    case TOptionId::kTo:
      return state.to;
    case TOptionId::kFontSize:
      return state.fontSize;
    case TOptionId::kTop:
      return state.top;
    case TOptionId::kLeft:
      return state.left;
    case TOptionId::kHeight:
      return state.height;
    case TOptionId::kWidth:
      return state.width;
    case TOptionId::kMaxListItems:
      return state.maxListItems;
    case TOptionId::kMaxClipboardMiB:
      return state.maxClipboardMiB;
    case TOptionId::kAmount1:
    case TOptionId::kAmount2:
      return row(option.id, TOptionId::kAmount1).amount;
    case TOptionId::kCurrency1:
    case TOptionId::kCurrency2:
      return row(option.id, TOptionId::kCurrency1).code;
    case TOptionId::kSymbol1:
    case TOptionId::kSymbol2:
      return Quoted(row(option.id, TOptionId::kSymbol1).symbol);
    case TOptionId::kLocation1:
    case TOptionId::kLocation2:
      return std::string(row(option.id, TOptionId::kLocation1).symbolAfter ? kSymbolAfter : kSymbolBefore);
    default:
      break;
  }
  // A new option without a menu entry needs a case above, or the close throws here.
  throw std::logic_error("option without a value");
}

}  // namespace sarvento
