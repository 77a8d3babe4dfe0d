// The registry reader over a generated file of every kind of row it takes,
// checked against the counts and checksums the row-by-row reading gave
// before the rows were kept by column position and the lookups hashed:
// a change that loses, reorders or misreads rows moves one of them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "core/elements/owned.h"
#include "core/tools/world.h"
#include "exchange/block/blockelements.h"
#include "forestmodel/cadastre/isknparcels.h"
#include "forestmodel/owners.h"
#include "forestmodel/parcels.h"
#include "geometry/geometryclasses.h"
#include "support/platform/headlessservices.h"

namespace sulka::testing {
namespace {

// Builds one registry file as text, runs it through the importer and reduces the resulting model
// to counts and three checksums. Generated() writes a 9 by 9 grid of survey points, then boundary
// rows, parcels, title deeds, owners and map texts that refer to one another by ID, so the ID
// bases and index formulas must stay in step. The test writes that text to a temporary file, wires
// a model, line containers and an owner list into the tool and calls DoIt(). Digest then folds
// lines, parcels and owners in traversal order, so a changed order alters a checksum even when the
// counts hold.
constexpr int kSide = 9;  // survey points a side, 10 m apart

// The columns in the registry's full order (the reader must find them by
// name among the ones it does not read), rows of every block, sequences
// whose rows come in reverse order, an arc, building outlines and other map
// lines, a row naming a missing point, unusable connection parameters,
// quoted separators and Czech letters in ISO 8859-2.
std::string Generated() {
  std::string s =
      "&HVERZE;\"5.1\"\n&HCODEPAGE;\"WE8ISO8859P2\"\n&HKATUZE;KOD N6;OBCE_KOD N6;NAZEV T48\n"
      "&BSOBR;ID N30;STAV_DAT N2;KATUZE_KOD N6;CISLO_ZPMZ N5;CISLO_TL N4;CISLO_BODU N12;UPLNE_CISLO N12;"
      "SOURADNICE_Y N10.2;SOURADNICE_X N10.2;KODCHB_KOD N2\n";
  // Point IDs run row by row from 100000 to 100080; the boundary rows below find their points
  // through this formula.
  auto point = [](int r, int c) { return 100000 + r * kSide + c; };
  // The small skew (0.01 per row, 0.02 per column) gives each point its own coordinates, so a
  // mixed-up point shows in the checksum. Point (2, 3) gets ID 100021, Y 740030.02, X 1060020.06
  // and quality code 3 + 5 % 4 = 4.
  for (int r = 0; r < kSide; ++r)
    for (int c = 0; c < kSide; ++c)
      s += fmt::format("&DSOBR;{};0;600001;1;;{};{};{:.2f};{:.2f};{}\n", point(r, c), r * kSide + c,
                       60000100000 + r * kSide + c, 740000 + c * 10.0 + 0.01 * r, 1060000 + r * 10.0 + 0.02 * c,
                       3 + (r + c) % 4);
  s += "&BSBP;ID N30;STAV_DAT N2;DATUM_VZNIKU D;BP_ID N30;PORADOVE_CISLO_BODU N38;OB_ID N30;HP_ID N30;DPM_ID N30;"
       "PARAMETRY_SPOJENI T100;ZVB_ID N30\n";
  int64_t row = 300000, line = 200000;
  // Each call fills just one of ob, hp and dpm, which decides the kind of line the row belongs to.
  // The parameter is passed with its quotes, because it is written into the row as it stands.
  auto sbp = [&](int64_t bp, int order, const std::string& ob, const std::string& hp, const std::string& dpm,
                 const char* param) {
    s += fmt::format("&DSBP;{};0;\"01.01.2020 00:00:00\";{};{};{};{};{};{};\n", row++, bp, order, ob, hp, dpm, param);
  };
  for (int r = 0; r < kSide; ++r)
    for (int c = 0; c + 1 < kSide; ++c) {
      const std::string hp = std::to_string(++line);
      // Every third line lists its second point first.
      if (line % 3 == 0) {
        sbp(point(r, c + 1), 2, "", hp, "", "\"4\"");
        sbp(point(r, c), 1, "", hp, "", "\"4\"");
      } else {
        sbp(point(r, c), 1, "", hp, "", "\"1\"");
        sbp(point(r, c + 1), 2, "", hp, "", "\"4\"");
      }
    }
  for (int c = 0; c < kSide; ++c)
    for (int r = 0; r + 1 < kSide; ++r) {
      const std::string hp = std::to_string(++line);
      sbp(point(r, c), 1, "", hp, "", "\"4\"");
      // With r == 3 the line keeps only its first point and yields no line element; this happens
      // once in each of the 9 columns.
      sbp(point(r + 1, c), 2, "", hp, "", r == 3 ? "\"\"" : "\"4\"");  // an empty parameter adds no point
    }
  // A parcel boundary of four points whose rows are interleaved with another's.
  sbp(point(2, 2), 3, "", "290001", "", "\"4\"");
  sbp(point(5, 5), 1, "", "290002", "", "\"4\"");
  sbp(point(2, 3), 1, "", "290001", "", "\"4\"");
  sbp(point(6, 6), 2, "", "290002", "", "\"4\"");
  sbp(point(3, 3), 2, "", "290001", "", "\"4\"");
  // Order 10 shows whether sequences sort as numbers: 1, 2, 3, 10 gives points (2,3), (3,3),
  // (2,2), (4,4), while sorting as text would put 10 right after 1.
  sbp(point(4, 4), 10, "", "290001", "", "\"4\"");
  // An arc through three points of the grid's corner.
  sbp(point(0, 8), 1, "", "290003", "", "\"16\"");
  // The middle point is off the straight line and lies between the ends when projected on it, so
  // the three points make a real arc in their order.
  sbp(point(1, 7), 2, "", "290003", "", "\"16\"");
  sbp(point(2, 4), 3, "", "290003", "", "\"16\"");
  // A building outline, another map line, a missing point, a parameter that is no number.
  for (int i = 0; i < 5; ++i) sbp(point(1 + (i % 4 > 1), 1 + ((i + 1) % 4 > 1)), i + 1, "410001", "", "", "\"4\"");
  // Two usable points come first, so this line is still made although the three rows after them
  // add nothing to it.
  sbp(point(7, 1), 1, "", "", "510001", "\"2\"");
  sbp(point(7, 2), 2, "", "", "510001", "\"2\"");
  sbp(999999, 3, "", "", "510001", "\"2\"");
  sbp(point(7, 3), 4, "", "", "510001", "\"x\"");
  sbp(point(7, 4), 5, "", "", "510001", "\"17\"");
  // The letters e and b are written as escapes because a C++ hex escape takes in every hex digit
  // that follows: \xB9 directly before "eb" would be read as one longer number. The quoted name
  // holds a semicolon, and the row has two fields more than the three columns defined for the
  // block.
  s += "&DKATUZE;600001;500001;\"Zku\xB9\x65\x62n\xED; dv\xF9r\";\"\";\"\"\n"
       "&BPAR;ID N30;STAV_DAT N2;DATUM_VZNIKU D;PAR_TYPE T10;KATUZE_KOD N6;KATUZE_KOD_PUV N6;DRUH_CISLOVANI_PAR N1;"
       "KMENOVE_CISLO_PAR N5;ZDPAZE_KOD N1;PODDELENI_CISLA_PAR N3;DIL_PARCELY N1;DRUPOZ_KOD N2;VYMERA_PARCELY N9;"
       "CENA_NEMOVITOSTI N14.2;TEL_ID N30;BUD_ID N30\n";
  const int cells = (kSide - 1) * (kSide - 1);
  // The main number and sub-number together are unique: i = 5 gives 2/2, with numbering kind 1,
  // area 285 m2 and title deed 500001. Four consecutive parcels share a deed.
  for (int i = 0; i < cells; ++i)
    s += fmt::format("&DPAR;{};0;\"01.01.2020 00:00:00\";\"PKN\";600001;{};{};{};{};{};{};{};{};;{};\n",
                     400000 + i, i % 7 == 0 ? "600002" : "", i % 5 == 0 ? 1 : 2, 1 + i / 3, i % 3 == 0 ? 4 : 6,
                     i % 3, i % 2, i % 4 == 0 ? 0 : 2 + i % 11, 100 + 37 * i, 500000 + i / 4);
  s += "&BTEL;ID N30;STAV_DAT N2;KATUZE_KOD N6;CISLO_TEL N6\n"
       "&BOPSUB;ID N30;STAV_DAT N2;OPSUB_TYPE T10;NAZEV T255;JMENO T24;PRIJMENI T35;CISLO_DOMOVNI N4;"
       "CISLO_ORIENTACNI T4;NAZEV_ULICE T32;CAST_OBCE T48;OBEC T48;MESTSKA_CAST T48\n"
       "&BVLA;ID N30;STAV_DAT N2;OPSUB_ID N30;TYPRAV_KOD T4;TEL_ID N30;PODIL_CITATEL N30;PODIL_JMENOVATEL N30\n"
       "&BRZO;ID N30;ZPOCHR_KOD N4;PAR_ID N30\n";
  // This makes 17 deeds while the parcels use only the first 16, so deed 500016 has owners but no
  // parcel.
  for (int t = 0; t <= cells / 4; ++t) {
    s += fmt::format("&DTEL;{};0;600001;{}\n", 500000 + t, 10 + 3 * t);
    // Doubled quotes inside the quoted name stand for one quote character. The empty names and
    // house numbers vary how the owner's name and address are put together.
    s += fmt::format("&DOPSUB;{};0;\"OFO\";\"{}\";\"Jan\";\"Nov\xE1k\";{};\"{}\";\"Lesn\xED\";\"\";\"Brno\";\"\"\n",
                     600000 + t, t % 6 == 0 ? "Obec \"\"Lhota\"\"" : "", t % 5 == 0 ? "" : std::to_string(t),
                     t % 2 == 0 ? "3a" : "");
    s += fmt::format("&DVLA;{};0;{};\"{}\";{};1;{}\n", 700000 + 2 * t, 600000 + t, t % 3 == 0 ? "30" : "10",
                     500000 + t, 2 + t % 3);
    // The second owner of a deed is the first owner of the next one, wrapping after 16 (deed 15
    // takes owner 600000), so owners are shared between deeds. On every third deed this right 92
    // follows a right 30, the case in which the later owner is chosen.
    s += fmt::format("&DVLA;{};0;{};\"92\";{};1;{}\n", 700001 + 2 * t, 600000 + (t + 1) % (cells / 4), 500000 + t,
                     7);
  }
  // Of these 22 rows the 11 with an odd i carry code 26, and 11 is also the count expected of the
  // RZOs container.
  for (int i = 0; i < cells; i += 3) s += fmt::format("&DRZO;{};{};{}\n", 900000 + i, i % 2 ? 26 : 12, 400000 + i);
  s += "&BOP;ID N30;STAV_DAT N2;TYPPPD_KOD N10;SOURADNICE_Y N10.2;SOURADNICE_X N10.2;TEXT T255;VELIKOST N10.2;"
       "PAR_ID N30;OPAR_TYPE T10\n";
  // Each text stands in the middle of its 10 m cell and bears the number of parcel i. Where i % 9
  // == 4 the row names parcel 123, which no row defines, so only the number in the text can still
  // lead to a parcel.
  for (int i = 0; i < cells; ++i) {
    const int r = i / (kSide - 1), c = i % (kSide - 1);
    s += fmt::format("&DOP;{};0;21800;{:.2f};{:.2f};\"{}/{}\";1.2;{};{}\n", 800000 + i, 740000 + c * 10.0 + 5,
                     1060000 + r * 10.0 + 5, 1 + i / 3, i % 3, i % 9 == 4 ? 123 : 400000 + i,
                     i % 10 == 9 ? "\"ZP\"" : "\"PC\"");
  }
  s += "&K\n";
  return s;
}

// Folds values into one number; coordinates to the centimetre.
struct Digest {
  uint64_t h = 1469598103934665603ull;
  // Takes the eight bytes lowest first by shifting, so the result does not depend on the machine's
  // byte order. The xor before each multiplication makes the order of values count; the unsigned
  // product wraps by definition.
  void Add(int64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= static_cast<uint64_t>(v >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
  }
  // Rounding hides floating-point noise, so 740030.02 folds as 74003002. Areas pass through here
  // too, in hectares: 137 m2 is 0.0137 and folds as 1.
  void Add(double v) { Add(static_cast<int64_t>(std::llround(v * 100))); }
  void Add(const std::string& text) {
    // The length goes first so that "ab", "c" and "a", "bc" give different results.
    Add(static_cast<int64_t>(text.size()));
    for (unsigned char ch : text) Add(static_cast<int64_t>(ch));
  }
};

// Returns void because ASSERT_NE needs it; a failed assertion leaves only this function, and the
// caller goes on with a partly filled digest in a test already marked as failed.
void AddLines(Digest& d, TEntity* container) {
  for (TElement* e : container->Children()) {
    auto* f = e->As<TMavelLineElement>();
    ASSERT_NE(f, nullptr);
    // The braces select the int64_t overload: a plain int would convert equally well to int64_t
    // and double, and the call would be ambiguous.
    d.Add(int64_t{f->Druh});
    d.Add(int64_t{f->Presnost});
    auto* g = f->GetGeometry()->As<TPolyLineElement>();
    d.Add(int64_t{g->GetCoordsCount()});
    for (int i = 0; i < g->GetCoordsCount(); ++i) {
      d.Add(g->GetCoordX(i));
      d.Add(g->GetCoordY(i));
    }
  }
}

TEST(CadastreVfkFastPath, GeneratedFileGivesThePreviousResult) {
  ScopedHeadlessServices services;
  TWorld* world = new TWorld();
  const auto dir = std::filesystem::temp_directory_path() / ("sulka-vfkfast-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "katastr.vfk").string();
  // The temporary stream is closed at the end of this statement, so the whole file is on disk
  // before DoIt() opens it. Binary mode keeps the ISO 8859-2 bytes and line ends as generated.
  std::ofstream(path, std::ios::binary) << Generated();
  {
    Owned<Tgis_ParcelModel> model(new Tgis_ParcelModel());
    Owned<TRectEntity> lin(new TRectEntity()), slu(new TRectEntity()), are(new TRectEntity());
    Owned<Tgis_Majitele> owners(new Tgis_Majitele());
    // Declared last in the block, so it is destroyed first, while the model, containers and owner
    // list it was given still exist.
    Owned<TCreateParcelModelFromISKN> tool(new TCreateParcelModelFromISKN());
    tool->SetParcelModel(model.get());
    tool->SetLIN_PAR(lin.get());
    tool->SetLIN_PARSLU(slu.get());
    tool->SetARE_PAR(are.get());
    tool->SetMajitele(owners.get());
    tool->Lin_BudovaGroup = 8300;
    tool->Lin_DPMGroup = 8400;
    tool->FileName = path;
    tool->DoIt();
    ASSERT_EQ(tool->Error, 0);

    Digest lines;
    AddLines(lines, lin.get());
    AddLines(lines, slu.get());
    Digest parcels;
    int parcelCount = 0, partCount = 0, areaCount = 0;
    for (TElement* k : model->Children()) {
      auto* ku = k->As<Tgis_Katastr>();
      if (!ku || !ku->GetParcely()) continue;
      ++areaCount;
      parcels.Add(int64_t{ku->GetCislo()});
      parcels.Add(ku->Nazev);
      for (TElement* p : ku->GetParcely()->Children()) {
        auto* parcel = p->As<Tgis_Parcela>();
        if (!parcel) continue;
        ++parcelCount;
        // The order of these names is part of the checksum, as is that of the longer list for the
        // parts below.
        for (const char* name : {"PARCIS", "PARPOD", "Kultura", "PK", "KATUZE_KOD_PUV"})
          parcels.Add(parcel->GetPropertyText(name));
        parcels.Add(parcel->GetVymera());
        for (TElement* e : parcel->Children()) {
          auto* part = e->As<Tgis_ParcelaCast>();
          if (!part) continue;
          ++partCount;
          for (const char* name : {"LVC", "LV", "PUPFL", "PUPFLc", "PKCIS", "PKPOD", "PK_Dil", "SuperID", "ParZar"})
            parcels.Add(part->GetPropertyText(name));
          parcels.Add(part->GetVymera());
          // Only whether the part has an area is folded, not its shape.
          parcels.Add(int64_t{part->GetGeometry() != nullptr});
          Tgis_Majitel* owner = part->GetMajitel();
          // The dash keeps a part without an owner apart from one whose owner has empty fields,
          // which would fold as "|||".
          parcels.Add(owner ? owner->GetPropertyText("Cislo") + "|" + owner->Jmeno + "|" + owner->Prijmeni + "|" +
                                  owner->Adresa
                            : std::string("-"));
        }
      }
    }
    Digest listed;
    for (TElement* e : owners->Children()) listed.Add(e->GetPropertyText("Cislo"));

    // 144 grid lines and 3 extra boundaries make the 147 entries of HPs; the 9 left with a single
    // point drop out, which leaves 138.
    EXPECT_EQ(lin->GetCount(), 138);
    EXPECT_EQ(slu->GetCount(), 2);
    EXPECT_EQ(are->GetCount(), 50);
    EXPECT_EQ(areaCount, 1);
    EXPECT_EQ(parcelCount, 65);
    EXPECT_EQ(partCount, 69);
    EXPECT_EQ(owners->GetCount(), 11);
    EXPECT_EQ(tool->TXNopar, 5);
    EXPECT_EQ(tool->TXNobod, 1);
    EXPECT_EQ(tool->TXErr, 8);
    const std::pair<const char*, int> containers[] = {{"IDs", 81},   {"HPs", 147},   {"OBs", 1},
                                                      {"DPMs", 1},   {"PARs", 64},   {"VLAs", 34},
                                                      {"OPSUBs", 17}, {"TELs", 17}, {"RZOs", 11}};
    for (const auto& [name, count] : containers) EXPECT_EQ(tool->Container(name)->GetCount(), count) << name;
    // These values depend on the generated text, the starting value in Digest and the order of the
    // Add calls; a change to any of them needs new numbers even if the reader behaves the same.
    EXPECT_EQ(lines.h, 13144185459829488087u);
    EXPECT_EQ(parcels.h, 14954429250413574841u);
    EXPECT_EQ(listed.h, 17900234109239207240u);
  }
  // Runs the messages still waiting after the block has released its objects, and before the world
  // goes.
  services.pump.ProcessMessages();
  world->Free();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sulka::testing
