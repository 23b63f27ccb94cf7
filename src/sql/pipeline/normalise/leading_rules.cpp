// Stage 1: the rules tried on every node before its kind is looked at.
#include <array>
#include <cstdint>
#include <string>

#include "sql/pipeline/normalise/date_formats.hpp"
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

// SET @x = ... in Spark and Databricks names the variable without its '@'s.
Outcome tsql_set_variables(Expression& node, const Pair& pair) {
  if (!pair.from(kTsqlFamily) || !pair.to(kSparkPair)) return Outcome::decline();
  SetStatement* set = node.get_if<Kind::SetStatement>();
  if (!set) return Outcome::decline();
  std::vector<std::optional<Expression>> names(set->items.size());
  bool any = false;
  for (std::size_t i = 0; i < set->items.size(); ++i) {
    const Expression& name = set->items[i].name;
    if (const Identifier* id = name.get_if<Kind::Identifier>(); id && !id->name.empty() && id->name.front() == '@')
      names[i] = ident_node(without_leading_ats(id->name));
    else if (const Parameter* p = name.get_if<Kind::Parameter>(); p && p->style == PlaceholderStyle::At && p->name)
      names[i] = ident_node(*p->name);
    any = any || names[i].has_value();
  }
  if (!any) return Outcome::decline();
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i]) set->items[i].name = std::move(*names[i]);
  return Outcome::done(std::move(node));
}

// Table hints are T-SQL's own.
Outcome drop_tsql_table_hints(Expression& node, const Pair& pair) {
  if (!pair.from(kTsqlFamily) || pair.to(kTsqlFamily)) return Outcome::decline();
  TableRef* t = node.get_if<Kind::Table>();
  if (!t || t->hints.empty()) return Outcome::decline();
  t->hints.clear();
  return Outcome::done(std::move(node));
}

// DuckDB has no SELECT AS STRUCT: the select list becomes one struct of its items.
Outcome bigquery_select_as_struct(Expression& node, const Pair& pair) {
  if (!pair.from(kBigQuery) || !pair.to(kDuckDB)) return Outcome::decline();
  Select* select = node.get_if<Kind::Select>();
  if (!select || !select->kind || *select->kind != "STRUCT") return Outcome::decline();
  Struct st;
  for (const Expression& e : select->expressions) {
    if (const Column* c = e.get_if<Kind::Column>())
      st.fields.emplace_back(c->name.name, e.clone());
    else if (const Alias* a = e.get_if<Kind::Alias>())
      st.fields.emplace_back(a->alias.name, a->this_.clone());
    else
      st.fields.emplace_back(std::nullopt, e.clone());
  }
  select->kind.reset();
  select->expressions.clear();
  select->expressions.push_back(Expression::make<Kind::Struct>(std::move(st)));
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

// ---- typed timestamp literals, as casts of their text to the target's zoneless timestamp

DataType custom(std::string_view name) { return custom_type(name); }

Outcome timestamp_literal(Expression& node, const Pair& pair) {
  if (pair.source == pair.target) return Outcome::decline();
  Literal* lit = node.get_if<Kind::Literal>();
  auto* ts = lit ? lit->get_if<Literal::Timestamp>() : nullptr;
  if (!ts) return Outcome::decline();
  std::string text = std::move(ts->_0);
  const bool from_bigquery = pair.from(kBigQuery);
  // Snowflake's zoneless spelling is asked for by these sources: the generic dialect, MySQL,
  // DuckDB, SQLite, Hive, Spark, Trino, Presto and every dialect after Redshift.
  static constexpr DialectSet kSnowflakeNtzSources =
      ~DialectSet::of(D::PostgreSQL, D::BigQuery, D::Snowflake, D::Redshift);
  std::optional<DataType> type;
  if (pair.to(kMySQL)) {
    if (from_bigquery) return Outcome::done(call("TIMESTAMP", args_of(Expression::string_literal_owned(std::move(text)))));
    type = custom("DATETIME");
  } else if (pair.to(DialectSet::of(D::BigQuery, D::StarRocks))) {
    type = custom("DATETIME");
  } else if (pair.to(kSparkPair) && !from_bigquery) {
    type = custom("TIMESTAMP_NTZ");
  } else if (pair.to(kTsqlFamily)) {
    type = custom("DATETIME2");
  } else if (pair.to(kClickHouse)) {
    DataType::Nullable n;
    n.inner = Box<DataType>(custom("DateTime"));
    type = DataType(std::move(n));
  } else if (pair.to(kDuckDB) && (from_bigquery || has_timezone_abbreviation(text))) {
    type = custom("TIMESTAMPTZ");
  } else if (pair.to(kSnowflake) && from_bigquery) {
    type = custom("TIMESTAMPTZ");
  } else if (pair.to(kSnowflake) && pair.from(kSnowflakeNtzSources)) {
    type = custom("TIMESTAMPNTZ");
  } else {
    type = timestamp_type();
  }
  return Outcome::done(cast_node(Expression::string_literal_owned(std::move(text)), std::move(*type)));
}

// ---- DELETE aliases and set-operation keywords

Outcome delete_alias_with_as(Expression& node, const Pair& pair) {
  Delete* d = node.get_if<Kind::Delete>();
  if (!d || !pair.to(kPostgresPair) || !d->alias || d->alias_explicit_as) return Outcome::decline();
  d->alias_explicit_as = true;
  return Outcome::done(std::move(node));
}

// The set operations share their flags' names; each kind has its own record.
template <typename F>
bool with_set_flags(Expression& node, F&& f) {
  if (Union* u = node.get_if<Kind::Union>()) return f(u->all, u->distinct), true;
  if (Intersect* i = node.get_if<Kind::Intersect>()) return f(i->all, i->distinct), true;
  if (Except* e = node.get_if<Kind::Except>()) return f(e->all, e->distinct), true;
  return false;
}

// BigQuery and ClickHouse want DISTINCT written out.
Outcome set_operation_distinct_written(Expression& node, const Pair& pair) {
  if (!pair.to(DialectSet::of(D::BigQuery, D::ClickHouse))) return Outcome::decline();
  bool fits = false;
  with_set_flags(node, [&](bool& all, bool& distinct) {
    fits = !all && !distinct;
    if (fits) distinct = true;
  });
  return fits ? Outcome::done(std::move(node)) : Outcome::decline();
}

Outcome set_operation_distinct_implied(Expression& node, const Pair& pair) {
  static constexpr DialectSet kTargets =
      DialectSet::of(D::PostgreSQL, D::MySQL, D::Snowflake, D::DuckDB, D::SQLite, D::Hive, D::Spark, D::Trino,
                     D::Presto, D::Redshift, D::TSQL, D::Oracle, D::Databricks, D::Athena, D::Teradata, D::Doris,
                     D::StarRocks, D::Drill);
  if (!pair.to(kTargets)) return Outcome::decline();
  return with_set_flags(node, [](bool&, bool& distinct) { distinct = false; }) ? Outcome::done(std::move(node))
                                                                              : Outcome::decline();
}

Outcome intersect_all_for_clickhouse(Expression& node, const Pair& pair) {
  Intersect* i = node.get_if<Kind::Intersect>();
  if (!i || !pair.to(kClickHouse) || !i->all) return Outcome::decline();
  i->all = false;
  return Outcome::done(std::move(node));
}

// ClickHouse's map constructor is spelled in lower case.
Outcome map_call_for_clickhouse(Expression& node, const Pair& pair) {
  Function* f = node.get_if<Kind::Function>();
  if (!f || !pair.to(kClickHouse) || f->args.empty() || !iequals(f->name, "MAP")) return Outcome::decline();
  f->name = "map";
  return Outcome::done(std::move(node));
}

// The generic dialect divides as floating point; these targets divide integers as integers.
Outcome generic_division(Expression& node, const Pair& pair) {
  static constexpr DialectSet kDoubleTargets =
      DialectSet::of(D::PostgreSQL, D::Redshift, D::Teradata, D::Materialize, D::RisingWave, D::Drill) | kTrinoFamily;
  BinaryOp* div = node.get_if<Kind::Div>();
  if (!div || !pair.from(DialectSet::of(D::Generic)) || !(pair.to(kDoubleTargets) || pair.to(kTsqlFamily)))
    return Outcome::decline();
  DataType type = pair.to(kTsqlFamily) ? DataType(DataType::Float{}) : DataType(DataType::Double{});
  div->left = cast_node(std::move(div->left), std::move(type));
  return Outcome::done(std::move(node));
}

// ClickHouse's Nullable(T) is plain T elsewhere.
Outcome clickhouse_nullable_cast(Expression& node, const Pair& pair) {
  Cast* c = node.get_if<Kind::Cast>();
  if (!c || !pair.from(kClickHouse) || pair.to(kClickHouse)) return Outcome::decline();
  const auto* named = c->to.get_if<DataType::Custom>();
  if (!named || named->name.size() < 9 || !iequals(std::string_view(named->name).substr(0, 9), "nullable(") ||
      named->name.back() != ')')
    return Outcome::decline();
  const std::string inner = named->name.substr(9, named->name.size() - 10);
  const std::string key = upper(inner);
  using DT = DataType;
  if (key == "INT" || key == "INT32" || key == "INTEGER")
    c->to = DT(DT::Int{});
  else if (key == "INT64" || key == "BIGINT")
    c->to = DT(DT::BigInt{});
  else if (key == "DATE")
    c->to = DT(DT::Date{});
  else if (key == "DOUBLE" || key == "FLOAT64")
    c->to = DT(DT::Double{});
  else if (key == "STRING")
    c->to = DT(DT::Text{});
  else if (key == "DATETIME" || key == "DATETIME64")
    c->to = DT(DT::Timestamp{});
  else
    c->to = custom_type(inner);
  return Outcome::done(std::move(node));
}

constexpr std::array kRules{
    &tsql_at_column,     &tsql_at_parameter,          &tsql_set_variables,        &drop_tsql_table_hints,     &bigquery_select_as_struct,
    &fold_boolean_test,
    &bigquery_subscript, &bigquery_length_for_duckdb, &unnest_alias_for_bigquery, &in_unnest,
    &timestamp_literal,  &delete_alias_with_as,       &set_operation_distinct_written,
    &set_operation_distinct_implied, &intersect_all_for_clickhouse, &map_call_for_clickhouse,
    &generic_division,   &clickhouse_nullable_cast,
};

}  // namespace

const std::span<const Rule> kLeadingRules{kRules.data(), kRules.size()};

}  // namespace vernatic::normalise
