#!/usr/bin/env bash
# A save that the system refuses, also for root: the program runs under a file-size limit of zero
# (`ulimit -S -f 0`, the soft limit, which prlimit can lift later), so no byte of a settings file can
# be written. SIGTERM closes the window as its Close command does: the save fails, the error box
# titled "Sarvento" comes up, the window stays open, and the old settings file is intact byte for byte
# with nothing left beside it. With the limit lifted the next close saves, keeping the file's own keys
# and line ends, and the program ends.
source "$(dirname "$0")/lib.sh" "$1"

MAIN='^Sarvento - Clipboard Display$'
BOX='^Sarvento$'

e2e_setup
e2e_require prlimit cmp
settings=$(e2e_settings_file)
printf '%s\r\n' '; kept by hand' '[Base]' 'From=2' 'To=8' '' '[General]' 'FontName=DejaVu Sans Mono' \
  'FontSize=9' 'Top=10' 'Left=20' 'Height=40' 'Width=120' 'UnknownKey=stays' >"$settings"
cp "$settings" "$E2E_TMP/before.ini"

# The limit applies to the program only, not to the X server or this script.
bash -c 'ulimit -S -f 0 && exec "$0"' "$E2E_PROGRAM" >>"$E2E_TMP/program.log" 2>&1 &
E2E_PROGRAM_PID=$!
main=$(e2e_wait_window "$MAIN")
e2e_log "main window is window $main, the program runs with ulimit -S -f 0"

kill -TERM "$E2E_PROGRAM_PID"
box=$(e2e_wait_window "$BOX")
e2e_log "error box is window $box"
e2e_program_running || e2e_fail "the program ended although its settings could not be saved"
e2e_window_visible "$MAIN" || e2e_fail "the main window closed although its settings could not be saved"
cmp -s "$settings" "$E2E_TMP/before.ini" || e2e_fail "the refused save changed the settings file"
entries=$(ls -A "$XDG_CONFIG_HOME")
[[ "$entries" == sarvento.ini ]] || e2e_fail "the refused save left files behind: ${entries//$'\n'/ }"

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
e2e_log "refused save kept the window open and the file intact"
