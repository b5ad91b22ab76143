// Build tool: renders the program's SVG icon into PNG files, one per size, the way Qt's SVG icon
// engine draws it (aspect ratio kept, on a transparent premultiplied ARGB image). The program shows
// these pixmaps as its window icon, so it needs neither the SVG icon engine plugin nor an SVG render
// at start-up, and the window manager gets the same pixels as from the SVG.
//   render_icon SVG OUTPUT_PREFIX SIZE...   writes OUTPUT_PREFIX-SIZE.png for each SIZE
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s SVG OUTPUT_PREFIX SIZE...\n", argv[0]);
    return 2;
  }
  QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
  if (!renderer.isValid() || renderer.defaultSize().isEmpty()) {
    std::fprintf(stderr, "%s: not a drawable SVG file\n", argv[1]);
    return 1;
  }
  for (int i = 3; i < argc; ++i) {
    char* end = nullptr;
    const long size = std::strtol(argv[i], &end, 10);
    if (end == argv[i] || *end != '\0' || size < 1 || size > 1024) {
      std::fprintf(stderr, "%s: not a size\n", argv[i]);
      return 2;
    }
    QSize actual = renderer.defaultSize();
    actual.scale(QSize(static_cast<int>(size), static_cast<int>(size)), Qt::KeepAspectRatio);
    QImage image(actual, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    const QString path = QStringLiteral("%1-%2.png").arg(QString::fromLocal8Bit(argv[2])).arg(size);
    if (!image.save(path, "PNG")) {
      std::fprintf(stderr, "%s: cannot write\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}
