// Figure 4 (refresh without a change) and the scrolling part of figure 3, in-process on the offscreen
// platform: the program's forms with a 100 MiB clipboard text, driven through the handlers that the
// window's activation, the popup menu and the option toggles call. Base and currency conversion are
// each turned on with a 100 MiB text: the command must return at once and the event loop keep turning
// while the worker converts.
//
// Baseline of figure 4: a memcpy of the 100 MiB text into a warm buffer, the least that a refresh which
// looked at the text again would cost; the goal itself is absolute (10 ms). Baseline of the scrolling:
// the same repaint with a 1 KiB text, which shows whether the size of the text costs anything.
#include <benchmark/benchmark.h>

#include "best_time_reporter.h"

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "clipboard/clipboard.h"
#include "qt_bench_app.h"
#include "widgets/image.h"
#include "widgets/label.h"
#include "widgets/scrollbox.h"

namespace {

using namespace sarvento;
using namespace sarvento::bench;

constexpr std::size_t kBig = std::size_t{100} << 20;
constexpr std::size_t kSmall = 1024;

std::size_t clipboardSize = 0;  // the size of the text UseClipboardText put there; 0 for none

void UseClipboardText(std::size_t size, bool mixed = false) {
  // A mixed-script text is told apart from an ASCII one of the same size by its lowest bit.
  const std::size_t key = size * 2 + (mixed ? 1 : 0);
  if (clipboardSize != key) {
    Clipboard().SetAsText(mixed ? MixedText(size, true, false)
                                : LogText(size, static_cast<std::uint32_t>(size)));
    QCoreApplication::processEvents();
    clipboardSize = key;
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

// Each handler runs with the 100 MiB text on the clipboard and in the label, after one refresh: called,
// or as a menu entry's choice (the entry named). `Mixed`: the text is mixed-script (CJK, Hangul,
// Hebrew, Arabic, a combining accent among Latin) instead of ASCII.
template <void (TFormBases::*Handler)(), bool Mixed = false>
void BM_Handler(benchmark::State& state) {
  UseClipboardText(kBig, Mixed);
  FormBases->FormActivate();
  for (auto _ : state) {
    (FormBases->*Handler)();
  }
  if (Control<TLabel>("Label1")->Caption().size() != kBig) {
    state.SkipWithError("the label does not show the clipboard text");
  }
}

void BM_Entry(benchmark::State& state, const char* name) {
  UseClipboardText(kBig);
  FormBases->FormActivate();
  QAction* entry = Control(name);
  for (auto _ : state) {
    entry->trigger();
  }
  if (Control<TLabel>("Label1")->Caption().size() != kBig) {
    state.SkipWithError("the label does not show the clipboard text");
  }
}

void BM_PopupMenu1Popup(benchmark::State& state) {
  // The popup refreshes only without live updates.
  if (Control("UpdateWhenClipboardChanges1")->isChecked()) {
    Control("UpdateWhenClipboardChanges1")->trigger();
  }
  BM_Handler<&TFormBases::PopupMenu1Popup>(state);
}

// A repaint of the scroll box's visible area at a new scroll position, label at its own size.
void BM_ScrollRepaint(benchmark::State& state) {
  UseClipboardText(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
  if (Control("StretchtoFit1")->isChecked()) {
    Control("StretchtoFit1")->trigger();
  }
  QWidget* viewport = Control<TScrollBox>("ScrollBox1")->viewport();
  QScrollBar* bar = Control<TScrollBox>("ScrollBox1")->verticalScrollBar();
  // Painted into an image: the offscreen platform's windows are never exposed, so a repaint there
  // would paint nothing.
  QImage target(viewport->size(), QImage::Format_ARGB32_Premultiplied);
  std::uint32_t position = 12345;
  for (auto _ : state) {
    position = position * 1103515245u + 12345u;
    bar->setValue(bar->maximum() > 0 ? static_cast<int>(position % static_cast<std::uint32_t>(bar->maximum()))
                                     : 0);
    viewport->render(&target);
  }
  state.counters["lines"] = static_cast<double>(Control<TLabel>("Label1")->LineCount());
}

BENCHMARK(BM_Memcpy100MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Handler<&TFormBases::FormActivate>)->Name("FormActivate")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Handler<&TFormBases::FormActivate, true>)
    ->Name("FormActivate/mixed")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PopupMenu1Popup)->Name("PopupMenu1Popup")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Entry, ConvertEntireSelection1Click, "ConvertEntireSelection1")
    ->Name("ConvertEntireSelection1Click")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Entry, AlwaysonTop1Click, "AlwaysonTop1")
    ->Name("AlwaysonTop1Click")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Entry, NoTitleBar1Click, "NoTitleBar1")
    ->Name("NoTitleBar1Click")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Entry, StretchtoFit1Click, "StretchtoFit1")
    ->Name("StretchtoFit1Click")
    ->Unit(benchmark::kMillisecond);
// The label's scroll repaint with ASCII text and with mixed-script text (CJK, Hebrew, Arabic).
BENCHMARK(BM_ScrollRepaint)
    ->Args({kSmall, 0})
    ->Args({kBig, 0})
    ->Args({kBig, 1})
    ->ArgNames({"bytes", "mixed"})
    ->Unit(benchmark::kMillisecond);

struct ConversionTimes {
  double handler = 0;      // the command's own wall time: how long the window is held
  double longestTurn = 0;  // the longest event-loop turn until the converted text is shown
  // The same turn's CPU time on the GUI thread: what the turn itself cost, without the time the
  // thread waited for a core (the two cores are shared with the worker and with other work).
  double longestTurnCpu = 0;
  double longestTurnQueued = 0;  // and the time it waited for a core
  double deliveryTurn = 0;       // the turn that put the converted text in the label (wall time)
  double untilShown = 0;         // from the command to the converted text in the label
  double toggles = 0;            // CPU time of a toggle after that, both results at hand
};

double ThreadCpuSeconds() {
  return Seconds(CLOCK_THREAD_CPUTIME_ID);
}

// How long this thread has waited, runnable, for a core (the kernel's schedstat; 0 without it).
double ThreadRunQueueSeconds() {
  unsigned long long running = 0;
  unsigned long long waiting = 0;
  if (FILE* stat = std::fopen("/proc/thread-self/schedstat", "r")) {
    if (std::fscanf(stat, "%llu %llu", &running, &waiting) != 2) {
      waiting = 0;
    }
    std::fclose(stat);
  }
  return static_cast<double>(waiting) * 1e-9;
}

// The rate of the currency figures, and a log-like text of `size` bytes where about one word in
// four is an amount in its form ("$12.34", "USD 7", "-$0.50", "$1,234.56").
constexpr char kCurrencySettings[] =
    "[Currency]\nAmount1=1\nCurrency1=USD\nSymbol1=$\nLocation1=Before\n"
    "Amount2=0.92\nCurrency2=EUR\nSymbol2=\xE2\x82\xAC\nLocation2=After\n";

std::string AmountsText(std::size_t size, std::uint32_t seed) {
  static const char* const kWords[] = {"paid", "total", "for", "the", "order",    "refund",  "tax",
                                       "fee",  "to",    "id",  "at",  "shipping", "invoice", "ok"};
  std::mt19937 rng(seed);
  std::uniform_int_distribution<std::size_t> word(0, std::size(kWords) - 1);
  std::uniform_int_distribution<int> kind(0, 11);
  std::uniform_int_distribution<std::uint32_t> cents(0, 9999999);
  std::string text;
  text.reserve(size + 64);
  char amount[32];
  while (text.size() < size) {
    const int k = kind(rng);
    const std::uint32_t c = cents(rng);
    if (k == 0) {
      std::snprintf(amount, sizeof amount, "$%u.%02u", c / 100, c % 100);
      text += amount;
    } else if (k == 1) {
      std::snprintf(amount, sizeof amount, "USD %u", c / 1000);
      text += amount;
    } else if (k == 2 && c % 4 == 0) {
      std::snprintf(amount, sizeof amount, "-$%u.%02u", c / 100000, c % 100);
      text += amount;
    } else if (k == 2) {
      std::snprintf(amount, sizeof amount, "$%u,%03u.%02u", c / 100000 + 1, c / 100 % 1000, c % 100);
      text += amount;
    } else {
      text += kWords[word(rng)];
    }
    text += (k == 11) ? '\n' : ' ';
  }
  text.resize(size);
  return text;
}

// Turns a conversion on with the 100 MiB text in the label (base conversion, or currency conversion).
// A large text is converted on a worker thread, so the loop turns until the label shows the result.
ConversionTimes MeasureConversionTurnedOn(const char* entry = "BaseConversion1") {
  QAction* toggle = Control(entry);
  ConversionTimes times;
  const char* plain = Control<TLabel>("Label1")->Caption().data();
  const double start = WallSeconds();
  toggle->trigger();
  times.handler = WallSeconds() - start;
  while (Control<TLabel>("Label1")->Caption().data() == plain) {
    const double turn = WallSeconds();
    const double turnCpu = ThreadCpuSeconds();
    const double turnQueued = ThreadRunQueueSeconds();
    QCoreApplication::processEvents();
    const double wall = WallSeconds() - turn;
    if (wall > times.longestTurn) {
      times.longestTurn = wall;
      times.longestTurnCpu = ThreadCpuSeconds() - turnCpu;
      times.longestTurnQueued = ThreadRunQueueSeconds() - turnQueued;
    }
    times.deliveryTurn = wall;
  }
  times.untilShown = WallSeconds() - start;
  constexpr int kToggles = 20;
  const double cpu = CpuSeconds();
  for (int i = 0; i < kToggles; ++i) {
    toggle->trigger();
  }
  times.toggles = (CpuSeconds() - cpu) / kToggles;
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  auto app = MakeApplication(argc, argv);
  sarvento::bench::BestTimeReporter reporter;
  ConversionTimes conversion[2];  // last run, every run
  ConversionTimes currency[2];    // last amount, every amount
  {
    // Base conversion off, live updates on, a window large enough to show a screenful of lines; a
    // currency rate configured, its conversion off.
    Forms forms(std::string("Width=800\nHeight=600\nBaseConversion=0\nUpdateWhenClipboardChanges=1\n") +
                kCurrencySettings);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Base conversion toggled, in both modes: the first time it is turned on the text is converted (in
    // the every-run mode the whole of it); toggled back and forth after that, each result is shown
    // again as it was. A fresh text first, so that no earlier result is at hand.
    for (const bool everyRun : {false, true}) {
      if (Control("ConvertEntireSelection1")->isChecked() != everyRun) {
        Control("ConvertEntireSelection1")->trigger();  // with conversion off this changes nothing shown
      }
      // A text whose every run of digits converts (its first line names a small seed: a nine-digit
      // one is a run too long for base 16, and the display would say "Error" at once).
      Clipboard().SetAsText(LogText(kBig, everyRun ? 7 : 8));
      QCoreApplication::processEvents();
      clipboardSize = 0;
      conversion[everyRun] = MeasureConversionTurnedOn();
      if (Control<TLabel>("Label1")->Caption() == "Error") {
        std::fprintf(stderr, "the conversion failed: the figure would not measure it\n");
        return 1;
      }
      if (Control("BaseConversion1")->isChecked()) {
        Control("BaseConversion1")->trigger();
      }
    }
    // Currency conversion turned on in the same way, on a 100 MiB text of amounts.
    for (const bool everyAmount : {false, true}) {
      if (Control("ConvertEntireSelection1")->isChecked() != everyAmount) {
        Control("ConvertEntireSelection1")->trigger();
      }
      Clipboard().SetAsText(AmountsText(kBig, everyAmount ? 9 : 10));
      QCoreApplication::processEvents();
      clipboardSize = 0;
      currency[everyAmount] = MeasureConversionTurnedOn("CurrencyConversion2");
      if (Control<TLabel>("Label1")->Caption().find("\xE2\x82\xAC") == std::string_view::npos) {
        std::fprintf(stderr, "no amount was converted: the figure would not measure it\n");
        return 1;
      }
      if (Control("CurrencyConversion2")->isChecked()) {
        Control("CurrencyConversion2")->trigger();
      }
    }
    Clipboard().SetAsText("");
  }
  benchmark::Shutdown();

  const double copy = reporter.Times("BM_Memcpy100MiB").first;
  if (copy <= 0.0) {
    return 0;  // a filter left out the baseline
  }
  for (const char* name :
       {"FormActivate", "FormActivate/mixed", "PopupMenu1Popup", "ConvertEntireSelection1Click",
        "AlwaysonTop1Click", "NoTitleBar1Click", "StretchtoFit1Click"}) {
    const auto [cpu, wall] = reporter.Times(name);
    if (cpu > 0.0 || wall > 0.0) {
      const bool mixed = std::strstr(name, "/mixed") != nullptr;
      Figure("4",
             std::string(name, mixed ? std::strlen(name) - 6 : std::strlen(name)) +
                 " with an unchanged 100 MiB " + (mixed ? "mixed-script " : "") + "text (CPU time)",
             Format("%.3f ms", cpu * 1e3), Format("memcpy of 100 MiB %.1f ms", copy * 1e3),
             Format("%.4f x", cpu / copy), "<= 10 ms", cpu <= 0.010 && wall <= 0.010);
    }
  }
  // Figure 4's rows for one conversion turned on by `command` in one `mode`.
  const auto report = [copy](const ConversionTimes& t, const std::string& command, const std::string& mode) {
    const std::string base = Format("memcpy of 100 MiB %.1f ms", copy * 1e3);
    Figure("4", command + " (" + mode + ", 100 MiB text): the handler (wall time)",
           Format("%.3f ms", t.handler * 1e3), base, Format("%.4f x", t.handler / copy), "<= 10 ms",
           t.handler <= 0.010);
    Figure("4", "the same: longest event-loop turn until the converted text is shown (wall time)",
           Format("%.3f ms", t.longestTurn * 1e3), base, Format("%.4f x", t.longestTurn / copy), "<= 10 ms",
           t.longestTurn <= 0.010);
    Figure("4", "the same, toggled back and forth after that (CPU time)", Format("%.3f ms", t.toggles * 1e3),
           base, Format("%.4f x", t.toggles / copy), "<= 10 ms", t.toggles <= 0.010);
    std::printf(
        "%s: the converted 100 MiB text was shown %.0f ms after the command; longest turn %.1f ms "
        "(%.1f ms of the GUI thread's CPU, %.1f ms waiting for a core), the turn that showed it %.1f ms\n",
        mode.c_str(), t.untilShown * 1e3, t.longestTurn * 1e3, t.longestTurnCpu * 1e3,
        t.longestTurnQueued * 1e3, t.deliveryTurn * 1e3);
  };
  for (const bool everyRun : {false, true}) {
    report(conversion[everyRun], "BaseConversion1Click turning conversion on",
           everyRun ? "every run" : "last run");
  }
  for (const bool everyAmount : {false, true}) {
    report(currency[everyAmount], "CurrencyConversion2Click turning currency conversion on",
           everyAmount ? "every amount" : "last amount");
  }
  const auto small = reporter.Times("BM_ScrollRepaint/bytes:1024/mixed:0");
  for (const bool mixed : {false, true}) {
    const auto big =
        reporter.Times(std::string("BM_ScrollRepaint/bytes:104857600/mixed:") + (mixed ? "1" : "0"));
    if (small.second > 0.0 && big.second > 0.0) {
      Figure("3",
             std::string("scroll repaint of the label with a 100 MiB ") + (mixed ? "mixed-script " : "") +
                 "text, 800x600 window (wall time)",
             Format("%.2f ms", big.second * 1e3), Format("1 KiB text %.2f ms", small.second * 1e3),
             Format("%.2f x", big.second / small.second), "<= 16 ms", big.second <= 0.016);
    }
  }
  return 0;
}
