// Figures 10 to 12: what the compressed history costs and how fast its log still is, in-process on
// the offscreen platform (whose clipboard lives in this process).
//
// Figure 10: 200 captures of distinct 1 MiB texts like those people copy (bench/realistic_text.h: log
// lines, source code and prose), and 200 of random bytes; the resident growth against the text held by
// the log and the list, read once the log's worker has compressed what it was given and packed it again
// (what the user's idle minutes do).
// Figure 11: a simulated week: 20,000 captures of 1 to 200 KiB of that text (about 2 GiB), with a table
// of the resident size every 2,000 captures, the resident size at the end, and the longest turn of the
// event loop for one capture (the write to the clipboard, the capture and the events that follow).
// Figure 12: a shown 800 x 600 log of 1 GiB of that text: repaints after a move of the scroll bar to a
// place whose block is not decompressed (cold) and the same repaint again (cached), Page Down, Ctrl+End
// and a line added while the view follows the end; Ctrl+A with the copy key, with the memory it takes.
// The views are measured once every block has had its first pass, while the worker may still pack
// them again: the busiest the store gets while the user scrolls.
//
// Options: --texts N (default 200), --captures N (default 20000), --log-mib N (default 1024);
// --settle-rows 1 lets the worker finish both its passes before each row of the week's table, as the
// idle hours between a real week's copies do (the captures come as fast as they can otherwise).
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <malloc.h>

#include "app/history.h"
#include "clipboard/clipboard.h"
#include "qt_bench_app.h"
#include "realistic_text.h"
#include "widgets/memo.h"

namespace {

using namespace sarvento;
using namespace sarvento::bench;

constexpr double kMiB = 1024.0 * 1024.0;

double MiB(double bytes) {
  return bytes / kMiB;
}

// Lets the log's worker finish what it was given, both its passes, as it does while the user is away.
void Settle() {
  Control<TMemo>("Memo1")->Store().WaitSettled();
  QCoreApplication::processEvents();
}

// The resident pages that are mapped files (fonts, libraries): the system may drop and read them again,
// and text the fonts had not drawn yet brings more in.
std::int64_t FileBackedBytes() {
  std::int64_t kib = 0;
  if (FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
      long value = 0;
      if (std::sscanf(line, "RssFile: %ld kB", &value) == 1) {
        kib = value;
      }
    }
    std::fclose(status);
  }
  return kib * 1024;
}

void TextFigure(int texts, bool random) {
  TTextGenerator generator(random ? 77 : 42);
  std::vector<std::string> inputs;
  inputs.reserve(static_cast<std::size_t>(texts));
  for (int i = 0; i < texts; ++i) {
    inputs.push_back(random ? generator.Make(TTextKind::kRandom, std::size_t{1} << 20)
                            : generator.Mixed(std::size_t{1} << 20));
  }
  Forms forms("MaxListItems=5\nIncludeDateTime=1\n");
  Clipboard().SetAsText("warm-up");
  QCoreApplication::processEvents();
  FormBases->ClearHistory1Click();
  malloc_trim(0);
  const std::int64_t before = ResidentBytes();
  const std::int64_t fileBefore = FileBackedBytes();
  for (const std::string& text : inputs) {
    Clipboard().SetAsText(text);
    QCoreApplication::processEvents();
  }
  Clipboard().SetAsText("");  // the last input leaves the clipboard; the empty text adds an entry of its own
  Settle();
  const std::int64_t growth = ResidentBytes() - before;
  const TTextStore::TStats stats = Control<TMemo>("Memo1")->Store().Stats();
  double held = static_cast<double>(stats.bytes);  // every entry text and its line break
  for (int i = 0; i < Control<THistoryList>("ListBox1")->count(); ++i) {
    held += static_cast<double>(Control<THistoryList>("ListBox1")->Entry(i)->StoredText().size());
  }
  const double ratio = static_cast<double>(growth) / held;
  std::printf(
      "%d captures of 1 MiB of %s: resident %.1f -> %.1f MiB, growth %.1f MiB (of it file pages such as "
      "fonts "
      "%.1f MiB), store %.1f MiB compressed to %.1f MiB\n",
      texts, random ? "random bytes" : "realistic text", MiB(static_cast<double>(before)),
      MiB(static_cast<double>(before + growth)), MiB(static_cast<double>(growth)),
      MiB(static_cast<double>(FileBackedBytes() - fileBefore)), MiB(static_cast<double>(stats.bytes)),
      MiB(static_cast<double>(stats.compressed)));
  const double goal = random ? 1.05 : 0.25;
  Figure("10",
         std::to_string(texts) + " captures of distinct 1 MiB " +
             (random ? "random bytes (incompressible)" : "realistic texts (logs, code, prose)") +
             ", limit 5: resident growth",
         Format("%.1f MiB", MiB(static_cast<double>(growth))),
         Format("text held by log and list %.1f MiB", MiB(held)), Format("%.3f x", ratio),
         Format("<= %.2f x", goal), ratio <= goal);
}

void WeekFigure(int captures, bool settleRows) {
  Forms forms("MaxListItems=100\nIncludeDateTime=1\n");
  Clipboard().SetAsText("warm-up");
  QCoreApplication::processEvents();
  FormBases->ClearHistory1Click();
  malloc_trim(0);
  const std::int64_t before = ResidentBytes();
  TTextGenerator generator(7);
  double longest = 0;
  double copied = 0;
  std::printf("%10s %12s %14s %14s %12s %12s %12s\n", "captures", "text MiB", "resident MiB",
              "compressed MiB", "raw blocks", "to repack", "longest ms");
  std::printf("%10d %12.1f %14.1f %14.1f %12d %12d %12.1f\n", 0, 0.0, MiB(static_cast<double>(before)), 0.0,
              0, 0, 0.0);
  for (int i = 1; i <= captures; ++i) {
    const std::size_t size = (std::size_t{1} << 10) + generator.Rng()() % (std::size_t{199} << 10);
    const std::string text = generator.Mixed(size);
    copied += static_cast<double>(size);
    const double start = WallSeconds();
    Clipboard().SetAsText(text);
    QCoreApplication::processEvents();
    longest = std::max(longest, WallSeconds() - start);
    if (i % 2000 == 0) {
      if (settleRows) {
        Settle();  // as the idle hours of a real week would
      }
      const TTextStore::TStats stats = Control<TMemo>("Memo1")->Store().Stats();
      std::printf("%10d %12.1f %14.1f %14.1f %12zu %12zu %12.1f\n", i, MiB(copied),
                  MiB(static_cast<double>(ResidentBytes())), MiB(static_cast<double>(stats.compressed)),
                  stats.rawBlocks, stats.unsettledBlocks, longest * 1e3);
      std::fflush(stdout);
    }
  }
  const double settleStart = WallSeconds();
  Settle();
  const std::int64_t end = ResidentBytes();
  std::printf(
      "settled after %.1f s more: resident %.1f MiB (growth %.1f MiB), compressed %.1f MiB, for %.1f MiB "
      "copied\n",
      WallSeconds() - settleStart, MiB(static_cast<double>(end)), MiB(static_cast<double>(end - before)),
      MiB(static_cast<double>(Control<TMemo>("Memo1")->Store().Stats().compressed)), MiB(copied));
  Figure(
      "11",
      std::to_string(captures) + " captures of 1-200 KiB realistic text (a week): resident size at the end",
      Format("%.1f MiB", MiB(static_cast<double>(end))), Format("text copied %.0f MiB", MiB(copied)),
      Format("%.3f x", static_cast<double>(end) / copied), "<= 300 MiB",
      MiB(static_cast<double>(end)) <= 300);
  Figure("11", "the same: longest event-loop turn of one capture", Format("%.1f ms", longest * 1e3), "-", "-",
         "<= 50 ms", longest <= 0.050);
}

void Key(TMemo& memo, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QCoreApplication::sendEvent(&memo, &press);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void ViewFigure(int logMiB) {
  TMemo memo;
  memo.resize(800, 600);
  memo.show();
  TTextGenerator generator(9);
  for (int i = 0; i < logMiB; ++i) {
    memo.Add(generator.Mixed(std::size_t{1} << 20));
  }
  memo.Store().WaitIdle();
  QCoreApplication::processEvents();
  malloc_trim(0);
  const TTextStore::TStats stats = memo.Store().Stats();
  std::printf("log of %d MiB, %zu lines: compressed to %.1f MiB, resident %.1f MiB\n", logMiB,
              memo.LineCount(), MiB(static_cast<double>(stats.compressed)),
              MiB(static_cast<double>(ResidentBytes())));
  QScrollBar* bar = memo.verticalScrollBar();
  QImage target(memo.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  std::vector<double> cold;
  std::vector<double> cached;
  std::vector<double> pageDown;
  std::uint32_t position = 12345;
  for (int i = 0; i < 60; ++i) {
    position = position * 1103515245u + 12345u;
    const double start = WallSeconds();
    bar->setValue(static_cast<int>(position % static_cast<std::uint32_t>(std::max(1, bar->maximum()))));
    memo.viewport()->render(&target);
    const double middle = WallSeconds();
    memo.viewport()->render(&target);
    const double end = WallSeconds();
    Key(memo, Qt::Key_PageDown);
    memo.viewport()->render(&target);
    pageDown.push_back(WallSeconds() - end);
    cold.push_back(middle - start);
    cached.push_back(end - middle);
  }
  double ctrlEnd = 0;
  {
    Key(memo, Qt::Key_Home, Qt::ControlModifier);
    const double start = WallSeconds();
    Key(memo, Qt::Key_End, Qt::ControlModifier);
    memo.viewport()->render(&target);
    ctrlEnd = WallSeconds() - start;
  }
  std::vector<double> add;
  for (int i = 0; i < 50; ++i) {
    const double start = WallSeconds();
    memo.Add("one more line of the log");
    memo.viewport()->render(&target);
    add.push_back(WallSeconds() - start);
  }
  const double worstCold = *std::max_element(cold.begin(), cold.end());
  const std::string size = std::to_string(logMiB) + " MiB log";
  Figure("12", "scroll repaint anywhere in a " + size + ", block not decompressed (worst of 60)",
         Format("%.2f ms", worstCold * 1e3), Format("median %.2f ms", Median(cold) * 1e3), "-", "<= 16 ms",
         worstCold <= 0.016);
  const double worstCached = *std::max_element(cached.begin(), cached.end());
  Figure("12", "the same repaint again, block cached (worst of 60)", Format("%.2f ms", worstCached * 1e3),
         Format("median %.2f ms", Median(cached) * 1e3), "-", "<= 2 ms", worstCached <= 0.002);
  Figure("12", "Page Down and repaint, " + size + " (median of 60)",
         Format("%.2f ms", Median(pageDown) * 1e3),
         Format("worst %.2f ms", *std::max_element(pageDown.begin(), pageDown.end()) * 1e3), "-", "<= 10 ms",
         Median(pageDown) <= 0.010);
  Figure("12", "Ctrl+End and repaint, " + size, Format("%.2f ms", ctrlEnd * 1e3), "-", "-", "<= 10 ms",
         ctrlEnd <= 0.010);
  Figure("12", "a line added at the end and repaint, " + size + " (median of 50)",
         Format("%.2f ms", Median(add) * 1e3),
         Format("worst %.2f ms", *std::max_element(add.begin(), add.end()) * 1e3), "-", "<= 1 ms",
         Median(add) <= 0.001);

  // Ctrl+A and the copy key: the whole log is put together once and handed to the clipboard, which
  // keeps its own copy as the clipboard's content.
  malloc_trim(0);
  const std::int64_t before = ResidentBytes();
  const double start = WallSeconds();
  Key(memo, Qt::Key_A, Qt::ControlModifier);
  Key(memo, Qt::Key_C, Qt::ControlModifier);
  const double took = WallSeconds() - start;
  const std::int64_t after = ResidentBytes();
  const std::size_t copiedBytes = Clipboard().AsText().size();
  Clipboard().SetAsText("");
  QCoreApplication::processEvents();
  malloc_trim(0);
  const std::int64_t released = ResidentBytes();
  std::printf(
      "Ctrl+A Ctrl+C: %.0f ms; resident +%.1f MiB while the clipboard holds the copy of %.1f MiB, "
      "+%.1f MiB once another text replaced it\n",
      took * 1e3, MiB(static_cast<double>(after - before)), MiB(static_cast<double>(copiedBytes)),
      MiB(static_cast<double>(released - before)));
  Figure("12", "Ctrl+A Ctrl+C of the " + size + ": resident growth while the clipboard holds it",
         Format("%.1f MiB", MiB(static_cast<double>(after - before))),
         Format("the log %.1f MiB", MiB(static_cast<double>(copiedBytes))),
         Format("%.2f x", static_cast<double>(after - before) / static_cast<double>(copiedBytes)),
         "stated (the clipboard's own copy)", true);
}

}  // namespace

int main(int argc, char** argv) {
  int texts = 200;
  int captures = 20000;
  int logMiB = 1024;
  bool settleRows = false;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--texts") == 0) {
      texts = std::atoi(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--captures") == 0) {
      captures = std::atoi(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--settle-rows") == 0) {
      settleRows = std::atoi(argv[i + 1]) != 0;
    } else if (std::strcmp(argv[i], "--log-mib") == 0) {
      logMiB = std::atoi(argv[i + 1]);
    }
  }
  auto app = MakeApplication(argc, argv);
  if (texts > 0) {
    TextFigure(texts, false);
    TextFigure(texts, true);
  }
  if (captures > 0) {
    WeekFigure(captures, settleRows);
  }
  if (logMiB > 0) {
    ViewFigure(logMiB);
  }
  return 0;
}
