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

# Debian's pygmentize, the one the figures are stated for, before any other
# on the PATH (a Python environment may shadow it with another version).
[ -x /usr/bin/pygmentize ] || need_peer /usr/bin/pygmentize python3-pygments
PYGMENTIZE=/usr/bin/pygmentize
bench_dir zofhighlighter
build_bench

# The benchmark's own messages stay in the run's folder and are shown when
# it fails, so that one run either prints the ratio or says why not.
if ! "$BUILD/bench/sulka_bench" --benchmark_filter='BM_ZofScanner' --benchmark_repetitions="$REPS" \
  --benchmark_format=csv --benchmark_counters_tabular=true >"$DIR/sulka.raw" 2>"$DIR/sulka.err"; then
  cat "$DIR/sulka.err" >&2
  exit 1
fi
grep -v '_mean\|_median\|_stddev\|_cv' "$DIR/sulka.raw" >"$DIR/sulka.csv"
script="$DIR/zof100k.zof"
[ -s "$script" ] || { echo "no script written to $script" >&2; exit 1; }
# real_time is the third column, in milliseconds.
sulka=$(grep '^"BM_ZofScanner"' "$DIR/sulka.csv" | awk -F, '{ print $3 }' | median)
: >"$DIR/pyg"
for ((r = 0; r < REPS; r++)); do
  start=$(date +%s.%N)
  "$PYGMENTIZE" -l pascal -f raw -o /dev/null "$script"
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f\n", (e - s) * 1000 }' >>"$DIR/pyg"
done
pyg=$(median <"$DIR/pyg")
[ -n "$sulka" ] || { echo "no BM_ZofScanner row in $DIR/sulka.csv" >&2; exit 1; }
echo "Zof highlighting of $(wc -l <"$script") lines, $(wc -c <"$script") bytes (ms, median of $REPS)"
printf '%-34s %10.1f\n' "sulka TZOFHighlighter scan" "$sulka"
printf '%-34s %10.1f\n' "pygmentize $("$PYGMENTIZE" -V | awk '{ print $3 }' | tr -d ,) -l pascal -f raw" "$pyg"
printf '%-34s %10s\n' "ratio sulka / pygmentize" "$(awk -v s="$sulka" -v g="$pyg" 'BEGIN { printf "%.4f", s / g }')"
