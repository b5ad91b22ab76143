// Picture loading from arbitrary bytes, as any program can put them on the clipboard: once as a PNG
// (header check, then the full decode) and once as an SVG document (parse, then a render). Every input
// must either load or fail with EInvalidGraphic; anything else (a crash, a sanitizer report, another
// exception, a hang) is a finding.
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QRectF>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "clipboard/picture.h"

// Allocations that system libraries make once and never free (as in tests/lsan.supp); the leak check
// at exit would otherwise report them as a finding of the last input. An SVG with text makes Qt load
// fonts: its font engines (Qt, FreeType, HarfBuzz) stay cached until the application object goes,
// which is after the leak check here. Their stacks end inside those libraries (built without frame
// pointers), so the libraries are named; what this program allocates itself still shows.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\nleak:libdbus\nleak:libQt6Gui\nleak:libfreetype\nleak:libharfbuzz\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Image and SVG handlers warn about every broken input; that is the normal case here.
  QLoggingCategory::setFilterRules(QStringLiteral("*.warning=false\nqt.*=false"));
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

  try {
    sarvento::TBitmap bitmap;
    bitmap.LoadFromData(bytes, QStringLiteral("image/png"));
    const QSize claimed = bitmap.Size();
    const QImage image = bitmap.Image();
    if (image.size() != claimed) {
      std::abort();  // the size told before decoding must be the decoded one
    }
  } catch (const sarvento::EInvalidGraphic&) {
  }

  try {
    sarvento::TMetafile metafile;
    metafile.LoadFromData(bytes);
    const QSize claimed = metafile.Size();
    if (claimed.width() > sarvento::kMaxMetafileSide || claimed.height() > sarvento::kMaxMetafileSide) {
      std::abort();
    }
    QImage target(32, 32, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    QPainter painter(&target);
    metafile.Draw(painter, QRectF(0, 0, 32, 32));
  } catch (const sarvento::EInvalidGraphic&) {
  }
  return 0;
}
