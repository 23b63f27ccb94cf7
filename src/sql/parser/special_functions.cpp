// The named special forms: the catalogue that picks a form by its canonical name, LOG, the date
// and time forms, the date-time field and date-part unit words, and the small argument helpers
// the forms share.
#include "sql/ast/date_time_fields.hpp"
#include "sql/parser/internal.hpp"

namespace vernatic {

using namespace parser_detail;
using parser::eq_word;

namespace {

Expression var_expr(std::string text) {
  Var v;
  v.this_ = std::move(text);
  return Expression::make<Kind::Var>(std::move(v));
}

// The date-part text of a bare name: a Var, an unqualified column or an identifier.
std::optional<std::string> date_part_text(const Expression& e) {
  if (const auto* v = e.get_if<Kind::Var>()) return v->this_;
  if (const auto* c = e.get_if<Kind::Column>(); c && !c->table()) return c->name.name;
  if (const auto* id = e.get_if<Kind::Identifier>()) return id->name;
  return std::nullopt;
}

struct WordAlias {
  std::string_view alias;
  std::string_view word;
};

// Date-part abbreviations and the unit word each stands for.
constexpr WordAlias kDatePartAliases[] = {
    {"YY", "YEAR"}, {"YR", "YEAR"}, {"YYY", "YEAR"}, {"YRS", "YEAR"}, {"YYYY", "YEAR"}, {"YEARS", "YEAR"},
    {"Q", "QUARTER"}, {"QQ", "QUARTER"}, {"QTR", "QUARTER"}, {"QTRS", "QUARTER"}, {"QUARTERS", "QUARTER"},
    {"M", "MONTH"}, {"MM", "MONTH"}, {"MON", "MONTH"}, {"MONS", "MONTH"}, {"MONTHS", "MONTH"},
    {"W", "WEEK"}, {"WK", "WEEK"}, {"WY", "WEEK"}, {"WW", "WEEK"}, {"WOY", "WEEK"}, {"WEEKOFYEAR", "WEEK"},
    {"D", "DAY"}, {"DD", "DAY"}, {"DAYS", "DAY"}, {"DAYOFMONTH", "DAY"},
    {"DW", "DAYOFWEEK"}, {"DOW", "DAYOFWEEK"}, {"WEEKDAY", "DAYOFWEEK"},
    {"Y", "DAYOFYEAR"}, {"DY", "DAYOFYEAR"}, {"DOY", "DAYOFYEAR"},
    {"H", "HOUR"}, {"HH", "HOUR"}, {"HR", "HOUR"}, {"HRS", "HOUR"}, {"HOURS", "HOUR"},
    {"N", "MINUTE"}, {"MI", "MINUTE"}, {"MIN", "MINUTE"}, {"MINS", "MINUTE"}, {"MINUTES", "MINUTE"},
    {"S", "SECOND"}, {"SS", "SECOND"}, {"SEC", "SECOND"}, {"SECS", "SECOND"}, {"SECONDS", "SECOND"},
    {"MS", "MILLISECOND"}, {"MSEC", "MILLISECOND"}, {"MSECS", "MILLISECOND"}, {"MSECOND", "MILLISECOND"},
    {"MSECONDS", "MILLISECOND"}, {"MILLISEC", "MILLISECOND"}, {"MILLISECS", "MILLISECOND"},
    {"MILLISECON", "MILLISECOND"}, {"MILLISECONDS", "MILLISECOND"},
    {"US", "MICROSECOND"}, {"MCS", "MICROSECOND"}, {"USEC", "MICROSECOND"}, {"USECS", "MICROSECOND"},
    {"USECOND", "MICROSECOND"}, {"USECONDS", "MICROSECOND"}, {"MICROSEC", "MICROSECOND"},
    {"MICROSECS", "MICROSECOND"}, {"MICROSECONDS", "MICROSECOND"},
    {"NS", "NANOSECOND"}, {"NSEC", "NANOSECOND"}, {"NANOSEC", "NANOSECOND"}, {"NSECOND", "NANOSECOND"},
    {"NSECONDS", "NANOSECOND"}, {"NANOSECS", "NANOSECOND"},
    {"TZH", "TIMEZONE_HOUR"}, {"TZ", "TIMEZONE_MINUTE"}, {"TZM", "TIMEZONE_MINUTE"}, {"TZOFFSET", "TIMEZONE_MINUTE"},
    {"C", "CENTURY"}, {"CENT", "CENTURY"}, {"CENTS", "CENTURY"}, {"CENTURIES", "CENTURY"},
    {"DEC", "DECADE"}, {"DECS", "DECADE"}, {"DECADES", "DECADE"},
    {"MIL", "MILLENNIUM"}, {"MILS", "MILLENNIUM"}, {"MILLENIA", "MILLENNIUM"},
    {"ISOWK", "WEEKISO"}, {"ISOWW", "WEEKISO"}, {"ISO_WEEK", "WEEKISO"}, {"WEEK_ISO", "WEEKISO"},
    {"WEEKOFYEARISO", "WEEKISO"}, {"WEEKOFYEAR_ISO", "WEEKISO"},
};

// The spellings of the interval units, a table of its own: Y is a year here, and the
// day-of-week, time-zone, century and ISO-week spellings name no interval unit.
constexpr WordAlias kIntervalUnitAliases[] = {
    {"Y", "YEAR"}, {"YY", "YEAR"}, {"YR", "YEAR"}, {"YYY", "YEAR"}, {"YRS", "YEAR"}, {"YYYY", "YEAR"},
    {"YEARS", "YEAR"}, {"Q", "QUARTER"}, {"QQ", "QUARTER"}, {"QTR", "QUARTER"}, {"QTRS", "QUARTER"},
    {"QUARTERS", "QUARTER"}, {"M", "MONTH"}, {"MM", "MONTH"}, {"MON", "MONTH"}, {"MONS", "MONTH"},
    {"MONTHS", "MONTH"}, {"W", "WEEK"}, {"WK", "WEEK"}, {"WY", "WEEK"}, {"WW", "WEEK"}, {"WOY", "WEEK"},
    {"WEEKS", "WEEK"}, {"WEEKOFYEAR", "WEEK"}, {"D", "DAY"}, {"DD", "DAY"}, {"DAYS", "DAY"},
    {"DAYOFMONTH", "DAY"}, {"H", "HOUR"}, {"HH", "HOUR"}, {"HR", "HOUR"}, {"HRS", "HOUR"}, {"HOURS", "HOUR"},
    {"N", "MINUTE"}, {"MI", "MINUTE"}, {"MIN", "MINUTE"}, {"MINS", "MINUTE"}, {"MINUTES", "MINUTE"},
    {"S", "SECOND"}, {"SS", "SECOND"}, {"SEC", "SECOND"}, {"SECS", "SECOND"}, {"SECONDS", "SECOND"},
    {"MS", "MILLISECOND"}, {"MSEC", "MILLISECOND"}, {"MSECS", "MILLISECOND"}, {"MSECOND", "MILLISECOND"},
    {"MSECONDS", "MILLISECOND"}, {"MILLISEC", "MILLISECOND"}, {"MILLISECS", "MILLISECOND"},
    {"MILLISECON", "MILLISECOND"}, {"MILLISECONDS", "MILLISECOND"}, {"US", "MICROSECOND"},
    {"MCS", "MICROSECOND"}, {"USEC", "MICROSECOND"}, {"USECS", "MICROSECOND"}, {"USECOND", "MICROSECOND"},
    {"USECONDS", "MICROSECOND"}, {"MICROSEC", "MICROSECOND"}, {"MICROSECS", "MICROSECOND"},
    {"MICROSECONDS", "MICROSECOND"}, {"NS", "NANOSECOND"}, {"NSEC", "NANOSECOND"}, {"NANOSEC", "NANOSECOND"},
    {"NSECOND", "NANOSECOND"}, {"NSECONDS", "NANOSECOND"}, {"NANOSECS", "NANOSECOND"},
};

std::string_view resolve_alias(std::span<const WordAlias> table, std::string_view word) {
  for (const WordAlias& a : table)
    if (a.alias == word) return a.word;
  return word;
}

// The field a word names, Custom (with the text as given) for any other word.
DateTimeField field_of_word(const std::string& text) {
  if (std::optional<DateTimeField> f = known_date_time_field(text)) return *f;
  return DateTimeField::Custom{text};
}

}  // namespace

namespace parser {

Expression identifier_to_var(Expression e) {
  if (auto* id = e.get_if<Kind::Identifier>()) return var_expr(std::move(id->name));
  if (auto* c = e.get_if<Kind::Column>(); c && !c->table()) return var_expr(std::move(c->name.name));
  return e;
}

std::optional<IntervalUnit> interval_unit_from_date_part(const Expression& e) {
  const std::optional<std::string> text = date_part_text(e);
  if (!text) return std::nullopt;
  return interval_unit_from_word(resolve_alias(kIntervalUnitAliases, upper(*text)));
}

std::optional<DateTimeField> date_time_field_from_expression(const Expression& e) {
  const std::optional<std::string> text = date_part_text(e);
  if (!text) return std::nullopt;
  const std::string word = upper(*text);
  if (std::optional<DateTimeField> f = known_date_time_field(word)) return *f;
  return DateTimeField(DateTimeField::Custom{word});
}

Expression canonical_date_part_var(Expression e) {
  std::optional<std::string> text;
  if (const auto* id = e.get_if<Kind::Identifier>()) text = id->name;
  else if (const auto* c = e.get_if<Kind::Column>(); c && !c->table()) text = c->name.name;
  else if (const auto* v = e.get_if<Kind::Var>()) text = v->this_;
  if (!text || text->empty()) return e;
  const std::string word = upper(*text);
  const std::string_view full = resolve_alias(kDatePartAliases, word);
  if (full == word) return e;
  return var_expr(std::string(full));
}

std::optional<IntervalUnit> interval_unit_of_expression(const Expression& e) {
  std::optional<std::string> text;
  if (const auto* l = e.get_if<Kind::Literal>()) {
    if (const auto* s = l->get_if<Literal::String>()) text = s->_0;
  } else {
    text = date_part_text(e);
  }
  if (!text || text->empty()) return std::nullopt;
  return interval_unit_from_word(resolve_alias(kIntervalUnitAliases, upper(*text)));
}

}  // namespace parser

// ------------------------------------------------------------------ the catalogue

// The name and "(" are consumed. Every name the catalogue holds reads to its closing parenthesis
// and never declines; the other names of the group (window, JSON, aggregate and TRANSLATE
// families) are left for the family step, with nothing consumed.
Result<std::optional<Expression>> Parser::parse_named_special_form(std::string_view name, std::string_view upper_name,
                                                                   std::string_view canonical, bool quoted) {
  const std::string_view c = canonical;
  if (c == "PI") {
    QL_TRY_VOID(expect(TokenType::RParen));
    return std::optional<Expression>(Expression::make<Kind::Pi>());
  }
  if (c == "LOG") return found(parse_log_function());
  if (c == "NVL" || c == "NVL2" || c == "IFNULL" || c == "COALESCE") return found(parse_null_handling_function(name, c));
  if (c == "CHR" || c == "CHAR") return found(parse_char_function(name, c == "CHR"));
  if (c == "RAND") return found(parse_rand_function());
  if (c == "RANDOM") return found(parse_random_function());
  if (c == "TRIM") return found(parse_trim_function());
  if (c == "CEIL" || c == "FLOOR") return found(parse_ceil_floor_function(name, c == "CEIL"));
  if (c == "INSTR" || c == "STRPOS") return found(parse_instr_function(c == "STRPOS"));
  if (c == "MATCH") return found(parse_match_against());
  if (c == "LOCATE") return found(parse_locate_function(name));
  if (c == "STRUCT") return found(parse_struct_function(name));
  if (c == "DATEADD") return found(parse_dateadd_function(name));
  if (c == "DATEDIFF") return found(parse_datediff_function(name));
  if (c == "DATE_PART") return found(parse_date_part_function());
  if (c == "EXTRACT") return found(parse_extract_function(name));
  if (c == "LAST_DAY") return found(parse_last_day_function());
  if (c == "INITCAP") return found(parse_initcap_function());
  if (c == "FLATTEN") {
    QL_TRY(args, parse_call_argument_list());
    QL_TRY_VOID(expect(TokenType::RParen));
    return std::optional<Expression>(parser::make_function(name, std::move(args)));
  }
  if (c == "EUCLIDEAN_DISTANCE") {
    // The spelling targets without the <-> operator are given: read back as the same node.
    QL_TRY(args, parse_call_argument_list());
    QL_TRY_VOID(expect(TokenType::RParen));
    if (args.size() != 2) return std::optional<Expression>(parser::make_function(name, std::move(args)));
    EuclideanDistance d;
    d.this_ = std::move(args[0]);
    d.expression = std::move(args[1]);
    return std::optional<Expression>(Expression::make<Kind::EuclideanDistance>(std::move(d)));
  }
  if (c == "RANGE_N") return found(parse_range_n_function());
  if (c == "CONVERT") return found(parse_convert_function(upper_name));
  if (c == "OVERLAY") return found(parse_overlay_function(name));
  if (c == "POSITION") return found(parse_position_function());
  if (c == "XMLTABLE" || c == "XMLELEMENT" || c == "XMLCOMMENT" || c == "XMLATTRIBUTES")
    return found(parse_xml_function(name, c));
  if (c == "TO_NUMBER" || c == "TRY_TO_NUMBER") return found(parse_to_number_function(c));
  if (c == "SUBSTRING") return found(parse_substring_function(name));
  if (c == "NORMALIZE") return found(parse_normalize_function());
  if (c == "TRANSFORM") return found(parse_transform_function(name, quoted));
  if (c == "ARRAY_INTERSECT") return found(parse_array_intersect_function(name));
  if (c == "CURRENT_SCHEMAS") return found(parse_current_schemas_function());
  // The *_FROM_PARTS constructors are taken here so that no other family reads them.
  if (c.ends_with("_FROM_PARTS")) return found(parse_named_list_call(name));
  return std::nullopt;
}

// name(list) as a plain call.
Result<Expression> Parser::parse_named_list_call(std::string_view name) {
  QL_TRY(args, parse_named_expression_list());
  QL_TRY_VOID(expect(TokenType::RParen));
  return parser::make_function(name, std::move(args));
}

// LOG(x) and LOG(a, b): the order of value and base, and whether one argument is the natural
// logarithm, differ between dialects.
Result<Expression> Parser::parse_log_function() {
  QL_TRY(a, parse_expression());
  LogFunc f;
  if (match(TokenType::Comma)) {
    QL_TRY(b, parse_expression());
    QL_TRY_VOID(expect(TokenType::RParen));
    if (features_.log_value_first) {
      f.this_ = std::move(a);
      f.base = std::move(b);
    } else {
      f.this_ = std::move(b);
      f.base = std::move(a);
    }
    return Expression::make<Kind::Log>(std::move(f));
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  if (features_.log_one_argument_is_ln) return unary_func<Kind::Ln>(std::move(a));
  f.this_ = std::move(a);
  return Expression::make<Kind::Log>(std::move(f));
}

// ------------------------------------------------------------------ date and time forms

// DATEADD(a, b [, c]) and its spellings.
Result<Expression> Parser::parse_dateadd_function(std::string_view name) {
  std::vector<Expression> args;
  QL_TRY(a, parse_alias_argument());
  args.push_back(std::move(a));
  QL_TRY_VOID(expect(TokenType::Comma));
  QL_TRY(b, parse_alias_argument());
  args.push_back(std::move(b));
  if (!match(TokenType::Comma)) {
    QL_TRY_VOID(expect(TokenType::RParen));
    return parser::make_function(name, std::move(args));
  }
  QL_TRY(c, parse_alias_argument());
  args.push_back(std::move(c));
  QL_TRY_VOID(expect(TokenType::RParen));
  if (features_.date_unit_words_in_calls && parser::interval_unit_from_date_part(args[0]))
    args[0] = parser::identifier_to_var(std::move(args[0]));
  parser::normalize_date_part_argument(features_, name, args);
  return parser::make_function(name, std::move(args));
}

// DATEDIFF(a, b, ...) and its spellings; DATEDIFF(unit, start, end) as a date difference where
// the dialect writes the unit first.
Result<Expression> Parser::parse_datediff_function(std::string_view name) {
  std::vector<Expression> args;
  QL_TRY(a, parse_alias_argument());
  args.push_back(std::move(a));
  QL_TRY_VOID(expect(TokenType::Comma));
  do {
    QL_TRY(more, parse_alias_argument());
    args.push_back(std::move(more));
  } while (match(TokenType::Comma));
  QL_TRY_VOID(expect(TokenType::RParen));
  if (features_.date_unit_words_in_calls && args.size() == 3) {
    if (const std::optional<IntervalUnit> unit = parser::interval_unit_of_expression(args[0])) {
      DateDiffFunc d;
      d.this_ = std::move(args[2]);
      d.expression = std::move(args[1]);
      d.unit = *unit;
      return Expression::make<Kind::DateDiff>(std::move(d));
    }
  }
  parser::normalize_date_part_argument(features_, name, args);
  return parser::make_function(name, std::move(args));
}

// DATE_PART(unit FROM x) and DATE_PART(unit, x), under one name whichever spelling was used.
Result<Expression> Parser::parse_date_part_function() {
  QL_TRY(unit, parse_expression());
  if (features_.date_part_abbreviations) unit = parser::canonical_date_part_var(std::move(unit));
  if (!match(TokenType::Comma) && !match(TokenType::From)) return fail<Msg::expected_date_part_from>();
  QL_TRY(value, parse_expression());
  QL_TRY_VOID(expect(TokenType::RParen));
  if (features_.date_unit_words_in_calls && parser::date_time_field_from_expression(unit))
    unit = parser::identifier_to_var(std::move(unit));
  std::vector<Expression> args;
  args.push_back(std::move(unit));
  args.push_back(std::move(value));
  parser::normalize_date_part_argument(features_, "DATE_PART", args);
  return parser::make_function("DATE_PART", std::move(args));
}

// EXTRACT(field FROM x) and EXTRACT(field, x); a string first argument, and where the dialect
// has it the two-argument regular-expression form, make a plain call.
Result<Expression> Parser::parse_extract_function(std::string_view name) {
  if (features_.regex_extract_calls && !at_end()) {
    const TokenType t = peek().token_type;
    const bool first = t == TokenType::Identifier || t == TokenType::Var || t == TokenType::Number ||
                       t == TokenType::String || parser::is_non_reserved_token_type(t);
    const Token* n = peek_at(1);
    const bool then = n && (n->token_type == TokenType::LParen || n->token_type == TokenType::Comma ||
                            n->token_type == TokenType::Identifier || n->token_type == TokenType::Var);
    if (first && then) {
      QL_TRY(args, parse_call_argument_list());
      QL_TRY_VOID(expect(TokenType::RParen));
      return parser::make_function(name, std::move(args));
    }
  }
  // A quoted part name before FROM ('microsecond' FROM x) names the part as the word does.
  const Token* after = peek_at(1);
  const bool quoted_part = check(TokenType::String) && after && after->token_type == TokenType::From;
  if (check(TokenType::String) && !quoted_part) return parse_named_list_call(name);
  QL_TRY(field, parse_datetime_field());
  if (!match(TokenType::Comma) && !match(TokenType::From)) return fail<Msg::expected_extract_from>();
  QL_TRY(e, parse_expression());
  ExtractFunc x;
  x.this_ = parse_argument_alias(std::move(e));
  QL_TRY_VOID(expect(TokenType::RParen));
  x.field = std::move(field);
  return Expression::make<Kind::Extract>(std::move(x));
}

// LAST_DAY(d [, unit]).
Result<Expression> Parser::parse_last_day_function() {
  LastDayFunc f;
  QL_TRY_ASSIGN(f.this_, parse_expression());
  if (match(TokenType::Comma)) QL_TRY_ASSIGN(f.unit, parse_datetime_field());
  QL_TRY_VOID(expect(TokenType::RParen));
  return Expression::make<Kind::LastDay>(std::move(f));
}

// One token as a date-time field, WEEK(name) as a week with its first day; a word it does not
// know is a custom field.
Result<DateTimeField> Parser::parse_datetime_field() {
  Token t = advance();
  if (eq_word(t.text, "WEEK") && match(TokenType::LParen)) {
    QL_TRY(day, parse_identifier());
    QL_TRY_VOID(expect(TokenType::RParen));
    return DateTimeField(DateTimeField::WeekWithModifier{std::move(day)});
  }
  return field_of_word(t.text);
}

// ------------------------------------------------------------------ argument helpers

// One argument, with AS name where the dialect allows it.
Result<Expression> Parser::parse_argument_expression() {
  QL_TRY(e, parse_expression());
  return parse_clickhouse_argument_alias(std::move(e));
}

// One argument with the alias forms of the special functions (x name, x AS name).
Result<Expression> Parser::parse_alias_argument() {
  QL_TRY(e, parse_expression());
  return parse_argument_alias(std::move(e));
}

Error Parser::error_expected_position_expression() const { return error_at<Msg::expected_position_expression>(); }

// FORMAT and the row format after a consumed ROW; nothing (ROW stays consumed) without FORMAT.
Result<std::optional<Expression>> Parser::parse_row_format_after_row() {
  if (!match(TokenType::Format)) return std::nullopt;
  QL_TRY(format, parse_row_format());
  return std::optional<Expression>(std::move(format));
}

}  // namespace vernatic
