#include "tables/paradox/pxindex.h"

// pxlib's header declares C functions without saying so to C++.
extern "C" {
#include <paradox.h>
}

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "core/base/fileio.h"
#include "core/base/text.h"
#include "tables/errors.h"
#include "tables/paradox/pxtypes.h"
#include "tables/store.h"

namespace sulka {

namespace fs = std::filesystem;

namespace {

constexpr size_t kIndexHeaderSize = 0x800;
// A statistic or a block number is a short integer in the file.
constexpr uint32_t kShortMax = 0x7FFF;

// A short integer in the records' own form: big-endian, sign bit flipped.
void PutShort(char* p, uint32_t v) {
  const uint32_t bits = (std::min(v, kShortMax) & 0xFFFF) ^ 0x8000u;
  p[0] = static_cast<char>(bits >> 8);
  p[1] = static_cast<char>(bits & 0xFF);
}

void KeepIndexError(pxdoc_t*, int, const char* msg, void* data) {
  if (data && msg) *static_cast<std::string*>(data) = msg;
}

// An index record: the key, then the block it points at and the records
// under it.
struct IndexRecord {
  std::string Key;
  uint32_t Target = 0;  // level 1: a data block; above: the index block's place in its level
  uint32_t Records = 0;
};

// The file written beside its place and renamed into it when whole, like
// the table it indexes (whose flushes do not wait for the disk either: a
// table written compartment by compartment writes its index as often).
// The old file goes just before the rename: renamed over it, the new one
// would be written out to the disk first (ext4 does so for a file replaced
// by rename), milliseconds at every flush. A crash in between leaves no
// index, never a stale one. Answers why it could not be written, the old
// file then untouched.
std::string WriteBeside(const std::string& path, const std::string& bytes) {
  // An index that holds these bytes already stays the file it is.
  std::error_code size;
  if (fs::file_size(path, size) == bytes.size() && !size) {
    std::string held;
    if (ReadFileBytes(path, held) && held == bytes) return {};
  }
  const std::string temp = path + ".~new";
  std::FILE* out = std::fopen(temp.c_str(), "wb");
  if (!out) return std::strerror(errno);
  std::string why;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  ok = std::fflush(out) == 0 && ok;
  if (!ok) why = std::strerror(errno);
  ok = std::fclose(out) == 0 && ok;
  if (!ok && why.empty()) why = std::strerror(errno);
  std::error_code ec;
  if (ok) {
    fs::remove(path, ec);
    if (!ec) fs::rename(temp, path, ec);
  }
  if (!ok || ec) {
    if (why.empty()) why = ec.message();
    fs::remove(temp, ec);
  }
  return why;
}

[[noreturn]] void Fail(const std::string& tablePath, const std::string& why) {
  const std::string px = PrimaryIndexPath(tablePath);
  std::error_code ec;
  const bool removed = fs::remove(px, ec);
  RaiseDatabaseError(fmt::format("Primární index {} tabulky {} nelze zapsat: {}.{}", fs::path(px).filename().string(),
                                 tablePath, why, removed ? " Starý index byl odstraněn, aby neodporoval tabulce." : ""));
}

// The table's index data read from its header and the blocks in its chain.
struct TableFile {
  PxKeyShape Key;
  std::vector<PxBlockEntry> Blocks;
};

// The blocks of an unencrypted table file along their chain, bounded by the
// file's block count: a chain that loops or leaves the file is damage.
bool WalkChain(const std::string& bytes, const PxKeyShape& key, std::vector<PxBlockEntry>& out, std::string& why) {
  const char* h = bytes.data();
  const size_t recordSize = GetLE(h, 2);
  const size_t headerSize = GetLE(h + 2, 2);
  const size_t blockSize = size_t(static_cast<unsigned char>(h[5])) * 0x400;
  const uint32_t fileBlocks = GetLE(h + 0x0C, 2);
  const size_t numRecords = GetLE(h + 6, 4);
  if (recordSize == 0 || blockSize <= 6 || recordSize > blockSize - 6 || key.Length() > recordSize) {
    why = "hlavička tabulky nemá očekávanou podobu";
    return false;
  }
  const size_t perBlock = (blockSize - 6) / recordSize;
  std::vector<bool> seen(size_t(fileBlocks) + 1, false);
  size_t records = 0;
  for (uint32_t b = numRecords > 0 ? GetLE(h + 0x0E, 2) : 0; b != 0;) {
    const size_t at = headerSize + size_t(b - 1) * blockSize;
    if (b > fileBlocks || seen[b] || at + 6 > bytes.size()) {
      why = "řetěz bloků tabulky je poškozený";
      return false;
    }
    seen[b] = true;
    const int used = int16_t(GetLE(bytes.data() + at + 4, 2));
    const size_t n = used < 0 ? 0 : size_t(used) / recordSize + 1;
    if ((used >= 0 && size_t(used) % recordSize != 0) || n > perBlock || at + 6 + n * recordSize > bytes.size()) {
      why = fmt::format("blok {} tabulky je poškozený", b);
      return false;
    }
    if (n > 0) out.push_back({b, uint32_t(n), std::string(bytes.data() + at + 6, key.Length())});
    records += n;
    b = GetLE(bytes.data() + at, 2);
  }
  if (records != numRecords) {
    why = "bloky tabulky nedrží tolik záznamů, kolik udává hlavička";
    return false;
  }
  return true;
}

// The blocks of an encrypted table through pxlib, which decrypts them.
bool WalkThroughPxlib(std::string& bytes, const PxKeyShape& key, std::vector<PxBlockEntry>& out, std::string& why) {
  static const bool booted = (PX_boot(), true);
  (void)booted;
  std::FILE* fp = fmemopen(bytes.data(), bytes.size(), "rb");
  if (!fp) {
    why = std::strerror(errno);
    return false;
  }
  std::string lastError;
  pxdoc_t* doc = PX_new3(KeepIndexError, nullptr, nullptr, nullptr, &lastError);
  bool ok = doc && PX_open_fp(doc, fp) >= 0;
  if (ok) {
    const int n = doc->px_head->px_numrecords;
    std::vector<char> record(size_t(std::max(1, doc->px_head->px_recordsize)));
    ok = key.Length() <= record.size();
    for (int r = 0; ok && r < n;) {
      int deleted = 0;
      pxdatablockinfo_t info{};
      ok = PX_get_record2(doc, r, record.data(), &deleted, &info) && info.recno == 0 && info.numrecords > 0 &&
           info.number > 0;
      if (ok) {
        out.push_back({uint32_t(info.number), uint32_t(info.numrecords), std::string(record.data(), key.Length())});
        r += info.numrecords;
      }
    }
    if (!ok) why = lastError.empty() ? std::string("bloky tabulky nelze přečíst") : lastError;
  } else {
    why = lastError.empty() ? std::string("hlavička souboru není hlavička tabulky Paradoxu") : lastError;
  }
  if (doc) {
    PX_close(doc);
    PX_delete(doc);
  }
  std::fclose(fp);
  return ok;
}

}  // namespace

size_t PxKeyShape::Length() const {
  size_t n = 0;
  for (int l : Lens) n += size_t(std::max(0, l));
  return n;
}

std::string UnindexableKey(const PxKeyShape& key, const FieldDefs& defs) {
  for (size_t i = 0; i < key.Types.size(); ++i) {
    switch (key.Types[i]) {
      case pxfAlpha:
      case pxfDate:
      case pxfShort:
      case pxfLong:
      case pxfCurrency:
      case pxfNumber:
      case pxfLogical:
      case pxfTime:
      case pxfTimestamp:
      case pxfAutoInc: continue;
      default: {
        const std::string name = i < defs.size() ? defs[i].Name : std::to_string(i + 1);
        return fmt::format("klíčové pole {} je typu {}, jehož primární index (.PX) tu nelze udržovat", name,
                           FieldTypeName(ParadoxFieldType(key.Types[i])));
      }
    }
  }
  return {};
}

std::string PrimaryIndexPath(const std::string& tablePath) {
  std::string px = tablePath;
  if (px.size() >= 2) {
    char& a = px[px.size() - 2];
    char& b = px[px.size() - 1];
    a = std::isupper(static_cast<unsigned char>(a)) ? 'P' : 'p';
    b = std::isupper(static_cast<unsigned char>(b)) ? 'X' : 'x';
  }
  // An index spelled in another case is the same index on a file system
  // that tells cases apart (the folder came from one that does not).
  std::error_code ec;
  if (fs::exists(px, ec)) return px;
  const fs::path p(px);
  const std::string name = AsciiUpperCase(p.filename().string());
  const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (AsciiUpperCase(entry.path().filename().string()) == name) return (p.parent_path() / entry.path().filename()).string();
  return px;
}

void SortRecordsByKey(std::string& records, size_t recordSize, size_t keyLength) {
  if (recordSize == 0 || keyLength == 0) return;
  const size_t count = records.size() / recordSize;
  const char* base = records.data();
  auto less = [&](size_t a, size_t b) { return std::memcmp(base + a * recordSize, base + b * recordSize, keyLength) < 0; };
  bool sorted = true;
  for (size_t i = 1; sorted && i < count; ++i) sorted = !less(i, i - 1);
  if (sorted) return;
  std::vector<size_t> order(count);
  for (size_t i = 0; i < count; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), less);
  std::string out;
  out.reserve(records.size());
  for (size_t i : order) out.append(base + i * recordSize, recordSize);
  records.swap(out);
}

std::vector<PxBlockEntry> FullBlockEntries(const char* records, size_t count, size_t recordSize, size_t perBlock,
                                           size_t keyLength) {
  std::vector<PxBlockEntry> out;
  if (perBlock == 0) return out;
  for (size_t first = 0, b = 1; first < count; first += perBlock, ++b)
    out.push_back({uint32_t(b), uint32_t(std::min(perBlock, count - first)), std::string(records + first * recordSize, keyLength)});
  return out;
}

void WritePrimaryIndex(const std::string& tablePath, const char* tableHead, const PxKeyShape& key,
                       const std::vector<PxBlockEntry>& blocks) {
  const size_t keyLength = key.Length();
  const size_t recordSize = keyLength + 6;
  // Index blocks as large as pxlib makes them for records of this size:
  // the index of a table of large blocks is written at every flush and
  // stays small.
  const unsigned blockCode = recordSize < 80 ? 2 : recordSize < 140 ? 3 : 16;
  const size_t blockSize = size_t(blockCode) * 0x400;
  const size_t perBlock = blockSize > 6 ? (blockSize - 6) / recordSize : 0;
  if (key.Empty() || perBlock < 2) Fail(tablePath, "klíč je na blok indexu příliš dlouhý");
  // Level 1 points at the data blocks; each level above at the blocks of
  // the one below, until one block holds a level: the root.
  std::vector<std::vector<IndexRecord>> levels(1);
  levels[0].reserve(blocks.size());
  for (const PxBlockEntry& b : blocks) {
    if (b.FirstKey.size() != keyLength) Fail(tablePath, "klíč bloku nemá délku klíče tabulky");
    levels[0].push_back({b.FirstKey, b.Block, b.Records});
  }
  while (levels.back().size() > perBlock) {
    const std::vector<IndexRecord>& below = levels.back();
    std::vector<IndexRecord> above;
    for (size_t first = 0; first < below.size(); first += perBlock) {
      IndexRecord r{below[first].Key, uint32_t(above.size()), 0};
      for (size_t i = first; i < std::min(below.size(), first + perBlock); ++i) r.Records += below[i].Records;
      above.push_back(std::move(r));
    }
    levels.push_back(std::move(above));
  }
  // Blocks in chain order: the root first, then each level down.
  const bool empty = levels[0].empty();
  std::vector<uint32_t> firstBlock(levels.size(), 1);
  uint32_t blockCount = 0;
  for (size_t k = levels.size(); k-- > 0;) {
    firstBlock[k] = blockCount + 1;
    blockCount += uint32_t((levels[k].size() + perBlock - 1) / perBlock);
  }
  if (blockCount > 0xFFFF) Fail(tablePath, "index by měl víc bloků, než formát unese");
  uint32_t recordCount = 0;
  for (const auto& level : levels) recordCount += uint32_t(level.size());

  std::string bytes(kIndexHeaderSize + size_t(blockCount) * blockSize, '\0');
  char* h = bytes.data();
  PutLE(h, 2, uint32_t(recordSize));
  PutLE(h + 2, 2, kIndexHeaderSize);
  h[4] = pxfFileTypPrimIndex;
  h[5] = static_cast<char>(blockCode);
  PutLE(h + 6, 4, recordCount);
  PutLE(h + 0x0A, 2, blockCount);
  PutLE(h + 0x0C, 2, blockCount);
  PutLE(h + 0x0E, 2, blockCount > 0 ? 1 : 0);
  PutLE(h + 0x10, 2, blockCount);
  PutLE(h + 0x1E, 2, empty ? 0 : 1);
  h[0x20] = static_cast<char>(empty ? 0 : levels.size());
  PutLE(h + 0x21, 2, uint32_t(key.Types.size()));
  h[0x29] = tableHead[0x29];  // the table's sort order
  const unsigned version = static_cast<unsigned char>(tableHead[0x39]);
  h[0x39] = static_cast<char>(version);
  PutLE(h + 0x3A, 2, blockCount);
  size_t at = 0x58;
  for (size_t i = 0; i < key.Types.size(); ++i) {
    h[at++] = key.Types[i];
    h[at++] = static_cast<char>(key.Lens[i]);
  }
  at += 4;  // the table name's pointer, used only in memory
  const std::string name = fs::path(tablePath).filename().string();
  const size_t nameRoom = version >= 0x0C ? 261 : 79;
  std::memcpy(h + at, name.data(), std::min(name.size(), nameRoom - 1));

  for (size_t k = levels.size(); k-- > 0;) {
    const std::vector<IndexRecord>& level = levels[k];
    for (size_t first = 0, n = 0; first < level.size(); first += perBlock, ++n) {
      const uint32_t number = firstBlock[k] + uint32_t(n);
      char* block = bytes.data() + kIndexHeaderSize + size_t(number - 1) * blockSize;
      const size_t count = std::min(perBlock, level.size() - first);
      PutLE(block, 2, number < blockCount ? number + 1 : 0);
      PutLE(block + 2, 2, number - 1);
      PutLE(block + 4, 2, uint32_t((count - 1) * recordSize));
      for (size_t i = 0; i < count; ++i) {
        const IndexRecord& r = level[first + i];
        char* rec = block + 6 + i * recordSize;
        std::memcpy(rec, r.Key.data(), keyLength);
        PutShort(rec + keyLength, k == 0 ? r.Target : firstBlock[k - 1] + r.Target);
        PutShort(rec + keyLength + 2, r.Records);
        PutShort(rec + keyLength + 4, 0);
      }
    }
  }
  if (const std::string why = WriteBeside(PrimaryIndexPath(tablePath), bytes); !why.empty()) Fail(tablePath, why);
}

void RefreshPrimaryIndex(const std::string& tablePath) {
  std::string bytes;
  if (!ReadFileBytes(tablePath, bytes) || bytes.size() < 0x78 || bytes[4] != pxfFileTypIndexDB) return;
  const char* h = bytes.data();
  const size_t fields = GetLE(h + 0x21, 2);
  const size_t keyFields = std::min<size_t>(GetLE(h + 0x23, 2), fields);
  const unsigned version = static_cast<unsigned char>(h[0x39]);
  const size_t infoAt = version >= 5 ? 0x78 : 0x58;
  if (keyFields == 0 || infoAt + 2 * fields > bytes.size()) return;
  TableFile table;
  for (size_t i = 0; i < keyFields; ++i) {
    const char type = h[infoAt + 2 * i];
    table.Key.Types.push_back(type);
    table.Key.Lens.push_back(type == pxfBCD ? 17 : static_cast<unsigned char>(h[infoAt + 2 * i + 1]));
  }
  // A key the writer cannot keep belongs to a table it never changes.
  if (!UnindexableKey(table.Key, {}).empty()) return;
  uint32_t encryption = GetLE(h + 0x25, 4);
  if (encryption == 0xFF00FF00u) encryption = GetLE(h + 0x5C, 4);
  std::string why;
  const std::string head = bytes.substr(0, 0x58);
  const bool ok = encryption == 0 ? WalkChain(bytes, table.Key, table.Blocks, why)
                                  : WalkThroughPxlib(bytes, table.Key, table.Blocks, why);
  if (!ok) Fail(tablePath, why);
  WritePrimaryIndex(tablePath, head.data(), table.Key, table.Blocks);
}

void RemoveStalePrimaryIndex(const std::string& tablePath) {
  const std::string px = PrimaryIndexPath(tablePath);
  std::error_code ec;
  if (!fs::exists(px, ec)) return;
  fs::remove(px, ec);
  if (ec)
    RaiseDatabaseError(fmt::format("Tabulka {} už nemá klíč, ale její starý primární index {} nelze odstranit: {}", tablePath,
                                   px, ec.message()));
}

bool RowsInKeyOrder(const TableStore& store, bool whole, size_t firstNew, const std::set<uint32_t>& changed,
                    const PxKeyEncoder& key) {
  const auto& rows = store.Rows;
  std::string a, b;
  auto inOrder = [&](size_t i) {  // row i not before row i - 1
    key(rows[i - 1]->Values, a);
    key(rows[i]->Values, b);
    return a <= b;
  };
  if (whole) {
    if (!rows.empty()) key(rows[0]->Values, a);
    for (size_t i = 1; i < rows.size(); ++i) {
      key(rows[i]->Values, b);
      if (b < a) return false;
      a.swap(b);
    }
    return true;
  }
  for (uint32_t pos : changed) {
    if (pos >= rows.size()) return false;
    if (pos > 0 && !inOrder(pos)) return false;
    if (pos + 1 < rows.size() && !inOrder(pos + 1)) return false;
  }
  for (size_t i = std::max<size_t>(firstNew, 1); i < rows.size(); ++i)
    if (!inOrder(i)) return false;
  return true;
}

namespace {

// The rows from first on in key order, equal keys keeping their order;
// false (nothing moved) when the first of them would then go before the
// row ahead of them.
bool SortRowsFrom(TableStore& store, size_t first, const PxKeyEncoder& key) {
  auto& rows = store.Rows;
  if (first >= rows.size()) return true;
  std::vector<std::pair<std::string, size_t>> keyed;
  keyed.reserve(rows.size() - first);
  for (size_t i = first; i < rows.size(); ++i) {
    keyed.emplace_back(std::string(), i - first);
    key(rows[i]->Values, keyed.back().first);
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  if (first > 0) {
    std::string ahead;
    key(rows[first - 1]->Values, ahead);
    if (keyed.front().first < ahead) return false;
  }
  std::vector<std::unique_ptr<TableRow>> moved(rows.size() - first);
  for (size_t i = first; i < rows.size(); ++i) moved[i - first] = std::move(rows[i]);
  for (size_t i = 0; i < keyed.size(); ++i) {
    rows[first + i] = std::move(moved[keyed[i].second]);
    rows[first + i]->Pos = uint32_t(first + i);
  }
  // The rows kept their values and places in memory; only their order in
  // the file changed, which the views sort ties by.
  store.RowsReordered(first);
  return true;
}

}  // namespace

void SortRowsByKey(TableStore& store, const PxKeyEncoder& key) { SortRowsFrom(store, 0, key); }

bool SortAppendedRowsByKey(TableStore& store, size_t firstNew, const PxKeyEncoder& key) {
  return firstNew > 0 && firstNew < store.Rows.size() && SortRowsFrom(store, firstNew, key);
}

}  // namespace sulka
