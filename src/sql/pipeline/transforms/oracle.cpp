// The Oracle per-node transform and its call rewrites.
#include "sql/pipeline/transforms/oracle.hpp"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "sql/pipeline/kit/lowerings.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"

namespace vernatic::oracle {
namespace {

using namespace xform;

// Puts one expression node into Oracle's form without walking into its operands. transform_expr
// picks a rule by node kind and hands plain calls to transform_function, which picks by upper-case
// name and argument count. Both build their results through the same small helpers. Rules move
// operands out of the node they are given, so each test on an operand has to come before the move.
Expression nvl(Expression a, Expression b) { return binary_func<Kind::Nvl>(std::move(a), std::move(b)); }
Expression random_value() { return call("DBMS_RANDOM.VALUE"); }

// Reads a numeric literal as a whole number, giving nullopt for anything else: +6 gives 6, while
// -1, 6.5 and 4294967296 give nothing.
std::optional<std::uint32_t> unsigned_number(const Expression& e) {
  const CompactText* n = number_text(e);
  if (!n) return std::nullopt;
  std::string_view s = *n;
  // from_chars accepts no leading plus, so it is dropped first.
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  std::uint32_t v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Checking ptr against the end rejects a partly read text: 6.5 parses as 6 and stops at the
  // point.
  if (s.empty() || ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

// An empty precision differs from 0: CURRENT_TIMESTAMP(0) arrives here with 0 set.
Expression current_timestamp(std::optional<std::uint32_t> precision) {
  CurrentTimestamp ts;
  ts.precision = precision;
  return Expression::make<Kind::CurrentTimestamp>(std::move(ts));
}

}  // namespace

// Judges by the node's shape alone, so a column gives false even if it holds dates.
bool is_datetime_expression(const Expression& e) {
  switch (e.kind()) {
    case Kind::CurrentDate: case Kind::CurrentTime: case Kind::CurrentTimestamp: case Kind::Localtimestamp:
      return true;
    case Kind::Function: {
      const std::string n = upper(e.get<Kind::Function>().name);
      return n == "SYSDATE" || n == "TO_DATE" || n == "SYSTIMESTAMP" || n == "TO_TIMESTAMP";
    }
    default: return false;
  }
}

Expression transform_function(Function f) {
  const std::string name = upper(f.name);
  const std::size_t n = f.args.size();
  auto& a = f.args;
  // Moves the whole argument list out of f, so a rule that calls it must return the result at
  // once.
  auto renamed = [&](std::string_view to) { return call(to, std::move(a)); };
  if ((name == "NVL" || name == "IFNULL" || name == "ISNULL") && n == 2) return nvl(std::move(a[0]), std::move(a[1]));
  if (name == "LEN" && n == 1) return unary_func<Kind::Length>(std::move(a[0]));
  if (name == "NOW" || (name == "CURRENT_TIMESTAMP" && n == 0)) return current_timestamp(std::nullopt);
  if (name == "CURRENT_TIMESTAMP" && n == 1) {
    // The argument is only read here, so when it is no whole number the call reaches the end of
    // the function intact.
    if (std::optional<std::uint32_t> p = unsigned_number(a[0])) return current_timestamp(p);
  }
  if (name == "CURRENT_DATE") return Expression::make<Kind::CurrentDate>();
  if (name == "GETDATE") return call("SYSDATE");
  if (name == "RAND" || name == "RANDOM") return random_value();
  if (name == "LOG" && n == 1) return renamed("LN");
  if (name == "POW" || name == "POWER") return renamed("POWER");
  if ((name == "CEIL" || name == "CEILING") && n == 1) {
    CeilFunc c;
    c.this_ = std::move(a[0]);
    return Expression::make<Kind::Ceil>(std::move(c));
  }
  // TRUNC(SYSDATE) becomes TRUNC(SYSDATE, 'DD'), while TRUNC(5.7) matches no rule and stays as it
  // is.
  if (name == "TRUNC" && n == 1 && is_datetime_expression(a[0])) return call("TRUNC", args_of(std::move(a[0]), str_lit("DD")));
  if (name == "STRPOS" && n == 2) return renamed("INSTR");
  // INSTR takes the searched string first, so POSITION's two arguments swap; STRPOS already has
  // that order and is only renamed.
  if (name == "POSITION" && n == 2) return call("INSTR", args_of(std::move(a[1]), std::move(a[0])));
  // CHARINDEX('b', s, 3) becomes INSTR(s, 'b', 3): the first two swap and the start stays third.
  if (name == "CHARINDEX" && n >= 2) {
    std::vector<Expression> args = args_of(std::move(a[1]), std::move(a[0]));
    if (n >= 3) args.push_back(std::move(a[2]));
    return call("INSTR", std::move(args));
  }
  if (name == "SUBSTRING") return renamed("SUBSTR");
  if (name == "SPLIT") return renamed("REGEXP_SUBSTR");
  if (name == "STRFTIME" || name == "DATE_FORMAT") return renamed("TO_CHAR");
  // TRUNC takes the date first: TRUNC('month', d) would truncate the text 'month'.
  if (name == "DATE_TRUNC" && n == 2) return call("TRUNC", args_of(std::move(a[1]), std::move(a[0])));
  if (name == "DATE_TRUNC") return renamed("TRUNC");
  if ((name == "STRING_AGG" || name == "GROUP_CONCAT") && n >= 1) return renamed("LISTAGG");
  if (name == "JSON_EXTRACT" || name == "JSON_EXTRACT_SCALAR") return renamed("JSON_VALUE");
  // Reached only while f still holds its arguments, since each rule that moves them returns.
  return Expression::make<Kind::Function>(std::move(f));
}

Result<Expression> transform_expr(Expression node) {
  switch (node.kind()) {
    case Kind::Function: return transform_function(std::move(node.get<Kind::Function>()));
    case Kind::AggregateFunction: {
      AggregateFunction& a = node.get<Kind::AggregateFunction>();
      if (a.args.empty()) return node;
      const std::string name = upper(a.name);
      if (name == "ARRAY_AGG") return call("COLLECT", std::move(a.args));
      if (name == "STRING_AGG" || name == "GROUP_CONCAT") return call("LISTAGG", std::move(a.args));
      return node;
    }
    case Kind::Coalesce: {
      VarArgFunc& c = node.get<Kind::Coalesce>();
      // NVL takes exactly two arguments, so COALESCE(a, b, c) stays a COALESCE.
      if (c.expressions.size() != 2) return node;
      return nvl(std::move(c.expressions[0]), std::move(c.expressions[1]));
    }
    case Kind::IfNull: return Expression::make<Kind::Nvl>(std::move(node.get<Kind::IfNull>()));
    case Kind::TryCast: return Expression::make<Kind::Cast>(std::move(node.get<Kind::TryCast>()));
    case Kind::SafeCast: return Expression::make<Kind::Cast>(std::move(node.get<Kind::SafeCast>()));
    case Kind::ILike: return ilike_as_lower_like(std::move(node));
    case Kind::Random:
    case Kind::Rand: return random_value();
    case Kind::Unnest: return call("TABLE", args_of(std::move(node.get<Kind::Unnest>().this_)));
    case Kind::Explode: return call("TABLE", args_of(std::move(node.get<Kind::Explode>().this_)));
    default: return node;
  }
}

}  // namespace vernatic::oracle
