// The tags select_star, filter_has_func, join_has_func and select_without_limit.
#include <algorithm>
#include <set>
#include <unordered_set>

#include "engine/rules/tags/rule_checks.hpp"
#include "sql/ast/children.hpp"
#include "sql/pipeline/dialect_ops.hpp"
#include "sql/ast/aggregate_scope.hpp"
#include "sql/stack.hpp"

namespace quorlane::rules::tags {
namespace {

namespace v = vernatic;

// Copied item by item with clone(), so that a temporary node can own its children while the
// statement's own tree stays as it is.
std::vector<Expression> clones(const std::vector<Expression>& list) {
  std::vector<Expression> out;
  out.reserve(list.size());
  for (const Expression& e : list) out.push_back(e.clone());
  return out;
}

// A star item as "*" or "t.*"; nothing for other items.
std::optional<std::string> star_text(const Expression& item) {
  // Only one alias is looked through. A star with a table gives that table's bare name and ".*",
  // whatever the dialect.
  const Expression* e = &item;
  if (const auto* a = e->get_if<Kind::Alias>()) e = &a->this_;
  const auto* s = e->get_if<Kind::Star>();
  if (!s) return std::nullopt;
  return s->table ? std::string(s->table->name) + ".*" : std::string("*");
}

// At most about 1000 bytes of the span, around the first star's entry.
std::string clip_span(std::string span, std::size_t star_at) {
  // In a 3000-byte span, a star at 1200 keeps bytes 700 to 1700, and a star at 100 keeps bytes 0
  // to 600.
  constexpr std::size_t kLimit = 1000, kSide = 500;
  if (span.size() <= kLimit) return span;
  // A UTF-8 continuation byte has the form 10xxxxxx. The start moves back and the end moves
  // forward over such bytes, so no character is cut in two and the result may pass the limit by a
  // few bytes.
  auto continuation = [&](std::size_t i) { return i < span.size() && (static_cast<unsigned char>(span[i]) & 0xC0) == 0x80; };
  std::size_t begin = star_at > kSide ? star_at - kSide : 0;
  while (begin > 0 && continuation(begin)) --begin;
  std::size_t end = std::min(span.size(), star_at + kSide);
  while (end < span.size() && continuation(end)) ++end;
  return span.substr(begin, end - begin);
}

// The lower() and upper() calls that are a LIKE's or ILIKE's operands within `condition`.
std::unordered_set<const Expression*> folded_match_operands(const Expression& condition) {
  // The set holds node addresses, so it matches only nodes collected from this same tree, not from
  // a clone. Parentheses around an operand are looked through: x LIKE (lower(y)) gives the lower()
  // node.
  std::unordered_set<const Expression*> out;
  for (const Expression* n : walk_nodes(condition))
    if (n->is(Kind::Like) || n->is(Kind::ILike)) {
      const auto* l = n->get_as<v::LikeOp>();
      for (const Expression* side : {&l->left, &l->right}) {
        side = &without_parens(*side);
        if (side->is(Kind::Lower) || side->is(Kind::Upper)) out.insert(side);
      }
    }
  return out;
}

// The casts that are a side of an equality in a join condition's AND and OR chain (a.id::text =
// b.id), as the lint's cast-in-join-key rule reads a SELECT's join keys.
void key_casts(const Expression& e, std::unordered_set<const Expression*>& out) {
  // The recursion goes as deep as the AND and OR chain, hence maybe_grow. NOT and the other
  // comparisons end the search, and a cast counts only as the direct side of an equality:
  // lower(a.id::text) = b.id adds none.
  vernatic::maybe_grow([&] {
    if (e.is(Kind::Paren)) return key_casts(e.get<Kind::Paren>().this_, out);
    if (e.is(Kind::And) || e.is(Kind::Or)) {
      key_casts(e.get_as<v::BinaryOp>()->left, out);
      return key_casts(e.get_as<v::BinaryOp>()->right, out);
    }
    if (!e.is(Kind::Eq)) return;
    const auto* b = e.get_as<v::BinaryOp>();
    for (const Expression* side : {&b->left, &b->right})
      if (side->is(Kind::Cast) || side->is(Kind::TryCast) || side->is(Kind::SafeCast)) out.insert(side);
  });
}

// One report for a condition whose column-wrapping calls render; `wrap` gives the text of the
// condition as the report shows it.
template <class Wrap>
void condition_report(const Expression& condition, v::DialectType dialect, const Wrap& wrap, Reports& out,
                      bool folded_matches = true, bool cast_keys = true) {
  // Exempt calls are removed by address before anything is rendered. For lower(a) LIKE 'x%' AND
  // abs(b) = 1 with folded_matches false, only abs(b) is named, while the span still shows the
  // whole condition.
  std::vector<const Expression*> calls;
  collect_column_functions(condition, calls);
  if (!folded_matches) {
    const auto folded = folded_match_operands(condition);
    std::erase_if(calls, [&](const Expression* c) { return folded.contains(c); });
  }
  if (!cast_keys) {
    std::unordered_set<const Expression*> casts;
    key_casts(condition, casts);
    std::erase_if(calls, [&](const Expression* c) { return casts.contains(c); });
  }
  if (calls.empty()) return;
  std::string span = wrap(condition);
  if (span.empty()) return;
  std::vector<std::string> functions;
  for (const Expression* c : calls)
    if (std::string text = v::generate_or_empty(*c, dialect); !text.empty()) functions.push_back(std::move(text));
  if (functions.empty()) return;
  out.report(TagReport{std::move(span), std::move(functions), std::nullopt, std::nullopt});
}

// Depth-first, ending at the first aggregate: 1 + sum(x) is found through its children, while
// sum(x) OVER (...) is cut off at its window node.
bool contains_aggregate(const Expression& e) {
  // A window, a subquery and EXISTS give the outer query no aggregate of their own.
  switch (e.kind()) {
    case Kind::Exists: case Kind::WindowFunction: case Kind::Select: case Kind::Subquery:
      return false;
    default:
      break;
  }
  if (v::is_aggregate_node(e)) return true;
  return vernatic::maybe_grow([&] {
    for (const Expression* c : v::direct_children(e))
      if (contains_aggregate(*c)) return true;
    return false;
  });
}

// Judges by shape alone whether a query needs no LIMIT: it reads no table, or it aggregates
// without grouping. A set operation needs both sides bounded, and any other kind, a Subquery node
// included, counts as unbounded.
bool is_bounded_query(const Expression& e) {
  return vernatic::maybe_grow([&] {
    if (const auto* s = e.get_if<Kind::Select>()) {
      if (!s->from && s->joins.empty()) return true;
      if (s->group_by) {
        // GROUP BY ALL and real keys can give many groups. An empty tuple, as in GROUP BY (), is
        // one group over all rows, so the aggregate tests below still apply.
        if (s->group_by->all.has_value()) return false;
        for (const Expression& g : s->group_by->expressions) {
          const auto* t = g.get_if<Kind::Tuple>();
          if (!t || !t->expressions.empty()) return false;
        }
      }
      for (const Expression& item : s->expressions)
        if (contains_aggregate(item)) return true;
      return s->having && contains_aggregate(s->having->this_);
    }
    if (const auto* u = e.get_if<Kind::Union>()) return is_bounded_query(u->left) && is_bounded_query(u->right);
    if (const auto* i = e.get_if<Kind::Intersect>()) return is_bounded_query(i->left) && is_bounded_query(i->right);
    if (const auto* x = e.get_if<Kind::Except>()) return is_bounded_query(x->left) && is_bounded_query(x->right);
    return false;
  });
}

// The right operand and the LIMIT of a set operation; null for other kinds.
const Expression* set_operation_right(const Expression& e, bool& has_limit) {
  // The comma expression sets has_limit first and then yields the operand's address. When null is
  // returned has_limit keeps its old value, so it must be read only after a non-null result.
  if (const auto* u = e.get_if<Kind::Union>()) return has_limit = u->limit.has_value(), &u->right;
  if (const auto* i = e.get_if<Kind::Intersect>()) return has_limit = i->limit.has_value(), &i->right;
  if (const auto* x = e.get_if<Kind::Except>()) return has_limit = x->limit.has_value(), &x->right;
  return nullptr;
}

}  // namespace

bool check_select_star(const TagInput& in, Reports& out) {
  const std::vector<const Expression*> exists = collect_exists_selects(in.nodes());
  for (const Expression* n : collect_selects(in.nodes())) {
    // Both collectors point into the same walked tree, so comparing addresses is enough. EXISTS
    // only asks whether a row comes back, so a star in its SELECT is not reported.
    if (std::find(exists.begin(), exists.end(), n) != exists.end()) continue;
    const auto& s = n->get<Kind::Select>();
    std::string span = "SELECT ";
    std::optional<std::size_t> star_at;
    for (std::size_t i = 0; i < s.expressions.size(); ++i) {
      if (i) span += ", ";
      auto star = star_text(s.expressions[i]);
      // The offset includes the entry's separator, which is already appended: "SELECT a, " has 10
      // bytes, so a star there is at 8, while a star in first place is at 7.
      if (star && !star_at) star_at = i ? span.size() - 2 : span.size();
      span += star ? *star : v::generate_or_empty(s.expressions[i], in.dialect);
    }
    if (!star_at) continue;
    span += ' ';
    // The span shows only the FROM items; joins and later clauses are left out.
    if (s.from) span += v::generate_or_empty(Expression::make<Kind::From>(v::From{clones(s.from->expressions)}), in.dialect);
    out.report(TagReport{clip_span(std::move(span), *star_at), std::nullopt, std::nullopt, std::nullopt});
  }
  // This answer relies on `out` starting empty, as run() gives each check a fresh Reports.
  return !out.empty();
}

bool check_filter_has_func(const TagInput& in, Reports& out) {
  auto as_where = [&](const Expression& c) {
    // Wrapped in a Where node so that the span reads as a clause. The clone is only rendered; the
    // calls are collected from the original condition.
    return v::generate_or_empty(Expression::make<Kind::Where>(v::Where{c.clone()}), in.dialect);
  };
  for (const Expression* n : collect_filtered_statements(in.nodes())) {
    const std::optional<v::Where>* where = nullptr;
    if (const auto* s = n->get_if<Kind::Select>()) where = &s->where_clause;
    else if (const auto* u = n->get_if<Kind::Update>()) where = &u->where_clause;
    else if (const auto* d = n->get_if<Kind::Delete>()) where = &d->where_clause;
    if (where && *where) condition_report((*where)->this_, in.dialect, as_where, out, in.folded_matches);
  }
  return !out.empty();
}

bool check_join_has_func(const TagInput& in, Reports& out) {
  auto as_is = [&](const Expression& c) { return v::generate_or_empty(c, in.dialect); };
  auto report = [&](const std::optional<Expression>& c, bool cast_keys = true) {
    // folded_matches is passed as true, so the input's setting for it has no effect on join
    // conditions.
    if (c) condition_report(*c, in.dialect, as_is, out, true, cast_keys);
  };
  auto joins = [&](const std::vector<v::Join>& list, bool cast_keys = true) {
    for (const v::Join& j : list) {
      // Only the ON condition follows cast_join_keys. The match condition, like the two MERGE
      // conditions below, keeps the default and has its casts reported.
      report(j.on, cast_keys);
      report(j.match_condition);
    }
  };
  for (const Expression* n : collect_joined_statements(in.nodes())) {
    if (const auto* s = n->get_if<Kind::Select>()) {
      joins(s->joins, in.cast_join_keys);
    } else if (const auto* u = n->get_if<Kind::Update>()) {
      joins(u->from_joins, in.cast_join_keys);
      joins(u->table_joins, in.cast_join_keys);
    } else if (const auto* d = n->get_if<Kind::Delete>()) {
      joins(d->joins, in.cast_join_keys);
    } else if (const auto* m = n->get_if<Kind::Merge>()) {
      report(m->on);
      report(m->using_cond);
    }
  }
  return !out.empty();
}

bool check_select_without_limit(const TagInput& in, Reports&) {
  // The statement must not be null. Nothing is added to the reports; the return value is the whole
  // answer.
  const Expression& statement = *in.statement;
  auto unlimited_select = [&](const Expression& e) {
    const auto& s = e.get<Kind::Select>();
    // The bound is judged on the whole statement, not on `e`: SELECT a FROM t UNION SELECT 1 ends
    // in a bounded SELECT but still triggers because of its left side.
    return !s.limit && !s.fetch && !s.top && !is_bounded_query(statement);
  };
  if (statement.is(Kind::Select)) return unlimited_select(statement);
  const Expression* e = &statement;
  bool has_limit = false;
  const Expression* right = set_operation_right(*e, has_limit);
  if (!right) return false;
  // Down the right-hand operands: a LIMIT on any set operation on the way bounds the whole.
  while (right) {
    if (has_limit) return false;
    e = right;
    right = set_operation_right(*e, has_limit);
  }
  if (e->is(Kind::Select)) return unlimited_select(*e);
  // Reached when the last operand is no plain SELECT, such as a Subquery node. is_bounded_query
  // answers false for it, and so for the whole, and the tag triggers.
  return !is_bounded_query(statement);
}

}  // namespace quorlane::rules::tags
