/*
 * Gives a test a serial line made of two pseudo-terminals that a socat child process joins. The
 * constructor makes a temporary folder for the links, starts socat and reads its messages until it
 * reports that data flows; a failure on the way leaves Ready() false. The test's end is opened on
 * first use by PeerFd, and WritePeer and ReadPeer work on that non-blocking descriptor, waiting
 * with poll. The destructor ends socat before it removes the folder.
 */
#include "support/platform/socatpair.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

extern char** environ;

namespace sulka::testing {

SocatPair::SocatPair() {
  std::string pattern = (std::filesystem::temp_directory_path() / "sulka-serial-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return;
  folder_ = pattern;
  port_ = folder_ + "/port";
  peer_ = folder_ + "/peer";
  int err[2];
  if (pipe(err) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // socat writes its messages to standard error, which the pipe brings here; the two -d options
  // make it report the start of the transfer.
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  const std::string a = "pty,raw,echo=0,link=" + port_, b = "pty,raw,echo=0,link=" + peer_;
  char* argv[] = {const_cast<char*>("socat"), const_cast<char*>("-d"), const_cast<char*>("-d"),
                  const_cast<char*>(a.c_str()), const_cast<char*>(b.c_str()), nullptr};
  const int rc = posix_spawnp(&pid_, "socat", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the writing end closed here, the read below sees the end of the pipe if socat exits
  // early, instead of waiting out the deadline.
  close(err[1]);
  if (rc != 0) {
    pid_ = -1;
    close(err[0]);
    return;
  }
  // socat says when both ends are made and it moves data.
  std::string seen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (seen.find("starting data transfer loop") == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    pollfd p{err[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
    char buf[512];
    const ssize_t n = read(err[0], buf, sizeof buf);
    if (n <= 0) break;
    // The text is collected because the awaited message may arrive split over two reads.
    seen.append(buf, static_cast<size_t>(n));
  }
  close(err[0]);
  ready_ = seen.find("starting data transfer loop") != std::string::npos;
}

SocatPair::~SocatPair() {
  if (fd_ >= 0) close(fd_);
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    // Reaps the child, so that no zombie process stays behind.
    waitpid(pid_, &status, 0);
  }
  std::error_code ec;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}

int SocatPair::PeerFd() {
  if (fd_ < 0) {
    // O_NOCTTY keeps the line from becoming the controlling terminal of the test program. After a
    // failed open, the next call tries again.
    fd_ = open(peer_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ >= 0) {
      termios t{};
      tcgetattr(fd_, &t);
      cfmakeraw(&t);
      tcsetattr(fd_, TCSANOW, &t);
    }
  }
  return fd_;
}

void SocatPair::WritePeer(const std::string& bytes) {
  const int fd = PeerFd();
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    // A full line gives EAGAIN and is waited for, up to 10 seconds at a time. Other errors end the
    // writing with no report to the caller.
    if (n < 0 && errno != EAGAIN) return;
    pollfd p{fd, POLLOUT, 0};
    if (poll(&p, 1, 10000) <= 0) return;
  }
}

std::string SocatPair::ReadPeer(size_t count, std::chrono::milliseconds limit) {
  const int fd = PeerFd();
  std::string out;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (out.size() < count) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
    char buf[4096];
    // Asks for no more than is still missing, so further bytes stay in the line for the next call.
    const ssize_t n = read(fd, buf, std::min(sizeof buf, count - out.size()));
    if (n > 0) out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

}  // namespace sulka::testing
