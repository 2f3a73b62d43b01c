#!/bin/sh
# Sample custom exporter program: compresses the intermediate raw XML file <base>.xml into
# <base>.xmlz with gzip. Arguments: the compression level (-1 to -9), then the file.
# The result appears only when it is complete.
set -eu
if [ "$#" -ne 2 ]; then
    echo "usage: $0 -<level> <file.xml>" >&2
    exit 2
fi
level="$1"
in="$2"
out="${in%.xml}.xmlz"
trap 'rm -f -- "$out.partial"' EXIT
gzip -c -n "$level" -- "$in" > "$out.partial"
mv -f -- "$out.partial" "$out"
