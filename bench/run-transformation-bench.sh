#!/bin/sh
# Identical points against GDAL's first-order GCP transformer on the same
# whole work: 1,000 identical points fitted (affine), 1,000,000 points read
# as text, placed and written as text. Ours is the benchmark
# BM_TransformationTextRun (bench/transformation_bench.cpp, the text files it
# writes into SULKA_BENCH_DIR on its first run); GDAL's is gdaltransform
# -order 1 with one -gcp option a point, the points on its standard input
# and its output to /dev/null, timed as a whole process. Medians of five
# runs, the sides taking turns; prints Sulka / GDAL. gdal-bin is installed
# here only; tests and CI never need it.
set -eu
cd "$(dirname "$0")/.."
. bench/peer.sh
need_peer gdaltransform gdal-bin
bench_dir transformation
build_bench
# The first run writes the inputs; the in-process figures of the fit and of
# the million points besides.
"$BUILD/bench/sulka_bench" --benchmark_filter='BM_Transformation' --benchmark_out="$DIR/first.json" \
  --benchmark_out_format=json
awk '{ printf " -gcp %s %s %s %s", $1, $2, $3, $4 }' "$DIR/gcps.txt" >"$DIR/gcp.args"

: >"$DIR/gdal.times"
: >"$DIR/gdal-empty.times"
: >"$DIR/ours.times"
for i in 1 2 3 4 5; do
  start=$(date +%s.%N)
  # shellcheck disable=SC2046
  gdaltransform -order 1 $(cat "$DIR/gcp.args") <"$DIR/points.txt" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l >>"$DIR/gdal.times"
  start=$(date +%s.%N)
  # shellcheck disable=SC2046
  gdaltransform -order 1 $(cat "$DIR/gcp.args") </dev/null >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l >>"$DIR/gdal-empty.times"
  "$BUILD/bench/sulka_bench" --benchmark_filter='BM_TransformationTextRun' --benchmark_out="$DIR/ours-$i.json" \
    --benchmark_out_format=json >/dev/null 2>&1
  python3 -c "import json; d=json.load(open('$DIR/ours-$i.json')); \
print([b['real_time'] / 1000.0 for b in d['benchmarks'] if b['name'].startswith('BM_TransformationTextRun')][0])" \
    >>"$DIR/ours.times"
done
gdal=$(median <"$DIR/gdal.times")
empty=$(median <"$DIR/gdal-empty.times")
ours=$(median <"$DIR/ours.times")
echo "gdaltransform -order 1, 1,000 GCPs, 1,000,000 points (whole process): ${gdal} s (median of 5)"
echo "gdaltransform with no point (start and fit alone): ${empty} s"
echo "Sulka fit + 1,000,000 points, text in and out: ${ours} s (median of 5)"
echo "ratio (Sulka / GDAL): $(echo "$ours / $gdal" | bc -l)"
echo "ratio without GDAL's start (Sulka / (GDAL - no-point run)): $(echo "$ours / ($gdal - $empty)" | bc -l)"
