#include "engine/equivalence/sql_text.hpp"

#include "engine/equivalence/compare.hpp"
#include "engine/planner/plan/plan.hpp"

namespace quorlane::equivalence {

using namespace planner;

namespace {

// SQL spellings of the planner's type kinds; a kind not listed keeps the planner's name.
struct TypeSpelling {
  TypeKind kind;
  std::string_view sql;
};
constexpr TypeSpelling kTypeSpellings[] = {
    {TypeKind::Boolean, "BOOLEAN"},  {TypeKind::Int8, "TINYINT"},    {TypeKind::Int16, "SMALLINT"},
    {TypeKind::Int32, "INTEGER"},    {TypeKind::Int64, "BIGINT"},    {TypeKind::UInt8, "UTINYINT"},
    {TypeKind::UInt16, "USMALLINT"}, {TypeKind::UInt32, "UINTEGER"}, {TypeKind::UInt64, "UBIGINT"},
    {TypeKind::Float32, "REAL"},     {TypeKind::Float64, "DOUBLE PRECISION"},
    {TypeKind::Utf8, "VARCHAR"},     {TypeKind::Binary, "BYTEA"},    {TypeKind::Date32, "DATE"},
    {TypeKind::Time64, "TIME"},      {TypeKind::Timestamp, "TIMESTAMP"}, {TypeKind::Interval, "INTERVAL"},
    {TypeKind::Null, "NULL"},
};

std::string quoted(std::string_view s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

std::string literal_sql(const ScalarValue& v) {
  if (v.is_null()) return v.data_type().kind() == TypeKind::Null ? "NULL" : "CAST(NULL AS " + sql_type(v.data_type()) + ")";
  switch (v.data_type().kind()) {
    case TypeKind::Utf8:
      return quoted(v.value_text());
    case TypeKind::Boolean:
      return v.value_text() == "true" ? "TRUE" : "FALSE";
    case TypeKind::Date32:
      return "DATE " + quoted(v.value_text());
    case TypeKind::Timestamp:
      return "TIMESTAMP " + quoted(v.value_text());
    case TypeKind::Time64:
      return "TIME " + quoted(v.value_text());
    case TypeKind::Interval:
      return "INTERVAL " + quoted(v.value_text());
    case TypeKind::Binary:
      return v.display();
    default:
      return v.value_text();
  }
}

ExprPtr as_text(std::string t) { return col(std::move(t)); }

}  // namespace

std::string sql_type(const DataType& t) {
  if (t.kind() == TypeKind::Decimal128)
    return "DECIMAL(" + std::to_string(t.precision()) + ", " + std::to_string(t.scale()) + ")";
  for (const auto& s : kTypeSpellings)
    if (s.kind == t.kind()) return std::string(s.sql);
  return t.debug();
}

std::string from_list(const LogicalPlan& plan) {
  std::string out;
  walk_plan(plan, [&](const LogicalPlan& p) {
    if (p.is<plan::SubqueryAlias>() && p.inputs()[0]->is<plan::TableScan>()) return;
    const auto* scan = p.as<plan::TableScan>();
    if (!scan) return;
    if (!out.empty()) out += ", ";
    out += scan->table_name.to_string();
  });
  return out;
}

// The planner's display is SQL but for literals, types, lists and subqueries: those nodes are
// replaced bottom-up by their SQL text (as a column of that name, which displays as it stands).
std::string sql_text(const ExprPtr& e) {
  if (!e) return "";
  auto r = transform_up(e, [](const ExprPtr& n) -> planner::Result<ExprPtr> {
    if (const auto* l = n->as<Literal>()) return as_text(literal_sql(l->value));
    if (const auto* c = n->as<Cast>()) return as_text("CAST(" + display(*c->expr) + " AS " + sql_type(c->type) + ")");
    if (const auto* c = n->as<TryCast>())
      return as_text("TRY_CAST(" + display(*c->expr) + " AS " + sql_type(c->type) + ")");
    if (const auto* o = n->as<OuterReferenceColumn>()) return make_expr(o->column);
    if (const auto* in = n->as<InList>()) {
      std::string t = display(*in->expr) + (in->negated ? " NOT IN (" : " IN (");
      for (std::size_t i = 0; i < in->list.size(); ++i) t += (i ? ", " : "") + display(*in->list[i]);
      return as_text(t + ")");
    }
    if (const auto* x = n->as<Exists>())
      return as_text(std::string(x->negated ? "NOT EXISTS" : "EXISTS") + " (SELECT ... FROM " +
                     from_list(*x->subquery.plan) + ")");
    if (const auto* x = n->as<InSubquery>())
      return as_text(display(*x->expr) +
                     (x->is_in() ? (x->negated ? " NOT IN" : " IN")
                                 : " " + std::string(operator_text(x->op)) + (x->all ? " ALL" : " ANY")) +
                     " (SELECT ... FROM " +
                     from_list(*x->subquery.plan) + ")");
    if (const auto* x = n->as<ScalarSubquery>())
      return as_text("(SELECT ... FROM " + from_list(*x->subquery.plan) + ")");
    return n;
  });
  return r ? display(**r) : display(*e);
}

}  // namespace quorlane::equivalence
