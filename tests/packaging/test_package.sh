#!/usr/bin/env bash
# The Debian package that `make package` built, read with dpkg-deb and nothing installed on the
# machine: the files a desktop needs are inside and nothing goes into users' autostart, lintian finds
# no errors, the metadata validates, and the program unpacked from the package starts under Xvfb with
# its first-run About dialog.
#   test_package.sh DIR_WITH_THE_DEB
set -euo pipefail

dir=${1:?usage: $0 DIR_WITH_THE_DEB}
here=$(cd "$(dirname "$0")" && pwd)
unpacked=$(mktemp -d "${TMPDIR:-/tmp}/sarvento-package.XXXXXX")
# lib.sh wants the program's path when it is sourced; it is there once the package is unpacked.
source "$here/../e2e/lib.sh" "$unpacked/usr/bin/sarvento"
e2e_require dpkg-deb dpkg-parsechangelog lintian appstreamcli desktop-file-validate
trap 'rm -rf "$unpacked"' EXIT

version=$(dpkg-parsechangelog -l "$here/../../debian/changelog" -S Version)
deb=$dir/sarvento_${version}_$(dpkg --print-architecture).deb
[[ -f "$deb" ]] || e2e_fail "no package at $deb (make package builds it)"
e2e_log "checking $deb"

# --- contents ----------------------------------------------------------------------------------------
id=io.github.sarvento.Sarvento
contents=$(dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's|^\./|/|')
for file in /usr/bin/sarvento "/usr/share/applications/$id.desktop" "/usr/share/metainfo/$id.metainfo.xml" \
  /usr/share/icons/hicolor/scalable/apps/sarvento.svg /usr/share/icons/hicolor/16x16/apps/sarvento.png \
  /usr/share/icons/hicolor/128x128/apps/sarvento.png /usr/share/man/man1/sarvento.1.gz \
  /usr/share/doc/sarvento/copyright; do
  grep -qxF "$file" <<<"$contents" || e2e_fail "the package lacks $file"
done
if grep -E '^/etc/xdg/autostart/|/autostart/' <<<"$contents"; then
  e2e_fail "the package puts a file into autostart"
fi
depends=$(dpkg-deb -f "$deb" Depends)
for dependency in fonts-liberation2 libqt6widgets6 libqt6svg6; do
  grep -qE "(^|, )$dependency( |,|$)" <<<"$depends" || e2e_fail "Depends lacks $dependency: $depends"
done
[[ "$(dpkg-deb -f "$deb" Version)" == "$version" ]] || e2e_fail "the package's version is not $version"

# --- lintian and the validators ----------------------------------------------------------------------
lintian_out=$(lintian --fail-on error "$deb" 2>&1) || e2e_fail "lintian reports errors:
$lintian_out"
[[ -z "$lintian_out" ]] || e2e_log "lintian (no errors):
$lintian_out"
dpkg-deb -x "$deb" "$unpacked"
out=$(appstreamcli validate --no-net "$unpacked/usr/share/metainfo/$id.metainfo.xml" 2>&1) ||
  e2e_fail "appstreamcli validate: $out"
out=$(desktop-file-validate "$unpacked/usr/share/applications/$id.desktop" 2>&1) ||
  e2e_fail "desktop-file-validate: $out"
gzip -t "$unpacked/usr/share/man/man1/sarvento.1.gz" || e2e_fail "the man page is not gzip-compressed"

# --- the packaged program ----------------------------------------------------------------------------
e2e_setup
trap 'rm -rf "$unpacked"; e2e_cleanup' EXIT
e2e_start_program
about=$(e2e_wait_window '^About Sarvento$')
e2e_log "the packaged program shows its About dialog, window $about"
# The dialog may close, and its window go, on the key press; the key release's error is no failure.
xdotool key --window "$about" Return 2>/dev/null || true
e2e_wait_window_gone '^About Sarvento$'
e2e_wait_window '^Sarvento - Clipboard Display$' >/dev/null
e2e_stop_program TERM
[[ "$E2E_LAST_STATUS" == 0 ]] || e2e_fail "the program exited with status $E2E_LAST_STATUS after SIGTERM"
[[ -f "$(e2e_settings_file)" ]] || e2e_fail "SIGTERM did not save the settings"
e2e_log "PASS"
