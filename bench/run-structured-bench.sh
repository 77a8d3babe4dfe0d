#!/usr/bin/env bash
# Runs the structured Zof loop of BM_StructuredLoop10M
#   FOR i := 1 TO 10000000 DO BEGIN s := s + (i * 3) MOD 7;
#     IF s > 1000000 THEN s := s - 1000000; END;
# and the same loop in python3, in the same run, and prints the median times
# and their ratio (Sulka / python3); also the time to compile a generated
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

"$bench" --benchmark_filter='BM_Structured' --benchmark_repetitions=$runs \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$work/sulka.json"

cat >"$work/loop.py" <<'PY'
import time
t0 = time.perf_counter()
s = 0
for i in range(1, 10000001):
    s = s + (i * 3) % 7
    if s > 1000000:
        s = s - 1000000
print(round((time.perf_counter() - t0) * 1000, 1))
PY
theirs=$(for ((i = 0; i < runs; i++)); do python3 "$work/loop.py"; done | sort -g |
  awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')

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
ours=$(ours_ms BM_StructuredLoop10M)
compile=$(ours_ms BM_StructuredCompile10000Lines)
printf '%-30s %10s %10s %8s\n' "loop of 10,000,000 passes" "sulka ms" "python3 ms" "ratio"
printf '%-30s %10s %10s %8s\n' "" "$ours" "$theirs" "$(python3 -c "print(round($ours / $theirs, 2))")"
printf '%-30s %10s\n' "compiling 10,000 lines" "$compile ms"
echo "(ratio = sulka / python3 $(python3 -c 'import sys; print(sys.version.split()[0])'))"
