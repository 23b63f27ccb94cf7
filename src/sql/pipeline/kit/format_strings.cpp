/*
 * Each format function passes its own table of text pairs to one shared replacer and keeps no
 * state, so the pairs and their order are the whole rule. Matching is by plain, case-sensitive
 * text, and a specifier that no step names passes through unchanged. The ISO test is built on the
 * collapse chain, so editing that chain also changes what counts as ISO. The SQLite helpers stand
 * apart and work on tree nodes.
 */
#include "sql/pipeline/kit/format_strings.hpp"

#include <initializer_list>
#include <utility>

#include "base/ascii.hpp"

namespace vernatic {
namespace {

using Step = std::pair<std::string_view, std::string_view>;

// Every occurrence of each step's text, left to right without overlaps, each step on the result
// of the one before.
std::string replace_in_order(std::string_view format, std::initializer_list<Step> steps) {
  std::string text(format);
  for (const auto& [from, to] : steps) {
    std::string out;
    std::size_t at = 0;
    // The search resumes behind the match in the old text, so a step never rescans its own output.
    // A step's search text must not be empty, or the position would not advance.
    for (std::size_t hit; (hit = text.find(from, at)) != std::string::npos; at = hit + from.size()) {
      out.append(text, at, hit - at);
      out.append(to);
    }
    out.append(text, at, std::string::npos);
    text = std::move(out);
  }
  return text;
}

bool iequals(std::string_view a, std::string_view b) {
  // Equal lengths keep the index valid for both texts.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (quorlane::base::ascii_lower(a[i]) != quorlane::base::ascii_lower(b[i])) return false;
  return true;
}

}  // namespace

namespace dialects {

// No replacement holds a percent sign, so by itself none can match a later step: "%d %M %Y" ends
// as "dd MMMM yyyy".
std::string mysql_format_to_java_format(std::string_view format) {
  // %M (the month name) goes last, once %m is MM, so the two never meet.
  return replace_in_order(format, {{"%Y", "yyyy"},
                                   {"%m", "MM"},
                                   {"%d", "dd"},
                                   {"%H", "HH"},
                                   {"%i", "mm"},
                                   {"%S", "ss"},
                                   {"%s", "ss"},
                                   {"%y", "yy"},
                                   {"%T", "HH:mm:ss"},
                                   {"%F", "yyyy-MM-dd"},
                                   {"%M", "MMMM"}});
}

std::string collapse_time_format(std::string_view format) {
  return replace_in_order(format, {{"%H:%i:%S", "%T"}, {"%H:%i:%s", "%T"}});
}

std::string mysql_minute_second_to_strftime(std::string_view format) {
  return replace_in_order(format, {{"%i", "%M"}, {"%s", "%S"}, {"%T", "%H:%M:%S"}});
}

std::string mysql_format_to_strftime(std::string_view format) {
  // The time groups must collapse before %i and %s are renamed, or they would no longer match:
  // "%H:%i:%s" becomes "%T", while a lone "%H:%i" becomes "%H:%M".
  return replace_in_order(format,
                          {{"%Y-%m-%d", "%F"}, {"%H:%i:%S", "%T"}, {"%H:%i:%s", "%T"}, {"%i", "%M"}, {"%s", "%S"}});
}

bool is_iso_datetime_format(std::string_view format) { return collapse_time_format(format) == "%Y-%m-%d %T"; }

}  // namespace dialects

namespace sqlite {

bool is_cast_to_real(const Expression& node) {
  const Cast* cast = node.get_if<Kind::Cast>();
  if (!cast) return false;
  if (cast->to.is<DataType::Float>() || cast->to.is<DataType::Double>()) return true;
  const auto* custom = cast->to.get_if<DataType::Custom>();
  // The whole name must match, in either letter case.
  return custom && (iequals(custom->name, "real") || iequals(custom->name, "double"));
}

Expression string_literal(std::string_view text) { return Expression::string_literal(text); }

}  // namespace sqlite
}  // namespace vernatic
