#!/usr/bin/env bash
# The terrain network against CGAL's constrained Delaunay triangulation of
# the same vertices and contour segments, both in one program
# (bench/compare/terrain_compare.cpp) over 25 contour hills (100,000
# contour vertices, 1,000 spot heights): the network over vertex records
# and the whole tool over the layers, each beside CGAL, rounds in turns
# after a warm-up round. Before the rounds both outputs are described and
# checked: vertices, edges, triangles, their total area beside the convex
# hull's, checksums of the edge and triangle sets, what the two share, and
# every contour segment kept; the same for one steep cone of 50
# concentric rings (the row "rings network"). The two are different
# networks (greedy against Delaunay). CPU and wall time, the growth of the heap's peak and
# the one-minute load beside every figure. ROUNDS (5 unless set) rounds;
# HILLS hills a side (5 unless set).
#
# CGAL's headers (libcgal-dev) are installed here only, for the
# comparison. The Release build goes to build/bench (SULKA_BENCH_BUILD
# names another), built with nice -j3 (SULKA_JOBS) and only the
# comparison's target.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/peer.sh
need_header CGAL/Constrained_Delaunay_triangulation_2.h libcgal-dev

build_compare sulka_terrain_compare
nice "$BUILD/bench/sulka_terrain_compare" --rounds "${ROUNDS:-5}" --hills "${HILLS:-5}"
