#!/usr/bin/env bash
# Installs what the build needs, builds every library and test program under
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs all tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
# Shared libraries: each is linked once, not into every test program (the
# program the journeys start links their objects in, to start faster). Line
# tables only (-g1): the sanitizers' reports keep file and line, and the
# compiler and linker write a fraction of the debug information. Test
# programs compile their files in groups: parsing the same headers once a
# group instead of once a file halves their compile.
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSULKA_SANITIZE=ON -DSULKA_BENCH=OFF \
  -DSULKA_SHARED_LIBS=ON -DSULKA_UNITY_TESTS=ON -DSULKA_PCH=ON \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 >/dev/null
cmake --build build/test -j "$jobs"
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/test --output-on-failure -j "$jobs"
