/*
 * Builds the ZAZ part of a forest-plan XML in one of three runs picked in DoIt: inserting outlines
 * and map layers into an exported plan, renewing only its KOM and VOD layers, or writing a fresh
 * file with the chosen layers. The first two hold the source's bytes in source_, walk them line by
 * line, copy ordinary lines and write new elements at marker lines found by ClassifyPlanLine.
 * Layers come from RunStep, which runs a script and writes the features of the container left in
 * work_. A walk that returns false, or Error above zero, makes Finish discard the output.
 */
#include "forestdata/inventory/xml/planxmlzaz.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>

#include <fmt/format.h>

#include "core/base/exceptions.h"
#include "core/base/fileio.h"
#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "forestdata/inventory/xml/planxmlwriting.h"
#include "forestmodel/forestunits.h"
#include "geometry/features.h"
#include "platform/ui.h"
#include "script/xml/xmldocument.h"
#include "script/xml/xmlstream.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "t_XML_ISLHC";
// Reported for whatever left Error above zero while writing, so the text does not tell a DTD fault
// from a geometry fault.
constexpr const char* kFatal = "Osudná chyba! Element DTD nebo co!";

// The error_code overload makes a missing or unreachable path answer false instead of throwing, so
// DoIt can report it.
bool IsRegularFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// Swaps only the last extension and keeps the directory: "out/plan.v2.xml" with ".dtd" gives
// "out/plan.v2.dtd". A name without an extension gets one appended.
std::string ZazWithExtension(const std::string& file, const char* ext) {
  return std::filesystem::path(file).replace_extension(ext).string();
}

// Tells where an element name ends, so that "<ZAZ>" and "<ZAZ " match but "<ZAZ_X" does not.
bool IsNameChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }

// Whether the first line after `line` (a view into `bytes`) that is not
// blank opens the element `name`.
bool NextLineOpens(const std::string& bytes, std::string_view line, std::string_view name) {
  // The position is worked out from the view's address, which means something only for a view into
  // bytes; one pointing elsewhere counts as "not found".
  if (line.data() < bytes.data() || line.data() > bytes.data() + bytes.size()) return false;
  // Starts just behind the line's text, so the first search below finds this line's own LF and the
  // step past it lands on the next line.
  size_t at = static_cast<size_t>(line.data() - bytes.data()) + line.size();
  while (at < bytes.size()) {
    at = bytes.find('\n', at);
    if (at == std::string::npos) return false;
    ++at;
    size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    const std::string_view next(bytes.data() + at, end - at);
    const size_t lt = next.find('<');
    if (lt == std::string_view::npos) {
      // On a blank line, at stays at its start, and the next round finds that line's LF and moves
      // on.
      if (next.find_first_not_of(" \t\r") == std::string_view::npos) continue;
      return false;
    }
    const std::string_view tag = next.substr(lt + 1);
    if (!tag.starts_with(name)) return false;
    // The name must end here: "<LHC_OBRAZ>" matches LHC_OBRAZ, "<LHC_OBRAZY>" does not. The '\0'
    // stands for a line that stops right after the name.
    const char after = tag.size() > name.size() ? tag[name.size()] : '\0';
    return after == '>' || after == ' ' || after == '\t' || after == '/' || after == '\r' || after == '\0';
  }
  return false;
}

}  // namespace

// Decides by the first '<' of the line and the three characters after it. A closing tag is never a
// marker, since "</CES>" yields "/CE". LHC, ODD and DIL also need their key attribute as the first
// one in the tag; otherwise the kind stays None and the line is treated as ordinary.
PlanLine ClassifyPlanLine(std::string_view line) {
  PlanLine out;
  const size_t lt = line.find('<');
  if (lt == std::string_view::npos || line.size() < lt + 4) return out;
  const std::string_view tag = line.substr(lt + 1, 3);
  if (tag == "KBO") out.kind = PlanLineKind::CartographicPoint;
  else if (tag == "CES") out.kind = PlanLineKind::Communication;
  else if (tag == "VRS") out.kind = PlanLineKind::Boundary;
  else if (tag == "ZAZ" && (line.size() == lt + 4 || !IsNameChar(line[lt + 4]))) out.kind = PlanLineKind::StateForest;
  if (out.kind != PlanLineKind::None) return out;
  const char* attribute = tag == "LHC" ? "LHC_KOD" : tag == "ODD" ? "ODD" : tag == "DIL" ? "DIL" : nullptr;
  if (!attribute) return out;
  // For "<ODD ODD="12">" the name read here is ODD and the value 12. For "<ODD_OBRAZ>" it is
  // "_OBRAZ", which fails the comparison, so outline elements are not taken for compartments.
  size_t i = lt + 4;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  const size_t name = i;
  while (i < line.size() && ((line[i] >= 'A' && line[i] <= 'Z') || line[i] == '_')) ++i;
  if (line.substr(name, i - name) != attribute) return out;
  const size_t q1 = line.find('"', i);
  const size_t q2 = q1 == std::string_view::npos ? q1 : line.find('"', q1 + 1);
  // Without both double quotes on this same line the kind stays None; a value split over two lines
  // is not followed.
  if (q2 == std::string_view::npos) return out;
  out.value = std::string(line.substr(q1 + 1, q2 - q1 - 1));
  out.kind = tag == "LHC" ? PlanLineKind::Unit : tag == "ODD" ? PlanLineKind::Compartment : PlanLineKind::SubCompartment;
  return out;
}

SULKA_DEFINE_CLASS(TInsertZAZToXML, kUnit) {
  using C = TInsertZAZToXML;
  b.String<&C::SourceFileName, &C::SourceFileName>("SourceFileName");
  b.Object<Tgis_ForestModel, &C::GetForestModel, &C::SetForestModel>("ForestModel").Never();
  b.String<&C::ImportLHCScript, &C::ImportLHCScript>("ImportLHCScript");
  b.String<&C::ImportKOMScript, &C::ImportKOMScript>("ImportKOMScript");
  b.String<&C::ImportVODScript, &C::ImportVODScript>("ImportVODScript");
  b.String<&C::ImportVRSScript, &C::ImportVRSScript>("ImportVRSScript");
  b.String<&C::ImportLSScript, &C::ImportLSScript>("ImportLSScript");
  b.String<&C::ImportREVScript, &C::ImportREVScript>("ImportREVScript");
  b.String<&C::ImportKATScript, &C::ImportKATScript>("ImportKATScript");
  b.String<&C::ImportPARScript, &C::ImportPARScript>("ImportPARScript");
  b.String<&C::ImportSKPScript, &C::ImportSKPScript>("ImportSKPScript");
  b.String<&C::ImportZROScript, &C::ImportZROScript>("ImportZROScript");
  b.String<&C::ImportHOPScript, &C::ImportHOPScript>("ImportHOPScript");
  // The way a step's script hands over its result: RunStep empties it before the script and reads
  // it afterwards.
  b.Object<TEntity, &C::GetWorkEntity, &C::SetWorkEntity>("WorkEntity").Never();
  b.String<&C::GISDir, &C::GISDir>("GISDir");
  b.String<&C::ORGDir, &C::ORGDir>("ORGDir");
  b.Boolean<&C::RepairVODKOM, &C::RepairVODKOM>("RepairVODKOM");
  b.Boolean<&C::Preparing, &C::Preparing>("Preparing");
  b.Boolean<&C::Pre_LS, &C::Pre_LS>("Pre_LS");
  b.Boolean<&C::Pre_REV, &C::Pre_REV>("Pre_REV");
  b.Boolean<&C::Pre_KAT, &C::Pre_KAT>("Pre_KAT");
  b.Boolean<&C::Pre_PAR, &C::Pre_PAR>("Pre_PAR");
  b.Boolean<&C::Pre_SKP, &C::Pre_SKP>("Pre_SKP");
  b.Boolean<&C::Pre_ZRO, &C::Pre_ZRO>("Pre_ZRO");
  b.Boolean<&C::Pre_HOP, &C::Pre_HOP>("Pre_HOP");
  b.String<&C::ISLH_version, &C::ISLH_version>("ISLH_version");
  // WriteZAZBody fills the LHC element from this tool by property name, so these names have to
  // stay equal to the attribute names of the DTD.
  b.Integer<&C::LHC_KOD, &C::LHC_KOD>("LHC_KOD");
  b.String<&C::LHC_NAZ, &C::LHC_NAZ>("LHC_NAZ");
  b.String<&C::LHP_OD, &C::LHP_OD>("LHP_OD");
  b.String<&C::LHP_DO, &C::LHP_DO>("LHP_DO");
}

TInsertZAZToXML::TInsertZAZToXML() = default;
TInsertZAZToXML::~TInsertZAZToXML() = default;

Tgis_ForestModel* TInsertZAZToXML::GetForestModel() const { return model_.get(); }
void TInsertZAZToXML::SetForestModel(Tgis_ForestModel* m) { model_ = m; }
TEntity* TInsertZAZToXML::GetWorkEntity() const { return work_.get(); }
void TInsertZAZToXML::SetWorkEntity(TEntity* e) { work_ = e; }

// The preconditions are tested before OpenSource, so a run refused here has not opened the target.
// A preparing run branches off first because it needs no source file and has its own, narrower
// checks.
void TInsertZAZToXML::DoIt() {
  Error = 0;
  features_ = gerror_ = 0;
  if (Preparing) {
    PrepareZAZ();
    return;
  }
  if (!model_.get()) {
    Report("ForestModel missing!");
    return;
  }
  if (!GetDTD() || !GetDTD()->FindElement("LHC_OBRAZ")) {
    Report("DTD Error!");
    return;
  }
  if (!IsRegularFile(ResolvePath(SourceFileName))) {
    Report("Source XML missing!");
    return;
  }
  const std::pair<const char*, const std::string*> scripts[] = {
      {"LHC", &ImportLHCScript}, {"KOM", &ImportKOMScript}, {"VOD", &ImportVODScript}, {"VRS", &ImportVRSScript},
      {"LS", &ImportLSScript},   {"REV", &ImportREVScript}, {"KAT", &ImportKATScript}, {"PAR", &ImportPARScript},
      {"SKP", &ImportSKPScript}, {"ZRO", &ImportZROScript}, {"HOP", &ImportHOPScript}};
  // Every script is required, even for a repair, which runs only KOM and VOD.
  for (const auto& [step, script] : scripts)
    if (script->empty()) {
      Report(fmt::format("Import{}Script není definován!", step));
      return;
    }
  if (!OpenSource()) return;
  const bool whole = RepairVODKOM ? RepairVODKOMLayers() : InsertZAZ();
  Finish(whole, !RepairVODKOM);
}

// An unreadable source ends in an exception, not in false.
bool TInsertZAZToXML::OpenSource() {
  // Read whole first: the source may be the target itself.
  if (!ReadRegularFile(ResolvePath(SourceFileName), source_)) throw Exception("Nelze číst " + SourceFileName);
  // Copied lines, the declaration among them, and newly written elements share one file, so the
  // output has to use the encoding the source declares.
  SetEncodingOfDeclaration(XmlDeclarationOf(source_));
  OpenFile();
  return true;
}

// Last step of each run that opened the target. Views into source_ are invalid from here on, so it
// must come after the walk.
void TInsertZAZToXML::Finish(bool whole, bool dtdCopy) {
  source_.clear();
  // clear() alone would keep the capacity of what may be a very large file.
  source_.shrink_to_fit();
  EndProgress();
  if (!whole) {
    // A stopped run leaves the older file as it was, not a cut one.
    DiscardFile();
    return;
  }
  // The same derivation as in WriteProlog, so the name set here and the one in the DOCTYPE agree.
  if (dtdCopy) GetDTD()->SetDTDFileName(ZazWithExtension(FileName, ".dtd"));
  CloseFile();
}

void TInsertZAZToXML::WriteProlog() {
  TXMLSaver::WriteProlog();
  WriteLine("<?ISLH " + ISLH_version + " LHP $ ?>");
  // Only the file name goes into the DOCTYPE: "out/plan.xml" refers to "plan.dtd", which is then
  // looked for beside the XML.
  WriteLine("<!DOCTYPE ZAZ SYSTEM \"" + std::filesystem::path(ZazWithExtension(FileName, ".dtd")).filename().string() +
            "\">");
}

// Writes one outline element behind the line just copied, unless the source already has it there;
// this keeps a second run over the same plan from doubling it. The argument after must be the view
// the walk handed out, not a copy, because NextLineOpens locates it by address.
void TInsertZAZToXML::WriteOutline(const char* element, const TGeometry* geometry, std::string_view after) {
  if (NextLineOpens(source_, after, element)) return;
  TDTDModelElement* e = GetDTD()->FindElement(element);
  if (!e) {
    Error = 1;
    return;
  }
  // The element object belongs to the DTD and is used again for each outline, so values left from
  // an earlier use must go.
  e->ClearAttributeValues();
  WriteStartTag(e);
  if (!geometry) {
    // The receiver sees the marker; the count tells the caller.
    ++gerror_;
    WriteText("GERROR");
  } else if (!WriteAreaGeometry(*this, e, geometry, true)) {
    // The geometry exists but is no area. Unlike the missing geometry above, this stops the run at
    // the caller's Error test.
    Error = 1;
  }
  WriteEndTag(e);
}

// Runs one step's script and writes its one or two layers, adding the number of elements to
// features_. The table decides where each layer is read: KOM takes both from the container itself,
// told apart by groups 2100 and 2200, while VRS uses group 5100 twice and separates them by child
// container and kind. Group 0, as for ZRO, accepts every group.
void TInsertZAZToXML::RunStep(Step step) {
  using K = PlanFeatureKind;
  struct Layer {
    const char* element;
    const char* child;  // nil: the container itself
    K kind;
    int32_t group;
  };
  struct Def {
    Step step;
    const std::string* script;
    const char* text;
    Layer layers[2];
  };
  const Def defs[] = {
      {Step::KOM, &ImportKOMScript, "Import KOM ...", {{"CES", nullptr, K::Line, 2100}, {"PRU", nullptr, K::Line, 2200}}},
      {Step::VOD, &ImportVODScript, "Import VOD ...", {{"PTK", "PTK", K::Line, 3100}, {"RN", "RN", K::Area, 3200}}},
      {Step::VRS, &ImportVRSScript, "Import VRS ...", {{"VRS", "VRS", K::Line, 5100}, {"KOT", "KOT", K::Point, 5100}}},
      {Step::LS, &ImportLSScript, "Import LS ...", {{"B_LS", "B_LS", K::Point, 7500}, {"P_LS", "P_LS", K::Area, 7500}}},
      {Step::REV, &ImportREVScript, "Import REV ...", {{"REV", nullptr, K::Area, 7600}, {}}},
      {Step::KAT, &ImportKATScript, "Import KAT ...", {{"L_KAT", "L_KAT", K::Line, 8110}, {"P_KAT", "P_KAT", K::Area, 8110}}},
      {Step::PAR, &ImportPARScript, "Import PAR ...", {{"L_PAR", "L_PAR", K::Line, 8210}, {"P_PAR", "P_PAR", K::Area, 8210}}},
      {Step::SKP, &ImportSKPScript, "Import SKP ...", {{"L_SKP", "L_SKP", K::Line, 8320}, {"P_SKP", "P_SKP", K::Area, 8320}}},
      {Step::ZRO, &ImportZROScript, "Import ZRO ...", {{"ZRO", nullptr, K::Line, 0}, {}}},
      {Step::HOP, &ImportHOPScript, "Import HOP ...", {{"HOP", nullptr, K::Area, 9200}, {}}},
  };
  // The result is used without a test for "not found", so a new Step needs its row in defs before
  // it can be run.
  const Def& def = *std::find_if(std::begin(defs), std::end(defs), [step](const Def& d) { return d.step == step; });
  // Without this, a script that sets no container would have the previous step's features written
  // again under this step's elements.
  work_ = nullptr;
  ProgressText(def.text);
  // A preparing run does not check the LS, REV, KAT and HOP scripts; with an empty one work_ stays
  // nil and the step writes nothing.
  if (!def.script->empty()) RunPlanStep(*this, *def.script);
  TEntity* work = work_.get();
  if (!work) return;
  for (const Layer& layer : def.layers) {
    // Steps with a single layer, such as REV, leave the second entry empty.
    if (!layer.element) continue;
    TEntity* source = layer.child ? PlanWorkChild(work, layer.child) : work;
    PlanFeatureLayer how;
    how.element = layer.element;
    how.kind = layer.kind;
    how.group = layer.group;
    how.insertion = true;
    features_ += WritePlanFeatures(*this, source, how);
  }
}

// Copies the plan and adds outlines after the LHC, ODD and DIL lines, then the layer block once,
// at the first ZAZ or KBO line. False means the run was stopped and the file must not be kept.
bool TInsertZAZToXML::InsertZAZ() {
  Tgis_ForestModel* model = model_.get();
  // The progress range is 32-bit, so a larger source is capped at INT32_MAX.
  StartProgress("ZAZ do XML", 0, static_cast<int32_t>(std::min<size_t>(source_.size(), INT32_MAX)));
  ProgressText("Import LHC ODD DIL...");
  // Has to precede the walk, because the lookups below search the model and need whatever the
  // script loads into it.
  RunPlanStep(*this, ImportLHCScript);
  bool blockDone = false;
  std::string compartment;
  return ForEachPlanLine(*this, source_, [&](std::string_view line) {
    // Once the block is in, the rest is copied unclassified, so later KBO lines do not trigger it
    // again.
    if (blockDone) {
      WriteRawLine(line);
      return true;
    }
    const PlanLine c = ClassifyPlanLine(line);
    switch (c.kind) {
      case PlanLineKind::Unit: {
        WriteRawLine(line);
        ProgressText("Zasunutí JPRL_OBRAZů LHC " + c.value);
        SetLevel(1);
        int32_t code = 0;
        // A code that is no number ends the same way as one the model does not hold.
        Tgis_LHC* lhc = TryStrToIntVal(TrimSpaces(c.value), code) ? model->FindLHC(code) : nullptr;
        if (!lhc) {
          Report("Osudná chyba! LHC " + c.value + " v modelu není!");
          return false;
        }
        model->SetActualLS(nullptr);
        WriteOutline("LHC_OBRAZ", lhc->GetGeometry(), line);
        break;
      }
      case PlanLineKind::Compartment: {
        WriteRawLine(line);
        // Kept for the messages of the DIL lines only; FindDilec is given just the DIL value.
        compartment = c.value;
        ProgressText("Zasunutí JPRL_OBRAZů ODD " + c.value);
        SetLevel(2);
        int32_t number = 0;
        model->SetActualLS(nullptr);
        Tgis_Oddeleni* odd = TryStrToIntVal(TrimSpaces(c.value), number) ? model->FindOddeleni(number) : nullptr;
        if (!odd) {
          Report("Osudná chyba! Oddelení " + c.value + " v modelu není!");
          return false;
        }
        WriteOutline("ODD_OBRAZ", odd->GetGeometry(), line);
        break;
      }
      case PlanLineKind::SubCompartment: {
        WriteRawLine(line);
        ProgressText("Zasunutí JPRL_OBRAZů ODD " + compartment + " DIL " + c.value);
        SetLevel(3);
        Tgis_Dilec* dil = model->FindDilec(c.value);
        if (!dil) {
          Report("Osudná chyba! Dílec " + compartment + " " + c.value + " v modelu není!");
          return false;
        }
        WriteOutline("DIL_OBRAZ", dil->GetGeometry(), line);
        break;
      }
      case PlanLineKind::StateForest:
      case PlanLineKind::CartographicPoint: {
        // The block goes before the first KBO, or before the ZAZ element
        // the export wrote (its place comes first), whose layers it joins:
        // a second ZAZ element, or layers after it, would break the DTD.
        ProgressText("ZAZ...");
        SetLevel(2);
        // These three layers stand before the ZAZ element, not inside it, hence the lower level.
        for (Step s : {Step::KOM, Step::VOD, Step::VRS}) RunStep(s);
        const bool existing = c.kind == PlanLineKind::StateForest;
        const std::string trimmed = TrimSpaces(line);
        // Three cases follow. An opening "<ZAZ>" line is copied and the layers come right after
        // it, its old content and end tag following with the rest. A "<ZAZ/>" line is replaced by
        // a start tag, the layers and an end tag. At a KBO line a new ZAZ element is written and
        // the KBO line copied after it.
        const bool open = existing && !std::string_view(trimmed).ends_with("/>");
        if (TDTDModelElement* zaz = GetDTD()->FindElement("ZAZ")) {
          zaz->ClearAttributeValues();
          if (open) {
            WriteRawLine(line);
            SetLevel(3);
          } else {
            WriteStartTag(zaz);
          }
          for (Step s : {Step::LS, Step::REV, Step::KAT, Step::PAR, Step::SKP, Step::ZRO, Step::HOP}) RunStep(s);
          if (!open) WriteEndTag(zaz);
          if (existing) {
            blockDone = true;
            // Leaves the switch, so the ZAZ line is not copied a second time below, and still
            // reaches the Error test.
            break;
          }
        }
        ProgressText("Kartografie...");
        WriteRawLine(line);
        blockDone = true;
        break;
      }
      // CES and VRS lines are ordinary in this run; only the repair gives them a meaning.
      default: WriteRawLine(line); return true;
    }
    if (Error > 0) {
      Report(kFatal);
      return false;
    }
    return true;
  });
}

// Drops the lines from the first CES up to the first VRS and writes fresh KOM and VOD layers in
// their place, just before that VRS line. With CES, PTK, RN and VRS in that order, the first three
// groups are replaced and VRS onwards is copied.
bool TInsertZAZToXML::RepairVODKOMLayers() {
  StartProgress("ZAZ do XML Oprava", 0, static_cast<int32_t>(std::min<size_t>(source_.size(), INT32_MAX)));
  ProgressText("Hledání VOD KOM...");
  bool done = false, skipping = false, foundCes = false, reachedVrs = false;
  const bool whole = ForEachPlanLine(*this, source_, [&](std::string_view line) {
    if (done) {
      WriteRawLine(line);
      return true;
    }
    switch (ClassifyPlanLine(line).kind) {
      case PlanLineKind::CartographicPoint:
        ProgressText("ALE ALE...");
        ProgressText("Kartografie...VOD KOM nebo VRS chybí...");
        WriteRawLine(line);
        done = true;
        break;
      // The line itself is not written, and skipping makes the default case drop what follows,
      // including the end tags and geometry of the old layers.
      case PlanLineKind::Communication:
        if (!foundCes) ProgressText("VOD KOM nalezeno - hledání VRS");
        foundCes = skipping = true;
        break;
      case PlanLineKind::Boundary:
        ProgressText("Oprava ...");
        SetLevel(2);
        RunStep(Step::KOM);
        RunStep(Step::VOD);
        ProgressText("kopírování zbytku...");
        WriteRawLine(line);
        skipping = false;
        done = reachedVrs = true;
        break;
      default:
        if (!skipping) WriteRawLine(line);
        return true;
    }
    if (Error > 0) {
      Report(kFatal);
      return false;
    }
    return true;
  });
  // Only a message: the return value stays true, so Finish still closes and keeps the file.
  if (whole && (!foundCes || !reachedVrs))
    Report("Nebyly nalezeny vrstvy VOD KOM nebo VRS - Tohle asi nebude XML pro ZUD, že?!");
  return whole;
}

// Writes a new file without any source. Only ZRO demands the model, and only PAR, SKP and ZRO
// demand their scripts.
void TInsertZAZToXML::PrepareZAZ() {
  Error = 0;
  if (!GetDTD() || !GetDTD()->FindElement("ZAZ")) {
    Report("DTD Error!");
    return;
  }
  if (Pre_ZRO && !model_.get()) {
    Report("ForestModel missing!");
    return;
  }
  if (Pre_ZRO && ImportZROScript.empty()) {
    Report("ImportZROScript není definován!");
    return;
  }
  if (Pre_PAR && ImportPARScript.empty()) {
    Report("ImportPARScript není definován!");
    return;
  }
  if (Pre_SKP && ImportSKPScript.empty()) {
    Report("ImportSKPScript není definován!");
    return;
  }
  // There is no source declaration to follow here, so the encoding is fixed, and set before the
  // file is opened and the prolog written.
  Encoding = XmlOutputEncoding::Windows1250;
  OpenFile();
  std::string title = "ZAZ do XML -";
  if (Pre_PAR) title += " PAR";
  if (Pre_SKP) title += " SKP";
  if (Pre_ZRO) title += " ZRO";
  StartProgress(title, 0, 0);
  MessagePump().ProcessMessages();
  WriteProlog();
  WriteZAZBody();
  // Error is judged after the whole body is written; a fault in one step does not stop the later
  // ones, but the file is then discarded.
  Finish(Error == 0, true);
  if (Error > 0) Report(kFatal);
}

void TInsertZAZToXML::WriteZAZBody() {
  TDTDModel* dtd = GetDTD();
  TDTDModelElement* root = dtd->FindElement("DATAISLH");
  TDTDModelElement* lhc = dtd->FindElement("LHC");
  TDTDModelElement* zaz = dtd->FindElement("ZAZ");
  if (root) root->ClearAttributeValues();
  WriteStartTag(root);
  // The unit's attributes from this tool: LHC_KOD, LHC_NAZ, LHP_OD, LHP_DO.
  FillFromFeatureByName(lhc, *this);
  WriteStartTag(lhc);
  zaz->ClearAttributeValues();
  WriteStartTag(zaz);
  // The same order as inside the ZAZ element in InsertZAZ. KOM, VOD and VRS have no switch here
  // because they belong outside ZAZ.
  const std::pair<bool, Step> steps[] = {{Pre_LS, Step::LS},   {Pre_REV, Step::REV}, {Pre_KAT, Step::KAT},
                                         {Pre_PAR, Step::PAR}, {Pre_SKP, Step::SKP}, {Pre_ZRO, Step::ZRO},
                                         {Pre_HOP, Step::HOP}};
  for (const auto& [on, step] : steps)
    if (on) RunStep(step);
  WriteEndTag(zaz);
  WriteEndTag(lhc);
  WriteEndTag(root);
}

// The flag lets this be called repeatedly while the class is registered once.
void RegisterPlanXmlZazModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TInsertZAZToXML::StaticClass());
}

}  // namespace sulka
