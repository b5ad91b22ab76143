#include "widgets/scrollbox.h"

#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVariant>
#include <algorithm>

#include "widgets/image.h"
#include "widgets/label.h"
#include "widgets/widgetsize.h"

namespace sarvento {

namespace {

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

}  // namespace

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

}  // namespace sarvento
