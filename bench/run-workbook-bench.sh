#!/bin/sh
# Writes 200,000 rows of 12 columns as .xlsx and reads them back (our
# workbook model, libxlsxwriter, libzip and libxml2), then times
# python3-xlsxwriter writing the same cells (constant memory, as ours) and
# xlsx2csv reading our file, each as a whole process, and prints the ratios
# of our times to theirs (Sulka / peer). Every figure is the median of five
# runs. The peers are installed here only; tests and CI never need them.
set -eu
cd "$(dirname "$0")/.."
. bench/peer.sh
need_peer xlsx2csv xlsx2csv
# The Debian module, whichever python3 comes first on the path.
PY=/usr/bin/python3
[ -x "$PY" ] || PY=python3
if ! "$PY" -c "import xlsxwriter" 2>/dev/null; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get install -y --no-install-recommends python3-xlsxwriter
fi
bench_dir workbook
build_bench
"$BUILD/bench/sulka_bench" --benchmark_filter='BM_Workbook(Write|Read)' --benchmark_out="$DIR/workbook.json" \
  --benchmark_out_format=json >/dev/null

cat >"$DIR/peer.py" <<'PYEOF'
import sys, xlsxwriter
wb = xlsxwriter.Workbook(sys.argv[1], {"constant_memory": True})
ws = wb.add_worksheet("Soupis parcel")
f4 = wb.add_format({"num_format": "0.0000"})
f2 = wb.add_format({"num_format": "0.00"})
fp = wb.add_format({"num_format": "0.0%"})
fb = wb.add_format({"bold": True})
for k in range(200000):
    r = k
    ws.write_number(r, 0, 600000 + k // 1000)
    ws.write_string(r, 1, "Katastrální území %d" % (k // 1000))
    ws.write_string(r, 2, "%d/%d" % (k % 5000, k % 7))
    ws.write_number(r, 3, (k % 9973) * 0.0137, f4)
    ws.write_number(r, 4, (k % 9973) * 0.0137 + 0.005, f2)
    ws.write_string(r, 5, "Novák Jiří %d" % (k % 3001))
    ws.write_number(r, 6, k % 3001)
    ws.write_string(r, 7, "č." if k % 3 else "čp.")
    ws.write_string(r, 8, "%d a,%d b" % (k % 120, k % 97))
    ws.write_number(r, 9, (k % 1000) / 1000.0, fp)
    ws.write_string(r, 10, "%dA%d" % (k % 120, k % 9), fb)
    ws.write_number(r, 11, k * 0.5)
wb.close()
PYEOF

: >"$DIR/peer-write.times"
: >"$DIR/peer-read.times"
for i in 1 2 3 4 5; do
  start=$(date +%s.%N)
  "$PY" "$DIR/peer.py" "$DIR/peer.xlsx"
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l >>"$DIR/peer-write.times"
  start=$(date +%s.%N)
  xlsx2csv "$DIR/soupis.xlsx" >"$DIR/soupis.csv"
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l >>"$DIR/peer-read.times"
done
peer_write=$(median <"$DIR/peer-write.times")
peer_read=$(median <"$DIR/peer-read.times")
times=$("$PY" -c "import json, statistics; d=json.load(open('$DIR/workbook.json')); \
t=lambda n: statistics.median(b['real_time'] / 1000.0 for b in d['benchmarks'] \
  if b['name'].startswith(n) and b.get('run_type') == 'iteration'); \
print(t('BM_WorkbookWrite'), t('BM_WorkbookRead'))")
write_s=${times% *}
read_s=${times#* }
echo "rows in the csv of xlsx2csv: $(wc -l <"$DIR/soupis.csv"); our file $(stat -c %s "$DIR/soupis.xlsx") bytes, the peer's $(stat -c %s "$DIR/peer.xlsx")"
echo "our write of 200,000 x 12 cells (model filled, file written): ${write_s} s (median of 5; at most 5 s)"
echo "python3-xlsxwriter writing the same cells, whole process: ${peer_write} s (median of 5)"
echo "our read of the file into the model: ${read_s} s (median of 5; at most 3 s)"
echo "xlsx2csv reading the same file, whole process: ${peer_read} s (median of 5)"
echo "ratio (our write / python3-xlsxwriter): $(echo "$write_s / $peer_write" | bc -l)"
echo "ratio (our read / xlsx2csv): $(echo "$read_s / $peer_read" | bc -l)"
