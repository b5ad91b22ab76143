#!/usr/bin/env bash
# Figures 1, 2, 3 (event-loop stalls, also while an owner stays silent) and 7: the program of
# BUILD_DIR, built with SARVENTO_TRACE, under a private X server with xclip (and, for the silent owner,
# the end-to-end tests' clipboard_peer) as the clipboard's owner. Extra arguments go to bench/capture.py
# (e.g. --only startup, --only silent, --sizes 1024,1048576, --reps 5).
#   bash bench/capture.sh BUILD_DIR [capture.py options]
build_dir=$(cd "${1:?usage: $0 BUILD_DIR [options]}" && pwd)
shift
bench_src=$(cd "$(dirname "$0")" && pwd)
# The end-to-end tests' helpers: private X server, home and configuration directory, cleanup on exit.
source "$bench_src/../tests/e2e/lib.sh" "$build_dir/sarvento"
e2e_setup
if ! grep -q '^SARVENTO_TRACE:BOOL=ON' "$build_dir/CMakeCache.txt"; then
  e2e_fail "$build_dir is not a trace build: configure it with -DSARVENTO_TRACE=ON (make bench does)"
fi
python3 "$bench_src/capture.py" --program "$build_dir/sarvento" --tools "$build_dir/bench/tools" \
  --config "$XDG_CONFIG_HOME" --tmp "$E2E_TMP" "$@"
