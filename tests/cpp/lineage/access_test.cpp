// The column access analysis: which schema columns a text touches, clause by clause.
#include <gtest/gtest.h>

#include "access_support.hpp"

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/gsp/parser.hpp"
#include "engine/lineage/access.hpp"
#include "engine/sqlbridge/workers.hpp"

namespace {

namespace lin = quorlane::lineage;
namespace acc = quorlane::lineage::access;
namespace sch = quorlane::schema;

// {"t", "a b c"} makes table t with columns a, b and c.
using lineage_test::schema_def;

// Built on the first call and shared after that. C++ makes the initialisation of a local static
// thread-safe, which ThreadsRunApart needs as its threads may get here together. The overlaps
// between the tables matter to the cases: t and u share only a, so a bare a over both is ambiguous
// while d can only be u's, and t and customers share no column, so a natural join of them reads
// nothing. Adding a column here can change what the cases expect.
const sch::SchemaDefinition& warehouse() {
  static const sch::SchemaDefinition s = schema_def({{"t", "a b c"},
                                                    {"u", "a d e"},
                                                    {"sales.orders", "id amount customer_id"},
                                                    {"customers", "id name email"}});
  return s;
}

// Joins each access as table.column, so a column of sales.orders reads sales.orders.amount. The
// set drops order and repeats; a test that depends on either has to call analyze_access itself.
std::set<std::string> accessed(const std::string& sql, const sch::SchemaDefinition& s = warehouse()) {
  std::set<std::string> out;
  for (const auto& a : acc::analyze_access(sql, s)) out.insert(a.table + "." + a.column);
  return out;
}

// An empty expected set is a real expectation: the statement must report no column at all.
struct Case {
  const char* sql;
  std::set<std::string> expected;
};

// Compares whole sets, so a column too many fails just as a missing one does. EXPECT_EQ lets the
// remaining cases run after a failure, and the SQL is printed to tell which one it was.
void check(const std::vector<Case>& cases) {
  for (const auto& c : cases) EXPECT_EQ(accessed(c.sql), c.expected) << c.sql;
}

// A column that is only written is not an access: UPDATE t SET a = b + 1 WHERE c = 2 gives t.b and
// t.c, without t.a. In the ON CONFLICT case the conflict column b counts as read, while the
// assigned c and excluded.c add nothing. USING and NATURAL JOIN read the shared column on both
// sides, and count(*) by itself reads none.
TEST(Access, EveryClauseIsRead) {
  check({
      {"SELECT a FROM t", {"t.a"}},
      {"SELECT a FROM t WHERE b > 1", {"t.a", "t.b"}},
      {"SELECT t.a FROM t JOIN u ON t.b = u.d", {"t.a", "t.b", "u.d"}},
      {"SELECT 1 FROM t JOIN u USING (a)", {"t.a", "u.a"}},
      {"SELECT 1 FROM t NATURAL JOIN u", {"t.a", "u.a"}},
      {"SELECT 1 FROM t NATURAL JOIN customers", {}},
      {"SELECT count(*) FROM t GROUP BY b HAVING max(c) > 1", {"t.b", "t.c"}},
      {"SELECT a FROM t QUALIFY row_number() OVER (PARTITION BY b ORDER BY c) = 1", {"t.a", "t.b", "t.c"}},
      {"SELECT a FROM t ORDER BY c", {"t.a", "t.c"}},
      {"SELECT DISTINCT ON (b) a FROM t", {"t.a", "t.b"}},
      {"SELECT sum(a) OVER w FROM t WINDOW w AS (PARTITION BY c)", {"t.a", "t.c"}},
      {"SELECT count(*) FILTER (WHERE c > 0) FROM t", {"t.c"}},
      {"SELECT x FROM t, UNNEST(t.b) AS v(x)", {"t.b"}},
      {"UPDATE t SET a = b + 1 WHERE c = 2", {"t.b", "t.c"}},
      {"UPDATE t SET a = u.d FROM u WHERE t.b = u.e", {"t.b", "u.d", "u.e"}},
      {"DELETE FROM t WHERE b = 1", {"t.b"}},
      {"DELETE FROM t USING u WHERE t.a = u.d RETURNING t.c", {"t.a", "t.c", "u.d"}},
      {"INSERT INTO t (a, b) SELECT d, e FROM u", {"u.d", "u.e"}},
      {"INSERT INTO t (a) VALUES (1) ON CONFLICT (b) DO UPDATE SET c = excluded.c WHERE t.a > 0", {"t.a", "t.b"}},
      {"INSERT INTO t SET a = b", {"t.b"}},
      {"MERGE INTO t USING u ON t.a = u.a WHEN MATCHED AND u.d > 0 THEN UPDATE SET b = u.e "
       "WHEN NOT MATCHED THEN INSERT (a) VALUES (u.a)",
       {"t.a", "u.a", "u.d", "u.e"}},
      {"CREATE VIEW v AS SELECT a FROM t WHERE b = 1", {"t.a", "t.b"}},
      {"CREATE TABLE n AS SELECT d FROM u", {"u.d"}},
      {"CREATE TABLE n (x INT)", {}},
      {"DROP TABLE t", {}},
  });
}

// Expected columns are those of schema tables, however many names lie between. In the two-CTE case
// the last SELECT needs only t.b, yet t.a is expected too because the body of c reads it. A
// lambda's parameter x, an ORDER BY position and an output alias such as k are not columns of
// their own.
TEST(Access, NamesResolveThroughScopes) {
  check({
      // Unqualified over two tables that both have the column: ambiguous, nothing.
      {"SELECT a FROM t, u", {}},
      // ... but a column only one of them has is that table's.
      {"SELECT d FROM t, u", {"u.d"}},
      {"SELECT x.a FROM t AS x", {"t.a"}},
      {"SELECT db.x.a FROM t AS x", {"t.a"}},
      {"SELECT orders.amount FROM sales.orders", {"sales.orders.amount"}},
      {"SELECT o.amount FROM sales.orders o JOIN customers c ON o.customer_id = c.id",
       {"sales.orders.amount", "sales.orders.customer_id", "customers.id"}},
      {"SELECT A FROM T", {"t.a"}},
      {"SELECT \"a\" FROM \"t\"", {"t.a"}},
      {"SELECT nope FROM t", {}},
      {"SELECT a FROM unknown_table", {}},
      // A CTE shadows a table of its name and passes its columns' sources on.
      {"WITH u AS (SELECT a AS d FROM t) SELECT d FROM u", {"t.a"}},
      {"WITH c AS (SELECT a, b FROM t), d AS (SELECT b AS x FROM c) SELECT x FROM d", {"t.a", "t.b"}},
      {"SELECT s.y FROM (SELECT b AS y FROM t) AS s", {"t.b"}},
      {"SELECT s.y FROM (SELECT b AS y FROM t) AS s (y)", {"t.b"}},
      {"SELECT * FROM (SELECT b FROM t) AS s", {"t.b"}},
      {"SELECT * FROM t", {"t.a", "t.b", "t.c"}},
      {"SELECT * EXCLUDE (b) FROM t", {"t.a", "t.c"}},
      {"SELECT u.* FROM t JOIN u ON t.a = u.a", {"t.a", "u.a", "u.d", "u.e"}},
      // Correlated: the inner level sees the outer one.
      {"SELECT a FROM t WHERE EXISTS (SELECT 1 FROM u WHERE u.d = t.b)", {"t.a", "t.b", "u.d"}},
      {"SELECT a FROM t WHERE b IN (SELECT e FROM u)", {"t.a", "t.b", "u.e"}},
      {"SELECT (SELECT max(d) FROM u WHERE u.a = t.a) FROM t", {"u.d", "u.a", "t.a"}},
      {"SELECT a FROM t UNION SELECT d FROM u ORDER BY 1", {"t.a", "u.d"}},
      {"SELECT a AS k FROM t ORDER BY k", {"t.a"}},
      {"SELECT transform(b, x -> x + 1) FROM t", {"t.b"}},
      {"WITH RECURSIVE r AS (SELECT a FROM t UNION ALL SELECT a + 1 FROM r WHERE a < 9) SELECT a FROM r",
       {"t.a"}},
  });
}

// Four mentions in three spellings (id, ID, amount, AMOUNT) come down to two accesses, in the
// order of first mention and spelled as the schema has them.
TEST(Access, AccessesKeepTheSchemaSpellingOnce) {
  auto s = schema_def({{"Orders", "Id Amount"}});
  auto a = acc::analyze_access("SELECT id, ID, amount FROM orders WHERE AMOUNT > 0", s);
  // Has to be an ASSERT: with fewer than two entries the indexing below would run past the end.
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0], (acc::ColumnAccess{"Orders", "Id"}));
  EXPECT_EQ(a[1], (acc::ColumnAccess{"Orders", "Amount"}));
  // An empty schema, a text that does not parse and an empty text each give an empty list, not an
  // exception.
  EXPECT_TRUE(acc::analyze_access("SELECT a FROM t", sch::SchemaDefinition{}).empty());
  EXPECT_TRUE(acc::analyze_access("SELEC a FRM t", warehouse()).empty());
  EXPECT_TRUE(acc::analyze_access("", warehouse()).empty());
}

// The column a is in the result twice, as the direct source of output a and as an indirect read by
// WHERE. The target of an indirect edge is the column's own name, not an output; the two look
// alike here only because the output is called a as well.
TEST(Access, EdgesTellOutputsFromOtherReads) {
  auto edges = acc::walk_statement("SELECT a, b + c AS s FROM t WHERE a > 0", warehouse());
  std::set<std::string> got;
  for (const auto& e : edges)
    got.insert(e.edge.source + ">" + e.edge.target + ":" + std::string(lin::lineage_type_name(e.edge.lineage_type)) +
               ":" + std::string(lin::lens_type_name(e.edge.lens_type)));
  EXPECT_EQ(got, (std::set<std::string>{"t.a>a:direct:Original", "t.b>s:direct:Transformation",
                                        "t.c>s:direct:Transformation", "t.a>a:indirect:Non select"}));
}

// Leaves out the lens type, so that a comparison covers source, target and lineage type only.
// Being a set, it does not show an edge that occurs twice.
std::set<std::string> edge_texts(const std::vector<acc::AccessEdge>& edges) {
  std::set<std::string> got;
  for (const auto& e : edges)
    got.insert(e.edge.source + ">" + e.edge.target + ":" + std::string(lin::lineage_type_name(e.edge.lineage_type)));
  return got;
}

TEST(Access, TextIsPreparedBeforeParsing) {
  // INTERVAL arithmetic the parser reads only once it is parenthesised.
  const std::string interval = "SELECT a FROM t WHERE b > c + INTERVAL 1 + 2 DAY";
  // Shows that the parser refuses the raw text, without which the next check would prove nothing
  // about preparation. Should the parser come to read it, this line fails and another text is
  // needed.
  EXPECT_FALSE(quorlane::gsp::parse_statements(interval, quorlane::gsp::Dialect::Generic));
  EXPECT_EQ(accessed(interval), (std::set<std::string>{"t.a", "t.b", "t.c"}));
  // A text the schema's dialect reads keeps its FILTER clauses.
  EXPECT_EQ(edge_texts(acc::walk_statement("SELECT count(a) FILTER (WHERE b > 0) AS n FROM t", warehouse())),
            (std::set<std::string>{"t.a>n:direct", "t.b>n:direct"}));
  // One only PostgreSQL reads (its comments nest) is walked as printed from that reading, which
  // has no FILTER; the columns the FILTER reads are still accesses.
  sch::SchemaDefinition mysql = warehouse();
  // Changes a copy; the shared schema is const and keeps its dialect for the other tests.
  mysql.dialect = quorlane::SqlDialect::MySql;
  const std::string nested = "SELECT count(a) FILTER (WHERE b > 0) AS n FROM t /* a /* b */ c */ WHERE c = 1";
  // MySQL ends a comment at the first closing mark, so the rest of the nested one, c and a second
  // closing mark, is left in the query and cannot be read.
  EXPECT_FALSE(quorlane::gsp::parse_statements(nested, quorlane::gsp::dialect_for_queries(mysql.dialect)));
  EXPECT_EQ(edge_texts(acc::walk_statement(nested, mysql)),
            (std::set<std::string>{"t.a>n:direct", "t.a>a:indirect", "t.b>b:indirect", "t.c>c:indirect"}));
}

// The engine is an optional third argument. Without it the same edges come back with no steps,
// which the first loop checks; with it, steps are expected on the direct edge from t.a to x and on
// no indirect edge.
TEST(Access, DirectEdgesCarryTheEnginesSteps) {
  const std::string sql = "SELECT upper(a) AS x, b FROM t WHERE c > 0";
  for (const auto& e : acc::walk_statement(sql, warehouse())) EXPECT_TRUE(e.edge.lens_code.empty());
  const auto edges = acc::walk_statement(sql, warehouse(), &quorlane::sqlbridge::column_records);
  // Guards against a loop that checks nothing: if the edge t.a to x were missing, the expectations
  // inside the branch would not run, and only this count, 0 in place of 1, would fail.
  std::size_t with_steps = 0;
  for (const auto& e : edges) {
    if (e.edge.lineage_type == lin::LineageType::Indirect) {
      EXPECT_TRUE(e.edge.lens_code.empty()) << e.edge.source;
    }
    if (e.edge.source == "t.a" && e.edge.target == "x") {
      ASSERT_FALSE(e.edge.lens_code.empty());
      bool upper = false;
      // Takes either letter case, so the test does not depend on how the step's expression is
      // printed.
      for (const auto& step : e.edge.lens_code) upper = upper || step.expression.find("upper") != std::string::npos ||
                                                          step.expression.find("UPPER") != std::string::npos;
      EXPECT_TRUE(upper);
      ++with_steps;
    }
  }
  EXPECT_EQ(with_steps, 1u);
  // The steps leave the edges as they were.
  EXPECT_EQ(edge_texts(edges), edge_texts(acc::walk_statement(sql, warehouse())));
  // Each statement of a script is built on its own: the second one gets its steps too.
  bool second = false;
  for (const auto& e : acc::walk_statement("SELECT a FROM t; SELECT lower(d) AS y FROM u", warehouse(),
                                           &quorlane::sqlbridge::column_records))
    second = second || (e.edge.source == "u.d" && !e.edge.lens_code.empty());
  EXPECT_TRUE(second);
}

// A default-built filter lets a name through. With all three conditions set, total_amount passes
// because it is neither excluded nor replaced and matches %amount, while id is on neither list and
// fails on the pattern alone.
TEST(Access, WildcardFilter) {
  acc::WildcardFilter none;
  EXPECT_TRUE(acc::wildcard_filter_allows("anything", none));
  acc::WildcardFilter f;
  f.exclude = {"b"};
  f.replace["c"] = nullptr;
  f.ilike = "%amount";
  EXPECT_FALSE(acc::wildcard_filter_allows("b", f));
  EXPECT_FALSE(acc::wildcard_filter_allows("c", f));
  EXPECT_TRUE(acc::wildcard_filter_allows("total_amount", f));
  EXPECT_FALSE(acc::wildcard_filter_allows("id", f));
}

// Pairing goes by output, not by source edge. d + e gives two edges, both to a; counting edges
// instead would send u.e to b and leave u.a without a target.
TEST(Access, InsertPairsTargetsWithOutputsByPosition) {
  // The first output reads two columns; the second target must still get the second output.
  auto edges = acc::walk_statement("INSERT INTO t (a, b) SELECT d + e, a FROM u", warehouse());
  std::set<std::string> direct;
  for (const auto& e : edges)
    if (e.edge.lineage_type == lin::LineageType::Direct) direct.insert(e.edge.source + ">" + e.edge.target);
  EXPECT_EQ(direct, (std::set<std::string>{"u.d>a", "u.e>a", "u.a>b"}));
  // Without a column list the target table's columns are taken in order.
  direct.clear();
  // t has three columns and the SELECT two outputs, so d goes to a, e goes to b, and c gets no
  // edge.
  for (const auto& e : acc::walk_statement("INSERT INTO t SELECT d, e FROM u", warehouse()))
    if (e.edge.lineage_type == lin::LineageType::Direct) direct.insert(e.edge.source + ">" + e.edge.target);
  EXPECT_EQ(direct, (std::set<std::string>{"u.d>a", "u.e>b"}));
}

// INSERT ROW names no columns, so a, d and e of u all count as read; t.a comes from the ON
// condition.
TEST(Access, MergeInsertRowReadsEverySourceColumn) {
  EXPECT_EQ(accessed("MERGE INTO t USING u ON t.a = u.a WHEN NOT MATCHED THEN INSERT ROW"),
            (std::set<std::string>{"t.a", "u.a", "u.d", "u.e"}));
}

TEST(Access, DeepNestingNeverCrashes) {
  // Ten levels resolve to the innermost table.
  std::string q = "SELECT a FROM t";
  // Each round wraps the query so far in a subquery with its own alias, s0 to s9, and passes a
  // single column a outward.
  for (int i = 0; i < 10; ++i) q = "SELECT a FROM (" + q + ") AS s" + std::to_string(i);
  EXPECT_EQ(accessed(q), (std::set<std::string>{"t.a"}));
  // Far deeper than the parser allows: nothing, and no crash.
  std::string deep = "SELECT a FROM t WHERE a IN ";
  // The 5000 brackets opened here are closed by the same number below, so the text is balanced and
  // its depth is the only thing wrong with it.
  for (int i = 0; i < 5000; ++i) deep += "(SELECT a FROM t WHERE a IN ";
  deep += "(1)";
  deep += std::string(5000, ')');
  EXPECT_TRUE(acc::analyze_access(deep, warehouse()).empty());
}

TEST(Access, SchemaLookups) {
  auto s = schema_def({{"sales.orders", "id"}, {"Customers", "Name"}});
  struct L {
    const char* name;
    const char* key;  // nullptr: not found
  };
  // Names match whole dotted parts from the end, ignoring case. The name may be shorter than the
  // key (orders) or longer (db.sales.orders), but ders is only part of a word and finds nothing.
  for (const L& l : std::vector<L>{{"sales.orders", "sales.orders"},
                                    {"orders", "sales.orders"},
                                    {"db.sales.orders", "sales.orders"},
                                    {"SALES.ORDERS", "sales.orders"},
                                    {"customers", "Customers"},
                                    {"x.customers", "Customers"},
                                    {"ders", nullptr},
                                    {"", nullptr}}) {
    auto t = acc::lookup_table(s, l.name);
    if (!l.key) {
      EXPECT_FALSE(t) << l.name;
      continue;
    }
    ASSERT_TRUE(t) << l.name;
    EXPECT_EQ(*t->key, l.key) << l.name;
  }
  // The key itself beats a key it is the end of, and a key that is its end.
  auto both = schema_def({{"a.orders", "id"}, {"orders", "id"}, {"sales.orders", "id"}});
  // x.orders is no key itself, so it falls back to orders, the key it ends with; a.orders is a key
  // and must not.
  for (const L& l : std::vector<L>{{"orders", "orders"}, {"sales.orders", "sales.orders"}, {"x.orders", "orders"},
                                    {"a.orders", "a.orders"}}) {
    auto t = acc::lookup_table(both, l.name);
    ASSERT_TRUE(t) << l.name;
    EXPECT_EQ(*t->key, l.key) << l.name;
  }
  // Column names ignore case but must match whole: NAME finds Name, nam does not.
  auto c = acc::lookup_column(s, "customers", "NAME");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->second->name, "Name");
  EXPECT_FALSE(acc::lookup_column(s, "customers", "nam"));
  EXPECT_FALSE(acc::lookup_column(s, "nowhere", "name"));
}

// Each run reads a, b and c, so 200 runs add up to 600 per thread. A lost or mixed-up result in
// one thread shows as another sum.
TEST(Access, ThreadsRunApart) {
  std::vector<std::thread> threads;
  std::vector<std::size_t> found(8);
  for (std::size_t i = 0; i < found.size(); ++i) {
    // The index is captured by value because the loop goes on changing it. Each thread adds only
    // to its own element of a vector that is no longer resized, so no lock is needed.
    threads.emplace_back([i, &found] {
      for (int n = 0; n < 200; ++n)
        found[i] += acc::analyze_access("SELECT a, b FROM t WHERE c = " + std::to_string(n % 20), warehouse()).size();
    });
  }
  // All threads must be joined before the sums are read, and before the vector of threads is
  // destroyed, since destroying a joinable thread ends the program.
  for (auto& t : threads) t.join();
  for (std::size_t f : found) EXPECT_EQ(f, 600u);
}

}  // namespace
