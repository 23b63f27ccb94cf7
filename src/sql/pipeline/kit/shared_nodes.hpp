// The small readers and builders that more than one part of the pipeline uses: a part that
// needs one of another part's nodes builds it here, where both reach it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "sql/ast/aggregate_scope.hpp"
#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"
#include "sql/error.hpp"
#include "sql/pipeline/kit/rule_frame.hpp"

namespace vernatic::normalise {

// A RegexpLike node: `x` matches `pattern`, with the flags when given.
Expression regexp_like_of(Expression x, Expression pattern, std::optional<Expression> flags);

// Which texts a number test lets through: any number (sign, digits, point, exponent), a whole
// number alone (sign and digits), or a number without an exponent (sign, digits, point).
enum class NumberGrammar : std::uint8_t { Number, Integer, Fraction };

// The regular expression of the texts a grammar lets through.
std::string_view number_text_pattern(NumberGrammar grammar);

// A test that `x`, read as text, is a number the target's CAST reads, in the target's
// `number_text_test` form; nothing where it has none. `x` is read, not taken. A pattern is spelt as
// `spelt_in` reads it, for a step that runs before the source's patterns are respelt for the target.
std::optional<Expression> number_text_test(const Expression& x, DialectType target,
                                           NumberGrammar grammar = NumberGrammar::Number);
std::optional<Expression> number_text_test(const Expression& x, DialectType target, NumberGrammar grammar,
                                           DialectType spelt_in);

// `x` cast to TEXT, unless it is such a cast already.
Expression text_of(Expression x);

// The value SQLite's time calls read in a text they are given: 'now' is the current time, and a
// time of day alone (HH:MM, HH:MM:SS, HH:MM:SS.fff, or such a text cast to text) one on
// 2000-01-01. Nothing for any other value.
std::optional<Expression> sqlite_time_text_value(const Expression& value);

// A test, as the query runs, that the value `x` is a text and not a number, in the target's
// `text_value_test` form; nothing where it has none. `x` is read, not taken.
std::optional<Expression> text_value_test(const Expression& x, DialectType target);

// Whether the text shows `e` to be text: a string, a cast to a text type, a concatenation, a
// choice among strings (a column's type is not in the text).
bool shows_text(const Expression& e);

// A call that is NULL when one of its arguments is (a literal never is); any other node as it is.
Result<Expression> null_guarded_call(Expression node, const Pair& pair);

// CONCAT with each argument read as the empty text where it is NULL; any other node as it is.
Result<Expression> concat_with_coalesced_arguments(Expression node, const Pair& pair);

}  // namespace vernatic::normalise

namespace vernatic::pipeline {

// The integer type a SERIAL, BIGSERIAL or SMALLSERIAL name stands for; none for other types.
std::optional<DataType> serial_integer(const DataType& type);
// Whether the engine numbers the column's rows by AUTO_INCREMENT or an identity.
bool auto_numbered(const ColumnDef& c);

}  // namespace vernatic::pipeline

namespace vernatic::transforms {

// A LIMIT record's expression, its PERCENT word and comments dropped.
Expression limit_to_expression(Limit limit);

// Why an argument a form repeats cannot be repeated (too large, a subquery, a nondeterministic
// value); nothing when it can.
std::optional<std::string_view> unrepeatable(const Expression& e);

}  // namespace vernatic::transforms
