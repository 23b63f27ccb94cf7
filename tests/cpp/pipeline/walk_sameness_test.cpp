// The walk that rewrites nodes in their slots against the walk that moved every node out and back
// (walk_reference.hpp): over the statements of the fixture files, the same nodes are handed to the
// pass in the same order, and the same trees or the same error texts come back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture_samples.hpp"
#include "sql/dialect_type.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/normalise/normaliser.hpp"
#include "sql/pipeline/schedule.hpp"
#include "sql/pipeline/transforms/postgres.hpp"
#include "walk_reference.hpp"

namespace vernatic {
namespace {

using fixture_samples::Sample;
using fixture_samples::samples;

// Logs what it is handed; fails on its `fail_at`-th node, and answers its `other_at`-th node with
// a node of another kind (so that the kind tests of joins, ORDER BY items and FROM are met). With
// `Keeps`, it tells the walk of nodes it keeps (columns and comparisons), which the reference walk
// hands it anyway: it answers those with themselves, unlogged and uncounted.
template <bool PassOver, bool Keeps = false>
struct Probe {
  std::vector<std::string>* log;
  std::size_t fail_at = 0;
  std::size_t other_at = 0;
  std::size_t seen = 0;
  Result<Expression> operator()(Expression n) {
    if constexpr (Keeps)
      if (keeps(n)) return n;
    ++seen;
    log->push_back(n.kind_name());
    if (seen == fail_at) return unexpected(Error::generate("failed at node " + std::to_string(seen)));
    if (seen == other_at) return Expression::column("other");
    if (Column* c = n.get_if<Kind::Column>()) c->name.name += "_";
    return n;
  }
  bool passes_over(Kind k) const
    requires PassOver
  {
    return k == Kind::Literal || k == Kind::Identifier || k == Kind::Select || k == Kind::From ||
           k == Kind::Join || k == Kind::Ordered || k == Kind::Alias || k == Kind::DataType;
  }
  bool keeps(const Expression& n) const
    requires Keeps
  {
    return n.is(Kind::Column) || n.is(Kind::Eq) || n.is(Kind::Gt) || n.is(Kind::Lt);
  }
};

// The same for a pass that cannot fail, whose answer is a plain node.
struct PlainProbe {
  std::vector<std::string>* log;
  std::size_t other_at = 0;
  std::size_t seen = 0;
  Expression operator()(Expression n) {
    ++seen;
    log->push_back(n.kind_name());
    if (seen == other_at) return Expression::column("other");
    return n;
  }
};

// Runs a walk of its own over a copy of every node with children, one that fails part way, and
// logs what that walk saw: a walk begun inside a pass must leave the outer walk's stacks alone.
template <bool Reference>
struct NestingProbe {
  std::vector<std::string>* log;
  Result<Expression> operator()(Expression n) {
    log->push_back(n.kind_name());
    if (walk_detail::kind_walk(n.kind()).childless) return n;
    Probe<true> inner{log, 4, 2};
    auto out = Reference ? walk_reference::reference_walk(n.clone(), inner) : rewrite_walk(n.clone(), inner);
    log->push_back(out ? "inner tree" : "inner error");
    return n;
  }
};

struct PostgresNodes {
  Result<Expression> operator()(Expression node) const { return postgres::transform_expr(std::move(node)); }
  bool passes_over(Kind k) const { return !postgres::transform_acts_on(k); }
};

std::string describe(const Result<Expression>& r) {
  if (!r) return "error: " + r.error().to_string();
  return "tree";
}

void expect_same(const Result<Expression>& now, const Result<Expression>& before) {
  ASSERT_EQ(describe(now), describe(before));
  if (now) {
    EXPECT_TRUE(*now == *before);
  }
}

template <bool PassOver, bool Keeps = false>
void expect_same_probe(const Expression& tree, std::size_t fail_at, std::size_t other_at) {
  std::vector<std::string> now_log, before_log;
  auto now = rewrite_walk(tree.clone(), Probe<PassOver, Keeps>{&now_log, fail_at, other_at});
  auto before = walk_reference::reference_walk(tree.clone(), Probe<PassOver, Keeps>{&before_log, fail_at, other_at});
  expect_same(now, before);
  EXPECT_EQ(now_log, before_log);
}

TEST(WalkSameness, InPlaceWalkMatchesTheMovingWalkOnTheFixtureStatements) {
  const auto all = samples();
  ASSERT_GT(all.size(), 100u);
  // Fail or answer another kind at the first node, early, and deep in a statement.
  static constexpr std::pair<std::size_t, std::size_t> kProbes[] = {{0, 0}, {1, 0}, {3, 0}, {0, 1}, {0, 2},
                                                                    {9, 0}, {0, 5}, {0, 9}, {30, 12}};
  for (const Sample& s : all) {
    SCOPED_TRACE(s.where + ": " + s.sql);
    auto parsed = lib::parse_one(s.sql, s.source);
    if (!parsed) continue;
    for (auto [fail_at, other_at] : kProbes) {
      expect_same_probe<false>(*parsed, fail_at, other_at);
      expect_same_probe<true>(*parsed, fail_at, other_at);
      expect_same_probe<false, true>(*parsed, fail_at, other_at);
      expect_same_probe<true, true>(*parsed, fail_at, other_at);
      std::vector<std::string> now_log, before_log;
      expect_same(rewrite_walk(parsed->clone(), PlainProbe{&now_log, other_at}),
                  walk_reference::reference_walk(parsed->clone(), PlainProbe{&before_log, other_at}));
      EXPECT_EQ(now_log, before_log);
    }
    {
      std::vector<std::string> now_log, before_log;
      expect_same(rewrite_walk(parsed->clone(), NestingProbe<false>{&now_log}),
                  walk_reference::reference_walk(parsed->clone(), NestingProbe<true>{&before_log}));
      EXPECT_EQ(now_log, before_log);
    }
    // The two walks of a transpile to PostgreSQL, and the normaliser for the case's own pair.
    for (DialectType target : {s.target, DialectType::PostgreSQL}) {
      auto now = dialects::walk_cross_dialect_rewrite(parsed->clone(), s.source, target);
      auto before = walk_reference::reference_walk(parsed->clone(), [&](Expression node) {
        return dialects::cross_dialect_rewrite(std::move(node), s.source, target);
      });
      expect_same(now, before);
    }
    expect_same(rewrite_walk(parsed->clone(), PostgresNodes{}),
                walk_reference::reference_walk(parsed->clone(), PostgresNodes{}));
  }
}

}  // namespace
}  // namespace vernatic
