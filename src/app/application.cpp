/*
 * Resets the unit variables before the main window's constructor runs, and allows the dialogs only
 * once that window exists. Teardown goes the other way: dialogs, main window, then the settings
 * object.
 */
#include "app/application.h"

#include <QFile>
#include <QIcon>
#include <QString>

#include "app/dialogforms.h"
#include "app/mainwindow.h"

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
  AllowDialogs(FormBases);
}

void DestroyForms() {
  DestroyDialogs();
  delete FormBases;
  FormBases = nullptr;
  IniFile.reset();
}

QIcon ProgramIcon() {
  QIcon icon;
  for (const int size : {16, 32, 64, 128}) {
    const QString file = QStringLiteral(":/sarvento-%1.png").arg(size);
    // A size with no compiled-in rendering is skipped, so the icon can come back null.
    if (QFile::exists(file)) {
      icon.addFile(file, QSize(size, size));
    }
  }
  return icon;
}

}  // namespace sarvento
