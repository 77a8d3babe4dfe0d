#!/bin/sh
# The cadastral exchange file (VFK) and the DXF import beside GDAL's drivers
# (gdal-bin and libgdal-dev, installed here only; tests and CI never need
# them), in one run.
#  1. Agreement: GDAL's autotest file bylany.vfk (tests/data/vfk) read by us
#     (BM_VfkDump) and by ogrinfo: the survey points and boundary-point rows,
#     every boundary line of the HP block vertex by vertex (to 0.01 m), the
#     parcel's number and area. Then the DXF drawings the tests use and a
#     drawing of every entity kind written here: every feature's ends, and
#     for arcs and circles the centre and radius of the circle through its
#     vertices (to 0.01), GDAL's strokes against ours.
#  2. Speed, in one process with GDAL (bench/compare/cadastre_compare.cpp):
#     the VFK of cadastre_files.h (200,000 parcels, with the boundary lines'
#     block, so that GDAL builds every parcel's shape) imported whole by us
#     and read by GDAL's VFK driver with every layer's geometry; the DXF
#     (145,000 entities, 175,000 lines once the blocks are placed) read by
#     both. Both outputs are compared every time (parcel shapes, their whole
#     area and a checksum; lines kind by kind). First the first read of each
#     step, in a process of its own, the sides in turns (ROUNDS_FIRST, 3
#     unless set); then ROUNDS (3 unless set) rounds in turns after a
#     warm-up in one process. Every figure comes with the heap's peak growth
#     and the one-minute load.
set -eu
cd "$(dirname "$0")/.."
. bench/peer.sh
need_peer ogr2ogr gdal-bin
need_header gdal/gdal.h libgdal-dev
bench_dir cadastre
build_bench sulka_cadastre_compare
BENCH="$BUILD/bench/sulka_bench"
status=0

# --- 1. agreement ------------------------------------------------------------
cp tests/data/vfk/bylany.vfk "$DIR/bylany.vfk"
SULKA_CADASTRE_DUMP_IN="$DIR/bylany.vfk" SULKA_CADASTRE_DUMP_OUT="$DIR/ours_vfk.txt" \
  "$BENCH" --benchmark_filter=BM_VfkDump >/dev/null
# GDAL keeps its side database beside the file; the copy keeps it out of the tree.
(cd "$DIR" && ogrinfo -ro -al bylany.vfk SOBR SBP HP PAR >ogr_vfk.txt 2>/dev/null)
python3 - "$DIR/ogr_vfk.txt" "$DIR/ours_vfk.txt" <<'PY' || status=1
import re, sys
layer = None; feats = {}; cur = None
for line in open(sys.argv[1], encoding='utf-8', errors='replace'):
    if m := re.match(r'Layer name: (\w+)', line): layer = m[1]; feats.setdefault(layer, [])
    elif line.startswith('OGRFeature('): cur = {}; feats[layer].append(cur)
    elif cur is not None and (m := re.match(r'\s+(\w+) \(\w+\) = (.*)', line)): cur[m[1]] = m[2]
    elif cur is not None and re.match(r'\s+(LINESTRING|POLYGON|POINT)', line): cur['geom'] = line.strip()
ours = {'HP': {}, 'PAR': []}
for line in open(sys.argv[2], encoding='utf-8'):
    p = line.split()
    if p[0] in ('SOBR', 'SBP', 'SEQ'): ours[p[0]] = int(p[1])
    elif p[0] == 'HP': ours['HP'][p[1]] = [float(v) for v in p[2:]]
    elif p[0] == 'PAR': ours['PAR'].append((p[1], int(p[2])))
bad = 0
def check(what, ok, detail=''):
    global bad
    if not ok: bad += 1; print(f'  differs: {what} {detail}')
check('survey points', len(feats.get('SOBR', [])) == ours['SOBR'], f"GDAL {len(feats.get('SOBR', []))} ours {ours['SOBR']}")
# GDAL's SBP layer holds one line a sequence of boundary points.
check('boundary-point sequences', len(feats.get('SBP', [])) == ours['SEQ'], f"GDAL {len(feats.get('SBP', []))} ours {ours['SEQ']}")
for f in feats.get('HP', []):
    g = [float(v) for v in re.findall(r'-?\d+(?:\.\d+)?', f.get('geom', ''))]
    o = ours['HP'].get(f['ID'])
    check(f"HP {f['ID']}", o is not None and len(o) == len(g) and all(abs(a - b) <= 0.01 for a, b in zip(g, o)),
          f'GDAL {g} ours {o}')
for f in feats.get('PAR', []):
    num = ('-' if f.get('DRUH_CISLOVANI_PAR') == '1' else '') + f['KMENOVE_CISLO_PAR']
    if f.get('PODDELENI_CISLA_PAR', '(null)') not in ('(null)', '0', ''): num += '/' + f['PODDELENI_CISLA_PAR']
    check(f'PAR {num}', (num, int(f['VYMERA_PARCELY'])) in ours['PAR'], f"ours {ours['PAR']}")
print(f"bylany.vfk: {len(feats.get('SOBR', []))} points, {len(feats.get('SBP', []))} point sequences ({ours['SBP']} rows), "
      f"{len(feats.get('HP', []))} boundary lines, {len(feats.get('PAR', []))} parcel compared, {bad} differences")
sys.exit(1 if bad else 0)
PY

python3 - "$DIR/entities.dxf" <<'PY'
import sys
# Every entity kind the import takes, with a block of a base point, scale and
# rotation, a mirrored arc and a bulged LWPOLYLINE, as an R12 drawing.
out = []
def p(code, value): out.append(f'{code:3d}\n{value}\n')
p(0, 'SECTION'); p(2, 'HEADER'); p(9, '$ACADVER'); p(1, 'AC1009'); p(0, 'ENDSEC')
p(0, 'SECTION'); p(2, 'BLOCKS'); p(0, 'BLOCK'); p(8, '0'); p(2, 'B'); p(70, 0); p(10, 10.0); p(20, 10.0); p(30, 0.0)
p(0, 'LINE'); p(8, '0'); [p(c, v) for c, v in ((10, 10.0), (20, 10.0), (30, 0.0), (11, 11.0), (21, 10.0), (31, 0.0))]
p(0, 'ENDBLK'); p(8, '0'); p(0, 'ENDSEC')
p(0, 'SECTION'); p(2, 'ENTITIES')
p(0, 'LINE'); p(8, '0'); [p(c, v) for c, v in ((10, 1.0), (20, 2.0), (30, 0.0), (11, 3.0), (21, 4.0), (31, 0.0))]
p(0, 'ARC'); p(8, '0'); [p(c, v) for c, v in ((10, 0.0), (20, 0.0), (30, 0.0), (40, 100.0), (50, 0.0), (51, 90.0))]
p(0, 'ARC'); p(8, '0'); [p(c, v) for c, v in ((10, 50.0), (20, 50.0), (30, 0.0), (40, 10.0), (50, 350.0), (51, 10.0))]
p(0, 'ARC'); p(8, '0'); [p(c, v) for c, v in ((10, 5.0), (20, 0.0), (30, 0.0), (40, 1.0), (50, 0.0), (51, 90.0), (210, 0.0), (220, 0.0), (230, -1.0))]
p(0, 'CIRCLE'); p(8, '0'); [p(c, v) for c, v in ((10, 5.0), (20, 5.0), (30, 0.0), (40, 2.0))]
p(0, 'POLYLINE'); p(8, '0'); p(66, 1); p(10, 0.0); p(20, 0.0); p(30, 0.0); p(70, 1)
for x, y in ((0, 0), (10, 0), (10, 10), (0, 10)):
    p(0, 'VERTEX'); p(8, '0'); p(10, float(x)); p(20, float(y)); p(30, 0.0)
p(0, 'SEQEND'); p(8, '0')
p(0, 'INSERT'); p(8, '0'); p(2, 'B'); [p(c, v) for c, v in ((10, 100.0), (20, 0.0), (30, 0.0), (41, 2.0), (42, 2.0), (50, 90.0))]
p(0, 'ENDSEC'); p(0, 'EOF')
open(sys.argv[1], 'w').write(''.join(out))
PY
for dxf in "$DIR/entities.dxf" tests/data/dxf/closed_polyline_with_bulge.dxf; do
  SULKA_CADASTRE_DUMP_IN="$dxf" SULKA_CADASTRE_DUMP_OUT="$DIR/ours_dxf.txt" \
    "$BENCH" --benchmark_filter=BM_DxfDump >/dev/null
  ogrinfo -ro -al "$dxf" >"$DIR/ogr_dxf.txt" 2>/dev/null
  python3 - "$DIR/ogr_dxf.txt" "$DIR/ours_dxf.txt" "$dxf" <<'PY' || status=1
import math, re, sys
def circle(pts):
    if len(pts) <= 3: return (0, 0, 0)
    n = len(pts); (x0, y0), (xm, ym), (x2, y2) = pts[0], pts[n // 3], pts[2 * n // 3]
    d = 2 * (x0 * (ym - y2) + xm * (y2 - y0) + x2 * (y0 - ym))
    if abs(d) <= 1e-9: return (0, 0, 0)
    a, b, c = x0 * x0 + y0 * y0, xm * xm + ym * ym, x2 * x2 + y2 * y2
    cx = (a * (ym - y2) + b * (y2 - y0) + c * (y0 - ym)) / d
    cy = (a * (x2 - xm) + b * (x0 - x2) + c * (xm - x0)) / d
    return (cx, cy, math.hypot(x0 - cx, y0 - cy))
gdal = []
for line in open(sys.argv[1], encoding='utf-8', errors='replace'):
    if re.match(r'\s+(LINESTRING|POLYGON)', line):
        head, body = line.split('(', 1)
        step = 3 if ' Z' in head else 2
        nums = [float(v) for v in re.findall(r'-?\d+(?:\.\d+)?(?:e[-+]?\d+)?', body)]
        pts = [(nums[i], nums[i + 1]) for i in range(0, len(nums) - step + 1, step)]
        gdal.append((pts[0], pts[-1], circle(pts)))
ours = []
for line in open(sys.argv[2]):
    v = [float(x) for x in line.split()]
    ours.append(((v[1], v[2]), (v[3], v[4]), (v[5], v[6], v[7]), int(v[0])))
near = lambda a, b: all(abs(x - y) <= 0.01 for x, y in zip(a, b))
def same(g, o):
    ends = (near(g[0], o[0]) and near(g[1], o[1])) or (near(g[0], o[1]) and near(g[1], o[0]))
    # Circles closed at another start: the centre and radius decide; lines
    # and polylines (Druh 1, 5) are stroked otherwise and go by their ends.
    if o[3] in (1, 5): return ends
    return (ends or (near(g[0], g[1]) and near(o[0], o[1]))) and (g[2][2] == 0 or o[2][2] == 0 or near(g[2], o[2]))
bad = 0
left = list(ours)
for g in gdal:
    m = next((o for o in left if same(g, o)), None)
    if m is None: bad += 1; print(f'  no match for GDAL {g}')
    else: left.remove(m)
for o in left: bad += 1; print(f'  ours only {o}')
print(f'{sys.argv[3]}: {len(gdal)} features compared, {bad} differences')
sys.exit(1 if bad else 0)
PY
done

# --- 2. speed --------------------------------------------------------------------
CMP="$BUILD/bench/sulka_cadastre_compare"
"$CMP" --write "$DIR"
first_reads "$CMP" "$DIR" sulka_vfk ogr_vfk sulka_dxf ogr_dxf || status=1
nice "$CMP" "$DIR" --rounds "${ROUNDS:-3}" || status=1
exit $status
