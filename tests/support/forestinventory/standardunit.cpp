#include "support/forestinventory/standardunit.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "core/base/codepage.h"

namespace sulka {

void WriteFstFile(const std::string& path, const FstFile& file) {
  std::string s = ";oddělovač hodnot\r\n|oddělovač násobných hodnot\r\n";
  s += std::to_string(file.Fields.size()) + "\r\n";
  for (const auto& f : file.Fields) s += f + "\r\n";
  s += std::to_string(file.Rows.size()) + " řádků\r\n";
  for (const auto& row : file.Rows) {
    for (size_t i = 0; i < row.size(); ++i) s += (i ? ";" : "") + row[i];
    s += "\r\n";
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << Utf8ToCodePage(s, CodePage::Cp852);
}

void WriteStandardFolder(const std::string& folder, bool edition98, const FstFile& pp, const FstFile& bzl,
                         const FstFile& jp) {
  std::filesystem::create_directories(folder);
  WriteFstFile(folder + "/PP.FST", pp);
  WriteFstFile(folder + "/BZL.FST", bzl);
  FstFile j = jp;
  if (edition98 && std::find(j.Fields.begin(), j.Fields.end(), "POR") == j.Fields.end()) {
    j.Fields.push_back("POR");
    for (auto& r : j.Rows) r.push_back("");
  }
  if (!edition98) {
    // The 1997 other-land rows name no stand.
    auto at = std::find(j.Fields.begin(), j.Fields.end(), "POR");
    if (at != j.Fields.end()) {
      const size_t i = size_t(at - j.Fields.begin());
      j.Fields.erase(at);
      for (auto& r : j.Rows) r.erase(r.begin() + ptrdiff_t(i));
    }
  }
  WriteFstFile(folder + "/JP.FST", j);
  if (edition98) {
    WriteFstFile(folder + "/LHC.FST", {{"LHC_KOD", "LHC_NAZ", "LHP_OD", "LHP_DO", "ETAT_TV", "ETAT_TO"},
                                      {{"123", "Obora Žďár", "1.1.1998", "31.12.2007", "1500", "3200"}}});
    std::ofstream(folder + "/KATALOG.FST", std::ios::binary | std::ios::trunc) << "1998\r\n";
  }
}

namespace {

const std::vector<std::string> kPpFields = {"LHC_KOD", "ODD", "DIL", "POR", "MAJ_KOD", "MAJ_DRUH", "KATEGORIE",
                                            "POR_TEXT", "PSK", "PSK_P", "LT", "SLT", "ETAZ", "ETAZ_PP", "VEK",
                                            "ZAKM", "HS", "DR_ZKR", "ZAST", "VYSKA", "TLOUSTKA", "DR_ZAS_HA",
                                            "ZAL_DR", "ZAL_P", "ZAL_DR_P", "POSKOZ_D", "POSKOZ_R"};

std::vector<std::string> PpRow(int odd, std::string dil, std::string por, std::string psk, std::string etaz,
                               std::string species, int share, int age) {
  return {"123", std::to_string(odd), dil, por, "12", "1", "10", "Smrková kmenovina", psk, "2,50", "5S1", "5S",
          etaz, "2,50", std::to_string(age), "9", "111", species, std::to_string(share), "24", "30", "310",
          "", "", "", "", ""};
}

}  // namespace

void WriteStandardSample(const std::string& folder) {
  FstFile pp{kPpFields, {}};
  pp.Rows.push_back(PpRow(1, "a", "1", "1", "1", "SM", 70, 85));
  pp.Rows.push_back(PpRow(1, "a", "1", "1", "1", "BK", 30, 85));
  pp.Rows.back()[25] = "7";  // damage
  pp.Rows.back()[26] = "2";
  pp.Rows.push_back(PpRow(1, "a", "1", "2", "1", "", 0, 0));
  pp.Rows.back()[22] = "SM|BK";  // afforestation of two species 60:40
  pp.Rows.back()[23] = "1,00";
  pp.Rows.back()[24] = "60|40";
  pp.Rows.push_back(PpRow(1, "b", "2", "1", "1", "DB", 100, 110));
  pp.Rows.back()[6] = "10|32";
  pp.Rows.push_back(PpRow(3, "a", "1", "1", "1", "BO", 100, 40));
  pp.Rows.back()[7] = "Borová tyčovina na písčitém svahu";
  FstFile bzl{{"ODD", "DIL", "POR", "BZL", "BZL_P", "BZL_VYUZ", "BZL_DRUH", "MAJ_KOD", "MAJ_DRUH"},
              {{"1", "a", "1", "101", "0,30", "Ř", "průsek", "12", "1"}, {"2", "a", "1", "102", "0,50", "L", "louka", "12", "1"}}};
  FstFile jp{{"ODD", "DIL", "POR", "JP", "JP_P", "JP_PUPFL", "DRUH_POZ", "JP_VYUZ"},
             {{"3", "", "", "501", "1,25", "N", "louka", "pastvina"}, {"4", "a", "1", "502", "0,75", "N", "cesta", "cesta"}}};
  WriteStandardFolder(folder, true, pp, bzl, jp);
  WriteFstFile(folder + "/Maj.FST", {{"MAJ_KOD", "MAJ_NAZ", "MAJ_DRUH"}, {{"12", "Obec Žďár", "1"}}});
  // The forest managers' code list: name line, field count, names, value
  // separator, row count, rows.
  const std::string managers = "Číselník OLH\r\n2\r\nKOD\r\nJMENO\r\n;\r\n2\r\n7;Ing. Čeněk Dvořák\r\n8;Jana Šťastná\r\n";
  std::ofstream(folder + "/Cis_054.FST", std::ios::binary | std::ios::trunc) << Utf8ToCodePage(managers, CodePage::Cp852);
}

void WriteLargeStandard(const std::string& folder, int ppRows) {
  FstFile pp{kPpFields, {}};
  pp.Rows.reserve(size_t(ppRows));
  const int perOdd = ppRows / 50;
  for (int i = 0; i < ppRows; ++i) {
    const int odd = i / perOdd + 1;
    const int group = (i % perOdd) / 4;
    pp.Rows.push_back(PpRow(odd, std::string(1, char('a' + group / 100 % 20)), std::to_string(group / 10 % 10 + 1),
                            std::to_string(group % 10 + 1), "1", i % 4 == 0 ? "SM" : "BK", 25, 60));
  }
  FstFile bzl{{"ODD", "DIL", "POR", "BZL", "BZL_P"}, {}};
  FstFile jp{{"ODD", "DIL", "POR", "JP", "JP_P"}, {}};
  for (int i = 0; i < 5000; ++i) {
    bzl.Rows.push_back({std::to_string(i / 100 + 1), "a", "1", std::to_string(100 + i % 100), "0,10"});
    jp.Rows.push_back({std::to_string(i / 100 + 1), "a", "1", std::to_string(500 + i % 100), "0,10"});
  }
  WriteStandardFolder(folder, true, pp, bzl, jp);
}

}  // namespace sulka
