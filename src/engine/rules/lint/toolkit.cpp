/*
 * Gives the lint rules their shared queries over the parsed SQL tree: which SELECT blocks a query
 * holds, when an ORDER BY matters, which conditions a join carries, and how expressions and names
 * are read. The collectors append pointers into the tree to a caller's vector, so the tree must
 * outlive the results. select_expressions supplies the top expressions of one block;
 * collect_subexpressions flattens them and, at a subquery, starts again through collect_selects.
 * Most name helpers lower-case their result, so that rules can compare plain strings.
 */
#include "engine/rules/lint/toolkit.hpp"

#include <charconv>
#include <system_error>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "sql/stack.hpp"

namespace quorlane::rules::lint {
namespace {

// One byte of 0x80 or above sends the whole string to the full Unicode mapping in lower and upper;
// pure ASCII text takes the simpler path. Full mapping can change the length of a string, so
// offsets into the input may not fit the result.
bool is_ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

std::string lower(std::string_view s) { return is_ascii(s) ? base::ascii_lower(s) : base::to_lower_full(s); }
std::string upper(std::string_view s) { return is_ascii(s) ? base::ascii_upper(s) : base::to_upper_full(s); }

bool ascii_iequal(std::string_view a, std::string_view b) {
  // The loop indexes both strings by a's length, so unequal sizes must be turned away first.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (base::ascii_lower(a[i]) != base::ascii_lower(b[i])) return false;
  return true;
}

// ---------------------------------------------------------------- queries

const g::Query* as_query(const g::Statement& s) { return s.as<g::Query>(); }

// Null when the body is a set operation or a parenthesised query, so callers must test the result.
const g::Select* plain_select(const g::Query& q) { return q.body.as<g::Select>(); }

// Appends the SELECT blocks of the CTEs first, then those of the body. Subqueries in FROM or in
// expressions are not entered.
void collect_selects(const g::Query& q, std::vector<const g::Select*>& out) {
  if (q.with)
    for (const g::Cte& c : q.with->ctes)
      if (c.query) vernatic::maybe_grow([&] { collect_selects(*c.query, out); });
  collect_set_expr_selects(q.body, out);
}

void collect_set_expr_selects(const g::SetExpr& body, std::vector<const g::Select*>& out) {
  if (const auto* s = body.as<g::Select>()) {
    out.push_back(s);
  } else if (const auto* op = body.as<g::SetOperation>()) {
    vernatic::maybe_grow([&] {
      if (op->left) collect_set_expr_selects(*op->left, out);
      if (op->right) collect_set_expr_selects(*op->right, out);
    });
  } else if (const auto* qb = body.as<g::QueryBody>()) {
    // Goes back through collect_selects, so the WITH clause of a parenthesised query is included
    // as well.
    if (qb->query) vernatic::maybe_grow([&] { collect_selects(*qb->query, out); });
  }
}

// Unlike collect_set_expr_selects, this steps straight to the body of a parenthesised query and
// leaves out its CTEs. For (WITH c AS (SELECT 1) SELECT 2) UNION SELECT 3 it yields two blocks,
// where the other yields three.
void collect_body_selects(const g::SetExpr& body, std::vector<const g::Select*>& out) {
  vernatic::maybe_grow([&] {
    if (const auto* s = body.as<g::Select>()) {
      out.push_back(s);
    } else if (const auto* op = body.as<g::SetOperation>()) {
      if (op->left) collect_body_selects(*op->left, out);
      if (op->right) collect_body_selects(*op->right, out);
    } else if (const auto* qb = body.as<g::QueryBody>()) {
      if (qb->query) collect_body_selects(qb->query->body, out);
    }
  });
}

std::vector<const g::Select*> all_scopes(const LintInput& in) {
  std::vector<const g::Select*> out;
  for_each_query(in, [&](const g::Query& q) { collect_selects(q, out); });
  return out;
}

// True when the sort order decides which rows come out, not just their sequence. DISTINCT ON
// counts because it keeps the first row of each group, and TOP because it cuts the sorted rows.
bool order_picks_rows(const g::Query& q) {
  if (q.limit || q.offset || q.fetch || !q.limit_by.empty()) return true;
  // TOP and DISTINCT ON belong to a SELECT block, so they are looked for only when the body is
  // one; the limits above belong to the query and count for set operations too.
  const g::Select* s = plain_select(q);
  return s && (s->top || (s->distinct && s->distinct->kind == g::Distinct::Kind::On));
}

bool sorts_without_picking(const g::Query& q) { return !q.order_by.empty() && !order_picks_rows(q); }

// ---------------------------------------------------------------- joins

namespace {

// "0" and "0.0" are false and "1" is true. "0x0" stops at the x and "1e400" is out of range for a
// double, so both take the early return and count as true.
bool number_is_true(std::string_view text) {
  double v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // Text that does not read as a number in full counts as some other constant.
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return true;
  return v != 0;
}

bool same_literal(const g::Value& a, const g::Value& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    // Numbers are compared as written, so 1 = 1 matches and 1 = 1.0 does not.
    case g::ValueKind::Number: return a.text == b.text;
    case g::ValueKind::String: return a.string_kind == b.string_kind && a.text == b.text;
    case g::ValueKind::Boolean: return ascii_iequal(a.text, b.text);
    case g::ValueKind::Null: return true;
    case g::ValueKind::Placeholder: return a.text == b.text;
  }
  return false;
}

}  // namespace

// Recognises conditions such as TRUE, 1 and (1 = 1). Outer parentheses are stripped, but the two
// sides of an equality must be bare literals; 1 = 2 is not accepted, and neither is a = a, whose
// sides are columns.
bool is_constant_condition(const g::Expr& on) {
  const g::Expr& e = strip_parens(on);
  if (const auto* v = e.as<g::Value>()) {
    if (v->kind == g::ValueKind::Number) return number_is_true(v->text);
    return v->kind == g::ValueKind::Boolean && ascii_iequal(v->text, "true");
  }
  // The word true may also arrive as a plain identifier instead of a Boolean value, and it is
  // accepted in that form too.
  if (const auto* id = e.as<g::Identifier>()) return ascii_iequal(id->ident.value, "true");
  if (const auto* b = e.as<g::BinaryOp>(); b && b->op == g::BinaryOperator::Eq && b->left && b->right) {
    const auto* l = b->left->as<g::Value>();
    const auto* r = b->right->as<g::Value>();
    return l && r && same_literal(*l, *r);
  }
  return false;
}


// A list of what is accepted: an operator not named here, such as a cross, apply or as-of join,
// gives false. A new operator has to be added here before joining_on returns its condition.
bool is_joining_kind(g::JoinOperator op) {
  using J = g::JoinOperator;
  switch (op) {
    case J::Join: case J::Inner: case J::Left: case J::LeftOuter: case J::Right: case J::RightOuter:
    case J::Full: case J::FullOuter: case J::Semi: case J::LeftSemi: case J::RightSemi: case J::Anti:
    case J::LeftAnti: case J::RightAnti:
      return true;
    default:
      return false;
  }
}

// A list of what is refused, the reverse of is_joining_kind: an operator added to the enum counts
// as a condition kind unless it is named here.
bool is_condition_kind(g::JoinOperator op) {
  using J = g::JoinOperator;
  return op != J::Cross && op != J::CrossApply && op != J::OuterApply && op != J::AsOf && op != J::LeftAsOf;
}

// Read from the operator's facts and not from a list of enumerators: a join that keeps the
// unmatched rows of both sides qualifies.
bool is_full_outer(g::JoinOperator op) { return g::join_operator_facts(op).kept == g::JoinSides::Both; }

// Covers the outer forms only; semi and anti joins with a left or right side are not included.
bool is_left_or_right(g::JoinOperator op) {
  using J = g::JoinOperator;
  return op == J::Left || op == J::LeftOuter || op == J::Right || op == J::RightOuter;
}

// Null means either a join kind that is_joining_kind refuses or a constraint other than ON, such
// as USING. The pointer leads into j and lasts no longer than j does.
const g::Expr* joining_on(const g::Join& j) {
  return is_joining_kind(j.op) && j.constraint.kind == g::JoinConstraint::Kind::On ? &j.constraint.on : nullptr;
}

const g::Expr* condition_on(const g::Join& j) {
  return is_condition_kind(j.op) && j.constraint.kind == g::JoinConstraint::Kind::On ? &j.constraint.on : nullptr;
}

// ---------------------------------------------------------------- expressions

const g::Expr& strip_parens(const g::Expr& e) {
  const g::Expr* x = &e;
  while (const auto* n = x->as<g::Nested>()) {
    // A Nested without an inner expression is returned as it stands, so the result always refers
    // to a real node.
    if (!n->expr) break;
    x = n->expr.get();
  }
  return *x;
}

// Looks at the node itself, so (NULL) is not recognised unless the caller strips the parentheses
// first.
bool is_null_literal(const g::Expr& e) {
  const auto* v = e.as<g::Value>();
  return v && v->kind == g::ValueKind::Null;
}

bool is_column(const g::Expr& e) { return e.as<g::Identifier>() || e.as<g::CompoundIdentifier>(); }

bool is_cast(const g::Expr& e) { return e.as<g::Cast>() != nullptr; }

bool has_arg_list(const g::FunctionCall& f) { return f.args.kind == g::FunctionArguments::Kind::List; }

// Order is projection, WHERE, HAVING, then the ON conditions that joining_on accepts. Wildcard
// items carry no expression to add, and GROUP BY and ORDER BY are not gathered.
void select_expressions(const g::Select& s, std::vector<const g::Expr*>& out) {
  for (const g::SelectItem& item : s.projection)
    if (item.kind == g::SelectItem::Kind::Expr || item.kind == g::SelectItem::Kind::ExprWithAlias)
      out.push_back(&item.expr);
  if (s.selection) out.push_back(s.selection.get());
  if (s.having) out.push_back(s.having.get());
  for (const g::TableWithJoins& item : s.from)
    for (const g::Join& j : item.joins)
      if (const g::Expr* on = joining_on(j)) out.push_back(on);
}

namespace {

void subquery_expressions(const g::Query& q, std::vector<const g::Expr*>& out) {
  std::vector<const g::Select*> selects;
  collect_selects(q, selects);
  std::vector<const g::Expr*> tops;
  for (const g::Select* s : selects) {
    // The vector is reused between blocks, so it must be emptied first, or the expressions of
    // earlier blocks would be collected again.
    tops.clear();
    select_expressions(*s, tops);
    for (const g::Expr* e : tops) collect_subexpressions(*e, out);
  }
}

}  // namespace

// Appends e and then what lies beneath it, parent before children and left before right. For a +
// (b) that is the sum, a, the parentheses and b: four entries. Node kinds without a branch below
// are appended but not entered.
void collect_subexpressions(const g::Expr& e, std::vector<const g::Expr*>& out) {
  out.push_back(&e);
  vernatic::maybe_grow([&] {
    auto sub = [&](const g::Own<g::Expr>& x) {
      if (x) collect_subexpressions(*x, out);
    };
    if (const auto* x = e.as<g::IsCheck>()) {
      // Only the null test is entered. For other IS tests the node itself is in the list, but its
      // operand is not.
      if (x->test == g::IsTest::Null) sub(x->expr);
    } else if (const auto* x = e.as<g::UnaryOp>()) {
      sub(x->expr);
    } else if (const auto* x = e.as<g::Nested>()) {
      sub(x->expr);
    } else if (const auto* x = e.as<g::Cast>()) {
      sub(x->expr);
    } else if (const auto* x = e.as<g::AtTimeZone>()) {
      sub(x->timestamp);
    } else if (const auto* x = e.as<g::InList>()) {
      sub(x->expr);
      for (const g::Expr& item : x->list) collect_subexpressions(item, out);
    } else if (const auto* x = e.as<g::Between>()) {
      sub(x->expr);
      sub(x->low);
      sub(x->high);
    } else if (const auto* x = e.as<g::BinaryOp>()) {
      sub(x->left);
      sub(x->right);
    } else if (const auto* x = e.as<g::Like>()) {
      // Other pattern-matching kinds stay in the list as single nodes, with their operands left
      // out.
      if (x->kind == g::LikeKind::Like || x->kind == g::LikeKind::ILike) {
        sub(x->expr);
        sub(x->pattern);
      }
    } else if (const auto* x = e.as<g::FunctionCall>()) {
      for_each_plain_arg(*x, [&](const g::Expr& a) { collect_subexpressions(a, out); });
    } else if (const auto* x = e.as<g::Case>()) {
      sub(x->operand);
      for (const g::CaseWhen& w : x->whens) {
        sub(w.condition);
        sub(w.result);
      }
      sub(x->else_result);
    } else if (const auto* x = e.as<g::Tuple>()) {
      for (const g::Expr& item : x->items) collect_subexpressions(item, out);
    } else if (const auto* x = e.as<g::InSubquery>()) {
      // The tested expression belongs to the enclosing block and comes first; the expressions of
      // the subquery's own blocks follow.
      sub(x->expr);
      if (x->subquery) subquery_expressions(*x->subquery, out);
    } else if (const auto* x = e.as<g::Exists>()) {
      if (x->subquery) subquery_expressions(*x->subquery, out);
    } else if (const auto* x = e.as<g::Subquery>()) {
      if (x->query) subquery_expressions(*x->query, out);
    }
  });
}

// The result is not limited to this block: expressions inside its IN, EXISTS and scalar subqueries
// are included. Derived tables in FROM are not entered.
std::vector<const g::Expr*> scope_expressions(const g::Select& s) {
  std::vector<const g::Expr*> tops, out;
  select_expressions(s, tops);
  for (const g::Expr* e : tops) collect_subexpressions(*e, out);
  return out;
}

bool is_window_call(const g::Expr& e) {
  const auto* f = e.as<g::FunctionCall>();
  return f && f->over.has_value();
}

// Finds a source position near the start of an expression by following leftmost children in a
// loop, which needs no stack however long the chain. Literals offer no span here, so 1 + 2 + x
// ends at the literal 1 and gives the position of the first plus sign.
g::Span first_span(const g::Expr& e) {
  // Left-deep chains are long; the innermost operator kept is the earliest in the text.
  g::Span fallback;
  const g::Expr* x = &e;
  for (;;) {
    const g::Expr* next = nullptr;
    if (const auto* id = x->as<g::Identifier>()) return id->ident.span;
    if (const auto* c = x->as<g::CompoundIdentifier>()) return c->parts.empty() ? fallback : c->parts[0].span;
    if (const auto* f = x->as<g::FunctionCall>()) return f->name.parts.empty() ? fallback : f->name.parts[0].span;
    if (const auto* b = x->as<g::BinaryOp>()) {
      if (b->op_span.line) fallback = b->op_span;
      next = b->left.get();
    } else if (const auto* n = x->as<g::Nested>()) {
      next = n->expr.get();
    } else if (const auto* u = x->as<g::UnaryOp>()) {
      next = u->expr.get();
    } else if (const auto* c = x->as<g::Cast>()) {
      next = c->expr.get();
    } else if (const auto* i = x->as<g::IsCheck>()) {
      next = i->expr.get();
    } else if (const auto* l = x->as<g::InList>()) {
      next = l->expr.get();
    } else if (const auto* s = x->as<g::InSubquery>()) {
      next = s->expr.get();
    } else if (const auto* bt = x->as<g::Between>()) {
      next = bt->expr.get();
    } else if (const auto* lk = x->as<g::Like>()) {
      next = lk->expr.get();
    } else if (const auto* a = x->as<g::AtTimeZone>()) {
      next = a->timestamp.get();
    } else if (const auto* cs = x->as<g::Case>()) {
      // CASE x WHEN ... starts at x. Without an operand the first WHEN condition is the earliest
      // expression, and with no branches there is nothing to follow.
      next = cs->operand ? cs->operand.get() : cs->whens.empty() ? nullptr : cs->whens[0].condition.get();
    }
    // Reached at literals, at node kinds not listed above and at missing children. The result is
    // the default span if no operator with a position was met on the way.
    if (!next) return fallback;
    x = next;
  }
}

std::optional<std::uint64_t> cast_line(const LintInput& in, const g::Cast& c) {
  // The form x::int has no CAST word in the text to look for, so it has no line to report.
  if (c.kind == g::CastKind::DoubleColon) return std::nullopt;
  // The keyword stands in front of its operand, hence the search before the position of c.expr; an
  // empty Near is passed when there is no operand.
  return in.keyword_line("CAST", c.expr ? near(*c.expr, true) : Near{});
}

// Follows the left branch down to a SELECT block, which for a UNION is the first one written. If a
// branch is missing, or the body is of another kind, the Near returned is empty.
Near near(const g::SetExpr& body, bool before) {
  const g::SetExpr* x = &body;
  for (;;) {
    if (const auto* s = x->as<g::Select>()) return Near{s->span, before};
    if (const auto* op = x->as<g::SetOperation>(); op && op->left) {
      x = op->left.get();
    } else if (const auto* qb = x->as<g::QueryBody>(); qb && qb->query) {
      x = &qb->query->body;
    } else {
      return Near{};
    }
  }
}

// The first sort key is the anchor, and the ORDER BY words stand before it. Without sort keys the
// position of the query itself is used.
Near order_by_near(const g::Query& q) { return q.order_by.empty() ? near(q) : near(q.order_by[0].expr, true); }

Near near(const g::ObjectName& n, bool before) { return n.parts.empty() ? Near{} : Near{n.parts[0].span, before}; }

// ---------------------------------------------------------------- names

std::string display_name(const g::ObjectName& n) { return g::to_sql(n); }

// Joins the raw values of the parts without quoting, whereas display_name renders the name as SQL.
// The case is kept; callers lower it where they need to.
std::string name_text(const g::ObjectName& n) {
  std::string out;
  for (const g::Ident& p : n.parts) {
    if (!out.empty()) out += '.';
    out += p.value;
  }
  return out;
}

// A name without parts gives an empty string.
std::string name_tail(const g::ObjectName& n) { return n.last() ? lower(n.last()->value) : std::string(); }

// "pg_catalog.lower" gives "lower", and text without a dot comes back whole.
std::string last_part(std::string_view dotted) {
  const std::size_t dot = dotted.rfind('.');
  return std::string(dot == std::string_view::npos ? dotted : dotted.substr(dot + 1));
}

std::string function_full_name(const g::FunctionCall& f) { return lower(display_name(f.name)); }

std::string function_name(const g::FunctionCall& f) { return last_part(function_full_name(f)); }

// Only the last two parts count: s.t.c gives qualifier t and column c. A single name has no
// qualifier, and an expression that is not a column gives nullopt. Both parts are lower-cased,
// ready for comparison.
std::optional<ColumnRef> column_ref(const g::Expr& e) {
  if (const auto* id = e.as<g::Identifier>()) return ColumnRef{std::nullopt, lower(id->ident.value)};
  if (const auto* c = e.as<g::CompoundIdentifier>()) {
    const auto& p = c->parts;
    if (p.empty()) return std::nullopt;
    if (p.size() == 1) return ColumnRef{std::nullopt, lower(p[0].value)};
    return ColumnRef{lower(p[p.size() - 2].value), lower(p.back().value)};
  }
  return std::nullopt;
}

const g::NamedTable* named_table(const g::TableFactor& f) { return f.as<g::NamedTable>(); }

std::vector<std::pair<std::string, std::string>> relation_names(const std::vector<g::TableWithJoins>& from) {
  std::vector<std::pair<std::string, std::string>> out;
  for_each_relation(from, [&](const g::TableFactor& rel, const g::Join*) {
    const g::NamedTable* t = named_table(rel);
    if (!t) return;
    std::string name = lower(name_text(t->name));
    // An aliased table gets two entries, the alias first: Sales.Orders o gives (o, sales.orders)
    // and then (sales.orders, sales.orders). Duplicates are kept, so a self-join lists the table
    // name twice.
    if (t->alias) out.emplace_back(lower(t->alias->name.value), name);
    out.emplace_back(name, name);
  });
  return out;
}

// Splits at every byte that is not an ASCII letter or digit: "user_ID2" gives "user" and "ID2".
// Case is kept, and bytes of non-ASCII letters act as separators. The views point into name, which
// must outlive them.
std::vector<std::string_view> name_words(std::string_view name) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  auto alnum = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
  while (i < name.size()) {
    while (i < name.size() && !alnum(name[i])) ++i;
    std::size_t start = i;
    while (i < name.size() && alnum(name[i])) ++i;
    if (i > start) words.push_back(name.substr(start, i - start));
  }
  return words;
}

// Fragments are compared with whole words, so "id" does not match "paid". A leading underscore
// asks for a word before it: "_id" matches "user_id" but not "id". A trailing one asks for a word
// after it: "is_" matches "is_active" but not "is". The comparison is case-sensitive.
bool name_matches_fragments(std::string_view name, std::span<const std::string_view> fragments) {
  const std::vector<std::string_view> words = name_words(name);
  if (words.empty()) return false;
  for (std::string_view frag : fragments) {
    // front() and back() are undefined on an empty view, so empty fragments must be skipped before
    // them.
    if (frag.empty()) continue;
    if (frag.front() == '_') {
      for (std::size_t i = 1; i < words.size(); ++i)
        if (words[i] == frag.substr(1)) return true;
    } else if (frag.back() == '_') {
      for (std::size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i] == frag.substr(0, frag.size() - 1)) return true;
    } else {
      for (std::string_view w : words)
        if (w == frag) return true;
    }
  }
  return false;
}

// Plain substring search, so a part is found in the middle of a word too, and an empty part
// matches whatever the text is.
bool contains_any(std::string_view text, std::span<const std::string_view> parts) {
  for (std::string_view p : parts)
    if (text.find(p) != std::string_view::npos) return true;
  return false;
}

// Exact and case-sensitive equality with a whole entry, in contrast to contains_any.
bool in_list(std::string_view word, std::span<const std::string_view> words) {
  for (std::string_view w : words)
    if (w == word) return true;
  return false;
}

}  // namespace quorlane::rules::lint
