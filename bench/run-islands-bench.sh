#!/usr/bin/env bash
# Island outlines of 50,000 stand groups (blocks of 2 x 2 groups, 12,500
# islands) against GEOS polygonizing the same outline lines. Sulka's
# figure is the whole tool: the lines taken from the groups, those between
# two groups dropped, areas built from the rest and named. The peer gets
# the outline lines the benchmark wrote (already noded: every cell edge is
# a line of its own) and only polygonizes them (geosop's own timing,
# reading and writing left out). Prints the medians of REPS runs (3 unless
# set) and the ratio Sulka / GEOS. geos-bin is installed here and only here.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/peer.sh
REPS=${REPS:-3}

need_peer geosop geos-bin
bench_dir islands
build_bench

"$BUILD/bench/sulka_bench" --benchmark_filter='BM_IslandAreas' --benchmark_repetitions="$REPS" \
  --benchmark_format=csv 2>/dev/null | grep -v '_mean\|_median\|_stddev\|_cv' >"$DIR/sulka.csv"
sulka=$(grep '^"BM_IslandAreas' "$DIR/sulka.csv" | awk -F, '{ print $3 }' | median)

wkt="$DIR/islands-outline.wkt"
[ -s "$wkt" ] || { echo "no outline lines written to $wkt" >&2; exit 1; }
usec() { sed -n 's/.*-- \([0-9,]*\) usec.*/\1/p' "$1" | tr -d ,; }
: >"$DIR/geos"
for ((r = 0; r < REPS; r++)); do
  geosop -a "$wkt" -c -t polygonize -f wkt >"$DIR/poly.out"
  echo "$(usec "$DIR/poly.out")" >>"$DIR/geos"
done
geos=$(median <"$DIR/geos" | awk '{ printf "%.1f", $1 / 1000 }')
faces=$( (grep -v "^Ran " "$DIR/poly.out" || true) | (grep -o "((" || true) | wc -l)

printf '%-40s %10s\n' "outline lines" "$(wc -l <"$wkt")"
printf '%-40s %10.1f ms\n' "sulka island areas (whole tool)" "$sulka"
printf '%-40s %10s ms  (%s faces)\n' "geosop polygonize of the outline lines" "$geos" "$faces"
printf '%-40s %10s\n' "ratio sulka / geos" "$(awk -v s="$sulka" -v g="$geos" 'BEGIN { printf "%.2f", s / g }')"
