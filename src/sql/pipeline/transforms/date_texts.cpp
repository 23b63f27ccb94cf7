// Literal date texts read by their format, for the transforms that turn a call on a literal
// into a date literal.
#include <string>
#include <string_view>
#include <vector>

#include "sql/pipeline/kit/xform_builders.hpp"

namespace vernatic::xform {

DateText read_date_text(std::string_view text, std::string_view format, bool percent_codes) {
  enum Field { Year, Month, Day, Hour, Minute, Second, None };
  struct Step {
    Field field;
    int width;
    char literal;
  };
  std::vector<Step> steps;
  auto starts = [&](std::size_t i, std::string_view word) {
    if (format.size() - i < word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k) {
      char c = format[i + k];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c != word[k]) return false;
    }
    return true;
  };
  for (std::size_t i = 0; i < format.size();) {
    const char c = format[i];
    if (percent_codes && c == '%') {
      if (i + 1 >= format.size()) return {};
      const char code = format[i + 1];
      i += 2;
      switch (code) {
        case 'Y': steps.push_back({Year, 4, 0}); break;
        case 'm': case 'c': steps.push_back({Month, 2, 0}); break;
        case 'd': case 'e': steps.push_back({Day, 2, 0}); break;
        case 'H': case 'k': steps.push_back({Hour, 2, 0}); break;
        case 'i': steps.push_back({Minute, 2, 0}); break;
        case 's': case 'S': steps.push_back({Second, 2, 0}); break;
        case '%': steps.push_back({None, 0, '%'}); break;
        default: return {};
      }
      continue;
    }
    if (!percent_codes && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
      if (starts(i, "YYYY")) steps.push_back({Year, 4, 0}), i += 4;
      else if (starts(i, "HH24")) steps.push_back({Hour, 2, 0}), i += 4;
      else if (starts(i, "MM")) steps.push_back({Month, 2, 0}), i += 2;
      else if (starts(i, "DD")) steps.push_back({Day, 2, 0}), i += 2;
      else if (starts(i, "MI")) steps.push_back({Minute, 2, 0}), i += 2;
      else if (starts(i, "SS")) steps.push_back({Second, 2, 0}), i += 2;
      else return {};
      continue;
    }
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '"' || c == '\'' ||
        static_cast<unsigned char>(c) >= 0x80)
      return {};
    steps.push_back({None, 0, c});
    ++i;
  }
  int value[6] = {-1, -1, -1, 0, 0, 0};
  bool seen[6] = {false, false, false, false, false, false};
  bool has_time = false;
  std::size_t at = 0;
  DateText invalid;
  invalid.status = DateText::Status::Invalid;
  for (const Step& s : steps) {
    if (s.field == None) {
      if (at >= text.size() || text[at] != s.literal) return invalid;
      ++at;
      continue;
    }
    int n = 0, digits = 0;
    while (at < text.size() && digits < s.width && text[at] >= '0' && text[at] <= '9') {
      n = n * 10 + (text[at] - '0');
      ++at;
      ++digits;
    }
    if (digits == 0 || seen[s.field]) return digits == 0 ? invalid : DateText{};
    value[s.field] = n;
    seen[s.field] = true;
    if (s.field >= Hour) has_time = true;
  }
  if (at != text.size()) return invalid;
  if (!seen[Year] || !seen[Month] || !seen[Day]) return {};
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int y = value[Year], m = value[Month], d = value[Day];
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (m < 1 || m > 12 || d < 1 || d > kDays[m - 1] + (m == 2 && leap ? 1 : 0) || value[Hour] > 23 || value[Minute] > 59 ||
      value[Second] > 59)
    return invalid;
  auto two = [](int v) { return std::string(v < 10 ? "0" : "") + std::to_string(v); };
  DateText out;
  out.status = DateText::Status::Valid;
  out.date = std::string(y < 1000 ? (y < 100 ? (y < 10 ? "000" : "00") : "0") : "") + std::to_string(y) + "-" + two(m) +
             "-" + two(d);
  if (has_time) out.time = two(value[Hour]) + ":" + two(value[Minute]) + ":" + two(value[Second]);
  return out;
}

}  // namespace vernatic::xform

namespace vernatic::xform {

std::optional<std::string> date_text_reader_sql(std::string_view format, bool with_time) {
  // The positions of the ISO text: year, month, day, hour, minute, second.
  enum Field { Year, Month, Day, Hour, Minute, Second };
  struct Part {
    Field field;
    int max_width;
  };
  struct Chunk {
    std::vector<Part> parts;
    std::string after;  // the literal text up to the next chunk; empty for the last
  };
  std::vector<Chunk> chunks(1);
  bool seen[6] = {false, false, false, false, false, false};
  for (std::size_t i = 0; i < format.size();) {
    if (format[i] != '%') {
      // A chunk of digits ends at literal text; text before the first field or after the last,
      // and two literal runs in a row, have no place here.
      if (chunks.back().parts.empty()) return std::nullopt;
      std::string lit;
      while (i < format.size() && format[i] != '%') {
        const char c = format[i++];
        if ((c >= '0' && c <= '9') || c == '\'' || static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
        lit.push_back(c);
      }
      if (i == format.size()) return std::nullopt;
      chunks.back().after = std::move(lit);
      chunks.emplace_back();
      continue;
    }
    if (i + 1 >= format.size()) return std::nullopt;
    char code = format[i + 1];
    i += 2;
    if (code == '-') {
      if (i >= format.size()) return std::nullopt;
      code = format[i++];
      if (code == 'Y') return std::nullopt;
    }
    Part p{};
    switch (code) {
      case 'Y': p = {Year, 4}; break;
      case 'm': p = {Month, 2}; break;
      case 'd': case 'e': p = {Day, 2}; break;
      case 'H': p = {Hour, 2}; break;
      case 'M': p = {Minute, 2}; break;
      case 'S': p = {Second, 2}; break;
      default: return std::nullopt;
    }
    if (seen[p.field]) return std::nullopt;
    seen[p.field] = true;
    chunks.back().parts.push_back(p);
  }
  if (!seen[Year] || !seen[Month] || !seen[Day] || chunks.back().parts.empty()) return std::nullopt;
  auto quoted = [](const std::string& s) {
    std::string q = "'";
    for (char c : s) {
      q.push_back(c);
      if (c == '\'') q.push_back(c);
    }
    return q + "'";
  };
  // Each level finds the next literal text in the rest, then cuts the chunk before it; the rest
  // and the positions are columns of nested derived tables, so the text is named once.
  std::string from = "SELECT _ql_s AS _r0";
  std::string checks = "_r0 IS NOT NULL";
  const std::size_t n = chunks.size();
  for (std::size_t k = 0; k + 1 < n; ++k) {
    const std::string r = "_r" + std::to_string(k), at = "_i" + std::to_string(k);
    const std::string sep = quoted(chunks[k].after);
    from = "SELECT *, INSTR(" + r + ", " + sep + ") AS " + at + " FROM (" + from + ")";
    from = "SELECT *, SUBSTR(" + r + ", 1, " + at + " - 1) AS _f" + std::to_string(k) + ", SUBSTR(" + r + ", " + at +
           " + " + std::to_string(chunks[k].after.size()) + ") AS _r" + std::to_string(k + 1) + " FROM (" + from + ")";
    checks += " AND " + at + " > 0";
  }
  std::string value[6] = {"", "", "", "0", "0", "0"};
  for (std::size_t k = 0; k < n; ++k) {
    const std::string f = k + 1 < n ? "_f" + std::to_string(k) : "_r" + std::to_string(k);
    const std::vector<Part>& parts = chunks[k].parts;
    checks += " AND TRIM(" + f + ", '0123456789') = ''";
    if (parts.size() == 1) {
      // A field alone between literal texts reads 1 to its width in digits, as the sources read it.
      const int min = parts[0].field == Year ? 4 : 1;
      checks += " AND LENGTH(" + f + ")" +
                (min == parts[0].max_width ? " = " + std::to_string(min)
                                           : " BETWEEN " + std::to_string(min) + " AND " + std::to_string(parts[0].max_width));
      value[parts[0].field] = f;
      continue;
    }
    // Fields next to each other have their full widths.
    int width = 0;
    for (const Part& p : parts) {
      value[p.field] = "SUBSTR(" + f + ", " + std::to_string(width + 1) + ", " + std::to_string(p.max_width) + ")";
      width += p.max_width;
    }
    checks += " AND LENGTH(" + f + ") = " + std::to_string(width);
  }
  const std::string iso = "PRINTF('%04d-%02d-%02d %02d:%02d:%02d', " + value[Year] + ", " + value[Month] + ", " +
                          value[Day] + ", " + value[Hour] + ", " + value[Minute] + ", " + value[Second] + ")";
  // SQLite's DATETIME keeps 30 February and 24:00 as they are written; moved by a day and back
  // they come out as another day, which marks the text as no date.
  return "SELECT CASE WHEN " + checks + " AND DATETIME(" + iso + ", '+0 days') = " + iso + " THEN " +
         (with_time ? "DATETIME(" : "DATE(") + iso + ") END FROM (" + from + ")";
}

}  // namespace vernatic::xform
