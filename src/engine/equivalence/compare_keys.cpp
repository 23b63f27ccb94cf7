/*
 * Finds the clauses in two SQL texts that can change the rows, and reports where the two disagree.
 * A walk over each parsed text turns such clauses into text keys, a fixed prefix that mostly has a
 * body after it, and two texts agree when their keys are equal. Many bodies replace table
 * qualifiers with numbered placeholders before printing, so that a different alias alone does not
 * count there. Aggregate calls with FILTER take a second path, into a sorted list of name,
 * arguments and condition. Only after a mismatch are keys turned back into SQL-like words for the
 * message, so the prefixes written by the key builders must match the word table further down.
 */
#include "engine/equivalence/compare_keys.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "engine/equivalence/compare_text.hpp"
#include "engine/front/front.hpp"
#include "engine/gsp/dialect.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/gsp/walk.hpp"

namespace quorlane::equivalence {

using namespace gsp;

namespace {

std::string lower(std::string_view s) { return base::to_lower_full(s); }

using key_text::joined;

// Works for every kind of FROM item through one generic lambda. A null pointer means the kind has
// no alias member, while a pointer to an empty optional means that none was written; callers must
// test both.
const std::optional<TableAlias>* alias_of(const TableFactor& f) {
  return std::visit(
      [](const auto& n) -> const std::optional<TableAlias>* {
        if constexpr (requires { n.alias; })
          return &n.alias;
        else
          return nullptr;
      },
      f.node);
}

// The name by which columns refer to this FROM item, lower-cased. An alias hides the table name:
// "Sales.Orders o" gives "o", and "Sales.Orders" alone gives "orders". An unaliased item that is
// not a named table has none.
std::optional<std::string> binding_name(const TableFactor& f) {
  const auto* alias = alias_of(f);
  if (alias && *alias) return lower((*alias)->name.value);
  if (const auto* t = f.as<NamedTable>(); t && !t->name.parts.empty()) return lower(t->name.parts.back().value);
  return std::nullopt;
}

// Applies qualifier_placeholder to every expression the walk reaches. It holds the bindings by
// reference, so a qualifier met for the first time is added to the caller's map and keeps its
// number for the rest of the walk.
class Placeholders : public MutVisitor {
 public:
  explicit Placeholders(QualifierBindings& b) : b_(b) {}
  WalkControl expression(Expr& e) override {
    qualifier_placeholder(e, b_);
    return WalkControl::Continue;
  }

 private:
  QualifierBindings& b_;
};

// TOP is not counted here, as it belongs to the SELECT and not to the query around it; it gets
// keys of its own.
bool has_row_limit(const Query& q) { return q.limit || q.offset || q.fetch || !q.limit_by.empty(); }

// Looks through parentheses to the SELECT or set operation inside. Limits written on the queries
// it passes are dropped from view, so a caller that needs them must test the queries themselves.
const SetExpr& unwrapped(const SetExpr& body) {
  const SetExpr* b = &body;
  while (const auto* qb = b->as<QueryBody>()) b = &qb->query->body;
  return *b;
}

// Every SELECT reachable from a body through set operations and parenthesised queries.
template <class F>
void each_select(const SetExpr& body, F&& f) {
  vernatic::maybe_grow([&] {
    if (const auto* s = body.as<Select>()) {
      f(*s);
    } else if (const auto* op = body.as<SetOperation>()) {
      each_select(*op->left, f);
      each_select(*op->right, f);
    } else if (const auto* qb = body.as<QueryBody>()) {
      each_select(qb->query->body, f);
    }
  });
}

// Collects the row limits inside one side of a set operation, down through nested operations and
// parentheses. The row-limit key carries no quantity, so LIMIT 5 and LIMIT 10 on a branch give the
// same key, while TOP keeps its text: TOP 3 gives "branch-setop-top:3".
void setop_branch_keys(const SetExpr& branch, KeySet& keys) {
  vernatic::maybe_grow([&] {
    if (const auto* op = branch.as<SetOperation>()) {
      setop_branch_keys(*op->left, keys);
      setop_branch_keys(*op->right, keys);
    } else if (const auto* s = branch.as<Select>()) {
      if (s->top) keys.insert("branch-setop-top:" + top_text(*s->top));
    } else if (const auto* qb = branch.as<QueryBody>()) {
      if (has_row_limit(*qb->query)) keys.insert("branch-setop-row-limit");
      setop_branch_keys(qb->query->body, keys);
    }
  });
}

// Keeps an absent field apart from each present one, and a custom unit, kept as written, apart
// from the built-in ones.
std::string unit_form(const std::optional<DateTimeField>& f) {
  if (!f) return "None";
  if (f->unit == DateTimeUnit::Custom) return "Some(Custom(\"" + f->text + "\"))";
  return "Some(" + std::string(unit_name(f->unit)) + ")";
}

// Keys for the parts of a call beyond its name and plain arguments. Most leave the function's name
// out, so they tell that a clause occurs and with what text, not on which call.
void function_keys(const FunctionCall& call, KeySet& keys) {
  auto nulls = [](NullTreatment n) { return std::string("fn-nulls:") + (n == NullTreatment::Ignore ? "IGNORE" : "RESPECT"); };
  // ASC is the direction a key takes unwritten, in every dialect: written or not, it orders alike.
  auto items = [](const std::vector<OrderByItem>& v) {
    return joined(v, ",", [](const OrderByItem& o) {
      // Only an explicit ASC is rewritten. DESC and an unwritten direction print as they stand, so
      // "x ASC" and "x" meet in one text while "x DESC" stays apart.
      if (o.asc != std::optional<bool>(true)) return to_sql(o);
      OrderByItem unwritten = o;
      unwritten.asc.reset();
      return to_sql(unwritten);
    });
  };
  if (call.filter) keys.insert("fn-filter:" + to_sql(*call.filter));
  // The same key is made for a null treatment after the call and for one inside the parentheses,
  // so first_value(x) IGNORE NULLS and first_value(x IGNORE NULLS) agree.
  if (call.null_treatment) keys.insert(nulls(*call.null_treatment));
  // Matches just the two-part form: SAFE.Parse_Date(...) gives "fn-safe:parse_date". A longer name
  // that starts with the same word gives no key.
  if (call.name.parts.size() == 2 && base::ascii_lower(call.name.parts[0].value) == "safe")
    keys.insert("fn-safe:" + lower(call.name.parts[1].value));
  if (!call.within_group.empty()) keys.insert("fn-within-group:" + items(call.within_group));
  // The clauses below live in a written argument list; other kinds of arguments have none to read.
  if (call.args.kind != FunctionArguments::Kind::List) return;
  for (const ArgClause& c : call.args.list.clauses) {
    switch (c.kind) {
      case ArgClause::Kind::NullTreatment: keys.insert(nulls(c.nulls)); break;
      case ArgClause::Kind::OrderBy: {
        // The keys after one that is the call's own argument decide nothing the plans do not
        // compare themselves (rows tied in it list equal values, where their type keeps them so).
        std::vector<OrderByItem> order = c.order_by;
        // The last key needs no test, since nothing follows it to cut. For array_agg(a ORDER BY b,
        // a, c), b matches no argument and a does at index 1, so the list is cut to two and the
        // key reads "b,a".
        for (std::size_t i = 0; i + 1 < order.size(); ++i)
          if (std::any_of(call.args.list.args.begin(), call.args.list.args.end(), [&](const FunctionArg& a) {
                // Compares the expression without its direction, so that "a DESC" also counts as
                // the argument a. Named arguments do not take part.
                return a.kind == FunctionArg::Kind::Unnamed && to_sql(a) == to_sql(order[i].expr);
              })) {
            order.resize(i + 1);
            break;
          }
        keys.insert("agg-arg-orderby:" + items(order));
        break;
      }
      case ArgClause::Kind::Limit:
        if (c.expr) keys.insert("agg-arg-limit:" + to_sql(*c.expr));
        break;
      case ArgClause::Kind::OnOverflowTruncate:
        // The count flag follows a bar so that two truncations that differ only in WITH COUNT stay
        // apart. The filler text may be absent, which leaves the part before the bar empty.
        keys.insert("listagg-overflow-truncate:" + (c.expr ? to_sql(*c.expr) : std::string()) + "|" +
                    (c.with_count ? "true" : "false"));
        break;
      case ArgClause::Kind::JsonNull:
        keys.insert(std::string("json-null:") + (c.absent_on_null ? "ABSENT ON NULL" : "NULL ON NULL"));
        break;
      // ON OVERFLOW ERROR is what LISTAGG does when nothing is written, so it gets no key and
      // equals the unwritten form.
      case ArgClause::Kind::OnOverflowError:
      case ArgClause::Kind::Having:
      case ArgClause::Kind::Separator: break;
    }
  }
}

// A quantity written as a number or a plain quoted string makes no key by itself; anything else,
// such as a column, makes a "dyn-interval:" key with both unit fields. An interval with a second
// field, such as YEAR TO MONTH, is also keyed whole, whether or not its quantity is fixed.
void interval_keys(const Expr& e, const Interval& iv, KeySet& keys) {
  const auto* v = iv.value ? iv.value->as<Value>() : nullptr;
  bool fixed = v && (v->kind == ValueKind::Number ||
                     (v->kind == ValueKind::String &&
                      (v->string_kind == StringKind::SingleQuoted || v->string_kind == StringKind::DoubleQuoted)));
  if (!fixed && iv.value)
    keys.insert("dyn-interval:" + to_sql(*iv.value) + "|" + unit_form(iv.leading_field) + "|" + unit_form(iv.last_field));
  if (iv.last_field) keys.insert("qualified-interval:" + to_sql(e));
}

// EXCEPT and EXCLUDE are two spellings of one operation, so their names go into one sorted,
// lower-cased set: both * EXCEPT (B, a) and * EXCLUDE (a, b) give "star-exclude:{a,b}". REPLACE
// makes one key per replaced column, since its expression matters too.
void star_modifier_keys(const Select& s, KeySet& keys) {
  for (const SelectItem& item : s.projection) {
    if (item.kind != SelectItem::Kind::Wildcard && item.kind != SelectItem::Kind::QualifiedWildcard) continue;
    QualifierBindings bindings = from_clause_bindings(s);
    std::set<std::string> names;
    for (const Ident& i : item.options.except) names.insert(lower(i.value));
    for (const Ident& i : item.options.exclude) names.insert(lower(i.value));
    if (!names.empty()) keys.insert("star-exclude:{" + joined(names, ",", [](const std::string& n) { return n; }) + "}");
    for (const auto& r : item.options.replace)
      keys.insert("star-replace:" + lower(r.column.value) + "=" + placeholder_text(r.expr, bindings));
  }
}

// The start condition comes before the bar and the relationships after it, and clause_sql splits
// at that bar. Without START WITH the first part is empty but the bar stays.
void connect_by_keys(const Select& s, KeySet& keys) {
  if (!s.connect_by) return;
  const QualifierBindings bindings = from_clause_bindings(s);
  const ConnectBy& c = *s.connect_by;
  keys.insert("connect-by:" + (c.start_with ? placeholder_text(*c.start_with, bindings) : std::string()) + "|" +
              joined(c.relationships, ",", [&](const Expr& e) { return placeholder_text(e, bindings); }));
}

// All views of one SELECT go into a single key, in written order, because a later view can read
// the columns of an earlier one. Their aliases are left out.
void lateral_view_keys(const Select& s, KeySet& keys) {
  if (s.lateral_views.empty()) return;
  keys.insert("lateral-views:" + joined(s.lateral_views, "|", [](const LateralView& v) {
                return "lateral-view:" + to_sql(v.expr) + (v.outer ? " OUTER" : "");
              }));
}

// The table needs a name of at least one part, as back() is called on it when there is no alias;
// clause_scope_table_factor_keys checks this first.
std::string sample_text(const NamedTable& t, const TableSample& s) {
  QualifierBindings bindings;
  // The sampled table is bound before anything is printed and so is always @1. BUCKET 1 OUT OF 4
  // ON t.id and the same clause under the alias u both print @1.id.
  bindings.bind(lower(t.alias ? t.alias->name.value : t.name.parts.back().value));
  std::vector<std::string> pieces{s.sample_keyword ? "SAMPLE" : "TABLESAMPLE"};
  if (!s.method.empty()) pieces.push_back(s.method);
  if (s.quantity)
    pieces.push_back(std::string(s.parenthesized ? "(" : "") + to_sql(*s.quantity) + (s.unit.empty() ? "" : " " + s.unit) +
                     (s.parenthesized ? ")" : ""));
  if (s.seed) pieces.push_back(s.seed_keyword + " (" + to_sql(*s.seed) + ")");
  if (s.bucket && s.bucket_total)
    pieces.push_back("(BUCKET " + to_sql(*s.bucket) + " OUT OF " + to_sql(*s.bucket_total) +
                     (s.bucket_on ? " ON " + placeholder_text(*s.bucket_on, bindings) : "") + ")");
  if (s.offset) pieces.push_back("OFFSET " + placeholder_text(*s.offset, bindings));
  return joined(pieces, " ", [](const std::string& p) { return p; });
}

// Source tables are bound first, so their numbers follow their place and not the order in which
// the aggregates mention them. Aliases on aggregates and on listed values are left out, and a
// subquery as value source is recorded by kind alone.
std::string pivot_key(const PivotFactor& p) {
  QualifierBindings bindings;
  if (p.source) register_binding_names(*p.source, bindings);
  auto ph = [&](const Expr& e) { return placeholder_text(e, bindings); };
  std::string column = p.value_column.size() == 1 ? ph(p.value_column[0])
                                                  : "(" + joined(p.value_column, ", ", ph) + ")";
  std::string source;
  switch (p.value_source) {
    case PivotFactor::Source::Subquery: source = "subquery"; break;
    case PivotFactor::Source::Any:
      source = "any:" + joined(p.any_order_by, ",", [](const OrderByItem& o) { return placeholder_order_item_text(o); });
      break;
    case PivotFactor::Source::List:
      source = "list:" + joined(p.values, ",", [&](const ExprWithAlias& v) { return ph(v.expr); });
      break;
  }
  return "pivot:agg=[" + joined(p.aggregates, ",", [&](const ExprWithAlias& a) { return ph(a.expr); }) +
         "]|for=" + column + "|src=" + source + "|default=" + (p.default_on_null ? ph(*p.default_on_null) : "");
}

// Passes each hook of the walk on to the public function for that kind of node. Every hook returns
// Continue, so clauses in nested queries and expressions are reached as well.
class ClauseScope : public Visitor {
 public:
  explicit ClauseScope(KeySet& k) : keys_(k) {}
  WalkControl enter_query(const Query& q) override {
    clause_scope_query_keys(q, keys_);
    return WalkControl::Continue;
  }
  WalkControl table_factor(const TableFactor& f) override {
    clause_scope_table_factor_keys(f, keys_);
    return WalkControl::Continue;
  }
  WalkControl expression(const Expr& e) override {
    clause_scope_expression_keys(e, keys_);
    return WalkControl::Continue;
  }

 private:
  KeySet& keys_;
};

// Such a name reads the query's own WITH item, not a stored table. The name passed in must already
// be lower-cased.
bool is_own_cte_name(const Query& q, const std::string& name) {
  if (!q.with) return false;
  for (const Cte& c : q.with->ctes)
    if (lower(c.alias.value) == name) return true;
  return false;
}

// The qualifier of a query's one plain table, when the query reads exactly one.
std::optional<std::string> single_table_binding(const Query& q) {
  const auto* s = q.body.as<Select>();
  if (!s || s->from.size() != 1 || !s->from[0].joins.empty() || !s->lateral_views.empty()) return std::nullopt;
  const auto* t = s->from[0].relation.as<NamedTable>();
  if (!t || t->args || t->name.parts.empty()) return std::nullopt;
  // Tested for one-part names only, because a name with a schema cannot refer to a CTE.
  if (t->name.parts.size() == 1 && is_own_cte_name(q, lower(t->name.parts[0].value))) return std::nullopt;
  return lower(t->alias ? t->alias->name.value : t->name.parts.back().value);
}

// Rewrites t.x to x where t is the given binding; longer names and other qualifiers are left
// alone. It keeps a reference to the binding, which must outlive the walk.
class StripBinding : public MutVisitor {
 public:
  explicit StripBinding(const std::string& b) : b_(b) {}
  WalkControl expression(Expr& e) override {
    if (auto* c = e.as<CompoundIdentifier>(); c && c->parts.size() == 2 && lower(c->parts[0].value) == b_) {
      // Copied out before the assignment, which replaces the node that c points into.
      Ident last = c->parts[1];
      e = Identifier{std::move(last)};
    }
    return WalkControl::Continue;
  }

 private:
  const std::string& b_;
};

// Builds one "name|args|filter" key for each call with FILTER, in the order of the walk. The stack
// holds the single-table binding of every query now open, so a call is read against its innermost
// query.
class AggregateFilters : public Visitor {
 public:
  std::vector<std::optional<std::string>> stack;
  std::vector<std::string> keys;

  WalkControl enter_query(const Query& q) override {
    // Pushed even when there is no binding, so that the pop in leave_query always removes this
    // query's own entry.
    stack.push_back(single_table_binding(q));
    return WalkControl::Continue;
  }
  void leave_query(const Query&) override { stack.pop_back(); }
  WalkControl expression(const Expr& e) override {
    const auto* call = e.as<FunctionCall>();
    if (!call || !call->filter) return WalkControl::Continue;
    // The stack is empty for an expression that stands outside any query.
    const std::optional<std::string> binding = stack.empty() ? std::nullopt : stack.back();
    std::string name = call->name.parts.empty() ? std::string() : lower(call->name.parts.back().value);
    std::string args;
    // Without an argument list the middle part of the key stays empty, and filter_call_sql prints
    // it as "()".
    if (call->args.kind != FunctionArguments::Kind::None) {
      // Walk a bare copy of the call, so that every expression of its arguments is rewritten.
      FunctionCall bare;
      bare.args = call->args;
      Expr copy(std::move(bare));
      if (binding) {
        StripBinding strip(*binding);
        // Stripping has to run before the placeholders: once t.x has become @1.x, its qualifier no
        // longer equals the binding.
        walk(copy, strip);
      }
      QualifierBindings map;
      Placeholders ph(map);
      walk(copy, ph);
      args = to_sql(copy.as<FunctionCall>()->args);
    }
    // Works on a copy, because the tree belongs to the Front and is only lent to the visitor.
    Expr filter = *call->filter;
    if (binding) {
      StripBinding strip(*binding);
      walk(filter, strip);
    }
    keys.push_back(name + "|" + args + "|" + placeholder_text(filter));
    return WalkControl::Continue;
  }
};

}  // namespace

// Numbers go by first use: the first name gets @1, the next new one @2, and a repeated name gets
// back what it had. Entries must not be removed, as the next number comes from the size of the
// map.
const std::string& QualifierBindings::bind(const std::string& name) {
  auto it = map_.find(name);
  if (it == map_.end()) it = map_.emplace(name, "@" + std::to_string(map_.size() + 1)).first;
  return it->second;
}

const std::string* QualifierBindings::find(const std::string& name) const {
  auto it = map_.find(name);
  return it == map_.end() ? nullptr : &it->second;
}

// Binds the item's own name before those inside it, and goes through nested joins and the sources
// of PIVOT and UNPIVOT in written order. That fixed order is what makes the numbers of two queries
// comparable.
void register_binding_names(const TableFactor& factor, QualifierBindings& bindings) {
  vernatic::maybe_grow([&] {
    if (auto name = binding_name(factor)) bindings.bind(*name);
    if (const auto* n = factor.as<NestedJoin>(); n && n->table) {
      register_binding_names(n->table->relation, bindings);
      for (const Join& j : n->table->joins) register_binding_names(j.relation, bindings);
    } else if (const auto* p = factor.as<PivotFactor>(); p && p->source) {
      register_binding_names(*p->source, bindings);
    } else if (const auto* u = factor.as<UnpivotFactor>(); u && u->source) {
      register_binding_names(*u->source, bindings);
    }
  });
}

// For FROM orders o JOIN customers c this gives o = @1 and c = @2. Another query that names them x
// and y gets the same two numbers, so its keys match.
QualifierBindings from_clause_bindings(const Select& select) {
  QualifierBindings out;
  for (const TableWithJoins& item : select.from) {
    register_binding_names(item.relation, out);
    for (const Join& j : item.joins) register_binding_names(j.relation, out);
  }
  return out;
}

// Joins all parts but the last into one lower-cased qualifier, so S.T.x is bound under "s.t" and
// becomes @n.x. A bare column is left alone, as it has no qualifier to replace.
void qualifier_placeholder(Expr& node, QualifierBindings& bindings) {
  auto* c = node.as<CompoundIdentifier>();
  if (!c || c->parts.size() < 2) return;
  std::string qualifier;
  for (std::size_t i = 0; i + 1 < c->parts.size(); ++i) qualifier += (i ? "." : "") + lower(c->parts[i].value);
  Ident placeholder{bindings.bind(qualifier), 0, {}};
  // Taken out first, since the next line replaces the vector it lives in.
  Ident last = c->parts.back();
  c->parts = {std::move(placeholder), std::move(last)};
}

std::string placeholder_text(const Expr& expression, const QualifierBindings& bindings) {
  Expr copy = expression;
  // Works on its own copy of the map, so a qualifier that FROM does not bind, such as one from an
  // outer query, gets the next number here without shifting the numbers of later calls.
  QualifierBindings map = bindings;
  Placeholders ph(map);
  walk(copy, ph);
  return to_sql(copy);
}

// Starts with no bindings, so qualifiers are numbered by their first use inside this one item.
std::string placeholder_order_item_text(const OrderByItem& item) {
  OrderByItem copy = item;
  QualifierBindings map;
  Placeholders ph(map);
  walk(copy.expr, ph);
  return to_sql(copy);
}

// A compact form that top_sql reads back: TOP 10 PERCENT WITH TIES gives "10pt", and a TOP without
// a quantity starts with "*". The order of the two letters matters to that reader.
std::string top_text(const Top& top) {
  std::string out = "*";
  if (top.quantity) {
    const auto* v = top.quantity->as<Value>();
    out = v && v->kind == ValueKind::Number ? v->text : to_sql(*top.quantity);
  }
  return out + (top.percent ? "p" : "") + (top.with_ties ? "t" : "");
}

void clause_scope_expression_keys(const Expr& e, KeySet& keys) {
  if (const auto* call = e.as<FunctionCall>()) function_keys(*call, keys);
  if (const auto* iv = e.as<Interval>()) interval_keys(e, *iv, keys);
  // The plan reads a collated text as the text: the collation decides the rows all the same.
  if (const auto* c = e.as<Collate>()) keys.insert("collate:" + lower(to_sql(c->collation)));
}

// A limit on a set operation and a limit on one of its branches keep different rows, hence the
// separate keys. TOP on a plain SELECT is "select-top:", but inside a branch it is
// "branch-setop-top:".
void clause_scope_query_keys(const Query& q, KeySet& keys) {
  const SetExpr& body = unwrapped(q.body);
  // The limit is read from the query itself but the body after unwrapping, so a limit placed after
  // a parenthesised UNION still counts as one on the whole operation.
  if (has_row_limit(q) && body.as<SetOperation>()) keys.insert("whole-setop-row-limit");
  if (const auto* op = body.as<SetOperation>()) {
    setop_branch_keys(*op->left, keys);
    setop_branch_keys(*op->right, keys);
  } else if (const auto* s = body.as<Select>(); s && s->top) {
    keys.insert("select-top:" + top_text(*s->top));
  }
  each_select(q.body, [&](const Select& s) { lateral_view_keys(s, keys); });
  each_select(q.body, [&](const Select& s) { star_modifier_keys(s, keys); });
  each_select(q.body, [&](const Select& s) { connect_by_keys(s, keys); });
}

// Keys for FROM items that add columns, choose a version or sample of a table, or reshape rows.
// The version and UNNEST keys do not name the table.
void clause_scope_table_factor_keys(const TableFactor& f, KeySet& keys) {
  if (const auto* t = f.as<NamedTable>()) {
    if (t->with_ordinality) keys.insert("table-with-ordinality:" + to_sql(t->name));
    if (t->version)
      keys.insert(std::string("table-version:") +
                  (t->version->kind == TableVersion::Kind::ForSystemTimeAsOf ? " FOR SYSTEM_TIME AS OF " : " ") +
                  to_sql(t->version->expr));
    // sample_text takes the last part of the name, so an empty name must be kept out here.
    if (t->sample && !t->name.parts.empty()) keys.insert("table-sample:" + sample_text(*t, *t->sample));
  } else if (const auto* u = f.as<UnnestFactor>()) {
    if (u->with_offset) keys.insert("unnest-with-offset");
    if (u->with_ordinality) keys.insert("unnest-with-ordinality");
  } else if (const auto* p = f.as<PivotFactor>()) {
    keys.insert(pivot_key(*p));
  } else if (const auto* u = f.as<UnpivotFactor>()) {
    keys.insert("unpivot-in:(" + joined(u->columns, ", ", [](const ExprWithAlias& c) { return to_sql(c.expr); }) + ")");
  }
}

KeySet clause_scope_keys(std::string_view sql, SqlDialect dialect) {
  front::Front input(sql, nullptr);
  return clause_scope_keys(input, dialect);
}

KeySet clause_scope_keys(front::Front& input, SqlDialect dialect) {
  KeySet keys;
  // When there are no statements to read, the result is an empty set and not an error.
  const auto& statements = input.statements(dialect_for_equivalence(dialect));
  if (!statements) return keys;
  ClauseScope hooks(keys);
  for (const Statement& s : *statements) walk(s, hooks);
  return keys;
}

std::vector<std::string> collect_aggregate_filters(std::string_view sql, Dialect dialect) {
  front::Front input(sql, nullptr);
  return collect_aggregate_filters(input, dialect);
}

std::vector<std::string> collect_aggregate_filters(front::Front& input, Dialect dialect) {
  const auto& statements = input.statements(dialect);
  if (!statements) return {};
  AggregateFilters hooks;
  for (const Statement& s : *statements) walk(s, hooks);
  // The move must be written out: hooks.keys is a member of a local object, and returning a member
  // would otherwise copy it.
  return std::move(hooks.keys);
}

std::vector<std::string> aggregate_filter_keys(std::string_view sql, SqlDialect dialect) {
  front::Front input(sql, nullptr);
  return aggregate_filter_keys(input, dialect);
}

std::vector<std::string> aggregate_filter_keys(front::Front& input, SqlDialect dialect) {
  std::vector<std::string> keys = collect_aggregate_filters(input, dialect_for_equivalence(dialect));
  // FILTER is PostgreSQL syntax, so a reading that finds no such call is tried again in that
  // dialect. This also happens when the first reading succeeded and the query simply has none.
  if (keys.empty()) keys = collect_aggregate_filters(input, Dialect::PostgreSql);
  // Sorting makes the order of the calls irrelevant but keeps duplicates, so a query with the same
  // filtered call twice differs from one that has it once.
  std::sort(keys.begin(), keys.end());
  return keys;
}

namespace {

// Each key as SQL: its clause in words around the SQL the key holds.
struct KeyWords {
  std::string_view prefix;
  std::string_view before;
  std::string_view after;
};
// clause_sql takes the first row whose prefix starts the key. Rows without a colon match a key
// that has no body, so their words stand in the first text. A new key needs a row here, or the
// message shows the key itself.
constexpr KeyWords kKeyWords[] = {
    {"fn-filter:", "FILTER (WHERE ", ")"},
    {"fn-nulls:", "", " NULLS in a call"},
    {"fn-safe:", "SAFE.", " call"},
    {"fn-within-group:", "WITHIN GROUP (ORDER BY ", ")"},
    {"agg-arg-orderby:", "ORDER BY ", " inside an aggregate call"},
    {"agg-arg-limit:", "LIMIT ", " inside an aggregate call"},
    {"listagg-overflow-truncate:", "ON OVERFLOW TRUNCATE ", ""},
    {"json-null:", "", ""},
    {"dyn-interval:", "INTERVAL ", " (a computed quantity)"},
    {"qualified-interval:", "", ""},
    {"star-exclude:", "* EXCLUDE ", ""},
    {"star-replace:", "* REPLACE (", ")"},
    {"connect-by:", "CONNECT BY ", ""},
    {"lateral-views:", "", ""},
    {"select-top:", "TOP ", ""},
    {"branch-setop-top:", "TOP ", " on a branch of a set operation"},
    {"branch-setop-row-limit", "LIMIT on a branch of a set operation", ""},
    {"whole-setop-row-limit", "LIMIT on a whole set operation", ""},
    {"table-with-ordinality:", "", " WITH ORDINALITY"},
    {"table-version:", "a table read", ""},
    {"table-sample:", "", ""},
    {"unnest-with-offset", "UNNEST ... WITH OFFSET", ""},
    {"unnest-with-ordinality", "UNNEST ... WITH ORDINALITY", ""},
    {"pivot:", "PIVOT (", ")"},
    {"unpivot-in:", "UNPIVOT ... IN ", ""},
    {"collate:", "COLLATE ", ""},
};

// The keys name a FROM item by its place (@1, @2): as SQL, the column alone.
std::string without_placeholders(std::string_view t) {
  std::string out;
  for (std::size_t i = 0; i < t.size(); ++i) {
    // Only "@", digits and a dot together are dropped: "@12.price" becomes "price", while "@x" and
    // an "@1" with no dot after it are kept.
    if (t[i] == '@' && i + 1 < t.size() && t[i + 1] >= '0' && t[i + 1] <= '9') {
      std::size_t j = i + 1;
      while (j < t.size() && t[j] >= '0' && t[j] <= '9') ++j;
      if (j < t.size() && t[j] == '.') {
        // Leaves i on the dot, and the loop's own increment then steps past it.
        i = j;
        continue;
      }
    }
    out += t[i];
  }
  return out;
}

// Undoes top_text from the end: "10pt" loses t, then p, and becomes "10 PERCENT WITH TIES". The t
// has to go first because it was appended last.
std::string top_sql(std::string t) {
  std::string tail;
  if (!t.empty() && t.back() == 't') t.pop_back(), tail = " WITH TIES";
  if (!t.empty() && t.back() == 'p') t.pop_back(), tail = " PERCENT" + tail;
  return t + tail;
}

// Turns a key into words for the message only; the comparison was already made on the full keys,
// so parts may be dropped here.
std::string clause_sql(const std::string& key) {
  for (const KeyWords& w : kKeyWords) {
    if (!key.starts_with(w.prefix)) continue;
    std::string body = without_placeholders(std::string_view(key).substr(w.prefix.size()));
    // The unit fields after the bar are cut off, leaving the quantity.
    if (w.prefix == "dyn-interval:") body = body.substr(0, body.find('|'));
    if (w.prefix == "listagg-overflow-truncate:") body = body.substr(0, body.find('|'));
    if (w.prefix == "select-top:" || w.prefix == "branch-setop-top:") body = top_sql(body);
    // "connect-by:id = 1|PRIOR id = boss" becomes "START WITH id = 1 CONNECT BY PRIOR id = boss";
    // with an empty first part the text begins at CONNECT BY.
    if (w.prefix == "connect-by:") {
      const std::size_t bar = body.find('|');
      const std::string start = body.substr(0, bar);
      body = (start.empty() ? "" : "START WITH " + start + " ") + "CONNECT BY " +
             (bar == std::string::npos ? "" : body.substr(bar + 1));
      return body;
    }
    if (w.prefix == "lateral-views:") {
      std::string views;
      // Splits the body at each bar and puts LATERAL VIEW before every piece. The 13 is the length
      // of "lateral-view:", which each piece carries from lateral_view_keys.
      for (std::size_t at = 0; at < body.size();) {
        std::size_t bar = body.find('|', at);
        std::string one = body.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
        if (one.starts_with("lateral-view:")) one = one.substr(13);
        views += (views.empty() ? "LATERAL VIEW " : ", LATERAL VIEW ") + one;
        if (bar == std::string::npos) break;
        at = bar + 1;
      }
      return views;
    }
    if (w.prefix == "pivot:") return "a PIVOT";
    return std::string(w.before) + body + std::string(w.after);
  }
  return without_placeholders(key);
}

std::string clause_list(const std::vector<std::string>& keys) {
  if (keys.empty()) return "none";
  std::string out;
  for (const auto& k : keys) out += (out.empty() ? "" : ", ") + k;
  return out;
}

// "sum|(x)|x > 1" as sum(x) FILTER (WHERE x > 1).
std::string filter_call_sql(const std::string& key) {
  const std::size_t a = key.find('|');
  const std::size_t b = a == std::string::npos ? a : key.find('|', a + 1);
  if (b == std::string::npos) return without_placeholders(key);
  std::string args = key.substr(a + 1, b - a - 1);
  if (args.empty() || args.front() != '(') args = "(" + args + ")";
  return key.substr(0, a) + without_placeholders(args) + " FILTER (WHERE " + without_placeholders(key.substr(b + 1)) +
         ")";
}

}  // namespace

// Adds at most one difference, which lists what each side has alone; a side with nothing of its
// own reads "none".
void compare_clause_scope(front::Front& sql_a, front::Front& sql_b, SqlDialect dialect,
                          std::vector<EquivalenceDifference>& out) {
  const KeySet a = clause_scope_keys(sql_a, dialect), b = clause_scope_keys(sql_b, dialect);
  if (a == b) return;
  std::vector<std::string> only_a, only_b;
  for (const auto& k : a)
    if (!b.count(k)) only_a.push_back(clause_sql(k));
  for (const auto& k : b)
    if (!a.count(k)) only_b.push_back(clause_sql(k));
  out.push_back({"clause-scope",
                 "Clauses that decide the rows differ: only in A: " + clause_list(only_a) + "; only in B: " +
                     clause_list(only_b),
                 DifferenceSeverity::Semantic});
}

// Lists all filtered calls of both sides and not just the unmatched ones, since the two may differ
// only in how often a call occurs.
void compare_aggregate_filters(front::Front& sql_a, front::Front& sql_b, SqlDialect dialect,
                               std::vector<EquivalenceDifference>& out) {
  const std::vector<std::string> a = aggregate_filter_keys(sql_a, dialect), b = aggregate_filter_keys(sql_b, dialect);
  if (a == b) return;
  std::vector<std::string> ca, cb;
  for (const auto& k : a) ca.push_back(filter_call_sql(k));
  for (const auto& k : b) cb.push_back(filter_call_sql(k));
  out.push_back({"aggregate-filter",
                 "Aggregate calls with FILTER (WHERE ...) differ: A: " + clause_list(ca) + "; B: " + clause_list(cb),
                 DifferenceSeverity::Semantic});
}

}  // namespace quorlane::equivalence
