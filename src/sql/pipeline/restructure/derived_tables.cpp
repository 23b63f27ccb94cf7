// Names for derived tables and their columns: T-SQL wants every output column of a derived
// table named, Spark and Databricks want every FROM item with column aliases to have a name.
#include <string>
#include <utility>

#include "sql/pipeline/restructure/build.hpp"
#include "sql/pipeline/restructure/restructure.hpp"
#include "sql/stack.hpp"

namespace vernatic {

namespace transforms {
namespace {

using namespace restructure;

// Looks through nested aliases, so a subquery wrapped in an alias node is found as well as a bare
// one; a plain table gives null. The pointer refers into the item, so it lasts only while that
// node stays in place.
Subquery* derived_table(Expression& item) {
  Expression* at = &item;
  while (Alias* a = at->get_if<Kind::Alias>()) at = &a->this_;
  return at->get_if<Kind::Subquery>();
}

// Null unless the derived table has a name, no column list of its own, and a body that is directly
// a SELECT without a star. A set operation or a parenthesised body gives null too.
Select* qualifying_body(Subquery& q) {
  if (!q.alias || !q.column_aliases.empty()) return nullptr;
  Select* body = q.this_.get_if<Kind::Select>();
  if (!body) return nullptr;
  for (const Expression& item : body->expressions)
    if (item.is(Kind::Star)) return nullptr;
  return body;
}

// t.a becomes t.a AS a; every other item stays.
void alias_plain_columns(Select& s, bool& changed) {
  for (Expression& item : s.expressions) {
    const Column* c = item.get_if<Kind::Column>();
    if (!c) continue;
    // Copied before the move below, because c points into the item that alias() consumes.
    Identifier name = c->name;
    item = alias(std::move(item), std::move(name));
    changed = true;
  }
}

// Walks down through queries and rewrites derived tables in place. It only ever sets changed to
// true, so one flag can gather the results of several calls. Kinds without a case below end the
// descent.
void name_derived_table_columns_in(Expression& e, bool& changed) {
  maybe_grow([&] {
    switch (e.kind()) {
      case Kind::Select: {
        Select& s = e.get<Kind::Select>();
        auto source = [&](Expression& item) {
          if (Subquery* q = derived_table(item)) {
            // A body that does not qualify is still entered on the next line, since derived tables
            // nested inside it may qualify.
            if (Select* body = qualifying_body(*q)) alias_plain_columns(*body, changed);
            name_derived_table_columns_in(q->this_, changed);
          }
        };
        if (s.from)
          for (Expression& item : s.from->expressions) source(item);
        for (Join& j : s.joins) source(j.this_);
        for (Expression& item : s.expressions) name_derived_table_columns_in(item, changed);
        if (s.where_clause) name_derived_table_columns_in(s.where_clause->this_, changed);
        break;
      }
      case Kind::Union:
      case Kind::Intersect:
      case Kind::Except: {
        auto [left, right] = set_operands(e);
        name_derived_table_columns_in(*left, changed);
        name_derived_table_columns_in(*right, changed);
        break;
      }
      case Kind::Subquery:
        name_derived_table_columns_in(e.get<Kind::Subquery>().this_, changed);
        break;
      case Kind::Cte:
        name_derived_table_columns_in(e.get<Kind::Cte>().this_, changed);
        break;
      default:
        break;
    }
  });
}

}  // namespace

Expression name_derived_table_columns(Expression statement) {
  bool changed = false;
  return name_derived_table_columns_noting(std::move(statement), changed);
}

Expression name_derived_table_columns_noting(Expression statement, bool& changed) {
  changed = false;
  name_derived_table_columns_in(statement, changed);
  // The walk does not visit WITH, so the top SELECT's CTEs are entered here. A CTE with a column
  // list is passed over whole.
  if (Select* s = statement.get_if<Kind::Select>(); s && s->with)
    for (Cte& cte : s->with->ctes)
      if (cte.columns.empty()) name_derived_table_columns_in(cte.this_, changed);
  return statement;
}

Expression name_anonymous_derived_tables(Expression statement) {
  bool changed = false;
  return name_anonymous_derived_tables_noting(std::move(statement), changed);
}

// Concerns the FROM items of the top SELECT alone. An item counts as anonymous when its alias node
// has column aliases but an empty name.
Expression name_anonymous_derived_tables_noting(Expression statement, bool& changed) {
  changed = false;
  Select* s = statement.get_if<Kind::Select>();
  if (!s || !s->from) return statement;
  std::size_t n = 0;
  for (Expression& item : s->from->expressions) {
    Alias* a = item.get_if<Kind::Alias>();
    if (!a || !a->alias.name.empty() || a->column_aliases.empty()) continue;
    // The counter moves only when a name is given: of three items whose second is already named,
    // the first becomes _t0 and the third _t1.
    a->alias = make_identifier("_t" + std::to_string(n++));
    changed = true;
  }
  return statement;
}

namespace {

bool paren_of_values(const Expression& e) {
  const Paren* p = e.get_if<Kind::Paren>();
  return p && p->this_.is(Kind::Values);
}

// The item in its slot replaced by what its outer parentheses hold.
void take_inner(Expression& item, Paren& outer) {
  // The inner node is moved out first because outer lives inside item, and the assignment below
  // destroys it.
  Expression inner = std::move(outer.this_);
  item = std::move(inner);
}

// The first rule that matches a FROM item, applied in its slot; false when none matched.
bool unwrap_values_item(Expression& item) {
  // A derived table over (VALUES ...) loses the extra pair and holds the VALUES directly.
  if (Subquery* q = item.get_if<Kind::Subquery>(); q && paren_of_values(q->this_)) {
    q->this_ = std::move(q->this_.get<Kind::Paren>().this_);
    return true;
  }
  Paren* outer = item.get_if<Kind::Paren>();
  if (!outer) return false;
  if (Subquery* q = outer->this_.get_if<Kind::Subquery>()) {
    if (paren_of_values(q->this_)) {
      // This must come before take_inner, as q points into the parentheses that call replaces.
      q->this_ = std::move(q->this_.get<Kind::Paren>().this_);
      take_inner(item, *outer);
      return true;
    }
    // Parentheses around any other derived table stay.
    if (!q->this_.is(Kind::Values)) return false;
    take_inner(item, *outer);
    return true;
  }
  // Of two pairs around VALUES one is dropped: ((VALUES (1))) becomes (VALUES (1)). A single pair
  // matches no rule and is kept.
  if (Paren* inner = outer->this_.get_if<Kind::Paren>(); inner && inner->this_.is(Kind::Values)) {
    take_inner(item, *outer);
    return true;
  }
  return false;
}

}  // namespace

Expression unwrap_parenthesized_values(Expression statement) {
  bool changed = false;
  return unwrap_parenthesized_values_noting(std::move(statement), changed);
}

Expression unwrap_parenthesized_values_noting(Expression statement, bool& changed) {
  changed = false;
  Select* s = statement.get_if<Kind::Select>();
  if (!s || !s->from) return statement;
  for (Expression& item : s->from->expressions)
    if (unwrap_values_item(item)) changed = true;
  return statement;
}

}  // namespace transforms

namespace tsql {

namespace {

// The output name for an item that has none: a literal's own text, a column's last part (t.a gives
// a), a function's name, or the fixed _col_0 for other expressions such as a sum.
std::string derived_name(const Expression& item) {
  switch (item.kind()) {
    case Kind::Literal: {
      const Literal& lit = item.get<Kind::Literal>();
      if (const auto* h = lit.get_if<Literal::HexString>()) return "0x" + h->_0;
      if (const auto* h = lit.get_if<Literal::HexNumber>()) return "0x" + h->_0;
      if (const auto* b = lit.get_if<Literal::BitString>()) return "b" + b->_0;
      if (const auto* b = lit.get_if<Literal::ByteString>()) return "b'" + b->_0 + "'";
      if (const auto* n = lit.get_if<Literal::NationalString>()) return "N'" + n->_0 + "'";
      return restructure::literal_text(lit);
    }
    // T-SQL has no boolean literals, so true and false are named as the bits 1 and 0.
    case Kind::Boolean: return item.get<Kind::Boolean>().value ? "1" : "0";
    case Kind::Null: return "NULL";
    case Kind::Identifier: return item.get<Kind::Identifier>().name;
    case Kind::Column: return item.get<Kind::Column>().name.name;
    case Kind::Function: return item.get<Kind::Function>().name;
    case Kind::AggregateFunction: return item.get<Kind::AggregateFunction>().name;
    default: return "_col_0";
  }
}

}  // namespace

Expression alias_output_item(Expression item) {
  if (item.is(Kind::Star) || item.is(Kind::Alias) || item.is(Kind::Aliases)) return item;
  std::string name = derived_name(item);
  // Quoted because a derived name may be no valid bare identifier: SELECT 1 gets the name 1, and
  // SELECT NULL the name NULL.
  return restructure::alias(std::move(item), make_quoted_identifier(name));
}

Expression name_query_output_columns(Expression query) {
  return maybe_grow([&]() -> Expression {
    switch (query.kind()) {
      case Kind::Select: {
        Select& s = query.get<Kind::Select>();
        // Only a SELECT without FROM has its items named; one that reads a table is returned as it
        // came.
        if (!s.from)
          for (Expression& item : s.expressions) item = alias_output_item(std::move(item));
        break;
      }
      case Kind::Union:
      case Kind::Intersect:
      case Kind::Except: {
        // A set operation takes its column names from its first query, so naming the left operand
        // is enough.
        Expression* left = restructure::set_operands(query).first;
        *left = name_query_output_columns(std::move(*left));
        break;
      }
      case Kind::Subquery: {
        Subquery& q = query.get<Kind::Subquery>();
        q.this_ = name_query_output_columns(std::move(q.this_));
        break;
      }
      default:
        break;
    }
    // The move is written out because query is captured by reference, and a plain return would
    // copy it.
    return std::move(query);
  });
}

Expression name_cte_columns(Cte cte) {
  // A column list already names the outputs, so the body is then left alone.
  if (cte.columns.empty()) cte.this_ = name_query_output_columns(std::move(cte.this_));
  return Expression::make<Kind::Cte>(std::move(cte));
}

// Unlike the function of this name in transforms, which aliases plain columns throughout a
// statement, this takes one subquery and names the items of its FROM-less SELECT. Without an
// alias, or with a column list, the body is unchanged.
Expression name_derived_table_columns(Subquery subquery) {
  if (subquery.alias && subquery.column_aliases.empty())
    subquery.this_ = name_query_output_columns(std::move(subquery.this_));
  return Expression::make<Kind::Subquery>(std::move(subquery));
}

}  // namespace tsql

}  // namespace vernatic
