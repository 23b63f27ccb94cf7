// The one-row table DUAL and the row counter ROWNUM, for targets without them. FROM DUAL alone is
// dropped: a query without FROM reads one row. WHERE ROWNUM <= n numbers the rows before any
// ORDER BY, grouping or DISTINCT of its query, so it is a row limit only in a query without them;
// over a derived table that orders its rows, the limit goes inside it, as the rows are numbered in
// its order. Any other ROWNUM is left for the writer to refuse by name.
#include <string>
#include <utility>
#include <vector>

#include "sql/pipeline/kit/shared_nodes.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/restructure/build.hpp"
#include "sql/pipeline/restructure/restructure.hpp"

namespace vernatic::transforms {
namespace {

using namespace restructure;

bool is_rownum(const Expression& e) {
  const Pseudocolumn* p = e.get_if<Kind::Pseudocolumn>();
  return p && p->kind == PseudocolumnKind::Rownum;
}

// The whole number a literal spells, or nothing.
std::optional<long long> whole_number(const Expression& e) {
  const Literal* lit = e.get_if<Kind::Literal>();
  if (!lit || !lit->get_if<Literal::Number>()) return std::nullopt;
  const std::string_view text = literal_text(*lit);
  if (text.empty() || text.size() > 15) return std::nullopt;
  long long n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The rows `ROWNUM op n` (or `n op ROWNUM`) keeps from the start, where it is such a bound.
std::optional<long long> row_bound(const Expression& condition) {
  const BinaryOp* op = condition.get_as<BinaryOp>();
  if (!op) return std::nullopt;
  Kind k = condition.kind();
  const Expression* number = nullptr;
  if (is_rownum(op->left)) {
    number = &op->right;
  } else if (is_rownum(op->right)) {
    number = &op->left;
    switch (k) {
      case Kind::Gte: k = Kind::Lte; break;
      case Kind::Gt: k = Kind::Lt; break;
      case Kind::Lte: k = Kind::Gte; break;
      case Kind::Lt: k = Kind::Gt; break;
      default: break;
    }
  } else {
    return std::nullopt;
  }
  const std::optional<long long> n = whole_number(*number);
  if (!n) return std::nullopt;
  switch (k) {
    case Kind::Lte: return *n;
    case Kind::Lt: return *n > 0 ? *n - 1 : 0;
    // ROWNUM = 1 keeps the first row; = n for a larger n keeps none, as the first row is never n.
    case Kind::Eq: return *n == 1 ? 1 : 0;
    default: return std::nullopt;
  }
}

bool holds_rownum(const Expression& root) {
  std::vector<const Expression*> work{&root};
  while (!work.empty()) {
    const Expression* e = work.back();
    work.pop_back();
    if (is_rownum(*e)) return true;
    if (is_query(*e)) continue;
    for_each_child(*e, [&work](const Expression& child) { work.push_back(&child); });
  }
  return false;
}

std::vector<Expression> conjuncts(Expression condition) {
  std::vector<Expression> out;
  std::vector<Expression> work;
  work.push_back(std::move(condition));
  while (!work.empty()) {
    Expression e = std::move(work.back());
    work.pop_back();
    if (BinaryOp* a = e.get_if<Kind::And>()) {
      work.push_back(std::move(a->right));
      work.push_back(std::move(a->left));
    } else if (Paren* p = e.get_if<Kind::Paren>(); p && p->this_.is(Kind::And)) {
      work.push_back(std::move(p->this_));
    } else {
      out.push_back(std::move(e));
    }
  }
  return out;
}

Error refused(std::string_view what) {
  return Error::unsupported("ROWNUM " + std::string(what), "the transpile pipeline yet");
}

bool aggregates(const Select& s) {
  for (const Expression& item : s.expressions) {
    std::vector<const Expression*> work{&item};
    while (!work.empty()) {
      const Expression* e = work.back();
      work.pop_back();
      if (is_aggregate_node(*e) || e->is(Kind::WindowFunction)) return true;
      if (is_query(*e)) continue;
      for_each_child(*e, [&work](const Expression& child) { work.push_back(&child); });
    }
  }
  return false;
}

// The query of a derived table that orders its rows, where the query is its only source.
Select* ordered_source(Select& s) {
  if (!s.from || s.from->expressions.size() != 1 || !s.joins.empty()) return nullptr;
  Subquery* sub = s.from->expressions.front().get_if<Kind::Subquery>();
  if (!sub) return nullptr;
  Select* inner = sub->this_.get_if<Kind::Select>();
  if (!inner || !inner->order_by) return nullptr;
  return inner;
}

Result<bool> limit_rows(Select& s) {
  if (!s.where_clause || !holds_rownum(s.where_clause->this_)) return false;
  std::vector<Expression> parts = conjuncts(s.where_clause->this_.clone());
  std::optional<long long> bound;
  std::vector<Expression> kept;
  for (Expression& part : parts) {
    if (const std::optional<long long> n = row_bound(part)) {
      bound = bound ? std::min(*bound, *n) : *n;
    } else if (holds_rownum(part)) {
      return false;
    } else {
      kept.push_back(std::move(part));
    }
  }
  if (!bound) return false;
  if (s.order_by) return unexpected(refused("beside an ORDER BY of its query"));
  if (s.group_by || s.having || s.distinct || s.distinct_on || aggregates(s))
    return unexpected(refused("in a query that groups or deduplicates"));
  if (s.limit || s.fetch || s.top || s.offset) return unexpected(refused("beside a row limit"));
  Select* inner = ordered_source(s);
  if (!inner && s.from && s.from->expressions.size() == 1 && s.joins.empty())
    if (const Subquery* sub = s.from->expressions.front().get_if<Kind::Subquery>(); sub && sub->order_by)
      return unexpected(refused("over an ordered set operation"));
  if (inner && !kept.empty()) return unexpected(refused("over an ordered derived table with other conditions"));
  if (inner && (inner->limit || inner->fetch || inner->top || inner->offset))
    return unexpected(refused("over a derived table with a row limit"));
  Limit limit;
  limit.this_ = number(std::to_string(*bound));
  if (inner) {
    inner->limit = std::move(limit);
  } else {
    s.limit = std::move(limit);
  }
  if (kept.empty()) {
    s.where_clause.reset();
  } else {
    Expression condition = std::move(kept.front());
    for (std::size_t i = 1; i < kept.size(); ++i) condition = conjoin(std::move(condition), std::move(kept[i]));
    s.where_clause->this_ = std::move(condition);
  }
  return true;
}

bool is_dual(const Expression& item) {
  const TableRef* t = item.get_if<Kind::Table>();
  return t && !t->schema && !t->catalog && !t->name.quoted && t->column_aliases.empty() && iequals(t->name.name, "DUAL");
}

}  // namespace

bool holds_rownum_bound(const Expression& node) {
  const Select* s = node.get_if<Kind::Select>();
  return s && s->where_clause && holds_rownum(s->where_clause->this_);
}

bool reads_dual(const Expression& node) {
  const Select* s = node.get_if<Kind::Select>();
  return s && s->from && s->from->expressions.size() == 1 && s->joins.empty() && is_dual(s->from->expressions.front());
}

Result<Expression> rownum_as_row_limits(Expression statement, PassNote& note) {
  note.changed = false;
  return rewrite_walk(std::move(statement), [&note](Expression node) -> Result<Expression> {
    Select* s = node.get_if<Kind::Select>();
    if (!s) return node;
    auto limited = limit_rows(*s);
    if (!limited) return unexpected(std::move(limited).error());
    note.changed = note.changed || *limited;
    return node;
  });
}

Result<Expression> drop_from_dual(Expression statement, PassNote& note) {
  note.changed = false;
  return rewrite_walk(std::move(statement), [&note](Expression node) -> Result<Expression> {
    if (!reads_dual(node)) return node;
    node.get<Kind::Select>().from.reset();
    note.changed = true;
    return node;
  });
}

}  // namespace vernatic::transforms
