// The rules about a query's shape: stars, set operations, CTEs, DISTINCT, grouping and
// windows: L001, L005, L011, L016, L017, L025, L026, L039, L046.
#include <algorithm>
#include <charconv>
#include <limits>
#include <map>
#include <set>
#include <system_error>

#include "engine/gsp/walk.hpp"
#include "engine/rules/lint/rule_checks.hpp"
#include "engine/rules/lint/toolkit.hpp"
#include "engine/text/function_classes.hpp"
#include "sql/stack.hpp"

namespace quorlane::rules::lint {
namespace {

// The clause can be present with kind All, which removes no duplicates, so testing the pointer
// alone would take SELECT ALL for SELECT DISTINCT.
bool has_distinct(const g::Select& s) { return s.distinct && s.distinct->kind != g::Distinct::Kind::All; }

// Callers ask this before they read item.expr, which keeps wildcards out of the expression checks.
bool is_expr_item(const g::SelectItem& item) {
  return item.kind == g::SelectItem::Kind::Expr || item.kind == g::SelectItem::Kind::ExprWithAlias;
}

// ---- L001

void select_star(const g::SetExpr& body, Report& out) {
  // Goes through set operation branches, bracketed queries and derived tables down to the SELECTs.
  // It takes bodies, not queries, so a star inside a WITH query is not seen by this walk. Each
  // star in a projection adds a finding of its own.
  vernatic::maybe_grow([&] {
    if (const auto* qb = body.as<g::QueryBody>()) {
      if (qb->query) select_star(qb->query->body, out);
    } else if (const auto* op = body.as<g::SetOperation>()) {
      if (op->left) select_star(*op->left, out);
      if (op->right) select_star(*op->right, out);
    } else if (const auto* s = body.as<g::Select>()) {
      for (const g::SelectItem& item : s->projection)
        if (item.kind == g::SelectItem::Kind::Wildcard)
          out.add("SELECT * is used — consider listing columns explicitly",
                  "Replace * with specific column names for clarity and performance", "SELECT", near(*s));
      for_each_relation(s->from, [&](const g::TableFactor& rel, const g::Join*) {
        if (const auto* d = rel.as<g::DerivedTable>(); d && d->subquery) select_star(d->subquery->body, out);
      });
    }
  });
}

// ---- L017

void union_without_all(const g::Query& q, Report& out);

// Handles a body only. Bracketed queries and derived tables go back to union_without_all, which
// looks at their WITH clause first and then calls this again; calling union_body on them directly
// would skip their CTEs.
void union_body(const g::SetExpr& body, Report& out) {
  vernatic::maybe_grow([&] {
    if (const auto* op = body.as<g::SetOperation>()) {
      // A bare UNION and UNION DISTINCT mean the same, so both are reported. In a UNION b UNION
      // ALL c the outer node is the UNION ALL and the UNION is its left branch, so the descent
      // below gives one finding. Other set operators are not reported, but their branches are
      // still walked.
      if (op->op == g::SetOperator::Union &&
          (op->quantifier == g::SetQuantifier::None || op->quantifier == g::SetQuantifier::Distinct))
        out.add("UNION without ALL forces a deduplication sort — consider UNION ALL",
                "Use UNION ALL if duplicate removal is not needed", "UNION",
                op->right ? near(*op->right, true) : Near{});
      if (op->left) union_body(*op->left, out);
      if (op->right) union_body(*op->right, out);
    } else if (const auto* qb = body.as<g::QueryBody>()) {
      if (qb->query) union_without_all(*qb->query, out);
    } else if (const auto* s = body.as<g::Select>()) {
      for_each_relation(s->from, [&](const g::TableFactor& rel, const g::Join*) {
        if (const auto* d = rel.as<g::DerivedTable>(); d && d->subquery) union_without_all(*d->subquery, out);
      });
    }
  });
}

void union_without_all(const g::Query& q, Report& out) {
  vernatic::maybe_grow([&] {
    if (q.with)
      for (const g::Cte& c : q.with->ctes)
        if (c.query) union_without_all(*c.query, out);
    union_body(q.body, out);
  });
}

// ---- L046

void distinct_with_window(const g::Select& s, const std::vector<g::OrderByItem>* order_by, Report& out) {
  // The ORDER BY comes as a separate argument because it belongs to the query and not to the
  // SELECT. It is null for the branches of a set operation, where the sort applies to the combined
  // result.
  if (!has_distinct(s)) return;
  std::vector<const g::Expr*> nodes;
  for (const g::SelectItem& item : s.projection)
    if (is_expr_item(item)) collect_subexpressions(item.expr, nodes);
  if (order_by)
    for (const g::OrderByItem& o : *order_by) collect_subexpressions(o.expr, nodes);
  // The nodes include nested ones, so a window call inside a larger expression is found too. The
  // return below keeps it to one finding per SELECT, however many window calls there are.
  for (const g::Expr* n : nodes)
    if (is_window_call(*n)) {
      out.add("SELECT DISTINCT with a window function: the window is computed over ALL rows first, then DISTINCT "
              "dedups the windowed output — usually a mistake. Scope the window in a subquery/CTE and dedup the "
              "inputs instead.",
              "Move the window function into an inner query and apply DISTINCT (or a GROUP BY) to its inputs.",
              "distinct", near(s));
      return;
    }
}

void distinct_with_window(const g::Query& q, Report& out) {
  vernatic::maybe_grow([&] {
    if (q.with)
      for (const g::Cte& c : q.with->ctes)
        if (c.query) distinct_with_window(*c.query, out);
    if (const g::Select* s = plain_select(q)) {
      distinct_with_window(*s, &q.order_by, out);
      return;
    }
    // Reached when the body is not a plain SELECT. Each SELECT block of a set operation is then
    // judged by itself, so a DISTINCT in one branch is not matched with a window call in another.
    std::vector<const g::Select*> selects;
    collect_set_expr_selects(q.body, selects);
    for (const g::Select* s : selects) distinct_with_window(*s, nullptr, out);
  });
}

// ---- L016

// The one-part names of every relation and TABLE body of a statement, lower-cased.
class CteReferences : public g::Visitor {
 public:
  std::set<std::string> names;

  g::WalkControl enter_query(const g::Query& q) override {
    // TABLE t names its relation in the body and not in a FROM list. Without this step a CTE read
    // only in that way would be reported as unused.
    table_bodies(q.body);
    return g::WalkControl::Continue;
  }
  g::WalkControl table_factor(const g::TableFactor& f) override {
    // A qualified name such as s.orders cannot mean a CTE, so only one-part names are kept. They
    // are folded to lower case because check_unused_cte looks them up that way.
    if (const g::NamedTable* t = named_table(f); t && t->name.parts.size() == 1)
      names.insert(lower(t->name.parts[0].value));
    return g::WalkControl::Continue;
  }

 private:
  void table_bodies(const g::SetExpr& body) {
    vernatic::maybe_grow([&] {
      if (const auto* t = body.as<g::TableStatement>()) {
        if (t->name.parts.size() == 1) names.insert(lower(t->name.parts[0].value));
      } else if (const auto* op = body.as<g::SetOperation>()) {
        if (op->left) table_bodies(*op->left);
        if (op->right) table_bodies(*op->right);
      }
    });
  }
};

// ---- L025

// Whether each named window, once resolved, has a PARTITION BY.
std::map<std::string, bool> partitioned_windows(const g::Select& s) {
  std::map<std::string, bool> out;
  const auto& defs = s.named_windows;
  // Follows references from window to window until it meets a written-out specification. With w1
  // AS w2 and w2 AS (PARTITION BY a), resolving w1 takes one hop to the specification of w2 and
  // gives true. A name that no definition matches gives false.
  auto resolve = [&](const g::WindowRef& start) {
    const g::WindowRef* w = &start;
    // A chain without repeats passes through no more than defs.size() definitions, so the bound
    // only cuts off cycles. With a AS b and b AS a the loop runs three times and the result is
    // false.
    for (std::size_t steps = 0; steps <= defs.size(); ++steps) {
      if (w->kind == g::WindowRef::Kind::Spec) return !w->spec.partition_by.empty();
      const g::WindowRef* next = nullptr;
      for (const g::NamedWindow& d : defs)
        if (ascii_iequal(d.name.value, w->name.value)) next = &d.window;  // a later definition replaces
      if (!next) return false;
      w = next;
    }
    return false;
  };
  // Assigning through operator[] lets the last of several definitions with the same name win, in
  // line with the lookup in resolve.
  for (const g::NamedWindow& d : defs) out[lower(d.name.value)] = resolve(d.window);
  return out;
}

// ---- L039

struct DedupWindow {
  std::string function;
  // The ORDER BY columns in their written order. dedup_window never returns this empty, and
  // check_non_deterministic_dedup relies on that: its time_only starts as true and would stay so
  // with no keys to look at.
  std::vector<std::string> keys;
};

std::optional<DedupWindow> dedup_window(const g::Expr& e) {
  const auto* f = e.as<g::FunctionCall>();
  // Only a window written out in the OVER clause is read. A reference to a named window has its
  // ORDER BY elsewhere and gives nullopt.
  if (!f || !f->over || f->over->kind != g::WindowRef::Kind::Spec) return std::nullopt;
  std::string name = function_name(*f);
  if (!text::windows_for(text::WindowReader::Ranking, name) || f->over->spec.order_by.empty()) return std::nullopt;
  DedupWindow w{std::move(name), {}};
  for (const g::OrderByItem& o : f->over->spec.order_by) {
    auto ref = column_ref(o.expr);
    // One key that is not a plain column drops the whole window, since the expression might itself
    // break ties and its name cannot be judged.
    if (!ref) return std::nullopt;
    w.keys.push_back(ref->column);
  }
  return w;
}

bool is_small_integer_literal(const g::Expr& e) {
  const auto* v = e.as<g::Value>();
  if (!v || v->kind != g::ValueKind::Number) return false;
  std::string_view t = v->text;
  bool negative = false;
  // from_chars accepts no leading plus, so the sign is taken off by hand. +5 gives 5, -0 gives 0
  // and passes, -3 fails the range test at the end.
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  if (t.empty()) return false;
  // from_chars stops at the first character that is not a digit and still reports success, so 1.5
  // would be read as 1 without this check.
  for (char c : t)
    if (c < '0' || c > '9') return false;
  std::int64_t value = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), value);
  // A number too large for 64 bits ends here. What passes is at most the largest int64_t, so the
  // negation below cannot overflow.
  if (r.ec != std::errc()) return false;
  if (negative) value = -value;
  return value >= 0 && value <= 1000;
}

bool filters_on_alias(const g::Expr& e, std::string_view alias) {
  return vernatic::maybe_grow([&] {
    const auto* b = strip_parens(e).as<g::BinaryOp>();
    if (!b || !b->left || !b->right) return false;
    using B = g::BinaryOperator;
    // One matching arm is enough, for OR as well as for AND: in country = 'x' AND rn = 1 the right
    // arm decides.
    if (b->op == B::And || b->op == B::Or) return filters_on_alias(*b->left, alias) || filters_on_alias(*b->right, alias);
    // Inequality is left out on purpose: rn <> 1 drops the first row of each group, whereas a
    // dedup keeps it.
    if (b->op != B::Eq && b->op != B::Lt && b->op != B::Gt && b->op != B::LtEq && b->op != B::GtEq) return false;
    // Bare or behind the derived table's name (d.rn = 1).
    auto is_alias = [&](const g::Expr& x) {
      const auto ref = column_ref(x);
      return ref && ascii_iequal(ref->column, alias);
    };
    // The literal may stand on either side, so 1 = rn counts just like rn = 1.
    return (is_alias(*b->left) && is_small_integer_literal(*b->right)) ||
           (is_alias(*b->right) && is_small_integer_literal(*b->left));
  });
}

void qualify_dedup_windows(const g::Expr& e, std::vector<DedupWindow>& out) {
  vernatic::maybe_grow([&] {
    // A window found here is not searched any further. The comparison around it is not examined
    // either: for QUALIFY ROW_NUMBER() OVER (...) = 1 the walk goes through the BinaryOp and
    // collects the window from its left operand.
    if (auto w = dedup_window(e)) {
      out.push_back(std::move(*w));
    } else if (const auto* b = e.as<g::BinaryOp>()) {
      if (b->left) qualify_dedup_windows(*b->left, out);
      if (b->right) qualify_dedup_windows(*b->right, out);
    } else if (const auto* u = e.as<g::UnaryOp>()) {
      if (u->expr) qualify_dedup_windows(*u->expr, out);
    } else if (const auto* n = e.as<g::Nested>()) {
      if (n->expr) qualify_dedup_windows(*n->expr, out);
    }
  });
}

bool is_time_like(std::string_view key) {
  static constexpr std::string_view kTime[] = {"time", "date", "timestamp", "ts", "_at", "_on", "event_"};
  static constexpr std::string_view kLoadWords[] = {"loaded",   "ingested", "modified", "inserted",
                                                    "received", "created",  "updated"};
  if (name_matches_fragments(key, kTime)) return true;
  const auto words = name_words(key);
  // The load words count only at the end of a name, so created_by is not matched through created.
  return !words.empty() && in_list(words.back(), kLoadWords);
}

bool looks_unique(std::string_view key) {
  static constexpr std::string_view kSuffixes[] = {"_id", "_key", "_sk", "_pk", "_seq", "_rk"};
  static constexpr std::string_view kParts[] = {"uuid", "guid", "sequence", "surrogate"};
  // A plain id has no underscore and needs its own test. The suffixes keep theirs so that names
  // like paid or valid, which merely end in the same letters, are not taken for keys; order_id
  // passes by suffix and row_uuid through kParts.
  if (key == "id") return true;
  for (std::string_view s : kSuffixes)
    if (key.ends_with(s)) return true;
  return contains_any(key, kParts);
}

}  // namespace

void check_select_star(const LintInput& in, Report& out) {
  for_each_query(in, [&](const g::Query& q) { select_star(q.body, out); });
}

void check_union_without_all(const LintInput& in, Report& out) {
  for_each_query(in, [&](const g::Query& q) { union_without_all(q, out); });
}

void check_distinct_with_window(const LintInput& in, Report& out) {
  for_each_query(in, [&](const g::Query& q) { distinct_with_window(q, out); });
}

void check_unused_cte(const LintInput& in, Report& out) {
  for (const g::Statement& st : in.statements()) {
    const g::Query* q = as_query(st);
    // Only the WITH clause at the top of a statement is judged; one inside a subquery gives no
    // finding here.
    if (!q || !q->with) continue;
    CteReferences refs;
    // The walk starts at the statement and not at the main body, so a CTE that only another CTE
    // reads counts as used. If b reads a and nothing reads b, b alone is reported.
    g::walk(st, refs);
    for (const g::Cte& c : q->with->ctes) {
      if (refs.names.count(lower(c.alias.value))) continue;
      const std::string written = g::to_sql(c.alias);
      out.add("CTE '" + written + "' is defined but never referenced",
              "Remove the unused CTE or reference it in the main query", written, near(c.alias));
    }
  }
}

void check_select_distinct_smell(const LintInput& in, Report& out) {
  for_each_query(in, [&](const g::Query& q) {
    const g::Select* s = plain_select(q);
    if (!s || !has_distinct(*s)) return;
    // Relations separated by commas have no joins of their own and do not trigger this. The return
    // leaves only this query's callback, which limits it to one finding per query.
    for (const g::TableWithJoins& item : s->from)
      if (!item.joins.empty()) {
        out.add("SELECT DISTINCT with JOINs may indicate incorrect join conditions",
                "Review JOIN conditions — DISTINCT may be masking duplicate rows from a bad join", "DISTINCT",
                near(*s));
        return;
      }
  });
}

void check_redundant_distinct_with_group_by(const LintInput& in, Report& out) {
  for_each_query(in, [&](const g::Query& q) {
    const g::Select* s = plain_select(q);
    if (!s || !has_distinct(*s) || !s->group_by) return;
    auto report = [&] {
      out.add("DISTINCT is redundant when GROUP BY is used", "Remove DISTINCT — GROUP BY already produces unique groups",
              "DISTINCT", near(*s));
    };
    // GROUP BY ALL takes its keys from the select list, so there is nothing to compare.
    if (s->group_by->all) return report();
    // An empty list would run through the loop below without a single check and be reported.
    if (s->group_by->exprs.empty()) return;
    std::set<std::string> items;
    for (const g::SelectItem& item : s->projection) {
      if (item.kind == g::SelectItem::Kind::Wildcard) return report();
      if (is_expr_item(item)) items.insert(lower(g::to_sql(item.expr)));
    }
    // The rows are already unique only if each grouping key is selected. SELECT DISTINCT a, b with
    // GROUP BY a, b is reported; SELECT DISTINCT a with GROUP BY a, b is not, because one a can
    // occur with several b. Both sides are compared as printed SQL in lower case, so a key t.a
    // does not match an item a.
    for (const g::Expr& e : s->group_by->exprs)
      if (!items.count(lower(g::to_sql(e)))) return;
    report();
  });
}

void check_window_without_partition(const LintInput& in, Report& out) {
  for_each_query(in, [&](const g::Query& q) {
    const g::Select* s = plain_select(q);
    if (!s) return;
    std::optional<std::map<std::string, bool>> windows;
    for (const g::SelectItem& item : s->projection) {
      if (!is_expr_item(item)) continue;
      // The item itself must be the window call. With row_number() OVER () + 1 the item is a
      // BinaryOp and is passed over.
      const auto* f = item.expr.as<g::FunctionCall>();
      if (!f || !f->over) continue;
      const std::string name = upper(display_name(f->name));
      if (!text::windows_for(text::WindowReader::Partition, name)) continue;
      bool report;
      if (f->over->kind == g::WindowRef::Kind::Spec) {
        report = f->over->spec.partition_by.empty();
      } else {
        // Built at the first OVER that names a window and reused for the rest of the projection.
        if (!windows) windows = partitioned_windows(*s);
        auto it = windows->find(lower(f->over->name.value));
        // A name missing from the map is not reported, as nothing is known about its partitioning.
        report = it != windows->end() && !it->second;
      }
      if (report)
        out.add(name + "() without PARTITION BY operates over the entire result set",
                "Add PARTITION BY to scope the window function to logical groups", name, near(f->name));
    }
  });
}

void check_group_by_primary_key(const LintInput& in, Report& out) {
  for_each_query(in, [&](const g::Query& q) {
    const g::Select* s = plain_select(q);
    // A join can repeat the rows of a key, and grouping by that key would then do real work, so
    // only a single table without joins is judged.
    if (!s || s->from.size() != 1 || !s->from[0].joins.empty()) return;
    const g::NamedTable* t = named_table(s->from[0].relation);
    if (!t) return;
    // A CTE with the table's name hides the schema table, whose primary key then says nothing
    // about the rows read. A qualified name cannot mean a CTE and skips this test.
    if (t->name.parts.size() == 1 && q.with)
      for (const g::Cte& c : q.with->ctes)
        if (ascii_iequal(c.alias.value, t->name.parts[0].value)) return;
    if (!s->group_by || s->group_by->all) return;
    const auto relations = relation_names(s->from);
    for (const g::Expr& e : s->group_by->exprs) {
      std::optional<std::string> qualifier;
      std::string column;
      if (const auto* id = e.as<g::Identifier>()) {
        column = lower(id->ident.value);
      } else if (const auto* c = e.as<g::CompoundIdentifier>(); c && c->parts.size() == 2) {
        qualifier = lower(c->parts[0].value);
        column = lower(c->parts[1].value);
      } else {
        continue;
      }
      std::vector<std::string> candidates;
      // With a qualifier only the relation known by that key stays; without one each relation is a
      // candidate. The std::find test prevents a table from being listed twice and reported twice.
      for (const auto& [key, table] : relations) {
        if (qualifier && key != *qualifier) continue;
        if (std::find(candidates.begin(), candidates.end(), table) == candidates.end()) candidates.push_back(table);
      }
      for (const std::string& table : candidates) {
        const schema::TableDef* def = in.schema_table(table);
        if (!def || !def->primary_key) continue;
        for (const std::string& pk : *def->primary_key)
          if (ascii_iequal(pk, column)) {
            out.add("GROUP BY on primary key column '" + column + "' in table '" + table +
                        "' — each group has exactly one row",
                    "GROUP BY on a primary key is a no-op — remove it or group by a different column", "GROUP BY",
                    near(e, true));
            break;
          }
      }
    }
  });
}

namespace {

// The SELECT blocks of the derived tables the FROM lists of `from` read, and of theirs in turn:
// the dedup is as often written over a derived table as over a WITH query.
std::vector<const g::Select*> with_derived_tables(std::vector<const g::Select*> from) {
  // The callback appends to the vector being walked, so the loop goes by index and asks for size()
  // on each pass; the iterators of a range-for would dangle after a reallocation. Blocks added at
  // the end get a pass of their own, which is how derived tables inside derived tables are
  // reached.
  for (std::size_t i = 0; i < from.size(); ++i)
    for_each_relation(from[i]->from, [&](const g::TableFactor& f, const g::Join*) {
      if (const auto* d = f.as<g::DerivedTable>(); d && d->subquery) collect_selects(*d->subquery, from);
    });
  return from;
}

}  // namespace

void check_non_deterministic_dedup(const LintInput& in, Report& out) {
  const std::vector<const g::Select*> scopes = with_derived_tables(in.scopes());
  // All blocks are searched because the window and its filter usually sit in different ones: rn is
  // defined in an inner SELECT and tested in the outer WHERE. The match goes by the alias alone,
  // not by which block defined it.
  auto filtered_anywhere = [&](std::string_view alias) {
    for (const g::Select* s : scopes)
      for (const g::Own<g::Expr>* c : {&s->selection, &s->having, &s->qualify})
        if (*c && filters_on_alias(**c, alias)) return true;
    return false;
  };
  for (const g::Select* s : scopes) {
    struct Candidate {
      DedupWindow window;
      bool filtered;
    };
    std::vector<Candidate> candidates;
    for (const g::SelectItem& item : s->projection) {
      if (!is_expr_item(item)) continue;
      if (auto w = dedup_window(item.expr)) {
        // Without an alias no other clause can refer to the result, so such a window does not
        // count as filtered.
        const bool filtered =
            item.kind == g::SelectItem::Kind::ExprWithAlias && filtered_anywhere(lower(item.alias.value));
        candidates.push_back({std::move(*w), filtered});
      }
    }
    if (s->qualify) {
      std::vector<DedupWindow> found;
      qualify_dedup_windows(*s->qualify, found);
      // QUALIFY filters the window's result in place, so no search for an alias is needed.
      for (DedupWindow& w : found) candidates.push_back({std::move(w), true});
    }
    for (const Candidate& c : candidates) {
      if (!c.filtered) continue;
      bool time_only = true, unique = false;
      for (const std::string& k : c.window.keys) {
        time_only = time_only && is_time_like(k);
        unique = unique || looks_unique(k);
      }
      // ORDER BY updated_at alone leaves time_only true and unique false, and is reported. The
      // second flag is needed because a key can fit both lists: event_id contains the time
      // fragment event_ and ends in _id, so it serves as a tiebreaker. One key that is not
      // time-like also clears the window.
      if (!time_only || unique) continue;
      std::string keys;
      for (const std::string& k : c.window.keys) keys += (keys.empty() ? "" : ", ") + k;
      out.add(upper(c.window.function) + "() orders only by time/date column(s) [" + keys +
                  "] with no unique tiebreaker. On ties the surviving row is arbitrary, so the dedup (QUALIFY = 1 / "
                  "WHERE rn = 1) is non-deterministic across runs.",
              "Add a unique tiebreaker to ORDER BY (e.g. a surrogate/primary key) so the kept row is deterministic.",
              c.window.function, near(*s));
      // One finding per SELECT. The windows of the projection are tried before those of QUALIFY.
      break;
    }
  }
}

}  // namespace quorlane::rules::lint
