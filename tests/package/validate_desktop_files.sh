#!/bin/sh
# desktop-file-validate and appstreamcli validate over the package's desktop files:
#   validate_desktop_files.sh <packaging folder>
# Exit 77 (skipped) when either validator is missing.
set -eu
dir=$1
command -v desktop-file-validate >/dev/null 2>&1 || { echo "skipped: desktop-file-validate is not installed"; exit 77; }
command -v appstreamcli >/dev/null 2>&1 || { echo "skipped: appstreamcli is not installed"; exit 77; }
desktop-file-validate "$dir/kinovara.desktop"
appstreamcli validate --no-net "$dir/com.kinovara.Kinovara.metainfo.xml"
command -v xmllint >/dev/null 2>&1 && xmllint --noout "$dir/kinovara-take.xml"
echo "desktop entry and AppStream file valid"
