#!/usr/bin/env bash
# At 192 dpi (the X server's and Xft.dpi, as a desktop with a high-resolution screen sets them), Qt
# scales by 2: a window stored at Left=400 Top=300 shows at 800,600 on the screen and is saved at
# 400,300 again, start after start.
source "$(dirname "$0")/lib.sh" "$1"

MAIN='^Sarvento - Clipboard Display$'

E2E_XVFB_ARGS="-dpi 192" e2e_setup
# What xrdb would load: Qt takes the scale from Xft.dpi in the root's resources.
xprop -root -format RESOURCE_MANAGER 8s -set RESOURCE_MANAGER $'Xft.dpi:\t192\n'
settings=$(e2e_settings_file)
cat >"$settings" <<'INI'
[General]
FontName=Courier New
Left=400
Top=300
Width=100
Height=32
NoTitleBar=1
INI
stored() { sed -n "s/^$1=//p" "$settings" | tr -d '\r'; }
has_geometry() { [[ "$(e2e_window_geometry "$1")" == "$2" ]]; }
e2e_start_wm
for round in 1 2 3; do
  e2e_start_program
  main=$(e2e_wait_window "$MAIN")
  e2e_wait_until "$E2E_TIMEOUT" "openbox to manage the main window" e2e_managed "$main"
  e2e_wait_until "$E2E_TIMEOUT" "round $round: the window at 800,600 (device pixels), 200 x 64" \
    has_geometry "$main" "800 600 200 64"
  e2e_stop_program TERM
  [[ "$(stored Left) $(stored Top) $(stored Width) $(stored Height)" == "400 300 100 32" ]] ||
    e2e_fail "round $round at 192 dpi: saved $(stored Left) $(stored Top) $(stored Width) $(stored Height), expected 400 300 100 32"
done
e2e_log "192 dpi: the place and size round-trip over three starts"
