#!/bin/sh
# Writes and reads a block of 100,000 lines of 20 vertices with attributes
# (MB/s and features/s by wall time), then times a whole read of a shapefile
# of the same lines by GDAL (the ogr2ogr -f Memory process, which reads every
# feature and attribute) and prints the ratio of our read time to GDAL's
# (Sulka / peer). Every figure is the median of five runs. gdal-bin is
# installed here only, for the comparison; tests and CI never need it.
set -eu
cd "$(dirname "$0")/.."
. bench/peer.sh
need_peer ogr2ogr gdal-bin
bench_dir block
build_bench
"$BUILD/bench/sulka_bench" --benchmark_filter='BM_Block' --benchmark_out="$DIR/block.json" \
  --benchmark_out_format=json

# The same lines as a shapefile, made by ogr2ogr from the CSV the benchmark wrote.
ogr2ogr -f "ESRI Shapefile" "$DIR/linie.shp" "$DIR/linie.csv" -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO \
  -a_srs EPSG:5514 -nln linie
: >"$DIR/gdal.times"
for i in 1 2 3 4 5; do
  start=$(date +%s.%N)
  ogr2ogr -f Memory "$DIR/mem" "$DIR/linie.shp" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l >>"$DIR/gdal.times"
done
gdal=$(median <"$DIR/gdal.times")
ours=$(python3 -c "import json, statistics; d=json.load(open('$DIR/block.json')); \
print(statistics.median(b['real_time'] / 1000.0 for b in d['benchmarks'] \
  if b['name'].startswith('BM_BlockRead') and b.get('run_type') == 'iteration'))")
echo "ogr2ogr -f Memory (whole read of the shapefile, whole process): ${gdal} s (median of 5)"
echo "block read into a layer with one attribute per line: ${ours} s (median of 5)"
echo "ratio (block read / GDAL whole read): $(echo "$ours / $gdal" | bc -l)"
