#pragma once
// Qt's file dialogs all start where the last one was pointed, for the whole
// process. A test that points one into its temporary folder, which it then
// removes, would leave every later dialog (four in each main window) listing
// and watching the parent of that folder, the busy shared temporary folder;
// their watching threads and model updates keep the message loop of every
// later test busy. A fixture holding this puts the start back when it ends.

#include <QFileDialog>
#include <QUrl>

namespace sulka::testing {

class FileDialogStartKept {
 public:
  FileDialogStartKept() : start_(QFileDialog().directoryUrl()) {}
  FileDialogStartKept(const FileDialogStartKept&) = delete;
  FileDialogStartKept& operator=(const FileDialogStartKept&) = delete;
  ~FileDialogStartKept() { QFileDialog().setDirectoryUrl(start_); }

 private:
  QUrl start_;
};

}  // namespace sulka::testing
