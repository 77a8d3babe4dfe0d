#!/usr/bin/env bash
# Draws the labels of the annotation benchmark (50,000 stand-group labels at
# full view, 1920 x 1080) with MapServer's map2img from a point shapefile of
# the same label points and texts, every label forced (FORCE TRUE: no
# collision work), and reports the median times and their ratio
# (Sulka / map2img). map2img is timed as a whole process (reading the
# shapefile, drawing, writing the PNG); Sulka by BM_AnnotationLabelsToPng
# (drawing the labels of a project in memory and writing the PNG). Installs
# the Debian package mapserver-bin when map2img is missing; for benchmarking
# only, never part of the tests or CI.
#
#   bench/run-annotation-bench.sh [path/to/sulka_bench]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
bench="${1:-$root/build/bench/bench/sulka_bench}"
runs=5

if ! command -v map2img >/dev/null; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq mapserver-bin >/dev/null
fi
if [[ ! -x "$bench" ]]; then
  cmake -S "$root" -B "$root/build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSULKA_BENCH=ON -DSULKA_TESTS=OFF
  cmake --build "$root/build/bench" -j3 --target sulka_bench
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

SULKA_BENCH_LABELS="$work" "$bench" --benchmark_filter='BM_AnnotationLabels' --benchmark_repetitions=$runs \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$work/sulka.json"

font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
echo "sans $font" >"$work/fonts.txt"
read -r minx miny maxx maxy <"$work/extent.txt"
cat >"$work/labels.map" <<MAPFILE
MAP
  EXTENT $minx $miny $maxx $maxy
  SIZE 1920 1080
  IMAGECOLOR 255 255 255
  IMAGETYPE png
  FONTSET "$work/fonts.txt"
  OUTPUTFORMAT
    NAME "png"
    DRIVER AGG/PNG
    MIMETYPE "image/png"
    IMAGEMODE RGB
    EXTENSION "png"
  END
  LAYER
    NAME "labels"
    TYPE POINT
    STATUS DEFAULT
    DATA "$work/labels"
    LABELITEM "TXT"
    CLASS
      LABEL
        TYPE TRUETYPE
        FONT "sans"
        SIZE 6
        COLOR 0 0 0
        POSITION CC
        FORCE TRUE
        PARTIALS TRUE
      END
    END
  END
END
MAPFILE

theirs=$(for ((i = 0; i < runs; i++)); do
  t0=$(date +%s%N)
  map2img -m "$work/labels.map" -o "$work/mapserver_labels.png" >/dev/null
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
ours=$(ours_ms BM_AnnotationLabelsToPng)
drawing=$(ours_ms BM_AnnotationLabelsFullView)
printf '%-26s %12s %12s %8s %16s\n' "labels at full view" "sulka ms" "map2img ms" "ratio" "sulka draw ms"
printf '%-26s %12s %12s %8s %16s\n' "50,000, 1920x1080" "$ours" "$theirs" "$(python3 -c "print(round($ours / $theirs, 2))")" "$drawing"
echo "(both draw every label and write the PNG; map2img also reads its shapefile and starts its process;"
echo " ratio = sulka / map2img; the last column is Sulka's drawing alone)"
if [[ -n "${SULKA_KEEP_IMAGES:-}" ]]; then cp "$work"/*.png "$SULKA_KEEP_IMAGES"/; fi
