// Generation entries, the unsupported-form policy and the small text writers.
#include "sql/generator/internal.hpp"
#include "sql/tokens/tokenizer.hpp"
#include "test_util.hpp"

namespace vernatic::gentest {
namespace {

// SELECT a, <Join node>, <With node> FROM t: two kinds that have no writer of their own.
Expression select_with_unsupported(int count) {
  Select s;
  s.expressions.push_back(col("a"));
  // With count 2 the list is a, Join, Join. The tests below expect one marker or one message per
  // added node, so the added kind must stay one that the generator reports as unsupported.
  for (int i = 0; i < count; ++i) s.expressions.push_back(Expression::make<Kind::Join>(Join{}));
  return select_node(std::move(s).from_(table("t")));
}

GeneratorConfig with_level(UnsupportedLevel level, std::size_t max = 3) {
  GeneratorConfig c;
  c.unsupported_level = level;
  c.max_unsupported = max;
  return c;
}

TEST(GeneratorEntries, DefaultsWriteUpperCaseKeywordsAndDoubleQuotes) {
  Select s = Select{}.column(alias(col("a"), "select")).from_(table("t")).where_(bin<Kind::Eq>(col("a"), num("1")));
  auto r = generate_with_defaults(select_node(std::move(s)));
  ASSERT_TRUE(r);
  // No dialect: nothing is reserved, so the alias stays bare.
  EXPECT_EQ(*r, "SELECT a AS select FROM t WHERE a = 1");
}

// The closing semicolon depends on the text that was written: the SELECT has none and gets one,
// while raw text that already ends in one is returned without a second.
TEST(GeneratorEntries, PrettyStatementEndsWithSemicolon) {
  auto r = generate_pretty_statement(select_node(Select{}.column(col("a")).column(col("b")).from_(table("t"))));
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, "SELECT\n  a,\n  b\nFROM t;");

  Raw raw;
  raw.sql = "select 1;";
  auto kept = generate_pretty_statement(Expression::make<Kind::Raw>(std::move(raw)));
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, "select 1;");
}

// Empty output has no final semicolon either, so one is added to it. "x;" from the same node kind
// stays as it is, which ties the check to the text and not to the kind of node.
TEST(GeneratorEntries, PrettyStatementOfEmptyTextIsSemicolon) {
  Var v;  // an empty variable text writes nothing
  auto r = generate_pretty_statement(Expression::make<Kind::Var>(std::move(v)));
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, ";");
  Var semi;
  semi.this_ = "x;";
  auto r2 = generate_pretty_statement(Expression::make<Kind::Var>(std::move(semi)));
  ASSERT_TRUE(r2);
  EXPECT_EQ(*r2, "x;");
}

// By default an unsupported node does not fail the run. A block comment stands in its place and
// the message is kept, once per node even when the words repeat.
TEST(UnsupportedForms, KeepGoingMarksEachFormAndRecordsIt) {
  Generator g = Generator::create();
  auto r = g.generate(select_with_unsupported(2));
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, "SELECT a, /* unsupported expression */, /* unsupported expression */ FROM t");
  EXPECT_EQ(g.unsupported_messages(), (std::vector<std::string>{"unsupported expression", "unsupported expression"}));
  // A successful run hands its text to the caller and leaves the output empty, while the message
  // list can still be read afterwards.
  EXPECT_TRUE(g.output_text().empty());
}

TEST(UnsupportedForms, EachNoWriterKindAloneIsReported) {
  for (Kind k : {Kind::Join, Kind::With, Kind::Over, Kind::Hint, Kind::Pad, Kind::Hex, Kind::ReturnStmt}) {
    // A generator is made for each kind, so the count of one message below cannot include a
    // message from an earlier kind.
    Generator g = Generator::create();
    auto r = g.generate(Expression(k));
    ASSERT_TRUE(r) << static_cast<int>(k);
    EXPECT_EQ(*r, "/* unsupported expression */");
    EXPECT_EQ(g.unsupported_messages().size(), 1u);
  }
}

// The limit cuts the listing and not the count: four forms with a limit of 3 list three messages
// and end in "... and 1 more". With a limit of 0 one message is still listed, so two forms also
// end in "... and 1 more".
TEST(UnsupportedForms, FailAtEndListsMessagesUpToTheLimit) {
  struct Case {
    int count;
    std::size_t max;
    const char* text;
  } cases[] = {
      {1, 3, "Generation error: unsupported expression"},
      {3, 3, "Generation error: unsupported expression; unsupported expression; unsupported expression"},
      {4, 3,
       "Generation error: unsupported expression; unsupported expression; unsupported expression; ... and 1 more"},
      {2, 0, "Generation error: unsupported expression; ... and 1 more"},
  };
  for (const auto& c : cases) {
    Generator g = Generator::with_config(
        std::make_shared<const GeneratorConfig>(with_level(UnsupportedLevel::FailAtEnd, c.max)));
    auto r = g.generate(select_with_unsupported(c.count));
    ASSERT_FALSE(r) << c.count;
    EXPECT_EQ(r.error().kind(), Error::Kind::Generate);
    EXPECT_EQ(r.error().to_string(), c.text);
  }
}

TEST(UnsupportedForms, FailImmediatelyStopsAtTheFirstForm) {
  Generator g = Generator::with_config(
      std::make_shared<const GeneratorConfig>(with_level(UnsupportedLevel::FailImmediately)));
  auto r = g.generate(select_with_unsupported(2));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "Generation error: unsupported expression");
  // The message travels in the returned error and is not added to the list, unlike in the
  // keep-going run above.
  EXPECT_TRUE(g.unsupported_messages().empty());
  // Nothing after the failing node was written.
  EXPECT_EQ(g.output_text(), "SELECT a, ");

  // The next run starts from an empty output.
  auto ok = g.generate(col("b"));
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, "b");
}

TEST(UnsupportedForms, TheLastKindToGetAWriterSharesItsSiblingsForm) {
  // Every kind now has a writer or is reported as unsupported; the last to get one writes as the
  // ANALYZE option list of the same shape does.
  WithProcedureOptions w;
  // Both nodes get the same one-item list. Comparing them with each other shows the shared form,
  // and the literal text after that pins the form down, since two equally wrong texts would also
  // compare equal.
  w.expressions.push_back(col("a"));
  AnalyzeWith a;
  a.expressions.push_back(col("a"));
  auto written = generate_with_defaults(Expression::make<Kind::WithProcedureOptions>(std::move(w)));
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, *generate_with_defaults(Expression::make<Kind::AnalyzeWith>(std::move(a))));
  EXPECT_EQ(*written, "WITH a");
}

TEST(GeneratorEntries, DetachedUsesDefaultsWithTheDialectOnly) {
  // Of the dialect, the keyword case and the layout set here, only the dialect reaches the
  // detached run.
  GeneratorConfig cfg = config_of(D::TSQL);
  cfg.uppercase_keywords = false;
  cfg.pretty = true;
  Generator g = Generator::with_config(std::make_shared<const GeneratorConfig>(cfg));
  // Text put into the output beforehand shows that the detached run neither clears the generator's
  // own output nor appends to it.
  g.write_text("kept");
  auto r = g.generate_detached(select_node(Select{}.column(id_node("a b", true)).from_(table("t"))));
  ASSERT_TRUE(r);
  // Upper-case keywords, one line, default double quotes, but T-SQL's dialect tests.
  EXPECT_EQ(*r, "SELECT \"a b\" FROM t");
  EXPECT_EQ(g.output_text(), "kept");
}

TEST(GeneratorEntries, StatementEntrySetsPrettyAndSource) {
  Select s = Select{}.column(star()).from_(table("a"));
  s.from->expressions.push_back(table("b"));
  // A negative count means no limit only where the source reads it so: it shows the source arrived.
  Limit minus_one;
  // SQLite as the source makes LIMIT -1 vanish. With no source, or with BigQuery as the source,
  // the same node is written out.
  minus_one.this_ = num("-1");
  s.limit = std::move(minus_one);
  Expression e = select_node(std::move(s));
  const Dialect bq = Dialect::get(D::BigQuery);
  auto plain = generate_statement(e, bq);
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, "SELECT * FROM a CROSS JOIN b LIMIT -1");
  auto from_sqlite = generate_statement(e, bq, false, D::SQLite);
  ASSERT_TRUE(from_sqlite);
  EXPECT_EQ(*from_sqlite, "SELECT * FROM a CROSS JOIN b");
  auto pretty = generate_statement(e, bq, true, D::BigQuery);
  ASSERT_TRUE(pretty);
  EXPECT_EQ(*pretty, "SELECT\n  *\nFROM a\nCROSS JOIN b\nLIMIT -1");
  // The shared settings were not changed.
  EXPECT_FALSE(bq.generator_config->pretty);
  // The calls above asked for pretty output and for a source. Both must live in settings of the
  // call itself: the dialect's config is reached through a pointer, and a later call would
  // otherwise inherit them.
  EXPECT_FALSE(bq.generator_config->source_dialect.has_value());
}

// ---------------------------------------------------------------- small writers

TEST(TextWriters, KeywordCase) {
  GeneratorConfig cfg;
  cfg.uppercase_keywords = false;
  Generator g = Generator::with_config(std::make_shared<const GeneratorConfig>(cfg));
  g.write_keyword("NULLS FIRST");
  g.write_text("|");
  g.write_keyword("CURRENT_TIMESTAMP2");
  EXPECT_EQ(g.output_text(), "nulls first|current_timestamp2");
}

// Only ASCII letters are converted, so Ä keeps its form under Lower too. The same input also goes
// through convert_case, which must agree with the writer method.
TEST(TextWriters, FunctionNameCase) {
  struct Case {
    FunctionNameCase c;
    const char* out;
  } cases[] = {{FunctionNameCase::Upper, "MYFUNCÄ"}, {FunctionNameCase::Lower, "myfuncÄ"},
               {FunctionNameCase::AsWritten, "myFuncÄ"}};
  for (const auto& c : cases) {
    GeneratorConfig cfg;
    cfg.function_name_case = c.c;
    Generator g = Generator::with_config(std::make_shared<const GeneratorConfig>(cfg));
    g.write_function_name("myFuncÄ");
    EXPECT_EQ(g.output_text(), c.out);
    EXPECT_EQ(generator::convert_case(c.c, "myFuncÄ"), c.out);
  }
}

TEST(TextWriters, CommentsAreSafeBlockComments) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"-- note", "/* note */"}, {"/*x*/", "/* x */"},     {" x ", "/* x */"},
      {"a */ b", "/* a * / b */"}, {"a /* b", "/* a / * b */"}, {"  ", ""},
      {"--", ""},                {"/**/", ""},            {"*/", "/* * / */"},
      {"/*/", "/* / * / */"},     {"*/*", "/* * / * */"},  {"**/", "/* ** / */"},
      {"/*/ ; DROP TABLE t --", "/* / * / ; DROP TABLE t -- */"},
  };
  for (const auto& c : cases) {
    Generator g = Generator::create();
    g.write_comment(c.in);
    EXPECT_EQ(g.output_text(), c.out) << c.in;
  }
}

// Whatever its text, a written comment reads back as one comment and nothing else, with nested
// comments read or not: every text of up to seven characters over / * - and a blank, and a few
// longer ones.
TEST(TextWriters, WrittenCommentsReadBackAsOneComment) {
  std::vector<std::string> texts = {"/*/ ; DROP TABLE t --", "a */ SELECT 2 /*", "/*+ hint */", "*/*/*/"};
  const std::string alphabet = "/*- ";
  // Lengths 1 to 7 over four characters give 4 + 16 + ... + 16384 = 21844 texts, besides the four
  // longer ones.
  for (std::size_t n = 1; n <= 7; ++n) {
    std::size_t count = 1;
    for (std::size_t i = 0; i < n; ++i) count *= alphabet.size();
    for (std::size_t k = 0; k < count; ++k) {
      std::string t;
      // k is read as a number in base 4, lowest digit first. For n = 2 and k = 6 the digits are 2
      // and 1, which gives "-*".
      for (std::size_t i = 0, v = k; i < n; ++i, v /= alphabet.size()) t += alphabet[v % alphabet.size()];
      texts.push_back(t);
    }
  }
  TokenizerConfig nested, flat;
  flat.nest_block_comments = false;
  for (const auto& text : texts) {
    Generator g = Generator::create();
    g.write_comment(text);
    // The comment sits between two numbers and a line break follows it. If it ended too early, its
    // rest would add tokens; if it ran on, the 2 would be lost. The count of three tokens catches
    // both.
    const std::string sql = "SELECT 1 " + g.output_text() + "\n2";
    for (const TokenizerConfig* cfg : {&nested, &flat}) {
      auto tokens = Tokenizer::tokenize(*cfg, sql);
      ASSERT_TRUE(tokens) << text;
      ASSERT_EQ(tokens->size(), 3u) << text << " -> " << sql;
      // The comment is attached to the token before it, index 1, which is the number 1. A text
      // that comment_has_text rejects must leave no comment there.
      EXPECT_EQ((*tokens)[1].trailing_comments.size(), generator::comment_has_text(text) ? 1u : 0u) << text;
    }
  }
}

TEST(TextWriters, SqlCommentNode) {
  // This node writes its text untouched between the marks: " c" brings its own blank and "x" gets
  // none, whereas write_comment trims the text and adds blanks itself.
  SqlComment line;
  line.text = " c";
  EXPECT_EQ(gen(Expression::make<Kind::SqlComment>(std::move(line))), "-- c");
  SqlComment block;
  block.text = "x";
  block.is_block = true;
  EXPECT_EQ(gen(Expression::make<Kind::SqlComment>(std::move(block))), "/*x*/");
}

TEST(TextWriters, IndentFollowsLevel) {
  Generator g = Generator::create();
  g.write_indent();
  EXPECT_EQ(g.output_text(), "");
  // Each scope raises the level by one while it lives. Both are alive at the next write_indent, so
  // two levels give four blanks.
  Generator::IndentScope one(g);
  Generator::IndentScope two(g);
  g.write_indent();
  EXPECT_EQ(g.output_text(), "    ");
}

}  // namespace
}  // namespace vernatic::gentest

namespace vernatic::gentest {
namespace {

TEST(GeneratorSettings, DefaultsAndGenericDialectCarryNoDialect) {
  Generator g = Generator::create();
  EXPECT_EQ(g.config(), GeneratorConfig{});
  EXPECT_FALSE(g.config().dialect.has_value());
  EXPECT_EQ(*Dialect::get(D::Generic).generator_config, GeneratorConfig{});
  // Named dialects set their own id; the writers' dialect tests take the no-dialect branch for
  // the generic one.
  EXPECT_EQ(Dialect::get(D::Oracle).generator_config->dialect, D::Oracle);
  Expression e = select_node(Select{}.column(lit(Literal::NationalString{"x"})).from_(table("t", "a")));
  EXPECT_EQ(gen(e, D::Generic), gen(e));
  EXPECT_EQ(gen(e), "SELECT N'x' FROM t AS a");
}

TEST(GeneratorSettings, UnknownUnsupportedLevelKeepsGoing) {
  GeneratorConfig cfg;
  // The level is a bare number cast to the enum. A value the generator does not know must still
  // mark the form in the text and not turn it into an error.
  cfg.unsupported_level = static_cast<UnsupportedLevel>(7);
  EXPECT_EQ(gen_with(Expression(Kind::Join), cfg), "/* unsupported expression */");
}

}  // namespace
}  // namespace vernatic::gentest
