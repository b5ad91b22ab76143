#include "app/mainwindow.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QMenu>
#include <QScrollBar>
#include <QShowEvent>
#include <cstdio>
#include <exception>
#include <initializer_list>
#include <utility>

#include "app/about.h"
#include "app/dialogforms.h"
#include "app/displayrefresh.h"
#include "app/history.h"
#include "app/popupmenu.h"
#include "clipboard/clipboard.h"
#include "clipboard/picture.h"
#include "desktop/datetime.h"
#include "desktop/trace.h"
#include "widgets/accessible.h"
#include "widgets/dialogs.h"
#include "widgets/image.h"
#include "widgets/label.h"
#include "widgets/memo.h"
#include "widgets/scrollbox.h"

namespace sarvento {

TFormBases* FormBases = nullptr;
std::unique_ptr<TIniFile> IniFile;
bool FirstRun = false;

namespace {

// Scroll bars keep Qt's own context menu out of the way, so a right click anywhere opens the popup.
void PassContextMenuOn(QAbstractScrollArea* area) {
  area->horizontalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
  area->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
}

}  // namespace

void DeleteOldestHistoryItem() {
  FormBases->History().DeleteOldest();
}

TFormBases::TFormBases(std::filesystem::path settingsDirectory, std::string executablePath, QWidget* parent)
    : QWidget(parent, Qt::Tool),
      settingsDirectory_(std::move(settingsDirectory)),
      executablePath_(std::move(executablePath)) {
  // Before any child exists: the platform's keeper of the taskbar hint looks for itself among the
  // window's direct children and is not made when it finds some other child there.
  chrome_.SkipTaskbar();
  // A tool window is seldom the active one; its hints must show all the same.
  setAttribute(Qt::WA_AlwaysShowToolTips);
  CreateControls();
  CreateMenu();
  // The form is known by its variable while its start-up runs, as the history routines rely on it.
  FormBases = this;
  FormCreate();
}

TFormBases::~TFormBases() {
  link_.reset();
  if (FormBases == this) {
    FormBases = nullptr;
  }
}

void TFormBases::CreateControls() {
  // What screen readers read of the label and the log, before they exist.
  InstallAccessibility();
  ui_.setupUi(this);
  move(520, 88);  // the form's place in its design; only its size comes with it
  PassContextMenuOn(ui_.ScrollBox1);
  // The display and history controls scroll with the box's content; the history controls lie above the
  // display controls and hide them while shown.
  for (QWidget* control : std::initializer_list<QWidget*>{ui_.Label1, ui_.Image1, ui_.Memo1, ui_.ListBox1}) {
    control->setParent(ui_.ScrollBox1->Content());
  }
  ui_.Label1->show();
  ui_.Image1->show();
  // The history controls are hidden in the design: hidden explicitly, or the first show of the window
  // would show them over the label, whatever the history option says.
  ui_.Memo1->hide();
  ui_.ListBox1->hide();
  PassContextMenuOn(ui_.Memo1);
  PassContextMenuOn(ui_.ListBox1);
  ui_.Label1->SetCaption(std::string("Label1"));
  connect(ui_.Label1, &TLabel::Click, this, &TFormBases::Label1Click);
  refresh_ = new TDisplayRefresh(ui_.Label1, this);
  history_ = std::make_unique<TClipboardHistory>(*ui_.Memo1, *ui_.ListBox1);
  connect(ui_.ListBox1, &THistoryList::Click, this, &TFormBases::ListBox1Click);
}

void TFormBases::CreateMenu() {
  const TPopupMenu menu = BuildPopupMenu(*this);
  popupMenu_ = menu.menu;
  sizes_ = std::make_unique<THistorySize>(*ui_.MaxItemsKeptinHistory51, *menu.sizes);
  connect(popupMenu_, &QMenu::aboutToShow, this, &TFormBases::PopupMenu1Popup);
  for (QAction* size : menu.sizes->actions()) {
    connect(size, &QAction::triggered, this, [this, size] {
      sizes_->Choose(*size);
      history_->Trim(MaxListItems);
    });
  }

  // The history's submenu entry holds an option but is no command: a menu opens its submenu and never
  // chooses it, and a choice made all the same (QAction::trigger) leaves the mark as it was.
  QAction* history = ui_.ScrollingClipboardHistory1;
  connect(history, &QAction::triggered, this, [history](bool checked) { history->setChecked(!checked); });
  Bind(ui_.AlwaysonTop1, &TFormBases::WindowFlagsClick);
  Bind(ui_.NoTitleBar1, &TFormBases::WindowFlagsClick);
  Bind(ui_.ConvertEntireSelection1, &TFormBases::ConvertEntireSelection1Click);
  Bind(ui_.BaseConversion1, &TFormBases::BaseConversion1Click);
  Bind(ui_.BaseSelection1, &TFormBases::BaseSelection1Click);
  Bind(ui_.CurrencyConversion2, &TFormBases::CurrencyConversion2Click);
  Bind(ui_.ChangeFont1, &TFormBases::ChangeFont1Click);
  Bind(ui_.ShowFullListIteminToolTip1, &TFormBases::ShowFullListIteminToolTip1Click);
  Bind(ui_.ClearHistory1, &TFormBases::ClearHistory1Click);
  Bind(ui_.CurrencyConfiguration1, &TFormBases::CurrencyConfiguration1Click);
  views_.Bind(this);
  Bind(ui_.AboutSarvento1, &TFormBases::AboutSarvento1Click);
  Bind(ui_.Close1, &TFormBases::Close1Click);
  AddMenuKey(*this, *popupMenu_, [this] { return KeyboardMenuPlace(); });
}

void TFormBases::Bind(QAction* action, void (TFormBases::*handler)()) {
  // Qt moves a check-mark entry's mark before it reports the choice, once: the handler takes the
  // new state as it finds it.
  connect(action, &QAction::triggered, this, handler);
}

// ---------------------------------------------------------------------------------------------------
// Window events and commands

void TFormBases::ApplyWindowFlags() {
  chrome_.ApplyFlags(ui_.AlwaysonTop1->isChecked(), ui_.NoTitleBar1->isChecked());
}

bool TFormBases::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) {
    FormActivate();
  }
  return QWidget::event(event);
}

void TFormBases::showEvent(QShowEvent* event) {
  // Qt sends the show event before the window reaches the screen, so the first-run dialog comes first.
  if (!shown_ && !event->spontaneous()) {
    shown_ = true;
    FormShow();
  }
  QWidget::showEvent(event);
}

void TFormBases::closeEvent(QCloseEvent* event) {
  try {
    FormClose();
  } catch (const std::exception& e) {
    // The close is not completed; a later close starts the save again from its first write.
    ShowErrorBox(this, QString::fromUtf8(e.what()));
    event->ignore();
    return;
  }
  event->accept();
  emit Closed();
}

int TFormBases::EndSession() {
  try {
    FormClose();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Sarvento: %s.\n", e.what());
    std::fflush(stderr);
    return 1;
  }
  return 0;
}

void TFormBases::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ui_.ScrollBox1->setGeometry(rect());
}

void TFormBases::contextMenuEvent(QContextMenuEvent* event) {
  // From the keyboard (the Menu key) the menu opens at the window, not where Qt guesses the focus is.
  popupMenu_->popup(event->reason() == QContextMenuEvent::Keyboard ? KeyboardMenuPlace()
                                                                   : event->globalPos());
  event->accept();
}

QPoint TFormBases::KeyboardMenuPlace() const {
  return chrome_.KeyboardMenuPlace(KeyboardMenuInside(*ui_.ListBox1, *this));
}

void TFormBases::FormShow() {
  // A first run introduces the program with its About box.
  if (FirstRun) {
    FirstRun = false;
    AboutSarvento1Click();
  }
}

void TFormBases::FormActivate() {
  RefreshLabel();
}

void TFormBases::RefreshLabel() {
  refresh_->Refresh({ui_.BaseConversion1->isChecked(), ui_.ConvertEntireSelection1->isChecked(), BaseFrom,
                     BaseTo, ui_.CurrencyConversion2->isChecked() ? currency_.Converter() : nullptr,
                     ui_.UpdateWhenClipboardChanges1->isChecked()});
}

void TFormBases::WindowFlagsClick() {
  ApplyWindowFlags();
  RefreshLabel();
}

void TFormBases::ChangeFont1Click() {
  if (fonts_.Choose(this)) {
    setMinimumSize(TWindowChrome::MinimumSize(ui_.Label1->font()));
  }
  RefreshLabel();
}

void TFormBases::Close1Click() {
  close();
}

void TFormBases::AboutSarvento1Click() {
  if (TOKBottomDlgAbout* about = AboutDialog()) {
    ShowModal(*about);
  }
}

void TFormBases::BaseConversion1Click() {
  OneConversionAtATime(*ui_.BaseConversion1, *ui_.CurrencyConversion2);
  RefreshLabel();
}

void TFormBases::ConvertEntireSelection1Click() {
  RefreshLabel();
}

void TFormBases::PopupMenu1Popup() {
  if (!ui_.UpdateWhenClipboardChanges1->isChecked()) {
    RefreshLabel();
  }
}

void TFormBases::Label1Click() {
  RefreshLabel();
}

void TFormBases::BaseSelection1Click() {
  SelectBases();
  RefreshLabel();
}

void TFormBases::CurrencyConversion2Click() {
  OneConversionAtATime(*ui_.CurrencyConversion2, *ui_.BaseConversion1);
  RefreshLabel();
}

void TFormBases::CurrencyConfiguration1Click() {
  if (currency_.Configure()) {
    // A confirmed rate is stored in full, defaults included, so the file says what the rate is.
    store_.WriteWhole(kCurrencySection);
    currency_.Apply(*ui_.CurrencyConversion2);
  }
  RefreshLabel();
}

// ---------------------------------------------------------------------------------------------------
// Clipboard viewer chain

void TFormBases::ClipboardNotified() {
  // A notification means the content changed, also one that no change signal announced.
  refresh_->ClipboardNotified();
  SARVENTO_TRACE_EVENT("capture-start");
  try {
    if (!history_->Skipping()) {
      CheckAutoselectView();
      RefreshLabel();
    }
  } catch (...) {
    // A capture that fails ends here; the refresh is skipped and the next change is handled as usual.
  }
  SARVENTO_TRACE_EVENT("capture-end");
  refresh_->CaptureEnded();
  history_->EndNotification();
}

// ---------------------------------------------------------------------------------------------------
// Capture and views

TClipboardHistory::TCaptureOptions TFormBases::CaptureOptions() const {
  return {ui_.IncludeDateTime1->isChecked() ? DateTimeToStr(QDateTime::currentDateTime()) : std::string(),
          ui_.StoreGraphicsinListItems1->isChecked(), ui_.ShowFullListIteminToolTip1->isChecked(),
          MaxListItems};
}

void TFormBases::CheckAutoselectView() {
  TImage* image = ui_.Image1;
  TClipboardHistory::TCaptured captured;
  try {
    history_->Capture(Clipboard(), CaptureOptions(), image->Picture(), captured);
  } catch (...) {
    if (captured.text) {
      refresh_->Captured(*captured.text, captured.stampSize);
      views_.ShowLabel();
    }
    image->PictureChanged();  // what the failed load left behind
    throw;
  }
  if (captured.secret) {
    // The label shows the secret's mask.
    views_.ShowLabel();
    RefreshLabel();
  }
  if (captured.text) {
    refresh_->Captured(*captured.text, captured.stampSize);
    views_.ShowLabel();
  }
  if (captured.picture) {
    image->PictureChanged();
    views_.ShowImage();
  }
  if (captured.noteInsteadOfContent) {
    // The note of content past the read limit, shown by the refresh where nothing else is.
    views_.ShowLabel();
    RefreshLabel();
  }
  views_.ShowChosenView();
}

// ---------------------------------------------------------------------------------------------------
// History panel and recall

void TFormBases::UpdateHistoryToolTip() {
  history_->ShowHint(ui_.ShowFullListIteminToolTip1->isChecked());
}

void TFormBases::ShowFullListIteminToolTip1Click() {
  UpdateHistoryToolTip();
}

void TFormBases::ClearHistory1Click() {
  history_->Clear(ui_.ShowFullListIteminToolTip1->isChecked());
}

void TFormBases::ListBox1Click() {
  history_->Recall(Clipboard(), ui_.ForceSelectedListItemOntoClipboard1->isChecked(),
                   ui_.ShowFullListIteminToolTip1->isChecked());
}

}  // namespace sarvento
