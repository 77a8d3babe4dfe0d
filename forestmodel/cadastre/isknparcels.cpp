#include "forestmodel/cadastre/isknparcels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "core/base/numtext.h"
#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/valueelements.h"
#include "exchange/tmptext.h"
#include "exchange/vfk/vfkfile.h"
#include "forestmodel/owners.h"
#include "forestmodel/parcels.h"
#include "geometry/geomath.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"

namespace sulka {

using namespace GeoMath;

namespace {
constexpr const char* kUnit = "F_CadastreISKN";
// The chord of the three-point arc deviates from it by this much (metres).
constexpr double kArcDeviation = 0.1;
// An arc of a huge radius (three points nearly in a line) would need
// millions of chords: it gets at most this many.
constexpr int kMaxArcChords = 10000;

enum class Block { None, SOBR, SBP, PAR, VLA, TEL, RZO, OPSUB, KATUZE, OP };

Block BlockOf(std::string_view name) {
  static const std::pair<const char*, Block> kBlocks[] = {
      {"SOBR", Block::SOBR}, {"SBP", Block::SBP}, {"PAR", Block::PAR},       {"VLA", Block::VLA}, {"TEL", Block::TEL},
      {"RZO", Block::RZO},   {"OPSUB", Block::OPSUB}, {"KATUZE", Block::KATUZE}, {"OP", Block::OP}};
  for (const auto& [n, b] : kBlocks)
    if (name == n) return b;
  return Block::None;
}

const char* kSortedNames[] = {"PARs", "IDs", "HPs", "OBs", "DPMs", "VLAs", "OPSUBs", "TELs"};
const char* kColumnLists[] = {"DSOBR", "DSBP", "DPAR", "DVLA", "DTEL", "DRZO", "DOPSUB", "DKATUZE", "DOP"};

int32_t IntOr(const std::string& text, int32_t def) {
  int32_t v = 0;
  return TryStrToInt(TrimSpaces(text), v) ? v : def;
}
}  // namespace

// Lookups by name while reading, besides the containers kept in name order.
struct TCreateParcelModelFromISKN::Index {
  std::unordered_map<std::string, TPointElement*> points;
  std::unordered_map<std::string, THPEntity*> hps, obs, dpms;
  std::unordered_map<std::string, TElement*> pars, tels, opsubs;
  // The title deed of each parcel entry as the file names it (identifiers
  // may be longer than the part's number holds).
  std::vector<std::pair<ElementRef<TElement>, std::string>> parTel;
  // The ownership records of each title deed, in file order.
  std::unordered_map<std::string, std::vector<TtmpText*>> vlaByTel;
  THPEntity* lastSequence = nullptr;
  std::string lastSequenceName;
  std::unordered_map<std::string, TEntity*> containers;
  // The containers the rows go to, looked up once a run.
  TSortedEntity* Sorted(const char* name) const { return static_cast<TSortedEntity*>(containers.at(name)); }
  TSortedEntity *ids = nullptr, *hpSeq = nullptr, *obSeq = nullptr, *dpmSeq = nullptr, *parEntries = nullptr,
                *vlaRecords = nullptr, *owners = nullptr, *titleDeeds = nullptr;
};

SULKA_DEFINE_CLASS(THPEntity, kUnit) {
  b.Integer<&THPEntity::Parametr, &THPEntity::Parametr>("Parametr");
}

void THPEntity::SortByNumber() {
  std::vector<std::pair<int64_t, TElement*>> numbered;
  numbered.reserve(children_.size());
  for (TElement* e : children_) numbered.emplace_back(std::strtoll(e->GetName().c_str(), nullptr, 10), e);
  std::stable_sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < numbered.size(); ++i) children_[i] = numbered[i].second;
  ChildListChanged();
}

SULKA_DEFINE_CLASS(TCreateParcelModelFromISKN, kUnit) {
  using C = TCreateParcelModelFromISKN;
  b.Object<Tgis_Majitele, &C::GetMajitele, &C::SetMajitele>("Majitele").Never();
  b.Boolean<&C::NoPar, &C::NoPar>("NoPar");
  b.Integer<&C::TXNopar, &C::TXNopar>("TXNopar");
  b.Integer<&C::TXNobod, &C::TXNobod>("TXNobod");
  b.Boolean<&C::NoMaj, &C::NoMaj>("NoMaj");
  b.Boolean<&C::TestFile, &C::TestFile>("TestFile");
  b.Boolean<&C::TestFile1, &C::TestFile1>("TestFile1");
}

TCreateParcelModelFromISKN::TCreateParcelModelFromISKN() = default;
TCreateParcelModelFromISKN::~TCreateParcelModelFromISKN() = default;

Tgis_Majitele* TCreateParcelModelFromISKN::GetMajitele() const { return majitele_.get(); }
void TCreateParcelModelFromISKN::SetMajitele(Tgis_Majitele* m) { majitele_ = m; }

void TCreateParcelModelFromISKN::Destroying() {
  index_.reset();
  blocks_.reset();
  TCreateParcelModelFromDKM::Destroying();
}

TEntity* TCreateParcelModelFromISKN::Container(std::string_view name) const {
  if (!index_) return nullptr;
  const auto it = index_->containers.find(std::string(name));
  if (it == index_->containers.end()) return nullptr;
  // The run's containers are children of the tool; a script may have freed one.
  return FindElementByName(name) == it->second ? it->second : nullptr;
}

void TCreateParcelModelFromISKN::MakeContainers() {
  for (auto& [name, c] : index_ ? index_->containers : std::unordered_map<std::string, TEntity*>())
    if (FindElementByName(name) == c) c->Free();
  index_ = std::make_unique<Index>();
  blocks_ = std::make_unique<VfkBlocks>(&diagnostics_);
  auto add = [&](TEntity* c, const char* name) {
    c->SetName(name);
    SetNextElement(c);
    index_->containers[name] = c;
  };
  for (const char* n : kSortedNames) add(new TSortedEntity(), n);
  add(new TOwnerEntity(), "RZOs");
  for (const char* n : kColumnLists) add(new TStringListElement(), n);
  Index& x = *index_;
  x.ids = x.Sorted("IDs");
  x.hpSeq = x.Sorted("HPs");
  x.obSeq = x.Sorted("OBs");
  x.dpmSeq = x.Sorted("DPMs");
  x.parEntries = x.Sorted("PARs");
  x.vlaRecords = x.Sorted("VLAs");
  x.owners = x.Sorted("OPSUBs");
  x.titleDeeds = x.Sorted("TELs");
}

void TCreateParcelModelFromISKN::LoadFile() {
  const int32_t self = HandleOf(this);
  MakeContainers();
  TXNopar = 0;
  TXNobod = 0;
  NoPar = false;
  TCreateParcelModelFromDKM::LoadFile();
  if (ElementByHandle(self) != this || Error > 0) return;
  Link();
}

void TCreateParcelModelFromISKN::ReadFile(const std::string& path) {
  const int32_t self = HandleOf(this);
  VfkFile file(ResolvePath(path), &diagnostics_);
  SetProgressMax(static_cast<int32_t>(std::min<uint64_t>(file.Size(), INT32_MAX)));
  step_ = std::max<uint64_t>(64 * 1024, file.Size() / 100);
  reported_ = 0;
  MessagePump().ProcessMessages();
  if (ElementByHandle(self) != this) return;
  currentFile_ = path;
  source_ = path;
  VfkRecord record;
  while (file.Next(record)) {
    lineNumber_ = record.line;
    ProcessRecord(record);
    if (!ReadProgress(file.Position())) return;
  }
}

void TCreateParcelModelFromISKN::ProcessLine(std::string_view line) {
  // A single line as a file holds it, in the code page of the registry.
  if (!index_) MakeContainers();
  VfkRecord record;
  const size_t semi = line.find(';');
  const std::string_view head = line.substr(0, semi);
  if (head.size() < 2 || head[0] != '&') return;
  switch (head[1]) {
    case 'H': record.kind = VfkRecord::Kind::Header; break;
    case 'B': record.kind = VfkRecord::Kind::Definition; break;
    case 'D': record.kind = VfkRecord::Kind::Data; break;
    default: return;
  }
  record.block = std::string(head.substr(2));
  record.line = ++lineNumber_;
  if (semi != std::string_view::npos &&
      !VfkFile::SplitFields(line.substr(semi + 1), CodePage::Iso88592, record.fields)) {
    diagnostics_.Damaged(fmt::format("{}, řádek {}: chybné uvozovky v záznamu {}", source_, record.line, head));
    return;
  }
  ProcessRecord(record);
}

void TCreateParcelModelFromISKN::ProcessRecord(const VfkRecord& record) {
  if (!index_) MakeContainers();
  const Block block = BlockOf(record.block);
  if (block == Block::None) return;
  if (Test && block != Block::SOBR && block != Block::SBP) return;
  switch (record.kind) {
    case VfkRecord::Kind::Header:
      if (block == Block::KATUZE) Define(record);
      return;
    case VfkRecord::Kind::Definition:
      // The cadastral area's columns come from its header record; a file
      // without one still has them from the block's own definition.
      if (block == Block::KATUZE && blocks_->Defined("KATUZE")) return;
      Define(record);
      return;
    case VfkRecord::Kind::Data: break;
    default: return;
  }
  if (!blocks_->Take(record, source_)) return;
  switch (block) {
    case Block::SOBR: SurveyPoint(); break;
    case Block::SBP: BoundaryPoint(); break;
    case Block::PAR: Parcel(); break;
    case Block::VLA: Ownership(); break;
    case Block::TEL: TitleDeed(); break;
    case Block::RZO: Regime(); break;
    case Block::OPSUB: Owner(); break;
    case Block::KATUZE: CadastralArea(); break;
    case Block::OP: MapText(); break;
    case Block::None: break;
  }
}

void TCreateParcelModelFromISKN::Define(const VfkRecord& record) {
  if (!Test) ProgressText((record.kind == VfkRecord::Kind::Header ? "&H" : "&B") + record.block);
  blocks_->Define(record);
  if (auto* list = Container("D" + record.block) ? Container("D" + record.block)->As<TStringListElement>() : nullptr) {
    list->FreeAll();
    if (const auto* columns = blocks_->Columns(record.block))
      for (const std::string& c : *columns) list->AddValue(c, "");
  }
}

void TCreateParcelModelFromISKN::SurveyPoint() {
  const std::string& id = blocks_->Value("ID");
  auto* p = new TPointElement();
  p->SetName(id);
  p->SetX(-blocks_->Number("SOURADNICE_Y"));
  p->SetY(-blocks_->Number("SOURADNICE_X"));
  p->Angle = blocks_->Int("KODCHB_KOD");
  index_->ids->AppendUnsorted(p);
  index_->points[id] = p;
}

void TCreateParcelModelFromISKN::BoundaryPoint() {
  const int32_t p = IntOr(blocks_->Value("PARAMETRY_SPOJENI"), 5);
  const std::string* name = nullptr;
  std::unordered_map<std::string, THPEntity*>* map = nullptr;
  TSortedEntity* container = nullptr;
  if (!blocks_->Value("HP_ID").empty()) {
    name = &blocks_->Value("HP_ID");
    map = &index_->hps;
    container = index_->hpSeq;
  } else if (GetLIN_PARSLU() && !blocks_->Value("OB_ID").empty()) {
    name = &blocks_->Value("OB_ID");
    map = &index_->obs;
    container = index_->obSeq;
  } else if (GetLIN_PARSLU() && !blocks_->Value("DPM_ID").empty()) {
    name = &blocks_->Value("DPM_ID");
    map = &index_->dpms;
    container = index_->dpmSeq;
  }
  if (!name) return;
  THPEntity* sequence = nullptr;
  if (index_->lastSequence && index_->lastSequenceName == *name &&
      (*map)[*name] == index_->lastSequence) {
    sequence = index_->lastSequence;
  } else {
    THPEntity*& slot = (*map)[*name];
    if (!slot) {
      slot = new THPEntity();
      slot->SetName(*name);
      container->AppendUnsorted(slot);
    }
    sequence = slot;
    index_->lastSequence = sequence;
    index_->lastSequenceName = *name;
  }
  if (p > 4 && p != 16) return;
  const auto point = index_->points.find(blocks_->Value("BP_ID"));
  if (point == index_->points.end()) {
    ++TXNobod;
    return;
  }
  auto* entry = new TOwnerEntity();
  entry->SetName(std::to_string(blocks_->Int("PORADOVE_CISLO_BODU")));
  entry->SetNextElement(point->second);
  sequence->SetNextElement(entry);
  sequence->Parametr = p;
}

void TCreateParcelModelFromISKN::Parcel() {
  auto* model = GetParcelModel() ? GetParcelModel()->As<Tgis_ParcelModel>() : nullptr;
  if (!model) return;
  model->FindOrCreateKatastr(blocks_->Int("KATUZE_KOD"));
  model->FindOrCreateSkupinaParcel(1);
  int32_t parcis = blocks_->Int("KMENOVE_CISLO_PAR");
  if (blocks_->Int("DRUH_CISLOVANI_PAR") == 1) parcis = -parcis;
  const int32_t parpod = blocks_->Int("PODDELENI_CISLA_PAR");
  Tgis_Parcela* parcel = RunParcel(parcis, parpod, blocks_->Int("KATUZE_KOD_PUV"));
  if (!parcel) return;
  if (blocks_->Int("DRUPOZ_KOD") > 0) parcel->Kultura = blocks_->Int("DRUPOZ_KOD");
  Tgis_ParcelaCast* part = RunPart(parcel);
  if (!part) return;
  switch (blocks_->Int("ZDPAZE_KOD")) {
    case 4:
      parcel->PK = true;
      part->PKCIS = std::abs(parcis);
      part->PKPOD = parpod;
      break;
    case 6: part->GP = true; break;
    default: break;
  }
  const double vymera = blocks_->Number("VYMERA_PARCELY") / 10000.0;
  parcel->SetVymera(vymera);
  part->SetVymera(vymera);
  part->PK_Dil = blocks_->Int("DIL_PARCELY");
  part->LVC = blocks_->Int("TEL_ID");
  auto* entry = new TOwnerEntity();
  entry->SetName(blocks_->Value("ID"));
  entry->SetNextElement(part);
  index_->parEntries->AppendUnsorted(entry);
  index_->pars[blocks_->Value("ID")] = entry;
  index_->parTel.emplace_back(entry, blocks_->Value("TEL_ID"));
}

void TCreateParcelModelFromISKN::Ownership() {
  auto* t = new TtmpText();
  t->SetName(blocks_->Value("ID"));
  t->Text = blocks_->Value("OPSUB_ID");
  t->FontName = blocks_->Value("TEL_ID");
  t->FontCode = blocks_->Int("PODIL_JMENOVATEL");
  t->TextColor = IntOr(blocks_->Value("TYPRAV_KOD"), 0);
  index_->vlaRecords->AppendUnsorted(t);
  index_->vlaByTel[t->FontName].push_back(t);
}

void TCreateParcelModelFromISKN::TitleDeed() {
  TIntegerElement* tel = TIntegerElement::CreateNamed(blocks_->Value("ID"), blocks_->Int("CISLO_TEL"));
  index_->titleDeeds->AppendUnsorted(tel);
  index_->tels[blocks_->Value("ID")] = tel;
}

void TCreateParcelModelFromISKN::Regime() {
  if (blocks_->Int("ZPOCHR_KOD") != 26) return;
  Container("RZOs")->SetNextElement(TIntegerElement::CreateNamed(blocks_->Value("PAR_ID"), 26));
}

void TCreateParcelModelFromISKN::Owner() {
  if (!GetMajitele()) return;
  auto* owner = new Tgis_Majitel();
  owner->SetCislo(blocks_->Value("ID"));
  owner->Jmeno = blocks_->Text("JMENO");
  owner->Prijmeni = blocks_->Text("PRIJMENI");
  if (!blocks_->Text("NAZEV").empty()) owner->Jmeno = blocks_->Text("NAZEV");
  const std::string domovni = blocks_->Value("CISLO_DOMOVNI");
  const std::string orientacni = blocks_->Text("CISLO_ORIENTACNI");
  std::string house = domovni;
  if (!domovni.empty() && !orientacni.empty()) house = domovni + "/" + orientacni;
  else if (domovni.empty()) house = orientacni;
  // The pieces with one blank between them; a missing street leaves no
  // blank in front.
  std::string address = blocks_->Text("NAZEV_ULICE");
  auto append = [&](const std::string& piece) {
    if (piece.empty()) return;
    if (!address.empty()) address += " ";
    address += piece;
  };
  append(house);
  append(blocks_->Text("CAST_OBCE"));
  append(blocks_->Text("OBEC"));
  append(blocks_->Text("MESTSKA_CAST"));
  owner->Adresa = address;
  index_->owners->AppendUnsorted(owner);
  index_->opsubs[blocks_->Value("ID")] = owner;
}

void TCreateParcelModelFromISKN::CadastralArea() {
  auto* model = GetParcelModel() ? GetParcelModel()->As<Tgis_ParcelModel>() : nullptr;
  if (!model) return;
  const int32_t kod = blocks_->Int("KOD");
  if (Tgis_Katastr* ku = model->FindOrCreateKatastr(kod)) ku->Nazev = blocks_->Text("NAZEV");
  KU_KOD = kod;
}

void TCreateParcelModelFromISKN::MapText() {
  // Only parcel numbers: the type written as a quoted "PC".
  if (!blocks_->Quoted("OPAR_TYPE") || blocks_->Value("OPAR_TYPE") != "PC") return;
  auto* t = new TtmpText();
  t->SetX(-blocks_->Number("SOURADNICE_Y"));
  t->SetY(-blocks_->Number("SOURADNICE_X"));
  t->Text = blocks_->Text("TEXT");
  t->FontName = blocks_->Value("PAR_ID");
  TextContainer()->SetNextElement(t);
}

// --- the map lines ---

void TCreateParcelModelFromISKN::ArcThroughPoints(const TPointRec& p1, const TPointRec& p2, const TPointRec& p3,
                                                  std::vector<TPointRec>& out) {
  out.clear();
  auto straight = [&] { out = {p1, p2, p3}; };
  TPointRec m1{(p1.X + p2.X) / 2, (p1.Y + p2.Y) / 2}, m2{(p2.X + p3.X) / 2, (p2.Y + p3.Y) / 2};
  double d = 0, a1 = 0, a2 = 0;
  PolarDiff(p1, p2, d, a1);
  PolarDiff(p2, p3, d, a2);
  TPointRec q1, q2;
  PolarPoint(m1, q1, a1 + kPi / 2, 10);
  PolarPoint(m2, q2, a2 + kPi / 2, 10);
  double cx = 0, cy = 0;
  bool parallel = false, in1 = false, in2 = false;
  SegmentsIntersection(m1.X, m1.Y, q1.X, q1.Y, m2.X, m2.Y, q2.X, q2.Y, cx, cy, parallel, in1, in2);
  if (parallel || !std::isfinite(cx) || !std::isfinite(cy)) return straight();
  const double r = Distance(cx, cy, p3.X, p3.Y);
  if (!std::isfinite(r) || r <= 0) return straight();
  auto angle = [&](const TPointRec& p) { return NormalizeAngleReal6(std::atan2(p.Y - cy, p.X - cx)); };
  double t1 = angle(p1), t2 = angle(p2), t3 = angle(p3);
  // Counterclockwise from the first to the third must pass the second.
  auto ccw = [](double from, double to) { return to >= from ? to - from : to - from + kTwoPi; };
  if (ccw(t1, t2) > ccw(t1, t3)) std::swap(t1, t3);
  if (t3 < t1) t3 += kTwoPi;
  double step = 2 * ArcCos((r - kArcDeviation) / r);
  const double sweep = t3 - t1;
  if (!(step > 0) || sweep / step > kMaxArcChords) step = sweep / kMaxArcChords;
  auto at = [&](double t) { return TPointRec{cx + r * std::cos(t), cy + r * std::sin(t)}; };
  out.push_back(at(t1));
  if (step > 0)
    for (double t = t1 + step; t < t3; t += step) out.push_back(at(t));
  out.push_back(at(t3));
}

void TCreateParcelModelFromISKN::BuildLines(TEntity* sequences, const char* shortName, TEntity* target,
                                            bool kindRule, int32_t group, int32_t colour, int32_t symbol) {
  if (!sequences) return;
  const int32_t self = HandleOf(this);
  SetProgress(0);
  SetProgressMax(std::max(sequences->GetLastIndex(), 0));
  ProgressText(std::string(shortName) + " -> LIN");
  std::vector<TPointRec> arc;
  const std::vector<TElement*> list = sequences->Children();
  for (size_t i = 0; i < list.size(); ++i) {
    if (i % 100 == 0) {
      SetProgress(static_cast<int32_t>(i));
      MessagePump().ProcessMessages();
      if (ElementByHandle(self) != this) return;
    }
    auto* seq = list[i]->As<THPEntity>();
    if (!seq || seq->GetCount() < 2) continue;
    seq->SortByNumber();
    StartLine();
    auto pointOf = [](TElement* entry) -> TPointElement* {
      TEntity* e = entry ? entry->AsEntity() : nullptr;
      return e && e->GetCount() > 0 ? e->GetElement(0)->As<TPointElement>() : nullptr;
    };
    if (seq->Parametr == 16) {
      if (seq->GetCount() >= 3) {
        TPointElement* a = pointOf(seq->GetElement(0));
        TPointElement* b = pointOf(seq->GetElement(1));
        TPointElement* c = pointOf(seq->GetElement(2));
        if (a && b && c) {
          ArcThroughPoints({a->GetX(), a->GetY()}, {b->GetX(), b->GetY()}, {c->GetX(), c->GetY()}, arc);
          for (const TPointRec& p : arc) AddVertex(p.X, p.Y);
        }
      }
    } else {
      for (TElement* entry : seq->Children()) {
        TPointElement* p = pointOf(entry);
        if (!p) continue;
        AddVertex(p->GetX(), p->GetY());
        accuracy_ = static_cast<int32_t>(std::lround(p->Angle));
      }
    }
    if (kindRule) CloseLine();
    else CloseLineInto(target, group, colour, symbol);
  }
}

void TCreateParcelModelFromISKN::AfterRead() {
  if (!index_) return;
  const int32_t self = HandleOf(this);
  for (const char* n : kSortedNames)
    if (auto* c = Container(n) ? Container(n)->As<TSortedEntity>() : nullptr) c->Sort();
  BuildLines(Container("HPs"), "HP", GetLIN_PAR() ? GetLIN_PAR()->AsEntity() : nullptr, true, 0, 0, 0);
  if (ElementByHandle(self) != this) return;
  TEntity* slu = GetLIN_PARSLU() ? GetLIN_PARSLU()->AsEntity() : nullptr;
  BuildLines(Container("DPMs"), "DPM", slu, false, Lin_DPMGroup, Lin_DPMColor, Lin_DPMSymbol);
  if (ElementByHandle(self) != this) return;
  BuildLines(Container("OBs"), "OB", slu, false, Lin_BudovaGroup, Lin_BudovaColor, Lin_BudovaSymbol);
}

// --- linking the registry ---

void TCreateParcelModelFromISKN::Link() {
  if (Test || !index_) return;
  TEntity* pars = Container("PARs");
  NoPar = !pars || pars->IsEmpty();
  if (NoPar) return;
  auto partOf = [](TElement* entry) -> Tgis_ParcelaCast* {
    TEntity* e = entry ? entry->AsEntity() : nullptr;
    return e && e->GetCount() > 0 ? e->GetElement(0)->As<Tgis_ParcelaCast>() : nullptr;
  };
  auto find = [](const std::unordered_map<std::string, TElement*>& map, const std::string& key) -> TElement* {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : it->second;
  };
  // 1. ownership records hold their title deed and owner
  if (TEntity* vlas = Container("VLAs")) {
    for (TElement* e : vlas->Children()) {
      auto* vla = e->As<TtmpText>();
      if (!vla) continue;
      if (TElement* tel = find(index_->tels, vla->FontName)) vla->SetNextElement(tel);
      if (TElement* owner = find(index_->opsubs, vla->Text)) vla->SetNextElement(owner);
    }
  }
  // 2. map texts hold the part of their parcel
  if (TEntity* texts = GetTexts()) {
    for (TElement* e : texts->Children()) {
      auto* t = e->As<TtmpText>();
      if (!t) continue;
      if (Tgis_ParcelaCast* part = partOf(find(index_->pars, t->FontName))) t->SetNextElement(part);
    }
  }
  // 3. land designated for forest functions
  if (TEntity* rzos = Container("RZOs")) {
    for (TElement* e : rzos->Children()) {
      if (Tgis_ParcelaCast* part = partOf(find(index_->pars, e->GetName()))) {
        part->SetPUPFL(true);
        part->PUPFLc = true;
      }
    }
  }
  // 4. title deeds and owners of the parts
  Tgis_Majitele* majitele = GetMajitele();
  for (auto& [ref, telId] : index_->parTel) {
    Tgis_ParcelaCast* part = partOf(ref.get());
    if (!part) continue;
    auto* tel = find(index_->tels, telId) ? find(index_->tels, telId)->As<TIntegerElement>() : nullptr;
    if (!tel) continue;
    part->LVC = tel->GetAsInteger();
    part->SetLV(tel->GetAsInteger());
    const auto owners = index_->vlaByTel.find(telId);
    if (owners == index_->vlaByTel.end() || owners->second.empty()) continue;
    TtmpText* chosen = owners->second.front();
    if (chosen->TextColor == 30) {
      for (size_t i = 1; i < owners->second.size(); ++i) {
        if (owners->second[i]->TextColor == 92) {
          chosen = owners->second[i];
          break;
        }
      }
    }
    part->SuperID = chosen->FontCode;
    auto* owner = find(index_->opsubs, chosen->Text) ? find(index_->opsubs, chosen->Text)->As<Tgis_Majitel>() : nullptr;
    if (!owner) continue;
    part->SetMajitel(owner);
    if (majitele && !owner->IsOwnedBy(majitele)) majitele->SetNextElement(owner);
  }
  if (auto* slu = GetLIN_PARSLU() ? GetLIN_PARSLU()->As<TRectEntity>() : nullptr) slu->ExtendByChildren();
}

void TCreateParcelModelFromISKN::AddParcelPart(const std::string& text, int32_t parcis, int32_t parpod,
                                               TAreaElement* area) {
  TtmpText* t = CurrentText();
  TEntity* te = t ? t->AsEntity() : nullptr;
  Tgis_ParcelaCast* part = nullptr;
  if (te)
    for (TElement* e : te->Children())
      if ((part = e ? e->As<Tgis_ParcelaCast>() : nullptr)) break;
  if (!part) {
    ++TXNopar;
    TCreateParcelModelFromDKM::AddParcelPart(text, parcis, parpod, area);
    return;
  }
  part->SetNextGeometry(area);
  part->Barva = Are_ParcelaColor;
  part->Znacka = 1;
  part->ParZar = true;
  TEntity* are = GetARE_PAR() ? GetARE_PAR()->AsEntity() : nullptr;
  if (are && !part->IsOwnedBy(are)) are->SetNextElement(part);
}

void RegisterCadastreIsknModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterCadastreDkmModule();
  RegisterElementClass(THPEntity::StaticClass());
  RegisterElementClass(TCreateParcelModelFromISKN::StaticClass());
}

}  // namespace sulka
