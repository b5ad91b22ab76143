#!/usr/bin/env bash
# Owners whose targets give no content: a malformed text type (text/plain;charset without a value)
# and text targets whose data is empty; and a password manager's copy, text marked with
# x-kde-passwordManagerHint = secret. Such a change adds no entry: the entry before the next
# well-formed text is the well-formed text before it.
#
#   tests/e2e/clipboard_content.sh /path/to/sarvento /path/to/clipboard_peer

source "$(dirname "$0")/lib.sh" "$1"

e2e_setup_with_peer "${2:-}"
data="$E2E_TMP/data"
e2e_history_list_settings 20
e2e_start_program
WIN=$(e2e_wait_window '^Sarvento - Clipboard Display$')

said() { grep -Eq "$2" "$1"; }
settled() { "$PEER" ping "$WIN" 60000 >/dev/null || e2e_fail "the window does not answer $1"; }
clipboard_text() { timeout 10 xclip -o -selection clipboard 2>/dev/null; }

# own NAME UNTIL: a peer takes the clipboard with OWN_ARGS; the window has taken the change in once
# the peer logged UNTIL (the last answer the program needs) and the window answered twice.
own() {
  local log="$E2E_TMP/$1.log" until=$2
  "$PEER" own --timeout 60 "${OWN_ARGS[@]}" >"$log" 2>&1 &
  E2E_BACKGROUND_PIDS+=("$!")
  e2e_poll 30 said "$log" "$until" || e2e_fail "$1: the owner never logged '$until': $(tr '\n' ' ' <"$log")"
  settled "after $1"
  settled "after $1"
}

printf 'well-formed text' >"$data/good.txt"
printf 'words' >"$data/words.txt"
: >"$data/empty.txt"
printf 'hunter2' >"$data/secret.txt"
printf 'secret' >"$data/hint.txt"

# name | the owner's options | its last answer that the program needs
CASES=(
  "malformed charset|-t text/plain;charset $data/words.txt|^served TARGETS$"
  "empty text|--text $data/empty.txt|^served STRING$"
  "empty text beside an empty picture|--text $data/empty.txt -t image/png $data/empty.txt|^served image/png$"
  "secret text|--text $data/secret.txt -t x-kde-passwordManagerHint $data/hint.txt|^served (UTF8_STRING|text/plain.*)$"
)
round=0
for case in "${CASES[@]}"; do
  IFS='|' read -r name options until <<<"$case"
  round=$((round + 1))
  printf 'good text %d' "$round" >"$data/good-$round.txt"
  OWN_ARGS=(--text "$data/good-$round.txt")
  own "good-$round" '^served (UTF8_STRING|text/plain.*)$'
  # shellcheck disable=SC2206 # the owner's options are words
  OWN_ARGS=($options)
  own "$name" "$until"
  printf 'after %s' "$name" >"$data/after-$round.txt"
  OWN_ARGS=(--text "$data/after-$round.txt")
  own "after-$round" '^served (UTF8_STRING|text/plain.*)$'
  # The newest entry is the text after; the one before it the good text before: nothing between.
  e2e_recall_newest "$WIN"
  settled "after the recall"
  [[ "$(clipboard_text)" == "after $name" ]] || e2e_fail "$name: the newest entry is '$(clipboard_text)'"
  xdotool key --window "$WIN" Up
  settled "after Up"
  got=$(clipboard_text)
  [[ "$got" == "good text $round" ]] || e2e_fail "$name: the entry before the next text is '$got', not 'good text $round'"
  e2e_log "$name: no entry"
done
e2e_log "passed"
