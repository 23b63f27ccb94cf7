// The lambdas of Spark's higher-order array functions, reshaped for targets that spell them
// otherwise.
#include <string>
#include <utility>

#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/transforms/snowflake.hpp"
#include "sql/pipeline/transforms/spark.hpp"

namespace vernatic::spark {

using namespace xform;

Expression untyped_lambda(Expression lambda) { return snowflake::apply_lambda_parameter_types(std::move(lambda)); }

}  // namespace vernatic::spark
