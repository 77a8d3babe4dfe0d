#!/usr/bin/env bash
# The line snap tool against GEOS on the same 100,800 lines and 100,000
# points (bench/snap_fixture.h): builds the release benchmark, compiles the
# GEOS peer (bench/geos/snap_peer.cpp) against libgeos-dev
# (bench/geos/install-geos.sh installs it when missing), runs both and
# prints them side by side with the ratio Sulka / GEOS: p50 and p99 of
# single snaps at 2 m and 20 m, the first snap after the index is built,
# and the building of the index ("LEVEL QT").
# Medians of five rounds, the two sides taking turns.
set -euo pipefail
cd "$(dirname "$0")/.."

bench/geos/install-geos.sh
. bench/peer.sh

# The benchmarks' own Release build (build/bench, as the other comparisons
# use), never the program's build that scripts/start.sh makes;
# SULKA_SNAP_BENCH_BUILD or SULKA_BENCH_BUILD names one built already.
if [ -n "${SULKA_SNAP_BENCH_BUILD:-}" ]; then export SULKA_BENCH_BUILD=$SULKA_SNAP_BENCH_BUILD; fi
build_bench
build=$BUILD

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -O2 -DNDEBUG -w -I. bench/geos/snap_peer.cpp -o "$work/snap_peer" -lgeos

# Round by round, each side in turn, so that the load of a shared machine
# falls on both alike.
for round in 1 2 3 4 5; do
  "$build/bench/sulka_bench" --benchmark_filter='BM_Snap|BM_LevelQTreeBuild' \
    --benchmark_out="$work/sulka-$round.json" --benchmark_out_format=json >/dev/null 2>&1
  "$work/snap_peer" 1 >"$work/geos-$round.txt"
done
python3 - "$work" <<'PY'
import glob, json, statistics, sys
work = sys.argv[1]
sulka, geos = {}, {}
for path in glob.glob(work + "/sulka-*.json"):
    for b in json.load(open(path))["benchmarks"]:
        name = b["run_name"].split("/")
        if name[0] == "BM_SnapToolQueries":
            for counter, row in (("p50_us", "p50"), ("p99_us", "p99"), ("snapped_share", "snapped")):
                sulka.setdefault("%s_%s" % (row, name[1]), []).append(b[counter])
        elif name[0] == "BM_SnapFirstQueryAfterBuild":
            sulka.setdefault("first_query_ms", []).append(b["real_time"])
        elif name[0] == "BM_LevelQTreeBuild":
            sulka.setdefault("build_ms", []).append(b["real_time"])
for path in glob.glob(work + "/geos-*.txt"):
    for line in open(path):
        key, value = line.split()
        if not key.startswith("#"):
            geos.setdefault(key.replace("geos_", "").replace("_us", ""), []).append(float(value))
print("%-30s %10s %10s %7s" % ("row", "sulka", "geos", "ratio"))
rows = []
for d in ("2", "20"):
    rows += [("snap %s m, p50 (us)" % d, "p50_" + d, "p50_" + d), ("snap %s m, p99 (us)" % d, "p99_" + d, "p99_" + d),
             ("snap %s m, snapped share" % d, "snapped_" + d, "snapped_" + d)]
rows += [("first snap after build (ms)", "first_query_ms", "first_query_ms"),
         ("index of 100,800 lines (ms)", "build_ms", "build_ms")]
for label, s, g in rows:
    a, b = statistics.median(sulka[s]), statistics.median(geos[g])
    print("%-30s %10.4f %10.4f %7.2f" % (label, a, b, a / b))
PY
