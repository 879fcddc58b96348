#!/usr/bin/env bash
# d88get against mcopy -s from Debian's mtools, taking the same files out
# of the same FAT12 disk (a D88 image for d88get, its sectors written out
# raw for mcopy): the same files and dates first, then the median wall
# time of each over alternate runs and their ratio, the peak resident
# memory of each, and what each reads in a run against the image's size.
# Each run writes into an empty directory, as a user takes a disk's files
# out; what the run before it wrote is removed first, untimed.
#   bash bench/compare_get.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C TZ=UTC MTOOLS_NO_VFAT=1
runs=${1:-200}
dir=build-bench

command -v mcopy > /dev/null || { echo "mcopy is not installed (Debian: mtools)" >&2; exit 1; }
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DWEXELCUT_BUILD_BENCH=ON > /dev/null
cmake --build "$dir" -j 4 --target d88get run_cut make_fat_image > /dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tool=$PWD/$dir/d88get
"$dir/bench/make_fat_image" "$work/disk.d88" "$work/disk.img"
mkdir "$work/d88get" "$work/mcopy"
(cd "$work/d88get" && "$tool" ../disk.d88)
(cd "$work/mcopy" && mcopy -s -m -i ../disk.img '::*' .)
diff -r "$work/d88get" "$work/mcopy"
diff <(cd "$work/d88get" && find . -type f -printf '%p %T@\n' | sort) \
  <(cd "$work/mcopy" && find . -type f -printf '%p %T@\n' | sort)
echo "same files and dates: $(find "$work/d88get" -type f | wc -l) files in $(find "$work/d88get" -mindepth 1 -type d | wc -l) directories"
echo "images: $(stat -c %s "$work/disk.d88") bytes (D88), $(stat -c %s "$work/disk.img") bytes (raw)"

"$dir/bench/run_cut" --fresh "$runs" "$work/disk.d88" "$work/d88get" "$tool {}" \
  "$work/mcopy" "mcopy -s -m -i $work/disk.img ::* ."
