#include "engine/assist/rewriter.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "engine/assist/names.hpp"
#include "engine/common/sql_dialect.hpp"
#include "engine/front/front.hpp"
#include "engine/front/scopes.hpp"
#include "engine/gsp/dialect.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/gsp/walk.hpp"
#include "engine/text/source.hpp"
#include "engine/schema/type_class.hpp"
#include "sql/dialect_semantics.hpp"
#include "sql/quoted_text.hpp"
#include "sql/stack.hpp"

namespace quorlane::assist::rewriter {

namespace {

using namespace gsp;

enum class Rule : std::uint8_t {
#define QL_REWRITE_RULE(id, name, explanation, improvement, confidence) id,
#include "engine/assist/rewriter_rules.def"
#undef QL_REWRITE_RULE
};

struct RuleRow {
  const char* name;
  const char* explanation;
  const char* improvement;
  double confidence;
};
constexpr RuleRow kRules[] = {
#define QL_REWRITE_RULE(id, name, explanation, improvement, confidence) {name, explanation, improvement, confidence},
#include "engine/assist/rewriter_rules.def"
#undef QL_REWRITE_RULE
};

RewriteSuggestion suggestion(Rule rule, std::string rewritten, std::string_view named = {}) {
  const RuleRow& row = kRules[static_cast<std::size_t>(rule)];
  std::string explanation = row.explanation;
  if (auto at = explanation.find("{}"); at != std::string::npos) explanation.replace(at, 2, named);
  return {row.name, std::move(explanation), std::move(rewritten), row.improvement, row.confidence};
}

bool same_ascii_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (base::ascii_lower(a[i]) != base::ascii_lower(b[i])) return false;
  return true;
}

bool starts_with_ascii_ci(std::string_view text, std::size_t at, std::string_view prefix) {
  return at <= text.size() && text.size() - at >= prefix.size() && same_ascii_ci(text.substr(at, prefix.size()), prefix);
}

// What each FROM item of the statements reads, as the shared scopes resolve it: a WITH query in
// view shadows a table of its name, and names match the schema's keys as every analysis does.
class Reading {
 public:
  Reading(const std::vector<Statement>& statements, const schema::SchemaDefinition& schema)
      : scopes_(statements, schema, front::ScopeStyle::Tables), schema_(schema) {
    for (const front::Frame& f : scopes_.frames())
      for (const front::Relation& r : f.relations)
        if (r.factor) by_factor_[r.factor] = &r;
  }
  // Whether the item reads a table, not one of the query's own WITH queries.
  bool reads_table(const TableFactor& f) const {
    const auto it = by_factor_.find(&f);
    return it != by_factor_.end() && it->second->kind == front::Relation::Kind::Table;
  }
  // The schema's table the item reads, as the dialect's catalogue finds it (front::find_table);
  // none for a WITH query or a table the schema lacks.
  const schema::TableDef* table(const TableFactor& f) const {
    const auto it = by_factor_.find(&f);
    if (it == by_factor_.end() || it->second->kind != front::Relation::Kind::Table || !it->second->table) return nullptr;
    const auto t = schema_.tables.find(*it->second->table);
    return t == schema_.tables.end() ? nullptr : &t->second;
  }

 private:
  front::Scopes scopes_;
  const schema::SchemaDefinition& schema_;
  std::unordered_map<const TableFactor*, const front::Relation*> by_factor_;
};

bool plain_name(std::string_view name) {
  bool plain = !name.empty() && !(name[0] >= '0' && name[0] <= '9');
  for (char c : name) plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
  return plain;
}

// A name of the query as the query wrote it, in its own quotes.
std::string as_written(Ident id) {
  id.span = {};
  return to_sql(Expr(Identifier{std::move(id)}));
}

bool has_column(const schema::TableDef& table, std::string_view column) {
  for (const auto& c : table.columns)
    if (same_ascii_ci(c.name, column)) return true;
  return false;
}

// A plain table of a FROM clause: its bare name (the last part, without quotes) and alias.
struct TableRef {
  std::string name;
  std::string alias;
  bool has_alias = false;
  Ident written;  // the qualifier as the query writes it, quotes and all
  Ident table;    // the table's own name as the query writes it
  std::vector<Ident> schema;  // the parts before it (a schema, a database), as written
  // The name a column of this table is qualified with in this query.
  const std::string& qualifier() const { return has_alias ? alias : name; }
  bool answers_to(std::string_view q) const {
    return same_ascii_ci(q, name) || (has_alias && same_ascii_ci(q, alias));
  }
};

std::optional<TableRef> plain_table(const TableFactor& f) {
  const auto* t = f.as<NamedTable>();
  if (!t || t->name.parts.empty() || t->args) return std::nullopt;
  TableRef ref{t->name.parts.back().value, {}, false, t->name.parts.back()};
  if (t->alias) ref = {ref.name, t->alias->name.value, true, t->alias->name};
  ref.table = t->name.parts.back();
  ref.schema.assign(t->name.parts.begin(), t->name.parts.end() - 1);
  ref.written.span = {};
  return ref;
}

std::vector<TableRef> from_tables(const std::vector<const TableWithJoins*>& groups) {
  std::vector<TableRef> out;
  for (const TableWithJoins* item : groups) {
    if (auto t = plain_table(item->relation)) out.push_back(std::move(*t));
    for (const Join& j : item->joins)
      if (auto t = plain_table(j.relation)) out.push_back(std::move(*t));
  }
  return out;
}

std::vector<const TableWithJoins*> from_groups(const Select& s) {
  std::vector<const TableWithJoins*> out;
  for (const TableWithJoins& item : s.from) out.push_back(&item);
  return out;
}

std::vector<TableRef> from_tables(const Select& s) { return from_tables(from_groups(s)); }


// A plain or dotted column name: its last part.
const Ident* column_ident(const Expr& e) {
  if (const auto* id = e.as<Identifier>()) return &id->ident;
  if (const auto* c = e.as<CompoundIdentifier>(); c && !c->parts.empty()) return &c->parts.back();
  return nullptr;
}
// The table part of a dotted column name, when it has one.
const Ident* column_qualifier(const Expr& e) {
  if (const auto* c = e.as<CompoundIdentifier>(); c && c->parts.size() >= 2) return &c->parts[c->parts.size() - 2];
  return nullptr;
}

const BinaryOp* binary(const Expr& e, BinaryOperator op) {
  const auto* b = e.as<BinaryOp>();
  return b && b->op == op ? b : nullptr;
}

// Where the printed body starts in the printed query: the rules that edit text search from
// there, so that a CTE's own SELECT is never taken for the body's.
std::size_t body_offset(const Query& q, const std::string& text) {
  if (!q.with) return 0;
  Query bare = q;
  bare.with.reset();
  std::string rest = to_sql(bare);
  return rest.size() <= text.size() && text.compare(text.size() - rest.size(), rest.size(), rest) == 0
             ? text.size() - rest.size()
             : 0;
}

struct Context {
  const Query& query;
  const std::string& text;  // the query printed back
  const schema::SchemaDefinition& schema;
  const Reading& reading;
  RewriteResult& out;
};

// ---------------------------------------------------------------------- star_to_columns

void star_to_columns(const Context& cx, const Select& s) {
  bool wildcard = false;
  for (const SelectItem& item : s.projection) {
    if (item.kind != SelectItem::Kind::Wildcard && item.kind != SelectItem::Kind::QualifiedWildcard) continue;
    // EXCEPT, REPLACE and the like change what the star stands for.
    if (!(item.options == WildcardOptions{})) return;
    wildcard = true;
  }
  if (!wildcard) return;
  // The expansion must cover every relation the star covers, so it is offered only when the
  // schema knows each one; a USING or NATURAL join merges columns the list would repeat.
  std::vector<std::pair<TableRef, const schema::TableDef*>> tables;
  auto add = [&](const TableFactor& f) {
    auto t = plain_table(f);
    const schema::TableDef* def = t ? cx.reading.table(f) : nullptr;
    if (!def) return false;
    tables.emplace_back(std::move(*t), def);
    return true;
  };
  for (const TableWithJoins& item : s.from) {
    if (!add(item.relation)) return;
    for (const Join& j : item.joins) {
      if (j.constraint.kind == JoinConstraint::Kind::Using || j.constraint.kind == JoinConstraint::Kind::Natural)
        return;
      if (!add(j.relation)) return;
    }
  }
  // Each star in place: a bare one stands for every table's columns, `t.*` for t's alone; the
  // rest of the list stays as written.
  const NameWriter write(cx.schema);
  auto column = [&](const TableRef& ref, const std::string& name) {
    Ident c{name, write.quote(name), {}};
    if (tables.size() == 1) return Expr(Identifier{std::move(c)});
    return Expr(CompoundIdentifier{{ref.written, std::move(c)}});
  };
  std::vector<SelectItem> projection;
  for (const SelectItem& item : s.projection) {
    if (item.kind != SelectItem::Kind::Wildcard && item.kind != SelectItem::Kind::QualifiedWildcard) {
      projection.push_back(item);
      continue;
    }
    if (item.kind == SelectItem::Kind::QualifiedWildcard && (item.expr_qualifier || item.qualifier.parts.empty())) return;
    bool covered = false;
    for (const auto& [ref, def] : tables) {
      if (item.kind == SelectItem::Kind::QualifiedWildcard && !ref.answers_to(item.qualifier.parts.back().value)) continue;
      covered = true;
      for (const auto& c : def->columns) {
        SelectItem named;
        named.expr = column(ref, c.name);
        projection.push_back(std::move(named));
      }
    }
    if (!covered) return;
  }
  Query expanded = cx.query;
  expanded.body.as<Select>()->projection = std::move(projection);
  std::string rewritten = to_sql(expanded);
  cx.out.suggestions.push_back(suggestion(Rule::StarToColumns, std::move(rewritten)));
}

// ---------------------------------------------------------------------- subquery_to_join

// Collects the first part of every dotted name an expression uses, subqueries included.
class QualifierCollector : public Visitor {
 public:
  std::vector<std::string> qualifiers;
  WalkControl expression(const Expr& e) override {
    if (const auto* c = e.as<CompoundIdentifier>(); c && c->parts.size() >= 2) qualifiers.push_back(c->parts[0].value);
    return WalkControl::Continue;
  }
};

// The IN subquery's column when the IN can become a join: (SELECT k FROM s ...), uncorrelated,
// k the whole primary key of s, so that each outer row meets at most one subquery row.
struct Convertible {
  const Ident* column;
  std::string table;
};

std::optional<Convertible> convertible(const InSubquery& in, const Reading& reading) {
  if (in.negated || !in.subquery) return std::nullopt;
  const Query& q = *in.subquery;
  if (q.with || !q.order_by.empty() || q.limit || q.limit_all || !q.limit_by.empty() || q.offset || q.fetch)
    return std::nullopt;
  const auto* s = q.body.as<Select>();
  if (!s) return std::nullopt;
  if ((s->distinct && s->distinct->kind != Distinct::Kind::All) || s->having || s->group_by) return std::nullopt;
  if (s->projection.size() != 1 || s->projection[0].kind != SelectItem::Kind::Expr) return std::nullopt;
  const Ident* k = column_ident(s->projection[0].expr);
  if (!k) return std::nullopt;
  if (s->from.size() != 1 || !s->from[0].joins.empty()) return std::nullopt;
  auto table = plain_table(s->from[0].relation);
  if (!table) return std::nullopt;
  QualifierCollector quals;
  walk(s->projection[0].expr, quals);
  if (s->selection) walk(*s->selection, quals);
  for (const std::string& q : quals.qualifiers)
    if (!table->answers_to(q)) return std::nullopt;
  // A WITH query of the name may repeat the key.
  const schema::TableDef* def = reading.table(s->from[0].relation);
  if (!def || !def->primary_key || def->primary_key->size() != 1 || !same_ascii_ci(def->primary_key->front(), k->value))
    return std::nullopt;
  return Convertible{k, table->name};
}

// The way from the WHERE condition down to the first convertible IN, through parentheses and
// both operands of AND, left first: each step the operand taken (0 inside parentheses, 1 the
// left, 2 the right). It is read on the query as given, whose FROM items the scopes know.
bool find_convertible(const Expr& e, std::vector<int>& steps, const Reading& reading, std::optional<Convertible>& found) {
  return vernatic::maybe_grow([&] {
    if (const auto* n = e.as<Nested>()) {
      steps.push_back(0);
      if (n->expr && find_convertible(*n->expr, steps, reading, found)) return true;
      steps.pop_back();
    } else if (const auto* b = e.as<BinaryOp>(); b && b->op == BinaryOperator::And) {
      steps.push_back(1);
      if (find_convertible(*b->left, steps, reading, found)) return true;
      steps.back() = 2;
      if (find_convertible(*b->right, steps, reading, found)) return true;
      steps.pop_back();
    } else if (const auto* in = e.as<InSubquery>()) {
      if ((found = convertible(*in, reading))) return true;
    }
    return false;
  });
}

// The same way taken in a copy of the condition: the expressions along it, the condition first.
std::vector<Expr*> follow(Expr& e, const std::vector<int>& steps) {
  std::vector<Expr*> path{&e};
  for (const int step : steps) {
    Expr& at = *path.back();
    if (step == 0) {
      path.push_back(at.as<Nested>()->expr.get());
    } else {
      auto* b = at.as<BinaryOp>();
      path.push_back(step == 1 ? b->left.get() : b->right.get());
    }
  }
  return path;
}

// Takes the condition at the end of `path` out of the WHERE clause of `s`.
void remove_condition(Select& s, std::vector<Expr*>& path) {
  std::size_t i = path.size() - 1;
  while (i > 0 && path[i - 1]->as<Nested>()) --i;
  if (i == 0) {
    s.selection = Own<Expr>();
    return;
  }
  auto* parent = path[i - 1]->as<BinaryOp>();
  Expr other = parent->left.get() == path[i] ? parent->right.take() : parent->left.take();
  *path[i - 1] = std::move(other);
  // Parentheses stay around what still needs them.
  if (i >= 2)
    if (auto* n = path[i - 2]->as<Nested>(); n && !n->expr->as<BinaryOp>()) {
      Expr inner = n->expr.take();
      *path[i - 2] = std::move(inner);
    }
}

// Unqualified names of the query outside one derived table.
class BareNames : public Visitor {
 public:
  explicit BareNames(std::string_view skip_alias) : skip_(skip_alias) {}
  std::vector<std::string> names;
  WalkControl table_factor(const TableFactor& f) override {
    if (const auto* d = f.as<DerivedTable>(); d && d->alias && d->alias->name.value == skip_)
      return WalkControl::SkipChildren;
    return WalkControl::Continue;
  }
  WalkControl expression(const Expr& e) override {
    if (const auto* id = e.as<Identifier>()) names.push_back(id->ident.value);
    return WalkControl::Continue;
  }

 private:
  std::string_view skip_;
};

constexpr std::string_view kSubqueryAlias = "_quorlane_subq";

void subquery_to_join(const Context& cx, const Select& s) {
  if (s.from.size() != 1 || !s.selection) return;
  // The join adds the subquery's column to what an unqualified star returns.
  for (const SelectItem& item : s.projection)
    if (item.kind == SelectItem::Kind::Wildcard) return;
  std::vector<int> steps;
  std::optional<Convertible> found;
  if (!find_convertible(*s.selection, steps, cx.reading, found)) return;
  Query changed = cx.query;
  auto& select = *changed.body.as<Select>();
  std::vector<Expr*> path = follow(*select.selection, steps);
  auto& in = *path.back()->as<InSubquery>();
  Ident k = *found->column;
  Query subquery = *in.subquery;
  Expr left = in.expr.take();
  remove_condition(select, path);

  Join join;
  DerivedTable derived;
  derived.subquery = std::move(subquery);
  derived.alias = TableAlias{Ident{std::string(kSubqueryAlias), 0, {}}, {}, true};
  join.relation = std::move(derived);
  join.op = JoinOperator::Inner;
  join.constraint.kind = JoinConstraint::Kind::On;
  BinaryOp on;
  on.left = std::move(left);
  on.op = BinaryOperator::Eq;
  on.right = Expr(CompoundIdentifier{{Ident{std::string(kSubqueryAlias), 0, {}}, k}});
  join.constraint.on = std::move(on);
  select.from[0].joins.push_back(std::move(join));

  // An unqualified name equal to the subquery's column would now be ambiguous.
  BareNames bare(kSubqueryAlias);
  walk(changed, bare);
  for (const std::string& name : bare.names)
    if (same_ascii_ci(name, k.value)) return;
  cx.out.suggestions.push_back(suggestion(Rule::SubqueryToJoin, to_sql(changed), found->table));
}

// ---------------------------------------------------------------------- redundant_distinct

// Whether the GROUP BY keys are all in the select list, so that each group gives one row and
// no two rows are equal.
bool groups_are_rows(const Select& s) {
  const GroupBy& g = *s.group_by;
  if (!g.modifiers.empty() || g.grouping_sets) return false;
  if (g.all) return true;
  std::vector<std::string> items;
  for (const SelectItem& item : s.projection) {
    if (item.kind != SelectItem::Kind::Expr && item.kind != SelectItem::Kind::ExprWithAlias) return false;
    items.push_back(to_sql(item.expr));
  }
  for (const Expr& key : g.exprs) {
    if (key.as<GroupingSets>() || key.as<Cube>() || key.as<Rollup>()) return false;
    bool listed = false;
    std::string text = to_sql(key);
    for (std::size_t i = 0; i < items.size() && !listed; ++i) {
      const SelectItem& item = s.projection[i];
      listed = items[i] == text ||
               (item.kind == SelectItem::Kind::ExprWithAlias && key.as<Identifier>() &&
                same_ascii_ci(key.as<Identifier>()->ident.value, item.alias.value)) ||
               (key.as<Value>() && key.as<Value>()->kind == ValueKind::Number && text == std::to_string(i + 1));
    }
    if (!listed) return false;
  }
  return true;
}

bool keyed_rows(const Context& cx, const Select& s);

void redundant_distinct(const Context& cx, const Select& s) {
  if (!s.distinct || s.distinct->kind != Distinct::Kind::Distinct) return;
  const bool grouped = s.group_by && (s.group_by->all || !s.group_by->exprs.empty());
  if (grouped ? !groups_are_rows(s) : !keyed_rows(cx, s)) return;
  const std::string& text = cx.text;
  const std::size_t u = body_offset(cx.query, text);
  std::string rewritten =
      starts_with_ascii_ci(text, u, "select distinct") ? text.substr(0, u) + "SELECT" + text.substr(u + 15) : text;
  cx.out.suggestions.push_back(suggestion(Rule::RedundantDistinct, std::move(rewritten)));
}

// ---------------------------------------------------------------------- union_to_union_all

// UNION ALL keeps the rows of UNION only when no branch repeats a row and no row is in both
// branches; anything short of a proof of both is no suggestion.

// A constant two branches can be told apart by: numbers by value, strings by their ASCII
// content ignoring case and trailing blanks (the loosest collation an engine compares by).
struct Constant {
  bool number = false;
  long double value = 0;
  std::string text;
};

std::optional<Constant> constant_of(const Expr& e) {
  const auto* v = e.as<Value>();
  if (!v) return std::nullopt;
  Constant c;
  if (v->kind == ValueKind::Number) {
    c.number = true;
    char* end = nullptr;
    c.value = std::strtold(v->text.c_str(), &end);
    if (v->text.empty() || end != v->text.c_str() + v->text.size()) return std::nullopt;
    return c;
  }
  if (v->kind != ValueKind::String || v->string_kind != StringKind::SingleQuoted) return std::nullopt;
  for (char ch : v->unquoted()) {
    if (static_cast<unsigned char>(ch) >= 0x80) return std::nullopt;  // accents may compare equal
    c.text += base::ascii_lower(ch);
  }
  while (!c.text.empty() && c.text.back() == ' ') c.text.pop_back();
  return c;
}

bool differ(const Constant& a, const Constant& b) {
  if (a.number != b.number) return false;  // '1' and 1 may compare equal
  return a.number ? a.value != b.value : a.text != b.text;
}

// The constant output column `i` of a branch holds on every row: a literal item, or a column
// item the WHERE fixes with a top-level `column = constant`.
std::optional<Constant> fixed_output(const Select& s, std::size_t i) {
  const SelectItem& item = s.projection[i];
  if (item.kind != SelectItem::Kind::Expr && item.kind != SelectItem::Kind::ExprWithAlias) return std::nullopt;
  if (auto c = constant_of(item.expr)) return c;
  if (!column_ident(item.expr) || !s.selection) return std::nullopt;
  const std::string column = to_sql(item.expr);
  std::vector<const Expr*> todo{s.selection.get()};
  while (!todo.empty()) {
    const Expr* e = todo.back();
    todo.pop_back();
    if (const auto* n = e->as<Nested>()) {
      if (n->expr) todo.push_back(n->expr.get());
    } else if (const auto* b = binary(*e, BinaryOperator::And)) {
      todo.push_back(b->left.get());
      todo.push_back(b->right.get());
    } else if (const auto* eq = binary(*e, BinaryOperator::Eq)) {
      if (to_sql(*eq->left) == column)
        if (auto c = constant_of(*eq->right)) return c;
      if (to_sql(*eq->right) == column)
        if (auto c = constant_of(*eq->left)) return c;
    }
  }
  return std::nullopt;
}

// Whether no two rows of the branch are equal: DISTINCT, GROUP BY keys all listed, or the
// whole primary key of its one table listed.
bool rows_are_distinct(const Context& cx, const Select& s) {
  if (s.distinct) return s.distinct->kind == Distinct::Kind::Distinct;
  if (s.group_by) return (s.group_by->all || !s.group_by->exprs.empty()) && groups_are_rows(s);
  return keyed_rows(cx, s);
}

// Whether an ungrouped select of one table lists that table's whole primary key: each row is one
// of the table's, and no two are equal.
bool keyed_rows(const Context& cx, const Select& s) {
  if (s.group_by || s.having || s.from.size() != 1 || !s.from[0].joins.empty()) return false;
  auto table = plain_table(s.from[0].relation);
  const schema::TableDef* def = table ? cx.reading.table(s.from[0].relation) : nullptr;
  if (!def || !def->primary_key || def->primary_key->empty()) return false;
  for (const std::string& key : *def->primary_key) {
    bool listed = false;
    for (const SelectItem& item : s.projection) {
      if (item.kind != SelectItem::Kind::Expr && item.kind != SelectItem::Kind::ExprWithAlias) continue;
      const Ident* id = column_ident(item.expr);
      const Ident* qual = column_qualifier(item.expr);
      const auto* dotted = item.expr.as<CompoundIdentifier>();
      if (id && same_ascii_ci(id->value, key) && (!qual || (dotted->parts.size() == 2 && table->answers_to(qual->value))))
        listed = true;
    }
    if (!listed) return false;
  }
  return true;
}

bool disjoint(const Select& a, const Select& b) {
  if (a.projection.size() != b.projection.size()) return false;
  for (std::size_t i = 0; i < a.projection.size(); ++i) {
    auto x = fixed_output(a, i);
    auto y = fixed_output(b, i);
    if (x && y && differ(*x, *y)) return true;
  }
  return false;
}

void union_to_union_all(const Context& cx, const SetOperation& op) {
  if (op.op != SetOperator::Union || (op.quantifier != SetQuantifier::None && op.quantifier != SetQuantifier::Distinct))
    return;
  const auto* left = op.left->as<Select>();
  const auto* right = op.right->as<Select>();
  if (!left || !right || !left->selection || !right->selection) return;
  bool shared = false;
  for (const TableRef& a : from_tables(*left))
    for (const TableRef& b : from_tables(*right)) shared = shared || same_ascii_ci(a.name, b.name);
  if (!shared) return;
  if (left->top || right->top || !disjoint(*left, *right) || !rows_are_distinct(cx, *left) ||
      !rows_are_distinct(cx, *right))
    return;
  // Printed from the tree: an edit of the text could land on a UNION inside a literal or a
  // subquery, or turn UNION DISTINCT into UNION ALL DISTINCT.
  Query changed = cx.query;
  changed.body.as<SetOperation>()->quantifier = SetQuantifier::All;
  cx.out.suggestions.push_back(suggestion(Rule::UnionToUnionAll, to_sql(changed)));
}

// ---------------------------------------------------------------------- exists_instead_of_count

// (SELECT count(*) FROM ...) > 0 where the subquery always gives exactly one row, so that the
// test holds exactly when some row passes its WHERE.
bool is_count_test(const Expr& e) {
  const BinaryOp* gt = binary(e, BinaryOperator::Gt);
  if (!gt) return false;
  const auto* zero = gt->right->as<Value>();
  const auto* sub = gt->left->as<Subquery>();
  if (!zero || zero->kind != ValueKind::Number || zero->text != "0" || !sub || !sub->query) return false;
  const Query& q = *sub->query;
  if (q.limit || q.offset || q.fetch || !q.limit_by.empty()) return false;
  const auto* s = q.body.as<Select>();
  if (!s || s->group_by || s->having || s->top || s->qualify || s->projection.size() != 1 ||
      s->projection[0].kind != SelectItem::Kind::Expr)
    return false;
  const auto* call = s->projection[0].expr.as<FunctionCall>();
  if (!call || call->name.parts.empty() || !same_ascii_ci(call->name.parts.back().value, "count")) return false;
  // count(x) skips NULLs and a FILTER or OVER changes what is counted.
  if (call->filter || call->over || call->args.kind != FunctionArguments::Kind::List) return false;
  const FunctionArgList& args = call->args.list;
  if (args.duplicate == DuplicateTreatment::Distinct || args.args.size() != 1 || !args.clauses.empty()) return false;
  const FunctionArgExpr& arg = args.args[0].arg;
  if (arg.kind == FunctionArgExpr::Kind::Wildcard) return true;
  const auto* v = arg.kind == FunctionArgExpr::Kind::Expr && arg.expr ? arg.expr->as<Value>() : nullptr;
  return v && v->kind == ValueKind::Number;
}

Expr* find_count_test(Expr& e) {
  return vernatic::maybe_grow([&]() -> Expr* {
    if (is_count_test(e)) return &e;
    auto* b = e.as<BinaryOp>();
    if (!b || (b->op != BinaryOperator::And && b->op != BinaryOperator::Or)) return nullptr;
    if (Expr* found = find_count_test(*b->left)) return found;
    return find_count_test(*b->right);
  });
}

void exists_instead_of_count(const Context& cx, const Select& s) {
  if (!s.selection) return;
  Query changed = cx.query;
  Expr* test = find_count_test(*changed.body.as<Select>()->selection);
  if (!test) return;
  Query sub = std::move(*test->as<BinaryOp>()->left->as<Subquery>()->query);
  sub.body.as<Select>()->projection[0].expr = Expr(Value{ValueKind::Number, StringKind::SingleQuoted, "1", false});
  Exists exists;
  exists.subquery = std::move(sub);
  *test = std::move(exists);
  cx.out.suggestions.push_back(suggestion(Rule::ExistsInsteadOfCount, to_sql(changed)));
}

// ---------------------------------------------------------------------- index suggestions

// A table of the query an index can be made on: a plain table, not one of the query's own WITH
// queries, with its schema entry where the schema has one.
struct IndexTable {
  TableRef ref;
  const schema::TableDef* def;
};

// A primary key's own index looks rows up by its leading column, and so does the index some
// engines make for a foreign key: that column needs no other.
bool already_indexed(const IndexTable& t, std::string_view column, SqlDialect dialect) {
  if (!t.def) return false;
  if (t.def->primary_key && !t.def->primary_key->empty() && same_ascii_ci(t.def->primary_key->front(), column))
    return true;
  if (!vernatic::dialect_semantics(to_dialect_type(dialect)).foreign_keys_make_indexes) return false;
  return std::any_of(t.def->foreign_keys.begin(), t.def->foreign_keys.end(), [&](const schema::ForeignKeyDef& fk) {
    return !fk.columns.empty() && same_ascii_ci(fk.columns.front(), column);
  });
}

bool searches_indexes(SqlDialect d) { return vernatic::dialect_semantics(to_dialect_type(d)).plans_use_indexes; }

// Which side of a join the engine may look up row by row, so that an index on its column serves the
// join: an inner join either, an outer join only the side it does not keep whole, a full join neither
// (both are read whole); CROSS and APPLY match on no columns.
struct LookedUp {
  bool joined;
  bool earlier;
};
LookedUp looked_up(JoinOperator op) {
  const gsp::JoinSides side = gsp::join_operator_facts(op).lookup;
  return {gsp::has_side(side, gsp::JoinSides::Right), gsp::has_side(side, gsp::JoinSides::Left)};
}

// The share of a table's rows from which a search by an index reads about as much as the table.
constexpr double kIndexedShare = 0.1;

// What index suggestions read and where they go: a statement's, not one query's.
struct Sink {
  const schema::SchemaDefinition& schema;
  const Reading& reading;
  RewriteResult& out;
  // The index names suggested so far, lower case: the engines fold them, or compare them
  // ignoring case, and hold them one per schema.
  std::unordered_set<std::string>& index_names;
};

class IndexCollector {
 public:
  // The tables a query reads: a SELECT's FROM, an UPDATE's target and FROM, a DELETE's FROM and
  // USING; the statement's own WITH queries are no tables to index.
  IndexCollector(const Sink& cx, std::vector<const TableWithJoins*> groups) : cx_(cx), groups_(std::move(groups)) {
    auto take = [&](const TableFactor& f) {
      auto t = plain_table(f);
      if (t && cx.reading.reads_table(f)) tables_.push_back({std::move(*t), cx.reading.table(f)});
    };
    for (const TableWithJoins* item : groups_) {
      take(item->relation);
      for (const Join& j : item->joins) take(j.relation);
    }
  }

  void where(const Expr& condition) {
    std::vector<const Expr*> names, fixed, wide;
    searched_columns(condition, names);
    fixed_columns(condition, fixed);
    wide_ranges(condition, wide);
    for (const Expr* e : names) {
      const Ident& c = *column_ident(*e);
      if (std::find(wide.begin(), wide.end(), e) != wide.end()) continue;
      if (const IndexTable* t = resolve(*e); t && !key_serves(*t, c.value, fixed))
        add(*t, c, "Column '" + c.value + "' is used in WHERE clause");
    }
  }

  // A join is served by an index on either side: the joined table's column where it lacks one, else the
  // column it is matched with, when that one lacks it (a primary key joined by a foreign key).
  void joins() {
    for (const TableWithJoins* item : groups_)
      for (const Join& j : item->joins) {
        auto joined = plain_table(j.relation);
        if (!joined) continue;
        const IndexTable* target = table_named(joined->qualifier());
        const LookedUp sides = looked_up(j.op);
        if (j.constraint.kind == JoinConstraint::Kind::Using) {
          for (const ObjectName& c : j.constraint.using_columns) {
            if (c.parts.empty()) continue;
            const Ident& column = c.parts.back();
            const std::string& name = column.value;
            const IndexTable* other = nullptr;
            for (const IndexTable& t : tables_) {
              if (&t == target) break;
              if (t.def && has_column(*t.def, name)) {
                other = &t;
                break;
              }
            }
            const std::string reason = "Column '" + name + "' is used in JOIN ... USING";
            either(sides, target && known_column(*target, name) ? target : nullptr, column, reason, other, column, reason);
          }
          continue;
        }
        if (j.constraint.kind != JoinConstraint::Kind::On) continue;
        std::vector<const BinaryOp*> pairs;
        equalities(j.constraint.on, pairs);
        for (const BinaryOp* eq : pairs) {
          const Expr* a = eq->left.get();
          const Expr* b = eq->right.get();
          const IndexTable* ta = resolve(*a);
          const IndexTable* tb = resolve(*b);
          // The joined table's column is the side that names it.
          if (joined_side(*a, *joined) && !joined_side(*b, *joined)) {
            std::swap(a, b);
            std::swap(ta, tb);
          }
          if (ta == tb) continue;
          const Ident& bi = *column_ident(*b);
          const Ident& ai = *column_ident(*a);
          const std::string& bc = bi.value;
          const std::string& ac = ai.value;
          either(sides, tb, bi, "Column '" + bc + "' is used in JOIN condition with '" + ac + "'", ta, ai,
                 "Column '" + ac + "' is used in JOIN condition with '" + bc + "'");
        }
      }
  }

  void order_by(const std::vector<OrderByItem>& items) {
    for (const OrderByItem& item : items) {
      const Ident* c = column_ident(item.expr);
      if (!c) continue;
      if (const IndexTable* t = resolve(item.expr)) add(*t, *c, "Column '" + c->value + "' is used in ORDER BY");
    }
  }

 private:
  static bool is_comparison(BinaryOperator op) {
    return op == BinaryOperator::Eq || op == BinaryOperator::DoubleEq || op == BinaryOperator::Lt ||
           op == BinaryOperator::LtEq || op == BinaryOperator::Gt || op == BinaryOperator::GtEq;
  }

  // WHERE's columns that an index on the column itself can search, left to right: a bare column
  // compared with, tested against or bounded by values that do not come from its own row. A column
  // inside an expression (lower(c), a + b) is searched through the expression, which a plain index
  // on the column does not hold.
  void searched_columns(const Expr& e, std::vector<const Expr*>& out) const {
    vernatic::maybe_grow([&] {
      if (const auto* b = e.as<BinaryOp>()) {
        if (b->op == BinaryOperator::And || b->op == BinaryOperator::Or) {
          searched_columns(*b->left, out);
          searched_columns(*b->right, out);
        } else if (is_comparison(b->op)) {
          if (column_ident(*b->left) && apart(*b->left, *b->right)) out.push_back(b->left.get());
          if (column_ident(*b->right) && apart(*b->right, *b->left)) out.push_back(b->right.get());
        }
      } else if (const auto* is = e.as<IsCheck>(); is && is->test == IsTest::Null) {
        if (column_ident(*is->expr)) out.push_back(is->expr.get());
      } else if (const auto* in = e.as<InList>(); in && !in->negated) {
        bool all_apart = column_ident(*in->expr) != nullptr;
        for (const Expr& item : in->list) all_apart = all_apart && apart(*in->expr, item);
        if (all_apart) out.push_back(in->expr.get());
      } else if (const auto* bt = e.as<Between>(); bt && !bt->negated) {
        if (column_ident(*bt->expr) && (apart(*bt->expr, *bt->low) || apart(*bt->expr, *bt->high)))
          out.push_back(bt->expr.get());
      } else if (const auto* n = e.as<Nested>()) {
        searched_columns(*n->expr, out);
      }
    });
  }

  // The columns every row the condition keeps has one known value of (c = 1, c IN (1, 2)), through
  // AND alone.
  void fixed_columns(const Expr& e, std::vector<const Expr*>& out) const {
    vernatic::maybe_grow([&] {
      if (const auto* b = e.as<BinaryOp>()) {
        if (b->op == BinaryOperator::And) {
          fixed_columns(*b->left, out);
          fixed_columns(*b->right, out);
        } else if (b->op == BinaryOperator::Eq || b->op == BinaryOperator::DoubleEq) {
          if (column_ident(*b->left) && apart(*b->left, *b->right)) out.push_back(b->left.get());
          if (column_ident(*b->right) && apart(*b->right, *b->left)) out.push_back(b->right.get());
        }
      } else if (const auto* in = e.as<InList>(); in && !in->negated && column_ident(*in->expr)) {
        out.push_back(in->expr.get());
      } else if (const auto* n = e.as<Nested>()) {
        fixed_columns(*n->expr, out);
      }
    });
  }

  // The bounds on columns that every row the condition keeps meets, through AND alone: c > 5,
  // c <= 9, c BETWEEN 1 AND 4 against number literals, each with the column it bounds.
  struct Bound {
    const Expr* column;
    double low, high;
  };
  static std::optional<double> number(const Expr& e) {
    const Expr* x = &e;
    bool minus = false;
    if (const auto* u = e.as<UnaryOp>(); u && u->op == UnaryOperator::Minus) {
      minus = true;
      x = u->expr.get();
    }
    const auto* v = x->as<Value>();
    if (!v || v->kind != ValueKind::Number) return std::nullopt;
    char* end = nullptr;
    const double d = std::strtod(v->text.c_str(), &end);
    if (end == v->text.c_str() || *end != '\0') return std::nullopt;
    return minus ? -d : d;
  }
  void bounds(const Expr& e, std::vector<Bound>& out) const {
    constexpr double inf = std::numeric_limits<double>::infinity();
    vernatic::maybe_grow([&] {
      if (const auto* b = e.as<BinaryOp>()) {
        if (b->op == BinaryOperator::And) {
          bounds(*b->left, out);
          bounds(*b->right, out);
          return;
        }
        const bool lt = b->op == BinaryOperator::Lt || b->op == BinaryOperator::LtEq;
        const bool gt = b->op == BinaryOperator::Gt || b->op == BinaryOperator::GtEq;
        if (!lt && !gt) return;
        if (const auto n = number(*b->right); n && column_ident(*b->left))
          out.push_back({b->left.get(), gt ? *n : -inf, lt ? *n : inf});
        else if (const auto m = number(*b->left); m && column_ident(*b->right))
          out.push_back({b->right.get(), lt ? *m : -inf, gt ? *m : inf});
      } else if (const auto* bt = e.as<Between>(); bt && !bt->negated && column_ident(*bt->expr)) {
        if (const auto lo = number(*bt->low), hi = number(*bt->high); lo && hi)
          out.push_back({bt->expr.get(), *lo, *hi});
      } else if (const auto* n = e.as<Nested>()) {
        bounds(*n->expr, out);
      }
    });
  }

  // The range conditions whose column's statistics (its least and greatest value, its share of
  // NULLs) say the rows they keep together are a tenth of the table or more: as with a column of
  // few values, the engine reads the table rather than the index. Without statistics none is.
  void wide_ranges(const Expr& condition, std::vector<const Expr*>& out) const {
    std::vector<Bound> all;
    bounds(condition, all);
    for (const Bound& b : all) {
      const IndexTable* t = resolve(*b.column);
      const schema::ColumnStatistics* st = t ? statistics_of(*t, column_ident(*b.column)->value) : nullptr;
      if (!st || !st->min_value || !st->max_value) continue;
      const auto read = [](const std::string& text) -> std::optional<double> {
        char* end = nullptr;
        const double d = std::strtod(text.c_str(), &end);
        return end != text.c_str() && *end == '\0' ? std::optional<double>(d) : std::nullopt;
      };
      const auto min = read(*st->min_value), max = read(*st->max_value);
      if (!min || !max || !(*max > *min)) continue;
      // Every bound on the same column of the same table narrows the range together.
      double low = *min, high = *max;
      for (const Bound& o : all)
        if (resolve(*o.column) == t && same_ascii_ci(column_ident(*o.column)->value, column_ident(*b.column)->value)) {
          low = std::max(low, o.low);
          high = std::min(high, o.high);
        }
      const double share = (high > low ? (high - low) / (*max - *min) : 0.0) * (1.0 - st->null_fraction.value_or(0.0));
      if (share >= kIndexedShare) out.push_back(b.column);
    }
  }

  static const schema::ColumnStatistics* statistics_of(const IndexTable& t, std::string_view column) {
    if (!t.def) return nullptr;
    for (const schema::ColumnDef& c : t.def->columns)
      if (same_ascii_ci(c.name, column)) return c.statistics ? &*c.statistics : nullptr;
    return nullptr;
  }

  // A later column of a composite primary key is searched by the key's own index where every column
  // before it has a known value.
  bool key_serves(const IndexTable& t, std::string_view column, const std::vector<const Expr*>& fixed) const {
    if (!t.def || !t.def->primary_key || t.def->primary_key->size() < 2) return false;
    const std::vector<std::string>& key = *t.def->primary_key;
    std::size_t at = 0;
    while (at < key.size() && !same_ascii_ci(key[at], column)) ++at;
    if (at == 0 || at == key.size()) return false;
    for (std::size_t k = 0; k < at; ++k) {
      const bool known = std::any_of(fixed.begin(), fixed.end(), [&](const Expr* e) {
        return resolve(*e) == &t && same_ascii_ci(column_ident(*e)->value, key[k]);
      });
      if (!known) return false;
    }
    return true;
  }

  // Whether a value holds no column of the searched column's own table: only then can the index be
  // searched for it before the row is read. Subqueries are their own scope.
  bool apart(const Expr& column, const Expr& value) const {
    const IndexTable* own = resolve(column);
    if (!own) return true;
    struct Finder : Visitor {
      const IndexCollector* self;
      const IndexTable* own;
      bool found = false;
      WalkControl expression(const Expr& e) override {
        if (e.as<Subquery>() || e.as<Exists>() || e.as<InSubquery>()) return WalkControl::SkipChildren;
        if (column_ident(e) && self->resolve(e) == own) {
          found = true;
          return WalkControl::Stop;
        }
        return WalkControl::Continue;
      }
    } finder;
    finder.self = this;
    finder.own = own;
    walk(value, finder);
    return !finder.found;
  }

  static void equalities(const Expr& e, std::vector<const BinaryOp*>& out) {
    vernatic::maybe_grow([&] {
      if (const BinaryOp* a = binary(e, BinaryOperator::And)) {
        equalities(*a->left, out);
        equalities(*a->right, out);
      } else if (const BinaryOp* eq = binary(e, BinaryOperator::Eq); eq && column_ident(*eq->left) && column_ident(*eq->right)) {
        out.push_back(eq);
      }
    });
  }

  static bool joined_side(const Expr& e, const TableRef& joined) {
    const Ident* q = column_qualifier(e);
    return q && joined.answers_to(q->value);
  }

  static bool known_column(const IndexTable& t, std::string_view column) { return !t.def || has_column(*t.def, column); }

  const IndexTable* table_named(std::string_view qualifier) const {
    for (const IndexTable& t : tables_)
      if (same_ascii_ci(t.ref.qualifier(), qualifier)) return &t;
    return nullptr;
  }

  // Of the sides the join may look up, the joined table's first where it lacks an index; else the
  // earlier table's, when the joined one's key serves the join already or cannot be looked up.
  void either(const LookedUp& sides, const IndexTable* joined, const Ident& jc, std::string joined_reason,
              const IndexTable* earlier, const Ident& ec, std::string earlier_reason) {
    if (sides.joined && joined && known_column(*joined, jc.value) && !already_indexed(*joined, jc.value, cx_.schema.dialect)) {
      add(*joined, jc, std::move(joined_reason));
      return;
    }
    if (sides.earlier && earlier && known_column(*earlier, ec.value)) add(*earlier, ec, std::move(earlier_reason));
  }

  // The table a column belongs to: the one its qualifier names, else the first whose schema
  // lists it, else the first table when the schema cannot tell. A name the schema places in
  // none of the query's tables (an alias, an outer column, a WITH query's) gets no index.
  const IndexTable* resolve(const Expr& e) const {
    const std::string& c = column_ident(e)->value;
    if (const Ident* q = column_qualifier(e)) {
      for (const IndexTable& t : tables_)
        if (t.ref.answers_to(q->value)) return known_column(t, c) ? &t : nullptr;
      return nullptr;
    }
    for (const IndexTable& t : tables_)
      if (t.def && has_column(*t.def, c)) return &t;
    if (!tables_.empty() && !tables_.front().def) return &tables_.front();
    return nullptr;
  }

  void add(const IndexTable& t, const Ident& written, std::string reason) {
    const std::string& column = written.value;
    if (already_indexed(t, column, cx_.schema.dialect) || few_values(t, column)) return;
    const std::string& table = t.ref.name;
    // Once for the whole statement, whichever of its queries searches the column.
    for (const IndexSuggestion& had : cx_.out.index_suggestions)
      if (had.table == table && had.columns.size() == 1 && had.columns.front() == column) return;
    IndexSuggestion s;
    s.table = table;
    s.columns = {column};
    s.reason = std::move(reason);
    // The table and column as the query wrote them, which the engine resolves as it did there; the
    // index's own name in the dialect's name quotes where it is no plain word, so that a name read
    // from the query can never end the statement or add one.
    const std::string index = index_name_for(table, column);
    std::string index_name = index;
    if (!plain_name(index)) {
      const auto [open, close] = vernatic::name_quote_chars(vernatic::name_quote(to_dialect_type(cx_.schema.dialect)));
      index_name = vernatic::quoted_text(index, open, close);
    }
    // A qualified table keeps its schema: on the table, or where the engine takes it, on the index.
    std::string in;
    for (const Ident& part : t.ref.schema) in += as_written(part) + ".";
    const bool on_name = vernatic::dialect_semantics(to_dialect_type(cx_.schema.dialect)).index_schema_on_name;
    s.ddl = "CREATE INDEX " + (on_name ? in : "") + index_name + " ON " + (on_name ? "" : in) + as_written(t.ref.table) +
            " (" + as_written(written) + ");";
    cx_.out.index_suggestions.push_back(std::move(s));
  }

  // idx_<table>_<column>, unlike every name suggested before it in any letter case (idx_a_b_c
  // serves a_b(c) and a(b_c)), within the engine's longest name: a name cut to fit, or met
  // before, ends in _2, _3, ... instead.
  std::string index_name_for(std::string_view table, std::string_view column) const {
    const std::size_t longest =
        vernatic::dialect_semantics(to_dialect_type(cx_.schema.dialect)).name_bytes_max;
    const std::string stem = "idx_" + std::string(table) + "_" + std::string(column);
    for (std::size_t n = 1;; ++n) {
      const std::string suffix = n == 1 ? "" : "_" + std::to_string(n);
      std::string name = stem + suffix;
      if (longest && name.size() > longest) {
        std::size_t cut = longest - suffix.size();
        // Never inside a character.
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
        name = stem.substr(0, cut) + suffix;
      }
      if (cx_.index_names.insert(base::to_lower_full(name)).second) return name;
    }
  }

  // A column of two values (a truth value), or of so few that a value matches a tenth of the
  // rows or more (kIndexedShare) by the schema's statistics: the engine reads the table rather
  // than the index.
  bool few_values(const IndexTable& t, std::string_view column) const {
    const SqlDialect dialect = cx_.schema.dialect;
    if (!t.def) return false;
    for (const schema::ColumnDef& c : t.def->columns) {
      if (!same_ascii_ci(c.name, column)) continue;
      if (schema::type_class(c.type, dialect) == schema::TypeClass::Boolean) return true;
      if (!c.statistics || !c.statistics->n_distinct) return false;
      const double n = *c.statistics->n_distinct;
      // A negative count is a share of the rows, as PostgreSQL's statistics give it.
      if (n > 0) return n <= 1.0 / kIndexedShare;
      if (n < 0 && t.def->statistics && t.def->statistics->row_count)
        return -n * static_cast<double>(*t.def->statistics->row_count) <= 1.0 / kIndexedShare;
      return false;
    }
    return false;
  }

  const Sink& cx_;
  std::vector<const TableWithJoins*> groups_;
  std::vector<IndexTable> tables_;
};

// Every query of a statement searches its own tables: a SELECT's body or each branch of a set
// operation, its WITH queries, derived tables and the subqueries of its conditions (a correlated
// one's column compared with an outer row is looked up once per outer row), an INSERT's query,
// and the rows an UPDATE or DELETE finds by its WHERE and joins.
void index_suggestions(const Sink& cx, const Statement& st) {
  if (!searches_indexes(cx.schema.dialect)) return;
  struct Queries : Visitor {
    const Sink* cx;
    void collect(std::vector<const TableWithJoins*> groups, const Expr* selection) {
      IndexCollector c(*cx, std::move(groups));
      if (selection) c.where(*selection);
      c.joins();
    }
    void enter_select(const Select& s) override { collect(from_groups(s), s.selection.get()); }
    WalkControl statement(const Statement& st) override {
      if (const auto* u = st.as<Update>()) {
        std::vector<const TableWithJoins*> groups{&u->table};
        if (u->from)
          for (const TableWithJoins& item : u->from->tables) groups.push_back(&item);
        collect(std::move(groups), u->selection.get());
      } else if (const auto* d = st.as<Delete>()) {
        std::vector<const TableWithJoins*> groups;
        for (const TableWithJoins& item : d->from) groups.push_back(&item);
        for (const TableWithJoins& item : d->using_) groups.push_back(&item);
        collect(std::move(groups), d->selection.get());
      }
      return WalkControl::Continue;
    }
  } each;
  each.cx = &cx;
  walk(st, each);
  // A set operation sorts its own result, which no table's index holds.
  if (const auto* q = st.as<Query>())
    if (const auto* s = q->body.as<Select>()) IndexCollector(cx, from_groups(*s)).order_by(q->order_by);
}

void examine(const Query& q, const schema::SchemaDefinition& schema, const Reading& reading, RewriteResult& out) {
  const std::string text = to_sql(q);
  Context cx{q, text, schema, reading, out};
  const auto* s = q.body.as<Select>();
  if (s) star_to_columns(cx, *s);
  if (s) subquery_to_join(cx, *s);
  if (const auto* op = q.body.as<SetOperation>()) union_to_union_all(cx, *op);
  if (s) redundant_distinct(cx, *s);
  if (s) exists_instead_of_count(cx, *s);
}

}  // namespace

RewriteResult suggest_rewrites(std::string_view sql, const schema::SchemaDefinition& schema) {
  RewriteResult out;
  out.original_sql = std::string(sql);
  const gsp::Dialect dialect = gsp::dialect_for_queries(schema.dialect);
  // A rewrite is printed from the parsed query, which keeps no comment; an executable comment is
  // code the engine runs, so a text holding one gets no rewrite rather than one that drops it.
  if (const gsp::DialectSettings& set = gsp::settings(dialect); set.executable_comments) {
    const text::Source source(sql, front::lexicon_of(dialect));
    for (const text::Region& r : source.regions()) {
      const std::string_view c = sql.substr(r.start, r.end - r.start);
      if (r.kind == text::RegionKind::BlockComment &&
          (c.starts_with("/*!") || (set.marked_executable_comments && c.starts_with("/*M!"))))
        return out;
    }
  }
  auto statements = parse_statements(sql, dialect);
  if (!statements) return out;
  const Reading reading(*statements, schema);
  std::unordered_set<std::string> index_names;
  for (const Statement& st : *statements) {
    const auto* q = st.as<Query>();
    if (q) examine(*q, schema, reading, out);
    if (q || st.as<Insert>() || st.as<Update>() || st.as<Delete>()) index_suggestions(Sink{schema, reading, out, index_names}, st);
  }
  return out;
}

}  // namespace quorlane::assist::rewriter
