/*
 * Builds and inspects small pieces of the syntax tree: run-time tests of whether a value is a
 * number or a text, NULL guards around calls, and checks of what an expression shows by its text
 * alone. The test builders pick their form from the target's dialect semantics, and give no answer
 * where it has none. Functions that take an Expression by value consume it and move its parts into
 * the result; those that take a const reference clone it wherever the result needs it. Nothing is
 * kept between calls.
 */
#include "sql/pipeline/kit/shared_nodes.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/dialect_semantics.hpp"
#include "sql/pipeline/kit/builders.hpp"
#include "sql/pipeline/kit/dialect_sets.hpp"
#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/kit/statistics.hpp"
#include "sql/pipeline/kit/tree_search.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"

namespace vernatic::normalise {

// Only a cast to exactly TEXT without a format is returned as it is. A cast to VARCHAR, or one
// with a format, is wrapped in a further cast.
Expression text_of(Expression x) {
  if (const Cast* c = x.get_if<Kind::Cast>(); c && !c->format && c->to.is<DataType::Text>()) return x;
  return cast_node(std::move(x), DataType(DataType::Text{}));
}

Expression regexp_like_of(Expression x, Expression pattern, std::optional<Expression> flags) {
  RegexpFunc r;
  r.this_ = std::move(x);
  r.pattern = std::move(pattern);
  r.flags = std::move(flags);
  return Expression::make<Kind::RegexpLike>(std::move(r));
}

namespace {

// A number's text in the forms every guarded target reads: sign, digits, point, exponent.
constexpr std::string_view kNumberPattern =
    "^[[:space:]]*[-+]?([0-9]+([.][0-9]*)?|[.][0-9]+)([eE][-+]?[0-9]+)?[[:space:]]*$";
// A whole number's text: sign and digits, between blanks.
constexpr std::string_view kIntegerPattern = "^[[:space:]]*[-+]?[0-9]+[[:space:]]*$";
// A number's text without an exponent: sign, digits, point.
constexpr std::string_view kFractionPattern = "^[[:space:]]*[-+]?([0-9]+([.][0-9]*)?|[.][0-9]+)[[:space:]]*$";


// For a target without regular expressions: a trimmed text of digits, at most one point (none for a
// whole number), a leading sign, and where the grammar takes one an exponent: one `e` with digits on
// both sides, a sign only right after it, no point after it.
Expression glob_number_test(const Expression& x, NumberGrammar grammar, char negate) {
  // Each pattern needs its own operand, so `x` is cloned per GLOB: 3 copies for Integer, 4 for
  // Fraction, 11 for Number.
  auto t = [&] { return call("TRIM", args_of(text_of(x.clone()))); };
  const bool whole = grammar == NumberGrammar::Integer;
  const bool exponent = grammar == NumberGrammar::Number;
  // At least one digit is required, which rules out the empty text, "." and "-". Every later
  // pattern only refuses, joined on as AND NOT.
  Expression test = binary<Kind::Glob>(t(), str_lit("*[0-9]*"));
  auto refuse = [&](std::string p) {
    Expression g = binary<Kind::Glob>(t(), Expression::string_literal_owned(std::move(p)));
    test = binary<Kind::And>(std::move(test), not_node(std::move(g)));
  };
  // Matches a text with any character outside the set. The caller's string closes the bracket, and
  // its "-" stands last so that it is a plain character and not a range.
  auto unlike = [negate](std::string_view set) { return std::string("*[") + negate + std::string(set); };
  refuse(unlike(whole ? "0-9+-]*" : exponent ? "0-9.eE+-]*" : "0-9.+-]*"));
  // With an exponent, a sign is refused after any character but e or E: "-5" and "1e-5" pass,
  // "1-5" does not. Without one, a sign is refused anywhere past the first character.
  refuse(exponent ? unlike("eE][+-]*") : std::string("?*[+-]*"));
  if (whole) return test;
  refuse("*.*.*");
  // A fraction is finished here, as its character set already excludes e and E. For the rest,
  // "1e5" passes, while "1e5.2", ".e5" and "1e-" are each refused by a pattern below.
  if (!exponent) return test;
  // The mantissa holds a digit, the exponent digits alone.
  for (std::string_view p : {"*[eE]*[eE]*", "*[eE]*.*", "[eE]*", "[.+-][eE]*", "[+-].[eE]*", "*[eE]", "*[eE][+-]"})
    refuse(std::string(p));
  return test;
}

}  // namespace

std::string_view number_text_pattern(NumberGrammar grammar) {
  switch (grammar) {
    case NumberGrammar::Integer: return kIntegerPattern;
    case NumberGrammar::Fraction: return kFractionPattern;
    case NumberGrammar::Number: break;
  }
  return kNumberPattern;
}

std::optional<Expression> number_text_test(const Expression& x, DialectType target, NumberGrammar grammar) {
  return number_text_test(x, target, grammar, target);
}

std::optional<Expression> number_text_test(const Expression& x, DialectType target, NumberGrammar grammar,
                                           DialectType spelt_in) {
  const std::string_view pattern = number_text_pattern(grammar);
  switch (dialect_semantics(target).number_text_test) {
    // `spelt_in` matters only here, for the character that negates a set; the regular expressions
    // are the same whatever its value.
    case NumberTextTest::Glob: return glob_number_test(x, grammar, sets::kGlobNegatesWithBang.has(spelt_in) ? '!' : '^');
    case NumberTextTest::RegexpOfText: return regexp_like_of(text_of(x.clone()), str_lit(pattern), std::nullopt);
    case NumberTextTest::Regexp: return regexp_like_of(x.clone(), str_lit(pattern), std::nullopt);
    case NumberTextTest::None: break;
  }
  return std::nullopt;
}

std::optional<Expression> text_value_test(const Expression& x, DialectType target) {
  switch (dialect_semantics(target).text_value_test) {
    case TextValueTest::TypeNameOfType: {
      Expression name = text_of(call("PG_TYPEOF", args_of(x.clone())));
      Expression test = binary<Kind::Eq>(name.clone(), str_lit("text"));
      for (std::string_view other : {"character varying", "character"})
        test = binary<Kind::Or>(std::move(test), binary<Kind::Eq>(name.clone(), str_lit(other)));
      // The brackets keep the OR chain whole when a caller joins the test to another with AND.
      return paren(std::move(test));
    }
    case TextValueTest::TypeofText: return binary<Kind::Eq>(call("TYPEOF", args_of(x.clone())), str_lit("text"));
    case TextValueTest::TypeofVarchar: return binary<Kind::Eq>(call("TYPEOF", args_of(x.clone())), str_lit("VARCHAR"));
    // In MySQL a number has the collation "binary". So does a binary string, which therefore does
    // not count as text.
    case TextValueTest::CollationNotBinary:
      return binary<Kind::Neq>(call("COLLATION", args_of(x.clone())), str_lit("binary"));
    case TextValueTest::None: break;
  }
  return std::nullopt;
}

// An operand whose text shows it to be text: a string, a cast to a text type, a concatenation, a
// choice among strings. A column's type is not in the text, and its cast stays as written.
bool shows_text(const Expression& e) {
  if (const Paren* p = e.get_if<Kind::Paren>()) return shows_text(p->this_);
  if (string_text(e) || e.is(Kind::DPipe) || e.is(Kind::Concat)) return true;
  if (const Function* f = e.get_if<Kind::Function>())
    return iequals(f->name, "CONCAT") || iequals(f->name, "CONCAT_WS");
  if (const Cast* c = e.get_if<Kind::Cast>())
    return c->to.is<DataType::Text>() || c->to.is<DataType::VarChar>() || c->to.is<DataType::Char>() ||
           c->to.is<DataType::String>() || c->to.is<DataType::TextWithLength>();
  // NULL branches are neutral and a missing ELSE counts as one, but each other branch must show
  // text and there must be at least one. CASE WHEN a THEN 'x' END is text; a CASE with NULL
  // branches alone is not.
  if (const Case* c = e.get_if<Kind::Case>()) {
    bool any = false;
    for (const auto& [when, then] : c->whens) {
      if (then.is(Kind::Null)) continue;
      if (!shows_text(then)) return false;
      any = true;
    }
    if (c->else_ && !c->else_->is(Kind::Null)) {
      if (!shows_text(*c->else_)) return false;
      any = true;
    }
    return any;
  }
  return false;
}

namespace {

// HH:MM, HH:MM:SS or HH:MM:SS.fff.
bool time_of_day_text(std::string_view t) {
  const auto digits = [&t](std::size_t at, std::size_t n) {
    if (at + n > t.size()) return false;
    for (std::size_t i = at; i < at + n; ++i)
      if (t[i] < '0' || t[i] > '9') return false;
    return true;
  };
  // The length test comes before t[2] is read, and `digits` checks its own bounds, so a short or
  // empty text is refused without reading past its end.
  if (!digits(0, 2) || t.size() < 5 || t[2] != ':' || !digits(3, 2)) return false;
  if (t.size() == 5) return true;
  if (t[5] != ':' || !digits(6, 2)) return false;
  if (t.size() == 8) return true;
  // The size test is needed because `digits` accepts a run of length 0: without it "12:30:45."
  // would pass.
  return t[8] == '.' && t.size() > 9 && digits(9, t.size() - 9);
}

}  // namespace

std::optional<Expression> sqlite_time_text_value(const Expression& value) {
  const Expression* x = &without_parens(value);
  // Tested before a cast is looked through, so 'now' inside a cast to text gets no answer.
  if (const CompactText* now = string_text(*x); now && iequals(now->view(), "now")) return Expression::make<Kind::CurrentTimestamp>();
  if (const Cast* c = x->get_if<Kind::Cast>(); c && !c->format && (c->to.is<DataType::Text>() || c->to.is<DataType::VarChar>()))
    x = &without_parens(c->this_);
  const CompactText* t = string_text(*x);
  if (!t || !time_of_day_text(t->view())) return std::nullopt;
  // '12:30' becomes '2000-01-01 12:30'.
  return str_lit("2000-01-01 " + std::string(t->view()));
}

// F(a, 1, b) becomes CASE WHEN a IS NULL OR b IS NULL THEN NULL ELSE F(a, 1, b) END. Each tested
// argument thus appears twice in the result.
Result<Expression> null_guarded_call(Expression node, const Pair&) {
  Function* f = node.get_if<Kind::Function>();
  if (!f || f->args.empty()) return node;
  std::optional<Expression> test;
  for (const Expression& a : f->args) {
    // A NULL keyword is a kind of its own, not a Literal, so it is still tested.
    if (a.is(Kind::Literal) || a.is(Kind::Boolean)) continue;
    Expression t = xform::is_null(a.clone());
    test = test ? binary<Kind::Or>(std::move(*test), std::move(t)) : std::move(t);
  }
  if (!test) return node;
  // The arguments are moved only now, after the loop above has cloned them for the tests.
  Expression same = call(f->name, std::move(f->args));
  return case_node(std::nullopt, when_of(std::move(*test), null_node()), std::move(same));
}

Result<Expression> concat_with_coalesced_arguments(Expression node, const Pair& pair) {
  Function* f = node.get_if<Kind::Function>();
  if (!f || !iequals(f->name, "CONCAT")) return node;
  std::vector<Expression> args;
  for (Expression& a : f->args) args.push_back(empty_if_null(std::move(a), pair.to(sets::kTrinoFamily)));
  return call("CONCAT", std::move(args));
}

}  // namespace vernatic::normalise

namespace vernatic::pipeline {

// The name is compared without regard to case, and only on a Custom type: a type already parsed as
// an integer gives nothing.
std::optional<DataType> serial_integer(const DataType& type) {
  const auto* c = type.get_if<DataType::Custom>();
  if (!c) return std::nullopt;
  const std::string_view n = c->name;
  if (normalise::iequals(n, "SERIAL")) return DataType(DataType::Int{});
  if (normalise::iequals(n, "BIGSERIAL")) return DataType(DataType::BigInt{});
  if (normalise::iequals(n, "SMALLSERIAL")) return DataType(DataType::SmallInt{});
  return std::nullopt;
}

// A SERIAL type name alone does not count here; serial_integer reads those.
bool auto_numbered(const ColumnDef& c) {
  return c.auto_increment || std::any_of(c.constraints.begin(), c.constraints.end(), [](const ColumnConstraint& k) {
           return k.is<ColumnConstraint::GeneratedAsIdentity>();
         });
}

}  // namespace vernatic::pipeline

namespace vernatic::transforms {

Expression limit_to_expression(Limit limit) { return std::move(limit.this_); }

namespace {

// A repeated argument stays small: nested forms would otherwise grow the statement exponentially.
constexpr std::size_t kMostRepeatedNodes = 48;

}  // namespace

// The size first, so that the other searches stay as short.
std::optional<std::string_view> unrepeatable(const Expression& e) {
  std::size_t nodes = 0;
  // The counter makes the predicate true at the 49th node, so 48 nodes still pass. A large
  // expression that also holds a subquery is reported as large.
  if (xform::any_node_where(e, [&nodes](const Expression&) { return ++nodes > kMostRepeatedNodes; }))
    return "an expression this large";
  if (xform::any_node_where(e, [](const Expression& n) { return is_own_scope(n); })) return "a subquery";
  if (xform::any_node_where(e, is_volatile)) return "a nondeterministic value";
  return std::nullopt;
}

}  // namespace vernatic::transforms
