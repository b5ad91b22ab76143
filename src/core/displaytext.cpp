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
#include "core/blockscan.h"
#include "core/reservedtext.h"
#include "core/runrules.h"

namespace sarvento {

using namespace runs;

namespace {

constexpr std::int32_t kMinBase = 2;

bool IsValidBase(std::int32_t base) {
  return base >= kMinBase && base <= kMaxBase;
}

char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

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

// Every maximal run of digits of the base read replaced by its value in the base written, every other
// byte kept (uppercased if an ASCII letter). The value of a run does not depend on where the scan
// starts, so one pass from left to right gives the text that building it from the end would give,
// without ever moving what is already built.
template <std::uint32_t B>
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
    p = ConvertBlocks(p, stop, end, w, r);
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

std::string ConvertEveryRunTo(std::string_view text, const Rules& r) {
  // The bases the program offers to convert to get divisions by a constant.
  switch (r.to) {
    case 2:
      return ConvertEveryRun<2>(text, r);
    case 8:
      return ConvertEveryRun<8>(text, r);
    case 10:
      return ConvertEveryRun<10>(text, r);
    case 16:
      return ConvertEveryRun<16>(text, r);
    default:
      return ConvertEveryRun<0>(text, r);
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
  return ConvertEveryRunTo(clipboardText, MakeRules(baseFrom, baseTo));
}

}  // namespace sarvento
