#!/usr/bin/env bash
# GNOME with Xwayland (headless Mutter 43): the program's window runs on xcb, through Xwayland,
# frameless, on top, off the taskbar and at its stored place; Mutter offers no data-control, so the
# program follows the X11 clipboard, which Mutter keeps up to date at every change: copies made with
# wl-copy while a native window has the focus are captured, all of them, once each and in order, and so
# are an X11 program's; focus changes add nothing; a recalled entry reaches wl-paste and comes not back
# as a new one.
#
# The remote-desktop session (mutter_remote.py) gives the seat its keyboard (wl-copy needs one) and
# types into the program's window, which Mutter activates at a pager's request. The history is walked
# through the recall, each recall read back from the X11 clipboard (xclip takes no focus).
# shellcheck source=tests/e2e/desktop_lib.sh
source "$(dirname "$0")/desktop_lib.sh" "$1"

e2e_require weston-eventdemo xwininfo
dk_start_mutter on

dk_start_program_at 40 30

# Copies while a native window has the focus. The same text copied twice is two copies.
dk_focus_native other
copies=("first copy" "second copy" "second copy" "third copy")
for word in "${copies[@]}"; do
  wl_watched_copy "$word"
done
# An X11 program's copy, also while the native window has the focus.
dk_x11_copy "x11 copy"
e2e_wait_until "$E2E_TIMEOUT" "the program to read the X11 copy" dk_x11_copy_served

dk_activate_program
dk_key Tab # the keyboard focus into the history list
dk_expect_history "seed entry" "${copies[@]}" "x11 copy"

# Focus changes, then a copy after the recalls: captured once, after them, with none of the recalls
# in between.
dk_focus_native again
dk_activate_program
dk_focus_native once-more
wl_watched_copy "after the recalls"
dk_activate_program
dk_expect_history "seed entry" "${copies[@]}" "x11 copy" "after the recalls"
[[ "$(wl_paste)" == "after the recalls" ]] || e2e_fail "wl-paste gives '$(wl_paste)'"
e2e_log "PASS"
