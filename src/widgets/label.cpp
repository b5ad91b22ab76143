#include "widgets/label.h"

#include <QAccessible>
#include <QEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "desktop/trace.h"
#include "widgets/accessible.h"
#include "widgets/widgetsize.h"

namespace sarvento {

namespace {

constexpr qint64 kMaxExtent = QWIDGETSIZE_MAX;

}  // namespace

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
  TTextPainter painter;
  bool pressed = false;
  QPointer<QWidget> watchedParent;

  explicit Impl(const QWidget* owner) : painter(owner) {}

  std::string_view Caption() const { return text.View().substr(offset); }
  const TTextIndex& Index() {
    if (!indexed) {
      index.Build(Caption());
      indexed = true;
    }
    return index;
  }
  qint64 TextHeight() { return Index().Lines() * painter.LineHeight(); }
  qint64 TextWidth() { return painter.Width(Index().LongestLineColumns()); }
};

TLabel::TLabel(QWidget* parent) : QWidget(parent), d_(std::make_unique<Impl>(this)) {
  InstallAccessibility();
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
  return d_->painter.CharWidth();
}
int TLabel::LineHeight() const {
  return d_->painter.LineHeight();
}

void TLabel::TextChanged() {
  if (QAccessible::isActive()) {
    // A screen reader hears the new text as the label's new name.
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
  }
  updateGeometry();
  if (d_->autoSize) {
    resize(sizeHint());
  }
  update();
}

TLabel::TTextWindow TLabel::TextWindow(const QRect& rect, const QRect& visible) const {
  TTextWindow w;
  const double lineHeight = d_->painter.LineHeight();
  const double charWidth = d_->painter.CharWidth();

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
  const TTextIndex& index = d_->Index();
  std::size_t start = index.LineStart(w.firstLine);
  for (qint64 line = w.firstLine; line < w.endLine && start != std::string::npos; ++line) {
    const auto [end, next] = index.LineExtent(line, start);
    d_->painter.PaintLine(painter, index, start, end, w.firstColumn, w.endColumn, w.originX,
                          w.originY + static_cast<double>(line) * d_->painter.LineHeight());
    start = next;
  }
  SARVENTO_TRACE_EVENT("label-paint", static_cast<std::int64_t>(d_->Caption().size()));
}

void TLabel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    d_->painter.FontChanged();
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

}  // namespace sarvento
