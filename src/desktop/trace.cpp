#include "desktop/trace.h"

#if defined(SARVENTO_TRACE)

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace sarvento::trace {

namespace {

std::int64_t Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
}

int File() {
  static const int fd = [] {
    const char* path = std::getenv("SARVENTO_TRACE_FILE");
    return path != nullptr && *path != '\0' ? open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600)
                                            : -1;
  }();
  return fd;
}

// Waits for the first paint of anything in one window, then for the turn of the event loop after it:
// by then the painted content has been flushed to the window system.
class FirstPaintWatch : public QObject {
 public:
  explicit FirstPaintWatch(QWidget* window) : window_(window) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType() && !window_.isNull() &&
        static_cast<QWidget*>(watched)->window() == window_) {
      qApp->removeEventFilter(this);
      QTimer::singleShot(0, this, [this] {
        Event("first-paint");
        deleteLater();
      });
    }
    return false;
  }

 private:
  QPointer<QWidget> window_;
};

}  // namespace

void Event(const char* name, std::int64_t value) {
  const int fd = File();
  if (fd < 0) {
    return;
  }
  char line[128];
  const int n = std::snprintf(line, sizeof line, "%lld %s %lld\n", static_cast<long long>(Now()), name,
                              static_cast<long long>(value));
  if (n > 0) {
    // One write per line, appended whole: the reader polls the file while the program runs.
    [[maybe_unused]] const ssize_t written = write(fd, line, static_cast<std::size_t>(n));
  }
}

void WatchFirstPaint(QWidget* window) {
  if (File() < 0 || window == nullptr) {
    return;
  }
  qApp->installEventFilter(new FirstPaintWatch(window));
}

void StartEventLoopWatch() {
  if (File() < 0) {
    return;
  }
  QTimer::singleShot(0, qApp, [] { Event("loop-start"); });
  if (std::getenv("SARVENTO_TRACE_TICKS") == nullptr) {
    return;
  }
  auto* timer = new QTimer(qApp);
  timer->setTimerType(Qt::PreciseTimer);
  timer->setInterval(10);
  auto last = std::make_shared<std::int64_t>(Now());
  QObject::connect(timer, &QTimer::timeout, timer, [last] {
    const std::int64_t now = Now();
    if (now - *last > 20000000) {
      Event("tick-gap", now - *last);
    }
    *last = now;
  });
  timer->start();
}

}  // namespace sarvento::trace

#endif
