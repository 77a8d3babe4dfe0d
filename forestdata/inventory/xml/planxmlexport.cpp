#include "forestdata/inventory/xml/planxmlexport.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include <fmt/format.h>

#include "core/base/exceptions.h"
#include "core/base/fileio.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/valueelements.h"
#include "forestdata/codelists/base/codelistsheld.h"
#include "forestdata/codelists/tables/ownerrows.h"
#include "forestdata/codelists/tables/planrows.h"
#include "forestdata/codelists/tables/plansets.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/inventory/unit/plansource.h"
#include "forestdata/records/model/dominants.h"
#include "forestdata/records/model/growthheld.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/model/switches.h"
#include "forestdata/inventory/xml/planxmlwriting.h"
#include "forestmodel/forestunits.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"
#include "core/base/paths.h"
#include "script/xml/xmldocument.h"
#include "script/xml/xmlstream.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "t_XML_ISLHC";

std::vector<std::string> SplitNames(const std::string& list) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    std::string item = TrimSpaces(std::string_view(list).substr(start, end - start));
    if (!item.empty()) out.push_back(item);
    start = end + 1;
  }
  return out;
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

std::string WithExtension(const std::string& file, const char* ext) {
  return std::filesystem::path(file).replace_extension(ext).string();
}

template <class T>
std::vector<T*> ExportItemsOf(const Tgis_ItemsForestUnit* unit) {
  std::vector<T*> out;
  if (Tgis_ForestModelCollection* items = unit ? unit->GetItems() : nullptr)
    for (TElement* e : items->Children())
      if (auto* t = e->As<T>()) out.push_back(t);
  return out;
}
}  // namespace

int64_t StandGroupNumber(std::string_view name) {
  size_t i = 0;
  while (i < name.size() && !std::isdigit(static_cast<unsigned char>(name[i]))) ++i;
  if (i == name.size()) return -1;
  int64_t n = 0;
  for (; i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])); ++i) {
    n = n * 10 + (name[i] - '0');
    if (n > 1'000'000'000) break;
  }
  return n;
}

SULKA_DEFINE_CLASS(TExportLHCtoXML, kUnit) {
  using C = TExportLHCtoXML;
  b.String<&C::SourceFileName, &C::SourceFileName>("SourceFileName");
  b.String<&C::ISLH_version, &C::ISLH_version>("ISLH_version");
  b.Integer<&C::LHCID, &C::LHCID>("LHCID");
  b.Object<TLesniCelek, &C::GetLesniCelek, &C::SetLesniCelek>("LesniCelek").Never();
  b.Object<Tgis_ForestModel, &C::GetForestModel, &C::SetForestModel>("ForestModel").Never();
  b.Object<TEntity, &C::GetLayers, &C::SetLayers>("Layers").Never();
  b.Boolean<&C::KEV, &C::KEV>("KEV");
  b.Boolean<&C::QAR, &C::QAR>("QAR");
  b.String<&C::KBONames, &C::KBONames>("KBONames");
  b.String<&C::KPONames, &C::KPONames>("KPONames");
  b.String<&C::KLONames, &C::KLONames>("KLONames");
  b.String<&C::KTONames, &C::KTONames>("KTONames");
  b.Integer<&C::BZLValue, &C::BZLValue>("BZLValue");
  b.Integer<&C::OPValue, &C::OPValue>("OPValue");
  b.Integer<&C::JPValue, &C::JPValue>("JPValue");
  b.String<&C::ImportLHCScript, &C::ImportLHCScript>("ImportLHCScript");
  b.String<&C::ImportKOMScript, &C::ImportKOMScript>("ImportKOMScript");
  b.String<&C::ImportPRUScript, &C::ImportPRUScript>("ImportPRUScript");
  b.String<&C::ImportVODScript, &C::ImportVODScript>("ImportVODScript");
  b.String<&C::ImportVRSScript, &C::ImportVRSScript>("ImportVRSScript");
  b.String<&C::ImportLSScript, &C::ImportLSScript>("ImportLSScript");
  b.String<&C::ImportREVScript, &C::ImportREVScript>("ImportREVScript");
  b.String<&C::ImportKATScript, &C::ImportKATScript>("ImportKATScript");
  b.String<&C::ImportPARScript, &C::ImportPARScript>("ImportPARScript");
  b.String<&C::ImportSKPScript, &C::ImportSKPScript>("ImportSKPScript");
  b.String<&C::ImportZROScript, &C::ImportZROScript>("ImportZROScript");
  b.String<&C::ImportHOPScript, &C::ImportHOPScript>("ImportHOPScript");
  b.Object<TEntity, &C::GetWorkEntity, &C::SetWorkEntity>("WorkEntity").Never();
  b.String<&C::GISDir, &C::GISDir>("GISDir");
  b.String<&C::ORGDir, &C::ORGDir>("ORGDir");
  b.Boolean<&C::ZAZ, &C::ZAZ>("ZAZ");
  b.Integer<&C::ZAZ_ETAPA, &C::ZAZ_ETAPA>("ZAZ_ETAPA");
  b.Integer<&C::LHC_KOD, &C::LHC_KOD>("LHC_KOD");
  b.String<&C::LHC_NAZ, &C::LHC_NAZ>("LHC_NAZ");
  b.String<&C::LHP_OD, &C::LHP_OD>("LHP_OD");
  b.String<&C::LHP_DO, &C::LHP_DO>("LHP_DO");
  b.String<&C::KLO_ChangeGroup, &C::KLO_ChangeGroup>("KLO_ChangeGroup");
  b.String<&C::KLO_DefaultDruh, &C::KLO_DefaultDruh>("KLO_DefaultDruh");
  b.String<&C::KLO_DefaultBarva, &C::KLO_DefaultBarva>("KLO_DefaultBarva");
  b.String<&C::KLO_DefaultZnacka, &C::KLO_DefaultZnacka>("KLO_DefaultZnacka");
  b.Boolean<&C::InsertKLO, &C::InsertKLO>("InsertKLO");
  b.String<&C::GetSouhrn>("Souhrn").Never();
}

TExportLHCtoXML::TExportLHCtoXML() = default;
TExportLHCtoXML::~TExportLHCtoXML() = default;

TLesniCelek* TExportLHCtoXML::GetLesniCelek() const {
  TElement* u = unit_.get();
  return u ? u->As<TLesniCelek>() : nullptr;
}
void TExportLHCtoXML::SetLesniCelek(TLesniCelek* u) { unit_ = u; }
Tgis_ForestModel* TExportLHCtoXML::GetForestModel() const { return model_.get(); }
void TExportLHCtoXML::SetForestModel(Tgis_ForestModel* m) { model_ = m; }
TEntity* TExportLHCtoXML::GetLayers() const { return layers_.get(); }
void TExportLHCtoXML::SetLayers(TEntity* e) { layers_ = e; }
TEntity* TExportLHCtoXML::GetWorkEntity() const { return work_.get(); }
void TExportLHCtoXML::SetWorkEntity(TEntity* e) { work_ = e; }

void TExportLHCtoXML::DoIt() {
  counts_ = {};
  failedLookUps_.clear();
  fillPlans_.Clear();
  summary_.clear();
  Error = 0;
  if (InsertKLO) {
    RunInsertKLO();
    return;
  }
  TXMLSaver::DoIt();
}

void TExportLHCtoXML::RunInsertKLO() {
  if (!FileExists(ResolvePath(SourceFileName))) {
    Report("Zdroj " + SourceFileName + " neexistuje!");
    return;
  }
  const std::string dtdBeside = WithExtension(SourceFileName, ".dtd");
  if (!FileExists(ResolvePath(dtdBeside))) {
    Report("DTD " + dtdBeside + " neexistuje!");
    return;
  }
  // Read whole first: the source may be the target itself.
  std::string bytes;
  if (!ReadRegularFile(ResolvePath(SourceFileName), bytes)) throw Exception("Nelze číst " + SourceFileName);
  GetDTD()->SetTemplateDTDFileName(dtdBeside);
  SetEncodingOfDeclaration(XmlDeclarationOf(bytes));
  OpenFile();
  const int32_t size = static_cast<int32_t>(std::min<size_t>(bytes.size(), INT32_MAX));
  StartProgress("KLO do XML", 0, size);
  ProgressText("hledání KLO");
  bool inserted = false;
  const bool whole = ForEachPlanLine(*this, bytes, [&](std::string_view line) {
    if (!inserted) {
      const size_t lt = line.find('<');
      if (lt != std::string_view::npos && line.substr(lt + 1, 3) == "KLO") {
        ProgressText("Ukládání KLO");
        SetLevel(2);
        WriteLayers(GetDTD()->FindElement("LHC"), "KLO", KLONames);
        ProgressText("Kartografie...");
        inserted = true;
      }
      if (Error > 0) return false;
    }
    WriteRawLine(line);
    return true;
  });
  if (!whole) {
    // The old file stays as it was rather than a cut one.
    DiscardFile();
    EndProgress();
    Report("Osudná chyba! Element DTD nebo co!");
    return;
  }
  GetDTD()->SetDTDFileName(WithExtension(FileName, ".dtd"));
  CloseFile();
  EndProgress();
}

std::string TExportLHCtoXML::GetSouhrn() const {
  if (!summary_.empty() || FileName.empty()) return summary_;
  std::string text = fmt::format("Soubor {}: oddělení {}, porostních skupin {}, prvků vrstev {}", FileName,
                                 counts_.compartments, counts_.standGroups, counts_.features);
  if (counts_.gerror > 0) text += fmt::format(", obrazů bez geometrie v mapě {}", counts_.gerror);
  if (!failedLookUps_.empty()) {
    const char* sep = "; hodnoty zapsané ze značek neúspěšného hledání v číselnících (chybí tabulka, kód nebo sloupec): ";
    for (const auto& [attribute, n] : failedLookUps_) {
      text += fmt::format("{}{} {}×", sep, attribute, n);
      sep = ", ";
    }
  }
  const std::string file = ResolvePath(FileName);
  const std::string dtd = WithExtension(file, ".dtd");
  XmlDocumentNames names;
  const std::vector<std::string> faults =
      FileExists(file) ? ValidateXmlAgainstDtd(file, dtd, 3, &names) : std::vector<std::string>{"soubor nebyl zapsán"};
  // Say what was checked: the content from the file's root against the DTD
  // written beside it. The DOCTYPE keeps the type name the format's readers
  // expect, which is not the root's, so a check that goes by the DOCTYPE
  // refuses the file; that is told too.
  const std::string dtdName = std::filesystem::path(dtd).filename().string();
  const std::string checked =
      names.root.empty() ? "; soubor" : fmt::format("; obsah od kořenového prvku {}", names.root);
  if (faults.empty()) {
    text += fmt::format("{} odpovídá DTD {}", checked, dtdName);
    if (!names.doctype.empty() && names.doctype != names.root)
      text += fmt::format(" (hlavička DOCTYPE uvádí podle formátu typ {}, ne {}: kontrola podle hlavičky soubor "
                          "neuzná)",
                          names.doctype, names.root);
  } else {
    text += fmt::format("{} NEODPOVÍDÁ DTD {}:", checked, dtdName);
    for (const std::string& f : faults) text += " " + f + ";";
    text.pop_back();
  }
  summary_ = text;
  return summary_;
}

void TExportLHCtoXML::WriteProlog() {
  TXMLSaver::WriteProlog();
  const std::string dtdFile = WithExtension(FileName, ".dtd");
  GetDTD()->SetDTDFileName(dtdFile);
  WriteLine("<?ISLH " + ISLH_version + " LHP $ ?>");
  WriteLine("<!DOCTYPE ZAZ SYSTEM \"" + std::filesystem::path(dtdFile).filename().string() + "\">");
}

TDTDModelElement* TExportLHCtoXML::Child(TDTDModelElement* parent, std::string_view name) {
  if (!parent || !parent->HasElement(name)) return nullptr;
  return GetDTD()->FindElement(name);
}

TDTDModelElement* TExportLHCtoXML::KevChild(TDTDModelElement* parent, std::string_view name) {
  for (const KnownChild& k : knownChildren_)
    if (k.parent == parent && k.name == name) return k.element;
  TDTDModelElement* e = parent ? Child(parent, name) : GetDTD()->FindElement(name);
  knownChildren_.push_back({parent, std::string(name), e});
  return e;
}

void TExportLHCtoXML::WriteBody() {
  TDTDModel* dtd = GetDTD();
  if (!dtd) return;
  TLesniCelek* unit = GetLesniCelek();
  KEV = unit != nullptr;
  Tgis_ForestModel* model = model_.get();
  QAR = model != nullptr;
  if (!model) return;
  Tgis_LHC* lhc = nullptr;
  for (TElement* e : model->Children())
    if ((lhc = e->As<Tgis_LHC>())) break;
  model->SetActualLHC(lhc);
  // The limits sort the map's stand groups; the inventory names its
  // records' kinds itself.
  if (!unit) {
    if (BZLValue == 0) BZLValue = 100;
    if (JPValue == 0) JPValue = 500;
    if (OPValue == 0) OPValue = 900;
    if (BZLValue > JPValue || JPValue > OPValue) {
      Report(fmt::format("chybně definovaná mez BZL {} JP {} OP {}", BZLValue, JPValue, OPValue));
      return;
    }
  }
  TDTDModelElement* root = dtd->GetRootElement();
  if (!root || root->GetName() != "DATAISLH") return;
  dtd->SetActualElement(root);
  if (unit) {
    try {
      const std::vector<std::string>* names = unit->GetSeznamOddeleni();
      StartProgress("Export LHC do XML", 0, std::max(0, names ? static_cast<int32_t>(names->size()) - 1 : 0));
      root->ClearAttributeValues();
      WriteStartTag(root);
      // The progress's start let messages run.
      WriteKevUnit(UnitStillThere());
    } catch (const EUnitClosedWhileReading&) {
      // Closed while the unit itself read: said as a close anywhere else
      // in the run is.
      UnitStillThere();
      throw;
    }
    WriteEndTag(root);
    EndProgress();
    return;
  }
  int32_t compartments = 0;
  for (Tgis_LS* ls : ExportItemsOf<Tgis_LS>(lhc)) compartments += static_cast<int32_t>(ExportItemsOf<Tgis_Oddeleni>(ls).size());
  StartProgress("Export LHC do XML bez KEVu", 0, std::max(0, compartments - 1));
  root->ClearAttributeValues();
  WriteStartTag(root);
  // The root holds the unit in any case: a model without one writes the
  // unit element with empty attributes and its outline marked.
  WriteUnit();
  WriteEndTag(root);
  EndProgress();
}

void TExportLHCtoXML::WriteOutline(TDTDModelElement* obraz, const TGeometry* geometry) {
  if (!obraz) return;
  obraz->ClearAttributeValues();
  WriteStartTag(obraz);
  if (!geometry) {
    // The receiver sees the marker; the closing report counts it.
    ++counts_.gerror;
    WriteText("GERROR");
  } else if (!WriteAreaGeometry(*this, obraz, geometry)) {
    Error = 1;
  }
  WriteEndTag(obraz);
}

void TExportLHCtoXML::WriteUnit() {
  Tgis_ForestModel* model = ModelStillThere();
  Tgis_LHC* lhc = model->GetActualLHC();
  TDTDModelElement* root = GetDTD()->GetRootElement();
  TDTDModelElement* lhcE = Child(root, "LHC");
  if (!lhcE) return;
  lhcE->ClearAttributeValues();
  ObjemyBezKuryGuard volumes(true);
  if (ZAZ && ZAZ_ETAPA > 1) {
    const ElementRef<Tgis_LHC> held(lhc);
    RunStep(ImportLHCScript, nullptr, true);
    model = ModelStillThere();
    lhc = held.get();
  }
  // The early state-forest stages have no unit in the map yet.
  if (ZAZ && ZAZ_ETAPA < 3) FillFromRecord(lhcE, *this);
  else if (lhc) FillFromFeature(lhcE, *lhc, "");
  WriteStartTag(lhcE);
  if (TDTDModelElement* obraz = Child(lhcE, "LHC_OBRAZ")) WriteOutline(obraz, lhc ? lhc->GetGeometry() : nullptr);
  if (Child(lhcE, "ODD") && lhc) {
    // Held by handle: what the messages run between two compartments may
    // free the model or a compartment of it.
    std::vector<ElementRef<Tgis_Oddeleni>> all;
    for (Tgis_LS* ls : ExportItemsOf<Tgis_LS>(lhc))
      for (Tgis_Oddeleni* odd : ExportItemsOf<Tgis_Oddeleni>(ls)) all.emplace_back(odd);
    int32_t i = 0;
    for (const ElementRef<Tgis_Oddeleni>& ref : all) {
      SetProgress(i++);
      if (Tgis_Oddeleni* odd = ref.get()) ProgressText(fmt::format("ODD: {}", odd->GetCislo()));
      MessagePump().ProcessMessages();
      model = ModelStillThere();
      // A compartment taken out of the map meanwhile is not written.
      Tgis_Oddeleni* odd = ref.get();
      if (!odd) continue;
      model->SetActualLS(odd->Get_LS());
      model->SetActualOddeleni(odd);
      WriteCompartment(odd);
    }
  }
  WriteUnitLayers(lhcE);
  WriteEndTag(lhcE);
}

Tgis_ForestModel* TExportLHCtoXML::ModelStillThere() const {
  Tgis_ForestModel* model = model_.get();
  if (!model) throw Exception("Lesní model byl během exportu do XML uvolněn; soubor nebyl zapsán.");
  return model;
}

TLesniCelek* TExportLHCtoXML::UnitStillThere() const {
  TLesniCelek* unit = GetLesniCelek();
  if (!unit) throw Exception("Lesní celek byl během exportu do XML zavřen; soubor nebyl zapsán.");
  return unit;
}

TEntity* TExportLHCtoXML::RunStep(const std::string& script, const char* text, bool keep) {
  if (!keep) work_ = nullptr;
  if (text) ProgressText(text);
  if (!script.empty()) RunPlanStep(*this, script);
  return work_.get();
}

void TExportLHCtoXML::WriteWork(TEntity* source, const char* element, PlanFeatureKind kind, int32_t group) {
  PlanFeatureLayer how;
  how.element = element;
  how.kind = kind;
  how.group = group;
  counts_.features += WritePlanFeatures(*this, source, how);
}

void TExportLHCtoXML::WriteUnitLayers(TDTDModelElement* lhcE) {
  using K = PlanFeatureKind;
  if (ZAZ && ZAZ_ETAPA > 3) {
    // Communications, then (only when they came) the paths; the waters.
    if (TEntity* kom = RunStep(ImportKOMScript, "Import KOM ...")) {
      if (Child(lhcE, "CES")) WriteWork(kom, "CES", K::Line, 2100);
      if (TEntity* pru = RunStep(ImportPRUScript, "Import PRU ..."); pru && Child(lhcE, "PRU"))
        WriteWork(pru, "PRU", K::Line, 2200);
    }
    if (TEntity* vod = RunStep(ImportVODScript, "Import VOD ...")) {
      if (Child(lhcE, "PTK")) WriteWork(PlanWorkChild(vod, "PTK"), "PTK", K::Line, 3100);
      if (Child(lhcE, "RN")) WriteWork(PlanWorkChild(vod, "RN"), "RN", K::Area, 3200);
    }
  }
  if (TDTDModelElement* zaz = Child(lhcE, "ZAZ")) {
    zaz->ClearAttributeValues();
    WriteStartTag(zaz);
    if (TEntity* ls = RunStep(ImportLSScript, "Import LS ...")) {
      if (ZAZ_ETAPA > 3) WriteWork(PlanWorkChild(ls, "B_LS"), "B_LS", K::Point, 0);
      WriteWork(PlanWorkChild(ls, "P_LS"), "P_LS", K::Area, 0);
    }
    if (ZAZ_ETAPA >= 4)
      if (TEntity* rev = RunStep(ImportREVScript, "Import REV ...")) WriteWork(rev, "REV", K::Area, 0);
    if (TEntity* par = RunStep(ImportPARScript, "Import PAR ...")) {
      WriteWork(PlanWorkChild(par, "L_PAR"), "L_PAR", K::Line, 8210);
      WriteWork(PlanWorkChild(par, "P_PAR"), "P_PAR", K::Area, 0);
    }
    if (ZAZ_ETAPA > 1)
      if (TEntity* skp = RunStep(ImportSKPScript, "Import SKP ...")) {
        WriteWork(PlanWorkChild(skp, "L_SKP"), "L_SKP", K::Line, 8320);
        WriteWork(PlanWorkChild(skp, "P_SKP"), "P_SKP", K::Area, 0);
      }
    if (ZAZ_ETAPA >= 2)
      if (TEntity* zro = RunStep(ImportZROScript, "Import ZRO ...")) WriteWork(zro, "ZRO", K::Line, 0);
    WriteEndTag(zaz);
  }
  WriteLayers(lhcE, "KBO", KBONames);
  WriteLayers(lhcE, "KLO", KLONames);
  WriteLayers(lhcE, "KPO", KPONames);
  WriteLayers(lhcE, "KTO", KTONames);
}

void TExportLHCtoXML::WriteCompartment(Tgis_Oddeleni* odd) {
  TDTDModelElement* lhcE = GetDTD()->FindElement("LHC");
  TDTDModelElement* oddE = Child(lhcE, "ODD");
  ++counts_.compartments;
  FillFromFeature(oddE, *odd, "");
  WriteStartTag(oddE);
  TDTDModelElement* dilE = GetDTD()->FindElement("DIL");
  for (Tgis_Dilec* dil : ExportItemsOf<Tgis_Dilec>(odd)) WriteSubCompartment(dilE, dil);
  WriteEndTag(oddE);
}

void TExportLHCtoXML::WriteSubCompartment(TDTDModelElement* dilE, Tgis_Dilec* dil) {
  if (!dilE) return;
  model_->SetActualDilec(dil);
  FillFromFeature(dilE, *dil, "");
  WriteStartTag(dilE);
  if (TDTDModelElement* obraz = Child(dilE, "DIL_OBRAZ")) WriteOutline(obraz, dil->GetGeometry());
  if (TDTDModelElement* porE = Child(dilE, "POR"))
    for (Tgis_Porost* por : ExportItemsOf<Tgis_Porost>(dil)) WriteStand(porE, por);
  WriteEndTag(dilE);
}

void TExportLHCtoXML::WriteStand(TDTDModelElement* porE, Tgis_Porost* por) {
  model_->SetActualPorost(por);
  FillFromFeature(porE, *por, "");
  WriteStartTag(porE);
  const std::vector<Tgis_PorostniSkupina*> groups = ExportItemsOf<Tgis_PorostniSkupina>(por);
  struct Range {
    const char* element;
    int64_t from, to;
  };
  const Range ranges[] = {{"PSK", 0, BZLValue}, {"BZL", BZLValue, JPValue}, {"JP", JPValue, OPValue},
                          {"OP", OPValue, 100000}};
  for (const Range& r : ranges) {
    TDTDModelElement* e = GetDTD()->FindElement(r.element);
    if (!e) continue;
    TDTDModelElement* obraz = GetDTD()->FindElement(std::string(r.element) + "_OBRAZ");
    for (Tgis_PorostniSkupina* g : groups) {
      const int64_t n = StandGroupNumber(g->GetName());
      if (n < r.from || n >= r.to) continue;
      model_->SetActualSkupina(g);
      ++counts_.standGroups;
      FillFromFeature(e, *g, "");
      WriteStartTag(e);
      if (obraz) WriteOutline(obraz, g->GetGeometry());
      WriteEndTag(e);
    }
  }
  WriteEndTag(porE);
}

void TExportLHCtoXML::WriteLayers(TDTDModelElement* lhc, const char* element, const std::string& names) {
  TDTDModelElement* e = Child(lhc, element);
  TEntity* layers = layers_.get();
  if (!e || !layers) return;
  PlanFeatureLayer how;
  how.element = element;
  if (std::string_view(element) == "KLO") {
    std::vector<int32_t> changeGroups;
    for (const std::string& item : SplitNames(KLO_ChangeGroup)) {
      int32_t v = 0;
      if (TryStrToIntVal(item, v)) changeGroups.push_back(v);
    }
    if (!changeGroups.empty())
      how.adjust = [this, changeGroups](TDTDModelElement& e, const TElement& f) {
        int32_t group = 0;
        TryStrToIntVal(f.GetPropertyText("Group"), group);
        if (std::find(changeGroups.begin(), changeGroups.end(), group) == changeGroups.end()) return;
        const std::pair<const char*, const std::string*> defaults[] = {
            {"LIN_DRUH", &KLO_DefaultDruh}, {"LIN_BARVA", &KLO_DefaultBarva}, {"LIN_ZNACKA", &KLO_DefaultZnacka}};
        for (const auto& [name, value] : defaults)
          if (!e.SetAttributeValue(name, *value)) e.GetAttributes()->AddValue(name, *value);
      };
  }
  const std::vector<std::string> list = SplitNames(names);
  StartProgress(Comment.empty() ? "Export LHC do XML" : Comment, 0, std::max<int32_t>(0, static_cast<int32_t>(list.size()) - 1));
  for (size_t n = 0; n < list.size(); ++n) {
    SetProgress(static_cast<int32_t>(n));
    MessagePump().ProcessMessages();
    layers = layers_.get();
    if (!layers) throw Exception("Vrstvy byly během exportu do XML uvolněny; soubor nebyl zapsán.");
    TEntity* layer = nullptr;
    for (TElement* c : layers->Children())
      if (SameTextAscii(c->GetName(), list[n]) && c->AsEntity()) {
        layer = c->AsEntity();
        break;
      }
    if (!layer) continue;
    layer_ = layer->GetName();
    if (!layer_.empty() && layer_[0] == '@') layer_.erase(0, 1);
    how.layer = layer_;
    counts_.features += WritePlanFeatures(*this, layer, how);
  }
  layer_.clear();
}

// ---------------------------------------------------------------------------
// From the inventory

namespace {

template <class T>
std::vector<T*> Rows(TElement* collection) {
  std::vector<T*> out;
  if (TEntity* e = collection ? collection->AsEntity() : nullptr)
    for (TElement* c : e->Children())
      if (auto* t = c ? c->As<T>() : nullptr) out.push_back(t);
  return out;
}

template <class T>
T* ItemNamed(const Tgis_ItemsForestUnit* unit, std::string_view name) {
  for (T* t : ExportItemsOf<T>(unit))
    if (t->GetName() == name) return t;
  return nullptr;
}

}  // namespace

namespace {
// What a look-up of a code's text answers when it finds none: "*zz1*",
// "*zz2*" or "*zz3*" with the key, or the region's "*++".
bool IsFailedLookUp(std::string_view v) { return v == "*++" || v.find("*zz") != std::string_view::npos; }
}  // namespace

void TExportLHCtoXML::NoteFailedLookUps(TDTDModelElement* e) {
  const TStringListElement* values = e ? e->AttributesOrNull() : nullptr;
  if (!values) return;
  for (int i = 0; i < values->GetCount(); ++i) {
    if (!IsFailedLookUp(values->GetValue(i))) continue;
    const std::string name = e->GetName() + "." + values->GetItemName(i);
    auto it = std::find_if(failedLookUps_.begin(), failedLookUps_.end(), [&](const auto& f) { return f.first == name; });
    if (it == failedLookUps_.end()) failedLookUps_.emplace_back(name, 1);
    else ++it->second;
  }
}

TDTDModelElement* TExportLHCtoXML::KevStart(TDTDModelElement* parent, std::string_view name,
                                            const TElement& record) {
  TDTDModelElement* e = KevChild(parent, name);
  if (!e) return nullptr;
  // Every element is emptied first: a row without a property must not
  // write the value of the row before it.
  e->ClearAttributeValues();
  FillFromRecord(e, record, &fillPlans_);
  NoteFailedLookUps(e);
  return e;
}

namespace {

// The export reads every compartment but saves none, so the reader keeps
// no stored rows with the records (a large share of its work). Records
// without them would be saved as new ones, and the clean-ups change them
// besides, so the unit is read afresh with its rows once the pass ends:
// by Finish, or on the way out of a failed run. The unit is held by
// handle: a run stopped because it was closed has nothing to read again.
class ReadOnlyPass {
 public:
  explicit ReadOnlyPass(TLesniCelek& unit) : unit_(&unit) { unit.KeepSourceRows = false; }
  ~ReadOnlyPass() {
    TLesniCelek* unit = unit_.get();
    if (finished_ || !unit) return;
    unit->KeepSourceRows = true;
    try {
      if (loaded_) unit->Reload();
    } catch (const std::exception& e) {
      Report(fmt::format("Lesní celek se po přerušeném exportu nepodařilo znovu načíst: {}", e.what()),
             MsgKind::Warning);
    }
  }
  ReadOnlyPass(const ReadOnlyPass&) = delete;
  ReadOnlyPass& operator=(const ReadOnlyPass&) = delete;
  bool Load() { return loaded_ = unit_->Reload(); }
  void Finish() {
    finished_ = true;
    TLesniCelek* unit = unit_.get();
    if (!unit) return;
    unit->KeepSourceRows = true;
    if (loaded_) unit->Reload();
  }

 private:
  ElementRef<TLesniCelek> unit_;
  bool loaded_ = false;
  bool finished_ = false;
};

}  // namespace

void TExportLHCtoXML::WriteKevUnit(TLesniCelek* unit) {
  TDTDModelElement* root = GetDTD()->GetRootElement();
  // The unit's header and its first compartment read afresh, whichever
  // compartment was current and whether or not the caller loaded the unit:
  // a unit only recognised would write an empty LHC, and seeking each
  // compartment by name from there reads every one before it again.
  ReadOnlyPass pass(*unit);
  const bool loaded = pass.Load();
  unit = UnitStillThere();
  knownChildren_.clear();
  TLHC* lhcRecord = unit->GetLHC();
  TDTDModelElement* lhcE = KevChild(root, "LHC");
  if (!lhcE) return;
  lhcE->ClearAttributeValues();
  FillFromRecord(lhcE, *lhcRecord, &fillPlans_);
  ObjemyBezKuryGuard volumes(true);
  if (ZAZ && ZAZ_ETAPA > 1) {
    RunStep(ImportLHCScript, nullptr, true);
    unit = UnitStillThere();
    lhcRecord = unit->GetLHC();
    lhcRecord->ExportProZAZ = true;
  }
  // Once more with the exchange forms the switches give.
  lhcE->ClearAttributeValues();
  FillFromRecord(lhcE, *lhcRecord);
  NoteFailedLookUps(lhcE);
  WriteStartTag(lhcE);
  if (TDTDModelElement* obraz = Child(lhcE, "LHC_OBRAZ"))
    WriteOutline(obraz, ModelStillThere()->GetActualLHC() ? ModelStillThere()->GetActualLHC()->GetGeometry() : nullptr);
  if (Child(lhcE, "ODD") && loaded) {
    // From the unit's first compartment, each once, in source order.
    const size_t count = unit->GetSeznamOddeleni() ? unit->GetSeznamOddeleni()->size() : 0;
    for (size_t i = 0; i < count; ++i) {
      if (i > 0 && !unit->LoadOddeleni(false)) break;
      TOddeleni* odd = unit->GetLHC()->GetOddeleniKdyzJe();
      if (!odd) break;
      SetProgress(static_cast<int32_t>(i));
      ProgressText("ODD: " + std::to_string(odd->GetODD()));
      MessagePump().ProcessMessages();
      // The messages may have closed the unit or freed the map.
      unit = UnitStillThere();
      ModelStillThere();
      odd = unit->GetLHC()->GetOddeleniKdyzJe();
      if (!odd) break;
      WriteKevCompartment(odd);
    }
  }
  // The clean-ups changed the records in memory only: the unit shows its
  // first compartment again as the tables hold it, with its stored rows.
  pass.Finish();
  WriteUnitLayers(lhcE);
  // The step scripts have run, and with them messages.
  knownChildren_.clear();
  unit = UnitStillThere();
  // The unit's code-list rows, each an element without children.
  if (TCiselFenra* sets = unit->GetCiselFenra()) {
    if (CollectMZDOnExport()) sets->RozvinMZDHospSoub();
    struct CodeList {
      const char* element;
      TElement* rows;
    };
    for (const CodeList& list : {CodeList{"HS", sets->HsPhsMN.get()}, CodeList{"OU1", sets->OrgUr1MN.get()},
                                 CodeList{"OU2", sets->OrgUr2MN.get()}, CodeList{"SCHU", sets->CisSCHUMN.get()},
                                 CodeList{"MZD", sets->MZDHospSoubMN.get()}}) {
      TEntity* rows = list.rows ? list.rows->AsEntity() : nullptr;
      if (!rows) continue;
      for (TElement* row : std::vector<TElement*>(rows->Children())) {
        TDTDModelElement* e = KevStart(lhcE, list.element, *row);
        if (!e) break;
        WriteStartTag(e);
        WriteEndTag(e);
      }
    }
  }
  WriteEndTag(lhcE);
}

void TExportLHCtoXML::WriteKevCompartment(TOddeleni* odd) {
  Tgis_ForestModel* model = ModelStillThere();
  Tgis_Oddeleni* mapOdd = nullptr;
  model->SetActualLS(nullptr);
  for (Tgis_LS* ls : ExportItemsOf<Tgis_LS>(model->GetActualLHC()))
    for (Tgis_Oddeleni* o : ExportItemsOf<Tgis_Oddeleni>(ls))
      if (!mapOdd && o->GetCislo() == odd->GetODD()) mapOdd = o;
  model->SetActualOddeleni(mapOdd);
  odd->RemoveSelectedZvlSt();
  odd->FillMissingKategorie();
  odd->RemoveEmptyZalesneni();
  if (CollectMZDOnExport()) odd->CollectMZDHospSoub();
  // The clean-ups are done: nothing below changes the compartment's records
  // or the code lists until it is written.
  DominantsHeld held(*odd);
  CodeListHoldersHeld holders;
  GrowthTablesHeld growth;
  // Nor the DTD, whatever ran between two compartments.
  knownChildren_.clear();
  TDTDModelElement* oddE = KevStart(KevChild(nullptr, "LHC"), "ODD", *odd);
  if (!oddE) return;
  ++counts_.compartments;
  WriteStartTag(oddE);
  if (TDTDModelElement* obraz = KevChild(oddE, "ODD_OBRAZ")) WriteOutline(obraz, mapOdd ? mapOdd->GetGeometry() : nullptr);
  for (TDilec* dil : Rows<TDilec>(odd->GetDilecMN())) {
    TDTDModelElement* dilE = KevStart(oddE, "DIL", *dil);
    if (!dilE) break;
    WriteStartTag(dilE);
    Tgis_Dilec* mapDil = mapOdd ? ItemNamed<Tgis_Dilec>(mapOdd, dil->GetDIL()) : nullptr;
    model->SetActualDilec(mapDil);
    if (TDTDModelElement* obraz = KevChild(dilE, "DIL_OBRAZ")) WriteOutline(obraz, mapDil ? mapDil->GetGeometry() : nullptr);
    for (TPorost* por : Rows<TPorost>(dil->GetPorostMN())) {
      TDTDModelElement* porE = KevStart(dilE, "POR", *por);
      if (!porE) break;
      WriteStartTag(porE);
      Tgis_Porost* mapPor = mapDil ? ItemNamed<Tgis_Porost>(mapDil, por->GetPOR()) : nullptr;
      model->SetActualPorost(mapPor);
      for (TKategorie1* k : Rows<TKategorie1>(por->GetKategorie1MN()))
        if (TDTDModelElement* katE = KevStart(porE, "KAT", *k)) {
          WriteStartTag(katE);
          WriteEndTag(katE);
        }
      for (TPorostniSkupina* psk : Rows<TPorostniSkupina>(por->GetPorostniSkupinaMN())) WriteKevGroup(psk, mapPor);
      struct Land {
        const char* element;
        TElement* rows;
      };
      for (const Land& land : {Land{"BZL", por->GetBezlesiMN()}, Land{"JP", por->GetJinyPozemekMN()},
                               Land{"OP", por->GetOstatniMN()}}) {
        TEntity* rows = land.rows ? land.rows->AsEntity() : nullptr;
        if (!rows) continue;
        for (TElement* row : std::vector<TElement*>(rows->Children())) {
          TDTDModelElement* e = KevStart(porE, land.element, *row);
          if (!e) break;
          WriteStartTag(e);
          std::string number = row->GetPropertyText(land.element);
          Tgis_PorostniSkupina* group = mapPor ? ItemNamed<Tgis_PorostniSkupina>(mapPor, number) : nullptr;
          model->SetActualSkupina(group);
          ++counts_.standGroups;
          if (TDTDModelElement* obraz = KevChild(nullptr, std::string(land.element) + "_OBRAZ"))
            WriteOutline(obraz, group ? group->GetGeometry() : nullptr);
          WriteEndTag(e);
        }
      }
      WriteEndTag(porE);
    }
    WriteEndTag(dilE);
  }
  WriteEndTag(oddE);
}

void TExportLHCtoXML::WriteKevGroup(TPorostniSkupina* psk, Tgis_Porost* mapPor) {
  TDTDModelElement* porE = KevChild(nullptr, "POR");
  TDTDModelElement* pskE = KevStart(porE, "PSK", *psk);
  if (!pskE) return;
  std::string number = psk->GetPSK();
  std::erase(number, ' ');
  Tgis_PorostniSkupina* group = mapPor ? ItemNamed<Tgis_PorostniSkupina>(mapPor, number) : nullptr;
  model_->SetActualSkupina(group);
  const std::vector<TEtaz*> storeys = Rows<TEtaz>(psk->GetEtazMN());
  std::vector<std::pair<int32_t, int32_t>> ages;
  for (TEtaz* etz : storeys) ages.emplace_back(etz->VEK, etz->ZAKM);
  pskE->SetAttributeValue("PSK_ZNACKA", std::to_string(StandGroupSymbolCode(ages)));
  ++counts_.standGroups;
  WriteStartTag(pskE);
  if (TDTDModelElement* obraz = KevChild(nullptr, "PSK_OBRAZ"))
    WriteOutline(obraz, group ? group->GetGeometry() : nullptr);
  for (TEtaz* etz : storeys) {
    TDTDModelElement* etzE = KevStart(pskE, "ETZ", *etz);
    if (!etzE) break;
    WriteStartTag(etzE);
    for (TZalesneni* z : Rows<TZalesneni>(etz->ZalesneniMNOrNull()))
      if (TDTDModelElement* zalE = KevStart(etzE, "ZAL", *z)) {
        WriteStartTag(zalE);
        WriteEndTag(zalE);
      }
    for (TDrevina* drv : Rows<TDrevina>(etz->GetDrevinaMN())) {
      TDTDModelElement* drvE = KevStart(etzE, "DRV", *drv);
      if (!drvE) break;
      WriteStartTag(drvE);
      for (TPoskozeni* pos : Rows<TPoskozeni>(drv->PoskozeniMNOrNull()))
        if (TDTDModelElement* posE = KevStart(drvE, "POS", *pos)) {
          WriteStartTag(posE);
          WriteEndTag(posE);
        }
      WriteEndTag(drvE);
    }
    WriteEndTag(etzE);
  }
  WriteEndTag(pskE);
}

void RegisterPlanXmlExportModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TExportLHCtoXML::StaticClass());
}

}  // namespace sulka
