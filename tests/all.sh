#!/usr/bin/env bash
# Builds and runs every test suite: natively with g++ and with clang++, with
# AddressSanitizer and UndefinedBehaviorSanitizer, the 32-bit Windows build
# under Wine (its unit tests as a Windows program, and the end-to-end tests
# against the .exe files), a bounded run of each fuzzer, and the analysers.
# Name suites to run only those: gcc, clang, sanitize, windows, fuzz,
# analyse. FUZZ_SECONDS sets each fuzzer's run (60).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-4}
if [ "$#" -gt 0 ]; then suites=("$@"); else suites=(gcc clang sanitize windows fuzz analyse); fi

native() {
  local dir=$1 compiler=$2
  shift 2
  cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER="$compiler" -DWEXELCUT_WERROR=ON "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

windows() {
  local dir=build-win32
  cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DWEXELCUT_WERROR=ON
  cmake --build "$dir" -j "$jobs"

  # Wine of its own, quiet and non-interactive. The first run in a new
  # prefix starts services that keep its standard streams open: start them
  # here, with output to a file, under one server kept for the whole suite.
  export WINEPREFIX=$PWD/$dir/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
  mkdir -p "$WINEPREFIX"
  wineserver -p
  trap 'wineserver -k || true' EXIT
  wineboot -i > "$dir/wineboot.log" 2>&1

  ctest --test-dir "$dir" --output-on-failure -j "$jobs"

  # The end-to-end tests are POSIX programs: a native build of them runs
  # the Windows tool through wine.
  cmake -S . -B "$dir-e2e" -DWEXELCUT_WERROR=ON \
    -DWEXELCUT_E2E_TOOL="$PWD/$dir/wexelcut.exe" -DD88INFO_E2E_TOOL="$PWD/$dir/d88info.exe" \
    -DWEXELCUT_E2E_LAUNCHER=wine
  cmake --build "$dir-e2e" -j "$jobs" --target wexelcut_e2e_tests d88info_e2e_tests
  ctest --test-dir "$dir-e2e" --output-on-failure -j "$jobs" -R '^e2e:'

  wineserver -k || true
  trap - EXIT
}

# Each fuzzer from the seed corpus that make_image writes, into a corpus of
# its own; any finding fails the run and leaves its input in the build
# folder. D88 inputs need room for a whole image.
fuzz() {
  local dir=$PWD/build-fuzz seconds=${FUZZ_SECONDS:-60}
  cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DWEXELCUT_FUZZ=ON -DWEXELCUT_WERROR=ON
  cmake --build "$dir" -j "$jobs" --target reader_fuzz wexelcut_fuzz d88info_fuzz make_image
  rm -rf "$dir/seed" && mkdir -p "$dir/seed"
  "$dir/tests/make_image" --corpus "$dir/seed"
  for target in reader wexelcut d88info; do
    mkdir -p "$dir/corpus/$target"
    "$dir/fuzz/${target}_fuzz" -max_len=400000 -max_total_time="$seconds" -timeout=30 \
      -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$dir/${target}-" \
      "$dir/corpus/$target" "$dir/seed" 2>&1 | grep -E '^(#[0-9]+.*(INITED|DONE)|Done|stat::|==|SUMMARY)'
    echo "fuzz: $target: no finding"
  done
}

# clang-tidy and cppcheck with no findings, and the sources as clang-format
# lays them out. The fuzz build's compile commands cover every source.
analyse() {
  local dir=build-analyse
  cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
    -DWEXELCUT_FUZZ=ON -DWEXELCUT_BUILD_BENCH=ON > /dev/null
  local sources
  sources=$(git ls-files '*.cpp')
  echo "clang-tidy: $(echo "$sources" | wc -l) files"
  local findings
  findings=$(echo "$sources" | xargs -P "$jobs" -n 1 clang-tidy -p "$dir" --quiet 2>&1 |
    grep -E 'warning:|error:' || true)
  if [ -n "$findings" ]; then
    echo "$findings" >&2
    echo "clang-tidy: findings above" >&2
    return 1
  fi
  echo "clang-tidy: no findings"
  # GoogleTest's macros are known to cppcheck through its googletest
  # library. Left out: unusedStructMember in tests/, whose case tables are
  # read through GetParam(), which cppcheck does not follow; and
  # constParameterCallback in the benchmarks, whose State& the library's
  # signature fixes.
  cppcheck --enable=warning,style,performance,portability --std=c++17 --library=googletest \
    --error-exitcode=1 --inline-suppr --quiet -I . -I tests -I fuzz \
    --suppress=missingIncludeSystem --suppress='unusedStructMember:tests/*' \
    --suppress=constParameterCallback:bench/reader_bench.cpp \
    reader tool inspect tests fuzz bench
  echo "cppcheck: no findings"
  git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
  echo "clang-format: as laid out"
}

for suite in "${suites[@]}"; do
  echo "=== $suite"
  case $suite in
    # Optimised, where GCC finds more to warn about; the benchmarks are
    # built too, to keep them building.
    gcc) native build g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWEXELCUT_BUILD_BENCH=ON ;;
    clang) native build-clang clang++ ;;
    sanitize) native build-sanitize clang++ -DWEXELCUT_SANITIZE=ON ;;
    windows) windows ;;
    fuzz) fuzz ;;
    analyse) analyse ;;
    *) echo "unknown suite: $suite (gcc, clang, sanitize, windows, fuzz, analyse)" >&2; exit 2 ;;
  esac
done
