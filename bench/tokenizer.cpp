// Tokenizer throughput on analytical queries, in bytes per second.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "sql/dialects/dialect.hpp"
#include "sql/tokens/tokenizer.hpp"

namespace {

using vernatic::Dialect;
using vernatic::DialectType;
using vernatic::Tokenizer;

// Each query ends with a semicolon and a newline, so corpus() can join them with nothing in
// between. Keep that ending on a new entry, or two statements would run together. The order
// matters too, as BM_TokenizeSingleQuery picks its statement by index. Between them the texts hold
// a line comment, a block comment, string literals, decimals and qualified names.
const char* const kQueries[] = {
    R"(-- pricing summary report
SELECT l_returnflag, l_linestatus, SUM(l_quantity) AS sum_qty, SUM(l_extendedprice) AS sum_base_price,
       SUM(l_extendedprice * (1 - l_discount)) AS sum_disc_price,
       SUM(l_extendedprice * (1 - l_discount) * (1 + l_tax)) AS sum_charge, AVG(l_quantity) AS avg_qty,
       AVG(l_extendedprice) AS avg_price, AVG(l_discount) AS avg_disc, COUNT(*) AS count_order
FROM lineitem
WHERE l_shipdate <= DATE '1998-12-01' - INTERVAL '90' DAY
GROUP BY l_returnflag, l_linestatus
ORDER BY l_returnflag, l_linestatus;
)",
    R"(SELECT l_orderkey, SUM(l_extendedprice * (1 - l_discount)) AS revenue, o_orderdate, o_shippriority
FROM customer c
JOIN orders o ON c.c_custkey = o.o_custkey
JOIN lineitem l ON l.l_orderkey = o.o_orderkey
WHERE c.c_mktsegment = 'BUILDING' AND o.o_orderdate < DATE '1995-03-15' AND l.l_shipdate > DATE '1995-03-15'
GROUP BY l_orderkey, o_orderdate, o_shippriority
ORDER BY revenue DESC, o_orderdate
LIMIT 10;
)",
    R"(/* local supplier volume */
SELECT n_name, SUM(l_extendedprice * (1 - l_discount)) AS revenue
FROM customer, orders, lineitem, supplier, nation, region
WHERE c_custkey = o_custkey AND l_orderkey = o_orderkey AND l_suppkey = s_suppkey
  AND c_nationkey = s_nationkey AND s_nationkey = n_nationkey AND n_regionkey = r_regionkey
  AND r_name = 'ASIA' AND o_orderdate >= DATE '1994-01-01' AND o_orderdate < DATE '1995-01-01'
GROUP BY n_name
ORDER BY revenue DESC;
)",
    R"(SELECT SUM(l_extendedprice * l_discount) AS revenue
FROM lineitem
WHERE l_shipdate >= DATE '1994-01-01' AND l_shipdate < DATE '1995-01-01'
  AND l_discount BETWEEN 0.05 AND 0.07 AND l_quantity < 24;
)",
    R"(WITH profit AS (
  SELECT n_name AS nation, EXTRACT(YEAR FROM o_orderdate) AS o_year,
         l_extendedprice * (1 - l_discount) - ps_supplycost * l_quantity AS amount
  FROM part, supplier, lineitem, partsupp, orders, nation
  WHERE s_suppkey = l_suppkey AND ps_suppkey = l_suppkey AND ps_partkey = l_partkey
    AND p_partkey = l_partkey AND o_orderkey = l_orderkey AND s_nationkey = n_nationkey
    AND p_name LIKE '%green%'
)
SELECT nation, o_year, SUM(amount) AS sum_profit FROM profit GROUP BY nation, o_year ORDER BY nation, o_year DESC;
)",
    R"(SELECT c_count, COUNT(*) AS custdist
FROM (SELECT c_custkey, COUNT(o_orderkey) AS c_count
      FROM customer LEFT OUTER JOIN orders ON c_custkey = o_custkey AND o_comment NOT LIKE '%special%requests%'
      GROUP BY c_custkey) AS c_orders
GROUP BY c_count
ORDER BY custdist DESC, c_count DESC;
)",
    R"(SELECT c_name, c_custkey, o_orderkey, o_orderdate, o_totalprice, SUM(l_quantity)
FROM customer, orders, lineitem
WHERE o_orderkey IN (SELECT l_orderkey FROM lineitem GROUP BY l_orderkey HAVING SUM(l_quantity) > 300)
  AND c_custkey = o_custkey AND o_orderkey = l_orderkey
GROUP BY c_name, c_custkey, o_orderkey, o_orderdate, o_totalprice
ORDER BY o_totalprice DESC, o_orderdate
LIMIT 100;
)",
    R"(SELECT s_name, COUNT(*) AS numwait,
       ROW_NUMBER() OVER (PARTITION BY s_nationkey ORDER BY COUNT(*) DESC) AS rn,
       CASE WHEN COUNT(*) > 10 THEN 'high' WHEN COUNT(*) > 5 THEN 'medium' ELSE 'low' END AS bucket
FROM supplier s, lineitem l1, orders o, nation n
WHERE s.s_suppkey = l1.l_suppkey AND o.o_orderkey = l1.l_orderkey AND o.o_orderstatus = 'F'
  AND l1.l_receiptdate > l1.l_commitdate
  AND EXISTS (SELECT * FROM lineitem l2 WHERE l2.l_orderkey = l1.l_orderkey AND l2.l_suppkey <> l1.l_suppkey)
  AND s.s_nationkey = n.n_nationkey AND n.n_name = 'SAUDI ARABIA'
GROUP BY s_name, s_nationkey
ORDER BY numwait DESC, s_name
LIMIT 100;
)",
};

// Joins the queries once, then appends that block whole until the text reaches 1 MiB (1,048,576
// bytes). The result therefore overshoots by less than one block and never stops inside a
// statement, a string or a comment.
std::string corpus() {
  std::string one;
  for (const char* q : kQueries) one += q;
  std::string all;
  while (all.size() < (1u << 20)) all += one;
  return all;
}

// The dialect comes from the BENCHMARK_CAPTURE rows below, and each row reads the same text, so
// differences between rows come from the dialect's configuration. Text and configuration are made
// before the loop and stay out of the timing.
void BM_Tokenize(benchmark::State& state, DialectType d) {
  const std::string sql = corpus();
  // Plain `auto` gives the benchmark its own object, which stays valid whatever the lifetime of
  // what get() returns.
  const auto cfg = Dialect::get(d).tokenizer_config;
  // Declared outside the loop because the result is gone by the time the counters are written.
  std::size_t tokens = 0;
  for (auto _ : state) {
    // The list the parser reads, as the report's tokenize measures it.
    auto r = Tokenizer::tokenize_list(cfg, sql);
    // Returning at once leaves the row marked as failed, with no throughput or counters from a
    // partial run.
    if (!r) {
      state.SkipWithError(r.error().to_string().c_str());
      return;
    }
    // Overwritten, not summed: the input never changes, so this is the count for one pass over the
    // text.
    tokens = r->size();
    benchmark::DoNotOptimize(r);
  }
  // Total bytes over all iterations, from which the library works out the rate; the "bytes"
  // counter below is the size of a single pass.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sql.size()));
  state.counters["tokens"] = static_cast<double>(tokens);
  state.counters["bytes"] = static_cast<double>(sql.size());
}

// Short statements, as the engine tokenizes them one call at a time.
void BM_TokenizeSingleQuery(benchmark::State& state) {
  // The second entry, a three-table join of a few hundred bytes. On so short a text the fixed cost
  // of a call weighs far more than in the 1 MiB rows, so compare the two rates with that in mind.
  const std::string sql = kQueries[1];
  const auto cfg = Dialect::get(DialectType::Generic).tokenizer_config;
  for (auto _ : state) {
    auto r = Tokenizer::tokenize_list(cfg, sql);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sql.size()));
}

// The second argument only names the row, as in BM_Tokenize/generic; the third is passed on as
// `d`. To measure another dialect, add a line here.
BENCHMARK_CAPTURE(BM_Tokenize, generic, DialectType::Generic)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Tokenize, snowflake, DialectType::Snowflake)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Tokenize, bigquery, DialectType::BigQuery)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Tokenize, clickhouse, DialectType::ClickHouse)->Unit(benchmark::kMillisecond);
// No unit is set, so this row is reported in the library's default nanoseconds, unlike the
// millisecond rows above.
BENCHMARK(BM_TokenizeSingleQuery);

}  // namespace

BENCHMARK_MAIN();
