// How tightly each operator form binds, and the brackets an operand takes so that every target
// reads the tree as it stands. A rewrite may build an operator around any operand (a comparison
// compared with TRUE, a sum negated, a concatenation tested with IS NULL); the parser's trees keep
// brackets where their dialect needed them, so the writer adds them only where some dialect would
// group the text otherwise.
//
// One table serves every target: where dialects disagree (comparisons chain left to right in some
// and not at all in others, IS binds below = in some and beside it in others, NOT above or below
// the comparisons), it takes the reading that needs the brackets, so that the text means the tree
// in all of them. Where || binds is the target's own fact (needs_concat_brackets).
#include <array>

#include "sql/dialects/parser_features.hpp"
#include "sql/generator/function_call.hpp"
#include "sql/generator/internal.hpp"

namespace vernatic {

namespace {

using B = Binding;

struct BindingRow {
  Kind kind;
  Binding binding;
};

// Every operator kind the writer spells as an operator; every other kind reads as one primary.
constexpr BindingRow kBindings[] = {
    {Kind::Or, B::Or},
    {Kind::Xor, B::Xor},
    {Kind::And, B::And},
    {Kind::Not, B::Not},
    {Kind::Eq, B::Predicate},
    {Kind::Neq, B::Predicate},
    {Kind::Lt, B::Predicate},
    {Kind::Lte, B::Predicate},
    {Kind::Gt, B::Predicate},
    {Kind::Gte, B::Predicate},
    {Kind::NullSafeEq, B::Predicate},
    {Kind::NullSafeNeq, B::Predicate},
    {Kind::Like, B::Predicate},
    {Kind::ILike, B::Predicate},
    {Kind::SimilarTo, B::Predicate},
    {Kind::Glob, B::Predicate},
    {Kind::Match, B::Predicate},
    {Kind::RegexpLike, B::Predicate},
    {Kind::In, B::Predicate},
    {Kind::Between, B::Predicate},
    {Kind::IsNull, B::Predicate},
    {Kind::IsTrue, B::Predicate},
    {Kind::IsFalse, B::Predicate},
    {Kind::IsJson, B::Predicate},
    {Kind::Is, B::Predicate},
    {Kind::MemberOf, B::Predicate},
    {Kind::Any, B::Predicate},
    {Kind::All, B::Predicate},
    {Kind::Overlaps, B::Predicate},
    {Kind::Adjacent, B::Other},
    {Kind::TsMatch, B::Other},
    {Kind::ArrayContainsAll, B::Other},
    {Kind::ArrayContainedBy, B::Other},
    {Kind::ArrayOverlaps, B::Other},
    {Kind::JSONBContainsAllTopKeys, B::Other},
    {Kind::JSONBContainsAnyTopKeys, B::Other},
    {Kind::JSONBDeleteAtPath, B::Other},
    {Kind::JSONBContains, B::Other},
    {Kind::ExtendsLeft, B::Other},
    {Kind::ExtendsRight, B::Other},
    {Kind::BitwiseOr, B::BitOr},
    {Kind::BitwiseXor, B::BitXor},
    {Kind::BitwiseAnd, B::BitAnd},
    {Kind::BitwiseLeftShift, B::Shift},
    {Kind::BitwiseRightShift, B::Shift},
    {Kind::Add, B::Additive},
    {Kind::Sub, B::Additive},
    {Kind::Mul, B::Multiplicative},
    {Kind::Div, B::Multiplicative},
    {Kind::Mod, B::Multiplicative},
    {Kind::IntDiv, B::Multiplicative},
    {Kind::Concat, B::Concat},
    {Kind::DPipe, B::Concat},
    {Kind::Neg, B::Prefix},
    {Kind::BitwiseNot, B::Prefix},
};

constexpr std::array<Binding, kKindCount + 1> make_binding_index() {
  std::array<Binding, kKindCount + 1> t{};
  for (Binding& b : t) b = B::Primary;
  for (const BindingRow& row : kBindings) t[static_cast<std::size_t>(row.kind)] = row.binding;
  return t;
}
constexpr auto kBindingIndex = make_binding_index();

}  // namespace

// An extraction the writer spells with an arrow binds as the operators between the sums and the
// comparisons do.
bool Generator::arrow_written(const Expression& e) const {
  const JsonExtractFunc* j = e.get_if<Kind::JsonExtract>();
  if (!j) j = e.get_if<Kind::JsonExtractScalar>();
  if (!j) return false;
  const FunctionForms& ff = generator::forms_of(*this);
  return (j->arrow_syntax && ff.json_arrow_operators) || (j->hash_arrow_syntax && ff.json_hash_arrow_operator);
}

Binding Generator::binding_of(const Expression& e) const {
  const Binding b = kBindingIndex[static_cast<std::size_t>(e.kind())];
  switch (b) {
    case B::Primary:
      // MOD written as the target's remainder operator binds as the products do.
      if (e.is(Kind::ModFunc) && generator::forms_of(*this).mod_operator) return B::Multiplicative;
      return arrow_written(e) ? B::Arrow : B::Primary;
    case B::Concat: return binding_as_parent(e.kind());
    case B::BitXor:
    case B::BitAnd:
    case B::BitOr: return binding_as_parent(e.kind());
    case B::Multiplicative:
      return e.is(Kind::IntDiv) && (facts_->int_div_form == IntDivForm::DivCall ||
                                    facts_->int_div_form == IntDivForm::TruncatedQuotient)
                 ? B::Primary
                 : b;
    case B::Predicate: {
      // NOT written in front (NOT a IN (...)) takes the whole predicate in.
      bool negated = false;
      if (const In* x = e.get_if<Kind::In>()) negated = x->not_;
      if (const Between* x = e.get_if<Kind::Between>()) negated = x->not_;
      return negated && facts_->predicate_not_prefix ? B::Not : b;
    }
    default: return b;
  }
}

bool Generator::needs_operand_brackets(Binding parent, const Expression& operand, bool right) const {
  const Binding b = binding_of(operand);
  if (b == B::Primary) return false;
  // Where -> binds looser than everything, it stays bare only at the head of a chain of arrows.
  if (b == B::Arrow && operand.is(Kind::JsonExtract) && generator::forms_of(*this).json_arrow_binds_loosest &&
      parent != B::Primary && !(parent == B::Arrow && !right))
    return true;
  switch (parent) {
    case B::Primary: return false;
    case B::Or:
    case B::Xor:
    case B::And:
    case B::Not: return b < parent;
    // The comparisons and predicates never take one another bare: some dialects refuse
    // a > b = c, others read a = b IS NULL or NOT a = b otherwise.
    case B::Predicate: return b <= B::Predicate;
    // The operators between the sums and the comparisons (||, the arrows and the containment
    // operators where they are one level) chain to the left.
    case B::Other:
    case B::Concat:
      if (b <= B::Predicate) return true;
      // a || (b || c) is a || b || c.
      if (parent == B::Concat && b == B::Concat) return false;
      return (b == B::Other || b == B::Arrow || b == B::Concat) && right;
    case B::Arrow: return !(b == B::Arrow && !right);
    // An XOR bound as tightly as a sign is still a sign's operand: -(v ^ 2) is not -v ^ 2 (a sign's
    // operand is written as a right one; a ^ b ^ c stays bare on the left).
    case B::Prefix: return b != B::Prefix || (right && operand.is(Kind::BitwiseXor));
    default: break;
  }
  // The sums, products and bitwise operators: everything looser than a sum is bracketed (an
  // arrow too: PostgreSQL reads j ->> 'k' + 1 as j ->> ('k' + 1)); they chain to the left
  // within one level. Where || stands against them is the target's fact.
  if (b <= B::Arrow) return true;
  // Where ~ takes the sums after it in, ~a + b would read as ~(a + b).
  if (b == B::Prefix && operand.is(Kind::BitwiseNot) && parent >= B::Additive && parent != B::Concat &&
      parser_features(config_->dialect).tilde_takes_sums)
    return true;
  if (b == B::Concat || b == B::Prefix) return false;
  // Where the bitwise operators are one level, a bitwise right operand is bracketed whatever its own.
  const auto bitwise = [](Binding x) { return x == B::BitOr || x == B::BitXor || x == B::BitAnd || x == B::Shift; };
  if (right && bitwise(parent) && bitwise(b) && parser_features(config_->dialect).bitwise_one_level) return true;
  return b < parent || (b == parent && right);
}

Binding Generator::binding_as_parent(Kind parent) const {
  const Binding b = kBindingIndex[static_cast<std::size_t>(parent)];
  // Where & ^ | stand beside + and -, they chain with the sums to the left.
  if ((b == B::BitAnd || b == B::BitOr || (b == B::BitXor && facts_->bitwise_xor_operator == "^")) &&
      parser_features(config_->dialect).bitwise_with_sums)
    return B::Additive;
  // Where ^ binds next to the signs, the XOR takes only signed operands bare.
  if (b == B::BitXor) return parser_features(config_->dialect).xor_binds_tightest && facts_->bitwise_xor_operator == "^" ? B::Prefix : b;
  if (b != B::Concat) return b;
  switch (facts_->dpipe_form) {
    case ConcatForm::ConcatCall: return B::Primary;
    case ConcatForm::PlusOperator: return B::Additive;
    case ConcatForm::OrKeyword: return B::Or;
    case ConcatForm::Pipes: break;
  }
  return B::Concat;
}

bool Generator::needs_operand_brackets(Kind parent, const Expression& operand, bool right) const {
  return needs_operand_brackets(binding_as_parent(parent), operand, right);
}

GenStatus Generator::write_bound_operand(Binding parent, const Expression& operand, bool right) {
  if (operand.is(Kind::Alias) || needs_operand_brackets(parent, operand, right))
    return parens([&] { return generate_subexpression(operand); });
  return generate_subexpression(operand);
}

GenStatus Generator::write_bound_operand(Kind parent, const Expression& operand, bool right) {
  return write_bound_operand(binding_as_parent(parent), operand, right);
}

}  // namespace vernatic
