#!/usr/bin/env bash
# Draws the full-redraw scene of the drawing benchmark with MapServer's
# map2img at the same picture sizes and reports how long each renderer takes
# and their ratio (Sulka / map2img). Both sides do the same whole job: read
# the two shapefiles with their colours, draw, write the PNG; map2img is
# timed as a whole process, Sulka by BM_ShapefilesToPng. Every figure is the
# median of the runs. Installs the Debian package mapserver-bin when map2img
# is missing; for benchmarking only, never part of the tests or CI.
#
#   bench/mapserver_compare.sh [path/to/sulka_bench]
#
# The benchmark binary defaults to build/bench/bench/sulka_bench (a Release
# build with -DSULKA_BENCH=ON).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
bench="${1:-$root/build/bench/bench/sulka_bench}"
runs=5

if ! command -v map2img >/dev/null; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq mapserver-bin >/dev/null
fi
if [[ ! -x "$bench" ]]; then
  cmake -S "$root" -B "$root/build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSULKA_BENCH=ON -DSULKA_SANITIZE=OFF
  cmake --build "$root/build/bench" -j3 --target sulka_bench
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Our figures; the run also writes the scene as shapefiles, which the
# files-to-picture benchmark then reads.
SULKA_BENCH_SHAPES="$work" "$bench" --benchmark_filter='BM_FullRedraw|BM_ShapefilesToPng' --benchmark_repetitions=$runs \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$work/sulka.json"

read -r minx miny maxx maxy <"$work/extent.txt"
cat >"$work/scene.map" <<MAPFILE
MAP
  EXTENT $minx $miny $maxx $maxy
  SIZE 1920 1080
  IMAGECOLOR 255 255 255
  IMAGETYPE png
  OUTPUTFORMAT
    NAME "png"
    DRIVER AGG/PNG
    MIMETYPE "image/png"
    IMAGEMODE RGB
    EXTENSION "png"
    FORMATOPTION "QUANTIZE_FORCE=OFF"
  END
  LAYER
    NAME "areas"
    TYPE POLYGON
    STATUS DEFAULT
    DATA "$work/areas"
    CLASS
      STYLE
        COLOR [FILL]
        OUTLINECOLOR [LINE]
        WIDTH 1
      END
    END
  END
  LAYER
    NAME "lines"
    TYPE LINE
    STATUS DEFAULT
    DATA "$work/lines"
    CLASS
      STYLE
        COLOR [LINE]
        WIDTH 1
      END
    END
  END
END
MAPFILE

ms_time() {  # width height -> median wall time of the whole process in milliseconds
  for ((i = 0; i < runs; i++)); do
    local t0 t1
    t0=$(date +%s%N)
    map2img -m "$work/scene.map" -s "$1" "$2" -o "$work/mapserver_$1.png" >/dev/null
    t1=$(date +%s%N)
    echo $(((t1 - t0) / 1000000))
  done | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
ours_ms() {  # benchmark width height -> median real time in milliseconds
  python3 - "$work/sulka.json" "$1/$2/$3" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
for b in data["benchmarks"]:
    if b["name"].startswith(sys.argv[2]) and b.get("aggregate_name") == "median":
        print(round(b["real_time"], 1))
        break
PY
}

printf '%-12s %14s %14s %8s %16s\n' "size" "sulka ms" "map2img ms" "ratio" "sulka draw ms"
for size in "1920 1080" "4000 3000"; do
  set -- $size
  ours=$(ours_ms BM_ShapefilesToPng "$1" "$2")
  drawing=$(ours_ms BM_FullRedraw "$1" "$2")
  theirs=$(ms_time "$1" "$2")
  ratio=$(python3 -c "print(round($ours / $theirs, 2))")
  printf '%-12s %14s %14s %8s %16s\n' "$1x$2" "$ours" "$theirs" "$ratio" "$drawing"
done
echo "(both read the shapefiles, draw and write the PNG; ratio = sulka / map2img;"
echo " the last column is Sulka's drawing alone, of a scene already in memory)"
if [[ -n "${SULKA_KEEP_IMAGES:-}" ]]; then cp "$work"/*.png "$SULKA_KEEP_IMAGES"/; fi
