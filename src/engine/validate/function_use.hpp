// How a query uses the functions it calls: like an aggregate or like a scalar. The validator
// registers a stub of the matching kind for every function the planner does not know, so a
// wrong guess refuses a valid query.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "engine/gsp/ast.hpp"

namespace quorlane::validate {

struct FunctionUseContext {
  std::set<std::string> grouping_names;  // lower-cased column names the SELECT groups by
  bool aggregating = false;              // HAVING, or a non-empty grouping
  std::set<std::string>* aggregate;      // shared by every walk over one statement
  std::set<std::string>* scalar;
  std::set<const gsp::Expr*>* judged = nullptr;  // every call judged, when asked
};

// A column reference's last part, lower-cased; other expressions add nothing.
void collect_column_name(const gsp::Expr& e, std::vector<std::string>& names);

// A call with OVER aggregates; in an aggregating SELECT so does a call with no column argument
// or with one outside the grouping; every other call is scalar. Other expressions are ignored.
void classify_function_use(const gsp::Expr& e, FunctionUseContext& context);

// Both hooks over one expression, its nested queries left out: they are judged on their own.
std::vector<std::string> column_names(const gsp::Expr& e);
void classify_function_uses(const gsp::Expr& e, FunctionUseContext& context);

}  // namespace quorlane::validate
