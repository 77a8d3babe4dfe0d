#include "core/message.h"

#include <chrono>
#include <ctime>

#include "core/catalogue.h"
#include "core/world.h"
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
class MessageTask : public PumpTask {
 public:
  explicit MessageTask(TFenraMessage* m) : msg_(m) {}
  ~MessageTask() override {
    if (msg_) msg_->Free();
  }
  void Run() override {
    TFenraMessage* m = msg_;
    msg_ = nullptr;
    RouteMessage(m);
  }

 private:
  TFenraMessage* msg_;
};
}  // namespace

void TFenraMessage::Post() { MessagePump().Post(std::make_unique<MessageTask>(this)); }

void TFenraMessage::Send() { RouteMessage(this); }

void TFenraMessage::Destroying() {
  if (KillData) {
    if (TElement* d = GetData()) {
      data_ = 0;
      try {
        d->Free();
      } catch (...) {
      }
    }
  }
  TElement::Destroying();
}

void RouteMessage(TFenraMessage* msg) {
  if (!msg) return;
  if (TWorld* w = World()) {
    bool handled = false;
    w->ApplicationMessage(msg, handled);
  } else {
    msg->Free();
  }
}

// ---------------------------------------------------------------------------
// Element message operations

void TElement::HandleMessage(TFenraMessage*&, bool&) {}

void TElement::HandleByOwners(TFenraMessage*& msg, bool& handled) {
  const int n = GetOwnersCount();
  if (n == 0) {
    handled = true;
    return;
  }
  for (int i = 0; i < n && !handled; ++i) {
    TElement* o = GetOwner(i);
    if (!o) continue;
    try {
      o->HandleMessage(msg, handled);
    } catch (...) {
      Ui().ShowError(msg ? std::to_string(msg->Message) : std::string("0"));
    }
    if (!msg) break;
  }
  handled = true;
}

void TElement::SendMessageTo(int32_t code, TElement* receiver, TElement* data, bool killData) {
  (new TFenraMessage(code, this, receiver, data, killData))->Send();
}

void TElement::PostMessageTo(int32_t code, TElement* receiver, TElement* data, bool killData) {
  (new TFenraMessage(code, this, receiver, data, killData))->Post();
}

void TElement::SendToOwners(int32_t code, TElement* data) {
  // Handlers may change the owner list; the owners asked are those of now.
  std::vector<TElement*> owners;
  for (int i = 0; i < GetOwnersCount(); ++i) owners.push_back(GetOwner(i));
  for (TElement* o : owners) (new TFenraMessage(code, this, o, data))->Send();
}

void TElement::PostToOwners(int32_t code, TElement* data) {
  for (int i = 0; i < GetOwnersCount(); ++i) (new TFenraMessage(code, this, GetOwner(i), data))->Post();
}

void TElement::PostText(int32_t code, std::string_view text, TElement* receiver) {
  (new TFenraTextMessage(code, this, receiver, std::string(text)))->Post();
}

void TElement::PostTextToOwners(int32_t code, std::string_view text) {
  for (int i = 0; i < GetOwnersCount(); ++i)
    (new TFenraTextMessage(code, this, GetOwner(i), std::string(text)))->Post();
}

void TEnvelopeEntity::HandleMessage(TFenraMessage*& msg, bool& handled) {
  if (!target_ || !msg) return;
  msg->SetReceiver(target_);
  target_->HandleMessage(msg, handled);
}

}  // namespace sulka
