#!/bin/sh
# The take's file type as file managers read it: the package's MIME file joined to the shared
# MIME database in a scratch folder, then `gio info` on takes named .RAW, .raw and .Raw (the
# shared database types *.raw as a camera image) and on a take without that ending (by its magic).
#   take_mime_type.sh <packaging folder>
# Exit 77 (skipped) without update-mime-database, gio or the shared database.
set -eu
dir=$1
shared=/usr/share/mime/packages/freedesktop.org.xml
for tool in update-mime-database gio; do
  command -v $tool >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -f $shared ] || { echo "skipped: $shared is missing"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/mime/packages"
cp $shared "$work/mime/packages/"
cp "$dir/kinovara-take.xml" "$work/mime/packages/kinovara.xml"
update-mime-database "$work/mime" >/dev/null 2>&1 || { echo "update-mime-database failed"; exit 1; }
printf 'KINOTAKE\001\000\000\000' > "$work/take.RAW"
cp "$work/take.RAW" "$work/take.raw"
cp "$work/take.RAW" "$work/take.Raw"
cp "$work/take.RAW" "$work/take-without-ending"
status=0
for f in take.RAW take.raw take.Raw take-without-ending; do
  type=$(XDG_DATA_HOME="$work" XDG_DATA_DIRS="$work" gio info -a standard::content-type "$work/$f" 2>/dev/null |
         sed -n 's/^ *standard::content-type: //p')
  echo "$f: $type"
  [ "$type" = application/x-kinovara-take ] || status=1
done
exit $status
