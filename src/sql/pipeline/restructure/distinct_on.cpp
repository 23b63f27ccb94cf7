// DISTINCT ON for targets without it: the first row of each key group, numbered by ROW_NUMBER in a
// derived table. The window's order follows the input's ORDER BY, with NULLs placed as the source
// placed them, in whatever form the target reads.
#include <optional>
#include <utility>

#include "sql/dialect_semantics.hpp"
#include "sql/dialects/generator_config.hpp"
#include "sql/pipeline/kit/null_placement.hpp"
#include "sql/pipeline/kit/passes.hpp"
#include "sql/pipeline/restructure/build.hpp"
#include "sql/pipeline/restructure/restructure.hpp"

namespace vernatic::transforms {
namespace {

using namespace restructure;

enum class NullOrderingMode : std::uint8_t {
  Keep,       // the target reads DISTINCT ON itself
  AsWritten,  // the target places NULLs as the source does
  NullsClause,  // keys get the source's placement as NULLS FIRST or LAST where the target's differs
  CaseKey,    // such keys get a leading CASE WHEN key IS NULL THEN 1 ELSE 0 END, the target having no NULLS clause
};

// One row per target (and, for StarRocks, per source); the first matching row wins, no row means
// NullsClause.
struct ModeRow {
  DialectType target;
  std::optional<DialectType> source;
  NullOrderingMode mode;
};

using T = DialectType;
using M = NullOrderingMode;
constexpr ModeRow kModes[] = {
    {T::PostgreSQL, std::nullopt, M::Keep},    {T::DuckDB, std::nullopt, M::Keep},
    {T::MySQL, std::nullopt, M::CaseKey},      {T::TSQL, std::nullopt, M::CaseKey},
    {T::SingleStore, std::nullopt, M::CaseKey}, {T::Fabric, std::nullopt, M::CaseKey},
    {T::Snowflake, std::nullopt, M::AsWritten}, {T::Redshift, std::nullopt, M::AsWritten},
    {T::Oracle, std::nullopt, M::AsWritten},   {T::StarRocks, T::Redshift, M::CaseKey},
    {T::StarRocks, std::nullopt, M::AsWritten},
};

NullOrderingMode mode_for(DialectType target, DialectType source) {
  for (const ModeRow& row : kModes)
    if (row.target == target && (!row.source || *row.source == source)) return row.mode;
  return M::NullsClause;
}

// What the rebuilt ORDER BY lists need: the mode, and where the source and the target put NULLs
// by default.
struct Placing {
  NullOrderingMode mode;
  NullOrdering source;
  NullOrdering target;
};

// CASE WHEN e IS NULL THEN 1 ELSE 0 END
Expression null_first_key(const Expression& e) {
  IsNull test;
  test.this_ = comparison_operand(e.clone());
  Case c;
  c.whens.emplace_back(Expression::make<Kind::IsNull>(std::move(test)), number("1"));
  c.else_ = number("0");
  return Expression::make<Kind::Case>(std::move(c));
}

std::vector<Ordered> with_source_nulls(const std::vector<Ordered>& items, const Placing& p,
                                      const std::vector<Expression>* partition = nullptr);

std::vector<Ordered> window_order(const Select& s, const std::vector<Expression>& keys, const Placing& p) {
  std::vector<Ordered> out;
  if (!s.order_by) {
    for (const Expression& key : keys) {
      Ordered o;
      o.this_ = key.clone();
      out.push_back(std::move(o));
    }
    return out;
  }
  return with_source_nulls(s.order_by->expressions, p, &keys);
}

// The order items with NULLs placed where the source placed them (its default for a key that
// says nothing), in whatever form the target reads. A partition key is one value in its window.
std::vector<Ordered> with_source_nulls(const std::vector<Ordered>& items, const Placing& p,
                                      const std::vector<Expression>* partition) {
  std::vector<Ordered> out;
  for (const Ordered& item : items) {
    Ordered copy = clone(item);
    bool in_partition = false;
    if (partition)
      for (const Expression& key : *partition) in_partition = in_partition || key == item.this_;
    if (p.mode == M::AsWritten || in_partition) {
      out.push_back(std::move(copy));
      continue;
    }
    const bool first = item.nulls_first.value_or(nulls_first_by_default(p.source, item.desc));
    const bool differs = first != nulls_first_by_default(p.target, item.desc);
    if (p.mode == M::NullsClause) {
      if (differs) copy.nulls_first = first;
    } else {
      // A 1 for NULL sorts NULLs first descending and last ascending.
      if (differs) {
        Ordered extra;
        extra.this_ = null_first_key(item.this_);
        extra.desc = first;
        out.push_back(std::move(extra));
      }
      copy.nulls_first.reset();
    }
    out.push_back(std::move(copy));
  }
  return out;
}

// How many ORDER BY items decide the order of the result: the keys' count when the ORDER BY
// starts with the keys (in any order), every item otherwise.
std::size_t order_keys(const Select& s, const std::vector<Expression>& keys) {
  if (!s.order_by) return 0;
  const std::vector<Ordered>& items = s.order_by->expressions;
  if (items.size() < keys.size()) return items.size();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    bool found = false;
    for (const Expression& key : keys) found = found || items[i].this_ == key;
    if (!found) return items.size();
  }
  return keys.size();
}

}  // namespace

Result<Expression> eliminate_distinct_on(Expression statement, DialectType target, DialectType source) {
  const Placing placing{mode_for(target, source), dialect_semantics(source).null_ordering,
                        dialect_semantics(target).null_ordering};
  if (placing.mode == M::Keep) return statement;
  Select* select = statement.get_if<Kind::Select>();
  if (select && select->distinct_on) {
    // The derived table's outer query cannot name what a star brings, nor leave out the row number.
    for (const Expression& item : select->expressions)
      if (item.is(Kind::Star)) return unexpected(not_rebuilt("DISTINCT ON over a select list with *"));
    // A key by position names its select item; in the window a number would be a constant.
    const auto by_item = [&](Expression& key) {
      if (const Expression* item = dialects::positional_item(key, select->expressions)) key = item->clone();
    };
    for (Expression& key : *select->distinct_on) by_item(key);
    if (select->order_by)
      for (Ordered& o : select->order_by->expressions) by_item(o.this_);
    const std::size_t carried = order_keys(*select, *select->distinct_on);
    std::vector<Expression> keys = std::move(*select->distinct_on);
    select->distinct_on.reset();
    if (!keys.empty()) {
      WindowFunction window;
      window.this_ = Expression::make<Kind::RowNumber>();
      window.over.order_by = window_order(*select, keys, placing);
      window.over.partition_by = std::move(keys);

      name_derived_values(select->expressions);
      std::vector<Expression> inner, outer;
      for (Expression& item : select->expressions) {
        outer.push_back(outer_column(item));
        if (const Column* c = item.get_if<Kind::Column>()) {
          Identifier name = c->name;
          inner.push_back(alias(std::move(item), std::move(name)));
        } else {
          inner.push_back(std::move(item));
        }
      }
      inner.push_back(alias(Expression::make<Kind::WindowFunction>(std::move(window)), "_row_number"));
      select->expressions = std::move(inner);
      select->distinct = false;

      Select result;
      result.expressions = std::move(outer);
      // One row is left per key, so ORDER BY items past the keys order nothing more.
      if (move_order_outward(*select, result, carried, false) == OrderMove::Refused)
        return unexpected(not_rebuilt("DISTINCT ON under a row limit ordered by a value it does not select"));
      // The result is ordered as the window picked its rows.
      if (result.order_by) result.order_by->expressions = with_source_nulls(result.order_by->expressions, placing);
      result.from = from_of(subquery(std::move(statement), make_identifier("_t")));
      result.where_clause = where_of(binary<Kind::Eq>(column("_row_number"), number("1")));
      statement = Expression::make<Kind::Select>(std::move(result));
    }
  }
  // Only the top query is rebuilt; a DISTINCT ON below it would reach a target that cannot read it.
  if (any_query(statement, [](const Select& s) { return s.distinct_on.has_value(); }))
    return unexpected(not_rebuilt("DISTINCT ON"));
  return statement;
}

}  // namespace vernatic::transforms
