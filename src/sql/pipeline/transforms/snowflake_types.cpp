// Snowflake's aggregate calls, data types, interval texts, date-part names, format strings,
// JSON paths, typed lambda parameters and external table properties.
#include <charconv>
#include <array>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "sql/pipeline/kit/date_parts.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/transforms/snowflake.hpp"
#include "sql/stack.hpp"

namespace vernatic::snowflake {
namespace {

using namespace xform;

// Builds the node of kind K that replaces a generic aggregate call. The first argument, the FILTER
// clause and the DISTINCT flag move over, and name is the spelling to write. It indexes args[0]
// without a check, so the caller must have ruled out an empty argument list.
template <Kind K>
Expression dedicated(AggregateFunction&& a, std::string_view name) {
  AggFunc f;
  f.this_ = std::move(a.args[0]);
  f.filter = std::move(a.filter);
  f.distinct = a.distinct;
  f.name = std::string(name);
  return Expression::make<K>(std::move(f));
}

// Reads the whole text as one number or gives nothing. "+12" yields 12, while "", "+", "-1", "12a"
// and 4294967296, one past the 32-bit range, all yield nullopt. The plus is stripped by hand
// because from_chars does not accept one.
std::optional<std::uint32_t> read_u32(std::string_view s) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint32_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

Expression type_node(DataType t) { return Expression::make<Kind::DataType>(std::move(t)); }

// Either part may be absent: an unset precision or scale stays unset in the type and is not
// replaced by a default here.
DataType decimal(std::optional<std::uint32_t> p, std::optional<std::uint32_t> s) {
  DataType::Decimal d;
  d.precision = p;
  d.scale = s;
  return DataType(d);
}

// Compares without regard to ASCII case, but folds only the text, so element must be given in
// upper case. The position must not exceed text.size(), or the unsigned subtraction wraps and the
// length check no longer protects the reads.
bool ascii_upper_at(std::string_view text, std::size_t at, std::string_view element) {
  if (text.size() - at < element.size()) return false;
  for (std::size_t i = 0; i < element.size(); ++i) {
    char c = text[at + i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != element[i]) return false;
  }
  return true;
}

// Gives the byte length of the character at a position. When the decoder reports 0 it answers 1,
// so a scanning loop that adds the result makes progress.
std::size_t char_length(std::string_view text, std::size_t at) {
  char32_t cp = 0;
  const std::size_t n = quorlane::base::decode_utf8_at(text, at, cp, quorlane::base::Utf8Rules::Pattern);
  return n == 0 ? 1 : n;
}

// Accepts ASCII letters, digits and underscore with no leading digit. convert_json_path uses it to
// choose between a bare name and a bracketed one.
bool is_ident_text(std::string_view t) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (t.empty() || !letter(t[0])) return false;
  for (char c : t.substr(1))
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

}  // namespace

// Matches the name in any letter case and picks one of three results: a dedicated node kind, a
// plain call under Snowflake's name, or the aggregate as it came.
Expression transform_aggregate_function(AggregateFunction a) {
  // Must come before the name tests, because dedicated reads the first argument.
  if (a.args.empty()) return Expression::make<Kind::AggregateFunction>(std::move(a));
  const std::string name = upper(a.name);
  if (name == "SKEW" || name == "SKEWNESS") return dedicated<Kind::Skewness>(std::move(a), "SKEW");
  if (name == "BOOL_AND" || name == "LOGICAL_AND" || name == "BOOLAND_AGG")
    return dedicated<Kind::LogicalAnd>(std::move(a), "BOOLAND_AGG");
  if (name == "BOOL_OR" || name == "LOGICAL_OR" || name == "BOOLOR_AGG")
    return dedicated<Kind::LogicalOr>(std::move(a), "BOOLOR_AGG");
  if (name == "BIT_AND") return call("BITAND_AGG", std::move(a.args));
  if (name == "BIT_OR") return call("BITOR_AGG", std::move(a.args));
  if (name == "BIT_XOR") return call("BITXOR_AGG", std::move(a.args));
  if (name == "STRING_AGG" || name == "GROUP_CONCAT") return call("LISTAGG", std::move(a.args));
  if (name == "APPROX_DISTINCT") return call("APPROX_COUNT_DISTINCT", std::move(a.args));
  // Only the one-argument form is rebuilt, with the count written out: APPROX_TOP_K(x) becomes
  // APPROX_TOP_K(x, 1). With two or more arguments the call falls through unchanged.
  if (name == "APPROX_TOP_K" && a.args.size() == 1) {
    AggregateFunction out;
    out.name = "APPROX_TOP_K";
    out.args = std::move(a.args);
    out.args.push_back(int_lit(1));
    out.filter = std::move(a.filter);
    out.distinct = a.distinct;
    return Expression::make<Kind::AggregateFunction>(std::move(out));
  }
  // An aggregate without a mapping keeps its name as written, as the upper-cased copy served only
  // for the comparisons.
  return Expression::make<Kind::AggregateFunction>(std::move(a));
}

// Built-in kinds are settled first. What remains is a type known only by its name, which is
// compared in upper case and finally tried as NUMBER with arguments.
Expression transform_data_type(DataType type) {
  if (type.is<DataType::Float>()) return type_node(DataType(DataType::Double{}));
  // Applies only when both parts are missing. DECIMAL(10) has a precision, so it passes through
  // with its scale still unset.
  if (const auto* d = type.get_if<DataType::Decimal>(); d && !d->precision && !d->scale) return type_node(decimal(38, 0));
  if (type.is<DataType::Text>()) return type_node(DataType(DataType::VarChar{}));
  // The kind some readers give STRING inside another type: written STRING, it would read back
  // as the name and map to VARCHAR on the next pass.
  if (const auto* s = type.get_if<DataType::String>()) return type_node(DataType(DataType::VarChar{s->length}));
  // The field list is not carried over: the result is the bare name OBJECT.
  if (type.is<DataType::Struct>()) return type_node(custom_type("OBJECT"));
  const auto* c = type.get_if<DataType::Custom>();
  if (!c) return type_node(std::move(type));
  const std::string n = upper(c->name);
  // The whole name has to match, so a name with a length inside it, such as NVARCHAR(10), is not
  // caught by this list.
  for (std::string_view v : {"NCHAR", "STRING", "NVARCHAR", "SQL_VARCHAR", "CHAR VARYING", "NATIONAL CHAR",
                             "NCHAR VARYING", "CHARACTER VARYING", "NATIONAL CHARACTER VARYING"})
    if (n == v) return type_node(DataType(DataType::VarChar{}));
  if (n == "NUMBER") return type_node(decimal(38, 0));
  if (n == "BYTEINT") return type_node(DataType(DataType::Int{}));
  if (n == "BIGDECIMAL" || n == "SQL_DOUBLE") return type_node(DataType(DataType::Double{}));
  if (n == "NESTED") return type_node(custom_type("OBJECT"));
  if (n == "TIMESTAMP_TZ") return type_node(custom_type("TIMESTAMPTZ"));
  if (n == "TIMESTAMP_NTZ") return type_node(custom_type("TIMESTAMPNTZ"));
  if (n == "TIMESTAMP_LTZ") return type_node(custom_type("TIMESTAMPLTZ"));
  const std::string& name = c->name;
  constexpr std::string_view kNumber = "NUMBER(";
  // Tests the name as written, not the upper-cased copy. The size test guarantees at least one
  // character after the parenthesis, which keeps the subtraction on the next line from going below
  // zero.
  if (name.size() <= kNumber.size() || name.compare(0, kNumber.size(), kNumber) != 0) return type_node(std::move(type));
  // Cuts the seven-character prefix and the last character, taken to be the closing parenthesis.
  // NUMBER(10, 2) has 13 characters, so 5 remain: "10, 2".
  std::string_view inner = std::string_view(name).substr(kNumber.size(), name.size() - kNumber.size() - 1);
  const std::size_t comma = inner.find(',');
  // The parser keeps the name as written, NUMBER(10, 2) included: a blank around a number must
  // not drop the scale, which would turn the type into an integer one.
  auto number = [](std::string_view piece) { return read_u32(quorlane::base::trim_white_space(piece)); };
  // Without a comma the find result is npos, and substr then takes the whole inner text as the
  // precision.
  std::optional<std::uint32_t> precision = number(inner.substr(0, comma));
  std::optional<std::uint32_t> scale;
  // NUMBER(10) leaves the scale unset instead of making it 0. Text after a second comma is
  // ignored.
  if (comma != std::string_view::npos) {
    std::string_view rest = inner.substr(comma + 1);
    scale = number(rest.substr(0, rest.find(',')));
  }
  return type_node(decimal(precision, scale));
}

// Rewrites a short interval text into number, blank and full unit name, so '1d' becomes '1 DAY'.
// Whatever does not split cleanly into a number and one known unit word is returned as it came.
Expression normalize_interval_literal(Interval iv) {
  // Yields null both for an interval without a value and for a value that is not a string literal;
  // neither has text to split.
  const CompactText* text = iv.this_ ? string_text(*iv.this_) : nullptr;
  if (!text) return Expression::make<Kind::Interval>(std::move(iv));
  const std::string_view t = quorlane::base::trim_white_space(*text);
  std::size_t i = 0;
  // Collects an optional minus, digits and a fraction. For "-1.5 hours" the prefix is "-1.5" and
  // the rest, once trimmed, is "hours", giving "-1.5 HOUR". A leading plus is not taken, so the
  // prefix stays empty and the text is kept.
  if (i < t.size() && t[i] == '-') ++i;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
  }
  const std::string_view prefix = t.substr(0, i);
  const std::string_view rest = quorlane::base::trim_white_space(t.substr(i));
  // The rest must be a single run of ASCII letters. "1 day 2 hours" fails on its blanks and digit,
  // and a bare "1" fails because nothing follows the number.
  bool letters = !rest.empty();
  for (char c : rest)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) letters = false;
  if (prefix.empty() || prefix == "-" || !letters) return Expression::make<Kind::Interval>(std::move(iv));
  struct Unit {
    std::array<std::string_view, 3> words;
    std::string_view name;
  };
  // A single M means minute here; month has to be spelled out. MONTH therefore has only two words,
  // and its third slot is an empty view that the search skips.
  static const Unit kUnits[] = {
      {{"Y", "YEAR", "YEARS"}, "YEAR"},
      {{"Q", "QUARTER", "QUARTERS"}, "QUARTER"},
      {{"MONTH", "MONTHS"}, "MONTH"},
      {{"W", "WEEK", "WEEKS"}, "WEEK"},
      {{"D", "DAY", "DAYS"}, "DAY"},
      {{"H", "HOUR", "HOURS"}, "HOUR"},
      {{"M", "MINUTE", "MINUTES"}, "MINUTE"},
      {{"S", "SECOND", "SECONDS"}, "SECOND"},
      {{"MS", "MILLISECOND", "MILLISECONDS"}, "MILLISECOND"},
      {{"US", "MICROSECOND", "MICROSECONDS"}, "MICROSECOND"},
      {{"NS", "NANOSECOND", "NANOSECONDS"}, "NANOSECOND"},
  };
  const std::string word = upper(rest);
  for (const Unit& u : kUnits)
    for (std::string_view w : u.words)
      if (!w.empty() && w == word) {
        // The new interval holds the unit inside its string and sets no other member.
        Interval out;
        out.this_ = str_lit(std::string(prefix) + " " + std::string(u.name));
        return Expression::make<Kind::Interval>(std::move(out));
      }
  return Expression::make<Kind::Interval>(std::move(iv));
}

// Maps an abbreviation or plural to its canonical name, in any letter case. Most canonical names
// are not listed as their own spelling, so "YEAR" gives nullopt just as an unknown word does, and
// callers must read nullopt as "leave it alone". The returned view points to static text and
// outlives the argument.
std::optional<std::string_view> normalize_date_part(std::string_view text) {
  struct Part {
    std::string_view name;
    // Nine slots fit the longest list, MILLISECOND. Unused slots are empty, and the search skips
    // them so that an empty text matches nothing.
    std::array<std::string_view, 9> spellings;
  };
  static const Part kParts[] = {
      {"YEAR", {"Y", "YY", "YR", "YYY", "YRS", "YYYY", "YEARS"}},
      {"QUARTER", {"Q", "QTR", "QTRS", "QUARTERS"}},
      {"MONTH", {"MM", "MON", "MONS", "MONTHS"}},
      {"WEEK", {"W", "WK", "WY", "WOY", "WEEKOFYEAR"}},
      {"WEEKISO", {"WEEK_ISO", "WEEKOFYEARISO", "WEEKOFYEAR_ISO"}},
      {"DAY", {"D", "DD", "DAYS", "DAYOFMONTH"}},
      {"DAYOFWEEK", {"DW", "DOW", "WEEKDAY", "DAY OF WEEK"}},
      {"DAYOFWEEKISO", {"DW_ISO", "DOW_ISO", "WEEKDAY_ISO", "DAYOFWEEK_ISO"}},
      {"DAYOFYEAR", {"DY", "DOY", "DAY OF YEAR"}},
      {"HOUR", {"H", "HH", "HR", "HRS", "HOURS"}},
      {"MINUTE", {"MI", "MIN", "MINS", "MINUTES"}},
      {"SECOND", {"S", "SEC", "SECS", "SECONDS"}},
      {"MILLISECOND",
       {"MS", "MSEC", "MSECS", "MSECOND", "MSECONDS", "MILLISEC", "MILLISECS", "MILLISECON", "MILLISECONDS"}},
      {"MICROSECOND", {"US", "USEC", "USECS", "USECOND", "USECONDS", "MICROSEC", "MICROSECS", "MICROSECONDS"}},
      {"NANOSECOND", {"NS", "NSEC", "NANOSEC", "NSECOND", "NSECONDS", "NANOSECS"}},
      {"EPOCH_SECOND", {"EPOCH_SECOND", "EPOCH_SECONDS"}},
      {"EPOCH_MILLISECOND", {"EPOCH_MILLISECOND", "EPOCH_MILLISECONDS"}},
      {"EPOCH_MICROSECOND", {"EPOCH_MICROSECOND", "EPOCH_MICROSECONDS"}},
      {"EPOCH_NANOSECOND", {"EPOCH_NANOSECOND", "EPOCH_NANOSECONDS"}},
      {"TIMEZONE_HOUR", {"TZH"}},
      {"TIMEZONE_MINUTE", {"TZM"}},
      {"DECADE", {"DEC", "DECS", "DECADES"}},
      {"CENTURY", {"C", "CENT", "CENTS", "CENTURIES"}},
      {"MILLENNIUM", {"MIL", "MILS", "MILLENIA"}},
  };
  const std::string key = upper(text);
  for (const Part& p : kParts)
    for (std::string_view s : p.spellings)
      if (!s.empty() && s == key) return p.name;
  return std::nullopt;
}

// Handles the three node kinds a bare word can arrive as. A column with a table qualifier is a
// reference to data, so it is left out. A known spelling turns into an identifier, as yy becomes
// YEAR; otherwise the node comes back with its kind unchanged.
Expression date_part_identifier_normalized(Expression part) {
  std::optional<std::string_view> name;
  if (const Identifier* i = part.get_if<Kind::Identifier>()) name = i->name.view();
  else if (const Column* c = part.get_if<Kind::Column>(); c && !c->table()) name = c->name.name.view();
  else if (const Var* v = part.get_if<Kind::Var>()) name = v->this_;
  if (!name) return part;
  if (auto canonical = normalize_date_part(*name)) return Expression::identifier(*canonical);
  return part;
}

// A string literal becomes an identifier with its spelling kept, so 'yy' is not expanded to YEAR
// even when it is accepted as a word. Everything else goes through
// date_part_identifier_normalized, which does expand it.
Expression date_part_to_identifier(Expression part) {
  if (const CompactText* t = string_text(part)) {
    if (!normalise::unit_string_reads_as_word(*t)) return part;
    return Expression::identifier(*t);
  }
  return date_part_identifier_normalized(std::move(part));
}

// Scans left to right and tries the elements at each position; the first hit is written and
// skipped as a whole. Example: YYYY-MM-DD HH24:MI becomes yyyy-mm-DD hh24:mi.
std::string normalize_format_elements(std::string_view text) {
  struct Element {
    std::string_view from;
    std::string_view to;
  };
  // The first match wins, so keep a longer element ahead of its own prefix, as HH24 is ahead of
  // HH. DD is the one entry whose replacement stays in upper case.
  static constexpr Element kElements[] = {
      {"YYYY", "yyyy"}, {"YY", "yy"},     {"MMMM", "mmmm"}, {"MON", "mon"}, {"MM", "mm"}, {"DD", "DD"},
      {"DY", "dy"},     {"HH24", "hh24"}, {"HH12", "hh12"}, {"HH", "hh"},   {"MISS", "miss"}, {"MI", "mi"},
      {"SS", "ss"},
  };
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    // Quoted text is copied without its quotes and without looking for elements, so YYYY"T"HH24
    // gives yyyyThh24. An unclosed quote runs to the end of the text.
    if (text[i] == '"') {
      const std::size_t close = text.find('"', i + 1);
      const std::size_t end = close == std::string_view::npos ? text.size() : close;
      out.append(text.substr(i + 1, end - i - 1));
      i = close == std::string_view::npos ? text.size() : close + 1;
      continue;
    }
    const std::size_t len = char_length(text, i);
    // Elements are at least two characters long: one character left matches none.
    if (i + len < text.size()) {
      bool hit = false;
      for (const Element& e : kElements)
        if (ascii_upper_at(text, i, e.from)) {
          out.append(e.to);
          i += e.from.size();
          hit = true;
          break;
        }
      if (hit) continue;
      // Fractional seconds keep a digit that follows, as in FF3 to ff3. Without one, nine digits
      // are written out as ff9, and feeding that result in again gives the same text.
      if (ascii_upper_at(text, i, "FF")) {
        if (i + 2 < text.size() && text[i + 2] >= '0' && text[i + 2] <= '9') {
          out.append("ff");
          out.push_back(text[i + 2]);
          i += 3;
        } else {
          out.append("ff9");
          i += 2;
        }
        continue;
      }
      // Both markers are written as pm, whichever one the format used.
      if (ascii_upper_at(text, i, "AM") || ascii_upper_at(text, i, "PM")) {
        out.append("pm");
        i += 2;
        continue;
      }
      if (ascii_upper_at(text, i, "TZH") || ascii_upper_at(text, i, "TZM")) {
        out.append(ascii_upper_at(text, i, "TZH") ? "tzh" : "tzm");
        i += 3;
        continue;
      }
    }
    // Copies one whole character, so a multi-byte character is not split and the next match starts
    // on a character boundary.
    out.append(text.substr(i, len));
    i += len;
  }
  return out;
}

// Only a literal can be rewritten here; a format computed by an expression has no text to scan.
Expression convert_format_literal(Expression format) {
  if (const CompactText* t = string_text(format)) return str_lit(normalize_format_elements(*t));
  return format;
}

// Translates percent codes, for example %Y-%m-%d %T to yyyy-mm-DD hh24:mi:ss. Letter case matters:
// %m is the month number and %M the full month name.
std::string percent_format_to_snowflake(std::string_view text) {
  static constexpr std::pair<char, std::string_view> kCodes[] = {
      {'Y', "yyyy"}, {'y', "yy"}, {'m', "mm"}, {'M', "mmmm"}, {'b', "mon"}, {'d', "DD"},
      {'a', "DY"},   {'w', "dy"}, {'H', "hh24"}, {'i', "mi"}, {'S', "ss"}, {'s', "ss"},
      {'f', "ff"},   {'T', "hh24:mi:ss"},
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Also catches a percent sign at the very end, which has no code after it and is copied as it
    // is.
    if (text[i] != '%' || i + 1 >= text.size()) {
      out.push_back(text[i]);
      continue;
    }
    const char c = text[i + 1];
    std::string_view to;
    for (const auto& [code, spelled] : kCodes)
      if (code == c) to = spelled;
    // An unknown code stays with its percent sign. In %%Y the first two characters are consumed as
    // a pair, so the Y stays plain text and the result is again %%Y.
    if (to.empty()) {
      out.push_back('%');
      out.push_back(c);
    } else {
      out.append(to);
    }
    ++i;
  }
  return out;
}

// A text with a dot, bracket or colon counts as a path already, and its colons turn into dots: a:b
// gives a.b. Otherwise it is one key, kept bare when it is a plain identifier and bracketed when
// not, as my-key gives ["my-key"].
std::string convert_json_path(std::string_view path) {
  if (path.find_first_of(".[:") != std::string_view::npos) {
    std::string out(path);
    for (char& c : out)
      if (c == ':') c = '.';
    return out;
  }
  if (is_ident_text(path)) return std::string(path);
  return "[\"" + std::string(path) + "\"]";
}

// Walks a lambda body and wraps each reference to a typed parameter in a cast. The keys of types
// must be upper-cased, since the lookup upper-cases the name. A new cast is not walked again, so a
// reference gets only one.
Expression cast_typed_lambda_references(Expression e, const std::unordered_map<std::string, DataType>& types) {
  auto cast_if_typed = [&types](Expression ref, const std::string& name) {
    auto it = types.find(upper(name));
    if (it == types.end()) return ref;
    // Each cast needs its own copy of the type, because the same parameter can occur several times
    // in the body.
    return cast_node(std::move(ref), deep_copy(it->second));
  };
  // Every descent goes through maybe_grow; a new case with children should use this helper rather
  // than call the function directly.
  auto again = [&types](Expression x) {
    return maybe_grow([&]() { return cast_typed_lambda_references(std::move(x), types); });
  };
  switch (e.kind()) {
    case Kind::Identifier: {
      // The name is copied before the expression moves, since it lives inside that expression. The
      // column case does the same.
      const std::string name = e.get<Kind::Identifier>().name;
      return cast_if_typed(std::move(e), name);
    }
    case Kind::Column: {
      const Column& c = e.get<Kind::Column>();
      // A qualified column such as t.x cannot be the parameter x, so it gets no cast.
      if (c.table()) return e;
      const std::string name = c.name.name;
      return cast_if_typed(std::move(e), name);
    }
    case Kind::Paren: {
      Paren& p = e.get<Kind::Paren>();
      p.this_ = again(std::move(p.this_));
      return e;
    }
    case Kind::Function:
      for (Expression& a : e.get<Kind::Function>().args) a = again(std::move(a));
      return e;
    case Kind::And: case Kind::Or: case Kind::Add: case Kind::Sub: case Kind::Mul: case Kind::Div:
    case Kind::Mod: case Kind::Eq: case Kind::Neq: case Kind::Lt: case Kind::Lte: case Kind::Gt:
    case Kind::Gte: {
      BinaryOp& b = *e.get_as<BinaryOp>();
      b.left = again(std::move(b.left));
      b.right = again(std::move(b.right));
      b.left_comments.clear();
      b.operator_comments.clear();
      b.trailing_comments.clear();
      // The operands may now be casts, so a type inferred from the earlier operands might not hold
      // any more.
      b.inferred_type.reset();
      return e;
    }
    // Other kinds, a nested lambda among them, end the walk here and are returned without a look
    // at their children.
    default: return e;
  }
}

// Moves parameter types from the lambda's head into its body: (x INT) -> x + 1 becomes x -> CAST(x
// AS INT) + 1. Arguments that are not lambdas pass through.
Expression apply_lambda_parameter_types(Expression arg) {
  LambdaExpr* l = arg.get_if<Kind::Lambda>();
  if (!l) return arg;
  std::unordered_map<std::string, DataType> types;
  // Checks both sizes because the two lists may differ in length, and a parameter inside the range
  // may still have no type. If two names differ only in case, the later type wins.
  for (std::size_t i = 0; i < l->parameters.size() && i < l->parameter_types.size(); ++i)
    if (l->parameter_types[i]) types.insert_or_assign(upper(l->parameters[i].name), deep_copy(*l->parameter_types[i]));
  if (types.empty()) return arg;
  l->body = cast_typed_lambda_references(std::move(l->body), types);
  // Cleared once the casts carry the types; otherwise the lambda would hold them in both places.
  l->parameter_types.clear();
  return arg;
}

// Recognises the two words in any letter case and returns other text exactly as written, so a
// quoted 'true' keeps its case.
std::string uppercase_boolean_word(std::string_view text) {
  const std::string lower = quorlane::base::to_lower_full(text);
  if (lower == "true") return "TRUE";
  if (lower == "false") return "FALSE";
  return std::string(text);
}

// Property names are matched in any letter case. LOCATION and FILE_FORMAT are written in upper
// case, and an unknown key keeps its own spelling. Only a parenthesised file format is taken
// apart, to even out the blanks around its equals signs and upper-case its booleans.
std::string render_external_table_property(std::string_view key, std::string_view value) {
  const std::string k = quorlane::base::to_lower_full(key);
  if (k == "location") return "LOCATION=" + std::string(value);
  if (k != "file_format") return std::string(key) + "=" + std::string(value);
  if (value.empty() || value[0] != '(') return "FILE_FORMAT=" + std::string(value);
  // Drops the first and last characters, taken as the parentheses. A lone "(" has no inner text
  // and ends up as FILE_FORMAT=().
  std::string_view inner = value.size() >= 2 ? value.substr(1, value.size() - 2) : std::string_view();
  inner = quorlane::base::trim_white_space(inner);
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  // Each round skips white space and then collects one token. Decoding by character lets white
  // space outside ASCII separate tokens too, and a step of at least one byte keeps both inner
  // loops moving.
  while (i < inner.size()) {
    while (i < inner.size()) {
      char32_t cp = 0;
      const std::size_t n = quorlane::base::decode_utf8_at(inner, i, cp, quorlane::base::Utf8Rules::Pattern);
      if (!quorlane::base::is_white_space(cp)) break;
      i += n == 0 ? 1 : n;
    }
    const std::size_t start = i;
    while (i < inner.size()) {
      char32_t cp = 0;
      const std::size_t n = quorlane::base::decode_utf8_at(inner, i, cp, quorlane::base::Utf8Rules::Pattern);
      if (quorlane::base::is_white_space(cp)) break;
      i += n == 0 ? 1 : n;
    }
    if (i > start) tokens.push_back(inner.substr(start, i - start));
  }
  std::vector<std::string> items;
  for (std::size_t t = 0; t < tokens.size();) {
    // Joins an option written with blanks: the tokens TRIM_SPACE, = and true become
    // TRIM_SPACE=TRUE, and all three are consumed. The bound ensures that a value token exists.
    if (t + 2 < tokens.size() && tokens[t + 1] == "=") {
      items.push_back(std::string(tokens[t]) + "=" + uppercase_boolean_word(tokens[t + 2]));
      t += 3;
    } else if (const std::size_t eq = tokens[t].find('='); eq != std::string_view::npos) {
      // Splits at the first equals sign only, so further ones stay part of the value.
      items.push_back(std::string(tokens[t].substr(0, eq)) + "=" + uppercase_boolean_word(tokens[t].substr(eq + 1)));
      ++t;
    } else {
      items.push_back(std::string(tokens[t]));
      ++t;
    }
  }
  std::string joined;
  // No item is empty, since each is made from a non-empty token, so an empty joined text means the
  // first item and takes no blank before it.
  for (const std::string& s : items) joined += (joined.empty() ? "" : " ") + s;
  return "FILE_FORMAT=(" + joined + ")";
}

}  // namespace vernatic::snowflake
