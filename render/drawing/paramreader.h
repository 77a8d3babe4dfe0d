#pragma once
// The reader of sectioned parameter files ("[SECTION]" lines, KEY=value
// lines, ";" comments), shared by the line-symbol and area-symbol files and
// the map-sheet templates. It reads forward, one item a line.

#include <cstdint>
#include <string>
#include <vector>

namespace sulka {

struct TParamItem {
  bool IsValue = false;    // a KEY=value line
  bool IsSection = false;  // a [SECTION] line
  std::string Text;        // the section name (upper case) or the value
  std::string Key;         // the key, upper case
  bool AtEnd = false;      // this was the file's last line
};

class TCteniParametru {
 public:
  // The file is code page 1250. Ok() is false when it cannot be opened or
  // is empty.
  explicit TCteniParametru(const std::string& fileName);
  virtual ~TCteniParametru() = default;

  bool Ok() const { return ok_; }
  // One item. False once every line was handed out: the definition loops
  // stop there, whether or not their END came.
  bool ReadItem(TParamItem& item);
  bool Exhausted() const { return next_ >= lines_.size(); }
  // The value of the last item as a number; a value that does not convert
  // sets the error flag and gives 0.
  double ReadFloat();
  int32_t ReadInteger();
  // A value starting with 1, A or T (any case).
  bool ReadBoolean();
  bool Error() const { return error_; }
  void ClearError() { error_ = false; }
  int LineNo() const { return lineNo_; }
  const std::string& Data() const { return data_; }
  // Back to the first line.
  void Rewind();

 private:
  std::vector<std::string> lines_;
  size_t next_ = 0;
  int lineNo_ = 0;
  std::string data_;
  bool ok_ = false;
  bool error_ = false;
};

}  // namespace sulka
