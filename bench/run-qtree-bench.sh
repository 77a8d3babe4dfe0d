#!/usr/bin/env bash
# The quadtree and the point-in-area test against GEOS on the same boxes,
# lines, windows and ring (bench/qtree_fixture.h): builds the release
# benchmark, compiles the GEOS peer (bench/geos/qtree_peer.cpp) against
# libgeos++-dev (bench/geos/install-geos.sh installs it when missing), and
# runs the two in turns, one round each at a time, the one going first
# alternating (ROUNDS, 7 unless set). Prints for every row the medians of the
# rounds of CPU time (what the code does, weighing less what other work on a
# shared machine does to it) and wall time, the ratios Sulka / GEOS of both
# and the one-minute load over the rounds. The peer is GEOS's
# TemplateSTRtree; the older STRtree is printed beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
ROUNDS=${ROUNDS:-7}

bench/geos/install-geos.sh

build=${SULKA_BENCH_BUILD:-build/bench}
if [ -z "${SULKA_QTREE_BENCH:-}" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSULKA_SANITIZE=OFF >/dev/null
  cmake --build "$build" -j"${SULKA_JOBS:-2}" --target sulka_bench >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -O2 -DNDEBUG -w bench/geos/qtree_peer.cpp -o "$work/qtree_peer" -lgeos

bench=${SULKA_QTREE_BENCH:-$build/bench/sulka_bench}
filter='BM_QTree(BuildSized|BuildFirstQuery|BuildLines|WindowQuery|Scaling)|BM_PointInAreaRing|BM_PointInRing$'
for ((r = 0; r < ROUNDS; r++)); do
  ours() { "$bench" --benchmark_filter="$filter" --benchmark_out="$work/sulka.$r.json" --benchmark_out_format=json >/dev/null 2>&1; }
  theirs() { "$work/qtree_peer" 1 >"$work/geos.$r.txt"; }
  cut -d' ' -f1 /proc/loadavg >>"$work/load"
  if ((r % 2)); then theirs; ours; else ours; theirs; fi
  cut -d' ' -f1 /proc/loadavg >>"$work/load"
done

python3 - "$work" "$ROUNDS" <<'PY'
import json, statistics, sys
work, rounds = sys.argv[1], int(sys.argv[2])
sulka, geos = {}, {}
for r in range(rounds):
    for b in json.load(open(f"{work}/sulka.{r}.json"))["benchmarks"]:
        if b.get("error_occurred"):
            sys.exit(f"{b['name']}: {b.get('error_message')}")
        sulka.setdefault(b["run_name"], []).append((b["cpu_time"], b["real_time"]))
    for line in open(f"{work}/geos.{r}.txt"):
        f = line.split()
        if len(f) == 3:
            geos.setdefault(f[0], []).append((float(f[1]), float(f[2])))
med = lambda rows, i: statistics.median(v[i] for v in rows)
loads = [float(x) for x in open(f"{work}/load")]
print(f"medians of {rounds} rounds taken in turns; one-minute load {min(loads):.1f}-{max(loads):.1f}")
print(f"{'row':38} {'sulka cpu':>10} {'geos cpu':>10} {'ratio':>6} {'sulka wall':>10} {'geos wall':>10} {'ratio':>6} {'classic cpu':>11} {'ratio':>6}")
def row(label, ours, peer):
    s, g, c = sulka.get(ours), geos.get("geos_" + peer), geos.get("geos_classic_" + peer)
    if not s or not g:
        print(f"{label:38} (missing)")
        return
    sc, sw, gc, gw = med(s, 0), med(s, 1), med(g, 0), med(g, 1)
    cc = med(c, 0) if c else float("nan")
    print(f"{label:38} {sc:10.3f} {gc:10.3f} {sc / gc:6.2f} {sw:10.3f} {gw:10.3f} {sw / gw:6.2f} {cc:11.3f} {sc / cc:6.2f}")
row("build 1,000,000 boxes (ms)", "BM_QTreeBuildSized/iterations:1", "build_ms")
row("build + first query (ms)", "BM_QTreeBuildFirstQuery/iterations:1", "build_first_query_ms")
row("build 1,000,000 lines (ms)", "BM_QTreeBuildLines/iterations:1", "lines_build_ms")
for side in (100, 2000):
    row(f"window query {side} m (us)", f"BM_QTreeWindowQuery/{side}", f"query{side}_us")
row("point in ring, area (us)", "BM_PointInAreaRing", "ring_us")
row("point in ring, vertex elements (us)", "BM_PointInRing", "ring_us")
print()
print("Scaling: build over n boxes and n/10 windows of 100 m (ms)")
first = last = None
for n in (10000, 50000, 200000, 1000000):
    row(f"  n = {n:,}", f"BM_QTreeScaling/{n}/iterations:1", f"scaling_{n}_ms")
    s, g = sulka.get(f"BM_QTreeScaling/{n}/iterations:1"), geos.get(f"geos_scaling_{n}_ms")
    if s and g:
        pair = (med(s, 0), med(g, 0))
        first = first or pair
        last = pair
if first and last:
    import math
    # The exponent of n over the whole range; n log n reads a little above 1.
    print(f"exponent 10,000 -> 1,000,000 (cpu): sulka {math.log(last[0] / first[0]) / math.log(100):.2f}, "
          f"geos {math.log(last[1] / first[1]) / math.log(100):.2f}")
PY
