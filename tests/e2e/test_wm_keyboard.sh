#!/usr/bin/env bash
# The window from the keyboard alone, under openbox:
# - Shift+F10 and the Menu key open the popup at the window's corner;
# - after a dialog closes with Esc, the main window is the active one again, and the Menu key works;
# - a second start brings the running window forward (it becomes the active window) and ends, and
#   no second window appears;
# - the window's class is the one the desktop entry names (StartupWMClass), by which docks tie the
#   two together.
source "$(dirname "$0")/lib.sh" "$1"

MAIN='^Sarvento - Clipboard Display$'
DESKTOP_ENTRY="$(dirname "$0")/../../packaging/io.github.sarvento.Sarvento.desktop"

e2e_setup
cat >"$(e2e_settings_file)" <<'INI'
[General]
FontName=Courier New
Left=400
Top=20
Width=100
Height=32
NoTitleBar=1
AlwaysOnTop=1
INI
e2e_start_wm
e2e_start_program
main=$(e2e_wait_window "$MAIN")
e2e_wait_until "$E2E_TIMEOUT" "openbox to manage the main window" e2e_managed "$main"

# --- the window's class ---------------------------------------------------------------------------
wm_class=$(sed -n 's/^StartupWMClass=//p' "$DESKTOP_ENTRY")
xprop -id "$main" WM_CLASS | grep -q ", \"$wm_class\"\$" ||
  e2e_fail "the desktop entry names the class '$wm_class', the window has $(xprop -id "$main" WM_CLASS)"

is_active() { [[ "$(e2e_active_window)" == "$1" ]]; }
popup() { _e2e_popups "$main" | head -n1; }
popup_at() {
  local id
  id=$(popup)
  [[ -n "$id" && "$(e2e_window_geometry "$id" | cut -d' ' -f1-2)" == "$1" ]]
}

# open_popup KEY: the popup opened by KEY in the active main window, at the window's corner.
open_popup() {
  xdotool key "$1"
  e2e_wait_until "$E2E_TIMEOUT" "$1 to open the popup" _e2e_popup_shown "$main"
  e2e_wait_until 5 "the popup opened by $1 at the window's corner 400 20 (it is at $(e2e_window_geometry "$(popup)"))" \
    popup_at "400 20"
}

# The pointer away from where the popup opens: an entry under it would be chosen by the hover.
xdotool mousemove 1000 760
xdotool windowactivate --sync "$main"
e2e_wait_until "$E2E_TIMEOUT" "the main window active" is_active "$main"
for key in shift+F10 Menu; do
  open_popup "$key"
  xdotool key Escape
  e2e_wait_until "$E2E_TIMEOUT" "the popup to close" _e2e_popup_gone "$main"
  e2e_log "$key opens the popup at the window"
done

# --- dialogs give the focus back -------------------------------------------------------------------------
# dialog KEYS TITLE: opens a dialog from the keyboard-opened popup and closes it with Esc.
dialog() {
  local keys=$1 title=$2 id
  open_popup Menu
  # shellcheck disable=SC2086 # the keys are words
  xdotool key $keys
  id=$(e2e_wait_window "^$title\$")
  e2e_wait_until "$E2E_TIMEOUT" "'$title' active" is_active "$id"
  xdotool key Escape
  e2e_wait_window_gone "^$title\$"
  e2e_wait_until 10 "the main window active again after '$title' closed (active: $(e2e_active_window))" \
    is_active "$main"
  e2e_log "after '$title' the main window is active again"
}
dialog "Up Up Return" "About Sarvento"
dialog "Down Down Down Down Down Down Return" "Base Conversion"

# --- a second start ------------------------------------------------------------------------------
xmessage -title other "another window" &
E2E_BACKGROUND_PIDS+=("$!")
other=$(e2e_wait_window '^other$')
xdotool windowactivate --sync "$other"
e2e_wait_until "$E2E_TIMEOUT" "the other window active" is_active "$other"
"$E2E_PROGRAM" >>"$E2E_TMP/second.log" 2>&1 &
second=$!
E2E_BACKGROUND_PIDS+=("$second")
second_gone() { ! kill -0 "$second" 2>/dev/null; }
e2e_wait_until "$E2E_TIMEOUT" "the second start to end" second_gone
status=0
wait "$second" || status=$?
[[ "$status" == 0 ]] || e2e_fail "the second start ended with status $status: $(cat "$E2E_TMP/second.log")"
e2e_wait_until 10 "the running window active after the second start" is_active "$main"
[[ "$(e2e_visible_windows "$MAIN" | wc -l)" == 1 ]] || e2e_fail "a second main window appeared"
e2e_program_running || e2e_fail "the running program ended"
e2e_log "a second start brought the running window forward and ended"
