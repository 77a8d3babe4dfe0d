#include "tables/paradox/pxcheck.h"

#include <vector>

#include <fmt/format.h>

#include "tables/paradox/pxtypes.h"

// pxlib exports its block decryption without declaring it in its header.
extern "C" void px_decrypt_db_block(unsigned char* src, unsigned char* dest, unsigned long encryption,
                                    unsigned long blocksize, unsigned long blockno);

namespace sulka {

namespace {

bool ReadAt(std::FILE* f, uint64_t offset, void* data, size_t length) {
  return std::fseek(f, long(offset), SEEK_SET) == 0 && std::fread(data, 1, length, f) == length;
}

// The length a field of a type must have in a record (pxlib's pxf… type
// codes): the bytes of its number, 17 for BCD (whose header gives its
// decimals, at most 32), texts and bytes 1 to 255, memos and other BLOBs
// at least the ten bytes pointing into the memo file; -1 for a type no
// table holds.
int FieldBytes(unsigned char type, unsigned char size) {
  switch (type) {
    case 0x01:  // text
    case 0x18:  // bytes
      return size >= 1 ? size : -1;
    case 0x02:  // date
    case 0x04:  // long
    case 0x14:  // time
    case 0x16:  // autoincrement
      return size == 4 ? 4 : -1;
    case 0x03: return size == 2 ? 2 : -1;  // short
    case 0x05:  // currency
    case 0x06:  // number
    case 0x15:  // timestamp
      return size == 8 ? 8 : -1;
    case 0x09: return size == 1 ? 1 : -1;  // logical
    case 0x0C:  // memo
    case 0x0D:  // BLOB
    case 0x0E:  // formatted memo
    case 0x0F:  // OLE
    case 0x10:  // graphic
      return size >= 10 ? size : -1;
    case 0x17: return size <= 32 ? 17 : -1;  // BCD
    default: return -1;
  }
}

}  // namespace

std::string ReadParadoxFileHead(std::FILE* f, uint64_t size, ParadoxFileHead& h) {
  h = ParadoxFileHead{};
  unsigned char b[0x78] = {};
  if (size < 0x58 || !ReadAt(f, 0, b, 0x58)) return "soubor je kratší než hlavička tabulky";
  h.RecordSize = int(GetLE(b, 2));
  h.HeaderSize = int(GetLE(b + 2, 2));
  h.FileType = b[4];
  h.BlockSize = int(b[5]) * 0x400;
  h.Records = GetLE(b + 6, 4);
  h.FileBlocks = GetLE(b + 0x0C, 2);
  h.FirstBlock = GetLE(b + 0x0E, 2);
  h.LastBlock = GetLE(b + 0x10, 2);
  h.Fields = int(int16_t(GetLE(b + 0x21, 2)));
  const int version = b[0x39];
  // Only data tables are opened as tables: keyed or not.
  if (h.FileType != 0 && h.FileType != 2) return fmt::format("soubor není tabulka dat (druh souboru {})", h.FileType);
  if (version < 3 || version > 15) return fmt::format("neznámá verze souboru ({})", version);
  if (b[5] < 1 || b[5] > 32) return fmt::format("neznámá velikost bloku ({} kB)", b[5]);
  if (h.HeaderSize < 0x58 || uint64_t(h.HeaderSize) > size)
    return fmt::format("hlavička udává délku {} bajtů, soubor jich má {}", h.HeaderSize, size);
  if (h.RecordSize <= 0 || h.RecordSize > h.BlockSize - 6)
    return fmt::format("délka záznamu {} se nevejde do bloku o {} bajtech", h.RecordSize, h.BlockSize);
  if (h.Fields <= 0) return fmt::format("hlavička udává {} polí", h.Fields);
  // Tables of version 4 to 7 carry a second header part, with the key of
  // the encryption when the first part says so (pxlib knows no later
  // version and reads none).
  const bool dataHead = version >= 5 && version <= 12;
  if (dataHead && !ReadAt(f, 0x58, b + 0x58, 0x20)) return "soubor je kratší než hlavička tabulky";
  h.Encryption = GetLE(b + 0x25, 4);
  if (h.Encryption == 0xFF00FF00u) {
    if (!dataHead) return "hlavička odkazuje na šifrování, které neobsahuje";
    h.Encryption = GetLE(b + 0x5C, 4);
  }
  const uint64_t infoAt = dataHead ? 0x78 : 0x58;
  if (infoAt + uint64_t(h.Fields) * 2 > uint64_t(h.HeaderSize))
    return fmt::format("popis {} polí se nevejde do hlavičky", h.Fields);
  std::vector<unsigned char> info(size_t(h.Fields) * 2);
  if (!ReadAt(f, infoAt, info.data(), info.size())) return "popis polí nelze přečíst";
  for (int i = 0; i < h.Fields; ++i) {
    const unsigned char type = info[size_t(i) * 2], len = info[size_t(i) * 2 + 1];
    const int bytes = FieldBytes(type, len);
    if (bytes < 0) return fmt::format("pole {} má neznámý typ {} nebo délku {}, kterou jeho typ mít nemůže", i + 1, int(type), int(len));
    h.FieldBytes += bytes;
  }
  if (h.FieldBytes > h.RecordSize)
    return fmt::format("délky polí dávají záznam o {} bajtech, hlavička udává {}", h.FieldBytes, h.RecordSize);
  if (h.FirstBlock > h.FileBlocks || h.LastBlock > h.FileBlocks || (h.FileBlocks > 0) != (h.FirstBlock > 0))
    return fmt::format("první nebo poslední blok ({}, {}) není blokem souboru o {} blocích", h.FirstBlock, h.LastBlock,
                       h.FileBlocks);
  const uint64_t perBlock = uint64_t(h.BlockSize - 6) / uint64_t(h.RecordSize);
  if (uint64_t(h.Records) > uint64_t(h.FileBlocks) * perBlock)
    return fmt::format("hlavička udává {} záznamů, bloky jich pojmou nejvýš {}", h.Records,
                       uint64_t(h.FileBlocks) * perBlock);
  return {};
}

std::string CheckParadoxBlockChain(std::FILE* f, uint64_t size, const ParadoxFileHead& h) {
  const uint64_t blockSize = uint64_t(h.BlockSize);
  const uint64_t perBlock = (blockSize - 6) / uint64_t(h.RecordSize);
  std::vector<bool> seen(size_t(h.FileBlocks) + 1, false);
  std::vector<unsigned char> block(h.Encryption ? size_t(blockSize) : 6), plain(block.size());
  uint32_t walked = 0;
  for (uint32_t b = h.FirstBlock; b != 0;) {
    if (b > h.FileBlocks) return fmt::format("blok {} odkazuje na blok {}, soubor jich má {}", walked, b, h.FileBlocks);
    if (seen[b]) return fmt::format("řetěz bloků se vrací do bloku {}", b);
    if (++walked > h.FileBlocks) return "řetěz bloků je delší, než kolik má soubor bloků";
    seen[b] = true;
    const uint64_t at = uint64_t(h.HeaderSize) + uint64_t(b - 1) * blockSize;
    if (at + block.size() > size || !ReadAt(f, at, block.data(), block.size()))
      return fmt::format("blok {} leží za koncem souboru", b);
    const unsigned char* head = block.data();
    if (h.Encryption) {
      px_decrypt_db_block(block.data(), plain.data(), h.Encryption, (unsigned long)blockSize, b);
      head = plain.data();
    }
    // Where the block's last record starts; an empty block says one record
    // before its first.
    const int used = int16_t(GetLE(head + 4, 2));
    if (used % h.RecordSize != 0 || used < -h.RecordSize || uint64_t(used / h.RecordSize + 1) > perBlock)
      return fmt::format("blok {} udává víc záznamů, než se do něj vejde", b);
    b = GetLE(head, 2);
  }
  return {};
}

}  // namespace sulka
