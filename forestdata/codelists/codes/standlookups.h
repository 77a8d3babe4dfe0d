#pragma once
// Look-ups of one stand in the stand tables the inventory loaders put into
// the code-list holder: the natural forest type of a forest type in a
// natural forest region, and the categories, category notes and special
// statuses of a stand, taken from the stand, else its sub-compartment, else
// its compartment, else the whole unit. Each leaves the table's range and
// position as it found them.

#include <string>
#include <string_view>

namespace sulka {

class Table;

// The table's index must begin with LT, PLO. Empty when the forest type or
// the region is empty, or the table is missing or cannot be opened.
void FindPltForLt(std::string_view lt, std::string_view lesObl, std::string_view lesPodobl, std::string& plt,
                  Table* table);

// The table's index is ODD, DIL, POR, ID. A missing table answers as an
// empty one: "10" for the categories, empty texts for the other two.
void GetKategorieVcetnePrekryvuZTabulky(std::string_view odd, std::string_view dil, std::string_view por,
                                        std::string& text, Table* table);
void GetTextyZKategPorZTabulky(std::string_view odd, std::string_view dil, std::string_view por, std::string& text,
                               Table* table);
void GetZvlStVcetnePrekryvuZTabulky(std::string_view odd, std::string_view dil, std::string_view por,
                                    std::string& text, Table* table);

}  // namespace sulka
