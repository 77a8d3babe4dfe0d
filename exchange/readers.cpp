/*
 * Matches a path and a layer kind to one of the registered formats and lets that format open it.
 * Opening and asking for the held kind both go through the same identification, which narrows the
 * formats by kind, then by what is on disk, then by extension and last by the file's first bytes.
 * The formats sit in one process-wide list whose order decides ties, so they have to be added
 * before a path is asked about. The last part filters options from data files by property type and
 * name before they reach an element.
 */
#include "exchange/readers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <filesystem>

#include "core/base/paths.h"
#include "core/base/text.h"
#include "core/elements/element.h"
#include "core/elements/propertytext.h"
#include "core/elements/valueelements.h"
#include "platform/ui.h"

namespace sulka {

namespace {

namespace fs = std::filesystem;

std::string WithoutAt(const std::string& name) { return (!name.empty() && name[0] == '@') ? name.substr(1) : name; }

// Up to max bytes from the start of a plain file; empty for anything else.
// Opened without waiting, so a named pipe in place of a file never blocks.
std::vector<uint8_t> FileHead(const std::string& path, size_t max) {
  std::vector<uint8_t> head;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return head;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    head.resize(max);
    size_t got = 0;
    // A read may return fewer bytes than asked or be interrupted by a signal, so it repeats until
    // max bytes, the end of the file or an error. The buffer is then cut to what came: a 100-byte
    // file asked for 512 gives 100.
    while (got < max) {
      const ssize_t n = ::read(fd, head.data() + got, max - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += size_t(n);
    }
    head.resize(got);
  }
  ::close(fd);
  return head;
}

}  // namespace

ReadResult ReadResult::NotRead(const ReadRequest& request) {
  ReadResult r;
  r.Problem = "vrstvu " + request.Kind + " se z " + request.Path + " nepodařilo přečíst";
  return r;
}

bool ReaderFormat::ReadsKind(std::string_view kind) const {
  for (const std::string& k : Kinds)
    if (k == kind) return true;
  return false;
}

const ReaderExtension* ReaderFormat::FindExtension(std::string_view upperExtension) const {
  for (const ReaderExtension& e : Extensions)
    if (e.Extension == upperExtension) return &e;
  return nullptr;
}

void ReaderRegistry::Add(ReaderFormat format) {
  for (ReaderFormat& f : formats_)
    if (f.Name == format.Name) {
      // Replaced in place, so the format keeps its turn in the order of asking.
      f = std::move(format);
      return;
    }
  // Growing the vector can move the formats, so a pointer got from Find or Identify must not be
  // kept across an Add.
  formats_.push_back(std::move(format));
}

const ReaderFormat* ReaderRegistry::Find(std::string_view name) const {
  for (const ReaderFormat& f : formats_)
    if (f.Name == name) return &f;
  return nullptr;
}

const ReaderFormat* ReaderRegistry::Identify(std::string_view kind, std::string_view path) const {
  std::vector<const ReaderFormat*> byForm;
  bool resolved = false;
  bool isDir = false, isFile = false;
  std::string real;
  for (const ReaderFormat& f : formats_) {
    if (!f.ReadsKind(kind)) continue;
    // Returned without touching the disk. It also wins over folder and file formats added earlier,
    // since those are only collected until the loop ends.
    if (f.Form == SourceForm::AnyPath) return &f;
    // The disk is looked at once, and only when a folder or file format reads the kind. A missing
    // path leaves both flags false, so neither form matches.
    if (!resolved) {
      resolved = true;
      real = ResolvePath(path);
      std::error_code ec;
      isDir = fs::is_directory(real, ec);
      isFile = !isDir && fs::is_regular_file(real, ec);
    }
    if ((f.Form == SourceForm::Folder && isDir) || (f.Form == SourceForm::File && isFile)) byForm.push_back(&f);
  }
  if (byForm.empty()) return nullptr;
  const std::string ext = UpperExtension(path);
  // The extension comes from the path as written, not the resolved one. A folder's member
  // extension is passed over here, because it never names a source itself.
  if (!ext.empty())
    for (const ReaderFormat* f : byForm)
      if (const ReaderExtension* e = f->FindExtension(ext); e && !e->MemberOfFolder) return f;
  // A folder has no first bytes to test, so without a claimed extension it stays unidentified.
  if (!isFile) return nullptr;
  // No extension of the kind's formats: the file's first bytes decide.
  const std::vector<uint8_t> head = FileHead(real, kSniffBytes);
  for (const ReaderFormat* f : byForm)
    if (f->Sniff && f->Sniff(head)) return f;
  return nullptr;
}

ReadResult ReaderRegistry::Open(const ReadRequest& request) const {
  const ReaderFormat* format = Identify(request.Kind, request.Path);
  if (!format || !format->Open) {
    ReadResult r;
    r.Problem = "cestu " + request.Path + " nečte žádný čtecí modul (vrstva " + request.Kind + ")";
    return r;
  }
  return format->Open(request);
}

std::string ReaderRegistry::HeldKind(std::string_view kind, std::string_view path) const {
  const ReaderFormat* format = Identify(kind, path);
  // Only a plain file has a head to read; a format of another form gives an empty answer even when
  // it has a HeldKind function.
  if (!format || !format->HeldKind || format->Form != SourceForm::File) return {};
  return format->HeldKind(FileHead(ResolvePath(path), kSniffBytes));
}

// An extension entry with an empty kind does not end the search; a later format may still give the
// kind.
std::string ReaderRegistry::KindOfExtension(std::string_view upperExtension) const {
  for (const ReaderFormat& f : formats_)
    if (const ReaderExtension* e = f.FindExtension(upperExtension); e && !e->Kind.empty()) return e->Kind;
  return kAnyFileKind;
}

bool ReaderRegistry::IsFolderMember(std::string_view upperExtension) const {
  for (const ReaderFormat& f : formats_)
    if (const ReaderExtension* e = f.FindExtension(upperExtension); e && e->MemberOfFolder) return true;
  return false;
}

bool ReaderRegistry::ReadsFolders(std::string_view kind, std::string_view upperExtension) const {
  for (const ReaderFormat& f : formats_)
    if (f.Form == SourceForm::Folder && f.ReadsKind(kind))
      if (const ReaderExtension* e = f.FindExtension(upperExtension); e && !e->MemberOfFolder) return true;
  return false;
}

ReaderRegistry& Readers() {
  static ReaderRegistry registry;
  return registry;
}

// "data/B1.blk/" gives ".BLK", while "data.v2/B1" gives nothing, because its last point lies
// before the last separator and belongs to a folder.
std::string UpperExtension(std::string_view path) {
  // A folder may be written with a trailing separator.
  if (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.remove_suffix(1);
  const size_t sep = path.find_last_of("\\/");
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep)) return {};
  return AsciiUpperCase(std::string(path.substr(dot)));
}

// ---------------------------------------------------------------------------
// Options from data files

bool IsScriptSettableProperty(const TElement* e, std::string_view name) {
  if (!e || name.empty()) return false;
  const PropInfo* p = e->ClassType().FindProp(name);
  // Plain values only; a write-only property is an action, an object one
  // would hand the script any element.
  if (!p || !p->CanRead() || !p->CanWrite()) return false;
  switch (p->Kind) {
    case tkInteger: case tkChar: case tkEnumeration: case tkFloat: case tkSet: case tkInt64:
    case tkString: case tkLString: case tkWString: break;
    default: return false;
  }
  // The words are looked for anywhere in the name, so "Profile" is refused too, as it contains
  // "FILE".
  const std::string upper = AsciiUpperCase(name);
  for (std::string_view word : {"FILE", "DIR", "FOLDER", "PATH", "BLOCK", "SAVE", "LOAD"})
    if (upper.find(word) != std::string::npos) return false;
  return true;
}

void SetScriptOptions(TElement* e, const TPropertyList* options) {
  if (!e || !options) return;
  for (int i = 0; i < options->GetCount(); ++i) {
    const std::string name = WithoutAt(options->GetItemName(i));
    if (!IsScriptSettableProperty(e, name)) continue;
    // Caught for each option, so one refused value does not stop those after it. Options apply in
    // list order: of two with the same name, the later accepted value stays.
    try {
      SetPropTextByName(e, name, options->GetValue(i));
    } catch (const std::exception& ex) {
      Report(name + ": " + ex.what());
    }
  }
}

// Stricter than SetScriptOptions: a name without "@" is left out here. Values are passed on
// untested, and a null element gives an empty list because the property test refuses it.
std::vector<std::string> SettableAtItems(const TElement* e, const TPropertyList* options) {
  std::vector<std::string> items;
  if (!options) return items;
  for (int i = 0; i < options->GetCount(); ++i) {
    const std::string name = options->GetItemName(i);
    if (name.empty() || name[0] != '@') continue;
    if (IsScriptSettableProperty(e, WithoutAt(name))) items.push_back(name + "=" + options->GetValue(i));
  }
  return items;
}

}  // namespace sulka
