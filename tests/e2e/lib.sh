# shellcheck shell=bash
# Shared helpers of the end-to-end tests: a private X server, a private home and configuration
# directory, the program in the background, and checks that poll against a deadline instead of
# sleeping.
#
# A test script sources this file with the program's path as its first argument:
#   source "$(dirname "$0")/lib.sh" "$1"
# and calls e2e_setup before anything else. Everything it starts is ended by the EXIT trap.

# Some variables set here are read only by the test scripts.
# shellcheck disable=SC2034

set -euo pipefail

E2E_PROGRAM=${1:?usage: $0 /path/to/sarvento}
E2E_POLL=0.1           # seconds between two looks
E2E_TIMEOUT=${E2E_TIMEOUT:-30}  # seconds any single wait may take
E2E_TMP=
E2E_XVFB_PID=
E2E_PROGRAM_PID=
E2E_WM_PID=
E2E_BACKGROUND_PIDS=()
E2E_LAST_STATUS=  # exit status of the program that e2e_stop_program ended

e2e_log() { printf '[%s] %s\n' "$(date +%T)" "$*" >&2; }

e2e_fail() {
  printf 'FAIL: %s\n' "$*" >&2
  if [[ -n "$E2E_TMP" && -s "$E2E_TMP/program.log" ]]; then
    printf -- '--- program output ---\n' >&2
    tail -n 40 "$E2E_TMP/program.log" >&2
  fi
  exit 1
}

e2e_require() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || e2e_fail "missing tool: $tool (scripts/install-deps installs it)"
  done
}

e2e_cleanup() {
  local pid
  set +e
  for pid in "${E2E_BACKGROUND_PIDS[@]}" $E2E_PROGRAM_PID; do
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  if [[ -n "$E2E_XVFB_PID" ]]; then
    kill -TERM "$E2E_XVFB_PID" 2>/dev/null
    wait "$E2E_XVFB_PID" 2>/dev/null
  fi
  [[ -n "$E2E_TMP" ]] && rm -rf "$E2E_TMP"
}

# e2e_poll TIMEOUT COMMAND...: runs COMMAND every poll interval until it succeeds (status 0) or
# TIMEOUT seconds have passed (status 1).
e2e_poll() {
  local timeout=$1
  shift
  local deadline=$((SECONDS + timeout))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep "$E2E_POLL"
  done
}

# e2e_wait_until TIMEOUT DESCRIPTION COMMAND...: as e2e_poll, but a timeout fails the test.
e2e_wait_until() {
  local timeout=$1 what=$2
  shift 2
  e2e_poll "$timeout" "$@" || e2e_fail "timed out after ${timeout}s waiting for $what"
}

# e2e_setup_with_peer PEER_PATH: e2e_setup for a script that runs the clipboard peer (its second
# argument), which PEER then names; the peer's files go to $E2E_TMP/data.
e2e_setup_with_peer() {
  PEER=${1:?usage: $0 /path/to/sarvento /path/to/clipboard_peer}
  [[ -x "$PEER" ]] || e2e_fail "no clipboard_peer at $PEER"
  e2e_setup
  mkdir -p "$E2E_TMP/data"
}

# A private X server on a free display with a 1024x768 screen, and a private home, configuration
# and runtime directory, so nothing of the user's session is read or written. E2E_XVFB_ARGS adds
# options of the X server (-dpi 192, say).
e2e_setup() {
  e2e_require Xvfb xdotool xprop xwininfo xclip python3
  [[ -x "$E2E_PROGRAM" ]] || e2e_fail "no program at $E2E_PROGRAM"
  E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/sarvento-e2e.XXXXXX")
  trap e2e_cleanup EXIT
  mkdir -p "$E2E_TMP/home" "$E2E_TMP/config" "$E2E_TMP/cache" "$E2E_TMP/runtime"
  chmod 700 "$E2E_TMP/runtime"
  export HOME="$E2E_TMP/home" XDG_CONFIG_HOME="$E2E_TMP/config" XDG_CACHE_HOME="$E2E_TMP/cache"
  export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
  unset WAYLAND_DISPLAY SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORMTHEME QT_SCALE_FACTOR
  export QT_QPA_PLATFORM=xcb NO_AT_BRIDGE=1

  : >"$E2E_TMP/display"
  # shellcheck disable=SC2086 # the extra options are words
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset ${E2E_XVFB_ARGS:-} 3>"$E2E_TMP/display" \
    >"$E2E_TMP/xvfb.log" 2>&1 &
  E2E_XVFB_PID=$!
  e2e_wait_until "$E2E_TIMEOUT" "Xvfb to choose a display" _e2e_display_ready
  DISPLAY=":$(head -n1 "$E2E_TMP/display")"
  export DISPLAY
  e2e_log "X server on $DISPLAY, configuration in $XDG_CONFIG_HOME"
}

_e2e_display_ready() {
  kill -0 "$E2E_XVFB_PID" 2>/dev/null || e2e_fail "Xvfb did not start: $(cat "$E2E_TMP/xvfb.log")"
  grep -q '^[0-9][0-9]*$' "$E2E_TMP/display"
}

# Starts openbox as the window manager of the private X server, with a minimal configuration of its
# own (nothing of the user's is read), and waits until it manages windows: it then names its check
# window in _NET_SUPPORTING_WM_CHECK on the root window. Ended by the EXIT trap.
e2e_start_wm() {
  e2e_require openbox
  mkdir -p "$E2E_TMP/openbox"
  cat >"$E2E_TMP/openbox/rc.xml" <<'EOF2'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
</openbox_config>
EOF2
  openbox --sm-disable --config-file "$E2E_TMP/openbox/rc.xml" >>"$E2E_TMP/openbox.log" 2>&1 &
  E2E_WM_PID=$!
  E2E_BACKGROUND_PIDS+=("$E2E_WM_PID")
  e2e_log "started openbox as $E2E_WM_PID"
  e2e_wait_until "$E2E_TIMEOUT" "openbox to manage windows" e2e_wm_ready
}

# Ends openbox and waits for it. Its check window goes, but the root window's property may still name
# that window's id, which a later window manager may get again: removed, so that e2e_start_wm waits for
# the next window manager to set it.
e2e_stop_wm() {
  kill -TERM "$E2E_WM_PID"
  wait "$E2E_WM_PID" 2>/dev/null || true
  xprop -root -remove _NET_SUPPORTING_WM_CHECK
}

e2e_wm_ready() {
  kill -0 "$E2E_WM_PID" 2>/dev/null || e2e_fail "openbox ended: $(cat "$E2E_TMP/openbox.log")"
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# Whether window ID is managed by the window manager: it has set WM_STATE on it.
e2e_managed() { xprop -id "$1" WM_STATE 2>/dev/null | grep -q 'window state: Normal'; }

# Prints "X Y" of the outer corner of window ID: that of the frame the window manager put around it
# (the window's ancestor that is a child of the root), or of the window itself without one.
e2e_outer_corner() {
  local id=$1 parent
  while :; do
    parent=$(xwininfo -children -id "$id" | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')
    [[ -z "$parent" ]] && break
    xwininfo -id "$parent" | grep -q '(the root window)' && break
    id=$parent
  done
  xwininfo -id "$id" | awk '/Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF } END { print x, y }'
}

# Prints the active window as the window manager names it on the root (_NET_ACTIVE_WINDOW), in
# decimal; 0 when none.
e2e_active_window() {
  local hex
  hex=$(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | grep -o '0x[0-9a-f]*' | head -n1)
  printf '%d\n' "${hex:-0}"
}

# Prints the window ids of a window property holding windows (WM_TRANSIENT_FOR), in decimal.
e2e_window_property() {
  xprop -id "$1" "$2" | grep -o '0x[0-9a-f]*' | while read -r hex; do printf '%d\n' "$hex"; done
}

# Prints the atoms of _NET_WM_ALLOWED_ACTIONS on window ID, one a line.
e2e_allowed_actions() {
  xprop -id "$1" _NET_WM_ALLOWED_ACTIONS | sed -n 's/^_NET_WM_ALLOWED_ACTIONS(ATOM) = //p' | tr ',' '\n' | tr -d ' '
}

# A right click into window ID, at 10,10 and 40,20 in turn. Qt takes a press of the button of the last
# press, within the double-click interval, for a double click, which opens no context menu, unless the
# pointer has moved away from that press in between; a fast machine gets from one menu to the next well
# within the interval. Each click's place lies 30 pixels from the one before, inside the window, where
# the program sees the motion that gets it there, so a click is a click on a machine of any speed.
E2E_RIGHT_CLICKS=0
e2e_right_click() {
  local x=10 y=10
  if ((E2E_RIGHT_CLICKS++ % 2)); then
    x=40 y=20
  fi
  xdotool mousemove --window "$1" "$x" "$y" click 3
}

# Opens the popup menu by a right click into window ID and chooses an entry by KEYS (xdotool key
# names: Down Return chooses the first entry, Up Return the last). Waits for the menu to show and to
# go again.
e2e_menu_command() {
  local window=$1
  shift
  e2e_right_click "$window"
  e2e_wait_until "$E2E_TIMEOUT" "the popup menu" _e2e_popup_shown "$window"
  xdotool key "$@"
  e2e_wait_until "$E2E_TIMEOUT" "the popup menu to close" _e2e_popup_gone "$window"
}

# The program's mapped override-redirect windows other than WINDOW: its popup menu (dialogs are
# managed windows).
_e2e_popups() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$E2E_PROGRAM_PID" 2>/dev/null || true); do
    [[ "$id" == "$1" ]] && continue
    xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes' && echo "$id"
  done
}
_e2e_popup_shown() { [[ -n "$(_e2e_popups "$1")" ]]; }
_e2e_popup_gone() { [[ -z "$(_e2e_popups "$1")" ]]; }

# e2e_settled WINDOW: waits until the program that owns WINDOW has handled every event that reached
# it before this call: it answers a _NET_WM_PING, which its event loop handles in order. Whatever the
# program did up to then is on the X server, so an absence checked afterwards is a state, not a guess.
e2e_settled() {
  local peer
  peer="$(dirname "$E2E_PROGRAM")/clipboard_peer"
  [[ -x "$peer" ]] || e2e_fail "no clipboard_peer at $peer"
  "$peer" ping "$1" $((E2E_TIMEOUT * 1000)) >/dev/null || e2e_fail "window $1 does not answer a ping"
}

e2e_settings_file() { printf '%s/sarvento.ini' "$XDG_CONFIG_HOME"; }

# e2e_history_list_settings MAX_ITEMS: a settings file that shows the history as a list filling a
# 400 x 300 window at the top left, live updates on, pictures stored, entries without a date/time
# stamp (so that a text entry is the clipboard text itself), at most MAX_ITEMS entries. A click on the
# first row (the one place a click hits whatever the font's row height) selects the oldest entry.
e2e_history_list_settings() {
  cat >"$(e2e_settings_file)" <<EOF
[General]
FontName=Courier New
FontSize=8
Top=0
Left=0
Height=300
Width=400
AlwaysOnTop=1
NoTitleBar=1
UpdateWhenClipboardChanges=1
IncludeDateTime=0
ScrollingClipboardHistory=1
ScrollingClipboardHistoryasText=0
ForceSelectedListItemOntoClipboard=1
StoreGraphicsinListItems=1
MaxListItems=$1
EOF
}

# Starts the program in the background; its output goes to the log that a failure shows.
e2e_start_program() {
  "$E2E_PROGRAM" >>"$E2E_TMP/program.log" 2>&1 &
  E2E_PROGRAM_PID=$!
  e2e_log "started $E2E_PROGRAM as $E2E_PROGRAM_PID"
}

e2e_program_running() { [[ -n "$E2E_PROGRAM_PID" ]] && kill -0 "$E2E_PROGRAM_PID" 2>/dev/null; }

# Sends SIGNAL to the program and waits for it to end; its exit status lands in E2E_LAST_STATUS.
e2e_stop_program() {
  local signal=${1:-TERM}
  kill "-$signal" "$E2E_PROGRAM_PID"
  e2e_wait_until "$E2E_TIMEOUT" "the program to end after SIG$signal" _e2e_program_gone
  E2E_LAST_STATUS=0
  wait "$E2E_PROGRAM_PID" || E2E_LAST_STATUS=$?
  E2E_PROGRAM_PID=
}

_e2e_program_gone() { ! kill -0 "$E2E_PROGRAM_PID" 2>/dev/null; }

# Ids of the mapped windows whose name matches the regular expression NAME (none: empty output).
e2e_visible_windows() { xdotool search --onlyvisible --name "$1" 2>/dev/null || true; }

e2e_window_visible() { [[ -n "$(e2e_visible_windows "$1")" ]]; }

# Waits until a window named NAME is mapped and prints its id. Fails early when the program dies.
e2e_wait_window() {
  local name=$1 timeout=${2:-$E2E_TIMEOUT}
  local deadline=$((SECONDS + timeout)) ids
  while :; do
    ids=$(e2e_visible_windows "$name")
    if [[ -n "$ids" ]]; then
      head -n1 <<<"$ids"
      return 0
    fi
    e2e_program_running || e2e_fail "the program ended while waiting for window '$name'"
    ((SECONDS < deadline)) || e2e_fail "timed out after ${timeout}s waiting for window '$name'"
    sleep "$E2E_POLL"
  done
}

e2e_wait_window_gone() {
  local name=$1
  e2e_wait_until "$E2E_TIMEOUT" "window '$name' to close" _e2e_not_visible "$name"
}

_e2e_not_visible() { ! e2e_window_visible "$1"; }

# Prints "X Y WIDTH HEIGHT" of window ID: its place on the screen and its inner size.
e2e_window_geometry() {
  xwininfo -id "$1" | awk '
    /Absolute upper-left X:/ { x = $NF }
    /Absolute upper-left Y:/ { y = $NF }
    /^ *Width:/ { w = $NF }
    /^ *Height:/ { h = $NF }
    END { print x, y, w, h }'
}

# Prints the atoms of _NET_WM_STATE on window ID, one a line.
e2e_net_wm_state() {
  xprop -id "$1" _NET_WM_STATE | sed -n 's/^_NET_WM_STATE(ATOM) = //p' | tr ',' '\n' | tr -d ' '
}

# Prints the decorations field of _MOTIF_WM_HINTS on window ID, "unset" when the hints do not rule
# the decorations (no property, or its flags lack MWM_HINTS_DECORATIONS).
e2e_motif_decorations() {
  local line
  line=$(xprop -id "$1" _MOTIF_WM_HINTS)
  python3 - "$line" <<'EOF'
import sys
line = sys.argv[1]
if '=' not in line:
    print('unset')
    sys.exit()
fields = [int(v.strip(), 0) for v in line.split('=', 1)[1].split(',')]
MWM_HINTS_DECORATIONS = 2
print(fields[2] if len(fields) >= 3 and fields[0] & MWM_HINTS_DECORATIONS else 'unset')
EOF
}

# Makes CONTENT_FILE the clipboard's content, offered as TYPE by an xclip kept in the background until
# another owner takes the clipboard. Returns once xclip owns it.
e2e_clipboard_set() {
  local type=$1 file=$2
  xclip -quiet -selection clipboard -t "$type" -i "$file" >/dev/null 2>&1 &
  E2E_CLIP_PID=$!
  E2E_BACKGROUND_PIDS+=("$E2E_CLIP_PID")
  e2e_wait_until "$E2E_TIMEOUT" "xclip to own the clipboard with $type" _e2e_clipboard_offers "$type"
}

_e2e_clipboard_offers() { e2e_clipboard_targets | grep -qxF "$1"; }

e2e_clipboard_targets() { timeout 5 xclip -o -selection clipboard -t TARGETS 2>/dev/null || true; }

# Writes the clipboard's content of TYPE to FILE; fails when the clipboard does not give it.
e2e_clipboard_get() {
  timeout 5 xclip -o -selection clipboard -t "$1" >"$2" 2>/dev/null
}

# e2e_window_pixels ID FILE: what window ID shows on the screen, its pixels, into FILE (window_pixels,
# which ctest names in E2E_WINDOW_PIXELS).
e2e_window_pixels() {
  "${E2E_WINDOW_PIXELS:?E2E_WINDOW_PIXELS names the window_pixels tool built with the tests}" "$1" "$2"
}
# e2e_window_settled ID FILE: once window ID's program has handled every event before a _NET_WM_PING
# (and so painted what they changed), what the window shows, into FILE.
e2e_window_settled() {
  "$(dirname "$E2E_PROGRAM")/clipboard_peer" ping "$1" $((E2E_TIMEOUT * 1000)) >/dev/null ||
    e2e_fail "the window did not answer _NET_WM_PING"
  e2e_window_pixels "$1" "$2"
}
# e2e_wait_window_changes ID FILE DESCRIPTION: waits until window ID shows other pixels than FILE holds
# (taken with e2e_window_pixels while nothing was due to change in it).
e2e_wait_window_changes() {
  e2e_wait_until "$E2E_TIMEOUT" "$3" _e2e_window_shows_other_than "$1" "$2"
}
_e2e_window_shows_other_than() { e2e_window_pixels "$1" "$E2E_TMP/now.ppm" && ! cmp -s "$2" "$E2E_TMP/now.ppm"; }

# Left click at X,Y relative to window ID.
e2e_click() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
}

# Writes a small PNG (RGB, 8 bits, a different colour in every pixel) to FILE, made here so the test
# depends on no image tool.
e2e_make_png() {
  python3 - "$1" <<'PY'
import struct, sys, zlib
width, height = 5, 3
rows = b''.join(b'\0' + bytes(c for x in range(width) for c in (40 * x + 10, 70 * y + 20, 200 - 30 * x))
                for y in range(height))
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
png = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
       + chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))
open(sys.argv[1], 'wb').write(png)
PY
}

# Prints "WIDTH HEIGHT" and then the pixels of the PNG FILE as RGBA hex, one row a line, whatever
# colour type and filters its encoder chose (8-bit grey, RGB, palette, grey+alpha or RGBA).
e2e_png_pixels() {
  python3 - "$1" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
if data[:8] != b'\x89PNG\r\n\x1a\n':
    sys.exit('not a PNG')
pos, idat, palette, trns = 8, b'', None, None
while pos < len(data):
    length, kind = struct.unpack('>I4s', data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    pos += 12 + length
    if kind == b'IHDR':
        width, height, depth, ctype, _, _, interlace = struct.unpack('>IIBBBBB', body)
    elif kind == b'PLTE':
        palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
    elif kind == b'tRNS':
        trns = body
    elif kind == b'IDAT':
        idat += body
if depth != 8 or interlace != 0:
    sys.exit('unsupported PNG: depth %d interlace %d' % (depth, interlace))
channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[ctype]
raw, stride, prev, out = zlib.decompress(idat), width * channels, bytearray(width * channels), []
for y in range(height):
    kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - channels] if i >= channels else 0
        b, c = prev[i], prev[i - channels] if i >= channels else 0
        if kind == 1: line[i] = (line[i] + a) & 255
        elif kind == 2: line[i] = (line[i] + b) & 255
        elif kind == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif kind == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    prev = line
    pixels = []
    for x in range(width):
        px = line[x * channels:(x + 1) * channels]
        if ctype == 0: rgba = (px[0], px[0], px[0], 255)
        elif ctype == 2: rgba = (px[0], px[1], px[2], 255)
        elif ctype == 3: rgba = palette[px[0]] + ((trns[px[0]] if trns and px[0] < len(trns) else 255),)
        elif ctype == 4: rgba = (px[0], px[0], px[0], px[1])
        else: rgba = tuple(px)
        pixels.append('%02x%02x%02x%02x' % rgba)
    out.append(' '.join(pixels))
print(width, height)
print('\n'.join(out))
PY
}

# e2e_recall_newest ID: recalls the newest entry of the history list in window ID (settings of
# e2e_history_list_settings): a click on the top row selects an older entry, End then the newest; both
# are the user's selections, so the newest entry goes back onto the clipboard. The pointer first moves
# away from the row by more than any double-click distance: a press on the spot of the one before,
# within the double-click interval, would be a double click, which selects nothing. So the recall
# holds however soon it follows the last one, on a machine of any speed.
e2e_recall_newest() {
  xdotool mousemove --window "$1" 200 150
  xdotool mousemove --window "$1" 20 6 click 1
  xdotool key --window "$1" End
}
