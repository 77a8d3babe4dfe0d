#include "core/files/objectfile.h"
#include "core/elements/message.h"
#include "core/elements/classbuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "core/elements/catalogue.h"
#include "core/base/fileio.h"
#include "core/base/staletemps.h"
#include "core/elements/messagecodes.h"
#include "core/files/objectloader.h"
#include "core/files/objectstream.h"
#include "core/base/paths.h"
#include "platform/services.h"
#include "platform/ui.h"

namespace sulka {

namespace {

// The object file about to be written, under a temporary name until it is
// complete.
AtomicFile CreateObjectFile(const std::string& name) {
  if (name.empty()) throw EFCreateError("Cannot create file \"\".");
  const std::string path = ResolvePath(name);
  if (const auto& guard = Services().Get<ObjectFileWriteGuardService>()) guard(path);
  // What an earlier save killed part-way left beside the file goes.
  RemoveStaleTemporaries(path);
  try {
    return AtomicFile(path);
  } catch (const EFCreateError&) {
    throw;
  } catch (const std::exception& e) {
    throw EFCreateError(e.what());
  }
}
// The file put in place; its guard hears of it.
void CommitObjectFile(AtomicFile& file) {
  file.Commit();
  if (const auto& written = Services().Get<ObjectFileWrittenService>()) written(file.Target());
}
// Large enough that a file of a million elements takes a few dozen system calls.
constexpr size_t kObjectFileStreamBuffer = 1024 * 1024;
constexpr int32_t kObjectFileProgressStep = 500;
// How many siblings ahead the walks ask for elements to be fetched.
constexpr size_t kMarkAhead = 16;
constexpr size_t kWriteAhead = 4;

// Removes a child the tool held for one run.
template <class T> void DropOwnedChild(TEntity* owner, T*& field) {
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
  DropOwnedChild(this, binder_);
  binder_ = new TFenraInstance();
  SetNextElement(binder_);
  TElement* input = GetInput();
  if (!input) return;

  WaitCursor wait;
  try {
    PrepareClasses();
    // The marking walk counted the elements for the progress bar.
    const int64_t count = input->AsEntity() ? marked_ : kObjectFileProgressStep;
    progress_ = count > kObjectFileProgressStep;
    if (progress_)
      StartProgress(fmt::format("Ukládání modelu do souboru {} -celkem {} Elementů", FileName, count), 0,
                    static_cast<int>(std::min<int64_t>(count, INT32_MAX)));
    counter_ = 0;
    nesting_ = 0;
    byNumber_.clear();
    byNumber_.reserve(static_cast<size_t>(std::min<int64_t>(marked_ + 1, 1 << 24)));
    onPath_.clear();
    WriteHeader();
    Level = 1;
    PrepareWalk();
    WriteTree(input);
  } catch (...) {
    byNumber_ = {};
    listed_.clear();
    recent_.fill(nullptr);
    currentPlan_ = nullptr;
    if (progress_) EndProgress();
    progress_ = false;
    throw;
  }
  byNumber_ = {};
  listed_.clear();
  recent_.fill(nullptr);
  currentPlan_ = nullptr;
  if (progress_) EndProgress();
  progress_ = false;
}

void TFenraSaver::PrepareClasses() {
  TElement* input = GetInput();
  generation_ = NewVisitGeneration();
  // Marks what is to be written and counts the containers' slots as it
  // goes, without recursion: a chain of containers may be very deep.
  marked_ = 0;
  if (input) {
    input->ID = generation_;
    std::vector<TEntity*> todo;
    if (TEntity* entity = input->AsEntity()) {
      entity->MarkContents();
      todo.push_back(entity);
    }
    while (!todo.empty()) {
      TEntity* entity = todo.back();
      todo.pop_back();
      const std::vector<TElement*>& children = entity->Children();
      marked_ += static_cast<int64_t>(children.size());
      const size_t n = children.size();
      for (size_t i = 0; i < n; ++i) {
        // The children lie apart in memory: asking for the next ones early
        // lets their loads overlap. Little is done per child here, so the
        // request has to go out well ahead to arrive in time.
        if (i + kMarkAhead < n) __builtin_prefetch(children[i + kMarkAhead]);
        TElement* c = children[i];
        if (!c || c->ID == generation_) continue;
        // Other elements are marked as the walk reaches them, or all at
        // once when a property refers to one first.
        if (TEntity* ce = c->AsEntity()) {
          c->ID = generation_;
          ce->MarkContents();
          todo.push_back(ce);
        }
      }
    }
  }
  allMarked_ = !input || !input->AsEntity();
  DropOwnedChild(this, classes_);
  classes_ = new TFenraClasses();
  SetNextElement(classes_);
  listed_.clear();
  recent_.fill(nullptr);
  currentPlan_ = nullptr;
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

void TFenraSaver::WriteTree(TElement* root) {
  struct Frame {
    TElement* e;
    TEntity* entity;
    int count;  // the children it had when the walk entered it
    int next;
  };
  std::vector<Frame> stack;
  // Leaves the containers still entered when writing fails.
  struct Unwind {
    std::vector<Frame>& stack;
    TFenraSaver& saver;
    ~Unwind() {
      for (const Frame& f : stack) {
        saver.onPath_.erase(f.e);
        --saver.Level;
      }
    }
  } unwind{stack, *this};
  auto enter = [&](TElement* e) {
    TEntity* entity = !NotInside && QGoInside(e) ? e->AsEntity() : nullptr;
    if (!entity) {
      // Part of the save unless written already (containers were marked
      // before the walk).
      if (!allMarked_ && !e->AsEntity() && !WrittenHere(e)) e->ID = generation_;
      Process(e);
      return;
    }
    onPath_.insert(e);
    ++Level;
    stack.push_back({e, entity, static_cast<int>(entity->Children().size()), 0});
  };
  enter(root);
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next < f.count && static_cast<size_t>(f.next) < f.entity->Children().size()) {
      const std::vector<TElement*>& children = f.entity->Children();
      // The next siblings are fetched while this one is written: its head
      // and the line after it, where the values of most classes lie.
      if (static_cast<size_t>(f.next) + kWriteAhead < children.size()) {
        const char* ahead = reinterpret_cast<const char*>(children[static_cast<size_t>(f.next) + kWriteAhead]);
        __builtin_prefetch(ahead);
        __builtin_prefetch(ahead + 64);
      }
      TElement* child = children[static_cast<size_t>(f.next++)];
      if (child) enter(child);
      continue;
    }
    TElement* e = f.e;
    stack.pop_back();
    onPath_.erase(e);
    --Level;
    Process(e);
  }
}

void TFenraSaver::Process(TElement* e) {
  if (e->ID != generation_) return;  // written already, or not part of this save
  if (!onPath_.empty() && e->AsEntity() && onPath_.contains(e)) return;  // met again inside itself
  e->ID = counter_++;
  byNumber_.push_back(e);
  if (counter_ % kObjectFileProgressStep == 0) {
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
  // Models mix a few classes closely: those met last are looked at first.
  for (const ClassPlan* plan : recent_)
    if (plan && plan->entry->ElementClassRef() == &cls) {
      currentClass_ = plan->entry;
      currentPlan_ = plan;
      return true;
    }
  if (auto it = listed_.find(&cls); it != listed_.end()) {
    currentClass_ = it->second.entry;
    currentPlan_ = &it->second;
    recent_[recentNext_++ % recent_.size()] = currentPlan_;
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
  ClassPlan& plan = listed_[&cls];
  plan.entry = entry;
  BuildPlan(cls, plan);
  currentClass_ = entry;
  currentPlan_ = &plan;
  recent_[recentNext_++ % recent_.size()] = currentPlan_;
  return false;
}

namespace {

// Whether the value of the property differs from zero, empty or nil, the
// values the writer leaves out unless a fresh element holds another.
bool FreshValueNonZero(const PropInfo& info, const TElement& fresh) {
  try {
    switch (info.Kind) {
      case tkInteger:
      case tkEnumeration:
      case tkSet: return info.GetOrd(fresh) != 0;
      case tkFloat: return static_cast<double>(info.GetFloat(fresh)) != 0;
      case tkString:
      case tkLString: return !info.GetStr(fresh).empty();
      case tkClass: return info.GetObj(fresh) != nullptr;
      default: return false;
    }
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

void TFenraSaver::BuildPlan(const ElementClass& cls, ClassPlan& plan) {
  plan.props.clear();
  // A fresh element shows what the reader's element starts with; what it
  // holds other than zero must be overwritten by the file also with zero.
  TElement* fresh = nullptr;
  try {
    fresh = cls.Create();
  } catch (...) {
    fresh = nullptr;  // then only what is not zero is written, as always
  }
  const int count = static_cast<int>(cls.Props.size());
  for (int p = 0; p < count; ++p) {
    const PropInfo& info = cls.Props[static_cast<size_t>(p)];
    if (info.Stored == StoredRule::Never || !info.CanRead() || !info.CanWrite()) continue;
    plan.props.push_back({p, &info, fresh && FreshValueNonZero(info, *fresh)});
  }
  if (fresh) fresh->Free();
}

void TFenraSaver::WriteProperties() {
  BeginList();
  TElement& e = *current_;
  // The plan of the element's class (IsClassListed made it current); a
  // subclass that lists classes its own way gets one made here.
  const ClassPlan* plan = currentPlan_;
  ClassPlan own;
  if (!plan || plan->entry != currentClass_) {
    BuildPlan(e.ClassType(), own);
    plan = &own;
  }
  for (const StoredProp& sp : plan->props) {
    const PropInfo& info = *sp.info;
    if (info.Stored == StoredRule::Condition && !info.IsStoredFor(e)) continue;
    const int p = sp.position;
    propPosition_ = p;
    switch (info.Kind) {
      case tkInteger:
      case tkEnumeration:
      case tkSet:
        if (const int32_t v = info.GetOrd(e); v != 0 || sp.freshNonZero) WriteOrdinalValue(p, v);
        break;
      case tkChar: WriteCharValue(p, static_cast<unsigned char>(info.GetOrd(e) & 0xFF)); break;
      case tkFloat:
        if (const double v = static_cast<double>(info.GetFloat(e)); (v != 0 || sp.freshNonZero) && !std::isnan(v))
          WriteFloatValue(p, v);
        break;
      case tkString:
      case tkLString:
        if (info.GetStrField) {
          if (const std::string& v = *info.GetStrField(e); !v.empty() || sp.freshNonZero) WriteStringValue(p, v);
        } else if (const std::string v = info.GetStr(e); !v.empty() || sp.freshNonZero) {
          WriteStringValue(p, v);
        }
        break;
      case tkClass: {
        TElement* v = nullptr;
        try {
          v = info.GetObj(e);
        } catch (const std::exception&) {
          WriteOrdinalValue(p, -1);
          break;
        }
        if (v && !allMarked_ && !WrittenHere(v)) MarkRemaining();
        if (v) WriteElementValue(p, v);
        else if (sp.freshNonZero) WriteOrdinalValue(p, -1);  // nil, where a fresh element holds one
        break;
      }
      default: break;
    }
  }
  propPosition_ = -1;
  EndList();
}

void TFenraSaver::MarkRemaining() {
  // What the marking before the walk would have left: every element of the
  // tree not written yet carries the generation.
  allMarked_ = true;
  TElement* input = GetInput();
  if (!input) return;
  std::unordered_set<const TEntity*> seen;
  std::vector<TElement*> todo{input};
  while (!todo.empty()) {
    TElement* e = todo.back();
    todo.pop_back();
    if (!WrittenHere(e)) e->ID = generation_;
    TEntity* entity = e->AsEntity();
    if (!entity || !seen.insert(entity).second) continue;
    for (TElement* c : entity->Children())
      if (c) todo.push_back(c);
  }
}

void TFenraSaver::MarkForNesting(TElement* e) {
  // Like Mark, but an element written by this save keeps its number, so it is
  // referred to instead of being written a second time.
  e->ID = generation_;
  std::vector<TElement*> todo{e};
  while (!todo.empty()) {
    TEntity* entity = todo.back()->AsEntity();
    todo.pop_back();
    if (!entity) continue;
    for (TElement* c : entity->Children())
      if (c && c->ID != generation_ && !WrittenHere(c)) {
        c->ID = generation_;
        todo.push_back(c);
      }
  }
}

void TFenraSaver::WriteNested(TElement* e) {
  TElement* saved = current_;
  TFenraClass* savedClass = currentClass_;
  const ClassPlan* savedPlan = currentPlan_;
  const int savedPosition = propPosition_;
  const int32_t was = e->ID;
  if (was == -1) MarkForNesting(e);
  else e->ID = generation_;  // -2: its owner has marked its children
  WriteTree(e);
  // Every later reference writes it nested again.
  e->ID = was;
  current_ = saved;
  currentClass_ = savedClass;
  currentPlan_ = savedPlan;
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
  ValueWriter writer(file.Fd(), file.Target(), kObjectFileStreamBuffer);
  writer_ = &writer;
  try {
    TFenraSaver::DoIt();
    writer.WriteListEnd();
    writer.Flush();
    CommitObjectFile(file);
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
  if (!entity || entity->Children().empty()) {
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
  AtomicFile file = CreateObjectFile(name_.str());
  ValueWriter writer(file.Fd(), file.Target(), kObjectFileStreamBuffer);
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
    CommitObjectFile(file);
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
