#include "platform/controls.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/trace.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sarvento {

namespace {

// ---------------------------------------------------------------------------------------------------
// TScrollBox

constexpr const char* kAlignProperty = "sarventoAlign";

bool IsChildEvent(QEvent::Type type) {
  switch (type) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::LayoutRequest:
      return true;
    default:
      return false;
  }
}

// The size an alNone child wants: its size hint when it sizes itself to its content, else nothing.
QSize AutoSizeOf(const QWidget* child) {
  if (const auto* label = qobject_cast<const TLabel*>(child); label != nullptr && label->AutoSize()) {
    return label->sizeHint();
  }
  if (const auto* image = qobject_cast<const TImage*>(child); image != nullptr && image->AutoSize()) {
    return image->sizeHint();
  }
  return {};
}

int ClampToWidgetSize(qint64 value) {
  return static_cast<int>(std::clamp<qint64>(value, 0, QWIDGETSIZE_MAX));
}

// ---------------------------------------------------------------------------------------------------
// TLabel text index

constexpr qint64 kMaxExtent = QWIDGETSIZE_MAX;
constexpr int kTabWidth = 8;
// A line start is remembered at least every kMarkBytes bytes and every kMarkLines lines, so finding
// any line scans at most that much from the nearest mark. Lines longer than kMarkBytes get column
// marks at the same spacing, so a column far to the right is found without scanning the whole line.
constexpr std::size_t kMarkBytes = 4096;
constexpr qint64 kMarkLines = 256;
// Text is painted in runs of this many columns at fixed column positions, so every paint of a place
// draws the same glyphs there, whatever part of a line it covers.
constexpr qint64 kChunkColumns = 128;

inline bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}
inline bool IsBreak(char c) {
  return c == '\n' || c == '\r';
}

// Set bits of a 16-bit mask. A table, because std::popcount is a library call on CPUs that x86-64
// does not promise a POPCNT instruction for.
inline int BitCount16(unsigned mask) {
  static constexpr auto kBits = [] {
    std::array<std::uint8_t, 256> bits{};
    for (unsigned i = 0; i < 256; ++i) {
      bits[i] = static_cast<std::uint8_t>((i & 1) + ((i >> 1) & 1) + ((i >> 2) & 1) + ((i >> 3) & 1) +
                                          ((i >> 4) & 1) + ((i >> 5) & 1) + ((i >> 6) & 1) + ((i >> 7) & 1));
    }
    return bits;
  }();
  return mask == 0 ? 0 : kBits[mask & 0xFF] + kBits[(mask >> 8) & 0xFF];
}

struct LineMark {
  std::size_t byte;
  qint64 line;
};

struct ColumnMark {
  std::size_t byte;  // a code point start inside a long line
  qint64 column;     // its column within that line
};

// One code point (or a stray continuation byte) of a line: its length in bytes and its width.
struct CodePoint {
  std::size_t length;
  qint64 width;
};

CodePoint CodePointAt(const char* text, std::size_t pos, std::size_t end, qint64 column) {
  const auto byte = static_cast<unsigned char>(text[pos]);
  if (IsContinuation(byte)) {
    return {1, 0};
  }
  std::size_t length = 1;
  while (length < 4 && pos + length < end && IsContinuation(static_cast<unsigned char>(text[pos + length]))) {
    ++length;
  }
  const qint64 width = byte == '\t' ? kTabWidth - column % kTabWidth : 1;
  return {length, width};
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// TScrollBox

TScrollBox::TScrollBox(QWidget* parent) : QScrollArea(parent), content_(new QWidget) {
  setWidgetResizable(false);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setWidget(content_);
  content_->installEventFilter(this);
  horizontalScrollBar()->setTracking(true);
  verticalScrollBar()->setTracking(true);
  // alClient children stay over the visible area while the content scrolls beneath them.
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { PlaceClientChildren(); });
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { PlaceClientChildren(); });
}

QWidget* TScrollBox::Content() const {
  return content_;
}

void TScrollBox::SetAlign(QWidget* child, TAlign align) {
  child->setProperty(kAlignProperty, static_cast<int>(align));
  child->installEventFilter(this);
  Relayout();
}

TAlign TScrollBox::Align(const QWidget* child) const {
  const QVariant value = child->property(kAlignProperty);
  return value.isValid() ? static_cast<TAlign>(value.toInt()) : TAlign::alNone;
}

void TScrollBox::Relayout() {
  if (inRelayout_) {
    // A change made by the layout itself (or during it): run once more when this pass is done.
    relayoutAgain_ = true;
    return;
  }
  inRelayout_ = true;
  // Placing children can show or hide a scroll bar and so change the visible area once more; a
  // few passes settle it.
  for (int pass = 0; pass < 3; ++pass) {
    relayoutAgain_ = false;
    LayoutOnce();
    if (!relayoutAgain_) {
      break;
    }
  }
  inRelayout_ = false;
}

void TScrollBox::LayoutOnce() {
  const QSize visible = viewport()->size();
  qint64 right = 0;
  qint64 bottom = 0;
  for (QObject* object : content_->children()) {
    auto* child = qobject_cast<QWidget*>(object);
    if (child == nullptr || child->isWindow() || Align(child) != TAlign::alNone) {
      continue;
    }
    if (const QSize wanted = AutoSizeOf(child); wanted.isValid() && wanted != child->size()) {
      child->resize(wanted);
    }
    if (!child->isHidden()) {
      const QRect g = child->geometry();
      right = std::max(right, static_cast<qint64>(g.x()) + g.width());
      bottom = std::max(bottom, static_cast<qint64>(g.y()) + g.height());
    }
  }
  const QSize size(std::max(visible.width(), ClampToWidgetSize(right)),
                   std::max(visible.height(), ClampToWidgetSize(bottom)));
  if (content_->size() != size) {
    content_->resize(size);
  }
  PlaceClientChildren();
}

void TScrollBox::PlaceClientChildren() {
  // The content's top left lies at minus the scroll position; an alClient child covers exactly the
  // visible area.
  const QRect area(QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()), viewport()->size());
  for (QObject* object : content_->children()) {
    auto* child = qobject_cast<QWidget*>(object);
    if (child != nullptr && !child->isWindow() && Align(child) == TAlign::alClient &&
        child->geometry() != area) {
      child->setGeometry(area);
    }
  }
}

void TScrollBox::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  Relayout();
}

bool TScrollBox::viewportEvent(QEvent* event) {
  const bool result = QScrollArea::viewportEvent(event);
  if (event->type() == QEvent::Resize) {
    Relayout();
  }
  return result;
}

bool TScrollBox::eventFilter(QObject* watched, QEvent* event) {
  // QScrollArea watches the content widget too: let it see every event first.
  const bool result = QScrollArea::eventFilter(watched, event);
  if (watched == content_) {
    switch (event->type()) {
      case QEvent::ChildAdded:
        // The child is still being constructed; watching it is all that can be done now. It is
        // placed when it is shown or given an alignment.
        if (QObject* child = static_cast<QChildEvent*>(event)->child(); child->isWidgetType()) {
          child->installEventFilter(this);
        }
        break;
      case QEvent::ChildRemoved:
      case QEvent::LayoutRequest:
        Relayout();
        break;
      default:
        break;
    }
  } else if (watched->isWidgetType() && static_cast<QWidget*>(watched)->parentWidget() == content_ &&
             IsChildEvent(event->type())) {
    Relayout();
  }
  return result;
}

// ---------------------------------------------------------------------------------------------------
// TLabel

struct TLabel::Impl {
  std::string text;
  bool hasCR = false;
  qint64 lines = 1;
  qint64 longest = 0;
  std::vector<LineMark> lineMarks;
  std::vector<ColumnMark> columnMarks;

  bool autoSize = true;
  double charWidth = 1;
  int lineHeight = 1;
  int ascent = 0;
  bool pressed = false;
  QPointer<QWidget> watchedParent;

  void Index();
  std::size_t FindBreak(std::size_t pos, std::size_t limit) const;
  std::size_t AfterBreak(std::size_t breakPos) const;
  std::size_t LineStart(qint64 line) const;
  // The end (the position of its break, or the text's end) of the line starting at `start`, and
  // the start of the next line (npos after the last line).
  std::pair<std::size_t, std::size_t> LineExtent(qint64 line, std::size_t start) const;
  // The first code point of [start, end) whose columns reach past `column`, and its column.
  std::pair<std::size_t, qint64> SeekColumn(std::size_t start, std::size_t end, qint64 column) const;
  QString Slice(std::size_t start, std::size_t end, qint64 firstColumn, qint64 endColumn) const;

  qint64 TextHeight() const { return lines * lineHeight; }
  qint64 TextWidth() const {
    return static_cast<qint64>(std::ceil(static_cast<double>(longest) * charWidth)) + 2 * kMargin;
  }
  void Measure(const QFont& font);
};

void TLabel::Impl::Measure(const QFont& font) {
  // A column is as wide as the font's advance for 'M' (every glyph's in a monospaced font). Measured
  // over a whole chunk, so the fractional advance that glyphs are laid out with makes one chunk end
  // exactly where the next is drawn.
  charWidth = std::max(1.0, QFontMetricsF(font).horizontalAdvance(QString(kChunkColumns, QLatin1Char('M'))) /
                                static_cast<double>(kChunkColumns));
  // Lines stay on whole pixels.
  const QFontMetrics metrics(font);
  lineHeight = std::max(1, metrics.height());
  ascent = metrics.ascent();
}

// One linear pass: line marks, column marks of long lines, the line count and the longest line.
// On x86-64 sixteen bytes are looked at together (SSE2 is part of the architecture): a block without
// line breaks or tabs only adds its code points; elsewhere a byte at a time.
void TLabel::Impl::Index() {
  const char* base = text.data();
  const std::size_t n = text.size();
  hasCR = false;
  lineMarks.assign(1, LineMark{0, 0});
  columnMarks.clear();
  lines = 1;  // counting the line being read
  longest = 0;
  LineMark lastMark{0, 0};
  qint64 column = 0;
  std::size_t columnMarkFrom = kMarkBytes;  // a line reaching this far gets a column mark

  // Ends the line whose break is at `pos`; gives the next line's start.
  auto endLine = [&](std::size_t pos) {
    hasCR = hasCR || base[pos] == '\r';
    longest = std::max(longest, column);
    const std::size_t next = AfterBreak(pos);
    column = 0;
    columnMarkFrom = next + kMarkBytes;
    const qint64 line = lines++;
    if (line - lastMark.line >= kMarkLines || next - lastMark.byte >= kMarkBytes) {
      lastMark = LineMark{next, line};
      lineMarks.push_back(lastMark);
    }
    return next;
  };

  std::size_t pos = 0;
  while (pos < n) {
    if (pos >= columnMarkFrom && !IsContinuation(static_cast<unsigned char>(base[pos]))) {
      columnMarks.push_back(ColumnMark{pos, column});
      columnMarkFrom = pos + kMarkBytes;
    }
#if defined(__SSE2__)
    if (n - pos >= 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + pos));
      const __m128i breaks = _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\n')),
                                          _mm_cmpeq_epi8(block, _mm_set1_epi8('\r')));
      auto special = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_or_si128(breaks, _mm_cmpeq_epi8(block, _mm_set1_epi8('\t')))));
      // Continuation bytes 0x80..0xBF are, as signed bytes, those below -64.
      const auto continuation =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(block, _mm_set1_epi8(-64))));
      // Code points among the block's bytes [from, to).
      auto codePoints = [continuation](unsigned from, unsigned to) {
        const unsigned range = ((1u << to) - 1) & ~((1u << from) - 1);
        return static_cast<qint64>(to - from) - BitCount16(continuation & range);
      };
      unsigned done = 0;  // bytes of the block accounted for (more than 16 after a CR LF across its end)
      while (special != 0) {
        const auto at = static_cast<unsigned>(std::countr_zero(special));
        column += codePoints(done, at);
        if (base[pos + at] == '\t') {
          column = (column / kTabWidth + 1) * kTabWidth;
          done = at + 1;
        } else {
          done = static_cast<unsigned>(endLine(pos + at) - pos);
        }
        special &= done >= 16 ? 0u : ~((1u << done) - 1);
      }
      if (done < 16) {
        column += codePoints(done, 16);
        done = 16;
      }
      pos += done;
      continue;
    }
#endif
    const auto byte = static_cast<unsigned char>(base[pos]);
    if (byte == '\n' || byte == '\r') {
      pos = endLine(pos);
      continue;
    }
    if (byte == '\t') {
      column = (column / kTabWidth + 1) * kTabWidth;
    } else if (!IsContinuation(byte)) {
      ++column;
    }
    ++pos;
  }
  longest = std::max(longest, column);
}

std::size_t TLabel::Impl::FindBreak(std::size_t pos, std::size_t limit) const {
  const char* base = text.data();
  if (!hasCR) {
    const void* found = std::memchr(base + pos, '\n', limit - pos);
    return found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - base)
                            : std::string::npos;
  }
  const char* found = std::find_if(base + pos, base + limit, IsBreak);
  return found != base + limit ? static_cast<std::size_t>(found - base) : std::string::npos;
}

std::size_t TLabel::Impl::AfterBreak(std::size_t breakPos) const {
  if (text[breakPos] == '\r' && breakPos + 1 < text.size() && text[breakPos + 1] == '\n') {
    return breakPos + 2;
  }
  return breakPos + 1;
}

std::size_t TLabel::Impl::LineStart(qint64 line) const {
  if (line < 0 || line >= lines) {
    return std::string::npos;
  }
  auto mark = std::upper_bound(lineMarks.begin(), lineMarks.end(), line,
                               [](qint64 value, const LineMark& m) { return value < m.line; });
  --mark;  // the first mark is line 0, so there is always one at or before `line`
  std::size_t pos = mark->byte;
  // Between two marks lie fewer than kMarkLines lines within kMarkBytes bytes.
  for (qint64 l = mark->line; l < line; ++l) {
    pos = AfterBreak(FindBreak(pos, text.size()));
  }
  return pos;
}

std::pair<std::size_t, std::size_t> TLabel::Impl::LineExtent(qint64 line, std::size_t start) const {
  const std::size_t n = text.size();
  const std::size_t limit = std::min(n, start + kMarkBytes + 1);
  if (const std::size_t brk = FindBreak(start, limit); brk != std::string::npos) {
    return {brk, AfterBreak(brk)};
  }
  if (limit == n) {
    return {n, std::string::npos};
  }
  // A long line: the next line's start is marked, so it is found without scanning this one.
  const std::size_t next = LineStart(line + 1);
  if (next == std::string::npos) {
    return {n, std::string::npos};
  }
  std::size_t end = next - 1;
  if (text[end] == '\n' && end > start && text[end - 1] == '\r') {
    --end;
  }
  return {end, next};
}

std::pair<std::size_t, qint64> TLabel::Impl::SeekColumn(std::size_t start, std::size_t end,
                                                        qint64 column) const {
  std::size_t pos = start;
  qint64 col = 0;
  if (end - start > kMarkBytes && column > 0) {
    // Column marks of this line: the last one at or before `column`.
    auto first = std::lower_bound(columnMarks.begin(), columnMarks.end(), start,
                                  [](const ColumnMark& m, std::size_t byte) { return m.byte < byte; });
    auto last = std::lower_bound(first, columnMarks.end(), end,
                                 [](const ColumnMark& m, std::size_t byte) { return m.byte < byte; });
    auto mark = std::upper_bound(first, last, column,
                                 [](qint64 value, const ColumnMark& m) { return value < m.column; });
    if (mark != first) {
      --mark;
      pos = mark->byte;
      col = mark->column;
    }
  }
  const char* base = text.data();
  while (pos < end) {
    const CodePoint cp = CodePointAt(base, pos, end, col);
    if (col + cp.width > column) {
      break;
    }
    col += cp.width;
    pos += cp.length;
  }
  return {pos, col};
}

QString TLabel::Impl::Slice(std::size_t start, std::size_t end, qint64 firstColumn, qint64 endColumn) const {
  QString out;
  if (firstColumn >= endColumn) {
    return out;
  }
  auto [pos, col] = SeekColumn(start, end, firstColumn);
  const char* base = text.data();
  std::size_t runStart = pos;
  auto flush = [&](std::size_t runEnd) {
    if (runEnd > runStart) {
      out += QString::fromUtf8(base + runStart, static_cast<qsizetype>(runEnd - runStart));
    }
  };
  while (pos < end && col < endColumn) {
    const CodePoint cp = CodePointAt(base, pos, end, col);
    if (base[pos] == '\t') {
      flush(pos);
      const qint64 from = std::max(col, firstColumn);
      const qint64 to = std::min(col + cp.width, endColumn);
      out += QString(static_cast<qsizetype>(to - from), QLatin1Char(' '));
      runStart = pos + cp.length;
    }
    col += cp.width;
    pos += cp.length;
  }
  flush(pos);
  return out;
}

TLabel::TLabel(QWidget* parent) : QWidget(parent), d_(std::make_unique<Impl>()) {
  d_->Index();
  // Metrics of the font the label has now; a later font change recomputes them.
  d_->Measure(font());
  WatchParent();
}

TLabel::~TLabel() = default;

void TLabel::SetCaption(std::string caption) {
  d_->text = std::move(caption);
  d_->Index();
  TextChanged();
}

const std::string& TLabel::Caption() const {
  return d_->text;
}

void TLabel::SetAutoSize(bool autoSize) {
  d_->autoSize = autoSize;
  TextChanged();
}

bool TLabel::AutoSize() const {
  return d_->autoSize;
}

QSize TLabel::sizeHint() const {
  return {ClampToWidgetSize(d_->TextWidth()), ClampToWidgetSize(d_->TextHeight())};
}

qint64 TLabel::LineCount() const {
  return d_->lines;
}
qint64 TLabel::LongestLineColumns() const {
  return d_->longest;
}
qreal TLabel::CharWidth() const {
  return d_->charWidth;
}
int TLabel::LineHeight() const {
  return d_->lineHeight;
}

void TLabel::TextChanged() {
  updateGeometry();
  if (d_->autoSize) {
    resize(sizeHint());
  }
  update();
}

TLabel::TTextWindow TLabel::TextWindow(const QRect& rect, const QRect& visible) const {
  TTextWindow w;
  const double lineHeight = d_->lineHeight;
  const double charWidth = d_->charWidth;

  // Along one axis: where the text's origin lies in the widget. A text that fits the widget
  // starts at the widget's origin; one that had to be clamped is shifted so that the scroll
  // position's fraction of the widget's range is the same fraction of the text's range.
  auto origin = [](qint64 textExtent, int widgetExtent, int visibleStart, int visibleExtent) {
    if (textExtent <= kMaxExtent || widgetExtent <= visibleExtent) {
      return 0.0;
    }
    const double fraction =
        std::clamp(static_cast<double>(visibleStart) / (widgetExtent - visibleExtent), 0.0, 1.0);
    return visibleStart - fraction * static_cast<double>(textExtent - visibleExtent);
  };
  w.originY = origin(d_->TextHeight(), height(), visible.top(), visible.height());
  w.originX = origin(d_->TextWidth(), width(), visible.left(), visible.width()) + kMargin;

  auto clampLines = [this](double value) {
    return static_cast<qint64>(std::clamp(value, 0.0, static_cast<double>(d_->lines)));
  };
  auto clampColumns = [this](double value) {
    return static_cast<qint64>(std::clamp(value, 0.0, static_cast<double>(d_->longest)));
  };
  w.firstLine = clampLines(std::floor((rect.top() - w.originY) / lineHeight));
  w.endLine = clampLines(std::ceil((rect.top() + rect.height() - w.originY) / lineHeight));
  w.firstColumn = clampColumns(std::floor((rect.left() - w.originX) / charWidth));
  w.endColumn = clampColumns(std::ceil((rect.left() + rect.width() - w.originX) / charWidth));
  if (rect.isEmpty()) {
    w.endLine = w.firstLine;
    w.endColumn = w.firstColumn;
  }
  return w;
}

QString TLabel::LineText(qint64 line, qint64 firstColumn, qint64 endColumn) const {
  const std::size_t start = d_->LineStart(line);
  if (start == std::string::npos) {
    return {};
  }
  const std::size_t end = d_->LineExtent(line, start).first;
  return d_->Slice(start, end, std::max<qint64>(0, firstColumn), endColumn);
}

void TLabel::paintEvent(QPaintEvent* event) {
  QRect visible = visibleRegion().boundingRect();
  if (visible.isEmpty()) {
    visible = event->rect();  // rendered without being on screen (grab, render)
  }
  QRect area = event->rect() & visible;
  if (area.isEmpty()) {
    area = event->rect();
  }
  const TTextWindow w = TextWindow(area, visible);
  if (w.firstLine >= w.endLine || w.firstColumn >= w.endColumn) {
    SARVENTO_TRACE_EVENT("label-paint", static_cast<std::int64_t>(d_->text.size()));
    return;
  }
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(palette().color(foregroundRole()));
  const qint64 firstChunk = w.firstColumn / kChunkColumns;
  const qint64 endChunk = (w.endColumn + kChunkColumns - 1) / kChunkColumns;
  std::size_t start = d_->LineStart(w.firstLine);
  for (qint64 line = w.firstLine; line < w.endLine && start != std::string::npos; ++line) {
    const auto [end, next] = d_->LineExtent(line, start);
    const double baseline = w.originY + static_cast<double>(line) * d_->lineHeight + d_->ascent;
    for (qint64 chunk = firstChunk; chunk < endChunk; ++chunk) {
      const qint64 column = chunk * kChunkColumns;
      const QString text = d_->Slice(start, end, column, column + kChunkColumns);
      if (text.isEmpty()) {
        break;  // past the line's end
      }
      painter.drawText(QPointF(w.originX + static_cast<double>(column) * d_->charWidth, baseline), text);
    }
    start = next;
  }
  SARVENTO_TRACE_EVENT("label-paint", static_cast<std::int64_t>(d_->text.size()));
}

void TLabel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    d_->Measure(font());
    TextChanged();
  } else if (event->type() == QEvent::ParentChange) {
    WatchParent();
  }
  QWidget::changeEvent(event);
}

// The parent moves when a scroll box scrolls. A clamped text is mapped by the scroll position, so
// then the whole visible part must be painted again, not just the part scrolled into view.
void TLabel::WatchParent() {
  if (d_->watchedParent == parentWidget()) {
    return;
  }
  if (d_->watchedParent != nullptr) {
    d_->watchedParent->removeEventFilter(this);
  }
  d_->watchedParent = parentWidget();
  if (d_->watchedParent != nullptr) {
    d_->watchedParent->installEventFilter(this);
  }
}

bool TLabel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == d_->watchedParent && event->type() == QEvent::Move &&
      (d_->TextHeight() > kMaxExtent || d_->TextWidth() > kMaxExtent)) {
    update();
  }
  return QWidget::eventFilter(watched, event);
}

void TLabel::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    d_->pressed = true;
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void TLabel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && d_->pressed) {
    d_->pressed = false;
    event->accept();
    if (rect().contains(event->position().toPoint())) {
      emit Click();
    }
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------------------------------------------
// TImage

TImage::TImage(QWidget* parent) : QWidget(parent) {}

TPicture& TImage::Picture() {
  return picture_;
}
const TPicture& TImage::Picture() const {
  return picture_;
}

void TImage::PictureChanged() {
  updateGeometry();
  if (autoSize_ && !picture_.Empty()) {
    resize(picture_.Size());
  }
  update();
}

void TImage::SetStretch(bool stretch) {
  stretch_ = stretch;
  update();
}

void TImage::SetAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  PictureChanged();
}

QSize TImage::sizeHint() const {
  // An empty picture gives no size: the control keeps the one it has.
  return picture_.Empty() ? QSize() : picture_.Size();
}

void TImage::paintEvent(QPaintEvent* event) {
  if (picture_.Empty()) {
    return;
  }
  QPainter painter(this);
  painter.setClipRect(event->rect());
  const QRectF target = stretch_ ? QRectF(rect()) : QRectF(QPointF(0, 0), QSizeF(picture_.Size()));
  picture_.Draw(painter, target);
  SARVENTO_TRACE_EVENT("image-paint", picture_.Size().width());
}

}  // namespace sarvento
