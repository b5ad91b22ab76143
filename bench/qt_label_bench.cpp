// The display label alone with a 100 MiB caption, in-process on the offscreen platform: the caption's
// first paint (the caption set, then an 800 x 600 view of it drawn), which must not wait for the
// whole text to be indexed or measured, and how long the worker then takes until the label knows the
// whole text (its index, and for text that is not all ASCII its lines' widths). ASCII text and
// mixed-script text (CJK, Hangul, Hebrew, Arabic, a combining accent among Latin), in lines and as one
// line; and a repaint at a random place of one 100 MiB line.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <algorithm>
#include <cstdint>
#include <string>

#include "qt_bench_app.h"
#include "widgets/label.h"

namespace {

using namespace sarvento;
using namespace sarvento::bench;

constexpr std::size_t kBig = std::size_t{100} << 20;

// 100 MiB of ASCII or mixed-script text, in lines of about 100 bytes or as one line.
TSharedText Caption(bool mixed, bool lines) {
  std::string bytes = mixed ? MixedText(kBig, lines, false) : LogText(kBig, 7);
  if (!lines && !mixed) {
    for (char& c : bytes) {
      c = c == '\n' ? ' ' : c;
    }
  }
  return TSharedText(std::move(bytes));
}

// The label in the program's display font.
void UseDisplayFont(TLabel& label) {
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  label.setFont(font);
}

// Args: mixed scripts (0 or 1), in lines (1) or one line (0).
void BM_LabelFirstPaint(benchmark::State& state) {
  const TSharedText text = Caption(state.range(0) != 0, state.range(1) != 0);
  TLabel label;
  UseDisplayFont(label);
  QImage target(800, 600, QImage::Format_ARGB32_Premultiplied);
  double whole = 0;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    label.SetCaption(text);
    label.render(&target, QPoint(), QRegion(0, 0, 800, 600));
    state.PauseTiming();
    // The whole text known: waited for here, so that no worker of one iteration runs into the next.
    benchmark::DoNotOptimize(label.LineCount());
    label.sizeHint();
    whole += static_cast<double>(clock.nsecsElapsed()) / 1e6;
    label.SetCaption(std::string("x"));
    state.ResumeTiming();
  }
  state.counters["whole_ms"] = whole / static_cast<double>(state.iterations());
}

// A repaint of an 800 x 600 view at a random place of one 100 MiB line (arg: mixed scripts), the
// label known whole: each view lays out the segments it has not laid out before.
void BM_LabelRepaintInOneLine(benchmark::State& state) {
  TLabel label;
  UseDisplayFont(label);
  label.SetCaption(Caption(state.range(0) != 0, false));
  benchmark::DoNotOptimize(label.LineCount());
  QCoreApplication::processEvents();
  QImage target(800, 600, QImage::Format_ARGB32_Premultiplied);
  std::uint32_t position = 12345;
  const auto range = static_cast<std::uint32_t>(std::max(1, label.width() - 800));
  for (auto _ : state) {
    position = position * 1103515245u + 12345u;
    label.render(&target, QPoint(), QRegion(static_cast<int>(position % range), 0, 800, 600));
    QCoreApplication::processEvents();  // the size the segments laid out give
  }
}

BENCHMARK(BM_LabelRepaintInOneLine)->ArgName("mixed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A repaint of an 800 x 600 view at a random place of a line of Arabic words and digits, `bytes`
// long, between left-to-right words: one right-to-left run over many segments, drawn as Qt draws the
// whole line (its parts mirrored within the run). The first repaint is timed with the rest.
void BM_LabelRepaintInARightToLeftLine(benchmark::State& state) {
  const std::string words =
      "\xD8\xA7\xD9\x84\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD8\xB9\xD9\x84\xD9\x8A\xD9\x83\xD9\x85 123 ";
  std::string line = "left to right ";
  while (line.size() < static_cast<std::size_t>(state.range(0))) {
    line += words;
  }
  line += "and left to right again";
  TLabel label;
  UseDisplayFont(label);
  label.SetCaption(TSharedText(std::move(line)));
  QImage target(800, 600, QImage::Format_ARGB32_Premultiplied);
  std::uint32_t position = 12345;
  for (auto _ : state) {
    const auto range = static_cast<std::uint32_t>(std::max(1, label.width() - 800));
    position = position * 1103515245u + 12345u;
    label.render(&target, QPoint(), QRegion(static_cast<int>(position % range), 0, 800, 600));
    QCoreApplication::processEvents();
  }
}

BENCHMARK(BM_LabelRepaintInARightToLeftLine)
    ->ArgName("bytes")
    ->Arg(100 << 10)
    ->Arg(4 << 20)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_LabelFirstPaint)
    ->ArgNames({"mixed", "lines"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv);
}
