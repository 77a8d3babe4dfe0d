#include "forestdata/codelists/util/paradoxfolders.h"
#include "tables/database.h"

namespace sulka {

void OpenParadoxDatabaseReadOnly(Database& database) {
  database.ReadOnly = true;
  database.SetDriverName("STANDARD");
  database.LoginPrompt = false;
  database.Disconnect();
  database.ReadOnly = true;
  database.Connect();
  // A folder that cannot be written is read as it is: a persistent lock
  // marking it read-only would stay there for every other program.
}

}  // namespace sulka
