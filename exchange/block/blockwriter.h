#pragma once
// Writing features into the files of a block folder. The records are
// gathered in memory and Commit writes each file that changed as a whole,
// replacing the old one only when the new one is complete.
//
// Every coordinate goes through the block's coordinate system (S-JTSK or
// Gauss-Krüger, as INFO.TXT names it), so a block reads back as written.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "exchange/block/blockfiles.h"

namespace sulka {

class TWCS;
class TMavelLineElement;
class TMavelAreaElement;
class TMavelPointElement;
class TMavelTextElement;
class TGeometry;

// Creates the folder (and missing parents) and the six files of an empty
// block: one header record each, the text file with its header line, and
// INFO.TXT with the system and code page given. Raises Exception when a
// file cannot be written.
void CreateNewBlock(const std::string& dir, bool gaussKruger = false, TCodePage page = TCodePage::cpWindows);

class BlockWriter {
 public:
  // Opens the block's files; a missing block is created first.
  // newFiles: start every object file empty (header records only).
  explicit BlockWriter(const std::string& dir, bool newFiles = false);
  ~BlockWriter();
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  // Kind written for every line when above 0.
  int16_t Druh = 0;
  // Lines marked as written without node-and-line structure.
  bool NoMavelogy = false;

  // Lines and points are written at the number their exporter gave them in
  // ID (which also becomes the record's number), areas at their Cislo;
  // false, with the reason in Errors, for an element without geometry or
  // number, or a value no record can hold (nothing of it is written then).
  bool WriteLine(const TMavelLineElement* e);
  bool WriteLineWithAreas(const TMavelLineElement* e, int32_t left, int32_t right);
  bool WriteArea(const TMavelAreaElement* e, int32_t firstLine);
  bool WritePoint(const TMavelPointElement* e);
  // Texts go in the order written, each a new record; the first text of a
  // writer starts the text files anew with their header.
  bool WriteText(const TMavelTextElement* e);

  // Writes every changed file and INFO.TXT with the rectangle of what the
  // block holds. Raises Exception when a file cannot be written.
  void Commit();

  const std::vector<std::string>& Errors() const { return errors_; }
  const BlockInfo& Info() const { return info_; }

 private:
  struct File {
    std::string path;
    std::string bytes;
    int recordSize = 1;
    bool changed = false;
  };
  void Load(File& f, const char* name, int recordSize, bool empty);
  void PutRecord(File& f, int32_t index, std::span<const uint8_t> record);
  FilePair FromModel(double x, double y) const;
  FileBox BoxOf(const TGeometry* g) const;
  void Extend(const TGeometry* g);
  bool LineRecord(const TMavelLineElement* e, LinRecord& r, bool withAreas, int32_t left, int32_t right);

  std::string dir_;
  BlockInfo info_;
  TWCS* wcs_ = nullptr;
  File crd_, lin_, are_, pnt_, tbx_;
  std::string ttx_;
  bool textsStarted_ = false;
  bool haveBox_ = false;
  double minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
  std::vector<std::string> errors_;
};

// Ties the lines of one ring of an area together for the area walk of the
// readers: each line, used forwards (true) or backwards, gets the area on
// the side it is walked on (forwards: left) and the link to the next line
// of the ring on that side, by that line's export number (ID). Outer rings
// run clockwise (positive area), so an area's ring walks read back with a
// positive area; the ring of a hole is given from the father's side, the
// island's lines walked the other way.
void LinkAreaRing(const std::vector<std::pair<TMavelLineElement*, bool>>& ring, int32_t area);

}  // namespace sulka
