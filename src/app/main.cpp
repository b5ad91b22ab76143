/*
 * Runs a small tool window that shows the clipboard's text or picture and keeps a history of what
 * was copied. The constructor builds the controls and the menu, then loads the settings, captures
 * the current clipboard and, if live updates are on, joins the viewer chain. Each notification
 * then runs a capture, which fills the log, the list and the picture, followed by a refresh, which
 * sets the label from the clipboard text, converted between bases when that is on. Menu handlers
 * change marks, bases or sizes and mostly end in the same refresh, which compares its inputs with
 * remembered ones and so costs little when nothing changed. Closing writes back the settings that
 * were loaded.
 */
#include "app/main.h"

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
#include <QShowEvent>
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <utility>

#include "app/about.h"
#include "app/application.h"
#include "app/bases.h"
#include "app/history.h"
#include "core/displaytext.h"
#include "core/ininame.h"
#include "platform/clipboard.h"
#include "platform/datetime.h"
#include "platform/dialogs.h"
#include "platform/image.h"
#include "platform/label.h"
#include "platform/memo.h"
#include "platform/picture.h"
#include "platform/radiogroup.h"
#include "platform/scrollbox.h"
#include "platform/trace.h"
#include "platform/x11.h"

namespace sarvento {

// Set by the constructor before its start-up code runs, because DeleteOldestHistoryItem reaches
// the list through it and the first capture may already call that. The destructor clears it only
// if it still names the form being destroyed.
TFormBases* FormBases = nullptr;
std::int32_t BaseFrom = 0;
std::int32_t BaseTo = 0;
// The entry limit that the capture and the size menu trim the list to. RunStartup loads it after
// its own first capture.
std::int32_t MaxListItems = 0;
// Set from RunStartup until FormClose has written everything; null afterwards, which is how a
// second close knows there is nothing left to save.
std::unique_ptr<TIniFile> IniFile;
bool FirstRun = false;
// The viewer that notifications are handed on to; 0 when there is none, and then WMDrawClipboard
// forwards nothing.
HWND NextViewer = 0;

namespace {

constexpr char kGeneral[] = "General";
constexpr char kBase[] = "Base";
// The default passed when probing for a stored font name: getting it back means the key is absent,
// which RunStartup takes as a first run.
constexpr char kFirstRunProbe[] = "!!!";
constexpr char kDefaultFontName[] = "Courier New";
constexpr std::int32_t kDefaultFontSize = 8;
// Larger sizes than this only make the font engine allocate without end; such a stored size is taken
// as a typing slip and the default applies.
constexpr std::int32_t kMaxFontSize = 1638;

// The hook lives inside a function so that it is constructed on first use, whatever the order in
// which other static objects are initialised.
SettingsReadHook& TheSettingsReadHook() {
  static SettingsReadHook hook;
  return hook;
}

// The new entry belongs to the menu, which deletes it. The object name matches the member's name
// where one is given, so an entry can be looked up by it.
QAction* AddEntry(QMenu* menu, const char* name, const char* caption, bool checkable = false,
                  bool checked = false) {
  auto* action = new QAction(QString::fromUtf8(caption), menu);
  action->setObjectName(QString::fromLatin1(name));
  action->setCheckable(checkable);
  action->setChecked(checked);
  menu->addAction(action);
  return action;
}

QAction* AddSeparator(QMenu* menu, const char* name) {
  QAction* separator = menu->addSeparator();
  separator->setObjectName(QString::fromLatin1(name));
  return separator;
}

// Hands back through entry the action that stands for the submenu in its parent menu, so that its
// caption and mark can be set like those of a plain entry. The submenu and that action share one
// object name.
QMenu* AddSubmenu(QMenu* menu, const char* name, const char* caption, QAction*& entry,
                  bool checkable = false) {
  auto* submenu = new QMenu(QString::fromUtf8(caption), menu);
  submenu->setObjectName(QString::fromLatin1(name));
  entry = submenu->menuAction();
  entry->setObjectName(QString::fromLatin1(name));
  entry->setCheckable(checkable);
  menu->addMenu(submenu);
  return submenu;
}

// Scroll bars keep Qt's own context menu out of the way, so a right click anywhere opens the popup.
void PassContextMenuOn(QAbstractScrollArea* area) {
  area->horizontalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
  area->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
}

}  // namespace

// The hook runs after each setting is read and before its key counts as loaded. One that throws
// therefore acts like a failed read: the start-up stops there and FormClose leaves that key alone.
// An empty hook turns this off.
void SetSettingsReadHook(SettingsReadHook hook) {
  TheSettingsReadHook() = std::move(hook);
}

// Row 0 is the oldest entry because captures append at the end. Throws on an empty list, so
// callers compare the count with the limit first. FormBases must be set.
void DeleteOldestHistoryItem() {
  THistoryList* list = FormBases->ListBox1;
  if (list->count() == 0) {
    throw std::out_of_range("List index out of bounds (0)");
  }
  // Taken before the removal, since Qt moves the selection during it. A selected entry further
  // down stays selected and its row drops by one: row 3 becomes row 2. The cases -1 (none) and 0
  // (the removed entry) both have to end with no selection.
  const int selected = list->ItemIndex();
  // The entry's destruction releases its stored picture.
  delete list->takeItem(0);
  if (selected <= 0) {
    // Qt moves the current entry of a single-selection list on to the next one and selects it; the
    // removed entry's selection goes with it, and no selection appears where there was none.
    list->SetItemIndex(-1);
  }
}

// The order matters: the taskbar hint comes before any child, and the controls and the menu come
// before FormCreate, which sets their marks and captures into them.
TFormBases::TFormBases(std::filesystem::path settingsDirectory, std::string executablePath, QWidget* parent)
    : QWidget(parent, Qt::Tool),
      settingsDirectory_(std::move(settingsDirectory)),
      executablePath_(std::move(executablePath)) {
  // Before any child exists: the platform's keeper of the taskbar hint looks for itself among the
  // window's direct children and is not made when it finds some other child there.
  SetSkipTaskbar(this);
  setObjectName(QStringLiteral("FormBases"));
  setWindowTitle(QStringLiteral("Sarvento - Clipboard Display"));
  setGeometry(520, 88, 209, 191);
  CreateControls();
  CreateMenu();
  // The form is known by its variable while its start-up runs, as the history routines rely on it.
  FormBases = this;
  FormCreate();
}

// The chain is left while the handle is still registered, since leaving it names that handle. A
// handle of 0 means that FormCreate never registered the window.
TFormBases::~TFormBases() {
  if (handle_ != 0) {
    ChangeClipboardChain(handle_, NextViewer);
    UnregisterWindow(handle_);
  }
  if (FormBases == this) {
    FormBases = nullptr;
  }
}

// All display and history controls are children of the scroll box's content, so the box can scroll
// them or stretch one of them over its client area. The geometries are starting values that
// alignment and settings override.
void TFormBases::CreateControls() {
  ScrollBox1 = new TScrollBox(this);
  ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  ScrollBox1->setGeometry(0, 0, 201, 164);
  PassContextMenuOn(ScrollBox1);
  QWidget* content = ScrollBox1->Content();

  Label1 = new TLabel(content);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(0, 0, 114, 36);
  QFont labelFont(QString::fromLatin1(kDefaultFontName));
  labelFont.setPointSize(24);
  Label1->setFont(labelFont);
  Label1->SetCaption(std::string("Label1"));
  connect(Label1, &TLabel::Click, this, &TFormBases::Label1Click);

  Image1 = new TImage(content);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(0, 0, 105, 105);

  // The history controls lie above the display controls and hide them while shown.
  Memo1 = new TMemo(content);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(56, 76, 129, 80);
  Memo1->hide();
  PassContextMenuOn(Memo1);

  ListBox1 = new THistoryList(content);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setGeometry(60, 16, 121, 97);
  ListBox1->hide();
  PassContextMenuOn(ListBox1);
  connect(ListBox1, &THistoryList::Click, this, &TFormBases::ListBox1Click);

  // Raising puts a widget on top of its siblings, so the list ends up above the log and both above
  // the label and the picture.
  Memo1->raise();
  ListBox1->raise();

  FontDialog1 = QFont(QStringLiteral("MS Sans Serif"), 8);
}

// Makes the entries first, in display order, and connects their handlers afterwards. The marks
// given here are only starting values: RunStartup sets those of the stored options.
void TFormBases::CreateMenu() {
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  connect(PopupMenu1, &QMenu::aboutToShow, this, &TFormBases::PopupMenu1Popup);
  QMenu* m = PopupMenu1;

  AlwaysonTop1 = AddEntry(m, "AlwaysonTop1", "Always on Top", true);
  NoTitleBar1 = AddEntry(m, "NoTitleBar1", "No Title Bar", true);
  N4 = AddSeparator(m, "N4");
  UpdateWhenClipboardChanges1 =
      AddEntry(m, "UpdateWhenClipboardChanges1", "Update When Clipboard Changes", true);
  N1 = AddSeparator(m, "N1");
  ConvertEntireSelection1 = AddEntry(m, "ConvertEntireSelection1", "Convert Entire Selection", true);
  BaseConversion1 = AddEntry(m, "BaseConversion1", "Base Conversion", true);
  BaseSelection1 = AddEntry(m, "BaseSelection1", "Base Selection");
  CurrencyConversion1Menu = AddSubmenu(m, "CurrencyConversion1", "Currency Conversion", CurrencyConversion1);
  CurrencyConversionEntry = AddEntry(CurrencyConversion1Menu, "", "");
  CurrencyConfiguration1 = AddEntry(m, "CurrencyConfiguration1", "Currency Configuration");
  N2 = AddSeparator(m, "N2");
  ChangeFont1 = AddEntry(m, "ChangeFont1", "Change Font");

  ScrollingClipboardHistory1Menu = AddSubmenu(m, "ScrollingClipboardHistory1", "Scrolling Clipboard History",
                                              ScrollingClipboardHistory1, true);
  QMenu* h = ScrollingClipboardHistory1Menu;
  Active1 = AddEntry(h, "Active1", "Activate");
  ViewasText2 = AddEntry(h, "ViewasText2", "View as Text", true, true);
  ViewasList1 = AddEntry(h, "ViewasList1", "View as List", true);
  ShowFullListIteminToolTip1 =
      AddEntry(h, "ShowFullListIteminToolTip1", "Show Full List Item in ToolTip", true, true);
  ForceSelectedListItemOntoClipboard1 = AddEntry(h, "ForceSelectedListItemOntoClipboard1",
                                                 "Force Selected List Item Onto Clipboard", true, true);
  MaxItemsKeptinHistory51Menu =
      AddSubmenu(h, "MaxItemsKeptinHistory51", "Max Items Kept in History: 5", MaxItemsKeptinHistory51);
  QMenu* sizes = MaxItemsKeptinHistory51Menu;
  // The group lets at most one size be marked. RunStartup relies on the empty case when the stored
  // limit is, say, 7.
  MaxItemsGroup = new QActionGroup(sizes);
  MaxItemsGroup->setObjectName(QStringLiteral("MaxItemsGroup"));
  // Radio entries whose mark may also sit on none of them (a stored limit that no entry offers).
  MaxItemsGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  // The tag is the limit itself, kept as the entry's data: MaxItemsInListClick reads the new limit
  // from it, and RunStartup finds the entry to mark by it.
  auto sizeEntry = [&](const char* name, const char* caption, int tag, bool checked = false) {
    QAction* action = AddEntry(sizes, name, caption, true, checked);
    action->setData(tag);
    MaxItemsGroup->addAction(action);
    // The inner lambda captures by value, because it runs long after this function and its locals
    // are gone.
    connect(action, &QAction::triggered, this, [this, action] {
      // With 5 marked and 10 chosen, Qt marks 10 and the group clears 5; this line then clears 10,
      // and MaxItemsInListClick marks it again. With 5 chosen while marked, Qt clears it and this
      // line restores it.
      action->setChecked(!action->isChecked());  // see Bind
      MaxItemsInListClick(action);
    });
    return action;
  };
  N31 = sizeEntry("N31", "3", 3);
  N51 = sizeEntry("N51", "5", 5, true);
  N101 = sizeEntry("N101", "10", 10);
  N251 = sizeEntry("N251", "25", 25);
  N501 = sizeEntry("N501", "50", 50);
  N1001 = sizeEntry("N1001", "100", 100);
  StoreGraphicsinListItems1 =
      AddEntry(h, "StoreGraphicsinListItems1", "Store Graphics in List Items", true, true);

  IncludeDateTime1 = AddEntry(m, "IncludeDateTime1", "Include Date/Time", true);
  ClearHistory1 = AddEntry(m, "ClearHistory1", "Clear History");
  N5 = AddSeparator(m, "N5");
  AutoselectViewType1 = AddEntry(m, "AutoselectViewType1", "Auto-select View Type", true, true);
  ViewasText1 = AddEntry(m, "ViewasText1", "View as Text", true);
  ViewasBitmapGraphic1 = AddEntry(m, "ViewasBitmapGraphic1", "View as Bitmap Graphic", true);
  ViewasVectorGraphic1 = AddEntry(m, "ViewasVectorGraphic1", "View as Vector Graphic", true);
  StretchtoFit1 = AddEntry(m, "StretchtoFit1", "Stretch to Fit", true);
  N3 = AddSeparator(m, "N3");
  AboutSarvento1 = AddEntry(m, "AboutSarvento1", "About Sarvento");
  Close1 = AddEntry(m, "Close1", "Close");

  Bind(AlwaysonTop1, &TFormBases::AlwaysonTop1Click);
  Bind(NoTitleBar1, &TFormBases::NoTitleBar1Click);
  Bind(UpdateWhenClipboardChanges1, &TFormBases::UpdateWhenClipboardChanges1Click);
  Bind(ConvertEntireSelection1, &TFormBases::ConvertEntireSelection1Click);
  Bind(BaseConversion1, &TFormBases::BaseConversion1Click);
  Bind(BaseSelection1, &TFormBases::BaseSelection1Click);
  Bind(ChangeFont1, &TFormBases::ChangeFont1Click);
  // No handler of its own: binding it only undoes Qt's flip, so the mark changes solely where the
  // code turns the history panel on or off.
  Bind(ScrollingClipboardHistory1, nullptr);
  Bind(Active1, &TFormBases::Active1Click);
  Bind(ViewasText2, &TFormBases::ViewasText2Click);
  // Both view entries share one handler, since exactly one of the two marks is on and the handler
  // swaps them.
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
}

// Connects to triggered, which setChecked does not emit, so undoing the mark inside the slot
// cannot start the slot again. A null handler is allowed.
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

std::string TFormBases::ReadString(std::string_view section, std::string_view key, std::string_view def) {
  // The key is recorded only after the read and the hook both went through. If either throws, the
  // key stays unrecorded and FormClose will not overwrite the stored value with a default.
  std::string value = IniFile->ReadString(section, key, def);
  if (TheSettingsReadHook()) {
    TheSettingsReadHook()(key);
  }
  loadedKeys_.emplace(key);
  return value;
}

std::int32_t TFormBases::ReadInteger(std::string_view section, std::string_view key, std::int32_t def) {
  const std::int32_t value = IniFile->ReadInteger(section, key, def);
  if (TheSettingsReadHook()) {
    TheSettingsReadHook()(key);
  }
  loadedKeys_.emplace(key);
  return value;
}

bool TFormBases::ReadBool(std::string_view section, std::string_view key, bool def) {
  const bool value = IniFile->ReadBool(section, key, def);
  if (TheSettingsReadHook()) {
    TheSettingsReadHook()(key);
  }
  loadedKeys_.emplace(key);
  return value;
}

// Keys are recorded without their section, so a key name must not be used in two sections: loading
// one would make the other count as loaded too.
bool TFormBases::Loaded(std::string_view key) const {
  return loadedKeys_.find(key) != loadedKeys_.end();
}

// Registers the window only once, so a further call repeats just the settings part. The handle has
// to exist first, because RunStartup ends by using it to join the viewer chain.
void TFormBases::FormCreate() {
  if (handle_ == 0) {
    connect(&Clipboard(), &TClipboard::Changed, this, [] { SARVENTO_TRACE_EVENT("clipboard-changed"); });
    handle_ = RegisterWindow(this);
  }
  try {
    RunStartup();
  } catch (const std::exception& e) {
    // The window comes up all the same; what was not loaded is not saved (FormClose).
    ShowErrorBox(this, QString::fromUtf8(e.what()));
  } catch (...) {
    ShowErrorBox(this, QStringLiteral("Unknown error"));
  }
}

// The reads follow a fixed order in which later steps depend on earlier ones. An exception ends
// the start-up at that point: settings already read stay applied and will be saved, the rest keep
// their starting values and will not.
void TFormBases::RunStartup() {
  FSkipClipboardUpdate = false;
  SetSkipTaskbar(this);

  IniFile = std::make_unique<TIniFile>(IniFileName(executablePath_), settingsDirectory_);
  // Asks IniFile directly rather than through the form's ReadString, so the probe neither runs the
  // hook nor marks FontName as loaded. The proper read with the real default follows.
  FirstRun = IniFile->ReadString(kGeneral, "FontName", kFirstRunProbe) == kFirstRunProbe;

  QFont labelFont = Label1->font();
  labelFont.setFamily(QString::fromUtf8(ReadString(kGeneral, "FontName", kDefaultFontName)));
  Label1->setFont(labelFont);
  ApplyHistoryFonts();
  std::int32_t fontSize = ReadInteger(kGeneral, "FontSize", kDefaultFontSize);
  // Accepts 1 to 1638: a stored 0 or 2000 becomes 8.
  if (fontSize < 1 || fontSize > kMaxFontSize) {
    fontSize = kDefaultFontSize;
  }
  labelFont.setPointSize(fontSize);
  Label1->setFont(labelFont);
  ApplyHistoryFonts();
  // The font dialog opens with what the label now uses, in place of the preset CreateControls gave
  // it.
  FontDialog1 = Label1->font();

  // Width and height are the client area's; top and left the window's outer corner (the frame's,
  // where there is one).
  resize(width(), ReadInteger(kGeneral, "Height", 32));
  // The size is set before the position because the position's defaults use it. On the 1024 by 768
  // fallback area with the default size of 100 by 32, top is 768 - 32 - 32 = 704 and left is 1024
  // - 100 = 924.
  resize(ReadInteger(kGeneral, "Width", 100), height());
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect screenArea = screen != nullptr ? screen->geometry() : QRect(0, 0, 1024, 768);
  move(x(), ReadInteger(kGeneral, "Top", screenArea.height() - height() - 32));
  move(ReadInteger(kGeneral, "Left", screenArea.width() - width()), y());

  BaseFrom = ReadInteger(kBase, "From", 16);
  BaseTo = ReadInteger(kBase, "To", 10);

  StretchtoFit1->setChecked(ReadBool(kGeneral, "StretchtoFit", true));
  CheckStretchToFit();

  // The view marks are loaded before the first capture, which reads them to decide between label
  // and picture.
  ViewasText1->setChecked(ReadBool(kGeneral, "ViewasText", false));
  ViewasBitmapGraphic1->setChecked(ReadBool(kGeneral, "ViewasBitmapGraphic", false));
  ViewasVectorGraphic1->setChecked(ReadBool(kGeneral, "ViewasVectorGraphic", false));
  AutoselectViewType1->setChecked(ReadBool(kGeneral, "AutoselectViewType", true));
  // A clipboard picture that does not load is reported, and the start-up goes on: the settings still
  // to come are loaded, so the close saves them as they were.
  try {
    // Captures what the clipboard holds already. IncludeDateTime is loaded further down, so this
    // capture goes by the mark the entry was created with, which is off, and its entry has no
    // stamp.
    CheckAutoselectView();
  } catch (const std::exception& e) {
    ShowErrorBox(this, QString::fromUtf8(e.what()));
  }
  // No refresh follows directly here to use the captured text, so its share is let go. The label's
  // key still records what is shown.
  capturedText_.reset();

  ConvertEntireSelection1->setChecked(ReadBool(kGeneral, "ConvertEntireSelection", true));
  AlwaysonTop1->setChecked(ReadBool(kGeneral, "AlwaysOnTop", true));
  ApplyWindowFlags();
  NoTitleBar1->setChecked(ReadBool(kGeneral, "NoTitleBar", true));
  ApplyWindowFlags();
  BaseConversion1->setChecked(ReadBool(kGeneral, "BaseConversion", false));
  UpdateWhenClipboardChanges1->setChecked(ReadBool(kGeneral, "UpdateWhenClipboardChanges", true));
  IncludeDateTime1->setChecked(ReadBool(kGeneral, "IncludeDateTime", true));
  ScrollingClipboardHistory1->setChecked(ReadBool(kGeneral, "ScrollingClipboardHistory", false));
  ViewasText2->setChecked(ReadBool(kGeneral, "ScrollingClipboardHistoryasText", true));
  // The two history view marks are kept opposite; only the text one is stored.
  ViewasList1->setChecked(!ViewasText2->isChecked());
  if (ScrollingClipboardHistory1->isChecked()) {
    CheckHistoryView();
  }
  ShowFullListIteminToolTip1->setChecked(ReadBool(kGeneral, "ShowFullListIteminToolTip", true));
  UpdateHistoryToolTip();
  ForceSelectedListItemOntoClipboard1->setChecked(
      ReadBool(kGeneral, "ForceSelectedListItemOntoClipboard", true));
  MaxListItems = ReadInteger(kGeneral, "MaxListItems", 5);
  SetMaxItemsCaption();
  for (QAction* size : MaxItemsGroup->actions()) {
    size->setChecked(size->data().toInt() == MaxListItems);
  }
  StoreGraphicsinListItems1->setChecked(ReadBool(kGeneral, "StoreGraphicsinListItems", true));

  // Comes last, so that a notification arriving through the chain finds every setting in place.
  CheckForUpdateWhenClipboardChanges();
}

// Writes only keys that RunStartup loaded. If a write throws, IniFile stays set, so the next close
// goes through all writes again.
void TFormBases::FormClose() {
  if (IniFile == nullptr) {
    return;  // saved already
  }
  auto writeInteger = [this](const char* section, const char* key, std::int32_t value) {
    if (Loaded(key)) {
      IniFile->WriteInteger(section, key, value);
    }
  };
  auto writeBool = [this](const char* key, const QAction* holder) {
    if (Loaded(key)) {
      IniFile->WriteBool(kGeneral, key, holder->isChecked());
    }
  };
  writeInteger(kBase, "From", BaseFrom);
  writeInteger(kBase, "To", BaseTo);
  if (Loaded("FontName")) {
    IniFile->WriteString(kGeneral, "FontName", Label1->font().family().toStdString());
  }
  writeInteger(kGeneral, "FontSize", LabelPointSize());
  writeInteger(kGeneral, "Top", y());
  writeInteger(kGeneral, "Left", x());
  writeInteger(kGeneral, "Height", height());
  writeInteger(kGeneral, "Width", width());
  writeBool("AlwaysOnTop", AlwaysonTop1);
  writeBool("ConvertEntireSelection", ConvertEntireSelection1);
  writeBool("NoTitleBar", NoTitleBar1);
  writeBool("BaseConversion", BaseConversion1);
  writeBool("UpdateWhenClipboardChanges", UpdateWhenClipboardChanges1);
  writeBool("StretchtoFit", StretchtoFit1);
  writeBool("ViewasText", ViewasText1);
  writeBool("ViewasBitmapGraphic", ViewasBitmapGraphic1);
  writeBool("ViewasVectorGraphic", ViewasVectorGraphic1);
  writeBool("AutoselectViewType", AutoselectViewType1);
  writeBool("IncludeDateTime", IncludeDateTime1);
  writeBool("ScrollingClipboardHistory", ScrollingClipboardHistory1);
  writeBool("ScrollingClipboardHistoryasText", ViewasText2);
  writeBool("ShowFullListIteminToolTip", ShowFullListIteminToolTip1);
  writeBool("ForceSelectedListItemOntoClipboard", ForceSelectedListItemOntoClipboard1);
  writeInteger(kGeneral, "MaxListItems", MaxListItems);
  writeBool("StoreGraphicsinListItems", StoreGraphicsinListItems1);
  // Destroying the object marks the save as done, so it must stay the last step.
  IniFile.reset();
}

// Qt reports a point size of -1 for a font sized in pixels; QFontInfo then gives the size of the
// font actually used.
int TFormBases::LabelPointSize() const {
  const int size = Label1->font().pointSize();
  return size > 0 ? size : QFontInfo(Label1->font()).pointSize();
}

// Copies only family and size from the label; weight, slant and the rest of each history control's
// own font stay. A size that is not positive is left out, as Qt does not accept it.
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
  }
  // Qt adds title and button hints of its own; only the type and the two style hints matter here.
  constexpr Qt::WindowFlags kStyle = Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint;
  // Compared first because setWindowFlags hides the window: calling it with nothing to change
  // would make a visible window flicker. RunStartup calls this twice in a row, once for each mark.
  if (windowType() != Qt::Tool || (windowFlags() & kStyle) != (flags & kStyle)) {
    // Has to be read before the flags are set, as the window counts as hidden afterwards.
    const bool visible = isVisible();
    setWindowFlags(flags);  // hides the window
    if (visible) {
      show();
    }
  }
  // Asked for again after each call, since changing the flags may have made a new native window.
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
    // Set before FormShow, because the modal dialog there runs while this event is still being
    // handled. ApplyWindowFlags hides and shows the window again later, and those shows must not
    // repeat the first-run step.
    shown_ = true;
    FormShow();
  }
  QWidget::showEvent(event);
}

// Closed is emitted only after a successful save; a failed one ignores the event, so the window
// stays open.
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

void TFormBases::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ScrollBox1->setGeometry(rect());
}

void TFormBases::contextMenuEvent(QContextMenuEvent* event) {
  PopupMenu1->popup(event->globalPos());
  event->accept();
}

void TFormBases::FormShow() {
  if (FirstRun) {
    // Cleared first, so the dialog comes up at most once even if it cannot be created.
    FirstRun = false;
    if (TOKBottomDlgAbout* about = AboutDialog()) {
      ShowModal(*about);
    }
  }
}

// Stands for the clipboard's content in the display keys: equal values mean no change was seen in
// between. One change may move both counts: 7 + 3 = 10 becomes 8 + 4 = 12, which is harmless, as
// only equality is tested.
std::uint64_t TFormBases::ClipboardGeneration() const {
  // Both counts only grow, so their sum moves on with either. The clipboard's own count has moved on
  // before any receiver of its change signal runs, whatever order they were connected in.
  return Clipboard().ChangeCount() + notifications_;
}

// Without conversion the option and the bases keep their default values, so changing them then
// leaves the key equal and the refresh does nothing. Anything new that the converted text depends
// on must enter the key too, or stale text would be reused.
TFormBases::DisplayKey TFormBases::CurrentDisplayKey(bool baseConversion) const {
  DisplayKey key;
  key.clipboardChange = ClipboardGeneration();
  if (baseConversion) {
    key.baseConversion = true;
    key.convertEntireSelection = ConvertEntireSelection1->isChecked();
    key.baseFrom = BaseFrom;
    key.baseTo = BaseTo;
  }
  return key;
}

// The refresh, cheapest way first: a conversion already under way, the caption shown now, the one
// shown before, and only then the clipboard text, converted here or on the worker.
void TFormBases::FormActivate() {
  // The label's text depends on the clipboard text, the two options and the two bases alone: when
  // none of them changed since the label was last set from them, it already shows the result.
  const bool baseConversion = BaseConversion1->isChecked();
  const DisplayKey key = CurrentDisplayKey(baseConversion);
  if (pendingKey_ == key) {
    // Tested before the cancel below, otherwise merely activating the window would throw away the
    // running conversion and start it afresh.
    return;  // its conversion is under way
  }
  // The inputs differ from those of the running conversion, so its result is no longer wanted.
  // This holds even when the label is already right: turning conversion on and off again before
  // the worker is done leaves the plain text in place, and the next test returns.
  CancelBackgroundConversion();
  if (labelKey_ == key) {
    return;
  }
  if (previousKey_.has_value() && previousKey_->clipboardChange != ClipboardGeneration()) {
    // The clipboard count only grows, so a result from earlier content can never match again.
    // Dropping it releases its text.
    ForgetPreviousResult();
  }
  if (labelKey_.has_value() && previousKey_ == key) {
    // Swaps captions and keys together, so toggling an option back and forth switches between two
    // finished results. Needs a key for the shown caption as well: a stamped capture has none and
    // must not become a remembered result.
    Label1->SwapCaption(*previousCaption_);
    std::swap(labelKey_, previousKey_);
    capturedText_.reset();
    return;
  }
  // Tells the two kinds of failure apart: if the text could not be read, a later refresh should
  // try again; if only its conversion failed, repeating it would fail alike.
  bool haveText = false;
  bool replaced = false;  // the label's caption was kept as the previous result
  const auto showError = [&](bool remember) {
    // KeepShownAsPrevious leaves the label without a key, and a second call would take that as
    // nothing to keep and drop the result just saved.
    if (!replaced) {
      KeepShownAsPrevious();
    }
    Label1->SetCaption(std::string("Error"));
    // When not remembered, the label stays without a key, so the next refresh does the work again.
    if (remember) {
      labelKey_ = key;
    }
  };
  try {
    // The clipboard text: the one the capture of this change read (no second transfer), else read now.
    TSharedText text;
    std::size_t offset = 0;
    // The captured text still has its stamp in front. The offset skips it, so the digits of the
    // date are neither shown by the refresh nor converted.
    if (capturedText_.has_value() && capturedTextChange_ == ClipboardGeneration()) {
      text = std::move(*capturedText_);
      offset = capturedPrefix_;
    } else if (std::optional<TLabel::TCaptionText> shown = ClipboardTextShown()) {
      text = std::move(shown->text);
      offset = shown->offset;
    } else {
      text = TSharedText(Clipboard().AsText());
    }
    // The capture serves one refresh only; holding it longer would keep a possibly large text
    // alive.
    capturedText_.reset();
    haveText = true;
    if (baseConversion && text.size() - offset >= kBackgroundConversionBytes) {
      // The label keeps what it shows until the result comes.
      pendingKey_ = key;
      // Takes the inputs from the key rather than from the menu, so the result matches the key it
      // is later stored under. The label and its key stay untouched meanwhile.
      Conversion()->Start(std::move(text), offset, key.convertEntireSelection, key.baseFrom, key.baseTo);
      return;
    }
    // Converted before anything on the label changes, so that if this throws, the shown result is
    // still there for showError to keep.
    std::string converted;
    if (baseConversion) {
      converted =
          DisplayText(text.View().substr(offset), true, key.convertEntireSelection, key.baseFrom, key.baseTo);
    }
    replaced = true;
    KeepShownAsPrevious();
    if (baseConversion) {
      Label1->SetCaption(std::move(converted));
    } else {
      Label1->SetCaption(std::move(text), offset);
    }
    // Set last: a key on the label promises that the caption was completely made from those
    // inputs.
    labelKey_ = key;
  } catch (const std::bad_alloc&) {
    showError(false);
  } catch (...) {
    showError(haveText);  // the conversion fails the same way for the same inputs
  }
}

// Finds the current clipboard text in a caption already made, which saves another transfer, for
// example when conversion is turned on while the plain text is shown. Returns nothing when neither
// remembered result is plain and current.
std::optional<TLabel::TCaptionText> TFormBases::ClipboardTextShown() const {
  // A result made without conversion from this change's text is that text itself.
  const auto plainText = [this](const std::optional<DisplayKey>& key) {
    return key.has_value() && !key->baseConversion && key->clipboardChange == ClipboardGeneration();
  };
  if (plainText(labelKey_)) {
    return Label1->CaptionText();
  }
  if (plainText(previousKey_) && previousCaption_ != nullptr) {
    return TLabel::CaptionText(*previousCaption_);
  }
  return std::nullopt;
}

// Callers must set a new caption right afterwards: the swap leaves the label with the older kept
// caption and no key. Only one earlier result is held; the one before it is lost. A caption
// without a key is not worth keeping, and then the previous result is dropped too.
void TFormBases::KeepShownAsPrevious() {
  if (labelKey_.has_value()) {
    // The result shown now becomes the previous one; the label's caption is replaced right after.
    if (previousCaption_ == nullptr) {
      previousCaption_ = std::make_unique<TLabel::TKeptCaption>();
    }
    Label1->SwapCaption(*previousCaption_);
    previousKey_ = labelKey_;
  } else {
    ForgetPreviousResult();
  }
  labelKey_.reset();
}

// The worker object is made on first need, so a session without large conversions never has one.
// It is a child of the form.
TBackgroundConversion* TFormBases::Conversion() {
  if (conversion_ == nullptr) {
    conversion_ = new TBackgroundConversion(this);
    connect(conversion_, &TBackgroundConversion::Finished, this, &TFormBases::BackgroundConversionFinished);
  }
  return conversion_;
}

void TFormBases::CancelBackgroundConversion() {
  if (pendingKey_.has_value()) {
    // With the key cleared, a result that still arrives is ignored by
    // BackgroundConversionFinished.
    pendingKey_.reset();
    conversion_->Cancel();
  }
}

// A null caption stands for a failed conversion and is shown as Error, remembered under the same
// key.
void TFormBases::BackgroundConversionFinished(TBackgroundConversion::Result caption) {
  if (!pendingKey_.has_value()) {
    return;
  }
  // Shown with the inputs it was made from: a clipboard change since then (live updates off) is
  // picked up by the next refresh, as after any other refresh.
  const DisplayKey key = *pendingKey_;
  // Cleared before the label is changed, so that from here on the result counts as shown and no
  // longer as awaited.
  pendingKey_.reset();
  KeepShownAsPrevious();
  if (caption != nullptr) {
    Label1->SwapCaption(*caption);  // what it held before (nothing, or a dropped result) goes with it
  } else {
    Label1->SetCaption(std::string("Error"));
  }
  labelKey_ = key;
}

void TFormBases::ForgetPreviousResult() {
  previousKey_.reset();
  previousCaption_.reset();
}

// Like the other toggle handlers it flips the mark itself, since Bind has undone Qt's flip;
// calling the handler directly therefore has the same effect as choosing the entry. The flags are
// applied from the new mark.
void TFormBases::AlwaysonTop1Click() {
  AlwaysonTop1->setChecked(!AlwaysonTop1->isChecked());
  ApplyWindowFlags();
  FormActivate();
}

void TFormBases::NoTitleBar1Click() {
  NoTitleBar1->setChecked(!NoTitleBar1->isChecked());
  ApplyWindowFlags();
  FormActivate();
}

// Cancelling the dialog changes no font. The font is not part of the display key, so a new one
// alone does not make the refresh read or convert anything.
void TFormBases::ChangeFont1Click() {
  if (const std::optional<QFont> chosen = ExecuteFontDialog(this, FontDialog1)) {
    FontDialog1 = *chosen;
    Label1->setFont(*chosen);
    ApplyHistoryFonts();
  }
  FormActivate();
}

void TFormBases::Close1Click() {
  close();
}

void TFormBases::AboutSarvento1Click() {
  if (TOKBottomDlgAbout* about = AboutDialog()) {
    ShowModal(*about);
  }
}

// Toggling changes the key, and toggling back within the same clipboard content usually finds the
// earlier result kept.
void TFormBases::BaseConversion1Click() {
  BaseConversion1->setChecked(!BaseConversion1->isChecked());
  FormActivate();
}

void TFormBases::ConvertEntireSelection1Click() {
  ConvertEntireSelection1->setChecked(!ConvertEntireSelection1->isChecked());
  FormActivate();
}

// With live updates off, opening the menu is one of the moments at which the label catches up with
// the clipboard.
void TFormBases::PopupMenu1Popup() {
  if (!UpdateWhenClipboardChanges1->isChecked()) {
    FormActivate();
  }
}

void TFormBases::Label1Click() {
  FormActivate();
}

// The dialog's choices are in the order 2, 8, 10, 16. Any other stored base is presented as the
// first: with 12 in the settings the dialog opens on 2, and accepting it stores 2, while
// cancelling keeps 12.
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

// The inverse of GetRadioFromBase for the indexes 0 to 3; the two switches must change together
// with the dialog's order. Any other index gives 0.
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
    // The bases change only on OK. If base conversion is on, their new values alter the display
    // key and the refresh below converts again.
    if (ShowModal(*bases) == mrOk) {
      BaseFrom = GetBaseFromRadio(bases->RadioGroupFrom->ItemIndex());
      BaseTo = GetBaseFromRadio(bases->RadioGroupTo->ItemIndex());
    }
  }
  FormActivate();
}

// ---------------------------------------------------------------------------------------------------
// Clipboard viewer chain

void TFormBases::UpdateWhenClipboardChanges1Click() {
  UpdateWhenClipboardChanges1->setChecked(!UpdateWhenClipboardChanges1->isChecked());
}

void TFormBases::CheckForUpdateWhenClipboardChanges() {
  if (UpdateWhenClipboardChanges1->isChecked()) {
    // The returned viewer is kept because WMDrawClipboard and WMChangeCBChain have to pass their
    // messages on to it.
    NextViewer = SetClipboardViewer(handle_);
  } else {
    ChangeClipboardChain(handle_, NextViewer);
  }
}

// The handlers take the message by reference and may set its Result; messages not handled here
// return 0.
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

// WParam names the window leaving the chain and LParam the one after it. If our successor leaves,
// we link past it; otherwise the message travels on to the viewer it concerns.
void TFormBases::WMChangeCBChain(TMessage& message) {
  if (static_cast<HWND>(message.WParam) == NextViewer) {
    NextViewer = static_cast<HWND>(message.LParam);
  } else {
    SendMessage(NextViewer, WM_CHANGECBCHAIN, message.WParam, message.LParam);
  }
}

// The capture runs before the refresh, so the refresh can take its text and replace the stamped
// caption. Whatever happens here, the cleanup and the forwarding below still run, or the viewers
// further down would miss the change.
void TFormBases::WMDrawClipboard(TMessage& message) {
  // A notification means the content changed, also one that no change signal announced.
  ++notifications_;
  SARVENTO_TRACE_EVENT("capture-start");
  try {
    // The flag is set when a history entry is put back on the clipboard: that change must not be
    // added to the history as a new entry. It covers a single notification and is cleared below.
    if (!FSkipClipboardUpdate) {
      CheckAutoselectView();
      FormActivate();
    }
  } catch (...) {
    // A capture that fails ends here; the refresh is skipped and the next change is handled as usual.
  }
  SARVENTO_TRACE_EVENT("capture-end");
  // Releases the captured text if the refresh did not use it, as when it found the label up to
  // date.
  capturedText_.reset();
  FSkipClipboardUpdate = false;
  if (NextViewer != 0) {
    SendMessage(NextViewer, WM_DRAWCLIPBOARD, message.WParam, message.LParam);
  }
}

// ---------------------------------------------------------------------------------------------------
// Capture and views

THistoryItem* TFormBases::AppendHistoryEntry(TSharedText text) {
  // The list takes ownership of the entry, so the returned pointer holds only until the entry is
  // trimmed or the history cleared.
  auto* entry = new THistoryItem(std::move(text));
  ListBox1->addItem(entry);
  HistoryHint = entry->SharedText();
  UpdateHistoryToolTip();
  // Selecting from code raises no Click, so the new entry is not written back to the clipboard it
  // just came from.
  ListBox1->SetItemIndex(ListBox1->count() - 1);
  return entry;
}

// Text and picture are handled independently: a clipboard holding both gives two log lines and two
// entries, and the picture, coming second, is what shows unless a view mark says otherwise. A
// clipboard with neither adds nothing.
void TFormBases::CheckAutoselectView() {
  const std::string prefix = IncludeDateTime1->isChecked()
                                 ? "[" + DateTimeToStr(QDateTime::currentDateTime()) + "] "
                                 : std::string();
  TClipboard& clipboard = Clipboard();

  if (clipboard.HasFormat(CF_TEXT)) {
    // Read once, and the entry text made once: the label, the log, the list entry, the hint and the
    // refresh that follows all share it, so a large text costs one transfer and one copy at most.
    SARVENTO_TRACE_EVENT("read-start");
    const TSharedText entry(clipboard.PrefixedText(prefix));
    SARVENTO_TRACE_EVENT("read-end", static_cast<std::int64_t>(entry.size() - prefix.size()));
    // The remembered result belongs to earlier content, and the label is about to be filled
    // without going through the refresh.
    ForgetPreviousResult();
    Label1->SetCaption(entry);
    // Without a stamp the label now shows what a refresh without conversion would, so it gets that
    // key and such a refresh has nothing to do. A stamped caption matches no key, so the next
    // refresh replaces it.
    if (prefix.empty()) {
      labelKey_ = CurrentDisplayKey(false);
    } else {
      labelKey_.reset();
    }
    capturedText_ = entry;
    capturedPrefix_ = prefix.size();
    // The text, its stamp length and this count belong together: the refresh uses the capture only
    // while the count is still the same.
    capturedTextChange_ = ClipboardGeneration();
    Label1->show();
    Image1->hide();
    Memo1->Add(entry);
    AppendHistoryEntry(entry);
  }

  // A bitmap wins when both picture formats are there. ListBox1Click recognises the kind of a
  // stored picture by these words, so they must stay in step with its searches.
  const char* marker = nullptr;
  if (clipboard.HasFormat(CF_BITMAP)) {
    marker = "(bitmap)";
  } else if (clipboard.HasFormat(CF_METAFILEPICT)) {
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
      // Thrown on before any entry is made, so a picture that fails to load leaves no trace in the
      // log or the list. WMDrawClipboard swallows the error, RunStartup reports it.
      throw;
    }
    SARVENTO_TRACE_EVENT("picture-read-end");
    Image1->PictureChanged();
    Label1->hide();
    Image1->show();
    const TSharedText entry(prefix + marker);
    Memo1->Add(entry);
    THistoryItem* item = AppendHistoryEntry(entry);
    if (StoreGraphicsinListItems1->isChecked()) {
      auto picture = std::make_unique<TPicture>();
      // The entry owns the picture before it is filled, so a failing copy cannot leak it; the
      // plain pointer stays valid as long as the entry keeps it.
      TPicture* stored = picture.get();
      item->SetPicture(std::move(picture));
      stored->Assign(Image1->Picture());
      if (const TBitmap* bitmap = stored->BitmapIfAny()) {
        bitmap->ReleaseDecoded();  // the history keeps the compressed bytes only
      }
    }
  }

  // A forced view overrides what the capture chose above. The text mark is tested last, so it
  // would win if several were set.
  if (ViewasBitmapGraphic1->isChecked() || ViewasVectorGraphic1->isChecked()) {
    Image1->show();
    Label1->hide();
  }
  if (ViewasText1->isChecked()) {
    Image1->hide();
    Label1->show();
  }

  // A loop, because one capture can add two entries. With a limit of 5 and six entries, row 0
  // goes; a limit of 0 removes even the newest. The log in the memo is not trimmed here.
  while (ListBox1->count() > MaxListItems) {
    DeleteOldestHistoryItem();
  }
}

// Filling the box and sizing to the content exclude each other, so for both controls the one is
// switched off when the other is switched on.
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

// Turning it off falls back to the text view, so one of the four view marks is always set; turning
// it on clears the three fixed views. It shows or hides nothing itself.
void TFormBases::AutoselectViewType1Click() {
  const bool automatic = !AutoselectViewType1->isChecked();
  AutoselectViewType1->setChecked(automatic);
  ViewasText1->setChecked(!automatic);
  ViewasBitmapGraphic1->setChecked(false);
  ViewasVectorGraphic1->setChecked(false);
}

// Makes the chosen view the only one marked and closes the history panel, which would cover it.
// Choosing the view already marked does nothing, and the panel stays as it is.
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
    // The cast gives both branches one common pointer type. The other control is hidden first, so
    // the two are never shown together.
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

// Either entry flips the view, whichever of the two was chosen, and opens the panel if it was
// closed.
void TFormBases::ViewasText2Click() {
  ViewasText2->setChecked(!ViewasText2->isChecked());
  ViewasList1->setChecked(!ViewasText2->isChecked());
  ScrollingClipboardHistory1->setChecked(true);
  CheckHistoryView();
}

// HistoryHint is the text of the entry last added or last clicked; turning the option off removes
// the tip but keeps the text for when it is turned on again.
void TFormBases::UpdateHistoryToolTip() {
  ListBox1->setToolTip(ShowFullListIteminToolTip1->isChecked() ? PlainToolTip(HistoryHint) : QString());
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

// Trims at once instead of waiting for the next capture: going from ten entries to a limit of 3
// removes the seven oldest.
void TFormBases::MaxItemsInListClick(QAction* Sender) {
  MaxListItems = Sender->data().toInt();
  Sender->setChecked(true);
  SetMaxItemsCaption();
  while (ListBox1->count() > MaxListItems) {
    DeleteOldestHistoryItem();
  }
}

// The hint is emptied too, or the tip would go on showing, and holding, the text of an entry that
// is gone. The clipboard and the label are not touched.
void TFormBases::ClearHistory1Click() {
  Memo1->Clear();
  ListBox1->clear();  // the entries release their stored pictures
  HistoryHint.clear();
  UpdateHistoryToolTip();
}

// Recalls an entry. With nothing selected the index is -1 and there is no entry. The hint follows
// the click even when writing to the clipboard is turned off.
void TFormBases::ListBox1Click() {
  const int index = ListBox1->ItemIndex();
  THistoryItem* entry = ListBox1->Entry(index);
  if (entry == nullptr) {
    return;
  }
  const std::string& text = entry->Text();
  HistoryHint = entry->SharedText();
  UpdateHistoryToolTip();
  if (!ForceSelectedListItemOntoClipboard1->isChecked()) {
    return;
  }
  // Set before the write: its notification may arrive inside the clipboard call.
  FSkipClipboardUpdate = true;
  if (const TPicture* picture = entry->Picture()) {
    // The search runs only for entries with a stored picture, so copied text that happens to
    // contain the word is still written as text.
    if (text.find("bitmap") != std::string::npos) {
      if (const TBitmap* bitmap = picture->BitmapIfAny()) {
        Clipboard().Assign(*bitmap);
      }
    } else if (text.find("metafile") != std::string::npos) {
      if (const TMetafile* metafile = picture->MetafileIfAny()) {
        Clipboard().Assign(*metafile);
      }
    }
  } else {
    // Also reached by picture entries made while storing was off: the clipboard then gets their
    // marker text. The text is the whole entry, stamp included.
    Clipboard().SetAsText(text);
  }
}

}  // namespace sarvento
