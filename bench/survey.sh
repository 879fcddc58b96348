#!/usr/bin/env bash
# d88info's listing of the flood layout (65,535 headers that an
# open-addressed table once hashed into one band) and of the plain chain
# of the same records, and of 164 walks each a long run of listed records
# then one new: the median wall time and the peak resident memory of
# each, as run_cut measures them.
#   bash bench/survey.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-20}
dir=build-bench

cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DWEXELCUT_BUILD_BENCH=ON > /dev/null
cmake --build "$dir" -j 4 --target d88info run_cut make_layouts > /dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$dir/bench/make_layouts" "$work"
for layout in flood plain runs; do
  echo "== d88info on $layout.d88 ($(stat -c %s "$work/$layout.d88") bytes)"
  "$dir/bench/run_cut" "$runs" "$work/$layout.d88" "$work" "$PWD/$dir/d88info"
done
