#include "engine/equivalence/aggregate_filters.hpp"

#include <algorithm>
#include <array>

#include "base/ascii.hpp"
#include "engine/front/front.hpp"
#include "engine/gsp/dialect.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/gsp/walk.hpp"
#include "engine/text/function_classes.hpp"

namespace quorlane::equivalence {

namespace {

using namespace gsp;

// Aggregates whose value is that of their input's values other than NULL: a row the FILTER
// drops and a row whose argument is NULL count alike (the filter column of the function classes).
bool skips_nulls(const FunctionCall& call) {
  return call.name.parts.size() == 1 && text::aggregates_for(text::AggregateReader::Filter, call.name.parts[0].value);
}

Expr number_one() {
  Value v;
  v.kind = ValueKind::Number;
  v.text = "1";
  return Expr(std::move(v));
}

// CASE WHEN p THEN x END for the one argument x (or 1 for *), in place; false when the call
// has another shape.
bool rewrite(FunctionCall& call) {
  if (!skips_nulls(call) || !call.within_group.empty() || call.parameters.kind != FunctionArguments::Kind::None ||
      call.args.kind != FunctionArguments::Kind::List)
    return false;
  FunctionArgList& list = call.args.list;
  if (list.args.size() != 1 || !list.clauses.empty() || list.args[0].kind != FunctionArg::Kind::Unnamed) return false;
  FunctionArgExpr& arg = list.args[0].arg;
  const bool star = arg.kind == FunctionArgExpr::Kind::Wildcard;
  if (star && base::ascii_lower(call.name.parts[0].value) != "count") return false;
  if (!star && (arg.kind != FunctionArgExpr::Kind::Expr || !arg.expr)) return false;
  if (star && list.duplicate == DuplicateTreatment::Distinct) return false;
  Case c;
  c.whens.push_back(CaseWhen{Own<Expr>(Expr(Nested{Own<Expr>(call.filter.take())})),
                             star ? Own<Expr>(number_one()) : Own<Expr>(arg.expr.take())});
  arg.kind = FunctionArgExpr::Kind::Expr;
  arg.expr = Own<Expr>(Expr(std::move(c)));
  call.filter = Own<Expr>();
  return true;
}

class Rewriter final : public MutVisitor {
 public:
  bool changed = false;
  WalkControl expression(Expr& e) override {
    if (auto* f = e.as<FunctionCall>(); f && f->filter && rewrite(*f)) changed = true;
    return WalkControl::Continue;
  }
};

}  // namespace

std::optional<std::string> filters_as_cases(front::Front& input, SqlDialect dialect) {
  const std::string_view sql = input.sql();
  if (sql.find_first_of("fF") == std::string_view::npos) return std::nullopt;
  auto statements = input.read_to_change(sql, dialect_for_equivalence(dialect));
  if (!statements || statements->size() != 1) return std::nullopt;
  Rewriter r;
  for (Statement& s : *statements) walk(s, r);
  if (!r.changed) return std::nullopt;
  return to_sql(*statements);
}

}  // namespace quorlane::equivalence
