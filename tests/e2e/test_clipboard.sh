#!/usr/bin/env bash
# The real program follows the real clipboard: xclip offers a text, a PNG and an SVG in turn, the
# program captures each into its history list, and selecting a list entry puts that entry back onto
# the clipboard, where xclip reads it, without adding anything to the history.
#
# What the program captured is observed through the recall alone, so no test hook is needed: a click on
# the first list row (the one place a click hits whatever the font's row height) or an arrow key
# selects an entry, and the clipboard then holds that entry.
source "$(dirname "$0")/lib.sh" "$1"

MAIN='^Sarvento - Clipboard Display$'

e2e_setup
data="$E2E_TMP/data"
mkdir -p "$data"

# The history shown as a list that fills a 400 x 300 window at the top left; entries without a
# date/time stamp so that a text entry is the clipboard text itself. Four entries at most: one recall
# wrongly entered into the history would push the oldest entry out and shift every row.
e2e_history_list_settings 4

printf 'seed entry' >"$data/seed.txt"
printf 'Grüße aus Sarvento: 0x1F ff' >"$data/text.txt"
e2e_make_png "$data/picture.png"
cat >"$data/picture.svg" <<'EOF'
<svg xmlns="http://www.w3.org/2000/svg" width="40" height="30" viewBox="0 0 40 30"><rect width="40" height="30" fill="#22aa77"/><circle cx="20" cy="15" r="9" fill="#ee3333"/></svg>
EOF

TEXT_TARGETS='^(UTF8_STRING|STRING|TEXT|COMPOUND_TEXT|text/plain.*)$'

# --- the clipboard as xclip reads it ------------------------------------------------------------------
clipboard_is_text() { # FILE: the clipboard holds exactly this text
  e2e_clipboard_get UTF8_STRING "$E2E_TMP/out.txt" && cmp -s "$1" "$E2E_TMP/out.txt"
}
clipboard_is_png_of() { # FILE: the clipboard offers image/png with the pixels of this PNG, and no text
  local targets
  targets=$(e2e_clipboard_targets)
  grep -qxF image/png <<<"$targets" || return 1
  ! grep -qE "$TEXT_TARGETS" <<<"$targets" || return 1
  e2e_clipboard_get image/png "$E2E_TMP/out.png" || return 1
  [[ "$(e2e_png_pixels "$E2E_TMP/out.png" 2>/dev/null)" == "$(e2e_png_pixels "$1")" ]]
}
clipboard_is_svg() { # FILE: the clipboard offers exactly these SVG bytes as image/svg+xml, and no text
  local targets
  targets=$(e2e_clipboard_targets)
  grep -qxF image/svg+xml <<<"$targets" || return 1
  ! grep -qE "$TEXT_TARGETS" <<<"$targets" || return 1
  e2e_clipboard_get image/svg+xml "$E2E_TMP/out.svg" && cmp -s "$1" "$E2E_TMP/out.svg"
}
describe_clipboard() {
  printf 'targets: %s; text: %s' "$(e2e_clipboard_targets | tr '\n' ' ')" \
    "$(timeout 5 xclip -o -selection clipboard 2>/dev/null | head -c 80 || true)"
}
expect_clipboard() { # DESCRIPTION CHECK ARGS...
  local what=$1
  shift
  e2e_poll "$E2E_TIMEOUT" "$@" || e2e_fail "after $what the clipboard is not as expected ($(describe_clipboard))"
}

# --- the program's list ---------------------------------------------------------------------------------
click_first_row() { e2e_click "$main" 40 5; }
press() { xdotool key "$1"; }

# Offers FILE as TYPE through xclip once the window has settled, waits until the program has captured it
# (the list shows it: the window shows other pixels), then recalls the first entry, which takes the
# clipboard from xclip and so ends it. A recall before the program had read the offered content would
# end it unread.
offer_and_wait_for_capture() {
  local type=$1 file=$2
  e2e_window_settled "$main" "$E2E_TMP/before.ppm"
  e2e_clipboard_set "$type" "$file"
  e2e_wait_window_changes "$main" "$E2E_TMP/before.ppm" "the list to show the $type offered by xclip"
  click_first_row
  expect_clipboard "the recall of the first entry after capturing $type" clipboard_is_text "$data/seed.txt"
}

# --- run ------------------------------------------------------------------------------------------------
# The clipboard holds the seed text before the start: joining the viewer chain captures it as the first
# list entry.
e2e_clipboard_set UTF8_STRING "$data/seed.txt"
e2e_start_program
main=$(e2e_wait_window "$MAIN")
geometry=$(e2e_window_geometry "$main")
[[ "$geometry" == "0 0 400 300" ]] || e2e_fail "window geometry '$geometry', expected the stored '0 0 400 300'"

offer_and_wait_for_capture UTF8_STRING "$data/text.txt"
e2e_log "text captured"
offer_and_wait_for_capture image/png "$data/picture.png"
e2e_log "PNG captured"
offer_and_wait_for_capture image/svg+xml "$data/picture.svg"
e2e_log "SVG captured"

# The first row is selected and its entry on the clipboard. Walk down the list: each entry comes back as
# it was captured.
press Down
expect_clipboard "selecting the second entry" clipboard_is_text "$data/text.txt"
press Down
expect_clipboard "selecting the third entry (the PNG)" clipboard_is_png_of "$data/picture.png"
press Down
expect_clipboard "selecting the fourth entry (the SVG)" clipboard_is_svg "$data/picture.svg"
e2e_log "text, PNG and SVG recalled"

# Nothing of the recalls entered the history: the first entry is still the seed (a fifth entry would
# have pushed it out), and the last one is still the SVG (a recall would have appended after it).
press Home
expect_clipboard "selecting the first entry again" clipboard_is_text "$data/seed.txt"
press End
expect_clipboard "selecting the last entry" clipboard_is_svg "$data/picture.svg"
click_first_row
expect_clipboard "a second click on the first row" clipboard_is_text "$data/seed.txt"
press Down
expect_clipboard "selecting the second entry again" clipboard_is_text "$data/text.txt"
e2e_log "the recalls added nothing to the history"

e2e_stop_program TERM
[[ "$E2E_LAST_STATUS" == 0 ]] || e2e_fail "the program exited with status $E2E_LAST_STATUS after SIGTERM"
e2e_log "PASS"
