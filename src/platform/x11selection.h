// Reading the X11 clipboard straight from its owner.
//
// Qt's X11 clipboard hands text over only through QString: a large text is received in full, turned
// into UTF-16 and back into UTF-8, which takes several times as long as the transfer itself and three
// times its memory, and replaces bytes that are not valid UTF-8. This reader asks the owner for one
// target and keeps the bytes exactly as they come, with the incremental protocol (INCR) that owners use
// for large contents.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sarvento {

// prefix followed by the clipboard's content converted to `target` (an X atom name such as
// "UTF8_STRING" or "text/plain;charset=utf-8"), read over a connection of the reader's own to the
// display Qt uses. Nothing when the program does not run on X11, when the owner refuses the target, or
// when it stops answering for timeoutMs while the transfer is under way. Must not be called while this
// process owns the clipboard: the owner would be the caller itself, blocked here.
std::optional<std::string> ReadX11Clipboard(const char* target, std::string_view prefix,
                                            int timeoutMs = 5000);

}  // namespace sarvento
