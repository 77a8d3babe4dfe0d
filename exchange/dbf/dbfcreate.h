#pragma once
// Creating empty dBASE tables from field definitions, from the structure of
// another table or from a structure template text (.CRT).

#include <cstdint>
#include <string>
#include <string_view>

#include "core/elements/element.h"

namespace sulka {

struct DbfField;

class TFieldDefElement : public TNameElement {
  SULKA_CLASS(TFieldDefElement, TNameElement)
 public:
  TFieldDefElement() = default;
  char Letter = 'C';
  uint16_t Width = 0;
  uint16_t Decimals = 0;
  std::string GetSQLType() const;
  DbfField ToField() const;
};

void SetFieldDef(TFieldDefElement* def, std::string_view name, char letter, uint16_t width, uint16_t decimals);
// Creates the table from the field definitions among the children of
// fields; an existing file is replaced only by the complete new one. A
// failure is shown as "Nemohu vytvořit tabulku ..." and answered false.
// shownName, when given, is the name the message gives the table: a writer
// that makes it under a temporary name beside the target names the target.
bool CreateDBFTable(const std::string& fileName, TEntity* fields, const std::string& shownName = {});
bool CreateDBFFromDBF(const std::string& templ, const std::string& fileName, bool& found,
                      const std::string& shownName = {});
bool CreateDBFFromCRT(const std::string& templ, const std::string& fileName, bool& found,
                      const std::string& shownName = {});
// By the template's extension, compared exactly: ".DBF" or ".CRT".
bool CreateDBFByTemplate(const std::string& templ, const std::string& fileName, bool& found,
                         const std::string& shownName = {});


}  // namespace sulka
