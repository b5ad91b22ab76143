// The program's three dialogs, each created on its first use and kept until the forms go: the main
// window gives them their owner, and asks for them by these functions.
#pragma once

class QWidget;

namespace sarvento {

class TBasesDlg;
class TOKBottomDlgAbout;
class TOKBottomDlgCurrConfig;

// The dialogs BasesDlg, OKBottomDlgAbout and OKBottomDlgCurrConfig, each created when it is first
// asked for while the forms exist (nullptr outside that span). None of them shows before the main
// window does, so the start-up does not pay for laying out their controls.
TBasesDlg* BasesDialog();
TOKBottomDlgAbout* AboutDialog();
TOKBottomDlgCurrConfig* CurrConfigDialog();

// The forms exist from here on: the dialogs may be created, as owned windows of owner (the main window;
// nullptr while it is still being made).
void AllowDialogs(QWidget* owner);
// The forms go: the dialogs made are destroyed, and no new ones are made.
void DestroyDialogs();

}  // namespace sarvento
