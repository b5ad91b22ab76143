// The clipboard's backends, one file each; Clipboard() picks one.
#pragma once

class QClipboard;
class QObject;

namespace sarvento {

class TSnapshotClipboard;

// What a report of QClipboard::dataChanged is: always a change (X11, the offscreen platform), or
// possibly the same selection again (Wayland: offered anew at every keyboard focus, and the program's
// own offered back to it).
enum class QtSelectionReports { kEachAChange, kRepeated };

// On QClipboard: each change's content is read through Qt when Qt reports the change; where reports
// repeat, one whose content equals the current snapshot, or that comes while the program's own write
// is the clipboard's content, is no change.
TSnapshotClipboard* NewQtClipboard(QClipboard* clipboard, QtSelectionReports reports, QObject* parent);
// On an X11 connection of its own (x11/clipboard_x11.cpp), the program's own writes through
// clipboard; null when the program does not run on X11 or the display lacks what it needs.
TSnapshotClipboard* NewX11Clipboard(QClipboard* clipboard, QObject* parent);
// On the Wayland data-control protocols, over a Wayland connection of its own whatever platform the
// window runs on (wayland/clipboard_wayland.cpp); null when there is no Wayland session or its
// compositor offers no data-control.
TSnapshotClipboard* NewWaylandClipboard(QObject* parent);

}  // namespace sarvento
