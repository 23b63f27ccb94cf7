// Calls whose NULL arguments read otherwise in the source than in the target: CONCAT, Oracle's ||,
// GREATEST and LEAST, and the source's '' where it is NULL. The source's reading is written out in
// the target's terms.
#pragma once

#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"
#include "sql/error.hpp"

namespace vernatic::transforms {

// Whether any of those calls reads its NULL arguments otherwise in `target` than in `source`.
bool null_arguments_differ(DialectType source, DialectType target);
Result<Expression> walk_source_null_arguments(Expression statement, DialectType source, DialectType target);

// Whether the source's '' is NULL and the target's is not; then every '' of a query or of a
// statement that changes rows becomes NULL, but where the source reads a NULL text as '', and a
// text call that can give '' gives NULL instead.
bool empty_texts_differ(DialectType source, DialectType target);
Result<Expression> walk_empty_texts_as_nulls(Expression statement);

}  // namespace vernatic::transforms
