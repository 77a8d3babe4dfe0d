#!/bin/sh
# The older plan data's figures (Release): the national-standard folder of
# 200,000 PP.FST rows (index, every compartment, one compartment chosen after
# the index with the bytes it read beside the bytes of its own rows), LHP 160
# records of 200,000 lines (every compartment), and the dBASE form: our pass
# over D1 ... D65 of a 200,000-row table beside ogr2ogr -f CSV on the same
# file (gdal-bin, installed here only; tests and CI never need it), the
# ratio printed in the same run.
set -eu
cd "$(dirname "$0")/.."
. bench/peer.sh
need_peer ogr2ogr gdal-bin
bench_dir older
build_bench
BENCH="$BUILD/bench/sulka_bench"

"$BENCH" --benchmark_filter='^BM_(Standard|Lhp160)' --benchmark_out="$DIR/older.json" \
  --benchmark_out_format=json >/dev/null
dbf="$DIR/older/LHP160.DBF"
: >"$DIR/ogr.times"
for i in 1 2 3; do
  rm -f "$DIR/ogr.csv"
  start=$(date +%s.%N)
  ogr2ogr -f CSV "$DIR/ogr.csv" "$dbf"
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l >>"$DIR/ogr.times"
done
ogr=$(median <"$DIR/ogr.times")
rows=$(($(wc -l <"$DIR/ogr.csv") - 1))
python3 - "$DIR/older.json" "$ogr" "$rows" <<'PY'
import json, statistics, sys
d = json.load(open(sys.argv[1]))
runs = lambda n: [b for b in d['benchmarks'] if b['name'].split('/')[0] == n and b.get('run_type') == 'iteration']
ms = lambda n: statistics.median(b['real_time'] for b in runs(n))
print(f"load: {d['context'].get('load_avg', [])}")
std = runs('BM_StandardFolderEveryCompartment')[0]
print(f"standard index: {ms('BM_StandardIndex') / 1000:.3f} s (aim 0.3 s); inside the whole walk {std['list_s']:.3f} s")
print(f"standard, every compartment: {std['real_time'] / 1000:.2f} s, {std['compartments']:.0f} compartments (aim 2 s)")
one = runs('BM_StandardOneCompartmentAfterIndex')[0]
print(f"one compartment after the index (no. {one['compartment']:.0f}): {ms('BM_StandardOneCompartmentAfterIndex'):.1f} ms, "
      f"read {one['read_MB']:.2f} MB for {one['own_rows_MB']:.2f} MB of its rows ({one['read_per_own']:.2f} x)")
lhp = runs('BM_Lhp160EveryCompartment')[0]
print(f"LHP 160, every compartment: {lhp['real_time'] / 1000:.2f} s, {lhp['compartments']:.0f} compartments (aim 1 s)")
dbf = runs('BM_Lhp160DbfPass')[0]
ours = ms('BM_Lhp160DbfPass') / 1000
ogr = float(sys.argv[2])
print(f"DBF pass over {dbf['rows']:.0f} rows x 65 fields ({dbf['file_MB']:.0f} MB): ours {ours:.3f} s (median of 3), "
      f"ogr2ogr -f CSV {ogr:.3f} s (median of 3, {sys.argv[3]} rows)")
print(f"ratio (ours / ogr2ogr): {ours / ogr:.3f} (aim 1.0)")
PY
