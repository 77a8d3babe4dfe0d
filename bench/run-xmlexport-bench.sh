#!/bin/sh
# The forest-plan XML export of a unit of 50,000 stand groups (Kev 98
# tables and a forest model of 1,000,000 outline vertices) and the
# state-forest insertion over the file it writes, beside
# `xmllint --dtdvalid --noout` on the inserted file, for scale (no public
# program writes this format) and as its check: an inserted file that does
# not answer its DTD fails the benchmark. Three rounds, each a process of its own; every figure
# is given with its CPU time and the load at its start, then the medians.
# xmllint is the peer here only: tests and CI never need it.
set -eu
cd "$(dirname "$0")/.."
. bench/peer.sh
need_peer xmllint libxml2-utils
bench_dir xmlexport
build_bench
for round in 1 2 3; do
  echo "round $round, load $(cut -d' ' -f1-3 /proc/loadavg)"
  "$BUILD/bench/sulka_bench" --benchmark_filter='BM_(PlanXmlExportFromKev|InsertZazIntoExport)/' \
    --benchmark_out="$DIR/round$round.json" --benchmark_out_format=json >/dev/null
done
python3 - "$DIR" <<'PY'
import json, statistics, sys
rounds = [json.load(open(f"{sys.argv[1]}/round{r}.json")) for r in (1, 2, 3)]
def figures(name):
    return [next(b for b in d["benchmarks"] if b["name"].startswith(name)) for d in rounds]
e, i = figures("BM_PlanXmlExportFromKev"), figures("BM_InsertZazIntoExport")
m = lambda rows, key: statistics.median(r[key] for r in rows)
for n, (a, b) in enumerate(zip(e, i), 1):
    print(f"round {n}: export {a['export_s']:.2f} s (CPU {a['export_cpu_s']:.2f} s), Kev 98 reading "
          f"{a['kev_read_s']:.2f} s (CPU {a['kev_read_cpu_s']:.2f} s), XML writing {a['xml_write_s']:.2f} s "
          f"(CPU {a['xml_write_cpu_s']:.2f} s); insertion {b['insert_s']:.2f} s (CPU {b['insert_cpu_s']:.2f} s), "
          f"xmllint {b['xmllint_s']:.2f} s (CPU {b['xmllint_cpu_s']:.2f} s)")
print(f"stand groups {e[0]['stand_groups']:.0f}, exported file {e[0]['MB']:.0f} MB, inserted file {i[0]['MB']:.0f} MB")
for n, a in enumerate(e, 1):
    print(f"round {n}: process with the unit and its map {a['input_MB']:.0f} MB; peak growth of the export "
          f"{a['export_peak_growth_MB']:.0f} MB (aim <= 1000 MB), of its DTD check {a['check_peak_growth_MB']:.0f} MB "
          f"({a['check_s']:.2f} s, CPU {a['check_cpu_s']:.2f} s)")
print(f"median: whole export {m(e, 'export_s'):.2f} s (CPU {m(e, 'export_cpu_s'):.2f} s; aim <= 8 s), "
      f"XML writing {m(e, 'xml_write_s'):.2f} s (CPU {m(e, 'xml_write_cpu_s'):.2f} s; aim <= 3 s), "
      f"Kev 98 reading {m(e, 'kev_read_s'):.2f} s (CPU {m(e, 'kev_read_cpu_s'):.2f} s)")
print(f"median: insertion {m(i, 'insert_s'):.2f} s (CPU {m(i, 'insert_cpu_s'):.2f} s; aim <= 3 s), "
      f"xmllint --dtdvalid --noout {m(i, 'xmllint_s'):.2f} s (CPU {m(i, 'xmllint_cpu_s'):.2f} s)")
PY
