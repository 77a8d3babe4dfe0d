#!/usr/bin/env bash
# The overlay of two area layers against a plain GEOS loop, both in one
# program (bench/compare/overlay_compare.cpp) over the same stand-like
# layers: stands of about 100 m with moved corners and wavy shared borders,
# and parcels of about 62 m turned against them, at four sizes (625, 2,500,
# 10,000 and 40,000 stands unless SIZES, the stands along a side, says
# otherwise; one process each). The overlay tool and the parcel list's
# overlay each against GEOS intersecting every stand with the parcels an
# STRtree finds; both sides' pieces compared pair by pair (pieces and area)
# before the rounds; rounds in turns after a warm-up round, CPU and wall
# time, the growth of the heap's peak in use and the one-minute load beside
# every figure. ROUNDS (5 unless set) rounds; ONLY (the start of a row's
# name) narrows the rows timed.
#
# GEOS's C++ headers (libgeos++-dev) are installed here only, for the
# comparison; tests and CI never need them. The Release build goes to
# build/bench (SULKA_BENCH_BUILD names another), built with nice -j3
# (SULKA_JOBS) and only the comparison's target.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/peer.sh
need_header geos/index/strtree/TemplateSTRtree.h libgeos++-dev

build_compare sulka_overlay_compare
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
# A process a size: with the larger sizes' layers in memory beside them,
# the smaller sizes' figures of both sides grow (Sulka's more than GEOS's).
for n in ${SIZES:-25 50 100 200}; do
  nice "$BUILD/bench/sulka_overlay_compare" --rounds "${ROUNDS:-5}" --sizes "$n" ${ONLY:+--only "$ONLY"}
done
