#include "exchange/registration.h"

#include "core/files/filesystem.h"
#include "core/elements/owned.h"
#include "exchange/readers.h"
#include "exchange/registers.h"

// The formats, each in a folder of its own that defines Register<Name>Format():
// its classes (in this order: class numbers go into object files) and its
// reader. A new format adds one line at the end.
#define SULKA_EXCHANGE_FORMATS(FORMAT) \
  FORMAT(Block)                        \
  FORMAT(Shape)                        \
  FORMAT(Raster)                       \
  FORMAT(Dbf)

namespace sulka {

#define SULKA_DECLARE_FORMAT(Name) void Register##Name##Format();
SULKA_EXCHANGE_FORMATS(SULKA_DECLARE_FORMAT)
#undef SULKA_DECLARE_FORMAT

namespace {

// A plain file layer: the file itself, whatever it holds.
ReadResult OpenPlainFile(const ReadRequest& request) {
  ReadResult result;
  auto* file = new TFileElement();
  result.Element.reset(file);
  file->SetFileName(request.Path);
  return result;
}

void RegisterPlainFiles() {
  ReaderFormat f;
  f.Name = "Soubor";
  f.Form = SourceForm::AnyPath;
  f.Kinds = {kAnyFileKind};
  f.Open = OpenPlainFile;
  Readers().Add(std::move(f));
}

}  // namespace

void RegisterExchangeClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterRegisterClasses();
#define SULKA_REGISTER_FORMAT(Name) Register##Name##Format();
  SULKA_EXCHANGE_FORMATS(SULKA_REGISTER_FORMAT)
#undef SULKA_REGISTER_FORMAT
  RegisterPlainFiles();
}

}  // namespace sulka
