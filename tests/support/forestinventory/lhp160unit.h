#pragma once
// Older fixed-column plan records of our own ("<unit>.<nn>V" version files
// of 160-column lines, ".tlh" description files, the dBASE form with fields
// D1 ... D65), written from column values. Tests, benchmarks and the
// sample unit in data/samples/lhp160/ are made with it.

#include <map>
#include <string>
#include <vector>

namespace sulka {

// Column number (1 to 65) → value, UTF-8; written in code page 1250, cut
// or padded on the right with blanks to the column's width.
using Lhp160Line = std::map<int, std::string>;

// A species line: unit 123 (D2 to D5 "0", "00", "12", "3"), the compartment,
// the sub-compartment letter, the owner (D10, D31), the stand group, its
// area in 0.01 ha, the storey's age, the species, its share and its volume.
struct Lhp160Species {
  int Odd = 1;
  std::string Dil = "a";
  std::string Owner = "100";   // D10
  std::string Owner2 = "000";  // D31
  std::string Group = " 1 ";   // D16
  int Area = 250;              // D17
  int Age = 45;                // D18
  std::string Species = "SM "; // D23
  int Share = 100;             // D24
  int Volume = 500;            // D32
};
Lhp160Line Lhp160SpeciesLine(const Lhp160Species& s);

// The line's 1250 bytes (all 160 columns unless the columns given stop
// earlier: the line then ends after the last column given).
std::string Lhp160LineBytes(const Lhp160Line& line);
void WriteLhp160File(const std::string& path, const std::vector<Lhp160Line>& lines, const std::string& eol = "\r\n");
// One 801-byte record of up to nine texts (UTF-8, written in 1250).
std::string TlhRecordBytes(const std::vector<std::string>& texts);
void WriteTlhFile(const std::string& path, const std::vector<std::vector<std::string>>& records);
// The dBASE form: fields D1 ... D65 but the ones left out.
void WriteLhp160Dbf(const std::string& path, const std::vector<Lhp160Line>& lines, const std::vector<int>& without = {});

// The sample folder: unit 123 in versions 01 (with its ".tlh") and 02.
void WriteLhp160Sample(const std::string& folder);
// The benchmark folder: lines in four version files with descriptions.
void WriteLargeLhp160(const std::string& folder, int lines);

}  // namespace sulka
