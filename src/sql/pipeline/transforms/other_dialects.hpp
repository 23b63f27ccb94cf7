// The per-node transforms of SingleStore, Teradata, StarRocks, Tableau, DataFusion and
// Materialize: other dialects' calls under their names and a few node kinds in their forms.
// None of them fails or knows the direction it runs in.
#pragma once

#include <string>
#include <string_view>

#include "sql/ast/ast.hpp"
#include "sql/error.hpp"

namespace vernatic {

namespace singlestore {
Result<Expression> transform_expr(Expression node);
Result<Expression> transform_function(Function call);
}  // namespace singlestore

namespace teradata {
Result<Expression> transform_expr(Expression node);
// A Teradata FORMAT text ('YYYY-MM-DD') in strftime tokens ('%Y-%m-%d').
std::string convert_format(std::string_view format);
}  // namespace teradata

namespace starrocks {
Result<Expression> transform_expr(Expression node);
Expression transform_function(Function call);
}  // namespace starrocks

namespace tableau {
Result<Expression> transform_expr(Expression node);
}  // namespace tableau

namespace datafusion {
Result<Expression> transform_expr(Expression node);
}  // namespace datafusion

namespace materialize {
Result<Expression> transform_expr(Expression node);
}  // namespace materialize

}  // namespace vernatic
