#pragma once
// Two pseudo-terminals joined by socat, as links in a folder of the test's
// own: a serial line whose other end the test holds. socat is started by
// the object and told to end with it; readiness and reads wait for their
// events with a deadline.

#include <sys/types.h>

#include <chrono>
#include <string>

namespace sulka::testing {

// Two pseudo-terminals joined by socat, as links in a folder of the test's
// own: `Port` for the program, `Peer` for the test's end of the line.
class SocatPair {
 public:
  SocatPair();
  ~SocatPair();
  SocatPair(const SocatPair&) = delete;
  SocatPair& operator=(const SocatPair&) = delete;
  bool Ready() const { return ready_; }
  const std::string& Port() const { return port_; }
  const std::string& Peer() const { return peer_; }
  const std::string& Folder() const { return folder_; }
  // The test's end, opened raw.
  int PeerFd();
  void WritePeer(const std::string& bytes);
  // Reads from the peer until `count` bytes came or the time is up.
  std::string ReadPeer(size_t count, std::chrono::milliseconds limit = std::chrono::milliseconds(10000));

 private:
  std::string folder_, port_, peer_;
  pid_t pid_ = -1;
  int fd_ = -1;
  bool ready_ = false;
};

}  // namespace sulka::testing
