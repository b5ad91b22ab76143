#!/usr/bin/env bash
# On a Wayland desktop that offers no background access to the clipboard (no data-control, no
# Xwayland, as GNOME without Xwayland; here a headless weston), the program runs on Qt's wayland
# platform and says so once on standard error.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh" "$1"

e2e_require weston
[[ -x "$E2E_PROGRAM" ]] || e2e_fail "no program at $E2E_PROGRAM"
E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/sarvento-weston.XXXXXX")
trap e2e_cleanup EXIT
mkdir -p "$E2E_TMP/home" "$E2E_TMP/config" "$E2E_TMP/runtime"
chmod 700 "$E2E_TMP/runtime"
export HOME="$E2E_TMP/home" XDG_CONFIG_HOME="$E2E_TMP/config" XDG_RUNTIME_DIR="$E2E_TMP/runtime"
unset DISPLAY QT_QPA_PLATFORM SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS
export NO_AT_BRIDGE=1 XDG_SESSION_TYPE=wayland

weston --backend=headless-backend.so --socket=sarvento-weston --idle-time=0 >"$E2E_TMP/weston.log" 2>&1 &
E2E_BACKGROUND_PIDS+=("$!")
_weston_ready() { [[ -S "$XDG_RUNTIME_DIR/sarvento-weston" ]]; }
e2e_wait_until "$E2E_TIMEOUT" "weston to start" _weston_ready
export WAYLAND_DISPLAY=sarvento-weston

# Under the leak checker: Mesa's EGL, which Qt's Wayland platform sets up when the window first shows,
# keeps an allocation until exit behind a driver it has unloaded, and the fast unwinder stops in that
# driver, short of the library that the suppressions name. The full unwinder reaches it.
if [[ -n "${LSAN_OPTIONS:-}" ]]; then
  export LSAN_OPTIONS="$LSAN_OPTIONS:fast_unwind_on_malloc=0"
fi
e2e_history_list_settings 10
e2e_start_program
MESSAGE='offers no background clipboard access'
_said_so() { grep -qF "$MESSAGE" "$E2E_TMP/program.log"; }
e2e_wait_until "$E2E_TIMEOUT" "the program to say it has no background clipboard access" _said_so
e2e_program_running || e2e_fail "the program ended"
# The program reads the clipboard again when its window is activated and at every refresh; the note
# belongs to the start only.
count=$(grep -cF "$MESSAGE" "$E2E_TMP/program.log")
[[ "$count" == 1 ]] || e2e_fail "the note came $count times"
e2e_stop_program TERM
[[ "$E2E_LAST_STATUS" == 0 ]] || e2e_fail "the program exited with status $E2E_LAST_STATUS"
e2e_log "PASS"
