// The rewrite walk's rows in the notation of the walks fixtures: the slots in order, each with
// "!how" unless it is walked plainly, "!wrap(Kind)" for a wrapped slot.
#pragma once

#include <string>

#include "sql/ast/ast.hpp"
#include "sql/ast/rewrite_children.hpp"

namespace vernatic::rewrite_text {

inline const char* how_name(ChildRewrite how) {
  switch (how) {
    case ChildRewrite::Walk: return "walk";
    case ChildRewrite::Wrap: return "wrap";
    case ChildRewrite::Expressions: return "expressions";
    case ChildRewrite::Ctes: return "ctes";
    case ChildRewrite::Assignments: return "assignments";
    case ChildRewrite::KeyValues: return "key_values";
    case ChildRewrite::ConditionResults: return "condition_results";
    case ChildRewrite::LateralViews: return "lateral_views";
    case ChildRewrite::OrderLenient: return "order_lenient";
    case ChildRewrite::OrderStrict: return "order_strict";
  }
  return "?";
}

inline std::string row_text(Kind k) {
  std::string out;
  for (const RewriteSlot& s : rewrite_row(k)) {
    if (!out.empty()) out += ' ';
    out += s.slot;
    if (s.how == ChildRewrite::Wrap) {
      out += std::string("!wrap(") + kind_name(s.wrap) + ")";
    } else if (s.how != ChildRewrite::Walk) {
      out += std::string("!") + how_name(s.how);
    }
  }
  return out;
}

}  // namespace vernatic::rewrite_text
