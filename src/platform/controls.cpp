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
#include <cmath>
#include <cstdint>
#include <utility>

#include "platform/trace.h"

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
// Text is painted in runs of this many columns at fixed column positions, so every paint of a place
// draws the same glyphs there, whatever part of a line it covers.
constexpr qint64 kChunkColumns = 128;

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
  // The caption is text from byte `offset` on: a capture's entry text less its date/time prefix
  // shows without a copy of its own.
  TSharedText text;
  std::size_t offset = 0;
  // Indexed when first needed: a caption set twice in one go (the capture, then the refresh) is
  // indexed once.
  TTextIndex index;
  bool indexed = true;

  bool autoSize = true;
  // The font's metrics, measured when first needed after a font change: of the fonts that a label is
  // given one after the other before anything looks at its size (the default, the design's, the
  // settings'), only the last is loaded and measured.
  const QWidget* owner = nullptr;
  bool measured = false;
  double charWidth = 1;
  int lineHeight = 1;
  int ascent = 0;
  bool pressed = false;
  QPointer<QWidget> watchedParent;

  std::string_view Caption() const { return text.View().substr(offset); }
  const TTextIndex& Index() {
    if (!indexed) {
      index.Build(Caption());
      indexed = true;
    }
    return index;
  }
  qint64 TextHeight() { return Index().Lines() * LineHeight(); }
  qint64 TextWidth() {
    return static_cast<qint64>(std::ceil(static_cast<double>(Index().LongestLineColumns()) * CharWidth())) +
           2 * kMargin;
  }
  double CharWidth() {
    Measure();
    return charWidth;
  }
  int LineHeight() {
    Measure();
    return lineHeight;
  }
  int Ascent() {
    Measure();
    return ascent;
  }
  void Measure();
};

void TLabel::Impl::Measure() {
  if (measured) {
    return;
  }
  measured = true;
  const QFont font = owner->font();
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

TLabel::TLabel(QWidget* parent) : QWidget(parent), d_(std::make_unique<Impl>()) {
  d_->owner = this;
  WatchParent();
}

TLabel::~TLabel() = default;

void TLabel::SetCaption(std::string caption) {
  SetCaption(TSharedText(std::move(caption)));
}

void TLabel::SetCaption(TSharedText text, std::size_t offset) {
  d_->text = std::move(text);
  d_->offset = std::min(offset, d_->text.size());
  d_->indexed = false;
  TextChanged();
}

std::string_view TLabel::Caption() const {
  return d_->Caption();
}

void TLabel::SwapCaption(TKeptCaption& kept) {
  // The indexes refer to the texts' bytes, which stay where they are.
  std::swap(d_->text, kept.text_);
  std::swap(d_->offset, kept.offset_);
  std::swap(d_->index, kept.index_);
  std::swap(d_->indexed, kept.indexed_);
  TextChanged();
}

TLabel::TKeptCaption TLabel::Prepared(TSharedText text, std::size_t offset) {
  TKeptCaption kept;
  kept.offset_ = std::min(offset, text.size());
  kept.text_ = std::move(text);
  // The shared bytes never move, so the index stays valid wherever the caption goes.
  kept.index_.Build(kept.text_.View().substr(kept.offset_));
  kept.indexed_ = true;
  return kept;
}

TLabel::TCaptionText TLabel::CaptionText() const {
  return {d_->text, d_->offset};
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
  return d_->Index().Lines();
}
qint64 TLabel::LongestLineColumns() const {
  return d_->Index().LongestLineColumns();
}
qreal TLabel::CharWidth() const {
  return d_->CharWidth();
}
int TLabel::LineHeight() const {
  return d_->LineHeight();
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
  const double lineHeight = d_->LineHeight();
  const double charWidth = d_->CharWidth();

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

  const TTextIndex& index = d_->Index();
  auto clampLines = [&index](double value) {
    return static_cast<qint64>(std::clamp(value, 0.0, static_cast<double>(index.Lines())));
  };
  auto clampColumns = [&index](double value) {
    return static_cast<qint64>(std::clamp(value, 0.0, static_cast<double>(index.LongestLineColumns())));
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
  return d_->Index().LineText(line, firstColumn, endColumn);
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
    SARVENTO_TRACE_EVENT("label-paint", static_cast<std::int64_t>(d_->Caption().size()));
    return;
  }
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(palette().color(foregroundRole()));
  const qint64 firstChunk = w.firstColumn / kChunkColumns;
  const qint64 endChunk = (w.endColumn + kChunkColumns - 1) / kChunkColumns;
  const TTextIndex& index = d_->Index();
  std::size_t start = index.LineStart(w.firstLine);
  for (qint64 line = w.firstLine; line < w.endLine && start != std::string::npos; ++line) {
    const auto [end, next] = index.LineExtent(line, start);
    const double baseline = w.originY + static_cast<double>(line) * d_->LineHeight() + d_->Ascent();
    for (qint64 chunk = firstChunk; chunk < endChunk; ++chunk) {
      const qint64 column = chunk * kChunkColumns;
      const QString text = index.Slice(start, end, column, column + kChunkColumns);
      if (text.isEmpty()) {
        break;  // past the line's end
      }
      painter.drawText(QPointF(w.originX + static_cast<double>(column) * d_->CharWidth(), baseline), text);
    }
    start = next;
  }
  SARVENTO_TRACE_EVENT("label-paint", static_cast<std::int64_t>(d_->Caption().size()));
}

void TLabel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    d_->measured = false;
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
