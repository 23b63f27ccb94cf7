// Rows of the later name table that turn dates into text and text into dates: format patterns,
// Unix seconds, T-SQL CONVERT styles and the parse functions.
#include <array>
#include <charconv>

#include "base/unicode.hpp"
#include "sql/dialect_semantics.hpp"
#include "sql/pipeline/kit/builders.hpp"
#include "sql/pipeline/kit/date_formats.hpp"
#include "sql/pipeline/kit/date_parts.hpp"
#include "sql/pipeline/kit/format_strings.hpp"
#include "sql/pipeline/kit/statistics.hpp"
#include "sql/pipeline/normalise/name_helpers.hpp"
#include "sql/pipeline/normalise/normaliser.hpp"
#include "sql/pipeline/normalise/type_names.hpp"

namespace vernatic::normalise {
namespace {

using namespace sets;
using DT = DataType;

// Every occurrence of each pattern replaced in turn, each step on the text the one before left.
std::string replace_chain(std::string text, std::initializer_list<std::pair<std::string_view, std::string_view>> steps) {
  for (const auto& [from, to] : steps) {
    std::string out;
    std::size_t i = 0;
    while (true) {
      const std::size_t at = text.find(from, i);
      if (at == std::string::npos) break;
      out.append(text, i, at - i);
      out.append(to);
      i = at + from.size();
    }
    out.append(text, i, std::string::npos);
    text = std::move(out);
  }
  return text;
}

// A literal pattern translated; any other pattern kept.
template <typename F>
Expression translated(Expression f, F&& convert) {
  if (const CompactText* text = string_text(f)) return str_lit(convert(*text));
  return f;
}

Expression as_timestamp(Expression x) { return cast_node(std::move(x), timestamp_type()); }

// STRFTIME(format, x) for SQLite, from a literal format in strftime codes; nothing when the
// format is not literal or names a part SQLite cannot write.
template <typename F>
std::optional<Expression> sqlite_strftime(Expression& x, const Expression& f, F&& to_strftime) {
  const CompactText* text = string_text(f);
  if (!text) return std::nullopt;
  std::optional<std::string> format = strftime_for_sqlite(to_strftime(*text));
  if (!format) return std::nullopt;
  return call("STRFTIME", args_of(str_lit(*format), std::move(x)));
}

constexpr DialectSet kToCharTargets = kPostgresPair;

// STRFTIME(x, f) for DuckDB from a pattern of MySQL specifiers; a literal pattern naming a
// specifier DuckDB cannot write is refused rather than sent to an engine that rejects it.
Outcome duckdb_strftime_of_mysql(Expression x, Expression f, const Pair& pair) {
  if (const CompactText* text = string_text(f)) {
    DuckdbCodes codes = mysql_format_to_duckdb_codes(*text);
    if (!codes.refused.empty())
      return Outcome::done(Result<Expression>(
          unexpected(Error::unsupported("the date format code " + codes.refused, dialect_name(pair.target)))));
    f = str_lit(codes.format);
  }
  return Outcome::done(call("STRFTIME", args_of(std::move(x), std::move(f))));
}

}  // namespace

namespace {

// ---- formatting

Outcome datefromparts(Expression& node, const Pair& pair) {
  // Snowflake's DATEFROMPARTS carries months and days over (month 13 is next January); MAKE_DATE
  // rejects them, so Snowflake's call is left to the target's own rules.
  if (argc(node) != 3 || pair.to(DialectSet::of(D::TSQL)) || pair.from(kSnowflake)) return Outcome::decline();
  return as_target_make_date(node, pair);
}

// The date part a strftime format of one weekday or epoch code writes.
std::optional<DateTimeField> strftime_date_part(std::string_view f) {
  if (f == "%w") return DateTimeField::DayOfWeek{};
  if (f == "%u") return DateTimeField::Custom{"ISODOW"};
  if (f == "%s") return DateTimeField::Epoch{};
  return std::nullopt;
}

Outcome strftime_rule(Expression& node, const Pair& pair) {
  if (argc(node) != 2) return Outcome::decline();
  const bool sqlite = pair.from(kSQLite);  // SQLite puts the format first
  Expression& v = arg(node, sqlite ? 1 : 0);
  Expression& f = arg(node, sqlite ? 0 : 1);
  auto java = [&] { return convert_literal_text(f, [](std::string_view t) { return strftime_to_java_format(t); }); };
  if (pair.to(kSQLite)) {
    if (sqlite) return Outcome::decline();
    std::optional<Expression> r = sqlite_strftime(v, f, [](std::string_view t) { return std::string(t); });
    if (r) return Outcome::done(std::move(*r));
    // Left as written, SQLite would read the value as the format: a NULL on every row.
    if (const CompactText* text = string_text(f))
      return Outcome::done(Result<Expression>(unexpected(
          Error::unsupported("STRFTIME with the format '" + std::string(*text) + "'", dialect_name(pair.target)))));
    return Outcome::done(call("STRFTIME", args_of(std::move(f), std::move(v))));
  }
  // A weekday or epoch alone is a date part, which every target has: the codes themselves are
  // missing from some targets' format languages or mean other parts there.
  if (const CompactText* text = string_text(f))
    if (std::optional<DateTimeField> part = strftime_date_part(*text)) {
      ExtractFunc x;
      x.this_ = std::move(v);
      x.field = std::move(*part);
      // The target's rules for the part give its spelling.
      Result<Expression> number =
          dialects::cross_dialect_rewrite(Expression::make<Kind::Extract>(std::move(x)), pair.source, pair.target);
      if (!number) return Outcome::done(std::move(number));
      if (*text == "%s") *number = cast_node(std::move(*number), DataType(DT::BigInt{}));
      return Outcome::done(cast_node(std::move(*number), DataType(DT::Text{})));
    }
  if (pair.to(kToCharTargets)) {
    if (const CompactText* text = string_text(f)) {
      // A code without a template word cannot be written, where it would come out as its own text.
      if (std::string_view code = code_without_template_word(*text); !code.empty())
        return Outcome::done(Result<Expression>(unexpected(
            Error::unsupported("the date format code " + std::string(code), dialect_name(pair.target)))));
    }
    return Outcome::done(call("TO_CHAR", args_of(std::move(v), translated(std::move(f), strftime_to_postgres))));
  }
  if (pair.to(kBigQuery))
    return Outcome::done(call("FORMAT_DATE", args_of(translated(std::move(f), strftime_compact_format), std::move(v))));
  if (pair.to(kDuckDB)) {
    if (!sqlite) return Outcome::decline();
    return Outcome::done(call("STRFTIME", args_of(as_timestamp(std::move(v)), std::move(f))));
  }
  if (pair.to(kHiveFamily)) return Outcome::done(call("DATE_FORMAT", args_of(std::move(v), java())));
  if (pair.to(kTrinoFamily))
    return Outcome::done(call("DATE_FORMAT", args_of(std::move(v), translated(std::move(f), strftime_to_mysql_format))));
  if (pair.to(kTsqlFamily)) return Outcome::done(call("FORMAT", args_of(std::move(v), java())));
  return Outcome::decline();
}

std::string java_to_postgres(std::string_view f) {
  return replace_chain(std::string(f),
                       {{"yyyy", "YYYY"}, {"MM", "MM"}, {"dd", "DD"}, {"HH", "HH24"}, {"mm", "MI"}, {"ss", "SS"}, {"yy", "YY"}});
}

Outcome date_format_from_trino(Expression& node, const Pair& pair) {
  Expression& x = arg(node, 0);
  Expression& f = arg(node, 1);
  const bool literal = is_string_literal(f);
  if (pair.to(kSQLite)) {
    std::optional<Expression> r = sqlite_strftime(x, f, dialects::mysql_minute_second_to_strftime);
    return r ? Outcome::done(std::move(*r)) : Outcome::decline();
  }
  if (pair.to(kBigQuery))
    return Outcome::done(call("FORMAT_DATE", args_of(translated(std::move(f), dialects::mysql_format_to_strftime), std::move(x))));
  if (pair.to(kDuckDB)) return duckdb_strftime_of_mysql(std::move(x), std::move(f), pair);
  if (!literal) return Outcome::decline();
  if (pair.to(kHiveFamily))
    return Outcome::done(call("DATE_FORMAT", args_of(std::move(x), translated(std::move(f), dialects::mysql_format_to_java_format))));
  if (pair.to(kTrinoFamily))
    return Outcome::done(call("DATE_FORMAT", args_of(std::move(x), translated(std::move(f), dialects::collapse_time_format))));
  return Outcome::decline();
}

}  // namespace

Outcome date_format_call(Expression& node, const Pair& pair, const DateFormatOptions& options) {
  if (argc(node) < 2) return Outcome::decline();
  if (pair.from(kTrinoFamily)) return date_format_from_trino(node, pair);
  if (pair.to(kSQLite)) {
    const bool java_source = pair.from(kHiveFamily);
    std::optional<Expression> r = sqlite_strftime(arg(node, 0), arg(node, 1), [&](std::string_view t) {
      if (!java_source) return mysql_format_to_duckdb_strftime(t);
      std::string codes = java_format_to_strftime(t);
      // A pattern letter left over would be written as text; % is no code.
      return strftime_has_plain_letters(codes) ? std::string("%") : codes;
    });
    return r ? Outcome::done(std::move(*r)) : Outcome::decline();
  }
  const bool java = pair.from(kHiveFamily);
  // MySQL reads its own specifiers, where %M is the month's name: a Java pattern is converted.
  if (java && pair.to(DialectSet::of(D::MySQL, D::SingleStore))) {
    Expression& f = arg(node, 1);
    if (!is_string_literal(f)) return Outcome::decline();
    const std::string codes = java_format_to_strftime(*string_text(f));
    // A pattern letter left over would be written as text.
    if (strftime_has_plain_letters(codes))
      return Outcome::done(Result<Expression>(unexpected(Error::unsupported(
          "the date pattern '" + std::string(*string_text(f)) + "'", dialect_name(pair.target)))));
    f = str_lit(strftime_to_mysql_format(codes));
    return Outcome::done(std::move(node));
  }
  if (pair.to(DialectSet::of(D::MySQL, D::SingleStore) | kHiveFamily)) return Outcome::decline();
  if (!pair.to(kToCharTargets | kBigQuery | kDuckDB | kTrinoFamily)) return Outcome::decline();
  const bool translate = java || options.java_patterns_from_every_source;
  if (!translate && pair.to(kTrinoFamily)) return renamed(node, "DATE_FORMAT");
  Expression x = take_arg(node, 0);
  Expression f = take_arg(node, 1);
  if (java) {
    // A Java-pattern source reads a date text as a timestamp.
    if (is_string_literal(x)) {
      if (pair.to(kDuckDB | kTrinoFamily)) x = literal_to_timestamp_cast(std::move(x));
      else if (pair.to(kBigQuery)) x = cast_node(std::move(x), custom_type("DATETIME"));
    } else if (const Literal* lit = x.get_if<Kind::Literal>(); lit && lit->get_if<Literal::Date>()) {
      if (pair.to(kTrinoFamily)) x = as_timestamp(literal_to_date_cast_b(std::move(x)));
    } else if (const Cast* c = x.get_if<Kind::Cast>(); c && c->to.is<DT::Date>()) {
      if (pair.to(kTrinoFamily)) x = as_timestamp(std::move(x));
    }
  }
  if (pair.to(kToCharTargets) && pair.from(kMysqlFamily)) {
    if (const CompactText* text = string_text(f)) {
      // A specifier without a template word (%U, %u, %X...) came out as its own text.
      const std::string codes = mysql_format_to_duckdb_strftime(*text);
      if (std::string_view code = code_without_template_word(codes); !code.empty())
        return Outcome::done(Result<Expression>(unexpected(
            Error::unsupported("the date format code " + std::string(code), dialect_name(pair.target)))));
    }
    return Outcome::done(call("TO_CHAR", args_of(std::move(x), translated(std::move(f), [](std::string_view t) {
                                                   return strftime_to_postgres(mysql_format_to_duckdb_strftime(t));
                                                 }))));
  }
  if (pair.to(kToCharTargets)) return Outcome::done(call("TO_CHAR", args_of(std::move(x), translated(std::move(f), java_to_postgres))));
  if (pair.to(kBigQuery)) {
    Expression fmt = translated(std::move(f), [java](std::string_view t) {
      std::string s = java_format_to_strftime(t);
      return java ? replace_chain(std::move(s), {{"%Y-%m-%d", "%F"}, {"%H:%M:%S", "%T"}}) : s;
    });
    return Outcome::done(call("FORMAT_DATE", args_of(std::move(fmt), std::move(x))));
  }
  if (pair.to(kDuckDB)) {
    // MySQL's %i, %s and %M are strftime's %M, %S and %B.
    if (!translate && pair.from(kMysqlFamily)) return duckdb_strftime_of_mysql(std::move(x), std::move(f), pair);
    if (translate) f = translated(std::move(f), java_format_to_strftime);
    return Outcome::done(call("STRFTIME", args_of(std::move(x), std::move(f))));
  }
  // Trino reads MySQL specifiers, where %M is the month's name: minutes are %i.
  Expression fmt = translated(std::move(f), [](std::string_view t) { return strftime_to_mysql_format(java_format_to_strftime(t)); });
  return Outcome::done(call("DATE_FORMAT", args_of(std::move(x), std::move(fmt))));
}

namespace {

Outcome date_format_rule(Expression& node, const Pair& pair) { return date_format_call(node, pair, DateFormatOptions{}); }

Outcome formatdatetime(Expression& node, const Pair& pair) {
  if (argc(node) < 2 || !pair.to(kMySQL)) return Outcome::decline();
  return renamed(node, "DATE_FORMAT");
}

// A .NET date pattern names at least one of these parts.
bool is_date_pattern(std::string_view f) {
  for (std::string_view token : {"yyyy", "YYYY", "MM", "dd", "MMMM", "HH", "hh", "ss"})
    if (f.find(token) != std::string_view::npos) return true;
  return false;
}

Outcome format_rule(Expression& node, const Pair& pair) {
  const std::size_t n = argc(node);
  if (n < 2) return Outcome::decline();
  if (pair.from(kTrinoFamily)) {
    if (pair.to(kDuckDB)) {
      fn_of(node).args[0] = translated(take_arg(node, 0), [](std::string_view t) {
        return replace_chain(std::string(t), {{"%s", "{}"}});
      });
      return renamed(node, "FORMAT");
    }
    const CompactText* f = string_text(arg(node, 0));
    if (pair.to(kSnowflake) && f && *f == "%s" && n == 2) return Outcome::done(call("TO_CHAR", args_of(take_arg(node, 1))));
    return Outcome::decline();
  }
  if (n == 2 && pair.from(kMysqlPair) && pair.to(kDuckDB)) {
    const CompactText* d = number_text(arg(node, 1));
    const std::string pattern = "{:,." + (d ? d->str() : std::string("0")) + "f}";
    return Outcome::done(call("FORMAT", args_of(str_lit(pattern), take_arg(node, 0))));
  }
  if (n == 2 && pair.from(kTsqlFamily)) {
    const bool spark = pair.to(kSparkPair);
    const CompactText* f = string_text(arg(node, 1));
    if (!f) return spark ? renamed(node, "FORMAT_NUMBER") : Outcome::decline();
    if (f->size() == 1) {
      std::string_view standard;
      switch ((*f)[0]) {
        case 'M': case 'm': standard = "MMMM d"; break;
        case 'T': standard = "h:mm:ss tt"; break;
        case 'Y': case 'y': standard = "MMMM yyyy"; break;
        case 't': standard = "h:mm tt"; break;
        default: break;
      }
      if (!standard.empty())
        return Outcome::done(call(spark ? "DATE_FORMAT" : "FORMAT", args_of(take_arg(node, 0), str_lit(standard))));
    }
    if (!spark) return Outcome::decline();
    return renamed(node, is_date_pattern(*f) ? "DATE_FORMAT" : "FORMAT_NUMBER");
  }
  if (pair.from(kGeneric) && pair.to(kSparkPair)) {
    fn_of(node).name = "FORMAT_STRING";
    return Outcome::done(std::move(node));
  }
  return Outcome::decline();
}

// ---- Unix seconds

// (TIMESTAMP 'epoch' + x * INTERVAL '1 SECOND')
Expression epoch_form(Expression x) {
  Expression epoch = Expression::make<Kind::Literal>(Literal(Literal::Timestamp{"epoch"}));
  Expression seconds = binary<Kind::Mul>(std::move(x), interval_node(str_lit("1 SECOND"), std::nullopt));
  return paren(binary<Kind::Add>(std::move(epoch), std::move(seconds)));
}

// MySQL's FROM_UNIXTIME, the wall clock of UTC: the time of seconds from 0 on, and NULL before
// 1970, for which MySQL has no time. The seconds are read twice. For SQLite the time is a text,
// with the fraction of a second the seconds have (to the millisecond, SQLite's finest) and
// without the zeros after it, as the other engines write a timestamp.
Result<Expression> wall_clock_of_unixtime(Expression seconds, const Pair& pair) {
  if (!transforms::may_repeat(seconds))
    return unexpected(Error::unsupported("FROM_UNIXTIME of a large or nondeterministic value", dialect_name(pair.target)));
  Expression time;
  if (pair.to(kSQLite)) {
    Expression text = call("STRFTIME", args_of(str_lit("%Y-%m-%d %H:%M:%f"), seconds.clone(), str_lit("unixepoch")));
    time = call("RTRIM", args_of(call("RTRIM", args_of(std::move(text), str_lit("0"))), str_lit(".")));
  } else {
    AtTimeZone a;
    a.this_ = call("TO_TIMESTAMP", args_of(seconds.clone()));
    a.zone = str_lit("UTC");
    time = Expression::make<Kind::AtTimeZone>(std::move(a));
  }
  if (const CompactText* n = number_text(seconds); n && !n->empty() && (*n)[0] != '-') return time;
  Expression counted = binary<Kind::Gte>(std::move(seconds), int_lit(0));
  return case_node(std::nullopt, when_of(std::move(counted), std::move(time)), std::nullopt);
}

Outcome from_unixtime(Expression& node, const Pair& pair) {
  const std::size_t n = argc(node);
  if (n == 2 && pair.from(kHiveFamily)) {
    Expression t = take_arg(node, 0);
    Expression f = take_arg(node, 1);
    if (pair.to(kTrinoFamily))
      return Outcome::done(call("DATE_FORMAT", args_of(call("FROM_UNIXTIME", args_of(std::move(t))),
                                                       translated(std::move(f), [](std::string_view t) {
                                                         return strftime_to_mysql_format(java_format_tokens_to_strftime(t));
                                                       }))));
    if (pair.to(kDuckDB))
      return Outcome::done(call("STRFTIME", args_of(call("TO_TIMESTAMP", args_of(std::move(t))),
                                                    translated(std::move(f), java_format_tokens_to_strftime))));
    return Outcome::done(call("FROM_UNIXTIME", args_of(std::move(t), std::move(f))));
  }
  if (n != 1) return Outcome::decline();
  if (pair.to(DialectSet::of(D::PostgreSQL, D::DuckDB))) {
    if (!pair.from(kUnixtimeWithoutZone)) return renamed(node, "TO_TIMESTAMP");
    return Outcome::done(wall_clock_of_unixtime(take_arg(node, 0), pair));
  }
  if (pair.to(kRedshift)) return Outcome::done(epoch_form(take_arg(node, 0)));
  if (pair.to(kSQLite) && pair.from(kUnixtimeWithoutZone)) return Outcome::done(wall_clock_of_unixtime(take_arg(node, 0), pair));
  if (pair.from(kTrinoFamily) && pair.to(kSparkPair))
    return Outcome::done(as_timestamp(call("FROM_UNIXTIME", args_of(take_arg(node, 0)))));
  return Outcome::decline();
}

Outcome unix_timestamp(Expression& node, const Pair& pair) {
  if (argc(node) != 1) return Outcome::decline();
  if (pair.from(kHiveFamily) && pair.to(kTrinoPair)) {
    // Hive reads a text in its default form, or formats a timestamp.
    Expression x = take_arg(node, 0);
    Expression parsed = call("TRY", args_of(call("DATE_PARSE", args_of(cast_node(deep_copy(x), DataType(DT::VarChar{})),
                                                                       str_lit("%Y-%m-%d %T")))));
    Expression formatted = call("PARSE_DATETIME", args_of(call("DATE_FORMAT", args_of(std::move(x), str_lit("%Y-%m-%d %T"))),
                                                          str_lit("yyyy-MM-dd HH:mm:ss")));
    return Outcome::done(call("TO_UNIXTIME", args_of(call("COALESCE", args_of(std::move(parsed), std::move(formatted))))));
  }
  if (pair.from(kHiveFamily) && pair.to(kDuckDB)) {
    // A typed timestamp needs no reading.
    if (shows_date_or_time(arg(node, 0))) return Outcome::done(call("EPOCH", args_of(take_arg(node, 0))));
    Expression x = take_arg(node, 0);
    if (!repeatable_operand(x) || string_text(x))
      return Outcome::done(call("EPOCH", args_of(call("STRPTIME", args_of(std::move(x), str_lit("%Y-%m-%d %H:%M:%S"))))));
    // A value of a type the text does not show: a text is read in the default form (NULL where it
    // does not fit it), any other value is the time it holds; the seconds are whole.
    Expression read = call("TRY_STRPTIME", args_of(cast_node(deep_copy(x), DataType(DT::VarChar{})), str_lit("%Y-%m-%d %H:%M:%S")));
    Expression text = binary<Kind::Eq>(call("TYPEOF", args_of(deep_copy(x))), str_lit("VARCHAR"));
    Expression time = case_node(std::nullopt, when_of(std::move(text), std::move(read)), cast_node(std::move(x), timestamp_type()));
    return Outcome::done(cast_node(call("FLOOR", args_of(call("EPOCH", args_of(std::move(time))))), DataType(DT::BigInt{})));
  }
  if (pair.to(kTrinoPair)) return renamed(node, "TO_UNIXTIME");
  // SQLite has the seconds as a date part only.
  if (pair.from(kMysqlFamily | kHiveFamily) && pair.to(kSQLite)) {
    ExtractFunc e;
    e.this_ = take_arg(node, 0);
    e.field = DateTimeField(DateTimeField::Epoch{});
    return Outcome::done(Expression::make<Kind::Extract>(std::move(e)));
  }
  return renamed(node, "UNIX_TIMESTAMP");
}

Outcome to_unix_timestamp(Expression& node, const Pair& pair) {
  if (argc(node) == 0) return Outcome::decline();
  return renamed(node, pair.to(kHiveFamily) ? "UNIX_TIMESTAMP" : "TO_UNIX_TIMESTAMP");
}

Outcome to_unixtime(Expression& node, const Pair& pair) {
  if (argc(node) != 1 || !pair.to(kHiveFamily)) return Outcome::decline();
  return renamed(node, "UNIX_TIMESTAMP");
}

// ---- T-SQL CONVERT and TRY_CONVERT

bool is_string_class(const DataType& t) {
  if (t.is<DT::Char>() || t.is<DT::VarChar>() || t.is<DT::Text>()) return true;
  const auto* c = t.get_if<DT::Custom>();
  if (!c) return false;
  const std::string_view n = c->name;
  return n == "NCHAR" || n == "NVARCHAR" || n == "VARCHAR" || n == "STRING" || n.starts_with("NCHAR(") ||
         n.starts_with("NVARCHAR(") || n.starts_with("VARCHAR(");
}
bool is_datetime_class(const DataType& t) {
  if (t.is<DT::Date>() || t.is<DT::Timestamp>()) return true;
  const auto* c = t.get_if<DT::Custom>();
  return c && (c->name == "DATETIME" || c->name == "DATETIME2" || c->name == "SMALLDATETIME");
}

bool is_number_class(const DataType& t) {
  return t.is<DT::TinyInt>() || t.is<DT::SmallInt>() || t.is<DT::Int>() || t.is<DT::BigInt>() || t.is<DT::Decimal>() ||
         t.is<DT::Float>() || t.is<DT::Double>();
}

// VARCHAR(n) as CHAR(n): MySQL casts only to CHAR.
DataType as_char(DataType t) {
  if (const auto* v = t.get_if<DT::VarChar>()) {
    DT::Char c;
    c.length = v->length;
    return DataType(std::move(c));
  }
  return t;
}

std::optional<std::uint32_t> style_number(const Expression& e) {
  const CompactText* text = number_text(e);
  if (!text) return std::nullopt;
  std::string_view s = *text;
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  std::uint32_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

// A value known to be binary data: a digest (HASHBYTES, or the call it became), a hex literal, or a
// cast to a binary type.
bool is_binary_value(const Expression& v) {
  if (const Function* f = v.get_if<Kind::Function>()) {
    const std::string name = upper(f->name);
    return name == "HASHBYTES" || name == "MD5" || name == "SHA1" || name == "SHA" || name == "SHA2";
  }
  if (const Literal* l = v.get_if<Kind::Literal>(); l && l->get_if<Literal::HexString>()) return true;
  if (v.is(Kind::MD5Digest)) return true;
  const Cast* c = v.get_if<Kind::Cast>();
  return c && (c->to.is<DT::Binary>() || c->to.is<DT::VarBinary>() || c->to.is<DT::Blob>());
}

// The upper-case hex text of a digest where the target's digest of that name answers its hex text.
std::optional<Expression> upper_hex_of_digest(const Expression& v, const Pair& pair) {
  const Function* f = v.get_if<Kind::Function>();
  if (!f || f->args.empty()) return std::nullopt;
  std::string name = upper(f->name);
  std::size_t first = 0;
  if (name == "HASHBYTES") {
    const CompactText* algorithm = f->args.size() == 2 ? string_text(f->args[0]) : nullptr;
    if (!algorithm) return std::nullopt;
    const std::string algo = upper(*algorithm);
    name = algo == "SHA2_256" ? "SHA2" : algo;
    first = 1;
  } else if (name == "SHA2" && (f->args.size() != 2 || !number_text(f->args[1]) || *number_text(f->args[1]) != "256")) {
    return std::nullopt;
  }
  if (first + 1 > f->args.size()) return std::nullopt;
  Expression x = f->args[first].clone();
  std::optional<Expression> hex;
  if (name == "MD5" && pair.to(kMd5HexText)) hex = call("MD5", args_of(std::move(x)));
  else if ((name == "SHA1" || name == "SHA") && pair.to(kSha1HexText)) hex = call("SHA1", args_of(std::move(x)));
  else if (name == "SHA2" && pair.to(kSha2HexText)) hex = call("SHA2", args_of(std::move(x), int_lit(256)));
  else if (name == "SHA2" && pair.to(kSha256HexText)) hex = call("SHA256", args_of(std::move(x)));
  if (!hex) return std::nullopt;
  UnaryFunc u;
  u.this_ = std::move(*hex);
  return Expression::make<Kind::Upper>(std::move(u));
}

Expression tsql_type_argument(Expression ty) {
  std::string name;
  if (const Identifier* id = ty.get_if<Kind::Identifier>()) name = id->name;
  else if (const Column* c = ty.get_if<Kind::Column>(); c && !c->table()) name = c->name.name;
  if (!name.empty()) return ident_node(iequals(name, "int") ? std::string("INTEGER") : upper(name));
  if (const DataType* dt = ty.get_if<Kind::DataType>(); dt && dt->is<DT::Int>())
    return Expression::make<Kind::DataType>(custom_type("INTEGER"));
  return ty;
}

}  // namespace

Outcome convert_call(Expression& node, const Pair& pair, const ConvertOptions& options) {
  const std::size_t n = argc(node);
  if (n < 2) return Outcome::decline();
  const bool try_ = upper(fn_of(node).name) == "TRY_CONVERT";
  if (pair.to(DialectSet::of(D::TSQL))) {
    std::vector<Expression> args = args_of(tsql_type_argument(take_arg(node, 0)), take_arg(node, 1));
    if (n >= 3) args.push_back(take_arg(node, 2));
    return Outcome::done(call(try_ ? "TRY_CONVERT" : "CONVERT", std::move(args)));
  }
  std::optional<DataType> dt = tsql_type_name_to_data_type(arg(node, 0));
  if (!dt) return Outcome::decline();
  // The type keeps the source's length for a text written without one, before a target's
  // spelling of the type (MySQL's CHAR) loses the difference.
  if (options.default_text_length) (void)text_cast_default_length_given(*dt, pair);
  // TRY_CONVERT is a TRY_CAST: the target's rule for TRY_CAST gives its form, so that a text the
  // type does not read is NULL where the target's CAST would read a part of it.
  // CONVERT to a text type is that CAST, which the target's rule for it cuts where its own cast
  // ignores the length (or reads none as any length).
  auto cast_to = [try_, &pair](Expression v, DataType t) -> Result<Expression> {
    const auto* varying = t.get_if<DT::VarChar>();
    const auto* fixed = t.get_if<DT::Char>();
    if (!try_ && (varying || (fixed && fixed->length)))
      return dialects::cross_dialect_rewrite(cast_node(std::move(v), std::move(t)), pair.source, pair.target);
    if (!try_) return cast_node(std::move(v), std::move(t));
    return dialects::cross_dialect_rewrite(cast_node<Kind::TryCast>(std::move(v), std::move(t)), pair.source,
                                           pair.target);
  };
  Expression v = take_arg(node, 1);
  const bool mysql = pair.to(kMysqlPair);
  if (n == 2) {
    if (mysql && !(try_ && is_number_class(*dt))) {
      if (dt->is<DT::TinyInt>() || dt->is<DT::SmallInt>() || dt->is<DT::Int>() || dt->is<DT::BigInt>()) dt = custom_type("SIGNED");
      else dt = as_char(std::move(*dt));
    }
    return Outcome::done(cast_to(std::move(v), std::move(*dt)));
  }
  const bool datetime = is_datetime_class(*dt);
  const bool string = is_string_class(*dt);
  const std::optional<std::uint32_t> style = style_number(arg(node, 2));
  // Styles 1 and 2 of binary data into text write its hex digits, not a date.
  if (string && (style == 1u || style == 2u) && is_binary_value(v)) {
    if (std::optional<Expression> hex = style == 2u ? upper_hex_of_digest(v, pair) : std::nullopt) {
      // The text is cut to the type's length, which some targets' casts ignore.
      const auto* vc = dt->get_if<DT::VarChar>();
      const auto* ch = dt->get_if<DT::Char>();
      const std::optional<std::uint32_t> length = vc ? vc->length : ch ? ch->length : std::nullopt;
      if (length) return Outcome::done(call("LEFT", args_of(std::move(*hex), int_lit(static_cast<std::int64_t>(*length)))));
      return Outcome::done(std::move(*hex));
    }
    return Outcome::done(unexpected(Error::unsupported("CONVERT of binary data to hex text", dialect_name(pair.target))));
  }
  const std::optional<std::string_view> java = style ? dialects::tsql_style_to_java_format(*style) : std::nullopt;
  if ((!datetime && !string) || !java) return Outcome::done(cast_to(std::move(v), std::move(*dt)));
  const std::string j(*java);
  const std::string p = replace_chain(j, {{"yyyy", "%Y"}, {"MM", "%m"}, {"dd", "%d"}, {"HH", "%H"}, {"mm", "%M"},
                                          {"ss", "%S"}, {"SSSSSS", "%f"}, {"SSS", "%f"}, {"'T'", "T"}});
  if (datetime) {
    if (pair.to(kDuckDB)) return Outcome::done(call("STRPTIME", args_of(std::move(v), str_lit(p))));
    if (pair.to(kHive)) return Outcome::done(call("TO_TIMESTAMP", args_of(std::move(v), str_lit(j))));
    if (pair.to(kSparkPair))
      return Outcome::done(call(dt->is<DT::Date>() ? "TO_DATE" : "TO_TIMESTAMP", args_of(std::move(v), str_lit(j))));
    return Outcome::done(cast_to(std::move(v), std::move(*dt)));
  }
  // A style on a text type formats the value: parsing it, as for a date type, would give a
  // timestamp where text was asked for.
  if (pair.to(kDuckDB)) return Outcome::done(call("STRFTIME", args_of(std::move(v), str_lit(p))));
  if (pair.to(kHive)) return Outcome::done(call("DATE_FORMAT", args_of(std::move(v), str_lit(j))));
  if (mysql) {
    const std::string m = replace_chain(j, {{"yyyy", "%Y"}, {"MM", "%m"}, {"dd", "%d"}, {"HH:mm:ss.SSSSSS", "%T"},
                                            {"HH:mm:ss", "%T"}, {"HH", "%H"}, {"mm", "%i"}, {"ss", "%S"}});
    return Outcome::done(cast_node(call("DATE_FORMAT", args_of(std::move(v), str_lit(m))), as_char(std::move(*dt))));
  }
  if (pair.to(kSparkPair)) {
    const auto* vc = dt->get_if<DT::VarChar>();
    DataType to = vc && vc->length ? DataType(*vc) : custom_type("STRING");
    return Outcome::done(cast_to(call("DATE_FORMAT", args_of(std::move(v), str_lit(j))), std::move(to)));
  }
  // A bare cast would write the date in the target's default form, not the style's. Fractions of
  // a second have no common spelling, and T-SQL ignores the style of a text value.
  if (p.find("%f") == std::string::npos && !is_string_literal(v)) {
    if (pair.to(kToCharTargets))
      return Outcome::done(cast_node(call("TO_CHAR", args_of(std::move(v), str_lit(strftime_to_postgres(p)))), std::move(*dt)));
    if (pair.to(kSQLite)) {
      if (std::optional<std::string> f = strftime_for_sqlite(p))
        return Outcome::done(cast_node(call("STRFTIME", args_of(str_lit(*f), std::move(v))), std::move(*dt)));
    }
  }
  return Outcome::done(cast_to(std::move(v), std::move(*dt)));
}

namespace {

Outcome convert_rule(Expression& node, const Pair& pair) { return convert_call(node, pair, ConvertOptions{true}); }

// ---- parsing

// SQLite has no reader of a date by its format: the parse node in strftime codes, which SQLite's
// transform cuts into the ISO text (or refuses). A date and time where the source gives one.
Outcome parsed_for_sqlite(Expression& node, const std::string& format, bool with_time) {
  Expression x = take_arg(node, 0);
  if (with_time) {
    StrToTime t;
    t.this_ = std::move(x);
    t.format = format;
    return Outcome::done(Expression::make<Kind::StrToTime>(std::move(t)));
  }
  StrToDate d;
  d.this_ = std::move(x);
  d.format = format;
  return Outcome::done(Expression::make<Kind::StrToDate>(std::move(d)));
}

bool names_time_of_day(std::string_view strftime_format) {
  for (std::size_t i = 0; i + 1 < strftime_format.size(); ++i) {
    if (strftime_format[i] != '%') continue;
    char c = strftime_format[++i];
    if (c == '-' && i + 1 < strftime_format.size()) c = strftime_format[++i];
    if (c == 'H' || c == 'M' || c == 'S' || c == 'I' || c == 'p' || c == 'T') return true;
  }
  return false;
}

Outcome strptime_rule(Expression& node, const Pair& pair) {
  if (argc(node) != 2) return Outcome::decline();
  Expression& x = arg(node, 0);
  Expression& f = arg(node, 1);
  // STRPTIME gives a timestamp, midnight where the format names no time of day.
  if (pair.to(kSQLite) && pair.from(kDuckDB)) {
    if (const CompactText* t = string_text(f)) return parsed_for_sqlite(node, std::string(*t), true);
    return Outcome::decline();
  }
  if (pair.to(kBigQuery))
    return Outcome::done(call("PARSE_TIMESTAMP", args_of(translated(std::move(f), strftime_compact_format), std::move(x))));
  if (pair.to(kHive)) {
    if (!is_string_literal(f)) return Outcome::decline();
    Expression secs = call("UNIX_TIMESTAMP", args_of(std::move(x), translated(std::move(f), strftime_to_java_format_norm)));
    return Outcome::done(as_timestamp(call("FROM_UNIXTIME", args_of(std::move(secs)))));
  }
  if (pair.to(kSparkPair))
    return Outcome::done(call("TO_TIMESTAMP", args_of(std::move(x), translated(std::move(f), strftime_to_java_format_norm))));
  if (pair.to(kTrinoFamily))
    return Outcome::done(call("DATE_PARSE", args_of(std::move(x), translated(std::move(f), strftime_to_mysql_format))));
  return Outcome::decline();
}

Outcome date_parse(Expression& node, const Pair& pair) {
  if (argc(node) < 2 || !pair.from(kTrinoFamily)) return Outcome::decline();
  Expression& x = arg(node, 0);
  Expression& f = arg(node, 1);
  if (pair.to(kDuckDB))
    return Outcome::done(call("STRPTIME", args_of(std::move(x), translated(std::move(f), dialects::mysql_minute_second_to_strftime))));
  const CompactText* text = string_text(f);
  if (!text) return Outcome::decline();
  if (pair.to(kHive) && (dialects::is_iso_datetime_format(*text) || is_iso_date_format(*text)))
    return Outcome::done(as_timestamp(std::move(x)));
  if (pair.to(kHiveFamily))
    return Outcome::done(call("TO_TIMESTAMP", args_of(std::move(x), str_lit(dialects::mysql_format_to_java_format(*text)))));
  if (pair.to(kTrinoFamily))
    return Outcome::done(call("DATE_PARSE", args_of(std::move(x), str_lit(dialects::collapse_time_format(*text)))));
  return Outcome::decline();
}

Outcome to_timestamp(Expression& node, const Pair& pair) {
  const std::size_t n = argc(node);
  if (n == 2 && pair.from(kHiveFamily) && pair.to(kDuckDB)) {
    Expression x = take_arg(node, 0);
    return Outcome::done(call("STRPTIME", args_of(std::move(x), translated(take_arg(node, 1), java_format_to_strftime))));
  }
  if (n != 1) return Outcome::decline();
  // An instant, which a target without zoned values holds as the wall clock of UTC, whatever the
  // session's zone (FROM_UNIXTIME takes the session's, and gives NULL before the epoch).
  if (pair.from(kToTimestampOfSeconds) && pair.to(kUnixtimeWithoutZone)) {
    Expression epoch = Expression::make<Kind::Literal>(Literal(Literal::Timestamp{"1970-01-01 00:00:00"}));
    return Outcome::done(binary<Kind::Add>(std::move(epoch), interval_node(take_arg(node, 0), IntervalUnit::Second)));
  }
  if (pair.from(kToTimestampOfSeconds) && pair.to(kSQLite))
    return Outcome::done(call("STRFTIME", args_of(str_lit("%Y-%m-%d %H:%M:%f"), take_arg(node, 0), str_lit("unixepoch"))));
  if (pair.from(kDuckDB)) {
    if (pair.to(kBigQuery)) return renamed(node, "TIMESTAMP_SECONDS");
    if (pair.to(kHiveFamily | kTrinoFamily)) return renamed(node, "FROM_UNIXTIME");
    return Outcome::decline();
  }
  if (pair.from(kHiveFamily)) return Outcome::done(as_timestamp(take_arg(node, 0)));
  return Outcome::decline();
}

Outcome hive_to_date(Expression x, const Pair& pair, std::optional<Expression> f) {
  auto plain = [&]() {
    if (pair.to(kSnowflake)) return Outcome::done(call("TRY_TO_DATE", args_of(std::move(x), str_lit("yyyy-mm-DD"))));
    if (pair.to(kDuckDB)) return Outcome::done(cast_node<Kind::TryCast>(std::move(x), date_type()));
    if (pair.to(kTrinoFamily)) return Outcome::done(cast_node(as_timestamp(std::move(x)), date_type()));
    return Outcome::done(call("TO_DATE", args_of(std::move(x))));
  };
  if (!f) return plain();
  const CompactText* text = string_text(*f);
  if (!text) return Outcome::done(call("TO_DATE", args_of(std::move(x), std::move(*f))));
  if (*text == "yyyy-MM-dd") return plain();
  if (pair.to(kSnowflake)) return Outcome::done(call("TRY_TO_DATE", args_of(std::move(x), std::move(*f))));
  if (pair.to(kDuckDB))
    return Outcome::done(
        cast_node(call("TRY_STRPTIME", args_of(std::move(x), str_lit(java_format_to_strftime(*text)))), date_type()));
  if (pair.to(kTrinoFamily)) {
    // DATE_PARSE reads MySQL specifiers: minutes are %i, %M being the month's name.
    const std::string p = replace_chain(*text, {{"yyyy", "%Y"}, {"SSSSSS", "%f"}, {"MM", "%m"}, {"dd", "%d"},
                                                {"HH", "%H"}, {"mm", "%i"}, {"ss", "%S"}, {"yy", "%y"}});
    return Outcome::done(cast_node(call("DATE_PARSE", args_of(std::move(x), str_lit(p))), date_type()));
  }
  return Outcome::done(call("TO_DATE", args_of(std::move(x), std::move(*f))));
}

Outcome to_date(Expression& node, const Pair& pair) {
  const std::size_t n = argc(node);
  // Template words are read in any case.
  if (n == 2 && pair.from(kPostgresPair) && pair.to(kSQLite)) {
    const CompactText* f = string_text(arg(node, 1));
    if (!f) return Outcome::decline();
    const Expression words = str_lit(quorlane::base::to_upper_full(*f));
    const Expression codes = oracle_format_to_strftime(words);
    return parsed_for_sqlite(node, std::string(*string_text(codes)), false);
  }
  if (n == 1 && pair.from(DialectSet::of(D::Doris, D::StarRocks))) {
    if (pair.to(DialectSet::of(D::DuckDB, D::TSQL, D::Oracle))) return Outcome::done(cast_node(take_arg(node, 0), date_type()));
    if (pair.to(kMysqlPair)) return renamed(node, "DATE");
    return renamed(node, "TO_DATE");
  }
  if ((n != 1 && n != 2) || !pair.from(kHiveFamily)) return Outcome::decline();
  Expression x = take_arg(node, 0);
  std::optional<Expression> f;
  if (n == 2) f = take_arg(node, 1);
  return hive_to_date(std::move(x), pair, std::move(f));
}

Outcome str_to_date(Expression& node, const Pair& pair) {
  if (argc(node) != 2) return Outcome::decline();
  if (pair.to(kSQLite) && pair.from(kMysqlFamily)) {
    const CompactText* f = string_text(arg(node, 1));
    if (!f) return Outcome::decline();
    DuckdbCodes codes = mysql_format_to_duckdb_codes(*f);
    // A specifier without a strftime code stays in, for the reader to refuse by name.
    const std::string format = codes.refused.empty() ? codes.format : std::string(*f);
    return parsed_for_sqlite(node, format, names_time_of_day(format));
  }
  if (pair.to(kTrinoPair)) {
    // MySQL gives a DATE unless the pattern reads a time of day.
    const CompactText* f = string_text(arg(node, 1));
    bool time = false;
    if (f)
      for (std::string_view t : {"%H", "%T", "%M", "%S", "%I", "%p"}) time = time || f->find(t) != std::string::npos;
    Expression parsed = call("DATE_PARSE", args_of(take_arg(node, 0), take_arg(node, 1)));
    return Outcome::done(time ? std::move(parsed) : cast_node(std::move(parsed), date_type()));
  }
  if (pair.to(kPostgresPair)) {
    // TO_DATE drops the time of day a pattern reads.
    const CompactText* text = string_text(arg(node, 1));
    const bool time = text && names_time_of_day(mysql_format_to_duckdb_codes(*text).format);
    // MySQL's minutes are %i, %M being the month's name.
    Expression f = translated(take_arg(node, 1), [](std::string_view t) {
      return replace_chain(std::string(t),
                           {{"%Y", "YYYY"}, {"%m", "MM"}, {"%d", "DD"}, {"%H", "HH24"}, {"%i", "MI"}, {"%s", "SS"}, {"%S", "SS"}});
    });
    // TO_TIMESTAMP gives a time in the session's zone; MySQL's value has none.
    if (time) return Outcome::done(as_timestamp(call("TO_TIMESTAMP", args_of(take_arg(node, 0), std::move(f)))));
    return Outcome::done(as_timestamp(call("TO_DATE", args_of(take_arg(node, 0), std::move(f)))));
  }
  return Outcome::decline();
}

constexpr std::array kDatefromparts{&datefromparts};
constexpr std::array kStrftime{&strftime_rule};
constexpr std::array kDateFormat{&date_format_rule};
constexpr std::array kFormatdatetime{&formatdatetime};
constexpr std::array kFormat{&format_rule};
constexpr std::array kFromUnixtime{&from_unixtime};
constexpr std::array kUnixTimestamp{&unix_timestamp};
constexpr std::array kToUnixTimestamp{&to_unix_timestamp};
constexpr std::array kToUnixtime{&to_unixtime};
constexpr std::array kConvert{&convert_rule};
constexpr std::array kStrptime{&strptime_rule};
constexpr std::array kDateParse{&date_parse};
constexpr std::array kToTimestamp{&to_timestamp};
constexpr std::array kToDate{&to_date};
constexpr std::array kStrToDate{&str_to_date};

constexpr std::array kRows{
    NameArm{"DATEFROMPARTS", kDatefromparts},
    NameArm{"STRFTIME", kStrftime},
    NameArm{"DATE_FORMAT", kDateFormat},
    NameArm{"FORMATDATETIME", kFormatdatetime},
    NameArm{"FORMAT", kFormat},
    NameArm{"FROM_UNIXTIME", kFromUnixtime},
    NameArm{"UNIX_TIMESTAMP", kUnixTimestamp},
    NameArm{"TO_UNIX_TIMESTAMP", kToUnixTimestamp},
    NameArm{"TO_UNIXTIME", kToUnixtime},
    NameArm{"CONVERT", kConvert},
    NameArm{"TRY_CONVERT", kConvert},
    NameArm{"STRPTIME", kStrptime},
    NameArm{"DATE_PARSE", kDateParse},
    NameArm{"TO_TIMESTAMP", kToTimestamp},
    NameArm{"TO_DATE", kToDate},
    NameArm{"STR_TO_DATE", kStrToDate},
};

}  // namespace

const std::span<const NameArm> kDateFormatNames{kRows.data(), kRows.size()};

}  // namespace vernatic::normalise
