// The rules about filter and join predicates: L007, L008, L014, L022, L023, L042, L049.
#include <set>

#include "engine/rules/lint/rule_checks.hpp"
#include "engine/rules/lint/toolkit.hpp"
#include "sql/dialect_semantics.hpp"
#include "sql/stack.hpp"

namespace quorlane::rules::lint {
namespace {

// BinaryOp also holds AND and OR, so non_sargable and implicit_coercion ask this before they judge
// a node's operands. Inequality is listed under both its operators, NotEq and BangEq; with one of
// them missing, a finding would depend on how the query spells it.
bool is_comparison(g::BinaryOperator op) {
  using B = g::BinaryOperator;
  return op == B::Eq || op == B::NotEq || op == B::BangEq || op == B::Lt || op == B::Gt || op == B::LtEq ||
         op == B::GtEq;
}

// The operator as the general parser prints it; != prints as <>.
std::string_view printed_operator(g::BinaryOperator op) {
  return op == g::BinaryOperator::BangEq ? std::string_view("<>") : g::binary_operator_text(op);
}

// The WHERE of each query statement whose body is a plain SELECT.
template <class F>
void for_each_plain_where(const LintInput& in, F&& f) {
  for_each_query(in, [&](const g::Query& q) {
    // f runs only when a WHERE is there, which lets the walkers behind it take the condition by
    // reference without a null test.
    if (const g::Select* s = plain_select(q); s && s->selection) f(*s->selection);
  });
}

// ---- L008

void like_leading_wildcard(const g::Expr& e, Report& out) {
  // The descent follows parentheses and binary operators down to the LIKE nodes; a LIKE below some
  // other kind of node is not reached. Each level runs within maybe_grow because a chain of ANDs
  // nests one BinaryOp per operator, so the recursion gets as deep as the chain is long. A return
  // inside the lambda ends that level alone.
  vernatic::maybe_grow([&] {
    if (const auto* n = e.as<g::Nested>()) {
      if (n->expr) like_leading_wildcard(*n->expr, out);
    } else if (const auto* b = e.as<g::BinaryOp>()) {
      if (b->left) like_leading_wildcard(*b->left, out);
      if (b->right) like_leading_wildcard(*b->right, out);
    } else if (const auto* l = e.as<g::Like>()) {
      if (l->kind != g::LikeKind::Like && l->kind != g::LikeKind::ILike) return;
      // Only a pattern written as a literal can be judged. A column or a concatenation on the
      // right leaves v null and gives no finding.
      const auto* v = l->pattern ? l->pattern->as<g::Value>() : nullptr;
      if (!v) return;
      const std::string_view t = v->text;
      // The text still has its opening quote, so the wildcard is sought from the second character
      // on. '%abc' meets the first test and '_%abc' the second; 'abc%' and '_abc' meet neither.
      if (t.starts_with("'%") || (t.size() >= 3 && t.starts_with("'_%")))
        out.add("LIKE pattern with leading wildcard prevents index usage",
                "Consider full-text search or restructuring the query", l->kind == g::LikeKind::ILike ? "ILIKE" : "LIKE",
                l->expr ? near(*l->expr) : Near{});
    }
  });
}

// ---- L014

bool wraps_column(const g::Expr& e) {
  const auto* f = e.as<g::FunctionCall>();
  // A call without an argument list is turned away before its arguments are read. Only direct
  // arguments count afterwards: lower(name) wraps a column, while in lower(trim(name)) the
  // argument of lower is another call.
  if (!f || !has_arg_list(*f)) return false;
  bool found = false;
  for_each_plain_arg(*f, [&](const g::Expr& a) { found = found || is_column(a); });
  return found;
}

void non_sargable(const g::Expr& e, Report& out) {
  vernatic::maybe_grow([&] {
    // Parentheses come off here so that a bracketed AND or comparison is still seen as a BinaryOp.
    // Any other node ends the descent.
    const auto* b = strip_parens(e).as<g::BinaryOp>();
    if (!b || !b->left || !b->right) return;
    if (is_comparison(b->op)) {
      const bool l = wraps_column(*b->left), r = wraps_column(*b->right);
      // Exactly one side must wrap a column. For upper(name) = 'X' l is true and r false, so UPPER
      // is reported; for lower(a) = lower(b) both are true and nothing is added. The test also
      // ensures that as<g::FunctionCall>() below is not null, since wraps_column has accepted the
      // side that is picked.
      if (l != r) {
        const g::ObjectName& called = (l ? b->left : b->right)->as<g::FunctionCall>()->name;
        const std::string name = upper(display_name(called));
        out.add(std::string(kWrappingColumn) + name + "() prevents index usage (non-SARGable)",
                "Rewrite to avoid wrapping the column in a function, or use a functional index", name, near(called));
      }
    }
    // Both operands are walked whether or not this node gave a finding, because an AND or OR keeps
    // its comparisons there.
    non_sargable(*b->left, out);
    non_sargable(*b->right, out);
  });
}

// ---- L022

void large_in_list(const g::Expr& e, Report& out) {
  vernatic::maybe_grow([&] {
    if (const auto* n = e.as<g::Nested>()) {
      if (n->expr) large_in_list(*n->expr, out);
    } else if (const auto* b = e.as<g::BinaryOp>()) {
      if (b->left) large_in_list(*b->left, out);
      if (b->right) large_in_list(*b->right, out);
    } else if (const auto* l = e.as<g::InList>(); l && l->list.size() > 100) {
      // The limit counts entries as written, duplicates included: 101 entries give a finding and
      // exactly 100 do not.
      out.add("IN list has " + std::to_string(l->list.size()) + " values — consider using a temporary table or JOIN",
              "Use a temporary table or CTE with JOIN instead of a large IN list", "IN",
              l->expr ? near(*l->expr) : Near{});
    }
  });
}

// ---- L007

std::string_view type_category(std::string_view type) {
  // The order matters for one more pair than the comment below names: LINESTRING contains STRING,
  // so geometry has to come before string.
  struct Family {
    std::string_view name;
    std::initializer_list<std::string_view> fragments;
  };
  // In this order: INTERVAL and POINT before INT, TIMESTAMP and DATETIME before DATE and TIME.
  static const Family kFamilies[] = {
      {"interval", {"INTERVAL"}},
      {"geometry", {"POINT", "GEOMETRY", "GEOGRAPHY", "LINESTRING", "POLYGON"}},
      {"integer", {"INT", "SERIAL"}},
      {"float", {"FLOAT", "DOUBLE", "REAL"}},
      {"numeric", {"NUMERIC", "DECIMAL"}},
      {"string", {"CHAR", "TEXT", "STRING"}},
      {"boolean", {"BOOL"}},
      {"timestamp", {"TIMESTAMP", "DATETIME"}},
      {"date", {"DATE"}},
      {"time", {"TIME"}},
  };
  const std::string up = upper(type);
  // The first family with a fragment anywhere in the upper-cased type wins, so lengths and
  // prefixes do not matter: varchar(20) contains CHAR and gives string, bigint contains INT and
  // gives integer.
  for (const Family& f : kFamilies)
    for (std::string_view frag : f.fragments)
      if (up.find(frag) != std::string::npos) return f.name;
  // The names returned are views of literals and stay valid after `up` is gone. implicit_coercion
  // treats this last one as compatible with everything.
  return "other";
}

// `column` must arrive in lower case, as only the schema's name is folded here; operand_type sees
// to that. The result points into the TableDef and is valid only as long as that is.
const std::string* column_type(const schema::TableDef& t, std::string_view column) {
  for (const schema::ColumnDef& c : t.columns)
    if (lower(c.name) == column) return &c.type;
  return nullptr;
}

// The declared type of the schema column an operand names, or null.
const std::string* operand_type(const g::Expr& e, const std::vector<std::pair<std::string, std::string>>& relations,
                                const LintInput& in) {
  // An operand that is neither kind of name, such as a literal, a call or a bracketed expression,
  // leaves this empty and ends in null below.
  std::vector<std::string> parts;
  if (const auto* id = e.as<g::Identifier>()) {
    parts.push_back(lower(id->ident.value));
  } else if (const auto* c = e.as<g::CompoundIdentifier>()) {
    for (const g::Ident& p : c->parts) parts.push_back(lower(p.value));
  }
  if (parts.size() == 1) {
    // A bare name takes its type from the first relation in the list whose schema table has such a
    // column. Relations the schema does not know are passed over.
    for (const auto& [key, table] : relations)
      if (const schema::TableDef* t = in.schema_table_exact(table))
        if (const std::string* type = column_type(*t, parts[0])) return type;
    return nullptr;
  }
  if (parts.size() != 2) return nullptr;
  // With orders aliased as o, the operand o.id starts here as o and the loop turns it into orders.
  // A qualifier that matches no key stays as it is and is looked up as a table name.
  std::string table = parts[0];
  for (const auto& [key, name] : relations)
    if (key == parts[0]) {
      table = name;
      break;
    }
  const schema::TableDef* t = in.schema_table_exact(table);
  return t ? column_type(*t, parts[1]) : nullptr;
}

void implicit_coercion(const g::Expr& e, const std::vector<std::pair<std::string, std::string>>& relations,
                       const LintInput& in, Report& out) {
  vernatic::maybe_grow([&] {
    const auto* b = strip_parens(e).as<g::BinaryOp>();
    if (!b || !b->left || !b->right) return;
    if (is_comparison(b->op)) {
      // Both sides must resolve to schema columns, so comparing a column with a literal ends here
      // without a finding. The right side is looked up only once the left has a type.
      const std::string* lt = operand_type(*b->left, relations, in);
      const std::string* rt = lt ? operand_type(*b->right, relations, in) : nullptr;
      if (lt && rt) {
        const std::string_view lc = type_category(*lt), rc = type_category(*rt);
        auto exact_number = [](std::string_view c) { return c == "integer" || c == "numeric"; };
        // Integer against numeric is accepted, integer against float is not. A BIGINT column
        // compared with a VARCHAR(20) one gives integer and string and is reported. A type outside
        // the family table counts as compatible, so an unfamiliar type name cannot cause a
        // finding.
        const bool compatible = lc == rc || (exact_number(lc) && exact_number(rc)) || lc == "other" || rc == "other";
        if (!compatible)
          out.add("Comparing " + std::string(lc) + " column (" + *lt + ") with " + std::string(rc) + " column (" +
                      *rt + ") — implicit type coercion",
                  // A CAST on either column defeats its index and hides the mismatch in a join key.
                  "Align the two columns' types upstream so that they compare as they are", printed_operator(b->op),
                  Near{b->op_span});
      }
    }
    implicit_coercion(*b->left, relations, in, out);
    implicit_coercion(*b->right, relations, in, out);
  });
}

// ---- L023

void where_column_names(const g::Expr& e, std::vector<std::string>& out) {
  // Gathers the columns a condition tests directly. Node kinds not handled here add nothing, so
  // year(ds) = 2024 yields no name, and check_missing_partition_filter does not take it for a
  // filter on ds.
  vernatic::maybe_grow([&] {
    auto sub = [&](const g::Own<g::Expr>& x) {
      if (x) where_column_names(*x, out);
    };
    if (const auto* id = e.as<g::Identifier>()) {
      out.push_back(lower(id->ident.value));
    } else if (const auto* c = e.as<g::CompoundIdentifier>()) {
      // Only the last part is kept: e.ds and ds both give ds, the form in which the partition
      // columns are compared.
      if (!c->parts.empty()) out.push_back(lower(c->parts.back().value));
    } else if (const auto* x = e.as<g::IsCheck>()) {
      if (x->test == g::IsTest::Null) sub(x->expr);
    } else if (const auto* x = e.as<g::InList>()) {
      sub(x->expr);
      for (const g::Expr& item : x->list) where_column_names(item, out);
    } else if (const auto* x = e.as<g::Between>()) {
      sub(x->expr);
      sub(x->low);
      sub(x->high);
    } else if (const auto* x = e.as<g::BinaryOp>()) {
      sub(x->left);
      sub(x->right);
    } else if (const auto* x = e.as<g::Nested>()) {
      sub(x->expr);
    }
  });
}

// ---- L049

bool is_clock(const g::Expr& e) {
  // A clock can appear as a call or as a bare word, and the bare words have the shorter list:
  // getdate counts only as a call, so a column of that name is not taken for a clock. The entries
  // are in lower case, and an identifier is folded before the lookup.
  static constexpr std::string_view kFunctions[] = {"now",         "getdate",        "sysdate",
                                                    "current_date", "current_time",   "systimestamp",
                                                    "localtimestamp", "current_timestamp", "current_timestamp_ntz"};
  static constexpr std::string_view kWords[] = {"now", "sysdate", "current_date", "current_time", "current_timestamp"};
  if (const auto* f = e.as<g::FunctionCall>()) return in_list(function_name(*f), kFunctions);
  if (const auto* id = e.as<g::Identifier>()) return in_list(lower(id->ident.value), kWords);
  return false;
}

void clock_in_filter(const g::Query& q, Report& out) {
  // The CTEs come before the plain-SELECT test, so those of a query whose body is a UNION are
  // still checked although the body itself is not.
  if (q.with)
    for (const g::Cte& c : q.with->ctes)
      if (c.query) vernatic::maybe_grow([&] { clock_in_filter(*c.query, out); });
  const g::Select* s = plain_select(q);
  if (!s) return;
  std::vector<const g::Expr*> candidates;
  if (s->selection) candidates.push_back(s->selection.get());
  if (s->having) candidates.push_back(s->having.get());
  for (const g::TableWithJoins& item : s->from)
    for (const g::Join& j : item.joins)
      if (const g::Expr* on = joining_on(j)) candidates.push_back(on);
  // At most one finding per condition: a second clock in the same condition adds nothing.
  for (const g::Expr* c : candidates) {
    std::vector<const g::Expr*> nodes;
    collect_subexpressions(*c, nodes);
    for (const g::Expr* n : nodes)
      if (is_clock(*n)) {
        // A clock in the WHERE is placed by its WHERE; one in a HAVING or an ON by itself.
        const g::Span at = first_span(*n);
        const auto line = c == s->selection.get() ? out.input().keyword_line("where", near(*c, true))
                          : at.line            ? std::optional<std::uint64_t>(at.line)
                                               : std::nullopt;
        out.add_at("A runtime clock (current_timestamp/now/current_date) is used in a WHERE/JOIN predicate, so row "
                "membership depends on wall-clock time — the model is non-idempotent (backfills and re-runs select "
                "different rows) and untestable.",
                "Filter on a load-time audit column or pass an `as_of` var instead of a live clock.", line);
        break;
      }
  }
}

}  // namespace

void check_like_leading_wildcard(const LintInput& in, Report& out) {
  for_each_plain_where(in, [&](const g::Expr& w) { like_leading_wildcard(w, out); });
}

void check_non_sargable_predicate(const LintInput& in, Report& out) {
  for_each_plain_where(in, [&](const g::Expr& w) { non_sargable(w, out); });
}

void check_large_in_list(const LintInput& in, Report& out) {
  for_each_plain_where(in, [&](const g::Expr& w) { large_in_list(w, out); });
}

void check_case_sensitive_like(const LintInput& in, Report& out) {
  const vernatic::DialectSemantics& facts = vernatic::dialect_semantics(to_dialect_type(in.schema().dialect));
  // Where LIKE already ignores case the mismatch cannot arise, so no expression is read at all.
  if (facts.like_ignores_case) return;
  // The remedy names only what the dialect reads.
  const char* remedy = facts.ilike_operator
                           ? "Wrap the column and pattern in lower(), or use ILIKE for a case-insensitive match — if "
                             "case-sensitivity IS intended, ignore."
                           : "Wrap the column and pattern in lower() for a case-insensitive match — if "
                             "case-sensitivity IS intended, ignore.";
  for (const g::Select* s : in.scopes())
    for (const g::Expr* e : in.scope_expressions(*s)) {
      const auto* l = e->as<g::Like>();
      if (!l || l->kind != g::LikeKind::Like || !l->expr || !l->pattern) continue;
      const auto* v = l->pattern->as<g::Value>();
      if (!v || v->kind != g::ValueKind::String || v->string_kind != g::StringKind::SingleQuoted) continue;
      // Case can only matter for letters. '%123%' matches the same rows either way, so a pattern
      // without an ASCII letter is skipped.
      bool letter = false;
      for (char c : v->text) letter = letter || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      if (!letter) continue;
      if (const auto* f = l->expr->as<g::FunctionCall>()) {
        // A left side folded by lower() or upper() shows that case was dealt with: lower(name)
        // LIKE 'abc%' gives no finding.
        const std::string name = function_name(*f);
        if (name == "lower" || name == "upper") continue;
      }
      out.add("LIKE is case-sensitive (Trino/Snowflake/BigQuery/Postgres). A pattern written in one case can match "
              "nothing against differently-cased data.",
              remedy, "like", near(*l->expr));
    }
}

void check_implicit_type_coercion(const LintInput& in, Report& out) {
  // With no tables in the schema operand_type could resolve nothing, so the walk is saved.
  if (!in.schema_has_tables()) return;
  for_each_query(in, [&](const g::Query& q) {
    const g::Select* s = plain_select(q);
    if (!s) return;
    // One list serves the WHERE and each ON, so a condition may name a relation from anywhere in
    // the FROM.
    const auto relations = relation_names(s->from);
    if (s->selection) implicit_coercion(*s->selection, relations, in, out);
    for (const g::TableWithJoins& item : s->from)
      for (const g::Join& j : item.joins)
        if (const g::Expr* on = joining_on(j)) implicit_coercion(*on, relations, in, out);
  });
}

void check_missing_partition_filter(const LintInput& in, Report& out) {
  if (!in.schema_has_tables()) return;
  for_each_query(in, [&](const g::Query& q) {
    const g::Select* s = plain_select(q);
    if (!s) return;
    const auto relations = relation_names(s->from);
    std::vector<std::string> filtered;
    // Only the WHERE is read; a partition column tested in an ON condition does not count as
    // filtered.
    if (s->selection) where_column_names(*s->selection, filtered);
    // One finding per table, however many names the FROM list gives it.
    std::set<std::string> seen;
    for (const auto& [key, name] : relations) {
      if (!seen.insert(name).second) continue;
      const schema::TableDef* t = in.schema_table_exact(name);
      // The order of these tests matters, as each one guards the pointer or field that the next
      // reads.
      if (!t || !t->statistics || !t->statistics->partitioned || t->statistics->partition_columns.empty()) continue;
      // One filtered partition column is enough. For a table partitioned by ds and hr, WHERE ds =
      // 1 clears it; with neither tested, the message lists both as [ds, hr].
      bool is_filtered = false;
      for (const std::string& p : t->statistics->partition_columns)
        for (const std::string& w : filtered) is_filtered = is_filtered || ascii_iequal(p, w);
      if (is_filtered) continue;
      std::string columns;
      for (const std::string& p : t->statistics->partition_columns) columns += (columns.empty() ? "" : ", ") + p;
      out.add("Table '" + name + "' is partitioned by [" + columns + "] but no partition filter found in WHERE",
              "Add a filter on the partition column to avoid full table scan", name, near(*s));
    }
  });
}

void check_clock_in_filter(const LintInput& in, Report& out) {
  for_each_query(in, [&](const g::Query& q) { clock_in_filter(q, out); });
}

}  // namespace quorlane::rules::lint
