/*
 * Exports a layer of areas, lines or points as a shapefile set: .shp, .shx and .prj, with .dbf and
 * .cpg when ExportDBF is set. DoIt takes the shape type from the first feature, Prepare splits the
 * layer into parts kept in a child layer, and Write encodes those parts, so the three run in that
 * order. Write builds the .shp and .shx images in memory and appends table rows to a temporary
 * table in the same pass, which keeps record numbers, index entries and rows in step. The layer,
 * the file name, the table's structure and the transfer model must be set before DoIt.
 */
#include "exchange/shape/shapewriter.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <unistd.h>

#include <fmt/format.h>

#include "core/base/exceptions.h"
#include "core/base/fileio.h"
#include "core/base/numtext.h"
#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/elements/valueelements.h"
#include "exchange/dbf/dbfcreate.h"
#include "tables/dbase/dbffile.h"
#include "exchange/shape/shapefile.h"
#include "exchange/shape/shaperecords.h"
#include "exchange/registers.h"
#include "geometry/wcs.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"

namespace sulka {

SULKA_DEFINE_CLASS(TExportSHPFile, "T_ExportSHP") {
  using C = TExportSHPFile;
  b.String<&C::FileName, &C::FileName>("FileName");
  b.Object<TEntity, &C::GetLayer, &C::SetLayer>("Layer").Never();
  b.String<&C::Comment, &C::Comment>("Comment");
  b.Object<TStringListElement, &C::GetTransferModel>("TransferModel").Never();
  // Has a setter only: each assignment adds one more field to the table's definition instead of
  // replacing the last one.
  b.String<nullptr, &C::SetNextFieldDef>("NextFieldDef").Never();
  b.Boolean<&C::ExportDBF, &C::ExportDBF>("ExportDBF");
  b.String<&C::CRTFileName, &C::CRTFileName>("CRTFileName");
}

void RegisterShapeWriterClasses() {
  // Makes repeated calls harmless: the class is registered by the first call alone.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TExportSHPFile::StaticClass());
}

namespace {

// The dot counts only when it stands after the last slash, so a dotted folder is left alone:
// "data.v1/roads" becomes "data.v1/roads.shp". Only the last extension goes: "roads.old.shp" gives
// "roads.old.dbf".
std::string WithExtension(std::string_view name, std::string_view ext) {
  std::string s(name);
  const size_t slash = s.find_last_of("/\\");
  const size_t dot = s.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) s.erase(dot);
  return s + std::string(ext);
}

// The items of a comma text; an item in double quotes may hold commas.
std::vector<std::string> CommaItems(std::string_view text) {
  std::vector<std::string> items;
  std::string cur;
  // any tells an item that was begun from nothing at all, so that a pair of quotes with nothing
  // between them still counts as an (empty) item.
  bool quoted = false, any = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ',' && !quoted) {
      items.push_back(TrimSpaces(cur));
      cur.clear();
      any = false;
    } else {
      cur += c;
      any = true;
    }
  }
  // An empty text gives no items, but a comma at the end gives a last empty one: "a," yields "a"
  // and "".
  if (any || !items.empty()) items.push_back(TrimSpaces(cur));
  return items;
}

struct Ring {
  std::vector<TPointRec> pts;
};

// Twice the signed area of a ring, positive when it turns counter-clockwise with Y upwards. The
// ring must be closed already, since the edge from last to first vertex is not added here. The
// square (0,0) (1,0) (1,1) (0,1) (0,0) sums to 0 + 1 + 1 + 0 = 2.
double ShoelaceSum(const std::vector<TPointRec>& p) {
  double sum = 0;
  for (size_t i = 0; i + 1 < p.size(); ++i) sum += p[i].X * p[i + 1].Y - p[i + 1].X * p[i].Y;
  return sum;
}

// Closed (last vertex = first) and turned the way the format wants: outer
// rings clockwise, holes counter-clockwise.
std::vector<TPointRec> FormatRing(std::vector<TPointRec> p, bool outer) {
  if (p.empty()) return p;
  // Closing comes before the sum, which needs the closing edge. The comparison is exact: ends that
  // differ in the last bit get an extra vertex.
  if (p.front().X != p.back().X || p.front().Y != p.back().Y) p.push_back(p.front());
  const double s = ShoelaceSum(p);
  // A ring of zero area has no turn and keeps the order it came in.
  if ((outer && s > 0) || (!outer && s < 0)) std::reverse(p.begin(), p.end());
  return p;
}

std::vector<TPointRec> VerticesOf(const TPolyElement* g) {
  std::vector<TPointRec> out;
  g->GetPoints(out);
  return out;
}

// The parts of a line: each member of a multi-line in its own direction of
// use, any other line as one part.
std::vector<std::vector<TPointRec>> LineParts(const TPolyLineElement* line) {
  std::vector<std::vector<TPointRec>> parts;
  if (const auto* multi = line->As<TMultiPolyLineElement>()) {
    // Position among all the children, because GetLineOrigin is asked by that position; a child
    // that is no line must advance it too, or later members would get their neighbour's direction.
    int index = 0;
    for (TElement* e : multi->Children()) {
      const auto* member = e ? e->As<TPolyLineElement>() : nullptr;
      if (!member) {
        ++index;
        continue;
      }
      std::vector<TPointRec> p = VerticesOf(member);
      // A member used against its own direction is reversed, so the part runs the way the
      // multi-line does.
      if (!multi->GetLineOrigin(index)) std::reverse(p.begin(), p.end());
      ++index;
      if (!p.empty()) parts.push_back(std::move(p));
    }
    return parts;
  }
  std::vector<TPointRec> p = VerticesOf(line);
  if (!p.empty()) parts.push_back(std::move(p));
  return parts;
}

// The outer ring comes first and its holes follow, each turned by FormatRing. An area without
// vertices gives no rings even if it has holes, and Write then counts it as skipped; a hole
// without vertices is left out.
std::vector<std::vector<TPointRec>> AreaRings(const TAreaElement* area) {
  std::vector<std::vector<TPointRec>> rings;
  std::vector<TPointRec> outer = VerticesOf(area);
  if (outer.empty()) return rings;
  rings.push_back(FormatRing(std::move(outer), true));
  if (const THolesEntity* holes = area->GetHoles())
    for (TElement* e : holes->Children())
      if (const auto* hole = e ? e->As<TAreaElement>() : nullptr) {
        std::vector<TPointRec> p = VerticesOf(hole);
        if (!p.empty()) rings.push_back(FormatRing(std::move(p), false));
      }
  return rings;
}

// Starts inside out (minimum at plus infinity, maximum at minus infinity), so the first point
// added sets all four sides and no flag for "empty" is needed.
struct Box {
  double minX = std::numeric_limits<double>::infinity(), minY = minX;
  double maxX = -std::numeric_limits<double>::infinity(), maxY = maxX;
  void Add(double x, double y) {
    minX = std::min(minX, x), minY = std::min(minY, y);
    maxX = std::max(maxX, x), maxY = std::max(maxY, y);
  }
  void Add(const Box& b) {
    // An empty box must not be added: its infinities would stretch this one without limit.
    if (b.Valid()) Add(b.minX, b.minY), Add(b.maxX, b.maxY);
  }
  bool Valid() const { return minX <= maxX; }
};

void PutBig(std::string& s, int32_t v) {
  uint8_t b[4];
  shpbytes::PutBig(b, v);
  s.append(reinterpret_cast<const char*>(b), 4);
}
void PutLittle(std::string& s, int32_t v) {
  uint8_t b[4];
  shpbytes::PutLittle(b, v);
  s.append(reinterpret_cast<const char*>(b), 4);
}
void PutDouble(std::string& s, double d) {
  uint8_t b[8];
  shpbytes::PutDouble(b, d);
  s.append(reinterpret_cast<const char*>(b), 8);
}

// The content of a line or polygon record: shape type, box, counts, part
// starts, points.
std::string PolyContent(int32_t type, const std::vector<std::vector<TPointRec>>& parts, Box& box) {
  size_t n = 0;
  for (const auto& p : parts) n += p.size();
  Box b;
  for (const auto& p : parts)
    for (const TPointRec& v : p) b.Add(v.X, v.Y);
  std::string c;
  // 44 is the shape type (4), the box (32) and the two counts (4 + 4); each part start takes 4
  // bytes and each point 16. One closed square of 5 points makes 44 + 4 + 80 = 128 bytes.
  c.reserve(44 + 4 * parts.size() + 16 * n);
  PutLittle(c, type);
  PutDouble(c, b.minX);
  PutDouble(c, b.minY);
  PutDouble(c, b.maxX);
  PutDouble(c, b.maxY);
  PutLittle(c, int32_t(parts.size()));
  PutLittle(c, int32_t(n));
  // Starts are indexes of points, not byte offsets: parts of 5 and 4 points start at 0 and 5.
  int32_t start = 0;
  for (const auto& p : parts) {
    PutLittle(c, start);
    start += int32_t(p.size());
  }
  for (const auto& p : parts)
    for (const TPointRec& v : p) {
      PutDouble(c, v.X);
      PutDouble(c, v.Y);
    }
  box.Add(b);
  return c;
}

// What GDAL writes for EPSG:5514, the system the model's data are in: the
// form other programs expect beside a shapefile.
constexpr std::string_view kSJtskPrj =
    "PROJCS[\"S-JTSK_Krovak_East_North\",GEOGCS[\"GCS_S_JTSK\",DATUM[\"D_S_JTSK\","
    "SPHEROID[\"Bessel_1841\",6377397.155,299.1528128]],PRIMEM[\"Greenwich\",0.0],"
    "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Krovak\"],PARAMETER[\"False_Easting\",0.0],"
    "PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Pseudo_Standard_Parallel_1\",78.5],"
    "PARAMETER[\"Scale_Factor\",0.9999],PARAMETER[\"Azimuth\",30.28813975277778],"
    "PARAMETER[\"Longitude_Of_Center\",24.83333333333333],PARAMETER[\"Latitude_Of_Center\",49.5],"
    "PARAMETER[\"X_Scale\",-1.0],PARAMETER[\"Y_Scale\",1.0],PARAMETER[\"XY_Plane_Rotation\",90.0],"
    "UNIT[\"Meter\",1.0]]";

// A property of the written part. An area is the area, whichever way its
// ring turns: the model keeps the turn in the sign.
std::string GeometryValue(const TGeometry* g, std::string_view name) {
  std::string value = g->GetPropertyText(name);
  // Works on the text, so "-12.5" becomes "12.5" with its digits untouched; a lone "-" stays.
  if (SameTextAscii(name, "Area") && value.size() > 1 && value.front() == '-') value.erase(0, 1);
  return value;
}

// The well-known text of the system the layer came in: the .prj beside the
// file it was read from (the layer named after a shapefile, or the file of
// its first feature); empty when it came from no file with one.
std::string SourcePrj(TEntity* layer) {
  // Candidates in order of preference: the layer's own name, then the file of the first feature.
  std::vector<std::string> sources;
  if (const std::string name = layer->GetName(); AsciiUpperCase(name).ends_with(".SHP")) sources.push_back(name);
  for (TElement* c : layer->Children()) {
    if (const auto* feature = c ? c->As<TRegisteredGeometryElement>() : nullptr)
      if (std::string block = feature->GetBlockName(); !block.empty()) sources.push_back(std::move(block));
    // Ends the loop after the first child, whatever it was; the other features are not asked.
    break;
  }
  for (const std::string& source : sources) {
    const std::string prj = ResolvePath(WithExtension(source, ".prj"));
    std::string bytes;
    // A source is passed over when its name holds wildcards, its .prj cannot be read, or the text
    // gives no named coordinate system; the next one is then tried. The bytes are returned
    // unchanged, so the written .prj repeats the source's exactly.
    if (prj.find_first_of("*?") == std::string::npos && ReadRegularFile(prj, bytes, kMaxSideFileBytes) &&
        !CoordinateSystemOfWkt(bytes).Name.empty())
      return bytes;
  }
  return {};
}

// A small file beside the shapefile is written only when it differs.
bool SideFileDiffers(const std::string& path, std::string_view bytes) {
  std::string old;
  return !(ReadRegularFile(ResolvePath(path), old, kMaxSideFileBytes) && old == bytes);
}

// Whether the table just made holds what the old one does: then the old
// file stays as it is.
bool SameFileBytes(const std::string& fresh, const std::string& old) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(fresh, ec);
  // Sizes are compared first, so tables of different length are told apart without reading them.
  // Errors of any kind answer false, which makes the caller replace the old table.
  if (ec || !std::filesystem::is_regular_file(old, ec) || std::filesystem::file_size(old, ec) != size || ec)
    return false;
  std::string a, b;
  return ReadRegularFile(fresh, a) && ReadRegularFile(old, b) && a == b;
}

}  // namespace

// Looked up among the child elements by name on each call and made when not found, so no pointer
// is kept here; FieldDefs and GetExportLayer work the same way. Each item pairs a source name with
// the table field that receives it.
TStringListElement* TExportSHPFile::GetTransferModel() {
  if (TElement* e = FindElementByName("T_Model"))
    if (auto* l = e->As<TStringListElement>()) return l;
  auto* l = new TStringListElement();
  l->SetName("T_Model");
  SetNextElement(l);
  return l;
}

TEntity* TExportSHPFile::FieldDefs() {
  if (TElement* e = FindElementByName("DBF_Def"))
    if (auto* l = e->As<TOwnerEntity>()) return l;
  auto* l = new TOwnerEntity();
  l->SetName("DBF_Def");
  SetNextElement(l);
  return l;
}

TGeometryElementCollection* TExportSHPFile::GetExportLayer() {
  if (TElement* e = FindElementByName("Export_Layer"))
    if (auto* l = e->As<TGeometryElementCollection>()) return l;
  auto* l = new TGeometryElementCollection();
  l->SetName("Export_Layer");
  SetNextElement(l);
  return l;
}

// Takes "name,type,width[,decimals]": "VYMERA,n,12,2" defines a field of type N, 12 wide with 2
// decimals. Fewer than three items, or an empty name or type, is reported and adds nothing. Only
// the first letter of the type is used.
void TExportSHPFile::SetNextFieldDef(std::string_view text) {
  const std::vector<std::string> items = CommaItems(text);
  if (items.size() < 3 || items[0].empty() || items[1].empty()) {
    Report("Error field definition: " + std::string(text));
    return;
  }
  // A width that is no number becomes 3, and missing decimals become 0.
  const int32_t width = StrToIntDef(items[2], 3);
  const int32_t decimals = items.size() > 3 ? StrToIntDef(items[3], 0) : 0;
  auto* def = new TFieldDefElement();
  // Clamped before the cast, so that 300 becomes 255 and a negative width 0 instead of wrapping
  // round to a large one.
  SetFieldDef(def, items[0], char(std::toupper(static_cast<unsigned char>(items[1][0]))),
              uint16_t(std::clamp(width, 0, 255)), uint16_t(std::clamp(decimals, 0, 255)));
  FieldDefs()->SetNextElement(def);
}

// Refuses, with Error set to 1 and a report, an empty layer, a first element without a known kind
// of geometry, or a missing file name; nothing has been written by then.
void TExportSHPFile::DoIt() {
  Error = 0;
  TEntity* layer = GetLayer();
  if (!layer || layer->GetCount() == 0) {
    Error = 1;
    Report(Comment + " Vrstva pro export není definována nebo je prázdná!");
    return;
  }
  if (Comment.empty()) Comment = "Export SHP";
  shapeType_ = 0;
  // One shapefile holds one shape type, so the first element decides for the whole layer. Elements
  // of another kind are not converted: Write skips and counts them.
  TElement* first = layer->GetElement(0);
  const auto* feature = first ? first->As<TGeometryElement>() : nullptr;
  const TGeometry* g = feature ? feature->GetGeometry() : nullptr;
  if (g && g->Is<TAreaElement>())
    shapeType_ = shptype::Polygon;
  else if (g && g->Is<TPolyLineElement>())
    shapeType_ = shptype::PolyLine;
  else if (g && g->Is<TPointElement>())
    shapeType_ = shptype::Point;
  if (shapeType_ == 0) {
    Error = 1;
    Report(Comment + " Vrstva obsahuje elementy neznámého typu!");
    return;
  }
  if (FileName.empty()) {
    Error = 1;
    Report(Comment + " Chybí jméno souboru pro export!");
    return;
  }
  StartProgress(Comment, 0, 0);
  try {
    Prepare();
    Write();
  } catch (...) {
    // The progress display is closed on the way out of a failure too, before the exception goes on
    // to the caller.
    EndProgress();
    throw;
  }
  EndProgress();
}

// Fills the export layer that Write reads. Each part remembers its source feature, so the
// attributes can still be asked of it. Features without geometry are dropped here and do not enter
// the count of skipped elements.
void TExportSHPFile::Prepare() {
  ProgressText("Příprava vrstvy pro export...");
  TEntity* layer = GetLayer();
  SetProgressMax(layer->GetLastIndex());
  SetProgress(0);
  TGeometryElementCollection* out = GetExportLayer();
  // Clears the parts of an earlier run; without it a second DoIt would write them again.
  out->FreeAll();
  auto add = [&](TElement* source, TGeometry* part) {
    auto* e = new TSHPExportElement();
    e->ShapeType = shapeType_;
    e->Barva = 9;
    e->Znacka = 1;
    e->SetExportProperties(source);
    if (auto* lineArea = part->As<TPolyLineAreaElement>())
      part = lineArea->CreateAreaElement();
    e->SetGeometry(part);
    out->SetNextElement(e);
  };
  int i = 0;
  for (TElement* c : layer->Children()) {
    // Messages are let through once in 50 elements, which keeps the program responding on a large
    // layer.
    if (++i % 50 == 0) {
      SetProgress(i);
      MessagePump().ProcessMessages();
    }
    auto* feature = c ? c->As<TGeometryElement>() : nullptr;
    TGeometry* g = feature ? feature->GetGeometry() : nullptr;
    if (!g) continue;
    // A multi-area becomes one record for each member area, all pointing to the same feature:
    // three members give three records, and three table rows with the same attributes.
    if (g->Is<TMultiAreaElement>()) {
      for (TElement* p : g->Children())
        if (auto* part = p ? p->As<TAreaElement>() : nullptr) add(feature, part);
    } else {
      add(feature, g);
    }
  }
}

// Makes the table under tempName and opens it for writing; nil after any failure, with the cause
// reported. dbfName is the final name, used in the message so that the user does not read the
// temporary one. The caller owns the table returned.
TShapeDBFTable* TExportSHPFile::OpenTable(const std::string& tempName, const std::string& dbfName) {
  bool made = false;
  bool found = false;
  // A template takes precedence: field definitions given by hand are looked at only when no
  // template is named.
  if (!CRTFileName.empty()) {
    std::string templ = CRTFileName;
    // A relative template name is taken from the program's folder, not the current one.
    if (IsRelativePath(templ)) templ = ExpandPathFrom(GetProgramDir(), templ);
    made = CreateDBFByTemplate(templ, tempName, found, dbfName);
    if (!made) {
      // The template's own faults are told where they are found; these are
      // the ones nothing else tells.
      std::error_code ec;
      // The cases run from the most basic cause to the finest, so only the first that applies is
      // told; found separates a template without fields from one with too few.
      const std::string ext = std::filesystem::path(templ).extension().string();
      if (!std::filesystem::exists(ResolvePath(templ), ec))
        Report("Šablona struktury tabulky " + templ + " neexistuje.");
      else if (ext != ".DBF" && ext != ".CRT")
        Report("Šablona struktury tabulky " + templ + " musí mít příponu .DBF nebo .CRT.");
      else if (!found)
        Report("Šablona struktury tabulky " + templ + " nepopisuje žádné pole.");
      else
        Report("Šablona struktury tabulky " + templ + " popisuje méně než dvě pole.");
    }
  } else if (FieldDefs()->GetCount() == 0) {
    Report("Pro tvorbu DBF Nutno zadat CRT nebo man.definici!");
  } else {
    made = CreateDBFTable(tempName, FieldDefs(), dbfName);
  }
  if (!made) return nullptr;
  auto* t = new TShapeDBFTable();
  t->SetTableName(tempName);
  // Must be set before Open, as the export appends rows to this table.
  t->SetReadOnly(false);
  if (!t->Open()) {
    Report("Tabulku " + dbfName + " nelze otevřít: " + t->GetLastMessage());
    t->Free();
    return nullptr;
  }
  return t;
}

namespace {
// A name beside the file that nothing else uses, for a table made in full
// before it replaces the old one; removed again unless it was renamed.
class TempBeside {
 public:
  // Builds a hidden name in the same folder, so the later rename stays within one file system. For
  // "roads.dbf" in process 4711 the first name is ".roads.4711.0.dbf"; the counter moves on until
  // a free one is found.
  explicit TempBeside(const std::string& path) {
    static unsigned counter = 0;
    const std::filesystem::path p(path);
    std::error_code ec;
    do {
      path_ = (p.parent_path() / fmt::format(".{}.{}.{}{}", p.stem().string(), long(::getpid()), counter++,
                                             p.extension().string()))
                  .string();
    } while (std::filesystem::exists(std::filesystem::symlink_status(path_, ec)));
  }
  ~TempBeside() {
    std::error_code ec;
    std::filesystem::remove(path_, ec);  // gone already after a rename
  }
  // Not copyable: two objects with one path would both remove the file, the first while the other
  // still needs it.
  TempBeside(const TempBeside&) = delete;
  TempBeside& operator=(const TempBeside&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};
}  // namespace

void TExportSHPFile::Write() {
  const std::string shpName = WithExtension(FileName, ".shp");
  const std::string shxName = WithExtension(FileName, ".shx");
  const std::string dbfName = WithExtension(FileName, ".dbf");
  // Read before anything is written: the layer may come from the very file.
  std::string prj = SourcePrj(GetLayer());
  // Without a usable .prj at the source, the layer is taken to be in S-JTSK.
  if (prj.empty()) prj = kSJtskPrj;
  const std::filesystem::path folder = std::filesystem::path(ResolvePath(shpName)).parent_path();
  std::error_code ec;
  // Noted before the folder is created, so a refused export removes only a folder it made itself.
  const bool folderMade = !folder.empty() && !std::filesystem::exists(folder, ec);
  if (!folder.empty()) std::filesystem::create_directories(folder);

  // The files replace the old set only when all are complete: a failed
  // export leaves the old set as it was. A table asked for that cannot be
  // made refuses the whole export before anything is written: a shapefile
  // without the table its users asked for would pass for a complete one.
  std::optional<TempBeside> dbfTemp;
  // Declared after dbfTemp and so destroyed before it: when an exception leaves this method, the
  // table is closed before its temporary file is removed.
  Owned<TShapeDBFTable> table;
  if (ExportDBF) {
    dbfTemp.emplace(ResolvePath(dbfName));
    std::vector<ReportItem> reasons;
    {
      // Collects what OpenTable reports, so that a refusal can be told as one message with its
      // reasons; on success the collected reports are passed on one by one.
      ReportScope scope;
      table.reset(OpenTable(dbfTemp->Path(), dbfName));
      reasons = scope.Take();
    }
    if (!table) {
      // The temporary file has to go first, or the folder would not be empty and could not be
      // removed.
      dbfTemp.reset();
      if (folderMade) std::filesystem::remove(folder, ec);  // only while it is empty
      Error = 1;
      std::string text = fmt::format("{} Export do souboru {} se neprovedl a nic nebylo zapsáno: tabulku {} nelze vytvořit.",
                                     Comment, shpName, dbfName);
      for (const ReportItem& r : reasons) text += "\r\n" + r.text;
      Report(text);
      return;
    }
    for (const ReportItem& r : reasons) Report(r.text, r.kind);
  }
  // Nil when no table is asked for; the loop below then writes shapes alone.
  DbfTable* rows = table ? table->Table() : nullptr;
  TStringListElement* model = GetTransferModel();

  TGeometryElementCollection* parts = GetExportLayer();
  SetProgress(0);
  SetProgressMax(parts->GetLastIndex());
  const char* what = shapeType_ == shptype::PolyLine ? "ARCů" : shapeType_ == shptype::Polygon ? "POLYGONů" : "čehosi";
  ProgressText(fmt::format("Export {} do souboru {}", what, shpName));

  // Both images start with 100 zero bytes that hold the header's place. Its length and box are
  // known only after the last record, yet record offsets must count it from the start.
  std::string shp(kShpHeaderSize, '\0');
  std::string shx(kShpHeaderSize, '\0');
  // Room for the records at once: growing the file's image step by step
  // copies it over and over, which on a large layer costs more than the
  // records themselves. Rings are closed on the way, hence the extra point.
  {
    size_t points = 0;
    for (TElement* c : parts->Children()) {
      auto* e = c ? c->As<TSHPExportElement>() : nullptr;
      const TGeometry* g = e ? e->GetGeometry() : nullptr;
      auto* poly = g ? g->As<TPolyElement>() : nullptr;
      // Only an estimate: the strings still grow if it proves short.
      points += poly ? size_t(std::max(0, poly->GetCoordsCount())) + 1 : 1;
    }
    shp.reserve(kShpHeaderSize + size_t(parts->GetCount()) * 64 + points * 20);
    shx.reserve(kShpHeaderSize + size_t(parts->GetCount()) * 8);
  }
  Box box;
  written_ = skipped_ = 0;
  int i = 0;
  for (TElement* c : parts->Children()) {
    SetProgress(i++);
    auto* e = c ? c->As<TSHPExportElement>() : nullptr;
    TGeometry* g = e ? e->GetGeometry() : nullptr;
    // Stays empty when the geometry is missing, is not of the file's shape type or has no
    // vertices; that emptiness is the sign for skipping below.
    std::string content;
    if (g && shapeType_ == shptype::Point && g->Is<TPointElement>()) {
      const double x = g->GetMinX(), y = g->GetMinY();
      PutLittle(content, shptype::Point);
      PutDouble(content, x);
      PutDouble(content, y);
      box.Add(x, y);
    } else if (g && shapeType_ == shptype::PolyLine && g->Is<TPolyLineElement>()) {
      auto lineParts = LineParts(g->As<TPolyLineElement>());
      if (!lineParts.empty()) content = PolyContent(shptype::PolyLine, lineParts, box);
    } else if (g && shapeType_ == shptype::Polygon && g->Is<TAreaElement>()) {
      auto rings = AreaRings(g->As<TAreaElement>());
      if (!rings.empty()) content = PolyContent(shptype::Polygon, rings, box);
    }
    if (content.empty()) {
      // No record for it: the records, index entries and rows stay in step.
      ++skipped_;
      if (e) e->RecNo = 0;
      continue;
    }
    // Numbers run from 1 without gaps, since skipped parts take none; readers rely on this to find
    // record n in row n of the table.
    const int32_t recNo = ++written_;
    e->RecNo = recNo;
    TShpIndexRec index;
    // Taken before the record header is appended, so it points to that header. Offsets and lengths
    // count 16-bit words, and the content length leaves out the 8-byte header. With points, the
    // first record is at 100 / 2 = 50 with length 20 / 2 = 10, and the second at 128 / 2 = 64.
    index.SetOffset(int32_t(shp.size() / 2));
    index.SetContentLength(int32_t(content.size() / 2));
    shx.append(reinterpret_cast<const char*>(index.Bytes.data()), index.Bytes.size());
    PutBig(shp, recNo);
    PutBig(shp, int32_t(content.size() / 2));
    shp += content;
    if (rows) {
      // One row for each record written, in the same order.
      const int row = rows->AppendRecord();
      for (int k = 0; k < model->GetCount(); ++k) {
        const std::string source = model->GetItemName(k);
        const int field = rows->FieldIndex(model->GetValue(k));
        // A model item naming a field the table does not have is passed over.
        if (field < 0) continue;
        // The source name picks where the value comes from: "RecNo" is the number just given,
        // "G_Area" asks this part's geometry for "Area", and other names go to the source feature.
        // For a member of a multi-area, "G_Area" is thus the member's own area, not that of the
        // whole.
        std::string value;
        if (SameTextAscii(source, "RecNo"))
          value = std::to_string(recNo);
        else if (source.size() > 2 && SameTextAscii(source.substr(0, 2), "G_"))
          value = GeometryValue(g, source.substr(2));
        else if (TElement* from = e->GetExportProperties())
          value = from->GetPropertyText(source);
        else
          value = e->GetPropertyText(source);
        rows->SetText(row, field, value);  // a value the field refuses stays empty
      }
    }
  }
  if (skipped_ > 0)
    PostText(this, MessageCode::ProtocolText,
             fmt::format("{}: {} prvků jiného typu nebo bez bodů nebylo zapsáno do {}", Comment, skipped_, shpName));

  // Runs after the loop, when length and box are final, and overwrites the placeholder. An image
  // whose length in words does not fit 32 signed bits is refused here, while both images are still
  // only in memory.
  auto header = [&](std::string& file) {
    if (file.size() / 2 > size_t(INT32_MAX)) throw Exception("Soubor " + shpName + " je pro formát SHP příliš velký");
    TShpFileHeader h;
    h.SetFileCode(kShpFileCode);
    h.SetFileLengthWords(int32_t(file.size() / 2));
    h.SetVersion(kShpVersion);
    h.SetShapeType(shapeType_);
    // With no record written the box stays at zeros instead of the infinities of an empty one.
    if (box.Valid()) h.SetBox(box.minX, box.minY, box.maxX, box.maxY);
    std::copy(h.Bytes.begin(), h.Bytes.end(), file.begin());
  };
  header(shp);
  header(shx);
  // Every part is written whole under a name of its own first; only then
  // do they take their names, one rename each.
  auto whole = [](const std::string& path, std::string_view bytes) {
    auto file = std::make_unique<AtomicFile>(ResolvePath(path));
    file->Write(bytes);
    file->Sync();
    return file;
  };
  std::unique_ptr<AtomicFile> shpFile = whole(shpName, shp);
  std::unique_ptr<AtomicFile> shxFile = whole(shxName, shx);
  // Nil when the file on disk already has this text; it is then left untouched.
  std::unique_ptr<AtomicFile> prjFile = SideFileDiffers(WithExtension(FileName, ".prj"), prj)
                                            ? whole(WithExtension(FileName, ".prj"), prj)
                                            : nullptr;
  std::unique_ptr<AtomicFile> cpgFile;
  if (table) {
    // Asked while the table is open: rows belongs to it and must not be used after the reset
    // below.
    const std::string codePage = CodePageName(rows ? rows->TextEncoding() : DbfTextEncoding{});
    if (!table->Post()) throw Exception("Tabulku " + dbfName + " nelze zapsat: " + table->GetLastMessage());
    // Rows are posted and the table closed before its file is compared and renamed further down.
    table.reset();
    if (SideFileDiffers(WithExtension(FileName, ".cpg"), codePage))
      cpgFile = whole(WithExtension(FileName, ".cpg"), codePage);
  }
  shpFile->Commit();
  shxFile->Commit();
  // When the new table equals the old one, the old file stays and dbfTemp removes the new one on
  // leaving.
  if (dbfTemp && !SameFileBytes(dbfTemp->Path(), ResolvePath(dbfName))) {
    std::filesystem::rename(dbfTemp->Path(), ResolvePath(dbfName), ec);
    if (ec) throw Exception("Tabulku " + dbfName + " nelze zapsat: " + ec.message());
  }
  if (prjFile) prjFile->Commit();
  if (cpgFile) cpgFile->Commit();
}

}  // namespace sulka
