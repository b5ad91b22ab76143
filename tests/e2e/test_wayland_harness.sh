#!/usr/bin/env bash
# The Wayland harness and the data-control client, with Xwayland off and on, under headless sway: sway
# starts; wl-copy and wl-paste agree; the client sees every copy made while a native window has the
# focus, in order; focus changes announce nothing; a selection it sets reaches wl-paste and is known
# as its own.
# shellcheck source=tests/e2e/wayland_lib.sh
source "$(dirname "$0")/wayland_lib.sh" "$1"

run_case() {
  local xwayland=$1
  wl_setup "$xwayland"

  wl_copy "plain round trip"
  wl_wait_paste "plain round trip"

  wl_start_probe
  wl_wait_probe 'ready zwlr_data_control_manager_v1'
  # The selection at the start is announced as the first one.
  wl_wait_probe 'text 1 plain%20round%20trip'

  # A native window takes the focus; the probe has none and needs none.
  wl_spawn "$E2E_TMP/clients.log" weston-eventdemo --title=first
  wl_wait_window name first
  local id=1 word
  for word in one two three; do
    wl_copy "$word"
    id=$((id + 1))
    wl_wait_probe "text $id $word"
  done
  [[ "$(grep -E '^text ' "$WL_PROBE_OUT" | cut -d' ' -f3 | tr '\n' ' ')" == "plain%20round%20trip one two three " ]] ||
    e2e_fail "copies out of order: $(tr '\n' '|' <"$WL_PROBE_OUT")"

  # Focus moves between native windows (and an X11 one when Xwayland runs) announce no selection.
  wl_spawn "$E2E_TMP/clients.log" weston-eventdemo --title=second
  wl_wait_window name second
  local windows=(title second title first)
  if [[ "$xwayland" == on ]]; then
    wl_start_x11_window
    windows+=(class Xmessage)
  fi
  local offers
  offers=$(wl_probe_count '^offer ')
  wl_focus_each_twice "${windows[@]}"
  # A copy after the focus changes is the next selection the probe hears of.
  wl_copy "after focus"
  id=$((id + 1))
  wl_wait_probe "text $id after%20focus"
  (($(wl_probe_count '^offer ') == offers + 1)) ||
    e2e_fail "focus changes announced selections: $(tr '\n' '|' <"$WL_PROBE_OUT")"

  # A text far larger than the pipe, read in many pieces into room that grows, arrives whole and in
  # order (once, on the native run: its size makes it slow).
  if [[ "$xwayland" == off ]]; then
    python3 -c 'import sys
for i in range(1_500_000):
    sys.stdout.write(f"{i:08d} a line of a large copy\n")' >"$E2E_TMP/out/large.txt"
    chmod 644 "$E2E_TMP/out/large.txt"
    # shellcheck disable=SC2016  # expanded by the inner shell
    wl_spawn "$E2E_TMP/clients.log" sh -c 'exec wl-copy --foreground <"$1"' sh "$E2E_TMP/out/large.txt"
    id=$((id + 1))
    wl_wait_probe "large $id $(stat -c %s "$E2E_TMP/out/large.txt") $(sha256sum "$E2E_TMP/out/large.txt" | cut -d' ' -f1)"
  fi

  # The probe's own selection reaches a native reader, and comes back marked as its own.
  wl_probe_say "set from the probe"
  wl_wait_probe 'set'
  id=$((id + 1))
  wl_wait_probe "offer $id 1 text/plain;charset=utf-8 text/plain UTF8_STRING TEXT STRING"
  wl_wait_paste "from the probe"
  # Another client's copy replaces it and is not the probe's.
  wl_copy "theirs again"
  id=$((id + 1))
  wl_wait_probe "offer $id 0 .*"
  wl_wait_probe "text $id theirs%20again"
  e2e_log "xwayland $xwayland: $(tr '\n' '|' <"$WL_PROBE_OUT")"
}

# Each case in a subshell of its own, whose exit ends what it started.
for xwayland in off on; do
  (run_case "$xwayland")
done
e2e_log "PASS"
