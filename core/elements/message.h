#pragma once
// Message objects: the one notification channel between elements. A message
// is posted to the application's queue and routed by the world to its
// receiver (or the main tool), then freed.

#include <string>

#include "core/elements/element.h"
#include "core/elements/messagecodes.h"
#include "platform/services.h"

namespace sulka {

class TFenraMessage : public TElement {
  SULKA_CLASS(TFenraMessage, TElement)
 public:
  TFenraMessage();
  // The last argument is accepted and ignored: KillData is set only through
  // its property.
  TFenraMessage(int32_t code, TElement* sender, TElement* receiver, TElement* data, bool killData = false);
  TFenraMessage(MessageCode code, TElement* sender, TElement* receiver, TElement* data)
      : TFenraMessage(CodeOf(code), sender, receiver, data) {}

  int32_t Message = 0;
  bool KillData = false;
  // The sender waits for this message while it works (a step of its
  // work): it is handled in its place, even while the program starts.
  bool Awaited = false;
  double Time = 0;  // local time, days since 30 December 1899

  // Sender, receiver and data are held by handle: a message that outlives
  // one of them reads nil instead of a dead element.
  TElement* GetSender() const { return ElementByHandle(sender_); }
  void SetSender(TElement* e) { sender_ = HandleOf(e); }
  // The sender's handle, also after the sender is gone: a tool freed while
  // its progress runs still ends the process it started.
  int32_t GetSenderHandle() const { return sender_; }
  TElement* GetReceiver() const { return ElementByHandle(receiver_); }
  void SetReceiver(TElement* e) { receiver_ = HandleOf(e); }
  // Whether a receiver was named (it may have died since).
  bool HasReceiver() const { return receiver_ != 0; }
  TElement* GetData() const { return ElementByHandle(data_); }
  void SetData(TElement* e) { data_ = HandleOf(e); }

  void SetPostIt(int32_t code);
  void SetSendIt(int32_t code);
  // Hands the message to the application's queue; it belongs to the
  // delivery from then on.
  void Post();
  // Posts a message its poster keeps no pointer to: once its delivery frees
  // it nothing can reach it, so its memory goes back at once, also inside a
  // nested message run (a long run that lets messages through would keep
  // every one until the outermost loop has control again).
  void PostUnheld();
  // The routing's free after the delivery (a second Free when a handler
  // freed the message itself, which does nothing).
  void FreeDelivered();
  // Routes the message now, as a posted one would be; it is freed by the
  // routing.
  void Send();

 protected:
  void Destroying() override;
  bool WaitsForOutermostLoop() const override { return !releaseAtOnce_; }

 private:
  bool unheld_ = false;
  bool releaseAtOnce_ = false;
  int32_t sender_ = 0;
  int32_t receiver_ = 0;
  int32_t data_ = 0;
};

class TFenraTextMessage : public TFenraMessage {
  SULKA_CLASS(TFenraTextMessage, TFenraMessage)
 public:
  TFenraTextMessage() = default;
  TFenraTextMessage(int32_t code, TElement* sender, TElement* receiver, std::string text)
      : TFenraMessage(code, sender, receiver, nullptr), Text(std::move(text)) {}
  TFenraTextMessage(MessageCode code, TElement* sender, TElement* receiver, std::string text)
      : TFenraTextMessage(CodeOf(code), sender, receiver, std::move(text)) {}
  std::string Text;
};

class TProgressMessage : public TFenraMessage {
  SULKA_CLASS(TProgressMessage, TFenraMessage)
 public:
  TProgressMessage() = default;
  TProgressMessage(int32_t code, TElement* sender) : TFenraMessage(code, sender, nullptr, nullptr) {}
  TProgressMessage(MessageCode code, TElement* sender) : TProgressMessage(CodeOf(code), sender) {}
  int32_t MaxProgress = 0;
  int32_t Progress = 0;
  int32_t MinProgress = 0;
  std::string ProcessName;
};

// Local time now as days since 30 December 1899.
double NowAsDateTime();

// Routes a message through the installed router (the running world, which
// installs itself when it starts); a message nobody takes is freed. The
// router answers false when it did not take the message.
using MessageRouter = bool (*)(TFenraMessage* msg);
struct MessageRouterService {
  using Value = MessageRouter;
  static constexpr std::string_view kName = "MessageRouter";
};
void RouteMessage(TFenraMessage* msg);

// Sending and posting from an element. Posted messages wait in the
// application queue; sent ones are routed before the call returns.
void SendMessageTo(TElement* from, int32_t code, TElement* receiver, TElement* data, bool killData = false);
void PostMessageTo(TElement* from, int32_t code, TElement* receiver, TElement* data, bool killData = false);
// To every owner of the element, each looked up again before its message.
void SendToOwners(TElement* from, int32_t code, TElement* data);
void PostToOwners(TElement* from, int32_t code, TElement* data);
void PostText(TElement* from, int32_t code, std::string_view text, TElement* receiver = nullptr);
void PostTextToOwners(TElement* from, int32_t code, std::string_view text);
// Runs a script file as a step of the sender's work (an export's step
// script): message RunScriptFile, awaited, with the sender as the script's
// sender, and the messages pending until it has finished. False when the
// sender was freed meanwhile.
[[nodiscard]] bool RunStepScript(TElement& from, const std::string& script);
// Offers the message to each owner until one handles it; an element without
// owners counts it as handled.
void HandleByOwners(TElement* from, TFenraMessage*& msg, bool& handled);
// The same with a named code.
inline void SendMessageTo(TElement* from, MessageCode code, TElement* receiver, TElement* data,
                          bool killData = false) {
  SendMessageTo(from, static_cast<int32_t>(code), receiver, data, killData);
}
inline void PostMessageTo(TElement* from, MessageCode code, TElement* receiver, TElement* data,
                          bool killData = false) {
  PostMessageTo(from, static_cast<int32_t>(code), receiver, data, killData);
}
inline void SendToOwners(TElement* from, MessageCode code, TElement* data) {
  SendToOwners(from, static_cast<int32_t>(code), data);
}
inline void PostToOwners(TElement* from, MessageCode code, TElement* data) {
  PostToOwners(from, static_cast<int32_t>(code), data);
}
inline void PostText(TElement* from, MessageCode code, std::string_view text, TElement* receiver = nullptr) {
  PostText(from, static_cast<int32_t>(code), text, receiver);
}
inline void PostTextToOwners(TElement* from, MessageCode code, std::string_view text) {
  PostTextToOwners(from, static_cast<int32_t>(code), text);
}

void RegisterMessageClasses();

}  // namespace sulka
