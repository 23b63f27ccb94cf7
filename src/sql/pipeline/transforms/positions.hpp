// A substring search from a start, for the targets whose own search has none.
#pragma once

#include <optional>
#include <utility>

#include "sql/pipeline/kit/xform_builders.hpp"

namespace vernatic::xform {

// POSITION(substring IN string) (or STRPOS(string, substring)) from a start: where the target
// has no start, the search runs on the rest of the string and its answer is moved back, 0 (not
// found) staying 0.
inline Expression position_from(Expression substring, Expression string, std::optional<Expression> start,
                                bool strpos_call = false) {
  auto found = [&](Expression s) {
    if (strpos_call) return call("STRPOS", args_of(std::move(s), substring.clone()));
    PositionFunc q;
    q.substring = substring.clone();
    q.string = std::move(s);
    return Expression::make<Kind::Position>(std::move(q));
  };
  if (!start) return found(std::move(string));
  Expression test = found(call("SUBSTRING", args_of(string.clone(), start->clone())));
  Expression at = found(call("SUBSTRING", args_of(std::move(string), start->clone())));
  Expression moved = binary<Kind::Sub>(binary<Kind::Add>(std::move(at), paren_if_arithmetic(std::move(*start))), int_lit(1));
  return case_node(std::nullopt, when_of(binary<Kind::Eq>(std::move(test), int_lit(0)), int_lit(0)), std::move(moved));
}

// A POSITION or STRPOS node with a start (and no occurrence) in the form above, for targets whose
// writer has no start; nullopt for any other node.
inline std::optional<Expression> position_node_from_start(Expression& node, bool strpos_call = false) {
  if (PositionFunc* p = node.get_if<Kind::Position>(); p && p->start)
    return position_from(std::move(p->substring), std::move(p->string), std::move(p->start), strpos_call);
  if (StrPosition* sp = node.get_if<Kind::StrPosition>(); sp && sp->position && !sp->occurrence && sp->substr)
    return position_from(std::move(*sp->substr), std::move(sp->this_), std::move(sp->position), strpos_call);
  return std::nullopt;
}

}  // namespace vernatic::xform
