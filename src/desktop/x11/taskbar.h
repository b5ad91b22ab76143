// X11 window hints that Qt does not set on its own.
#pragma once

class QWidget;

namespace sarvento {

// Keeps window off the taskbar and pagers (_NET_WM_STATE_SKIP_TASKBAR, _NET_WM_STATE_SKIP_PAGER),
// now and whenever its native window is made or mapped again. Does nothing off X11.
void SetSkipTaskbar(QWidget* window);

}  // namespace sarvento
