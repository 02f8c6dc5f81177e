#!/bin/sh
# Validates against the GPX 1.1 schema every GPX file that the tests of another system (the
# Windows build under wine, the WebAssembly build under Node) kept, since xmllint runs on
# the build machine only.
set -eu
schema="$1"
folder="$2"
[ -f "$schema" ] || { echo "the GPX schema $schema is missing" >&2; exit 1; }
command -v xmllint >/dev/null 2>&1 || { echo "xmllint is missing (libxml2-utils)" >&2; exit 1; }
set -- "$folder"/*.gpx
[ -e "$1" ] || { echo "no GPX file was kept in $folder" >&2; exit 1; }
if ! report="$(xmllint --noout --schema "$schema" "$@" 2>&1)"; then
  printf '%s\n' "$report" | grep -v ' validates$' >&2
  exit 1
fi
echo "$# GPX files valid"
