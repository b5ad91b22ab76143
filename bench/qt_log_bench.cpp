// The history log with a 100 MiB log, in-process on the offscreen platform: scrolling repaints (by
// logical lines through the scroll bar, and by wrapped rows through Page Down in one 100 MiB line),
// a line added while the view follows the end, and Ctrl+A with the copy key. The repaint and the Page
// Down are measured with ASCII text and with mixed-script text (CJK, emoji, right-to-left), the Page
// Down also in a line of right-to-left text alone.
//
// Baselines: the same repaint with a 1 KiB log shows whether the size of the log costs anything; the
// copy is against a memcpy of the 100 MiB, the least that handing the bytes on can cost.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFont>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "clipboard/clipboard.h"
#include "qt_bench_app.h"
#include "widgets/memo.h"

namespace {

using namespace sarvento;
using namespace sarvento::bench;

constexpr std::size_t kBig = std::size_t{100} << 20;
constexpr std::size_t kSmall = 1024;

// A shown 800 x 600 log holding `text`, in the program's default font.
std::unique_ptr<TMemo> MakeLog(std::string text) {
  auto memo = std::make_unique<TMemo>();
  // The font the program gives its log: the display font's family at its default size.
  QFont font = memo->font();
  font.setFamily(QStringLiteral("Courier New"));
  font.setPointSize(8);
  memo->setFont(font);
  memo->resize(800, 600);
  memo->show();
  memo->Add(TSharedText(std::move(text)));
  QCoreApplication::processEvents();
  return memo;
}

void Key(TMemo& memo, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QCoreApplication::sendEvent(&memo, &press);
}

// Painted into an image: the offscreen platform's windows are never exposed.
void Render(TMemo& memo, QImage& target) {
  memo.viewport()->render(&target);
}

// Each iteration scrolls the log to a pseudo-random place and paints the view there.
void ScrollRepaint(benchmark::State& state, std::string text) {
  auto memo = MakeLog(std::move(text));
  QScrollBar* bar = memo->verticalScrollBar();
  QImage target(memo->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  std::uint32_t position = 12345;
  for (auto _ : state) {
    position = position * 1103515245u + 12345u;
    bar->setValue(bar->maximum() > 0 ? static_cast<int>(position % static_cast<std::uint32_t>(bar->maximum()))
                                     : 0);
    Render(*memo, target);
  }
  state.counters["lines"] = static_cast<double>(memo->LineCount());
}

void BM_LogScrollRepaint(benchmark::State& state) {
  ScrollRepaint(state, LogText(static_cast<std::size_t>(state.range(0)), 3));
}

// Each iteration goes a page further down the log's one long line and paints it.
void PageDown(benchmark::State& state, std::string text) {
  auto memo = MakeLog(std::move(text));
  Key(*memo, Qt::Key_Home, Qt::ControlModifier);
  QImage target(memo->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  // A Page Down that stops going down the line would make the figure that of one page painted again.
  std::size_t cursor = 0;
  bool stopped = false;
  for (auto _ : state) {
    Key(*memo, Qt::Key_PageDown);
    Render(*memo, target);
    const std::size_t now = memo->SelectionBytes().cursor;
    stopped = stopped || now <= cursor;
    cursor = now;
  }
  if (stopped) {
    state.SkipWithError("Page Down stopped going down the line");
  }
}

// One line of 100 MiB wraps into about a million rows.
void BM_LogPageDownInOneLongLine(benchmark::State& state) {
  PageDown(state, std::string(kBig, 'x'));
}

// A short line added to a 100 MiB log whose view follows the end.
void BM_LogAddAtTheEnd(benchmark::State& state) {
  auto memo = MakeLog(LogText(kBig, 4));
  QImage target(memo->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    memo->Add("one more line of the log");
    Render(*memo, target);
  }
}

void BM_LogScrollRepaintMixed(benchmark::State& state) {
  ScrollRepaint(state, MixedText(static_cast<std::size_t>(state.range(0)), true, state.range(1) != 0));
}

void BM_LogPageDownInOneLongMixedLine(benchmark::State& state) {
  PageDown(state, MixedText(kBig, false, state.range(0) != 0));
}

// Hebrew, Arabic and digits only: a segment's start has no left-to-right letter to move back to, so
// finding it reads the most.
void BM_LogPageDownInOneLongRightToLeftLine(benchmark::State& state) {
  const std::string piece =
      "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD8\xA7\xD9\x84\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 123 ";
  std::string text;
  text.reserve(kBig);
  while (text.size() + piece.size() <= kBig) {
    text += piece;
  }
  text.resize(kBig, ' ');
  PageDown(state, std::move(text));
}

void BM_LogSelectAllAndCopy(benchmark::State& state) {
  auto memo = MakeLog(LogText(kBig, 5));
  for (auto _ : state) {
    Key(*memo, Qt::Key_A, Qt::ControlModifier);
    Key(*memo, Qt::Key_C, Qt::ControlModifier);
  }
  if (Clipboard().AsText().size() != kBig) {
    state.SkipWithError("the copy did not put the whole log on the clipboard");
  }
  Clipboard().SetAsText("");
}

// The selected bytes alone, without the clipboard: what the copy costs the log itself.
void BM_LogSelectedTextOfAll(benchmark::State& state) {
  auto memo = MakeLog(LogText(kBig, 6));
  memo->SelectAll();
  for (auto _ : state) {
    benchmark::DoNotOptimize(memo->SelectedText().size());
  }
}

void BM_Memcpy100MiB(benchmark::State& state) {
  const std::string text = LogText(kBig, 1);
  std::vector<char> copy(text.size(), 1);
  for (auto _ : state) {
    std::memcpy(copy.data(), text.data(), text.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_LogScrollRepaint)->Arg(kSmall)->Arg(kBig)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogScrollRepaintMixed)
    ->Args({kSmall, 0})
    ->Args({kBig, 0})
    ->Args({kBig, 1})
    ->ArgNames({"bytes", "emoji"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogPageDownInOneLongLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogPageDownInOneLongMixedLine)->Arg(0)->Arg(1)->ArgName("emoji")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogPageDownInOneLongRightToLeftLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogAddAtTheEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy100MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogSelectedTextOfAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogSelectAllAndCopy)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv);
}
