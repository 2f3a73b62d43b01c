#!/bin/sh
# Stands in for the real-time compiler in the tests: takes "-compile <job file>", reads the job
# with xmllint (so an unescaped job fails here) and writes an atlas picture and a compiled model
# into the job's atlas folder. FAKE_COMPILER_SLEEP makes it run that many seconds first;
# FAKE_COMPILER_KEEP_JOB names a file that receives a copy of the job.
[ "$#" -eq 2 ] && [ "$1" = "-compile" ] || exit 3
job="$2"
if [ -n "$FAKE_COMPILER_SLEEP" ]; then
    exec sleep "$FAKE_COMPILER_SLEEP"
fi
[ -n "$FAKE_COMPILER_KEEP_JOB" ] && cp "$job" "$FAKE_COMPILER_KEEP_JOB"
out=$(xmllint --xpath 'string(//General/Property[@Name="General:Output directory"]/@Value)' "$job") || exit 4
atlas=$(xmllint --xpath 'string(//Atlas/@Name)' "$job") || exit 4
tree=$(xmllint --xpath 'string(//Tree/Property[@Name="Tree:Filename"]/@Value)' "$job") || exit 4
out=${out#\*}
tree=${tree#\*}
[ -f "$tree" ] || exit 5
mkdir -p "$out$atlas" || exit 6
printf 'atlas of %s\n' "$tree" > "$out$atlas/$atlas.tga"
printf 'compiled %s\n' "$tree" > "$out$atlas/tree.vrt"
printf 'not a result\n' > "$out$atlas/log.txt"
exit 0
