// The rules on the shape of joins: a WHERE filter above a join that reads one side only, and a
// table joined to itself without an alias on every occurrence.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "engine/rules/semantic/helpers.hpp"
#include "engine/rules/semantic/rule_checks.hpp"

namespace quorlane::rules::semantic {
namespace {

using pl::JoinType;

// Walks the predicate and adds the name of each column it reaches to `out`. The left operand of a
// binary expression is handled by recursion and the right one by the loop, so a long right-leaning
// chain costs no extra depth. Wrappers such as casts, NOT and IS NULL are stepped through, and a
// node of a kind not tested here ends its branch without adding a name.
void predicate_columns(const pl::Expr& e, Names& out) {
  grow([&] {
    const pl::Expr* x = &e;
    for (;;) {
      if (const auto* c = x->as<pl::Column>()) {
        out.insert(column_name_text(*c));
        return;
      }
      if (const auto* b = x->as<pl::BinaryExpr>()) {
        predicate_columns(*b->left, out);
        x = b->right.get();
      } else if (const auto* a = x->as<pl::Alias>()) {
        x = a->expr.get();
      } else if (const auto* n = x->as<pl::Not>()) {
        x = n->expr.get();
      } else if (const auto* i = x->as<pl::IsNull>()) {
        x = i->expr.get();
      } else if (const auto* i2 = x->as<pl::IsNotNull>()) {
        x = i2->expr.get();
      } else if (const auto* c2 = x->as<pl::Cast>()) {
        x = c2->expr.get();
      } else {
        return;
      }
    }
  });
}

bool shares_name(const Names& a, const Names& b) {
  return std::any_of(a.begin(), a.end(), [&](const std::string& n) { return b.count(n) > 0; });
}

// One occurrence of a table in a join tree, so a table joined to itself yields two entries.
struct JoinTableRef {
  std::string table;
  bool aliased = false;
};

bool is_plain_join(JoinType t) {
  return t == JoinType::Inner || t == JoinType::Left || t == JoinType::Right || t == JoinType::Full;
}

// The tables of a tree of plain joins, through filters; its joins are added to `seen`.
std::vector<JoinTableRef> collect_join_tables(const pl::LogicalPlan& top,
                                              std::unordered_set<const pl::LogicalPlan*>& seen) {
  // An explicit stack takes the place of recursion.
  std::vector<JoinTableRef> out;
  std::vector<const pl::LogicalPlan*> todo{&top};
  while (!todo.empty()) {
    const pl::LogicalPlan* n = todo.back();
    todo.pop_back();
    if (const auto* f = n->as<pl::plan::Filter>()) {
      todo.push_back(f->input.get());
    } else if (const auto* s = n->as<pl::plan::TableScan>()) {
      out.push_back({s->table_name.table(), false});
    } else if (const auto* a = n->as<pl::plan::SubqueryAlias>()) {
      // The scan under an alias is recorded here and not pushed, or it would count a second time
      // as unaliased. An alias over anything else adds nothing, and joins inside it stay out of
      // `seen`, so they are counted as trees of their own.
      if (const auto* under = a->input->as<pl::plan::TableScan>()) out.push_back({under->table_name.table(), true});
    } else if (const auto* j = n->as<pl::plan::Join>(); j && is_plain_join(j->join_type)) {
      seen.insert(n);
      // Right goes on the stack first so that left comes off first: (a JOIN b) JOIN c gives a, b,
      // c.
      todo.push_back(j->right.get());
      todo.push_back(j->left.get());
    }
  }
  return out;
}

}  // namespace

// Looks only at a filter whose direct input is a join, and compares the names its predicate reads
// with the output names of each side.
void run_filter_order(const Context& cx, Findings& out) {
  each_node(cx.plan, [&](const pl::LogicalPlan& n) {
    const auto* f = n.as<pl::plan::Filter>();
    const auto* j = f ? f->input->as<pl::plan::Join>() : nullptr;
    if (!j) return;
    Names c;
    predicate_columns(*f->predicate, c);
    const bool a = shares_name(c, output_column_names(*j->left));
    const bool b = shares_name(c, output_column_names(*j->right));
    // A side that the join fills with NULL must not be filtered earlier. Above a RIGHT JOIN, a
    // filter such as l.x = 1 drops right rows without a partner; below it, those rows would come
    // back with NULLs.
    const bool left_ok = j->join_type != JoinType::Right && j->join_type != JoinType::Full;
    const bool right_ok = j->join_type != JoinType::Left && j->join_type != JoinType::Full;
    const std::string predicate = pl::sql_display(*f->predicate);
    const std::string suggestion = "Consider moving the WHERE filter into a subquery or CTE applied before the JOIN.";
    // A predicate with names from both sides, or with none, sets the flags alike and gets no
    // finding.
    if (left_ok && a && !b)
      out.report(finding(RuleId::filter_order, "Filter applied after JOIN could be pushed down to left side",
                         "The filter '" + predicate +
                             "' only references columns from the left side of the JOIN. Moving it before the JOIN "
                             "(as a subquery or pre-filter) reduces the number of rows in the join, improving "
                             "performance.",
                         suggestion));
    if (right_ok && b && !a)
      out.report(finding(RuleId::filter_order, "Filter applied after JOIN could be pushed down to right side",
                         "The filter '" + predicate +
                             "' only references columns from the right side of the JOIN. Moving it before the JOIN "
                             "reduces the number of rows in the join, improving performance.",
                         suggestion));
  });
}

// Counts each table's occurrences over a whole join tree, starting from its topmost join.
void run_self_join_without_alias(const Context& cx, Findings& out) {
  Names reported;  // one finding per table name per statement, subqueries included
  // A join inside a tree already counted holds some of its tables only: it finds no table the
  // tree's top did not, and the top's finding, met first, is the one reported.
  std::unordered_set<const pl::LogicalPlan*> seen;
  each_node(cx.plan, [&](const pl::LogicalPlan& n) {
    const auto* j = n.as<pl::plan::Join>();
    if (!j || !is_plain_join(j->join_type) || seen.count(&n)) return;
    struct Count {
      std::string table;
      std::size_t count = 0, aliased = 0;
    };
    std::vector<Count> counts;  // in order of first occurrence, left to right
    std::unordered_map<std::string, std::size_t> at;
    for (JoinTableRef& ref : collect_join_tables(n, seen)) {
      // The map holds each table's index in `counts`, and a new table gets the slot about to be
      // appended. The key is copied, so moving the name out of `ref` afterwards is harmless.
      const auto [it, added] = at.try_emplace(ref.table, counts.size());
      if (added) counts.push_back(Count{std::move(ref.table)});
      Count& c = counts[it->second];
      ++c.count;
      if (ref.aliased) ++c.aliased;
    }
    for (const Count& c : counts) {
      // Two occurrences with one alias are reported, two with two are not. The insert comes last
      // so that only a reported table is remembered: one scanned once in the outer query can still
      // be reported for a self-join in a subquery.
      if (c.count < 2 || c.aliased >= c.count || !reported.insert(c.table).second) continue;
      out.report(finding(RuleId::self_join_without_alias,
                         "Table '" + c.table + "' is referenced " + std::to_string(c.count) +
                             " times without sufficient aliases",
                         "When the same table '" + c.table +
                             "' appears multiple times in a query (self-join), each reference needs a unique alias "
                             "for disambiguation. Without aliases, column references become ambiguous.",
                         "Add aliases: " + c.table + " AS t1 JOIN " + c.table + " AS t2"));
    }
  });
}

}  // namespace quorlane::rules::semantic
