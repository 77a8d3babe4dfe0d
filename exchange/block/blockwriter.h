#pragma once
// Writing features into the files of a block folder. The records are
// gathered in memory; Commit writes every file that changed beside its old
// one and only then puts them all in place, so a writer that fails or is
// dropped before Commit leaves the old block whole.
//
// Every coordinate goes through the block's coordinate system (S-JTSK or
// Gauss-Krüger, as INFO.TXT names it), so a block reads back as written.

#include <array>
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

// The kinds of features whose files a writer starts anew: lines (TN.LIN
// with their vertices TN.CRD), areas (TN.ARE), points (TN.PNT), texts
// (TN.TBX and TN.TTX). The files of the other kinds keep what they hold.
enum class BlockKinds : unsigned { None = 0, Lines = 1, Areas = 2, Points = 4, Texts = 8, All = 15 };
constexpr BlockKinds operator|(BlockKinds a, BlockKinds b) {
  return static_cast<BlockKinds>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool HasKind(BlockKinds set, BlockKinds kind) {
  return (static_cast<unsigned>(set) & static_cast<unsigned>(kind)) != 0;
}

// A file written beside its target, waiting to replace it.
struct StagedFile {
  std::string target;  // the file replaced
  std::string staged;  // where the new one is written meanwhile
};

// Where the new contents of target are written until they replace it:
// beside it, with the same name before the first point.
std::string StagedFileName(const std::string& target);
// Puts each staged file in place of its target. When one cannot be put,
// the targets replaced before it get their old files back and every staged
// file is removed; false with failed set to the index of that file.
bool ReplaceStagedFiles(const std::vector<StagedFile>& files, size_t& failed);
// Removes staged files that will not be put in place.
void RemoveStagedFiles(const std::vector<StagedFile>& files);

class BlockWriter {
 public:
  // Opens the block's files; a missing block is created first.
  // newFiles: start every object file empty (header records only).
  explicit BlockWriter(const std::string& dir, bool newFiles = false)
      : BlockWriter(dir, newFiles ? BlockKinds::All : BlockKinds::None) {}
  // Starts the files of those kinds empty; the others keep their records.
  BlockWriter(const std::string& dir, BlockKinds newFiles);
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
  // number, a line under two vertices, an area without a ring, or a value
  // no record can hold. Nothing of it is written then; a numbered feature
  // leaves a record marked deleted, so the numbers of the others stand.
  bool WriteLine(const TMavelLineElement* e);
  bool WriteLineWithAreas(const TMavelLineElement* e, int32_t left, int32_t right);
  bool WriteArea(const TMavelAreaElement* e, int32_t firstLine);
  bool WritePoint(const TMavelPointElement* e);
  // Texts go in the order written, each a new record; the first text of a
  // writer starts the text files anew with their header.
  bool WriteText(const TMavelTextElement* e);

  // Writes every changed file and INFO.TXT with the rectangle of what the
  // block holds, each beside its target, then puts them all in place; when
  // one cannot be put, the files replaced before it get their old contents
  // back. Raises Exception when a file cannot be written or put in place.
  void Commit();
  // The first half of Commit: the files written beside their targets, for
  // a caller that puts them in place together with files of its own.
  // Raises Exception (and removes what it wrote) when one cannot be written.
  std::vector<StagedFile> Stage();

  const std::vector<std::string>& Errors() const { return errors_; }
  const BlockInfo& Info() const { return info_; }
  // The kinds whose files this writer starts anew.
  BlockKinds NewKinds() const { return newFiles_; }

 private:
  struct File {
    std::string path;
    std::string bytes;
    int recordSize = 1;
    bool changed = false;
  };
  void Load(File& f, const char* name, int recordSize, bool empty);
  void StartTexts();
  void PutRecord(File& f, int32_t index, const std::string& record);
  // A record marked as no feature at the number of one that could not be
  // written, so that readers pass over it.
  void SkipRecord(File& f, int32_t index, uint8_t flags);
  bool WriteLineRecord(const TMavelLineElement* e, int32_t left, int32_t right);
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
  BlockKinds newFiles_ = BlockKinds::None;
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
