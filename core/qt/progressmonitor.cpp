#include "core/qt/progressmonitor.h"
#include "core/elements/classbuilder.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include "core/elements/message.h"
#include "platform/ui.h"

namespace sulka {

namespace {

const char kUnit[] = "T_Progress";

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

SULKA_DEFINE_CLASS(TProcessMonitor, kUnit) {
  b.Class().FreedOnMainThread = true;
  b.Object<TElement, &TProcessMonitor::GetProcess, &TProcessMonitor::SetProcess>("Process");
  b.String<&TProcessMonitor::GetProcessName, &TProcessMonitor::SetProcessName>("ProcessName");
  b.String<&TProcessMonitor::GetText, &TProcessMonitor::SetText>("Text");
  b.Integer<&TProcessMonitor::GetMinProgress, &TProcessMonitor::SetMinProgress>("MinProgress");
  b.Integer<&TProcessMonitor::GetMaxProgress, &TProcessMonitor::SetMaxProgress>("MaxProgress");
  b.Integer<&TProcessMonitor::GetProgress, &TProcessMonitor::SetProgress>("Progress");
}

SULKA_DEFINE_CLASS(TProgressMonitor, kUnit) { b.Class().FreedOnMainThread = true; }

// ---------------------------------------------------------------------------
// Windows

TProcessMonitorForm::TProcessMonitorForm(QWidget* parent) : TFENRAForm(parent) {
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setObjectName("ProcessMonitorForm");
  SetCanClose(false);
  auto* client = new QWidget(this);
  setCentralWidget(client);
  setFixedSize(386, 88);

  auto* picture = new QLabel(client);
  picture->setObjectName("Image");
  picture->setGeometry(3, 5, 50, 50);
  picture->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(50, 50));

  name_ = new QLabel("Process", client);
  name_->setObjectName("LabelProcess");
  name_->setGeometry(58, 5, 313, 26);
  name_->setWordWrap(true);
  QFont bold = name_->font();
  bold.setBold(true);
  name_->setFont(bold);

  text_ = new QLabel("...", client);
  text_->setObjectName("LabelText");
  text_->setGeometry(70, 32, 309, 41);
  text_->setWordWrap(true);
  text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  gauge_ = new QProgressBar(client);
  gauge_->setObjectName("Gauge");
  gauge_->setGeometry(0, 74, 386, 14);
  gauge_->setOrientation(Qt::Horizontal);
  gauge_->setTextVisible(false);
  gauge_->setRange(0, 0);
  gauge_->setStyleSheet("QProgressBar::chunk { background-color: rgb(166, 202, 240); }");
}

void TProcessMonitorForm::closeEvent(QCloseEvent* e) {
  // Its process ends it; the user cannot.
  if (CanClose()) e->accept();
  else e->ignore();
}

TProgressMonitorForm::TProgressMonitorForm(QWidget* parent) : TFENRAForm(parent) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
  setObjectName("ProgressMonitorForm");
  setWindowTitle("Progress");
  site_ = new QWidget(this);
  setCentralWidget(site_);
  layout_ = new QVBoxLayout(site_);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  layout_->addStretch(1);
  resize(393, 80);
  if (const QScreen* screen = QApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

int TProgressMonitorForm::ClientHeight() const { return site_->height(); }

void TProgressMonitorForm::SetClientHeight(int height) {
  resize(width(), height);
  // The central widget follows at once, not only when the window is laid out.
  site_->resize(width(), height);
}

void TProgressMonitorForm::Dock(TProcessMonitorForm* form) {
  form->setParent(site_, Qt::Widget);
  layout_->addWidget(form);
  form->show();
}

// ---------------------------------------------------------------------------
// TProcessMonitor

TProcessMonitor::TProcessMonitor() : form_(new TProcessMonitorForm()) {}

void TProcessMonitor::SetProcessName(const std::string& name) {
  processName_ = name;
  if (form_) form_->NameLabel()->setText(Q(name));
}

void TProcessMonitor::SetText(const std::string& text) {
  text_ = text;
  if (form_) form_->TextLabel()->setText(Q(text));
}

void TProcessMonitor::SetMinProgress(int32_t v) {
  min_ = v;
  UpdateGauge();
}

void TProcessMonitor::SetMaxProgress(int32_t v) {
  max_ = v;
  UpdateGauge();
}

void TProcessMonitor::SetProgress(int32_t v) {
  progress_ = v;
  UpdateGauge();
}

void TProcessMonitor::SetGaugeVisible(bool v) {
  if (form_) form_->Gauge()->setVisible(v);
}

void TProcessMonitor::UpdateGauge() {
  if (!form_) return;
  QProgressBar* g = form_->Gauge();
  const int hi = std::max(min_, max_);
  g->setRange(min_, hi);
  // A gauge ignores positions outside its range; the nearest end shows.
  g->setValue(std::clamp(progress_, min_, hi));
}

void TProcessMonitor::Destroying() {
  if (TProcessMonitorForm* f = form_.data()) {
    form_ = nullptr;
    f->SetCanClose(true);
    delete f;
  }
  TTool::Destroying();
}

// ---------------------------------------------------------------------------
// TProgressMonitor

TProgressMonitor::TProgressMonitor() : form_(new TProgressMonitorForm()) {}

TProcessMonitor* TProgressMonitor::FindProcess(const TFenraMessage* msg) const {
  if (!msg) return nullptr;
  // By handle, so that a sender freed before its end message arrived still
  // finds its process.
  const int32_t sender = msg->GetSenderHandle();
  for (int i = 0; i < ToolCount(); ++i)
    if (TTool* t = GetTool(i))
      if (auto* p = t->As<TProcessMonitor>(); p && p->ProcessHandle() == sender) return p;
  return nullptr;
}

void TProgressMonitor::HandleMessage(TFenraMessage*& msg, bool& handled) {
  handled = false;
  if (!msg) return;
  const int32_t code = msg->Message;
  if (code < CodeOf(MessageCode::ProgressStart) || code > CodeOf(MessageCode::ProgressText)) {
    TTechnology::HandleMessage(msg, handled);
    return;
  }
  handled = true;
  if (code == MessageCode::ProgressStart) {
    StartProcess(msg);
    return;
  }
  if (code == MessageCode::ProgressEnd) {
    EndProcess(msg);
    return;
  }
  TProcessMonitor* p = FindProcess(msg);
  if (!p) return;
  if (code == MessageCode::ProgressPosition) {
    if (auto* pm = msg->As<TProgressMessage>()) p->SetProgress(pm->Progress);
  } else if (code == MessageCode::ProgressMaximum) {
    if (auto* pm = msg->As<TProgressMessage>()) {
      p->SetMaxProgress(std::max(pm->MaxProgress, 0));
      p->SetGaugeVisible(pm->MaxProgress > 0);
    }
  } else if (auto* tm = msg->As<TFenraTextMessage>()) {
    p->SetText(tm->Text);
  }
}

void TProgressMonitor::StartProcess(TFenraMessage* msg) {
  const auto* pm = msg->As<TProgressMessage>();
  const std::string name = pm ? pm->ProcessName : std::string();
  const int32_t min = pm ? pm->MinProgress : 0;
  const int32_t max = pm ? pm->MaxProgress : 0;

  const int32_t self = Handle();
  auto* p = new TProcessMonitor();
  // Keyed at once: an end message handled while the windows are arranged
  // below must not take the new process for one without a sender.
  p->SetProcessHandle(msg->GetSenderHandle());
  const int32_t proc = p->Handle();
  AddTool(p);
  TProgressMonitorForm* monitor = form_.data();
  TProcessMonitorForm* window = p->Form();
  if (!monitor || !window) return;
  monitor->SetClientHeight(kProcessHeight * ToolCount());
  if (monitor->isHidden()) monitor->show();
  window->move(monitor->x(), monitor->y() + monitor->height() - window->height());
  // Other messages (more progress among them) may be handled here, and may
  // free this monitor or the new process.
  MessagePump().ProcessMessages();
  if (!ElementByHandle(self) || !ElementByHandle(proc) || !p->Form() || !form_) return;
  if (min == 0 && max == 0) p->SetGaugeVisible(false);
  form_->Dock(p->Form());
  MessagePump().ProcessMessages();
  if (!ElementByHandle(self) || !ElementByHandle(proc)) return;
  p->SetProcessName(name);
  p->SetMinProgress(min);
  p->SetMaxProgress(max);
  p->SetProgress(min);
}

void TProgressMonitor::EndProcess(TFenraMessage* msg) {
  if (TProcessMonitor* p = FindProcess(msg)) FreeTool(p);
  const int remaining = ToolCount();
  if (remaining > 0) {
    if (form_) form_->SetClientHeight(kProcessHeight * remaining);
    return;
  }
  if (form_) form_->hide();
  const int32_t self = Handle();
  PostToOwners(this, MessageCode::WorkDone, nullptr);
  MessagePump().ProcessMessages();
  if (!ElementByHandle(self)) return;
  PostMessageTo(this, MessageCode::Close, this, nullptr);
}

void TProgressMonitor::ChildrenFreed() {
  // The process windows sit in the monitor window; they went first, with
  // their processes.
  if (TProgressMonitorForm* f = form_.data()) {
    form_ = nullptr;
    delete f;
  }
  TTechnology::ChildrenFreed();
}

}  // namespace sulka

#include "moc_progressmonitor.cpp"
