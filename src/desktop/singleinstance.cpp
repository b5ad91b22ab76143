#include "desktop/singleinstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <cerrno>

namespace sarvento {

namespace {

constexpr QByteArrayView kActivate = "activate\n";
// How long a start waits for the running instance to take its request. A local socket connects at
// once while the running program lives, even when it is busy: this bounds only a dying one.
constexpr int kWaitMs = 2000;

// An exclusive lock on a file, held while it lives. flock writes nothing to the file (a program run
// with a file-size limit of zero may still start) and ends with the process, so a crash never leaves a
// lock behind.
class TFileLock {
 public:
  explicit TFileLock(const QString& path)
      : fd_(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600)) {}
  ~TFileLock() {
    if (fd_ >= 0) {
      ::close(fd_);  // releases the lock
    }
  }
  TFileLock(const TFileLock&) = delete;
  TFileLock& operator=(const TFileLock&) = delete;

  // Waits at most timeoutMs for the lock; true once held.
  bool Acquire(int timeoutMs) {
    if (fd_ < 0) {
      return false;
    }
    for (int waited = 0;; waited += kStepMs) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        return true;
      }
      if (errno != EWOULDBLOCK || waited >= timeoutMs) {
        return false;
      }
      QThread::msleep(kStepMs);
    }
  }

 private:
  static constexpr int kStepMs = 10;
  int fd_;
};

QString SafeForFileName(QString text) {
  static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
  return text.replace(unsafe, QStringLiteral("_"));
}

}  // namespace

QString TSingleInstance::DisplayKey() {
  const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
  QString display = qEnvironmentVariable(wayland ? "WAYLAND_DISPLAY" : "DISPLAY");
  if (wayland && display.isEmpty()) {
    display = QStringLiteral("wayland-0");
  }
  if (!wayland) {
    // ":0" and ":0.0" are the same server; the screen number does not make another desktop.
    static const QRegularExpression screen(QStringLiteral("\\.[0-9]+$"));
    display.remove(screen);
  }
  return SafeForFileName(display);
}

TSingleInstance::TSingleInstance(const QString& name, QObject* parent) : QObject(parent) {
  // The runtime directory is the user's own (mode 0700; Qt makes one so where the session has none),
  // so neither another user's program nor a squatter can answer in this one's place.
  const QString directory = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  path_ = directory + QLatin1Char('/') + SafeForFileName(name) + QLatin1Char('-') + DisplayKey() +
          QStringLiteral(".instance");
}

TSingleInstance::~TSingleInstance() = default;

bool TSingleInstance::Claim() {
  if (server_ != nullptr) {
    return true;
  }
  // Two programs started together must not both find no one and both listen: the check and the
  // listen happen under a lock.
  TFileLock lock(path_ + QStringLiteral(".lock"));
  const bool locked = lock.Acquire(kWaitMs);

  QLocalSocket probe;
  probe.connectToServer(path_);
  if (probe.waitForConnected(kWaitMs)) {
    probe.write(kActivate.data(), kActivate.size());
    probe.waitForBytesWritten(kWaitMs);
    probe.disconnectFromServer();
    return false;
  }
  if (!locked) {
    return true;  // nobody answers, and the lock cannot be had: run without answering later starts
  }
  // Nobody listens: what is there is left from an instance that ended without removing it.
  QLocalServer::removeServer(path_);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(path_)) {
    delete server_;
    server_ = nullptr;
    return true;
  }
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* client = server_->nextPendingConnection()) {
      connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
      connect(client, &QLocalSocket::readyRead, this, [this, client] {
        // Anything but the one request is ignored; a request is a line, read whole once it is in.
        if (!client->canReadLine()) {
          if (client->bytesAvailable() > 64) {
            client->abort();
          }
          return;
        }
        const QByteArray line = client->readLine(64);
        client->abort();
        if (line == kActivate.toByteArray()) {
          emit ActivationRequested();
        }
      });
    }
  });
  return true;
}

}  // namespace sarvento
