#pragma once
// The cadastral files the cadastre benchmarks and the comparison with GDAL
// read, written here so that both read the very same bytes.
//
// VFK: a registry file of a grid of 448 x 448 survey points 20 m apart
// (200,704 points), every edge between neighbours a boundary line of two
// boundary-point rows (400,512 lines in 801,024 SBP rows) with the parcels
// on its sides (HP), a parcel in every cell (199,809, 400 m2 each) with its
// map text, a title deed for every ten parcels with one ownership record
// and one owner each.
// DXF: 100,000 LINE, 20,000 POLYLINE of 10 vertices, 10,000 ARC, 5,000
// CIRCLE and 10,000 INSERT of a 4-line block (175,000 lines once the
// blocks' lines are placed).

#include <cstdint>
#include <cstdio>
#include <string>
#include <tuple>

#include <fmt/format.h>

#include "core/elements/owned.h"
#include "core/registration.h"
#include "exchange/dxf/dxfimport.h"
#include "exchange/registration.h"
#include "forestmodel/cadastre/isknparcels.h"
#include "forestmodel/owners.h"
#include "forestmodel/parcels.h"
#include "forestmodel/registration.h"
#include "geometry/registration.h"
#include "geometry/spatial/registration.h"

namespace sulka::cadastrefiles {

constexpr int kSide = 448;  // survey points a side
constexpr double kCell = 20;
constexpr double kY0 = 740000, kX0 = 1060000;  // S-JTSK of the first point
constexpr int kParcels = (kSide - 1) * (kSide - 1);
constexpr int kDxfLines = 100000, kDxfPolylines = 20000, kDxfArcs = 10000, kDxfCircles = 5000, kDxfInserts = 10000,
              kDxfBlockLines = 4;

// The whole VFK import as the tool runs it for a user, into containers kept
// until this goes (the tool first, as a user's script frees them).
struct VfkImport {
  Owned<Tgis_ParcelModel> model{new Tgis_ParcelModel()};
  Owned<TRectEntity> lin{new TRectEntity()}, slu{new TRectEntity()}, are{new TRectEntity()};
  Owned<Tgis_Majitele> owners{new Tgis_Majitele()};
  Owned<TCreateParcelModelFromISKN> tool{new TCreateParcelModelFromISKN()};

  // The tool's Error tells how it went.
  void Run(const std::string& file) {
    tool->SetParcelModel(model.get());
    tool->SetLIN_PAR(lin.get());
    tool->SetLIN_PARSLU(slu.get());
    tool->SetARE_PAR(are.get());
    tool->SetMajitele(owners.get());
    tool->FileName = file;
    tool->DoIt();
  }
};

// The classes both files' readers need.
inline void Register() {
  RegisterCoreClasses();
  RegisterGeometryClasses();
  RegisterSpatialClasses();
  RegisterExchangeClasses();
  RegisterForestModelClasses();
  RegisterCadastreIsknModule();
  RegisterDxfImportModule();
}

inline void WriteVfk(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  auto put = [&](const std::string& s) { std::fwrite(s.data(), 1, s.size(), f); };
  put("&HVERZE;\"5.1\"\n&HCODEPAGE;\"WE8ISO8859P2\"\n&HKATUZE;KOD N6;OBCE_KOD N6;NAZEV T48\n"
      "&BSOBR;ID N30;STAV_DAT N2;KATUZE_KOD N6;CISLO_ZPMZ N5;CISLO_TL N4;CISLO_BODU N12;UPLNE_CISLO N12;"
      "SOURADNICE_Y N10.2;SOURADNICE_X N10.2;KODCHB_KOD N2\n");
  auto point = [](int r, int c) { return 100000000 + r * kSide + c; };
  for (int r = 0; r < kSide; ++r)
    for (int c = 0; c < kSide; ++c)
      put(fmt::format("&DSOBR;{};0;600001;1;;{};{};{:.2f};{:.2f};3\n", point(r, c), r * kSide + c,
                      60000100000 + r * kSide + c, kY0 + c * kCell, kX0 + r * kCell));
  put("&BSBP;ID N30;STAV_DAT N2;DATUM_VZNIKU D;DATUM_ZANIKU D;PRIZNAK_KONTEXTU N1;RIZENI_ID_VZNIKU N30;"
      "RIZENI_ID_ZANIKU N30;BP_ID N30;PORADOVE_CISLO_BODU N38;OB_ID N30;HP_ID N30;DPM_ID N30;"
      "PARAMETRY_SPOJENI T100;ZVB_ID N30\n");
  int64_t row = 300000000, line = 200000000;
  auto edge = [&](int a, int b) {
    ++line;
    put(fmt::format("&DSBP;{};0;\"01.01.2020 00:00:00\";\"\";3;1;;{};1;;{};;\"4\";\n", row++, a, line));
    put(fmt::format("&DSBP;{};0;\"01.01.2020 00:00:00\";\"\";3;1;;{};2;;{};;\"4\";\n", row++, b, line));
  };
  for (int r = 0; r < kSide; ++r)
    for (int c = 0; c + 1 < kSide; ++c) edge(point(r, c), point(r, c + 1));
  for (int c = 0; c < kSide; ++c)
    for (int r = 0; r + 1 < kSide; ++r) edge(point(r, c), point(r + 1, c));
  // Every boundary line with the parcels on its two sides (one on the
  // grid's rim), as the registry gives them: the parcels' shapes are made
  // of these lines.
  put("&BHP;ID N30;STAV_DAT N2;DATUM_VZNIKU D;DATUM_ZANIKU D;PRIZNAK_KONTEXTU N1;RIZENI_ID_VZNIKU N30;"
      "RIZENI_ID_ZANIKU N30;TYPPPD_KOD N10;PAR_ID_1 N30;PAR_ID_2 N30\n");
  auto cell = [](int r, int c) {
    return r < 0 || c < 0 || r + 1 >= kSide || c + 1 >= kSide ? std::string()
                                                                : std::to_string(400000000 + r * (kSide - 1) + c);
  };
  line = 200000000;
  auto sides = [&](const std::string& a, const std::string& b) {
    const std::string& first = a.empty() ? b : a;
    const std::string& second = a.empty() ? a : b;
    put(fmt::format("&DHP;{};0;\"01.01.2020 00:00:00\";\"\";3;1;;21900;{};{}\n", ++line, first, second));
  };
  for (int r = 0; r < kSide; ++r)
    for (int c = 0; c + 1 < kSide; ++c) sides(cell(r - 1, c), cell(r, c));
  for (int c = 0; c < kSide; ++c)
    for (int r = 0; r + 1 < kSide; ++r) sides(cell(r, c - 1), cell(r, c));
  put("&DKATUZE;600001;500001;\"Zku\xB9\x65\x62n\xED\";\"\";\"\"\n");
  put("&BPAR;ID N30;STAV_DAT N2;DATUM_VZNIKU D;DATUM_ZANIKU D;PRIZNAK_KONTEXTU N1;RIZENI_ID_VZNIKU N30;"
      "RIZENI_ID_ZANIKU N30;PKN_ID N30;PAR_TYPE T10;KATUZE_KOD N6;KATUZE_KOD_PUV N6;DRUH_CISLOVANI_PAR N1;"
      "KMENOVE_CISLO_PAR N5;ZDPAZE_KOD N1;PODDELENI_CISLA_PAR N3;DIL_PARCELY N1;MAPLIS_KOD N30;ZPURVY_KOD N1;"
      "DRUPOZ_KOD N2;ZPVYPA_KOD N4;TYP_PARCELY N1;VYMERA_PARCELY N9;CENA_NEMOVITOSTI N14.2;"
      "DEFINICNI_BOD_PAR T100;TEL_ID N30;PAR_ID N30;BUD_ID N30;IDENT_BUD T1\n");
  const int cells = (kSide - 1) * (kSide - 1);
  for (int i = 0; i < cells; ++i)
    put(fmt::format("&DPAR;{};0;\"01.01.2020 00:00:00\";\"\";3;1;;;\"PKN\";600001;;2;{};;{};;1;2;10;;;400;;\"\";{};;;\"\"\n",
                    400000000 + i, 1 + i / 4, i % 4, 500000000 + i / 10));
  put("&BTEL;ID N30;STAV_DAT N2;DATUM_VZNIKU D;DATUM_ZANIKU D;PRIZNAK_KONTEXTU N1;RIZENI_ID_VZNIKU N30;"
      "RIZENI_ID_ZANIKU N30;KATUZE_KOD N6;CISLO_TEL N6\n");
  put("&BOPSUB;ID N30;STAV_DAT N2;OPSUB_TYPE T10;NAZEV T255;JMENO T24;PRIJMENI T35;CISLO_DOMOVNI N4;"
      "CISLO_ORIENTACNI T4;NAZEV_ULICE T32;CAST_OBCE T48;OBEC T48;MESTSKA_CAST T48\n");
  put("&BVLA;ID N30;STAV_DAT N2;DATUM_VZNIKU D;DATUM_ZANIKU D;PRIZNAK_KONTEXTU N1;RIZENI_ID_VZNIKU N30;"
      "RIZENI_ID_ZANIKU N30;OPSUB_ID N30;TYPRAV_KOD T4;TEL_ID N30;PODIL_CITATEL N30;PODIL_JMENOVATEL N30\n");
  for (int t = 0; t <= cells / 10; ++t) {
    put(fmt::format("&DTEL;{};0;\"\";\"\";3;1;;600001;{}\n", 500000000 + t, 1 + t));
    put(fmt::format("&DOPSUB;{};0;\"OFO\";\"\";\"Jan\";\"Nov\xE1k\";{};\"\";\"Lesn\xED\";\"\";\"Brno\";\"\"\n",
                    600000000 + t, 1 + t % 500));
    put(fmt::format("&DVLA;{};0;\"\";\"\";3;1;;{};\"10\";{};1;1\n", 700000000 + t, 600000000 + t, 500000000 + t));
  }
  put("&BOP;ID N30;STAV_DAT N2;DATUM_VZNIKU D;DATUM_ZANIKU D;PRIZNAK_KONTEXTU N1;RIZENI_ID_VZNIKU N30;"
      "RIZENI_ID_ZANIKU N30;TYPPPD_KOD N10;SOURADNICE_Y N10.2;SOURADNICE_X N10.2;TEXT T255;VELIKOST N10.2;"
      "UHEL N10.4;PAR_ID N30;OPAR_TYPE T10;VZTAZNY_BOD N2\n");
  for (int i = 0; i < cells; ++i) {
    const int r = i / (kSide - 1), c = i % (kSide - 1);
    put(fmt::format("&DOP;{};0;\"\";\"\";3;1;;21800;{:.2f};{:.2f};\"{}/{}\";1.2;0;{};\"PC\";1\n", 800000000 + i,
                    kY0 + c * kCell + kCell / 2, kX0 + r * kCell + kCell / 2, 1 + i / 4, i % 4, 400000000 + i));
  }
  put("&K\n");
  std::fclose(f);
}

inline void WriteDxf(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  auto put = [&](const std::string& s) { std::fwrite(s.data(), 1, s.size(), f); };
  put("  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  0\nENDSEC\n"
      "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n 70\n1\n  0\nLAYER\n  2\n0\n 70\n0\n 62\n7\n  6\nCONTINUOUS\n"
      "  0\nENDTAB\n  0\nENDSEC\n");
  put("  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  8\n0\n  2\nZNACKA\n 70\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n");
  for (auto [a, b, c, d] : {std::tuple{0, 0, 1, 0}, {1, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 0, 0}})
    put(fmt::format("  0\nLINE\n  8\n0\n 10\n{}.0\n 20\n{}.0\n 30\n0.0\n 11\n{}.0\n 21\n{}.0\n 31\n0.0\n", a, b, c, d));
  put("  0\nENDBLK\n  8\n0\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n");
  for (int i = 0; i < 100000; ++i) {
    const double x = 1000 + (i % 1000) * 3.5, y = 2000 + (i / 1000) * 3.5;
    put(fmt::format("  0\nLINE\n  8\nHRANICE\n 10\n{:.3f}\n 20\n{:.3f}\n 30\n0.0\n 11\n{:.3f}\n 21\n{:.3f}\n 31\n0.0\n", x,
                    y, x + 2.5, y + 1.25));
  }
  for (int i = 0; i < 20000; ++i) {
    put("  0\nPOLYLINE\n  8\nPORADY\n 66\n1\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 70\n0\n");
    for (int v = 0; v < 10; ++v)
      put(fmt::format("  0\nVERTEX\n  8\nPORADY\n 10\n{:.3f}\n 20\n{:.3f}\n 30\n0.0\n", 5000 + (i % 200) * 10.0 + v,
                      6000 + (i / 200) * 10.0 + (v % 3)));
    put("  0\nSEQEND\n  8\nPORADY\n");
  }
  for (int i = 0; i < 10000; ++i)
    put(fmt::format("  0\nARC\n  8\nOBLOUKY\n 10\n{:.3f}\n 20\n{:.3f}\n 30\n0.0\n 40\n{:.3f}\n 50\n{}.0\n 51\n{}.0\n",
                    8000 + (i % 100) * 20.0, 9000 + (i / 100) * 20.0, 2.0 + (i % 7), (i * 37) % 360,
                    (i * 37 + 90) % 360));
  for (int i = 0; i < 5000; ++i)
    put(fmt::format("  0\nCIRCLE\n  8\nKRUHY\n 10\n{:.3f}\n 20\n{:.3f}\n 30\n0.0\n 40\n{:.3f}\n", 12000 + (i % 100) * 15.0,
                    13000 + (i / 100) * 15.0, 1.0 + (i % 5)));
  for (int i = 0; i < 10000; ++i)
    put(fmt::format("  0\nINSERT\n  8\nZNACKY\n  2\nZNACKA\n 10\n{:.3f}\n 20\n{:.3f}\n 30\n0.0\n 41\n2.0\n 42\n2.0\n 50\n{}.0\n",
                    15000 + (i % 100) * 5.0, 16000 + (i / 100) * 5.0, i % 360));
  put("  0\nENDSEC\n  0\nEOF\n");
  std::fclose(f);
}

}  // namespace sulka::cadastrefiles
