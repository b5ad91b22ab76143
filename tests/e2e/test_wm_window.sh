#!/usr/bin/env bash
# The window and its dialogs under a real window manager (openbox):
# - with the title bar on, the tool window asks for the caption and a close button only;
# - every dialog is transient for the main window (WM_TRANSIENT_FOR names it), stacked above it even
#   when the main window is kept on top and large, fixed in size, with a close box only;
# - toggling Always on Top and No Title Bar 25 times, with openbox handling each change only after the
#   program, never loses _NET_WM_STATE_SKIP_TASKBAR.
source "$(dirname "$0")/lib.sh" "$1"

MAIN='^Sarvento - Clipboard Display$'
MWM_DECOR_MINIMIZE=$((0x20))
MWM_DECOR_MAXIMIZE=$((0x40))

e2e_setup
cat >"$(e2e_settings_file)" <<'INI'
[General]
FontName=Courier New
Top=20
Left=20
Height=500
Width=700
AlwaysOnTop=1
NoTitleBar=0
INI
e2e_start_wm
e2e_start_program
main=$(e2e_wait_window "$MAIN")
e2e_wait_until "$E2E_TIMEOUT" "openbox to manage the main window" e2e_managed "$main"

# Decorations of window ID that minimise or maximise it (0: none).
min_max_decorations() {
  local decorations
  decorations=$(e2e_motif_decorations "$1")
  [[ "$decorations" == unset ]] && decorations=$((0x7e))  # no hint: the window manager's full set
  echo $((decorations & (MWM_DECOR_MINIMIZE | MWM_DECOR_MAXIMIZE)))
}
[[ "$(min_max_decorations "$main")" == 0 ]] ||
  e2e_fail "the tool window asks for minimise/maximise buttons: _MOTIF_WM_HINTS $(xprop -id "$main" _MOTIF_WM_HINTS)"
e2e_allowed_actions "$main" | grep -qx _NET_WM_ACTION_CLOSE || e2e_fail "the tool window cannot be closed"

# --- dialogs -----------------------------------------------------------------------------------------
# Whether window A lies above window B in the window manager's stacking order.
stacked_above() {
  local order
  order=$(xprop -root _NET_CLIENT_LIST_STACKING | grep -o '0x[0-9a-f]*' | while read -r h; do printf '%d\n' "$h"; done)
  local a b
  a=$(grep -nx "$1" <<<"$order" | cut -d: -f1)
  b=$(grep -nx "$2" <<<"$order" | cut -d: -f1)
  [[ -n "$a" && -n "$b" ]] && ((a > b))
}

check_dialog() {
  local keys=$1 title=$2 dialog
  # shellcheck disable=SC2086
  e2e_menu_command "$main" $keys
  dialog=$(e2e_wait_window "^$title\$")
  e2e_wait_until "$E2E_TIMEOUT" "openbox to manage '$title'" e2e_managed "$dialog"
  [[ "$(e2e_window_property "$dialog" WM_TRANSIENT_FOR)" == "$main" ]] ||
    e2e_fail "'$title' is not transient for the main window: $(xprop -id "$dialog" WM_TRANSIENT_FOR)"
  e2e_wait_until "$E2E_TIMEOUT" "'$title' above the main window" stacked_above "$dialog" "$main"
  [[ "$(min_max_decorations "$dialog")" == 0 ]] ||
    e2e_fail "'$title' asks for minimise/maximise buttons: $(xprop -id "$dialog" _MOTIF_WM_HINTS)"
  local hints min max
  hints=$(xprop -id "$dialog" WM_NORMAL_HINTS)
  min=$(sed -n 's/.*minimum size: \([0-9]* by [0-9]*\).*/\1/p' <<<"$hints")
  max=$(sed -n 's/.*maximum size: \([0-9]* by [0-9]*\).*/\1/p' <<<"$hints")
  [[ -n "$min" && "$min" == "$max" ]] || e2e_fail "'$title' is not fixed in size: $hints"
  e2e_log "'$title' is transient for the main window, above it, fixed, close box only"
  xdotool windowactivate --sync "$dialog" key Escape 2>/dev/null || true
  e2e_wait_window_gone "^$title\$"
}
check_dialog "Up Up Return" "About Sarvento"
check_dialog "Down Down Down Down Down Down Return" "Base Conversion"

# --- taskbar hint with a window manager slower than the program -----------------------------------------
# A window manager erases _NET_WM_STATE when a window is withdrawn, and Qt withdraws the window and
# makes a new one when these flags change. Where the window manager handles the withdrawal only after
# the program has set the states on the new window, the states are lost unless the program asks
# again. openbox is stopped for each toggle and let go once the program has prepared its new window,
# so that it always comes last.
# Whether the program has a main window that is not mapped yet and already carries the state.
new_window_prepared() {
  local id
  for id in $(xdotool search --name "$MAIN" 2>/dev/null || true); do
    xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsUnMapped' || continue
    e2e_net_wm_state "$id" | grep -qx _NET_WM_STATE_SKIP_TASKBAR && return 0
  done
  return 1
}
toggle_with_openbox_stopped() {
  local window
  window=$(e2e_wait_window "$MAIN")
  # The menu opens while openbox runs (its click is handled with openbox's help); the entry is chosen
  # while it is stopped.
  e2e_right_click "$window"
  e2e_wait_until "$E2E_TIMEOUT" "the popup menu" _e2e_popup_shown "$window"
  kill -STOP "$E2E_WM_PID"
  xdotool key "$@"
  e2e_wait_until "$E2E_TIMEOUT" "the popup menu to close" _e2e_popup_gone "$window"
  e2e_wait_until "$E2E_TIMEOUT" "toggle $toggle: the program to prepare its new window" new_window_prepared
  kill -CONT "$E2E_WM_PID"
}
has_state() { e2e_net_wm_state "$(e2e_wait_window "$MAIN")" | grep -qx "$1"; }
lacks_state() { ! has_state "$1"; }
above=1
framed=1
for toggle in $(seq 1 25); do
  if ((toggle % 2)); then
    toggle_with_openbox_stopped Down Return  # Always on Top
    above=$((1 - above))
    if ((above)); then
      e2e_wait_until "$E2E_TIMEOUT" "toggle $toggle: the window kept on top" has_state _NET_WM_STATE_ABOVE
    else
      e2e_wait_until "$E2E_TIMEOUT" "toggle $toggle: the window no longer on top" lacks_state _NET_WM_STATE_ABOVE
    fi
  else
    toggle_with_openbox_stopped Down Down Return  # No Title Bar
    framed=$((1 - framed))
    e2e_wait_until "$E2E_TIMEOUT" "toggle $toggle: the window managed again" e2e_managed "$(e2e_wait_window "$MAIN")"
  fi
  e2e_wait_until 10 "toggle $toggle: _NET_WM_STATE_SKIP_TASKBAR back on the window" has_state _NET_WM_STATE_SKIP_TASKBAR
done
e2e_log "25 toggles with openbox behind the program: the window never kept a taskbar button"
