/*
 * Gives each exchange test a world and a temporary folder of its own, and turns a textual block
 * description into a block on disk. The description is parsed to the end first, and one bad
 * statement stops the work before the target folder is touched. After that the lines get model
 * geometry, the areas are assembled from those lines and linked back to them, and one BlockWriter
 * takes all elements before the tables are saved. Lines and areas stay alive until the writer is
 * gone, because areas and islands find their lines by number. Problems in the description come
 * back as strings.
 */
#include "exchange_fixture.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "core/base/fileio.h"
#include "core/base/paths.h"
#include "core/elements/classbuilder.h"
#include "exchange/block/blockelements.h"
#include "exchange/block/blockwriter.h"
#include "tables/dbase/dbffile.h"
#include "geometry/coordinate.h"
#include "geometry/geometryclasses.h"
#include "geometry/wcs.h"

namespace sulka::testing {

SULKA_DEFINE_CLASS(TProtocolRecorder, "ExchangeTests") {}

void ExchangeTest::SetUp() {
  world = new TWorld();
  main = new TProtocolRecorder();
  world->SetMainTool(main);
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Process id, suite and test name together keep tests that run at the same time apart. Names of
  // parameterised tests contain slashes, which simply give deeper folders here because
  // create_directories makes the whole chain.
  tmp = std::filesystem::temp_directory_path() /
        ("sulka-exchange-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
  // Process ids are reused, so a run that was killed may have left a folder of the same name.
  std::filesystem::remove_all(tmp);
  std::filesystem::create_directories(tmp);
}

void ExchangeTest::TearDown() {
  // Messages still queued are handled while the world and its main tool exist; the second call
  // takes whatever freeing the world may have posted.
  Deliver();
  world->Free();
  Deliver();
  std::error_code ec;
  // A test may have taken rights away, and without them the entries could be neither listed nor
  // deleted. The root comes first so that it can be opened, and each subfolder gets its rights
  // before the iterator steps into it. The error code keeps these calls from throwing.
  std::filesystem::permissions(tmp, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  for (auto& e : std::filesystem::recursive_directory_iterator(tmp, ec))
    std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(tmp, ec);
}

// Counts messages, not occurrences: a message holding the text twice counts once, and an empty
// text matches every message. Delivering first brings in what is still queued.
int ExchangeTest::ProtocolCount(std::string_view text) {
  Deliver();
  return static_cast<int>(std::count_if(main->protocol.begin(), main->protocol.end(),
                                        [&](const std::string& s) { return s.find(text) != std::string::npos; }));
}

// Does not deliver, unlike ProtocolCount, so a message still in the queue is absent until one of
// the delivering calls has run.
std::string ExchangeTest::Protocol() const {
  std::string all;
  for (const std::string& s : main->protocol) all += s + "\n";
  return all;
}

// Creates only the parents: Folder("a/b") makes a and returns the path of a/b, leaving b to
// whoever writes there.
std::string ExchangeTest::Folder(const std::string& name) {
  const auto p = tmp / name;
  std::filesystem::create_directories(p.parent_path());
  return p.string();
}

// Looks at the top level only and skips subfolders. The sort is needed because directory_iterator
// has no defined order; with it two folders can be compared with a plain ==.
std::vector<std::pair<std::string, std::string>> FolderFiles(const std::string& dir) {
  std::vector<std::pair<std::string, std::string>> files;
  for (auto& e : std::filesystem::directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::string bytes;
    ReadFileBytes(e.path().string(), bytes);
    files.emplace_back(e.path().filename().string(), bytes);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// ---------------------------------------------------------------------------
// The block description: one statement a line, "#" starts a comment.
//   SYSTEM S-JTSK | GAUSS-KRUGER        CODEPAGE <number>
//   BASE <first> <second>               file coordinates every position adds
//   NODE <name> <first> <second>
//   LINE <no> <kind> <colour> <symbol> <node> <node> ...
//   AREA <no> <kind> <colour> <ref first> <ref second> <+line|-line> ... [FATHER <no>]
//   POINT <no> <kind> <colour> <symbol> <first> <second>
//   TEXT <kind> <font> <height> <first> <second> <text to the end of the line>
//   LINESYMBOL <code>                   line symbol of the lines that follow (0 before it)
//   TEXTCOLOUR <colour>                 colour code of the texts that follow (0 before it)
//   TEXTMARKS <attributes> <size mode>  text attributes and size mode of the texts that follow (0 0 before it)
//   TABLE <name> <field>:<type>:<width>:<decimals> ...
//   ROW <name> <value>|<value>|...      values in field order

namespace {

// The flag is true when the ring walks the line from its first node to its last, so "+5 -7" is
// kept as {5, true}, {7, false}.
struct RingOfLines {
  std::vector<std::pair<int, bool>> lines;  // number, forwards
};

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

// Keeps empty parts, so "a||b" gives three values and a ROW can leave a field blank; an empty
// string gives one empty part.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  parts.push_back(cur);
  return parts;
}

}  // namespace

// Lines and nodes are looked up only after the whole text is read, so a LINE may stand before its
// NODEs and an AREA before its LINEs. BASE, LINESYMBOL, TEXTCOLOUR and TEXTMARKS are running
// settings instead: their values are used as a statement is read and affect only what follows.
std::vector<std::string> WriteDescribedBlock(const std::string& description, const std::string& dir) {
  std::vector<std::string> errors;
  bool gk = false;
  TCodePage page = TCodePage::cpWindows;
  double base1 = 0, base2 = 0;
  std::map<std::string, std::pair<double, double>> nodes;
  struct LineDef {
    int no, kind, colour, symbol;
    std::vector<std::string> nodes;
    int lineSymbol = 0;
  };
  struct AreaDef {
    int no, kind, colour;
    double ref1, ref2;
    RingOfLines ring;
    int father = 0;
  };
  struct PointDef {
    int no, kind, colour, symbol;
    double a, b;
  };
  struct TextDef {
    int kind, font, colour;
    double height, a, b;
    std::string text;
    int attributes, mode;
  };
  std::vector<LineDef> lines;
  std::vector<AreaDef> areas;
  std::vector<PointDef> points;
  std::vector<TextDef> texts;
  std::vector<std::pair<std::string, std::vector<DbfField>>> tables;
  std::map<std::string, std::vector<std::vector<std::string>>> rows;
  int lineSymbol = 0;
  int textColour = 0;
  int textAttributes = 0, textMode = 0;

  for (const std::string& raw : SplitLines(description)) {
    // The cut is made at the first # wherever it stands, so neither a text nor a table value can
    // contain that character.
    const std::string line = raw.substr(0, raw.find('#'));
    const std::vector<std::string> w = Words(line);
    if (w.empty()) continue;
    const std::string& k = w[0];
    // A missing word makes at() throw and a malformed number makes stoi or stod throw. Both end up
    // in the catch below, so reading goes on and one call reports all the bad statements together.
    try {
      if (k == "SYSTEM") {
        gk = w.at(1) == "GAUSS-KRUGER";
      } else if (k == "CODEPAGE") {
        page = CodePageFromNumber(w.at(1));
      } else if (k == "BASE") {
        base1 = std::stod(w.at(1)), base2 = std::stod(w.at(2));
      } else if (k == "NODE") {
        nodes[w.at(1)] = {base1 + std::stod(w.at(2)), base2 + std::stod(w.at(3))};
      } else if (k == "LINE") {
        LineDef d{std::stoi(w.at(1)), std::stoi(w.at(2)), std::stoi(w.at(3)), std::stoi(w.at(4)), {}};
        // The at(4) above has already proved that five words exist, so begin() + 5 is at worst the
        // end and the node list is empty.
        d.nodes.assign(w.begin() + 5, w.end());
        d.lineSymbol = lineSymbol;
        lines.push_back(d);
      } else if (k == "AREA") {
        AreaDef d{std::stoi(w.at(1)), std::stoi(w.at(2)), std::stoi(w.at(3)), base1 + std::stod(w.at(4)),
                  base2 + std::stod(w.at(5)), {}, 0};
        for (size_t i = 6; i < w.size(); ++i) {
          if (w[i] == "FATHER") {
            d.father = std::stoi(w.at(i + 1));
            break;
          }
          d.ring.lines.push_back({std::abs(std::stoi(w[i])), w[i][0] != '-'});
        }
        areas.push_back(d);
      } else if (k == "POINT") {
        points.push_back({std::stoi(w.at(1)), std::stoi(w.at(2)), std::stoi(w.at(3)), std::stoi(w.at(4)),
                          base1 + std::stod(w.at(5)), base2 + std::stod(w.at(6))});
      } else if (k == "TEXT") {
        // Steps over six words, the keyword and its five numbers, in the raw line so that blanks
        // inside the text survive. If no text follows, the position becomes npos and substr
        // throws, which reports the statement as bad.
        size_t pos = 0;
        for (int n = 0; n < 6; ++n) {
          pos = line.find_first_not_of(' ', pos);
          pos = line.find(' ', pos);
        }
        std::string text = line.substr(line.find_first_not_of(' ', pos));
        while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
        texts.push_back({std::stoi(w.at(1)), std::stoi(w.at(2)), textColour, std::stod(w.at(3)),
                         base1 + std::stod(w.at(4)), base2 + std::stod(w.at(5)), text, textAttributes, textMode});
      } else if (k == "LINESYMBOL") {
        lineSymbol = std::stoi(w.at(1));
      } else if (k == "TEXTCOLOUR") {
        textColour = std::stoi(w.at(1));
      } else if (k == "TEXTMARKS") {
        textAttributes = std::stoi(w.at(1));
        textMode = std::stoi(w.at(2));
      } else if (k == "TABLE") {
        std::vector<DbfField> fields;
        for (size_t i = 2; i < w.size(); ++i) {
          // For example NAME:C:20:0 gives field NAME of type C, width 20 and no decimals; only the
          // first letter of the type is used.
          const auto p = Split(w[i], ':');
          fields.push_back({p.at(0), p.at(1).at(0), uint8_t(std::stoi(p.at(2))), uint8_t(std::stoi(p.at(3)))});
        }
        tables.emplace_back(w.at(1), fields);
      } else if (k == "ROW") {
        const size_t at = line.find(w.at(1)) + w[1].size();
        // The rest is taken from the raw line rather than from the words, so values may contain
        // blanks: "a b|c" is two values, "a b" and "c".
        rows[w[1]].push_back(Split(line.substr(line.find_first_not_of(' ', at)), '|'));
      } else {
        errors.push_back("unknown statement: " + raw);
      }
    } catch (const std::exception& e) {
      errors.push_back("bad statement: " + raw + " (" + e.what() + ")");
    }
  }
  if (!errors.empty()) return errors;

  // Files of an earlier block would otherwise stay among the new ones.
  std::filesystem::remove_all(ResolvePath(dir));
  CreateNewBlock(dir, gk, page);
  // The description gives file coordinates while elements hold model coordinates. The system
  // chosen here has to match the one handed to CreateNewBlock.
  TWCS* wcs = gk ? static_cast<TWCS*>(new TGauss_Kruger()) : static_cast<TWCS*>(new TJTSK());
  auto toModel = [&](double a, double b, double& x, double& y) {
    double z = 0;
    wcs->ToModel(a, b, 0, x, y, z);
  };

  // Lines with their model geometry.
  std::map<int, TMavelLineElement*> lineByNo;
  for (const LineDef& d : lines) {
    auto* e = new TMavelLineElement();
    auto* g = new TPolyLineElement();
    for (const std::string& n : d.nodes) {
      auto it = nodes.find(n);
      if (it == nodes.end()) {
        // From here on errors no longer stop the work: the line is built without this node, and
        // the caller learns of it from the returned list.
        errors.push_back("unknown node " + n);
        continue;
      }
      double x, y;
      toModel(it->second.first, it->second.second, x, y);
      g->AddXY(x, y);
    }
    // The bounds are taken from the coordinates, so this waits until the last vertex is in.
    g->RecalculateBoundsFromCoords();
    g->UpdateLabelPoint();
    e->SetGeometry(g);
    e->Cislo = d.no;
    e->ID = d.no;  // numbered for the writer, as an exporter numbers its lines
    e->Druh = static_cast<int16_t>(d.kind);
    e->Barva = static_cast<int16_t>(d.colour);
    e->Symbol = static_cast<int16_t>(d.symbol);
    e->Znacka = static_cast<int16_t>(d.lineSymbol);
    e->LeftArea = -1;
    e->RightArea = -1;
    lineByNo[d.no] = e;
  }

  // Area rings: clockwise as the model counts it; a ring given the other way
  // round is turned.
  std::vector<TMavelAreaElement*> areaElements;
  std::map<int, RingOfLines> outer;
  for (AreaDef& d : areas) {
    auto* ring = new TAreaElement();
    auto fill = [&](const RingOfLines& r) {
      for (const auto& [no, fwd] : r.lines) {
        auto it = lineByNo.find(no);
        if (it == lineByNo.end()) {
          errors.push_back("unknown line " + std::to_string(no));
          return;
        }
        auto* lg = it->second->GetGeometry()->As<TPolyElement>();
        const int n = lg->GetCoordsCount();
        // The last vertex of each line is left out because the next line begins with it. Lines
        // A-B-C and C-A give the ring A, B, C, with no point doubled and the first not repeated.
        for (int i = 0; i < n - 1; ++i) {
          double x, y;
          lg->GetXYDirected(i, fwd, x, y);
          ring->AddXY(x, y);
        }
      }
    };
    fill(d.ring);
    // A negative area means the ring was given the other way round. Order and directions must both
    // be turned, or the lines would no longer join: +1 +2 -3 becomes +3 -2 -1. The vertices are
    // collected again in a new ring, since fill only appends.
    if (ring->GetWholeArea() < 0) {
      std::reverse(d.ring.lines.begin(), d.ring.lines.end());
      for (auto& l : d.ring.lines) l.second = !l.second;
      ring->Free();
      ring = new TAreaElement();
      fill(d.ring);
    }
    ring->RecalculateBoundsFromCoords();
    double rx, ry;
    toModel(d.ref1, d.ref2, rx, ry);
    ring->SetAbsRefX(rx);
    ring->SetAbsRefY(ry);
    auto* a = new TMavelAreaElement();
    a->SetGeometry(ring);
    a->Cislo = d.no;
    a->Druh = static_cast<int16_t>(d.kind);
    a->Barva = static_cast<int16_t>(d.colour);
    a->PaterNo = d.father;
    // Taken after the possible turn; WriteArea receives it below as the area's line, 0 when the
    // ring has none.
    a->LineNo = d.ring.lines.empty() ? 0 : d.ring.lines.front().first;
    areaElements.push_back(a);
    // Keeps the ring as turned, since the island step below relies on its direction.
    outer[d.no] = d.ring;
    std::vector<std::pair<TMavelLineElement*, bool>> linked;
    for (const auto& [no, fwd] : d.ring.lines)
      if (lineByNo.count(no)) linked.push_back({lineByNo[no], fwd});
    LinkAreaRing(linked, d.no);
  }
  // The father walks an island's ring the other way round.
  for (TMavelAreaElement* a : areaElements) {
    // Runs as a separate pass because a father may be described after its island. Zero means the
    // area has no father.
    if (a->PaterNo <= 0) continue;
    for (TMavelAreaElement* f : areaElements)
      if (f->Cislo == a->PaterNo) f->HasChildren = true;
    std::vector<std::pair<TMavelLineElement*, bool>> hole;
    const RingOfLines& r = outer[a->Cislo];
    // The father lies on the other side of the island's lines, so order and directions are both
    // inverted: an island ring +4 -5 is linked to the father as +5 -4.
    for (auto it = r.lines.rbegin(); it != r.lines.rend(); ++it) hole.push_back({lineByNo[it->first], !it->second});
    LinkAreaRing(hole, a->PaterNo);
  }

  {
    // The braces end the writer's life before the lines and areas it was given are freed.
    BlockWriter writer(dir);
    // The map hands the lines over in rising number order, whatever their order in the
    // description; areas, points and texts keep the described order.
    for (auto& [no, e] : lineByNo) writer.WriteLine(e);
    for (TMavelAreaElement* a : areaElements) writer.WriteArea(a, a->LineNo);
    for (const PointDef& d : points) {
      auto* p = new TMavelPointElement();
      auto* g = new TPointElement();
      double x, y;
      toModel(d.a, d.b, x, y);
      g->SetMinX(x);
      g->SetMinY(y);
      p->SetGeometry(g);
      p->Cislo = d.no;
      p->ID = d.no;
      p->Druh = static_cast<int16_t>(d.kind);
      p->Barva = static_cast<int16_t>(d.colour);
      p->Znacka = static_cast<int16_t>(d.symbol);
      writer.WritePoint(p);
      p->Free();
    }
    writer.WriteText(nullptr);
    int textNo = 0;
    for (const TextDef& d : texts) {
      auto* t = new TMavelTextElement();
      auto* g = new TTextElement();
      double x, y;
      toModel(d.a, d.b, x, y);
      // The text's box is a single point, minimum and maximum both at the start point.
      g->SetMinX(x);
      g->SetMinY(y);
      g->SetMaxX(x);
      g->SetMaxY(y);
      g->Text = d.text;
      t->SetGeometry(g);
      t->GetStartPoint()->SetX(x);
      t->GetStartPoint()->SetY(y);
      // A TEXT statement carries no number, so texts are numbered from 1 in the order described.
      t->Cislo = ++textNo;
      t->Druh = static_cast<int16_t>(d.kind);
      t->MavelFont = static_cast<uint8_t>(d.font);
      t->Barva = static_cast<int16_t>(d.colour);
      t->Height = d.height;
      t->WidthCoef = 1;
      t->TextAtrib = static_cast<uint8_t>(d.attributes);
      t->TextMode = static_cast<uint8_t>(d.mode);
      writer.WriteText(t);
      t->Free();
    }
    writer.Commit();
    // Read after Commit, so that errors arising there are included.
    for (const std::string& e : writer.Errors()) errors.push_back(e);
  }
  for (auto& [no, e] : lineByNo) e->Free();
  for (TMavelAreaElement* a : areaElements) a->Free();
  wcs->Free();

  for (const auto& [name, fields] : tables) {
    DbfTable t;
    t.SetFields(fields);
    // A table without ROW statements gets an empty list here and is saved with its fields alone.
    for (const std::vector<std::string>& values : rows[name]) {
      const int rec = t.AppendRecord();
      // Surplus values are ignored, and fields without a value stay as AppendRecord left them.
      for (size_t i = 0; i < values.size() && i < fields.size(); ++i)
        if (!t.SetText(rec, int(i), values[i])) errors.push_back(name + ": value " + values[i] + " does not fit");
    }
    std::string d = dir;
    AddBackslash(d);
    t.Save(ResolvePath(d + name + ".DBF"));
  }
  return errors;
}

}  // namespace sulka::testing
