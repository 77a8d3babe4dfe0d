#!/usr/bin/env bash
# Installs the Debian packages that building and testing Sulka needs.
# Quick when everything is already there: apt-get runs only for what is missing.
set -euo pipefail

packages=(
  cmake ninja-build ccache g++ pkg-config
  lld  # links the sanitized test build in less than half the CPU (the default linker stands in without it)
  libfmt-dev libicu-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libgl-dev
  qt6-multimedia-dev  # the editors' two sounds (QSoundEffect); brings libqt6multimedia6 and its audio plugins
  qt6-translations-l10n  # Qt's own dialogs and buttons in Czech (qtbase_cs.qm)
  libqt6svg6  # the pictures of the map window's tool buttons are SVG files (its icon engine)
  shapelib  # shpdump and dbfdump: the tests check written shapefiles with them
  libtiff-dev libpng-dev libjpeg-dev  # the raster store reads image files directly
  libgeotiff-dev  # rasters placed by their GeoTIFF tags; the raster export writes them
  geotiff-bin  # listgeo: the tests read written GeoTIFF keys back with another reader
  pxlib-dev libsqlite3-dev  # the table engine: Paradox files, SQL databases and local SQL
  libpq-dev  # the table engine: SQL databases on a PostgreSQL server
  postgresql  # the tests start a throwaway PostgreSQL server of their own
  libxlsxwriter-dev zlib1g-dev  # spreadsheet reports as .xlsx; the tests read them back with zlib
  libzip-dev libxml2-dev  # reading .xlsx workbooks: the archive, then its parts as XML streams; XML documents and DTDs
  libxml2-utils  # xmllint: the XML tests and benchmark check written files and time a second reader
  python3-openpyxl  # the tests read written workbooks back with a second reader
  poppler-utils  # pdftoppm: the printing tests look at the printed pages
  libcgal-dev  # exact predicates judge the terrain network in the tests; its triangulation times beside ours
  libqscintilla2-qt6-dev  # the script editor's control: lazy styling, a state per line, margins and markers
  qt6-serialport-dev  # the serial port behind the digitiser tablet
  socat  # the serial tests join two pseudo-terminals into a line
)

# One query for all of them: the usual case is that nothing is missing.
# Checked inside the shell: a process per package costs more than the query.
missing=()
declare -A installed=()
while read -r p; do installed[$p]=1; done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null | awk '/install ok installed/ {print $1}' || true)
for p in "${packages[@]}"; do
  [[ -n "${installed[$p]:-}" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
