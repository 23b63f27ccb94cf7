// The MySQL per-node transform: other dialects' calls, casts, aggregates and operators in the
// forms MySQL takes, and the text normalisers its rules share. It never fails.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"
#include "sql/error.hpp"
#include "sql/pipeline/transforms/integer_division.hpp"

namespace vernatic::mysql {

Result<Expression> transform_expr(Expression node);
// The kinds transform_expr may change; every other node comes back as it is.
bool transform_acts_on(Kind k) noexcept;
// Whether transform_expr would give `node` back exactly as it is (false where it cannot tell).
bool transform_keeps(const Expression& node) noexcept;
// The kinds whose keep test reads only whether an operand is a JSON arrow: the comparisons and
// NOT (IN reads its query's row limit too).
bool kept_without_json_arrows(Kind k) noexcept;
Expression transform_function(Function call);
Result<Expression> transform_cast(Cast cast);

// An extraction written with -> or ->>, in parentheses: MySQL binds the arrow looser than a
// comparison next to it.
Expression parenthesize_arrow_json(Expression e);
Expression empty_string_literal();

// A path in another dialect's notation ('a.b', '[0].a', '["k"]') as a MySQL path ('$.a.b').
std::string normalize_json_path(std::string_view path);
std::string json_path_brackets_to_dots(std::string_view path);
// MySQL's hexadecimal literals for targets that read X'..' as bytes or bits: a number in
// arithmetic, elsewhere the text of its bytes when they are printable text.
Result<Expression> walk_hex_literals(Expression statement);
// T-SQL's binary constants where a number is read (arithmetic, NCHAR and CHAR, a cast to an
// integer, a value stored into an integer column of a table `created` knows): the number their
// bytes are.
Result<Expression> walk_binary_constants_as_numbers(Expression statement, transforms::CreatedTables created);
// T-SQL's numbers written with a fraction where a call reads an INT (a count, a position, a code), cut
// toward zero as T-SQL converts them: CHAR(255.9) is CHAR(255); the targets round such a number or refuse it.
Result<Expression> walk_integer_argument_fractions(Expression statement);
// Other dialects' hexadecimal numbers (0xFF) as decimal numbers for MySQL's family, which keeps
// its own 0x.. spelling and would read it as bytes.
// `changed`, when given, is cleared when the statement holds nothing to rewrite.
Result<Expression> walk_hex_numbers_as_decimal(Expression statement, bool* changed = nullptr);
// Whether `node` is such a number: the walk's first search, of literals only.
bool is_hex_number(const Expression& node);

// %H:%i:%s and %H:%i:%S written as MySQL's shorthand %T.
std::string normalize_time_format(std::string_view format);

// DATE_TRUNC(unit, x) in MySQL's date calls, for the targets of its family that have no
// DATE_TRUNC; nothing for a unit with no such form, which is then refused. The week is written
// through STR_TO_DATE's week codes where the target's STR_TO_DATE reads them.
std::optional<Expression> date_trunc_in_date_calls(std::vector<Expression>& args, DialectType target);

}  // namespace vernatic::mysql

namespace vernatic {
std::size_t count_leading_ascii_digits(std::string_view s);
}
