#pragma once
// Map sheets from templates. The template generator builds a print desktop
// from a template file (sections naming element classes, keyword lines
// setting their properties) and its ".MSI" companion; the sheet filler
// places that desktop on one map sheet, points the target view at it,
// builds the views' models and fills the collar from a collar file
// (".M3C" or ".MSC"), a small assignment language run by TMSCInterpret.
//
// Templates and collar files come with data, so what they may do is
// limited to an allow-list: they create only drawing classes (desktops,
// views, texts, frames, interprets and what model scripts may create), set
// only plain value properties that name no file, folder or action, and run
// only interprets, sheet fillers and the text dialogs registered with
// AllowSheetTool. Nothing they name saves, runs a script or touches the
// file system beyond reading templates and map data.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/tools/tool.h"
#include "platform/services.h"

namespace sulka {

class ElementClass;
class TDesktop;
class TEntity;
class TMapSpace;

// Whether a template section may create an element of the class.
bool IsSheetCreatableClass(const ElementClass& cls);
// Whether a template keyword or a collar line may set the property.
bool IsSheetSettableProperty(const TElement* e, std::string_view name);
// Whether a collar line may run the tool class.
bool IsSheetRunnableTool(const ElementClass& cls);
// Tools of higher libraries (the text dialogs) that collar lines may run.
void AllowSheetTool(const ElementClass& cls);

// The question step's dialog: offers the texts of the container (text
// elements) to the user. Installed by the library that holds the dialog;
// without one the texts stay as they are.
using VariableTextAsker = void (*)(TEntity* texts);
struct VariableTextService {
  using Value = VariableTextAsker;
  static constexpr std::string_view kName = "VariableText";
};

class TMSTemplateGenerator : public TTechnology {
  SULKA_CLASS(TMSTemplateGenerator, TTechnology)
 public:
  TMSTemplateGenerator() = default;
  double DeltaX = 0;
  double DeltaY = 0;
  const std::string& GetTemplateFile() const { return templateFile_; }
  void SetTemplateFile(std::string_view path) { templateFile_ = path; }

  void DoIt() override;

 private:
  void ApplyCompanion(TDesktop* desktop);
  std::string templateFile_;
};

class TMapSheetFiller : public TTool {
  SULKA_CLASS(TMapSheetFiller, TTool)
 public:
  TMapSheetFiller() = default;
  bool FillGraphics = false;
  TMapSpace* GetSheet() const;
  std::string Parameter(std::string_view name) const;
  // A sheet replaces the sheet; a string element is a named parameter.
  void SetInput(TElement* e) override;
  void DoIt() override;

 private:
  ElementRef<TMapSpace> sheet_;
  std::string template_;
};

class TMapCreator : public TTool {
  SULKA_CLASS(TMapCreator, TTool)
 public:
  TMapCreator() = default;
  TMapSpace* GetMapSpace() const;
  void SetMapSpace(TMapSpace* sheet);
  std::string DataDirectory;
  std::string TemplateName;
  bool FillGraphics = true;
  void DoIt() override;
};

// Runs a collar file (named by the tool's name) on the desktop it gets as input.
class TMSCInterpret : public TTool {
  SULKA_CLASS(TMSCInterpret, TTool)
 public:
  TMSCInterpret() = default;
  void DoIt() override;
  // One statement; raises on failure (the caller adds file and line).
  void RunLine(TDesktop* desktop, const std::string& line);
  void QueryTexts(TDesktop* desktop);
};

void RegisterMapSheetTemplateModule();

}  // namespace sulka
