/*
 * Turns the error numbers of Zof programs into their Czech texts. Compile and run-time errors have
 * separate tables, so the same number means different things in each, and the exception
 * constructors in the header choose the lookup. An unknown number gives an empty text instead of
 * failing.
 */
#include "script/structured/zoferrors.h"

#include <array>

#include <fmt/format.h>

namespace sulka {

namespace {

// Several messages end in a blank: the extra text follows them directly.
constexpr std::array<std::string_view, 22> kCompileMessages = {
    "Očekávám ",
    "Zde nesmí být ",
    "Chyba v syntaxi",
    "Není povoleno použití proměnné volané odkazem",
    "Příliš mnoho proměnných",
    "Není ordinální typ",
    "Nepovolený typ",
    "Typová neshoda",
    "Nedává ukazatel na prvek",
    "Neznámý typ",
    "Proměnná již existuje",
    "Properta již byla zadána",
    "Neznámý nástroj",
    "Properta neexistuje",
    "Neznámý identifikátor",
    "Neuzavřený řetězec",
    "Neočekávaný konec souboru",
    "Příliš mnoho parametrů",
    "Kolize mezi NameDivider a OwnerDivider",
    "Tento znak není povolen: ",
    "Identifikátor byl již použit",
    "Příliš hluboké vnoření",
};

// The position is the number: entry 12 answers zofrun::kInternal. Inserting or reordering entries
// would shift the texts away from the constants in the header.
constexpr std::array<std::string_view, 15> kRunTimeMessages = {
    "Nevyčíslitelný výraz",
    "Nevyjádřitelná proměnná",
    "Typová neshoda",
    "Objekt není TElement",
    "Špatné jméno property",
    "Prvek neexistuje",
    "Přiřazení nelze provést",
    "Input musí být prvek nikoliv hodnota",
    "Není zadaný žádný nástroj",
    "Není boolean",
    "Není ordinární typ",
    "Vnitřní chyba",
    "Špatný typ pro case",
    "Objekt není TEntity",
    "Nepoužitelný typ property",
};

}  // namespace

// Valid codes are 1 to 22, so 0 and 23 give an empty view. The views point at literals and never
// expire.
std::string_view ZofCompileMessage(int code) {
  if (code < 1 || code > static_cast<int>(kCompileMessages.size())) return {};
  return kCompileMessages[static_cast<size_t>(code - 1)];
}

std::string ZofRunTimeMessage(int code) {
  // Numbers 16 and 17 lie past the 15 table entries, so they must be answered before the range
  // check, which would return an empty text.
  if (code == zofrun::kTooManyCalls)
    return fmt::format("Příliš mnoho vnořených volání (nejvýše {})", kZofMaxCallDepth);
  if (code == zofrun::kTooDeep) return "Příliš hluboké vnoření volání a příkazů (nestačí zásobník)";
  if (code < 1 || code > static_cast<int>(kRunTimeMessages.size())) return {};
  return std::string(kRunTimeMessages[static_cast<size_t>(code - 1)]);
}

}  // namespace sulka
