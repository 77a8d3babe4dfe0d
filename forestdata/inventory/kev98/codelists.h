#pragma once
// Code lists between the Kev 98 tables and the forest unit's two code-list
// holders: the table-based holder takes the data module's code tables, the
// plan-setting holder loads the management-set tables into its sets.

namespace sulka {

class TOvr98;
class tciselnik;
class TCiselFenra;

// Hands the data module's code tables to the holder without opening them;
// the holder opens them on first use. Tables the module has not keep the
// holder's own (from the program's code folder).
void InitFromOvr98(tciselnik& ciselnik, TOvr98& dm);

// Loads the forest managers and management sets (only into empty sets), the
// contractually protected areas (with the "Není SCHU" row of code 0 when the
// table has none) and the organisation levels into the holder's sets. A
// missing table or column reaches the caller; the third organisation level
// is read only when its file exists, and its failure ends that step quietly.
void NactiCiselniky_DB98(TCiselFenra& fenra, TOvr98& dm);

}  // namespace sulka
