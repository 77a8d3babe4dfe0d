#include "platform/ui.h"

#include <cstdio>

namespace sulka {
namespace {

HeadlessUi& DefaultUi() {
  static HeadlessUi ui(/*echo=*/true);
  return ui;
}
HeadlessMessagePump& DefaultPump() {
  static HeadlessMessagePump pump;
  return pump;
}
IUserInterface* gUi = nullptr;
IMessagePump* gPump = nullptr;

MsgResult FirstButton(MsgButtons b) {
  switch (b) {
    case MsgButtons::Ok:
    case MsgButtons::OkCancel: return MsgResult::Ok;
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel: return MsgResult::Yes;
    case MsgButtons::RetryCancel: return MsgResult::Retry;
    case MsgButtons::AbortRetryIgnore: return MsgResult::Abort;
  }
  return MsgResult::Ok;
}

}  // namespace

IUserInterface& Ui() { return gUi ? *gUi : DefaultUi(); }
IMessagePump& MessagePump() { return gPump ? *gPump : DefaultPump(); }
void SetUi(IUserInterface* ui) { gUi = ui; }
void SetMessagePump(IMessagePump* pump) { gPump = pump; }

MsgResult HeadlessUi::MessageBox(std::string_view text, std::string_view caption, MsgKind kind,
                                 MsgButtons buttons) {
  MsgResult answer = FirstButton(buttons);
  if (!answers.empty()) {
    answer = answers.front();
    answers.pop_front();
  }
  shown.push_back({std::string(text), std::string(caption), kind, buttons, answer});
  if (echo_) std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  return answer;
}

std::vector<std::string> HeadlessUi::Texts() const {
  std::vector<std::string> out;
  out.reserve(shown.size());
  for (const auto& s : shown) out.push_back(s.text);
  return out;
}

void HeadlessUi::Clear() {
  shown.clear();
  answers.clear();
  beeps = 0;
  waitDepth = 0;
  status.clear();
}

void HeadlessMessagePump::ProcessMessages() {
  ++calls;
  // Tasks queued while running wait for the next call, as new window
  // messages would.
  std::deque<std::function<void()>> now;
  now.swap(tasks_);
  for (auto& t : now) t();
}

ScopedHeadlessServices::ScopedHeadlessServices() : prevUi_(&Ui()), prevPump_(&MessagePump()) {
  SetUi(&ui);
  SetMessagePump(&pump);
}

ScopedHeadlessServices::~ScopedHeadlessServices() {
  SetUi(prevUi_);
  SetMessagePump(prevPump_);
}

}  // namespace sulka
