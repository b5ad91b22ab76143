#!/usr/bin/env bash
# Another program's text with NUL and other control bytes in it is taken whole: xclip offers it, the
# program captures it into its history list, and selecting the entry puts every byte back onto the
# clipboard, where xclip reads it.
source "$(dirname "$0")/lib.sh" "$1"

MAIN='^Sarvento - Clipboard Display$'

e2e_setup
data="$E2E_TMP/data"
mkdir -p "$data"
e2e_history_list_settings 4

printf 'seed entry' >"$data/seed.txt"
printf 'NUL[\0]SOH[\001]ESC[\033]DEL[\177]TAB[\t]end\0' >"$data/nul.txt"

clipboard_is_text() { # FILE: the clipboard holds exactly this text
  e2e_clipboard_get UTF8_STRING "$E2E_TMP/out.txt" && cmp -s "$1" "$E2E_TMP/out.txt"
}
expect_clipboard() { # DESCRIPTION FILE
  e2e_poll "$E2E_TIMEOUT" clipboard_is_text "$2" ||
    e2e_fail "after $1 the clipboard holds $(od -An -c "$E2E_TMP/out.txt" | tr -s ' \n' ' ')"
}

e2e_start_program
main=$(e2e_wait_window "$MAIN")

# Each text is offered by an xclip once the window has settled, and counts as captured once the list
# shows it (the window shows other pixels). A click that recalled the seed before the program had read
# the offered text would take the clipboard from xclip and so end the text unread.
e2e_window_settled "$main" "$E2E_TMP/empty.ppm"
e2e_clipboard_set UTF8_STRING "$data/seed.txt"
e2e_wait_window_changes "$main" "$E2E_TMP/empty.ppm" "the list to show the seed"
e2e_window_settled "$main" "$E2E_TMP/seed.ppm"
e2e_clipboard_set UTF8_STRING "$data/nul.txt"
e2e_wait_window_changes "$main" "$E2E_TMP/seed.ppm" "the list to show the text with NUL bytes"

# A click on the first row recalls the seed.
e2e_click "$main" 40 5
expect_clipboard "the recall of the seed" "$data/seed.txt"

xdotool key Down
expect_clipboard "selecting the text with NUL bytes" "$data/nul.txt"
e2e_log "the text with NUL bytes came back whole ($(wc -c <"$data/nul.txt") bytes)"
