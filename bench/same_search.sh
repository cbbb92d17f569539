#!/bin/bash
# Runs two quennar binaries on a list of corpus files and reports every file
# whose full output differs: verdict, model, and the statistics of
# -output_level=2 (decisions, conflicts, restarts, theory calls and
# conflict sizes). CPU-time lines are left out of the comparison. A file on
# which either binary times out is reported as skipped.
#
# usage: bench/same_search.sh OLD NEW LIST [JOBS] [TIMEOUT]
#   LIST holds paths relative to ../shared/bench/qn (or absolute), one a
#   line; files under QF_LIA/ run with -cw as well.
set -u
if [ "${1:-}" = "--one" ]; then
    # --one BIN FILE DEST: one run, output without the CPU-time lines.
    bin=$2 f=$3 dest=$4 opt=""
    case $f in QF_LIA/* | */QF_LIA/*) opt="-cw" ;; esac
    path=$f
    [ "${f#/}" = "$f" ] && path=$ROOT/$f
    timeout -s KILL "$LIMIT" "$bin" $opt -output_level=2 "$path" > "$dest.raw" 2>&1
    echo $? > "$dest.rc"
    grep -v -e '^# User time' -e '^# System time' -e '^# Total time' -e 'time used' "$dest.raw" > "$dest.txt"
    exit 0
fi

old=$1 new=$2 list=$3 jobs=${4:-3}
export LIMIT=${5:-20}
export ROOT=${QN_BENCH:-$(cd "$(dirname "$0")/../.." && pwd)/shared/bench/qn}
self=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

grep -v '^$' "$list" | awk '{print NR, $1}' > "$out/files"
while read -r n f; do
    echo "$self --one $old $f $out/$n.old"
    echo "$self --one $new $f $out/$n.new"
done < "$out/files" | xargs -P "$jobs" -L 1 bash

same=0 differ=0 skipped=0
while read -r n f; do
    ro=$(cat "$out/$n.old.rc") rn=$(cat "$out/$n.new.rc")
    if [ "$ro" = 137 ] || [ "$rn" = 137 ]; then
        skipped=$((skipped + 1))
        echo "skipped (timeout): $f"
    elif [ "$ro" = "$rn" ] && cmp -s "$out/$n.old.txt" "$out/$n.new.txt"; then
        same=$((same + 1))
    else
        differ=$((differ + 1))
        echo "DIFFERS: $f (exit $ro / $rn)"
        diff "$out/$n.old.txt" "$out/$n.new.txt" | head -10
    fi
done < "$out/files"
echo "same: $same  differ: $differ  skipped: $skipped"
[ "$differ" = 0 ]
