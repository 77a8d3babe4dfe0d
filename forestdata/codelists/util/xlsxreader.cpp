/*
 * Reads an .xlsx workbook, from a path or from bytes in memory, into a TWorkbook. ReadFrom opens
 * the zip archive and ReadArchive walks its parts: first the sheet list and the relations, then
 * shared strings and styles, and last the sheets, whose cells refer to both by index and are
 * resolved on the spot. A part flows from libzip through PartStream, which counts its bytes, into
 * libxml's pull parser, which PartReader steps node by node. One Archive carries the unpacked
 * total and one BuiltBytes the memory estimate for the whole workbook. Failures inside travel as
 * BadFile and leave as Exception with the file's name.
 */
#include "forestdata/codelists/util/xlsxreader.h"

#include <libxml/xmlreader.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fmt/format.h>
#include <map>
#include <vector>

#include "core/base/exceptions.h"

namespace sulka {

namespace {

// Added to the ratio allowance in PartReader::Open, so that a tiny part which packs very well is
// not refused for its ratio alone.
constexpr int64_t kFreeUnpackedBytes = int64_t{1} << 20;
// All parts together: what one workbook may unpack to.
constexpr int64_t kMaxTotalBytes = int64_t{1} << 30;

// A failure of the file itself; the caller puts the file's name before it.
struct BadFile {
  // A phrase without a closing full stop: ReadFrom puts the file's name in front and the stop
  // behind.
  std::string why;
};

[[noreturn]] void Bad(std::string why) { throw BadFile{std::move(why)}; }

// What the workbook read so far takes in memory, estimated: a few packed
// bytes may stand for millions of cells, or for one long text repeated in
// every cell, so the bound is on what is built, not on what is unpacked.
class BuiltBytes {
 public:
  // Call it before building what is charged, so that the limit stops the work first. Nothing is
  // ever given back: a cell text that is written over later stays counted. A total exactly at the
  // limit still passes.
  void Add(int64_t bytes) {
    total_ += bytes;
    if (total_ > kXlsxMaxBuiltBytes)
      Bad(fmt::format("sešit je příliš velký: jeho buňky a texty by v paměti zabraly víc než {} MiB",
                      kXlsxMaxBuiltBytes >> 20));
  }

 private:
  int64_t total_ = 0;
};

// A cell beside its text: the map's node and the cell itself.
constexpr int64_t kCellBytes = int64_t{sizeof(WorkbookCell)} + 64;

// The archive, opened whole or not at all.
class Archive {
 public:
  // Takes over zip, which must not be null. Part streams opened from it have to be gone before it
  // is destroyed; ReadArchive ensures this by keeping its readers local.
  explicit Archive(zip_t* zip) : zip_(zip) {}
  // Discard closes the archive without trying to write anything back, which suits one that is
  // opened for reading.
  ~Archive() { zip_discard(zip_); }
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;
  zip_t* get() const { return zip_; }
  // Bytes unpacked so far, all parts together.
  int64_t total = 0;

 private:
  zip_t* zip_;
};

// One part read as a stream: its unpacked bytes counted against its limits,
// and every markup declaration ("<!" other than a comment or CDATA) refused
// before the parser sees it.
class PartStream {
 public:
  // Takes over file and closes it in the destructor; archive is held by reference and must outlive
  // the stream.
  PartStream(Archive& archive, zip_file_t* file, std::string name, int64_t limit)
      : archive_(archive), file_(file), name_(std::move(name)), limit_(limit) {}
  ~PartStream() { zip_fclose(file_); }
  PartStream(const PartStream&) = delete;
  PartStream& operator=(const PartStream&) = delete;

  // Static because libxml calls it through a plain C function pointer; context is the PartStream
  // handed to xmlReaderForIO.
  static int Read(void* context, char* buffer, int len) {
    auto* self = static_cast<PartStream*>(context);
    return self->ReadSome(buffer, len);
  }
  // Does nothing on purpose: the destructor closes the zip entry, and closing it here as well
  // would close it twice.
  static int Close(void*) { return 0; }

  // Set when the stream stopped the parser; it wins over the parser's own message.
  const std::string& Failure() const { return failure_; }
  const std::string& Name() const { return name_; }

 private:
  // Gives libxml the number of bytes read, 0 at the end of the part, or -1 to stop it. Once a
  // failure is recorded, later calls fail at once and the first reason stays.
  int ReadSome(char* buffer, int len) {
    if (!failure_.empty() || len <= 0) return -1;
    const zip_int64_t n = zip_fread(file_, buffer, static_cast<zip_uint64_t>(len));
    if (n < 0) return Fail(fmt::format("část \"{}\" nelze rozbalit (poškozená data)", name_));
    // Counted before the checks, so the buffer that crosses a limit is itself refused and not
    // passed on to the parser.
    read_ += n;
    archive_.total += n;
    if (read_ > limit_)
      return Fail(fmt::format("část \"{}\" se rozbaluje na mnohem víc, než kolik zabírá zabalená", name_));
    if (archive_.total > kMaxTotalBytes) return Fail("sešit se rozbaluje na víc než 1 GiB");
    if (!Scan(buffer, static_cast<size_t>(n)))
      return Fail(fmt::format("část \"{}\" obsahuje deklaraci typu dokumentu nebo entity", name_));
    return static_cast<int>(n);
  }

  // Records the reason instead of throwing, because the caller is libxml's C code and an exception
  // must not pass through it. PartReader::Next raises it once libxml has returned.
  int Fail(std::string why) {
    failure_ = std::move(why);
    return -1;
  }

  // Judges the first bytes from a '<'. A probe cut short passes while it can still grow into an
  // allowed opening: "<!-" passes as the start of "<!--", whereas "<!D" fails at its third
  // character. Without a '!' in second place it is ordinary markup.
  static bool Allowed(std::string_view probe) {
    if (probe.size() < 2 || probe[1] != '!') return true;
    constexpr std::string_view comment = "<!--", cdata = "<![CDATA[";
    auto prefix = [&](std::string_view allowed) {
      const size_t n = std::min(probe.size(), allowed.size());
      return probe.substr(0, n) == allowed.substr(0, n);
    };
    return prefix(comment) || prefix(cdata);
  }

  bool Scan(const char* data, size_t n) {
    // The length of "<![CDATA[", the longer of the two allowed openings.
    constexpr size_t kProbe = 9;
    size_t i = 0;
    if (!carry_.empty()) {
      while (carry_.size() < kProbe && i < n) carry_ += data[i++];
      if (carry_.size() < kProbe) return Allowed(carry_);
      if (!Allowed(carry_)) return false;
      carry_.clear();
    }
    i = 0;
    while (i < n) {
      const void* found = std::memchr(data + i, '<', n - i);
      if (!found) break;
      const size_t at = static_cast<const char*>(found) - data;
      if (n - at >= kProbe) {
        if (data[at + 1] == '!' && !Allowed(std::string_view(data + at, kProbe))) return false;
      } else {
        carry_.assign(data + at, n - at);
        return Allowed(carry_);
      }
      i = at + 1;
    }
    return true;
  }

  Archive& archive_;
  zip_file_t* file_;
  std::string name_;
  int64_t limit_;
  int64_t read_ = 0;
  std::string carry_;
  std::string failure_;
};

// Keeps the first message, since later errors in XML are mostly consequences of the first. context
// is the parseError_ of the PartReader.
void CollectError(void* context, xmlErrorPtr error) {
  auto* first = static_cast<std::string*>(context);
  if (first->empty() && error)
    *first = fmt::format("řádek {}: {}", error->line, error->message ? error->message : "chyba");
}

// A streaming reader over one part; nullptr from Open when the part is missing.
class PartReader {
 public:
  // Returns nullptr when the archive has no such part, so the caller decides whether it is
  // optional; a part that exists but cannot be opened raises. The lookup uses the exact name,
  // letter case included.
  static std::unique_ptr<PartReader> Open(Archive& archive, const std::string& name) {
    const zip_int64_t index = zip_name_locate(archive.get(), name.c_str(), 0);
    if (index < 0) return nullptr;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(index), 0, &st) != 0)
      Bad(fmt::format("část \"{}\" nelze přečíst", name));
    // The limit is the smaller of the fixed bound for a part and an allowance grown from its
    // packed size. A part of 2,000 packed bytes may unpack to 1,048,576 + 2,000 *
    // kXlsxMaxPackRatio bytes, unless kXlsxMaxPartBytes is less. If the archive states no packed
    // size, the fixed bound stands alone.
    int64_t limit = kXlsxMaxPartBytes;
    if (st.valid & ZIP_STAT_COMP_SIZE) {
      const int64_t packed = static_cast<int64_t>(st.comp_size);
      limit = std::min(limit, kFreeUnpackedBytes + packed * kXlsxMaxPackRatio);
    }
    // A declared size past the limit is refused before anything unpacks.
    if ((st.valid & ZIP_STAT_SIZE) && static_cast<int64_t>(std::min<zip_uint64_t>(st.size, INT64_MAX)) > limit)
      Bad(fmt::format("část \"{}\" se rozbaluje na mnohem víc, než kolik zabírá zabalená", name));
    zip_file_t* file = zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(index), 0);
    if (!file) Bad(fmt::format("část \"{}\" nelze rozbalit", name));
    auto reader = std::unique_ptr<PartReader>(new PartReader());
    // From here the stream owns file, so a failure further down closes it too. libxml keeps raw
    // pointers to the stream and to parseError_; they hold because the PartReader lives on the
    // heap and is handed on by pointer.
    reader->stream_ = std::make_unique<PartStream>(archive, file, name, limit);
    // No network, no entity substitution, no document type loaded: the
    // stream refuses declarations anyway.
    reader->reader_ = xmlReaderForIO(&PartStream::Read, &PartStream::Close, reader->stream_.get(), nullptr, nullptr,
                                     XML_PARSE_NONET | XML_PARSE_COMPACT | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
    if (!reader->reader_) Bad(fmt::format("část \"{}\" nelze číst", name));
    xmlTextReaderSetStructuredErrorHandler(reader->reader_, &CollectError, &reader->parseError_);
    return reader;
  }
  // The destructor body runs before the members go, so the stream still exists when libxml calls
  // its Close callback.
  ~PartReader() {
    if (reader_) xmlFreeTextReader(reader_);
  }

  // The next node; false at the end of the part. A damaged part raises.
  bool Next() {
    const int r = xmlTextReaderRead(reader_);
    if (r == 1) {
      // Kept at the time of reading, so Type() still answers for the element while Attributes has
      // the cursor on one of its attributes.
      const int type = type_ = xmlTextReaderNodeType(reader_);
      if (type == XML_READER_TYPE_DOCUMENT_TYPE || type == XML_READER_TYPE_ENTITY ||
          type == XML_READER_TYPE_ENTITY_REFERENCE)
        Bad(fmt::format("část \"{}\" obsahuje deklaraci typu dokumentu nebo entity", stream_->Name()));
      return true;
    }
    // A clean end counts as such only if the stream recorded no failure; otherwise a part cut off
    // by a limit could pass for a complete one.
    if (r == 0 && stream_->Failure().empty()) return false;
    if (!stream_->Failure().empty()) Bad(stream_->Failure());
    Bad(fmt::format("část \"{}\" není platné XML ({})", stream_->Name(),
                    parseError_.empty() ? std::string("neúplná data") : parseError_));
  }
  int Type() const { return type_; }
  bool IsStart() const { return Type() == XML_READER_TYPE_ELEMENT; }
  bool IsEnd() const { return Type() == XML_READER_TYPE_END_ELEMENT; }
  bool IsEmpty() const { return xmlTextReaderIsEmptyElement(reader_) == 1; }
  int Depth() const { return xmlTextReaderDepth(reader_); }
  // The name without its namespace prefix: "r:id" gives "id". The callers compare these names and
  // so do not depend on the prefixes a writer chose.
  std::string_view Local() const {
    const xmlChar* n = xmlTextReaderConstLocalName(reader_);
    return n ? std::string_view(reinterpret_cast<const char*>(n)) : std::string_view();
  }
  // Calls f(name, value) for each attribute of the current element.
  template <class F> void Attributes(F&& f) {
    if (xmlTextReaderHasAttributes(reader_) != 1) return;
    while (xmlTextReaderMoveToNextAttribute(reader_) == 1) {
      const xmlChar* v = xmlTextReaderConstValue(reader_);
      f(Local(), v ? std::string_view(reinterpret_cast<const char*>(v)) : std::string_view());
    }
    // Back to the element itself: IsEmpty and Depth, which callers ask next, would otherwise
    // answer for the last attribute.
    xmlTextReaderMoveToElement(reader_);
  }
  // The text inside the current element (which must be a start); leaves the
  // reader on its end.
  std::string Text() {
    std::string text;
    // An element written <v/> has no end node. Waiting for one would swallow the siblings that
    // follow.
    if (IsEmpty()) return text;
    const int depth = Depth();
    while (Next()) {
      const int t = Type();
      // A start and its end have the same depth, so an inner element's end does not stop the loop.
      // Text of inner elements is collected too, comments are not.
      if (t == XML_READER_TYPE_END_ELEMENT && Depth() == depth) break;
      if (t == XML_READER_TYPE_TEXT || t == XML_READER_TYPE_SIGNIFICANT_WHITESPACE || t == XML_READER_TYPE_CDATA ||
          t == XML_READER_TYPE_WHITESPACE) {
        const xmlChar* v = xmlTextReaderConstValue(reader_);
        if (v) text += reinterpret_cast<const char*>(v);
      }
    }
    return text;
  }
  const std::string& Name() const { return stream_->Name(); }

 private:
  PartReader() = default;
  std::unique_ptr<PartStream> stream_;
  xmlTextReaderPtr reader_ = nullptr;
  std::string parseError_;
  int type_ = 0;  // of the node Next stands on
};

// The whole view must be a decimal number: blanks and a leading '+' fail, a leading '-' is
// accepted. On false, v keeps its value if no number could be read, but "12x" returns false with v
// already 12.
bool ParseInt(std::string_view s, int64_t& v) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size();
}

// Reads with a decimal point whatever the locale. from_chars also accepts "inf" and "nan", which
// the last test turns away.
bool ParseDouble(std::string_view s, double& v) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size() && std::isfinite(v);
}

// An empty string counts as true here. Code that reads a cell's value, where empty means no value,
// tests for that separately.
bool IsTrue(std::string_view v) { return v.empty() || v == "1" || v == "true"; }

// The number formats every file knows by number.
std::string BuiltinNumberFormat(int64_t id) {
  // Entry 13 is spelled in pieces so that two question marks and a slash never stand together in
  // the source, which older language rules read as a trigraph. An id outside the table gives an
  // empty format.
  static const std::map<int64_t, std::string> kFormats = {
      {1, "0"},          {2, "0.00"},       {3, "#,##0"},        {4, "#,##0.00"},      {9, "0%"},
      {10, "0.00%"},     {11, "0.00E+00"},  {12, "# ?/?"},       {13, "# ?" "?/?" "?"}, {14, "m/d/yy"},
      {15, "d-mmm-yy"},  {16, "d-mmm"},     {17, "mmm-yy"},      {18, "h:mm AM/PM"},   {19, "h:mm:ss AM/PM"},
      {20, "h:mm"},      {21, "h:mm:ss"},   {22, "m/d/yy h:mm"}, {37, "#,##0 ;(#,##0)"}, {38, "#,##0 ;[Red](#,##0)"},
      {39, "#,##0.00;(#,##0.00)"}, {40, "#,##0.00;[Red](#,##0.00)"}, {45, "mm:ss"}, {46, "[h]:mm:ss"},
      {47, "mmss.0"},    {48, "##0.0E+0"},  {49, "@"}};
  auto it = kFormats.find(id);
  return it == kFormats.end() ? std::string() : it->second;
}

struct Font {
  bool bold = false, italic = false, underline = false;
  // 0 stands for the default size; ReadStyles stores kDefaultFontSize as 0, so that such a font
  // compares equal to a plain one.
  double size = 0;
  int32_t color = kFontColorAutomatic;
};

struct Styles {
  std::vector<WorkbookCellFormat> cellFormats;
};

// Styles not named here, such as "dashed" or "dotted", come out thin. So would "none" and an empty
// style, which is why the caller sorts those out first.
int WeightOfBorder(std::string_view style) {
  if (style == "hair") return kBorderHairline;
  if (style == "medium" || style == "mediumDashed" || style == "mediumDashDot" || style == "mediumDashDotDot" ||
      style == "slantDashDot")
    return kBorderMedium;
  if (style == "thick" || style == "double") return kBorderThick;
  return kBorderThin;
}

// Cell formats refer to number formats, fonts and borders by id or position and are resolved as
// soon as an <xf> is read. This relies on those tables standing before cellXfs in the part, as the
// format's schema orders them.
Styles ReadStyles(PartReader& r, BuiltBytes& built) {
  std::map<int64_t, std::string> numFmts;
  std::vector<Font> fonts;
  std::vector<WorkbookBorder> borders;
  Styles styles;
  // The section being read. It is needed because <xf> also occurs under cellStyleXfs, and those
  // must not be counted into cellFormats, whose positions the cells' style numbers point to. A
  // section written as an empty element is not entered, as no end node would leave it again.
  enum class In { None, Fonts, Borders, CellXfs, Other } in = In::None;
  bool inBottom = false;
  while (r.Next()) {
    const std::string_view name = r.Local();
    if (r.IsEnd()) {
      if (name == "fonts" || name == "borders" || name == "cellXfs" || name == "cellStyleXfs" || name == "dxfs")
        in = In::None;
      if (name == "bottom") inBottom = false;
      continue;
    }
    if (!r.IsStart()) continue;
    if (name == "numFmt") {
      int64_t id = -1;
      std::string code;
      r.Attributes([&](std::string_view a, std::string_view v) {
        if (a == "numFmtId") ParseInt(v, id);
        if (a == "formatCode") code = std::string(v);
      });
      // -1 marks an element without an id, which nothing could refer to.
      if (id >= 0) {
        built.Add(64 + static_cast<int64_t>(code.size()));
        numFmts[id] = code;
      }
    } else if (name == "fonts" && !r.IsEmpty()) {
      in = In::Fonts;
    } else if (name == "borders" && !r.IsEmpty()) {
      in = In::Borders;
    } else if (name == "cellXfs" && !r.IsEmpty()) {
      in = In::CellXfs;
    } else if ((name == "cellStyleXfs" || name == "dxfs") && !r.IsEmpty()) {
      in = In::Other;
    } else if (in == In::Fonts) {
      if (name == "font") {
        // One entry per <font>, even one without properties, so that fontId remains the position
        // in the vector. Borders below are kept the same way.
        built.Add(sizeof(Font));
        fonts.emplace_back();
        continue;
      }
      if (fonts.empty()) continue;
      Font& f = fonts.back();
      std::string_view val;
      bool hasVal = false;
      std::string_view rgb;
      // The views val and rgb stay usable after the loop over the attributes, as the next read
      // comes only at the top of the outer loop.
      r.Attributes([&](std::string_view a, std::string_view v) {
        if (a == "val") {
          val = v;
          hasVal = true;
        }
        if (a == "rgb") rgb = v;
      });
      if (name == "b") f.bold = !hasVal || IsTrue(val);
      else if (name == "i") f.italic = !hasVal || IsTrue(val);
      else if (name == "u") f.underline = !hasVal || val != "none";
      else if (name == "sz") {
        double size = 0;
        // Sizes outside 0 to 410, both ends excluded, are ignored and the font keeps the default.
        if (ParseDouble(val, size) && size > 0 && size < 410) f.size = size == kDefaultFontSize ? 0 : size;
      } else if (name == "color" && rgb.size() >= 6) {
        uint32_t argb = 0;
        // The last six digits, which drops a leading alpha pair. A colour given without rgb does
        // not get here and stays automatic.
        const std::string_view hex = rgb.substr(rgb.size() - 6);
        auto [p, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), argb, 16);
        // Swaps red and blue: "FF112233" is read as 0x112233 and stored as 0x332211, with red in
        // the lowest byte.
        if (ec == std::errc() && p == hex.data() + hex.size())
          f.color = static_cast<int32_t>(((argb & 0xFF) << 16) | (argb & 0xFF00) | ((argb >> 16) & 0xFF));
      }
    } else if (in == In::Borders) {
      if (name == "border") {
        built.Add(sizeof(WorkbookBorder));
        borders.emplace_back();
      } else if (name == "bottom" && !borders.empty()) {
        std::string_view style;
        r.Attributes([&](std::string_view a, std::string_view v) {
          if (a == "style") style = v;
        });
        // Of a border, the bottom edge alone is taken over; its colour is set to automatic
        // whatever the file says.
        if (!style.empty() && style != "none") borders.back() = {1, WeightOfBorder(style), kColorIndexAutomatic};
        inBottom = !r.IsEmpty();
      }
    } else if (in == In::CellXfs) {
      if (name == "xf") {
        WorkbookCellFormat f;
        int64_t numFmtId = 0, fontId = 0, borderId = 0;
        r.Attributes([&](std::string_view a, std::string_view v) {
          if (a == "numFmtId") ParseInt(v, numFmtId);
          if (a == "fontId") ParseInt(v, fontId);
          if (a == "borderId") ParseInt(v, borderId);
        });
        // Id 0 leaves numberFormat at its default. For other ids a code from the file goes before
        // the built-in table, and an id known to neither gives an empty format.
        if (numFmtId != 0) {
          auto it = numFmts.find(numFmtId);
          f.numberFormat = it != numFmts.end() ? it->second : BuiltinNumberFormat(numFmtId);
        }
        // An id outside the table leaves the defaults in place instead of raising; the same goes
        // for the border below.
        if (fontId >= 0 && fontId < static_cast<int64_t>(fonts.size())) {
          const Font& font = fonts[fontId];
          f.bold = font.bold;
          f.italic = font.italic;
          f.underline = font.underline;
          f.fontSize = font.size;
          f.fontColor = font.color;
        }
        if (borderId >= 0 && borderId < static_cast<int64_t>(borders.size())) f.bottom = borders[borderId];
        built.Add(static_cast<int64_t>(sizeof f + f.numberFormat.size()));
        styles.cellFormats.push_back(std::move(f));
      } else if (name == "alignment" && !styles.cellFormats.empty()) {
        // <alignment> is a child of <xf>, so it belongs to the format pushed last.
        WorkbookCellFormat& f = styles.cellFormats.back();
        r.Attributes([&](std::string_view a, std::string_view v) {
          if (a == "horizontal" && (v == "left" || v == "center" || v == "right")) f.align = std::string(v);
          if (a == "textRotation") {
            int64_t degrees = 0;
            // The file counts 1 to 90 as upward and 91 to 180 as downward rotation; the model uses
            // a sign. 45 stays 45, 135 becomes -45 and 180 becomes -90. Values above 180 are
            // ignored.
            if (ParseInt(v, degrees) && degrees > 0 && degrees <= 180)
              f.orientation = static_cast<int>(degrees <= 90 ? degrees : 90 - degrees);
          }
        });
      }
    }
  }
  (void)inBottom;
  return styles;
}

// A shared or inline string: its text and, for rich text, its runs.
struct StringItem {
  std::string text;
  std::vector<WorkbookTextRun> runs;
  // Rich text counts twice, since its characters are held both in text and in the runs.
  int64_t Bytes() const {
    int64_t n = static_cast<int64_t>(text.size());
    for (const WorkbookTextRun& run : runs) n += static_cast<int64_t>(sizeof run + run.text.size());
    return n;
  }
};

// The shared strings: only those with text are kept (by their index), so
// that millions of empty ones cost nothing.
class SharedStrings {
 public:
  int64_t Count() const { return count_; }
  // The string at index (0 <= index < Count()); empty ones are one object.
  const StringItem& At(int64_t index) const {
    auto it = std::lower_bound(kept_.begin(), kept_.end(), index,
                               [](const auto& kept, int64_t i) { return kept.first < i; });
    static const StringItem kEmpty;
    return it != kept_.end() && it->first == index ? it->second : kEmpty;
  }
  void Add(StringItem item, BuiltBytes& built) {
    if (!item.text.empty()) {
      built.Add(static_cast<int64_t>(sizeof(std::pair<int64_t, StringItem>)) + item.Bytes());
      kept_.emplace_back(count_, std::move(item));
    }
    // Counts empty strings too; otherwise the indexes of all later strings would shift.
    ++count_;
  }

 private:
  int64_t count_ = 0;
  std::vector<std::pair<int64_t, StringItem>> kept_;
};

// Reads an <si> or <is> the reader stands on, up to its end.
StringItem ReadStringItem(PartReader& r) {
  StringItem item;
  if (r.IsEmpty()) return item;
  const int depth = r.Depth();
  bool inRun = false, runBold = false, inPhonetic = false;
  while (r.Next()) {
    const std::string_view name = r.Local();
    if (r.IsEnd()) {
      if (r.Depth() == depth) break;
      if (name == "r") inRun = false;
      if (name == "rPh") inPhonetic = false;
      continue;
    }
    if (!r.IsStart()) continue;
    if (name == "rPh") {
      inPhonetic = !r.IsEmpty();
    } else if (name == "r") {
      inRun = !r.IsEmpty();
      // A new run starts as not bold, so the weight of the previous run does not carry over.
      runBold = false;
    } else if (name == "b" && inRun) {
      bool on = true;
      r.Attributes([&](std::string_view a, std::string_view v) {
        if (a == "val") on = IsTrue(v);
      });
      runBold = on;
    } else if (name == "t" && !inPhonetic) {
      std::string t = r.Text();
      if (inRun) item.runs.push_back({t, runBold});
      item.text += t;
    }
  }
  // Runs of one weight are plain text.
  bool mixed = false;
  for (const WorkbookTextRun& run : item.runs) mixed = mixed || run.bold != item.runs.front().bold;
  if (!mixed) item.runs.clear();
  return item;
}

SharedStrings ReadSharedStrings(PartReader& r, BuiltBytes& built) {
  SharedStrings strings;
  while (r.Next())
    if (r.IsStart() && r.Local() == "si") strings.Add(ReadStringItem(r), built);
  return strings;
}

// "B12" to row 12, column 2; false for anything else or a cell outside the sheet.
bool ParseCellRef(std::string_view ref, int& row, int& col) {
  size_t split = 0;
  while (split < ref.size() && ((ref[split] >= 'A' && ref[split] <= 'Z') || (ref[split] >= 'a' && ref[split] <= 'z')))
    ++split;
  col = WorkbookColumnFromLetters(ref.substr(0, split));
  int64_t r = 0;
  // The test for the end of ref comes before ref[split] is looked at, which for a string_view
  // would otherwise read past its end.
  if (!col || split == ref.size() || ref[split] == '-' || ref[split] == '+' || !ParseInt(ref.substr(split), r) ||
      r < 1 || r > kMaxSheetRows)
    return false;
  row = static_cast<int>(r);
  return true;
}

// The character width of a column from the width the file stores, which
// holds the cell margins too (5 pixels of a 7-pixel digit).
double CharacterWidth(double fileWidth) {
  if (fileWidth <= 0) return 0;
  if (fileWidth < 12.0 / 7) return std::round(fileWidth * 7) / 12;
  return std::round(fileWidth * 7 - 5) / 7;
}

// m must be 1 to 12, as it indexes the table; ParseIsoDate checks this before it calls.
int DaysInMonth(int64_t y, int64_t m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}

// Keeps out the minus sign that ParseInt would accept inside a date or time field.
bool AllDigits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// An ISO 8601 date cell ("2026-12-16", "2026-12-16T08:05:00") as the
// number of days since 30 December 1899; false for anything else, a day
// or a time that does not exist (30 February, hour 25) among it: it would
// otherwise count on into another real day.
bool ParseIsoDate(std::string_view v, double& serial) {
  int64_t y = 0, m = 0, d = 0, hh = 0, mm = 0;
  double ss = 0;
  // The length is tested first, since the fixed positions are then read without further checks.
  if (v.size() < 10 || v[4] != '-' || v[7] != '-' || !AllDigits(v.substr(0, 4)) || !AllDigits(v.substr(5, 2)) ||
      !AllDigits(v.substr(8, 2)) || !ParseInt(v.substr(0, 4), y) || !ParseInt(v.substr(5, 2), m) ||
      !ParseInt(v.substr(8, 2), d) || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m))
    return false;
  if (v.size() > 10) {
    if (v.size() < 16 || v[10] != 'T' || v[13] != ':' || !AllDigits(v.substr(11, 2)) || !AllDigits(v.substr(14, 2)) ||
        !ParseInt(v.substr(11, 2), hh) || !ParseInt(v.substr(14, 2), mm) || hh > 23 || mm > 59)
      return false;
    // What follows "HH:MM": nothing, or ":SS" with an optional fraction. A closing Z is dropped
    // without shifting the time; an offset such as "+01:00" makes the whole value fail.
    std::string_view rest = v.substr(16);
    while (!rest.empty() && rest.back() == 'Z') rest.remove_suffix(1);
    if (!rest.empty()) {
      if (rest[0] != ':' || rest.size() < 3 || !AllDigits(rest.substr(1, 2)) || !ParseDouble(rest.substr(1), ss) ||
          ss < 0 || ss >= 60)
        return false;
    }
  }
  // Days from 1 March of year 0 (400-year eras), less those to 30 December 1899.
  const int64_t yy = y - (m <= 2 ? 1 : 0);
  // Division truncates towards zero, so a negative year, as January of year 0 gives, is moved down
  // first to land in era -1.
  const int64_t era = (yy >= 0 ? yy : yy - 399) / 400;
  const int64_t yoe = yy - era * 400;
  // With March as month 0 the leap day falls at the end of the year and needs no special case. For
  // 2026-12-16 doy is 275 + 15 = 290, yoe 26 and doe 9490 + 6 + 290 = 9786, so the serial is 5 *
  // 146097 + 9786 - 693899 = 46372. A time of 08:05 adds 29100 / 86400, about 0.3368.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  serial = double(era * 146097 + doe - 693899) + (double(hh) * 3600 + double(mm) * 60 + ss) / 86400;
  return true;
}

// Fills sheet in one pass. strings and styles must be complete beforehand, as indexes are looked
// up while reading. built and formulasWithoutValue run on across all sheets of the workbook.
void ReadSheet(PartReader& r, TWorksheet& sheet, const SharedStrings& strings, const Styles& styles,
               BuiltBytes& built, int& formulasWithoutValue) {
  static const WorkbookCellFormat kPlain;
  // The position of the last cell read. Rows and cells may omit their reference and then follow
  // the previous one: after C3 a cell without r is D3, and a row without r is the next row.
  int row = 0, col = 0;
  while (r.Next()) {
    if (!r.IsStart()) continue;
    const std::string_view name = r.Local();
    if (name == "col") {
      int64_t min = 0, max = 0;
      double width = 0;
      bool custom = false;
      r.Attributes([&](std::string_view a, std::string_view v) {
        if (a == "min") ParseInt(v, min);
        if (a == "max") ParseInt(v, max);
        if (a == "width") ParseDouble(v, width);
        if (a == "customWidth") custom = IsTrue(v);
      });
      if (min < 1 || max < min || max > kMaxSheetColumns)
        Bad(fmt::format("list \"{}\": sloupce {} až {} leží mimo list", sheet.Name(), min, max));
      // Only widths marked as custom and at most 256 are taken over. One element sets no more than
      // 1025 columns, which bounds the work for a definition spanning the whole sheet.
      if (custom && width > 0 && width <= 256)
        for (int64_t c = min; c <= max && c <= min + 1024; ++c) sheet.SetColumnWidth(static_cast<int>(c), CharacterWidth(width));
    } else if (name == "row") {
      int64_t rr = row + 1;
      r.Attributes([&](std::string_view a, std::string_view v) {
        // An unreadable number becomes -1, so that the range test below refuses it.
        if (a == "r" && !ParseInt(v, rr)) rr = -1;
      });
      if (rr < 1 || rr > kMaxSheetRows) Bad(fmt::format("list \"{}\": řádek leží mimo list", sheet.Name()));
      row = static_cast<int>(rr);
      col = 0;
    } else if (name == "c") {
      std::string_view type;
      int64_t style = 0;
      bool hasRef = false, refOk = true;
      int cellRow = row, cellCol = col + 1;
      std::string refText;
      r.Attributes([&](std::string_view a, std::string_view v) {
        if (a == "r") {
          hasRef = true;
          refOk = ParseCellRef(v, cellRow, cellCol);
          if (!refOk) refText = std::string(v.substr(0, 20));
        } else if (a == "t") {
          // Points type at literals, because the view v does not survive reading the cell's
          // children. An unknown type is treated as a number, while a missing one stays empty,
          // which the inline string branch below depends on.
          type = v == "s"           ? "s"
                 : v == "str"       ? "str"
                 : v == "inlineStr" ? "inlineStr"
                 : v == "b"         ? "b"
                 : v == "e"         ? "e"
                 : v == "d"         ? "d"
                                    : "n";
        } else if (a == "s") {
          ParseInt(v, style);
        }
      });
      if (!refOk) Bad(fmt::format("list \"{}\": buňka \"{}\" leží mimo list", sheet.Name(), refText));
      // Without a reference the position is derived. A cell before any <row> has row 0, and one
      // after the last column lies past the edge; both are refused.
      if (!hasRef && (cellRow < 1 || cellCol > kMaxSheetColumns))
        Bad(fmt::format("list \"{}\": buňka leží mimo list", sheet.Name()));
      // Moved on before any skipping below, so that an empty cell still takes up its place for the
      // ones that follow without a reference.
      row = cellRow;
      col = cellCol;
      std::string value, formula;
      bool hasValue = false, hasFormula = false, hasInline = false;
      StringItem inlineText;
      if (!r.IsEmpty()) {
        const int depth = r.Depth();
        while (r.Next()) {
          // Text and ReadStringItem stop on the end of the child, one level deeper, so this test
          // meets the end of the cell itself.
          if (r.IsEnd() && r.Depth() == depth) break;
          if (!r.IsStart()) continue;
          const std::string_view child = r.Local();
          if (child == "v") {
            value = r.Text();
            hasValue = true;
          } else if (child == "f") {
            formula = r.Text();
            hasFormula = true;
          } else if (child == "is") {
            inlineText = ReadStringItem(r);
            hasInline = true;
          }
        }
      }
      // Style 0 and an index outside the table leave the cell without a format.
      const WorkbookCellFormat* format =
          style > 0 && style < static_cast<int64_t>(styles.cellFormats.size()) ? &styles.cellFormats[style] : nullptr;
      // A style that formats nothing leaves an empty cell empty: it costs nothing.
      if (format && *format == kPlain) format = nullptr;
      if (!hasValue && !hasFormula && !hasInline && !format) continue;
      // Charged when the position is not yet filled; a reference that occurs twice writes into the
      // same cell.
      if (!sheet.Cell(row, col)) built.Add(kCellBytes);
      WorkbookCell& cell = sheet.At(row, col);
      if (format) cell.format = *format;
      // An <f> without text makes no formula cell; its value is then read below like that of a
      // plain cell.
      if (hasFormula && !formula.empty()) {
        // The value last computed keeps its kind; without one the cell
        // has none until the spreadsheet computes it.
        built.Add(static_cast<int64_t>(formula.size()));
        cell.kind = WorkbookCell::Kind::Formula;
        // The file stores the formula without the equals sign that the model's text carries.
        cell.text = "=" + formula;
        cell.number = 0;
        cell.resultText.clear();
        double v = 0;
        // An empty value is none: it is how a writer that does not compute
        // leaves the value to the reading program.
        if (!hasValue || value.empty()) {
          cell.result = WorkbookCell::Result::None;
          ++formulasWithoutValue;
        } else if (type == "str" || type == "inlineStr") {
          cell.result = WorkbookCell::Result::Text;
          cell.resultText = std::move(value);
        } else if (type == "s") {
          int64_t index = -1;
          cell.result = WorkbookCell::Result::Text;
          // A wrong index leaves the result text empty here, whereas in a cell without a formula
          // it raises, since there the text is the content itself.
          if (ParseInt(value, index) && index >= 0 && index < strings.Count())
            cell.resultText = strings.At(index).text;
        } else if (type == "e") {
          cell.result = WorkbookCell::Result::Error;
          cell.resultText = std::move(value);
        } else if (type == "b") {
          cell.result = WorkbookCell::Result::Boolean;
          // IsTrue takes an empty string as true, which suits attributes; the second test makes an
          // empty value 0.
          cell.number = IsTrue(value) && !value.empty() ? 1 : 0;
        } else if (type == "d" && ParseIsoDate(value, v)) {
          cell.result = WorkbookCell::Result::Number;
          cell.number = v;
        } else if (ParseDouble(value, v)) {
          cell.result = WorkbookCell::Result::Number;
          cell.number = v;
        } else {
          // A result that is neither a date nor a number is kept as text; in a cell without a
          // formula the same value raises.
          cell.result = value.empty() ? WorkbookCell::Result::None : WorkbookCell::Result::Text;
          cell.resultText = std::move(value);
          if (cell.result == WorkbookCell::Result::None) ++formulasWithoutValue;
        }
      } else if (type == "b" && hasValue) {
        // A truth value is the number the spreadsheet computes with, and
        // stays a truth value when it is shown or written.
        cell.kind = WorkbookCell::Kind::Number;
        cell.number = IsTrue(value) && !value.empty() ? 1 : 0;
        cell.result = WorkbookCell::Result::Boolean;
      } else if (type == "s" && hasValue) {
        int64_t index = -1;
        if (!ParseInt(value, index) || index < 0 || index >= strings.Count())
          Bad(fmt::format("list \"{}\", buňka {}{}: odkaz na neexistující text", sheet.Name(),
                          WorkbookColumnLetters(col), row));
        const StringItem& shared = strings.At(index);
        // Each cell holds its own copy of the text.
        built.Add(shared.Bytes());
        // An empty text leaves the cell empty, though a format set above stays with it.
        cell.kind = shared.text.empty() ? WorkbookCell::Kind::Empty : WorkbookCell::Kind::Text;
        cell.text = shared.text;
        cell.runs = shared.runs;
      } else if (type == "inlineStr" || (hasInline && type.empty())) {
        built.Add(inlineText.Bytes());
        cell.kind = inlineText.text.empty() ? WorkbookCell::Kind::Empty : WorkbookCell::Kind::Text;
        cell.text = std::move(inlineText.text);
        cell.runs = std::move(inlineText.runs);
      } else if ((type == "str" || type == "e") && hasValue) {
        // An error code in a cell without a formula, such as "#N/A", is kept as ordinary text.
        built.Add(static_cast<int64_t>(value.size()));
        cell.kind = value.empty() ? WorkbookCell::Kind::Empty : WorkbookCell::Kind::Text;
        cell.text = std::move(value);
      } else if (hasValue && !value.empty()) {
        // A date cell holds its date as text; the model keeps its number.
        const bool date = type == "d";
        double v = 0;
        // "2026-12-16" in a date cell becomes 46372. Whether it is shown as a date then rests on
        // the cell's number format.
        if (!(date ? ParseIsoDate(value, v) : ParseDouble(value, v)))
          Bad(fmt::format("list \"{}\", buňka {}{}: \"{}\" není {}", sheet.Name(), WorkbookColumnLetters(col), row,
                          value.substr(0, 20), date ? "datum" : "číslo"));
        cell.kind = WorkbookCell::Kind::Number;
        cell.number = v;
      }
    }
  }
}

struct SheetEntry {
  // relId is the relationship id that leads to the sheet's part through the workbook's relations.
  std::string name, relId;
};

// "worksheets/sheet1.xml" of the workbook's relations as a member name.
std::string PartName(std::string_view target) {
  if (!target.empty() && target.front() == '/') return std::string(target.substr(1));
  return "xl/" + std::string(target);
}

// The workbook part and a part for each listed sheet are required; relations, shared strings and
// styles may be missing and then count as empty.
std::unique_ptr<TWorkbook> ReadArchive(Archive& archive) {
  std::vector<SheetEntry> entries;
  int activeTab = 0;
  {
    auto r = PartReader::Open(archive, "xl/workbook.xml");
    if (!r) Bad("chybí část \"xl/workbook.xml\", nejde o sešit .xlsx");
    while (r->Next()) {
      if (!r->IsStart()) continue;
      const std::string_view name = r->Local();
      if (name == "sheet") {
        SheetEntry e;
        r->Attributes([&](std::string_view a, std::string_view v) {
          if (a == "name") e.name = std::string(v);
          // Matches "r:id", as names come without their prefix; the separate "sheetId" attribute
          // is not used.
          if (a == "id") e.relId = std::string(v);
        });
        entries.push_back(std::move(e));
        if (entries.size() > 4096) Bad("sešit má příliš mnoho listů");
      } else if (name == "workbookView") {
        r->Attributes([&](std::string_view a, std::string_view v) {
          int64_t tab = 0;
          // Counted from 0. Whether such a sheet exists is known after all have been added, so
          // that check waits until the end.
          if (a == "activeTab" && ParseInt(v, tab) && tab >= 0 && tab < 4096) activeTab = static_cast<int>(tab);
        });
      }
    }
  }
  if (entries.empty()) Bad("sešit nemá žádný list");
  std::map<std::string, std::string> targets;
  // The usual names, used when the relations are missing or do not mention these parts.
  std::string sharedStringsPart = "xl/sharedStrings.xml", stylesPart = "xl/styles.xml";
  if (auto r = PartReader::Open(archive, "xl/_rels/workbook.xml.rels")) {
    while (r->Next()) {
      if (!r->IsStart() || r->Local() != "Relationship") continue;
      std::string id, type, target;
      r->Attributes([&](std::string_view a, std::string_view v) {
        if (a == "Id") id = std::string(v);
        if (a == "Type") type = std::string(v);
        if (a == "Target") target = std::string(v);
      });
      targets[id] = PartName(target);
      // Just the last segment of the type is compared, because the URI before it differs between
      // the variants of the format.
      if (type.ends_with("/sharedStrings")) sharedStringsPart = PartName(target);
      if (type.ends_with("/styles")) stylesPart = PartName(target);
    }
  }
  // A single counter for strings, styles and all sheets, so the limit holds for the workbook as a
  // whole and not for each sheet.
  BuiltBytes built;
  SharedStrings strings;
  if (auto r = PartReader::Open(archive, sharedStringsPart)) strings = ReadSharedStrings(*r, built);
  Styles styles;
  if (auto r = PartReader::Open(archive, stylesPart)) styles = ReadStyles(*r, built);

  auto wb = std::make_unique<TWorkbook>();
  int formulasWithoutValue = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    const SheetEntry& e = entries[i];
    // Compares every pair, at most 4096 * 4095 / 2, about 8.4 million, thanks to the limit on the
    // number of sheets.
    for (size_t j = 0; j < i; ++j)
      if (entries[j].name == e.name) Bad(fmt::format("list \"{}\" je v sešitu dvakrát", e.name));
    TWorksheet& sheet = wb->AddWorksheet(e.name);
    auto it = targets.find(e.relId);
    // Without a matching relation the part is guessed from the position: the second sheet is
    // looked for in xl/worksheets/sheet2.xml.
    const std::string part = it != targets.end() ? it->second : fmt::format("xl/worksheets/sheet{}.xml", i + 1);
    auto r = PartReader::Open(archive, part);
    if (!r) Bad(fmt::format("chybí část \"{}\" listu \"{}\"", part, e.name));
    ReadSheet(*r, sheet, strings, styles, built, formulasWithoutValue);
  }
  // An active tab past the last sheet is ignored and the workbook keeps its own default.
  if (activeTab < wb->WorksheetCount()) wb->SetActiveIndex(activeTab);
  wb->FormulasWithoutValue = formulasWithoutValue;
  return wb;
}

// Takes over source whatever the outcome. name appears in the messages and becomes the workbook's
// path.
std::unique_ptr<TWorkbook> ReadFrom(zip_source_t* source, const std::string& name) {
  zip_error_t error;
  zip_error_init(&error);
  // The archive's directory is checked against its entries before any is read.
  zip_t* zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!zip) {
    // A failed open does not take the source over, so it is freed here; after a successful one it
    // belongs to the archive and must not be freed again.
    zip_source_free(source);
    zip_error_fini(&error);
    throw Exception("Soubor \"" + name + "\" nelze přečíst jako sešit .xlsx: archiv je poškozený nebo neúplný.");
  }
  zip_error_fini(&error);
  // Declared outside the try block, so the archive is discarded on every way out, after the
  // readers inside ReadArchive are gone.
  Archive archive(zip);
  try {
    auto wb = ReadArchive(archive);
    wb->SetPath(name);
    return wb;
  } catch (const BadFile& bad) {
    // BadFile is not derived from Exception, so it has to be converted here for callers that catch
    // Exception.
    throw Exception("Soubor \"" + name + "\" nelze přečíst jako sešit .xlsx: " + bad.why + ".");
  } catch (const Exception& e) {
    // Exceptions raised while the workbook is being built get the file's name in front as well.
    throw Exception("Soubor \"" + name + "\" nelze přečíst jako sešit .xlsx: " + e.what());
  }
}

}  // namespace

std::unique_ptr<TWorkbook> ReadXlsxWorkbook(const std::string& path) {
  std::error_code ec;
  // With ec the check does not throw: a missing file, a folder and a path that cannot be queried
  // all end in the same message.
  if (!std::filesystem::is_regular_file(path, ec)) throw Exception("Soubor \"" + path + "\" nelze otevřít.");
  zip_error_t error;
  zip_error_init(&error);
  // From offset 0 to the end of the file.
  zip_source_t* source = zip_source_file_create(path.c_str(), 0, -1, &error);
  zip_error_fini(&error);
  if (!source) throw Exception("Soubor \"" + path + "\" nelze otevřít.");
  return ReadFrom(source, path);
}

std::unique_ptr<TWorkbook> ReadXlsxWorkbookFromBytes(std::string_view bytes, const std::string& name) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer. The bytes are used in place, so they must stay
  // valid until this function returns, but no longer, as the archive is closed by then.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_error_fini(&error);
  if (!source) throw Exception("Soubor \"" + name + "\" nelze přečíst jako sešit .xlsx.");
  return ReadFrom(source, name);
}

}  // namespace sulka
