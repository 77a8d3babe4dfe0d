#!/bin/sh
# The forest-plan SQL database's figures (Release): reading a unit of 50
# compartments, 15,000 stand groups and 60,000 species rows on SQLite and on
# a PostgreSQL server started on loopback; "Kopíruj LHC" of that unit on
# both, on PostgreSQL side by side with the psql copy pipe of the same
# tables (psql \copy ... to stdout | psql \copy ... from stdin), rounds
# interleaved, Sulka ÷ pipe printed; "VybČárka" over 200 units. Needs the
# postgresql package (initdb, pg_ctl, psql), which the tests use as well.
set -eu
cd "$(dirname "$0")/.."
. bench/peer.sh
need_peer psql postgresql
bench_dir plandb
build_bench
BENCH="$BUILD/bench/sulka_bench"

echo "load before: $(cat /proc/loadavg)"
if ! "$BENCH" --benchmark_filter='^BM_PlanDb' --benchmark_out="$DIR/plandb.json" --benchmark_out_format=json \
  >"$DIR/plandb.log" 2>&1; then
  cat "$DIR/plandb.log" >&2
  exit 1
fi
echo "load after: $(cat /proc/loadavg)"
python3 - "$DIR/plandb.json" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
def run(name, pg):
    for b in d['benchmarks']:
        if b['name'].startswith(f"{name}/postgres:{pg}"):
            return b
    return None
for pg, server, read_aim in ((0, 'SQLite', 1.0), (1, 'PostgreSQL', 2.0)):
    r = run('BM_PlanDbReadUnit', pg)
    if r is None or r.get('error_occurred'):
        print(f"{server}: not run ({r.get('error_message', '') if r else 'missing'})")
        continue
    print(f"{server} read of the unit: {r['real_time'] / 1000:.3f} s wall, {r['cpu_time'] / 1000:.3f} s CPU "
          f"(aim {read_aim:.0f} s), {r['groups']:.0f} stand groups")
    c = run('BM_PlanDbCopyUnit', pg)
    line = f"{server} copy of the unit: {c['sulka_s']:.3f} s wall (median), {c['cpu_time'] / 1000:.3f} s CPU"
    if 'ratio' in c:
        line += f"; psql pipe {c['pipe_s']:.3f} s; Sulka / pipe = {c['ratio']:.2f} (aim 1.0)"
    print(line)
    v = run('BM_PlanDbVybCarka', pg)
    print(f"{server} VybČárka over 200 units: {v['real_time']:.1f} ms wall, {v['cpu_time']:.1f} ms CPU (aim 500 ms), "
          f"{v['lines']:.0f} lines")
PY
