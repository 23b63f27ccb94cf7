// The query hook of the planner rewrite: TOP, clauses the planner has no use for, and the
// output-name and column habits of BigQuery, Redshift, Snowflake and DuckDB.
#include <initializer_list>

#include "base/ascii.hpp"
#include "engine/text/chars.hpp"
#include "engine/common/sql_dialect.hpp"
#include "engine/textnorm/tree.hpp"
#include "sql/dialect_semantics.hpp"

namespace quorlane::textnorm {

using namespace gsp;

namespace {

bool same_name(std::string_view a, std::string_view b) { return text::equals_ignore_case(a, b); }

// A copy to put where a name stood: parenthesised when it is an operation, so that it
// keeps its own precedence in the printed text.
Expr inlined(const Expr& e) {
  if (e.as<BinaryOp>() || e.as<UnaryOp>() || e.as<Between>() || e.as<Like>() || e.as<InList>() || e.as<IsCheck>())
    return Expr(Nested{Own<Expr>(e)});
  return e;
}

// Replaces plain identifiers by expressions found under their name; not inside the queries
// of subqueries, whose names are their own.
template <typename Lookup>
class NameReplacer final : public MutVisitor {
 public:
  explicit NameReplacer(Lookup lookup) : lookup_(std::move(lookup)) {}
  // A query nested in the expression resolves names in its own scope, so a column there that
  // shares the name must not be replaced.
  WalkControl enter_query(Query&) override { return WalkControl::SkipChildren; }
  WalkControl expression(Expr& e) override {
    if (const auto* id = e.as<Identifier>())
      if (auto replacement = lookup_(id->ident)) {
        e = std::move(*replacement);
        // The inserted expression is not searched again. In SELECT a + 1 AS b, c AS a, b the last
        // item becomes (a + 1); descending into it would turn that a into c, although it means the
        // column.
        return WalkControl::SkipChildren;
      }
    return WalkControl::Continue;
  }

 private:
  Lookup lookup_;
};
template <typename Lookup>
void replace_names(Expr& e, Lookup lookup) {
  NameReplacer<Lookup> v(std::move(lookup));
  walk(e, v);
}

class NameFinder final : public Visitor {
 public:
  explicit NameFinder(std::string_view name) : name_(name) {}
  bool found = false;
  // This is the same boundary NameReplacer uses, so a name counts as mentioned exactly where it
  // could be replaced.
  WalkControl enter_query(const Query&) override { return WalkControl::SkipChildren; }
  WalkControl expression(const Expr& e) override {
    if (const auto* id = e.as<Identifier>(); id && (name_.empty() || same_name(id->ident.value, name_))) {
      found = true;
      return WalkControl::Stop;
    }
    if (name_.empty() && e.as<CompoundIdentifier>()) {
      found = true;
      return WalkControl::Stop;
    }
    return WalkControl::Continue;
  }

 private:
  // A view of the caller's string, which has to outlive the finder; in mentions both last for the
  // one call.
  std::string_view name_;
};
// A plain identifier `name` in e (any column reference, for an empty name).
bool mentions(const Expr& e, std::string_view name) {
  NameFinder f(name);
  walk(e, f);
  return f.found;
}

// The work list replaces recursion, so a long chain of UNIONs does not deepen the call stack. It
// follows set operation branches and parenthesised queries, not subqueries in FROM or in
// expressions.
void strip_lateral_views(SetExpr& body) {
  std::vector<SetExpr*> todo{&body};
  while (!todo.empty()) {
    SetExpr* s = todo.back();
    todo.pop_back();
    if (auto* sel = s->as<Select>()) sel->lateral_views.clear();
    else if (auto* q = s->as<QueryBody>()) {
      if (q->query) todo.push_back(&q->query->body);
    } else if (auto* op = s->as<SetOperation>()) {
      if (op->left) todo.push_back(op->left.get());
      if (op->right) todo.push_back(op->right.get());
    }
  }
}

bool is_literal_item(const Expr& e) {
  return e.as<Value>() || e.as<Tuple>() || e.as<StructLiteral>() || e.as<ArrayLiteral>();
}

// SELECT TOP 5 a becomes SELECT a with LIMIT 5. WITH TIES and PERCENT pick rows in ways a plain
// row count cannot express, and a LIMIT already present wins, so in those cases TOP stays. The
// quantity has to be copied before the reset destroys it.
void top_to_limit(Query& q, Select& s) {
  if (q.limit || !s.top || s.top->with_ties || s.top->percent || !s.top->quantity) return;
  q.limit = s.top->quantity;
  s.top.reset();
}

// GROUP BY x with a + 1 AS x in the select list becomes GROUP BY a + 1. Just a bare name standing
// as the whole grouping item is replaced, and the first item with that alias wins.
void group_by_aliases(Select& s) {
  if (!s.group_by || s.group_by->all) return;
  for (Expr& g : s.group_by->exprs) {
    const auto* id = g.as<Identifier>();
    if (!id) continue;
    for (const SelectItem& item : s.projection)
      if (item.kind == SelectItem::Kind::ExprWithAlias && same_name(item.alias.value, id->ident.value)) {
        // This overwrites the node id points into, so id must not be read afterwards; the break
        // ensures that. The expression is copied because the select list still needs it.
        g = item.expr;
        break;
      }
  }
}

// With FROM ds.t JOIN u USING (id), a bare id in the select list becomes t.id. The qualifier is
// the first table's alias or else the last part of its name; a first source with neither, such as
// an unaliased subquery, leaves the query unchanged.
void using_qualifiers(Select& s) {
  if (s.from.empty()) return;
  const TableWithJoins& first = s.from[0];
  std::optional<std::string> qualifier;
  std::visit(
      [&](const auto& factor) {
        // Factor types that have no alias member drop out at compile time, which lets one lambda
        // serve all alternatives of the variant.
        if constexpr (requires { factor.alias; })
          if (factor.alias) qualifier = factor.alias->name.value;
      },
      first.relation.node);
  if (const auto* t = first.relation.as<NamedTable>(); t && !t->alias && t->name.last()) qualifier = t->name.last()->value;
  if (!qualifier) return;
  std::vector<std::string> columns;
  for (const Join& j : first.joins) {
    // In inner and left joins the merged USING column equals the left table's. A right or full
    // join can yield rows where the left column is null and the merged one is not, so qualifying
    // it would change the result.
    const bool inner_or_left = j.op == JoinOperator::Join || j.op == JoinOperator::Inner || j.op == JoinOperator::Left ||
                               j.op == JoinOperator::LeftOuter;
    if (!inner_or_left || j.constraint.kind != JoinConstraint::Kind::Using) continue;
    for (const ObjectName& n : j.constraint.using_columns)
      if (n.last()) columns.push_back(n.last()->value);
  }
  if (columns.empty()) return;
  auto lookup = [&](const Ident& id) -> std::optional<Expr> {
    for (const std::string& c : columns)
      if (same_name(c, id.value)) return Expr(CompoundIdentifier{{Ident{*qualifier, 0, {}}, id}});
    return std::nullopt;
  };
  for (SelectItem& item : s.projection) {
    if (item.kind == SelectItem::Kind::Expr || item.kind == SelectItem::Kind::ExprWithAlias) replace_names(item.expr, lookup);
    // The expressions of a * REPLACE (...) list refer to the same columns and get the same
    // qualifier.
    for (auto& r : item.options.replace) replace_names(r.expr, lookup);
  }
}

// Each item may use the aliases of items before it, as Redshift allows. From a + 1 AS x, x * 2 AS
// y, y the second item becomes (a + 1) * 2, and since it is recorded after its own replacement,
// the third gets the full expression without a second pass.
void lateral_aliases(Select& s) {
  std::vector<std::pair<std::string, Expr>> recorded;
  for (SelectItem& item : s.projection) {
    if (item.kind != SelectItem::Kind::Expr && item.kind != SelectItem::Kind::ExprWithAlias) continue;
    if (!recorded.empty())
      replace_names(item.expr, [&](const Ident& id) -> std::optional<Expr> {
        for (const auto& [name, e] : recorded)
          if (name == base::ascii_lower(id.value)) return inlined(e);
        return std::nullopt;
      });
    // For x + 1 AS x the name inside is the column. Recording the alias would make later uses of x
    // expand to something that itself contains x, so it is left out.
    if (item.kind != SelectItem::Kind::ExprWithAlias || mentions(item.expr, item.alias.value)) continue;
    const std::string key = base::ascii_lower(item.alias.value);
    // A repeated alias takes its latest definition. Keys are stored in lower case, and the lookup
    // folds each identifier the same way.
    std::erase_if(recorded, [&](const auto& r) { return r.first == key; });
    recorded.emplace_back(key, item.expr);
  }
}

}  // namespace

namespace {

// Which dialects switch each rule group on.
using D = SqlDialect;
// Each dialect takes the bit at its enum value, so those values must stay below 64.
constexpr std::uint64_t dialects(std::initializer_list<SqlDialect> ds) {
  std::uint64_t m = 0;
  for (SqlDialect d : ds) m |= std::uint64_t{1} << static_cast<unsigned>(d);
  return m;
}
struct SwitchRow {
  bool ParsedRewriteVisitor::*flag;
  std::uint64_t dialects;
  bool all_but = false;  // on for every dialect except these
};
using V = ParsedRewriteVisitor;
constexpr SwitchRow kSwitches[] = {
    {&V::non_postgres_family, dialects({D::Generic, D::Postgres, D::CockroachDb, D::DataFusion, D::Materialize, D::RisingWave}), true},
    {&V::bq_tuple_in, dialects({D::BigQuery})},
    {&V::bq_bitwise, dialects({D::BigQuery})},
    {&V::bq_array_concat, dialects({D::BigQuery})},
    {&V::bq_any_value_having, dialects({D::BigQuery})},
    {&V::pg_composite_field, dialects({D::Postgres})},
    {&V::pg_trgm_match, dialects({D::Postgres})},
    {&V::pg_is_normalized, dialects({D::Postgres})},
    {&V::duckdb_slice, dialects({D::DuckDb})},
    {&V::duckdb_interval, dialects({D::DuckDb})},
    {&V::redshift_partiql_json, dialects({D::Redshift})},
    {&V::bq_field_chain, dialects({D::BigQuery})},
    {&V::bq_udf_names, dialects({D::BigQuery})},
    {&V::bq_frame_placeholders, dialects({D::BigQuery})},
    {&V::bq_literal_aliases, dialects({D::BigQuery})},
    {&V::bq_group_by_aliases, dialects({D::BigQuery})},
    {&V::bq_using_qualifiers, dialects({D::BigQuery})},
    {&V::redshift_lateral_aliases, dialects({D::Redshift})},
    {&V::snowflake_alias_columns, dialects({D::Snowflake})},
};

}  // namespace

ParsedRewriteVisitor::ParsedRewriteVisitor(SqlDialect dialect) {
  for (const SwitchRow& row : kSwitches) {
    const bool listed = (row.dialects >> static_cast<unsigned>(dialect)) & 1;
    // The comparison inverts the list for all_but rows. For non_postgres_family, Postgres is
    // listed and gets true != true, which is off, while DuckDb gets false != true, which is on.
    this->*row.flag = listed != row.all_but;
  }
}

WalkControl ParsedRewriteVisitor::enter_query(Query& q) {
  // s is null when the body is a set operation or a parenthesised query; such a query loses its
  // lateral views here and gets none of the Select rewrites below.
  Select* s = q.body.as<Select>();
  if (s) {
    top_to_limit(q, *s);
    s->cluster_by.clear();
    s->distribute_by.clear();
    s->sort_by.clear();
  }
  strip_lateral_views(q.body);
  if (!s) return WalkControl::Continue;
  if (bq_literal_aliases)
    for (std::size_t i = 0; i < s->projection.size(); ++i) {
      SelectItem& item = s->projection[i];
      if (item.kind != SelectItem::Kind::Expr || !is_literal_item(item.expr)) continue;
      item.kind = SelectItem::Kind::ExprWithAlias;
      // The number is the position among all items, not just the literals: SELECT 1, a, 'x' names
      // items 0 and 2, so the names differ within one select list.
      item.alias = Ident{"__quorlane_bq_lit_" + std::to_string(i), 0, {}};
    }
  if (bq_group_by_aliases) group_by_aliases(*s);
  if (bq_using_qualifiers) using_qualifiers(*s);
  if (redshift_lateral_aliases) lateral_aliases(*s);
  if (snowflake_alias_columns) alias_duplicate_outputs(s->projection, "__quorlane_snowflake_alias_", expression_last_name);
  return WalkControl::Continue;
}

namespace {

class EqualsAliases final : public MutVisitor {
 public:
  void enter_select(Select& s) override {
    for (SelectItem& item : s.projection) {
      if (item.kind != SelectItem::Kind::Expr) continue;
      // SELECT x = a + 1 is read as a + 1 AS x. The left side has to be a bare name; t.x = 1
      // remains a comparison.
      auto* b = item.expr.as<BinaryOp>();
      if (!b || b->op != BinaryOperator::Eq || !b->left || !b->right) continue;
      const auto* name = b->left->as<Identifier>();
      if (!name) continue;
      // Both parts live inside item.expr, so the name is copied and the value moved out before the
      // assignment destroys the old node.
      Ident alias = name->ident;
      Expr value = std::move(*b->right);
      item.expr = std::move(value);
      item.alias = std::move(alias);
      item.kind = SelectItem::Kind::ExprWithAlias;
    }
  }
};

}  // namespace

void read_equals_aliases(Statement& statement, SqlDialect dialect) {
  // Where a dialect has no such alias form, x = 1 in a select list is a boolean expression and
  // must not be touched.
  if (!vernatic::dialect_semantics(to_dialect_type(dialect)).equals_column_alias) return;
  EqualsAliases v;
  walk(statement, v);
}

// The order matters. Equals aliases are read first because the later rewrites look for items
// already marked as aliased, and duplicate outputs are renamed last, once the walk has added its
// own aliases. A statement that is not a query skips the two query steps but is still walked.
void prepare_parsed_statement(Statement& statement, SqlDialect dialect) {
  read_equals_aliases(statement, dialect);
  Query* q = statement.as<Query>();
  if (q) rewrite_parsed_query(*q);
  ParsedRewriteVisitor v(dialect);
  walk(statement, v);
  if (q) rename_duplicate_outputs(q->body, vernatic::name_fold(to_dialect_type(dialect)) == vernatic::NameFold::Lower);
}

}  // namespace quorlane::textnorm
