/*
 * Obtains file names for a script and keeps the answer in the tool's own fields. A selection
 * event, if one is set, decides alone and no dialog is requested. Otherwise the fields are copied
 * into a request for the installed chooser, and the names it returns fill the child list.
 */
#include "script/library/selectfile.h"
#include "core/elements/classbuilder.h"

#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/valueelements.h"
#include "ui/filechooser.h"

namespace sulka {

SULKA_DEFINE_CLASS(TSelectFileDialog, "t_SelFil") {
  b.String<&TSelectFileDialog::Filter, &TSelectFileDialog::Filter>("Filter");
  b.String<&TSelectFileDialog::InitialDir, &TSelectFileDialog::InitialDir>("InitialDir");
  b.String<&TSelectFileDialog::FileName, &TSelectFileDialog::FileName>("FileName");
  b.String<&TSelectFileDialog::Caption, &TSelectFileDialog::Caption>("Caption");
  b.Boolean<&TSelectFileDialog::Result, &TSelectFileDialog::Result>("Result");
  b.Boolean<&TSelectFileDialog::MultiSelect, &TSelectFileDialog::MultiSelect>("MultiSelect");
  b.Object<TStringListElement, &TSelectFileDialog::GetFiles>("Files");
  b.Boolean<&TSelectFileDialog::Save, &TSelectFileDialog::Save>("Save");
}

void RegisterSelectFileModule() { RegisterElementClass(TSelectFileDialog::StaticClass()); }

TStringListElement* TSelectFileDialog::GetFiles() { return FindOrCreateElement<TStringListElement>(this, "FILES"); }

void TSelectFileDialog::DoIt() {
  Result = false;
  // This branch returns before the list of files is touched, so the list keeps what it held.
  if (const auto& event = Services().Get<SelectFileEventService>()) {
    Result = event(Caption, InitialDir, Filter, FileName);
    return;
  }
  FileRequest request;
  request.caption = Caption;
  request.directory = InitialDir;
  request.filter = Filter;
  request.fileName = FileName;
  request.multiSelect = MultiSelect;
  request.save = Save;
  TStringListElement* files = GetFiles();
  // Emptied before the dialog opens. After a cancelled choice the list is therefore empty and
  // Result false, while FileName still holds the proposal.
  files->FreeAll();
  const std::vector<std::string> chosen = FileChooser().Choose(nullptr, request);
  if (chosen.empty()) return;
  FileName = chosen.front();
  for (const std::string& file : chosen) files->SetNextName(file);
  Result = true;
}

}  // namespace sulka
