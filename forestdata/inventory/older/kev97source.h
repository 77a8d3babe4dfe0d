#pragma once
// The forest unit's source of Kev 97 tables (kind kTypDatKev97): the unit's
// Kev 97 data module and the Kev 97 reader.

#include <memory>

namespace sulka {

class TLesniCelek;
class TPlanDataSource;

std::unique_ptr<TPlanDataSource> MakeKev97Source(TLesniCelek& unit);

}  // namespace sulka
