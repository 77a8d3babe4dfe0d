#!/usr/bin/env bash
# Areas from lines against GEOS on the same synthetic stand boundaries:
# builds the release benchmark, times Sulka's areas from lines at about
# 10,000, 50,000 and 200,000 lines, and times GEOS noding and polygonizing
# (geosop from Debian's geos-bin, installed here and only here) on the lines
# the benchmark wrote. Prints both times and their ratio.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v geosop >/dev/null 2>&1; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends geos-bin
fi

build=build/bench-areas
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSULKA_SANITIZE=OFF -DSULKA_BENCH=ON >/dev/null
cmake --build "$build" -j3 --target sulka_bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
SULKA_AREAS_WKT="$work" "$build/bench/sulka_bench" --benchmark_filter='BM_AreasFromLines' \
  --benchmark_format=csv --benchmark_counters_tabular=true 2>/dev/null >"$work/sulka.csv"

# GEOS: noding by the unary union of all lines, then polygonizing the
# noded lines; geosop's own timing of the two operations (reading and
# writing WKT left out).
usec() { sed -n 's/.*-- \([0-9,]*\) usec.*/\1/p' "$1" | tr -d ,; }

printf '%-8s %12s %12s %8s %10s %10s\n' lines sulka_ms geos_ms ratio areas geos_faces
for wkt in $(ls "$work"/lines-*.wkt | sort -t- -k2 -n); do
  lines=$(basename "$wkt" .wkt); lines=${lines#lines-}
  n=$(awk -v L="$lines" 'BEGIN { for (n = 1; 2 * n * (n + 1) < L; n++); print n }')
  row=$(grep "BM_AreasFromLines/$n/" "$work/sulka.csv")
  sulka_ms=$(echo "$row" | awk -F, '{ printf "%.0f", $3 }')
  col=$(head -1 "$work/sulka.csv" | tr , '\n' | grep -n '"areas"' | cut -d: -f1)
  areas=$(echo "$row" | cut -d, -f"$col")
  geosop -a "$wkt" -c -t unaryUnion -f wkt >"$work/union.out"
  grep -v '^Ran ' "$work/union.out" >"$work/noded.wkt"
  geosop -a "$work/noded.wkt" -t polygonize -f wkt >"$work/poly.out"
  geos_us=$(( $(usec "$work/union.out") + $(usec "$work/poly.out") ))
  geos_ms=$(awk -v u="$geos_us" 'BEGIN { printf "%.0f", u / 1000 }')
  faces=$(grep -v '^Ran ' "$work/poly.out" | grep -o '((' | wc -l)
  ratio=$(awk -v s="$sulka_ms" -v g="$geos_ms" 'BEGIN { printf "%.2f", s / g }')
  printf '%-8s %12s %12s %8s %10s %10s\n' "$lines" "$sulka_ms" "$geos_ms" "$ratio" "$areas" "$faces"
done
