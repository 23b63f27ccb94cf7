// Date format texts from one dialect family's spelling to another's (MySQL specifiers, strftime,
// Java patterns), each an ordered chain of plain replacements whose order is part of the rule,
// and two small helpers of the SQLite transform.
#pragma once

#include <string>
#include <string_view>

#include "sql/ast/ast.hpp"

namespace vernatic {

namespace dialects {

// %Y-%m-%d %H:%i:%s as yyyy-MM-dd HH:mm:ss; the month name %M becomes MMMM.
std::string mysql_format_to_java_format(std::string_view format);
// The time-of-day groups %H:%i:%S and %H:%i:%s as %T.
std::string collapse_time_format(std::string_view format);
// %i and %s as %M and %S, and %T spelled out.
std::string mysql_minute_second_to_strftime(std::string_view format);
// MySQL specifiers as strftime, full dates and times collapsed to %F and %T first.
std::string mysql_format_to_strftime(std::string_view format);
// Whether the format is the ISO date-time format in its MySQL spellings.
bool is_iso_datetime_format(std::string_view format);

}  // namespace dialects

namespace sqlite {

// Whether the node is a cast to a floating-point type (FLOAT, DOUBLE, or a custom REAL or DOUBLE).
bool is_cast_to_real(const Expression& node);
Expression string_literal(std::string_view text);

}  // namespace sqlite

}  // namespace vernatic
