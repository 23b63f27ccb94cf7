// Passes that rewrite one kind of site, run on texts with many sites: a long script must have
// every site rewritten, however many there are, with nested sites and opaque regions handled
// as in a short text.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/textnorm/driver.hpp"

namespace {

namespace tn = quorlane::textnorm;

struct SiteCase {
  std::string_view pass;
  std::string_view prefix, site, rewritten, separator, suffix;
};

// One site and what it becomes; the text repeats the site with the separator between.
constexpr SiteCase kFlatSites[] = {
    {"rewrite-bigquery-chained-calls", "SELECT ", "(a + b).ABS()", "ABS(a + b)", ", ", " FROM t"},
    {"rewrite-bigquery-chained-calls", "SELECT ", "'abc'.SUBSTR(1, 2)", "SUBSTR('abc', 1, 2)", ", ", " FROM t"},
    {"rewrite-bigquery-pipe-set-ops", "", "FROM t |> UNION ALL (FROM u)", "FROM t  UNION ALL SELECT * FROM u", "; ", ""},
    {"rewrite-sqlite-bitnot", "SELECT ", "~x", "__quorlane_sqlite_bitnot(x)", ", ", " FROM t"},
    {"rewrite-sqlite-bitnot", "SELECT ", "~f(y)", "__quorlane_sqlite_bitnot(f(y))", " + ", ""},
    {"rewrite-generic-parenthesized-relation-aliases", "", "SELECT * FROM (region AS region)",
     "SELECT * FROM region AS region", "; ", ""},
    {"rewrite-generic-parenthesized-relation-aliases", "SELECT * FROM t", " JOIN (nation AS nation) AS n ON 1 = 1",
     " JOIN nation AS n ON 1 = 1", "", ""},
    {"rewrite-generic-parenthesized-relation-lists", "", "SELECT * FROM (a, b)", "SELECT * FROM a, b", "; ", ""},
    {"rewrite-generic-row-cast-type-placeholders", "SELECT ", "CAST(col AS ROW(a INT))",
     "__quorlane_cast_row_726f77286120696e7429(col)", ", ", " FROM t"},
    {"rewrite-generic-unary-bitwise-not", "SELECT ", "~flags", "__quorlane_bitnot(flags)", ", ", " FROM t"},
    {"rewrite-generic-grouping-sets-items", "", "SELECT a FROM t GROUP BY GROUPING SETS (a, (b, c))",
     "SELECT a FROM t GROUP BY GROUPING SETS ((a), (b, c))", "; ", ""},
    {"strip-sql-json-function-options", "SELECT ", "JSON_QUERY(doc, '$.a' WITH CONDITIONAL ARRAY WRAPPER)",
     "JSON_QUERY(doc, '$.a')", ", ", " FROM t"},
    {"rewrite-tsql-method-chains", "SELECT ", "x.value('(/a)[1]', 'int')", "__quorlane_tsql_value(x, '(/a)[1]', 'int')",
     ", ", " FROM t"},
};

// Sites that hold a site of their own, or that take the rewrite of one as their receiver.
constexpr SiteCase kNestedSites[] = {
    {"rewrite-bigquery-chained-calls", "SELECT ", "(x).TRIM().UPPER()", "UPPER(TRIM(x))", ", ", ""},
    {"rewrite-bigquery-chained-calls", "SELECT ", "'a'.CONCAT('b'.LOWER())", "CONCAT('a', LOWER('b'))", ", ", ""},
    {"rewrite-sqlite-bitnot", "SELECT ", "~(~x)", "__quorlane_sqlite_bitnot((__quorlane_sqlite_bitnot(x)))", ", ", ""},
    {"rewrite-generic-parenthesized-relation-aliases", "", "SELECT * FROM ((region AS region))",
     "SELECT * FROM region AS region", "; ", ""},
    {"rewrite-generic-row-cast-type-placeholders", "SELECT ", "CAST(CAST(x AS ROW(a INT)) AS ROW(b INT))",
     "__quorlane_cast_row_726f77286220696e7429(__quorlane_cast_row_726f77286120696e7429(x))", ", ", ""},
    {"rewrite-generic-unary-bitwise-not", "SELECT ", "~(~a)", "__quorlane_bitnot((__quorlane_bitnot(a)))", ", ", ""},
    {"rewrite-generic-grouping-sets-items", "", "SELECT a FROM t GROUP BY GROUPING SETS (ROLLUP(a), GROUPING SETS (b, c))",
     "SELECT a FROM t GROUP BY GROUPING SETS ((a), (b, c))", "; ", ""},
    {"strip-sql-json-function-options", "SELECT ", "JSON_VALUE(JSON_QUERY(doc, '$.a' WITH CONDITIONAL ARRAY WRAPPER) RETURNING INT)",
     "JSON_VALUE(JSON_QUERY(doc, '$.a'))", ", ", ""},
    {"rewrite-tsql-method-chains", "SELECT ", "t.doc.query('/b').value('.', 'int')",
     "__quorlane_tsql_value(__quorlane_tsql_query(t.doc, '/b'), '.', 'int')", ", ", ""},
};

// More sites than a pass ever took in one text when it made one edit per sweep.
constexpr int kSites = 40;

std::string repeated(const SiteCase& c, std::string_view site, std::string_view between = {}) {
  std::string out(c.prefix);
  for (int i = 0; i < kSites; ++i) {
    if (i > 0) out.append(c.separator);
    out.append(site).append(between);
  }
  return out.append(c.suffix);
}

std::string run(std::string_view pass, const std::string& text) {
  const auto id = tn::pass_from_name(pass);
  if (!id) {
    ADD_FAILURE() << "no pass " << pass;
    return {};
  }
  return tn::run_pass(*id, text);
}

TEST(ManySites, EverySiteIsRewritten) {
  for (const SiteCase& c : kFlatSites)
    EXPECT_EQ(run(c.pass, repeated(c, c.site)), repeated(c, c.rewritten)) << c.pass << ": " << c.site;
}

TEST(ManySites, NestedSitesAreRewrittenAtEveryLevel) {
  for (const SiteCase& c : kNestedSites)
    EXPECT_EQ(run(c.pass, repeated(c, c.site)), repeated(c, c.rewritten)) << c.pass << ": " << c.site;
}

// A site whose operand or receiver is a site of the same kind, chained `depth` times: a pass
// that rewrites a round at a time must reach the outermost link whole, whatever the depth,
// and never splice an inner rewrite into an outer one.
struct Chain {
  std::string_view pass;
  std::string_view prefix, seed, link, seed_out, link_out, suffix;  // "{}" in a link: the chain so far
};
constexpr Chain kChains[] = {
    {"rewrite-tsql-method-chains", "SELECT ", "x", "{}.query('/a')", "x", "__quorlane_tsql_query({}, '/a')", " FROM t"},
    {"rewrite-tsql-method-chains", "SELECT ", "t.doc", "{}.value('.', 'int')", "t.doc",
     "__quorlane_tsql_value({}, '.', 'int')", " FROM t"},
    {"rewrite-tsql-method-chains", "SELECT ", "[d]", "{}.query('/a')", "[d]", "__quorlane_tsql_query({}, '/a')", " FROM t"},
    {"rewrite-bigquery-chained-calls", "SELECT ", "(x)", "{}.TRIM()", "x", "TRIM({})", " FROM t"},
    {"rewrite-duckdb-power-operator", "SELECT ", "a", "{} ** 2", "a", "power({}, 2)", " FROM t"},
    {"rewrite-duckdb-power-operator", "SELECT ", "t.a", "{} ** t.b", "t.a", "power({}, t.b)", " FROM t"},
    {"rewrite-duckdb-postfix-factorial-operator", "SELECT ", "t.n", "({})!", "t.n", "factorial(({}))", " FROM t"},
    {"rewrite-duckdb-prefix-abs-operator", "SELECT ", "t.x", "@({})", "t.x", "abs(({}))", " FROM t"},
    {"rewrite-bigquery-bit-shift-operators", "SELECT ", "a", "{} << 1", "a", "__quorlane_bq_shl({}, 1)", " FROM t"},
    {"rewrite-generic-unary-bitwise-not", "SELECT ", "t.c", "~({})", "t.c", "__quorlane_bitnot(({}))", " FROM t"},
    {"rewrite-sqlite-bitnot", "SELECT ", "t.c", "~({})", "t.c", "__quorlane_sqlite_bitnot(({}))", " FROM t"},
    {"rewrite-variant-paths", "SELECT ", "v", "{}:p", "v", "quorlane_spark_variant_path({}, 'p')", " FROM t"},
    {"rewrite-materialize-list-casts", "SELECT ", "x", "CAST({} AS int list)", "x",
     "__quorlane_materialize_list_cast_696e74206c697374({})", " FROM t"},
    {"rewrite-generic-row-cast-type-placeholders", "SELECT ", "x", "CAST({} AS ROW(a INT))", "x",
     "__quorlane_cast_row_726f77286120696e7429({})", " FROM t"},
    {"rewrite-sql-json-object-colon-args", "SELECT ", "1", "JSON_OBJECT('k' : {})", "1", "JSON_OBJECT('k', {})", " FROM t"},
    {"rewrite-json-object-calls", "SELECT ", "1", "JSON_OBJECT('k' VALUE {})", "1", "JSON_OBJECT('k', {})", " FROM t"},
    {"strip-sql-json-function-options", "SELECT ", "doc", "JSON_QUERY({}, '$.a' WITH CONDITIONAL ARRAY WRAPPER)", "doc",
     "JSON_QUERY({}, '$.a')", " FROM t"},
    {"rewrite-generic-parenthesized-relation-aliases", "SELECT * FROM ", "region AS region", "({})", "region AS region",
     "{}", ""},
};

std::string linked(std::string_view link, const std::string& inner) {
  std::string out(link);
  out.replace(out.find("{}"), 2, inner);
  return out;
}

TEST(ManySites, ChainedSitesAreRewrittenWholeAtEveryDepth) {
  for (const Chain& c : kChains) {
    std::string in(c.seed), want(c.seed_out);
    for (int depth = 1; depth <= 40; ++depth) {
      in = linked(c.link, in);
      want = linked(c.link_out, want);
      const std::string text = std::string(c.prefix) + in + std::string(c.suffix);
      EXPECT_EQ(run(c.pass, text), std::string(c.prefix) + want + std::string(c.suffix)) << c.pass << " at depth " << depth;
    }
  }
}

// A site's text inside a comment stays as it is, between sites that are rewritten.
TEST(ManySites, OpaqueCopiesBetweenSitesStay) {
  for (const SiteCase& c : kFlatSites) {
    const std::string comment = " /* " + std::string(c.site) + " */";
    EXPECT_EQ(run(c.pass, repeated(c, c.site, comment)), repeated(c, c.rewritten, comment)) << c.pass << ": " << c.site;
  }
}

// A '(' without its ')' ends the walk: the sites before it are all rewritten, the text after
// it stays.
TEST(ManySites, UnclosedGroupStopsAfterTheSitesBeforeIt) {
  const struct {
    std::string_view pass, site, rewritten, tail;
  } kCases[] = {
      {"rewrite-generic-parenthesized-relation-aliases", "SELECT * FROM (r AS r); ", "SELECT * FROM r AS r; ",
       "SELECT * FROM (t JOIN (x AS x)"},
      {"rewrite-bigquery-chained-calls", "SELECT (a).ABS(); ", "SELECT ABS(a); ", "SELECT (b).ABS("},
  };
  for (const auto& c : kCases) {
    std::string in, want;
    for (int i = 0; i < kSites; ++i) {
      in.append(c.site);
      want.append(c.rewritten);
    }
    in.append(c.tail);
    want.append(c.tail);
    EXPECT_EQ(run(c.pass, in), want) << c.pass;
  }
}

}  // namespace
