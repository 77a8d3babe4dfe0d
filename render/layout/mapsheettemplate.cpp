/*
 * Builds a print desktop from a text template and fills it for one map sheet. TMapCreator passes
 * its settings to a TMapSheetFiller, which has TMSTemplateGenerator read the template and its .MSI
 * companion, aims a view at the sheet, expands the views' model scripts, builds their models and
 * at last lets TMSCInterpret run the collar file's lines on the finished desktop. Templates and
 * collars may name classes, properties and tools, so each name is held against the allow-list
 * functions before use. Problems are mostly reported and skipped, and an empty output means that
 * no desktop was built.
 */
#include "render/layout/mapsheettemplate.h"

#include <algorithm>
#include <filesystem>

#include "core/base/fileio.h"
#include "core/base/numtext.h"
#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/pathlang.h"
#include "core/elements/propertytext.h"
#include "core/elements/valueelements.h"
#include "core/files/inifile.h"
#include "geometry/mapsheets.h"
#include "platform/ui.h"
#include "render/layout/desktop.h"
#include "render/drawing/interpret.h"
#include "render/models/modelbuilder.h"
#include "render/models/modelscript.h"
#include "render/drawing/paramreader.h"
#include "render/drawing/textmodel.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "T_MapSheetTemplate";

// Templates include templates and collar files run fillers: beyond this
// depth something loops.
constexpr int kMaxNesting = 16;

std::vector<const ElementClass*>& ExtraTools() {
  // Made on the first call, so AllowSheetTool can be used at any moment of program start.
  static std::vector<const ElementClass*> tools;
  return tools;
}


// The templates being generated on this thread, to catch one that
// includes itself, directly or through others.
thread_local std::vector<std::string> tActiveTemplates;
// Counts the fillers running on this thread. The list of active templates cannot do this, as a
// template has left it by the time its collar runs.
thread_local int tFillDepth = 0;

std::string CanonicalPath(const std::string& path) {
  std::error_code ec;
  // Two spellings of one file must compare equal in the list of active templates. The weak form
  // also accepts a path whose end does not exist; on an error the resolved path has to do.
  std::filesystem::path p = std::filesystem::weakly_canonical(ResolvePath(path), ec);
  return ec ? ResolvePath(path) : p.string();
}

bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(ResolvePath(path), ec);
}

std::string WithExtension(const std::string& path, std::string_view ext) {
  const size_t slash = path.find_last_of("\\/");
  const size_t dot = path.rfind('.');
  // A dot counts as the start of an extension only behind the last slash: "a.b/sheet" with ".MSI"
  // gives "a.b/sheet.MSI", while "a.b/sheet.txt" gives the same name with its extension replaced.
  const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExt ? path.substr(0, dot) : path) + std::string(ext);
}

const ElementClass* ClassByName(const std::string& name) {
  if (name.empty()) return nullptr;
  // The name as written wins; after that it is tried with the class prefix, so "Text" finds TText.
  if (const ElementClass* c = FindElementClass(name)) return c;
  return FindElementClass("T" + name);
}

// An included template named without a folder, or relative, is looked for
// beside the including one first.
std::string IncludedPath(const std::string& includer, const std::string& name) {
  // Empty and absolute names pass unchanged. For the includer "sheets/a.txt" the name "b.txt"
  // becomes "sheets/b.txt" if that file exists, and otherwise stays "b.txt".
  if (name.empty() || !IsRelativePath(name)) return name;
  const size_t slash = includer.find_last_of("\\/");
  if (slash != std::string::npos) {
    const std::string beside = includer.substr(0, slash + 1) + name;
    if (FileExists(beside)) return beside;
  }
  return name;
}

void Move(TElement* e, double dx, double dy) {
  if (auto* r = e ? e->As<TRectEntity>() : nullptr) {
    if (dx != 0) r->SetDeltaX(dx);
    if (dy != 0) r->SetDeltaY(dy);
  }
}

// One keyword of a template or a companion file. A view takes keywords it
// has no property for as lines of its model script.
void ApplyProperty(TElement* e, const std::string& key, const std::string& value) {
  const std::string cls = e->ClassName();
  const bool isProperty = e->ClassType().FindProp(key) != nullptr;
  // Just names that are no property at all reach the model script. A real property that is not
  // allowed is reported below, for a view as well.
  if (!isProperty) {
    if (auto* view = e->As<TView>()) {
      view->GetModelScript()->AddLine(key, value);
      return;
    }
    Report(cls + ": Neregistrovaná vlastnost " + key);
    return;
  }
  if (!IsSheetSettableProperty(e, key)) {
    Report(cls + ": Nepovolená vlastnost " + key);
    return;
  }
  // A bad value costs this one property; the rest of the element is still read.
  try {
    SetPropTextByName(e, key, value);
  } catch (const std::exception&) {
    Report(cls + ": Chyba nastavení\r" + key + " <- " + value);
  }
}

// Every view of the desktop and of the desktops inside it.
void CollectViews(TEntity* desktop, std::vector<TView*>& views, int depth = 0) {
  // Depths 0 to 16 are visited, so views nested deeper than 17 desktops are left out.
  if (!desktop || depth > kMaxNesting) return;
  for (int i = 0; i < desktop->GetCount(); ++i) {
    TElement* e = desktop->GetElement(i);
    if (auto* v = e->As<TView>())
      views.push_back(v);
    else if (auto* d = e->As<TDesktop>())
      CollectViews(d, views, depth + 1);
  }
}

// A failure of one collar line, shown with its file and line number.
class ECollarLine : public Exception {
 public:
  using Exception::Exception;
};

const CharSet& TokenDelimiters() {
  // A dot parts an element's name from its property and a colon ends a prefix. The brackets end a
  // token too, so text such as "f(x): y" stops at the bracket and is not taken for a prefix.
  static const CharSet set("().:");
  return set;
}

}  // namespace

// ---------------------------------------------------------------------------
// The allow-list

bool IsSheetCreatableClass(const ElementClass& cls) {
  // Tested before the permissions below, so that a file-based class stays out even when it also
  // descends from a class allowed there.
  if (cls.InheritsFrom(TFileElement::StaticClass()) || cls.InheritsFrom(TFileBasedEntity::StaticClass()))
    return false;
  return IsScriptCreatableClass(cls) || cls.InheritsFrom(TDrawRectangle::StaticClass()) ||
         cls.InheritsFrom(TText::StaticClass()) || cls.InheritsFrom(TPlainText::StaticClass());
}

bool IsSheetSettableProperty(const TElement* e, std::string_view name) {
  if (!e) return false;
  if (IsScriptSettableProperty(e, name)) return true;
  const PropInfo* p = e->ClassType().FindProp(name);
  if (!p || !p->CanWrite()) return false;
  // The folder a view reads its map data from: reading map data is what a
  // sheet is for, and the filler sets the same.
  if (e->Is<TView>() && SameTextAscii(name, "DataDirectory")) return true;
  // A list of texts from a collar's LIST value.
  if (p->Kind == tkClass && p->CanRead() && p->PropClassFn &&
      p->PropClassFn().InheritsFrom(TStringListElement::StaticClass())) {
    // The words are looked for anywhere in the name and in any case: "Lines" passes, "TextFile" is
    // refused, and so is "Direction" because of its DIR.
    const std::string upper = AsciiUpperCase(name);
    for (std::string_view word : {"FILE", "DIR", "FOLDER", "PATH", "BLOCK", "SAVE", "LOAD"})
      if (upper.find(word) != std::string::npos) return false;
    return true;
  }
  return false;
}

bool IsSheetRunnableTool(const ElementClass& cls) {
  // These three admit their descendants as well, while a tool added through AllowSheetTool is
  // matched as that exact class.
  if (cls.InheritsFrom(TInterpret::StaticClass()) || cls.InheritsFrom(TMapSheetFiller::StaticClass()) ||
      cls.InheritsFrom(TMapCreator::StaticClass()))
    return true;
  for (const ElementClass* c : ExtraTools())
    if (&cls == c) return true;
  return false;
}

void AllowSheetTool(const ElementClass& cls) {
  auto& tools = ExtraTools();
  if (std::find(tools.begin(), tools.end(), &cls) == tools.end()) tools.push_back(&cls);
}


// ---------------------------------------------------------------------------

SULKA_DEFINE_CLASS(TMSTemplateGenerator, kUnit) {
  b.Float<&TMSTemplateGenerator::DeltaX, &TMSTemplateGenerator::DeltaX>("DeltaX");
  b.Float<&TMSTemplateGenerator::DeltaY, &TMSTemplateGenerator::DeltaY>("DeltaY");
}

SULKA_DEFINE_CLASS(TMapSheetFiller, kUnit) {
  b.Boolean<&TMapSheetFiller::FillGraphics, &TMapSheetFiller::FillGraphics>("FillGraphics");
}

SULKA_DEFINE_CLASS(TMapCreator, kUnit) {
  using C = TMapCreator;
  // The sheet has no field of its own: it is kept as the tool's input.
  b.Object<TMapSpace, &C::GetMapSpace, &C::SetMapSpace>("MapSpace");
  b.String<&C::DataDirectory, &C::DataDirectory>("DataDirectory");
  b.String<&C::TemplateName, &C::TemplateName>("TemplateName");
  b.Boolean<&C::FillGraphics, &C::FillGraphics>("FillGraphics");
}

SULKA_DEFINE_CLASS(TMSCInterpret, kUnit) {}

// ---------------------------------------------------------------------------
// Template generator

void TMSTemplateGenerator::DoIt() {
  // Cleared first, so that each early return below leaves no output from an earlier run.
  SetOutput(nullptr);
  if (templateFile_.empty()) return;
  ReportScope reports;
  const std::string canonical = CanonicalPath(templateFile_);
  // Stops a template that is already open further up as well as a seventeenth level of nesting;
  // both get the same message.
  if (std::find(tActiveTemplates.begin(), tActiveTemplates.end(), canonical) != tActiveTemplates.end() ||
      tActiveTemplates.size() >= static_cast<size_t>(kMaxNesting)) {
    Report("Šablona vkládá sama sebe: " + templateFile_);
    return;
  }
  TCteniParametru reader(templateFile_);
  if (!reader.Ok()) return;
  tActiveTemplates.push_back(canonical);
  // Takes the entry off again on every way out, exceptions included. A leftover entry would make
  // the next run of this template look like a loop.
  struct Pop {
    ~Pop() { tActiveTemplates.pop_back(); }
  } pop;

  Owned<TDesktop> desktop;
  TParamItem item;
  bool more = reader.ReadItem(item);
  // At the top of each pass item holds the next unread item. The branches below may therefore
  // continue at once, as the item behind END has been fetched before the class is looked at.
  while (more) {
    if (!item.IsSection) {
      more = reader.ReadItem(item);
      continue;
    }
    const std::string section = item.Text;
    std::vector<std::pair<std::string, std::string>> keywords;
    // Gathers keywords up to END. If the file ends first, more turns false, but the section
    // gathered so far is still handled.
    while ((more = reader.ReadItem(item))) {
      if (item.IsSection) continue;
      if (item.IsValue) keywords.emplace_back(item.Key, item.Text);
      else if (item.Key == "END") break;
    }
    if (more) more = reader.ReadItem(item);

    const ElementClass* cls = ClassByName(section);
    if (!cls) {
      Report("Neregistrovaný element: " + section);
      continue;
    }
    // An included template: only its name and offset are read; the file
    // element itself is never made, its name setter renames files.
    if (cls->InheritsFrom(TDeskTopFile::StaticClass())) {
      // An include before the desktop has nothing to be added to and is skipped.
      if (!desktop) continue;
      std::string file;
      double dx = 0, dy = 0;
      for (const auto& [key, value] : keywords) {
        if (key == "FILENAME") file = value;
        else if (key == "DELTAX") dx = StrToFloatAny(value);
        else if (key == "DELTAY") dy = StrToFloatAny(value);
        else Report(cls->Name + ": Neregistrovaná vlastnost " + key);
      }
      // Made from this object's own class, so a derived generator also reads the included
      // templates with its own kind.
      Owned<TMSTemplateGenerator> nested(static_cast<TMSTemplateGenerator*>(ClassType().Create()));
      nested->SetTemplateFile(IncludedPath(templateFile_, file));
      nested->DeltaX = dx;
      nested->DeltaY = dy;
      nested->DoIt();
      if (TElement* built = nested->GetOutput()) desktop->SetNextElement(built);
      continue;
    }
    // Checked before anything is created, so the constructor of a refused class does not run.
    if (!IsSheetCreatableClass(*cls)) {
      Report("Šablona nesmí vytvářet element třídy " + cls->Name);
      continue;
    }
    try {
      Owned<TElement> e = CreateElementByName(cls->Name);
      if (!e) continue;
      // The first desktop becomes the root of the result. A later desktop section is an ordinary
      // element and is added as a child.
      if (!desktop && e->Is<TDesktop>()) {
        desktop.reset(static_cast<TDesktop*>(e.release()));
        for (const auto& [key, value] : keywords) ApplyProperty(desktop.get(), key, value);
        Move(desktop.get(), DeltaX, DeltaY);
        continue;
      }
      // Elements before the desktop have nowhere to go.
      if (!desktop) continue;
      // Keywords and offset are applied before the element joins the desktop; if something throws
      // here, it is not added.
      for (const auto& [key, value] : keywords) ApplyProperty(e.get(), key, value);
      Move(e.get(), DeltaX, DeltaY);
      desktop->SetNextElement(e.release());
    } catch (const std::exception&) {
      Report("Chyba v načítání elementu " + cls->Name);
    }
  }
  if (!desktop) return;
  ApplyCompanion(desktop.get());
  SetOutput(desktop.release());
}

void TMSTemplateGenerator::ApplyCompanion(TDesktop* desktop) {
  // The companion stands beside the template under the same name: "sheet.txt" goes with
  // "sheet.MSI".
  IniFile msi(WithExtension(templateFile_, ".MSI"));
  if (!msi.FileExists()) return;
  if (msi.SectionExists("INFOVIEW")) {
    auto* view = new TView();
    view->SetName("INFOVIEW");
    desktop->SetNextElement(view);
    for (auto [key, value] : msi.ReadSection("INFOVIEW")) {
      // Keys beginning with these letters are cut to three, so numbered keys such as LIN1 and LIN2
      // both arrive as LIN.
      const std::string head = AsciiUpperCase(Utf8Substr(key, 0, 3));
      if (head == "ARE" || head == "LIN" || head == "PNT") key = head;
      ApplyProperty(view, AsciiUpperCase(key), value);
    }
  }
  for (int i = 0;; ++i) {
    std::string name;
    // Entries count up from ELEMENT0 and the first gap ends the list: with 0, 1 and 3 present,
    // ELEMENT3 is not read.
    if (!msi.ReadValue("REMOVE", "ELEMENT" + IntToStr(i), name) || name.empty()) break;
    for (int j = 0; j < desktop->GetCount(); ++j)
      if (SameTextUpper(desktop->GetElement(j)->GetName(), name)) {
        // Each entry frees the first element of that name, so a name shared by two elements must
        // be listed twice. The INFOVIEW added above can be removed this way too.
        desktop->FreeElement(desktop->GetElement(j));
        break;
      }
  }
}

// ---------------------------------------------------------------------------
// Sheet filler

TMapSpace* TMapSheetFiller::GetSheet() const { return sheet_.get(); }

std::string TMapSheetFiller::Parameter(std::string_view name) const {
  for (int i = 0; i < GetCount(); ++i)
    if (auto* s = GetElement(i)->As<TStringElement>(); s && SameTextAscii(s->GetName(), name))
      return s->GetAsString();
  // A missing parameter reads as empty text, so a filler without TEMPLATE stops quietly at its
  // file check.
  return {};
}

void TMapSheetFiller::SetInput(TElement* e) {
  // Inputs are told apart by class: a map sheet, or null, sets the sheet, a string element sets
  // the parameter of its own name, and other elements are ignored.
  if (!e || e->Is<TMapSpace>()) {
    TMapSpace* old = sheet_.get();
    // Without this, setting the same sheet again would free it and then add it.
    if (old == e) return;
    sheet_ = e ? e->As<TMapSpace>() : nullptr;
    if (old) FreeElement(old);
    if (e) SetNextElement(e);
    return;
  }
  if (auto* param = e->As<TStringElement>()) {
    // An older parameter of the same name goes first, because Parameter returns the first match
    // and would keep giving the old value.
    for (int i = 0; i < GetCount(); ++i)
      if (auto* s = GetElement(i)->As<TStringElement>(); s && s != param && SameTextAscii(s->GetName(), param->GetName())) {
        FreeElement(s);
        break;
      }
    if (IndexOf(param) < 0) SetNextElement(param);
  }
}

void TMapSheetFiller::DoIt() {
  SetOutput(nullptr);
  ReportScope reports;
  // Read again on each run, and the collar's path is derived from it further down.
  template_ = Parameter("TEMPLATE");
  if (!FileExists(template_)) return;
  if (tFillDepth >= kMaxNesting) {
    Report("Příliš mnoho vnořených mapových listů: " + template_);
    return;
  }
  ++tFillDepth;
  // Lowers the count on every way out, including the early returns below.
  struct Depth {
    ~Depth() { --tFillDepth; }
  } depth;

  Owned<TMSTemplateGenerator> generator(new TMSTemplateGenerator());
  generator->SetTemplateFile(template_);
  generator->DoIt();
  TElement* built = generator->GetOutput();
  if (!built) return;
  Owned<TDesktop> desktop(built->As<TDesktop>());
  if (!desktop) {
    // The owner above holds null when the output is no desktop, so the element has to be freed by
    // hand.
    built->Free();
    return;
  }

  if (TMapSpace* sheet = sheet_.get()) {
    desktop->SetDataElement(sheet);
    const double scale = sheet->GetScale();
    TView* target = nullptr;
    // A sheet at 10000 looks for the view SMO10, one at 5000 for SMO5. If that view is missing, or
    // the scale is another, MAIN is used. With none of them the sheet is still set as data, but no
    // view is centred on it.
    if (scale == 10000) target = FindView(desktop.get(), "SMO10");
    else if (scale == 5000) target = FindView(desktop.get(), "SMO5");
    if (!target) target = FindView(desktop.get(), "MAIN");
    if (!target) {
      Report("Pro " + sheet->GetName() + " nebyl nalezen cílový pohled", MsgKind::Information);
    } else {
      target->GetProjection()->SetCenter({sheet->GetCenterX(), sheet->GetCenterY()});
      // A scale given in the template stays; just a view still at 0 takes the sheet's.
      if (scale > 0 && target->GetScale() == 0) target->SetScale(scale);
    }
  }

  std::vector<TView*> views;
  CollectViews(desktop.get(), views);
  const std::string dataDir = Parameter("DATADIR");
  for (TView* view : views) {
    // A view's own folder goes before the DATADIR parameter. If both are empty, the script gets an
    // empty folder, without a backslash added.
    std::string dir = view->DataDirectory.empty() ? dataDir : view->DataDirectory;
    if (TModelScript* script = view->FindModelScript()) script->ExpandAll(dir.empty() ? dir : AddBackslash(dir));
  }

  // With FillGraphics off the desktop comes out with its view placed and its scripts expanded, but
  // without built models or the collar.
  if (FillGraphics) {
    // Models are built after all scripts are expanded and before the collar runs. Views marked
    // ReadAfter are left unbuilt here.
    for (TView* view : views)
      if (!view->ReadAfter) view->BuildModel();
    // The .M3C collar is preferred to the .MSC one. If neither file exists, the interpret returns
    // without changing the desktop.
    std::string collar = WithExtension(template_, ".M3C");
    if (!FileExists(collar)) collar = WithExtension(template_, ".MSC");
    Owned<TMSCInterpret> collarRun(new TMSCInterpret());
    collarRun->SetName(collar);
    collarRun->SetInput(desktop.get());
    collarRun->DoIt();
  }
  SetOutput(desktop.release());
}

// ---------------------------------------------------------------------------
// Map creator

TMapSpace* TMapCreator::GetMapSpace() const {
  TElement* in = GetInput();
  // An input of another class reads as no sheet.
  return in ? in->As<TMapSpace>() : nullptr;
}

void TMapCreator::SetMapSpace(TMapSpace* sheet) { SetInput(sheet); }

void TMapCreator::DoIt() {
  SetOutput(nullptr);
  Owned<TMapSheetFiller> filler(new TMapSheetFiller());
  // The filler sorts its inputs by class and name, so the order of these three calls does not
  // matter. A null sheet is accepted and leaves the desktop without sheet data.
  filler->SetInput(GetMapSpace());
  filler->SetInput(TStringElement::CreateNamed("TEMPLATE", TemplateName));
  filler->SetInput(TStringElement::CreateNamed("DATADIR", DataDirectory));
  filler->FillGraphics = FillGraphics;
  filler->DoIt();
  SetOutput(filler->GetOutput());
}

// ---------------------------------------------------------------------------
// Collar files

void TMSCInterpret::DoIt() {
  TElement* in = GetInput();
  if (!in) return;
  // Set before the file is looked for, so a missing or unreadable collar still hands the desktop
  // on.
  SetOutput(in);
  // The interpret's own name carries the path of the collar file.
  const std::string path = GetName();
  if (!FileExists(path)) return;
  std::vector<std::string> lines;
  try {
    std::string bytes;
    if (!ReadFileBytes(ResolvePath(path), bytes)) return;
    lines = SplitLines(Cp1250ToUtf8(bytes));
  } catch (const std::exception&) {
    return;
  }
  ReportScope reports;
  const int32_t desktopHandle = HandleOf(in);
  for (size_t i = 0; i < lines.size(); ++i) {
    // A line may have run a tool that freed the desktop.
    TElement* e = ElementByHandle(desktopHandle);
    auto* desktop = e ? e->As<TDesktop>() : nullptr;
    if (!desktop) return;
    const std::string& line = lines[i];
    try {
      // A line with an equals sign is an assignment or a tool run. Of the others just QUERYTEXTDLG
      // means something; blank lines and headings fall through.
      if (line.find('=') != std::string::npos)
        RunLine(desktop, line);
      else if (AsciiUpperCase(TrimSpaces(line)) == "QUERYTEXTDLG")
        QueryTexts(desktop);
    } catch (const std::exception& ex) {
      // The error ends this line alone and the loop goes on with the next. Line numbers are shown
      // counting from 1.
      Report("Čtení souboru " + path + "\rChyba na řádku " + IntToStr(static_cast<int64_t>(i) + 1) + ": " +
             ex.what(), MsgKind::Information);
    }
  }
}

void TMSCInterpret::RunLine(TDesktop* desktop, const std::string& line) {
  std::string left, value;
  SplitNameValue(line, left, value);

  bool ask = false, byPath = false, list = false;
  // Peels off prefixes one by one. "!:LIST:Map.Names" sets byPath, then list; the third pass stops
  // at the dot and leaves "Map.Names".
  for (;;) {
    int pos = 1;
    std::string token;
    char32_t delimiter = 0;
    ReadTokenTrim(value, TokenDelimiters(), pos, token, delimiter);
    if (delimiter != U':') break;
    if (token == "?") ask = true;
    else if (token == "!") byPath = true;
    else if (AsciiUpperCase(token) == "LIST") list = true;
    // Anything else is text: a time such as 10:30 keeps all of it.
    else break;
    // The token position counts characters from 1 and Utf8Substr counts from 0, hence the minus
    // one.
    value = TrimSpaces(Utf8Substr(value, static_cast<size_t>(pos - 1)));
  }

  TElement* target = desktop;
  std::string prop = left;
  {
    int pos = 1;
    std::string token;
    char32_t delimiter = 0;
    ReadTokenTrim(left, TokenDelimiters(), pos, token, delimiter);
    // "Title.Text" aims at the desktop's child Title and its property Text; without a dot the
    // desktop itself is the target. Just direct children are searched, and the first of that name
    // is taken.
    if (delimiter == U'.') {
      target = nullptr;
      for (int i = 0; i < desktop->GetCount(); ++i)
        if (SameTextUpper(desktop->GetElement(i)->GetName(), token)) {
          target = desktop->GetElement(i);
          break;
        }
      if (!target) throw ECollarLine("neznámý objekt (" + token + ")");
      prop = TrimSpaces(Utf8Substr(left, static_cast<size_t>(pos - 1)));
    }
  }

  const PropInfo* info = target->ClassType().FindProp(prop);
  // A property of the desktop goes before a tool of the same name: a tool is tried only when the
  // desktop has no such property.
  if (target == desktop && !info) {
    // A tool run: the left side names the tool, the value the element.
    TElement* element = nullptr;
    try {
      element = GetElementByPath(desktop, value);
    } catch (const std::exception&) {
      // A path that fails and one that finds nothing end in the same message below.
      element = nullptr;
    }
    if (!element) throw ECollarLine("neznámý objekt (" + value + ")");
    const ElementClass* cls = ClassByName(left);
    if (!cls || !cls->InheritsFrom(TTool::StaticClass())) throw ECollarLine("neznámá vlastnost (" + left + ")");
    if (!IsSheetRunnableTool(*cls)) throw ECollarLine("nepovolený nástroj (" + left + ")");
    RunToolByName(cls->Name, element);
    return;
  }
  // A named element without this property is passed over without a message, unlike an unknown name
  // on the desktop.
  if (!info) return;
  if (!IsSheetSettableProperty(target, prop)) throw ECollarLine("nepovolená vlastnost (" + prop + ")");

  // LIST takes effect together with "!" alone; without it the value is set as plain text below.
  if (byPath && list) {
    Owned<TStringListElement> texts(new TStringListElement());
    for (const std::string& t : GetTextListByPath(desktop, value)) texts->AddValue("", t);
    SetObjectPropByName(target, prop, texts.get());
    // A property that keeps the list holds it now; one that copied it did not.
    if (!texts->HasNoOwner()) texts.release();
    return;
  }
  std::string text = byPath ? GetTextByPath(desktop, value) : RemoveQuotes(value);
  // The mark goes back in front, so that when the value lands in a TText's Text, a later
  // QUERYTEXTDLG line finds it and asks. "?:Scale" on the right side is stored as "?:Scale" again.
  if (ask) text = "?:" + text;
  SetPropTextByName(target, prop, text);
}

void TMSCInterpret::QueryTexts(TDesktop* desktop) {
  Owned<TOwnerEntity> asked(new TOwnerEntity());
  for (int i = 0; i < desktop->GetCount(); ++i) {
    auto* text = desktop->GetElement(i)->As<TText>();
    if (!text) continue;
    int pos = 1;
    std::string token;
    char32_t delimiter = 0;
    ReadTokenTrim(text->Text, TokenDelimiters(), pos, token, delimiter);
    if (token != "?" || delimiter != U':') continue;
    // The mark is cut off before anyone is asked: "?:Scale" becomes "Scale", and this stays as the
    // text when no asker is installed.
    text->Text = Utf8Substr(text->Text, static_cast<size_t>(pos - 1));
    asked->SetNextElement(text);
  }
  if (VariableTextAsker asker = Services().Get<VariableTextService>(); asker && asked->GetCount() > 0)
    asker(asked.get());
  // The texts stay with the desktop: the temporary list only lets them go.
  while (asked->GetCount() > 0) asked->SetElementToRemove(asked->GetElement(0));
}

void RegisterMapSheetTemplateModule() {
  static bool done = false;
  // Repeated calls do nothing, so the classes are registered once.
  if (done) return;
  done = true;
  RegisterElementClass(TMSTemplateGenerator::StaticClass());
  RegisterElementClass(TMapCreator::StaticClass());
}

}  // namespace sulka
