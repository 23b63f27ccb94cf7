// The debug text of a tree with the noise of empty fields taken out, for tables of parser cases:
// names and columns read as a, t.a and "q", literals as 1 and 'x', and the empty comment lists and
// absent inferred types of every node are dropped. Everything else stays as the debug text has it.
#pragma once

#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "sql/parser/parser.hpp"

namespace vernatic::tree_text {

inline std::string compact(std::string text) {
  static const std::vector<std::pair<std::regex, std::string>> kRules = [] {
    std::vector<std::pair<std::regex, std::string>> r;
    r.emplace_back(R"re(Identifier \{ name: "([^"]*)", quoted: false, trailing_comments: \[\], span: None \})re", "$1");
    r.emplace_back(R"re(Identifier \{ name: "([^"]*)", quoted: true, trailing_comments: \[\], span: None \})re", "\"$1\"");
    r.emplace_back(R"re(Column\(Column \{ name: ([^ ,]+), table: None, join_mark: false, trailing_comments: \[\], span: None, inferred_type: None \}\))re",
                   "$1");
    r.emplace_back(R"re(Column\(Column \{ name: ([^ ,]+), table: Some\(([^ ,)]+)\), join_mark: false, trailing_comments: \[\], span: None, inferred_type: None \}\))re",
                   "$2.$1");
    r.emplace_back(R"re(Literal\(Number\("([^"]*)"\)\))re", "$1");
    r.emplace_back(R"re(Literal\(String\("([^"]*)"\)\))re", "'$1'");
    r.emplace_back(R"re(, left_comments: \[\], operator_comments: \[\], trailing_comments: \[\])re", "");
    r.emplace_back(R"re(, inferred_type: None)re", "");
    return r;
  }();
  for (const auto& [re, with] : kRules) text = std::regex_replace(text, re, with);
  return text;
}

inline std::string compact(const Expression& e) { return compact(debug_string(e)); }

// The debug text without the fields that hold None, [] or false; texts in quotes are left alone.
inline std::string outline(const std::string& debug) {
  std::vector<std::string> strings;
  std::string masked;
  for (std::size_t i = 0; i < debug.size(); ++i) {
    if (debug[i] != '"') {
      masked += debug[i];
      continue;
    }
    std::size_t j = i + 1;
    while (j < debug.size() && debug[j] != '"') j += debug[j] == '\\' ? 2 : 1;
    strings.push_back(debug.substr(i, j - i + 1));
    masked += "\x01" + std::to_string(strings.size() - 1) + "\x01";
    i = j;
  }
  static const std::regex kAfterComma(R"(, (?!value:)[a-z_]+: (?:None|\[\]|false)(?=[,} )]))");
  static const std::regex kFirst(R"(\{ (?!value:)[a-z_]+: (?:None|\[\]|false), )");
  static const std::regex kOnly(R"(\{ (?!value:)[a-z_]+: (?:None|\[\]|false) \})");
  std::string prev;
  while (prev != masked) {
    prev = masked;
    masked = std::regex_replace(masked, kAfterComma, "");
    masked = std::regex_replace(masked, kFirst, "{ ");
    masked = std::regex_replace(masked, kOnly, "{ }");
  }
  std::string out;
  for (std::size_t i = 0; i < masked.size(); ++i) {
    if (masked[i] != '\x01') {
      out += masked[i];
      continue;
    }
    const std::size_t end = masked.find('\x01', i + 1);
    out += strings[std::stoul(masked.substr(i + 1, end - i - 1))];
    i = end;
  }
  return out;
}

inline Result<std::vector<Expression>> parse_in(std::string_view sql, std::optional<DialectType> d) {
  if (!d) return Parser::parse(sql);
  return Parser::parse_with_dialect(sql, Dialect::get(*d));
}

// The compact text of each projection item of one SELECT, joined by " | ", or the error.
inline std::string items(std::string_view sql, std::optional<DialectType> d = std::nullopt) {
  auto r = parse_in(sql, d);
  if (!r) return r.error().to_string();
  if (r->size() != 1 || !(*r)[0].is(Kind::Select)) return "not one SELECT";
  std::string out;
  for (const auto& e : (*r)[0].get<Kind::Select>().expressions) out += (out.empty() ? "" : " | ") + compact(e);
  return out;
}

// The compact text of each statement, joined by " ; ", or the error.
inline std::string statements(std::string_view sql, std::optional<DialectType> d = std::nullopt) {
  auto r = parse_in(sql, d);
  if (!r) return r.error().to_string();
  std::string out;
  for (const auto& e : *r) out += (out.empty() ? "" : " ; ") + compact(e);
  return out;
}

struct Case {
  const char* sql;
  std::string want;
  std::optional<DialectType> dialect = std::nullopt;
};

}  // namespace vernatic::tree_text
