// Mapping of caller-supplied names (dialects, database types, lineage depths) to enums.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bindings_common/binding_error.hpp"
#include "engine/common/sql_dialect.hpp"
#include "engine/lineage/column_lineage.hpp"
#include "engine/schema/tools.hpp"
#include "sql/dialect_type.hpp"

namespace quorlane::bindings {

using lineage::LineageDepth;
using lineage::lineage_depth_name;

BindingResult<SqlDialect> parse_dialect(std::string_view name);
// The SQL engine's id of a dialect the tag engine accepts (the catalogue's TAGS rows).
BindingResult<vernatic::DialectType> parse_tag_dialect(std::string_view name);
BindingResult<schema::IntrospectionDbType> parse_db_type(std::string_view name);
BindingResult<LineageDepth> parse_lineage_depth(std::string_view name);

}  // namespace quorlane::bindings
