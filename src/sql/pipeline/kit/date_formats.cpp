#include "sql/pipeline/kit/date_formats.hpp"

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/kit/text_chain.hpp"

namespace vernatic::normalise {
namespace {

// A String literal's text converted; every other node, literals of other kinds included, copied.
template <typename Convert>
Expression convert_string_literal(const Expression& e, Convert convert) {
  if (const CompactText* s = string_text(e)) return Expression::string_literal_owned(convert(*s));
  return e.clone();
}

// Placeholders of the MySQL chain: 0x01, upper-case letters, 0x01; no format holds the byte.
constexpr std::string_view kNoPadMonth = "\x01NOPADM\x01";
constexpr std::string_view kNoPadDay = "\x01NOPADD\x01";
constexpr std::string_view kNoPadHour12 = "\x01NOPADI\x01";
constexpr std::string_view kNoPadHour24 = "\x01NOPADH\x01";
constexpr std::string_view kTime = "\x01HMS\x01";
constexpr std::string_view kDate = "\x01YMD\x01";
constexpr std::string_view kMonthName = "\x01MONTHNAME\x01";
constexpr std::string_view kMondayWeek = "\x01WEEKMON\x01";

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string strftime_to_mysql_format(std::string_view format) {
  // The composite codes step aside first so that %M and %S inside them are not touched.
  // MySQL names the weekday %W and the month %M; its Monday week is %u.
  return replace_chain(format, {{"%-m", kNoPadMonth},
                                {"%-d", kNoPadDay},
                                {"%B", kMonthName},
                                {"%W", kMondayWeek},
                                {"%A", "%W"},
                                {"%-I", kNoPadHour12},
                                {"%-H", kNoPadHour24},
                                {"%H:%M:%S", kTime},
                                {"%Y-%m-%d", kDate},
                                {"%M", "%i"},
                                {"%S", "%s"},
                                {kNoPadMonth, "%c"},
                                {kNoPadDay, "%e"},
                                {kNoPadHour12, "%l"},
                                {kNoPadHour24, "%k"},
                                {kTime, "%T"},
                                {kDate, "%Y-%m-%d"},
                                {kMonthName, "%M"},
                                {kMondayWeek, "%u"}});
}

std::string strftime_compact_format(std::string_view format) {
  return replace_chain(format,
                       {{"%-d", "%e"}, {"%Y-%m-%d %H:%M:%S", "%F %T"}, {"%Y-%m-%d", "%F"}, {"%H:%M:%S", "%T"}});
}

bool is_iso_date_format(std::string_view format) { return format == "%F" || format == "%Y-%m-%d"; }

std::string mysql_format_to_duckdb_strftime(std::string_view format) {
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 == format.size()) {
      out.push_back(format[i]);
      continue;
    }
    const char c = format[++i];
    switch (c) {
      case 'i': out += "%M"; break;
      case 's': out += "%S"; break;
      case 'M': out += "%B"; break;
      case 'W': out += "%A"; break;
      case 'h': out += "%I"; break;
      case 'k': out += "%-H"; break;
      case 'l': out += "%-I"; break;
      case 'e': out += "%-d"; break;
      case 'c': out += "%-m"; break;
      case 'T': out += "%H:%M:%S"; break;
      case 'r': out += "%I:%M:%S %p"; break;
      default:
        out.push_back('%');
        out.push_back(c);
    }
  }
  return out;
}

DuckdbCodes mysql_format_to_duckdb_codes(std::string_view format) {
  struct Code {
    char mysql;
    std::string_view duckdb;  // empty: DuckDB has no code writing the same text
  };
  // %D (day with an English suffix), %u, %V and %X (week numbering of other modes) have none.
  static constexpr Code kCodes[] = {
      {'a', "%a"}, {'b', "%b"},  {'c', "%-m"}, {'D', ""},   {'d', "%d"}, {'e', "%-d"}, {'f', "%f"},
      {'H', "%H"}, {'h', "%I"},  {'I', "%I"},  {'i', "%M"}, {'j', "%j"}, {'k', "%-H"}, {'l', "%-I"},
      {'M', "%B"}, {'m', "%m"},  {'p', "%p"},  {'r', "%I:%M:%S %p"},   {'S', "%S"},  {'s', "%S"},
      {'T', "%H:%M:%S"},         {'U', "%U"},  {'u', ""},   {'V', ""},  {'v', "%V"},  {'W', "%A"},
      {'w', "%w"}, {'X', ""},    {'x', "%G"},  {'Y', "%Y"}, {'y', "%y"}, {'%', "%%"},
  };
  DuckdbCodes out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c != '%') {
      out.format.push_back(c);
      continue;
    }
    if (i + 1 == format.size()) {
      out.format += "%%";
      break;
    }
    const char next = format[++i];
    const Code* code = nullptr;
    for (const Code& k : kCodes)
      if (k.mysql == next) code = &k;
    if (!code) {
      // MySQL writes the letter of a specifier it does not name.
      out.format.push_back(next);
      continue;
    }
    if (code->duckdb.empty()) {
      out.refused = std::string("%") + next;
      return out;
    }
    out.format += code->duckdb;
  }
  return out;
}

Expression expand_strftime_shorthands(const Expression& format) {
  return convert_string_literal(format, [](std::string_view s) {
    return replace_chain(s, {{"%T", "%H:%M:%S"},
                             {"%F", "%Y-%m-%d"},
                             {"%D", "%m/%d/%y"},
                             {"%x", "%m/%d/%y"},
                             {"%c", "%a %b %-d %H:%M:%S %Y"},
                             {"%e", "%-d"},
                             {"%E6S", "%S.%f"}});
  });
}

std::string java_format_to_strftime(std::string_view format) {
  const std::string s = replace_chain(format, {{"yyyy", "%Y"},
                                               {"SSSSSS", "%f"},
                                               {"EEEE", "%A"},
                                               {"MM", "%m"},
                                               {"dd", "%d"},
                                               {"HH", "%H"},
                                               {"mm", "%M"},
                                               {"ss", "%S"},
                                               {"yy", "%y"}});
  // The zone letters last, stepping over every code the chain made or the text held.
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '%' && i + 1 < s.size()) {
      out.push_back(c);
      out.push_back(s[++i]);
    } else if (c == 'Z') {
      out += "%z";
    } else if (c == 'z') {
      out += "%Z";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string java_format_to_strftime_compact(std::string_view format) {
  return replace_chain(java_format_to_strftime(format), {{"%Y-%m-%d", "%F"}, {"%H:%M:%S", "%T"}});
}

std::string strftime_time_shorthand(std::string_view format) {
  return replace_all(java_format_to_strftime(format), "%H:%M:%S", "%T");
}

std::string java_format_tokens_to_strftime(std::string_view format) {
  std::string out;
  for (std::size_t i = 0; i < format.size();) {
    const char c = format[i];
    if (c == '\'') {
      out.push_back(c);
      ++i;
      if (i >= format.size()) break;
      const std::size_t close = format.find('\'', i);
      if (close == std::string_view::npos) {
        out.append(format, i, std::string_view::npos);
        break;
      }
      out.append(format, i, close - i + 1);
      i = close + 1;
      continue;
    }
    std::size_t run = 1;
    while (i + run < format.size() && format[i + run] == c) ++run;
    std::string_view code;
    switch (c) {
      case 'y': code = run == 2 ? "%y" : "%Y"; break;
      case 'M': code = run <= 2 ? "%m" : "%b"; break;
      case 'E': code = run <= 3 ? "%a" : "%A"; break;
      case 'd': code = "%d"; break;
      case 'H': code = "%H"; break;
      case 'h': code = "%I"; break;
      case 'm': code = "%M"; break;
      case 's': code = "%S"; break;
      case 'S': code = "%f"; break;
      case 'a': code = "%p"; break;
      default: break;
    }
    if (code.empty()) {
      // Any other character alone, UTF-8 bytes included.
      out.push_back(c);
      ++i;
      continue;
    }
    out += code;
    i += run;
  }
  return out;
}

std::string strftime_time_shorthand_b(std::string_view format) {
  return replace_all(java_format_tokens_to_strftime(format), "%H:%M:%S", "%T");
}

std::string strftime_to_java_format(std::string_view format) {
  return replace_chain(format, {{"%Y", "yyyy"}, {"%m", "MM"},   {"%d", "dd"},  {"%H", "HH"},   {"%M", "mm"},
                                {"%S", "ss"},   {"%f", "SSSSSS"}, {"%y", "yy"}, {"%-m", "M"},   {"%-d", "d"},
                                {"%-H", "H"},   {"%-I", "h"},   {"%I", "hh"},  {"%p", "a"},    {"%j", "DDD"},
                                {"%a", "EEE"},  {"%b", "MMM"},  {"%F", "yyyy-MM-dd"}, {"%T", "HH:mm:ss"}});
}

std::string strftime_to_java_format_norm(std::string_view format) {
  return replace_chain(format, {{"%Y", "yyyy"}, {"%m", "MM"},   {"%d", "dd"},  {"%H", "HH"}, {"%M", "mm"},
                                {"%S", "ss"},   {"%f", "SSSSSS"}, {"%y", "yy"}, {"%-m", "M"}, {"%-d", "d"},
                                {"%-H", "H"},   {"%-I", "h"},   {"%I", "hh"},  {"%p", "a"},  {"%F", "yyyy-MM-dd"},
                                {"%T", "HH:mm:ss"}});
}

Expression oracle_format_to_strftime(const Expression& format) {
  return convert_string_literal(format, [](std::string_view s) {
    return replace_chain(s, {{"YYYYMMDD", "%Y%m%d"},
                             {"YYYY", "%Y"},
                             {"YY", "%y"},
                             {"MONTH", "%B"},
                             {"MON", "%b"},
                             {"MM", "%m"},
                             {"DD", "%d"},
                             {"HH24", "%H"},
                             {"HH12", "%I"},
                             {"HH", "%I"},
                             {"MI", "%M"},
                             {"SSTZH", "%S%z"},
                             {"SS", "%S"},
                             {"TZH", "%z"}});
  });
}

Expression oracle_parse_format_to_strftime(const Expression& format) {
  const CompactText* s = string_text(format);
  if (!s) return format.clone();
  // A word is read in upper or lower case (a mixed "Dd" is other words), and Month and Mon as
  // capitalised: each run of letters that is one of those is upper-cased.
  std::string words(*s);
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  bool quoted = false;
  for (std::size_t i = 0; i < words.size();) {
    if (words[i] == '"') quoted = !quoted;
    if (quoted || !letter(words[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    bool lower = true;
    for (; end < words.size() && letter(words[end]); ++end)
      if (words[end] < 'a') lower = false;
    const std::string_view run = std::string_view(words).substr(i, end - i);
    if (lower || run == "Month" || run == "Mon")
      for (std::size_t k = i; k < end; ++k) words[k] = quorlane::base::ascii_upper(words[k]);
    i = end;
  }
  return oracle_format_to_strftime(Expression::string_literal_owned(std::move(words)));
}

bool has_timezone_abbreviation(std::string_view text) {
  const std::string_view t = quorlane::base::trim_white_space(text);
  if (const std::size_t blank = t.rfind(' '); blank != std::string_view::npos) {
    const std::string_view last = t.substr(blank + 1);
    if (last.size() >= 2 && (last.front() == '+' || last.front() == '-')) {
      bool offset = true;
      for (char c : last.substr(1))
        if (!is_ascii_digit(c) && c != ':') offset = false;
      if (offset) return true;
    }
  }
  if (t.size() < 4) return false;
  const std::string tail = quorlane::base::ascii_lower(t.substr(t.size() - 4));
  for (std::string_view zone : {" utc", " gmt", " cet", " est", " pst", " cst", " mst"})
    if (tail == zone) return true;
  return false;
}

bool strftime_has_plain_letters(std::string_view format) {
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%') ++i;
    else if ((format[i] >= 'a' && format[i] <= 'z') || (format[i] >= 'A' && format[i] <= 'Z')) return true;
  }
  return false;
}

std::optional<std::string> strftime_for_sqlite(std::string_view format) {
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    if (++i == format.size()) return std::nullopt;
    const char c = format[i];
    // SQLite's %f is the seconds with milliseconds (05.123), finer than it computes none: the
    // microseconds of %S.%f are those digits and three zeros.
    if (c == 'S' && format.substr(i + 1, 3) == ".%f") {
      out += "%f000";
      i += 3;
      continue;
    }
    if (c == 'F') out += "%Y-%m-%d";
    else if (c == 'T') out += "%H:%M:%S";
    else if (std::string_view("YmdHMSjw%").find(c) != std::string_view::npos) (out += '%') += c;
    else return std::nullopt;
  }
  return out;
}

// One pass, so that a template word written for one code is not read again as text; literal text
// with letters goes in double quotes, where TO_CHAR reads no template words.
namespace {
constexpr std::pair<std::string_view, std::string_view> kPostgresCodes[] = {
      {"%Y", "YYYY"},   {"%m", "MM"},     {"%d", "DD"},       {"%H", "HH24"},     {"%M", "MI"},
      {"%S", "SS"},     {"%y", "YY"},     {"%j", "DDD"},      {"%-m", "FMMM"},    {"%-d", "FMDD"},
      {"%-H", "FMHH24"}, {"%-I", "FMHH12"}, {"%p", "AM"},      {"%F", "YYYY-MM-DD"}, {"%T", "HH24:MI:SS"},
      {"%B", "FMMonth"}, {"%b", "Mon"},   {"%A", "FMDay"},    {"%a", "Dy"},       {"%%", "%"},
};

}  // namespace

std::string_view code_without_template_word(std::string_view f) {
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') continue;
    bool matched = false;
    for (const auto& [code, word] : kPostgresCodes)
      if (f.substr(i).starts_with(code)) {
        matched = true;
        i += code.size() - 1;
        break;
      }
    if (!matched) return f.substr(i, std::min<std::size_t>(2, f.size() - i));
  }
  return {};
}

std::string strftime_to_postgres(std::string_view f) {
  const auto& kCodes = kPostgresCodes;
  std::string out;
  std::string text;
  auto flush = [&] {
    bool letters = false;
    for (char c : text) letters = letters || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letters) {
      out += text;
    } else {
      out += '"';
      for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
      }
      out += '"';
    }
    text.clear();
  };
  std::size_t i = 0;
  while (i < f.size()) {
    if (f[i] != '%') {
      text += f[i++];
      continue;
    }
    bool matched = false;
    for (const auto& [code, word] : kCodes) {
      if (f.substr(i).starts_with(code)) {
        flush();
        out += word;
        i += code.size();
        matched = true;
        break;
      }
    }
    if (!matched) {
      // A code without a template word stays as it was written.
      flush();
      out += f.substr(i, std::min<std::size_t>(2, f.size() - i));
      i += std::min<std::size_t>(2, f.size() - i);
    }
  }
  flush();
  return out;
}

}  // namespace vernatic::normalise

namespace vernatic::dialects {

std::optional<std::string_view> tsql_style_to_java_format(std::uint32_t style) {
  switch (style) {
    case 20:
    case 120: return "yyyy-MM-dd HH:mm:ss";
    case 21:
    case 121: return "yyyy-MM-dd HH:mm:ss.SSSSSS";
    case 101: return "MM/dd/yyyy";
    case 102: return "yyyy.MM.dd";
    case 103: return "dd/MM/yyyy";
    case 104: return "dd.MM.yyyy";
    case 105: return "dd-MM-yyyy";
    case 108: return "HH:mm:ss";
    case 110: return "MM-dd-yyyy";
    case 112: return "yyyyMMdd";
    case 126:
    case 127: return "yyyy-MM-dd'T'HH:mm:ss.SSS";
    default: return std::nullopt;
  }
}

bool is_default_date_or_timestamp_format(std::optional<std::string_view> format) {
  return format && (*format == "%Y-%m-%d %H:%M:%S" || *format == "%Y-%m-%d");
}

}  // namespace vernatic::dialects
