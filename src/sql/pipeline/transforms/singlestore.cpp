// The SingleStore per-node transform and its call rules.
#include "sql/pipeline/transforms/other_common.hpp"
#include "sql/pipeline/transforms/other_dialects.hpp"

namespace vernatic::singlestore {
namespace {

using namespace xform;

// TIME with six fractional digits, so a value cast to it keeps its microseconds; a plain TIME
// would leave the %f that MICROSECOND reads with no fraction to show.
DataType time6() {
  DataType::Time t;
  t.precision = 6;
  return DataType(t);
}

// CAST(DATE_FORMAT(CAST(x AS TIME(6)), 'F') AS INT)
Expression time_part(Expression x, std::string_view format) {
  // DATE_FORMAT gives text, so the outer cast makes a number of it: MINUTE of '10:05:00' formats
  // as '05' and comes out as 5.
  return cast_node(call("DATE_FORMAT", args_of(cast_node(std::move(x), time6()), str_lit(format))), int_type());
}

// The count-if rewrite is tried first; a call without arguments then stays as it is, and the two
// renames compare the upper-cased name.
Expression aggregate(Expression node) {
  AggregateFunction& a = node.get<Kind::AggregateFunction>();
  if (auto sum = count_if_call(a)) return std::move(*sum);
  if (a.args.empty()) return node;
  const std::string name = upper(a.name);
  if (name == "VARIANCE") return call("VAR_SAMP", std::move(a.args));
  if (name == "HLL") return call("APPROX_COUNT_DISTINCT", std::move(a.args));
  return node;
}

}  // namespace

// The first rule whose name and, where tested, argument count fit returns, having moved the
// arguments it uses out of f. A name with another count, such as NVL of three arguments, falls
// through to the last line and keeps its spelling and arguments.
Result<Expression> transform_function(Function f) {
  const std::string name = upper(f.name);
  const std::size_t n = f.args.size();
  auto& a = f.args;
  // Empties f.args, so it may run once and its result must be returned straight away.
  auto renamed = [&](std::string_view to) { return call(to, std::move(a)); };
  if (name == "NVL" && n == 2) return renamed("IFNULL");
  if (name == "LEN" && n == 1) return renamed("LENGTH");
  if (name == "GETDATE") return renamed("NOW");
  if ((name == "LISTAGG" || name == "STRING_AGG") && n >= 1) return renamed("GROUP_CONCAT");
  if (name == "STRPOS" && n >= 2) return renamed("INSTR");
  if (name == "REGEXP_LIKE" && n >= 2) return renamed("RLIKE");
  if (name == "DATE_BIN" && n >= 2) return renamed("TIME_BUCKET");
  if (name == "JSON_EXTRACT" && n >= 2) return renamed("JSON_EXTRACT_JSON");
  if (name == "GET_JSON_OBJECT" && n == 2) return renamed("JSON_EXTRACT_STRING");
  // STRFTIME('%Y', d) has the format first, DATE_FORMAT(d, '%Y') has it last.
  if (name == "STRFTIME" && n >= 2) return call("DATE_FORMAT", args_of(std::move(a[1]), std::move(a[0])));
  if (name == "CHARINDEX" && (n == 2 || n == 3)) return renamed("LOCATE");
  if (name == "TIME_FORMAT" && n == 2)
    return call("DATE_FORMAT", args_of(cast_node(std::move(a[0]), time6()), std::move(a[1])));
  if (name == "HOUR" && n == 1) return time_part(std::move(a[0]), "%k");
  if (name == "MINUTE" && n == 1) return time_part(std::move(a[0]), "%i");
  if (name == "SECOND" && n == 1) return time_part(std::move(a[0]), "%s");
  if (name == "MICROSECOND" && n == 1) return time_part(std::move(a[0]), "%f");
  if (name == "DAYNAME" && n == 1) return call("DATE_FORMAT", args_of(std::move(a[0]), str_lit("%W")));
  if (name == "MONTHNAME" && n == 1) return call("DATE_FORMAT", args_of(std::move(a[0]), str_lit("%M")));
  if (name == "WEEKDAY" && n == 1) {
    // DAYOFWEEK counts Sunday as 1, WEEKDAY counts Monday as 0: Monday gives (2 + 5) % 7 = 0 and
    // Sunday (1 + 5) % 7 = 6. The parentheses matter, as % binds tighter than +.
    Expression shifted = paren(binary<Kind::Add>(call("DAYOFWEEK", args_of(std::move(a[0]))), int_lit(5)));
    return binary<Kind::Mod>(std::move(shifted), int_lit(7));
  }
  if (name == "CURTIME") return Expression::make<Kind::CurrentTime>();
  if (name == "COALESCE") return varargs<Kind::Coalesce>(std::move(a));
  return Expression::make<Kind::Function>(std::move(f));
}

Result<Expression> transform_expr(Expression node) {
  switch (node.kind()) {
    case Kind::Nvl: {
      BinaryFunc& f = node.get<Kind::Nvl>();
      return binary_func<Kind::IfNull>(std::move(f.this_), std::move(f.expression));
    }
    case Kind::SafeCast: return Expression::make<Kind::TryCast>(std::move(node.get<Kind::SafeCast>()));
    case Kind::CountIf: return count_if_node(node.get<Kind::CountIf>());
    // The parsed nodes use the same formats as the calls above, so both forms give the same SQL.
    case Kind::Hour: return time_part(std::move(node.get<Kind::Hour>().this_), "%k");
    case Kind::Minute: return time_part(std::move(node.get<Kind::Minute>().this_), "%i");
    case Kind::Second: return time_part(std::move(node.get<Kind::Second>().this_), "%s");
    case Kind::Collation: {
      CollationExpr& c = node.get<Kind::Collation>();
      if (!c.this_.is(Kind::Cast)) return node;
      // Copied before the cast moves into a second one, since both need a type of their own:
      // CAST(x AS T) under a collation becomes CAST(CAST(x AS T) AS T).
      DataType to = deep_copy(c.this_.get<Kind::Cast>().to);
      c.this_ = cast_node(std::move(c.this_), std::move(to));
      return node;
    }
    case Kind::Show: {
      Show& s = node.get<Kind::Show>();
      if (s.this_ == "KEYS" || s.this_ == "INDEXES") s.this_ = "INDEX";
      return node;
    }
    case Kind::AggregateFunction: return aggregate(std::move(node));
    case Kind::Function: return transform_function(std::move(node.get<Kind::Function>()));
    default: return node;
  }
}

}  // namespace vernatic::singlestore
