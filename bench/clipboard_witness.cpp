// Helper of the capture benchmark (bench/capture.py), not a benchmark itself: an idle X client that
// appends "<CLOCK_MONOTONIC ns> owner-changed" to the file given as its argument each time the
// clipboard gets a new owner. Qt learns of the owner change from an XFixes event and reads no data
// for it, so the time is that of the change itself plus one event delivery.
#include <QClipboard>
#include <QGuiApplication>
#include <cstdio>
#include <ctime>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s LOGFILE\n", argv[0]);
    return 2;
  }
  FILE* log = std::fopen(argv[1], "a");
  if (log == nullptr) {
    return 1;
  }
  QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, &app, [log](QClipboard::Mode mode) {
    if (mode != QClipboard::Clipboard) {
      return;
    }
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    std::fprintf(log, "%lld owner-changed\n", static_cast<long long>(ts.tv_sec) * 1000000000 + ts.tv_nsec);
    std::fflush(log);
  });
  std::fprintf(log, "0 ready\n");
  std::fflush(log);
  return QGuiApplication::exec();
}
