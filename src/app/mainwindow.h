// The main window: a small tool window that shows the clipboard's text or picture, converts the numbers
// in the text between bases, keeps a history of what passed through the clipboard, and offers every
// command in one popup menu. It wires the controls of its form to the units that do the work: the
// history (clipboardhistory.*), the display refresh (displayrefresh.*), the window's chrome
// (windowchrome.*), the option table (options.*), the rate of currency conversion (currencyrate.*), the
// viewer chain (viewerlink.*), the view commands (viewcommands.*) and the bases (baseselection.*).
#pragma once

#include <QFont>
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/baseselection.h"
#include "app/clipboardhistory.h"
#include "app/currencyrate.h"
#include "app/displayfonts.h"
#include "app/historysize.h"
#include "app/options.h"
#include "app/optionstore.h"
#include "app/viewcommands.h"
#include "app/viewerlink.h"
#include "app/windowchrome.h"
#include "clipboard/sharedtext.h"
#include "core/inifile.h"
#include "ui_mainwindow.h"

class QAction;
class QMenu;

namespace sarvento {

class TDisplayRefresh;

class TFormBases : public QWidget {
  Q_OBJECT

 public:
  // Builds the window and runs its start-up sequence, reading the settings file named after
  // executablePath in settingsDirectory.
  TFormBases(std::filesystem::path settingsDirectory, std::string executablePath, QWidget* parent = nullptr);
  ~TFormBases() override;

  // The font dialog's preset.
  const QFont& FontDialog1() const { return fonts_.Dialog; }

  // The rate of currency conversion as stored.
  const TCurrencyRate& Currency() const { return currency_; }

  // The history hint: the text of the entry appended or selected last; the list's tooltip shows it.
  const TStoredText& HistoryHint() const { return history_->Hint(); }
  // The window's handle in the clipboard viewer chain.
  HWND Handle() const { return link_ ? link_->Handle() : 0; }
  // Whether the next clipboard-change notification is to be ignored (set by the recall).
  bool SkipClipboardUpdate() const { return history_->Skipping(); }
  TClipboardHistory& History() { return *history_; }

  // The settings save, in one write of the file. Throws EIniFileException when it fails; the file is
  // then as it was.
  void FormClose();

  // The end of the program asked for by a signal or the session's end, which never waits for the
  // user: the settings save, a failure reported on standard error. Gives the exit status: 0 when the
  // settings are saved, 1 when not.
  int EndSession();

 signals:
  // The window has closed (its settings are saved): the program ends.
  void Closed();

 public slots:
  void FormCreate();
  void FormShow();
  // The window became active: the label is brought up to date (RefreshLabel).
  void FormActivate();
  // Shows the clipboard text in the label, plain or converted, for the options, bases and rate set
  // now; a result already made for them is shown again rather than made anew. Every command that
  // changes what the label shows calls it, as does a capture.
  void RefreshLabel();
  // The menu's handlers. A check-mark entry's mark has been moved by the menu (QAction's own toggle,
  // one per choice) when its handler runs: the handler applies the new state.
  // On top or the title bar changed.
  void WindowFlagsClick();
  void ChangeFont1Click();
  void Close1Click();
  void AboutSarvento1Click();
  void BaseConversion1Click();
  void ConvertEntireSelection1Click();
  void PopupMenu1Popup();
  void Label1Click();
  void BaseSelection1Click();
  void CurrencyConversion2Click();
  void CurrencyConfiguration1Click();
  void CheckAutoselectView();
  void ShowFullListIteminToolTip1Click();
  void ClearHistory1Click();
  void ListBox1Click();

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void CreateControls();
  void CreateMenu();
  void RunStartup();
  // Reads the options of the given step of the start-up's order, 0 (before the clipboard's first
  // read) or all the others, each followed by its step.
  void LoadOptions(bool beforeClipboard);
  void ApplyStartupStep(TStartupStep step);
  // Opens the settings file and parses it, once for the whole start-up.
  void OpenStartupSettings();
  void ApplyWindowFlags();
  void UpdateHistoryToolTip();
  TClipboardHistory::TCaptureOptions CaptureOptions() const;
  void Bind(QAction* action, void (TFormBases::*handler)());
  // Where the popup opens when the keyboard asks for it, on the screen.
  QPoint KeyboardMenuPlace() const;
  // The clipboard's content changed, as the viewer chain tells.
  void ClipboardNotified();

  Ui::TFormBases ui_;
  QMenu* popupMenu_ = nullptr;
  std::unique_ptr<THistorySize> sizes_;
  std::unique_ptr<TClipboardHistory> history_;
  TWindowChrome chrome_{*this};
  TViewCommands views_{ui_};
  TDisplayFonts fonts_{ui_};
  TCurrencyRate currency_;
  std::unique_ptr<TViewerLink> link_;

  std::filesystem::path settingsDirectory_;
  std::string executablePath_;
  bool shown_ = false;
  // The read limit as the settings file gives it, in MiB (one below 1 stands for the default).
  std::int32_t maxClipboardMiB_ = 0;
  // The options in the settings file, and the values the start-up has read while it runs.
  TOptionStore store_;

  // What the label shows and the results it may show again.
  TDisplayRefresh* refresh_ = nullptr;
};

// Removes the oldest entry of the main window's history list with its stored picture. Throws
// std::out_of_range when the list is empty.
void DeleteOldestHistoryItem();

// Unit variables.
extern TFormBases* FormBases;
extern std::unique_ptr<TIniFile> IniFile;
extern bool FirstRun;

}  // namespace sarvento
