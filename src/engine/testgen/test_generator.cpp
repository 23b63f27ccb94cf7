#include "engine/testgen/test_generator.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"
#include "sql/stack.hpp"

namespace quorlane::test_generator {

namespace {

using Kind = TestExpectation::Kind;
constexpr TestExpectation kRows{Kind::ReturnsRows};
constexpr TestExpectation kEmpty{Kind::ReturnsEmpty};

bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return text.find(w) != text.npos; });
}

std::string upper(std::string_view type) { return base::to_upper_full(type); }

std::string trim(std::string_view s) { return std::string(base::trim_white_space(s)); }

std::string strip_quotes(std::string_view s) {
  const auto first = s.find_first_not_of('\'');
  if (first == s.npos) return {};
  const auto last = s.find_last_not_of('\'');
  return std::string(s.substr(first, last - first + 1));
}

void add_unique(std::vector<std::string>& list, std::string_view name) {
  if (std::find(list.begin(), list.end(), name) == list.end()) list.emplace_back(name);
}

std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  for (std::size_t at = s.find(from); at != s.npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
  return s;
}

TestCase one_input(std::string name, std::string_view category, std::string description, std::string_view column,
                   std::string value, std::string_view type, TestExpectation expected) {
  return {std::move(name), std::string(category), std::move(description),
          {{std::string(column), std::move(value), std::string(type)}}, expected};
}

// The first column called `column` in the listed tables, in list order.
const schema::ColumnDef* first_column(const schema::SchemaDefinition& schema, const std::vector<std::string>& tables,
                                      std::string_view column) {
  for (const std::string& t : tables) {
    const auto it = schema.tables.find(t);
    if (it == schema.tables.end()) continue;
    for (const schema::ColumnDef& c : it->second.columns)
      if (base::ascii_iequals(c.name, column)) return &c;
  }
  return nullptr;
}

// The name a column reference gives: a bare name, or the last part of a dotted one.
const std::string* column_ref(const gsp::Expr& e) {
  if (const auto* id = e.as<gsp::Identifier>()) return &id->ident.value;
  if (const auto* c = e.as<gsp::CompoundIdentifier>(); c && !c->parts.empty()) return &c->parts.back().value;
  return nullptr;
}

// A literal, or a sign applied to one.
bool is_literal_operand(const gsp::Expr& e) {
  if (e.as<gsp::Value>()) return true;
  const auto* u = e.as<gsp::UnaryOp>();
  return u && (u->op == gsp::UnaryOperator::Minus || u->op == gsp::UnaryOperator::Plus) && u->expr &&
         u->expr->as<gsp::Value>();
}

// The comparison operators a predicate is probed for, by the text they are shown with; != and
// == are other spellings of <> and =.
std::optional<std::string_view> comparison_text(gsp::BinaryOperator op) {
  using B = gsp::BinaryOperator;
  switch (op) {
    case B::Gt: return ">";
    case B::Lt: return "<";
    case B::GtEq: return ">=";
    case B::LtEq: return "<=";
    case B::Eq:
    case B::DoubleEq: return "=";
    case B::NotEq:
    case B::BangEq: return "<>";
    default: return std::nullopt;
  }
}

std::optional<double> parse_float(std::string_view text) {
  std::string_view s = text;
  if (s.size() > 1 && s.front() == '+' && s[1] != '-' && s[1] != '+') s.remove_prefix(1);
  double x = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), x);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return x;
}

struct Comparison {
  std::string column;
  std::string_view op;
  std::string literal;  // L
  std::string bare;     // Lt
  std::string type;     // the schema's type or UNKNOWN
};

void comparison_cases(const Comparison& c, bool numeric, bool string, bool temporal, std::vector<TestCase>& out) {
  const std::string& C = c.column;
  const std::string_view op = c.op;
  const std::string& L = c.literal;
  auto match = [&](std::string value, TestExpectation expected = kRows) {
    out.push_back(one_input("where_" + C + "_match", "where_clause",
                            "Test WHERE " + C + " " + std::string(op) + " " + L + " with matching value", C,
                            std::move(value), c.type, expected));
  };
  auto no_match = [&](std::string value, TestExpectation expected = kEmpty) {
    out.push_back(one_input("where_" + C + "_no_match", "where_clause",
                            "Test WHERE " + C + " " + std::string(op) + " with non-matching value", C,
                            std::move(value), c.type, expected));
  };
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  const std::string text = trim(L);

  if (numeric) {
    if (const auto n = parse_integer_literal(L)) {
      const std::int64_t v = *n;
      // A value past either end of the 64-bit range has no case.
      const bool has_up = v != kMax, has_down = v != kMin;
      const std::string up = has_up ? std::to_string(v + 1) : "", down = has_down ? std::to_string(v - 1) : "";
      const std::string up_or_next = std::to_string(has_up ? v + 1 : kMax - 1);
      if (op == ">") {
        if (has_up) match(up);
      } else if (op == "<") {
        if (has_down) match(down);
      } else if (op == "<>") {
        match(up_or_next);
      } else {
        match(L);
      }
      if (op == ">" || op == "<") no_match(std::to_string(v));
      else if (op == ">=") { if (has_down) no_match(down); }
      else if (op == "<=") { if (has_up) no_match(up); }
      else if (op == "=") no_match(up_or_next);
      else no_match(L);
    } else {
      const auto x = parse_float(text);
      const bool plain = text.find('.') == text.npos;
      auto num = [&](double v) { return format_number(v, plain); };
      if (!x) match(L);
      else if (op == ">" || op == "<>") match(num(*x + 1));
      else if (op == "<") match(num(*x - 1));
      else match(L);
      if (!x) no_match("999999");
      else if (op == ">" || op == "<") no_match(num(*x));
      else if (op == ">=") no_match(num(*x - 1));
      else if (op == "<=") no_match(num(*x + 1));
      else if (op == "=") no_match(num(*x + 999999));
      else no_match(L);
    }
    if (op == ">" || op == "<" || op == ">=" || op == "<=")
      out.push_back(one_input("where_" + C + "_boundary", "where_clause",
                              "Test WHERE " + C + " " + std::string(op) + " with exact boundary value", C, L, c.type,
                              op == ">" || op == "<" ? kEmpty : kRows));
    return;
  }
  if (string) {
    const std::string z = "'" + c.bare + "z'";
    if (op == ">") match(z);
    else if (op == "<") {
      if (auto below = string_just_below(L)) match(std::move(*below));
      else match(L, kEmpty);
    } else if (op == "<>") match("'" + c.bare + "_x'");
    else match(L);
    if (op == ">") no_match(string_just_below(L).value_or(L));
    else if (op == ">=") {
      if (auto below = string_just_below(L)) no_match(std::move(*below));
      else no_match(L, kRows);
    } else if (op == "<" || op == "<=") no_match(z);
    else if (op == "=") no_match("'" + c.bare + "_x'");
    else no_match(L);
    return;
  }
  match(L);
  no_match(temporal ? "'1900-01-01 00:00:00'" : "NULL");
}

void where_walk(const gsp::Expr& e, const schema::SchemaDefinition& schema, const std::vector<std::string>& tables,
                std::vector<TestCase>& out) {
  vernatic::maybe_grow([&] {
    auto type_of = [&](const std::string& column) {
      return schema_column_type(column, schema, tables).value_or("UNKNOWN");
    };
    if (const auto* n = e.as<gsp::Nested>()) {
      where_walk(*n->expr, schema, tables, out);
    } else if (const auto* b = e.as<gsp::BinaryOp>()) {
      if (b->op == gsp::BinaryOperator::And || b->op == gsp::BinaryOperator::Or) {
        where_walk(*b->left, schema, tables, out);
        where_walk(*b->right, schema, tables, out);
        return;
      }
      const auto op = comparison_text(b->op);
      const std::string* column = op ? column_ref(*b->left) : nullptr;
      if (!column || !is_literal_operand(*b->right)) return;
      Comparison c{*column, *op, gsp::to_sql(*b->right), "", type_of(*column)};
      c.bare = strip_quotes(c.literal);
      const bool numeric = is_numeric_type(c.type);
      comparison_cases(c, numeric, !numeric && is_string_type(c.type), is_temporal_type(c.type), out);
    } else if (const auto* is = e.as<gsp::IsCheck>()) {
      const std::string* column = is->test == gsp::IsTest::Null ? column_ref(*is->expr) : nullptr;
      if (!column) return;
      out.push_back(one_input("where_" + *column + "_null_check", "where_clause", "Test NULL check on " + *column,
                              *column, "NULL", type_of(*column), kRows));
    } else if (const auto* bt = e.as<gsp::Between>()) {
      const std::string* column = column_ref(*bt->expr);
      if (!column) return;
      const std::string prefix = bt->negated ? "NOT " : "";
      const std::string type = type_of(*column);
      const TestExpectation expected = bt->negated ? kEmpty : kRows;
      out.push_back(one_input("where_" + *column + "_between_low", "where_clause",
                              "Test " + prefix + "BETWEEN at low boundary for " + *column, *column,
                              gsp::to_sql(*bt->low), type, expected));
      out.push_back(one_input("where_" + *column + "_between_high", "where_clause",
                              "Test " + prefix + "BETWEEN at high boundary for " + *column, *column,
                              gsp::to_sql(*bt->high), type, expected));
    }
  });
}

// ---------------------------------------------------------------------------------------
// The per-statement cases.

struct Numeric {
  std::string_view value, label;
};
constexpr std::array<Numeric, 5> kIntBoundaries{{{"0", "zero value"},
                                                 {"1", "minimum positive"},
                                                 {"-1", "minimum negative"},
                                                 {"2147483647", "INT MAX"},
                                                 {"-2147483648", "INT MIN"}}};
constexpr std::array<Numeric, 5> kBigintBoundaries{{{"0", "zero value"},
                                                    {"1", "minimum positive"},
                                                    {"-1", "minimum negative"},
                                                    {"9223372036854775807", "BIGINT MAX"},
                                                    {"-9223372036854775808", "BIGINT MIN"}}};
constexpr std::array<Numeric, 4> kDecimalEdges{{{"0.00", "zero decimal"},
                                                {"99999999.99", "large decimal"},
                                                {"-0.01", "small negative decimal"},
                                                {"0.001", "precision boundary"}}};
constexpr std::array<Numeric, 4> kTemporalEdges{{{"'1970-01-01 00:00:00'", "epoch"},
                                                 {"'2099-12-31 23:59:59'", "far future"},
                                                 {"'2024-03-10 02:30:00'", "DST boundary (US spring forward)"},
                                                 {"'2024-11-03 01:30:00'", "DST boundary (US fall back)"}}};

// "DST boundary (US spring forward)" names its case "dst_boundary".
std::string temporal_suffix(std::string_view label) {
  std::vector<std::string> words;
  std::string word;
  for (char ch : label) {
    if (ch == ' ') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += ch;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  std::string out;
  for (std::size_t i = 0; i < words.size() && i < 2; ++i) out += (i ? "_" : "") + base::ascii_lower(words[i]);
  return out;
}

struct Walk {
  const schema::SchemaDefinition& schema;
  std::vector<TestCase> cases;
  std::vector<std::string> columns;
  std::vector<std::string> tables;

  void table_of(const gsp::TableFactor& f) {
    const auto* named = f.as<gsp::NamedTable>();
    if (!named || named->args || named->name.parts.empty()) return;
    tables.push_back(named->name.parts.back().value);
  }

  void select(const gsp::Select& s) {
    for (const gsp::TableWithJoins& item : s.from) {
      table_of(item.relation);
      for (const gsp::Join& j : item.joins) table_of(j.relation);
    }
    for (const gsp::SelectItem& item : s.projection) {
      using K = gsp::SelectItem::Kind;
      if (item.kind == K::Expr || item.kind == K::ExprWithAlias) {
        collect_column_names(item.expr, columns);
      } else if (item.kind == K::Wildcard) {
        for (const std::string& t : tables)
          if (const auto names = schema::table_column_names(schema, t))
            for (std::string_view n : *names) add_unique(columns, n);
      }
    }
    if (s.selection) {
      collect_column_names(*s.selection, columns);
      where_clause_cases(*s.selection, schema, tables, cases);
    }
    for (const std::string& c : columns) {
      const auto type = schema_column_type(c, schema, tables);
      if (!type) continue;
      const std::string up = upper(*type);
      if (is_numeric_type(*type)) {
        const bool big = up.find("BIGINT") != up.npos;
        for (const Numeric& n : big ? kBigintBoundaries : kIntBoundaries)
          cases.push_back(one_input("boundary_" + c + "_" + replace_all(std::string(n.value), "-", "neg"), "boundary",
                                    "Test " + c + " with " + std::string(n.label) + " (" + std::string(n.value) + ")",
                                    c, std::string(n.value), *type, kRows));
      }
      if (is_string_type(*type)) {
        cases.push_back(one_input("boundary_" + c + "_empty", "boundary", "Test " + c + " with empty string", c, "''",
                                  *type, kRows));
        cases.push_back(one_input("boundary_" + c + "_long", "boundary",
                                  "Test " + c + " with very long string (1000 chars)", c,
                                  "'" + std::string(1000, 'a') + "'", *type, kRows));
      }
      if (up.find("BOOL") != up.npos)
        for (std::string_view v : {"TRUE", "FALSE"})
          cases.push_back(one_input("boundary_" + c + "_" + base::ascii_lower(v), "boundary",
                                    "Test " + c + " with " + std::string(v), c, std::string(v), *type, kRows));
    }
    for (const std::string& c : columns) {
      const schema::ColumnDef* def = first_column(schema, tables, c);
      if (def && !def->nullable) continue;
      cases.push_back(one_input("null_" + c, "null", "Test query when " + c + " is NULL", c, "NULL",
                                def ? def->type : "UNKNOWN", kRows));
    }
    for (const std::string& t : tables)
      cases.push_back({"empty_table_" + t, "empty", "Test query when " + t + " is empty (no rows)", {}, kEmpty});
    for (const std::string& c : columns) {
      const auto type = schema_column_type(c, schema, tables);
      if (!type) continue;
      const std::string up = upper(*type);
      if (up.find("DECIMAL") != up.npos || up.find("NUMERIC") != up.npos)
        for (const Numeric& n : kDecimalEdges)
          cases.push_back(one_input("type_edge_" + c + "_" + replace_all(std::string(n.label), " ", "_"), "type_edge",
                                    "Test " + c + " with " + std::string(n.label) + " (" + std::string(n.value) + ")",
                                    c, std::string(n.value), *type, kRows));
      if (is_temporal_type(*type))
        for (const Numeric& n : kTemporalEdges)
          cases.push_back(one_input("type_edge_" + c + "_" + temporal_suffix(n.label), "type_edge",
                                    "Test " + c + " with " + std::string(n.label), c, std::string(n.value), *type,
                                    kRows));
    }
    const bool joined = std::any_of(s.from.begin(), s.from.end(), [](const auto& f) { return !f.joins.empty(); });
    if (joined && tables.size() >= 2) {
      cases.push_back({"join_matching_rows", "join", "Test JOIN with matching rows in both tables", {}, kRows});
      cases.push_back(
          {"join_no_matching_rows", "join", "Test JOIN with no matching rows (empty result for INNER JOIN)", {}, kEmpty});
      cases.push_back(
          {"join_multiple_matches", "join", "Test JOIN with multiple matching rows (one-to-many relationship)", {}, kRows});
    }
  }
};

void sort_unique(std::vector<std::string>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

}  // namespace

std::string_view expectation_name(TestExpectation::Kind k) {
  switch (k) {
    case Kind::ReturnsRows: return "returns_rows";
    case Kind::ReturnsEmpty: return "returns_empty";
    case Kind::ShouldError: return "should_error";
    case Kind::RowCount: return "row_count";
  }
  return "returns_rows";
}

bool is_numeric_type(std::string_view type) {
  return contains_any(upper(type),
                      {"INT", "FLOAT", "DOUBLE", "DECIMAL", "NUMERIC", "REAL", "BIGINT", "SMALLINT", "TINYINT"});
}
bool is_string_type(std::string_view type) {
  const std::string up = upper(type);
  return up == "UTF8" || contains_any(up, {"VARCHAR", "TEXT", "CHAR", "STRING"});
}
bool is_temporal_type(std::string_view type) { return contains_any(upper(type), {"TIMESTAMP", "DATETIME", "DATE"}); }

std::optional<std::string> schema_column_type(std::string_view column, const schema::SchemaDefinition& schema,
                                              const std::vector<std::string>& tables) {
  if (tables.empty() || schema.tables.empty()) return std::nullopt;
  const schema::ColumnDef* c = first_column(schema, tables, column);
  if (!c) return std::nullopt;
  return c->type;
}

void collect_column_names(const gsp::Expr& e, std::vector<std::string>& columns) {
  vernatic::maybe_grow([&] {
    if (const std::string* name = column_ref(e)) {
      add_unique(columns, *name);
    } else if (const auto* is = e.as<gsp::IsCheck>()) {
      if (is->test == gsp::IsTest::Null) collect_column_names(*is->expr, columns);
    } else if (const auto* n = e.as<gsp::Nested>()) {
      collect_column_names(*n->expr, columns);
    } else if (const auto* in = e.as<gsp::InList>()) {
      collect_column_names(*in->expr, columns);
      for (const gsp::Expr& item : in->list) collect_column_names(item, columns);
    } else if (const auto* bt = e.as<gsp::Between>()) {
      collect_column_names(*bt->expr, columns);
      collect_column_names(*bt->low, columns);
      collect_column_names(*bt->high, columns);
    } else if (const auto* b = e.as<gsp::BinaryOp>()) {
      collect_column_names(*b->left, columns);
      collect_column_names(*b->right, columns);
    } else if (const auto* f = e.as<gsp::FunctionCall>()) {
      if (f->args.kind != gsp::FunctionArguments::Kind::List) return;
      for (const gsp::FunctionArg& a : f->args.list.args)
        if (a.kind == gsp::FunctionArg::Kind::Unnamed && a.arg.kind == gsp::FunctionArgExpr::Kind::Expr && a.arg.expr)
          collect_column_names(*a.arg.expr, columns);
    }
  });
}

void where_clause_cases(const gsp::Expr& e, const schema::SchemaDefinition& schema,
                        const std::vector<std::string>& tables, std::vector<TestCase>& cases) {
  where_walk(e, schema, tables, cases);
}

std::optional<std::int64_t> parse_integer_literal(std::string_view text) {
  const std::string t = trim(text);
  if (t.find_first_of(".eE") != t.npos) return std::nullopt;
  std::string_view s = t;
  const bool plus = !s.empty() && s.front() == '+';
  if (plus) s.remove_prefix(1);
  if (s.empty() || (plus && s.front() == '-')) return std::nullopt;
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<std::string> string_just_below(std::string_view literal) {
  const std::string rest = strip_quotes(literal);
  if (rest.empty()) return std::nullopt;
  // Step back over the continuation bytes of the last character.
  std::size_t last = rest.size() - 1;
  while (last > 0 && (static_cast<unsigned char>(rest[last]) & 0xC0) == 0x80) --last;
  if (last == 0) return std::string("''");
  return "'" + rest.substr(0, last) + "'";
}

std::string format_number(double x, bool plain_integer) {
  if (plain_integer && (std::isnan(x) || std::trunc(x) == x)) {
    if (std::isnan(x)) return "0";
    constexpr double kTwo63 = 9223372036854775808.0;
    if (x >= kTwo63) return std::to_string(std::numeric_limits<std::int64_t>::max());
    if (x < -kTwo63) return std::to_string(std::numeric_limits<std::int64_t>::min());
    return std::to_string(static_cast<std::int64_t>(x));
  }
  char buf[400];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
  if (ec != std::errc()) return "0";
  return std::string(buf, end);
}

TestGenerationResult generate_tests(std::string_view sql, const schema::SchemaDefinition& schema) {
  TestGenerationResult result;
  result.sql = std::string(sql);
  auto statements = gsp::parse_statements(sql, gsp::Dialect::Generic);
  if (!statements) return result;
  Walk walk{schema, {}, {}, {}};
  for (const gsp::Statement& st : *statements) {
    const auto* q = st.as<gsp::Query>();
    const auto* s = q ? q->body.as<gsp::Select>() : nullptr;
    if (s) walk.select(*s);
  }
  result.test_cases = std::move(walk.cases);
  result.columns_analyzed = std::move(walk.columns);
  result.tables_referenced = std::move(walk.tables);
  sort_unique(result.columns_analyzed);
  sort_unique(result.tables_referenced);
  return result;
}

}  // namespace quorlane::test_generator
