#include "forestmodel/tools/lineattributes.h"

#include <exception>
#include <string>

#include "core/base/numtext.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/elements/valueelements.h"
#include "forestmodel/tools/progressend.h"
#include "geometry/features.h"
#include "geometry/spatial/qtree.h"
#include "platform/ui.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "T_LineAttributes";
constexpr const char* kTreeName = "Source QT";
constexpr const char* kFinderName = "Source QT Finder";

// The child of that name and class, freed and made anew when asked.
template <class T>
T* Child(TEntity* owner, const char* name, bool fresh) {
  TElement* e = owner->FindElementByName(name);
  if (e && (fresh || !e->As<T>())) {
    e->Free();
    e = nullptr;
  }
  if (e) return e->As<T>();
  auto* made = new T();
  made->SetName(name);
  owner->SetNextElement(made);
  return made;
}

}  // namespace

TStringListElement* TTransferLineAttributes::GetTransferModel() {
  return Child<TStringListElement>(this, "TransferModel", false);
}

void TTransferLineAttributes::DoIt() {
  transferred_ = notFound_ = notFeatures_ = failedItems_ = 0;
  Error = 0;
  try {
    Run();
  } catch (const std::exception& e) {
    Error = 1;
    Report(std::string("Přenos atributů linií skončil chybou: ") + e.what(), MsgKind::Error);
  }
}

void TTransferLineAttributes::Run() {
  TEntity* source = GetSourceLevel();
  TEntity* target = GetTargetLevel();
  if (!source || !target) {
    Error = 1;
    Report("Nebyla nastavena zdrojová nebo cílová vrstva - The end", MsgKind::Error);
    return;
  }
  if (source->GetCount() == 0 || target->GetCount() == 0) {
    Error = 1;
    Report("Zdrojová nebo cílová vrstva neobsahuje žádné linie - The end", MsgKind::Error);
    return;
  }
  TStringListElement* model = GetTransferModel();
  if (model->GetCount() == 0) {
    Error = 1;
    Report("Nejsou definovány atributy pro přenos - The end", MsgKind::Error);
    return;
  }
  // Pending messages may run scripts that free any of these: they are held
  // by handle and looked up again after every run of the messages.
  const int32_t self = Handle();
  const int32_t sourceHandle = source->Handle();
  const int32_t targetHandle = target->Handle();
  const int32_t modelHandle = model->Handle();
  const std::string sourceName = source->GetName();
  const std::string targetName = target->GetName();

  TRectEntityQTree* tree = nullptr;
  int32_t treeHandle = 0;
  {
    ProgressEnd end(this);
    StartProgress("Příprava zdrojové vrstvy...", 0, 0);
    // A tree of an earlier run may hold lines that have gone since.
    tree = Child<TRectEntityQTree>(this, kTreeName, true);
    treeHandle = tree->Handle();
    Owned<TAddEntityToQTree> add(new TAddEntityToQTree());
    add->SetInput(source);
    add->SetOutput(tree);
    add->DoIt();
    add->SetOutput(nullptr);
    add->EndProgress();
  }
  if (ElementByHandle(self) != this || ElementByHandle(treeHandle) != tree) return;
  auto* finder = Child<TFindRectEntityInQTreeByXY>(this, kFinderName, false);
  finder->SetInput(tree);
  finder->Tolerance = Tolerance;
  const int32_t finderHandle = finder->Handle();

  ProgressEnd end(this);
  StartProgress("Přenos atributů z vrstvy " + sourceName + " do " + targetName, 0, target->GetLastIndex());
  for (int n = 0;; ++n) {
    // Pending messages may run scripts: everything is looked up again.
    target = ElementByHandle(targetHandle) ? ElementByHandle(targetHandle)->AsEntity() : nullptr;
    if (!target || n >= target->GetCount()) break;
    SetProgress(n);
    MessagePump().ProcessMessages();
    if (ElementByHandle(self) != this || ElementByHandle(treeHandle) != tree ||
        ElementByHandle(finderHandle) != finder || !ElementByHandle(sourceHandle) ||
        ElementByHandle(targetHandle) != target || n >= target->GetCount())
      break;
    TElement* modelElement = ElementByHandle(modelHandle);
    model = modelElement ? modelElement->As<TStringListElement>() : nullptr;
    if (!model) break;
    auto* line = target->GetElement(n)->As<TGeometryElement>();
    if (!line) {
      ++notFeatures_;
      continue;
    }
    finder->X = line->GetAbsRefX();
    finder->Y = line->GetAbsRefY();
    finder->DoIt();
    TElement* found = finder->GetOutput();
    finder->SetOutput(nullptr);
    if (!found || found == line) {
      ++notFound_;
      continue;
    }
    for (int i = 0; i < model->GetCount(); ++i) {
      const std::string from = model->GetItemName(i);
      const std::string to = model->GetValue(i);
      const std::string text = found->GetPropertyText(from);
      try {
        line->SetPropertyText(to, text);
      } catch (const std::exception&) {
        ++failedItems_;  // counted and told in the closing report
      }
    }
    ++transferred_;
    ProgressText(IntToStr(n) + " zpracováno, " + IntToStr(transferred_) + " přenos");
  }
  if (ElementByHandle(self) != this) return;
  if (!SilentMode) {
    std::string text = "Asi hotovo (teda jako přenos Atributů)\r\nLinií s přenesenými atributy: " +
                       IntToStr(transferred_);
    if (notFound_ > 0) text += "\r\nLinií bez zdrojové linie v toleranci: " + IntToStr(notFound_);
    if (notFeatures_ > 0) text += "\r\nPrvků cílové vrstvy, které nejsou linie: " + IntToStr(notFeatures_);
    if (failedItems_ > 0) text += "\r\nHodnot, které se nepodařilo zapsat: " + IntToStr(failedItems_);
    Report(text, MsgKind::Information);
  }
  PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
}

SULKA_DEFINE_CLASS(TTransferLineAttributes, kUnit) {
  using C = TTransferLineAttributes;
  b.Object<TEntity, &C::GetSourceLevel, &C::SetSourceLevel>("SourceLevel").Never();
  b.Object<TEntity, &C::GetTargetLevel, &C::SetTargetLevel>("TargetLevel").Never();
  b.Float<&C::Tolerance, &C::Tolerance>("Tolerance");
  b.Object<TStringListElement, &C::GetTransferModel>("TransferModel").Never();
  b.Boolean<&C::SilentMode, &C::SilentMode>("SilentMode");
}

void RegisterLineAttributesModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TTransferLineAttributes::StaticClass());
}

}  // namespace sulka
