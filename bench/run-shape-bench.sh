#!/bin/sh
# Writes a shapefile of 100,000 polygons with two attributes and reads it
# back (MB/s and features/s by wall time), then times the whole ogr2ogr
# process copying the same shapefile (one read and one write) and prints the
# ratios of our times to ogr2ogr's (Sulka / peer). Every figure is the median
# of five runs. gdal-bin is installed here only, for the comparison; tests
# and CI never need it.
set -eu
cd "$(dirname "$0")/.."
. bench/peer.sh
need_peer ogr2ogr gdal-bin
bench_dir shape
build_bench
"$BUILD/bench/sulka_bench" --benchmark_filter='BM_Shape(Read|Write)' --benchmark_out="$DIR/shape.json" \
  --benchmark_out_format=json

: >"$DIR/ogr.times"
for i in 1 2 3 4 5; do
  rm -rf "$DIR/kopie"
  start=$(date +%s.%N)
  ogr2ogr -f "ESRI Shapefile" "$DIR/kopie" "$DIR/plochy.shp"
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l >>"$DIR/ogr.times"
done
ogr=$(median <"$DIR/ogr.times")
ogrinfo -so "$DIR/kopie/plochy.shp" plochy | grep -E "Feature Count|Geometry" || true
times=$(python3 -c "import json, statistics; d=json.load(open('$DIR/shape.json')); \
t=lambda n: statistics.median(b['real_time'] / 1000.0 for b in d['benchmarks'] \
  if b['name'].startswith(n) and b.get('run_type') == 'iteration'); \
print(t('BM_ShapeRead'), t('BM_ShapeWrite'))")
read_s=${times% *}
write_s=${times#* }
echo "ogr2ogr copy (read + write) of the shapefile, whole process: ${ogr} s (median of 5)"
echo "our read into an area layer, one attribute per feature: ${read_s} s (median of 5)"
echo "our write of the layer (.shp, .shx, .dbf): ${write_s} s (median of 5)"
echo "ratio (our read / ogr2ogr copy): $(echo "$read_s / $ogr" | bc -l)"
echo "ratio (our write / ogr2ogr copy): $(echo "$write_s / $ogr" | bc -l)"
echo "ratio (our read + write / ogr2ogr copy): $(echo "($read_s + $write_s) / $ogr" | bc -l)"
