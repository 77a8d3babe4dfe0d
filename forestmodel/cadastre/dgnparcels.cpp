/*
 * Imports the parcels of a DGN cadastral drawing into a parcel model. DoIt checks the settings,
 * loads the drawing, collects its lines and texts, moves them out of an old sheet grid if needed,
 * builds areas from the lines and makes a parcel part for the texts that fall in an area. The
 * steps hand over their results through references kept in the tool. Window messages and scripts
 * may free the tool or the model on the way, so steps compare the tool's handle before going on.
 * What a run creates or changes is noted in undo_, from which UndoRun takes it back.
 */
#include "forestmodel/cadastre/dgnparcels.h"

#include <cmath>
#include <filesystem>

#include <fmt/format.h>

#include "core/base/numtext.h"
#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/tools/world.h"
#include "exchange/block/blockelements.h"
#include "exchange/dgn/dgnimport.h"
#include "exchange/tmptext.h"
#include "forestmodel/parcels.h"
#include "geometry/cadastralsheets.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/areasfromlines.h"
#include "geometry/spatial/qtree.h"
#include "geometry/transformation.h"
#include "geometry/wcs.h"
#include "platform/ui.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "F_CadastreDGN";

// The run's own progress ends however the run ends; a tool freed meanwhile
// took its progress with it.
class RunProgressEnd {
 public:
  explicit RunProgressEnd(TTool* tool) : tool_(tool), handle_(HandleOf(tool)) {}
  ~RunProgressEnd() {
    // Looked up by handle before the pointer is used, since the tool may no longer exist.
    if (ElementByHandle(handle_) != tool_) return;
    // Cleared before EndProgress, so a handler that throws there cannot leave the tool busy and
    // every later DoIt refused.
    tool_->SetBusy(false);
    // Nothing may escape a destructor: an exception leaving it would end the program.
    try {
      tool_->EndProgress();
    } catch (const std::exception&) {
      // A handler failing while the pending messages ran: the world has
      // reported it already.
    }
  }
  RunProgressEnd(const RunProgressEnd&) = delete;
  RunProgressEnd& operator=(const RunProgressEnd&) = delete;

 private:
  TTool* tool_;
  int32_t handle_;
};

// The level name of a number as the reader names its containers.
std::string LevelName(const std::string& number) {
  int32_t n = 0;
  if (TryStrToInt(TrimSpaces(number), n)) return "Level " + std::to_string(n);
  return "Level " + TrimSpaces(number);
}
}  // namespace

SULKA_DEFINE_CLASS(TCreateParcelModelFromDGN, kUnit) {
  using C = TCreateParcelModelFromDGN;
  b.Object<TElement, &C::GetParcelModel, &C::SetParcelModel>("ParcelModel").Never();
  b.Object<TElement, &C::GetARE_PAR, &C::SetARE_PAR>("ARE_PAR").Never();
  b.Object<TElement, &C::GetLIN_PAR, &C::SetLIN_PAR>("LIN_PAR").Never();
  b.Object<TElement, &C::GetLIN_PARSLU, &C::SetLIN_PARSLU>("LIN_PARSLU").Never();
  b.String<&C::FileName, &C::FileName>("FileName");
  b.String<&C::ParcelyLevels, &C::ParcelyLevels>("ParcelyLevels");
  b.String<&C::KatastrLevels, &C::KatastrLevels>("KatastrLevels");
  b.String<&C::TextParcelyLevel, &C::TextParcelyLevel>("TextParcelyLevel");
  b.String<&C::TextStavebniLevel, &C::TextStavebniLevel>("TextStavebniLevel");
  b.String<&C::TextKatastrLevel, &C::TextKatastrLevel>("TextKatastrLevel");
  b.Integer<&C::Lin_ParcelaGroup, &C::Lin_ParcelaGroup>("Lin_ParcelaGroup");
  b.Integer<&C::Lin_ParcelaColor, &C::Lin_ParcelaColor>("Lin_ParcelaColor");
  b.Integer<&C::Lin_ParcelaSymbol, &C::Lin_ParcelaSymbol>("Lin_ParcelaSymbol");
  b.Integer<&C::Lin_KatastrGroup, &C::Lin_KatastrGroup>("Lin_KatastrGroup");
  b.Integer<&C::Lin_KatastrColor, &C::Lin_KatastrColor>("Lin_KatastrColor");
  b.Integer<&C::Lin_KatastrSymbol, &C::Lin_KatastrSymbol>("Lin_KatastrSymbol");
  b.Integer<&C::Lin_BudovaGroup, &C::Lin_BudovaGroup>("Lin_BudovaGroup");
  b.Integer<&C::Lin_BudovaColor, &C::Lin_BudovaColor>("Lin_BudovaColor");
  b.Integer<&C::Lin_BudovaSymbol, &C::Lin_BudovaSymbol>("Lin_BudovaSymbol");
  b.Integer<&C::Lin_DPMGroup, &C::Lin_DPMGroup>("Lin_DPMGroup");
  b.Integer<&C::Lin_DPMColor, &C::Lin_DPMColor>("Lin_DPMColor");
  b.Integer<&C::Lin_DPMSymbol, &C::Lin_DPMSymbol>("Lin_DPMSymbol");
  b.Integer<&C::Are_ParcelaColor, &C::Are_ParcelaColor>("Are_ParcelaColor");
  b.Integer<&C::KU_KOD, &C::KU_KOD>("KU_KOD");
  b.Integer<&C::CoordinateSystem, &C::CoordinateSystem>("CoordinateSystem");
  b.Object<TMaps_SK, &C::GetGusterberg, &C::SetGusterberg>("Gusterberg").Never();
  b.Object<TMaps_SK, &C::GetStepan, &C::SetStepan>("Stepan").Never();
  // Worked out just before the user script runs and read just after it, so the script can overrule
  // it. The same goes for CoordinateSystem and the two sheet grids.
  b.Boolean<&C::TrafoRequired, &C::TrafoRequired>("TrafoRequired");
  b.Boolean<&C::TrafoFinished, &C::TrafoFinished>("TrafoFinished");
  b.String<&C::UserDialog, &C::UserDialog>("UserDialog");
  b.Boolean<&C::WithOutDialog, &C::WithOutDialog>("WithOutDialog");
  b.Boolean<&C::Test, &C::Test>("Test");
  // Counts the texts that fell in no area, so that the caller can judge the import after the run.
  b.Integer<&C::TXErr, &C::TXErr>("TXErr");
}

void TCreateParcelModelFromDGN::Destroying() {
  runLines_.clear();
  // A run still going takes back what it made when it ends (EndFreedRun).
  if (!GetBusy()) undo_ = RunUndo();
  TTool::Destroying();
}

// Runs the whole import. After each step it asks whether the tool still exists, whether the step
// set Error and, in the later steps, whether the model is still there; any of these ends the run.
void TCreateParcelModelFromDGN::DoIt() {
  // Handlers called while messages are processed could start the tool again; a running import
  // ignores that.
  if (GetBusy()) return;
  const int32_t self = HandleOf(this);
  auto alive = [&] { return ElementByHandle(self) == this; };
  SetBusy(true);
  RunProgressEnd progressEnd(this);
  // Every way out of a run whose tool was freed meanwhile passes here; the
  // tool's memory waits for the outermost loop, so it can still be asked.
  struct FreedRunEnd {
    TCreateParcelModelFromDGN* tool;
    ~FreedRunEnd() {
      if (tool->IsBeingFreed() && !tool->finished_) tool->EndFreedRun();
    }
  } freedRunEnd{this};
  // Locals are destroyed in reverse order, so freedRunEnd takes back the run before progressEnd
  // closes the progress.
  TXErr = 0;
  Error = 0;
  finished_ = false;
  // Forgets what the previous run made: a completed import is not taken back when a later one
  // stops.
  undo_ = RunUndo();
  CheckParameters();
  if (!alive() || Error > 0) return;
  CheckFile();
  if (!alive() || Error > 0) return;
  StartProgress("Import Parcel z " + FileName, 0, 0);
  if (!alive()) return;
  ProgressText("Načítání souboru...");
  LoadFile();
  // The order of the tests matters: a run that has already failed returns with its own error and
  // is not reported again as a lost model.
  if (!alive() || Error > 0 || EndIfParcelModelFreed()) return;
  ProgressText("Tvorba modelu ...");
  BuildModel();
  if (!alive() || Error > 0 || EndIfParcelModelFreed()) return;
  FinishImport();
  if (alive() && !EndIfParcelModelFreed()) finished_ = Error == 0;
}

// Stops the run if the model was freed under it. Elements that went with the model have empty
// references by then, so the undo only removes what is left, such as lines in LIN_PAR.
bool TCreateParcelModelFromDGN::EndIfParcelModelFreed() {
  if (GetParcelModel()) return false;
  UndoRun();
  Error = 1;
  Report("Model parcel byl během čtení uvolněn, operace končí");
  return true;
}

void TCreateParcelModelFromDGN::EndFreedRun() {
  UndoRun();
  Error = 1;
  Report(fmt::format("Nástroj importu parcel ze souboru {} byl uvolněn, import byl zastaven a nic z něj nezůstalo",
                     FileName));
}

void TCreateParcelModelFromDGN::CheckParameters() {
  TElement* model = GetParcelModel();
  if (!model || !model->Is<Tgis_ParcelModel>()) {
    Error = 1;
    Report("Model parcel chybí nebo není modelem parcel, operace končí");
    return;
  }
  // Both must be containers, because lines and parcel parts are added to them later.
  if (!GetARE_PAR() || !GetLIN_PAR() || !GetARE_PAR()->AsEntity() || !GetLIN_PAR()->AsEntity()) {
    Error = 1;
    Report("Povinný parametr ARE_PAR nebo LIN_PAR  chybí, operace končí");
  }
}

void TCreateParcelModelFromDGN::CheckFile() {
  Error = 0;
  std::error_code ec;
  // The overload with an error code does not throw: a path that cannot be examined counts as a
  // missing file.
  if (FileName.empty() || !std::filesystem::is_regular_file(ResolvePath(FileName), ec)) {
    Report("Soubor " + FileName + " neexistuje, operace končí");
    Error = 1;
  }
}

// Reads the drawing into a tree of level containers and keeps it in levels_. The reader's output
// outlives the reader, so each failing path has to free it.
void TCreateParcelModelFromDGN::LoadFile() {
  TElement* wcs = nullptr;
  // The coordinate system is optional: a world of another type leaves the pointer null, and the
  // reader is created without one.
  if (auto* world = World() ? World()->As<TWCSWorld>() : nullptr) wcs = world->GetWCS(1);
  Owned<TDGNImport> reader(TDGNImport::Create(FileName, wcs));
  // The later steps pick only TtmpText elements out of the levels, so the texts must arrive in
  // that form.
  reader->AsTMPText = true;
  const int32_t self = HandleOf(this);
  try {
    reader->DoIt();
  } catch (const std::exception& e) {
    // Freed before the tool is tested, since the partial output belongs to nobody and would be
    // lost if the tool is gone.
    if (TElement* partial = reader->GetOutput()) partial->Free();
    if (ElementByHandle(self) != this) return;
    Error = 1;
    Report(std::string("při načítání souboru nastala neznámá katastrofa, operace končí!\n") + e.what());
    return;
  }
  if (ElementByHandle(self) != this) {
    if (TElement* partial = reader->GetOutput()) partial->Free();
    return;
  }
  // A drawing read short (its reader told where it ends) builds no parcels
  // from its first part.
  if (reader->Error > 0) {
    if (TElement* partial = reader->GetOutput()) partial->Free();
    Error = 1;
    Report("Výkres " + FileName + " nebyl přečten celý, model parcel se z něj nestaví; operace končí");
    return;
  }
  auto* tree = reader->GetOutput() ? reader->GetOutput()->As<TRectEntity>() : nullptr;
  if (TRectEntity* old = levels_.get()) {
    // The reference is cleared before the old tree is freed, so nothing can reach a half-freed
    // tree through it.
    levels_ = nullptr;
    FreeElement(old);
  }
  if (tree) {
    levels_ = tree;
    // The tool takes the tree as its child and so keeps it for the steps that follow.
    SetNextElement(tree);
  }
}

TEntity* TCreateParcelModelFromDGN::LevelContainer(const std::string& number) const {
  TRectEntity* tree = levels_.get();
  // A blank number means that the level is not set up; callers treat null as nothing to collect.
  if (!tree || TrimSpaces(number).empty()) return nullptr;
  TElement* e = tree->FindElementByName(LevelName(number));
  return e ? e->AsEntity() : nullptr;
}

// Gives a line its display values, puts it in LIN_PAR and lists it twice: in runLines_ for the
// transformation and in undo_ for taking it back.
void TCreateParcelModelFromDGN::AddRunLine(TElement* line, int32_t group, int32_t colour, int32_t symbol) {
  TEntity* lin = GetLIN_PAR() ? GetLIN_PAR()->AsEntity() : nullptr;
  auto* f = line ? line->As<TMaveLElement>() : nullptr;
  if (!lin || !f) return;
  // Set before the ownership test below, so a line met again takes the later values.
  // PrepareDrawing collects the parcel levels first, so a level in both lists ends up looking like
  // a cadastral boundary.
  f->Druh = int16_t(group);
  f->Barva = int16_t(colour);
  f->Znacka = int16_t(symbol);
  // A level named twice in the lists gives its lines once, so that none is
  // transformed twice.
  if (f->IsOwnedBy(lin)) return;
  lin->SetNextElement(f);
  runLines_.emplace_back(f);
  RememberFeature(f, lin);
}

// Creates the text container on first use and makes it a child of the tool. PrepareDrawing removes
// the one left by an earlier run beforehand.
TEntity* TCreateParcelModelFromDGN::TextContainer() {
  if (TEntity* t = texts_.get()) return t;
  auto* t = new TOwnerEntity();
  t->SetName("TXTs");
  texts_ = t;
  SetNextElement(t);
  return t;
}

// Takes the lines of the listed levels into the run and raises highestY to their greatest
// ordinate. The value is carried from call to call, so after both level lists it covers all lines.
void TCreateParcelModelFromDGN::CollectLines(const std::string& levels, const std::string& progress,
                                             int32_t group, int32_t colour, int32_t symbol, double& highestY) {
  ProgressText(progress + levels);
  const int32_t self = HandleOf(this);
  // Messages run only here, before any level is looked up, so the pointers in the loops below stay
  // valid.
  MessagePump().ProcessMessages();
  if (ElementByHandle(self) != this) return;
  for (const std::string& item : SplitCommaText(levels)) {
    TEntity* level = LevelContainer(item);
    if (!level) continue;
    for (TElement* e : level->Children()) {
      auto* line = e ? e->As<TMavelLineElement>() : nullptr;
      if (!line) continue;
      if (line->GetMaxY() > highestY) highestY = line->GetMaxY();
      AddRunLine(line, group, colour, symbol);
    }
  }
}

void TCreateParcelModelFromDGN::CollectTexts(const std::string& levelNumber, bool building) {
  ProgressText("Příprava textů ... " + levelNumber);
  TEntity* level = LevelContainer(levelNumber);
  if (!level) return;
  TEntity* texts = TextContainer();
  for (TElement* e : level->Children()) {
    auto* t = e ? e->As<TtmpText>() : nullptr;
    if (!t) continue;
    // Building parcels carry negative numbers in the model.
    if (building) t->Text = "-" + t->Text;
    texts->SetNextElement(t);
  }
}

// Lets a script look at the collected drawing, for instance to choose the sheet grid, before the
// coordinates are transformed. A missing script is only a warning and the import continues.
void TCreateParcelModelFromDGN::RunUserDialog() {
  if (UserDialog.empty()) return;
  // The main tool runs scripts named with the script folder's "$SCRIPT\"
  // from there; any other name must be a file.
  const bool scriptFolder = UserDialog.rfind("$SCRIPT", 0) == 0;
  std::error_code ec;
  if (!scriptFolder && !std::filesystem::is_regular_file(ResolvePath(ExpandPath(UserDialog)), ec)) {
    Report("Skript " + UserDialog + " neexistuje, výkres zůstává v souřadnicích souboru", MsgKind::Warning);
    return;
  }
  if (!RunStepScript(*this, UserDialog)) return;
  MessagePump().ProcessMessages();
}

// Collects lines and texts, then transforms them. The order is fixed: the lines decide whether a
// transformation is needed, the script may change that decision, and only then are the coordinates
// moved.
void TCreateParcelModelFromDGN::PrepareDrawing() {
  const int32_t self = HandleOf(this);
  auto alive = [&] { return ElementByHandle(self) == this; };
  runLines_.clear();
  // The low start means that a drawing without lines is not taken for one in a sheet grid.
  double highestY = -5'000'000;
  CollectLines(ParcelyLevels, "Příprava linií parcel... vrstvy ", Lin_ParcelaGroup, Lin_ParcelaColor,
               Lin_ParcelaSymbol, highestY);
  if (!alive()) return;
  CollectLines(KatastrLevels, "Příprava linií katastru... vrstvy ", Lin_KatastrGroup, Lin_KatastrColor,
               Lin_KatastrSymbol, highestY);
  if (!alive()) return;
  // Texts of an earlier run would otherwise be matched with the new areas as well.
  if (TEntity* old = texts_.get()) {
    texts_ = nullptr;
    FreeElement(old);
  }
  TextContainer();
  CollectTexts(TextParcelyLevel, false);
  CollectTexts(TextStavebniLevel, true);
  if (TEntity* ku = LevelContainer(TextKatastrLevel); ku && !ku->IsEmpty()) {
    for (TElement* e : ku->Children()) {
      if (auto* t = e ? e->As<TtmpText>() : nullptr) {
        // Only the first text of the level counts; one that is no number gives 1.
        KU_KOD = StrToIntDef(TrimSpaces(t->Text), 1);
        break;
      }
    }
  }
  // Model coordinates are negated S-JTSK and therefore negative: a drawing
  // reaching a positive ordinate lies in an old sheet grid.
  TrafoRequired = highestY > 0;
  RunUserDialog();
  if (!alive()) return;
  TransformBySheets();
  // Done after the transformation, because the lines may have moved far from where they were
  // added.
  if (auto* lin = GetLIN_PAR() ? GetLIN_PAR()->As<TRectEntity>() : nullptr) lin->ExtendByChildren();
}

// Fits the transformation to one sheet by its four corners. The last fitted sheet is remembered,
// so a run of points on one sheet costs a single fit; a failed fit is not remembered as ready and
// is tried again for the next point.
bool TCreateParcelModelFromDGN::PrepareSheet(TMap_SK* sheet) {
  if (sheet == lastSheet_.get() && lastSheetReady_) return true;
  lastSheet_ = sheet;
  lastSheetReady_ = false;
  // The table and the transformation are made once, owned by the tool and reused for each sheet.
  if (!trafoTable_) {
    auto* table = new TTransformationTable();
    table->SetName("TrafoTable");
    trafoTable_ = table;
    SetNextElement(table);
  }
  if (!trafo_) {
    auto* t = new TTransformation_Kolinearni2D();
    trafo_ = t;
    SetNextElement(t);
  }
  TTransformationTable* table = trafoTable_.get();
  // The corners of the previous sheet must go, or they would take part in the new fit.
  table->FreeAll();
  // Each row pairs a corner in sheet-grid coordinates with the same corner in model coordinates.
  // The rows go from minimum X and maximum Y, through the maximum X corners, to minimum X and
  // minimum Y; changing the order on one side alone would twist the fit.
  const struct {
    double zx, zy, cx, cy;
  } corners[] = {
      {sheet->GetMinX_SK(), sheet->GetMaxY_SK(), sheet->X1, sheet->Y1},
      {sheet->GetMaxX_SK(), sheet->GetMaxY_SK(), sheet->X2, sheet->Y2},
      {sheet->GetMaxX_SK(), sheet->GetMinY_SK(), sheet->X3, sheet->Y3},
      {sheet->GetMinX_SK(), sheet->GetMinY_SK(), sheet->X4, sheet->Y4},
  };
  int32_t number = 1;
  for (const auto& c : corners) {
    auto* p = new TIDBod();
    p->Cislo = number++;
    p->zX = c.zx;
    p->zY = c.zy;
    p->cX = c.cx;
    p->cY = c.cy;
    table->SetNextElement(p);
  }
  // Assigning the table fits the transformation again.
  if (trafo_->GetTransformationTable() == table) trafo_->SetTransformationTable(nullptr);
  trafo_->SetTransformationTable(table);
  ++sheetFits_;
  lastSheetReady_ = trafo_->Error <= 0;
  return lastSheetReady_;
}

// Finds the sheet under the point, fits it if needed and replaces x and y with model coordinates.
// They may already be overwritten when the result is false for a value that is not finite, so
// callers must not use them then.
bool TCreateParcelModelFromDGN::TransformPoint(TMaps_SK* grid, double& x, double& y) {
  TMap_SK* sheet = grid->FindMapAtSK(x, y);
  if (!sheet || !PrepareSheet(sheet)) return false;
  long double tx = 0, ty = 0;
  if (!trafo_->TransformXY(x, y, tx, ty)) return false;
  x = double(tx);
  y = double(ty);
  return std::isfinite(x) && std::isfinite(y);
}

// Moves all lines of the run, then the texts, into model coordinates. The first point that cannot
// be transformed ends the work with TrafoFinished still false.
void TCreateParcelModelFromDGN::TransformBySheets() {
  TrafoFinished = false;
  sheetFits_ = 0;
  // The remembered sheet is dropped so that a grid changed since the last run is fitted afresh.
  lastSheet_ = nullptr;
  lastSheetReady_ = false;
  if (!TrafoRequired) return;
  // Only 2 and 3 name a sheet grid; with any other value, or when that grid is not set, the
  // drawing keeps its coordinates.
  TMaps_SK* grid = CoordinateSystem == 2 ? gusterberg_.get() : CoordinateSystem == 3 ? stepan_.get() : nullptr;
  if (!grid) return;
  for (const ElementRef<TElement>& ref : runLines_) {
    // The user script has run since the lines were collected and may have freed some of them;
    // those are passed over.
    auto* f = ref.get() ? ref->As<TGeometryElement>() : nullptr;
    auto* line = f && f->GetGeometry() ? f->GetGeometry()->As<TPolyLineElement>() : nullptr;
    if (!line) continue;
    bool ok = true;
    const int n = line->GetCoordsCount();
    for (int i = 0; i < n && ok; ++i) {
      double x = line->GetCoordX(i), y = line->GetCoordY(i);
      ok = TransformPoint(grid, x, y);
      if (!ok) break;
      line->SetCoordX(i, x);
      line->SetCoordY(i, y);
    }
    // Also done for a line that failed midway, because its points before the failing one have
    // already moved.
    line->RecalculateBoundsFromCoords();
    line->UpdateLabelPoint();
    if (!ok) return;
  }
  if (TEntity* texts = texts_.get()) {
    for (TElement* e : texts->Children()) {
      auto* t = e ? e->As<TtmpText>() : nullptr;
      if (!t) continue;
      double x = t->GetX(), y = t->GetY();
      if (!TransformPoint(grid, x, y)) return;
      t->SetX(x);
      t->SetY(y);
    }
  }
  // Reached only when all lines and texts were transformed.
  TrafoFinished = true;
}

void TCreateParcelModelFromDGN::BuildModel() {
  const int32_t self = HandleOf(this);
  PrepareDrawing();
  // Test stops here without an error: the lines and texts are prepared, but no areas or parcels
  // are made.
  if (ElementByHandle(self) != this || Error > 0 || Test) return;
  CreateAreas();
  if (ElementByHandle(self) != this || Error > 0) return;
  CreateParcels();
}

// Builds closed areas from the lines in LIN_PAR and keeps them in areas_. Areas of an earlier run
// are freed first.
void TCreateParcelModelFromDGN::CreateAreas() {
  ProgressText("Tvorba ploch z liniové kresby ... " + ParcelyLevels);
  const int32_t self = HandleOf(this);
  MessagePump().ProcessMessages();
  if (ElementByHandle(self) != this) return;
  // Read after the messages, whose handlers may have freed or replaced the container.
  TElement* lin = GetLIN_PAR();
  if (!lin) return;
  if (TEntity* old = areas_.get()) {
    areas_ = nullptr;
    FreeElement(old);
  }
  // The area builder takes a rectangle entity; the lines of any other
  // container are lent to a scratch one.
  Owned<TRectEntity> scratch;
  TRectEntity* input = lin->As<TRectEntity>();
  if (!input && lin->AsEntity()) {
    scratch.reset(new TRectEntity());
    for (TElement* e : lin->AsEntity()->Children()) scratch->SetNextElement(e);
    scratch->ExtendByChildren();
    input = scratch.get();
  }
  TElement* built = nullptr;
  {
    // The inner block ends the builder before the lent lines are taken back, so it no longer
    // refers to the scratch container; its output is kept in built.
    Owned<TAreasFromClearLines> builder(new TAreasFromClearLines());
    builder->SetInput(input);
    builder->DoIt();
    built = builder->GetOutput();
  }
  // The lent lines leave the scratch container with their owner lists
  // as they were.
  if (scratch)
    for (int i = scratch->GetLastIndex(); i >= 0; --i) scratch->SetElementToRemove(scratch->GetElement(i));
  // The result has no owner yet, so it is freed here if the tool can no longer take it.
  if (ElementByHandle(self) != this) {
    if (built) built->Free();
    return;
  }
  if (auto* areas = built ? built->AsEntity() : nullptr) {
    areas_ = areas;
    SetNextElement(areas);
  } else if (built) {
    built->Free();
  }
}

// Places the areas in a quadtree, looks up the area under the centre of each text and makes a
// parcel part from the pair. The texts drive the loop, so an area without a text gets no parcel.
void TCreateParcelModelFromDGN::CreateParcels() {
  const int32_t self = HandleOf(this);
  auto alive = [&] { return ElementByHandle(self) == this; };
  auto* model = GetParcelModel() ? GetParcelModel()->As<Tgis_ParcelModel>() : nullptr;
  TEntity* areas = areas_.get();
  TEntity* texts = texts_.get();
  if (!model) return;
  const std::string step = "Tvorba parcel z ploch a textů ";
  ProgressText(step);
  Owned<TRectEntityQTree> tree(new TRectEntityQTree());
  tree->SetName("Areas QT");
  ProgressText(step + "... pracovní struktura");
  if (areas) {
    Owned<TAddEntityToQTree> add(new TAddEntityToQTree());
    add->SetInput(areas);
    add->SetOutput(tree.get());
    add->DoIt();
    if (!alive()) return;
  }
  const int last = texts ? texts->GetLastIndex() : -1;
  // With no texts last is -1, and the progress maximum is held at 0.
  SetProgressMax(std::max(last, 0));
  SetProgress(0);
  ProgressText(step + "... přenos atributů z textů");
  if (KU_KOD == 0) KU_KOD = 1;
  // The area must be made current before the group, and the group before the first parcel, because
  // new parcels join the current ones.
  RunKatastr(KU_KOD);
  RunSkupinaParcel(1);
  if (texts) {
    const int32_t modelHandle = HandleOf(model);
    const int32_t textsHandle = HandleOf(texts);
    Owned<TFindRectEntityInQTreeByXY> find(new TFindRectEntityInQTreeByXY());
    find->SetInput(tree.get());
    // No tolerance: a text just outside an area is counted as a miss rather than given to a
    // neighbour.
    find->Tolerance = 0;
    for (int i = 0; i <= last; ++i) {
      if (i % 50 == 0) {
        SetProgress(i);
        MessagePump().ProcessMessages();
        // The messages may have freed the tool, the model or the texts.
        if (!alive() || ElementByHandle(modelHandle) != model || ElementByHandle(textsHandle) != texts) return;
      }
      // The texts container is still there but may have become shorter than when the count was
      // taken.
      if (i >= texts->GetCount()) break;
      auto* t = texts->GetElement(i) ? texts->GetElement(i)->As<TtmpText>() : nullptr;
      if (!t) continue;
      find->X = t->GetCenterX();
      find->Y = t->GetCenterY();
      // Clears the previous hit, so a text that finds nothing is not given the area of the text
      // before it.
      find->SetOutput(nullptr);
      find->DoIt();
      TElement* found = find->GetOutput();
      if (!found) {
        ++TXErr;
        continue;
      }
      auto* area = found->As<TAreaElement>();
      if (!area) continue;
      // The area's reference point is moved to where the drawing had its number.
      area->SetAbsRefX(t->GetCenterX());
      area->SetAbsRefY(t->GetCenterY());
      std::string head, tail;
      const bool slash = SplitAtChar(t->Text, U'/', head, tail);
      // "-12/3" gives -12 and 3, and "45" gives 45 and 0; a part that is no number counts as 0.
      const int32_t parcis = StrToIntDef(head, 0);
      const int32_t parpod = slash ? StrToIntDef(tail, 0) : 0;
      currentText_ = t;
      AddParcelPart(t->Text, parcis, parpod, area);
      if (!alive()) return;
      currentText_ = nullptr;
    }
  }
  if (auto* are = GetARE_PAR() ? GetARE_PAR()->As<TRectEntity>() : nullptr) are->ExtendByChildren();
  // Left until all parts are in, so the model is marked for update once and not for each parcel.
  model->SetUpdateAll(true);
}

// Makes one parcel part with the area as its geometry and adds it to ARE_PAR. The text itself is
// not used here, only the numbers read from it. RunParcel and RunPart stand in for the direct
// model calls so that the run can be undone.
void TCreateParcelModelFromDGN::AddParcelPart(const std::string&, int32_t parcis, int32_t parpod,
                                              TAreaElement* area) {
  auto* model = GetParcelModel() ? GetParcelModel()->As<Tgis_ParcelModel>() : nullptr;
  if (!model || !area) return;
  Tgis_Parcela* parcel = RunParcel(parcis, parpod, 0);
  if (!parcel) return;
  // An existing parcel is recoloured too; RunParcel has saved its old colour and symbol before
  // this.
  parcel->Barva = Are_ParcelaColor;
  parcel->Znacka = 1;
  Tgis_ParcelaCast* part = RunPart(parcel);
  if (!part) return;
  part->Barva = Are_ParcelaColor;
  part->Znacka = 1;
  part->SetNextGeometry(area);
  TEntity* are = GetARE_PAR() ? GetARE_PAR()->AsEntity() : nullptr;
  if (are && !part->IsOwnedBy(are)) are->SetNextElement(part);
}

void TCreateParcelModelFromDGN::RememberFeature(TElement* feature, TEntity* target) {
  // The two lists grow together, so a feature and the container it went to share an index.
  undo_.features.emplace_back(feature);
  undo_.targets.emplace_back(target);
}

// Finds or creates a parcel and notes how to take the change back: a new parcel is listed for
// freeing, an existing one has its present values saved. The caller must change the parcel only
// after this call.
Tgis_Parcela* TCreateParcelModelFromDGN::RunParcel(int32_t parcis, int32_t parpod, int32_t kuPuv) {
  auto* model = GetParcelModel() ? GetParcelModel()->As<Tgis_ParcelModel>() : nullptr;
  if (!model) return nullptr;
  // Asked of the area itself: the model's search would drop its current
  // parcel group, which a new parcel joins.
  Tgis_Katastr* area = model->GetActualKatastr();
  const bool existed = area && area->FindParcela(parcis, parpod, kuPuv) != nullptr;
  Tgis_Parcela* parcel = model->FindOrCreateParcela(parcis, parpod, kuPuv);
  if (parcel && !existed) undo_.parcels.emplace_back(parcel);
  // A parcel met twice is saved twice. If its colour was 5 and the run sets 9, the saved values
  // are 5 and then 9; undoing the latest first ends at 5.
  if (parcel && existed)
    undo_.parcelStates.push_back({ElementRef<TElement>(parcel), parcel->Kultura, parcel->PK, parcel->GetVymera(),
                                  parcel->Barva, parcel->Znacka});
  return parcel;
}

Tgis_Katastr* TCreateParcelModelFromDGN::RunKatastr(int32_t number) {
  auto* model = GetParcelModel() ? GetParcelModel()->As<Tgis_ParcelModel>() : nullptr;
  if (!model) return nullptr;
  // Asked before the call that may create the area, since afterwards the two cases look the same.
  const bool existed = model->FindKatastr(number) != nullptr;
  Tgis_Katastr* area = model->FindOrCreateKatastr(number);
  if (area && !existed) undo_.areas.emplace_back(area);
  return area;
}

// Finds or creates a parcel group in the current cadastral area. The number is looked for in both
// the current group and the area's own groups, so that a group from before the run is not listed
// for freeing.
Tgis_SkupinaParcel* TCreateParcelModelFromDGN::RunSkupinaParcel(int32_t number) {
  auto* model = GetParcelModel() ? GetParcelModel()->As<Tgis_ParcelModel>() : nullptr;
  if (!model) return nullptr;
  Tgis_Katastr* area = model->GetActualKatastr();
  Tgis_SkupinaParcel* current = model->GetActualSkupinaParcel();
  const bool existed =
      (current && current->GetCislo() == number) || (area && area->FindSkupinaParcel(number) != nullptr);
  Tgis_SkupinaParcel* group = model->FindOrCreateSkupinaParcel(number);
  if (group && !existed) undo_.areas.emplace_back(group);
  return group;
}

void TCreateParcelModelFromDGN::RenameKatastr(Tgis_Katastr* area, const std::string& name) {
  if (!area || area->Nazev == name) return;
  // The old name is saved before it is overwritten; an unchanged name was already left out above.
  undo_.names.emplace_back(ElementRef<TElement>(area), area->Nazev);
  area->Nazev = name;
}

// The model makes a new part each time, so it is listed for freeing without a search first.
// NewParCast takes no parcel, so RunParcel for the same parcel has to come just before this call.
Tgis_ParcelaCast* TCreateParcelModelFromDGN::RunPart(Tgis_Parcela* parcel) {
  auto* model = GetParcelModel() ? GetParcelModel()->As<Tgis_ParcelModel>() : nullptr;
  if (!model || !parcel) return nullptr;
  Tgis_ParcelaCast* part = model->NewParCast();
  if (part) undo_.parts.emplace_back(part);
  return part;
}

// Takes back the run: created features, parts and parcels are freed, then changed values and names
// are restored, and finally new groups and areas are freed. The references are tested one by one,
// because freeing one element or an outside handler may have removed others on the list.
void TCreateParcelModelFromDGN::UndoRun() {
  for (auto& f : undo_.features)
    if (TElement* e = f.get()) e->Free();
  for (auto& p : undo_.parts)
    if (TElement* e = p.get()) e->Free();
  // Parcels made in this run may also have saved states; once freed here, their references are
  // empty and the loop below passes them over.
  for (auto& p : undo_.parcels)
    if (TElement* e = p.get()) e->Free();
  // Latest first, so that a parcel or area changed twice ends as it was.
  for (auto it = undo_.parcelStates.rbegin(); it != undo_.parcelStates.rend(); ++it)
    if (auto* parcel = it->parcel.get() ? it->parcel.get()->As<Tgis_Parcela>() : nullptr) {
      parcel->Kultura = it->kultura;
      parcel->PK = it->pk;
      parcel->SetVymera(it->vymera);
      parcel->Barva = it->barva;
      parcel->Znacka = it->znacka;
    }
  for (auto it = undo_.partStates.rbegin(); it != undo_.partStates.rend(); ++it)
    if (auto* part = it->part.get() ? it->part.get()->As<Tgis_ParcelaCast>() : nullptr) {
      part->PKCIS = it->pkcis;
      part->PKPOD = it->pkpod;
      part->PK_Dil = it->pkDil;
      part->LVC = it->lvc;
      part->GP = it->gp;
      part->SetVymera(it->vymera);
    }
  for (auto it = undo_.lineStates.rbegin(); it != undo_.lineStates.rend(); ++it)
    if (auto* line = it->line.get() ? it->line.get()->As<TMaveLElement>() : nullptr) {
      line->Druh = it->druh;
      line->Barva = it->barva;
      line->Znacka = it->znacka;
      line->Presnost = it->presnost;
    }
  for (auto it = undo_.names.rbegin(); it != undo_.names.rend(); ++it)
    if (auto* area = it->first.get() ? it->first.get()->As<Tgis_Katastr>() : nullptr) area->Nazev = it->second;
  // Groups were listed after the area they were made in, so going backwards frees a group before
  // its area.
  for (auto it = undo_.areas.rbegin(); it != undo_.areas.rend(); ++it)
    if (TElement* e = it->get()) e->Free();
  // The emptied list makes a second call harmless, as when the model is lost and the tool is then
  // freed too.
  undo_ = RunUndo();
  runLines_.clear();
}

void RegisterCadastreDgnModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TCreateParcelModelFromDGN::StaticClass());
}

}  // namespace sulka
