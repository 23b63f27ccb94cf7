// The SQLite per-node transform, its function rewrites and its date rewrites.
#include "sql/pipeline/transforms/sqlite.hpp"

#include <string>
#include <unordered_map>
#include <utility>

#include "base/ascii.hpp"
#include "sql/pipeline/transforms/builders.hpp"
#include "sql/pipeline/walk.hpp"

namespace vernatic::sqlite {
namespace {

using namespace xform;
using DTF = DateTimeField;

DataType integer_type() {
  DataType::Int t;
  t.integer_spelling = true;
  return DataType(t);
}
DataType real_type() {
  DataType::Float t;
  t.real_spelling = true;
  return DataType(t);
}

bool is_float_cast(const Expression& e) {
  const Cast* c = e.get_if<Kind::Cast>();
  if (!c) return false;
  if (c->to.is<DataType::Float>() || c->to.is<DataType::Double>()) return true;
  const auto* custom = c->to.get_if<DataType::Custom>();
  return custom && (normalise::iequals(custom->name, "double") || normalise::iequals(custom->name, "real"));
}

// The text of a word argument; a column counts only without a table.
std::optional<std::string> word_text(const Expression& e) {
  if (const std::string* s = string_text(e)) return *s;
  if (const Identifier* id = e.get_if<Kind::Identifier>()) return id->name;
  if (const Column* c = e.get_if<Kind::Column>(); c && !c->table) return c->name.name;
  if (const Var* v = e.get_if<Kind::Var>()) return v->this_;
  return std::nullopt;
}

Expression sum_of(Expression x, bool distinct, std::optional<Expression> filter) {
  AggFunc f;
  f.this_ = std::move(x);
  f.distinct = distinct;
  f.filter = std::move(filter);
  return Expression::make<Kind::Sum>(std::move(f));
}

Expression like(Expression text, Expression pattern, std::optional<Expression> escape) {
  LikeOp op;
  op.left = std::move(text);
  op.right = std::move(pattern);
  op.escape = std::move(escape);
  return Expression::make<Kind::Like>(std::move(op));
}

Expression trim_call(TrimFunc& t) {
  const char* name = t.position == TrimPosition::Leading ? "LTRIM" : t.position == TrimPosition::Trailing ? "RTRIM" : "TRIM";
  std::vector<Expression> args = args_of(std::move(t.this_));
  if (t.characters) args.push_back(std::move(*t.characters));
  return call(name, std::move(args));
}

Expression aggregate(Expression node) {
  AggregateFunction& a = node.get<Kind::AggregateFunction>();
  const std::string name = upper(a.name);
  const std::size_t n = a.args.size();
  if ((name == "LISTAGG" || name == "STRING_AGG" || name == "ARRAY_AGG") && n >= 1)
    return call("GROUP_CONCAT", std::move(a.args));
  if ((name == "JSON_AGG" || name == "JSONB_AGG") && n == 1) return call("JSON_GROUP_ARRAY", std::move(a.args));
  if (name == "JSON_OBJECT_AGG" && n == 2) return call("JSON_GROUP_OBJECT", std::move(a.args));
  if (name == "ANY_VALUE" && n >= 1) {
    AggFunc f;
    f.this_ = std::move(a.args[0]);
    f.distinct = a.distinct;
    f.filter = std::move(a.filter);
    return Expression::make<Kind::Max>(std::move(f));
  }
  if (name == "COUNT_IF" && n >= 1) {
    Expression flag = case_node(std::nullopt, when_of(std::move(a.args[0]), int_lit(1)), int_lit(0));
    return sum_of(std::move(flag), a.distinct, std::move(a.filter));
  }
  return node;
}

Expression datediff(Function& f) {
  std::string unit = quorlane::base::ascii_lower(word_text(f.args[2]).value_or("day"));
  Expression base = paren(binary<Kind::Sub>(call("JULIANDAY", args_of(std::move(f.args[0]))),
                                            call("JULIANDAY", args_of(std::move(f.args[1])))));
  Expression scaled = unit == "minute"   ? binary<Kind::Mul>(std::move(base), num_lit("1440.0"))
                      : unit == "second" ? binary<Kind::Mul>(std::move(base), num_lit("86400.0"))
                      : unit == "hour"   ? binary<Kind::Mul>(std::move(base), num_lit("24.0"))
                      : unit == "month"  ? binary<Kind::Div>(std::move(base), num_lit("30.0"))
                      : unit == "year"   ? binary<Kind::Div>(std::move(base), num_lit("365.0"))
                                         : std::move(base);
  return cast_node(std::move(scaled), integer_type());
}

// INSTR has no start position: search the tail from the start (below 1 counts as 1) and shift
// a hit back to a position in the whole text; 0 stays not found.
Expression instr_from(Expression sub, Expression str, Expression start) {
  Expression from = call("MAX", args_of(std::move(start), int_lit(1)));
  Expression hit = call("INSTR", args_of(call("SUBSTR", args_of(std::move(str), from.clone())), std::move(sub)));
  Expression none = binary<Kind::Eq>(hit.clone(), int_lit(0));
  Expression at = binary<Kind::Sub>(binary<Kind::Add>(std::move(hit), std::move(from)), int_lit(1));
  return case_node(std::nullopt, when_of(std::move(none), int_lit(0)), std::move(at));
}

// A DateDiff node (end, start, unit) as the Julian-day difference of DATEDIFF(end, start, unit);
// a unit that difference does not scale to stays as it is.
Expression date_diff_node(Expression node) {
  DateDiffFunc& d = node.get<Kind::DateDiff>();
  const IntervalUnit unit = d.unit.value_or(IntervalUnit::Day);
  std::string_view word;
  switch (unit) {
    case IntervalUnit::Day: word = "day"; break;
    case IntervalUnit::Hour: word = "hour"; break;
    case IntervalUnit::Minute: word = "minute"; break;
    case IntervalUnit::Second: word = "second"; break;
    case IntervalUnit::Month: word = "month"; break;
    case IntervalUnit::Year: word = "year"; break;
    default: return node;
  }
  Function f;
  f.name = "DATEDIFF";
  f.args = args_of(std::move(d.this_), std::move(d.expression), str_lit(word));
  return datediff(f);
}

Expression dpipe(Expression a, Expression b) {
  DPipe d;
  d.this_ = std::move(a);
  d.expression = std::move(b);
  return Expression::make<Kind::DPipe>(std::move(d));
}

}  // namespace

std::optional<DateTimeField> parse_date_part(const Expression& part) {
  std::optional<std::string> text = word_text(part);
  if (!text) return std::nullopt;
  const std::string w = quorlane::base::ascii_lower(*text);
  struct Row {
    std::string_view word;
    DTF (*field)();
  };
  static const Row kRows[] = {
      {"yy", [] { return DTF(DTF::Year{}); }},         {"year", [] { return DTF(DTF::Year{}); }},
      {"yyyy", [] { return DTF(DTF::Year{}); }},       {"mm", [] { return DTF(DTF::Month{}); }},
      {"mon", [] { return DTF(DTF::Month{}); }},       {"month", [] { return DTF(DTF::Month{}); }},
      {"dd", [] { return DTF(DTF::Day{}); }},          {"day", [] { return DTF(DTF::Day{}); }},
      {"h", [] { return DTF(DTF::Hour{}); }},          {"hh", [] { return DTF(DTF::Hour{}); }},
      {"hr", [] { return DTF(DTF::Hour{}); }},         {"hrs", [] { return DTF(DTF::Hour{}); }},
      {"hour", [] { return DTF(DTF::Hour{}); }},       {"hours", [] { return DTF(DTF::Hour{}); }},
      {"mi", [] { return DTF(DTF::Minute{}); }},       {"min", [] { return DTF(DTF::Minute{}); }},
      {"mins", [] { return DTF(DTF::Minute{}); }},     {"minute", [] { return DTF(DTF::Minute{}); }},
      {"minutes", [] { return DTF(DTF::Minute{}); }},  {"s", [] { return DTF(DTF::Second{}); }},
      {"ss", [] { return DTF(DTF::Second{}); }},       {"sec", [] { return DTF(DTF::Second{}); }},
      {"secs", [] { return DTF(DTF::Second{}); }},     {"second", [] { return DTF(DTF::Second{}); }},
      {"seconds", [] { return DTF(DTF::Second{}); }},  {"dw", [] { return DTF(DTF::DayOfWeek{}); }},
      {"dow", [] { return DTF(DTF::DayOfWeek{}); }},   {"dayofweek", [] { return DTF(DTF::DayOfWeek{}); }},
      {"dy", [] { return DTF(DTF::DayOfYear{}); }},    {"doy", [] { return DTF(DTF::DayOfYear{}); }},
      {"dayofyear", [] { return DTF(DTF::DayOfYear{}); }}, {"epoch", [] { return DTF(DTF::Epoch{}); }},
  };
  for (const Row& r : kRows)
    if (r.word == w) return r.field();
  return std::nullopt;
}

Expression strftime_call(std::string_view format, Expression date) {
  return call("STRFTIME", args_of(str_lit(format), std::move(date)));
}

Expression transform_extract(ExtractFunc x) {
  const char* format = nullptr;
  bool real = false;
  const DTF& f = x.field;
  if (f.is<DTF::Year>()) format = "%Y";
  else if (f.is<DTF::Month>()) format = "%m";
  else if (f.is<DTF::Day>()) format = "%d";
  else if (f.is<DTF::Hour>()) format = "%H";
  else if (f.is<DTF::Minute>()) format = "%M";
  else if (f.is<DTF::Second>()) format = "%f", real = true;
  else if (f.is<DTF::DayOfWeek>()) format = "%w";
  else if (f.is<DTF::DayOfYear>()) format = "%j";
  else if (f.is<DTF::Epoch>()) format = "%s", real = true;
  if (!format) return Expression::make<Kind::Extract>(std::move(x));
  return cast_node(strftime_call(format, std::move(x.this_)), real ? real_type() : integer_type());
}

Expression transform_date_trunc(DateTruncFunc t) {
  const DTF& u = t.unit;
  if (u.is<DTF::Day>()) return call("DATE", args_of(std::move(t.this_)));
  const char* format = u.is<DTF::Year>()     ? "%Y-01-01"
                       : u.is<DTF::Month>()  ? "%Y-%m-01"
                       : u.is<DTF::Hour>()   ? "%Y-%m-%d %H:00:00"
                       : u.is<DTF::Minute>() ? "%Y-%m-%d %H:%M:00"
                       : u.is<DTF::Second>() ? "%Y-%m-%d %H:%M:%S"
                                             : nullptr;
  if (!format) return Expression::make<Kind::DateTrunc>(std::move(t));
  return strftime_call(format, std::move(t.this_));
}

Expression real_division(Expression node) {
  BinaryOp* op = node.get_if<Kind::Div>();
  if (!op) return node;
  const std::string* n = number_text(op->right);
  if ((n && n->find('.') != std::string::npos) || is_float_cast(op->right) || is_float_cast(op->left)) return node;
  op->left = cast_node(std::move(op->left), real_type());
  return node;
}

Result<Expression> walk_real_division(Expression statement) { return rewrite_walk(std::move(statement), real_division); }

Expression transform_function(Function f) {
  const std::string name = upper(f.name);
  const std::size_t n = f.args.size();
  auto& a = f.args;
  auto renamed = [&](std::string_view to) { return call(to, std::move(a)); };
  if (name == "NVL" && n == 2) return binary_func<Kind::IfNull>(std::move(a[0]), std::move(a[1]));
  if (name == "COALESCE") return varargs<Kind::Coalesce>(std::move(a));
  if (name == "CHR" && n == 1) return renamed("CHAR");
  if (name == "LEN" && n == 1) return unary<Kind::Length>(std::move(a[0]));
  if (name == "STRPOS" && n == 2) return renamed("INSTR");
  if (name == "CHARINDEX" && n == 3) return instr_from(std::move(a[0]), std::move(a[1]), std::move(a[2]));
  if ((name == "POSITION" && n == 2) || (name == "CHARINDEX" && n >= 2))
    return call("INSTR", args_of(std::move(a[1]), std::move(a[0])));
  if (name == "CONCAT" && n >= 2) {
    Expression chain = dpipe(std::move(a[0]), std::move(a[1]));
    for (std::size_t i = 2; i < n; ++i) chain = dpipe(std::move(chain), std::move(a[i]));
    return chain;
  }
  if (name == "SUBSTRING") return renamed("SUBSTRING");
  if (name == "LIKE" && n == 2) return like(std::move(a[1]), std::move(a[0]), std::nullopt);
  if (name == "LIKE" && n == 3) return like(std::move(a[1]), std::move(a[0]), std::move(a[2]));
  if (name == "GLOB" && n == 2) return binary<Kind::Glob>(std::move(a[1]), std::move(a[0]));
  if (name == "LEVENSHTEIN" && n >= 1) return renamed("EDITDIST3");
  if (name == "LEAST" && n >= 1) return renamed("MIN");
  if (name == "GREATEST" && n >= 1) return renamed("MAX");
  if (name == "TRUNC" && n >= 2) return call("TRUNC", args_of(std::move(a[0])));
  if (name == "CEILING" && n == 1) {
    CeilFunc c;
    c.this_ = std::move(a[0]);
    return Expression::make<Kind::Ceil>(std::move(c));
  }
  if (name == "RAND") return call("RANDOM");
  if (name == "NOW" || name == "GETDATE") return Expression::make<Kind::CurrentTimestamp>();
  if (name == "STRFTIME" && n == 1)
    return call("STRFTIME", args_of(std::move(a[0]), Expression::make<Kind::CurrentTimestamp>()));
  if ((name == "DATEDIFF" || name == "DATE_DIFF") && n == 3) return datediff(f);
  if (name == "DATE_PART" && n == 2) {
    std::optional<DTF> part = parse_date_part(a[0]);
    if (!part) return renamed("DATE_PART");
    ExtractFunc x;
    x.this_ = std::move(a[1]);
    x.field = std::move(*part);
    return transform_extract(std::move(x));
  }
  if (name == "DATE_TRUNC" && n == 2) {
    std::optional<DTF> part = parse_date_part(a[0]);
    if (!part) return renamed("DATE_TRUNC");
    DateTruncFunc t;
    t.this_ = std::move(a[1]);
    t.unit = std::move(*part);
    return transform_date_trunc(std::move(t));
  }
  if ((name == "LISTAGG" || name == "STRING_AGG") && n >= 1) return renamed("GROUP_CONCAT");
  if ((name == "JSON_AGG" || name == "JSONB_AGG") && n == 1) return renamed("JSON_GROUP_ARRAY");
  if (name == "JSON_OBJECT_AGG" && n == 2) return renamed("JSON_GROUP_OBJECT");
  if (name == "JSON_BUILD_ARRAY") return renamed("JSON_ARRAY");
  if (name == "JSON_BUILD_OBJECT") return renamed("JSON_OBJECT");
  return Expression::make<Kind::Function>(std::move(f));
}

Result<Expression> transform_expr(Expression node) {
  switch (node.kind()) {
    case Kind::Literal:
      if (auto* d = node.get<Kind::Literal>().get_if<Literal::Date>()) return str_lit(d->_0);
      return node;
    case Kind::ILike: {
      LikeOp& op = node.get<Kind::ILike>();
      LikeOp out;
      out.left = unary<Kind::Lower>(op.left.clone());
      out.right = unary<Kind::Lower>(op.right.clone());
      out.escape = std::move(op.escape);
      out.quantifier = std::move(op.quantifier);
      return Expression::make<Kind::Like>(std::move(out));
    }
    case Kind::Substring:
      node.get<Kind::Substring>().from_for_syntax = false;
      return node;
    case Kind::DateDiff: return date_diff_node(std::move(node));
    case Kind::Trim: return trim_call(node.get<Kind::Trim>());
    case Kind::Greatest: return call("MAX", std::move(node.get<Kind::Greatest>().expressions));
    case Kind::Least: return call("MIN", std::move(node.get<Kind::Least>().expressions));
    // IfFunc keeps its kind: SQLite's writer names it IIF, and as a plain IIF call a SQLite
    // source's conditional would reach other targets under a name they lack.
    case Kind::Nvl: {
      BinaryFunc& f = node.get<Kind::Nvl>();
      return binary_func<Kind::IfNull>(std::move(f.this_), std::move(f.expression));
    }
    case Kind::TryCast: return Expression::make<Kind::Cast>(std::move(node.get<Kind::TryCast>()));
    case Kind::SafeCast: return Expression::make<Kind::Cast>(std::move(node.get<Kind::SafeCast>()));
    case Kind::CountIf: {
      AggFunc& f = node.get<Kind::CountIf>();
      return sum_of(call("IIF", args_of(std::move(f.this_), int_lit(1), int_lit(0))), f.distinct, std::move(f.filter));
    }
    case Kind::Random:
    case Kind::Rand: return call("RANDOM");
    case Kind::CreateTable: {
      TableRef& name = node.get<Kind::CreateTable>().name;
      if (name.schema && !name.catalog && normalise::iequals(name.schema->name, "public")) name.schema.reset();
      return node;
    }
    case Kind::Pragma: {
      Pragma& p = node.get<Kind::Pragma>();
      if (p.value || p.args.size() == 1) p.use_assignment_syntax = true;
      return node;
    }
    case Kind::Function: return transform_function(std::move(node.get<Kind::Function>()));
    case Kind::AggregateFunction: return aggregate(std::move(node));
    case Kind::Extract: return transform_extract(std::move(node.get<Kind::Extract>()));
    case Kind::DateTrunc: return transform_date_trunc(std::move(node.get<Kind::DateTrunc>()));
    default: return node;
  }
}

}  // namespace vernatic::sqlite
