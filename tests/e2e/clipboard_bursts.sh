#!/usr/bin/env bash
# A burst of clipboard changes, 0 to 5 ms apart, each owner serving its own content. A change that a
# newer one supersedes before its content was read is dropped, so no content is captured twice in a
# row, and the window ends on the newest content.
#
#   tests/e2e/clipboard_bursts.sh /path/to/sarvento /path/to/clipboard_peer

source "$(dirname "$0")/lib.sh" "$1"

COUNT=200
e2e_setup_with_peer "${2:-}"
printf 'before the burst' >"$E2E_TMP/seed.txt"
e2e_clipboard_set UTF8_STRING "$E2E_TMP/seed.txt"
e2e_history_list_settings "$((COUNT + 10))"
e2e_start_program
WIN=$(e2e_wait_window '^Sarvento - Clipboard Display$')

said() { grep -Eq "$2" "$1"; }
settled() { "$PEER" ping "$WIN" 60000 >/dev/null || e2e_fail "the window does not answer $1"; }
clipboard_text() { timeout 10 xclip -o -selection clipboard 2>/dev/null; }

"$PEER" burst "$COUNT" 5 120 >"$E2E_TMP/burst.log" 2>&1 &
E2E_BACKGROUND_PIDS+=("$!")
e2e_poll 60 said "$E2E_TMP/burst.log" '^done$' || e2e_fail "the burst did not end: $(cat "$E2E_TMP/burst.log")"
# The last change's content was handed over; the window has taken it in once it answered twice.
e2e_poll 30 said "$E2E_TMP/burst.log" "^served $COUNT\$" || e2e_fail "the last change was never read"
settled "after the burst"
settled "after the burst"

# The newest entry is the last change's content: recalling it puts exactly that back.
newest="burst item $COUNT"
e2e_recall_newest "$WIN"
settled "after the recall"
got=$(clipboard_text) || e2e_fail "the recalled text cannot be read"
[[ "$got" == "$newest" ]] || e2e_fail "the newest entry is '$got', not '$newest'"

# Every entry from the newest up to the oldest: no content twice in a row. Each selection recalls
# its entry, which is the program's own write and so no new entry.
xdotool key --window "$WIN" Home
settled "after Home"
oldest=$(clipboard_text) || e2e_fail "the oldest entry cannot be read"
xdotool key --window "$WIN" End
settled "after End"
previous=$(clipboard_text)
entries=1
while [[ "$previous" != "$oldest" ]]; do
  ((entries <= COUNT + 10)) || e2e_fail "walked past $entries entries without reaching the oldest '$oldest'"
  xdotool key --window "$WIN" Up
  settled "after Up"
  current=$(clipboard_text) || e2e_fail "entry $entries from the end cannot be read"
  [[ "$current" != "$previous" ]] || e2e_fail "'$current' stands twice in a row in the history"
  previous=$current
  entries=$((entries + 1))
done
e2e_log "$entries entries for $COUNT changes, none twice in a row, the newest is '$newest'"
e2e_log "passed"
