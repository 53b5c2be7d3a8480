#!/usr/bin/env bash
# Lists every function in a source tree longer than the limit (default 120 lines, counted from the
# line of its name to its closing brace, as Universal Ctags gives them) and fails when there is one.
# Tables of data may be longer: name them in the allow-list, one "path function" a line, the path
# relative to the tree's parent (e.g. "src/core/tables/Foo.cpp fooTable").
#   scripts/function-length.sh [tree (default src)] [limit] [allow-list]
#   scripts/function-length.sh --selftest     checks the check on a small tree of known lengths
# Exit 0: none too long; 1: some too long; 77: Universal Ctags is not installed (skipped).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

# A function named $1 of $2 lines in all (its name's line to its closing brace).
function_of() {
  printf 'int %s(int x)\n{\n' "$1"
  for ((i = 0; i < $2 - 4; ++i)); do printf '    x += %d;\n' "$i"; done
  printf '    return x;\n}\n\n'
}

if [ "${1:-}" = "--selftest" ]; then
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/src/lib"
  { function_of atLimit 120; function_of overLimit 121; function_of table 300; } >"$work/src/lib/a.cpp"
  { echo '#pragma once'; printf 'inline '; function_of inHeader 125; } >"$work/src/lib/b.h"
  printf 'struct S {\n'"$(function_of member 130 | sed 's/%/%%/g')"'\n};\n' >"$work/src/lib/c.cpp"
  echo "src/lib/a.cpp table  # a table of data" >"$work/allow"
  set +e
  out="$("$0" "$work/src" 120 "$work/allow")"
  rc=$?
  set -e
  [ "$rc" -eq 77 ] && { echo "$out"; exit 77; }
  expected="src/lib/a.cpp:122: overLimit is 121 lines long (limit 120)
src/lib/a.cpp:244: table, 300 lines (allowed: a table of data)
src/lib/b.h:2: inHeader is 125 lines long (limit 120)
src/lib/c.cpp:2: member is 130 lines long (limit 120)
3 function(s) over 120 lines: split them into named steps"
  if [ "$rc" -ne 1 ] || [ "$(printf '%s\n' "$out" | sort)" != "$(printf '%s\n' "$expected" | sort)" ]; then
    printf 'function length self-test failed (exit %s); expected:\n%s\ngot:\n%s\n' "$rc" "$expected" "$out"
    exit 1
  fi
  echo "function length self-test: every long function reported, nothing else"
  exit 0
fi
tree="${1:-$here/../src}"
limit="${2:-120}"
allow="${3:-$here/function-length.allow}"

if ! command -v ctags >/dev/null 2>&1 || ! ctags --version 2>/dev/null | grep -q "Universal Ctags"; then
  echo "function length check skipped: Universal Ctags (package universal-ctags) is not installed"
  exit 77
fi
[ -d "$tree" ] || { echo "no such tree: $tree" >&2; exit 2; }

base="$(cd "$tree/.." && pwd)"
name="$(basename "$(cd "$tree" && pwd)")"
cd "$base"
# Functions (definitions) of C and C++ files, with their first and last lines.
tags="$(ctags -R --languages=C,C++ --langmap=C++:+.h --kinds-C=f --kinds-C++=f --fields=+ne -o - "$name")"

allowed="$(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$allow" 2>/dev/null || true)"
printf '%s\n' "$tags" | awk -F'\t' -v limit="$limit" -v allowed="$allowed" '
BEGIN {
  n = split(allowed, lines, "\n")
  for (i = 1; i <= n; ++i) {
    split(lines[i], f, /[[:space:]]+/)
    ok[f[1] " " f[2]] = 1
  }
}
{
  line = ""; end = ""; kind = ""
  for (i = 4; i <= NF; ++i) {
    if ($i ~ /^line:/) line = substr($i, 6)
    else if ($i ~ /^end:/) end = substr($i, 5)
    else if ($i == "f" || $i == "kind:function") kind = "f"
  }
  if (kind != "f" || line == "" || end == "") next
  length_ = end - line + 1
  if (length_ <= limit) next
  if (($2 " " $1) in ok) { printf "%s:%s: %s, %d lines (allowed: a table of data)\n", $2, line, $1, length_; next }
  printf "%s:%s: %s is %d lines long (limit %d)\n", $2, line, $1, length_, limit
  ++over
}
END {
  if (over) { printf "%d function(s) over %d lines: split them into named steps\n", over, limit; exit 1 }
  printf "no function over %d lines\n", limit
}'
