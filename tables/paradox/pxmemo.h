#pragma once
// The memo file (.MB) beside a Paradox table, read and written by our own
// code in the layout pxlib reads: pxlib's own opening of it overflows the
// stack. A memo or BLOB field holds in its record the value's first bytes
// (the leader) and ten bytes pointing into the memo file: the block's
// offset with the value's index in it, the value's length and a
// modification number. A value that fits its leader needs no memo file.
//
// Values are only ever added to the memo file: a changed value is written
// anew at its end before the records that point at it, so the records in
// the table always point at whole values, whatever becomes of a write.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sulka {

class ParadoxMemoFile {
 public:
  // Reads the memo file at path when there is one (every read bounded by
  // its size); an encrypted table's memo file is decrypted with its key.
  // The values placed stay known: the file only ever grows by our writes.
  void Open(const std::string& path, uint32_t encryption);
  bool Exists() const { return exists_; }

  // The value a field of len bytes in a record stands for (graphic: the
  // value has eight bytes more before it); false, with why, when the field
  // points where the memo file holds no such value.
  bool Read(const unsigned char* field, int len, bool graphic, std::string& value, std::string& why) const;

  // The record bytes (len of them) of a value in the field of a row:
  // those it had when its value was read or last placed, when the value is
  // still the same, else the value is placed anew (in the record when it
  // fits the leader, else appended to the memo file at the next Commit).
  void Place(int64_t row, int field, int len, std::string_view value, unsigned char* out);
  // The bytes a field of a row had as read (kept so that an unchanged
  // value is written back pointing where it was).
  void Remember(int64_t row, int field, const unsigned char* bytes, int len, std::string_view value);
  // Writes the values placed since the last commit at the end of the memo
  // file (made when there is none); answers why it could not, or empty.
  // Called before any record pointing at them is written.
  std::string Commit();
  bool Pending() const { return !pending_.empty(); }
  void Forget() { placed_.clear(); }

 private:
  struct Placed {
    std::string Value;
    std::string Bytes;  // the field's bytes in the record
  };
  std::string path_;
  bool exists_ = false;
  uint64_t size_ = 0;  // of the file on disk, a whole number of blocks
  std::vector<unsigned char> bytes_;
  uint32_t modCount_ = 0;
  std::map<std::pair<int64_t, int>, Placed> placed_;
  // Blocks made since the last commit, to be appended at size_, and the
  // block of small values among them still taking values.
  std::string pending_;
  size_t small_ = std::string::npos;
  int smallSlots_ = 0;
  int smallChunk_ = 0;
};

}  // namespace sulka
