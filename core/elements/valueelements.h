#pragma once
// Named values held as elements: the variables of command scripts, the
// children of attribute bags, the parameters of tools. Each value element
// can be read and written in any of the other representations (AsInteger,
// AsString, ...); a representation a class does not convert reads as zero,
// false or empty and ignores writes.
//
// Two list elements build on them: a list of integers with optional sorted,
// duplicate-free insertion, and a list of name=value strings that answers
// property access by item name.
//
// Element references travel as handles (HandleOf), never as addresses, and
// a reference whose element has been freed reads nil.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/elements/element.h"
#include "core/elements/owned.h"

namespace sulka {

// The value kind; the numbers are part of what scripts and files see.
enum class TType : uint8_t { _Boolean, _Char, _Byte, _Float, _String, _Integer, _Pointer, _Other };
const EnumType& TTypeEnum();

// The abstract value element: every getter gives 0, false, character 0, 0.0
// or an empty text and every setter does nothing.
class TTypeElement : public TOwnerElement {
  SULKA_CLASS(TTypeElement, TOwnerElement)
 public:
  TTypeElement() = default;

  virtual TType GetTyp() const { return TType::_Other; }
  virtual std::string GetTypeAsString() const { return {}; }
  virtual uint8_t GetAsByte() const { return 0; }
  virtual void SetAsByte(uint8_t) {}
  virtual int32_t GetAsInteger() const { return 0; }
  virtual void SetAsInteger(int32_t) {}
  // Characters are single code page 1250 bytes.
  virtual char GetAsChar() const { return 0; }
  virtual void SetAsChar(char) {}
  virtual std::string GetAsString() const { return {}; }
  virtual void SetAsString(std::string_view) {}
  virtual double GetAsFloat() const { return 0.0; }
  virtual void SetAsFloat(double) {}
  virtual bool GetAsBoolean() const { return false; }
  virtual void SetAsBoolean(bool) {}
  virtual TElement* GetAsPointer() const { return nullptr; }
  virtual void SetAsPointer(TElement*) {}
  virtual std::string GetUpperName() const;
  // A new element of the class whose CreateCopy runs,
  // with the same value and Name; nil here.
  virtual Owned<TTypeElement> CreateCopy() const { return nullptr; }

 protected:
  // Gives the copy this element's stored name.
  TTypeElement* NamedCopy(TTypeElement* copy) const;
};

class TBooleanElement : public TTypeElement {
  SULKA_CLASS(TBooleanElement, TTypeElement)
 public:
  TBooleanElement() = default;
  static TBooleanElement* Create(bool value);
  static TBooleanElement* CreateNamed(std::string_view name, bool value);

  TType GetTyp() const override { return TType::_Boolean; }
  std::string GetTypeAsString() const override { return "boolean"; }
  uint8_t GetAsByte() const override { return value_ ? 1 : 0; }
  void SetAsByte(uint8_t v) override { value_ = v != 0; }
  std::string GetAsString() const override { return value_ ? "true" : "false"; }
  void SetAsString(std::string_view v) override;
  bool GetAsBoolean() const override { return value_; }
  void SetAsBoolean(bool v) override { value_ = v; }
  Owned<TTypeElement> CreateCopy() const override;

 private:
  bool value_ = false;
};

class TCharElement : public TTypeElement {
  SULKA_CLASS(TCharElement, TTypeElement)
 public:
  TCharElement() = default;
  static TCharElement* Create(char value);

  TType GetTyp() const override { return TType::_Char; }
  std::string GetTypeAsString() const override { return "char"; }
  uint8_t GetAsByte() const override { return value_; }
  void SetAsByte(uint8_t v) override { value_ = v; }
  int32_t GetAsInteger() const override { return value_; }
  void SetAsInteger(int32_t v) override;
  char GetAsChar() const override { return static_cast<char>(value_); }
  void SetAsChar(char v) override { value_ = static_cast<unsigned char>(v); }
  // The UTF-8 of the character.
  std::string GetAsString() const override;
  void SetAsString(std::string_view v) override;
  Owned<TTypeElement> CreateCopy() const override;

 private:
  unsigned char value_ = 0;
};

class TByteElement : public TTypeElement {
  SULKA_CLASS(TByteElement, TTypeElement)
 public:
  TByteElement() = default;
  static TByteElement* Create(uint8_t value);

  TType GetTyp() const override { return TType::_Byte; }
  std::string GetTypeAsString() const override { return "byte"; }
  uint8_t GetAsByte() const override { return value_; }
  void SetAsByte(uint8_t v) override { value_ = v; }
  int32_t GetAsInteger() const override { return value_; }
  void SetAsInteger(int32_t v) override { value_ = static_cast<uint8_t>(v); }
  char GetAsChar() const override { return static_cast<char>(value_); }
  void SetAsChar(char v) override { value_ = static_cast<uint8_t>(v); }
  std::string GetAsString() const override;
  void SetAsString(std::string_view v) override;
  double GetAsFloat() const override { return value_; }
  void SetAsFloat(double v) override;
  bool GetAsBoolean() const override { return value_ != 0; }
  void SetAsBoolean(bool v) override { value_ = v ? 1 : 0; }
  Owned<TTypeElement> CreateCopy() const override;

 private:
  uint8_t value_ = 0;
};

class TFloatElement : public TTypeElement {
  SULKA_CLASS(TFloatElement, TTypeElement)
 public:
  TFloatElement() = default;
  static TFloatElement* Create(double value);
  static TFloatElement* CreateNamed(std::string_view name, double value);

  TType GetTyp() const override { return TType::_Float; }
  std::string GetTypeAsString() const override { return "float"; }
  int32_t GetAsInteger() const override;
  void SetAsInteger(int32_t v) override { value_ = v; }
  // Always 23 characters: " 1.50000000000000E+0000".
  std::string GetAsString() const override;
  void SetAsString(std::string_view v) override;
  double GetAsFloat() const override { return value_; }
  void SetAsFloat(double v) override { value_ = v; }
  Owned<TTypeElement> CreateCopy() const override;

 private:
  double value_ = 0.0;
};


class TStringElement : public TTypeElement {
  SULKA_CLASS(TStringElement, TTypeElement)
 public:
  TStringElement() = default;
  static TStringElement* Create(std::string_view value);
  static TStringElement* CreateNamed(std::string_view name, std::string_view value);
  static TStringElement* CreateNameIsValue(std::string_view text);

  TType GetTyp() const override { return TType::_String; }
  std::string GetTypeAsString() const override { return "string"; }
  int32_t GetAsInteger() const override;
  void SetAsInteger(int32_t v) override;
  std::string GetAsString() const override { return value_; }
  void SetAsString(std::string_view v) override { value_ = v; }
  double GetAsFloat() const override;
  void SetAsFloat(double v) override;
  bool GetAsBoolean() const override;
  void SetAsBoolean(bool v) override { value_ = v ? "TRUE" : "FALSE"; }
  Owned<TTypeElement> CreateCopy() const override;

  // Name + "=" + text; written, a "name=value" text sets both.
  std::string GetNameIsValue() const;
  void SetNameIsValue(std::string_view text);
  // The text's integer; false when the whole text is not one.
  bool TryGetInteger(int32_t& value) const;

  // Every integer found in the element's text, in order; nil when there is none.
  static Owned<TIntegerListElement> StringToIntegerList(const TStringElement* s);

 protected:
  std::string value_;
};

class TIntegerElement : public TTypeElement {
  SULKA_CLASS(TIntegerElement, TTypeElement)
 public:
  TIntegerElement() = default;
  static TIntegerElement* Create(int32_t value);
  static TIntegerElement* CreateNamed(std::string_view name, int32_t value);

  TType GetTyp() const override { return TType::_Integer; }
  std::string GetTypeAsString() const override { return "integer"; }
  uint8_t GetAsByte() const override { return static_cast<uint8_t>(value_); }
  void SetAsByte(uint8_t v) override { value_ = v; }
  int32_t GetAsInteger() const override { return value_; }
  void SetAsInteger(int32_t v) override { value_ = v; }
  std::string GetAsString() const override;
  void SetAsString(std::string_view v) override;
  double GetAsFloat() const override { return value_; }
  void SetAsFloat(double v) override;
  bool GetAsBoolean() const override { return value_ != 0; }
  void SetAsBoolean(bool v) override { value_ = v ? 1 : 0; }
  // The value is taken as an element handle.
  TElement* GetAsPointer() const override;
  void SetAsPointer(TElement* e) override;
  Owned<TTypeElement> CreateCopy() const override;

 private:
  int32_t value_ = 0;
};

// A reference to an element it does not own, kept as the element's handle.
class TPointerElement : public TTypeElement {
  SULKA_CLASS(TPointerElement, TTypeElement)
 public:
  TPointerElement() = default;
  static TPointerElement* Create(TElement* e);

  TType GetTyp() const override { return TType::_Pointer; }
  std::string GetTypeAsString() const override { return "pointer"; }
  int32_t GetAsInteger() const override;
  void SetAsInteger(int32_t v) override;
  std::string GetAsString() const override;
  void SetAsString(std::string_view v) override;
  TElement* GetAsPointer() const override;
  void SetAsPointer(TElement* e) override;
  Owned<TTypeElement> CreateCopy() const override;

  // The class the reference is meant to hold.
  std::string aClassName;

 private:
  int32_t handle_ = 0;
};

class TIntegerListElement : public TOwnerEntity {
  SULKA_CLASS(TIntegerListElement, TOwnerEntity)
 public:
  TIntegerListElement() = default;

  // Set by the code that owns the list.
  bool Sorted = false;
  bool AllowDuplicates = false;

  int32_t GetValue(int index) const;
  bool Contains(int32_t value) const;
  void Add(int32_t value);
  // Comma-separated integers; parts that are not integers are skipped.
  void SetValuesString(std::string_view text);
};

// Name=value items: each item's Name is its key, its text the value. Items
// are found by Name ignoring ASCII case, the first match winning.
class TStringListElement : public TOwnerEntity {
  SULKA_CLASS(TStringListElement, TOwnerEntity)
 public:
  TStringListElement() = default;
  static TStringListElement* CreateFromList(const std::vector<std::string>& lines);

  // Index access; an index outside the list raises EListError. A child that
  // is not a string element reads as an empty text and ignores writes.
  TStringElement* GetItem(int index) const;
  std::string GetValue(int index) const;
  void SetValue(int index, std::string_view text);
  std::string GetItemName(int index) const;
  std::string GetItemUpperName(int index) const;
  void SetItemName(int index, std::string_view name);

  TStringElement* FindItem(std::string_view name) const;
  std::string GetValueByName(std::string_view name) const;
  int32_t GetIntegerByName(std::string_view name) const;
  void SetValueByName(std::string_view name, std::string_view text);
  void SetIntegerByName(std::string_view name, int32_t value);

  TStringElement* AddValue(std::string_view name, std::string_view text);
  void SetNextValue(std::string_view text);
  void SetNextName(std::string_view name);
  void SetNextNameIsValue(std::string_view text);
  // Each non-empty line: "name=value" lines as SetNextNameIsValue, others as SetNextName.
  void NextStringList(const std::vector<std::string>& lines);
  // Code page 1250 text files; a missing file loads nothing.
  void LoadFromFile(std::string_view fileName);
  // One Name=text line per item. The old file stays intact when writing fails.
  void SaveToFile(std::string_view fileName);

  std::vector<std::string> GetValuesList() const;
  void SplitNameValues();
  std::string GetNamesString() const;
  void SetNamesString(std::string_view text);

  // A name that is no published property (or whose text is empty) reaches
  // the item of that name, so scripts use items like properties.
  std::string GetPropertyText(std::string_view name) const override;
  void SetPropertyText(std::string_view name, std::string_view text) override;
};

// Reads named properties of an element into its items: each item's Name is
// a property name, a leading "-" asking for the value with its sign toggled.
class TPropertyList : public TStringListElement {
  SULKA_CLASS(TPropertyList, TStringListElement)
 public:
  TPropertyList() = default;
  static TPropertyList* CreateFromList(const std::vector<std::string>& lines);

  void SetElement(TElement* e);
  std::string GetCatenation() const;

  std::string Delimiter;
};

class TPathElement : public TStringElement {
  SULKA_CLASS(TPathElement, TStringElement)
 public:
  TPathElement() = default;
  static TPathElement* Create(std::string_view value);
  static TPathElement* CreateNamed(std::string_view name, std::string_view value);
  static TPathElement* CreateNameIsValue(std::string_view text);
};

void RegisterValueElementModule();

}  // namespace sulka
