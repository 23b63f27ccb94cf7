// The diff's pairing against a direct rendering of its rules: every candidate pushed into a
// max-heap with its sequence number, popped best first. The diff itself groups alike leaves
// and keeps only a few candidates per node at a time; on random trees full of ties both
// must pair the same nodes.
#include <gtest/gtest.h>

#include <limits>
#include <queue>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "sql/analysis/diff.hpp"
#include "trees.hpp"

namespace vernatic::diff {
namespace {

using namespace difftest;

// Builds the expected node pairs by brute force and requires the mapping left in DiffMatcher by
// match_and_script to equal them. Leaves are paired first, and inner nodes are then scored by the
// leaf pairs already made, so the two phases cannot be swapped. Candidate compares by score and
// then by sequence: among equal scores the one pushed last is popped first, which makes the push
// order of each loop part of the rules. TreeMaker supplies nested trees and altered copies of them
// to the first test, while the second builds flat lists itself.
struct Candidate {
  double score;
  std::uint64_t sequence;
  std::size_t a, b;
  bool operator<(const Candidate& o) const {
    return std::tie(score, sequence) < std::tie(o.score, o.sequence);
  }
};

DiffMapping reference_mapping(const DiffTree& t1, const DiffTree& t2, const DiffConfig& config) {
  DiffMapping mapping;
  std::set<std::size_t> matched2;
  // Texts and leaf sets are looked up per pair; computing them once keeps the rules as
  // they are.
  std::vector<std::string> texts1, texts2;
  for (const auto& n : t1.nodes) texts1.push_back(render_node_sql(*n, config.render_dialect));
  for (const auto& n : t2.nodes) texts2.push_back(render_node_sql(*n, config.render_dialect));
  auto render = [&](const DiffTree& t, std::size_t i) -> const std::string& {
    // The tree is told apart by address, so pass t1 or t2 itself, not a copy.
    return &t == &t1 ? texts1[i] : texts2[i];
  };
  // Indexed by position in t2, so leaves get an entry too.
  std::vector<std::set<std::size_t>> leaf_sets2;
  for (std::size_t b = 0; b < t2.nodes.size(); ++b) {
    const auto lb = subtree_leaves(t2.children, b);
    leaf_sets2.emplace_back(lb.begin(), lb.end());
  }
  std::vector<std::size_t> leaves1, leaves2;
  for (std::size_t i = 0; i < t1.nodes.size(); ++i)
    if (t1.children[i].empty()) leaves1.push_back(i);
  for (std::size_t i = 0; i < t2.nodes.size(); ++i)
    if (t2.children[i].empty()) leaves2.push_back(i);

  std::priority_queue<Candidate> leaf_heap;
  std::uint64_t sequence = 0;
  // Positions ascend, so on equal scores the later leaf wins. With equal leaves at 1 and 2 in t1
  // and one at 1 in t2, (1, 1) gets sequence 0 and (2, 1) gets 1, and leaf 2 is paired.
  for (std::size_t a : leaves1)
    for (std::size_t b : leaves2) {
      if (!same_node_kind(*t1.nodes[a], *t2.nodes[b])) continue;
      const double s = dice_similarity(render(t1, a), render(t2, b));
      if (s >= config.leaf_threshold) leaf_heap.push(Candidate{s, sequence++, a, b});
    }
  std::set<std::size_t> matched1;
  while (!leaf_heap.empty()) {
    const Candidate c = leaf_heap.top();
    leaf_heap.pop();
    // Pairing a node leaves its other candidates in the heap; they are dropped here when their
    // turn comes.
    if (matched1.count(c.a) || matched2.count(c.b)) continue;
    mapping.emplace(c.a, c.b);
    matched1.insert(c.a);
    matched2.insert(c.b);
  }

  std::priority_queue<Candidate> inner_heap;
  sequence = 0;
  // Positions descend here, so ties go the other way than for leaves: the lowest positions are
  // pushed last and win. Testing before the decrement ends the unsigned loop after 0 and skips an
  // empty tree.
  for (std::size_t a = t1.nodes.size(); a-- > 0;) {
    if (!is_unmatched_inner_node(t1.children, mapping, a)) continue;
    const auto la = subtree_leaves(t1.children, a);
    const std::string& ta = render(t1, a);
    for (std::size_t b = t2.nodes.size(); b-- > 0;) {
      if (t2.children[b].empty() || matched2.count(b)) continue;
      if (!same_node_kind(*t1.nodes[a], *t2.nodes[b])) continue;
      const std::set<std::size_t>& lb = leaf_sets2[b];
      std::size_t common = 0;
      // Counts the leaves under a whose partner lies under b; a leaf paired elsewhere adds
      // nothing.
      for (std::size_t x : la)
        if (auto p = mapping.find(x); p != mapping.end() && lb.count(p->second)) ++common;
      // Dividing by the larger side keeps a small subtree from matching fully inside a big one: 4
      // common leaves of 4 and 10 give 0.4. Both counts are above zero, as both nodes have
      // children.
      const double ratio = static_cast<double>(common) / static_cast<double>(std::max(la.size(), lb.size()));
      // One small side is enough for the lower bound: 4 leaves against 9 use 0.4.
      const double t = std::min(la.size(), lb.size()) < 5 ? 0.4 : config.leaf_threshold;
      const double similarity = dice_similarity(ta, render(t2, b));
      if (ratio >= 0.8 || (ratio >= t && similarity >= config.text_threshold))
        inner_heap.push(Candidate{ratio, sequence++, a, b});
    }
  }
  while (!inner_heap.empty()) {
    const Candidate c = inner_heap.top();
    inner_heap.pop();
    if (mapping.count(c.a) || matched2.count(c.b)) continue;
    mapping.emplace(c.a, c.b);
    matched2.insert(c.b);
  }
  return mapping;
}

// Random expressions over few names, so that labels repeat and scores tie.
class TreeMaker {
 public:
  explicit TreeMaker(std::uint32_t seed) : rng_(seed) {}

  Expression make(int depth) {
    // At depth 0 or below only the three leaf forms can be picked, which ends the recursion.
    const unsigned pick = depth <= 0 ? rng_() % 3 : rng_() % 9;
    switch (pick) {
      case 0:
        return col(kNames[rng_() % std::size(kNames)]);
      case 1:
        // Gives 0, 11, 22 or 33.
        return num(std::to_string(rng_() % 4 * 11));
      case 2:
        return Expression::string_literal(kStrings[rng_() % std::size(kStrings)]);
      case 3:
      case 4:
        return bin<Kind::Add>(make(depth - 1), make(depth - 1));
      case 5:
        return bin<Kind::Eq>(make(depth - 1), make(depth - 1));
      case 6: {
        Tuple t;
        // One to seven items, so that flat tuples fall on both sides of the five-leaf limit.
        const unsigned n = 1 + rng_() % 7;
        for (unsigned i = 0; i < n; ++i) t.expressions.push_back(make(depth - 1));
        return Expression::make<Kind::Tuple>(std::move(t));
      }
      case 7: {
        std::vector<Expression> args;
        const unsigned n = rng_() % 4;
        for (unsigned i = 0; i < n; ++i) args.push_back(make(depth - 1));
        return call(rng_() % 2 ? "f" : "g", std::move(args));
      }
      default: {
        Paren p;
        p.this_ = make(depth - 1);
        return Expression::make<Kind::Paren>(std::move(p));
      }
    }
  }

  // A variant of `e`: some subtrees replaced, some list items shuffled.
  Expression mutate(const Expression& e, int depth) {
    if (rng_() % 6 == 0) return make(depth);
    Expression out = e.clone();
    // Only tuples and binary operators are entered; calls and parentheses stay as cloned unless
    // replaced whole.
    if (auto* t = out.get_if<Kind::Tuple>()) {
      for (auto& item : t->expressions) item = mutate(item, depth - 1);
      if (rng_() % 2) std::shuffle(t->expressions.begin(), t->expressions.end(), rng_);
    } else if (auto* op = out.get_as<BinaryOp>()) {
      op->left = mutate(op->left, depth - 1);
      op->right = mutate(op->right, depth - 1);
    }
    return out;
  }

 private:
  // Near names give scores between 0 and 1: "abc" and "abd" share one bigram of two each, 2 * 1 /
  // 4 = 0.5, while "customer" and "customers" reach 14/15.
  static constexpr const char* kNames[] = {"a", "b", "ab", "abc", "abd", "customer", "customers"};
  static constexpr const char* kStrings[] = {"x", "value_1", "value_2", "value_12"};
  std::mt19937 rng_;
};

TEST(TreeDiffReference, PairsAsWithEveryCandidateHeldAtOnce) {
  TreeMaker maker(7);
  // Zero thresholds admit every pair of one kind. No comparison with NaN holds, so the last entry
  // leaves inner nodes only the 0.8 ratio.
  const DiffConfig configs[] = {{0.6, 0.6, kNoDialect},
                                {0.0, 0.0, kNoDialect},
                                {0.9, 0.3, kNoDialect},
                                {0.6, 0.6, static_cast<std::uint8_t>(DialectType::TSQL)},
                                {0.6, std::numeric_limits<double>::quiet_NaN(), kNoDialect}};
  for (int round = 0; round < 200; ++round) {
    Tuple list_a;
    const int n = 1 + round % 40;
    for (int i = 0; i < n; ++i) list_a.expressions.push_back(maker.make(round % 4));
    const Expression a = Expression::make<Kind::Tuple>(std::move(list_a));
    const Expression b = maker.mutate(a, 4);
    // Depth cycles by 4 and configurations by 5, so 200 rounds meet each combination ten times.
    const DiffConfig& config = configs[round % std::size(configs)];
    DiffMatcher m;
    m.config = config;
    match_and_script(m, a, b, true);
    // The reference reads the node tables the matcher filled, so positions mean the same on both
    // sides.
    ASSERT_EQ(m.mapping, reference_mapping(m.first, m.second, config))
        << "round " << round << "\n" << sql_of(a) << "\n" << sql_of(b);
  }
}

// Long flat lists of short labels over a tiny alphabet: repeated bigrams, labels of one
// byte, a character of two bytes with no bigram, numbers; under thresholds from low to 1.
TEST(TreeDiffReference, LeafPairsOfShortLabels) {
  std::mt19937 rng(99);
  const char* const alphabet[] = {"a", "b", "\xc3\xa9"};
  auto word = [&](unsigned max_chars) {
    std::string w;
    for (unsigned i = 0, n = rng() % (max_chars + 1); i < n; ++i) w += alphabet[rng() % std::size(alphabet)];
    return w;
  };
  auto item = [&]() -> Expression {
    switch (rng() % 3) {
      case 0:
        return Expression::string_literal(word(6));
      case 1: {
        std::string name = word(3);
        // word may return an empty string, which is replaced as a column name but kept as a
        // literal.
        return col(name.empty() ? "a" : name);
      }
      default:
        return num(std::to_string(rng() % 120));
    }
  };
  const double thresholds[] = {0.3, 0.5, 0.6, 0.75, 0.9, 1.0};
  for (int round = 0; round < 120; ++round) {
    Tuple list_a, list_b;
    const int n = 20 + round % 60;
    for (int i = 0; i < n; ++i) list_a.expressions.push_back(item());
    // About two items in three are copies drawn with repetition from the first list, which yields
    // exact matches and ties.
    for (int i = 0; i < n; ++i) list_b.expressions.push_back(rng() % 3 ? list_a.expressions[rng() % n].clone() : item());
    DiffConfig config;
    config.leaf_threshold = thresholds[round % std::size(thresholds)];
    DiffMatcher m;
    m.config = config;
    match_and_script(m, Expression::make<Kind::Tuple>(std::move(list_a)), Expression::make<Kind::Tuple>(std::move(list_b)),
                     true);
    ASSERT_EQ(m.mapping, reference_mapping(m.first, m.second, config)) << "round " << round;
  }
}

}  // namespace
}  // namespace vernatic::diff
