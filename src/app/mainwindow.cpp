#include "app/mainwindow.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QFontInfo>
#include <QMenu>
#include <QScrollBar>
#include <QShortcut>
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
std::int32_t MaxListItems = 0;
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
  FontDialog1 = QFont(QStringLiteral("MS Sans Serif"), 8);
}

void TFormBases::CreateMenu() {
  const TPopupMenu menu = BuildPopupMenu(*this);
  popupMenu_ = menu.menu;
  maxItemsGroup_ = menu.sizes;
  connect(popupMenu_, &QMenu::aboutToShow, this, &TFormBases::PopupMenu1Popup);
  for (QAction* size : maxItemsGroup_->actions()) {
    connect(size, &QAction::triggered, this, [this, size] { MaxItemsInListClick(size); });
  }

  // The history's submenu entry holds an option but is no command: a menu opens its submenu and never
  // chooses it, and a choice made all the same (QAction::trigger) leaves the mark as it was.
  QAction* history = ui_.ScrollingClipboardHistory1;
  connect(history, &QAction::triggered, this, [history](bool checked) { history->setChecked(!checked); });
  Bind(ui_.AlwaysonTop1, &TFormBases::AlwaysonTop1Click);
  Bind(ui_.NoTitleBar1, &TFormBases::NoTitleBar1Click);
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

  // The desktops' other key for the context menu, beside the Menu key (which comes as a context menu
  // event), wherever the focus is in the window.
  auto* menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
  menuKey->setObjectName(QStringLiteral("PopupMenuKey"));
  menuKey->setContext(Qt::WindowShortcut);
  connect(menuKey, &QShortcut::activated, this, [this] { popupMenu_->popup(KeyboardMenuPlace()); });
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
  // Below the list's current entry while the list shows it, else at the window's top-left corner.
  QPoint inside(0, 0);
  if (ui_.ListBox1->isVisible()) {
    if (const QListWidgetItem* current = ui_.ListBox1->currentItem()) {
      const QRect row = ui_.ListBox1->visualItemRect(current);
      if (ui_.ListBox1->viewport()->rect().contains(row.bottomLeft())) {
        inside = ui_.ListBox1->viewport()->mapTo(this, row.bottomLeft());
      }
    }
  }
  return chrome_.KeyboardMenuPlace(inside);
}

void TFormBases::FormShow() {
  if (FirstRun) {
    FirstRun = false;
    if (TOKBottomDlgAbout* about = AboutDialog()) {
      ShowModal(*about);
    }
  }
}

void TFormBases::FormActivate() {
  RefreshLabel();
}

void TFormBases::RefreshLabel() {
  // Without live updates nothing else shows a change whose content is still being read when the label
  // is refreshed: the refresh is made again once it is in hand.
  if (!ui_.UpdateWhenClipboardChanges1->isChecked() && Clipboard().ReadInProgress()) {
    refreshAwaitsContent_ = true;
  }
  refresh_->Refresh({ui_.BaseConversion1->isChecked(), ui_.ConvertEntireSelection1->isChecked(), BaseFrom,
                     BaseTo, ui_.CurrencyConversion2->isChecked() ? currency_.Converter() : nullptr});
}

void TFormBases::AlwaysonTop1Click() {
  ApplyWindowFlags();
  RefreshLabel();
}

void TFormBases::NoTitleBar1Click() {
  ApplyWindowFlags();
  RefreshLabel();
}

void TFormBases::ChangeFont1Click() {
  // A family the system lacks ("Courier New" on most Linux desktops) is drawn in a substitute; the
  // dialog cannot offer the missing one and would open on its own first family, so that OK alone would
  // change the display's font. Preset it to the family actually drawn.
  QFont preset = FontDialog1;
  preset.setFamily(QFontInfo(FontDialog1).family());
  if (const std::optional<QFont> chosen = ExecuteFontDialog(this, preset)) {
    FontDialog1 = *chosen;
    ui_.Label1->setFont(*chosen);
    ApplyHistoryFonts();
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
  // Base and currency conversion would both read the same digits: one at a time.
  if (ui_.BaseConversion1->isChecked()) {
    ui_.CurrencyConversion2->setChecked(false);
  }
  RefreshLabel();
}

void TFormBases::ConvertEntireSelection1Click() {
  RefreshLabel();
}

void TFormBases::ContentInHand() {
  if (std::exchange(refreshAwaitsContent_, false) && !ui_.UpdateWhenClipboardChanges1->isChecked()) {
    RefreshLabel();
  }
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
  if (ui_.CurrencyConversion2->isChecked()) {
    ui_.BaseConversion1->setChecked(false);
  }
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
  TLabel* label = ui_.Label1;
  TImage* image = ui_.Image1;
  TClipboardHistory::TCaptured captured;
  const auto showLabel = [label, image] {
    label->show();
    image->hide();
  };
  const auto showImage = [label, image] {
    label->hide();
    image->show();
  };
  try {
    history_->Capture(Clipboard(), CaptureOptions(), image->Picture(), captured);
  } catch (...) {
    if (captured.text) {
      refresh_->Captured(*captured.text, captured.stampSize);
      showLabel();
    }
    image->PictureChanged();  // what the failed load left behind
    throw;
  }
  if (captured.secret) {
    // The label shows the secret's mask.
    showLabel();
    RefreshLabel();
  }
  if (captured.text) {
    refresh_->Captured(*captured.text, captured.stampSize);
    showLabel();
  }
  if (captured.picture) {
    image->PictureChanged();
    showImage();
  }
  if (captured.noteInsteadOfContent) {
    // The note of content past the read limit, shown by the refresh where nothing else is.
    showLabel();
    RefreshLabel();
  }
  if (ui_.ViewasBitmapGraphic1->isChecked() || ui_.ViewasVectorGraphic1->isChecked()) {
    showImage();
  }
  if (ui_.ViewasText1->isChecked()) {
    showLabel();
  }
}

// ---------------------------------------------------------------------------------------------------
// History panel and recall

void TFormBases::UpdateHistoryToolTip() {
  history_->ShowHint(ui_.ShowFullListIteminToolTip1->isChecked());
}

void TFormBases::ShowFullListIteminToolTip1Click() {
  UpdateHistoryToolTip();
}

void TFormBases::SetMaxItemsCaption() {
  ui_.MaxItemsKeptinHistory51->setText(QStringLiteral("Max Items Kept in History: ") +
                                       QString::number(MaxListItems));
}

void TFormBases::MaxItemsInListClick(QAction* Sender) {
  MaxListItems = Sender->data().toInt();
  Sender->setChecked(true);  // a choice of the size marked already leaves it marked
  SetMaxItemsCaption();
  history_->Trim(MaxListItems);
}

void TFormBases::ClearHistory1Click() {
  history_->Clear(ui_.ShowFullListIteminToolTip1->isChecked());
}

void TFormBases::ListBox1Click() {
  history_->Recall(Clipboard(), ui_.ForceSelectedListItemOntoClipboard1->isChecked(),
                   ui_.ShowFullListIteminToolTip1->isChecked());
}

}  // namespace sarvento
