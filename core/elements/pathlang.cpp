/*
 * Walks a dotted path from a starting element and answers a text, a list of texts or an element. A
 * PathWalker made for each call reads tokens with Next and moves obj_ along: a segment before a
 * dot steps into an object property, a keyword before "(" searches the current entity.
 * "Layers.FINDELEMENTBYNAME(a).Name" goes to the Layers object, searches there for a, and reads
 * the token with no delimiter after it according to the mode.
 */
#include "core/elements/pathlang.h"

#include "core/elements/propertytext.h"


#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/elements/catalogue.h"
#include "core/elements/element.h"
#include "core/base/exceptions.h"
#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "platform/ui.h"

namespace sulka {

namespace {

enum class PathMode { Text, List, Element };

struct PathResult {
  std::string text;
  std::vector<std::string> list;
  TElement* element = nullptr;
};

class PathWalker {
 public:
  PathWalker(std::string_view path, TElement* start) : path_(path), obj_(start) {}

  PathResult Run(PathMode mode) {
    PathResult result;
    if (path_.empty()) {
      // An empty name matches no property, so an empty path gives nullptr here, not the starting
      // element.
      if (mode == PathMode::Element) result.element = GetObjectPropByName(obj_, "");
      return result;
    }
    for (;;) {
      std::string token;
      char delim = Next(token);
      if (delim == '(') {
        Find(token);
        // A path may end at ")" only when an element is wanted; a text or a list still needs a
        // property name after a dot.
        if (mode == PathMode::Element && pos_ >= path_.size()) {
          result.element = obj_;
          return result;
        }
        if (pos_ >= path_.size() || path_[pos_] != '.')
          throw Exception(fmt::format("Chyba syntaxe. .. na pozici {} očekávám \".\"", CharPos(pos_ - 1)));
        ++pos_;
        continue;
      }
      if (delim == ')') continue;  // a stray parenthesis is skipped
      if (delim == '.') {
        // ELEMENT counts as the keyword only with a dot after it: "Layers.ELEMENT.Name" lists Name
        // of each child, while "Layers.ELEMENT" reads a property of that name.
        if (mode == PathMode::List && AsciiUpperCase(token) == "ELEMENT") {
          ListChildren(result);
          return result;
        }
        obj_ = GetObjectPropByName(obj_, token);
        if (!obj_) NotFound();
        continue;
      }
      // The last segment.
      switch (mode) {
        case PathMode::Text: result.text = obj_->GetPropertyText(token); break;
        case PathMode::List: result.list.push_back(obj_->GetPropertyText(token)); break;
        // A miss on the last segment gives nullptr, whereas one before a dot raises through
        // NotFound.
        case PathMode::Element: result.element = GetObjectPropByName(obj_, token); break;
      }
      return result;
    }
  }

 private:
  // Reads the next token up to "(", ")" or "." (or the end), trimmed of
  // blanks; answers the delimiter (0 at the end) and moves past it.
  char Next(std::string& token) {
    size_t i = pos_;
    while (i < path_.size() && path_[i] != '(' && path_[i] != ')' && path_[i] != '.') ++i;
    token = TrimBlanks(path_.substr(pos_, i - pos_));
    const char delim = i < path_.size() ? path_[i] : '\0';
    // In "Layers.Name" the first call leaves stop_ at 6 and pos_ at 7; the second leaves both at
    // 11, the end.
    stop_ = i;
    pos_ = i < path_.size() ? i + 1 : i;
    return delim;
  }

  static std::string TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    return std::string(s);
  }

  // 1-based character position of a byte offset.
  size_t CharPos(size_t byteOffset) const { return Utf8Length(path_.substr(0, byteOffset)) + 1; }

  void Find(const std::string& keyword) {
    TEntity* entity = obj_ ? obj_->AsEntity() : nullptr;
    if (!entity)
      throw Exception(fmt::format("Objekt na pozici {} není Entita ... nelze prohledávat",
                                  CharPos(stop_) - 1));
    std::string arg;
    // Next stops at dots and parentheses, so an argument cannot contain them: "(a.b)" ends at the
    // dot and raises.
    const char d = Next(arg);
    if (d != ')')
      throw Exception(fmt::format("Chyba syntaxe. .. na pozici {} očekávám \")\"", CharPos(stop_)));
    lastArg_ = arg;
    // An unknown keyword leaves obj_ null and is reported like a search that found nothing.
    const std::string kw = AsciiUpperCase(keyword);
    if (kw == "FINDELEMENTBYNAME") obj_ = entity->FindElementByName(arg);
    else if (kw == "FINDELEMENTBYCLASS") obj_ = entity->FindElementByClass(GetElementClass(arg));
    else obj_ = nullptr;
    if (!obj_) NotFound();
  }

  void ListChildren(PathResult& result) {
    std::string name;
    const char d = Next(name);
    if (d != '\0') throw Exception(std::string("Chybné zakončení příkazu: ") + d);
    TEntity* entity = obj_->AsEntity();
    if (!entity) throw Exception("Poslední objekt není Entita - nelze vytvořit seznam !");
    const std::vector<TElement*>& children = entity->ChildElements();
    result.list.reserve(children.size());
    // A null child gives an empty text, which keeps list positions equal to child positions.
    for (TElement* c : children) result.list.push_back(c ? c->GetPropertyText(name) : std::string());
  }

  [[noreturn]] void NotFound() { throw Exception("Chyba ... nenalezl jsem objekt " + lastArg_); }

  // A view, so the caller's text must outlive the walker.
  std::string_view path_;
  TElement* obj_;
  size_t pos_ = 0;   // byte offset where the next token starts
  size_t stop_ = 0;  // byte offset of the last delimiter (or the end)
  std::string lastArg_;
};

}  // namespace

std::string GetTextByPath(TElement* from, std::string_view path) {
  return PathWalker(path, from).Run(PathMode::Text).text;
}

std::vector<std::string> GetTextListByPath(TElement* from, std::string_view path) {
  return PathWalker(path, from).Run(PathMode::List).list;
}

TElement* GetElementByPath(TElement* from, std::string_view path) {
  return PathWalker(path, from).Run(PathMode::Element).element;
}

}  // namespace sulka
