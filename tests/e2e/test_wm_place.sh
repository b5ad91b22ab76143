#!/usr/bin/env bash
# Under a window manager that the program starts right after (as a session's autostart does), on a
# busy machine, the close saves the outer corner the window really has, never a place it never had:
# - closed by SIGTERM as soon as the window shows, with and without title bar, before the window
#   manager may have taken it over: the place it was given (openbox keeps a program's own place);
# - closed once the window manager has framed it, by SIGTERM and by the menu's Close: the corner of
#   its frame.
source "$(dirname "$0")/lib.sh" "$1"

MAIN='^Sarvento - Clipboard Display$'

e2e_setup
settings=$(e2e_settings_file)
# A busy machine, where the window manager takes the window over later still.
for _ in 1 2; do
  ( while :; do :; done ) &
  E2E_BACKGROUND_PIDS+=("$!")
done

write_settings() {
  cat >"$settings" <<INI
[General]
FontName=Courier New
Top=200
Left=300
Height=60
Width=180
AlwaysOnTop=0
NoTitleBar=$1
INI
}
stored() { sed -n "s/^$1=//p" "$settings" | tr -d '\r'; }

# run NO_TITLE_BAR WAIT_FOR_FRAME CLOSE_BY
run() {
  local no_title_bar=$1 framed=$2 close_by=$3 main expected saved
  write_settings "$no_title_bar"
  e2e_start_wm
  e2e_start_program
  main=$(e2e_wait_window "$MAIN")
  expected="300 200"
  if [[ "$framed" == framed ]]; then
    e2e_wait_until "$E2E_TIMEOUT" "openbox to manage the main window" e2e_managed "$main"
    expected=$(e2e_outer_corner "$main")
  fi
  if [[ "$close_by" == TERM ]]; then
    e2e_stop_program TERM
  else
    e2e_menu_command "$main" Up Return
    e2e_wait_until "$E2E_TIMEOUT" "the program to end after Close" _e2e_program_gone
    E2E_LAST_STATUS=0
    wait "$E2E_PROGRAM_PID" || E2E_LAST_STATUS=$?
    E2E_PROGRAM_PID=
  fi
  [[ "$E2E_LAST_STATUS" == 0 ]] || e2e_fail "the program exited with status $E2E_LAST_STATUS"
  saved="$(stored Left) $(stored Top)"
  e2e_log "NoTitleBar=$no_title_bar, $framed, closed by $close_by: saved Left Top '$saved', expected '$expected'"
  [[ "$saved" == "$expected" ]] ||
    e2e_fail "NoTitleBar=$no_title_bar, closed by $close_by: saved Left Top '$saved', but the window's outer corner was '$expected'"
  e2e_stop_wm
}

for no_title_bar in 1 0 1 0 1 0; do
  run "$no_title_bar" at-once TERM
done
run 0 framed TERM
run 0 framed Close
run 1 framed Close
e2e_log "the saved place was the window's own in every run"
