#!/usr/bin/env bash
# KDE Plasma's compositor (headless KWin 5.27, with Xwayland): the program's window runs on xcb, through
# Xwayland, frameless, on top, off the taskbar and at its stored place; it follows copies made with
# wl-copy while a native window has the focus (through data-control), all of them, once each and in
# order; focus changes add nothing; a recalled entry reaches wl-paste and comes not back as a new one.
# An X11 program's copy reaches it while an X11 window has the focus; one made while a native window
# has the focus reaches no Wayland program on KWin, this one included.
#
# The history is walked through the recall, as in test_wayland_clipboard.sh: keys through Xwayland's
# XTEST into the program's window, which KWin activates at a pager's request.
# shellcheck source=tests/e2e/desktop_lib.sh
source "$(dirname "$0")/desktop_lib.sh" "$1"

e2e_require weston-eventdemo xwininfo
dk_start_kwin

dk_start_program_at 40 30

# Copies while a native window has the focus. The same text copied twice is two copies.
dk_focus_native other
copies=("first copy" "second copy" "second copy" "third copy")
for word in "${copies[@]}"; do
  wl_watched_copy "$word"
done
# An X11 program's copy while the native window has the focus: KWin hands it to no Wayland client.
dk_x11_copy "x11 copy while native"

# The program's window gets the focus (an X11 window): an X11 copy now reaches it.
dk_activate_program
dk_key Tab # the keyboard focus into the history list
dk_x11_copy "x11 copy"
e2e_wait_until "$E2E_TIMEOUT" "the program to read the X11 copy" dk_x11_copy_served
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
