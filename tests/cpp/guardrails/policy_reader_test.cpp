/*
 * Pins how PolicyConfig::from_json reads a policy, first with texts it refuses and then with texts
 * it accepts. It returns either a config or an error string, which the helpers turn into something
 * a table or a single expectation can compare. Error messages are compared whole, including line
 * and column, so rewording one or moving a position by a single character fails a case. No rule is
 * run here; the reader is tested alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/guardrails/policy.hpp"

namespace quorlane::guardrails {
namespace {

// Returns "ok" for a text that reads, so a case wrongly accepted shows up as a plain mismatch with
// the expected message.
std::string error_of(std::string_view text) {
  auto p = PolicyConfig::from_json(text);
  return p ? std::string("ok") : p.error();
}

// Columns count from 1 on the current line. A wrong value or key is reported where it starts: in
// {"tag_rules": null} the null starts at column 15. A missing field can be known only when the
// record closes, so {"tag_rules": [{"tag": "x"}]} points at the closing brace, column 27. Input
// that ends too early is reported at its last character, and empty input at column 0.
TEST(PolicyReader, Errors) {
  struct Case {
    std::string text, message;
  };
  // Limits must be whole numbers that fit u64. 18446744073709551616 is one above the largest, so
  // it is taken as floating point and refused, as are 3.0 and -0. A record may also be an array of
  // its fields in order: ["x"] lacks the action and has invalid length 1, while a fifth element
  // after the four known ones is trailing text. When both tag and action are missing, tag is
  // named. The case with a zero byte passes its length of 10, since the string would otherwise end
  // at that byte.
  const std::vector<Case> cases = {
      {"null", "invalid type: null, expected struct PolicyConfig at line 1 column 1"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n 5", "invalid type: integer `5`, expected struct PolicyConfig at line 2 column 2"},
      {R"({"tag_rules": null})", "invalid type: null, expected a sequence at line 1 column 15"},
      {R"({"cost_control": {"max_joins": 3, "max_joins": 4}})", "duplicate field `max_joins` at line 1 column 35"},
      {R"({"cost_control": {"max_joins": -1}})", "invalid value: integer `-1`, expected u64 at line 1 column 32"},
      {R"({"cost_control": {"max_joins": 3.0}})", "invalid type: floating point `3.0`, expected u64 at line 1 column 32"},
      {R"({"cost_control": {"max_joins": -0}})", "invalid type: floating point `-0.0`, expected u64 at line 1 column 32"},
      {R"({"cost_control": {"max_joins": 18446744073709551616}})",
       "invalid type: floating point `18446744073709551616.0`, expected u64 at line 1 column 32"},
      {R"({"cost_control": {"max_joins": "3"}})", R"(invalid type: string "3", expected u64 at line 1 column 32)"},
      {R"({"cost_control": {"require_limit": 1}})", "invalid type: integer `1`, expected a boolean at line 1 column 36"},
      {R"({"cost_control": 7})", "invalid type: integer `7`, expected struct CostControlConfig at line 1 column 18"},
      {R"({"tag_rules": [{"tag": "x"}]})", "missing field `action` at line 1 column 27"},
      {R"({"tag_rules": [{"action": "block"}]})", "missing field `tag` at line 1 column 34"},
      {R"({"tag_rules": [{}]})", "missing field `tag` at line 1 column 17"},
      {R"({"tag_rules": [{"tag": "x", "action": "Block"}]})",
       "unknown variant `Block`, expected `block` or `warn` at line 1 column 39"},
      {R"({"tag_rules": [{"tag": "x", "action": 1}]})", "expected value at line 1 column 39"},
      {R"({"tag_rules": [["x"]]})", "invalid length 1, expected struct TagRuleConfig with 4 elements at line 1 column 20"},
      {R"({"tag_rules": [["x", "warn", null, [], 5]]})", "trailing characters at line 1 column 40"},
      {R"({"tag_rules": [{"tag": 5, "action": "warn"}]})", "invalid type: integer `5`, expected a string at line 1 column 24"},
      {R"({"data_protection": {"blocked_columns": [{"table": "t"}]}})", "missing field `columns` at line 1 column 55"},
      {R"({"data_protection": {"blocked_columns": [{"table": "t", "columns": null}]}})",
       "invalid type: null, expected a sequence at line 1 column 68"},
      {"{} x", "trailing characters at line 1 column 4"},
      {R"({"tag_rules": [],})", "trailing comma at line 1 column 18"},
      {R"({"x": [1,]})", "trailing comma at line 1 column 10"},
      {R"({"a": [1, 2)", "EOF while parsing a list at line 1 column 11"},
      {R"({"a": 1)", "EOF while parsing an object at line 1 column 7"},
      {R"({"a)", "EOF while parsing a string at line 1 column 3"},
      {R"({"a" 1})", "expected `:` at line 1 column 6"},
      {R"({"a": [1 2]})", "expected `,` or `]` at line 1 column 10"},
      {R"({"a": 1 2})", "expected `,` or `}` at line 1 column 9"},
      {R"({"a": nul})", "expected ident at line 1 column 10"},
      {R"({"a": ?})", "expected value at line 1 column 7"},
      {R"({1: 2})", "key must be a string at line 1 column 2"},
      {R"({"a": "\q"})", "invalid escape at line 1 column 9"},
      {R"({"a": 01})", "invalid number at line 1 column 8"},
      {R"({"a": 1e999})", "number out of range at line 1 column 7"},
      {R"({"a": "\uDC00"})", "invalid unicode code point at line 1 column 14"},
      {R"({"a": "\uD800x"})", "lone leading surrogate in hex escape at line 1 column 14"},
      {R"({"a": "\u12)", "unexpected end of hex escape at line 1 column 11"},
      {std::string("{\"a\": \"\0\"}", 10), "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 8"},
      {"{\"tag_rules\": [{\"tag\": \"\xFF\", \"action\": \"warn\"}]}", "invalid unicode code point at line 1 column 25"},
      // A key the record does not define, or a known key at the wrong level, is refused where it stands.
      {R"({"Cost_Control": {"max_joins": 1}})", "unknown field `Cost_Control`, expected one of `cost_control`, `data_protection`, `query_patterns`, `tag_rules` at line 1 column 2"},
      {R"({"blocked_tables": [{"table": "salaries"}]})", "unknown field `blocked_tables`, expected one of `cost_control`, `data_protection`, `query_patterns`, `tag_rules` at line 1 column 2"},
      {R"({"data_protection": {"blocked_tables": [{"table": "t", "columns": ["a"]}]}})",
       "unknown field `columns`, expected one of `table`, `message` at line 1 column 56"},
      {R"({"version": 2, "cost_control": {"max_rows": [{"x": [[[]]]}], "max_joins": 4}})",
       "unknown field `max_rows`, expected one of `max_joins`, `max_tables`, `block_select_star`, `require_limit`, "
       "`max_limit`, `block_cross_join`, `max_complexity_score` at line 1 column 33"},
      {R"({"tag_rules": [{"tag": "x", "action": "warn", "exception": ["t.c"]}]})",
       "unknown field `exception`, expected one of `tag`, `action`, `message`, `exceptions` at line 1 column 47"},
      // A kind no statement is of would leave its list matching nothing.
      {R"({"query_patterns": {"block_statements": ["DELETE", "DELET"]}})",
       "unknown statement kind \"DELET\", expected the first word of a statement (SELECT, INSERT, UPDATE, DELETE, "
       "MERGE, CREATE, DROP ...) at line 1 column 52"},
      {R"({"query_patterns": {"allowed_statements": ["SELECT INTO"]}})",
       "unknown statement kind \"SELECT INTO\", expected the first word of a statement (SELECT, INSERT, UPDATE, "
       "DELETE, MERGE, CREATE, DROP ...) at line 1 column 44"},
      {R"({"query_patterns": {"block_statements": [""]}})",
       "unknown statement kind \"\", expected the first word of a statement (SELECT, INSERT, UPDATE, DELETE, MERGE, "
       "CREATE, DROP ...) at line 1 column 42"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.text), c.message) << c.text;
}

TEST(PolicyReader, Documents) {
  const auto read = [](std::string_view text) {
    auto p = PolicyConfig::from_json(text);
    // Adds the reader's own error to the failure, so a refused document explains itself in the
    // test output.
    EXPECT_TRUE(p) << text << ": " << (p ? "" : p.error());
    // The failure is already recorded at this point; the empty config just gives the lambda
    // something to return.
    return p ? *p : PolicyConfig{};
  };
  EXPECT_EQ(read("{}"), PolicyConfig{});
  // An array may stop early at the top level, and the sections it leaves out stay unset.
  EXPECT_EQ(read("[]"), PolicyConfig{});
  // A null section equals an absent one, unlike a null tag_rules, which the table of errors
  // refuses.
  EXPECT_EQ(read(R"({"cost_control": null})"), PolicyConfig{});
  // An empty object is not the same as null: the section is present, with no limit set in it.
  EXPECT_TRUE(read(R"({"cost_control": {}})").cost_control.has_value());

  // The largest u64 is accepted; the table of errors refuses the number one above it.
  EXPECT_EQ(read(R"({"cost_control": {"max_joins": 18446744073709551615}})").cost_control->max_joins,
            18446744073709551615u);
  EXPECT_EQ(read(R"({"cost_control": {"block_select_star": false}})").cost_control->block_select_star, false);

  // An empty list must stay distinct from an absent one. The rules treat an empty
  // allowed_statements as permitting no statement kind, and an unset one as no restriction, so
  // merging the two would reverse the meaning of the policy.
  const auto empty_list = read(R"({"query_patterns": {"allowed_statements": []}})");
  ASSERT_TRUE(empty_list.query_patterns->allowed_statements);
  EXPECT_TRUE(empty_list.query_patterns->allowed_statements->empty());
  // Null leaves the list unset, which is the opposite outcome to the empty list above.
  EXPECT_FALSE(read(R"({"query_patterns": {"allowed_statements": null}})").query_patterns->allowed_statements);
  // Statement kinds in any letter case, whether the tree models the statement or keeps it whole.
  EXPECT_EQ(*read(R"({"query_patterns": {"block_statements": ["delete", "Drop", "WITH", "call", "UNKNOWN"]}})")
                 .query_patterns->block_statements,
            (std::vector<std::string>{"delete", "Drop", "WITH", "call", "UNKNOWN"}));

  // An action may also be written as an object with the variant as its key and null as its value;
  // it reads the same as the plain string "warn".
  EXPECT_EQ(read(R"({"tag_rules": [{"tag": "x", "action": {"warn": null}}]})").tag_rules[0].action, TagRuleAction::Warn);
  // The sections are matched by position: cost_control, data_protection, query_patterns,
  // tag_rules, with null holding the place of a skipped one. Objects and arrays may be mixed, as
  // data_protection is an object here while the entry in its list is an array.
  const auto arrays = read(R"([null, {"blocked_columns": [["users", ["ssn"]]]}, null, [["pii", "warn"]]])");
  // The rule array stops after tag and action, so the message stays unset and the exceptions stay
  // empty.
  EXPECT_EQ(arrays.tag_rules, (std::vector<TagRuleConfig>{{"pii", TagRuleAction::Warn, std::nullopt, {}}}));
  EXPECT_EQ(arrays.data_protection->blocked_columns,
            (std::vector<BlockedColumnConfig>{{"users", {"ssn"}, std::nullopt}}));
  EXPECT_FALSE(read(R"({"data_protection": {"blocked_tables": [{"table": "t", "message": null}]}})")
                   .data_protection->blocked_tables[0]
                   .message);

  // One document sets all four sections together, and the checks below pick a value from each of
  // the first three, to show that reading one section does not disturb the next.
  const auto full = read(
      R"({"cost_control": {"max_joins": 3, "require_limit": true, "max_limit": 1000}, "data_protection": )"
      R"({"blocked_tables": [{"table": "salaries"}], "blocked_columns": [{"table": "users", "columns": )"
      R"(["email", "ssn"], "message": "PII"}], "require_where_clause": true}, "query_patterns": )"
      R"({"allowed_statements": ["SELECT"]}, "tag_rules": [{"tag": "pii", "action": "warn"}]})");
  EXPECT_EQ(full.cost_control->max_limit, 1000u);
  EXPECT_EQ(full.data_protection->blocked_columns[0].message, "PII");
  EXPECT_EQ(full.data_protection->blocked_tables[0].table, "salaries");
  EXPECT_EQ(*full.query_patterns->allowed_statements, std::vector<std::string>{"SELECT"});
  EXPECT_EQ(read(R"({"tag_rules": [{"tag": "caf\u00e9 \ud83d\ude00", "action": "block"}]})").tag_rules[0].tag,
            "caf\xC3\xA9 \xF0\x9F\x98\x80");

  // The value under an unknown key is read through to any depth without using the stack, and the
  // key is refused after it.
  std::string deep = R"({"x": )" + std::string(200000, '[') + std::string(200000, ']') + "}";
  // The error points at column 2, where the key starts, so that position has to be kept while
  // 400,000 brackets are read past.
  EXPECT_EQ(error_of(deep), "unknown field `x`, expected one of `cost_control`, `data_protection`, `query_patterns`, `tag_rules` at line 1 column 2");
}

}  // namespace
}  // namespace quorlane::guardrails
