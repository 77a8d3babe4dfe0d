#!/usr/bin/env bash
# The parallel line against GEOS: the line at 2 m on the left of each of
# about 10,000 stand boundary lines of a generated forest unit, by Sulka's
# parallel line tool with rounded corners and by geosop's offsetCurve (round
# joins) on the same lines, which the benchmark writes as WKT. Also the
# parallel line editor's preview on a mouse move over a 2,000-vertex line.
# Every figure is the median of REPS runs (5 unless set); the ratio is
# Sulka / GEOS, geosop's own timing of the operation (reading and writing
# WKT left out). geos-bin is installed here and only here.
set -euo pipefail
cd "$(dirname "$0")/.."
REPS=${REPS:-5}

if ! command -v geosop >/dev/null 2>&1; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends geos-bin
fi

build=${SULKA_BENCH_BUILD:-build/bench-parallel}
if [ -z "${SULKA_BENCH_BUILD:-}" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSULKA_SANITIZE=OFF -DSULKA_BENCH=ON -DSULKA_TESTS=OFF >/dev/null
  cmake --build "$build" -j3 --target sulka_bench >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# One run per benchmark: the CSV report wants the same counters in every row.
for bm in BM_ParalelStandLines BM_ParallelPreviewMove; do
  SULKA_PARALLEL_WKT="$work" "$build/bench/sulka_bench" --benchmark_filter="$bm" \
    --benchmark_repetitions="$REPS" --benchmark_format=csv --benchmark_counters_tabular=true 2>/dev/null \
    | grep -v '_mean\|_median\|_stddev\|_cv' >>"$work/sulka.csv"
done
sulka=$(grep '^"BM_ParalelStandLines/' "$work/sulka.csv" | awk -F, '{ print $3 }' | median)
preview=$(grep '^"BM_ParallelPreviewMove/' "$work/sulka.csv" | awk -F, '{ print $3 }' | median)
lines=$(wc -l <"$work/linie.wkt")

: >"$work/geos"
for ((r = 0; r < REPS; r++)); do
  geosop -a "$work/linie.wkt" -t offsetCurve 2 | sed -n 's/.*-- \([0-9,]*\) usec.*/\1/p' | tr -d , >>"$work/geos"
done
geos=$(median <"$work/geos" | awk '{ printf "%.1f", $1 / 1000 }')

echo "Parallel line at 2 m beside $lines stand boundary lines (ms, median of $REPS)"
printf '%-34s %10.1f\n' "sulka TParalel, arc step 5 %" "$sulka"
printf '%-34s %10s\n' "geosop offsetCurve" "$geos"
printf '%-34s %10s\n' "ratio sulka / geos" "$(awk -v s="$sulka" -v g="$geos" 'BEGIN { printf "%.2f", s / g }')"
echo
printf '%-34s %10.2f ms\n' "preview per mouse move, 2,000 vertices" "$preview"
