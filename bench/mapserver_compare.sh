#!/usr/bin/env bash
# Draws a forest map with MapServer's map2img and with Sulka at the same
# picture sizes: the generated forest unit (bench/support/genunit.h, 50,000
# stand groups with their islands as holes, filled by kind, and about
# 150,000 boundary lines over them), which BM_ShapefilesToPng writes as two
# shapefiles with their colours in the tables on its first run. Both sides
# run as whole processes on those files and do the same whole job: read
# them with their colours, draw, write the PNG (Sulka's process runs
# BM_ShapefilesToPng alone, which fails when its picture is empty or a
# feature is missing). map2img is a program of its own, so the comparison
# is of whole processes. The map file allows pictures up to 16,384 pixels
# a side (MAXSIZE; MapServer refuses more than 4,096 without it).
# The two take turns round by round, the one going first alternating; every
# figure is the median of the rounds: wall time, CPU time (user + system)
# and peak resident size of each process, with the ratios Sulka / map2img
# and the one-minute load average over the rounds. The two pictures are
# compared block by block (differing below); more than half of them apart
# fails the run.
# Installs the Debian package mapserver-bin when map2img is missing; for
# benchmarking only, never part of the tests or CI.
#
#   bench/mapserver_compare.sh [path/to/sulka_bench]      (ROUNDS=7 by default)
#
# The benchmark binary defaults to build/bench/bench/sulka_bench (a Release
# build).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
bench="${1:-$root/build/bench/bench/sulka_bench}"
runs=${ROUNDS:-7}

# map2img, and gdal_translate and ImageMagick's compare for setting the
# two pictures side by side.
for need in map2img:mapserver-bin gdal_translate:gdal-bin compare:imagemagick; do
  if ! command -v "${need%%:*}" >/dev/null; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO=sudo
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${need#*:}" >/dev/null
  fi
done
if [[ ! -x "$bench" ]]; then
  cmake -S "$root" -B "$root/build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSULKA_SANITIZE=OFF -DSULKA_TESTS=OFF \
    -DSULKA_BENCH=ON >/dev/null
  nice cmake --build "$root/build/bench" -j3 --target sulka_bench >/dev/null
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Sulka's first run writes the unit as the shapefiles both whole processes
# then read.
SULKA_BENCH_SHAPES="$work" "$bench" --benchmark_filter='^BM_ShapefilesToPng/1920/1080/' >/dev/null

read -r minx miny maxx maxy <"$work/extent.txt"
cat >"$work/scene.map" <<MAPFILE
MAP
  EXTENT $minx $miny $maxx $maxy
  SIZE 1920 1080
  MAXSIZE 16384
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

# whole <file> <command...>: runs the command as a whole process and appends
# "wall_s cpu_s peak_kB load" to the file.
whole() {
  local out=$1 load
  shift
  load=$(cut -d' ' -f1 /proc/loadavg)
  if ! /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null 2>"$work/err"; then
    cat "$work/err" >&2
    exit 1
  fi
  tail -1 "$work/time" | awk -v l="$load" '{ printf "%s %.2f %s %s\n", $1, $2 + $3, $4, l }' >>"$out"
}
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
col() { awk -v c="$2" '{ print $c }' "$1" | median; }
# differing <a.png> <b.png>: the share of the pictures (%) where the two
# differ, block by block of 8 x 8 pixels: a block's average colours more
# than a tenth of the range apart. Lines drawn a pixel apart or with other
# edge smoothing stay within a block; a missing layer, a wrong colour or a
# shifted map does not.
differing() {
  local n
  gdal_translate -q -of PNG -outsize 12.5% 12.5% -r average "$1" "$work/a.small.png"
  gdal_translate -q -of PNG -outsize 12.5% 12.5% -r average "$2" "$work/b.small.png"
  n=$(compare -metric AE -fuzz 10% "$work/a.small.png" "$work/b.small.png" null: 2>&1 >/dev/null || true)
  identify -format '%w %h' "$work/a.small.png" | awk -v n="${n%% *}" '{ printf "%.1f", 100 * n / ($1 * $2) }'
}

failed=""
printf '%-10s %9s %9s %6s %9s %9s %6s %9s %9s %11s %7s\n' size sulka_s ms_s wall sulka_cpu ms_cpu cpu sulka_MB ms_MB load differ
for size in "1920 1080" "4000 3000" "8000 6000"; do
  set -- $size
  : >"$work/sulka.$1" && : >"$work/ms.$1"
  for ((i = 0; i < runs; i++)); do
    sulka=(whole "$work/sulka.$1" env SULKA_BENCH_SHAPES="$work" "$bench" --benchmark_filter="^BM_ShapefilesToPng/$1/$2/")
    theirs=(whole "$work/ms.$1" map2img -m "$work/scene.map" -s "$1" "$2" -o "$work/mapserver_$1.png")
    if ((i % 2)); then "${theirs[@]}"; "${sulka[@]}"; else "${sulka[@]}"; "${theirs[@]}"; fi
  done
  [ -s "$work/mapserver_$1.png" ] && [ -s "$work/sulka_files_$1.png" ] || { echo "a picture is missing" >&2; exit 1; }
  sw=$(col "$work/sulka.$1" 1) mw=$(col "$work/ms.$1" 1) sc=$(col "$work/sulka.$1" 2) mc=$(col "$work/ms.$1" 2)
  sm=$(col "$work/sulka.$1" 3) mm=$(col "$work/ms.$1" 3)
  apart=$(differing "$work/sulka_files_$1.png" "$work/mapserver_$1.png")
  awk -v d="$apart" 'BEGIN { exit !(d > 50) }' && failed="$failed $1x$2"
  load=$(cat "$work/sulka.$1" "$work/ms.$1" | awk '{ print $4 }' | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { print lo "-" hi }')
  printf '%-10s %9.2f %9.2f %6.2f %9.2f %9.2f %6.2f %9.0f %9.0f %11s %6s%%\n' "$1x$2" "$sw" "$mw" \
    "$(awk -v a="$sw" -v b="$mw" 'BEGIN { print a / b }')" "$sc" "$mc" "$(awk -v a="$sc" -v b="$mc" 'BEGIN { print a / b }')" \
    "$(awk -v k="$sm" 'BEGIN { print k / 1024 }')" "$(awk -v k="$mm" 'BEGIN { print k / 1024 }')" "$load" "$apart"
done
echo "(whole processes, medians of $runs rounds taken in turns: wall and CPU seconds, peak resident MB;"
echo " wall and cpu are the ratios sulka / map2img; load is the one-minute load over the rounds;"
echo " differ is the share of 8 x 8 pixel blocks whose average colours are more than a tenth of the range apart)"
if [[ -n "${SULKA_KEEP_IMAGES:-}" ]]; then cp "$work"/*.png "$SULKA_KEEP_IMAGES"/; fi
if [[ -n "$failed" ]]; then
  echo "the two pictures differ in more than half their blocks at$failed" >&2
  exit 1
fi
