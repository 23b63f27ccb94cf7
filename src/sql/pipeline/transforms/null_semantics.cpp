// NULL arguments of CONCAT, ||, GREATEST and LEAST read as the source reads them. Only the
// arguments that can be NULL are guarded: a string or number literal never is. Where the source's
// '' is NULL, it is NULL on the target too.
#include "sql/pipeline/transforms/null_semantics.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/ast/builders.hpp"
#include "sql/ast/for_each_child.hpp"
#include "sql/dialect_semantics.hpp"
#include "sql/pipeline/kit/builders.hpp"
#include "sql/pipeline/kit/dialect_sets.hpp"
#include "sql/pipeline/kit/shared_nodes.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/stack.hpp"

namespace vernatic::transforms {
namespace {

using namespace xform;
using normalise::DialectSet;
using normalise::Pair;
using normalise::iequals;
using D = DialectType;
namespace sets = normalise::sets;

// Targets that skip NULLs in CONCAT and whose || gives NULL: a NULL-giving CONCAT is their ||.
constexpr DialectSet kNullConcatAsPipes =
    DialectSet::of(D::PostgreSQL, D::DuckDB, D::CockroachDB, D::Materialize, D::RisingWave);
// Targets that pick one row of a correlated UNION ALL in a scalar subquery by ORDER BY and LIMIT,
// which computes a GREATEST passing over NULLs while naming each argument once. Not MariaDB: a
// pick inside another is refused there as a forward reference to the outer pick's column, and in
// GROUP BY as an unknown column.
constexpr DialectSet kExtremeAsPick = DialectSet::of(D::SQLite);
// Targets whose COALESCE wants text beside ''.
constexpr DialectSet kTextCoalesce = sets::kTrinoFamily;


bool never_null(const Expression& e) {
  if (const Paren* p = e.get_if<Kind::Paren>()) return never_null(p->this_);
  if (const UnaryOp* u = e.get_if<Kind::Neg>()) return never_null(u->this_);
  return e.is(Kind::Literal) || e.is(Kind::Boolean);
}

bool is_pipes(const Expression& e) { return e.is(Kind::Concat) || e.is(Kind::DPipe); }

Expression or_empty(Expression x, const Pair& pair) {
  if (is_pipes(x)) return x;
  return normalise::empty_if_null(std::move(x), pair.to(kTextCoalesce));
}

Result<Expression> null_if_any_null(Expression call, const Pair& pair) {
  return normalise::null_guarded_call(std::move(call), pair);
}

// The writer groups the operands as || needs them.
Expression pipes_of(std::vector<Expression> args) {
  Expression chain = std::move(args[0]);
  for (std::size_t i = 1; i < args.size(); ++i) chain = binary<Kind::Concat>(std::move(chain), std::move(args[i]));
  return chain;
}

Result<Expression> concat_call(Expression node, const Pair& pair) {
  Function& f = node.get<Kind::Function>();
  if (f.args.size() < 2 || f.distinct) return node;
  if (pair.from(sets::kConcatSkipsNulls) && pair.to(sets::kConcatGivesNull))
    return normalise::concat_with_coalesced_arguments(std::move(node), pair);
  if (pair.from(sets::kConcatGivesNull) && pair.to(sets::kConcatSkipsNulls)) {
    if (pair.to(kNullConcatAsPipes)) return pipes_of(std::move(f.args));
    return null_if_any_null(std::move(node), pair);
  }
  return node;
}

// Oracle's a || b: a NULL operand reads as ''.
Expression oracle_pipes(Expression node, const Pair& pair) {
  BinaryOp& op = node.get<Kind::Concat>();
  if (pair.to(sets::kConcatSkipsNulls)) {
    std::vector<Expression> args;
    for (Expression* side : {&op.left, &op.right}) {
      Function* inner = side->get_if<Kind::Function>();
      if (inner && iequals(inner->name, "CONCAT") && !inner->distinct) {
        for (Expression& a : inner->args) args.push_back(std::move(a));
      } else {
        args.push_back(std::move(*side));
      }
    }
    return call("CONCAT", std::move(args));
  }
  op.left = or_empty(std::move(op.left), pair);
  op.right = or_empty(std::move(op.right), pair);
  return node;
}

// GREATEST(a, b, 3) passing over NULLs where one NULL gives NULL: each argument that can be NULL
// falls back to a literal argument, or else to the other arguments, so a NULL one never wins
// and the result is NULL only when every argument is.
std::vector<Expression> nulls_passed_over(const std::vector<Expression>& args) {
  const Expression* literal = nullptr;
  for (const Expression& a : args)
    if (never_null(a)) {
      literal = &a;
      break;
    }
  std::vector<Expression> out;
  out.reserve(args.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (never_null(args[i])) {
      out.push_back(args[i].clone());
      continue;
    }
    std::vector<Expression> xs;
    xs.push_back(args[i].clone());
    if (literal) {
      xs.push_back(literal->clone());
    } else {
      for (std::size_t j = 0; j < args.size(); ++j)
        if (j != i) xs.push_back(args[j].clone());
    }
    out.push_back(varargs<Kind::Coalesce>(std::move(xs)));
  }
  return out;
}

// Nodes of e, counted up to `bound`; `windowed` is set where a window call stands in it.
std::size_t nodes_up_to(const Expression& e, std::size_t bound, bool& windowed) {
  std::vector<const Expression*> todo{&e};
  for (std::size_t at = 0; at < todo.size(); ++at) {
    windowed |= todo[at]->is(Kind::WindowFunction);
    if (todo.size() < bound) for_each_child(*todo[at], [&](const Expression& child) { todo.push_back(&child); });
  }
  return todo.size();
}

// An argument past this many nodes is not copied into the others' fallbacks: nested, each level
// would copy the copies below it.
constexpr std::size_t kCopiedArgumentNodes = 16;

// GREATEST(a, b) passing over NULLs as the pick of one row among the arguments, each named once:
// (SELECT a AS v UNION ALL SELECT b ORDER BY v DESC NULLS LAST LIMIT 1). NULL only when every
// argument is. Where an argument holds a window call (which a subquery would read over its own
// one row) or none is long enough to double a nest, nothing.
std::optional<Expression> extreme_as_pick(std::vector<Expression>& args, bool greatest) {
  bool windowed = false, long_one = false;
  for (const Expression& a : args)
    if (!never_null(a)) long_one |= nodes_up_to(a, kCopiedArgumentNodes, windowed) >= kCopiedArgumentNodes;
  if (!long_one) return std::nullopt;
  for (const Expression& a : args) nodes_up_to(a, static_cast<std::size_t>(-1), windowed);
  if (windowed) return std::nullopt;
  std::optional<Expression> rows;
  for (Expression& a : args) {
    Select one;
    if (!rows) {
      Alias named;
      named.this_ = std::move(a);
      named.alias = make_identifier("v");
      one.expressions.push_back(Expression::make<Kind::Alias>(std::move(named)));
    } else {
      one.expressions.push_back(std::move(a));
    }
    Expression row = Expression::make<Kind::Select>(std::move(one));
    if (!rows) {
      rows = std::move(row);
      continue;
    }
    Union both;
    both.left = std::move(*rows);
    both.right = std::move(row);
    both.all = true;
    rows = Expression::make<Kind::Union>(std::move(both));
  }
  Union& all = rows->get<Kind::Union>();
  Ordered by;
  by.this_ = normalise::column_node("v");
  by.desc = greatest;
  by.nulls_first = false;
  all.order_by.emplace();
  all.order_by->expressions.push_back(std::move(by));
  all.limit = normalise::int_lit(1);
  Subquery pick;
  pick.this_ = std::move(*rows);
  return Expression::make<Kind::Subquery>(std::move(pick));
}

// GREATEST or LEAST; SQLite's MAX and MIN of several arguments compare them as these do.
bool is_extreme_call(const Expression& e, const Pair& pair) {
  const Function* f = e.get_if<Kind::Function>();
  if (!f || f->args.size() < 2 || f->distinct) return false;
  if (iequals(f->name, "GREATEST") || iequals(f->name, "LEAST")) return true;
  return pair.from(sets::kSQLite) && (iequals(f->name, "MAX") || iequals(f->name, "MIN"));
}

void disjuncts(const Expression& e, std::vector<const Expression*>& out) {
  if (const BinaryOp* b = e.is(Kind::Or) ? e.get_as<BinaryOp>() : nullptr) {
    maybe_grow([&] { disjuncts(b->left, out); });
    disjuncts(b->right, out);
    return;
  }
  out.push_back(&e);
}

// Whether `e` is a number written out, and if so whether it is zero.
std::optional<bool> written_number_is_zero(const Expression& e) {
  const Literal* lit = without_parens(e).get_if<Kind::Literal>();
  const auto* number = lit ? lit->get_if<Literal::Number>() : nullptr;
  if (!number) return std::nullopt;
  for (char ch : number->_0) {
    if (ch == 'e' || ch == 'E') break;
    if (ch >= '1' && ch <= '9') return false;
  }
  return true;
}

// A number written out that is not zero, also as NULLIF(k, 0): a divisor that never gives NULL.
bool nonzero_number(const Expression& e) {
  if (const BinaryFunc* n = without_parens(e).get_if<Kind::NullIf>())
    return written_number_is_zero(n->this_) == false && written_number_is_zero(n->expression) == true;
  return written_number_is_zero(e) == false;
}

bool is_null_literal(const Expression& e) { return without_parens(e).is(Kind::Null); }

// A cast to one of these gives a number for every value that is not NULL (MySQL's SIGNED of a text too).
bool is_number_type(const DataType& t) {
  if (const auto* c = t.get_if<DataType::Custom>()) return iequals(c->name, "SIGNED") || iequals(c->name, "UNSIGNED");
  return t.is<DataType::TinyInt>() || t.is<DataType::SmallInt>() || t.is<DataType::Int>() ||
         t.is<DataType::BigInt>() || t.is<DataType::Decimal>() || t.is<DataType::Float>() || t.is<DataType::Double>();
}

// What the arguments after the first of a call must be for the call to be NULL exactly where its
// first argument is.
enum class Rest : std::uint8_t {
  None,      // no other argument
  Constant,  // a number or text written out: the digits of a rounding
  Divisor,   // a number written out that is not zero
  Nulls,     // NULL written out: COALESCE(e, NULL) is e
};

struct PassingCall {
  std::string_view name;
  std::size_t most_args;
  Rest rest;
};

// The calls, by name, that pass NULL through their first argument alone.
constexpr PassingCall kPassingCalls[] = {
    {"ABS", 1, Rest::None},         {"SIGN", 1, Rest::None},         {"FLOOR", 1, Rest::None},
    {"CEIL", 1, Rest::None},        {"CEILING", 1, Rest::None},      {"ROUND", 2, Rest::Constant},
    {"TRUNC", 2, Rest::Constant},   {"TRUNCATE", 2, Rest::Constant}, {"MOD", 2, Rest::Divisor},
    {"DIV", 2, Rest::Divisor},      {"COALESCE", 16, Rest::Nulls},   {"IFNULL", 2, Rest::Nulls},
};

bool rest_passes(Rest rest, const Expression& arg) {
  switch (rest) {
    case Rest::None: return false;
    case Rest::Constant: return never_null(arg);
    case Rest::Divisor: return nonzero_number(arg);
    case Rest::Nulls: return is_null_literal(arg);
  }
  return false;
}

Expression* first_if_rest_passes(Expression& first, const Expression* second, Rest rest) {
  return !second || rest_passes(rest, *second) ? &first : nullptr;
}

// The operand of a form that is NULL exactly where that operand is: a parenthesis, a sign, ABS,
// a cast to a number, the rounding of a number, arithmetic with a constant, division by a number
// that is not zero, COALESCE with NULL. Null where `e` is no such form.
Expression* null_passing_operand(Expression& e) {
  switch (e.kind()) {
    case Kind::Paren: return &e.get<Kind::Paren>().this_;
    case Kind::Neg: return &e.get<Kind::Neg>().this_;
    case Kind::Abs: return &e.get<Kind::Abs>().this_;
    case Kind::Sign: return &e.get<Kind::Sign>().this_;
    case Kind::Cast: {
      Cast& c = e.get<Kind::Cast>();
      return !c.format && !c.default_ && is_number_type(c.to) ? &c.this_ : nullptr;
    }
    case Kind::Round: {
      RoundFunc& r = e.get<Kind::Round>();
      return first_if_rest_passes(r.this_, r.decimals ? &*r.decimals : nullptr, Rest::Constant);
    }
    case Kind::Floor: {
      FloorFunc& f = e.get<Kind::Floor>();
      return f.to ? nullptr : first_if_rest_passes(f.this_, f.scale ? &*f.scale : nullptr, Rest::Constant);
    }
    case Kind::Ceil: {
      CeilFunc& c = e.get<Kind::Ceil>();
      return c.to ? nullptr : first_if_rest_passes(c.this_, c.decimals ? &*c.decimals : nullptr, Rest::Constant);
    }
    case Kind::TruncFunc: {
      TruncateFunc& t = e.get<Kind::TruncFunc>();
      return first_if_rest_passes(t.this_, t.decimals ? &*t.decimals : nullptr, Rest::Constant);
    }
    case Kind::Add: case Kind::Sub: case Kind::Mul: {
      BinaryOp& b = *e.get_as<BinaryOp>();
      if (never_null(b.right)) return &b.left;
      if (never_null(b.left)) return &b.right;
      return nullptr;
    }
    case Kind::Div: case Kind::Mod: {
      BinaryOp& b = *e.get_as<BinaryOp>();
      return nonzero_number(b.right) ? &b.left : nullptr;
    }
    case Kind::IntDiv: case Kind::ModFunc: {
      BinaryFunc& b = *e.get_as<BinaryFunc>();
      return nonzero_number(b.expression) ? &b.this_ : nullptr;
    }
    case Kind::Coalesce: {
      VarArgFunc& c = e.get<Kind::Coalesce>();
      if (c.expressions.empty()) return nullptr;
      return std::all_of(c.expressions.begin() + 1, c.expressions.end(), is_null_literal) ? &c.expressions[0] : nullptr;
    }
    case Kind::IfNull: {
      BinaryFunc& n = e.get<Kind::IfNull>();
      return is_null_literal(n.expression) ? &n.this_ : nullptr;
    }
    case Kind::Function: {
      Function& f = e.get<Kind::Function>();
      if (f.args.empty() || f.distinct) return nullptr;
      for (const PassingCall& p : kPassingCalls)
        if (iequals(f.name, p.name) && f.args.size() <= p.most_args &&
            std::all_of(f.args.begin() + 1, f.args.end(), [&](const Expression& x) { return rest_passes(p.rest, x); }))
          return &f.args[0];
      return nullptr;
    }
    default: return nullptr;
  }
}

const Expression* null_passing_operand(const Expression& e) {
  return null_passing_operand(const_cast<Expression&>(e));  // NOLINT(cppcoreguidelines-pro-type-const-cast): read only
}

// A COALESCE with an argument that is never NULL is never NULL either, nor a form over it that is
// NULL only where it is.
bool cannot_be_null(const Expression& e) {
  const Expression* at = &e;
  while (const Expression* in = null_passing_operand(*at)) at = in;
  if (never_null(*at)) return true;
  const Expression& x = *at;
  const std::vector<Expression>* args = nullptr;
  if (const VarArgFunc* c = x.get_if<Kind::Coalesce>()) args = &c->expressions;
  if (const Function* f = x.get_if<Kind::Function>();
      f && !f->distinct && (iequals(f->name, "COALESCE") || iequals(f->name, "IFNULL")))
    args = &f->args;
  return args && std::any_of(args->begin(), args->end(), [](const Expression& a) { return never_null(a); });
}

// Whether `t` is `x IS NULL`, read without a copy of x.
bool is_null_test_of(const Expression& t, const Expression& x) {
  const IsNull* n = t.get_if<Kind::IsNull>();
  return n && !n->not_ && n->this_ == x;
}

// Whether the extreme call `g` cannot be NULL where none of `tests` holds: every argument that can
// be NULL has its IS NULL among them, or is such a call itself, under forms that pass NULL alone.
// The guard below was built over its leaves in the order they stand, so they are matched in that
// order first: each node is read once, and a deep nest answers in time linear in its size. Any
// other order is searched for, within `work` comparisons (past them the guard is kept, which is
// only longer).
bool covered_in_order(const Expression& g, const std::vector<const Expression*>& tests, std::size_t& next,
                      const Pair& pair) {
  if (!is_extreme_call(g, pair)) return false;
  for (const Expression& a : g.get<Kind::Function>().args) {
    if (cannot_be_null(a)) continue;
    if (next < tests.size() && is_null_test_of(*tests[next], a)) {
      ++next;
      continue;
    }
    const Expression* x = &a;
    while (const Expression* in = null_passing_operand(*x)) x = in;
    if (!maybe_grow([&] { return covered_in_order(*x, tests, next, pair); })) return false;
  }
  return true;
}

bool covered_in_any_order(const Expression& g, const std::vector<const Expression*>& tests, const Pair& pair,
                          std::size_t& work) {
  if (!is_extreme_call(g, pair)) return false;
  for (const Expression& a : g.get<Kind::Function>().args) {
    if (cannot_be_null(a)) continue;
    if (work < tests.size()) return false;
    work -= tests.size();
    if (std::any_of(tests.begin(), tests.end(), [&](const Expression* t) { return is_null_test_of(*t, a); }))
      continue;
    const Expression* x = &a;
    while (const Expression* in = null_passing_operand(*x)) x = in;
    if (!maybe_grow([&] { return covered_in_any_order(*x, tests, pair, work); })) return false;
  }
  return true;
}

constexpr std::size_t kCoverSearchWork = std::size_t{1} << 14;

bool covered_by(const Expression& g, const std::vector<const Expression*>& tests, const Pair& pair) {
  std::size_t next = 0;
  if (covered_in_order(g, tests, next, pair)) return true;
  std::size_t work = kCoverSearchWork;
  return covered_in_any_order(g, tests, pair, work);
}

// NULL where any argument is, for a target that passes over NULLs. An argument that is itself
// such a guard, CASE WHEN p THEN NULL ELSE g END with g NULL only where p holds, is NULL exactly
// where p holds, and so is a form over it that passes NULL alone (W(guard) is guard of W(g)):
// its p joins the guard and g stands in it, so a nest is guarded once over its leaves instead of
// copying each level into the test of the level above. A COALESCE with a constant needs no test.
Result<Expression> null_if_any_argument_null(Expression node, const Pair& pair) {
  Function& f = node.get<Kind::Function>();
  std::vector<Expression> tests;
  for (Expression& a : f.args) {
    if (cannot_be_null(a)) continue;
    Expression* at = &a;
    while (Expression* in = null_passing_operand(*at)) at = in;
    Case* c = at->get_if<Kind::Case>();
    if (c && !c->operand && c->whens.size() == 1 && c->whens[0].second.is(Kind::Null) && c->else_) {
      std::vector<const Expression*> inner;
      disjuncts(c->whens[0].first, inner);
      if (covered_by(*c->else_, inner, pair)) {
        for (const Expression* t : inner) tests.push_back(t->clone());
        Expression g = std::move(*c->else_);
        *at = std::move(g);
        continue;
      }
    }
    tests.push_back(is_null(a.clone()));
  }
  if (tests.empty()) return node;
  Expression test = std::move(tests[0]);
  for (std::size_t i = 1; i < tests.size(); ++i) test = binary<Kind::Or>(std::move(test), std::move(tests[i]));
  Expression same = call(f.name, std::move(f.args));
  return case_node(std::nullopt, when_of(std::move(test), null_node()), std::move(same));
}

Result<Expression> extreme(Expression node, const Pair& pair) {
  std::vector<Expression>& args = node.get<Kind::Function>().args;
  if (pair.from(sets::kGreatestSkipsNulls) && pair.to(sets::kGreatestGivesNull)) {
    const std::string_view name = node.get<Kind::Function>().name;
    const bool greatest = iequals(name, "GREATEST") || iequals(name, "MAX");
    if (pair.to(kExtremeAsPick))
      if (std::optional<Expression> pick = extreme_as_pick(args, greatest)) return std::move(*pick);
    args = nulls_passed_over(args);
    return node;
  }
  if (pair.from(sets::kGreatestGivesNull) && pair.to(sets::kGreatestSkipsNulls))
    return null_if_any_argument_null(std::move(node), pair);
  return node;
}

bool is_empty_text(const Expression& e) {
  const Literal* lit = e.get_if<Kind::Literal>();
  const auto* s = lit ? lit->get_if<Literal::String>() : nullptr;
  return s && s->_0.empty();
}

// Where the source reads a NULL text as '' (||, CONCAT, and what REPLACE and REGEXP_REPLACE put
// in), its '' stays '': the target reads that alike.
bool reads_null_text_as_empty(const Expression& node) {
  switch (node.kind()) {
    case Kind::Concat: case Kind::DPipe: case Kind::ConcatWs: case Kind::Replace: case Kind::RegexpReplace:
      return true;
    case Kind::Function: {
      const std::string_view name = node.get<Kind::Function>().name;
      return iequals(name, "CONCAT") || iequals(name, "REPLACE") || iequals(name, "REGEXP_REPLACE");
    }
    default: return false;
  }
}

void empty_texts_as_nulls(Expression& node) {
  if (reads_null_text_as_empty(node)) return;
  for_each_child(node, [](Expression& child) {
    if (is_empty_text(child)) child = null_node();
  });
}

// Queries and the statements that change rows; a DDL text's '' is left as written.
bool reads_values(const Expression& statement) {
  return is_query(statement) || statement.is(Kind::Insert) || statement.is(Kind::Update) ||
         statement.is(Kind::Delete) || statement.is(Kind::Merge);
}

Result<Expression> rewrite(Expression node, const Pair& pair) {
  if (const Function* f = node.get_if<Kind::Function>(); f && iequals(f->name, "CONCAT"))
    return concat_call(std::move(node), pair);
  if (node.is(Kind::Concat) && pair.from(sets::kPipesSkipNulls) && !pair.to(sets::kPipesSkipNulls))
    return oracle_pipes(std::move(node), pair);
  if (is_extreme_call(node, pair)) return extreme(std::move(node), pair);
  return node;
}

bool differ(DialectSet a, DialectSet b, const Pair& pair) {
  return (pair.from(a) && pair.to(b)) || (pair.from(b) && pair.to(a));
}

}  // namespace

bool null_arguments_differ(DialectType source, DialectType target) {
  const Pair pair{source, target};
  return differ(sets::kConcatSkipsNulls, sets::kConcatGivesNull, pair) ||
         differ(sets::kGreatestSkipsNulls, sets::kGreatestGivesNull, pair) ||
         (pair.from(sets::kPipesSkipNulls) && !pair.to(sets::kPipesSkipNulls));
}

Result<Expression> walk_source_null_arguments(Expression statement, DialectType source, DialectType target) {
  const Pair pair{source, target};
  return rewrite_walk(std::move(statement), [&pair](Expression node) { return rewrite(std::move(node), pair); });
}

bool empty_texts_differ(DialectType source, DialectType target) {
  return dialect_semantics(source).empty_text_is_null && !dialect_semantics(target).empty_text_is_null;
}

// The text calls that can give '' for texts that are not: where '' is NULL, so is what they give.
bool never_empty(const Expression& e) {
  const Literal* lit = e.get_if<Kind::Literal>();
  if (!lit) return false;
  const auto* text = lit->get_if<Literal::String>();
  return !text || !text->_0.empty();
}

// A join with a text or number written out is never ''.
bool joins_a_written_value(const Expression& node) {  // NOLINT(misc-no-recursion): || chains are shallow
  if (const BinaryOp* op = node.get_if<Kind::Concat>())
    return never_empty(op->left) || never_empty(op->right) || joins_a_written_value(op->left) ||
           joins_a_written_value(op->right);
  if (const Function* f = node.get_if<Kind::Function>(); f && iequals(f->name, "CONCAT"))
    for (const Expression& a : f->args)
      if (never_empty(a)) return true;
  return false;
}

bool may_give_empty_text(const Expression& node) {
  if (joins_a_written_value(node)) return false;
  switch (node.kind()) {
    case Kind::Concat: case Kind::Substring: case Kind::Trim: case Kind::Replace: case Kind::RegexpReplace:
    case Kind::Lpad: case Kind::Rpad: case Kind::Translate: case Kind::Left: case Kind::Right:
      return true;
    case Kind::Function: {
      const std::string_view name = node.get<Kind::Function>().name;
      for (std::string_view n : {"SUBSTR", "LTRIM", "RTRIM", "TRIM", "REPLACE", "REGEXP_REPLACE", "REGEXP_SUBSTR",
                                 "TRANSLATE", "LPAD", "RPAD", "CONCAT"})
        if (iequals(name, n)) return true;
      return false;
    }
    default: return false;
  }
}

// NULLIF(x, '') as a call, whose arguments later passes reach.
Function* null_if_empty_call(Expression& e) {
  Function* f = e.get_if<Kind::Function>();
  return f && iequals(f->name, "NULLIF") && f->args.size() == 2 && is_empty_text(f->args[1]) ? f : nullptr;
}

Expression null_if_empty(Expression x) { return call("NULLIF", normalise::args_of(std::move(x), normalise::str_lit(""))); }

// a || b || c is NULL only where the whole is '': an inner link needs no test of its own.
void without_inner_tests(Expression& node) {
  if (BinaryOp* op = node.get_if<Kind::Concat>())
    for (Expression* side : {&op->left, &op->right})
      if (Function* f = null_if_empty_call(*side); f && f->args[0].is(Kind::Concat)) *side = std::move(f->args[0]);
}

Result<Expression> walk_empty_texts_as_nulls(Expression statement) {
  if (!reads_values(statement)) return statement;
  if (is_empty_text(statement)) return null_node();
  return rewrite_walk(std::move(statement), [](Expression node) {
    empty_texts_as_nulls(node);
    if (!may_give_empty_text(node)) return node;
    without_inner_tests(node);
    return null_if_empty(std::move(node));
  });
}

}  // namespace vernatic::transforms
