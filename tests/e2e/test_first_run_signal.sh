#!/usr/bin/env bash
# A signal while the first-run About dialog is open ends the program at once (the dialog is closed,
# nobody has to press OK), with the settings saved and status 0.
source "$(dirname "$0")/lib.sh" "$1"

ABOUT='^About Sarvento$'

e2e_setup
settings=$(e2e_settings_file)
e2e_start_program
e2e_wait_window "$ABOUT" >/dev/null
e2e_stop_program TERM
[[ "$E2E_LAST_STATUS" == 0 ]] ||
  e2e_fail "the program exited with status $E2E_LAST_STATUS after SIGTERM during the About dialog"
grep -qx 'FontName=Courier New' <(tr -d '\r' <"$settings") ||
  e2e_fail "SIGTERM during the About dialog did not save the settings"
e2e_log "SIGTERM during the first-run About dialog ended the program and saved"
