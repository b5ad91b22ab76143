#!/usr/bin/env bash
# The real program on a Wayland desktop (headless sway, Xwayland off and on): it follows copies made
# with wl-copy while another native window has the focus, all of them, in order; focus changes add
# nothing; picking a history entry puts it back where wl-paste reads it, and that write of its own
# comes not back into the history. The window runs on xcb where Xwayland runs, natively otherwise.
#
# The history is observed through the recall alone: the program's window gets the focus, Tab takes it
# into the list, arrow keys (wtype; xdotool for the window on Xwayland) select list entries, and each
# selection puts its entry onto the clipboard for wl-paste.
# Whether the program has read a copy is seen from the copy's owner: wl-copy, given its text on
# standard input, hands it over through `cat`, and a `cat` placed first on wl-copy's PATH notes each
# hand-over in a file.
# shellcheck source=tests/e2e/wayland_lib.sh
source "$(dirname "$0")/wayland_lib.sh" "$1"

MAIN='Sarvento - Clipboard Display'


# Keys go to the program's window the way its platform takes them best.
press() {
  if [[ "$XWAYLAND" == on ]]; then wl_x11_key "$1"; else wl_key "$1"; fi
}

# recall KEY TEXT: presses KEY in the history list, after which wl-paste must give TEXT.
recall() {
  press "$1"
  wl_wait_paste "$2"
}

# Walks the whole history: exactly the entries given, oldest first, and no other after them.
expect_history() {
  local entries=("$@") i
  wl_focus title "$MAIN"
  recall Home "${entries[0]}"
  for ((i = 1; i < ${#entries[@]}; i++)); do
    recall Down "${entries[i]}"
  done
  # An entry after the last one would be selected by Down, and Up would then come back to the last.
  press Down
  recall Up "${entries[${#entries[@]} - 2]}"
  recall End "${entries[${#entries[@]} - 1]}"
}

run_case() {
  local xwayland=$1 shell=xdg_shell
  [[ "$xwayland" == on ]] && shell=xwayland
  XWAYLAND=$xwayland
  e2e_require wtype weston-eventdemo xdotool
  wl_setup "$xwayland"
  wl_hold_keyboard

  wl_copy "seed entry"
  wl_wait_paste "seed entry"
  e2e_history_list_settings 10
  wl_give "$(e2e_settings_file)"
  WL_ENV+=(XDG_SESSION_TYPE=wayland)
  wl_spawn "$E2E_TMP/program.log" "$E2E_PROGRAM"
  wl_wait_window name "$MAIN"
  # The platform: xcb where Xwayland runs and nothing was forced, Qt's wayland platform otherwise.
  [[ "$(wl_window_shells | sort -u)" == "$shell" ]] ||
    e2e_fail "the window is on $(wl_window_shells | tr '\n' ' '), expected $shell"

  # The keyboard focus into the history list (a click does it on X11; there is no pointer here).
  wl_focus title "$MAIN"
  press Tab

  # Copies while a native window has the focus; the program has none. The same text copied twice is
  # two copies.
  wl_spawn "$E2E_TMP/clients.log" weston-eventdemo --title=other
  wl_wait_window name other
  wl_focus title other
  local word
  local copies=("first copy" "second copy" "second copy" "third copy")
  for word in "${copies[@]}"; do
    wl_watched_copy "$word"
  done

  # Focus changes between the windows (an X11 one among them when Xwayland runs, which makes sway
  # bridge the selection to X11) while another client's copy is the selection.
  local windows=(title other title "$MAIN")
  if [[ "$xwayland" == on ]]; then
    wl_start_x11_window
    windows+=(class Xmessage)
  fi
  wl_focus_each_twice "${windows[@]}"

  # Every copy once, in order.
  expect_history "seed entry" "${copies[@]}"

  # A copy after the recalls is captured after them, once, and none of the recalls came back in
  # between.
  wl_focus title other
  wl_watched_copy "after the recalls"
  expect_history "seed entry" "${copies[@]}" "after the recalls"

  ! grep -q 'no background clipboard access' "$E2E_TMP/program.log" ||
    e2e_fail "the program said it has no background clipboard access: $(cat "$E2E_TMP/program.log")"
  e2e_log "Xwayland $xwayland: window on $shell, every copy captured once, recalls reach wl-paste"
}

# Each case in a subshell of its own, whose exit ends what it started.
for xwayland in off on; do
  (run_case "$xwayland")
done
e2e_log "PASS"
