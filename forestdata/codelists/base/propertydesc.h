#pragma once
// Field colours of a record and the column lists of record grids.
//
// A record may carry a property list: one small element per field it shows
// or exports, holding the colour the field is shown in (entered by the
// user, computed, proposed, neutral) and a marker number the grid draws in
// the cell's corner. Inventory tables keep the colours as small integer
// codes in "<field>_br" columns; the conversion both ways is here. A column
// list describes the columns of a record grid, one element per column.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "forestdata/codelists/base/lesniprvek.h"

namespace sulka {

// Colour values (TColor): red in the low byte, then green, then blue. The
// system colours, which follow the desktop's scheme, have the high byte set
// and their index in the low byte, so no plain colour is one of them.

inline constexpr TColor kClBlack = 0x000000;
inline constexpr TColor kClWhite = 0xFFFFFF;
inline constexpr TColor kClYellow = 0x00FFFF;
inline constexpr TColor kClAqua = 0xFFFF00;
inline constexpr TColor kCl3DLight = static_cast<TColor>(0xFF000016);
inline constexpr TColor kClInfoBk = static_cast<TColor>(0xFF000018);

// Colour to stored code: clInfoBk 0, clWhite 1, clYellow 2, clAqua 5,
// anything else -1.
int32_t BarvaToCislo(TColor colour);
// Stored code to colour: the inverse, -1 cl3DLight, any other code black.
TColor CisloToBarva(int32_t code);
// Whether the colour marks a value the user entered (clAqua). A colour no
// code path sets shows "To je ale divná barva políčka." and answers false.
bool IsModraBarva(TColor colour);
// Whether the colour marks a value that is not the user's (clYellow,
// clWhite, clInfoBk); an unexpected colour is reported as above.
bool IsNeModraBarva(TColor colour);

// Change state: 0 "nezmenilse", 1 "bylNoveZaveden", 2 "BudeSmazan".
std::string TypZmenyToStr(int32_t state);
// The state of a text, a-z compared without case; an unknown text is
// reported and read as 0.
int32_t StrToTypZmeny(std::string_view text);
// Print choice: 0 "tisknout", 1 "netisknout", 2 "podle dat".
std::string TisknoutToStr(int32_t choice);
// The choice of a text, a-z compared without case; anything unknown is 2.
int32_t StrToTisknout(std::string_view text);

// One field of one record, named "VLAS <property name>" in its list.
class TVlastnosti : public TOwnerEntity {
  SULKA_CLASS(TVlastnosti, TOwnerEntity)
 public:
  TVlastnosti() = default;
  explicit TVlastnosti(std::string_view name) { name_ = name; }

  // Fields come and go by the thousand with the records that read them, so
  // a record's list makes its fields a few to a block of memory; a field
  // freed gives its place back, and the block goes with the last of them. A
  // field made alone (a script, a file) has memory of its own.
  static void* operator new(size_t size);
  static void operator delete(void* p);

  // A record's colour look-ups search its list by name, comparing the kept
  // name in place.
  std::string GetName() const final { return TOwnerEntity::GetName(); }
  // What GetName() answers, without the copy.
  std::string_view KeptName() const { return name_.empty() ? std::string_view(ClassName()) : name_.view(); }
  bool HasKeptName(std::string_view name) const;
  // Whether the field is the property's: the kept name is "VLAS <name>".
  bool NamesProperty(std::string_view property) const;
  // A renamed field may no longer be where its list's index says.
  void SetName(std::string_view name) override;

  int32_t GetBarvaCis() const { return BarvaToCislo(UklBarva); }

  TColor UklBarva = kClInfoBk;
  // Drawn in the cell's corner by the grid when above 0.
  int32_t Index = 0;
};

// The property list of a record: a child of the record, which also keeps a
// reference to it.
//
// A record looks its fields up by property name many times, so a list built
// from a fixed set of names keeps the index of that set (shared by every
// list of the set) and answers from it while its fields are as built; any
// change of place, a removal or a rename, drops the index and the list is
// searched by name from then on.
class TVlastnostiMN : public TLesniMnozina {
  SULKA_CLASS(TVlastnostiMN, TLesniMnozina)
 public:
  TVlastnostiMN() {
    TridaPrvku = &TVlastnosti::StaticClass();
    PredponaName = "VLAS";
  }

  // The child named "VLAS <property>" (case ignored; the first of equal
  // names), as FindElementByName finds it; nil when there is none.
  TElement* FindVlastnost(std::string_view property) const;
  // What a caller asking for one property of many lists keeps between the
  // look-ups: the place the shared index gave it, so that a list built
  // from the same set finds the field without hashing the name again.
  struct PlaceHint {
    const void* Index = nullptr;
    int Place = -1;
  };
  // As FindVlastnost; the hint serves one property only.
  TElement* FindVlastnost(std::string_view property, PlaceHint& hint) const;
  // Asks the memory for every field's colour ahead of the look-ups of a
  // record's many columns: the fields of a list read a while ago are no
  // longer near, and fetched one look-up after another each is a wait.
  void PrefetchFields() const;
  // Whether the index answers look-ups (for tests).
  bool HasFieldIndex() const { return index_ != nullptr; }
  // What a fixed set of names makes of a list (propertydesc.cpp).
  struct FieldIndex;

  void SetNextElement(TElement* e) override;
  void InsertElement(int index, TElement* e) override;
  void PutElement(int index, TElement* e) override;
  void SetElementToRemove(TElement* e) override;
  void DeleteElement(int index) override;
  void FreeElement(TElement* e) override;
  void FreeElementAt(int index) override;
  void FreeAll() override;

 protected:
  void ChildListChanged() override;

 private:
  friend class TObecnyLesniPrvek;
  friend class TVlastnosti;
  void DropFieldIndex() { index_ = nullptr; }
  const FieldIndex* index_ = nullptr;
  // Whether a field was added after the index was taken: until then a
  // name the index lacks is in no field (removing a field cannot give one
  // a name; renaming drops the index).
  bool addedSinceIndex_ = false;
};

// One column of a record grid, named "SLOUP <property name>" in its list.
// The accessors taking a column answer for a missing one too: "neni" for
// texts, -1 for numbers, false; setting on a missing column does nothing.
class TVlastnostiSloupcu : public TOwnerEntity {
  SULKA_CLASS(TVlastnostiSloupcu, TOwnerEntity)
 public:
  TVlastnostiSloupcu() = default;

  static std::string GetCaption(const TVlastnostiSloupcu* c) { return c ? c->Caption : "neni"; }
  static std::string GetPropName(const TVlastnostiSloupcu* c) { return c ? c->PropName : "neni"; }
  static int32_t GetColNumber(const TVlastnostiSloupcu* c) { return c ? c->ColNumber : -1; }
  static int32_t GetPropIndex(const TVlastnostiSloupcu* c) { return c ? c->PropIndex : -1; }
  static int32_t GetWidth(const TVlastnostiSloupcu* c) { return c ? c->Width : -1; }
  static bool GetVisible(const TVlastnostiSloupcu* c) { return c ? c->Visible : false; }
  static void SetCaption(TVlastnostiSloupcu* c, std::string_view v) { if (c) c->Caption = std::string(v); }
  static void SetPropName(TVlastnostiSloupcu* c, std::string_view v) { if (c) c->PropName = std::string(v); }
  static void SetColNumber(TVlastnostiSloupcu* c, int32_t v) { if (c) c->ColNumber = v; }
  static void SetPropIndex(TVlastnostiSloupcu* c, int32_t v) { if (c) c->PropIndex = v; }
  static void SetWidth(TVlastnostiSloupcu* c, int32_t v) { if (c) c->Width = v; }
  static void SetVisible(TVlastnostiSloupcu* c, bool v) { if (c) c->Visible = v; }

  std::string Caption;
  std::string PropName;
  int32_t ColNumber = 0;  // -1 for a hidden column
  int32_t PropIndex = 0;  // among the element class's published properties
  int32_t Width = 0;      // pixels
  bool Visible = false;
  uint8_t Alignment = 0;
  // Input control of the cell, read by the grid; nothing sets them yet.
  int32_t InputLimit1 = 0;
  int32_t InputLimit2 = 0;
  char InputType = 0;  // 'I', 'A' or 'F'
};

// The column list of a record grid.
class TVlastnostiSloupcuMN : public TLesniMnozina {
  SULKA_CLASS(TVlastnostiSloupcuMN, TLesniMnozina)
 public:
  TVlastnostiSloupcuMN() {
    TridaPrvku = &TVlastnostiSloupcu::StaticClass();
    PredponaName = "SLOUP";
  }
  // One visible column, 80 pixels wide, per property the forest classes
  // declare on the element class, in the class's order.
  explicit TVlastnostiSloupcuMN(const ElementClass& elementClass);

  // Numbers the visible columns 0, 1, ... in list order and hides the
  // others with -1; keeps the count.
  void NumberVisibleColumns();
  int32_t GetPocetViditelnych() const { return pocetViditelnych_; }

 private:
  int32_t pocetViditelnych_ = 0;
};

// The index of the first published property after the containers' last
// one (LastIndex): from there on the properties are the forest classes'.
// 0 for a class that is no container.
int ForestPropStart(const ElementClass& cls);

void RegisterPropertyDescModule();

}  // namespace sulka
