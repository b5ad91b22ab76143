// The clipboard's backends, one file each; Clipboard() picks one.
#pragma once

class QClipboard;
class QObject;

namespace sarvento {

class TSnapshotClipboard;

// On QClipboard: each change's content is read through Qt when Qt reports the change.
TSnapshotClipboard* NewQtClipboard(QClipboard* clipboard, QObject* parent);
// On an X11 connection of its own (x11/clipboard_x11.cpp), the program's own writes through
// clipboard; null when the program does not run on X11 or the display lacks what it needs.
TSnapshotClipboard* NewX11Clipboard(QClipboard* clipboard, QObject* parent);
// On the Wayland data-control protocols, over a Wayland connection of its own whatever platform the
// window runs on (wayland/clipboard_wayland.cpp); null when there is no Wayland session or its
// compositor offers no data-control.
TSnapshotClipboard* NewWaylandClipboard(QObject* parent);

}  // namespace sarvento
