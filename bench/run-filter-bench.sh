#!/bin/sh
# The condition filter beside ogr2ogr: a shapefile of 50,000 points with
# three attributes, filtered by a condition of 200 alternatives of three
# equalities. Times our condition (built and compiled) and our filtered
# layer (built through the dialog's OK), then the whole ogr2ogr process
# writing the features the same condition selects (-where), and prints the
# ratio of our layer's time to ogr2ogr's (Sulka / peer). Every figure is the
# median of five runs. gdal-bin is installed here only, for the comparison.
set -eu
cd "$(dirname "$0")/.."
. bench/peer.sh
need_peer ogr2ogr gdal-bin
bench_dir filter
build_bench
"$BUILD/bench/sulka_bench" --benchmark_filter='BM_Filter' --benchmark_repetitions=5 \
  --benchmark_out="$DIR/filter.json" --benchmark_out_format=json

: >"$DIR/ogr.times"
for i in 1 2 3 4 5; do
  rm -rf "$DIR/vyber"
  start=$(date +%s.%N)
  ogr2ogr -f "ESRI Shapefile" -where "$(cat "$DIR/where.txt")" "$DIR/vyber" "$DIR/body.shp"
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l >>"$DIR/ogr.times"
done
ogr=$(median <"$DIR/ogr.times")
ogrinfo -so "$DIR/vyber/body.shp" body | grep -E "Feature Count" || true
times=$(python3 -c "import json, statistics; d=json.load(open('$DIR/filter.json')); \
t=lambda n: statistics.median(b['real_time'] / 1000.0 for b in d['benchmarks'] \
  if b['name'].startswith(n) and b.get('run_type') == 'iteration'); \
print(t('BM_FilterConditionBuiltAndCompiled'), t('BM_FilterLayerBuilt'))")
cond_s=${times% *}
layer_s=${times#* }
echo "ogr2ogr -where, whole process: ${ogr} s (median of 5)"
echo "our condition built and compiled: ${cond_s} s (aim 0.05 s or less)"
echo "our filtered layer through the dialog: ${layer_s} s (aim 1 s or less)"
echo "ratio (our filtered layer / ogr2ogr): $(echo "$layer_s / $ogr" | bc -l) (aim 1.0 or less)"
