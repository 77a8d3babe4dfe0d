/*
 * Compares a forest inventory read from KEVDirectory with the forest model of the map, and sorts
 * the differences into an output tree: missing in the map, missing in the inventory, mismatched
 * values and, with a user script, its own errors. DoIt opens the inventory, builds the tree and
 * walks compartment, DILEC, stand and item, moving the model's cursor along with Find calls;
 * CheckItem counts, compares and runs the script. Matched groups are remembered, so
 * ListUnmatchedAreas must follow the walk. Messages and scripts can free objects on the way, so
 * handles are tested again after them.
 */
#include "checks/framework/kevqar.h"

#include <cmath>
#include <filesystem>
#include <utility>

#include "core/base/fileio.h"
#include "core/base/paths.h"
#include "core/base/roundtodigit.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/commands/commandline.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/elements/propertytext.h"
#include "core/tools/world.h"
#include "core/walk/walker.h"
#include "forestdata/codelists/base/lesniprvek.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/inventory/unit/plansource.h"
#include "forestdata/records/model/records.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/tools/progressend.h"
#include "geometry/features.h"
#include "platform/ui.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "t_Chk_KEV_QAR";
constexpr const char* kStars = "****************";

// Lets pending window messages run; false when they freed the element the
// caller goes on with.
bool LetMessagesRun(TElement* keep) {
  // The handle is taken first, since keep may dangle afterwards; the final comparison looks only
  // at the pointer's value and doesn't follow it.
  const int32_t handle = HandleOf(keep);
  MessagePump().ProcessMessages();
  return ElementByHandle(handle) == keep;
}

std::string WithoutBlanks(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

// A stored area and a measured one come from different sums, so a
// difference meant to equal the tolerance lies a few units of the last
// binary place either side of it: that much counts as equal.
bool Differs(double map, double kev, double tolerance) {
  // Example: 1.25 against 1.24 with tolerance 0.01 subtracts to slightly more than 0.01 in binary.
  // The slack of 1.25e-9 absorbs that, and the areas count as equal.
  const double slack = 1e-9 * std::max({1.0, std::abs(map), std::abs(kev)});
  return std::abs(map - kev) > tolerance + slack;
}

// For messages only. Differs works on the unrounded values, so with a small tolerance a mismatch
// line can show two equal numbers.
std::string AreaText(double value) { return FloatToStr(RoundToDigit(value, -2)); }

// Works on a snapshot: records added during the loop aren't visited, and those freed meanwhile are
// skipped. A null collection counts as empty.
template <class T>
void ForEachRecord(TEntity* collection, T&& fn) {
  if (!collection) return;
  // Held by handle: the user script run for one record may change the
  // records' collections or free records.
  std::vector<int32_t> records;
  for (TElement* e : collection->ChildElements())
    if (e) records.push_back(HandleOf(e));
  for (int32_t handle : records)
    if (TElement* e = ElementByHandle(handle)) fn(e);
}

// Ends the walk over the unit when the user script freed the check or what
// the walk is inside; nothing on the way out touches them.
struct WalkEnded {};
}  // namespace

TCHeck_KEV_QAR::~TCHeck_KEV_QAR() = default;

void TCHeck_KEV_QAR::Destroying() {
  // Freed while its run let messages run (a button pressed again): the
  // unit of that run goes with it, out of the object model.
  CloseInventory();
  TTool::Destroying();
}

// Reads the number a name starts with, after leading blanks, and tells whether it reaches max. For
// max 100, "999" gives 999 and true, "12a" gives 12 and false. A name without leading digits
// counts as 0.
bool TCHeck_KEV_QAR::NameFromMaxValue(std::string_view name, int32_t max) {
  size_t i = 0;
  while (i < name.size() && name[i] == ' ') ++i;
  int64_t value = 0;
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i)
    if (value <= max) value = value * 10 + (name[i] - '0');  // past max it stays past
  return value >= max;
}

int32_t TCHeck_KEV_QAR::ConsistencyOf(int64_t visited, int64_t missing) {
  // Nothing visited gives 0 rather than 100, which also avoids dividing by zero.
  if (visited <= 0) return 0;
  // Example: 1 missing of 3 visited is 33.3 percent, rounded to 33, so the result is 67.
  return static_cast<int32_t>(100 - RoundHalfEven(100.0 * static_cast<double>(missing) / static_cast<double>(visited)));
}

// ---------------------------------------------------------------------------
// The run

void TCHeck_KEV_QAR::DoIt() {
  // Messages run during the check, so the same tool can be started again from inside its own run;
  // the second call ends here.
  if (GetBusy()) return;
  // The reports of one run (a failing user script on many items) show once.
  ReportScope reports;
  if (!GetForestModel()) {
    Report("Není nastaven model LHC");
    return;
  }
  if (!GetDETLayer() || GetDETLayer()->GetCount() == 0) {
    Report("Není nastavena vrstva Ploch DET nebo je prázdná");
    return;
  }
  SetBusy(true);
  // Needed after every point where messages or the script may have freed the tool; only the handle
  // can then be asked.
  const int32_t self = Handle();
  // Cleans up on every way out of the run, including exceptions. If the tool was freed meanwhile,
  // it touches nothing.
  struct Idle {
    TCHeck_KEV_QAR* tool;
    int32_t self;
    ~Idle() {
      if (ElementByHandle(self) != tool) return;
      tool->CloseInventory();
      tool->matched_.clear();
      tool->SetBusy(false);
    }
  } idle{this, self};
  // Comes after idle is set up, so a failed opening still clears the busy state.
  if (!OpenInventory()) return;

  visited_ = 0;
  missing_ = 0;
  Consistency = 0;
  matched_.clear();
  // A script that can't be loaded is reported, but the check goes on without it.
  scriptLoaded_ = LoadUserScript();
  // A copy, because the list belongs to the unit, which can be closed while messages run.
  const std::vector<std::string> compartments =
      unit_->GetSeznamOddeleni() ? *unit_->GetSeznamOddeleni() : std::vector<std::string>{};
  ProgressEnd progressEnd(this);
  StartProgress("Kontrola Grafiky a KEVu", 0,
                static_cast<int32_t>(compartments.size()) - 1);
  BuildTree();
  // A limit of 0 counts as no limit.
  if (MaxValue == 0) UseMaxValue = false;
  // On failure Consistency keeps the 0 set above.
  if (!SetUnitNumber()) return;

  // The unit holds one compartment at a time: the opening loads the first, and the end of each
  // round loads the next.
  for (size_t r = 0; r < compartments.size(); ++r) {
    TLHC* lhc = unit_ ? unit_->GetLHC() : nullptr;
    TOddeleni* odd = lhc ? lhc->GetOddeleni() : nullptr;
    if (!odd) break;
    SetProgress(static_cast<int32_t>(r));
    odd_ = odd->GetODD();
    ProgressText("ODD: " + std::to_string(odd_));
    // The order matters: if the tool was freed, the short circuit returns before GetForestModel is
    // called on it.
    if (!LetMessagesRun(this) || !GetForestModel()) return;
    // Starts the chain of handles the walk depends on, outermost first; CheckCompartment adds the
    // compartment, DILEC and stand.
    walked_ = {HandleOf(unit_.get())};
    try {
      CheckCompartment(odd);
    } catch (const WalkEnded&) {
      // With the tool itself gone there is nothing left to tidy, and even Report would use a freed
      // object.
      if (ElementByHandle(self) != this) return;
      walked_.clear();
      // CheckCompartment normally frees this list after each DILEC, but the exception jumped over
      // that step.
      if (TOwnerEntity* list = standGroups_.get()) {
        SetElementToRemove(list);
        list->Free();
      }
      standGroups_ = nullptr;
      Report("Kontrola KEV QAR přerušena: uživatelský skript zrušil data, se kterými kontrola pracovala.");
      return;
    }
    walked_.clear();
    if (ElementByHandle(self) != this || !GetForestModel()) return;
    TLesniCelek* unit = unit_.get();
    if (!unit) return;
    // No load after the last compartment. A failed load ends the walk, and the results so far are
    // still summed up below.
    if (r + 1 < compartments.size() && !unit->LoadOddeleni(false)) break;
  }
  Consistency = ConsistencyOf(visited_, missing_);
  if (visited_ == 0) PostText(this, MessageCode::ProtocolText, "Kontrola KEV QAR: v KEVu nebylo co kontrolovat, soulad 0 %");
  // Relies on matched_ being complete; run earlier, it would list areas the walk had yet to reach.
  ListUnmatchedAreas();
  if (Protocol) WriteProtocol();
}

bool TCHeck_KEV_QAR::OpenInventory() {
  auto* unit = new TLesniCelek();
  // Stored at once, so that CloseInventory can release the unit whichever step below fails.
  unit_ = unit;
  if (TWorld* w = World())
    if (TObjectModel* om = w->GetObjectModel()) om->SetNextElement(unit);
  bool open = false;
  std::string why;
  try {
    unit->DetectDataKind(false, KEVDirectory, false);
    // A unit without compartments loads no first one; it is still a unit,
    // with nothing to visit.
    open = unit->GetTypDat() != kTypDatNeurceno && unit->Reload();
    if (!open && unit->GetTypDat() == kTypDatKev98 && unit->GetSeznamOddeleni())
      open = unit->GetSeznamOddeleni()->empty();
    open = open && unit->GetSeznamOddeleni();
  } catch (const EUnitClosedWhileReading& ex) {
    // Closed by what the read let run: nothing to check, and no word of
    // missing data.
    Report(ex.what());
    CloseInventory();
    return false;
  } catch (const std::exception& ex) {
    // Damaged tables or code lists: the folder holds no plan data this
    // program reads, and the reader's words say what is wrong.
    open = false;
    // Kept for the message below, where it follows the folder name on a new line.
    why = ex.what();
  }
  if (!open) {
    const std::string folder = unit->ZkoumanyAdresar().empty() ? KEVDirectory : unit->ZkoumanyAdresar();
    Report("V adresáři \"" + folder + "\" nejsou data LHP" + (why.empty() ? std::string() : "\r\n" + why));
    CloseInventory();
  }
  return open;
}

void TCHeck_KEV_QAR::CloseInventory() {
  TLesniCelek* unit = unit_.get();
  // Cleared before the unit is freed, so a repeated call, from Destroying or from the end of DoIt,
  // finds nothing to do.
  unit_ = nullptr;
  if (!unit) return;
  // Out of the object model first: nothing there may keep a freed unit.
  for (int i = unit->GetOwnersCount(); i-- > 0;)
    if (TElement* o = unit->GetOwner(i))
      if (TEntity* owner = o->AsEntity()) owner->SetElementToRemove(unit);
  unit->Free();
}

bool TCHeck_KEV_QAR::LoadUserScript() {
  if (UserScript.empty()) return false;
  std::string path = UserScript;
  // A relative path must stay below the program folder, whereas an absolute one is taken as given.
  if (IsRelativePath(path)) {
    namespace fs = std::filesystem;
    std::string base = ExpandPath("");
    const fs::path root = fs::path(ResolvePath(base)).lexically_normal();
    const fs::path full = fs::path(ResolvePath(ExpandPath(path))).lexically_normal();
    // Normalising first resolves inner "..": with root /app, "scripts/../../x" becomes /x and its
    // relative form ../x, which is refused. An empty result means the two paths share no root.
    const auto rel = full.lexically_relative(root);
    if (rel.empty() || *rel.begin() == "..") {
      Report("Uživatelský skript \"" + UserScript + "\" neleží v adresáři programu");
      return false;
    }
    path = full.string();
  } else {
    path = ResolvePath(path);
  }
  std::string bytes;
  // The file-type test comes first, so a folder of that name is reported as not found.
  if (!std::filesystem::is_regular_file(path) || !ReadFileBytes(path, bytes)) {
    Report("Uživatelský skript \"" + UserScript + "\" nenalezen");
    return false;
  }
  TCommandLine* cl = interpreter_.get();
  // The interpreter is created once, as a child of the tool, and used again by later runs.
  if (!cl) {
    cl = new TCommandLine();
    SetNextElement(cl);
    interpreter_ = cl;
  }
  cl->SetFileName(path);
  // Script files are taken to be in Windows page 1250, and the interpreter gets UTF-8 lines.
  for (std::string& line : SplitLines(Cp1250ToUtf8(bytes))) cl->SetNextLine(line);
  cl->SetInput(this);
  return true;
}

void TCHeck_KEV_QAR::BuildTree() {
  auto* tree = new TOwnerEntity();
  tree->SetName(kTreeName);
  // Things missing in the map have no place on it, so a plain list of named lines serves; the
  // other branches hold items with an extent.
  auto* inMap = new TOwnerEntity();
  inMap->SetName(kMissingInMap);
  auto* inKev = new TRectEntity();
  inKev->SetName(kMissingInKev);
  auto* props = new TRectEntity();
  props->SetName(kMismatches);
  tree->SetNextElement(inMap);
  tree->SetNextElement(inKev);
  tree->SetNextElement(props);
  missingInMap_ = inMap;
  missingInKev_ = inKev;
  mismatches_ = props;
  // Drops the item of an earlier run, so the first mismatch opens a new one in this tree.
  mismatch_ = nullptr;
  // The branch for user errors exists only when a script was loaded.
  if (scriptLoaded_) {
    auto* user = new TRectEntity();
    user->SetName(kUser);
    tree->SetNextElement(user);
    userE_ = user;
  }
  SetNextElement(tree);
  SetOutput(tree);
}

bool TCHeck_KEV_QAR::SetUnitNumber() {
  Tgis_ForestModel* model = GetForestModel();
  const int32_t kevNumber = unit_->GetLHC()->LHC_KOD;
  // Looks for the inventory's own unit in the model first.
  model->SetLHC_Cislo(kevNumber);
  if (!model->GetActualLHC()) {
    // With no such unit the first one in the model takes its place, and the line records both
    // numbers, the second read after the switch.
    if (auto* first = model->FindElementByClass<Tgis_LHC>()) model->SetActualLHC(first);
    Missing("! číslo LHC KEV " + std::to_string(kevNumber) + " QAR " + std::to_string(model->GetLHC_Cislo()));
  }
  // A number of -1 means the model still has no unit to compare with, which ends the run.
  return model->GetLHC_Cislo() != -1;
}

void TCHeck_KEV_QAR::Missing(const std::string& line) {
  auto* e = new TOwnerElement();
  e->SetName(line);
  if (TOwnerEntity* list = missingInMap_.get()) list->SetNextElement(e);
  else e->Free();
}

void TCHeck_KEV_QAR::CheckCompartment(TOddeleni* odd) {
  Tgis_ForestModel* model = GetForestModel();
  // Clears the LS level of the cursor, so the search below isn't held to where the previous
  // compartment left it.
  model->SetActualLS(nullptr);
  if (!model->FindOddeleni(odd_)) {
    // A compartment missing as a whole counts as one visited and one missing item, however many
    // stands it has. DILEC and stands are counted the same way.
    ++visited_;
    ++missing_;
    Missing("Celé ODD " + std::to_string(odd_));
    return;
  }
  walked_.push_back(HandleOf(odd));
  ForEachRecord(odd->GetDilecMN(), [&](TElement* e) {
    auto* dilec = e->As<TDilec>();
    if (!dilec || !GetForestModel()) return;
    dil_ = dilec->GetDIL();
    if (!model->FindDilec(dil_)) {
      ++visited_;
      ++missing_;
      Missing("Celý DIL " + std::to_string(odd_) + " " + dil_);
      // Leaves the lambda only, so the loop goes on with the next DILEC.
      return;
    }
    // Collects the groups found under the current DILEC, whatever stand they belong to, so that
    // CheckItem can move one to the stand the inventory gives.
    if (QARForcePorost) {
      auto* list = new TOwnerEntity();
      SetNextElement(list);
      standGroups_ = list;
      auto* selector = new TAllSelector();
      list->SetNextElement(selector);
      selector->Condition = "CLASS(Tgis_PorostniSkupina)";
      selector->SetInput(model->GetActualDilec());
      selector->SetOutput(list);
      try {
        selector->DoIt();
      } catch (const std::exception& ex) {
        // A failed selection is reported and the walk goes on with whatever groups were collected.
        Report(ex.what());
      }
      selector->SetOutput(nullptr);
      // The selector was itself a child of the list it filled; once it has been removed and freed,
      // the selected groups remain.
      list->SetElementToRemove(selector);
      selector->Free();
    }
    TDilec* kept = dilec;
    walked_.push_back(HandleOf(kept));
    ForEachRecord(kept->GetPorostMN(), [&](TElement* p) {
      if (auto* stand = p->As<TPorost>(); stand && GetForestModel()) {
        // Entries are pushed and popped in pairs around the work. If WalkEnded skips the pops,
        // DoIt clears the whole chain.
        walked_.push_back(HandleOf(stand));
        CheckStand(stand);
        walked_.pop_back();
      }
    });
    walked_.pop_back();
    if (TOwnerEntity* list = standGroups_.get()) {
      // The groups have their stands and layers as owners: only the list goes.
      SetElementToRemove(list);
      list->Free();
    }
    // Cleared for every DILEC, so that groups of one are never offered to the next.
    standGroups_ = nullptr;
  });
}

void TCHeck_KEV_QAR::CheckStand(TPorost* stand) {
  Tgis_ForestModel* model = GetForestModel();
  por_ = stand->GetPOR();
  if (QARForcePorost) {
    // In this mode a stand absent from the model is created instead of being reported missing.
    model->FindOrCreatePorost(por_);
  } else if (!model->FindPorost(por_)) {
    ++visited_;
    ++missing_;
    Missing("Celý POR " + std::to_string(odd_) + " " + dil_ + " " + por_);
    return;
  }
  // Remembered so the cursor can be put back before each of the numbered collections.
  Tgis_Porost* modelStand = model->GetActualPorost();
  // Tells the user script which kind of record ActualKEVElement holds while it runs.
  ActualKEVisPorostniSkupina = true;
  ForEachRecord(stand->GetPorostniSkupinaMN(), [&](TElement* e) {
    if (auto* psk = e->As<TPorostniSkupina>(); psk && GetForestModel())
      CheckItem(psk, WithoutBlanks(psk->GetPSK()), "PSK ");
  });
  ActualKEVisPorostniSkupina = false;
  // Shared walk for the three kinds of items known by number rather than by name; the caller
  // passes the function that reads the number.
  auto numbered = [&](TEntity* collection, const char* prefix, auto number) {
    ForEachRecord(collection, [&](TElement* e) {
      auto* record = dynamic_cast<TLesniPlosnyPrvek*>(e);
      if (!record || !GetForestModel()) return;
      const int32_t n = number(e);
      // Items above the limit are left out entirely: they count neither as visited nor as missing.
      if (UseMaxValue && n > MaxValue) return;
      CheckItem(record, std::to_string(n), prefix);
    });
  };
  // A user script may move the model's cursor: each item starts from the stand.
  auto back = [&] {
    if (GetForestModel() && modelStand && GetForestModel()->GetActualPorost() != modelStand)
      GetForestModel()->SetActualPorost(modelStand);
  };
  back();
  // The cast is unchecked, so each collection must hold only its own record type. The prefixes are
  // padded to four characters to keep the lines aligned.
  numbered(stand->GetBezlesiMN(), "BZL ", [](TElement* e) { return static_cast<TBezlesi*>(e)->GetBZL(); });
  back();
  numbered(stand->GetOstatniMN(), "OP  ", [](TElement* e) { return static_cast<TOstatni*>(e)->GetOST(); });
  back();
  numbered(stand->GetJinyPozemekMN(), "JP  ", [](TElement* e) { return static_cast<TJinyPozemek*>(e)->GetJP(); });
}

void TCHeck_KEV_QAR::CheckItem(TLesniPlosnyPrvek* record, std::string name, const char* prefix) {
  Tgis_ForestModel* model = GetForestModel();
  // Set before the search, so the property already names the record being looked up.
  SetActualKEVElement(record);
  ++visited_;
  // Drops the part after the slash, so "12/1" and "12/2" both look for group "12".
  if (QarNoEtaz) {
    const size_t slash = name.find('/');
    if (slash != std::string::npos) name = TrimSpaces(name.substr(0, slash));
  }
  item_ = name;
  Tgis_Porost* stand = model->GetActualPorost();
  // Brings the group of that name under the current stand before the search, which could otherwise
  // miss it under another stand. The first match decides.
  if (QARForcePorost && stand)
    if (TOwnerEntity* list = standGroups_.get())
      for (TElement* e : list->Children())
        if (auto* g = e ? e->As<Tgis_PorostniSkupina>() : nullptr; g && SameTextUpper(g->GetName(), name)) {
          if (g->Get_Porost() != stand) g->Set_Porost(stand);
          break;
        }
  if (stand && model->GetActualSkupina()) model->SetActualPorost(stand);  // the group level starts empty
  Tgis_PorostniSkupina* group = model->FindSkupina(name);
  if (!group) {
    ++missing_;
    Missing(prefix + std::to_string(odd_) + " " + dil_ + " " + por_ + " " + name);
    return;
  }
  // Recorded even if the values differ later: the area exists on both sides and mustn't be listed
  // as missing in the inventory.
  matched_.insert(group);
  SetActualQARElement(group);
  // Each item starts without a mismatch entry; AddMismatch creates one at the first difference.
  mismatch_ = nullptr;
  Compare(group, record);
  if (scriptLoaded_) {
    if (TCommandLine* cl = interpreter_.get()) {
      const int32_t self = Handle();
      cl->SetInput(this);
      cl->DoIt();
      // The script can free anything, so the tool is tested first, before its members are read.
      if (ElementByHandle(self) != this || !GetForestModel()) throw WalkEnded{};
      // A single freed link in the chain is enough to stop, because the loops further out would go
      // on using it.
      for (int32_t handle : walked_)
        if (!ElementByHandle(handle)) throw WalkEnded{};
    }
  }
}

// Each value has its own switch. Areas may differ by up to the tolerance, while KVAL_P must be
// equal.
void TCHeck_KEV_QAR::Compare(Tgis_PorostniSkupina* group, TLesniPlosnyPrvek* record) {
  if (_Plocha && Differs(group->GetPlocha(), record->Plocha0, _Tolerance))
    AddMismatch(group, "  PLOCHA Q:" + AreaText(group->GetPlocha()) + " K:" + AreaText(record->Plocha0));
  if (_Vymera && Differs(group->GetVymera(), record->Vymera, _Tolerance))
    AddMismatch(group, "  VYMERA Q:" + AreaText(group->GetVymera()) + " K:" + AreaText(record->Vymera));
  if (_KVAL_P && group->GetKVAL_P() != record->KVAL_P)
    AddMismatch(group, "  KVAL_P Q:" + std::to_string(group->GetKVAL_P()) + " K:" + std::to_string(record->KVAL_P));
}

void TCHeck_KEV_QAR::AddMismatch(Tgis_PorostniSkupina* group, const std::string& line) {
  // Differences of one item gather under one entry, made on first need, so an item that agrees
  // leaves no trace in the tree.
  TRectEntity* item = mismatch_.get();
  if (!item) {
    item = new TRectEntity();
    // Copies the group's bounds, so the entry has a place on the map without holding the group
    // itself.
    item->GetRectangle()->Assign(group->GetRectangle());
    item->SetName(" Props " + std::to_string(odd_) + " " + dil_ + " " + por_ + " " + item_);
    mismatches_->AddElement(item);
    mismatch_ = item;
  }
  auto* e = new TOwnerElement();
  e->SetName(line);
  item->SetNextElement(e);
}

void TCHeck_KEV_QAR::SetNextUserError(const std::string& text) {
  // Without a list for user errors the text is dropped.
  TEntity* user = GetUserE();
  if (!user) return;
  auto* e = new TRectEntity();
  Tgis_ForestModel* model = GetForestModel();
  // The error takes the place of the group the model's cursor is on; without one the rectangle
  // keeps its initial state.
  if (Tgis_PorostniSkupina* g = model ? model->GetActualSkupina() : nullptr)
    e->GetRectangle()->Assign(g->GetRectangle());
  e->SetName(text);
  if (auto* spatial = user->As<TRectEntity>()) spatial->AddElement(e);
  else user->SetNextElement(e);
  // Lets the script reach the entry it has just added and change it further.
  SetActualUserError(e);
}

void TCHeck_KEV_QAR::ListUnmatchedAreas() {
  TEntity* layer = GetDETLayer();
  TRectEntity* list = missingInKev_.get();
  if (!layer || !list) return;
  // Walks a copy, because each unmatched feature is added to another entity inside the loop.
  const std::vector<TElement*> features = layer->Children();
  for (TElement* f : features) {
    auto* feature = f ? f->As<TGeometryElement>() : nullptr;
    // Features without geometry aren't areas to compare, and matched ones were found during the
    // walk.
    if (!feature || !feature->GetGeometry() || matched_.count(feature)) continue;
    if (UseMaxValue && NameFromMaxValue(feature->GetName(), MaxValue)) continue;
    auto* item = new TRectEntity();
    list->SetNextElement(item);
    // The entry holds the feature itself, so its area can be reached from the list.
    item->AddElement(feature);
    // Same order as in the other lists: compartment, DILEC, stand, then the feature's own name.
    item->SetName(GetPropTextByName(feature, "Oddeleni") + " " + GetPropTextByName(feature, "DILEC") + " " +
                  GetPropTextByName(feature, "Porost") + " " + feature->GetName());
  }
  list->SetUpdateNoReset(true);
}

// Posts the three lists of differences in turn. Errors added by the user script stay in the tree
// and aren't written here.
void TCHeck_KEV_QAR::WriteProtocol() {
  auto post = [&](const std::string& line) { PostText(this, MessageCode::ProtocolText, line); };
  // The lines reach the protocol once the check returns to the messages:
  // writing them lets nothing run that could free the check or its lists.
  post(kStars);
  post("Kontrola KEV QAR");
  post(kStars);
  post(kMissingInMap);
  post(" ");
  if (TOwnerEntity* list = missingInMap_.get()) {
    // Names are collected before the first is posted, so posting doesn't run while the list is
    // being walked.
    const std::vector<std::string> lines = [&] {
      std::vector<std::string> v;
      for (TElement* e : list->Children()) v.push_back(e ? e->GetName() : std::string());
      return v;
    }();
    for (const std::string& line : lines) post(line);
  }
  post(kMismatches);
  post(" ");
  if (TRectEntity* list = mismatches_.get()) {
    std::vector<std::string> lines;
    for (TElement* item : list->Children()) {
      if (!item) continue;
      // Each item's heading comes first and its differences directly below it.
      lines.push_back(item->GetName());
      if (TEntity* diffs = item->AsEntity())
        for (TElement* d : diffs->Children()) lines.push_back(d ? d->GetName() : std::string());
    }
    for (const std::string& line : lines) post(line);
  }
  post(" ");
  post(kMissingInKev);
  post(" ");
  if (TRectEntity* list = missingInKev_.get()) {
    std::vector<std::string> lines;
    for (TElement* e : list->Children()) lines.push_back(e ? e->GetName() : std::string());
    for (const std::string& line : lines) post(line);
  }
  post(kStars);
}

SULKA_DEFINE_CLASS(TCHeck_KEV_QAR, kUnit) {
  using C = TCHeck_KEV_QAR;
  b.Object<Tgis_ForestModel, &C::GetForestModel, &C::SetForestModel>("ForestModel").Never();
  b.Object<TEntity, &C::GetDETLayer, &C::SetDETLayer>("DETLayer").Never();
  b.Boolean<&C::Protocol, &C::Protocol>("Protocol");
  b.Integer<&C::MaxValue, &C::MaxValue>("MaxValue");
  b.Boolean<&C::UseMaxValue, &C::UseMaxValue>("UseMaxValue");
  b.Boolean<&C::_Plocha, &C::_Plocha>("_Plocha");
  b.Boolean<&C::_Vymera, &C::_Vymera>("_Vymera");
  b.Float<&C::_Tolerance, &C::_Tolerance>("_Tolerance");
  b.Boolean<&C::_KVAL_P, &C::_KVAL_P>("_KVAL_P");
  b.Object<TElement, &C::GetActualKEVElement, &C::SetActualKEVElement>("ActualKEVElement").Never();
  b.Object<TElement, &C::GetActualQARElement, &C::SetActualQARElement>("ActualQARElement").Never();
  b.Boolean<&C::ActualKEVisPorostniSkupina, &C::ActualKEVisPorostniSkupina>("ActualKEVisPorostniSkupina");
  b.String<&C::UserScript, &C::UserScript>("UserScript");
  b.Object<TEntity, &C::GetUserE, &C::SetUserE>("UserE").Never();
  // Has no getter: assigning a text adds one error, so a script reports several by assigning
  // repeatedly.
  b.String<nullptr, &C::SetNextUserError>("NextUserError").Never();
  b.Object<TElement, &C::GetActualUserError, &C::SetActualUserError>("ActualUserError").Never();
  b.String<&C::KEVDirectory, &C::KEVDirectory>("KEVDirectory");
  b.Boolean<&C::QarNoEtaz, &C::QarNoEtaz>("QarNoEtaz");
  b.Boolean<&C::QARForcePorost, &C::QARForcePorost>("QARForcePorost");
  b.Integer<&C::Consistency, &C::Consistency>("Consistency");
}

void RegisterKevQarModule() {
  // Guards against registering the class twice when several modules call this.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TCHeck_KEV_QAR::StaticClass());
}

}  // namespace sulka
