// CAST, TRY_CAST and SAFE_CAST, and the target type of the cast operators (x::type), read as
// a word looked up by its spelling.
#include "sql/parser/internal.hpp"

namespace vernatic {

using namespace parser_detail;
using parser::eq_word;

namespace {

std::uint32_t low_bits(std::int64_t v) { return static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)); }

DataType custom(std::string name) { return DataType(DataType::Custom{std::move(name)}); }

// Where a name right after an expression is its alias (f(x name), CAST(x name AS T)): before
// ), a comma, FOR, FROM or AS. With `with_as`, AS name before one of those too.
bool alias_follower(const Token* t) {
  if (!t) return false;
  switch (t->token_type) {
    case TokenType::RParen: case TokenType::Comma: case TokenType::For: case TokenType::From: case TokenType::As:
      return true;
    default: return false;
  }
}

}  // namespace

// ------------------------------------------------------------------ CAST, TRY_CAST, SAFE_CAST

// The cast keywords in operand position, with the postfix operators after the cast.
Result<Expression> Parser::parse_cast_operand() {
  const TokenType t = peek().token_type;
  QL_TRY(cast, t == TokenType::Cast ? parse_cast() : parse_try_or_safe_cast(t));
  return parse_postfix(std::move(cast));
}

Result<Expression> Parser::parse_cast() {
  QL_TRY_VOID(expect(TokenType::Cast));
  QL_TRY_VOID(expect(TokenType::LParen));
  QL_TRY(operand, parse_or());
  if (features_.ternary_operator && check(TokenType::Parameter)) QL_TRY_ASSIGN(operand, parse_ternary(std::move(operand)));
  operand = parse_implicit_argument_alias(std::move(operand));
  if (features_.cast_to_type_expression && match(TokenType::Comma)) return parse_cast_to_type_expression(std::move(operand));
  QL_TRY_VOID(expect(TokenType::As));
  // ClickHouse: CAST(x AS name AS T) and CAST(x AS name, 'T') alias the operand, unless it has
  // its alias already (a second would be written as x AS a AS b, which does not read).
  if (features_.cast_to_type_expression && !operand.is(Kind::Alias) && !at_end() &&
      (is_name_token(peek().token_type) || can_be_alias()) &&
      (check_next(TokenType::As) || check_next(TokenType::Comma))) {
    const bool then_type = check_next(TokenType::Comma);
    QL_TRY(name, parse_identifier_or_placeholder());
    operand = alias_expr(std::move(operand), std::move(name));
    QL_TRY_VOID(expect(then_type ? TokenType::Comma : TokenType::As));
    if (then_type) return parse_cast_to_type_expression(std::move(operand));
  }
  Cast c;
  c.this_ = std::move(operand);
  if (features_.cast_format_without_type && match(TokenType::Format)) {
    QL_TRY_ASSIGN(c.format, parse_expression());
    QL_TRY_VOID(expect(TokenType::RParen));
    c.to = DataType(DataType::Unknown{});
    c.trailing_comments = previous_trailing_comments();
    return Expression::make<Kind::Cast>(std::move(c));
  }
  QL_TRY_ASSIGN(c.to, parse_data_type());
  if (match(TokenType::Default)) {
    QL_TRY_ASSIGN(c.default_, parse_additive());
    if (!match_word_sequence({"ON", "CONVERSION", "ERROR"})) return fail<Msg::expected_on_conversion_error>();
  }
  QL_TRY_ASSIGN(c.format, parse_cast_format());
  QL_TRY_VOID(expect(TokenType::RParen));
  c.trailing_comments = previous_trailing_comments();
  if (!c.default_ && !c.format && c.trailing_comments.empty())
    return typed_interval_literal(std::move(c.this_), std::move(c.to), false);
  return Expression::make<Kind::Cast>(std::move(c));
}

// CAST(x, 'Type') after the comma: the type written as an expression.
Result<Expression> Parser::parse_cast_to_type_expression(Expression operand) {
  QL_TRY(type, parse_expression());
  CastToStrType c;
  c.this_ = std::move(operand);
  c.to = parse_argument_alias(std::move(type));
  QL_TRY_VOID(expect(TokenType::RParen));
  return Expression::make<Kind::CastToStrType>(std::move(c));
}

// , format  or  FORMAT format [AT TIME ZONE zone], with the format optionally in parentheses.
Result<std::optional<Expression>> Parser::parse_cast_format() {
  if (match(TokenType::Comma)) {
    // Brackets around it are those FORMAT (...) reads as its own, which it does not keep.
    QL_TRY(format, parse_expression());
    format = take_without_parens(std::move(format));
    return std::optional<Expression>(std::move(format));
  }
  if (!match(TokenType::Format)) return std::nullopt;
  const bool paren = match(TokenType::LParen);
  // Inside its parentheses the format is any expression: the writer brackets one that is more
  // than an operand (FORMAT (NOT x)).
  QL_TRY(format, paren ? parse_expression() : parse_primary());
  if (paren) QL_TRY_VOID(expect(TokenType::RParen));
  if (!match_word_sequence({"AT", "TIME", "ZONE"})) return std::optional<Expression>(std::move(format));
  AtTimeZone a;
  a.this_ = std::move(format);
  QL_TRY_ASSIGN(a.zone, parse_primary());
  return std::optional<Expression>(Expression::make<Kind::AtTimeZone>(std::move(a)));
}

Result<Expression> Parser::parse_try_or_safe_cast(TokenType keyword) {
  QL_TRY_VOID(expect(keyword));
  QL_TRY_VOID(expect(TokenType::LParen));
  Cast c;
  QL_TRY_ASSIGN(c.this_, parse_or());
  QL_TRY_VOID(expect(TokenType::As));
  QL_TRY_ASSIGN(c.to, parse_data_type());
  if (match(TokenType::Format)) QL_TRY_ASSIGN(c.format, parse_expression());
  QL_TRY_VOID(expect(TokenType::RParen));
  c.trailing_comments = previous_trailing_comments();
  if (keyword == TokenType::TryCast) return Expression::make<Kind::TryCast>(std::move(c));
  return Expression::make<Kind::SafeCast>(std::move(c));
}

// x name before ), a comma, FOR, FROM or AS: the name is the alias of x.
Expression Parser::parse_implicit_argument_alias(Expression item) {
  if (!features_.implicit_argument_aliases || !(check(TokenType::Identifier) || check(TokenType::Var)) ||
      !alias_follower(peek_at(1)))
    return item;
  return alias_expr(std::move(item), ident(take_text()));
}

// As the implicit alias, or AS name before ), a comma, FOR, FROM or AS.
Expression Parser::parse_argument_alias(Expression item) {
  if (!features_.implicit_argument_aliases) return item;
  if ((check(TokenType::Identifier) || check(TokenType::Var)) && alias_follower(peek_at(1)))
    return parse_implicit_argument_alias(std::move(item));
  if (check(TokenType::As) && peek_at(1) && is_name_token(peek_at(1)->token_type) && alias_follower(peek_at(2))) {
    skip();
    const bool quoted = check(TokenType::QuotedIdentifier);
    return alias_expr(std::move(item), ident(take_text(), quoted));
  }
  return item;
}

// ------------------------------------------------------------------ cast target types

Result<DataType> Parser::parse_cast_type() {
  const bool quoted = check(TokenType::QuotedIdentifier);
  QL_TRY(name, parse_identifier());
  if (quoted) {
    DataType t = parser::simple_data_type_from_name(name);
    if (!t.is<DataType::Custom>()) return t;
    // Its arguments as after any other name of no rule: the writer puts them after the name.
    QL_TRY(read, parse_custom_type(quoted_type_name_text(name)));
    return std::move(read.type);
  }
  const std::string w = upper(name);
  QL_TRY(read, parse_cast_type_word(name, w));
  if (read.done) return std::move(read.type);
  DataType type = std::move(read.type);
  std::size_t levels = 0;
  while (features_.list_type_suffix && (check(TokenType::List) || check_identifier_word("list"))) {
    QL_TRY_VOID(count_type_level(levels));
    skip();
    type = DataType(DataType::List{Box<DataType>(std::move(type))});
  }
  if (features_.array_suffix_after_cast_type) return parse_array_type_suffixes(std::move(type));
  return type;
}

// The cast reader's word table; words it does not know go to the default rule.
Result<Parser::TypeRead> Parser::parse_cast_type_word(const std::string& name, const std::string& w) {
  if (w == "MAP") return parse_map_type(true);
  if (w == "ROW" || w == "RECORD" || w == "STRUCT") {
    if (w == "STRUCT" && match(TokenType::Neq)) return TypeRead{DataType(DataType::Struct{{}, false})};
    if (w == "STRUCT" && match(TokenType::Lt)) {
      QL_TRY(fields, parse_struct_fields(false));
      QL_TRY_VOID(expect_closing_angle());
      return TypeRead{DataType(DataType::Struct{std::move(fields), false})};
    }
    if (!match(TokenType::LParen)) return TypeRead{custom(w)};
    QL_TRY(fields, parse_struct_fields(true));
    QL_TRY_VOID(expect(TokenType::RParen));
    return TypeRead{DataType(DataType::Struct{std::move(fields), true})};
  }
  if (w == "ARRAY") {
    if (!check(TokenType::LParen) && !check(TokenType::Lt)) return TypeRead{custom("ARRAY")};
    const bool angle = advance().token_type == TokenType::Lt;
    QL_TRY(element, parse_nested_data_type(!angle));
    if (angle) QL_TRY_VOID(expect_closing_angle());
    else QL_TRY_VOID(expect(TokenType::RParen));
    return TypeRead{DataType(DataType::Array{Box<DataType>(std::move(element)), std::nullopt})};
  }
  if (w == "NULLABLE") {
    QL_TRY_VOID(expect(TokenType::LParen));
    QL_TRY(inner, parse_nested_data_type(true));
    QL_TRY_VOID(expect(TokenType::RParen));
    return TypeRead{DataType(DataType::Nullable{Box<DataType>(std::move(inner))})};
  }
  if (w == "INT" || w == "INTEGER") {
    QL_TRY(n, parse_type_length(false));
    return TypeRead{DataType(DataType::Int{n, w == "INTEGER"})};
  }
  if (w == "BIT") {
    QL_TRY(n, parse_type_length(false));
    return TypeRead{DataType(DataType::Bit{n})};
  }
  if (w == "TINYINT" || w == "SMALLINT" || w == "BIGINT" || w == "BINARY") {
    QL_TRY(n, parse_type_length(false));
    if (w == "TINYINT") return TypeRead{DataType(DataType::TinyInt{n})};
    if (w == "SMALLINT") return TypeRead{DataType(DataType::SmallInt{n})};
    if (w == "BIGINT") return TypeRead{DataType(DataType::BigInt{n})};
    return TypeRead{DataType(DataType::Binary{n})};
  }
  if (w == "REAL" || w == "FLOAT" || w == "BINARY_FLOAT") {
    QL_TRY(ps, parse_precision_scale());
    if (w == "REAL" && features_.real_is_double) return TypeRead{DataType(DataType::Double{ps.first, ps.second})};
    // A binary float is a single IEEE one, where a bare FLOAT of the same dialect may be a decimal.
    if (w == "BINARY_FLOAT" && !ps.first) return TypeRead{DataType(DataType::Float{24})};
    return TypeRead{DataType(DataType::Float{ps.first, ps.second, w == "REAL"})};
  }
  if (w == "DOUBLE") {
    match_identifier_word("PRECISION");
    QL_TRY(ps, parse_precision_scale());
    return TypeRead{DataType(DataType::Double{ps.first, ps.second})};
  }
  if (w == "BINARY_DOUBLE") return TypeRead{DataType(DataType::Double{})};
  // NUMBER reads as CAST's type reader reads it, so the two cast forms of one text are one tree.
  if (w == "NUMBER") return parse_custom_type("NUMBER");
  if (w == "DECIMAL" || w == "NUMERIC") {
    QL_TRY(ps, parse_precision_scale());
    return TypeRead{DataType(DataType::Decimal{ps.first, ps.second})};
  }
  if (w == "CHAR" || w == "NCHAR" || w == "BPCHAR" || w == "CHARACTER") return parse_cast_character_type();
  if (w == "VARCHAR" || w == "NVARCHAR" || w == "VARBINARY") return parse_cast_varying_type(w);
  if (w == "TIME" || w == "TIMESTAMP") {
    QL_TRY(p, parse_type_length(false));
    const TimeZoneWords zone = parse_time_zone_words(w == "TIMESTAMP");
    if (zone == TimeZoneWords::Local) return TypeRead{custom("TIMESTAMPLTZ")};
    if (w == "TIME") return TypeRead{DataType(DataType::Time{p, zone == TimeZoneWords::With})};
    const bool instant = features_.timestamp_is_instant && zone == TimeZoneWords::None;
    return TypeRead{DataType(DataType::Timestamp{p, zone == TimeZoneWords::With || instant})};
  }
  if (w == "TIMETZ" || w == "TIMESTAMPTZ" || w == "TIMESTAMP_TZ") {
    QL_TRY(p, parse_type_length(false));
    if (w == "TIMETZ") return TypeRead{DataType(DataType::Time{p, true})};
    return TypeRead{DataType(DataType::Timestamp{p, true})};
  }
  if (w == "TIMESTAMP_LTZ" || w == "TIMESTAMPLTZ" || w == "TIMESTAMP_NTZ" || w == "TIMESTAMPNTZ") {
    QL_TRY(n, parse_type_length(false));
    std::string base = w.find("LTZ") != std::string::npos ? "TIMESTAMPLTZ" : "TIMESTAMPNTZ";
    if (n) base += "(" + std::to_string(*n) + ")";
    return TypeRead{custom(std::move(base))};
  }
  if (w == "INTERVAL") return parse_interval_type_fields();
  if (w == "VECTOR") return parse_vector_type(true);
  if (w == "SIGNED" || w == "UNSIGNED") {
    if (check_identifier_word("INTEGER") || check_word("INTEGER") || check_word("INT")) skip();
    return TypeRead{custom(w)};
  }
  return parse_cast_type_default(name, w);
}

// A word of no rule of its own: a plain type by its name, or a custom type, with ClickHouse
// arguments kept as text and a qualified name kept as written.
Result<Parser::TypeRead> Parser::parse_cast_type_default(const std::string& name, const std::string& w) {
  if (features_.string_type_numeric && w == "STRING") {
    QL_TRY(n, parse_type_length(false));
    return TypeRead{numeric_string_type(n)};
  }
  DataType t = parser::simple_data_type_from_name(w);
  const bool json = t.is<DataType::Json>(), jsonb = t.is<DataType::JsonB>(), is_custom = t.is<DataType::Custom>();
  if (features_.raw_type_arguments && (json || jsonb || is_custom) && match(TokenType::LParen)) {
    std::string args = collect_type_argument_text();
    QL_TRY_VOID(expect(TokenType::RParen));
    return TypeRead{custom((json ? "JSON" : jsonb ? "JSONB" : w) + "(" + args + ")")};
  }
  if (!is_custom) return TypeRead{std::move(t)};
  // Arguments after a name of no rule read as CAST's type reader reads them, so a writer that
  // spells CAST(a AS X(1)) as an operator cast is read back.
  if (check(TokenType::LParen)) return parse_custom_type(features_.cast_type_names_as_written ? name : w);
  if (check(TokenType::Dot)) {
    QL_TRY(qualified, qualified_type_name(name));
    return TypeRead{custom(std::move(qualified))};
  }
  if (features_.cast_type_names_as_written) return TypeRead{custom(name)};
  return TypeRead{std::move(t)};
}

// CHAR, NCHAR, BPCHAR and CHARACTER after :: .
Result<Parser::TypeRead> Parser::parse_cast_character_type() {
  if (match_identifier_word("varying")) {
    QL_TRY(n, parse_type_length(false));
    return TypeRead{DataType(DataType::VarChar{n, false})};
  }
  if (check(TokenType::LParen)) {
    QL_TRY(n, parse_type_length(false));
    return TypeRead{DataType(DataType::Char{n})};
  }
  if (match_identifier_word("CHARACTER") && match(TokenType::Set)) {
    QL_TRY(charset, parse_identifier());
    return TypeRead{DataType(DataType::CharacterSet{std::move(charset)}), true};
  }
  return TypeRead{DataType(DataType::Char{})};
}

// VARCHAR, NVARCHAR and VARBINARY after :: , with (MAX) as a custom type.
Result<Parser::TypeRead> Parser::parse_cast_varying_type(const std::string& w) {
  std::optional<std::uint32_t> length;
  if (match(TokenType::LParen) && !match(TokenType::RParen)) {
    if (match_identifier_word("MAX")) {
      QL_TRY_VOID(expect(TokenType::RParen));
      return TypeRead{custom(w + "(MAX)")};
    }
    QL_TRY(n, parse_signed_number());
    QL_TRY_VOID(expect(TokenType::RParen));
    length = low_bits(n);
  }
  if (w == "VARBINARY") return TypeRead{DataType(DataType::VarBinary{length})};
  return TypeRead{DataType(DataType::VarChar{length, false})};
}

// WITH [LOCAL] TIME ZONE or WITHOUT TIME ZONE after a time type; TIME and ZONE may be left out.
Parser::TimeZoneWords Parser::parse_time_zone_words(bool local_allowed) {
  TimeZoneWords zone = TimeZoneWords::None;
  if (match(TokenType::With)) {
    zone = local_allowed && match(TokenType::Local) ? TimeZoneWords::Local : TimeZoneWords::With;
  } else if (!match_word("WITHOUT")) {
    return zone;
  }
  match_word("TIME");
  match_word("ZONE");
  return zone;
}

}  // namespace vernatic
