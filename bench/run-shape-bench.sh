#!/bin/sh
# Writes a shapefile of 100,000 polygons with two attributes (BM_ShapeWrite),
# then reads and copies that very file with Sulka and with GDAL in one
# process, in turns round by round (bench/compare/shape_compare.cpp): the
# read into a layer against a plain OGR read loop and against ogr2ogr's
# translate code into memory, and the copy of the layer read against the
# translate code writing a shapefile. Prints CPU and wall time, the growth
# of the peak resident size and the load of every round, then medians and
# the ratios Sulka / GDAL. gdal-bin and libgdal-dev are installed here only,
# for the comparison; tests and CI never need them.
set -eu
cd "$(dirname "$0")/.."
. bench/peer.sh
need_peer ogr2ogr gdal-bin
need_header gdal/gdal_utils.h libgdal-dev
bench_dir shape
build_bench sulka_shape_compare
"$BUILD/bench/sulka_bench" --benchmark_filter='BM_ShapeWrite' --benchmark_repetitions=1 >/dev/null
"$BUILD/bench/sulka_shape_compare" "$DIR/plochy.shp" areas "CISLO,N,8,0" "DRUH,N,4,0" --rounds "${ROUNDS:-7}"
