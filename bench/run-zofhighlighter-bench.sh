#!/usr/bin/env bash
# The Zof highlighter's scanner over a script of 100,000 lines (about
# 5.4 MB, written by the benchmark) beside pygmentize's Pascal lexer on the
# same file (Debian python3-pygments, installed here and only here):
# `pygmentize -l pascal -f raw -o /dev/null`, timed whole (start-up, reading,
# tokenising, the raw formatter). Times are medians of REPS runs (3 unless
# set); the ratio is Sulka's over pygmentize's.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/peer.sh
REPS=${REPS:-3}

need_peer pygmentize python3-pygments
bench_dir zofhighlighter
build_bench

"$BUILD/bench/sulka_bench" --benchmark_filter='BM_ZofScanner' --benchmark_repetitions="$REPS" \
  --benchmark_format=csv --benchmark_counters_tabular=true 2>/dev/null \
  | grep -v '_mean\|_median\|_stddev\|_cv' >"$DIR/sulka.csv"
script="$DIR/zof100k.zof"
[ -s "$script" ] || { echo "no script written to $script" >&2; exit 1; }
# real_time is the third column, in milliseconds.
sulka=$(grep '^"BM_ZofScanner"' "$DIR/sulka.csv" | awk -F, '{ print $3 }' | median)
: >"$DIR/pyg"
for ((r = 0; r < REPS; r++)); do
  start=$(date +%s.%N)
  pygmentize -l pascal -f raw -o /dev/null "$script"
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f\n", (e - s) * 1000 }' >>"$DIR/pyg"
done
pyg=$(median <"$DIR/pyg")
echo "Zof highlighting of $(wc -l <"$script") lines, $(wc -c <"$script") bytes (ms, median of $REPS)"
printf '%-34s %10.1f\n' "sulka TZOFHighlighter scan" "$sulka"
printf '%-34s %10.1f\n' "pygmentize -l pascal -f raw" "$pyg"
printf '%-34s %10s\n' "ratio sulka / pygmentize" "$(awk -v s="$sulka" -v g="$pyg" 'BEGIN { printf "%.4f", s / g }')"
