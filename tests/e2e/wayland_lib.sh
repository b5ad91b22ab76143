# shellcheck shell=bash
# Shared helpers of the Wayland end-to-end tests: a private headless sway 1.7 (with Xwayland on or
# off) and its clients, run as an unprivileged user when the tests run as root (sway refuses root;
# CI runs as root), directly otherwise. Everything started is ended, by pid, when the script exits.
# (desktop_lib.sh builds on the same helpers for KWin and Mutter.)
#
# A test script sources this file with the program's path as its first argument:
#   source "$(dirname "$0")/wayland_lib.sh" "$1"
# and calls wl_setup before anything else.

# shellcheck disable=SC2034
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$1"

# The account the session runs as when the tests run as root: one that every system has, so that the
# tests make none. Its home and runtime directory are the test's own, made here, mode 0700.
WL_USER=nobody
WL_PROBE="$(dirname "$E2E_PROGRAM")/sarvento_wayland_probe"
WL_PEER="$(dirname "$E2E_PROGRAM")/clipboard_peer"  # the X11 clipboard owner of clipboard_peer.cpp
WL_PIDS=()                   # everything started, in order
WL_COPIES=0                  # copies made so far, each with files of its own in $E2E_TMP/out
WL_ENV=()                    # the session's variables, for every client
WAYLAND_DISPLAY_NAME=
WL_X_DISPLAY=
WL_SWAYSOCK=

wl_is_root() { [[ "$(id -u)" -eq 0 ]]; }

# The pid and every descendant of it, parents first.
_wl_tree() {
  local pid=$1 child
  [[ -d "/proc/$pid" ]] || return 0
  printf '%s\n' "$pid"
  # shellcheck disable=SC2013  # pids, one a word
  for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do
    _wl_tree "$child"
  done
}

_wl_all_gone() {
  local pid
  for pid in "$@"; do
    # A zombie has ended; its parent (this shell, or a process ending too) reaps it.
    if [[ -d "/proc/$pid" ]] && ! grep -q '^State:.*Z' "/proc/$pid/status" 2>/dev/null; then
      return 1
    fi
  done
}

# Ends what wl_spawn started and what those started (sway's Xwayland, a client's children), each by
# its pid: SIGTERM first, SIGKILL for whatever is left after a grace time.
wl_cleanup() {
  set +e
  local pids=() i pid
  for ((i = ${#WL_PIDS[@]} - 1; i >= 0; i--)); do
    mapfile -t -O "${#pids[@]}" pids < <(_wl_tree "${WL_PIDS[i]}")
  done
  if ((${#pids[@]})); then
    kill -TERM "${pids[@]}" 2>/dev/null
    e2e_poll 5 _wl_all_gone "${pids[@]}" || kill -KILL "${pids[@]}" 2>/dev/null
    for pid in "${WL_PIDS[@]}"; do
      wait "$pid" 2>/dev/null
    done
  fi
  [[ -n "$E2E_TMP" ]] && rm -rf "$E2E_TMP"
}

# wl_as_user COMMAND...: runs COMMAND as the session's user. setpriv becomes the command itself: its pid
# is the command's, and a signal ends it at once (runuser would stay as its parent, and wait two seconds
# after passing a signal on).
wl_as_user() {
  setpriv --reuid="$WL_USER" --regid="$(id -g "$WL_USER")" --clear-groups -- "$@"
}

# wl_run COMMAND...: runs COMMAND in the session as the session's user, in the foreground.
wl_run() {
  if wl_is_root; then
    wl_as_user env USER="$WL_USER" LOGNAME="$WL_USER" "${WL_ENV[@]}" "$@"
  else
    env "${WL_ENV[@]}" "$@"
  fi
}

# wl_spawn LOG COMMAND...: as wl_run, in the background, output to LOG; its pid in WL_LAST_PID.
wl_spawn() {
  local log=$1
  shift
  wl_run "$@" >>"$log" 2>&1 &
  WL_LAST_PID=$!
  WL_PIDS+=("$WL_LAST_PID")
}

# wl_spawn_program LOG: the program under test, spawned as wl_spawn does; returns once it runs, its pid
# in WL_PROGRAM_PID. The program is the spawned process itself or its child (setpriv and env exec into
# it), and only once that exec has happened: until then the pid still runs the shell, so it looks again
# until one of them runs the program.
wl_spawn_program() {
  wl_spawn "$1" "$E2E_PROGRAM"
  WL_PROGRAM_PID=
  e2e_wait_until "$E2E_TIMEOUT" "the program to start" _wl_found_program "$WL_LAST_PID"
}
_wl_found_program() {
  local want candidate
  want=$(readlink -f "$E2E_PROGRAM")
  for candidate in "$1" $(pgrep -P "$1" || true); do
    if [[ "$(readlink "/proc/$candidate/exe" 2>/dev/null || true)" == "$want" ]]; then
      WL_PROGRAM_PID=$candidate
      return 0
    fi
  done
  return 1
}

# wl_watched_copy TEXT: a copy by wl-copy; returns once its data has been handed over to a reader other
# than the one that took it in: a `cat` first on wl-copy's PATH notes each hand-over.
wl_watched_copy() {
  local served="$E2E_TMP/out/served.$((++WL_COPIES))" text="$E2E_TMP/out/copy.$WL_COPIES"
  if [[ ! -x "$E2E_TMP/bin/cat" ]]; then
    mkdir -p "$E2E_TMP/bin"
    cat >"$E2E_TMP/bin/cat" <<'EOF'
#!/bin/sh
echo served >>"$SARVENTO_SERVED"
exec /bin/cat "$@"
EOF
    chmod 755 "$E2E_TMP/bin" "$E2E_TMP/bin/cat"
  fi
  printf '%s' "$1" >"$text"
  chmod 644 "$text"
  # shellcheck disable=SC2016  # expanded by the inner shell
  wl_spawn "$E2E_TMP/clients.log" env SARVENTO_SERVED="$served" PATH="$E2E_TMP/bin:$PATH" \
    sh -c 'exec wl-copy --foreground <"$1"' sh "$text"
  # The first `cat` takes the text in from standard input; each one after it hands it to a reader.
  e2e_wait_until "$E2E_TIMEOUT" "the program to read '$1'" _wl_served_twice "$served"
}
_wl_served_twice() { [[ -f "$1" && "$(wc -l <"$1")" -ge 2 ]]; }

# wl_prepare: the test's directories (a private home, configuration, runtime and output directory, all
# the session user's) and the programs under test where that user may run them; the session's
# variables so far in WL_ENV.
wl_prepare() {
  e2e_require wl-copy wl-paste python3
  [[ -x "$E2E_PROGRAM" ]] || e2e_fail "no program at $E2E_PROGRAM"
  E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/sarvento-wl.XXXXXX")
  trap wl_cleanup EXIT
  chmod 711 "$E2E_TMP"
  mkdir -p "$E2E_TMP/home" "$E2E_TMP/config" "$E2E_TMP/runtime" "$E2E_TMP/out"
  chmod 700 "$E2E_TMP/home" "$E2E_TMP/config" "$E2E_TMP/runtime"
  if wl_is_root; then
    id -u "$WL_USER" >/dev/null 2>&1 || e2e_fail "no user $WL_USER to run the session as"
    chown "$WL_USER" "$E2E_TMP/home" "$E2E_TMP/config" "$E2E_TMP/runtime" "$E2E_TMP/out"
    # The programs under test are run by that user: from the build tree where it may enter it, else
    # from copies of their own (under the same names: the settings file is named after the program).
    if ! wl_as_user test -x "$E2E_PROGRAM"; then
      mkdir -p "$E2E_TMP/programs"
      local program
      for program in "$E2E_PROGRAM" "$WL_PROBE" "$WL_PEER"; do
        if [[ -x "$program" ]]; then
          install -m 755 "$program" "$E2E_TMP/programs/"
        fi
      done
      E2E_PROGRAM="$E2E_TMP/programs/$(basename "$E2E_PROGRAM")"
      WL_PROBE="$E2E_TMP/programs/$(basename "$WL_PROBE")"
      WL_PEER="$E2E_TMP/programs/$(basename "$WL_PEER")"
      chmod 755 "$E2E_TMP/programs"
      wl_as_user test -x "$E2E_PROGRAM" ||
        e2e_fail "$WL_USER cannot run $E2E_PROGRAM"
    fi
  fi
  # The same configuration directory for the helpers of lib.sh that write settings here.
  export XDG_CONFIG_HOME="$E2E_TMP/config"
  WL_ENV=(HOME="$E2E_TMP/home" XDG_CONFIG_HOME="$E2E_TMP/config" XDG_RUNTIME_DIR="$E2E_TMP/runtime"
    PATH="$PATH" LANG=C.UTF-8 NO_AT_BRIDGE=1)
  # A sanitizer build's leak check at exit must be able to read its suppressions as that user too.
  if [[ "${LSAN_OPTIONS:-}" =~ (^|:)suppressions=([^:]*) && -r "${BASH_REMATCH[2]}" ]]; then
    install -m 644 "${BASH_REMATCH[2]}" "$E2E_TMP/out/lsan.supp"
    WL_ENV+=(LSAN_OPTIONS="${LSAN_OPTIONS/"${BASH_REMATCH[2]}"/"$E2E_TMP/out/lsan.supp"}")
  fi
}

# wl_setup on|off: a private headless sway with Xwayland on or off, its variables in WL_ENV.
wl_setup() {
  local xwayland=$1
  e2e_require sway swaymsg
  wl_prepare
  local mode=disable
  if [[ "$xwayland" == on ]]; then
    e2e_require Xwayland
    mode=enable
  fi
  cat >"$E2E_TMP/config/sway.conf" <<CONF
xwayland $mode
output HEADLESS-1 resolution 1024x768
exec sh -c 'env > "$E2E_TMP/out/sway.env.new" && mv "$E2E_TMP/out/sway.env.new" "$E2E_TMP/out/sway.env"'
CONF
  wl_spawn "$E2E_TMP/sway.log" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    sway --config "$E2E_TMP/config/sway.conf"
  WL_SWAY_PID=$WL_LAST_PID
  e2e_wait_until "$E2E_TIMEOUT" "sway to start" _wl_sway_ready
  WAYLAND_DISPLAY_NAME=$(sed -n 's/^WAYLAND_DISPLAY=//p' "$E2E_TMP/out/sway.env")
  WL_SWAYSOCK=$(sed -n 's/^SWAYSOCK=//p' "$E2E_TMP/out/sway.env")
  WL_X_DISPLAY=$(sed -n 's/^DISPLAY=//p' "$E2E_TMP/out/sway.env")
  WL_ENV+=(WAYLAND_DISPLAY="$WAYLAND_DISPLAY_NAME" SWAYSOCK="$WL_SWAYSOCK")
  [[ -n "$WL_X_DISPLAY" ]] && WL_ENV+=(DISPLAY="$WL_X_DISPLAY")
  e2e_log "sway on $WAYLAND_DISPLAY_NAME, Xwayland ${WL_X_DISPLAY:-off}"
}

_wl_sway_ready() {
  kill -0 "$WL_SWAY_PID" 2>/dev/null || e2e_fail "sway did not start: $(tail -n 20 "$E2E_TMP/sway.log")"
  [[ -s "$E2E_TMP/out/sway.env" ]]
}

# wl_hold_keyboard: a virtual keyboard (wtype) that stays for the whole session. Headless sway has no
# keyboard of its own: without one that stays, each short wtype would add the seat's keyboard and take
# it away again before a client has set its own up, and the keys would reach nobody.
wl_hold_keyboard() {
  e2e_require wtype
  wl_spawn "$E2E_TMP/clients.log" wtype -s 86400000
}
# wl_key KEY: presses and releases KEY (an XKB key name: Home, Down...) in the focused native window.
wl_key() { wl_run wtype -k "$1"; }
# wl_x11_key KEY: the same for a focused X11 window, through Xwayland's XTEST. (A wtype there brings a
# keyboard of its own, whose keymap Xwayland compiles anew for each press, and a press now and then
# got lost on the way.)
wl_x11_key() { wl_run xdotool key "$1"; }

# wl_give FILE...: hands files written here to the session's user.
wl_give() {
  if wl_is_root; then chown "$WL_USER" "$@"; fi
}

# wl_copy TEXT: sets the selection as a native client does, served until a newer selection comes
# (wl-copy in the foreground, so that its pid is the one serving).
wl_copy() {
  wl_spawn "$E2E_TMP/clients.log" wl-copy --foreground -- "$1"
}

# wl_paste: the selection's text, as a native client reads it.
wl_paste() { wl_run timeout 5 wl-paste --no-newline 2>/dev/null || true; }

_wl_paste_is() { [[ "$(wl_paste)" == "$1" ]]; }
wl_wait_paste() {
  e2e_poll "$E2E_TIMEOUT" _wl_paste_is "$1" ||
    e2e_fail "timed out after ${E2E_TIMEOUT}s waiting for wl-paste to give '$1'; it gives '$(wl_paste)'"
}

# The layout tree, and whether a window whose KEY (name: the title, app_id, class) is VALUE is in it.
wl_tree() { wl_run swaymsg -t get_tree 2>/dev/null || true; }
_wl_window_present() { wl_tree | grep -q "\"$1\": \"$2\""; }
wl_wait_window() {
  e2e_wait_until "$E2E_TIMEOUT" "a window with $1 $2" _wl_window_present "$1" "$2"
}
# Whether the focused window's title, app_id or X11 class is VALUE.
_wl_focused_is() {
  wl_tree | python3 -c '
import json, sys
def walk(n):
    if n.get("focused"): return n
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        f = walk(c)
        if f: return f
f = walk(json.load(sys.stdin)) or {}
names = {f.get("name"), f.get("app_id"), (f.get("window_properties") or {}).get("class")}
sys.exit(0 if sys.argv[1] in names else 1)
' "$1"
}
# wl_focus CRITERION VALUE: focuses the window that sway's CRITERION (title, app_id, class) matches
# with VALUE, and waits until it has the focus.
wl_focus() {
  wl_run swaymsg "[$1=\"$2\"] focus" >/dev/null
  e2e_wait_until "$E2E_TIMEOUT" "the focus on $1 $2" _wl_focused_is "$2"
}

# wl_start_x11_window: an X11 window (xmessage, class Xmessage) in the session, through Xwayland.
wl_start_x11_window() {
  wl_spawn "$E2E_TMP/clients.log" xmessage -name sarvento-x11 "an X11 window"
  wl_wait_window class Xmessage
}

# wl_focus_each_twice CRITERION VALUE [CRITERION VALUE...]: focuses each window in turn, twice round.
wl_focus_each_twice() {
  local windows=("$@") i
  for _ in 1 2; do
    for ((i = 0; i < ${#windows[@]}; i += 2)); do
      wl_focus "${windows[i]}" "${windows[i + 1]}"
    done
  done
}

# The stand-in data-control client (tests/e2e/wayland_probe.cpp): its report in WL_PROBE_OUT,
# commands through wl_probe_say.
wl_start_probe() {
  [[ -x "$WL_PROBE" ]] || e2e_fail "no probe at $WL_PROBE"
  WL_PROBE_OUT="$E2E_TMP/probe.out"
  mkfifo "$E2E_TMP/probe.in"
  # Held open for writing here, so that the probe never sees the end of its input between commands.
  exec {WL_PROBE_FD}<>"$E2E_TMP/probe.in"
  wl_run "$WL_PROBE" <&"$WL_PROBE_FD" >"$WL_PROBE_OUT" 2>>"$E2E_TMP/clients.log" &
  WL_PIDS+=("$!")
}
wl_probe_say() { printf '%s\n' "$1" >&"$WL_PROBE_FD"; }
_wl_probe_has() { grep -qxE -- "$1" "$WL_PROBE_OUT"; }
wl_wait_probe() {
  e2e_wait_until "$E2E_TIMEOUT" "the probe to report /$1/ (it said: $(tr '\n' '|' <"$WL_PROBE_OUT"))" \
    _wl_probe_has "$1"
}
wl_probe_count() { grep -cE -- "$1" "$WL_PROBE_OUT" || true; }

# The shells of the windows in the layout (xdg_shell for a native window, xwayland for an X11 one),
# one a line.
wl_window_shells() {
  wl_tree | python3 -c '
import json, sys
def walk(n):
    if "shell" in n and n.get("type") in ("con", "floating_con"): print(n["shell"])
    for c in n.get("nodes", []) + n.get("floating_nodes", []): walk(c)
walk(json.load(sys.stdin))
'
}
_wl_has_shell() { wl_window_shells | grep -qx "$1"; }
wl_wait_shell() { e2e_wait_until "$E2E_TIMEOUT" "a window on $1" _wl_has_shell "$1"; }
