#include "sql/pipeline/passes.hpp"

#include <string>
#include <utility>

#include "sql/stack.hpp"

namespace vernatic {

#define QL_PENDING_PASS(ns, name)                                       \
  namespace ns {                                                        \
  Result<Expression> name(Expression statement) { return statement; } \
  }
#include "sql/pipeline/passes.def"
#undef QL_PENDING_PASS

namespace transforms {

Result<Expression> explode_to_unnest(Expression statement, DialectType) { return statement; }

Result<Expression> eliminate_distinct_on(Expression statement, DialectType, DialectType) { return statement; }

}  // namespace transforms

namespace dialects {

Result<Expression> run_walk_timestamptz_for_sqlite(Expression statement) {
  return maybe_grow([&] { return walk_rewrite_timestamptz_for_sqlite(std::move(statement)); });
}

Result<Expression> run_walk_date_functions_for_snowflake(Expression statement) {
  return maybe_grow([&] { return walk_rewrite_date_functions_for_snowflake(std::move(statement)); });
}

namespace {

bool is_one_of(DialectType d, std::initializer_list<DialectType> set) {
  for (DialectType x : set)
    if (x == d) return true;
  return false;
}

// T-SQL's SELECT ... INTO #t: the temporary marker is the leading "#".
void rewrite_tsql_select_into(Select& select, DialectType target) {
  if (!select.into) return;
  SelectInto& into = *select.into;
  std::string name;
  if (const auto* id = into.this_.get_if<Kind::Identifier>())
    name = id->name;
  else if (const auto* table = into.this_.get_if<Kind::Table>())
    name = table->name.name;
  const bool hashed = !name.empty() && name.front() == '#';
  std::size_t hashes = name.find_first_not_of('#');
  std::string bare = hashes == std::string::npos ? std::string() : name.substr(hashes);

  if (is_one_of(target, {DialectType::PostgreSQL, DialectType::Redshift}) && hashed && !into.temporary) {
    TableRef table;
    table.name.name = std::move(bare);
    into.this_ = Expression::make<Kind::Table>(std::move(table));
    into.temporary = true;
    into.unlogged = false;
  }
  // Snowflake and DuckDB targets become CREATE TEMPORARY TABLE ... AS once that statement's
  // record exists; until then the SELECT INTO is left as it was.
}

void rewrite_limit_offset(Select& select, DialectType target) {
  if (target == DialectType::Oracle) {
    if (select.limit) {
      Fetch fetch;
      fetch.direction = "FIRST";
      fetch.count = std::move(select.limit->this_);
      fetch.rows = true;
      select.fetch = std::move(fetch);
      select.limit.reset();
    }
    if (select.offset) select.offset->rows = true;
    return;
  }
  if (!is_one_of(target, {DialectType::TSQL, DialectType::Fabric}) && select.offset) select.offset->rows.reset();
}

// WITH t AS (VALUES ...) becomes WITH t AS (SELECT * FROM (VALUES ...) AS _values).
void wrap_cte_values(Select& select) {
  if (!select.with) return;
  for (Cte& cte : select.with->ctes) {
    if (!cte.this_.is(Kind::Values)) continue;
    Subquery sub;
    sub.this_ = std::move(cte.this_);
    Identifier alias;
    alias.name = "_values";
    sub.alias = std::move(alias);
    Select body;
    body.expressions.push_back(Expression::make<Kind::Star>());
    From from;
    from.expressions.push_back(Expression::make<Kind::Subquery>(std::move(sub)));
    body.from = std::move(from);
    cte.this_ = Expression::make<Kind::Select>(std::move(body));
  }
}

}  // namespace

Result<Expression> cross_dialect_rewrite_statement(Expression statement, DialectType source, DialectType target) {
  if (is_one_of(source, {DialectType::TSQL, DialectType::Fabric}))
    if (auto* select = statement.get_if<Kind::Select>()) rewrite_tsql_select_into(*select, target);

  if (target == DialectType::MySQL) {
    auto ordered = maybe_grow([&] { return maybe_grow_walk_apply_order_flag(std::move(statement)); });
    if (!ordered) return ordered;
    statement = std::move(*ordered);
  }

  if (auto* select = statement.get_if<Kind::Select>()) rewrite_limit_offset(*select, target);

  if (!is_one_of(target, {DialectType::Trino, DialectType::Presto, DialectType::Athena}))
    if (auto* select = statement.get_if<Kind::Select>()) wrap_cte_values(*select);

  return maybe_grow([&] { return maybe_grow_walk_cross_dialect_rewrite(std::move(statement)); });
}

Expression range_row_number_to_column(Expression item) {
  // The row_number window this looks for is built by the cross-dialect normaliser, whose
  // window records are not modelled yet: nothing can match, so the item stays as it is.
  return item;
}

}  // namespace dialects
}  // namespace vernatic
