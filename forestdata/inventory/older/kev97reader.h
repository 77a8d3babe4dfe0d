#pragma once
// Reading a Kev 97 unit into the forest-plan records: the unit row once,
// then one compartment per call with everything below it, through the
// master-detail links of the Kev 97 data module. The column maps are field
// maps over the Kev 97 tables (Kev97FieldMaps), read by the Kev 98 maps'
// generic copy; what they cannot say (organisation levels by position,
// the storey's and species' proposals, duplicate keys) is done here.
//
// Each record's reader either guards its row (a missing column or a value
// that does not convert is told with the reader's message and the
// record's designation, and loading goes on) or, for the compartment, the
// sub-compartment, the stand, the stand group and the storey, fails the
// whole compartment with EKev97ReadError naming the table, the row and the
// column. Duplicate keys are told and their rows skipped.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/exceptions.h"
#include "forestdata/inventory/kev98/fieldmaps.h"

namespace sulka {

class TOvr;
class TLHC;
class TOddeleni;
class tciselnik;

// A row the compartment could not be read without: which table, which row
// (its ID) and which column.
class EKev97ReadError : public Exception {
 public:
  EKev97ReadError(std::string table, std::string row, std::string column, const std::string& why);
  const std::string& Table() const { return table_; }
  const std::string& Row() const { return row_; }
  const std::string& Column() const { return column_; }

 private:
  std::string table_, row_, column_;
};

// The column maps of the Kev 97 tables, in the order of the record tree;
// the proposal views under "NAVRH.DB/..." names.
const std::vector<KevFieldMap>& Kev97FieldMaps();
const KevFieldMap* FindKev97FieldMap(std::string_view name);

// Fills the unit record from the current row of LHC.DB: PUVOD_DAT "Kev 97"
// unless Puv_Dat holds another text than "0"; ETAT_TO and ETAT_TV -1 when
// either cannot be read. A missing LHC_KOD, LHC_NAZ, LHP_OD, LHP_DO or
// Puv_Dat column raises.
void NactiLHC_db(TLHC& lhc, TOvr& dm);

// A new compartment from the current row of ODDELENI.DB with all its
// children; ODDELENI.DB stays on that row. Status texts go to the control
// when there is one. Raises EKev97ReadError (out stays nil) when a row of
// the compartment, a sub-compartment, a stand, a stand group or a storey
// cannot be read.
using Kev97Status = std::function<void(std::string_view)>;
void NactiOddeleni_db(TOddeleni*& out, TOvr& dm, const Kev97Status& status = {});

// Hands the module's code-list tables to the holder (tb_LeOb98 and 99 one
// table, tb_imise98 and 99 one table); the holder's other tables stay.
void InitFromOvr(tciselnik& ciselnik, TOvr& dm);

}  // namespace sulka
