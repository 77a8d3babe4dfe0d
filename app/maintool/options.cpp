/*
 * Publishes the application's settings as named properties and carries them between the options
 * object and an INI file. ReadOptionsFile and WriteOptionsFile walk the property table by index,
 * so a property added to the TOptions builder is loaded and saved without further code. Loading
 * assigns through the properties' setters, which also push some values into process-wide state:
 * the service folder, the palette, the code page and several switches. The main window's place
 * goes through its own pair of functions and its own section, and there failures are swallowed.
 */
#include "app/maintool/options.h"
#include "app/maintool/maintool.h"
#include "core/elements/classbuilder.h"

#include "core/base/appsettings.h"
#include "core/base/numtext.h"
#include "core/base/paths.h"
#include "core/elements/propertytext.h"
#include "core/files/inifile.h"
#include "core/tools/world.h"
#include "render/drawing/colorpalette.h"
#include "render/drawing/strokefont.h"

namespace sulka {

namespace {
// Four names for the four values 0 to 3 that SetCodePageOrd lets through its mask v & 3. A fifth
// name would need a wider mask there: 4 & 3 is 0, so it would select the first entry.
const EnumType& CodePageType() {
  static const EnumType t{"TCodePage", {"cpIBM", "cpLatin2", "cpKamenickych", "cpWindows"}};
  return t;
}
// Shared by reading and writing. Changing it makes the keys of existing files count as missing,
// and the options then keep their current values.
constexpr std::string_view kSection = "Options";
}  // namespace

SULKA_DEFINE_CLASS(TBaseOptions, "T_MainTool") {}

// The quoted name is also the key in the options file, so a renamed property no longer finds the
// value stored under its old key. Entries that name a member twice are plain storage; those with a
// setter run code on each assignment.
SULKA_DEFINE_CLASS(TOptions, "T_MainTool") {
  using C = TOptions;
  b.String<&C::StartScript, &C::StartScript>("StartScript");
  b.String<&C::EndScript, &C::EndScript>("EndScript");
  b.String<&C::ImportScript, &C::ImportScript>("ImportScript");
  b.String<&C::ImportSkupinParcelScript, &C::ImportSkupinParcelScript>("ImportSkupinParcelScript");
  b.String<&C::ImportParcelScript, &C::ImportParcelScript>("ImportParcelScript");
  b.String<&C::ImportREVScript, &C::ImportREVScript>("ImportREVScript");
  b.String<&C::ImportZAKScript, &C::ImportZAKScript>("ImportZAKScript");
  b.String<&C::ImportDETScript, &C::ImportDETScript>("ImportDETScript");
  b.String<&C::ImportDetLinesScript, &C::ImportDetLinesScript>("ImportDetLinesScript");
  b.String<&C::ImportSLUScript, &C::ImportSLUScript>("ImportSLUScript");
  b.String<&C::ImportSRFScript, &C::ImportSRFScript>("ImportSRFScript");
  b.String<&C::ImportTEZScript, &C::ImportTEZScript>("ImportTEZScript");
  b.String<&C::ExportParScript, &C::ExportParScript>("ExportParScript");
  b.String<&C::ExportSKPScript, &C::ExportSKPScript>("ExportSKPScript");
  b.String<&C::ExportZAKScript, &C::ExportZAKScript>("ExportZAKScript");
  b.String<&C::ExportDETScript, &C::ExportDETScript>("ExportDETScript");
  b.String<&C::ExportSLUScript, &C::ExportSLUScript>("ExportSLUScript");
  b.String<&C::ExportSRFScript, &C::ExportSRFScript>("ExportSRFScript");
  b.String<&C::ExportTEZScript, &C::ExportTEZScript>("ExportTEZScript");
  b.String<&C::ExportScript, &C::ExportScript>("ExportScript");
  b.String<&C::EditorScript, &C::EditorScript>("EditorScript");
  b.String<&C::EditorDataScript, &C::EditorDataScript>("EditorDataScript");
  b.String<&C::ExportControlDirectory, &C::ExportControlDirectory>("ExportControlDirectory");
  b.String<&C::GetServiceDirectory, &C::SetServiceDirectory>("ServiceDirectory");
  b.String<&C::DataDirectory, &C::DataDirectory>("DataDirectory");
  b.String<&C::ScriptDirectory, &C::ScriptDirectory>("ScriptDirectory");
  b.String<&C::TemplateDirectory, &C::TemplateDirectory>("TemplateDirectory");
  b.String<&C::GetProjectDirectory, &C::SetProjectDirectory>("ProjectDirectory");
  b.String<&C::GetPaletteFile, &C::SetPaletteFile>("PaletteFile");
  b.String<&C::ProjectFile, &C::ProjectFile>("ProjectFile");
  b.Boolean<&C::DontViewProjectIntroDialog, &C::DontViewProjectIntroDialog>("DontViewProjectIntroDialog");
  b.Boolean<&C::AutoOpenLastProject, &C::AutoOpenLastProject>("AutoOpenLastProject");
  b.Boolean<&C::EditorOn, &C::EditorOn>("EditorOn");
  b.Boolean<&C::NewEditor, &C::NewEditor>("NewEditor");
  b.Boolean<&C::NewVersion, &C::NewVersion>("NewVersion");
  b.Boolean<&C::AutoSave, &C::AutoSave>("AutoSave");
  b.Integer<&C::AutoSaveInterval, &C::AutoSaveInterval>("AutoSaveInterval");
  b.Boolean<&C::GetRASTER, &C::SetRASTER>("RASTER");
  // Read straight from the field but written through SetLOG, so that switching it on can reach the
  // main tool.
  b.Boolean<&C::LOG, &C::SetLOG>("LOG");
  // Goes through the ordinal accessors, which convert between TCodePage and the integer an enum
  // property works with.
  b.Enum<&C::GetCodePageOrd, &C::SetCodePageOrd>("CodePage", CodePageType());
  b.String<&C::HelpScript, &C::HelpScript>("HelpScript");
  b.Boolean<&C::GetBDETransLiterate, &C::SetBDETransLiterate>("BDETransLiterate");
  b.Boolean<&C::GetNo_BDE, &C::SetNo_BDE>("No_BDE");
  b.Boolean<&C::GetSHP_AsMavel, &C::SetSHP_AsMavel>("SHP_AsMavel");
}

void RegisterOptionsModule() {
  // The options are made by the main tool, never by name: the classes have
  // records (scripts walk their properties) but stay out of the catalogue.
  (void)TOptions::StaticClass();
}

// The full qualification is needed: inside the class the plain name finds this member first, not
// the namespace function that sets the process-wide folder.
void TOptions::SetServiceDirectory(const std::string& v) {
  serviceDirectory_ = v;
  ::sulka::SetServiceDirectory(std::string_view(v));
}

// Expanded on assignment, so the getter and a later WriteOptionsFile give the expanded path, not
// the text that was set.
void TOptions::SetProjectDirectory(const std::string& v) { projectDirectory_ = ExpandPath(v); }

std::string TOptions::GetPaletteFile() const { return PaletteFileName(); }

void TOptions::SetPaletteFile(const std::string& v) { SetPaletteFileOption(v); }

// The field serves the getters, the call applies the page to the process. The initial cpIBM of the
// field does not pass through here, so the process page is untouched until the first assignment.
void TOptions::SetCodePage(TCodePage cp) {
  codePage_ = cp;
  SetProcessCodePage(cp);
}

// These four pairs only forward to process-wide switches, so two TOptions objects show and change
// the same values.
bool TOptions::GetRASTER() const { return RasterEnabled(); }
void TOptions::SetRASTER(bool v) { SetRasterEnabled(v); }
bool TOptions::GetBDETransLiterate() const { return BdeTransliterate(); }
void TOptions::SetBDETransLiterate(bool v) { SetBdeTransliterate(v); }
bool TOptions::GetNo_BDE() const { return NoBde(); }
void TOptions::SetNo_BDE(bool v) { SetNoBde(v); }
bool TOptions::GetSHP_AsMavel() const { return ShpAsMavel(); }
void TOptions::SetSHP_AsMavel(bool v) { SetShpAsMavel(v); }

namespace {
// The options are the properties after those of the container base.
int FirstOptionIndex(const TElement* options) { return GetPropIndexByName(options, "LastIndex") + 1; }
}  // namespace

void ReadOptionsFile(TElement* options, std::string_view fileName) {
  if (!options) return;
  IniFile ini(fileName);
  const int count = GetPropCount(options);
  // Starts one past "LastIndex", which leaves the inherited container properties out of the file.
  // If that one had index 5, the first option would be 6.
  for (int i = FirstOptionIndex(options); i < count; ++i) {
    // The current value serves as the default. A missing key therefore assigns the option its own
    // text again, and its setter still runs.
    const std::string def = GetPropTextByIndex(options, i);
    SetPropTextByIndex(options, i, ini.ReadString(kSection, GetPropNameByIndex(options, i), def));
  }
}

void WriteOptionsFile(TElement* options, std::string_view fileName) {
  if (!options) return;
  IniFile ini(fileName);
  const int count = GetPropCount(options);
  for (int i = FirstOptionIndex(options); i < count; ++i)
    ini.WriteString(kSection, GetPropNameByIndex(options, i), GetPropTextByIndex(options, i));
  // Saved once, after the last option, and outside any try block, so a failure reaches the caller,
  // unlike in WriteFormPlace.
  ini.Save();
}

FormPlace ReadFormPlace(std::string_view fileName, FormPlace current) {
  try {
    IniFile ini(fileName);
    // Parses into a local and assigns only when the key exists and its text is a number. Each key
    // falls back by itself: with Left=40 and Top=abc, Left becomes 40 and Top keeps the given
    // value.
    auto read = [&](std::string_view key, int32_t& v) {
      std::string text;
      int32_t n = 0;
      if (ini.ReadValue("MainForm", key, text) && TryStrToInt(text, n)) v = n;
    };
    read("Left", current.Left);
    read("Top", current.Top);
    read("Width", current.Width);
    read("Height", current.Height);
  } catch (...) {
    // A window place that cannot be read leaves the window where it is.
  }
  // After an exception this still returns the values read before it; the rest are those passed in.
  return current;
}

void WriteFormPlace(std::string_view fileName, const FormPlace& place) {
  try {
    IniFile ini(fileName);
    ini.WriteString("MainForm", "Left", IntToStr(place.Left));
    ini.WriteString("MainForm", "Top", IntToStr(place.Top));
    ini.WriteString("MainForm", "Width", IntToStr(place.Width));
    ini.WriteString("MainForm", "Height", IntToStr(place.Height));
    ini.Save();
  } catch (...) {
    // A place that cannot be saved is only lost for the next start.
  }
}

void TOptions::SetLOG(bool v) {
  const bool was = LOG;
  // Stored before the main tool is told, so LogSwitchedOn already finds LOG true.
  LOG = v;
  // Only the change from off to on goes further; setting true twice notifies once.
  if (!v || was) return;
  TWorld* world = World();
  auto* main = world && world->GetMainTool() ? world->GetMainTool()->As<TMainTool>() : nullptr;
  // Options that are not the main tool's own, such as an object filled separately, must not start
  // its log.
  if (main && main->GetOptions() == this) main->LogSwitchedOn();
}

}  // namespace sulka
