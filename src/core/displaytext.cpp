#include "core/displaytext.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#include "core/baseconv.h"
#include "core/reservedtext.h"

// SARVENTO_SCALAR_SCAN builds the portable byte-by-byte scan alone (to test or measure it on x86-64).
#if defined(__SSE2__) && defined(__x86_64__) && defined(__SIZEOF_INT128__) && !defined(SARVENTO_SCALAR_SCAN)
#include <emmintrin.h>
#define SARVENTO_BLOCK_SCAN 1
#endif

namespace sarvento {

namespace {

constexpr std::uint8_t kNotDigit = 0xFF;
constexpr std::int32_t kMinBase = 2;
constexpr std::int32_t kMaxBase = 35;
constexpr std::uint32_t kMaxValue = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());

bool IsValidBase(std::int32_t base) {
  return base >= kMinBase && base <= kMaxBase;
}

char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Everything the run scan needs to know about the two bases, taken from the codec once per call so
// that the digit rules live in one place and the scan itself does no floating point.
struct Rules {
  // Per byte of the original text: its digit value in the base read once uppercased, or kNotDigit.
  std::array<std::uint8_t, 256> digit{};
  // Per byte: the byte as the display shows it when it is kept (ASCII letters uppercased).
  std::array<char, 256> kept{};
  std::uint32_t from = 0;
  // The longest run that converts: the largest n with from^(n-1) <= 2147483647.
  std::size_t maxRun = 0;

  // The base written, or 0 when it has no digit characters (then runs vanish, as IntToBaseStr gives
  // the empty text for such a base).
  std::uint32_t to = 0;
  std::array<char, kMaxBase> digitChar{};
  // Digit count of a value in base to: with b significant bits it has minDigits[b] digits, or one
  // more when it reaches power[minDigits[b]] = to^minDigits[b].
  std::array<std::uint8_t, 33> minDigits{};
  std::array<std::uint64_t, 34> power{};
  // Upper bound of output bytes per input byte.
  std::size_t expansion = 1;
  // Whether the digits of the base read are exactly what BlockDigits finds: '0' up to '0' + numerals - 1
  // and the letters from 'A' (either case) up to 'A' + letters - 1, valued in that order.
  bool blockScan = false;
  std::uint8_t numerals = 0;
  std::uint8_t letters = 0;
};

std::size_t DigitCount(std::uint64_t value, std::uint32_t base) {
  std::size_t n = 0;
  do {
    ++n;
    value /= base;
  } while (value != 0);
  return n;
}

Rules MakeRules(std::int32_t baseFrom, std::int32_t baseTo) {
  Rules r;
  for (int b = 0; b < 256; ++b) {
    const char c = AsciiUpper(static_cast<char>(b));
    const std::int32_t v = BaseDigitValue(c, baseFrom);
    r.digit[static_cast<std::size_t>(b)] = v < 0 ? kNotDigit : static_cast<std::uint8_t>(v);
    r.kept[static_cast<std::size_t>(b)] = c;
  }
  if (IsValidBase(baseFrom)) {
    r.from = static_cast<std::uint32_t>(baseFrom);
    // A run fails at its first place value above 2147483647, place values following the codec's
    // extended-precision rule.
    constexpr long double kMax = std::numeric_limits<std::int32_t>::max();
    while (BasePower(baseFrom, static_cast<std::int32_t>(r.maxRun)) <= kMax) {
      ++r.maxRun;
    }
  }
  if (IsValidBase(baseTo)) {
    r.to = static_cast<std::uint32_t>(baseTo);
    for (std::int32_t v = 0; v < baseTo; ++v) {
      r.digitChar[static_cast<std::size_t>(v)] = BaseDigitChar(v, baseTo);
    }
    r.power[0] = 1;
    for (std::size_t i = 1; i < r.power.size(); ++i) {
      // Saturates far above any 32-bit value; only powers up to 2^32 are ever compared.
      r.power[i] = std::min<std::uint64_t>(r.power[i - 1] * r.to, std::uint64_t{1} << 40);
    }
    for (std::size_t bits = 1; bits <= 32; ++bits) {
      r.minDigits[bits] = static_cast<std::uint8_t>(DigitCount(std::uint64_t{1} << (bits - 1), r.to));
    }
  }
  if (r.from != 0) {
    r.numerals = static_cast<std::uint8_t>(std::min<std::uint32_t>(r.from, 10));
    r.letters = static_cast<std::uint8_t>(r.from - r.numerals);
    // The block scan's arithmetic rule, checked against the codec's table byte by byte: where they
    // differ, only the table is used.
    r.blockScan = true;
    for (int b = 0; b < 256; ++b) {
      const auto c = static_cast<std::uint8_t>(b);
      const auto numeral = static_cast<std::uint8_t>(c - '0');
      const auto letter = static_cast<std::uint8_t>((c | 0x20) - 'a');
      const std::uint8_t value = numeral < r.numerals ? numeral
                                 : letter < r.letters ? static_cast<std::uint8_t>(letter + 10)
                                                      : kNotDigit;
      r.blockScan = r.blockScan && value == r.digit[static_cast<std::size_t>(b)];
    }
  }
  if (r.from != 0 && r.to != 0) {
    // A run of n digits holds at most min(from^n - 1, 2147483647) once wrapped.
    std::uint64_t limit = 1;
    for (std::size_t n = 1; n <= r.maxRun; ++n) {
      limit *= r.from;
      const std::size_t shown = DigitCount(std::min<std::uint64_t>(limit - 1, kMaxValue), r.to);
      r.expansion = std::max(r.expansion, (shown + n - 1) / n);
    }
  }
  return r;
}

// Writes value (1..2147483647) in base B (0: in r.to) at out; returns the end of what it wrote.
// The common bases are instantiated so that their divisions are by a constant.
template <std::uint32_t B>
char* WriteValue(std::uint32_t value, char* out, const Rules& r) {
  const std::uint32_t base = B != 0 ? B : r.to;
  const int bits = 32 - std::countl_zero(value);
  std::size_t n = r.minDigits[static_cast<std::size_t>(bits)];
  n += value >= r.power[n] ? 1 : 0;
  char* const end = out + n;
  char* q = end;
  do {
    *--q = r.digitChar[value % base];
    value /= base;
  } while (value != 0);
  return end;
}

// The output string, written in windows: room for the next stretch of input is zero-filled just before
// it is written (so it is still in cache), and the length is cut back to what was written. When the
// worst case could be reserved up front, the string never moves.
class Output {
 public:
  Output(std::size_t inputSize, std::size_t expansion) {
    if (inputSize <= (text_.max_size() - kSlack) / expansion) {
      try {
        text_ = ReservedText(inputSize * expansion + kSlack);
      } catch (const std::bad_alloc&) {
        // Fine: the windows below grow the string as needed.
      } catch (const std::length_error&) {
      }
    }
  }

  char* Open(std::size_t room) {
    text_.resize(length_ + room);
    return text_.data() + length_;
  }
  void Close(const char* writtenEnd) {
    length_ = static_cast<std::size_t>(writtenEnd - text_.data());
    text_.resize(length_);
  }
  std::string Take() && { return std::move(text_); }

  static constexpr std::size_t kSlack = 64;

 private:
  std::string text_;
  std::size_t length_ = 0;
};

[[noreturn]] void RunTooLong(std::uint32_t base) {
  throw EBaseConvError("run of digits too long for base " + std::to_string(base));
}

// The value of the run of digits starting at p, read byte by byte; p is left after the run. Its value is
// built left to right (Horner): modulo 2^32 that is the sum of digit times place value that the
// right-to-left scan forms.
std::uint32_t ReadRun(const unsigned char*& p, const unsigned char* end, const Rules& r) {
  const auto* const runStart = p;
  std::uint32_t value = 0;
  std::uint8_t d;
  while (p != end && (d = r.digit[*p]) != kNotDigit) {
    value = value * r.from + d;
    ++p;
  }
  if (static_cast<std::size_t>(p - runStart) > r.maxRun) {
    RunTooLong(r.from);
  }
  return value;
}

#if SARVENTO_BLOCK_SCAN

// The scan 16 bytes at a time. Text this dense in numbers (a run every few bytes) costs little in the
// bytes themselves and much in the branches at every start and end of a run, so a block's digits are
// found at once, a run's length is read off a bit mask, and for the program's bases a run's value and
// its digits are worked out without a branch that depends on the digits: whole words are written and
// the output moves on by the length that counts.

constexpr std::size_t kBlock = 16;

__extension__ typedef unsigned __int128 Wide;

__m128i Load(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Byte i of x is below limit (unsigned).
__m128i Below(__m128i x, __m128i limit) {
  return _mm_xor_si128(_mm_cmpeq_epi8(_mm_subs_epu8(limit, x), _mm_setzero_si128()), _mm_set1_epi8(-1));
}

struct BlockRules {
  explicit BlockRules(const Rules& r)
      : numerals(_mm_set1_epi8(static_cast<char>(r.numerals))),
        letters(_mm_set1_epi8(static_cast<char>(r.letters))) {}

  __m128i Numerals(__m128i x) const { return _mm_sub_epi8(x, _mm_set1_epi8('0')); }
  __m128i Letters(__m128i x) const {
    return _mm_sub_epi8(_mm_or_si128(x, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
  }

  // Bit i set when byte i of x is a digit of the base read.
  unsigned Digits(__m128i x) const {
    const __m128i digit = _mm_or_si128(Below(Numerals(x), numerals), Below(Letters(x), letters));
    return static_cast<unsigned>(_mm_movemask_epi8(digit));
  }
  // Each byte of x that is a digit replaced by its value.
  __m128i Values(__m128i x) const {
    const __m128i numeral = Numerals(x);
    const __m128i isNumeral = Below(numeral, numerals);
    const __m128i letter = _mm_add_epi8(Letters(x), _mm_set1_epi8(10));
    return _mm_or_si128(_mm_and_si128(isNumeral, numeral), _mm_andnot_si128(isNumeral, letter));
  }
  // x as kept: ASCII letters uppercased.
  static __m128i Kept(__m128i x) {
    const __m128i lower = Below(_mm_sub_epi8(x, _mm_set1_epi8('a')), _mm_set1_epi8(26));
    return _mm_sub_epi8(x, _mm_and_si128(lower, _mm_set1_epi8(0x20)));
  }

  __m128i numerals;
  __m128i letters;
};

// The first len (1..15) bytes of x moved to the top of a 128-bit number, so that the last of them is
// its most significant byte and the bytes after them are gone.
Wide TopAligned(__m128i x, std::size_t len) {
  const auto low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(x));
  const auto high = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(x, x)));
  return ((static_cast<Wide>(high) << 64) | low) << (8 * (kBlock - len));
}

// The value of eight decimal digit values, the first (most significant) in the lowest byte.
std::uint64_t EightDecimalsValue(std::uint64_t x) {
  constexpr std::uint64_t kMask = 0x000000FF000000FF;
  x = x * 10 + (x >> 8);
  return (((x & kMask) * (100 + (std::uint64_t{1000000} << 32))) +
          (((x >> 16) & kMask) * (1 + (std::uint64_t{10000} << 32)))) >>
         32;
}

// The value of eight hexadecimal digit values, the first (most significant) in the lowest byte.
std::uint64_t EightHexValue(std::uint64_t x) {
  x = __builtin_bswap64(x);
  x = (x | (x >> 4)) & 0x00FF00FF00FF00FF;
  x = (x | (x >> 8)) & 0x0000FFFF0000FFFF;
  return (x | (x >> 16)) & 0xFFFFFFFF;
}

// The value (modulo 2^32, as Horner's rule wraps) of the run of len digits (at most maxRun) at p, whose
// first 16 bytes are x.
template <std::uint32_t From>
[[gnu::always_inline]] inline std::uint32_t RunValue(const unsigned char* p, __m128i x, std::size_t len,
                                                     const BlockRules& block, const Rules& r) {
  if constexpr (From == 10) {
    // At most maxRun = 10 digits, all numerals.
    const Wide digits = TopAligned(block.Numerals(x), len);
    const auto early = static_cast<std::uint64_t>(digits);
    const auto late = static_cast<std::uint64_t>(digits >> 64);
    return static_cast<std::uint32_t>(EightDecimalsValue(early) * 100000000 + EightDecimalsValue(late));
  } else if constexpr (From == 16) {
    // At most maxRun = 8 digits, moved to the top of one word.
    const auto values = static_cast<std::uint64_t>(_mm_cvtsi128_si64(block.Values(x)));
    return static_cast<std::uint32_t>(EightHexValue(values << (8 * (8 - len))));
  } else {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < len; ++i) {
      value = value * r.from + r.digit[p[i]];
    }
    return value;
  }
}

// Digit count of value in base r.to; 0 for 0.
std::size_t DigitsOf(std::uint32_t value, const Rules& r) {
  const auto bits = static_cast<std::size_t>(32 - std::countl_zero(value));
  const std::size_t n = r.minDigits[bits];
  // One more when value reaches to^n; in arithmetic, as a branch here would go either way at random.
  return n + static_cast<std::size_t>((r.power[n] - 1 - value) >> 63);
}

// "00" to "99", the tens in the low byte.
constexpr std::array<std::uint16_t, 100> kDigitPairs = [] {
  std::array<std::uint16_t, 100> pairs{};
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    pairs[i] = static_cast<std::uint16_t>(('0' + i / 10) | (('0' + i % 10) << 8));
  }
  return pairs;
}();

// The eight decimal digits of value (below 10^8) as ASCII, the first in the lowest byte. The four
// pairs are worked out side by side, which keeps the way from a run's value to its text short.
std::uint64_t EightDecimals(std::uint32_t value) {
  const std::uint32_t high = value / 10000;
  const std::uint32_t low = value % 10000;
  return kDigitPairs[high / 100] | (std::uint64_t{kDigitPairs[high % 100]} << 16) |
         (std::uint64_t{kDigitPairs[low / 100]} << 32) | (std::uint64_t{kDigitPairs[low % 100]} << 48);
}

// The eight hexadecimal digits of value as ASCII, the first in the lowest byte.
std::uint64_t EightHex(std::uint32_t value) {
  std::uint64_t x = (value >> 16) | (std::uint64_t{value & 0xFFFF} << 32);
  x = ((x >> 8) & 0x000000FF000000FF) | ((x & 0x000000FF000000FF) << 16);
  x = ((x >> 4) & 0x000F000F000F000F) | ((x & 0x000F000F000F000F) << 8);
  const std::uint64_t letter = ((x + 0x7676767676767676) >> 7) & 0x0101010101010101;  // digit >= 10
  return x + 0x3030303030303030 + letter * ('A' - '9' - 1);
}

// Writes value in base B at out when shown; returns the end of its digits. Bases 10 and 16 write
// 16 bytes whatever the value, bytes past its digits to be overwritten by what follows.
template <std::uint32_t B>
[[gnu::always_inline]] inline char* WriteShown(std::uint32_t value, bool shown, char* out, const Rules& r) {
  if constexpr (B == 10 || B == 16) {
    const std::size_t n = DigitsOf(value, r);
    const std::size_t width = std::max<std::size_t>(n, 1);
    Wide text;
    if constexpr (B == 10) {
      const std::uint32_t high = value / 100000000;  // at most 42
      text = (static_cast<Wide>(EightDecimals(value - high * 100000000)) << 64) |
             (static_cast<Wide>(kDigitPairs[high]) << 48);
    } else {
      text = static_cast<Wide>(EightHex(value)) << 64;
    }
    text >>= 8 * (kBlock - width);
    std::memcpy(out, &text, sizeof text);
    return out + (shown ? n : 0);
  } else {
    return (shown && (B != 0 || r.to != 0)) ? WriteValue<B>(value, out, r) : out;
  }
}

// Converts from p on while p is before stop and the block scan has two blocks to read; returns where it
// stopped. Writes at most 16 bytes past the end of the converted text. The digits of a block and the
// next are held as one mask, and the runs are walked in it: where the next run starts and how long it
// is come from a shift and a bit count, with no load on the way from one run to the next.
template <std::uint32_t From, std::uint32_t B>
const unsigned char* ConvertBlocks(const unsigned char* p, const unsigned char* stop,
                                   const unsigned char* end, char*& w, const Rules& r) {
  if (p >= stop || static_cast<std::size_t>(end - p) < 2 * kBlock) {
    return p;
  }
  const BlockRules block(r);
  char* out = w;
  const unsigned char* base = p;
  // Offset of the next byte to convert from base; below kBlock at the top of the loop.
  std::size_t pos = 0;
  // Bit i: base[i] is a digit, for i < 32.
  std::uint32_t digits = block.Digits(Load(base)) | (block.Digits(Load(base + kBlock)) << kBlock);
  for (;;) {
    const std::uint32_t rest = digits >> pos;
    // The bytes kept up to the next run (or the block's end); what is past them is overwritten.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), BlockRules::Kept(Load(base + pos)));
    if ((rest & (0xFFFFu >> pos)) == 0) {
      out += kBlock - pos;
      pos = kBlock;
    } else {
      const auto gap = static_cast<std::size_t>(std::countr_zero(rest));
      const std::size_t start = pos + gap;
      out += gap;
      const auto len = static_cast<std::size_t>(std::countr_one(rest >> gap));
      std::uint32_t value;
      if (start + len < 2 * kBlock) [[likely]] {
        // The run ends inside the mask.
        if (len > r.maxRun) {
          RunTooLong(r.from);
        }
        value = RunValue<From>(base + start, Load(base + start), len, block, r);
        pos = start + len;
      } else {
        const unsigned char* q = base + start;
        value = ReadRun(q, end, r);
        pos = static_cast<std::size_t>(q - base);
      }
      // Zero and values that wrapped to negative vanish: IntToBaseStr gives them no digits.
      out = WriteShown<B>(value, value - 1 < kMaxValue, out, r);
    }
    if (pos >= kBlock) {
      const unsigned char* const at = base + pos;
      if (at >= stop) {
        break;
      }
      if (pos < 2 * kBlock) {
        base += kBlock;
        pos -= kBlock;
        if (static_cast<std::size_t>(end - base) < 2 * kBlock) {
          break;
        }
        digits = (digits >> kBlock) | (block.Digits(Load(base + kBlock)) << kBlock);
      } else {
        // After a run that was read byte by byte.
        base = at;
        pos = 0;
        if (static_cast<std::size_t>(end - base) < 2 * kBlock) {
          break;
        }
        digits = block.Digits(Load(base)) | (block.Digits(Load(base + kBlock)) << kBlock);
      }
    }
  }
  w = out;
  return base + pos;
}

#endif

// Every maximal run of digits of the base read replaced by its value in the base written, every other
// byte kept (uppercased if an ASCII letter). The value of a run does not depend on where the scan
// starts, so one pass from left to right gives the text that building it from the end would give,
// without ever moving what is already built.
template <std::uint32_t From, std::uint32_t B>
std::string ConvertEveryRun(std::string_view text, const Rules& r) {
  constexpr std::size_t kStretch = std::size_t{16} << 10;
  // A window may run past its stretch by a block and one run.
  constexpr std::size_t kOvershoot = 16;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = p + text.size();
  const std::uint8_t* const digit = r.digit.data();
  const char* const kept = r.kept.data();
  Output out(text.size(), r.expansion);
  while (p != end) {
    // Kept bytes stop at the stretch's end; a run that starts inside it is read to its end (and the next
    // window starts after it), so the window holds the stretch plus at most a block and one run of at
    // most maxRun digits.
    const std::size_t left = static_cast<std::size_t>(end - p);
    const auto* const stop = p + std::min(kStretch, left);
    char* w = out.Open(std::min(kStretch + kOvershoot + r.maxRun, left) * r.expansion + Output::kSlack);
#if SARVENTO_BLOCK_SCAN
    if (r.blockScan) {
      p = ConvertBlocks<From, B>(p, stop, end, w, r);
    }
#endif
    while (p < stop) {
      unsigned char c;
      while (p < stop && digit[c = *p] == kNotDigit) {
        *w++ = kept[c];
        ++p;
      }
      if (p == stop) {
        break;
      }
      const std::uint32_t value = ReadRun(p, end, r);
      // Zero and values that wrapped to negative vanish: IntToBaseStr gives them no digits.
      if (value - 1 < kMaxValue && (B != 0 || r.to != 0)) {
        w = WriteValue<B>(value, w, r);
      }
    }
    out.Close(w);
  }
  return std::move(out).Take();
}

template <std::uint32_t From>
std::string ConvertEveryRunTo(std::string_view text, const Rules& r) {
  // The bases the program offers to convert to get divisions by a constant.
  switch (r.to) {
    case 2:
      return ConvertEveryRun<From, 2>(text, r);
    case 8:
      return ConvertEveryRun<From, 8>(text, r);
    case 10:
      return ConvertEveryRun<From, 10>(text, r);
    case 16:
      return ConvertEveryRun<From, 16>(text, r);
    default:
      return ConvertEveryRun<From, 0>(text, r);
  }
}

}  // namespace

std::string DisplayText(std::string_view clipboardText, bool baseConversion, bool convertEntireSelection,
                        std::int32_t baseFrom, std::int32_t baseTo) {
  if (!baseConversion) {
    std::string copy = ReservedText(clipboardText.size());
    copy.append(clipboardText);
    return copy;
  }
  if (!convertEntireSelection) {
    return IntToBaseStr(BaseStrToInt(clipboardText, baseFrom), baseTo);
  }
  const Rules rules = MakeRules(baseFrom, baseTo);
  // Runs of the two bases the program reads most often are valued a word at a time.
  if (rules.blockScan && rules.from == 16) {
    return ConvertEveryRunTo<16>(clipboardText, rules);
  }
  if (rules.blockScan && rules.from == 10) {
    return ConvertEveryRunTo<10>(clipboardText, rules);
  }
  return ConvertEveryRunTo<0>(clipboardText, rules);
}

}  // namespace sarvento
