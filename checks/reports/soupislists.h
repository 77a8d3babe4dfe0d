#pragma once
// The parcel list's writer: the list by parcel (a workbook sheet or an HTML
// file) and the list by parcel group, written cell by cell into a new
// workbook of the held spreadsheet application. The list by compartment
// and the land-use lists are handed to soupiscompartments.h with the same
// workbook, sheet and row.
//
// The workbook stays open in the held application when the run ends. The
// HTML file is written beside its target under a temporary name and put in
// place when its closing lines are written, after a failed listing too.

#include <memory>
#include <string>
#include <string_view>

#include "checks/reports/soupisparcel.h"

namespace sulka {

// The list writer of a run of the tool.
std::unique_ptr<SoupisListWriter> MakeSoupisListWriter(TSoupisParcel& tool);

// The HTML list's file when the script names none: "Soupis.htm" in the
// reports folder ("vypocty") of the open project's folder.
std::string DefaultSoupisHtmlPath();

// Text for HTML: &, <, > and the double quote as entities.
std::string HtmlEscape(std::string_view text);

// A text as the lists write it: one that is no UTF-8 but reads as code page
// 852 is converted; any other stays as it is.
std::string SoupisListText(std::string_view text);

// Registers the writer with the parcel list tool.
void RegisterSoupisListsModule();

}  // namespace sulka
