#!/usr/bin/env bash
# The parcel list's overlay. First its own benchmarks over square grids
# (200,000 parcels over 50,000 stand groups, and 10,000 parcels over 5,041
# stand groups), whose sums of every cadastral area are checked against
# the parcels' areas; then the parcel list's overlay of stand-like layers
# against a plain GEOS loop in one program (bench/run-overlay.sh, the
# "parcel list" rows of bench/compare/overlay_compare.cpp): the pieces of
# every parcel and their area compared with GEOS's, rounds in turns, CPU
# and wall time, memory and load beside every figure. ROUNDS and SIZES as
# run-overlay.sh takes them (SIZES: the stands along a side, blank-separated).
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/peer.sh
bench_dir soupis
build_bench
"$BUILD/bench/sulka_bench" --benchmark_filter='BM_SoupisOverlay' --benchmark_out="$DIR/soupis.json" \
  --benchmark_out_format=json >/dev/null
python3 - "$DIR/soupis.json" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
for b in d["benchmarks"]:
    if b.get("run_type") != "iteration":
        continue
    cpu = b["cpu_time"] / {"s": 1, "ms": 1e3, "us": 1e6, "ns": 1e9}[b["time_unit"]]
    print(f'{b["name"]}: {cpu:.2f} s processor time (lines {b["prepare_s"]:.2f} s, overlay {b["overlay_s"]:.2f} s), '
          f'{b["parcels"]:.0f} parcels, {b["pieces"]:.0f} pieces')
PY
echo
ONLY="parcel list" bench/run-overlay.sh
