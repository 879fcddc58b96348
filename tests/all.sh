#!/usr/bin/env bash
# Builds and runs every test suite: natively with g++ and with clang++, and
# the 32-bit Windows build under Wine (its unit tests as a Windows program,
# and the end-to-end tests against wexelcut.exe). Name suites to run only
# those: gcc, clang, windows.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-4}
if [ "$#" -gt 0 ]; then suites=("$@"); else suites=(gcc clang windows); fi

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

for suite in "${suites[@]}"; do
  echo "=== $suite"
  case $suite in
    # Optimised, where GCC finds more to warn about; the benchmarks are
    # built too, to keep them building.
    gcc) native build g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWEXELCUT_BUILD_BENCH=ON ;;
    clang) native build-clang clang++ ;;
    windows) windows ;;
    *) echo "unknown suite: $suite (gcc, clang, windows)" >&2; exit 2 ;;
  esac
done
