// The options of the settings file, each declared once: its section, key, type and default, the menu
// entry whose check mark holds it (if one does), its place in the start-up's order of reading and the
// step that applies it once read. The close writes them in the table's order.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <variant>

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

struct TOption {
  TOptionId id;
  const char* section;
  const char* key;
  TOptionValue def;
  // The menu entry whose check mark holds the option; any other is read back by the main window.
  QAction* Ui::TFormBases::*entry = nullptr;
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
