/*
 * Two tools that give the groups of a parcel model their content and shape. TCreateSKPfromPAR
 * throws the old groups away and sorts the parts into new ones by a text key, while
 * TCreateSKPGeometry keeps the groups and renews their geometry. Both end in GroupGeometryStep,
 * which needs the parts already tied to their groups: it copies the border lines, builds areas
 * from them and looks up the group under each area. Window messages and questions run in between
 * and may free elements, so layers and model are held by handle and tested again after such
 * points.
 */
#include "forestmodel/tools/parcelgroups.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/elements/owned.h"
#include "exchange/block/blockelements.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/parcels.h"
#include "forestmodel/selectors.h"
#include "forestmodel/tools/layerhelpers.h"
#include "forestmodel/tools/parcelsearch.h"
#include "forestmodel/tools/progressend.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/areasfromlines.h"
#include "geometry/spatial/qtree.h"
#include "platform/questions.h"
#include "platform/ui.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "T_ParcelGroups";
// Progress is shown and window messages run once in this many elements, at index 0, 50, 100 and so
// on.
constexpr int kGroupsPumpStep = 50;
constexpr const char* kGroupsCrLf = "\r\n";

// The model must not be null. Its direct children are looked at, and those of other types are
// passed over.
std::vector<Tgis_Katastr*> GroupAreasOf(Tgis_ParcelModel* model) {
  std::vector<Tgis_Katastr*> out;
  for (TElement* e : model->Children())
    if (auto* k = e ? e->As<Tgis_Katastr>() : nullptr) out.push_back(k);
  return out;
}

// Handles instead of plain pointers, for loops that let window messages run between two areas.
std::vector<ElementRef<Tgis_Katastr>> AreaRefsOf(Tgis_ParcelModel* model) {
  const std::vector<Tgis_Katastr*> areas = GroupAreasOf(model);
  return {areas.begin(), areas.end()};
}

using layers::MembersOf;

// Every part of the area's parcels, in parcel order.
std::vector<Tgis_ParcelaCast*> PartsOf(Tgis_Katastr* k) {
  // The result is a separate list, so callers can move the parts to another group while walking
  // it.
  std::vector<Tgis_ParcelaCast*> out;
  for (auto* parcel : MembersOf<Tgis_Parcela>(k->GetParcely()))
    for (TElement* e : parcel->Children())
      if (auto* p = e ? e->As<Tgis_ParcelaCast>() : nullptr) out.push_back(p);
  return out;
}

using layers::Append;
using layers::ExtendBox;

// The index counts from 0 and the total is lowered by one to match: three areas read 0/2, 1/2 and
// 2/2.
std::string AreaLabel(Tgis_Katastr* k, size_t n, size_t count) {
  return "katastr " + IntToStr(static_cast<int64_t>(n)) + "/" + IntToStr(static_cast<int64_t>(count) - 1) + " č." +
         k->GetName();
}

using layers::CopyLineFeature;
using layers::Listed;

// The geometry step the two tools share: the boundary lines of the groups
// are copied from the parcel lines, areas are built from them and each
// area goes to the group found under it.
class GroupGeometryStep {
 public:
  GroupGeometryStep(TTool& tool, Tgis_ParcelModel* model, TEntity* linPar, TEntity* areSkp, TEntity* linSkp)
      : tool_(tool), model_(model), linPar_(linPar), areSkp_(areSkp), linSkp_(linSkp) {}

  // Passed on to the test of the border lines; it also makes the step drop an area when the part
  // found under it has ParZar off.
  bool useParZar = false;
  // A group met again on a second island is split (else the island joins
  // its multi-part geometry).
  bool splitIslands = false;
  int32_t colour = 0;
  GroupGeometryCounts counts;

  // False when window messages took away what the step works on.
  bool Run();

 private:
  void Split(Tgis_SkupinaParcel* group, TAreaElement* area);

  TTool& tool_;
  ElementRef<Tgis_ParcelModel> model_;
  ElementRef<TEntity> linPar_, areSkp_, linSkp_;
};

bool GroupGeometryStep::Run() {
  // Has to be asked after each stretch in which messages ran, before a handle is used again.
  auto alive = [&] { return model_ && linPar_ && areSkp_ && linSkp_; };
  // Held by handle: window messages run while they are gathered.
  std::vector<std::pair<ElementRef<TGeometryElement>, ElementRef<TPolyLineElement>>> boundary;
  const int count = linPar_->GetCount();
  tool_.SetProgressMax(count - 1);
  for (int i = 0; i < count; ++i) {
    // Messages run in this branch, so it is here that the handles and the index are checked again.
    // A layer that has shrunk to i elements or fewer ends the step instead of being read past its
    // end.
    if (i % kGroupsPumpStep == 0) {
      tool_.SetProgress(i);
      MessagePump().ProcessMessages();
      if (!alive() || i >= linPar_->GetCount()) return false;
    }
    auto* f = linPar_->Children()[static_cast<size_t>(i)]->As<TMavelLineElement>();
    TGeometry* g = f ? f->GetGeometry() : nullptr;
    auto* line = g ? g->As<TPolyLineElement>() : nullptr;
    // Lines that lie inside one group are no border and are left out, as are elements without a
    // polyline. Feature and polyline are kept as a pair, because the copy needs both.
    if (line && !LineInsideOneGroup(line, useParZar)) boundary.emplace_back(f, line);
  }
  tool_.SetProgress(0);
  tool_.SetProgressMax(0);
  tool_.ProgressText("kopie linií...");
  for (const auto& [f, line] : boundary)
    if (f && line) {
      // All copies must be in the group line layer before the builder starts, because that layer
      // is its input.
      Append(linSkp_.get(), CopyLineFeature(f.get(), line.get()));
      ++counts.boundaryLines;
    }

  tool_.ProgressText("Tvorba ploch skupin ...");
  Owned<TCreateAreasFromLinesTool> builder(new TCreateAreasFromLinesTool());
  builder->SetInput(linSkp_.get());
  builder->DoIt();
  TElement* built = builder->GetOutput();
  // No output is not a failure: with the handles still good the result is true, the area counts
  // stay 0 and the caller goes on to its report.
  if (!built || !alive()) return alive();
  OwnedUnlessFreed<TElement> areas(built);
  model_->SetUpdateAll(true);

  Owned<TParcelModelSelector> selector(new TParcelModelSelector());
  selector->SetParcelModel(model_.get());
  selector->SelectByParcely = true;
  std::vector<TAreaElement*> list;
  // The areas are put in a list of their own first, since handing one to a group may change the
  // children being walked. Holes are left out and get no group.
  for (TElement* e : built->AsEntity()->Children())
    if (auto* a = e ? e->As<TAreaElement>() : nullptr; a && !a->GetIsHole()) list.push_back(a);
  counts.builtAreas = static_cast<int>(list.size());
  for (TAreaElement* a : list) {
    Tgis_SkupinaParcel* group = nullptr;
    Tgis_ParcelaCast* part = nullptr;
    // The points are tried in turn until one falls on a group. Group and part are both taken from
    // the same search, so the part belongs to the last point tried.
    for (const auto& [x, y] : layers::ProbePoints(a)) {
      selector->X = x;
      selector->Y = y;
      selector->DoIt();
      group = selector->GetOutput() ? selector->GetOutput()->As<Tgis_SkupinaParcel>() : nullptr;
      part = selector->GetActualParCast();
      if (group) break;
    }
    // An area over a part outside the plan is treated as having no group and is counted with the
    // dropped ones.
    if (useParZar && part && !part->ParZar) group = nullptr;
    if (!group) {
      ++counts.droppedAreas;
      continue;
    }
    // The first area found for a group becomes its geometry. For a group on three islands the next
    // two go to Split, giving two more groups and splitGroups 2; with splitIslands off all three
    // areas end up in the one group.
    if (splitIslands && !group->GetNoGeometry()) {
      Split(group, a);
      ++counts.splitGroups;
    } else {
      group->SetNextGeometry(a);
      if (part) group->KATPAR_KOD = part->KATPAR_KOD;
    }
    ++counts.assignedAreas;
  }
  model_->SetUpdateAll(true);
  return true;
}

// Makes a new group in the same cadastral area, gives it the island as geometry and moves over the
// parts lying on it. The first group keeps its earlier geometry and the rest of its parts.
void GroupGeometryStep::Split(Tgis_SkupinaParcel* group, TAreaElement* area) {
  Tgis_Katastr* k = group->GetKatastr();
  if (!k) return;
  auto* made = new Tgis_SkupinaParcel();
  k->SetNextSkupinaParcel(made);
  // The number is the group's key: one taken already would hide the new
  // group (or the old one) from every find by number.
  int32_t number = k->GetSkupinyParcel()->GetCount();
  while (k->FindSkupinaParcel(number)) ++number;
  // The search starts at the count of groups and goes upwards: with a count of 6 and the numbers 6
  // and 7 taken, the new group gets 8.
  made->SetCislo(number);
  made->KATPAR_KOD = group->KATPAR_KOD;
  made->Barva = group->Barva;
  made->Znacka = group->Znacka;
  // The plus sign marks the group as split off, and the result text refers to it. The comment of
  // the first group is not touched.
  made->Comment = group->Comment + "+";
  made->SetNextGeometry(area);
  Append(areSkp_.get(), made);
  // The parts are collected first and moved at the end, because moving one changes the lists of
  // the group that are being walked.
  std::vector<Tgis_ParcelaCast*> moving;
  auto inside = [&](Tgis_ParcelaCast* p) {
    // The reference point of the part decides, not its whole outline. A part without geometry
    // stays where it was.
    return !p->GetNoGeometry() && area->IsPointInside(p->GetAbsRefX(), p->GetAbsRefY());
  };
  std::vector<Tgis_Parcela*> parcels = MembersOf<Tgis_Parcela>(group->GetParcely());
  for (auto it = parcels.rbegin(); it != parcels.rend(); ++it)
    for (TElement* e : (*it)->Children())
      if (auto* p = e ? e->As<Tgis_ParcelaCast>() : nullptr; p && inside(p)) moving.push_back(p);
  // A group holds whole parcels and also single parts, so both lists are gone through.
  std::vector<Tgis_ParcelaCast*> own = MembersOf<Tgis_ParcelaCast>(group->GetParCasti());
  for (auto it = own.rbegin(); it != own.rend(); ++it)
    if (inside(*it)) moving.push_back(*it);
  for (Tgis_ParcelaCast* p : moving) p->SetSkupinaParcel(made);
}

// The closing lines both tools give of the geometry step.
std::string GeometryLines(const GroupGeometryCounts& c) {
  std::string t;
  t += std::string(kGroupsCrLf) + "hraničních linií skupin: " + IntToStr(c.boundaryLines);
  // Each built area is either assigned or dropped, so the two counts add up to the total: 8 of 10
  // assigned means 2 dropped.
  t += std::string(kGroupsCrLf) + "ploch přiřazených skupinám: " + IntToStr(c.assignedAreas) + " z " +
       IntToStr(c.builtAreas);
  // The counts of split groups and dropped areas get a line when they are above zero; the two
  // lines before are written in any case.
  if (c.splitGroups > 0)
    t += std::string(kGroupsCrLf) + "skupin oddělených jako další ostrov (komentář s \"+\"): " + IntToStr(c.splitGroups);
  if (c.droppedAreas > 0)
    t += std::string(kGroupsCrLf) + "ploch bez skupiny (mezery mezi parcelami, části mimo plán), vynechány: " +
         IntToStr(c.droppedAreas);
  return t;
}

// The groups of the model that ended without geometry.
std::vector<std::string> GroupsWithoutGeometry(Tgis_ParcelModel* model) {
  std::vector<std::string> out;
  for (Tgis_Katastr* k : GroupAreasOf(model))
    for (auto* g : MembersOf<Tgis_SkupinaParcel>(k->GetSkupinyParcel()))
      if (g->GetNoGeometry())
        out.push_back("katastr " + k->GetName() + ", skupina " + IntToStr(g->GetCislo()) +
                      (g->Comment.empty() ? std::string() : " (" + g->Comment + ")"));
  return out;
}

// The links a group holds to stands and stand groups, as lines of text.
void ListLinks(Tgis_Katastr* k, Tgis_SkupinaParcel* g, std::vector<std::string>& out) {
  // Must run while the group still exists, since the links are read from the group itself. The
  // lines are added to what the list already holds, so one list can serve several groups and
  // areas.
  const std::string head = "katastr " + k->GetName() + ", skupina " + IntToStr(g->GetCislo()) +
                           (g->Comment.empty() ? std::string() : " (" + g->Comment + ")") + ": ";
  // A stand as compartment, sub-compartment and stand ("2b1"); a stand
  // group with its stand's name and its own after a slash.
  auto name = [](TElement* e) {
    auto* u = e->As<Tgis_ForestUnit>();
    if (!u) return e->GetName();
    // A unit that names no stand above it is taken as the stand itself and gets no slash. A stand
    // group "a" in stand 1 of sub-compartment b, compartment 2, reads "2b1/a".
    Tgis_ForestUnit* stand = u->Get_Porost() ? static_cast<Tgis_ForestUnit*>(u->Get_Porost()) : u;
    std::string text;
    if (u->Get_Oddeleni()) text += IntToStr(u->OddeleniNumber());
    if (Tgis_Dilec* d = u->Get_Dilec()) text += d->GetName();
    text += stand->GetName();
    if (stand != u) text += "/" + u->GetName();
    return text;
  };
  if (TEntity* c = g->GetPorosty())
    for (TElement* e : c->Children())
      if (e) out.push_back(head + "porost " + name(e));
  if (TEntity* c = g->GetSkupiny())
    for (TElement* e : c->Children())
      if (e) out.push_back(head + "porostní skupina " + name(e));
}

}  // namespace

// ---------------------------------------------------------------------------
// TCreateSKPfromPAR

Tgis_ParcelModel* TCreateSKPfromPAR::GetParcelModel() const {
  // An element of another type gives null too, so DoIt treats it as a missing model.
  TElement* e = model_.get();
  return e ? e->As<Tgis_ParcelModel>() : nullptr;
}
void TCreateSKPfromPAR::SetParcelModel(Tgis_ParcelModel* m) { model_ = m; }

// Builds the text by which parts are sorted: parts with equal text, apart from case, share a group
// within their cadastral area, and the text is what the group is looked up by as its comment. With
// frame area Sever, KATPAR_KOD 10, UsePUPFL on, GetPUPFL true and VLASTNIK 5, the key is
// "lSever101v5". Anything that is not a part gives an empty key.
std::string TCreateSKPfromPAR::GroupingKey(TElement* e) {
  auto* part = e ? e->As<Tgis_ParcelaCast>() : nullptr;
  if (!part) return {};
  std::string key;
  if (SimpleKatparMode || !GetFrameAreas()) {
    key = "nl";
  } else {
    // Stays as it is when the reference point lies in no frame area, so such parts are kept apart
    // from those inside one.
    key = "l-1";
    const double x = part->GetAbsRefX(), y = part->GetAbsRefY();
    for (TElement* c : GetFrameAreas()->Children()) {
      auto* f = c ? c->As<TGeometryElement>() : nullptr;
      TGeometry* g = f ? f->GetGeometry() : nullptr;
      // The first frame area that is hit wins, so with overlapping areas their order in the layer
      // decides.
      if (g && g->ContainsXY(x, y) && g->IsHit(x, y, 0)) {
        key = "l" + f->GetName();
        break;
      }
    }
  }
  if (UseKATPAR_KOD) key += IntToStr(part->KATPAR_KOD);
  if (UseSuperID) key += IntToStr(part->SuperID);
  // UsePUPFLc goes before UsePUPFL: with both set, the part's PUPFLc field alone is used.
  if (UsePUPFLc) key += part->PUPFLc ? "1" : "2";
  else if (UsePUPFL) key += part->GetPUPFL() ? "1" : "2";
  if (!ByPropertyList.empty()) {
    size_t from = 0;
    // The end of the text counts as a last comma, which is why the bound includes the size. For
    // "A,B" the starts are 0 and 2, then 4 ends the loop. Blank names, as in "A, ,B", are skipped.
    while (from <= ByPropertyList.size()) {
      size_t comma = ByPropertyList.find(',', from);
      if (comma == std::string::npos) comma = ByPropertyList.size();
      const std::string name = TrimSpaces(std::string_view(ByPropertyList).substr(from, comma - from));
      if (!name.empty()) key += part->GetPropertyText(name);
      from = comma + 1;
    }
  }
  // The owner belongs to the key whatever the switches say, so a group does not mix parts whose
  // VLASTNIK texts differ.
  key += "v" + part->GetPropertyText("VLASTNIK");
  return key;
}

void TCreateSKPfromPAR::DoIt() {
  DroppedLinks.clear();
  auto tell = [&](const std::string& text, MsgKind kind) { Report(Comment + kGroupsCrLf + text, kind); };

  // Every check that can fail comes first: a run that ends on one has
  // changed nothing.
  std::string missing;
  Error = layers::MissingParameter({{GetARE_PAR() != nullptr, 1, "ARE_PAR"},
                                    {GetARE_SKP() != nullptr, 2, "ARE_SKP"},
                                    {GetLIN_SKP() != nullptr, 3, "LIN_SKP"},
                                    {GetParcelModel() != nullptr, 4, "Model parcel"}},
                                   missing);
  if (Error) {
    tell(missing, MsgKind::Error);
    return;
  }
  ElementRef<TEntity> arePar(GetARE_PAR()), areSkp(GetARE_SKP()), linSkp(GetLIN_SKP()), linPar(GetLIN_PAR());
  ElementRef<Tgis_ParcelModel> model(GetParcelModel());
  // LIN_PAR is not asked for, because the tool also runs without it and then builds groups without
  // geometry.
  auto alive = [&] { return arePar && areSkp && linSkp && model; };

  StartProgress(Comment, 0, 0);
  // A local object, so its destructor runs on each of the returns below as well.
  ProgressEnd progressEnd(this);

  // This is a warning and not an error, because GroupingKey copes with it: without a frame layer
  // the keys begin with "nl", with an empty one they begin with "l-1". The frame then divides
  // nothing and the other criteria decide.
  if (!SimpleKatparMode && (!GetFrameAreas() || GetFrameAreas()->IsEmpty()))
    tell(std::string("Nebyly nalezeny žádné referenční plochy (Revíry)") + kGroupsCrLf +
             "skupiny budou tvořeny pouze na zákl. KATPAR_KOD a Katastru",
         MsgKind::Warning);

  if (arePar->IsEmpty()) {
    Error = 5;
    tell("Nemohu v zadané vrstvě nalézt žádné parcely!", MsgKind::Error);
    return;
  }
  ProgressText("Kontrola parcel");
  SetProgressMax(arePar->GetLastIndex());
  int withoutArea = 0;
  for (int i = 0; i < arePar->GetCount(); ++i) {
    if (i % kGroupsPumpStep == 0) {
      SetProgress(i);
      MessagePump().ProcessMessages();
      if (!alive()) return;
      // The layer may have shrunk while messages ran, so the index is checked before the element
      // is read.
      if (i >= arePar->GetCount()) break;
    }
    TElement* e = arePar->Children()[static_cast<size_t>(i)];
    auto* part = e ? e->As<Tgis_ParcelaCast>() : nullptr;
    // One element of another type is enough to end the run, still before any group has been
    // touched.
    if (!part) {
      Error = 5;
      tell("údajná vrstva parcel neobsahuje parcely(resp.části parcel), ale objekty typu " +
               (e ? e->ClassName() : std::string("nil")),
           MsgKind::Error);
      return;
    }
    if (!part->GetKatastr()) ++withoutArea;
  }
  // Some parts without a cadastral area are tolerated: 3 of 40 give a warning further down, 40 of
  // 40 end the run here.
  if (withoutArea == arePar->GetCount()) {
    Error = 5;
    tell("žádná z parcel nemá přiřazen katastr - operace končí!", MsgKind::Error);
    return;
  }
  // The cadastral areas, parcels and groups are held by handle: window
  // messages run between them and may free any.
  const std::vector<ElementRef<Tgis_Katastr>> areas = AreaRefsOf(model.get());
  if (areas.empty()) {
    Error = 5;
    tell("Model parcel není modelem parcel nebo neobsahuje žádné katastry!", MsgKind::Error);
    return;
  }
  if (withoutArea > 0)
    tell(IntToStr(withoutArea) + " z " + IntToStr(arePar->GetCount()) + " parcel nemá přiřazen katastr!",
         MsgKind::Warning);

  // Every group is rebuilt and numbered anew, and the stands linked to the
  // old groups lose those links: the planner hears it before anything
  // changes and may stop here.
  {
    // This list serves the question alone. The links are read again when the groups are really
    // freed, because messages run in between and may have changed them.
    std::vector<std::string> links;
    size_t oldGroups = 0;
    for (const auto& ref : areas)
      if (Tgis_Katastr* k = ref.get())
        for (auto* g : MembersOf<Tgis_SkupinaParcel>(k->GetSkupinyParcel())) {
          ++oldGroups;
          ListLinks(k, g, links);
        }
    if (oldGroups > 0) {
      std::string question = Comment + kGroupsCrLf + "Stávající skupiny parcel (" + IntToStr(oldGroups) +
                              ") se zruší a vytvoří znovu z částí parcel, s novými čísly.";
      if (!links.empty())
        question += std::string(kGroupsCrLf) + "Zruší se vazby skupin na porosty a porostní skupiny: " +
                    IntToStr(links.size()) + Listed(links);
      question += std::string(kGroupsCrLf) + "Pokračovat?";
      // A refusal sets Error 6 and leaves the parcel model and its layers as they were.
      if (!AskYesNo(question)) {
        Error = 6;
        return;
      }
      // The question's window lets other messages run.
      if (!alive()) return;
    }
  }

  // From here on the model changes.
  if (ResetParZar)
    for (TElement* e : arePar->Children())
      if (auto* p = e ? e->As<Tgis_ParcelaCast>() : nullptr) p->ParZar = true;

  ProgressText("Rušení stávajících skupin Plochy ...");
  areSkp->FreeAll();
  MessagePump().ProcessMessages();
  ProgressText("Rušení stávajících skupin Linie ...");
  linSkp->FreeAll();
  MessagePump().ProcessMessages();
  if (!alive()) return;

  std::vector<std::string> dropped;
  int groupCount = 0, outsidePlan = 0;
  ProgressText("Změna struktury dle Parametru... ");
  SetProgress(0);
  for (size_t n = 0; n < areas.size(); ++n) {
    Tgis_Katastr* k = areas[n].get();
    if (!k) continue;
    ProgressText("Změna struktury dle Parametru... " + AreaLabel(k, n, areas.size()));
    // The links have to be noted before the next line frees the groups that hold them.
    for (auto* g : MembersOf<Tgis_SkupinaParcel>(k->GetSkupinyParcel())) ListLinks(k, g, dropped);
    if (Tgis_SkupinyParcel* groups = k->GetSkupinyParcel()) groups->FreeAll();
    // Checked after the old groups are freed, so an area without parcels ends up with no groups at
    // all.
    if (k->NoParcely()) continue;
    model->SetActualKatastr(k);
    std::vector<ElementRef<Tgis_Parcela>> parcels;
    for (Tgis_Parcela* parcel : MembersOf<Tgis_Parcela>(k->GetParcely())) parcels.emplace_back(parcel);
    SetProgressMax(static_cast<int32_t>(parcels.size()) - 1);
    // Keys are matched without regard to case; the area's own find scans
    // its groups, so a key met before is answered here.
    std::unordered_map<std::string, ElementRef<Tgis_SkupinaParcel>> byKey;
    for (size_t i = 0; i < parcels.size(); ++i) {
      if (i % kGroupsPumpStep == 0) {
        SetProgress(static_cast<int32_t>(i));
        MessagePump().ProcessMessages();
        if (!alive()) return;
        // Messages have just run, so the area is fetched anew through its handle. If it is gone,
        // the loop ends and the numbering below is skipped for it.
        k = areas[n].get();
        if (!k) break;
      }
      Tgis_Parcela* parcel = parcels[i].get();
      if (!parcel) continue;
      // Walks a copy of the child list, so the walk doesn't depend on what the assignments below
      // do to the parcel.
      for (TElement* e : std::vector<TElement*>(parcel->Children())) {
        auto* part = e ? e->As<Tgis_ParcelaCast>() : nullptr;
        if (!part) continue;
        Tgis_SkupinaParcel* g = nullptr;
        // Parts with ParZar off all go to group 0 of their area, whatever their key would be.
        if (!part->ParZar) {
          g = k->FindOrCreateSkupinaParcel(0);
          g->Comment = "NPZ";
        } else {
          const std::string key = GroupingKey(part);
          // Upper case makes "Les" and "les" meet in one entry. The entry is a handle and is empty
          // for a new key, or if messages freed the group meanwhile; in both cases the group is
          // found or created again.
          ElementRef<Tgis_SkupinaParcel>& known = byKey[UpperCase(key)];
          if (!known) known = k->FindOrCreateSkupinaParcelByComment(key);
          g = known.get();
          // A provisional number: it sets the group apart from group 0, which the numbering below
          // leaves alone.
          g->SetCislo(1);
        }
        part->SetSkupinaParcel(g);
        // Set again for each part, so the group ends with the code of the last part assigned to
        // it.
        g->KATPAR_KOD = part->KATPAR_KOD;
      }
    }
    if (!k) continue;
    // Numbered in the order their keys first appeared.
    int32_t counter = 1;
    for (auto* g : MembersOf<Tgis_SkupinaParcel>(k->GetSkupinyParcel())) {
      // Without NumberByProperty the counter passes over group 0: four groups standing as 1, 0, 1,
      // 1 become 1, 0, 2, 3. With it, the number is the whole number read from that property of
      // the group's first part.
      if (g->GetCislo() != 0) {
        int32_t number = 0;
        Tgis_ParcelaCast* first = NumberByProperty.empty() ? nullptr : g->FirstPart();
        if (first && TryStrToIntVal(TrimSpaces(first->GetPropertyText(NumberByProperty)), number)) {
          g->SetCislo(number);
        } else if (NumberByProperty.empty()) {
          g->SetCislo(counter++);
        }
      }
      g->Barva = SKPColor;
      g->Znacka = 1;
      Append(areSkp.get(), g);
      ++groupCount;
    }
  }
  ExtendBox(areSkp.get());
  DroppedLinks.clear();
  // Each link ends with a line break, so the property can be split into lines once the run is
  // over.
  for (const std::string& line : dropped) DroppedLinks += line + "\n";

  // A second pass, for parts whose ParZar is switched off after the groups were formed. They sit
  // in ordinary groups until the loop below moves them to group 0, which must happen before the
  // geometry step compares groups.
  if (SolveParZar) {
    SetProgress(0);
    ProgressText("Solve parzar: plochy");
    Owned<TFindParcelyNoParZar> search(new TFindParcelyNoParZar());
    search->Test = true;
    search->Comment = Comment;
    search->SetInput(arePar.get());
    search->Search();
    if (!alive()) return;
    if (ParzarByKATPAR_KOD13) {
      ProgressText("Solve parzar: KATPAR_KOD 13");
      for (TElement* e : arePar->Children())
        if (auto* p = e ? e->As<Tgis_ParcelaCast>() : nullptr; p && p->KATPAR_KOD == 13) p->ParZar = false;
    }
    SetProgressMax(static_cast<int32_t>(areas.size()) - 1);
    for (size_t n = 0; n < areas.size(); ++n) {
      Tgis_Katastr* k = areas[n].get();
      if (!k) continue;
      model->SetActualKatastr(k);
      ProgressText("PARZAR false do 0:" + AreaLabel(k, n, areas.size()));
      SetProgress(static_cast<int32_t>(n));
      MessagePump().ProcessMessages();
      if (!alive()) return;
      k = areas[n].get();
      if (!k) continue;
      for (Tgis_ParcelaCast* p : PartsOf(k))
        if (!p->ParZar) {
          Tgis_SkupinaParcel* zero = k->FindSkupinaParcel(0);
          // Group 0 is missing if the first pass met no part outside the plan in this area. The
          // loop that colours groups and puts them in the layer has already run, so all of that is
          // done here for the late one.
          if (!zero) {
            zero = k->FindOrCreateSkupinaParcel(0);
            zero->Comment = "NPZ";
            zero->Barva = SKPColor;
            zero->Znacka = 1;
            Append(areSkp.get(), zero);
            ++groupCount;
          }
          p->SetSkupinaParcel(zero);
        }
    }
  }
  // Counted at the end over all areas, so parts set aside in the first pass and in the second are
  // both included.
  for (const auto& ref : areas)
    if (Tgis_Katastr* k = ref.get())
      for (Tgis_ParcelaCast* p : PartsOf(k))
        if (!p->ParZar) ++outsidePlan;

  GroupGeometryCounts counts;
  bool geometry = false;
  if (linPar) {
    ProgressText("Tvorba geometrického obrazu");
    GroupGeometryStep step(*this, model.get(), linPar.get(), areSkp.get(), linSkp.get());
    step.useParZar = SolveParZar;
    // Only the full mode turns further islands into groups of their own; in simple mode they join
    // the geometry of their group.
    step.splitIslands = !SimpleKatparMode;
    if (!step.Run()) return;
    counts = step.counts;
    // Groups split off arise inside the step and were not counted above: 12 groups and 2 split
    // ones are reported as 14.
    groupCount += counts.splitGroups;
    geometry = true;
  }
  model->SetUpdateAll(true);

  std::string text = "Skupiny parcel vytvořeny: " + IntToStr(groupCount) + " v " +
                     IntToStr(GroupAreasOf(model.get()).size()) + " katastrech";
  text += std::string(kGroupsCrLf) + "částí mimo plán (skupina 0): " + IntToStr(outsidePlan);
  if (geometry) text += GeometryLines(counts);
  else text += std::string(kGroupsCrLf) + "geometrie skupin nevytvořena: chybí vrstva LIN_PAR";
  if (withoutArea > 0)
    text += std::string(kGroupsCrLf) + "částí bez katastru, nezařazeny: " + IntToStr(withoutArea);
  if (geometry) {
    const std::vector<std::string> bare = GroupsWithoutGeometry(model.get());
    if (!bare.empty()) text += std::string(kGroupsCrLf) + "skupin bez geometrie: " + IntToStr(bare.size()) + Listed(bare);
  }
  if (!dropped.empty())
    text += std::string(kGroupsCrLf) + "zrušené vazby původních skupin na porosty a porostní skupiny: " +
            IntToStr(dropped.size()) + Listed(dropped);
  Report(text, MsgKind::Information);
  // Sent by runs that reach the end; the early returns above leave without it.
  PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// TCreateSKPGeometry

Tgis_ParcelModel* TCreateSKPGeometry::GetParcelModel() const {
  TElement* e = model_.get();
  return e ? e->As<Tgis_ParcelModel>() : nullptr;
}
void TCreateSKPGeometry::SetParcelModel(Tgis_ParcelModel* m) { model_ = m; }

// Keeps the existing groups and their numbers and replaces their geometry, where the other tool
// forms the groups anew. Parts may still move to group 0 and empty groups may be freed, depending
// on UseParZar and FreeEmptySKP.
void TCreateSKPGeometry::DoIt() {
  auto tell = [&](const std::string& text, MsgKind kind) { Report(Comment + kGroupsCrLf + text, kind); };
  std::string missing;
  // The numbers go with this tool's own list: 1 stands for LIN_PAR here and for ARE_PAR in the
  // other tool. LIN_PAR is required, since there is nothing to build without it.
  Error = layers::MissingParameter({{GetLIN_PAR() != nullptr, 1, "LIN_PAR"},
                                    {GetARE_SKP() != nullptr, 2, "ARE_SKP"},
                                    {GetLIN_SKP() != nullptr, 3, "LIN_SKP"},
                                    {GetParcelModel() != nullptr, 4, "Model parcel"}},
                                   missing);
  if (Error) {
    tell(missing, MsgKind::Error);
    return;
  }
  ElementRef<TEntity> linPar(GetLIN_PAR()), areSkp(GetARE_SKP()), linSkp(GetLIN_SKP());
  ElementRef<Tgis_ParcelModel> model(GetParcelModel());
  if (GroupAreasOf(model.get()).empty()) {
    Error = 5;
    tell("Model parcel není modelem parcel nebo neobsahuje žádné katastry!", MsgKind::Error);
    return;
  }
  // The question comes up when the group line layer holds something. An empty layer goes ahead at
  // once, and a refusal returns before anything is changed.
  if (!linSkp->IsEmpty() &&
      !AskYesNo("Skupiny parcel už jakousi geometrii mají, ta bude zrušena a nahrazena novou. Pokračovat?"))
    return;
  // The question's window lets other messages run.
  if (!linPar || !areSkp || !linSkp || !model) return;
  // Listed after the question, as its window may have let areas be freed or added.
  const std::vector<Tgis_Katastr*> areas = GroupAreasOf(model.get());

  StartProgress(Comment, 0, 0);
  ProgressEnd progressEnd(this);
  SetProgress(0);
  ProgressText("Rušení stávajících skupin Plochy ...");
  areSkp->FreeAll();
  ProgressText("Rušení stávajících skupin Linie ...");
  linSkp->FreeAll();
  ProgressText("Inicializace skupin: ");
  int freed = 0, moved = 0;
  std::vector<std::string> dropped;
  for (size_t n = 0; n < areas.size(); ++n) {
    Tgis_Katastr* k = areas[n];
    model->SetActualKatastr(k);
    ProgressText("Inicializace skupin: " + AreaLabel(k, n, areas.size()));
    if (UseParZar)
      for (Tgis_ParcelaCast* p : PartsOf(k))
        if (!p->ParZar && p->GetSKUPAR_CIS() != 0) {
          p->SetSkupinaParcel(k->FindOrCreateSkupinaParcel(0));
          ++moved;
        }
    // Read after the moves, so a group 0 just created is in the list as well.
    std::vector<Tgis_SkupinaParcel*> groups = MembersOf<Tgis_SkupinaParcel>(k->GetSkupinyParcel());
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
      Tgis_SkupinaParcel* g = *it;
      // The old geometry must go first: the step adds areas to whatever a group has, and old and
      // new shapes would otherwise be joined.
      g->SetGeometry(nullptr);
      if (FreeEmptySKP && g->GetNoParcela() && g->GetNoParcast()) {
        // The links are noted before the group is freed, as they can't be read afterwards.
        ListLinks(k, g, dropped);
        k->GetSkupinyParcel()->FreeElement(g);
        ++freed;
        continue;
      }
      g->Barva = SKPColor;
      g->Znacka = 1;
      // The walk runs backwards, so groups standing as 0, 1, 2 in their area are handed to the
      // layer as 2, 1, 0.
      Append(areSkp.get(), g);
    }
  }
  ExtendBox(areSkp.get());

  ProgressText("Přenos linií z parcel...");
  GroupGeometryStep step(*this, model.get(), linPar.get(), areSkp.get(), linSkp.get());
  step.useParZar = UseParZar;
  // Further islands join their group, so this tool does not raise the number of groups by
  // splitting.
  step.splitIslands = false;
  if (!step.Run()) return;
  model->SetUpdateAll(true);

  std::string text = "Geometrie skupin parcel vytvořena.";
  text += GeometryLines(step.counts);
  if (moved > 0) text += std::string(kGroupsCrLf) + "částí mimo plán přesunutých do skupiny 0: " + IntToStr(moved);
  if (freed > 0) text += std::string(kGroupsCrLf) + "zrušených prázdných skupin: " + IntToStr(freed);
  if (!dropped.empty())
    text += std::string(kGroupsCrLf) + "zrušené vazby prázdných skupin na porosty a porostní skupiny: " +
            IntToStr(dropped.size()) + Listed(dropped);
  // Read after the step has run: these are the groups for which no built area was found.
  const std::vector<std::string> bare = GroupsWithoutGeometry(model.get());
  if (!bare.empty()) text += std::string(kGroupsCrLf) + "skupin bez geometrie: " + IntToStr(bare.size()) + Listed(bare);
  Report(text, MsgKind::Information);
  PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// Class records

SULKA_DEFINE_CLASS(TCreateSKPfromPAR, kUnit) {
  using C = TCreateSKPfromPAR;
  b.Object<TEntity, &C::GetARE_PAR, &C::SetARE_PAR>("ARE_PAR").Never();
  b.Object<TEntity, &C::GetLIN_PAR, &C::SetLIN_PAR>("LIN_PAR").Never();
  b.Object<TEntity, &C::GetARE_SKP, &C::SetARE_SKP>("ARE_SKP").Never();
  b.Object<TEntity, &C::GetLIN_SKP, &C::SetLIN_SKP>("LIN_SKP").Never();
  b.Object<Tgis_ParcelModel, &C::GetParcelModel, &C::SetParcelModel>("ParcelModel").Never();
  b.Object<TEntity, &C::GetFrameAreas, &C::SetFrameAreas>("FrameAreas").Never();
  b.String<&C::Comment, &C::Comment>("Comment");
  b.Integer<&C::SKPColor, &C::SKPColor>("SKPColor");
  b.Boolean<&C::SimpleKatparMode, &C::SimpleKatparMode>("SimpleKatparMode");
  b.Boolean<&C::ResetParZar, &C::ResetParZar>("ResetParZar");
  b.Boolean<&C::SolveParZar, &C::SolveParZar>("SolveParZar");
  b.Boolean<&C::ParzarByKATPAR_KOD13, &C::ParzarByKATPAR_KOD13>("ParzarByKATPAR_KOD13");
  b.Boolean<&C::UseKATPAR_KOD, &C::UseKATPAR_KOD>("UseKATPAR_KOD");
  b.Boolean<&C::UseSuperID, &C::UseSuperID>("UseSuperID");
  b.Boolean<&C::UsePUPFL, &C::UsePUPFL>("UsePUPFL");
  b.Boolean<&C::UsePUPFLc, &C::UsePUPFLc>("UsePUPFLc");
  b.String<&C::ByPropertyList, &C::ByPropertyList>("ByPropertyList");
  b.String<&C::NumberByProperty, &C::NumberByProperty>("NumberByProperty");
  // Filled by DoIt and meant to be read after a run, unlike the settings above it.
  b.String<&C::DroppedLinks, &C::DroppedLinks>("DroppedLinks").Never();
}

SULKA_DEFINE_CLASS(TCreateSKPGeometry, kUnit) {
  using C = TCreateSKPGeometry;
  b.Object<TEntity, &C::GetLIN_PAR, &C::SetLIN_PAR>("LIN_PAR").Never();
  b.Object<TEntity, &C::GetARE_SKP, &C::SetARE_SKP>("ARE_SKP").Never();
  b.Object<TEntity, &C::GetLIN_SKP, &C::SetLIN_SKP>("LIN_SKP").Never();
  b.Object<Tgis_ParcelModel, &C::GetParcelModel, &C::SetParcelModel>("ParcelModel").Never();
  b.String<&C::Comment, &C::Comment>("Comment");
  b.Integer<&C::SKPColor, &C::SKPColor>("SKPColor");
  b.Boolean<&C::FreeEmptySKP, &C::FreeEmptySKP>("FreeEmptySKP");
  b.Boolean<&C::UseParZar, &C::UseParZar>("UseParZar");
}

// Can be called repeatedly: the flag is set before the work starts, so later calls return at once.
// The search module is registered along with this one, because TCreateSKPfromPAR uses a search
// tool of its own accord.
void RegisterParcelGroupsModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterParcelSearchModule();
  RegisterElementClass(TCreateSKPfromPAR::StaticClass());
  RegisterElementClass(TCreateSKPGeometry::StaticClass());
}

}  // namespace sulka
