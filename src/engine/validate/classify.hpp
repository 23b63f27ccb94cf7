// A planner refusal as validation errors: a missing table, a missing column, an ambiguous
// column, or anything else with the planner's own text.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/planner/types/error.hpp"
#include "engine/schema/model.hpp"
#include "engine/validate/result.hpp"

namespace quorlane::validate {

// Table key (the name's last part, unquoted, lower case) to the qualifier the query uses, one
// entry per FROM item: a table joined to itself is read through each of its qualifiers.
using FromItemMap = std::multimap<std::string, std::string>;
// WITH query name (lower case) to its columns; nothing when they are not known.
using WithColumnMap = std::map<std::string, std::optional<std::vector<std::string>>>;

// The FROM items keyed by table: the name's last part, unquoted, in lower case.
FromItemMap collect_from_item_map(const std::vector<std::pair<std::string, std::string>>& items);

std::vector<ValidationError> map_planner_error(const planner::PlanError& error, const schema::SchemaDefinition& schema,
                                               const FromItemMap& from_items, const WithColumnMap& with_columns);

// The first non-empty "..." text, else the first non-empty '...' text.
std::optional<std::string> extract_quoted_name(std::string_view text);
std::vector<Suggestion> suggest_tables(std::string_view wanted, const schema::SchemaDefinition& schema);
std::vector<Suggestion> suggest_columns(std::string_view wanted, const schema::SchemaDefinition& schema);

}  // namespace quorlane::validate
