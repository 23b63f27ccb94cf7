// Stage 1: the rules tried on every node before its kind is looked at.
#include <array>
#include <cstdint>
#include <string>

#include "sql/pipeline/normalise/frame.hpp"
#include "sql/pipeline/normalise/nodes.hpp"
#include "sql/pipeline/normalise/readers.hpp"

namespace vernatic::normalise {
namespace {

using namespace sets;

std::string without_leading_ats(std::string_view name) {
  while (!name.empty() && name.front() == '@') name.remove_prefix(1);
  return std::string(name);
}

Expression dollar_brace_parameter(std::optional<std::string> name, std::optional<std::uint32_t> index, bool quoted,
                                  bool string_quoted) {
  Parameter p;
  p.name = std::move(name);
  p.index = index;
  p.style = PlaceholderStyle::DollarBrace;
  p.quoted = quoted;
  p.string_quoted = string_quoted;
  return Expression::make<Kind::Parameter>(std::move(p));
}

// T-SQL @variables become ${variables} in the Hive family.
Outcome tsql_at_column(Expression& node, const Pair& pair) {
  if (!pair.from(kTsqlFamily) || !pair.to(kHiveFamily)) return Outcome::decline();
  const Column* c = node.get_if<Kind::Column>();
  if (!c || c->table || c->name.name.empty() || c->name.name.front() != '@') return Outcome::decline();
  return Outcome::done(dollar_brace_parameter(without_leading_ats(c->name.name), std::nullopt, false, false));
}

Outcome tsql_at_parameter(Expression& node, const Pair& pair) {
  if (!pair.from(kTsqlFamily) || !pair.to(kHiveFamily)) return Outcome::decline();
  Parameter* p = node.get_if<Kind::Parameter>();
  if (!p || p->style != PlaceholderStyle::At || !p->name) return Outcome::decline();
  return Outcome::done(dollar_brace_parameter(std::move(p->name), p->index, p->quoted, p->string_quoted));
}

// Table hints are T-SQL's own.
Outcome drop_tsql_table_hints(Expression& node, const Pair& pair) {
  if (!pair.from(kTsqlFamily) || pair.to(kTsqlFamily)) return Outcome::decline();
  TableRef* t = node.get_if<Kind::Table>();
  if (!t || t->hints.empty()) return Outcome::decline();
  t->hints.clear();
  return Outcome::done(std::move(node));
}

// Snowflake refuses IS [NOT] TRUE / FALSE over a constant; the constant is folded.
Outcome fold_boolean_test(Expression& node, const Pair& pair) {
  if (!pair.to(kSnowflake) || (!node.is(Kind::IsTrue) && !node.is(Kind::IsFalse))) return Outcome::decline();
  const IsTrueFalse& test = *node.get_as<IsTrueFalse>();
  const BooleanLiteral* b = test.this_.get_if<Kind::Boolean>();
  if (!b) return Outcome::decline();
  const bool wants = node.is(Kind::IsTrue) != test.not_;
  return Outcome::done(bool_node(b->value == wants));
}

// BigQuery's OFFSET/ORDINAL subscripts, and bare numbers (from 0), for targets whose arrays count
// from 1 or from 0.
Outcome bigquery_subscript(Expression& node, const Pair& pair) {
  static constexpr DialectSet kFromOne = DialectSet::of(D::PostgreSQL, D::DuckDB) | kTrinoFamily;
  static constexpr DialectSet kFromZero = DialectSet::of(D::Snowflake) | kSparkPair;
  if (!pair.from(kBigQuery) || !(pair.to(kFromOne) || pair.to(kFromZero))) return Outcome::decline();
  Subscript* s = node.get_if<Kind::Subscript>();
  if (!s) return Outcome::decline();
  bool ordinal = false;
  bool safe = false;
  Expression index;
  if (Function* f = s->index.get_if<Kind::Function>(); f && f->args.size() == 1) {
    const std::string name = upper_name(f->name);
    if (name == "OFFSET" || name == "SAFE_OFFSET")
      ordinal = false;
    else if (name == "ORDINAL" || name == "SAFE_ORDINAL")
      ordinal = true;
    else
      return Outcome::decline();
    safe = name.starts_with("SAFE_");
    index = std::move(f->args[0]);
  } else if (number_text(s->index)) {
    index = std::move(s->index);
  } else {
    return Outcome::decline();
  }
  const int shift = (pair.to(kFromOne) ? 1 : 0) - (ordinal ? 1 : 0);
  if (shift != 0) {
    const std::string* text = number_text(index);
    std::optional<std::int64_t> v = text ? parse_i64(*text) : std::nullopt;
    if (v && !(shift > 0 && *v == INT64_MAX) && !(shift < 0 && *v == INT64_MIN))
      index = int_lit(*v + shift);
    else if (shift > 0)
      index = binary<Kind::Add>(std::move(index), int_lit(1));
    else
      index = binary<Kind::Sub>(std::move(index), int_lit(1));
  }
  if (safe && pair.to(kTrinoFamily)) return Outcome::done(call("ELEMENT_AT", args_of(std::move(s->this_), std::move(index))));
  s->index = std::move(index);
  return Outcome::done(std::move(node));
}

// BigQuery's LENGTH counts bytes of BYTES and characters of STRING; DuckDB decides by the type.
Outcome bigquery_length_for_duckdb(Expression& node, const Pair& pair) {
  if (!pair.from(kBigQuery) || !pair.to(kDuckDB)) return Outcome::decline();
  UnaryFunc* len = node.get_if<Kind::Length>();
  if (!len) return Outcome::decline();
  Expression x = std::move(len->this_);
  Expression bytes = call("OCTET_LENGTH", args_of(cast_node(x.clone(), DataType(DataType::VarBinary{}))));
  UnaryFunc text_len;
  text_len.this_ = cast_node(x.clone(), DataType(DataType::Text{}));
  return Outcome::done(case_node(call("TYPEOF", args_of(std::move(x))), when_of(str_lit("BLOB"), std::move(bytes)),
                                 Expression::make<Kind::Length>(std::move(text_len))));
}

// BigQuery names an UNNEST by a table alias only: the first column alias becomes that alias.
Outcome unnest_alias_for_bigquery(Expression& node, const Pair& pair) {
  if (pair.from(kBigQuery) || !pair.to(kBigQuery)) return Outcome::decline();
  Alias* a = node.get_if<Kind::Alias>();
  if (!a || !a->this_.is(Kind::Unnest)) return Outcome::decline();
  if (a->column_aliases.empty()) return Outcome::done(std::move(a->this_));
  a->alias = std::move(a->column_aliases.front());
  a->column_aliases.clear();
  return Outcome::done(std::move(node));
}

// x IN UNNEST(arr) as a subquery over the array.
Outcome in_unnest(Expression& node, const Pair& pair) {
  if (!pair.from(kBigQuery) || pair.to(kBigQuery)) return Outcome::decline();
  In* in = node.get_if<Kind::In>();
  if (!in || !in->unnest) return Outcome::decline();
  Expression arr = std::move(*in->unnest);
  Expression element;
  if (pair.to(kHiveFamily)) {
    element = call("EXPLODE", args_of(std::move(arr)));
  } else {
    UnnestFunc u;
    u.this_ = std::move(arr);
    element = Expression::make<Kind::Unnest>(std::move(u));
  }
  Select select;
  select.expressions.push_back(std::move(element));
  In out;
  out.this_ = std::move(in->this_);
  out.query = Expression::make<Kind::Select>(std::move(select));
  out.not_ = in->not_;
  out.global = in->global;
  return Outcome::done(Expression::make<Kind::In>(std::move(out)));
}

constexpr std::array kRules{
    &tsql_at_column,     &tsql_at_parameter,          &drop_tsql_table_hints,     &fold_boolean_test,
    &bigquery_subscript, &bigquery_length_for_duckdb, &unnest_alias_for_bigquery, &in_unnest,
};

}  // namespace

const std::span<const Rule> kLeadingRules{kRules.data(), kRules.size()};

}  // namespace vernatic::normalise
