#include "app/application.h"

#include "app/about.h"
#include "app/bases.h"
#include "app/curr.h"
#include "app/main.h"

namespace sarvento {

void CreateForms(const std::filesystem::path& settingsDirectory, const std::string& executablePath) {
  BaseFrom = 0;
  BaseTo = 0;
  MaxListItems = 0;
  IniFile.reset();
  FirstRun = false;
  NextViewer = 0;
  // The constructor makes itself FormBases before its start-up runs.
  FormBases = new TFormBases(settingsDirectory, executablePath);
  BasesDlg = new TBasesDlg;
  OKBottomDlgAbout = new TOKBottomDlgAbout;
  OKBottomDlgCurrConfig = new TOKBottomDlgCurrConfig;
}

void DestroyForms() {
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

}  // namespace sarvento
