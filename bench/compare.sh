#!/usr/bin/env bash
# wexelcut against the floor on the standard image (80 tracks of 16 sectors
# of 256 bytes): the same files first, then the median wall time of each
# over alternate runs and their ratio, against the floor linked dynamically
# and statically (as wexelcut is), the peak resident memory of each and
# what each reads in a run, the system calls of one run of each (with
# strace), and the reader's Google Benchmark cases. Then the cut of the
# chained image, CHAIN_MB megabytes (62) of junk records that every track
# entry leads into before the disk's own: its time, and what it reads
# against the file's size.
#   bash bench/compare.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
# The floor writes the texts as Shift-JIS bytes, as wexelcut does in the C
# locale.
export LC_ALL=C
runs=${1:-200}
dir=build-bench

cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DWEXELCUT_BUILD_BENCH=ON > /dev/null
cmake --build "$dir" -j 4 --target wexelcut wexelcut_floor wexelcut_floor_static run_cut make_image \
  reader_bench > /dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tool=$PWD/$dir/wexelcut
floor=$PWD/$dir/bench/wexelcut_floor
image=$work/standard.d88
"$dir/tests/make_image" "$image" > /dev/null
mkdir "$work/tool" "$work/floor"
(cd "$work/tool" && "$tool" "$image" > ../tool.out)
(cd "$work/floor" && "$floor" "$image" > ../floor.out)
cmp "$work/tool.out" "$work/floor.out"
diff -r "$work/tool" "$work/floor"
echo "same lines and files: $(ls "$work/tool" | wc -l) files"
echo "image: $(stat -c %s "$image") bytes"

"$dir/bench/run_cut" "$runs" "$image" "$work/tool" "$tool" "$work/floor" "$floor"
"$dir/bench/run_cut" "$runs" "$image" "$work/tool" "$tool" "$work/floor" "$floor"_static

if command -v strace > /dev/null; then
  for name in tool floor; do
    program=$tool
    [ "$name" = floor ] && program=$floor
    (cd "$work/$name" && strace -c -o "$work/$name.strace" "$program" "$image" > /dev/null)
    echo "system calls of one run, $(basename "$program"):"
    # Columns: % time, seconds, usecs/call, calls, [errors,] syscall.
    awk '$1 ~ /^[0-9.]+$/ && NF >= 5 { printf "  %-14s %6d\n", $NF, $4 }' \
      "$work/$name.strace" | sort -k2 -n -r
  done
else
  echo "(strace is not installed: no system call counts)"
fi

"$dir/bench/reader_bench"

chained=$work/chained.d88
"$dir/tests/make_image" --chained "$chained" "${CHAIN_MB:-62}"
mkdir "$work/chained"
(cd "$work/chained" && "$tool" "$chained" > /dev/null)
for name in $(ls "$work/tool"); do
  cmp "$work/tool/$name" "$work/chained/$name"
done
echo "chained image: the same files; $(du -k "$chained" | cut -f1) KiB of it on disk"
"$dir/bench/run_cut" 20 "$chained" "$work/chained" "$tool"
