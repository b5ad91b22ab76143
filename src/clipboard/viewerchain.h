// The clipboard viewer chain: windows that want to hear of clipboard changes join a chain; the
// platform notifies the head of each change and every viewer passes the notification on to the next.
//
// The calls and messages are those of the classic Win32 API, realised in-process. The system
// clipboard's change signal (TClipboard::Changed) enters at the head of the chain as
// WM_DRAWCLIPBOARD. A window handle is a stable id of a form, not of its native window, so
// restyling a window keeps its membership.
#pragma once

#include <cstdint>

namespace sarvento {

using HWND = std::uintptr_t;  // 0 is "no window"
using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

inline constexpr UINT WM_DRAWCLIPBOARD = 0x0308;
inline constexpr UINT WM_CHANGECBCHAIN = 0x030D;

// Something that receives window messages: a form, or a test's recording viewer.
class TMessageTarget {
 public:
  virtual ~TMessageTarget() = default;
  virtual LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

// Gives target a handle that stays valid until UnregisterWindow. Unregistering a window that is
// still in the chain takes it out first (as destroying a native window does).
HWND RegisterWindow(TMessageTarget* target);
void UnregisterWindow(HWND window);

// Puts window at the head of the chain and returns the previous head (0 when the chain was empty).
// The new head receives its first WM_DRAWCLIPBOARD before this returns.
HWND SetClipboardViewer(HWND window);
// Takes window out of the chain: the head receives WM_CHANGECBCHAIN(window, next), which every viewer
// passes on until the one whose next viewer is leaving. Returns true when window was found.
bool ChangeClipboardChain(HWND window, HWND next);
// Delivers a message synchronously; a zero or unknown window makes it go nowhere (result 0).
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The current head of the chain (0 when empty); for tests and diagnostics.
HWND ClipboardChainHead();
// Sends WM_DRAWCLIPBOARD to the head, as the platform does on each clipboard change. Connected to
// Clipboard().Changed by the first RegisterWindow; callable directly by tests.
void NotifyClipboardChanged();

}  // namespace sarvento
