#pragma once

namespace sulka {
// The XML document and DTD elements and the XML reader and writer tools;
// registered after every module the program had before them, so that those
// keep their class numbers.
void RegisterScriptXmlClasses();
}  // namespace sulka
