// BigQuery's rewrites of generic calls: other dialects' names and argument orders, the calls
// BigQuery keeps as dedicated nodes, and the PARSE_* formats in their short spellings.
#include <string>
#include <utility>

#include "sql/pipeline/kit/text_chain.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/transforms/bigquery.hpp"

namespace vernatic::bigquery {
namespace {

using namespace xform;

// Rewrites function calls by name through two tables. transform_function looks the upper-cased
// name up first in kRenames, where only the name changes, and then in kRows, where a small rule
// reorders arguments or builds a dedicated node. A rule owns the call it is given, and one that
// cannot use the number of arguments hands the call back through unchanged. function_kept consults
// the same two tables, so a new row is seen by both without further edits.
Expression unchanged(Function&& f) { return Expression::make<Kind::Function>(std::move(f)); }
Expression renamed(Function&& f, std::string_view name) { return call(name, std::move(f.args)); }

// Makes a literal path start at the root for GET_PATH: 'a.b' becomes '$.a.b' and '[0]' becomes
// '$[0]'. A path computed at run time is returned as it is.
Expression absolute_path(Expression path) {
  const CompactText* t = string_text(path);
  if (!t) return path;
  if (!t->empty() && (*t)[0] == '$') return path;
  if (!t->empty() && (*t)[0] == '[') return str_lit("$" + *t);
  return str_lit("$." + *t);
}

// The unit of DATEADD(u, n, d): read from a bare word only; a string or anything else is DAY.
IntervalUnit dateadd_unit(const Expression& u) {
  std::string text;
  if (const Identifier* i = u.get_if<Kind::Identifier>()) text = i->name;
  else if (const Column* c = u.get_if<Kind::Column>(); c && !c->table()) text = c->name.name;
  else if (const Var* v = u.get_if<Kind::Var>()) text = v->this_;
  else return IntervalUnit::Day;
  static constexpr std::pair<std::string_view, IntervalUnit> kUnits[] = {
      {"YY", IntervalUnit::Year},          {"YEAR", IntervalUnit::Year},
      {"YYYY", IntervalUnit::Year},        {"YEARS", IntervalUnit::Year},
      {"Q", IntervalUnit::Quarter},        {"QQ", IntervalUnit::Quarter},
      {"QUARTER", IntervalUnit::Quarter},  {"QUARTERS", IntervalUnit::Quarter},
      {"M", IntervalUnit::Month},          {"MM", IntervalUnit::Month},
      {"MONTH", IntervalUnit::Month},      {"MONTHS", IntervalUnit::Month},
      {"WK", IntervalUnit::Week},          {"WW", IntervalUnit::Week},
      {"WEEK", IntervalUnit::Week},        {"WEEKS", IntervalUnit::Week},
      {"HH", IntervalUnit::Hour},          {"HOUR", IntervalUnit::Hour},
      {"HOURS", IntervalUnit::Hour},       {"N", IntervalUnit::Minute},
      {"MI", IntervalUnit::Minute},        {"MINUTE", IntervalUnit::Minute},
      {"MINUTES", IntervalUnit::Minute},   {"S", IntervalUnit::Second},
      {"SS", IntervalUnit::Second},        {"SECOND", IntervalUnit::Second},
      {"SECONDS", IntervalUnit::Second},   {"MS", IntervalUnit::Millisecond},
      {"MILLISECOND", IntervalUnit::Millisecond}, {"MILLISECONDS", IntervalUnit::Millisecond},
      {"US", IntervalUnit::Microsecond},   {"MICROSECOND", IntervalUnit::Microsecond},
      {"MICROSECONDS", IntervalUnit::Microsecond},
  };
  // The table holds upper-case names, so mm and MM both give Month. DAY has no row because the
  // fallback below already yields it, as it does for any word not listed.
  const std::string key = upper(text);
  for (const auto& [name, unit] : kUnits)
    if (name == key) return unit;
  return IntervalUnit::Day;
}

// Handles calls that are already in BigQuery's form, so only the format literal changes: '%Y-%m-%d
// %H:%M:%S' becomes '%F %T'. The source span and inferred type are cleared even when the format
// stays. shorten_parse_format does the same replacement for the SAFE form parsed as a method call.
Expression parse_call(Function&& f) {
  f.span.reset();
  f.inferred_type.reset();
  if (!f.args.empty())
    if (const CompactText* t = string_text(f.args[0]))
      f.args[0] = str_lit(normalise::replace_all(normalise::replace_all(*t, "%Y-%m-%d", "%F"), "%H:%M:%S", "%T"));
  return unchanged(std::move(f));
}

Expression named_arg(std::string_view name, Expression value) {
  NamedArgument n;
  n.name = make_identifier(name);
  n.value = std::move(value);
  n.separator = NamedArgSeparator::DArrow;
  return Expression::make<Kind::NamedArgument>(std::move(n));
}

using Rule = Expression (*)(Function&&);
// The name must be written in upper case, since it is compared exactly with an upper-cased call
// name. The rule is a plain function pointer, so a lambda used as one cannot capture anything.
struct Row {
  std::string_view name;
  Rule rule;
};

// Rows whose only change is the name; every argument kept in order.
constexpr std::pair<std::string_view, std::string_view> kRenames[] = {
    {"CHAR_LENGTH", "LENGTH"},
    {"CHARACTER_LENGTH", "LENGTH"},
    {"OCTET_LENGTH", "BYTE_LENGTH"},
    {"SUBSTR", "SUBSTRING"},
    {"LEVENSHTEIN", "EDIT_DISTANCE"},
    {"MD5", "MD5"},
    {"SHA", "SHA1"},
    {"SHA2", "SHA256"},
    {"HEX_DECODE_BINARY", "FROM_HEX"},
    {"OBJECT_CONSTRUCT_KEEP_NULL", "JSON_OBJECT"},
    {"JSON_EXTRACT_STRING_ARRAY", "JSON_VALUE_ARRAY"},
    {"COUNT_IF", "COUNTIF"},
    {"APPROX_DISTINCT", "APPROX_COUNT_DISTINCT"},
    {"GENERATE_SERIES", "GENERATE_ARRAY"},
    {"TO_TIMESTAMP", "PARSE_TIMESTAMP"},
    {"UNIX_TIMESTAMP", "UNIX_SECONDS"},
    {"FROM_UNIXTIME", "TIMESTAMP_SECONDS"},
    {"DATE_FORMAT", "FORMAT_DATE"},
    {"DATEDIFF", "DATE_DIFF"},
    {"TIMESTAMPDIFF", "TIMESTAMP_DIFF"},
    {"DATE_ADD", "DATE_ADD"},
};

// A name that also stands in kRenames would never reach its rule here, because that table is
// searched first. The arity checks keep a call with an unexpected number of arguments as it was
// written.
const Row kRows[] = {
    {"NVL", [](Function&& f) { return f.args.size() == 2 ? varargs<Kind::Coalesce>(std::move(f.args)) : unchanged(std::move(f)); }},
    {"IFNULL", [](Function&& f) { return f.args.size() == 2 ? varargs<Kind::Coalesce>(std::move(f.args)) : unchanged(std::move(f)); }},
    {"ISNULL", [](Function&& f) { return f.args.size() == 2 ? varargs<Kind::Coalesce>(std::move(f.args)) : unchanged(std::move(f)); }},
    {"LEN", [](Function&& f) { return f.args.size() == 1 ? unary_func<Kind::Length>(std::move(f.args[0])) : unchanged(std::move(f)); }},
    {"POSITION",
     [](Function&& f) {
       if (f.args.size() != 2) return unchanged(std::move(f));
       // The operands swap places: POSITION takes the needle first and STRPOS the text first, so
       // POSITION('b', s) becomes STRPOS(s, 'b').
       return call("STRPOS", args_of(std::move(f.args[1]), std::move(f.args[0])));
     }},
    {"SPLIT",
     [](Function&& f) {
       if (f.args.empty() || f.args.size() > 2) return unchanged(std::move(f));
       SplitFunc s;
       s.this_ = std::move(f.args[0]);
       // The comma is written out when the source gave no delimiter, so the Split node holds one
       // in either case.
       s.delimiter = f.args.size() == 2 ? std::move(f.args[1]) : str_lit(",");
       return Expression::make<Kind::Split>(std::move(s));
     }},
    {"EDITDISTANCE",
     [](Function&& f) {
       if (f.args.size() == 2) return call("EDIT_DISTANCE", std::move(f.args));
       if (f.args.size() != 3) return unchanged(std::move(f));
       // BigQuery takes the limit as a named argument, so EDITDISTANCE(a, b, 3) becomes
       // EDIT_DISTANCE(a, b, max_distance => 3).
       return call("EDIT_DISTANCE", args_of(std::move(f.args[0]), std::move(f.args[1]),
                                            named_arg("max_distance", std::move(f.args[2]))));
     }},
    {"REGEXP_SUBSTR",
     [](Function&& f) {
       // REGEXP_EXTRACT accepts text, pattern, position and occurrence, so arguments after the
       // fourth are cut. The size test matters because resize would pad a shorter list with empty
       // expressions.
       if (f.args.size() > 4) f.args.resize(4);
       return call("REGEXP_EXTRACT", std::move(f.args));
     }},
    {"REGEXP_REPLACE",
     [](Function&& f) {
       if (f.args.size() < 4) return unchanged(std::move(f));
       // BigQuery's REGEXP_REPLACE takes text, pattern and replacement. The check above guarantees
       // at least four arguments, so this can only shorten the list.
       f.args.resize(3);
       return call("REGEXP_REPLACE", std::move(f.args));
     }},
    {"NEWID", [](Function&&) { return call("GENERATE_UUID"); }},
    {"UUID", [](Function&&) { return call("GENERATE_UUID"); }},
    {"GET_PATH",
     [](Function&& f) {
       if (f.args.size() != 2) return unchanged(std::move(f));
       JsonExtractFunc j;
       j.this_ = std::move(f.args[0]);
       j.path = absolute_path(std::move(f.args[1]));
       return Expression::make<Kind::JsonExtract>(std::move(j));
     }},
    {"GROUP_CONCAT",
     [](Function&& f) { return f.args.empty() ? unchanged(std::move(f)) : call("STRING_AGG", std::move(f.args)); }},
    {"CARDINALITY",
     [](Function&& f) { return f.args.size() == 1 ? unary_func<Kind::ArrayLength>(std::move(f.args[0])) : unchanged(std::move(f)); }},
    {"CEILING",
     [](Function&& f) {
       // CEILING with a second argument is kept as a call, since this rule moves just one operand
       // into the node.
       if (f.args.size() != 1) return unchanged(std::move(f));
       CeilFunc c;
       c.this_ = std::move(f.args[0]);
       return Expression::make<Kind::Ceil>(std::move(c));
     }},
    {"RANDOM", [](Function&&) { return Expression::make<Kind::Rand>(); }},
    {"NOW", [](Function&&) { return Expression::make<Kind::CurrentTimestamp>(); }},
    {"GETDATE", [](Function&&) { return Expression::make<Kind::CurrentTimestamp>(); }},
    {"CURRENT_DATE",
     [](Function&& f) { return f.args.empty() ? Expression::make<Kind::CurrentDate>() : call("CURRENT_DATE", std::move(f.args)); }},
    {"TO_DATE",
     [](Function&& f) {
       // TO_DATE(s) becomes DATE(s). With a format the order turns round, as PARSE_DATE wants the
       // format first, and a literal format is converted to strftime on the way. Arguments after
       // the second are not carried over.
       if (f.args.size() <= 1) return call("DATE", std::move(f.args));
       return call("PARSE_DATE", args_of(convert_format_argument(std::move(f.args[1])), std::move(f.args[0])));
     }},
    {"TO_TIME", [](Function&& f) { return f.args.size() == 1 ? call("TIME", std::move(f.args)) : unchanged(std::move(f)); }},
    {"DATEADD",
     [](Function&& f) {
       if (f.args.size() != 3) return unchanged(std::move(f));
       DateAddFunc d;
       // The unit is read before anything is moved out of the list. DATEADD(mm, 2, d) gives the
       // unit Month, the interval 2 and the date d, each in its own field of the node.
       d.unit = dateadd_unit(f.args[0]);
       d.interval = std::move(f.args[1]);
       d.this_ = std::move(f.args[2]);
       return Expression::make<Kind::DateAdd>(std::move(d));
     }},
    {"PARSE_DATE", parse_call},
    {"PARSE_DATETIME", parse_call},
    {"PARSE_TIMESTAMP", parse_call},
    {"SAFE.PARSE_DATE", parse_call},
    {"SAFE.PARSE_DATETIME", parse_call},
    {"SAFE.PARSE_TIMESTAMP", parse_call},
};

}  // namespace

// Judges by the name alone, not by the arguments. NVL with three arguments is reported as not kept
// although its rule would return it unchanged, which is the harmless direction to be wrong in.
bool function_kept(const Function& f) noexcept { return !named_by_a_row(f.name, kRenames, kRows); }

Result<Expression> transform_function(Function f) {
  // The upper-cased name is a separate string, so it stays valid while the call itself is moved
  // into a rule.
  const std::string name = upper(f.name);
  // A row that maps a name to itself, such as MD5, still rebuilds the call from its arguments, so
  // md5(x) comes out as MD5(x).
  for (const auto& [from, to] : kRenames)
    if (from == name) return renamed(std::move(f), to);
  for (const Row& row : kRows)
    if (row.name == name) return row.rule(std::move(f));
  return unchanged(std::move(f));
}

}  // namespace vernatic::bigquery
