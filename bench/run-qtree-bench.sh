#!/usr/bin/env bash
# The index a map layer builds against GEOS's TemplateSTRtree, both in one
# program (bench/compare/qtree_compare.cpp) over the same one million lines:
# the layer's lines inserted one by one, the layer fill every layer read,
# import or rebuild runs, the bulk build into a sized root, the fill with its
# first window of 100 m, one window query, and the same query giving the
# lines met (GEOS: its candidates each tested segment by segment); rounds in
# turns after a warm-up round, the answers of both sides to the same windows
# checked equal
# first (lines met, a checksum of their places), CPU and wall time, the
# growth of the peak resident size and the one-minute load beside every
# figure. ROUNDS (7 unless set) rounds; COUNT lines (1,000,000 unless set).
#
# GEOS's C++ headers (libgeos++-dev) are installed here only, for the
# comparison; tests and CI never need them. The Release build goes to
# build/bench (SULKA_BENCH_BUILD names another), built with nice -j3
# (SULKA_JOBS) and only the comparison's target.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/peer.sh
need_header geos/index/strtree/TemplateSTRtree.h libgeos++-dev

build_compare sulka_qtree_compare
nice "$BUILD/bench/sulka_qtree_compare" --rounds "${ROUNDS:-7}" --count "${COUNT:-1000000}"
