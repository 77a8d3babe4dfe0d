#!/bin/sh
# Writes a shapefile of 100,000 polygons with two attributes and reads it
# back (MB/s and features/s by wall time), then times the whole ogr2ogr
# process copying the same shapefile (one read and one write) and prints the
# ratios of our times to ogr2ogr's (Sulka / peer). Every figure is the median
# of five runs. gdal-bin is installed here only, for the comparison; tests
# and CI never need it.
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
BUILD=${SULKA_BENCH_BUILD:-build/bench}
if [ -z "${SULKA_BENCH_BUILD:-}" ]; then
  cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSULKA_SANITIZE=OFF -DSULKA_TESTS=OFF -DSULKA_BENCH=ON >/dev/null
  cmake --build build/bench -j3 --target sulka_bench >/dev/null
fi
"$BUILD/bench/sulka_bench" --benchmark_filter='BM_Shape(Read|Write)' --benchmark_out="$DIR/shape.json" \
  --benchmark_out_format=json

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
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
