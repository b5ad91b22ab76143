#include "clipboard/viewerchain.h"

#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "clipboard/clipboard.h"

namespace sarvento {

namespace {

// Deeper nesting than this can only come from viewers that pass messages round in a loop (a viewer
// that names itself, or one before it, as its next); such a message is dropped instead of overflowing
// the stack.
constexpr int kMaxSendDepth = 256;

struct ChainState {
  std::unordered_map<HWND, TMessageTarget*> windows;
  HWND lastHandle = 0;
  // The members, head first, in the order the viewers' own links give when every viewer follows the
  // rules. The viewers hold the links; this list tells who is a member and who is the head.
  std::vector<HWND> chain;
  int sendDepth = 0;
  QPointer<TClipboard> connectedClipboard;
};

ChainState& State() {
  static ChainState state;
  return state;
}

void ConnectClipboard() {
  ChainState& state = State();
  if (qGuiApp == nullptr || !state.connectedClipboard.isNull()) {
    return;
  }
  TClipboard& clipboard = Clipboard();
  QObject::connect(&clipboard, &TClipboard::Changed, &clipboard, [] { NotifyClipboardChanged(); });
  state.connectedClipboard = &clipboard;
}

// The member after window in the chain, 0 when it is the last or no member.
HWND Successor(HWND window) {
  const std::vector<HWND>& chain = State().chain;
  const auto at = std::find(chain.begin(), chain.end(), window);
  return at == chain.end() || at + 1 == chain.end() ? 0 : *(at + 1);
}

}  // namespace

HWND RegisterWindow(TMessageTarget* target) {
  if (target == nullptr) {
    return 0;
  }
  ChainState& state = State();
  const HWND handle = ++state.lastHandle;  // never reused: a stale handle reaches nobody
  state.windows.emplace(handle, target);
  ConnectClipboard();
  return handle;
}

void UnregisterWindow(HWND window) {
  ChainState& state = State();
  if (state.windows.erase(window) == 0) {
    return;
  }
  // Unknown from here on, so that nothing is delivered to a target that is going away; then out of
  // the chain, telling the others, as the destruction of a native window does.
  if (std::find(state.chain.begin(), state.chain.end(), window) != state.chain.end()) {
    ChangeClipboardChain(window, Successor(window));
  }
}

HWND SetClipboardViewer(HWND window) {
  ChainState& state = State();
  if (state.windows.find(window) == state.windows.end()) {
    return 0;
  }
  HWND previous = 0;
  if (std::find(state.chain.begin(), state.chain.end(), window) != state.chain.end()) {
    // A second join keeps the window's place: putting it at the head again would make the chain a
    // loop through it. It is told its successor again.
    previous = Successor(window);
  } else {
    previous = state.chain.empty() ? 0 : state.chain.front();
    state.chain.insert(state.chain.begin(), window);
  }
  SendMessage(window, WM_DRAWCLIPBOARD, 0, 0);
  return previous;
}

bool ChangeClipboardChain(HWND window, HWND next) {
  std::vector<HWND>& chain = State().chain;
  const auto at = std::find(chain.begin(), chain.end(), window);
  const bool found = at != chain.end();
  if (found) {
    const bool wasHead = at == chain.begin();
    chain.erase(at);
    // The head's successor becomes the head. It is the next viewer the leaving head names, when that
    // one is a member; any other name (a stale or zero link) would cut the members after it off.
    const auto named = std::find(chain.begin(), chain.end(), next);
    if (wasHead && named != chain.end()) {
      std::rotate(chain.begin(), named, named + 1);
    }
  }
  // The chain learns of the change from its head; each viewer passes the message on until the one
  // whose next viewer is leaving. For a window that was never a member nobody is found, and the
  // chain stays as it was.
  const HWND head = chain.empty() ? 0 : chain.front();
  SendMessage(head, WM_CHANGECBCHAIN, window, static_cast<LPARAM>(next));
  return found;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ChainState& state = State();
  const auto at = state.windows.find(window);
  if (window == 0 || at == state.windows.end() || state.sendDepth >= kMaxSendDepth) {
    return 0;
  }
  // The target may unregister itself or others while it handles the message; nothing here touches
  // the registry or the target after the call.
  TMessageTarget* target = at->second;
  ++state.sendDepth;
  struct DepthGuard {
    ~DepthGuard() { --State().sendDepth; }
  } guard;
  return target->WndProc(message, wParam, lParam);
}

HWND ClipboardChainHead() {
  const std::vector<HWND>& chain = State().chain;
  return chain.empty() ? 0 : chain.front();
}

void NotifyClipboardChanged() {
  SendMessage(ClipboardChainHead(), WM_DRAWCLIPBOARD, 0, 0);
}

}  // namespace sarvento
