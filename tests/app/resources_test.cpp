// The program's icon is compiled into the program: everything that links the application's units finds
// it at ":/sarvento.svg", whatever the linker keeps of the static archive, and the window icon made of
// its PNG renderings shows exactly what the SVG draws.
#include <gtest/gtest.h>

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSvgRenderer>
#include <algorithm>

#include "app/application.h"

namespace sarvento {
namespace {

QImage Pixels(const QIcon& icon, int size) {
  return icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST(ResourcesTest, IconIsCompiledInAndDraws) {
  QFile file(QStringLiteral(":/sarvento.svg"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the icon resource is missing";
  QSvgRenderer renderer(file.readAll());
  ASSERT_TRUE(renderer.isValid());
  EXPECT_EQ(renderer.defaultSize(), QSize(64, 64));

  const QIcon icon(QStringLiteral(":/sarvento.svg"));
  ASSERT_FALSE(icon.isNull());
  const QImage image = Pixels(icon, 32);
  ASSERT_EQ(image.size(), QSize(32, 32));
  // A shape on a clear ground: the corners stay transparent, the middle is painted.
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(image.pixel(16, 20)), 255);
}

// The window manager is handed the icon's pixmap at each of its sizes (X11 offers 16, 32, 64 and 128
// of a scalable icon): the program's icon has each of these, pixel for pixel what the SVG icon engine
// renders, so the faster start-up shows the same icon. A change of the SVG that the build did not
// render again shows here too.
TEST(ResourcesTest, WindowIconIsTheSvgRenderedAtEachSize) {
  const QIcon program = ProgramIcon();
  const QIcon svg(QStringLiteral(":/sarvento.svg"));
  QList<QSize> sizes = program.availableSizes();
  std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
  ASSERT_EQ(sizes, (QList<QSize>{{16, 16}, {32, 32}, {64, 64}, {128, 128}}));
  for (const QSize size : sizes) {
    SCOPED_TRACE(size.width());
    const QImage expected = Pixels(svg, size.width());
    const QImage actual = Pixels(program, size.width());
    ASSERT_EQ(actual.size(), size);
    EXPECT_TRUE(actual == expected) << "the PNG differs from the SVG's rendering";
  }
}

}  // namespace
}  // namespace sarvento
