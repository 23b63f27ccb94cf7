// Operands under the nesting limit: literals, keyword forms, names, parameters and variables,
// and parenthesised operands (tuples, lambdas, nested queries).
#include <algorithm>
#include <cctype>

#include "sql/parser/internal.hpp"

namespace vernatic {

using namespace parser_detail;
using parser::eq_word;

namespace {

constexpr std::string_view kIntroducers[] = {
    "_ARMSCII8", "_ASCII",   "_BIG5",   "_BINARY", "_CP1250",  "_CP1251", "_CP1256", "_CP1257", "_CP850",
    "_CP852",    "_CP866",   "_CP932",  "_DEC8",   "_EUCJPMS", "_EUCKR",  "_GB18030", "_GB2312", "_GBK",
    "_GEOSTD8",  "_GREEK",   "_HEBREW", "_HP8",    "_KEYBCS2", "_KOI8R",  "_KOI8U",  "_LATIN1", "_LATIN2",
    "_LATIN5",   "_LATIN7",  "_MACCE",  "_MACROMAN", "_SJIS",  "_SWE7",   "_TIS620", "_UCS2",   "_UJIS",
    "_UTF16",    "_UTF16LE", "_UTF32",  "_UTF8",   "_UTF8MB3", "_UTF8MB4"};

bool all_hex(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// 0x followed by anything but hex digits.
bool is_bad_hex(std::string_view text) {
  return text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && !all_hex(text.substr(2));
}

// Digits only, an optional leading '+', at most 2^32 - 1.
std::optional<std::uint32_t> marker_number(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (v > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

Expression parameter(PlaceholderStyle style, std::optional<std::string> name = std::nullopt,
                     std::optional<std::uint32_t> index = std::nullopt) {
  Parameter p;
  p.style = style;
  p.name = std::move(name);
  p.index = index;
  return Expression::make<Kind::Parameter>(std::move(p));
}

// A lambda parameter written as an expression: an identifier, or a column whose table part is dropped.
std::optional<Identifier> lambda_parameter(Expression& e) {
  if (auto* id = e.get_if<Kind::Identifier>()) return std::move(*id);
  if (auto* c = e.get_if<Kind::Column>()) return std::move(c->name);
  return std::nullopt;
}

}  // namespace

// ------------------------------------------------------------------ operand dispatch

Result<Expression> Parser::parse_primary() {
  if (depth_ >= kMaxExpressionDepth) return fail<Msg::nesting_too_deep>(kMaxExpressionDepth);
  ++depth_;
  auto r = guarded([this] { return parse_primary_inner(); });
  --depth_;
  return r;
}

Result<Expression> Parser::parse_primary_inner() {
  if (at_end()) {
    if (tokens_.empty()) return unexpected(empty_token_list());
    return fail<Msg::unexpected_token>(token_type_name(peek().token_type));
  }
  QL_TRY_VOID(reject_unbuilt_prefix_word());
  QL_TRY(simple, try_parse_simple_operand());
  if (simple) return std::move(*simple);
  return parse_word_operand();
}

// Words that begin forms not built yet.
Result<void> Parser::reject_unbuilt_prefix_word() const {
  const Token& cur = peek();
  const TokenType t = cur.token_type;
  if (t == TokenType::Var && eq_word(cur.text, "APPROXIMATE") && check_word_at(1, "COUNT"))
    return unbuilt<Msg::approximate_count>();
  if (eq_word(cur.text, "CONNECT_BY_ROOT")) return unbuilt<Msg::connect_by_root>();
  if (features_.variadic_arguments && t == TokenType::Var && eq_word(cur.text, "VARIADIC")) return unbuilt<Msg::variadic>();
  if (features_.charset_introducers && (t == TokenType::Var || t == TokenType::Identifier) && !cur.text.empty() &&
      cur.text[0] == '_' &&
      (check_next(TokenType::String) || check_next(TokenType::BitString) || check_next(TokenType::HexString))) {
    const std::string word = upper(cur.text);
    if (std::find(std::begin(kIntroducers), std::end(kIntroducers), word) != std::end(kIntroducers))
      return unbuilt<Msg::charset_introducer>();
  }
  return {};
}

// Parenthesised operands, literals, and the keywords that begin a form of their own; nothing for
// a word that may be a name.
Result<std::optional<Expression>> Parser::try_parse_simple_operand() {
  const Token& cur = peek();
  switch (cur.token_type) {
    case TokenType::LParen: {
      Token open = advance();
      return found(parse_paren_operand(std::move(open.trailing_comments)));
    }
    case TokenType::LBracket: return unbuilt<Msg::array_literal>();
    case TokenType::LBrace: return unbuilt<Msg::brace_literal>();
    case TokenType::True: case TokenType::False: {
      BooleanLiteral b;
      b.value = advance().token_type == TokenType::True;
      return Expression::make<Kind::Boolean>(std::move(b));
    }
    case TokenType::Null: skip(); return Expression::make<Kind::Null>();
    case TokenType::Lambda: return unbuilt<Msg::lambda_keyword>();
    case TokenType::Cast: case TokenType::TryCast: case TokenType::SafeCast: return unbuilt<Msg::keyword_form>(upper(cur.text));
    case TokenType::Case:
      if (check_next(TokenType::Dot)) return std::nullopt;
      return unbuilt<Msg::case_expression>();
    case TokenType::Exists:
      if (features_.exists_as_name && !check_next(TokenType::LParen))
        return Expression::make<Kind::Identifier>(ident(take_text()));
      return unbuilt<Msg::exists>();
    case TokenType::Star: return unbuilt<Msg::star_position>();
    case TokenType::String: return found(parse_string_operand());
    case TokenType::Number: {
      Token n = advance();
      return found(parse_number_literal(n));
    }
    case TokenType::DollarString: case TokenType::TripleDoubleQuotedString: case TokenType::TripleSingleQuotedString:
    case TokenType::BitString: case TokenType::HexString: case TokenType::ByteString: case TokenType::NationalString:
    case TokenType::EscapeString: case TokenType::RawString:
      return found(parse_quoted_literal());
    case TokenType::HexNumber: return found(parse_hex_number());
    case TokenType::Time: case TokenType::Timestamp: case TokenType::DateTime: case TokenType::Date:
      return found(parse_keyword_typed_literal());
    case TokenType::Interval:
      if (check_in_at(1, parser::kIntervalValueStarts)) return unbuilt<Msg::interval>();
      return Expression::make<Kind::Identifier>(ident(take_text()));
    case TokenType::Row:
      if (check_next(TokenType::LParen)) return unbuilt<Msg::row_constructor>();
      return std::nullopt;
    default: return std::nullopt;
  }
}

// ------------------------------------------------------------------ literals

// 'a', or adjacent strings 'a' 'b' joined by CONCAT.
Result<Expression> Parser::parse_string_operand() {
  Token s = advance();
  if (!check(TokenType::String)) return parse_postfix(string_lit(std::move(s.text)));
  Function f;
  f.name = "CONCAT";
  f.args.push_back(string_lit(std::move(s.text)));
  while (check(TokenType::String)) f.args.push_back(string_lit(take_text()));
  return parse_postfix(Expression::make<Kind::Function>(std::move(f)));
}

// The string-like literal tokens other than plain strings.
Result<Expression> Parser::parse_quoted_literal() {
  const TokenType t = peek().token_type;
  std::string text = take_text();
  Literal lit = [&] {
    switch (t) {
      case TokenType::DollarString: return Literal(Literal::DollarString{std::move(text)});
      case TokenType::TripleDoubleQuotedString: return Literal(Literal::TripleQuotedString{std::move(text), U'"'});
      case TokenType::TripleSingleQuotedString: return Literal(Literal::TripleQuotedString{std::move(text), U'\''});
      case TokenType::BitString: return Literal(Literal::BitString{std::move(text)});
      case TokenType::HexString: return Literal(Literal::HexString{std::move(text)});
      case TokenType::ByteString: return Literal(Literal::ByteString{std::move(text)});
      case TokenType::NationalString: return Literal(Literal::NationalString{std::move(text)});
      case TokenType::EscapeString: return Literal(Literal::EscapeString{std::move(text)});
      default: return Literal(Literal::RawString{std::move(text)});
    }
  }();
  return parse_postfix(Expression::make<Kind::Literal>(std::move(lit)));
}

Result<Expression> Parser::parse_hex_number() {
  Token h = advance();
  if (features_.bad_hex_as_identifier && is_bad_hex(h.text))
    return parse_postfix(Expression::make<Kind::Identifier>(ident(std::move(h.text), true)));
  return parse_postfix(Expression::make<Kind::Literal>(Literal(Literal::HexNumber{std::move(h.text)})));
}

// A word glued to the end of tok (no space between), or null.
const Token* Parser::glued_word(const Token& tok) const {
  if (at_end()) return nullptr;
  const Token& n = peek();
  if (n.span.start != tok.span.end || (n.token_type != TokenType::Var && n.token_type != TokenType::Identifier))
    return nullptr;
  return &n;
}

Result<Expression> Parser::parse_number_literal(const Token& tok) {
  const std::string& text = tok.text;
  if (features_.bad_hex_as_identifier && is_bad_hex(text))
    return parse_postfix(Expression::make<Kind::Identifier>(ident(text, true)));
  if (features_.split_hex_literals && text == "0") {
    const Token* w = glued_word(tok);
    if (w && w->text.size() > 1 && (w->text[0] == 'x' || w->text[0] == 'X') && all_hex(std::string_view(w->text).substr(1))) {
      std::string digits = take_text().substr(1);
      return parse_postfix(Expression::make<Kind::Literal>(Literal(Literal::HexString{std::move(digits)})));
    }
  }
  if (features_.underscore_number_suffix) {
    const Token* w = glued_word(tok);
    if (w && !w->text.empty() && w->text[0] == '_') return parse_postfix(number_lit(text + take_text()));
  }
  // A number the tokenizer read with a :: cast glued on (1::FLOAT).
  const auto dc = text.find("::");
  if (dc == std::string::npos) return parse_postfix(number_lit(text));
  const std::string type = text.substr(dc + 2);
  DataType dt;
  if (type == "FLOAT") dt = DataType(DataType::Float{});
  else if (type == "BIGINT") dt = DataType(DataType::BigInt{});
  else if (type == "DOUBLE") dt = DataType(DataType::Double{});
  else if (type == "TINYINT") dt = DataType(DataType::TinyInt{});
  else if (type == "DECIMAL") dt = DataType(DataType::Decimal{});
  else if (type == "SMALLINT") dt = DataType(DataType::SmallInt{});
  else dt = DataType(DataType::Custom{type});
  return parse_postfix(make_cast(number_lit(text.substr(0, dc)), std::move(dt)));
}

// DATE, TIME, DATETIME and TIMESTAMP: a typed literal before a string, else the type or a name.
Result<Expression> Parser::parse_keyword_typed_literal() {
  Token tok = advance();
  const bool paren = check(TokenType::LParen);
  const bool str = check(TokenType::String);
  switch (tok.token_type) {
    case TokenType::Date:
      if (paren) return parse_call_after_name(ident(tok.text));
      if (!str) return column_expr(ident(tok.text));
      if (features_.typed_literal_casts) return make_cast(string_lit(take_text()), DataType(DataType::Date{}));
      return Expression::make<Kind::Literal>(Literal(Literal::Date{take_text()}));
    case TokenType::Time:
      if (paren) return parse_call_after_name(ident(tok.text));
      if (str) return Expression::make<Kind::Literal>(Literal(Literal::Time{take_text()}));
      return parse_postfix(column_expr(ident(tok.text)));
    case TokenType::DateTime:
      if (paren) return parse_call_after_name(ident(tok.text));
      if (str) return Expression::make<Kind::Literal>(Literal(Literal::Datetime{take_text()}));
      return column_expr(ident(tok.text));
    default: return parse_timestamp_keyword(tok);
  }
}

Result<Expression> Parser::parse_timestamp_keyword(const Token& tok) {
  if (check(TokenType::String)) {
    if (features_.typed_literal_casts)
      return make_cast(string_lit(take_text()), DataType(DataType::Timestamp{std::nullopt, false}));
    return Expression::make<Kind::Literal>(Literal(Literal::Timestamp{take_text()}));
  }
  if (check(TokenType::LParen)) return parse_timestamp_precision();
  if (check(TokenType::With) && (check_word_at(1, "LOCAL") || check_word_at(1, "TIME"))) {
    skip();
    const bool local = match(TokenType::Local);
    skip_time_zone_words();
    if (local) return type_or_cast(DataType(DataType::Custom{"TIMESTAMPLTZ"}));
    return type_or_cast(DataType(DataType::Timestamp{std::nullopt, true}));
  }
  if (match_word("WITHOUT")) {
    skip_time_zone_words();
    return type_or_cast(DataType(DataType::Timestamp{std::nullopt, false}));
  }
  return column_expr(ident(tok.text));
}

// TIMESTAMP(p) [WITH [LOCAL] TIME ZONE | WITHOUT TIME ZONE], then the type or a cast of a string;
// TIMESTAMP(...) in any other form is a call.
Result<Expression> Parser::parse_timestamp_precision() {
  const std::size_t after = check_at(2, TokenType::RParen) ? 3 : 2;
  const Token* follow = peek_at(after);
  const bool precision = check_at(1, TokenType::Number) && follow &&
                         (follow->token_type == TokenType::With || follow->token_type == TokenType::String ||
                          eq_word(follow->text, "WITHOUT"));
  if (!precision) return parse_call_after_name(ident(previous().text));
  skip();
  QL_TRY(p, parse_signed_number());
  QL_TRY_VOID(expect(TokenType::RParen));
  if (p < 0 || p > 0xFFFFFFFFll) return fail<Msg::invalid_number>(p);
  const auto prec = static_cast<std::uint32_t>(p);
  if (match_seq({TokenType::With, TokenType::Local})) {
    skip_time_zone_words();
    return type_or_cast(DataType(DataType::Custom{"TIMESTAMPLTZ(" + std::to_string(prec) + ")"}));
  }
  if (match(TokenType::With)) {
    skip_time_zone_words();
    return type_or_cast(DataType(DataType::Timestamp{prec, true}));
  }
  if (match_word("WITHOUT")) skip_time_zone_words();
  return type_or_cast(DataType(DataType::Timestamp{prec, false}));
}

void Parser::skip_time_zone_words() {
  match_word("TIME");
  match_word("ZONE");
}

// The type itself, or a cast of the string that follows it.
Expression Parser::type_or_cast(DataType type) {
  if (check(TokenType::String)) return make_cast(string_lit(take_text()), std::move(type));
  return Expression::make<Kind::DataType>(std::move(type));
}

Result<std::int64_t> Parser::parse_signed_number() {
  const bool negative = match(TokenType::Dash);
  if (!check(TokenType::Number)) return fail<Msg::expected_number>();
  const std::string& text = peek().text;
  std::int64_t value = 0;
  bool ok = !text.empty();
  for (char c : text) {
    if (c < '0' || c > '9' || value > (INT64_MAX - (c - '0')) / 10) {
      ok = false;
      break;
    }
    value = value * 10 + (c - '0');
  }
  if (!ok) return fail<Msg::invalid_number>(text);
  skip();
  return negative ? -value : value;
}

// ------------------------------------------------------------------ words

// A name, a call, or a keyword standing where an operand may.
Result<Expression> Parser::parse_word_operand() {
  const Token& cur = peek();
  const TokenType t = cur.token_type;
  const TokenType nt = peek_at(1) ? peek_at(1)->token_type : TokenType::Eof;
  if (is_name_token(t) || can_be_alias()) {
    const std::string word = upper(cur.text);
    if ((word == "STRUCT" || word == "ARRAY" || word == "MAP") && nt == TokenType::Lt)
      return unbuilt<Msg::typed_constructor>(word);
    if (word == "MAP" && nt == TokenType::LBrace) return unbuilt<Msg::map_literal>();
  }
  if (t == TokenType::Var && eq_word(cur.text, "BINARY") && peek_at(1) && !parser::kBinaryWordEnd.contains(nt))
    return unbuilt<Msg::binary_cast>();
  if ((t == TokenType::Case || t == TokenType::Top) && nt == TokenType::Dot) return parse_keyword_as_dotted_name();
  if ((t == TokenType::RLike || t == TokenType::Insert ||
       (features_.set_operation_words_as_names && (t == TokenType::Except || t == TokenType::Intersect))) &&
      nt == TokenType::LParen)
    return parse_keyword_call();
  if (parser::kCurrentDateTimeTokens.contains(t)) return unbuilt<Msg::keyword_form>(upper(cur.text));
  if (is_name_token(t) && nt == TokenType::String) {
    const std::string word = upper(cur.text);
    if (word == "NUMERIC" || word == "DECIMAL" || word == "BIGNUMERIC" || word == "BIGDECIMAL") {
      skip();
      return make_cast(string_lit(take_text()), DataType(DataType::Decimal{}));
    }
  }
  if (is_name_token(t)) return parse_call_chain();
  return parse_keyword_operand();
}

// A keyword token as an operand: IF and NEXT VALUE FOR (not built yet), a marker, or a name.
Result<Expression> Parser::parse_keyword_operand() {
  const TokenType t = peek().token_type;
  const Token* n = peek_at(1);
  const TokenType nt = n ? n->token_type : TokenType::Eof;
  // IF( is a call where the dialect has the IF function, else the IF statement.
  if (t == TokenType::If && (!n || (nt != TokenType::Dot && (nt != TokenType::LParen || !features_.if_function_call))))
    return unbuilt<Msg::if_expression>();
  if (t == TokenType::Next && check_word_at(1, "VALUE") && check_word_at(2, "FOR")) return unbuilt<Msg::next_value_for>();
  if (features_.keywords_as_names && is_non_reserved_keyword()) return parse_keyword_as_name();
  if (t == TokenType::Percent) return parse_marker();
  if (can_be_alias()) return parse_keyword_as_name();
  if (check_in(parser::kMarkerTokens)) return parse_marker();
  if (check_in(parser::kNameStartKeywords)) {
    if (nt == TokenType::Dot) return parse_keyword_as_dotted_name();
    if (nt == TokenType::LParen && t != TokenType::All) return parse_keyword_call();
  }
  if (can_start_name() && (!n || (nt != TokenType::Join && nt != TokenType::LParen))) {
    Token k = advance();
    return parse_postfix(column_expr(ident(std::move(k.text)), std::move(k.trailing_comments)));
  }
  return fail<Msg::unexpected_token>(token_type_name(t));
}

// ------------------------------------------------------------------ parameters and variables

Result<Expression> Parser::parse_marker() {
  switch (peek().token_type) {
    case TokenType::Colon: return parse_colon_parameter();
    case TokenType::DAt: return parse_at_variable();
    case TokenType::AtAt: return parse_system_variable();
    case TokenType::Dollar: return parse_dollar_parameter();
    case TokenType::Percent: return parse_percent_parameter();
    case TokenType::Parameter: {
      const auto index = marker_number(take_text());
      if (!index) return Expression::make<Kind::Placeholder>(Placeholder{});
      return parse_postfix(parameter(PlaceholderStyle::Dollar, std::nullopt, index));
    }
    // The cast-type rule is not built yet.
    case TokenType::QDColon: return unbuilt<Msg::double_colon_cast>();
    default: return fail<Msg::unexpected_token>(token_type_name(peek().token_type));
  }
}

// A word that may name a parameter.
bool Parser::check_parameter_name(bool quoted_ok) const {
  if (at_end()) return false;
  const TokenType k = peek().token_type;
  return k == TokenType::Identifier || k == TokenType::Var || (quoted_ok && k == TokenType::QuotedIdentifier) ||
         can_be_alias();
}

// :n or :name.
Result<Expression> Parser::parse_colon_parameter() {
  skip();
  if (check(TokenType::Number)) {
    const auto index = marker_number(peek().text);
    if (!index) return fail<Msg::invalid_colon_parameter>(peek().text);
    skip();
    return parameter(PlaceholderStyle::Colon, std::nullopt, index);
  }
  if (!check_parameter_name(true)) return fail<Msg::expected_colon_parameter_name>();
  return parameter(PlaceholderStyle::Colon, take_text());
}

// @name, @'name', @"name" or @1.
Result<Expression> Parser::parse_at_variable() {
  skip();
  if (at_end()) return fail<Msg::expected_variable_name>();
  Parameter p;
  p.style = PlaceholderStyle::At;
  const TokenType k = peek().token_type;
  if (k == TokenType::String) p.string_quoted = true;
  else if (k == TokenType::QuotedIdentifier) p.quoted = true;
  else if (k != TokenType::Number && k != TokenType::Identifier && k != TokenType::Var && !parser::is_non_reserved_token_type(k))
    return fail<Msg::expected_variable_name>();
  p.name = take_text();
  return Expression::make<Kind::Parameter>(std::move(p));
}

// @@name or @@scope.name.
Result<Expression> Parser::parse_system_variable() {
  skip();
  std::string name;
  if (check(TokenType::Identifier) || check(TokenType::Var)) {
    name = take_text();
    if (match(TokenType::Dot) && (check(TokenType::Identifier) || check(TokenType::Var) || (!at_end() && can_be_alias())))
      name += "." + take_text();
  } else if (!at_end() && is_non_reserved_keyword()) {
    name = take_text();
  } else {
    return fail<Msg::expected_system_variable_name>();
  }
  return parameter(PlaceholderStyle::DoubleAt, std::move(name));
}

// $n, $name or ${name[:expression]}.
Result<Expression> Parser::parse_dollar_parameter() {
  skip();
  if (check(TokenType::Number)) {
    const auto index = marker_number(peek().text);
    if (!index) return fail<Msg::invalid_dollar_parameter>(peek().text);
    skip();
    // No colon path applies to a parameter, so only the postfix operators follow.
    return parse_postfix(parameter(PlaceholderStyle::Dollar, std::nullopt, index));
  }
  if (match(TokenType::LBrace)) {
    if (!check_parameter_name(true)) return fail<Msg::expected_dollar_brace_name>();
    Parameter p;
    p.style = PlaceholderStyle::DollarBrace;
    p.name = take_text();
    if (match(TokenType::Colon)) {
      if (!check_parameter_name(true)) return fail<Msg::expected_dollar_brace_expression>();
      p.expression = take_text();
    }
    QL_TRY_VOID(expect(TokenType::RBrace));
    return Expression::make<Kind::Parameter>(std::move(p));
  }
  if (check_parameter_name(false)) return parameter(PlaceholderStyle::Dollar, take_text());
  return fail<Msg::expected_dollar_parameter>();
}

// %s or %(name)s.
Result<Expression> Parser::parse_percent_parameter() {
  if (check_next(TokenType::LParen)) {
    skip(2);
    if (!check_parameter_name(true)) return fail<Msg::expected_percent_parameter_name>();
    std::string name = take_text();
    QL_TRY_VOID(expect(TokenType::RParen));
    if (check(TokenType::Var) && peek().text == "s") skip();
    return parameter(PlaceholderStyle::Percent, std::move(name));
  }
  if (check_at(1, TokenType::Var) && peek_at(1)->text == "s") {
    skip(2);
    return parameter(PlaceholderStyle::Percent);
  }
  return fail<Msg::expected_percent_parameter>();
}

// ------------------------------------------------------------------ lambdas and parenthesised operands

Result<Expression> Parser::lambda_body(std::vector<Identifier> parameters) {
  QL_TRY(body, parse_expression());
  LambdaExpr l;
  l.parameters = std::move(parameters);
  l.body = std::move(body);
  return Expression::make<Kind::Lambda>(std::move(l));
}

// After "(": () [-> body], a lambda parameter list, a nested query or statement, a tuple, or
// (expr) with its suffixes.
Result<Expression> Parser::parse_paren_operand(std::vector<std::string> paren_comments) {
  if (match(TokenType::RParen)) {
    if (match(TokenType::Arrow) || match(TokenType::FArrow)) return lambda_body({});
    return parse_postfix(Expression::make<Kind::Tuple>(Tuple{}));
  }
  if (check(TokenType::Values)) return unbuilt<Msg::values>();
  if (features_.arrow_is_lambda && check_lambda_parameter_list()) return parse_lambda_parameter_list();
  if (check_in(parser::kQueryStarts) || check_parenthesised_statement()) return parse_parenthesised_query();
  const bool nested = check(TokenType::LParen);
  QL_TRY(first, parse_expression());
  QL_TRY_ASSIGN(first, parse_as_alias(std::move(first), nested ? AliasName::AliasWord : AliasName::IdentifierOrPlaceholder));
  if (check(TokenType::Comma)) return parse_tuple_rest(std::move(first), nested);
  if (!nested && features_.arrow_is_lambda && check(TokenType::Arrow)) {
    QL_TRY(l, parse_single_parameter_lambda(std::move(first)));
    QL_TRY_VOID(expect(TokenType::RParen));
    Paren p;
    p.this_ = std::move(l);
    return Expression::make<Kind::Paren>(std::move(p));
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  std::vector<std::string> comments = std::move(paren_comments);
  const auto& close = previous_trailing_comments();
  comments.insert(comments.end(), close.begin(), close.end());
  if (nested && first.is(Kind::Subquery) && check_in(parser::kSetOperations))
    return unbuilt<Msg::set_operation_after_double_parentheses>();
  if (!nested && check(TokenType::Arrow)) return parse_single_parameter_lambda(std::move(first));
  Paren p;
  p.this_ = std::move(first);
  p.trailing_comments = std::move(comments);
  return parse_call_suffixes(Expression::make<Kind::Paren>(std::move(p)));
}

// The optional AS name after an expression, the name read as `how` says.
Result<Expression> Parser::parse_as_alias(Expression e, AliasName how) {
  if (!match(TokenType::As)) return e;
  Identifier name;
  switch (how) {
    case AliasName::Identifier: {
      QL_TRY(text, parse_identifier());
      name = ident(std::move(text));
      break;
    }
    case AliasName::IdentifierOrPlaceholder: QL_TRY_ASSIGN(name, parse_identifier_or_placeholder()); break;
    case AliasName::AliasWord: QL_TRY_ASSIGN(name, parse_alias_name()); break;
  }
  return alias_expr(std::move(e), std::move(name));
}

// EXPLAIN and its forms as a statement inside parentheses.
bool Parser::check_parenthesised_statement() const {
  if (!check(TokenType::Var) || !eq_word(peek().text, "explain")) return false;
  const Token* n = peek_at(1);
  if (!n) return false;
  if (parser::kExplainTargets.contains(n->token_type)) return true;
  const std::string word = upper(n->text);
  return word == "AST" || word == "PLAN" || word == "QUERY" || word == "SYNTAX" || word == "CURRENT" ||
         word == "PIPELINE" || word == "ESTIMATE" || (n->token_type == TokenType::Var && check_at(2, TokenType::Eq));
}

// name, name, ...) -> where -> makes a lambda of a parenthesised name list.
bool Parser::check_lambda_parameter_list() const {
  std::size_t i = 0;
  while (const Token* t = peek_at(i)) {
    if (!is_name_token(t->token_type) && !parser::is_non_reserved_token_type(t->token_type)) return false;
    const Token* separator = peek_at(i + 1);
    if (!separator) return false;
    if (separator->token_type != TokenType::Comma)
      return separator->token_type == TokenType::RParen && check_at(i + 2, TokenType::Arrow);
    i += 2;
  }
  return false;
}

Result<Expression> Parser::parse_lambda_parameter_list() {
  std::vector<Identifier> parameters;
  do {
    parameters.push_back(ident(take_text()));
  } while (match(TokenType::Comma));
  QL_TRY_VOID(expect(TokenType::RParen));
  QL_TRY_VOID(expect(TokenType::Arrow));
  return lambda_body(std::move(parameters));
}

// (query) as an operand, with the set operations that may follow it.
Result<Expression> Parser::parse_parenthesised_query() {
  QL_TRY(stmt, parse_statement_guarded());
  if (check(TokenType::Limit) || check(TokenType::Offset)) return unbuilt<Msg::limit_inside_parenthesised_query>();
  QL_TRY_VOID(expect(TokenType::RParen));
  Subquery sq;
  sq.this_ = std::move(stmt);
  sq.trailing_comments = previous_trailing_comments();
  QL_TRY(set, parse_set_operations(Expression::make<Kind::Subquery>(std::move(sq))));
  if ((set.is(Kind::Union) || set.is(Kind::Intersect) || set.is(Kind::Except)) &&
      (check(TokenType::Order) || check(TokenType::Limit) || check(TokenType::Offset)))
    return unbuilt<Msg::modifiers_after_parenthesised_set_operation>();
  return parse_postfix(std::move(set));
}

// (a, b [AS x], ...) after its first item; a parameter list when -> follows.
Result<Expression> Parser::parse_tuple_rest(Expression first, bool nested) {
  Tuple tuple;
  tuple.expressions.push_back(std::move(first));
  bool closed = false;
  while (match(TokenType::Comma)) {
    if (match(TokenType::RParen)) {
      closed = true;
      break;
    }
    QL_TRY(item, parse_expression());
    QL_TRY_ASSIGN(item, parse_as_alias(std::move(item), nested ? AliasName::Identifier : AliasName::IdentifierOrPlaceholder));
    tuple.expressions.push_back(std::move(item));
  }
  if (!closed) QL_TRY_VOID(expect(TokenType::RParen));
  if (!nested && match(TokenType::Arrow)) {
    std::vector<Identifier> parameters;
    for (auto& item : tuple.expressions)
      if (auto p = lambda_parameter(item)) parameters.push_back(std::move(*p));
    return lambda_body(std::move(parameters));
  }
  if (!nested && check(TokenType::As)) return unbuilt<Msg::aliased_tuple>();
  return parse_postfix(Expression::make<Kind::Tuple>(std::move(tuple)));
}

// x -> body, with x the one parameter.
Result<Expression> Parser::parse_single_parameter_lambda(Expression parameter) {
  std::optional<Identifier> name = lambda_parameter(parameter);
  if (!name) return fail<Msg::expected_lambda_parameter>();
  skip();
  std::vector<Identifier> parameters;
  parameters.push_back(std::move(*name));
  return lambda_body(std::move(parameters));
}

}  // namespace vernatic
