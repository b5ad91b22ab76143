#include "app/options.h"

#include <algorithm>
#include <array>
#include <ostream>
#include <stdexcept>

#include "clipboard/clipboard.h"
#include "core/boundedbuffer.h"
#include "core/inifile.h"

namespace sarvento {

namespace {

constexpr char kGeneral[] = "General";
constexpr char kBase[] = "Base";

using S = TStartupStep;
using UI = Ui::TFormBases;
using W = TWindowState;

// How the close takes the value of an option that no menu entry holds: a field of the window's state...
template <auto field>
TOptionValue Field(const TWindowState& state) {
  return state.*field;
}

// ...or one part of one of the two rows of the stored rate, as the file holds it.
template <TCurrencyRow TWindowState::*row>
TOptionValue Amount(const TWindowState& state) {
  return (state.*row).amount;
}

template <TCurrencyRow TWindowState::*row>
TOptionValue Code(const TWindowState& state) {
  return (state.*row).code;
}

template <TCurrencyRow TWindowState::*row>
TOptionValue Symbol(const TWindowState& state) {
  return Quoted((state.*row).symbol);
}

template <TCurrencyRow TWindowState::*row>
TOptionValue Location(const TWindowState& state) {
  return std::string((state.*row).symbolAfter ? kSymbolAfter : kSymbolBefore);
}

// Read in the order of startupOrder (the last column but the flags); written in the table's order.
const TOption kOptions[] = {
    {TOptionId::kFrom, kBase, "From", 16, nullptr, Field<&W::from>, 7},
    {TOptionId::kTo, kBase, "To", 10, nullptr, Field<&W::to>, 8, S::kBases},
    {TOptionId::kFontName, kGeneral, "FontName", std::string(kDefaultFontName), nullptr, Field<&W::fontName>,
     1, S::kFontName},
    {TOptionId::kFontSize, kGeneral, "FontSize", kDefaultFontSize, nullptr, Field<&W::fontSize>, 2,
     S::kFontSize},
    {TOptionId::kTop, kGeneral, "Top", 0, nullptr, Field<&W::top>, 5, S::kNone, false, true},
    {TOptionId::kLeft, kGeneral, "Left", 0, nullptr, Field<&W::left>, 6, S::kPlace, false, true},
    {TOptionId::kHeight, kGeneral, "Height", 32, nullptr, Field<&W::height>, 3},
    {TOptionId::kWidth, kGeneral, "Width", 100, nullptr, Field<&W::width>, 4},
    {TOptionId::kAlwaysOnTop, kGeneral, "AlwaysOnTop", true, &UI::AlwaysonTop1, nullptr, 15, S::kWindowFlags},
    {TOptionId::kConvertEntireSelection, kGeneral, "ConvertEntireSelection", true,
     &UI::ConvertEntireSelection1, nullptr, 14},
    {TOptionId::kNoTitleBar, kGeneral, "NoTitleBar", true, &UI::NoTitleBar1, nullptr, 16, S::kWindowFlags},
    {TOptionId::kBaseConversion, kGeneral, "BaseConversion", false, &UI::BaseConversion1, nullptr, 17},
    {TOptionId::kUpdateWhenClipboardChanges, kGeneral, "UpdateWhenClipboardChanges", true,
     &UI::UpdateWhenClipboardChanges1, nullptr, 18},
    {TOptionId::kStretchtoFit, kGeneral, "StretchtoFit", true, &UI::StretchtoFit1, nullptr, 9, S::kStretch},
    {TOptionId::kViewasText, kGeneral, "ViewasText", false, &UI::ViewasText1, nullptr, 10},
    {TOptionId::kViewasBitmapGraphic, kGeneral, "ViewasBitmapGraphic", false, &UI::ViewasBitmapGraphic1,
     nullptr, 11},
    {TOptionId::kViewasVectorGraphic, kGeneral, "ViewasVectorGraphic", false, &UI::ViewasVectorGraphic1,
     nullptr, 12},
    {TOptionId::kAutoselectViewType, kGeneral, "AutoselectViewType", true, &UI::AutoselectViewType1, nullptr,
     13, S::kCapture},
    {TOptionId::kIncludeDateTime, kGeneral, "IncludeDateTime", true, &UI::IncludeDateTime1, nullptr, 19},
    {TOptionId::kScrollingClipboardHistory, kGeneral, "ScrollingClipboardHistory", false,
     &UI::ScrollingClipboardHistory1, nullptr, 20},
    {TOptionId::kScrollingClipboardHistoryasText, kGeneral, "ScrollingClipboardHistoryasText", true,
     &UI::ViewasText2, nullptr, 21, S::kHistoryView},
    {TOptionId::kShowFullListIteminToolTip, kGeneral, "ShowFullListIteminToolTip", true,
     &UI::ShowFullListIteminToolTip1, nullptr, 22, S::kToolTip},
    {TOptionId::kForceSelectedListItemOntoClipboard, kGeneral, "ForceSelectedListItemOntoClipboard", true,
     &UI::ForceSelectedListItemOntoClipboard1, nullptr, 23},
    {TOptionId::kMaxListItems, kGeneral, "MaxListItems", 5, nullptr, Field<&W::maxListItems>, 24,
     S::kSizeCaption},
    {TOptionId::kStoreGraphicsinListItems, kGeneral, "StoreGraphicsinListItems", true,
     &UI::StoreGraphicsinListItems1, nullptr, 25},
    {TOptionId::kCurrencyConversion, kGeneral, "CurrencyConversion", false, &UI::CurrencyConversion2, nullptr,
     34, S::kCurrency, true},
    {TOptionId::kMaxClipboardMiB, kGeneral, "MaxClipboardMiB",
     static_cast<std::int32_t>(kDefaultClipboardLimit / kMiB), nullptr, Field<&W::maxClipboardMiB>, 0,
     S::kClipboardLimit, true},
    {TOptionId::kAmount1, kCurrencySection, "Amount1", std::string("1"), nullptr, Amount<&W::currencyFrom>,
     26, S::kNone, true},
    {TOptionId::kCurrency1, kCurrencySection, "Currency1", std::string(), nullptr, Code<&W::currencyFrom>, 27,
     S::kNone, true},
    {TOptionId::kSymbol1, kCurrencySection, "Symbol1", std::string(), nullptr, Symbol<&W::currencyFrom>, 28,
     S::kNone, true},
    {TOptionId::kLocation1, kCurrencySection, "Location1", std::string(kSymbolBefore), nullptr,
     Location<&W::currencyFrom>, 29, S::kNone, true},
    {TOptionId::kAmount2, kCurrencySection, "Amount2", std::string("1"), nullptr, Amount<&W::currencyTo>, 30,
     S::kNone, true},
    {TOptionId::kCurrency2, kCurrencySection, "Currency2", std::string(), nullptr, Code<&W::currencyTo>, 31,
     S::kNone, true},
    {TOptionId::kSymbol2, kCurrencySection, "Symbol2", std::string(), nullptr, Symbol<&W::currencyTo>, 32,
     S::kNone, true},
    {TOptionId::kLocation2, kCurrencySection, "Location2", std::string(kSymbolBefore), nullptr,
     Location<&W::currencyTo>, 33, S::kCurrencyRows, true},
};

// Taken from the table, so the array in StartupOrder grows with it and a new row needs no count
// changed by hand.
constexpr std::size_t kOptionCount = std::size(kOptions);

// A static inside a function is built on the first call, so the hook exists whichever caller comes
// first. It starts out empty.
SettingsReadHook& Hook() {
  static SettingsReadHook hook;
  return hook;
}

}  // namespace

std::span<const TOption> Options() {
  return kOptions;
}

// Sorted on the first call and kept for later ones. The main window goes through it twice, first
// for order 0 and then for the rest. From stands first in the table but has order 7, so it comes
// eighth here, while MaxClipboardMiB, with order 0, comes first.
std::span<const TOption* const> StartupOrder() {
  static const std::array<const TOption*, kOptionCount> order = [] {
    std::array<const TOption*, kOptionCount> sorted{};
    std::transform(std::begin(kOptions), std::end(kOptions), sorted.begin(),
                   [](const TOption& o) { return &o; });
    // std::sort does not keep equal elements in place, so two rows sharing a startupOrder would
    // come in no certain order. The numbers carry dependencies: Height (3) and Width (4) precede
    // Top (5) and Left (6), whose defaults are worked out from the loaded size, and To (8) follows
    // From (7) because its step applies both bases.
    std::sort(sorted.begin(), sorted.end(),
              [](const TOption* a, const TOption* b) { return a->startupOrder < b->startupOrder; });
    return sorted;
  }();
  return order;
}

// Searches by id instead of using it as an index, so moving a row changes the order of writing but
// not this result. The reference is to the table's own row. An id without a row throws.
const TOption& OptionNamed(TOptionId id) {
  for (const TOption& option : kOptions) {
    if (option.id == id) {
      return option;
    }
  }
  throw std::logic_error("no such option");
}

TOptionValue StoredValue(const TOption& option, const TWindowState& state) {
  if (option.value == nullptr) {
    throw std::logic_error("option without a value");
  }
  return option.value(state);
}

TOptionValue CurrentValue(const TOption& option, const Ui::TFormBases& ui, const TWindowState& state) {
  return option.entry != nullptr ? TOptionValue((ui.*option.entry)->isChecked()) : StoredValue(option, state);
}

std::string Quoted(const std::string& value) {
  if (value.empty()) {
    return value;
  }
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  const bool quotedAlready =
      value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
  if (blank(value.front()) || blank(value.back()) || quotedAlready) {
    return '"' + value + '"';
  }
  return value;
}

void ListSettings(std::ostream& out) {
  for (const TOption& option : kOptions) {
    out << option.section << '\t' << option.key << '\t';
    // Tested ahead of the type, because these rows still hold a number in def: 0 for Top and Left,
    // which would otherwise be printed as their default.
    if (option.screenDefault) {
      out << "screen";
    } else if (const auto* text = std::get_if<std::string>(&option.def)) {
      out << *text;
    } else if (const auto* mark = std::get_if<bool>(&option.def)) {
      out << TIniFile::BoolText(*mark);
    } else {
      // Only an integer can be left here. A further type in TOptionValue would make std::get throw
      // until it had a branch of its own.
      out << TIniFile::IntegerText(std::get<std::int32_t>(option.def));
    }
    // FontName, for example, gives General, FontName, Courier New and always, while the additive
    // MaxClipboardMiB ends in when-used.
    out << '\t' << (option.additive ? "when-used" : "always") << '\n';
  }
}

// Replaces the hook for the whole program. An empty function turns the calls off, since the store
// tests the hook before calling it.
void SetSettingsReadHook(SettingsReadHook hook) {
  Hook() = std::move(hook);
}

const SettingsReadHook& TheSettingsReadHook() {
  return Hook();
}

}  // namespace sarvento
