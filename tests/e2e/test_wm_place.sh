#!/usr/bin/env bash
# Under a window manager that the program starts right after (as a session's autostart does, so the
# window manager may take the window over late), the close saves the outer corner the window really
# has: that of the frame the window manager put around it, never a place the window never had. Five
# starts on a busy machine, closed by SIGTERM and by the menu's Close.
source "$(dirname "$0")/lib.sh" "$1"

MAIN='^Sarvento - Clipboard Display$'

e2e_setup
settings=$(e2e_settings_file)
cat >"$settings" <<'INI'
[General]
FontName=Courier New
Top=200
Left=300
Height=60
Width=180
AlwaysOnTop=0
NoTitleBar=0
INI

# A busy machine, where the window manager takes the window over later still.
for _ in 1 2; do
  ( while :; do :; done ) &
  E2E_BACKGROUND_PIDS+=("$!")
done

stored() { sed -n "s/^$1=//p" "$settings" | tr -d '\r'; }

for run in 1 2 3 4 5; do
  e2e_start_wm
  e2e_start_program
  main=$(e2e_wait_window "$MAIN")
  e2e_wait_until "$E2E_TIMEOUT" "openbox to manage the main window" e2e_managed "$main"
  corner=$(e2e_outer_corner "$main")
  if ((run < 5)); then
    e2e_stop_program TERM
  else
    e2e_menu_command "$main" Up Return
    e2e_wait_until "$E2E_TIMEOUT" "the program to end after Close" _e2e_program_gone
    E2E_LAST_STATUS=0
    wait "$E2E_PROGRAM_PID" || E2E_LAST_STATUS=$?
    E2E_PROGRAM_PID=
  fi
  [[ "$E2E_LAST_STATUS" == 0 ]] || e2e_fail "run $run: the program exited with status $E2E_LAST_STATUS"
  saved="$(stored Left) $(stored Top)"
  e2e_log "run $run: outer corner $corner, saved Left Top $saved"
  [[ "$saved" == "$corner" ]] || e2e_fail "run $run: saved Left Top '$saved', but the window's outer corner was '$corner'"
  kill -TERM "$E2E_WM_PID"
  wait "$E2E_WM_PID" 2>/dev/null || true
done
e2e_log "the saved place was the window's own in every run"
