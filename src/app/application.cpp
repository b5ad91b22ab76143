#include "app/application.h"

#include <QFile>
#include <QIcon>
#include <QString>

#include "app/about.h"
#include "app/basedialog.h"
#include "app/curr.h"
#include "app/mainwindow.h"

namespace sarvento {

namespace {

// Whether the forms exist, so that the dialogs may be created.
bool formsCreated = false;

template <typename Dialog>
Dialog* OnFirstUse(Dialog*& variable) {
  if (variable == nullptr && formsCreated) {
    // A dialog belongs to the main window, so the window manager keeps it above the main window, also
    // one kept on top. The main window's native window is made first: Qt names the owner only when it
    // has one, also when the dialog (the first-run About dialog) shows before the main window is
    // mapped.
    if (FormBases != nullptr) {
      FormBases->winId();
    }
    variable = new Dialog(FormBases);
  }
  return variable;
}

}  // namespace

void CreateForms(const std::filesystem::path& settingsDirectory, const std::string& executablePath) {
  BaseFrom = 0;
  BaseTo = 0;
  MaxListItems = 0;
  IniFile.reset();
  FirstRun = false;
  NextViewer = 0;
  formsCreated = true;
  // The constructor makes itself FormBases before its start-up runs.
  FormBases = new TFormBases(settingsDirectory, executablePath);
}

void DestroyForms() {
  formsCreated = false;
  delete OKBottomDlgCurrConfig;
  OKBottomDlgCurrConfig = nullptr;
  delete OKBottomDlgAbout;
  OKBottomDlgAbout = nullptr;
  delete BasesDlg;
  BasesDlg = nullptr;
  delete FormBases;
  FormBases = nullptr;
  IniFile.reset();
}

TBasesDlg* BasesDialog() {
  return OnFirstUse(BasesDlg);
}

TOKBottomDlgAbout* AboutDialog() {
  return OnFirstUse(OKBottomDlgAbout);
}

TOKBottomDlgCurrConfig* CurrConfigDialog() {
  return OnFirstUse(OKBottomDlgCurrConfig);
}

QIcon ProgramIcon() {
  QIcon icon;
  for (const int size : {16, 32, 64, 128}) {
    const QString file = QStringLiteral(":/sarvento-%1.png").arg(size);
    if (QFile::exists(file)) {
      icon.addFile(file, QSize(size, size));
    }
  }
  return icon;
}

}  // namespace sarvento
