#!/usr/bin/env bash
# Wayland owners that send more than the program takes (the settings' read limit, 1 MiB here), under
# headless sway: one whose pipe never ends, there when the program starts (the start-up read) and
# again as a change, and texts of exactly the limit and one byte more. Content of the limit is read;
# content past it is let go: the program says so once per change (its standard error), its resident
# size stays where it was within a few MiB, and the next good copy is read at once.
#
# The owners are wl-copy, which hands its text over through `cat`: a `cat` first on its PATH notes
# each hand-over, and for the endless owner pours text out without end instead.
# shellcheck source=tests/e2e/wayland_lib.sh
source "$(dirname "$0")/wayland_lib.sh" "$1"

MAIN='Sarvento - Clipboard Display'
LIMIT=$((1 << 20))
# What may stay resident after content past the limit was let go (KiB): far below what an owner that
# is never cut off makes the program hold, above what the allocator may keep for the next read. Under
# AddressSanitizer freed blocks wait in its quarantine before they are reused: a little more.
RSS_SLACK_KIB=${HOSTILE_RSS_SLACK_KIB:-3072}
[[ -z "${ASAN_OPTIONS:-}" ]] || RSS_SLACK_KIB=${HOSTILE_RSS_SLACK_KIB:-8192}

notes() { grep -c "^Sarvento: Clipboard text larger than 1 MiB: not shown\.$" "$E2E_TMP/program.log" || true; }
more_notes_than() { (($(notes) > $1)); }
rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$PROGRAM_PID/status"; }
served_twice() { [[ -f "$1" && "$(wc -l <"$1")" -ge 2 ]]; }

# copy_file FILE [endless]: wl-copy offers FILE's bytes (or, endless, a text without end); SERVED
# names the file that counts its hand-overs.
COPIES=0
copy_file() {
  local file=$1 bin="$E2E_TMP/bin-${2:-plain}"
  SERVED="$E2E_TMP/out/served.$((++COPIES))"
  if [[ ! -x "$bin/cat" ]]; then
    mkdir -p "$bin"
    # shellcheck disable=SC2016  # expanded by the shim
    {
      printf '#!/bin/sh\necho served >>"$SARVENTO_SERVED"\n'
      if [[ "${2:-}" == endless ]]; then
        # The first `cat` takes the text in; every reader after it gets a text that never ends.
        printf '[ "$(wc -l <"$SARVENTO_SERVED")" -le 1 ] && exec /bin/cat "$@"\n'
        printf 'exec yes "a line of a text without end"\n'
      else
        printf 'exec /bin/cat "$@"\n'
      fi
    } >"$bin/cat"
    chmod 755 "$bin" "$bin/cat"
  fi
  chmod 644 "$file"
  # shellcheck disable=SC2016  # expanded by the inner shell
  wl_spawn "$E2E_TMP/clients.log" env SARVENTO_SERVED="$SERVED" PATH="$bin:$PATH" \
    sh -c 'exec wl-copy --foreground <"$1"' sh "$file"
}

# good NAME: a small text is copied, and read by the program at once.
good() {
  printf 'good copy %s' "$1" >"$E2E_TMP/out/$1.txt"
  copy_file "$E2E_TMP/out/$1.txt"
  e2e_wait_until 20 "the program to read the good copy $1" served_twice "$SERVED"
}

# past NAME FILE [endless]: content past the limit; the program says so, and lets it go.
past() {
  local before rss_before
  before=$(notes)
  rss_before=$(rss_kib)
  copy_file "$2" "${3:-}"
  e2e_wait_until 30 "the program to say $1 is past the limit" more_notes_than "$before"
  local rss_after
  rss_after=$(rss_kib)
  e2e_log "$1: noted; resident $((rss_before / 1024)) MiB before, $((rss_after / 1024)) MiB after"
  ((rss_after - rss_before <= RSS_SLACK_KIB)) || e2e_fail "$1: the resident size grew by $(((rss_after - rss_before) / 1024)) MiB"
  good "after-$1"
}

wl_setup off
printf 'seed' >"$E2E_TMP/out/seed.txt"
head -c $((LIMIT / 2)) /dev/urandom | od -An -v -tx1 | tr -d ' \n' >"$E2E_TMP/out/limit.txt"
[[ "$(wc -c <"$E2E_TMP/out/limit.txt")" -eq "$LIMIT" ]] || e2e_fail "the text of the limit is not $LIMIT bytes"
{
  cat "$E2E_TMP/out/limit.txt"
  printf 'x'
} >"$E2E_TMP/out/over.txt"

# The endless owner holds the clipboard when the program starts.
copy_file "$E2E_TMP/out/seed.txt" endless
wl_wait_paste_start() { [[ -n "$(wl_run timeout 2 wl-paste --no-newline 2>/dev/null | head -c 10)" ]]; }
e2e_wait_until 20 "the endless owner to hold the clipboard" wl_wait_paste_start
e2e_history_list_settings 10
printf 'MaxClipboardMiB=1\n' >>"$(e2e_settings_file)"
wl_give "$(e2e_settings_file)"
WL_ENV+=(XDG_SESSION_TYPE=wayland)
wl_spawn_program "$E2E_TMP/program.log"
PROGRAM_PID=$WL_PROGRAM_PID
wl_wait_window name "$MAIN"
e2e_wait_until 20 "the start-up read to say the text is past the limit" more_notes_than 0
e2e_log "the start-up read let the endless text go; the window is up"

good warm-up
past endless-pipe "$E2E_TMP/out/seed.txt" endless
past limit-plus-one "$E2E_TMP/out/over.txt"
# Exactly the limit is read, and said to be nothing past it.
before=$(notes)
copy_file "$E2E_TMP/out/limit.txt"
e2e_wait_until 20 "the program to read the text of the limit" served_twice "$SERVED"
good after-limit
(($(notes) == before)) || e2e_fail "content of exactly the limit was taken as past it"
(($(notes) == 3)) || e2e_fail "the note came $(notes) times for 3 changes past the limit"
kill -0 "$PROGRAM_PID" || e2e_fail "the program ended"
e2e_log "PASS"
