#!/bin/sh
# Writes a shapefile of 100,000 polygons with two attributes and reads it
# back (MB/s and features/s), then times ogr2ogr copying the same shapefile
# (one read and one write) and prints the ratios of our times to ogr2ogr's.
# gdal-bin is installed here only, for the comparison; tests and CI never
# need it.
set -eu
cd "$(dirname "$0")/.."
if ! command -v ogr2ogr >/dev/null 2>&1; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get install -y --no-install-recommends gdal-bin
fi
DIR=${SULKA_BENCH_DIR:-/tmp/sulka-shape-bench}
export SULKA_BENCH_DIR="$DIR"
rm -rf "$DIR"
mkdir -p "$DIR"
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSULKA_SANITIZE=OFF -DSULKA_TESTS=OFF -DSULKA_BENCH=ON >/dev/null
cmake --build build/bench -j3 --target sulka_bench >/dev/null
build/bench/bench/sulka_bench --benchmark_filter='BM_Shape' --benchmark_out="$DIR/shape.json" \
  --benchmark_out_format=json

best=""
for i in 1 2 3 4 5; do
  rm -rf "$DIR/kopie"
  start=$(date +%s.%N)
  ogr2ogr -f "ESRI Shapefile" "$DIR/kopie" "$DIR/plochy.shp"
  end=$(date +%s.%N)
  t=$(echo "$end - $start" | bc -l)
  if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" -eq 1 ]; then best=$t; fi
done
ogrinfo -so "$DIR/kopie/plochy.shp" plochy | grep -E "Feature Count|Geometry" || true
times=$(python3 -c "import json; d=json.load(open('$DIR/shape.json')); \
t={b['name'].split('/')[0]: b['real_time']/1000.0 for b in d['benchmarks']}; \
print(t['BM_ShapeRead'], t['BM_ShapeWrite'])")
read_s=${times% *}
write_s=${times#* }
echo "ogr2ogr copy (read + write) of the shapefile: ${best} s (best of 5)"
echo "our read into an area layer, one attribute per feature: ${read_s} s"
echo "our write of the layer (.shp, .shx, .dbf): ${write_s} s"
echo "ratio (our read / ogr2ogr copy): $(echo "$read_s / $best" | bc -l)"
echo "ratio (our write / ogr2ogr copy): $(echo "$write_s / $best" | bc -l)"
echo "ratio (our read + write / ogr2ogr copy): $(echo "($read_s + $write_s) / $best" | bc -l)"
