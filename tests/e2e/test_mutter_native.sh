#!/usr/bin/env bash
# GNOME without Xwayland (headless Mutter, --no-x11): no data-control and no X11, so the program runs on
# Qt's wayland platform and its clipboard, says once on standard error that it sees copies only while
# its window is active, and keeps one entry per real copy: the recall of an entry does not come back as
# a new one, nor does the same selection offered again each time the window gets the focus; a copy made
# while the window was inactive is there when it is active again.
#
# The remote-desktop session (mutter_remote.py) clicks and types, and reads every new selection: what
# each recall put on the clipboard. The history is walked through the recall, as in
# test_wayland_clipboard.sh.
# shellcheck source=tests/e2e/desktop_lib.sh
source "$(dirname "$0")/desktop_lib.sh" "$1"

e2e_require weston-eventdemo
dk_start_mutter off

wl_copy "copied before the start"
dk_wait_selection 0 "copied before the start"

# A window as large as the screen: whatever place Mutter gives it, its first row is at the top left.
e2e_history_list_settings 10
sed -i 's/^Height=.*/Height=768/; s/^Width=.*/Width=1024/' "$(e2e_settings_file)"
wl_give "$(e2e_settings_file)"
WL_ENV+=(XDG_SESSION_TYPE=wayland)
wl_spawn "$E2E_TMP/program.log" "$E2E_PROGRAM"
NOTE='offers no background clipboard access'
_noted() { grep -qF "$NOTE" "$E2E_TMP/program.log"; }
e2e_wait_until "$E2E_TIMEOUT" "the program's note on standard error" _noted

# click_entry: a click on the first entry, which puts it on the clipboard again; the click is repeated
# until that write is seen (the entry is there once the window, active, has read the clipboard).
_recalled() {
  local before
  before=$(dk_selection_count)
  dk_remote "click 10 8"
  e2e_poll 1 _dk_selection_after "$before" "copied before the start"
}
click_entry() {
  e2e_wait_until "$E2E_TIMEOUT" "a click on the entry to recall it" _recalled
}
click_entry

# Three times another window takes the focus (seen by the keys it gets) and goes again; the program's
# window has it back and its entry is clicked again.
_other_has_keys() {
  dk_remote "key Shift_L"
  grep -q '^key ' "$E2E_TMP/other.log"
}
for round in 1 2 3; do
  : >"$E2E_TMP/other.log"
  wl_spawn "$E2E_TMP/other.log" stdbuf -oL weston-eventdemo --title="other $round" --log-key
  e2e_wait_until "$E2E_TIMEOUT" "the other window to take the keyboard focus" _other_has_keys
  dk_end "$WL_LAST_PID"
  click_entry
done

# A copy made while the window is inactive (wl-copy takes the focus for it) shows when it is active
# again; the history is that copy after the one entry of the start, nothing between or after them.
wl_copy "copied later"
dk_wait_selection 0 "copied later"
dk_remote "click 10 8"
dk_expect_history "copied before the start" "copied later"
# The recall reaches native programs.
dk_key Up
dk_wait_paste "copied before the start"
[[ "$(wl_paste)" == "copied before the start" ]] || e2e_fail "wl-paste gives '$(wl_paste)'"

count=$(grep -cF "$NOTE" "$E2E_TMP/program.log")
[[ "$count" == 1 ]] || e2e_fail "the note came $count times"
e2e_log "PASS"
