// The XML document reader (TXMLLoad) and the writer behind it, and the DTD
// reader: the input is the file; whatever it holds must end in a tree and
// at most one report, never in a crash, a hang, unbounded memory or a file
// fetched from elsewhere. What was read is written back, control characters added, and
// read once more: what the writer writes its reader must take.
#include <cstdint>
#include <string>

#include "core/elements/owned.h"
#include "core/registration.h"
#include "fuzz_support.h"
#include "script/xml/registration.h"
#include "script/xml/xmldocument.h"
#include "script/xml/xmltools.h"
#include "support/platform/headlessservices.h"

namespace {

sulka::TXML_NodeElement* FirstNode(sulka::TElement* doc) {
  if (sulka::TEntity* top = doc ? doc->AsEntity() : nullptr)
    for (sulka::TElement* e : top->Children())
      if (auto* node = e->As<sulka::TXML_NodeElement>()) return node;
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sulka;
  static const bool registered = [] {
    RegisterCoreClasses();
    RegisterScriptXmlClasses();
    return true;
  }();
  (void)registered;
  ScopedHeadlessServices services;
  // The same bytes as a document type definition, as the writers read theirs.
  {
    auto dtd = MakeOwned<TDTDModel>();
    dtd->LoadDTDText({reinterpret_cast<const char*>(data), size});
  }
  const std::string folder = fuzz::FreshFolder();
  const std::string in = fuzz::WriteFile(folder, "in.xml", {reinterpret_cast<const char*>(data), size});
  auto load = MakeOwned<TXMLLoad>();
  load->FileName = in;
  load->DoIt();
  Owned<TElement> doc(load->GetOutput());
  if (load->Error == 0 && doc) {
    // Control characters a script may put into a value: the save leaves
    // them out, so what it writes is always XML its own reader takes. A
    // letter beyond Latin-1 too: whatever encoding the document declares,
    // it comes back as it was.
    if (TXML_NodeElement* node = FirstNode(doc.get())) {
      node->Text += "č" + std::string("\x0b\x0c\x1b", 3) + std::string(1, '\0');
      node->PutAttribute("ridici-znaky", std::string("a\x01" "b\x1f"));
    }
    auto save = MakeOwned<TXMLSave>();
    save->FileName = folder + "/out.xml";
    save->SetInput(doc.get());
    save->DoIt();
    auto again = MakeOwned<TXMLLoad>();
    again->FileName = save->FileName;
    again->DoIt();
    Owned<TElement> second(again->GetOutput());
    if (again->Error != 0) __builtin_trap();
    TXML_NodeElement* back = FirstNode(second.get());
    if (!back || !back->Text.ends_with("č") || back->GetAttributes()->GetValueByName("ridici-znaky") != "ab")
      __builtin_trap();
  }
  return 0;
}
