#include "tables/tablefiles.h"

// pxlib's header declares C functions without saying so to C++.
extern "C" {
#include <paradox.h>
}

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <algorithm>
#include <filesystem>
#include <vector>

#include <fmt/format.h>

#include "core/base/codepage.h"
#include "tables/errors.h"
#include "tables/paradox/pxcheck.h"
#include "tables/paradox/pxtypes.h"
#include "tables/store.h"

namespace sulka {

namespace {

void KeepError(pxdoc_t*, int, const char* msg, void* data) {
  if (data && msg) *static_cast<std::string*>(data) = msg;
}

}  // namespace

TableFileLayout ReadTableLayout(const std::string& path) {
  // The same layout ReadTableFile gives, from the header alone (field names
  // are plain ASCII in the inventory tables; others go through the code
  // page as the rows do).
  static const bool booted = (PX_boot(), true);
  (void)booted;
  FlushOpenStore(StoreKey(path));
  std::FILE* fp = std::fopen(path.c_str(), "rb");
  if (!fp) RaiseDatabaseError(fmt::format("Tabulku {} nelze otevřít: {}", path, std::strerror(errno)));
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  // The check of the block chain and pxlib's opening seek to every block
  // and read its head: over the file each is a system call, over a copy in
  // memory none. The file is read as it is when the copy cannot be made.
  std::vector<char> bytes;
  if (!ec && size > 0) {
    bytes.resize(size_t(size));
    if (std::fread(bytes.data(), 1, bytes.size(), fp) == bytes.size()) {
      if (std::FILE* memory = fmemopen(bytes.data(), bytes.size(), "rb")) {
        std::fclose(fp);
        fp = memory;
      }
    }
    std::rewind(fp);
  }
  {
    // pxlib trusts the header and the block chain; a damaged file never
    // reaches it.
    ParadoxFileHead head;
    std::string why = ec ? ec.message() : ReadParadoxFileHead(fp, size, head);
    if (why.empty()) why = CheckParadoxBlockChain(fp, size, head);
    if (!why.empty()) {
      std::fclose(fp);
      RaiseDatabaseError(fmt::format("Tabulka {} je poškozená: {}. Tabulka se neotevře a zůstane, jak je.", path, why));
    }
  }
  std::string lastError;
  pxdoc_t* doc = PX_new3(KeepError, nullptr, nullptr, nullptr, &lastError);
  if (!doc || PX_open_fp(doc, fp) < 0) {
    if (doc) {
      // pxlib frees its list of data blocks when it cannot read one but
      // keeps pointing at it.
      doc->px_indexdata = nullptr;
      doc->px_indexdatalen = 0;
      PX_delete(doc);
    }
    std::fclose(fp);
    RaiseDatabaseError(fmt::format("Tabulku {} nelze otevřít: {}.", path,
                                   lastError.empty() ? std::string("hlavička souboru není hlavička tabulky Paradoxu") : lastError));
  }
  const pxhead_t* h = doc->px_head;
  TableFileLayout layout;
  const CodePage page = h->px_doscodepage == 852 ? CodePage::Cp852 : CodePage::Win1250;
  for (int i = 0; i < h->px_numfields; ++i) {
    const pxfield_t& f = h->px_fields[i];
    FieldDef def;
    def.Name = CodePageToUtf8(f.px_fname ? f.px_fname : "", page);
    def.Type = ParadoxFieldType(f.px_ftype);
    def.Size = def.Type == FieldType::String || def.Type == FieldType::Memo || def.Type == FieldType::Blob ? f.px_flen : 0;
    def.Decimals = f.px_fdc;
    layout.Defs.push_back(def);
  }
  layout.KeyFields = std::min(h->px_primarykeyfields, h->px_numfields);
  layout.RecordCount = h->px_numrecords;
  PX_close(doc);
  PX_delete(doc);
  std::fclose(fp);
  return layout;
}

TableFileContent ReadTableFile(const std::string& path) {
  const std::string ext = std::filesystem::path(path).extension().string();
  if (ext.size() != 3 || (ext[1] != 'D' && ext[1] != 'd') || (ext[2] != 'B' && ext[2] != 'b'))
    RaiseDatabaseError(fmt::format("Soubor \"{}\" není tabulka Paradoxu (.DB).", path));
  // A store of its own, so that tables open elsewhere are not disturbed;
  // what they posted is in the file first.
  FlushOpenStore(StoreKey(path));
  std::shared_ptr<TableStore> store = OpenParadoxStore(path, true);
  TableFileContent content;
  content.Defs = store->Defs;
  content.KeyFields = int(store->PrimaryKey.size());
  content.CodePage = store->CodePageNumber;
  content.password_ = store->Password;
  content.Rows.reserve(store->Rows.size());
  for (const auto& row : store->Rows)
    if (!row->Deleted) content.Rows.push_back(row->Values);
  return content;
}

void WriteTableFile(const std::string& path, const TableFileContent& content) {
  WriteParadoxFile(path, content.Defs, content.KeyFields, content.Rows, content.password_, content.CodePage);
}

bool IsTableFileOpen(const std::string& path) {
  auto store = FindOpenStore(StoreKey(path));
  return store && store->OpenCount > 0;
}

void TableFileReplaced(const std::string& path) {
  if (FindOpenStore(StoreKey(path))) ReloadOpenStore(StoreKey(path));
}

}  // namespace sulka
