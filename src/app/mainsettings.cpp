// The main window's settings: every option of the settings file listed once, in the order the close
// writes them, and the start-up that reads them in the order its steps need them.
#include <QAction>
#include <QActionGroup>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "app/main.h"
#include "core/boundedbuffer.h"
#include "core/ininame.h"
#include "core/windowfit.h"
#include "platform/clipboard.h"
#include "platform/dialogs.h"
#include "platform/label.h"
#include "platform/windowplace.h"
#include "platform/x11/taskbar.h"

namespace sarvento {

namespace {

constexpr char kGeneral[] = "General";
constexpr char kBase[] = "Base";
constexpr char kCurrency[] = "Currency";
constexpr char kFirstRunProbe[] = "!!!";
constexpr char kBefore[] = "Before";
constexpr char kAfter[] = "After";
// No value reads as this text (a value never holds a line break): the default that tells a missing key.
constexpr char kAbsent[] = "\n";
constexpr char kDefaultFontName[] = "Courier New";
constexpr std::int32_t kDefaultFontSize = 8;
// Larger sizes than this only make the font engine allocate without end; such a stored size is taken
// as a typing slip and the default applies.
constexpr std::int32_t kMaxFontSize = 1638;

SettingsReadHook& TheSettingsReadHook() {
  static SettingsReadHook hook;
  return hook;
}

}  // namespace

void SetSettingsReadHook(SettingsReadHook hook) {
  TheSettingsReadHook() = std::move(hook);
}

// An option held by a menu entry's check mark names the entry; any other is read back by Current().
// An option added after files without it were about (additive) is written only where the file has it
// or its value has changed, so older files stay as they were until the option is used.
struct TFormBases::TOption {
  const char* section;
  const char* key;
  TOptionValue def;
  QAction* TFormBases::*entry = nullptr;
  bool additive = false;
};

// The Top and Left defaults depend on the screen and are given by the start-up.
const TFormBases::TOption TFormBases::kOptions[] = {
    {kBase, "From", 16},
    {kBase, "To", 10},
    {kGeneral, "FontName", std::string(kDefaultFontName)},
    {kGeneral, "FontSize", kDefaultFontSize},
    {kGeneral, "Top", 0},
    {kGeneral, "Left", 0},
    {kGeneral, "Height", 32},
    {kGeneral, "Width", 100},
    {kGeneral, "AlwaysOnTop", true, &TFormBases::AlwaysonTop1},
    {kGeneral, "ConvertEntireSelection", true, &TFormBases::ConvertEntireSelection1},
    {kGeneral, "NoTitleBar", true, &TFormBases::NoTitleBar1},
    {kGeneral, "BaseConversion", false, &TFormBases::BaseConversion1},
    {kGeneral, "UpdateWhenClipboardChanges", true, &TFormBases::UpdateWhenClipboardChanges1},
    {kGeneral, "StretchtoFit", true, &TFormBases::StretchtoFit1},
    {kGeneral, "ViewasText", false, &TFormBases::ViewasText1},
    {kGeneral, "ViewasBitmapGraphic", false, &TFormBases::ViewasBitmapGraphic1},
    {kGeneral, "ViewasVectorGraphic", false, &TFormBases::ViewasVectorGraphic1},
    {kGeneral, "AutoselectViewType", true, &TFormBases::AutoselectViewType1},
    {kGeneral, "IncludeDateTime", true, &TFormBases::IncludeDateTime1},
    {kGeneral, "ScrollingClipboardHistory", false, &TFormBases::ScrollingClipboardHistory1},
    {kGeneral, "ScrollingClipboardHistoryasText", true, &TFormBases::ViewasText2},
    {kGeneral, "ShowFullListIteminToolTip", true, &TFormBases::ShowFullListIteminToolTip1},
    {kGeneral, "ForceSelectedListItemOntoClipboard", true, &TFormBases::ForceSelectedListItemOntoClipboard1},
    {kGeneral, "MaxListItems", 5},
    {kGeneral, "StoreGraphicsinListItems", true, &TFormBases::StoreGraphicsinListItems1},
    {kGeneral, "CurrencyConversion", false, &TFormBases::CurrencyConversion2, true},
    {kGeneral, "MaxClipboardMiB", static_cast<std::int32_t>(kDefaultClipboardLimit / kMiB), nullptr, true},
    {kCurrency, "Amount1", std::string("1"), nullptr, true},
    {kCurrency, "Currency1", std::string(), nullptr, true},
    {kCurrency, "Symbol1", std::string(), nullptr, true},
    {kCurrency, "Location1", std::string(kBefore), nullptr, true},
    {kCurrency, "Amount2", std::string("1"), nullptr, true},
    {kCurrency, "Currency2", std::string(), nullptr, true},
    {kCurrency, "Symbol2", std::string(), nullptr, true},
    {kCurrency, "Location2", std::string(kBefore), nullptr, true},
};

namespace {

bool SameAsciiText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) {
             return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
           };
           return lower(x) == lower(y);
         });
}

// A text value as the file must hold it to read back the same: the reading drops blanks around a
// value and one pair of quotes round it, so such a value is put in quotes.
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

const auto& OptionNamed(const auto& options, std::string_view key) {
  for (const auto& option : options) {
    if (option.key == key) {
      return option;
    }
  }
  throw std::logic_error("no such option");
}

}  // namespace

template <typename T>
T TFormBases::Load(std::string_view key, std::optional<T> def) {
  const TOption& option = OptionNamed(kOptions, key);
  const T fallback = def.has_value() ? *def : std::get<T>(option.def);
  T value;
  if constexpr (std::is_same_v<T, std::string>) {
    value = IniFile->ReadString(option.section, key, fallback);
  } else if constexpr (std::is_same_v<T, bool>) {
    value = IniFile->ReadBool(option.section, key, fallback);
  } else {
    value = IniFile->ReadInteger(option.section, key, fallback);
  }
  if (option.additive && IniFile->ReadString(option.section, key, kAbsent) == kAbsent) {
    absentKeys_.insert_or_assign(std::string(key), TOptionValue(value));
  }
  if (TheSettingsReadHook()) {
    TheSettingsReadHook()(key);
  }
  loadedKeys_.emplace(key);
  return value;
}

void TFormBases::LoadMark(std::string_view key) {
  (this->*OptionNamed(kOptions, key).entry)->setChecked(Load<bool>(key));
}

TFormBases::TOptionValue TFormBases::Current(const TOption& option) const {
  if (option.entry != nullptr) {
    return (this->*option.entry)->isChecked();
  }
  const std::string_view key = option.key;
  if (key == "FontName") {
    return Label1->font().family().toStdString();
  }
  for (const auto& [row, n] :
       {std::pair<const TCurrencyRow*, char>{&CurrencyFrom, '1'}, {&CurrencyTo, '2'}}) {
    if (key.back() != n) {
      continue;
    }
    const std::string_view name = key.substr(0, key.size() - 1);
    if (name == "Amount") {
      return row->amount;
    }
    if (name == "Currency") {
      return row->code;
    }
    if (name == "Symbol") {
      return Quoted(row->symbol);
    }
    if (name == "Location") {
      return std::string(row->symbolAfter ? kAfter : kBefore);
    }
  }
  const std::pair<std::string_view, std::int32_t> integers[] = {
      {"From", BaseFrom},
      {"To", BaseTo},
      {"FontSize", LabelPointSize()},
      {"Top", SavedPlace().y()},
      {"Left", SavedPlace().x()},
      {"Height", height()},
      {"Width", width()},
      {"MaxListItems", MaxListItems},
      {"MaxClipboardMiB", maxClipboardMiB_},
  };
  for (const auto& [name, value] : integers) {
    if (name == key) {
      return value;
    }
  }
  throw std::logic_error("option without a value");
}

void TFormBases::StoreCurrencyRows(TCurrencyRow from, TCurrencyRow to) {
  CurrencyFrom = std::move(from);
  CurrencyTo = std::move(to);
  // A confirmed rate is stored in full, defaults included, so the file says what the rate is.
  for (const TOption& option : kOptions) {
    if (std::string_view(option.section) == kCurrency) {
      if (const auto absent = absentKeys_.find(std::string_view(option.key)); absent != absentKeys_.end()) {
        absentKeys_.erase(absent);
      }
    }
  }
}

void TFormBases::LoadClipboardLimit() {
  IniFile = std::make_unique<TIniFile>(IniFileName(executablePath_), settingsDirectory_);
  maxClipboardMiB_ = Load<std::int32_t>("MaxClipboardMiB");
  SetClipboardLimit(maxClipboardMiB_ >= 1 ? static_cast<std::size_t>(maxClipboardMiB_) * kMiB
                                          : kDefaultClipboardLimit);
}

void TFormBases::RunStartup() {
  FSkipClipboardUpdate = false;
  SetSkipTaskbar(this);

  IniFile = std::make_unique<TIniFile>(IniFileName(executablePath_), settingsDirectory_);
  FirstRun = IniFile->ReadString(kGeneral, "FontName", kFirstRunProbe) == kFirstRunProbe;

  QFont labelFont = Label1->font();
  labelFont.setFamily(QString::fromUtf8(Load<std::string>("FontName")));
  Label1->setFont(labelFont);
  ApplyHistoryFonts();
  std::int32_t fontSize = Load<std::int32_t>("FontSize");
  if (fontSize < 1 || fontSize > kMaxFontSize) {
    fontSize = kDefaultFontSize;
  }
  labelFont.setPointSize(fontSize);
  Label1->setFont(labelFont);
  ApplyHistoryFonts();
  FontDialog1 = Label1->font();

  // Width and height are the client area's; top and left the window's outer corner (the frame's,
  // where there is one).
  const std::int32_t storedHeight = Load<std::int32_t>("Height");
  const std::int32_t storedWidth = Load<std::int32_t>("Width");
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect screenArea = screen != nullptr ? screen->geometry() : QRect(0, 0, 1024, 768);
  // The defaults are computed from the size as stored, before it is fitted.
  const std::int32_t storedTop = Load<std::int32_t>("Top", screenArea.height() - storedHeight - 32);
  const std::int32_t storedLeft = Load<std::int32_t>("Left", screenArea.width() - storedWidth);
  // A place saved on other screens, or typed by hand, is brought onto a screen there is now, and a
  // size kept between a usable minimum and that screen's size; a place on a screen stays as it is.
  const QSize minimum = MinimumWindowSize();
  setMinimumSize(minimum);
  std::vector<TWindowRect> screens;
  for (const QScreen* each : QGuiApplication::screens()) {
    const QRect area = each->geometry();
    screens.push_back({area.x(), area.y(), area.width(), area.height()});
  }
  const TWindowRect fitted = FitOnScreens({storedLeft, storedTop, storedWidth, storedHeight}, screens,
                                          minimum.width(), minimum.height());
  resize(fitted.width, fitted.height);
  move(fitted.left, fitted.top);
  storedPlace_ = pos();

  BaseFrom = Load<std::int32_t>("From");
  BaseTo = Load<std::int32_t>("To");

  LoadMark("StretchtoFit");
  CheckStretchToFit();

  for (const char* view :
       {"ViewasText", "ViewasBitmapGraphic", "ViewasVectorGraphic", "AutoselectViewType"}) {
    LoadMark(view);
  }
  // A clipboard picture that does not load is reported, and the start-up goes on: the settings still
  // to come are loaded, so the close saves them as they were.
  try {
    CheckAutoselectView();
  } catch (const std::exception& e) {
    ShowErrorBox(this, QString::fromUtf8(e.what()));
  }
  refresh_->CaptureEnded();

  LoadMark("ConvertEntireSelection");
  LoadMark("AlwaysOnTop");
  ApplyWindowFlags();
  LoadMark("NoTitleBar");
  ApplyWindowFlags();
  for (const char* option : {"BaseConversion", "UpdateWhenClipboardChanges", "IncludeDateTime",
                             "ScrollingClipboardHistory", "ScrollingClipboardHistoryasText"}) {
    LoadMark(option);
  }
  ViewasList1->setChecked(!ViewasText2->isChecked());
  if (ScrollingClipboardHistory1->isChecked()) {
    CheckHistoryView();
  }
  LoadMark("ShowFullListIteminToolTip");
  UpdateHistoryToolTip();
  LoadMark("ForceSelectedListItemOntoClipboard");
  MaxListItems = Load<std::int32_t>("MaxListItems");
  SetMaxItemsCaption();
  for (QAction* size : MaxItemsGroup->actions()) {
    size->setChecked(size->data().toInt() == MaxListItems);
  }
  LoadMark("StoreGraphicsinListItems");

  for (const auto& [row, n] :
       {std::pair<TCurrencyRow*, std::string>{&CurrencyFrom, "1"}, {&CurrencyTo, "2"}}) {
    row->amount = Load<std::string>("Amount" + n);
    row->code = Load<std::string>("Currency" + n);
    row->symbol = Load<std::string>("Symbol" + n);
    row->symbolAfter = SameAsciiText(Load<std::string>("Location" + n), kAfter);
  }
  LoadMark("CurrencyConversion");
  // A file may say both conversions are on (written by hand): base conversion, the older, keeps it.
  if (BaseConversion1->isChecked()) {
    CurrencyConversion2->setChecked(false);
  }
  CheckCurrencyConversion();

  CheckForUpdateWhenClipboardChanges();
}

void TFormBases::FormClose() {
  if (IniFile == nullptr) {
    return;  // saved already
  }
  try {
    for (const TOption& option : kOptions) {
      // Keys the start-up did not read are left as the file has them.
      if (loadedKeys_.find(std::string_view(option.key)) == loadedKeys_.end()) {
        continue;
      }
      const TOptionValue value = Current(option);
      if (const auto absent = absentKeys_.find(std::string_view(option.key));
          absent != absentKeys_.end() && absent->second == value) {
        continue;
      }
      if (const auto* text = std::get_if<std::string>(&value)) {
        IniFile->WriteString(option.section, option.key, *text);
      } else if (const auto* mark = std::get_if<bool>(&value)) {
        IniFile->WriteBool(option.section, option.key, *mark);
      } else {
        IniFile->WriteInteger(option.section, option.key, std::get<std::int32_t>(value));
      }
    }
  } catch (const EIniFileException&) {
    // The bare file name tells a user nothing about where the file lies: name it in full.
    throw EIniFileException("Unable to write to " + IniFile->Path().string());
  }
  IniFile.reset();
}

QPoint TFormBases::SavedPlace() const {
  // Only a place the window really had: the stored one stays where the window never got one of its
  // own (not mapped yet, or a desktop that places windows itself).
  return WindowPlace(this).value_or(storedPlace_);
}

QSize TFormBases::MinimumWindowSize() const {
  // The design size, or one line of the display font where that is smaller: small enough for any use
  // the window had, large enough to be seen, grabbed and given a right click.
  const QFontMetrics metrics(Label1->font());
  const int lineWidth = 8 * metrics.horizontalAdvance(QLatin1Char('0')) + 2 * TLabel::kMargin;
  return {std::min(100, lineWidth), std::min(32, metrics.height())};
}

int TFormBases::LabelPointSize() const {
  const int size = Label1->font().pointSize();
  return size > 0 ? size : QFontInfo(Label1->font()).pointSize();
}

}  // namespace sarvento
