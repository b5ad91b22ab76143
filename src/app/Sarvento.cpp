// The program entry: the application object titled "Sarvento", the main window (the dialogs follow on
// their first use), and the message loop until the main window has closed.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QStandardPaths>

#include "app/application.h"
#include "app/main.h"
#include "platform/sessionend.h"
#include "platform/startplatform.h"
#include "platform/trace.h"

int main(int argc, char** argv) {
  // On Wayland with Xwayland and no platform chosen, the window runs on xcb, where it keeps its look
  // and place.
  sarvento::ChooseStartPlatform(argc, argv);
  QApplication app(argc, argv);
  // The title the error boxes carry. Not set as the display name too: Qt would append it to every
  // window title on X11 ("Sarvento - Clipboard Display — Sarvento").
  QCoreApplication::setApplicationName(QStringLiteral("Sarvento"));
  // The installed desktop entry's name, by which Wayland compositors and docks find the icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("io.github.sarvento.Sarvento"));
  QApplication::setWindowIcon(sarvento::ProgramIcon());
  // The program ends when the main window has closed and saved, not when some dialog was the last
  // window on the screen (the first-run About dialog is, before the main window shows).
  QApplication::setQuitOnLastWindowClosed(false);

  const QString settingsDirectory = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  QDir().mkpath(settingsDirectory);
  sarvento::CreateForms(std::filesystem::path(QFile::encodeName(settingsDirectory).toStdString()),
                        QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString());

  bool closed = false;
  QObject::connect(sarvento::FormBases, &sarvento::TFormBases::Closed, &app, [&closed] {
    closed = true;
    QCoreApplication::quit();
  });
  // Logging off, SIGTERM and SIGINT close the window as its Close command does, so the settings are
  // saved.
  sarvento::OnSessionEnd([] {
    if (sarvento::FormBases != nullptr) {
      sarvento::FormBases->close();
    }
  });

  SARVENTO_TRACE_FIRST_PAINT(sarvento::FormBases);
  SARVENTO_TRACE_EVENT_LOOP();
  sarvento::FormBases->show();
  // A close during the first-run About dialog (a signal, say) came before the loop could see it.
  const int result = closed ? 0 : QApplication::exec();
  sarvento::DestroyForms();
  return result;
}
