#include "core/loglines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace sarvento {
namespace {

// The lines of a log of texts, each followed by its own break, found the plain way.
std::vector<TLogLines::TLine> PlainLines(const std::vector<std::string>& texts) {
  std::vector<TLogLines::TLine> lines;
  std::uint64_t at = 0;
  for (const std::string& text : texts) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n' || text[i] == '\r') {
        lines.push_back({at + start, at + i});
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
          ++i;
        }
        start = i + 1;
      }
    }
    lines.push_back({at + start, at + text.size()});
    at += text.size() + 1;
  }
  return lines;
}

struct LinesCase {
  const char* name;
  std::vector<std::string> texts;
};

// Lines found through the index and the store's blocks (small ones, so that lines cross them) are
// those of the log, and every byte belongs to its own line.
TEST(TLogLines, FindsEveryLineAndTheLineOfEveryByte) {
  std::string many;
  for (int i = 0; i < 1000; ++i) {
    many += "line " + std::to_string(i) + (i % 3 == 0 ? "\r\n" : "\n");
  }
  const LinesCase cases[] = {
      {"Empty", {""}},
      {"Breaks", {"a\nb", "a\r\nb", "a\rb", "a\n\nb", "trailing\n"}},
      // A CR that ends a text is a break of its own, not the first half of a CR LF with the text's
      // own break after it.
      {"CROfItsOwnAtTheEnd", {"a\r", "", "\rb\r"}},
      {"ManyShortLines", {many, "x", many}},
      {"LongLines",
       {std::string(10000, 'x') + "\r\n" + std::string(9000, 'y') + "\nz", std::string(5000, 'w')}},
  };
  for (std::size_t blockBytes : {std::size_t{7}, std::size_t{4096}, std::size_t{1} << 20}) {
    for (const LinesCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " in blocks of " + std::to_string(blockBytes));
      TTextStore store(blockBytes, 2);
      TLogLines lines(&store);
      std::string all;
      for (const std::string& text : c.texts) {
        const std::uint64_t at = store.Append(TSharedText(text));
        store.Append(TSharedText(std::string("\n")));
        lines.Add(at, text);
        all += text + "\n";
      }
      store.WaitIdle();
      const std::vector<TLogLines::TLine> expected = PlainLines(c.texts);
      ASSERT_EQ(lines.Lines(), static_cast<std::int64_t>(expected.size()));
      for (std::size_t i = 0; i < expected.size(); ++i) {
        const TLogLines::TLine line = lines.Line(static_cast<std::int64_t>(i));
        ASSERT_EQ(line.start, expected[i].start) << i;
        ASSERT_EQ(line.end, expected[i].end) << i;
      }
      // Every byte of the first few thousand, and of the last few.
      std::size_t line = 0;
      for (std::uint64_t byte = 0; byte < all.size(); ++byte) {
        while (line + 1 < expected.size() && expected[line + 1].start <= byte) {
          ++line;
        }
        if (byte < 3000 || byte + 3000 > all.size()) {
          ASSERT_EQ(lines.LineOf(byte), static_cast<std::int64_t>(line)) << byte;
        }
      }
      EXPECT_EQ(lines.LineOf(all.size() + 5), lines.Lines() - 1);
    }
  }
}

}  // namespace
}  // namespace sarvento
