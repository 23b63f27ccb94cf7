// Operands under the nesting limit: literals, keyword forms, names, parameters and variables,
// and parenthesised operands (tuples, lambdas, nested queries).
#include <cctype>

#include "sql/parser/internal.hpp"

namespace vernatic {

using namespace parser_detail;
using parser::eq_word;

namespace {

// Whether the parenthesis opened at `open` holds a comma outside any inner parenthesis.
bool parenthesis_holds_comma(const TokenList& tokens, std::size_t open) {
  std::size_t depth = 0;
  for (std::size_t i = open; i < tokens.size(); ++i) {
    const TokenType t = tokens[i].token_type;
    if (t == TokenType::LParen || t == TokenType::LBracket || t == TokenType::LBrace) ++depth;
    else if (t == TokenType::RParen || t == TokenType::RBracket || t == TokenType::RBrace) {
      if (depth <= 1) return false;
      --depth;
    } else if (t == TokenType::Comma && depth == 1) {
      return true;
    }
  }
  return false;
}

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
    if (no_tokens()) return unexpected(empty_token_list());
    return fail<Msg::unexpected_token>(token_type_name(peek().token_type));
  }
  // Nearly every operand is a name. One that none of the rules below reads (no prefix word
  // of 6, 8, 11 or 15 letters, nothing after it that makes an introducer, a typed constructor,
  // a map or a typed string) goes straight to the name rule they would end in.
  if (const Token& cur = peek(); is_name_token(cur.token_type)) {
    const Token* n = peek_at(1);
    const TokenType nt = n ? n->token_type : TokenType::Eof;
    const std::size_t len = cur.text.size();
    if (nt != TokenType::Lt && nt != TokenType::LBrace && nt != TokenType::String && nt != TokenType::BitString &&
        nt != TokenType::HexString &&
        (cur.token_type != TokenType::Var || (len != 6 && len != 8 && len != 11 && len != 15)))
      return parse_call_chain();
  }
  // Numbers and strings, the next most common operands, are read by none of the word rules.
  if (const TokenType t = peek().token_type; t == TokenType::Number) return parse_number_literal(advance());
  else if (t == TokenType::String) return parse_string_operand();
  QL_TRY(prefixed, try_parse_prefix_word_operand());
  if (prefixed) return std::move(*prefixed);
  QL_TRY_VOID(reject_unbuilt_prefix_word());
  QL_TRY(introducer, try_parse_introducer());
  if (introducer) return std::move(*introducer);
  QL_TRY(simple, try_parse_simple_operand());
  if (simple) return std::move(*simple);
  return parse_word_operand();
}

// APPROXIMATE COUNT(DISTINCT x), CONNECT_BY_ROOT x and VARIADIC x.
Result<std::optional<Expression>> Parser::try_parse_prefix_word_operand() {
  const Token& cur = peek();
  // Each form starts with a plain word: APPROXIMATE, CONNECT_BY_ROOT or VARIADIC.
  if (cur.token_type != TokenType::Var) return std::nullopt;
  if (const std::size_t n = cur.text.size(); n != 11 && n != 15 && n != 8) return std::nullopt;
  // Only before COUNT, so that a column named approximate stays a name.
  if (cur.token_type == TokenType::Var && parser::eq_word(cur.text, "APPROXIMATE") && check_word_at(1, "COUNT")) {
    Backtrack mark(*this);
    skip();
    QL_TRY(operand, parse_primary());
    if (auto* c = operand.get_if<Kind::Count>(); c && c->distinct && c->this_) {
      mark.commit();
      AggFunc a;
      a.this_ = std::move(*c->this_);
      a.name = std::string("APPROX_DISTINCT");
      return std::optional<Expression>(Expression::make<Kind::ApproxDistinct>(std::move(a)));
    }
  }
  QL_TRY(root, parse_connect_by_root());
  if (root) return root;
  if (features_.variadic_arguments && check(TokenType::Var) && eq_word(peek().text, "VARIADIC")) {
    skip();
    Variadic v;
    QL_TRY_ASSIGN(v.this_, parse_bitwise_or());
    return std::optional<Expression>(Expression::make<Kind::Variadic>(std::move(v)));
  }
  return std::nullopt;
}

// CONNECT_BY_ROOT (expr) or CONNECT_BY_ROOT column.
Result<std::optional<Expression>> Parser::parse_connect_by_root() {
  if (!check(TokenType::Var) || !eq_word(peek().text, "CONNECT_BY_ROOT")) return std::nullopt;
  skip();
  ConnectByRoot r;
  if (match(TokenType::LParen)) {
    QL_TRY_ASSIGN(r.this_, parse_expression());
    QL_TRY_VOID(expect(TokenType::RParen));
  } else if (!at_end() && is_name_token(peek().token_type)) {
    QL_TRY_ASSIGN(r.this_, parse_call_chain());
  } else {
    return fail<Msg::expected_connect_by_root_operand>();
  }
  return std::optional<Expression>(Expression::make<Kind::ConnectByRoot>(std::move(r)));
}

// Words that begin forms not built yet.
Result<void> Parser::reject_unbuilt_prefix_word() const { return {}; }

// Parenthesised and bracketed operands, literals, and the keywords that begin a form of their
// own; nothing for a word that may be a name.
Result<std::optional<Expression>> Parser::try_parse_simple_operand() {
  const Token& cur = peek();
  switch (cur.token_type) {
    case TokenType::LParen: {
      std::vector<std::string> comments = advance().trailing_comments;
      return found(parse_paren_operand(std::move(comments)));
    }
    case TokenType::LBracket: return found(parse_array_literal());
    case TokenType::LBrace: {
      // The ODBC escapes {fn ...}, {d '...'}, {t '...'} and {ts '...'} first, then the brace forms.
      const std::size_t open = position_;
      skip();
      QL_TRY(escape, parse_odbc_escape());
      if (escape) return escape;
      set_position(open);
      return found(parse_brace_operand());
    }
    case TokenType::True: case TokenType::False: {
      BooleanLiteral b;
      b.value = advance().token_type == TokenType::True;
      return Expression::make<Kind::Boolean>(std::move(b));
    }
    case TokenType::Null: skip(); return Expression::make<Kind::Null>();
    case TokenType::Lambda: return parse_lambda_keyword();
    case TokenType::Cast: case TokenType::TryCast: case TokenType::SafeCast: return found(parse_cast_operand());
    case TokenType::Case:
      if (check_next(TokenType::Dot)) return std::nullopt;
      return found(parse_case_operand());
    case TokenType::Exists:
      if (features_.exists_as_name && !check_next(TokenType::LParen))
        return Expression::make<Kind::Identifier>(ident(take_text()));
      return found(parse_exists());
    case TokenType::Star: return found(parse_star_operand());
    case TokenType::String: return found(parse_string_operand());
    case TokenType::Number: return found(parse_number_literal(advance()));
    case TokenType::DollarString: case TokenType::TripleDoubleQuotedString: case TokenType::TripleSingleQuotedString:
    case TokenType::BitString: case TokenType::HexString: case TokenType::ByteString: case TokenType::NationalString:
    case TokenType::EscapeString: case TokenType::RawString:
      return found(parse_quoted_literal());
    case TokenType::HexNumber: return found(parse_hex_number());
    case TokenType::Time: case TokenType::Timestamp: case TokenType::DateTime: case TokenType::Date:
      return found(parse_keyword_typed_literal());
    case TokenType::Interval: {
      QL_TRY(interval, parse_interval(true));
      if (interval) return interval;
      return Expression::make<Kind::Identifier>(ident(take_text()));
    }
    case TokenType::Row:
      if (check_next(TokenType::LParen)) return found(parse_row_constructor());
      return std::nullopt;
    default: return std::nullopt;
  }
}

// ------------------------------------------------------------------ literals

// 'a', or adjacent strings 'a' 'b' joined by CONCAT.
Result<Expression> Parser::parse_string_operand() {
  const Token& s = advance();
  if (!string_continues()) return parse_postfix(string_lit(s.text.str()));
  Function f;
  f.name = "CONCAT";
  f.args.push_back(string_lit(s.text.str()));
  while (string_continues()) f.args.push_back(string_lit(take_text()));
  return parse_postfix(Expression::make<Kind::Function>(std::move(f)));
}

// Whether the current token is a string that continues the string before it.
bool Parser::string_continues() {
  if (!check(TokenType::String) || features_.adjacent_strings_apart) return false;
  if (!features_.adjacent_strings_across_lines || sql_.empty()) return true;
  // Only blanks and -- comments may stand between, and a line break among them; a block
  // comment ends the string.
  const std::string_view gap = source_gap_before(position_);
  bool line_break = false;
  for (std::size_t i = 0; i < gap.size(); ++i) {
    const char c = gap[i];
    if (c == '\n' || c == '\r') {
      line_break = true;
    } else if (c == '-' && i + 1 < gap.size() && gap[i + 1] == '-') {
      while (i + 1 < gap.size() && gap[i + 1] != '\n' && gap[i + 1] != '\r') ++i;
    } else if (c == '/' && i + 1 < gap.size() && gap[i + 1] == '*') {
      return false;
    }
  }
  return line_break;
}

// The string-like literal tokens other than plain strings.
Result<Expression> Parser::parse_quoted_literal() {
  const TokenType t = peek().token_type;
  // 0x41 is two characters longer than its digits, X'41' three: the spelling is kept apart
  // where the two read differently.
  const bool zero_x = features_.zero_x_hex_numbers && t == TokenType::HexString && all_hex(peek().text) &&
                      peek().span.end - peek().span.start == peek().text.size() + 2;
  std::string text = take_text();
  if (zero_x) return parse_postfix(Expression::make<Kind::Literal>(Literal(Literal::HexNumber{std::move(text)})));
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
  return parse_postfix(make_cast(number_lit(text.substr(0, dc)), parser::number_suffix_type(text.substr(dc + 2))));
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
  // The number is taken first: a text that is no 64-bit integer is reported after it.
  const std::string text = take_text();
  std::string_view digits = text;
  const bool minus = !digits.empty() && digits[0] == '-';
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  std::uint64_t value = 0;
  const std::uint64_t limit = minus ? std::uint64_t{INT64_MAX} + 1 : std::uint64_t{INT64_MAX};
  bool ok = !digits.empty();
  for (char c : digits) {
    const auto d = static_cast<std::uint64_t>(c - '0');
    if (c < '0' || c > '9' || value > (limit - d) / 10) {
      ok = false;
      break;
    }
    value = value * 10 + d;
  }
  if (!ok) return fail<Msg::invalid_number>(text);
  const std::int64_t v = minus ? static_cast<std::int64_t>(0 - value) : static_cast<std::int64_t>(value);
  if (negative && v == INT64_MIN) return fail<Msg::invalid_number>(text);
  return negative ? -v : v;
}

// ------------------------------------------------------------------ words

// A name, a call, or a keyword standing where an operand may.
Result<Expression> Parser::parse_word_operand() {
  const Token& cur = peek();
  const TokenType t = cur.token_type;
  const TokenType nt = peek_at(1) ? peek_at(1)->token_type : TokenType::Eof;
  // Only a word before < or { may be a typed constructor or a map literal.
  if ((nt == TokenType::Lt || nt == TokenType::LBrace) && (is_name_token(t) || can_be_alias())) {
    const std::string word = upper(cur.text);
    if ((word == "STRUCT" || word == "ARRAY" || word == "MAP") && nt == TokenType::Lt)
      return parse_typed_constructor(word);
    if (word == "MAP" && nt == TokenType::LBrace) return parse_map_literal();
  }
  if (t == TokenType::Var && eq_word(cur.text, "BINARY") && peek_at(1) && !parser::kBinaryWordEnd.contains(nt))
    return parse_binary_cast();
  if ((t == TokenType::Case || t == TokenType::Top) && nt == TokenType::Dot) return parse_keyword_as_dotted_name();
  if ((t == TokenType::RLike || t == TokenType::Insert ||
       (features_.set_operation_words_as_names && (t == TokenType::Except || t == TokenType::Intersect))) &&
      nt == TokenType::LParen)
    return parse_keyword_call();
  if (parser::kCurrentDateTimeTokens.contains(t)) return parse_current_value_function();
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
  // `IF (a) < b THEN x ENDIF` is the block form although IF( reads as a call: a parenthesis with
  // no comma at its top level is no argument list of IF.
  if (t == TokenType::If && nt == TokenType::LParen && !features_.if_statement_forms &&
      !failed_if_trials_.contains(position_) && !parenthesis_holds_comma(tokens(), position_ + 1)) {
    const std::size_t at = position_;
    skip();
    QL_TRY(condition, try_parse_or());
    const bool block = condition && check(TokenType::Then);
    set_position(at);
    if (block) {
      skip();
      QL_TRY(form, parse_if_statement());
      if (form) return std::move(*form);
      set_position(at);
    }
    failed_if_trials_.insert(at);
  }
  // IF( is a call where the dialect has the IF function or an expression holds it, else the IF
  // statement.
  const bool call = nt == TokenType::LParen &&
                    (features_.if_function_call ||
                     (position_ > 0 && parser::kExpressionLeads.contains(previous().token_type)));
  if (t == TokenType::If && (!n || (nt != TokenType::Dot && !call))) {
    const std::size_t at = position_;
    if (!failed_if_trials_.contains(at)) {
      skip();
      QL_TRY(form, parse_if_statement());
      if (form) return std::move(*form);
      set_position(at);
      failed_if_trials_.insert(at);
    }
  }
  if (t == TokenType::Next && check_word_at(1, "VALUE") && check_word_at(2, "FOR")) {
    skip();
    QL_TRY(next, parse_next_value_for());
    if (next) return std::move(*next);
  }
  if (features_.keyword_column_names) {
    QL_TRY(column, try_parse_keyword_column());
    if (column) return std::move(*column);
  }
  // NOT and AS are never names: a column named so would be written as the keyword (2 * NOT).
  if (t == TokenType::Not || t == TokenType::As) return fail<Msg::unexpected_token>(token_type_name(t));
  if (features_.keywords_as_names && is_non_reserved_keyword()) return parse_keyword_as_name();
  if (t == TokenType::Percent) return parse_marker();
  if (can_be_alias()) return parse_keyword_as_name();
  if (check_in(parser::kMarkerTokens)) return parse_marker();
  // Where XOR is an operator word, XOR(a, b, ...) is still the call that reads into the same node.
  if (t == TokenType::Xor && nt == TokenType::LParen) return parse_keyword_call();
  if (check_in(parser::kNameStartKeywords)) {
    if (nt == TokenType::Dot) return parse_keyword_as_dotted_name();
    if (t == TokenType::Next && nt == TokenType::LParen) return parse_keyword_function(false);
    if (nt == TokenType::LParen && t != TokenType::All) return parse_keyword_call();
  }
  if (can_start_name() && (!n || (nt != TokenType::Join && nt != TokenType::LParen))) {
    Token k = advance();
    return parse_postfix(column_expr(ident(std::move(k.text)), std::move(k.trailing_comments)));
  }
  return fail<Msg::unexpected_token>(token_type_name(t));
}

// ------------------------------------------------------------------ keyword operands

// EXISTS (query), or the two-argument EXISTS(array, lambda).
Result<Expression> Parser::parse_exists() {
  skip();
  QL_TRY_VOID(expect(TokenType::LParen));
  if (check_in(parser::kQueryStarts) || (check(TokenType::LParen) && check_in_at(1, parser::kQueryStarts))) {
    Exists e;
    QL_TRY_ASSIGN(e.this_, parse_statement_guarded());
    QL_TRY_VOID(expect(TokenType::RParen));
    return Expression::make<Kind::Exists>(std::move(e));
  }
  Function f;
  f.name = "EXISTS";
  QL_TRY(first, parse_expression());
  QL_TRY_VOID(expect(TokenType::Comma));
  QL_TRY(second, parse_expression());
  QL_TRY_VOID(expect(TokenType::RParen));
  f.args.push_back(std::move(first));
  f.args.push_back(std::move(second));
  return Expression::make<Kind::Function>(std::move(f));
}

// * with its modifiers, or *COLUMNS(...), which unpacks the columns it selects.
Result<Expression> Parser::parse_star_operand() {
  if (check_next_word("COLUMNS") && check_at(2, TokenType::LParen)) {
    skip(3);
    Columns c;
    if (match(TokenType::Star)) {
      c.this_ = Expression::make<Kind::Star>(Star{});
    } else {
      QL_TRY_ASSIGN(c.this_, parse_expression());
    }
    QL_TRY_VOID(expect(TokenType::RParen));
    BooleanLiteral unpack;
    unpack.value = true;
    c.unpack = Expression::make<Kind::Boolean>(std::move(unpack));
    return Expression::make<Kind::Columns>(std::move(c));
  }
  skip();
  return parse_star_modifiers(std::nullopt, {});
}

// The arguments of a keyword-named call up to its closing parenthesis, which is consumed.
Result<std::vector<Expression>> Parser::parse_keyword_call_arguments() {
  std::vector<Expression> args;
  if (!check(TokenType::RParen)) QL_TRY_ASSIGN(args, parse_expression_list());
  QL_TRY_VOID(expect(TokenType::RParen));
  return args;
}

// ROW(a, b, ...).
Result<Expression> Parser::parse_row_constructor() {
  skip(2);
  Function f;
  f.name = "ROW";
  QL_TRY_ASSIGN(f.args, parse_keyword_call_arguments());
  return parse_call_suffixes(Expression::make<Kind::Function>(std::move(f)));
}

// RLIKE(...), INSERT(...), NEXT(...) and, where they may be names, EXCEPT(...) and INTERSECT(...):
// calls named by a keyword as written.
Result<Expression> Parser::parse_keyword_function(bool with_suffixes) {
  Function f;
  f.name = take_text();
  skip();
  QL_TRY_ASSIGN(f.args, parse_keyword_call_arguments());
  Expression call = Expression::make<Kind::Function>(std::move(f));
  if (!with_suffixes) return call;
  return parse_call_suffixes(std::move(call));
}

// CURRENT_DATE, CURRENT_TIME, CURRENT_TIMESTAMP and CURRENT_DATETIME, with or without parentheses.
Result<Expression> Parser::parse_current_value_function() {
  const bool time = check(TokenType::CurrentTime);
  Function f;
  f.name = take_text();
  if (time && features_.current_time_is_localtime) {
    // The precision argument has no counterpart in LOCALTIME and is dropped.
    if (match(TokenType::LParen)) QL_TRY_VOID(parse_keyword_call_arguments());
    return parse_postfix(Expression::make<Kind::Localtime>(Localtime{}));
  }
  if (match(TokenType::LParen)) {
    QL_TRY_ASSIGN(f.args, parse_keyword_call_arguments());
  } else {
    f.no_parens = true;
    f.column_first = reads_column_first(f.name);
  }
  return parse_postfix(Expression::make<Kind::Function>(std::move(f)));
}

// EXCEPT, and FROM before a comma or a dot, as column names; and a reserved keyword that no operand
// follows. Nothing for any other token.
Result<std::optional<Expression>> Parser::try_parse_keyword_column() {
  const Token& cur = peek();
  const TokenType t = cur.token_type;
  if ((t == TokenType::Except && !check_next(TokenType::LParen)) ||
      (t == TokenType::From && (check_next(TokenType::Comma) || check_next(TokenType::Dot)))) {
    Identifier word = ident(take_text());
    if (!match(TokenType::Dot)) return std::optional<Expression>(column_expr(std::move(word)));
    Column c;
    QL_TRY(name, parse_identifier());
    c.name = ident(std::move(name));
    c.set_table(std::move(word));
    return std::optional<Expression>(Expression::make<Kind::Column>(std::move(c)));
  }
  // Only words: punctuation in operand position stays an error.
  const bool word = !cur.text.empty() && (std::isalpha(static_cast<unsigned char>(cur.text[0])) || cur.text[0] == '_');
  if (!word || parser::is_non_reserved_token_type(t) || can_be_alias()) return std::nullopt;
  if (check_in_at(1, parser::kOperandStartTokens)) return std::nullopt;
  return std::optional<Expression>(column_expr(ident(take_text())));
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
      if (!index) {
        // A cast operator binds to a bare ? as :: does in the one token ?::, wherever the ?
        // stands (IS ? :> T is how a cast of it is written back).
        if (check(TokenType::ColonGt) || check(TokenType::NColonGt))
          return parse_postfix(Expression::make<Kind::Placeholder>(Placeholder{}));
        return Expression::make<Kind::Placeholder>(Placeholder{});
      }
      return parse_postfix(parameter(PlaceholderStyle::Dollar, std::nullopt, index));
    }
    // ? and :: in one token: a cast of the placeholder.
    case TokenType::QDColon: {
      skip();
      QL_TRY(type, parse_cast_type());
      return make_cast(Expression::make<Kind::Placeholder>(Placeholder{}), std::move(type), true);
    }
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
  Parameter p;
  p.style = PlaceholderStyle::Colon;
  p.quoted = check(TokenType::QuotedIdentifier);
  p.name = take_text();
  return Expression::make<Kind::Parameter>(std::move(p));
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
  // A bare name of its own @ (@ @a) would be written against this one, as @@a.
  if (!p.quoted && !p.string_quoted && !peek().text.empty() && peek().text[0] == '@') return fail<Msg::expected_variable_name>();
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
    // ${1} is how a numbered $1 is written where the braces are the parameter form.
    if (!check_parameter_name(true) && !check(TokenType::Number)) return fail<Msg::expected_dollar_brace_name>();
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
  // The name is glued to the $: a name after a blank would be written glued, and $name$ opens a string.
  if (check_parameter_name(false) && peek().span.start == previous().span.end) return parameter(PlaceholderStyle::Dollar, take_text());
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

}  // namespace vernatic
