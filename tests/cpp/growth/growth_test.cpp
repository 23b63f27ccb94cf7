// The analyses over a query along one of its dimensions: twice the joins, CTEs or terms cost
// about twice the work, counted as the allocations the call makes. A quadratic walk (a copy of
// the growing side per join, a set of every name per join, the names around a query copied per
// level, an operand chain's columns copied per level) allocates four times as often. This
// executable counts every allocation of its own, which is why it is one of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "engine/explain/explain.hpp"
#include "engine/guardrails/engine.hpp"
#include "engine/pii/query.hpp"
#include "engine/rules/semantic/semantic.hpp"
#include "engine/schema/model.hpp"

namespace {
thread_local std::uint64_t t_allocations = 0;
}

void* operator new(std::size_t n) {
  ++t_allocations;
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// The library's temporary buffers take the nothrow form; left to the runtime it would pair a
// sanitizer's allocation with our free.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  ++t_allocations;
  return std::malloc(n == 0 ? 1 : n);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return ::operator new(n, t); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void* operator new(std::size_t n, std::align_val_t a) {
  ++t_allocations;
  const auto al = static_cast<std::size_t>(a);
  if (void* p = std::aligned_alloc(al, (n + al - 1) / al * al)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) { return ::operator new(n, a); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

using namespace quorlane;

schema::SchemaDefinition shop() {
  auto s = schema::from_yaml_str(
      "tables:\n  t:\n    columns:\n      - {name: a, type: INT}\n      - {name: b, type: INT}\n"
      "      - {name: email, type: VARCHAR}\n");
  return s ? *s : schema::SchemaDefinition{};
}

std::string join_chain(int n) {
  std::string sql = "SELECT t0.a, t0.email FROM t t0";
  for (int i = 1; i <= n; ++i)
    sql += " JOIN t t" + std::to_string(i) + " ON t" + std::to_string(i) + ".a = t" + std::to_string(i - 1) + ".b";
  return sql;
}

std::string comma_chain(int n) {
  std::string sql = "SELECT t0.a, t0.email FROM t t0", where;
  for (int i = 1; i <= n; ++i) {
    sql += ", t t" + std::to_string(i);
    where += (i > 1 ? " AND t" : " WHERE t") + std::to_string(i) + ".a = t" + std::to_string(i - 1) + ".b";
  }
  return sql + where;
}

std::string cte_chain(int n) {
  std::string sql = "WITH c0 AS (SELECT a, email FROM t)";
  for (int i = 1; i < n; ++i)
    sql += ", c" + std::to_string(i) + " AS (SELECT a + 1 AS a, email FROM c" + std::to_string(i - 1) + ")";
  return sql + " SELECT a, email FROM c" + std::to_string(n - 1);
}

std::string or_terms(int n) {
  std::string sql = "SELECT email FROM t WHERE a = 0";
  for (int i = 1; i < n; ++i) sql += " OR a = " + std::to_string(i);
  return sql;
}

struct Row {
  const char* what;
  std::function<std::string(int)> query;
  int n;
  std::function<void(const std::string&, const schema::SchemaDefinition&)> call;
};

TEST(Growth, TwiceTheInputIsAboutTwiceTheWork) {
  const schema::SchemaDefinition s = shop();
  auto policy = guardrails::PolicyConfig::from_json(
      R"({"data_protection": {"blocked_columns": [{"table": "t", "columns": ["email"]}]},
          "cost_control": {"max_joins": 1000000}})");
  ASSERT_TRUE(policy);
  const auto semantics = [](const std::string& q, const schema::SchemaDefinition& d) { rules::semantic::check_semantics(q, d); };
  const auto explain = [](const std::string& q, const schema::SchemaDefinition& d) { explain::explain(q, d); };
  const auto pii = [](const std::string& q, const schema::SchemaDefinition& d) { pii::check_query_pii(q, d); };
  const auto judge = [&](const std::string& q, const schema::SchemaDefinition& d) {
    guardrails::check_policy(q, d, *policy);
  };
  const std::vector<Row> rows = {
      {"check_semantics, comma joins", comma_chain, 400, semantics},
      {"explain, comma joins", comma_chain, 400, explain},
      {"explain, joins", join_chain, 400, explain},
      {"check_query_pii, joins", join_chain, 400, pii},
      {"check_query_pii, comma joins", comma_chain, 400, pii},
      {"check_query_pii, CTEs", cte_chain, 400, pii},
      {"check_query_pii, OR terms", or_terms, 4000, pii},
      {"check_policy, joins", join_chain, 400, judge},
      {"check_policy, comma joins", comma_chain, 400, judge},
  };
  for (const Row& r : rows) {
    const std::string small = r.query(r.n), big = r.query(2 * r.n);
    const auto allocations = [&](const std::string& q) {
      const std::uint64_t before = t_allocations;
      r.call(q, s);
      return t_allocations - before;
    };
    const std::uint64_t once = allocations(small), twice = allocations(big);
    EXPECT_LE(twice, once * 3) << r.what << ": " << once << " then " << twice;
  }
}

}  // namespace
