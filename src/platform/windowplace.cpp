/*
 * Chooses where a window's position comes from by the Qt platform name; the wayland test is a
 * prefix match, so "wayland-egl" counts too.
 */
#include "platform/windowplace.h"

#include <QGuiApplication>
#include <QWidget>

#include "platform/x11/frame.h"

namespace sarvento {

std::optional<QPoint> WindowPlace(const QWidget* window) {
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("xcb")) {
    return X11OuterTopLeft(window);
  }
  if (platform.startsWith(QLatin1String("wayland"))) {
    return std::nullopt;
  }
  return window->pos();
}

}  // namespace sarvento
