// The Exasol per-node transform and its date-format conversion.
#include "sql/pipeline/transforms/exasol.hpp"

#include <utility>

#include "sql/pipeline/kit/xform_builders.hpp"

namespace vernatic::exasol {
namespace {

using namespace xform;

// Turns one syntax node at a time into its Exasol form. transform_expr switches on the node's
// kind: operators become named calls, and generic calls and aggregates are then matched by
// upper-cased name. Date formats held in string literals go through convert, which looks each
// percent specifier up in one table shared by the MySQL and strftime spellings. The node is owned
// and its parts are moved into the replacement, so a branch that has moved something must return
// the new node; what nothing matches comes back as it was.
struct Specifier {
  char letter;
  std::string_view model;
  bool mysql_only;
};

// Each letter occurs once. Those marked true (i, s and T) are translated for MySQL formats only;
// elsewhere they are treated as unknown.
constexpr Specifier kSpecifiers[] = {
    {'Y', "YYYY", false}, {'y', "YY", false},  {'G', "IYYY", false},     {'m', "MM", false},  {'b', "MON", false},
    {'B', "MONTH", false}, {'d', "DD", false}, {'a', "DY", false},       {'A', "DAY", false}, {'u', "ID", false},
    {'U', "UW", false},   {'W', "UW", false},  {'V', "IW", false},       {'H', "HH", false},  {'I', "H12", false},
    {'M', "MI", false},   {'i', "MI", true},   {'S', "SS", false},       {'s', "SS", true},   {'T', "HH:MI:SS", true},
    {'z', "Z", false},
};

// Specifiers are ASCII, so scanning bytes copies every other character, multi-byte ones too.
std::string convert(std::string_view in, bool mysql) {
  std::string out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    // A percent sign at the very end has no letter after it, so it is copied as text; the length
    // test also keeps the read of the next character in bounds.
    if (in[i] != '%' || i + 1 == in.size()) {
      out += in[i];
      continue;
    }
    // Steps over the letter as well, so a specifier is consumed as a pair. '%Y-%m-%d' comes out as
    // 'YYYY-MM-DD'.
    const char c = in[++i];
    const Specifier* hit = nullptr;
    // The scan does not stop at a hit, which is harmless only while letters are unique: with a
    // duplicate, the later entry would win.
    for (const Specifier& s : kSpecifiers)
      if (s.letter == c && (mysql || !s.mysql_only)) hit = &s;
    if (hit) {
      out += hit->model;
    } else {
      // An unknown specifier keeps its percent sign and letter, so %j stays %j.
      out += '%';
      out += c;
    }
  }
  return out;
}

// K must be the node's own kind, since get<K> reads the payload as that kind. Left becomes the
// first argument and right the second, so a % b turns into MOD(a, b).
template <Kind K>
Expression op_call(std::string_view name, Expression node) {
  BinaryOp& op = node.get<K>();
  return call(name, args_of(std::move(op.left), std::move(op.right)));
}

Expression coalesce(Expression a, Expression b) { return varargs<Kind::Coalesce>(args_of(std::move(a), std::move(b))); }

Expression current_user() { return Expression::make<Kind::CurrentUser>(); }

// Only a string literal can be converted here; a column or computed format is passed on as it is.
// That case moves the element out, so the caller must use the result in its place.
Expression with_format(std::vector<Expression>& args, std::size_t at, std::string (*conv)(std::string_view)) {
  if (const CompactText* s = string_text(args[at])) return str_lit(conv(*s));
  return std::move(args[at]);
}

// The tests run in order and the first match returns. Those with a count guard let other shapes
// fall through to the end, where the call is kept. In the day subtraction the count is
// parenthesised before it is negated: DATE_SUB(d, a + b) needs -(a + b), as -a + b would be
// another number.
Expression transform_function(Function f) {
  const std::string name = upper(f.name);
  const std::size_t n = f.args.size();
  auto& a = f.args;
  // Moves the whole argument list, so it may be used once and only when returning.
  auto renamed = [&](std::string_view to) { return call(to, std::move(a)); };
  if (name == "ALL") return renamed("EVERY");
  if ((name == "NVL" || name == "IFNULL" || name == "ISNULL") && n == 2) return coalesce(std::move(a[0]), std::move(a[1]));
  if (name == "SHA" || name == "SHA1") return renamed("HASH_SHA");
  if (name == "MD5") return renamed("HASH_MD5");
  if (name == "SHA2" || name == "SHA256") return call("HASH_SHA256", args_of(n ? std::move(a[0]) : null_node()));
  if (name == "SHA512") return renamed("HASH_SHA512");
  if (name == "NOW") return Expression::make<Kind::CurrentTimestamp>();
  if (name == "CURDATE") return Expression::make<Kind::CurrentDate>();
  if (name == "USER" && n == 0) return current_user();
  if (name == "STRPOS" || name == "LOCATE" || name == "POSITION" || name == "CHARINDEX") return renamed("INSTR");
  if (name == "DATEADD" || name == "DATE_ADD") return renamed("ADD_DAYS");
  // ADD_DAYS with the count negated: Exasol has no day subtraction of its own.
  if ((name == "DATESUB" || name == "DATE_SUB") && n == 2)
    return call("ADD_DAYS", args_of(std::move(a[0]), normalise::neg_node(paren_if_arithmetic(std::move(a[1])))));
  if (name == "DATEDIFF") return renamed("DAYS_BETWEEN");
  if (name == "VAR_POP" || name == "VARIANCE_POP") return renamed("VAR_POP");
  if (name == "WEEKOFYEAR" || name == "WEEK_OF_YEAR") return renamed("WEEK");
  if (name == "LEVENSHTEIN" || name == "LEVENSHTEIN_DISTANCE") return renamed("EDIT_DISTANCE");
  if (name == "AT_TIME_ZONE" || name == "CONVERT_TIMEZONE") return renamed("CONVERT_TZ");
  if (name == "REGEXP_EXTRACT") return renamed("REGEXP_SUBSTR");
  if (name == "APPROX_DISTINCT" || name == "APPROX_COUNT_DISTINCT") return renamed("APPROXIMATE_COUNT_DISTINCT");
  if (name == "SYSTIMESTAMP") return renamed("SYSTIMESTAMP");
  if (name == "TO_CHAR" || name == "STRFTIME" || name == "DATE_FORMAT") {
    // The format is read from a[1], so shorter calls are only renamed. A format without percent
    // signs, such as 'YYYY-MM-DD', passes through the conversion unaltered.
    if (n >= 2) {
      a[1] = with_format(a, 1, mysql_format_to_exasol);
      // A date written as a string literal is cast to a timestamp, so that the format has a date
      // to work on. TO_CHAR itself is exempt, and so are columns and other expressions.
      if (name != "TO_CHAR" && string_text(a[0])) a[0] = cast_node(std::move(a[0]), timestamp_type());
    }
    return renamed("TO_CHAR");
  }
  if (name == "TIME_TO_STR" || name == "STR_TO_TIME") {
    const char* to = name == "TIME_TO_STR" ? "TO_CHAR" : "TO_DATE";
    // Must precede with_format, which indexes a[1] without checking.
    if (n < 2) return renamed(to);
    Expression format = with_format(a, 1, strftime_format_to_exasol);
    return call(to, args_of(std::move(a[0]), std::move(format)));
  }
  if (name == "TO_DATE" && n >= 2) {
    // Format letters are brought to upper case, as in 'yyyy-mm-dd' to 'YYYY-MM-DD'; a format that
    // is no literal is left alone.
    if (const CompactText* s = string_text(a[1])) a[1] = str_lit(upper(*s));
    return renamed("TO_DATE");
  }
  // f is still whole here, because each branch that moves arguments out also returns.
  return Expression::make<Kind::Function>(std::move(f));
}

// Takes the whole node, not just its payload, so an aggregate with no match can be returned with
// everything it carried.
Expression transform_aggregate(Expression node) {
  AggregateFunction& a = node.get<Kind::AggregateFunction>();
  const std::string name = upper(a.name);
  if (name == "ALL" || name == "EVERY") return call("EVERY", std::move(a.args));
  if (name == "STRING_AGG" || name == "GROUP_CONCAT") return call("LISTAGG", std::move(a.args));
  if (name == "APPROX_DISTINCT" || name == "APPROX_COUNT_DISTINCT")
    return call("APPROXIMATE_COUNT_DISTINCT", std::move(a.args));
  return node;
}

}  // namespace

// Both exported converters fix the flag and take one argument, which is the shape with_format
// expects for conv. '%H:%i:%s' gives 'HH:MI:SS' here, while the strftime converter leaves %i and
// %s as they are.
std::string mysql_format_to_exasol(std::string_view format) { return convert(format, true); }
std::string strftime_format_to_exasol(std::string_view format) { return convert(format, false); }

Result<Expression> transform_expr(Expression node) {
  switch (node.kind()) {
    case Kind::Column: {
      const Column& c = node.get<Kind::Column>();
      // A bare user, in any letter case, is parsed as a column but means the current user. With a
      // table in front, as in t.user, it is a real column and stays.
      if (!c.table() && normalise::iequals(c.name.name, "user")) return current_user();
      return node;
    }
    case Kind::Mod: return op_call<Kind::Mod>("MOD", std::move(node));
    case Kind::BitwiseAnd: return op_call<Kind::BitwiseAnd>("BIT_AND", std::move(node));
    case Kind::BitwiseOr: return op_call<Kind::BitwiseOr>("BIT_OR", std::move(node));
    case Kind::BitwiseXor: return op_call<Kind::BitwiseXor>("BIT_XOR", std::move(node));
    case Kind::BitwiseLeftShift: return op_call<Kind::BitwiseLeftShift>("BIT_LSHIFT", std::move(node));
    case Kind::BitwiseRightShift: return op_call<Kind::BitwiseRightShift>("BIT_RSHIFT", std::move(node));
    case Kind::BitwiseNot: return call("BIT_NOT", args_of(std::move(node.get<Kind::BitwiseNot>().this_)));
    case Kind::IfNull: {
      BinaryFunc& f = node.get<Kind::IfNull>();
      return coalesce(std::move(f.this_), std::move(f.expression));
    }
    case Kind::Nvl: {
      BinaryFunc& f = node.get<Kind::Nvl>();
      return coalesce(std::move(f.this_), std::move(f.expression));
    }
    // The parts are carried over one by one, so a field that is not copied here would be lost from
    // the aggregate.
    case Kind::GroupConcat: {
      GroupConcatFunc& g = node.get<Kind::GroupConcat>();
      ListAggFunc l;
      l.this_ = std::move(g.this_);
      // GROUP_CONCAT joins with a comma where it names no separator; LISTAGG joins with nothing.
      l.separator = g.separator ? std::move(g.separator) : std::optional<Expression>(str_lit(","));
      l.order_by = std::move(g.order_by);
      l.distinct = g.distinct;
      l.filter = std::move(g.filter);
      return Expression::make<Kind::ListAgg>(std::move(l));
    }
    case Kind::WeekOfYear: return call("WEEK", args_of(std::move(node.get<Kind::WeekOfYear>().this_)));
    case Kind::Systimestamp: return call("SYSTIMESTAMP");
    case Kind::Function: return transform_function(std::move(node.get<Kind::Function>()));
    case Kind::AggregateFunction: return transform_aggregate(std::move(node));
    default: return node;
  }
}

}  // namespace vernatic::exasol
