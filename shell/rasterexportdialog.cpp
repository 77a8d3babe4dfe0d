/*
 * Builds a form with a file name and a pixel size and offers both as properties. The edits
 * themselves hold the values: getters and setters find them by name, so CreateForm has to run
 * first. Without the control a setter does nothing, and a getter returns an empty name or 0.
 */
#include "shell/rasterexportdialog.h"

#include <fmt/format.h>

#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "ui/widgets.h"

namespace sulka {

SULKA_DEFINE_CLASS(TRasterExportDialog, "t_RasterExportDialog") {
  using C = TRasterExportDialog;
  b.String<&C::GetFileName, &C::SetFileName>("FileName").Never();
  b.Float<&C::GetPixelSize, &C::SetPixelSize>("PixelSize").Never();
  // Has no getter, because the folder is merged into the file name and not kept.
  b.String<nullptr, &C::SetDirectory>("Directory").Never();
}

void TRasterExportDialog::CreateForm() {
  IForm* f = NewDialogForm("RasterExportDialog_Form", "Export rastru", 420, 110, 300, 200);
  if (IControl* l = CreateControlAt(ControlKind::Label, "l_FileName", f, 8, 10, 120, 17)) l->SetCaption("Soubor rastru:");
  CreateControlAt(ControlKind::Edit, "e_FileName", f, 130, 6, 282, 21);
  if (IControl* l = CreateControlAt(ControlKind::Label, "l_PixelSize", f, 8, 38, 120, 17))
    l->SetCaption("Velikost pixelu (m):");
  if (IControl* e = CreateControlAt(ControlKind::Edit, "e_PixelSize", f, 130, 34, 80, 21)) e->SetCaption("1");
  SetForm(f);
}

std::string TRasterExportDialog::GetFileName() {
  IControl* c = FindFormControl("e_FileName");
  return c ? c->Caption() : std::string();
}

void TRasterExportDialog::SetFileName(const std::string& name) {
  if (IControl* c = FindFormControl("e_FileName")) c->SetCaption(name);
}

void TRasterExportDialog::SetDirectory(const std::string& folder) {
  std::string f = folder;
  // An empty folder gives the bare file name, so no separator is put in front of it.
  SetFileName(f.empty() ? std::string("mapa.tif") : AddBackslash(f) + "mapa.tif");
}

double TRasterExportDialog::GetPixelSize() {
  IControl* c = FindFormControl("e_PixelSize");
  return c ? StrToFloatAny(c->Caption()) : 0;
}

void TRasterExportDialog::SetPixelSize(double size) {
  // Writes the shortest text that reads back as the same number, with a point in any locale: 0.5
  // becomes "0.5".
  if (IControl* c = FindFormControl("e_PixelSize")) c->SetCaption(fmt::format("{}", size));
}

void RegisterRasterExportDialogModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TRasterExportDialog::StaticClass());
}

}  // namespace sulka
