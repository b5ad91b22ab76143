# shellcheck shell=bash
# Helpers of the end-to-end tests on the desktops most people use, headless, as wayland_lib.sh runs
# sway: KWin 5.27 (with Xwayland) and Mutter 43 (with Xwayland or without), each in a D-Bus session of
# its own, as an unprivileged user when the tests run as root. Everything started is ended, by pid,
# when the script exits (wl_cleanup).
#
# A test script sources this file with the program's path as its first argument:
#   source "$(dirname "$0")/desktop_lib.sh" "$1"
# and calls dk_start_kwin or dk_start_mutter before anything else.

# shellcheck source=tests/e2e/wayland_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/wayland_lib.sh" "$1"

# shellcheck disable=SC2034  # read by the test scripts
DK_MAIN='Sarvento - Clipboard Display'
DK_DESKTOP=         # kwin or mutter
DK_REMOTE_OUT=      # what the remote-desktop session reports (Mutter)
DK_PASTE_WITH=      # how the tests read the clipboard without taking the focus: wl-paste, xclip, remote

# _dk_start_session LOG STAY COMMAND...: runs the compositor COMMAND in a D-Bus session of its own;
# COMMAND starts "$E2E_TMP/programs/session-env" once its displays are up, which writes down the
# session's variables (those go to WL_ENV), and then, when STAY is yes, stays until it is ended (Mutter
# ends when the command it started ends; KWin starts it detached, where no cleanup would find it).
_dk_start_session() {
  local log=$1 stay=$2
  shift 2
  e2e_require dbus-run-session
  mkdir -p "$E2E_TMP/programs"
  chmod 755 "$E2E_TMP/programs"
  cat >"$E2E_TMP/programs/session-env" <<EOF
#!/bin/sh
env > "$E2E_TMP/out/session.env.new" && mv "$E2E_TMP/out/session.env.new" "$E2E_TMP/out/session.env"
EOF
  [[ "$stay" == yes ]] && echo 'exec sleep 86400' >>"$E2E_TMP/programs/session-env"
  chmod 755 "$E2E_TMP/programs/session-env"
  wl_spawn "$log" dbus-run-session -- "$@"
  DK_SESSION_PID=$WL_LAST_PID
  e2e_wait_until "$E2E_TIMEOUT" "$DK_DESKTOP to start" _dk_session_ready "$log"
  local name value
  for name in WAYLAND_DISPLAY DISPLAY XAUTHORITY DBUS_SESSION_BUS_ADDRESS; do
    value=$(sed -n "s/^$name=//p" "$E2E_TMP/out/session.env")
    [[ -n "$value" ]] && WL_ENV+=("$name=$value")
  done
  WAYLAND_DISPLAY_NAME=$(sed -n 's/^WAYLAND_DISPLAY=//p' "$E2E_TMP/out/session.env")
  WL_X_DISPLAY=$(sed -n 's/^DISPLAY=//p' "$E2E_TMP/out/session.env")
  e2e_log "$DK_DESKTOP on $WAYLAND_DISPLAY_NAME, Xwayland ${WL_X_DISPLAY:-off}"
}

_dk_session_ready() {
  kill -0 "$DK_SESSION_PID" 2>/dev/null || e2e_fail "$DK_DESKTOP did not start: $(tail -n 20 "$1")"
  [[ -s "$E2E_TMP/out/session.env" ]]
}

# dk_start_kwin: a headless KWin with Xwayland. Copies made with wl-copy are read through
# data-control, without the focus.
dk_start_kwin() {
  DK_DESKTOP=kwin
  DK_PASTE_WITH=wl-paste
  e2e_require kwin_wayland Xwayland xdotool xprop
  wl_prepare
  mkdir -p "$E2E_TMP/programs"
  # kwin_wayland carries a file capability (cap_sys_resource): where a process may not gain it (in a
  # container, say), starting it fails with "Operation not permitted". A copy carries none.
  install -m 755 "$(command -v kwin_wayland)" "$E2E_TMP/programs/kwin_wayland"
  _dk_start_session "$E2E_TMP/kwin.log" no "$E2E_TMP/programs/kwin_wayland" --virtual --xwayland \
    --socket sarvento-kwin --width 1024 --height 768 "$E2E_TMP/programs/session-env"
}

# dk_start_mutter on|off: a headless Mutter with Xwayland on or off, and a remote-desktop session in it
# (mutter_remote.py) that gives its seat a keyboard and a pointer. Without Xwayland, that session also
# reads each new selection: no Wayland client can on Mutter without the focus.
dk_start_mutter() {
  local xwayland=$1
  DK_DESKTOP=mutter
  e2e_require mutter
  wl_prepare
  local options=(--headless --wayland --virtual-monitor 1024x768 --wayland-display sarvento-mutter)
  local remote=()
  if [[ "$xwayland" == on ]]; then
    e2e_require Xwayland xdotool xprop xclip
    DK_PASTE_WITH=xclip
  else
    options+=(--no-x11)
    DK_PASTE_WITH=remote
    remote=(--read)
  fi
  _dk_start_session "$E2E_TMP/mutter.log" yes mutter "${options[@]}" -- "$E2E_TMP/programs/session-env"
  install -m 644 "$(dirname "${BASH_SOURCE[0]}")/mutter_remote.py" "$E2E_TMP/programs/"
  DK_REMOTE_OUT="$E2E_TMP/remote.out"
  mkfifo "$E2E_TMP/remote.in"
  # Held open for writing here, so that the session never sees the end of its input between commands.
  exec {DK_REMOTE_FD}<>"$E2E_TMP/remote.in"
  wl_run python3 "$E2E_TMP/programs/mutter_remote.py" "${remote[@]}" <&"$DK_REMOTE_FD" \
    >"$DK_REMOTE_OUT" 2>>"$E2E_TMP/clients.log" &
  WL_PIDS+=("$!")
  e2e_wait_until "$E2E_TIMEOUT" "the remote-desktop session (it said: $(cat "$E2E_TMP/clients.log"))" \
    grep -qx ready "$DK_REMOTE_OUT"
}

# dk_remote COMMAND: a command for the remote-desktop session; returns once it was carried out.
dk_remote() {
  local before
  before=$(grep -c '^done ' "$DK_REMOTE_OUT" || true)
  printf '%s\n' "$1" >&"$DK_REMOTE_FD"
  e2e_wait_until "$E2E_TIMEOUT" "the remote-desktop session to carry out '$1'" _dk_done_after "$before"
}
_dk_done_after() { (($(grep -c '^done ' "$DK_REMOTE_OUT" || true) > $1)); }

# The selections the remote-desktop session has read so far, and whether one after the first N is TEXT.
dk_selection_count() { grep -c '^selection ' "$DK_REMOTE_OUT" || true; }
_dk_selection_after() {
  grep '^selection ' "$DK_REMOTE_OUT" | tail -n +"$(($1 + 1))" | cut -d' ' -f2- |
    grep -qxF -- "$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1]))' "$2")"
}
# dk_wait_selection N TEXT: waits until a selection after the first N gives TEXT.
dk_wait_selection() {
  e2e_wait_until "$E2E_TIMEOUT" "a new selection '$2' (read: $(tail -n 5 "$DK_REMOTE_OUT" | tr '\n' '|'))" \
    _dk_selection_after "$1" "$2"
}

# dk_paste: the clipboard's text, read without taking the focus from any window.
dk_paste() {
  case "$DK_PASTE_WITH" in
    wl-paste) wl_paste ;;
    xclip) wl_run timeout 5 xclip -o -selection clipboard 2>/dev/null || true ;;
    remote) grep '^selection ' "$DK_REMOTE_OUT" | tail -n 1 | cut -d' ' -f2- |
      python3 -c 'import sys, urllib.parse; sys.stdout.write(urllib.parse.unquote(sys.stdin.read().strip()))' ;;
  esac
}
_dk_paste_is() { [[ "$(dk_paste)" == "$1" ]]; }
dk_wait_paste() {
  e2e_poll "$E2E_TIMEOUT" _dk_paste_is "$1" ||
    e2e_fail "timed out after ${E2E_TIMEOUT}s waiting for the clipboard to give '$1'; it gives '$(dk_paste)'"
}

# dk_key KEY: a key press (an XKB key name) for the window that has the focus: through the remote
# desktop's keyboard on Mutter, through Xwayland's XTEST for the program's X11 window on KWin.
dk_key() {
  if [[ "$DK_DESKTOP" == mutter ]]; then dk_remote "key $1"; else wl_x11_key "$1"; fi
}

# ---- the program's window through Xwayland

# dk_program_window: the id of the program's X11 window (empty while there is none).
dk_program_window() { wl_run xdotool search --onlyvisible --name "^$DK_MAIN\$" 2>/dev/null | head -n 1 || true; }
_dk_has_program_window() { [[ -n "$(dk_program_window)" ]]; }
dk_wait_program_window() {
  e2e_wait_until "$E2E_TIMEOUT" "the program's window on Xwayland" _dk_has_program_window
  DK_WINDOW=$(dk_program_window)
}

# The X11 window that has the focus, as the window manager says (0 for none, or a native window).
dk_active_x11_window() {
  wl_run xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | grep -o '0x[0-9a-f]*' | head -n 1 | xargs printf '%d\n'
}
_dk_active_is() { [[ "$(dk_active_x11_window)" == "$1" ]]; }
_dk_active_is_not() { [[ "$(dk_active_x11_window)" != "$1" ]]; }

# dk_activate_program: gives the program's X11 window the focus, as a pager asks the window manager.
dk_activate_program() {
  wl_run xdotool windowactivate "$DK_WINDOW" >/dev/null 2>&1 || true
  e2e_wait_until "$E2E_TIMEOUT" "the program's window to be active" _dk_active_is "$DK_WINDOW"
}

# dk_end PID: ends what wl_spawn started as PID, and all it started, and waits for them.
dk_end() {
  local pids
  mapfile -t pids < <(_wl_tree "$1")
  ((${#pids[@]})) || return 0
  kill -TERM "${pids[@]}" 2>/dev/null || true
  e2e_wait_until "$E2E_TIMEOUT" "process $1 to end" _wl_all_gone "${pids[@]}"
  wait "$1" 2>/dev/null || true
}

# dk_focus_native TITLE: a new native window (weston's event demo) takes the focus. KWin gives it the
# focus, and the program's X11 window is no longer the active one. Mutter keeps the focus where the user
# last acted: the window, as large as the screen, is clicked where the program's is not, until the keys
# the remote desktop types reach it.
dk_focus_native() {
  # One native window at a time: the one before goes first, so that the click reaches the new one.
  [[ -n "${DK_NATIVE_PID:-}" ]] && dk_end "$DK_NATIVE_PID"
  if [[ "$DK_DESKTOP" == mutter ]]; then
    local log="$E2E_TMP/native.$1.log"
    wl_spawn "$log" stdbuf -oL weston-eventdemo --title="$1" --width=1024 --height=768 --log-key
    DK_NATIVE_PID=$WL_LAST_PID
    e2e_wait_until "$E2E_TIMEOUT" "the native window to take the keyboard focus" _dk_native_has_keys "$log"
  else
    wl_spawn "$E2E_TMP/clients.log" weston-eventdemo --title="$1"
    DK_NATIVE_PID=$WL_LAST_PID
    e2e_wait_until "$E2E_TIMEOUT" "a native window to take the focus" _dk_active_is_not "$DK_WINDOW"
  fi
}
_dk_native_has_keys() {
  dk_remote "click 1000 700"
  dk_remote "key Shift_L"
  grep -q '^key ' "$1"
}

# dk_start_program_at LEFT TOP: a seed entry on the clipboard, then the program with a history list
# and its stored place at LEFT,TOP; waits for its window, which runs through Xwayland where Xwayland
# runs and nothing was forced, and checks that window's flags and place.
dk_start_program_at() {
  wl_copy "seed entry"
  dk_wait_paste "seed entry"
  e2e_history_list_settings 10
  sed -i "s/^Left=.*/Left=$1/; s/^Top=.*/Top=$2/" "$(e2e_settings_file)"
  wl_give "$(e2e_settings_file)"
  WL_ENV+=(XDG_SESSION_TYPE=wayland)
  wl_spawn "$E2E_TMP/program.log" "$E2E_PROGRAM"
  dk_wait_program_window
  dk_check_window_flags "$1" "$2"
}

# dk_check_window_flags LEFT TOP: the program's X11 window is frameless, on top, off the taskbar and
# at LEFT, TOP as its settings say.
_dk_window_flags_set() {
  local states
  states=$(wl_run xprop -id "$DK_WINDOW" _NET_WM_STATE 2>/dev/null || true)
  [[ "$states" == *_NET_WM_STATE_ABOVE* && "$states" == *_NET_WM_STATE_SKIP_TASKBAR* ]]
}
_dk_window_at() {
  [[ "$(wl_run xwininfo -id "$DK_WINDOW" | awk '/Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF } END { print x, y }')" == "$1 $2" ]]
}
dk_check_window_flags() {
  e2e_wait_until "$E2E_TIMEOUT" "the window on top and off the taskbar ($(wl_run xprop -id "$DK_WINDOW" _NET_WM_STATE))" \
    _dk_window_flags_set
  local hints
  hints=$(wl_run xprop -id "$DK_WINDOW" _MOTIF_WM_HINTS)
  [[ "$(python3 -c 'import sys
f = [int(v, 0) for v in sys.argv[1].split("=", 1)[1].split(",")]
print(f[2] if f[0] & 2 else "unset")' "$hints")" == 0 ]] || e2e_fail "the window asks for a frame: $hints"
  e2e_wait_until "$E2E_TIMEOUT" "the window at $1,$2 ($(wl_run xwininfo -id "$DK_WINDOW" | grep Absolute | tr '\n' ' '))" \
    _dk_window_at "$1" "$2"
}

# ---- copies, and whether the program has read them


# dk_x11_copy TEXT: a copy by an X11 program (clipboard_peer) through Xwayland; its report in
# DK_PEER_OUT says what was handed over.
dk_x11_copy() {
  [[ -x "$WL_PEER" ]] || e2e_fail "no clipboard_peer at $WL_PEER"
  local text="$E2E_TMP/out/x11copy.$((++WL_COPIES))"
  printf '%s' "$1" >"$text"
  chmod 644 "$text"
  DK_PEER_OUT="$E2E_TMP/out/peer.$WL_COPIES"
  wl_spawn "$DK_PEER_OUT" "$WL_PEER" own --text "$text" --timeout 120
  e2e_wait_until "$E2E_TIMEOUT" "the X11 copy to own the clipboard" grep -qx owned "$DK_PEER_OUT"
}
# Whether the X11 copy's text has been handed over to a reader.
dk_x11_copy_served() { grep -qE '^served (UTF8_STRING|text/plain.*|STRING|TEXT)$' "$DK_PEER_OUT"; }

# ---- the history, walked through the recall

# dk_recall KEY TEXT: presses KEY in the history list, after which the clipboard must give TEXT.
dk_recall() {
  dk_key "$1"
  dk_wait_paste "$2"
}

# dk_expect_history ENTRY...: the whole history is exactly the entries given, oldest first. The list
# has the keyboard focus.
dk_expect_history() {
  local entries=("$@") i
  dk_recall Home "${entries[0]}"
  for ((i = 1; i < ${#entries[@]}; i++)); do
    dk_recall Down "${entries[i]}"
  done
  # An entry after the last one would be selected by Down, and Up would then come back to the last.
  dk_key Down
  dk_recall Up "${entries[${#entries[@]} - 2]}"
  dk_recall End "${entries[${#entries[@]} - 1]}"
}
