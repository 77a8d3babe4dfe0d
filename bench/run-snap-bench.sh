#!/usr/bin/env bash
# The line snap tool against GEOS on the same 100,800 lines and 100,000
# points (bench/snap_fixture.h): builds the release benchmark, compiles the
# GEOS peer (bench/geos/snap_peer.cpp) against libgeos-dev
# (bench/geos/install-geos.sh installs it when missing), runs both and prints them side by side with the ratio
# Sulka / GEOS: p50 and p99 of single snaps at 2 m and 20 m, the first snap
# after the index is built, and the building of the index ("LEVEL QT").
# Medians of five rounds.
set -euo pipefail
cd "$(dirname "$0")/.."

bench/geos/install-geos.sh

build=${SULKA_SNAP_BENCH_BUILD:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSULKA_SANITIZE=OFF -DSULKA_BENCH=ON >/dev/null
cmake --build "$build" -j"${SULKA_JOBS:-3}" --target sulka_bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -O2 -DNDEBUG -w -I. bench/geos/snap_peer.cpp -o "$work/snap_peer" -lgeos

"$build/bench/sulka_bench" --benchmark_filter='BM_Snap|BM_LevelQTreeBuild' \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_out="$work/sulka.json" \
  --benchmark_out_format=json >/dev/null 2>&1
"$work/snap_peer" >"$work/geos.txt"
# "name median" lines: the counters of the query rows, the times of the others.
python3 -c '
import json, sys
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") != "median":
        continue
    name = b["run_name"].split("/")
    if name[0] == "BM_SnapToolQueries":
        for counter, row in (("p50_us", "p50"), ("p99_us", "p99"), ("snapped_share", "snapped")):
            print("sulka_%s_%s" % (row, name[1]), b[counter])
    elif name[0] == "BM_SnapFirstQueryAfterBuild":
        print("sulka_first_query_ms", b["real_time"])
    elif name[0] == "BM_LevelQTreeBuild":
        print("sulka_build_ms", b["real_time"])' "$work/sulka.json" >"$work/sulka.txt"

value() { awk -v k="$2" '$1 == k { print $2 }' "$work/$1.txt"; }
ratio() { awk -v s="$1" -v g="$2" 'BEGIN { printf "%.2f", s / g }'; }
printf '%-30s %10s %10s %7s\n' row sulka geos ratio
line() {
  local label=$1 s g
  s=$(value sulka "$2")
  g=$(value geos "$3")
  printf '%-30s %10.4f %10.4f %7s\n' "$label" "$s" "$g" "$(ratio "$s" "$g")"
}
for d in 2 20; do
  line "snap ${d} m, p50 (us)" "sulka_p50_$d" "geos_p50_${d}_us"
  line "snap ${d} m, p99 (us)" "sulka_p99_$d" "geos_p99_${d}_us"
  line "snap ${d} m, snapped share" "sulka_snapped_$d" "geos_snapped_$d"
done
line "first snap after build (ms)" sulka_first_query_ms geos_first_query_ms
line "index of 100,800 lines (ms)" sulka_build_ms geos_build_ms
