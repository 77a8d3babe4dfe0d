#include "exchange/sourcereader.h"

#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "exchange/registers.h"

namespace sulka {

// A base that is never made by name: left out of the catalogue.
SULKA_DEFINE_CLASS(TSourceReader, "C_SourceReader") {}

void TSourceReader::Destroying() {
  if (TRegister* r = ownRegister_.get()) r->Free();
  ownRegister_ = nullptr;
  register_ = nullptr;
  TTool::Destroying();
}

void TSourceReader::ForgetSourceRegister() { register_ = nullptr; }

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
    if (!block) return nullptr;
    made.release();
    block->SetName(source);
    reg->SetNextElement(block);
  }
  register_ = block;
  return block;
}

}  // namespace sulka
