/*
 * Runs the document module's registration first, then that of the tools.
 */
#include "script/xml/registration.h"

#include "script/xml/xmldocument.h"
#include "script/xml/xmltools.h"

namespace sulka {

void RegisterScriptXmlClasses() {
  RegisterXmlDocumentModule();
  RegisterXmlToolsModule();
}

}  // namespace sulka
