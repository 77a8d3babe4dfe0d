#pragma once
// Asking the user for files, for forms built on the widget layer and for
// script tools: which files to open (one or several) or where to save. The
// headless implementation (the default) chooses nothing; a test installs an
// answering chooser, the Qt side (ui/qt) shows the window system's file
// dialog.
//
// A host can take the question over altogether through the file-selection
// event (SelectFileEventService): when it is set, the script tools ask it
// instead of the chooser; the folder-selection event
// (SelectDirectoryEventService) likewise takes over the folder window.

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/elements/hostevent.h"
#include "platform/services.h"

namespace sulka {

class IForm;

struct FileRequest {
  std::string caption;    // the dialog's title; empty for the dialog's own
  std::string directory;  // the folder shown first
  // "Popis|*.EXT;*.EXT|Popis|*.*": pairs of a description and patterns.
  std::string filter;
  std::string fileName;  // the proposed file
  bool multiSelect = false;
  bool save = false;  // where to save (the file need not exist)
};

class IFileChooser {
 public:
  virtual ~IFileChooser() = default;
  // The chosen files (the first of several is the main one); empty when the
  // user cancelled. parent may be nil.
  virtual std::vector<std::string> Choose(IForm* parent, const FileRequest& request) = 0;
};

// The installed implementation; the headless one when none is installed.
IFileChooser& FileChooser();
// Nil: the headless one. Whoever installs one keeps it alive.
struct FileChooserService {
  using Value = IFileChooser*;
  static constexpr std::string_view kName = "FileChooser";
};

// Whether a question for files reaches anyone: false when only the headless
// chooser would answer (batch runs), so that a caller with a sound default
// takes it instead of doing nothing.
bool CanAskForFiles();

// The path of one file to open, empty when nothing was chosen.
std::string ChooseOpenFile(IForm* parent, std::string_view filter, std::string_view start);

// A chooser that answers from a queue (tests, batch runs that know the
// answer): each question takes the next answer, an empty queue chooses
// nothing. It remembers every question.
class AnsweringFileChooser : public IFileChooser {
 public:
  std::vector<std::string> Choose(IForm* parent, const FileRequest& request) override;
  std::deque<std::vector<std::string>> answers;
  std::vector<FileRequest> asked;
};

// The host's file selection in place of the chooser: called with the
// caption, the folder, the filter and the proposed file, which it may
// change; true when a file was chosen.
using SelectFileEvent = std::function<bool(const std::string& caption, const std::string& directory,
                                           const std::string& filter, std::string& fileName)>;
struct SelectFileEventService {
  using Value = HostEvent<SelectFileEvent>;
  static constexpr std::string_view kName = "SelectFileEvent";
};

// The host's folder selection in place of the folder window: called with
// the caption, the root (empty: the whole file system) and the proposed
// folder, which it may change; true when a folder was chosen.
using SelectDirectoryEvent =
    std::function<bool(const std::string& caption, const std::string& root, std::string& directory)>;
struct SelectDirectoryEventService {
  using Value = HostEvent<SelectDirectoryEvent>;
  static constexpr std::string_view kName = "SelectDirectoryEvent";
};

}  // namespace sulka
