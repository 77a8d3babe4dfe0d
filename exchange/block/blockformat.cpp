// The block format among the readers: a folder "*.BLK" of TN.* files read
// into layers of points, lines, areas, texts or the point symbols of lines.

#include <array>

#include "core/base/paths.h"
#include "core/elements/owned.h"
#include "core/elements/valueelements.h"
#include "exchange/block/blockelements.h"
#include "exchange/block/blockreader.h"
#include "exchange/readers.h"
#include "geometry/features.h"

namespace sulka {

namespace {

// A block whose rectangle lies outside the window gives an empty result, which is no failure.
// NotRead is kept for an unknown kind and for a read that returned no layer.
ReadResult OpenBlock(const ReadRequest& request) {
  ReadResult result;
  const std::string dir = ResolvePath(request.Path);
  if (request.Window) {
    const std::array<double, 4>& w = *request.Window;
    if (!BlockIntersectsRect(dir, w[0], w[1], w[2], w[3])) return result;
  }
  Owned<TMaveLBlokReader> reader(new TMaveLBlokReader());
  reader->SetBlockName(dir);
  // The first "!NAME" (admit) or "-NAME" (exclude) option filters the kinds.
  if (const TPropertyList* options = request.Options)
    for (int i = 0; i < options->GetCount(); ++i) {
      const std::string name = options->GetItemName(i);
      if (name.empty() || (name[0] != '!' && name[0] != '-')) continue;
      // Later options starting with '!' or '-' are not looked at, even when this value holds no
      // number and FromItem gives no filter.
      reader->SetKindFilter(KindFilter::FromItem(request.Kind, name, options->GetValue(i)));
      break;
    }
  // Filter, overrides, callback and cut must be set before the read below, because they are
  // applied record by record while it runs.
  reader->SetAtProperties(SettableAtItems(reader.get(), request.Options));
  reader->OnNewObject = request.OnNewObject;
  // Without CutToWindow the window only decides whether the block is opened; its records are then
  // read uncut.
  if (request.Window && request.CutToWindow) reader->SetCutRect(*request.Window);
  TElement* layer = nullptr;
  const std::string& kind = request.Kind;
  if (kind == "LIN") layer = reader->ReadLines();
  else if (kind == "PNT") layer = reader->ReadPoints();
  else if (kind == "ARE") layer = reader->ReadAreas();
  else if (kind == "TXT") layer = reader->ReadTexts();
  else if (kind == "LINSYM") layer = reader->ReadLineSymbols();
  if (!layer) return ReadResult::NotRead(request);
  SetScriptOptions(layer, request.Options);
  result.Element.reset(layer);
  return result;
}

}  // namespace

void RegisterBlockFormat() {
  // A second call returns here, so the format is added to the readers once.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterBlockElementClasses();
  RegisterImportSourceClasses();
  ReaderFormat f;
  f.Name = "Mavel blok";
  f.Form = SourceForm::Folder;
  f.Kinds = {"LIN", "PNT", "ARE", "TXT", "LINSYM"};
  // TXT and LIN have two files each: texts need TN.TBX and TN.TTX, lines need TN.LIN and TN.CRD.
  f.Extensions = {{".BLK", "", false},     {".ARE", "ARE", true}, {".LIN", "LIN", true}, {".PNT", "PNT", true},
                  {".TBX", "TXT", true}, {".TTX", "TXT", true}, {".CRD", "LIN", true}};
  f.Open = OpenBlock;
  Readers().Add(std::move(f));
}

}  // namespace sulka
