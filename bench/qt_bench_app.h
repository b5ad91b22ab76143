// The program in-process for the qt_* benchmarks: the application on the offscreen platform (whose
// clipboard lives in this process), the forms created on a temporary settings directory with the given
// settings, and helpers for clocks and resident memory.
#pragma once

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include <unistd.h>

#include "app/application.h"
#include "app/mainwindow.h"
#include "core/allocator.h"

namespace sarvento::bench {

// Makes the process's QApplication on the offscreen platform (unless another platform is asked for),
// the allocator set as the program sets it.
inline std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv) {
  KeepLargeBlocksMapped();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  return std::make_unique<QApplication>(argc, argv);
}

// A benchmark program's main: the benchmarks given on the command line, in the application.
inline int RunBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  auto app = MakeApplication(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// The forms on a private settings directory; `settings` is the text of the settings file's
// [General] section (a font name keeps the first-run dialog away).
class Forms {
 public:
  explicit Forms(const std::string& settings) {
    const std::filesystem::path dir(dir_.path().toStdString());
    std::ofstream(dir / "sarvento.ini") << "[General]\nFontName=Courier New\n" << settings;
    CreateForms(dir, "/usr/bin/sarvento");
    FormBases->show();
    QCoreApplication::processEvents();
  }
  ~Forms() { DestroyForms(); }
  Forms(const Forms&) = delete;
  Forms& operator=(const Forms&) = delete;

 private:
  QTemporaryDir dir_;
};

// A control or menu entry of the main window, found by its object name.
template <typename T = QAction>
T* Control(const char* name) {
  return FormBases->findChild<T*>(QString::fromLatin1(name));
}

inline double Seconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
inline double WallSeconds() {
  return Seconds(CLOCK_MONOTONIC);
}
inline double CpuSeconds() {
  return Seconds(CLOCK_PROCESS_CPUTIME_ID);
}

// Resident memory of this process in bytes.
inline std::int64_t ResidentBytes() {
  long pages = 0;
  long resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
      resident = 0;
    }
    std::fclose(statm);
  }
  return static_cast<std::int64_t>(resident) * sysconf(_SC_PAGESIZE);
}

// A log-like text of exactly `size` bytes, different for every seed.
inline std::string LogText(std::size_t size, std::uint32_t seed) {
  static const char* const kWords[] = {"error",  "info", "warn", "the",     "clipboard", "window", "value",
                                       "0x1F3A", "4096", "from", "queue",   "id",        "done",   "retry",
                                       "user",   "GET",  "ok",   "session", "Sarvento",  "cache"};
  std::mt19937 rng(seed);
  std::uniform_int_distribution<std::size_t> word(0, std::size(kWords) - 1);
  std::uniform_int_distribution<int> words(4, 15);
  std::string text = "capture " + std::to_string(seed) + "\n";
  text.reserve(size + 128);
  while (text.size() < size) {
    for (int i = words(rng); i > 0; --i) {
      text += kWords[word(rng)];
      text += ' ';
    }
    text.back() = '\n';
  }
  text.resize(size);
  return text;
}

// Puts bytes of one MIME type on the clipboard, in one change; the program captures it at once.
inline void PutOnClipboard(const char* mimeType, const QByteArray& bytes) {
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(mimeType), bytes);
  QGuiApplication::clipboard()->setMimeData(data);
  QCoreApplication::processEvents();
}

// One figure line; bench/run-all collects them from the file named by SARVENTO_FIGURES.
inline void Figure(const char* number, const std::string& what, const std::string& measured,
                   const std::string& baseline, const std::string& ratio, const std::string& goal, bool met) {
  const std::string line = std::string("FIGURE ") + number + " | " + what + " | " + measured + " | " +
                           baseline + " | " + ratio + " | " + goal + " | " + (met ? "met" : "NOT met") + "\n";
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
  if (const char* path = std::getenv("SARVENTO_FIGURES"); path != nullptr && *path != '\0') {
    if (FILE* file = std::fopen(path, "a")) {
      std::fputs(line.c_str(), file);
      std::fclose(file);
    }
  }
}

inline std::string Format(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// Text as people write it, in lines of about 100 bytes (or one line) up to `size` bytes: CJK, Hangul,
// Hebrew and Arabic, a combining accent, among Latin; with `emoji`, also an emoji with a skin tone, a
// family and a flag in every piece, which the colour emoji font makes the dearest to lay out and draw.
inline std::string MixedText(std::size_t size, bool lines, bool emoji) {
  static const std::string kScripts =
      "line \xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97 \xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 abc de "
      "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD8\xA7\xD9\x84\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 e\xCC\x81 123 "
      "the quick brown fox";
  static const std::string kEmoji =
      "line \xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97 \xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 "
      "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D"
      "\xF0\x9F\x91\xA7 \xF0\x9F\x87\xAF\xF0\x9F\x87\xB5 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D "
      "\xD8\xA7\xD9\x84\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 e\xCC\x81 123";
  const std::string& piece = emoji ? kEmoji : kScripts;
  std::string text;
  text.reserve(size);
  while (text.size() + piece.size() + 1 <= size) {
    text += piece;
    text += lines ? '\n' : ' ';
  }
  text.resize(size, 'x');
  return text;
}

}  // namespace sarvento::bench
