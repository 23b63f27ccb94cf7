// The StarRocks per-node transform and its call rules.
#include "sql/pipeline/transforms/other_common.hpp"
#include "sql/pipeline/transforms/other_dialects.hpp"

namespace vernatic::starrocks {
namespace {

using namespace xform;

// True for the built-in timestamp type and for two custom type names, which are compared in upper
// case, so `timestamptz` matches as well. A custom type with another name gives false.
bool is_timestamp_cast(const Cast& c) {
  if (c.to.is<DataType::Timestamp>()) return true;
  const auto* custom = c.to.get_if<DataType::Custom>();
  if (!custom) return false;
  const std::string name = upper(custom->name);
  return name == "TIMESTAMPTZ" || name == "TIMESTAMPLTZ";
}

Expression day_interval(Expression x) { return interval(std::move(x), IntervalUnit::Day); }

}  // namespace

// Tries the rules from top to bottom and returns at the first whose name and argument count both
// fit. Names are compared through an upper-case copy, so f.name itself keeps its spelling for a
// call that leaves unchanged.
Expression transform_function(Function f) {
  const std::string name = upper(f.name);
  const std::size_t n = f.args.size();
  auto& a = f.args;
  // Both helpers move the arguments out of f, so a rule that calls one has to return its result at
  // once; a later rule would find emptied arguments.
  auto renamed = [&](std::string_view to) { return call(to, std::move(a)); };
  // Reads a[0] and a[1] without a check, so the caller must first make sure that n is at least 2.
  auto swapped = [&](std::string_view to) { return call(to, args_of(std::move(a[1]), std::move(a[0]))); };
  if ((name == "NVL" || name == "ISNULL") && n == 2) return renamed("IFNULL");
  if (name == "LEN" && n == 1) return renamed("LENGTH");
  if (name == "NOW" || name == "GETDATE") return Expression::make<Kind::CurrentTimestamp>();
  if (name == "COALESCE") return varargs<Kind::Coalesce>(std::move(a));
  if (name == "STRPOS" && n >= 2) return renamed("INSTR");
  if (name == "CHARINDEX" && (n == 2 || n == 3)) return renamed("LOCATE");
  if (name == "REGEXP_LIKE" && n >= 2) return renamed("REGEXP");
  if ((name == "STRING_AGG" || name == "LISTAGG") && n >= 1) return renamed("GROUP_CONCAT");
  if (name == "COLLECT_LIST" && n >= 1) return renamed("ARRAY_AGG");
  if (name == "FLATTEN" && n == 1) return renamed("ARRAY_FLATTEN");
  if (name == "ARRAY_INTERSECTION") return renamed("ARRAY_INTERSECT");
  if (name == "GET_JSON_OBJECT" && n == 2) return renamed("JSON_EXTRACT");
  if (name == "ST_MAKEPOINT" && n == 2) return renamed("ST_POINT");
  // Each point is needed twice, once for each coordinate, hence the clones: ST_DISTANCE(p, q)
  // becomes ST_DISTANCE_SPHERE(ST_X(p), ST_Y(p), ST_X(q), ST_Y(q)).
  if (name == "ST_DISTANCE" && n == 2) {
    std::vector<Expression> args;
    for (const Expression& p : a) {
      args.push_back(call("ST_X", args_of(p.clone())));
      args.push_back(call("ST_Y", args_of(p.clone())));
    }
    return call("ST_DISTANCE_SPHERE", std::move(args));
  }
  if (name == "TO_CHAR" && n >= 2) return renamed("DATE_FORMAT");
  // STRFTIME has the format first and DATE_FORMAT has it second, so STRFTIME(f, d) becomes
  // DATE_FORMAT(d, f).
  if (name == "STRFTIME" && n >= 2) return swapped("DATE_FORMAT");
  const bool add = name == "DATE_ADD" || name == "ADDDATE";
  // A bare second argument counts days: ADDDATE(d, 3) becomes DATE_ADD(d, INTERVAL 3 DAY). An
  // argument that is already an interval fails the test, which avoids wrapping it in a second one.
  if ((add || name == "DATE_SUB" || name == "SUBDATE") && n == 2 && !a[1].is(Kind::Interval))
    return call(add ? "DATE_ADD" : "DATE_SUB", args_of(std::move(a[0]), day_interval(std::move(a[1]))));
  return Expression::make<Kind::Function>(std::move(f));
}

// Rewrites this one node and does not descend into its children; kinds without a case come back as
// they were.
Result<Expression> transform_expr(Expression node) {
  switch (node.kind()) {
    case Kind::Nvl: {
      BinaryFunc& f = node.get<Kind::Nvl>();
      return binary_func<Kind::IfNull>(std::move(f.this_), std::move(f.expression));
    }
    case Kind::TryCast: return Expression::make<Kind::Cast>(std::move(node.get<Kind::TryCast>()));
    case Kind::SafeCast: return Expression::make<Kind::Cast>(std::move(node.get<Kind::SafeCast>()));
    case Kind::Cast: {
      Cast& c = node.get<Kind::Cast>();
      if (!is_timestamp_cast(c)) return node;
      return call("TIMESTAMP", args_of(std::move(c.this_)));
    }
    case Kind::JsonExtract: node.get<Kind::JsonExtract>().arrow_syntax = true; return node;
    case Kind::JsonExtractScalar: node.get<Kind::JsonExtractScalar>().arrow_syntax = true; return node;
    // Only a lateral UNNEST needs names. With no alias, both the table and its column are called
    // unnest; with alias t and no columns the result is t(unnest); columns already given are kept.
    case Kind::Lateral: {
      Lateral& l = node.get<Kind::Lateral>();
      if (!l.this_.is(Kind::Unnest)) return node;
      if (!l.alias) {
        l.alias = "unnest";
        l.column_aliases.push_back("unnest");
      } else if (l.column_aliases.empty()) {
        l.column_aliases.push_back("unnest");
      }
      return node;
    }
    case Kind::CountIf: return count_if_node(node.get<Kind::CountIf>());
    case Kind::AggregateFunction: {
      // An empty result means that the aggregate is not a count-if call, and the node then stays
      // as it is.
      if (auto sum = count_if_call(node.get<Kind::AggregateFunction>())) return std::move(*sum);
      return node;
    }
    case Kind::Function: return transform_function(std::move(node.get<Kind::Function>()));
    default: return node;
  }
}

}  // namespace vernatic::starrocks
