#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include "platform/process.h"
#include "platform/qt/qtservices.h"

namespace sulka {

namespace {

// Programs by path with an argument list; documents with the desktop's own
// program for them (never through a shell).
class QtProgramLauncher : public IProgramLauncher {
 public:
  bool Start(const std::string& program, const std::vector<std::string>& args) override {
    return StartProgram(program, args) != 0;
  }
  bool Open(const std::string& target) override {
    const QString text = QString::fromStdString(target);
    const QUrl url = text.startsWith('/') ? QUrl::fromLocalFile(text) : QUrl(text);
    return url.isValid() && QDesktopServices::openUrl(url);
  }
};

}  // namespace

IProgramLauncher* QtProgramLauncherInstance() {
  static QtProgramLauncher launcher;
  return &launcher;
}

}  // namespace sulka
