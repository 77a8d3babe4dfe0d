#pragma once
// The primary index (.PX) of a keyed Paradox table, kept by the store and by
// the whole-file writer so that the other programs' database engine, which
// finds a keyed table's rows through it, never meets a missing or stale one.
//
// The .PX is itself a Paradox file (file type 1): a header, then index
// blocks whose records are the key fields followed by three short integers
// in the file's number form: the block they point at, a count of records
// and a reserved zero. Level 1 records point at the table's data blocks
// (the key of each block's first record, the block's number, its records);
// a record of a higher level points at an index block of the level below
// (that block's first key, its number in the .PX, the records under it).
// The root block is block 1, the levels follow it top down in one chain, as
// pxlib writes and reads them.
//
// A keyed table keeps its records in key order in its data blocks, and its
// blocks in key order along their chain: the index and the other engine's
// searches rely on it. Keys compare as the file holds them, byte by byte:
// numbers in their stored form sort by value (empty ones first), texts by
// their bytes in the table's code page.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tables/fielddefs.h"
#include "tables/value.h"

namespace sulka {

struct TableRow;
class TableStore;

// The key fields of a table as the file holds them: the first
// Types.size() fields, pxlib's field type codes and byte lengths.
struct PxKeyShape {
  std::vector<char> Types;
  std::vector<int> Lens;
  size_t Length() const;
  bool Empty() const { return Types.empty(); }
};

// Why the index of a key of these fields cannot be kept here (a field kind
// whose stored form is not ordered as Paradox orders it); empty when it can.
std::string UnindexableKey(const PxKeyShape& key, const FieldDefs& defs);

// One data block of the table as the index points at it.
struct PxBlockEntry {
  uint32_t Block = 0;    // in the table file, from 1
  uint32_t Records = 0;
  std::string FirstKey;  // its first record's key bytes
};

// "NAME.DB" -> "NAME.PX", "name.db" -> "name.px": the table's file name
// with "px" in place of its last two characters, in their case.
std::string PrimaryIndexPath(const std::string& tablePath);

// Whole records (recordSize bytes each), stably sorted by their first
// keyLength bytes.
void SortRecordsByKey(std::string& records, size_t recordSize, size_t keyLength);

// The blocks of count records laid out full from block 1 in their order,
// perBlock to a block (as the whole-table writers lay them out).
std::vector<PxBlockEntry> FullBlockEntries(const char* records, size_t count, size_t recordSize, size_t perBlock,
                                           size_t keyLength);

// Writes the table's .PX whole (beside it, renamed when complete) for its
// data blocks in chain order. tableHead: the table file's first 0x58 bytes
// (sort order and version are taken from it). When the index
// cannot be written, an older .PX is removed rather than left stale, and
// EDatabaseError says so.
void WritePrimaryIndex(const std::string& tablePath, const char* tableHead, const PxKeyShape& key,
                       const std::vector<PxBlockEntry>& blocks);

// The .PX of a keyed table built again from the table file as it stands
// (after a rollback put older bytes back); nothing for a keyless table or a
// file that is no table. Raises like WritePrimaryIndex.
void RefreshPrimaryIndex(const std::string& tablePath);

// A keyless table has no primary index: a .PX left from when the file was
// a keyed table is removed.
void RemoveStalePrimaryIndex(const std::string& tablePath);

// The key bytes of a row's values (the store encodes them as it encodes
// records).
using PxKeyEncoder = std::function<void(const std::vector<TableValue>& values, std::string& key)>;

// Whether the store's rows stand in key order (equal keys allowed). Checks
// all rows when whole, else only the rows that may have moved: those from
// firstNew on and the changed ones, against their neighbours.
bool RowsInKeyOrder(const TableStore& store, bool whole, size_t firstNew, const std::set<uint32_t>& changed,
                    const PxKeyEncoder& key);
// Puts the store's rows in key order (equal keys keep their order) and
// tells the views that the rows moved.
void SortRowsByKey(TableStore& store, const PxKeyEncoder& key);
// Puts the rows from firstNew on in key order among themselves (equal keys
// keep their order) when the first of them then does not go before the
// row ahead of them; answers whether it did. The rows before firstNew stay
// where they are: the order is the one SortRowsByKey gives whenever the
// rows ahead were in order already.
bool SortAppendedRowsByKey(TableStore& store, size_t firstNew, const PxKeyEncoder& key);

}  // namespace sulka
