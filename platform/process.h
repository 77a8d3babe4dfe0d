#pragma once
// Starting other programs and opening documents with the desktop's program
// for them. Nothing here goes through a shell: programs are started by
// absolute path with an argument list, so what an argument holds never
// becomes another command.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services.h"

namespace sulka {

// Starts a program by absolute path with its arguments, without waiting;
// the process id, or 0 when it could not be started. The child is reaped
// when it ends, so no finished child stays behind as a zombie.
int64_t StartProgram(const std::string& program, const std::vector<std::string>& args);

// What the script tools start and open. The program installs one that
// starts programs and opens documents with the desktop's programs; the
// headless default records what it was asked and starts nothing.
class IProgramLauncher {
 public:
  virtual ~IProgramLauncher() = default;
  // The program (an absolute path) with its arguments; false when it could
  // not be started.
  virtual bool Start(const std::string& program, const std::vector<std::string>& args) = 0;
  // An existing file or folder, or a URL with a scheme, with the desktop's
  // program for it; false when nothing could open it.
  virtual bool Open(const std::string& target) = 0;
};

// Records every request and answers true.
class RecordingLauncher : public IProgramLauncher {
 public:
  bool Start(const std::string& program, const std::vector<std::string>& args) override;
  bool Open(const std::string& target) override;
  // "program|arg|arg" per start, the target per open.
  std::vector<std::string> started;
  std::vector<std::string> opened;
};

IProgramLauncher& ProgramLauncher();
struct ProgramLauncherService {
  using Value = IProgramLauncher*;
  static constexpr std::string_view kName = "ProgramLauncher";
};

}  // namespace sulka
