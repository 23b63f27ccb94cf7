// The SQLite per-node transform: node kinds SQLite lacks written in its forms (typed date
// literals as strings, real division, ILIKE on lower-cased operands, dates through STRFTIME,
// DATE and JULIANDAY, other dialects' functions under SQLite's names). It never fails.
#pragma once

#include <optional>
#include <string_view>

#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"
#include "sql/error.hpp"
#include "sql/pipeline/kit/walk_watch.hpp"

namespace vernatic::sqlite {

Result<Expression> transform_expr(Expression node);
// The node as SQLite reads it, for a target that reads it otherwise; the rest as transform_expr.
Result<Expression> read_expr(Expression node);
// The kinds transform_expr may change; every other node comes back as it is.
bool transform_acts_on(Kind k) noexcept;
// Whether transform_expr would hand `node` back exactly as it is, decided without calling it.
bool transform_keeps(const Expression& node) noexcept;
Expression transform_function(Function call);

// A date-part argument (a word, a string, an unqualified column) as its field, when known.
std::optional<DateTimeField> parse_date_part(const Expression& part);
Expression transform_extract(ExtractFunc extract);
Expression transform_date_trunc(DateTruncFunc trunc);
Expression strftime_call(std::string_view format, Expression date);

// a / b with a made REAL, unless either side already is: for sources whose division is exact,
// since SQLite divides integers as integers. Not part of the node transform, which cannot tell
// the source from the target: for SQLite's own division it would change the result.
Expression real_division(Expression node);
// CAST(x AS STRING) as CAST(x AS TEXT), for the same sources, whose STRING is text: SQLite gives
// a type named STRING numeric affinity, so '10' would read as 10. The pass runs both.
Expression string_cast_as_text(Expression node);
// `changed` is false when no division or cast needed the rewrite.
Result<Expression> walk_real_division(Expression statement, bool& changed, WalkWatch* watch = nullptr);
// Whether walk_real_division rewrites `node`: a division of operands not real yet, or a cast to
// STRING.
bool needs_real_division(const Expression& node);
// CAST(x AS DATE) as DATE(x), for every source but SQLite itself: SQLite gives a type named DATE
// numeric affinity, so CAST('2024-06-30' AS DATE) is 2024, while DATE() reads the date texts
// other engines cast.
Expression date_cast_as_function(Expression node);
Result<Expression> walk_date_casts(Expression statement, bool& changed);
// Whether walk_date_casts rewrites `node`.
bool rewrites_date_cast(const Expression& node);
// Whether walk_date_casts rewrites or refuses `node` (a cast to a zoned timestamp).
bool acts_on_date_cast(const Expression& node);
// In a query over several sources, a bare ORDER BY name of an unaliased projected column as
// that column (qualified), and of another aliased projection as its position: SQLite reads the
// bare name as a source column, which a join can make ambiguous.
// CAST(x AS INTEGER) as CAST(ROUND(x) AS INTEGER), for sources whose integer casts round:
// SQLite's truncates. Literals and casts are left as they are.
Expression rounding_integer_cast(Expression node);
Result<Expression> walk_rounding_integer_casts(Expression statement);
// A JSON boolean taken out as text (CAST(d ->> p AS TEXT)) as the word, not SQLite's 1 or 0.
Result<Expression> walk_json_boolean_texts(Expression statement);
Expression order_by_output_name(Expression node);

// ---- Arrays and maps (sqlite_arrays.cpp)
// Arrays as JSON arrays, maps as JSON objects, their lengths, membership tests and lookups
// through the JSON functions, UNNEST and lateral views of EXPLODE over json_each and
// GENERATE_SERIES as a recursive CTE, for sources that have them; what has no SQLite form is
// refused. A subscript counts from the source's first position: 0 for one walk, 1 for the other.
Result<Expression> walk_arrays_from_zero(Expression statement, bool& changed);
Result<Expression> walk_arrays_from_one(Expression statement, bool& changed);
// Whether the walks above could change `node`: their first search of a statement, with no false
// negatives. The kinds it accepts are listed with the walks' rows in passes.def.
bool may_change_arrays(const Expression& node);
// A LATERAL subquery of one row (LIMIT 1) and one column as the correlated scalar subquery in the
// place of its column, with EXISTS of it keeping the join's dropped rows out. Any other LATERAL
// subquery is refused with `refuse_others` (SQLite reads none), else kept as written (MySQL reads
// it, MariaDB does not).
Result<Expression> walk_lateral_rows_as_scalars(Expression statement, DialectType target, bool refuse_others);
// `changed` is false when the walk rewrote no key. `found` says a node renames_an_order_key
// accepts is known to be there, which spares the walk its first search.
Result<Expression> walk_order_by_output_names(Expression statement, bool& changed, bool found = false);
// Whether order_by_output_name rewrites one of the keys of `node`: the walk's first search (a
// SELECT only, as its row in passes.def says).
bool renames_an_order_key(const Expression& node);

// Forms of other dialects' calls and clauses SQLite lacks: LPAD, STRTOK, GET_PATH, rounding to
// places, AT TIME ZONE 'UTC', ORDER BY or LIMIT after a parenthesised query. Not part of the node
// transform, which also reads SQLite as a source: there LPAD is a function the application
// added, and the forms would reach other targets.
Result<Expression> other_dialect_form(Expression node);
// `changed`, when given, is cleared when the statement holds nothing to rewrite.
Result<Expression> walk_other_dialect_forms(Expression statement, bool* changed = nullptr);
// Whether other_dialect_form could answer `node` with another: the walk's first search; its kinds
// are listed with the walk's row in passes.def.
bool may_take_other_dialect_form(const Expression& node);
// A query in parentheses with ORDER BY, LIMIT or OFFSET after them, which SQLite does not read,
// as a query over that one as a derived table.
Expression outer_modifiers_on_select(Expression node);
// CAST(GET_PATH(v, 'a.b') AS type) as the cast of the scalar the path holds (a string without its
// quotes), before the node transform makes the path a JSON arrow, after which the cast could
// not be told from a cast of JSON text.
Expression variant_path_cast(Expression node);
Result<Expression> walk_variant_path_casts(Expression statement);

}  // namespace vernatic::sqlite
