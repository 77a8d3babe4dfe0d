#pragma once
// Readers by registration: every format of outside data registers what it
// reads (the layer kinds, whether a path is a folder or a file, the
// extensions, a test of a file's first bytes) and how it opens a path.
// Callers ask the registry which format reads a path and let it open it, so
// a new format adds its folder and one registration line, nothing in the
// callers.
//
// A path is identified by the layer kind first (only formats that read the
// kind are asked), then by its extension, then, for a file whose extension
// no format of the kind claims, by its first bytes.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/elements/owned.h"

namespace sulka {

class TElement;
class TPropertyList;

// What a path must be on disk for a format to read it.
enum class SourceForm {
  Folder,  // a folder (a block of the maker's format)
  File,    // a plain file
  // Whatever the path is, even a missing one: the format reads every path
  // of its kinds and says itself what is wrong with it (rasters, tables).
  AnyPath,
};

// An extension of the format: the format's own paths end with it, or a
// user picks a file of it (and a layer line of that kind is made), or both.
struct ReaderExtension {
  std::string Extension;  // upper case, with its point: ".SHP"
  // The layer kind a picked file gives; empty: no file a user picks.
  std::string Kind;
  // A member file of a folder the format reads (a block's TN.ARE): it
  // stands for its folder when picked and never names a source itself.
  bool MemberOfFolder = false;
};

// What a caller asks a reader to read.
struct ReadRequest {
  std::string Kind;  // the layer kind: "ARE", "LIN", "RAS", "TAB" ...
  std::string Path;  // as written; the format resolves it
  // Options from the model script ("@Name=value", "!DRUH=..."); may be nil.
  const TPropertyList* Options = nullptr;
  // The model window (minX, minY, maxX, maxY); a source wholly outside is
  // not read. CutToWindow also cuts what is read to it, where the format can.
  std::optional<std::array<double, 4>> Window;
  bool CutToWindow = false;
  // Called for every new feature, where the format makes features one by one.
  std::function<void(TElement*)> OnNewObject;
};

// What opening gave. An element may come with a problem (kept with its
// error, so the drawing can name it too); no element and no problem means
// there was nothing to read on purpose (outside the window, rasters off).
struct ReadResult {
  Owned<TElement> Element;
  // One line in Czech, without the caller's context ("Model: ").
  std::string Problem;

  // The failure every reader reports when a path of its gave no layer.
  static ReadResult NotRead(const ReadRequest& request);
};

struct ReaderFormat {
  std::string Name;
  SourceForm Form = SourceForm::File;
  std::vector<std::string> Kinds;
  std::vector<ReaderExtension> Extensions;
  // True when the first bytes of a file are the format's; may be empty (the
  // format is then known by its extension only). It sees at most
  // kSniffBytes, fewer for a shorter file.
  std::function<bool(std::span<const uint8_t> head)> Sniff;
  std::function<ReadResult(const ReadRequest&)> Open;
  // The layer kind a file of the format holds by what its first bytes say
  // (a shapefile's header names its shapes); empty when they do not say. May
  // be empty (the format does not tell).
  std::function<std::string(std::span<const uint8_t> head)> HeldKind;

  bool ReadsKind(std::string_view kind) const;
  const ReaderExtension* FindExtension(std::string_view upperExtension) const;
};

class ReaderRegistry {
 public:
  static constexpr size_t kSniffBytes = 512;

  // A format of the same name is replaced; identification asks formats in
  // the order they were added.
  void Add(ReaderFormat format);
  const std::vector<ReaderFormat>& Formats() const { return formats_; }
  const ReaderFormat* Find(std::string_view name) const;

  // The format that reads the path as a layer of that kind, nil when none.
  const ReaderFormat* Identify(std::string_view kind, std::string_view path) const;
  // Identifies and opens; a path no format reads gives the problem
  // "cestu ... nečte žádný čtecí modul (vrstva ...)".
  ReadResult Open(const ReadRequest& request) const;
  // The layer kind the file at the path holds by what it says of itself,
  // asked of the format that reads it as a layer of that kind; empty when
  // that format does not tell or the path is no file.
  std::string HeldKind(std::string_view kind, std::string_view path) const;

  // The layer kind of a picked file by its extension (upper case, with its
  // point, compared exactly); kAnyFileKind when no format claims it.
  std::string KindOfExtension(std::string_view upperExtension) const;
  // Whether a file of that extension stands for its folder.
  bool IsFolderMember(std::string_view upperExtension) const;
  // Whether a pattern of that extension names folders for the kind.
  bool ReadsFolders(std::string_view kind, std::string_view upperExtension) const;

 private:
  std::vector<ReaderFormat> formats_;
};

// The layer kind of a plain file, and of a picked file no format claims.
inline constexpr const char* kAnyFileKind = "FILE";

// The registry of the process, filled by RegisterExchangeClasses().
ReaderRegistry& Readers();

// ".EXT" of the path's file name in upper case (ASCII); empty without one.
std::string UpperExtension(std::string_view path);

// Options from data files set only plain value properties that name no
// file, folder or block: nothing a script names may touch the file system.
bool IsScriptSettableProperty(const TElement* e, std::string_view name);
// Sets the element's properties from options "@Name=value" (the "@" is
// optional) that pass IsScriptSettableProperty; the rest are left. A value
// the property refuses is reported with its name.
void SetScriptOptions(TElement* e, const TPropertyList* options);
// The options "@Name=value" that pass IsScriptSettableProperty for e, as
// such items (what a reader hands on to what it makes).
std::vector<std::string> SettableAtItems(const TElement* e, const TPropertyList* options);

}  // namespace sulka
