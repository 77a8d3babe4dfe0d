// A start script that opens the sample project and prints its map through
// an image window made by the script: the program started with it, as a
// planner starts it, over and over. Each run must print the file and either
// keep running or end its batch run without an error (the window shows
// itself while the script makes it).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace sulka {
namespace {

namespace fs = std::filesystem;

QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

// A finished PDF ends with its end-of-file marker.
bool Finished(const fs::path& pdf) {
  QFile f(Q(pdf));
  if (!f.open(QIODevice::ReadOnly) || f.size() < 8) return false;
  f.seek(f.size() - std::min<qint64>(f.size(), 64));
  return f.readAll().contains("%%EOF");
}

TEST(JourneyPrintWindow, AStartScriptPrintsThroughItsImageWindowEveryTime) {
  const fs::path dir = fs::temp_directory_path() / ("sulka_printwindow_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy(fs::path(SULKA_SOURCE_DIR) / "data/samples", dir / "vzor", fs::copy_options::recursive);
  const fs::path pdf = dir / "kit.pdf";
  std::ofstream(dir / "tisk.zof") << "WORLD.MainTool.ProjectFromFile = '" << (dir / "vzor/VRANOV.FPR").string()
                                  << "'\n"
                                     "okno : TFormToolManager\n"
                                     "ACTIVEELEMENT = WORLD\n"
                                     "CREATEELEMENT(FormToolManager, KITPRINT)\n"
                                     "okno = FINDELEMENTBYNAME(KITPRINT)\n"
                                     "okno.InterpretScript = UniversalMavelScriptCreator()\n"
                                     "okno.PrintToFileName = '"
                                  << pdf.string()
                                  << "'\n"
                                     "okno.SilentMode = 'TRUE'\n"
                                     "okno.CloseAfterPrinting = 'TRUE'\n"
                                     "okno.Input = WORLD.ObjectModel.DATA\n"
                                     "okno.DOIT()\n";
  constexpr int kRuns = 20;
  for (int run = 1; run <= kRuns; ++run) {
    SCOPED_TRACE(run);
    fs::remove(pdf);
    const fs::path home = dir / ("domov" + std::to_string(run));
    fs::create_directories(home);
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", Q(home));
    env.insert("XDG_CONFIG_HOME", Q(home / "config"));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(Q(dir));
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(SULKA_PROGRAM, {Q(dir / "tisk.zof")});
    ASSERT_TRUE(program.waitForStarted(30'000));
    // The print is done when its file is whole. The program either keeps
    // running (a display) or ends its batch run once the script is done (the
    // offscreen platform has none): the file is looked at again after the
    // loop, since a fast program may end between two looks.
    QDeadlineTimer deadline(180'000);
    bool printed = false;
    while (!deadline.hasExpired() && program.state() == QProcess::Running) {
      if ((printed = Finished(pdf))) break;
      program.waitForFinished(200);
    }
    const bool running = program.state() == QProcess::Running;
    if (!printed) printed = Finished(pdf);
    if (running) {
      program.kill();
      program.waitForFinished(30'000);
    }
    const QByteArray output = program.readAll();
    EXPECT_TRUE(running || (program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0))
        << "the program failed (status " << program.exitStatus() << ", code " << program.exitCode() << "):\n"
        << output.toStdString();
    ASSERT_TRUE(printed) << output.toStdString();
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace sulka
