// The main window's settings: the start-up that reads the option table's options in their start-up
// order, applying each step once its options are read, and the close that writes them all back.
#include <QAction>
#include <exception>
#include <utility>

#include "app/displayrefresh.h"
#include "app/mainwindow.h"
#include "clipboard/clipboard.h"
#include "core/boundedbuffer.h"
#include "core/ininame.h"
#include "desktop/trace.h"
#include "widgets/dialogs.h"
#include "widgets/label.h"

namespace sarvento {

void TFormBases::OpenStartupSettings() {
  if (store_.StartupOpen()) {
    return;
  }
  IniFile = std::make_unique<TIniFile>(IniFileName(executablePath_), settingsDirectory_);
  // The file is read and parsed once for all the options.
  store_.BeginStartup(*IniFile);
}

void TFormBases::FormCreate() {
  // The read limit holds from the clipboard's first read on, the content it holds at start included.
  std::exception_ptr failed;
  try {
    OpenStartupSettings();
    LoadOptions(true);
  } catch (...) {
    failed = std::current_exception();
  }
  if (link_ == nullptr) {
    connect(&Clipboard(), &TClipboard::Changed, this, [this] {
      SARVENTO_TRACE_EVENT("clipboard-changed");
      if (refresh_->ContentInHand(ui_.UpdateWhenClipboardChanges1->isChecked())) {
        RefreshLabel();
      }
    });
    link_ = std::make_unique<TViewerLink>([this] { ClipboardNotified(); });
  }
  try {
    if (failed) {
      std::rethrow_exception(failed);
    }
    RunStartup();
  } catch (const std::exception& e) {
    // The window comes up all the same; what was not loaded is not saved (FormClose).
    ShowErrorBox(this, QString::fromUtf8(e.what()));
  } catch (...) {
    ShowErrorBox(this, QStringLiteral("Unknown error"));
  }
}

void TFormBases::RunStartup() {
  history_->EndNotification();
  chrome_.SkipTaskbar();

  OpenStartupSettings();
  const TOption& fontName = OptionNamed(TOptionId::kFontName);
  // A file without a font name, or with this one, is a first run.
  const std::string probe = "!!!";
  FirstRun = store_.Text(fontName, probe) == probe;
  LoadOptions(false);
  link_->Follow(ui_.UpdateWhenClipboardChanges1->isChecked());
  store_.EndStartup();
}

void TFormBases::LoadOptions(bool beforeClipboard) {
  for (const TOption* option : StartupOrder()) {
    if ((option->startupOrder == 0) != beforeClipboard) {
      continue;
    }
    std::optional<TOptionValue> def;
    if (option->screenDefault) {
      // Computed from the size as stored, before it is fitted.
      const QPoint place = TWindowChrome::DefaultPlace(store_.Loaded<std::int32_t>(TOptionId::kWidth),
                                                       store_.Loaded<std::int32_t>(TOptionId::kHeight));
      def = option->id == TOptionId::kTop ? place.y() : place.x();
    }
    const TOptionValue value = store_.Read(*option, def);
    if (option->entry != nullptr) {
      (ui_.*option->entry)->setChecked(std::get<bool>(value));
    }
    ApplyStartupStep(option->then);
  }
}

void TFormBases::ApplyStartupStep(TStartupStep step) {
  switch (step) {
    case TStartupStep::kNone:
      break;
    case TStartupStep::kClipboardLimit:
      maxClipboardMiB_ = store_.Loaded<std::int32_t>(TOptionId::kMaxClipboardMiB);
      SetClipboardLimit(maxClipboardMiB_ >= 1 ? static_cast<std::size_t>(maxClipboardMiB_) * kMiB
                                              : kDefaultClipboardLimit);
      break;
    case TStartupStep::kFontName:
      fonts_.SetFamily(store_.Loaded<std::string>(TOptionId::kFontName));
      break;
    case TStartupStep::kFontSize:
      fonts_.SetSize(store_.Loaded<std::int32_t>(TOptionId::kFontSize));
      break;
    case TStartupStep::kPlace:
      chrome_.Place(
          store_.Loaded<std::int32_t>(TOptionId::kLeft), store_.Loaded<std::int32_t>(TOptionId::kTop),
          store_.Loaded<std::int32_t>(TOptionId::kWidth), store_.Loaded<std::int32_t>(TOptionId::kHeight),
          TWindowChrome::MinimumSize(ui_.Label1->font()));
      break;
    case TStartupStep::kBases:
      BaseFrom = store_.Loaded<std::int32_t>(TOptionId::kFrom);
      BaseTo = store_.Loaded<std::int32_t>(TOptionId::kTo);
      break;
    case TStartupStep::kStretch:
      views_.CheckStretchToFit();
      break;
    case TStartupStep::kCapture:
      // A clipboard picture that does not load is reported, and the start-up goes on: the settings
      // still to come are loaded, so the close saves them as they were.
      try {
        CheckAutoselectView();
      } catch (const std::exception& e) {
        ShowErrorBox(this, QString::fromUtf8(e.what()));
      }
      refresh_->CaptureEnded();
      break;
    case TStartupStep::kWindowFlags:
      ApplyWindowFlags();
      break;
    case TStartupStep::kHistoryView:
      views_.ApplyLoadedHistoryView();
      break;
    case TStartupStep::kToolTip:
      UpdateHistoryToolTip();
      break;
    case TStartupStep::kSizeCaption:
      sizes_->Set(store_.Loaded<std::int32_t>(TOptionId::kMaxListItems));
      break;
    case TStartupStep::kCurrencyRows:
      // The rows' keys follow each other in the names: amount, currency, symbol, location, twice.
      currency_.LoadRows([this](int n) {
        return store_.Loaded<std::string>(static_cast<TOptionId>(static_cast<int>(TOptionId::kAmount1) + n));
      });
      break;
    case TStartupStep::kCurrency:
      // A file may say both conversions are on (written by hand): base conversion, the older, keeps it.
      OneConversionAtATime(*ui_.BaseConversion1, *ui_.CurrencyConversion2);
      currency_.Apply(*ui_.CurrencyConversion2);
      break;
  }
}

void TFormBases::FormClose() {
  if (IniFile == nullptr) {
    return;  // saved already
  }
  const TWindowState state{.fontName = fonts_.Family(),
                           .fontSize = fonts_.PointSize(),
                           .top = chrome_.SavedPlace().y(),
                           .left = chrome_.SavedPlace().x(),
                           .height = height(),
                           .width = width(),
                           .from = BaseFrom,
                           .to = BaseTo,
                           .maxListItems = MaxListItems,
                           .maxClipboardMiB = maxClipboardMiB_,
                           .currencyFrom = currency_.From,
                           .currencyTo = currency_.To};
  store_.Save(*IniFile, [this, &state](const TOption& option) { return CurrentValue(option, ui_, state); });
  IniFile.reset();
}

}  // namespace sarvento
