// The place of a top-level window as the desktop gave it.
#pragma once

#include <QPoint>
#include <optional>

class QWidget;

namespace sarvento {

// The outer top-left corner (the frame's, where there is one) that window really has on the screen;
// nothing when there is no such place to know:
// - on X11, while the window is not mapped (it never was placed, or is withdrawn);
// - on Qt's wayland platform, where a program can neither place itself nor learn its place.
// Other platforms (offscreen) give the place Qt keeps.
std::optional<QPoint> WindowPlace(const QWidget* window);

}  // namespace sarvento
