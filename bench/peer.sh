# What the peer comparisons (run-*-bench.sh) share; sourced, from the
# source tree's root. The peer is installed here only: tests and CI never
# need it.

# need_peer <command> <Debian package>: installs the package when the
# command is missing.
need_peer() {
  command -v "$1" >/dev/null 2>&1 && return 0
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  # Other installs may hold the lock for a while: wait for it rather than fail.
  $SUDO apt-get -o DPkg::Lock::Timeout=900 install -y --no-install-recommends "$2"
}

# need_header <header under /usr/include> <Debian package>: installs the
# package when the header is missing (the compare programs build against it).
need_header() {
  [ -f "/usr/include/$1" ] && return 0
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get -o DPkg::Lock::Timeout=900 install -y --no-install-recommends "$2"
}

# bench_dir <name>: DIR, the run's folder (SULKA_BENCH_DIR or
# /tmp/sulka-<name>-bench), emptied and handed to the benchmarks.
bench_dir() {
  DIR=${SULKA_BENCH_DIR:-/tmp/sulka-$1-bench}
  export SULKA_BENCH_DIR="$DIR"
  rm -rf "$DIR"
  mkdir -p "$DIR"
}

# build_bench [more targets]: BUILD, the build holding bench/sulka_bench
# (and the compare programs named); a Release build in build/bench is made
# unless SULKA_BENCH_BUILD names one.
build_bench() {
  BUILD=${SULKA_BENCH_BUILD:-build/bench}
  if [ -z "${SULKA_BENCH_BUILD:-}" ]; then
    # Quiet unless it fails: then its output says why.
    local log
    log=$(mktemp)
    if ! { cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSULKA_SANITIZE=OFF -DSULKA_TESTS=OFF \
      -DSULKA_BENCH=ON && cmake --build build/bench -j2 --target sulka_bench "$@"; } >"$log" 2>&1; then
      tail -40 "$log" >&2
      rm -f "$log"
      return 1
    fi
    rm -f "$log"
  fi
}

# build_compare <target>: BUILD, the Release build holding the in-process
# comparison program named (bench/compare/), built with nice -j3
# (SULKA_JOBS) and that target only; build/bench is configured unless
# SULKA_BENCH_BUILD names a build.
build_compare() {
  BUILD=${SULKA_BENCH_BUILD:-build/bench}
  if [ -z "${SULKA_BENCH_BUILD:-}" ]; then
    cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSULKA_SANITIZE=OFF -DSULKA_TESTS=OFF \
      -DSULKA_BENCH=ON >/dev/null
  fi
  nice cmake --build "$BUILD" -j"${SULKA_JOBS:-3}" --target "$1" >/dev/null
}

# first_reads <program> <input> <step>...: each step once in a process of
# its own (<program> <input> --first <step>), ROUNDS_FIRST (3 unless set)
# times, the steps' order turned round every other time; 1 when one failed.
first_reads() {
  local program=$1 input=$2 i=0 failed=0 steps reversed step
  shift 2
  steps="$*"
  reversed=$(printf '%s\n' "$@" | tac | tr '\n' ' ')
  echo "first reads, each in a process of its own (the other side's output checked after it):"
  while [ "$i" -lt "${ROUNDS_FIRST:-3}" ]; do
    if [ $((i % 2)) -eq 0 ]; then set -- $steps; else set -- $reversed; fi
    for step in "$@"; do nice "$program" "$input" --first "$step" || failed=1; done
    i=$((i + 1))
  done
  return $failed
}

# The median of the numbers on standard input, one a line.
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
