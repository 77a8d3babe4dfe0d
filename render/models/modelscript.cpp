/*
 * Turns "kind=pattern" and option lines into a script of layers, expands the patterns into paths
 * and turns a script back into lines. In TModelScriptCreator each layer line starts a TLayerScript
 * and the option lines after it attach to that layer, so the order of lines matters. DoIt then
 * expands the patterns against the data directory and hands the script out. The functions near the
 * end explain in the user's words which lines would be refused and why a layer finds no data; the
 * second of them needs paths that are already expanded.
 */
#include "render/models/modelscript.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/valueelements.h"
#include "exchange/readers.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "T_ModelScript";
namespace fs = std::filesystem;

// The kinds AddLine accepts, compared exactly. The creator's list below adds FILE and TAB and is
// matched after upper-casing, so "are=x" works there but not in AddLine.
constexpr std::string_view kLayerKinds[] = {"LIN", "ARE", "PNT", "TXT", "LINSYM", "ELEMENT", "RAS"};
constexpr std::string_view kCreatorKinds[] = {"LIN", "ARE", "PNT", "TXT", "LINSYM", "ELEMENT", "RAS", "FILE", "TAB"};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Directory part (with its separator) and file name of a path.
void SplitPath(std::string_view path, std::string& dir, std::string& name) {
  // Stops at a colon too: "C:roads.shp" splits into "C:" and "roads.shp". The two parts joined
  // give the path back unchanged.
  size_t i = path.size();
  while (i > 0 && !IsSeparator(path[i - 1]) && path[i - 1] != ':') --i;
  dir = std::string(path.substr(0, i));
  name = std::string(path.substr(i));
}

std::string ExtensionOf(std::string_view name) {
  size_t dot = name.rfind('.');
  // The result keeps its dot, and only the last part counts: "a.b.shp" gives ".shp".
  if (dot == std::string_view::npos) return {};
  return std::string(name.substr(dot));
}

// Wildcards "*" (any run) and "?" (one character); letter case ignored.
bool WildMatch(std::string_view pattern, std::string_view text) {
  const std::string p = UpperCase(pattern);
  const std::string t = UpperCase(text);
  // "*.*" is taken as every name, as on Windows; the general loop would demand a dot and miss
  // "README".
  if (p == "*" || p == "*.*") return true;
  size_t pi = 0, ti = 0, star = std::string::npos, mark = 0;
  while (ti < t.size()) {
    // On a mismatch the loop returns to the last "*" and lets it swallow one more character. For
    // "*AB" against "AAB" the star first takes nothing, "A" fits, "B" fails on the second "A"; the
    // star then takes one "A" and the rest fits. Only the last star is remembered, which is enough
    // because earlier ones have already found their place.
    if (pi < p.size() && (p[pi] == '?' || p[pi] == t[ti])) {
      ++pi;
      ++ti;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = ti;
    } else if (star != std::string::npos) {
      pi = star + 1;
      ti = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

bool LessIgnoringCase(const std::string& a, const std::string& b) { return UpperCase(a) < UpperCase(b); }

bool TakesEntry(const fs::directory_entry& entry, int attributes) {
  std::error_code ec;
  const bool isDir = entry.is_directory(ec);
  if (ec) return false;
  // The directory bit chooses folders or files, never both. An entry whose type cannot be read is
  // left out.
  return (attributes & kDirAttribute) ? isDir : !isDir;
}

// Names of one folder's entries, sorted ignoring case so that the result
// does not depend on the order the file system happens to list them in.
void Entries(const std::string& dir, std::vector<fs::directory_entry>& out) {
  std::error_code ec;
  fs::directory_iterator it(ResolvePath(dir), ec);
  // A folder that cannot be opened counts as empty, so a wrong directory gives no paths instead of
  // an error.
  if (ec) return;
  for (const auto& entry : it) out.push_back(entry);
  std::sort(out.begin(), out.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
    return LessIgnoringCase(a.path().filename().string(), b.path().filename().string());
  });
}

std::string WithSeparator(std::string dir) {
  // An empty folder means a relative path; a lone separator would turn it into the root.
  if (dir.empty()) return dir;
  return AddBackslash(dir);
}

// A relative part under a folder; an empty folder leaves it relative.
std::string UnderFolder(const std::string& folder, std::string_view rest) {
  return WithSeparator(folder) + std::string(rest);
}
}  // namespace

SULKA_DEFINE_CLASS(TLayerScript, kUnit) {
  b.String<&TLayerScript::Description, &TLayerScript::Description>("Description");
  b.Boolean<&TLayerScript::GetGoIntoDirs, &TLayerScript::SetGoIntoDirs>("GoIntoDirs");
}

SULKA_DEFINE_CLASS(TModelScript, kUnit) {}

SULKA_DEFINE_CLASS(TModelScriptCreator, kUnit) {
  b.String<&TModelScriptCreator::DataDirectory, &TModelScriptCreator::DataDirectory>("DataDirectory");
  b.String<nullptr, &TModelScriptCreator::SetNextLayer>("NextLayer");
  b.String<nullptr, &TModelScriptCreator::SetNextLayerProperty>("NextLayerProperty");
  b.Object<TStringListElement, nullptr, &TModelScriptCreator::SetLayers>("Layers");
}

SULKA_DEFINE_CLASS(TStringListFromModelScript, kUnit) {}

bool IsOptionName(std::string_view name) {
  // Looks at the first character only, so "@COLOR" and "!DRUH" are options whatever follows the
  // mark.
  return !name.empty() && std::string_view("!+-<>@").find(name[0]) != std::string_view::npos;
}

// An empty path is neither relative nor absolute to the callers here, hence the extra test.
bool IsAbsolutePath(std::string_view path) { return !path.empty() && !IsRelativePath(path); }

std::vector<std::string> ListDirectory(std::string_view dir, std::string_view pattern, int attributes) {
  std::vector<std::string> result;
  std::vector<fs::directory_entry> entries;
  const std::string base = WithSeparator(std::string(dir));
  // An empty folder is read as the current one, but the results get no "." in front: they stay
  // bare names.
  Entries(base.empty() ? std::string(".") : base, entries);
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (TakesEntry(entry, attributes) && WildMatch(pattern, name)) result.push_back(base + name);
  }
  return result;
}

std::vector<std::string> SurfDirectory(std::string_view startDir, std::string_view pattern, int attributes) {
  std::vector<std::string> result;
  // Folders still to walk, depth first; a folder is walked once even when
  // links lead back to it.
  std::vector<std::string> pending{WithSeparator(std::string(startDir))};
  std::vector<fs::path> seen;
  while (!pending.empty()) {
    const std::string dir = pending.back();
    pending.pop_back();
    std::error_code ec;
    // The canonical form makes a folder reached through a link equal to the folder itself;
    // comparing the written names would let a link to a parent loop forever. Folders that cannot
    // be resolved are skipped.
    const fs::path canonical = fs::canonical(ResolvePath(dir), ec);
    if (ec || std::find(seen.begin(), seen.end(), canonical) != seen.end()) continue;
    seen.push_back(canonical);
    std::vector<fs::directory_entry> entries;
    Entries(dir, entries);
    std::vector<std::string> subdirs;
    for (const auto& entry : entries) {
      const std::string name = entry.path().filename().string();
      if (TakesEntry(entry, attributes) && WildMatch(pattern, name)) result.push_back(dir + name);
      std::error_code dec;
      // Subfolders are entered whether or not their names match the pattern. When folders are what
      // is looked for, a matching one is both listed and searched.
      if (entry.is_directory(dec) && !dec) subdirs.push_back(WithSeparator(dir + name));
    }
    // Pushed in reverse because the last one pushed is taken first: for "a" and "b" the stack gets
    // "b", then "a", and "a" is walked first. The results thus keep their sorted order.
    for (auto it = subdirs.rbegin(); it != subdirs.rend(); ++it) pending.push_back(*it);
  }
  return result;
}

// ---------------------------------------------------------------------------
// TLayerScript

void TLayerScript::SetGoIntoDirs(bool v) {
  if (v == GetGoIntoDirs()) return;
  if (v)
    Description.insert(Description.begin(), '+');
  else
    Description.erase(0, 1);
}

void TLayerScript::ClearPaths() {
  // Runs backwards because each removal shifts the elements behind it. The option list, also a
  // child of the layer, is kept.
  for (int i = GetCount() - 1; i >= 0; --i) {
    TElement* e = GetElement(i);
    if (e && e->Is<TPathElement>()) {
      SetElementToRemove(e);
      e->Free();
    }
  }
}

void TLayerScript::AddOption(TElement* option) {
  if (!option) return;
  // The option list is made with the first option; until then the layer has none, and callers of
  // GetOptions must expect null.
  if (!options_.get()) {
    auto* list = new TPropertyList();
    options_ = list;
    SetNextElement(list);
  }
  options_.get()->SetNextElement(option);
}

void TLayerScript::ShareOptions(TPropertyList* options) {
  if (!options || options == options_.get()) return;
  options_ = options;
  SetNextElement(options);
}

std::vector<std::string> TLayerScript::PathList() const {
  std::vector<std::string> out;
  for (int i = 0; i < GetCount(); ++i) {
    TElement* e = GetElement(i);
    if (e && e->Is<TPathElement>()) out.push_back(static_cast<TPathElement*>(e)->GetAsString());
  }
  return out;
}

void TLayerScript::FreeAll() {
  // The reference is dropped before the base class frees the children, the option list among them.
  options_ = nullptr;
  Description.clear();
  TRectEntity::FreeAll();
}

// Replaces the layer's paths by what its description matches, so it can be run again with another
// directory. With "D:\map\" as data directory, "roads.shp" becomes "D:\map\roads.shp" without a
// look at the disk, "sub\*.shp" lists "D:\map\sub\", and "+*.shp" walks "D:\map\" with its
// subfolders.
void TLayerScript::ExpandPaths(const std::string& dataDirectory) {
  const std::string kind = GetKind();
  // The description of an ELEMENT layer is a class name, which must not be looked up as a file.
  if (kind == "ELEMENT") return;
  ClearPaths();
  if (Description.empty()) return;
  const bool intoDirs = GetGoIntoDirs();
  const std::string pattern = intoDirs ? Description.substr(1) : Description;
  std::string dir, name;
  SplitPath(pattern, dir, name);
  // A pattern of a format that reads folders (blocks) matches folders.
  const int mask = Readers().ReadsFolders(kind, UpperCase(ExtensionOf(name))) ? kDirAttribute : kFileAttributes;
  auto resolveDir = [&]() -> std::string {
    if (dir.empty()) return dataDirectory;
    if (!IsAbsolutePath(dir)) return UnderFolder(dataDirectory, dir);
    return dir;
  };
  std::vector<std::string> paths;
  if (intoDirs) {
    paths = SurfDirectory(resolveDir(), name, mask);
  } else if (!dir.empty() && IsAbsolutePath(dir)) {
    // An absolute description is passed on as written, even with wildcards in its name; the folder
    // is not listed here.
    paths.push_back(Description);
  } else if (name.find('*') == std::string::npos) {
    paths.push_back(UnderFolder(dataDirectory, dir.empty() ? name : Description));
  } else {
    paths = ListDirectory(resolveDir(), name, mask);
  }
  for (const std::string& p : paths) SetNextElement(TPathElement::CreateNamed("PATH", p));
}

// ---------------------------------------------------------------------------
// TModelScript

TLayerScript* TModelScript::AddLayer(std::string_view kind, std::string_view description) {
  auto* layer = new TLayerScript();
  layer->SetName(kind);
  layer->Description = description;
  SetNextElement(layer);
  // Makes the new layer the target of the AddOption calls that follow.
  current_ = layer;
  return layer;
}

void TModelScript::AddOption(std::string_view name, std::string_view value) {
  // An option that comes before any layer has nowhere to go and is dropped.
  if (TLayerScript* layer = current_.get()) layer->AddOption(TStringElement::CreateNamed(name, value));
}

void TModelScript::AddLine(std::string_view kind, std::string_view text) {
  for (std::string_view k : kLayerKinds)
    if (kind == k) {
      AddLayer(kind, text);
      return;
    }
  if (IsOptionName(kind)) AddOption(kind, text);
}

// Gives null for an index out of range and for a child that is not a layer, so callers that loop
// over GetCount must test the result.
TLayerScript* TModelScript::Layer(int index) const {
  TElement* e = (index >= 0 && index < GetCount()) ? GetElement(index) : nullptr;
  return e ? e->As<TLayerScript>() : nullptr;
}

void TModelScript::ExpandAll(const std::string& dataDirectory) {
  for (int i = 0; i < GetCount(); ++i)
    if (TLayerScript* layer = Layer(i)) layer->ExpandPaths(dataDirectory);
}

// ---------------------------------------------------------------------------
// TModelScriptCreator

void TModelScriptCreator::SetNextLayer(const std::string& line) {
  std::string name, value;
  if (!SplitNameValue(line, name, value) || name.empty()) return;
  // The kind is stored in upper case because later code compares it exactly, for instance with
  // "ELEMENT". Option names keep the case they came in.
  const std::string upper = AsciiUpperCase(name);
  for (std::string_view k : kCreatorKinds)
    if (upper == k) {
      // The script is made by the first layer line, so input without one leaves script_ empty and
      // DoIt gives no output. Lines that are neither layer nor option are dropped silently;
      // CheckLayerLines is what names them.
      if (!script_.get()) script_ = new TModelScript();
      script_.get()->AddLayer(upper, value);
      return;
    }
  if (IsOptionName(name)) SetNextLayerProperty(line);
}

void TModelScriptCreator::SetNextLayerProperty(const std::string& line) {
  std::string name, value;
  if (!SplitNameValue(line, name, value) || name.empty()) return;
  if (script_.get()) script_.get()->AddOption(name, value);
}

void TModelScriptCreator::SetLayers(TStringListElement* list) {
  if (!list) return;
  // Each item is put back together as a line so that lists and the NextLayer property share one
  // parser. An item without a name becomes "=value", which the empty-name test turns away.
  for (int i = 0; i < list->GetCount(); ++i) SetNextLayer(list->GetItemName(i) + "=" + list->GetValue(i));
}

void TModelScriptCreator::DoIt() {
  if (TElement* in = GetInput(); in && in->Is<TStringListElement>()) SetLayers(static_cast<TStringListElement*>(in));
  TModelScript* script = script_.get();
  if (!script) return;
  // A failure while expanding does not lose the script: it is still handed out, with the layers
  // after the failing one left unexpanded.
  try {
    std::string dir = DataDirectory;
    script->ExpandAll(dir.empty() ? dir : AddBackslash(dir));
  } catch (const std::exception&) {
    // The layers expanded so far stay.
  }
  // Letting go here keeps Destroying from freeing a script that is now the output, and makes the
  // next run start a new one.
  script_ = nullptr;
  SetOutput(script);
}

void TModelScriptCreator::Destroying() {
  // Only a script that was collected but not yet handed out by DoIt is still held here.
  if (TModelScript* script = script_.get()) {
    script_ = nullptr;
    script->Free();
  }
  TTool::Destroying();
}

// ---------------------------------------------------------------------------
// TStringListFromModelScript

void TStringListFromModelScript::DoIt() {
  TElement* in = GetInput();
  if (!in || !in->Is<TModelScript>()) return;
  auto* script = static_cast<TModelScript*>(in);
  auto* out = new TStringListElement();
  for (int i = 0; i < script->GetCount(); ++i) {
    TLayerScript* layer = script->Layer(i);
    if (!layer) continue;
    out->AddValue(layer->GetKind(), layer->Description);
    if (TPropertyList* options = layer->GetOptions())
      for (int j = 0; j < options->GetCount(); ++j) {
        TElement* e = options->GetElement(j);
        // Compares the class itself, so options held in classes derived from TStringElement are
        // not written.
        if (e && &e->ClassType() == &TStringElement::StaticClass())
          out->AddValue(e->GetName(), static_cast<TStringElement*>(e)->GetAsString());
      }
  }
  SetOutput(out);
}

// ---------------------------------------------------------------------------
// Checking layer lines

namespace {

bool IsCreatorKind(std::string_view upperName) {
  return std::find(std::begin(kCreatorKinds), std::end(kCreatorKinds), upperName) != std::end(kCreatorKinds);
}

// "ARE=path" for a path whose extension names its kind; empty otherwise.
std::string SuggestedLine(const std::string& path) {
  std::string dir, name;
  SplitPath(path, dir, name);
  const std::string kind = Readers().KindOfExtension(AsciiUpperCase(ExtensionOf(name)));
  // FILE says nothing about what the file holds, so it is no use as a suggestion.
  if (kind.empty() || kind == "FILE") return {};
  return kind + "=" + path;
}

std::string KindAdvice(const std::string& path) {
  const std::string line = SuggestedLine(path);
  const std::string kinds = "ARE (plochy), LIN (linie), PNT (body), TXT (texty) nebo RAS (rastr)";
  if (line.empty()) return "řádek začíná druhem vrstvy " + kinds + " a znakem „=“.";
  return "řádek začíná druhem vrstvy " + kinds + " a znakem „=“, například „" + line + "“.";
}

bool HasWildcard(std::string_view path) { return path.find_first_of("*?") != std::string_view::npos; }

}  // namespace

// Row numbers count from 1 and include blank rows, so they match the grid. For "@COLOR=5",
// "ARE=a.shp" and "foo=x", row 1 is refused because no layer precedes it, row 2 is accepted and
// row 3 is refused as an unknown kind.
LayerLinesCheck CheckLayerLines(const TStringListElement& lines) {
  LayerLinesCheck out;
  bool anyLayer = false;
  for (int i = 0; i < lines.GetCount(); ++i) {
    TElement* item = lines.GetElement(i);
    const bool named = item && item->IsNameStored();
    const std::string name = named ? item->GetName() : std::string();
    const std::string value = lines.GetValue(i);
    std::string line = named ? name + "=" + value : value;
    if (TrimSpaces(line).empty()) continue;
    // Captures line by reference, so a correction made to it before the call, as for the bare kind
    // below, appears in the refusal.
    const auto refuse = [&](std::string reason) { out.refused.push_back({i + 1, line, std::move(reason)}); };
    if (name.empty() && IsCreatorKind(AsciiUpperCase(TrimSpaces(value)))) {
      // "ARE=" comes as the bare kind: the list keeps no empty value.
      line = TrimSpaces(value) + "=";
      refuse("za „=“ chybí soubor nebo složka vrstvy.");
    } else if (name.empty()) {
      refuse("chybí druh vrstvy: " + KindAdvice(TrimSpaces(line)));
    } else if (IsCreatorKind(AsciiUpperCase(name))) {
      if (TrimSpaces(value).empty())
        refuse("za „=“ chybí soubor nebo složka vrstvy.");
      else {
        out.layerRows.push_back(i + 1);
        // Set only by an accepted layer, so an option after a refused first layer is refused as
        // well.
        anyLayer = true;
      }
    } else if (IsOptionName(name)) {
      if (!anyLayer) refuse("volba nepatří k žádné vrstvě: patří pod řádek vrstvy, jíž se týká.");
    } else {
      refuse("„" + name + "“ není druh vrstvy: " + KindAdvice(value));
    }
  }
  return out;
}

namespace {
// What a layer of the kind holds, in the user's words.
std::string KindWords(std::string_view kind) {
  if (kind == "ARE") return "plochy";
  if (kind == "LIN") return "linie";
  if (kind == "PNT") return "body";
  return std::string(kind);
}
}  // namespace

// An empty answer means there is nothing to complain about. The checks go from coarse to fine: no
// path at all, a path that does not exist, then files that all hold another kind.
std::string MissingLayerSource(const TLayerScript& layer) {
  const std::string kind = layer.GetKind();
  if (kind == "ELEMENT") return {};
  const std::vector<std::string> paths = layer.PathList();
  if (paths.empty()) return "souboru ani složce „" + layer.Description + "“ nic neodpovídá.";
  for (const std::string& path : paths) {
    std::error_code ec;
    // Paths with wildcards are not tested, since ExpandPaths can leave an absolute pattern as it
    // was written and no file bears that name.
    if (!HasWildcard(path) && !fs::exists(ResolvePath(path), ec)) return "soubor ani složka „" + path + "“ neexistuje.";
  }
  // A reader takes only the records of its layer's kind: a layer whose every
  // file holds another kind stays empty.
  std::string held;
  for (const std::string& path : paths) {
    const std::string k = HasWildcard(path) ? std::string() : Readers().HeldKind(kind, path);
    // One path with the right kind, or with a kind that cannot be told, is enough to stay silent.
    // A LIN layer over two ARE files is reported; over one ARE and one LIN file it is not.
    if (k.empty() || k == kind) return {};
    if (held.empty()) held = k;
  }
  // The loop got past every path, so held is the kind of the first one and belongs to the file
  // named here.
  return "soubor „" + fs::path(paths.front()).filename().string() + "“ obsahuje " + KindWords(held) + ", řádek " +
         kind + "= žádá " + KindWords(kind) + "; změňte začátek řádku na " + held + "=.";
}

void RegisterModelScriptModule() {
  // Repeated calls do nothing, so each module that needs these classes may call this.
  static bool done = false;
  if (done) return;
  done = true;
  for (const ElementClass* c : {&TLayerScript::StaticClass(), &TModelScript::StaticClass(),
                                &TModelScriptCreator::StaticClass(), &TStringListFromModelScript::StaticClass()})
    RegisterElementClass(*c);
}

}  // namespace sulka
