#pragma once
// Writing the forest-plan records of one unit into Kev 98 tables: the unit
// row into LHC.DB, and one compartment per call with everything below it,
// each record as a new row appended by the data module's row-insert family
// (fresh identity, VAZBA of the parent's current row). Rows of other
// compartments are never touched: callers empty the target first
// (TOvr98::VymazZdroj) and then write every compartment once.
//
// The columns come from the field maps' write direction (fieldmaps.h);
// this file gives the order of writing, the parent links, the proposal
// rows of storeys and species, the colour columns and the failures.
//
// A compartment is one unit of work: it is written inside a transaction of
// the data folder, and a failure anywhere in it (a missing column, a note
// too long for its column ...) puts every table back as it was before the
// compartment and passes the error to the caller. The failures the
// per-record writers of non-stocked land, categories, statuses, storeys,
// species and afforestation guard are reported and writing goes on.

#include <string_view>

namespace sulka {

class TOvr98;
class Table;
class TObecnyLesniPrvek;
class TLHC;
class TOddeleni;
class TDilec;
class TPorost;
class TKategorie1;
class TZvlSt;
class TBezlesi;
class TJinyPozemek;
class TOstatni;
class TPorostniSkupina;
class TEtaz;
class TDrevina;
class TPoskozeni;
class TZalesneni;
class TLesniPlosnyPrvek;

// The unit record into the current row of LHC.DB (the caller positions
// it; an empty table gets its row). A table without LHO gets the column
// first.
void UlozLHC_DB98(TLHC& lhc, TOvr98& dm);

// Appends the compartment and all its children as new rows, all or
// nothing. With bezBarev no colour column is written. The compartment
// takes the identity of its new row (RId, Vazba).
void UlozOddeleni_DB98(TOddeleni& odd, TOvr98& dm, bool bezBarev);

// Composite writers: append the record's row under the current row of
// the parent table, fill it and write the record's children.
void UlozDilec_DB98(TDilec& dil, TOvr98& dm, bool bezBarev);
void UlozPorost_DB98(TPorost& por, TOvr98& dm, bool bezBarev);
void UlozKategorie_DB98(TKategorie1& k, TOvr98& dm, bool bezBarev);
void UlozZvlStatuty_DB98(TZvlSt& status, TOvr98& dm, bool bezBarev);
void UlozNoveBezlesi_DB98(TBezlesi& b, TOvr98& dm, bool bezBarev);
void UlozSkupinu_DB98(TPorostniSkupina& g, TOvr98& dm, bool bezBarev);
void UlozEtaz_DB98(TEtaz& e, TOvr98& dm, bool bezBarev);
void UlozNovouDrevinu_DB98(TDrevina& d, TOvr98& dm, bool bezBarev);
void UlozNovePoskozeni_DB98(TPoskozeni& p, TOvr98& dm, bool bezBarev);
void UlozNoveZalesneni_DB98(TZalesneni& z, TOvr98& dm, bool bezBarev);
void UlozNovyJinyPozemek_DB98(TJinyPozemek& j, TOvr98& dm, bool bezBarev);
void UlozNoveOstatni_DB98(TOstatni& o, TOvr98& dm, bool bezBarev);

// Per-record writers: each fills the current row of its table, posts it
// and puts it back into edit state.
void UlozPolozkyOddeleni_DB98(TOddeleni& odd, TOvr98& dm, bool bezBarev);
void UlozPolozkyDilce_DB98(TDilec& dil, TOvr98& dm, bool bezBarev);
void UlozPolozkyPorostu_DB98(TPorost& por, TOvr98& dm, bool bezBarev);
void UlozKategorii_DB98(TKategorie1& k, TOvr98& dm, bool bezBarev);
void UlozZvlSt_DB98(TZvlSt& status, TOvr98& dm, bool bezBarev);
void UlozBezlesi_DB98(TBezlesi& b, TOvr98& dm, bool bezBarev);
void UlozJinyPozemek_DB98(TJinyPozemek& j, TOvr98& dm, bool bezBarev);
void UlozOstatni_DB98(TOstatni& o, TOvr98& dm, bool bezBarev);
// Without sPoznamkou the group's note rows are left as they are.
void UlozPolozkySkupiny_DB98(TPorostniSkupina& g, TOvr98& dm, bool bezBarev, bool sPoznamkou = true);
// Whether the group was read with its note rows and they still hold its
// note as it is now (text, and colour unless bezBarev).
bool GroupNoteAsRead(TPorostniSkupina& g, bool bezBarev);
// The site and nature-protection columns shared by stand groups and
// non-stocked land, into the current row of the record's table.
void UlozStanovisteAOchranu_DB98(TLesniPlosnyPrvek& r, TOvr98& dm, bool bezBarev);
void UlozPolozkyEtaze_DB98(TEtaz& e, TOvr98& dm, bool bezBarev);
void UlozDrevinu_DB98(TDrevina& d, TOvr98& dm, bool bezBarev);
void UlozPoskozeni_DB98(TPoskozeni& p, TOvr98& dm, bool bezBarev);
void UlozZalesneni_DB98(TZalesneni& z, TOvr98& dm, bool bezBarev);

// Fills the current row of a table from the record through the named
// field map: each plain write entry (a column missing raises unless the
// entry is written only when present) and, unless bezBarev, the colour
// pairs; owner gives the colours kept on the owning record.
void UlozMapou_DB98(TObecnyLesniPrvek& record, Table& table, std::string_view mapName, TOvr98& dm, bool bezBarev,
                    TObecnyLesniPrvek* owner = nullptr);

}  // namespace sulka
