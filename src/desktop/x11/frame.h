// Where the window manager has put a window.
#pragma once

#include <QPoint>
#include <optional>

class QWidget;

namespace sarvento {

// The outer top-left corner of window on the screen as X has it now, in device pixels (the X server's
// own, which Qt scales by the screen's pixel ratio): that of the frame the window manager put around
// it, or of the window itself where there is none. Nothing when the program does
// not run on xcb, or the window has no native window or is not mapped.
std::optional<QPoint> X11OuterTopLeft(const QWidget* window);

}  // namespace sarvento
