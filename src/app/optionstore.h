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
#include "core/inifile.h"

namespace sarvento {

class TOptionStore {
 public:
  // The start-up's reading: the file read and parsed once, until EndStartup.
  void BeginStartup(const TIniFile& file);
  bool StartupOpen() const { return startup_.has_value(); }
  void EndStartup() {
    startup_.reset();
    read_.clear();
  }
  // The key's text as the file holds it, fallback where it has no such key; read without being
  // counted as read.
  std::string Text(const TOption& option, const std::string& fallback) const;
  // Reads an option, with its table default or the one given; the key is written back at close.
  TOptionValue Read(const TOption& option, std::optional<TOptionValue> def = std::nullopt);
  // A value the start-up has read, until EndStartup: the steps that apply an option once read take it
  // from here. Throws std::out_of_range for an option not read yet.
  template <typename T>
  T Loaded(TOptionId id) const {
    return std::get<T>(read_.at(id));
  }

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
  // The values the start-up has read so far.
  std::map<TOptionId, TOptionValue> read_;
};

}  // namespace sarvento
