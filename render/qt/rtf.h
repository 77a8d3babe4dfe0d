#pragma once
// Rich text files of the text window, written and read by us: plain
// paragraphs with text colour, bold, italic and underline, one font. The
// text is code page 1250 (\ansicpg1250, \'hh) with \uN for characters the
// page lacks, so any RTF reader shows it and ours reads it back.

#include <string>
#include <string_view>

class QTextDocument;

namespace sulka {

std::string DocumentToRtf(const QTextDocument& document);
// Reads what DocumentToRtf writes and the common subset other programs write;
// groups it does not know (font tables, pictures, \*\ destinations) are skipped.
void RtfToDocument(std::string_view rtf, QTextDocument& document);

}  // namespace sulka
