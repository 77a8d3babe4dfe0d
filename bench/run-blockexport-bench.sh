#!/usr/bin/env bash
# The block export against GDAL and GEOS on the generated forest unit
# (bench/support/genunit.h: 50,000 stand groups, about 150,000 boundary
# lines with their attributes), printed side by side with the ratio
# Sulka / peer:
#  - the plain export (lines and areas with their attribute rows into a
#    block) against ogr2ogr writing the same lines and polygons with their
#    attributes into shapefiles. The unit is written once, outside any
#    timing, as CSV with WKT and turned into FlatGeobuf files, which ogr2ogr
#    reads cheaply; its time is the whole process of both layers.
#  - the generalisation of the lines against geosop simplifyDP at the same
#    tolerance: geosop's own time of the operation ("-t"), and besides it
#    the whole process, reading the WKT included.
# Medians of five rounds, the two sides taking turns. gdal-bin and geos-bin
# are installed here only; tests and CI never need them.
#
# The Sulka figures come from the export benchmarks (their names below, with
# their arguments; counters, when named, are read in seconds and added up
# instead of the benchmark's time). The plain export is the sum of the steps
# the lines and areas take (the node network, numbering, links, rows and
# tables; the points the benchmark also writes are left out, as the peer
# writes none). The generalisation runs at 0.5 m (the argument 500 of
# BM_GeneraliseUnitLines), the tolerance geosop gets.
set -euo pipefail
cd "$(dirname "$0")/.."

PLAIN_BENCH=${SULKA_PLAIN_BENCH:-BM_BlockExportPlainSteps}
PLAIN_COUNTER=${SULKA_PLAIN_COUNTER-s_nodes+s_area_numbers+s_line_links+s_lines_rows+s_areas_rows+s_tables}
GENER_BENCH=${SULKA_GENER_BENCH:-BM_GeneraliseUnitLines/500}
GENER_COUNTER=${SULKA_GENER_COUNTER-}
TOLERANCE=${SULKA_GENER_TOLERANCE:-0.5}

missing=()
command -v ogr2ogr >/dev/null 2>&1 || missing+=(gdal-bin)
command -v geosop >/dev/null 2>&1 || missing+=(geos-bin)
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build=${SULKA_BENCH_BUILD:-build/bench}
if [ -z "${SULKA_BENCH_BUILD:-}" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSULKA_SANITIZE=OFF -DSULKA_TESTS=OFF -DSULKA_BENCH=ON >/dev/null
  cmake --build "$build" -j"${SULKA_JOBS:-3}" --target sulka_bench >/dev/null
fi

DIR=${SULKA_BENCH_DIR:-/tmp/sulka-blockexport-bench}
export SULKA_BENCH_DIR="$DIR"
rm -rf "$DIR"
mkdir -p "$DIR/shp"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The peers' input, outside the timing.
"$build/bench/sulka_bench" --benchmark_filter='^BM_ForestUnitPeerFiles' >/dev/null 2>&1
for layer in linie plochy; do
  ogr2ogr -f FlatGeobuf "$DIR/$layer.fgb" "$DIR/$layer.csv" -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO \
    -oo AUTODETECT_TYPE=YES -a_srs EPSG:5514 -nln "$layer"
done

now() { date +%s.%N; }
for round in 1 2 3 4 5; do
  "$build/bench/sulka_bench" --benchmark_filter="^($PLAIN_BENCH|$GENER_BENCH)(/|\$)" \
    --benchmark_out="$work/sulka-$round.json" --benchmark_out_format=json >/dev/null 2>&1
  rm -f "$DIR"/shp/*
  start=$(now)
  for layer in linie plochy; do
    ogr2ogr -f "ESRI Shapefile" "$DIR/shp/$layer.shp" "$DIR/$layer.fgb" >/dev/null
  done
  end=$(now)
  echo "$end - $start" | bc -l >"$work/gdal-$round.txt"
  start=$(now)
  geosop -a "$DIR/linie.wkt" -t -f wkt simplifyDP "$TOLERANCE" | grep '^Ran ' >"$work/geos-$round.txt"
  end=$(now)
  echo "$end - $start" | bc -l >"$work/geosproc-$round.txt"
done

# What each side keeps of the vertices, outside the timing.
geosop -a "$DIR/linie.wkt" -f wkt simplifyDP "$TOLERANCE" >"$work/geos.wkt"

python3 - "$work" "$PLAIN_BENCH" "$PLAIN_COUNTER" "$GENER_BENCH" "$GENER_COUNTER" "$TOLERANCE" <<'PY'
import glob, json, re, statistics, sys
work, plain, plain_counter, gener, gener_counter, tolerance = sys.argv[1:]

def sulka(name, counter):
    values = []
    for path in glob.glob(work + "/sulka-*.json"):
        for b in json.load(open(path))["benchmarks"]:
            if b.get("run_type") == "aggregate" or not (b["name"] == name or b["name"].startswith(name + "/")):
                continue
            if counter:
                names = counter.split("+")
                if all(n in b for n in names):
                    values.append(sum(b[n] for n in names))
            else:
                scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b.get("time_unit", "ns")]
                values.append(b["real_time"] * scale)
    return statistics.median(values) if values else None

def numbers(pattern):
    return [float(open(p).read().strip()) for p in glob.glob(work + "/" + pattern)]

def geos_op():
    values = []
    for path in glob.glob(work + "/geos-*.txt"):
        # "Ran 151,700 simplifyDP ops ( 1,512,000 vertices)  -- 7,215 usec"
        m = re.search(r"--\s*([0-9.,]+)\s*usec", open(path).read())
        if m:
            values.append(float(m.group(1).replace(",", "")) / 1e6)
    return statistics.median(values) if values else None

rows = [
    ("plain export / ogr2ogr to shapefiles", sulka(plain, plain_counter), statistics.median(numbers("gdal-*.txt"))),
    ("generalisation / geosop simplifyDP (op)", sulka(gener, gener_counter), geos_op()),
    ("generalisation / geosop (whole process)", sulka(gener, gener_counter), statistics.median(numbers("geosproc-*.txt"))),
]
def kept_by_sulka():
    for path in glob.glob(work + "/sulka-*.json"):
        for b in json.load(open(path))["benchmarks"]:
            if b["name"].startswith(gener + "/") and "vertices_after" in b:
                return int(b["vertices_after"])
    return None

kept_by_geos = sum(line.count(",") + 1 for line in open(work + "/geos.wkt") if line.startswith("LINESTRING"))
print("tolerance %s m; medians of 5 rounds, seconds" % tolerance)
print("vertices kept by the generalisation: sulka %s, geosop %d" % (kept_by_sulka(), kept_by_geos))
print("%-42s %9s %9s %7s" % ("row", "sulka", "peer", "ratio"))
for label, ours, peer in rows:
    if ours is None or peer is None:
        print("%-42s %9s %9s %7s" % (label, "-" if ours is None else "%.3f" % ours, "-" if peer is None else "%.3f" % peer, "-"))
    else:
        print("%-42s %9.3f %9.3f %7.2f" % (label, ours, peer, ours / peer))
PY
