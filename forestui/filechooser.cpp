#include "forestui/filechooser.h"

namespace sulka {

namespace {
// Nobody to ask: nothing is chosen.
class HeadlessOpenFileChooser : public IOpenFileChooser {
 public:
  std::string ChooseOpenFile(IForm*, std::string_view, std::string_view) override { return {}; }
};
}  // namespace

IOpenFileChooser& OpenFileChooser() {
  static HeadlessOpenFileChooser headless;
  IOpenFileChooser* installed = Services().Get<OpenFileChooserService>();
  return installed ? *installed : headless;
}

}  // namespace sulka
