// Expressions: names through the scopes, literals, operators, predicates, CASE and casts.
#include <algorithm>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/planner/binder/binder_impl.hpp"
#include "engine/planner/types/coercion.hpp"
#include "engine/planner/types/literal.hpp"
#include "engine/planner/types/shown_type.hpp"

namespace quorlane::planner::bind {

namespace {

using K = gsp::ExprKind;

struct ContextRow {
  ExprContext context;
  std::string_view name;
  bool aggregates;
  bool windows;
};
constexpr ContextRow kContexts[] = {
    {ExprContext::SelectList, "the SELECT list", true, true},
    {ExprContext::Where, "WHERE", false, false},
    {ExprContext::JoinOn, "JOIN conditions", false, false},
    {ExprContext::GroupBy, "GROUP BY", false, false},
    {ExprContext::Having, "HAVING", true, false},
    {ExprContext::Qualify, "QUALIFY", true, true},
    {ExprContext::OrderBy, "ORDER BY", true, true},
    {ExprContext::DistinctOn, "DISTINCT ON", true, true},
    {ExprContext::WindowSpec, "window definitions", true, false},
    {ExprContext::Limit, "LIMIT", false, false},
    {ExprContext::Values, "VALUES", false, false},
    {ExprContext::Assignment, "assignments", false, false},
    {ExprContext::Unnest, "UNNEST", false, false},
};

const ContextRow& context_row(ExprContext c) {
  for (const ContextRow& r : kContexts)
    if (r.context == c) return r;
  return kContexts[0];
}

// A column that a name matched in one scope.
enum class Found : std::uint8_t { None, One, Several };
struct Match {
  Found found = Found::None;
  std::size_t index = 0;
};

// The field a name means in one scope. Without a qualifier several fields may carry the name:
// a lone unqualified one wins, and so does the first of one USING group. So does that first
// under a bare qualifier that tables of one name from two schemas share, where such a qualifier
// names the one with the column (the USING join made theirs one).
Match lookup(const Scope& s, const std::optional<TableReference>& q, std::string_view name,
             bool shared_qualifier_by_column) {
  const PlanSchema& schema = *s.schema;
  // The name a chain of USING joins shares: its group holds every column of the name, so the
  // first is meant, found without listing them all. A group with an unqualified member takes
  // the full rule below, where a lone unqualified column wins.
  if (!q && s.using_groups && s.using_groups->complete()) {
    const PlanSchema::NameCount n = schema.named(name);
    if (n.count > 1) {
      const QualifiedField& f = schema.at(n.first);
      const Column first{f.qualifier, f.field.name()};
      if (s.using_groups->group_size(first) == n.count && !s.using_groups->has_unqualified_member(first))
        return {Found::One, n.first};
    }
  }
  // Most references name one field: counting them needs no list.
  const PlanSchema::NameCount n = schema.match_count(q, name);
  if (n.count == 0) return {};
  if (n.count == 1) return {Found::One, n.first};
  const std::vector<std::size_t> hits = schema.matches(q, name);
  if (q) {
    // vfin.t.c beside the bare t: the bare item, which s.t also matches, is another schema's t
    // where an item is named s.t itself.
    std::optional<std::size_t> exact;
    bool shorter_others = true;
    for (std::size_t i : hits) {
      const std::optional<TableReference>& own = schema.at(i).qualifier;
      if (own == q && !exact) exact = i;
      else if (!own || own->part_count() >= q->part_count()) shorter_others = false;
    }
    if (exact && shorter_others) return {Found::One, *exact};
  }
  if (!q) {
    std::vector<std::size_t> bare;
    for (std::size_t i : hits)
      if (!schema.at(i).qualifier) bare.push_back(i);
    if (bare.size() == 1) return {Found::One, bare[0]};
  }
  if (!q || (shared_qualifier_by_column && q->part_count() == 1)) {
    if (s.using_groups) {
      const auto column_at = [&](std::size_t i) { return Column{schema.at(i).qualifier, schema.at(i).field.name()}; };
      const Column first = column_at(hits[0]);
      if (std::all_of(hits.begin() + 1, hits.end(),
                      [&](std::size_t i) { return s.using_groups->same_group(first, column_at(i)); }))
        return {Found::One, hits[0]};
    }
  }
  return {Found::Several, hits[0]};
}

// The field of one scope that a name means in any letter case: its exact qualifier and name,
// for the ordinary lookup to judge (a USING group, an ambiguity). The qualifier's table part is
// compared the same way; none when no field's name differs only in case.
std::optional<std::pair<std::optional<TableReference>, std::string>> any_case_field(
    const Scope& s, const std::optional<TableReference>& q, std::string_view name) {
  const std::string want = base::to_lower_full(name);
  const std::optional<std::string> table = q ? std::optional<std::string>(base::to_lower_full(q->table())) : std::nullopt;
  for (const QualifiedField& f : s.schema->fields()) {
    if (base::to_lower_full(f.field.name()) != want) continue;
    if (table && (!f.qualifier || base::to_lower_full(f.qualifier->table()) != *table)) continue;
    return std::pair{q ? f.qualifier : std::nullopt, f.field.name()};
  }
  return std::nullopt;
}

// An unqualified name of a USING join's group: the join's merged value. One of an enclosing
// query is an outer reference, which only a single column can be.
Result<Bound> merged_or_column(const Scope& s, Column c, const DataType& t, std::size_t level) {
  const Bound* m = s.using_groups ? s.using_groups->merged(c) : nullptr;
  if (!m) return Bound{level == 0 ? col(std::move(c)) : outer_ref(t, std::move(c)), t};
  if (level == 0) return *m;
  if (const auto* mc = m->expr->as<Column>()) return Bound{outer_ref(m->type, *mc), m->type};
  return fail(PlanError::make(Msg::unsupported_expression, "an outer reference to a FULL JOIN's merged column"));
}

bool qualifier_known(const Scope* s, const TableReference& q) {
  for (; s; s = s->outer)
    if (!s->schema->positions_qualified_by(q).empty()) return true;
  return false;
}

// A comparison with a row value on either side.
bool is_row_comparison(const gsp::BinaryOp& b) {
  return comparison_operator(b.op) && (is_row_value(*b.left) || is_row_value(*b.right));
}

// The planner operator of a written one; none for those the planner does not have.
std::optional<Operator> binary_operator(gsp::BinaryOperator op) {
  using B = gsp::BinaryOperator;
  if (auto c = comparison_operator(op)) return c;
  switch (op) {
    case B::Spaceship: return Operator::IsNotDistinctFrom;
    case B::Or: return Operator::Or;
    case B::And: return Operator::And;
    case B::BitwiseOr: return Operator::BitwiseOr;
    case B::BitwiseXor: return Operator::BitwiseXor;
    case B::BitwiseAnd: return Operator::BitwiseAnd;
    case B::ShiftLeft: return Operator::BitwiseShiftLeft;
    case B::ShiftRight: return Operator::BitwiseShiftRight;
    case B::StringConcat: return Operator::StringConcat;
    case B::AtArrow: return Operator::AtArrow;
    case B::ArrowAt: return Operator::ArrowAt;
    case B::RegexMatch: return Operator::RegexMatch;
    case B::RegexIMatch: return Operator::RegexIMatch;
    case B::RegexNotMatch: return Operator::RegexNotMatch;
    case B::RegexNotIMatch: return Operator::RegexNotIMatch;
    case B::Plus: return Operator::Plus;
    case B::Minus: return Operator::Minus;
    case B::Multiply: return Operator::Multiply;
    case B::Divide: return Operator::Divide;
    case B::Modulo: return Operator::Modulo;
    default: return std::nullopt;
  }
}

// The LIKE family written as operators: ~~, ~~*, !~~, !~~*.
struct LikeOperator {
  bool negated;
  bool case_insensitive;
};
std::optional<LikeOperator> like_operator(gsp::BinaryOperator op) {
  using B = gsp::BinaryOperator;
  switch (op) {
    case B::LikeOp: return LikeOperator{false, false};
    case B::ILikeOp: return LikeOperator{false, true};
    case B::NotLikeOp: return LikeOperator{true, false};
    case B::NotILikeOp: return LikeOperator{true, true};
    default: return std::nullopt;
  }
}

Result<Bound> unsupported(std::string_view what) {
  return fail(PlanError::make(Msg::unsupported_expression, what));
}

bool is_boolean_or_null(const DataType& t) { return t.is_null() || t.kind() == TypeKind::Boolean; }

// A placeholder takes the type of what it meets.
Bound typed_placeholder(Bound b, const DataType& other) {
  const auto* p = b.expr->as<Placeholder>();
  if (!p || p->type || other.is_null()) return b;
  return Bound{placeholder(p->id, other), other};
}

Result<Bound> pattern(Bound e, Bound p, bool negated, bool case_insensitive, bool similar,
                      std::optional<std::string> escape, bool any_operands) {
  // Where LIKE reads any operand as its text (SQLite, MariaDB), the operands are cast to text.
  if (any_operands)
    for (Bound* side : {&e, &p})
      if (side->type.family() != TypeFamily::String && !side->type.is_null())
        *side = Binder::coerce_to(std::move(*side), DataType::utf8());
  QL_BIND_TRY(types, binary_types(e.type, Operator::RegexMatch, p.type));
  (void)types;
  ExprPtr out = similar ? similar_to(e.expr, p.expr, negated, std::move(escape))
                        : like(e.expr, p.expr, negated, case_insensitive, std::move(escape));
  return Bound{std::move(out), DataType::boolean()};
}

}  // namespace

std::optional<Operator> comparison_operator(gsp::BinaryOperator op) {
  using B = gsp::BinaryOperator;
  switch (op) {
    case B::Eq:
    case B::DoubleEq: return Operator::Eq;
    case B::NotEq:
    case B::BangEq: return Operator::NotEq;
    case B::Lt: return Operator::Lt;
    case B::LtEq: return Operator::LtEq;
    case B::Gt: return Operator::Gt;
    case B::GtEq: return Operator::GtEq;
    default: return std::nullopt;
  }
}

std::string_view context_name(ExprContext c) { return context_row(c).name; }
bool allows_aggregates(ExprContext c) { return context_row(c).aggregates; }
bool allows_windows(ExprContext c) { return context_row(c).windows; }

Bound Binder::coerce_to(Bound b, const DataType& t) {
  if (b.type == t) return b;
  return Bound{coerce(b.expr, b.type, t), t};
}

Result<DataType> Binder::common_type_of(std::span<const Bound> members, std::string_view what) {
  std::vector<DataType> types;
  types.reserve(members.size());
  for (const Bound& m : members) types.push_back(m.type);
  if (auto t = common_type(types)) return *t;
  // Name the first pair that does not meet.
  DataType acc = DataType::null();
  for (const DataType& t : types) {
    if (t.is_null()) continue;
    if (!comparison_type(acc, t)) return fail(PlanError::make(Msg::common_type, shown_type(acc), shown_type(t), what));
    acc = *comparison_type(acc, t);
  }
  return fail(PlanError::make(Msg::common_type, shown_type(types.front()), shown_type(types.back()), what));
}

namespace {

// A bare string literal, or a placeholder not yet typed: its type comes from what it meets. A
// call of a function known by its name alone has no type of its own either.
bool untyped(const ExprPtr& e) {
  const Expr* x = e.get();
  while (const auto* a = x->as<Alias>()) x = a->expr.get();
  if (const auto* p = x->as<Placeholder>()) return !p->type;
  if (const auto* f = x->as<ScalarFunction>()) return f->func && f->func->type_unknown();
  return x->is<Literal>();
}

bool other_than_text(const DataType& t) { return !t.is_null() && t.family() != TypeFamily::String; }

}  // namespace

namespace {

bool is_number(const DataType& t) {
  const TypeFamily f = t.family();
  return f == TypeFamily::Integer || f == TypeFamily::Float || f == TypeFamily::Decimal;
}

bool is_date(const DataType& t) { return t.family() == TypeFamily::Date || t.family() == TypeFamily::Timestamp; }

}  // namespace

bool Binder::meets_numbers(const DataType& t, bool MeetPlaces::*place) const {
  return (is_date(t) && options_.numbers_meet_dates.*place) ||
         (t.family() == TypeFamily::Time && options_.numbers_meet_times.*place);
}

void Binder::meet(std::span<DataType> types, bool MeetPlaces::*place) const {
  const DataType* number = nullptr;
  bool fraction = false, dates = false;
  for (const DataType& t : types) {
    if (!number && is_number(t)) number = &t;
    fraction = fraction || (is_number(t) && !t.is_integer());
    dates = dates || meets_numbers(t, place);
  }
  if (!number) return;
  const bool booleans = (fraction ? options_.fractions_meet_booleans : options_.integers_meet_booleans).*place;
  if (!booleans && !dates) return;
  // A date and a number meet as texts: no cast between them reads every value of the other.
  const DataType n = *number;
  for (DataType& t : types) {
    if (booleans && t.family() == TypeFamily::Boolean) t = n;
    else if (dates && (is_number(t) || meets_numbers(t, place)))
      t = place == &MeetPlaces::arithmetic ? n : DataType::utf8();
  }
}

void Binder::meet(std::span<Bound> members, bool MeetPlaces::*place) const {
  std::vector<DataType> types;
  types.reserve(members.size());
  for (const Bound& m : members) types.push_back(m.type);
  meet(types, place);
  for (std::size_t i = 0; i < members.size(); ++i)
    if (!(types[i] == members[i].type)) {
      // A date takes a number's type through its text, as the engines that compute on it read it.
      if (meets_numbers(members[i].type, place) && is_number(types[i]))
        members[i] = coerce_to(std::move(members[i]), DataType::utf8());
      members[i] = coerce_to(std::move(members[i]), types[i]);
    }
}

std::optional<DataType> Binder::meeting_type(const DataType& a, const DataType& b, bool MeetPlaces::*place) const {
  if (auto t = comparison_type(a, b)) return t;
  DataType pair[] = {a, b};
  meet(pair, place);
  return comparison_type(pair[0], pair[1]);
}

bool typed_text(const Bound& b) { return b.type.family() == TypeFamily::String && !untyped(b.expr); }

Result<void> Binder::text_meets(std::span<const Bound> members, bool allowed, std::string_view what) {
  if (allowed) return {};
  const Bound* text = nullptr;
  const Bound* other = nullptr;
  for (const Bound& m : members) {
    if (!text && typed_text(m)) text = &m;
    if (!other && other_than_text(m.type)) other = &m;
  }
  if (!text || !other) return {};
  return fail(PlanError::make(Msg::common_type, shown_type(text->type), shown_type(other->type), what));
}

bool is_row_value(const gsp::Expr& e) {
  const gsp::Expr* x = &e;
  while (const auto* n = x->as<gsp::Nested>()) x = n->expr.get();
  return x->kind() == K::Tuple;
}

Result<Bound> Binder::expr(const gsp::Expr& written, const ExprEnv& env) {
  // A parenthesis is no level of its own, and a subquery is one level with the query it holds,
  // so a text nests here as deep as it is written.
  const gsp::Expr* inner = &written;
  while (const auto* n = inner->as<gsp::Nested>()) inner = n->expr.get();
  const gsp::Expr& e = *inner;
  auto bind = [&]() -> Result<Bound> {
    switch (e.kind()) {
      case K::Identifier:
        if (defaults_allowed_ && env.context == ExprContext::Values && is_default(e)) return Bound{lit(ScalarValue()), DataType::null()};
        return column({&e.as<gsp::Identifier>()->ident, 1}, env);
      case K::CompoundIdentifier: return column(e.as<gsp::CompoundIdentifier>()->parts, env);
      case K::Value: return value(*e.as<gsp::Value>());
      case K::TypedString: {
        const auto& ts = *e.as<gsp::TypedString>();
        if (!options_.typed_literals) return unsupported("a typed literal (" + gsp::to_sql(ts.type) + " '...') in this dialect");
        QL_BIND_TRY(t, data_type_of(ts.type, options_.cast_types, options_.decimals));
        ExprPtr text = lit_utf8(ts.value.unquoted());
        if (options_.reading.typed) QL_BIND_CHECK(literal_reads_as(*text, t, options_.reading.forms));
        return cut(Bound{planner::cast(std::move(text), t, true), t}, ts.type);
      }
      case K::IntroducedString: return Bound{lit_utf8(e.as<gsp::IntroducedString>()->value.unquoted()), DataType::utf8()};
      case K::Interval: return interval(*e.as<gsp::Interval>());
      case K::BinaryOp: {
        const auto& b = *e.as<gsp::BinaryOp>();
        if (is_row_comparison(b)) return row_comparison(*b.left, *comparison_operator(b.op), *b.right, env);
        return binary_chain(b, env);
      }
      case K::UnaryOp: return unary(*e.as<gsp::UnaryOp>(), env);
      case K::IsCheck: return is_check(*e.as<gsp::IsCheck>(), env);
      case K::IsDistinctFrom: {
        const auto& d = *e.as<gsp::IsDistinctFrom>();
        if (!options_.distinct_from) return unsupported("IS DISTINCT FROM in this dialect");
        if (is_row_value(*d.left) || is_row_value(*d.right))
          return row_comparison(*d.left, d.negated ? Operator::IsNotDistinctFrom : Operator::IsDistinctFrom, *d.right,
                                env);
        QL_BIND_TRY(l, expr(*d.left, env));
        QL_BIND_TRY(r, expr(*d.right, env));
        return binary(std::move(l), d.negated ? Operator::IsNotDistinctFrom : Operator::IsDistinctFrom, std::move(r));
      }
      case K::InList: return in_list(*e.as<gsp::InList>(), env);
      case K::InSubquery: {
        const auto& i = *e.as<gsp::InSubquery>();
        return in_subquery(*i.expr, *i.subquery, i.negated, env);
      }
      case K::Between: return between(*e.as<gsp::Between>(), env);
      case K::Like: return like(*e.as<gsp::Like>(), env);
      case K::AnyAll: return any_all(*e.as<gsp::AnyAll>(), env);
      case K::Exists: {
        const auto& x = *e.as<gsp::Exists>();
        QL_BIND_TRY(plan, subquery(*x.subquery, env));
        return Bound{exists(std::move(plan), x.negated), DataType::boolean()};
      }
      case K::Subquery: {
        QL_BIND_TRY(plan, subquery(*e.as<gsp::Subquery>()->query, env));
        if (plan->schema().size() != 1) return fail(PlanError::make(Msg::scalar_subquery_width, plan->schema().size()));
        DataType t = plan->schema().at(0).field.data_type();
        return Bound{scalar_subquery(std::move(plan)), std::move(t)};
      }
      case K::FunctionCall: return call(*e.as<gsp::FunctionCall>(), env);
      case K::Case: return case_(*e.as<gsp::Case>(), env);
      case K::Cast: return cast(*e.as<gsp::Cast>(), env);
      case K::Convert: {
        // CONVERT(x, type) is the CAST; CONVERT(x USING charset) the same text in another charset.
        const auto* c = e.as<gsp::Convert>();
        if (c->is_try || c->type_first || !c->styles.empty() || !c->expr) return unsupported(expr_kind_text(e));
        QL_BIND_TRY(b, expr(*c->expr, env));
        if (!c->type) {
          if (!b.type.is_null() && b.type.family() != TypeFamily::String)
            return fail(PlanError::make(Msg::cast_unsupported, shown_type(b.type), "a charset"));
          return b;
        }
        QL_BIND_TRY(t, data_type_of(*c->type, options_.cast_types, options_.decimals));
        if (!written_cast(b.type, t)) return fail(PlanError::make(Msg::cast_unsupported, shown_type(b.type), shown_type(t)));
        return cut(Bound{planner::cast(b.expr, t), t}, *c->type);
      }
      case K::Tuple: {
        if (!options_.parenthesised_rows_as_values || !session_.scalar_function("row")) return unsupported(expr_kind_text(e));
        std::vector<Bound> items;
        for (const gsp::Expr& item : e.as<gsp::Tuple>()->items) {
          QL_BIND_TRY(b, expr(item, env));
          items.push_back(std::move(b));
        }
        return scalar_call("row", std::move(items));
      }
      case K::AtTimeZone: {
        const auto& a = *e.as<gsp::AtTimeZone>();
        QL_BIND_TRY(ts, expr(*a.timestamp, env));
        QL_BIND_TRY(zone, expr(*a.zone, env));
        return at_time_zone(std::move(ts), std::move(zone));
      }
      case K::Extract:
      case K::CeilFloor:
      case K::Position:
      case K::Substring:
      case K::Trim:
      case K::Overlay: return special_form(e, env);
      case K::Nested: return expr(*e.as<gsp::Nested>()->expr, env);
      case K::Collate: {
        // A collation orders and compares a text; the value is the text itself. SQLite and MariaDB
        // read any operand as its text here, as they do for LIKE. Which names the dialect has is
        // the caller's to judge.
        QL_BIND_TRY(b, expr(*e.as<gsp::Collate>()->expr, env));
        if (!b.type.is_null() && b.type.family() != TypeFamily::String && !options_.like_any_operands)
          return fail(PlanError::make(Msg::no_function_matches, "COLLATE", shown_type(b.type)));
        return b;
      }
      case K::ArrayLiteral: {
        if (!options_.array_literals) return unsupported("an array constructor in this dialect");
        std::vector<Bound> items;
        for (const gsp::Expr& item : e.as<gsp::ArrayLiteral>()->items) {
          QL_BIND_TRY(b, expr(item, env));
          items.push_back(std::move(b));
        }
        return scalar_call("make_array", std::move(items));
      }
      case K::StructLiteral: {
        const auto& s = *e.as<gsp::StructLiteral>();
        if (!s.declared_fields.empty()) return unsupported("STRUCT with declared fields");
        const bool named = !s.values.empty() && std::all_of(s.values.begin(), s.values.end(), [](const gsp::Expr& v) {
          return v.kind() == K::Named;
        });
        std::vector<Bound> args;
        for (const gsp::Expr& v : s.values) {
          const gsp::Expr& inner = named ? *v.as<gsp::Named>()->expr : v;
          if (named) args.push_back(Bound{lit_utf8(name_of(v.as<gsp::Named>()->name)), DataType::utf8()});
          QL_BIND_TRY(b, expr(inner, env));
          args.push_back(std::move(b));
        }
        return scalar_call(named ? "named_struct" : "struct", std::move(args));
      }
      case K::Dictionary: {
        // The struct of those fields, as a struct literal of named fields builds it.
        const auto& entries = e.as<gsp::Dictionary>()->entries;
        if (!options_.brace_struct_literals || entries.empty()) return unsupported(expr_kind_text(e));
        std::vector<Bound> args;
        for (std::size_t i = 0; i < entries.size(); ++i) {
          for (std::size_t j = 0; j < i; ++j)
            if (base::ascii_iequals(name_of(entries[j].key), name_of(entries[i].key)))
              return fail(PlanError::make(Msg::field_name_repeated, name_of(entries[i].key), "a struct {...}"));
          args.push_back(Bound{lit_utf8(name_of(entries[i].key)), DataType::utf8()});
          QL_BIND_TRY(b, expr(*entries[i].value, env));
          args.push_back(std::move(b));
        }
        return scalar_call("named_struct", std::move(args));
      }
      case K::CompoundFieldAccess: return access(*e.as<gsp::CompoundFieldAccess>(), env);
      case K::Lambda: return lambda(*e.as<gsp::Lambda>(), env);
      case K::GroupingSets: return fail(PlanError::make(Msg::grouping_misplaced, "GROUPING SETS"));
      case K::Cube: return fail(PlanError::make(Msg::grouping_misplaced, "CUBE"));
      case K::Rollup: return fail(PlanError::make(Msg::grouping_misplaced, "ROLLUP"));
      default: return unsupported(expr_kind_text(e));
    }
  };
  if (e.kind() == K::Subquery || e.kind() == K::Exists || e.kind() == K::InSubquery) return vernatic::maybe_grow(bind);
  return nested(bind);
}

std::optional<Result<Bound>> Binder::whole_row(const std::string& name, const ExprEnv& env) {
  std::size_t level = 0;
  for (const Scope* s = env.scope; s; s = s->outer, ++level) {
    const std::vector<std::size_t> at = s->schema->positions_qualified_by(TableReference::bare(name));
    if (at.empty()) continue;
    if (options_.shared_qualifier != BindOptions::SharedQualifier::ByColumn)
      if (auto one = one_item_named(TableReference::bare(name), "*", env); !one)
        return Result<Bound>(fail(std::move(one).error()));
    std::vector<Bound> members;
    for (std::size_t i : at) {
      const QualifiedField& f = s->schema->at(i);
      Column c{f.qualifier, f.field.name()};
      const DataType& t = f.field.data_type();
      members.push_back(Bound{lit_utf8(f.field.name()), DataType::utf8()});
      members.push_back(Bound{level == 0 ? col(std::move(c)) : outer_ref(t, std::move(c)), t});
    }
    return scalar_call("named_struct", std::move(members));
  }
  return std::nullopt;
}

Result<Bound> Binder::at_time_zone(Bound ts, Bound zone) {
  // Only a moment is read at a zone, and a zone is a name or an offset: a number or a flag on
  // either side is refused by every engine that has the form, so it is no query.
  const auto moment = [](TypeFamily f) {
    return f == TypeFamily::Timestamp || f == TypeFamily::Date || f == TypeFamily::Time ||
           f == TypeFamily::String || f == TypeFamily::Null;
  };
  const auto zone_like = [](TypeFamily f) {
    return f == TypeFamily::String || f == TypeFamily::Interval || f == TypeFamily::Null;
  };
  if (!moment(ts.type.family()) || !zone_like(zone.type.family()))
    return fail(PlanError::make(Msg::no_function_matches, "AT TIME ZONE",
                                shown_type(ts.type) + ", " + shown_type(zone.type)));
  // An instant reads as the wall clock at the zone, and a wall clock as the instant it is
  // there: the value changes kind, and the zone stays an argument since it decides the value.
  // Anything else is read as an instant first, as a quoted moment is; a date as the dialect reads it.
  const bool timestamp = ts.type.kind() == TypeKind::Timestamp;
  if (!timestamp) {
    const bool wall_clock = ts.type.kind() == TypeKind::Date32 && options_.dates_at_zone_as_wall_clock;
    const DataType to = wall_clock ? DataType::timestamp(TimeUnit::Nanosecond)
                                   : DataType::timestamp(TimeUnit::Nanosecond, "+00:00");
    if (!can_cast(ts.type, to))
      return fail(PlanError::make(Msg::cast_unsupported, shown_type(ts.type), shown_type(to)));
    ts = Bound{planner::cast(ts.expr, to), to};
  }
  return scalar_call("__quorlane_at_time_zone", {std::move(ts), std::move(zone)});
}

Result<Bound> Binder::lambda(const gsp::Lambda& l, const ExprEnv& env) {
  std::vector<std::string> params = names_of(l.params);
  const LambdaScope scope{params, env.lambdas};
  ExprEnv inner = env;
  inner.lambdas = &scope;
  QL_BIND_TRY(body, expr(*l.body, inner));
  return Bound{planner::lambda(std::move(params), std::move(body.expr)), DataType::null()};
}

Bound Binder::condition(Bound b) const {
  // Where text computes as a number (SQLite, MariaDB), a text condition is the number it reads as.
  if (options_.numbers_as_conditions && options_.text_arithmetic && b.type.family() == TypeFamily::String)
    b = coerce_to(std::move(b), DataType::float64());
  // Where a date or a time computes as a number (MariaDB), it is a condition as that number: its text read so.
  if (options_.numbers_as_conditions && meets_numbers(b.type, &MeetPlaces::arithmetic))
    b = coerce_to(coerce_to(std::move(b), DataType::utf8()), DataType::float64());
  if (!options_.numbers_as_conditions || !b.type.is_numeric()) return b;
  return Bound{planner::cast(std::move(b.expr), DataType::boolean()), DataType::boolean()};
}

Result<Bound> Binder::predicate(const gsp::Expr& e, const ExprEnv& env) {
  QL_BIND_TRY(bound, expr(e, env));
  Bound b = condition(std::move(bound));
  if (!is_boolean_or_null(b.type))
    return fail(PlanError::make(env.context == ExprContext::JoinOn ? Msg::join_filter_not_boolean
                                                                   : Msg::filter_not_boolean,
                                shown_type(b.type)));
  return b;
}

// Where a name two select items carry is ambiguous in ORDER BY, it is so inside an ORDER BY
// expression too, if the items differ (in any letter case where names meet in any case).
Result<Bound> Binder::alias_value(const SelectAlias& a, const ExprEnv& env) const {
  if (options_.order_names != OrderNames::Ambiguous || env.context != ExprContext::OrderBy) return a.value;
  for (const SelectAlias& b : *env.aliases)
    if (&b != &a && same_output_name(a.name, b.name) && !equal(*a.value.expr, *b.value.expr))
      return fail(PlanError::ambiguous_reference(std::nullopt, a.name));
  return a.value;
}

// A bare qualifier is the name of one FROM item of the innermost scope that has an item so
// named: tables of that name from two schemas make it ambiguous, whichever columns they have.
Result<void> Binder::one_item_named(const TableReference& q, const std::string& name, const ExprEnv& env) const {
  for (const Scope* s = env.scope; s; s = s->outer) {
    const std::vector<std::size_t> at = s->schema->positions_qualified_by(q);
    if (at.empty()) continue;
    const std::optional<TableReference>& first = s->schema->at(at.front()).qualifier;
    for (std::size_t i : at)
      if (!(s->schema->at(i).qualifier == first)) return fail(PlanError::ambiguous_reference(q, name));
    return {};
  }
  return {};
}

bool Binder::same_output_name(const std::string& a, const std::string& b) const {
  return a == b || (options_.names_ignore_case && base::to_lower_full(a) == base::to_lower_full(b));
}

Result<Bound> Binder::column(std::span<const gsp::Ident> parts, const ExprEnv& env) {
  // Most references are one bare name: it is the only part folded unless there are more.
  const std::string name = name_of(parts.back());
  std::optional<TableReference> q;
  if (parts.size() > 1) {
    QL_BIND_TRY(ref, table_reference_from_parts(names_of(parts.first(parts.size() - 1))));
    q = std::move(ref);
  }
  if (!q)
    for (const LambdaScope* l = env.lambdas; l; l = l->outer)
      if (std::find(l->params.begin(), l->params.end(), name) != l->params.end())
        return Bound{lambda_variable(name), DataType::null()};
  if (!q && env.aliases_first && env.aliases && !env.in_aggregate)
    for (const SelectAlias& a : *env.aliases)
      if (a.name == name) return alias_value(a, env);
  if (q && q->part_count() == 1 && options_.shared_qualifier == BindOptions::SharedQualifier::Ambiguous)
    QL_BIND_CHECK(one_item_named(*q, name, env));
  const bool by_column = options_.shared_qualifier == BindOptions::SharedQualifier::ByColumn;
  // Innermost scope first, then its select aliases, then the enclosing queries.
  std::size_t level = 0;
  for (const Scope* s = env.scope; s; s = s->outer, ++level) {
    const Match m = lookup(*s, q, name, by_column);
    if (m.found == Found::Several) return fail(PlanError::ambiguous_reference(q, name));
    if (m.found == Found::One) {
      const QualifiedField& f = s->schema->at(m.index);
      Column c{f.qualifier, f.field.name()};
      if (!q && env.merged_names) return merged_or_column(*s, std::move(c), f.field.data_type(), level);
      const DataType& t = f.field.data_type();
      return Bound{level == 0 ? col(std::move(c)) : outer_ref(t, std::move(c)), t};
    }
    if (level == 0 && !q && env.aliases) {
      for (const SelectAlias& a : *env.aliases)
        if (a.name == name) return alias_value(a, env);
    }
    if (level == 0 && !q && env.unbound_aliases) {
      for (const gsp::SelectItem& item : *env.unbound_aliases) {
        if (item.kind != gsp::SelectItem::Kind::ExprWithAlias || name_of(item.alias) != name) continue;
        // Bound here, in this clause: an aggregate it holds is refused as this clause refuses
        // one. It cannot name another alias of the list.
        ExprEnv inner = env;
        inner.unbound_aliases = nullptr;
        return expr(item.expr, inner);
      }
    }
  }
  // Where letter case names nothing, the field that differs only in case, innermost first, and
  // a select alias so (before the fields where aliases come first).
  if (options_.names_ignore_case) {
    const auto alias_in_any_case = [&]() -> const SelectAlias* {
      if (q || !env.aliases) return nullptr;
      const std::string lower = base::to_lower_full(name);
      for (const SelectAlias& a : *env.aliases)
        if (base::to_lower_full(a.name) == lower) return &a;
      return nullptr;
    };
    if (env.aliases_first && !env.in_aggregate)
      if (const SelectAlias* a = alias_in_any_case()) return alias_value(*a, env);
    level = 0;
    for (const Scope* s = env.scope; s; s = s->outer, ++level) {
      const auto exact = any_case_field(*s, q, name);
      if (!exact) continue;
      const Match m = lookup(*s, exact->first, exact->second, by_column);
      if (m.found == Found::Several) return fail(PlanError::ambiguous_reference(exact->first, exact->second));
      if (m.found != Found::One) continue;
      const QualifiedField& f = s->schema->at(m.index);
      Column c{f.qualifier, f.field.name()};
      if (!exact->first && env.merged_names) return merged_or_column(*s, std::move(c), f.field.data_type(), level);
      const DataType& t = f.field.data_type();
      return Bound{level == 0 ? col(std::move(c)) : outer_ref(t, std::move(c)), t};
    }
    if (const SelectAlias* a = alias_in_any_case()) return alias_value(*a, env);
  }
  // A FROM item's own name, where no column has it, is the item's whole row.
  if (options_.whole_row_names && !q)
    if (auto row = whole_row(name, env)) return std::move(*row);
  // A struct column followed by field names: s.f, t.s.f.
  for (std::size_t head = 1; head < parts.size() && head <= 2; ++head) {
    // A FROM item's name followed by a name is a column of that item, not a field of its row.
    if (head == 1 && options_.whole_row_names && qualifier_known(env.scope, TableReference::bare(name_of(parts[0]))))
      continue;
    std::vector<gsp::Ident> root(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(head));
    auto base = column(root, env);
    if (!base || base->type.kind() != TypeKind::Struct) continue;
    Bound acc = std::move(*base);
    for (std::size_t i = head; i < parts.size(); ++i) {
      QL_BIND_TRY(next, scalar_call("get_field", {acc, Bound{lit_utf8(name_of(parts[i])), DataType::utf8()}}));
      acc = std::move(next);
    }
    return acc;
  }
  if (q && !qualifier_known(env.scope, *q)) return fail(PlanError::make(Msg::unknown_qualifier, q->to_string()));
  const PlanSchema* first = env.scope ? env.scope->schema : nullptr;
  return fail(PlanError::field_not_found(q, name, first ? first->qualified_names() : std::vector<std::string>{}));
}

// A literal of at most 32 bits, or arithmetic of such literals: the engines type it as a 32-bit
// integer (7 * 2 is one), as they type each literal.
static bool small_constant(const Expr& e) {
  if (const auto* lit = e.as<Literal>()) {
    const std::int64_t v = lit->value.as_int64().value_or(INT64_MAX);
    return v >= INT32_MIN && v <= INT32_MAX;
  }
  if (const auto* b = e.as<BinaryExpr>())
    return operator_class(b->op) == OperatorClass::Arithmetic && b->op != Operator::Divide && small_constant(*b->left) &&
           small_constant(*b->right);
  if (const auto* c = e.as<Cast>()) return c->expr && small_constant(*c->expr);
  return false;
}

Result<Bound> Binder::widening_kept(Bound b) {
  // The operand's own width is where the other text's arithmetic fails: the cast stays written.
  const auto written = widened_integers_.find(b.expr.get());
  if (written == widened_integers_.end() || !b.expr->is<Cast>()) return b;
  QL_BIND_TRY(kept, scalar_call("__quorlane_typed", {b, Bound{lit_utf8(written->second), DataType::utf8()}}));
  return Bound{std::move(kept.expr), b.type};
}

Result<Bound> Binder::binary(Bound l, Operator op, Bound r) {
  l = typed_placeholder(std::move(l), r.type);
  r = typed_placeholder(std::move(r), l.type);
  if (operator_class(op) == OperatorClass::Logic) {
    l = condition(std::move(l));
    r = condition(std::move(r));
  }
  if (operator_class(op) == OperatorClass::Comparison) {
    const TextMeets& m = options_.text_meets;
    const bool ordering = op == Operator::Lt || op == Operator::LtEq || op == Operator::Gt || op == Operator::GtEq;
    Bound sides[] = {l, r};
    QL_BIND_CHECK(text_meets(sides, ordering ? m.ordering : m.equality, operator_text(op)));
    if (!comparison_type(l.type, r.type)) {
      meet(sides, ordering ? &MeetPlaces::ordering : &MeetPlaces::equality);
      l = std::move(sides[0]);
      r = std::move(sides[1]);
    }
  }
  // Where a condition is the number 1 or 0 and text a number (SQLite, MariaDB), a bitwise operator
  // takes each as that number, a fraction by its whole part, as ~ does.
  if (operator_class(op) == OperatorClass::Bitwise && options_.text_arithmetic)
    for (Bound* side : {&l, &r}) {
      *side = as_arithmetic_number(std::move(*side));
      if (side->type.is_float() || side->type.is_decimal()) *side = coerce_to(std::move(*side), DataType::int64());
    }
  // Where a condition is the number 1 or 0 (SQLite, MariaDB), two conditions meet as those numbers too,
  // as one meets a number: (a = 1) + (b > 2).
  if (operator_class(op) == OperatorClass::Arithmetic && options_.integers_meet_booleans.arithmetic &&
      l.type.kind() == TypeKind::Boolean && r.type.kind() == TypeKind::Boolean)
    for (Bound* side : {&l, &r}) *side = as_arithmetic_number(std::move(*side));
  if (operator_class(op) == OperatorClass::Arithmetic) {
    QL_BIND_TRY(kl, widening_kept(std::move(l)));
    QL_BIND_TRY(kr, widening_kept(std::move(r)));
    l = std::move(kl);
    r = std::move(kr);
  }
  if (operator_class(op) == OperatorClass::Arithmetic) {
    const auto text_literal = [](const Bound& b) {
      const Expr* x = b.expr.get();
      while (const auto* a = x->as<Alias>()) x = a->expr.get();
      return x->is<Literal>() && b.type.family() == TypeFamily::String;
    };
    // Where the engine reads a bare string literal as the type it meets (PostgreSQL), one beside
    // a number is that number's type, read so; two of them have no type to take.
    if (options_.literals_read && text_literal(l) != text_literal(r)) {
      Bound& text = text_literal(l) ? l : r;
      const DataType number = text_literal(l) ? r.type : l.type;
      if (is_number(number)) {
        QL_BIND_CHECK(literal_reads_as(*text.expr, number, options_.reading.forms));
        text = coerce_to(std::move(text), number);
      }
    }
    // PostgreSQL takes the remainder of integers and NUMERIC only.
    if (op == Operator::Modulo && !options_.float_modulo && (l.type.is_float() || r.type.is_float()))
      return fail(PlanError::make(Msg::arithmetic_types, shown_type(l.type), operator_text(op), shown_type(r.type)));
    // Where text computes as a number (SQLite, MariaDB), a text operand is the number it reads as.
    if (options_.text_arithmetic)
      for (Bound* side : {&l, &r})
        if (side->type.family() == TypeFamily::String) *side = coerce_to(std::move(*side), DataType::float64());
    // Days are counted by an integer of at most 32 bits (a literal that fits is one).
    const auto counts_days = [&](const Bound& a, const Bound& b) {
      if (!adds_days(a.type, op, b.type)) return false;
      const Bound& n = a.type.is_integer() ? a : b;
      if (!options_.days_arithmetic) return false;
      return n.type.integer_bits() <= 32 || small_constant(*n.expr);
    };
    const bool days = adds_days(l.type, op, r.type);
    if (days ? !counts_days(l, r) : !binary_types(l.type, op, r.type)) {
      Bound sides[] = {l, r};
      meet(sides, &MeetPlaces::arithmetic);
      l = std::move(sides[0]);
      r = std::move(sides[1]);
      if (adds_days(l.type, op, r.type) && !counts_days(l, r))
        return fail(PlanError::make(Msg::arithmetic_types, shown_type(l.type), operator_text(op), shown_type(r.type)));
    }
  }
  if (op == Operator::Divide && l.type.is_integer() && r.type.is_integer() &&
      options_.integer_quotient != IntegerQuotient::Truncated) {
    // Where `/` of integers keeps the fraction, both sides are read as the type it gives.
    const DataType exact = options_.integer_quotient == IntegerQuotient::Double ? DataType::float64()
                                                                                : DataType::decimal128(20, 0);
    l = Bound{coerce(l.expr, l.type, exact), exact};
    r = Bound{coerce(r.expr, r.type, exact), exact};
  }
  QL_BIND_TRY(t, binary_types(l.type, op, r.type));
  return Bound{planner::binary(coerce(l.expr, l.type, t.left), op, coerce(r.expr, r.type, t.right)), t.result};
}

Result<Bound> Binder::binary_chain(const gsp::BinaryOp& top, const ExprEnv& env) {
  // Down the left spine in a loop: a AND b AND c ... is one level however long.
  std::vector<const gsp::BinaryOp*> spine{&top};
  // A row comparison on the spine is one operand, bound as a whole.
  while (const auto* b = spine.back()->left->as<gsp::BinaryOp>()) {
    if (is_row_comparison(*b)) break;
    spine.push_back(b);
  }
  QL_BIND_TRY(first, expr(*spine.back()->left, env));
  Bound acc = std::move(first);
  for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
    const gsp::BinaryOp& b = **it;
    QL_BIND_TRY(right, expr(*b.right, env));
    if (auto l = like_operator(b.op)) {
      QL_BIND_TRY(p, pattern(std::move(acc), std::move(right), l->negated, l->case_insensitive, false, std::nullopt,
                             options_.like_any_operands));
      acc = std::move(p);
      continue;
    }
    // Integer division has no planner operator; a session that knows div plans it as that call.
    if ((b.op == gsp::BinaryOperator::IntDiv || b.op == gsp::BinaryOperator::SlashDiv) &&
        session_.scalar_function("div")) {
      std::vector<Bound> operands;
      operands.push_back(std::move(acc));
      operands.push_back(std::move(right));
      QL_BIND_TRY(d, scalar_call("div", std::move(operands)));
      acc = std::move(d);
      continue;
    }
    if (b.op == gsp::BinaryOperator::BitwiseXor && !options_.caret_operator) return unsupported("^");
    // Where ^ is the power, it is the power call.
    if (b.op == gsp::BinaryOperator::BitwiseXor && options_.caret_is_power && session_.scalar_function("power")) {
      std::vector<Bound> operands;
      operands.push_back(std::move(acc));
      operands.push_back(std::move(right));
      QL_BIND_TRY(p, scalar_call("power", std::move(operands)));
      acc = std::move(p);
      continue;
    }
    const auto op = b.op == gsp::BinaryOperator::HashOp && options_.hash_is_xor ? std::optional(Operator::BitwiseXor)
                                                                                  : binary_operator(b.op);
    if (!op) return unsupported(b.op == gsp::BinaryOperator::Custom ? b.custom_op : gsp::binary_operator_text(b.op));
    QL_BIND_TRY(next, binary(std::move(acc), *op, std::move(right)));
    acc = std::move(next);
  }
  return acc;
}

// A value standing as a number's operand as binary arithmetic reads it: text, bytes, a date and a
// time of day as the numbers they compute as where the engine reads them so (SQLite, MariaDB:
// -CURRENT_DATE, -x'41'), a boolean as 0 or 1 where booleans compute as numbers.
Bound Binder::as_arithmetic_number(Bound b) {
  if (b.type.kind() == TypeKind::Boolean && options_.integers_meet_booleans.arithmetic)
    b = Bound{planner::cast(std::move(b.expr), DataType::int64()), DataType::int64()};
  if (options_.text_arithmetic && b.type.family() == TypeFamily::Binary) b = coerce_to(std::move(b), DataType::utf8());
  if (options_.text_arithmetic && b.type.family() == TypeFamily::String)
    b = coerce_to(std::move(b), DataType::float64());
  if (meets_numbers(b.type, &MeetPlaces::arithmetic))
    b = coerce_to(coerce_to(std::move(b), DataType::utf8()), DataType::float64());
  return b;
}

Result<Bound> Binder::unary(const gsp::UnaryOp& u, const ExprEnv& env) {
  switch (u.op) {
    case gsp::UnaryOperator::BangNot:
      if (!options_.bang_is_not) return unsupported("operator !");
      [[fallthrough]];
    case gsp::UnaryOperator::Not: {
      QL_BIND_TRY(bound, expr(*u.expr, env));
      Bound b = condition(std::move(bound));
      if (!is_boolean_or_null(b.type)) return fail(PlanError::make(Msg::not_boolean, "NOT", shown_type(b.type)));
      return Bound{not_(b.expr), DataType::boolean()};
    }
    case gsp::UnaryOperator::Minus: {
      // -5 is one literal, so that the smallest Int64 stays an Int64.
      if (const auto* v = u.expr->as<gsp::Value>(); v && v->kind == gsp::ValueKind::Number) {
        QL_BIND_TRY(n, number_literal(v->text, true));
        DataType t = n.data_type();
        return Bound{lit(std::move(n)), std::move(t)};
      }
      QL_BIND_TRY(bound, expr(*u.expr, env));
      QL_BIND_TRY(b, widening_kept(std::move(bound)));
      b = as_arithmetic_number(std::move(b));
      // PostgreSQL's negated time of day is the interval back to midnight.
      if (options_.negated_times_are_intervals && b.type.family() == TypeFamily::Time)
        return Bound{negative(b.expr), DataType::interval_month_day_nano()};
      if (!b.type.is_null() && !b.type.is_numeric() && b.type.kind() != TypeKind::Interval)
        return fail(PlanError::make(Msg::negation_types, shown_type(b.type)));
      return Bound{negative(b.expr), b.type};
    }
    case gsp::UnaryOperator::BitwiseNot: {
      // ~x is x with every bit flipped, x # -1: an integer's operator, which the engines that
      // compute text and moments as numbers apply to those numbers' whole parts.
      QL_BIND_TRY(bound, expr(*u.expr, env));
      QL_BIND_TRY(b, widening_kept(std::move(bound)));
      b = as_arithmetic_number(std::move(b));
      if (options_.text_arithmetic && (b.type.is_float() || b.type.is_decimal()))
        b = coerce_to(std::move(b), DataType::int64());
      return binary(std::move(b), Operator::BitwiseXor, Bound{lit_int64(-1), DataType::int64()});
    }
    case gsp::UnaryOperator::Plus: {
      // Where unary plus is an operator on numbers, anything else under it is refused as the
      // engine refuses it; dropping it would plan a query the engine never runs.
      QL_BIND_TRY(b, expr(*u.expr, env));
      if (!options_.plus_on_any_type && !b.type.is_null() && !b.type.is_numeric())
        return fail(PlanError::make(Msg::unary_plus_types, shown_type(b.type)));
      return b;
    }
    default: return unsupported(std::string("operator ") + std::string(gsp::unary_operator_text(u.op)));
  }
}

Result<Bound> Binder::is_check(const gsp::IsCheck& c, const ExprEnv& env) {
  if (c.test == gsp::IsTest::Normalized) return unsupported("IS NORMALIZED");
  QL_BIND_TRY(bound, expr(*c.expr, env));
  Bound b = c.test == gsp::IsTest::Null ? std::move(bound) : condition(std::move(bound));
  if (c.test != gsp::IsTest::Null && !is_boolean_or_null(b.type)) {
    const char* test = c.test == gsp::IsTest::True ? "IS TRUE" : c.test == gsp::IsTest::False ? "IS FALSE" : "IS UNKNOWN";
    return fail(PlanError::make(Msg::not_boolean, test, shown_type(b.type)));
  }
  ExprPtr out;
  switch (c.test) {
    case gsp::IsTest::Null: out = c.negated ? is_not_null(b.expr) : is_null(b.expr); break;
    case gsp::IsTest::True:
      out = c.negated ? planner::unary<ExprKind::IsNotTrue>(b.expr) : planner::unary<ExprKind::IsTrue>(b.expr);
      break;
    case gsp::IsTest::False:
      out = c.negated ? planner::unary<ExprKind::IsNotFalse>(b.expr) : planner::unary<ExprKind::IsFalse>(b.expr);
      break;
    default:
      out = c.negated ? planner::unary<ExprKind::IsNotUnknown>(b.expr) : planner::unary<ExprKind::IsUnknown>(b.expr);
      break;
  }
  return Bound{std::move(out), DataType::boolean()};
}

Result<std::vector<Bound>> Binder::row_value(const gsp::Expr& e, const ExprEnv& env) {
  const gsp::Expr* x = &e;
  while (const auto* n = x->as<gsp::Nested>()) x = n->expr.get();
  std::vector<Bound> out;
  if (const auto* t = x->as<gsp::Tuple>()) {
    for (const gsp::Expr& item : t->items) {
      QL_BIND_TRY(b, expr(item, env));
      out.push_back(std::move(b));
    }
    return out;
  }
  if (const auto* sq = x->as<gsp::Subquery>()) {
    // Each column of the subquery's one row, as a scalar subquery of its own.
    QL_BIND_TRY(sub, subquery(*sq->query, env));
    QL_BIND_TRY(plan, columns_by_position(std::move(sub)));
    for (std::size_t i = 0; i < plan->schema().size(); ++i) {
      const QualifiedField& f = plan->schema().at(i);
      QL_BIND_TRY(one, make_projection(plan, {column_of(f)}));
      out.push_back(Bound{scalar_subquery(std::move(one)), f.field.data_type()});
    }
    return out;
  }
  QL_BIND_TRY(b, expr(e, env));
  out.push_back(std::move(b));
  return out;
}

Result<Bound> Binder::row_comparison(const gsp::Expr& left, Operator op, const gsp::Expr& right, const ExprEnv& env) {
  QL_BIND_TRY(l, row_value(left, env));
  QL_BIND_TRY(r, row_value(right, env));
  return compare_rows(std::move(l), op, std::move(r));
}

Result<Bound> Binder::compare_rows(std::vector<Bound> l, Operator op, std::vector<Bound> r) {
  if (l.size() != r.size() || l.empty()) return fail(PlanError::make(Msg::row_width, l.size(), r.size()));
  const std::size_t n = l.size();
  const auto element = [&](std::size_t i, Operator o) { return binary(l[i], o, r[i]); };
  // Equal when every pair is, distinct when any pair is.
  if (op == Operator::Eq || op == Operator::NotEq || op == Operator::IsDistinctFrom ||
      op == Operator::IsNotDistinctFrom) {
    const Operator join = op == Operator::Eq || op == Operator::IsNotDistinctFrom ? Operator::And : Operator::Or;
    QL_BIND_TRY(acc, element(0, op));
    for (std::size_t i = 1; i < n; ++i) {
      QL_BIND_TRY(next, element(i, op));
      QL_BIND_TRY(both, binary(std::move(acc), join, std::move(next)));
      acc = std::move(both);
    }
    return acc;
  }
  // Ordered: the first pair that differs decides, a NULL pair before it makes the whole NULL.
  // (a, b) < (x, y) is a < x OR (a = x AND b < y).
  const Operator strict = op == Operator::Lt || op == Operator::LtEq ? Operator::Lt : Operator::Gt;
  QL_BIND_TRY(last, element(n - 1, op));
  Bound acc = std::move(last);
  for (std::size_t i = n - 1; i-- > 0;) {
    QL_BIND_TRY(before, element(i, strict));
    QL_BIND_TRY(same, element(i, Operator::Eq));
    QL_BIND_TRY(rest, binary(std::move(same), Operator::And, std::move(acc)));
    QL_BIND_TRY(either, binary(std::move(before), Operator::Or, std::move(rest)));
    acc = std::move(either);
  }
  return acc;
}

Result<Bound> Binder::in_list(const gsp::InList& i, const ExprEnv& env) {
  if (is_row_value(*i.expr)) {
    // A row IN a list of rows: equal to one of them.
    QL_BIND_TRY(l, row_value(*i.expr, env));
    std::optional<Bound> any;
    for (const gsp::Expr& e : i.list) {
      QL_BIND_TRY(r, row_value(e, env));
      QL_BIND_TRY(eq, compare_rows(l, Operator::Eq, std::move(r)));
      if (!any) {
        any = std::move(eq);
        continue;
      }
      QL_BIND_TRY(either, binary(std::move(*any), Operator::Or, std::move(eq)));
      any = std::move(either);
    }
    if (!any) return fail(PlanError::make(Msg::unsupported_expression, "an empty IN list"));
    if (!i.negated) return *any;
    return Bound{not_(any->expr), DataType::boolean()};
  }
  std::vector<Bound> members;
  members.reserve(i.list.size() + 1);
  QL_BIND_TRY(left, expr(*i.expr, env));
  members.push_back(std::move(left));
  for (const gsp::Expr& e : i.list) {
    QL_BIND_TRY(b, expr(e, env));
    members.push_back(std::move(b));
  }
  QL_BIND_CHECK(text_meets(members, options_.text_meets.equality, "IN"));
  meet(members, &MeetPlaces::equality);
  QL_BIND_TRY(t, common_type_of(members, "IN"));
  std::vector<ExprPtr> list;
  list.reserve(i.list.size());
  for (std::size_t k = 1; k < members.size(); ++k) list.push_back(coerce_to(std::move(members[k]), t).expr);
  return Bound{planner::in_list(coerce_to(std::move(members[0]), t).expr, std::move(list), i.negated),
               DataType::boolean()};
}

Result<Bound> Binder::between(const gsp::Between& b, const ExprEnv& env) {
  if (b.symmetric && (!options_.between_symmetric || is_row_value(*b.expr))) return unsupported("BETWEEN SYMMETRIC");
  if (is_row_value(*b.expr)) {
    // A row between two rows: at least the low one and at most the high one.
    QL_BIND_TRY(row, row_value(*b.expr, env));
    QL_BIND_TRY(low, row_value(*b.low, env));
    QL_BIND_TRY(high, row_value(*b.high, env));
    QL_BIND_TRY(above, compare_rows(row, Operator::GtEq, std::move(low)));
    QL_BIND_TRY(below, compare_rows(std::move(row), Operator::LtEq, std::move(high)));
    QL_BIND_TRY(both, binary(std::move(above), Operator::And, std::move(below)));
    if (!b.negated) return both;
    return Bound{not_(both.expr), DataType::boolean()};
  }
  QL_BIND_TRY(e, expr(*b.expr, env));
  QL_BIND_TRY(lo, expr(*b.low, env));
  QL_BIND_TRY(hi, expr(*b.high, env));
  Bound members[] = {e, lo, hi};
  QL_BIND_CHECK(text_meets(members, options_.text_meets.ordering, "BETWEEN"));
  meet(members, &MeetPlaces::ordering);
  QL_BIND_TRY(t, common_type_of(members, "BETWEEN"));
  ExprPtr x = coerce_to(members[0], t).expr, low = coerce_to(members[1], t).expr, high = coerce_to(members[2], t).expr;
  if (!b.symmetric)
    return Bound{planner::between(std::move(x), std::move(low), std::move(high), b.negated), DataType::boolean()};
  // SYMMETRIC takes the bounds in either order: between them one way or the other, NULLs as
  // the engine reads that OR.
  ExprPtr either = or_(planner::between(x, low, high), planner::between(x, high, low));
  return Bound{b.negated ? not_(std::move(either)) : std::move(either), DataType::boolean()};
}

Result<Bound> Binder::like(const gsp::Like& l, const ExprEnv& env) {
  if (l.any) return unsupported("LIKE " + base::ascii_upper(*l.any));
  if (l.kind == gsp::LikeKind::Glob) {
    if (options_.glob == GlobOperands::None) return unsupported("GLOB");
    QL_BIND_TRY(e, expr(*l.expr, env));
    QL_BIND_TRY(p, expr(*l.pattern, env));
    for (Bound* side : {&e, &p}) {
      if (side->type.family() == TypeFamily::String || side->type.is_null()) continue;
      if (options_.glob == GlobOperands::Text)
        return fail(PlanError::make(Msg::pattern_types, shown_type(e.type), shown_type(p.type)));
      *side = coerce_to(std::move(*side), DataType::utf8());
    }
    // The validation catalogue's GLOB predicate, the one SQLite's GLOB is written as.
    QL_BIND_TRY(call, scalar_call("__quorlane_sqlite_glob", {std::move(e), std::move(p)}));
    if (!l.negated) return call;
    return Bound{not_(std::move(call.expr)), DataType::boolean()};
  }
  QL_BIND_TRY(e, expr(*l.expr, env));
  QL_BIND_TRY(p, expr(*l.pattern, env));
  if (l.kind == gsp::LikeKind::RLike || l.kind == gsp::LikeKind::Regexp)
    return binary(std::move(e), l.negated ? Operator::RegexNotMatch : Operator::RegexMatch, std::move(p));
  std::optional<std::string> escape;
  if (l.escape) {
    const auto* v = l.escape->as<gsp::Value>();
    std::string text = v && v->kind == gsp::ValueKind::String ? v->unquoted() : std::string();
    if (!v || v->kind != gsp::ValueKind::String || text.size() != 1)
      return fail(PlanError::make(Msg::escape_character, v ? v->text : std::string(expr_kind_text(*l.escape))));
    escape = std::move(text);
  }
  return pattern(std::move(e), std::move(p), l.negated, l.kind == gsp::LikeKind::ILike,
                 l.kind == gsp::LikeKind::SimilarTo, std::move(escape), options_.like_any_operands);
}

Result<Bound> Binder::case_(const gsp::Case& c, const ExprEnv& env) {
  std::optional<Bound> operand;
  if (c.operand) {
    QL_BIND_TRY(o, expr(*c.operand, env));
    operand = std::move(o);
  }
  std::vector<Bound> whens, results;
  whens.reserve(c.whens.size());
  results.reserve(c.whens.size() + 1);
  for (const gsp::CaseWhen& w : c.whens) {
    QL_BIND_TRY(bound, expr(*w.condition, env));
    Bound cond = operand ? std::move(bound) : condition(std::move(bound));
    if (!operand && !is_boolean_or_null(cond.type))
      return fail(PlanError::make(Msg::not_boolean, "CASE WHEN", shown_type(cond.type)));
    whens.push_back(std::move(cond));
    QL_BIND_TRY(then, expr(*w.result, env));
    results.push_back(std::move(then));
  }
  if (c.else_result) {
    QL_BIND_TRY(e, expr(*c.else_result, env));
    results.push_back(std::move(e));
  }
  ExprPtr operand_expr;
  if (operand) {
    // A simple CASE compares its operand with every WHEN value in one type.
    std::vector<Bound> compared{*operand};
    compared.insert(compared.end(), whens.begin(), whens.end());
    QL_BIND_CHECK(text_meets(compared, options_.text_meets.equality, "CASE"));
    meet(compared, &MeetPlaces::equality);
    QL_BIND_TRY(t, common_type_of(compared, "CASE"));
    operand_expr = coerce_to(std::move(compared[0]), t).expr;
    for (std::size_t i = 0; i < whens.size(); ++i) whens[i] = coerce_to(std::move(compared[i + 1]), t);
  }
  QL_BIND_CHECK(text_meets(results, options_.text_meets.common, "CASE"));
  meet(results, &MeetPlaces::common);
  QL_BIND_TRY(result_type, common_type_of(results, "CASE"));
  std::vector<WhenThen> when_then;
  when_then.reserve(whens.size());
  for (std::size_t i = 0; i < whens.size(); ++i)
    when_then.push_back({std::move(whens[i].expr), coerce_to(std::move(results[i]), result_type).expr});
  ExprPtr else_expr = c.else_result ? coerce_to(std::move(results.back()), result_type).expr : nullptr;
  return Bound{planner::case_(std::move(operand_expr), std::move(when_then), std::move(else_expr)), result_type};
}

bool Binder::written_cast(const DataType& from, const DataType& to) const {
  if (!can_cast(from, to)) return false;
  for (const RefusedCast& r : options_.refused_casts) {
    const DataType& integer = r.to == TypeFamily::Integer ? to : from;
    if (r.from == from.family() && r.to == to.family() && (r.bits == 0 || integer.integer_bits() != r.bits)) return false;
  }
  return true;
}

Result<Bound> Binder::cast(const gsp::Cast& c, const ExprEnv& env) {
  if (c.format) return unsupported("CAST ... FORMAT");
  QL_BIND_TRY(b, expr(*c.expr, env));
  QL_BIND_TRY(t, data_type_of(c.type, options_.cast_types, options_.decimals));
  // Where a date or a time computes as a number (MariaDB), its cast to a number reads its text.
  if (is_number(t) && !written_cast(b.type, t) && meets_numbers(b.type, &MeetPlaces::arithmetic))
    b = coerce_to(std::move(b), DataType::utf8());
  if (!written_cast(b.type, t)) return fail(PlanError::make(Msg::cast_unsupported, shown_type(b.type), shown_type(t)));
  const bool try_ = c.kind == gsp::CastKind::TryCast || c.kind == gsp::CastKind::SafeCast;
  // A text cut to a length needs no cast to text first: the cut is the whole reading.
  if (b.type == t && t.kind() == TypeKind::Utf8 && cut_length(c.type, options_.cast_types)) return cut(std::move(b), c.type);
  // A literal that fits 32 bits is the engines' INTEGER, however the planner holds it: its cast to
  // BIGINT widens as a column's does.
  const int from_bits = !b.expr->is<Cast>() && small_constant(*b.expr) ? 32 : b.type.integer_bits();
  const bool widens = options_.cast_types.integer_widening_apart && b.type.is_integer() && t.is_integer() &&
                      t.integer_bits() > from_bits && (t.is_signed_integer() || !b.type.is_signed_integer());
  QL_BIND_TRY(out, cut(Bound{try_ ? try_cast(b.expr, t, true) : planner::cast(b.expr, t, true), t}, c.type));
  if (widens) widened_integers_.emplace(out.expr.get(), gsp::to_sql(c.type));
  return out;
}

Result<Bound> Binder::cut(Bound b, const gsp::DataType& written) {
  // A text type's length that the engine cuts to is the text's first characters.
  if (held_apart(written, options_.cast_types))
    return scalar_call("__quorlane_typed", {std::move(b), Bound{lit_utf8(gsp::to_sql(written)), DataType::utf8()}});
  const std::optional<std::uint64_t> n = cut_length(written, options_.cast_types);
  if (!n) return b;
  if (*n > static_cast<std::uint64_t>(INT64_MAX)) return b;
  return scalar_call("substr", {std::move(b), Bound{lit_int64(1), DataType::int64()},
                                Bound{lit_int64(static_cast<std::int64_t>(*n)), DataType::int64()}});
}

Result<Bound> Binder::access(const gsp::CompoundFieldAccess& a, const ExprEnv& env) {
  QL_BIND_TRY(root, expr(*a.root, env));
  Bound acc = std::move(root);
  for (const gsp::AccessElement& el : a.chain) {
    switch (el.kind) {
      case gsp::AccessElement::Kind::Dot: {
        QL_BIND_TRY(next, scalar_call("get_field", {acc, Bound{lit_utf8(name_of(el.field)), DataType::utf8()}}));
        acc = std::move(next);
        break;
      }
      case gsp::AccessElement::Kind::Subscript: {
        if (acc.type.kind() != TypeKind::List && !acc.type.is_null())
          return fail(PlanError::make(Msg::needs_list, "A subscript", shown_type(acc.type)));
        QL_BIND_TRY(index, expr(*el.index, env));
        QL_BIND_TRY(next, scalar_call("array_element", {acc, std::move(index)}));
        acc = std::move(next);
        break;
      }
      case gsp::AccessElement::Kind::Slice: return unsupported("array slice");
    }
  }
  return acc;
}

Result<Bound> Binder::value(const gsp::Value& v) {
  switch (v.kind) {
    case gsp::ValueKind::Number: {
      QL_BIND_TRY(n, number_literal(v.text));
      DataType t = n.data_type();
      return Bound{lit(std::move(n)), std::move(t)};
    }
    case gsp::ValueKind::String: {
      switch (v.string_kind) {
        case gsp::StringKind::Hex: {
          auto bytes = bytes_from_hex(v.unquoted());
          if (!bytes) return fail(PlanError::make(Msg::number_literal, v.text));
          return Bound{lit(ScalarValue::binary(std::move(*bytes))), DataType::binary()};
        }
        case gsp::StringKind::Bytes:
        case gsp::StringKind::RawBytes: return Bound{lit(ScalarValue::binary(v.unquoted())), DataType::binary()};
        case gsp::StringKind::Bit: return unsupported("bit string");
        default: return Bound{lit_utf8(v.unquoted()), DataType::utf8()};
      }
    }
    case gsp::ValueKind::Boolean: return Bound{lit_bool(base::ascii_lower(v.text) == "true"), DataType::boolean()};
    case gsp::ValueKind::Null: return Bound{null_lit(), DataType::null()};
    case gsp::ValueKind::Placeholder: return Bound{placeholder(v.text), DataType::null()};
  }
  return unsupported("value");
}

namespace {

// The words an interval's text may hold where the engine reads the text when it plans
// (PostgreSQL): its units in every spelling it takes, and AGO.
constexpr std::string_view kIntervalWords[] = {
    "microsecond", "microseconds", "usec", "usecs", "us", "millisecond", "milliseconds", "msec", "msecs", "ms",
    "second", "seconds", "sec", "secs", "s", "minute", "minutes", "min", "mins", "m", "hour", "hours", "hr", "hrs",
    "h", "day", "days", "d", "week", "weeks", "w", "month", "months", "mon", "mons", "year", "years", "yr", "yrs",
    "y", "decade", "decades", "dec", "decs", "century", "centuries", "cent", "c", "millennium", "millennia", "mil",
    "mils", "ago"};

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether the text can be an interval: a digit, and no word outside the units. An ISO 8601 form
// (P1Y2M, PT1H) is left to the engine.
bool interval_text_reads(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '@')) ++i;
  if (i < text.size() && (text[i] == 'P' || text[i] == 'p')) return true;
  if (text.find_first_of("0123456789") == std::string_view::npos) return false;
  while (i < text.size()) {
    if (!is_letter(text[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < text.size() && is_letter(text[i])) ++i;
    const std::string word = base::ascii_lower(text.substr(start, i - start));
    if (std::find(std::begin(kIntervalWords), std::end(kIntervalWords), word) == std::end(kIntervalWords)) return false;
  }
  return true;
}

}  // namespace

Result<Bound> Binder::interval(const gsp::Interval& i) {
  if (i.last_field) return unsupported("INTERVAL ... TO ...");
  std::string amount;
  const gsp::Expr* v = i.value.get();
  bool negative = false;
  if (const auto* u = v->as<gsp::UnaryOp>(); u && u->op == gsp::UnaryOperator::Minus) {
    negative = true;
    v = u->expr.get();
  }
  const auto* value = v->as<gsp::Value>();
  if (!value || (value->kind != gsp::ValueKind::Number && value->kind != gsp::ValueKind::String))
    return unsupported("INTERVAL with a computed value");
  amount = (negative ? "-" : "") + value->unquoted();
  if (options_.literals_read && value->kind == gsp::ValueKind::String && !interval_text_reads(value->unquoted()))
    return fail(PlanError::make(Msg::literal_unreadable, value->unquoted(), "INTERVAL"));
  std::string unit;
  if (i.leading_field)
    unit = i.leading_field->unit == gsp::DateTimeUnit::Custom ? i.leading_field->text
                                                              : std::string(gsp::unit_keyword(i.leading_field->unit));
  return Bound{lit(interval_literal(amount, unit)), DataType::interval_month_day_nano()};
}

}  // namespace quorlane::planner::bind
