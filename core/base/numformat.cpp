#include "core/base/numformat.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/base/strutil.h"

namespace sulka {

namespace {

// The sections of a picture, split at the semicolons outside quotes.
std::vector<std::string_view> Sections(std::string_view picture) {
  std::vector<std::string_view> sections;
  size_t start = 0;
  char quote = 0;
  for (size_t i = 0; i < picture.size(); ++i) {
    const char c = picture[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';') {
      sections.push_back(picture.substr(start, i - start));
      start = i + 1;
    }
  }
  sections.push_back(picture.substr(start));
  return sections;
}

struct Token {
  enum Kind { Literal, IntDigit, Point, FracDigit } kind;
  std::string text;  // the literal
  bool zero = false;  // a "0" placeholder
};

struct Section {
  std::vector<Token> tokens;
  bool grouped = false;
  int intPlaces = 0;
  // Integer placeholders from the first "0" on: that many digits at least.
  int intForced = 0;
  int fracPlaces = 0;
  // Fraction placeholders up to the last "0": that many digits at least.
  int fracForced = 0;
};

Section Parse(std::string_view text) {
  Section s;
  bool afterPoint = false;
  bool zeroSeen = false;
  auto literal = [&](std::string_view piece) {
    if (!s.tokens.empty() && s.tokens.back().kind == Token::Literal) s.tokens.back().text += piece;
    else s.tokens.push_back({Token::Literal, std::string(piece)});
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\'' || c == '"') {
      const size_t end = text.find(c, i + 1);
      const size_t stop = end == std::string_view::npos ? text.size() : end;
      literal(text.substr(i + 1, stop - i - 1));
      i = stop;
    } else if (c == '0' || c == '#') {
      if (afterPoint) {
        ++s.fracPlaces;
        if (c == '0') s.fracForced = s.fracPlaces;
        s.tokens.push_back({Token::FracDigit, {}, c == '0'});
      } else {
        if (c == '0') zeroSeen = true;
        ++s.intPlaces;
        if (zeroSeen) ++s.intForced;
        s.tokens.push_back({Token::IntDigit, {}, c == '0'});
      }
    } else if (c == '.' && !afterPoint) {
      afterPoint = true;
      s.tokens.push_back({Token::Point});
    } else if (c == ',') {
      s.grouped = true;
    } else {
      literal(text.substr(i, 1));
    }
  }
  return s;
}

// The magnitude's digits rounded to the fraction places: taken as the 15
// significant digits the general format shows, then rounded half away from
// zero in decimal, so 2.675 rounds as it reads.
void DecimalDigits(double magnitude, int fracPlaces, std::string& intDigits, std::string& fracDigits) {
  constexpr int kSignificant = 15;
  std::string digits;
  int exponent = 0;
  if (magnitude > 0) {
    const std::string sci = fmt::format("{:.{}e}", magnitude, kSignificant - 1);
    digits = sci.substr(0, 1) + sci.substr(2, kSignificant - 1);
    exponent = std::stoi(sci.substr(sci.find('e') + 1));
  }
  // The digits before the point are exponent + 1; keep as many more as
  // there are fraction places. What is kept, read as a whole number, is the
  // value in units of the last place.
  const int keep = exponent + 1 + fracPlaces;
  std::string kept;
  if (keep > 0 && !digits.empty()) {
    kept = digits.substr(0, static_cast<size_t>(std::min(keep, kSignificant)));
    if (keep < kSignificant && digits[static_cast<size_t>(keep)] >= '5') {
      int i = static_cast<int>(kept.size()) - 1;
      while (i >= 0 && kept[static_cast<size_t>(i)] == '9') kept[static_cast<size_t>(i--)] = '0';
      if (i >= 0) ++kept[static_cast<size_t>(i)];
      else kept.insert(0, 1, '1');
    }
    kept.append(static_cast<size_t>(std::max(0, keep - static_cast<int>(kept.size()))), '0');
  } else if (keep == 0 && !digits.empty() && digits[0] >= '5') {
    kept = "1";
  }
  const auto places = static_cast<size_t>(fracPlaces);
  if (kept.size() <= places) kept.insert(0, places + 1 - kept.size(), '0');
  intDigits = kept.substr(0, kept.size() - places);
  fracDigits = kept.substr(kept.size() - places);
  const size_t nonZero = intDigits.find_first_not_of('0');
  intDigits = nonZero == std::string::npos ? std::string() : intDigits.substr(nonZero);
}

std::string Render(const Section& s, double magnitude, bool minus) {
  std::string intDigits, fracDigits;
  DecimalDigits(magnitude, s.fracPlaces, intDigits, fracDigits);
  while (static_cast<int>(fracDigits.size()) > s.fracForced && fracDigits.back() == '0') fracDigits.pop_back();
  if (static_cast<int>(intDigits.size()) < s.intForced)
    intDigits.insert(0, static_cast<size_t>(s.intForced) - intDigits.size(), '0');
  // No minus for a value that shows as nothing but zeros.
  if (intDigits.find_first_not_of('0') == std::string::npos && fracDigits.find_first_not_of('0') == std::string::npos)
    minus = false;

  const char thousands = ThousandSeparator();
  const int intCount = static_cast<int>(intDigits.size());
  std::string out;
  bool signDone = !minus;
  auto sign = [&] {
    if (!signDone) out += '-';
    signDone = true;
  };
  // The integer digit at index i of intDigits, with its group separator.
  auto digit = [&](int i) {
    out += intDigits[static_cast<size_t>(i)];
    const int fromRight = intCount - 1 - i;
    if (s.grouped && fromRight > 0 && fromRight % 3 == 0) out += thousands;
  };
  int intSeen = 0;
  int fracSeen = 0;
  for (const Token& t : s.tokens) {
    switch (t.kind) {
      case Token::Literal: out += t.text; break;
      case Token::IntDigit: {
        // Placeholders take the digits from the right; the first one takes
        // every digit left over.
        const int fromRight = s.intPlaces - 1 - intSeen;
        const int index = intCount - 1 - fromRight;
        if (intSeen == 0) {
          if (index >= 0) sign();
          for (int i = 0; i <= index; ++i) digit(i);
        } else if (index >= 0) {
          sign();
          digit(index);
        }
        ++intSeen;
        break;
      }
      case Token::Point:
        // Without integer placeholders the integer digits stand before the
        // point all the same.
        if (s.intPlaces == 0 && intCount > 0) {
          sign();
          for (int i = 0; i < intCount; ++i) digit(i);
        }
        if (!fracDigits.empty()) {
          sign();
          out += DecimalSeparator();
        }
        break;
      case Token::FracDigit:
        if (fracSeen < static_cast<int>(fracDigits.size())) {
          sign();
          out += fracDigits[static_cast<size_t>(fracSeen)];
        }
        ++fracSeen;
        break;
    }
  }
  return out;
}

}  // namespace

char ThousandSeparator() { return DecimalSeparator() == ',' ? ' ' : ','; }

std::string FormatFloatPicture(std::string_view picture, double value) {
  if (picture.empty() || !std::isfinite(value)) return FloatToStr(value);
  const std::vector<std::string_view> sections = Sections(picture);
  auto present = [&](size_t i) { return i < sections.size() && !sections[i].empty(); };
  if (value == 0 && present(2)) return Render(Parse(sections[2]), 0, false);
  if (value < 0 && present(1)) return Render(Parse(sections[1]), -value, false);
  return Render(Parse(sections[0]), std::fabs(value), value < 0);
}

}  // namespace sulka
