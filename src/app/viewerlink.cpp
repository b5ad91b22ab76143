/*
 * Receives clipboard chain messages on a window handle of its own, registered for the object's
 * lifetime. Follow stores the viewer that SetClipboardViewer returns in NextViewer, and WndProc
 * forwards to it.
 */
#include "app/viewerlink.h"

#include <utility>

namespace sarvento {

HWND NextViewer = 0;

TViewerLink::TViewerLink(std::function<void()> notified)
    : notified_(std::move(notified)), handle_(RegisterWindow(this)) {}

TViewerLink::~TViewerLink() {
  // Leaves the chain while the handle is still registered, since the handle names this link in it.
  ChangeClipboardChain(handle_, NextViewer);
  UnregisterWindow(handle_);
}

void TViewerLink::Follow(bool follow) {
  if (follow) {
    NextViewer = SetClipboardViewer(handle_);
  } else {
    ChangeClipboardChain(handle_, NextViewer);
  }
}

LRESULT TViewerLink::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DRAWCLIPBOARD:
      try {
        notified_();
      } catch (...) {
        // A capture that fails ends with its handler; the next change is handled as usual.
      }
      if (NextViewer != 0) {
        SendMessage(NextViewer, WM_DRAWCLIPBOARD, wParam, lParam);
      }
      break;
    case WM_CHANGECBCHAIN:
      if (static_cast<HWND>(wParam) == NextViewer) {
        // The viewer leaving is the next one, so its own successor, in lParam, takes its place.
        NextViewer = static_cast<HWND>(lParam);
      } else {
        SendMessage(NextViewer, WM_CHANGECBCHAIN, wParam, lParam);
      }
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace sarvento
