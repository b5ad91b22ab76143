// Bringing a window forward when the user asked for it outside the window.
#pragma once

#include <QPoint>
#include <optional>

class QWidget;

namespace sarvento {

// Shows window, raises it and makes it the active window. On X11 the request goes to the window
// manager as a _NET_ACTIVE_WINDOW message that says the user asked for it (a start of the program,
// for instance), which window managers grant where they would refuse a program's own request to
// take the focus; elsewhere it is Qt's request.
void RequestActivation(QWidget* window);

// The top-left corner of window's inside on the screen, in Qt's device-independent pixels, as the X
// server has it now; Qt's own idea where X is not in use. Nothing while the window is not mapped.
std::optional<QPoint> ClientTopLeft(const QWidget* window);

}  // namespace sarvento
