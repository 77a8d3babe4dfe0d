#include "core/elements/message.h"
#include "core/elements/classbuilder.h"

#include <chrono>
#include <ctime>

#include "core/elements/catalogue.h"
#include "platform/ui.h"

namespace sulka {

SULKA_DEFINE_CLASS(TFenraMessage, "E_Element") {
  b.Integer<&TFenraMessage::Message, &TFenraMessage::Message>("Message");
  b.Object<TElement, &TFenraMessage::GetSender, &TFenraMessage::SetSender>("Sender");
  b.Object<TElement, &TFenraMessage::GetReceiver, &TFenraMessage::SetReceiver>("Receiver");
  b.Object<TElement, &TFenraMessage::GetData, &TFenraMessage::SetData>("Data");
  b.Boolean<&TFenraMessage::KillData, &TFenraMessage::KillData>("KillData").WithDefault(0);
  b.Float<&TFenraMessage::Time, &TFenraMessage::Time>("Time", FloatType::Double);
  b.Integer<nullptr, &TFenraMessage::SetPostIt>("PostIt").Never();
  b.Integer<nullptr, &TFenraMessage::SetSendIt>("SendIt").Never();
}

SULKA_DEFINE_CLASS(TFenraTextMessage, "E_Element") {
  b.String<&TFenraTextMessage::Text, &TFenraTextMessage::Text>("Text");
}

SULKA_DEFINE_CLASS(TProgressMessage, "T_Tool") {
  b.Integer<&TProgressMessage::MaxProgress, &TProgressMessage::MaxProgress>("MaxProgress");
  b.Integer<&TProgressMessage::Progress, &TProgressMessage::Progress>("Progress");
  b.Integer<&TProgressMessage::MinProgress, &TProgressMessage::MinProgress>("MinProgress");
  b.String<&TProgressMessage::ProcessName, &TProgressMessage::ProcessName>("ProcessName");
}

void RegisterMessageClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TFenraMessage::StaticClass());
  RegisterElementClass(TFenraTextMessage::StaticClass());
}

double NowAsDateTime() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  // Days from 1899-12-30 to 1970-01-01 is 25569; the local offset turns UTC
  // seconds into local wall-clock time.
  const double seconds = duration<double>(now.time_since_epoch()).count() + static_cast<double>(local.tm_gmtoff);
  return 25569.0 + seconds / 86400.0;
}

TFenraMessage::TFenraMessage() : Time(NowAsDateTime()) {}

TFenraMessage::TFenraMessage(int32_t code, TElement* sender, TElement* receiver, TElement* data, bool)
    : Message(code), Time(NowAsDateTime()) {
  SetSender(sender);
  SetReceiver(receiver);
  SetData(data);
}

void TFenraMessage::SetPostIt(int32_t code) {
  if (code != 0) Message = code;
  Post();
}

void TFenraMessage::SetSendIt(int32_t code) {
  if (code != 0) Message = code;
  Send();
}

namespace {
// The queued form of a posted message; a message dropped unrouted is freed.
// It is held by handle: a script that still knows the message may free it
// (or send it) before its turn comes.
class MessageTask : public PumpTask {
 public:
  explicit MessageTask(TFenraMessage* m) : msg_(m) {}
  ~MessageTask() override {
    if (TFenraMessage* m = msg_.get()) m->Free();
  }
  void Run() override {
    TFenraMessage* m = msg_.get();
    msg_ = nullptr;
    RouteMessage(m);
  }

 private:
  ElementRef<TFenraMessage> msg_;
};
}  // namespace

void TFenraMessage::Post() { MessagePump().Post(std::make_unique<MessageTask>(this)); }

void TFenraMessage::PostUnheld() {
  unheld_ = true;
  Post();
}

void TFenraMessage::FreeDelivered() {
  if (!IsBeingFreed()) releaseAtOnce_ = unheld_;
  Free();
}

void TFenraMessage::Send() { RouteMessage(this); }

void TFenraMessage::Destroying() {
  if (KillData) {
    if (TElement* d = GetData()) {
      data_ = 0;
      // Data that must outlive its holders (the running world, the class
      // catalogue and its records) or that other containers keep is let go,
      // as a container lets go of such a child.
      try {
        if (d->CanBeFreed()) d->Free();
      } catch (...) {
        // Data that cannot be freed now stays with its other holders; the
        // message itself goes either way.
      }
    }
  }
  TElement::Destroying();
}

void RouteMessage(TFenraMessage* msg) {
  if (!msg) return;
  if (MessageRouter router = Services().Get<MessageRouterService>(); router && router(msg)) return;
  msg->FreeDelivered();
}

// ---------------------------------------------------------------------------
// Element message operations

namespace {
// The owners of the element as handles: handlers run in between may free
// owners, or the element itself.
std::vector<int32_t> OwnerHandles(TElement* e) {
  std::vector<int32_t> owners;
  const int n = e->GetOwnersCount();
  owners.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) owners.push_back(HandleOf(e->GetOwner(i)));
  return owners;
}

// Whether the element is still there; one that was being freed from the
// start cannot be freed under us (a second Free does nothing).
bool StillAlive(TElement* e, bool dying, int32_t handle) { return dying || ElementByHandle(handle) == e; }
}  // namespace

void HandleByOwners(TElement* from, TFenraMessage*& msg, bool& handled) {
  if (from->GetOwnersCount() == 0) {
    handled = true;
    return;
  }
  const std::vector<int32_t> owners = OwnerHandles(from);
  for (int32_t h : owners) {
    if (handled) break;
    TElement* o = ElementByHandle(h);
    if (!o) continue;
    try {
      o->HandleMessage(msg, handled);
    } catch (...) {
      Report(msg ? std::to_string(msg->Message) : std::string("0"));
    }
    if (!msg) break;
  }
  handled = true;
}

void SendMessageTo(TElement* from, int32_t code, TElement* receiver, TElement* data, bool killData) {
  (new TFenraMessage(code, from, receiver, data, killData))->Send();
}

void PostMessageTo(TElement* from, int32_t code, TElement* receiver, TElement* data, bool killData) {
  (new TFenraMessage(code, from, receiver, data, killData))->PostUnheld();
}

void SendToOwners(TElement* from, int32_t code, TElement* data) {
  // Handlers may free owners, the data or the sender itself; the owners
  // asked are those of now, each looked up again before its message, and a
  // sender that went meanwhile is nil.
  const std::vector<int32_t> owners = OwnerHandles(from);
  const bool dying = from->IsBeingFreed();
  const int32_t self = from->Handle();
  const int32_t dataHandle = HandleOf(data);
  for (int32_t h : owners) {
    TElement* o = ElementByHandle(h);
    if (!o) continue;
    TElement* sender = StillAlive(from, dying, self) ? from : nullptr;
    (new TFenraMessage(code, sender, o, ElementByHandle(dataHandle)))->Send();
  }
}

void PostToOwners(TElement* from, int32_t code, TElement* data) {
  for (int i = 0; i < from->GetOwnersCount(); ++i)
    (new TFenraMessage(code, from, from->GetOwner(i), data))->PostUnheld();
}

void PostText(TElement* from, int32_t code, std::string_view text, TElement* receiver) {
  (new TFenraTextMessage(code, from, receiver, std::string(text)))->PostUnheld();
}

bool RunStepScript(TElement& from, const std::string& script) {
  const int32_t self = from.Handle();
  auto* msg = new TFenraTextMessage(CodeOf(MessageCode::RunScriptFile), &from, nullptr, script);
  msg->Awaited = true;
  msg->Post();
  MessagePump().ProcessMessages();
  return ElementByHandle(self) == &from;
}

void PostTextToOwners(TElement* from, int32_t code, std::string_view text) {
  for (int i = 0; i < from->GetOwnersCount(); ++i)
    (new TFenraTextMessage(code, from, from->GetOwner(i), std::string(text)))->PostUnheld();
}


}  // namespace sulka
