/*
 * Writes parcel listings either as rows of a workbook sheet or as an HTML table, and hands out the
 * writer object that a parcel tool drives. A run starts with Open, which picks the form and
 * prepares the target, goes on with one call per cadastral area, compartment or land-use listing,
 * and ends with Close, which puts the finished file in its place. The sheet methods share one
 * cursor, out_, whose row is where the next block starts, so whoever writes rows must also move it
 * on. Compartment and land-use calls pass the same cursor to the functions of soupiscompartments.
 * Overlay results and settings come from the tool, and the written path, error code and filled-in
 * defaults go back into it.
 */
#include "checks/reports/soupislists.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "checks/reports/listoutput.h"
#include "checks/reports/soupiscompartments.h"
#include "core/base/codepage.h"
#include "core/base/exceptions.h"
#include "core/base/numtext.h"
#include "core/base/roundtodigit.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/propertytext.h"
#include "core/files/objectstream.h"
#include "core/tools/world.h"
#include "forestdata/codelists/util/fileversion.h"
#include "forestdata/codelists/util/workbook.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/parcels.h"
#include "geometry/spatial/pump.h"
#include "platform/ui.h"

namespace sulka {

namespace {

constexpr const char* kNoWorkbook = "Nepodařilo se navázat spojení s EXCELem !(1)";
constexpr const char* kRedRow = " ERROR: buď malá plocha nebo lin kresba!";
// Line ends are written out in full because the HTML stream is opened in binary mode, where no
// translation of a bare line feed takes place.
constexpr const char* kCrLf = "\r\n";

// Columns by letter, as the layouts name them.
enum Col { A = 1, B, C, D, E, F, G, H, I, J, K };

bool SameText(std::string_view a, std::string_view b) { return CompareTextAscii(a, b) == 0; }

// The first character of a name (a blank for none), whole in UTF-8.
std::string FirstLetter(const std::string& name) {
  if (name.empty()) return " ";
  size_t pos = 0;
  // Utf8Next moves pos past one whole character: for a name starting with "Č", which takes two
  // bytes, pos becomes 2 and both bytes are kept. Cutting at one byte would leave malformed text
  // in the cell.
  Utf8Next(name, pos);
  return name.substr(0, pos);
}

// The test for whether a parcel is listed at all: the row writers of both forms and the group rows
// skip a parcel for which this gives null. In the list by parcel the first part also supplies the
// part columns, so values of further parts do not show there.
Tgis_ParcelaCast* FirstPart(Tgis_Parcela* p) {
  for (TElement* e : p->Children())
    if (auto* part = e ? e->As<Tgis_ParcelaCast>() : nullptr) return part;
  return nullptr;
}

// A null element and a missing property both give an empty text, so callers can pass the result on
// without testing either first.
std::string PropertyOf(const TElement* e, const std::string& name) {
  return e && e->HasProperty(name) ? e->GetPropertyText(name) : std::string();
}

class TSoupisLists : public SoupisListWriter {
 public:
  explicit TSoupisLists(TSoupisParcel& tool) : tool_(tool) {}
  ~TSoupisLists() override {
    // A run that ended without Close leaves no temporary behind.
    if (html_.is_open()) {
      html_.close();
      std::error_code ec;
      // The error_code overload keeps a failed removal from throwing out of the destructor.
      std::filesystem::remove(htmlTemp_, ec);
    }
  }

  bool Open() override;
  void CadastralArea(Tgis_Katastr* area) override;
  void CompartmentHeader() override { WriteCompartmentHeader(tool_, out_); }
  void Compartment(Tgis_Oddeleni* compartment) override { WriteCompartment(tool_, out_, compartment); }
  void LandUseLists() override { WriteLandUseLists(tool_, out_); }
  void Close() override;

 private:
  // The workbook's file name in the reports folder.
  const char* ListName() const;
  void WriteWorkbook(TWorkbook& book);
  // --- cells ---
  WorkbookCell& At(int row, int col) { return out_.sheet->At(row, col); }
  void Text(int row, int col, std::string_view text) { out_.sheet->SetText(row, col, text); }
  // Without a format the cell keeps whatever number format it has; the value itself is stored
  // unrounded, so "0.00" changes the display and not the number.
  void Number(int row, int col, double value, const char* format = nullptr) {
    out_.sheet->SetNumber(row, col, value);
    if (format) At(row, col).format.numberFormat = format;
  }
  void Bold(int row, int col) { At(row, col).format.bold = true; }
  void Center(int row, int c1, int c2) {
    for (int c = c1; c <= c2; ++c) At(row, c).format.align = "center";
  }
  void Width(int col, double width) { out_.sheet->SetColumnWidth(col, width); }
  // A property value in a cell: a number when the text is wholly one, else
  // the text.
  void Value(int row, int col, const std::string& text);
  void ExtraHeaders(int row);

  // --- by parcel ---
  void ParcelHeader(Tgis_Katastr* area);
  void ParcelRow(Tgis_Parcela* p, double& sumC, double& sumD);
  void ParcelHeaderHtml(Tgis_Katastr* area);
  void ParcelRowHtml(Tgis_Parcela* p);
  void Line(std::string_view utf8);

  // --- by parcel group ---
  struct GroupSums {
    // Running totals over the groups of one cadastral area, in hectares. The field used takes one
    // of two figures from a group, depending on its KVAL_P; see the end of Group.
    double official = 0, rounded = 0, stands = 0, used = 0;
  };
  void GroupList(Tgis_Katastr* area, const std::string& prefix);
  void GroupHeader(Tgis_Katastr* area);
  void Group(Tgis_SkupinaParcel* g, GroupSums& sums);
  // Adds to official, set and prl across calls, and returns whether a row was written; Group
  // counts these answers to decide where its totals go.
  bool GroupParcelRow(Tgis_Parcela* p, Tgis_SkupinaParcel* g, double& official, std::vector<Tgis_PorostniSkupina*>& set,
                      TUnitNode& prl);
  // Must name the same column under which GroupHeader puts "JED.ROZ.LESA", as that header also
  // moves with Obce.
  int UnitColumn() const { return tool_.Obce ? G : J; }

  void Pump(bool now = false) {
    if (now)
      pump_.PumpNow();
    else
      pump_.Pump();
  }

  // Held by reference, so the tool has to outlive the writer.
  TSoupisParcel& tool_;
  // Stays without a sheet in HTML mode and after a failed Open. The functions of
  // soupiscompartments and GroupList test for that and return, while ParcelHeader and the cell
  // helpers write through the pointer untested.
  TSoupisSheet out_;
  bool htmlMode_ = false;
  std::ofstream html_;
  std::string htmlTarget_, htmlTemp_;
  // Names of the extra columns, split once in Open. Headers and rows both walk dynamic_ first and
  // parDynamic_ second, starting at column K, and this shared order is what keeps values under
  // their headings.
  std::vector<std::string> dynamic_, parDynamic_;
  ThrottledPump pump_;
};

bool TSoupisLists::Open() {
  dynamic_ = SplitCommaText(tool_.DynamicProps);
  parDynamic_ = SplitCommaText(tool_.PARDynamicProps);
  htmlMode_ = false;
  if (tool_.HTML) {
    // HTML is taken for the plain list by parcel alone. With BySKP or Kultury set, or ByPAR not
    // set, the user is told and the run goes on into a workbook instead of failing.
    if (tool_.ByPAR && !tool_.BySKP && !tool_.Kultury) {
      htmlMode_ = true;
    } else {
      // Only the plain list by parcel has an HTML form.
      Report("Tento soupis nemá podobu HTML: zapisuje se do sešitu.", MsgKind::Information);
    }
  }
  if (htmlMode_) {
    // The default path is stored back in the tool, so the caller can read where the list went.
    if (tool_.FileName.empty()) tool_.FileName = DefaultSoupisHtmlPath();
    htmlTarget_ = tool_.FileName;
    const std::filesystem::path target(htmlTarget_);
    std::error_code ec;
    // An error here is not looked at, because a folder that could not be made shows up as a failed
    // open just below.
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    // The rows go into a file beside the target, so an earlier list stays intact until Close has a
    // whole new one to put in its place.
    htmlTemp_ = htmlTarget_ + ".tmp";
    html_.open(htmlTemp_, std::ios::binary | std::ios::trunc);
    if (!html_) {
      Report("Nelze zapsat soubor " + htmlTarget_);
      return false;
    }
    // The null entry marks the place of the generator line, which needs the program version at run
    // time and so cannot be part of the static table. The charset named here has to agree with the
    // code page that Line converts to.
    static const char* const head[] = {
        "<html>", " ", "<head>", "<meta http-equiv=\"Content-Language\" content=\"en-us\">", nullptr,
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1250\">", "<title>Soupis parcel</title>",
        "</head>", "<body>", " ",
        "<table border=\"1\" cellpadding=\"0\" cellspacing=\"0\" style=\"border-collapse: collapse\" "
        "bordercolor=\"#111111\" >",
        "  <tbody>"};
    for (const char* line : head) {
      if (line)
        Line(line);
      else
        Line("<meta name=\"GENERATOR\" content=\"" + HtmlEscape("Sulka " + GetProgramVersion()) + "\">");
    }
    return true;
  }
  tool_.ProgressText("Inicializace Excelu ...");
  Pump(true);
  TExcelApplication& app = ConnectExcelApplication();
  TWorkbook* book = app.AddNew();
  TWorksheet* sheet = book ? book->ActiveWorksheet() : nullptr;
  if (!sheet) {
    Report(kNoWorkbook);
    return false;
  }
  book->RenameWorksheet(*sheet, tool_.Kultury ? "Kultury" : "Soupis parcel");
  app.Visible = true;
  out_ = TSoupisSheet{book, sheet, 1};
  return true;
}

// A second call does nothing: the workbook form clears out_ before writing, and the HTML form
// returns once the stream is closed. The latter also covers a run whose file could not be opened.
void TSoupisLists::Close() {
  if (!htmlMode_) {
    TWorkbook* book = out_.book;
    out_ = TSoupisSheet{};
    if (book) WriteWorkbook(*book);
    return;
  }
  if (!html_.is_open()) return;
  for (const char* line : {"  </tbody>", "</table>", "</body>", "</html>"}) Line(line);
  html_.close();
  // Taken after close, since closing flushes the last buffered bytes and a full disk may show up
  // only then. Write errors from earlier rows are still set in the stream too, so this one test
  // covers the whole file.
  const bool whole = !html_.fail();
  std::error_code ec;
  if (whole) std::filesystem::rename(htmlTemp_, htmlTarget_, ec);
  // Either failure removes the temporary and throws; the target is not touched by a listing that
  // did not get written in full.
  if (!whole || ec) {
    std::filesystem::remove(htmlTemp_, ec);
    throw Exception("Nelze zapsat soubor " + htmlTarget_);
  }
}

// The order of the tests matters: Kultury wins over the other settings, and BySKP counts only when
// ByPAR is set.
const char* TSoupisLists::ListName() const {
  if (tool_.Kultury) return "Kultury";
  if (!tool_.ByPAR) return "Soupis parcel podle oddělení";
  return tool_.BySKP ? "Soupis parcel podle skupin" : "Soupis parcel";
}

void TSoupisLists::WriteWorkbook(TWorkbook& book) {
  // No spreadsheet program keeps the list open for the user: it goes into
  // the reports folder and opens from there. What a failed listing wrote
  // goes too, as the spreadsheet would have shown it.
  tool_.WrittenPath = WriteListWorkbook(book, ListName(), tool_.ReportsFolder);
  TExcelApplication* app = HeldExcelApplication();
  if (tool_.WrittenPath.empty()) {
    // Kept in the held application, where a script's cell reader still
    // finds it as the active workbook.
    if (tool_.Error == 0) tool_.Error = 4;
    return;
  }
  // Once the file is written the held application no longer needs the workbook. The Holds test
  // guards against closing one that is no longer among its open workbooks.
  if (app && app->Holds(&book)) ExcelCloseWorkbook(*app, &book);
}

void TSoupisLists::Line(std::string_view utf8) {
  html_ << Utf8ToCodePage(utf8, CodePage::Win1250) << kCrLf;
}

void TSoupisLists::Value(int row, int col, const std::string& text) {
  if (text.empty()) return;
  // The character test narrows what counts as a number: "1,5" stays text because of the comma, and
  // so do words such as "nan" or "inf", which a float parser may accept.
  if (IsFloatStr(text) && text.find_first_not_of("0123456789+-.eE ") == std::string::npos)
    Number(row, col, StrToFloatAny(text));
  else
    Text(row, col, text);
}

void TSoupisLists::ExtraHeaders(int row) {
  int col = K;
  for (const std::string& n : dynamic_) Text(row, col++, n);
  for (const std::string& n : parDynamic_) Text(row, col++, n);
}

// Adds one area's block at the cursor. An area without parcel groups is left out, also from the
// list by parcel. The area itself must not be null.
void TSoupisLists::CadastralArea(Tgis_Katastr* area) {
  Tgis_SkupinyParcel* groups = area->GetSkupinyParcel();
  if (!groups || groups->IsEmpty()) return;
  const std::string prefix = "Katastr: " + area->GetName() + "  ";
  Pump(true);
  tool_.ProgressText(prefix);
  if (tool_.BySKP) {
    GroupList(area, prefix);
    return;
  }
  tool_.ProgressText(prefix + "sorting...");
  const std::vector<Tgis_Parcela*> parcels = TSoupisParcel::SortedParcels(area->GetParcely());
  // Only a parcel with a part gets a row. An area without one would stand
  // as a header over nothing, its totals summing a range that ends above
  // where it starts: the spreadsheet reads that as the total's own cell.
  if (std::none_of(parcels.begin(), parcels.end(), [](Tgis_Parcela* p) { return FirstPart(p) != nullptr; })) return;
  if (htmlMode_) {
    Line("    <tr>");
    Line("      <td> </td>");
    Line("    </tr>");
    ParcelHeaderHtml(area);
  } else {
    ParcelHeader(area);
  }
  // ParcelHeader has moved the cursor past the title, the headings and a blank row. With the title
  // in row 1 the data starts in row 4; three parcels fill rows 4 to 6, the total in row 7 reads
  // "=SUM(C4:C6)", and the next area starts in row 9.
  const int first = out_.row;
  double sumC = 0, sumD = 0;
  for (Tgis_Parcela* p : parcels) {
    tool_.ProgressText(prefix + "Parcela:" + p->GetName());
    Pump();
    if (htmlMode_)
      ParcelRowHtml(p);
    else
      ParcelRow(p, sumC, sumD);
  }
  if (htmlMode_) return;
  const int last = out_.row - 1;
  const int r = out_.row;
  Text(r, B, "SUMA: ");
  const std::string range = std::to_string(first) + ":";
  // The sum added up while writing the rows goes along with the formula, so ParcelRow must add
  // exactly what it puts into columns C and D.
  out_.sheet->SetFormula(r, C, "=SUM(C" + range + "C" + std::to_string(last) + ")", sumC);
  Bold(r, C);
  out_.sheet->SetFormula(r, D, "=SUM(D" + range + "D" + std::to_string(last) + ")", sumD);
  Bold(r, D);
  out_.row += 2;
}

void TSoupisLists::ParcelHeader(Tgis_Katastr* area) {
  const int r = out_.row;
  Text(r, A, "Katastr: " + SoupisListText(area->GetName()) + " " + SoupisListText(area->Nazev));
  At(r, A).format.fontSize = 10;
  Bold(r, A);
  const int h = r + 1;
  Text(h, A, "Parcela č.");
  Text(h, B, "Podlomení");
  Text(h, C, "Výměra");
  Text(h, D, "Plocha");
  if (tool_.LHO) {
    Text(h, E, "Jméno vlastníka");
    Width(E, 16);
    Text(h, F, "Číslo vlast.");
    Width(F, 10);
    Text(h, G, "List vlast.");
    Text(h, H, "Operát");
  } else {
    Text(h, E, "Kvalita");
    Text(h, F, "Kategorie parcel");
    Width(F, 16);
    Text(h, G, "Skupina parcel");
    Width(H, 1);
  }
  Text(h, I, "Označení");
  Width(I, 15);
  Text(h, J, "Poznámka");
  for (int c = A; c <= J; ++c) Bold(h, c);
  Center(h, A, J);
  ExtraHeaders(h);
  out_.row = r + 3;
}

void TSoupisLists::ParcelRow(Tgis_Parcela* p, double& sumC, double& sumD) {
  Tgis_ParcelaCast* part = FirstPart(p);
  // Returns before the cursor moves, so a parcel without a part leaves no blank row inside the
  // summed range.
  if (!part) return;
  const int r = out_.row;
  Number(r, A, p->GetCislo());
  Number(r, B, p->GetPARPOD());
  Number(r, C, p->GetVymera());
  Number(r, D, p->GetPlocha_ha());
  sumC += p->GetVymera();
  sumD += p->GetPlocha_ha();
  Tgis_SkupinaParcel* group = p->GetSkupinaParcel();
  if (tool_.LHO) {
    if (!tool_.VlastnikPropertyName.empty()) Text(r, E, PropertyOf(part, tool_.VlastnikPropertyName));
    // An owner number that is empty or no whole number is written as 0.
    if (!tool_.VlastnikCisloPropertyName.empty())
      Number(r, F, StrToIntDef(TrimSpaces(PropertyOf(part, tool_.VlastnikCisloPropertyName)), 0));
    Number(r, G, p->LV);
  } else {
    if (group) Number(r, E, group->KVAL_P);
    Number(r, F, part->KATPAR_KOD);
    Number(r, G, part->GetSKUPAR_CIS());
  }
  Text(r, H, " ");

  const TParcelOverlay o = tool_.OverlayParcel(p);
  struct Unit {
    int32_t compartment;
    std::string text;
  };
  std::vector<Unit> units;
  for (Tgis_ForestUnit* u : o.units) {
    std::string text = PropertyOf(u, "Oddeleni") + " " + PropertyOf(u, "Dilec");
    if (tool_.LHO) text += " " + PropertyOf(u, "Porost");
    units.push_back({StrToIntDef(PropertyOf(u, "Oddeleni"), 0), std::move(text)});
  }
  // Sorted by the compartment as a number, so 3 comes before 12, which a text sort would turn
  // round. Units of the same compartment keep the overlay's order: "12 B", "3 A", "12 A" become "3
  // A,12 B,12 A".
  std::stable_sort(units.begin(), units.end(),
                   [](const Unit& a, const Unit& b) { return a.compartment < b.compartment; });
  std::string unitText;
  for (const Unit& u : units) unitText += (unitText.empty() ? "" : ",") + u.text;
  // The spreadsheet took a formula yielding the text; the text cell is what
  // it yields, whatever quotes the names hold.
  Text(r, I, unitText);

  int col = K;
  for (const std::string& name : dynamic_) {
    if (SameText(name, "KVAL_P") && group)
      Value(r, col, PropertyOf(group, name));
    else if (o.unit)
      Value(r, col, SoupisListText(PropertyOf(o.unit, name)));
    // The column moves on even when there was no value to write, otherwise the later values would
    // slip under the wrong headings.
    ++col;
  }
  for (const std::string& name : parDynamic_) {
    Value(r, col++, SameText(name, "KVAL_P") && group ? PropertyOf(group, name) : PropertyOf(part, name));
  }
  Center(r, A, H);
  ++out_.row;
}

void TSoupisLists::ParcelHeaderHtml(Tgis_Katastr* area) {
  auto cell = [this](const std::string& content) { Line("      <td>" + content + "</td>"); };
  Line("    <tr>");
  // The span of 10 equals the fixed headings: four common ones, three that depend on LHO and three
  // more. The extra property columns come on top of these.
  Line("      <td colspan=\"10\"><font size=\"4\"><b> Katastr: " + HtmlEscape(SoupisListText(area->GetName())) +
       " " + HtmlEscape(SoupisListText(area->Nazev)) + "</b></font></td>");
  Line("    </tr>");
  Line("    <tr>");
  std::vector<std::string> heads = {"Parcela č.", "Podlomení", "Výměra", "Plocha"};
  if (tool_.LHO)
    heads.insert(heads.end(), {"Jméno vlastníka", "Číslo vlast.", "List vlast."});
  else
    heads.insert(heads.end(), {"Kvalita", "Kategorie parcel", "Skupina parcel"});
  heads.insert(heads.end(), {"Operát", "Označení", "Poznámka"});
  heads.insert(heads.end(), dynamic_.begin(), dynamic_.end());
  heads.insert(heads.end(), parDynamic_.begin(), parDynamic_.end());
  for (const std::string& h : heads) cell("<b>" + HtmlEscape(h) + "</b>");
  Line("    </tr>");
}

void TSoupisLists::ParcelRowHtml(Tgis_Parcela* p) {
  if (!FirstPart(p)) return;
  Line("    <tr>");
  Line("      <td>" + IntToStr(p->GetCislo()) + "</td>");
  Line("      <td>" + IntToStr(p->GetPARPOD()) + "</td>");
  Line("      <td>" + FloatToStr(p->GetVymera()) + "</td>");
  // Rounded to four decimals here, since a table cell in HTML has no number format to do it:
  // 1.23456 becomes 1.2346.
  Line("      <td>" + FloatToStr(RoundToDigit(p->GetPlocha_ha(), -4)) + "</td>");
  Line("    </tr>");
}

// ---------------------------------------------------------------------------
// By parcel group

void TSoupisLists::GroupList(Tgis_Katastr* area, const std::string& prefix) {
  if (out_.sheet == nullptr) return;
  std::vector<Tgis_SkupinaParcel*> groups;
  for (TElement* e : area->GetSkupinyParcel()->Children())
    if (auto* g = e ? e->As<Tgis_SkupinaParcel>() : nullptr) groups.push_back(g);
  // With a filter that lets no group of this area through, not even the area's heading is written.
  if (tool_.FilterSKP &&
      std::none_of(groups.begin(), groups.end(), [this](Tgis_SkupinaParcel* g) { return tool_.IsValidSKP(g); }))
    return;
  GroupHeader(area);
  GroupSums sums;
  if (tool_.SKPComment) {
    // By the comment read as a parcel number "number/sub-number".
    auto key = [](const Tgis_SkupinaParcel* g) {
      // "125/3" gives the pair 125 and 3, and "125" gives 125 and 0, so it sorts ahead of its
      // sub-numbers. Comparing numbers puts 9 before 10. A comment that is no number counts as 0
      // and comes first, ahead of positive numbers.
      const std::string& c = g->Comment;
      const size_t slash = c.find('/');
      const int32_t number = StrToIntDef(c.substr(0, slash), 0);
      const int32_t sub = slash == std::string::npos ? 0 : StrToIntDef(c.substr(slash + 1), 0);
      return std::make_pair(number, sub);
    };
    std::stable_sort(groups.begin(), groups.end(),
                     [&](Tgis_SkupinaParcel* a, Tgis_SkupinaParcel* b) { return key(a) < key(b); });
  }
  Tgis_SkupinaParcel* zero = nullptr;
  for (Tgis_SkupinaParcel* g : groups) {
    // Noted before the filter is applied, so the list of small parcels at the end does not depend
    // on whether the filter accepts group 0. Group itself writes nothing for that number.
    if (g->GetCislo() == 0) zero = g;
    tool_.ProgressText(prefix + "skp:" + (tool_.SKPComment ? g->Comment : g->GetName()));
    Pump();
    if (tool_.FilterSKP && !tool_.IsValidSKP(g)) continue;
    Group(g, sums);
  }
  int r = out_.row;
  Text(r, A, "SOUČET:");
  Number(r, E, sums.official, "0.0000");
  Number(r, F, sums.rounded, "0.00");
  if (tool_.Obce) {
    Bold(r, E);
    Bold(r, F);
  } else {
    Number(r, G, sums.stands, "0.00");
    out_.row += 2;
    r = out_.row;
    Text(r, A, "SOUČET UŽITÝCH PLOCH A VÝMĚR:");
    Number(r, F, sums.used, "0.00");
    Bold(r, F);
  }
  out_.row += 2;

  if (!zero) return;
  const std::vector<TSoupisParcel::TSmallParcel> small = tool_.SmallParcels(zero);
  if (small.empty()) return;
  Text(out_.row, A, "Parcely s výměrou pod 0,0050 ha:");
  ++out_.row;
  // These rows follow the totals and are not counted in them.
  for (const TSoupisParcel::TSmallParcel& s : small) {
    r = out_.row;
    // With its sign, as every list writes it: a building parcel's number is
    // negative.
    Number(r, C, s.parcel->GetCislo());
    if (s.parcel->GetPARPOD() > 0) Number(r, D, s.parcel->GetPARPOD());
    Number(r, E, s.area, "0.0000");
    if (!tool_.Obce) Number(r, I, s.kind);
    ++out_.row;
  }
  out_.row += 2;
}

void TSoupisLists::GroupHeader(Tgis_Katastr* area) {
  const int r = out_.row;
  Text(r, A, "Katastr: " + SoupisListText(area->GetName()) + " " + SoupisListText(area->Nazev));
  At(r, A).format.fontSize = 10;
  Bold(r, A);
  const int h = r + 1;
  Text(h, A, "SK.PARC.");
  Text(h, B, tool_.Obce ? "KN/PK" : "ČÁST");
  Text(h, C, "PARCELA");
  Text(h, D, "PODL.");
  Text(h, E, "VÝMĚRA");
  Text(h, F, "ZAOK.VÝM.");
  Width(F, 10);
  if (tool_.Obce) {
    Text(h, G, "JED.ROZ.LESA");
    Width(G, 16);
  } else {
    Text(h, G, "PLOCHA");
    Width(H, 1);
    Text(h, I, "KÓD LHP");
    Text(h, J, "JED.ROZ.LESA");
    Width(J, 16);
  }
  Center(h, A, J);
  ExtraHeaders(h);
  out_.row = r + 3;
}

// Writes one group: its parcels, then its totals, then the gap to the next group. The early
// returns come before anything is written, so a skipped group leaves no trace in the sheet or the
// sums.
void TSoupisLists::Group(Tgis_SkupinaParcel* g, GroupSums& sums) {
  if (g->GetCislo() == 0 || (g->GetNoParcela() && g->GetNoParcast())) return;
  const std::vector<Tgis_Parcela*> parcels = TSoupisParcel::GroupParcels(g, tool_.PUPFLne);
  if (parcels.empty()) return;
  if (tool_.Obce) {
    if (tool_.SKPComment) {
      Text(out_.row, A, g->Comment);
      // "@" is the spreadsheet's text format; it keeps a comment such as "12/3" from turning into
      // a date when the cell is edited.
      At(out_.row, A).format.numberFormat = "@";
    } else {
      Text(out_.row, A, g->GetName());
    }
  }
  double official = 0;
  // Collects the stand groups met by all parcels of this group without repeats, so one that
  // several parcels touch adds its area once.
  std::vector<Tgis_PorostniSkupina*> set;
  TUnitNode prl;
  int written = 0;
  for (Tgis_Parcela* p : parcels) {
    Pump();
    if (GroupParcelRow(p, g, official, set, prl)) ++written;
  }
  if (written == 0) {
    Text(out_.row, A, g->GetName() + kRedRow);
    At(out_.row, A).format.fontColor = kFontColorRed;
    Bold(out_.row, A);
    ++out_.row;
  } else if (written == 1) {
    // The group's totals share the row of its only parcel.
    --out_.row;
  }
  double plocha = 0;
  for (Tgis_PorostniSkupina* s : set) plocha += s->GetPlocha();
  plocha = RoundToDigit(plocha, -2);
  sums.stands += plocha;
  const int r = out_.row;
  sums.official += official;
  Number(r, E, official, "0.0000");
  // The area's total adds up the rounded figures, so it agrees with the column as printed: two
  // groups of 1.004 ha give 2.00, while rounding their sum 2.008 would give 2.01.
  const double rounded = RoundToDigit(official, -2);
  sums.rounded += rounded;
  Number(r, F, rounded, "0.00");
  if (!tool_.Obce) {
    Number(r, G, plocha, "0.00");
    // Bold marks the figure that enters the total of used areas. With 1.24 as the rounded official
    // area and 1.20 from the stand groups, KVAL_P of 1 counts 1.24 and other values count 1.20.
    if (g->KVAL_P != 1) {
      Bold(r, G);
      sums.used += plocha;
    } else {
      Bold(r, F);
      sums.used += rounded;
    }
  }
  if (tool_.PRLBySKP) {
    // A zero limit is replaced by 40 in the tool itself, so the setting stays changed for the
    // groups that follow.
    if (tool_.MaxPRLRowChars == 0) tool_.MaxPRLRowChars = 40;
    SortGroupUnitTree(prl);
    // The first line shares the row of the totals: with totals in row 10, three lines fill rows 10
    // to 12 and the next group starts in row 14.
    for (const std::string& line : GroupUnitLines(prl, tool_.MaxPRLRowChars)) {
      Text(out_.row, UnitColumn(), line);
      ++out_.row;
    }
    ++out_.row;
  } else {
    out_.row += 2;
  }
}

bool TSoupisLists::GroupParcelRow(Tgis_Parcela* p, Tgis_SkupinaParcel* g, double& total,
                                  std::vector<Tgis_PorostniSkupina*>& set, TUnitNode& prl) {
  if (!FirstPart(p)) return false;
  double official = 0;
  for (TElement* e : p->Children())
    if (auto* part = e ? e->As<Tgis_ParcelaCast>() : nullptr)
      if (part->GetSkupinaParcel() == g) official += part->GetVymera();
  const TParcelOverlay o = tool_.OverlayParcel(p, g);
  // Returns before the total and the cursor change, so a parcel without overlay units counts for
  // nothing. When this holds for all parcels of a group, Group writes its red row.
  if (o.units.empty()) return false;
  if (o.mismatch) {
    // A parcel drawn without area keeps its parts' official area: there is
    // nothing to share it out by.
    const double drawn = p->GetPlocha();
    // Shares out the official area in proportion to the drawn one. With 10000 drawn, a difference
    // of 2500 and an official area of 1.2, the row gets 7500 * 1.2 / 10000 = 0.9.
    if (drawn != 0) official = RoundToDigit((drawn - o.difference) * p->GetMultiVymera() / drawn, -4);
  }
  total += official;
  const int r = out_.row;
  if (!tool_.Obce) Number(r, A, g->GetCislo());
  if (tool_.Obce)
    Text(r, B, p->PK ? "PK" : "KN");
  else
    Text(r, B, o.mismatch ? "čp." : (p->GetMultiparcela() ? "č." : ""));
  // With its sign, as every list writes it: a building parcel's number is
  // negative.
  Number(r, C, p->GetCislo());
  if (p->GetPARPOD() > 0) Number(r, D, p->GetPARPOD());
  Number(r, E, official, "0.0000");
  if (!tool_.Obce) {
    Number(r, I, g->KATPAR_KOD);
    if (o.mismatch && tool_.Test) Number(r, G, RoundToDigit(o.difference, -2), "0.0000");
  }
  // Without PRLBySKP the unit tree describes a single parcel and starts empty here; with it, the
  // tree keeps growing over the whole group and Group prints it once.
  if (!tool_.PRLBySKP) prl = TUnitNode{};
  for (Tgis_ForestUnit* u : o.units) {
    auto* s = u->As<Tgis_PorostniSkupina>();
    if (!s) continue;
    if (std::find(set.begin(), set.end(), s) == set.end()) set.push_back(s);
    // The tree has up to three levels: compartment number, first letter of the stand or dilec
    // name, and the stand group's name. FindOrCreate merges units that share a level, so their
    // common beginning is held once.
    TUnitNode& compartment = prl.FindOrCreate(std::to_string(s->GetOddeleni()));
    std::string child;
    if (tool_.PRLPorost) {
      Tgis_Porost* stand = s->Get_Porost();
      child = stand ? FirstLetter(stand->GetName()) : " ";
    } else {
      Tgis_Dilec* d = s->Get_Dilec();
      child = d ? FirstLetter(d->GetName()) : " ";
    }
    TUnitNode& node = compartment.FindOrCreate(child);
    const int32_t number = CompartmentNumberOfName(s->GetName()).second;
    // Both limits are included: 100 and 1000 get a node of their own, while 99 is represented by
    // its compartment and letter alone.
    if (number >= 100 && number <= 1000) node.FindOrCreate(s->GetName());
  }
  SortGroupUnitTree(prl);
  if (tool_.PRLBySKP) {
    ++out_.row;
  } else {
    // The first line stands in the parcel's own row and further ones go below it, which is why the
    // figures above are written at r before the cursor moves.
    for (const std::string& line : ParcelUnitLines(prl)) {
      Text(out_.row, UnitColumn(), line);
      ++out_.row;
    }
  }
  return true;
}

std::unique_ptr<SoupisListWriter> MakeWriter(TSoupisParcel& tool) { return std::make_unique<TSoupisLists>(tool); }

}  // namespace

std::unique_ptr<SoupisListWriter> MakeSoupisListWriter(TSoupisParcel& tool) { return MakeWriter(tool); }

// Falls back to the current directory when there is no world, main tool or project, or when the
// project's DataDirectory is empty. The folder is not created here; Open does that.
std::string DefaultSoupisHtmlPath() {
  std::string folder;
  TWorld* w = World();
  if (TElement* main = w ? w->GetMainTool() : nullptr)
    if (TElement* project = GetObjectPropByName(main, "Project")) folder = PropertyOf(project, "DataDirectory");
  std::error_code ec;
  std::filesystem::path path = folder.empty() ? std::filesystem::current_path(ec) : std::filesystem::path(folder);
  return (path / "vypocty" / "Soupis.htm").string();
}

std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // One pass over the input, so the ampersands of inserted entities are not escaped again: "a<b"
  // becomes "a&lt;b". The bytes of multi-byte UTF-8 characters never equal these four ASCII signs
  // and pass through unchanged.
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string SoupisListText(std::string_view text) {
  // Validity is tested first, so a name already in UTF-8 is not converted a second time. Text that
  // is neither valid nor detected as code page 852 is returned as it is.
  if (IsValidUtf8(text) || DetectCzechCodePage(text) != kDetectedCp852) return std::string(text);
  return CodePageToUtf8(text, CodePage::Cp852);
}

// Passes the maker on as a function pointer, so code that starts a listing through the factory
// needs no knowledge of the writer class.
void RegisterSoupisListsModule() { SetSoupisListWriterFactory(&MakeWriter); }

}  // namespace sulka
