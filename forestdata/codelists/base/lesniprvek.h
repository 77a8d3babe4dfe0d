#pragma once
// The base of every record of the forest-management plan and of every set
// of such records. A record knows the kind of data it came from (asked of
// its owners until one knows), finds the unit, the code lists and the
// plan-setting set through its owners, and copies itself. A collection
// accepts elements of one class, names them by its prefix, a blank and a
// key, keeps one current element, and works on its elements' values by
// property name: sums, maxima, look-ups, sorting and binary search.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/elements/element.h"

namespace sulka {

class TLesniMnozina;
class TLesniStringListElement;
class TStringListElement;
class TVlastnostiMN;
// The table rows a record was read from, kept by the reader of its source
// for the writer of that source (defined there).
struct TZdrojoveRadky;

// A window colour value (see propertydesc.h for the colours a record uses).
using TColor = int32_t;

// The kinds of source data a record can come from.
enum : uint8_t {
  kTypDatStare = 0,        // older fixed-column plan files
  kTypDatKev97 = 1,
  kTypDatKev98 = 2,
  kTypDatStandard1 = 3,    // the national-standard exchange files
  kTypDatStandard2 = 4,
  kTypDatAlias = 5,
  kTypDatNeurceno = 7,     // not determined
  kTypDatStandard3 = 8,
  kTypDatOracle = 9,
};

// The designation of a record created in the program rather than read.
inline constexpr std::string_view kNovyPrvekOznaceni = "+-=+-=";

class TObecnyLesniPrvek : public TOwnerEntity {
  SULKA_CLASS(TObecnyLesniPrvek, TOwnerEntity)
 public:
  TObecnyLesniPrvek() = default;

  // Records are looked up by name among many siblings: the kept name is
  // compared in place (HasKeptName), so no record class names itself
  // otherwise.
  std::string GetName() const final { return TOwnerEntity::GetName(); }
  // What GetName() answers, without the copy.
  std::string_view KeptName() const { return name_.empty() ? std::string_view(ClassName()) : name_.view(); }
  // Whether GetName() equals the text, case ignored as SameTextUpper does.
  bool HasKeptName(std::string_view name) const;

  bool GetBylNoveVytvoren() const { return Puvodni_oznaceni == kNovyPrvekOznaceni; }
  bool GetBylEditovanNeboNoveVytvorenRekurz();
  virtual bool GetMaSmazany() { return false; }
  virtual bool GetMaSmazanyRekurz();
  // The code-list holder: the last child that is one, else the first
  // forest-record owner that has one. The unit answers its own.
  virtual TOwnerEntity* GetCiselnik();
  virtual TOwnerEntity* GetCiselFenraOwnEnt();
  virtual TOwnerEntity* GetLHCOwnEnt();
  int32_t GetLHC_KODOwnEnt();
  virtual TLesniStringListElement* GetSeznamExportStandard();
  // The record's own kind, or the first determined kind up the owners
  // (then kept); kTypDatNeurceno when none is known yet.
  virtual uint8_t GetTypDat();
  uint8_t StoredTypDat() const { return typDat_; }
  void SetTypDat(uint8_t kind) { typDat_ = kind; }
  // A copy of the record's stored published properties and field colours
  // that counts as new.
  virtual TObecnyLesniPrvek* Clone();

  // --- field colours (propertydesc.cpp) ---
  // The record's property list: the kept one while it lives (a freed one is
  // forgotten and nil answered), else the child named "TVlastnostiMN".
  TVlastnostiMN* GetVlastnostiMN();
  void EnsureVlastnostiMN();
  // A new property list, kept and added as a child (a second one warns and
  // takes the place of the first): the fixed list of the class or its
  // nearest ancestor that has one, else one field per published property
  // of the forest classes.
  virtual void CreateVlastnostiMN();
  // cl3DLight for a field without a colour; the field becomes the list's
  // current element.
  TColor GetBarvaVlastnosti(std::string_view name);
  // Ignored for a field without a colour.
  void SetBarvaVlastnosti(std::string_view name, TColor colour);
  int32_t GetVlastnostIndex(std::string_view name);
  // Sets properties from "name=value" items: the name's "_XML" form when
  // the class has one that can be written, else the name; unknown names are
  // passed over, and so is an empty value for a property that is only ever
  // written. A value that does not fit, and any object reference, is
  // reported (without the value of personal data) and skipped. Answers how
  // many values were refused.
  int32_t LoadPropertiesFromList(const std::vector<std::string>& items);
  // Whether the property holds a person's data (a birth number, an
  // address ...): messages never show its value.
  virtual bool IsPersonalData(std::string_view /*name*/) const { return false; }

  // The named property summed over the record's subtree, rounded half to even.
  int32_t SumaPodleProperty(std::string_view name);
  // The first direct owner of the class, else the same search from each
  // forest-record owner in turn. A nil record shows "cau" and gives nil.
  static TElement* FindOwnerOfClass(TObecnyLesniPrvek* record, const ElementClass& cls);
  TLesniMnozina* GetOwnerMnozina();
  void FreeChildrenOfClass(const ElementClass& cls);

  bool Zobrazit = true;  // the record grid shows only records with this set
  bool BylEditovan = false;
  std::string Puvodni_oznaceni;
  int32_t RId = 0;
  int32_t Vazba = 0;
  // The rows the record was read from, so that writing it back keeps what
  // the record does not hold (empty fields, stored digits, other columns);
  // nil for a record made in the program.
  std::shared_ptr<TZdrojoveRadky> ZdrojoveRadky;
  // Diagnostic text of the record; shown with failures of collection files.
  std::string Historie;

 protected:
  // A new property list with one field per name, in order.
  void CreateVlastnostiMNFrom(std::span<const std::string_view> names);

  uint8_t typDat_ = kTypDatNeurceno;

 private:
  // The handle of the kept property list; 0 when none is kept.
  int32_t vlastnostiMN_ = 0;
};

class TLesniMnozina : public TObecnyLesniPrvek {
  SULKA_CLASS(TLesniMnozina, TObecnyLesniPrvek)
 public:
  TLesniMnozina() { Historie = "h"; }
  explicit TLesniMnozina(RawInit r) : TObecnyLesniPrvek(r) { Historie = "h"; }

  // --- the current element ---
  TElement* GetAktualniPrvek() const { return aktualni_.get(); }
  void SetAktualniPrvek(TElement* e);
  std::string GetJmenoAktualnihoPrvku() const;
  virtual void SetJmenoAktualnihoPrvku(const std::string& key);
  virtual void SetNovyPrvek(const std::string& key);
  virtual void SetNovyPrvekVzdy(const std::string& key);
  virtual void SetNovyNeboAktualniPrvek(const std::string& key);
  TElement* GetAktualniPrvekVzdy();
  TElement* GetAktualniPrvekVzdyN();
  TElement* GetAktualniPrvekKdyzJe();
  int32_t GetPocetPrvku() const;
  int32_t GetPoradiAktualnihoPrvku() const;
  bool ContainsAktualniPrvek() const;
  void SelectNext();
  void FreeAllElements();
  void SelectFirstRecursive();
  int32_t CountShown() const;
  bool ContainsElement(const TElement* e) const;

  // Adding: only elements of the element class, named with the prefix, made
  // current; in one-element mode the others of the class go.
  void SetNextElement(TElement* e) override;
  // The first child of the name, as every container answers; records and
  // property fields are compared without copying their names.
  TElement* FindElementByName(std::string_view name) const override;

  // --- by property name ---
  // Values equal after trimming blanks and upper-casing a-z only.
  static bool SameValue(std::string_view a, std::string_view b);
  double SumProperty(std::string_view name) const;
  TElement* ElementWithMaxProperty(std::string_view name) const;
  std::string JoinPropertyValues(std::string_view name, std::string_view separator) const;
  void SetPropertyForAll(std::string_view name, std::string_view value);
  void SetPropertyFromList(std::string_view name, std::string_view list, std::string_view separator);
  void SetNamesFromList(std::string_view list, std::string_view separator) {
    SetPropertyFromList("NAME", list, separator);
  }
  std::string LookupPropertyValue(std::string_view keyName, std::string_view keyValue,
                                  std::string_view resultName) const;
  TElement* PrvekPodleHodnotyProperty(std::string_view name, std::string_view value) const;
  bool ExistujePrvekPodleHodnotyProperty(std::string_view name, std::string_view value) const {
    return PrvekPodleHodnotyProperty(name, value) != nullptr;
  }
  int32_t CountPropertyValue(std::string_view name, std::string_view value) const;
  void SortByProperty(std::string_view name, bool ascending);
  void SortByIntProperty(std::string_view name, bool ascending);
  // Binary search over elements sorted ascending: the largest index of 1 or
  // more whose value is not greater than the key, else 0 (index 0 is never
  // compared); -1 for an empty collection.
  int32_t FindSortedText(std::string_view name, std::string_view value) const;
  int32_t FindSortedInt(std::string_view name, int32_t value) const;
  // First index and number of the elements holding the value in a
  // collection sorted ascending by the integer property.
  void RangeOfInt(std::string_view name, int32_t value, int32_t& first, int32_t& count) const;
  void CopyElementsWithText(std::string_view name, std::string_view value, TLesniMnozina* target) const;

  // --- collection files and the shared-use marker ---
  bool GetPouzeCteni() const { return pouzeCteni_; }
  void SetPouzeCteni(bool readOnly);
  // The marker file beside AdresaFnru.
  std::string SharingMarkerPath() const;

  const ElementClass* TridaPrvku = &TObecnyLesniPrvek::StaticClass();
  std::string PredponaName;
  std::string JmenoStarehoPrvku;
  std::string AdresaFnru;
  bool KontrolovatSdileni = false;
  bool NechavatJenJedenPrvek = false;

 protected:
  void Destroying() override;
  // The element's name with the prefix and the blank.
  std::string KeyName(std::string_view key) const;
  // GetJmenoAktualnihoPrvku into the text, reusing its storage: the current
  // element changes on every look-up of a field colour.
  void KeyOfCurrent(std::string& out) const;

 private:
  friend void ReleaseSharingLock(TLesniMnozina* collection);
  template <class Key> void SortBy(std::string_view name, bool ascending);
  ElementRef<TElement> aktualni_;
  bool pouzeCteni_ = false;
  // This collection wrote this computer into the marker and has not given
  // it back.
  bool holdsMarker_ = false;
};

// --- helpers of the loaders ---
void AddUniqueString(std::vector<std::string>& list, std::string_view text);
// The name padded on the left to 3 characters; "<name>=<value>" unless the
// list has an entry of that name.
void AddUniqueNameValue(std::vector<std::string>& list, std::string_view name, std::string_view value);
// Nil for a nil list; else a new list element, one item per line named after its text.
TStringListElement* StringListToElement(const std::vector<std::string>* list);
// Every child renamed to its name with a-z upper-cased, down the whole tree.
void UpperCaseNamesRecursive(TEntity* entity);

void RegisterLesniPrvekModule();

}  // namespace sulka
