#!/usr/bin/env bash
# First run of the real program on a private X server with an empty configuration directory: the
# About dialog comes first, the window then sits 100 x 32 in the lower right corner without title bar
# or taskbar button and kept on top, SIGTERM saves the settings in the order of the save, and the next
# start shows no About dialog.
source "$(dirname "$0")/lib.sh" "$1"

MAIN='^Sarvento - Clipboard Display$'
ABOUT='^About Sarvento$'

e2e_setup
settings=$(e2e_settings_file)
[[ ! -e "$settings" ]] || e2e_fail "the configuration directory is not empty"

# --- first start -------------------------------------------------------------------------------------
e2e_start_program
about=$(e2e_wait_window "$ABOUT")
e2e_log "About dialog is window $about"
# The main window comes on the screen only once the About dialog has been closed: with the dialog up
# and the program idle in it, the main window is not mapped.
e2e_settled "$about"
e2e_window_visible "$MAIN" && e2e_fail "the main window is mapped while the first-run About dialog is open"
e2e_window_visible "$ABOUT" || e2e_fail "the About dialog closed by itself"

# Enter presses the default button. The dialog may close, and its window go, on the key press, so the
# key release can find no window: that error of xdotool's is no failure; the dialog must close.
xdotool key --window "$about" Return 2>/dev/null || true
e2e_wait_window_gone "$ABOUT"
main=$(e2e_wait_window "$MAIN")
e2e_log "main window is window $main"

# On the 1024 x 768 screen: right edge on the screen's right edge, bottom edge 32 pixels above the
# screen's bottom.
expected_geometry="924 704 100 32"
geometry_is_expected() { [[ "$(e2e_window_geometry "$main")" == "$expected_geometry" ]]; }
e2e_poll 5 geometry_is_expected || true
geometry=$(e2e_window_geometry "$main")
[[ "$geometry" == "$expected_geometry" ]] ||
  e2e_fail "first-run geometry (x y width height) is '$geometry', expected '$expected_geometry'"

states=$(e2e_net_wm_state "$main")
state_list=$(tr '\n' ' ' <<<"$states")
grep -qx '_NET_WM_STATE_SKIP_TASKBAR' <<<"$states" ||
  e2e_fail "the main window has a taskbar button: _NET_WM_STATE is '$state_list'"
grep -qx '_NET_WM_STATE_ABOVE' <<<"$states" ||
  e2e_fail "the main window is not kept on top: _NET_WM_STATE is '$state_list'"
decorations=$(e2e_motif_decorations "$main")
[[ "$decorations" == 0 ]] ||
  e2e_fail "the main window asks for a title bar: _MOTIF_WM_HINTS decorations '$decorations'"
[[ ! -e "$settings" ]] || e2e_fail "the settings file was written before the close"

e2e_stop_program TERM
[[ "$E2E_LAST_STATUS" == 0 ]] || e2e_fail "the program exited with status $E2E_LAST_STATUS after SIGTERM"
[[ -f "$settings" ]] || e2e_fail "SIGTERM did not save the settings: no $settings"

# The file the first save makes: the keys the program lists as written from the first close on,
# section by section in the order of the save, each with its default; the place's defaults are the
# lower right corner of Xvfb's 1024 x 768 screen.
expected=()
section=
while IFS=$'\t' read -r list_section key value written; do
  [[ $written == always ]] || continue
  if [[ $list_section != "$section" ]]; then
    expected+=("[$list_section]")
    section=$list_section
  fi
  case $key in
    Top) value=704 ;;
    Left) value=924 ;;
  esac
  expected+=("$key=$value")
done < <("$E2E_PROGRAM" --list-settings)
((${#expected[@]} > 20)) || e2e_fail "--list-settings listed too little: ${expected[*]}"
mapfile -t actual < <(tr -d '\r' <"$settings" | grep -v '^[[:space:]]*$')
for i in "${!expected[@]}"; do
  [[ "${actual[i]-}" == "${expected[i]}" ]] ||
    e2e_fail "settings line $((i + 1)): expected '${expected[i]}', found '${actual[i]-<end of file>}'
$(cat "$settings")"
done
((${#actual[@]} == ${#expected[@]})) ||
  e2e_fail "the settings file holds more than the save writes:
$(cat "$settings")"
e2e_log "settings file holds the ${#expected[@]} lines of the save in order"

# --- second start: the font name is stored, so no About dialog --------------------------------------
e2e_start_program
main=$(e2e_wait_window "$MAIN")
e2e_settled "$main"
e2e_window_visible "$ABOUT" && e2e_fail "the About dialog opened again on the second start"
geometry=$(e2e_window_geometry "$main")
[[ "$geometry" == "$expected_geometry" ]] ||
  e2e_fail "second-start geometry is '$geometry', expected the saved '$expected_geometry'"
e2e_stop_program TERM
[[ "$E2E_LAST_STATUS" == 0 ]] || e2e_fail "the program exited with status $E2E_LAST_STATUS after SIGTERM"
e2e_log "PASS"
