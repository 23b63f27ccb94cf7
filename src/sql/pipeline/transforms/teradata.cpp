// The Teradata per-node transform: CAST ... FORMAT on dates and timestamps as string-to-date
// and string-to-time nodes, and other dialects' calls in Teradata's forms.
#include "sql/pipeline/transforms/other_common.hpp"
#include "sql/pipeline/transforms/other_dialects.hpp"

namespace vernatic::teradata {
namespace {

using namespace xform;

// Replaces matches in one pass from left to right and never rescans the text it has put in: with
// "XX" to "b", "aXXX" gives "abX". The pattern must not be empty, because an empty match would
// leave i where it is and the loop would not end.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t i = 0;
  while (true) {
    const std::size_t at = s.find(from, i);
    if (at == std::string::npos) break;
    out.append(s, i, at - i);
    out += to;
    i = at + from.size();
  }
  out.append(s, i, std::string::npos);
  s = std::move(out);
}

// The first rule that fits by upper-case name and argument count wins. The rules move arguments
// out of f, so each returns at once, and f is still whole when the last line wraps it again.
Expression function(Function f) {
  const std::string name = upper(f.name);
  const std::size_t n = f.args.size();
  auto& a = f.args;
  if ((name == "NVL" || name == "IFNULL" || name == "ISNULL") && n == 2) return varargs<Kind::Coalesce>(std::move(a));
  if (name == "NOW" || name == "GETDATE") return Expression::make<Kind::CurrentTimestamp>();
  if ((name == "LEN" || name == "LENGTH") && n == 1) return unary_func<Kind::Length>(std::move(a[0]));
  if (name == "RAND") return Expression::make<Kind::Random>();
  if ((name == "SIZE" || name == "ARRAY_LENGTH") && n == 1) return call("CARDINALITY", std::move(a));
  if (name == "STRPOS" && n >= 2) return call("INSTR", std::move(a));
  // The searched text comes second in these calls but first in INSTR: LOCATE('b', s) becomes
  // INSTR(s, 'b').
  if ((name == "LOCATE" || name == "CHARINDEX") && n >= 2) return call("INSTR", args_of(std::move(a[1]), std::move(a[0])));
  if (name == "SUBSTR") return call("SUBSTRING", std::move(a));
  // STRFTIME has the format first, TO_CHAR the value, so the two change places.
  if (name == "STRFTIME" && n >= 2) return call("TO_CHAR", args_of(std::move(a[1]), std::move(a[0])));
  if (name == "DATE_FORMAT" && n >= 2) return call("TO_CHAR", std::move(a));
  return Expression::make<Kind::Function>(std::move(f));
}

}  // namespace

// Turns a FORMAT picture into percent codes: "YYYY-MM-DD" gives "%Y-%m-%d" and "HH:MI:SS" gives
// "%H:%M:%S". Text that no step matches, such as separators, is kept.
std::string convert_format(std::string_view format) {
  // The order matters: a longer run must come before a shorter one that it contains. Were YY tried
  // before YYYY, a four-digit year would become "%y%y"; likewise MMM would become "%mM" if MM came
  // first.
  static constexpr std::pair<std::string_view, std::string_view> kSteps[] = {
      {"YYYY", "%Y"}, {"Y4", "%Y"},  {"YY", "%y"},  {"MMMM", "%B"}, {"MMM", "%b"}, {"MM", "%m"}, {"M4", "%B"},
      {"M3", "%b"},   {"EEEE", "%A"}, {"EEE", "%a"}, {"EE", "%a"},  {"E4", "%A"},  {"E3", "%a"}, {"DDD", "%j"},
      {"DD", "%d"},   {"D3", "%j"},  {"HH24", "%H"}, {"HH", "%H"},  {"SSSSSS", "%f"}, {"SS", "%S"}, {"MI", "%M"}};
  std::string out(format);
  // Each step works on the output of the steps before it, so a new entry must not match a code
  // that an earlier entry writes.
  for (const auto& [from, to] : kSteps) replace_all(out, from, to);
  return out;
}

Result<Expression> transform_expr(Expression node) {
  const Kind k = node.kind();
  switch (k) {
    case Kind::Cast: {
      Cast& c = node.get<Kind::Cast>();
      // Stays null when the cast has no format or string_text finds no string in it, and such a
      // cast is left alone.
      const CompactText* format = c.format ? string_text(*c.format) : nullptr;
      if (!format) return node;
      if (c.to.is<DataType::Date>()) {
        StrToDate s;
        s.this_ = std::move(c.this_);
        // The format is read from c.format, which moving c.this_ out does not touch.
        s.format = convert_format(*format);
        return Expression::make<Kind::StrToDate>(std::move(s));
      }
      if (c.to.is<DataType::Timestamp>()) {
        StrToTime s;
        s.this_ = std::move(c.this_);
        s.format = convert_format(*format);
        return Expression::make<Kind::StrToTime>(std::move(s));
      }
      // A cast to another type keeps its FORMAT clause.
      return node;
    }
    case Kind::Coalesce: node.get<Kind::Coalesce>().original_name.reset(); return node;
    case Kind::IfNull: return coalesce_of_pair(node.get<Kind::IfNull>());
    case Kind::Nvl: return coalesce_of_pair(node.get<Kind::Nvl>());
    case Kind::SafeCast: return Expression::make<Kind::TryCast>(std::move(node.get<Kind::SafeCast>()));
    case Kind::CountIf: return count_if_node(node.get<Kind::CountIf>());
    case Kind::Rand: {
      const Rand& r = node.get<Kind::Rand>();
      // The Random node built here takes no bounds, so a Rand with a lower or upper bound is kept.
      if (r.lower || r.upper) return node;
      return Expression::make<Kind::Random>();
    }
    case Kind::AggregateFunction: {
      if (auto sum = count_if_call(node.get<Kind::AggregateFunction>())) return std::move(*sum);
      return node;
    }
    case Kind::Function: return function(std::move(node.get<Kind::Function>()));
    default: return node;
  }
}

}  // namespace vernatic::teradata
