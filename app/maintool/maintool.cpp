#include "app/maintool/maintool.h"

#include "core/elements/classbuilder.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/maintool/hooks.h"
#include "app/maintool/options.h"
#include "app/maintool/project.h"
#include "core/base/exceptions.h"
#include "core/base/fileio.h"
#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/base/refusal.h"
#include "core/commands/commandline.h"
#include "core/elements/catalogue.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "core/elements/sysreg.h"
#include "core/elements/valueelements.h"
#include "core/files/objectfile.h"
#include "core/files/objectloader.h"
#include "core/tools/world.h"
#include "exchange/block/blockelements.h"
#include "exchange/registers.h"
#include "geometry/wcs.h"
#include "platform/services.h"
#include "platform/ui.h"
#include "render/drawing/device.h"
#include "render/drawing/interpret.h"
#include "render/drawing/interpretscript.h"
#include "render/layout/print.h"
#include "render/drawing/standardscript.h"
#include "ui/interactivetool.h"
#include "geometry/printer.h"
#include "geometry/rectentity.h"
#include "render/layout/desktop.h"
#include "render/models/layerimport.h"
#include "render/models/modelbuilder.h"
#include "render/models/modelscript.h"
#include "shell/graphicform.h"
#include "shell/statistics.h"


namespace sulka {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Process-wide state

namespace {
std::vector<std::string> gArguments;
std::string gPlugInDirectory;

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(ResolvePath(path), ec);
}

std::string UpperExt(std::string_view name) {
  const size_t sep = name.find_last_of("/\\");
  const size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep)) return {};
  return AsciiUpperCase(name.substr(dot));
}

std::string ProgramFileName() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("sulka") : exe.filename().string();
}

std::string FolderOf(const std::string& fileName) {
  const size_t sep = fileName.find_last_of("/\\");
  return sep == std::string::npos ? std::string() : fileName.substr(0, sep + 1);
}

// Ends a progress on every way out of a command.
struct ProgressGuard {
  TTool* tool;
  ~ProgressGuard() { tool->EndProgress(); }
};

constexpr const char* kQuitQuestion = "Opravdu ukončit aplikaci ?";

// Runs the next of the main tool's commands held during start-up.
class HeldCommandTask : public PumpTask {
 public:
  explicit HeldCommandTask(int32_t tool) : tool_(tool) {}
  void Run() override {
    TElement* e = ElementByHandle(tool_);
    if (auto* tool = e ? e->As<TMainTool>() : nullptr) tool->RunHeldCommand();
  }

 private:
  int32_t tool_;
};

// Opens the project of the arguments, then runs the script given with it.
class DeferredStartTask : public PumpTask {
 public:
  explicit DeferredStartTask(int32_t tool) : tool_(tool) {}
  void Run() override {
    TElement* e = ElementByHandle(tool_);
    if (auto* tool = e ? e->As<TMainTool>() : nullptr) tool->RunDeferredStart();
  }

 private:
  int32_t tool_;
};

constexpr const char* kPlugInEntry = "SulkaRegisterPlugIn";
}  // namespace

const std::vector<std::string>& ProgramArguments() { return gArguments; }
void SetProgramArguments(std::vector<std::string> args) { gArguments = std::move(args); }

std::string PlugInDirectory() {
  if (!gPlugInDirectory.empty()) return gPlugInDirectory;
  return GetProgramDir() + "plugins/";
}
void SetPlugInDirectory(std::string_view folder) { gPlugInDirectory = std::string(folder); }

// ---------------------------------------------------------------------------
// Hooks and the headless main window

MainToolHooks& MainHooks() { return Services().Get<MainHooksService>(); }

namespace {
bool gBatch = false;
}
bool BatchMode() { return gBatch; }
void SetBatchMode(bool on) { gBatch = on; }

void HeadlessMainWindow::ShowMap(TElement* e) {
  shownMap = e ? HandleOf(e) : 0;
  ++mapsShown;
}

void HeadlessMainWindow::SetStatusText(std::string_view text) {
  status = std::string(text);
  statusHistory.push_back(status);
  if (echo) std::fprintf(stderr, "%s\n", status.c_str());
}

// ---------------------------------------------------------------------------
// TOldMainTool

SULKA_DEFINE_CLASS(TOldMainTool, "T_MainTool") {
  b.Class().FreedOnMainThread = true;
  b.Boolean<&TOldMainTool::NoProtocol, &TOldMainTool::NoProtocol>("NoProtocol");
  b.Object<TDevice, &TOldMainTool::GetProtocol, &TOldMainTool::SetProtocol>("Protocol").Never();
  b.Method<&TOldMainTool::ProgressEventMethod, &TOldMainTool::SetProgressEventMethod>("On_Progress_Event");
  b.Method<&TOldMainTool::SelectDirectoryEventMethod, &TOldMainTool::SetSelectDirectoryEventMethod>(
      "On_SelectDirectory_Event");
  b.Method<&TOldMainTool::SelectFileEventMethod, &TOldMainTool::SetSelectFileEventMethod>("On_SelectFile_Event");
  b.String<nullptr, &TOldMainTool::SetShowHelpTopic>("ShowHelpTopic").Never();
}

bool TOldMainTool::ShowHelpTopic(const std::string& topic) { return sulka::ShowHelpTopic(topic); }

TOldMainTool::TOldMainTool() {
  // One world per process: a second main tool joins the running one rather
  // than making a world that nothing would run or free.
  if (!World()) new TWCSWorld();
  if (TWorld* w = World()) w->SetMainTool(this);
}

std::string TOldMainTool::FindParamByExt(std::string_view ext) {
  const std::string want = AsciiUpperCase(ext);
  for (const std::string& a : gArguments)
    if (UpperExt(a) == want) return a;
  return {};
}

std::string TOldMainTool::OptionsFileName() { return ExpandPath(ChangeFileExt(ProgramFileName(), ".INI")); }

std::string TOldMainTool::GetBaseDirectory() const {
  std::string base = ExpandPath("");
  AddBackslash(base);
  return base;
}

std::string TOldMainTool::GetOptionsFileName() const {
  const std::string arg = FindParamByExt(".INI");
  if (!arg.empty() && FileExists(arg)) return arg;
  return GetBaseDirectory() + ChangeFileExt(ProgramFileName(), ".INI");
}

void TOldMainTool::ReadOptions() {
  // The print dialog keeps its own section of the same file.
  SetPrintOptionsFile(GetOptionsFileName());
  if (TElement* o = OptionsObject()) ReadOptionsFile(o, GetOptionsFileName());
}

void TOldMainTool::WriteOptions() {
  TElement* o = OptionsObject();
  if (!o) return;
  try {
    WriteOptionsFile(o, GetOptionsFileName());
  } catch (const std::exception& ex) {
    Ui().ShowError(ex.what());
  }
}

void TOldMainTool::SetStatus(std::string_view text) {
  if (window_) window_->SetStatusText(text);
}

void TOldMainTool::Terminate() {
  terminated_ = true;
  if (window_) window_->Terminate();
}

void TOldMainTool::DoIt() {}

void TOldMainTool::Close() {
  // A batch run has nobody to ask: its CLOSE() is the answer.
  if (BatchMode() ||
      Ui().MessageBox(kQuitQuestion, "", MsgKind::Confirmation, MsgButtons::YesNoCancel) == MsgResult::Yes)
    Terminate();
}

bool TOldMainTool::LoadPlugIn(const std::string& name) {
  std::error_code ec;
  fs::path folder = fs::weakly_canonical(PlugInDirectory(), ec);
  fs::path file(name);
  if (file.is_relative()) file = fs::path(PlugInDirectory()) / file;
  const fs::path canonical = fs::weakly_canonical(file, ec);
  if (ec || !fs::is_regular_file(canonical, ec)) {
    PostText(this, MessageCode::ProtocolText, "Plug-In file: " + name + " not found!");
    return false;
  }
  // Only the program's own plug-in folder: a list entry naming any other
  // place (or a link leading out of the folder) would run foreign code.
  if (canonical.parent_path() != folder) {
    PostText(this, MessageCode::ProtocolText,
             "Plug-In file: " + name + " leží mimo složku Plug-Ins " + folder.string() + "!");
    return false;
  }
  void* lib = dlopen(canonical.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* why = dlerror();
    PostText(this, MessageCode::ProtocolText,
             "Plug-In file: " + name + " nelze zavést: " + std::string(why ? why : ""));
    return false;
  }
  auto entry = reinterpret_cast<void (*)()>(dlsym(lib, kPlugInEntry));
  if (!entry) {
    PostText(this, MessageCode::ProtocolText, "Plug-In file: " + name + " nemá vstup " + kPlugInEntry + "!");
    dlclose(lib);
    return false;
  }
  try {
    entry();
  } catch (const std::exception& ex) {
    PostText(this, MessageCode::ProtocolText, "Plug-In file: " + name + ": " + ex.what());
    return false;
  }
  // The library stays loaded: its classes are in the catalogue now.
  return true;
}

void TOldMainTool::LoadPlugIns() {
  PostText(this, MessageCode::StatusText, "Inicializace Plug - Ins");
  TWorld* world = World();
  if (!world) return;
  const std::string list = ExpandPath("Plugin.FNR");
  if (FileExists(list)) {
    try {
      Owned<TLoad> loader(new TLoad());
      loader->FileName = list;
      loader->DoIt();
      if (TElement* root = loader->GetOutput()) {
        loader->SetOutput(nullptr);
        root->SetName("PLUGIN");
        world->SetNextElement(root);
      }
    } catch (const std::exception&) {
      Ui().ShowError("Chyba inicializace Plug Ins: " + list);
    }
  }
  auto* plugins = dynamic_cast<TStringListElement*>(world->FindElementByName("PLUGIN"));
  if (!plugins) return;
  const int32_t self = Handle();
  for (int i = 0; i < plugins->GetCount(); ++i) {
    std::string name = plugins->GetItemName(i);
    if (name.empty()) name = plugins->GetValue(i);
    LoadPlugIn(name);
    if (ElementByHandle(self) != this) return;
  }
}

void TOldMainTool::LoadCursors() {
  TWorld* world = World();
  if (!world) return;
  TStringListElement* cursors = world->GetSystemRegister()->GetCursors();
  if (!cursors) return;
  for (int i = 0; i < cursors->GetCount(); ++i) {
    // "NAME=file" items name the cursor the tools ask for; a bare item is
    // the file itself.
    std::string name = cursors->GetValue(i);
    if (name.empty()) name = cursors->GetItemName(i);
    const std::string path = ExpandPath(name);
    if (!FileExists(path)) {
      PostText(this, MessageCode::ProtocolText, "Cursor file: " + path + " not found");
      continue;
    }
    if (auto& load = MainHooks().loadCursor) load(i + 1, ResolvePath(path));
  }
}

void TOldMainTool::StartCompanion() {
  std::error_code ec;
  fs::current_path(GetProgramDir(), ec);
  StartProgram(GetProgramDir() + "Solvarine.exe", {World() ? World()->GetApplicExeName() : std::string(), "1"});
}

TDevice* TOldMainTool::GetProtocol() const {
  TElement* e = ElementByHandle(protocolDevice_);
  return e ? e->As<TDevice>() : nullptr;
}

void TOldMainTool::SetProtocol(TDevice* device) { protocolDevice_ = device ? HandleOf(device) : 0; }

void TOldMainTool::ShowProtocolText(TFenraMessage* msg) {
  if (NoProtocol) return;
  auto* text = dynamic_cast<TFenraTextMessage*>(msg);
  if (!text || text->Text.empty()) return;
  if (TDevice* device = GetProtocol()) device->WriteLn(text->Text);
  if (auto& hook = MainHooks().protocolLine) {
    hook(text->Text);
    return;
  }
  if (BatchMode()) std::fprintf(stderr, "%s\n", text->Text.c_str());
  // The main window's protocol pane shows it; the last lines are kept
  // besides for whoever asks.
  if (window_) window_->AddProtocolLine(text->Text);
  constexpr size_t kKeep = 2000;
  if (protocol_.size() >= kKeep) protocol_.erase(protocol_.begin(), protocol_.begin() + kKeep / 2);
  protocol_.push_back(text->Text);
}

void TOldMainTool::ForgetFinished(TFenraMessage*) {}

void TOldMainTool::HandleMessage(TFenraMessage*& msg, bool& handled) {
  TTechnology::HandleMessage(msg, handled);
  if (handled || !msg) return;
  switch (msg->Message) {
    case CodeOf(MessageCode::WorkDone): ForgetFinished(msg); break;
    case CodeOf(MessageCode::ProtocolText):
      ShowProtocolText(msg);
      handled = true;
      break;
    case CodeOf(MessageCode::ProgressStart):
    case CodeOf(MessageCode::ProgressPosition):
    case CodeOf(MessageCode::ProgressMaximum):
    case CodeOf(MessageCode::ProgressEnd):
    case CodeOf(MessageCode::ProgressText): {
      if (OnProgressEvent) {
        const int32_t code = msg->Message;
        if (code == CodeOf(MessageCode::ProgressEnd)) {
          OnProgressEvent(msg->GetSenderHandle(), code, std::string(), std::string(), 0, 0, 0);
        } else if (code == CodeOf(MessageCode::ProgressText)) {
          auto* t = dynamic_cast<TFenraTextMessage*>(msg);
          OnProgressEvent(0, 0, std::string(), t ? t->Text : std::string(), 0, 0, 0);
        } else if (auto* p = dynamic_cast<TProgressMessage*>(msg)) {
          OnProgressEvent(0, 0, p->ProcessName, std::string(), p->MinProgress, p->MaxProgress, p->Progress);
        }
      } else if (auto& hook = MainHooks().progress) {
        hook(msg);
      }
      handled = true;
      break;
    }
    case CodeOf(MessageCode::HelpScript):
      ShowHelp();
      handled = true;
      break;
    case CodeOf(MessageCode::StartSolvarine):
      StartCompanion();
      handled = true;
      break;
    default: break;
  }
}

// ---------------------------------------------------------------------------
// TMainTool: published properties

SULKA_DEFINE_CLASS(TMainTool, "T_MainTool") {
  using C = TMainTool;
  b.Object<TFENRALHCProject, &C::GetProject>("Project");
  b.Object<TOptions, &C::GetOptions, &C::SetOptions>("Options");
  b.Object<TCommandLine, &C::GetCommandLine, &C::SetCommandLine>("CommandLine");
  b.String<nullptr, &C::ExecuteScript>("ExecuteScript").Never();
  b.Object<TElement, &C::GetScriptSender, &C::SetScriptSender>("ScriptSender");
  b.String<nullptr, &C::SetProjectFromFile>("ProjectFromFile").Never();
  b.String<&C::GetText, &C::SetText>("Text");
  b.Integer<&C::GetActualAction, &C::SetActualAction>("ActualAction");
  b.Object<TTool, &C::GetEditor, &C::SetEditor>("Editor");
  b.Integer<&C::Zero, &C::IgnoreInt>("MinProgress");
  b.Integer<&C::Zero, &C::IgnoreInt>("MaxProgress");
  b.Integer<&C::Zero, &C::IgnoreInt>("Progress");
  b.Boolean<&C::False, &C::IgnoreBool>("ProgressVisible");
  b.String<&C::Empty, &C::IgnoreText>("NewImage");
  b.Boolean<&C::False, &C::IgnoreBool>("ActualActionVisible");
  b.String<&C::Empty, &C::IgnoreText>("ActualActionScript");
  b.Integer<&C::Zero, &C::IgnoreInt>("ActualActionImageIndex");
  b.String<&C::Empty, &C::IgnoreText>("ActualActionCaption");
  b.String<&C::Empty, &C::IgnoreText>("ActualActionHint");
  b.Integer<&C::Zero, &C::IgnoreInt>("ImageHeight");
  b.Integer<&C::Zero, &C::IgnoreInt>("ImageWidth");
  b.Boolean<&C::False, &C::IgnoreBool>("ShowActionCaptions");
  b.Boolean<&C::False, &C::IgnoreBool>("ProjectChanged");
  b.Integer<&C::Zero, &C::IgnoreInt>("TimeToAutoSave");
  b.Boolean<&C::False, &C::IgnoreBool>("NoAutoSave");
  b.String<&C::GetPanelText, &C::SetPanelText>("PanelText").Never();
}

void RegisterMainToolModule() {
  // The main tools are made by the program's entry, never by name.
  (void)TMainTool::StaticClass();
  RegisterOptionsModule();
  RegisterProjectModule();
  // Scripts save the data with a plain TSave: every object file written
  // passes the running main tool, whoever writes it.
  Services().Set<ObjectFileWriteGuardService>([](const std::string& path) {
    TWorld* world = World();
    if (auto* tool = world ? dynamic_cast<TMainTool*>(world->GetMainTool()) : nullptr) tool->GuardProjectWrite(path);
  });
  Services().Set<ObjectFileWrittenService>([](const std::string& path) {
    TWorld* world = World();
    if (auto* tool = world ? dynamic_cast<TMainTool*>(world->GetMainTool()) : nullptr) tool->ProjectFileWritten(path);
  });
}

void TMainTool::Destroying() {
  lock_.reset();
  options_ = nullptr;
  commandLine_ = nullptr;
  project_ = nullptr;
  TOldMainTool::Destroying();
}

TFENRALHCProject* TMainTool::GetProject() const { return project_.get(); }

TOptions* TMainTool::GetOptions() {
  if (!options_) {
    auto* o = new TOptions();
    o->SetName("Options");
    options_ = o;
    SetNextElement(o);
  }
  return options_.get();
}

void TMainTool::SetOptions(TOptions* options) {
  if (options == options_.get()) return;
  if (TOptions* old = options_.get()) {
    options_ = nullptr;
    FreeElement(old);
  }
  options_ = options;
  if (options) SetNextElement(options);
}

TElement* TMainTool::OptionsObject() { return GetOptions(); }
void TMainTool::ReplaceOptionsObject(TElement* options) { SetOptions(dynamic_cast<TOptions*>(options)); }

TCommandLine* TMainTool::GetCommandLine() {
  if (!commandLine_) {
    auto* cl = new TCommandLine();
    cl->SetName("Hlavní interpret jazyka ZOF");
    commandLine_ = cl;
    AddTool(cl);
  }
  return commandLine_.get();
}

void TMainTool::SetCommandLine(TCommandLine* cl) {
  if (cl == commandLine_.get()) return;
  if (TCommandLine* old = commandLine_.get()) {
    commandLine_ = nullptr;
    FreeTool(old);
  }
  commandLine_ = cl;
  if (cl) AddTool(cl);
}

TElement* TMainTool::GetScriptSender() const { return ElementByHandle(scriptSender_); }
void TMainTool::SetScriptSender(TElement* e) { scriptSender_ = e ? HandleOf(e) : 0; }

std::string TMainTool::GetText() const { return window_ ? window_->StatusText() : std::string(); }
void TMainTool::SetText(const std::string& text) { SetStatus(text); }
std::string TMainTool::GetPanelText() const { return window_ ? window_->PanelText() : std::string(); }
void TMainTool::SetPanelText(const std::string& line) {
  if (window_) window_->AddPanelLine(line);
}

void TMainTool::SetEditor(TTool* editor) {
  if (editor) AddTool(editor);
}

void TMainTool::ExecuteScript(const std::string& name) {
  if (name.empty()) return;
  // Windows ask for their scripts as "$SCRIPT\name": the script folder.
  std::string fileName = name;
  if (fileName.size() > 8 && fileName.compare(0, 7, "$SCRIPT") == 0 && (fileName[7] == '\\' || fileName[7] == '/'))
    fileName = ScriptFolder() + fileName.substr(8);
  lastResults_.clear();
  lastErrors_ = 0;
  {
    // One box for the errors of the whole run, and a count for callers
    // that judge the run (batch use).
    ReportScope reports;
    Owned<TCommandLine> cl(new TCommandLine());
    cl->SetScriptFile(ExpandPath(fileName));
    const int32_t handle = cl->Handle();
    cl->DoIt();
    if (ElementByHandle(handle) == cl.get()) lastResults_ = cl->Results();
    else cl.release();  // the script freed its own interpreter
    // Warnings and notes tell the user something; only errors fail a run.
    lastErrors_ = size_t(std::count_if(reports.Reports().begin(), reports.Reports().end(),
                                       [](const ReportItem& r) { return r.kind == MsgKind::Error; }));
  }
  MessagePump().ProcessMessages();
}

std::string TMainTool::ScriptFolder() {
  std::string dir = ExpandPath(GetOptions()->ScriptDirectory);
  AddBackslash(dir);
  return dir;
}

// ---------------------------------------------------------------------------
// Start-up and quit

void TMainTool::DoIt() {
  starting_ = true;
  std::error_code ec;
  GetOptions()->DataDirectory = fs::current_path(ec).string();
  PrepareOptions();
  window_ = CreateMainWindow(MainWindowSetup{this, GetOptionsFileName()});
  if (!window_) {
    auto w = std::make_unique<HeadlessMainWindow>();
    w->echo = BatchMode();
    window_ = std::move(w);
  }
  AfterMainForm();
  InitScripts();
  LoadPlugIns();
  LoadCursors();
  MessagePump().ProcessMessages();
  titlePrefix_ = window_->Caption() + "- ";
  SetStatus("Inicializace O.K.");
  window_->SetScriptFolder(GetOptions()->ScriptDirectory);
  starting_ = false;
  // What the start script asked for runs on the finished start-up: the
  // model, the register (symbols, cursors) and the title are in place.
  if (!held_.empty()) MessagePump().Post(std::make_unique<HeldCommandTask>(Handle()));
  // The script given after a project: that project opens, then it runs.
  if (!deferredStart_.empty()) {
    MessagePump().Post(std::make_unique<DeferredStartTask>(Handle()));
    return;
  }
  // A project named on the command line with no start script to open it
  // opens as a start script would open it.
  if (!startRan_ && GetOptions()->StartScript.empty() && !ProgramArguments().empty() &&
      UpperExt(ProgramArguments().front()) == ".FPR")
    PostMessageTo(this, MessageCode::ChooseStartProject, this, nullptr);
}

void TMainTool::RunHeldCommand() {
  if (held_.empty()) return;
  HeldCommand c = std::move(held_.front());
  held_.erase(held_.begin());
  TElement* sender = ElementByHandle(c.sender);
  TFenraMessage* msg = c.isText ? new TFenraTextMessage(c.code, sender, this, c.text)
                                : new TFenraMessage(c.code, sender, this, ElementByHandle(c.data));
  const int32_t self = Handle();
  bool handled = false;
  try {
    HandleMessage(msg, handled);
  } catch (const std::exception& ex) {
    // What the message loop would have said of a failing command.
    Ui().ShowError(std::string("World Level Error :") + ex.what());
  }
  if (msg) msg->Free();
  // The next only now: a command that lets messages run (opening a
  // project) is over before the next one begins.
  if (ElementByHandle(self) == this && !held_.empty())
    MessagePump().Post(std::make_unique<HeldCommandTask>(self));
}

void TMainTool::InitScripts() {
  SetStatus("Kontrola Parametrů");
  const std::string start = FindParamByExt(".ZOF");
  if (!start.empty() && FileExists(start)) {
    // The argument was found from the current folder; the run must read
    // that same file, not one of the name in the base folder.
    std::error_code ec;
    const fs::path absolute = fs::absolute(ResolvePath(start), ec);
    const std::string script = ec ? start : absolute.string();
    // A script given with a project works on that project's data: it runs
    // once the project is open, after the start-up.
    if (!ProgramArguments().empty() && UpperExt(ProgramArguments().front()) == ".FPR") deferredStart_ = script;
    else RunStartScript(script);
  } else {
    ExecuteScript(GetOptions()->StartScript);
  }
  const std::string folder = ScriptFolder();
  SetStatus("Inicializace registru FENRA");
  for (const char* name : {"SysReg.Zof", "Model.Zof"}) {
    const std::string path = folder + name;
    if (FileExists(path)) ExecuteScript(path);
    else Ui().ShowError(std::string("Nelze nalézt soubor ") + path);
  }
}

void TMainTool::RunDeferredStart() {
  if (deferredStart_.empty()) return;
  const std::string script = std::exchange(deferredStart_, std::string());
  const int32_t self = Handle();
  ChooseStartProject();
  if (ElementByHandle(self) != this) return;
  RunStartScript(script);
  // The map was drawn when the project opened; what the script changed in
  // the data (the colours of a colouring script) shows only when drawn anew.
  if (ElementByHandle(self) == this) ShowData();
}

void TMainTool::RunStartScript(const std::string& script) {
  ExecuteScript(script);
  startRan_ = true;
  startErrors_ = lastErrors_;
  startResults_ = lastResults_;
}

void TMainTool::ShowHelp() { ExecuteScript(GetOptions()->HelpScript); }

void TMainTool::Close() {
  if (!CanClose()) return;
  WriteOptions();
  // A batch run has nobody to ask: its CLOSE() is the answer, and quitting
  // saves nothing (a script that wants its changes kept saves them).
  if (BatchMode()) {
    if (TFENRALHCProject* p = GetProject(); p && p->GetModified())
      Ui().MessageBox("Projekt \"" + p->GetName() + "\" obsahuje neuložené změny; dávkový běh je při ukončení neukládá.",
                      "", MsgKind::Warning, MsgButtons::Ok);
  } else if (Ui().MessageBox(kQuitQuestion, "", MsgKind::Confirmation, MsgButtons::YesNoCancel) != MsgResult::Yes ||
             !MayDropProject()) {
    return;
  }
  AppendToLog(true);
  MessagePump().ProcessMessages();
  Terminate();
}

bool TMainTool::Confirm(const std::string& caption, const std::string& text) {
  if (auto& hook = MainHooks().confirm) return hook(caption, text);
  return Ui().Ask(text, caption) == MsgResult::Yes;
}

bool TMainTool::MayDropProject() {
  TFENRALHCProject* p = GetProject();
  if (!p || !p->GetModified()) return true;
  // A save would only be refused: the planner drops the changes or stays.
  if (readOnly_)
    return Ui().MessageBox("Projekt \"" + p->GetName() + "\" je otevřen jen pro čtení: jeho neuložené změny nelze uložit. Zahodit je?",
                           "?", MsgKind::Confirmation, MsgButtons::YesNo) == MsgResult::Yes;
  const MsgResult r = Ui().MessageBox("Projekt \"" + p->GetName() + "\" obsahuje neuložené změny. Uložit je?", "?",
                                      MsgKind::Confirmation, MsgButtons::YesNoCancel);
  if (r == MsgResult::Yes) return SaveProject();
  return r == MsgResult::No;
}

bool TMainTool::SaveProject() {
  TFENRALHCProject* p = GetProject();
  if (!p) return false;
  // The project file keeps the flag: it is cleared before the project is
  // written, so a saved project opens unmodified, and comes back when the
  // save fails. The data go first: a project file that says "saved" never
  // stands beside data that were not.
  const bool modified = p->GetModified();
  const bool exported = p->LastChangesExported;
  try {
    if (TElement* data = World()->GetObjectModel()->FindElementByName("DATA")) {
      Owned<TSave> save(new TSave());
      save->FileName = p->GetDataFileName();
      save->SetInput(data);
      save->DoIt();
    }
    p->SetModified(false);
    if (!projectFile_.empty()) {
      Owned<TSave> save(new TSave());
      save->FileName = projectFile_;
      save->SetInput(p);
      save->DoIt();
      SaveThematicMaps();
    }
  } catch (const std::exception& ex) {
    p->SetModified(modified);
    p->LastChangesExported = exported;
    Ui().ShowError(std::string("Projekt nelze uložit: ") + ex.what());
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Daily log

std::string TMainTool::DailyLogName() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return ExpandPath(fmt::format("QAR{:02}{:02}{:02}.log", tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday));
}

namespace {

TStatLayerInfos* FirstStatistics(TEntity* model) {
  if (!model) return nullptr;
  for (TElement* c : model->Children())
    if (auto* s = c ? c->As<TStatLayerInfos>() : nullptr) return s;
  return nullptr;
}

}  // namespace

void TMainTool::AppendProjectStatistics(std::vector<std::string>& lines) {
  TFENRALHCProject* p = GetProject();
  if (!p) return;
  lines.push_back(" Project: " + p->GetName());
  TEntity* model = World() ? World()->GetObjectModel() : nullptr;
  TStatLayerInfos* infos = FirstStatistics(model);
  if (!infos) return;
  UpdateStatLayerInfos(infos, StatisticsLayers(model->FindElementByName("DATA")));
  for (std::string& line : StatisticsLogLines(infos, p->GetModified())) lines.push_back(std::move(line));
}

void TMainTool::LogSwitchedOn() {
  if (GetProject() && World() && !FirstStatistics(World()->GetObjectModel())) TakeStatistics();
}

void TMainTool::TakeStatistics() {
  if (!GetOptions()->LOG || !World()) return;
  TEntity* model = World()->GetObjectModel();
  while (TStatLayerInfos* old = FirstStatistics(model)) model->FreeElement(old);
  auto* infos = new TStatLayerInfos();
  infos->SetName("STAT");
  model->SetNextElement(infos);
  FillStatLayerInfos(infos, StatisticsLayers(model->FindElementByName("DATA")));
}

void TMainTool::AppendToLog(bool endLine) {
  if (!GetOptions()->LOG) return;
  const std::string path = DailyLogName();
  std::string bytes;
  std::vector<std::string> lines;
  if (ReadFileBytes(ResolvePath(path), bytes)) lines = SplitLines(Cp1250ToUtf8(bytes));
  AppendProjectStatistics(lines);
  if (endLine) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    lines.push_back(fmt::format("*QAR END   {}.{}.{} {}:{:02}:{:02}", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900,
                                tm.tm_hour, tm.tm_min, tm.tm_sec));
    lines.push_back(std::string(32, '*'));
  }
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  try {
    ReplaceFileContents(ResolvePath(path), Utf8ToCp1250(out));
  } catch (const std::exception& ex) {
    PostText(this, MessageCode::ProtocolText, ex.what());
  }
}

// ---------------------------------------------------------------------------
// Projects

void TMainTool::SetProject(TFENRALHCProject* project) {
  if (TFENRALHCProject* old = project_.get(); old && old != project) {
    project_ = nullptr;
    FreeElement(old);
  }
  if (project != project_.get()) {
    unreadDataFile_.clear();
    // The stamp was the old project's; its lock goes when the command
    // that replaces it puts the new one in its place.
    readOnly_ = false;
    stampedDataFile_.clear();
  }
  if (!project) CurrentPrintDocument() = {};
  project_ = project;
  if (project && IndexOf(project) < 0) SetNextElement(project);
  ShowCaption();
}

void TMainTool::ShowCaption() {
  TFENRALHCProject* project = GetProject();
  if (window_ && project)
    window_->SetCaption(titlePrefix_ + project->GetName() + (readOnly_ ? " (jen pro čtení)" : ""));
}

void TMainTool::StampDataFile() {
  TFENRALHCProject* project = GetProject();
  stampedDataFile_ = project ? project->GetDataFileName() : std::string();
  dataStamp_ = stampedDataFile_.empty() ? FileStamp{} : StampOf(stampedDataFile_);
}

namespace {

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ea, eb;
  const fs::path pa = fs::weakly_canonical(fs::path(ResolvePath(a)), ea);
  const fs::path pb = fs::weakly_canonical(fs::path(ResolvePath(b)), eb);
  return !ea && !eb && pa == pb;
}

// Another running program holds the project: the user hears who, and
// whether the project opens read-only (a batch run opens it so, saying
// it); false when it is not to be opened.
bool OpenHeldProjectReadOnly(const std::string& fileName, const ProjectLock::Holder& holder) {
  const std::string text = "Projekt " + fileName + " má otevřený jiný běžící program Sulka (počítač " + holder.host +
                           ", proces " + std::to_string(holder.pid) +
                           "). Kdyby ho ukládaly oba, jeden by přepsal, co uložil druhý.";
  if (BatchMode()) {
    Ui().ShowMessage(text + " Projekt se otevírá jen pro čtení.");
    return true;
  }
  return Ui().MessageBox(text + " Otevřít ho jen pro čtení?", "Otevřít projekt", MsgKind::Confirmation,
                         MsgButtons::YesNo) == MsgResult::Yes;
}

}  // namespace

void TMainTool::GuardProjectWrite(const std::string& path) {
  if (TFENRALHCProject* p = GetProject(); p && readOnly_) {
    const std::string maps = projectFile_.empty() ? std::string() : ChangeFileExt(projectFile_, ".FMP");
    for (const std::string& own : {p->GetDataFileName(), projectFile_, maps})
      if (!own.empty() && SameFile(own, path))
        throw ERefusal("Projekt " + p->GetName() +
                       " je otevřen jen pro čtení, protože ho má otevřený jiný běžící program Sulka: soubor " + path +
                       " se nepřepíše.");
  }
  if (!stampedDataFile_.empty() && SameFile(stampedDataFile_, path) && StampOf(path) != dataStamp_) {
    const std::string text = "Datový soubor " + path +
                             " se od načtení změnil: uložil ho jiný program nebo jiná kopie programu Sulka. "
                             "Přepsáním by se ztratilo, co do něj uložili.";
    if (BatchMode())
      throw ERefusal(text + " Dávkový běh ho nepřepisuje: data se neuložila.");
    if (Ui().MessageBox(text + " Přesto ho přepsat?", "Uložit projekt", MsgKind::Confirmation, MsgButtons::YesNo) !=
        MsgResult::Yes)
      throw ERefusal("Data se neuložila: datový soubor " + path + " se od načtení změnil a zůstává, jak je.");
  }
  KeepUnreadDataFile(path);
}

void TMainTool::ProjectFileWritten(const std::string& path) {
  if (!stampedDataFile_.empty() && SameFile(stampedDataFile_, path)) dataStamp_ = StampOf(stampedDataFile_);
}

void TMainTool::NewProject() {
  if (!MayDropProject()) return;
  TOptions* options = GetOptions();
  NewProjectAnswer answer;
  if (auto& dialog = MainHooks().newProject) answer = dialog("Nový projekt", options->GetProjectDirectory());
  Owned<TFENRALHCProject> project(answer.Project);
  if (answer.Result != 1 || !project) return;
  AppendToLog(false);
  std::string folder = answer.ProjectDirectory;
  std::error_code ec;
  if (!fs::is_directory(ResolvePath(folder), ec)) {
    Ui().ShowError("Složka projektu \"" + folder + "\" neexistuje!");
    return;
  }
  const std::string component = ProjectFileComponent(project->GetName());
  if (component.empty()) {
    Ui().ShowError("Projekt musí mít jméno, které může být jménem souboru.");
    return;
  }
  // The name also names the project's data file and is checked when the
  // project is opened again: it keeps the form its file name has.
  if (component != project->GetName()) project->SetName(component);
  AddBackslash(folder);
  const std::string fileName = folder + component + ".FPR";
  if (FileExists(fileName) &&
      Ui().Ask("Projekt " + fileName + " již existuje. Přepsat ho?", "Nový projekt") != MsgResult::Yes)
    return;
  // The project this program holds keeps its lock.
  const bool held = lock_ && lock_->Path() == ProjectLock::PathFor(fileName);
  auto lock = std::make_unique<ProjectLock>();
  if (ProjectLock::Holder holder; !held && !lock->Take(fileName, holder)) {
    Ui().ShowError("Projekt " + fileName + " nelze přepsat: má ho otevřený jiný běžící program Sulka (počítač " +
                   holder.host + ", proces " + std::to_string(holder.pid) + ").");
    return;
  }
  try {
    Owned<TSave> save(new TSave());
    save->FileName = fileName;
    save->SetInput(project.get());
    save->DoIt();
  } catch (const std::exception& ex) {
    Ui().ShowError(std::string("Projekt nelze uložit: ") + ex.what());
    return;
  }
  const std::string name = project->GetName();
  const std::vector<int32_t> windows = WindowsShowingData();
  StartProgress("Tvorba nového projektu: " + name, 0, 0);
  ProgressGuard progress{this};
  // The new project's own map file, never the previous project's: a new
  // project starts from the standard maps.
  RebuildObjectModel(fileName);
  SetProject(project.release());
  if (!held) lock_ = std::move(lock);
  projectFile_ = fileName;
  options->ProjectFile = fileName;
  StampDataFile();
  if (TElement* projection = World()->GetSystemRegister()->FindElementByName("Projection"))
    World()->GetSystemRegister()->FreeElement(projection);
  ExecuteScript("QAR\\ProjectionInfoModel.ZOF");
  if (Confirm("Nový projekt", "Byl vytvořen nový projekt s názvem " + name +
                                  ". Dosud neobsahuje žádná data - přejete si je importovat z Mavelu?"))
    PostMessageTo(this, MessageCode::Import, this, nullptr);
  TakeStatistics();
  FollowData(windows);
  ShowData();
}

void TMainTool::OpenProjectDialog() {
  if (window_) {
    const std::string chosen =
        window_->ChooseProjectFile(GetOptions()->GetProjectDirectory(), "Projekty FENRA (*.FPR)|*.fpr");
    if (!chosen.empty()) OpenProjectFile(chosen);
  }
}

void TMainTool::OpenProjectFile(const std::string& fileName) {
  if (!FileExists(fileName)) {
    Ui().ShowError("Projektový soubor " + fileName + " asi umřel!!!");
    return;
  }
  TOptions* options = GetOptions();
  if (fileName == options->ProjectFile && GetProject()) return;
  if (!MayDropProject()) return;
  // Reopening the project this program holds keeps its lock.
  const bool held = lock_ && lock_->Path() == ProjectLock::PathFor(fileName);
  auto lock = std::make_unique<ProjectLock>();
  bool readOnly = false;
  if (ProjectLock::Holder holder; !held && !lock->Take(fileName, holder)) {
    if (!OpenHeldProjectReadOnly(fileName, holder)) return;
    readOnly = true;
  }
  const std::vector<int32_t> windows = WindowsShowingData();
  StartProgress("Otevírání projektu: " + fileName, 0, 0);
  ProgressGuard progress{this};
  ProgressText("Čtení projektového souboru ...");
  MessagePump().ProcessMessages();
  Owned<TElement> root;
  {
    Owned<TLoad> loader(new TLoad());
    loader->FileName = fileName;
    loader->DoIt();
    root.reset(loader->GetOutput());
    loader->SetOutput(nullptr);
  }
  auto* project = dynamic_cast<TFENRALHCProject*>(root.get());
  if (!project) throw Exception("Soubor " + fileName + " neobsahuje projekt.");
  // The data file and its backups are named after the project: a name that
  // is not one file-name component would put them outside the project folder.
  if (!IsProjectFileComponent(project->GetName())) {
    Ui().ShowError("Projekt má neplatné jméno \"" + project->GetName() + "\".");
    return;
  }
  root.release();
  SetProject(project);
  if (!held) lock_ = std::move(lock);
  readOnly_ = readOnly;
  ShowCaption();
  projectFile_ = fileName;
  options->ProjectFile = fileName;
  RebuildObjectModel(fileName);
  if (!GetProject()) return;
  // By its full name: a relative folder would later be taken from the
  // program's folder, not from where the project file was named.
  std::error_code absError;
  const fs::path projectPath = fs::absolute(ResolvePath(fileName), absError);
  project->DataDirectory = FolderOf(absError ? ResolvePath(fileName) : projectPath.lexically_normal().string());
  // Its prints are called after it and go beside it unless the user says
  // otherwise.
  std::string folder = project->DataDirectory;
  CurrentPrintDocument() = {project->GetName() + " – mapa", IncludeBackslash(folder) + project->GetName() + ".pdf"};
  // The data file as it is read: a save finds out whether someone else
  // wrote it since.
  StampDataFile();
  if (project->GetDataFileExists()) ReadProjectData();
  else Ui().ShowMessage("Projekt: \"" + project->GetName() + "\"neobsahuje dosud žádná data !");
  FollowData(windows);
  ShowData();
}

std::vector<int32_t> TMainTool::WindowsShowingData() const {
  std::vector<int32_t> windows;
  TWorld* world = World();
  TElement* data = world ? world->GetObjectModel()->FindElementByName("DATA") : nullptr;
  if (!data) return windows;
  // Map windows stand in the world (scripts make them there), view windows
  // among the main tool's tools; both wrap their input in an envelope.
  auto consider = [&](TElement* e) {
    auto* t = e ? e->As<TTool>() : nullptr;
    if (!t || !(t->Is<TGraphicForm>() || t->Is<TFormToolManager>())) return;
    TElement* input = t->GetInput();
    TEntity* envelope = input ? input->AsEntity() : nullptr;
    if (input == data || (envelope && envelope->IndexOf(data) >= 0)) windows.push_back(HandleOf(t));
  };
  for (TElement* e : world->Children()) consider(e);
  for (int i = 0; i < ToolCount(); ++i) consider(GetTool(i));
  return windows;
}

void TMainTool::FollowData(const std::vector<int32_t>& windows) {
  TWorld* world = World();
  TElement* data = world ? world->GetObjectModel()->FindElementByName("DATA") : nullptr;
  for (int32_t handle : windows) {
    TElement* e = ElementByHandle(handle);
    auto* t = e ? e->As<TTool>() : nullptr;
    if (!t) continue;
    // The new input is fitted as it is taken; the old data go with the
    // old envelope.
    t->SetInput(data);
    if (ElementByHandle(handle) == t) PostMessageTo(this, MessageCode::RedrawRestart, t, nullptr);
  }
}

void TMainTool::ShowData() {
  if (window_ && World()) window_->ShowMap(World()->GetObjectModel()->FindElementByName("DATA"));
}

// The thematic maps find the project's layers again: after the model is
// rebuilt and whenever the data are replaced.
void TMainTool::ResetThematicMaps() {
  if (TElement* maps = ThematicMaps()) maps->SetPropertyBoolean("Reset", true);
}

TElement* TMainTool::ThematicMaps() {
  TWorld* world = World();
  TElement* maps = world ? world->GetObjectModel()->FindElementByName("MAPS") : nullptr;
  if (!maps) return nullptr;
  const TFenraClass* thematic = ElementClasses()->FindClass("TThematicMaps");
  if (thematic && thematic->ElementClassRef() && maps->InheritsFrom(*thematic->ElementClassRef())) return maps;
  return nullptr;
}

void TMainTool::SaveThematicMaps() {
  TElement* maps = ThematicMaps();
  if (!maps || projectFile_.empty()) return;
  // A reset first: the boxes of the maps follow what their layers hold now
  // (a line drawn since the last reset widens its layer). The layers belong
  // to the data file, so the maps are emptied for the write and find their
  // layers again afterwards, also when the write fails.
  maps->SetPropertyBoolean("Reset", true);
  maps->SetPropertyBoolean("ClearIt", true);
  try {
    Owned<TSave> save(new TSave());
    save->FileName = ChangeFileExt(projectFile_, ".FMP");
    save->SetInput(maps);
    save->DoIt();
  } catch (...) {
    maps->SetPropertyBoolean("Reset", true);
    throw;
  }
  maps->SetPropertyBoolean("Reset", true);
}

void TMainTool::RebuildObjectModel(const std::string& mapsProjectFile) {
  TWorld* world = World();
  if (!world) return;
  ProgressText("Rušení stávajícího modelu...");
  MessagePump().ProcessMessages();
  world->SetObjectModel(nullptr);
  ProgressText("Vytváření struktury nového  modelu...");
  MessagePump().ProcessMessages();
  ExecuteScript(ScriptFolder() + "Model.Zof");
  TObjectModel* model = world->GetObjectModel();
  if (TElement* maps = model->FindElementByName("MAPS")) model->FreeElement(maps);
  const std::string mapFile = mapsProjectFile.empty() ? std::string() : ChangeFileExt(mapsProjectFile, ".FMP");
  bool mapsRead = false;
  if (!mapFile.empty() && FileExists(mapFile)) {
    Owned<TLoad> loader(new TLoad());
    loader->FileName = mapFile;
    try {
      loader->DoIt();
      if (TElement* root = loader->GetOutput()) {
        loader->SetOutput(nullptr);
        model->SetNextElement(root);
        mapsRead = true;
      }
    } catch (const std::exception& ex) {
      // A damaged map file costs the project its own maps, not its opening.
      Ui().ShowError("Mapový soubor " + mapFile + " nelze načíst, použijí se standardní mapy: " + ex.what());
    }
  }
  if (!mapsRead) ExecuteScript("QAR\\Maps.ZOF");
  ResetThematicMaps();
  ProgressText("Struktura nového modelu zdárně vytvořena");
  if (TElement* kinds = model->FindElementByName("Znacky_DBF")) model->FreeElement(kinds);
  const std::string kindsFile = ExpandPath("QAR\\Zn.fnr");
  if (FileExists(kindsFile)) {
    Owned<TLoad> loader(new TLoad());
    loader->FileName = kindsFile;
    try {
      loader->DoIt();
      if (TElement* root = loader->GetOutput()) {
        loader->SetOutput(nullptr);
        world->GetObjectModel()->SetNextElement(root);
      }
    } catch (const std::exception& ex) {
      Ui().ShowError(ex.what());
    }
  } else {
    Ui().ShowError("Soubor druhů " + kindsFile + " neexistuje! (což je asi chyba)");
  }
  MessagePump().ProcessMessages();
}

namespace {
// The title of the questions after a failed load: what happened, not "?".
constexpr const char* kLoadErrorCaption = "Chyba při načítání projektu";

// Reads a data file; the loaded root (owned by the caller) or nil when the
// load failed.
Owned<TElement> LoadData(const std::string& fileName, TElement* model, bool offerContainer,
                         const std::function<bool(const std::string&, const std::string&)>& confirm,
                         bool& restore) {
  Owned<TLoad> loader(new TLoad());
  loader->FileName = fileName;
  try {
    loader->DoIt();
    Owned<TElement> root(loader->GetOutput());
    loader->SetOutput(nullptr);
    return root;
  } catch (...) {
    // The failure is told below: the user is offered the backup, or the caller says the file is damaged.
  }
  if (!offerContainer) return {};
  restore = confirm(kLoadErrorCaption,
                    "Při načítání dat Projektu došlo k Chybě, přejete si obnovu ze záložní souboru?(ANO) "
                    "Osobně bych doporučoval ukončit aplikaci a zkusit načtení znovu (NE,STORNO)");
  if (!restore && confirm(kLoadErrorCaption, "Odložit Container do ObjectModel? (nevíte-li očem je řeč, volte NE!)")) {
    // What a failed load read is dropped by the loader (its links cannot be
    // trusted); what is left of it is handed over as it stands.
    if (TQuickEntity* c = loader->GetContainer()) {
      auto* kept = new TOwnerEntity();
      kept->SetName("Container");
      while (c->GetCount() > 0) {
        TElement* e = c->GetElement(0);
        c->SetElementToRemove(e);
        if (e->GetOwnersCount() == 0) kept->SetNextElement(e);
      }
      model->AsEntity()->SetNextElement(kept);
    }
  }
  return {};
}

// The registers that tie block features to their block folder, and so to
// the attribute tables there, are not part of the data file: the features
// of each layer read from a block are filed again under the folder its
// layer names. A relative folder lies beside the project file, so a project
// moved together with its block keeps its attributes whatever the working
// folder; the layers keep their stored names.
void RegisterBlockFeatures(TElement* data, const std::string& projectFolder) {
  TEntity* root = data ? data->AsEntity() : nullptr;
  if (!root) return;
  TRegister* reg = nullptr;
  for (TElement* e : root->Children()) {
    auto* layer = e ? e->As<TInterpretLayer>() : nullptr;
    if (!layer || layer->Path.empty()) continue;
    std::string folder = layer->Path;
    if (IsRelativePath(folder) && !projectFolder.empty()) folder = ExpandPathFrom(projectFolder, folder);
    std::error_code ec;
    const fs::path full = fs::absolute(ResolvePath(folder), ec);
    if (!ec) folder = full.lexically_normal().string();
    TBlockRegister* block = nullptr;
    std::vector<TElement*> todo{layer};
    while (!todo.empty()) {
      TElement* x = todo.back();
      todo.pop_back();
      if (auto* feature = x->As<TMaveLElement>()) {
        if (feature->GetObjectRegister()) continue;
        if (!reg) reg = FindObjectModelRegister(true);
        if (!block && reg) block = reg->GetBlockRegister(folder, TMavelBlockRegister::StaticClass().Name);
        if (!block) return;
        block->RegisterElement(feature);
        continue;
      }
      if (TEntity* en = x->AsEntity())
        for (TElement* c : en->Children()) todo.push_back(c);
    }
  }
}
}  // namespace

void TMainTool::ReadProjectData() {
  TFENRALHCProject* project = GetProject();
  TWorld* world = World();
  if (!project || !world) return;
  const int32_t projectHandle = project->Handle();
  ProgressText("Čtení datového souboru ...");
  MessagePump().ProcessMessages();
  auto confirm = [this](const std::string& caption, const std::string& text) { return Confirm(caption, text); };
  const std::string dataFile = project->GetDataFileName();
  bool restore = false;
  // Until a read succeeds, the data in memory are not what the data file
  // holds: a save must not put them in its place unasked.
  unreadDataFile_ = dataFile;
  auto takeData = [this, world](Owned<TElement> root) {
    TObjectModel* model = world->GetObjectModel();
    if (TElement* old = model->FindElementByName("DATA")) model->FreeElement(old);
    TElement* data = root.release();
    world->GetObjectModel()->SetNextElement(data);
    RegisterBlockFeatures(data, GetProject() ? GetProject()->DataDirectory : std::string());
    unreadDataFile_.clear();
    ResetThematicMaps();
    // The statistics count from the data as read: opening a project
    // rebuilt the object model, so statistics taken before are gone.
    TakeStatistics();
  };
  if (Owned<TElement> root = LoadData(dataFile, world->GetObjectModel(), true, confirm, restore)) {
    takeData(std::move(root));
    return;
  }
  if (!restore || ElementByHandle(projectHandle) != project) return;
  const std::string backup = ChangeFileExt(dataFile, ".FN_");
  const std::string temp = ChangeFileExt(dataFile, ".FN1");
  if (!FileExists(backup)) {
    Ui().ShowError("Je to smutné, ale záložní soubor neexistuje! Bůh žehnej GISu.");
    return;
  }
  std::error_code ec;
  if (fs::exists(ResolvePath(temp), ec) && !fs::remove(ResolvePath(temp), ec)) {
    Ui().ShowError("Soubor " + temp + " nelze smazat: " + ec.message() + ". Soubory zůstaly beze změny.");
    return;
  }
  if (std::string why = SwapDataAndBackup(dataFile, backup, temp); !why.empty()) {
    Ui().ShowError(why + ". Soubory zůstaly beze změny.");
    return;
  }
  ProgressText("Čtení záložního datového souboru ...");
  MessagePump().ProcessMessages();
  bool unused = false;
  if (Owned<TElement> root = LoadData(dataFile, world->GetObjectModel(), false, confirm, unused)) {
    takeData(std::move(root));
    return;
  }
  Confirm("?",
          "I při načítání dat Projektu ze zálohy došlo k Chybě, soubory budou vráceny do původního stavu bez "
          "ohledu na Vaši odpověď. Obraťte se s důvěrou na autory programu, naděje umírá poslední.");
  if (std::string why = SwapDataAndBackup(dataFile, backup, temp); !why.empty())
    Ui().ShowError(why + ". Datový soubor je nyní pod jménem " + temp + ".");
}

void TMainTool::KeepUnreadDataFile(const std::string& path) {
  if (unreadDataFile_.empty()) return;
  std::error_code ec;
  const fs::path unread = ResolvePath(unreadDataFile_);
  // Only the file itself, by whatever name it is reached; a data file gone
  // since holds nothing to keep.
  if (!fs::equivalent(unread, fs::path(path), ec)) return;
  const std::string backup = ChangeFileExt(unreadDataFile_, ".FN_");
  if (FileExists(backup))
    throw Exception("Data nelze uložit do souboru " + unreadDataFile_ +
                    ": při otevření projektu se ho nepodařilo načíst a uložení by ho nahradilo tím, co se z něj "
                    "nenačetlo. Záložní soubor " + backup +
                    " už existuje, takže poškozený soubor nelze uschovat jako zálohu. Uschovejte jeden z nich "
                    "jinam a uložte znovu.");
  // A copy, so that the data file stays as it is should the save fail.
  {
    std::ifstream in(unread, std::ios::binary);
    AtomicFile out(ResolvePath(backup));
    std::vector<char> buffer(1 << 20);
    while (in) {
      in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      if (in.gcount() > 0) out.Write(buffer.data(), static_cast<size_t>(in.gcount()));
    }
    if (in.bad() || !in.eof())
      throw Exception("Data nelze uložit: soubor " + unreadDataFile_ + " nelze uschovat jako zálohu " + backup + ".");
    out.Commit();
  }
  const std::string kept = unreadDataFile_;
  unreadDataFile_.clear();
  Ui().ShowMessage("Datový soubor " + kept +
                   " se při otevření projektu nepodařilo načíst. Jeho původní obsah je uschován jako záloha " + backup +
                   " a do datového souboru se zapíší ukládaná data.");
}

void TMainTool::ChooseStartProject() {
  TOptions* options = GetOptions();
  if (!ProgramArguments().empty()) {
    // A relative argument names a file in the folder the program was
    // started from, not in the program's base folder.
    const std::string& argument = ProgramArguments().front();
    std::error_code ec;
    const fs::path absolute = fs::absolute(ResolvePath(argument), ec);
    OpenProjectFile(ec ? argument : absolute.string());
  } else if (!options->DontViewProjectIntroDialog) {
    ProjectIntroAnswer answer{0, options->DontViewProjectIntroDialog, options->AutoOpenLastProject};
    if (auto& dialog = MainHooks().projectIntro)
      answer = dialog(options->ProjectFile, options->DontViewProjectIntroDialog, options->AutoOpenLastProject);
    if (answer.Result == 4) PostMessageTo(this, MessageCode::NewProject, this, nullptr);
    else if (answer.Result == 5) PostMessageTo(this, MessageCode::OpenProject, this, nullptr);
    else if (answer.Result == 6) OpenProjectFile(options->ProjectFile);
    options->DontViewProjectIntroDialog = answer.DontViewDialog;
    options->AutoOpenLastProject = answer.AutoLastProject;
  } else if (options->AutoOpenLastProject) {
    OpenProjectFile(options->ProjectFile);
  }
}

namespace {

// "přidána 1 vrstva", "přidány 3 vrstvy", "přidáno 5 vrstev".
std::string AddedLayersText(size_t n) {
  if (n == 1) return "přidána 1 vrstva";
  if (n >= 2 && n <= 4) return fmt::format("přidány {} vrstvy", n);
  return fmt::format("přidáno {} vrstev", n);
}

std::string LayerFileName(TElement* layer) {
  const auto* l = layer->As<TInterpretLayer>();
  std::string file = l && !l->Path.empty() ? l->Path : layer->GetName();
  file.erase(0, file.find_last_of("/\\") + 1);
  return file;
}

}  // namespace

void TMainTool::ImportLayers() {
  // The chain of dialog, model script and model builder: whatever fails
  // leaves the model as it was.
  try {
    // The files to import usually lie beside the project's data: the
    // dialog opens there while a project is open (the options' data folder
    // is where the program was started, often the root). Relative rows are
    // read from the options' folder still, as scripts expect.
    TFENRALHCProject* open = GetProject();
    const std::string folder =
        open && !open->DataDirectory.empty() ? open->DataDirectory : GetOptions()->DataDirectory;
    TElement* layers = nullptr;
    if (auto& dialog = MainHooks().layerImport) {
      layers = dialog(folder);
    } else {
      // OK hands over a new list of the dialog's rows; cancel hands back
      // the input, which is none.
      Owned<TLayerImportDialog> importDialog(new TLayerImportDialog());
      importDialog->InitialDir = folder;
      importDialog->DoIt();
      layers = importDialog->GetOutput();
      importDialog->SetOutput(nullptr);
    }
    Owned<TElement> chosen(layers);
    if (!chosen) return;
    // Every row the creator would pass over in silence is told with its
    // reason; so is a layer whose file is not there.
    LayerLinesCheck check;
    if (auto* lines = chosen->As<TStringListElement>()) check = CheckLayerLines(*lines);
    std::vector<RefusedLayerLine> refused = check.refused;
    Owned<TModelScriptCreator> scripts(new TModelScriptCreator());
    scripts->SetInput(chosen.get());
    scripts->DataDirectory = GetOptions()->DataDirectory;
    scripts->DoIt();
    Owned<TElement> script(scripts->GetOutput());
    scripts->SetOutput(nullptr);
    if (auto* model = script ? script->As<TModelScript>() : nullptr) {
      std::vector<TLayerScript*> missing;
      for (int i = 0; i < model->GetCount(); ++i) {
        TLayerScript* layer = model->Layer(i);
        const std::string why = layer ? MissingLayerSource(*layer) : std::string();
        if (why.empty()) continue;
        const int row = i < static_cast<int>(check.layerRows.size()) ? check.layerRows[static_cast<size_t>(i)] : 0;
        refused.push_back({row, layer->GetKind() + "=" + layer->Description, why});
        missing.push_back(layer);
      }
      for (TLayerScript* layer : missing) model->SetElementToFree(layer);
    }
    std::sort(refused.begin(), refused.end(),
              [](const RefusedLayerLine& a, const RefusedLayerLine& b) { return a.row < b.row; });
    Owned<TElement> model;
    if (script && script->AsEntity() && script->AsEntity()->GetCount() > 0) {
      Owned<TModelByScriptCreator> builder(new TModelByScriptCreator());
      builder->SetInput(script.get());
      builder->DoIt();
      model.reset(builder->GetOutput());
      builder->SetOutput(nullptr);
    }
    std::vector<std::string> foreign, added, renamed;
    // A layer whose caption the data already hold (the same file imported
    // again as the same kind) is named apart, so that every list tells the
    // two apart; layers of one file and of different kinds differ by their
    // captions already.
    auto caption = [](TElement* e) {
      const auto* l = e->As<TInterpretLayer>();
      return l ? InterpretLayerCaption(*l) : e->GetName();
    };
    TElement* dataNow = World()->GetObjectModel()->FindElementByName("DATA");
    std::vector<std::string> taken;
    if (TEntity* d = dataNow ? dataNow->AsEntity() : nullptr)
      for (TElement* e : d->Children())
        if (e) taken.push_back(caption(e));
    auto isTaken = [&](const std::string& text) {
      return std::any_of(taken.begin(), taken.end(), [&](const std::string& t) { return SameTextUpper(t, text); });
    };
    if (TEntity* layers = model ? model->AsEntity() : nullptr)
      for (TElement* layer : layers->Children()) {
        const std::string name = layer->GetName();
        if (isTaken(caption(layer))) {
          for (int n = 2; isTaken(caption(layer)) && n < 1000; ++n) layer->SetName(fmt::format("{} ({})", name, n));
          renamed.push_back(fmt::format("Vrstva „{}“ už v datech projektu je, nová se jmenuje „{}“.", name,
                                        layer->GetName()));
        }
        taken.push_back(caption(layer));
        added.push_back(LayerFileName(layer));
        if (auto system = OtherSystemOfLayer(layer))
          foreign.push_back("Vrstva \"" + LayerFileName(layer) +
                            "\" je podle souboru .prj v souřadnicovém systému \"" + system->Name + "\", ne v " +
                            kModelSystemName +
                            " jako data projektu. Vrstva se nepřevádí a leží mimo ostatní data; "
                            "\"Celá mapa\" ukazuje vrstvy v " + kModelSystemName + ".");
      }
    std::string summary = added.empty() ? std::string("Import vrstev: nepřibyla žádná vrstva.")
                                        : "Import vrstev: " + AddedLayersText(added.size()) + " (";
    for (size_t i = 0; i < added.size(); ++i) summary += (i ? ", " : "") + added[i];
    if (!added.empty()) summary += ").";
    if (!refused.empty()) summary += fmt::format(" Nenačtené řádky: {}.", refused.size());
    for (const std::string& r : renamed) summary += " " + r;
    const std::vector<int32_t> windows = WindowsShowingData();
    if (!added.empty()) {
      TObjectModel* objectModel = World()->GetObjectModel();
      TElement* old = objectModel->FindElementByName("DATA");
      TEntity* oldData = old ? old->AsEntity() : nullptr;
      TEntity* imported = model->AsEntity();
      if (oldData && oldData->GetCount() > 0 && imported) {
        // The open data take the imported layers: one DATA, and nothing of
        // what was there is lost. A box of the data grows with them.
        auto* box = old->As<TRectEntity>();
        while (imported->GetCount() > 0) {
          TElement* layer = imported->GetElement(0);
          imported->SetElementToRemove(layer);
          if (box && layer->Is<TRectEntity>()) box->AddElement(layer);
          else oldData->SetNextElement(layer);
        }
      } else {
        if (old) objectModel->FreeElement(old);
        model->SetName("DATA");
        objectModel->SetNextElement(model.release());
      }
      if (TFENRALHCProject* project = GetProject()) project->SetModified(true);
      FollowData(windows);
      ShowData();
    }
    SetStatus(summary);
    // The user looks at the map: its status line says it too (and drops
    // the file an earlier command named there).
    if (TEntity* world = World() ? World()->AsEntity() : nullptr)
      for (TElement* e : world->Children())
        if (auto* map = e->As<TGraphicForm>()) map->SetText(summary);
    if (!refused.empty()) {
      std::string text = "Tyto řádky se nenačetly:";
      for (const RefusedLayerLine& r : refused)
        text += fmt::format("\n{}. řádek „{}“: {}", r.row, r.line, r.reason);
      Ui().MessageBox(text, "Import vrstev", MsgKind::Warning, MsgButtons::Ok);
    }
    // Nothing is converted: a layer in another system is kept as it came,
    // and the user learns why it lies away from the rest.
    for (const std::string& warning : foreign) Ui().MessageBox(warning, "Import vrstev", MsgKind::Warning, MsgButtons::Ok);
  } catch (const std::exception& e) {
    // The model stays as it was; the user learns why nothing came in.
    Report(std::string("Import vrstev se nezdařil: ") + e.what());
  } catch (...) {
    Report("Import vrstev se nezdařil.");
  }
}

namespace {
// The containers from the data down to the one that lists the element, the
// data first; empty when the element is not below the data.
std::vector<TEntity*> PathInData(TEntity* data, const TElement* e) {
  if (!data || !e || e == data) return {};
  std::unordered_map<TEntity*, TEntity*> parent{{data, nullptr}};
  std::deque<TEntity*> queue{data};
  while (!queue.empty()) {
    TEntity* c = queue.front();
    queue.pop_front();
    for (TElement* child : c->Children()) {
      if (!child) continue;
      if (child == e) {
        std::vector<TEntity*> path;
        for (TEntity* p = c; p; p = parent[p]) path.insert(path.begin(), p);
        return path;
      }
      if (TEntity* ce = child->AsEntity(); ce && parent.emplace(ce, c).second) queue.push_back(ce);
    }
  }
  return {};
}
}  // namespace

namespace {
constexpr const char* kObjectFileFilter = "Soubory objektů (*.fnr)|*.fnr|Všechny soubory|*.*";
}  // namespace

void TMainTool::SaveElementToFile(TElement* e) {
  if (!e) return;
  const std::string name = e->GetName();
  FileRequest request;
  request.caption = "Uložit prvek do souboru";
  request.filter = kObjectFileFilter;
  // Only a proposal of a file name: a name's slashes lead nowhere.
  std::string proposed = name.empty() ? std::string("prvek") : name;
  std::replace_if(proposed.begin(), proposed.end(), [](char c) { return c == '/' || c == '\\'; }, '_');
  request.fileName = proposed + ".fnr";
  request.save = true;
  const std::vector<std::string> chosen = FileChooser().Choose(nullptr, request);
  if (chosen.empty() || chosen.front().empty()) return;
  const std::string& file = chosen.front();
  Owned<TSave> save(new TSave());
  save->FileName = file;
  save->SetInput(e);
  try {
    save->DoIt();
  } catch (const std::exception& ex) {
    Ui().ShowError("Prvek \"" + name + "\" se nepodařilo uložit do souboru " + file + ": " + ex.what());
    return;
  }
  SetStatus("Prvek \"" + name + "\" uložen do souboru " + file);
}

void TMainTool::LoadElementInto(TElement* e) {
  if (!e) return;
  TEntity* target = e->AsEntity();
  if (!target) {
    Ui().ShowMessage("Do prvku \"" + e->GetName() + "\" nelze načíst jiný prvek: žádné prvky neobsahuje.");
    return;
  }
  FileRequest request;
  request.caption = "Načíst prvek ze souboru";
  request.filter = kObjectFileFilter;
  const std::vector<std::string> chosen = FileChooser().Choose(nullptr, request);
  if (chosen.empty() || chosen.front().empty()) return;
  const std::string& file = chosen.front();
  const int32_t targetHandle = HandleOf(target);
  Owned<TElement> root;
  try {
    Owned<TLoad> loader(new TLoad());
    loader->FileName = file;
    loader->DoIt();
    root.reset(loader->GetOutput());
    loader->SetOutput(nullptr);
  } catch (const std::exception& ex) {
    Ui().ShowError("Soubor " + file + " se nepodařilo načíst: " + ex.what());
    return;
  }
  if (!root) {
    Ui().ShowMessage("V souboru " + file + " není žádný prvek.");
    return;
  }
  // The load lets window messages run: the element may be gone meanwhile.
  if (ElementByHandle(targetHandle) != target) return;
  const std::string loaded = root->GetName();
  target->SetNextElement(root.release());
  TElement* found = World() && World()->GetObjectModel() ? World()->GetObjectModel()->FindElementByName("DATA") : nullptr;
  TEntity* data = found ? found->AsEntity() : nullptr;
  if (TFENRALHCProject* project = GetProject(); project && data && (target == data || !PathInData(data, target).empty()))
    project->SetModified(true);
  SetStatus("Prvek \"" + loaded + "\" načten ze souboru " + file);
}

void TMainTool::RemoveDataElement(TElement* e) {
  if (!e || !World() || !World()->GetObjectModel()) return;
  TElement* found = World()->GetObjectModel()->FindElementByName("DATA");
  TEntity* data = found ? found->AsEntity() : nullptr;
  const auto* layer = e->As<TInterpretLayer>();
  const std::string name = layer ? InterpretLayerCaption(*layer) : e->GetName();
  const std::vector<TEntity*> path = PathInData(data, e);
  if (path.empty()) {
    Ui().ShowMessage("Odstranit lze jen prvek dat projektu (DATA); \"" + name + "\" mezi ně nepatří.");
    return;
  }
  if (!Confirm("Odstranit", "Odstranit \"" + name + "\" z dat projektu?")) return;
  const int32_t handle = HandleOf(e);
  const std::vector<int32_t> windows = WindowsShowingData();
  // Out of its holder first, then freed: its destruction takes it out of
  // every other list that still holds it (a selection, a second layer), so
  // none keeps a freed element.
  path.back()->SetElementToRemove(e);
  if (ElementByHandle(handle) == e) e->Free();
  // The boxes shrink to what is left, up to the windows' envelopes, so that
  // "Celá mapa" fits the rest.
  for (auto it = path.rbegin(); it != path.rend(); ++it)
    if (auto* box = (*it)->As<TRectEntity>()) box->RecalculateBounds();
  for (int32_t w : windows) {
    auto* t = ElementByHandle(w) ? ElementByHandle(w)->As<TTool>() : nullptr;
    if (!t) continue;
    if (auto* envelope = t->GetInput() ? t->GetInput()->As<TRectEntity>() : nullptr) envelope->RecalculateBounds();
    PostMessageTo(this, MessageCode::RedrawRestart, t, nullptr);
  }
  if (TFENRALHCProject* project = GetProject()) project->SetModified(true);
  ShowData();
  SetStatus("Z dat projektu odstraněno: " + name);
}

void TMainTool::Import() {
  TFENRALHCProject* project = GetProject();
  if (!project) {
    Ui().ShowMessage("Člověče, nemáte tady žádný projekt, něco si vytvořte nebo otevřete!");
    return;
  }
  const int32_t handle = project->Handle();
  MessagePump().ProcessMessages();
  ExecuteScript(GetOptions()->ImportScript);
  MessagePump().ProcessMessages();
  if (ElementByHandle(handle) != project) return;
  project->SetModified(true);
  project->LastChangesExported = true;
}

// A view window: the image-window manager with the standard interpret
// script, silver behind a given element and white behind an empty one.
void TMainTool::OpenViewWindow(TElement* data) {
  auto* manager = new TFormToolManager();
  Owned<TUniversalMavelScriptCreator> creator = MakeOwned<TUniversalMavelScriptCreator>();
  creator->DoIt();
  manager->SetInterpretScript(static_cast<TInterpretScript*>(creator->GetOutput()));
  manager->SetPageColor(data ? 0xC0C0C0 : 0xFFFFFF);
  manager->SetInput(data);
  AddTool(manager);
  manager->DoIt();
}

void TMainTool::OpenToolWindow(int32_t code, TElement* data) {
  const char* cls = code == CodeOf(MessageCode::OpenPropertyEditor) ? "TObjectPropertyEditor" : "TExplorer";
  if (code == CodeOf(MessageCode::OpenView)) {
    OpenViewWindow(data);
    return;
  }
  if (!ElementClasses()->FindClass(cls)) {
    if (auto& hook = MainHooks().openWindow) hook(code, data);
    return;
  }
  Owned<TElement> made = CreateElementByName(cls);
  auto* tool = made ? made->As<TTool>() : nullptr;
  if (!tool) return;
  made.release();
  if (code == CodeOf(MessageCode::OpenExplorer2)) {
    tool->SetPropertyBoolean("ShowOwners", true);
    tool->SetPropertyText("Caption", "Model vlastníků");
  }
  tool->SetInput(data);
  AddTool(tool);
  tool->DoIt();
}

// The options are the application's settings: what the editor changes
// is written with them when the program ends.
void TMainTool::OpenApplicationOptions() {
  OpenToolWindow(CodeOf(MessageCode::OpenPropertyEditor), GetOptions());
  TTool* editor = ToolCount() > 0 ? GetTool(ToolCount() - 1) : nullptr;
  if (editor && editor->ClassName() == "TObjectPropertyEditor" && editor->GetInput() == GetOptions())
    editor->SetPropertyText("Caption", "Vlastnosti aplikace");
}

namespace {
// Commands that need the finished start-up (the model, the register, the
// title): posted while it runs, they wait until it has ended.
bool HeldDuringStartUp(int32_t code) {
  switch (static_cast<MessageCode>(code)) {
    case MessageCode::OpenView:
    case MessageCode::OpenExplorer:
    case MessageCode::OpenExplorer2:
    case MessageCode::OpenPropertyEditor:
    case MessageCode::ApplicationOptions:
    case MessageCode::ScriptDialog:
    case MessageCode::NewProject:
    case MessageCode::OpenProject:
    case MessageCode::LayerImport:
    case MessageCode::RemoveDataElement:
    case MessageCode::RunScriptFile:
    case MessageCode::ChooseStartProject:
    case MessageCode::Import:
    case MessageCode::Export:
    case MessageCode::ProjectScript:
    case MessageCode::EditPalette:
    case MessageCode::OpenSheetExplorer: return true;
    default: return false;
  }
}
}  // namespace

void TMainTool::HandleMessage(TFenraMessage*& msg, bool& handled) {
  TOldMainTool::HandleMessage(msg, handled);
  if (handled || !msg) return;
  // A step of work that waits for its message (an export's step script)
  // runs in its place; anything else keeps the order of start-up.
  if (starting_ && HeldDuringStartUp(msg->Message) && !msg->Awaited) {
    HeldCommand c;
    c.code = msg->Message;
    c.sender = msg->GetSenderHandle();
    if (TElement* d = msg->GetData()) c.data = HandleOf(d);
    if (auto* t = dynamic_cast<TFenraTextMessage*>(msg)) {
      c.isText = true;
      c.text = t->Text;
    }
    held_.push_back(std::move(c));
    handled = true;
    return;
  }
  TElement* data = msg->GetData();
  switch (msg->Message) {
    case CodeOf(MessageCode::DropMainInterpreter): SetCommandLine(nullptr); break;
    case CodeOf(MessageCode::ProjectModified): {
      TFENRALHCProject* p = GetProject();
      if (data) {
        p = nullptr;
        if (TEntity* holder = data->AsEntity())
          p = dynamic_cast<TFENRALHCProject*>(holder->FindElementByClass(TFENRALHCProject::StaticClass()));
      }
      if (p) p->SetModified(true);
      break;
    }
    case CodeOf(MessageCode::OpenView):
    case CodeOf(MessageCode::OpenExplorer):
    case CodeOf(MessageCode::OpenExplorer2):
    case CodeOf(MessageCode::OpenPropertyEditor): OpenToolWindow(msg->Message, data); break;
    case CodeOf(MessageCode::ApplicationOptions): OpenApplicationOptions(); break;
    case CodeOf(MessageCode::StatusText):
      if (auto* t = dynamic_cast<TFenraTextMessage*>(msg)) SetStatus(t->Text);
      handled = true;
      break;
    case CodeOf(MessageCode::ScriptDialog):
      if (auto& hook = MainHooks().openWindow) hook(msg->Message, data ? data : World());
      break;
    case CodeOf(MessageCode::NewProject): NewProject(); break;
    case CodeOf(MessageCode::OpenProject): OpenProjectDialog(); break;
    case CodeOf(MessageCode::LayerImport): ImportLayers(); break;
    case CodeOf(MessageCode::RemoveDataElement): RemoveDataElement(data); break;
    case CodeOf(MessageCode::SaveElement): SaveElementToFile(data); break;
    case CodeOf(MessageCode::LoadElement): LoadElementInto(data); break;
    case CodeOf(MessageCode::RunScriptFile):
      if (auto* t = dynamic_cast<TFenraTextMessage*>(msg)) {
        // A step script may run inside another script's run: the outer
        // run's sender is its own again afterwards.
        const int32_t outer = scriptSender_;
        SetScriptSender(msg->GetSender());
        ExecuteScript(t->Text);
        scriptSender_ = outer;
      }
      break;
    case CodeOf(MessageCode::ChooseStartProject): ChooseStartProject(); break;
    case CodeOf(MessageCode::Import): Import(); break;
    case CodeOf(MessageCode::Export):
      ExecuteScript(GetOptions()->ExportScript);
      handled = true;
      break;
    case CodeOf(MessageCode::ProjectScript): ExecuteScript("QAR\\Project.ZOF"); break;
    case CodeOf(MessageCode::EditPalette):
      if (auto& hook = MainHooks().openWindow) hook(msg->Message, nullptr);
      break;
    case CodeOf(MessageCode::OpenSheetExplorer): {
      TElement* sheets = World()->GetObjectModel()->FindElementByClass(TMapSheets::StaticClass());
      PostMessageTo(this, MessageCode::OpenExplorer, this, sheets);
      break;
    }
    default: break;
  }
}

}  // namespace sulka
