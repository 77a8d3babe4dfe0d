#!/usr/bin/env bash
# Installs what the build needs, builds Sulka and starts it on the bundled sample data.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)"
if [ $# -eq 0 ]; then
  # No window yet: list the class catalogue, then run the bundled sample script.
  build/release/app/sulka
  set -- data/samples/ukazka.zof
fi
exec build/release/app/sulka "$@"
