#!/usr/bin/env bash
# Runs the structured Zof loop of BM_StructuredLoop10M
#   FOR i := 1 TO 10000000 DO BEGIN s := s + (i * 3) MOD 7;
#     IF s > 1000000 THEN s := s - 1000000; END;
# and the same loop in python3, round by round in turns, checks that both
# end with the same sum, and prints the median times, their ratio
# (Sulka / python3) and the load; also the time to compile a generated
# program of 10,000 lines. For benchmarking only, never part of the tests.
#
#   bench/run-structured-bench.sh [path/to/sulka_bench]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
bench="${1:-$root/build/bench/bench/sulka_bench}"
runs=5

if [[ ! -x "$bench" ]]; then
  cmake -S "$root" -B "$root/build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSULKA_BENCH=ON -DSULKA_TESTS=OFF
  cmake --build "$root/build/bench" -j3 --target sulka_bench
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cat >"$work/loop.py" <<'PY'
import time
t0 = time.perf_counter()
s = 0
for i in range(1, 10000001):
    s = s + (i * 3) % 7
    if s > 1000000:
        s = s - 1000000
print(round((time.perf_counter() - t0) * 1000, 1), s)
PY

# One round: the loop in Sulka (the mean of the benchmark's iterations)
# and in python3, the side going first alternating, the one-minute load
# beside it; each side's sum of the loop is kept to be compared.
sulka() { "$bench" --benchmark_filter='BM_StructuredLoop10M/' --benchmark_format=json >"$work/sulka-$1.json"; }
peer() { python3 "$work/loop.py" >"$work/python-$1.txt"; }
for ((r = 1; r <= runs; r++)); do
  if ((r % 2)); then sulka $r; peer $r; else peer $r; sulka $r; fi
  cut -d' ' -f1 /proc/loadavg >>"$work/load.txt"
done
"$bench" --benchmark_filter='BM_StructuredCompile10000Lines' --benchmark_repetitions=$runs \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$work/compile.json"

python3 - "$work" "$runs" <<'PY'
import json, statistics, sys
work, runs = sys.argv[1], int(sys.argv[2])
ours, theirs, sums = [], [], set()
for r in range(1, runs + 1):
    b = next(b for b in json.load(open("%s/sulka-%d.json" % (work, r)))["benchmarks"]
             if b["name"].startswith("BM_StructuredLoop10M/"))
    ours.append(b["real_time"])
    ms, s = open("%s/python-%d.txt" % (work, r)).read().split()
    theirs.append(float(ms))
    sums.add(("sulka", int(b["sum"])))
    sums.add(("python3", int(s)))
if len({s for _, s in sums}) != 1:
    sys.exit("the two loops end with different sums: %s" % sorted(sums))
compile_ms = next(b["real_time"] for b in json.load(open(work + "/compile.json"))["benchmarks"]
                  if b.get("aggregate_name") == "median")
loads = [float(x) for x in open(work + "/load.txt")]
a, b = statistics.median(ours), statistics.median(theirs)
print("%-30s %10s %10s %8s" % ("loop of 10,000,000 passes", "sulka ms", "python3 ms", "ratio"))
print("%-30s %10.1f %10.1f %8.2f" % ("", a, b, a / b))
print("both sums %d; %d rounds in turns; one-minute load %.1f-%.1f" % (sums.pop()[1], runs, min(loads), max(loads)))
print("%-30s %10.1f ms" % ("compiling 10,000 lines", compile_ms))
print("(ratio = sulka / python3 %s)" % sys.version.split()[0])
PY
