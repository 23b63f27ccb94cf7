// A query: its WITH, its body (SELECT, set operations, VALUES, TABLE t), and the ORDER BY and
// LIMIT around it.
#include <utility>

#include "engine/planner/binder/binder_impl.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/unicode.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/planner/types/coercion.hpp"
#include "engine/planner/types/shown_type.hpp"

namespace quorlane::planner::bind {

namespace {

enum class SetKind : std::uint8_t { UnionAll, Union, Intersect, IntersectAll, Except, ExceptAll };

bool by_name(const gsp::SetOperation& op) {
  using Q = gsp::SetQuantifier;
  return op.quantifier == Q::ByName || op.quantifier == Q::AllByName || op.quantifier == Q::DistinctByName;
}

Result<SetKind> set_kind(const gsp::SetOperation& op) {
  using Q = gsp::SetQuantifier;
  if (by_name(op) && op.op != gsp::SetOperator::Union)
    return fail(PlanError::make(Msg::unsupported_expression, "INTERSECT or EXCEPT BY NAME"));
  const bool all = op.quantifier == Q::All || op.quantifier == Q::AllByName;
  switch (op.op) {
    case gsp::SetOperator::Union: return all ? SetKind::UnionAll : SetKind::Union;
    case gsp::SetOperator::Intersect: return all ? SetKind::IntersectAll : SetKind::Intersect;
    default: return all ? SetKind::ExceptAll : SetKind::Except;
  }
}

// UNION BY NAME: the left branch's columns, then those only the right has, matched by name in
// any letter case; a branch lacking one gives NULL there.
Result<std::pair<PlanPtr, PlanPtr>> by_name_branches(PlanPtr left, PlanPtr right) {
  std::vector<std::string> names;
  const auto has = [](const PlanSchema& s, const std::string& name) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < s.size(); ++i)
      if (base::to_lower_full(s.at(i).field.name()) == base::to_lower_full(name)) return i;
    return std::nullopt;
  };
  for (const PlanPtr* side : {&left, &right})
    for (const QualifiedField& f : (*side)->schema().fields()) {
      bool known = false;
      for (const std::string& n : names) known = known || base::to_lower_full(n) == base::to_lower_full(f.field.name());
      if (!known) names.push_back(f.field.name());
    }
  const auto arranged = [&](PlanPtr plan) -> Result<PlanPtr> {
    std::vector<ExprPtr> exprs;
    for (const std::string& n : names) {
      const auto at = has(plan->schema(), n);
      exprs.push_back(alias(at ? column_of(plan->schema().at(*at)) : lit(ScalarValue()), n));
    }
    return make_projection(std::move(plan), std::move(exprs));
  };
  QL_BIND_TRY(l, arranged(std::move(left)));
  QL_BIND_TRY(r, arranged(std::move(right)));
  return std::pair{std::move(l), std::move(r)};
}

std::string_view set_word(SetKind k) {
  switch (k) {
    case SetKind::UnionAll:
    case SetKind::Union: return "UNION";
    case SetKind::Intersect:
    case SetKind::IntersectAll: return "INTERSECT";
    default: return "EXCEPT";
  }
}

}  // namespace

Bound branch_column(const PlanPtr& b, std::size_t c) {
  const QualifiedField& f = b->schema().at(c);
  const auto* p = b->as<plan::Projection>();
  if (p && p->exprs.size() == b->schema().size()) return Bound{p->exprs[c], f.field.data_type()};
  return Bound{column_of(f), f.field.data_type()};
}

namespace {

// A non-negative decimal constant with nothing after its point, as a row count.
std::optional<std::int64_t> whole_count(const ScalarValue& v) {
  std::optional<Int128> unscaled = v.as_decimal();
  if (!unscaled || *unscaled < 0) return std::nullopt;
  for (std::int8_t s = v.data_type().scale(); s > 0; --s) {
    if (*unscaled % 10 != 0) return std::nullopt;
    *unscaled /= 10;
  }
  if (v.data_type().scale() < 0 || *unscaled > std::numeric_limits<std::int64_t>::max()) return std::nullopt;
  return static_cast<std::int64_t>(*unscaled);
}

// A non-negative count with a fraction rounded half away from zero, as an integer cast rounds it.
std::optional<std::int64_t> rounded_count(const ScalarValue& v) {
  if (v.data_type().kind() == TypeKind::Float64) {
    const auto d = v.as_double();
    if (!d || !(*d >= 0) || *d >= 9.2e18) return std::nullopt;
    return static_cast<std::int64_t>(std::round(*d));
  }
  std::optional<Int128> unscaled = v.as_decimal();
  if (!unscaled || *unscaled < 0 || v.data_type().scale() < 0) return std::nullopt;
  Int128 tenth = 0;
  for (std::int8_t s = v.data_type().scale(); s > 0; --s) {
    tenth = *unscaled % 10;
    *unscaled /= 10;
  }
  // The digit below the point decides; digits below it only where it is 5, which rounds up anyway.
  if (tenth >= 5) *unscaled += 1;
  if (*unscaled > std::numeric_limits<std::int64_t>::max()) return std::nullopt;
  return static_cast<std::int64_t>(*unscaled);
}

// The exact value of a constant of integer and decimal literals and + - * /, as a fraction;
// nothing where it reads anything else or a step grows past 100 bits. A division of integer type
// truncates, as the engine divides integers; any other is exact.
struct Fraction {
  Int128 num = 0;
  Int128 den = 1;
};

std::optional<Fraction> constant_fraction(const ExprPtr& e, int depth = 0) {
  constexpr Int128 kBound = Int128{1} << 100;
  const auto fits = [&](const Fraction& f) -> std::optional<Fraction> {
    if (f.den <= 0 || f.num >= kBound || f.num <= -kBound || f.den >= kBound) return std::nullopt;
    return f;
  };
  if (depth > 64) return std::nullopt;
  if (const auto* l = e->as<Literal>()) {
    const DataType& t = l->value.data_type();
    if (t.is_integer()) {
      const auto v = l->value.as_int64();
      return v ? std::optional(Fraction{*v, 1}) : std::nullopt;
    }
    const auto unscaled = l->value.as_decimal();
    if (!unscaled || t.kind() != TypeKind::Decimal128 || t.scale() < 0 || t.scale() > 30) return std::nullopt;
    Fraction f{*unscaled, 1};
    for (std::int8_t s = t.scale(); s > 0; --s) f.den *= 10;
    return fits(f);
  }
  // The casts that make an integer a decimal or a double for the arithmetic change no value.
  if (const auto* c = e->as<Cast>()) {
    const auto* inner = c->expr->as<Literal>();
    if (!inner || !inner->value.data_type().is_integer() || c->type.is_integer()) return std::nullopt;
    return constant_fraction(c->expr, depth + 1);
  }
  if (const auto* n = e->as<Negative>()) {
    auto f = constant_fraction(n->expr, depth + 1);
    if (f) f->num = -f->num;
    return f;
  }
  const auto* b = e->as<BinaryExpr>();
  if (!b) return std::nullopt;
  const auto x = constant_fraction(b->left, depth + 1), y = constant_fraction(b->right, depth + 1);
  if (!x || !y) return std::nullopt;
  switch (b->op) {
    case Operator::Plus: return fits({x->num * y->den + y->num * x->den, x->den * y->den});
    case Operator::Minus: return fits({x->num * y->den - y->num * x->den, x->den * y->den});
    case Operator::Multiply: return fits({x->num * y->num, x->den * y->den});
    case Operator::Divide: {
      if (y->num == 0) return std::nullopt;
      Fraction q{x->num * y->den, x->den * y->num};
      if (q.den < 0) q = {-q.num, -q.den};
      const PlanSchema none;
      const auto type = data_type(*e, none);
      if (!type) return std::nullopt;
      if (type->is_integer()) q = {q.num / q.den, 1};  // toward zero
      return fits(q);
    }
    default: return std::nullopt;
  }
}

// A non-negative constant count with a fraction, rounded half away from zero.
std::optional<std::int64_t> rounded_fraction(const Fraction& f) {
  if (f.num < 0) return std::nullopt;
  const Int128 n = (2 * f.num + f.den) / (2 * f.den);
  if (n > std::numeric_limits<std::int64_t>::max()) return std::nullopt;
  return static_cast<std::int64_t>(n);
}

// The inputs of a set operation in one column type each: the branches that differ get a
// projection that casts, keeping their column names.
Result<std::vector<PlanPtr>> coerce_branches(const Binder& binder, std::vector<PlanPtr> branches, SetKind kind) {
  const bool text_meets = binder.options().text_meets.set_operation;
  const std::size_t width = branches.front()->schema().size();
  for (const PlanPtr& b : branches)
    if (b->schema().size() != width)
      return fail(PlanError::make(Msg::set_operation_arity, set_word(kind), width, b->schema().size()));
  std::vector<DataType> common(width);
  for (std::size_t c = 0; c < width; ++c) {
    std::vector<DataType> types;
    for (const PlanPtr& b : branches) types.push_back(b->schema().at(c).field.data_type());
    if (!text_meets) {
      std::vector<Bound> members;
      for (const PlanPtr& b : branches) members.push_back(branch_column(b, c));
      QL_BIND_CHECK(Binder::text_meets(members, false, set_word(kind)));
    }
    binder.meet(types, &MeetPlaces::set_operation);
    auto t = common_type(types);
    if (!t) {
      for (std::size_t i = 1; i < types.size(); ++i)
        if (!comparison_type(types[0], types[i]))
          return fail(PlanError::make(Msg::common_type, shown_type(types[0]), shown_type(types[i]), set_word(kind)));
      return fail(PlanError::make(Msg::common_type, shown_type(types.front()), shown_type(types.back()), set_word(kind)));
    }
    if (binder.options().literals_read)
      for (const PlanPtr& b : branches) QL_BIND_CHECK(literal_reads_as(*branch_column(b, c).expr, *t, binder.options().reading.forms));
    common[c] = std::move(*t);
  }
  for (PlanPtr& b : branches) {
    const PlanSchema& s = b->schema();
    bool differs = false;
    for (std::size_t c = 0; c < width; ++c) differs = differs || !(s.at(c).field.data_type() == common[c]);
    if (!differs) continue;
    // A branch that gives two columns one name (SELECT NULL, NULL) cannot be read by the name:
    // its own expressions take the casts.
    const auto* own = b->as<plan::Projection>();
    bool repeated = false;
    for (std::size_t c = 0; c < width && !repeated; ++c)
      for (std::size_t e = 0; e < c && !repeated; ++e)
        repeated = s.at(e).field.name() == s.at(c).field.name() && s.at(e).qualifier == s.at(c).qualifier;
    if (repeated && own && own->exprs.size() == width &&
        std::none_of(own->exprs.begin(), own->exprs.end(), [](const ExprPtr& e) { return e->as<Wildcard>() != nullptr; })) {
      std::vector<ExprPtr> exprs;
      for (std::size_t c = 0; c < width; ++c) {
        const QualifiedField& f = s.at(c);
        const ExprPtr& e = own->exprs[c];
        const auto* named = e->as<Alias>();
        if (f.field.data_type() == common[c]) exprs.push_back(e);
        else exprs.push_back(alias(coerce(named ? named->expr : e, f.field.data_type(), common[c]), f.field.name()));
      }
      QL_BIND_TRY(p, make_projection(own->input, std::move(exprs)));
      b = std::move(p);
      continue;
    }
    std::vector<ExprPtr> exprs;
    for (std::size_t c = 0; c < width; ++c) {
      const QualifiedField& f = s.at(c);
      ExprPtr column = column_of(f);
      if (f.field.data_type() == common[c]) exprs.push_back(std::move(column));
      else exprs.push_back(alias(coerce(column, f.field.data_type(), common[c]), f.field.name()));
    }
    QL_BIND_TRY(p, make_projection(b, std::move(exprs)));
    b = std::move(p);
  }
  return branches;
}

// Whether two columns of `s` share their name and qualifier, so that no reference tells them apart.
bool columns_alike(const PlanSchema& s) {
  for (std::size_t c = 0; c < s.size(); ++c)
    for (std::size_t e = 0; e < c; ++e)
      if (s.at(e).field.name() == s.at(c).field.name() && s.at(e).qualifier == s.at(c).qualifier) return true;
  return false;
}

// A branch whose columns a reference cannot tell apart (SELECT NULL, NULL), each column under a
// name of its place; nothing where the branch cannot be renamed.
Result<std::optional<PlanPtr>> placed_columns(Binder& binder, const PlanPtr& branch) {
  if (!columns_alike(branch->schema())) return std::optional<PlanPtr>(branch);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < branch->schema().size(); ++i) names.push_back(std::string(kPlacedColumnPrefix) + std::to_string(i + 1));
  return binder.with_output_names(branch, names);
}

// INTERSECT and EXCEPT: a semi (anti) join of the left rows on every column, NULLs equal; the
// left rows made distinct first unless ALL. Branches that repeat a column name join on their
// columns by place, and the rows keep the left branch's names.
Result<PlanPtr> semi_join(Binder& binder, PlanPtr left, PlanPtr right, SetKind kind) {
  const PlanSchema written = left->schema();
  QL_BIND_TRY(placed_left, placed_columns(binder, left));
  QL_BIND_TRY(placed_right, placed_columns(binder, right));
  const bool renamed = placed_left && *placed_left != left;
  if (placed_left) left = std::move(*placed_left);
  if (placed_right) right = std::move(*placed_right);
  JoinKeys keys;
  for (std::size_t c = 0; c < left->schema().size(); ++c)
    keys.emplace_back(column_of(left->schema().at(c)), column_of(right->schema().at(c)));
  if (kind == SetKind::Intersect || kind == SetKind::Except) left = make_distinct(std::move(left));
  const JoinType type = kind == SetKind::Intersect || kind == SetKind::IntersectAll ? JoinType::LeftSemi : JoinType::LeftAnti;
  QL_BIND_TRY(joined, make_join(std::move(left), std::move(right), type, std::move(keys), nullptr, JoinConstraint::On, true));
  if (!renamed) return joined;
  std::vector<ExprPtr> exprs;
  for (std::size_t c = 0; c < written.size(); ++c)
    exprs.push_back(alias(column_of(joined->schema().at(c)), written.at(c).field.name()));
  return make_projection(std::move(joined), std::move(exprs));
}

// The inputs of a Union, a Union on its left flattened into them.
std::vector<PlanPtr> union_inputs(PlanPtr left, PlanPtr right) {
  std::vector<PlanPtr> out;
  if (const auto* u = left->as<plan::Union>()) out = u->branches;
  else out.push_back(std::move(left));
  out.push_back(std::move(right));
  return out;
}

}  // namespace

Result<PlanPtr> Binder::query(const gsp::Query& q, const Scope* outer) {
  return nested([&]() -> Result<PlanPtr> {
    const std::size_t mark = ctes_.size();
    // The entries beside this body, where they come first, serve its own FROM names only.
    const auto siblings = std::exchange(body_siblings_, std::nullopt);
    const auto enclosing = std::exchange(top_siblings_, std::nullopt);
    auto r = [&]() -> Result<PlanPtr> {
      if (q.with) QL_BIND_CHECK(with_clause(*q.with, outer));
      top_siblings_ = siblings;
      QL_BIND_TRY(plan, set_expr(q.body, &q, outer));
      return limit(std::move(plan), q, outer);
    }();
    top_siblings_ = enclosing;
    ctes_.resize(mark);
    return r;
  });
}

Result<PlanPtr> Binder::set_expr(const gsp::SetExpr& body, const gsp::Query* order_owner, const Scope* outer) {
  // A SELECT orders by its own items and input; any other body by its output columns.
  if (const auto* s = body.as<gsp::Select>()) return select(*s, order_owner, outer);
  PlanPtr plan;
  if (const auto* qb = body.as<gsp::QueryBody>()) {
    QL_BIND_TRY(p, query(*qb->query, outer));
    plan = std::move(p);
  } else if (const auto* op = body.as<gsp::SetOperation>()) {
    QL_BIND_TRY(p, set_operation(*op, outer));
    plan = std::move(p);
  } else if (const auto* v = body.as<gsp::Values>()) {
    QL_BIND_TRY(p, values(*v, outer));
    plan = std::move(p);
  } else if (const auto* t = body.as<gsp::TableStatement>()) {
    gsp::NamedTable named;
    named.name = t->name;
    QL_BIND_TRY(p, named_table(named));
    plan = std::move(p);
  } else {
    // WITH ... INSERT / UPDATE: the statement, with the WITH entries in reach.
    return statement(*body.as<gsp::StatementBody>()->statement);
  }
  if (order_owner && !order_owner->order_by.empty()) return order_output(std::move(plan), order_owner->order_by, outer);
  return plan;
}

Result<PlanPtr> Binder::set_operation(const gsp::SetOperation& top, const Scope* outer) {
  // Down the left spine in a loop: a long chain of UNION ALL is one level.
  std::vector<const gsp::SetOperation*> spine{&top};
  while (const auto* l = spine.back()->left->as<gsp::SetOperation>()) spine.push_back(l);
  QL_BIND_TRY(first, set_expr(*spine.back()->left, nullptr, outer));
  // Branches of consecutive UNION ALLs gather into one Union.
  std::vector<PlanPtr> pending{std::move(first)};
  const auto settle = [&]() -> Result<PlanPtr> {
    if (pending.size() == 1) return pending.front();
    QL_BIND_TRY(branches, coerce_branches(*this, std::move(pending), SetKind::UnionAll));
    pending.clear();
    return make_union(std::move(branches));
  };
  for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
    QL_BIND_TRY(kind, set_kind(**it));
    QL_BIND_TRY(right, set_expr(*(*it)->right, nullptr, outer));
    if (by_name(**it)) {
      QL_BIND_TRY(left, settle());
      QL_BIND_TRY(pair, by_name_branches(std::move(left), std::move(right)));
      pending = {std::move(pair.first)};
      right = std::move(pair.second);
    }
    if (kind == SetKind::UnionAll) {
      if (pending.front()->schema().size() != right->schema().size())
        return fail(PlanError::make(Msg::set_operation_arity, "UNION", pending.front()->schema().size(),
                                    right->schema().size()));
      pending.push_back(std::move(right));
      continue;
    }
    QL_BIND_TRY(left, settle());
    QL_BIND_TRY(inputs, coerce_branches(*this, {left, right}, kind));
    PlanPtr out;
    if (kind == SetKind::Union) {
      QL_BIND_TRY(u, make_union(union_inputs(std::move(inputs[0]), std::move(inputs[1]))));
      out = make_distinct(std::move(u));
    } else {
      QL_BIND_TRY(j, semi_join(*this, std::move(inputs[0]), std::move(inputs[1]), kind));
      out = std::move(j);
    }
    pending = {std::move(out)};
  }
  return settle();
}

Result<PlanPtr> Binder::values(const gsp::Values& v, const Scope* outer) {
  const PlanSchema none;
  Scope scope{&none, nullptr, outer};
  ExprEnv env{&scope, ExprContext::Values};
  std::vector<std::vector<Bound>> rows;
  rows.reserve(v.rows.size());
  const std::size_t width = v.rows.empty() ? 0 : v.rows.front().size();
  for (const auto& row : v.rows) {
    if (row.size() != width) return fail(PlanError::make(Msg::values_arity, width, row.size()));
    std::vector<Bound> bound;
    for (const gsp::Expr& e : row) {
      QL_BIND_TRY(b, expr(e, env));
      bound.push_back(std::move(b));
    }
    rows.push_back(std::move(bound));
  }
  std::vector<std::vector<ExprPtr>> out(rows.size());
  for (std::size_t c = 0; c < width; ++c) {
    std::vector<Bound> column;
    for (const auto& row : rows) column.push_back(row[c]);
    QL_BIND_CHECK(text_meets(column, options_.text_meets.common, "VALUES"));
    meet(column, &MeetPlaces::common);
    QL_BIND_TRY(t, common_type_of(column, "VALUES"));
    for (std::size_t r = 0; r < rows.size(); ++r) out[r].push_back(coerce_to(std::move(column[r]), t).expr);
  }
  return make_values(std::move(out));
}

Result<PlanPtr> Binder::order_output(PlanPtr plan, std::span<const gsp::OrderByItem> order_by, const Scope* outer) {
  Scope scope{&plan->schema(), nullptr, outer};
  ExprEnv env{&scope, ExprContext::OrderBy};
  std::vector<SortExpr> sorts;
  for (const gsp::OrderByItem& item : order_by) {
    const bool asc = item.asc.value_or(true);
    ExprPtr e;
    QL_BIND_TRY(n, key_place(item.expr, "ORDER BY", false));
    if (n) {
      if (!position_in_range(*n, plan->schema().size()))
        return fail(PlanError::make(Msg::position_out_of_range, "ORDER BY", *n, plan->schema().size()));
      e = column_of(plan->schema().at(static_cast<std::size_t>(*n - 1)));
    } else {
      QL_BIND_TRY(b, expr(item.expr, env));
      e = std::move(b.expr);
    }
    sorts.push_back(SortExpr{std::move(e), asc, item.nulls_first.value_or(options_.default_nulls_first(asc)),
                             item.nulls_first.has_value()});
  }
  return make_sort(std::move(plan), std::move(sorts));
}

Result<PlanPtr> Binder::limit(PlanPtr plan, const gsp::Query& q, const Scope* outer) {
  if (!q.limit_by.empty()) return fail(PlanError::make(Msg::unsupported_expression, "LIMIT BY"));
  if (q.limit_percent) return fail(PlanError::make(Msg::unsupported_expression, "LIMIT n% (a share of the rows)"));
  if (q.rows_examined) return fail(PlanError::make(Msg::unsupported_expression, "LIMIT ROWS EXAMINED"));
  if (!q.for_clause.empty()) return fail(PlanError::make(Msg::unsupported_expression, q.for_clause));
  const PlanSchema none;
  Scope scope{&none, nullptr, outer};
  ExprEnv env{&scope, ExprContext::Limit};
  // A row count: a whole number, NULL (no limit) or a parameter. A decimal of whole value
  // (3.0) is that count, as the engines cast it; the refusal quotes the count as written.
  const auto count = [&](const gsp::Expr& e, std::string_view what) -> Result<ExprPtr> {
    QL_BIND_TRY(b, expr(e, env));
    if (b.expr->is<Placeholder>()) return b.expr;
    const auto* l = b.expr->as<Literal>();
    if (l && l->value.is_null()) return ExprPtr();
    if (l && l->value.data_type().kind() == TypeKind::Decimal128)
      if (auto whole = whole_count(l->value)) return lit_int64(*whole);
    if (l && options_.limit_counts.rounds_fractions)
      if (auto rounded = rounded_count(l->value)) return lit_int64(*rounded);
    // A constant of decimals the engine computes and rounds as it would a literal: 3.5 - 1 keeps 3 rows.
    if (!l && options_.limit_counts.rounds_fractions && options_.limit_counts.expressions && !b.type.is_integer())
      if (const auto f = constant_fraction(b.expr))
        if (const auto rounded = rounded_fraction(*f)) return lit_int64(*rounded);
    const std::optional<std::int64_t> n = l ? l->value.as_int64() : std::nullopt;
    if (n && *n >= 0 && l->value.data_type().kind() == TypeKind::Int64) return b.expr;
    // Where the engine computes the count: any integer expression, or a text that reads as one.
    const LimitCounts& counts = options_.limit_counts;
    const std::string* text = l ? l->value.as_string() : nullptr;
    const bool whole = text && !text->empty() && std::all_of(text->begin(), text->end(), [](char c) {
      return c >= '0' && c <= '9';
    });
    const bool negative = n.value_or(0) < 0;
    if (counts.expressions && ((b.type.is_integer() && (!negative || counts.negative)) || whole))
      return b.expr;
    return fail(PlanError::make(Msg::not_integer_literal, what, gsp::to_sql(e)));
  };
  ExprPtr fetch, skip;
  if (q.limit) {
    QL_BIND_TRY(f, count(*q.limit, "LIMIT"));
    fetch = std::move(f);
  }
  // Two row counts would leave it open which one holds.
  if ((q.limit || q.limit_all) && q.fetch) return fail(PlanError::make(Msg::limit_and_fetch));
  if (q.fetch && q.fetch->with_ties && !q.fetch->percent && !q.offset) {
    // The first n rows and every row tied with the last of them are the rows whose rank in the
    // order is at most n: the order's rows before the first of its peers number fewer than n.
    // A projection above the sort drops the keys the query does not output; it stays above.
    const auto* outer = plan->as<plan::Projection>();
    const auto* sort = (outer ? outer->input : plan)->as<plan::Sort>();
    const WindowUdfPtr rank = session_.window_function("rank");
    if (!sort || !rank) return fail(PlanError::make(Msg::unsupported_expression, "FETCH ... WITH TIES without ORDER BY"));
    ExprPtr n = lit_int64(1);
    if (q.fetch->quantity) {
      QL_BIND_TRY(f, count(*q.fetch->quantity, "FETCH"));
      if (!f) return plan;  // FETCH FIRST NULL ROWS: no limit
      n = std::move(f);
    }
    // The rows stay in the order below the rank, which the filter keeps.
    const PlanPtr rows = outer ? outer->input : plan;
    const std::size_t width = rows->schema().size();
    QL_BIND_TRY(ranked, make_window(rows, {planner::window(WindowFunctionDefinition{nullptr, rank}, {}, {}, sort->exprs,
                                                           WindowFrame::default_for(true))}));
    const QualifiedField& position = ranked->schema().at(width);
    // As a text comparing the rank with the count compares them.
    QL_BIND_TRY(within, binary(Bound{column_of(position), position.field.data_type()}, Operator::LtEq,
                               Bound{n, DataType::int64()}));
    QL_BIND_TRY(kept, make_filter(ranked, within.expr));
    std::vector<ExprPtr> columns;
    for (std::size_t i = 0; i < width; ++i) columns.push_back(column_of(kept->schema().at(i)));
    QL_BIND_TRY(projected, make_projection(kept, std::move(columns)));
    if (outer) return make_projection(std::move(projected), outer->exprs);
    return projected;
  }
  if (q.fetch) {
    if (q.fetch->percent || q.fetch->with_ties)
      return fail(PlanError::make(Msg::unsupported_expression, "FETCH ... PERCENT or WITH TIES"));
    if (q.fetch->quantity) {
      QL_BIND_TRY(f, count(*q.fetch->quantity, "FETCH"));
      fetch = std::move(f);
    } else {
      fetch = lit_int64(1);
    }
  }
  if (q.offset) {
    QL_BIND_TRY(s, count(q.offset->value, "OFFSET"));
    skip = std::move(s);
  }
  if (!fetch && !skip) return plan;
  return make_limit(std::move(plan), std::move(skip), std::move(fetch));
}

}  // namespace quorlane::planner::bind
