// The Materialize per-node transform: null handling as COALESCE, substring search as POSITION,
// formatting as TO_CHAR, string aggregation as STRING_AGG, conditional counts as SUM over CASE.
#include "sql/pipeline/transforms/other_common.hpp"
#include "sql/pipeline/transforms/other_dialects.hpp"
#include "sql/pipeline/transforms/positions.hpp"

namespace vernatic::materialize {
namespace {

using namespace xform;

// Rewrites one node at a time into the forms Materialize takes. transform_expr switches on the
// node's kind and hands plain calls to function, which picks a rewrite by upper-cased name and
// argument count. A construct may arrive as a node of its own or as a named call, so NVL and RAND
// are handled in both places. What no rule matches comes back as it was, and no path here returns
// an error.
Expression function(Function f) {
  const std::string name = upper(f.name);
  const std::size_t n = f.args.size();
  auto& a = f.args;
  // Empties f.args, so its result must be returned at once: a later rule, or the fallback at the
  // end, would find no arguments.
  auto renamed = [&](std::string_view to) { return call(to, std::move(a)); };
  auto swapped = [&](std::string_view to) { return call(to, args_of(std::move(a[1]), std::move(a[0]))); };
  // The count matters: ISNULL(x) with one argument is a test in some dialects and stays a call.
  if ((name == "NVL" || name == "IFNULL" || name == "ISNULL") && n == 2) return varargs<Kind::Coalesce>(std::move(a));
  if (name == "NOW" || name == "GETDATE") return Expression::make<Kind::CurrentTimestamp>();
  if (name == "RAND") return Expression::make<Kind::Random>();
  if (name == "LEN" && n == 1) return renamed("LENGTH");
  if (name == "SIZE" && n == 1) return renamed("ARRAY_LENGTH");
  if (name == "SUBSTR") return renamed("SUBSTRING");
  // POSITION(sub IN s) is the form its reader writes; a start moves the search (STRPOS has none).
  auto start = [&] { return n == 3 ? std::optional<Expression>(std::move(a[2])) : std::nullopt; };
  // INSTR(s, sub) names the searched text first, LOCATE(sub, s) and CHARINDEX(sub, s) the sought
  // one; position_from takes the sought text first, hence the crossed indexes here only.
  if (name == "INSTR" && (n == 2 || n == 3)) return position_from(std::move(a[1]), std::move(a[0]), start());
  if (name == "INSTR" && n > 3) return renamed("STRPOS");
  if ((name == "LOCATE" || name == "CHARINDEX") && (n == 2 || n == 3)) return position_from(std::move(a[0]), std::move(a[1]), start());
  if (name == "STRFTIME" && n >= 2) return swapped("TO_CHAR");
  if (name == "DATE_FORMAT" && n >= 2) return renamed("TO_CHAR");
  if ((name == "LISTAGG" || name == "GROUP_CONCAT") && n >= 1) return renamed("STRING_AGG");
  if ((name == "JSON_EXTRACT" && n >= 2) || (name == "GET_JSON_OBJECT" && n == 2)) return renamed("JSON_EXTRACT_PATH_TEXT");
  return Expression::make<Kind::Function>(std::move(f));
}

}  // namespace

Result<Expression> transform_expr(Expression node) {
  switch (node.kind()) {
    case Kind::TryCast: return Expression::make<Kind::Cast>(std::move(node.get<Kind::TryCast>()));
    case Kind::SafeCast: return Expression::make<Kind::Cast>(std::move(node.get<Kind::SafeCast>()));
    case Kind::Coalesce: node.get<Kind::Coalesce>().original_name.reset(); return node;
    case Kind::IfNull: return coalesce_of_pair(node.get<Kind::IfNull>());
    case Kind::Nvl: return coalesce_of_pair(node.get<Kind::Nvl>());
    case Kind::CountIf: return count_if_node(node.get<Kind::CountIf>());
    case Kind::Rand: return Expression::make<Kind::Random>();
    case Kind::AggregateFunction: {
      // An empty result means the aggregate is no conditional count, and the node goes back as it
      // came.
      if (auto sum = count_if_call(node.get<Kind::AggregateFunction>())) return std::move(*sum);
      return node;
    }
    case Kind::Function: return function(std::move(node.get<Kind::Function>()));
    case Kind::Position:
    case Kind::StrPosition: {
      if (std::optional<Expression> moved = position_node_from_start(node)) return std::move(*moved);
      return node;
    }
    default: return node;
  }
}

}  // namespace vernatic::materialize
