#!/usr/bin/env bash
# A save that the system refuses, also for root: the program runs under a file-size limit of zero
# (`ulimit -S -f 0`, the soft limit, which prlimit can lift later), so no byte of a settings file can
# be written.
# - SIGTERM always ends the program: the save fails, the failure is reported on standard error with
#   the settings file's full path, no box waits for an answer, and the status is not 0.
# - The menu's Close keeps the window open: the error box titled "Sarvento" comes up. With the limit
#   lifted, SIGTERM then saves, keeping the file's own keys and line ends, and the program ends.
# Either way the old settings file is intact byte for byte with nothing left beside it after a refused
# save.
source "$(dirname "$0")/lib.sh" "$1"

MAIN='^Sarvento - Clipboard Display$'
BOX='^Sarvento$'

e2e_setup
e2e_require prlimit cmp
settings=$(e2e_settings_file)
printf '%s\r\n' '; kept by hand' '[Base]' 'From=2' 'To=8' '' '[General]' 'FontName=DejaVu Sans Mono' \
  'FontSize=9' 'Top=10' 'Left=20' 'Height=40' 'Width=120' 'UnknownKey=stays' >"$settings"
cp "$settings" "$E2E_TMP/before.ini"

file_intact() {
  cmp -s "$settings" "$E2E_TMP/before.ini" || e2e_fail "the refused save changed the settings file"
  local entries
  entries=$(ls -A "$XDG_CONFIG_HOME")
  [[ "$entries" == sarvento.ini ]] || e2e_fail "the refused save left files behind: ${entries//$'\n'/ }"
}

# The limit applies to the program only, not to the X server or this script. Its output goes through a
# pipe, which the limit does not cover (a write to a file past it would end the program).
start_limited() {
  bash -c 'ulimit -S -f 0 && exec "$0"' "$E2E_PROGRAM" > >(cat >"$E2E_TMP/program.log") 2>&1 &
  E2E_PROGRAM_PID=$!
}

# --- SIGTERM: the program ends all the same --------------------------------------------------------------
start_limited
main=$(e2e_wait_window "$MAIN")
e2e_log "main window is window $main, the program runs with ulimit -S -f 0"
e2e_stop_program TERM
[[ "$E2E_LAST_STATUS" != 0 ]] || e2e_fail "the program reported success although its settings could not be saved"
# The pipe hands the output on as the program ends: wait for it.
e2e_wait_until "$E2E_TIMEOUT" "the report of the failed save, with the file's full path, on standard error" \
  grep -qxF "Sarvento: Unable to write to $settings." "$E2E_TMP/program.log"
file_intact
e2e_log "SIGTERM with a refused save: status $E2E_LAST_STATUS, reported on standard error"

# --- the menu's Close: the window stays with the error box ------------------------------------------------
start_limited
main=$(e2e_wait_window "$MAIN")
e2e_menu_command "$main" Up Return
box=$(e2e_wait_window "$BOX")
e2e_log "error box is window $box"
e2e_program_running || e2e_fail "the program ended although its settings could not be saved"
e2e_window_visible "$MAIN" || e2e_fail "the main window closed although its settings could not be saved"
file_intact

# Enter presses the box's button; the window stays.
xdotool key --window "$box" Return 2>/dev/null || true
e2e_wait_window_gone "$BOX"
e2e_program_running || e2e_fail "the program ended when the error box was closed"
e2e_window_visible "$MAIN" || e2e_fail "the main window went with the error box"

# A later close starts the save again; without the limit it goes through.
prlimit --pid "$E2E_PROGRAM_PID" --fsize=unlimited
e2e_stop_program TERM
[[ "$E2E_LAST_STATUS" == 0 ]] || e2e_fail "the program exited with status $E2E_LAST_STATUS after the second close"
for line in '; kept by hand' 'From=2' 'To=8' 'FontName=DejaVu Sans Mono' 'FontSize=9' 'UnknownKey=stays' \
  'MaxListItems=5'; do
  grep -qxF "$line"$'\r' "$settings" || e2e_fail "after the second close the settings file lacks '$line' (CR LF)"
done
e2e_log "refused save: SIGTERM ends the program, Close keeps the window open, the file stays intact"
