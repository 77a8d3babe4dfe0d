/*
 * Loads a zip archive whole into memory, unpacks each member through zlib and picks the workbook's
 * XML apart by plain string search, without an XML parser. ReadXlsx first builds tables of shared
 * strings, fonts, borders and cell styles, because the cells of the sheet refer to them by
 * position. A cell's style index leads to a font and border pair, and those two indexes lead to
 * its bold flag and bottom border. Damaged input ends in an exception, from the explicit checks or
 * from at() on an index outside its table.
 */
#include "xlsxread.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace sulka::testing {

namespace {

// Reads 1 to 4 bytes, lowest byte first, by shifting in from the highest address down: 50 4b 05 06
// becomes 0x06054b50.
uint32_t Le(const std::string& b, size_t at, int bytes) {
  if (at + bytes > b.size()) throw std::runtime_error("zip: truncated");
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

std::string Inflate(const std::string& data, size_t size) {
  std::string out(size, '\0');
  z_stream z{};
  // Negative window bits select raw deflate: zip members carry no zlib header or checksum trailer.
  if (inflateInit2(&z, -15) != Z_OK) throw std::runtime_error("zip: inflate init");
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  // One call is enough because the output buffer already has the full unpacked size; data that
  // needs more room does not reach Z_STREAM_END and is refused below.
  const int rc = inflate(&z, Z_FINISH);
  inflateEnd(&z);
  if (rc != Z_STREAM_END || z.total_out != size) throw std::runtime_error("zip: bad deflate data");
  return out;
}

// Knows the five named XML entities; a numeric reference such as &#10; throws.
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out += s[i];
      continue;
    }
    const size_t semi = s.find(';', i);
    const std::string ent = s.substr(i + 1, semi - i - 1);
    if (ent == "amp") out += '&';
    else if (ent == "lt") out += '<';
    else if (ent == "gt") out += '>';
    else if (ent == "quot") out += '"';
    else if (ent == "apos") out += '\'';
    else throw std::runtime_error("xml: entity " + ent);
    i = semi;
  }
  return out;
}

// The value of attribute name in the tag text, or "".
std::string Attr(const std::string& tag, const std::string& name) {
  // The leading space keeps a short name such as "s" from matching the tail of a longer attribute
  // name.
  const std::string key = " " + name + "=\"";
  const size_t at = tag.find(key);
  if (at == std::string::npos) return "";
  const size_t from = at + key.size();
  return Unescape(tag.substr(from, tag.find('"', from) - from));
}

// The elements <name ...>...</name> or <name .../> inside text, each as its
// whole text.
std::vector<std::string> Elements(const std::string& text, const std::string& name) {
  std::vector<std::string> out;
  size_t pos = 0;
  while ((pos = text.find("<" + name, pos)) != std::string::npos) {
    // The character after the name decides, so a search for "sheet" passes over the enclosing
    // "sheets".
    const char next = text[pos + name.size() + 1];
    if (next != ' ' && next != '>' && next != '/') {
      ++pos;
      continue;
    }
    const size_t tagEnd = text.find('>', pos);
    size_t end = tagEnd + 1;
    // A self-closed element ends with its own tag. Otherwise the first closing tag ends it, so an
    // element must not contain another of its own name; the 3 counts the two brackets and the
    // slash.
    if (text[tagEnd - 1] != '/') end = text.find("</" + name + ">", tagEnd) + name.size() + 3;
    out.push_back(text.substr(pos, end - pos));
    pos = end;
  }
  return out;
}

// The text between the first <name...> and </name>.
std::string Inner(const std::string& element, const std::string& name) {
  // Matches by prefix, unlike Elements, so no earlier tag in the element may begin with the same
  // name.
  const size_t open = element.find("<" + name);
  if (open == std::string::npos) return "";
  const size_t start = element.find('>', open) + 1;
  if (element[start - 2] == '/') return "";
  return element.substr(start, element.find("</" + name + ">", start) - start);
}

// Column letters count in base 26 with A as 1: "AB12" gives 1 * 26 + 2 = 28 and returns (12, 28),
// row first like the keys of cells.
std::pair<int, int> CellRef(const std::string& ref) {
  size_t i = 0;
  int col = 0;
  while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z') col = col * 26 + (ref[i++] - 'A' + 1);
  return {std::atoi(ref.c_str() + i), col};
}

}  // namespace

std::map<std::string, std::string> ReadZipMembers(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("zip: cannot open " + path);
  const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t eocd = std::string::npos;
  // The end record takes at least 22 bytes and a comment may follow it, so the search runs
  // backwards from there. When i drops below 0 it wraps, i + 1 becomes 0 and the loop stops.
  for (size_t i = b.size() >= 22 ? b.size() - 22 : 0; i + 1 > 0 && i < b.size(); --i)
    if (Le(b, i, 4) == 0x06054b50) {
      eocd = i;
      break;
    }
  if (eocd == std::string::npos) throw std::runtime_error("zip: no end record");
  const uint32_t entries = Le(b, eocd + 10, 2);
  size_t at = Le(b, eocd + 16, 4);
  std::map<std::string, std::string> out;
  for (uint32_t n = 0; n < entries; ++n) {
    if (Le(b, at, 4) != 0x02014b50) throw std::runtime_error("zip: bad directory entry");
    const uint32_t method = Le(b, at + 10, 2);
    // Sizes come from the directory, since a local header may hold zeros when the sizes were
    // written after the data.
    const uint32_t packed = Le(b, at + 20, 4);
    const uint32_t size = Le(b, at + 24, 4);
    const uint32_t nameLen = Le(b, at + 28, 2);
    const uint32_t extra = Le(b, at + 30, 2);
    const uint32_t comment = Le(b, at + 32, 2);
    const uint32_t local = Le(b, at + 42, 4);
    const std::string name = b.substr(at + 46, nameLen);
    if (Le(b, local, 4) != 0x04034b50) throw std::runtime_error("zip: bad local header");
    // The local header has its own name and extra lengths, and its extra field may differ from the
    // directory's, so both are read again here.
    const size_t data = local + 30 + Le(b, local + 26, 2) + Le(b, local + 28, 2);
    const std::string raw = b.substr(data, packed);
    if (method == 0) out[name] = raw;
    else if (method == 8) out[name] = Inflate(raw, size);
    else throw std::runtime_error("zip: method " + std::to_string(method));
    at += 46 + nameLen + extra + comment;
  }
  return out;
}

XlsxContent ReadXlsx(const std::string& path) {
  const auto members = ReadZipMembers(path);
  auto member = [&](const std::string& name) -> const std::string& {
    auto it = members.find(name);
    if (it == members.end()) throw std::runtime_error("xlsx: missing " + name);
    return it->second;
  };
  XlsxContent content;
  for (const std::string& s : Elements(member("xl/workbook.xml"), "sheet")) content.sheetNames.push_back(Attr(s, "name"));

  std::vector<std::string> strings;
  // A workbook without shared strings is accepted; the workbook, styles and first sheet parts are
  // required.
  if (members.count("xl/sharedStrings.xml"))
    for (const std::string& si : Elements(member("xl/sharedStrings.xml"), "si")) {
      std::string text;
      // A text with formatted runs has one t element per run; they are joined and the run
      // formatting is dropped.
      for (const std::string& t : Elements(si, "t")) text += Unescape(Inner(t, "t"));
      strings.push_back(text);
    }

  const std::string& styles = member("xl/styles.xml");
  std::vector<bool> boldFonts;
  for (const std::string& f : Elements(Inner(styles, "fonts"), "font")) boldFonts.push_back(f.find("<b/>") != std::string::npos);
  std::vector<std::string> bottoms;
  for (const std::string& border : Elements(Inner(styles, "borders"), "border")) {
    const auto bottom = Elements(border, "bottom");
    // A border without a bottom still adds an entry, so that positions stay equal to the border
    // ids.
    bottoms.push_back(bottom.empty() ? "" : Attr(bottom[0], "style"));
  }
  std::vector<std::pair<int, int>> xfs;  // font, border
  // An absent fontId or borderId reads as 0, the first entry of its table.
  for (const std::string& xf : Elements(Inner(styles, "cellXfs"), "xf"))
    xfs.emplace_back(std::atoi(Attr(xf, "fontId").c_str()), std::atoi(Attr(xf, "borderId").c_str()));

  for (const std::string& c : Elements(member("xl/worksheets/sheet1.xml"), "c")) {
    // Only the opening tag is searched for attributes, so a t or r on a nested element is not
    // taken for the cell's own.
    const std::string tag = c.substr(0, c.find('>'));
    XlsxCell cell;
    const std::string type = Attr(tag, "t");
    const std::string v = Inner(c, "v");
    if (type == "s") {
      cell.kind = XlsxCell::Kind::Text;
      cell.text = strings.at(std::stoul(v));
    } else if (type == "inlineStr" || type == "str") {
      cell.kind = XlsxCell::Kind::Text;
      cell.text = Unescape(type == "str" ? v : Inner(c, "t"));
    } else if (!v.empty()) {
      cell.kind = XlsxCell::Kind::Number;
      cell.number = std::strtod(v.c_str(), nullptr);
    }
    const std::string s = Attr(tag, "s");
    if (!s.empty()) {
      const auto& xf = xfs.at(std::stoul(s));
      cell.bold = boldFonts.at(xf.first);
      cell.bottom = bottoms.at(xf.second);
    }
    content.cells[CellRef(Attr(tag, "r"))] = cell;
  }
  return content;
}

}  // namespace sulka::testing
