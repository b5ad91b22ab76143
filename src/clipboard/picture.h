// Pictures as the program handles them: a raster bitmap or a vector "metafile" (SVG on Linux).
//
// A bitmap keeps the encoded bytes it was loaded from (PNG, JPEG, BMP... as the clipboard offered them)
// and decodes them only when it must be drawn, so a copy kept in the history costs the compressed size,
// not the pixels. A metafile keeps its SVG bytes and renders them with QSvgRenderer.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>
#include <variant>

class QPainter;
class QRectF;
class QSvgRenderer;

namespace sarvento {

class TClipboard;

inline constexpr char kPngMimeType[] = "image/png";
inline constexpr char kSvgMimeType[] = "image/svg+xml";
// Qt's in-process image type: a QImage rather than encoded bytes.
inline constexpr char kQtImageMimeType[] = "application/x-qt-image";

// Limits on pictures from outside. A bitmap whose header claims more is refused before any pixel
// memory is allocated; a metafile reports a size of at most kMaxMetafileSide per side (keeping its
// proportions), whatever its document claims.
inline constexpr int kMaxBitmapSide = 32767;
inline constexpr qint64 kMaxBitmapPixels = qint64{1} << 25;  // 32 Mi pixels, 128 MiB at 32 bits
inline constexpr int kMaxMetafileSide = 16384;

// Whether mimeType names a raster type this build decodes (image/png, image/bmp, image/jpeg...).
// SVG is not raster: it is a metafile.
bool IsRasterMimeType(const QString& mimeType);
// The raster type to read from the offered MIME types: image/png, else the first other decodable
// raster type offered, else application/x-qt-image (unless SVG is the only picture offered, from which
// the platform synthesises that type); empty when none.
QString PreferredRasterMimeType(const QStringList& offered);

// The image as PNG; empty for a null image or when it does not encode.
QByteArray EncodePng(const QImage& image);

// A picture that cannot be had or decoded: a failed load, never a crash.
class EInvalidGraphic : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TBitmap {
 public:
  TBitmap() = default;

  // Loads the clipboard's raster image, replacing this bitmap. Throws EInvalidGraphic when the
  // clipboard offers none or it does not decode; the bitmap is then unchanged. The pixels are decoded
  // here, once, and kept for display.
  void Assign(TClipboard& clipboard);
  // From encoded bytes of a raster format (mimeType such as "image/png"); throws EInvalidGraphic when
  // the type is not a decodable raster type, the header does not read or claims more than the limits.
  // Only the header is read here; the pixels are decoded on first use. The bitmap is unchanged when
  // this throws.
  void LoadFromData(const QByteArray& data, const QString& mimeType);
  void SetImage(const QImage& image);

  bool Empty() const;
  QSize Size() const;
  // The pixels, decoded on first use (and cached while this bitmap is the displayed one). A null image
  // for an empty bitmap; throws EInvalidGraphic when the encoded bytes do not decode.
  QImage Image() const;
  // The encoded form: the bytes as loaded, or PNG made from the pixels when there were none.
  QByteArray Encoded() const;
  // The type of Encoded(): as loaded, or "image/png"; empty for an empty bitmap.
  QString MimeType() const;
  // Drops decoded pixels that can be made again from the encoded bytes.
  void ReleaseDecoded() const;

  // Scales the pixels to target without keeping proportions. Draws nothing when they do not decode.
  void Draw(QPainter& painter, const QRectF& target) const;

 private:
  mutable QByteArray encoded_;  // made from image_ on demand when the bitmap came from pixels
  QString mimeType_;
  mutable QSize size_;  // from the header until the pixels are decoded
  mutable QImage image_;
  mutable bool undecodable_ = false;  // the encoded bytes were tried and do not decode
  // The pixels scaled to the last target drawn, so that repaints of an unchanged size do not scale a
  // large picture again.
  mutable QImage scaled_;
};

class TMetafile {
 public:
  TMetafile() = default;

  // Loads the clipboard's image/svg+xml, replacing this metafile. Throws EInvalidGraphic when the
  // clipboard offers none or the SVG does not parse; the metafile is then unchanged.
  void Assign(TClipboard& clipboard);
  // Throws EInvalidGraphic (leaving the metafile unchanged) when the SVG does not parse, or when it
  // would make the renderer read a file: clipboard content never names a path that is opened.
  void LoadFromData(const QByteArray& svg);

  bool Empty() const { return svg_.isEmpty(); }
  // The document's size, at most kMaxMetafileSide per side.
  QSize Size() const { return size_; }
  const QByteArray& Data() const { return svg_; }
  // Drops the parsed document; it is parsed again when next drawn.
  void ReleaseDecoded() const;

  // Renders the document into target, scaled to it.
  void Draw(QPainter& painter, const QRectF& target) const;

 private:
  QByteArray svg_;
  QSize size_;
  // The parsed document, shared by copies until one of them releases it.
  mutable std::shared_ptr<QSvgRenderer> renderer_;
};

// Holds one graphic, a bitmap or a metafile, or nothing.
class TPicture {
 public:
  enum class Kind { None, Bitmap, Metafile };

  TPicture() = default;

  Kind GraphicKind() const;
  bool Empty() const;
  QSize Size() const;

  // The graphic as a bitmap (or metafile): when the picture holds the other kind or nothing, that is
  // discarded first and replaced by an empty one of the kind asked for.
  TBitmap& Bitmap();
  TMetafile& Metafile();
  const TBitmap* BitmapIfAny() const;
  const TMetafile* MetafileIfAny() const;

  // An independent copy of the other picture's graphic, of the same kind. The copy holds the encoded
  // form only (decoded pixels or a parsed document are made again when it is drawn), so a copy kept
  // in the history costs the compressed size.
  void Assign(const TPicture& other);
  void Clear();

  void Draw(QPainter& painter, const QRectF& target) const;

 private:
  std::variant<std::monostate, TBitmap, TMetafile> graphic_;
};

}  // namespace sarvento
