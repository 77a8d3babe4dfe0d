#include "core/objectloader.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <unordered_set>

#include <fmt/format.h>

#include "core/catalogue.h"
#include "core/numtext.h"
#include "core/objectstream.h"
#include "core/paths.h"
#include "core/strutil.h"
#include "core/text.h"
#include "platform/ui.h"

namespace sulka {

namespace {

constexpr size_t kStreamBuffer = 64 * 1024;
constexpr size_t kOlderBuffer = 64000;
// Progress follows a reader that takes the file in 4096-byte steps and
// reports at byte positions divisible by 200: every 102400 bytes.
constexpr int64_t kProgressStep = 4096;
// Nested values inside nested values; a legitimate file stays far below.
constexpr int kMaxNesting = 500;

bool IsStringKind(TTypeKind k) { return k == tkString || k == tkLString; }

int32_t ClampToInt32(int64_t v) {
  return static_cast<int32_t>(std::min<int64_t>(v, std::numeric_limits<int32_t>::max()));
}

template <class T> void DropChild(TEntity* owner, T*& field) {
  T* old = field;
  field = nullptr;
  if (old) owner->FreeElement(old);
}

// Frees what a failed load created: the elements no other loaded element
// holds as a child take the rest with them.
void FreeLoaded(TQuickEntity*& container) {
  if (!container) return;
  std::unordered_set<const TElement*> held;
  for (TElement* e : container->Children())
    if (const TEntity* entity = e ? e->AsEntity() : nullptr)
      for (const TElement* c : entity->Children()) held.insert(c);
  std::vector<int32_t> roots;
  for (TElement* e : container->Children())
    if (e && !held.contains(e)) roots.push_back(HandleOf(e));
  container->ClearItems();
  container->Free();
  container = nullptr;
  // By handle: freeing one root must not leave a dangling pointer to another.
  for (int32_t h : roots)
    if (TElement* e = ElementByHandle(h)) e->Free();
}

}  // namespace

SULKA_DEFINE_CLASS(TFenraLoader, "F_Load") {
  b.String<&TFenraLoader::FileName, &TFenraLoader::FileName>("FileName");
  b.Object<TQuickEntity, &TFenraLoader::GetContainer>("_Container");
}
SULKA_DEFINE_CLASS(TStreamLoader, "F_Load") {}
SULKA_DEFINE_CLASS(TLoad, "F_Load") {}
SULKA_DEFINE_CLASS(TLoader, "F_Load") {}

// ---------------------------------------------------------------------------
// TFenraLoader

void TFenraLoader::DoIt() {
  BeginLoad();
  try {
    PrepareLoad();
    ReadHeader();
    AfterHeader();
    lastIndex_ = -1;
    ReadElements();
    // The last record of the file is the root. Elements read as its nested
    // values stand after it in the container, so it is taken by position.
    SetOutput(container_->GetElement(lastIndex_));
    FinishLoad();
  } catch (...) {
    AbandonLoad();
    EndLoad();
    throw;
  }
  EndLoad();
}

void TFenraLoader::BeginLoad() {
  Ui().SetWaitCursor(true);
  loading_ = true;
  StartProgress("Načítání modelu ze souboru " + FileName, 0, ClampToInt32(GetTotalSize()));
  MessagePump().ProcessMessages();
}

void TFenraLoader::EndLoad() {
  if (loading_) {
    Ui().SetWaitCursor(false);
    loading_ = false;
  }
  EndProgress();
}

void TFenraLoader::PrepareLoad() {
  container_ = new TQuickEntity();
  DropChild(this, binder_);
  binder_ = new TFenraInstance();
  SetNextElement(binder_);
  CreateClassList();
  building_ = nullptr;
  buildingIndex_ = -1;
  lastNumber_ = -1;
}

void TFenraLoader::CreateClassList() {
  DropChild(this, classes_);
  classes_ = new TFenraClasses();
  SetNextElement(classes_);
  classList_.clear();
  currentClass_ = nullptr;
}

void TFenraLoader::FinishLoad() {
  if (container_) {
    container_->ClearItems();
    container_->Free();
    container_ = nullptr;
  }
  if (binder_) binder_->SetInstance(nullptr);
  building_ = nullptr;
}

void TFenraLoader::AbandonLoad() {
  SetOutput(nullptr);
  if (binder_) binder_->SetInstance(nullptr);
  building_ = nullptr;
  FreeLoaded(container_);
}

void TFenraLoader::BeginClass(const std::string& name) {
  auto* record = new TFenraClass();
  classes_->SetNextElement(record);
  classList_.push_back(record);
  currentClass_ = record;
  TFenraClasses* catalogue = ElementClasses();
  TFenraClass* found = catalogue ? catalogue->FindClass(name) : nullptr;
  if (const ElementClass* cls = found ? found->ElementClassRef() : nullptr) {
    record->SetElementClass(cls);
    return;
  }
  PostText(8, name + " - Unknown class !");
  record->SetElementClass(&TOwnerEntity::StaticClass());
  record->SetName(name + " ?");
}

void TFenraLoader::AddStoredProperty(const std::string& name, TTypeKind stored) {
  auto* sp = new TFenraClassProperty();
  sp->SetName(name);
  sp->LostTypeKind = stored;
  currentClass_->SetNextElement(sp);
  const int index = currentClass_->IndexOfProp(name);
  sp->PropIndex = index;
  const std::string record = currentClass_->GetName();
  if (index < 0) {
    sp->LostProperty = true;
    PostText(8, record + " lost property: " + name);
    return;
  }
  const PropInfo* info = currentClass_->GetPropInfo(index);
  sp->SetPropInfo(info);
  const TTypeKind k = info->Kind;
  bool compatible = true;
  bool viaText = false;
  if (k != stored) {
    if (IsStringKind(k)) {
      compatible = stored != tkClass;
      viaText = compatible && !IsStringKind(stored);
    } else {
      compatible = viaText = IsStringKind(stored) && k != tkClass;
    }
  }
  const std::string head = record + " property \"" + name + "\"";
  if (viaText) {
    sp->TypeMishmash = true;
    PostText(8, head + " type conv.: " + TypeKindName(stored) + " to " + TypeKindName(k));
  }
  const bool mayBeStored = info->Stored != StoredRule::Never;
  if (!compatible) {
    sp->PropIndex = -1;
    PostText(8, head + " type error: " + IntToStr(stored));
  } else if (mayBeStored && stored == tkClass) {
    const ElementClass* pc = info->PropClass();
    if (!pc || !pc->InheritsFrom(TElement::StaticClass())) PostText(8, head + " is not Element!");
  }
  if (mayBeStored && (!info->CanRead() || !info->CanWrite())) PostText(8, head + " is Read or Write Only!");
}

TFenraClassProperty* TFenraLoader::StoredProperty(int position) const {
  if (!currentClass_ || position < 0 || position >= currentClass_->GetCount())
    throw EListError(fmt::format("List index out of bounds ({})", position));
  return static_cast<TFenraClassProperty*>(currentClass_->Children()[static_cast<size_t>(position)]);
}

void TFenraLoader::BeginElement(int32_t classNumber) {
  if (classNumber < 0 || static_cast<size_t>(classNumber) >= classList_.size())
    throw EListError(fmt::format("List index out of bounds ({})", classNumber));
  currentClass_ = classList_[static_cast<size_t>(classNumber)];
  const ElementClass* cls = currentClass_->ElementClassRef();
  TElement* e = cls ? cls->Create() : nullptr;
  if (!e) throw Exception("Cannot create " + currentClass_->GetName());
  container_->SetNextElement(e);
  buildingIndex_ = container_->GetLastIndex();
  building_ = e;
  binder_->SetInstance(e);
}

void TFenraLoader::SetStoredProperty(int position, TTypeKind kind, const PropValue& value) {
  if (!currentClass_ || !currentClass_->ElementClassRef()) return;
  TFenraClassProperty* sp = nullptr;
  try {
    sp = StoredProperty(position);
    const int index = sp->PropIndex;
    if (index < 0) return;
    const PropInfo* info = binder_->GetPropInfo(index);
    // Only what the class stores and reads back: a write-only or never
    // stored property is a command, and a file must not run commands.
    if (!info || info->Kind != kind || !info->CanRead() || !info->CanWrite() ||
        info->Stored == StoredRule::Never)
      return;
    if (kind == tkEnumeration && info->Enum &&
        (value.Ord < 0 || value.Ord >= static_cast<int32_t>(info->Enum->Values.size())))
      throw EConvertError(fmt::format("{} is no value of {}", value.Ord, info->Enum->Name));
    binder_->SetPropValue(index, value);
  } catch (const std::exception&) {
    PostText(8, "Loader Property Set Error: " + currentClass_->GetName() + " " +
                    (sp ? sp->GetName() : IntToStr(position)));
  }
}

void TFenraLoader::AddChild(int32_t number) {
  try {
    TEntity* entity = building_ ? building_->AsEntity() : nullptr;
    if (!entity || number < 0 || number >= container_->GetCount() || number == buildingIndex_) return;
    entity->SetNextElement(container_->Children()[static_cast<size_t>(number)]);
  } catch (const std::exception&) {
    // a child that cannot be added is left out
  }
}

// ---------------------------------------------------------------------------
// TStreamLoader

void TStreamLoader::DoIt() {
  if (FileName.empty()) throw EBadStreamName("Chybné jméno souboru : " + FileName + " !");
  const std::string path = ResolvePath(FileName);
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) throw EBadStream("Soubor " + FileName + " neexistuje!");
  SetOutput(nullptr);
  char signature[4] = {};
  {
    FileInput file(path);
    ValueReader reader(file.Fd(), file.Size(), path, kStreamBuffer);
    reader_ = &reader;
    lastReported_ = 0;
    nesting_ = 0;
    recordFailed_ = false;
    try {
      reader.ReadBuffer(signature, sizeof signature);
      if (std::string_view(signature, 4) == "FNR0") TFenraLoader::DoIt();
    } catch (const EReadError& ex) {
      reader_ = nullptr;
      throw EReadError(fmt::format("Chyba čtení souboru {}: {}", FileName, ex.what()), ex.Position);
    } catch (...) {
      reader_ = nullptr;
      throw;
    }
    reader_ = nullptr;
  }
  const std::string_view sig(signature, 4);
  if (sig == "FNR0") return;
  if (sig == "TPF0") {
    LoadOlderFormat();
    return;
  }
  throw EBadStream(FileName + " ... neznámý typ souboru");
}

int64_t TStreamLoader::GetTotalSize() { return reader_ ? reader_->Size() : 0; }

void TStreamLoader::ReportProgress() {
  const int64_t size = reader_->Size();
  const int64_t taken = std::min((reader_->Position() + kProgressStep - 1) / kProgressStep * kProgressStep, size);
  if (taken <= lastReported_ || taken % 200 != 0) return;
  lastReported_ = taken;
  SetProgress(ClampToInt32(taken));
  ProgressText(fmt::format("{} bytů z celkových {}", taken, size));
  MessagePump().ProcessMessages();
}

void TStreamLoader::ReadHeader() {
  reader_->ReadString();  // product
  reader_->ReadString();  // version
  reader_->ReadString();  // comment
}

void TStreamLoader::ReadClassRecord() {
  ValueReader& r = *reader_;
  const std::string name = r.ReadString();
  r.ReadInteger();  // a class's number is its place among the class records
  BeginClass(name);
  r.ReadListBegin();
  while (!r.EndOfList()) {
    const std::string property = r.ReadString();
    const int64_t at = r.Position();
    const int32_t kind = r.ReadInteger();
    if (kind < 0 || kind > 255) r.Fail("Invalid property value", at);
    AddStoredProperty(property, static_cast<TTypeKind>(kind));
  }
  r.ReadListEnd();
}

void TStreamLoader::ReadElements() {
  ValueReader& r = *reader_;
  r.ReadListBegin();
  int levelLast = -1;
  while (!r.EndOfList()) {
    const int64_t start = r.Position();
    const int32_t classNumber = r.ReadInteger();
    if (classNumber == -1) {
      ReadClassRecord();
    } else {
      // A record that cannot be read ends the load: going on would put every
      // later element at the wrong place and link the wrong elements.
      try {
        BeginElement(classNumber);
        const int index = buildingIndex_;
        const int32_t number = r.ReadInteger();
        ReadProperties();
        ReadChildren();
        lastNumber_ = number;
        levelLast = index;
      } catch (const std::exception& ex) {
        if (recordFailed_) throw;
        recordFailed_ = true;
        throw EReadError(fmt::format("záznam elementu na pozici {} nelze přečíst: {}", start, ex.what()), start);
      }
    }
    ReportProgress();
  }
  r.ReadListEnd();
  lastIndex_ = levelLast;
}

TElement* TStreamLoader::ReadNestedValue() {
  if (++nesting_ > kMaxNesting) reader_->Fail("Too deeply nested values");
  TFenraClass* savedClass = currentClass_;
  TElement* savedElement = building_;
  const int savedIndex = buildingIndex_;
  ReadElements();
  TElement* nested = lastIndex_ >= 0 ? container_->Children()[static_cast<size_t>(lastIndex_)] : nullptr;
  // A later save writes it nested again.
  if (nested) nested->ID = -1;
  currentClass_ = savedClass;
  building_ = savedElement;
  buildingIndex_ = savedIndex;
  binder_->SetInstance(savedElement);
  --nesting_;
  return nested;
}

void TStreamLoader::ReadProperties() {
  ValueReader& r = *reader_;
  r.ReadListBegin();
  int32_t previous = -1;
  while (!r.EndOfList()) {
    const int64_t at = r.Position();
    const int32_t p = r.ReadInteger();
    // Pairs come in ascending order, each property once.
    if (p <= previous || !currentClass_ || p >= currentClass_->GetCount()) r.Fail("Invalid property position", at);
    previous = p;
    TFenraClassProperty* sp = StoredProperty(p);
    const TTypeKind s = sp->LostTypeKind;
    const TTypeKind k = sp->GetTypeKind();
    const bool viaText = sp->TypeMishmash;
    PropValue v;
    switch (s) {
      case tkInteger:
      case tkEnumeration:
      case tkSet: {
        const int32_t n = r.ReadInteger();
        if (viaText) {
          v.Str = IntToStr(n);
          SetStoredProperty(p, k, v);
        } else {
          v.Ord = n;
          SetStoredProperty(p, s, v);
        }
        break;
      }
      case tkChar: {
        const unsigned char c = r.ReadChar();
        if (viaText) {
          Utf8Append(v.Str, Cp1250ToUnicode(c));
          SetStoredProperty(p, k, v);
        } else {
          v.Ord = c;
          SetStoredProperty(p, tkChar, v);
        }
        break;
      }
      case tkFloat: {
        const double x = r.ReadDouble();
        if (viaText) {
          v.Str = FloatToStr(x);
          SetStoredProperty(p, k, v);
        } else {
          v.Float = x;
          SetStoredProperty(p, tkFloat, v);
        }
        break;
      }
      case tkString:
      case tkLString: {
        std::string t = r.ReadString();
        if (!viaText) {
          // Short and long strings hold the same texts.
          v.Str = std::move(t);
          SetStoredProperty(p, IsStringKind(k) ? k : s, v);
          break;
        }
        switch (k) {
          case tkInteger:
          case tkEnumeration:
          case tkSet:
            if (!TryStrToInt(t, v.Ord)) v.Ord = 0;
            SetStoredProperty(p, k, v);
            break;
          case tkChar: {
            if (t.empty()) {
              v.Ord = '-';
            } else {
              size_t pos = 0;
              const int b = UnicodeToCp1250(Utf8Next(t, pos));
              v.Ord = b < 0 ? '?' : b;
            }
            SetStoredProperty(p, k, v);
            break;
          }
          case tkFloat:
            v.Float = StrToFloatAny(t);
            SetStoredProperty(p, k, v);
            break;
          default: break;
        }
        break;
      }
      case tkClass: {
        const int32_t ref = r.ReadInteger();
        if (ref == -2) {
          v.Obj = ReadNestedValue();
        } else if (ref != -1) {
          if (ref >= 0 && ref < container_->GetCount())
            v.Obj = container_->Children()[static_cast<size_t>(ref)];
          else
            PostText(8, "Loader Error: " + currentClass_->GetName() + " ClassProperty " + sp->GetName());
        }
        SetStoredProperty(p, tkClass, v);
        break;
      }
      default: r.Fail("Invalid property value", r.Position());
    }
  }
  r.ReadListEnd();
}

void TStreamLoader::ReadChildren() {
  ValueReader& r = *reader_;
  if ((r.ReadInteger() & 0xFF) == 0) return;
  r.ReadListBegin();
  while (!r.EndOfList()) {
    const int32_t n = r.ReadInteger();
    // A child is always written before its owner; a later one could only
    // make the element its own descendant.
    if (n >= 0 && n < buildingIndex_) AddChild(n);
  }
  r.ReadListEnd();
}

void TStreamLoader::LoadOlderFormat() {
  auto* loader = new TLoader();
  loader->SetName(FileName);
  try {
    loader->DoIt();
  } catch (...) {
    loader->Free();
    throw;
  }
  SetOutput(loader->GetOutput());
  loader->Free();
}

// ---------------------------------------------------------------------------
// TLoader

void TLoader::DoIt() {
  WaitCursor wait;
  SetOutput(nullptr);
  if (name_.empty()) throw EBadStreamName("Chybné jméno streamu : " + name_ + " !");
  const std::string path = ResolvePath(name_);
  FileInput file(path);
  ValueReader r(file.Fd(), file.Size(), path, kOlderBuffer);
  auto* container = new TQuickEntity();
  try {
    char signature[4];
    r.ReadBuffer(signature, sizeof signature);
    if (std::string_view(signature, 4) != "TPF0") r.Fail("Invalid stream format", 0);
    r.ReadListBegin();
    while (!r.EndOfList()) {
      std::string name;
      try {
        name = r.ReadString();
      } catch (const std::exception&) {
        Ui().ShowError("Chyba při čtení elementu: " + name);
        FreeLoaded(container);
        return;
      }
      const ElementClass* cls = FindElementClass(name);
      if (!cls) {
        Ui().ShowError("Neregistrovaný element: " + name);
        FreeLoaded(container);
        return;
      }
      TElement* e = nullptr;
      try {
        e = cls->CreateRaw();
        if (!e) throw Exception("Cannot create " + name);
        e->ReadData(r, container);
      } catch (const std::exception&) {
        if (e) container->SetNextElement(e);  // freed with the rest
        Ui().ShowError("Chyba při čtení elementu: " + name);
        FreeLoaded(container);
        return;
      }
      container->SetNextElement(e);
    }
    r.ReadListEnd();
    SetOutput(container->GetElement(container->GetLastIndex()));
  } catch (...) {
    SetOutput(nullptr);
    FreeLoaded(container);
    throw;
  }
  container->ClearItems();
  container->Free();
}

}  // namespace sulka
