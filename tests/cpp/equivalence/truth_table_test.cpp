// Seeded random AND/OR/NOT trees over four independent nullable conditions, paired with each other
// and with rewrites of themselves (regrouped, reordered, De Morgan, distributed, absorbed, each
// rightly or wrongly), in every place a predicate can stand. The truth tables in three-valued
// logic decide which pairs are equal: where a predicate keeps the rows it holds TRUE for, the sets
// of TRUE assignments must match; where its value is output, the whole table. "Equivalent" for a
// pair the tables tell apart is a wrong verdict.
#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/equivalence/check.hpp"
#include "engine/schema/model.hpp"

namespace e = quorlane::equivalence;
namespace s = quorlane::schema;

namespace {

const s::SchemaDefinition& schema() {
  static const s::SchemaDefinition doc = [] {
    auto d = s::from_yaml_str(R"(dialect: postgres
tables:
  t:
    primary_key: [id]
    columns:
      - {name: id, type: INT, nullable: false}
      - {name: a, type: VARCHAR}
      - {name: b, type: INT}
      - {name: c, type: INT}
      - {name: d, type: BOOLEAN}
  u:
    primary_key: [id]
    columns:
      - {name: id, type: INT, nullable: false}
      - {name: w, type: INT}
)");
    EXPECT_TRUE(d);
    return d ? *d : s::SchemaDefinition{};
  }();
  return doc;
}

// Kleene's logic: 0 false, 1 unknown, 2 true; AND is the least, OR the greatest, NOT flips.
using Truth = int;
constexpr int kAtoms = 4;
constexpr int kAssignments = 81;  // 3^4

struct Node {
  enum Kind { Atom, Literal, Not, And, Or } kind = Atom;
  int value = 0;  // the atom's index, or the literal's truth
  std::vector<std::shared_ptr<const Node>> kids;
};
using Tree = std::shared_ptr<const Node>;

Tree atom(int i) { return std::make_shared<Node>(Node{Node::Atom, i, {}}); }
Tree literal(Truth t) { return std::make_shared<Node>(Node{Node::Literal, t, {}}); }
Tree negate(Tree x) { return std::make_shared<Node>(Node{Node::Not, 0, {std::move(x)}}); }
Tree connect(Node::Kind k, std::vector<Tree> kids) { return std::make_shared<Node>(Node{k, 0, std::move(kids)}); }

Truth eval(const Node& n, int assignment) {
  switch (n.kind) {
    case Node::Atom: {
      int v = assignment;
      for (int i = 0; i < n.value; ++i) v /= 3;
      return v % 3;
    }
    case Node::Literal: return n.value;
    case Node::Not: return 2 - eval(*n.kids[0], assignment);
    case Node::And: {
      Truth t = 2;
      for (const auto& k : n.kids) t = std::min(t, eval(*k, assignment));
      return t;
    }
    case Node::Or: {
      Truth t = 0;
      for (const auto& k : n.kids) t = std::max(t, eval(*k, assignment));
      return t;
    }
  }
  return 0;
}

using Table = std::array<Truth, kAssignments>;
Table table_of(const Tree& t) {
  Table out{};
  for (int i = 0; i < kAssignments; ++i) out[i] = eval(*t, i);
  return out;
}
bool same_true_rows(const Table& x, const Table& y) {
  for (int i = 0; i < kAssignments; ++i)
    if ((x[i] == 2) != (y[i] == 2)) return false;
  return true;
}

// The SQL of each condition, by the place it stands: row conditions, or conditions on a group.
constexpr const char* kRowAtoms[kAtoms] = {"a = 'web'", "b > 5", "c = 1", "d"};
constexpr const char* kGroupAtoms[kAtoms] = {"MAX(a) = 'web'", "SUM(b) > 5", "MIN(c) = 1", "BOOL_OR(d)"};

int precedence(const Node& n) {
  switch (n.kind) {
    case Node::Or: return 1;
    case Node::And: return 2;
    case Node::Not: return 3;
    default: return 4;
  }
}

// As few parentheses as the precedence of OR < AND < NOT needs, and now and then some more.
std::string sql(const Tree& t, const char* const* atoms, std::mt19937& rng) {
  const auto child = [&](const Tree& k, int parent) {
    std::string text = sql(k, atoms, rng);
    const bool needed = precedence(*k) < parent || (parent == 3 && k->kind != Node::Atom && k->kind != Node::Literal);
    return needed || (k->kind == Node::And || k->kind == Node::Or ? rng() % 4 == 0 : false) ? "(" + text + ")" : text;
  };
  switch (t->kind) {
    case Node::Atom: return atoms[t->value];
    case Node::Literal: return t->value == 2 ? "TRUE" : t->value == 0 ? "FALSE" : "NULL";
    case Node::Not: return "NOT " + child(t->kids[0], 3);
    case Node::And:
    case Node::Or: {
      std::string out;
      for (std::size_t i = 0; i < t->kids.size(); ++i)
        out += (i ? (t->kind == Node::And ? " AND " : " OR ") : "") + child(t->kids[i], precedence(*t));
      return out;
    }
  }
  return "";
}

Tree random_tree(std::mt19937& rng, int depth) {
  const unsigned r = rng() % 100;
  if (depth == 0 || r < 25) return r < 2 ? literal(static_cast<Truth>(rng() % 3)) : atom(static_cast<int>(rng() % kAtoms));
  if (r < 40) return negate(random_tree(rng, depth - 1));
  std::vector<Tree> kids;
  const int n = 2 + static_cast<int>(rng() % 3 == 0);
  for (int i = 0; i < n; ++i) kids.push_back(random_tree(rng, depth - 1));
  return connect(r < 70 ? Node::And : Node::Or, std::move(kids));
}

Node::Kind dual(Node::Kind k) { return k == Node::And ? Node::Or : Node::And; }

// One rewrite somewhere in the tree: most keep its meaning, some are the usual slips.
Tree rewrite(const Tree& t, std::mt19937& rng, int depth = 0) {
  const bool here = t->kind == Node::Atom || t->kind == Node::Literal || rng() % 3 == 0 || depth > 4;
  if (!here) {
    auto copy = std::make_shared<Node>(*t);
    auto& k = copy->kids[rng() % copy->kids.size()];
    k = rewrite(k, rng, depth + 1);
    return copy;
  }
  const bool connective = t->kind == Node::And || t->kind == Node::Or;
  switch (rng() % 9) {
    case 0:  // regroup: x op (y op' z) as (x op y) op' z, right only when op = op'
      if (connective && t->kids.size() >= 2) {
        const Tree& last = t->kids.back();
        if (last->kind == Node::And || last->kind == Node::Or) {
          std::vector<Tree> front(t->kids.begin(), t->kids.end() - 1);
          front.push_back(last->kids[0]);
          std::vector<Tree> outer{connect(t->kind, front)};
          outer.insert(outer.end(), last->kids.begin() + 1, last->kids.end());
          return connect(last->kind, outer);
        }
      }
      break;
    case 1:  // operands reordered
      if (connective) {
        std::vector<Tree> kids(t->kids.rbegin(), t->kids.rend());
        return connect(t->kind, kids);
      }
      break;
    case 2:  // De Morgan: NOT (x op y) as NOT x op' NOT y, or wrongly as NOT x op NOT y
      if (t->kind == Node::Not && (t->kids[0]->kind == Node::And || t->kids[0]->kind == Node::Or)) {
        std::vector<Tree> kids;
        for (const auto& k : t->kids[0]->kids) kids.push_back(negate(k));
        return connect(rng() % 4 ? dual(t->kids[0]->kind) : t->kids[0]->kind, kids);
      }
      break;
    case 3:  // distributed: x op (y op' z) as (x op y) op' (x op z)
      if (connective && t->kids.size() == 2 && (t->kids[1]->kind == dual(t->kind))) {
        const Tree& x = t->kids[0];
        std::vector<Tree> kids;
        for (const auto& y : t->kids[1]->kids) kids.push_back(connect(t->kind, {x, y}));
        return connect(rng() % 4 ? t->kids[1]->kind : t->kind, kids);
      }
      break;
    case 4:  // factored back: (x op y) op' (x op z) as x op (y op' z)
      if (connective && t->kids.size() == 2 && t->kids[0]->kind == dual(t->kind) &&
          t->kids[1]->kind == t->kids[0]->kind && t->kids[0]->kids.size() == 2 && t->kids[1]->kids.size() == 2 &&
          t->kids[0]->kids[0] == t->kids[1]->kids[0])
        return connect(t->kids[0]->kind,
                       {t->kids[0]->kids[0], connect(t->kind, {t->kids[0]->kids[1], t->kids[1]->kids[1]})});
      break;
    case 5:  // double negation
      return negate(negate(t));
    case 6:  // absorbed: x as x AND (x OR y), x OR (x AND y)
      return rng() % 2 ? connect(Node::And, {t, connect(Node::Or, {t, atom(static_cast<int>(rng() % kAtoms))})})
                       : connect(Node::Or, {t, connect(Node::And, {t, atom(static_cast<int>(rng() % kAtoms))})});
    case 7:  // an excluded middle, true only where x is not unknown
      return connect(Node::And, {t, connect(Node::Or, {atom(static_cast<int>(rng() % kAtoms)),
                                                       negate(atom(static_cast<int>(rng() % kAtoms)))})});
    case 8:  // the slip: one condition for another
      if (t->kind == Node::Atom) return atom((t->value + 1 + static_cast<int>(rng() % (kAtoms - 1))) % kAtoms);
      break;
  }
  return connect(t->kind == Node::Or ? Node::And : Node::Or, {t, t});  // x op x
}

struct Place {
  const char* name;
  bool group;        // the conditions are on groups
  bool keeps_true;   // the rows the predicate holds TRUE for matter, not its value
  std::string (*query)(const std::string& p);
};

const Place kPlaces[] = {
    {"where", false, true, [](const std::string& p) { return "SELECT id FROM t WHERE " + p; }},
    {"derived", false, true,
     [](const std::string& p) { return "SELECT x.id FROM (SELECT id FROM t WHERE " + p + ") x"; }},
    {"grouped", false, true,
     [](const std::string& p) { return "SELECT b, COUNT(*) AS n FROM t WHERE " + p + " GROUP BY b"; }},
    {"inner_on", false, true,
     [](const std::string& p) { return "SELECT t.id, u.w FROM t JOIN u ON u.id = t.id AND (" + p + ")"; }},
    {"left_on", false, true,
     [](const std::string& p) { return "SELECT t.id, u.w FROM t LEFT JOIN u ON u.id = t.id AND (" + p + ")"; }},
    {"exists", false, true,
     [](const std::string& p) {
       return "SELECT u.id FROM u WHERE EXISTS (SELECT 1 FROM t WHERE t.id = u.id AND (" + p + "))";
     }},
    {"case_when", false, true,
     [](const std::string& p) { return "SELECT id, CASE WHEN " + p + " THEN 1 ELSE 0 END AS v FROM t"; }},
    {"having", true, true,
     [](const std::string& p) { return "SELECT id FROM t GROUP BY id HAVING " + p; }},
    {"value", false, false, [](const std::string& p) { return "SELECT id, (" + p + ") AS v FROM t"; }},
};

// QL_TRUTH_TABLE_PAIRS=n runs n pairs per place; QL_TRUTH_TABLE_MISSES=1 prints the pairs equal by
// their tables that are not recognised.
TEST(TruthTables, NoPairTheTablesTellApartIsCalledEquivalent) {
  const char* env = std::getenv("QL_TRUTH_TABLE_PAIRS");
  const int pairs = env ? std::atoi(env) : 400;  // per place
  std::mt19937 rng(20240611);
  int wrong = 0, equal = 0, recognised = 0, decided = 0, total = 0;
  for (const Place& place : kPlaces) {
    const char* const* atoms = place.group ? kGroupAtoms : kRowAtoms;
    for (int i = 0; i < pairs; ++i) {
      const Tree x = random_tree(rng, 1 + static_cast<int>(rng() % 4));
      Tree y = i % 3 == 0 ? random_tree(rng, 1 + static_cast<int>(rng() % 4)) : rewrite(x, rng);
      if (i % 3 == 2) y = rewrite(y, rng);
      const Table tx = table_of(x), ty = table_of(y);
      const bool same = place.keeps_true ? same_true_rows(tx, ty) : tx == ty;
      const std::string a = place.query(sql(x, atoms, rng)), b = place.query(sql(y, atoms, rng));
      const auto r = e::check_equivalence(a, b, schema());
      ++total;
      equal += same;
      decided += r.decidable;
      if (r.equivalent && same) ++recognised;
      if (std::getenv("QL_TRUTH_TABLE_MISSES") && same && !r.equivalent)
        std::printf("MISS %s\n  %s\n  %s\n  %s\n", place.name, a.c_str(), b.c_str(),
                    r.differences.empty() ? "" : r.differences[0].description.c_str());
      if (r.equivalent && !same) {
        ++wrong;
        ADD_FAILURE() << place.name << ": called equivalent, but the truth tables differ:\n  A: " << a
                      << "\n  B: " << b;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  // The figures of the run, for the record: pairs equal by their tables, and of those recognised.
  RecordProperty("pairs", total);
  RecordProperty("equal", equal);
  RecordProperty("recognised", recognised);
  std::printf("truth tables: %d pairs, %d decided, %d equal by their tables, %d of them recognised, %d wrong\n",
              total, decided, equal, recognised, wrong);
}

}  // namespace
