// Explicit DATE and TIMESTAMP types for bare string literals, for rewrites whose target
// dialect would otherwise read a quoted date as plain text.
#pragma once

#include "sql/ast/ast.hpp"

namespace vernatic {

// A String literal comes back inside a Cast to DATE; any other node comes back as it was.
Expression cast_string_literal_to_date(Expression node);
// A String literal comes back inside a Cast to TIMESTAMP (no precision, no time zone); any
// other node comes back as it was.
Expression cast_string_literal_to_timestamp(Expression node);

}  // namespace vernatic
