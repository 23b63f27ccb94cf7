// Small list operations that the passes, the normaliser and other writers use while they rebuild
// trees: each maps a list element by element, in order, into a new list. Those that take their
// input by rvalue move its elements; the others copy what they keep.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/ast/ast.hpp"
#include "sql/error.hpp"

namespace vernatic {

class Generator;

namespace generator {

// A struct field as these mappings return it: its name (empty: none) and its value.
using StructFieldValue = std::pair<std::string, Expression>;

// array(...) calls with arguments become array constructors; other nodes are copied.
std::vector<Expression> convert_array_calls(const std::vector<Expression>& args);
// As convert_array_calls, for calls with exactly one argument only.
std::vector<Expression> convert_single_array_calls(const std::vector<Expression>& args);

// Each hint written on its own by a fresh generator over `g`'s settings; the first failure ends
// the list with its error.
Result<std::vector<std::string>> render_hints(const Generator& g, const std::vector<Expression>& hints);

// Each column becomes `column AS name`; other projections are copied.
std::vector<Expression> alias_columns_to_themselves(const std::vector<Expression>& projections);
// Each aliased projection becomes a column named by its alias; others are copied.
std::vector<Expression> reference_alias_names(const std::vector<Expression>& projections);
// Projection i takes name i as its alias (a projection whose name is empty, or missing, stays).
std::vector<Expression> apply_output_names(std::vector<Expression>&& projections, std::vector<Identifier>&& names);
// Argument i becomes `argument AS name` where name i is present.
std::vector<Expression> name_struct_arguments(const std::vector<Expression>& args,
                                              const std::vector<std::optional<std::string>>& names);
// Columns of the given names, quoted where a column definition of that name (ASCII case
// aside) is quoted.
std::vector<Expression> make_partition_columns(const std::vector<std::string>& names,
                                               const std::vector<ColumnDef>& columns);
// Unquoted columns of the given names.
std::vector<Expression> make_plain_columns(const std::vector<std::string>& names);

// The fields of a STRUCT value; an unnamed named-argument entry takes the argument's name.
std::vector<StructFieldValue> collect_struct_fields(
    const std::vector<std::pair<std::optional<std::string>, Expression>>& fields);
// The entries of a brace map literal as fields: identifier and string keys give the name.
std::vector<StructFieldValue> collect_mapped_nodes(const std::vector<Expression>& keys,
                                                   const std::vector<Expression>& values);
// STRUCT values become ROW(...) calls over their values; other nodes stay.
std::vector<Expression> structs_to_row_calls(std::vector<Expression>&& items);
// `x IS NULL` of each.
std::vector<Expression> wrap_each_in_is_null(const std::vector<Expression>& items);
// CAST(x AS VARCHAR) of each.
std::vector<Expression> cast_each_to_varchar(const std::vector<Expression>& items);
// NAME(x) of each.
std::vector<Expression> wrap_each_in_call(const std::vector<Expression>& items, std::string_view name);
// The fields $1, $2, ... of a zip: COALESCE(array, e1)[e2] for each array.
std::vector<StructFieldValue> make_zip_fields(const std::vector<Expression>& arrays, const Expression& e1,
                                              const Expression& e2);

// "name: type" of each field (the type alone when it has no name), the type through `type_text`.
std::vector<std::string> format_struct_fields_colon(const std::vector<StructField>& fields,
                                                    const std::function<std::string(const DataType&)>& type_text);
// "name type" of each field, also when the name is empty.
std::vector<std::string> format_struct_fields_blank(const std::vector<StructField>& fields,
                                                    const std::function<std::string(const DataType&)>& type_text);

// Each CTE without a column list gets `rewrite` of its query; the others stay.
std::vector<Cte> rewrite_cte_queries(std::vector<Cte>&& ctes, const std::function<Expression(Expression)>& rewrite);

// A query whose bare identifier and column projections are aliased by their own names, in its
// derived tables too (CREATE TABLE ... AS SELECT * INTO ... FROM (query)).
Expression alias_select_projections(Expression query);
// One projection aliased by its own name (a subquery has its own projections aliased).
Expression alias_projection_by_name(Expression projection);

}  // namespace generator

}  // namespace vernatic
