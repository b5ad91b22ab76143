#!/usr/bin/env bash
# With the history off (the default), neither the log nor the list shows, whatever the window's size:
# resized by the window manager, after a restart with the saved settings, and at scale factor 2. The
# pixels where the design puts the two boxes (the list at 60,16, the log at 56,76, in the window's own
# pixels) must show the label's plain background, without a box's frame or a highlighted entry.
source "$(dirname "$0")/lib.sh" "$1"
PIXELS=${2:?usage: $0 /path/to/sarvento /path/to/window_pixels}

MAIN='^Sarvento - Clipboard Display$'

e2e_setup
e2e_start_wm
printf 'hello 0x1F ff' >"$E2E_TMP/text"

# The number of colours within the rectangle X0,Y0-X1,Y1 (exclusive) of window ID's pixels.
colours_in() {
  local id=$1
  shift
  "$PIXELS" "$id" "$E2E_TMP/window.ppm" || return 1
  python3 - "$E2E_TMP/window.ppm" "$@" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
magic, size, _, pixels = data.split(b'\n', 3)
width, height = map(int, size.split())
x0, y0, x1, y1 = map(int, sys.argv[2:6])
seen = set()
for y in range(y0, min(y1, height)):
    row = pixels[y * width * 3:(y + 1) * width * 3]
    for x in range(x0, min(x1, width)):
        seen.add(row[x * 3:x * 3 + 3])
print(len(seen))
PY
}

has_size() { [[ "$(e2e_window_geometry "$1" | cut -d' ' -f3-)" == "$2 $3" ]]; }
# The boxes' area (below the text's first line) holds one colour only.
plain_area() { [[ "$(colours_in "$1" $((56 * $2)) $((30 * $2)) $((190 * $2)) $((140 * $2)))" == 1 ]]; }

# run SCALE: a first run (the About dialog first), resized to 500 x 150, then a restart.
run() {
  local scale=$1 main
  rm -f "$(e2e_settings_file)"
  export QT_SCALE_FACTOR=$scale
  e2e_start_program
  local about
  about=$(e2e_wait_window '^About Sarvento$')
  e2e_wait_until "$E2E_TIMEOUT" "openbox to manage the About dialog" e2e_managed "$about"
  xdotool windowactivate --sync "$about" key Escape 2>/dev/null || true
  main=$(e2e_wait_window "$MAIN")
  e2e_wait_until "$E2E_TIMEOUT" "openbox to manage the main window" e2e_managed "$main"
  e2e_clipboard_set UTF8_STRING "$E2E_TMP/text"
  xdotool windowsize "$main" $((500 * scale)) $((150 * scale))
  e2e_wait_until "$E2E_TIMEOUT" "the window resized" has_size "$main" $((500 * scale)) $((150 * scale))
  e2e_wait_until 10 "scale $scale: the history boxes' area plain (the boxes hidden)" plain_area "$main" "$scale"
  e2e_stop_program TERM

  e2e_start_program
  main=$(e2e_wait_window "$MAIN")
  e2e_wait_until "$E2E_TIMEOUT" "openbox to manage the main window" e2e_managed "$main"
  e2e_wait_until "$E2E_TIMEOUT" "the saved size" has_size "$main" $((500 * scale)) $((150 * scale))
  e2e_wait_until 10 "scale $scale, restarted: the history boxes' area plain" plain_area "$main" "$scale"
  e2e_stop_program TERM
  e2e_log "scale $scale: no history box shows with the history off"
}

run 1
run 2
