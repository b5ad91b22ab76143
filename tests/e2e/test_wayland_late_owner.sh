#!/usr/bin/env bash
# Wayland owners that hold their text back hold the clipboard when the program starts (headless sway,
# the window native). The window does not wait for them: it is there while the owner still holds the
# text back, and the owner has been asked for it once. An owner that sends its text late has it
# captured from that same request (it is not asked again); one that never sends it is left behind by
# the next copy. Copies after them are captured as usual.
#
# The owner is wl-copy, which hands its text over through `cat`: a `cat` first on its PATH notes each
# hand-over and holds the text back until the test opens its gate. A program that waited for the owner
# would wait for a gate that opens only once its window is there: so the late owner also stops holding
# back on its own after a few seconds, before such a program's own time limit of 5 s, and a window
# found only after that is the fault.
# shellcheck source=tests/e2e/wayland_lib.sh
source "$(dirname "$0")/wayland_lib.sh" "$1"

MAIN='Sarvento - Clipboard Display'
LATE='there before the start, sent late'

# The types alone: a read of the text would be held back too.
owner_holds() { wl_run timeout 5 wl-paste --list-types 2>/dev/null | grep -q '^text/plain'; }
served_count() { wc -l <"$served"; }
sent_all() { grep -qx sent "$sent" 2>/dev/null; }
pipe_let_go() { ! find "/proc/$PROGRAM_PID/fd" -lname "$pipe" 2>/dev/null | grep -q .; }

# run_case late|silent
run_case() {
  local kind=$1 hold_tenths=40  # how long the late owner holds back on its own, in tenths of a second
  [[ "$kind" == silent ]] && hold_tenths=100000
  wl_setup off
  wl_hold_keyboard
  out="$E2E_TMP/out"
  served="$out/served" gate="$out/gate" sent="$out/sent"
  mkdir -p "$E2E_TMP/bin-late"
  cat >"$E2E_TMP/bin-late/cat" <<'EOF'
#!/bin/sh
echo served >>"$SARVENTO_SERVED"
# The first `cat` takes the text in from standard input; every one after it serves a reader.
[ "$(wc -l <"$SARVENTO_SERVED")" -le 1 ] && exec /bin/cat "$@"
n=0
while [ ! -e "$SARVENTO_GATE" ] && [ "$n" -lt "$SARVENTO_HOLD_TENTHS" ]; do
  sleep 0.1
  n=$((n + 1))
done
# The pipe the text goes into, which the reader closes once it has the text.
echo "sending $(readlink /proc/$$/fd/1)" >>"$SARVENTO_SENT"
/bin/cat "$@"
echo sent >>"$SARVENTO_SENT"
EOF
  chmod 755 "$E2E_TMP/bin-late" "$E2E_TMP/bin-late/cat"
  printf '%s' "$LATE" >"$out/late.txt"
  chmod 644 "$out/late.txt"
  # shellcheck disable=SC2016  # expanded by the inner shell
  wl_spawn "$E2E_TMP/clients.log" env SARVENTO_SERVED="$served" SARVENTO_GATE="$gate" SARVENTO_SENT="$sent" \
    SARVENTO_HOLD_TENTHS="$hold_tenths" PATH="$E2E_TMP/bin-late:$PATH" \
    sh -c 'exec wl-copy --foreground <"$1"' sh "$out/late.txt"
  e2e_wait_until "$E2E_TIMEOUT" "the late owner to hold the clipboard" owner_holds

  e2e_history_list_settings 10
  wl_give "$(e2e_settings_file)"
  WL_ENV+=(XDG_SESSION_TYPE=wayland)
  wl_spawn_program "$E2E_TMP/program.log"
  PROGRAM_PID=$WL_PROGRAM_PID
  wl_wait_window name "$MAIN"
  if [[ -s "$sent" ]]; then
    e2e_fail "the window was there only after the owner had sent its text: the start waited for it"
  fi
  (($(served_count) == 2)) || e2e_fail "the owner was asked $(($(served_count) - 1)) times before the window was there, not once"
  e2e_log "the window is there; the owner, asked once, still holds its text back"

  if [[ "$kind" == late ]]; then
    touch "$gate"
    e2e_wait_until "$E2E_TIMEOUT" "the late owner to send its text" sent_all
    # The text is in the program once it has let go of the pipe it came through.
    pipe=$(sed -n 's/^sending //p' "$sent")
    [[ "$pipe" == pipe:* ]] || e2e_fail "the owner did not write into a pipe: '$pipe'"
    e2e_wait_until "$E2E_TIMEOUT" "the program to let go of the late owner's pipe" pipe_let_go
    (($(served_count) == 2)) || e2e_fail "the owner was asked $(($(served_count) - 1)) times for one change"
    wl_watched_copy "a later copy"
    expected=("$LATE" "a later copy")
  else
    # The silent owner's request is dropped for the next copy, at once: the copy needs no time limit.
    wl_watched_copy "a later copy"
    wl_watched_copy "a third copy"
    [[ ! -s "$sent" ]] || e2e_fail "the silent owner sent its text"
    expected=("a later copy" "a third copy")
  fi

  # Exactly these in the history, in order: the list's keys put each entry back where wl-paste reads
  # it. Home comes to the first of them, not to an entry before it.
  wl_focus title "$MAIN"
  wl_key Tab
  wl_key Up
  wl_wait_paste "${expected[0]}"
  wl_key End
  wl_wait_paste "${expected[1]}"
  wl_key Home
  wl_wait_paste "${expected[0]}"
  kill -0 "$PROGRAM_PID" || e2e_fail "the program ended"
  e2e_log "$kind owner at the start: the window first, then the history ${expected[*]}"
}

# Each case in a subshell of its own, whose exit ends what it started.
for kind in late silent; do
  (run_case "$kind")
done
e2e_log "PASS"
