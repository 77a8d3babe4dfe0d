#pragma once
// The object kinds of the block format: every block element carries a kind
// number (Druh) besides its colour and symbol; the table "znacky.dbf" of the
// block format's symbol set names the kinds with their default colour and
// symbol and the geometry type they belong to. The kind list sits among the
// children of the object model, where the editors and dialogs find it by
// class and offer the kinds by name.

#include <cstdint>
#include <string>

#include "core/elements/element.h"

namespace sulka {

// One kind; its name is the kind's name.
class TMavelDruh : public TOwnerElement {
  SULKA_CLASS(TMavelDruh, TOwnerElement)
 public:
  TMavelDruh() = default;
  int32_t Znacka = 0;
  int32_t KOD = 0;
  int32_t Barva = 0;
  char Typ = 0;
  int32_t Zaloha = 0;
  std::string Trida;
};

// An ordered list of kinds with a current kind.
class TMavelDruhCollection : public TOwnerEntity {
  SULKA_CLASS(TMavelDruhCollection, TOwnerEntity)
 public:
  TMavelDruhCollection() = default;
  TMavelDruh* GetActualDruh() const { return actual_.get(); }
  void SetActualDruh(TMavelDruh* kind) { actual_ = kind; }
  // A single blank without a current kind.
  std::string GetActualDruhName() const;
  // 0 without a current kind.
  int32_t GetActualDruhKod() const;
  // Current kind := the first kind of that code, none when there is none.
  virtual void SetFindDruhKod(int32_t code);
  // Current kind := the kind of that name (case ignored), none when none.
  virtual void SetFindDruhName(const std::string& name);

 protected:
  // The kinds directly in this list, in their order.
  TMavelDruh* KindOfCode(int32_t code) const;
  TMavelDruh* KindOfName(const std::string& name) const;

 private:
  ElementRef<TMavelDruh> actual_;
};

// The object-kind list: the kinds of points, lines and areas in the child
// lists "B", "L" and "P", kinds of any other type directly in the list.
class TMavelDruhy : public TMavelDruhCollection {
  SULKA_CLASS(TMavelDruhy, TMavelDruhCollection)
 public:
  TMavelDruhy() = default;
  std::string GetDBFPath() const { return dbfPath_; }
  // Loads the kinds from the folder's znacky.dbf; the kinds before are
  // replaced only once the whole table was read, so a missing or damaged
  // table (reported) leaves them as they were. Read from an object file, it
  // only stores the folder: the kinds come with the file.
  void SetDBFPath(const std::string& path);
  // The type lists, made on first use.
  TMavelDruhCollection* GetB() { return TypeList("B"); }
  TMavelDruhCollection* GetL() { return TypeList("L"); }
  TMavelDruhCollection* GetP() { return TypeList("P"); }
  void SetFindBDruhKod(int32_t code);
  void SetFindBDruhName(const std::string& name);
  void SetFindLDruhKod(int32_t code);
  void SetFindLDruhName(const std::string& name);
  // The whole list searches through its type lists only.
  void SetFindDruhKod(int32_t) override {}
  void SetFindDruhName(const std::string&) override {}

  // The table of the folder: the folder + "\znacky.dbf".
  static std::string TableFileOf(const std::string& folder);

 private:
  TMavelDruhCollection* TypeList(const char* name);
  // The type list's found kind (or none) becomes the whole list's too.
  void TakeCurrentOf(TMavelDruhCollection* list);
  std::string dbfPath_;
};

void RegisterMavelKindModule();

}  // namespace sulka
