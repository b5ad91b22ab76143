#!/usr/bin/env bash
# The platform the program starts on in a Wayland session: xcb (an Xwayland window) where Xwayland
# runs and the user chose nothing, Qt's wayland platform where there is no Xwayland or the user chose
# it.
# shellcheck source=tests/e2e/wayland_lib.sh
source "$(dirname "$0")/wayland_lib.sh" "$1"

# run_case XWAYLAND EXPECTED-SHELL [VARIABLE=VALUE | -- ARGUMENT]...
run_case() {
  local xwayland=$1 expected=$2
  shift 2
  local variables=() arguments=()
  while (($#)); do
    if [[ "$1" == -- ]]; then
      arguments=("${@:2}")
      break
    fi
    variables+=("$1")
    shift
  done
  wl_setup "$xwayland"
  e2e_history_list_settings 10
  wl_give "$(e2e_settings_file)"
  # A Wayland session says so, and Qt takes its cue from it when nothing else decides.
  WL_ENV+=(XDG_SESSION_TYPE=wayland "${variables[@]}")
  wl_spawn "$E2E_TMP/program.log" "$E2E_PROGRAM" "${arguments[@]}"
  wl_wait_shell "$expected"
  [[ "$(wl_window_shells | sort -u)" == "$expected" ]] ||
    e2e_fail "windows on $(wl_window_shells | tr '\n' ' '), expected only $expected"
  e2e_log "Xwayland $xwayland ${variables[*]} ${arguments[*]}: $expected"
}

(run_case on xwayland)
(run_case off xdg_shell)
(run_case on xdg_shell QT_QPA_PLATFORM=wayland)
(run_case on xdg_shell -- -platform wayland)
(run_case on xwayland QT_QPA_PLATFORM=xcb)
e2e_log "PASS"
