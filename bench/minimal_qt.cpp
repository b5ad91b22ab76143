// The start-up baseline: a minimal Qt 6 Widgets program that shows one empty tool window of the
// program's default size. It records its first paint the way the program's trace build does
// (src/desktop/trace.cpp): when the event loop turns after the window's first paint, the time goes
// to the file named by SARVENTO_TRACE_FILE as "<CLOCK_MONOTONIC ns> first-paint -1".
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

class FirstPaintWatch : public QObject {
 public:
  explicit FirstPaintWatch(QWidget* window) : window_(window) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == window_) {
      qApp->removeEventFilter(this);
      QTimer::singleShot(0, this, [] {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        if (FILE* file = std::fopen(std::getenv("SARVENTO_TRACE_FILE"), "a")) {
          std::fprintf(file, "%lld first-paint -1\n",
                       static_cast<long long>(ts.tv_sec) * 1000000000 + ts.tv_nsec);
          std::fclose(file);
        }
      });
    }
    return false;
  }

 private:
  QWidget* window_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window(nullptr, Qt::Tool);
  window.resize(100, 32);
  if (std::getenv("SARVENTO_TRACE_FILE") != nullptr) {
    app.installEventFilter(new FirstPaintWatch(&window));
  }
  window.show();
  return QApplication::exec();
}
