// The pictures taken from the clipboard. Apart from picture.cpp, so that the pictures, which the
// clipboard's snapshot holds, do not depend on the clipboard in turn.
#include <QString>

#include "clipboard/clipboard.h"
#include "clipboard/picture.h"

namespace sarvento {

void TBitmap::Assign(TClipboard& clipboard) {
  QString type = PreferredRasterMimeType(clipboard.Formats());
  if (type.isEmpty()) {
    throw EInvalidGraphic("The clipboard holds no bitmap");
  }
  const QByteArray bytes = clipboard.Data(type);
  if (bytes.isEmpty()) {
    throw EInvalidGraphic("The clipboard's bitmap cannot be read");
  }
  if (type == QLatin1String(kQtImageMimeType)) {
    type = QString::fromLatin1(kPngMimeType);  // the clipboard hands that type over as PNG
  }
  TBitmap loaded;
  loaded.LoadFromData(bytes, type);
  loaded.Image();  // decodes now, once: a capture shows the picture, and a broken one fails here
  *this = std::move(loaded);
}

void TMetafile::Assign(TClipboard& clipboard) {
  if (!clipboard.Formats().contains(QLatin1String(kSvgMimeType), Qt::CaseInsensitive)) {
    throw EInvalidGraphic("The clipboard holds no vector picture");
  }
  const QByteArray svg = clipboard.Data(QString::fromLatin1(kSvgMimeType));
  if (svg.isEmpty()) {
    throw EInvalidGraphic("The clipboard's vector picture cannot be read");
  }
  LoadFromData(svg);
}

}  // namespace sarvento
