// The rules about subqueries: L006, L013, L019, L021.
#include "base/unicode_classes.hpp"
#include "base/utf8.hpp"
#include "engine/rules/lint/rule_checks.hpp"
#include "engine/rules/lint/toolkit.hpp"
#include "sql/stack.hpp"

namespace quorlane::rules::lint {
namespace {

// f(const g::Select&) at each SELECT block a body reaches through parenthesised queries and
// set operations.
template <class F>
void walk_body(const g::SetExpr& body, F&& f) {
  // Recursion depth follows the nesting of the parsed SQL, a long UNION chain for instance, so
  // each level runs inside maybe_grow. CTEs are not entered: a parenthesised query is followed
  // through its body alone.
  vernatic::maybe_grow([&] {
    if (const auto* s = body.as<g::Select>()) {
      f(*s);
    } else if (const auto* op = body.as<g::SetOperation>()) {
      if (op->left) walk_body(*op->left, f);
      if (op->right) walk_body(*op->right, f);
    } else if (const auto* qb = body.as<g::QueryBody>()) {
      if (qb->query) walk_body(qb->query->body, f);
    }
  });
}

// f(const g::Query&) for each derived table among a SELECT's FROM relations.
template <class F>
void for_each_derived(const g::Select& s, F&& f) {
  for_each_relation(s.from, [&](const g::TableFactor& rel, const g::Join*) {
    // A null subquery is skipped, so f receives a bound query. Named tables and other relation
    // kinds fail the cast and are passed over.
    if (const auto* d = rel.as<g::DerivedTable>(); d && d->subquery) f(*d->subquery);
  });
}

// f(const g::Expr& subquery_expr, const g::Query&) at each IN, EXISTS and scalar subquery
// reached through binary operations and parentheses.
template <class F>
void walk_condition(const g::Expr& e, F&& f) {
  vernatic::maybe_grow([&] {
    if (const auto* n = e.as<g::Nested>()) {
      if (n->expr) walk_condition(*n->expr, f);
    } else if (const auto* b = e.as<g::BinaryOp>()) {
      if (b->left) walk_condition(*b->left, f);
      if (b->right) walk_condition(*b->right, f);
    } else if (const auto* x = e.as<g::InSubquery>()) {
      // The walk stops at the subquery node: neither the tested expression of an IN nor the inside
      // of the subquery is searched here. f gets the node too, so that a caller can tell IN,
      // EXISTS and scalar subqueries apart.
      if (x->subquery) f(e, *x->subquery);
    } else if (const auto* x = e.as<g::Exists>()) {
      if (x->subquery) f(e, *x->subquery);
    } else if (const auto* x = e.as<g::Subquery>()) {
      if (x->query) f(e, *x->query);
    }
  });
}

// ---- L006

// A derived table's ORDER BY picks the rows too where the query reading it takes the first rows
// of its input unsorted (SELECT * FROM (... ORDER BY x) s LIMIT 3): dropping it gives others.
bool reads_first_rows(const g::Query& outer) { return outer.order_by.empty() && order_picks_rows(outer); }

// Checks derived tables and WHERE subqueries of each SELECT block in the body. Whether a derived
// table's sort matters depends on the outer query as well, while a WHERE subquery is judged by its
// own clauses.
void order_by_in_subquery(const g::Query& outer, Report& out) {
  const bool first_rows = reads_first_rows(outer);
  walk_body(outer.body, [&](const g::Select& s) {
    for_each_derived(s, [&](const g::Query& d) {
      if (!first_rows && sorts_without_picking(d))
        out.add("ORDER BY in subquery is usually wasteful — the outer query controls ordering",
                "Remove ORDER BY from subquery unless used with LIMIT", "ORDER BY", order_by_near(d));
      // The derived table now takes the place of the outer query, so derived tables nested in it
      // are checked too, with first_rows worked out afresh from its clauses.
      order_by_in_subquery(d, out);
    });
    // This leaves the callback for one SELECT block; other branches of a set operation are still
    // walked.
    if (!s.selection) return;
    walk_condition(*s.selection, [&](const g::Expr& e, const g::Query& q) {
      // EXISTS asks just whether a row comes back, so its ORDER BY is reported even beside a
      // LIMIT. For IN and scalar subqueries a LIMIT makes the order decide the result, and those
      // go through sorts_without_picking.
      if (e.as<g::Exists>()) {
        if (!q.order_by.empty())
          out.add("ORDER BY inside EXISTS subquery is wasteful", "Remove ORDER BY from EXISTS subquery", "ORDER BY",
                  order_by_near(q));
      } else if (sorts_without_picking(q)) {
        // A LIMIT would drop rows: the advice keeps them.
        out.add("ORDER BY in subquery without LIMIT is wasteful", "Remove ORDER BY from the subquery",
                "ORDER BY", order_by_near(q));
      }
    });
  });
}

// ---- L021

void order_by_without_limit(const g::Query& outer, Report& out) {
  const bool first_rows = reads_first_rows(outer);
  // One test serves derived tables and WHERE subqueries alike. An EXISTS with both ORDER BY and
  // LIMIT is therefore not reported here, unlike in order_by_in_subquery.
  auto report = [&](const g::Query& q) {
    if (sorts_without_picking(q))
      out.add("ORDER BY in subquery without LIMIT adds cost with no benefit", "Remove ORDER BY from the subquery",
              "ORDER BY", order_by_near(q));
  };
  walk_body(outer.body, [&](const g::Select& s) {
    for_each_derived(s, [&](const g::Query& d) {
      // With an outer LIMIT 3 and no outer ORDER BY, the derived table's sort chooses the three
      // rows, so it is left alone.
      if (!first_rows) report(d);
    });
    if (s.selection) walk_condition(*s.selection, [&](const g::Expr&, const g::Query& q) { report(q); });
  });
}

// ---- L019

void report_stars(const g::Query& q, Report& out) {
  // A body that is a set operation or a parenthesised query gives null here and is not examined.
  const g::Select* s = plain_select(q);
  if (!s) return;
  for (const g::SelectItem& item : s->projection)
    if (item.kind == g::SelectItem::Kind::Wildcard)
      out.add("SELECT * inside a subquery — consider listing columns explicitly",
              "Replace * with specific column names in the subquery", "SELECT *", near(*s));
}

// ---- L013

// The subquery's text lower-cased with string literals blanked and quoted names unquoted; a
// quoted name holding a "." (or an escaped quote) becomes one blank.
std::string mask_subquery_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  const std::size_t n = text.size();
  // Writes one blank per character, not per byte: UTF-8 continuation bytes (10xxxxxx) add nothing.
  // 'é' with its quotes is four bytes and becomes three blanks.
  auto blank_chars = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k)
      if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) out += ' ';
  };
  while (i < n) {
    const char c = text[i];
    if (c == '\'') {
      std::size_t j = i + 1;
      while (j < n) {
        if (text[j] == '\'') {
          // A doubled quote is an escaped quote inside the literal, so the scan steps over both.
          // In 'it''s' the literal ends at the last quote, not after "it".
          if (j + 1 < n && text[j + 1] == '\'') {
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        ++j;
      }
      // For an unterminated literal j has reached n, so the rest of the text is blanked.
      blank_chars(i, j);
      i = j;
    } else if (c == '"' || c == '`' || c == '[') {
      // Brackets close with a different character; a double quote or backtick closes with itself.
      // A doubled closing character stands for one literal character.
      const char close = c == '[' ? ']' : c;
      std::string content;
      bool escaped = false;
      std::size_t j = i + 1;
      while (j < n) {
        if (text[j] == close) {
          if (j + 1 < n && text[j + 1] == close) {
            escaped = true;
            content += close;
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        content += text[j++];
      }
      // Unquoting turns "orders".id into orders.id, which refers_to can find. A name such as "o.x"
      // must not be copied, since its inner dot would read as the qualifier o followed by a
      // column.
      if (escaped || content.find('.') != std::string::npos)
        out += ' ';
      else
        out += content;
      i = j;
    } else if (c == '$') {
      // Reads a possible dollar-quote tag. $$ and $tag$ open a string, while $1 has no second $
      // and is copied as ordinary text.
      std::size_t j = i + 1;
      while (j < n && ((text[j] >= 'a' && text[j] <= 'z') || (text[j] >= 'A' && text[j] <= 'Z') ||
                       (text[j] >= '0' && text[j] <= '9') || text[j] == '_'))
        ++j;
      if (j < n && text[j] == '$') {
        const std::string_view delim = text.substr(i, j + 1 - i);
        // The string ends at the next copy of the whole delimiter, so a $$ inside $tag$ ... $tag$
        // does not close it. With no closing delimiter, all that remains is blanked.
        const std::size_t close = text.find(delim, j + 1);
        const std::size_t end = close == std::string_view::npos ? n : close + delim.size();
        blank_chars(i, end);
        i = end;
      } else {
        out += c;
        ++i;
      }
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

// Tells whether a name starting at this byte offset is a whole word on its left. For orders., the
// text xorders.id fails because of the x, whereas a space, a parenthesis or a dot before it
// passes.
bool is_name_boundary(std::string_view text, std::size_t at) {
  if (at == 0) return true;
  // Steps back over continuation bytes to the lead byte, so that a multi-byte letter before the
  // name is decoded whole.
  std::size_t start = at - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  std::size_t k = start;
  const char32_t prev = base::decode_utf8(text, k, base::Utf8Rules::Pattern);
  // These characters can be part of an identifier or parameter name without being alphanumeric, so
  // my_orders. is no reference to orders.
  if (prev == '#' || prev == '$' || prev == '@' || prev == '_') return false;
  return !base::unicode::is_alphanumeric(prev);
}

// Looks for the name used as a qualifier, that is, followed directly by a dot. Both arguments must
// already be in the same case, since the search compares bytes.
bool refers_to(std::string_view masked, std::string_view name) {
  if (name.empty()) return false;
  const std::string needle = std::string(name) + ".";
  // A hit inside a longer word does not end the search: in "xo.id = o.id" the first "o." is
  // rejected and the second accepted.
  for (std::size_t at = masked.find(needle); at != std::string_view::npos; at = masked.find(needle, at + 1))
    if (is_name_boundary(masked, at)) return true;
  return false;
}

// The rendered names and the aliases of a SELECT block's named tables, lower-cased.
std::vector<std::string> table_names(const g::Select& s) {
  // Orders o yields both "orders" and "o", as a subquery may be written with either. Derived
  // tables have no table name and are left out, alias included.
  std::vector<std::string> out;
  for_each_relation(s.from, [&](const g::TableFactor& rel, const g::Join*) {
    const g::NamedTable* t = named_table(rel);
    if (!t) return;
    out.push_back(lower(display_name(t->name)));
    if (t->alias) out.push_back(lower(t->alias->name.value));
  });
  return out;
}

// EXISTS stands before its subquery; IN after the tested expression.
Near subquery_near(const g::Expr& node, const g::Query& q) {
  if (const auto* x = node.as<g::InSubquery>(); x && x->expr) return near(*x->expr);
  return near(q, true);
}

// Finds correlation by text: the subquery is rendered back to SQL, lower-cased and masked, then
// searched for outer names used as qualifiers. Unqualified outer columns are not detected. With
// outer table orders o, a scalar subquery containing i.order_id = o.id is reported through "o.".
void correlated_subquery(const g::Expr& e, const std::vector<std::string>& outer, Report& out) {
  walk_condition(e, [&](const g::Expr& node, const g::Query& q) {
    // A correlated EXISTS is a semi- or anti-join to the planner, and the form the NOT IN and
    // DISTINCT rules recommend.
    if (node.as<g::Exists>()) return;
    const std::string masked = mask_subquery_text(lower(g::to_sql(q)));
    std::vector<std::string> inner;
    // When the subquery is not a plain SELECT, inner stays empty and no name counts as shadowed.
    if (const g::Select* s = plain_select(q)) inner = table_names(*s);
    for (const std::string& name : outer) {
      bool shadowed = false;
      for (const std::string& i : inner) shadowed = shadowed || i == name;
      // A name the subquery's own FROM also declares refers to the inner table, so its use there
      // proves no correlation.
      if (shadowed || !refers_to(masked, name)) continue;
      if (node.as<g::Subquery>())
        out.add("Correlated scalar subquery detected — may cause N+1 query pattern",
                "Consider rewriting as a JOIN for better performance", "SELECT", near(q));
      else
        out.add("Correlated subquery detected — may cause N+1 query pattern",
                "Consider rewriting as a JOIN for better performance", node.as<g::Exists>() ? "EXISTS" : "IN",
                subquery_near(node, q));
      // Ends the work on this subquery, so it gives at most one finding however many outer names
      // it uses; walk_condition then goes on to the next.
      return;
    }
  });
}

}  // namespace

void check_order_by_in_subquery(const LintInput& in, Report& out) {
  for_each_query(in, [&](const g::Query& q) { order_by_in_subquery(q, out); });
}

void check_order_by_without_limit_subquery(const LintInput& in, Report& out) {
  for_each_query(in, [&](const g::Query& q) { order_by_without_limit(q, out); });
}

void check_select_star_in_subquery(const LintInput& in, Report& out) {
  for_each_query(in, [&](const g::Query& q) {
    walk_body(q.body, [&](const g::Select& s) {
      for_each_derived(s, [&](const g::Query& d) { report_stars(d, out); });
      // Shared by the WHERE clause and the projected expressions, so scalar subqueries in the
      // SELECT list are checked as well. Wildcard items are not passed to it.
      auto walk = [&](const g::Expr& e) { walk_condition(e, [&](const g::Expr&, const g::Query& sub) { report_stars(sub, out); }); };
      if (s.selection) walk(*s.selection);
      for (const g::SelectItem& item : s.projection)
        if (item.kind == g::SelectItem::Kind::Expr || item.kind == g::SelectItem::Kind::ExprWithAlias) walk(item.expr);
    });
  });
}

void check_correlated_subquery(const LintInput& in, Report& out) {
  for_each_query(in, [&](const g::Query& q) {
    const g::Select* s = plain_select(q);
    if (!s) return;
    // The names are gathered once and serve for WHERE, HAVING and the projection. They come from
    // this block's FROM alone, so a reference is matched against one enclosing level at a time.
    const std::vector<std::string> outer = table_names(*s);
    if (s->selection) correlated_subquery(*s->selection, outer, out);
    if (s->having) correlated_subquery(*s->having, outer, out);
    for (const g::SelectItem& item : s->projection)
      if (item.kind == g::SelectItem::Kind::Expr || item.kind == g::SelectItem::Kind::ExprWithAlias)
        correlated_subquery(item.expr, outer, out);
  });
}

}  // namespace quorlane::rules::lint
