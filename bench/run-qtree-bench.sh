#!/usr/bin/env bash
# The quadtree and the point-in-area test against GEOS on the same boxes,
# windows and ring (bench/qtree_fixture.h): builds the release benchmark,
# compiles the GEOS peer (bench/geos/qtree_peer.cpp) against libgeos++-dev
# (bench/geos/install-geos.sh installs it when missing), runs both and
# prints medians of five rounds with the ratio Sulka / GEOS. The peer is GEOS's TemplateSTRtree; the older
# STRtree is printed beside it. Times are CPU times of the process, so that
# other work on a shared machine weighs less in the ratios.
set -euo pipefail
cd "$(dirname "$0")/.."

bench/geos/install-geos.sh

build=${SULKA_QTREE_BENCH_BUILD:-build/bench-qtree}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSULKA_SANITIZE=OFF -DSULKA_BENCH=ON >/dev/null
cmake --build "$build" -j"${SULKA_JOBS:-2}" --target sulka_bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -O2 -DNDEBUG -w bench/geos/qtree_peer.cpp -o "$work/qtree_peer" -lgeos

bench=${SULKA_QTREE_BENCH:-$build/bench/sulka_bench}
"$bench" --benchmark_filter='BM_QTree(BuildSized|WindowQuery|Scaling)|BM_PointInAreaRing|BM_PointInRing$' \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_out="$work/sulka.json" --benchmark_out_format=json \
  >/dev/null 2>&1
"$work/qtree_peer" >"$work/geos.txt"
# "name median" lines, in each row's own unit.
python3 -c '
import json, sys
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        print(b["run_name"], b["cpu_time"])' "$work/sulka.json" >"$work/sulka.txt"

sulka() { awk -v k="$1" '$1 == k { print $2 }' "$work/sulka.txt"; }
geos() { awk -v k="$1" '$1 == k { print $2 }' "$work/geos.txt"; }
ratio() { awk -v s="$1" -v g="$2" 'BEGIN { printf "%.2f", s / g }'; }

printf '%-34s %12s %12s %7s %14s %7s\n' row sulka geos ratio geos_classic ratio
line() {
  local label=$1 s=$2 g=$3 c=$4
  printf '%-34s %12.3f %12.3f %7s %14.3f %7s\n' "$label" "$s" "$g" "$(ratio "$s" "$g")" "$c" "$(ratio "$s" "$c")"
}
line "build 1,000,000 boxes (ms)" "$(sulka BM_QTreeBuildSized/iterations:1/repeats:5)" \
  "$(geos geos_build_ms)" "$(geos geos_classic_build_ms)"
for side in 100 2000; do
  line "window query ${side} m (us)" "$(sulka "BM_QTreeWindowQuery/$side/repeats:5")" \
    "$(geos "geos_query${side}_us")" "$(geos "geos_classic_query${side}_us")"
done
g=$(geos geos_ring_us)
s=$(sulka BM_PointInAreaRing/repeats:5)
printf '%-34s %12.3f %12.3f %7s\n' "point in ring, area (us)" "$s" "$g" "$(ratio "$s" "$g")"
s=$(sulka BM_PointInRing)
printf '%-34s %12.3f %12.3f %7s\n' "point in ring, vertex elements (us)" "$s" "$g" "$(ratio "$s" "$g")"

echo
echo "Scaling: build over n boxes and n/10 windows of 100 m (ms)"
printf '%-10s %12s %12s %14s\n' boxes sulka geos geos_classic
first=""
for n in 10000 50000 200000 1000000; do
  s=$(sulka "BM_QTreeScaling/$n/iterations:1/repeats:5")
  g=$(geos "geos_scaling_${n}_ms")
  c=$(geos "geos_classic_scaling_${n}_ms")
  printf '%-10s %12.3f %12.3f %14.3f\n' "$n" "$s" "$g" "$c"
  [ -n "$first" ] || first="$s $g $c"
  last="$s $g $c"
done
# The exponent of n over the whole range; n log n reads a little above 1.
awk -v a="$first" -v b="$last" 'BEGIN {
  split(a, x, " "); split(b, y, " ");
  printf "exponent 10,000 -> 1,000,000: sulka %.2f, geos %.2f, geos_classic %.2f\n",
    log(y[1] / x[1]) / log(100), log(y[2] / x[2]) / log(100), log(y[3] / x[3]) / log(100) }'
