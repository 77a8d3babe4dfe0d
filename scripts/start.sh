#!/usr/bin/env bash
# Installs what the build needs, builds the program (only the program: no tests,
# no benchmarks) and starts it on the bundled sample data.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSULKA_TESTS=OFF -DSULKA_BENCH=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target sulka
# Qt wants a private runtime folder; a bare shell or container often has none.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
fi
if [ $# -eq 0 ]; then
  # No window yet: list the class catalogue, then run the bundled sample script.
  build/release/app/sulka
  set -- data/samples/ukazka.zof
fi
exec build/release/app/sulka "$@"
