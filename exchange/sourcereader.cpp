/*
 * Gives readers two helpers that are made on first use and then cached: the block register
 * features are filed in, and the compiled form of the condition text. Later calls do not compare
 * their arguments with what is cached, so a reader must call the matching Forget method when its
 * source or text changes. Destroying drops both.
 */
#include "exchange/sourcereader.h"

#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "core/walk/operator.h"
#include "core/walk/scriptcompilers.h"
#include "exchange/readerdiagnostics.h"
#include "exchange/registers.h"

namespace sulka {

// A base that is never made by name: left out of the catalogue.
SULKA_DEFINE_CLASS(TSourceReader, "C_SourceReader") {}

// Frees only what the reader made for itself, the compiled condition and its own register. The
// block in register_ is merely let go, as it may sit in the object model's register.
void TSourceReader::Destroying() {
  ForgetCondition();
  if (TRegister* r = ownRegister_.get()) r->Free();
  ownRegister_ = nullptr;
  register_ = nullptr;
  TTool::Destroying();
}

void TSourceReader::ForgetSourceRegister() { register_ = nullptr; }

void TSourceReader::ForgetCondition() {
  if (TCondition* c = compiled_.get()) c->Free();
  compiled_ = nullptr;
  conditionCompiled_ = false;
  conditionFailed_ = false;
}

bool TSourceReader::PassesCondition(TElement* e, const std::string& condition, ReaderDiagnostics& diagnostics) {
  if (condition.empty() || !e || conditionFailed_) return true;
  if (!conditionCompiled_) {
    // Set before compiling, so neither a failure nor a null result is compiled again for the next
    // feature.
    conditionCompiled_ = true;
    std::string failure;
    compiled_ = CompileConditionText(condition, failure).release();
    if (!failure.empty()) {
      conditionFailed_ = true;
      diagnostics.Damaged("Condition processing Error\r\n" + condition + " (" + failure + ")");
      return true;
    }
  }
  TCondition* c = compiled_.get();
  if (!c) return true;
  try {
    c->SetVariable(0, e);
    return c->Evaluate();
  } catch (const std::exception& ex) {
    conditionFailed_ = true;
    diagnostics.Damaged("Condition processing Error\r\n" + condition + " (" + ex.what() + ")");
    return true;
  }
}

TBlockRegister* TSourceReader::SourceRegister(const std::string& source, const ElementClass& cls) {
  if (TBlockRegister* b = register_.get()) return b;
  TRegister* reg = FindObjectModelRegister(true);
  if (!reg) {
    if (!ownRegister_.get()) ownRegister_ = new TRegister();
    reg = ownRegister_.get();
  }
  TBlockRegister* block = reg->GetBlockRegister(source, cls.Name);
  if (!block) {
    // The class is not in the catalogue (a process that registered no
    // exchange classes): the reader still needs its register.
    Owned<TElement> made(cls.Create());
    block = made ? made->As<TBlockRegister>() : nullptr;
    // An element of another class stays with made and the caller gets nullptr; ownership is
    // released only just before filing.
    if (!block) return nullptr;
    made.release();
    block->SetName(source);
    reg->SetNextElement(block);
  }
  register_ = block;
  return block;
}

}  // namespace sulka
