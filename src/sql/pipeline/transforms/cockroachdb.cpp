// The CockroachDB and RisingWave per-node transforms: one rule set, with the names in which
// the two differ held per dialect.
#include <string>
#include <utility>

#include "sql/pipeline/kit/lowerings.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/transforms/drill.hpp"
#include "sql/pipeline/transforms/positions.hpp"

namespace vernatic {
namespace {

using namespace xform;

// Rewrites single syntax-tree nodes for CockroachDB and RisingWave through one shared set of
// rules. Each dialect's transform_expr calls transform_with with its own constant WireNames table,
// and that table is the only thing in which the two differ. transform_with switches on the node's
// kind and sends named calls on to transform_function; what no rule matches comes back unchanged.
// The tables are read-only and nothing is remembered between calls, so nodes may be passed in any
// order.
struct WireNames {
  const char* json_extract;     // JSON_EXTRACT(j, p, ...)
  const char* get_json_object;  // GET_JSON_OBJECT(j, p)
  bool rewrites_rlike;          // RLIKE(s, p) as REGEXP_LIKE
  bool position_in;             // a search without a start as POSITION(sub IN s), the form its reader writes
};

// The values follow the field order of the struct. CockroachDB rewrites RLIKE and leaves POSITION
// alone; RisingWave has both flags the other way round.
constexpr WireNames kCockroach{"JSONB_EXTRACT_PATH", "JSONB_EXTRACT_PATH_TEXT", true, false};
constexpr WireNames kRisingWave{"JSON_EXTRACT_PATH_TEXT", "JSON_EXTRACT_PATH_TEXT", false, true};

// The 1-based place of sub in s from an optional start (STRPOS has no start of its own).
Expression search(Expression sub, Expression s, std::vector<Expression>& a, std::size_t start, const WireNames& names) {
  // start is the index in a of the optional start argument. INSTR(s, sub, 5) has three arguments,
  // so a[2] gives 5; with two arguments there is no start. The moves made by the caller do not
  // alter a.size().
  std::optional<Expression> from = a.size() > start ? std::optional<Expression>(std::move(a[start])) : std::nullopt;
  return position_from(std::move(sub), std::move(s), std::move(from), !names.position_in);
}

Expression coalesce(std::vector<Expression> xs) { return varargs<Kind::Coalesce>(std::move(xs)); }

Expression transform_function(Function f, const WireNames& names) {
  const std::string name = upper(f.name);
  const std::size_t n = f.args.size();
  auto& a = f.args;
  // Takes the arguments out of f, so nothing may use them after it has run.
  auto renamed = [&](std::string_view to) { return call(to, std::move(a)); };
  // The count matters for ISNULL: with one argument it is a null test in some dialects, not a
  // fallback value, and it passes through untouched.
  if ((name == "NVL" || name == "IFNULL" || name == "ISNULL") && n == 2) return coalesce(std::move(a));
  if (name == "NOW" || name == "GETDATE") return Expression::make<Kind::CurrentTimestamp>();
  if (name == "LEN" && n == 1) return renamed("LENGTH");
  if (name == "RAND") return Expression::make<Kind::Random>();
  if (name == "SIZE" && n == 1) return renamed("ARRAY_LENGTH");
  // INSTR names the text first and the sought string second, so the two are swapped for search;
  // LOCATE and CHARINDEX below already have the sought string first.
  if (name == "INSTR" && (n == 2 || n == 3)) return search(std::move(a[1]), std::move(a[0]), a, 2, names);
  if (name == "INSTR" && n > 3) return renamed("STRPOS");
  // Where the flag is off, as for RisingWave, RLIKE falls through to the end and keeps its name.
  if (name == "RLIKE" && n >= 2 && names.rewrites_rlike) return renamed("REGEXP_LIKE");
  if (name == "SUBSTR") return renamed("SUBSTRING");
  if ((name == "LOCATE" || name == "CHARINDEX") && (n == 2 || n == 3)) return search(std::move(a[0]), std::move(a[1]), a, 2, names);
  if ((name == "LISTAGG" || name == "GROUP_CONCAT") && n >= 1) return renamed("STRING_AGG");
  // STRFTIME(format, time) has its format first and TO_CHAR(time, format) has it last, so the
  // first two arguments trade places.
  if (name == "STRFTIME" && n >= 2) return call("TO_CHAR", args_of(std::move(a[1]), std::move(a[0])));
  if (name == "DATE_FORMAT" && n >= 2) return renamed("TO_CHAR");
  if (name == "JSON_EXTRACT" && n >= 2) return renamed(names.json_extract);
  if (name == "GET_JSON_OBJECT" && n == 2) return renamed(names.get_json_object);
  return Expression::make<Kind::Function>(std::move(f));
}

Result<Expression> transform_with(Expression node, const WireNames& names) {
  switch (node.kind()) {
    case Kind::Coalesce: node.get<Kind::Coalesce>().original_name.reset(); return node;
    case Kind::IfNull:
    case Kind::Nvl: {
      // Both kinds hold the same BinaryFunc type, so one reference serves for either, and NVL(a,
      // b) and IFNULL(a, b) both end as COALESCE(a, b).
      BinaryFunc& f = node.is(Kind::IfNull) ? node.get<Kind::IfNull>() : node.get<Kind::Nvl>();
      return coalesce(args_of(std::move(f.this_), std::move(f.expression)));
    }
    case Kind::TryCast: return Expression::make<Kind::Cast>(std::move(node.get<Kind::TryCast>()));
    case Kind::SafeCast: return Expression::make<Kind::Cast>(std::move(node.get<Kind::SafeCast>()));
    case Kind::CountIf: {
      AggFunc& f = node.get<Kind::CountIf>();
      return count_if_sum(std::move(f.this_), f.distinct, std::move(f.filter));
    }
    case Kind::Rand: return Expression::make<Kind::Random>();
    case Kind::AggregateFunction: {
      AggregateFunction& a = node.get<Kind::AggregateFunction>();
      // COUNT_IF can also arrive as a general aggregate known only by its name. The empty check
      // comes first because the next step reads a.args[0].
      if (a.args.empty() || upper(a.name) != "COUNT_IF") return node;
      return count_if_sum(std::move(a.args[0]), a.distinct, std::move(a.filter));
    }
    case Kind::Function: return transform_function(std::move(node.get<Kind::Function>()), names);
    case Kind::Position:
    case Kind::StrPosition: {
      // An empty result means there was nothing to rewrite, and the node goes back as it came.
      if (std::optional<Expression> moved = position_node_from_start(node, !names.position_in)) return std::move(*moved);
      return node;
    }
    default: return node;
  }
}

}  // namespace

namespace cockroachdb {
Result<Expression> transform_expr(Expression node) { return transform_with(std::move(node), kCockroach); }
}  // namespace cockroachdb

namespace risingwave {
Result<Expression> transform_expr(Expression node) { return transform_with(std::move(node), kRisingWave); }
}  // namespace risingwave

}  // namespace vernatic
