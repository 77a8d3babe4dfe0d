#!/usr/bin/env bash
# The overlay of 5,000 stand groups with 10,000 parcels against GDAL: builds
# the release benchmark and times Sulka's TCreateOverlayAreas (its own
# processor time, BM_OverlayAreas), writes the very same two grids as
# shapefiles and times ogr_layer_algebra.py Intersection over them (the
# processor time of the whole process, user + system). Prints both, the
# pieces each made and Sulka / peer. REPS runs each (3 unless set), medians.
# gdal-bin and python3-gdal are installed here and only here.
set -euo pipefail
cd "$(dirname "$0")/.."
REPS=${REPS:-3}

if ! command -v ogr_layer_algebra.py >/dev/null 2>&1 || ! /usr/bin/python3 -c 'import osgeo.ogr' 2>/dev/null; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends gdal-bin python3-gdal
fi

build=${SULKA_BENCH_BUILD:-build/bench}
if [ -z "${SULKA_BENCH_BUILD:-}" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSULKA_SANITIZE=OFF -DSULKA_BENCH=ON >/dev/null
  cmake --build "$build" -j3 --target sulka_bench >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

"$build/bench/sulka_bench" --benchmark_filter='BM_OverlayAreas' --benchmark_repetitions="$REPS" \
  --benchmark_format=csv --benchmark_counters_tabular=true 2>/dev/null | grep -v '_mean\|_median\|_stddev\|_cv' \
  >"$work/sulka.csv"
column() { head -1 "$work/sulka.csv" | tr , '\n' | grep -n "\"$1\"" | cut -d: -f1; }
sulka=$(grep '^"BM_OverlayAreas' "$work/sulka.csv" | awk -F, '{ print $3 }' | median)
pieces=$(grep '^"BM_OverlayAreas' "$work/sulka.csv" | head -1 | cut -d, -f"$(column pieces)")
both=$(grep '^"BM_OverlayAreas' "$work/sulka.csv" | head -1 | cut -d, -f"$(column both)")

# The same grids as polygon shapefiles: stands 50 x 100 squares of 20 m from
# the origin, parcels 100 x 100 squares of 10 m from (5, 5).
# The system Python: its GDAL bindings, whatever python3 comes first in PATH.
/usr/bin/python3 - "$work" <<'PY'
import sys
from osgeo import ogr
work = sys.argv[1]
def grid(name, x0, y0, side, columns, rows):
    ds = ogr.GetDriverByName("ESRI Shapefile").CreateDataSource(f"{work}/{name}.shp")
    layer = ds.CreateLayer(name, geom_type=ogr.wkbPolygon)
    layer.CreateField(ogr.FieldDefn("ID", ogr.OFTInteger))
    n = 0
    for r in range(rows):
        for c in range(columns):
            x, y = x0 + c * side, y0 + r * side
            ring = ogr.Geometry(ogr.wkbLinearRing)
            for px, py in ((x, y), (x, y + side), (x + side, y + side), (x + side, y), (x, y)):
                ring.AddPoint_2D(px, py)
            poly = ogr.Geometry(ogr.wkbPolygon)
            poly.AddGeometry(ring)
            f = ogr.Feature(layer.GetLayerDefn())
            f.SetField("ID", n)
            f.SetGeometry(poly)
            layer.CreateFeature(f)
            n += 1
    ds = None
grid("stands", 0, 0, 20, 50, 100)
grid("parcels", 5, 5, 10, 100, 100)
PY

: >"$work/peer"
for ((r = 0; r < REPS; r++)); do
  rm -f "$work"/out.*
  /usr/bin/time -f '%U %S' -o "$work/time" ogr_layer_algebra.py Intersection -input_ds "$work/stands.shp" \
    -method_ds "$work/parcels.shp" -output_ds "$work/out.shp" -nlt POLYGON -q >/dev/null
  awk '{ printf "%.0f\n", ($1 + $2) * 1000 }' "$work/time" >>"$work/peer"
done
peer=$(median <"$work/peer")
peerPieces=$(ogrinfo -so -al "$work/out.shp" | sed -n 's/^Feature Count: //p')

printf 'Overlay of 5,000 stand groups with 10,000 parcels (processor time, median of %s)\n' "$REPS"
printf '  Sulka TCreateOverlayAreas        %8.0f ms  %s pieces (%s of both layers)\n' "$sulka" "$pieces" "$both"
printf '  ogr_layer_algebra.py Intersection %8.0f ms  %s pieces\n' "$peer" "$peerPieces"
awk -v s="$sulka" -v p="$peer" 'BEGIN { printf "  Sulka / peer: %.2f\n", s / p }'
