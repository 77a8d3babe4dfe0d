// The XML document reader (TXMLLoad) and the writer behind it: the input is
// the file; whatever it holds must end in a tree and at most one report,
// never in a crash, a hang, unbounded memory or a file fetched from
// elsewhere. What was read is written back and read once more.
#include <cstdint>
#include <string>

#include "core/elements/owned.h"
#include "core/registration.h"
#include "fuzz_support.h"
#include "script/xml/registration.h"
#include "script/xml/xmldocument.h"
#include "script/xml/xmltools.h"
#include "support/platform/headlessservices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sulka;
  static const bool registered = [] {
    RegisterCoreClasses();
    RegisterScriptXmlClasses();
    return true;
  }();
  (void)registered;
  ScopedHeadlessServices services;
  const std::string folder = fuzz::FreshFolder();
  const std::string in = fuzz::WriteFile(folder, "in.xml", {reinterpret_cast<const char*>(data), size});
  auto load = MakeOwned<TXMLLoad>();
  load->FileName = in;
  load->DoIt();
  Owned<TElement> doc(load->GetOutput());
  if (load->Error == 0 && doc) {
    auto save = MakeOwned<TXMLSave>();
    save->FileName = folder + "/out.xml";
    save->SetInput(doc.get());
    save->DoIt();
    auto again = MakeOwned<TXMLLoad>();
    again->FileName = save->FileName;
    again->DoIt();
    Owned<TElement> second(again->GetOutput());
  }
  return 0;
}
