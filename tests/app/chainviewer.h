// What every well-behaved viewer in the clipboard viewer chain does with the chain's two messages: a
// change notification goes on to the next viewer, and a leaving viewer is either the next one (then
// the one after it becomes the next) or further down (then the message goes on). The test viewers
// share it, so they differ only in what they record.
#pragma once

#include "clipboard/viewerchain.h"

namespace sarvento::testing {

inline void PassOnInChain(HWND& next, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DRAWCLIPBOARD) {
    SendMessage(next, message, wParam, lParam);
  } else if (message == WM_CHANGECBCHAIN) {
    if (static_cast<HWND>(wParam) == next) {
      next = static_cast<HWND>(lParam);
    } else {
      SendMessage(next, message, wParam, lParam);
    }
  }
}

}  // namespace sarvento::testing
