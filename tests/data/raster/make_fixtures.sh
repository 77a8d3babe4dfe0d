#!/bin/sh
# Writes the GeoTIFF fixtures of this folder with GDAL's command-line tools
# (gdal-bin) and python3 for the damaged ones. Not run by the tests: the
# files are committed; run it again only to change them.
set -e
cd "$(dirname "$0")"
q="-q"

# Upper-left corner (2, 50), pixels 1 × 0.5, no coordinate system.
gdal_create $q -of GTiff -outsize 4 4 -bands 1 -ot Byte -burn 7 -a_ullr 2 50 6 48 non_square_pixels.tif

# A turned placement: the geotransform of a VRT with turn terms.
cat > geomatrix.vrt <<'VRT'
<VRTDataset rasterXSize="4" rasterYSize="4">
  <GeoTransform>1841001.75, 1.5, -5.0, 1144003.25, -5.0, -1.5</GeoTransform>
  <VRTRasterBand dataType="Byte" band="1"><SourceFilename relativeToVRT="1">non_square_pixels.tif</SourceFilename></VRTRasterBand>
</VRTDataset>
VRT
gdal_translate $q geomatrix.vrt geomatrix.tif
rm geomatrix.vrt

# Ground control points only (four tie points, no pixel scale).
gdal_translate $q -a_srs EPSG:26711 -gcp 0 0 440720 3751320 -gcp 4 0 441920 3751320 \
  -gcp 0 4 440720 3750120 -gcp 4 4 441920 3750120 non_square_pixels.tif byte_gcp.tif

# The model's own system, EPSG:5514: pixels 2.5 × 1.25.
gdal_create $q -of GTiff -outsize 4 4 -bands 1 -ot Byte -burn 9 -a_srs EPSG:5514 \
  -a_ullr -700000 -1050000 -699990 -1050005 sjtsk.tif
# The same place with the pixel centres as tie points (PixelIsPoint).
gdal_translate $q -mo AREA_OR_POINT=Point sjtsk.tif sjtsk_point.tif
# Another system: UTM zone 33N.
gdal_create $q -of GTiff -outsize 4 4 -bands 1 -ot Byte -burn 3 -a_srs EPSG:32633 \
  -a_ullr 500000 5500000 500040 5499960 utm33.tif

# Types and compressions: one bit a pixel in CCITT Group 4, RGB in LZW.
gdal_create $q -of GTiff -outsize 16 16 -bands 1 -ot Byte -burn 1 -co NBITS=1 -co COMPRESS=CCITTFAX4 bilevel_g4.tif
gdal_create $q -of GTiff -outsize 16 16 -bands 3 -ot Byte -burn 10 -burn 20 -burn 30 \
  -co COMPRESS=LZW -co PHOTOMETRIC=RGB rgb_lzw.tif

# Damaged tags and strips, edited byte by byte; the strip in Deflate, so that
# its byte count cannot be worked out from the image's size.
gdal_translate $q -co COMPRESS=DEFLATE sjtsk.tif deflate.tif
python3 - <<'PY'
import struct

def entries(b):
    ifd = struct.unpack_from('<I', b, 4)[0]
    n = struct.unpack_from('<H', b, ifd)[0]
    for i in range(n):
        at = ifd + 2 + 12 * i
        tag, typ, count, value = struct.unpack_from('<HHII', b, at)
        yield at, tag, typ, count, value

def edit(src, dst, change):
    b = bytearray(open(src, 'rb').read())
    change(b, {tag: (at, typ, count, value) for at, tag, typ, count, value in entries(b)})
    open(dst, 'wb').write(b)

def key_count_too_large(b, t):
    at, typ, count, value = t[34735]  # GeoKeyDirectory: its header names more keys than it holds
    struct.pack_into('<H', b, value + 6, 200)

def short_scale(b, t):
    at, typ, count, value = t[33550]  # ModelPixelScale with one number
    struct.pack_into('<I', b, at + 4, 1)

def odd_tie_points(b, t):
    at, typ, count, value = t[33922]  # ModelTiepoint of five numbers
    struct.pack_into('<I', b, at + 4, 5)

def nan_scale(b, t):
    at, typ, count, value = t[33550]
    struct.pack_into('<d', b, value, float('nan'))

def zero_scale(b, t):
    at, typ, count, value = t[33550]
    struct.pack_into('<d', b, value + 8, 0.0)

def huge_strip(b, t):
    at, typ, count, value = t[279]  # StripByteCounts far beyond the file
    struct.pack_into('<I', b, at + 8, 0xFFFFFF00)

edit('sjtsk.tif', 'corrupted_keys.tif', key_count_too_large)
edit('sjtsk.tif', 'corrupted_scale.tif', short_scale)
edit('sjtsk.tif', 'corrupted_tiepoint.tif', odd_tie_points)
edit('sjtsk.tif', 'nan_scale.tif', nan_scale)
edit('sjtsk.tif', 'zero_scale.tif', zero_scale)
edit('deflate.tif', 'huge_strip.tif', huge_strip)
PY
rm -f *.aux.xml deflate.tif
