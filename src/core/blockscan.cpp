#include "core/blockscan.h"

// SARVENTO_PORTABLE_SCAN leaves the byte-by-byte scan alone, so that it is built and tested on x86-64.
#if defined(__SSE2__) && defined(__x86_64__) && defined(__SIZEOF_INT128__) && !defined(SARVENTO_PORTABLE_SCAN)
#define SARVENTO_BLOCK_SCAN 1
#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#endif

namespace sarvento {

using namespace runs;

#if SARVENTO_BLOCK_SCAN

namespace {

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
const unsigned char* ConvertBlocksOf(const unsigned char* p, const unsigned char* stop,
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

template <std::uint32_t From>
const unsigned char* ConvertBlocksFrom(const unsigned char* p, const unsigned char* stop,
                                       const unsigned char* end, char*& w, const Rules& r) {
  // The bases the program offers to convert to get divisions by a constant.
  switch (r.to) {
    case 2:
      return ConvertBlocksOf<From, 2>(p, stop, end, w, r);
    case 8:
      return ConvertBlocksOf<From, 8>(p, stop, end, w, r);
    case 10:
      return ConvertBlocksOf<From, 10>(p, stop, end, w, r);
    case 16:
      return ConvertBlocksOf<From, 16>(p, stop, end, w, r);
    default:
      return ConvertBlocksOf<From, 0>(p, stop, end, w, r);
  }
}

}  // namespace

const unsigned char* ConvertBlocks(const unsigned char* p, const unsigned char* stop,
                                   const unsigned char* end, char*& w, const Rules& r) {
  if (!r.blockScan) {
    return p;
  }
  // Runs of the two bases the program reads most often are valued a word at a time.
  switch (r.from) {
    case 16:
      return ConvertBlocksFrom<16>(p, stop, end, w, r);
    case 10:
      return ConvertBlocksFrom<10>(p, stop, end, w, r);
    default:
      return ConvertBlocksFrom<0>(p, stop, end, w, r);
  }
}

#else

const unsigned char* ConvertBlocks(const unsigned char* p, const unsigned char* /*stop*/,
                                   const unsigned char* /*end*/, char*& /*w*/, const Rules& /*r*/) {
  return p;
}

#endif

}  // namespace sarvento
