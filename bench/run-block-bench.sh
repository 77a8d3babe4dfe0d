#!/bin/sh
# Writes and reads a block of 100,000 lines of 20 vertices with attributes
# (MB/s and features/s), then times `ogrinfo -al -so` on a shapefile of the
# same lines and prints the ratio of our read time to that of ogrinfo.
# gdal-bin is installed here only, for the comparison; tests and CI never
# need it.
set -eu
cd "$(dirname "$0")/.."
if ! command -v ogrinfo >/dev/null 2>&1 || ! command -v ogr2ogr >/dev/null 2>&1; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get install -y --no-install-recommends gdal-bin
fi
DIR=${SULKA_BENCH_DIR:-/tmp/sulka-block-bench}
export SULKA_BENCH_DIR="$DIR"
rm -rf "$DIR"
mkdir -p "$DIR"
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSULKA_SANITIZE=OFF -DSULKA_TESTS=OFF -DSULKA_BENCH=ON >/dev/null
cmake --build build/bench -j3 --target sulka_bench >/dev/null
build/bench/bench/sulka_bench --benchmark_filter='BM_Block' --benchmark_out="$DIR/block.json" \
  --benchmark_out_format=json

# The same lines as a shapefile, made by ogr2ogr from the CSV the benchmark wrote.
ogr2ogr -f "ESRI Shapefile" "$DIR/linie.shp" "$DIR/linie.csv" -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO \
  -a_srs EPSG:5514 -nln linie
best=""
for i in 1 2 3 4 5; do
  start=$(date +%s.%N)
  ogrinfo -al -so "$DIR/linie.shp" >/dev/null
  end=$(date +%s.%N)
  t=$(echo "$end - $start" | bc -l)
  if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" -eq 1 ]; then best=$t; fi
done
ours=$(python3 -c "import json,sys; d=json.load(open('$DIR/block.json')); \
print([b['real_time'] for b in d['benchmarks'] if b['name'].startswith('BM_BlockRead')][0] / 1000.0)")
echo "ogrinfo -al -so on the shapefile: ${best} s (best of 5)"
echo "block read into a layer with one attribute per line: ${ours} s"
echo "ratio (block read / ogrinfo): $(echo "$ours / $best" | bc -l)"
