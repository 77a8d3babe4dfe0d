#include "platform/process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace sulka {

namespace {

// Waits for the child on a thread of its own, so that it leaves no zombie
// however long it runs; nothing else waits for these children.
void ReapWhenDone(pid_t pid) {
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace

int64_t StartProgram(const std::string& program, const std::vector<std::string>& args) {
  if (program.empty() || program[0] != '/') return 0;
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, raw.data(), environ) != 0) return 0;
  ReapWhenDone(pid);
  return pid;
}

bool RecordingLauncher::Start(const std::string& program, const std::vector<std::string>& args) {
  std::string line = program;
  for (const std::string& a : args) line += "|" + a;
  started.push_back(line);
  return true;
}

bool RecordingLauncher::Open(const std::string& target) {
  opened.push_back(target);
  return true;
}

IProgramLauncher& ProgramLauncher() {
  // Headless: what was asked is kept for whoever looks (a batch run's
  // tests), and nothing starts.
  static RecordingLauncher headless;
  IProgramLauncher* installed = Services().Get<ProgramLauncherService>();
  return installed ? *installed : headless;
}

}  // namespace sulka
