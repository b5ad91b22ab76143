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

#include "app/mainwindow.h"
#include "clipboard/clipboard.h"
#include "core/boundedbuffer.h"
#include "core/ininame.h"
#include "core/windowfit.h"
#include "desktop/windowplace.h"
#include "desktop/x11/taskbar.h"
#include "widgets/dialogs.h"
#include "widgets/label.h"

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
enum class TFormBases::TOptionId {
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

struct TFormBases::TOption {
  TOptionId id;
  const char* section;
  const char* key;
  TOptionValue def;
  QAction* TFormBases::*entry = nullptr;
  bool additive = false;
};

// The Top and Left defaults depend on the screen and are given by the start-up.
const TFormBases::TOption TFormBases::kOptions[] = {
    {TOptionId::kFrom, kBase, "From", 16},
    {TOptionId::kTo, kBase, "To", 10},
    {TOptionId::kFontName, kGeneral, "FontName", std::string(kDefaultFontName)},
    {TOptionId::kFontSize, kGeneral, "FontSize", kDefaultFontSize},
    {TOptionId::kTop, kGeneral, "Top", 0},
    {TOptionId::kLeft, kGeneral, "Left", 0},
    {TOptionId::kHeight, kGeneral, "Height", 32},
    {TOptionId::kWidth, kGeneral, "Width", 100},
    {TOptionId::kAlwaysOnTop, kGeneral, "AlwaysOnTop", true, &TFormBases::AlwaysonTop1},
    {TOptionId::kConvertEntireSelection, kGeneral, "ConvertEntireSelection", true,
     &TFormBases::ConvertEntireSelection1},
    {TOptionId::kNoTitleBar, kGeneral, "NoTitleBar", true, &TFormBases::NoTitleBar1},
    {TOptionId::kBaseConversion, kGeneral, "BaseConversion", false, &TFormBases::BaseConversion1},
    {TOptionId::kUpdateWhenClipboardChanges, kGeneral, "UpdateWhenClipboardChanges", true,
     &TFormBases::UpdateWhenClipboardChanges1},
    {TOptionId::kStretchtoFit, kGeneral, "StretchtoFit", true, &TFormBases::StretchtoFit1},
    {TOptionId::kViewasText, kGeneral, "ViewasText", false, &TFormBases::ViewasText1},
    {TOptionId::kViewasBitmapGraphic, kGeneral, "ViewasBitmapGraphic", false,
     &TFormBases::ViewasBitmapGraphic1},
    {TOptionId::kViewasVectorGraphic, kGeneral, "ViewasVectorGraphic", false,
     &TFormBases::ViewasVectorGraphic1},
    {TOptionId::kAutoselectViewType, kGeneral, "AutoselectViewType", true, &TFormBases::AutoselectViewType1},
    {TOptionId::kIncludeDateTime, kGeneral, "IncludeDateTime", true, &TFormBases::IncludeDateTime1},
    {TOptionId::kScrollingClipboardHistory, kGeneral, "ScrollingClipboardHistory", false,
     &TFormBases::ScrollingClipboardHistory1},
    {TOptionId::kScrollingClipboardHistoryasText, kGeneral, "ScrollingClipboardHistoryasText", true,
     &TFormBases::ViewasText2},
    {TOptionId::kShowFullListIteminToolTip, kGeneral, "ShowFullListIteminToolTip", true,
     &TFormBases::ShowFullListIteminToolTip1},
    {TOptionId::kForceSelectedListItemOntoClipboard, kGeneral, "ForceSelectedListItemOntoClipboard", true,
     &TFormBases::ForceSelectedListItemOntoClipboard1},
    {TOptionId::kMaxListItems, kGeneral, "MaxListItems", 5},
    {TOptionId::kStoreGraphicsinListItems, kGeneral, "StoreGraphicsinListItems", true,
     &TFormBases::StoreGraphicsinListItems1},
    {TOptionId::kCurrencyConversion, kGeneral, "CurrencyConversion", false, &TFormBases::CurrencyConversion2,
     true},
    {TOptionId::kMaxClipboardMiB, kGeneral, "MaxClipboardMiB",
     static_cast<std::int32_t>(kDefaultClipboardLimit / kMiB), nullptr, true},
    {TOptionId::kAmount1, kCurrency, "Amount1", std::string("1"), nullptr, true},
    {TOptionId::kCurrency1, kCurrency, "Currency1", std::string(), nullptr, true},
    {TOptionId::kSymbol1, kCurrency, "Symbol1", std::string(), nullptr, true},
    {TOptionId::kLocation1, kCurrency, "Location1", std::string(kBefore), nullptr, true},
    {TOptionId::kAmount2, kCurrency, "Amount2", std::string("1"), nullptr, true},
    {TOptionId::kCurrency2, kCurrency, "Currency2", std::string(), nullptr, true},
    {TOptionId::kSymbol2, kCurrency, "Symbol2", std::string(), nullptr, true},
    {TOptionId::kLocation2, kCurrency, "Location2", std::string(kBefore), nullptr, true},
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

const auto& OptionNamed(const auto& options, auto id) {
  for (const auto& option : options) {
    if (option.id == id) {
      return option;
    }
  }
  throw std::logic_error("no such option");
}

}  // namespace

template <typename T>
T TFormBases::Load(TOptionId id, std::optional<T> def) {
  const TOption& option = OptionNamed(kOptions, id);
  const std::string_view key = option.key;
  const T fallback = def.has_value() ? *def : std::get<T>(option.def);
  T value;
  const TIniSnapshot& file = *startupSettings_;
  if constexpr (std::is_same_v<T, std::string>) {
    value = file.ReadString(option.section, key, fallback);
  } else if constexpr (std::is_same_v<T, bool>) {
    value = file.ReadBool(option.section, key, fallback);
  } else {
    value = file.ReadInteger(option.section, key, fallback);
  }
  if (option.additive && file.ReadString(option.section, key, kAbsent) == kAbsent) {
    absentKeys_.insert_or_assign(std::string(key), TOptionValue(value));
  }
  if (TheSettingsReadHook()) {
    TheSettingsReadHook()(key);
  }
  loadedKeys_.emplace(key);
  return value;
}

void TFormBases::LoadMark(TOptionId id) {
  (this->*OptionNamed(kOptions, id).entry)->setChecked(Load<bool>(id));
}

TFormBases::TOptionValue TFormBases::Current(const TOption& option) const {
  if (option.entry != nullptr) {
    return (this->*option.entry)->isChecked();
  }
  const auto row = [this](TOptionId id, TOptionId first) -> const TCurrencyRow& {
    return id == first ? CurrencyFrom : CurrencyTo;
  };
  switch (option.id) {
    case TOptionId::kFontName:
      return Label1->font().family().toStdString();
    case TOptionId::kFrom:
      return BaseFrom;
    case TOptionId::kTo:
      return BaseTo;
    case TOptionId::kFontSize:
      return LabelPointSize();
    case TOptionId::kTop:
      return SavedPlace().y();
    case TOptionId::kLeft:
      return SavedPlace().x();
    case TOptionId::kHeight:
      return height();
    case TOptionId::kWidth:
      return width();
    case TOptionId::kMaxListItems:
      return MaxListItems;
    case TOptionId::kMaxClipboardMiB:
      return maxClipboardMiB_;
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
      return std::string(row(option.id, TOptionId::kLocation1).symbolAfter ? kAfter : kBefore);
    default:
      break;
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

void TFormBases::OpenStartupSettings() {
  if (startupSettings_.has_value()) {
    return;
  }
  IniFile = std::make_unique<TIniFile>(IniFileName(executablePath_), settingsDirectory_);
  // The file is read and parsed once for all the options.
  startupSettings_.emplace(*IniFile);
}

void TFormBases::LoadClipboardLimit() {
  OpenStartupSettings();
  maxClipboardMiB_ = Load<std::int32_t>(TOptionId::kMaxClipboardMiB);
  SetClipboardLimit(maxClipboardMiB_ >= 1 ? static_cast<std::size_t>(maxClipboardMiB_) * kMiB
                                          : kDefaultClipboardLimit);
}

void TFormBases::RunStartup() {
  FSkipClipboardUpdate = false;
  SetSkipTaskbar(this);

  OpenStartupSettings();
  const TOption& fontName = OptionNamed(kOptions, TOptionId::kFontName);
  FirstRun = startupSettings_->ReadString(fontName.section, fontName.key, kFirstRunProbe) == kFirstRunProbe;

  QFont labelFont = Label1->font();
  labelFont.setFamily(QString::fromUtf8(Load<std::string>(TOptionId::kFontName)));
  Label1->setFont(labelFont);
  ApplyHistoryFonts();
  std::int32_t fontSize = Load<std::int32_t>(TOptionId::kFontSize);
  if (fontSize < 1 || fontSize > kMaxFontSize) {
    fontSize = kDefaultFontSize;
  }
  labelFont.setPointSize(fontSize);
  Label1->setFont(labelFont);
  ApplyHistoryFonts();
  FontDialog1 = Label1->font();

  // Width and height are the client area's; top and left the window's outer corner (the frame's,
  // where there is one).
  const std::int32_t storedHeight = Load<std::int32_t>(TOptionId::kHeight);
  const std::int32_t storedWidth = Load<std::int32_t>(TOptionId::kWidth);
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect screenArea = screen != nullptr ? screen->geometry() : QRect(0, 0, 1024, 768);
  // The defaults are computed from the size as stored, before it is fitted.
  const std::int32_t storedTop = Load<std::int32_t>(TOptionId::kTop, screenArea.height() - storedHeight - 32);
  const std::int32_t storedLeft = Load<std::int32_t>(TOptionId::kLeft, screenArea.width() - storedWidth);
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

  BaseFrom = Load<std::int32_t>(TOptionId::kFrom);
  BaseTo = Load<std::int32_t>(TOptionId::kTo);

  LoadMark(TOptionId::kStretchtoFit);
  CheckStretchToFit();

  for (const TOptionId view : {TOptionId::kViewasText, TOptionId::kViewasBitmapGraphic,
                               TOptionId::kViewasVectorGraphic, TOptionId::kAutoselectViewType}) {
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

  LoadMark(TOptionId::kConvertEntireSelection);
  LoadMark(TOptionId::kAlwaysOnTop);
  ApplyWindowFlags();
  LoadMark(TOptionId::kNoTitleBar);
  ApplyWindowFlags();
  for (const TOptionId option :
       {TOptionId::kBaseConversion, TOptionId::kUpdateWhenClipboardChanges, TOptionId::kIncludeDateTime,
        TOptionId::kScrollingClipboardHistory, TOptionId::kScrollingClipboardHistoryasText}) {
    LoadMark(option);
  }
  ViewasList1->setChecked(!ViewasText2->isChecked());
  if (ScrollingClipboardHistory1->isChecked()) {
    CheckHistoryView();
  }
  LoadMark(TOptionId::kShowFullListIteminToolTip);
  UpdateHistoryToolTip();
  LoadMark(TOptionId::kForceSelectedListItemOntoClipboard);
  MaxListItems = Load<std::int32_t>(TOptionId::kMaxListItems);
  SetMaxItemsCaption();
  for (QAction* size : MaxItemsGroup->actions()) {
    size->setChecked(size->data().toInt() == MaxListItems);
  }
  LoadMark(TOptionId::kStoreGraphicsinListItems);

  // Each row's four keys follow each other in the table: amount, currency, symbol, location.
  for (const auto& [row, amount] : {std::pair<TCurrencyRow*, TOptionId>{&CurrencyFrom, TOptionId::kAmount1},
                                    {&CurrencyTo, TOptionId::kAmount2}}) {
    // A named copy: clang before 16 cannot capture a structured binding.
    const TOptionId first = amount;
    const auto key = [first](int n) { return static_cast<TOptionId>(static_cast<int>(first) + n); };
    row->amount = Load<std::string>(key(0));
    row->code = Load<std::string>(key(1));
    row->symbol = Load<std::string>(key(2));
    row->symbolAfter = SameAsciiText(Load<std::string>(key(3)), kAfter);
  }
  LoadMark(TOptionId::kCurrencyConversion);
  // A file may say both conversions are on (written by hand): base conversion, the older, keeps it.
  if (BaseConversion1->isChecked()) {
    CurrencyConversion2->setChecked(false);
  }
  CheckCurrencyConversion();

  CheckForUpdateWhenClipboardChanges();
  startupSettings_.reset();
}

void TFormBases::FormClose() {
  if (IniFile == nullptr) {
    return;  // saved already
  }
  // One replacement of the file for all the keys: a close cut short leaves the file of the last save
  // whole, never one mixed from two.
  std::vector<TIniSetting> settings;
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
  try {
    if (!settings.empty()) {
      IniFile->WriteStrings(settings);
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
