// Small rules over names that other rules call: optional identifiers and strings, dotted paths,
// parenthesised item lists, query parameters, identifier and USING lists, ON CLUSTER, star
// modifiers, the accessors after a value, and the ClickHouse join words.
#include <algorithm>
#include "sql/parser/internal.hpp"

namespace vernatic {

std::string trim_unicode(std::string_view s);

using namespace parser_detail;

namespace {

Expression identifier_node(std::string name, bool quoted) {
  return Expression::make<Kind::Identifier>(ident(std::move(name), quoted));
}

}  // namespace

// ------------------------------------------------------------------ identifiers and strings

// A name token or a string (a quoted name); keywords are not names here.
Result<std::optional<Expression>> Parser::try_parse_identifier() {
  if (at_end()) return std::nullopt;
  const TokenType t = peek().token_type;
  if (t == TokenType::Identifier || t == TokenType::Var) return std::optional<Expression>(identifier_node(take_text(), false));
  if (t == TokenType::QuotedIdentifier || t == TokenType::String)
    return std::optional<Expression>(identifier_node(take_text(), true));
  return std::nullopt;
}

std::optional<Identifier> Parser::try_parse_plain_identifier() {
  if (at_end() || !is_name_token(peek().token_type)) return std::nullopt;
  const bool quoted = check(TokenType::QuotedIdentifier);
  return ident(take_text(), quoted);
}

// A string standing for a quoted name; one pair of outer quotes left in its text is removed.
std::optional<Identifier> Parser::try_parse_string_as_identifier() {
  if (!check(TokenType::String)) return std::nullopt;
  std::string text = take_text();
  if (text.size() >= 2 && (text.front() == '\'' || text.front() == '"') && text.back() == text.front())
    text = text.substr(1, text.size() - 2);
  return ident(std::move(text), true);
}

Result<std::string> Parser::expect_string() {
  if (check(TokenType::String) || check(TokenType::DollarString)) return take_text();
  return fail<Msg::expected_string>(found_name());
}

// The text of a hint comment as one raw hint; an empty hint gives none.
std::vector<HintExpression> Parser::parse_hint_token() {
  std::vector<HintExpression> hints;
  std::string text = take_text();
  if (!text.empty()) hints.emplace_back(HintExpression::Raw{std::move(text)});
  return hints;
}

// ------------------------------------------------------------------ paths and parameter tokens

// $n or ? as a Parameter, a placeholder token as a Placeholder.
std::optional<Expression> Parser::parse_parameter_token() {
  if (check(TokenType::Parameter)) {
    Parameter p;
    p.name = take_text();
    p.style = PlaceholderStyle::Colon;
    return Expression::make<Kind::Parameter>(std::move(p));
  }
  if (match(TokenType::Placeholder)) return Expression::make<Kind::Placeholder>(Placeholder{});
  return std::nullopt;
}

std::optional<Expression> Parser::parse_path_part() {
  if (auto id = try_parse_identifier(); id && *id) return std::move(**id);
  if (auto p = parse_parameter_token()) return p;
  if (check_in(parser::kPathKeywords)) return identifier_node(take_text(), false);
  return std::nullopt;
}

// [[catalog.]schema.]name as a table; parts before the last three are dropped, and a dot after
// the last part is consumed.
std::optional<Expression> Parser::parse_dotted_path() {
  std::optional<Expression> first = parse_path_part();
  if (!first) return std::nullopt;
  std::vector<Identifier> parts;
  auto add = [&parts](Expression part) {
    if (auto* id = part.get_if<Kind::Identifier>()) {
      parts.push_back(std::move(*id));
    } else if (auto* p = part.get_if<Kind::Parameter>()) {
      // A bound name keeps its marker, so that it reads as one when written back.
      const std::string& n = p->name ? *p->name : std::string();
      parts.push_back(ident(n == "?" || n.empty() ? std::string("?") : "$" + n));
    } else {
      parts.push_back(ident("?"));
    }
  };
  add(std::move(*first));
  while (match(TokenType::Dot)) {
    std::optional<Expression> part = parse_path_part();
    if (!part) break;
    add(std::move(*part));
  }
  TableRef t;
  t.name = std::move(parts.back());
  if (parts.size() >= 2) t.schema = std::move(parts[parts.size() - 2]);
  if (parts.size() >= 3) t.catalog = std::move(parts[parts.size() - 3]);
  return Expression::make<Kind::Table>(std::move(t));
}

// ------------------------------------------------------------------ parenthesised item lists

// (item, ...) where each item may be an assignment; empty when no "(" stands here.
Result<std::vector<Expression>> Parser::parse_optional_paren_list() {
  std::vector<Expression> items;
  if (!match(TokenType::LParen)) return items;
  while (!check(TokenType::RParen)) {
    QL_TRY(item, parse_assignment());
    if (!item) break;
    items.push_back(std::move(*item));
    if (!match(TokenType::Comma)) break;
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  return items;
}

// An expression item that may be x := y (right-nested) or, where ? is the ternary operator,
// c ? a [: b]. A left operand that does not read gives nothing; the caller reports the failure.
Result<std::optional<Expression>> Parser::parse_assignment() {
  std::optional<Expression> left;
  if (auto r = parse_or()) left = std::move(r).value();
  if (match(TokenType::ColonEq)) {
    if (!left) return std::nullopt;
    QL_TRY(right, nested([this] { return parse_assignment(); }));
    if (right) left = binary<Kind::PropertyEQ>(std::move(*left), std::move(*right));
    while (match(TokenType::ColonEq)) {
      QL_TRY(more, nested([this] { return parse_assignment(); }));
      if (more) left = binary<Kind::PropertyEQ>(std::move(*left), std::move(*more));
    }
  }
  if (features_.ternary_operator && left && check(TokenType::Parameter)) {
    skip();
    if (check(TokenType::Colon)) return fail<Msg::expected_ternary_value>();
    QL_TRY(when_true, nested([this] { return parse_assignment(); }));
    if (!when_true) return fail<Msg::expected_ternary_value>();
    IfFunc f;
    f.condition = std::move(*left);
    f.true_value = std::move(*when_true);
    if (match(TokenType::Colon)) {
      QL_TRY(when_false, nested([this] { return parse_assignment(); }));
      f.false_value = std::move(when_false);
    }
    if (!f.false_value) f.false_value = Expression::make<Kind::Null>();
    return std::optional<Expression>(Expression::make<Kind::IfFunc>(std::move(f)));
  }
  return left;
}

// ------------------------------------------------------------------ query parameters

// {name:Type}: the type is kept as the text of its tokens. Nothing, with the position back on the
// brace, unless a name and a colon follow the brace.
Result<std::optional<Expression>> Parser::parse_clickhouse_query_parameter() {
  if (!features_.brace_query_parameters || !check(TokenType::LBrace)) return std::nullopt;
  const Token* name = peek_at(1);
  if (!name || !(is_name_token(name->token_type) || parser::can_be_alias(name, features_.join_keywords_as_aliases)) ||
      !check_at(2, TokenType::Colon))
    return std::nullopt;
  skip();
  Parameter p;
  p.name = take_text();
  p.style = PlaceholderStyle::Brace;
  skip();
  const std::size_t kind_start = position_;
  std::size_t parens = 0, brackets = 0;
  while (true) {
    if (at_end()) {
      set_position(tokens_.size() - 1);
      Error e = error_at<Msg::expected_query_parameter_close>();
      skip();
      return unexpected(std::move(e));
    }
    const TokenType t = peek().token_type;
    if (t == TokenType::RBrace && parens == 0 && brackets == 0) {
      if (position_ == kind_start) return fail<Msg::expected_query_parameter_close>();
      break;
    }
    if ((t == TokenType::RParen && parens == 0) || (t == TokenType::RBracket && brackets == 0))
      return fail<Msg::expected_query_parameter_close>();
    if (t == TokenType::LParen) ++parens;
    else if (t == TokenType::RParen) --parens;
    else if (t == TokenType::LBracket) ++brackets;
    else if (t == TokenType::RBracket) --brackets;
    skip();
  }
  const std::size_t kind_end = position_;
  skip();
  std::string kind = trim_unicode(join_tokens(kind_start, kind_end));
  if (kind.empty()) return fail<Msg::expected_query_parameter_kind>();
  p.expression = std::move(kind);
  return std::optional<Expression>(Expression::make<Kind::Parameter>(std::move(p)));
}

// A query parameter read where a name stands: its text, with one blank after the colon.
Result<std::optional<std::string>> Parser::try_parse_query_parameter_name() {
  QL_TRY(param, parse_clickhouse_query_parameter());
  if (!param) return std::nullopt;
  const auto& p = param->get<Kind::Parameter>();
  return std::optional<std::string>("{" + p.name.value_or("") + ": " + p.expression.value_or("") + "}");
}

// ------------------------------------------------------------------ identifier lists

// One part of a listed name: a name token, a word that may be an alias, or a query parameter.
Result<std::string> Parser::parse_list_name_part() {
  if (!at_end() && (is_name_token(peek().token_type) || can_be_alias())) return take_text();
  QL_TRY(param, try_parse_query_parameter_name());
  if (param) return std::move(*param);
  return fail<Msg::expected_identifier>(found_name());
}

// a, b, ... (the parentheses are the caller's); items may be dotted names where the dialect has
// nested columns, and a comma before ")" ends the list there.
Result<std::vector<Identifier>> Parser::parse_identifier_list() {
  std::vector<Identifier> items;
  while (true) {
    const bool quoted = check(TokenType::QuotedIdentifier);
    QL_TRY(name, parse_list_name_part());
    while (features_.dotted_identifier_list_items && match(TokenType::Dot)) {
      QL_TRY(part, parse_identifier_or_placeholder());
      name += "." + part.name;
    }
    Identifier id = ident(std::move(name), quoted);
    id.set_trailing_comments(previous_trailing_comments());
    items.push_back(std::move(id));
    if (!match(TokenType::Comma)) break;
    if (features_.dotted_identifier_list_items && check(TokenType::RParen)) break;
  }
  return items;
}

// The columns of a join's USING: a qualified column names its last part; the ClickHouse forms *
// and a AS b are read too.
Result<std::vector<Identifier>> Parser::parse_using_column_list() {
  std::vector<Identifier> items;
  do {
    if (features_.dotted_identifier_list_items && match(TokenType::Star)) {
      items.push_back(ident("*"));
      continue;
    }
    bool quoted = check(TokenType::QuotedIdentifier);
    QL_TRY(name, parse_list_name_part());
    while (match(TokenType::Dot)) {
      quoted = check(TokenType::QuotedIdentifier);
      QL_TRY_ASSIGN(name, parse_list_name_part());
    }
    if (features_.dotted_identifier_list_items && match(TokenType::As)) {
      quoted = check(TokenType::QuotedIdentifier);
      QL_TRY_ASSIGN(name, parse_list_name_part());
    }
    Identifier id = ident(std::move(name), quoted);
    id.set_trailing_comments(previous_trailing_comments());
    items.push_back(std::move(id));
  } while (match(TokenType::Comma));
  return items;
}

Result<std::optional<OnCluster>> Parser::parse_on_cluster() {
  if (!features_.on_cluster_clause || !check_seq({TokenType::On, TokenType::Cluster})) return std::nullopt;
  skip(2);
  OnCluster c;
  if (check(TokenType::String)) {
    QL_TRY(text, expect_string());
    c.this_ = string_lit(std::move(text));
  } else if (auto id = try_parse_identifier(); id && *id) {
    c.this_ = std::move(**id);
  } else if (!at_end() && can_be_alias()) {
    c.this_ = identifier_node(take_text(), false);
  } else {
    return fail<Msg::expected_cluster_name>();
  }
  return std::optional<OnCluster>(std::move(c));
}

// ------------------------------------------------------------------ star modifiers

// One name of an EXCEPT list: a string's content, a word that may be an alias, or an identifier.
Result<std::string> Parser::parse_star_except_part(bool string_ok) {
  if (string_ok && check(TokenType::String)) return take_text();
  if (!at_end() && can_be_alias()) return take_text();
  return expect_identifier();
}

// EXCEPT / EXCLUDE, REPLACE and RENAME after a star, each at most once and in that order.
Result<Expression> Parser::parse_star_modifiers(std::optional<Identifier> table, std::vector<std::string> comments) {
  Star s;
  s.table = std::move(table);
  s.trailing_comments = std::move(comments);
  return parse_path_star(std::move(s));
}

Result<Expression> Parser::parse_path_star(Star s) {
  if (match(TokenType::Except) || match(TokenType::Exclude)) {
    match_word("STRICT");
    QL_TRY_ASSIGN(s.except, parse_star_except_list());
  }
  if (match(TokenType::Replace)) {
    match_word("STRICT");
    QL_TRY_ASSIGN(s.replace, parse_star_replace_list());
  }
  if (match(TokenType::Rename)) QL_TRY_ASSIGN(s.rename, parse_star_rename_list());
  return Expression::make<Kind::Star>(std::move(s));
}

Result<std::vector<Identifier>> Parser::parse_star_except_list() {
  std::vector<Identifier> items;
  if (match(TokenType::LParen)) {
    do {
      QL_TRY(name, parse_star_except_part(true));
      if (match(TokenType::Dot)) {
        QL_TRY(second, parse_star_except_part(false));
        name += "." + second;
      }
      items.push_back(ident(std::move(name)));
    } while (match(TokenType::Comma));
    QL_TRY_VOID(expect(TokenType::RParen));
    return items;
  }
  QL_TRY(first, parse_star_except_part(true));
  items.push_back(ident(std::move(first)));
  while (features_.unparenthesised_star_modifiers && check(TokenType::Comma) &&
         (check_at(1, TokenType::String) || (peek_at(1) && is_name_token(peek_at(1)->token_type)))) {
    skip();
    QL_TRY(next, parse_star_except_part(true));
    items.push_back(ident(std::move(next)));
  }
  return items;
}

Result<std::vector<Alias>> Parser::parse_star_replace_list() {
  const bool paren = match(TokenType::LParen);
  if (!paren && !features_.unparenthesised_star_modifiers) return fail<Msg::expected_lparen_after_replace>();
  std::vector<Alias> items;
  do {
    Alias a;
    QL_TRY_ASSIGN(a.this_, parse_expression());
    QL_TRY_VOID(expect(TokenType::As));
    QL_TRY(name, parse_identifier());
    a.alias = ident(std::move(name));
    items.push_back(std::move(a));
  } while (paren && match(TokenType::Comma));
  if (paren) QL_TRY_VOID(expect(TokenType::RParen));
  return items;
}

Result<std::vector<std::pair<Identifier, Identifier>>> Parser::parse_star_rename_list() {
  const bool paren = match(TokenType::LParen);
  std::vector<std::pair<Identifier, Identifier>> pairs;
  do {
    QL_TRY(old_name, expect_identifier());
    QL_TRY_VOID(expect(TokenType::As));
    QL_TRY(new_name, expect_identifier());
    pairs.emplace_back(ident(std::move(old_name)), ident(std::move(new_name)));
  } while (paren && match(TokenType::Comma));
  if (paren) QL_TRY_VOID(expect(TokenType::RParen));
  return pairs;
}

// ------------------------------------------------------------------ accessors after a value

namespace parser {

std::vector<Identifier> name_path(const Expression& e) {
  // Walked down without recursion: a chain of fields is as long as the input makes it.
  std::vector<Identifier> path;
  const Expression* at = &e;
  while (const auto* d = at->get_if<Kind::Dot>()) {
    path.push_back(d->field);
    at = &d->this_;
  }
  const auto* c = at->get_if<Kind::Column>();
  if (!c) return {};
  path.push_back(c->name);
  if (c->table()) path.push_back(*c->table());
  std::reverse(path.begin(), path.end());
  return path;
}

bool qualify_star(const Expression& qualifier, Star& star) {
  std::vector<Identifier> path = name_path(qualifier);
  if (path.empty()) return false;
  if (path.size() == 1) {
    star.table = std::move(path[0]);
    return true;
  }
  std::string text;
  for (const Identifier& part : path) {
    if (!text.empty()) text += '.';
    text += part.name;
  }
  star.table = ident(std::move(text));
  star.path = std::move(path);
  return true;
}

}  // namespace parser

// [index], .field chains ending maybe in .*, !attribute, ::type and (FORMAT '...') after a value
// another rule has read; without a value the accessor tokens are consumed and nothing is built.
Result<std::optional<Expression>> Parser::parse_postfix_accessors(std::optional<Expression> operand) {
  if (operand && match(TokenType::LBracket)) {
    auto index = parse_or();
    match(TokenType::RBracket);
    // A subscript whose index does not read is dropped; the value stays as it was.
    if (index) {
      Subscript s;
      s.this_ = std::move(*operand);
      s.index = std::move(index).value();
      operand = Expression::make<Kind::Subscript>(std::move(s));
    }
  }
  QL_TRY_VOID(parse_field_accessors(operand));
  if (match(TokenType::Exclamation) && operand) {
    ModelAttribute m;
    m.this_ = std::move(*operand);
    QL_TRY_ASSIGN(m.expression, parse_unary());
    operand = Expression::make<Kind::ModelAttribute>(std::move(m));
  }
  if (check(TokenType::DColon)) {
    if (operand) {
      QL_TRY_ASSIGN(operand, parse_double_colon_casts(std::move(*operand)));
    } else {
      while (match(TokenType::DColon)) {
        QL_TRY(type, parse_cast_type());
        (void)type;
      }
    }
  }
  if (features_.format_phrase && check_seq({TokenType::LParen, TokenType::Format})) {
    skip(2);
    QL_TRY(format, expect_string());
    QL_TRY_VOID(expect(TokenType::RParen));
    if (operand) {
      FormatPhrase f;
      f.this_ = std::move(*operand);
      f.format = std::move(format);
      operand = Expression::make<Kind::FormatPhrase>(std::move(f));
    }
  }
  return operand;
}

// .a.b and a closing .* of the accessor rule.
Result<void> Parser::parse_field_accessors(std::optional<Expression>& operand) {
  while (match(TokenType::Dot)) {
    if (!operand || at_end()) return {};
    if (match(TokenType::Star)) {
      Star qualified;
      if (!parser::qualify_star(*operand, qualified)) {
        operand = dot(std::move(*operand), ident("*"));
        return {};
      }
      QL_TRY_ASSIGN(*operand, parse_path_star(std::move(qualified)));
      return {};
    }
    const TokenType t = peek().token_type;
    if (!(is_name_token(t) || is_non_reserved_keyword() || (features_.numeric_member_access && t == TokenType::Number)))
      return {};
    const bool quoted = t == TokenType::QuotedIdentifier;
    operand = dot(std::move(*operand), ident(take_text(), quoted));
  }
  return {};
}

// ------------------------------------------------------------------ ClickHouse join words

// [GLOBAL] [strictness] [side] [strictness] JOIN, ARRAY JOIN and PASTE JOIN; nothing (the caller
// restores the position) for any other run of words, which the general join words then read.
std::optional<Parser::JoinPrefix> Parser::parse_clickhouse_join_prefix() {
  const bool global = match_identifier_word("GLOBAL");
  std::optional<std::string> strictness;
  auto take_strictness = [&]() -> bool {
    if (!check_in(parser::kClickHouseJoinStrictness)) return true;
    if (strictness) return false;
    strictness = upper(take_text());
    return true;
  };
  if (!take_strictness()) return std::nullopt;
  JoinPrefix p;
  bool left = false;
  if (check(TokenType::Left) || check(TokenType::Right)) {
    left = check(TokenType::Left);
    p.kind = left ? JoinKind::Left : JoinKind::Right;
    skip();
    p.use_outer_keyword = match(TokenType::Outer);
    p.use_inner_keyword = match(TokenType::Inner);
  } else if (match(TokenType::Full)) {
    p.kind = JoinKind::Full;
    p.use_outer_keyword = match(TokenType::Outer);
  } else if (match(TokenType::Inner)) {
    p.use_inner_keyword = true;
  }
  if (!take_strictness()) return std::nullopt;
  if (check(TokenType::Join)) {
    std::string hint;
    if (global) hint = "GLOBAL";
    if (strictness) hint += (hint.empty() ? "" : " ") + *strictness;
    if (!hint.empty()) p.join_hint = std::move(hint);
    return p;
  }
  const bool array = check_identifier_word("ARRAY");
  if ((array || check_identifier_word("PASTE")) && check_next(TokenType::Join)) {
    skip();
    JoinPrefix plain;
    plain.kind = !array ? JoinKind::Paste : left ? JoinKind::LeftArray : JoinKind::Array;
    return plain;
  }
  return std::nullopt;
}

}  // namespace vernatic
