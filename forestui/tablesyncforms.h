#pragma once
// The forms of the table synchronisations: the table chosen by its file
// name, a combo box of the table's columns for each model property, the
// options, "Hobluj!" to validate and run, the gauge, the red count of
// missing units and "Zavřít". The forms are made on the widget layer for
// the tools, which own them; the dialog driver fills them in tests.

namespace sulka {

// Installs the maker the tools ask for their forms.
void RegisterTableSyncFormsModule();

}  // namespace sulka
