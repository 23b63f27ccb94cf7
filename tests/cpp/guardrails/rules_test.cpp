/*
 * Tests the guardrail rules one group at a time on hand-made plan facts, SQL text and JSON
 * policies, without a planner. The helper run() sends these through the whole default rule table
 * and returns the findings, which are compared as rule and message pairs in order. Limits, flags
 * and blocked tables are judged from PlanFacts, so those tests use a fixed "SELECT 1"; columns,
 * statement kinds and tags are judged from the SQL text, so those tests leave the facts at their
 * defaults. Tag rules are mostly called directly, and the last test covers the name comparisons.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "policy_text.hpp"
#include "engine/guardrails/names.hpp"
#include "engine/guardrails/rules.hpp"

namespace quorlane::guardrails {
namespace {

// The same tag is spelled "PII" on email and "pii" on ssn, and ssn has a second tag, so one schema
// covers both letter case and a column that several rules can hit. The columns of orders have no
// tags.
schema::SchemaDefinition tagged_schema() {
  schema::SchemaDefinition s;
  s.tables["users"].columns = {{.name = "id", .type = "INT"},
                               {.name = "email", .type = "TEXT", .tags = {"PII", "Contact"}},
                               {.name = "ssn", .type = "TEXT", .tags = {"pii", "Finance"}}};
  s.tables["orders"].columns = {{.name = "id", .type = "INT"}, {.name = "user_id", .type = "INT"}};
  return s;
}

// Holds just what the tables of cases compare; category, severity, remediation and detail are
// checked separately on single findings.
struct Found {
  std::string rule, message;
  // The defaulted comparison is what lets whole vectors of findings be compared in one
  // expectation.
  bool operator==(const Found&) const = default;
};
// Lets the test library print a finding as rule and message when a comparison fails.
std::ostream& operator<<(std::ostream& o, const Found& f) { return o << f.rule << ": " << f.message; }

// Order and duplicates are kept, because several cases depend on both. Warnings are dropped, so a
// test that needs them reads them from Findings itself.
std::vector<Found> violations_of(const Findings& f) {
  std::vector<Found> out;
  for (const auto& v : f.violations) out.push_back({v.rule, v.message});
  return out;
}

// Passes on the findings and drops the count of rules evaluated; a test that needs the count calls
// run_policy_rules itself. A policy text that does not read throws from policy().
Findings run(std::string_view sql, const PlanFacts& facts, std::string_view policy_json,
             const schema::SchemaDefinition& schema = tagged_schema()) {
  const PolicyConfig p = policy(policy_json);
  return run_policy_rules(default_rules(), {sql, facts, schema, p}).findings;
}

TEST(GuardrailRules, TableOrderAndCategories) {
  std::vector<std::string> names;
  for (const auto& r : default_rules()) names.emplace_back(r.name);
  // Findings come out in this order, so moving a rule in the table changes results elsewhere. The
  // positions used below rely on it too.
  EXPECT_EQ(names, (std::vector<std::string>{"max_joins", "max_tables", "block_select_star", "require_limit",
                                             "block_cross_join", "max_complexity_score", "blocked_columns",
                                             "blocked_tables", "require_where_clause", "allowed_statements",
                                             "block_statements", "tag_rules"}));
  // Positions 8, 9 and 11 are require_where_clause, allowed_statements and tag_rules: the last
  // rule on data protection, the first on query patterns and the single tag rule.
  EXPECT_EQ(default_rules()[8].category, PolicyCategory::DataProtection);
  EXPECT_EQ(default_rules()[9].category, PolicyCategory::QueryPatterns);
  EXPECT_EQ(default_rules()[11].category, PolicyCategory::TagRules);
  PlanFacts facts;
  const PolicyConfig empty = policy("{}");
  const auto schema = tagged_schema();
  // Rules that the policy does not configure still count as evaluated, so an empty policy gives
  // 12.
  EXPECT_EQ(run_policy_rules(default_rules(), {"SELECT 1", facts, schema, empty}).policies_evaluated, 12u);
}

// Each limit and flag at unset, false, equal to and over its limit.
TEST(GuardrailRules, LimitsAndPatterns) {
  // has_limit and has_filter_step are left at their default, and the require_limit and
  // require_where_clause cases fire because of that. The SQL passed along is a bare "SELECT 1", so
  // the joins, the star and the cross join come from these facts alone.
  PlanFacts f;
  f.join_count = 3;
  f.table_count = 4;
  f.complexity_score = 10;
  f.uses_select_star = true;
  f.has_cross_join = true;
  struct Case {
    std::string policy;
    std::vector<Found> expected;
  };
  // A limit is broken only when exceeded: with 3 joins, max_joins 3 passes and max_joins 2
  // reports. Zero is a real limit and does not mean unlimited, so a complexity score of 10 breaks
  // a maximum of 0. When two limits break, the report follows the rule table and not the order in
  // the policy.
  const std::vector<Case> cases = {
      {R"({"cost_control": {}})", {}},
      {R"({"cost_control": {"max_joins": 3, "max_tables": 4, "max_complexity_score": 10}})", {}},
      {R"({"cost_control": {"max_joins": 2}})", {{"max_joins", "Query has 3 joins, exceeding the maximum of 2"}}},
      {R"({"cost_control": {"max_tables": 3}})",
       {{"max_tables", "Query references 4 tables, exceeding the maximum of 3"}}},
      {R"({"cost_control": {"max_complexity_score": 0}})",
       {{"max_complexity_score", "Query complexity score is 10, exceeding the maximum of 0"}}},
      {R"({"cost_control": {"max_tables": 1, "max_joins": 1}})",
       {{"max_joins", "Query has 3 joins, exceeding the maximum of 1"},
        {"max_tables", "Query references 4 tables, exceeding the maximum of 1"}}},
      {R"({"cost_control": {"block_select_star": false, "require_limit": false, "block_cross_join": false}})", {}},
      {R"({"cost_control": {"block_select_star": true}})", {{"block_select_star", "SELECT * is not allowed by policy"}}},
      {R"({"cost_control": {"require_limit": true}})", {{"require_limit", "Query must include a LIMIT clause"}}},
      {R"({"cost_control": {"block_cross_join": true}})", {{"block_cross_join", "CROSS JOIN is not allowed by policy"}}},
      {R"({"data_protection": {"require_where_clause": false}})", {}},
      {R"({"data_protection": {"require_where_clause": true}})",
       {{"require_where_clause", "Query must include a WHERE clause"}}},
      {R"({"cost_control": {"max_limit": 1}})", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(violations_of(run("SELECT 1", f, c.policy)), c.expected) << c.policy;

  // The opposite end: the policy below sets the three maximums to 0 and switches on the flags, yet
  // nothing fires, because counts of 0 do not exceed 0 and both required parts are present.
  PlanFacts quiet;
  quiet.has_limit = true;
  quiet.has_filter_step = true;
  EXPECT_TRUE(run("SELECT 1", quiet,
                  R"({"cost_control": {"max_joins": 0, "max_tables": 0, "max_complexity_score": 0,
                      "block_select_star": true, "require_limit": true, "block_cross_join": true},
                      "data_protection": {"require_where_clause": true}})")
                  .violations.empty());
}

TEST(GuardrailRules, Details) {
  // Three joins break the limit of 2, and has_limit left unset breaks require_limit, so one run
  // gives two findings with different kinds of detail.
  PlanFacts f;
  f.join_count = 3;
  const auto found = run("SELECT 1", f, R"({"cost_control": {"max_joins": 2, "require_limit": true}})");
  // Stops the test before the findings are indexed below.
  ASSERT_EQ(found.violations.size(), 2u);
  const auto& j = found.violations[0];
  EXPECT_EQ(j.category, PolicyCategory::CostControl);
  EXPECT_EQ(j.severity, PolicySeverity::Error);
  EXPECT_EQ(j.remediation, "Reduce the number of joins or split into multiple queries");
  // The values are the metric, the limit and the actual count, in that order.
  EXPECT_EQ(j.detail, (ViolationDetail{ExceededLimit{"join_count", 2, 3}}));
  // A clause that is missing is reported as a blocked pattern, with the text "missing LIMIT" as
  // the pattern.
  EXPECT_EQ(found.violations[1].detail, (ViolationDetail{BlockedPattern{"missing LIMIT"}}));
  EXPECT_EQ(found.violations[1].remediation, "Add a LIMIT clause to restrict result set size");
}

TEST(GuardrailRules, BlockedTables) {
  PlanFacts f;
  // The list holds salaries twice on purpose. Repeated names are not merged, so one policy entry
  // gives a finding for each occurrence.
  f.tables = {"salaries", "orders", "salaries"};
  // The entry is written in capitals, while the message shows the name as the plan spells it.
  EXPECT_EQ(violations_of(run("SELECT 1", f, R"({"data_protection": {"blocked_tables": [{"table": "SALARIES"}]}})")),
            (std::vector<Found>{{"blocked_tables", "Access to table 'salaries' is blocked by policy"},
                                {"blocked_tables", "Access to table 'salaries' is blocked by policy"}}));
  // A schema-qualified entry names the table the plan reads.
  const auto q = run("SELECT 1", f, R"({"data_protection": {"blocked_tables": [{"table": "public.salaries", "message": "no"}]}})");
  ASSERT_EQ(q.violations.size(), 2u);
  // A custom message replaces the message alone; the remediation and the detail still name the
  // table, without the schema written in the entry.
  EXPECT_EQ(q.violations[0].message, "no");
  EXPECT_EQ(q.violations[0].remediation, "Remove table 'salaries' from the query or request access");
  EXPECT_EQ(q.violations[0].detail, (ViolationDetail{BlockedTable{"salaries"}}));
  // Names must match whole, so "salary" does not catch "salaries".
  EXPECT_TRUE(run("SELECT 1", f, R"({"data_protection": {"blocked_tables": [{"table": "salary"}]}})").violations.empty());
  // An entry listed twice reports twice.
  f.tables = {"orders"};
  EXPECT_EQ(run("SELECT 1", f, R"({"data_protection": {"blocked_tables": [{"table": "orders"}, {"table": "Orders"}]}})")
                .violations.size(),
            2u);
}

TEST(GuardrailRules, BlockedColumns) {
  // Default facts list no tables, so the findings below have to come from the SQL text and the
  // schema.
  const PlanFacts f;
  struct Case {
    std::string sql, policy;
    std::vector<Found> expected;
  };
  // Matching ignores letter case and a schema prefix in the entry, and the message still says
  // users.email. An entry with no columns blocks nothing. In the HAVING case ssn comes first in
  // the text but email is reported first, so the order is not that of the query. Three mentions of
  // email in one SELECT give one finding, unlike a table that the plan lists twice.
  const std::vector<Case> cases = {
      {"SELECT email FROM users", R"({"data_protection": {"blocked_columns": [{"table": "users", "columns": ["EMAIL"]}]}})",
       {{"blocked_columns", "Access to column 'users.email' is blocked by policy"}}},
      {"SELECT email FROM users", R"({"data_protection": {"blocked_columns": [{"table": "public.USERS", "columns": ["email"], "message": "m"}]}})",
       {{"blocked_columns", "m"}}},
      {"SELECT email FROM users", R"({"data_protection": {"blocked_columns": [{"table": "users", "columns": []}]}})", {}},
      {"SELECT email FROM users", R"({"data_protection": {"blocked_columns": [{"table": "orders", "columns": ["email"]}]}})", {}},
      // Read only in a filter, a HAVING or an ORDER BY: still read.
      {"SELECT count(*) FILTER (WHERE ssn <> '') FROM users",
       R"({"data_protection": {"blocked_columns": [{"table": "users", "columns": ["ssn"]}]}})",
       {{"blocked_columns", "Access to column 'users.ssn' is blocked by policy"}}},
      {"SELECT id FROM users GROUP BY id HAVING max(ssn) > '1' ORDER BY min(email)",
       R"({"data_protection": {"blocked_columns": [{"table": "users", "columns": ["email", "ssn"]}]}})",
       {{"blocked_columns", "Access to column 'users.email' is blocked by policy"},
        {"blocked_columns", "Access to column 'users.ssn' is blocked by policy"}}},
      {"SELECT email, email, EMAIL FROM users", R"({"data_protection": {"blocked_columns": [{"table": "users", "columns": ["email"]}]}})",
       {{"blocked_columns", "Access to column 'users.email' is blocked by policy"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(violations_of(run(c.sql, f, c.policy)), c.expected) << c.sql << " " << c.policy;
  const auto one = run("SELECT email FROM users", f, cases[0].policy);
  // The policy of the first case asks for EMAIL, and the remediation and detail checked here use
  // the lower-case name.
  ASSERT_EQ(one.violations.size(), 1u);
  EXPECT_EQ(one.violations[0].remediation, "Remove column 'email' from the query or request access");
  EXPECT_EQ(one.violations[0].detail, (ViolationDetail{BlockedColumn{"users", "email"}}));
}

TEST(GuardrailRules, StatementRules) {
  const PlanFacts f;
  struct Case {
    std::string sql, policy;
    std::vector<Found> expected;
    // The empty default lets a case leave this out, and the loop then skips the remediation check.
    std::string remediation = {};
  };
  // A query that starts with WITH counts as a SELECT. An empty allowed list permits nothing, so
  // even SELECT is reported, and the remediation ends after its colon. Two block entries that
  // match the same DROP give one finding, though the remediation lists both as written. A text
  // with only a comment has no statement to judge, so not even the empty allowed list reports it.
  const std::vector<Case> cases = {
      {"WITH c AS (SELECT 1) SELECT * FROM c", R"({"query_patterns": {"allowed_statements": ["select"]}})", {}},
      {"DELETE FROM t", R"({"query_patterns": {"allowed_statements": ["SELECT"]}})",
       {{"allowed_statements", "DELETE statements are not allowed by policy"}},
       "Only the following statement types are allowed: SELECT"},
      {"SELECT 1", R"({"query_patterns": {"allowed_statements": []}})",
       {{"allowed_statements", "SELECT statements are not allowed by policy"}},
       "Only the following statement types are allowed: "},
      {"DROP TABLE t", R"({"query_patterns": {"block_statements": ["drop", "DROP"]}})",
       {{"block_statements", "DROP statements are blocked by policy"}},
       "The following statement types are blocked: drop, DROP"},
      {"-- only a comment", R"({"query_patterns": {"allowed_statements": [], "block_statements": []}})", {}},
      {"DELETE FROM t", R"({"query_patterns": {}})", {}},
      // Every statement is judged, and no comment hides a statement's kind.
      {"SELECT 1; DROP TABLE t", R"({"query_patterns": {"block_statements": ["DROP"]}})",
       {{"block_statements", "DROP statements are blocked by policy"}}},
      {"SELECT 1; DELETE FROM t; DROP TABLE t", R"({"query_patterns": {"allowed_statements": ["SELECT"]}})",
       {{"allowed_statements", "DELETE statements are not allowed by policy"},
        {"allowed_statements", "DROP statements are not allowed by policy"}}},
      {"/* a */ -- b\nDELETE FROM t", R"({"query_patterns": {"allowed_statements": ["SELECT"], "block_statements": ["DELETE"]}})",
       {{"allowed_statements", "DELETE statements are not allowed by policy"},
        {"block_statements", "DELETE statements are blocked by policy"}}},
  };
  for (const auto& c : cases) {
    const auto found = run(c.sql, f, c.policy);
    EXPECT_EQ(violations_of(found), c.expected) << c.sql << " " << c.policy;
    // The second condition keeps the index below in range when a case has no findings; the
    // comparison above has then already judged it.
    if (!c.remediation.empty() && !found.violations.empty()) {
      EXPECT_EQ(found.violations[0].remediation, c.remediation);
      EXPECT_EQ(found.violations[0].category, PolicyCategory::QueryPatterns);
    }
  }
  const auto d = run("DELETE FROM t", f, R"({"query_patterns": {"block_statements": ["delete"]}})");
  ASSERT_EQ(d.violations.size(), 1u);
  // The detail holds the kind in capitals, although the policy wrote it in lower case.
  EXPECT_EQ(d.violations[0].detail, (ViolationDetail{BlockedStatement{"DELETE"}}));
}

TEST(GuardrailRules, TagRules) {
  const auto schema = tagged_schema();
  struct Case {
    std::string sql, policy;
    std::vector<Found> violations;
    // Only the messages are listed; the rule name and category of each warning are checked in the
    // loop below.
    std::vector<std::string> warnings;
  };
  // Action block fills violations and warn fills warnings, so reading ssn under "PII" block and
  // "finance" warn gives one of each. The message spells the tag as the policy does and the column
  // as the schema does. Exceptions drop single columns: with Users.EMAIL excepted, reading email
  // and ssn reports ssn alone. A column read through a WITH query is traced to its source, so e
  // from x is reported as users.email. A text that does not parse yields no finding from this
  // rule.
  const std::vector<Case> cases = {
      {"SELECT email FROM users", R"({"tag_rules": [{"tag": "pii", "action": "block"}]})",
       {{"tag_rules", "Column 'users.email' has tag 'pii' which is restricted by policy"}}, {}},
      {"SELECT ssn FROM users", R"({"tag_rules": [{"tag": "PII", "action": "block"}, {"tag": "finance", "action": "warn"}]})",
       {{"tag_rules", "Column 'users.ssn' has tag 'PII' which is restricted by policy"}},
       {"Column 'users.ssn' has tag 'finance' which is restricted by policy"}},
      {"SELECT email FROM users", R"({"tag_rules": [{"tag": "pii", "action": "warn", "message": "careful"}]})", {}, {"careful"}},
      {"SELECT email, ssn FROM users", R"({"tag_rules": [{"tag": "pii", "action": "block", "exceptions": ["Users.EMAIL"]}]})",
       {{"tag_rules", "Column 'users.ssn' has tag 'pii' which is restricted by policy"}}, {}},
      {"SELECT email, email FROM users", R"({"tag_rules": [{"tag": "pii", "action": "block"}]})",
       {{"tag_rules", "Column 'users.email' has tag 'pii' which is restricted by policy"}}, {}},
      {"SELECT id FROM users", R"({"tag_rules": [{"tag": "pii", "action": "block"}]})", {}, {}},
      {"SELECT email FROM users", R"({"tag_rules": []})", {}, {}},
      {"SELECT email FROM", R"({"tag_rules": [{"tag": "pii", "action": "block"}]})", {}, {}},
      // One finding per rule, however many tags of the column it matches.
      {"SELECT ssn FROM users", R"({"tag_rules": [{"tag": "pii", "action": "block"}, {"tag": "FINANCE", "action": "block"}]})",
       {{"tag_rules", "Column 'users.ssn' has tag 'pii' which is restricted by policy"},
        {"tag_rules", "Column 'users.ssn' has tag 'FINANCE' which is restricted by policy"}},
       {}},
      {"SELECT id FROM users WHERE email LIKE '%@x' ORDER BY email", R"({"tag_rules": [{"tag": "pii", "action": "block"}]})",
       {{"tag_rules", "Column 'users.email' has tag 'pii' which is restricted by policy"}}, {}},
      {"WITH x AS (SELECT email AS e FROM users) SELECT e FROM x", R"({"tag_rules": [{"tag": "pii", "action": "block"}]})",
       {{"tag_rules", "Column 'users.email' has tag 'pii' which is restricted by policy"}}, {}},
      {"SELECT email FROM users", R"({"tag_rules": [{"tag": "pii", "action": "block", "message": "no PII here"}]})",
       {{"tag_rules", "no PII here"}}, {}},
  };
  for (const auto& c : cases) {
    const PolicyConfig p = policy(c.policy);
    // Calls the rule directly, which needs no plan facts and keeps the other rules out of the
    // result.
    const auto found = check_tag_rules(c.sql, schema, p);
    EXPECT_EQ(violations_of(found), c.violations) << c.sql << " " << c.policy;
    std::vector<std::string> warnings;
    for (const auto& w : found.warnings) {
      warnings.push_back(w.message);
      EXPECT_EQ(w.category, PolicyCategory::TagRules);
      EXPECT_EQ(w.rule, "tag_rules");
    }
    EXPECT_EQ(warnings, c.warnings) << c.sql;
  }
  // Depends on the first case staying a lower-case "pii" block rule without a message; a check
  // further down uses the same policy.
  const auto v = check_tag_rules("SELECT email FROM users", schema, policy(cases[0].policy));
  ASSERT_EQ(v.violations.size(), 1u);
  EXPECT_EQ(v.violations[0].remediation, "Remove column 'users.email' from the query or request an exception");
  // The values are the tag as written in the policy, then the table, then the column.
  EXPECT_EQ(v.violations[0].detail, (ViolationDetail{TagViolation{"pii", "users", "email"}}));
  // A custom message leaves the remediation naming the column.
  const auto custom = check_tag_rules("SELECT email FROM users", schema, policy(cases.back().policy));
  // cases.back() has to stay the case with a custom message, so new cases belong before it.
  ASSERT_EQ(custom.violations.size(), 1u);
  EXPECT_EQ(custom.violations[0].remediation, "Remove column 'users.email' from the query or request an exception");

  // The exception names the table in any case against the schema's key.
  schema::SchemaDefinition keyed;
  // The spellings differ on purpose: the schema has orders and Email, the query asks for email,
  // and the exception says Orders.Email. These must meet without regard to case for the exception
  // to apply.
  keyed.tables["orders"].columns = {{.name = "Email", .type = "TEXT", .tags = {"pii"}}};
  const auto excepted = policy(R"({"tag_rules": [{"tag": "pii", "action": "block", "exceptions": ["Orders.Email"]}]})");
  EXPECT_TRUE(check_tag_rules("SELECT email FROM orders", keyed, excepted).violations.empty());
  // The same query without the exception does report, which shows that the empty result above
  // comes from the exception and not from a column that was not found.
  EXPECT_EQ(check_tag_rules("SELECT email FROM orders", keyed, policy(cases[0].policy)).violations.size(), 1u);
  // Without tables nothing can be tagged.
  EXPECT_TRUE(check_tag_rules("SELECT email FROM users", schema::SchemaDefinition{}, policy(cases[0].policy))
                  .violations.empty());
}

TEST(GuardrailNames, OneRulePerComparison) {
  struct Case {
    std::string a, b;
    // The first flag is for the names being equal as a whole, the second for both possibly meaning
    // the same table.
    bool same, table;
  };
  // Qualifiers count for the second flag only where both names have them. "public.salaries" and
  // "salaries" name one table although the names differ, while "public.salaries" and "hr.salaries"
  // do not. With three parts against two, the shared parts at the end decide, so
  // "db.public.salaries" matches "public.salaries". Case folding reaches beyond ASCII, as the
  // accented pair shows.
  const std::vector<Case> cases = {
      {"Users", "users", true, true},
      {"ÉTÉ", "été", true, true},
      {"users", "user", false, false},
      {"public.salaries", "salaries", false, true},
      {"salaries", "hr.salaries", false, true},
      {"public.salaries", "PUBLIC.Salaries", true, true},
      {"public.salaries", "hr.salaries", false, false},
      {"db.public.salaries", "public.salaries", false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(same_name(c.a, c.b), c.same) << c.a << " " << c.b;
    EXPECT_EQ(names_table(c.a, c.b), c.table) << c.a << " " << c.b;
  }
  EXPECT_TRUE(same_statement_kind("select", "SELECT"));
  // Letter case is ignored but spaces are not trimmed, so a kind has to be given as the bare word.
  EXPECT_FALSE(same_statement_kind("SELECT ", "SELECT"));
}

}  // namespace
}  // namespace quorlane::guardrails
