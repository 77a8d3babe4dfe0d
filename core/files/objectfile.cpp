#include "core/files/objectfile.h"
#include "core/elements/message.h"
#include "core/elements/classbuilder.h"

#include <cmath>

#include <fmt/format.h>

#include "core/elements/catalogue.h"
#include "core/base/fileio.h"
#include "core/elements/messagecodes.h"
#include "core/files/objectloader.h"
#include "core/files/objectstream.h"
#include "core/base/paths.h"
#include "platform/ui.h"

namespace sulka {

namespace {

// The object file about to be written, under a temporary name until it is
// complete.
AtomicFile CreateObjectFile(const std::string& name) {
  if (name.empty()) throw EFCreateError("Cannot create file \"\".");
  try {
    return AtomicFile(ResolvePath(name));
  } catch (const EFCreateError&) {
    throw;
  } catch (const std::exception& e) {
    throw EFCreateError(e.what());
  }
}
constexpr size_t kStreamBuffer = 64 * 1024;
constexpr int32_t kProgressStep = 500;

// Removes a child the tool held for one run.
template <class T> void DropChild(TEntity* owner, T*& field) {
  T* old = field;
  field = nullptr;
  if (old) owner->FreeElement(old);
}
}  // namespace

SULKA_DEFINE_CLASS(TFenraSaver, "F_Save") {
  b.String<&TFenraSaver::FileName, &TFenraSaver::FileName>("FileName");
}
SULKA_DEFINE_CLASS(TStreamSaver, "F_Save") {}
SULKA_DEFINE_CLASS(TSave, "F_Save") {}
SULKA_DEFINE_CLASS(TSaver, "F_Save") {}

void RegisterObjectFileModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TSave::StaticClass());
  RegisterElementClass(TSaver::StaticClass());
  RegisterElementClass(TLoad::StaticClass());
}

// ---------------------------------------------------------------------------
// TFenraSaver

void TFenraSaver::DoIt() {
  DropChild(this, binder_);
  binder_ = new TFenraInstance();
  SetNextElement(binder_);
  TElement* input = GetInput();
  if (!input) return;

  WaitCursor wait;
  TEntity* entity = input->AsEntity();
  const int count = entity ? entity->GetWholeCount() : kProgressStep;
  progress_ = count > kProgressStep;
  if (progress_)
    StartProgress(fmt::format("Ukládání modelu do souboru {} -celkem {} Elementů", FileName, count), 0, count);
  try {
    PrepareClasses();
    counter_ = 0;
    nesting_ = 0;
    byNumber_.clear();
    onPath_.clear();
    WriteHeader();
    TRecursor::DoIt();
  } catch (...) {
    byNumber_ = {};
    if (progress_) EndProgress();
    throw;
  }
  byNumber_ = {};
  if (progress_) EndProgress();
}

void TFenraSaver::PrepareClasses() {
  TElement* input = GetInput();
  generation_ = NewVisitGeneration();
  if (input) input->Mark();
  DropChild(this, classes_);
  classes_ = new TFenraClasses();
  SetNextElement(classes_);
  listed_.clear();
  currentClass_ = nullptr;
}

bool TFenraSaver::QGoInside(TElement* e) {
  // A written container was walked before it was written; one on the path
  // being walked is its own descendant and would never end.
  return e->AsEntity() && !WrittenHere(e) && !onPath_.contains(e);
}

bool TFenraSaver::BeginInside(TElement* e) {
  onPath_.insert(e);
  if (TRecursor::BeginInside(e)) return true;
  onPath_.erase(e);
  return false;
}

void TFenraSaver::EndInside(TElement* e) {
  TRecursor::EndInside(e);
  onPath_.erase(e);
}

void TFenraSaver::Process(TElement* e) {
  if (e->ID != generation_) return;  // written already, or not part of this save
  if (!onPath_.empty() && e->AsEntity() && onPath_.contains(e)) return;  // met again inside itself
  e->ID = counter_++;
  byNumber_.push_back(e);
  if (counter_ % kProgressStep == 0) {
    if (progress_) {
      SetProgress(counter_);
      ProgressText(fmt::format("Uloženo {} elementů", counter_));
    }
    MessagePump().ProcessMessages();
  }
  current_ = e;
  binder_->SetInstance(e);
  if (!IsClassListed()) WriteClassRecord(currentClass_);
  WriteElementHead();
  WriteProperties();
  WriteChildren();
}

bool TFenraSaver::IsClassListed() {
  const ElementClass& cls = current_->ClassType();
  if (currentClass_ && currentClass_->ElementClassRef() == &cls) return true;
  if (auto it = listed_.find(&cls); it != listed_.end()) {
    currentClass_ = it->second;
    return true;
  }
  TFenraClasses* catalogue = ElementClasses();
  if (!catalogue || !catalogue->FindClass(cls.Name)) {
    PostText(this, MessageCode::ProtocolText, cls.Name + " - Unknown class !");
    RegisterElementClass(cls);
  }
  auto* entry = new TFenraClass();
  entry->SetElementClass(&cls);
  classes_->AddClass(entry);  // numbers the file's classes 0, 1, 2 ...
  listed_.emplace(&cls, entry);
  currentClass_ = entry;
  return false;
}

void TFenraSaver::WriteProperties() {
  BeginList();
  TElement& e = *current_;
  const int count = binder_->GetPropCount();
  for (int p = 0; p < count; ++p) {
    const PropInfo& info = *binder_->GetPropInfo(p);
    if (!info.IsStoredFor(e) || !info.CanRead() || !info.CanWrite()) continue;
    propPosition_ = p;
    switch (info.Kind) {
      case tkInteger:
      case tkEnumeration:
      case tkSet:
        if (const int32_t v = info.GetOrd(e); v != 0) WriteOrdinalValue(p, v);
        break;
      case tkChar: WriteCharValue(p, static_cast<unsigned char>(info.GetOrd(e) & 0xFF)); break;
      case tkFloat:
        if (const double v = static_cast<double>(info.GetFloat(e)); v != 0 && !std::isnan(v)) WriteFloatValue(p, v);
        break;
      case tkString:
      case tkLString:
        if (std::string v = info.GetStr(e); !v.empty()) WriteStringValue(p, v);
        break;
      case tkClass: {
        TElement* v = nullptr;
        try {
          v = info.GetObj(e);
        } catch (const std::exception&) {
          WriteOrdinalValue(p, -1);
          break;
        }
        if (v) WriteElementValue(p, v);
        break;
      }
      default: break;
    }
  }
  propPosition_ = -1;
  EndList();
}

void TFenraSaver::MarkForNesting(TElement* e) {
  // Like Mark, but an element written by this save keeps its number, so it is
  // referred to instead of being written a second time.
  e->ID = generation_;
  if (TEntity* entity = e->AsEntity())
    for (TElement* c : entity->Children())
      if (c && c->ID != generation_ && !WrittenHere(c)) MarkForNesting(c);
}

void TFenraSaver::WriteNested(TElement* e) {
  TElement* saved = current_;
  TFenraClass* savedClass = currentClass_;
  const int savedPosition = propPosition_;
  const int32_t was = e->ID;
  if (was == -1) MarkForNesting(e);
  else e->ID = generation_;  // -2: its owner has marked its children
  if (QGoInside(e)) GoInside(e);
  Process(e);
  // Every later reference writes it nested again.
  e->ID = was;
  current_ = saved;
  currentClass_ = savedClass;
  propPosition_ = savedPosition;
  binder_->SetInstance(saved);
}

void TFenraSaver::ReportOutsideReference(int position, TElement* value) {
  PostText(this, MessageCode::ProtocolText, fmt::format("{} property \"{}\" refers to {} outside the saved tree!",
                          currentClass_ ? currentClass_->GetName() : current_->ClassName(),
                          binder_->GetPropName(position), value->GetName()));
}

// ---------------------------------------------------------------------------
// TStreamSaver

void TStreamSaver::DoIt() {
  AtomicFile file = CreateObjectFile(FileName);
  ValueWriter writer(file.Fd(), file.Target(), kStreamBuffer);
  writer_ = &writer;
  try {
    TFenraSaver::DoIt();
    writer.WriteListEnd();
    writer.Flush();
    file.Commit();
  } catch (...) {
    writer_ = nullptr;
    throw;  // the temporary file goes; the target keeps what it had
  }
  writer_ = nullptr;
}

void TStreamSaver::BeginList() { writer_->WriteListBegin(); }
void TStreamSaver::EndList() { writer_->WriteListEnd(); }

void TStreamSaver::WriteHeader() {
  writer_->WriteBuffer("FNR0", 4);
  writer_->WriteString("SULKA");
  writer_->WriteString("4.0 BETA");
  writer_->WriteString(Comment);
  writer_->WriteListBegin();
}

void TStreamSaver::WriteClassRecord(TFenraClass* cls) {
  ValueWriter& w = *writer_;
  w.WriteInteger(-1);
  w.WriteString(cls->GetName());
  w.WriteInteger(cls->ID);
  w.WriteListBegin();
  const int count = binder_->GetPropCount();
  for (int p = 0; p < count; ++p) {
    const PropInfo& info = *binder_->GetPropInfo(p);
    w.WriteString(info.Name);
    w.WriteInteger(info.Kind & 0xFF);
    if (!binder_->IsStoredProp(p)) continue;
    const std::string head = cls->GetName() + " property \"" + info.Name + "\"";
    if (!info.CanRead() || !info.CanWrite()) PostText(this, MessageCode::ProtocolText, head + " is Read or Write Only!");
    if (info.Kind == tkClass) {
      const ElementClass* pc = info.PropClass();
      if (!pc || !pc->InheritsFrom(TElement::StaticClass()))
        PostText(this, MessageCode::ProtocolText, head + " is not Element!");
    }
  }
  w.WriteListEnd();
}

void TStreamSaver::WriteElementHead() {
  writer_->WriteInteger(currentClass_->ID);
  writer_->WriteInteger(current_->ID);
}

bool TStreamSaver::WriteChildren() {
  ValueWriter& w = *writer_;
  TEntity* entity = current_->AsEntity();
  if (!entity || entity->GetCount() == 0) {
    w.WriteInteger(0);
    return false;
  }
  w.WriteInteger(1);
  w.WriteListBegin();
  for (TElement* c : entity->Children()) {
    int32_t id = c ? c->ID : -1;
    if (c && !WrittenHere(c)) {
      PostText(this, MessageCode::ProtocolText, fmt::format("{}: {}\r", c->GetName(), id));
      // A number left from an earlier save would name another element here.
      if (id >= 0) id = -1;
    }
    w.WriteInteger(id);
  }
  w.WriteListEnd();
  return true;
}

void TStreamSaver::WriteOrdinalValue(int position, int32_t value) {
  writer_->WriteInteger(position);
  writer_->WriteInteger(value);
}

void TStreamSaver::WriteCharValue(int position, unsigned char value) {
  writer_->WriteInteger(position);
  writer_->WriteChar(value);
}

void TStreamSaver::WriteFloatValue(int position, double value) {
  writer_->WriteInteger(position);
  writer_->WriteDouble(value);
}

void TStreamSaver::WriteStringValue(int position, const std::string& value) {
  writer_->WriteInteger(position);
  writer_->WriteString(value);
}

void TStreamSaver::WriteElementValue(int position, TElement* value) {
  ValueWriter& w = *writer_;
  w.WriteInteger(position);
  const int32_t id = value->ID;
  if (id != -1 && id != -2) {
    if (id >= 0 && !WrittenHere(value)) {
      // A number from an earlier save: in this file it would be whatever
      // element got that number now.
      ReportOutsideReference(position, value);
      w.WriteInteger(-1);
      return;
    }
    w.WriteInteger(id);
    return;
  }
  // A chain of references to elements outside the tree nests one value in
  // the next; written deeper than the reader goes, the whole file would be
  // unreadable.
  if (nesting_ >= kMaxNestedValues) {
    PostText(this, MessageCode::ProtocolText, fmt::format("{} property \"{}\" nests {} too deep!",
                            currentClass_ ? currentClass_->GetName() : current_->ClassName(),
                            binder_->GetPropName(position), value->GetName()));
    w.WriteInteger(-1);
    return;
  }
  ++nesting_;
  w.WriteInteger(-2);
  w.WriteListBegin();
  WriteNested(value);
  w.WriteListEnd();
  --nesting_;
}

// ---------------------------------------------------------------------------
// TSaver

void TSaver::DoIt() {
  WaitCursor wait;
  AtomicFile file = CreateObjectFile(name_);
  ValueWriter writer(file.Fd(), file.Target(), kStreamBuffer);
  writer_ = &writer;
  counter_ = 0;
  generation_ = VisitGeneration();
  onPath_.clear();
  try {
    writer.WriteBuffer("TPF0", 4);
    writer.WriteListBegin();
    TRecursor::DoIt();
    writer.WriteListEnd();
    writer.Flush();
    file.Commit();
  } catch (...) {
    writer_ = nullptr;
    throw;
  }
  writer_ = nullptr;
}

bool TSaver::BeginInside(TElement* e) {
  onPath_.insert(e);
  if (TRecursor::BeginInside(e)) return true;
  onPath_.erase(e);
  return false;
}

void TSaver::EndInside(TElement* e) {
  TRecursor::EndInside(e);
  onPath_.erase(e);
}

void TSaver::Process(TElement* e) {
  if (e->ID != generation_ || onPath_.contains(e)) return;
  e->ID = counter_++;
  e->WriteData(*writer_);
}

}  // namespace sulka
