// Integer division made explicit where the source's `/` and the target's differ on integers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"
#include "sql/error.hpp"

namespace vernatic::transforms {

// An operand whose integer type the SQL text shows: an integer literal, a cast to an integer
// type, a call whose result is whole (COUNT, LENGTH, a SUM or MAX of such operands), a CASE or
// COALESCE choosing among them, arithmetic (but `/`) over them, a window of such a call or a
// scalar subquery of such a value.
bool is_known_integer(const Expression& e);
// a / b as the integer division node when both operands are known integers; the target's writer
// spells it (`//`, DIV). Anything else keeps its `/`, which on such a target may not truncate.
Expression truncating_division(Expression node);
// The whole-number columns (lower-cased) of a table that the text created before the statement;
// nothing for a table it did not create.
using CreatedColumns = const std::vector<std::string>* (*)(std::string_view table);
// Each column of such a table in its order, with the bytes of its integer type (0 for another type).
using CreatedWidths = const std::vector<std::pair<std::string, std::uint8_t>>* (*)(std::string_view table);
// The whole columns of the tables the text created, those of them of 64 bits or more, and the
// width of each column's integer type.
struct CreatedTables {
  CreatedColumns whole = nullptr;
  CreatedColumns wide = nullptr;
  CreatedWidths widths = nullptr;
  CreatedColumns decimal = nullptr;
};
// Every such division of the statement; a column is known whole where a derived table, a named
// query or a table `created` knows shows it whole, in a query and in a change's own clauses. A SUM
// of a 64-bit integer is whole unless the source sums those to an exact number.
Result<Expression> walk_truncating_division(Expression statement, DialectType source, CreatedTables created = {});
// From a source that stores a whole value of a DECIMAL column as an integer (SQLite): a quotient
// of such a column's value is the whole quotient on the rows where each column it reads is whole
// (or NULL), the exact one elsewhere; one whose value the row's columns do not tell is refused.
Result<Expression> walk_decimal_whole_division(Expression statement, DialectType source, DialectType target,
                                               CreatedTables created);
// From a dialect whose `/` truncates on integers: a call on the way to a quotient's type that the
// two dialects type apart (result_types.def) cast to the source's type.
Result<Expression> walk_call_result_types(Expression statement, DialectType source, DialectType target,
                                          CreatedTables created);
// a / b where an operand is a SUM of a 64-bit integer, between truncating dialects of which one
// sums those to an exact number: from it, the dividend cast to a double; into it, where both
// operands are whole, each such SUM cast to BIGINT.
Result<Expression> walk_wide_sum_division(Expression statement, DialectType source, CreatedTables created);
// A quotient of a date difference as the source wrote it, its dividend cast to a double, for a
// source whose `/` keeps the fraction and a target whose `/` cuts it. It runs before the
// normaliser, whose rewrites build quotients of day counts meant for the target's `/`, which the
// exact division after it cannot tell from the source's.
Result<Expression> walk_exact_date_difference_division(Expression statement);
// AVG(x) of a known integer as CAST(AVG(x) AS BIGINT), for a source whose AVG of integers is
// an integer with the fraction cut, as its casts cut one.
Result<Expression> walk_integer_average(Expression statement, DialectType source, CreatedTables created);
// From T-SQL, whose + adds a text to a whole number: a join of a whole number (a declared integer
// column, arithmetic) with a text cast or another whole number as that sum, the text converted.
Result<Expression> walk_number_sums_of_text(Expression statement, DialectType source, CreatedTables created);
// Into T-SQL: a whole number joined to a text, cast to text, where the T-SQL writer would not.
Result<Expression> walk_numbers_joined_as_text(Expression statement, DialectType source, CreatedTables created);
// AVG(x) of a known integer as AVG(CAST(x AS DOUBLE)), for a source whose AVG keeps the fraction
// and a target whose AVG of integers cuts it.
Result<Expression> walk_fractional_average(Expression statement, DialectType source, CreatedTables created);
// a / b with its dividend cast, for a target whose `/` truncates where the source's keeps the
// fraction: to a double where both operands are known integers, else unless an operand shows
// a fraction already.
Expression exact_division(Expression node, DialectType target);
Result<Expression> walk_exact_division(Expression statement, DialectType target);
// a / b with its dividend cast to a double where an operand is a cast to DECIMAL or a DECIMAL column
// of a table `created` knows, for a target whose DECIMAL keeps an integer whole (so that its
// quotient truncates) and a source whose does not.
Expression decimal_cast_division(Expression node);
Result<Expression> walk_decimal_cast_division(Expression statement, DialectType source, CreatedTables created);

}  // namespace vernatic::transforms
