#pragma once
// Message objects: the one notification channel between elements. A message
// is posted to the application's queue and routed by the world to its
// receiver (or the main tool), then freed.

#include <string>

#include "core/element.h"
#include "core/messagecodes.h"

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
  // Routes the message now, as a posted one would be; it is freed by the
  // routing.
  void Send();

 protected:
  void Destroying() override;

 private:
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

// Routes a message through the world (or frees it when there is none).
void RouteMessage(TFenraMessage* msg);

void RegisterMessageClasses();

}  // namespace sulka
