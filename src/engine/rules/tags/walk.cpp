// The statement walk of the tag rules with its collectors, and the test for a function applied
// to a column.
#include <array>
#include <cstdint>

#include "base/unicode.hpp"
#include "engine/rules/tags/rule_checks.hpp"
#include "sql/serialize/serialize.hpp"
#include "sql/stack.hpp"

namespace quorlane::tagger {
namespace {

namespace v = vernatic;

enum class Shape : std::uint8_t { Other, Pair, Single, Aggregate };

struct KindTable {
  std::array<Shape, v::kKindCount + 1> shape{};
  std::array<bool, v::kKindCount + 1> function_like{};
};

const KindTable& kinds() {
  static const KindTable table = [] {
    KindTable t;
    auto at = [](Kind k) { return static_cast<std::size_t>(k); };
#define QL_PAIR_KIND(kind) t.shape[at(Kind::kind)] = Shape::Pair;
#define QL_SINGLE_KIND(kind) t.shape[at(Kind::kind)] = Shape::Single;
#define QL_AGGREGATE_KIND(kind) t.shape[at(Kind::kind)] = Shape::Aggregate;
#define QL_FUNCTION_LIKE(first, last) \
  for (std::size_t k = at(Kind::first); k <= at(Kind::last); ++k) t.function_like[k] = true;
#include "engine/rules/tags/kinds.def"
    return t;
  }();
  return table;
}

Shape shape_of(Kind k) { return kinds().shape[static_cast<std::size_t>(k)]; }
bool is_function_like(Kind k) { return kinds().function_like[static_cast<std::size_t>(k)]; }

using Out = std::vector<const Expression*>;

void add(Out& out, const Expression& e) { out.push_back(&e); }
void add(Out& out, const std::optional<Expression>& e) {
  if (e) out.push_back(&*e);
}
void add(Out& out, const std::vector<Expression>& list) {
  for (const Expression& e : list) out.push_back(&e);
}
void add_ctes(Out& out, const std::optional<v::With>& with) {
  if (with)
    for (const v::Cte& c : with->ctes) out.push_back(&c.this_);
}
void add_joins(Out& out, const std::vector<v::Join>& joins) {
  for (const v::Join& j : joins) {
    add(out, j.this_);
    add(out, j.on);
  }
}

// The children the statement walk visits, in order; a kind not handled here is a leaf.
void walk_children(const Expression& n, Out& out) {
  switch (shape_of(n.kind())) {
    case Shape::Pair:
      if (const auto* b = n.get_as<v::BinaryOp>()) {
        add(out, b->left);
        add(out, b->right);
      } else if (const auto* l = n.get_as<v::LikeOp>()) {
        add(out, l->left);
        add(out, l->right);
      } else if (const auto* f = n.get_as<v::BinaryFunc>()) {
        add(out, f->this_);
        add(out, f->expression);
      } else if (const auto* u = n.get_as<v::Union>()) {
        add(out, u->left);
        add(out, u->right);
      } else if (const auto* i = n.get_as<v::Intersect>()) {
        add(out, i->left);
        add(out, i->right);
      } else if (const auto* x = n.get_as<v::Except>()) {
        add(out, x->left);
        add(out, x->right);
      }
      return;
    case Shape::Single:
      if (const auto* u = n.get_as<v::UnaryOp>()) add(out, u->this_);
      else if (const auto* f = n.get_as<v::UnaryFunc>()) add(out, f->this_);
      return;
    case Shape::Aggregate:
      if (const auto* a = n.get_as<v::AggFunc>()) add(out, a->this_);
      return;
    case Shape::Other:
      break;
  }
  switch (n.kind()) {
    case Kind::Select: {
      const auto& s = n.get<Kind::Select>();
      add(out, s.expressions);
      if (s.from) add(out, s.from->expressions);
      add_joins(out, s.joins);
      if (s.where_clause) add(out, s.where_clause->this_);
      if (s.group_by) add(out, s.group_by->expressions);
      if (s.having) add(out, s.having->this_);
      add_ctes(out, s.with);
      if (s.order_by)
        for (const v::Ordered& o : s.order_by->expressions) add(out, o.this_);
      if (s.limit) add(out, s.limit->this_);
      for (const v::LateralView& l : s.lateral_views) add(out, l.this_);
      return;
    }
    case Kind::Insert: {
      const auto& i = n.get<Kind::Insert>();
      add(out, i.query);
      add_ctes(out, i.with);
      return;
    }
    case Kind::Update: {
      const auto& u = n.get<Kind::Update>();
      for (const auto& [column, value] : u.set) add(out, value);
      if (u.where_clause) add(out, u.where_clause->this_);
      if (u.from_clause) add(out, u.from_clause->expressions);
      add_joins(out, u.from_joins);
      add_joins(out, u.table_joins);
      add_ctes(out, u.with);
      return;
    }
    case Kind::Delete: {
      const auto& d = n.get<Kind::Delete>();
      if (d.where_clause) add(out, d.where_clause->this_);
      add_joins(out, d.joins);
      add_ctes(out, d.with);
      return;
    }
    case Kind::Merge: {
      const auto& m = n.get<Kind::Merge>();
      add(out, m.this_);
      add(out, m.using_);
      add(out, m.on);
      add(out, m.using_cond);
      add(out, m.whens);
      add(out, m.with_);
      add(out, m.returning);
      return;
    }
    case Kind::Copy: {
      const auto& c = n.get<Kind::Copy>();
      add(out, c.this_);
      add(out, c.files);
      for (const v::CopyParameter& p : c.params) {
        add(out, p.value);
        add(out, p.values);
      }
      return;
    }
    case Kind::CreateTable: {
      const auto& c = n.get<Kind::CreateTable>();
      add(out, c.as_select);
      add_ctes(out, c.with_cte);
      return;
    }
    case Kind::CreateView: add(out, n.get<Kind::CreateView>().query); return;
    case Kind::With:
      for (const v::Cte& c : n.get<Kind::With>().ctes) add(out, c.this_);
      return;
    case Kind::Subquery: add(out, n.get<Kind::Subquery>().this_); return;
    case Kind::Alias: add(out, n.get<Kind::Alias>().this_); return;
    case Kind::Cte: add(out, n.get<Kind::Cte>().this_); return;
    case Kind::Dot: add(out, n.get<Kind::Dot>().this_); return;
    case Kind::Join: {
      const auto& j = n.get<Kind::Join>();
      add(out, j.this_);
      add(out, j.on);
      return;
    }
    case Kind::From: add(out, n.get<Kind::From>().expressions); return;
    case Kind::GroupBy: add(out, n.get<Kind::GroupBy>().expressions); return;
    case Kind::OrderBy:
      for (const v::Ordered& o : n.get<Kind::OrderBy>().expressions) add(out, o.this_);
      return;
    case Kind::Where: add(out, n.get<Kind::Where>().this_); return;
    case Kind::Having: add(out, n.get<Kind::Having>().this_); return;
    case Kind::Limit: add(out, n.get<Kind::Limit>().this_); return;
    case Kind::Ordered: add(out, n.get<Kind::Ordered>().this_); return;
    case Kind::Case: {
      const auto& c = n.get<Kind::Case>();
      add(out, c.operand);
      for (const auto& [when, then] : c.whens) {
        add(out, when);
        add(out, then);
      }
      add(out, c.else_);
      return;
    }
    case Kind::In: {
      const auto& i = n.get<Kind::In>();
      add(out, i.this_);
      add(out, i.expressions);
      add(out, i.query);
      return;
    }
    case Kind::Between: {
      const auto& b = n.get<Kind::Between>();
      add(out, b.this_);
      add(out, b.low);
      add(out, b.high);
      return;
    }
    case Kind::Replace: {
      const auto& r = n.get<Kind::Replace>();
      add(out, r.this_);
      add(out, r.old);
      add(out, r.new_);
      return;
    }
    case Kind::Nvl2: {
      const auto& x = n.get<Kind::Nvl2>();
      add(out, x.this_);
      add(out, x.true_value);
      add(out, x.false_value);
      return;
    }
    case Kind::IfFunc: {
      const auto& x = n.get<Kind::IfFunc>();
      add(out, x.condition);
      add(out, x.true_value);
      add(out, x.false_value);
      return;
    }
    case Kind::IsNull: add(out, n.get<Kind::IsNull>().this_); return;
    case Kind::Exists: add(out, n.get<Kind::Exists>().this_); return;
    case Kind::Cast: case Kind::TryCast: case Kind::SafeCast: add(out, n.get_as<v::Cast>()->this_); return;
    case Kind::Substring: add(out, n.get<Kind::Substring>().this_); return;
    case Kind::Trim: add(out, n.get<Kind::Trim>().this_); return;
    case Kind::Extract: add(out, n.get<Kind::Extract>().this_); return;
    case Kind::Count: add(out, n.get<Kind::Count>().this_); return;
    case Kind::Function: add(out, n.get<Kind::Function>().args); return;
    case Kind::AggregateFunction: add(out, n.get<Kind::AggregateFunction>().args); return;
    case Kind::WindowFunction: add(out, n.get<Kind::WindowFunction>().this_); return;
    case Kind::ConcatWs: {
      const auto& c = n.get<Kind::ConcatWs>();
      add(out, c.separator);
      add(out, c.expressions);
      return;
    }
    case Kind::Greatest: case Kind::Least: case Kind::Coalesce: case Kind::ArrayConcat: case Kind::ArrayZip:
    case Kind::MapConcat: case Kind::JsonArray: case Kind::ArrayIntersect:
      add(out, n.get_as<v::VarArgFunc>()->expressions);
      return;
    case Kind::Describe: add(out, n.get<Kind::Describe>().target); return;
    case Kind::Paren: add(out, n.get<Kind::Paren>().this_); return;
    case Kind::Annotated: add(out, n.get<Kind::Annotated>().this_); return;
    default: return;
  }
}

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

// The children collect_column_functions looks at; others are leaves.
void column_function_children(const Expression& n, Out& out) {
  switch (n.kind()) {
    case Kind::Alias: add(out, n.get<Kind::Alias>().this_); return;
    case Kind::Dot: add(out, n.get<Kind::Dot>().this_); return;
    case Kind::Case: {
      const auto& c = n.get<Kind::Case>();
      add(out, c.operand);
      for (const auto& [when, then] : c.whens) {
        add(out, when);
        add(out, then);
      }
      add(out, c.else_);
      return;
    }
    case Kind::And: case Kind::Or: case Kind::Add: case Kind::Sub: case Kind::Mul: case Kind::Div: case Kind::Mod:
    case Kind::Eq: case Kind::Neq: case Kind::Lt: case Kind::Lte: case Kind::Gt: case Kind::Gte:
    case Kind::BitwiseAnd: case Kind::BitwiseOr: case Kind::BitwiseXor: case Kind::Concat: case Kind::Is:
    case Kind::NullSafeEq: case Kind::NullSafeNeq: {
      const auto* b = n.get_as<v::BinaryOp>();
      add(out, b->left);
      add(out, b->right);
      return;
    }
    case Kind::Like: case Kind::ILike: {
      const auto* l = n.get_as<v::LikeOp>();
      add(out, l->left);
      add(out, l->right);
      return;
    }
    case Kind::Not: case Kind::Neg: case Kind::BitwiseNot: add(out, n.get_as<v::UnaryOp>()->this_); return;
    case Kind::In: {
      const auto& i = n.get<Kind::In>();
      add(out, i.this_);
      add(out, i.expressions);
      add(out, i.query);
      return;
    }
    case Kind::Between: {
      const auto& b = n.get<Kind::Between>();
      add(out, b.this_);
      add(out, b.low);
      add(out, b.high);
      return;
    }
    case Kind::IsNull: add(out, n.get<Kind::IsNull>().this_); return;
    case Kind::SimilarTo: {
      const auto& s = n.get<Kind::SimilarTo>();
      add(out, s.this_);
      add(out, s.pattern);
      add(out, s.escape);
      return;
    }
    case Kind::Any: case Kind::All: {
      const auto* q = n.get_as<v::QuantifiedExpr>();
      add(out, q->this_);
      const Expression* sub = &q->subquery;
      while (const auto* s = sub->get_if<Kind::Subquery>()) sub = &s->this_;
      if (const auto* sel = sub->get_if<Kind::Select>()) {
        add(out, sel->expressions);
        if (sel->where_clause) add(out, sel->where_clause->this_);
        if (sel->group_by) add(out, sel->group_by->expressions);
        if (sel->having) add(out, sel->having->this_);
        if (sel->qualify) add(out, sel->qualify->this_);
      } else {
        add(out, *sub);
      }
      return;
    }
    case Kind::Paren: add(out, n.get<Kind::Paren>().this_); return;
    default: return;
  }
}

void column_functions(const Expression& e, Out& out) {
  vernatic::maybe_grow([&] {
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
    walk_children(*n, children);
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
  return found;
}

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

}  // namespace quorlane::tagger
