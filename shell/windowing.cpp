#include "shell/windowing.h"

namespace sulka {

namespace {

class HeadlessShellWindowing final : public IShellWindowing {
 public:
  void OnItemActivated(IControl*, std::function<void(int32_t, int32_t)>) override {}
  void UseAsPopupMenu(IControl*, const std::vector<IControl*>&) override {}
  std::unique_ptr<ShellTimer> StartTimer(int32_t, std::function<void()>) override {
    // An inert object rather than null; the tick is dropped.
    return std::make_unique<ShellTimer>();
  }
  bool IsActiveWindow(IForm*) override { return true; }
  void ActivateWindow(IForm*) override {}
};

}  // namespace

IShellWindowing& ShellWindowing() {
  static HeadlessShellWindowing headless;
  IShellWindowing* windowing = Services().Get<ShellWindowingService>();
  return windowing ? *windowing : headless;
}

}  // namespace sulka
