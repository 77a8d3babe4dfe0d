#pragma once
// The parcel list by compartment and the land-use lists, written into the
// run's workbook; the parcel list's writer calls them at the run's steps.

#include <cstdint>

namespace sulka {

class TSoupisParcel;
class TWorkbook;
class TWorksheet;
class Tgis_Oddeleni;

// The workbook a list writes into, its current sheet and row (1 at the
// start of the listing).
struct TSoupisSheet {
  TWorkbook* book = nullptr;
  TWorksheet* sheet = nullptr;
  int32_t row = 1;
};

void WriteCompartmentHeader(TSoupisParcel& tool, TSoupisSheet& out);
void WriteCompartment(TSoupisParcel& tool, TSoupisSheet& out, Tgis_Oddeleni* compartment);
// The three land-use sheets of the workbook, in their final order.
void WriteLandUseLists(TSoupisParcel& tool, TSoupisSheet& out);

}  // namespace sulka
