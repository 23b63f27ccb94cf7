/*
 * Drives policy checks from SQL text and a JSON policy through to a PolicyResult, then tests the
 * parts around that path: plan facts, the supported-statement test, the audit record and the JSON
 * form. Calls to check_policy share the small schema from shop() and pass a planner callback that
 * gives either no plan or fixed facts, so the test picks the road and not a real planner. Expected
 * values are exact rule lists, counts and strings, so a change in finding order, message text or
 * rule count fails here.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/common/json_writer.hpp"
#include "policy_text.hpp"
#include "engine/guardrails/audit.hpp"
#include "engine/guardrails/engine.hpp"
#include "engine/guardrails/fast_path.hpp"
#include "engine/gsp/parser.hpp"

namespace quorlane::guardrails {
namespace {

// The tag on users.email is stored as "PII" while the policies below ask for "pii", so the tag
// cases also depend on matching without regard to letter case. The salaries table carries no tag,
// so a finding on it has to come from a blocked list.
schema::SchemaDefinition shop() {
  schema::SchemaDefinition s;
  s.dialect = SqlDialect::Postgres;
  s.tables["users"].columns = {{.name = "id", .type = "INT"}, {.name = "email", .type = "TEXT", .tags = {"PII"}}};
  s.tables["salaries"].columns = {{.name = "user_id", .type = "INT"}, {.name = "amount", .type = "INT"}};
  return s;
}

// Gives check_policy no facts, which leaves it the text-only road or the refusal.
std::optional<PlanFacts> no_plan(front::Front&) { return std::nullopt; }
// Returns the same facts for whatever text is checked, so they need not agree with the SQL: a
// query on one table is still judged as having 3 joins and 4 tables.
std::optional<PlanFacts> planned(front::Front&) {
  PlanFacts f;
  f.join_count = 3;
  f.table_count = 4;
  f.has_limit = true;
  f.has_filter_step = true;
  f.tables = {"users"};
  return f;
}

// Keeps order and duplicates, so a comparison also pins the order of findings and how often a rule
// reports. Warnings are left out.
std::vector<std::string> rules_of(const PolicyResult& r) {
  std::vector<std::string> out;
  for (const auto& v : r.violations) out.push_back(v.rule);
  return out;
}

// Which road decides: the rules (12), the text-only road (1 to 3) or the refusal (0).
TEST(PolicyCheck, Roads) {
  const auto schema = shop();
  struct Case {
    std::string sql, policy;
    // In this table a count of 0 goes together with a single validation_failed violation.
    std::uint64_t evaluated;
    std::vector<std::string> violations;
  };
  // The count follows the parts of the policy that are set. In the second case a tag rule, a
  // blocked column and a blocked table give 3, yet two violations, because the tag rule only
  // warns. Adding max_joins, or require_where_clause even as false, turns an answerable text into
  // a refusal: the check is not done in part. An UPDATE is refused, but the same statement form
  // with RETURNING is answered.
  const std::vector<Case> cases = {
      // A relation the schema does not list may be a view made before over anything: it is named too.
      {"SELECT email FROM users JOIN nowhere ON 1 = 1", R"({"tag_rules": [{"tag": "pii", "action": "block"}]})", 1,
       {"tag_rules", "tag_rules"}},
      {"SELECT email FROM users, salaries",
       R"({"tag_rules": [{"tag": "pii", "action": "warn"}], "data_protection":
           {"blocked_columns": [{"table": "users", "columns": ["email"]}], "blocked_tables": [{"table": "salaries"}]}})",
       3, {"blocked_columns", "blocked_tables"}},
      {"SELECT email FROM users", R"({"data_protection": {"blocked_columns": [{"table": "users", "columns": ["email"]}]},
           "cost_control": {"max_joins": 1}})", 0, {"validation_failed"}},
      {"INSERT INTO t SELECT * FROM salaries", R"({"data_protection": {"blocked_tables": [{"table": "salaries"}]}})", 0,
       {"validation_failed"}},
      {"INSERT INTO t SELECT email FROM users", R"({"data_protection": {"blocked_columns": [{"table": "users", "columns": ["email"]}]}})",
       1, {"blocked_columns", "blocked_columns"}},
      {"SELECT email FROM users", R"({"data_protection": {"require_where_clause": false,
           "blocked_columns": [{"table": "users", "columns": ["email"]}]}})", 0, {"validation_failed"}},
      {"UPDATE users SET email = 'x'", R"({"tag_rules": [{"tag": "pii", "action": "block"}]})", 0, {"validation_failed"}},
      {"UPDATE users SET id = 1 RETURNING email", R"({"tag_rules": [{"tag": "pii", "action": "block"}]})", 1,
       {"tag_rules"}},
      {"SELECT email FROM users", "{}", 0, {"validation_failed"}},
      {"SELECT email FROM users", R"({"data_protection": {}})", 0, {"validation_failed"}},
      {"SELEC email", R"({"tag_rules": [{"tag": "pii", "action": "block"}]})", 0, {"validation_failed"}},
      {"WITH salaries AS (SELECT 1 AS a) SELECT a FROM salaries",
       R"({"data_protection": {"blocked_tables": [{"table": "salaries"}]}})", 1, {}},
      {"SELECT CASE WHEN 1 = 1 THEN (SELECT max(amount) FROM salaries) END",
       R"({"data_protection": {"blocked_tables": [{"table": "salaries"}]}})", 1, {"blocked_tables"}},
      {"SELECT id FROM users WHERE id BETWEEN 0 AND (SELECT max(amount) FROM salaries)",
       R"({"data_protection": {"blocked_tables": [{"table": "salaries"}]}})", 1, {"blocked_tables"}},
      {"SELECT 1 FROM users WHERE id IN (SELECT user_id FROM Salaries)",
       R"({"data_protection": {"blocked_tables": [{"table": "SALARIES"}]}})", 1, {"blocked_tables"}},
      {"CREATE VIEW v AS SELECT * FROM salaries", R"({"data_protection": {"blocked_tables": [{"table": "salaries"}]}})", 1,
       {"blocked_tables"}},
      {"SELECT email FROM users", R"({"tag_rules": [{"tag": "pii", "action": "block", "exceptions": ["USERS.Email"]}]})",
       1, {}},
      // A schema-qualified entry names the table it qualifies; another schema's table of that name is not it.
      {"SELECT amount FROM salaries", R"({"data_protection": {"blocked_tables": [{"table": "public.salaries"}]}})", 1,
       {"blocked_tables"}},
      {"SELECT amount FROM public.salaries", R"({"data_protection": {"blocked_tables": [{"table": "hr.salaries"}]}})", 1,
       {}},
      {"SELECT * FROM hr.salaries, public.salaries",
       R"({"data_protection": {"blocked_tables": [{"table": "public.salaries"}]}})", 1, {"blocked_tables"}},
  };
  for (const auto& c : cases) {
    // policy() throws on JSON that does not read, so a mistyped policy in a case ends the test
    // instead of being compared.
    const auto r = check_policy(c.sql, schema, policy(c.policy), &no_plan);
    EXPECT_EQ(r.policies_evaluated, c.evaluated) << c.sql << " " << c.policy;
    EXPECT_EQ(rules_of(r), c.violations) << c.sql << " " << c.policy;
    // Only violations decide allowed; the second case also carries a warning, which has no part in
    // this.
    EXPECT_EQ(r.allowed, r.violations.empty());
    // The audit record holds its own copies of these figures, so each one is compared with the
    // result it describes.
    EXPECT_EQ(r.audit.policies_checked, r.policies_evaluated);
    EXPECT_EQ(r.audit.violation_count, r.violations.size());
    EXPECT_EQ(r.audit.warning_count, r.warnings.size());
    EXPECT_EQ(r.audit.allowed, r.allowed);
  }
}

TEST(PolicyCheck, Refusal) {
  // The policy is empty, so no rule could object, and the query is still denied: what cannot be
  // checked is not let through. The callback returns no plan whatever the text, so the unknown
  // names are not needed for this outcome.
  const auto r = check_policy("SELECT nothing FROM nowhere", shop(), policy("{}"), &no_plan);
  ASSERT_EQ(r.violations.size(), 1u);
  const auto& v = r.violations[0];
  EXPECT_EQ(v.category, PolicyCategory::Custom);
  EXPECT_EQ(v.message, "Query failed validation and cannot be checked against policies");
  EXPECT_EQ(v.remediation, "Fix the validation errors before running policy checks");
  EXPECT_EQ(v.detail, (ViolationDetail{CustomRule{"Query did not pass SQL validation"}}));
  EXPECT_FALSE(r.allowed);
  EXPECT_TRUE(r.warnings.empty());
}

TEST(PolicyCheck, RulesRoad) {
  const auto schema = shop();
  auto r = check_policy("SELECT email FROM users", schema, policy("{}"), &planned);
  EXPECT_TRUE(r.allowed);
  // An empty policy still counts 12, because on this road the figure is the number of rules run
  // and not the number configured.
  EXPECT_EQ(r.policies_evaluated, 12u);
  EXPECT_EQ(r.audit.policies_checked, 12u);

  // The fixed facts exceed both limits, 3 joins over 2 and 4 tables over 3. The policy names
  // max_tables first, but max_joins is reported first, since findings follow the order of the rule
  // table.
  r = check_policy("SELECT email FROM users", schema, policy(R"({"cost_control": {"max_tables": 3, "max_joins": 2}})"),
                   &planned);
  EXPECT_EQ(rules_of(r), (std::vector<std::string>{"max_joins", "max_tables"}));
  EXPECT_FALSE(r.allowed);
  EXPECT_EQ(r.audit.violation_count, 2u);

  // With the action warn the finding moves to warnings, and the query stays allowed.
  r = check_policy("SELECT email FROM users", schema, policy(R"({"tag_rules": [{"tag": "pii", "action": "warn"}]})"),
                   &planned);
  EXPECT_TRUE(r.allowed);
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_EQ(r.audit.warning_count, 1u);
}

// The facts of a text are those of its costliest statement; a text that does not plan has none.
TEST(PolicyCheck, ExplainFacts) {
  const auto schema = shop();
  struct Case {
    const char* sql;
    std::uint64_t joins, tables;
    bool limit, cross, star, filter;
    // The order is not that of the text: the fourth case names salaries first and expects users
    // first.
    std::vector<std::string> read;
  };
  // Facts of separate statements are not merged. In the fourth case the first statement has a
  // WHERE and a LIMIT, yet limit and filter are false, because the join in the second makes it the
  // costlier one. Within one statement a subquery does count: the third case gets its filter from
  // the inner WHERE. Empty statements and a trailing comment, as in the last case, change nothing.
  const Case cases[] = {
      {"SELECT u.id FROM users u JOIN salaries s ON s.user_id = u.id WHERE s.amount > 1 LIMIT 5", 1, 2, true, false,
       false, true, {"users", "salaries"}},
      {"SELECT * FROM users CROSS JOIN salaries", 1, 2, false, true, true, false, {"users", "salaries"}},
      {"SELECT * FROM (SELECT id FROM users WHERE id = 1) s", 0, 1, false, false, true, false, {"users"}},
      {"SELECT id FROM users WHERE id = 1 LIMIT 1; SELECT * FROM salaries s JOIN users u ON u.id = s.user_id", 1, 2,
       false, false, true, false, {"users", "salaries"}},
      {"SELECT amount FROM salaries; ; -- x\n", 0, 1, false, false, false, false, {"salaries"}},
  };
  for (const auto& c : cases) {
    const auto f = explain_facts(c.sql, schema);
    // Stops the test before the optional is dereferenced empty.
    ASSERT_TRUE(f) << c.sql;
    EXPECT_EQ(f->join_count, c.joins) << c.sql;
    EXPECT_EQ(f->table_count, c.tables) << c.sql;
    EXPECT_EQ(f->has_limit, c.limit) << c.sql;
    EXPECT_EQ(f->has_cross_join, c.cross) << c.sql;
    EXPECT_EQ(f->uses_select_star, c.star) << c.sql;
    EXPECT_EQ(f->has_filter_step, c.filter) << c.sql;
    EXPECT_EQ(f->tables, c.read) << c.sql;
  }
  // One statement that does not plan voids the whole text, even when the statement before it
  // plans, as in the third text here.
  for (const char* sql : {"", "SELECT nothing FROM nowhere", "SELECT id FROM users; SELECT nothing FROM nowhere",
                          "DROP TABLE users"})
    EXPECT_FALSE(explain_facts(sql, schema)) << sql;
}

TEST(PolicyCheck, SupportedStatements) {
  struct Case {
    std::string sql;
    bool supported;
  };
  // Near-identical pairs mark the border: DEFAULT VALUES is supported once RETURNING is added, and
  // CREATE TABLE with AS SELECT but not with a column list. One unsupported statement makes the
  // whole text unsupported. No schema is passed, so the verdict rests on the text and its dialect
  // alone.
  const std::vector<Case> cases = {
      {"SELECT 1", true},
      {"INSERT INTO t VALUES (1)", true},
      {"INSERT INTO t DEFAULT VALUES", false},
      {"INSERT INTO t DEFAULT VALUES RETURNING a", true},
      {"UPDATE t SET a = 1", false},
      {"DELETE FROM t", true},
      {"CREATE VIEW v AS SELECT 1", true},
      {"CREATE TABLE t AS SELECT 1", true},
      {"CREATE TABLE t (a INT)", false},
      {"MERGE INTO t USING s ON t.a = s.a WHEN MATCHED THEN DELETE", true},
      {"SELECT 1; DROP TABLE t", false},
      {"", false},
      {"SELEC 1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(fast_path_supported(c.sql, SqlDialect::Postgres), c.supported) << c.sql;
  // Read in the text's own dialect: SingleStore's cast operator is no MySQL.
  EXPECT_TRUE(fast_path_supported("SELECT a :> BIGINT FROM t", SqlDialect::SingleStore));
  EXPECT_FALSE(fast_path_supported("SELECT a :> BIGINT FROM t", SqlDialect::MySql));
}

TEST(PolicyAuditRecord, HashAndTime) {
  EXPECT_EQ(sql_hash(""), "e3b0c44298fc1c14");
  EXPECT_EQ(sql_hash("abc"), "ba7816bf8f01cfea");
  // The text is hashed as it stands, without trimming or case folding, so a trailing space or
  // another letter case gives another hash.
  EXPECT_NE(sql_hash("SELECT 1"), sql_hash("SELECT 1 "));
  EXPECT_NE(sql_hash("SELECT 1"), sql_hash("select 1"));
  // The explicit length keeps the zero byte inside the view; a plain literal would end before it.
  EXPECT_EQ(sql_hash(std::string_view("a\0b", 3)).size(), 16u);

  using namespace std::chrono;
  const sys_days day = year{2026} / 3 / 4;
  EXPECT_EQ(audit_timestamp(day + hours{5} + minutes{6} + seconds{7}), "2026-03-04T05:06:07.000Z");
  // The 999 extra microseconds are cut off and not rounded, or the time would move on to
  // 00:00:01.000.
  EXPECT_EQ(audit_timestamp(day + milliseconds{999} + microseconds{999}), "2026-03-04T00:00:00.999Z");

  // The time is passed in, which makes the timestamp predictable. The checks below read the braces
  // back by position: allowed first, then 2 as warnings, 12 as policies checked and 5 as
  // milliseconds.
  const auto a = build_audit_at("SELECT 1", {true, 0, 2, 12, 5}, day);
  EXPECT_EQ(a.timestamp, "2026-03-04T00:00:00.000Z");
  EXPECT_EQ(a.sql_hash, sql_hash("SELECT 1"));
  EXPECT_TRUE(a.allowed);
  EXPECT_EQ(a.warning_count, 2u);
  EXPECT_EQ(a.policies_checked, 12u);
  EXPECT_EQ(a.evaluation_time_ms, 5u);
  // A start later than now yields 0 and not a negative or wrapped duration.
  EXPECT_EQ(elapsed_ms(steady_clock::now() + hours{1}), 0u);
}

TEST(PolicyAuditRecord, WrittenForm) {
  // The result already holds one violation, and the one pushed next does not touch the audit. The
  // written violation_count therefore stays 1 beside two entries, which shows that the writer
  // copies the audit and does not recount.
  PolicyResult r = validation_failure("x", 3);
  r.violations.push_back({"max_joins", PolicyCategory::CostControl, PolicySeverity::Error, "m", std::nullopt,
                          {ExceededLimit{"join_count", 2, 3}}});
  const auto j = record::to_json(r);
  EXPECT_EQ(j["policies_evaluated"], 0);
  EXPECT_EQ(j["audit"]["policies_checked"], 0);
  EXPECT_EQ(j["audit"]["violation_count"], 1);
  EXPECT_EQ(j["audit"]["evaluation_time_ms"], 3);
  EXPECT_EQ(j["violations"][0]["category"], "custom");
  EXPECT_EQ(j["violations"][0]["severity"], "error");
  EXPECT_EQ(j["violations"][0]["detail"], (nlohmann::json{{"type", "custom_rule"}, {"detail", "Query did not pass SQL validation"}}));
  // A remediation that is not set leaves its key out; it is not written as null.
  EXPECT_FALSE(j["violations"][1].contains("remediation"));
  EXPECT_EQ(j["violations"][1]["detail"],
            (nlohmann::json{{"type", "exceeded_limit"}, {"metric", "join_count"}, {"limit", 2}, {"actual", 3}}));
  // The JSON library compares 2 and 2.0 as equal, so the comparison above would not notice a limit
  // written as a floating-point number.
  EXPECT_TRUE(j["violations"][1]["detail"]["limit"].is_number_integer());
  const std::vector<std::pair<ViolationDetail, nlohmann::json>> details = {
      {{BlockedColumn{"t", "c"}}, {{"type", "blocked_column"}, {"table", "t"}, {"column", "c"}}},
      {{BlockedTable{"t"}}, {{"type", "blocked_table"}, {"table", "t"}}},
      {{BlockedStatement{"DROP"}}, {{"type", "blocked_statement"}, {"statement", "DROP"}}},
      {{BlockedPattern{"SELECT *"}}, {{"type", "blocked_pattern"}, {"pattern", "SELECT *"}}},
      {{TagViolation{"pii", "t", "c"}}, {{"type", "tag_violation"}, {"tag", "pii"}, {"table", "t"}, {"column", "c"}}},
  };
  for (const auto& [d, expected] : details) EXPECT_EQ(record::to_json(d), expected);
  // Comparing the whole object also shows that a warning is written without severity, detail or
  // remediation.
  const auto w = record::to_json(PolicyWarning{"tag_rules", PolicyCategory::TagRules, "m"});
  EXPECT_EQ(w, (nlohmann::json{{"rule", "tag_rules"}, {"category", "tag_rules"}, {"message", "m"}}));
}

}  // namespace
}  // namespace quorlane::guardrails
