#include "engine/equivalence/number_values.hpp"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/equivalence/sql_text.hpp"
#include "engine/planner/plan/function.hpp"
#include "engine/planner/plan/plan.hpp"
#include "engine/text/function_classes.hpp"
#include "sql/stack.hpp"

namespace quorlane::equivalence {

using namespace planner;

namespace {

// Digits a double keeps for every decimal: two decimals of at most this many significant digits
// are two doubles, in the same order.
constexpr int kDoubleDigits = 15;
constexpr int kMostDigits = 38;

// A number exactly: unscaled / 10^scale, with no trailing zero in the fraction.
struct Exact {
  Int128 unscaled = 0;
  int scale = 0;
};

int digit_count(Int128 v) {
  if (v < 0) v = -v;
  int n = 1;
  while (v >= 10) v /= 10, ++n;
  return n;
}

Exact trimmed(Exact x) {
  while (x.scale > 0 && x.unscaled % 10 == 0) x.unscaled /= 10, --x.scale;
  if (x.unscaled == 0) x.scale = 0;
  return x;
}

int significant_digits(const Exact& x) {
  Int128 v = x.unscaled;
  if (v == 0) return 1;
  while (v % 10 == 0) v /= 10;
  return digit_count(v);
}

int integer_digits(const Exact& x) { return std::max(0, digit_count(x.unscaled) - x.scale); }

// The shortest decimal that reads back as `d`.
std::optional<Exact> of_double(double d) {
  if (!std::isfinite(d)) return std::nullopt;
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  if (r.ec != std::errc()) return std::nullopt;
  const std::string_view t(buf, static_cast<std::size_t>(r.ptr - buf));
  const std::size_t e = t.find('e');
  if (e == std::string_view::npos) return std::nullopt;
  Exact x;
  bool negative = false, point = false;
  int fraction = 0;
  for (char c : t.substr(0, e)) {
    if (c == '-') negative = true;
    else if (c == '.') point = true;
    else x.unscaled = x.unscaled * 10 + (c - '0'), fraction += point ? 1 : 0;
  }
  const int exponent = std::atoi(std::string(t.substr(e + 1)).c_str());
  x.scale = fraction - exponent;
  if (x.scale < 0) {
    if (digit_count(x.unscaled) - x.scale > kMostDigits) return std::nullopt;
    for (; x.scale < 0; ++x.scale) x.unscaled *= 10;
  }
  if (x.scale > kMostDigits) return std::nullopt;
  if (negative) x.unscaled = -x.unscaled;
  return trimmed(x);
}

std::optional<Exact> of_literal(const ScalarValue& v) {
  if (v.is_null()) return std::nullopt;
  const DataType& t = v.data_type();
  if (t.is_signed_integer()) return Exact{*v.as_int64(), 0};
  if (t.is_integer()) return Exact{static_cast<Int128>(*v.as_uint64()), 0};
  if (t.is_decimal() && t.scale() >= 0) return trimmed(Exact{*v.as_decimal(), t.scale()});
  if (t.kind() == TypeKind::Float64) return of_double(*v.as_double());
  return std::nullopt;
}

int integer_width_digits(const DataType& t) {
  switch (t.kind()) {
    case TypeKind::Int8: case TypeKind::UInt8: return 3;
    case TypeKind::Int16: case TypeKind::UInt16: return 5;
    case TypeKind::Int32: case TypeKind::UInt32: return 10;
    case TypeKind::Int64: return 19;
    default: return 20;
  }
}

// Whether a double holds every value of `t` exactly, and in order.
bool double_exact(const DataType& t) {
  if (t.is_float()) return true;
  if (t.is_integer()) return integer_width_digits(t) <= kDoubleDigits;
  return t.is_decimal() && t.precision() <= kDoubleDigits;
}

// Whether casting a value of `from` to `to` keeps every value.
bool widens(const DataType& from, const DataType& to) {
  if (from == to) return true;
  if (from.is_integer()) {
    if (to.is_integer()) return to.is_signed_integer() && integer_width_digits(to) > integer_width_digits(from);
    if (to.is_decimal()) return to.precision() - to.scale() >= integer_width_digits(from);
    return to.kind() == TypeKind::Float64 && double_exact(from);
  }
  if (from.is_decimal()) {
    if (to.is_decimal()) return to.scale() >= from.scale() && to.precision() - to.scale() >= from.precision() - from.scale();
    return to.kind() == TypeKind::Float64 && double_exact(from);
  }
  return from.kind() == TypeKind::Float32 && to.kind() == TypeKind::Float64;
}

// Whether `x` is a value of type `t` exactly.
bool holds(const DataType& t, const Exact& x) {
  if (t.is_decimal()) return x.scale <= t.scale() && integer_digits(x) <= t.precision() - t.scale();
  if (t.is_integer()) return x.scale == 0 && (x.unscaled >= 0 || t.is_signed_integer()) &&
                             digit_count(x.unscaled) < integer_width_digits(t);
  if (t.kind() == TypeKind::Float64) return significant_digits(x) <= kDoubleDigits;
  return false;
}

const ScalarValue* number_under_casts(const ExprPtr& e, std::optional<Exact>& value, bool& through_double) {
  // -(2) is the number -2.
  if (const auto* n = e->as<Negative>()) {
    const ScalarValue* v = number_under_casts(n->expr, value, through_double);
    if (!v || !value) return value.reset(), nullptr;
    value->unscaled = -value->unscaled;
    return v;
  }
  if (const auto* c = e->as<Cast>()) {
    const ScalarValue* v = number_under_casts(c->expr, value, through_double);
    if (!v || !value || !holds(c->type, *value)) return value.reset(), nullptr;
    through_double = through_double || c->type.is_float();
    return v;
  }
  const auto* l = e->as<Literal>();
  if (!l) return nullptr;
  value = of_literal(l->value);
  if (!value) return nullptr;
  through_double = l->value.data_type().is_float();
  if (through_double && significant_digits(*value) > kDoubleDigits) return value.reset(), nullptr;
  return &l->value;
}

std::optional<Exact> number(const ExprPtr& e, bool& through_double) {
  std::optional<Exact> value;
  through_double = false;
  return number_under_casts(e, value, through_double) ? value : std::nullopt;
}

bool is_number(const ExprPtr& e, int want) {
  bool through_double = false;
  const auto v = number(e, through_double);
  return v && v->scale == 0 && v->unscaled == want;
}

// The value under the casts that widen it and the arithmetic that keeps it, with its type.
ExprPtr bare_value(ExprPtr e, const PlanSchema& s, bool& through_double) {
  for (;;) {
    if (const auto* c = e->as<Cast>()) {
      const auto from = data_type(*c->expr, s);
      if (!from || !widens(*from, c->type)) return e;
      through_double = through_double || c->type.is_float();
      e = c->expr;
      continue;
    }
    const auto* b = e->as<BinaryExpr>();
    if (!b) return e;
    if ((b->op == Operator::Plus && is_number(b->left, 0))) e = b->right;
    else if ((b->op == Operator::Plus || b->op == Operator::Minus) && is_number(b->right, 0)) e = b->left;
    else if (b->op == Operator::Multiply && is_number(b->left, 1)) e = b->right;
    else if ((b->op == Operator::Multiply || b->op == Operator::Divide) && is_number(b->right, 1)) e = b->left;
    else return e;
  }
}

// Whether every value of `e` lies on the steps of its type's scale, whatever the engine: the
// columns `g` marks, numbers, and sums, differences, products and casts to an exact type of
// such values. SUM, MIN and MAX of them and counts keep their steps; an average, a median or a
// quotient has a scale each engine picks (DuckDB divides decimals as doubles), so it has none.
bool on_grid(const ExprPtr& e, const PlanSchema& s, const ColumnsOnGrid& g) {
  return vernatic::maybe_grow([&]() -> bool {
    const auto all = [&](const std::vector<ExprPtr>& args) {
      return std::all_of(args.begin(), args.end(), [&](const ExprPtr& a) { return on_grid(a, s, g); });
    };
    const auto named = [](const std::string& name, std::initializer_list<std::string_view> names) {
      return std::find(names.begin(), names.end(), name) != names.end();
    };
    if (const auto* a = e->as<Alias>()) return on_grid(a->expr, s, g);
    if (const auto* c = e->as<Column>()) {
      const auto i = s.find(c->relation, c->name);
      return i && *i < g.size() && g[*i];
    }
    if (e->is<Literal>()) return true;
    if (const auto* n = e->as<Negative>()) return on_grid(n->expr, s, g);
    if (const auto* c = e->as<Cast>()) {
      if (c->type.is_integer()) return true;
      const auto from = data_type(*c->expr, s);
      return c->type.is_decimal() && from && (from->is_integer() || from->is_decimal()) && on_grid(c->expr, s, g);
    }
    if (const auto* b = e->as<BinaryExpr>())
      return (b->op == Operator::Plus || b->op == Operator::Minus || b->op == Operator::Multiply) &&
             on_grid(b->left, s, g) && on_grid(b->right, s, g);
    if (const auto* c = e->as<Case>()) {
      for (const auto& wt : c->when_then)
        if (!on_grid(wt.then, s, g)) return false;
      return !c->else_expr || on_grid(c->else_expr, s, g);
    }
    if (const auto* f = e->as<ScalarFunction>()) return named(f->func->name(), {"abs", "coalesce"}) && all(f->args);
    if (const auto* f = e->as<AggregateFunction>())
      return text::grids_for(text::GridReader::Whole, f->func->name()) ||
             (text::grids_for(text::GridReader::Grid, f->func->name()) && all(f->args));
    if (const auto* w = e->as<WindowFunction>()) {
      const std::string& name = w->fun.name();
      return text::grids_for(text::GridReader::Whole, name) ||
             (text::grids_for(text::GridReader::Grid, name) && all(w->args));
    }
    return false;
  });
}

std::optional<ScalarValue> as_type(const DataType& t, const Exact& x) {
  if (!holds(t, x)) return std::nullopt;
  if (t.is_decimal()) {
    Int128 unscaled = x.unscaled;
    for (int k = x.scale; k < t.scale(); ++k) unscaled *= 10;
    return ScalarValue::decimal128(unscaled, t.precision(), t.scale());
  }
  if (t.is_signed_integer()) return ScalarValue::int64(static_cast<std::int64_t>(x.unscaled));
  return std::nullopt;
}

thread_local const IntegerBoundsStep* tl_integer_steps = nullptr;

// What a number finer than the value's type (2.5 against an integer, 3.001 against a
// DECIMAL(10, 2)) stands for. The values of an integer or a decimal are a grid of steps of its
// last digit: a bound between two steps keeps the same rows at the step above (x >= 2.5 is
// x >= 3) or below (x <= 2.5 is x <= 2), and a number in an IN list that no value equals can go.
// A strict bound on a decimal keeps the rows from the step past it, inclusive: x > 9.99 is
// x >= 10.00 for a DECIMAL(10, 2) (AboveUp, BelowDown).
enum class OffGrid : std::uint8_t { None, Up, Down, Drop, AboveUp, BelowDown };

// The scale of the grid of an exact type's values: none for other types, or values off it.
std::optional<int> grid_scale(const DataType& t, bool values_on_grid) {
  if (!values_on_grid) return std::nullopt;
  if (t.is_integer()) return 0;
  if (t.is_decimal() && t.scale() >= 0) return t.scale();
  return std::nullopt;
}

// `x` on the grid of `scale`, at the step above or below it.
Exact to_grid(const Exact& x, int scale, bool up) {
  Int128 step = 1;
  for (int k = scale; k < x.scale; ++k) step *= 10;
  Int128 q = x.unscaled / step;
  const Int128 r = x.unscaled % step;
  if (r != 0 && up && x.unscaled > 0) ++q;
  if (r != 0 && !up && x.unscaled < 0) --q;
  return trimmed(Exact{q, scale});
}

// The exact values of `numbers`, none unless each is a number; `through_double` says whether
// one was read as a double.
std::optional<std::vector<Exact>> numbers_of(const std::vector<ExprPtr>& numbers, bool& through_double) {
  std::vector<Exact> values;
  for (const auto& n : numbers) {
    bool this_double = false;
    const auto v = number(n, this_double);
    if (!v) return std::nullopt;
    values.push_back(*v);
    through_double = through_double || this_double;
  }
  return values;
}

struct ByValue {
  ExprPtr value;
  std::vector<ExprPtr> numbers;  // null where the number went (OffGrid::Drop)
  bool moved = false;            // some number was put on the value's grid
};

// The value `x` compared with each of `numbers`, as the value stored and the numbers in its type;
// `off_grid` says, per number, what one finer than the type stands for (None: no reading).
std::optional<ByValue> by_value(const ExprPtr& x, const std::vector<ExprPtr>& numbers, const PlanSchema& s, const ColumnsOnGrid& g,
                                const std::vector<OffGrid>& off_grid = {}) {
  if (numbers.empty()) return std::nullopt;
  bool through_double = false;
  const auto values = numbers_of(numbers, through_double);
  if (!values) return std::nullopt;
  ByValue out{bare_value(x, s, through_double), {}};
  const auto t = data_type(*out.value, s);
  if (!t || !t->is_numeric()) return std::nullopt;
  const std::optional<int> grid = grid_scale(*t, on_grid(out.value, s, g));
  for (std::size_t k = 0; k < values->size(); ++k) {
    Exact v = (*values)[k];
    const OffGrid mode = k < off_grid.size() ? off_grid[k] : OffGrid::None;
    const bool strict = mode == OffGrid::AboveUp || mode == OffGrid::BelowDown;
    if (grid && v.scale > *grid && mode != OffGrid::None) {
      if (through_double && !double_exact(*t)) return std::nullopt;
      if (mode == OffGrid::Drop) {
        out.numbers.push_back(nullptr);
        continue;
      }
      v = to_grid(v, *grid, mode == OffGrid::Up || mode == OffGrid::AboveUp);
      out.moved = true;
    } else if (grid && strict && (t->is_decimal() || (t->is_integer() && tl_integer_steps))) {
      if ((through_double && !double_exact(*t)) || digit_count(v.unscaled) + *grid - v.scale > kMostDigits)
        return std::nullopt;
      Exact on{v.unscaled, *grid};
      for (int k = v.scale; k < *grid; ++k) on.unscaled *= 10;
      on.unscaled += mode == OffGrid::AboveUp ? 1 : -1;
      v = trimmed(on);
      out.moved = true;
      if (t->is_integer()) tl_integer_steps->mark_stepped();
    } else if (strict) {
      return std::nullopt;
    }
    std::optional<ScalarValue> n;
    if (t->kind() == TypeKind::Float64) {
      // Compared as doubles: the number as the double nearest it.
      std::string text;
      Int128 u = v.unscaled < 0 ? -v.unscaled : v.unscaled;
      do text.insert(text.begin(), static_cast<char>('0' + static_cast<int>(u % 10))), u /= 10;
      while (u > 0);
      text = (v.unscaled < 0 ? "-" : "") + text + "e-" + std::to_string(v.scale);
      n = ScalarValue::float64(std::strtod(text.c_str(), nullptr));
    } else {
      if (through_double && !double_exact(*t)) return std::nullopt;
      n = as_type(*t, v);
    }
    if (!n) return std::nullopt;
    out.numbers.push_back(lit(*n));
  }
  return out;
}

ExprPtr changed_only(ExprPtr rebuilt, const ExprPtr& node) {
  return display(*rebuilt) == display(*node) ? nullptr : rebuilt;
}

// Whether the engines return a value of either type with the same text: an integer's width and
// a decimal's precision do not show, a decimal's scale does.
bool returned_alike(const DataType& a, const DataType& b) {
  return (a.is_integer() && b.is_integer()) || (a.is_decimal() && b.is_decimal() && a.scale() == b.scale()) ||
         (a.kind() == TypeKind::Float64 && b.kind() == TypeKind::Float64);
}


// An exact value met for equality by numbers of which some are finer than its type, read in the
// one decimal type that holds them all, whatever their spelling (2.5, 2.50 and 25e-1 against an
// integer).
std::optional<ByValue> in_finer_type(const ExprPtr& x, const std::vector<ExprPtr>& numbers, const PlanSchema& s, const ColumnsOnGrid& g) {
  bool through_double = false;
  const auto values = numbers_of(numbers, through_double);
  if (!values) return std::nullopt;
  ByValue out{bare_value(x, s, through_double), {}};
  const auto t = data_type(*out.value, s);
  const auto grid = t ? grid_scale(*t, on_grid(out.value, s, g)) : std::nullopt;
  if (!grid || (through_double && !double_exact(*t))) return std::nullopt;
  int scale = 0, whole = t->is_integer() ? integer_width_digits(*t) : t->precision() - t->scale();
  for (const Exact& v : *values) scale = std::max(scale, v.scale), whole = std::max(whole, integer_digits(v));
  if (scale <= *grid || whole + scale > kMostDigits) return std::nullopt;
  const DataType finer = DataType::decimal128(static_cast<std::uint8_t>(whole + scale), static_cast<std::int8_t>(scale));
  out.value = cast(out.value, finer);
  for (const Exact& v : *values) {
    auto n = as_type(finer, v);
    if (!n) return std::nullopt;
    out.numbers.push_back(lit(*n));
  }
  return out;
}

// x + a, a + x or x - a compared with b, for a decimal x and exact numbers a and b, is x compared
// with b - a (b + a): decimal arithmetic is exact, and a value and numbers of at most 18 digits
// never reach the 38 where an engine's decimal overflows.
ExprPtr decimal_constant_moved(const ExprPtr& node, const PlanSchema& s) {
  const auto* b = node->as<BinaryExpr>();
  if (!b || (b->op != Operator::Eq && b->op != Operator::NotEq && b->op != Operator::Lt && b->op != Operator::LtEq &&
             b->op != Operator::Gt && b->op != Operator::GtEq))
    return nullptr;
  constexpr int kDigits = 18;
  const auto exact = [&](const ExprPtr& e) -> std::optional<Exact> {
    bool through_double = false;
    auto v = number(e, through_double);
    if (!v || through_double || digit_count(v->unscaled) > kDigits || v->scale > kDigits) return std::nullopt;
    return v;
  };
  for (const bool number_right : {true, false}) {
    const auto bound = exact(number_right ? b->right : b->left);
    if (!bound) continue;
    ExprPtr arithmetic = number_right ? b->left : b->right;
    while (const auto* c = arithmetic->as<Cast>()) {
      const auto from = data_type(*c->expr, s);
      if (!from || !widens(*from, c->type) || c->type.is_float()) break;
      arithmetic = c->expr;
    }
    const auto* sum = arithmetic->as<BinaryExpr>();
    if (!sum || (sum->op != Operator::Plus && sum->op != Operator::Minus)) continue;
    ExprPtr x;
    std::optional<Exact> step = exact(sum->right);
    if (step) {
      x = sum->left;
    } else if (sum->op == Operator::Plus && (step = exact(sum->left))) {
      x = sum->right;
    } else {
      continue;
    }
    bool through_double = false;
    const ExprPtr stored = bare_value(x, s, through_double);
    const auto t = data_type(*x, s);
    const auto kept = data_type(*stored, s);
    if (through_double || !t || !t->is_decimal() || !kept || !kept->is_decimal() || kept->precision() > kDigits ||
        kept->scale() < 0 || exact(stored))
      continue;
    const int scale = std::max(bound->scale, step->scale);
    Int128 k = bound->unscaled, a = step->unscaled;
    for (int i = bound->scale; i < scale; ++i) k *= 10;
    for (int i = step->scale; i < scale; ++i) a *= 10;
    const Exact moved = trimmed(Exact{sum->op == Operator::Plus ? k - a : k + a, scale});
    const int precision = std::max(digit_count(moved.unscaled), moved.scale + 1);
    ExprPtr n = lit(ScalarValue::decimal128(moved.unscaled, static_cast<std::uint8_t>(precision),
                                            static_cast<std::int8_t>(moved.scale)));
    return number_right ? binary(x, b->op, std::move(n)) : binary(std::move(n), b->op, x);
  }
  return nullptr;
}

}  // namespace

ColumnsOnGrid columns_on_grid(const LogicalPlan& plan) {
  return vernatic::maybe_grow([&]() -> ColumnsOnGrid {
    const std::size_t width = plan.schema().size();
    ColumnsOnGrid out;
    const auto each_of = [&](const PlanPtr& input, const std::vector<ExprPtr>& exprs) {
      const ColumnsOnGrid below = columns_on_grid(*input);
      for (const auto& e : exprs) out.push_back(on_grid(e, input->schema(), below));
    };
    if (plan.is<plan::TableScan>()) {
      out.assign(width, true);
    } else if (const auto* v = plan.as<plan::Values>()) {
      // A column of numbers written: each on the steps of the type that holds them all.
      out.assign(width, true);
      const PlanSchema none;
      for (const auto& row : v->rows)
        for (std::size_t i = 0; i < row.size() && i < width; ++i) out[i] = out[i] && on_grid(row[i], none, {});
    } else if (const auto* p = plan.as<plan::Projection>()) {
      each_of(p->input, p->exprs);
    } else if (const auto* a = plan.as<plan::Aggregate>()) {
      if (a->group_exprs.size() == 1 && a->group_exprs[0]->is<GroupingSet>()) return ColumnsOnGrid(width, false);
      each_of(a->input, a->group_exprs);
      each_of(a->input, a->aggr_exprs);
    } else if (const auto* w = plan.as<plan::Window>()) {
      out = columns_on_grid(*w->input);
      each_of(w->input, w->window_exprs);
    } else if (const auto* j = plan.as<plan::Join>()) {
      out = columns_on_grid(*j->left);
      if (out.size() < width) {
        const ColumnsOnGrid right = columns_on_grid(*j->right);
        out.insert(out.end(), right.begin(), right.end());
      }
    } else if (const auto* u = plan.as<plan::Union>()) {
      out.assign(width, true);
      for (const auto& branch : u->branches) {
        const ColumnsOnGrid one = columns_on_grid(*branch);
        for (std::size_t i = 0; i < width; ++i) out[i] = out[i] && i < one.size() && one[i];
      }
    } else if (const auto* d = plan.as<plan::Distinct>(); d && d->form == plan::Distinct::Form::On) {
      each_of(d->input, d->select_expr);
    } else if (plan.is<plan::Filter>() || plan.is<plan::Sort>() || plan.is<plan::Limit>() ||
               plan.is<plan::SubqueryAlias>() || plan.is<plan::Distinct>()) {
      const std::vector<PlanPtr> inputs = plan.inputs();
      if (inputs.size() == 1) out = columns_on_grid(*inputs[0]);
    }
    // A node read otherwise, or a count that does not match, has no column known to keep steps.
    if (out.size() != width) out.assign(width, false);
    return out;
  });
}

bool cast_keeps_values(const DataType& from, const DataType& to) { return widens(from, to); }
bool returned_with_same_text(const DataType& a, const DataType& b) { return returned_alike(a, b); }

ExprPtr compared_by_value(const ExprPtr& node, const PlanSchema& s, const ColumnsOnGrid& g) {
  if (const auto* b = node->as<BinaryExpr>(); b && operator_class(b->op) == OperatorClass::Comparison) {
    // Read as `value op number`: a number on the left mirrors the operator.
    for (const bool number_right : {true, false}) {
      const ExprPtr& value = number_right ? b->left : b->right;
      const ExprPtr& num = number_right ? b->right : b->left;
      const Operator op = number_right ? b->op : planner::converse(b->op).value_or(b->op);
      const bool below = op == Operator::Lt || op == Operator::LtEq;
      const bool above = op == Operator::Gt || op == Operator::GtEq;
      const OffGrid mode = below ? OffGrid::Down : above ? OffGrid::Up : OffGrid::None;
      // A strict bound is its step past, where the value's type holds that step.
      if (op == Operator::Gt || op == Operator::Lt)
        if (auto r = by_value(value, {num}, s, g, {op == Operator::Gt ? OffGrid::AboveUp : OffGrid::BelowDown}))
          return binary(r->value, below ? Operator::LtEq : Operator::GtEq, r->numbers[0]);
      if (auto r = by_value(value, {num}, s, g, {mode})) {
        // A bound between two steps of the value's grid is the step it keeps, inclusive.
        if (r->moved) return binary(r->value, below ? Operator::LtEq : Operator::GtEq, r->numbers[0]);
        return changed_only(number_right ? binary(r->value, b->op, r->numbers[0]) : binary(r->numbers[0], b->op, r->value),
                            node);
      }
      if (mode == OffGrid::None)
        if (auto r = in_finer_type(value, {num}, s, g)) return changed_only(binary(r->value, op, r->numbers[0]), node);
    }
    return nullptr;
  }
  if (const auto* in = node->as<InList>()) {
    auto r = by_value(in->expr, in->list, s, g, std::vector<OffGrid>(in->list.size(), OffGrid::Drop));
    if (!r) return nullptr;
    std::erase(r->numbers, nullptr);
    return r->numbers.empty() ? nullptr : changed_only(in_list(r->value, std::move(r->numbers), in->negated), node);
  }
  if (const auto* bt = node->as<Between>()) {
    auto r = by_value(bt->expr, {bt->low, bt->high}, s, g, {OffGrid::Up, OffGrid::Down});
    return r ? changed_only(between(r->value, r->numbers[0], r->numbers[1], bt->negated), node) : nullptr;
  }
  if (const auto* c = node->as<Case>(); c && c->operand) {
    std::vector<ExprPtr> whens;
    for (const auto& wt : c->when_then) whens.push_back(wt.when);
    auto r = by_value(c->operand, whens, s, g);
    if (!r) r = in_finer_type(c->operand, whens, s, g);
    if (!r) return nullptr;
    // The first WHEN of a value decides: a later one of the same value is never reached. It goes
    // where the result keeps its type without that branch.
    std::vector<WhenThen> when_then;
    std::set<std::string> seen;
    for (std::size_t k = 0; k < c->when_then.size(); ++k)
      if (seen.insert(display(*r->numbers[k])).second) when_then.push_back({r->numbers[k], c->when_then[k].then});
    ExprPtr rebuilt = case_(r->value, when_then, c->else_expr);
    const auto kept_type = [&] {
      const auto a = data_type(*rebuilt, s), b = data_type(*node, s);
      return a && b && *a == *b;
    };
    if (when_then.size() < c->when_then.size() && !kept_type()) {
      when_then = c->when_then;
      for (std::size_t k = 0; k < when_then.size(); ++k) when_then[k].when = r->numbers[k];
      rebuilt = case_(r->value, std::move(when_then), c->else_expr);
    }
    return changed_only(rebuilt, node);
  }
  return nullptr;
}

namespace {
// NOT of a bound and NOT BETWEEN are the bounds they negate (NULL where they are), and NOT of an
// AND or OR the OR or AND of its negated operands, read by value as those are: a strict bound they
// give takes its step too.
ExprPtr negated_by_value(const ExprPtr& e, const PlanSchema& s, const ColumnsOnGrid& g) {
  return vernatic::maybe_grow([&]() -> ExprPtr {
    if (const auto* b = e->as<BinaryExpr>()) {
      if (b->op == Operator::And || b->op == Operator::Or) {
        ExprPtr l = negated_by_value(b->left, s, g), r = negated_by_value(b->right, s, g);
        return b->op == Operator::And ? or_(std::move(l), std::move(r)) : and_(std::move(l), std::move(r));
      }
      std::optional<Operator> op;
      switch (b->op) {
        case Operator::Lt: op = Operator::GtEq; break;
        case Operator::LtEq: op = Operator::Gt; break;
        case Operator::Gt: op = Operator::LtEq; break;
        case Operator::GtEq: op = Operator::Lt; break;
        default: break;
      }
      if (op) {
        ExprPtr flipped = binary(b->left, *op, b->right);
        ExprPtr r = compared_by_value(flipped, s, g);
        return r ? r : flipped;
      }
    }
    if (const auto* n = e->as<Not>()) return n->expr;
    if (const auto* bt = e->as<Between>(); bt && !bt->negated) {
      ExprPtr low = compared_by_value(binary(bt->expr, Operator::Lt, bt->low), s, g);
      ExprPtr high = compared_by_value(binary(bt->expr, Operator::Gt, bt->high), s, g);
      if (low && high) return or_(std::move(low), std::move(high));
    }
    return not_(e);
  });
}

// Whether the negation of `e` steps a decimal's bound somewhere.
bool negation_steps(const ExprPtr& e, const PlanSchema& s, const ColumnsOnGrid& g) {
  return vernatic::maybe_grow([&]() -> bool {
    if (const auto* b = e->as<BinaryExpr>()) {
      if (b->op == Operator::And || b->op == Operator::Or) return negation_steps(b->left, s, g) || negation_steps(b->right, s, g);
      const bool strict_after = b->op == Operator::LtEq || b->op == Operator::GtEq;
      return strict_after && compared_by_value(binary(b->left, b->op == Operator::LtEq ? Operator::Gt : Operator::Lt,
                                                      b->right), s, g) != nullptr;
    }
    if (const auto* bt = e->as<Between>(); bt && !bt->negated) return true;
    return false;
  });
}

ExprPtr negation_compared_by_value(const ExprPtr& node, const PlanSchema& s, const ColumnsOnGrid& g) {
  if (const auto* n = node->as<Not>(); n && negation_steps(n->expr, s, g)) return negated_by_value(n->expr, s, g);
  if (const auto* bt = node->as<Between>(); bt && bt->negated) {
    ExprPtr low = compared_by_value(binary(bt->expr, Operator::Lt, bt->low), s, g);
    ExprPtr high = compared_by_value(binary(bt->expr, Operator::Gt, bt->high), s, g);
    return low && high ? or_(std::move(low), std::move(high)) : nullptr;
  }
  return nullptr;
}
}  // namespace

ExprPtr numbers_by_value(const ExprPtr& e, const PlanSchema& s, const ColumnsOnGrid& g) {
  return vernatic::maybe_grow([&]() -> ExprPtr {
    ExprPtr node = with_children_rewritten(e, [&](const ExprPtr& k) { return numbers_by_value(k, s, g); });
    // Each reading by value keeps the condition as written, for the texts of differences.
    const ExprPtr written = node;
    const auto written_as = [&](ExprPtr r) {
      record_written_condition(r, written);
      return r;
    };
    if (ExprPtr r = negation_compared_by_value(node, s, g)) return written_as(std::move(r));
    if (ExprPtr r = decimal_constant_moved(node, s)) node = std::move(r);
    if (ExprPtr r = compared_by_value(node, s, g)) return written_as(std::move(r));
    if (ExprPtr r = without_neutral_operand(node, s)) return written_as(std::move(r));
    return written_as(node);
  });
}

ExprPtr without_neutral_operand(const ExprPtr& node, const PlanSchema& s) {
  const auto* b = node->as<BinaryExpr>();
  if (!b) return nullptr;
  const ExprPtr* kept = nullptr;
  if ((b->op == Operator::Plus && is_number(b->left, 0)) || (b->op == Operator::Multiply && is_number(b->left, 1)))
    kept = &b->right;
  else if (((b->op == Operator::Plus || b->op == Operator::Minus) && is_number(b->right, 0)) ||
           ((b->op == Operator::Multiply || b->op == Operator::Divide) && is_number(b->right, 1)))
    kept = &b->left;
  if (!kept) return nullptr;
  const auto whole = data_type(*node, s);
  const auto part = data_type(**kept, s);
  if (!whole || !part) return nullptr;
  // A division's type is the dialect's to choose (PostgreSQL widens a decimal's scale, DuckDB
  // divides integers as doubles): only a double is sure to stay one.
  if (b->op == Operator::Divide && !(whole->kind() == TypeKind::Float64 && part->kind() == TypeKind::Float64))
    return nullptr;
  if (!returned_alike(*whole, *part)) return nullptr;
  // -0.0 + 0 is +0.0, which the engines print otherwise: adding zero to a double is no identity.
  if (b->op == Operator::Plus && part->is_float()) return nullptr;
  // The cast that only made room for the arithmetic goes with it.
  ExprPtr value = *kept;
  while (const auto* c = value->as<Cast>()) {
    const auto from = data_type(*c->expr, s);
    if (!from || !widens(*from, c->type) || !returned_alike(c->type, *from)) break;
    value = c->expr;
  }
  return value;
}

IntegerBoundsStep::IntegerBoundsStep() : saved_(tl_integer_steps) { tl_integer_steps = this; }
IntegerBoundsStep::~IntegerBoundsStep() { tl_integer_steps = saved_; }

}  // namespace quorlane::equivalence
