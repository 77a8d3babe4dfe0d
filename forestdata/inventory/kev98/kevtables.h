#pragma once
// Kev 98 table files made from the schema: where a table of a folder lies,
// and a new empty table with its primary key.

#include <string>

#include "forestdata/inventory/kev98/schema.h"

namespace sulka {

// The table's file in the folder: the spelling found on disk (names are
// matched without regard to case), the schema's spelling when it is missing.
std::string KevTablePath(const std::string& folder, std::string_view file);
bool KevTableExists(const std::string& folder, std::string_view file);

// Creates the table empty in the folder, in the layout asked for, keyed on
// its primary key; an existing file is replaced. Tables whose columns the
// program does not fix cannot be created. Raises EDatabaseError.
void CreateKevTable(const std::string& folder, const KevTable& table, const KevLayoutOptions& options = {});

// Registers the engine's table-password setting, so that tables of older
// data written encrypted can be opened and, when an upgrade rewrites them,
// stay encrypted the same way. The password is a setting of the engine
// (tables.ini or the environment), not a secret, and is never shown.
void RegisterKevTablePassword();

}  // namespace sulka
