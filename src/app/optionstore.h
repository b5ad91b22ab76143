// The option table's options in the settings file: the start-up's reading of the file, parsed once,
// and what the close writes back. Keeps what the file does not own: only keys the start-up read are
// written, and an option added later is written only where the file has it or its value has changed.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "core/currency.h"
#include "core/inifile.h"

namespace sarvento {

class TOptionStore {
 public:
  // The start-up's reading: the file read and parsed once, until EndStartup.
  void BeginStartup(const TIniFile& file);
  bool StartupOpen() const { return startup_.has_value(); }
  void EndStartup() { startup_.reset(); }
  // The key's text as the file holds it, fallback where it has no such key; read without being
  // counted as read.
  std::string Text(const TOption& option, const std::string& fallback) const;
  // Reads an option, with its table default or the one given; the key is written back at close.
  TOptionValue Read(const TOption& option, std::optional<TOptionValue> def = std::nullopt);

  // The options of the section are to be written whole at close, defaults included.
  void WriteWhole(std::string_view section);

  // What the close writes, in the table's order, given each option's value now.
  std::vector<TIniSetting> Changes(const std::function<TOptionValue(const TOption&)>& current) const;
  // Writes them to file in one replacement of it: a close cut short leaves the file of the last save
  // whole, never one mixed from two. Throws EIniFileException naming the file in full when it fails.
  void Save(TIniFile& file, const std::function<TOptionValue(const TOption&)>& current) const;

 private:
  std::optional<TIniSnapshot> startup_;
  // Keys read from the settings file during start-up: only those are written back at close.
  std::set<std::string, std::less<>> loaded_;
  // The values of additive keys that were missing from the settings file, as the start-up took them.
  std::map<std::string, TOptionValue, std::less<>> absent_;
};

// What the window holds of the options that no menu entry holds, as the close reads it.
struct TWindowState {
  std::string fontName;
  std::int32_t fontSize = 0;
  std::int32_t top = 0;
  std::int32_t left = 0;
  std::int32_t height = 0;
  std::int32_t width = 0;
  std::int32_t from = 0;
  std::int32_t to = 0;
  std::int32_t maxListItems = 0;
  std::int32_t maxClipboardMiB = 0;
  TCurrencyRow currencyFrom;
  TCurrencyRow currencyTo;
};

// The value of an option that no menu entry holds, in state, as the file is to hold it. Throws
// std::logic_error for an option that a menu entry holds.
TOptionValue StoredValue(const TOption& option, const TWindowState& state);

// A text value as the file must hold it to read back the same: the reading drops blanks around a
// value and one pair of quotes round it, so such a value is put in quotes.
std::string Quoted(const std::string& value);

}  // namespace sarvento
