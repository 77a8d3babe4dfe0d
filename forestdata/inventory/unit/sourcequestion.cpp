#include "forestdata/inventory/unit/sourcequestion.h"

#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/tools/tool.h"
#include "core/tools/world.h"
#include "platform/questions.h"
#include "platform/services.h"

namespace sulka {

int AskSourceQuestion(const SourceQuestion& question) {
  if (auto& ask = Services().Get<SourceQuestionService>()) return ask(question);
  TdotazF1 form;
  std::string* lines[] = {&form.Line1, &form.Line2, &form.Line3};
  for (size_t i = 0; i < question.lines.size() && i < 3; ++i) *lines[i] = question.lines[i];
  form.ShowModal();
  return form.Answer ? 0 : 1;
}

void RequestProgramQuit() {
  if (auto& quit = Services().Get<ProgramQuitService>()) {
    quit();
    return;
  }
  TWorld* world = World();
  if (TElement* mainTool = world ? world->GetMainTool() : nullptr)
    PostMessageTo(nullptr, MessageCode::Close, mainTool, nullptr);
}

}  // namespace sulka
