// Numeric and random functions: logarithms, rounding, powers, modulo, safe addition and the
// random-value generators.
#include <string>

#include "sql/dialects/parser_features.hpp"
#include "sql/generator/function_call.hpp"

namespace vernatic {

using generator::forms_of;
using generator::keyword_call;

// Settles the name and the argument order in turn: no base, then the short names, then value
// before base, and base before value for what is left. For value x and base 3 the last two give
// LOG(x, 3) and LOG(3, x); swapping them would still parse but change the result.
GenStatus Generator::visit_Log(const LogFunc& l) {
  // A LOG without base is the common logarithm; where LOG(x) reads as the natural one, the call
  // that says base 10 keeps its value.
  if (!l.base) {
    const bool ln_reader = parser_features(config_->dialect).log_one_argument_is_ln;
    return generator::named_call(*this, ln_reader ? "LOG10" : "LOG", l.this_);
  }
  const LogForm form = forms_of(*this).log_form;
  // Only the literal bases 10 and 2 have a short name: LOG(2, x) becomes LOG2(x). Another base,
  // say 3, falls through both tests and, as the form is not ValueFirst, ends as LOG(3, x).
  if (form == LogForm::ShortNames) {
    if (generator::is_number_text(*l.base, "10")) return generator::named_call(*this, "LOG10", l.this_);
    if (generator::is_number_text(*l.base, "2")) return generator::named_call(*this, "LOG2", l.this_);
  }
  if (form == LogForm::ValueFirst) return generator::named_call(*this, "LOG", l.this_, l.base);
  return generator::named_call(*this, "LOG", l.base, l.this_);
}

// The name comes from the forms table and serves both layouts: an ordinary call with the optional
// decimals second, or `CEIL(x TO unit)`, which has a keyword between its arguments and so cannot
// go through keyword_call.
GenStatus Generator::visit_Ceil(const CeilFunc& c) {
  const std::string_view name = forms_of(*this).ceil;
  if (!c.to) return keyword_call(*this, name, c.this_, c.decimals);
  kw(name);
  output += '(';
  QL_GEN_TRY(generate_subexpression(c.this_));
  sp_kw_sp("TO");
  QL_GEN_TRY(generate_subexpression(*c.to));
  output += ')';
  return {};
}

// Same two layouts as visit_Ceil, but the name is fixed; a change to the TO layout has to be made
// in both methods.
GenStatus Generator::visit_Floor(const FloorFunc& f) {
  if (!f.to) return keyword_call(*this, "FLOOR", f.this_, f.scale);
  kw("FLOOR");
  output += '(';
  QL_GEN_TRY(generate_subexpression(f.this_));
  sp_kw_sp("TO");
  QL_GEN_TRY(generate_subexpression(*f.to));
  output += ')';
  return {};
}

GenStatus Generator::visit_Round(const RoundFunc& r) { return keyword_call(*this, "ROUND", r.this_, r.decimals); }

GenStatus Generator::visit_Power(const BinaryFunc& p) {
  // Targets without the operator get a call, laid out by the same writer that visit_ModFunc and
  // visit_BinaryFunction use.
  if (!forms_of(*this).power_operator) return generate_function_form(forms_of(*this).power, p.this_, p.expression);
  // ** binds tighter than the products and below the signs; which way a chain of them groups is
  // left unsaid, so a power under a power is bracketed too.
  auto operand = [&](const Expression& e) -> GenStatus {
    // Primary and prefix operands stay bare and looser ones are bracketed: a sum raised to 2 is
    // written (a + b) ** 2. Aliases and powers are tested by kind, so they get brackets whatever
    // their binding is.
    const Binding b = binding_of(e);
    if (e.is(Kind::Alias) || e.is(Kind::Power) || (b != Binding::Primary && b != Binding::Prefix))
      return parens([&] { return generate_subexpression(e); });
    return generate_subexpression(e);
  };
  QL_GEN_TRY(operand(p.this_));
  output += " ** ";
  return operand(p.expression);
}

GenStatus Generator::visit_ModFunc(const BinaryFunc& m) {
  // The call separates its arguments with a comma and needs no brackets; only the operator form
  // below has to consider how its operands bind.
  if (!forms_of(*this).mod_operator) return generate_function_form("MOD", m.this_, m.expression);
  // The operator binds as * and / do and chains to the left: MOD(a, b * 2) is a % (b * 2).
  QL_GEN_TRY(write_bound_operand(Kind::Mod, m.this_, false));
  output += ' ';
  output += forms_of(*this).mod_operator_symbol;
  output += ' ';
  // The last argument tells the right operand from the left one. Grouping matters on the right: 7
  // % (5 % 3) is 7 % 2 = 1, while 7 % 5 % 3 is 2 % 3 = 2.
  return write_bound_operand(Kind::Mod, m.expression, true);
}

GenStatus Generator::visit_SafeAdd(const SafeAdd& s) {
  return keyword_call(*this, forms_of(*this).safe_add, s.this_, s.expression);
}
GenStatus Generator::visit_Getbit(const Getbit& g) { return keyword_call(*this, "GETBIT", g.this_, g.expression); }

// Bounds are looked at first, and either one alone is enough to choose RANDOM(lower, upper)
// without consulting the dialect's form. Otherwise the form decides: a seed of 42 gives
// RANDOM(42), RANDOM() or RAND(42).
GenStatus Generator::visit_Rand(const Rand& r) {
  if (r.lower || r.upper) return keyword_call(*this, "RANDOM", r.lower, r.upper);
  switch (forms_of(*this).rand_form) {
    case RandForm::Random: return keyword_call(*this, "RANDOM", r.seed);
    case RandForm::RandomUnseeded: return keyword_call(*this, "RANDOM");
    // Leaves the switch for the RAND call below, which also serves as the method's final return.
    case RandForm::Rand: break;
  }
  return keyword_call(*this, "RAND", r.seed);
}

GenStatus Generator::visit_Randn(const Randn& r) { return keyword_call(*this, "RANDN", r.this_); }
GenStatus Generator::visit_Randstr(const Randstr& r) { return keyword_call(*this, "RANDSTR", r.this_, r.generator); }
GenStatus Generator::visit_Uniform(const Uniform& u) {
  return keyword_call(*this, "UNIFORM", u.this_, u.expression, u.gen, u.seed);
}
GenStatus Generator::visit_Zipf(const Zipf& z) { return keyword_call(*this, "ZIPF", z.this_, z.elementcount, z.gen); }
GenStatus Generator::visit_Normal(const Normal& n) { return keyword_call(*this, "NORMAL", n.this_, n.stddev, n.gen); }

// Written piece by piece because keywords stand between the arguments: RANGE_N(x BETWEEN a, b EACH
// i). The bounds are one comma list after BETWEEN, and EACH follows inside the same brackets.
GenStatus Generator::visit_RangeN(const RangeN& r) {
  kw("RANGE_N");
  output += '(';
  QL_GEN_TRY(generate_subexpression(r.this_));
  sp_kw_sp("BETWEEN");
  QL_GEN_TRY(expressions(r.expressions));
  QL_GEN_TRY(sp_kw_value("EACH", r.each));
  output += ')';
  return {};
}

}  // namespace vernatic

namespace vernatic {

using generator::StringArg;

// ---- safe arithmetic and other numeric calls

GenStatus Generator::visit_SafeDivide(const SafeDivide& s) {
  // This name is the same for every dialect, whereas the safe add, multiply and subtract calls
  // take theirs from the forms table.
  return keyword_call(*this, "SAFE_DIVIDE", s.this_, s.expression);
}
GenStatus Generator::visit_SafeMultiply(const SafeMultiply& s) {
  return keyword_call(*this, forms_of(*this).safe_multiply, s.this_, s.expression);
}
GenStatus Generator::visit_SafeSubtract(const SafeSubtract& s) {
  return keyword_call(*this, forms_of(*this).safe_subtract, s.this_, s.expression);
}
GenStatus Generator::visit_TruncFunc(const TruncateFunc& t) {
  return keyword_call(*this, "TRUNCATE", t.this_, t.decimals);
}
GenStatus Generator::visit_WidthBucket(const WidthBucket& w) {
  return keyword_call(*this, "WIDTH_BUCKET", w.this_, w.min_value, w.max_value, w.num_buckets);
}
GenStatus Generator::visit_RangeBucket(const RangeBucket& r) {
  return keyword_call(*this, "RANGE_BUCKET", r.this_, r.expression);
}
GenStatus Generator::visit_ToDecfloat(const ToDecfloat& t) {
  return keyword_call(*this, "TO_DECFLOAT", t.this_, StringArg{t.format});
}
GenStatus Generator::visit_TryToDecfloat(const TryToDecfloat& t) {
  return keyword_call(*this, "TRY_TO_DECFLOAT", t.this_, StringArg{t.format});
}
// The node is written under the name FORMAT, with the value first, then the format, then the
// culture. The format is wrapped in StringArg, as in the two DECFLOAT calls above; the culture is
// passed as it is.
GenStatus Generator::visit_NumberToStr(const NumberToStr& n) {
  return keyword_call(*this, "FORMAT", n.this_, StringArg{n.format}, n.culture);
}
GenStatus Generator::visit_EqualNull(const EqualNull& e) {
  return keyword_call(*this, "EQUAL_NULL", e.this_, e.expression);
}
GenStatus Generator::visit_JarowinklerSimilarity(const JarowinklerSimilarity& j) {
  return keyword_call(*this, "JAROWINKLER_SIMILARITY", j.this_, j.expression);
}

// Writes the tail of an overflow clause, such as TRUNCATE '...' WITH COUNT; the words ON OVERFLOW
// are not written here. One of the two COUNT phrases is always spelled out, so the result does not
// lean on a default of the target.
GenStatus Generator::visit_OverflowTruncateBehavior(const OverflowTruncateBehavior& o) {
  kw("TRUNCATE");
  QL_GEN_TRY(sp_value(o.this_));
  sp_kw(o.with_count ? "WITH COUNT" : "WITHOUT COUNT");
  return {};
}

}  // namespace vernatic
