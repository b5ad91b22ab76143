#!/usr/bin/env bash
# The saved place under a window manager, in Qt's device-independent pixels at every scale:
# - at QT_SCALE_FACTOR=2 (and, in test_wm_dpi.sh, at 192 dpi) a window stored at Left=100 Top=200
#   shows at 200,400 on the screen, is saved at 100,200 again, and stays there over restarts;
# - a place off the screen is brought onto it, a size larger than the screen clamped to it, and a
#   window resized to 1x1 keeps a usable minimum; a place on the screen stays as it was.
source "$(dirname "$0")/lib.sh" "$1"

MAIN='^Sarvento - Clipboard Display$'

e2e_setup
settings=$(e2e_settings_file)
e2e_start_wm

write_settings() {
  cat >"$settings" <<INI
[General]
FontName=Courier New
Left=$1
Top=$2
Width=$3
Height=$4
NoTitleBar=1
AlwaysOnTop=1
INI
}
stored() { sed -n "s/^$1=//p" "$settings" | tr -d '\r'; }
has_geometry() { [[ "$(e2e_window_geometry "$1")" == "$2" ]]; }

# start: starts the program and sets main to its window's id once openbox manages it.
start() {
  e2e_start_program
  main=$(e2e_wait_window "$MAIN")
  e2e_wait_until "$E2E_TIMEOUT" "openbox to manage the main window" e2e_managed "$main"
}

# --- scale factor 2: the place round-trips -------------------------------------------------------------
export QT_SCALE_FACTOR=2
write_settings 100 200 100 32
for round in 1 2 3; do
  start
  e2e_wait_until "$E2E_TIMEOUT" "round $round: the window at 200,400 (device pixels), 200 x 64" \
    has_geometry "$main" "200 400 200 64"
  e2e_stop_program TERM
  [[ "$(stored Left) $(stored Top) $(stored Width) $(stored Height)" == "100 200 100 32" ]] ||
    e2e_fail "round $round at scale 2: saved $(stored Left) $(stored Top) $(stored Width) $(stored Height), expected 100 200 100 32"
done
e2e_log "scale 2: the place and size round-trip over three starts"
unset QT_SCALE_FACTOR

# --- places that do not fit the screen ---------------------------------------------------------------
# check LEFT TOP WIDTH HEIGHT EXPECTED_GEOMETRY ("X Y WIDTH HEIGHT" on the 1024 x 768 screen)
check() {
  local expected=$5
  write_settings "$1" "$2" "$3" "$4"
  start
  e2e_wait_until "$E2E_TIMEOUT" "stored $1,$2 $3x$4: the window at $expected" has_geometry "$main" "$expected"
  e2e_stop_program TERM
  e2e_log "stored $1,$2 $3x$4: shown at $expected"
}
check 3000 2000 100 32 "924 736 100 32"
check -500 -300 2000 1500 "0 0 1024 768"
check 1000 100 100 32 "924 100 100 32"
check 300 200 180 60 "300 200 180 60"  # on the screen: unchanged
check 924 704 100 32 "924 704 100 32"  # the default place

# Resized to a single pixel by the window manager: the window keeps a usable minimum, and so does
# what is saved.
write_settings 300 200 100 32
start
xdotool windowsize "$main" 1 1
shrunk() { read -r _ _ w h < <(e2e_window_geometry "$1"); ((w < 100 || h < 32)); }
e2e_wait_until "$E2E_TIMEOUT" "the window made smaller" shrunk "$main"
read -r _ _ width height < <(e2e_window_geometry "$main")
e2e_stop_program TERM
((width >= 20 && height >= 8)) || e2e_fail "resized to 1x1 the window is ${width}x$height"
[[ "$(stored Width) $(stored Height)" == "$width $height" ]] ||
  e2e_fail "saved $(stored Width)x$(stored Height), the window was ${width}x$height"
e2e_log "resized to 1x1: the window stays ${width}x$height, and so it is saved"
