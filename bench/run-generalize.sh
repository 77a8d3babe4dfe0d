#!/usr/bin/env bash
# Line generalisation of 1,000 contours (1,000,000 vertices) at tolerances
# of 0.5 and 5 m: Sulka's chord thinning (TGeneralizeLines) against GEOS's
# Douglas-Peucker (geosop simplifyDP) on the same lines, which the benchmark
# writes as WKT. The two are different algorithms, so beside the times the
# script prints how many vertices each keeps and checks both results: the
# kept vertices are vertices of the line in order with its ends, and every
# dropped vertex lies within the tolerance of the line through the chord
# that replaced it. Times are medians of REPS runs (3 unless set): Sulka's
# tool time against geosop's own timing of the operation (reading and
# writing WKT left out). geos-bin is installed here and only here.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/peer.sh
REPS=${REPS:-3}

need_peer geosop geos-bin
bench_dir generalize
build_bench

"$BUILD/bench/sulka_bench" --benchmark_filter='BM_GeneralizeContours' --benchmark_repetitions="$REPS" \
  --benchmark_format=csv --benchmark_counters_tabular=true 2>/dev/null \
  | grep -v '_mean\|_median\|_stddev\|_cv' >"$DIR/sulka.csv"
if grep -q ',true,"' "$DIR/sulka.csv"; then
  echo "the benchmark reported an error:" >&2
  cat "$DIR/sulka.csv" >&2
  exit 1
fi

# The checker reads two WKT files of LINESTRINGs (the input and a result)
# and prints: kept vertices, reduction in %, worst distance, faults.
cat >"$DIR/check.py" <<'EOF'
import math, sys

def lines(path):
    out = []
    with open(path) as f:
        for row in f:
            row = row.strip()
            if not row.startswith("LINESTRING"):
                continue
            body = row[row.index("(") + 1:row.rindex(")")]
            out.append([tuple(float(v) for v in p.split()) for p in body.split(",")])
    return out

src, res, tol = lines(sys.argv[1]), lines(sys.argv[2]), float(sys.argv[3])
faults = 0
worst = 0.0
kept = 0
total = sum(len(l) for l in src)
if len(src) != len(res):
    print("lines", len(src), "results", len(res))
    sys.exit(1)
for a, b in zip(src, res):
    kept += len(b)
    if not b or b[0] != a[0] or b[-1] != a[-1]:
        faults += 1
        continue
    i = 0
    for q in b[1:]:
        j = i + 1
        while j < len(a) and a[j] != q:
            j += 1
        if j == len(a):
            faults += 1
            break
        (ax, ay), (bx, by) = a[i], a[j]
        dx, dy = bx - ax, by - ay
        ln = math.hypot(dx, dy)
        for m in range(i + 1, j):
            qx, qy = a[m]
            d = abs((qx - ax) * dy - (qy - ay) * dx) / ln if ln > 0 else math.hypot(qx - ax, qy - ay)
            worst = max(worst, d)
            if d > tol * (1 + 1e-9):
                faults += 1
        i = j
print(kept, "%.1f" % (100.0 * (1 - kept / total)), "%.3f" % worst, faults)
EOF

usec() { sed -n 's/.*-- \([0-9,]*\) usec.*/\1/p' | tr -d ,; }
wkt="$DIR/contours.wkt"
[ -s "$wkt" ] || { echo "no contours written to $wkt" >&2; exit 1; }
echo "Generalisation of $(wc -l <"$wkt") contours, 1,000,000 vertices (ms, median of $REPS)"
printf '%-10s %-22s %10s %10s %12s %10s %8s\n' tolerance tool time kept "reduction %" "worst m" faults
for arg in 5 50; do
  tol=$(awk -v a="$arg" 'BEGIN { print a / 10 }')
  sulka=$(grep "^\"BM_GeneralizeContours/$arg/" "$DIR/sulka.csv" | awk -F, '{ print $3 }' | median)
  : >"$DIR/geos"
  for ((r = 0; r < REPS; r++)); do
    geosop -a "$wkt" -t -p 3 simplifyDP "$tol" -f wkt >"$DIR/geos-$tol.out"
    usec <"$DIR/geos-$tol.out" >>"$DIR/geos"
  done
  geos=$(median <"$DIR/geos" | awk '{ printf "%.1f", $1 / 1000 }')
  grep '^LINESTRING' "$DIR/geos-$tol.out" >"$DIR/geos-$tol.wkt"
  read -r sk sr sw sf < <(python3 "$DIR/check.py" "$wkt" "$DIR/sulka-$tol.wkt" "$tol")
  read -r gk gr gw gf < <(python3 "$DIR/check.py" "$wkt" "$DIR/geos-$tol.wkt" "$tol")
  printf '%-10s %-22s %10.1f %10s %12s %10s %8s\n' "$tol m" "sulka chord thinning" "$sulka" "$sk" "$sr" "$sw" "$sf"
  printf '%-10s %-22s %10s %10s %12s %10s %8s\n' "" "geosop simplifyDP" "$geos" "$gk" "$gr" "$gw" "$gf"
  printf '%-10s %-22s %10s\n' "" "ratio sulka / geos" "$(awk -v s="$sulka" -v g="$geos" 'BEGIN { printf "%.2f", s / g }')"
done
