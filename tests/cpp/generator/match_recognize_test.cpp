// MATCH_RECOGNIZE: its clauses, their pretty layout and the dialects that refuse it.
#include "test_util.hpp"

namespace vernatic::gentest {
namespace {

// Builds a MATCH_RECOGNIZE node with its main clauses filled in and checks its text on one line,
// in pretty layout and in dialects that do not write it. The shared builder returns a new node on
// each call, because the nodes are moved into the expression that is generated. Smaller nodes
// built by hand cover the skip targets, aliases and empty lists that the full one leaves out.
MatchRecognize full() {
  MatchRecognize m;
  m.this_ = table("t");
  m.partition_by = items(col("a"));
  m.order_by.emplace().push_back(ordered(col("b")));
  MatchRecognizeMeasure measure;
  measure.this_ = alias(col("x"), "m");
  measure.window_frame = MatchRecognizeSemantics::Final;
  m.measures.emplace().push_back(std::move(measure));
  m.rows = MatchRecognizeRows::OneRowPerMatch;
  m.after = MatchRecognizeAfter::PastLastRow{};
  m.pattern = "A B+";
  m.define.emplace().emplace_back(ident("B"), bin<Kind::Gt>(col("x"), num("0")));
  return m;
}

Expression node(MatchRecognize m) { return Expression::make<Kind::MatchRecognize>(std::move(m)); }

TEST(MatchRecognize, ClausesInOrderOnOneLine) {
  const char* want =
      "t MATCH_RECOGNIZE (PARTITION BY a ORDER BY b MEASURES FINAL x AS m ONE ROW PER MATCH AFTER MATCH SKIP PAST LAST "
      "ROW PATTERN (A B+) DEFINE B AS x > 0)";
  // These four dialects must agree to the letter, so a single expected text serves them all.
  for (D d : {D::Trino, D::Presto, D::Snowflake, D::Oracle}) EXPECT_EQ(gen(node(full()), d), want) << dialect_name(d);
  GeneratorConfig lower = lower_case(D::Snowflake);
  // Keywords turn lower case, but the pattern is a stored string that is written as it stands. A
  // B+ therefore keeps its capitals, as does the name B under define.
  EXPECT_EQ(gen_with(node(full()), lower),
            "t match_recognize (partition by a order by b measures final x as m one row per match after match skip "
            "past last row pattern (A B+) define B as x > 0)");
}

TEST(MatchRecognize, PrettyOneClauseAndOneItemPerLine) {
  MatchRecognize m = full();
  // The second measure sets no semantics, so FINAL appears before the first one alone. It also
  // shows the comma between measures.
  m.measures->emplace_back().this_ = alias(col("y"), "n");
  EXPECT_EQ(gen(node(std::move(m)), D::Trino, true),
            "t\n"
            "MATCH_RECOGNIZE (\n"
            "  PARTITION BY a\n"
            "  ORDER BY\n"
            "    b\n"
            "  MEASURES\n"
            "    FINAL x AS m,\n"
            "    y AS n\n"
            "  ONE ROW PER MATCH\n"
            "  AFTER MATCH SKIP PAST LAST ROW\n"
            "  PATTERN (A B+)\n"
            "  DEFINE\n"
            "    B AS x > 0\n"
            ")");
}

TEST(MatchRecognize, OptionsAliasesAndEmptyLists) {
  struct Case {
    const char* name;
    MatchRecognize m;
    const char* out;
  };
  std::vector<Case> cases;
  {
    MatchRecognize m;
    m.this_ = table("t");
    m.pattern = "A";
    // Present but empty, which must write no PARTITION BY at all, just as if the list were absent.
    m.partition_by.emplace();
    m.alias = ident("r");
    cases.push_back({"only a pattern", std::move(m), "t MATCH_RECOGNIZE (PATTERN (A)) r"});
  }
  {
    // No table is set, so the expected text starts with the blank that would follow it.
    MatchRecognize m;
    m.rows = MatchRecognizeRows::AllRowsPerMatchWithUnmatchedRows;
    m.after = MatchRecognizeAfter::ToFirst{ident("Var 1", true)};
    m.alias = ident("r");
    m.alias_explicit_as = true;
    cases.push_back(
        {"skip to a variable", std::move(m),
         " MATCH_RECOGNIZE (ALL ROWS PER MATCH WITH UNMATCHED ROWS AFTER MATCH SKIP TO FIRST \"Var 1\") AS r"});
  }
  {
    MatchRecognize m;
    m.rows = MatchRecognizeRows::AllRowsPerMatchOmitEmptyMatches;
    m.after = MatchRecognizeAfter::ToLast{ident("X")};
    cases.push_back({"skip to last", std::move(m),
                     " MATCH_RECOGNIZE (ALL ROWS PER MATCH OMIT EMPTY MATCHES AFTER MATCH SKIP TO LAST X)"});
  }
  // Moving the node out leaves the name and expected text of the row usable for the comparison and
  // its message.
  for (auto& c : cases) EXPECT_EQ(gen(node(std::move(c.m)), D::Oracle), c.out) << c.name;
}

TEST(MatchRecognize, OtherDialectsReportItAndKeepOnlyTheTable) {
  for (std::optional<D> d :
       {std::optional<D>{}, std::optional<D>{D::Generic}, std::optional<D>{D::DuckDB}, std::optional<D>{D::BigQuery}}) {
    Generator g = Generator::with_config(std::make_shared<const GeneratorConfig>(config_of(d)));
    auto r = g.generate(node(full()));
    ASSERT_TRUE(r);
    // The table survives and a comment stands for the whole clause, so generation still succeeds
    // and a single message is recorded.
    EXPECT_EQ(*r, "t/* MATCH_RECOGNIZE not supported in this dialect */");
    EXPECT_EQ(g.unsupported_messages().size(), 1u);
  }
  GeneratorConfig strict = config_of(D::DuckDB);
  // At this level the same message becomes the error of the call, and no text is returned.
  strict.unsupported_level = UnsupportedLevel::FailImmediately;
  Generator g = Generator::with_config(std::make_shared<const GeneratorConfig>(strict));
  auto r = g.generate(node(full()));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "Generation error: MATCH_RECOGNIZE not supported in this dialect");
}

TEST(MatchRecognize, MeasureAloneKeepsItsCapitals) {
  MatchRecognizeMeasure m;
  m.this_ = col("x");
  // Generated on its own, a measure writes RUNNING in capitals even with lower-case keywords,
  // while inside the full clause above final follows the setting.
  m.window_frame = MatchRecognizeSemantics::Running;
  EXPECT_EQ(gen_with(Expression::make<Kind::MatchRecognizeMeasure>(std::move(m)), lower_case(std::nullopt)),
            "RUNNING x");
  MatchRecognizeMeasure bare;
  bare.this_ = col("x");
  EXPECT_EQ(gen(Expression::make<Kind::MatchRecognizeMeasure>(std::move(bare))), "x");
}

}  // namespace
}  // namespace vernatic::gentest
