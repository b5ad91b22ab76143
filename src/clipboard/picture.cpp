#include "clipboard/picture.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPaintDevice>
#include <QPainter>
#include <QRectF>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>

namespace sarvento {

namespace {

bool IsSvgType(const QString& mimeType) {
  return mimeType.startsWith(QLatin1String(kSvgMimeType), Qt::CaseInsensitive);
}

// The image format name QImageReader knows for a raster MIME type; empty when there is none.
QByteArray RasterFormat(const QString& mimeType) {
  if (IsSvgType(mimeType)) {
    return {};
  }
  const QList<QByteArray> formats = QImageReader::imageFormatsForMimeType(mimeType.toLower().toLatin1());
  return formats.isEmpty() ? QByteArray() : formats.first();
}

bool WithinBitmapLimits(QSize size) {
  return size.width() > 0 && size.height() > 0 && size.width() <= kMaxBitmapSide &&
         size.height() <= kMaxBitmapSide && qint64{size.width()} * size.height() <= kMaxBitmapPixels;
}

// A reader of exactly the given format: never one picked by sniffing the content, which could hand
// bytes labelled as a raster type to the SVG image plugin.
class RasterReader {
 public:
  RasterReader(const QByteArray& data, const QByteArray& format) : buffer_() {
    buffer_.setData(data);
    buffer_.open(QIODevice::ReadOnly);
    reader_.setDevice(&buffer_);
    reader_.setFormat(format);
    reader_.setAutoDetectImageFormat(false);
    reader_.setDecideFormatFromContent(false);
  }

  // The size the header claims, checked against the limits; throws EInvalidGraphic.
  QSize CheckedSize() {
    if (!reader_.canRead()) {
      throw EInvalidGraphic("The picture's data is not a valid " + reader_.format().toStdString() + " image");
    }
    const QSize size = reader_.size();
    if (size.isValid() && !WithinBitmapLimits(size)) {
      throw EInvalidGraphic("The picture is too large (" + std::to_string(size.width()) + " x " +
                            std::to_string(size.height()) + " pixels)");
    }
    return size;
  }

  QImage Decode() {
    QImage image;
    if (!reader_.read(&image) || image.isNull()) {
      throw EInvalidGraphic("The picture's data does not decode: " + reader_.errorString().toStdString());
    }
    if (!WithinBitmapLimits(image.size())) {
      throw EInvalidGraphic("The picture is too large");
    }
    return image;
  }

 private:
  QBuffer buffer_;
  QImageReader reader_;
};

// Reads the whole document with the same XML reader the SVG renderer uses (and so with the same
// limits on entity expansion) and refuses what the renderer would not read safely: a document that is
// not well-formed, and an <image> that refers to anything but embedded data. Qt's SVG renderer opens
// such a reference as a local file path, which could read any file or block on a FIFO or a device.
void CheckSvgDocument(const QByteArray& svg) {
  QXmlStreamReader xml(svg);
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("image")) {
      continue;
    }
    for (const QXmlStreamAttribute& attribute : xml.attributes()) {
      if (attribute.name() != QLatin1String("href")) {
        continue;
      }
      const QStringView target = attribute.value().trimmed();
      if (!target.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
        throw EInvalidGraphic("The vector picture refers to an external image");
      }
    }
  }
  if (xml.hasError()) {
    throw EInvalidGraphic("The vector picture is not valid SVG: " + xml.errorString().toStdString());
  }
}

QSize ClampedMetafileSize(const QSvgRenderer& renderer) {
  QSizeF size = renderer.defaultSize();
  if (size.isEmpty()) {
    size = renderer.viewBoxF().size();
  }
  if (!(size.width() > 0) || !(size.height() > 0) || !std::isfinite(size.width()) ||
      !std::isfinite(size.height())) {
    return {};
  }
  const double longest = std::max(size.width(), size.height());
  if (longest > kMaxMetafileSide) {
    size *= kMaxMetafileSide / longest;
  }
  return {std::clamp(qRound(size.width()), 1, kMaxMetafileSide),
          std::clamp(qRound(size.height()), 1, kMaxMetafileSide)};
}

std::shared_ptr<QSvgRenderer> ParseSvg(const QByteArray& svg) {
  auto renderer = std::make_shared<QSvgRenderer>();
  // An animated document would otherwise run a timer for as long as it is kept.
  renderer->setFramesPerSecond(0);
  if (!renderer->load(svg) || !renderer->isValid()) {
    throw EInvalidGraphic("The vector picture is not valid SVG");
  }
  return renderer;
}

}  // namespace

QByteArray EncodePng(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (image.isNull() || !QImageWriter(&buffer, "png").write(image)) {
    return {};
  }
  return bytes;
}

bool IsRasterMimeType(const QString& mimeType) {
  return !RasterFormat(mimeType).isEmpty();
}

QString PreferredRasterMimeType(const QStringList& offered) {
  QString firstRaster;
  bool qtImage = false;
  bool svg = false;
  for (const QString& type : offered) {
    if (type.compare(QLatin1String(kPngMimeType), Qt::CaseInsensitive) == 0) {
      return type;
    }
    if (firstRaster.isEmpty() && IsRasterMimeType(type)) {
      firstRaster = type;
    }
    qtImage = qtImage || type == QLatin1String(kQtImageMimeType);
    svg = svg || IsSvgType(type);
  }
  if (!firstRaster.isEmpty()) {
    return firstRaster;
  }
  // With no raster type beside it, the Qt image type is either the in-process image itself or one
  // the platform made up for an SVG; only the former is a bitmap.
  return qtImage && !svg ? QString::fromLatin1(kQtImageMimeType) : QString();
}

// ---- TBitmap ----

void TBitmap::LoadFromData(const QByteArray& data, const QString& mimeType) {
  const QByteArray format = RasterFormat(mimeType);
  if (format.isEmpty()) {
    throw EInvalidGraphic("Unsupported picture type " + mimeType.toStdString());
  }
  if (data.isEmpty()) {
    throw EInvalidGraphic("The picture's data is empty");
  }
  RasterReader reader(data, format);
  QSize size = reader.CheckedSize();
  QImage image;
  if (!size.isValid()) {
    // A format whose header does not tell the size: decode now to learn it.
    image = reader.Decode();
    size = image.size();
  }
  encoded_ = data;
  mimeType_ = mimeType.toLower();
  size_ = size;
  image_ = image;
  scaled_ = QImage();
  undecodable_ = false;
}

void TBitmap::SetImage(const QImage& image) {
  encoded_.clear();
  undecodable_ = false;
  image_ = image;
  scaled_ = QImage();
  size_ = image.isNull() ? QSize() : image.size();
  mimeType_ = image.isNull() ? QString() : QString::fromLatin1(kPngMimeType);
}

bool TBitmap::Empty() const {
  return encoded_.isEmpty() && image_.isNull();
}

QSize TBitmap::Size() const {
  return size_;
}

QImage TBitmap::Image() const {
  if (image_.isNull() && !encoded_.isEmpty()) {
    if (undecodable_) {
      throw EInvalidGraphic("The picture's data does not decode");
    }
    try {
      RasterReader reader(encoded_, RasterFormat(mimeType_));
      reader.CheckedSize();
      image_ = reader.Decode();
    } catch (const EInvalidGraphic&) {
      undecodable_ = true;  // every repaint would try it again
      throw;
    }
    size_ = image_.size();
  }
  return image_;
}

QByteArray TBitmap::Encoded() const {
  if (encoded_.isEmpty() && !image_.isNull()) {
    encoded_ = EncodePng(image_);
  }
  return encoded_;
}

QString TBitmap::MimeType() const {
  return mimeType_;
}

void TBitmap::ReleaseDecoded() const {
  scaled_ = QImage();
  if (!encoded_.isEmpty()) {
    image_ = QImage();
  }
}

void TBitmap::Draw(QPainter& painter, const QRectF& target) const {
  if (Empty() || target.isEmpty()) {
    return;
  }
  QImage image;
  try {
    image = Image();
  } catch (const EInvalidGraphic&) {
    return;
  }
  // A picture shown smaller than it is gets scaled once per target size, in device pixels, and kept:
  // repaints then only copy pixels. One shown at its size or larger is drawn directly (the painter
  // then transforms only the part in view), so no enlarged copy is ever kept.
  const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
  const QSize pixelSize = (target.size() * ratio).toSize();
  const bool shrinks = pixelSize.width() <= image.width() && pixelSize.height() <= image.height();
  if (!shrinks || pixelSize == image.size() || pixelSize.isEmpty() ||
      painter.transform().type() > QTransform::TxTranslate) {
    painter.drawImage(target, image);
    return;
  }
  if (scaled_.size() != pixelSize) {
    scaled_ = image.scaled(pixelSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  painter.drawImage(target, scaled_);
}

// ---- TMetafile ----

void TMetafile::LoadFromData(const QByteArray& svg) {
  if (svg.isEmpty()) {
    throw EInvalidGraphic("The vector picture is empty");
  }
  // Checked before the renderer sees it: the renderer would already open what the document names.
  CheckSvgDocument(svg);
  std::shared_ptr<QSvgRenderer> renderer = ParseSvg(svg);
  size_ = ClampedMetafileSize(*renderer);
  svg_ = svg;
  renderer_ = std::move(renderer);
}

void TMetafile::ReleaseDecoded() const {
  renderer_.reset();
}

void TMetafile::Draw(QPainter& painter, const QRectF& target) const {
  if (Empty() || target.isEmpty()) {
    return;
  }
  if (!renderer_) {
    try {
      renderer_ = ParseSvg(svg_);
    } catch (const EInvalidGraphic&) {
      return;
    }
  }
  renderer_->render(&painter, target);
}

// ---- TPicture ----

TPicture::Kind TPicture::GraphicKind() const {
  if (std::holds_alternative<TBitmap>(graphic_)) {
    return Kind::Bitmap;
  }
  if (std::holds_alternative<TMetafile>(graphic_)) {
    return Kind::Metafile;
  }
  return Kind::None;
}

bool TPicture::Empty() const {
  return std::visit(
      [](const auto& graphic) {
        if constexpr (std::is_same_v<std::decay_t<decltype(graphic)>, std::monostate>) {
          return true;
        } else {
          return graphic.Empty();
        }
      },
      graphic_);
}

QSize TPicture::Size() const {
  return std::visit(
      [](const auto& graphic) {
        if constexpr (std::is_same_v<std::decay_t<decltype(graphic)>, std::monostate>) {
          return QSize();
        } else {
          return graphic.Size();
        }
      },
      graphic_);
}

TBitmap& TPicture::Bitmap() {
  if (!std::holds_alternative<TBitmap>(graphic_)) {
    graphic_.emplace<TBitmap>();
  }
  return std::get<TBitmap>(graphic_);
}

TMetafile& TPicture::Metafile() {
  if (!std::holds_alternative<TMetafile>(graphic_)) {
    graphic_.emplace<TMetafile>();
  }
  return std::get<TMetafile>(graphic_);
}

const TBitmap* TPicture::BitmapIfAny() const {
  return std::get_if<TBitmap>(&graphic_);
}

const TMetafile* TPicture::MetafileIfAny() const {
  return std::get_if<TMetafile>(&graphic_);
}

void TPicture::Assign(const TPicture& other) {
  if (&other == this) {
    return;
  }
  graphic_ = other.graphic_;
  // The copy keeps only what cannot be made again. Encoded bytes are implicitly shared with the
  // original, and writing to either one detaches them, so the two stay independent.
  if (const TBitmap* bitmap = BitmapIfAny()) {
    bitmap->ReleaseDecoded();
  } else if (const TMetafile* metafile = MetafileIfAny()) {
    metafile->ReleaseDecoded();
  }
}

void TPicture::Clear() {
  graphic_.emplace<std::monostate>();
}

void TPicture::Draw(QPainter& painter, const QRectF& target) const {
  if (const TBitmap* bitmap = BitmapIfAny()) {
    bitmap->Draw(painter, target);
  } else if (const TMetafile* metafile = MetafileIfAny()) {
    metafile->Draw(painter, target);
  }
}

}  // namespace sarvento
