#!/usr/bin/env bash
# Builds and runs every test suite, each in a build folder of its own:
# natively with g++ and with clang++, with AddressSanitizer and
# UndefinedBehaviorSanitizer, the reader's tests with ThreadSanitizer, the
# 32-bit Windows build under Wine (its unit tests as a Windows program, and
# the end-to-end tests against the .exe files), a bounded run of each
# fuzzer, and the analysers. First it installs, from Debian's packages,
# whatever the suites need and the machine lacks.
# Name suites to run only those: gcc, clang, sanitize, tsan, windows, fuzz,
# analyse. FUZZ_SECONDS sets each fuzzer's run (60).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-4}
all_suites=(gcc clang sanitize tsan windows fuzz analyse)
if [ "$#" -gt 0 ]; then suites=("$@"); else suites=("${all_suites[@]}"); fi

# What each suite needs of Debian's packages.
packages_of() {
  case $1 in
    gcc) echo cmake make g++ libgtest-dev googletest libbenchmark-dev ;;
    clang | sanitize | tsan | fuzz) echo cmake make g++ clang libclang-rt-dev libgtest-dev googletest ;;
    windows) echo cmake make g++ libgtest-dev googletest g++-mingw-w64-i686 wine wine32:i386 ;;
    analyse) echo cmake make g++ clang clang-tidy clang-format cppcheck git libgtest-dev googletest libbenchmark-dev ;;
    *) echo "unknown suite: $1 (${all_suites[*]})" >&2; return 2 ;;
  esac
}

install_missing() {
  local wanted=() missing=() p
  for suite in "${suites[@]}"; do
    read -r -a wanted_here <<< "$(packages_of "$suite")"
    wanted+=("${wanted_here[@]}")
  done
  for p in "${wanted[@]}"; do
    dpkg -s "$p" > /dev/null 2>&1 || missing+=("$p")
  done
  [ "${#missing[@]}" -gt 0 ] || return 0
  echo "installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  case " ${missing[*]} " in
    *:i386*) "${sudo[@]}" dpkg --add-architecture i386 ;;
  esac
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "${missing[@]}"
}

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
# its own; any finding fails the run, shows its whole report and leaves its
# input in the build folder. D88 inputs need room for a whole image.
fuzz() {
  local dir=$PWD/build-fuzz seconds=${FUZZ_SECONDS:-60}
  cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DWEXELCUT_FUZZ=ON -DWEXELCUT_WERROR=ON
  cmake --build "$dir" -j "$jobs" --target reader_fuzz wexelcut_fuzz d88info_fuzz make_image
  rm -rf "$dir/seed" && mkdir -p "$dir/seed"
  "$dir/tests/make_image" --corpus "$dir/seed"
  for target in reader wexelcut d88info; do
    mkdir -p "$dir/corpus/$target"
    local log=$dir/$target.log
    if ! "$dir/fuzz/${target}_fuzz" -max_len=400000 -max_total_time="$seconds" -timeout=30 \
      -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$dir/${target}-" \
      "$dir/corpus/$target" "$dir/seed" > "$log" 2>&1; then
      cat "$log"
      echo "fuzz: $target: a finding, reported above; its input is $dir/${target}-*" >&2
      return 1
    fi
    grep -E '^(#[0-9]+.*(INITED|DONE)|Done|stat::)' "$log"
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
  packages_of "$suite" > /dev/null || exit 2
done
install_missing
for suite in "${suites[@]}"; do
  echo "=== $suite"
  case $suite in
    # Optimised, where GCC finds more to warn about; the benchmarks are
    # built too, to keep them building.
    gcc) native build-gcc g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWEXELCUT_BUILD_BENCH=ON ;;
    clang) native build-clang clang++ ;;
    sanitize) native build-sanitize clang++ -DWEXELCUT_SANITIZE=ON ;;
    # The reader's tests, two images read in two threads among them.
    tsan) native build-tsan clang++ -DWEXELCUT_TSAN=ON ;;
    windows) windows ;;
    fuzz) fuzz ;;
    analyse) analyse ;;
  esac
done
