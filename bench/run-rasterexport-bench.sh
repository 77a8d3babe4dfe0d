#!/bin/sh
# The raster export of 20,000 × 20,000 one-bit pixels (10 km at 0.5 m) and
# its writing stage beside gdal_translate: our copy of the work file's rows
# into a CCITT G4 GeoTIFF against gdal_translate writing the same pixels,
# given as an uncompressed one-bit TIFF, as a CCITT G4 GeoTIFF (whole
# process). Prints the export's time and peak memory against the tile
# budget, and the ratio of the writing stages (Sulka / GDAL). Every figure
# of the writing stage is the median of three runs. gdal-bin is installed
# here only, for the comparison; tests and CI never need it.
set -eu
cd "$(dirname "$0")/.."
. bench/peer.sh
need_peer gdal_translate gdal-bin
bench_dir rasterexport
build_bench
"$BUILD/bench/sulka_bench" --benchmark_filter='BM_Raster(Export|WriteStage)20k' --benchmark_out="$DIR/raster.json" \
  --benchmark_out_format=json

: >"$DIR/gdal.times"
for i in 1 2 3; do
  rm -f "$DIR/gdal-g4.tif"
  start=$(date +%s.%N)
  gdal_translate -q -of GTiff -co COMPRESS=CCITTFAX4 -co NBITS=1 "$DIR/rows-1bit.tif" "$DIR/gdal-g4.tif"
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l >>"$DIR/gdal.times"
done
gdal=$(median <"$DIR/gdal.times")
figures=$(python3 -c "import json, statistics; d=json.load(open('$DIR/raster.json')); \
it=[b for b in d['benchmarks'] if b.get('run_type') == 'iteration']; \
e=[b for b in it if b['name'].startswith('BM_RasterExport')][0]; \
w=statistics.median(b['real_time'] / 1000.0 for b in it if b['name'].startswith('BM_RasterWriteStage')); \
print(e['real_time'] / 1000.0, e['peak_growth_MB'], e['budget_MB'], w)")
set -- $figures
echo "export of 20,000 x 20,000 one-bit pixels, CCITT G4: $1 s, peak memory growth $2 MB (tile budget $3 MB; allowed budget + 50 MB)"
echo "our writing stage (work file rows into CCITT G4): $4 s (median of 3)"
echo "gdal_translate of the same pixels into CCITT G4, whole process: ${gdal} s (median of 3)"
ls -l "$DIR/write-20k-g4.tif" "$DIR/gdal-g4.tif" | awk '{ print $5, $9 }'
echo "ratio (Sulka / GDAL, writing stage): $(echo "$4 / $gdal" | bc -l)"
