#!/usr/bin/env bash
# The list's tooltip under a real window manager: the tool window is normally not the active one, and
# its hint (the full latest item) must show all the same when the pointer rests on the list; a line
# wider than the screen wraps, so the whole tooltip lies on the screen.
source "$(dirname "$0")/lib.sh" "$1"

MAIN='^Sarvento - Clipboard Display$'
SCREEN_WIDTH=1024  # e2e_setup's screen

e2e_setup
e2e_require openbox xmessage

openbox --sm-disable >"$E2E_TMP/openbox.log" 2>&1 &
E2E_BACKGROUND_PIDS+=("$!")
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
e2e_wait_until "$E2E_TIMEOUT" "openbox to manage the screen" wm_running

e2e_history_list_settings 5

# One line of 400 wide letters: far wider than the screen in any font.
printf 'W%.0s' $(seq 400) >"$E2E_TMP/long.txt"
e2e_clipboard_set UTF8_STRING "$E2E_TMP/long.txt"

e2e_start_program
main=$(e2e_wait_window "$MAIN")

# Another window takes the focus, as any other program the user works in would.
xmessage -geometry +600+500 'another program' &
E2E_BACKGROUND_PIDS+=("$!")
other=$(e2e_wait_window '^xmessage$')
xdotool windowactivate "$other" 2>/dev/null || true
other_active() { xprop -root _NET_ACTIVE_WINDOW | grep -qi "$(printf '0x%x' "$other")"; }
e2e_wait_until "$E2E_TIMEOUT" "the other window to be the active one" other_active

# The pointer comes to rest on the list (its first row, which every font has).
read -r x y _ _ < <(e2e_window_geometry "$main")
xdotool mousemove $((x + 40)) $((y + 30))
xdotool mousemove $((x + 42)) $((y + 31))

# The program's tooltip window: mapped, of the tooltip type.
tooltip_window() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$E2E_PROGRAM_PID" '' 2>/dev/null); do
    if xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_TOOLTIP; then
      echo "$id"
      return 0
    fi
  done
  return 1
}
tooltip_shown() { tooltip_window >/dev/null; }
e2e_wait_until "$E2E_TIMEOUT" "the list's tooltip to show in the inactive window" tooltip_shown
other_active || e2e_fail "the tooltip was shown only after the window became active"

read -r tx _ tw th < <(e2e_window_geometry "$(tooltip_window)")
e2e_log "tooltip at x=$tx, ${tw}x${th}"
((tx >= 0 && tx + tw <= SCREEN_WIDTH)) || e2e_fail "the tooltip runs off the screen: x=$tx width=$tw"
e2e_log "PASS"
