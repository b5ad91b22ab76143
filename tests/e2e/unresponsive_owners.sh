#!/usr/bin/env bash
# Clipboard owners that never answer. The window never waits for them: it answers a _NET_WM_PING
# within 100 ms while the owner keeps silent. A silent owner is asked once per change, and nothing
# more once it let that request go unanswered. After it, the next owner's text is captured as usual.
# An owner that answers late at the program's start does not hold back the window either.
#
# Each case counts, in the owner's own log, the requests it received for the one change it made.
#
#   tests/e2e/unresponsive_owners.sh /path/to/sarvento /path/to/clipboard_peer

source "$(dirname "$0")/lib.sh" "$1"

e2e_setup_with_peer "${2:-}"
data="$E2E_TMP/data"

source "$(dirname "$0")/owners_lib.sh"

# The history as a list; recalling the newest entry puts the captured text itself back onto the
# clipboard.
e2e_history_list_settings 10

# An owner that answers late holds the clipboard when the program starts: the window is shown without
# waiting for the answer, and the text is captured once it comes.
printf 'there before the start, sent late' >"$data/late.txt"
own "$E2E_TMP/late-start.log" --data slow:3000 --text "$data/late.txt"
sent_text='^served (UTF8_STRING|STRING|TEXT|text/plain.*)$'
e2e_start_program
WIN=$(e2e_wait_window '^Sarvento - Clipboard Display$')
if said "$E2E_TMP/late-start.log" "$sent_text"; then
  e2e_fail "the window was shown only after the late owner had sent its text: the start waited for it"
fi
e2e_poll 30 said "$E2E_TMP/late-start.log" "$sent_text" || e2e_fail "the late owner's text was never asked for"
settled "the late owner at the start"
check_recalled "late owner at the start" "$E2E_TMP/late-start.log" "$data/late.txt"
e2e_log "late owner at the start: the window came first, the text after it"

printf 'never sent' >"$data/never.txt"
e2e_make_png "$data/never.png"

# A well-formed text after the silent owner is captured (its change ends the wait for the silent one).
check_next_text_captured() {
  local name=$1 log="$E2E_TMP/good.log" text="$data/good-$1.txt"
  printf 'captured after %s: <b>0x1F</b> Grüße' "$name" >"$text"
  own "$log" --text "$text"
  e2e_poll 30 said "$log" '^served ' || e2e_fail "$name: the text after the silent owner was never read"
  settled "the text after $name"
  check_recalled "$name" "$log" "$text"
}

# name | how the owner misbehaves | requests counted (an extended regular expression on the log)
CASES=(
  "text-data-silent|--data silent --text $data/never.txt|^request (UTF8_STRING|STRING|TEXT|text/plain.*)$"
  "targets-silent|--targets silent --text $data/never.txt|^request TARGETS$"
  "picture-data-silent|--data silent -t image/png $data/never.png|^request image/png$"
)

for case in "${CASES[@]}"; do
  IFS='|' read -r name how counted <<<"$case"
  log="$E2E_TMP/$name.log"
  # shellcheck disable=SC2086 # the owner's options are words
  own "$log" $how
  e2e_poll 30 said "$log" '^request ' || e2e_fail "$name: the program never asked the owner"
  # While the owner keeps the program waiting, the window goes on answering at once.
  rtt=$("$PEER" ping "$WIN" 100) || e2e_fail "$name: the window did not answer within 100 ms while the owner is silent"
  e2e_log "$name: the window answered in $rtt ms while the owner is silent"
  settled "$name"
  asked=$(grep -Ec "$counted" "$log" || true)
  ((asked == 1)) || e2e_fail "$name: the silent owner was asked $asked times for one change: $(tr '\n' ' ' <"$log")"
  e2e_log "$name: asked once"
  check_next_text_captured "$name"
done
e2e_log "passed"
