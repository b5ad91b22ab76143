/*
 * Decodes UTF-8 leniently, cuts a line into segments at grapheme cluster starts, and lays each
 * segment out as rows that answer cursor queries and draw themselves. The segment functions work
 * from the bytes around a cut, so a place deep in a line needs no pass over what precedes it.
 * TLayoutCache looks a segment up by place and size; on a miss LayOutSegment takes either the
 * ASCII grid rows or a QTextLayout, and TLaidOutSegment's methods branch on that choice. Positions
 * inside a segment are UTF-16 units, which the byte map built beside the drawn string ties back to
 * the source bytes.
 */
#include "widgets/textrows.h"

#include <QChar>
#include <QPainter>
#include <QTextLine>
#include <QTextOption>
#include <algorithm>
#include <numeric>

#include "core/utf8.h"

namespace sarvento {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
// Laid-out segments kept at most, in bytes of text and in count: what a few screens show. A laid-out
// character costs about a hundred bytes (its glyphs, positions and attributes), so the bytes are few.
constexpr std::size_t kCacheBytes = std::size_t{256} << 10;
// Full 4096-byte segments meet the byte limit first, at 64 of them. Segments averaging under 256
// bytes meet this count first, and empty ones add nothing to the bytes, so the count alone bounds
// them.
constexpr std::size_t kCacheSegments = 1024;

}  // namespace

// Needs pos < text.size(). The lead byte sets the length, the first payload bits and the least
// value that length may encode; each further byte adds six bits. E2 82 AC gives 2, then 0x82, then
// 0x20AC. Each failure reports length 1, so a caller stepping by length advances and tries again
// at the very next byte.
Decoded DecodeAt(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) {
    return {lead, 1, true};
  }
  std::size_t length = 0;
  char32_t cp = 0;
  char32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    cp = lead & 0x1F;
    least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    cp = lead & 0x0F;
    least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    cp = lead & 0x07;
    least = 0x10000;
  } else {
    return {kReplacement, 1, false};
  }
  if (pos + length > text.size()) {
    return {kReplacement, 1, false};
  }
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[pos + i]);
    if ((byte & 0xC0) != 0x80) {
      return {kReplacement, 1, false};
    }
    cp = (cp << 6) | (byte & 0x3F);
  }
  // Rejects overlong forms, values past Unicode's end and surrogates. C0 80 would decode to 0,
  // below the least 0x80 for two bytes, so its two bytes are each reported as invalid.
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return {kReplacement, 1, false};
  }
  return {cp, length, true};
}

bool IsRegionalIndicator(char32_t cp) {
  return cp >= 0x1F1E6 && cp <= 0x1F1FF;
}

// The joiner, the skin tones and the tags are not in a mark category, so the switch below would
// miss them; they are tested by range first.
bool Extends(char32_t cp) {
  if (cp == 0x200D || (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0x1F3FB && cp <= 0x1F3FF) ||
      (cp >= 0xE0020 && cp <= 0xE007F) || (cp >= 0xE0100 && cp <= 0xE01EF)) {
    return true;
  }
  switch (QChar::category(cp)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
      return true;
    default:
      return false;
  }
}

// Walks back over at most three continuation bytes, then accepts that place only if decoding
// forward from it ends exactly at pos. In "a" followed by E2 82 AC, pos 4 walks to 1, where the
// length 3 fits. A stray continuation byte does not fit and counts as a character by itself, which
// matches how DecodeAt steps forward.
std::size_t PreviousStart(std::string_view text, std::size_t pos) {
  std::size_t back = pos - 1;
  while (back > 0 && pos - back < 4 && IsUtf8Continuation(text[back])) {
    --back;
  }
  return DecodeAt(text, back).length == pos - back ? back : pos - 1;
}

std::size_t ClusterStartBefore(std::string_view line, std::size_t pos) {
  pos = std::min(pos, line.size());
  // To a code point's start.
  for (int i = 0; i < 3 && pos > 0 && pos < line.size() && IsUtf8Continuation(line[pos]); ++i) {
    --pos;
  }
  // Back over marks, joiners and modifiers (a bounded walk: a run of thousands of marks is cut).
  for (int i = 0; i < 64 && pos > 0; ++i) {
    const char32_t here = DecodeAt(line, pos).codePoint;
    const std::size_t before = PreviousStart(line, pos);
    const char32_t previous = DecodeAt(line, before).codePoint;
    // A joiner binds what follows it too, so a character that does not extend anything still
    // belongs to the cluster when a joiner stands before it. For emoji, joiner, emoji, a start at
    // the second emoji moves to the joiner and then to the first emoji.
    if (!Extends(here) && previous != 0x200D) {
      break;
    }
    pos = before;
  }
  // A flag is a pair of regional indicators: do not split a pair.
  if (pos > 0 && IsRegionalIndicator(DecodeAt(line, pos).codePoint)) {
    std::size_t run = 0;
    for (std::size_t p = pos; p > 0 && run < 64;) {
      const std::size_t before = PreviousStart(line, p);
      if (!IsRegionalIndicator(DecodeAt(line, before).codePoint)) {
        break;
      }
      ++run;
      p = before;
    }
    // Pairs are counted from the run's beginning, so an odd number of indicators before pos makes
    // it the second half of a flag. With four indicators of 4 bytes from byte 0, pos 12 has three
    // before it and moves to 8. The count stops at 64, which is even, so in longer runs pos stays.
    if (run % 2 == 1) {
      pos = PreviousStart(line, pos);
    }
  }
  return pos;
}

// The symbols stand in the order of the controls they show, so an offset is enough: 0x1B becomes
// 0x241B.
char32_t VisibleCodePoint(char32_t cp) {
  if (cp < 0x20 && cp != '\t') {
    return 0x2400 + cp;
  }
  if (cp == 0x7F) {
    return 0x2421;
  }
  return cp;
}

// The binary search relies on byteAt never decreasing. For "a", a three-byte character and "b",
// byteAt is 0, 1, 4, 5, so byte 2, inside the middle character, gives unit 2, the "b".
int TDrawnText::Position(std::size_t byte) const {
  const auto at = std::lower_bound(byteAt.begin(), byteAt.end(), byte);
  return static_cast<int>(at - byteAt.begin());
}

// Keeps one byteAt entry per UTF-16 unit, plus a last one for the end. A code point outside the
// basic plane adds two units and therefore pushes its offset twice. No sequence yields more units
// than it has bytes, so the reserved sizes are enough. Offsets are 32 bits wide, which suits
// segments rather than whole texts.
TDrawnText DrawnText(std::string_view utf8) {
  TDrawnText out;
  out.text.reserve(static_cast<qsizetype>(utf8.size()));
  out.byteAt.reserve(utf8.size() + 1);
  for (std::size_t pos = 0; pos < utf8.size();) {
    const Decoded d = DecodeAt(utf8, pos);
    const char32_t shown = d.valid ? VisibleCodePoint(d.codePoint) : kReplacement;
    if (QChar::requiresSurrogates(shown)) {
      out.text.append(QChar(QChar::highSurrogate(shown)));
      out.text.append(QChar(QChar::lowSurrogate(shown)));
      out.byteAt.push_back(static_cast<std::uint32_t>(pos));
    } else {
      out.text.append(QChar(static_cast<char16_t>(shown)));
    }
    out.byteAt.push_back(static_cast<std::uint32_t>(pos));
    pos += d.length;
  }
  out.byteAt.push_back(static_cast<std::uint32_t>(utf8.size()));
  return out;
}

QString VisibleText(std::string_view utf8) {
  return DrawnText(utf8).text;
}

// Rounds up: at size 4096, 4096 bytes are one segment and 4097 are two. An empty line still has
// one, so count - 1 is a valid index.
std::size_t SegmentCount(std::string_view line, std::size_t size) {
  return std::max<std::size_t>(1, (line.size() + size - 1) / size);
}

namespace {

bool RightToLeft(QChar::Direction d) {
  return d == QChar::DirR || d == QChar::DirAL;
}

QChar::Direction DirectionAt(std::string_view text, std::size_t pos) {
  return QChar::direction(DecodeAt(text, pos).codePoint);
}

// Whether the nearest strong character before `pos`, within `window` bytes, is a right-to-left one.
bool RightToLeftBefore(std::string_view line, std::size_t pos, std::size_t window) {
  // Taking the smaller of pos and window keeps the subtraction from wrapping below zero.
  const std::size_t least = pos - std::min(pos, window);
  for (std::size_t p = pos; p > least;) {
    p = PreviousStart(line, p);
    const QChar::Direction d = DirectionAt(line, p);
    if (d == QChar::DirL || RightToLeft(d)) {
      return RightToLeft(d);
    }
  }
  return false;
}

// What comes first from `pos` on, within `window` bytes: a left-to-right letter, a right-to-left one
// or a digit (digits after right-to-left text go with it), or neither.
enum class TAfter { kNothing, kLeftToRight, kRightToLeft };
TAfter FirstAfter(std::string_view line, std::size_t pos, std::size_t window) {
  for (std::size_t q = pos; q < line.size() && q < pos + window; q += DecodeAt(line, q).length) {
    const QChar::Direction d = DirectionAt(line, q);
    if (d == QChar::DirL) {
      return TAfter::kLeftToRight;
    }
    if (RightToLeft(d) || d == QChar::DirEN || d == QChar::DirAN) {
      return TAfter::kRightToLeft;
    }
  }
  return TAfter::kNothing;
}

}  // namespace

// Unlike OutsideRightToLeftRun, this answers false when nothing strong and no digit follows within
// the window.
bool InsideRightToLeftRun(std::string_view line, std::size_t pos, std::size_t window) {
  return RightToLeftBefore(line, pos, window) && FirstAfter(line, pos, window) == TAfter::kRightToLeft;
}

std::size_t OutsideRightToLeftRun(std::string_view line, std::size_t pos, std::size_t window) {
  // A cut that may lie in a run is moved, also where nothing strong follows within the window.
  if (!RightToLeftBefore(line, pos, window) || FirstAfter(line, pos, window) == TAfter::kLeftToRight) {
    return pos;
  }
  const std::size_t least = pos - std::min(pos, window);
  // Inside a run: back to just before the nearest left-to-right letter; in a run that the window does
  // not get out of, between two words, after the blank nearest the cut.
  std::size_t afterBlank = std::string_view::npos;
  // Take "ab", a blank and three two-byte Hebrew letters from byte 3, cut at 5. A wide window
  // walks back past the blank to "b" and returns 1. A window of 3 ends at the blank, so the cut
  // goes after it, to 3.
  for (std::size_t q = pos; q > least;) {
    q = PreviousStart(line, q);
    const QChar::Direction d = DirectionAt(line, q);
    if (d == QChar::DirL) {
      return ClusterStartBefore(line, q);
    }
    if (afterBlank == std::string_view::npos && (d == QChar::DirWS || d == QChar::DirS)) {
      afterBlank = q + DecodeAt(line, q).length;
    }
  }
  return afterBlank == std::string_view::npos ? pos : ClusterStartBefore(line, afterBlank);
}

std::size_t SegmentStart(std::string_view line, std::size_t k, std::size_t size, TSegmentCut cut) {
  if (k == 0) {
    return 0;
  }
  // The index one past the last segment gives the line's end, so a segment's end can be asked for
  // as the next one's start. Below this check k * size is a byte of the line, as decoding there
  // requires.
  if (k >= SegmentCount(line, size)) {
    return line.size();
  }
  const std::size_t start = ClusterStartBefore(line, k * size);
  return cut == TSegmentCut::kCluster ? start : OutsideRightToLeftRun(line, start, size / 2);
}

std::size_t SegmentOf(std::string_view line, std::size_t byte, std::size_t size, TSegmentCut cut) {
  return SegmentHolding(byte, SegmentCount(line, size), size,
                        [&](std::size_t k) { return SegmentStart(line, k, size, cut); });
}

namespace {

// A line laid out by Qt as the views show it: wrapped anywhere to the style's width (or one row), tab
// stops every tabStop pixels, in the style's direction but from the left edge, rows on one baseline grid.
void LayOut(QTextLayout& layout, const QString& text, const TLayoutStyle& style,
            const QList<QTextLayout::FormatRange>& formats = {}) {
  layout.setText(text);
  layout.setFont(style.font);
  if (!formats.isEmpty()) {
    layout.setFormats(formats);
  }
  QTextOption option;
  option.setWrapMode(style.wrapWidth > 0 ? QTextOption::WrapAnywhere : QTextOption::NoWrap);
  option.setTabStopDistance(style.tabStop);
  option.setTextDirection(style.direction);
  // Without AlignAbsolute, Qt mirrors AlignLeft in a right-to-left paragraph and the rows would
  // start from the right edge.
  option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
  layout.setTextOption(option);
  layout.setCacheEnabled(true);
  layout.beginLayout();
  for (int row = 0;; ++row) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
      break;
    }
    // Unwrapped, a segment's row is as long as it is.
    line.setLineWidth(style.wrapWidth > 0 ? style.wrapWidth : 1.0e6);
    // Rows of one height with one baseline: a fallback font's taller glyphs do not push rows apart.
    line.setPosition(QPointF(0, row * style.lineHeight + style.ascent - line.ascent()));
  }
  layout.endLayout();
}

}  // namespace

void TLaidOutSegment::Build() const {
  if (layout_ == nullptr) {
    layout_ = std::make_unique<QTextLayout>();
    colour_ = ColourClusters(drawn.text, style_.font);
    LayOut(*layout_, drawn.text, style_, StandInFormats(colour_));
  }
}

const QTextLayout& TLaidOutSegment::Layout() const {
  Build();
  return *layout_;
}

// The branch for Qt's rows uses layout_ directly, here and in the methods below. That holds
// because LayOutSegment calls Build before it hands out a segment without grid metrics.
int TLaidOutSegment::Rows() const {
  return Fast() ? static_cast<int>(rows_.size()) : layout_->lineCount();
}

int TLaidOutSegment::RowStart(int row) const {
  return Fast() ? rows_[static_cast<std::size_t>(row)].start : layout_->lineAt(row).textStart();
}

int TLaidOutSegment::RowEnd(int row) const {
  if (Fast()) {
    const TAsciiRow& r = rows_[static_cast<std::size_t>(row)];
    return r.start + r.length;
  }
  const QTextLine line = layout_->lineAt(row);
  return line.textStart() + line.textLength();
}

double TLaidOutSegment::RowX(int row) const {
  return Fast() ? 0.0 : layout_->lineAt(row).x();
}

double TLaidOutSegment::RowWidth(int row) const {
  if (Fast()) {
    // The width is summed in 64ths of a pixel and divided at the end: 10 counted characters of 544
    // make 5440 / 64 = 85 pixels.
    return static_cast<double>(rows_[static_cast<std::size_t>(row)].counted * ascii_->Advance64()) / 64.0;
  }
  return layout_->lineAt(row).naturalTextWidth();
}

double TLaidOutSegment::RowAdvance(int row) const {
  return Fast() ? RowWidth(row) : layout_->lineAt(row).horizontalAdvance();
}

double TLaidOutSegment::Width() const {
  double width = 0;
  for (int i = 0; i < Rows(); ++i) {
    width = std::max(width, RowWidth(i));
  }
  return width;
}

int TLaidOutSegment::RowOf(int position) const {
  if (Fast()) {
    return AsciiRowOf(rows_, static_cast<int>(drawn.text.size()), position);
  }
  const QTextLine line = layout_->lineForTextPosition(position);
  return line.isValid() ? line.lineNumber() : -1;
}

double TLaidOutSegment::CursorToX(int row, int position) const {
  if (Fast()) {
    return AsciiCursorToX(rows_, row, position, *ascii_, style_.wrapWidth);
  }
  return layout_->lineAt(row).cursorToX(position);
}

int TLaidOutSegment::XToCursor(int row, double x) const {
  if (Fast()) {
    return AsciiXToCursor(rows_, row, x, *ascii_);
  }
  const QTextLine line = layout_->lineAt(row);
  const int found = line.xToCursor(x, QTextLine::CursorBetweenCharacters);
  return colour_.empty() ? found : CursorOverColourGlyphs(line, colour_, x, found);
}

int TLaidOutSegment::NextCursor(int position, QTextLayout::CursorMode mode) const {
  // In printable ASCII each character is one unit and one cluster, so a character move is a step
  // of one, held within the text. Word moves go to Qt's layout, which the first of them builds.
  if (Fast() && mode == QTextLayout::SkipCharacters) {
    return std::min(position + 1, static_cast<int>(drawn.text.size()));
  }
  return Layout().nextCursorPosition(position, mode);
}

int TLaidOutSegment::PreviousCursor(int position, QTextLayout::CursorMode mode) const {
  if (Fast() && mode == QTextLayout::SkipCharacters) {
    return std::max(position - 1, 0);
  }
  return Layout().previousCursorPosition(position, mode);
}

void TLaidOutSegment::Draw(QPainter* painter, const QPointF& origin,
                           const QList<QTextLayout::FormatRange>& selections, const QRectF& clip) const {
  if (!Fast() || !selections.isEmpty()) {
    // Has to come before colour_ is read: on a grid segment this call is what runs Build and fills
    // it.
    const QTextLayout& layout = Layout();
    if (colour_.empty()) {
      layout.draw(painter, origin, selections, clip);
    } else if (selections.isEmpty()) {
      DrawWithColourGlyphs(layout, colour_, painter, origin, clip);
    } else {
      if (plain_ == nullptr) {
        plain_ = std::make_unique<QTextLayout>();
        LayOut(*plain_, drawn.text, style_);
      }
      plain_->draw(painter, origin, selections, clip);
    }
    return;
  }
  const int lineHeight = style_.lineHeight;
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    const double top = origin.y() + static_cast<double>(row) * lineHeight;
    // A row that merely touches the clip's edge is skipped. With rows 16 high from 0 and a clip
    // from 32 to 48, row 2 alone is drawn. A null clip draws every row.
    if (!clip.isNull() && (top + lineHeight <= clip.top() || top >= clip.bottom())) {
      continue;
    }
    DrawAsciiRow(painter, drawn.text, rows_[row], *ascii_, QPointF(origin.x(), top + style_.ascent));
  }
}

// The segment keeps its own copy of the text as drawn, but holds ascii as a plain pointer, so the
// metrics must outlive it. Grid rows need left-to-right, non-empty, printable ASCII throughout;
// the rest goes to Qt.
std::unique_ptr<TLaidOutSegment> LayOutSegment(std::string_view segment, const TLayoutStyle& style,
                                               const TAsciiFont* ascii) {
  auto out = std::make_unique<TLaidOutSegment>();
  out->style_ = style;
  if (ascii != nullptr && style.direction == Qt::LeftToRight && !segment.empty() &&
      PrintableAsciiText(segment)) {
    out->ascii_ = ascii;
    out->drawn.text = QString::fromLatin1(segment.data(), static_cast<qsizetype>(segment.size()));
    out->drawn.byteAt.resize(segment.size() + 1);
    // One byte is one unit here, so the map is the identity, end entry included: "abc" gets 0, 1,
    // 2, 3.
    std::iota(out->drawn.byteAt.begin(), out->drawn.byteAt.end(), std::uint32_t{0});
    out->rows_ = AsciiRows(segment, *ascii, style.wrapWidth);
    return out;
  }
  out->drawn = DrawnText(segment);
  out->Build();
  return out;
}

void TLayoutCache::SetStyle(const TLayoutStyle& style) {
  // An equal style keeps what is laid out. A changed one must clear it, because keys hold place
  // and size but not style. The grid metrics depend on the font alone, so a new wrap width does
  // not look them up again.
  if (!(style == style_)) {
    if (!(style.font == style_.font)) {
      asciiKnown_ = false;
      ascii_ = nullptr;
    }
    style_ = style;
    Clear();
  }
}

// The returned reference lasts until its entry is evicted or cleared. A later Get that misses may
// evict it, so use it before asking for more segments.
const TLaidOutSegment& TLayoutCache::Get(std::string_view segment) {
  const auto where = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(segment.data()));
  const TLaidOutSegment* found = Find(where, segment.size());
  return found != nullptr ? *found : Add(where, segment);
}

const TLaidOutSegment* TLayoutCache::Find(std::uint64_t where, std::size_t size) {
  const auto found = find_.find(Key{where, size});
  if (found == find_.end()) {
    return nullptr;
  }
  // Moves the entry to the front by relinking its node, so the iterators held in find_ stay valid.
  entries_.splice(entries_.begin(), entries_, found->second);
  return found->second->segment.get();
}

const TLaidOutSegment& TLayoutCache::Add(std::uint64_t where, std::string_view segment) {
  const Key key{where, segment.size()};
  // Looking at 64 bytes is a cheap gate for asking about the font; LayOutSegment still checks the
  // whole segment. While the answer is pending, segments are laid out with what For returned, and
  // those already cached keep the layout they got.
  if (!asciiKnown_ && PrintableAsciiText(segment.substr(0, 64))) {
    // Asked again until the font's check on the worker is over.
    bool pending = false;
    ascii_ = TAsciiFont::For(style_.font, &pending);
    asciiKnown_ = !pending;
  }
  entries_.push_front(Entry{key, LayOutSegment(segment, style_, ascii_)});
  find_.emplace(key, entries_.begin());
  bytes_ += segment.size();
  // The entry just made stays, however large.
  while (entries_.size() > 1 && (bytes_ > kCacheBytes || entries_.size() > kCacheSegments)) {
    // The size and the map entry are taken from the last entry's key, so both steps must come
    // before it is popped.
    bytes_ -= entries_.back().key.size;
    find_.erase(entries_.back().key);
    entries_.pop_back();
  }
  return *entries_.front().segment;
}

void TLayoutCache::Clear() {
  entries_.clear();
  find_.clear();
  bytes_ = 0;
}

}  // namespace sarvento
