// Helper of the capture benchmark (bench/capture.py), not a benchmark itself:
//   picture_tool make OUT.png SEED      writes a 3840 x 2160 screenshot-like PNG
//   picture_tool decode FILE.png REPS   prints the median time QImage takes to decode the PNG from
//                                       memory, as "decode_ms <wall> cpu_ms <cpu>"
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "screenshot.h"

namespace {

double Seconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Takes its own copy to sort, so the caller's order stays. An even count gives the upper middle
// value: of four, index 2, the third smallest. The list must not be empty.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come before the application object, which loads the platform plugin as it is
  // constructed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QGuiApplication app(argc, argv);
  if (argc == 4 && std::string_view(argv[1]) == "make") {
    const QImage image = sarvento::bench::ScreenshotLikeImage(static_cast<std::uint32_t>(std::atoi(argv[3])));
    QImageWriter writer(QString::fromLocal8Bit(argv[2]), "png");
    return writer.write(image) ? 0 : 1;
  }
  if (argc == 4 && std::string_view(argv[1]) == "decode") {
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::ReadOnly)) {
      return 1;
    }
    // Read once, ahead of the clocks, so that file access stays out of the times.
    const QByteArray bytes = file.readAll();
    std::vector<double> wall;
    std::vector<double> cpu;
    // At least one pass, even for a REPS of 0 or a non-number, so Median always gets a value.
    for (int i = 0; i < std::max(1, std::atoi(argv[3])); ++i) {
      const double w0 = Seconds(CLOCK_MONOTONIC);
      const double c0 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
      // A new buffer and reader for each pass, since reading moves the position to the end of the
      // data.
      QBuffer buffer;
      buffer.setData(bytes);
      buffer.open(QIODevice::ReadOnly);
      QImageReader reader(&buffer, "png");
      QImage image;
      if (!reader.read(&image) || image.isNull()) {
        return 1;
      }
      // CPU time counts all threads of the process, so it can exceed the wall time.
      cpu.push_back(Seconds(CLOCK_PROCESS_CPUTIME_ID) - c0);
      wall.push_back(Seconds(CLOCK_MONOTONIC) - w0);
    }
    std::printf("decode_ms %.3f cpu_ms %.3f\n", Median(wall) * 1e3, Median(cpu) * 1e3);
    return 0;
  }
  std::fprintf(stderr, "usage: %s make OUT.png SEED | decode FILE.png REPS\n", argv[0]);
  return 2;
}
