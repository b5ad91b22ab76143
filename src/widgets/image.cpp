/*
 * Draws a picture held by the control, whose owner edits it in place and then reports the change,
 * which drives resizing and repainting.
 */
#include "widgets/image.h"

#include <QPaintEvent>
#include <QPainter>

#include "desktop/trace.h"

namespace sarvento {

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
  // A new picture of the same size causes no resize, so the repaint is asked for here.
  update();
}

void TImage::SetStretch(bool stretch) {
  stretch_ = stretch;
  update();
}

void TImage::SetAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  // Turning it on fits the control at once; turning it off leaves the present size.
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
  // Stretched, a 100x50 picture in a 300x300 control grows 3 times across, 6 times down.
  const QRectF target = stretch_ ? QRectF(rect()) : QRectF(QPointF(0, 0), QSizeF(picture_.Size()));
  picture_.Draw(painter, target);
  SARVENTO_TRACE_EVENT("image-paint", picture_.Size().width());
}

}  // namespace sarvento
