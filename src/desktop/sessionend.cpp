#include "desktop/sessionend.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <utility>

namespace sarvento {

namespace {

int signalFds[2] = {-1, -1};  // [0] written by the signal handler, [1] read by the event loop
std::function<void()> sessionEndHandler;
bool inSessionEndHandler = false;

void OnSignal(int signalNumber) {
  const int savedErrno = errno;
  const char byte = static_cast<char>(signalNumber);
  // Non-blocking: when the socket is full, a byte is already waiting, which is enough.
  [[maybe_unused]] const ssize_t written = ::write(signalFds[0], &byte, 1);
  errno = savedErrno;
}

void RunSessionEndHandler() {
  // A handler that opens a modal box runs a nested event loop, where a second request may arrive;
  // that one is dropped rather than run inside the first.
  if (inSessionEndHandler || !sessionEndHandler) {
    return;
  }
  inSessionEndHandler = true;
  struct Reset {
    ~Reset() { inSessionEndHandler = false; }
  } reset;
  const std::function<void()> handler = sessionEndHandler;
  handler();
}

}  // namespace

void OnSessionEnd(std::function<void()> handler) {
  sessionEndHandler = std::move(handler);
  static bool installed = false;
  if (installed) {
    return;  // a later call only replaces the handler
  }
  installed = true;

  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalFds) == 0) {
    ::fcntl(signalFds[0], F_SETFL, ::fcntl(signalFds[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(signalFds[1], F_SETFL, ::fcntl(signalFds[1], F_GETFL) | O_NONBLOCK);
    auto* notifier = new QSocketNotifier(signalFds[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
      // Every signal that arrived since the last run asks for the same thing: run the handler once.
      std::array<char, 64> buffer;
      while (::read(signalFds[1], buffer.data(), buffer.size()) > 0) {
      }
      RunSessionEndHandler();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
      ::sigaction(signalNumber, &action, nullptr);
    }
  }

#ifndef QT_NO_SESSIONMANAGER
  if (qGuiApp != nullptr) {
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, qGuiApp,
                     [](QSessionManager&) { RunSessionEndHandler(); });
  }
#endif
}

}  // namespace sarvento
