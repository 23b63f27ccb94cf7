// Writing syntax trees back as SQL: nodes and output bytes per second for a typical query shape,
// a wide projection and a deep operator chain.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "sql/ast/ast.hpp"
#include "sql/dialects/dialect.hpp"
#include "sql/generator/generator.hpp"

namespace {

using namespace vernatic;

// The operands are taken by value and moved into the node, so nesting these helpers hands subtrees
// over without cloning them.
Expression eq(Expression l, Expression r) {
  BinaryOp op;
  op.left = std::move(l);
  op.right = std::move(r);
  return Expression::make<Kind::Eq>(std::move(op));
}

Expression and_(Expression l, Expression r) {
  BinaryOp op;
  op.left = std::move(l);
  op.right = std::move(r);
  return Expression::make<Kind::And>(std::move(op));
}

// SELECT with n aliased arithmetic items over a two-table join with WHERE, GROUP BY, ORDER BY
// and LIMIT: the shape most generated queries have.
Expression query(int items) {
  Select s;
  // Item i is o.column_i + i AS ci, so two items give o.column_0 + 0 AS c0 and o.column_1 + 1 AS
  // c1.
  for (int i = 0; i < items; ++i) {
    BinaryOp op;
    op.left = Expression::qualified_column("o", "column_" + std::to_string(i));
    op.right = Expression::integer_literal(i);
    Alias a;
    a.this_ = Expression::make<Kind::Add>(std::move(op));
    a.alias = make_identifier("c" + std::to_string(i));
    s.expressions.push_back(Expression::make<Kind::Alias>(std::move(a)));
  }
  TableRef o;
  o.name = make_identifier("orders");
  o.alias = make_identifier("o");
  // emplace() creates the clause and has to come before the first access through the arrow; the
  // other optional clauses below follow the same order.
  s.from.emplace();
  s.from->expressions.push_back(Expression::make<Kind::Table>(std::move(o)));
  Join j;
  TableRef c;
  c.name = make_identifier("customers");
  c.alias = make_identifier("c");
  j.this_ = Expression::make<Kind::Table>(std::move(c));
  j.kind = JoinKind::Left;
  j.on = eq(Expression::qualified_column("o", "customer_id"), Expression::qualified_column("c", "id"));
  s.joins.push_back(std::move(j));
  s.where_clause.emplace();
  // The quote inside it's makes the generator escape a string literal instead of only copying it.
  s.where_clause->this_ = and_(eq(Expression::qualified_column("c", "region"), Expression::string_literal("it's")),
                               eq(Expression::qualified_column("o", "status"), Expression::integer_literal(1)));
  s.group_by.emplace();
  s.group_by->expressions.push_back(Expression::qualified_column("c", "region"));
  s.order_by.emplace();
  Ordered ord;
  // Sorts by the alias of the first item, so `items` must be at least 1 for c0 to name one.
  ord.this_ = Expression::column("c0");
  ord.desc = true;
  s.order_by->expressions.push_back(std::move(ord));
  s.limit.emplace();
  s.limit->this_ = Expression::integer_literal(100);
  return Expression::make<Kind::Select>(std::move(s));
}

Expression left_deep_sum(int terms) {
  Expression e = Expression::column("t0");
  // The tree so far becomes the left operand of each new addition, so depth grows by one per term:
  // three terms give (t0 + 1) + 2. With one term or fewer the bare column comes back.
  for (int i = 1; i < terms; ++i) {
    BinaryOp op;
    op.left = std::move(e);
    op.right = Expression::integer_literal(i);
    e = Expression::make<Kind::Add>(std::move(op));
  }
  return e;
}

// `nodes` is the caller's count and serves only the item rate; nothing here checks it against the
// tree.
void run(benchmark::State& state, const Expression& e, std::int64_t nodes, DialectType d, bool pretty) {
  const Dialect dialect = Dialect::get(d);
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto r = generate_statement(e, dialect, pretty);
    if (!r) {
      // Returning here leaves the rates unset, so a failed run reports its error without a
      // throughput.
      state.SkipWithError(r.error().to_string().c_str());
      return;
    }
    // The same tree gives the same text each time, so the last size times the iterations is the
    // total output.
    bytes = r->size();
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * nodes);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

// The tree is built once as a temporary that lives until `run` returns, outside the timed loop.
// Ten items count as 66 nodes.
void BM_Query(benchmark::State& state, DialectType d, bool pretty) {
  const int items = static_cast<int>(state.range(0));
  // 5 nodes per item plus the clauses around them.
  run(state, query(items), 5 * items + 16, d, pretty);
}

void BM_DeepSum(benchmark::State& state) {
  const int terms = static_cast<int>(state.range(0));
  // A sum of n terms has n leaves and n - 1 additions: three terms make 5 nodes, 100000 make
  // 199999.
  run(state, left_deep_sum(terms), 2 * terms - 1, DialectType::PostgreSQL, false);
}

// Dialect and layout change together between the first two captures, so their gap can't be put
// down to either one alone.
BENCHMARK_CAPTURE(BM_Query, postgresql, DialectType::PostgreSQL, false)->Arg(10)->Arg(1000);
BENCHMARK_CAPTURE(BM_Query, tsql_pretty, DialectType::TSQL, true)->Arg(10)->Arg(1000);
BENCHMARK_CAPTURE(BM_Query, bigquery, DialectType::BigQuery, false)->Arg(10);
BENCHMARK(BM_DeepSum)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
