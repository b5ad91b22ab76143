// The window system the program runs on when the user has chosen none.
#pragma once

#include <string>

namespace sarvento {

// On a Wayland session that also has Xwayland, the window runs on xcb: there the desktops keep it
// frameless, on top, off the taskbar and in its place, which a Wayland window cannot ask for. Returns
// the platform to force ("xcb"), or "" where Qt's own choice stands: no Xwayland, no Wayland, or the
// user chose through QT_QPA_PLATFORM or a -platform/--platform argument. Null or empty variables count
// as unset, as they do for Qt.
std::string PlatformToForce(const char* waylandDisplay, const char* display, const char* qpaPlatform,
                            int argc, const char* const* argv);

// Whether no window system can be reached: neither DISPLAY nor WAYLAND_DISPLAY is set, and the user
// chose no platform (QT_QPA_PLATFORM or -platform/--platform, "offscreen" say). Qt would abort there.
bool NoDisplayFound(const char* waylandDisplay, const char* display, const char* qpaPlatform, int argc,
                    const char* const* argv);

// What the program says before it ends with status 1 when NoDisplayFound.
inline constexpr char kNoDisplayMessage[] =
    "Sarvento needs a graphical desktop session (no X11 or Wayland display found).";

// NoDisplayFound for this process's environment.
bool NoDisplayFound(int argc, const char* const* argv);

// Applies PlatformToForce to this process's environment. Call before the QApplication is made.
void ChooseStartPlatform(int argc, const char* const* argv);

}  // namespace sarvento
