#!/usr/bin/env bash
# GEOS's C++ headers and library for the benchmarks' GEOS peers, installed
# when missing. Only the benchmark scripts run it; tests and CI never need
# GEOS.
set -euo pipefail
if [ ! -f /usr/include/geos/index/strtree/TemplateSTRtree.h ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends libgeos++-dev libgeos-dev
fi
