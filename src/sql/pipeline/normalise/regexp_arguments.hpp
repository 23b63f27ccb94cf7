// The optional arguments of the regular-expression calls (start position, occurrence, return
// option, match flags, group), read in the source's order and written in the target's.
#pragma once

#include "sql/pipeline/normalise/frame.hpp"

namespace vernatic::normalise {

// The dialects whose regular-expression calls have a row of their arguments' layout.
inline constexpr DialectSet kRegexpLayoutDialects =
    DialectSet::of(DialectType::Oracle, DialectType::Snowflake, DialectType::PostgreSQL, DialectType::MySQL,
                   DialectType::TiDB, DialectType::SingleStore, DialectType::Redshift, DialectType::Spark,
                   DialectType::Databricks, DialectType::DuckDB, DialectType::BigQuery);

// A REGEXP_REPLACE, REGEXP_SUBSTR, REGEXP_INSTR or REGEXP_COUNT with more than its fixed
// arguments, between two dialects of kRegexpLayoutDialects: the target's call of the same
// values, or a refusal naming what the target's call cannot take. A call whose values are
// all the source's defaults loses them and is handed on as the plain call.
Outcome regexp_call_arguments(Expression& node, const Pair& pair);

}  // namespace vernatic::normalise
