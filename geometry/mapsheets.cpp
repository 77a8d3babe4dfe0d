/*
 * Cuts a map area into rectangular sheets and answers which sheet lies at a point, what it is
 * called and which sheets adjoin it. Sheets go through AddSpace into a matrix of strips, and each
 * sheet may hold a further matrix, so a search descends one level at a time. A sheet list fills
 * the top level with 1:50000 sheets; finer sheets are made on request, while their names are
 * computed from position alone. The 1:25000 quarters are the exception: they are direct children
 * of their 1:50000 sheet, outside the matrix. Columns are counted leftwards from the right edge
 * and rows downwards from the top.
 */
#include "geometry/mapsheets.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/base/exceptions.h"
#include "core/base/fileio.h"
#include "core/base/numtext.h"
#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/filer.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "T_MapSheets";

void SetBox(TRectEntity* e, double minX, double minY, double maxX, double maxY) {
  TRectangle* r = e->GetRectangle();
  r->SetMinX(minX);
  r->SetMinY(minY);
  r->SetMaxX(maxX);
  r->SetMaxY(maxY);
}

// A rectangle that is not yet valid takes the other one whole, because a union with its unset
// bounds would give a wrong box.
void Extend(TRectEntity* target, TRectEntity* by) {
  TRectangle* r = target->GetRectangle();
  if (!r->IsValid())
    r->Assign(by->GetRectangle());
  else
    r->ExtendByRectangle(by->GetRectangle());
}

// The box is closed, so two neighbours both hold a point on their common edge; the first one in
// search order wins.
bool Holds(const TRectEntity* e, double x, double y) {
  return e->GetMinX() <= x && x <= e->GetMaxX() && e->GetMinY() <= y && y <= e->GetMaxY();
}

// Whole metres, a half to the even neighbour, then whole cells; a point on
// the far edge stays in the last cell.
int Cell(double distance, double size, int last) {
  // Rounding comes before the division, so with a size of 2500 a distance of 2499.6 becomes 2500
  // and falls in cell 1, not 0. A distance of 25000 gives 10, which the clamp brings back to 9.
  const double metres = std::nearbyint(distance);
  const int c = static_cast<int>(std::floor(metres / size));
  return std::clamp(c, 0, last);
}

std::string Num(int v) { return IntToStr(v); }

// Takes a cell of the 10 by 10 grid of 1:5000 sheets. Columns above 4 are the left half, so the
// quarters are 1 upper left, 2 upper right, 3 lower left and 4 lower right. Cell (7, 2) is in
// quarter 1.
int QuarterOfCell(int c, int r) {
  if (c > 4) return r < 5 ? 1 : 3;
  return r < 5 ? 2 : 4;
}
}  // namespace

SULKA_DEFINE_CLASS(TSpaces, kUnit) {}
SULKA_DEFINE_CLASS(TSpaceMatrix, kUnit) {}
SULKA_DEFINE_CLASS(TSpaceTree, kUnit) {
  // The test goes through PeekMatrix because GetMatrix would create a matrix just by being asked.
  b.Object<TSpaceMatrix, &TSpaceTree::GetMatrix, &TSpaceTree::SetMatrix>("Matrix").StoredIf(
      [](const TElement& e) { return static_cast<const TSpaceTree&>(e).PeekMatrix() != nullptr; });
}
SULKA_DEFINE_CLASS(TMapSpace, kUnit) {
  b.String<&TMapSpace::GetJmeno, &TMapSpace::SetJmeno>("Jmeno");
  b.String<&TMapSpace::GetZkratka, &TMapSpace::SetZkratka>("Zkratka");
  b.String<&TMapSpace::GetFullName>("FullName");
  b.String<&TMapSpace::GetColRowText>("ColRowText");
  b.Integer<&TMapSpace::Cislo, &TMapSpace::Cislo>("Cislo");
  b.Boolean<&TMapSpace::Selected, &TMapSpace::Selected>("Selected");
  b.Float<&TMapSpace::GetScale, &TMapSpace::SetScale>("Scale");
  b.String<&TMapSpace::GetTopMSName>("TopMSName");
  b.String<&TMapSpace::GetBottomMSName>("BottomMSName");
  b.String<&TMapSpace::GetLeftMSName>("LeftMSName");
  b.String<&TMapSpace::GetRightMSName>("RightMSName");
  b.String<&TMapSpace::GetTopMSFullName>("TopMSFullName");
  b.String<&TMapSpace::GetBottomMSFullName>("BottomMSFullName");
  b.String<&TMapSpace::GetLeftMSFullName>("LeftMSFullName");
  b.String<&TMapSpace::GetRightMSFullName>("RightMSFullName");
  b.Float<&TMapSpace::GetPageWidth>("PageWidth");
  b.Float<&TMapSpace::GetPageHeight>("PageHeight");
  // Each read makes a new sheet, so that saving a sheet never reads it.
  b.Object<TMapSpace, &TMapSpace::GetSelfCopyWithDetail>("SelfCopyWithDetail").Never();
}
SULKA_DEFINE_CLASS(TUserMapSpace, kUnit) {}
SULKA_DEFINE_CLASS(TSMO_2, kUnit) {
  b.Integer<&TSMO_2::Col, &TSMO_2::Col>("Col");
  b.Integer<&TSMO_2::Row, &TSMO_2::Row>("Row");
}
SULKA_DEFINE_CLASS(TSMO_5, kUnit) {}
SULKA_DEFINE_CLASS(TSMO_10, kUnit) {}
SULKA_DEFINE_CLASS(TSMO_25, kUnit) {}
SULKA_DEFINE_CLASS(TSMO_50, kUnit) {
  b.Object<TMapSpace, &TSMO_50::GetSelfCopyWithDetail10>("SelfCopyWithDetail10").Never();
  b.Object<TMapSpace, &TSMO_50::GetSelfCopyWithDetail25>("SelfCopyWithDetail25").Never();
}
SULKA_DEFINE_CLASS(TSMO, kUnit) {
  // These properties have a setter and no getter: assigning one runs the load or the detail
  // creation.
  b.String<nullptr, &TSMO::SetSMO50ByScript>("SMO50ByScript");
  b.Object<TElement, nullptr, &TSMO::SetCreate10DetailByEntity>("Create10DetailByEntity");
  b.Object<TElement, nullptr, &TSMO::SetCreate5DetailByEntity>("Create5DetailByEntity");
  b.Boolean<nullptr, &TSMO::SetAutoCreate50>("AutoCreate50");
}

// ---------------------------------------------------------------------------
// Matrix and tree

void TSpaceMatrix::AddSheet(TRectEntity* sheet) {
  double cx = 0, cy = 0;
  sheet->GetRectangle()->GetCenter(cx, cy);
  TSpaces* strip = nullptr;
  int insertAt = GetCount();
  for (int i = 0; i < GetCount(); ++i) {
    auto* s = GetElement(i)->As<TSpaces>();
    if (!s) continue;
    if (s->GetMinX() < cx && cx < s->GetMaxX()) {
      strip = s;
      break;
    }
    // insertAt still equal to the count means that no strip to the right has been seen yet, so
    // just the first one is recorded. The loop goes on, as a later strip may still contain the
    // centre.
    if (s->GetMinX() > cx && insertAt == GetCount()) insertAt = i;
  }
  if (!strip) {
    strip = new TSpaces();
    // The strip gets a copy of the rectangle, since Extend widens the strip's box later and must
    // not widen the sheet with it.
    strip->SetRectangle(sheet->GetRectangle()->Clone());
    InsertElement(insertAt, strip);
  }
  // Keeps the strip ascending by MinY: with sheets starting at 0 and 4000, one with its centre at
  // 3000 goes between them.
  int at = strip->GetCount();
  for (int i = 0; i < strip->GetCount(); ++i) {
    auto* s = strip->GetElement(i)->As<TRectEntity>();
    if (s && s->GetMinY() > cy) {
      at = i;
      break;
    }
  }
  strip->InsertElement(at, sheet);
  // The strip grows before the matrix, because the matrix is extended by the strip's new box.
  Extend(strip, sheet);
  Extend(this, strip);
}

TRectEntity* TSpaceMatrix::Find(double x, double y) const {
  for (int i = 0; i < GetCount(); ++i) {
    auto* strip = GetElement(i)->As<TSpaces>();
    // The strip's box spans its sheets and any gap between them, so a hit here may still find no
    // sheet; the search then moves on to the next strip.
    if (!strip || !Holds(strip, x, y)) continue;
    for (int j = 0; j < strip->GetCount(); ++j) {
      auto* sheet = strip->GetElement(j)->As<TRectEntity>();
      if (sheet && Holds(sheet, x, y)) return sheet;
    }
  }
  return nullptr;
}

bool TSpaceMatrix::HasSheets() const {
  for (int i = 0; i < GetCount(); ++i)
    if (auto* strip = GetElement(i)->As<TSpaces>(); strip && strip->GetCount() > 0) return true;
  return false;
}

TSpaceMatrix* TSpaceTree::PeekMatrix() const {
  if (TSpaceMatrix* m = matrix_.get()) return m;
  for (int i = 0; i < GetCount(); ++i)
    if (auto* m = GetElement(i)->As<TSpaceMatrix>()) return m;
  return nullptr;
}

// Reads in the order WriteData writes. If the reference is missing or of another class, matrix_
// stays null and PeekMatrix falls back on the children.
void TSpaceTree::ReadData(FilerReader& r, TEntity* loader) {
  TRectEntity::ReadData(r, loader);
  TElement* e = ReadReference(r, loader);
  matrix_ = e ? e->As<TSpaceMatrix>() : nullptr;
}

void TSpaceTree::WriteData(FilerWriter& w) {
  TRectEntity::WriteData(w);
  // Writing through PeekMatrix stores a matrix found among the children and does not create one
  // during a save.
  WriteReference(w, PeekMatrix());
}

void TMapSpace::ReadData(FilerReader& r, TEntity* loader) {
  TSpaceTree::ReadData(r, loader);
  Cislo = r.ReadInteger();
  SetZkratka(r.ReadString());
  Selected = r.ReadBoolean();
  // The scale has to be read for each kind to keep the stream in step, though the kinds with a
  // fixed scale ignore it through the empty SetScale.
  SetScale(static_cast<double>(r.ReadFloat()));
}

void TMapSpace::WriteData(FilerWriter& w) {
  TSpaceTree::WriteData(w);
  w.WriteInteger(Cislo);
  w.WriteString(zkratka_);
  w.WriteBoolean(Selected);
  w.WriteFloat(GetScale());
}

void TSMO_2::ReadColRow(FilerReader& r) {
  uint8_t b[8];
  r.ReadBuffer(b, 8);
  // Builds the number from its lowest byte upwards, whatever the byte order of the machine: bytes
  // 2, 1, 0, 0 give 258. WriteColRow is the exact reverse.
  auto word = [&](int at) {
    return static_cast<int32_t>(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
                                uint32_t(b[at + 3]) << 24);
  };
  Col = word(0);
  Row = word(4);
}

void TSMO_2::WriteColRow(FilerWriter& w) {
  uint8_t b[8];
  for (int i = 0; i < 4; ++i) {
    b[i] = static_cast<uint8_t>(uint32_t(Col) >> (8 * i));
    b[4 + i] = static_cast<uint8_t>(uint32_t(Row) >> (8 * i));
  }
  w.WriteBuffer(b, 8);
}

void TSMO_2::ReadData(FilerReader& r, TEntity* loader) {
  TMapSpace::ReadData(r, loader);
  ReadColRow(r);
}

void TSMO_2::WriteData(FilerWriter& w) {
  TMapSpace::WriteData(w);
  WriteColRow(w);
}

// The base class has already read one pair; this second one overwrites it. The 1:10000, 1:25000
// and 1:50000 kinds inherit this layout, so dropping either pair would shift whatever follows in
// the stream.
void TSMO_5::ReadData(FilerReader& r, TEntity* loader) {
  TSMO_2::ReadData(r, loader);
  ReadColRow(r);
}

void TSMO_5::WriteData(FilerWriter& w) {
  TSMO_2::WriteData(w);
  WriteColRow(w);
}

TSpaceMatrix* TSpaceTree::GetMatrix() {
  // A matrix already among the children is taken up first, so that a loaded tree does not get a
  // second one.
  if (!matrix_.get()) matrix_ = PeekMatrix();
  if (!matrix_.get()) {
    auto* m = new TSpaceMatrix();
    matrix_ = m;
    SetNextElement(m);
  }
  return matrix_.get();
}

void TSpaceTree::SetMatrix(TSpaceMatrix* m) {
  // The old matrix must be looked up before matrix_ changes, since PeekMatrix would then return
  // the new one. It is freed if it is a child here or has no owner; one owned elsewhere is left
  // alone.
  TSpaceMatrix* old = PeekMatrix();
  matrix_ = m;
  if (old && old != m) {
    if (IndexOf(old) >= 0)
      FreeElement(old);
    else if (old->HasNoOwner())
      old->Free();
  }
  // A file links the matrix as a child itself; a matrix that nothing holds
  // becomes a child so that it is freed with the tree.
  if (m && IndexOf(m) < 0 && m->HasNoOwner()) SetNextElement(m);
}

void TSpaceTree::AddSpace(TRectEntity* sheet) {
  if (!sheet) return;
  TSpaceMatrix* m = GetMatrix();
  m->AddSheet(sheet);
  // The tree's own box grows with its sheets, and FindSheetAt relies on that: it tests this box
  // before it descends.
  Extend(this, m);
}

// Returns a separate list of pointers, so callers can free sheets while looping over it. A pointer
// is stale once its sheet has been freed.
std::vector<TRectEntity*> TSpaceTree::Sheets() const {
  std::vector<TRectEntity*> out;
  TSpaceMatrix* m = PeekMatrix();
  for (int s = 0; m && s < m->GetCount(); ++s)
    if (auto* strip = m->GetElement(s)->As<TSpaces>())
      for (int k = 0; k < strip->GetCount(); ++k)
        if (auto* sheet = strip->GetElement(k)->As<TRectEntity>()) out.push_back(sheet);
  return out;
}

void TSpaceTree::PruneSheets() {
  TSpaceMatrix* m = PeekMatrix();
  if (!m || !m->HasSheets()) return;
  for (TRectEntity* sheet : Sheets()) {
    auto* tree = sheet->As<TSpaceTree>();
    // A sheet that is no tree has no matrix of its own and is freed like one whose matrix is
    // empty. Only this level is pruned; the sheets below are just checked for presence.
    TSpaceMatrix* own = tree ? tree->PeekMatrix() : nullptr;
    if (own && own->HasSheets()) continue;
    if (auto* strip = static_cast<TSpaces*>(sheet->FindOwnerByClass(TSpaces::StaticClass())))
      strip->FreeElement(sheet);
    else
      sheet->Free();
  }
  // Runs backwards so that freeing a strip does not shift the ones still to be visited.
  for (int s = m->GetCount() - 1; s >= 0; --s)
    if (auto* strip = m->GetElement(s)->As<TSpaces>(); strip && strip->GetCount() == 0) m->FreeElement(strip);
}

TRectEntity* TSpaceTree::FindSpace(double x, double y) const {
  TSpaceMatrix* m = PeekMatrix();
  return m ? m->Find(x, y) : nullptr;
}

// Depth 0 gives the tree itself. From the system, depth 1 gives a 1:50000 sheet, 2 a 1:10000 and 3
// a 1:5000 one. The result is null as soon as a level has no sheet at the point.
TRectEntity* TSpaceTree::FindSheetAt(int depth, double x, double y) {
  if (!Holds(this, x, y)) return nullptr;
  TRectEntity* at = this;
  for (int i = 0; i < depth && at; ++i) {
    auto* tree = at->As<TSpaceTree>();
    at = tree ? tree->FindSpace(x, y) : nullptr;
  }
  return at;
}

// ---------------------------------------------------------------------------
// Sheets

void TMapSpace::SetZkratka(const std::string& v) { zkratka_ = Utf8Substr(v, 0, 4); }

// Model size divided by scale: a 1:5000 sheet 2500 wide gives 0.5. Sheets without a scale give 0
// instead of a division by zero.
double TMapSpace::GetPageWidth() const {
  const double s = GetScale();
  return s != 0 ? GetWidth() / s : 0;
}

double TMapSpace::GetPageHeight() const {
  const double s = GetScale();
  return s != 0 ? GetHeight() / s : 0;
}

TSMO* TMapSpace::GetSystem() {
  if (auto* self = As<TSMO>()) return self;
  return static_cast<TSMO*>(FindUpByClass(TSMO::StaticClass()));
}

std::string TMapSpace::GetFullName() {
  // The system class derives from TSMO_50, so it passes a plain class test and has to be excluded
  // here and again after the search. For a 1:50000 sheet the column and row text is empty, and the
  // result is its name with two trailing blanks.
  TElement* sheet50 = (Is<TSMO_50>() && !Is<TSMO>()) ? this : FindUpByClass(TSMO_50::StaticClass());
  if (!sheet50 || sheet50->Is<TSMO>()) return {};
  return sheet50->GetName() + "  " + GetColRowText();
}

std::string TMapSpace::NeighbourText(int dx, int dy, bool full) {
  TSMO* system = GetSystem();
  if (!system || KindLevel() == 0) return {};
  double cx = 0, cy = 0;
  GetRectangle()->GetCenter(cx, cy);
  // Moves the centre by one sheet size and asks for the texts there. These are computed from the
  // 1:50000 sheet, so the neighbour gets a name even if its own sheet was not created.
  const SheetTexts t = system->TextsAt(cx + dx * KindWidth(), cy + dy * KindHeight());
  if (!t.Found) return {};
  switch (KindLevel()) {
    case 50: return full ? t.Full50 : t.Name50;
    case 25: return full ? t.Full25 : t.Name25;
    case 10: return full ? t.Full10 : t.Name10;
    case 5: return full ? t.Full5 : t.Name5;
    default: return full ? t.Full2 : t.Name2;
  }
}

TMapSpace* TMapSpace::NeighbourSheet(int dx, int dy) {
  TSMO* system = GetSystem();
  const int level = KindLevel();
  if (!system || level == 0 || level == 2) return nullptr;
  double cx = 0, cy = 0;
  GetRectangle()->GetCenter(cx, cy);
  const double x = cx + dx * KindWidth(), y = cy + dy * KindHeight();
  TRectEntity* found = nullptr;
  // Quarters are not in the matrix, so the descent cannot reach them. The 1:50000 sheet is found
  // first, and the point's cell then tells the quarter.
  if (level == 25) {
    TRectEntity* at = system->FindSheetAt(1, x, y);
    auto* s50 = at ? at->As<TSMO_50>() : nullptr;
    if (!s50) return nullptr;
    // The centre of the upper left quarter lies 18750 from the right edge and 5000 from the top,
    // which gives cell (7, 2) and so quarter 1.
    const int c = Cell(s50->GetMaxX() - x, 2500, 9), r = Cell(s50->GetMaxY() - y, 2000, 9);
    found = s50->Quarter(QuarterOfCell(c, r));
  } else {
    // Unlike NeighbourText this finds only sheets that exist, so the result is null where the
    // detail was not created.
    found = system->FindSheetAt(level == 50 ? 1 : level == 10 ? 2 : 3, x, y);
  }
  return found ? found->As<TMapSpace>() : nullptr;
}

// Puts the sheet's number after the pair of the sheet above it, as in "3-4 / 2".
std::string TSMO_2::GetColRowText() const {
  auto* above = const_cast<TSMO_2*>(this)->FindUpByClass(TSMO_5::StaticClass());
  const std::string base = above ? static_cast<TSMO_5*>(above)->GetColRowText() : std::string();
  return base + " / " + Num(Cislo);
}

std::string TSMO_5::GetColRowText() const { return Num(Col) + "-" + Num(Row); }

std::string TSMO_25::GetColRowText() const { return "25-" + Num(Cislo); }

// Column 0 is the right half and row 0 the upper half. Sheets already present are recognised by
// their pair, so a second call adds only what is missing.
void TSMO_5::CreateDetail() {
  TSpaceMatrix* m = GetMatrix();
  for (int i = 0; i <= 1; ++i)
    for (int j = 0; j <= 1; ++j) {
      bool found = false;
      for (int s = 0; s < m->GetCount() && !found; ++s)
        if (auto* strip = m->GetElement(s)->As<TSpaces>())
          for (int k = 0; k < strip->GetCount() && !found; ++k)
            if (auto* q = strip->GetElement(k)->As<TSMO_2>(); q && !q->Is<TSMO_5>() && q->Col == i && q->Row == j)
              found = true;
      if (found) continue;
      TSMO_2* q = CreateSheet2();
      SetBox(q, GetMaxX() - 1250 * (i + 1), GetMaxY() - 1000 * (j + 1), GetMaxX() - 1250 * i, GetMaxY() - 1000 * j);
      q->Col = i;
      q->Row = j;
      // Numbers run 1 upper left, 2 upper right, 3 lower left, 4 lower right; TextsAt must give
      // the same ones for Quarter2.
      q->Cislo = (j == 0) ? (i == 1 ? 1 : 2) : (i == 1 ? 3 : 4);
      q->SetZkratka(GetZkratka());
      q->SetName(GetName() + " / " + Num(q->Cislo));
      AddSpace(q);
    }
}

void TSMO_10::CreateDetail() {
  TSpaceMatrix* m = GetMatrix();
  for (int i = 0; i <= 1; ++i)
    for (int j = 0; j <= 1; ++j) {
      // Column and row count 1:5000 sheets across the whole 1:50000 sheet, so a 1:10000 sheet at
      // 4-2 holds 4-2, 5-2, 4-3 and 5-3.
      const int col = Col + i, row = Row + j;
      bool found = false;
      for (int s = 0; s < m->GetCount() && !found; ++s)
        if (auto* strip = m->GetElement(s)->As<TSpaces>())
          for (int k = 0; k < strip->GetCount() && !found; ++k)
            if (auto* q = strip->GetElement(k)->As<TSMO_5>(); q && q->Col == col && q->Row == row) found = true;
      if (found) continue;
      TSMO_5* q = CreateSheet5();
      // Relies on the sheet's own Col and Row being even, as CreateDetail10 sets them: the odd
      // column is then the left half and the odd row the lower half.
      const double x0 = (col % 2) ? GetMaxX() - 5000 : GetMaxX() - 2500;
      const double y0 = (row % 2) ? GetMaxY() - 4000 : GetMaxY() - 2000;
      SetBox(q, x0, y0, x0 + 2500, y0 + 2000);
      q->Col = col;
      q->Row = row;
      q->SetZkratka(GetZkratka());
      q->SetName(GetZkratka() + " " + Num(col) + "-" + Num(row));
      AddSpace(q);
    }
}

TSMO_5* TSMO_50::FindSheet5(int col, int row) {
  TSpaceMatrix* m = PeekMatrix();
  if (!m) return nullptr;
  // Rounding down to even names the 1:10000 sheet that contains the pair: 7-4 is looked for in
  // 6-4.
  const int col10 = col / 2 * 2, row10 = row / 2 * 2;
  for (int s = 0; s < m->GetCount(); ++s)
    if (auto* strip = m->GetElement(s)->As<TSpaces>())
      for (int k = 0; k < strip->GetCount(); ++k) {
        auto* t = strip->GetElement(k)->As<TSMO_10>();
        if (!t || t->Col != col10 || t->Row != row10) continue;
        TSpaceMatrix* tm = t->PeekMatrix();
        for (int a = 0; tm && a < tm->GetCount(); ++a)
          if (auto* st = tm->GetElement(a)->As<TSpaces>())
            for (int b = 0; b < st->GetCount(); ++b)
              if (auto* q = st->GetElement(b)->As<TSMO_5>(); q && q->Col == col && q->Row == row) return q;
        // CreateDetail10 makes one sheet for each pair, so once it has been searched there is no
        // other to try.
        return nullptr;
      }
  return nullptr;
}

void TSMO_50::CreateDetail10() {
  for (int c = 0; c <= 9; ++c)
    for (int r = 0; r <= 9; ++r) {
      // The loop visits 100 cells for 25 sheets. Four cells share each even pair, and the check
      // below skips the three repeats.
      const int col = c / 2 * 2, row = r / 2 * 2;
      bool found = false;
      // The matrix is looked up anew on each pass, because it may not exist until the first
      // AddSpace creates it.
      if (TSpaceMatrix* m = PeekMatrix())
        for (int s = 0; s < m->GetCount() && !found; ++s)
          if (auto* strip = m->GetElement(s)->As<TSpaces>())
            for (int k = 0; k < strip->GetCount() && !found; ++k)
              if (auto* t = strip->GetElement(k)->As<TSMO_10>(); t && t->Col == col && t->Row == row) found = true;
      if (found) continue;
      TSMO_10* t = CreateSheet10();
      // For c = 4 the sheet runs from 15000 to 10000 left of the right edge, and its column is 4.
      SetBox(t, GetMaxX() - 5000 * (c / 2 + 1), GetMaxY() - 4000 * (r / 2 + 1), GetMaxX() - 5000 * (c / 2),
             GetMaxY() - 4000 * (r / 2));
      t->Col = col;
      t->Row = row;
      t->SetZkratka(GetZkratka());
      t->SetName(GetZkratka() + " " + Num(col) + "-" + Num(row));
      AddSpace(t);
    }
}

TSMO_25* TSMO_50::Quarter(int n) const {
  for (int i = 0; i < GetCount(); ++i)
    if (auto* q = GetElement(i)->As<TSMO_25>(); q && q->Cislo == n) return q;
  return nullptr;
}

void TSMO_50::CreateDetail25() {
  struct Q {
    int n;
    double x0, x1, y0, y1;
    int col, row;
  };
  const double minX = GetMinX(), minY = GetMinY(), maxX = GetMaxX(), maxY = GetMaxY();
  // Col and Row are the quarter's upper right cell in the 1:5000 grid. A quarter is 12500 by
  // 10000, or five cells each way, so the left ones start at column 5 and the lower ones at row 5.
  // CollectSheets5 counts on from there.
  const Q quarters[] = {{1, minX, minX + 12500, minY + 10000, maxY, 5, 0},
                        {2, minX + 12500, maxX, minY + 10000, maxY, 0, 0},
                        {3, minX, minX + 12500, minY, minY + 10000, 5, 5},
                        {4, minX + 12500, maxX, minY, minY + 10000, 0, 5}};
  for (const Q& d : quarters) {
    // Asked twice, the quarters are still there once each.
    if (Quarter(d.n)) continue;
    TSMO_25* q = CreateSheet25();
    SetBox(q, d.x0, d.y0, d.x1, d.y1);
    q->Cislo = d.n;
    q->Col = d.col;
    q->Row = d.row;
    q->SetZkratka(GetZkratka());
    q->SetName(GetZkratka() + "25-" + Num(d.n));
    // Later quarters go to the front, ahead of any matrix: a sheet holding just its matrix ends
    // with quarters 4, 3, 2, 1 and then the matrix.
    if (GetCount() == 0)
      SetNextElement(q);
    else
      InsertElement(0, q);
  }
}

void TSMO_50::CreateDetail() {
  CreateDetail10();
  CreateDetail25();
}

TMapSpace* TMapSpace::PlainCopy() {
  // Creates an object of the sheet's actual class, and the cast to TSMO_2 below depends on that.
  TElement* e = ClassType().Create();
  auto* copy = e ? e->As<TMapSpace>() : nullptr;
  if (!copy) {
    if (e) e->Free();
    return nullptr;
  }
  // The qualified call runs the TRectEntity version even where a derived class has its own Assign;
  // the sheet's fields are then set one by one.
  copy->TRectEntity::Assign(this);
  copy->SetName(GetName());
  copy->SetZkratka(GetZkratka());
  copy->Cislo = Cislo;
  if (auto* from = As<TSMO_2>()) {
    auto* to = static_cast<TSMO_2*>(copy);
    to->Col = from->Col;
    to->Row = from->Row;
  }
  return copy;
}

TMapSpace* TMapSpace::GetSelfCopyWithDetail() {
  TMapSpace* copy = PlainCopy();
  if (!copy) return nullptr;
  copy->CreateDetail();
  // The name is blanked only after CreateDetail, because a 1:5000 sheet builds the names of its
  // 1:2000 sheets from its own. Copies of 1:50000 sheets keep their name.
  if (Is<TSMO_5>() && !Is<TSMO_50>()) copy->SetName(" ");
  return copy;
}

TMapSpace* TSMO_50::GetSelfCopyWithDetail10() {
  auto* copy = static_cast<TSMO_50*>(PlainCopy());
  copy->CreateDetail10();
  copy->SetName(" ");
  return copy;
}

TMapSpace* TSMO_50::GetSelfCopyWithDetail25() {
  auto* copy = static_cast<TSMO_50*>(PlainCopy());
  copy->CreateDetail25();
  copy->SetName(" ");
  return copy;
}

void TSMO_25::CollectSheets5() {
  TSMO* system = GetSystem();
  // The point lies 10 units inside the lower left corner; on the corner itself a neighbouring
  // 1:50000 sheet could be found instead.
  TRectEntity* at = system ? system->FindSpace(GetMinX() + 10, GetMinY() + 10) : nullptr;
  auto* s50 = at ? at->As<TSMO_50>() : nullptr;
  if (!s50) return;
  for (int i = 0; i <= 4; ++i)
    for (int j = 0; j <= 4; ++j)
      if (TSMO_5* five = s50->FindSheet5(Col + i, Row + j)) SetNextElement(five);
}

TMapSpace* TSMO_25::GetSelfCopyWithDetail() {
  auto* copy = new TSMO_25();
  copy->TRectEntity::Assign(this);
  copy->SetName(GetName());
  copy->SetZkratka(GetZkratka());
  copy->Cislo = Cislo;
  copy->Col = Col;
  copy->Row = Row;
  // In the system, so that the copy finds its 1:50000 sheet.
  if (TSMO* system = GetSystem()) system->SetNextElement(copy);
  copy->CollectSheets5();
  copy->SetName(" ");
  return copy;
}

// ---------------------------------------------------------------------------
// The system

void TSMO::CreateDetailByEntity(TElement* e, bool fives) {
  auto* area = e ? e->As<TRectEntity>() : nullptr;
  TSpaceMatrix* m = PeekMatrix();
  if (!area || !m || !m->HasSheets()) return;
  const TRectangle& box = *area->GetRectangle();
  auto meets = [&](TRectEntity* x) { return x->GetRectangle()->Intersects(box); };
  for (TRectEntity* sheet : Sheets()) {
    auto* s50 = sheet->As<TSMO_50>();
    if (!s50 || !meets(s50)) continue;
    // The full set of 1:10000 sheets is made first and those outside the box are then freed.
    // Sheets left from an earlier call pass through the same test, so a new area drops older
    // detail in each 1:50000 sheet it meets. Sheets it does not meet keep theirs.
    s50->CreateDetail10();
    for (TRectEntity* ten : s50->Sheets()) {
      auto* strip = static_cast<TSpaces*>(ten->FindOwnerByClass(TSpaces::StaticClass()));
      if (!meets(ten)) {
        if (strip) strip->FreeElement(ten);
        continue;
      }
      if (!fives) continue;
      auto* t10 = ten->As<TSMO_10>();
      if (!t10) continue;
      t10->CreateDetail();
      for (TRectEntity* five : t10->Sheets())
        if (!meets(five))
          if (auto* s5 = static_cast<TSpaces*>(five->FindOwnerByClass(TSpaces::StaticClass()))) s5->FreeElement(five);
    }
  }
}

// For example, column 30 and row 50 give X from -775000 to -750000 and Y from -1020000 to
// -1000000. The minus signs make columns grow leftwards and rows downwards.
void TSMO::AddSheetFromList(int col, int row, const std::string& name, const std::string& abbreviation) {
  TSMO_50* s = CreateSheet50();
  // S-JTSK Y = 25000 col, X = 20000 row; model X = -Y, model Y = -X.
  SetBox(s, -25000.0 * (col + 1), -20000.0 * (row + 1), -25000.0 * col, -20000.0 * row);
  s->SetName(name);
  s->SetZkratka(abbreviation);
  AddSpace(s);
}

SheetListColumns FindSheetListColumns(std::string_view line) {
  // Which characters are blanks, in one pass: looking a character up by its
  // position in UTF-8 text would walk the text from its start each time.
  std::vector<bool> blank;
  for (size_t pos = 0; pos < line.size();) {
    const unsigned char c = static_cast<unsigned char>(line[pos]);
    blank.push_back(c == ' ' || c == '\t');
    if (c < 0x80) ++pos;
    else Utf8Next(line, pos);
  }
  SheetListColumns cols;
  cols.Steps = blank.size();
  auto skipBlanks = [&](size_t p) {
    for (; p < blank.size() && blank[p]; ++p) ++cols.Steps;
    return p;
  };
  // The fields are 2, 2 and 4 characters wide, with blanks skipped before each. In "12 34 AB01
  // Town" they start at 0, 3 and 6, and the name at 11. Past the end of a short line nothing is
  // skipped, so an empty line gives 0, 2, 4 and 8.
  cols.Column = skipBlanks(0);
  cols.Row = skipBlanks(cols.Column + 2);
  cols.Abbrev = skipBlanks(cols.Row + 2);
  cols.Name = skipBlanks(cols.Abbrev + 4);
  return cols;
}

void TSMO::LoadSheetList(std::string_view fileName) {
  std::string bytes;
  const std::string path = ResolvePath(ExpandPath(fileName));
  if (!ReadFileBytes(path, bytes)) throw Exception("Soubor " + std::string(fileName) + " nelze otevřít");
  std::vector<std::string> lines;
  size_t pos = 0;
  // The equality lets a file that ends in a newline yield one last empty line, which is dropped
  // below.
  while (pos <= bytes.size()) {
    size_t end = bytes.find('\n', pos);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Conversion comes before any column is measured, since the positions count characters of the
    // UTF-8 text.
    lines.push_back(Cp1250ToUtf8(line));
    if (end == bytes.size()) break;
    pos = end + 1;
  }
  if (!lines.empty() && lines.back().empty() && lines.size() > 2) lines.pop_back();
  // Makes sure that lines[1] exists for the column search, even for an empty file.
  if (lines.size() < 2) lines.emplace_back();
  // The second line fixes the columns of every line (positions in characters).
  const SheetListColumns columns = FindSheetListColumns(lines[1]);
  const size_t p1 = columns.Column, p2 = columns.Row, p3 = columns.Abbrev, p4 = columns.Name;
  // The first line is a heading and is not parsed. The second is parsed even when it is empty,
  // while later empty lines are skipped.
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (i > 1 && line.empty()) continue;
    const int col = StrToInt(TrimSpaces(Utf8Substr(line, p1, 2)));
    const int row = StrToInt(TrimSpaces(Utf8Substr(line, p2, 2)));
    AddSheetFromList(col, row, Utf8Substr(line, p4, 30), Utf8Substr(line, p3, 4));
  }
}

void TSMO::SetAutoCreate50(bool v) {
  if (v) LoadSheetList("MAPLSMO.TXT");
}

// The comparison is exact and stored abbreviations hold at most four characters, so a longer text
// finds nothing. Among duplicates the first in strip order is returned.
TSMO_50* TSMO::FindSheetByAbbrev(std::string_view text) const {
  TSpaceMatrix* m = PeekMatrix();
  for (int s = 0; m && s < m->GetCount(); ++s)
    if (auto* strip = m->GetElement(s)->As<TSpaces>())
      for (int k = 0; k < strip->GetCount(); ++k)
        if (auto* sheet = strip->GetElement(k)->As<TSMO_50>(); sheet && sheet->GetZkratka() == text) return sheet;
  return nullptr;
}

SheetTexts TSMO::TextsAt(double x, double y) {
  SheetTexts t;
  auto* s = FindSpace(x, y) ? FindSpace(x, y)->As<TSMO_50>() : nullptr;
  // Outside the 1:50000 sheets Found stays false and Full50 keeps its default text.
  if (!s) return t;
  t.Found = true;
  // For a point 6300 from the right edge and 4500 from the top, c and r are both 2. The remainders
  // 1300 and 500 give i = 1 and j = 0, so the 1:2000 sheet is number 1 of 2-2, and the 1:25000
  // quarter is 2.
  const int c = Cell(s->GetMaxX() - x, 2500, 9);
  const int r = Cell(s->GetMaxY() - y, 2000, 9);
  const int c2 = c / 2 * 2, r2 = r / 2 * 2;
  const int i = Cell(s->GetMaxX() - 2500 * c - x, 1250, 1);
  const int j = Cell(s->GetMaxY() - 2000 * r - y, 1000, 1);
  t.Quarter2 = (i && j) ? 3 : i ? 1 : j ? 4 : 2;
  t.Quarter25 = QuarterOfCell(c, r);
  const std::string full = s->GetFullName();
  t.Name50 = s->GetName();
  t.Full50 = full;
  t.Name25 = s->GetZkratka() + "25-" + Num(t.Quarter25);
  t.Full25 = full + "25-" + Num(t.Quarter25);
  t.Name10 = s->GetZkratka() + " " + Num(c2) + "-" + Num(r2);
  t.Full10 = full + "  " + Num(c2) + "-" + Num(r2);
  t.Name5 = s->GetZkratka() + " " + Num(c) + "-" + Num(r);
  t.Full5 = full + "  " + Num(c) + "-" + Num(r);
  t.Name2 = t.Name5 + " / " + Num(t.Quarter2);
  t.Full2 = t.Full5 + " / " + Num(t.Quarter2);
  return t;
}

void RegisterMapSheetModule() {
  // The flag turns repeated calls into no-ops, so the classes are registered once.
  static bool done = false;
  if (done) return;
  done = true;
  for (const ElementClass* c :
       {&TSpaces::StaticClass(), &TSpaceMatrix::StaticClass(), &TSpaceTree::StaticClass(), &TMapSpace::StaticClass(),
        &TUserMapSpace::StaticClass(), &TSMO_2::StaticClass(), &TSMO_5::StaticClass(), &TSMO_10::StaticClass(),
        &TSMO_25::StaticClass(), &TSMO_50::StaticClass(), &TSMO::StaticClass()})
    RegisterElementClass(*c);
}

}  // namespace sulka
