/*
 * Checks three UTF-8 helpers: one tells continuation bytes, one steps back from a position to the
 * lead byte of its code point, and one moves forward over a number of code points without leaving
 * the line. The last two run through tables that share kMixed, whose code points start at bytes 0,
 * 1, 3, 6 and 10. Both tables also hold stray continuation bytes, so malformed text must give a
 * fixed offset too.
 */
#include "core/utf8.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string_view>

namespace sarvento {
namespace {

// "é" is 2 bytes, "€" 3, "😀" 4.
constexpr std::string_view kMixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";

TEST(Utf8Test, ContinuationBytesAreExactlyThoseOfTheForm10xxxxxx) {
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    EXPECT_EQ(IsUtf8Continuation(static_cast<unsigned char>(byte)), byte >= 0x80 && byte <= 0xBF);
    // Where plain char is signed, 0x80 arrives here as -128, so this call catches a range test
    // made on the signed value.
    EXPECT_EQ(IsUtf8Continuation(static_cast<char>(byte)), byte >= 0x80 && byte <= 0xBF);
  }
}

TEST(Utf8Test, CodePointStartFindsTheFirstByteOfTheCodePoint) {
  struct Case {
    std::string_view text;
    std::size_t pos;
    std::size_t floor;
    std::size_t start;
  };
  const Case cases[] = {
      {kMixed, 0, 0, 0},          // ASCII stays
      {kMixed, 1, 0, 1},          // a lead byte stays
      {kMixed, 2, 0, 1},          // "é"'s second byte
      {kMixed, 5, 0, 3},          // "€"'s last byte
      {kMixed, 9, 0, 6},          // "😀"'s last byte
      {kMixed, 10, 0, 10},        // the "z" after it
      {kMixed, 9, 8, 8},          // never before the floor
      {"\x80\x80\x80", 2, 0, 0},  // stray continuation bytes: back to the floor
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pos " << c.pos << " floor " << c.floor);
    EXPECT_EQ(Utf8CodePointStart(c.text, c.pos, c.floor), c.start);
  }
}

TEST(Utf8Test, LineCutKeepsWholeCodePointsAndStopsAtTheLineEnd) {
  struct Case {
    const char* name;
    std::string_view text;
    std::size_t from;
    std::size_t count;
    std::size_t end;
  };
  // The count is in code points, the end a byte offset: from 3, a count of 1 takes bytes 3 to 5
  // and gives 6. The break itself is left out, so "ab\ncd" ends at 2 even for a count of 9.
  const Case cases[] = {
      {"nothing", kMixed, 0, 0, 0},
      {"one ASCII", kMixed, 0, 1, 1},
      {"a two-byte code point whole", kMixed, 0, 2, 3},
      {"a three-byte one whole", kMixed, 0, 3, 6},
      {"a four-byte one whole", kMixed, 0, 4, 10},
      {"more than there are", kMixed, 0, 99, kMixed.size()},
      {"from inside the text", kMixed, 3, 1, 6},
      {"line feed ends the line", "ab\ncd", 0, 9, 2},
      {"carriage return ends the line", "ab\rcd", 0, 9, 2},
      {"a break at the start", "\nab", 0, 5, 0},
      {"the next line", "ab\ncd\n", 3, 1, 4},
      {"empty text", "", 0, 3, 0},
      {"stray continuation bytes ride along",
       "\x80\x80"
       "ab",
       0, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8LineCut(c.text, c.from, c.count), c.end);
  }
}

}  // namespace
}  // namespace sarvento
