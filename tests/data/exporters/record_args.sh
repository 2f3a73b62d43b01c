#!/bin/sh
# Stand-in for an outside exporter program in the tests. The last argument is the intermediate
# raw XML file <base>.xml. Writes every argument on a line of its own to <base>.args, copies the
# intermediate file to <base>.<ext>, then ends as the options before the file ask:
#   --ext E     the target extension (default "out")
#   --exit N    exit code N after writing
#   --crash     killed by a signal after writing
#   --sleep S   sleeps S seconds first (the process is then sleep itself)
for last; do :; done
base="${last%.xml}"
for arg; do printf '%s\n' "$arg"; done > "$base.args"
ext=out
code=0
crash=no
while [ "$#" -gt 1 ]; do
    case "$1" in
        --ext) ext="$2"; shift ;;
        --exit) code="$2"; shift ;;
        --crash) crash=yes ;;
        --sleep) exec sleep "$2" ;;
    esac
    shift
done
cp -- "$last" "$base.$ext"
if [ "$crash" = yes ]; then
    kill -SEGV $$
fi
exit "$code"
