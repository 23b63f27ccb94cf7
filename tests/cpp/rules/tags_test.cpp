// The tag engine: the driver, the six tags over the cases of tags.cases, the statement
// walk's collectors and the column test, the order of the results and the written form.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "engine/common/json_writer.hpp"
#include "engine/rules/tags/rule_checks.hpp"
#include "fixture.hpp"
#include "sql/dialects/dialect.hpp"
#include "sql/pipeline/dialect_ops.hpp"
#include "sql/tokens/tokenizer.hpp"

namespace {

using namespace quorlane;
using rules::tags::TagAnalysis;
using vernatic::DialectType;

// Checks the tag engine from its driver down to its collectors. Fixture cases are unpacked from
// their one-line form, run through run_tag_rules and compared with the triggered tags, their spans
// and their functions. Other tests parse SQL directly and hand the tree to the walk and collector
// functions, whose results point into that tree, so the parsed statements must stay alive while
// the results are used. Two texts of extreme size test the driver's limits.
std::string unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Built on getline, so a separator at the end adds no empty part: "a;b;" gives a and b, and an
// empty string gives nothing.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, sep)) out.push_back(part);
  return out;
}

// Renders only the triggered tags, in the notation of the expectations, for use in failure
// messages. A tag without reports is shown by its name alone.
std::string shown(const TagAnalysis& a) {
  std::string out = a.parse_ok ? "" : "\n  parse_ok false";
  for (const auto& r : a.results) {
    if (!r.triggered) continue;
    if (r.reports.empty()) out += "\n  " + std::string(r.tag_name);
    for (const auto& rep : r.reports) {
      out += "\n  " + std::string(r.tag_name) + ": " + rep.query_span;
      if (rep.functions) {
        out += " |";
        for (const auto& f : *rep.functions) out += " " + f + ";";
      }
    }
  }
  return out.empty() ? " (none)" : out;
}

void check_tags(vernatic::DialectType d, const rule_fixtures::FixtureCase& c) {
  const auto options = rule_fixtures::head_options(c.head);
  std::vector<std::string> skip;
  if (options.count("skip"))
    for (std::string s : split(options.at("skip"), ',')) {
      // A space inside a skip entry is written %20 in the case head. The loop variable is a copy,
      // so it can be changed in place; only the first %20 of an entry is replaced.
      if (auto at = s.find("%20"); at != std::string::npos) s.replace(at, 3, " ");
      skip.push_back(s);
    }
  const std::string sql = unescape(c.sql);
  const TagAnalysis a = rules::tags::run_tag_rules(sql, d, skip);
  const std::string where = "tags.cases:" + std::to_string(c.line) + "\n" + sql + "\ngives" + shown(a);

  bool parse_ok = true;
  std::vector<std::pair<std::string, std::vector<std::string>>> expect;  // tag, [span, functions...]
  for (const auto& e : c.expect) {
    if (e == "none") continue;
    if (e == "parse_ok false") {
      parse_ok = false;
      continue;
    }
    // Only the first ": " separates the tag from its report, so a span may itself contain a colon
    // and a space.
    const auto colon = e.find(": ");
    if (colon == std::string::npos) {
      expect.push_back({e, {}});
      continue;
    }
    std::vector<std::string> report;
    const std::string rest = e.substr(colon + 2);
    // Functions follow " | " and are separated by semicolons. "t: a = b | F(a); G(b)" becomes the
    // tag t with the list "a = b", "F(a)", "G(b)". Without a bar the position is npos and the
    // whole rest is the span.
    const auto bar = rest.find(" | ");
    report.push_back(unescape(rest.substr(0, bar)));
    if (bar != std::string::npos)
      for (const auto& f : split(rest.substr(bar + 3), ';')) report.push_back(f.substr(f.find_first_not_of(' ')));
    expect.push_back({e.substr(0, colon), report});
  }
  EXPECT_EQ(a.parse_ok, parse_ok) << where;
  std::vector<std::pair<std::string, std::vector<std::string>>> got;
  for (const auto& r : a.results) {
    if (!r.triggered) continue;
    // Gives the same pair, a name with an empty list, that an expectation without a colon produces
    // above.
    if (r.reports.empty()) got.push_back({std::string(r.tag_name), {}});
    for (const auto& rep : r.reports) {
      std::vector<std::string> report{rep.query_span};
      if (rep.functions) report.insert(report.end(), rep.functions->begin(), rep.functions->end());
      got.push_back({std::string(r.tag_name), report});
    }
  }
  EXPECT_EQ(got, expect) << where;
  // Results come in the table's order, the skipped tags left out.
  std::vector<std::string_view> order, names;
  // Untriggered tags are included here, unlike in the comparison above: each tag that was not
  // skipped must have a result whether or not it fired.
  for (const auto& r : a.results) order.push_back(r.tag_name);
  for (auto n : rules::tags::tag_names())
    if (std::find(skip.begin(), skip.end(), std::string(n)) == skip.end()) names.push_back(n);
  EXPECT_EQ(order, names) << where;
}

// The raw-text tag skips a "#" line exactly where the dialect's tokenizer reads it as a comment,
// so that the tag and the parser never disagree on what the text holds.
TEST(Tags, HashCommentsAsTheTokenizerReadsThem) {
  const std::string sql = "# create or replace table t\nSELECT 1";
  for (auto d : vernatic::kAllDialects) {
    const auto tokens = vernatic::Tokenizer::tokenize(vernatic::dialect_settings(d).tokenizer, sql);
    // If "#" opens a comment, the whole first line disappears and SELECT is the first token. A
    // failed or empty tokenization counts as not being a comment.
    const bool comment = tokens && !tokens->empty() && tokens->front().token_type == vernatic::TokenType::Select;
    const TagAnalysis a = rules::tags::run_tag_rules(sql, d, {});
    const auto tag = std::find_if(a.results.begin(), a.results.end(),
                                  [](const auto& r) { return r.tag_name == "create_or_replace_table"; });
    ASSERT_NE(tag, a.results.end());
    // The phrase stands only in the "#" line, so the tag must fire exactly when that line is not a
    // comment.
    EXPECT_EQ(tag->triggered, !comment) << vernatic::dialect_name(d);
  }
}

// One row per dialect, named as the SQL engine names it.
TEST(Tags, FixtureCases) {
  static const cases::Ops ops = [] {
    std::vector<cases::Op> rows;
    // The dialect is captured by value because the callbacks are called after this loop has ended.
    for (auto d : vernatic::kAllDialects)
      rows.push_back(rule_fixtures::fixture_op(std::string(vernatic::dialect_name(d)),
                                               [d](const rule_fixtures::FixtureCase& c) { check_tags(d, c); }));
    return cases::Ops(std::move(rows));
  }();
  EXPECT_GT(rule_fixtures::run_fixture(std::string(QL_TEST_DATA_DIR) + "/tags.cases", ops), 30u);
}

TEST(Tags, LintSkipListLeavesFiveResults) {
  const TagAnalysis a = rules::tags::run_tag_rules("SELECT 1", DialectType::Snowflake, std::vector<std::string>{"select_star"});
  std::vector<std::string_view> order;
  for (const auto& r : a.results) order.push_back(r.tag_name);
  EXPECT_EQ(order, (std::vector<std::string_view>{"create_or_replace_table", "filter_has_func", "join_has_func",
                                                  "agg_before_join", "select_without_limit"}));
}

TEST(Tags, StarSpansOfLongSelectListsAreClippedAroundTheFirstStar) {
  // The text is about 10,900 characters long and the star stands some 5,600 characters in, so a
  // span cut from either end of the text would miss it.
  std::string sql = "SELECT ";
  for (int i = 0; i < 300; ++i) sql += "column_number_" + std::to_string(i) + ", ";
  sql += "t.*, ";
  for (int i = 0; i < 300; ++i) sql += "other_column_" + std::to_string(i) + ", ";
  sql += "x FROM t LIMIT 1";
  const TagAnalysis a = rules::tags::run_tag_rules(sql, DialectType::Snowflake, {});
  // With nothing skipped, select_star is second in table order; the next assertion guards that
  // index.
  const auto& star = a.results[1];
  ASSERT_EQ(star.tag_name, "select_star");
  ASSERT_EQ(star.reports.size(), 1u);
  const std::string& span = star.reports[0].query_span;
  EXPECT_LE(span.size(), 1000u);
  // The lower bound requires the clip to use nearly all of its 1000 characters, not just a few
  // around the star.
  EXPECT_GE(span.size(), 990u);
  EXPECT_NE(span.find(", t.*, "), std::string::npos);
}

// The written forms: keys in the table's order of fields, absent report fields left out.
TEST(Tags, WrittenForm) {
  const TagAnalysis a = rules::tags::run_tag_rules("SELECT * FROM t WHERE lower(a) = 'x'", DialectType::Snowflake, {});
  const auto j = record::to_json(a);
  EXPECT_EQ(j["parse_ok"], true);
  const auto& star = j["results"][1];
  EXPECT_EQ(star["tag_name"], "select_star");
  EXPECT_EQ(star["triggered"], true);
  EXPECT_EQ(star["reports"][0].size(), 1u);  // query_span only
  const auto& filter = j["results"][2];
  // The query says lower(a), but functions are reported as the generator writes them, with the
  // name in upper case.
  EXPECT_EQ(filter["reports"][0]["functions"], nlohmann::json::array({"LOWER(a)"}));
  EXPECT_FALSE(filter["reports"][0].contains("description"));
  EXPECT_FALSE(filter["reports"][0].contains("metadata"));
}

// ---- the walks

std::vector<vernatic::Expression> parse(const std::string& sql, DialectType d = DialectType::Snowflake) {
  // A failed parse is recorded and answered with an empty vector, while callers take element 0 at
  // once. Texts passed here must therefore parse.
  auto r = vernatic::parse(vernatic::EngineDialect::build(d), sql);
  EXPECT_TRUE(r) << sql;
  return r ? std::move(*r) : std::vector<vernatic::Expression>{};
}

// Nodes are compared through their Snowflake text, so expected strings use the generator's
// spelling and not that of the input.
std::vector<std::string> texts(const std::vector<const vernatic::Expression*>& nodes) {
  std::vector<std::string> out;
  for (const auto* n : nodes) out.push_back(vernatic::generate_or_empty(*n, DialectType::Snowflake));
  return out;
}

TEST(TagWalks, Collectors) {
  auto s = parse(
      "WITH c AS (SELECT 1 AS a) SELECT (SELECT 2), x FROM (SELECT 3) d JOIN c ON TRUE WHERE EXISTS (SELECT 4) "
      "AND y IN (SELECT 5)");
  const auto nodes = rules::tags::walk_nodes(s[0]);
  // The six are the CTE body, the outer query and the subqueries selecting 2, 3, 4 and 5. Only the
  // one selecting 4 stands under EXISTS.
  EXPECT_EQ(texts(rules::tags::collect_selects(nodes)).size(), 6u);
  EXPECT_EQ(texts(rules::tags::collect_exists_selects(nodes)), (std::vector<std::string>{"SELECT 4"}));
  EXPECT_EQ(rules::tags::collect_joined_statements(nodes).size(), 1u);
  EXPECT_EQ(rules::tags::collect_filtered_statements(nodes).size(), 1u);

  auto outer_first = parse("SELECT a FROM (SELECT b FROM t) s WHERE EXISTS ((SELECT c FROM u))");
  // The outer SELECT is at index 0, and the derived table in FROM comes next.
  EXPECT_EQ(texts(rules::tags::collect_selects(rules::tags::walk_nodes(outer_first[0])))[1], "SELECT b FROM t");
  EXPECT_EQ(texts(rules::tags::collect_exists_selects(rules::tags::walk_nodes(outer_first[0]))),
            (std::vector<std::string>{"SELECT c FROM u"}));

  // A comma between tables does not count as a join. The temporary tree lives until the end of the
  // full expression, so the collected pointers are still valid when empty is called.
  EXPECT_TRUE(rules::tags::collect_joined_statements(rules::tags::walk_nodes(parse("SELECT 1 FROM a, b")[0])).empty());
  // The UPDATE has no WHERE of its own, so the only statement found is the SELECT inside its FROM.
  auto update = parse("UPDATE t SET a = 1 FROM (SELECT k FROM s WHERE k > 1) d");
  const auto filtered = rules::tags::collect_filtered_statements(rules::tags::walk_nodes(update[0]));
  ASSERT_EQ(filtered.size(), 1u);
  EXPECT_TRUE(filtered[0]->is(vernatic::Kind::Select));
}

TEST(TagWalks, ColumnFunctionsAndDatePartWords) {
  // Letter case is ignored and plurals are accepted, but the whole word has to match: neither a
  // longer name such as days_ago nor an empty word passes.
  for (std::string_view w : {"DAY", "day", "Quarters", "NANOSECOND"}) EXPECT_TRUE(rules::tags::is_date_part_word(w)) << w;
  for (std::string_view w : {"days_ago", "DAYZ", ""}) EXPECT_FALSE(rules::tags::is_date_part_word(w)) << w;

  struct Case {
    std::string condition;
    std::vector<std::string> functions;
  };
  // Only the outermost expression is reported, once: LOWER(TRIM(name)) does not give TRIM(name) as
  // well. A function over a literal gives nothing even when a column stands on the other side, and
  // the walk does enter the subquery of ANY.
  const std::vector<Case> cases = {
      {"UPPER(name) = 'X'", {"UPPER(name)"}},
      {"LOWER(TRIM(name)) = 'x'", {"LOWER(TRIM(name))"}},
      {"DATEADD(DAY, 1, order_date) > x", {"DATEADD(DAY, 1, order_date)"}},
      {"UPPER('abc') = col", {}},
      {"CAST(a AS INT) = 1", {"CAST(a AS INT)"}},
      {"a || UPPER(b) = 'x'", {"a || UPPER(b)"}},
      {"x = ANY (SELECT lower(y) FROM t)", {"LOWER(y)"}},
  };
  for (const auto& c : cases) {
    auto s = parse("SELECT 1 FROM t WHERE " + c.condition);
    const auto& where = s[0].get<vernatic::Kind::Select>().where_clause->this_;
    std::vector<const vernatic::Expression*> found;
    rules::tags::collect_column_functions(where, found);
    EXPECT_EQ(texts(found), c.functions) << c.condition;
  }
  // A column record named DAY inside function arguments is taken as a date part, not as a column.
  // The second value shows that elsewhere the key "column" is enough at any depth, whatever it
  // holds.
  const auto j = nlohmann::json::parse(R"({"function": {"args": [{"column": {"name": {"name": "DAY"}}}]}})");
  EXPECT_FALSE(rules::tags::value_references_column(j));
  EXPECT_TRUE(rules::tags::value_references_column(nlohmann::json::parse(R"([{"x": {"column": "not a record"}}])")));
}

TEST(TagDriver, DeepTextsAreAnsweredNotCrashed) {
  std::string deep = "SELECT ";
  for (int i = 0; i < 5000; ++i) deep += "(";
  deep += "1";
  for (int i = 0; i < 5000; ++i) deep += ")";
  const TagAnalysis a = rules::tags::run_tag_rules(deep, DialectType::Snowflake, {});
  // However the deep text is handled, each of the six tags must still have its result; parse_ok is
  // deliberately left open here. The flat chain below, in contrast, has to parse.
  EXPECT_EQ(a.results.size(), 6u);
  std::string chain = "SELECT a FROM t WHERE lower(a) = 'x'";
  for (int i = 0; i < 100000; ++i) chain += " OR a = 1";
  const TagAnalysis b = rules::tags::run_tag_rules(chain, DialectType::Generic, {});
  EXPECT_TRUE(b.parse_ok);
}

}  // namespace
