#pragma once
// Reads an .xlsx file into the workbook model: the sheets in their order
// with the active one, texts (rich ones with their bold runs), numbers,
// formulas with the value last computed, column widths, and of the styles
// what the model holds (bold, italic, underline, font size and colour,
// number format, alignment, upright text, bottom border).
//
// The file may come from anywhere and may be damaged or made to harm: the
// archive is checked as a whole before anything is read (libzip), every
// part is read as a stream (libxml2's reader) with its unpacked size
// bounded both in itself and against its packed size, a part that declares
// a document type or entities is refused, and so is a cell outside the
// sheet or a workbook that would take more memory than kXlsxMaxBuiltBytes. Any of these raises Exception with a Czech message naming the
// file; nothing is kept of a file that could not be read whole.

#include <memory>
#include <string>
#include <string_view>

#include "forestdata/codelists/util/workbook.h"

namespace sulka {

// The most a part of the file may unpack to, and how many times its packed
// size it may be beyond the first MiB (deflate reaches about a thousand
// times only on data made for it; real sheets stay far below a hundred).
inline constexpr int64_t kXlsxMaxPartBytes = int64_t{1} << 30;
inline constexpr int64_t kXlsxMaxPackRatio = 200;
// The most the workbook read may take in memory (its cells, their texts and
// the shared texts, estimated): a workbook beyond it is refused. Empty
// shared texts and empty cells, formatted or not with a style that formats
// nothing, take nothing.
inline constexpr int64_t kXlsxMaxBuiltBytes = int64_t{128} << 20;

std::unique_ptr<TWorkbook> ReadXlsxWorkbook(const std::string& path);
// The same for a file already in memory; name stands for it in messages.
std::unique_ptr<TWorkbook> ReadXlsxWorkbookFromBytes(std::string_view bytes, const std::string& name);

}  // namespace sulka
