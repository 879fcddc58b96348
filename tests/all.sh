#!/usr/bin/env bash
# Builds and runs every test suite, each in a build folder of its own:
# natively with g++ and with clang++, with AddressSanitizer and
# UndefinedBehaviorSanitizer, the reader's tests with ThreadSanitizer, the
# 32-bit Windows build under Wine (its unit tests as a Windows program, and
# the end-to-end tests against the .exe files), both packages checked and
# run as a user gets them, the README's commands as it writes them, the
# page in headless Chromium and Firefox ESR, a bounded run of each fuzzer, and the
# analysers. First it installs, from
# Debian's packages, whatever the suites need and the machine lacks.
# Name suites to run only those: gcc, clang, sanitize, tsan, windows,
# package, readme, web, fuzz, analyse. FUZZ_SECONDS sets each fuzzer's run
# (60).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-4}
all_suites=(gcc clang sanitize tsan windows package readme web fuzz analyse)
if [ "$#" -gt 0 ]; then suites=("$@"); else suites=("${all_suites[@]}"); fi

# What each suite needs of Debian's packages.
packages_of() {
  case $1 in
    # The JSON checks of the end-to-end tests need Debian's Python with
    # jsonschema, the check of their system calls strace, and the FAT12
    # tests Debian's mtools.
    gcc) echo cmake make g++ libgtest-dev googletest libbenchmark-dev python3 python3-jsonschema strace mtools ;;
    clang | sanitize | tsan | fuzz) echo cmake make g++ clang libclang-rt-dev libgtest-dev googletest python3 python3-jsonschema strace ;;
    windows) echo cmake make g++ libgtest-dev googletest g++-mingw-w64-i686 wine wine32:i386 python3 python3-jsonschema ;;
    analyse) echo cmake make g++ clang clang-tidy clang-format cppcheck git libgtest-dev googletest libbenchmark-dev ;;
    package) echo cmake make g++ git gzip groff-base mandoc lintian unzip g++-mingw-w64-i686 wine wine32:i386 ;;
    readme) echo cmake make g++ git gzip groff-base g++-mingw-w64-i686 emscripten ;;
    web) echo cmake make g++ emscripten chromium firefox-esr ;;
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
  # The page's tests need Node.js and npm, Debian's or another's.
  case " ${suites[*]} " in
    *" web "* | *" readme "*) command -v npm > /dev/null || missing+=(nodejs npm) ;;
  esac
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

# Wine of its own, quiet and non-interactive, in the prefix given. The
# first run in a new prefix starts services that keep its standard streams
# open: start them here, with output to a file, under one server kept until
# stop_wine.
start_wine() {
  export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
  mkdir -p "$WINEPREFIX"
  wineserver -p
  trap 'wineserver -k || true' EXIT
  wineboot -i > "$WINEPREFIX.log" 2>&1
}

stop_wine() {
  wineserver -k || true
  trap - EXIT
}

windows() {
  local dir=build-win32
  cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DWEXELCUT_WERROR=ON
  cmake --build "$dir" -j "$jobs"
  start_wine "$PWD/$dir/wine"

  ctest --test-dir "$dir" --output-on-failure -j "$jobs"

  # The end-to-end tests are POSIX programs: a native build of them runs
  # the Windows tool through wine.
  cmake -S . -B "$dir-e2e" -DWEXELCUT_WERROR=ON \
    -DWEXELCUT_E2E_TOOL="$PWD/$dir/wexelcut.exe" -DD88INFO_E2E_TOOL="$PWD/$dir/d88info.exe" \
    -DD88GET_E2E_TOOL="$PWD/$dir/d88get.exe" \
    -DWEXELCUT_E2E_LAUNCHER=wine -DWEXELCUT_E2E_UNICODE_LAUNCHER="$PWD/$dir/tests/unicode_launcher.exe"
  cmake --build "$dir-e2e" -j "$jobs" --target wexelcut_e2e_tests d88info_e2e_tests d88get_e2e_tests
  ctest --test-dir "$dir-e2e" --output-on-failure -j "$jobs" -R '^e2e:'

  stop_wine
}

# The manual pages as groff and mandoc read them: a warning of either, or
# a raw control byte (lintian notices neither), fails the suite.
lint_manpages() {
  local page warnings
  for page in "$1"/wexelcut.1 "$1"/d88info.1 "$1"/d88get.1; do
    if LC_ALL=C grep -n -P '[\x00-\x08\x0b-\x1f\x7f]' "$page"; then
      echo "$page: raw control bytes" >&2
      return 1
    fi
    warnings=$(groff -ww -z -man -Tutf8 "$page" 2>&1)
    if [ -n "$warnings" ]; then
      echo "$warnings" >&2
      return 1
    fi
    mandoc -Tlint -Wwarning "$page"
  done
  echo "manual pages: no warning of groff or mandoc"
}

# Both packages as a user gets them: the .deb, which lintian must pass, and
# the Windows zip. Each is unpacked into a scratch folder and its programs
# run on the demonstration image (the .exe files under Wine): their lines
# and the files they cut must equal those of the build tree's programs.
package() {
  local dir=build-package wdir=build-package-win32 here=$PWD
  cmake -S . -B "$dir" -DWEXELCUT_WERROR=ON
  rm -f "$dir"/wexelcut_*.deb
  cmake --build "$dir" -j "$jobs" --target package make_image
  cmake -S . -B "$wdir" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DWEXELCUT_WERROR=ON \
    -DWEXELCUT_BUILD_TESTS=OFF
  rm -f "$wdir"/wexelcut-*-win32.zip
  cmake --build "$wdir" -j "$jobs" --target package
  local deb zip
  deb=$(echo "$dir"/wexelcut_*_"$(dpkg --print-architecture)".deb)
  zip=$(echo "$wdir"/wexelcut-*-win32.zip)
  lintian --fail-on error,warning "$deb"
  echo "lintian: no error or warning in $deb"
  lint_manpages "$dir/doc"

  local work
  work=$(mktemp -d)
  "$dir/tests/make_image" "$work/image.d88" > /dev/null
  dpkg-deb -x "$deb" "$work/deb"
  unzip -q "$zip" -d "$work/zip"
  diff <(cd "$work/deb" && find . -type f | sort) - <<'LIST'
./usr/bin/d88get
./usr/bin/d88info
./usr/bin/wexelcut
./usr/share/doc/wexelcut/NEWS
./usr/share/doc/wexelcut/README.md
./usr/share/doc/wexelcut/changelog.gz
./usr/share/doc/wexelcut/copyright
./usr/share/lintian/overrides/wexelcut
./usr/share/man/man1/d88get.1.gz
./usr/share/man/man1/d88info.1.gz
./usr/share/man/man1/wexelcut.1.gz
LIST
  diff <(cd "$work/zip" && find . -type f | sort) - <<'LIST'
./LICENSE.txt
./NEWS.txt
./README.md
./d88get.exe
./d88get.txt
./d88info.exe
./d88info.txt
./wexelcut.exe
./wexelcut.txt
LIST
  cmp LICENSE "$work/deb/usr/share/doc/wexelcut/copyright"

  # The same cut by the build tree's program and by each package's, in the
  # C locale: the Japanese texts as Shift-JIS bytes from every one of them.
  local -x LC_ALL=C
  mkdir "$work/tree" "$work/from-deb" "$work/from-zip"
  (cd "$work/tree" && "$here/$dir/wexelcut" ../image.d88 > ../tree.out &&
    "$here/$dir/d88info" ../image.d88 > ../tree.info && "$here/$dir/d88get" --help > ../tree.get)
  (cd "$work/from-deb" && "$work/deb/usr/bin/wexelcut" ../image.d88 > ../deb.out &&
    "$work/deb/usr/bin/d88info" ../image.d88 > ../deb.info &&
    "$work/deb/usr/bin/d88get" --help > ../deb.get)
  start_wine "$here/$wdir/wine"
  (cd "$work/from-zip" && wine "$work/zip/wexelcut.exe" ../image.d88 | tr -d '\r' > ../zip.out &&
    wine "$work/zip/d88info.exe" ../image.d88 | tr -d '\r' > ../zip.info &&
    wine "$work/zip/d88get.exe" --help | tr -d '\r' > ../zip.get)
  stop_wine
  for from in deb zip; do
    cmp "$work/tree.out" "$work/$from.out"
    cmp "$work/tree.info" "$work/$from.info"
    cmp "$work/tree.get" "$work/$from.get"
    diff -r "$work/tree" "$work/from-$from"
  done
  echo "package: $(basename "$deb") and $(basename "$zip") cut the same $(ls "$work/tree" | wc -l) files"
  rm -rf "$work"
}

# The page: the npm packages from the lock file, the programs compiled to
# WebAssembly with Emscripten (build-web/site/), and the page's tests in
# headless Chromium and Firefox ESR against a native build's programs
# (build-web-native/).
web() {
  local native=$PWD/build-web-native dir=build-web
  npm ci --no-audit --no-fund
  cmake -S . -B "$native" -DWEXELCUT_WERROR=ON
  cmake --build "$native" -j "$jobs" --target wexelcut make_image
  emcmake cmake -S . -B "$dir" -DWEXELCUT_WERROR=ON -DWEXELCUT_WEB_NATIVE="$native"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure
}

# The README's commands, verbatim, in a scratch copy of the sources, as a
# newcomer runs them: each line below must stand in the README as it is.
# The install goes to a staging folder (DESTDIR); IMAGE.d88 is the
# demonstration's image.
readme() {
  local work
  work=$(mktemp -d)
  git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$work"
  local commands=(
    'cmake -S . -B build && cmake --build build --target demo'
    'cmake -S . -B build && cmake --build build -j 4 --target wexelcut d88info d88get && ./build/wexelcut IMAGE.d88'
    './build/d88info IMAGE.d88'
    'cmake --install build --prefix /usr/local'
    'cmake --build build --target package'
    'cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake && cmake --build build-win32 -j 4 --target package'
    'npm ci'
    'emcmake cmake -S . -B build-web && cmake --build build-web -j 4'
  )
  local command
  for command in "${commands[@]}"; do
    if ! grep -qxF "    $command" README.md; then
      echo "readme: not in the README as written: $command" >&2
      return 1
    fi
  done
  (
    cd "$work"
    set -x
    eval "${commands[0]}" > demo.out
    cp build/demo/wexel-x1.d88 IMAGE.d88
    eval "${commands[1]}"
    eval "${commands[2]}" > info.out
    (export DESTDIR=$work/stage && eval "${commands[3]}")
    eval "${commands[4]}"
    eval "${commands[5]}"
    eval "${commands[6]}"
    eval "${commands[7]}"
    set +x
    [ -f build-web/site/index.html ]
    grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' build/CMakeCache.txt
    [ "$(ls PAGE?? ENDING | wc -l)" -eq 11 ]
    grep -q '^cutting \.\.\. ENDING$' demo.out
    grep -q '^  track  79: C 39 H 1, 16 sectors' info.out
    for f in bin/wexelcut bin/d88info bin/d88get share/man/man1/wexelcut.1.gz \
      share/man/man1/d88info.1.gz share/man/man1/d88get.1.gz; do
      [ -f "stage/usr/local/$f" ] || { echo "readme: the install left no $f" >&2; exit 1; }
    done
    ls build/wexelcut_*.deb build-win32/wexelcut-*-win32.zip
  )
  echo "readme: every command works as written"
  rm -rf "$work"
}

# Each fuzzer from the seed corpus that make_image writes, into a corpus of
# its own; any finding fails the run, shows its whole report and leaves its
# input in the build folder. D88 inputs need room for a whole image.
fuzz() {
  local dir=$PWD/build-fuzz seconds=${FUZZ_SECONDS:-60}
  cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DWEXELCUT_FUZZ=ON -DWEXELCUT_WERROR=ON
  cmake --build "$dir" -j "$jobs" --target reader_fuzz wexelcut_fuzz d88info_fuzz files_fuzz make_image
  rm -rf "$dir/seed" && mkdir -p "$dir/seed"
  "$dir/tests/make_image" --corpus "$dir/seed"
  for target in reader wexelcut d88info files; do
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
  # web/ is compiled by Emscripten alone, and the Unicode launcher by MinGW
  # alone: the native build cannot see them.
  local sources
  sources=$(git ls-files '*.cpp' | grep -v -e '^web/' -e '^tests/unicode_launcher.cpp$')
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
    reader tool inspect files extract tests fuzz bench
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
    package) package ;;
    readme) readme ;;
    web) web ;;
    fuzz) fuzz ;;
    analyse) analyse ;;
  esac
done
