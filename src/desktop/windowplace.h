// The place of a top-level window as the desktop gave it.
#pragma once

#include <QPoint>
#include <optional>

class QWidget;

namespace sarvento {

// The outer top-left corner (the frame's, where there is one) that window really has on the screen,
// in Qt's device-independent pixels like every place Qt takes (QWidget::move), so that a place read
// here and given back to Qt puts the window where it was, at any scale factor; nothing when there is
// no such place to know:
// - on X11, while the window is not mapped (it never was placed, or is withdrawn);
// - on Qt's wayland platform, where a program can neither place itself nor learn its place.
// Other platforms (offscreen) give the place Qt keeps.
std::optional<QPoint> WindowPlace(const QWidget* window);

// The place Qt gives to a point of the screen in device pixels (the X server's): Qt keeps each
// screen's corner where the screen really is and scales the places within a screen by the screen's
// pixel ratio (2 at QT_SCALE_FACTOR=2 or at 192 dpi), so that a window moved to x lies at x times the
// ratio. The screen is the one holding the point, else window's.
QPoint FromDevicePixels(QPoint device, const QWidget* window);

}  // namespace sarvento
