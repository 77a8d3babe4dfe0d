#pragma once
// The record-editing actions of the rule vocabulary, each on the record it
// works on. The vocabulary's action properties find the record on the
// unit's current path and hand it here; a nil record is an action with
// nothing to work on (some of them tell the user what to add first).

#include <string_view>

namespace sulka {

class TDilec;
class TDrevina;
class TEtaz;
class TLesniPlosnyPrvek;
class TPorost;
class TPorostniSkupina;
class TZalesneni;

namespace editing {

// Keys and codes normalised.
void UpravDIL(TDilec* d);
void UpravPOR(TPorost* p);
void UpravDAN(TPorostniSkupina* s);
void UpravPSK(TPorostniSkupina* s);
void UpravETAZ(TEtaz* e);
void UpravLT(TPorostniSkupina* s);
void UpravDR_ZKR(TDrevina* d);
void UpravGEN_KLAS(TDrevina* d);
void UpravZAL_DR(TZalesneni* z);
void UpravPlochyZalesneni(TEtaz* e);
void UpravProcentaZalesneni(TEtaz* e);

// Values filled in.
void DoplnKategorii(TPorost* p);
void DoplnZvlSt(TPorost* p);
void DoplnEtaz_PSDlePODIL_ET(TEtaz* e);
void DoplnPODIL_ETdleETAZ_PS(TEtaz* e);
void DoplnOznPSKdleEtazi(TPorostniSkupina* s);
void DoplnEtaz_PS(TEtaz* e);
void DoplnEtazZPSK(TEtaz* e);
void DoplnSLT(TPorostniSkupina* s);
void DoplnTerenniSkupinu(TPorostniSkupina* s, bool krtiny);
void DoplnMZD(TEtaz* e);
void DoplnRok_zjisteni_zasoby(TEtaz* e);
// The protection codes and notes of one area record, and of every area
// record of a stand.
void DoplnOchrPrir(TLesniPlosnyPrvek* r);
void DoplnOchrPrirDoPorostu(TPorost* p);
void DoplnPoznamku(TLesniPlosnyPrvek* r);

// A key two records of one collection share: the current record gets the
// next free one.
void DuplicitaDIL(TDilec* d);
void DuplicitaPOR(TPorost* p);

// Rows added and deleted.
void PridejZalesneni(TEtaz* e);
void PridejZalesneniPL(TEtaz* e);
void PridejPoskozeni(TDrevina* d);
void PridejDrevinu(TEtaz* e);
void SmazPoskozeni0(TDrevina* d);
void ZrusZalesneni(TEtaz* e);

// The current species row.
void NastavNaDalsiDrevinu(TEtaz* e);
void NastavNaPrvniDrevinu(TEtaz* e);
void NastavVedleDoEtaze(TEtaz* e);

}  // namespace editing
}  // namespace sulka
