/*
 * Walks parsed SQL expressions and query trees and gathers the column names they read.
 * RefCollector handles a single expression, and the query-level functions decide which clauses and
 * nested relations to feed to it. Collecting functions append to a list owned by the caller, so
 * one list can gather several clauses, and repeated names are kept. A second group of functions
 * maps the columns of relations made in FROM, such as UNNEST or VALUES, back to the columns their
 * inputs read. The remaining helpers answer yes or no questions about projections, such as whether
 * an item aggregates.
 */
#include "engine/lineage/refs.hpp"

#include <string_view>
#include <unordered_set>

#include "engine/lineage/operands.hpp"
#include "engine/lineage/tree.hpp"
#include "engine/text/function_classes.hpp"
#include "sql/stack.hpp"

namespace quorlane::lineage {
namespace {

using NameTable = std::unordered_set<std::string_view>;

const NameTable& date_part_calls() {
  static const NameTable t = {
#define QL_DATE_PART_CALL(name) name,
#include "engine/lineage/function_names.def"
  };
  return t;
}
const NameTable& date_parts() {
  static const NameTable t = {
#define QL_DATE_PART(word) word,
#include "engine/lineage/function_names.def"
  };
  return t;
}
const NameTable& row_functions() {
  static const NameTable t = {
#define QL_ROW_FUNCTION(name) name,
#include "engine/lineage/function_names.def"
  };
  return t;
}
const NameTable& whole_row_functions() {
  static const NameTable t = {
#define QL_WHOLE_ROW(name) name,
#include "engine/lineage/function_names.def"
  };
  return t;
}

// The value expression of an argument: unnamed and named arguments hold one; an argument
// named by an expression holds one after its name; * and t.* hold none.
const gsp::Expr* argument_value(const gsp::FunctionArg& a) {
  // A null result means there is nothing to walk, so callers test the pointer before they use it.
  if (a.arg.kind != gsp::FunctionArgExpr::Kind::Expr) return nullptr;
  return a.arg.expr.get();
}

// Unnamed or named by an identifier, with an expression value.
const gsp::Expr* plain_argument_value(const gsp::FunctionArg& a) {
  if (a.kind == gsp::FunctionArg::Kind::ExprNamed) return nullptr;
  return argument_value(a);
}

bool is_single_quoted(const gsp::Expr& e) {
  const auto* v = e.as<gsp::Value>();
  return v && v->kind == gsp::ValueKind::String && v->string_kind == gsp::StringKind::SingleQuoted;
}

// Visits one expression tree and appends what it reads to out_. Subqueries are not entered: for IN
// (subquery) only the left side is read. The mode decides whether conditions and window
// specifications count as reads.
class RefCollector {
 public:
  RefCollector(ColumnRefs& out, RefMode mode) : out_(out), mode_(mode) {}

  // Recursion passes through this call at each level, so wrapping the dispatch in maybe_grow
  // covers deep nesting for all the handlers below.
  void visit(const gsp::Expr& e) {
    vernatic::maybe_grow([&] { std::visit([&](const auto& n) { on(n); }, e.node); });
  }
  // Optional children come in as null owners and are skipped here, which lets the handlers pass
  // them on without a test of their own.
  void visit(const gsp::Own<gsp::Expr>& e) {
    if (e) visit(*e);
  }

 private:
  // Catch-all for node kinds with no overload of their own, such as literals: they add nothing. A
  // new node kind that holds expressions compiles without an overload but its columns stay unread,
  // so add one alongside it.
  template <class T>
  void on(const T&) {}

  void on(const gsp::Identifier& n) { out_.push_back(ColumnRef{n.ident.value, std::nullopt}); }
  // The last part is the column and the parts before it are joined with dots: a.b.c gives name c
  // with qualifier a.b. With fewer than two parts nothing is added.
  void on(const gsp::CompoundIdentifier& n) {
    if (n.parts.size() < 2) return;
    std::string qualifier;
    for (std::size_t i = 0; i + 1 < n.parts.size(); ++i) {
      if (i) qualifier.push_back('.');
      qualifier += n.parts[i].value;
    }
    out_.push_back(ColumnRef{n.parts.back().value, std::move(qualifier)});
  }
  // Tries three readings in order: a field picked from a STRUCT literal, a field of a whole row,
  // and otherwise the root expression as a whole.
  void on(const gsp::CompoundFieldAccess& n) {
    const auto* st = n.root ? n.root->as<gsp::StructLiteral>() : nullptr;
    if (st && !n.chain.empty() && n.chain[0].kind == gsp::AccessElement::Kind::Dot) {
      const std::string& f = n.chain[0].field.value;
      // Only the chosen value is read: STRUCT(a AS x, b AS y).y gives b and not a. Field names are
      // compared without regard to case.
      for (const gsp::Expr& v : st->values)
        if (const auto* named = v.as<gsp::Named>(); named && equals_ascii_ci(named->name.value, f)) {
          visit(named->expr);
          return;
        }
      // With typed fields the position links name and value: in STRUCT<x INT, y INT>(a, b).y the
      // field y has index 1, so b is read. If that position has no value, the search stops and the
      // code below reads the whole literal.
      for (std::size_t i = 0; i < st->declared_fields.size(); ++i) {
        const auto& field = st->declared_fields[i];
        if (field.name && equals_ascii_ci(field.name->value, f)) {
          if (i < st->values.size()) {
            visit(st->values[i]);
            return;
          }
          break;
        }
      }
    }
    // Parentheses are peeled off first, so ((x)).f is treated like (x).f.
    const gsp::Expr* root = n.root.get();
    while (const auto* nested = root ? root->as<gsp::Nested>() : nullptr) root = nested->expr.get();
    // `(x.*).f` is the field of x's whole row, as `(x).f` is.
    const gsp::Ident* row = nullptr;
    // Two root shapes name a row: a bare identifier, and a two-part name ending in an unquoted
    // star. A quoted "*" is an ordinary column name and is not taken as a row.
    if (const auto* id = root ? root->as<gsp::Identifier>() : nullptr) row = &id->ident;
    if (const auto* c = root ? root->as<gsp::CompoundIdentifier>() : nullptr;
        c && c->parts.size() == 2 && c->parts[1].value == "*" && !c->parts[1].quote)
      row = &c->parts[0];
    if (row && !n.chain.empty() && n.chain[0].kind == gsp::AccessElement::Kind::Dot) {
      // The row name goes in as the column, without a qualifier, and the field goes in the third
      // member: (x).f gives name x and field f. A reader can then still tell it from a plain
      // reference to x.
      out_.push_back(ColumnRef{row->value, std::nullopt, n.chain[0].field.value});
      // Starts at 1 because link 0 is the field just recorded. Later links can hold subscripts and
      // slice bounds with columns of their own: (x).f[i] also reads i.
      for (std::size_t i = 1; i < n.chain.size(); ++i) {
        visit(n.chain[i].index);
        visit(n.chain[i].upper);
        visit(n.chain[i].stride);
      }
      return;
    }
    visit(n.root);
  }
  void on(const gsp::JsonAccess& n) { visit(n.value); }
  void on(const gsp::IsCheck& n) { visit(n.expr); }
  void on(const gsp::IsDistinctFrom& n) {
    visit(n.left);
    visit(n.right);
  }
  void on(const gsp::InList& n) {
    visit(n.expr);
    for (const gsp::Expr& x : n.list) visit(x);
  }
  // Only the tested expression is read; the columns inside the subquery belong to another scope
  // and are left to the caller.
  void on(const gsp::InSubquery& n) { visit(n.expr); }
  void on(const gsp::InUnnest& n) {
    visit(n.expr);
    visit(n.array);
  }
  void on(const gsp::Between& n) {
    visit(n.expr);
    visit(n.low);
    visit(n.high);
  }
  void on(const gsp::BinaryOp& n) {
    // Left-deep chains are walked down their left side without recursion.
    std::vector<const gsp::Expr*> rights{n.right.get()};
    // For a + b + c the top node holds c on its right, and the walk down then adds b, leaving
    // rights as c, b and left at a.
    const gsp::Expr* left = n.left.get();
    while (left) {
      const auto* b = left->as<gsp::BinaryOp>();
      if (!b) break;
      rights.push_back(b->right.get());
      left = b->left.get();
    }
    if (left) visit(*left);
    // Counting down restores source order: after a, the example yields b and then c. A null right
    // side is skipped.
    for (std::size_t i = rights.size(); i-- > 0;)
      if (rights[i]) visit(*rights[i]);
  }
  void on(const gsp::AnyAll& n) {
    visit(n.left);
    visit(n.right);
  }
  void on(const gsp::Like& n) {
    visit(n.expr);
    visit(n.pattern);
  }
  void on(const gsp::UnaryOp& n) { visit(n.expr); }
  void on(const gsp::Cast& n) { visit(n.expr); }
  void on(const gsp::AtTimeZone& n) {
    visit(n.timestamp);
    visit(n.zone);
  }
  void on(const gsp::Extract& n) { visit(n.expr); }
  void on(const gsp::CeilFloor& n) { visit(n.expr); }
  void on(const gsp::Position& n) {
    visit(n.expr);
    visit(n.in);
  }
  void on(const gsp::Substring& n) {
    visit(n.expr);
    visit(n.from);
    visit(n.for_);
  }
  void on(const gsp::Trim& n) {
    visit(n.expr);
    visit(n.what);
    for (const gsp::Expr& c : n.characters) visit(c);
  }
  void on(const gsp::Overlay& n) {
    visit(n.expr);
    visit(n.placing);
    visit(n.from);
    visit(n.for_);
  }
  void on(const gsp::Collate& n) { visit(n.expr); }
  void on(const gsp::Nested& n) { visit(n.expr); }
  void on(const gsp::Prior& n) { visit(n.expr); }
  // In ValuesOnly mode just the results count: CASE WHEN a > 0 THEN b ELSE c END gives b and c,
  // while the other modes give a as well.
  void on(const gsp::Case& n) {
    if (mode_ != RefMode::ValuesOnly) visit(n.operand);
    for (const gsp::CaseWhen& w : n.whens) {
      if (mode_ != RefMode::ValuesOnly) visit(w.condition);
      visit(w.result);
    }
    visit(n.else_result);
  }
  void on(const gsp::Tuple& n) {
    for (const gsp::Expr& x : n.items) visit(x);
  }
  void on(const gsp::ArrayLiteral& n) {
    for (const gsp::Expr& x : n.items) visit(x);
  }
  void on(const gsp::StructLiteral& n) {
    for (const gsp::Expr& x : n.values) visit(x);
  }
  void on(const gsp::Named& n) { visit(n.expr); }
  void on(const gsp::Dictionary& n) {
    for (const auto& entry : n.entries) visit(entry.value);
  }
  void on(const gsp::MapLiteral& n) {
    for (const auto& entry : n.entries) {
      visit(entry.key);
      visit(entry.value);
    }
  }
  void on(const gsp::Lambda& n) {
    // Marks where the body's references begin, so that the parameter filter leaves alone the
    // references gathered earlier from outside the lambda.
    const std::size_t before = out_.size();
    visit(n.body);
    std::set<std::string> params;
    // Parameters are unquoted and lowered, as the collected names are when compared, so X and x
    // count as the same parameter.
    for (const gsp::Ident& p : n.params) params.insert(unquoted_lower(p.value));
    std::size_t keep = before;
    for (std::size_t i = before; i < out_.size(); ++i)
      if (!params.count(unquoted_lower(out_[i].name))) out_[keep++] = std::move(out_[i]);
    out_.resize(keep);
  }
  void on(const gsp::FunctionCall& f) {
    const std::string name = call_name(f);
    const bool date_part_call = date_part_calls().count(name) != 0;
    // The first argument of these two calls picks a result, like a CASE condition, so ValuesOnly
    // leaves it out: IFF(a, b, c) gives b and c.
    const bool skip_first = mode_ == RefMode::ValuesOnly && (name == "DECODE" || name == "IFF");
    if (f.args.kind == gsp::FunctionArguments::Kind::List) {
      const auto& args = f.args.list.args;
      for (std::size_t i = 0; i < args.size(); ++i) {
        const gsp::FunctionArg& a = args[i];
        if (i == 0) {
          if (skip_first) continue;
          // In calls listed as taking a date part, the first argument may be a bare word that
          // parses as an identifier but is a unit, not a column. If F is such a call and DAY a
          // listed part, F(day, ts) reads only ts. An identifier that is not a listed part is
          // still read as a column.
          if (date_part_call && a.kind == gsp::FunctionArg::Kind::Unnamed &&
              a.arg.kind == gsp::FunctionArgExpr::Kind::Expr && a.arg.expr) {
            const gsp::Expr& v = *a.arg.expr;
            if (const auto* id = v.as<gsp::Identifier>(); id && date_parts().count(ascii_upper(id->ident.value)))
              continue;
            if (is_single_quoted(v)) continue;
          }
        }
        // An argument whose name is itself an expression is passed over here, and so are star
        // arguments, as neither gives a plain value.
        if (const gsp::Expr* v = plain_argument_value(a)) visit(*v);
      }
      for (const gsp::ArgClause& c : f.args.list.clauses)
        if (c.kind == gsp::ArgClause::Kind::OrderBy)
          for (const gsp::OrderByItem& o : c.order_by) visit(o.expr);
    }
    // The WITHIN GROUP ordering is read in every mode, since it feeds the aggregate its values.
    for (const gsp::OrderByItem& o : f.within_group) visit(o.expr);
    // FILTER picks the rows the aggregate reads, as a CASE condition picks a value.
    if (mode_ != RefMode::ValuesOnly) visit(f.filter);
    // Partition and order columns choose and arrange rows without being the value, so only
    // RefMode::All includes them. A window given in any form other than an inline specification
    // adds nothing here.
    if (mode_ == RefMode::All && f.over && f.over->kind == gsp::WindowRef::Kind::Spec) {
      for (const gsp::Expr& p : f.over->spec.partition_by) visit(p);
      for (const gsp::OrderByItem& o : f.over->spec.order_by) visit(o.expr);
    }
  }

  // Held by reference, so the caller's list must outlive the collector.
  ColumnRefs& out_;
  RefMode mode_;
};

void visit_query_refs(const gsp::Query& q, ColumnRefs& out);

// Adds the columns a join compares, unless the operator's facts say that its condition does not
// count. USING (id) gives a single unqualified id, although both sides of the join have that
// column.
void visit_join_constraint(const gsp::Join& j, ColumnRefs& out) {
  if (!gsp::join_operator_facts(j.op).condition_counts()) return;
  if (j.match_condition) collect_column_refs(*j.match_condition, out, RefMode::All);
  if (j.constraint.kind == gsp::JoinConstraint::Kind::On) {
    collect_column_refs(j.constraint.on, out, RefMode::All);
  } else if (j.constraint.kind == gsp::JoinConstraint::Kind::Using) {
    for (const gsp::ObjectName& n : j.constraint.using_columns)
      if (!n.parts.empty()) out.push_back(ColumnRef{n.parts.back().value, std::nullopt});
  }
}

}  // namespace

// Only the last part of the name counts, in upper case, so my_schema.sum and SUM both give SUM. A
// call without a name gives an empty string.
std::string call_name(const gsp::FunctionCall& f) {
  return f.name.parts.empty() ? std::string() : ascii_upper(f.name.parts.back().value);
}

// A signed number such as -1 does not qualify when it parses as a unary operator around the
// literal.
bool is_numeric_literal(const gsp::Expr& e) {
  const auto* v = e.as<gsp::Value>();
  return v && v->kind == gsp::ValueKind::Number;
}

// Appends to out without clearing it; column_refs is the variant that starts from an empty list.
void collect_column_refs(const gsp::Expr& e, ColumnRefs& out, RefMode mode) { RefCollector(out, mode).visit(e); }

ColumnRefs column_refs(const gsp::Expr& e, RefMode mode) {
  ColumnRefs out;
  collect_column_refs(e, out, mode);
  return out;
}

namespace {

// Reads the CTE bodies first, whether or not the main body uses them, then the body, then ORDER
// BY. Each CTE must have a query, because the pointer is dereferenced without a test.
void visit_query_refs(const gsp::Query& q, ColumnRefs& out) {
  vernatic::maybe_grow([&] {
    if (q.with)
      for (const gsp::Cte& cte : q.with->ctes) visit_query_refs(*cte.query, out);
    collect_body_column_refs(q.body, out);
    for (const gsp::OrderByItem& o : q.order_by) collect_column_refs(o.expr, out, RefMode::All);
  });
}

}  // namespace

void collect_query_column_refs(const gsp::Query& q, ColumnRefs& out) { visit_query_refs(q, out); }

// Set operations take both sides, left first. A parenthesized query goes through visit_query_refs
// so that its own WITH and ORDER BY are read too. A body of another kind, such as VALUES, adds
// nothing.
void collect_body_column_refs(const gsp::SetExpr& body, ColumnRefs& out) {
  vernatic::maybe_grow([&] {
    if (const auto* op = body.as<gsp::SetOperation>()) {
      collect_body_column_refs(*op->left, out);
      collect_body_column_refs(*op->right, out);
    } else if (const auto* qb = body.as<gsp::QueryBody>()) {
      visit_query_refs(*qb->query, out);
    } else if (const auto* s = body.as<gsp::Select>()) {
      for (const gsp::SelectItem& item : s->projection)
        if (is_expression_item(item)) collect_column_refs(item.expr, out, RefMode::All);
      collect_select_filter_refs(*s, out);
    }
  });
}

// Covers more than filters: besides WHERE, HAVING, GROUP BY and QUALIFY, it follows the relations
// in FROM and their join conditions. Only the select list is left to the caller. GROUP BY ALL has
// no expressions of its own to read.
void collect_select_filter_refs(const gsp::Select& s, ColumnRefs& out) {
  if (s.selection) collect_column_refs(*s.selection, out, RefMode::All);
  if (s.having) collect_column_refs(*s.having, out, RefMode::All);
  if (s.group_by && !s.group_by->all)
    for (const gsp::Expr& g : s.group_by->exprs) collect_column_refs(g, out, RefMode::All);
  if (s.qualify) collect_column_refs(*s.qualify, out, RefMode::All);
  for (const gsp::TableWithJoins& item : s.from) {
    collect_relation_column_refs(item.relation, out);
    for (const gsp::Join& j : item.joins) {
      collect_relation_column_refs(j.relation, out);
      visit_join_constraint(j, out);
    }
  }
}

// Derived tables are read as whole queries, and parenthesized joins are followed relation by
// relation. Other relations add nothing, so the arguments of a function in FROM are not gathered
// here.
void collect_relation_column_refs(const gsp::TableFactor& relation, ColumnRefs& out) {
  if (const auto* d = relation.as<gsp::DerivedTable>()) {
    visit_query_refs(*d->subquery, out);
  } else if (const auto* n = relation.as<gsp::NestedJoin>()) {
    vernatic::maybe_grow([&] {
      collect_relation_column_refs(n->table->relation, out);
      for (const gsp::Join& j : n->table->joins) collect_relation_column_refs(j.relation, out);
    });
  }
}

// Stays within the select blocks of this body: unlike collect_body_column_refs it does not enter
// derived tables, and it leaves out QUALIFY and ORDER BY. The joins flag adds ON conditions, but
// only for operators that match rows in pairs.
void collect_select_clause_refs(const gsp::SetExpr& body, ColumnRefs& out, bool joins) {
  vernatic::maybe_grow([&] {
    const gsp::SetExpr& b = unwrap(body);
    if (const auto* op = b.as<gsp::SetOperation>()) {
      collect_select_clause_refs(*op->left, out, joins);
      collect_select_clause_refs(*op->right, out, joins);
      return;
    }
    const auto* s = b.as<gsp::Select>();
    if (!s) return;
    for (const gsp::SelectItem& item : s->projection)
      if (is_expression_item(item)) collect_column_refs(item.expr, out, RefMode::All);
    if (s->selection) collect_column_refs(*s->selection, out, RefMode::All);
    if (s->having) collect_column_refs(*s->having, out, RefMode::All);
    // A plain number in GROUP BY, as in GROUP BY 1, is a position in the select list and not a
    // column.
    if (s->group_by && !s->group_by->all)
      for (const gsp::Expr& g : s->group_by->exprs)
        if (!is_numeric_literal(g)) collect_column_refs(g, out, RefMode::All);
    for (const gsp::TableWithJoins& item : s->from)
      for (const gsp::Join& j : item.joins)
        if (joins && gsp::join_operator_facts(j.op).match == gsp::JoinMatch::Pairs &&
            j.constraint.kind == gsp::JoinConstraint::Kind::On)
          collect_column_refs(j.constraint.on, out, RefMode::All);
  });
}

void collect_projection_refs(const gsp::SetExpr& body, ColumnRefs& out) {
  std::vector<const gsp::Select*> blocks;
  collect_select_blocks(body, blocks);
  for (const gsp::Select* s : blocks)
    for (const gsp::SelectItem& item : s->projection)
      if (is_expression_item(item)) collect_column_refs(item.expr, out, RefMode::All);
}

// Gathers only what windows partition by: SUM(x) OVER (PARTITION BY k) gives k and not x. The
// search passes through casts, parentheses, CASE branches and plain call arguments, and stops at
// other nodes.
void collect_window_partition_refs(const gsp::Expr& e, ColumnRefs& out) {
  vernatic::maybe_grow([&] {
    if (const auto* c = e.as<gsp::Cast>()) {
      if (c->expr) collect_window_partition_refs(*c->expr, out);
    } else if (const auto* n = e.as<gsp::Nested>()) {
      if (n->expr) collect_window_partition_refs(*n->expr, out);
    } else if (const auto* k = e.as<gsp::Case>()) {
      if (k->operand) collect_window_partition_refs(*k->operand, out);
      for (const gsp::CaseWhen& w : k->whens) {
        if (w.condition) collect_window_partition_refs(*w.condition, out);
        if (w.result) collect_window_partition_refs(*w.result, out);
      }
      if (k->else_result) collect_window_partition_refs(*k->else_result, out);
    } else if (const auto* f = e.as<gsp::FunctionCall>()) {
      if (f->over && f->over->kind == gsp::WindowRef::Kind::Spec)
        for (const gsp::Expr& p : f->over->spec.partition_by) collect_column_refs(p, out, RefMode::All);
      if (f->args.kind == gsp::FunctionArguments::Kind::List)
        for (const gsp::FunctionArg& a : f->args.list.args)
          if (const gsp::Expr* v = plain_argument_value(a)) collect_window_partition_refs(*v, out);
    }
  });
}

// Maps the alias of each lateral function in FROM to the columns its arguments read, going into
// derived tables as well. Functions without LATERAL or without an alias are skipped.
void collect_table_function_args(const gsp::SetExpr& body, std::map<std::string, ColumnRefs>& out) {
  vernatic::maybe_grow([&] {
    const gsp::SetExpr& b = unwrap(body);
    if (const auto* op = b.as<gsp::SetOperation>()) {
      collect_table_function_args(*op->left, out);
      collect_table_function_args(*op->right, out);
      return;
    }
    const auto* s = b.as<gsp::Select>();
    if (!s) return;
    for_each_relation(*s, [&](const gsp::TableFactor& r) {
      if (const auto* f = r.as<gsp::FunctionFactor>()) {
        if (!f->lateral || !f->alias) return;
        ColumnRefs refs;
        for (const gsp::FunctionArg& a : f->args)
          if (const gsp::Expr* v = argument_value(a)) collect_column_refs(*v, refs, RefMode::All);
        // The key keeps the alias as written, not lowered as in made_columns. If an alias occurs
        // twice, the later relation replaces the earlier one.
        out[f->alias->name.value] = std::move(refs);
      } else if (const auto* d = r.as<gsp::DerivedTable>()) {
        collect_table_function_args(d->subquery->body, out);
      }
    });
  });
}

// Returns exactly one list per requested column. When inputs cannot be tied to single columns, as
// with function arguments, each column gets all of them.
std::vector<ColumnRefs> made_relation_column_refs(const gsp::TableFactor& f, std::size_t columns) {
  std::vector<ColumnRefs> out(columns);
  ColumnRefs args;
  auto each_arg = [&](const std::vector<gsp::FunctionArg>& list) {
    for (const gsp::FunctionArg& a : list)
      if (const gsp::Expr* v = argument_value(a)) collect_column_refs(*v, args, RefMode::All);
  };
  if (const auto* n = f.as<gsp::NamedTable>()) {
    if (n->args) each_arg(*n->args);
  } else if (const auto* g = f.as<gsp::FunctionFactor>()) {
    each_arg(g->args);
  } else if (const auto* t = f.as<gsp::TableFunctionFactor>()) {
    collect_column_refs(t->expr, args, RefMode::All);
  } else if (const auto* u = f.as<gsp::UnnestFactor>()) {
    // Lists side by side give one column each; the ordinality after them reads none of them.
    if (u->arrays.size() > 1 && columns >= u->arrays.size()) {
      for (std::size_t i = 0; i < u->arrays.size(); ++i) collect_column_refs(u->arrays[i], out[i], RefMode::All);
      return out;
    }
    for (const gsp::Expr& e : u->arrays) collect_column_refs(e, args, RefMode::All);
  } else if (const auto* d = f.as<gsp::DerivedTable>()) {
    // Each column collects from its position in all rows: VALUES (a, 1), (b, c) gives a and b to
    // the first column and c to the second. Items beyond the column count are ignored, and a
    // derived table that is not VALUES leaves the lists empty.
    if (const gsp::Values* v = first_block(d->subquery->body).values)
      for (const std::vector<gsp::Expr>& row : v->rows)
        for (std::size_t i = 0; i < row.size() && i < columns; ++i)
          collect_column_refs(row[i], out[i], RefMode::All);
    return out;
  }
  for (ColumnRefs& c : out) c = args;
  return out;
}

namespace {

// The alias of a relation the query makes itself: a function in FROM, UNNEST, a VALUES list.
const gsp::TableAlias* made_relation_alias(const gsp::TableFactor& f) {
  // A named table counts as made by the query only when it is called with arguments; an ordinary
  // table yields null even if it has an alias.
  if (const auto* n = f.as<gsp::NamedTable>()) return n->args && n->alias ? &*n->alias : nullptr;
  if (const auto* a = f.as<gsp::TableFunctionFactor>()) return a->alias ? &*a->alias : nullptr;
  if (const auto* b = f.as<gsp::FunctionFactor>()) return b->alias ? &*b->alias : nullptr;
  if (const auto* c = f.as<gsp::UnnestFactor>()) return c->alias ? &*c->alias : nullptr;
  if (const auto* d = f.as<gsp::DerivedTable>(); d && d->alias && first_block(d->subquery->body).values)
    return &*d->alias;
  return nullptr;
}

}  // namespace

// Builds a lookup from alias to column to the references read, across all select blocks of the
// body. Both keys are lowered, so lookups must lower their names too.
MadeColumns made_columns(const gsp::SetExpr& body) {
  MadeColumns out;
  std::vector<const gsp::Select*> blocks;
  collect_select_blocks(body, blocks);
  for (const gsp::Select* s : blocks)
    for_each_relation(*s, [&](const gsp::TableFactor& f) {
      const gsp::TableAlias* alias = made_relation_alias(f);
      if (!alias) return;
      std::vector<std::string> names;
      // Without a column list the alias doubles as the column name: UNNEST(arr) AS x gives column
      // x under alias x. VALUES is excluded, so there an alias alone creates an entry with no
      // columns.
      if (alias->columns.empty() && !f.as<gsp::DerivedTable>()) names.push_back(lower(alias->name.value));
      for (const gsp::TableAliasColumn& c : alias->columns) names.push_back(lower(c.name.value));
      std::vector<ColumnRefs> reads = made_relation_column_refs(f, names.size());
      auto& columns = out[lower(alias->name.value)];
      for (std::size_t i = 0; i < names.size(); ++i) {
        // Appends instead of assigning, because two select blocks may use the same alias and
        // column; the entry then holds the reads of both.
        ColumnRefs& at = columns[names[i]];
        at.insert(at.end(), reads[i].begin(), reads[i].end());
      }
    });
  return out;
}

// Null means the reference is not a known made column, while an empty list means a made column
// that reads no columns. The result points into made for a qualified name and at scratch
// otherwise, so it holds only while that object is unchanged.
const ColumnRefs* made_column_reads(const MadeColumns& made, const ColumnRef& ref, ColumnRefs& scratch) {
  const std::string column = lower(ref.name);
  if (ref.qualifier) {
    auto a = made.find(lower(*ref.qualifier));
    if (a == made.end()) return nullptr;
    auto c = a->second.find(column);
    return c == a->second.end() ? nullptr : &c->second;
  }
  return made_column_union(made, column, scratch);
}

// An unqualified name could come from several relations, so the reads of each alias having that
// column are joined. The name must already be in lower case. Scratch is cleared first, which ends
// the use of any earlier result held in it.
const ColumnRefs* made_column_union(const MadeColumns& made, const std::string& lowered_column, ColumnRefs& scratch) {
  scratch.clear();
  bool found = false;
  for (const auto& [alias, columns] : made)
    if (auto c = columns.find(lowered_column); c != columns.end()) {
      found = true;
      scratch.insert(scratch.end(), c->second.begin(), c->second.end());
    }
  return found ? &scratch : nullptr;
}

// Leans towards yes: a call counts unless it is listed as a row function and has no aggregate in
// its arguments. A function unknown to both tables is therefore taken as an aggregate.
bool is_aggregate_like(const gsp::Expr& e) {
  return vernatic::maybe_grow([&]() -> bool {
    if (e.as<gsp::BinaryOp>()) {
      // A left-deep chain is taken down its left side without recursion.
      std::vector<const gsp::Expr*> operands;
      // Right sides are gathered on the way down and the leftmost operand last, so the backward
      // loop tests a + b + c in the order a, b, c. A missing left side ends the descent.
      const gsp::Expr* cur = &e;
      while (const auto* op = cur->as<gsp::BinaryOp>()) {
        if (op->right) operands.push_back(op->right.get());
        cur = op->left.get();
        if (!cur) break;
      }
      if (cur) operands.push_back(cur);
      for (std::size_t i = operands.size(); i-- > 0;)
        if (is_aggregate_like(*operands[i])) return true;
      return false;
    }
    if (const auto* u = e.as<gsp::UnaryOp>()) return u->expr && is_aggregate_like(*u->expr);
    if (const auto* c = e.as<gsp::Cast>()) return c->expr && is_aggregate_like(*c->expr);
    if (const auto* n = e.as<gsp::Nested>()) return n->expr && is_aggregate_like(*n->expr);
    if (const auto* k = e.as<gsp::Case>()) {
      if (k->operand && is_aggregate_like(*k->operand)) return true;
      for (const gsp::CaseWhen& w : k->whens)
        if (w.condition && is_aggregate_like(*w.condition)) return true;
      for (const gsp::CaseWhen& w : k->whens)
        if (w.result && is_aggregate_like(*w.result)) return true;
      return k->else_result && is_aggregate_like(*k->else_result);
    }
    if (const auto* f = e.as<gsp::FunctionCall>()) {
      const std::string name = call_name(*f);
      // Aggregates are recognized first; only then do the arguments matter, so a row function
      // wrapped around an aggregate still gives true.
      if (text::aggregates_for(text::AggregateReader::Lineage, name)) return true;
      if (f->args.kind == gsp::FunctionArguments::Kind::List)
        for (const gsp::FunctionArg& a : f->args.list.args)
          if (const gsp::Expr* v = argument_value(a); v && is_aggregate_like(*v)) return true;
      return !row_functions().count(name);
    }
    return false;
  });
}

bool projects_aggregate(const gsp::SetExpr& body) {
  std::vector<const gsp::Select*> blocks;
  collect_select_blocks(body, blocks);
  for (const gsp::Select* s : blocks)
    for (const gsp::SelectItem& item : s->projection)
      if (is_expression_item(item) && is_aggregate_like(item.expr)) return true;
  return false;
}

// Looks for a whole-row function called with a bare star, through casts and parentheses and inside
// the arguments of other calls. If COUNT is listed, both CAST(COUNT(*) AS INT) and ABS(COUNT(*))
// give true.
bool uses_star_function(const gsp::Expr& e) {
  return vernatic::maybe_grow([&]() -> bool {
    const gsp::Expr* x = &e;
    for (;;) {
      if (const auto* c = x->as<gsp::Cast>(); c && c->expr) {
        x = c->expr.get();
      } else if (const auto* n = x->as<gsp::Nested>(); n && n->expr) {
        x = n->expr.get();
      } else {
        break;
      }
    }
    const auto* f = x->as<gsp::FunctionCall>();
    if (!f) return false;
    if (f->args.kind != gsp::FunctionArguments::Kind::List) return false;
    // The table alone is not enough: the call must also have an unnamed star argument, so a listed
    // function applied to a column goes on to the argument search below.
    if (!f->name.parts.empty() && whole_row_functions().count(upper(f->name.parts.back().value)))
      for (const gsp::FunctionArg& a : f->args.list.args)
        if (a.kind == gsp::FunctionArg::Kind::Unnamed && a.arg.kind == gsp::FunctionArgExpr::Kind::Wildcard)
          return true;
    for (const gsp::FunctionArg& a : f->args.list.args)
      if (const gsp::Expr* v = plain_argument_value(a); v && uses_star_function(*v)) return true;
    return false;
  });
}

// A renamed column does not count: for the name x, a + 1 AS x gives true and a AS x gives false.
// An expression without an alias is never a match.
bool projection_has_computed_alias(const std::vector<gsp::SelectItem>& items, std::string_view name) {
  for (const gsp::SelectItem& item : items)
    if (item.kind == gsp::SelectItem::Kind::ExprWithAlias && equals_ascii_ci(item.alias.value, name) &&
        !is_column_identifier(item.expr))
      return true;
  return false;
}

// Names are stored in the same unquoted, lowered form that RefCollector uses for lambda
// parameters, so callers must bring a name into that form before looking it up.
void collect_lambda_params(const gsp::Expr& e, std::set<std::string>& out) {
  walk_operands(e, Walk::Lambda, [&](const gsp::Expr& x) {
    if (const auto* l = x.as<gsp::Lambda>())
      for (const gsp::Ident& p : l->params) out.insert(unquoted_lower(p.value));
    return false;
  });
}

// The result is never empty: the fallback stands in both when there is no alias and when the alias
// lists no columns. Names keep their case.
std::vector<std::string> alias_column_names(const std::optional<gsp::TableAlias>& alias, const std::string& fallback) {
  std::vector<std::string> out;
  if (alias)
    for (const gsp::TableAliasColumn& c : alias->columns) out.push_back(c.name.value);
  if (out.empty()) out.push_back(fallback);
  return out;
}

}  // namespace quorlane::lineage
