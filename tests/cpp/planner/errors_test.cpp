// Error rendering, root causes, and what the validator's classifier makes of every text the
// planner can emit.
#include <gtest/gtest.h>

#include <string>

#include "base/unicode.hpp"
#include "engine/planner/types/error.hpp"

namespace quorlane::planner {
namespace {

// The validator's text rules for a planning error, in their order: the first whose fragments
// all occur in the lower-cased text decides.
ErrorClass classify_text(const std::string& text) {
  // The fragments below are written in lower case, so the text has to be folded first; an error
  // that starts with Table would otherwise be missed.
  const std::string t = base::to_lower_full(text);
  const auto has = [&](const char* s) { return t.find(s) != std::string::npos; };
  // This rule has to stay first. A text that mentions both a table and a column along with not
  // found satisfies this test and the next one, and counts as a table error.
  if ((has("table") && has("not found")) || has("table not found") || has("relation") || has("doesn't exist"))
    return ErrorClass::Table;
  // Reached only when no table rule matched, so the word column decides just for texts that speak
  // of no table or relation.
  if ((has("column") && has("not found")) || has("invalid column") || has("schema has no field")) return ErrorClass::Column;
  if (has("ambiguous")) return ErrorClass::Ambiguous;
  return ErrorClass::Other;
}

// Schema errors are classified by their structure.
ErrorClass classify_schema(const SchemaErrorDetail& d) {
  // The wording would not do here: No field named nme contains none of the fragments above and
  // would end as Other, although it is a column error. Duplicate field names have no class of
  // their own and take the default.
  switch (d.kind) {
    case SchemaErrorDetail::Kind::FieldNotFound: return ErrorClass::Column;
    case SchemaErrorDetail::Kind::AmbiguousReference: return ErrorClass::Ambiguous;
    case SchemaErrorDetail::Kind::TableNotFound: return ErrorClass::Table;
    default: return ErrorClass::Other;
  }
}

// Walks the whole message table, so a new message is checked against the classifier as soon as its
// row exists.
TEST(PlannerErrors, EveryMessageEndsAsItsRowSays) {
  // The row must be bound by reference. Its distance from the start of the table is its index,
  // which is cast to the message id; a copy would have an unrelated address. It also means the
  // rows have to stand in the order of the Msg values.
  for (const MessageRow& row : message_rows()) {
    // Filled with a word that carries no class of its own.
    const std::string text = PlanError::from_row(static_cast<Msg>(&row - message_rows().data()),
                                                 {"x", "x", "x", "x", "x"})
                                 .message();
    if (row.kind == ErrorKind::Schema) continue;  // classified by structure, below
    // If this fails, the wording of a message and its declared class have drifted apart: either a
    // fragment slipped into the text or an expected one was lost.
    EXPECT_EQ(classify_text(text), row.ends_as) << row.id << ": " << text;
  }
  // One error for each way of building a schema error. The braces deduce an initializer list,
  // which has no index operator, hence begin()[4] further down.
  const auto schema_errors = {
      PlanError::field_not_found(TableReference::bare("t"), "a", {"t.b"}),
      PlanError::ambiguous_reference(std::nullopt, "a"),
      PlanError::duplicate_qualified_field(TableReference::bare("t"), "a"),
      PlanError::duplicate_unqualified_field("a"),
      PlanError::table_not_found(TableReference::full("c", "s", "fy.2024")),
  };
  // Matched to the errors above by position alone, so an error added there needs its class added
  // at the same place here.
  const ErrorClass expected[] = {ErrorClass::Column, ErrorClass::Ambiguous, ErrorClass::Other, ErrorClass::Other,
                                 ErrorClass::Table};
  std::size_t i = 0;
  for (const PlanError& e : schema_errors) {
    // Ends the test on a missing detail, because the next line dereferences it.
    ASSERT_NE(e.root_cause().schema_detail(), nullptr);
    EXPECT_EQ(classify_schema(*e.root_cause().schema_detail()), expected[i++]) << e.to_string();
  }
  // A missing table keeps its own part whole, dots and all.
  EXPECT_EQ(schema_errors.begin()[4].schema_detail()->name, "fy.2024");
}

// The kind supplies the prefix and the message row the wording, with arguments filled in from left
// to right.
TEST(PlannerErrors, RenderingOfEachKind) {
  struct Row {
    PlanError error;
    std::string text;
  };
  // Numbers are rendered as plain digits: position 4 with a limit of 3 reads position 4 is not in
  // select list (1..3), where the 1 belongs to the wording. Known fields are joined with commas
  // and closed by a full stop, and a field without a table is printed without a qualifier.
  const std::vector<Row> rows = {
      {PlanError::make(Msg::table_not_found, "quorlane-core.public.ordrs"),
       "Error during planning: table 'quorlane-core.public.ordrs' not found"},
      {PlanError::make(Msg::compound_name_too_long, "a.b.c.d"),
       "Error during planning: Unsupported compound name 'a.b.c.d': at most catalog.schema.name"},
      {PlanError::make(Msg::projection_duplicate_names, "t.a", 0, "t.a", 2),
       "Error during planning: Projections require unique expression names but the expression \"t.a\" at position 0 "
       "and \"t.a\" at position 2 have the same name. Consider aliasing (\"AS\") one of them."},
      {PlanError::make(Msg::zero_arguments, "date_diff"), "Error during planning: 'date_diff' does not support zero arguments"},
      {PlanError::make(Msg::no_function_matches, "lower", "Int64"),
       "Error during planning: No function matches the given name and argument types 'lower(Int64)'"},
      {PlanError::make(Msg::invalid_function, "MyFunc"), "Error during planning: Invalid function 'MyFunc'"},
      {PlanError::make(Msg::ungrouped_expression, "t.b"),
       "Error during planning: Expression t.b must appear in the GROUP BY clause or be used in an aggregate function"},
      {PlanError::make(Msg::aggregate_in_where),
       "Error during planning: Aggregate functions are not allowed in the WHERE clause. Consider using HAVING instead"},
      {PlanError::make(Msg::comparison_types, "Boolean", "=", "Int32"),
       "Error during planning: Cannot infer common type for comparison Boolean = Int32"},
      {PlanError::make(Msg::arithmetic_types, "Utf8", "+", "Int32"),
       "Error during planning: Cannot coerce arithmetic expression Utf8 + Int32 to valid types"},
      {PlanError::make(Msg::filter_not_boolean, "Int64"), "Error during planning: Filter predicate must be boolean, got Int64"},
      {PlanError::make(Msg::set_operation_arity, "INTERSECT", 2, 3),
       "Error during planning: INTERSECT queries have different number of output expressions: 2 vs 3"},
      {PlanError::make(Msg::scalar_subquery_width, 2),
       "Error during planning: Scalar subquery must return exactly one output expression, found 2"},
      {PlanError::make(Msg::position_out_of_range, "ORDER BY", 4, 3),
       "Error during planning: ORDER BY position 4 is not in select list (1..3)"},
      {PlanError::make(Msg::distinct_order_by, "t.c"),
       "Error during planning: For SELECT DISTINCT, ORDER BY expressions t.c must appear in select list"},
      {PlanError::make(Msg::window_not_defined, "w"), "Error during planning: The window w is not defined"},
      {PlanError::make(Msg::unnest_non_list), "Error during planning: unnest() can only be applied to array, struct and null"},
      {PlanError::make(Msg::unsupported_statement, "MERGE"), "This feature is not implemented: Unsupported SQL statement: MERGE"},
      {PlanError::make(Msg::unsupported_expression, "Lambda"),
       "This feature is not implemented: Unsupported SQL expression: Lambda"},
      {PlanError::make(Msg::unsupported_type, "JSONB"), "This feature is not implemented: Unsupported SQL type JSONB"},
      {PlanError::make(Msg::register_schema), "This feature is not implemented: Registering new schemas is not supported"},
      {PlanError::make(Msg::register_table), "Execution error: schema provider does not support registering tables"},
      {PlanError::field_not_found(std::nullopt, "nme", {"t.name", "t.id"}),
       "Schema error: No field named nme. Valid fields are t.name, t.id."},
      {PlanError::ambiguous_reference(std::nullopt, "id"), "Schema error: Ambiguous reference to unqualified field id"},
      {PlanError::duplicate_qualified_field(TableReference::partial("s", "t"), "a"),
       "Schema error: Schema contains duplicate qualified field name s.t.a"},
      {PlanError::duplicate_unqualified_field("a"), "Schema error: Schema contains duplicate unqualified field name a"},
      {PlanError::internal("broken"), "Internal error: broken"},
      {PlanError::syntax("sql parser error: Expected ..."), "SQL error: sql parser error: Expected ..."},
  };
  for (const Row& r : rows) EXPECT_EQ(r.error.to_string(), r.text);
}

// Builds a context around a collection whose first member has a context of its own, so that both
// kinds of wrapper have to be passed to reach the cause.
TEST(PlannerErrors, ContextsAndCollectionsLeadToTheRootCause) {
  // The list of valid fields is empty, which selects a message of its own: the text stops after
  // t.x and has no list of candidates.
  PlanError root = PlanError::field_not_found(TableReference::bare("t"), "x", {});
  // The context takes over the moved error, so root must not be used after this statement.
  PlanError chain = PlanError::collection({std::move(root).with_context("while planning the ON clause"),
                                           PlanError::make(Msg::invalid_function, "f")})
                        .with_context("statement 1");
  EXPECT_EQ(chain.kind(), ErrorKind::Context);
  // Contexts print from the outside in. A collection shows only its first error, so the invalid
  // function f appears nowhere in the text.
  EXPECT_EQ(chain.to_string(),
            "statement 1\ncaused by\nwhile planning the ON clause\ncaused by\nSchema error: No field named t.x.");
  // A reference into chain and not a copy, so it is valid only while chain lives.
  const PlanError& cause = chain.root_cause();
  EXPECT_EQ(cause.kind(), ErrorKind::Schema);
  ASSERT_NE(cause.schema_detail(), nullptr);
  EXPECT_EQ(cause.schema_detail()->name, "x");
  EXPECT_EQ(cause.message_id(), Msg::field_not_found_no_fields);
  const PlanError empty = PlanError::collection({});
  // With nothing to descend into, an empty collection is its own root cause. Comparing addresses
  // shows that the same object comes back.
  EXPECT_EQ(&empty.root_cause(), &empty);
  EXPECT_EQ(empty.to_string(), "");
}

}  // namespace
}  // namespace quorlane::planner
