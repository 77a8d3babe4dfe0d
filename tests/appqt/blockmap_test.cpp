// When the program may show windows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "app/qt/blockmap.h"

namespace sulka {
namespace {

// Sets or clears environment variables for the lifetime of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied because a later setenv or unsetenv may invalidate the pointer getenv
    // returned. A variable that was unset leaves old_ empty, which differs from one set to "".
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the string literals passed
  // below do.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(HasDisplayTest, ADisplayAndAWindowingPlatformAreNeeded) {
  struct Row {
    const char* name;
    const char* display;
    const char* wayland;
    const char* platform;
    bool expected;
  };
  // Null clears a variable, while "" sets it to an empty text, which must count as no display.
  const Row rows[] = {
      {"nothing set", nullptr, nullptr, nullptr, false},
      {"an X display", ":0", nullptr, nullptr, true},
      {"a Wayland display", nullptr, "wayland-0", nullptr, true},
      {"an empty display", "", "", nullptr, false},
      {"a display, but off screen", ":0", nullptr, "offscreen", false},
      {"off screen with options", nullptr, "wayland-0", "offscreen:fontengine=freetype", false},
      {"the minimal platform", ":0", nullptr, "minimal", false},
      {"a display and its platform", ":0", nullptr, "xcb", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // All three are set or cleared in each row, so the caller's environment cannot sway the
    // result, and restored before the next row.
    ScopedEnv display("DISPLAY", row.display);
    ScopedEnv wayland("WAYLAND_DISPLAY", row.wayland);
    ScopedEnv platform("QT_QPA_PLATFORM", row.platform);
    EXPECT_EQ(HasDisplay(), row.expected);
  }
}

}  // namespace
}  // namespace sulka
