#pragma once
// A running world whose object model holds a container "DATA", and a
// command line that runs one script line at a time against it: how tests
// reach classes by their published names only. Make it after the test's
// services are installed; it frees the line, and the world it made (after
// the messages they posted), when it goes. Given a test's own world it adds
// "DATA" and the line to that one and leaves the world to the test.

#include <string>

namespace sulka {
class TWorld;
class TTechnology;
class TOwnerEntity;
class TCommandLine;
}  // namespace sulka

namespace sulka::testing {

class ScriptWorld {
 public:
  ScriptWorld();
  explicit ScriptWorld(TWorld* existing);
  ~ScriptWorld();
  ScriptWorld(const ScriptWorld&) = delete;
  ScriptWorld& operator=(const ScriptWorld&) = delete;

  // Runs the line; its first result, "<none>" when it gave none.
  std::string One(const std::string& line);
  // A fresh interpreter in place of the line (no variables left over).
  TCommandLine* NewLine();

  TWorld* world = nullptr;
  TTechnology* main = nullptr;
  TOwnerEntity* data = nullptr;
  TCommandLine* cl = nullptr;

 private:
  void AddData();
  bool ownsWorld_ = false;
};

}  // namespace sulka::testing
