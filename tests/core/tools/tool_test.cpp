/*
 * Checks how tools run, hand elements on, close, report progress and load from models. A
 * technology holds child tools: the sequence passes one step's output to the next as input, the
 * selection runs the child picked by index or its else tool. Closing and progress reports travel
 * as queued messages, so tests call Deliver before looking at the result. Elements may vanish
 * during a run, so tests take handles beforehand and ask ElementByHandle afterwards. The last
 * tests separate a message run, which unlinks and marks freed elements, from the outermost loop,
 * which releases their memory.
 */
#include <thread>

#include "core/elements/model.h"
#include "core/elements/classbuilder.h"
#include "core/elements/messagecodes.h"
#include "core/tools/tool.h"
#include "world_fixture.h"

namespace sulka {
namespace {

using testing::TProbe;
using testing::TRecorder;
using testing::TStepTool;
using ToolTest = testing::WorldTest;

// The caller owns the new tool until it hands it to a technology, whose Free then takes it along.
// Produce is the element a run gives out as output.
TStepTool* Step(const char* name, TElement* produce = nullptr) {
  auto* t = new TStepTool();
  t->SetName(name);
  t->Produce = produce;
  return t;
}

TEST_F(ToolTest, BreakWorkReadsBothBreakBits) {
  auto* t = Step("t");
  // Only kRestart is set here, yet GetBreakWork answers true, and clearing BreakWork must drop
  // kRestart as well. Setting the property from text raises kBreak.
  t->SetFlag(TTool::kRestart, true);
  EXPECT_TRUE(t->GetBreakWork());
  t->SetBreakWork(false);
  EXPECT_FALSE(t->Flag(TTool::kRestart));
  t->SetPropertyText("BreakWork", "True");
  EXPECT_TRUE(t->Flag(TTool::kBreak));
  EXPECT_EQ(t->GetPropertyText("BreakWork"), "True");
  t->Free();
}

TEST_F(ToolTest, PipelineFeedsEachToolTheOutputBefore) {
  auto* x = new TProbe();
  auto* y = new TProbe();
  auto* in = new TProbe();
  auto* seq = new TSeqTechnology();
  TStepTool* a = Step("A", x);
  TStepTool* b = Step("B", y);
  seq->AddTool(a);
  seq->AddTool(b);
  seq->SetInput(in);
  seq->DoIt();
  // The chain is in > A > x > B > y. The sequence passes elements through its own input, which is
  // why that ends as y and not as in.
  EXPECT_EQ(a->SeenInput, in);
  EXPECT_EQ(b->SeenInput, x);
  EXPECT_EQ(seq->GetOutput(), y);
  EXPECT_EQ(seq->GetInput(), y);
  EXPECT_EQ(seq->GetActiveIndex(), 1);
  EXPECT_EQ(seq->GetActiveTool(), b);
  EXPECT_EQ(a->GetParameters(), seq->GetParameters());  // shared parameters
  seq->Free();
  // The sequence frees its steps but not the elements that passed through it, so the probes are
  // freed here.
  for (auto* e : {x, y, in}) e->Free();
}

TEST_F(ToolTest, SelectionRunsTheChosenOrTheElseTool) {
  // With two children the valid indexes are 0 and 1. Index 1 runs B, so neither the counter of A
  // nor that of the else tool moves. 5 and -1 lie outside and fall to the else tool, and without
  // one nothing runs.
  struct Case {
    int selIndex;
    bool withElse;
    int expectRunsA, expectRunsElse;
  } cases[] = {{0, true, 1, 0}, {1, true, 0, 0}, {5, true, 0, 1}, {-1, true, 0, 1}, {5, false, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selIndex);
    auto* sel = new TSelectTechnology();
    auto* a = Step("A");
    auto* b = Step("B");
    auto* other = Step("else");
    sel->AddTool(a);
    sel->AddTool(b);
    if (c.withElse) sel->SetElseTool(other);
    sel->SelIndex = c.selIndex;
    sel->DoIt();
    EXPECT_EQ(a->Runs, c.expectRunsA) << c.selIndex;
    EXPECT_EQ(other->Runs, c.expectRunsElse) << c.selIndex;
    EXPECT_FALSE(sel->IsRunning());
    // Without SetElseTool the selection does not own this tool and its Free would leave it behind.
    if (!c.withElse) other->Free();
    sel->Free();
  }
}

TEST_F(ToolTest, ActiveIndexStaysInRange) {
  auto* tech = new TTechnology();
  tech->AddTool(Step("A"));
  tech->AddTool(Step("B"));
  // An index outside the children is not clamped to the nearest one: with two tools, 2 and -3 both
  // read back as -1, no active tool.
  struct Case {
    int set, expect;
  } cases[] = {{0, 0}, {1, 1}, {2, -1}, {-3, -1}};
  for (const auto& c : cases) {
    tech->SetActiveIndex(c.set);
    EXPECT_EQ(tech->GetActiveIndex(), c.expect) << c.set;
  }
  // The search by name ignores case: "b" finds the tool named "B".
  EXPECT_EQ(tech->FindTool("b"), tech->GetTool(1));
  tech->SetActiveTool(tech->GetTool(1));
  EXPECT_EQ(tech->GetActiveIndex(), 1);
  tech->Free();
}

TEST_F(ToolTest, ClosedChildToolLeavesItsTechnology) {
  auto* tech = new TTechnology();
  main->AddTool(tech);
  TStepTool* child = Step("child");
  TStepTool* stubborn = Step("stubborn");
  stubborn->Refuse = true;
  tech->AddTool(child);
  tech->AddTool(stubborn);
  // Taken while the child is alive, because after Deliver the pointer may no longer be used.
  const int32_t h = child->Handle();
  child->DoIt();
  EXPECT_TRUE(child->IsRunning());
  EXPECT_FALSE(tech->CanClose());
  child->Close();
  stubborn->Close();  // may not close: nothing happens
  // Close on a willing child only queues the removal, so both children are still listed until the
  // messages are delivered.
  EXPECT_EQ(tech->ToolCount(), 2);
  Deliver();
  EXPECT_EQ(ElementByHandle(h), nullptr);
  ASSERT_EQ(tech->ToolCount(), 1);
  EXPECT_EQ(tech->GetTool(0), stubborn);
}

TEST_F(ToolTest, ToolFreedWhileItsFinishIsQueuedIsFreedOnce) {
  // Freeing a tool in progress ends the progress, which lets waiting
  // messages run: among them the tool's own "finished", whose handler frees
  // the tool a second time.
  auto* tech = new TTechnology();
  main->AddTool(tech);
  TStepTool* busy = Step("busy");
  tech->AddTool(busy);
  tech->AddTool(Step("other"));
  const int32_t h = busy->Handle();
  // Progress has to be open here, since ending it inside FreeTool is what runs the queued messages
  // too early.
  busy->StartProgress("x", 0, 10);
  busy->Close();
  tech->FreeTool(busy);
  Deliver();
  EXPECT_EQ(ElementByHandle(h), nullptr);
  EXPECT_EQ(tech->ToolCount(), 1);
}

// Frees the element named by its Victim handle when it runs.
class TFreeingTool : public TStepTool {
  SULKA_CLASS(TFreeingTool, TStepTool)
 public:
  TFreeingTool() = default;
  // A handle rather than a pointer: when the element is already gone the look-up gives null and
  // the run frees nothing.
  int32_t Victim = 0;
  void DoIt() override {
    // The base run comes first because Victim may be this very tool. After the Free below no
    // member may be read or written.
    TStepTool::DoIt();
    if (TElement* v = ElementByHandle(Victim)) v->Free();
  }
};
SULKA_DEFINE_CLASS(TFreeingTool, "T_Tests") {}

TEST_F(ToolTest, ChosenToolMayFreeItselfOrItsTechnology) {
  for (const char* victim : {"itself", "technology"}) {
    auto* sel = new TSelectTechnology();
    auto* chosen = new TFreeingTool();
    sel->AddTool(chosen);
    auto* in = new TProbe();
    sel->SetInput(in);
    // The output is filled in advance, so that a null afterwards shows the run has cleared it.
    sel->SetOutput(in);
    chosen->Victim = std::string(victim) == "itself" ? chosen->Handle() : sel->Handle();
    const int32_t hSel = sel->Handle();
    sel->DoIt();
    // In the "technology" row the selection is gone by now, and only its handle can tell. Reading
    // its output or freeing it again is for the "itself" row.
    if (ElementByHandle(hSel)) {
      EXPECT_EQ(sel->GetOutput(), nullptr) << victim;  // nothing left to read
      sel->Free();
    }
    in->Free();
  }
}

TEST_F(ToolTest, PipelineToolMayFreeOthers) {
  // Freeing the pipeline takes the last step along, so that step is gone in the first two rows.
  // When the first tool frees only itself, the pipeline goes on and the last step runs with a null
  // input.
  struct Case {
    const char* victim;  // which element the first tool frees
    bool lastRuns;
  } cases[] = {{"last", false}, {"pipeline", false}, {"itself", true}};
  for (const auto& c : cases) {
    // The row number is the distance of c from the first row, so c must stay a reference; a copy
    // would have an unrelated address.
    SCOPED_TRACE("row " + std::to_string(&c - &cases[0]));
    auto* seq = new TSeqTechnology();
    auto* first = new TFreeingTool();
    TStepTool* last = Step("last");
    seq->AddTool(first);
    seq->AddTool(last);
    const std::string v = c.victim;
    first->Victim = v == "last" ? last->Handle() : v == "pipeline" ? seq->Handle() : first->Handle();
    auto* in = new TProbe();
    seq->SetInput(in);
    const int32_t hSeq = seq->Handle(), hLast = last->Handle();
    seq->DoIt();
    EXPECT_EQ(ElementByHandle(hLast) != nullptr, c.lastRuns) << v;
    // With the wrong outcome the pointers below may be dead, so the rest of the row is skipped.
    if ((ElementByHandle(hLast) != nullptr) != c.lastRuns) continue;
    if (c.lastRuns) {
      EXPECT_EQ(last->Runs, 1);
      EXPECT_EQ(last->SeenInput, nullptr);  // a vanished tool hands on nothing
    }
    if (ElementByHandle(hSeq)) seq->Free();
    in->Free();
  }
}

TEST_F(ToolTest, ProgressGoesToTheMainTool) {
  auto* t = Step("t");
  t->StartProgress("Ukládání", 0, 100);
  EXPECT_TRUE(t->GetInProgress());
  Deliver();  // already routed by the start's message pump
  t->SetProgress(50);
  t->SetProgressMax(200);
  t->ProgressText("Uloženo 500 elementů");
  t->EndProgress();
  EXPECT_FALSE(t->GetInProgress());
  // Each of the five calls gives exactly one message, in the order of the calls. The text is the
  // fourth, hence index 3 below.
  EXPECT_EQ(MainCodes(),
            (std::vector<int32_t>{CodeOf(MessageCode::ProgressStart), CodeOf(MessageCode::ProgressPosition),
                                  CodeOf(MessageCode::ProgressMaximum), CodeOf(MessageCode::ProgressText),
                                  CodeOf(MessageCode::ProgressEnd)}));
  EXPECT_EQ(main->seen[3].text, "Uloženo 500 elementů");

  main->seen.clear();
  // With NoProgress set the calls send nothing and the tool does not count as being in progress.
  t->SetNoProgress(true);
  t->StartProgress("x", 0, 1);
  t->SetProgress(1);
  t->EndProgress();
  Deliver();
  EXPECT_TRUE(main->seen.empty());
  EXPECT_FALSE(t->GetInProgress());

  // Starts from another thread are ignored.
  t->SetNoProgress(false);
  // The join makes sure the other thread's call is over before its effect is checked.
  std::thread([t] { t->StartProgress("x", 0, 1); }).join();
  EXPECT_FALSE(t->GetInProgress());

  // A tool freed during progress ends it first.
  t->StartProgress("y", 0, 1);
  t->Free();
  Deliver();
  // Nothing was recorded since the list was cleared, so it holds just this start and the end sent
  // by Free. No EndProgress was called.
  EXPECT_EQ(MainCodes(), (std::vector<int32_t>{CodeOf(MessageCode::ProgressStart), CodeOf(MessageCode::ProgressEnd)}));
}

TEST_F(ToolTest, HighActivityEndingUnderZeroActivityTellsTheMainTool) {
  auto* t = Step("t");
  t->SetHighActivity(true);
  // The check is made while activity is high and answers false. Ending the activity afterwards
  // sends one ActivityEnded.
  EXPECT_FALSE(t->CheckZeroActivity());
  t->SetHighActivity(false);
  Deliver();
  EXPECT_EQ(MainCodes(), (std::vector<int32_t>{CodeOf(MessageCode::ActivityEnded)}));
  t->ClearZeroActivity();
  t->SetHighActivity(false);
  Deliver();
  // The count stays at the earlier message: after ClearZeroActivity, setting the activity low
  // reports nothing.
  EXPECT_EQ(main->seen.size(), 1u);
  t->Free();
}

TEST_F(ToolTest, ParametersAreAliasedChildren) {
  auto* t = Step("t");
  EXPECT_TRUE(t->GetNoParameters());
  auto* p = new TProbe();
  p->SetName("Vrstva");
  t->SetNextParameter(p);
  // Parameters are found by name without regard to case: "vrstva" finds "Vrstva".
  EXPECT_EQ(t->GetParameter("vrstva"), p);
  EXPECT_FALSE(t->GetNoParameters());
  SetToolArgument(t, 0, "první");
  // The step tool takes only argument 0, into Result. A surplus argument is dropped without an
  // error and leaves Result as it was.
  SetToolArgument(t, 1, "ignored");
  EXPECT_EQ(t->Result, "první");
  t->Free();
}

TEST_F(ToolTest, ModelsConfigureTools) {
  // No model.
  auto* bare = Step("bare");
  bare->LoadFromModel();
  Deliver();
  ASSERT_EQ(main->seen.size(), 1u);
  EXPECT_EQ(main->seen[0].text, "Tool: bare class: TStepTool Has no model!");
  EXPECT_EQ(main->seen[0].code, CodeOf(MessageCode::ProtocolText));
  bare->Free();
  main->seen.clear();

  // A technology built from its model: child tools, their property values.
  auto* model = new TToolModel();
  model->SetName("tech");
  model->ElementClassName = "TTechnology";
  // One tool class, one element class that is not a tool, and one unknown name. Only the first
  // yields a child; the other two each send a text to the main tool, in model order, and loading
  // goes on.
  for (const char* cls : {"TStepTool", "TEntity", "TNeexistuje"}) {
    model->SetNewToolName(std::string("n_") + cls);
    // GetLastTool gives the model that SetNewToolName has just added.
    model->GetLastTool()->ElementClassName = cls;
  }
  TToolModel* stepModel = static_cast<TToolModel*>(model->GetModelTools()->GetElement(0));
  stepModel->GetModelProperties()->SetPropertyText("Result", "z modelu");
  stepModel->GetModelProperties()->SetPropertyText("Error", "3");
  // A link-only property keeps its value in the model but is not applied on loading, so Error
  // stays 0 in the tool although the model says 3.
  stepModel->GetModelProperties()->PropertyModel("Error")->LinkOnly = true;

  auto* tech = new TTechnology();
  tech->SetName("tech");
  // The model must be attached before LoadFromModel, which otherwise only reports that there is
  // none, as for the bare tool above.
  tech->SetSelfModel(model);
  tech->LoadFromModel();
  Deliver();
  ASSERT_EQ(tech->ToolCount(), 1);
  auto* step = static_cast<TStepTool*>(tech->GetTool(0));
  EXPECT_EQ(step->GetName(), "n_TStepTool");
  EXPECT_EQ(step->Result, "z modelu");
  EXPECT_EQ(step->Error, 0);  // link-only value not applied
  EXPECT_EQ(step->GetSelfModel(), stepModel);
  std::vector<std::string> texts;
  for (const auto& s : main->seen) texts.push_back(s.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Class: TEntity is not a Tool", "Unknown class: TNeexistuje"}));

  // Saving writes the current values back.
  step->Result = "nová hodnota";
  tech->SaveToModel();
  EXPECT_EQ(stepModel->GetModelProperties()->PropertyModel("Result")->Value, "nová hodnota");
  tech->FreeModelTools();
  EXPECT_EQ(tech->ToolCount(), 0);
  tech->Free();
}

TEST_F(ToolTest, AttachToPropertyNameHandsTheNewToolToTheTechnology) {
  auto* sel = new TSelectTechnology();
  auto* model = new TToolModel();
  model->ElementClassName = "TStepTool";
  // Names the property of the technology that receives the created tool, so no SetElseTool call is
  // needed.
  model->AttachToPropertyName = "ElseTool";
  TTool* created = sel->CreateToolByModel(model);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(sel->GetElseTool(), created);
  sel->Free();
}

TEST_F(ToolTest, RunToolByName) {
  auto* in = new TProbe();
  // The class is named without its leading T. The result tells whether the class was found, not
  // whether a tool ran: "Entity" gives true as well.
  EXPECT_TRUE(RunToolByName("StepTool", in));
  EXPECT_TRUE(RunToolByName("Entity", in));  // not a tool: created and freed
  EXPECT_FALSE(RunToolByName("Neexistuje", in));
  in->Free();
}

// What a message run frees is unlinked and marked at once, but its memory
// waits for the outermost loop: the caller of the run still reads it.
TEST_F(ToolTest, WhatAMessageRunFreesStaysWholeUntilTheOutermostLoop) {
  services.pump.RunAsOutermostLoop();  // what tests before left waiting
  const int before = TProbe::live;
  auto* p = new TProbe();
  p->Text = "held";
  const int32_t h = HandleOf(p);
  services.pump.Queue([h] { ElementByHandle(h)->Free(); });
  // This inner run frees p, so the handle stops resolving, but the destructor waits: the live
  // count stays one above the start until the outermost loop runs.
  services.pump.ProcessMessages();
  EXPECT_TRUE(p->IsBeingFreed());
  EXPECT_EQ(p->Text, "held");
  EXPECT_EQ(ElementByHandle(h), nullptr);
  EXPECT_EQ(TProbe::live, before + 1);
  services.pump.RunAsOutermostLoop();
  EXPECT_EQ(TProbe::live, before);
  // Freed outside any message run, it goes at once, as it always did.
  (new TProbe())->Free();
  EXPECT_EQ(TProbe::live, before);
}

// A tool's progress start and end run messages; what they free, the tool
// itself among it, stays readable for the rest of its run.
TEST_F(ToolTest, AProgressRunThatFreesWhatTheToolHoldsLeavesItReadable) {
  enum class Freed { Input, Output, Tool };
  for (Freed freed : {Freed::Input, Freed::Output, Freed::Tool}) {
    SCOPED_TRACE(static_cast<int>(freed));
    services.pump.RunAsOutermostLoop();
    const int before = TProbe::live;
    auto* in = new TProbe();
    auto* out = new TProbe();
    in->Text = "in";
    out->Text = "out";
    auto* t = Step("t");
    t->SetInput(in);
    t->SetOutput(out);
    // The branches have different pointer types, and the casts give the conditional a common one.
    TElement* victim = freed == Freed::Input ? static_cast<TElement*>(in) : freed == Freed::Output ? static_cast<TElement*>(out) : t;
    const int32_t h = HandleOf(victim);
    services.pump.Queue([h] { ElementByHandle(h)->Free(); });
    // Runs the queued message, so the victim is freed inside this call while the tool is still at
    // work.
    t->StartProgress("práce", 0, 10);
    EXPECT_EQ(static_cast<TProbe*>(t->GetInput())->Text, "in");
    EXPECT_EQ(in->Text, "in");
    EXPECT_EQ(out->Text, "out");
    EXPECT_EQ(t->GetName(), "t");
    // A freed output reads as null at once, while GetInput above still hands out the freed input,
    // whose memory is held until the outermost loop.
    EXPECT_EQ(t->GetOutput() == nullptr, freed == Freed::Output);
    t->EndProgress();
    EXPECT_TRUE(victim->IsBeingFreed());
    // Releases the victim's memory. The two survivors are freed below; the victim is left out, as
    // it would be freed twice.
    services.pump.RunAsOutermostLoop();
    if (freed != Freed::Tool) t->Free();
    if (freed != Freed::Input) in->Free();
    if (freed != Freed::Output) out->Free();
    EXPECT_EQ(TProbe::live, before);
  }
}

// A tool gives its output out after the run; whoever frees it later leaves
// the tool answering nil, in code and to scripts.
TEST_F(ToolTest, AFreedOutputReadsNil) {
  auto* t = Step("t");
  auto* out = new TProbe();
  t->SetOutput(out);
  EXPECT_EQ(t->GetOutput(), out);
  out->Free();
  EXPECT_EQ(t->GetOutput(), nullptr);
  // The input was never set, so its text is how a null element reads, and the vanished output must
  // read the same.
  EXPECT_EQ(t->GetPropertyText("Output"), t->GetPropertyText("Input"));
  t->Free();
}

}  // namespace
}  // namespace sulka
