#include "sql/pipeline/table_properties.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "sql/ast/builders.hpp"
#include "sql/dialects/parser_features.hpp"
#include "sql/pipeline/kit/collections.hpp"
#include "sql/pipeline/dialect_ops.hpp"
#include "sql/quoted_text.hpp"

namespace vernatic::dialects {
namespace {

// A key kept as a quoted name ("a b", `a b`) names the property without its quotes: as a string they
// would become part of the name.
std::string property_key_name(std::string key) {
  const char q = key.empty() ? '\0' : key.front();
  if (key.size() < 2 || (q != '"' && q != '`') || key.back() != q) return key;
  std::string out;
  for (std::size_t i = 1; i + 1 < key.size(); ++i) {
    out += key[i];
    if (key[i] == q && key[i + 1] == q && i + 2 < key.size()) ++i;
  }
  return out;
}

using T = DialectType;
using Pair = std::pair<std::string, std::string>;

// How a target writes the properties of a table.
enum class PropertyForm : std::uint8_t {
  Pairs,       // WITH (FORMAT = 'x', PARTITIONED_BY = text, ...)
  ArrayPairs,  // WITH (format = 'x', PARTITIONED_BY = ARRAY['a', ...], ...)
  StoredAs,    // STORED AS x, PARTITIONED BY the column definitions, other pairs as a node
  Using,       // USING x, PARTITIONED BY (names), other pairs as a node
  Dropped,     // none at all
};

PropertyForm property_form(DialectType d) {
  switch (d) {
    case T::Trino:
    case T::Presto:
    case T::Athena: return PropertyForm::ArrayPairs;
    case T::Hive: return PropertyForm::StoredAs;
    case T::Spark:
    case T::Databricks: return PropertyForm::Using;
    case T::DuckDB: return PropertyForm::Dropped;
    default: return PropertyForm::Pairs;
  }
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (quorlane::base::ascii_lower(a[i]) != quorlane::base::ascii_lower(b[i])) return false;
  return true;
}

bool istarts_with(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && iequals(s.substr(0, prefix.size()), prefix);
}

std::string quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

// A WITH key from a property string: bare where it is one word, else a quoted name.
std::string with_key(std::string_view key) {
  const bool word = !key.empty() && !std::isdigit(static_cast<unsigned char>(key.front())) &&
                    std::all_of(key.begin(), key.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
  return word ? std::string(key) : quoted_text(key, '"');
}

std::string_view trim_chars(std::string_view s, std::string_view set) {
  while (!s.empty() && set.find(s.front()) != std::string_view::npos) s.remove_prefix(1);
  while (!s.empty() && set.find(s.back()) != std::string_view::npos) s.remove_suffix(1);
  return s;
}

bool is_integer(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  std::int64_t v;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

// A decimal floating-point number: [+-] digits [. digits] or . digits, with an optional
// exponent, or the words inf, infinity and nan in any case.
bool is_float(std::string_view s) {
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
  if (iequals(s, "inf") || iequals(s, "infinity") || iequals(s, "nan")) return true;
  std::size_t i = 0, digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t exponent = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i == exponent) return false;
  }
  return i == s.size();
}

bool is_format_word(std::string_view s) {
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

Expression tuple_of(std::vector<Expression> items) {
  Tuple t;
  t.expressions = std::move(items);
  return Expression::make<Kind::Tuple>(std::move(t));
}

Expression file_format(std::string_view format, bool hive) {
  FileFormatProperty p;
  p.this_ = Expression::identifier(format);
  if (hive) p.hive_format = Expression::make<Kind::Boolean>(BooleanLiteral{true});
  return Expression::make<Kind::FileFormatProperty>(std::move(p));
}

// PARTITIONED BY from a partitioning text such as ARRAY['ds', 'hr'] or (ds, hr): Hive moves the
// named columns into the property, Spark and Databricks name them.
void add_partitioned_by_property(CreateTable& table, std::string_view text, PropertyForm form) {
  if (form != PropertyForm::StoredAs && form != PropertyForm::Using) return;
  std::string_view rest = quorlane::base::trim_white_space(text);
  while (rest.substr(0, 5) == "ARRAY") rest.remove_prefix(5);
  while (!rest.empty() && (rest.front() == '[' || rest.front() == '(')) rest.remove_prefix(1);
  while (!rest.empty() && rest.back() == ']') rest.remove_suffix(1);
  while (!rest.empty() && rest.back() == ')') rest.remove_suffix(1);
  std::vector<std::string> names;
  while (true) {
    const std::size_t comma = rest.find(',');
    std::string_view piece = quorlane::base::trim_white_space(rest.substr(0, comma));
    piece = trim_chars(trim_chars(piece, "'"), "\"");
    if (!piece.empty()) names.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (names.empty()) return;
  std::vector<Expression> items;
  if (form == PropertyForm::StoredAs) {
    for (const std::string& name : names)
      for (auto it = table.columns.begin(); it != table.columns.end(); ++it)
        if (iequals(it->name.name, name)) {
          items.push_back(Expression::make<Kind::ColumnDef>(std::move(*it)));
          table.columns.erase(it);
          break;
        }
    if (items.empty()) return;
  } else {
    for (const std::string& name : names) items.push_back(Expression::column(name));
  }
  PartitionedByProperty p;
  p.this_ = tuple_of(std::move(items));
  table.properties.push_back(Expression::make<Kind::PartitionedByProperty>(std::move(p)));
}

// The Trino, Presto and Athena value of PARTITIONED_BY: ARRAY['a', 'b'] from (a, b).
std::string array_of_names(std::string_view partitioning) {
  std::string_view t = quorlane::base::trim_white_space(partitioning);
  if (t.size() > 4 && istarts_with(t, "array")) return std::string(partitioning);
  while (!t.empty() && t.front() == '(') t.remove_prefix(1);
  while (!t.empty() && t.back() == ')') t.remove_suffix(1);
  std::string joined;
  for (const std::string& name : collections::single_quoted(collections::split_property_names(t))) {
    if (!joined.empty()) joined += ", ";
    joined += name;
  }
  return "ARRAY[" + joined + "]";
}

const CompactText* string_text(const Expression& e) {
  const Literal* lit = e.get_if<Kind::Literal>();
  const auto* s = lit ? lit->get_if<Literal::String>() : nullptr;
  return s ? &s->_0 : nullptr;
}

const CompactText* number_text(const Expression& e) {
  const Literal* lit = e.get_if<Kind::Literal>();
  const auto* n = lit ? lit->get_if<Literal::Number>() : nullptr;
  return n ? &n->_0 : nullptr;
}

const CompactText* identifier_name(const Expression& e) {
  const Identifier* id = e.get_if<Kind::Identifier>();
  return id ? &id->name : nullptr;
}

// A format value that names a file format (ORC, 'parquet'): a word, bare or quoted.
// Any other value (a parenthesised option list) stays the pair it was, as re-quoting its text
// would leave its own quotes unescaped.
std::optional<std::string_view> format_name(std::string_view value) {
  value = trim_chars(value, "'");
  const bool word = !value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
  if (!word) return std::nullopt;
  return value;
}

// Phase A: the WITH (key = value) pairs.
void rewrite_text_properties(CreateTable& table, DialectType target) {
  std::optional<std::string> format, partitioning;
  std::vector<Pair> others;
  for (Pair& p : table.with_properties) {
    if (iequals(p.first, "format") && format_name(p.second))
      format = std::string(*format_name(p.second));
    else if (iequals(p.first, "partitioned_by"))
      partitioning = std::move(p.second);
    else
      others.push_back(std::move(p));
  }
  table.with_properties.clear();
  const PropertyForm form = property_form(target);
  switch (form) {
    case PropertyForm::Dropped: return;
    case PropertyForm::StoredAs:
    case PropertyForm::Using: {
      if (format) table.properties.push_back(file_format(*format, form == PropertyForm::StoredAs));
      if (partitioning) add_partitioned_by_property(table, *partitioning, form);
      if (others.empty()) return;
      Properties props;
      props.expressions = table_property_to_eq(std::move(others));
      table.properties.push_back(Expression::make<Kind::Properties>(std::move(props)));
      return;
    }
    case PropertyForm::ArrayPairs:
      if (format) table.with_properties.emplace_back("format", quoted(*format));
      if (partitioning) table.with_properties.emplace_back("PARTITIONED_BY", array_of_names(*partitioning));
      break;
    case PropertyForm::Pairs:
      if (format) table.with_properties.emplace_back("FORMAT", quoted(*format));
      if (partitioning) table.with_properties.emplace_back("PARTITIONED_BY", std::move(*partitioning));
      break;
  }
  for (Pair& p : others) table.with_properties.push_back(std::move(p));
}

// Phase B for Trino, Presto and Athena: the property nodes that WITH pairs express.
void property_nodes_to_pairs(CreateTable& table) {
  std::vector<Expression> kept;
  for (Expression& node : table.properties) {
    if (const FileFormatProperty* f = node.get_if<Kind::FileFormatProperty>()) {
      if (!f->this_) continue;
      if (const CompactText* s = string_text(*f->this_))
        table.with_properties.emplace_back("format", quoted(*s));
      else if (const CompactText* name = identifier_name(*f->this_))
        table.with_properties.emplace_back("format", quoted(*name));
      else
        kept.push_back(std::move(node));
      continue;
    }
    if (PartitionedByProperty* p = node.get_if<Kind::PartitionedByProperty>()) {
      Tuple* columns = p->this_.get_if<Kind::Tuple>();
      if (!columns) continue;
      std::vector<std::string> names;
      for (Expression& e : columns->expressions) {
        if (const CompactText* name = identifier_name(e)) {
          names.push_back(*name);
        } else if (const Column* c = e.get_if<Kind::Column>()) {
          names.push_back(c->name.name);
        } else if (ColumnDef* def = e.get_if<Kind::ColumnDef>()) {
          names.push_back(def->name.name);
          table.columns.push_back(std::move(*def));
        } else if (auto text = generate(EngineDialect::build(DialectType::Generic), e)) {
          names.push_back(std::move(*text));
        }
      }
      if (names.empty()) continue;
      std::string joined;
      for (const std::string& name : collections::single_quoted(std::move(names))) {
        if (!joined.empty()) joined += ", ";
        joined += name;
      }
      table.with_properties.emplace_back("PARTITIONED_BY", "ARRAY[" + joined + "]");
      continue;
    }
    if (const Properties* props = node.get_if<Kind::Properties>()) {
      for (const Expression& e : props->expressions) {
        const BinaryOp* op = e.get_if<Kind::Eq>();
        if (!op) continue;
        std::string key;
        if (const CompactText* text = string_text(op->left)) key = with_key(*text);
        else if (const CompactText* name = identifier_name(op->left)) key = *name;
        else continue;
        if (const CompactText* v = string_text(op->right))
          table.with_properties.emplace_back(std::move(key), quoted_text(*v, '\''));
        else if (const CompactText* n = number_text(op->right))
          table.with_properties.emplace_back(std::move(key), *n);
        else if (const CompactText* name = identifier_name(op->right))
          table.with_properties.emplace_back(std::move(key), *name);
      }
      continue;
    }
    kept.push_back(std::move(node));
  }
  table.properties = std::move(kept);
}

}  // namespace

Expression property_value_expression(std::string_view text) {
  const std::string_view t = quorlane::base::trim_white_space(text);
  if (t.size() >= 2 && t.front() == '\'' && t.back() == '\'') return Expression::string_literal(t.substr(1, t.size() - 2));
  if (is_integer(t) || is_float(t)) return Expression::make<Kind::Literal>(Literal(Literal::Number{std::string(t)}));
  if (t.size() > 4 && istarts_with(t, "array")) {
    std::string_view inner = t.substr(5);
    while (!inner.empty() && (inner.front() == '[' || inner.front() == '(')) inner.remove_prefix(1);
    while (!inner.empty() && (inner.back() == ']' || inner.back() == ')')) inner.remove_suffix(1);
    std::vector<Expression> items;
    // An empty ARRAY[] stays empty rather than holding one empty string.
    if (!quorlane::base::trim_white_space(inner).empty()) {
      while (true) {
        const std::size_t comma = inner.find(',');
        items.push_back(Expression::string_literal(trim_chars(inner.substr(0, comma), " \t\r\n'")));
        if (comma == std::string_view::npos) break;
        inner.remove_prefix(comma + 1);
      }
    }
    return Expression::make<Kind::Function>(make_function("ARRAY", std::move(items)));
  }
  return Expression::identifier(t);
}

std::vector<Expression> table_property_to_eq(std::vector<std::pair<std::string, std::string>> pairs) {
  std::vector<Expression> out;
  out.reserve(pairs.size());
  for (auto& [key, value] : pairs)
    out.push_back(binary<Kind::Eq>(Expression::string_literal_owned(property_key_name(std::move(key))),
                                   property_value_expression(value)));
  return out;
}

namespace {

// The table engines whose rows are those written and read back as they are: elsewhere the engine
// names only where and how they are stored. Any other engine changes the rows (merges away
// duplicates, sums, discards) or reads them from another place.
constexpr std::string_view kStorageOnlyEngines[] = {"Memory", "MergeTree", "ReplicatedMergeTree", "Log",
                                                    "TinyLog", "StripeLog"};

std::string_view engine_name(const Expression& engine) {
  const Expression* named = &engine;
  if (const Anonymous* call = engine.get_if<Kind::Anonymous>()) named = &call->this_;
  const Identifier* id = named->get_if<Kind::Identifier>();
  return id ? std::string_view(id->name) : std::string_view();
}

}  // namespace

Result<void> rewrite_storage_clauses(CreateTable& table, DialectType source, DialectType target) {
  const ParserFeatures& to = parser_features(target);
  if (!parser_features(source).engine_table_options || to.engine_table_options || to.engine_clauses_after_engine_option)
    return {};
  for (const Expression& p : table.properties) {
    if (p.is(Kind::MergeTreeTTL)) return unexpected(Error::unsupported("TTL", dialect_name(target)));
    const EngineProperty* engine = p.get_if<Kind::EngineProperty>();
    if (!engine) continue;
    const std::string_view name = engine_name(engine->this_);
    if (std::ranges::none_of(kStorageOnlyEngines, [&](std::string_view e) { return e == name; }))
      return unexpected(Error::unsupported("ENGINE = " + std::string(name.empty() ? "?" : name), dialect_name(target)));
  }
  // The key, order, partitions, sample and settings of a storage engine shape only how the rows are kept.
  std::erase_if(table.properties, [](const Expression& p) {
    return p.is(Kind::EngineProperty) || p.is(Kind::OrderBy) || p.is(Kind::PrimaryKey) ||
           p.is(Kind::PartitionedByProperty) || p.is(Kind::SampleProperty) || p.is(Kind::SettingsProperty);
  });
  return {};
}

void rewrite_table_properties(CreateTable& table, DialectType target) {
  if (!table.with_properties.empty()) rewrite_text_properties(table, target);
  if (table.properties.empty()) return;
  switch (property_form(target)) {
    case PropertyForm::ArrayPairs: property_nodes_to_pairs(table); break;
    case PropertyForm::Dropped: table.properties.clear(); break;
    case PropertyForm::Pairs:
    case PropertyForm::StoredAs:
    case PropertyForm::Using:
      // STORED AS PARQUET rather than a quoted format; a text that is no format word stays quoted,
      // since written bare it would read back as something else or not at all.
      for (Expression& node : table.properties)
        if (FileFormatProperty* f = node.get_if<Kind::FileFormatProperty>(); f && f->this_)
          if (const CompactText* s = string_text(*f->this_); s && is_format_word(*s))
            f->this_ = Expression::identifier(*s);
      break;
  }
}

}  // namespace vernatic::dialects
