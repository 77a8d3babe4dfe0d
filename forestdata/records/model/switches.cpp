#include "forestdata/records/model/switches.h"

namespace sulka {

namespace {
// The record model runs on the main thread only, so plain values do.
bool gObjemyBezKury = false;
bool gNabizetZast100 = false;
bool gZasetrovatHodnotnePrimesy = false;
ThinningPercentFn gThinningPercent = nullptr;
}  // namespace

bool ObjemyBezKury() { return gObjemyBezKury; }
void SetObjemyBezKury(bool on) { gObjemyBezKury = on; }
bool NabizetZast100() { return gNabizetZast100; }
void SetNabizetZast100(bool on) { gNabizetZast100 = on; }
bool ZasetrovatHodnotnePrimesy() { return gZasetrovatHodnotnePrimesy; }
void SetZasetrovatHodnotnePrimesy(bool on) { gZasetrovatHodnotnePrimesy = on; }
void SetThinningPercentSource(ThinningPercentFn fn) { gThinningPercent = fn; }
ThinningPercentFn ThinningPercentSource() { return gThinningPercent; }

namespace {
int32_t gProvadetDrevinaExit = 1;
int32_t gZobrazovatPoskozeni = 0;
}  // namespace
int32_t ProvadetDrevinaExit() { return gProvadetDrevinaExit; }
void SetProvadetDrevinaExit(int32_t value) { gProvadetDrevinaExit = value; }
int32_t ZobrazovatPoskozeni() { return gZobrazovatPoskozeni; }
void SetZobrazovatPoskozeni(int32_t value) { gZobrazovatPoskozeni = value; }

}  // namespace sulka

namespace sulka {

namespace {
bool gPocitatHSdleKolbetPostaru = true;
}  // namespace

bool PocitatHSdleKolbetPostaru() { return gPocitatHSdleKolbetPostaru; }
void SetPocitatHSdleKolbetPostaru(bool on) { gPocitatHSdleKolbetPostaru = on; }

}  // namespace sulka
