#!/usr/bin/env bash
# Moves a 10,000 x 10,000 8-bit GeoTIFF (100 MB, uncompressed) by 12.5 m
# east and 12.5 m south: Sulka by BM_RasterMove10k (the raster manipulator
# writes the shifted copy beside the raster, its world file and rewritten
# GeoTIFF tags, and opens the raster on it), GDAL by gdal_translate -a_ullr
# writing the same shifted copy with its world file (-co TFW=YES) from the
# same file. Reports the median times and their ratio (Sulka / GDAL), then
# the folder load of 500 rasters' headers. Installs the Debian package
# gdal-bin when gdal_translate is missing; for benchmarking only, never part
# of the tests or CI.
#
#   bench/run-rastershift-bench.sh [path/to/sulka_bench]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
bench="${1:-$root/build/bench/bench/sulka_bench}"
runs=5

if ! command -v gdal_translate >/dev/null; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq gdal-bin >/dev/null
fi
if [[ ! -x "$bench" ]]; then
  cmake -S "$root" -B "$root/build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSULKA_BENCH=ON -DSULKA_TESTS=OFF
  cmake --build "$root/build/bench" -j3 --target sulka_bench
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

SULKA_BENCH_RASTERSHIFT="$work" "$bench" --benchmark_filter='BM_Raster(Move10k|FolderLoad500)' \
  --benchmark_repetitions=$runs --benchmark_report_aggregates_only=true --benchmark_format=json >"$work/sulka.json"

# The big raster's upper left corner and size as the benchmark placed it,
# moved as each of its moves does.
ulx=-720000.5; uly=-1045000; side=5000; dx=12.5; dy=-12.5
read -r x0 y0 x1 y1 < <(awk -v ulx=$ulx -v uly=$uly -v s=$side -v dx=$dx -v dy=$dy \
  'BEGIN { printf "%.3f %.3f %.3f %.3f\n", ulx + dx, uly + dy, ulx + s + dx, uly - s + dy }')
theirs=$(for ((i = 0; i < runs; i++)); do
  rm -f "$work/gdal_copy.tif" "$work/gdal_copy.tfw"
  t0=$(date +%s%N)
  gdal_translate -q -co TFW=YES -a_ullr "$x0" "$y0" "$x1" "$y1" "$work/velky.tif" "$work/gdal_copy.tif"
  t1=$(date +%s%N)
  echo $(((t1 - t0) / 1000000))
done | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')

ours_ms() {  # benchmark name -> median real time in milliseconds
  python3 - "$work/sulka.json" "$1" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
for b in data["benchmarks"]:
    if b["name"].startswith(sys.argv[2]) and b.get("aggregate_name") == "median":
        print(round(b["real_time"], 1))
        break
PY
}
ours=$(ours_ms BM_RasterMove10k)
folder=$(ours_ms BM_RasterFolderLoad500)
printf '%-34s %10s %10s %8s\n' "shifted copy" "sulka ms" "gdal ms" "ratio"
printf '%-34s %10s %10s %8s\n' "10,000 x 10,000 8-bit GeoTIFF" "$ours" "$theirs" \
  "$(python3 -c "print(round($ours / $theirs, 3))")"
echo "(both write the whole shifted copy and its world file; ratio = sulka / gdal_translate)"
printf '%-34s %10s\n' "folder of 500 rasters' headers" "$folder"
