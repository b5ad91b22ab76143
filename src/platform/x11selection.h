// Reading the X11 clipboard straight from its owner.
//
// Qt's X11 clipboard hands text over only through QString: a large text is received in full, turned
// into UTF-16 and back into UTF-8, which takes several times as long as the transfer itself and three
// times its memory, and replaces bytes that are not valid UTF-8. This reader asks the owner for one
// target and keeps the bytes exactly as they come, with the incremental protocol (INCR) that owners use
// for large contents.
#pragma once

#include <string>
#include <string_view>

namespace sarvento {

struct X11ClipboardRead {
  enum Status {
    kRead,         // text holds the prefix and the content
    kUnavailable,  // not on X11, the owner refuses the target or does not list it, the connection broke
    kTimedOut,     // the owner stopped answering for the timeout: asking it again would wait as long
  };
  Status status = kUnavailable;
  std::string text;
};

// prefix followed by the clipboard's content converted to `target` (an X atom name such as
// "UTF8_STRING" or "text/plain;charset=utf-8"), read over a connection of the reader's own to the
// display Qt uses. Must not be called while this process owns the clipboard: the owner would be the
// caller itself, blocked here.
X11ClipboardRead ReadX11Clipboard(const char* target, std::string_view prefix, int timeoutMs = 5000);

}  // namespace sarvento
