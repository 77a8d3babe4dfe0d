#!/usr/bin/env bash
# Draws the full-redraw scene of the drawing benchmark with MapServer's
# map2img at the same picture sizes and reports how long each renderer takes
# and their ratio. Installs the Debian package mapserver-bin when map2img is
# missing; for benchmarking only, never part of the tests or CI.
#
#   bench/mapserver_compare.sh [path/to/sulka_bench]
#
# The benchmark binary defaults to build/bench/bench/sulka_bench (a Release
# build with -DSULKA_BENCH=ON).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
bench="${1:-$root/build/bench/bench/sulka_bench}"
runs=3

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

# Our figures; the run also writes the scene as shapefiles.
SULKA_BENCH_SHAPES="$work" "$bench" --benchmark_filter='BM_FullRedraw' --benchmark_repetitions=$runs \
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

ms_time() {  # width height -> best wall time in milliseconds
  local best=""
  for ((i = 0; i < runs; i++)); do
    local t0 t1
    t0=$(date +%s%N)
    map2img -m "$work/scene.map" -s "$1" "$2" -o "$work/mapserver_$1.png" >/dev/null
    t1=$(date +%s%N)
    local ms=$(((t1 - t0) / 1000000))
    if [[ -z "$best" || $ms -lt $best ]]; then best=$ms; fi
  done
  echo "$best"
}

printf '%-12s %12s %14s %8s\n' "size" "sulka ms" "map2img ms" "ratio"
for size in "1920 1080" "4000 3000"; do
  set -- $size
  ours=$(python3 - "$work/sulka.json" "$1" "$2" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
name = f"BM_FullRedraw/{sys.argv[2]}/{sys.argv[3]}"
for b in data["benchmarks"]:
    if b["name"].startswith(name) and b.get("aggregate_name") == "median":
        print(round(b["real_time"], 1))
        break
PY
)
  theirs=$(ms_time "$1" "$2")
  ratio=$(python3 -c "print(round($theirs / $ours, 2))")
  printf '%-12s %12s %14s %8s\n' "$1x$2" "$ours" "$theirs" "$ratio"
done
echo "(map2img time includes reading the shapefiles and writing the PNG; ratio = map2img / sulka)"
if [[ -n "${SULKA_KEEP_IMAGES:-}" ]]; then cp "$work"/*.png "$SULKA_KEEP_IMAGES"/; fi
