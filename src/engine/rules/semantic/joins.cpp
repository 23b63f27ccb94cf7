// The join rules: joins with no condition at all, and join keys that contradict the declared
// foreign keys.
#include <algorithm>
#include <iterator>
#include <memory>
#include <numeric>
#include <set>
#include <unordered_map>

#include "engine/planner/plan/utils.hpp"
#include "engine/rules/semantic/helpers.hpp"
#include "engine/rules/semantic/rule_checks.hpp"

namespace quorlane::rules::semantic {
namespace {

using JoinNode = pl::plan::Join;

bool is_region_node(const pl::LogicalPlan& n) { return n.is<JoinNode>() || n.is<pl::plan::Filter>(); }

// --- missing_join_condition ---
//
// A FROM list plans left to right, so a comma join often has its condition only in a WHERE term
// that names a table joined later (a, b, c WHERE a.x = c.x AND b.y = c.y), or only inside every
// branch of an OR. Judging each keyless join by the WHERE terms that link its two sides directly
// would report such correct queries; it is judged instead by the join graph of its whole region:
// the joins and filters connected to it without a projection, aggregation or alias in between,
// their leaves the relations, their edges every column equality of the WHERE and ON conditions.

using Link = std::pair<std::string, std::string>;  // two column texts, in byte order
using Links = std::set<Link>;

Link make_link(std::string a, std::string b) {
  if (b < a) std::swap(a, b);
  return {std::move(a), std::move(b)};
}

// The column equalities a predicate makes true: every conjunct's, and of an OR only those that
// hold in each of its branches.
Links predicate_links(const pl::ExprPtr& e) {
  return grow([&] {
    Links out;
    for (const pl::ExprPtr& term : pl::split_conjunction(e)) {
      const auto* b = term->as<pl::BinaryExpr>();
      if (!b) continue;
      if (b->op == pl::Operator::Eq) {
        const pl::Column* l = column_through_casts(*b->left);
        const pl::Column* r = column_through_casts(*b->right);
        if (l && r) out.insert(make_link(column_name_text(*l), column_name_text(*r)));
      } else if (b->op == pl::Operator::Or) {
        std::optional<Links> common;
        for (const pl::ExprPtr& branch : pl::split_binary(term, pl::Operator::Or)) {
          Links mine = predicate_links(branch);
          if (!common) {
            common = std::move(mine);
            continue;
          }
          Links both;
          std::set_intersection(common->begin(), common->end(), mine.begin(), mine.end(),
                                std::inserter(both, both.end()));
          common = std::move(both);
        }
        if (common) out.insert(common->begin(), common->end());
      }
    }
    return out;
  });
}

class JoinRegion {
 public:
  explicit JoinRegion(const pl::LogicalPlan& root) {
    // Pre-order, left side first: the leaves below any node of the region are a run of them.
    Links links;
    struct Step {
      const pl::LogicalPlan* node;
      bool leaving;
    };
    std::vector<Step> todo{{&root, false}};
    std::size_t leaves = 0;
    while (!todo.empty()) {
      const Step s = todo.back();
      todo.pop_back();
      const pl::LogicalPlan* n = s.node;
      if (s.leaving) {
        runs_[n].second = leaves;
        continue;
      }
      if (const auto* f = n->as<pl::plan::Filter>()) {
        Links mine = predicate_links(f->predicate);
        links.insert(mine.begin(), mine.end());
        runs_[n] = {leaves, leaves};
        todo.push_back({n, true});
        todo.push_back({f->input.get(), false});
      } else if (const auto* j = n->as<JoinNode>()) {
        for (const auto& [l, r] : j->on) {
          const pl::Column* a = column_through_casts(*l);
          const pl::Column* b = column_through_casts(*r);
          if (a && b) links.insert(make_link(column_name_text(*a), column_name_text(*b)));
        }
        if (j->filter) {
          Links mine = predicate_links(j->filter);
          links.insert(mine.begin(), mine.end());
        }
        runs_[n] = {leaves, leaves};
        todo.push_back({n, true});
        todo.push_back({j->right.get(), false});
        todo.push_back({j->left.get(), false});
      } else {
        runs_[n] = {leaves, leaves + 1};
        for (const std::string& name : output_column_names(*n)) naming_[name].push_back(leaves);
        ++leaves;
      }
    }
    parent_.resize(leaves);
    std::iota(parent_.begin(), parent_.end(), std::size_t{0});
    for (const Link& link : links) {
      const auto a = naming_.find(link.first);
      const auto b = naming_.find(link.second);
      if (a == naming_.end() || b == naming_.end()) continue;
      // Every leaf naming either column is one class: uniting each with the first of the other
      // side links them all, as every pair would.
      for (std::size_t x : a->second) unite(x, b->second.front());
      for (std::size_t y : b->second) unite(y, a->second.front());
    }
    for (std::size_t i = 0; i < leaves; ++i) by_root_[find(i)].push_back(i);
  }

  // Some relation below `left` is linked, directly or through others, to one below `right`.
  bool linked(const pl::LogicalPlan& left, const pl::LogicalPlan& right) {
    const auto l = runs_.find(&left), r = runs_.find(&right);
    if (l == runs_.end() || r == runs_.end()) return false;
    // Each leaf of the smaller side asks whether its class has a leaf in the other's run.
    const bool left_smaller = l->second.second - l->second.first <= r->second.second - r->second.first;
    const Run small = left_smaller ? l->second : r->second;
    const Run other = left_smaller ? r->second : l->second;
    for (std::size_t i = small.first; i < small.second; ++i) {
      const std::vector<std::size_t>& members = by_root_[find(i)];
      const auto it = std::lower_bound(members.begin(), members.end(), other.first);
      if (it != members.end() && *it < other.second) return true;
    }
    return false;
  }

 private:
  using Run = std::pair<std::size_t, std::size_t>;  // leaves [first, second)
  std::size_t find(std::size_t i) {
    while (parent_[i] != i) i = parent_[i] = parent_[parent_[i]];
    return i;
  }
  void unite(std::size_t a, std::size_t b) { parent_[find(a)] = find(b); }

  std::unordered_map<const pl::LogicalPlan*, Run> runs_;
  std::unordered_map<std::string, std::vector<std::size_t>> naming_;  // column text -> leaves whose output has it
  std::vector<std::size_t> parent_;
  std::unordered_map<std::size_t, std::vector<std::size_t>> by_root_;  // class -> its leaves, in order
};

// Whether the join's condition reads a column of each side.
bool names_both_sides(const JoinNode& j) {
  if (!j.filter) return false;
  bool left = false, right = false;
  for (const pl::Column& c : pl::expr_columns(*j.filter)) {
    left = left || outputs_column(*j.left, c);
    right = right || outputs_column(*j.right, c);
  }
  return left && right;
}

void report_cartesian(const JoinNode& j, Findings& out) {
  const std::string left = display_table_name(*j.left).value_or("left");
  const std::string right = display_table_name(*j.right).value_or("right");
  out.report(finding(RuleId::missing_join_condition,
                     "Cartesian product detected between '" + left + "' and '" + right + "'",
                     "A CROSS JOIN (or JOIN without ON) between '" + left + "' and '" + right +
                         "' produces every combination of rows from both tables. This is almost always "
                         "unintentional and produces row counts of |" +
                         left + "| * |" + right + "|.",
                     "Add a JOIN condition: JOIN " + right + " ON " + left + ".<key> = " + right + ".<key>"));
}

// --- wrong_join_key ---

struct JoinKeyPair {
  std::string t1, c1, t2, c2;
};

// (l, r) with the left input's table first when the two match the sides crosswise.
JoinKeyPair ordered(const std::pair<std::string, std::string>& kl, const std::pair<std::string, std::string>& kr,
                    const std::string& lt, const std::string& rt, SqlDialect d) {
  if (same_table(kl.first, rt, d) && same_table(kr.first, lt, d)) return {kr.first, kr.second, kl.first, kl.second};
  return {kl.first, kl.second, kr.first, kr.second};
}

void join_filter_key_pairs(const pl::ExprPtr& e, const JoinTables& map, std::vector<JoinKeyPair>& out) {
  for (const pl::ExprPtr& term : pl::split_conjunction(e)) {
    const auto* b = term->as<pl::BinaryExpr>();
    if (!b || b->op != pl::Operator::Eq) continue;
    auto l = resolve_column_key(*b->left, map);
    auto r = resolve_column_key(*b->right, map);
    if (l && r) out.push_back({l->first, l->second, r->first, r->second});
  }
}

std::optional<std::pair<std::string, std::string>> split_qualified_name(const std::string& text,
                                                                       const JoinTables& map) {
  const auto dot = text.find('.');
  if (dot == std::string::npos) return std::nullopt;
  return std::make_pair(map.base(text.substr(0, dot)), text.substr(dot + 1));
}

// The WHERE equalities above a node, and where each column text stands among them: a join finds
// the equalities linking its two sides from the names of its smaller side, so a chain of comma
// joins under one WHERE is judged in time linear in the chain.
struct PairList {
  std::vector<ColumnPair> pairs;
  std::unordered_map<std::string, std::vector<std::size_t>> by_name;
};

// The equalities linking the two sides of a join, in their order in the list.
std::vector<const ColumnPair*> linking_pairs(const JoinNode& j, const PairList& list) {
  const bool left_smaller = j.left->schema().size() <= j.right->schema().size();
  const pl::LogicalPlan& small = left_smaller ? *j.left : *j.right;
  const pl::LogicalPlan& big = left_smaller ? *j.right : *j.left;
  const Names names = output_column_names(small);
  std::vector<std::size_t> found;
  for (const std::string& name : names) {
    const auto it = list.by_name.find(name);
    if (it == list.by_name.end()) continue;
    for (std::size_t i : it->second) {
      const ColumnPair& p = list.pairs[i];
      if ((names.count(p.left) && outputs_column(big, p.right_column)) ||
          (names.count(p.right) && outputs_column(big, p.left_column)))
        found.push_back(i);
    }
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  std::vector<const ColumnPair*> out;
  for (std::size_t i : found) out.push_back(&list.pairs[i]);
  return out;
}

void check_join_keys(const pl::LogicalPlan& node, const JoinNode& j, const PairList* pairs,
                     const SubtreeTables& tables, const Context& cx, Findings& out) {
  const std::string* lt = tables.first_table(*j.left);
  const std::string* rt = tables.first_table(*j.right);
  if (!lt || !rt) return;
  const JoinTables map{tables, node};  // the join's whole subtree, the right side's names last
  const SqlDialect d = cx.schema.dialect;
  std::vector<JoinKeyPair> keys;
  for (const auto& [l, r] : j.on) {
    auto kl = resolve_column_key(*l, map);
    auto kr = resolve_column_key(*r, map);
    if (kl && kr) keys.push_back(ordered(*kl, *kr, *lt, *rt, d));
  }
  if (j.filter) join_filter_key_pairs(j.filter, map, keys);
  if (j.on.empty() && !j.filter && pairs) {
    for (const ColumnPair* p : linking_pairs(j, *pairs)) {
      auto ka = split_qualified_name(p->left, map);
      auto kb = split_qualified_name(p->right, map);
      if (ka && kb) keys.push_back(ordered(*ka, *kb, *lt, *rt, d));
    }
  }
  const auto& links = cx.links;
  const auto first_link = [&](const std::string& t, const std::string& c) -> const ForeignKeyLink* {
    for (const ForeignKeyLink& l : links)
      if (same_table(l.table, t, d) && same_name(l.column, c)) return &l;
    return nullptr;
  };
  // A column may be in several foreign keys (l_partkey alone to part, with l_suppkey to
  // partsupp): the pair agrees with a key when any of them says it.
  const auto some_link_says = [&](const std::string& t, const std::string& c, const std::string& rt,
                                  const std::string& rc) {
    return std::any_of(links.begin(), links.end(), [&](const ForeignKeyLink& l) {
      return same_table(l.table, t, d) && same_name(l.column, c) && same_table(l.ref_table, rt, d) && same_name(l.ref_column, rc);
    });
  };
  const auto has_column = [&](const std::string& t, const std::string& c) {
    const schema::TableDef* table = table_named(cx.schema, t);
    return table && std::any_of(table->columns.begin(), table->columns.end(),
                                [&](const schema::ColumnDef& d) { return same_name(d.name, c); });
  };
  // Whether the join's keys hold a declared link between the two tables.
  const auto keys_use = [&](const ForeignKeyLink& l) {
    return std::any_of(keys.begin(), keys.end(), [&](const JoinKeyPair& k) {
      return (same_table(k.t1, l.table, d) && same_name(k.c1, l.column) && same_table(k.t2, l.ref_table, d) &&
              same_name(k.c2, l.ref_column)) ||
             (same_table(k.t2, l.table, d) && same_name(k.c2, l.column) && same_table(k.t1, l.ref_table, d) &&
              same_name(k.c1, l.ref_column));
    });
  };
  for (const JoinKeyPair& k : keys) {
    if (same_table(k.t1, k.t2, d) && same_name(k.c1, k.c2)) continue;
    // Both must be the tables' own columns: a derived table's or a WITH query's (a recursive
    // one's rows are its table's) may be any column renamed.
    if (!has_column(k.t1, k.c1) || !has_column(k.t2, k.c2)) continue;
    const ForeignKeyLink* a = first_link(k.t1, k.c1);
    const ForeignKeyLink* b = first_link(k.t2, k.c2);
    if (!a && !b) {
      // Neither column is a foreign key, but one is the key a foreign key of the other table
      // references (orders.id = users.id with orders.user_id -> users.id declared): the link the
      // schema declares is a different column, and this join does not use it.
      const auto misses = [&](const std::string& t, const std::string& ref_table, const std::string& ref_column) {
        return std::find_if(links.begin(), links.end(), [&](const ForeignKeyLink& l) {
          return same_table(l.table, t, d) && same_table(l.ref_table, ref_table, d) && same_name(l.ref_column, ref_column) &&
                 !keys_use(l);
        });
      };
      auto l = misses(k.t1, k.t2, k.c2);
      if (l == links.end()) l = misses(k.t2, k.t1, k.c1);
      if (l == links.end()) continue;
      const std::string pair = k.t1 + "." + k.c1 + " = " + k.t2 + "." + k.c2;
      out.report(finding(RuleId::wrong_join_key, "JOIN on " + pair + " joins a key to a column that does not reference it",
                         pair + " joins " + l->ref_table + "." + l->ref_column + " to a column other than the foreign key "
                                "that references it. This pairs unrelated entities and will produce incorrect results.",
                         "Use the FK relationship: " + l->table + "." + l->column + " = " + l->ref_table + "." +
                             l->ref_column));
      continue;
    }
    const bool agrees_a = a && some_link_says(k.t1, k.c1, k.t2, k.c2);
    const bool agrees_b = b && some_link_says(k.t2, k.c2, k.t1, k.c1);
    if (agrees_a || agrees_b) continue;
    // Two foreign keys to one key (c_nationkey = s_nationkey, both to n_nationkey) meet at their
    // common parent: rows that share it.
    if (a && b && std::any_of(links.begin(), links.end(), [&](const ForeignKeyLink& la) {
          return same_table(la.table, k.t1, d) && same_name(la.column, k.c1) &&
                 std::any_of(links.begin(), links.end(), [&](const ForeignKeyLink& lb) {
                   return same_table(lb.table, k.t2, d) && same_name(lb.column, k.c2) &&
                          same_table(lb.ref_table, la.ref_table, d) && same_name(lb.ref_column, la.ref_column);
                 });
        }))
      continue;
    std::optional<std::string> suggestion;
    for (const ForeignKeyLink& l : links)
      if ((same_table(l.table, k.t1, d) && same_table(l.ref_table, k.t2, d)) ||
          (same_table(l.table, k.t2, d) && same_table(l.ref_table, k.t1, d))) {
        suggestion = "Use the FK relationship: " + l.table + "." + l.column + " = " + l.ref_table + "." + l.ref_column;
        break;
      }
    const std::string pair = k.t1 + "." + k.c1 + " = " + k.t2 + "." + k.c2;
    out.report(finding(RuleId::wrong_join_key,
                       "JOIN on " + pair + " joins a foreign key to the wrong column",
                       pair + " joins a declared foreign key against a column it does not reference. This pairs "
                              "unrelated entities and will produce incorrect results.",
                       std::move(suggestion)));
  }
}

// The WHERE equalities above a node reach its inputs through filters and joins only; a chain of
// joins shares one list.
using SharedPairs = std::shared_ptr<const PairList>;

SharedPairs pairs_for_inputs(const pl::LogicalPlan& n, const SharedPairs& pairs) {
  if (const auto* f = n.as<pl::plan::Filter>()) {
    PairList out;
    if (pairs) out.pairs = pairs->pairs;
    equality_column_pairs(f->predicate, out.pairs);
    for (std::size_t i = 0; i < out.pairs.size(); ++i) {
      out.by_name[out.pairs[i].left].push_back(i);
      if (out.pairs[i].right != out.pairs[i].left) out.by_name[out.pairs[i].right].push_back(i);
    }
    return std::make_shared<const PairList>(std::move(out));
  }
  if (n.is<JoinNode>()) return pairs;
  return nullptr;
}

}  // namespace

void run_missing_join_condition(const Context& cx, Findings& out) {
  struct Item {
    const pl::LogicalPlan* node;
    std::shared_ptr<JoinRegion> region;  // none outside a run of joins and filters
  };
  std::vector<Item> todo{{&cx.plan, nullptr}};
  while (!todo.empty()) {
    Item it = std::move(todo.back());
    todo.pop_back();
    const pl::LogicalPlan& n = *it.node;
    std::shared_ptr<JoinRegion> region;
    if (is_region_node(n)) region = it.region ? it.region : std::make_shared<JoinRegion>(n);
    if (const auto* j = n.as<JoinNode>()) {
      // A condition that names one side only (ON c.a = c.a, ON o.status = 'x', ON TRUE) links
      // nothing: the join is a Cartesian product filtered. A written CROSS JOIN asks for the
      // product.
      const bool candidate = !j->written_cross && j->on.empty() && (!j->filter || !names_both_sides(*j)) &&
                             pl::outer_references(*j->right).empty();
      if (candidate && !region->linked(*j->left, *j->right)) report_cartesian(*j, out);
    }
    // Subquery plans are not judged here: their joins answer to their own WHERE.
    std::vector<pl::PlanPtr> ins = n.inputs();
    for (auto i = ins.rbegin(); i != ins.rend(); ++i) todo.push_back({i->get(), region});
  }
}

void run_wrong_join_key(const Context& cx, Findings& out) {
  const SubtreeTables tables(cx.plan);
  struct Item {
    const pl::LogicalPlan* node;
    SharedPairs pairs;
  };
  std::vector<Item> todo;
  todo.push_back({&cx.plan, nullptr});
  while (!todo.empty()) {
    Item it = std::move(todo.back());
    todo.pop_back();
    const pl::LogicalPlan& n = *it.node;
    if (const auto* j = n.as<JoinNode>()) check_join_keys(n, *j, it.pairs.get(), tables, cx, out);
    // Inputs first, then the subquery plans, which start with no WHERE equalities.
    std::vector<pl::PlanPtr> subs = subquery_plans(n);
    for (auto i = subs.rbegin(); i != subs.rend(); ++i) todo.push_back({i->get(), nullptr});
    const SharedPairs down = pairs_for_inputs(n, it.pairs);
    std::vector<pl::PlanPtr> ins = n.inputs();
    for (auto i = ins.rbegin(); i != ins.rend(); ++i) todo.push_back({i->get(), down});
  }
}

}  // namespace quorlane::rules::semantic
