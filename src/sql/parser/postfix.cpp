// The postfix operators after an operand: casts written as operators, member access, brackets,
// COLLATE, the JSON arrows and keys, colon JSON paths and the outer-join marker.
#include "sql/parser/internal.hpp"
#include "sql/tokens/tokenizer.hpp"

namespace vernatic {

using namespace parser_detail;
using parser::eq_word;

namespace {

std::string_view json_operator_text(TokenType op) {
  switch (op) {
    case TokenType::DColonDollar: return "::$";
    case TokenType::DColonPercent: return "::%";
    case TokenType::DColonQMark: return "::?";
    default: return "::";
  }
}

Expression cast_node(Expression operand, DataType to, bool try_cast, bool double_colon) {
  Cast c;
  c.this_ = std::move(operand);
  c.to = std::move(to);
  c.double_colon_syntax = double_colon;
  if (try_cast) return Expression::make<Kind::TryCast>(std::move(c));
  return Expression::make<Kind::Cast>(std::move(c));
}

Expression json_extract(Expression operand, std::string path) {
  JSONExtract j;
  j.this_ = std::move(operand);
  j.expression = string_lit(std::move(path));
  BooleanLiteral yes;
  yes.value = true;
  j.variant_extract = Expression::make<Kind::Boolean>(std::move(yes));
  return Expression::make<Kind::JSONExtract>(std::move(j));
}

Expression subscript(Expression operand, Expression index) {
  Subscript s;
  s.this_ = std::move(operand);
  s.index = std::move(index);
  return Expression::make<Kind::Subscript>(std::move(s));
}

// ["text"] with backslashes before the double quotes and backslashes inside, or the text unchanged.
std::string bracket_key(std::string_view text, bool escape) {
  std::string out = "[\"";
  for (char c : text) {
    if (escape && (c == '"' || c == '\\')) out += '\\';
    out += c;
  }
  return out + "\"]";
}

// A key that can stand in the dotted path text as it is: one holding a dot, a bracket, a quote,
// a backslash or a blank would read back as other keys, so it goes in brackets.
bool key_stands_bare(std::string_view key) {
  return !key.empty() && key.find_first_of(" .[]\"'\\") == std::string_view::npos;
}

// The name of a bare identifier or of a column without table, for the constructors ARRAY[...],
// LIST[...] and map[...].
const Identifier* bare_name(const Expression& e, bool any_table) {
  if (const auto* id = e.get_if<Kind::Identifier>()) return id;
  if (const auto* c = e.get_if<Kind::Column>(); c && (any_table || !c->table())) return &c->name;
  return nullptr;
}

}  // namespace

namespace parser {

bool survives_trial(const Error& e) {
  const auto* pos = e.positional();
  if (!pos) return true;
  return pos->message.ends_with(" is not supported yet") ||
         pos->message == format_parser_message(ParserMessage::nesting_too_deep,
                                               {std::to_string(Parser::kMaxExpressionDepth)});
}

}  // namespace parser

// ------------------------------------------------------------------ the postfix loop

Result<Expression> Parser::parse_postfix(Expression operand) {
  while (true) {
    if (features_.empty_brackets_json_cast && check_seq({TokenType::LBracket, TokenType::RBracket})) {
      QL_TRY_ASSIGN(operand, parse_empty_brackets_cast(std::move(operand)));
      continue;
    }
    if (at_end()) return operand;
    switch (peek().token_type) {
      case TokenType::LBracket:
        skip();
        QL_TRY_ASSIGN(operand, parse_bracket_suffix(std::move(operand)));
        continue;
      case TokenType::Dot:
        // A number has no members: `1 .x`, written `1.x`, would read back as the number `1.`.
        if (const Literal* l = operand.get_if<Kind::Literal>(); l && l->get_if<Literal::Number>()) return operand;
        QL_TRY_ASSIGN(operand, parse_member_access(std::move(operand)));
        continue;
      case TokenType::DotColon:
        if (const Literal* l = operand.get_if<Kind::Literal>(); l && l->get_if<Literal::Number>()) return operand;
        QL_TRY_ASSIGN(operand, parse_json_subcolumn_cast(std::move(operand)));
        continue;
      case TokenType::DColon: case TokenType::DColonDollar: case TokenType::DColonPercent: case TokenType::DColonQMark:
        if (features_.double_colon_json_path) {
          QL_TRY_ASSIGN(operand, parse_json_path_operator(std::move(operand)));
          continue;
        }
        [[fallthrough]];
      case TokenType::ColonGt: case TokenType::NColonGt: case TokenType::QDColon: {
        const TokenType op = advance().token_type;
        QL_TRY(type, parse_cast_type());
        const bool try_cast = op == TokenType::NColonGt || op == TokenType::QDColon;
        const bool double_colon = op != TokenType::ColonGt && op != TokenType::NColonGt;
        operand = try_cast || op == TokenType::ColonGt
                      ? cast_node(std::move(operand), std::move(type), try_cast, double_colon)
                      : typed_interval_literal(std::move(operand), std::move(type), double_colon);
        continue;
      }
      case TokenType::Collate: QL_TRY_ASSIGN(operand, parse_collation(std::move(operand))); continue;
      case TokenType::Arrow:
        // Where -> only starts lambdas, the caller reads the body.
        if (features_.arrow_is_lambda) return operand;
        [[fallthrough]];
      case TokenType::DArrow: case TokenType::HashArrow: case TokenType::DHashArrow:
        QL_TRY_ASSIGN(operand, parse_json_arrow(std::move(operand)));
        continue;
      case TokenType::LParen:
        // The outer-join marker ends the loop: nothing more is read after (+).
        if (operand.is(Kind::Column) && match_seq({TokenType::LParen, TokenType::Plus, TokenType::RParen}))
          operand.get<Kind::Column>().set_join_mark(true);
        return operand;
      default: return operand;
    }
  }
}

// x::type::type ... at the unary level, after operands that take no postfix operators.
Result<Expression> Parser::parse_double_colon_casts(Expression operand) {
  while (match(TokenType::DColon)) {
    QL_TRY(type, parse_cast_type());
    operand = typed_interval_literal(std::move(operand), std::move(type), true);
  }
  return operand;
}

// x .: type, the cast of a typed JSON sub-column; where the type may be written as a quoted
// name, its text is read as a type of its own.
Result<Expression> Parser::parse_json_subcolumn_cast(Expression operand) {
  skip();
  JSONCast jc;
  jc.this_ = std::move(operand);
  if (features_.quoted_subcolumn_types && check(TokenType::QuotedIdentifier)) {
    const std::string text = take_text();
    // Read as the dialect reads the bare text the writer leaves, where a comment would swallow or
    // drop the rest of the type.
    QL_TRY(tokens, Tokenizer::tokenize(own_tokenizer_config(), text));
    for (const Token& t : tokens)
      if (!t.leading_comments.empty() || !t.trailing_comments.empty()) return fail<Msg::unexpected_statement_token>();
    if (tokens.empty() && text.find_first_not_of(" \t\r\n") != std::string::npos)
      return fail<Msg::unexpected_statement_token>();
    if (tokens.empty()) {
      jc.to = DataType(DataType::Custom{text});
    } else {
      TokenList saved = std::exchange(tokens_, TokenList(std::move(tokens)));
      // The type's own tokens are all there is to read meanwhile.
      auto saved_stream = std::move(stream_);
      const std::size_t saved_end = end_;
      reset_token_window();
      const std::string_view saved_sql = std::exchange(sql_, text);
      const std::size_t at = std::exchange(position_, 0);
      // The recorded IF trials are positions in the outer list.
      auto saved_trials = std::exchange(failed_if_trials_, {});
      auto type = parse_data_type();
      // The whole text is the type: what a partial read left would be lost (A b as A).
      const bool whole = at_end();
      tokens_ = std::move(saved);
      stream_ = std::move(saved_stream);
      end_ = saved_end;
      reset_token_window();
      sql_ = saved_sql;
      position_ = at;
      failed_if_trials_ = std::move(saved_trials);
      if (!type) return unexpected(std::move(type).error());
      if (!whole) return fail<Msg::unexpected_statement_token>();
      jc.to = std::move(type).value();
    }
  } else {
    QL_TRY_ASSIGN(jc.to, parse_data_type());
  }
  return Expression::make<Kind::JSONCast>(std::move(jc));
}

// j::key, j::$key, j::%key and j::?key where :: extracts from JSON.
Result<Expression> Parser::parse_json_extractions(Expression operand) {
  while (check_in(parser::kJsonExtractOperators)) {
    const TokenType op = advance().token_type;
    const bool key = check(TokenType::Identifier) || check(TokenType::Var) || (op == TokenType::DColon && check(TokenType::Number));
    if (!key) return fail<Msg::expected_json_key>(json_operator_text(op));
    std::string text = take_text();
    if (op == TokenType::DColonQMark) text = "?" + text;
    Function f;
    f.name = op == TokenType::DColonDollar    ? "JSON_EXTRACT_STRING"
             : op == TokenType::DColonPercent ? "JSON_EXTRACT_DOUBLE"
                                              : "JSON_EXTRACT_JSON";
    f.args.push_back(std::move(operand));
    f.args.push_back(string_lit(std::move(text)));
    operand = Expression::make<Kind::Function>(std::move(f));
  }
  return operand;
}

// One j::key step in a postfix chain.
Result<Expression> Parser::parse_json_path_operator(Expression operand) {
  const TokenType op = advance().token_type;
  const bool key = check(TokenType::Number) || check(TokenType::Identifier) || check(TokenType::Var) ||
                   (op == TokenType::DColon && check(TokenType::QuotedIdentifier));
  if (!key) return fail<Msg::expected_json_path_key>(json_operator_text(op));
  Function f;
  f.name = op == TokenType::DColon          ? "JSON_EXTRACT_JSON"
           : op == TokenType::DColonDollar  ? "JSON_EXTRACT_STRING"
           : op == TokenType::DColonPercent ? "JSON_EXTRACT_DOUBLE"
                                            : "__SS_JSON_PATH_QMARK__";
  f.args.push_back(std::move(operand));
  f.args.push_back(string_lit(take_text()));
  return Expression::make<Kind::Function>(std::move(f));
}

// x COLLATE name | 'name' | "name".
Result<Expression> Parser::parse_collation(Expression operand) {
  skip();
  CollationExpr c;
  if (check(TokenType::String)) {
    c.collation = take_text();
    c.quoted = true;
  } else if (check(TokenType::QuotedIdentifier)) {
    c.collation = take_text();
    c.double_quoted = true;
  } else {
    QL_TRY_ASSIGN(c.collation, parse_identifier());
  }
  c.this_ = std::move(operand);
  return Expression::make<Kind::Collation>(std::move(c));
}

// x[] reads as a cast to Array(Json); each further [] adds one Array level.
Result<Expression> Parser::parse_empty_brackets_cast(Expression operand) {
  skip(2);
  std::size_t levels = 0;
  QL_TRY_VOID(count_type_level(levels));
  DataType type(DataType::Json{});
  while (match_seq({TokenType::LBracket, TokenType::RBracket})) {
    QL_TRY_VOID(count_type_level(levels));
    type = DataType(DataType::Array{Box<DataType>(std::move(type)), std::nullopt});
  }
  JSONCast jc;
  jc.this_ = std::move(operand);
  jc.to = DataType(DataType::Array{Box<DataType>(std::move(type)), std::nullopt});
  return Expression::make<Kind::JSONCast>(std::move(jc));
}

// ------------------------------------------------------------------ member access

// After an operand: .name, .name(args), .1, .* and, where the dialect has them, .-1, .^name
// and .:name.
Result<Expression> Parser::parse_member_access(Expression operand) {
  skip();
  if (at_end()) return fail<Msg::expected_field_name>();
  const TokenType t = peek().token_type;
  if (t == TokenType::Star) {
    skip();
    return parse_qualified_star(std::move(operand));
  }
  if (is_name_token(t) || is_non_reserved_keyword()) {
    const bool quoted = t == TokenType::QuotedIdentifier;
    std::string name = take_text();
    if (quoted || !match(TokenType::LParen)) return dot(std::move(operand), ident(std::move(name), quoted));
    MethodCall m;
    m.this_ = std::move(operand);
    m.method = ident(std::move(name));
    if (!check(TokenType::RParen)) QL_TRY_ASSIGN(m.args, parse_expression_list());
    QL_TRY_VOID(expect(TokenType::RParen));
    return Expression::make<Kind::MethodCall>(std::move(m));
  }
  if (t == TokenType::Number) return dot(std::move(operand), ident(take_text()));
  if (features_.extended_dot_access) {
    if (t == TokenType::Dash && check_next(TokenType::Number)) {
      skip();
      return dot(std::move(operand), ident("-" + take_text()));
    }
    if (t == TokenType::Colon || t == TokenType::Caret) {
      std::string field = take_text();
      if (check(TokenType::Identifier) || check(TokenType::Var) || is_non_reserved_keyword()) field += take_text();
      return dot(std::move(operand), ident(std::move(field)));
    }
  }
  return fail<Msg::expected_field_name>();
}

// x.* after a column or a dotted name: a star qualified by it, with its modifiers. After any
// other value the star is a field access, so that the value is kept.
Result<Expression> Parser::parse_qualified_star(Expression operand) {
  Star qualified;
  if (!parser::qualify_star(operand, qualified)) return dot(std::move(operand), ident("*"));
  QL_TRY(star, parse_path_star(std::move(qualified)));
  if (!features_.apply_transformers) return star;
  return parse_star_transformers(std::move(star));
}

// APPLY f, EXCEPT (...) and REPLACE (...) after a qualified star. EXCEPT and REPLACE are read
// and not kept.
Result<Expression> Parser::parse_star_transformers(Expression star) {
  while (!at_end()) {
    if (match(TokenType::Apply)) {
      const bool paren = match(TokenType::LParen);
      Apply a;
      QL_TRY_ASSIGN(a.expression, parse_expression());
      if (paren) QL_TRY_VOID(expect(TokenType::RParen));
      a.this_ = std::move(star);
      star = Expression::make<Kind::Apply>(std::move(a));
      continue;
    }
    const bool replace = check(TokenType::Replace);
    if (!replace && !check(TokenType::Except) && !check(TokenType::Exclude)) break;
    skip();
    match_identifier_word("strict");
    if (match(TokenType::LParen)) {
      while (!match(TokenType::RParen)) {
        QL_TRY_VOID(parse_transformer_item(replace));
        if (!match(TokenType::Comma)) {
          QL_TRY_VOID(expect(TokenType::RParen));
          break;
        }
      }
    } else if (!at_end() && (is_name_token(peek().token_type) || can_be_alias())) {
      QL_TRY_VOID(parse_transformer_item(replace));
    }
  }
  return star;
}

// One item of a star transformer's list, read and dropped.
Result<void> Parser::parse_transformer_item(bool replace) {
  QL_TRY_VOID(parse_expression());
  if (replace && match(TokenType::As) && !at_end() && (is_name_token(peek().token_type) || can_be_alias())) skip();
  return {};
}

// ------------------------------------------------------------------ brackets after an operand

// After x[: ARRAY[...] and LIST[...], map[...], subscripts and slices.
Result<Expression> Parser::parse_bracket_suffix(Expression operand) {
  if (const Identifier* name = bare_name(operand, false)) {
    const std::string word = upper(name->name);
    if (word == "ARRAY" || word == "LIST") {
      ArrayConstructor a;
      a.use_list_keyword = word == "LIST";
      if (!match(TokenType::RBracket)) {
        QL_TRY_ASSIGN(a.expressions, parse_expression_list());
        QL_TRY_VOID(expect(TokenType::RBracket));
      }
      return Expression::make<Kind::ArrayFunc>(std::move(a));
    }
  }
  if (const Identifier* name = bare_name(operand, true); name && features_.map_bracket_constructor && eq_word(name->name, "map"))
    return parse_map_brackets();
  std::optional<Expression> start, end, step;
  bool colon = false;
  const bool outer_slice = std::exchange(colon_is_slice_, true);
  struct Restore {
    bool& flag;
    bool value;
    ~Restore() { flag = value; }
  } restore{colon_is_slice_, outer_slice};
  if (match(TokenType::DColon)) {
    // x[::2]: the two colons of a slice with neither bound arrive as one token.
    colon = true;
    QL_TRY_ASSIGN(step, parse_slice_bound());
  } else {
    if (!check(TokenType::Colon)) QL_TRY_ASSIGN(start, parse_slice_bound());
    colon = match(TokenType::Colon);
    if (colon) {
      QL_TRY_ASSIGN(end, parse_slice_bound());
      if (match(TokenType::Colon)) QL_TRY_ASSIGN(step, parse_slice_bound());
    }
  }
  QL_TRY_VOID(expect(TokenType::RBracket));
  if (!colon) return subscript(std::move(operand), start ? std::move(*start) : Expression::make<Kind::Null>());
  if (step) {
    Slice s;
    s.this_ = std::move(start);
    s.expression = std::move(end);
    s.step = std::move(step);
    return subscript(std::move(operand), Expression::make<Kind::Slice>(std::move(s)));
  }
  ArraySlice a;
  a.this_ = std::move(operand);
  a.start = std::move(start);
  a.end = std::move(end);
  return Expression::make<Kind::ArraySlice>(std::move(a));
}

// map[keys, values], or where entries are written key => value, MAP['a' => 1, ...].
Result<Expression> Parser::parse_map_brackets() {
  if (!features_.map_arrow_entries) {
    Function f;
    f.name = "MAP";
    f.use_bracket_syntax = true;
    QL_TRY(keys, parse_expression());
    QL_TRY_VOID(expect(TokenType::Comma));
    QL_TRY(values, parse_expression());
    QL_TRY_VOID(expect(TokenType::RBracket));
    f.args.push_back(std::move(keys));
    f.args.push_back(std::move(values));
    return Expression::make<Kind::Function>(std::move(f));
  }
  Struct entries;
  if (!match(TokenType::RBracket)) {
    do {
      QL_TRY(key, parse_expression());
      QL_TRY_VOID(expect(TokenType::FArrow));
      QL_TRY(value, parse_expression());
      entries.fields.emplace_back(std::nullopt, binary<Kind::PropertyEQ>(std::move(key), std::move(value)));
    } while (match(TokenType::Comma));
    QL_TRY_VOID(expect(TokenType::RBracket));
  }
  ToMap m;
  m.this_ = Expression::make<Kind::Struct>(std::move(entries));
  return Expression::make<Kind::ToMap>(std::move(m));
}

// One bound of a slice: none before ] or :, -1 for a bare - before :, else an operand. A bound
// that does not parse is none and the ] that must follow reports where the parser stands.
Result<std::optional<Expression>> Parser::parse_slice_bound() {
  if (at_end() || check(TokenType::RBracket) || check(TokenType::Colon)) return std::nullopt;
  if (check(TokenType::Dash) && check_next(TokenType::Colon)) {
    skip();
    return std::optional<Expression>(unary<Kind::Neg>(number_lit("1")));
  }
  // A bound that does not read leaves its tokens for what follows: x[1:[5:4] lost its [5.
  Backtrack mark(*this);
  auto bound = parse_or();
  if (bound) {
    mark.commit();
    return std::optional<Expression>(std::move(bound).value());
  }
  if (parser::survives_trial(bound.error())) return unexpected(std::move(bound).error());
  return std::nullopt;
}

// ------------------------------------------------------------------ JSON arrows

Result<Expression> Parser::parse_json_arrow(Expression operand) {
  const TokenType op = advance().token_type;
  QL_TRY(path, parse_json_path_segments());
  const bool scalar = op == TokenType::DArrow || op == TokenType::DHashArrow;
  const bool hash = op == TokenType::HashArrow || op == TokenType::DHashArrow;
  return json_arrow(scalar, hash, std::move(operand), std::move(path));
}

// The right operand of a JSON arrow: a key or index, -n, [path, ...], (expression) or a column.
Result<Expression> Parser::parse_json_path_segments() {
  if (check_seq({TokenType::Dash, TokenType::Number})) {
    skip();
    return unary<Kind::Neg>(number_lit(take_text()));
  }
  if (match(TokenType::LParen)) {
    Paren p;
    QL_TRY_ASSIGN(p.this_, parse_expression());
    QL_TRY_VOID(expect(TokenType::RParen));
    return Expression::make<Kind::Paren>(std::move(p));
  }
  if (match(TokenType::LBracket)) {
    ArrayConstructor a;
    a.bracket_notation = true;
    if (!match(TokenType::RBracket)) {
      QL_TRY(first, parse_expression());
      a.expressions.push_back(std::move(first));
      while (match(TokenType::Comma) && !check(TokenType::RBracket)) {
        QL_TRY(item, parse_expression());
        a.expressions.push_back(std::move(item));
      }
      QL_TRY_VOID(expect(TokenType::RBracket));
    }
    return Expression::make<Kind::ArrayFunc>(std::move(a));
  }
  // ARRAY[...] is the array the writer spells for a bracketed path, not a column named ARRAY.
  if (!check(TokenType::QuotedIdentifier) && check_word("ARRAY") && check_next(TokenType::LBracket))
    return parse_primary();
  if (check(TokenType::String)) return string_lit(take_text());
  if (check(TokenType::Number)) {
    Token n = advance();
    const auto dc = n.text.find("::");
    if (dc == std::string::npos) return number_lit(std::move(n.text));
    Cast c;
    c.this_ = number_lit(n.text.substr(0, dc));
    c.to = parser::number_suffix_type(n.text.substr(dc + 2));
    return Expression::make<Kind::TryCast>(std::move(c));
  }
  Identifier first;
  // A bare % shares its token with the word PERCENT but is no name: a path of it would be
  // written back as text no reader takes.
  const bool percent_sign = check(TokenType::Percent) && peek().text == "%";
  if (!at_end() && is_name_token(peek().token_type) && !percent_sign) {
    QL_TRY_ASSIGN(first, parse_name_token());
  } else if (can_be_alias() && !percent_sign) {
    first = ident(take_text());
  } else {
    return fail<Msg::unexpected_json_path_token>(token_type_name(peek().token_type));
  }
  Column c;
  if (match(TokenType::Dot)) {
    if (!at_end() && is_name_token(peek().token_type)) {
      c.set_table(std::move(first));
      QL_TRY_ASSIGN(c.name, parse_name_token());
      return Expression::make<Kind::Column>(std::move(c));
    }
    if (can_be_alias()) {
      c.set_table(std::move(first));
      c.name = ident(take_text());
      return Expression::make<Kind::Column>(std::move(c));
    }
  }
  c.name = std::move(first);
  return Expression::make<Kind::Column>(std::move(c));
}

// ------------------------------------------------------------------ colon JSON paths

// v:a.b[0] after an operand that may hold a JSON value: one extraction whose path is a text. A
// JSON_OBJECT(...) is such an operand, as the writers put a path after it.
Result<Expression> Parser::parse_json_path(Expression operand) {
  const Kind k = operand.kind();
  const Literal* literal = operand.get_if<Kind::Literal>();
  const bool string_operand = literal && literal->get_if<Literal::String>();
  const bool path_operand = k == Kind::Identifier || k == Kind::Column || k == Kind::Function || k == Kind::ParseJson ||
                            k == Kind::Placeholder || k == Kind::Dot || k == Kind::JSONExtract ||
                            k == Kind::JsonObject || string_operand;
  if (!features_.colon_json_path || colon_is_slice_ || !path_operand || !check(TokenType::Colon) ||
      check_next(TokenType::Colon))
    return operand;
  std::string path;
  while (check(TokenType::Colon) && !check_next(TokenType::Colon)) {
    const std::size_t colon = position_;
    skip();
    if (check(TokenType::QuotedIdentifier)) {
      const std::string key = take_text();
      const bool bare = features_.bare_quoted_json_path_keys;
      // An empty key stays in brackets: bare, it would add nothing to the path.
      if (bare && key_stands_bare(key)) {
        if (!path.empty()) path += '.';
        path += key;
      } else {
        path += bracket_key(key, !bare);
      }
    } else if (!at_end() && check_json_path_key()) {
      if (!path.empty()) path += '.';
      path += take_text();
    } else if (!check(TokenType::LBracket)) {
      set_position(colon);
      break;
    }
    QL_TRY_VOID(parse_json_path_steps(operand, path));
  }
  if (path.empty()) return operand;
  return json_extract(std::move(operand), std::move(path));
}

// A token that may name a path segment: a name, an alias word or a reserved keyword.
bool Parser::check_json_path_key() const {
  if (at_end()) return false;
  const TokenType t = peek().token_type;
  return is_name_token(t) || can_be_alias() || parser::kReservedKeywords.contains(t);
}

// The .key and [...] steps after a path segment. An index that is an expression splits the
// access: what came before becomes a subscript of its own extraction.
Result<void> Parser::parse_json_path_steps(Expression& operand, std::string& path) {
  while (check(TokenType::Dot) || check(TokenType::LBracket)) {
    if (match(TokenType::Dot)) {
      if (!check_json_path_key()) return fail<Msg::expected_json_path_identifier>();
      if (check(TokenType::QuotedIdentifier) && !key_stands_bare(peek().text)) {
        path += bracket_key(take_text(), !features_.bare_quoted_json_path_keys);
      } else {
        path += '.';
        path += take_text();
      }
      continue;
    }
    skip();
    if (match(TokenType::Star)) {
      QL_TRY_VOID(expect(TokenType::RBracket));
      path += "[*]";
    } else if (check(TokenType::String) && check_next(TokenType::RBracket)) {
      const std::string key = take_text();
      QL_TRY_VOID(expect(TokenType::RBracket));
      if (key_stands_bare(key)) {
        if (!path.empty()) path += '.';
        path += key;
      } else {
        path += bracket_key(key, true);
      }
    } else if (check(TokenType::Number) && check_next(TokenType::RBracket)) {
      path += "[" + take_text();
      QL_TRY_VOID(expect(TokenType::RBracket));
      path += "]";
    } else if (check(TokenType::QuotedIdentifier) && check_next(TokenType::RBracket)) {
      const std::string key = take_text();
      QL_TRY_VOID(expect(TokenType::RBracket));
      path += bracket_key(key, true);
    } else if (check(TokenType::RBracket)) {
      skip();
      path += "[]";
    } else if (path.empty() && (check(TokenType::Identifier) || check(TokenType::Var)) && check_next(TokenType::RBracket)) {
      // v:[k] right after the colon has no path for a subscript to follow: the name is the step.
      path += "[" + take_text();
      QL_TRY_VOID(expect(TokenType::RBracket));
      path += "]";
    } else {
      // Any other index is computed by the row ([i], [n - 1], [t.i]): a subscript of the path so far.
      QL_TRY_ASSIGN(operand, parse_json_path_index(std::move(operand), std::move(path)));
      path.clear();
      return {};
    }
  }
  return {};
}

// v:a[t.i].c: the path so far, subscripted by the index, then the keys after it.
Result<Expression> Parser::parse_json_path_index(Expression operand, std::string path) {
  // v:[t.i] keys by a computed value right after the colon: there is no path for the subscript
  // to follow, and an empty one reads back as the key "".
  if (path.empty()) return fail<Msg::unexpected_token>(token_type_name(TokenType::LBracket));
  QL_TRY(index, parse_expression());
  QL_TRY_VOID(expect(TokenType::RBracket));
  operand = subscript(json_extract(std::move(operand), std::move(path)), std::move(index));
  std::string rest;
  while (match(TokenType::Dot)) {
    if (!rest.empty()) rest += '.';
    if (!check_json_path_key()) return fail<Msg::expected_json_path_identifier>();
    rest += take_text();
  }
  if (!rest.empty()) operand = json_extract(std::move(operand), std::move(rest));
  if (match(TokenType::LBracket)) {
    QL_TRY(next, parse_expression());
    QL_TRY_VOID(expect(TokenType::RBracket));
    operand = subscript(std::move(operand), std::move(next));
  }
  return operand;
}

}  // namespace vernatic
