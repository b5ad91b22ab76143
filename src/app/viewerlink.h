// The main window's place in the clipboard viewer chain: it joins and leaves the chain, repairs it when
// the viewer after it leaves, and passes every notification on once the window has handled it.
#pragma once

#include <functional>

#include "clipboard/viewerchain.h"

namespace sarvento {

class TViewerLink : public TMessageTarget {
 public:
  // notified handles a change of the clipboard's content before the link passes the notification on;
  // what it throws is its own failure and does not stop the chain.
  explicit TViewerLink(std::function<void()> notified);
  ~TViewerLink() override;
  TViewerLink(const TViewerLink&) = delete;
  TViewerLink& operator=(const TViewerLink&) = delete;

  HWND Handle() const { return handle_; }
  // Joins the chain when follow is set, else leaves it.
  void Follow(bool follow);

  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  std::function<void()> notified_;
  HWND handle_ = 0;
};

// The viewer after the main window in the chain, 0 when it is the last.
extern HWND NextViewer;

}  // namespace sarvento
