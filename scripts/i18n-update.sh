#!/usr/bin/env bash
# Refreshes the translation catalogues from the sources (code and forms under src/): new texts are
# added as unfinished entries, texts no longer in the sources are dropped, finished ones are kept.
#   scripts/i18n-update.sh          updates translations/kinovara_*.ts in place
#   scripts/i18n-update.sh DIR      updates copies in DIR and leaves the committed files alone
# LUPDATE names the lupdate program (default: lupdate on PATH).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
lupdate="${LUPDATE:-lupdate}"
out="${1:-$root/translations}"
mkdir -p "$out"
for lang in en ja; do
  ts="kinovara_$lang.ts"
  if [ "$out" != "$root/translations" ]; then
    if [ -f "$root/translations/$ts" ]; then
      cp "$root/translations/$ts" "$out/$ts"
    else
      rm -f "$out/$ts"
    fi
  fi
  "$lupdate" -silent -no-obsolete -locations none -source-language zh_CN -target-language "$lang" \
    "$root/src" -ts "$out/$ts"
done
