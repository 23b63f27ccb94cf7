// Date format texts of other dialects in the percent form DuckDB's STRPTIME and STRFTIME read.
#include <cstdlib>
#include <string>

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/transforms/duckdb.hpp"

namespace vernatic::duckdb {
namespace {

// Rewrites format and path text into the form DuckDB reads, and reads numbers out of literals. The
// format converters work on string literals and give other expressions back as they are, since
// their text is not known before the query runs. Text put in by a replacement is not scanned again
// in the same pass; replace_all needs a non-empty search text, or its index would never advance.
std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    if (s.compare(i, from.size(), from) == 0) {
      out.append(to);
      i += from.size();
    } else {
      out.push_back(s[i++]);
    }
  }
  return out;
}

}  // namespace

Expression convert_format_literal(Expression format) {
  const CompactText* s = xform::string_text(format);
  if (!s) return format;
  return xform::str_lit(format_tokens_to_strftime(*s));
}

// A specifier is read as a pair, so '%%i' stays as it is and its i is not taken for minutes.
// '%H:%i' becomes '%H:%M', and a lone '%' at the end is copied.
Expression convert_percent_format_literal(const Expression& format) {
  const CompactText* s = xform::string_text(format);
  if (!s) return format.clone();
  std::string out;
  for (std::size_t i = 0; i < s->size(); ++i) {
    const char c = (*s)[i];
    if (c != '%' || i + 1 == s->size()) {
      out.push_back(c);
      continue;
    }
    const char next = (*s)[++i];
    if (next == 'F') out += "%Y-%m-%d";
    else if (next == 'T') out += "%H:%M:%S";
    else if (next == 'i') out += "%M";
    else {
      out.push_back('%');
      out.push_back(next);
    }
  }
  return xform::str_lit(out);
}

Expression convert_fractional_seconds_format(Expression format) {
  const CompactText* s = xform::string_text(format);
  if (!s) return format;
  return xform::str_lit(replace_all(replace_all(*s, "%E6S", "%S.%f"), "%E*S", "%S.%f"));
}

// A key runs to the next quote that is followed by a bracket: a["b c"][0] becomes a."b c"[0].
// Numeric subscripts are copied, and no second dot is added after one already there.
std::string bracket_keys_to_dotted(std::string_view t) {
  std::string out;
  std::size_t i = 0;
  while (i < t.size()) {
    if (t[i] != '[' || i + 1 == t.size() || t[i + 1] != '"') {
      out.push_back(t[i++]);
      continue;
    }
    i += 2;
    std::string key;
    while (i < t.size()) {
      if (t[i] == '"' && i + 1 < t.size() && t[i + 1] == ']') {
        i += 2;
        break;
      }
      key.push_back(t[i++]);
    }
    if (!out.empty() && out.back() != '.') out.push_back('.');
    out.push_back('"');
    out += key;
    out.push_back('"');
  }
  return out;
}

// strtod must use up the whole text, so 12x gives no number rather than 12.
std::optional<double> literal_number_value(const Expression& e) {
  const CompactText* n = xform::number_text(e);
  if (!n || n->empty()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(n->c_str(), &end);
  if (end != n->c_str() + n->size()) return std::nullopt;
  return v;
}

}  // namespace vernatic::duckdb
