// The options of the settings file, each declared once: its section, key, type and default, where the
// close takes its value from (the menu entry whose check mark holds it, or the part of the window's
// state that does), its place in the start-up's order of reading and the step that applies it once
// read. The close writes them in the table's order.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "core/currency.h"
#include "ui_mainwindow.h"

namespace sarvento {

// An option's value: its type is the type the file stores it as.
using TOptionValue = std::variant<std::string, std::int32_t, bool>;

// Names an option in the code; its key's text stands in the option table only.
enum class TOptionId {
  kFrom,
  kTo,
  kFontName,
  kFontSize,
  kTop,
  kLeft,
  kHeight,
  kWidth,
  kAlwaysOnTop,
  kConvertEntireSelection,
  kNoTitleBar,
  kBaseConversion,
  kUpdateWhenClipboardChanges,
  kStretchtoFit,
  kViewasText,
  kViewasBitmapGraphic,
  kViewasVectorGraphic,
  kAutoselectViewType,
  kIncludeDateTime,
  kScrollingClipboardHistory,
  kScrollingClipboardHistoryasText,
  kShowFullListIteminToolTip,
  kForceSelectedListItemOntoClipboard,
  kMaxListItems,
  kStoreGraphicsinListItems,
  kCurrencyConversion,
  kMaxClipboardMiB,
  kAmount1,
  kCurrency1,
  kSymbol1,
  kLocation1,
  kAmount2,
  kCurrency2,
  kSymbol2,
  kLocation2,
};

// What the start-up does once an option has been read, with it and the options read before it.
enum class TStartupStep {
  kNone,
  kClipboardLimit,  // the limit of a clipboard read, before the clipboard's first read
  kFontName,        // the label's and the history's font family
  kFontSize,        // their size
  kPlace,           // the window's size and place, fitted onto the screens
  kBases,           // the two bases of the conversion
  kStretch,         // the views' stretch
  kCapture,         // the start-up capture of what the clipboard holds
  kWindowFlags,     // on top, title bar
  kHistoryView,     // the history shown as the log or the list
  kToolTip,         // the list's hint
  kSizeCaption,     // the history size's entry and marks
  kCurrencyRows,    // the stored rate
  kCurrency,        // the currency entry: caption, enabled, one conversion at a time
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

struct TOption {
  TOptionId id;
  const char* section;
  const char* key;
  TOptionValue def;
  // Where the close takes the value from: the menu entry whose check mark holds the option, or else
  // its part of the window's state, as the file is to hold it. A row has one of the two.
  QAction* Ui::TFormBases::*entry = nullptr;
  TOptionValue (*value)(const TWindowState&) = nullptr;
  // The option's place in the start-up's reading (from 1; 0 is read before the clipboard's first read,
  // ahead of everything else), and what is done once it is read.
  int startupOrder = 0;
  TStartupStep then = TStartupStep::kNone;
  // Added after files without it were about: written only where the file has it or its value has
  // changed, so older files stay as they were until the option is used.
  bool additive = false;
  // The default depends on the screen and is given by the start-up.
  bool screenDefault = false;
};

// Every option, in the order the close writes them.
std::span<const TOption> Options();
// The options in the order the start-up reads them.
std::span<const TOption* const> StartupOrder();
const TOption& OptionNamed(TOptionId id);

// The value of an option that no menu entry holds, in state, as the file is to hold it. Throws
// std::logic_error for an option that a menu entry holds.
TOptionValue StoredValue(const TOption& option, const TWindowState& state);
// The value the close writes: the mark of the option's menu entry in ui, or its part of state.
TOptionValue CurrentValue(const TOption& option, const Ui::TFormBases& ui, const TWindowState& state);

// A text value as the file must hold it to read back the same: the reading drops blanks around a
// value and one pair of quotes round it, so such a value is put in quotes.
std::string Quoted(const std::string& value);

// Writes one line per option, in the close's order, four fields separated by tabs: section, key,
// default as the file holds it ("screen" for a default the screen decides), and "always" for a key the
// close writes from the first run on or "when-used" for one written only where the file has it or its
// value has changed. What `sarvento --list-settings` prints.
void ListSettings(std::ostream& out);

// Test seam: called with each settings key right after the start-up has read it; a hook that throws
// stands for a start-up that fails part-way.
using SettingsReadHook = std::function<void(std::string_view key)>;
void SetSettingsReadHook(SettingsReadHook hook);
const SettingsReadHook& TheSettingsReadHook();

// The section of the stored rate, and the symbol's place in it.
inline constexpr char kCurrencySection[] = "Currency";
inline constexpr char kSymbolBefore[] = "Before";
inline constexpr char kSymbolAfter[] = "After";
inline constexpr char kDefaultFontName[] = "Courier New";
inline constexpr std::int32_t kDefaultFontSize = 8;

}  // namespace sarvento
