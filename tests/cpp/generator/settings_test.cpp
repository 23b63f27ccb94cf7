// The generator's dialect facts: the per-dialect settings dump against its checked-in copy, the
// facts that two readers share, and the generator state that must not leak from one run to the
// next.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "sql/pipeline/kit/passes.hpp"
#include "test_util.hpp"

namespace vernatic::gentest {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Each dialect's settings and facts, one file per dialect, so that a change of a row shows as a
// diff of the dialects it touches. QL_UPDATE_GOLDEN=1 rewrites the files.
TEST(GeneratorSettingsDump, MatchesTheCheckedInFiles) {
  const bool update = std::getenv("QL_UPDATE_GOLDEN") != nullptr;
  for (D d : kAllDialects) {
    const std::string path = std::string(QL_TEST_DATA_DIR) + "/settings/" + std::string(dialect_name(d)) + ".txt";
    const std::string dump = generator_settings_dump(d);
    if (update) {
      std::ofstream(path, std::ios::binary) << dump;
      continue;
    }
    EXPECT_EQ(read_file(path), dump) << path << " differs; QL_UPDATE_GOLDEN=1 rewrites it";
  }
}

TEST(GeneratorSettingsDump, ListsEverySettingAndFactOnce) {
  const std::string dump = generator_settings_dump(D::TSQL);
  for (std::string_view line : {"identifier_quote_start = '['\n", "dialect = tsql\n", "source_dialect = none\n",
                                "boolean_as_number = true\n", "row_limit_form = OffsetFetch\n",
                                "top_clause = Kept\n", "null_ordering = NullsSmall\n"})
    EXPECT_NE(dump.find(line), std::string::npos) << line;
  std::size_t lines = 0;
  for (char c : dump) lines += c == '\n';
  // A heading, the settings, a heading, the facts, a heading, the engine semantics.
#define QL_COUNT(type, name, value) +1
  constexpr std::size_t kSettings = 0 QL_GENERATOR_SETTINGS(QL_COUNT);
  constexpr std::size_t kFacts = 0 QL_GENERATOR_FACTS(QL_COUNT);
#undef QL_COUNT
#define QL_SEMANTIC(name, type, value, meaning) +1
  constexpr std::size_t kSemantics = 0
#include "sql/dialect_semantics.def"
      ;
#undef QL_SEMANTIC
  EXPECT_EQ(lines, 3 + kSettings + kFacts + kSemantics);
}

TEST(GeneratorFacts, GenericAndNoDialectShareTheDefaults) {
  EXPECT_EQ(generator_dialect_facts(std::nullopt), GeneratorDialectFacts{});
  EXPECT_EQ(generator_dialect_facts(D::Generic), GeneratorDialectFacts{});
  EXPECT_EQ(&config_of(D::Oracle).facts(), &generator_dialect_facts(D::Oracle));
  // Settings that carry only a dialect id still write that dialect's forms.
  GeneratorConfig bare;
  bare.dialect = D::TSQL;
  EXPECT_EQ(gen_with(Expression::make<Kind::Boolean>(BooleanLiteral{true}), bare), "1");
  Generator g = Generator::with_config(std::make_shared<const GeneratorConfig>(config_of(D::Oracle)));
  auto detached = g.generate_detached(Expression::make<Kind::Boolean>(BooleanLiteral{false}));
  ASSERT_TRUE(detached);
  EXPECT_EQ(*detached, "0");
}

// The sort-item writer drops a NULLS clause only when it restates the target's own placement, and
// the MySQL null-ordering rewrite reads that placement from the same fact: wherever the writer
// drops the clause, the rewrite must find nothing to add.
TEST(GeneratorFacts, DroppedNullsClauseRestatesThePlacementTheRewriteAssumes) {
  for (D d : kAllDialects) {
    if (generator_dialect_facts(d).nulls_clause_needs_support) continue;  // dropped because unsupported
    for (bool desc : {false, true})
      for (bool first : {false, true}) {
        const std::string text = gen(Expression::make<Kind::Ordered>(ordered(col("x"), desc, first)), d);
        const bool dropped = text.find("NULLS") == std::string::npos;
        std::vector<Ordered> items;
        items.push_back(ordered(col("x"), desc, first));
        const bool key_added = dialects::apply_order_flag_to_items(items, d);
        if (dropped) {
          EXPECT_FALSE(key_added) << dialect_name(d) << " desc=" << desc << " first=" << first;
        }
      }
  }
}

TEST(GeneratorFacts, FetchAsLimitByPlace) {
  // Redshift writes LIMIT for a FETCH inside a SELECT but keeps a FETCH node of its own; the
  // SELECT keeps the ROWS word as the source had it, the node always writes it before ONLY.
  struct Case {
    std::optional<D> d;
    bool rows;
    const char* in_select;
    const char* node;
  } cases[] = {
      {D::Redshift, true, "SELECT a FROM t LIMIT 3", "FETCH FIRST 3 ROWS ONLY"},
      {D::MySQL, true, "SELECT a FROM t LIMIT 3", "LIMIT 3"},
      {D::PostgreSQL, true, "SELECT a FROM t FETCH FIRST 3 ROWS ONLY", "FETCH FIRST 3 ROWS ONLY"},
      {D::PostgreSQL, false, "SELECT a FROM t FETCH FIRST 3 ONLY", "FETCH FIRST 3 ROWS ONLY"},
      {std::nullopt, false, "SELECT a FROM t FETCH FIRST 3 ONLY", "FETCH FIRST 3 ROWS ONLY"},
  };
  for (const auto& c : cases) {
    auto fetch = [&] {
      Fetch f;
      f.direction = "FIRST";
      f.count = num("3");
      f.rows = c.rows;
      return f;
    };
    Select s = select_a_from_t();
    s.fetch = fetch();
    EXPECT_EQ(gen(select_node(std::move(s)), c.d), c.in_select);
    EXPECT_EQ(gen(Expression::make<Kind::Fetch>(fetch()), c.d), c.node);
  }
}

// A run that fails inside an indented clause leaves the indent level where it found it, so the
// next run of the same generator lays out from the margin.
TEST(GeneratorState, FailedPrettyRunDoesNotShiftTheNextOne) {
  GeneratorConfig cfg = strict_config();
  cfg.pretty = true;
  Generator g = Generator::with_config(std::make_shared<const GeneratorConfig>(cfg));
  Subquery inner;
  inner.this_ = select_node(Select{}.column(unwritable()).from_(table("u")));
  Select failing = select_a_from_t();
  failing.where_clause.emplace();
  failing.where_clause->this_ = Expression::make<Kind::Subquery>(std::move(inner));
  ASSERT_FALSE(g.generate(select_node(std::move(failing))));
  auto next = g.generate(select_node(Select{}.column(col("a")).column(col("b")).from_(table("t"))));
  ASSERT_TRUE(next);
  EXPECT_EQ(*next, "SELECT\n  a,\n  b\nFROM t");
}

TEST(GeneratorState, ScopedContextIsRestored) {
  Generator g = Generator::with_config(Dialect::get(D::Athena).generator_config);
  {
    auto ddl = g.athena_ddl_scope(true);
    EXPECT_TRUE(g.context().athena_ddl);
    g.write_quoted_identifier("a");
  }
  EXPECT_FALSE(g.context().athena_ddl);
  g.write_quoted_identifier("a");
  EXPECT_EQ(g.output_text(), "`a`\"a\"");
}

}  // namespace
}  // namespace vernatic::gentest
