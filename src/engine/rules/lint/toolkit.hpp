// The walks and name readers the lint rules share, over the general parser's tree.
//
// Terms, as the rules use them: a query statement is a statement that is a query; its body is
// a plain SELECT when it is directly one SELECT block. The select scopes of a query are its
// SELECT blocks: those of each CTE first, then those of the body through set operations and
// parenthesised queries; derived tables and subqueries in expressions are not scopes.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/gsp/ast.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/rules/lint/input.hpp"
#include "sql/stack.hpp"

namespace quorlane::rules::lint {

namespace g = gsp;

// ---- text
std::string lower(std::string_view s);  // full Unicode lower-casing
std::string upper(std::string_view s);  // full Unicode upper-casing
bool ascii_iequal(std::string_view a, std::string_view b);

// ---- statements and queries
const g::Query* as_query(const g::Statement& s);
// f(const g::Query&) for each query statement, in text order.
template <class F>
void for_each_query(const LintInput& in, F&& f) {
  for (const g::Statement& s : in.statements())
    if (const g::Query* q = as_query(s)) f(*q);
}
const g::Select* plain_select(const g::Query& q);
void collect_selects(const g::Query& q, std::vector<const g::Select*>& out);
void collect_set_expr_selects(const g::SetExpr& body, std::vector<const g::Select*>& out);
// The SELECT blocks a body reaches through set operations and parenthesised queries (their
// own CTEs left out).
void collect_body_selects(const g::SetExpr& body, std::vector<const g::Select*>& out);
// The scopes of every query statement of the text, statement by statement.
std::vector<const g::Select*> all_scopes(const LintInput& in);
// Whether the order of a query's rows picks which of them it gives: a LIMIT, OFFSET, FETCH, LIMIT BY
// or TOP, or a DISTINCT ON that keeps each key's first row.
bool order_picks_rows(const g::Query& q);
// A query sorts and nothing picks its rows by the sort: ORDER BY is then only its cost.
bool sorts_without_picking(const g::Query& q);

// ---- joins
// JOIN, INNER, LEFT [OUTER], RIGHT [OUTER], FULL [OUTER], SEMI, ANTI and their sided forms.
bool is_joining_kind(g::JoinOperator op);
// Any kind but CROSS JOIN, CROSS APPLY, OUTER APPLY and the as-of joins.
bool is_condition_kind(g::JoinOperator op);
bool is_full_outer(g::JoinOperator op);
bool is_left_or_right(g::JoinOperator op);
// A condition that holds for every row: a true literal, or a literal equal to itself (1 = 1).
bool is_constant_condition(const g::Expr& on);
// The ON condition of a join of a joining kind, or null.
const g::Expr* joining_on(const g::Join& j);
// The ON condition of a join of a condition kind, or null.
const g::Expr* condition_on(const g::Join& j);
// f(relation, join) for each FROM item's relation (join null) and then each of its joins.
template <class F>
void for_each_relation(const std::vector<g::TableWithJoins>& from, F&& f) {
  for (const g::TableWithJoins& item : from) {
    f(item.relation, static_cast<const g::Join*>(nullptr));
    for (const g::Join& j : item.joins) f(j.relation, &j);
  }
}

// ---- expressions
const g::Expr& strip_parens(const g::Expr& e);
bool is_null_literal(const g::Expr& e);
bool is_column(const g::Expr& e);  // a plain or a dotted name
bool is_cast(const g::Expr& e);    // CAST, TRY_CAST, SAFE_CAST and ::
bool has_arg_list(const g::FunctionCall& f);
// f(const g::Expr&) for each unnamed argument that is a plain expression, when the call has an
// argument list.
template <class F>
void for_each_plain_arg(const g::FunctionCall& call, F&& f) {
  if (call.args.kind != g::FunctionArguments::Kind::List) return;
  for (const g::FunctionArg& a : call.args.list.args)
    if (a.kind == g::FunctionArg::Kind::Unnamed && a.arg.kind == g::FunctionArgExpr::Kind::Expr && a.arg.expr)
      f(*a.arg.expr);
}
// The projection expressions (wildcards skipped), WHERE, HAVING, then the ON condition of each
// join of a joining kind.
void select_expressions(const g::Select& s, std::vector<const g::Expr*>& out);
// The expression, then everything beneath it in pre-order, subqueries entered through their
// select scopes.
void collect_subexpressions(const g::Expr& e, std::vector<const g::Expr*>& out);
// f(const g::Expr&) on the query of each CTE first (recursively), then on each SELECT block of
// the body (collect_body_selects): each expression item, WHERE, HAVING and the condition that
// `on(join)` gives each join (none when null).
template <class F, class On>
void walk_query_expressions(const g::Query& q, const F& f, const On& on) {
  vernatic::maybe_grow([&] {
    if (q.with)
      for (const g::Cte& c : q.with->ctes)
        if (c.query) walk_query_expressions(*c.query, f, on);
    std::vector<const g::Select*> selects;
    collect_body_selects(q.body, selects);
    for (const g::Select* s : selects) {
      for (const g::SelectItem& item : s->projection)
        if (item.kind == g::SelectItem::Kind::Expr || item.kind == g::SelectItem::Kind::ExprWithAlias) f(item.expr);
      if (s->selection) f(*s->selection);
      if (s->having) f(*s->having);
      for (const g::TableWithJoins& item : s->from)
        for (const g::Join& j : item.joins)
          if (const g::Expr* c = on(j)) f(*c);
    }
  });
}
// The select expressions of the scope, each followed by its sub-expressions.
std::vector<const g::Expr*> scope_expressions(const g::Select& s);
bool is_window_call(const g::Expr& e);
// The position of the expression's first token that the parser kept (line 0 when none), and a
// search for a keyword from there.
g::Span first_span(const g::Expr& e);
inline Near near(const g::Expr& e, bool before = false) { return Near{first_span(e), before}; }
inline Near near(const g::Select& s) { return Near{s.span, false}; }
inline Near near(const g::Ident& id, bool before = false) { return Near{id.span, before}; }
Near near(const g::ObjectName& n, bool before = false);
// Near the first SELECT keyword a body or query reaches.
Near near(const g::SetExpr& body, bool before = false);
inline Near near(const g::Query& q, bool before = false) { return near(q.body, before); }
// Before a query's ORDER BY, when it has one.
Near order_by_near(const g::Query& q);
// The line of a cast's own CAST keyword; none for `x::type`, which writes none.
std::optional<std::uint64_t> cast_line(const LintInput& in, const g::Cast& c);

// ---- names
std::string display_name(const g::ObjectName& n);  // parts as written, quotes kept, joined by "."
// The name a schema and a qualifier know a table by: its parts' values, unquoted, joined by ".".
std::string name_text(const g::ObjectName& n);
// Its last part's value, lower-cased: what a column's qualifier names it by.
std::string name_tail(const g::ObjectName& n);
// The call's displayed name lower-cased, cut to the text after its last ".".
std::string function_name(const g::FunctionCall& f);
std::string function_full_name(const g::FunctionCall& f);  // lower-cased, every part
struct ColumnRef {
  std::optional<std::string> qualifier;  // lower-cased
  std::string column;                    // lower-cased
};
std::optional<ColumnRef> column_ref(const g::Expr& e);
const g::NamedTable* named_table(const g::TableFactor& f);
std::string last_part(std::string_view dotted);
// (key, table) pairs of the named tables of a FROM list, both lower-cased: (alias, name) when
// aliased, then (name, name).
std::vector<std::pair<std::string, std::string>> relation_names(const std::vector<g::TableWithJoins>& from);
// The name's maximal runs of ASCII letters and digits.
std::vector<std::string_view> name_words(std::string_view name);
// Some fragment matches a word: "x" any word, "_x" a word other than the first, "x_" a word
// other than the last.
bool name_matches_fragments(std::string_view name, std::span<const std::string_view> fragments);
bool contains_any(std::string_view text, std::span<const std::string_view> parts);
bool in_list(std::string_view word, std::span<const std::string_view> words);

}  // namespace quorlane::rules::lint
