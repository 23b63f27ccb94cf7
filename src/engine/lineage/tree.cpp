/*
 * Reads and rewrites parsed SQL trees so that lineage can be followed through them. The reading
 * half walks brackets, set operations and FROM items to find SELECT blocks, tables, derived tables
 * and output names, and hands back pointers into the caller's tree. The rewriting half changes
 * statements in place through visitors and reports whether it did so: it drops sides that only
 * filter, turns SEMI and ANTI joins into EXISTS tests, moves column lists into aliases and
 * reorders WITH entries. isolate_with_names and restore_with_names are a pair: the first puts a
 * marker before names that could be confused and returns it, the second takes that marker out of
 * text again. Recursion over operands goes through vernatic::maybe_grow because set operations
 * chain deep.
 */
#include "engine/lineage/tree.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "engine/front/scopes.hpp"
#include "engine/gsp/walk.hpp"

#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/gsp/with_names.hpp"
#include "engine/lineage/names.hpp"
#include "sql/stack.hpp"

namespace quorlane::lineage {

std::string display_name(const gsp::ObjectName& name) { return gsp::to_sql(name); }

// Joins the raw part values with dots and adds no quotes, unlike display_name: parts s and t give
// s.t. A part that holds a dot itself cannot be told apart in the result, so use this for lookups
// and not for SQL text.
std::string plain_name(const gsp::ObjectName& name) {
  std::string out;
  for (std::size_t i = 0; i < name.parts.size(); ++i) {
    if (i) out.push_back('.');
    out += name.parts[i].value;
  }
  return out;
}

std::string bare_table_name(std::string_view printed) { return std::string(trim_double_quotes(last_part(printed))); }

// Peels brackets only and stops at the first set operation, SELECT or other body. What the
// bracketed queries carry beside their body, such as WITH or ORDER BY, is passed over. The
// reference points into the given tree.
const gsp::SetExpr& unwrap(const gsp::SetExpr& body) {
  const gsp::SetExpr* b = &body;
  while (const auto* q = b->as<gsp::QueryBody>()) b = &q->query->body;
  return *b;
}

// Follows brackets and left operands down to one block, since a set operation takes its column
// names from its left side. (SELECT a FROM t) UNION SELECT b FROM u gives the block that selects
// a. Both pointers are null when the leftmost body is neither a SELECT nor VALUES.
FirstBlock first_block(const gsp::SetExpr& body) {
  const gsp::SetExpr* b = &body;
  for (;;) {
    if (const auto* q = b->as<gsp::QueryBody>()) {
      b = &q->query->body;
    } else if (const auto* op = b->as<gsp::SetOperation>()) {
      b = op->left.get();
    } else if (const auto* s = b->as<gsp::Select>()) {
      return {s, nullptr};
    } else if (const auto* v = b->as<gsp::Values>()) {
      return {nullptr, v};
    } else {
      return {};
    }
  }
}

const gsp::Select* first_select(const gsp::SetExpr& body) { return first_block(body).select; }

const gsp::DerivedTable* as_derived(const gsp::TableFactor& f) { return f.as<gsp::DerivedTable>(); }

// The pointer is into the factor itself and lives no longer than it. The visit takes n.alias of
// each alternative but monostate, so a new kind of table factor must have an optional alias or
// this stops compiling.
const gsp::Ident* relation_alias(const gsp::TableFactor& f) {
  const std::optional<gsp::TableAlias>* alias = std::visit(
      [](const auto& n) -> const std::optional<gsp::TableAlias>* {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return nullptr;
        } else {
          return &n.alias;
        }
      },
      f.node);
  return alias && *alias ? &(*alias)->name : nullptr;
}

// Appends and never clears or removes duplicates, so a table read twice is listed twice. No WITH
// list is consulted: the name of a WITH query is added just like a table's. Relations other than
// named and derived tables add nothing here.
void relation_base_tables(const gsp::TableFactor& relation, std::vector<std::string>& out) {
  if (const auto* t = relation.as<gsp::NamedTable>()) {
    out.push_back(display_name(t->name));
  } else if (const auto* d = relation.as<gsp::DerivedTable>()) {
    vernatic::maybe_grow([&] {
      auto inner = base_tables_of_body(d->subquery->body);
      out.insert(out.end(), inner.begin(), inner.end());
    });
  }
}

// Works in mutual recursion with relation_base_tables, which comes back here for the body of a
// derived table. Names come in reading order, left operand before right, and a body without a
// SELECT, such as VALUES, gives an empty list.
std::vector<std::string> base_tables_of_body(const gsp::SetExpr& body) {
  std::vector<std::string> out;
  const gsp::SetExpr& b = unwrap(body);
  if (const auto* op = b.as<gsp::SetOperation>()) {
    vernatic::maybe_grow([&] {
      out = base_tables_of_body(*op->left);
      auto right = base_tables_of_body(*op->right);
      out.insert(out.end(), right.begin(), right.end());
    });
  } else if (const auto* s = b.as<gsp::Select>()) {
    for_each_relation(*s, [&](const gsp::TableFactor& r) { relation_base_tables(r, out); });
  }
  return out;
}

// Takes both operands of every set operator, so the right side of an EXCEPT is collected too;
// union_branch_selects is the stricter form.
void collect_select_blocks(const gsp::SetExpr& body, std::vector<const gsp::Select*>& out) {
  const gsp::SetExpr& b = unwrap(body);
  if (const auto* op = b.as<gsp::SetOperation>()) {
    vernatic::maybe_grow([&] {
      collect_select_blocks(*op->left, out);
      collect_select_blocks(*op->right, out);
    });
  } else if (const auto* s = b.as<gsp::Select>()) {
    out.push_back(s);
  }
}

// With take false the leading block is left out: in (a UNION b) UNION c the flag is handed down
// the left operands to a, while b and c are right operands and always taken. With take true all
// three are collected.
void collect_union_branches(const gsp::SetExpr& body, std::vector<const gsp::Select*>& out, bool take) {
  const gsp::SetExpr& b = unwrap(body);
  if (const auto* op = b.as<gsp::SetOperation>()) {
    vernatic::maybe_grow([&] {
      collect_union_branches(*op->left, out, take);
      collect_union_branches(*op->right, out, true);
    });
  } else if (const auto* s = b.as<gsp::Select>()) {
    if (take) out.push_back(s);
  }
}

// Replaces an EXCEPT or INTERSECT by its left operand, since the right one only decides which rows
// stay and feeds no column. a UNION (b EXCEPT c) becomes a UNION b. The result tells whether
// something was dropped.
bool drop_filtering_sides(gsp::SetExpr& body) {
  return vernatic::maybe_grow([&] {
    if (auto* q = body.as<gsp::QueryBody>()) return q->query && drop_filtering_sides(q->query->body);
    auto* op = body.as<gsp::SetOperation>();
    if (!op) return false;
    if (op->op != gsp::SetOperator::Union) {
      // The left operand is owned by the body about to be overwritten, so it is moved to a local
      // first; assigning it directly would destroy the source during the assignment. The new body
      // may be a set operation too and is therefore handled again.
      gsp::SetExpr left = std::move(*op->left);
      body = std::move(left);
      drop_filtering_sides(body);
      return true;
    }
    // Each side is rewritten in its own call before the results are joined. Putting the left call
    // first in one || expression would skip the right side whenever the left had changed.
    const bool left = drop_filtering_sides(*op->left);
    return drop_filtering_sides(*op->right) || left;
  });
}

namespace {

// Whether a set operation of the body, through brackets, has a side that only filters.
bool has_filtering_side(const gsp::SetExpr& body) {
  return vernatic::maybe_grow([&] {
    if (const auto* q = body.as<gsp::QueryBody>()) return q->query && has_filtering_side(q->query->body);
    const auto* op = body.as<gsp::SetOperation>();
    // Must stay the same test as in drop_filtering_sides, so that this is true exactly when that
    // function would change the body.
    return op && (op->op != gsp::SetOperator::Union || has_filtering_side(*op->left) || has_filtering_side(*op->right));
  });
}

// Asks the question for each query the walk enters and stops the walk at the first yes.
class FindsFilteringSide : public gsp::Visitor {
 public:
  gsp::WalkControl enter_query(const gsp::Query& q) override {
    found = found || has_filtering_side(q.body);
    return found ? gsp::WalkControl::Stop : gsp::WalkControl::Continue;
  }
  bool found = false;
};

// Rewrites a body when its query is entered and lets the walk go on, so queries nested in the
// sides that remain are handled as well.
class FilteringSides : public gsp::MutVisitor {
 public:
  gsp::WalkControl enter_query(gsp::Query& q) override {
    if (drop_filtering_sides(q.body)) dropped = true;
    return gsp::WalkControl::Continue;
  }
  bool dropped = false;
};

}  // namespace

// The read-only counterpart of drop_filtering_sides_within: it tells beforehand whether that call
// would change the query, for callers that hold it as const.
bool has_filtering_side_within(const gsp::Query& query) {
  FindsFilteringSide finds;
  gsp::walk(query, finds);
  return finds.found;
}

bool drop_filtering_sides_within(gsp::Query& query) {
  FilteringSides sides;
  gsp::walk(query, sides);
  return sides.dropped;
}

namespace {

// The name a relation's columns are qualified by: its alias, else a named table's last part.
std::optional<gsp::Ident> qualifier_of(const gsp::TableFactor& f) {
  // The alias goes first because it hides the table's own name: s.t AS k is qualified by k, s.t
  // alone by t. A derived table without an alias has no qualifier.
  if (const gsp::Ident* a = relation_alias(f)) return *a;
  if (const auto* t = f.as<gsp::NamedTable>(); t && !t->name.parts.empty()) return t->name.parts.back();
  return std::nullopt;
}

// Adds no brackets, so an operand that binds looser than AND, such as an OR, must be wrapped by
// the caller, as RowTestJoins does with the old WHERE.
gsp::Expr and_of(gsp::Expr left, gsp::Expr right) {
  gsp::BinaryOp op;
  op.left = std::move(left);
  op.op = gsp::BinaryOperator::And;
  op.right = std::move(right);
  return op;
}

// The condition a join with `tested` writes over the two sides, the side it shows being `shown`
// where that is one relation; none where it cannot be written (NATURAL, no condition, or a USING
// whose sides have no names).
std::optional<gsp::Expr> join_condition(gsp::Join& j, const gsp::TableFactor* shown, const gsp::TableFactor& tested) {
  // The condition is moved out of the join, which leaves the join unusable. That fits item_tests,
  // which drops the join whenever it gets a condition back.
  if (j.constraint.kind == gsp::JoinConstraint::Kind::On) return std::move(j.constraint.on);
  // USING names columns without saying whose, so both sides need one qualifier each. The shown
  // side is null when it consists of several joined relations, and then no single qualifier would
  // do.
  if (j.constraint.kind != gsp::JoinConstraint::Kind::Using || !shown || j.constraint.using_columns.empty())
    return std::nullopt;
  const std::optional<gsp::Ident> left = qualifier_of(*shown);
  const std::optional<gsp::Ident> right = qualifier_of(tested);
  if (!left || !right) return std::nullopt;
  std::optional<gsp::Expr> out;
  // Each column becomes an equality and the equalities are chained with AND: t SEMI JOIN u USING
  // (a, b) gives t.a = u.a AND t.b = u.b. One column name of several parts gives up the whole
  // condition, as a partial one would match too many rows.
  for (const gsp::ObjectName& n : j.constraint.using_columns) {
    if (n.parts.size() != 1) return std::nullopt;
    gsp::BinaryOp eq;
    eq.left = gsp::Expr(gsp::CompoundIdentifier{{*left, n.parts.back()}});
    eq.op = gsp::BinaryOperator::Eq;
    eq.right = gsp::Expr(gsp::CompoundIdentifier{{*right, n.parts.back()}});
    out = out ? and_of(std::move(*out), std::move(eq)) : gsp::Expr(std::move(eq));
  }
  return out;
}

// [NOT] EXISTS (SELECT 1 FROM tested WHERE condition).
gsp::Expr existence_test(gsp::TableFactor tested, gsp::Expr condition, bool negated) {
  // t ANTI JOIN u ON t.a = u.a ends up as NOT EXISTS (SELECT 1 FROM u WHERE t.a = u.a). The
  // selected value has no influence, as EXISTS only asks whether a row is there. Names of the
  // shown side in the condition now refer to the enclosing block.
  gsp::Select s;
  gsp::SelectItem one;
  one.expr = gsp::Value{gsp::ValueKind::Number, gsp::StringKind::SingleQuoted, "1"};
  s.projection.push_back(std::move(one));
  s.from.push_back(gsp::TableWithJoins{std::move(tested), {}});
  s.selection = std::move(condition);
  gsp::Query q;
  q.body = std::move(s);
  gsp::Exists e;
  e.negated = negated;
  e.subquery = std::move(q);
  return e;
}

bool tests_rows(const gsp::Join& j) {
  const gsp::JoinMatch m = gsp::join_operator_facts(j.op).match;
  return m == gsp::JoinMatch::Semi || m == gsp::JoinMatch::Anti;
}

// A SEMI or ANTI join of a FROM item made the test it is, where the item's later joins keep the
// rows it picks as they stand: none keeps its right side's unmatched rows or shows one side alone
// but the left. The tests made, to be added to the block's WHERE.
void item_tests(gsp::TableWithJoins& item, std::vector<gsp::Expr>& tests) {
  const std::size_t n = item.joins.size();
  // later_keep[i] says whether the joins from i to the last all leave earlier picks alone. The
  // extra entry at n is true, as nothing follows the last join, and it lets join i ask for i + 1
  // without a bounds check. It is filled from the back because each entry rests on the next.
  std::vector<bool> later_keep(n + 1, true);
  for (std::size_t i = n; i-- > 0;) {
    const gsp::JoinOperatorFacts& f = gsp::join_operator_facts(item.joins[i].op);
    // A WHERE runs after all joins of the block. If a later RIGHT or FULL join adds rows whose
    // left side is missing, a test moved to the WHERE would see those rows too and could remove
    // them, so the SEMI or ANTI join has to stay a join.
    later_keep[i] = later_keep[i + 1] && !gsp::has_side(f.kept, gsp::JoinSides::Right) && f.shown != gsp::JoinSides::Right;
  }
  std::vector<gsp::Join> kept;
  kept.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    gsp::Join& j = item.joins[i];
    const gsp::JoinOperatorFacts& f = gsp::join_operator_facts(j.op);
    std::optional<gsp::Expr> test;
    // A join with a match condition also stays, because the EXISTS built here would carry the ON
    // or USING part only.
    if (tests_rows(j) && later_keep[i + 1] && !j.match_condition) {
      const bool negated = f.match == gsp::JoinMatch::Anti;
      if (f.shown == gsp::JoinSides::Left) {
        // Only joins that stayed count as part of the left side. In t SEMI JOIN u SEMI JOIN v
        // USING (a) the first join is gone by now, so t is still the single relation the column
        // can be qualified by.
        if (std::optional<gsp::Expr> c = join_condition(j, kept.empty() ? &item.relation : nullptr, j.relation))
          test = existence_test(std::move(j.relation), std::move(*c), negated);
      } else if (f.shown == gsp::JoinSides::Right && i == 0) {
        // The right side is the one shown: it takes the item's place, tested against the left.
        if (std::optional<gsp::Expr> c = join_condition(j, &j.relation, item.relation)) {
          // The condition was built before this point, while both relations still had their names.
          // The left relation must be taken out before the right one is moved into its place, or
          // it would be lost.
          gsp::TableFactor left = std::move(item.relation);
          item.relation = std::move(j.relation);
          test = existence_test(std::move(left), std::move(*c), negated);
        }
      }
    }
    // A join ends up in exactly one of the two lists, and both keep the order written, so the
    // joins that stay still follow one another as before.
    if (test)
      tests.push_back(std::move(*test));
    else
      kept.push_back(std::move(j));
  }
  item.joins = std::move(kept);
}

// Looks at the block's own FROM items only; blocks further in are reached by the walk of the
// visitors that call this.
bool has_row_test_join(const gsp::Select& s) {
  for (const gsp::TableWithJoins& item : s.from)
    if (std::any_of(item.joins.begin(), item.joins.end(), tests_rows)) return true;
  return false;
}

class FindsRowTestJoin : public gsp::Visitor {
 public:
  void enter_select(const gsp::Select& s) override { found = found || has_row_test_join(s); }
  bool found = false;
};

// Collects the tests of all FROM items of a block first and then adds them to its WHERE one after
// the other.
class RowTestJoins : public gsp::MutVisitor {
 public:
  void enter_select(gsp::Select& s) override {
    if (!has_row_test_join(s)) return;
    std::vector<gsp::Expr> tests;
    for (gsp::TableWithJoins& item : s.from) item_tests(item, tests);
    // The old WHERE is bracketed, since without that a OR b AND EXISTS (...) would apply the test
    // to b alone. With two tests the result is ((a OR b) AND test1) AND test2. Without a WHERE the
    // first test becomes it.
    for (gsp::Expr& t : tests) {
      if (s.selection)
        s.selection = and_of(gsp::Nested{std::move(s.selection)}, std::move(t));
      else
        s.selection = std::move(t);
      // Set only where a test was really added. A block may hold SEMI or ANTI joins that none of
      // the rules can turn, and it then counts as unchanged.
      changed = true;
    }
  }
  bool changed = false;
};

}  // namespace

// True means that such a join is present, not that it can be rewritten; row_test_joins_as_exists
// may still return false for the same query.
bool has_row_test_join_within(const gsp::Query& query) {
  FindsRowTestJoin finds;
  gsp::walk(query, finds);
  return finds.found;
}

bool row_test_joins_as_exists(gsp::Query& query) {
  RowTestJoins joins;
  gsp::walk(query, joins);
  return joins.changed;
}

bool row_test_joins_as_exists(gsp::Statement& statement) {
  RowTestJoins joins;
  gsp::walk(statement, joins);
  return joins.changed;
}

// One BY NAME quantifier anywhere in the tree of set operations is enough, on either side and
// through brackets. Derived tables and WITH queries are not searched.
bool union_by_name(const gsp::SetExpr& body) {
  const auto* op = unwrap(body).as<gsp::SetOperation>();
  if (!op) return false;
  using Q = gsp::SetQuantifier;
  if (op->quantifier == Q::ByName || op->quantifier == Q::AllByName || op->quantifier == Q::DistinctByName)
    return true;
  return vernatic::maybe_grow([&] { return union_by_name(*op->left) || union_by_name(*op->right); });
}

// A set operation other than UNION adds nothing at all, not even its left side: a UNION (b EXCEPT
// c) gives a alone, where collect_select_blocks gives a, b and c.
void union_branch_selects(const gsp::SetExpr& body, std::vector<const gsp::Select*>& out) {
  const gsp::SetExpr& b = unwrap(body);
  if (const auto* op = b.as<gsp::SetOperation>()) {
    if (op->op != gsp::SetOperator::Union) return;
    vernatic::maybe_grow([&] {
      union_branch_selects(*op->left, out);
      union_branch_selects(*op->right, out);
    });
  } else if (const auto* s = b.as<gsp::Select>()) {
    out.push_back(s);
  }
}

// Accepts only a chain of UNIONs whose every branch is a plain SELECT * over one table without
// alias or joins: SELECT * FROM a UNION ALL SELECT * FROM b gives a, b. Use the list only on true,
// because a refusal in a later branch leaves the names of the earlier ones in it. Brackets are not
// looked through, so a bracketed branch is refused.
bool star_union_tables(const gsp::SetExpr& body, std::vector<std::string>& out, bool allow_where) {
  const gsp::SetExpr* b = &body;
  // Recurses into the left operand and loops along the right one, which keeps the tables in
  // reading order.
  while (const auto* op = b->as<gsp::SetOperation>()) {
    if (op->op != gsp::SetOperator::Union) return false;
    if (!vernatic::maybe_grow([&] { return star_union_tables(*op->left, out, allow_where); })) return false;
    b = op->right.get();
  }
  const auto* s = b->as<gsp::Select>();
  if (!s) return false;
  if (s->from.size() != 1 || !s->from[0].joins.empty()) return false;
  const auto* t = s->from[0].relation.as<gsp::NamedTable>();
  if (!t || t->alias) return false;
  if (s->projection.size() != 1 || s->projection[0].kind != gsp::SelectItem::Kind::Wildcard) return false;
  if (s->selection && !allow_where) return false;
  // A GROUP BY that is present but empty is let through; GROUP BY ALL or one with expressions is
  // refused, as the rows are then no longer those of the table.
  if (s->group_by && (s->group_by->all || !s->group_by->exprs.empty())) return false;
  if (s->having) return false;
  if (s->distinct && s->distinct->kind != gsp::Distinct::Kind::All) return false;
  out.push_back(display_name(t->name));
  return true;
}

namespace {

bool passes_select(const gsp::Select& s, std::string_view column, const std::vector<gsp::Cte>& ctes, unsigned depth,
                   PassMemo* memo);

// Asks the FROM items in order until one can supply the column; an item that cannot leaves the
// question to the next. A SELECT without FROM counts as passing.
bool passes_relations(const gsp::Select& s, std::string_view column, const std::vector<gsp::Cte>& ctes,
                      unsigned depth, PassMemo* memo) {
  if (s.from.empty()) return true;
  bool answer = false;
  bool decided = false;
  for_each_relation(s, [&](const gsp::TableFactor& r) {
    // The iteration cannot be left early, so once an answer stands the remaining calls return at
    // once.
    if (decided) return;
    if (const auto* t = r.as<gsp::NamedTable>()) {
      const std::string name = bare_table_name(display_name(t->name));
      for (const gsp::Cte& cte : ctes) {
        // The first WITH query of that name settles this relation, whatever the answer. Returning
        // even on a no is needed, because otherwise the name would fall through and count as a
        // base table, which has every column.
        if (!equals_ascii_ci(cte.alias.value, name)) continue;
        // The depth grows with each step into a relation. A recursive WITH query that reads itself
        // would go round here for ever without the bound in body_passes_column.
        if (body_passes_column(cte.query->body, column, ctes, depth + 1, memo)) answer = decided = true;
        return;
      }
      answer = decided = true;  // a base table has every column
    } else if (const auto* d = r.as<gsp::DerivedTable>()) {
      if (body_passes_column(d->subquery->body, column, ctes, depth + 1, memo)) answer = decided = true;
    } else {
      answer = decided = true;
    }
  });
  return answer;
}

bool passes_select(const gsp::Select& s, std::string_view column, const std::vector<gsp::Cte>& ctes, unsigned depth,
                   PassMemo* memo) {
  using K = gsp::SelectItem::Kind;
  for (const gsp::SelectItem& item : s.projection) {
    switch (item.kind) {
      case K::Expr:
        if (const auto* id = item.expr.as<gsp::Identifier>()) {
          if (equals_ascii_ci(id->ident.value, column)) return true;
        } else if (const auto* c = item.expr.as<gsp::CompoundIdentifier>()) {
          if (!c->parts.empty() && equals_ascii_ci(c->parts.back().value, column)) return true;
        }
        break;
      case K::ExprWithAlias:
        // An item with the wanted alias settles the question: a AS x passes x on, while a + 1 AS x
        // computes it and does not.
        if (equals_ascii_ci(item.alias.value, column)) return is_column_identifier(item.expr);
        break;
      case K::Wildcard:
      case K::QualifiedWildcard: return passes_relations(s, column, ctes, depth, memo);
    }
  }
  return false;
}

}  // namespace

// Tells whether the body can hand the column on as it stands. For a set operation one passing
// branch is enough. The name is compared ignoring ASCII case, and passes_select, passes_relations
// and this function call each other down through the relations.
bool body_passes_column(const gsp::SetExpr& body, std::string_view column, const std::vector<gsp::Cte>& ctes,
                        unsigned depth, PassMemo* memo) {
  // Ends endless recursion by assuming the column passes. Operands of a set operation share the
  // depth of their parent, so a long UNION does not use it up.
  if (depth >= 32) return true;
  std::string key;
  if (memo) {
    // The depth is part of the key because the bound can change the answer for the same body. The
    // body's address stands for the body, so a memo is valid only while the tree stays in place;
    // the WITH list is not in the key, so one memo must serve one list.
    key = std::to_string(reinterpret_cast<std::uintptr_t>(&body)) + ':' + std::to_string(depth) + ':' +
          ascii_lower(column);
    if (auto it = memo->find(key); it != memo->end()) return it->second;
  }
  bool answer = vernatic::maybe_grow([&] {
    const gsp::SetExpr& b = unwrap(body);
    if (const auto* op = b.as<gsp::SetOperation>())
      return body_passes_column(*op->left, column, ctes, depth, memo) ||
             body_passes_column(*op->right, column, ctes, depth, memo);
    const auto* s = b.as<gsp::Select>();
    if (!s || s->projection.empty()) return false;
    return passes_select(*s, column, ctes, depth, memo);
  });
  if (memo) memo->emplace(std::move(key), answer);
  return answer;
}

// An outer match wins: the alias of a derived table is compared before its inside is searched. In
// a nested join the leftmost relation goes first, then the joined ones in order. A named table
// cannot match, so its alias is not looked at.
const gsp::Query* find_derived_in_relation(const gsp::TableFactor& relation, std::string_view alias) {
  if (const auto* d = relation.as<gsp::DerivedTable>()) {
    if (d->alias && equals_ascii_ci(d->alias->name.value, alias)) return d->subquery.get();
    return find_derived_in_body(d->subquery->body, alias);
  }
  if (const auto* n = relation.as<gsp::NestedJoin>()) {
    return vernatic::maybe_grow([&]() -> const gsp::Query* {
      if (const gsp::Query* q = find_derived_in_relation(n->table->relation, alias)) return q;
      for (const gsp::Join& j : n->table->joins)
        if (const gsp::Query* q = find_derived_in_relation(j.relation, alias)) return q;
      return nullptr;
    });
  }
  return nullptr;
}

const gsp::Query* find_derived_in_body(const gsp::SetExpr& body, std::string_view alias) {
  return vernatic::maybe_grow([&]() -> const gsp::Query* {
    const gsp::SetExpr& b = unwrap(body);
    if (const auto* op = b.as<gsp::SetOperation>()) {
      if (const gsp::Query* q = find_derived_in_body(*op->left, alias)) return q;
      return find_derived_in_body(*op->right, alias);
    }
    const auto* s = b.as<gsp::Select>();
    if (!s) return nullptr;
    const gsp::Query* hit = nullptr;
    for_each_relation(*s, [&](const gsp::TableFactor& r) {
      // Keeps the first hit; the later relations are still visited but no longer searched.
      if (!hit) hit = find_derived_in_relation(r, alias);
    });
    return hit;
  });
}

// Searches the WITH queries before the body, each with its own WITH list first, so an alias used
// in both places is found in the WITH query.
const gsp::Query* find_in_query(const gsp::Query& q, std::string_view alias) {
  return vernatic::maybe_grow([&]() -> const gsp::Query* {
    if (q.with)
      for (const gsp::Cte& cte : q.with->ctes)
        if (const gsp::Query* hit = find_in_query(*cte.query, alias)) return hit;
    return find_derived_in_body(q.body, alias);
  });
}

// Brackets are not looked through: a and t.a count, (a) does not, as its kind is Nested.
bool is_column_identifier(const gsp::Expr& e) {
  return e.kind() == gsp::ExprKind::Identifier || e.kind() == gsp::ExprKind::CompoundIdentifier;
}

// Strips brackets and then takes the last element of the access chain if it is a dotted field. A
// chain that ends in .f gives f; one that ends in another kind of element, such as a subscript,
// gives nothing.
std::optional<std::string> field_access_name(const gsp::Expr& e) {
  const gsp::Expr* x = &e;
  for (const auto* n = x->as<gsp::Nested>(); n && n->expr; n = x->as<gsp::Nested>()) x = n->expr.get();
  const auto* access = x->as<gsp::CompoundFieldAccess>();
  if (!access || access->chain.empty() || access->chain.back().kind != gsp::AccessElement::Kind::Dot)
    return std::nullopt;
  return access->chain.back().field.value;
}

// Gives only names the query itself spells out, so an expression without an alias has none;
// select_item_name makes one up instead. The star flag decides whether a bare wildcard answers "*"
// or nothing.
std::optional<std::string> projection_output_name(const gsp::SelectItem& item, bool star) {
  using K = gsp::SelectItem::Kind;
  switch (item.kind) {
    case K::ExprWithAlias: return item.alias.value;
    case K::Expr:
      if (const auto* id = item.expr.as<gsp::Identifier>()) return id->ident.value;
      if (const auto* c = item.expr.as<gsp::CompoundIdentifier>())
        if (!c->parts.empty()) return c->parts.back().value;
      return std::nullopt;
    case K::Wildcard:
      if (star) return std::string("*");
      return std::nullopt;
    case K::QualifiedWildcard: return std::nullopt;
  }
  return std::nullopt;
}

std::string wildcard_qualifier(const gsp::SelectItem& item) {
  return item.expr_qualifier ? gsp::to_sql(item.expr) : display_name(item.qualifier);
}

// Names every item but a column reference without parts. Only names taken from the query are
// folded; the made-up name and the wildcards are returned as built. A qualified wildcard gives its
// printed qualifier and ".*", as in t.*.
std::optional<std::string> select_item_name(const gsp::SelectItem& item, std::size_t position, bool fold) {
  using K = gsp::SelectItem::Kind;
  switch (item.kind) {
    case K::ExprWithAlias: return fold_name(item.alias.value, fold);
    case K::Expr:
      if (const auto* id = item.expr.as<gsp::Identifier>()) return fold_name(id->ident.value, fold);
      if (const auto* c = item.expr.as<gsp::CompoundIdentifier>()) {
        if (c->parts.empty()) return std::nullopt;
        return fold_name(c->parts.back().value, fold);
      }
      if (auto field = field_access_name(item.expr)) return fold_name(*field, fold);
      // The caller's position goes in unchanged: a + b at position 3 becomes _col_3.
      return "_col_" + std::to_string(position);
    case K::QualifiedWildcard: return wildcard_qualifier(item) + ".*";
    case K::Wildcard: return std::string("*");
  }
  return std::nullopt;
}

bool is_wildcard(const gsp::SelectItem& item) {
  return item.kind == gsp::SelectItem::Kind::Wildcard || item.kind == gsp::SelectItem::Kind::QualifiedWildcard;
}

bool is_expression_item(const gsp::SelectItem& item) { return !is_wildcard(item); }

// Null for statements other than a query or an INSERT, and for an INSERT that has no source query.
// The pointer is into the statement.
const gsp::Query* statement_query(const gsp::Statement& s) {
  if (const auto* q = s.as<gsp::Query>()) return q;
  if (const auto* i = s.as<gsp::Insert>()) return i->source.get();
  return nullptr;
}

namespace {

// The first SELECT of a body, reached through parenthesised queries and left operands.
gsp::Select* first_select_mut(gsp::SetExpr& body) {
  gsp::SetExpr* b = &body;
  for (;;) {
    if (auto* s = b->as<gsp::Select>()) return s;
    if (auto* q = b->as<gsp::QueryBody>()) {
      if (!q->query) return nullptr;
      b = &q->query->body;
    } else if (auto* op = b->as<gsp::SetOperation>()) {
      if (!op->left) return nullptr;
      b = op->left.get();
    } else {
      return nullptr;
    }
  }
}

// Puts the listed names on the first SELECT, whose items name the columns of the whole set
// operation. SELECT a, b + 1 with the list (x) becomes SELECT a AS x, b + 1: items beyond the list
// keep their names, and an alias already there is replaced. It is a template because WITH queries
// and table aliases keep their lists in different types.
template <class Column>
bool rename_outputs(gsp::SetExpr& body, const std::vector<Column>& names) {
  gsp::Select* s = first_select_mut(body);
  if (!s) return false;
  // A wildcard stands for an unknown number of columns, so positions would no longer match the
  // list. This is checked before the first rename, so that a false result leaves the body
  // untouched.
  for (const gsp::SelectItem& item : s->projection)
    if (is_wildcard(item)) return false;
  for (std::size_t i = 0; i < names.size() && i < s->projection.size(); ++i) {
    gsp::SelectItem& item = s->projection[i];
    item.kind = gsp::SelectItem::Kind::ExprWithAlias;
    item.alias = names[i].name;
    item.as_keyword = true;
  }
  return true;
}

// Moves the column lists of WITH queries and derived tables into the aliases of their SELECT: c(x)
// AS (SELECT a FROM t) becomes c AS (SELECT a AS x FROM t). A list is cleared only after its names
// have been placed; one that could not be placed stays where it was.
class ListedColumns : public gsp::MutVisitor {
 public:
  gsp::WalkControl enter_query(gsp::Query& q) override {
    if (q.with)
      for (gsp::Cte& cte : q.with->ctes)
        if (!cte.columns.empty() && cte.query && rename_outputs(cte.query->body, cte.columns)) {
          cte.columns.clear();
          renamed = true;
        }
    return gsp::WalkControl::Continue;
  }
  gsp::WalkControl table_factor(gsp::TableFactor& f) override {
    if (auto* d = f.as<gsp::DerivedTable>())
      if (d->alias && !d->alias->columns.empty() && d->subquery &&
          rename_outputs(d->subquery->body, d->alias->columns)) {
        d->alias->columns.clear();
        renamed = true;
      }
    return gsp::WalkControl::Continue;
  }
  bool renamed = false;
};

}  // namespace

namespace {

// The WITH queries of the statements, the names that could stand for one (FROM items and TABLE
// relations), and the FROM items that carry an alias.
class WithNames : public gsp::MutVisitor {
 public:
  gsp::WalkControl enter_query(gsp::Query& q) override {
    if (q.with)
      for (gsp::Cte& cte : q.with->ctes) ctes.push_back(&cte);
    // Set operations chain deep: their branches are kept on a list, not on the stack.
    std::vector<gsp::SetExpr*> todo{&q.body};
    while (!todo.empty()) {
      gsp::SetExpr* b = todo.back();
      todo.pop_back();
      if (auto* t = b->as<gsp::TableStatement>()) names.push_back({&t->name, nullptr});
      else if (auto* op = b->as<gsp::SetOperation>()) {
        // The right operand is pushed first so that the left one is popped first, which keeps the
        // names in reading order.
        if (op->right) todo.push_back(op->right.get());
        if (op->left) todo.push_back(op->left.get());
      }
    }
    return gsp::WalkControl::Continue;
  }
  gsp::WalkControl table_factor(gsp::TableFactor& f) override {
    // A relation with arguments is a function call and cannot stand for a WITH query.
    if (auto* n = f.as<gsp::NamedTable>(); n && !n->args) {
      names.push_back({&n->name, n});
      if (n->alias) aliased.push_back({&f, &n->alias->name});
    } else if (auto* d = f.as<gsp::DerivedTable>(); d && d->alias) {
      aliased.push_back({&f, &d->alias->name});
    }
    return gsp::WalkControl::Continue;
  }
  struct Name {
    gsp::ObjectName* name;
    gsp::NamedTable* item;  // none for a TABLE relation
  };
  struct Aliased {
    gsp::TableFactor* factor;
    gsp::Ident* alias;
  };
  // These lists point into the statements. Between the walk and the last rename nothing may resize
  // a WITH list or replace a FROM item, or the pointers would dangle.
  std::vector<gsp::Cte*> ctes;
  std::vector<Name> names;
  std::vector<Aliased> aliased;
};

// Points each qualifier at the new name of the relation the scopes take it for: a WITH query
// named without an alias, or a FROM item whose alias was given a name of its own.
class WithQualifiers : public gsp::MutVisitor {
 public:
  WithQualifiers(const front::Scopes& scopes, const std::map<const gsp::Cte*, gsp::Ident>& ctes,
                 const std::map<const gsp::TableFactor*, gsp::Ident>& aliases, SqlDialect dialect)
      : scopes_(scopes), ctes_(ctes), aliases_(aliases), dialect_(dialect) {}
  // A query's ORDER BY reads the names of its SELECT.
  gsp::WalkControl enter_query(gsp::Query& q) override {
    // When the query has an ORDER BY and its body is directly a SELECT, the frame of that SELECT
    // has to outlive leave_select. keep_ remembers which one, with null where there is nothing to
    // hold.
    const auto* s = q.body.as<gsp::Select>();
    keep_.push_back(q.order_by.empty() ? nullptr : s);
    return gsp::WalkControl::Continue;
  }
  void leave_query(gsp::Query&) override {
    // Drops the frame that leave_select left in place. Each frame pushed in enter_select is popped
    // once, either there or here.
    if (keep_.back()) levels_.pop_back();
    keep_.pop_back();
  }
  void enter_select(gsp::Select& s) override {
    // The frame is pushed even if it is null, so that pushes and pops stay paired; rename copes
    // with a null one.
    levels_.push_back(scopes_.frame(s));
    // The qualifier of t.* is an object name and not an expression, so expression() would not meet
    // it and it is renamed here.
    for (gsp::SelectItem& item : s.projection)
      if (item.kind == gsp::SelectItem::Kind::QualifiedWildcard && !item.expr_qualifier && item.qualifier.parts.size() == 1)
        rename(item.qualifier.parts.front());
  }
  void leave_select(gsp::Select& s) override {
    if (keep_.empty() || keep_.back() != &s) levels_.pop_back();
  }
  gsp::WalkControl expression(gsp::Expr& e) override {
    // Only a two-part name has a qualifier that can be an alias or a WITH query. A longer one
    // names its table through a schema and keeps its spelling.
    if (auto* c = e.as<gsp::CompoundIdentifier>(); c && c->parts.size() == 2) rename(c->parts.front());
    return gsp::WalkControl::Continue;
  }

 private:
  // Leaves the qualifier as it is when no relation answers to it, or when that relation was not
  // renamed, such as a plain table without an alias.
  void rename(gsp::Ident& qualifier) const {
    const front::Frame* f = levels_.empty() ? nullptr : levels_.back();
    const front::Relation* r = f ? f->find(qualifier.value) : nullptr;
    if (!r) return;
    // The levels match qualifiers ignoring case; a WITH query read under its own name is the one
    // whose name the qualifier spells as the engine folds it ("C" is not c where bare names fold).
    const auto named_as = [&](const front::Relation& rel) {
      return rel.kind == front::Relation::Kind::Cte && rel.alias.empty() && rel.cte &&
             gsp::with_key(rel.cte->alias, dialect_) == gsp::with_key(qualifier, dialect_);
    };
    // Searches outward from the current level for a WITH query whose key equals the qualifier's.
    // If no level has one, the relation found first stands.
    if (r->kind == front::Relation::Kind::Cte && r->alias.empty() && r->cte && !named_as(*r))
      for (const front::Frame* level = f; level && !named_as(*r); level = level->outer)
        for (const front::Relation& rel : level->relations)
          if (named_as(rel)) {
            r = &rel;
            break;
          }
    // A relation with an alias can be addressed only by that alias, even when it reads a WITH
    // query, so the alias map decides and the WITH map is not asked.
    if (!r->alias.empty()) {
      if (auto it = aliases_.find(r->factor); it != aliases_.end()) qualifier = it->second;
      return;
    }
    if (r->kind != front::Relation::Kind::Cte) return;
    if (auto it = ctes_.find(r->cte); it != ctes_.end()) qualifier = it->second;
  }
  // References to the caller's scopes and maps, which must outlive the walk.
  const front::Scopes& scopes_;
  const std::map<const gsp::Cte*, gsp::Ident>& ctes_;
  const std::map<const gsp::TableFactor*, gsp::Ident>& aliases_;
  SqlDialect dialect_;
  std::vector<const front::Frame*> levels_;
  std::vector<const gsp::Select*> keep_;
};

// Must be lower case: isolate_with_names and restore_with_names both search for it in text folded
// to lower case.
constexpr std::string_view kWithMarker = "qlwq";

// The number keeps equal names apart: c with 0 becomes qlwq0_c and another c with 1 becomes
// qlwq1_c. The rest of the identifier is copied.
gsp::Ident marked(const gsp::Ident& name, std::size_t n) {
  gsp::Ident out = name;
  out.value = std::string(kWithMarker) + std::to_string(n) + "_" + name.value;
  return out;
}

}  // namespace

// Collects the names, resolves them through the scopes, counts how often each is given, and
// renames only where a mix-up is possible. The result is the marker to hand to restore_with_names,
// or nothing if the statements were left unchanged.
std::optional<std::string> isolate_with_names(std::vector<gsp::Statement>& statements, SqlDialect dialect,
                                              std::string_view text,
                                              const std::function<bool(std::string_view)>& is_table) {
  WithNames found;
  for (gsp::Statement& s : statements) gsp::walk(s, found);
  // If the text already holds the marker, restoring could not tell its own prefixes from the
  // author's, so nothing is renamed.
  if ((found.ctes.empty() && found.aliased.empty()) || ascii_lower(text).find(kWithMarker) != std::string::npos)
    return std::nullopt;
  schema::SchemaDefinition no_tables;
  no_tables.dialect = dialect;
  const front::Scopes scopes(statements, no_tables, front::ScopeStyle::Tables);
  // How often each name is given, as loosely as the builder matches names: by a WITH query, by an
  // alias, or by a table read without one.
  std::map<std::string, std::size_t> given;
  for (const gsp::Cte* cte : found.ctes) ++given[lower(cte->alias.value)];
  for (const auto& a : found.aliased) {
    ++given[lower(a.alias->value)];
    // An alias of a schema table's name, over another relation, is mistakable for that table.
    const auto* own = a.factor->as<gsp::NamedTable>();
    const bool its_own = own && !own->name.parts.empty() && lower(own->name.parts.back().value) == lower(a.alias->value);
    // An alias orders over a table customers, where the schema also has a table orders, is counted
    // twice: once as an alias and once for that table. That is above the limit of 1 used below.
    if (!its_own && is_table(a.alias->value)) ++given[lower(a.alias->value)];
  }
  // Which WITH query each read means is recorded now, because it could no longer be resolved once
  // the names have changed.
  std::vector<std::pair<WithNames::Name, const gsp::Cte*>> reads;
  bool mistakable = std::any_of(found.ctes.begin(), found.ctes.end(),
                                [&](const gsp::Cte* cte) { return is_table(cte->alias.value); });
  for (const WithNames::Name& n : found.names) {
    const front::Relation* r = scopes.named(*n.name);
    if (!r || n.name->parts.empty()) continue;
    const std::string& written = n.name->parts.back().value;
    if (r->kind == front::Relation::Kind::Table) {
      // A table's alias may repeat its name: that gives the name once.
      if (!n.item || !n.item->alias || lower(n.item->alias->name.value) != lower(written)) ++given[lower(written)];
    } else if (r->kind == front::Relation::Kind::Cte && r->cte) {
      reads.emplace_back(n, r->cte);
      // Nor where it could miss one: the engine folds more than ASCII letters.
      mistakable = mistakable || ascii_lower(written) != ascii_lower(r->cte->alias.value);
    }
  }
  // The WITH queries as one: where the builder could mistake a table for one, miss one, or take
  // one of a name for another of the same name at another level.
  for (const gsp::Cte* cte : found.ctes) mistakable = mistakable || given[lower(cte->alias.value)] > 1;
  std::map<const gsp::Cte*, gsp::Ident> renamed;
  // One counter serves WITH queries and aliases, so no number is used twice. The WITH queries are
  // renamed all together or not at all: with a and b they become qlwq0_a and qlwq1_b, and the
  // aliases go on from 2.
  std::size_t n = 0;
  if (mistakable)
    for (const gsp::Cte* cte : found.ctes) renamed.emplace(cte, marked(cte->alias, n++));
  // An alias of a FROM item gets a name of its own where another relation is given its name: the
  // qualifiers the scopes take for it follow. Only the items of a SELECT, whose qualifiers are
  // followed level by level, and not where its level shows the name twice (the engines refuse that).
  std::map<const gsp::TableFactor*, std::size_t> shown;
  for (const front::Frame& f : scopes.frames()) {
    if (!f.select) continue;
    // Counts the names one SELECT shows, taking an alias where there is one and the shown name
    // otherwise, so an alias equal to the name of a neighbouring table counts as shown twice.
    std::map<std::string, std::size_t> at_level;
    for (const front::Relation& r : f.relations)
      ++at_level[lower(r.alias.empty() ? r.shown : r.alias)];
    for (const front::Relation& r : f.relations)
      if (r.factor && !r.alias.empty()) shown[r.factor] = at_level[lower(r.alias)];
  }
  std::map<const gsp::TableFactor*, gsp::Ident> aliases;
  for (const auto& a : found.aliased) {
    auto level = shown.find(a.factor);
    // Renamed are aliases that are unique at their own level but given more than once overall. The
    // alias x in two separate subqueries has a count of 2 and is shown once in each, so each x
    // gets a number of its own.
    if (level != shown.end() && level->second == 1 && given[lower(a.alias->value)] > 1)
      aliases.emplace(a.factor, marked(*a.alias, n++));
  }
  if (renamed.empty() && aliases.empty()) return std::nullopt;
  // The qualifiers have to go first. Their lookup compares them with the present alias of each
  // WITH query, read through the scopes' pointers, and would fail once the definitions below are
  // renamed.
  WithQualifiers qualifiers(scopes, renamed, aliases, dialect);
  for (gsp::Statement& s : statements) gsp::walk(s, qualifiers);
  if (!renamed.empty()) {
    // The whole name is replaced by the single new part. The at() calls find their entry because a
    // filled map covers every WITH query that was collected.
    for (auto& [name, cte] : reads) name.name->parts.assign(1, renamed.at(cte));
    for (gsp::Cte* cte : found.ctes) cte->alias = renamed.at(cte);
  }
  for (const auto& a : found.aliased)
    if (auto it = aliases.find(a.factor); it != aliases.end()) *a.alias = it->second;
  return std::string(kWithMarker);
}

// The search runs on a lower-case copy, so a prefix printed in capitals is found as well; folding
// ASCII letters keeps the length, so positions in the copy hold for the text. The marker itself
// must be given in lower case.
std::string restore_with_names(std::string_view text, std::string_view marker) {
  std::string out;
  const std::string folded = ascii_lower(text);
  std::size_t at = 0;
  for (std::size_t hit; (hit = folded.find(marker, at)) != std::string::npos;) {
    std::size_t end = hit + marker.size();
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    // Only the marker followed by digits and an underscore is a prefix: qlwq12_c turns into c,
    // while qlwq_c and qlwq12 are copied as they are. In both cases the search goes on behind what
    // was read.
    if (end == hit + marker.size() || end >= text.size() || text[end] != '_') {
      out.append(text.substr(at, end - at));
    } else {
      out.append(text.substr(at, hit - at));
      ++end;
    }
    at = end;
  }
  out.append(text.substr(at));
  return out;
}

namespace {

// A column name as the generic reading takes it back: bare where it is a plain lower-case name,
// unless `quote` asks for every name quoted.
std::string column_name(std::string_view name, bool quote) {
  const bool plain = !name.empty() && !(name.front() >= '0' && name.front() <= '9') &&
                     std::all_of(name.begin(), name.end(),
                                 [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
  if (plain && !quote) return std::string(name);
  std::string out = "\"";
  for (char c : name) {
    // A quote inside the name is doubled, so a"b is written as "a""b" and reads back as one name.
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

// A table under an alias with a column list (`t AS k(b, a)`) as the query that renames its
// first columns, where the schema gives the table's columns in order.
class TableColumnLists : public gsp::MutVisitor {
 public:
  explicit TableColumnLists(const std::function<const std::vector<std::string>*(std::string_view)>& columns_of)
      : columns_of_(columns_of) {}
  gsp::WalkControl table_factor(gsp::TableFactor& f) override {
    auto* n = f.as<gsp::NamedTable>();
    // Only a table with both an alias and a column list is of interest; function calls are passed
    // over.
    if (!n || n->args || !n->alias || n->alias->columns.empty() || n->name.parts.empty()) return gsp::WalkControl::Continue;
    const std::vector<std::string>* columns = columns_of_(plain_name(n->name));
    // Without known columns, or with more listed names than the table has columns, the positions
    // cannot be matched and the item stays as written.
    if (!columns || columns->size() < n->alias->columns.size()) return gsp::WalkControl::Continue;
    const auto query = [&](bool quote) {
      // For a table t with columns a, b, c, the item t AS k(x, y) becomes (SELECT a AS x, b AS y,
      // c FROM t) AS k. Columns beyond the list keep their names and must still be selected, or
      // they would disappear from k.
      std::string text = "SELECT ";
      for (std::size_t i = 0; i < columns->size(); ++i) {
        if (i) text += ", ";
        text += column_name((*columns)[i], quote);
        if (i < n->alias->columns.size()) text += " AS " + gsp::to_sql(n->alias->columns[i].name);
      }
      return gsp::parse_statements(text + " FROM " + gsp::to_sql(n->name), gsp::Dialect::Generic);
    };
    // A column named like a keyword reads only quoted.
    auto parsed = query(false);
    if (!parsed || parsed->size() != 1 || !parsed->front().as<gsp::Query>()) parsed = query(true);
    // If the quoted form cannot be read back as one query either, the item is left untouched.
    if (!parsed || parsed->size() != 1 || !parsed->front().as<gsp::Query>()) return gsp::WalkControl::Continue;
    gsp::DerivedTable d;
    d.subquery = std::move(*parsed->front().as<gsp::Query>());
    d.alias = n->alias;
    d.alias->columns.clear();
    // n points into f, so everything needed from it has been copied to d by now; it must not be
    // used after this assignment.
    f = gsp::TableFactor(std::move(d));
    renamed = true;
    // The new subquery needs no visit, as its table stands there without an alias.
    return gsp::WalkControl::SkipChildren;
  }
  bool renamed = false;

 private:
  const std::function<const std::vector<std::string>*(std::string_view)>& columns_of_;
};

}  // namespace

// columns_of is asked with the unquoted dotted name and returns null for a table it does not know.
// The visitor keeps a reference to it, so it must live until the walks are done.
bool name_table_column_lists(std::vector<gsp::Statement>& statements,
                             const std::function<const std::vector<std::string>*(std::string_view)>& columns_of) {
  TableColumnLists v(columns_of);
  for (gsp::Statement& s : statements) gsp::walk(s, v);
  return v.renamed;
}

namespace {

// The one-part FROM names a query reads, at any depth, by the key its WITH names meet them by.
class ReadNames : public gsp::Visitor {
 public:
  explicit ReadNames(SqlDialect d) : dialect_(d) {}
  gsp::WalkControl table_factor(const gsp::TableFactor& f) override {
    // A dotted name cannot mean a WITH query, so only names of one part are kept.
    if (const auto* n = f.as<gsp::NamedTable>(); n && n->name.parts.size() == 1)
      keys.insert(gsp::with_key(n->name.parts.front(), dialect_));
    return gsp::WalkControl::Continue;
  }
  std::set<std::string> keys;

 private:
  SqlDialect dialect_;
};

// Gathers the queries first, so that no WITH list is reordered while the walk is going through it.
// Lists of one entry have no order to change.
class WithLists : public gsp::MutVisitor {
 public:
  gsp::WalkControl enter_query(gsp::Query& q) override {
    if (q.with && q.with->ctes.size() > 1) queries.push_back(&q);
    return gsp::WalkControl::Continue;
  }
  std::vector<gsp::Query*> queries;
};

}  // namespace

bool order_with_entries(std::vector<gsp::Statement>& statements, SqlDialect dialect) {
  WithLists lists;
  for (gsp::Statement& s : statements) gsp::walk(s, lists);
  bool moved = false;
  for (gsp::Query* q : lists.queries) {
    std::vector<gsp::Cte>& ctes = q->with->ctes;
    // Where entries cannot see later ones, the name of a later entry means something else, and
    // moving that entry forward would change what is read.
    if (!gsp::body_sees_later_entries(dialect, q->with->recursive)) continue;
    std::vector<std::string> names;
    std::vector<std::set<std::string>> reads;
    for (const gsp::Cte& cte : ctes) {
      names.push_back(gsp::with_key(cte.alias, dialect));
      ReadNames r(dialect);
      if (cte.query) gsp::walk(*cte.query, r);
      reads.push_back(std::move(r.keys));
    }
    // Each entry after the ones it reads, else in the order written; a cycle keeps its order.
    std::vector<std::size_t> order;
    std::vector<bool> placed(ctes.size(), false);
    bool here = false;
    // Each round places the first unplaced entry whose reads are all placed. If a reads c in the
    // list a, b, c, the rounds pick b, then c, then a. The number of entries as pick means that
    // none was found.
    while (order.size() < ctes.size()) {
      std::size_t pick = ctes.size();
      for (std::size_t i = 0; i < ctes.size() && pick == ctes.size(); ++i) {
        if (placed[i]) continue;
        bool ready = true;
        // An entry that reads its own name does not wait for itself, or a recursive one would
        // never be ready.
        for (std::size_t j = 0; j < ctes.size() && ready; ++j)
          ready = placed[j] || j == i || !reads[i].contains(names[j]);
        if (ready) pick = i;
      }
      // Nothing is ready, so the remaining entries wait on a cycle. Taking the first unplaced one
      // in written order guarantees that each round places an entry and the loop ends.
      if (pick == ctes.size())
        for (std::size_t i = 0; i < ctes.size() && pick == ctes.size(); ++i)
          if (!placed[i]) pick = i;
      placed[pick] = true;
      // The pick is compared with its place before it is appended; a single difference means that
      // the list really changes.
      here = here || pick != order.size();
      order.push_back(pick);
    }
    if (!here) continue;
    moved = true;
    std::vector<gsp::Cte> sorted;
    sorted.reserve(ctes.size());
    // The entries are moved out one by one, which is sound because order holds each index exactly
    // once.
    for (std::size_t i : order) sorted.push_back(std::move(ctes[i]));
    ctes = std::move(sorted);
  }
  return moved;
}

// True if at least one list was moved into aliases; lists over a wildcard may still remain
// afterwards.
bool name_listed_columns(std::vector<gsp::Statement>& statements) {
  ListedColumns v;
  for (gsp::Statement& s : statements) gsp::walk(s, v);
  return v.renamed;
}

}  // namespace quorlane::lineage
