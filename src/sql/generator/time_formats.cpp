// Conversion of strftime-style format strings (%Y-%m-%d) into the format languages of other
// dialects: Java patterns, TO_CHAR patterns with and without TM names, and an upper-case token
// language.
#include <string>
#include <string_view>

#include "sql/generator/internal.hpp"

namespace vernatic::generator {

namespace {

// Rewrites a format string in one left-to-right pass, replacing each directive the target's table
// knows and copying the rest through. The four strftime functions share one scanner, convert, and
// differ only in the tables and the policy for unknown directives they hand it. hh_to_hh12_format
// stands apart: it uses no table and looks for HH in the pattern text itself. Nothing here reports
// an error, so a directive without an entry stays visible in the result.
struct Token {
  char c;
  std::string_view out;
};

// How a "%" followed by a character outside the converter's tables is written.
enum class Unknown : std::uint8_t {
  PercentOnly,  // "%" alone; the next character is scanned as any other
  Pair,         // "%" and the character, both consumed
};

// Borrows its tables, so they must outlive the call; each count must be that of its own table, as
// lookup has no other bound.
struct Converter {
  const Token* tokens;
  std::size_t token_count;
  const Token* dashed;  // null: no "%-" forms
  std::size_t dashed_count;
  Unknown unknown;
};

// Keys are case-sensitive, and Java reverses the strftime pair: %M (minutes) gives mm, %m (month)
// gives MM.
constexpr Token kJava[] = {{'A', "EEEE"}, {'B', "MMMM"}, {'H', "HH"}, {'M', "mm"},   {'S', "ss"},
                           {'Y', "yyyy"}, {'a', "EEE"},  {'b', "MMM"}, {'d', "dd"},  {'f', "SSSSSS"},
                           {'j', "DDD"},  {'m', "MM"},   {'y', "yy"}};
constexpr Token kJavaDashed[] = {{'H', "H"}, {'M', "m"}, {'S', "s"}, {'d', "d"}, {'m', "M"}};

constexpr Token kPg[] = {{'A', "Day"}, {'B', "Month"}, {'H', "HH24"}, {'M', "MI"}, {'S', "SS"},
                         {'Y', "YYYY"}, {'a', "Dy"},   {'b', "Mon"},   {'d', "DD"}, {'f', "US"},
                         {'j', "DDD"}, {'m', "MM"},    {'y', "YY"}};
constexpr Token kPgTm[] = {{'A', "TMDay"}, {'B', "TMMonth"}, {'H', "HH24"}, {'I', "HH12"}, {'M', "MI"},
                           {'S', "SS"},    {'U', "WW"},      {'Y', "YYYY"}, {'Z', "TZ"},   {'a', "TMDy"},
                           {'b', "TMMon"}, {'d', "DD"},      {'f', "US"},   {'j', "DDD"},  {'m', "MM"},
                           {'u', "D"},     {'y', "YY"},      {'z', "OF"}};
constexpr Token kPgDashed[] = {{'H', "FMHH24"}, {'M', "FMMI"}, {'S', "FMSS"}, {'d', "FMDD"}, {'m', "FMMM"}};

// U and W both give UW, so the two cannot be told apart afterwards.
constexpr Token kUpper[] = {{'A', "DAY"}, {'B', "MONTH"}, {'G', "IYYY"}, {'H', "HH"}, {'I', "H12"},
                            {'M', "MI"},  {'S', "SS"},    {'U', "UW"},   {'V', "IW"}, {'W', "UW"},
                            {'Y', "YYYY"}, {'a', "DY"},   {'b', "MON"},  {'d', "DD"}, {'m', "MM"},
                            {'u', "ID"},  {'y', "YY"},    {'z', "Z"}};

const std::string_view* lookup(const Token* table, std::size_t n, char c) {
  for (std::size_t i = 0; i < n; ++i)
    if (table[i].c == c) return &table[i].out;
  return nullptr;
}

std::string convert(std::string_view in, const Converter& cv) {
  std::string out;
  out.reserve(in.size() + 8);
  std::size_t i = 0;
  while (i < in.size()) {
    const char c = in[i];
    // A lone % at the end is copied; this test also makes reading in[i + 1] below safe.
    if (c != '%' || i + 1 == in.size()) {
      out += c;
      ++i;
      continue;
    }
    const char next = in[i + 1];
    if (const std::string_view* t = lookup(cv.tokens, cv.token_count, next)) {
      out += *t;
      i += 2;
      continue;
    }
    // With a dashed table, %-d becomes d for Java. Without one, %- is handled below as an unknown
    // pair and the d follows as plain text.
    if (next == '-' && cv.dashed) {
      if (i + 2 < in.size()) {
        if (const std::string_view* t = lookup(cv.dashed, cv.dashed_count, in[i + 2])) {
          out += *t;
          i += 3;
          continue;
        }
        if (cv.unknown == Unknown::Pair) {
          out.append(in.substr(i, 3));
          i += 3;
          continue;
        }
      } else if (cv.unknown == Unknown::Pair) {
        out += "%-";
        i += 2;
        continue;
      }
    }
    // The policies part on %%Y: Pair keeps %%Y whole, while PercentOnly writes one % and then
    // converts %Y, giving %yyyy for Java.
    if (cv.unknown == Unknown::Pair) {
      out += '%';
      out += next;
      i += 2;
    } else {
      out += '%';
      ++i;
    }
  }
  return out;
}

}  // namespace

std::string strftime_to_java_format(std::string_view format) {
  return convert(format, {kJava, std::size(kJava), kJavaDashed, std::size(kJavaDashed), Unknown::PercentOnly});
}

std::string strftime_to_pg_format(std::string_view format) {
  return convert(format, {kPg, std::size(kPg), kPgDashed, std::size(kPgDashed), Unknown::PercentOnly});
}

std::string strftime_to_pg_tm_format(std::string_view format) {
  return convert(format, {kPgTm, std::size(kPgTm), kPgDashed, std::size(kPgDashed), Unknown::Pair});
}

std::string strftime_to_upper_format(std::string_view format) {
  return convert(format, {kUpper, std::size(kUpper), nullptr, 0, Unknown::Pair});
}

std::string hh_to_hh12_format(std::string_view format) {
  std::string out;
  out.reserve(format.size() + 4);
  std::size_t i = 0;
  while (i < format.size()) {
    if (format[i] == 'H' && i + 1 < format.size() && format[i + 1] == 'H') {
      // Only the digit 1 or 2 is checked and it is left for the next rounds to copy: HH24 and HH12
      // come out unchanged, HH:MI becomes HH12:MI.
      const bool numbered = i + 2 < format.size() && (format[i + 2] == '1' || format[i + 2] == '2');
      out += numbered ? "HH" : "HH12";
      i += 2;
      continue;
    }
    out += format[i];
    ++i;
  }
  return out;
}

}  // namespace vernatic::generator
