/*
 * Reads a window's place in the units Qt uses, by a route that depends on the platform: on xcb the
 * X server's corner is converted from device pixels, elsewhere Qt's own position or nothing is
 * returned.
 */
#include "desktop/windowplace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "desktop/x11/frame.h"

namespace sarvento {

QPoint FromDevicePixels(QPoint device, const QWidget* window) {
  const QScreen* screen = nullptr;
  for (const QScreen* each : QGuiApplication::screens()) {
    const QRect area = each->geometry();
    // Only the size is scaled: a screen 1280 wide at x 1920 with ratio 2 covers device x 1920 to
    // 4479.
    if (QRect(area.topLeft(), area.size() * each->devicePixelRatio()).contains(device)) {
      screen = each;
      break;
    }
  }
  if (screen == nullptr) {
    screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
  }
  if (screen == nullptr) {
    return device;
  }
  const QPoint origin = screen->geometry().topLeft();
  // On that screen, device x 2120 becomes 1920 + 200 / 2 = 2020.
  return origin + (device - origin) / screen->devicePixelRatio();
}

std::optional<QPoint> WindowPlace(const QWidget* window) {
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("xcb")) {
    const std::optional<QPoint> device = X11OuterTopLeft(window);
    if (!device.has_value()) {
      return std::nullopt;
    }
    return FromDevicePixels(*device, window);
  }
  if (platform.startsWith(QLatin1String("wayland"))) {
    return std::nullopt;
  }
  return window->pos();
}

}  // namespace sarvento
