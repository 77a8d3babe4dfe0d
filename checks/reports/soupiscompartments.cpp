#include "checks/reports/soupiscompartments.h"

namespace sulka {

void WriteCompartmentHeader(TSoupisParcel&, TSoupisSheet&) {}
void WriteCompartment(TSoupisParcel&, TSoupisSheet&, Tgis_Oddeleni*) {}
void WriteLandUseLists(TSoupisParcel&, TSoupisSheet&) {}

}  // namespace sulka
