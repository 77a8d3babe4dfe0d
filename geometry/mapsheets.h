#pragma once
// Map-sheet systems: the plane cut into the rectangular sheets of a map
// series, so that the program can name the sheet under a point, list the
// sheets of an area and name a sheet's neighbours. The derived state map
// series in S-JTSK (TSMO) holds 1:50000 sheets read from a sheet list and,
// beneath each, its 1:25000, 1:10000, 1:5000 and 1:2000 sheets. Sheets sit
// in a matrix of strips that each sheet may also keep for its sub-sheets.
//
// A point on the edge between two sheets belongs to one of them (the one
// of smaller X, then of smaller Y); the outer edges of a series belong to
// their sheets too, so no point of the covered area is without a sheet.

#include <string>
#include <string_view>
#include <vector>

#include "geometry/rectentity.h"

namespace sulka {

class TMapSpace;
class TSMO;
class TSMO_50;

// One strip of sheets sharing an X range, ordered by ascending MinY.
class TSpaces : public TRectEntity {
  SULKA_CLASS(TSpaces, TRectEntity)
 public:
  TSpaces() = default;
};

// The strips, ordered by ascending MinX.
class TSpaceMatrix : public TRectEntity {
  SULKA_CLASS(TSpaceMatrix, TRectEntity)
 public:
  TSpaceMatrix() = default;
  void AddSheet(TRectEntity* sheet);
  // The sheet whose closed box holds the point, strips and sheets in order.
  TRectEntity* Find(double x, double y) const;
  bool HasSheets() const;
};

class TSpaceTree : public TRectEntity {
  SULKA_CLASS(TSpaceTree, TRectEntity)
 public:
  TSpaceTree() = default;

  // Made on first read and kept as a child.
  TSpaceMatrix* GetMatrix();
  // The matrix held, or else the first matrix child (a loaded file links
  // its children after the tree's own data); nil when there is none.
  TSpaceMatrix* PeekMatrix() const;
  void SetMatrix(TSpaceMatrix* m);

  virtual void AddSpace(TRectEntity* sheet);
  // With any sheet in the matrix: frees every sheet whose own matrix holds
  // none, then every strip left empty.
  virtual void PruneSheets();
  // Every sheet of the matrix, strip by strip.
  std::vector<TRectEntity*> Sheets() const;
  TRectEntity* FindSpace(double x, double y) const;
  // From the tree itself (when its box holds the point), depth levels down.
  TRectEntity* FindSheetAt(int depth, double x, double y);

  void ReadData(FilerReader& r, TEntity* loader) override;
  void WriteData(FilerWriter& w) override;

 private:
  ElementRef<TSpaceMatrix> matrix_;
};

class TMapSpace : public TSpaceTree {
  SULKA_CLASS(TMapSpace, TSpaceTree)
 public:
  TMapSpace() = default;

  std::string GetJmeno() const { return GetName(); }
  // The name it reads already (the class name, until one is given) stays
  // a name it was not given: a sheet read from a file stores what it did.
  void SetJmeno(const std::string& v) {
    if (v != GetName()) SetName(v);
  }
  std::string GetZkratka() const { return zkratka_; }
  // Longer text is cut to four characters.
  void SetZkratka(const std::string& v);
  int32_t Cislo = 0;
  bool Selected = false;

  virtual double GetScale() const { return 0; }
  virtual void SetScale(double) {}
  // Size of the sheet kind in model units (0 for a free sheet).
  virtual double KindWidth() const { return 0; }
  virtual double KindHeight() const { return 0; }
  double GetPageWidth() const;
  double GetPageHeight() const;
  virtual std::string GetColRowText() const { return {}; }
  std::string GetFullName();
  virtual void CreateDetail() {}
  // A new sheet of the same kind, box, name and numbers, with its detail;
  // the caller owns it.
  virtual TMapSpace* GetSelfCopyWithDetail();
  void ReadData(FilerReader& r, TEntity* loader) override;
  void WriteData(FilerWriter& w) override;
  // The nearest system up the owner chains.
  TSMO* GetSystem();

 protected:
  // A new sheet of the same kind, box, name and numbers, without detail.
  TMapSpace* PlainCopy();

 public:

  // Neighbour names: the texts of this sheet's kind at the point one sheet
  // size away; empty without a system or a sheet there.
  // Neighbour sheets of the same kind in the system; none for 1:2000 and
  // free sheets.
  TMapSpace* GetTopSheet() { return NeighbourSheet(0, 1); }
  TMapSpace* GetBottomSheet() { return NeighbourSheet(0, -1); }
  TMapSpace* GetLeftSheet() { return NeighbourSheet(-1, 0); }
  TMapSpace* GetRightSheet() { return NeighbourSheet(1, 0); }
  std::string GetTopMSName() { return NeighbourText(0, 1, false); }
  std::string GetBottomMSName() { return NeighbourText(0, -1, false); }
  std::string GetLeftMSName() { return NeighbourText(-1, 0, false); }
  std::string GetRightMSName() { return NeighbourText(1, 0, false); }
  std::string GetTopMSFullName() { return NeighbourText(0, 1, true); }
  std::string GetBottomMSFullName() { return NeighbourText(0, -1, true); }
  std::string GetLeftMSFullName() { return NeighbourText(-1, 0, true); }
  std::string GetRightMSFullName() { return NeighbourText(1, 0, true); }

 protected:
  // 50, 25, 10, 5 or 2: which text of the system names a sheet of this kind.
  virtual int KindLevel() const { return 0; }

 private:
  std::string NeighbourText(int dx, int dy, bool full);
  TMapSpace* NeighbourSheet(int dx, int dy);
  std::string zkratka_;
};

class TUserMapSpace : public TMapSpace {
  SULKA_CLASS(TUserMapSpace, TMapSpace)
 public:
  TUserMapSpace() = default;
  double GetScale() const override { return scale_; }
  void SetScale(double v) override { scale_ = v; }

 private:
  double scale_ = 0;
};

class TSMO_2 : public TMapSpace {
  SULKA_CLASS(TSMO_2, TMapSpace)
 public:
  TSMO_2() = default;
  int32_t Col = 0;
  int32_t Row = 0;
  double GetScale() const override { return 2000; }
  double KindWidth() const override { return 1250; }
  double KindHeight() const override { return 1000; }
  std::string GetColRowText() const override;
  void ReadData(FilerReader& r, TEntity* loader) override;
  void WriteData(FilerWriter& w) override;

 protected:
  int KindLevel() const override { return 2; }
  void ReadColRow(FilerReader& r);
  void WriteColRow(FilerWriter& w);
};

class TSMO_5 : public TSMO_2 {
  SULKA_CLASS(TSMO_5, TSMO_2)
 public:
  TSMO_5() = default;
  double GetScale() const override { return 5000; }
  double KindWidth() const override { return 2500; }
  double KindHeight() const override { return 2000; }
  std::string GetColRowText() const override;
  // Its four 1:2000 sheets, each made once.
  void CreateDetail() override;
  virtual TSMO_2* CreateSheet2() { return new TSMO_2(); }
  // The pair once more: these kinds carry it twice.
  void ReadData(FilerReader& r, TEntity* loader) override;
  void WriteData(FilerWriter& w) override;

 protected:
  int KindLevel() const override { return 5; }
};

class TSMO_10 : public TSMO_5 {
  SULKA_CLASS(TSMO_10, TSMO_5)
 public:
  TSMO_10() = default;
  double GetScale() const override { return 10000; }
  double KindWidth() const override { return 5000; }
  double KindHeight() const override { return 4000; }
  // Its four 1:5000 sheets, each made once.
  void CreateDetail() override;
  virtual TSMO_5* CreateSheet5() { return new TSMO_5(); }

 protected:
  int KindLevel() const override { return 10; }
};

class TSMO_25 : public TSMO_5 {
  SULKA_CLASS(TSMO_25, TSMO_5)
 public:
  TSMO_25() = default;
  double GetScale() const override { return 25000; }
  double KindWidth() const override { return 12500; }
  double KindHeight() const override { return 10000; }
  std::string GetColRowText() const override;
  void CreateDetail() override {}
  // Takes the existing 1:5000 sheets of its quarter as children.
  void CollectSheets5();
  TMapSpace* GetSelfCopyWithDetail() override;

 protected:
  int KindLevel() const override { return 25; }
};

class TSMO_50 : public TSMO_10 {
  SULKA_CLASS(TSMO_50, TSMO_10)
 public:
  TSMO_50() = default;
  double GetScale() const override { return 50000; }
  double KindWidth() const override { return 25000; }
  double KindHeight() const override { return 20000; }
  std::string GetColRowText() const override { return {}; }
  // The 25 sheets of 1:10000, each made once.
  void CreateDetail10();
  // The four quarters of 1:25000, direct children; each made once.
  void CreateDetail25();
  void CreateDetail() override;
  virtual TSMO_10* CreateSheet10() { return new TSMO_10(); }
  virtual TSMO_25* CreateSheet25() { return new TSMO_25(); }
  // Copies named " " with only their 1:10000 or only their 1:25000 sheets;
  // the caller owns them.
  TMapSpace* GetSelfCopyWithDetail10();
  TMapSpace* GetSelfCopyWithDetail25();
  TSMO_25* Quarter(int n) const;
  // The 1:10000 sheet of a column and row rounded down to even, then in it
  // the 1:5000 sheet of that column and row.
  TSMO_5* FindSheet5(int col, int row);

 protected:
  int KindLevel() const override { return 50; }
};

// The texts of the sheets at a point: name and full name for each kind.
struct SheetTexts {
  bool Found = false;
  std::string Name50, Full50 = "Není";
  std::string Name25, Full25;
  std::string Name10, Full10;
  std::string Name5, Full5;
  std::string Name2, Full2;
  int Quarter25 = 0;
  int Quarter2 = 0;
};

// Where the columns of a sheet list lie, found on its first sheet line (in
// characters): sheet column, sheet row, abbreviation and name, each after
// the blanks that lead it. Steps counts the characters looked at, which
// stays within twice the line's length.
struct SheetListColumns {
  size_t Column = 0, Row = 0, Abbrev = 0, Name = 0;
  size_t Steps = 0;
};
SheetListColumns FindSheetListColumns(std::string_view line);

class TSMO : public TSMO_50 {
  SULKA_CLASS(TSMO, TSMO_50)
 public:
  TSMO() = default;

  // Sheets are added to those present. A missing file and a bad index
  // field raise their errors; sheets read before stay.
  void LoadSheetList(std::string_view fileName);
  void SetSMO50ByScript(const std::string& fileName) { LoadSheetList(fileName); }
  // The 1:10000 (and 1:5000) sheets of the 1:50000 sheets that meet the
  // entity's box; those that do not meet it are freed again.
  void SetCreate10DetailByEntity(TElement* e) { CreateDetailByEntity(e, false); }
  void SetCreate5DetailByEntity(TElement* e) { CreateDetailByEntity(e, true); }
  // True reads "MAPLSMO.TXT" of the program folder.
  void SetAutoCreate50(bool v);
  void AddSheetFromList(int col, int row, const std::string& name, const std::string& abbreviation);
  virtual TSMO_50* CreateSheet50() { return new TSMO_50(); }
  TSMO_50* FindSheetByAbbrev(std::string_view text) const;
  SheetTexts TextsAt(double x, double y);

 protected:
  int KindLevel() const override { return 0; }

 private:
  void CreateDetailByEntity(TElement* e, bool fives);
};

void RegisterMapSheetModule();

}  // namespace sulka
