// The rules about FROM lists and joins: L004, L012, L018, L020, L024, L037, L050, L051, L052.
#include <algorithm>
#include <charconv>
#include <set>
#include <string>
#include <system_error>

#include "engine/rules/lint/rule_checks.hpp"
#include "engine/rules/lint/toolkit.hpp"
#include "engine/text/function_classes.hpp"
#include "sql/stack.hpp"

namespace quorlane::rules::lint {
namespace {

// A FROM item other than a LATERAL derived table or LATERAL function call.
std::size_t counted_from_items(const g::Select& s) {
  std::size_t n = 0;
  for (const g::TableWithJoins& item : s.from) {
    if (const auto* d = item.relation.as<g::DerivedTable>(); d && d->lateral) continue;
    if (const auto* f = item.relation.as<g::FunctionFactor>(); f && f->lateral) continue;
    ++n;
  }
  return n;
}

// The query of each CTE first (recursively), then f on the body when it is a plain SELECT.
template <class F>
void walk_query_selects(const g::Query& q, F&& f) {
  if (q.with)
    for (const g::Cte& c : q.with->ctes)
      if (c.query) vernatic::maybe_grow([&] { walk_query_selects(*c.query, f); });
  if (const g::Select* s = plain_select(q)) f(*s);
}

// The (left, right) operands of every "=" reachable through AND, OR and parentheses.
void join_equalities(const g::Expr& e, std::vector<std::pair<const g::Expr*, const g::Expr*>>& out) {
  vernatic::maybe_grow([&] {
    if (const auto* n = e.as<g::Nested>()) {
      if (n->expr) join_equalities(*n->expr, out);
    } else if (const auto* b = e.as<g::BinaryOp>(); b && b->left && b->right) {
      if (b->op == g::BinaryOperator::And || b->op == g::BinaryOperator::Or) {
        join_equalities(*b->left, out);
        join_equalities(*b->right, out);
      } else if (b->op == g::BinaryOperator::Eq) {
        out.emplace_back(b->left.get(), b->right.get());
      }
    }
  });
}

bool is_range_comparison(g::BinaryOperator op) {
  using B = g::BinaryOperator;
  return op == B::Lt || op == B::Gt || op == B::LtEq || op == B::GtEq;
}

bool is_non_equi_condition(const g::Expr& e) {
  return vernatic::maybe_grow([&] {
    if (const auto* n = e.as<g::Nested>()) return n->expr && is_non_equi_condition(*n->expr);
    if (const auto* l = e.as<g::Like>())
      return (l->kind == g::LikeKind::Like || l->kind == g::LikeKind::ILike) && l->expr && is_column(*l->expr);
    const auto* b = e.as<g::BinaryOp>();
    if (!b || !b->left || !b->right) return false;
    if (is_range_comparison(b->op) && is_column(*b->left) && is_column(*b->right)) return true;
    return is_non_equi_condition(*b->left) || is_non_equi_condition(*b->right);
  });
}

bool contains_or(const g::Expr& e) {
  return vernatic::maybe_grow([&] {
    if (const auto* n = e.as<g::Nested>()) return n->expr && contains_or(*n->expr);
    const auto* b = e.as<g::BinaryOp>();
    if (!b || !b->left || !b->right) return false;
    if (b->op == g::BinaryOperator::Or) return true;
    return contains_or(*b->left) || contains_or(*b->right);
  });
}

// ---- L052: a constant ON

// A relation computed for each row before it (a LATERAL query or call, an UNNEST of that row's
// values): a constant ON is how such a join is written, and its rows are no cartesian product.
bool read_per_row(const g::TableFactor& f) {
  if (const auto* d = f.as<g::DerivedTable>()) return d->lateral;
  if (f.as<g::FunctionFactor>()) return true;
  if (const auto* u = f.as<g::UnnestFactor>()) {
    std::vector<const g::Expr*> parts;
    for (const g::Expr& a : u->arrays) collect_subexpressions(a, parts);
    return std::any_of(parts.begin(), parts.end(), [](const g::Expr* e) { return is_column(*e); });
  }
  return false;
}

bool checked_for_condition(g::JoinOperator op) {
  using J = g::JoinOperator;
  switch (op) {
    case J::Join: case J::Inner: case J::Left: case J::LeftOuter: case J::Right: case J::RightOuter:
    case J::Full: case J::FullOuter:
      return true;
    default:
      return false;
  }
}

// ---- L037: aggregates a join can inflate

// A DISTINCT aggregate reads each value once, however many times a join repeats its row.
bool is_fan_out_call(const g::FunctionCall& f) {
  if (f.args.kind == g::FunctionArguments::Kind::List && f.args.list.duplicate == g::DuplicateTreatment::Distinct)
    return false;
  return text::aggregates_for(text::AggregateReader::Inflate, function_name(f));
}

bool holds(const std::vector<std::string>& names, std::string_view name) {
  for (const std::string& n : names)
    if (n == name) return true;
  return false;
}

bool exposed_to(const g::FunctionCall& f, const std::vector<std::string>& names) {
  if (f.args.kind != g::FunctionArguments::Kind::List || f.args.list.args.empty()) return true;
  for (const g::FunctionArg& a : f.args.list.args) {
    if (a.kind != g::FunctionArg::Kind::Unnamed || a.arg.kind != g::FunctionArgExpr::Kind::Expr || !a.arg.expr)
      return true;
    auto ref = column_ref(*a.arg.expr);
    if (!ref || !ref->qualifier || !holds(names, *ref->qualifier)) return true;
  }
  return false;
}

// A count of rows, of nothing of any table: COUNT(*), COUNT(1).
bool counts_rows(const g::FunctionCall& f) {
  if (function_name(f) != "count" || f.args.kind != g::FunctionArguments::Kind::List) return false;
  const auto& args = f.args.list.args;
  if (args.empty()) return true;
  if (args.size() != 1 || args[0].kind != g::FunctionArg::Kind::Unnamed) return false;
  const g::FunctionArgExpr& a = args[0].arg;
  return a.kind == g::FunctionArgExpr::Kind::Wildcard || (a.kind == g::FunctionArgExpr::Kind::Expr && a.expr && a.expr->as<g::Value>());
}

// Searches as the fan-out test does; `counts` decides a fan-out call and its arguments are not
// searched further.
template <class Counts>
bool search_aggregates(const g::Expr& e, const Counts& counts) {
  return vernatic::maybe_grow([&] {
    auto sub = [&](const g::Own<g::Expr>& x) { return x && search_aggregates(*x, counts); };
    if (const auto* f = e.as<g::FunctionCall>()) {
      if (is_fan_out_call(*f)) return counts(*f);
      bool found = false;
      for_each_plain_arg(*f, [&](const g::Expr& a) { found = found || search_aggregates(a, counts); });
      return found;
    }
    if (const auto* b = e.as<g::BinaryOp>()) return sub(b->left) || sub(b->right);
    if (const auto* u = e.as<g::UnaryOp>()) return sub(u->expr);
    if (const auto* n = e.as<g::Nested>()) return sub(n->expr);
    if (const auto* c = e.as<g::Cast>()) return sub(c->expr);
    if (const auto* c = e.as<g::Case>()) {
      for (const g::CaseWhen& w : c->whens)
        if (sub(w.result) || sub(w.condition)) return true;
      return sub(c->else_result);
    }
    return false;
  });
}

bool has_fan_out_aggregate(const g::Expr& e) {
  return search_aggregates(e, [](const g::FunctionCall&) { return true; });
}

template <class F>
bool any_item(const g::Select& s, F&& f) {
  for (const g::SelectItem& item : s.projection)
    if ((item.kind == g::SelectItem::Kind::Expr || item.kind == g::SelectItem::Kind::ExprWithAlias) && f(item.expr))
      return true;
  return false;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += ", ";
    out += parts[i];
  }
  return out;
}

// The JOIN keyword of a join stands before its relation's name, or before its condition.
Near join_near(const g::Join& j, Near otherwise) {
  if (const g::NamedTable* t = named_table(j.relation)) return near(t->name, true);
  if (j.constraint.kind == g::JoinConstraint::Kind::On) return near(j.constraint.on, true);
  return otherwise;
}
Near join_near(const g::Select& s, const g::Join& j) { return join_near(j, near(s)); }

// f(from list, where a finding on it stands without a better place) for every list of joined
// relations of the text: each SELECT scope's FROM, an UPDATE's target with its joins and its FROM
// (MariaDB's `UPDATE t JOIN p ON ...`, `UPDATE t ... FROM a JOIN b ON ...`), a DELETE's FROM and
// USING lists.
template <class F>
void for_each_join_list(const LintInput& in, F&& f) {
  for (const g::Statement& st : in.statements()) {
    if (const g::Query* q = as_query(st)) {
      walk_query_selects(*q, [&](const g::Select& s) { f(s.from, near(s)); });
    } else if (const auto* u = st.as<g::Update>()) {
      f(std::span<const g::TableWithJoins>(&u->table, 1), Near{});
      if (u->from) f(std::span<const g::TableWithJoins>(u->from->tables), Near{});
    } else if (const auto* d = st.as<g::Delete>()) {
      f(std::span<const g::TableWithJoins>(d->from), Near{});
      f(std::span<const g::TableWithJoins>(d->using_), Near{});
    }
  }
}

// The FROM keyword of a SELECT stands before its first relation's name.
Near from_near(const g::Select& s) {
  const g::NamedTable* t = s.from.empty() ? nullptr : named_table(s.from[0].relation);
  return t ? near(t->name, true) : near(s);
}

}  // namespace

void check_cartesian_product(const LintInput& in, Report& out) {
  for_each_query(in, [&](const g::Query& q) {
    const g::Select* s = plain_select(q);
    if (!s) return;
    if (counted_from_items(*s) > 1 && !s->selection)
      out.add("Multiple tables in FROM without WHERE may produce a cartesian product",
              "Add a WHERE or JOIN condition to relate the tables", "FROM", from_near(*s));
    for (const g::TableWithJoins& item : s->from)
      for (const g::Join& j : item.joins) {
        if (!is_joining_kind(j.op) || j.constraint.kind != g::JoinConstraint::Kind::None) continue;
        const g::NamedTable* t = named_table(j.relation);
        out.add("JOIN with " + (t ? display_name(t->name) : std::string("?")) +
                    " has no ON condition — creates cartesian product",
                "Add an ON clause to specify the join condition", "JOIN", join_near(*s, j));
      }
  });
}

void check_implicit_cross_join(const LintInput& in, Report& out) {
  for_each_query(in, [&](const g::Query& q) {
    const g::Select* s = plain_select(q);
    if (!s || counted_from_items(*s) < 2) return;
    std::vector<std::string> names;
    for (const g::TableWithJoins& item : s->from)
      if (const g::NamedTable* t = named_table(item.relation)) names.push_back(display_name(t->name));
    out.add("Implicit cross join — comma-separated tables: " + joined(names),
            "Use explicit JOIN syntax instead of comma-separated tables", "FROM", from_near(*s));
  });
}

void check_missing_table_alias(const LintInput& in, Report& out) {
  for_each_query(in, [&](const g::Query& q) {
    const g::Select* s = plain_select(q);
    if (!s) return;
    std::set<std::string> ctes;
    if (q.with)
      for (const g::Cte& c : q.with->ctes) ctes.insert(lower(c.alias.value));
    std::size_t relations = 0;
    std::vector<std::string> unaliased;
    for_each_relation(s->from, [&](const g::TableFactor& rel, const g::Join*) {
      ++relations;
      const g::NamedTable* t = named_table(rel);
      if (!t || t->alias) return;
      std::string name = display_name(t->name);
      if (!ctes.count(lower(name))) unaliased.push_back(std::move(name));
    });
    if (relations > 1 && !unaliased.empty())
      out.add("Multi-table query without aliases for: " + joined(unaliased),
              "Add short aliases to tables for readability (e.g., users AS u)", "FROM", from_near(*s));
  });
}

void check_non_equi_join(const LintInput& in, Report& out) {
  for_each_query(in, [&](const g::Query& q) {
    const g::Select* s = plain_select(q);
    if (!s) return;
    for (const g::TableWithJoins& item : s->from)
      for (const g::Join& j : item.joins)
        if (const g::Expr* on = joining_on(j); on && is_non_equi_condition(*on))
          out.add("Non-equi join condition detected — may produce large result sets",
                  "Verify that a non-equality join (>, <, LIKE, etc.) is intentional", "ON", near(*on, true));
  });
}

void check_or_in_join(const LintInput& in, Report& out) {
  for_each_query(in, [&](const g::Query& q) {
    const g::Select* s = plain_select(q);
    if (!s) return;
    for (const g::TableWithJoins& item : s->from)
      for (const g::Join& j : item.joins)
        if (const g::Expr* on = joining_on(j); on && contains_or(*on))
          out.add("OR condition in JOIN ON clause — may cause cartesian-like behavior",
                  // In WHERE the condition would drop the unmatched rows an outer join keeps.
                  is_left_or_right(j.op) || is_full_outer(j.op)
                      ? "Consider splitting into separate JOINs, one per condition"
                      : "Consider splitting into separate JOINs or moving the OR to a WHERE clause",
                  "OR", near(*on));
  });
}

void check_cast_in_join_key(const LintInput& in, Report& out) {
  // One finding for the text, placed at the first join that casts a key.
  bool reported = false;
  for_each_join_list(in, [&](std::span<const g::TableWithJoins> from, Near otherwise) {
    for (const g::TableWithJoins& item : from)
      for (const g::Join& j : item.joins) {
        const g::Expr* on = joining_on(j);
        if (!on || reported) continue;
        std::vector<std::pair<const g::Expr*, const g::Expr*>> pairs;
        join_equalities(*on, pairs);
        if (std::none_of(pairs.begin(), pairs.end(), [](const auto& p) { return is_cast(*p.first) || is_cast(*p.second); }))
          continue;
        out.add("A CAST on a JOIN key hides type mismatches (precision/charset/timezone → silent non-matches), "
                "and defeats partition/zone-map pruning. Align the column types upstream and join on the raw "
                "columns.",
                "Cast the column in its source model so both sides share a type, then join without a cast.",
                "join", join_near(j, otherwise));
        reported = true;
      }
  });
}

void check_full_outer_join(const LintInput& in, Report& out) {
  for_each_query(in, [&](const g::Query& q) {
    walk_query_selects(q, [&](const g::Select& s) {
      for (const g::TableWithJoins& item : s.from)
        for (const g::Join& j : item.joins)
          if (is_full_outer(j.op))
            out.add("FULL OUTER JOIN keeps unmatched rows from BOTH sides (NULL-padded). It's expensive and "
                    "frequently accidental — confirm you need both-sided unmatched rows, not an INNER/LEFT join.",
                    "If you only need unmatched rows from one side, use LEFT JOIN; if it's a reconciliation, "
                    "document it.",
                    "full", join_near(s, j));
    });
  });
}

// Whether a FROM item gives one row at most: a derived table that aggregates its rows into one (no
// grouping) or selects from nothing. Joined to it without a condition, no row is repeated.
bool at_most_one_row(const g::TableFactor& rel) {
  const auto* d = rel.as<g::DerivedTable>();
  const g::Select* s = d && d->subquery ? plain_select(*d->subquery) : nullptr;
  if (!s) return false;
  if (s->from.empty()) return true;
  const bool grouped =
      s->group_by && (s->group_by->all || !s->group_by->exprs.empty() || s->group_by->grouping_sets);
  return !grouped && any_item(*s, [](const g::Expr& e) {
           const auto* f = strip_parens(e).as<g::FunctionCall>();
           return f && text::aggregates_for(text::AggregateReader::Item, function_name(*f));
         });
}

void check_join_without_condition(const LintInput& in, Report& out) {
  for_each_query(in, [&](const g::Query& q) {
    walk_query_selects(q, [&](const g::Select& s) {
      for (const g::TableWithJoins& item : s.from)
        for (const g::Join& j : item.joins) {
          if (!checked_for_condition(j.op) || read_per_row(j.relation) || at_most_one_row(j.relation) ||
              (item.joins.size() == 1 && at_most_one_row(item.relation)))
            continue;
          const auto kind = j.constraint.kind;
          const bool report = kind == g::JoinConstraint::Kind::None ||
                              (kind == g::JoinConstraint::Kind::On && is_constant_condition(j.constraint.on));
          if (!report) continue;
          // An outer join keeps its preserved side's rows when the other side is empty, which a CROSS JOIN
          // would drop: its intended form stays as written.
          const bool outer = is_left_or_right(j.op) || is_full_outer(j.op);
          out.add("A JOIN has no real condition (no ON, or ON a constant like `1=1`/`true`), so it produces a "
                  "CARTESIAN PRODUCT — every left row × every right row. Row counts explode (and any downstream "
                  "aggregate is wrong).",
                  outer ? "Add a real ON predicate joining the keys. If every row of the preserved side is meant to "
                          "meet every row of the other, keep the outer join ON TRUE: a CROSS JOIN would drop the "
                          "preserved rows whenever the other side is empty."
                        : "Add a real ON predicate joining the keys, or use CROSS JOIN explicitly if a cartesian "
                          "product is intended.",
                  "join", join_near(s, j));
        }
    });
  });
}

void check_join_fan_out(const LintInput& in, Report& out) {
  for_each_query(in, [&](const g::Query& q) {
    walk_query_selects(q, [&](const g::Select& s) {
      if (!any_item(s, [](const g::Expr& e) { return has_fan_out_aggregate(e); })) return;
      // Each join of the FROM list: the names its relation answers to, the names its ON reads, and,
      // for a table joined on columns that do not cover its primary key, what the finding says.
      struct Joined {
        std::vector<std::string> names, reads;
        std::optional<std::pair<std::string, std::string>> fan_out;  // its message and suggestion
        const g::Join* join = nullptr;
      };
      std::vector<Joined> joins;
      for (const g::TableWithJoins& item : s.from)
        for (const g::Join& j : item.joins) {
          Joined x;
          x.join = &j;
          const g::NamedTable* t = named_table(j.relation);
          const auto* d = j.relation.as<g::DerivedTable>();
          if (t && t->alias) x.names.push_back(lower(t->alias->name.value));
          if (t) x.names.push_back(name_tail(t->name));
          if (d && d->alias) x.names.push_back(lower(d->alias->name.value));
          std::vector<std::pair<const g::Expr*, const g::Expr*>> pairs;
          if (j.constraint.kind == g::JoinConstraint::Kind::On) join_equalities(j.constraint.on, pairs);
          std::vector<std::string> keys;
          for (const auto& [l, r] : pairs)
            for (const g::Expr* side : {l, r})
              if (auto ref = column_ref(*side); ref && ref->qualifier) {
                if (holds(x.names, *ref->qualifier))
                  keys.push_back(ref->column);
                else
                  x.reads.push_back(*ref->qualifier);
              }
          using J = g::JoinOperator;
          const schema::TableDef* table = t ? in.schema_table(name_text(t->name)) : nullptr;
          if ((j.op == J::Join || j.op == J::Inner || j.op == J::Left || j.op == J::LeftOuter) &&
              j.constraint.kind == g::JoinConstraint::Kind::On && table && table->primary_key &&
              !table->primary_key->empty() && !keys.empty()) {
            std::vector<std::string> pk;
            bool covered = true;
            for (const std::string& c : *table->primary_key) {
              pk.push_back(lower(c));
              covered = covered && holds(keys, pk.back());
            }
            if (!covered)
              x.fan_out = std::pair{
                  "Join to `" + display_name(t->name) + "` on [" + joined(keys) +
                      "] can fan out: those columns don't cover its primary key [" + joined(pk) +
                      "], so multiple rows can match per row and the SUM/AVG/COUNT in this SELECT is inflated N×.",
                  std::string("Join on the full primary key, pre-aggregate/deduplicate the joined table to one row "
                              "per key before joining, or move the aggregate so it isn't computed over the "
                              "fanned-out rows.")};
          }
          joins.push_back(std::move(x));
        }
      // The names of the k-th join's relation and of every relation joined after it through it: each
      // of their rows belongs to one of its rows, so its fan-out repeats none of them.
      const auto below = [&](std::size_t k) {
        std::vector<std::string> names = joins[k].names;
        for (std::size_t m = k + 1; m < joins.size(); ++m)
          if (std::any_of(joins[m].reads.begin(), joins[m].reads.end(), [&](const std::string& n) { return holds(names, n); }))
            names.insert(names.end(), joins[m].names.begin(), joins[m].names.end());
        return names;
      };
      for (std::size_t k = 0; k < joins.size(); ++k) {
        if (!joins[k].fan_out) continue;
        const std::vector<std::string> names = below(k);
        // A grouped count of the rows counts the joined ones, a parent's children per group, unless
        // another join beside this one fans them out too.
        const bool grouped = s.group_by && (s.group_by->all || !s.group_by->exprs.empty());
        bool beside = false;
        for (std::size_t m = 0; m < joins.size(); ++m)
          if (m != k && joins[m].fan_out && !holds(names, joins[m].names.front()) &&
              !holds(below(m), joins[k].names.front()))
            beside = true;
        const auto exposed = [&](const g::FunctionCall& f) {
          return grouped && counts_rows(f) ? beside : exposed_to(f, names);
        };
        if (!any_item(s, [&](const g::Expr& e) { return search_aggregates(e, exposed); })) continue;
        out.add(joins[k].fan_out->first, joins[k].fan_out->second, "join", join_near(s, *joins[k].join));
      }
    });
  });
}

}  // namespace quorlane::rules::lint
