/*
 * Turns forest-plan records and map features into XML attribute values and geometry lines written
 * through a TXMLSaver. WritePlanFeatures drives the feature path: for the matching children of a
 * layer it picks the geometry element, fills the attributes, lets the caller adjust them, then
 * writes the tags around area, line or point geometry. The DTD model elements are reused from one
 * feature to the next, so one must be filled before its start tag goes out. Separate helpers
 * compute stand-group codes, run step scripts, walk text by lines and find a child layer by name.
 */
#include "forestdata/inventory/xml/planxmlwriting.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <iterator>
#include <cmath>
#include <numbers>

#include <fmt/compile.h>
#include <fmt/format.h>

#include "core/base/exceptions.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/classinfo.h"
#include "core/elements/element.h"
#include "core/elements/message.h"
#include "core/elements/propertytext.h"
#include "core/elements/valueelements.h"
#include "core/tools/tool.h"
#include "forestdata/codelists/base/lesniprvek.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"
#include "script/xml/xmldocument.h"
#include "script/xml/xmltools.h"

namespace sulka {

namespace {

void CommaToPoint(std::string& s) { std::replace(s.begin(), s.end(), ',', '.'); }

// A property the class does not know counts as not float, so its text keeps its commas.
bool IsFloatProperty(const TElement& e, std::string_view name) {
  const PropInfo* p = e.ClassType().FindProp(name);
  return p && p->Kind == tkFloat;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && SameTextAscii(s.substr(0, prefix.size()), prefix);
}

// The angle conversion of a property's text; a text that is no number
// stays as it is, with a point for a comma.
std::string AngleOf(const std::string& text) {
  std::string t = text;
  CommaToPoint(t);
  double a = 0;
  if (!TextToFloat(TrimSpaces(t), a, '.')) return t;
  return PlanAngleText(a);
}

// A coordinate (not negative) with six decimals, as "{:.6f}" writes it.
// Below 2^42 millionths the product with 10^6 is off the exact one by less
// than 2.5e-4 of a millionth, so rounding it gives fmt's digits unless its
// fraction lies near a half; those, and what is larger or no number, go
// through fmt.
void AppendSixDecimals(std::string& out, double v) {
  // A negative product or a NaN fails the range test below and goes to fmt. The limit of 4e12 lies
  // under 2^42, about 4.398e12, where the error bound above holds.
  const double r = v * 1e6;
  if (r >= 0 && r < 4e12) {
    const double whole = std::floor(r);
    const double fraction = r - whole;
    if (std::fabs(fraction - 0.5) > 1e-3) {
      // Rounding is done on the whole count of millionths, so a carry reaches the integer part by
      // itself: 1.9999999 gives 1999999.9, then n = 2000000 and "2.000000".
      const auto n = static_cast<uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
      char digits[24];
      char* end = std::to_chars(digits, digits + sizeof digits, n / 1000000).ptr;
      *end++ = '.';
      uint64_t decimals = n % 1000000;
      // The six places are filled from the right so that leading zeros are kept: n = 12000034
      // leaves decimals = 34 and gives "12.000034".
      for (int i = 5; i >= 0; --i, decimals /= 10) end[i] = static_cast<char>('0' + decimals % 10);
      out.append(digits, end + 6);
      return;
    }
  }
  // fmt's fixed notation knows no locale: the separator is always a point.
  fmt::format_to(std::back_inserter(out), FMT_COMPILE("{:.6f}"), v);
}

// The order is y, then x, and both signs are dropped: x = -600000.5, y = -1100000.25 becomes
// "1100000.250000$600000.500000".
void AppendPlanPoint(std::string& out, double x, double y) {
  AppendSixDecimals(out, std::fabs(y));
  out += '$';
  AppendSixDecimals(out, std::fabs(x));
}

}  // namespace

std::string PlanPointText(double x, double y) {
  std::string out;
  AppendPlanPoint(out, x, y);
  return out;
}

std::string PlanAngleText(double a) {
  constexpr double kFull = 2 * std::numbers::pi;
  const double m = std::fabs(a);
  double r = m - kFull * std::trunc(m / kFull);
  if (a < 0) r = kFull - r;
  return fmt::format("{:.2f}", r);
}

// Computes the symbol code of a stand group from its storeys, given as pairs of age and stocking.
// At most two storeys decide the code: their stocking bands choose the base number and their age
// classes the last digits. No storeys give the plain 10100.
int32_t StandGroupSymbolCode(const std::vector<std::pair<int32_t, int32_t>>& storeys) {
  if (storeys.empty()) return 10100;
  // Bands are named by their lowest stocking: 7 and more, 4 to 6, 1 to 3, and 0 for none.
  auto stocking = [](int32_t z) { return z > 6 ? 7 : z >= 4 ? 4 : z >= 1 ? 1 : 0; };
  // Classes are 20 years wide and end at 8: ages 1 to 20 give 1, 21 gives 2, and from 160 on the
  // cap of 179 gives 8. Age 0 gives class 0.
  auto ageClass = [](int32_t v) { return std::min(v + 19, 179) / 20; };
  auto base = [](int32_t s) { return s > 6 ? 10100 : s >= 4 ? 10000 : s >= 1 ? 20000 : 10100; };
  using Storey = std::pair<int32_t, int32_t>;  // age, stocking
  // For example, a single storey of age 45 and stocking 8 gives 10100 + 64 / 20 = 10103.
  if (storeys.size() == 1) return base(storeys[0].second) + ageClass(storeys[0].first);
  Storey s1 = storeys[0], s2 = storeys[1];
  if (s2.first > s1.first) std::swap(s1, s2);
  // Keeps the two oldest storeys, s1 the older. A new oldest enters through s2 and is swapped up,
  // which moves the former s1 down to second place. On equal ages the storey listed earlier stays.
  for (size_t i = 2; i < storeys.size(); ++i) {
    if (storeys[i].first > s2.first) s2 = storeys[i];
    if (s2.first > s1.first) std::swap(s1, s2);
  }
  // When both of the oldest storeys are thinly stocked, the oldest storey with a stocking of at
  // least 4 takes the second place, so that a denser younger storey still shows in the code.
  if (storeys.size() >= 3 && stocking(s1.second) < 4 && stocking(s2.second) < 4) {
    const Storey* oldest = nullptr;
    for (const Storey& s : storeys)
      if (s.second > 3 && (!oldest || s.first > oldest->first)) oldest = &s;
    if (oldest) s2 = *oldest;
  }
  // From here s1 is the storey of the higher band, no longer the older one. Equal bands swap too,
  // which puts the younger storey first.
  if (stocking(s2.second) >= stocking(s1.second)) std::swap(s1, s2);
  int32_t a1 = ageClass(s1.first), a2 = ageClass(s2.first);
  // Storeys of one age class count as a single one with their stockings added: 3 and 4 make 7, so
  // base 10100. A second storey without stocking adds nothing to the sum.
  if (a1 == a2 || s2.second == 0) return base(s1.second + s2.second) + a1;
  const int32_t c1 = stocking(s1.second), c2 = stocking(s2.second);
  // 25000 remains for a first storey in the band 4 to 6 over a second in the band 1 to 3. Ages 120
  // and 15 with stockings 2 and 5 are swapped by band, giving classes 1 and 6 and the code 25016.
  int32_t b = 25000;
  if (c1 == c2 && c1 >= 4) b = 10000;
  else if (c1 == c2) b = 26000;
  else if (c1 == 7 && c2 == 1) b = 20000;
  else if (c1 == 7) b = 10000;
  // Only under base 10000 does the lower age class always come first. Ages 100 and 30 with
  // stockings 8 and 5 have classes 5 and 2, and give 10 * 2 + 10000 + 5 = 10025.
  if (b == 10000 && a1 > a2) std::swap(a1, a2);
  return 10 * a1 + b + a2;
}

// Spaces are removed wherever they stand, then a zero is dropped only while a digit follows it:
// "007a" becomes "7a", "00" becomes "0" and "0a" is unchanged.
std::string PlanStandGroupText(std::string_view value) {
  std::string out;
  for (char c : value)
    if (c != ' ') out += c;
  // Only the zeros that pad a number: group 10 stays 10 and group 0 stays 0.
  size_t zeros = 0;
  while (zeros + 1 < out.size() && out[zeros] == '0' && out[zeros + 1] >= '0' && out[zeros + 1] <= '9') ++zeros;
  return out.substr(zeros);
}

// Sets the element's attributes from the record's properties of the same name, a property with
// "_xml" appended taking precedence. An attribute without a property keeps the value it had, since
// nothing is cleared here. With plans given, the name lookups for a forest record are done once
// per attribute list and class, and later records go straight to the property indexes.
void FillFromRecord(TDTDModelElement* e, const TElement& record, RecordFillPlans* plans) {
  TStringListElement* attrs = e ? e->AttributesOrNull() : nullptr;
  if (!attrs) return;
  if (plans && record.As<TObecnyLesniPrvek>()) {
    const ElementClass& cls = record.ClassType();
    // The first use of a pair creates an empty plan, which the size comparison below then finds
    // out of date unless the list is empty too.
    std::vector<RecordFillPlans::Attribute>& plan = plans->plans_[{attrs, &cls}];
    const std::vector<TElement*>& items = attrs->Children();
    bool same = plan.size() == items.size();
    // The same items under the same names: an item freed and another made
    // at its address, or one renamed, is planned again.
    for (size_t i = 0; same && i < items.size(); ++i)
      same = plan[i].item == items[i] && (!items[i] || items[i]->GetName() == plan[i].name);
    if (!same) {
      plan.assign(items.size(), {});
      for (int i = 0; i < attrs->GetCount(); ++i) {
        const std::string name = attrs->GetItemName(i);
        RecordFillPlans::Attribute& a = plan[static_cast<size_t>(i)];
        a.property = cls.IndexOfProp(name + "_xml");
        if (a.property < 0) a.property = cls.IndexOfProp(name);
        // The kind is that of the property chosen above, so a text "_xml" form keeps its commas
        // even where the plain property is a float.
        a.number = a.property >= 0 && cls.Props[static_cast<size_t>(a.property)].Kind == tkFloat;
        a.group = name == "PSK";
        a.item = items[static_cast<size_t>(i)];
        a.name = a.item ? a.item->GetName() : std::string();
        a.text = attrs->GetItem(i);
      }
    }
    for (const RecordFillPlans::Attribute& a : plan) {
      if (a.property < 0 || !a.text) continue;
      std::string value = GetPropTextByIndex(&record, a.property);
      if (a.group) value = PlanStandGroupText(value);
      if (a.number) CommaToPoint(value);
      a.text->SetAsString(value);
    }
    return;
  }
  // The path without a plan looks up each name again, and must give the same values as the planned
  // one: a change to one conversion belongs in both.
  for (int i = 0; i < attrs->GetCount(); ++i) {
    const std::string name = attrs->GetItemName(i);
    std::string property = name + "_xml";
    if (!record.HasProperty(property)) {
      property = name;
      if (!record.HasProperty(property)) continue;
    }
    std::string value = record.GetPropertyText(property);
    if (name == "PSK") value = PlanStandGroupText(value);
    if (IsFloatProperty(record, property)) CommaToPoint(value);
    // The saver escapes every value on output.
    attrs->SetValue(i, value);
  }
}

// Sets the element's attributes from a map feature for the export. Special names are tried first,
// then a feature property of the very name, and last the name without its first four characters.
void FillFromFeature(TDTDModelElement* e, const TElement& feature, std::string_view layer) {
  TStringListElement* attrs = e ? e->AttributesOrNull() : nullptr;
  if (!attrs) return;
  // The element still holds the previous feature's values, and an attribute that finds no property
  // below is not set again.
  e->ClearAttributeValues();
  const std::string element = e->GetName();
  for (int i = 0; i < attrs->GetCount(); ++i) {
    const std::string name = attrs->GetItemName(i);
    std::string property;
    enum class Conv { None, Angle, Comma } conv = Conv::None;
    if (SameTextAscii(name, element + "_ZNACKA")) {
      property = "Znacka";
    } else if (SameTextAscii(name, element + "_UHELZN")) {
      property = "Angle", conv = Conv::Angle;
    } else if (name == "PARVYM") {
      property = "PARVYM", conv = Conv::Comma;
    } else if (name == "TXT_UHEL") {
      property = "Direction", conv = Conv::Angle;
    } else if (name == "L_") {
      // This value comes from the caller's layer name, not from the feature.
      attrs->SetValue(i, std::string(layer));
      continue;
    } else if (feature.HasProperty(name)) {
      property = name;
    } else {
      // A name is taken as a four-character prefix and a meaning, so one ending in "_UHEL" after
      // three letters reads "Angle". A name of four characters or fewer leaves an empty rest and
      // is passed over.
      const std::string rest = name.size() > 4 ? name.substr(4) : std::string();
      if (StartsWithNoCase(rest, "UHEL")) property = "Angle", conv = Conv::Angle;
      else if (StartsWithNoCase(rest, "STYL") || StartsWithNoCase(rest, "DRUH")) property = "Group";
      else property = rest;
    }
    if (property.empty() || !feature.HasProperty(property)) continue;
    std::string value = feature.GetPropertyText(property);
    if (conv == Conv::Angle) value = AngleOf(value);
    if (conv == Conv::Comma) CommaToPoint(value);
    attrs->SetValue(i, value);
  }
}

// The variant for insertion: besides the symbol and its angle, attributes match feature properties
// by their own name only. The angle keeps its value and only gets a decimal point, where
// FillFromFeature would reduce it to one turn.
void FillFromFeatureByName(TDTDModelElement* e, const TElement& feature) {
  TStringListElement* attrs = e ? e->AttributesOrNull() : nullptr;
  if (!attrs) return;
  e->ClearAttributeValues();
  const std::string element = e->GetName();
  for (int i = 0; i < attrs->GetCount(); ++i) {
    const std::string name = attrs->GetItemName(i);
    std::string property = name;
    bool comma = false;
    if (SameTextAscii(name, element + "_ZNACKA")) {
      property = "Znacka";
    } else if (SameTextAscii(name, element + "_UHELZN")) {
      property = "Angle", comma = true;
    } else if (name == "PARVYM") {
      comma = true;
    }
    if (!feature.HasProperty(property)) continue;
    std::string value = feature.GetPropertyText(property);
    if (comma) CommaToPoint(value);
    attrs->SetValue(i, value);
  }
}

namespace {

// The vertex lines, most of the file: each built in place in one buffer,
// the point as PlanPointText writes it.
class VertexLines {
 public:
  // The indent is read once here, so the object must be made after the saver's level was raised
  // for the vertices and not be used across a level change.
  explicit VertexLines(TXMLSaver& saver) : saver_(saver), indent_(saver.GetIndent()) {}
  void Write(double x, double y) {
    line_.assign(indent_);
    line_ += "<B S=\"";
    AppendPlanPoint(line_, x, y);
    line_ += "\"/>";
    saver_.WriteLine(line_);
  }

 private:
  TXMLSaver& saver_;
  const std::string indent_;
  std::string line_;
};

// Writes one closed ring as an L element. A ring without vertices gives an empty L, as there is no
// first point to repeat.
void WriteRing(TXMLSaver& saver, const TAreaElement* ring) {
  saver.WriteLine(saver.GetIndent() + "<L>");
  saver.IncLevel();
  bool first = true;
  double fx = 0, fy = 0;
  VertexLines vertices(saver);
  ForEachRingVertex(const_cast<TAreaElement*>(ring), [&](double x, double y) {
    if (first) fx = x, fy = y, first = false;
    vertices.Write(x, y);
  });
  // The model keeps rings open, the file closes them.
  if (!first) vertices.Write(fx, fy);
  saver.DecLevel();
  saver.WriteLine(saver.GetIndent() + "</L>");
}

// The outer ring comes first and its holes after it within the same P. All are written alike, so
// the order alone tells them apart.
void WritePart(TXMLSaver& saver, const TAreaElement* part) {
  saver.WriteLine(saver.GetIndent() + "<P>");
  saver.IncLevel();
  WriteRing(saver, part);
  if (THolesEntity* holes = part->GetHoles())
    for (TElement* h : holes->Children())
      if (auto* hole = h->As<TAreaElement>()) WriteRing(saver, hole);
  saver.DecLevel();
  saver.WriteLine(saver.GetIndent() + "</P>");
}

}  // namespace

// Writes an area as one P per part, inside MP when the geometry element allows it or the caller
// forces it. Both failures, no MP in the DTD and a geometry that is no area, set the saver's error
// and return before a tag is written, so no tag is left open.
bool WriteAreaGeometry(TXMLSaver& saver, TDTDModelElement* obraz, const TGeometry* geometry, bool forceMp) {
  TDTDModelElement* mp = nullptr;
  if (forceMp || (obraz && obraz->HasElement("MP"))) {
    mp = saver.GetDTD()->FindElement("MP");
    if (!mp) {
      saver.Error = 1;
      return false;
    }
  }
  const auto* area = geometry ? geometry->As<TAreaElement>() : nullptr;
  if (!area) {
    saver.Error = 1;
    return false;
  }
  if (mp) {
    mp->ClearAttributeValues();
    saver.WriteStartTag(mp);
  }
  if (const auto* multi = area->As<TMultiAreaElement>()) {
    for (int i = 0; i < multi->GetCount(); ++i)
      if (const auto* part = multi->GetPart(i) ? multi->GetPart(i)->As<TAreaElement>() : nullptr)
        WritePart(saver, part);
  } else {
    WritePart(saver, area);
  }
  if (mp) saver.WriteEndTag(mp);
  return true;
}

// Writes a polyline as it is, without repeating the first vertex. Areas are refused, because their
// rings need the closing point that WriteAreaGeometry adds.
bool WriteLineGeometry(TXMLSaver& saver, const TGeometry* geometry, bool insideMl) {
  const auto* line = geometry ? geometry->As<TPolyLineElement>() : nullptr;
  if (!line || geometry->As<TAreaElement>()) return false;
  // The start tag of the "_OBRAZ" element raised the level already.
  saver.WriteLine(saver.GetIndent() + (insideMl ? "<ML> <L>" : "<L>"));
  saver.IncLevel();
  VertexLines vertices(saver);
  ForEachRingVertex(const_cast<TPolyLineElement*>(line), [&](double x, double y) { vertices.Write(x, y); });
  saver.DecLevel();
  saver.WriteLine(saver.GetIndent() + (insideMl ? "</L> </ML>" : "</L>"));
  return true;
}

// Texts are written like points, by their reference position alone. The point is wrapped in MB
// only if the geometry element can hold one.
bool WritePointGeometry(TXMLSaver& saver, TDTDModelElement* obraz, const TGeometry* geometry) {
  if (!geometry || !(geometry->As<TPointElement>() || geometry->As<TTextElement>())) return false;
  const std::string b = "<B S=\"" + PlanPointText(geometry->GetAbsRefX(), geometry->GetAbsRefY()) + "\"/>";
  if (obraz && obraz->HasElement("MB"))
    saver.WriteLine(saver.GetIndent() + "<MB> " + b + " </MB>");
  else
    saver.WriteLine(saver.GetIndent() + b);
  return true;
}

// Writes the layer's features that match the wanted kind and group, and returns how many were
// started. A missing DTD, element or layer gives 0 without an error.
int64_t WritePlanFeatures(TXMLSaver& saver, TEntity* source, const PlanFeatureLayer& how) {
  TDTDModel* dtd = saver.GetDTD();
  TDTDModelElement* e = dtd ? dtd->FindElement(how.element) : nullptr;
  if (!e || !source) return 0;
  const std::string own = how.element + "_OBRAZ";
  const bool text = !how.insertion && how.element == "KTO";
  int64_t written = 0;
  // The messages run every 50 features may free the layer or features of
  // it: a freed layer stops the write, the features are taken after the run.
  for (int32_t i = 0; i < source->GetCount(); ++i) {
    if (i % 50 == 0) {
      saver.ProgressText(fmt::format("{} {}/{}", how.element, i, source->GetCount() - 1));
      MessagePump().ProcessMessages();
      if (source->IsBeingFreed())
        throw Exception("Vrstva byla během exportu do XML uvolněna; soubor nebyl zapsán.");
      // The layer may have shrunk while messages ran, so the index is checked again before it is
      // used.
      if (i >= source->GetCount()) break;
    }
    TElement* child = source->GetElement(i);
    auto* f = child ? child->As<TGeometryElement>() : nullptr;
    const TGeometry* g = f ? f->GetGeometry() : nullptr;
    if (!g) continue;
    // Area is tested before line, so a geometry that passes as both is handled as an area.
    const bool area = g->As<TAreaElement>() != nullptr;
    const bool line = !area && g->As<TPolyLineElement>() != nullptr;
    const bool point = g->As<TPointElement>() || g->As<TTextElement>();
    if (!area && !line && !point) continue;
    if ((how.kind == PlanFeatureKind::Area && !area) || (how.kind == PlanFeatureKind::Line && !line) ||
        (how.kind == PlanFeatureKind::Point && !point))
      continue;
    if (how.group > 0) {
      int32_t group = 0;
      // A feature whose group is no number is left out too, but only when the caller asked for a
      // group.
      if (!TryStrToIntVal(TrimSpaces(f->GetPropertyText("Group")), group) || group != how.group) continue;
    }
    // The element's own geometry name, else (the export) the general one of its kind.
    std::string obrazName = text ? "TXT_OBRAZ" : own;
    if (!how.insertion && !text && !e->HasElement(obrazName))
      obrazName = area ? "PLO_OBRAZ" : line ? "LIN_OBRAZ" : "BOD_OBRAZ";
    TDTDModelElement* obraz = e->HasElement(obrazName) ? dtd->FindElement(obrazName) : nullptr;
    // A geometry element the DTD does not offer ends the whole layer, not just this feature; the
    // count so far is returned.
    if (!obraz) return written;
    if (how.insertion) FillFromFeatureByName(e, *f);
    else FillFromFeature(e, *f, how.layer);
    // The caller's changes come after the filling, which would overwrite them, and before the
    // start tag, which writes the values out.
    if (how.adjust) how.adjust(*e, *f);
    ++written;
    saver.WriteStartTag(e);
    obraz->ClearAttributeValues();
    saver.WriteStartTag(obraz);
    if (area) {
      if (!WriteAreaGeometry(saver, obraz, g, how.insertion)) saver.Error = 1;
    } else if (line) {
      WriteLineGeometry(saver, g, how.insertion);
    } else {
      WritePointGeometry(saver, obraz, g);
    }
    saver.WriteEndTag(obraz);
    saver.WriteEndTag(e);
  }
  return written;
}

void RunPlanStep(TTool& tool, std::string script) {
  // A copy: the name may be the tool's own, gone with it.
  if (!RunStepScript(tool, script))
    throw Exception("Export do XML přerušen: skript " + script +
                    " ukončil exportující nástroj. Dosavadní výstupní soubor zůstal beze změny.");
}

// Hands each line to the callback without its line end, empty lines included, and returns false as
// soon as the callback does. "a\r\n\nb" gives "a", "" and "b"; a newline at the very end adds no
// further line. The views point into bytes, so they must not outlive it.
bool ForEachPlanLine(TTool& tool, const std::string& bytes, const std::function<bool(std::string_view)>& f) {
  size_t at = 0, reported = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find('\n', at);
    const size_t next = end == std::string::npos ? bytes.size() : end + 1;
    if (end == std::string::npos) end = bytes.size();
    std::string_view line(bytes.data() + at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    at = next;
    // Progress and messages run after more than 65536 further bytes and at the end, not per line.
    // The position is capped because the progress value is a 32-bit number.
    if (at > reported + (1 << 16) || at == bytes.size()) {
      reported = at;
      tool.SetProgress(static_cast<int32_t>(std::min<size_t>(at, INT32_MAX)));
      MessagePump().ProcessMessages();
    }
    if (!f(line)) return false;
  }
  return true;
}

// The first child of that name, compared without regard to ASCII case, decides the result; later
// ones of the same name are not looked at.
TEntity* PlanWorkChild(TEntity* work, std::string_view name) {
  if (!work) return nullptr;
  for (TElement* c : work->Children())
    if (c && SameTextAscii(c->GetName(), name)) return c->AsEntity();
  return nullptr;
}

}  // namespace sulka
