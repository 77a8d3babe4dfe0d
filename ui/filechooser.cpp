/*
 * Routes each request for files to the chooser installed as a service, falling back to one that
 * picks nothing, so callers need no nil check.
 */
#include "ui/filechooser.h"

namespace sulka {

namespace {
// Nobody to ask: nothing is chosen.
class HeadlessFileChooser : public IFileChooser {
 public:
  std::vector<std::string> Choose(IForm*, const FileRequest&) override { return {}; }
};
}  // namespace

IFileChooser& FileChooser() {
  static HeadlessFileChooser headless;
  // Looked up on every call, so a chooser installed or removed later counts from the next
  // question.
  IFileChooser* installed = Services().Get<FileChooserService>();
  return installed ? *installed : headless;
}

bool CanAskForFiles() { return Services().Get<FileChooserService>() != nullptr; }

std::string ChooseOpenFile(IForm* parent, std::string_view filter, std::string_view start) {
  FileRequest request;
  request.filter = std::string(filter);
  request.directory = std::string(start);
  const std::vector<std::string> chosen = FileChooser().Choose(parent, request);
  return chosen.empty() ? std::string() : chosen.front();
}

std::vector<std::string> AnsweringFileChooser::Choose(IForm*, const FileRequest& request) {
  // Recorded before the queue is checked, so questions left without an answer are remembered too.
  asked.push_back(request);
  if (answers.empty()) return {};
  std::vector<std::string> answer = std::move(answers.front());
  answers.pop_front();
  return answer;
}

}  // namespace sulka
