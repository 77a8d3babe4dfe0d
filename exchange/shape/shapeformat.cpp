// Shapefiles among the readers: a ".shp" file, or a file of another name
// whose first bytes are a shapefile's, read into a layer of areas, lines or
// points.

#include "core/base/paths.h"
#include "core/elements/owned.h"
#include "platform/ui.h"
#include "exchange/readers.h"
#include "exchange/shape/shapefile.h"
#include "exchange/shape/shaperecords.h"
#include "exchange/shape/shapewriter.h"
#include "geometry/features.h"

namespace sulka {

namespace {

// The index beside a shapefile (.shx) starts with the same header; it is told
// apart by what follows: a shapefile's first record starts its content with
// its shape type (that of the header, or 0 for an empty shape), where the
// index has 8-byte entries of offsets.
bool IsShapefileHead(std::span<const uint8_t> head) {
  if (head.size() < kShpHeaderSize) return false;
  TShpFileHeader h;
  std::copy_n(head.begin(), kShpHeaderSize, h.Bytes.begin());
  if (h.GetFileCode() != kShpFileCode || h.GetVersion() != kShpVersion) return false;
  if (head.size() == kShpHeaderSize) return true;
  if (head.size() < kShpHeaderSize + 12) return false;
  const int32_t first = shpbytes::GetLittle(head.data() + kShpHeaderSize + 8);
  return first == 0 || first == h.GetShapeType();
}

// The header's shape type names what the file holds.
std::string ShapefileHeldKind(std::span<const uint8_t> head) {
  if (!IsShapefileHead(head)) return {};
  TShpFileHeader h;
  std::copy_n(head.begin(), kShpHeaderSize, h.Bytes.begin());
  return ShapeTypeKind(h.GetShapeType());
}

ReadResult OpenShapefile(const ReadRequest& request) {
  Owned<TShapeFileImport> reader(new TShapeFileImport());
  reader->SetFileName(ResolvePath(request.Path));
  // The layer line's "@" options that the reader publishes (its condition)
  // act while it reads, as they do for blocks.
  for (const std::string& item : SettableAtItems(reader.get(), request.Options)) {
    const size_t eq = item.find('=');
    try {
      reader->SetPropertyText(item.substr(1, eq - 1), item.substr(eq + 1));
    } catch (const std::exception& ex) {
      Report(item.substr(1, eq - 1) + ": " + ex.what());
    }
  }
  TElement* layer = nullptr;
  if (request.Kind == "ARE") layer = reader->ReadAreas();
  else if (request.Kind == "LIN") layer = reader->ReadLines();
  else if (request.Kind == "PNT") layer = reader->ReadPoints();
  if (!layer) return ReadResult::NotRead(request);
  SetScriptOptions(layer, request.Options);
  ReadResult result;
  result.Element.reset(layer);
  return result;
}

}  // namespace

void RegisterShapeFormat() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterShapefileClasses();
  RegisterShapeWriterClasses();
  ReaderFormat f;
  f.Name = "Shapefile";
  f.Form = SourceForm::File;
  f.Kinds = {"ARE", "LIN", "PNT"};
  f.Extensions = {{".SHP", "ARE", false}};
  f.Sniff = IsShapefileHead;
  f.Open = OpenShapefile;
  f.HeldKind = ShapefileHeldKind;
  Readers().Add(std::move(f));
}

}  // namespace sulka
