#!/usr/bin/env bash
# The man page documents every key of the settings file, as the program itself lists them
# (`sarvento --list-settings`), and the option that lists them.
#   test_manpage_keys.sh SARVENTO MANPAGE
set -euo pipefail

binary=${1:?usage: $0 SARVENTO MANPAGE}
manpage=${2:?usage: $0 SARVENTO MANPAGE}

listed=$("$binary" --list-settings)
[[ -n $listed ]] || {
  echo "FAIL: --list-settings printed nothing" >&2
  exit 1
}
missing=0
count=0
while IFS=$'\t' read -r section key _; do
  count=$((count + 1))
  # A key is documented where a .BR line of the man page names it as a word.
  if ! grep -E '^\.BR ' "$manpage" | grep -qw -- "$key"; then
    echo "FAIL: the man page does not document [$section] $key" >&2
    missing=$((missing + 1))
  fi
done <<<"$listed"
grep -q -- '--list-settings' "$manpage" || grep -q -- '\\-\\-list\\-settings' "$manpage" || {
  echo "FAIL: the man page does not document --list-settings" >&2
  missing=$((missing + 1))
}
((missing == 0)) || exit 1
echo "the man page documents the $count keys the program lists"
