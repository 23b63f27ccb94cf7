// Every result record, written both ways: the dict written directly and the dict of its
// structured value must be the same objects (compared by repr, so an int is not a float), and
// every dict lists its keys in byte order. A new record gets its samples here, with every
// optional set and every variant branch taken.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "bindings/convert.hpp"
#include "bindings/dict_writer.hpp"
#include "engine/assist/completer.hpp"
#include "engine/assist/correction.hpp"
#include "engine/assist/fixer.hpp"
#include "engine/assist/rewriter.hpp"
#include "engine/common/json_writer.hpp"
#include "engine/context/context.hpp"
#include "engine/context/prune.hpp"
#include "engine/data_parity/action.hpp"
#include "engine/dbt/parser.hpp"
#include "engine/explain/evaluate.hpp"
#include "engine/explain/explain.hpp"
#include "engine/glossary/resolve.hpp"
#include "engine/guardrails/records.hpp"
#include "engine/lineage/column_lineage.hpp"
#include "engine/lineage/diff.hpp"
#include "engine/lineage/tracker.hpp"
#include "engine/migration/migration.hpp"
#include "engine/pii/query.hpp"
#include "engine/rules/linter.hpp"
#include "engine/rules/semantic/semantic.hpp"
#include "engine/rules/tags/tagger.hpp"
#include "engine/safety/pii.hpp"
#include "engine/safety/scanner.hpp"
#include "engine/schema/tools.hpp"
#include "engine/sqlbridge/results.hpp"
#include "engine/testgen/test_generator.hpp"
#include "engine/validate/result.hpp"

namespace {

namespace dp = quorlane::data_parity;
namespace sb = quorlane::sqlbridge;
using quorlane::py::Ref;
using quorlane::record::to_json;

std::string repr(const Ref& o) {
  Ref r = Ref::check(PyObject_Repr(o.get()));
  return quorlane::py::utf8(r.get());
}

// The first dict, at any depth, whose keys are not in byte order; empty when there is none.
std::string unsorted_keys(PyObject* o) {
  // Lists have no keys of their own but may hold dicts at any depth. PyList_GetItem lends its
  // reference, so nothing is released here.
  if (PyList_Check(o)) {
    for (Py_ssize_t i = 0; i < PyList_Size(o); ++i)
      if (auto bad = unsorted_keys(PyList_GetItem(o, i)); !bad.empty()) return bad;
    return {};
  }
  // Anything that is neither a list nor a dict ends the descent.
  if (!PyDict_Check(o)) return {};
  PyObject *key, *value;
  Py_ssize_t pos = 0;
  std::string last;
  bool first = true;
  // PyDict_Next walks in insertion order, which is the order under test. It needs pos to start at
  // 0 and lends both references; the dict must not change during the walk.
  while (PyDict_Next(o, &pos, &key, &value)) {
    std::string k = quorlane::py::utf8(key);
    // std::string compares as unsigned bytes, so "B" comes before "_" and "_" before "a". Keys
    // inserted as "b", "a" return "b before a". The first flag is needed because an empty first
    // key is not greater than the empty initial value of last.
    if (!first && !(last < k)) return last + " before " + k;
    if (auto bad = unsorted_keys(value); !bad.empty()) return bad;
    last = std::move(k);
    first = false;
  }
  return {};
}

// Both forms are built by calls, not stored as objects, so the Python work happens when the test
// asks for it, and the name tells which record failed.
struct Sample {
  const char* name;
  std::function<Ref()> direct;
  std::function<Ref()> via_json;
};

// Each closure keeps its own copy of the record. Both forms therefore start from equal values, and
// the locals that samples() builds may go out of scope before the closures run.
template <class R>
Sample sample(const char* name, R record) {
  return {name, [record] { return quorlane::py::to_py(record); },
          [record] { return quorlane::py::json_value_to_py(to_json(record)); }};
}

// The infinity is deliberate test data: json_value_to_py turns a non-finite double into None, and
// the direct form has to end up with the same object.
dp::ColumnStats full_stats() {
  return {10, 9, 3, "a", "z", 1.5, std::numeric_limits<double>::infinity(), 0.25, 1, 7, 3.5};
}

// Puts a cell with text beside a null cell, once in the row and once in the pair of values, so
// both ways of writing a cell are reached.
dp::MismatchSample full_mismatch() {
  return {dp::MismatchCategory::NullInTarget, dp::Row{"1", std::nullopt}, dp::Cell("x"), dp::Cell(std::nullopt)};
}

// Has one row of each sign, and a null cell in the second row. The same mismatch sample sits both
// under the column "v" and in the outer list of the stats, so the two nesting depths are both
// written.
dp::ReladiffResult full_diff() {
  dp::ReladiffResult r;
  r.diff_rows = {{dp::Sign::Minus, {"1", "a"}}, {dp::Sign::Plus, {"1", std::nullopt}}};
  r.stats = {4, 5, 1, 2, 1, 2, 0.4, {{"v", 1, 2, 50.0, {full_mismatch()}}}, {full_mismatch()}};
  return r;
}

dp::ProfileResult full_profile() {
  dp::ProfileResult p;
  // One side has full statistics and the other a default-constructed set, so present and missing
  // values are compared within one column. The two findings differ in the same way: the first has
  // a number at its end, the second has none.
  p.columns.push_back({"s", dp::ColumnKind::String, full_stats(), dp::ColumnStats{}, dp::ProfileVerdict::Mismatch,
                       {{"min", "a", "b", 0.5}, {"max", "z", "y", std::nullopt}}});
  p.row_count_table1 = 10;
  p.row_count_table2 = 11;
  p.overall_verdict = dp::ProfileVerdict::WithinTolerance;
  p.sampled = true;
  return p;
}

// Gives one result for each of four rule types, with differing sets of values filled in: both
// values for the row count, neither for the sum and the distinct count, and just the first for the
// custom query.
dp::ReconResult all_rules() {
  dp::ReconResult r;
  dp::ReconRuleResult row;
  row.rule.type = dp::ReconRule::Type::RowCountMatch;
  row.value1 = "3";
  row.value2 = "3";
  row.passed = true;
  r.rules.push_back(row);
  dp::ReconRuleResult sum;
  sum.rule.type = dp::ReconRule::Type::SumMatch;
  sum.rule.column = "amount";
  sum.message = "sum(amount): mismatch";
  r.rules.push_back(sum);
  // The copy takes over the column and the message of the sum rule, so only the type differs
  // between these two results.
  dp::ReconRuleResult distinct = sum;
  distinct.rule.type = dp::ReconRule::Type::DistinctCountMatch;
  r.rules.push_back(distinct);
  dp::ReconRuleResult custom;
  // The braces replace the whole rule, so its members follow their declaration order. The empty
  // string stands where the other rules have their column.
  custom.rule = {dp::ReconRule::Type::CustomSql, "", "q1", "q2", "l"};
  custom.value1 = "5";
  r.rules.push_back(custom);
  r.all_passed = false;
  return r;
}

// Builds the larger records first and then lists them by name. Later records reuse earlier ones,
// for example the validation's errors inside the explanation and the lineage inside the lineage
// diff, so the order of these blocks matters.
std::vector<Sample> samples() {
  namespace qs = quorlane::schema;
  using K = qs::SchemaChange::Kind;
  // The same fully filled change is added under ten kinds, so whichever fields a kind's branch
  // writes, they hold a value. The summary is plain text and is not computed from the list.
  qs::SchemaDiff diff;
  // The kinds are listed by hand, so a kind added to the enum is not sampled until it is named
  // here, unlike the loops below that run up to a last enumerator.
  for (K k : {K::TableAdded, K::TableRemoved, K::ColumnAdded, K::ColumnRemoved, K::ColumnTypeChanged,
              K::NullabilityChanged, K::PrimaryKeyAdded, K::PrimaryKeyRemoved, K::ForeignKeyAdded,
              K::ForeignKeyRemoved})
    diff.changes.push_back({k, "t", "c", "INT", "INT", "BIGINT", true, false, {"a", "b"}, "r", {"x", "y"}});
  diff.summary = "10 changes (7 breaking)";
  diff.has_breaking_changes = true;

  // Carries the counts, the profile and the row diff together. The default CascadeResult in the
  // list below is its counterpart with nothing filled in.
  dp::CascadeResult cascade{dp::StoppedAt::Content, {3, 4, false}, full_profile(), full_diff()};
  // The two queries differ in table side and in expected shape, so both values of each are
  // written.
  dp::ParityAction execute = dp::ParityAction::execute(
      {{"cs1_1", dp::TableSide::Table1, "SELECT 1", dp::ExpectedShape::SingleRow},
       {"cs2_2", dp::TableSide::Table2, "SELECT 2", dp::ExpectedShape::RowSet}});
  // A finished action normally comes with an outcome; resetting it reaches the branch where the
  // optional is empty.
  dp::ParityAction unfinished = dp::ParityAction::done(dp::ReconResult{});
  unfinished.outcome.reset();

  // The first model fills its optional texts and both dependency lists, and the second leaves them
  // empty. The accented description and the braces in the SQL check that text passes unchanged
  // through both forms.
  quorlane::dbt::DbtProjectResult project{
      "shop",
      {{"orders", "models/orders.sql", "SELECT 1", "SELECT {{ 1 }}", "table", "Orders \u00e9", {"customers"},
        {{"raw", "orders"}}},
       {"customers", "models/customers.sql", "SELECT 2", "SELECT 2", std::nullopt, std::nullopt, {}, {}}},
      {"customers", "orders"},
      {"a warning"}};

  namespace va = quorlane::validate;
  va::ValidationResult validation;
  validation.valid = false;
  // Runs through the error types by number, so the enumerators must be contiguous from 0 and Other
  // must stay the last one. A type placed after Other would be skipped without any failure.
  for (std::uint8_t t = 0; t <= static_cast<std::uint8_t>(va::ErrorKind::Type::Other); ++t) {
    va::ErrorKind kind;
    kind.type = static_cast<va::ErrorKind::Type>(t);
    kind.table = "orders";
    // Alternates the optional: type 0 has no qualifier, type 1 has "o", type 2 has none again.
    kind.qualifier = t % 2 ? std::optional<std::string>("o") : std::nullopt;
    kind.column = "id";
    kind.candidates = {"c.id", "o.id"};
    // The chain gives the six fields one text, so a branch finds a value in whichever of them it
    // writes. The accented letter makes the text more than ASCII.
    kind.expected = kind.found = kind.reason = kind.feature = kind.dialect = kind.detail = "d\u00e9";
    va::ValidationError e = va::make_error(kind, "message");
    // The remainder cycles through the suggestion kinds numbered 0, 1 and 2; type 4 gets kind 1,
    // for example.
    e.suggestions.push_back({{static_cast<va::SuggestionKind::Type>(t % 3), "orders"}, "Did you mean", 0.5});
    if (t == 3) e.location = va::SourceLocation{1, 2};
    validation.errors.push_back(std::move(e));
  }
  // The two warnings differ in their location, present in the first and absent in the second.
  validation.warnings.push_back({"W1", "w", va::SourceLocation{3, 4}});
  validation.warnings.push_back({"W2", "w", std::nullopt});
  // The valid flag is not set here, so the record is written with its own default for it.
  va::ValidationResult clean;
  clean.metadata = {{"orders", "customers"}, 1, true, true, va::Complexity::High};
  namespace li = quorlane::rules::lint;
  namespace tg = quorlane::rules::tags;
  // The first finding has its suggestion and position set, the second has none of the three
  // optionals.
  li::LintResult lint{"SELECT *",
                      {{"L001", "select_star", li::Severity::Warning, "m", "s", 3, 7},
                       {"L030", "select-without-limit", li::Severity::Info, "m2", std::nullopt, std::nullopt,
                        std::nullopt}},
                      1, 2, false};
  // The three tags cover evidence with its optionals empty, evidence with them set, and no
  // evidence at all. The JSON value is the object {"k": [1, "x"]}, so free-form data with a list
  // of mixed types is converted both ways too.
  tg::TagAnalysis tags{true,
                       {{"select_star", true, {{"SELECT *", std::nullopt, std::nullopt, std::nullopt}}},
                        {"filter_has_func", true,
                         {{"WHERE f(a)", std::vector<std::string>{"f(a)"}, "d", nlohmann::json{{"k", {1, "x"}}}}}},
                        {"agg_before_join", false, {}}}};

  namespace lin = quorlane::lineage;
  // The two edges differ in lineage type and lens type, and the second has no steps. The quotes
  // are part of the column names, so they must come through in the text of both forms.
  lin::ColumnLineageResult lineage;
  lineage.depth = lin::LineageDepth::Deep;
  // The second entry keeps a key whose list is empty, which must be written as an empty list in
  // both forms.
  lineage.column_dict = {{"a", {"\"t\".\"a\""}}, {"empty", {}}};
  lineage.column_lineage = {
      {"\"t\".\"a\"", "a", lin::LineageType::Direct, lin::LensType::Alias, {{"t.a", "table"}, {"a AS x", "alias"}}},
      {"\"t\".\"b\"", "a", lin::LineageType::Indirect, lin::LensType::NonSelect, {}}};
  lineage.source_tables = {"t"};
  lineage.errors = {"Parse error: x"};
  lineage.default_database = "db";
  lineage.default_schema = "sch";

  namespace ex = quorlane::explain;
  ex::Explanation explanation;
  explanation.summary = "SELECT query";
  // Covers the step types by number, so EmptyRelation has to remain the last enumerator and the
  // values must have no gaps.
  for (std::uint8_t t = 0; t <= static_cast<std::uint8_t>(ex::StepType::EmptyRelation); ++t) {
    ex::PlanStepEntry e;
    // Steps are numbered from 1 while the enum counts from 0, so type 0 becomes step 1.
    e.step = t + 1u;
    e.operation.type = static_cast<ex::StepType>(t);
    e.operation.table = "t";
    e.operation.columns_read = e.operation.filters = e.operation.group_by = e.operation.columns = {"a"};
    e.operation.sort_keys = {{"a", false, true}};
    e.operation.limit = 10;
    // Odd types get an offset and even ones do not, so both states of the optional occur.
    if (t % 2) e.operation.offset = 5;
    // Nests a copy of step 1. This needs a step already in the list: front() on an empty vector is
    // undefined, so Subquery must not become the first enumerator.
    if (e.operation.type == ex::StepType::Subquery) e.operation.inner_steps = {explanation.plan_steps.front()};
    if (t == 0) e.notes = "n";
    explanation.plan_steps.push_back(std::move(e));
  }
  // The same scheme for the sources of an output column, with Literal as the last enumerator.
  // Every source gets table, column and text, whichever of them its type uses.
  for (std::uint8_t t = 0; t <= static_cast<std::uint8_t>(ex::LineageSource::Type::Literal); ++t)
    explanation.lineage.columns_output.push_back({"c", {static_cast<ex::LineageSource::Type>(t), "t", "a", "x"}});
  explanation.lineage.tables = {"t"};
  explanation.lineage.columns_read = {{"t", "a"}};
  // One join has a condition and the cross join has an empty list of them.
  explanation.lineage.join_graph = {{"a", "b", ex::JoinKind::RightAnti, {{"a.x", "b.y"}}}, {"a", "b", ex::JoinKind::Cross, {}}};
  explanation.cost_signals.unfiltered_scans = {"t"};
  explanation.cost_signals.risk_flags = {{ex::RiskSeverity::Critical, "cross_join", "d"}};
  explanation.suggestions = {{ex::SuggestionKind::ConsiderIndex, "m", ex::SuggestionPriority::High}};
  // Reuses the errors and warnings built above, so the nested records are compared inside the
  // explanation as well as on their own.
  ex::ExplainResult explained{true, explanation, {1, 1, validation.errors, validation.warnings}, {}};
  ex::ExplainResult unexplained;
  namespace ob = quorlane::explain;
  // Every optional part is present here, taken from the records above, which checks whole nested
  // records inside one dict.
  ob::EvaluateResult evaluated{"SELECT 1", {1.0, 0.5, 1.0, 0.9, 0.97}, clean, lint, {1.0}, explained, ob::Grade::A, 3};
  // The opposite case: the optional parts are absent and some scores are NaN. A NaN has no JSON
  // number and json_value_to_py gives None for it, so the direct form must do likewise.
  ob::EvaluateResult bare{"x", {0.0, 1.0, std::nan(""), 1.0, std::nan("")}, std::nullopt, std::nullopt, {std::nan("")},
                          std::nullopt, ob::Grade::F, 0};

  return {
      sample("explain", explained),
      sample("explain, invalid", unexplained),
      sample("evaluate", evaluated),
      sample("evaluate, nothing optional", bare),
      sample("lint", lint),
      sample("lint, clean", li::LintResult{"", {}, 0, 0, true}),
      sample("semantic check",
             quorlane::rules::semantic::SemanticResult{
                 true, 0.85,
                 {{"wrong_join_key", "m", "e", "s", 0.7, quorlane::rules::Severity::Warning},
                  {"wrong_join_key", "m", "e", std::nullopt, 0.7, quorlane::rules::Severity::Warning}},
                 {"missing_join_condition"},
                 {}}),
      sample("semantic check, invalid", quorlane::rules::semantic::SemanticResult{false, 0.0, {}, {}, {"Table 'x' not found"}}),
      sample("tags", tags),
      sample("tags, refused", tg::TagAnalysis{}),
      sample("column lineage", lineage),
      sample("column lineage without defaults", lin::ColumnLineageResult{}),
      sample("lineage diff", lin::LineageDiff{{"y"}, {"x"}, {"z"}, lineage.column_lineage, lineage, {}}),
      sample("tracked lineage",
             lin::tracker::TrackedLineage{{{{"t"}, {"w"}, {{{"t", "a"}, {"w", "x"}, "direct"}}, {"a"}}},
                                          {"t", "w"},
                                          {{{"t", "a"}, {{"w", "x"}}}}}),
      sample("tracked lineage, empty", lin::tracker::TrackedLineage{}),
      sample("transpile", sb::TranspileResult{"SELECT '\u00e9'", "postgres", "tsql", {"SELECT 1", "SELECT 2"}, true,
                                              std::nullopt}),
      sample("transpile failed", sb::TranspileResult{"SELECT (", "generic", "mysql", {}, false, "Parse error"}),
      sample("format", sb::FormatResult{"select 1", "SELECT 1", "duckdb", true, std::nullopt}),
      sample("format failed", sb::FormatResult{"x", "", "oracle", false, "Parse error: x"}),
      sample("compare", sb::CompareResult{false, std::numeric_limits<std::uint64_t>::max(),
                                          {{"added", "one"}, {"removed", "two"}}}),
      sample("rewrite", quorlane::assist::rewriter::RewriteResult{
                            "select * from t",
                            {{"star_to_columns", "e", "SELECT  a FROM t", "i", 0.9}},
                            {{"t", {"a"}, "Column 'a' is used in WHERE clause", "CREATE INDEX idx_t_a ON t (a);"}}}),
      sample("rewrite, nothing", quorlane::assist::rewriter::RewriteResult{"SELEC", {}, {}}),
      sample("metadata", sb::MetadataResult{{"t"}, {"a", "b"}, {"SUM"}, true, false, true, 7}),
      sample("context", quorlane::context::ContextResult{"# Schema (1 tables)\n", quorlane::context::ContextLevel::FullRelevant,
                                                         5, 1, 1, 0.125, std::string(64, 'a')}),
      sample("context, ratio not finite", quorlane::context::ContextResult{.compression_ratio = std::nan("")}),
      sample("pruned schema", quorlane::context::PruneResult{{"a", "b"}, 3, "tables: {}\n", 1}),
      sample("schema diff", diff),
      sample("validation, every kind", validation),
      sample("validation, valid", clean),
      sample("introspection", qs::IntrospectionResult{"postgres", "SELECT c", "SELECT p", "SELECT f"}),
      sample("term matches",
             std::vector<quorlane::glossary::TermMatch>{
                 {"revenue", qs::ColumnReference{"orders", "amount"}, "money in", 0.9,
                  quorlane::glossary::TermMatchSource::Synonym},
                 {"x", std::nullopt, std::nullopt, std::nan(""), quorlane::glossary::TermMatchSource::FuzzyName}}),
      sample("dbt project", project),
      sample("parity execute", execute),
      sample("parity error", dp::ParityAction::error("Missing join diff response")),
      sample("parity done without outcome", unfinished),
      sample("parity diff", dp::ParityAction::done(full_diff())),
      sample("parity diff, empty", dp::ParityAction::done(dp::ReladiffResult{})),
      sample("parity profile", dp::ParityAction::done(full_profile())),
      sample("parity recon", dp::ParityAction::done(all_rules())),
      sample("parity cascade", dp::ParityAction::done(cascade)),
      sample("parity cascade, counts only", dp::ParityAction::done(dp::CascadeResult{})),
      sample("injection scan",
             quorlane::safety::InjectionScanResult{
                 false,
                 {{quorlane::safety::InjectionRule::UnionInjection, quorlane::safety::ThreatSeverity::High, "m", "d",
                   quorlane::safety::Location{3, 4}, "UNION SELECT"},
                  {quorlane::safety::InjectionRule::StackedQueries, quorlane::safety::ThreatSeverity::Critical, "m",
                   "d", std::nullopt, "2 statements"}},
                 0.95,
                 2,
                 {"SELECT", "WITH"}}),
      sample("pii classification",
             quorlane::safety::PiiClassificationResult{
                 {{"t", "email", {quorlane::safety::PiiCategory::Email, {}}, 0.95, "name_pattern", "SHA2(email)"},
                  {"t", "k", {quorlane::safety::PiiCategory::Custom, "credential"}, 1.0, "tag", "SHA2(k)"},
                  {"t", "n", {}, 0.0, "none", std::nullopt}},
                 2,
                 3,
                 quorlane::safety::RiskLevel::High}),
      sample("fix",
             quorlane::assist::fixer::FixResult{"SELECT a FROM ordrs", false, "SELECT a FROM orders",
                                        {{quorlane::assist::fixer::FixAction::ReplaceTable, "ordrs", "orders", 0.9, "e",
                                          va::SourceLocation{1, 15}},
                                         {quorlane::assist::fixer::FixAction::QualifyColumn, "a", "o.a", 1.0, "q", std::nullopt}},
                                        {{validation.errors[0], "Still present after 2 fix iterations"}}, false, 2, 3}),
      sample("correction",
             quorlane::assist::correction::CorrectionResult{
                 quorlane::assist::correction::CorrectionStatus::PartialFix, "A", "B",
                 {{1, "A", {"m1", "m2"}, "B", "d", quorlane::assist::correction::IterationOutcome::StillInvalid},
                  {2, "B", {"m1"}, std::nullopt, "No automatic fix available",
                   quorlane::assist::correction::IterationOutcome::Skipped}},
                 validation, {true, 0.5, 1.0, 0.2, 0.66}, 4}),
      sample("correction, already valid",
             quorlane::assist::correction::CorrectionResult{quorlane::assist::correction::CorrectionStatus::AlreadyValid, "A",
                                                    std::nullopt, {}, clean, {}, 0}),
      sample("completion",
             quorlane::assist::completer::CompletionResult{
                 7, "column (qualified: o)",
                 {{"id", quorlane::assist::completer::CompletionKind::Column, "INTEGER (orders)", "The key", 0.9},
                  {"orders.id = c.o", quorlane::assist::completer::CompletionKind::JoinCondition, "FK", std::nullopt, 1.0}}}),
      sample("pii query",
             quorlane::pii::PiiQueryResult{
                 true,
                 {{"users", "email", {"email", "WHERE predicate"}, {quorlane::safety::PiiCategory::Email, {}}, "SHA2(email)"},
                  {"users", "k", {}, {quorlane::safety::PiiCategory::Custom, "credential"}, std::nullopt}},
                 {"Replace `users.email` with `SHA2(email)`"},
                 quorlane::safety::RiskLevel::High,
                 std::nullopt}),
      sample("pii query, refused", quorlane::pii::PiiQueryResult{false, {}, {}, {}, "Syntax error: Empty SQL statement"}),
      sample("policy result",
             [] {
               namespace g = quorlane::guardrails;
               // The record is filled by assignment inside a lambda that is called on the spot, so
               // its result can stand in the list like the other samples.
               g::PolicyResult r;
               // The two violations hold different alternatives of their detail, an exceeded limit
               // with numbers and a tag violation with names, so both branches are written. The
               // second also lacks its optional text.
               r.violations = {{"max_joins", g::PolicyCategory::CostControl, g::PolicySeverity::Error, "m", "r",
                                {g::ExceededLimit{"join_count", 2, 3}}},
                               {"tag_rules", g::PolicyCategory::TagRules, g::PolicySeverity::Error, "m", std::nullopt,
                                {g::TagViolation{"pii", "t", "c"}}}};
               r.warnings = {{"tag_rules", g::PolicyCategory::TagRules, "w"}};
               r.policies_evaluated = 12;
               // The audit entry is fixed text and numbers, so the sample is the same in every
               // run.
               r.audit = {"2026-01-01T00:00:00.000Z", "0123456789abcdef", false, 2, 1, 12, 4};
               return r;
             }()),
      sample("test generation",
             quorlane::testgen::TestGenerationResult{
                 "SELECT a FROM t",
                 {{"boundary_a_0", "boundary", "d", {{"a", "0", "INT"}}, {}},
                  {"empty_table_t", "empty", "d", {}, {quorlane::testgen::TestExpectation::Kind::ReturnsEmpty}},
                  {"n", "join", "d", {}, {quorlane::testgen::TestExpectation::Kind::RowCount, 2}}},
                 {"a"},
                 {"t"}}),
      sample("migration",
             quorlane::migration::MigrationResult{
                 "ALTER TABLE t ADD c INT; DELETE FROM t WHERE a = 1",
                 quorlane::migration::RiskLevel::Caution,
                 {{quorlane::migration::RiskLevel::Safe, "ADD COLUMN t.c", "m", std::nullopt, "ALTER TABLE t DROP COLUMN c;"},
                  {quorlane::migration::RiskLevel::Caution, "DELETE FROM t", "m", "v", std::nullopt}},
                 true,
                 "ALTER TABLE t DROP COLUMN c;"}),
      sample("migration, empty", quorlane::migration::MigrationResult{}),
  };
}

// Compares the two forms of each sample and goes on after a mismatch, so one run reports every
// record that differs.
TEST(RecordForms, DirectDictsEqualTheDictsOfTheStructuredValues) {
  for (const Sample& s : samples()) {
    Ref direct = s.direct();
    // A dict's repr follows insertion order, so this also fails when the same keys and values were
    // inserted in a different order.
    EXPECT_EQ(repr(direct), repr(s.via_json())) << s.name;
    // Checking the direct dict is enough: if the reprs above are equal, the other dict has its
    // keys in the same order.
    EXPECT_EQ(unsorted_keys(direct.get()), "") << s.name;
  }
}

// Guards the identity of the input object, which a comparison of values could not: an equal copy
// would pass there.
TEST(RecordForms, TheCallersTextIsReusedNotCopied) {
  const std::string sql = "SELECT 'caf\u00e9'";
  Ref input = quorlane::py::str(sql);
  // Pairs the text with the Python object that already holds it. The text and the object must
  // outlive the conversion below, which gets this pairing by pointer.
  quorlane::py::TextInPlace in{Ref(), sql, input.get()};
  // The record has its own std::string copy of the text, so a match cannot come from the record
  // sharing storage with sql.
  Ref dict = quorlane::py::to_py(sb::TranspileResult{sql, "generic", "duckdb", {"SELECT 2"}, true, std::nullopt}, &in);
  // Compares pointers, not contents. The lookup lends its reference and gives null for a missing
  // key, so a dict without original_sql fails here too.
  EXPECT_EQ(PyDict_GetItemString(dict.get(), "original_sql"), input.get());
}

// A JSON object holds a key once, so a repeated field could vanish in the structured value without
// a trace. The writer therefore has to report it as an error in the program.
TEST(RecordForms, AKeyWrittenTwiceIsAWriterFailure) {
  struct Twice {
    int v = 1;
  };
  struct Writer {
    // Written as a static template-style function over a record and a writer, local to this test,
    // so the repeated key never enters a real record.
    static void run(const Twice& t, quorlane::record::JsonWriter& w) {
      w.field("a", t.v);
      w.field("a", t.v);
    }
  };
  // The value must be an object before the writer gets it, and it must outlive the writer, which
  // is built on it.
  nlohmann::json o = nlohmann::json::object();
  quorlane::record::JsonWriter w(o);
  EXPECT_THROW(Writer::run(Twice{}, w), std::logic_error);
}

}  // namespace
