/*
 * Finds the installed desktop on each call, or else the one headless desktop, whose records last
 * until cleared.
 */
#include "ui/desktop.h"

namespace sulka {

int32_t HeadlessDesktop::PopupMenu(const std::vector<std::string>& items, ScreenPoint at) {
  // Recorded first, so unanswered menus show up too.
  menus.push_back({items, at});
  if (menuChoices.empty()) return -1;
  const int32_t choice = menuChoices.front();
  menuChoices.pop_front();
  return choice;
}

HeadlessDesktop& TheHeadlessDesktop() {
  static HeadlessDesktop desktop;
  return desktop;
}

IDesktop& Desktop() {
  IDesktop* installed = Services().Get<DesktopService>();
  return installed ? *installed : TheHeadlessDesktop();
}

}  // namespace sulka
