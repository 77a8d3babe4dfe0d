#pragma once
// What the inventory code asks of the user beyond the report channel: the
// questions with buttons of their own ("Ano", "Ne", "ukončit"), and the
// request to end the program. Both go through services: the windowed
// program installs the question form (forestdata/inventory/qt); without it
// the platform's yes/no question asks, so batch runs answer as the user
// interface answers them and a third button is never chosen there.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sulka {

struct SourceQuestion {
  std::string caption;
  std::vector<std::string> lines;
  // Two or three button texts; the first two stand for yes and no.
  std::vector<std::string> buttons;
  int defaultButton = 0;
};

// The index of the button chosen; -1 when the window was closed unanswered.
int AskSourceQuestion(const SourceQuestion& question);

struct SourceQuestionService {
  using Value = std::function<int(const SourceQuestion&)>;
  static constexpr std::string_view kName = "SourceQuestion";
};

// Asks the program to end the way the user's own quit does: the main tool
// closes, asking about unsaved changes first. Engine code never ends the
// program itself. Without a service installed the close request is posted
// to the world's main tool (nothing happens in a process without one).
void RequestProgramQuit();

struct ProgramQuitService {
  using Value = std::function<void()>;
  static constexpr std::string_view kName = "ProgramQuit";
};

}  // namespace sulka
