// The statement walk of the tag rules with its collectors, and the test for a function applied
// to a column.
#include <array>
#include <cstdint>

#include "base/unicode.hpp"
#include "engine/rules/tags/rule_checks.hpp"
#include "sql/ast/walks_gen.hpp"
#include "sql/serialize/serialize.hpp"
#include "sql/stack.hpp"

namespace quorlane::rules::tags {
namespace {

namespace v = vernatic;

// The kinds that count as calls when a column is looked for under a function.
const std::array<bool, v::kKindCount + 1>& function_like_kinds() {
  // Built once, at the first call, and indexed by kind. The ranges in kinds.def include both ends
  // and follow the enum's order, so a kind added or moved between two ends changes what counts as
  // a call.
  static const std::array<bool, v::kKindCount + 1> table = [] {
    std::array<bool, v::kKindCount + 1> t{};
    auto at = [](Kind k) { return static_cast<std::size_t>(k); };
#define QL_FUNCTION_LIKE(first, last) \
  for (std::size_t k = at(Kind::first); k <= at(Kind::last); ++k) t[k] = true;
#include "engine/rules/tags/kinds.def"
    return t;
  }();
  return table;
}

bool is_function_like(Kind k) { return function_like_kinds()[static_cast<std::size_t>(k)]; }

using Out = std::vector<const Expression*>;

template <class Test>
Out filtered(const Out& walked, Test&& test) {
  Out found;
  for (const Expression* n : walked)
    if (test(*n)) found.push_back(n);
  return found;
}

bool has_where(const Expression& n) {
  if (const auto* s = n.get_if<Kind::Select>()) return s->where_clause.has_value();
  if (const auto* u = n.get_if<Kind::Update>()) return u->where_clause.has_value();
  if (const auto* d = n.get_if<Kind::Delete>()) return d->where_clause.has_value();
  return false;
}

// Through subquery and alias nodes to what they hold, and through parentheses.
const Expression& unwrapped(const Expression& e) {
  const Expression* x = &e;
  for (;;) {
    if (const auto* s = x->get_if<Kind::Subquery>()) x = &s->this_;
    else if (const auto* a = x->get_if<Kind::Alias>()) x = &a->this_;
    else if (const auto* p = x->get_if<Kind::Paren>()) x = &p->this_;
    else return *x;
  }
}

// ---- columns under functions

std::string_view column_name(const v::Column& c) { return c.name.name; }

// The children collect_column_functions looks at; others are leaves. A quantified comparison
// is looked into through its subquery's own clauses.
void column_function_children(const Expression& n, Out& out) {
  // ANY and ALL bypass the generic child walk: from the subquery's SELECT only the clauses pushed
  // here are visited, so its FROM and joins are not.
  if (n.kind() == Kind::Any || n.kind() == Kind::All) {
    const auto* q = n.get_as<v::QuantifiedExpr>();
    out.push_back(&q->this_);
    const Expression* sub = &q->subquery;
    while (const auto* s = sub->get_if<Kind::Subquery>()) sub = &s->this_;
    if (const auto* sel = sub->get_if<Kind::Select>()) {
      for (const Expression& e : sel->expressions) out.push_back(&e);
      if (sel->where_clause) out.push_back(&sel->where_clause->this_);
      if (sel->group_by)
        for (const Expression& e : sel->group_by->expressions) out.push_back(&e);
      if (sel->having) out.push_back(&sel->having->this_);
      if (sel->qualify) out.push_back(&sel->qualify->this_);
    } else {
      // A subquery that is no SELECT, such as a set operation, goes in as one child and is
      // expanded when column_functions reaches it.
      out.push_back(sub);
    }
    return;
  }
  v::walks::tag_column_functions(n, out);
}

void column_functions(const Expression& e, Out& out) {
  vernatic::maybe_grow([&] {
    // The search ends at the outermost call: lower(trim(a)) yields only the lower() node. A call
    // with no column beneath it is not entered, except Concat, whose operands are still tried one
    // by one.
    if (is_function_like(e.kind())) {
      if (references_column(e)) {
        out.push_back(&e);
        return;
      }
      if (e.kind() != Kind::Concat) return;
    }
    Out children;
    column_function_children(e, children);
    for (const Expression* c : children) column_functions(*c, out);
  });
}

}  // namespace

const std::vector<const Expression*>& TagInput::nodes() const {
  // A const method fills this cache, so two threads must not make the first call on the same
  // TagInput at once. The statement must not be null, and the reference lasts as long as the
  // TagInput.
  if (!nodes_) nodes_ = walk_nodes(*statement);
  return *nodes_;
}

// Pre-order over the walk's children, on a work list of its own: any depth is walked.
std::vector<const Expression*> walk_nodes(const Expression& root) {
  std::vector<const Expression*> found, stack{&root}, children;
  while (!stack.empty()) {
    const Expression* n = stack.back();
    stack.pop_back();
    found.push_back(n);
    children.clear();
    v::walks::tag_nodes(*n, children);
    // Pushed in reverse so that the first child is popped next: with children a and b, the whole
    // of a's subtree comes out before b. The collectors keep this order, and the reports follow
    // it.
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
  return found;
}

// A MERGE has no join list to test, so it counts as soon as it has one of the two conditions that
// check_join_has_func reads.
Nodes collect_joined_statements(const Nodes& walked) {
  return filtered(walked, [](const Expression& n) {
    if (const auto* s = n.get_if<Kind::Select>()) return !s->joins.empty();
    if (const auto* u = n.get_if<Kind::Update>()) return !u->from_joins.empty() || !u->table_joins.empty();
    if (const auto* d = n.get_if<Kind::Delete>()) return !d->joins.empty();
    if (const auto* m = n.get_if<Kind::Merge>()) return m->on.has_value() || m->using_cond.has_value();
    return false;
  });
}

Nodes collect_exists_selects(const Nodes& walked) {
  // An EXISTS over a set operation adds nothing. The pointers go into the walked tree itself, so a
  // caller can match them by address with the nodes from collect_selects.
  Nodes out;
  for (const Expression* n : walked)
    if (const auto* x = n->get_if<Kind::Exists>())
      if (const Expression& subject = unwrapped(x->this_); subject.is(Kind::Select)) out.push_back(&subject);
  return out;
}

Nodes collect_selects(const Nodes& walked) {
  return filtered(walked, [](const Expression& n) { return n.is(Kind::Select); });
}

Nodes collect_filtered_statements(const Nodes& walked) { return filtered(walked, has_where); }

// A date part can stand in the tree as a plain column name, and such a name must not count as a
// column. The whole word is matched in any letter case: Day matches, daily does not.
bool is_date_part_word(std::string_view word) {
  static constexpr std::string_view kWords[] = {
      "DAY",    "DAYS",    "WEEK",   "WEEKS",   "MONTH",       "MONTHS",       "QUARTER",     "QUARTERS",
      "YEAR",   "YEARS",   "HOUR",   "HOURS",   "MINUTE",      "MINUTES",      "SECOND",      "SECONDS",
      "MILLISECOND", "MILLISECONDS", "MICROSECOND", "MICROSECONDS", "NANOSECOND", "NANOSECONDS"};
  const std::string up = base::to_upper_full(word);
  for (std::string_view w : kWords)
    if (up == w) return true;
  return false;
}

bool references_column(const Expression& e) {
  // An ordinary column node answers here without the cost of serialising. One named like a date
  // part falls through, and its serialised form is searched.
  if (const auto* c = e.get_if<Kind::Column>(); c && !is_date_part_word(column_name(*c))) return true;
  return value_references_column(vernatic::serialize(e));
}

bool value_references_column(const nlohmann::json& value) {
  // A work list of its own: serialised trees of any depth are read.
  std::vector<const nlohmann::json*> work{&value};
  while (!work.empty()) {
    const nlohmann::json& v = *work.back();
    work.pop_back();
    if (v.is_array()) {
      for (auto it = v.rbegin(); it != v.rend(); ++it) work.push_back(&*it);
      continue;
    }
    if (!v.is_object()) continue;
    if (auto col = v.find("column"); col != v.end()) {
      const nlohmann::json* name = nullptr;
      if (col->is_object())
        if (auto n1 = col->find("name"); n1 != col->end() && n1->is_object())
          if (auto n2 = n1->find("name"); n2 != n1->end() && n2->is_string()) name = &*n2;
      // A "column" entry whose name cannot be read counts as a column. One named like a date part
      // does not end the search; its members are still read.
      if (!name || !is_date_part_word(name->get_ref<const std::string&>())) return true;
    }
    // In key order; the first value that refers to a column decides.
    std::vector<const nlohmann::json*> members;
    for (auto it = v.begin(); it != v.end(); ++it) members.push_back(&it.value());
    for (auto it = members.rbegin(); it != members.rend(); ++it) work.push_back(*it);
  }
  return false;
}

void collect_column_functions(const Expression& e, std::vector<const Expression*>& out) { column_functions(e, out); }

}  // namespace quorlane::rules::tags
