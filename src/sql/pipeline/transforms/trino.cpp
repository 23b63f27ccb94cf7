// The Trino and Dune per-node transform and the split of interval texts.
#include "sql/pipeline/transforms/trino.hpp"

#include <vector>

#include "base/utf8.hpp"
#include "sql/pipeline/kit/lowerings.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/transforms/positions.hpp"

namespace vernatic::trino {
namespace {

using namespace xform;
using IU = IntervalUnit;

// Splits at Unicode white space into views of s, which must outlive the result. `start` is npos
// between words, so leading, trailing and repeated blanks give no empty word: ' 3  days' gives "3"
// and "days".
std::vector<std::string_view> words_of(std::string_view s) {
  std::vector<std::string_view> words;
  std::size_t i = 0, start = std::string_view::npos;
  while (i < s.size()) {
    std::size_t at = i;
    // The decoder moves i past the character, which is what ends the loop; `at` keeps the
    // character's first byte, where a word starts or stops.
    const char32_t cp = quorlane::base::decode_utf8(s, i, quorlane::base::Utf8Rules::Pattern);
    const bool space = quorlane::base::is_white_space(cp);
    if (space && start != std::string_view::npos) words.push_back(s.substr(start, at - start)), start = std::string_view::npos;
    else if (!space && start == std::string_view::npos) start = at;
  }
  if (start != std::string_view::npos) words.push_back(s.substr(start));
  return words;
}

Expression aggregate(AggregateFunction a) {
  // Returning here lets the COUNT_IF rule below read args[0].
  if (a.args.empty()) return Expression::make<Kind::AggregateFunction>(std::move(a));
  const std::string name = upper(a.name);
  if (name == "VAR" || name == "VARIANCE") {
    AggregateFunction out;
    // The two names part ways: VAR becomes the population variance, VARIANCE the sample one. For 1
    // and 3 that is 1 against 2.
    out.name = name == "VAR" ? "VAR_POP" : "VAR_SAMP";
    out.args = std::move(a.args);
    out.filter = std::move(a.filter);
    out.distinct = a.distinct;
    return Expression::make<Kind::AggregateFunction>(std::move(out));
  }
  if (name == "ANY_VALUE") return call("ARBITRARY", std::move(a.args));
  if (name == "STRING_AGG" || name == "GROUP_CONCAT") return call("LISTAGG", std::move(a.args));
  if (name == "COUNT_IF") return count_if_sum(std::move(a.args[0]), a.distinct, std::move(a.filter));
  return Expression::make<Kind::AggregateFunction>(std::move(a));
}

// Matches the name in any case. `renamed` and `swapped` move the arguments out of f, so a rule
// that uses one must return its result; only a call no rule has touched may reach the last return.
Expression function(Function f) {
  const std::string name = upper(f.name);
  const std::size_t n = f.args.size();
  auto& a = f.args;
  auto renamed = [&](std::string_view to) { return call(to, std::move(a)); };
  auto swapped = [&](std::string_view to) { return call(to, args_of(std::move(a[1]), std::move(a[0]))); };
  if ((name == "NVL" || name == "IFNULL" || name == "ISNULL") && n == 2) return varargs<Kind::Coalesce>(std::move(a));
  if (name == "NOW" || name == "GETDATE") return Expression::make<Kind::CurrentTimestamp>();
  if (name == "LEN" && n == 1) return unary_func<Kind::Length>(std::move(a[0]));
  if (name == "RAND") return call("RANDOM");
  if ((name == "SIZE" || name == "ARRAY_LENGTH") && n == 1) return renamed("CARDINALITY");
  if (name == "INSTR" && n >= 2) return renamed("STRPOS");
  // STRPOS's third argument counts occurrences: a start moves the search instead.
  if ((name == "LOCATE" || name == "CHARINDEX") && n == 3)
    return position_from(std::move(a[0]), std::move(a[1]), std::move(a[2]), true);
  // LOCATE and CHARINDEX take the sought text first, STRPOS second: LOCATE('b', 'abc') becomes
  // STRPOS('abc', 'b'). The three-argument rule must stay ahead of this one, since `swapped`
  // passes on two arguments and would lose the start.
  if ((name == "LOCATE" || name == "CHARINDEX") && n >= 2) return swapped("STRPOS");
  if ((name == "RLIKE" || name == "REGEXP") && n == 2) return renamed("REGEXP_LIKE");
  if (name == "SUBSTR") return renamed("SUBSTRING");
  // Without a format the call is a plain cast; with one it goes to DATE_PARSE two rules down.
  if (name == "TO_DATE" && n == 1) return cast_node(std::move(a[0]), date_type());
  if (name == "TO_TIMESTAMP" && n == 1) return cast_node(std::move(a[0]), timestamp_type());
  if ((name == "TO_DATE" || name == "TO_TIMESTAMP") && n >= 2) return renamed("DATE_PARSE");
  if (name == "TO_CHAR" && n >= 2) return renamed("DATE_FORMAT");
  if (name == "STRFTIME" && n >= 2) return swapped("DATE_FORMAT");
  if ((name == "STRING_AGG" || name == "GROUP_CONCAT") && n >= 1) return renamed("LISTAGG");
  if (name == "COLLECT_LIST" && n >= 1) return renamed("ARRAY_AGG");
  // ARRAY_AGG keeps duplicates, so the set is made by wrapping it in ARRAY_DISTINCT.
  if (name == "COLLECT_SET" && n >= 1) return call("ARRAY_DISTINCT", args_of(renamed("ARRAY_AGG")));
  if (name == "LEVENSHTEIN" && n >= 1) return renamed("LEVENSHTEIN_DISTANCE");
  if (name == "ARRAY_CONTAINS" && n == 2) return renamed("CONTAINS");
  if (name == "GET_JSON_OBJECT" && n == 2) return renamed("JSON_EXTRACT_SCALAR");
  return Expression::make<Kind::Function>(std::move(f));
}

}  // namespace

std::optional<std::pair<std::string, IntervalUnitSpec>> split_interval_literal(std::string_view text) {
  const std::vector<std::string_view> words = words_of(text);
  // Exactly two words are taken, so '1 year 2 months', with four, gives nothing.
  if (words.size() != 2) return std::nullopt;
  static constexpr std::pair<std::string_view, IU> kUnits[] = {
      {"YEAR", IU::Year},     {"MONTH", IU::Month},   {"DAY", IU::Day},
      {"HOUR", IU::Hour},     {"MINUTE", IU::Minute}, {"SECOND", IU::Second},
      {"MILLISECOND", IU::Millisecond}, {"MICROSECOND", IU::Microsecond}};
  std::string unit = upper(words[1]);
  for (const auto& [name, u] : kUnits) {
    // A unit matches in the singular or with an S, in any case, as `unit` is upper-cased: 'days'
    // is DAY plus S. A unit outside the table, such as 'weeks', gives nothing. The count is
    // returned as a copy of its text, so '-3 days' gives "-3".
    if (unit == name || unit == std::string(name) + "S")
      return std::make_pair(std::string(words[0]), IntervalUnitSpec(IntervalUnitSpec::Simple{u, false}));
  }
  return std::nullopt;
}

// Rewrites this one node and does not descend into its children; kinds without a case come back
// unchanged.
Result<Expression> transform_expr(Expression node) {
  const Kind k = node.kind();
  switch (k) {
    case Kind::Function: return function(std::move(node.get<Kind::Function>()));
    case Kind::AggregateFunction: return aggregate(std::move(node.get<Kind::AggregateFunction>()));
    case Kind::ILike: return ilike_as_lower_like(std::move(node));
    case Kind::IntDiv: return int_div_by_truncation(std::move(node));
    case Kind::Interval: {
      Interval& iv = node.get<Kind::Interval>();
      // An interval that already has a unit is left alone, as is one whose value is no literal
      // text or does not split. INTERVAL '3 days' becomes the value '3' with unit DAY.
      if (iv.unit || !iv.this_) return node;
      const CompactText* text = string_text(*iv.this_);
      if (!text) return node;
      auto split = split_interval_literal(*text);
      if (!split) return node;
      // This replaces the literal that `text` points into, so `text` must not be read from here
      // on; `split` holds its own string.
      iv.this_ = str_lit(split->first);
      iv.unit = std::move(split->second);
      return node;
    }
    case Kind::Trim: {
      TrimFunc& t = node.get<Kind::Trim>();
      if (t.characters && !t.sql_standard_syntax) t.sql_standard_syntax = true;
      return node;
    }
    case Kind::Coalesce: node.get<Kind::Coalesce>().original_name.reset(); return node;
    case Kind::IfNull:
    case Kind::Nvl: {
      // Both kinds carry the same payload type, but get must name the kind the node really has.
      // The value goes first and its fallback second, the order COALESCE tries them in.
      BinaryFunc& f = k == Kind::IfNull ? node.get<Kind::IfNull>() : node.get<Kind::Nvl>();
      return varargs<Kind::Coalesce>(args_of(std::move(f.this_), std::move(f.expression)));
    }
    // Both casts answer NULL for a failed conversion, so only the kind changes.
    case Kind::SafeCast: return Expression::make<Kind::TryCast>(std::move(node.get<Kind::SafeCast>()));
    case Kind::ListAgg: {
      ListAggFunc& l = node.get<Kind::ListAgg>();
      // A missing separator is written out as a comma; one that was given is kept.
      if (!l.separator) l.separator = str_lit(",");
      return node;
    }
    case Kind::Explode:
    case Kind::ExplodeOuter: {
      UnaryFunc& f = k == Kind::Explode ? node.get<Kind::Explode>() : node.get<Kind::ExplodeOuter>();
      UnnestFunc u;
      u.this_ = std::move(f.this_);
      return Expression::make<Kind::Unnest>(std::move(u));
    }
    default: return node;
  }
}

}  // namespace vernatic::trino
