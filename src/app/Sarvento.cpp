// The program entry: the application object titled "Sarvento", the main window (the dialogs follow on
// their first use), and the message loop until the main window has closed.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QStandardPaths>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>

#include "app/application.h"
#include "app/mainwindow.h"
#include "app/options.h"
#include "core/allocator.h"
#include "core/ininame.h"
#include "desktop/sessionend.h"
#include "desktop/singleinstance.h"
#include "desktop/startplatform.h"
#include "desktop/trace.h"
#include "desktop/x11/activate.h"

int main(int argc, char** argv) {
  sarvento::KeepLargeBlocksMapped();
  // The settings file's keys, for scripts and packagers: no display, no window, no file read.
  if (argc == 2 && std::strcmp(argv[1], "--list-settings") == 0) {
    sarvento::ListSettings(std::cout);
    return std::cout.flush() ? 0 : 1;
  }
  // Qt would abort with advice that does not fit (reinstalling): say what is missing.
  if (sarvento::NoDisplayFound(argc, argv)) {
    std::fprintf(stderr, "%s\n", sarvento::kNoDisplayMessage);
    return 1;
  }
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

  std::optional<int> ended;  // the exit status, once the program is to end
  // Logging off, SIGTERM, SIGINT and SIGHUP always end the program, as soon as they arrive: the
  // settings are saved, and a save that fails is reported on standard error (nobody is there to
  // answer a box) and gives a non-zero status. Every event loop ends, a modal dialog's too (the
  // first-run About dialog's, say).
  const auto endSession = [&ended] {
    const int status = sarvento::FormBases->EndSession();
    if (!ended.has_value() || status != 0) {
      ended = status;
    }
    QCoreApplication::exit(*ended);
  };
  // Caught from the start: one that comes while the main window is still being made (an error box of
  // the start-up runs an event loop) is carried out as soon as the window exists.
  bool endAsked = false;
  sarvento::OnSessionEnd([&endSession, &endAsked] {
    if (sarvento::FormBases == nullptr) {
      endAsked = true;
      return;
    }
    endSession();
  });

  // A second start on the same display brings the running window forward and ends; the window has no
  // taskbar button, so this is how it is reached without the mouse.
  const std::string executable = QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
  sarvento::TSingleInstance instance(QString::fromStdString(sarvento::IniFileName(executable)));
  if (!instance.Claim()) {
    return 0;
  }

  const QString settingsDirectory = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  QDir().mkpath(settingsDirectory);
  sarvento::CreateForms(std::filesystem::path(QFile::encodeName(settingsDirectory).toStdString()),
                        executable);
  QObject::connect(&instance, &sarvento::TSingleInstance::ActivationRequested, &app, [] {
    if (sarvento::FormBases != nullptr) {
      sarvento::RequestActivation(sarvento::FormBases);
    }
  });

  QObject::connect(sarvento::FormBases, &sarvento::TFormBases::Closed, &app, [&ended] {
    ended = 0;
    QCoreApplication::quit();
  });

  if (endAsked) {
    endSession();
  }

  SARVENTO_TRACE_FIRST_PAINT(sarvento::FormBases);
  SARVENTO_TRACE_EVENT_LOOP();
  if (!ended.has_value()) {
    sarvento::FormBases->show();
  }
  // An end during the start-up or the first-run About dialog (a signal, say) came before the loop
  // could see it.
  const int result = ended.has_value() ? *ended : QApplication::exec();
  sarvento::DestroyForms();
  return result;
}
