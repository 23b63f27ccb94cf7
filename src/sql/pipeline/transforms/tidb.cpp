// The TiDB per-node transform.
#include <optional>
#include <string>
#include <utility>

#include "sql/pipeline/kit/lowerings.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/transforms/mysql.hpp"
#include "sql/pipeline/transforms/tidb.hpp"

namespace vernatic::tidb {
namespace {

using namespace xform;


// TiDB reads GROUP_CONCAT(a, b) as the concatenation of a and b, as MySQL does, so a
// separator goes in its SEPARATOR clause.
Expression group_concat(std::vector<Expression> args) {
  // Only the two-argument form has a separator to lift out: STRING_AGG(x, ';') becomes x with
  // separator ';'. Any other count stays a plain call with its arguments as given.
  if (args.size() != 2) return call("GROUP_CONCAT", std::move(args));
  GroupConcatFunc g;
  g.this_ = std::move(args[0]);
  g.separator = std::move(args[1]);
  return Expression::make<Kind::GroupConcat>(std::move(g));
}

// Rules match an upper-cased copy of the name, so a call that meets none keeps its own spelling. A
// rule that moves the arguments out must return at once, or the last return would hand on emptied
// ones.
Expression transform_function(Function f) {
  const std::string name = upper(f.name);
  const std::size_t n = f.args.size();
  auto& a = f.args;
  auto renamed = [&](std::string_view to) { return call(to, std::move(a)); };
  // The count matters: MySQL's ISNULL(x) with one argument is a NULL test, not a fallback value.
  if ((name == "NVL" || name == "ISNULL") && n == 2) return renamed("IFNULL");
  if (name == "NOW" || name == "GETDATE") return Expression::make<Kind::CurrentTimestamp>();
  if (name == "LEN" && n == 1) return renamed("LENGTH");
  if (name == "STRPOS" && n >= 2) return renamed("INSTR");
  // Both names take the sought text first, then the text and an optional start, so the order
  // stands.
  if (name == "CHARINDEX" && (n == 2 || n == 3)) return renamed("LOCATE");
  if ((name == "LISTAGG" || name == "STRING_AGG") && n >= 1) return group_concat(std::move(a));
  if (name == "TO_CHAR" && n >= 2) return renamed("DATE_FORMAT");
  if (name == "TO_DATE" && n >= 2) return renamed("STR_TO_DATE");
  // The format comes first here and second in DATE_FORMAT: STRFTIME('%Y', d) becomes
  // DATE_FORMAT(d, '%Y').
  if (name == "STRFTIME" && n >= 2) return call("DATE_FORMAT", args_of(std::move(a[1]), std::move(a[0])));
  if (name == "COALESCE") return varargs<Kind::Coalesce>(std::move(a));
  if (name == "REGEXP_LIKE" && n >= 2) return renamed("REGEXP");
  if (name == "GET_JSON_OBJECT" && n == 2) return renamed("JSON_EXTRACT");
  if (name == "DATE_TRUNC") {
    if (std::optional<Expression> start = mysql::date_trunc_in_date_calls(a, DialectType::TiDB)) return std::move(*start);
  }
  return Expression::make<Kind::Function>(std::move(f));
}

}  // namespace

Result<Expression> transform_expr(Expression node) {
  switch (node.kind()) {
    case Kind::Nvl: return Expression::make<Kind::IfNull>(std::move(node.get<Kind::Nvl>()));
    case Kind::TryCast: return Expression::make<Kind::Cast>(std::move(node.get<Kind::TryCast>()));
    case Kind::SafeCast: return Expression::make<Kind::Cast>(std::move(node.get<Kind::SafeCast>()));
    case Kind::CountIf: {
      AggFunc& f = node.get<Kind::CountIf>();
      return count_if_sum(std::move(f.this_), f.distinct, std::move(f.filter));
    }
    case Kind::AggregateFunction: {
      AggregateFunction& a = node.get<Kind::AggregateFunction>();
      // COUNT_IF can also arrive as a generic aggregate, matched by name in any case; it ends in
      // the same SUM as the CountIf node. The empty check comes first because args[0] is read
      // below.
      if (a.args.empty() || upper(a.name) != "COUNT_IF") return node;
      return count_if_sum(std::move(a.args[0]), a.distinct, std::move(a.filter));
    }
    case Kind::Function: return transform_function(std::move(node.get<Kind::Function>()));
    default: return node;
  }
}

}  // namespace vernatic::tidb
