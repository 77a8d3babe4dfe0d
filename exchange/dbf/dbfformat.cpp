// Tables among the readers: every path of a table layer becomes a table
// element; only dBASE tables are read.

#include "core/elements/owned.h"
#include "core/files/filesystem.h"
#include "exchange/dbf/dbtable.h"
#include "exchange/readers.h"

namespace sulka {

namespace {

ReadResult OpenTable(const ReadRequest& request) {
  ReadResult result;
  auto* table = new TDBTableElement();
  result.Element.reset(table);
  table->SetFileName(request.Path);
  const std::string ext = UpperExtension(request.Path);
  if (table->Error == TFileBasedEntity::kNoFile || table->Error == TFileBasedEntity::kNoName)
    result.Problem = "tabulka " + request.Path + " neexistuje";
  else if (ext != ".DBF")
    result.Problem = "tabulky Paradox (" + ext + ") Sulka nečte, jen dBASE (.DBF): " + request.Path;
  return result;
}

}  // namespace

void RegisterDbfFormat() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterDBTableClasses();
  ReaderFormat f;
  f.Name = "dBASE";
  f.Form = SourceForm::AnyPath;
  f.Kinds = {"TAB"};
  // Paradox tables (.DB) are offered too, so that opening one says why it
  // gives nothing.
  f.Extensions = {{".DBF", "TAB", false}, {".DB", "TAB", false}};
  f.Open = OpenTable;
  Readers().Add(std::move(f));
}

}  // namespace sulka
