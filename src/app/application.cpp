#include "app/application.h"

#include <QFile>
#include <QIcon>
#include <QString>

#include "app/about.h"
#include "app/bases.h"
#include "app/curr.h"
#include "app/main.h"

namespace sarvento {

namespace {

// Whether the forms exist, so that the dialogs may be created.
bool formsCreated = false;

template <typename Dialog>
Dialog* OnFirstUse(Dialog*& variable) {
  if (variable == nullptr && formsCreated) {
    variable = new Dialog;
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
