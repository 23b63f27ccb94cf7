// Names the dialect does not have: a call of a function its vocabulary lacks (or with a count of
// arguments it does not take), a CAST to a type it lacks. The engine refuses both when it plans.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/common/sql_dialect.hpp"
#include "engine/gsp/ast.hpp"
#include "engine/schema/model.hpp"
#include "engine/validate/binding.hpp"
#include "engine/validate/result.hpp"

namespace quorlane::validate {

// Whether a bare call of the name is of the dialect's own function: its vocabulary's, its grammar's
// or one this module writes. Where the vocabulary is not read from the engine, any name may be.
bool function_known(std::string_view name, SqlDialect dialect);

// The error for the statement's first such name, as the user wrote it. A function an earlier
// statement of the text makes (`made`: its names, lower case) is the text's own.
std::optional<ValidationError> unknown_name(const gsp::Statement& statement, SqlDialect dialect,
                                            std::span<const std::string> made = {});

// The first table the statement names that the dialect's catalogue does not find though the
// schema has it in another letter case (front::find_table), or, where the engine compares table
// names byte for byte (`table_name_case`), a qualifier in another case than the FROM item's
// name, as a missing table with the right spelling as the suggestion. A name is a WITH entry
// only where one is in view, as the scopes match it. Folded names are case-sensitive columns'
// qualifiers too, which the binder compares itself.
std::optional<ValidationError> table_in_other_case(const gsp::Statement& statement,
                                                   const schema::SchemaDefinition& schema, SqlDialect dialect);

// ORDER BY a bare name that two different items of the statement's select list carry, where
// the engine finds it ambiguous (`order_names`): judged on the list as written, since the
// statement's prepared form renames repeated output names. Over a set operation, a bare name
// that two output columns carry, whatever they hold.
// `any_case`: the engine reads an output's name in any letter case, quoted or not.
// GROUP BY a bare name so, where the engine reads the select list's names there first
// (`group_names_output_first`), and ORDER BY an expression reading a name only aliases carry,
// where aliases are read inside ORDER BY expressions. A set operation's ORDER BY term that is
// neither an output's name nor its place, where the engine sorts by no other (`set_order_terms`).
struct OutputNameReading {
  planner::OrderNames order_names = planner::OrderNames::Ambiguous;
  bool any_case = false;
  bool group_names_output_first = false;
  bool aliases_in_order_expressions = false;
  planner::SetOrderTerms set_order_terms = planner::SetOrderTerms::AnyExpression;
  // How a constant key reads (which constants are places); none: a whole number is one.
  const planner::BindOptions* keys = nullptr;
};
std::optional<ValidationError> ambiguous_order_name(const gsp::Statement& statement, const OutputNameReading& reading,
                                                    const schema::SchemaDefinition& schema);

// The error for a call of the vocabulary's function with a count of arguments it does not take,
// and whether an error's message is one.
std::string argument_count_refused(std::string_view name, std::size_t count, SqlDialect dialect);
bool is_argument_count_refused(std::string_view message);

// Whether the dialect's CAST takes the type (every dialect without a list takes all).
bool cast_type_known(const gsp::DataType& type, SqlDialect dialect);

}  // namespace quorlane::validate
