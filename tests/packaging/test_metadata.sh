#!/usr/bin/env bash
# The packaging metadata of the source tree, checked without building a package: one version
# everywhere the program's version shows (CMake's project version is the one the About dialog shows),
# one application id for the desktop entry and the AppStream metadata, and files their validators
# accept.
#   test_metadata.sh SOURCE_DIR PROJECT_VERSION
set -euo pipefail

src=${1:?usage: $0 SOURCE_DIR PROJECT_VERSION}
version=${2:?usage: $0 SOURCE_DIR PROJECT_VERSION}
failures=0
fail() {
  printf 'FAIL: %s\n' "$*" >&2
  failures=$((failures + 1))
}
for tool in dpkg-parsechangelog appstreamcli desktop-file-validate man python3; do
  command -v "$tool" >/dev/null 2>&1 || {
    echo "FAIL: missing tool: $tool (scripts/install-deps installs it)" >&2
    exit 1
  }
done

id=io.github.sarvento.Sarvento
desktop=$src/packaging/$id.desktop
metainfo=$src/packaging/$id.metainfo.xml
manpage=$src/packaging/sarvento.1

# --- one version -------------------------------------------------------------------------------------
changelog_version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
# The newest release is the first one listed; the man page's footer names the version it describes.
read -r metainfo_id launchable release_version < <(python3 - "$metainfo" <<'PY'
import sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
release = root.find('releases/release')
print(root.findtext('id'), root.findtext("launchable[@type='desktop-id']"),
      release.get('version') if release is not None else '-')
PY
)
man_version=$(sed -n 's/^\.TH [^ ]* [^ ]* "[^"]*" "Sarvento \([^"]*\)".*/\1/p' "$manpage")
for pair in "debian/changelog:$changelog_version" "metainfo release:$release_version" \
  "man page:$man_version"; do
  [[ "${pair##*:}" == "$version" ]] ||
    fail "${pair%:*} carries version '${pair##*:}', the program is $version"
done

# --- one id ------------------------------------------------------------------------------------------
[[ "$metainfo_id" == "$id" ]] || fail "metainfo id is '$metainfo_id', expected '$id'"
[[ "$launchable" == "$id.desktop" ]] ||
  fail "metainfo launchable is '$launchable', expected the desktop entry '$id.desktop'"
# Wayland compositors match the window to its desktop entry by this name.
grep -qF "setDesktopFileName(QStringLiteral(\"$id\"))" "$src/src/app/Sarvento.cpp" ||
  fail "the program does not name its desktop entry '$id'"
# Docks on X11 tie a window to its desktop entry by the window's class, which is the application name.
wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
[[ -n "$wm_class" ]] || fail "the desktop entry has no StartupWMClass"
grep -qF "setApplicationName(QStringLiteral(\"$wm_class\"))" "$src/src/app/Sarvento.cpp" ||
  fail "StartupWMClass '$wm_class' is not the application name the program sets (its window class)"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[[ -f "$src/packaging/$icon.svg" ]] || fail "the desktop entry's icon '$icon' is not packaging/$icon.svg"

# --- validators --------------------------------------------------------------------------------------
out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $out"
if ! out=$(desktop-file-validate "$desktop" 2>&1); then
  fail "desktop-file-validate: $out"
elif [[ -n "$out" ]]; then
  fail "desktop-file-validate warns: $out"
fi
# man reports troff's complaints (unknown macros, bad escapes, lines it cannot fit) as warnings.
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$manpage" 2>&1 >/dev/null) ||
  fail "man could not format sarvento.1"
[[ -z "$warnings" ]] || fail "sarvento.1 has warnings: $warnings"

((failures == 0)) || exit 1
echo "PASS: version $version, id $id"
