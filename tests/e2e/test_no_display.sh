#!/usr/bin/env bash
# Started without any display and without a platform chosen, the program says plainly that it needs a
# graphical desktop session and ends with status 1, instead of Qt's abort.
set -euo pipefail
program=${1:?usage: $0 /path/to/sarvento}
[[ -x "$program" ]] || { echo "FAIL: no program at $program" >&2; exit 1; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/sarvento-nodisplay.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$tmp" XDG_CONFIG_HOME="$tmp/config" \
  XDG_RUNTIME_DIR="$tmp" timeout 30 "$program" >"$tmp/out" 2>"$tmp/err" || status=$?
[[ "$status" == 1 ]] || { echo "FAIL: exit status $status, expected 1; stderr: $(cat "$tmp/err")" >&2; exit 1; }
grep -qF 'Sarvento needs a graphical desktop session (no X11 or Wayland display found).' "$tmp/err" ||
  { echo "FAIL: no plain message on stderr: $(cat "$tmp/err")" >&2; exit 1; }
[[ ! -e "$tmp/config/sarvento.ini" ]] || { echo "FAIL: a settings file was written" >&2; exit 1; }
echo "no display: plain message, status 1"
