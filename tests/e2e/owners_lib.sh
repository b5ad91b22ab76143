# shellcheck shell=bash
# Clipboard owners run by the clipboard peer in the background, for the tests that set several of them
# on the program in turn. Sourced after lib.sh and e2e_setup_with_peer (it needs $PEER); $WIN must name
# the program's window before `settled` is called. Every owner started here is ended with the test.

OWNERS=()
owners_cleanup() {
  local pid
  set +e
  for pid in "${OWNERS[@]}"; do
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  e2e_cleanup
}
trap owners_cleanup EXIT

# said LOG PATTERN: LOG has a line matching PATTERN.
said() { grep -Eq "$2" "$1"; }

# own LOG ARGS...: a peer that takes the clipboard with ARGS and logs to LOG.
own() {
  local log=$1
  shift
  : >"$log"
  "$PEER" own --timeout 120 "$@" >"$log" 2>"$log.err" &
  OWNERS+=("$!")
  e2e_poll 10 said "$log" '^owned$' || e2e_fail "the clipboard peer did not take the clipboard: $(cat "$log.err")"
}

# settled WHAT: the window has handled every event queued before this call (the clipboard's change
# included), and the program still runs.
settled() {
  "$PEER" ping "$WIN" 60000 >/dev/null || e2e_fail "the window does not answer after $1"
  e2e_program_running || e2e_fail "the program ended after $1"
}

# check_recalled NAME LOG TEXT: recalling the newest history entry (a click on the top row, then End)
# puts exactly the file TEXT back onto the clipboard, which LOG's owner then loses.
check_recalled() {
  local name=$1 log=$2 text=$3
  e2e_recall_newest "$WIN"
  settled "the recall after $name"
  e2e_poll 10 said "$log" '^lost$' || e2e_fail "$name: the recall put nothing onto the clipboard"
  timeout 20 xclip -o -selection clipboard >"$E2E_TMP/recalled" || e2e_fail "$name: the recalled text cannot be read"
  cmp -s "$E2E_TMP/recalled" "$text" ||
    e2e_fail "$name: recalled $(wc -c <"$E2E_TMP/recalled") bytes ('$(head -c 100 "$E2E_TMP/recalled")') that differ from the $(wc -c <"$text") copied"
}
