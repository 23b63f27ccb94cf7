/*
 * Maps a node to a lower-case name and pointers to its operands, trying dedicated node kinds
 * before the generic function node. The result owns no expressions: its arguments point into the
 * node, which must outlive it and stay unmodified.
 */
#include "sql/pipeline/kit/typed_calls.hpp"

#include <utility>

namespace vernatic::normalise {

std::optional<TypedCall> typed_call(const Expression& e) {
  static constexpr std::pair<Kind, std::string_view> kNamed[] = {
      {Kind::Abs, "abs"}, {Kind::Sign, "sign"}, {Kind::Sqrt, "sqrt"}, {Kind::Exp, "exp"}, {Kind::Ln, "ln"}};
  for (const auto& [kind, name] : kNamed)
    if (e.is(kind)) return TypedCall{name, {&e.get_as<UnaryFunc>()->this_}};
  // The one-argument forms: the table types those.
  if (const FloorFunc* f = e.get_if<Kind::Floor>(); f && !f->scale && !f->to) return TypedCall{"floor", {&f->this_}};
  // With decimals or a TO part the node matches no later test either, so it ends as nothing.
  if (const CeilFunc* f = e.get_if<Kind::Ceil>(); f && !f->decimals && !f->to) return TypedCall{"ceil", {&f->this_}};
  if (const RoundFunc* f = e.get_if<Kind::Round>(); f && !f->decimals) return TypedCall{"round", {&f->this_}};
  if (const BinaryFunc* f = e.get_if<Kind::ModFunc>()) return TypedCall{"mod", {&f->this_, &f->expression}};
  if (const BinaryFunc* f = e.get_if<Kind::Power>()) return TypedCall{"power", {&f->this_, &f->expression}};
  for (const auto& [kind, name] : {std::pair{Kind::Greatest, std::string_view("greatest")},
                                   std::pair{Kind::Least, std::string_view("least")}}) {
    if (!e.is(kind)) continue;
    TypedCall call{name, {}};
    for (const Expression& arg : e.get_as<VarArgFunc>()->expressions) call.args.push_back(&arg);
    return call;
  }
  // A generic call keeps its name as the node spells it, with no case folding; one without
  // arguments gives nothing.
  if (const Function* f = e.get_if<Kind::Function>(); f && !f->args.empty()) {
    TypedCall call{f->name, {}};
    for (const Expression& arg : f->args) call.args.push_back(&arg);
    return call;
  }
  return std::nullopt;
}

}  // namespace vernatic::normalise
