#include "desktop/x11/taskbar.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace sarvento {
namespace {

TEST(SkipTaskbar, DoesNothingOffX11) {
  // The offscreen platform has no X server: the call must neither fail nor create a native window.
  QWidget window(nullptr, Qt::Tool);
  SetSkipTaskbar(&window);
  EXPECT_EQ(window.internalWinId(), 0u);
}

}  // namespace
}  // namespace sarvento
