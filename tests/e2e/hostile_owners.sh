#!/usr/bin/env bash
# Clipboard owners that send more than the program takes (the settings' read limit, 1 MiB here): one
# whose incremental transfer never ends, one that announces 4 GiB and sends a few bytes, and texts of
# exactly the limit and one byte more, sent whole and incrementally. Content of the limit is captured
# intact; content past it is let go: the program says so once (its standard error), adds no history
# entry, its resident size stays where it was within a few MiB, and the next good copy is captured.
#
#   tests/e2e/hostile_owners.sh /path/to/sarvento /path/to/clipboard_peer

source "$(dirname "$0")/lib.sh" "$1"

e2e_setup_with_peer "${2:-}"
data="$E2E_TMP/data"
LIMIT=$((1 << 20))
# What may stay resident after content past the limit was let go (KiB): far below what an owner that
# is never cut off makes the program hold, above what the allocator may keep for the next read. Under
# AddressSanitizer freed blocks wait in its quarantine before they are reused: a little more.
RSS_SLACK_KIB=${HOSTILE_RSS_SLACK_KIB:-3072}
[[ -z "${ASAN_OPTIONS:-}" ]] || RSS_SLACK_KIB=${HOSTILE_RSS_SLACK_KIB:-8192}

source "$(dirname "$0")/owners_lib.sh"

e2e_history_list_settings 10
printf 'MaxClipboardMiB=1\n' >>"$(e2e_settings_file)"
e2e_start_program
WIN=$(e2e_wait_window '^Sarvento - Clipboard Display$')

notes() { grep -c "^Sarvento: Clipboard text larger than 1 MiB: not shown\.$" "$E2E_TMP/program.log" || true; }
more_notes_than() { (($(notes) > $1)); }
rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$E2E_PROGRAM_PID/status"; }

# captured NAME FILE ARGS...: an owner offers FILE as text; recalling the newest entry gives it back.
captured() {
  local name=$1 text=$2 log="$E2E_TMP/$1.log"
  shift 2
  own "$log" --text "$text" "$@"
  e2e_poll 30 said "$log" '^served (UTF8_STRING|text/plain.*)$' || e2e_fail "$name: the text was never read"
  settled "$name"
  check_recalled "$name" "$log" "$text"
}

recalled_is() {
  timeout 20 xclip -o -selection clipboard >"$E2E_TMP/recalled" 2>/dev/null && cmp -s "$E2E_TMP/recalled" "$1"
}

head -c $((LIMIT / 2)) /dev/urandom | od -An -v -tx1 | tr -d ' \n' >"$data/limit.txt"
[[ "$(wc -c <"$data/limit.txt")" -eq "$LIMIT" ]] || e2e_fail "the text of the limit is not $LIMIT bytes"
{
  cat "$data/limit.txt"
  printf 'x'
} >"$data/over.txt"
printf 'a few bytes' >"$data/few.txt"
head -c 65536 "$data/limit.txt" >"$data/piece.txt"

# The allocator's first large blocks and the history's first entries are made before the baseline.
printf 'warm-up text' >"$data/warm.txt"
captured warm-up "$data/warm.txt"

# name | how the owner offers its text
PAST=(
  "incr-forever|--text $data/piece.txt --endless"
  "announces-4-GiB|--text $data/few.txt --incr 0 --announce 4294967295"
  "limit-plus-one-whole|--text $data/over.txt --incr 99999999"
  "limit-plus-one-incr|--text $data/over.txt --incr 0 --chunk 100000"
)
good=0
newest="$data/warm.txt"
for case in "${PAST[@]}"; do
  IFS='|' read -r name how <<<"$case"
  before=$(notes)
  rss_before=$(rss_kib)
  # shellcheck disable=SC2086 # the owner's options are words
  own "$E2E_TMP/$name.log" $how
  e2e_poll 60 more_notes_than "$before" || e2e_fail "$name: the program never said the text is past the limit"
  settled "$name"
  ((good = good + 1))
  rss_after=$(rss_kib)
  e2e_log "$name: noted; resident $((rss_before / 1024)) MiB before, $((rss_after / 1024)) MiB after"
  ((rss_after - rss_before <= RSS_SLACK_KIB)) ||
    e2e_fail "$name: the resident size grew by $(((rss_after - rss_before) / 1024)) MiB"
  # No entry for it: the newest entry is still the one before, and the next good copy is captured.
  e2e_recall_newest "$WIN"
  settled "the recall after $name"
  e2e_poll 20 recalled_is "$newest" || e2e_fail "$name: the newest entry is no longer the text before it"
  newest="$data/after-$name.txt"
  printf 'captured after %s: Grüße' "$name" >"$newest"
  captured "after-$name" "$newest"
done
((good == ${#PAST[@]})) || e2e_fail "only $good of ${#PAST[@]} cases ran"
# Said once per change, never more.
(($(notes) == ${#PAST[@]})) || e2e_fail "the note came $(notes) times for ${#PAST[@]} changes"

# Exactly the limit is no content past it, whole or in pieces; nor is a length that ends inside one of
# the pieces the program reads a value in, with the size announced or not (as xclip sends it).
head -c $((LIMIT - 3)) "$data/limit.txt" >"$data/odd.txt"
# name | text | how the owner offers it
WITHIN=(
  "limit-whole|$data/limit.txt|--incr 99999999"
  "limit-incr|$data/limit.txt|--incr 0 --chunk 100000"
  "limit-incr-unannounced|$data/limit.txt|--incr 0 --chunk 100000 --announce 0"
  "odd-whole|$data/odd.txt|--incr 99999999"
  "odd-incr|$data/odd.txt|--incr 0 --chunk 262143"
  "odd-incr-unannounced|$data/odd.txt|--incr 0 --chunk 262143 --announce 0"
)
for case in "${WITHIN[@]}"; do
  IFS='|' read -r name text how <<<"$case"
  # shellcheck disable=SC2086 # the owner's options are words
  captured "$name" "$text" $how
done
(($(notes) == ${#PAST[@]})) || e2e_fail "content of exactly the limit was taken as past it"
e2e_log "passed"
