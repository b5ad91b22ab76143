// The program's icon is compiled into the program: everything that links the application's units finds
// it at ":/sarvento.svg", whatever the linker keeps of the static archive.
#include <gtest/gtest.h>

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSvgRenderer>

namespace sarvento {
namespace {

TEST(ResourcesTest, IconIsCompiledInAndDraws) {
  QFile file(QStringLiteral(":/sarvento.svg"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the icon resource is missing";
  QSvgRenderer renderer(file.readAll());
  ASSERT_TRUE(renderer.isValid());
  EXPECT_EQ(renderer.defaultSize(), QSize(64, 64));

  const QIcon icon(QStringLiteral(":/sarvento.svg"));
  ASSERT_FALSE(icon.isNull());
  const QImage image = icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(image.size(), QSize(32, 32));
  // A shape on a clear ground: the corners stay transparent, the middle is painted.
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(image.pixel(16, 20)), 255);
}

}  // namespace
}  // namespace sarvento
