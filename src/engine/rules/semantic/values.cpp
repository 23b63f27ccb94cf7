// The rules on single nodes: DISTINCT over joined rows, comparisons with the NULL literal, and
// comparisons where a column had to be cast to meet a literal.
#include <algorithm>
#include <map>
#include <set>

#include "base/ascii.hpp"

#include "engine/planner/plan/utils.hpp"
#include "engine/rules/semantic/fanout.hpp"
#include "engine/rules/semantic/helpers.hpp"
#include "engine/rules/semantic/rule_checks.hpp"
#include "engine/validate/binding.hpp"

namespace quorlane::rules::semantic {
namespace {

// NULL, or NULL cast to a type (CAST(NULL AS INT)): the comparison is NULL all the same.
bool is_null_literal(const pl::Expr& e) {
  const auto* l = strip_casts(e).as<pl::Literal>();
  return l && l->value.is_null();
}

void report_null_comparison(const pl::BinaryExpr& b, const pl::LogicalPlan& reading, Findings& out) {
  const std::string op = b.op == pl::Operator::Eq ? "=" : "!=";
  const std::string other = pl::sql_display(is_null_literal(*b.left) ? *b.right : *b.left, reading);
  out.report(finding(RuleId::null_unsafe_comparison,
                     "Comparing with NULL using '" + op + "' \u2014 this always evaluates to NULL/UNKNOWN",
                     "In SQL, NULL " + op + " NULL is NULL (not TRUE). The expression '" + other + " " + op +
                         " NULL' will never match any rows. Use IS NULL or IS NOT NULL instead.",
                     other + (op == "=" ? " IS NULL" : " IS NOT NULL")));
}

// Whether the column is one of the primary key of the table it reads in `plan`: never NULL.
bool in_primary_key(const pl::Column& c, const pl::LogicalPlan& plan, const schema::SchemaDefinition& schema) {
  if (!c.relation) return false;
  const std::string& q = c.relation->table();
  std::optional<std::string> table;
  each_node(plan, [&](const pl::LogicalPlan& n) {
    if (const auto* s = n.as<pl::plan::TableScan>(); s && s->table_name.table() == q) table = q;
    if (const auto* a = n.as<pl::plan::SubqueryAlias>(); a && a->alias.table() == q)
      if (const auto* s = a->input->as<pl::plan::TableScan>()) table = s->table_name.table();
  });
  if (!table) return false;
  for (const auto& [key, t] : schema.tables) {
    if (base::ascii_lower(key) != base::ascii_lower(*table) || !t.primary_key) continue;
    for (const std::string& k : *t.primary_key)
      if (base::ascii_lower(k) == base::ascii_lower(c.name)) return true;
  }
  return false;
}

// The subquery's one column can be NULL: its field is nullable, it is no primary key column,
// and no filter of the subquery rejects the NULLs of the column it is.
bool may_yield_null(const pl::LogicalPlan& sub, const schema::SchemaDefinition& schema) {
  if (sub.schema().size() != 1 || !sub.schema().at(0).field.is_nullable()) return false;
  const pl::LogicalPlan* n = &sub;
  std::vector<pl::Column> columns;
  // Down to the projection that makes the column, then through the filters under it.
  while (n && !n->is<pl::plan::Projection>()) {
    const std::vector<pl::PlanPtr> ins = n->inputs();
    n = ins.size() == 1 ? ins.front().get() : nullptr;
  }
  if (!n) return true;
  const pl::Expr& made = strip_casts(*n->as<pl::plan::Projection>()->exprs.front(), true);
  // COALESCE(x, -1) falls back to a value where x is NULL.
  if (const auto* f = made.as<pl::ScalarFunction>(); f && pl::defaults_nulls(*f)) {
    const pl::PlanSchema& in = n->inputs().front()->schema();
    return std::none_of(f->args.begin(), f->args.end(), [&](const pl::ExprPtr& a) {
      const pl::Expr& x = strip_casts(*a, true);
      if (x.is<pl::Literal>()) return !is_null_literal(x);
      const auto* k = x.as<pl::Column>();
      const auto at = k ? in.find(k->relation, k->name) : std::nullopt;
      return at && !in.at(*at).field.is_nullable();
    });
  }
  const auto* c = made.as<pl::Column>();
  if (!c) return true;
  if (in_primary_key(*c, *n, schema)) return false;
  for (const pl::LogicalPlan* below = n->inputs().front().get(); below;) {
    if (const auto* f = below->as<pl::plan::Filter>();
        f && pl::rejects_nulls(*f->predicate, [&](const pl::Column& x) { return x == *c; }))
      return false;
    if (const auto* j = below->as<pl::plan::Join>(); j && j->join_type == pl::JoinType::Inner) {
      for (const auto& [l, r] : j->on)
        for (const pl::ExprPtr* side : {&l, &r})
          if (const pl::Column* k = column_through_casts(**side); k && *k == *c) return false;
    }
    const std::vector<pl::PlanPtr> ins = below->inputs();
    below = ins.size() == 1 ? ins.front().get() : nullptr;
  }
  return true;
}

// Every comparison with the NULL literal, wherever it stands in the expression: a condition,
// a CASE, a select item, a call's argument. And NOT IN over a list that holds NULL or over a
// subquery whose column may be NULL, which no row passes once a NULL is there.
// A membership test and whether it stands negated: NOT IN, or IN under an odd number of NOTs
// (NOT (x IN (...)) is x NOT IN (...)). `x` is the node under the NOTs.
struct Membership {
  const pl::Expr* test = nullptr;
  bool negated = false;
};
Membership membership(const pl::Expr& e) {
  const pl::Expr* x = &e;
  bool flipped = false;
  while (const auto* n = x->as<pl::Not>()) {
    x = n->expr.get();
    flipped = !flipped;
  }
  if (const auto* i = x->as<pl::InList>()) return {x, i->negated != flipped};
  if (const auto* i = x->as<pl::InSubquery>()) return {x, i->negated != flipped};
  return {};
}

// `reading`: the node whose fields the expression reads, so that an aggregate's column shows as
// its call.
void scan_null_comparisons(const pl::Expr& e, const pl::LogicalPlan& reading, const schema::SchemaDefinition& schema,
                           Findings& out) {
  // The membership tests already judged under the NOTs above them.
  std::set<const pl::Expr*> judged;
  pl::visit(e, [&](const pl::Expr& x) {
    const Membership m = membership(x);
    if (m.test && !judged.insert(m.test).second) return pl::Recursion::Continue;
    if (const auto* b = x.as<pl::BinaryExpr>();
        b && (b->op == pl::Operator::Eq || b->op == pl::Operator::NotEq) &&
        (is_null_literal(*b->left) || is_null_literal(*b->right)))
      report_null_comparison(*b, reading, out);
    // x IN (NULL): every member is NULL, so no row passes, negated or not.
    if (const auto* i = m.test ? m.test->as<pl::InList>() : nullptr;
        i && !i->list.empty() && std::all_of(i->list.begin(), i->list.end(), [](const pl::ExprPtr& v) { return is_null_literal(*v); }))
      out.report(finding(RuleId::null_unsafe_comparison,
                         "IN a list of NULL only \u2014 this always evaluates to NULL/UNKNOWN",
                         "x IN (NULL) means x = NULL, which is NULL (not TRUE) for every x. The expression '" +
                             pl::sql_display(x, reading) + "' will never match any rows.",
                         pl::sql_display(*i->expr, reading) + (m.negated ? " IS NOT NULL" : " IS NULL")));
    else if (const auto* i = m.test ? m.test->as<pl::InList>() : nullptr; i && m.negated &&
        std::any_of(i->list.begin(), i->list.end(), [](const pl::ExprPtr& v) { return is_null_literal(*v); }))
      out.report(finding(RuleId::null_unsafe_comparison,
                         "NOT IN a list that holds NULL \u2014 no row can pass it",
                         "x NOT IN (a, NULL) means x <> a AND x <> NULL, and x <> NULL is NULL: the condition is "
                         "never TRUE. The expression '" + pl::sql_display(x, reading) + "' will never match any rows.",
                         "Remove NULL from the list."));
    if (const auto* i = m.test ? m.test->as<pl::InSubquery>() : nullptr;
        i && m.negated && !i->all && i->subquery.plan && may_yield_null(*i->subquery.plan, schema))
      out.report(finding(RuleId::null_unsafe_comparison,
                         "NOT IN over a subquery column that may be NULL \u2014 one NULL lets no row pass",
                         "When the subquery returns a NULL, x NOT IN (...) is NULL for every x that matches no "
                         "other value, so the condition is never TRUE and the query returns nothing. The expression '" +
                             pl::sql_display(*i->expr, reading) + " NOT IN (...)' depends on the subquery having no NULLs.",
                         "Use NOT EXISTS, or filter the subquery's column with IS NOT NULL."));
    // x > ALL (...) is never TRUE beside a NULL either: the NULL's comparison is unknown.
    // NOT (x > ALL (...)) is x <= ANY (...), which a NULL does not stop.
    if (const auto* i = m.test ? m.test->as<pl::InSubquery>() : nullptr; i && i->all && !m.negated && i->subquery.plan &&
                                              may_yield_null(*i->subquery.plan, schema)) {
      const std::string op = std::string(pl::operator_text(i->op)) + " ALL";
      out.report(finding(RuleId::null_unsafe_comparison,
                         op + " over a subquery column that may be NULL \u2014 one NULL lets no row pass",
                         "When the subquery returns a NULL, x " + op + " (...) is FALSE or NULL for every x, so the "
                         "condition is never TRUE. The expression '" + pl::sql_display(*i->expr, reading) + " " + op +
                             " (...)' depends on the subquery having no NULLs.",
                         "Filter the subquery's column with IS NOT NULL."));
    }
    return pl::Recursion::Continue;
  });
}

// The sides an outer join fills with NULL where a row has no partner (the right of a LEFT JOIN,
// the left of a RIGHT JOIN, both of a FULL JOIN), among the joins right under a filter: inner
// joins are walked through, since their rows keep the NULLs of an outer join below them.
void null_filled_sides(const pl::LogicalPlan& n, std::vector<const pl::LogicalPlan*>& out) {
  const auto* j = n.as<pl::plan::Join>();
  if (!j || !j->left || !j->right) return;
  const bool left = j->join_type == pl::JoinType::Right || j->join_type == pl::JoinType::Full;
  const bool right = j->join_type == pl::JoinType::Left || j->join_type == pl::JoinType::Full;
  if (j->join_type != pl::JoinType::Inner && !left && !right) return;
  if (left) out.push_back(j->left.get());
  if (right) out.push_back(j->right.get());
  grow([&] {
    null_filled_sides(*j->left, out);
    null_filled_sides(*j->right, out);
  });
}

// A WHERE condition that no row passes while a NULL-filled side's columns are NULL keeps only
// the rows that found a partner: the outer join is an inner join, and the rows it was written to
// keep (a customer without orders) are gone from the result.
void scan_outer_join_undone(const pl::Expr& predicate, std::string_view clause,
                            const std::vector<const pl::LogicalPlan*>& sides, Findings& out) {
  for (const pl::LogicalPlan* side : sides) {
    const pl::PlanSchema& filled = side->schema();
    const auto on_side = [&](const pl::Column& c) {
      for (const pl::QualifiedField& x : filled.fields())
        if (x.qualifier == c.relation && x.field.name() == c.name) return true;
      return false;
    };
    if (!pl::rejects_nulls(predicate, on_side)) continue;
    const std::string by(clause);
    std::string title = by;
    title[0] = base::ascii_upper(title[0]);
    out.report(finding(RuleId::null_unsafe_comparison,
                       title + " rejects the NULL rows of an outer join \u2014 the outer join acts as an inner join",
                       "The outer join keeps each row without a partner, with NULL in the other side's columns; the "
                       "condition '" + pl::sql_display(predicate) + "' is never TRUE on those NULLs, so " + by +
                           " removes exactly the rows the outer join was written to keep.",
                       "Move the condition on the outer-joined table into the ON clause, or write an inner join."));
    return;
  }
}

// The column a WHERE conjunct excludes values of, when it keeps no row with that column NULL:
// x <> 'a', NOT (x = 'a'), x NOT IN ('a', 'b'), with x a plain column and the rest literals.
const pl::Column* excluded_column(const pl::Expr& term) {
  const pl::Expr* t = &term;
  bool negated = false;
  if (const auto* n = t->as<pl::Not>()) {
    t = n->expr.get();
    negated = true;
  }
  if (const auto* b = t->as<pl::BinaryExpr>(); b && b->op == (negated ? pl::Operator::Eq : pl::Operator::NotEq)) {
    const pl::Column* l = column_through_casts(*b->left);
    const pl::Column* r = column_through_casts(*b->right);
    const bool lit_l = strip_casts(*b->left).is<pl::Literal>(), lit_r = strip_casts(*b->right).is<pl::Literal>();
    if (l && lit_r && !is_null_literal(strip_casts(*b->right))) return l;
    if (r && lit_l && !is_null_literal(strip_casts(*b->left))) return r;
    return nullptr;
  }
  // x NOT IN (SELECT ...) is unknown for a NULL x whenever the subquery has rows.
  if (const auto* i = t->as<pl::InSubquery>(); i && i->is_in() && i->negated != negated && i->expr)
    return column_through_casts(*i->expr);
  if (const auto* i = t->as<pl::InList>(); i && i->negated != negated && i->expr) {
    const bool literals = std::all_of(i->list.begin(), i->list.end(), [](const pl::ExprPtr& m) {
      const pl::Expr& x = strip_casts(*m);
      return x.is<pl::Literal>() && !is_null_literal(x);
    });
    return literals ? column_through_casts(*i->expr) : nullptr;
  }
  return nullptr;
}

// `x <> 'a'` reads as "every row but the a's", yet it drops the rows where x is NULL too. Said
// (as a note, not a fault: the query may mean it) for a column that can be NULL, where no other
// condition of the filter drops those rows anyway and no outer join made the NULLs.
void scan_excluding_comparisons(const pl::plan::Filter& f, const std::vector<const pl::LogicalPlan*>& filled,
                                const schema::SchemaDefinition& schema, Findings& out) {
  const std::vector<pl::ExprPtr> terms = pl::split_conjunction(f.predicate);
  const pl::PlanSchema& in = f.input->schema();
  for (std::size_t i = 0; i < terms.size(); ++i) {
    const pl::Column* c = excluded_column(*terms[i]);
    if (!c) continue;
    const auto at = in.find(c->relation, c->name);
    if (!at || !in.at(*at).field.is_nullable() || in_primary_key(*c, *f.input, schema)) continue;
    const auto is_c = [&](const pl::Column& x) { return x == *c; };
    if (std::any_of(filled.begin(), filled.end(), [&](const pl::LogicalPlan* side) { return outputs_column(*side, *c); }))
      continue;
    bool dropped_anyway = false;
    for (std::size_t j = 0; j < terms.size() && !dropped_anyway; ++j)
      dropped_anyway = j != i && pl::rejects_nulls(*terms[j], is_c);
    if (dropped_anyway) continue;
    const std::string name = column_name_text(*c);
    SemanticFinding found = finding(
        RuleId::null_unsafe_comparison, "The condition excluding values of " + name + " also drops the rows where it is NULL",
        "A comparison with NULL is unknown, and WHERE keeps only the rows where the condition is TRUE: the rows "
        "where " + name + " is NULL fail both the condition and its opposite. If 'every other row' should include "
        "them, they are missing from the result and from its totals.",
        "To keep them, add OR " + name + " IS NULL to the condition; to drop them on purpose, add AND " + name +
            " IS NOT NULL");
    found.severity = Severity::Info;
    found.confidence = 0.4;
    out.report(std::move(found));
  }
}

bool is_cast(const pl::Expr& e) { return e.is<pl::Cast>() || e.is<pl::TryCast>(); }

// The type a column had before the casts around it.
std::optional<pl::DataType> source_type(const pl::Expr& e, const pl::PlanSchema& schema) {
  const pl::Column* c = column_through_casts(e);
  if (!c) return std::nullopt;
  const auto i = schema.find(c->relation, c->name);
  if (!i) return std::nullopt;
  return schema.at(*i).field.data_type();
}

// A number column widened to meet a number literal is the planner typing the literal, as
// every engine does: no value changes. A cast across kinds (text to a number) is reported.
bool widens_a_number(const pl::Expr& cast, const pl::Expr& literal, const pl::PlanSchema& schema) {
  const auto* lit = literal.as<pl::Literal>();
  const auto from = source_type(cast, schema);
  if (!lit || !from) return false;
  const pl::DataType lt = lit->value.data_type();
  return from->is_numeric() && (lt.is_numeric() || lt.is_null());
}

bool is_text(const pl::DataType& t) { return t.family() == pl::TypeFamily::String; }

// A column read as a value of another kind: text as a number or a date, or the reverse, as the
// dialects that convert do (MariaDB compares 'abc' = 0 as true). A number widened to another
// number is no such change.
bool crosses_kinds(const pl::Expr& e, const pl::PlanSchema& schema) {
  const auto* c = e.as<pl::Cast>();
  const auto from = c ? source_type(e, schema) : std::nullopt;
  if (!c || !from || from->is_null() || c->type.is_null()) return false;
  return is_text(*from) != is_text(c->type);
}

void report_coercion(const pl::Expr& l, const pl::Expr& r, const pl::LogicalPlan& reading, Findings& out) {
  out.report(finding(RuleId::implicit_type_coercion,
                     "Implicit type coercion between " + pl::sql_display(l, reading) + " and " + pl::sql_display(r, reading),
                     "The database will implicitly cast one value to match the other's type. While this usually "
                     "works, it can cause unexpected behavior with edge cases (e.g., string '123abc' cast to "
                     "integer).",
                     "Add an explicit CAST to make the type conversion clear."));
}

// `across`: where the dialect computes on text as on the number it reads as (MariaDB reads
// 'open' = 0 as true), a column read as another kind is reported beside any value, not only
// beside a literal.
void check_coercion_pair(const pl::Expr& l, const pl::Expr& r, const pl::LogicalPlan& reading, bool across,
                         Findings& out) {
  const pl::PlanSchema& schema = reading.schema();
  if (!is_cast(l) && !is_cast(r)) return;
  if (across && (crosses_kinds(l, schema) || crosses_kinds(r, schema)) && !l.is<pl::Literal>() && !r.is<pl::Literal>())
    return report_coercion(l, r, reading, out);
  const bool reported = (l.is<pl::Literal>() && column_through_casts(r)) || (r.is<pl::Literal>() && column_through_casts(l));
  if (!reported) return;
  if (is_cast(l) ? widens_a_number(l, r, schema) : widens_a_number(r, l, schema)) return;
  report_coercion(l, r, reading, out);
}

void scan_coercion_pairs(const pl::Expr& e, const pl::LogicalPlan& reading, bool across, Findings& out) {
  const pl::PlanSchema& schema = reading.schema();
  const pl::Expr* x = &e;
  while (const auto* b = x->as<pl::BinaryExpr>()) {
    check_coercion_pair(*b->left, *b->right, reading, across, out);
    grow([&] { scan_coercion_pairs(*b->left, reading, across, out); });
    x = b->right.get();
  }
  // A text column IN a list of numbers (or the reverse) is read as the list's kind.
  if (const auto* in = x->as<pl::InList>();
      across && in && in->expr && crosses_kinds(*in->expr, schema) && !in->list.empty())
    report_coercion(*in->expr, *in->list.front(), reading, out);
}

}  // namespace

// A DISTINCT over the columns of a table that its joins repeat (a parent joined to its
// children) is what removes the repeats: the rows differ without it.
bool distinct_is_needed(const pl::plan::Distinct& d, const Context& cx) {
  const auto* p = d.input->as<pl::plan::Projection>();
  if (!p) return false;
  // A window passes each joined row on, with a value computed over its partition: the value
  // reads what its call and its partitions read.
  std::map<std::string, const pl::Expr*, std::less<>> windowed;
  const pl::LogicalPlan* below = p->input.get();
  while (const auto* w = below->as<pl::plan::Window>()) {
    for (const pl::ExprPtr& e : w->window_exprs)
      if (auto name = pl::schema_name(*e)) windowed.emplace(std::move(*name), e.get());
    below = w->input.get();
  }
  const JoinFanout fanout(*below, cx);
  if (fanout.size() < 2) return false;
  std::set<std::size_t> read;
  for (const pl::ExprPtr& e : p->exprs) {
    if (e->is<pl::Wildcard>()) return false;
    for (std::size_t r : fanout.relations_read(*e)) read.insert(r);
    for (const pl::Column& c : pl::expr_columns(*e))
      if (const auto w = c.relation ? windowed.end() : windowed.find(c.name); w != windowed.end())
        for (std::size_t r : fanout.relations_read(*w->second)) read.insert(r);
  }
  if (std::any_of(read.begin(), read.end(), [&](std::size_t r) { return fanout.repeats(r).has_value(); })) return true;
  // Rows of a table alike in every compared column repeat without any join: the DISTINCT
  // removes them unless it compares a key of each table it reads.
  return std::any_of(read.begin(), read.end(), [&](std::size_t r) {
    std::vector<std::string> compared;
    for (const pl::ExprPtr& e : p->exprs) {
      const auto* a = e->as<pl::Alias>();
      if (const auto* c = (a ? *a->expr : *e).as<pl::Column>(); c && fanout.relation_of(*c) == r) compared.push_back(c->name);
    }
    return !fanout.keyed(r, compared);
  });
}

namespace {

// The window functions that tell apart rows a DISTINCT would take as alike: a row's number
// sets every row apart; a rank, rows of the partition whose ordering keys differ.
struct RowTelling {
  std::string_view name;
  bool by_ordering;  // only rows whose ordering keys differ
};
constexpr RowTelling kRowTelling[] = {
    {"row_number", false}, {"ntile", false}, {"rank", true}, {"dense_rank", true}, {"percent_rank", true},
    {"cume_dist", true},
};

// Such a window function among the columns a DISTINCT compares, over partitions whose keys it
// compares too (and, for a rank, ordered by a key it does not compare): rows alike in every
// other column then differ in it, and the DISTINCT keeps the repeats it was written to remove.
const pl::WindowFunction* numbered_rows(const pl::plan::Distinct& d, const pl::Expr*& shown) {
  const auto* p = d.input->as<pl::plan::Projection>();
  if (!p) return nullptr;
  std::map<std::string, const pl::Expr*, std::less<>> windowed;
  for (const pl::LogicalPlan* below = p->input.get(); below;) {
    const auto* w = below->as<pl::plan::Window>();
    if (!w) break;
    for (const pl::ExprPtr& e : w->window_exprs)
      if (auto name = pl::schema_name(*e)) windowed.emplace(std::move(*name), e.get());
    below = w->input.get();
  }
  const auto compared = [&](const pl::Expr& key) {
    return std::any_of(p->exprs.begin(), p->exprs.end(), [&](const pl::ExprPtr& x) {
      const auto* a = x->as<pl::Alias>();
      return pl::equal(a ? *a->expr : *x, key);
    });
  };
  for (const pl::ExprPtr& x : p->exprs) {
    const auto* a = x->as<pl::Alias>();
    const auto* c = (a ? *a->expr : *x).as<pl::Column>();
    const auto at = c && !c->relation ? windowed.find(c->name) : windowed.end();
    const auto* wf = at == windowed.end() ? nullptr : at->second->as<pl::WindowFunction>();
    if (!wf) continue;
    const std::string name = base::ascii_lower(wf->fun.name());
    const auto* telling = std::find_if(std::begin(kRowTelling), std::end(kRowTelling),
                                       [&](const RowTelling& t) { return t.name == name; });
    if (telling == std::end(kRowTelling)) continue;
    if (!std::all_of(wf->partition_by.begin(), wf->partition_by.end(), [&](const pl::ExprPtr& k) { return compared(*k); }))
      continue;
    if (telling->by_ordering &&
        std::all_of(wf->order_by.begin(), wf->order_by.end(), [&](const pl::SortExpr& k) { return compared(*k.expr); }))
      continue;
    shown = at->second;
    return wf;
  }
  return nullptr;
}

}  // namespace

void run_unnecessary_distinct(const Context& cx, Findings& out) {
  each_node(cx.plan, [&](const pl::LogicalPlan& n) {
    const auto* d = n.as<pl::plan::Distinct>();
    const pl::Expr* numbered = nullptr;
    if (d && d->input)
      if (const pl::WindowFunction* wf = numbered_rows(*d, numbered)) {
        const std::string call = base::ascii_upper(wf->fun.name()) + "()";
        out.report(finding(RuleId::unnecessary_distinct, "DISTINCT beside " + call + " keeps repeated rows",
                           call + " tells apart rows alike in the other columns, so rows of '" +
                               pl::sql_display(*numbered, *d->input) + "' differ and DISTINCT keeps every "
                               "repeat of the other columns.",
                           "Take the DISTINCT rows in a derived table first, then number or rank them; or leave " +
                               call + " out of the DISTINCT."));
        return;
      }
    if (!d || !d->input || !has_join_node(*d->input)) return;
    if (distinct_is_needed(*d, cx)) return;
    out.report(finding(RuleId::unnecessary_distinct, "DISTINCT after JOIN may mask duplicate rows from an incorrect join",
                       "Using DISTINCT to remove duplicates after a JOIN often indicates the JOIN is producing "
                       "unintended duplicate rows. Instead of hiding the problem with DISTINCT, fix the JOIN "
                       "condition or use a more specific join type.",
                       "Review the JOIN condition \u2014 the duplicates likely come from a missing or incorrect ON "
                       "clause."));
  });
}

void run_null_unsafe_comparison(const Context& cx, Findings& out) {
  // Every expression of every node: WHERE and HAVING, ON, the select list, CASE, ORDER BY.
  each_node(cx.plan, [&](const pl::LogicalPlan& n) {
    const std::vector<pl::PlanPtr> ins = n.inputs();
    const pl::LogicalPlan& reading = ins.size() == 1 ? *ins.front() : n;
    for (const pl::ExprPtr& e : n.expressions()) scan_null_comparisons(*e, reading, cx.schema, out);
    if (const auto* f = n.as<pl::plan::Filter>(); f && f->input && f->predicate) {
      std::vector<const pl::LogicalPlan*> filled;
      null_filled_sides(*f->input, filled);
      scan_outer_join_undone(*f->predicate, "WHERE", filled, out);
      scan_excluding_comparisons(*f, filled, cx.schema, out);
    }
    // An inner join over an outer join keeps only the rows its condition passes: a condition
    // on the NULL-filled side drops the rows that side was filled for.
    if (const auto* j = n.as<pl::plan::Join>(); j && j->join_type == pl::JoinType::Inner && j->left && j->right) {
      std::vector<pl::ExprPtr> terms;
      for (const auto& [l, r] : j->on) terms.push_back(pl::binary(l, pl::Operator::Eq, r));
      if (j->filter) terms.push_back(j->filter);
      if (terms.empty()) return;
      const pl::ExprPtr condition = pl::conjunction(terms);
      std::vector<const pl::LogicalPlan*> filled;
      null_filled_sides(*j->left, filled);
      null_filled_sides(*j->right, filled);
      scan_outer_join_undone(*condition, "the ON of a later inner join", filled, out);
    }
  });
}

void run_implicit_type_coercion(const Context& cx, Findings& out) {
  const bool across = validate::binding_options(cx.schema.dialect).text_arithmetic;
  each_node(cx.plan, [&](const pl::LogicalPlan& n) {
    if (const auto* j = n.as<pl::plan::Join>())
      for (const auto& [l, r] : j->on) check_coercion_pair(*l, *r, n, across, out);
    if (const auto* f = n.as<pl::plan::Filter>()) scan_coercion_pairs(*f->predicate, *f->input, across, out);
  });
}

}  // namespace quorlane::rules::semantic
