// A plan in the forms the comparisons read alike, each rewrite keeping the rows:
// - a filter conjunct EXISTS (correlated by equalities), IN (subquery), NOT EXISTS, and NOT IN
//   where neither side holds NULL, as the semi- or anti-join it tests for;
// - a semi-join whose other side is one FROM item matched on its primary key as the inner join
//   (each row finds at most one partner);
// - a LEFT JOIN filtered on a right column that is NULL only for unmatched rows as the anti-join;
// - a LEFT JOIN whose WHERE rejects the rows without a partner, or whose left key is a NOT NULL
//   foreign key to the right item's primary key, as the inner join;
// - a WHERE conjunct on the kept side of a LEFT JOIN below the join, and an ON conjunct on the
//   other side on that side;
// - a filter over a derived table's columns as the filter over what they compute, down to the
//   first node it does not pass unchanged (an aggregate, a window, a limit, DISTINCT ON);
// - a scalar subquery of one aggregate per row of a FROM item its primary key tells apart as the
//   LEFT JOIN grouped by that key, where the aggregate gives over no rows what it gives over a
//   padded one;
// - OFFSET 0 as no offset, x = ANY(ARRAY[...]) in a filter as x IN (...), and GREATEST and
//   LEAST of two values as their CASE where NULLs cannot tell them apart;
// - numbers compared by their value and arithmetic with 0 or 1 as its operand where the engine
//   returns it alike (number_values.hpp).
// A node the rewrite cannot rebuild keeps its form.
#pragma once

#include "engine/common/sql_dialect.hpp"
#include "engine/planner/plan/plan.hpp"
#include "engine/schema/model.hpp"

namespace quorlane::equivalence {

// Decide reads a join to an item none of whose columns is read as the filter it makes, and the
// keys of INTERSECT and EXCEPT that are never NULL as plain ones, and a UNION ALL of branches no row
// passes twice as one SELECT of their ORed filters (the forms that decide); AsWritten keeps them as
// the text wrote them, the form a difference is told in. `retold`, if given, says
// whether a rewrite that AsWritten keeps was made; `counted_set_operations`, how many INTERSECT ALL
// and EXCEPT ALL over rows that can repeat the plan holds, which their semi- or anti-joins do not
// compute.
enum class JoinReading { Decide, AsWritten };
planner::PlanPtr standard_forms(const planner::PlanPtr& plan, const schema::SchemaDefinition& schema,
                                SqlDialect dialect, JoinReading joins = JoinReading::Decide,
                                bool* retold = nullptr, std::size_t* counted_set_operations = nullptr);

}  // namespace quorlane::equivalence
