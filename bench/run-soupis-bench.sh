#!/bin/sh
# The parcel list's overlay against ogr_layer_algebra.py Intersection of the
# same layers. Runs the two overlay benchmarks (200,000 parcels over 50,000
# stand groups, and 10,000 parcels over 5,041 stand groups), then writes
# the small map's parcels (100 x 100 squares of 10 m) and stand groups
# (71 x 71 squares of 14.1 m) as shapefiles and times the peer's
# intersection of them, by processor time (user + system) of the whole
# process. Prints both and the ratio (Sulka / peer) and the pieces each
# found. gdal-bin and python3-gdal are installed here only, for the
# comparison; tests and CI never need them.
set -eu
cd "$(dirname "$0")/.."
. bench/peer.sh
need_peer ogr2ogr gdal-bin
# ogr_layer_algebra.py comes with gdal-bin; the bindings it runs on do not.
if ! /usr/bin/python3 -c 'import osgeo' 2>/dev/null; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get install -y --no-install-recommends python3-gdal
fi
bench_dir soupis
build_bench
"$BUILD/bench/sulka_bench" --benchmark_filter='BM_SoupisOverlay' --benchmark_out="$DIR/soupis.json" \
  --benchmark_out_format=json

# The same squares as the grid makers draw: rows from the top, the grid's
# lower left corner at the origin.
squares() {  # columns rows side name
  awk -v c="$1" -v r="$2" -v s="$3" 'BEGIN {
    print "id,WKT"
    for (j = 0; j < r; j++) for (i = 0; i < c; i++) {
      x = i * s; y = (r - 1 - j) * s
      printf "%d,\"POLYGON ((%.6f %.6f,%.6f %.6f,%.6f %.6f,%.6f %.6f,%.6f %.6f))\"\n", j * c + i + 1,
        x, y, x, y + s, x + s, y + s, x + s, y, x, y
    }
  }' >"$DIR/$4.csv"
  ogr2ogr -f "ESRI Shapefile" "$DIR/$4.shp" "$DIR/$4.csv" -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO \
    -a_srs EPSG:5514 -nlt POLYGON
}
squares 100 100 10 parcels
squares 71 71 14.1 stands

: >"$DIR/peer.times"
for i in 1 2 3; do
  rm -f "$DIR"/pieces.*
  /usr/bin/time -f "%U %S" -o "$DIR/time.out" ogr_layer_algebra.py Intersection -q \
    -input_ds "$DIR/parcels.shp" -method_ds "$DIR/stands.shp" -output_ds "$DIR/pieces.shp" -nlt POLYGON
  awk '{ print $1 + $2 }' "$DIR/time.out" >>"$DIR/peer.times"
done
peer=$(median <"$DIR/peer.times")
pieces=$(ogrinfo -so "$DIR/pieces.shp" pieces | sed -n 's/Feature Count: //p')
/usr/bin/python3 - "$DIR/soupis.json" "$peer" "$pieces" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
peer, pieces = float(sys.argv[2]), sys.argv[3]
for b in d["benchmarks"]:
    if b.get("run_type") != "iteration":
        continue
    cpu = b["cpu_time"] / {"s": 1, "ms": 1e3, "us": 1e6, "ns": 1e9}[b["time_unit"]]
    print(f'{b["name"]}: {cpu:.2f} s processor time (lines {b["prepare_s"]:.2f} s, overlay {b["overlay_s"]:.2f} s), '
          f'{b["parcels"]:.0f} parcels, {b["pieces"]:.0f} pieces')
    if "10000" in b["name"]:
        print(f"ogr_layer_algebra.py Intersection: {peer:.2f} s processor time (median of 3), {pieces} pieces")
        print(f"ratio (Sulka / peer): {cpu / peer:.2f}")
PY
