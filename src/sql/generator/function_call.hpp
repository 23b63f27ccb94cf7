// The shared shape of most function writers: a name, then the arguments in order, each
// present one after ", ", inside parentheses. Absent optional arguments leave no trace.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "sql/dialects/generator_functions.hpp"
#include "sql/generator/internal.hpp"

namespace vernatic::generator {

// A text argument written as a string literal of the target dialect.
struct StringArg {
  StringArg(const std::optional<std::string>& t) : text(t ? &*t : nullptr) {}
  StringArg(const std::string& t) : text(&t) {}
  const std::string* text;
};
// A word argument written in the keyword case (a unit such as DAY).
struct KeywordArg {
  explicit KeywordArg(const std::optional<std::string>& t) : text(t ? &*t : nullptr) {}
  explicit KeywordArg(const std::string& t) : text(&t) {}
  const std::string* text;
};
// An integer argument written in decimal.
struct IntArg {
  const std::optional<std::int64_t>& value;
};

// The function-call forms of the generator's target dialect.
inline const FunctionForms& forms_of(const Generator& g) { return function_forms(g.config().dialect); }

class ArgWriter {
 public:
  explicit ArgWriter(Generator& g) : g_(g) {}

  GenStatus add(const Expression& e) {
    separate();
    return g_.generate_subexpression(e);
  }
  GenStatus add(const std::optional<Expression>& e) { return e ? add(*e) : GenStatus{}; }
  GenStatus add(const std::vector<Expression>& items) {
    for (const Expression& e : items) QL_GEN_TRY(add(e));
    return {};
  }
  GenStatus add(const std::vector<std::pair<Expression, Expression>>& pairs) {
    for (const auto& [a, b] : pairs) {
      QL_GEN_TRY(add(a));
      QL_GEN_TRY(add(b));
    }
    return {};
  }
  GenStatus add(const StringArg& s) {
    if (!s.text) return {};
    separate();
    g_.write_string_literal(*s.text);
    return {};
  }
  GenStatus add(const KeywordArg& k) {
    if (!k.text) return {};
    separate();
    g_.kw(*k.text);
    return {};
  }
  GenStatus add(const IntArg& i) {
    if (!i.value) return {};
    separate();
    g_.write_text(std::to_string(*i.value));
    return {};
  }

 private:
  void separate() {
    if (!first_) g_.write_text(", ");
    first_ = false;
  }
  Generator& g_;
  bool first_ = true;
};

// The present arguments, ", " between them.
template <typename... Args>
GenStatus write_argument_list(Generator& g, const Args&... args) {
  ArgWriter w(g);
  GenStatus st;
  ((st ? (st = w.add(args), 0) : 0), ...);
  return st;
}

// "(", the arguments, ")".
template <typename... Args>
GenStatus write_arguments(Generator& g, const Args&... args) {
  g.write_text("(");
  QL_GEN_TRY(write_argument_list(g, args...));
  g.write_text(")");
  return {};
}

// NAME(args...) with the name in keyword case, or lower case where the target writes every call
// so (its reader takes the call back as this node, which must write the same name).
template <typename... Args>
GenStatus keyword_call(Generator& g, std::string_view name, const Args&... args) {
  g.write_call_name(name);
  return write_arguments(g, args...);
}

// NAME(args...) with the name in the function-name case.
template <typename... Args>
GenStatus named_call(Generator& g, std::string_view name, const Args&... args) {
  g.write_function_name(name);
  return write_arguments(g, args...);
}

// The summed one-line widths of `items`, each written alone with `pretty` off; what the
// pretty layouts compare with `max_text_width`.
Result<std::size_t> one_line_width(const Generator& g, const std::vector<Expression>& items);
// A newline, then each item on its own line one indent level deeper, "," after all but the
// last, then the indent of the current level (for the closing bracket).
GenStatus write_one_per_line(Generator& g, const std::vector<Expression>& items);

// Not empty, an ASCII letter or "_" first, then ASCII letters, digits and "_".
bool is_simple_path_key(std::string_view s);

// A data type through the dispatcher's data-type writer.
inline GenStatus write_data_type(Generator& g, const DataType& t) {
  return g.generate_subexpression(Expression::make<Kind::DataType>(clone(t)));
}

// Not empty and only ASCII letters, digits and underscores.
inline bool is_word(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!is_ascii_alpha(static_cast<unsigned char>(c)) && !is_digit(static_cast<unsigned char>(c)) && c != '_')
      return false;
  return true;
}

// The text of a string literal node, else nothing.
inline const CompactText* string_literal_text(const Expression& e) {
  const Literal* lit = e.get_if<Kind::Literal>();
  if (!lit) return nullptr;
  const auto* s = lit->get_if<Literal::String>();
  return s ? &s->_0 : nullptr;
}

// A number literal written exactly as `text`.
inline bool is_number_text(const Expression& e, std::string_view text) {
  const Literal* lit = e.get_if<Kind::Literal>();
  const auto* n = lit ? lit->get_if<Literal::Number>() : nullptr;
  return n && n->_0 == text;
}

// The keys and indexes of a JSON path ($.a[0] gives a and 0), without "$", brackets, quotes
// or "*" wildcards; a dotted key in double quotes ($."x.y") is one key, its escapes read.
std::vector<std::string> split_json_path(std::string_view path);
// A key's text as a JSON string's escapes spell it (\\ a backslash, \" a quote, \u00e9);
// nothing for an escape JSON has not got.
std::optional<std::string> json_unescaped(std::string_view text);
// An array's elements in which later structs take the field names of the first struct where
// they have none (first STRUCT(1 AS a), then STRUCT(2) becomes STRUCT(2 AS a)); other elements
// are copied as they are. For targets whose struct values need a key on every field.
std::vector<Expression> fill_struct_field_names(const std::vector<Expression>& elements);
// The date-unit keyword of a unit word or its short or plural forms (mi, weeks); any other
// word comes back in upper case.
std::string interval_unit_keyword(std::string_view word);
// The SQL type name of a value for a ROW type field.
std::string_view row_field_type_name(const Expression& value);
// The integer of a number literal of optional sign and digits that fits in 64 bits.
std::optional<std::int64_t> number_literal_to_i64(const Expression& e);
// An interval amount that the target writes as a number: a string of digits alone, where the
// target's facts say so.
bool bare_interval_amount(const Generator& g, const Expression& amount);
// A fractional or hexadecimal number amount as the string the target's reader makes of it
// before a unit; nothing for any other amount.
std::optional<Expression> interval_count_as_read(const Generator& g, const Expression& amount);
// An interval amount that an operator would split from its unit: it is written in parentheses.
bool interval_amount_needs_parens(const Expression& amount);
// A written whole count of quarters as the count of months ('2' is '6'); nothing for any other
// amount.
std::optional<std::string> quarters_as_months(const Expression& amount);

}  // namespace vernatic::generator
