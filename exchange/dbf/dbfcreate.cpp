/*
 * Makes empty dBASE tables from a list of fields gathered in one of three ways: from field
 * definition elements, from the header of another table, or from a .CRT text. Each way ends in the
 * same creating step, which turns an exception into a message and false. The template ways also
 * set found, which tells whether the template itself gave any field, whatever became of the new
 * table.
 */
#include "exchange/dbf/dbfcreate.h"

#include <filesystem>
#include <string>
#include <vector>

#include "core/base/fileio.h"
#include "core/base/paths.h"
#include "core/base/text.h"
#include "core/elements/classbuilder.h"
#include "tables/dbase/dbffile.h"
#include "platform/ui.h"

namespace sulka {

SULKA_DEFINE_CLASS(TFieldDefElement, "C_CreateDBF") {
  b.String<&TFieldDefElement::GetSQLType>("SQLType").Never();
}


std::string TFieldDefElement::GetSQLType() const { return FieldSqlType(ToField()); }

DbfField TFieldDefElement::ToField() const {
  DbfField f;
  f.Name = GetName();
  f.Type = Letter;
  // The target is one byte, so larger values are held at 255; a bare cast would turn a width of
  // 300 into 44.
  f.Width = static_cast<uint8_t>(std::min<uint16_t>(Width, 255));
  f.Decimals = static_cast<uint8_t>(std::min<uint16_t>(Decimals, 255));
  return f;
}

void SetFieldDef(TFieldDefElement* def, std::string_view name, char letter, uint16_t width, uint16_t decimals) {
  def->SetName(name);
  def->Letter = letter;
  def->Width = width;
  def->Decimals = decimals;
}

namespace {

bool CreateFromFields(const std::string& fileName, const std::vector<DbfField>& fields,
                      const std::string& shownName) {
  try {
    DbfTable::Create(ResolvePath(fileName), fields);
    return true;
  } catch (const std::exception& e) {
    // The message gives the caller's name for the table if there is one, else the file name as
    // passed, not the resolved path.
    Report("Nemohu vytvořit tabulku " + (shownName.empty() ? fileName : shownName) + "\r\nChybové hlášení: \r\n" +
           e.what());
    return false;
  }
}

// A template that is there but cannot be read; a missing one is no fault.
void ReportTemplate(const std::string& templ) { Report("Problém s vytvořením DBF dle " + templ); }

// The bad lines of one template are one message: a damaged file would
// otherwise give a box per line. The first lines are listed, the rest counted.
void ReportTemplateLines(const std::vector<std::string>& errors) {
  constexpr size_t kListed = 10;
  if (errors.empty()) return;
  std::string text;
  for (size_t i = 0; i < errors.size() && i < kListed; ++i) text += (i ? "\r\n" : "") + errors[i];
  // With 13 bad lines the first 10 are listed and the last line counts 3.
  if (errors.size() > kListed) text += "\r\n… a další chybné řádky: " + std::to_string(errors.size() - kListed);
  Report(text);
}

bool TemplateExists(const std::string& path) {
  std::error_code ec;
  // The error code form does not throw; a path that cannot be examined counts as missing.
  return std::filesystem::exists(path, ec);
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Taken from the base name, so a dot in a folder name is not mistaken for an extension: "a.b/lesy"
// gives an empty text. The dot is kept and the case is unchanged.
std::string Extension(const std::string& path) {
  const std::string base = BaseName(path);
  const size_t dot = base.find_last_of('.');
  return dot == std::string::npos ? std::string() : base.substr(dot);
}

}  // namespace

bool CreateDBFTable(const std::string& fileName, TEntity* fields, const std::string& shownName) {
  if (!fields || fileName.empty()) return false;
  std::vector<DbfField> list;
  // Children of other classes are passed over; the order of the definitions becomes the order of
  // the columns.
  for (TElement* c : fields->Children())
    if (auto* d = c ? c->As<TFieldDefElement>() : nullptr) list.push_back(d->ToField());
  return CreateFromFields(fileName, list, shownName);
}

bool CreateDBFFromDBF(const std::string& templ, const std::string& fileName, bool& found,
                      const std::string& shownName) {
  found = false;
  if (templ.empty() || fileName.empty()) return false;
  const std::string path = ResolvePath(templ);
  if (!TemplateExists(path)) return false;
  std::vector<DbfField> fields;
  if (!DbfTable::ReadFields(path, fields)) {
    ReportTemplate(templ);
    return false;
  }
  // Set before the count is checked: a template with a single field answers false and yet reports
  // found.
  found = !fields.empty();
  if (fields.size() < 2) return false;
  return CreateFromFields(fileName, fields, shownName);
}

bool CreateDBFFromCRT(const std::string& templ, const std::string& fileName, bool& found,
                      const std::string& shownName) {
  found = false;
  if (templ.empty() || fileName.empty()) return false;
  const std::string path = ResolvePath(templ);
  if (!TemplateExists(path)) return false;
  std::string text;
  std::vector<std::string> errors;
  std::vector<DbfField> fields;
  if (!ReadFileBytes(path, text)) {
    ReportTemplate(templ);
    return false;
  }
  try {
    fields = ParseCrtText(text, BaseName(templ), errors);
  } catch (const std::exception&) {
    // Whatever failed, the template is at fault; the message names it.
    ReportTemplate(templ);
    return false;
  }
  // Bad lines do not stop the work; the table is still made from the fields that could be read.
  ReportTemplateLines(errors);
  // Has to come before CISLO is added, or an empty template would count as found.
  found = !fields.empty();
  bool hasCislo = false;
  for (const DbfField& f : fields) hasCislo = hasCislo || SameTextAscii(f.Name, "CISLO");
  // A template with one field other than CISLO thus reaches two fields and is created; an empty
  // one, or one with CISLO alone, stays at one and is refused below.
  if (!hasCislo) fields.push_back(DbfField{"CISLO", 'N', 6, 0});
  if (fields.size() < 2) return false;
  return CreateFromFields(fileName, fields, shownName);
}

bool CreateDBFByTemplate(const std::string& templ, const std::string& fileName, bool& found,
                         const std::string& shownName) {
  found = false;
  const std::string ext = Extension(templ);
  if (ext == ".DBF") return CreateDBFFromDBF(templ, fileName, found, shownName);
  if (ext == ".CRT") return CreateDBFFromCRT(templ, fileName, found, shownName);
  // Any other extension, ".dbf" in small letters too, ends here without a message and with found
  // false.
  return false;
}

}  // namespace sulka
