#pragma once
// What the forest-plan XML writers share: the point text of the format,
// angles and the stand-group symbol as the format has them, the filling of
// a declared element's attributes from a record or a map feature, and the
// geometry inside the "_OBRAZ" elements, written line by line through the
// saver's indentation.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sulka {

class TElement;
class TEntity;
class TStringElement;
class TGeometry;
class TTool;
class TXMLSaver;
class TDTDModelElement;

// "|model Y|$|model X|", six decimals each, a point as the separator.
std::string PlanPointText(double x, double y);
// An angle in radians into [0, 2π), two decimals: −π/2 gives "4.71", 7 "0.72".
std::string PlanAngleText(double radians);
// The symbol code of a stand group from its storeys (age VEK, stocking ZAKM)
// in storey order.
int32_t StandGroupSymbolCode(const std::vector<std::pair<int32_t, int32_t>>& storeys);

// A stand group's designation as the file has it: without blanks and
// without the zeros that pad its number (" 1 a" gives "1a", "01" gives "1";
// "10" and "0" stay).
std::string PlanStandGroupText(std::string_view value);
// Every declared attribute of the element from the record: a property
// named after the attribute with "_xml" first, then the attribute's own
// name; an attribute without either keeps its value. "PSK" as above,
// numbers with a decimal comma get a point.
// With plans, the property each attribute reads is found once per element
// and record class and kept there (a forest record's properties are its
// class's): a run fills hundreds of thousands of elements of a few kinds.
class RecordFillPlans;
void FillFromRecord(TDTDModelElement* e, const TElement& record, RecordFillPlans* plans = nullptr);

class RecordFillPlans {
 public:
  void Clear() { plans_.clear(); }

 private:
  friend void FillFromRecord(TDTDModelElement* e, const TElement& record, RecordFillPlans* plans);
  struct Attribute {
    int property = -1;  // none: the attribute keeps its value
    bool number = false;
    bool group = false;  // "PSK"
    const TElement* item = nullptr;  // the list's item when the plan was made
    TStringElement* text = nullptr;  // the same as a text
    std::string name;                // its name then
  };
  std::map<std::pair<const void*, const void*>, std::vector<Attribute>> plans_;
};
// Every declared attribute of the element from the map feature, emptied
// first; layer is the value of "L_" (the layer being written, without "@").
void FillFromFeature(TDTDModelElement* e, const TElement& feature, std::string_view layer);
// The state-forest insertion's simpler rules: emptied first, "<E>_ZNACKA"
// from Znacka, "<E>_UHELZN" from Angle and PARVYM with a point for a comma,
// every other attribute from the property of its name.
void FillFromFeatureByName(TDTDModelElement* e, const TElement& feature);

// The features of a layer as elements, each with its geometry element.
enum class PlanFeatureKind { Any, Point, Line, Area };
struct PlanFeatureLayer {
  std::string element;                       // "CES", "KLO" ...
  PlanFeatureKind kind = PlanFeatureKind::Any;
  int32_t group = 0;                         // the feature kind (Group); 0 or less: every one
  // The insertion's rules: only "<E>_OBRAZ" as the geometry element,
  // areas always inside MP, lines inside ML, attributes by name.
  bool insertion = false;
  std::string layer;                         // the value of "L_"
  // Called after the attributes are filled (the default line attributes).
  std::function<void(TDTDModelElement&, const TElement&)> adjust;
};
// The elements written; none when the DTD does not declare the element or
// its geometry element. A fault of the DTD or geometry leaves Error 1.
int64_t WritePlanFeatures(TXMLSaver& saver, TEntity* source, const PlanFeatureLayer& how);

// Runs a script of a state-forest step through the main tool with the tool
// as the sender (the script finds the tool as the main tool's ScriptSender)
// and lets it finish; the work goes on after it. A script that freed the
// tool ends the work with an exception (the tool is no longer touched; the
// file it was writing is discarded with it, the old one stays).
void RunPlanStep(TTool& tool, std::string script);
// Each line of a file's bytes without its end (LF or CR LF), in order; the
// tool's progress follows the position (every 64 KB, pending messages run).
// False from the callback stops the walk and is returned.
bool ForEachPlanLine(TTool& tool, const std::string& bytes, const std::function<bool(std::string_view)>& line);
// The child container of that name (letter case aside); nil when there is
// none or it is no container.
TEntity* PlanWorkChild(TEntity* work, std::string_view name);

// The content of an area's "_OBRAZ" element (the start tag written): MP
// when the element declares it (or always when forceMp), one P per part,
// the outer ring and the holes each as a closed L. False (the saver's
// Error 1) when MP is declared but not an element, or the geometry is not
// an area; nothing is written then.
bool WriteAreaGeometry(TXMLSaver& saver, TDTDModelElement* obraz, const TGeometry* geometry, bool forceMp = false);
// A line's vertices as one L (inside ML when asked); false when it is no line.
bool WriteLineGeometry(TXMLSaver& saver, const TGeometry* geometry, bool insideMl = false);
// A point, or a text's reference point, as one B (inside MB when the
// element declares MB).
bool WritePointGeometry(TXMLSaver& saver, TDTDModelElement* obraz, const TGeometry* geometry);

}  // namespace sulka
