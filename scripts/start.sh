#!/usr/bin/env bash
# Installs what the build needs, builds the program (only the program: no tests,
# no benchmarks) and starts it on the bundled sample project: the main window
# with the project's map. Without a display the program says so, writes the
# sample map to a PNG file and prints its path. Arguments go to the program
# unchanged (a .ZOF script runs in batch).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# Configured once; Ninja configures again by itself when the build files change.
if [ ! -f build/release/build.ninja ]; then
  # Line tables only: a crash's backtrace keeps file and line, and the
  # compiler skips tracking every variable through the optimised code, a
  # quarter of the build. Each library's files compile in groups, which
  # parse the shared headers once a group.
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
    -DSULKA_TESTS=OFF -DSULKA_BENCH=OFF -DSULKA_UNITY_LIBS=ON >/dev/null
fi
cmake --build build/release -j "$(nproc)" --target sulka
# Qt wants a private runtime folder; a bare shell or container often has none.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
fi
if [ $# -eq 0 ]; then
  case "${QT_QPA_PLATFORM:-}" in offscreen*|minimal*) display= ;; *) display="${DISPLAY:-}${WAYLAND_DISPLAY:-}" ;; esac
  if [ -n "$display" ]; then
    # The sample project first; the shipped start script opens it. Both are
    # the copies beside the program, so what the user saves stays out of
    # the source tree.
    set -- build/release/app/samples/VRANOV.FPR build/release/app/Start.Zof
  else
    set -- --map data/samples/VRANOV.FPR
  fi
fi
exec build/release/app/sulka "$@"
