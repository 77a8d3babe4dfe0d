#pragma once
// A Kev 98 source of our own, generated from the schema: the data folder of
// a unit, its "PHS" folder and, when asked, a code-list folder. Every value
// follows from the row's place in the tree, so two runs write the same
// files. Tests, benchmarks and the sample unit in data/samples/kev98/ are
// made with it.

#include <string>
#include <utility>
#include <vector>

#include "forestdata/inventory/kev98/schema.h"

namespace sulka {

struct KevUnitShape {
  int Compartments = 2;
  int SubCompartments = 2;  // per compartment
  int Stands = 2;           // per sub-compartment
  int StandGroups = 1;      // per stand
  int Storeys = 1;          // per stand group
  int Species = 3;          // per storey
  KevLayoutKind Layout = KevLayoutKind::Current;
  KevEditions Editions;
  bool OldStoreyLayout = false;
  // Every DREVINA of a storey gets its own row of the regeneration felling
  // (the one carrying the storey's area first), as a unit whose felling was
  // proposed drevina by drevina holds; otherwise the felling names the
  // storey's first DREVINA only.
  bool RegenerationPerDrevina = false;
  // The stand groups' office is the municipality with extended powers 6109
  // (stored as 200000 + its number), as today's units hold; otherwise the
  // forest office 6109 of older units.
  bool OfficeIsMunicipality = false;
  // The forest managers' table holds the legal title and identifier, which
  // the look-ups read though no writer of ours adds their columns.
  bool ManagerTitles = false;
};

// A temporary Kev 98 source: a folder holding the data folder "ZDROJ", its
// management-set folder "PHS" and a code-list folder "CISELNIK"; removed
// with the object.
class KevSourceFolders {
 public:
  KevSourceFolders();
  ~KevSourceFolders();
  KevSourceFolders(const KevSourceFolders&) = delete;
  KevSourceFolders& operator=(const KevSourceFolders&) = delete;
  const std::string& Root() const { return root_; }
  std::string Data() const { return root_ + "/ZDROJ"; }
  std::string Phs() const { return root_ + "/PHS"; }
  std::string Codes() const { return root_ + "/CISELNIK"; }

 private:
  std::string root_;
};

// The shape of the benchmark unit: 50 compartments, 60,000 species rows.
KevUnitShape LargeKevUnitShape();

// The benchmark unit written once per program into a temporary source, with
// its code lists (those whose columns the program leaves open take a code
// and a text) and "gmr.ini" naming the data folder; removed when the
// program ends.
const KevSourceFolders& LargeKevSource();

// The number of rows a shape gives a table of the data folder.
int KevUnitRowCount(const KevUnitShape& shape, std::string_view file);

// Writes the data folder and the management-set folder (created when
// missing; tables there are replaced). In the oldest layout the tables the
// upgrades create when missing are left out.
void WriteKevUnit(const std::string& dataFolder, const std::string& phsFolder, const KevUnitShape& shape = {});
// One stand of a unit written place by place: its compartment number,
// sub-compartment and stand designations and its stand groups' PSK.
struct KevStandPlace {
  int Odd = 1;
  std::string Dil;
  std::string Por;
  std::vector<std::string> Groups;
};
// The places of a shape, in the order WriteKevUnit writes them.
std::vector<KevStandPlace> KevStandPlaces(const KevUnitShape& shape);
// Writes a unit whose stands are the places, in their order (those of one
// compartment and sub-compartment together); the shape gives the storeys,
// species and layout of every stand group. With nonStocked the first stand
// of each compartment holds one piece of unstocked land, other land and
// other area, each numbered 1.
void WriteKevUnit(const std::string& dataFolder, const std::string& phsFolder,
                  const std::vector<KevStandPlace>& places, const KevUnitShape& shape, bool nonStocked);
// The sample unit data/samples/kev98 (ZDROJ, PHS, CISELNIK beside each
// other under root): the stands and stand groups of the forest model the
// sample block's map builds ("Lesní model z vrstev").
std::vector<KevStandPlace> KevSamplePlaces();
void WriteKevSample(const std::string& root);
// An empty data folder (the unit row and empty tables), as the program
// keeps it in "PRAZDDATA/ZDROJ" for new sources.
void WriteKevEmptySource(const std::string& folder);

// Writes the code lists whose columns are fixed, a few rows each.
void WriteKevCodeLists(const std::string& folder);
// Adds to the program's code-list folder the lists of fixed columns it
// lacks (a name present in any case is kept): those WriteKevCodeLists
// fills with their few codes, the others empty.
void WriteKevProgramCodeLists(const std::string& folder);

// One area element of a small unit: a stand group ('S'), unstocked land
// ('B'), other land ('J') or another area ('O') of a stand.
struct KevAreaElement {
  int Odd = 1;
  std::string Dil = "a";
  std::string Por = "1";
  char Kind = 'S';
  // The stand group's PSK, or the element's number.
  std::string Oznaceni;
  double Plocha = 0;
  int KuKod = 0;
  // The stand's; its first element gives them. Categories are separated
  // by "/".
  int OrgUr2 = 1;
  std::string Kategorie = "10a";
};

// A unit holding only these elements (their compartments, sub-compartments
// and stands in the order they first appear): the tables WriteKevUnit
// writes, with the districts of level 2 (code, name) in ORGUR2.DB in place
// of its own.
void WriteKevAreaUnit(const std::string& dataFolder, const std::string& phsFolder,
                      const std::vector<KevAreaElement>& elements,
                      const std::vector<std::pair<int, std::string>>& districts);
// The code lists whose columns the program leaves open, empty, each with a
// code and a text (and the columns the cadastral lists are linked by).
void WriteKevOpenCodeLists(const std::string& folder);
// The cadastral areas' list KU6.DB (code, name) in a code-list folder.
void WriteKevCadastralAreas(const std::string& folder, const std::vector<std::pair<int, std::string>>& areas);

}  // namespace sulka
