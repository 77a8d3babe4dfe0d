#!/usr/bin/env bash
# Areas from lines against GEOS, and the line shapefile against GDAL, on the
# same synthetic stand boundaries. Builds the release benchmark, then:
#  - builds areas from lines at about 10,000, 100,000, 400,000 and
#    1,000,000 lines with Sulka and with GEOS in one process, in turns
#    (bench/compare/areas_compare.cpp): Sulka's areas from lines against
#    GEOS polygonizing the lines alone and against GEOS noding (the unary
#    union) and polygonizing them, and Sulka's area builder alone against
#    GEOS polygonizing; the areas of both sides compared one by one first;
#    CPU and wall time, peak growth and load; and fits the growth exponent
#    of both sides;
#  - reads the line shapefile of 400,512 lines with Sulka and with GDAL in
#    one process, in turns (bench/compare/shape_compare.cpp: a plain OGR
#    loop, ogr2ogr's translate code into memory, and both copying the layer
#    they read), with CPU and wall time, peak growth and load;
#  - runs areas from the lines of a shapefile read through the model builder;
#  - times the frameless area editor's preparation over the 20,200 lines in
#    its window against GEOS noding and polygonizing the same lines, and one
#    click of the frame area editor in a frame of 312 lines;
#  - builds the areas of one line of 200,000 vertices (a circle closed
#    along its diameter) with Sulka and with GEOS (noding and
#    polygonizing) in one process, in turns;
#  - times the missing-area check (faces of the lines against the stand
#    layer) on the 100,800 lines beside areas from the same lines alone and
#    GEOS noding and polygonizing them.
# The editor's and the check's GEOS figures are geosop's own timing of its
# two operations (reading and writing WKT left out), in processes of their
# own. Every figure is the median of REPS runs (3 unless set); ratios are
# Sulka / peer. SULKA_AREAS_FILTER narrows the benchmarks run (a quick
# look). geos-bin, gdal-bin and the GEOS and GDAL headers are installed here
# and only here.
set -euo pipefail
cd "$(dirname "$0")/.."
REPS=${REPS:-3}

if ! command -v geosop >/dev/null 2>&1 || ! command -v ogr2ogr >/dev/null 2>&1; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends geos-bin gdal-bin
fi
if [ ! -f /usr/include/gdal/gdal_utils.h ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends libgdal-dev
fi
. bench/peer.sh
need_header geos/operation/polygonize/Polygonizer.h libgeos++-dev

build=${SULKA_BENCH_BUILD:-build/bench}
if [ -z "${SULKA_BENCH_BUILD:-}" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSULKA_SANITIZE=OFF -DSULKA_BENCH=ON >/dev/null
  nice cmake --build "$build" -j"${SULKA_JOBS:-3}" --target sulka_bench sulka_shape_compare sulka_areas_compare >/dev/null
fi
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Sulka: every benchmark REPS times; one row per repetition in the CSV.
SULKA_AREAS_WKT="$work" "$build/bench/sulka_bench" \
  --benchmark_filter="${SULKA_AREAS_FILTER:-BM_AreasFromLines|BM_LineShapefileRead|BM_AreasFromShapefileModel|BM_AreaEditor|BM_AreaExistsCheck}" \
  --benchmark_repetitions="$REPS" --benchmark_format=json 2>/dev/null | python3 -c '
# One CSV row per run with every counter any benchmark has: the library'"'"'s
# own CSV wants the same counters in every run.
import json, sys
runs = [r for r in json.load(sys.stdin)["benchmarks"] if r.get("run_type") != "aggregate"]
fixed = ["name", "iterations", "real_time", "cpu_time", "time_unit", "label", "error_occurred", "error_message"]
skip = set(fixed) | {"family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
                     "repetition_index", "threads", "aggregate_name", "aggregate_unit"}
counters = []
for r in runs:
    counters += [k for k in r if k not in skip and k not in counters]
sys.stdout.write(",".join(fixed[:5] + [chr(34) + c + chr(34) for c in counters]) + "\n")
for r in runs:
    sys.stdout.write(",".join([chr(34) + r["name"] + chr(34)] + [str(r.get(k, "")) for k in fixed[1:5]] +
                              [str(r.get(c, "")) for c in counters]) + "\n")
' >"$work/sulka.csv"
sulka_ms() { grep "^\"$1[/\"]" "$work/sulka.csv" | awk -F, '{ print $3 }' | median; }
column() { head -1 "$work/sulka.csv" | tr , '\n' | grep -n "\"$1\"" | cut -d: -f1; }

# GEOS: noding by the unary union of all lines, then polygonizing the
# noded lines; geosop's own timing of the two operations (reading and
# writing WKT left out).
usec() { sed -n 's/.*-- \([0-9,]*\) usec.*/\1/p' "$1" | tr -d ,; }
# Sets geos (ms, median of REPS), poly (ms of polygonizing the noded lines
# alone, median of REPS) and faces for the lines of the WKT file.
geos_areas() {
  geosop -a "$1" -c -t unaryUnion -f wkt >"$work/union.out"
  grep -v '^Ran ' "$work/union.out" >"$work/noded.wkt"
  : >"$work/geos"
  : >"$work/poly"
  for ((r = 0; r < REPS; r++)); do
    # -c: the union of the whole set, which nodes every line against every
    # other; without it geosop would take each line alone.
    geosop -a "$1" -c -t unaryUnion >"$work/union.t"
    geosop -a "$work/noded.wkt" -t polygonize -f wkt >"$work/poly.out"
    echo $(( $(usec "$work/union.t") + $(usec "$work/poly.out") )) >>"$work/geos"
    usec "$work/poly.out" >>"$work/poly"
  done
  geos=$(median <"$work/geos" | awk '{ printf "%.0f", $1 / 1000 }')
  poly=$(median <"$work/poly" | awk '{ printf "%.0f", $1 / 1000 }')
  faces=$(grep -v '^Ran ' "$work/poly.out" | grep -o '((' | wc -l)
}
echo "Areas from lines, Sulka and GEOS in one process, in turns (CPU and wall ms, medians of $REPS rounds)"
if [ -z "${SULKA_AREAS_FILTER:-}" ] || [[ "BM_AreasFromLines" =~ ${SULKA_AREAS_FILTER} ]]; then
  # A process a size: the sizes together would hold several GB.
  for n in ${AREAS_SIZES:-70 224 447 707}; do
    nice "$build/bench/sulka_areas_compare" --rounds "$REPS" --sizes "$n"
  done | tee "$work/areas.txt"
  # The exponent k of time ~ lines^k, least squares over the sizes, of
  # both sides' CPU time in the noding and polygonizing rows.
  awk '/^node \+ polygonize [0-9]+ lines/ && NF > 8 { print $4, $6, $7 }' "$work/areas.txt" >"$work/fit"
  [ "$(wc -l <"$work/fit")" -lt 2 ] || awk '{ x = log($1); a = log($2); g = log($3); n++; sx += x; sxx += x * x; sa += a; sxa += x * a; sg += g; sxg += x * g }
    END { d = n * sxx - sx * sx; printf "growth exponent (CPU): sulka %.2f, geos noding and polygonizing %.2f\n", (n * sxa - sx * sa) / d, (n * sxg - sx * sg) / d }' "$work/fit"
fi

if [ -z "${SULKA_AREAS_FILTER:-}" ] || [[ "BM_AreasFromOneLongLine" =~ ${SULKA_AREAS_FILTER} ]]; then
  echo
  echo "One line of 200,000 vertices, a circle closed along its diameter, Sulka and GEOS in one process, in turns"
  nice "$build/bench/sulka_areas_compare" --rounds "$REPS" --line 200000
fi

if grep -q '^"BM_AreaEditorPreparation/' "$work/sulka.csv"; then
  echo
  echo "Frameless area editor's preparation, 20,200 lines in the window (ms, median of $REPS)"
  geos_areas "$work/editor-lines-20200.wkt"
  prep=$(sulka_ms "BM_AreaEditorPreparation/100/iterations:1")
  printf '%-34s %10.1f\n' "sulka preparation" "$prep"
  printf '%-34s %10s  (%s faces)\n' "geos unaryUnion + polygonize" "$geos" "$faces"
  printf '%-34s %10s\n' "ratio sulka / geos" "$(awk -v s="$prep" -v g="$geos" 'BEGIN { printf "%.2f", s / g }')"
  printf '%-34s %10.2f ms\n' "one click, frame of 312 lines" "$(sulka_ms "BM_AreaEditorFrameClick/12")"
fi

if grep -q '^"BM_AreaExistsCheck/' "$work/sulka.csv" && [ -f "$work/lines-100800.wkt" ]; then
  echo
  echo "Missing-area check, 100,800 lines against 49,674 stands (ms, median of $REPS)"
  geos_areas "$work/lines-100800.wkt"
  check=$(sulka_ms "BM_AreaExistsCheck/224/iterations:1")
  alone=$(sulka_ms "BM_AreasFromLines/224/iterations:1")
  printf '%-34s %10.0f\n' "sulka missing-area check" "$check"
  printf '%-34s %10.0f\n' "sulka areas from lines alone" "$alone"
  printf '%-34s %10s  (%s faces)\n' "geos unaryUnion + polygonize" "$geos" "$faces"
  printf '%-34s %10s\n' "check / areas alone" "$(awk -v s="$check" -v g="$alone" 'BEGIN { printf "%.2f", s / g }')"
  printf '%-34s %10s\n' "check / geos" "$(awk -v s="$check" -v g="$geos" 'BEGIN { printf "%.2f", s / g }')"
fi

# A narrowed run (SULKA_AREAS_FILTER) ends where its benchmarks end.
grep -q '^"BM_LineShapefileRead/' "$work/sulka.csv" || exit 0

echo
echo "Line shapefile of 400,512 lines: Sulka and GDAL in one process, in turns"
if [ -x "$build/bench/sulka_shape_compare" ]; then
  compare="$build/bench/sulka_shape_compare"
  "$compare" "$work/lines-400512.shp" lines "CISLO,N,8,0" --rounds "$REPS"
  # A process's first read meets a heap nothing was read into before, so
  # the second read in one process and the peak of a first read are taken
  # over processes of their own, PROCS (6 unless set) of each.
  procs=${PROCS:-6}
  echo
  echo "Second read / first, the first layer kept, one process each (wall; $procs processes)"
  for _ in $(seq "$procs"); do "$compare" "$work/lines-400512.shp" lines "CISLO,N,8,0" --again; done | tee "$work/again.txt"
  sed -n 's/.*second \/ first cpu [0-9.]* wall \([0-9.]*\).*/\1/p' "$work/again.txt" | sort -g >"$work/ratios.txt"
  printf 'second / first: median %s, range %s-%s\n' "$(median <"$work/ratios.txt")" "$(head -1 "$work/ratios.txt")" \
    "$(tail -1 "$work/ratios.txt")"
  echo
  echo "Peak growth of a process's first read (MB, median of $procs processes each)"
  for step in sulka_read ogr_translate_memory ogr_loop; do
    for _ in $(seq "$procs"); do
      "$compare" "$work/lines-400512.shp" lines "CISLO,N,8,0" --only "$step" --rounds 1 |
        sed -n 's/.*peak + *\([0-9.]*\) MB.*/\1/p'
    done | median | xargs printf '  %-24s %8.1f\n' "$step"
  done
else
  echo "(sulka_shape_compare is not built: libgdal-dev is missing)"
fi
read_ms=$(sulka_ms "BM_LineShapefileRead/447/iterations:1/real_time")
printf '%-34s %10.0f ms\n' "sulka read (benchmark, alone)" "$read_ms"

grep -q '^"BM_AreasFromShapefileModel/' "$work/sulka.csv" || exit 0

echo
echo "Areas from the lines of a shapefile read through the model builder (100,800 lines)"
model_ms=$(sulka_ms "BM_AreasFromShapefileModel/224/iterations:1/real_time")
model_areas=$(grep '^"BM_AreasFromShapefileModel/' "$work/sulka.csv" | head -1 | cut -d, -f"$(column areas)")
printf '%-34s %10.0f ms, %s areas\n' "read, build and areas" "$model_ms" "$model_areas"
