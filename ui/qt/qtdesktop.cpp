#include "ui/qt/qtdesktop.h"

#include <QCursor>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeDatabase>
#include <QProcess>
#include <QPointer>
#include <QScreen>
#include <QSoundEffect>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <array>

#include "core/base/paths.h"
#include "platform/ui.h"
#include "ui/qt/qtwidgets.h"

namespace sulka {

namespace {

QString DesktopQ(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

class QtDesktopImpl : public IDesktop {
 public:
  ScreenPoint MousePosition() override {
    const QPoint p = QCursor::pos();
    return {p.x(), p.y()};
  }
  ScreenPoint Size() override {
    // The far edges of all screens together: a dialog placed at the mouse
    // on a second screen stays there, and is moved back only where it would
    // leave the desktop as a whole.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {0, 0};
    const QRect all = screen->virtualGeometry();
    return {all.x() + all.width(), all.y() + all.height()};
  }
  int32_t PopupMenu(const std::vector<std::string>& items, ScreenPoint at) override {
    // On the offscreen and minimal platforms nobody could choose: no choice,
    // as a modal run nobody answers ends with its default.
    if (items.empty() || !QtWidgetFactory().Interactive()) return -1;
    QMenu menu;
    std::vector<QAction*> actions;
    actions.reserve(items.size());
    for (const std::string& item : items) actions.push_back(menu.addAction(DesktopQ(item)));
    NestedMessageRun nested;
    const QAction* chosen = menu.exec(QPoint(at.X, at.Y));
    for (size_t i = 0; i < actions.size(); ++i)
      if (actions[i] == chosen) return static_cast<int32_t>(i);
    return -1;
  }
  void Play(DesktopSound sound) override {
    QSoundEffect* effect = Effect(sound);
    // Qt plays in the background and, without an audio device, nowhere:
    // the call never waits.
    if (effect) effect->play();
  }

  // Read on first need; children of the application, so none outlives it.
  QSoundEffect* Effect(DesktopSound sound) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return nullptr;
    const size_t i = static_cast<size_t>(sound);
    if (!effects_[i] && !missing_[i]) {
      // Looked for here: Qt keeps a file it could not read as failed for
      // the rest of the run and leaves every later effect of it waiting.
      const std::string file = ResolvePath(DesktopSoundFile(sound));
      if (!QFileInfo(DesktopQ(file)).isFile()) {
        missing_[i] = true;
        return nullptr;
      }
      effects_[i] = new QSoundEffect(app);
      effects_[i]->setSource(QUrl::fromLocalFile(DesktopQ(file)));
    }
    return effects_[i];
  }
  SoundState State(DesktopSound sound) const {
    const size_t i = static_cast<size_t>(sound);
    if (missing_[i]) return SoundState::Failed;
    const QSoundEffect* effect = effects_[i];
    if (!effect) return SoundState::NotRead;
    switch (effect->status()) {
      case QSoundEffect::Ready: return SoundState::Ready;
      case QSoundEffect::Error: return SoundState::Failed;
      case QSoundEffect::Null:
      case QSoundEffect::Loading: break;
    }
    return SoundState::Reading;
  }
  void Release() {
    for (QPointer<QSoundEffect>& effect : effects_) delete effect.data();
    missing_ = {};
  }

 private:
  std::array<QPointer<QSoundEffect>, 2> effects_;
  std::array<bool, 2> missing_{};
};

QtDesktopImpl& Impl() {
  static QtDesktopImpl desktop;
  return desktop;
}

}  // namespace

IDesktop& QtDesktop() { return Impl(); }

// The desktop's own program for the file's kind (xdg-open's choice).
// Whether the desktop names a program for the file's kind. The opener
// starts its helper and answers yes even when the helper then finds none
// (saying so on standard error only), so the question is asked first; where
// it cannot be asked, opening is tried.
static bool DesktopHasProgramFor(const std::string& path) {
  const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  if (query.isEmpty()) return true;
  const QMimeType kind = QMimeDatabase().mimeTypeForFile(DesktopQ(path));
  QProcess p;
  p.start(query, {QStringLiteral("query"), QStringLiteral("default"), kind.name()});
  if (!p.waitForFinished(5000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return true;
  return !p.readAllStandardOutput().trimmed().isEmpty();
}

static bool OpenDocument(const std::string& path) {
  const bool opened = DesktopHasProgramFor(path) && QDesktopServices::openUrl(QUrl::fromLocalFile(DesktopQ(path)));
  Ui().SetStatusText((opened ? "Otevřeno: " : "Uloženo (nelze otevřít): ") + path);
  return opened;
}

ServiceSet QtDesktopServices() {
  return ServiceSet().With<DesktopService>(&Impl()).With<DocumentOpenerService>(&OpenDocument);
}

std::string DesktopSoundFile(DesktopSound sound) {
  return ExpandPath(sound == DesktopSound::Asterisk ? "sounds\\asterisk.wav" : "sounds\\exclamation.wav");
}

SoundState DesktopSoundState(DesktopSound sound) { return Impl().State(sound); }

void ReleaseDesktopSounds() { Impl().Release(); }

}  // namespace sulka
