#pragma once
// The checks a Paradox table file passes before pxlib is asked to read it.
// pxlib trusts the header: it walks the block chain without a bound (a
// block linking back loops for ever), frees its block list twice when a
// link points past the file, and reads records by field lengths that may
// add up to more than a record. A file that fails here is refused as
// damaged and never reaches pxlib.

#include <cstdint>
#include <cstdio>
#include <string>

namespace sulka {

// What the header of a table file says, read from its bytes.
struct ParadoxFileHead {
  int RecordSize = 0;
  int HeaderSize = 0;
  int FileType = 0;
  int BlockSize = 0;  // bytes
  uint32_t Records = 0;
  uint32_t FileBlocks = 0;
  uint32_t FirstBlock = 0;
  uint32_t LastBlock = 0;
  int Fields = 0;
  int FieldBytes = 0;  // the fields' lengths added up
  // The key the blocks are encrypted with (pxlib's reading of the two
  // header fields); 0 for none.
  uint32_t Encryption = 0;
};

// Reads and checks the header of the file open as f, of size bytes.
// Answers why it is damaged (Czech, for a message), or empty. A file
// shorter than its blocks passes (its layout can still be read); the
// store refuses it before reading rows.
std::string ReadParadoxFileHead(std::FILE* f, uint64_t size, ParadoxFileHead& head);

// Walks the data blocks from the first along their links, at most as many
// as the header counts, each block once: answers why the chain is damaged
// (a link to no block of the file, a block visited twice, a block holding
// more records than fit), or empty. An encrypted table's block headers
// are decrypted with the header's key.
std::string CheckParadoxBlockChain(std::FILE* f, uint64_t size, const ParadoxFileHead& head);

}  // namespace sulka
