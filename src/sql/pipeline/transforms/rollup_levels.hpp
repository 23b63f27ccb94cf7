// ROLLUP where the target limits or lacks it.
#pragma once

#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"
#include "sql/error.hpp"

namespace vernatic::transforms {

// A rolled-up query's ORDER BY and row limits on a derived table around it, for targets that
// refuse ROLLUP beside ORDER BY. A key the derived table cannot name is refused.
Result<Expression> walk_rollup_order_outside(Expression statement, DialectType target);
// ROLLUP of plain keys as UNION ALL of its grouping levels, the keys rolled up at a level NULL
// and GROUPING a constant (where the target has ROLLUP, only beside a GROUPING it lacks); CUBE, GROUPING SETS, HAVING over rolled-up keys and an ordering by
// what the query does not return are refused.
Result<Expression> walk_rollup_as_union(Expression statement, DialectType target);
// Whether the target lacks ROLLUP, or GROUPING (whose queries the walk above rebuilds: a ROLLUP
// beside GROUPING as its levels, and GROUPING of a plain GROUP BY's keys as 0).
bool builds_grouping_levels(DialectType target);
// Whether the query's GROUP BY names ROLLUP, CUBE or GROUPING SETS (as a node or a call), or the
// query groups and reads GROUPING: the SELECTs the two walks above rebuild or refuse.
bool groups_with_extension(const Select& s);

}  // namespace vernatic::transforms
