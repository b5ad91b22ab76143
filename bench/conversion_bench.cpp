// Speed of the display-text conversion on a large clipboard text, measured against a plain memcpy of
// the same bytes in the same run. A clipboard can hold a log of a hundred MiB; the every-run mode
// should stay within a small multiple of the copy.
#include <benchmark/benchmark.h>

#include "best_time_reporter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "core/currency.h"
#include "core/displaytext.h"

namespace {

constexpr std::size_t kTextBytes = 64u << 20;

// Mixed words, decimal and hexadecimal numbers, blanks and line breaks, like a log. No token is
// longer than eight characters, so no run of hexadecimal digits passes the length limit of base 16.
const std::string& SampleText() {
  static const std::string text = [] {
    static const char* const kWords[] = {"error", "info",  "warn", "the",   "cafe", "deadbeef", "value", "ok",
                                         "Sent",  "bytes", "from", "queue", "id",   "face",     "Done",  "x"};
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<std::size_t> word(0, std::size(kWords) - 1);
    std::uniform_int_distribution<std::uint32_t> decimal(0, 99999999);
    std::uniform_int_distribution<std::uint32_t> hex(0, 0xFFFFFF);
    std::string s;
    s.reserve(kTextBytes + 64);
    char number[16];
    while (s.size() < kTextBytes) {
      const int k = kind(rng);
      if (k < 5) {
        s += kWords[word(rng)];
      } else if (k < 8) {
        static const int kShift[] = {0, 10, 20};  // up to 8, 5 and 2 digits
        std::snprintf(number, sizeof number, "%u", decimal(rng) >> kShift[k - 5]);
        s += number;
      } else {
        std::snprintf(number, sizeof number, "0x%x", hex(rng));
        s += number;
      }
      s += (kind(rng) == 0) ? '\n' : ' ';
    }
    s.resize(kTextBytes);
    return s;
  }();
  return text;
}

// The same text with its only hexadecimal digit in front: the last-run mode has to walk back over all
// of it, where on ordinary text it reads only the tail.
const std::string& TextWithDigitOnlyInFront() {
  static const std::string text = [] {
    std::string s = SampleText();
    for (char& c : s) {
      const bool hexDigit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
      c = hexDigit ? '.' : c;
    }
    s[0] = '1';
    return s;
  }();
  return text;
}

// The sample text with about one word in four turned into an amount of the currency conversion's
// rate below ("$12.34", "USD 7", "-$0.50", "$1,234.56"), cut to the same size.
const std::string& AmountText() {
  static const std::string text = [] {
    std::mt19937 rng(777);
    std::uniform_int_distribution<int> kind(0, 11);
    std::uniform_int_distribution<std::uint32_t> cents(0, 9999999);
    const std::string& sample = SampleText();
    std::string s;
    s.reserve(kTextBytes + 64);
    char amount[32];
    for (std::size_t i = 0; i < sample.size() && s.size() < kTextBytes;) {
      const std::size_t blank = std::min(sample.find_first_of(" \n", i), sample.size());
      const int k = kind(rng);
      const std::uint32_t c = cents(rng);
      if (k == 0) {
        std::snprintf(amount, sizeof amount, "$%u.%02u", c / 100, c % 100);
      } else if (k == 1) {
        std::snprintf(amount, sizeof amount, "USD %u", c / 1000);
      } else if (k == 2) {
        std::snprintf(amount, sizeof amount, "$%u,%03u.%02u", c / 100000 + 1, c / 100 % 1000, c % 100);
      }
      s.append(k <= 2 ? std::string_view(amount) : std::string_view(sample).substr(i, blank - i));
      if (blank < sample.size()) {
        s.push_back(sample[blank]);
      }
      i = blank + 1;
    }
    s.resize(kTextBytes, ' ');
    return s;
  }();
  return text;
}

void BM_Memcpy(benchmark::State& state) {
  const std::string& text = SampleText();
  std::vector<char> copy(text.size(), 1);
  for (auto _ : state) {
    std::memcpy(copy.data(), text.data(), text.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}

// Args: conversion on, every run, base from, base to.
void BM_DisplayText(benchmark::State& state) {
  const std::string& text = SampleText();
  const bool convert = state.range(0) != 0;
  const bool everyRun = state.range(1) != 0;
  const auto from = static_cast<std::int32_t>(state.range(2));
  const auto to = static_cast<std::int32_t>(state.range(3));
  std::size_t shown = 0;
  for (auto _ : state) {
    std::string out = sarvento::DisplayText(text, convert, everyRun, from, to);
    benchmark::DoNotOptimize(out.data());
    shown = out.size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
  state.counters["out_MiB"] = static_cast<double>(shown) / (1u << 20);
}

void BM_LastRunWalksWholeText(benchmark::State& state) {
  const std::string& text = TextWithDigitOnlyInFront();
  for (auto _ : state) {
    std::string out = sarvento::DisplayText(text, true, false, 16, 10);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}

// Arg: every amount (1) or the last one (0). 1 USD ($ before) = 0.92 EUR (€ after).
void BM_CurrencyConversion(benchmark::State& state) {
  const std::string& text = AmountText();
  const auto converter =
      sarvento::TCurrencyConverter::Make({"1", "USD", "$", false}, {"0.92", "EUR", "\xE2\x82\xAC", true});
  std::size_t shown = 0;
  for (auto _ : state) {
    std::string out = converter->Convert(text, state.range(0) != 0);
    benchmark::DoNotOptimize(out.data());
    shown = out.size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
  state.counters["out_MiB"] = static_cast<double>(shown) / (1u << 20);
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisplayText)
    ->ArgNames({"convert", "every", "from", "to"})
    ->Args({1, 1, 16, 10})  // every-run, the program's default bases
    ->Args({1, 1, 10, 16})
    ->Args({1, 1, 10, 2})
    ->Args({1, 0, 16, 10})  // last run only
    ->Args({0, 0, 16, 10})  // conversion off: a plain copy into a new string
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LastRunWalksWholeText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurrencyConversion)->ArgName("every")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  TextWithDigitOnlyInFront();  // the texts built once, outside every measurement
  AmountText();
  sarvento::bench::BestTimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const double copy = reporter.Seconds("BM_Memcpy");
  const double fresh = reporter.Seconds("BM_DisplayText/convert:0/every:0/from:16/to:10");
  if (copy <= 0.0 || fresh <= 0.0) {
    return 0;  // a filter left out the baselines: no ratios to print
  }
  const double mib = static_cast<double>(kTextBytes) / (1u << 20);
  std::printf("\nNumber conversion of %.0f MiB, CPU time per pass (best of the repetitions)\n", mib);
  std::printf("  %-34s %9.2f ms %9.0f MiB/s\n", "memcpy into a reused buffer", copy * 1e3, mib / copy);
  std::printf("  %-34s %9.2f ms %9.0f MiB/s %8.2f x memcpy\n", "copy into a new string (no conv.)",
              fresh * 1e3, mib / fresh, fresh / copy);
  const struct {
    const char* label;
    const char* name;
  } rows[] = {
      {"every-run conversion 16->10", "BM_DisplayText/convert:1/every:1/from:16/to:10"},
      {"every-run conversion 10->16", "BM_DisplayText/convert:1/every:1/from:10/to:16"},
      {"every-run conversion 10->2", "BM_DisplayText/convert:1/every:1/from:10/to:2"},
      {"last-run conversion 16->10", "BM_DisplayText/convert:1/every:0/from:16/to:10"},
      {"last-run, walking the whole text", "BM_LastRunWalksWholeText"},
      {"currency, every amount", "BM_CurrencyConversion/every:1"},
      {"currency, last amount", "BM_CurrencyConversion/every:0"},
  };
  for (const auto& row : rows) {
    const double t = reporter.Seconds(row.name);
    if (t > 0.0) {
      std::printf("  %-34s %9.3f ms %9.0f MiB/s %8.2f x memcpy %6.2f x new-string copy\n", row.label, t * 1e3,
                  mib / t, t / copy, t / fresh);
    }
  }
  const double every = reporter.Seconds(rows[0].name);
  if (every > 0.0) {
    std::printf("every-run conversion: %.2f x memcpy (%.0f MiB/s)\n", every / copy, mib / every);
    // The figure line that bench/run-all collects into its table.
    char line[256];
    std::snprintf(
        line, sizeof line,
        "FIGURE 8 | every-run conversion of %.0f MiB, 16 -> 10 (CPU time) | %.1f ms | memcpy %.1f ms | "
        "%.1f x | <= 8 x | %s\n",
        mib, every * 1e3, copy * 1e3, every / copy, every <= 8 * copy ? "met" : "NOT met");
    std::fputs(line, stdout);
    if (const char* path = std::getenv("SARVENTO_FIGURES"); path != nullptr && *path != '\0') {
      if (FILE* file = std::fopen(path, "a")) {
        std::fputs(line, file);
        std::fclose(file);
      }
    }
  }
  return 0;
}
