#include "engine/validate/function_use.hpp"

#include "base/unicode.hpp"
#include "engine/gsp/walk.hpp"

namespace quorlane::validate {

namespace {

// Nested queries and derived tables have their own SELECTs and their own grouping.
template <class Hook>
class ExprOnly final : public gsp::Visitor {
 public:
  explicit ExprOnly(Hook hook) : hook_(std::move(hook)) {}
  gsp::WalkControl expression(const gsp::Expr& e) override {
    hook_(e);
    return gsp::WalkControl::Continue;
  }
  gsp::WalkControl table_factor(const gsp::TableFactor&) override { return gsp::WalkControl::SkipChildren; }
  gsp::WalkControl enter_query(const gsp::Query&) override { return gsp::WalkControl::SkipChildren; }

 private:
  Hook hook_;
};

template <class Hook>
void walk_expr(const gsp::Expr& e, Hook hook) {
  ExprOnly<Hook> v(std::move(hook));
  gsp::walk(e, v);
}

}  // namespace

void collect_column_name(const gsp::Expr& e, std::vector<std::string>& names) {
  if (const auto* id = e.as<gsp::Identifier>()) {
    names.push_back(base::to_lower_full(id->ident.value));
  } else if (const auto* c = e.as<gsp::CompoundIdentifier>()) {
    if (!c->parts.empty()) names.push_back(base::to_lower_full(c->parts.back().value));
  }
}

std::vector<std::string> column_names(const gsp::Expr& e) {
  std::vector<std::string> names;
  walk_expr(e, [&](const gsp::Expr& x) { collect_column_name(x, names); });
  return names;
}

void classify_function_use(const gsp::Expr& e, FunctionUseContext& context) {
  // A parenthesised row standing as a value is the ROW(...) call where the dialect reads it so.
  if (e.kind() == gsp::ExprKind::Tuple) context.scalar->insert("row");
  const auto* call = e.as<gsp::FunctionCall>();
  if (!call || call->name.parts.empty()) return;
  // The last part unquoted: the planner looks a quoted name up by its value, and a quoted
  // part may itself hold a dot.
  std::string name = base::to_lower_full(call->name.parts.back().value);
  if (context.judged) context.judged->insert(&e);
  if (call->over) {
    context.aggregate->insert(std::move(name));
    return;
  }
  // Only grouping can make a call an aggregate, so only then are its columns read; a call
  // written without parentheses (USER, CURRENT_DATE) is a value, never an aggregate.
  if (!context.aggregating || call->args.kind == gsp::FunctionArguments::Kind::None) {
    context.scalar->insert(std::move(name));
    return;
  }
  std::vector<std::string> columns;
  if (call->args.kind == gsp::FunctionArguments::Kind::List)
    for (const gsp::FunctionArg& a : call->args.list.args)
      if (a.kind == gsp::FunctionArg::Kind::Unnamed && a.arg.kind == gsp::FunctionArgExpr::Kind::Expr && a.arg.expr)
        walk_expr(*a.arg.expr, [&](const gsp::Expr& x) { collect_column_name(x, columns); });
  bool outside = columns.empty();
  for (const std::string& c : columns) outside = outside || !context.grouping_names.count(c);
  (outside ? context.aggregate : context.scalar)->insert(std::move(name));
}

void classify_function_uses(const gsp::Expr& e, FunctionUseContext& context) {
  walk_expr(e, [&](const gsp::Expr& x) { classify_function_use(x, context); });
}

}  // namespace quorlane::validate
