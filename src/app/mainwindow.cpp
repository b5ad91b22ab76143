#include "app/mainwindow.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QFontInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QShowEvent>
#include <cstdio>
#include <exception>
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "app/about.h"
#include "app/application.h"
#include "app/basedialog.h"
#include "app/curr.h"
#include "app/history.h"
#include "clipboard/clipboard.h"
#include "clipboard/picture.h"
#include "core/displaytext.h"
#include "desktop/datetime.h"
#include "desktop/trace.h"
#include "desktop/x11/activate.h"
#include "desktop/x11/taskbar.h"
#include "widgets/dialogs.h"
#include "widgets/image.h"
#include "widgets/label.h"
#include "widgets/memo.h"
#include "widgets/radiogroup.h"
#include "widgets/scrollbox.h"

namespace sarvento {

TFormBases* FormBases = nullptr;
std::int32_t BaseFrom = 0;
std::int32_t BaseTo = 0;
std::int32_t MaxListItems = 0;
std::unique_ptr<TIniFile> IniFile;
bool FirstRun = false;
HWND NextViewer = 0;

namespace {

// Scroll bars keep Qt's own context menu out of the way, so a right click anywhere opens the popup.
void PassContextMenuOn(QAbstractScrollArea* area) {
  area->horizontalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
  area->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
}

}  // namespace

void DeleteOldestHistoryItem() {
  THistoryList* list = FormBases->ListBox1;
  if (list->count() == 0) {
    throw std::out_of_range("List index out of bounds (0)");
  }
  const int selected = list->ItemIndex();
  // The entry's destruction releases its stored picture.
  delete list->takeItem(0);
  if (selected <= 0) {
    // Qt moves the current entry of a single-selection list on to the next one and selects it; the
    // removed entry's selection goes with it, and no selection appears where there was none.
    list->SetItemIndex(-1);
  }
}

TFormBases::TFormBases(std::filesystem::path settingsDirectory, std::string executablePath, QWidget* parent)
    : QWidget(parent, Qt::Tool),
      settingsDirectory_(std::move(settingsDirectory)),
      executablePath_(std::move(executablePath)) {
  // Before any child exists: the platform's keeper of the taskbar hint looks for itself among the
  // window's direct children and is not made when it finds some other child there.
  SetSkipTaskbar(this);
  // A tool window is seldom the active one; its hints must show all the same.
  setAttribute(Qt::WA_AlwaysShowToolTips);
  CreateControls();
  CreateMenu();
  // The form is known by its variable while its start-up runs, as the history routines rely on it.
  FormBases = this;
  FormCreate();
}

TFormBases::~TFormBases() {
  if (handle_ != 0) {
    ChangeClipboardChain(handle_, NextViewer);
    UnregisterWindow(handle_);
  }
  if (FormBases == this) {
    FormBases = nullptr;
  }
}

void TFormBases::CreateControls() {
  setupUi(this);
  move(520, 88);  // the form's place in its design; only its size comes with it
  PassContextMenuOn(ScrollBox1);
  // The display and history controls scroll with the box's content; the history controls lie above the
  // display controls and hide them while shown.
  for (QWidget* control : std::initializer_list<QWidget*>{Label1, Image1, Memo1, ListBox1}) {
    control->setParent(ScrollBox1->Content());
  }
  Label1->show();
  Image1->show();
  // The history controls are hidden in the design: hidden explicitly, or the first show of the window
  // would show them over the label, whatever the history option says.
  Memo1->hide();
  ListBox1->hide();
  PassContextMenuOn(Memo1);
  PassContextMenuOn(ListBox1);
  Label1->SetCaption(std::string("Label1"));
  connect(Label1, &TLabel::Click, this, &TFormBases::Label1Click);
  refresh_ = new TDisplayRefresh(Label1, this);
  connect(ListBox1, &THistoryList::Click, this, &TFormBases::ListBox1Click);
  FontDialog1 = QFont(QStringLiteral("MS Sans Serif"), 8);
}

void TFormBases::CreateMenu() {
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  connect(PopupMenu1, &QMenu::aboutToShow, this, &TFormBases::PopupMenu1Popup);
  MaxItemsGroup = new QActionGroup(this);
  MaxItemsGroup->setObjectName(QStringLiteral("MaxItemsGroup"));
  // Radio entries whose mark may also sit on none of them (a stored limit that no entry offers).
  MaxItemsGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);

  // The form lists the entries in menu order, each with its depth in the menu.
  std::vector<QMenu*> menus{PopupMenu1};
  for (QAction* entry : findChildren<QAction*>(Qt::FindDirectChildrenOnly)) {
    const int level = entry->property("level").toInt();
    menus.resize(static_cast<std::size_t>(level));
    menus.back()->addAction(entry);
    if (entry->property("submenu").toBool()) {
      auto* submenu = new QMenu(entry->text(), menus.back());
      entry->setMenu(submenu);
      menus.push_back(submenu);
    }
    if (const QVariant tag = entry->property("tag"); tag.isValid()) {
      entry->setData(tag);
      MaxItemsGroup->addAction(entry);
      connect(entry, &QAction::triggered, this, [this, entry] {
        entry->setChecked(!entry->isChecked());  // see Bind
        MaxItemsInListClick(entry);
      });
    }
  }

  Bind(AlwaysonTop1, &TFormBases::AlwaysonTop1Click);
  Bind(NoTitleBar1, &TFormBases::NoTitleBar1Click);
  Bind(UpdateWhenClipboardChanges1, &TFormBases::UpdateWhenClipboardChanges1Click);
  Bind(ConvertEntireSelection1, &TFormBases::ConvertEntireSelection1Click);
  Bind(BaseConversion1, &TFormBases::BaseConversion1Click);
  Bind(BaseSelection1, &TFormBases::BaseSelection1Click);
  Bind(CurrencyConversion2, &TFormBases::CurrencyConversion2Click);
  Bind(CurrencyConfiguration1, &TFormBases::CurrencyConfiguration1Click);
  Bind(ChangeFont1, &TFormBases::ChangeFont1Click);
  Bind(ScrollingClipboardHistory1, nullptr);
  Bind(Active1, &TFormBases::Active1Click);
  Bind(ViewasText2, &TFormBases::ViewasText2Click);
  Bind(ViewasList1, &TFormBases::ViewasText2Click);
  Bind(ShowFullListIteminToolTip1, &TFormBases::ShowFullListIteminToolTip1Click);
  Bind(ForceSelectedListItemOntoClipboard1, &TFormBases::ForceSelectedListItemOntoClipboard1Click);
  Bind(StoreGraphicsinListItems1, &TFormBases::StoreGraphicsinListItems1Click);
  Bind(IncludeDateTime1, &TFormBases::IncludeDateTime1Click);
  Bind(ClearHistory1, &TFormBases::ClearHistory1Click);
  Bind(AutoselectViewType1, &TFormBases::AutoselectViewType1Click);
  Bind(ViewasText1, &TFormBases::ViewasText1Click);
  Bind(ViewasBitmapGraphic1, &TFormBases::ViewasBitmapGraphic1Click);
  Bind(ViewasVectorGraphic1, &TFormBases::ViewasVectorGraphic1Click);
  Bind(StretchtoFit1, &TFormBases::StretchtoFit1Click);
  Bind(AboutSarvento1, &TFormBases::AboutSarvento1Click);
  Bind(Close1, &TFormBases::Close1Click);

  // The desktops' other key for the context menu, beside the Menu key (which comes as a context menu
  // event), wherever the focus is in the window.
  auto* menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
  menuKey->setObjectName(QStringLiteral("PopupMenuKey"));
  menuKey->setContext(Qt::WindowShortcut);
  connect(menuKey, &QShortcut::activated, this, [this] { PopupMenu1->popup(KeyboardMenuPlace()); });
}

void TFormBases::Bind(QAction* action, void (TFormBases::*handler)()) {
  connect(action, &QAction::triggered, this, [this, action, handler] {
    // Qt flips a checkable entry's mark before it reports the choice, but the handlers set the marks
    // themselves: undo Qt's flip so that choosing an entry and calling its handler act the same.
    if (action->isCheckable()) {
      action->setChecked(!action->isChecked());
    }
    if (handler != nullptr) {
      (this->*handler)();
    }
  });
}

// ---------------------------------------------------------------------------------------------------
// Start-up and settings

void TFormBases::FormCreate() {
  // The read limit holds from the clipboard's first read on, the content it holds at start included.
  std::exception_ptr failed;
  try {
    LoadClipboardLimit();
  } catch (...) {
    failed = std::current_exception();
  }
  if (handle_ == 0) {
    connect(&Clipboard(), &TClipboard::Changed, this, [this] {
      SARVENTO_TRACE_EVENT("clipboard-changed");
      ContentInHand();
    });
    handle_ = RegisterWindow(this);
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

void TFormBases::ApplyHistoryFonts() {
  const QString family = Label1->font().family();
  const int size = LabelPointSize();
  for (QWidget* control : std::initializer_list<QWidget*>{Memo1, ListBox1}) {
    QFont font = control->font();
    font.setFamily(family);
    if (size > 0) {
      font.setPointSize(size);
    }
    control->setFont(font);
  }
}

void TFormBases::ApplyWindowFlags() {
  Qt::WindowFlags flags = Qt::Tool;
  if (AlwaysonTop1->isChecked()) {
    flags |= Qt::WindowStaysOnTopHint;
  }
  if (NoTitleBar1->isChecked()) {
    flags |= Qt::FramelessWindowHint;
  } else {
    // A tool window's title bar: the caption and a close button, nothing to minimise or maximise.
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
  }
  if (windowFlags() != flags) {
    const bool visible = isVisible();
    setWindowFlags(flags);  // hides the window
    if (visible) {
      show();
    }
  }
  SetSkipTaskbar(this);
}

// ---------------------------------------------------------------------------------------------------
// Window events and commands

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
  ScrollBox1->setGeometry(rect());
}

void TFormBases::contextMenuEvent(QContextMenuEvent* event) {
  // From the keyboard (the Menu key) the menu opens at the window, not where Qt guesses the focus is.
  PopupMenu1->popup(event->reason() == QContextMenuEvent::Keyboard ? KeyboardMenuPlace()
                                                                   : event->globalPos());
  event->accept();
}

QPoint TFormBases::KeyboardMenuPlace() const {
  // Below the list's current entry while the list shows it, else at the window's top-left corner; the
  // corner as the display has it now, which Qt's own idea of the window's place may lag behind.
  QPoint inside(0, 0);
  if (ListBox1->isVisible()) {
    if (const QListWidgetItem* current = ListBox1->currentItem()) {
      const QRect row = ListBox1->visualItemRect(current);
      if (ListBox1->viewport()->rect().contains(row.bottomLeft())) {
        inside = ListBox1->viewport()->mapTo(this, row.bottomLeft());
      }
    }
  }
  return ClientTopLeft(this).value_or(mapToGlobal(QPoint(0, 0))) + inside;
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
  if (!UpdateWhenClipboardChanges1->isChecked() && Clipboard().ReadInProgress()) {
    refreshAwaitsContent_ = true;
  }
  // The label shows the clipboard text, plain or with its numbers converted, for the options and bases
  // set now; a result already made for them is shown again rather than made anew.
  refresh_->Refresh({BaseConversion1->isChecked(), ConvertEntireSelection1->isChecked(), BaseFrom, BaseTo,
                     CurrencyConversion2->isChecked() ? currency_ : nullptr});
}

void TFormBases::AlwaysonTop1Click() {
  AlwaysonTop1->setChecked(!AlwaysonTop1->isChecked());
  ApplyWindowFlags();
  RefreshLabel();
}

void TFormBases::NoTitleBar1Click() {
  NoTitleBar1->setChecked(!NoTitleBar1->isChecked());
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
    Label1->setFont(*chosen);
    ApplyHistoryFonts();
    setMinimumSize(MinimumWindowSize());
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
  BaseConversion1->setChecked(!BaseConversion1->isChecked());
  // Base and currency conversion would both read the same digits: one at a time.
  if (BaseConversion1->isChecked()) {
    CurrencyConversion2->setChecked(false);
  }
  RefreshLabel();
}

void TFormBases::ConvertEntireSelection1Click() {
  ConvertEntireSelection1->setChecked(!ConvertEntireSelection1->isChecked());
  RefreshLabel();
}

void TFormBases::ContentInHand() {
  if (std::exchange(refreshAwaitsContent_, false) && !UpdateWhenClipboardChanges1->isChecked()) {
    RefreshLabel();
  }
}

void TFormBases::PopupMenu1Popup() {
  if (!UpdateWhenClipboardChanges1->isChecked()) {
    RefreshLabel();
  }
}

void TFormBases::Label1Click() {
  RefreshLabel();
}

int TFormBases::GetRadioFromBase(std::int32_t base) const {
  switch (base) {
    case 2:
      return 0;
    case 8:
      return 1;
    case 10:
      return 2;
    case 16:
      return 3;
    default:
      return 0;
  }
}

std::int32_t TFormBases::GetBaseFromRadio(int index) const {
  switch (index) {
    case 0:
      return 2;
    case 1:
      return 8;
    case 2:
      return 10;
    case 3:
      return 16;
    default:
      return 0;
  }
}

void TFormBases::BaseSelection1Click() {
  if (TBasesDlg* bases = BasesDialog()) {
    bases->RadioGroupFrom->SetItemIndex(GetRadioFromBase(BaseFrom));
    bases->RadioGroupTo->SetItemIndex(GetRadioFromBase(BaseTo));
    if (ShowModal(*bases) == mrOk) {
      BaseFrom = GetBaseFromRadio(bases->RadioGroupFrom->ItemIndex());
      BaseTo = GetBaseFromRadio(bases->RadioGroupTo->ItemIndex());
    }
  }
  RefreshLabel();
}

void TFormBases::CurrencyConversion2Click() {
  CurrencyConversion2->setChecked(!CurrencyConversion2->isChecked());
  if (CurrencyConversion2->isChecked()) {
    BaseConversion1->setChecked(false);
  }
  RefreshLabel();
}

void TFormBases::CurrencyConfiguration1Click() {
  if (TOKBottomDlgCurrConfig* dialog = CurrConfigDialog()) {
    dialog->SetRows(CurrencyFrom, CurrencyTo);
    if (ShowModal(*dialog) == mrOk) {
      // The dialog closes by OK only with rows that can be used; they are read back checked all the same.
      if (std::optional<TOKBottomDlgCurrConfig::TRows> rows = dialog->Rows()) {
        StoreCurrencyRows(std::move(rows->first), std::move(rows->second));
        CheckCurrencyConversion();
      }
    }
  }
  RefreshLabel();
}

void TFormBases::CheckCurrencyConversion() {
  std::optional<TCurrencyConverter> converter = TCurrencyConverter::Make(CurrencyFrom, CurrencyTo);
  if (!converter) {
    // Without a rate there is nothing to convert with: the entry waits for one.
    currency_.reset();
    CurrencyConversion2->setChecked(false);
    CurrencyConversion2->setEnabled(false);
    CurrencyConversion2->setText(QStringLiteral("Not configured"));
    return;
  }
  // A new object for a new rate: a result made with the old one is never taken for one of this.
  if (currency_ == nullptr || currency_->From() != converter->From() || currency_->To() != converter->To()) {
    currency_ = std::make_shared<const TCurrencyConverter>(std::move(*converter));
  }
  CurrencyConversion2->setEnabled(true);
  // The caption is the user's text: an "&" would otherwise mark a shortcut letter.
  CurrencyConversion2->setText(
      QString::fromUtf8(currency_->Caption()).replace(QLatin1Char('&'), QStringLiteral("&&")));
}

// ---------------------------------------------------------------------------------------------------
// Clipboard viewer chain

void TFormBases::UpdateWhenClipboardChanges1Click() {
  UpdateWhenClipboardChanges1->setChecked(!UpdateWhenClipboardChanges1->isChecked());
}

void TFormBases::CheckForUpdateWhenClipboardChanges() {
  if (UpdateWhenClipboardChanges1->isChecked()) {
    NextViewer = SetClipboardViewer(handle_);
  } else {
    ChangeClipboardChain(handle_, NextViewer);
  }
}

LRESULT TFormBases::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  TMessage msg{message, wParam, lParam, 0};
  switch (message) {
    case WM_DRAWCLIPBOARD:
      WMDrawClipboard(msg);
      break;
    case WM_CHANGECBCHAIN:
      WMChangeCBChain(msg);
      break;
    default:
      break;
  }
  return msg.Result;
}

void TFormBases::WMChangeCBChain(TMessage& message) {
  if (static_cast<HWND>(message.WParam) == NextViewer) {
    NextViewer = static_cast<HWND>(message.LParam);
  } else {
    SendMessage(NextViewer, WM_CHANGECBCHAIN, message.WParam, message.LParam);
  }
}

void TFormBases::WMDrawClipboard(TMessage& message) {
  // A notification means the content changed, also one that no change signal announced.
  refresh_->ClipboardNotified();
  SARVENTO_TRACE_EVENT("capture-start");
  try {
    if (!FSkipClipboardUpdate) {
      CheckAutoselectView();
      RefreshLabel();
    }
  } catch (...) {
    // A capture that fails ends here; the refresh is skipped and the next change is handled as usual.
  }
  SARVENTO_TRACE_EVENT("capture-end");
  refresh_->CaptureEnded();
  FSkipClipboardUpdate = false;
  if (NextViewer != 0) {
    SendMessage(NextViewer, WM_DRAWCLIPBOARD, message.WParam, message.LParam);
  }
}

// ---------------------------------------------------------------------------------------------------
// Capture and views

THistoryItem* TFormBases::AppendHistoryEntry(TSharedText text, std::size_t stampSize) {
  auto* entry = new THistoryItem(std::move(text), stampSize);
  ListBox1->addItem(entry);
  HistoryHint = entry->SharedText();
  UpdateHistoryToolTip();
  ListBox1->SetItemIndex(ListBox1->count() - 1);
  return entry;
}

void TFormBases::CheckAutoselectView() {
  std::string prefix;
  if (IncludeDateTime1->isChecked()) {
    // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on "literal" + temporary.
    prefix.append("[").append(DateTimeToStr(QDateTime::currentDateTime())).append("] ");
  }
  TClipboard& clipboard = Clipboard();
  // A password manager's copy is neither logged nor listed; the label shows its mask.
  const bool secret = clipboard.IsSecret();
  if (secret) {
    Label1->show();
    Image1->hide();
    RefreshLabel();
  }

  if (!secret && clipboard.HasFormat(CF_TEXT)) {
    // Read once, and the entry text made once: the label, the log, the list entry, the hint and the
    // refresh that follows all share it, and it is the very block the text was read into.
    SARVENTO_TRACE_EVENT("read-start");
    const TSharedText entry = clipboard.CapturedText(prefix);
    SARVENTO_TRACE_EVENT("read-end", static_cast<std::int64_t>(entry.size() - prefix.size()));
    refresh_->Captured(entry, prefix.size());
    Label1->show();
    Image1->hide();
    Memo1->Add(entry);
    AppendHistoryEntry(entry, prefix.size());
  }

  const char* marker = nullptr;
  if (!secret && clipboard.HasFormat(CF_BITMAP)) {
    marker = "(bitmap)";
  } else if (!secret && clipboard.HasFormat(CF_METAFILEPICT)) {
    marker = "(metafile)";
  }
  if (marker != nullptr) {
    SARVENTO_TRACE_EVENT("picture-read-start");
    try {
      if (clipboard.HasFormat(CF_BITMAP)) {
        Image1->Picture().Bitmap().Assign(clipboard);
      } else {
        Image1->Picture().Metafile().Assign(clipboard);
      }
    } catch (...) {
      Image1->PictureChanged();  // what the failed load left behind
      throw;
    }
    SARVENTO_TRACE_EVENT("picture-read-end");
    Image1->PictureChanged();
    Label1->hide();
    Image1->show();
    const TSharedText entry(prefix + marker);
    Memo1->Add(entry);
    THistoryItem* item = AppendHistoryEntry(entry, prefix.size());
    if (StoreGraphicsinListItems1->isChecked()) {
      auto picture = std::make_unique<TPicture>();
      TPicture* stored = picture.get();
      item->SetPicture(std::move(picture));
      stored->Assign(Image1->Picture());
      if (const TBitmap* bitmap = stored->BitmapIfAny()) {
        bitmap->ReleaseDecoded();  // the history keeps the compressed bytes only
      }
    }
  }

  // Content past the read limit: its note goes in the log and, where nothing else is shown, on the
  // label (by the refresh); the list gets no entry.
  for (const TTooLarge kind : {TTooLarge::kText, TTooLarge::kPicture}) {
    const std::string note = secret ? std::string() : clipboard.TooLargeNote(kind);
    if (note.empty()) {
      continue;
    }
    Memo1->Add(TSharedText(prefix + note));
    if (kind == TTooLarge::kText || (!clipboard.HasFormat(CF_TEXT) && marker == nullptr)) {
      Label1->show();
      Image1->hide();
      FormActivate();
    }
  }

  if (ViewasBitmapGraphic1->isChecked() || ViewasVectorGraphic1->isChecked()) {
    Image1->show();
    Label1->hide();
  }
  if (ViewasText1->isChecked()) {
    Image1->hide();
    Label1->show();
  }

  while (ListBox1->count() > MaxListItems) {
    DeleteOldestHistoryItem();
  }
}

void TFormBases::CheckStretchToFit() {
  const bool stretch = StretchtoFit1->isChecked();
  Label1->SetAutoSize(!stretch);
  ScrollBox1->SetAlign(Label1, stretch ? TAlign::alClient : TAlign::alNone);
  Image1->SetStretch(stretch);
  ScrollBox1->SetAlign(Image1, stretch ? TAlign::alClient : TAlign::alNone);
  Image1->SetAutoSize(!stretch);
}

void TFormBases::IncludeDateTime1Click() {
  IncludeDateTime1->setChecked(!IncludeDateTime1->isChecked());
}

void TFormBases::StretchtoFit1Click() {
  StretchtoFit1->setChecked(!StretchtoFit1->isChecked());
  CheckStretchToFit();
}

void TFormBases::AutoselectViewType1Click() {
  const bool automatic = !AutoselectViewType1->isChecked();
  AutoselectViewType1->setChecked(automatic);
  ViewasText1->setChecked(!automatic);
  ViewasBitmapGraphic1->setChecked(false);
  ViewasVectorGraphic1->setChecked(false);
}

void TFormBases::SelectViewCommand(QAction* chosen) {
  if (chosen->isChecked()) {
    return;
  }
  for (QAction* view : {ViewasText1, ViewasBitmapGraphic1, ViewasVectorGraphic1, AutoselectViewType1}) {
    view->setChecked(view == chosen);
  }
  ScrollingClipboardHistory1->setChecked(false);
  CheckHistoryView();
}

void TFormBases::ViewasText1Click() {
  SelectViewCommand(ViewasText1);
}

void TFormBases::ViewasBitmapGraphic1Click() {
  SelectViewCommand(ViewasBitmapGraphic1);
}

void TFormBases::ViewasVectorGraphic1Click() {
  SelectViewCommand(ViewasVectorGraphic1);
}

// ---------------------------------------------------------------------------------------------------
// History panel and recall

void TFormBases::CheckHistoryView() {
  if (ScrollingClipboardHistory1->isChecked()) {
    QWidget* shown = ViewasText2->isChecked() ? static_cast<QWidget*>(Memo1) : ListBox1;
    QWidget* other = shown == Memo1 ? static_cast<QWidget*>(ListBox1) : Memo1;
    other->hide();
    shown->show();
    ScrollBox1->SetAlign(shown, TAlign::alClient);
  } else {
    Memo1->hide();
    ListBox1->hide();
  }
}

void TFormBases::Active1Click() {
  ScrollingClipboardHistory1->setChecked(!ScrollingClipboardHistory1->isChecked());
  CheckHistoryView();
}

void TFormBases::ViewasText2Click() {
  ViewasText2->setChecked(!ViewasText2->isChecked());
  ViewasList1->setChecked(!ViewasText2->isChecked());
  ScrollingClipboardHistory1->setChecked(true);
  CheckHistoryView();
}

void TFormBases::UpdateHistoryToolTip() {
  ListBox1->setToolTip(ShowFullListIteminToolTip1->isChecked()
                           ? PlainToolTip(HistoryHint, ToolTipColumns(ListBox1))
                           : QString());
}

void TFormBases::ShowFullListIteminToolTip1Click() {
  ShowFullListIteminToolTip1->setChecked(!ShowFullListIteminToolTip1->isChecked());
  UpdateHistoryToolTip();
}

void TFormBases::ForceSelectedListItemOntoClipboard1Click() {
  ForceSelectedListItemOntoClipboard1->setChecked(!ForceSelectedListItemOntoClipboard1->isChecked());
}

void TFormBases::StoreGraphicsinListItems1Click() {
  StoreGraphicsinListItems1->setChecked(!StoreGraphicsinListItems1->isChecked());
}

void TFormBases::SetMaxItemsCaption() {
  MaxItemsKeptinHistory51->setText(QStringLiteral("Max Items Kept in History: ") +
                                   QString::number(MaxListItems));
}

void TFormBases::MaxItemsInListClick(QAction* Sender) {
  MaxListItems = Sender->data().toInt();
  Sender->setChecked(true);
  SetMaxItemsCaption();
  while (ListBox1->count() > MaxListItems) {
    DeleteOldestHistoryItem();
  }
}

void TFormBases::ClearHistory1Click() {
  Memo1->Clear();
  ListBox1->clear();  // the entries release their stored pictures
  HistoryHint.clear();
  UpdateHistoryToolTip();
}

void TFormBases::ListBox1Click() {
  const int index = ListBox1->ItemIndex();
  THistoryItem* entry = ListBox1->Entry(index);
  if (entry == nullptr) {
    return;
  }
  const std::string_view text = entry->Text();
  HistoryHint = entry->SharedText();
  UpdateHistoryToolTip();
  if (!ForceSelectedListItemOntoClipboard1->isChecked()) {
    return;
  }
  // Set before the write: its notification may arrive inside the clipboard call.
  FSkipClipboardUpdate = true;
  if (const TPicture* picture = entry->Picture()) {
    if (text.find("bitmap") != std::string_view::npos) {
      if (const TBitmap* bitmap = picture->BitmapIfAny()) {
        Clipboard().Assign(*bitmap);
      }
    } else if (text.find("metafile") != std::string_view::npos) {
      if (const TMetafile* metafile = picture->MetafileIfAny()) {
        Clipboard().Assign(*metafile);
      }
    }
  } else {
    // What was copied, without the date/time stamp the entry shows: the stamp is the history's note,
    // not part of the text, and a recalled text that kept it would gather a stamp per recall.
    Clipboard().SetAsText(entry->Unstamped());
  }
}

}  // namespace sarvento
