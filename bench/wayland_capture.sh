#!/usr/bin/env bash
# Figure 9 (and its event-loop stalls): the program of BUILD_DIR, built with SARVENTO_TRACE, under a
# private headless sway (no Xwayland, so the window is a native one) with wl-copy as the clipboard's
# owner and the clipboard followed through data-control. Skipped, with a note, where sway is missing.
# Extra arguments go to bench/wayland_capture.py (e.g. --size 1048576, --reps 5).
#   bash bench/wayland_capture.sh BUILD_DIR [options]
build_dir=$(cd "${1:?usage: $0 BUILD_DIR [options]}" && pwd)
shift
bench_src=$(cd "$(dirname "$0")" && pwd)
if ! command -v sway >/dev/null 2>&1; then
  echo "wayland_capture.sh: sway is not installed; the Wayland figure is skipped" >&2
  exit 0
fi
# The Wayland end-to-end tests' helpers: private sway, its user when run as root, cleanup on exit.
# shellcheck source=tests/e2e/wayland_lib.sh
source "$bench_src/../tests/e2e/wayland_lib.sh" "$build_dir/sarvento"
if ! grep -q '^SARVENTO_TRACE:BOOL=ON' "$build_dir/CMakeCache.txt"; then
  e2e_fail "$build_dir is not a trace build: configure it with -DSARVENTO_TRACE=ON (make bench does)"
fi
wl_setup off
# The scripts go where the session's user may list the directory, as Python's import does.
cp "$bench_src/wayland_capture.py" "$bench_src/capture.py" "$E2E_TMP/out/"
wl_give "$E2E_TMP/out/wayland_capture.py" "$E2E_TMP/out/capture.py"
# Run as the session's user, which writes the figure lines to its own file; they are passed on here.
figures="$E2E_TMP/out/figures"
wl_run env XDG_SESSION_TYPE=wayland SARVENTO_FIGURES="$figures" python3 "$E2E_TMP/out/wayland_capture.py" --program "$build_dir/sarvento" \
  --config "$E2E_TMP/config" --tmp "$E2E_TMP/out" "$@"
status=$?
if [[ -n "${SARVENTO_FIGURES:-}" && -f "$figures" ]]; then
  cat "$figures" >>"$SARVENTO_FIGURES"
fi
exit "$status"
