#!/bin/sh
# The DGN reader beside GDAL's (gdal-bin and libgdal-dev, installed here
# only; tests and CI never need them).
#  1. Agreement: ogr2ogr -f DGN writes lines, line strings, shapes and texts
#     on several levels and in several colours, once into a file with a
#     global origin of 0 and once into one made from Debian's seed_2d.dgn
#     (origin -2082328.47, -5579064.25); our reading (BM_DgnDump) and
#     ogrinfo -al's are compared element by element: level, colour (GDAL's
#     index through our colour table), vertices to 1e-6, text.
#  2. Speed, in one process with GDAL's DGN driver
#     (bench/compare/dgn_compare.cpp): the drawing of dgn_drawing.h
#     (200,000 parcels) read by both, the outputs compared every time (lines
#     and texts by level, their vertices and checksums of the places and
#     texts). First the first read of each side in a process of its own,
#     the sides in turns (ROUNDS_FIRST, 3 unless set); then ROUNDS (5
#     unless set) rounds in turns after a warm-up in one process, with the
#     heap's peak growth and the one-minute load. Then the whole parcel
#     model from the drawing (BM_DgnParcelModel) with the areas-from-lines
#     share and the peak memory.
set -eu
cd "$(dirname "$0")/.."
. bench/peer.sh
need_peer ogr2ogr gdal-bin
need_header gdal/gdal.h libgdal-dev
bench_dir dgn
build_bench sulka_dgn_compare
BENCH="$BUILD/bench/sulka_bench"

# --- 1. agreement ------------------------------------------------------------
cat >"$DIR/src.csv" <<'CSV'
WKT,Level,ColorIndex,Text
"LINESTRING (10 20,30 40)",3,5,
"LINESTRING (0 0,5 0,5 5,7 9.125)",7,160,
"LINESTRING (-12.5 3.25,-1 -1,4.75 8.5)",7,254,
"POLYGON ((0 0,10 0,10 10,0 10,0 0))",12,1,
"POLYGON ((100 100,110.5 100,105 120,100 100))",63,112,
"POINT (100 200)",20,2,125/3
"POINT (-50.25 75.5)",21,3,45
"POINT (1 2)",0,0,X
CSV
zero_seed="$DIR/seed_zero.dgn"
python3 - "$zero_seed" <<'PY'
import sys
# Debian's 2D seed with its global origin set to 0 (the D-floats at 1240, 1248, 1256).
b = bytearray(open('/usr/share/gdal/seed_2d.dgn', 'rb').read())
b[1240:1264] = bytes(24)
open(sys.argv[1], 'wb').write(b)
PY
status=0
for seed in "$zero_seed" /usr/share/gdal/seed_2d.dgn; do
  out="$DIR/cmp.dgn"
  rm -f "$out"
  ogr2ogr -f DGN -dsco SEED="$seed" "$out" "$DIR/src.csv" -oo GEOM_POSSIBLE_NAMES=WKT 2>/dev/null
  ogrinfo -al "$out" >"$DIR/ogrinfo.txt"
  SULKA_DGN_DUMP_IN="$out" SULKA_DGN_DUMP_OUT="$DIR/ours.txt" "$BENCH" --benchmark_filter=BM_DgnDump >/dev/null
  python3 - "$DIR/ogrinfo.txt" "$DIR/ours.txt" "$seed" <<'PY' || status=1
import re, sys
# The colour table: DGN colour index to the palette's colour code.
T = [15,8,2,11,14,12,6,10,13,0,11,14,9,5,0,10, 15,8,2,11,14,12,6,10,15,8,9,11,14,12,6,10,
     15,8,2,11,14,12,6,10,15,8,9,11,14,12,6,10, 0,8,2,11,14,12,6,10,0,8,9,11,14,12,6,10,
     0,8,2,11,14,5,6,10,0,8,9,11,14,5,6,10, 0,8,2,11,14,5,6,10,0,8,9,11,14,5,6,10,
     0,8,2,11,14,5,6,10,0,8,9,11,14,5,6,10, 7,8,2,11,14,5,6,10,7,8,9,11,14,5,6,10,
     7,8,2,11,14,5,6,10,7,8,9,11,14,5,6,10, 7,5,2,11,14,5,6,10,7,5,9,11,14,5,6,10,
     13,5,2,11,14,5,6,10,13,5,9,11,14,5,6,10, 13,5,2,11,14,5,14,10,13,5,9,11,14,5,14,10,
     13,5,2,11,14,5,14,10,13,5,9,11,14,5,14,10, 13,5,2,11,14,5,14,10,13,5,9,11,14,5,14,10,
     13,5,2,11,14,5,14,10,13,5,9,11,14,5,14,10, 13,5,2,11,14,5,14,10,13,5,9,11,14,5,0,0]
gdal = []
feature = {}
def flush():
    if 'geom' in feature and feature.get('type') in (3, 4, 6, 11, 17):
        nums = [float(v) for v in re.findall(r'-?\d+(?:\.\d+)?(?:e[-+]?\d+)?', feature['geom'])]
        kind = 'T' if feature['type'] == 17 else 'L'
        gdal.append((kind, feature['level'], T[feature['colour']], nums, feature.get('text', '')))
for line in open(sys.argv[1], encoding='utf-8', errors='replace'):
    line = line.rstrip('\n')
    if line.startswith('OGRFeature('):
        flush(); feature = {}
    elif m := re.match(r'\s+Type \(Integer\) = (\d+)', line): feature['type'] = int(m[1])
    elif m := re.match(r'\s+Level \(Integer\) = (\d+)', line): feature['level'] = int(m[1])
    elif m := re.match(r'\s+ColorIndex \(Integer\) = (\d+)', line): feature['colour'] = int(m[1])
    elif m := re.match(r'\s+Text \(String\) = (.*)', line): feature['text'] = m[1]
    elif re.match(r'\s+(LINESTRING|POLYGON|POINT)', line): feature['geom'] = line.strip()
flush()
ours = []
for line in open(sys.argv[2], encoding='utf-8'):
    parts = line.rstrip('\n').split(' ')
    if parts[0] == 'L':
        ours.append(('L', int(parts[1]), int(parts[2]), [float(v) for v in parts[3:]], ''))
    elif parts[0] == 'T':
        ours.append(('T', int(parts[1]), int(parts[2]), [float(parts[3]), float(parts[4])], ' '.join(parts[5:])))
key = lambda e: (e[0], e[1], e[3][:2])
gdal.sort(key=key); ours.sort(key=key)
bad = 0
if len(gdal) != len(ours):
    print(f'  element count differs: GDAL {len(gdal)}, ours {len(ours)}'); bad += 1
for g, o in zip(gdal, ours):
    same = g[0] == o[0] and g[1] == o[1] and g[2] == o[2] and g[4] == o[4] and len(g[3]) == len(o[3]) \
        and all(abs(a - b) <= 1e-6 for a, b in zip(g[3], o[3]))
    if not same:
        bad += 1
        print(f'  differs: GDAL {g}\n           ours {o}')
print(f'{sys.argv[3]}: {len(gdal)} elements compared, {bad} differences')
sys.exit(1 if bad else 0)
PY
done

# --- 2. speed --------------------------------------------------------------------
CMP="$BUILD/bench/sulka_dgn_compare"
"$CMP" --write "$DIR/katastr.dgn"
first_reads "$CMP" "$DIR/katastr.dgn" sulka ogr || status=1
nice "$CMP" "$DIR/katastr.dgn" --rounds "${ROUNDS:-5}" || status=1
"$BENCH" --benchmark_filter='^BM_DgnParcelModel' --benchmark_out="$DIR/dgn.json" --benchmark_out_format=json >/dev/null
python3 - "$DIR/dgn.json" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
model = [b for b in d['benchmarks'] if b['name'].startswith('BM_DgnParcelModel')][0]
print(f"parcel model from the drawing: {model['real_time'] / 1000.0:.2f} s, {model['parts']:.0f} parts, "
      f"areas from lines {100 * model['areas_share']:.0f} %, peak {model['peak_MB']:.0f} MB")
PY
exit $status
