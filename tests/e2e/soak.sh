#!/usr/bin/env bash
# Soak: the program with its history on, under a private X server, while at least 1,000 items pass
# through the clipboard one after the other. Every second item is hostile: random bytes with NULs
# and invalid UTF-8 as text, a 10 MiB line, text in odd charsets, truncated and corrupt PNGs, a PNG
# whose header claims 100000 x 100000 pixels, a PNG that decodes to 1 GiB, a BMP that claims
# 60000 x 60000, broken SVG, SVG with nested entity expansion, SVG with enormous dimensions, SVG that
# names a local file, and owners that announce a type and then send nothing, refuse, answer late,
# trickle the data out, die, send more than the read limit (16 MiB here: one byte more, or an
# incremental transfer that never ends) or announce 4 GiB and send a few bytes. The item after each hostile one is well formed (plain text, text that
# looks like HTML, a valid PNG, a valid SVG), and its capture is checked by recalling it: a click on
# the history list and End select the newest entry, which puts it back onto the clipboard, and
# xclip reads it.
#
# After every item: the program is alive, its window answers _NET_WM_PING (the round trip is how long
# the item kept it from its events), and its resident memory is sampled. Fails on a crash, on a window
# that does not answer within SOAK_HANG_SECONDS, on a well-formed item that is not captured or comes
# back changed, on a peak resident size above SOAK_RSS_LIMIT_MB, and when the program opens a file
# that clipboard content names.
#
#   tests/e2e/soak.sh /path/to/sarvento [/path/to/clipboard_peer]
#
# Environment: SOAK_ITEMS (1000), SOAK_SEED (1), SOAK_RSS_LIMIT_MB (1024), SOAK_HANG_SECONDS (120),
# SOAK_REPORT (a file that receives the figures).
#
# The peak memory bound: the history log keeps every captured text by design (it is never trimmed),
# and this soak passes about 60 MiB of text, which Qt holds as UTF-16 next to the program's own
# copies; some hundreds of MiB at most. A picture decoded at the size its header claims takes 1 GiB
# (the PNG bomb) to 40 GB (100000 x 100000 x 4 bytes), so 1 GiB tells bounded memory from a decoded
# hostile claim.

source "$(dirname "$0")/lib.sh" "$1"

PEER=${2:-$(dirname "$E2E_PROGRAM")/clipboard_peer}
ITEMS=${SOAK_ITEMS:-1000}
SEED=${SOAK_SEED:-1}
RSS_LIMIT_MB=${SOAK_RSS_LIMIT_MB:-1024}
HANG_SECONDS=${SOAK_HANG_SECONDS:-120}
WINDOW_NAME='Sarvento - Clipboard Display'

E2E_POLL=0.02  # a thousand items wait for the peer several times each
[[ -x "$PEER" ]] || e2e_fail "no clipboard_peer at $PEER (build the target clipboard_peer)"
e2e_setup
e2e_require od cmp awk

SOAK_OWNERS=()      # owners started and not yet reaped: their pids cannot have been reused
SOAK_WATCHER_PID=
soak_cleanup() {
  local pid
  set +e
  for pid in "${SOAK_OWNERS[@]}" $SOAK_WATCHER_PID; do
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  e2e_cleanup
}
trap soak_cleanup EXIT

# Reaps the owners that have ended; the one still serving stays.
soak_reap_owners() {
  local pid alive=()
  for pid in "${SOAK_OWNERS[@]}"; do
    if kill -0 "$pid" 2>/dev/null; then
      alive+=("$pid")
    else
      wait "$pid" 2>/dev/null || true
    fi
  done
  SOAK_OWNERS=("${alive[@]}")
}

# -- the items --------------------------------------------------------------------------------------
CORPUS="$E2E_TMP/corpus"
PROBE_FIFO="$E2E_TMP/probe.fifo"
mkfifo "$PROBE_FIFO"
e2e_log "writing $ITEMS items (seed $SEED)"
python3 "$(dirname "$0")/soak_corpus.py" "$CORPUS" "$ITEMS" "$SEED" "$PROBE_FIFO"

# Whoever opens the FIFO to read it wakes this watcher, which notes it; the loop keeps a writer
# coming so that a reader never blocks for good.
(
  while :; do
    exec 3>"$PROBE_FIFO"
    echo opened >>"$E2E_TMP/probe.opened"
    exec 3>&-
  done
) &
SOAK_WATCHER_PID=$!

# -- the program, history shown as a list, 25 entries, pictures stored, no date prefix ------------
cat >"$(e2e_settings_file)" <<'EOF'
[Base]
From=16
To=10

[General]
FontName=DejaVu Sans Mono
FontSize=8
Top=0
Left=0
Height=400
Width=500
AlwaysOnTop=1
NoTitleBar=1
IncludeDateTime=0
ScrollingClipboardHistory=1
ScrollingClipboardHistoryasText=0
ForceSelectedListItemOntoClipboard=1
MaxListItems=25
StoreGraphicsinListItems=1
MaxClipboardMiB=16
EOF
e2e_start_program
WIN=$(e2e_wait_window "$WINDOW_NAME")
PID=$E2E_PROGRAM_PID
"$PEER" ping "$WIN" 10000 >/dev/null || e2e_fail "the window does not answer _NET_WM_PING at all"

# -- per-item checks --------------------------------------------------------------------------------
soak_alive() {
  e2e_program_running && return 0
  local status=0
  wait "$E2E_PROGRAM_PID" || status=$?
  E2E_PROGRAM_PID=
  if ((status > 128)); then
    e2e_fail "the program died of signal $((status - 128)) after item $1 ($2): $3"
  fi
  e2e_fail "the program ended with status $status after item $1 ($2): $3"
}

soak_owner_said() { grep -Eq "$2" "$1"; }

# The first four bytes after "IHDR" are the width, the next four the height.
soak_png_size() {
  local w h
  read -r w h < <(od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  printf '%sx%s' "$w" "$h"
}

# Recalls the newest history entry and compares what the clipboard then gives with the item.
soak_recall_check() {
  local index=$1 kind=$2 check=$3 log=$4 got="$E2E_TMP/recalled"
  e2e_recall_newest "$WIN"
  "$PEER" ping "$WIN" "$((HANG_SECONDS * 1000))" >/dev/null ||
    e2e_fail "no answer from the window after the recall of item $index ($kind)"
  e2e_poll 10 soak_owner_said "$log" '^lost$' ||
    e2e_fail "item $index ($kind): the recall did not put anything onto the clipboard"
  case $check in
    text:*)
      timeout 10 xclip -o -selection clipboard >"$got" 2>/dev/null ||
        e2e_fail "item $index ($kind): the recalled text cannot be read"
      cmp -s "$got" "${check#text:}" ||
        e2e_fail "item $index ($kind): recalled '$(head -c 200 "$got")' instead of '$(head -c 200 "${check#text:}")'"
      ;;
    png:*)
      timeout 10 xclip -o -selection clipboard -t image/png >"$got" 2>/dev/null ||
        e2e_fail "item $index ($kind): the recalled picture is not offered as image/png"
      [[ "$(soak_png_size "$got")" == "${check#png:}" ]] ||
        e2e_fail "item $index ($kind): recalled a PNG of $(soak_png_size "$got") instead of ${check#png:}"
      ;;
    svg:*)
      timeout 10 xclip -o -selection clipboard -t image/svg+xml >"$got" 2>/dev/null ||
        e2e_fail "item $index ($kind): the recalled picture is not offered as image/svg+xml"
      cmp -s "$got" "${check#svg:}" || e2e_fail "item $index ($kind): the recalled SVG differs from the one copied"
      ;;
  esac
}

# -- the run ----------------------------------------------------------------------------------------
FIGURES="$E2E_TMP/items.tsv"   # index, kind, round trip of the ping (ms), resident KiB, data requested
: >"$FIGURES"
checked=0
started=$SECONDS
while IFS=$'\t' read -r -u 9 -a field; do
  index=${field[0]} kind=${field[1]} check=${field[2]}
  log="$E2E_TMP/owner-$index.log"
  : >"$log"
  "$PEER" own --timeout 600 "${field[@]:3}" >"$log" 2>"$log.err" &
  SOAK_OWNERS+=("$!")
  e2e_poll 10 soak_owner_said "$log" '^owned$' ||
    e2e_fail "item $index ($kind): the clipboard peer did not take the clipboard: $(cat "$log.err")"

  if [[ $check != - ]]; then
    case $check in
      text:*) served='^served (UTF8_STRING|STRING|TEXT|text/plain.*)$' ;;
      png:*) served='^served image/png$' ;;
      svg:*) served='^served image/svg\+xml$' ;;
    esac
    e2e_poll 30 soak_owner_said "$log" "$served" ||
      { soak_alive "$index" "$kind" "while it was on the clipboard"; e2e_fail "item $index ($kind) was never read by the program"; }
  fi

  # The ping queues behind the clipboard's change notice, so its answer comes once the capture is over.
  if ! ms=$("$PEER" ping "$WIN" "$((HANG_SECONDS * 1000))"); then
    soak_alive "$index" "$kind" "$(head -c 300 "$log")"
    e2e_fail "the window did not answer for ${HANG_SECONDS}s after item $index ($kind): it hangs"
  fi
  soak_alive "$index" "$kind" "$(tr '\n' ' ' <"$log" | head -c 300)"
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$PID/status")
  requested=$(grep -c '^request ' "$log" | tr -d ' ' || true)
  printf '%s\t%s\t%s\t%s\t%s\n' "$index" "$kind" "$ms" "$rss" "$requested" >>"$FIGURES"

  if [[ $check != - ]]; then
    soak_recall_check "$index" "$kind" "$check" "$log"
    checked=$((checked + 1))
  fi
  soak_reap_owners
  ((index % 50 != 0)) || e2e_log "item $index ($kind): ping ${ms} ms, RSS $((rss / 1024)) MiB, $checked captures checked"
  # Keep the logs of the last items only: the 10 MiB items stay in the corpus.
  rm -f "$E2E_TMP/owner-$((index - 20)).log" "$E2E_TMP/owner-$((index - 20)).log.err"
done 9<"$CORPUS/manifest.tsv"
elapsed=$((SECONDS - started))

# -- figures ----------------------------------------------------------------------------------------
hwm=$(awk '/^VmHWM:/ {print $2}' "/proc/$PID/status")
final=$(awk '/^VmRSS:/ {print $2}' "/proc/$PID/status")
items=$(wc -l <"$FIGURES")
report=$(
  printf 'soak: seed %s, %s items (%s hostile, %s well formed), %s s\n' "$SEED" "$items" \
    "$((items - checked))" "$checked" "$elapsed"
  printf 'soak: well-formed items captured and recalled intact: %s of %s\n' "$checked" "$checked"
  printf 'soak: the program stayed alive and its window answered after every item\n'
  printf 'soak: peak resident memory (VmHWM) %s MiB, at the end %s MiB, bound %s MiB\n' \
    "$((hwm / 1024))" "$((final / 1024))" "$RSS_LIMIT_MB"
  cut -f3 "$FIGURES" | sort -g | awk '{ s[NR] = $1 } END {
    printf "soak: window round trip after an item: median %.1f ms, 99th percentile %.1f ms\n", s[int((NR + 1) / 2)], s[int(NR * 0.99)]
  }'
  sort -t$'\t' -k3,3g "$FIGURES" | tail -n 5 | awk -F'\t' '{ printf "soak: slow to answer: item %s (%s), %.0f ms\n", $1, $2, $3 }'
  printf 'soak: longest round trip by kind of item (ms):'
  awk -F'\t' '$3 > m[$2] { m[$2] = $3 } END { for (k in m) printf " %s %.0f;", k, m[k]; print "" }' "$FIGURES"
  awk -F'\t' '$2 !~ /^(text|html-looking-text|png|svg)$/ { n++; if ($5 > 0) r++ }
    END { printf "soak: hostile items whose data the program asked for: %d of %d\n", r, n }' "$FIGURES"
  if [[ -s "$E2E_TMP/probe.opened" ]]; then
    printf 'soak: a file named by clipboard content was opened %s times\n' "$(wc -l <"$E2E_TMP/probe.opened")"
  else
    printf 'soak: no file named by clipboard content was opened\n'
  fi
)
printf '%s\n' "$report"
[[ -z "${SOAK_REPORT:-}" ]] || printf '%s\n' "$report" >"$SOAK_REPORT"

((hwm / 1024 <= RSS_LIMIT_MB)) || e2e_fail "peak resident memory $((hwm / 1024)) MiB exceeds $RSS_LIMIT_MB MiB"
[[ ! -s "$E2E_TMP/probe.opened" ]] || e2e_fail "the program opened a file that clipboard content named"
e2e_stop_program TERM
e2e_log "soak passed"
