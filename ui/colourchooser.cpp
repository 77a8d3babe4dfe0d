/*
 * Finds the chooser to ask: the installed one, looked up on each call, or else a shared headless
 * one. The answering chooser plays back its queue.
 */
#include "ui/colourchooser.h"

namespace sulka {

namespace {
// Nobody to ask: nothing is chosen.
class HeadlessColourChooser : public IColourChooser {
 public:
  std::optional<int32_t> Choose(IForm*, int32_t) override { return std::nullopt; }
};
}  // namespace

IColourChooser& ColourChooser() {
  static HeadlessColourChooser headless;
  IColourChooser* installed = Services().Get<ColourChooserService>();
  return installed ? *installed : headless;
}

std::optional<int32_t> AnsweringColourChooser::Choose(IForm*, int32_t colour) {
  asked.push_back(colour);
  if (answers.empty()) return std::nullopt;
  // A queued nullopt is used up like any answer and stands for a cancelled dialog.
  std::optional<int32_t> answer = answers.front();
  answers.pop_front();
  return answer;
}

}  // namespace sulka
