#include "core/tools/world.h"
#include "core/elements/classbuilder.h"

#include <filesystem>

#include "core/elements/catalogue.h"
#include "core/elements/message.h"
#include "core/base/paths.h"
#include "core/elements/sysreg.h"
#include "core/tools/tool.h"
#include "platform/ui.h"

namespace sulka {

namespace {
TWorld* gWorld = nullptr;
// Kept process-wide; it reads nil once the element is freed.
ElementRef<TElement> gTestElement;
}  // namespace

TWorld* World() { return gWorld; }
void SetWorld(TWorld* w) { gWorld = w; }

SULKA_DEFINE_CLASS(TObjectModel, "E_World") {}

SULKA_DEFINE_CLASS(TWorld, "E_World") {
  b.Object<TOwnerEntity, &TWorld::GetObjectClasses, &TWorld::SetObjectClasses>("ObjectClasses");
  // Both are stored only once the world has them: read, one is made as a
  // child, after an object file has listed the children.
  b.Object<TSystemRegister, &TWorld::GetSystemRegister, &TWorld::SetSystemRegister>("SystemRegister")
      .StoredIf([](const TElement& e) { return static_cast<const TWorld&>(e).systemRegister_.get() != nullptr; });
  b.Object<TObjectModel, &TWorld::GetObjectModel, &TWorld::SetObjectModel>("ObjectModel")
      .StoredIf([](const TElement& e) { return static_cast<const TWorld&>(e).objectModel_.get() != nullptr; });
  b.Object<TTechnology, &TWorld::GetMainTool, &TWorld::SetMainTool>("MainTool");
  b.Object<TOwnerElement, nullptr, &TWorld::SetTestElement>("TestElement").Never();
  b.String<&TWorld::GetApplicExeName>("ApplicExeName");
  b.String<&TWorld::GetApplicDir>("ApplicDir");
  b.String<&TWorld::ApplicHelpFile, &TWorld::ApplicHelpFile>("ApplicHelpFile");
  b.String<&TWorld::ApplicHint, &TWorld::ApplicHint>("ApplicHint");
  b.Boolean<&TWorld::ApplicShowHint, &TWorld::ApplicShowHint>("ApplicShowHint");
  b.Integer<&TWorld::ApplicHintColor, &TWorld::ApplicHintColor>("ApplicHintColor");
  b.Integer<&TWorld::ApplicHintPause, &TWorld::ApplicHintPause>("ApplicHintPause");
  b.String<&TWorld::ApplicTitle, &TWorld::ApplicTitle>("ApplicTitle");
}

void RegisterWorldModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TObjectModel::StaticClass());
  RegisterElementClass(TWorld::StaticClass());
}

TWorld::TWorld() {
  if (TFenraClasses* cat = ElementClasses()) {
    cat->SetName("ObjectClasses");
    SetNextElement(cat);
  }
  // The first world is the running one; a world read from a file or made
  // by a script must not take its place.
  if (World()) return;
  SetWorld(this);
  Services().Set<MessageRouterService>([](TFenraMessage* msg) {
    TWorld* w = World();
    if (!w) return false;
    bool handled = false;
    w->ApplicationMessage(msg, handled);
    return true;
  });
  Services().Set<UnhandledFailureService>([](const std::string& message) {
    if (TWorld* w = World()) w->ApplicationException(message);
    else Report("World Level Error :" + message);
  });
}

TOwnerEntity* TWorld::GetObjectClasses() const { return ElementClasses(); }

TSystemRegister* TWorld::GetSystemRegister() {
  if (!systemRegister_) {
    auto* reg = new TSystemRegister();
    reg->SetName("System register");
    SetSystemRegister(reg);
  }
  return systemRegister_;
}

void TWorld::SetSystemRegister(TSystemRegister* reg) {
  if (reg == systemRegister_) return;
  TSystemRegister* old = systemRegister_;
  systemRegister_ = nullptr;
  if (old) FreeElement(old);
  systemRegister_ = reg;
  if (reg) SetNextElement(reg);
}

TObjectModel* TWorld::GetObjectModel() {
  if (!objectModel_) {
    auto* m = new TObjectModel();
    m->SetName("Object model");
    SetObjectModel(m);
  }
  return objectModel_;
}

void TWorld::SetObjectModel(TObjectModel* model) {
  if (model == objectModel_) return;
  TObjectModel* old = objectModel_;
  objectModel_ = nullptr;
  if (old) FreeElement(old);
  objectModel_ = model;
  if (model) SetNextElement(model);
}

TTechnology* TWorld::GetMainTool() {
  if (!mainTool_) CreateMainTool();
  return mainTool_;
}

void TWorld::SetMainTool(TTechnology* tool) {
  if (tool == mainTool_) return;
  TTechnology* old = mainTool_;
  mainTool_ = nullptr;
  if (old) FreeElement(old);
  mainTool_ = tool;
  if (tool) SetNextElement(tool);
}

bool TWorld::CanBeFreed() { return this != gWorld && TEntity::CanBeFreed(); }

void TWorld::SetTestElement(TOwnerElement* e) { gTestElement = e; }

void TWorld::HoldTestElement(TElement* e) { gTestElement = e; }

TElement* TWorld::GetTestElement() const { return gTestElement.get(); }

std::string TWorld::GetApplicExeName() const {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}
std::string TWorld::GetApplicDir() const { return GetProgramDir(); }

void TWorld::ApplicationMessage(TFenraMessage* msg, bool& handled) {
  if (!msg) return;
  TFenraMessage* var = msg;
  try {
    if (TElement* receiver = msg->GetReceiver()) {
      receiver->HandleMessage(var, handled);
    } else if (!msg->HasReceiver()) {
      if (TTechnology* main = GetMainTool()) {
        msg->SetReceiver(main);
        main->HandleMessage(var, handled);
      }
    }
    // A receiver that died before delivery gets nothing: the message is
    // dropped rather than handed to someone else.
  } catch (...) {
    // A failing handler ends only its own message; the loop goes on with
    // the next one, as a window's message loop does.
  }
  if (var) {
    try {
      var->FreeDelivered();
    } catch (...) {
      // The message was delivered; a failure while freeing it must not stop the loop.
    }
  }
}

void TWorld::ApplicationException(std::string_view message) {
  Report("World Level Error :" + std::string(message));
}

void TWorld::Destroying() {
  // The catalogue outlives the world: it is only lent to it as a child.
  if (TFenraClasses* cat = ElementClasses()) SetElementToRemove(cat);
  systemRegister_ = nullptr;
  objectModel_ = nullptr;
  mainTool_ = nullptr;
  if (gWorld == this) {
    gWorld = nullptr;
    Services().Set<UnhandledFailureService>(nullptr);
  }
  TEntity::Destroying();
}

}  // namespace sulka
