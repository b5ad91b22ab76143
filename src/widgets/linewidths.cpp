#include "widgets/linewidths.h"

#include <QChar>
#include <QFontMetricsF>
#include <QString>
#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <unordered_map>

namespace sarvento {

namespace {

// Code points measured together at most: a longer word of a joining script is measured in pieces.
constexpr int kUnitCodePoints = 32;

std::int64_t Exact64(double pixels) {
  return static_cast<std::int64_t>(std::llround(pixels * 64.0));
}

// Scripts whose letters take their shape from their neighbours (joining, conjuncts, reordered marks):
// their words are measured whole.
bool Shaped(char32_t cp) {
  switch (QChar::script(cp)) {
    case QChar::Script_Arabic:
    case QChar::Script_Syriac:
    case QChar::Script_Thaana:
    case QChar::Script_Nko:
    case QChar::Script_Mongolian:
    case QChar::Script_Devanagari:
    case QChar::Script_Bengali:
    case QChar::Script_Gurmukhi:
    case QChar::Script_Gujarati:
    case QChar::Script_Oriya:
    case QChar::Script_Tamil:
    case QChar::Script_Telugu:
    case QChar::Script_Kannada:
    case QChar::Script_Malayalam:
    case QChar::Script_Sinhala:
    case QChar::Script_Tibetan:
    case QChar::Script_Myanmar:
    case QChar::Script_Khmer:
      return true;
    default:
      return false;
  }
}

// The advances of the pieces of text met in one pass, each measured once in the font.
class TAdvances {
 public:
  explicit TAdvances(const QFont& font) : metrics_(font), single_(0x10000, -1) {}

  // A piece: one grapheme cluster, or a word of a shaped script.
  std::int64_t Of(std::string_view piece) {
    const Decoded first = DecodeAt(piece, 0);
    if (first.length == piece.size() && first.codePoint < 0x10000) {
      std::int64_t& known = single_[first.codePoint];
      if (known < 0) {
        known = Measure(piece);
      }
      return known;
    }
    const auto found = pieces_.find(std::string(piece));
    if (found != pieces_.end()) {
      return found->second;
    }
    const std::int64_t advance = Measure(piece);
    pieces_.emplace(std::string(piece), advance);
    return advance;
  }

 private:
  std::int64_t Measure(std::string_view piece) const {
    return Exact64(metrics_.horizontalAdvance(VisibleText(piece)));
  }

  QFontMetricsF metrics_;
  std::vector<std::int64_t> single_;  // by code point of the basic plane; -1 until measured
  std::unordered_map<std::string, std::int64_t> pieces_;
};

// Where the piece that starts at `pos` ends: a grapheme cluster (a code point and what extends it, a
// pair of regional indicators), or a word of a shaped script.
std::size_t PieceEnd(std::string_view text, std::size_t pos) {
  const Decoded first = DecodeAt(text, pos);
  std::size_t end = pos + first.length;
  if (!first.valid) {
    return end;
  }
  const bool shaped = Shaped(first.codePoint);
  bool pairOpen = IsRegionalIndicator(first.codePoint);
  char32_t previous = first.codePoint;
  for (int count = 1; end < text.size() && count < kUnitCodePoints; ++count) {
    const Decoded d = DecodeAt(text, end);
    const char32_t cp = d.codePoint;
    const bool together =
        d.valid && (Extends(cp) || previous == 0x200D || (pairOpen && IsRegionalIndicator(cp)) ||
                    (shaped && (Shaped(cp) || cp == 0x200C)));
    if (!together) {
      break;
    }
    pairOpen = false;
    previous = cp;
    end += d.length;
  }
  // A blank after such a word is drawn in the word's font, which may not be the font's own.
  while (shaped && end < text.size() && text[end] == ' ' && end - pos < 4 * kUnitCodePoints) {
    ++end;
  }
  return end;
}

// The advance of a segment laid out on one row: tab stops as Qt's layout puts them, tabStop64 apart
// from the segment's start.
std::int64_t SegmentAdvance(std::string_view segment, TAdvances& advances, std::int64_t tabStop64) {
  std::int64_t x = 0;
  for (std::size_t pos = 0; pos < segment.size();) {
    const auto byte = static_cast<unsigned char>(segment[pos]);
    if (byte == '\t') {
      x = (x / tabStop64 + 1) * tabStop64;
      ++pos;
      continue;
    }
    const std::size_t end =
        byte < 0x80 && (pos + 1 == segment.size() || static_cast<unsigned char>(segment[pos + 1]) < 0x80)
            ? pos + 1
            : PieceEnd(segment, pos);
    x += advances.Of(segment.substr(pos, end - pos));
    pos = end;
  }
  return x;
}

bool IsBreak(char c) {
  return c == '\n' || c == '\r';
}

}  // namespace

TSegmentWidths::TSegmentWidths(std::vector<std::int64_t> advances64)
    : advances_(std::move(advances64)), tree_(advances_.size() + 1, 0) {
  // Built in place: each node passes its sum on to its parent.
  for (std::size_t i = 1; i < tree_.size(); ++i) {
    tree_[i] += advances_[i - 1];
    const std::size_t parent = i + (i & (~i + 1));
    if (parent < tree_.size()) {
      tree_[parent] += tree_[i];
    }
  }
}

std::int64_t TSegmentWidths::Prefix(std::size_t k) const {
  std::int64_t sum = 0;
  for (std::size_t i = k; i > 0; i -= i & (~i + 1)) {
    sum += tree_[i];
  }
  return sum;
}

double TSegmentWidths::X(std::size_t k) const {
  return static_cast<double>(Prefix(std::min(k, Count()))) / 64.0;
}

std::size_t TSegmentWidths::At(double x) const {
  std::int64_t rest = static_cast<std::int64_t>(std::floor(x * 64.0));
  std::size_t k = 0;  // segments wholly before x
  for (std::size_t step = std::bit_floor(Count()); step > 0; step >>= 1) {
    if (k + step <= Count() && tree_[k + step] <= rest) {
      k += step;
      rest -= tree_[k];
    }
  }
  return std::min(k, Count() - 1);
}

bool TSegmentWidths::Set(std::size_t k, double advance, double overhang) {
  bool changed = false;
  const std::int64_t delta = Exact64(advance) - advances_[k];
  if (delta != 0) {
    advances_[k] += delta;
    for (std::size_t i = k + 1; i < tree_.size(); i += i & (~i + 1)) {
      tree_[i] += delta;
    }
    changed = true;
  }
  if (k + 1 == Count()) {
    const std::int64_t reach = std::max<std::int64_t>(0, Exact64(overhang));
    changed = changed || reach != overhang_;
    overhang_ = reach;
  }
  return changed;
}

double TSegmentWidths::Width() const {
  return static_cast<double>(Prefix(Count()) + overhang_) / 64.0;
}

void TLineWidths::AddLine(qint64, double width) {
  widestSingle_ = std::max(widestSingle_, width);
}

void TLineWidths::AddLine(qint64 line, std::vector<std::int64_t> segmentAdvances64) {
  long_.emplace_back(line, TSegmentWidths(std::move(segmentAdvances64)));
  widest_ = std::max(widest_, long_.back().second.Width());
}

TSegmentWidths* TLineWidths::Segments(qint64 line) {
  const auto found = std::lower_bound(long_.begin(), long_.end(), line,
                                      [](const auto& entry, qint64 value) { return entry.first < value; });
  return found != long_.end() && found->first == line ? &found->second : nullptr;
}

void TLineWidths::Widen(double width) {
  widestSingle_ = std::max(widestSingle_, width);
}

double TLineWidths::Width() {
  if (!widestKnown_) {
    widest_ = 0;
    for (const auto& [line, segments] : long_) {
      widest_ = std::max(widest_, segments.Width());
    }
    widestKnown_ = true;
  }
  return std::max(widest_, widestSingle_);
}

bool TLineWidths::ReadsAsText(std::string_view text) {
  // 64 samples of 1 KiB: 64 KiB looked at, however large the text.
  constexpr std::size_t kSamples = 64;
  constexpr std::size_t kSampleBytes = 1024;
  std::size_t looked = 0;
  std::size_t odd = 0;
  const std::size_t step = std::max(kSampleBytes, text.size() / kSamples);
  for (std::size_t from = 0; from < text.size(); from += step) {
    std::size_t pos = from;
    // From a code point's start: a sample does not begin with the rest of one cut off.
    for (int skipped = 0;
         skipped < 3 && pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80;
         ++skipped) {
      ++pos;
    }
    const std::size_t end = std::min(text.size(), from + kSampleBytes);
    while (pos < end) {
      const Decoded d = DecodeAt(text, pos);
      const char32_t cp = d.codePoint;
      if (!d.valid || ((cp < 0x20 || cp == 0x7F) && cp != '\t' && cp != '\n' && cp != '\r')) {
        odd += d.length;
      }
      pos += d.length;
    }
    looked += end - from;
  }
  // A text in a legacy 8-bit encoding has a stray byte in a word at most: far fewer than a quarter.
  return odd * 4 <= looked;
}

TLineWidths TLineWidths::Estimate(std::string_view text, const TLayoutStyle& style, std::size_t segmentBytes,
                                  TSegmentCut cut, const std::atomic<bool>* stop) {
  TLineWidths out(style);
  TAdvances advances(style.font);
  // Qt keeps a tab stop distance in its fixed point, cut toward zero.
  const std::int64_t tabStop64 = std::max<std::int64_t>(1, static_cast<std::int64_t>(style.tabStop * 64.0));
  constexpr std::size_t kStopCheckBytes = std::size_t{1} << 20;
  std::size_t checked = 0;
  const auto stopped = [&](std::size_t at) {
    if (stop == nullptr || at - checked < kStopCheckBytes) {
      return false;
    }
    checked = at;
    return stop->load(std::memory_order_relaxed);
  };
  std::size_t start = 0;
  for (qint64 line = 0; !stopped(start); ++line) {
    const std::size_t end = static_cast<std::size_t>(
        std::find_if(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(), IsBreak) - text.begin());
    const std::string_view bytes = text.substr(start, end - start);
    const std::size_t count = SegmentCount(bytes, segmentBytes);
    if (count == 1) {
      out.AddLine(line, static_cast<double>(SegmentAdvance(bytes, advances, tabStop64)) / 64.0);
    } else {
      std::vector<std::int64_t> segments(count);
      std::size_t from = 0;
      for (std::size_t k = 0; k < count && !stopped(start + from); ++k) {
        const std::size_t to = SegmentStart(bytes, k + 1, segmentBytes, cut);
        segments[k] = SegmentAdvance(bytes.substr(from, to - from), advances, tabStop64);
        from = to;
      }
      out.AddLine(line, std::move(segments));
    }
    if (end == text.size()) {
      break;
    }
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return out;
}

}  // namespace sarvento
