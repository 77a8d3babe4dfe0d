#pragma once
// Kev 97 sources of our own, generated from the Kev 97 description of the
// schema: a Kev 98 unit written by the Kev 98 generator is carried over
// table by table into the Kev 97 layout (values by column name, texts cut
// to the older widths, other land and other areas moved from their stand to
// its compartment). Tests, benchmarks and the sample unit in
// data/samples/kev97/ are made with it.

#include <string>

#include "support/forestinventory/kevunit.h"

namespace sulka {

// Writes the Kev 97 data folder and management-set folder from a Kev 98
// pair of folders. In the oldest layout the land tables lack the columns
// the repairs add. KLIC.DB is written empty.
void WriteKev97FromKev98(const std::string& data98, const std::string& phs98, const std::string& data97,
                         const std::string& phs97, KevLayoutKind layout = KevLayoutKind::Upgraded);

// A Kev 97 unit of the shape (the first stand of each compartment with a
// piece of unstocked land, and the compartment with other land and another
// area when nonStocked).
void WriteKev97Unit(const std::string& dataFolder, const std::string& phsFolder, const KevUnitShape& shape = {},
                    bool nonStocked = true, KevLayoutKind layout = KevLayoutKind::Upgraded);

// The code lists the Kev 97 module opens: those of the Kev 98 generator and
// the urgencies CIS_NALE.DB.
void WriteKev97CodeLists(const std::string& folder);

// The sample unit data/samples/kev97 (ZDROJ, PHS, CISELNIK under root): two
// compartments, other land on a compartment, a dead-standing species.
void WriteKev97Sample(const std::string& root);

// The benchmark unit of LargeKevUnitShape() in Kev 97 tables, written once
// per program with its code lists and "gmr.ini" naming the data folder.
const KevSourceFolders& LargeKev97Source();

}  // namespace sulka
