// Parsing text into dates and times and formatting them as text: each target's function, with
// the format converted into the format language that function reads, and the conversions of
// date strings and timestamps into dates. The converters keep the case of literal text and copy
// whatever they do not know.
#include <string>

#include "sql/generator/internal.hpp"
#include "sql/time.hpp"

namespace vernatic {

namespace generator {

namespace {

struct Code {
  char c;
  std::string_view token;
};

const Code* find_code(std::initializer_list<Code> table, char c) {
  for (const Code& code : table)
    if (code.c == c) return &code;
  return nullptr;
}

// strftime codes into tokens: "%" and a known code, or "%-" and a known code of `dashed`, become
// the code's token; any other "%" is copied and the scan goes on with the character after it.
std::string convert_codes(std::string_view in, std::initializer_list<Code> codes, std::initializer_list<Code> dashed) {
  std::string out;
  out.reserve(in.size() + 8);
  std::size_t i = 0;
  while (i < in.size()) {
    if (in[i] != '%' || i + 1 == in.size()) {
      out += in[i++];
      continue;
    }
    if (in[i + 1] == '-' && i + 2 < in.size()) {
      if (const Code* code = find_code(dashed, in[i + 2])) {
        out += code->token;
        i += 3;
        continue;
      }
    }
    if (const Code* code = find_code(codes, in[i + 1])) {
      out += code->token;
      i += 2;
      continue;
    }
    out += '%';
    ++i;
  }
  return out;
}

}  // namespace

std::string format_to_java_format(bool has_percent, std::string_view format) {
  if (has_percent) return strftime_to_java_format(format);
  // Token formats (yyyy-mm-DD hh24:mi:ss), longest patterns first where they share a start.
  static constexpr std::pair<std::string_view, std::string_view> kTokens[] = {
      {"yyyy", "yyyy"}, {"yy", "yy"}, {"mmmm", "MMMM"}, {"mon", "MMM"}, {"mm", "MM"},
      {"DD", "dd"},     {"dy", "EEE"}, {"hh24", "HH"},  {"hh12", "hh"}, {"hh", "HH"},
      {"mi", "mm"},     {"ss", "ss"},  {"ff", "SSS"},  {"am", "a"},    {"pm", "a"},
      {"tz", "z"},
  };
  std::string out;
  out.reserve(format.size() + 8);
  std::size_t i = 0;
  while (i < format.size()) {
    bool matched = false;
    for (const auto& [pattern, token] : kTokens) {
      if (format.substr(i, pattern.size()) != pattern) continue;
      out += token;
      i += pattern.size();
      // The digits of ff3, ff6 ... name a precision the pattern does not carry.
      if (pattern == "ff")
        while (i < format.size() && is_digit(static_cast<unsigned char>(format[i]))) ++i;
      matched = true;
      break;
    }
    if (!matched) out += format[i++];
  }
  return out;
}

std::string strftime_to_dotnet_format(std::string_view format) {
  return convert_codes(format,
                       {{'Y', "yyyy"}, {'y', "yy"}, {'m', "MM"}, {'d', "dd"}, {'H', "HH"}, {'M', "mm"}, {'S', "ss"},
                        {'f', "ffffff"}, {'j', "DDD"}, {'A', "dddd"}, {'a', "ddd"}, {'B', "MMMM"}, {'b', "MMM"}},
                       {{'H', "H"}, {'M', "m"}, {'S', "s"}, {'d', "d"}, {'m', "M"}});
}

std::string strftime_to_cast_format(std::string_view format) {
  return convert_codes(format,
                       {{'Y', "YYYY"}, {'y', "YY"}, {'m', "MM"}, {'d', "DD"}, {'H', "HH"}, {'M', "MI"}, {'S', "SS"},
                        {'f', "SSSSSS"}, {'j', "DDD"}, {'A', "EEEE"}, {'a', "EEE"}, {'B', "MMMM"}, {'b', "MMM"}},
                       {});
}

std::string strftime_to_token_format(std::string_view format) {
  return convert_codes(format,
                       {{'Y', "yyyy"}, {'y', "yy"}, {'m', "mm"}, {'d', "DD"}, {'H', "hh24"}, {'M', "mi"}, {'S', "ss"},
                        {'f', "ff"}},
                       {{'d', "dd"}, {'m', "mm"}});
}

}  // namespace generator

namespace {

// Every occurrence of `from` replaced by `to`, left to right.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  for (std::size_t hit; (hit = text.find(from, at)) != std::string::npos; at = hit + from.size()) {
    out.append(text, at, hit - at);
    out.append(to);
  }
  out.append(text, at, std::string::npos);
  return out;
}

bool has_percent(std::string_view format) { return format.find('%') != std::string_view::npos; }

// How the target's pattern language marks literal text: letters outside a code are pattern
// letters there (the "Day" of "Day %d" would be read as the weekday name), so each run of them
// is quoted.
enum class LiteralText : std::uint8_t { DoubleQuoted, SingleQuoted };

// A strftime format with its literal letters quoted for the target's pattern language; the
// conversion that follows copies the quotes and what they hold. A code is "%", an optional "-"
// and a letter; the quote character itself, met as literal text, is escaped.
std::string quote_literal_letters(std::string_view format, LiteralText quoting) {
  const char quote = quoting == LiteralText::DoubleQuoted ? '"' : '\'';
  std::string out;
  out.reserve(format.size() + 8);
  std::size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if (c == '%') {
      std::size_t j = i + 1;
      if (j < format.size() && format[j] == '-') ++j;
      if (j < format.size() && generator::is_ascii_alpha(static_cast<unsigned char>(format[j]))) {
        out.append(format.substr(i, j + 1 - i));
        i = j + 1;
      } else {
        out += c;
        ++i;
      }
      continue;
    }
    // A run of letters; in single-quoted languages, the quotes among them join the run, since two
    // quoted runs side by side would read as one run holding a quote.
    const bool single = quoting == LiteralText::SingleQuoted;
    auto in_run = [&](char ch) {
      return generator::is_ascii_alpha(static_cast<unsigned char>(ch)) || (single && ch == '\'');
    };
    if (in_run(c)) {
      const std::size_t start = i;
      bool letters = false;
      while (i < format.size() && in_run(format[i])) letters |= format[i++] != '\'';
      if (letters) out += quote;
      for (char ch : format.substr(start, i - start)) {
        if (ch == '\'' && single) out += '\'';
        out += ch;
      }
      if (letters) out += quote;
      continue;
    }
    if (c == '"' && !single) {
      out += "\\\"";
    } else {
      out += c;
    }
    ++i;
  }
  return out;
}

// strftime in the target's pattern languages, literal letters quoted.
std::string to_char_format(std::string_view f) {
  return generator::strftime_to_pg_format(quote_literal_letters(f, LiteralText::DoubleQuoted));
}
std::string to_char_tm_format(std::string_view f) {
  return generator::strftime_to_pg_tm_format(quote_literal_letters(f, LiteralText::DoubleQuoted));
}
std::string upper_format(std::string_view f) {
  return generator::strftime_to_upper_format(quote_literal_letters(f, LiteralText::DoubleQuoted));
}
std::string java_format(std::string_view f) {
  return generator::strftime_to_java_format(quote_literal_letters(f, LiteralText::SingleQuoted));
}
std::string dotnet_format(std::string_view f) {
  return generator::strftime_to_dotnet_format(quote_literal_letters(f, LiteralText::DoubleQuoted));
}
std::string token_format(std::string_view f) {
  return generator::strftime_to_token_format(quote_literal_letters(f, LiteralText::DoubleQuoted));
}
// A strftime format in Java, or a token format in Java as its converter reads it.
std::string java_of(bool strftime, std::string_view f) {
  return strftime ? java_format(f) : generator::format_to_java_format(false, f);
}

// strftime with the short codes of MySQL-style format readers (%e, %c, %T).
std::string mysql_strftime(std::string_view format) {
  std::string s = has_percent(format) ? std::string(format) : time::format_to_strftime(format);
  s = replace_all(std::move(s), "%-d", "%e");
  s = replace_all(std::move(s), "%-m", "%c");
  return replace_all(std::move(s), "%H:%M:%S", "%T");
}

// strftime with the %F and %T shorthands.
std::string short_strftime(std::string format) {
  return replace_all(replace_all(std::move(format), "%Y-%m-%d", "%F"), "%H:%M:%S", "%T");
}

// NAME(x, 'format').
GenStatus call_value_format(Generator& g, std::string_view name, const Expression& x, std::string_view format) {
  g.kw(name);
  g.write_text("(");
  QL_GEN_TRY(g.generate_subexpression(x));
  g.write_text(", ");
  g.write_string_literal(format);
  g.write_text(")");
  return {};
}

// NAME('format', x).
GenStatus call_format_value(Generator& g, std::string_view name, std::string_view format, const Expression& x) {
  g.kw(name);
  g.write_text("(");
  g.write_string_literal(format);
  g.write_text(", ");
  QL_GEN_TRY(g.generate_subexpression(x));
  g.write_text(")");
  return {};
}

// NAME(x[, 'format']).
GenStatus call_optional_format(Generator& g, std::string_view name, const Expression& x,
                               const std::optional<std::string>& format) {
  if (format) return call_value_format(g, name, x, *format);
  g.kw(name);
  return g.parens([&] { return g.generate_subexpression(x); });
}

// " AS " and a type word, in the keyword case.
void write_as(Generator& g, std::string_view type) {
  g.sp_kw("AS");
  g.sp_kw(type);
}

// A timestamp parsed from text: the body of the string-to-time writer, shared with the
// conversions of date strings that parse before they convert.
GenStatus write_str_to_time(Generator& g, const Expression& x, std::string_view format) {
  const bool strftime = has_percent(format);
  switch (g.facts().str_to_time_form) {
    case StrToTimeForm::ToTimestampPg:
      return call_value_format(g, "TO_TIMESTAMP", x,
                               strftime ? to_char_format(format) : std::string(format));
    case StrToTimeForm::StrToDate: return call_value_format(g, "STR_TO_DATE", x, mysql_strftime(format));
    case StrToTimeForm::DateParse: return call_value_format(g, "DATE_PARSE", x, mysql_strftime(format));
    case StrToTimeForm::ParseTimestamp:
      return call_format_value(g, "PARSE_TIMESTAMP",
                               short_strftime(strftime ? std::string(format) : time::format_to_strftime(format)), x);
    case StrToTimeForm::ToTimestamp: return call_value_format(g, "TO_TIMESTAMP", x, format);
    case StrToTimeForm::Strptime:
      return call_value_format(g, "STRPTIME", x, strftime ? std::string(format) : time::format_to_strftime(format));
    case StrToTimeForm::CastFromUnixtime: {
      const std::string java = java_of(strftime, format);
      // The two layouts a plain cast reads need no format.
      const auto plain = [](std::string_view f) { return f == "yyyy-MM-dd" || f == "yyyy-MM-dd HH:mm:ss"; };
      g.kw("CAST");
      g.write_text("(");
      if (plain(java) || plain(format)) {
        QL_GEN_TRY(g.generate_subexpression(x));
      } else {
        g.kw("FROM_UNIXTIME");
        g.write_text("(");
        QL_GEN_TRY(call_value_format(g, "UNIX_TIMESTAMP", x, java));
        g.write_text(")");
      }
      g.sp_kw("AS TIMESTAMP");
      g.write_text(")");
      return {};
    }
    case StrToTimeForm::ToTimestampJava:
      return call_value_format(g, "TO_TIMESTAMP", x, java_of(strftime, format));
    case StrToTimeForm::ToTimestampQuotedT:
      // A bare T is a pattern letter there: the literal T of an ISO timestamp is quoted, as every
      // literal letter of a strftime format already is.
      if (strftime) return call_value_format(g, "TO_TIMESTAMP", x, java_format(format));
      return call_value_format(g, "TO_TIMESTAMP", x,
                               replace_all(generator::format_to_java_format(false, format), "T", "'T'"));
    case StrToTimeForm::ToDateUpper:
      return call_value_format(g, "TO_DATE", x, upper_format(format));
    case StrToTimeForm::StrToTime: break;
  }
  return call_value_format(g, "STR_TO_TIME", x, format);
}

}  // namespace

// ---------------------------------------------------------------- text to dates and times

GenStatus Generator::visit_StrToDate(const StrToDate& x) {
  const std::optional<std::string>& f = x.format;
  switch (facts_->str_to_date_form) {
    case StrToDateForm::ToDateJava:
      return call_optional_format(*this, "TO_DATE", x.this_,
                                  f ? std::optional<std::string>(java_format(*f)) : std::nullopt);
    case StrToDateForm::ToDatePg:
      return call_optional_format(*this, "TO_DATE", x.this_,
                                  f ? std::optional<std::string>(to_char_format(*f)) : std::nullopt);
    case StrToDateForm::StrptimeCast:
      kw("CAST");
      output += '(';
      QL_GEN_TRY(call_optional_format(*this, "STRPTIME", x.this_, f));
      write_as(*this, "DATE");
      output += ')';
      return {};
    case StrToDateForm::ParseDate:
      if (f) return call_format_value(*this, "PARSE_DATE", *f, x.this_);
      kw("PARSE_DATE");
      return parens([&] { return generate_subexpression(x.this_); });
    case StrToDateForm::CastFormat:
      kw("CAST");
      output += '(';
      QL_GEN_TRY(generate_subexpression(x.this_));
      write_as(*this, "DATE");
      if (f) {
        sp_kw_sp("FORMAT");
        write_string_literal(generator::strftime_to_cast_format(*f));
      }
      output += ')';
      return {};
    case StrToDateForm::StrToDate: break;
  }
  return call_optional_format(*this, "STR_TO_DATE", x.this_, f);
}

GenStatus Generator::visit_StrToTime(const StrToTime& x) { return write_str_to_time(*this, x.this_, x.format); }

GenStatus Generator::visit_StrToUnix(const StrToUnix& x) {
  // A format has no meaning without a value to read: the call without arguments is the current time.
  const std::optional<std::string> format = x.this_ ? x.format : std::nullopt;
  auto call = [&](std::string_view name, const std::optional<std::string>& f) -> GenStatus {
    kw(name);
    output += '(';
    if (x.this_) QL_GEN_TRY(generate_subexpression(*x.this_));
    if (f) {
      output += ", ";
      write_string_literal(*f);
    }
    output += ')';
    return {};
  };
  switch (facts_->str_to_unix_form) {
    case StrToUnixForm::EpochStrptime:
      kw("EPOCH");
      output += '(';
      QL_GEN_TRY(call("STRPTIME", format));
      output += ')';
      return {};
    case StrToUnixForm::UnixTimestampJavaOptional:
    case StrToUnixForm::UnixTimestampJava: {
      std::optional<std::string> java;
      if (format) java = java_format(*format);
      // The default layout is what the one-argument call reads.
      if (java && facts_->str_to_unix_form == StrToUnixForm::UnixTimestampJavaOptional &&
          *java == "yyyy-MM-dd HH:mm:ss")
        java.reset();
      return call("UNIX_TIMESTAMP", java);
    }
    case StrToUnixForm::ToUnixtimeParsed: {
      kw("TO_UNIXTIME");
      output += '(';
      if (!x.this_) {
        kw("CURRENT_TIMESTAMP");
        output += ')';
        return {};
      }
      // Text in the layout, else a timestamp formatted and read back in the Java layout.
      const std::string f = x.format ? *x.format : std::string("%Y-%m-%d %T");
      kw("COALESCE");
      output += '(';
      kw("TRY");
      output += '(';
      kw("DATE_PARSE");
      output += '(';
      kw("CAST");
      output += '(';
      QL_GEN_TRY(generate_subexpression(*x.this_));
      write_as(*this, "VARCHAR");
      output += "), ";
      write_string_literal(f);
      output += ")), ";
      kw("PARSE_DATETIME");
      output += '(';
      kw("DATE_FORMAT");
      output += '(';
      kw("CAST");
      output += '(';
      QL_GEN_TRY(generate_subexpression(*x.this_));
      write_as(*this, "TIMESTAMP");
      output += "), ";
      write_string_literal(f);
      output += "), ";
      write_string_literal(java_format(f));
      output += ")))";
      return {};
    }
    case StrToUnixForm::UnixTimestamp: return call("UNIX_TIMESTAMP", format);
    case StrToUnixForm::StrToUnix: break;
  }
  return call("STR_TO_UNIX", format);
}

GenStatus Generator::visit_ParseTime(const ParseTime& x) { return call_format_value(*this, "PARSE_TIME", x.format, x.this_); }

GenStatus Generator::visit_ParseDatetime(const ParseDatetime& x) {
  kw("PARSE_DATETIME");
  output += '(';
  if (x.format) {
    write_string_literal(*x.format);
    output += ", ";
  }
  QL_GEN_TRY(generate_subexpression(x.this_));
  if (x.zone) {
    output += ", ";
    QL_GEN_TRY(generate_subexpression(*x.zone));
  }
  output += ')';
  return {};
}

// ---------------------------------------------------------------- dates and times to text

GenStatus Generator::visit_TimeToStr(const TimeToStr& x) {
  const std::string_view f = x.format;
  switch (facts_->time_to_str_form) {
    case TimeToStrForm::ToCharPg:
      return call_value_format(*this, "TO_CHAR", x.this_, to_char_tm_format(f));
    case TimeToStrForm::DateFormatJava:
      return call_value_format(*this, "DATE_FORMAT", x.this_, java_format(f));
    case TimeToStrForm::ToCharJava:
      return call_value_format(*this, "TO_CHAR", x.this_, java_format(f));
    case TimeToStrForm::ToCharUpper:
      return call_value_format(*this, "TO_CHAR", x.this_, upper_format(f));
    case TimeToStrForm::DateFormat: return call_value_format(*this, "DATE_FORMAT", x.this_, f);
    case TimeToStrForm::Strftime: return call_value_format(*this, "STRFTIME", x.this_, f);
    case TimeToStrForm::FormatDate: return call_format_value(*this, "FORMAT_DATE", short_strftime(std::string(f)), x.this_);
    case TimeToStrForm::FormatDotnet:
      return call_value_format(*this, "FORMAT", x.this_, dotnet_format(f));
    case TimeToStrForm::TimeToStr: break;
  }
  return call_value_format(*this, "TIME_TO_STR", x.this_, f);
}

GenStatus Generator::visit_UnixToStr(const UnixToStr& x) {
  switch (facts_->unix_to_str_form) {
    case UnixToStrForm::StrftimeToTimestamp:
      kw("STRFTIME");
      output += '(';
      kw("TO_TIMESTAMP");
      QL_GEN_TRY(parens([&] { return generate_subexpression(x.this_); }));
      output += ", ";
      // The format is required there: without one, the layout the call means by default.
      write_string_literal(x.format ? std::string_view(*x.format) : std::string_view("%Y-%m-%d %H:%M:%S"));
      output += ')';
      return {};
    case UnixToStrForm::DateFormatFromUnixtime:
      kw("DATE_FORMAT");
      output += '(';
      kw("FROM_UNIXTIME");
      QL_GEN_TRY(parens([&] { return generate_subexpression(x.this_); }));
      output += ", ";
      write_string_literal(x.format ? std::string_view(*x.format) : std::string_view("%Y-%m-%d %T"));
      output += ')';
      return {};
    case UnixToStrForm::FromUnixtimeOptional:
      if (x.format && *x.format == "yyyy-MM-dd HH:mm:ss") return call_optional_format(*this, "FROM_UNIXTIME", x.this_, {});
      return call_optional_format(*this, "FROM_UNIXTIME", x.this_, x.format);
    case UnixToStrForm::FromUnixtime: return call_optional_format(*this, "FROM_UNIXTIME", x.this_, x.format);
    case UnixToStrForm::UnixToStr: break;
  }
  return call_optional_format(*this, "UNIX_TO_STR", x.this_, x.format);
}

GenStatus Generator::visit_DateFormat(const DateFormatFunc& x) {
  return generate_function_form("DATE_FORMAT", x.this_, x.format);
}
GenStatus Generator::visit_FormatDate(const DateFormatFunc& x) {
  return generate_function_form("FORMAT_DATE", x.this_, x.format);
}

// ---------------------------------------------------------------- date strings and timestamps to dates

GenStatus Generator::visit_TsOrDsToDate(const TsOrDsToDate& x) {
  const bool default_format =
      !x.format || *x.format == "%Y-%m-%d" || *x.format == "%Y-%m-%d %H:%M:%S";
  if (default_format) {
    switch (facts_->ts_or_ds_to_date_plain) {
      case TsOrDsDateForm::DateCall:
        kw("DATE");
        return parens([&] { return generate_subexpression(x.this_); });
      case TsOrDsDateForm::ToDateCall:
        kw("TO_DATE");
        return parens([&] { return generate_subexpression(x.this_); });
      case TsOrDsDateForm::CastTimestampDate:
        kw("CAST");
        output += '(';
        kw("CAST");
        output += '(';
        QL_GEN_TRY(generate_subexpression(x.this_));
        write_as(*this, "TIMESTAMP");
        output += ')';
        write_as(*this, "DATE");
        output += ')';
        return {};
      case TsOrDsDateForm::CastNullableDate:
        kw("CAST");
        output += '(';
        QL_GEN_TRY(generate_subexpression(x.this_));
        sp_kw("AS");
        output += " Nullable(DATE))";
        return {};
      case TsOrDsDateForm::CastDate: break;
    }
    kw("CAST");
    output += '(';
    QL_GEN_TRY(generate_subexpression(x.this_));
    write_as(*this, "DATE");
    output += ')';
    return {};
  }
  const std::string& f = *x.format;
  switch (facts_->ts_or_ds_to_date_format) {
    case TsOrDsFormatForm::Parsed: return write_str_to_time(*this, x.this_, f);
    case TsOrDsFormatForm::ToDateTokens:
      return call_value_format(*this, "TO_DATE", x.this_, token_format(f));
    case TsOrDsFormatForm::ToDateJava:
      return call_value_format(*this, "TO_DATE", x.this_, java_format(f));
    case TsOrDsFormatForm::ToDateNoFormat:
      kw("TO_DATE");
      return parens([&] { return generate_subexpression(x.this_); });
    case TsOrDsFormatForm::CastParsed: break;
  }
  kw("CAST");
  output += '(';
  QL_GEN_TRY(write_str_to_time(*this, x.this_, f));
  write_as(*this, "DATE");
  output += ')';
  return {};
}

GenStatus Generator::visit_TsOrDsToTime(const TsOrDsToTime& x) {
  return call_optional_format(*this, "TS_OR_DS_TO_TIME", x.this_, x.format);
}

GenStatus Generator::visit_TimeStrToDate(const UnaryFunc& x) {
  kw(facts_->time_str_to_date_as_to_date ? "TO_DATE" : "TIME_STR_TO_DATE");
  return parens([&] { return generate_subexpression(x.this_); });
}

GenStatus Generator::visit_TimeStrToTime(const TimeStrToTime& x) {
  kw("TIME_STR_TO_TIME");
  return parens([&] { return generate_subexpression(x.this_); });
}

}  // namespace vernatic
