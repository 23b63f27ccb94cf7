// Helpers of the parser core that statement, DDL and call rules build on: SQL text rebuilt from
// tokens, VALUES lists, ROW FORMAT, XMLTABLE arguments, JSON table columns, column specification
// lists, SerDe properties, simple values and interval unit words.
#include <cctype>

#include "sql/parser/internal.hpp"
#include "sql/tokens/tokenizer.hpp"

namespace vernatic {

using namespace parser_detail;

namespace {

void append_quoted(std::string& out, std::string_view text) {
  out += '\'';
  for (const char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
}

// After these a following token gets no blank, and before these a token gets none.
constexpr parser::TokenSet kTightAfter = {
    TokenType::LParen, TokenType::LBracket, TokenType::Dot, TokenType::DAt, TokenType::Colon,
    TokenType::Slash, TokenType::DColon, TokenType::Mod, TokenType::Percent};
constexpr parser::TokenSet kTightBefore = {
    TokenType::LParen, TokenType::RParen, TokenType::LBracket, TokenType::RBracket, TokenType::Comma,
    TokenType::Dot, TokenType::Colon, TokenType::Slash, TokenType::DColon, TokenType::Mod, TokenType::Percent};

constexpr std::string_view kParenSpaceWords[] = {"HASH", "RANGE", "INCLUDE", "CLUSTERED", "PAD_INDEX", "FILLFACTOR",
                                                 "NONCLUSTERED"};

// The literal kinds a string-like token gives where only a string value may stand.
std::optional<Literal> string_literal_of(const Token& t) {
  switch (t.token_type) {
    case TokenType::String: return Literal(Literal::String{t.text});
    case TokenType::BitString: return Literal(Literal::BitString{t.text});
    case TokenType::HexString: return Literal(Literal::HexString{t.text});
    case TokenType::ByteString: return Literal(Literal::ByteString{t.text});
    case TokenType::NationalString: return Literal(Literal::NationalString{t.text});
    case TokenType::RawString: return Literal(Literal::RawString{t.text});
    case TokenType::HeredocString: return Literal(Literal::DollarString{t.text});
    default: return std::nullopt;
  }
}

}  // namespace

// ------------------------------------------------------------------ SQL text from tokens

namespace parser {

std::string tokens_to_sql(std::vector<std::pair<std::string, TokenType>> tokens) {
  std::string out;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (i > 0 && !out.empty()) {
      const TokenType p = tokens[i - 1].second, n = tokens[i].second;
      // MOD and PERCENT share the type of % but, being words, glue to no neighbour.
      const auto word = [](const std::string& text) {
        return !text.empty() && (std::isalpha(static_cast<unsigned char>(text.front())) || text.front() == '_');
      };
      bool blank = !(kTightAfter.contains(p) && !word(tokens[i - 1].first)) &&
                   !(kTightBefore.contains(n) && !word(tokens[i].first));
      if (!tokens[i].first.empty() && joins_as_one_mark(out.back(), tokens[i].first.front())) blank = true;
      if (p == TokenType::Dot && n == TokenType::Number && tokens::dot_joins_number(out)) blank = true;
      // k=v runs stay tight when the value ends the run or another key follows it.
      auto tight_pair = [&](std::size_t eq) {
        if (eq == 0 || eq + 1 >= tokens.size() || tokens[eq].second != TokenType::Eq) return false;
        const auto& key = tokens[eq - 1];
        if (key.second != TokenType::Var || key.first.starts_with("@")) return false;
        const TokenType v = tokens[eq + 1].second;
        if (v != TokenType::String && v != TokenType::Number && v != TokenType::False && v != TokenType::True) return false;
        return eq + 2 == tokens.size() || tokens[eq + 2].second == TokenType::Var;
      };
      if (tight_pair(i) || tight_pair(i - 1)) blank = false;
      if (number_then_dot(p, n)) blank = true;
      if (blank) out += ' ';
    }
    out += tokens[i].first;
  }
  return out;
}

std::string tokens_to_sql_spaced(const TokenList& tokens, std::size_t start, std::size_t end) {
  std::string out;
  for (std::size_t i = start; i < end; ++i) {
    const Token& t = tokens[i];
    const Token* p = i > start ? &tokens[i - 1] : nullptr;
    const bool p_comma = p && p->token_type == TokenType::Comma;
    bool paren_blank = false;
    if (t.token_type == TokenType::LParen && p) {
      paren_blank = kParenSpaceTokens.contains(p->token_type);
      if (!paren_blank) {
        const std::string word = parser_detail::upper(p->text);
        for (std::string_view w : kParenSpaceWords) paren_blank = paren_blank || word == w;
      }
    }
    bool blank;
    if (out.empty()) blank = p_comma;
    else if (p && p->token_type == TokenType::LParen) blank = false;
    else if ((p && p->token_type == TokenType::Dot) || t.token_type == TokenType::Comma ||
             t.token_type == TokenType::RParen || t.token_type == TokenType::Dot)
      blank = p_comma;
    else blank = !(t.token_type == TokenType::LParen && !paren_blank && !p_comma);
    if (p && number_then_dot(p->token_type, t.token_type)) blank = true;
    if (blank) out += ' ';
    if (t.token_type == TokenType::String) append_quoted(out, t.text);
    else if (is_non_reserved_token_type(t.token_type)) out += parser_detail::upper(t.text);
    else out += t.text;
  }
  return out;
}

std::optional<std::pair<std::string, std::string>> copy_parameter_pair(const Expression& e) {
  const auto* eq = e.get_if<Kind::Eq>();
  if (!eq) return std::nullopt;
  const auto* col = eq->left.get_if<Kind::Column>();
  const auto* lit = eq->right.get_if<Kind::Literal>();
  if (!col || !lit) return std::nullopt;
  const auto* s = lit->get_if<Literal::String>();
  return std::make_pair(col->name.name, s ? s->_0.str() : std::string());
}

std::string partition_id_placeholder() { return "ID ?"; }

}  // namespace parser

// ------------------------------------------------------------------ string values

std::optional<Expression> Parser::read_string_literal() {
  if (at_end()) return std::nullopt;
  std::optional<Literal> lit = string_literal_of(peek());
  if (!lit) return std::nullopt;
  skip();
  return Expression::make<Kind::Literal>(std::move(*lit));
}

// ------------------------------------------------------------------ VALUES

// VALUES (row), ... or VALUES e, ... [[AS] alias [(columns)]], then any set operations.
Result<Expression> Parser::parse_values() {
  Values v;
  QL_TRY_VOID(parse_value_rows(v, false));
  if (match(TokenType::As)) {
    QL_TRY(name, expect_identifier());
    v.alias = ident(std::move(name));
  } else if (check(TokenType::Var)) {
    v.alias = ident(take_text());
  }
  if (v.alias && match(TokenType::LParen)) {
    QL_TRY_ASSIGN(v.column_aliases, parse_dotted_name());
    QL_TRY_VOID(expect(TokenType::RParen));
  }
  return parse_set_operations(Expression::make<Kind::Values>(std::move(v)));
}

// VALUES and its rows, shared with VALUES as a table source.
Result<void> Parser::parse_value_rows(Values& v, bool keep_final_comma) {
  QL_TRY_VOID(expect(TokenType::Values));
  if (check(TokenType::LParen)) {
    while (true) {
      QL_TRY_VOID(expect(TokenType::LParen));
      Tuple row;
      QL_TRY_ASSIGN(row.expressions, parse_row_items());
      QL_TRY_VOID(expect(TokenType::RParen));
      v.expressions.push_back(std::move(row));
      if (!check(TokenType::Comma)) break;
      // In FROM the comma that ends the list starts the next source and stays for the caller.
      if (features_.values_list_ends_at_comma && !check_next(TokenType::LParen)) {
        if (!keep_final_comma) skip();
        break;
      }
      skip();
    }
  } else {
    do {
      Tuple row;
      QL_TRY(item, parse_expression());
      row.expressions.push_back(std::move(item));
      v.expressions.push_back(std::move(row));
    } while (match(TokenType::Comma));
  }
  return {};
}

// The items of one parenthesised row: DEFAULT or an expression with an optional AS alias.
Result<std::vector<Expression>> Parser::parse_row_items() {
  std::vector<Expression> items;
  if (check(TokenType::RParen)) return items;
  do {
    if (check(TokenType::Default) && (check_next(TokenType::Comma) || check_next(TokenType::RParen))) {
      skip();
      Var var;
      var.this_ = "DEFAULT";
      items.push_back(Expression::make<Kind::Var>(std::move(var)));
      continue;
    }
    QL_TRY(item, parse_expression());
    QL_TRY_ASSIGN(item, parse_as_alias(std::move(item), AliasName::AliasWord));
    items.push_back(std::move(item));
  } while (match(TokenType::Comma));
  return items;
}

// name, name, ... after "("; where names may be nested, a.b is one name and a comma before ")"
// ends the list.
Result<std::vector<Identifier>> Parser::parse_dotted_name() {
  std::vector<Identifier> names;
  do {
    if (features_.dotted_identifier_list_items && check(TokenType::RParen) && !names.empty()) break;
    QL_TRY(name, parse_identifier_or_placeholder());
    while (features_.dotted_identifier_list_items && match(TokenType::Dot)) {
      QL_TRY(part, parse_identifier_or_placeholder());
      name.name += "." + part.name;
    }
    names.push_back(std::move(name));
  } while (match(TokenType::Comma));
  return names;
}

// ------------------------------------------------------------------ ROW FORMAT

// What follows ROW FORMAT: SERDE 'class' [properties], or [DELIMITED] and its terminator clauses
// in their fixed order.
Result<Expression> Parser::parse_row_format() {
  if (match_word("SERDE")) {
    RowFormatSerdeProperty r;
    std::optional<Expression> cls = read_string_literal();
    r.this_ = cls ? std::move(*cls) : Expression::make<Kind::Null>();
    QL_TRY(props, parse_serde_properties(false));
    if (props) r.serde_properties = Expression::make<Kind::SerdeProperties>(std::move(*props));
    return Expression::make<Kind::RowFormatSerdeProperty>(std::move(r));
  }
  match_word("DELIMITED");
  RowFormatDelimitedProperty d;
  if (match_word_sequence({"FIELDS", "TERMINATED", "BY"})) {
    d.fields = read_string_literal();
    if (match_word_sequence({"ESCAPED", "BY"})) d.escaped = read_string_literal();
  }
  if (match_word_sequence({"COLLECTION", "ITEMS", "TERMINATED", "BY"})) d.collection_items = read_string_literal();
  if (match_word_sequence({"MAP", "KEYS", "TERMINATED", "BY"})) d.map_keys = read_string_literal();
  if (match_word_sequence({"LINES", "TERMINATED", "BY"})) d.lines = read_string_literal();
  if (match_word_sequence({"NULL", "DEFINED", "AS"})) d.null = read_string_literal();
  QL_TRY(props, parse_serde_properties(false));
  if (props) d.serde = Expression::make<Kind::SerdeProperties>(std::move(*props));
  return Expression::make<Kind::RowFormatDelimitedProperty>(std::move(d));
}

// [WITH] SERDEPROPERTIES ('k' = 'v', ...); nothing, and a WITH given back, when the word is absent.
Result<std::optional<SerdeProperties>> Parser::parse_serde_properties(bool with_read) {
  Backtrack mark(*this);
  const bool with = with_read || match_word("WITH");
  if (!match(TokenType::SerdeProperties)) return std::nullopt;
  mark.commit();
  SerdeProperties s;
  if (with) {
    BooleanLiteral b;
    b.value = true;
    s.with_ = Expression::make<Kind::Boolean>(std::move(b));
  }
  if (!match(TokenType::LParen)) return std::optional<SerdeProperties>(std::move(s));
  while (!check(TokenType::RParen)) {
    QL_TRY(key, parse_primary());
    if (match(TokenType::Eq)) {
      QL_TRY(value, parse_primary());
      s.expressions.push_back(binary<Kind::Eq>(std::move(key), std::move(value)));
    } else {
      s.expressions.push_back(std::move(key));
    }
    if (!match(TokenType::Comma)) break;
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  return std::optional<SerdeProperties>(std::move(s));
}

// ------------------------------------------------------------------ XMLTABLE

// The arguments of XMLTABLE after its "(": [XMLNAMESPACES(...),] 'row path' [PASSING [BY VALUE]
// items] [RETURNING SEQUENCE BY REF] [COLUMNS ...]. Nothing when no row path stands there.
Result<std::optional<Expression>> Parser::parse_xmltable() {
  XMLTable x;
  if (check_word("XMLNAMESPACES") && check_word_at(1, "(")) {
    skip(2);
    QL_TRY(ns, parse_xml_namespaces());
    if (ns) x.namespaces = std::move(*ns);
    if (check_word(")") && check_word_at(1, ",")) skip(2);
  }
  std::optional<Expression> row = read_string_literal();
  if (!row) return std::nullopt;
  x.this_ = std::move(*row);
  if (match_word("PASSING")) {
    match_word_sequence({"BY", "VALUE"});
    Tuple items;
    while (!at_end() && !check(TokenType::RParen) && !check_word("RETURNING") && !check_word("COLUMNS")) {
      QL_TRY(item, parse_assignment());
      if (!item) break;
      items.expressions.push_back(std::move(*item));
      if (!match(TokenType::Comma)) break;
    }
    if (!items.expressions.empty()) x.passing = Expression::make<Kind::Tuple>(std::move(items));
  }
  if (match_word_sequence({"RETURNING", "SEQUENCE", "BY", "REF"})) {
    BooleanLiteral b;
    b.value = true;
    x.by_ref = Expression::make<Kind::Boolean>(std::move(b));
  }
  if (match_word("COLUMNS")) {
    while (match(TokenType::Comma)) {
    }
    do {
      QL_TRY(column, parse_column_spec());
      if (!column) break;
      x.columns.push_back(std::move(*column));
    } while (match(TokenType::Comma));
  }
  return std::optional<Expression>(Expression::make<Kind::XMLTable>(std::move(x)));
}

Result<std::optional<Expression>> Parser::parse_xml_namespaces() {
  Tuple items;
  do {
    if (match_word("DEFAULT")) {
      if (std::optional<Expression> uri = read_string_literal()) items.expressions.push_back(std::move(*uri));
      continue;
    }
    QL_TRY(item, parse_trailing_alias(read_string_literal()));
    if (item) items.expressions.push_back(std::move(*item));
  } while (match(TokenType::Comma));
  if (items.expressions.empty()) return std::nullopt;
  return std::optional<Expression>(Expression::make<Kind::Tuple>(std::move(items)));
}

// An optional [AS] name, or AS (name, ...), after an expression the caller read.
Result<std::optional<Expression>> Parser::parse_trailing_alias(std::optional<Expression> e) {
  if (!e) return std::nullopt;
  if (match(TokenType::Alias) || match(TokenType::As)) {
    if (match(TokenType::LParen)) {
      Alias a;
      while (true) {
        QL_TRY(name, try_parse_identifier());
        if (!name) break;
        a.column_aliases.push_back(std::move(name->get<Kind::Identifier>()));
        if (!match(TokenType::Comma)) break;
      }
      match(TokenType::RParen);
      if (!a.column_aliases.empty()) {
        a.this_ = std::move(*e);
        return std::optional<Expression>(Expression::make<Kind::Alias>(std::move(a)));
      }
    }
  }
  QL_TRY(name, try_parse_identifier());
  if (!name) return e;
  return std::optional<Expression>(alias_expr(std::move(*e), std::move(name->get<Kind::Identifier>())));
}

// ------------------------------------------------------------------ JSON table columns

// COLUMNS (definition, ...) of a JSON table function.
Result<std::optional<Expression>> Parser::parse_json_table_columns() {
  if (!match_word("COLUMNS")) return std::nullopt;
  JSONSchema schema;
  if (!check(TokenType::LParen)) {
    QL_TRY(def, parse_json_column_def());
    if (def) schema.expressions.push_back(std::move(*def));
    return std::optional<Expression>(Expression::make<Kind::JSONSchema>(std::move(schema)));
  }
  skip();
  if (!check(TokenType::RParen)) {
    do {
      QL_TRY(def, parse_json_column_def());
      if (def) schema.expressions.push_back(std::move(*def));
    } while (match(TokenType::Comma));
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  return std::optional<Expression>(Expression::make<Kind::JSONSchema>(std::move(schema)));
}

// name (FOR ORDINALITY | [type] [PATH 'p']), or NESTED [PATH] 'p' COLUMNS (...).
Result<std::optional<Expression>> Parser::parse_json_column_def() {
  JSONColumnDef d;
  if (match_word("NESTED")) {
    match_word("PATH");
    d.path = read_string_literal();
    QL_TRY_ASSIGN(d.nested_schema, nested([this] { return parse_json_table_columns(); }));
    return std::optional<Expression>(Expression::make<Kind::JSONColumnDef>(std::move(d)));
  }
  QL_TRY(name, try_parse_identifier());
  if (!name) return std::nullopt;
  d.this_ = std::move(*name);
  if (match_word_sequence({"FOR", "ORDINALITY"})) {
    BooleanLiteral b;
    b.value = true;
    d.ordinality = Expression::make<Kind::Boolean>(std::move(b));
    return std::optional<Expression>(Expression::make<Kind::JSONColumnDef>(std::move(d)));
  }
  // The column's type needs the data type rule, which this parser does not have yet.
  if (!at_end() && !check_word("PATH") && (is_name_token(peek().token_type) || is_non_reserved_keyword()))
    return unbuilt<Msg::json_column_type>();
  if (match_word("PATH")) d.path = read_string_literal();
  return std::optional<Expression>(Expression::make<Kind::JSONColumnDef>(std::move(d)));
}

// ------------------------------------------------------------------ column specification lists

// name (column, constraint, ...) as a Schema; the name unchanged when no list follows, or when
// the parenthesis opens a query.
Result<std::optional<Expression>> Parser::parse_column_spec_list(std::optional<Expression> name) {
  if (!check(TokenType::LParen) || check_at(1, TokenType::Select) || check_at(1, TokenType::With)) return name;
  skip();
  Schema s;
  s.this_ = std::move(name);
  while (!check(TokenType::RParen)) {
    QL_TRY(element, parse_named_constraint());
    if (!element) QL_TRY_ASSIGN(element, parse_column_spec());
    if (!element) break;
    s.expressions.push_back(std::move(*element));
    if (!match(TokenType::Comma)) break;
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  return std::optional<Expression>(Expression::make<Kind::Schema>(std::move(s)));
}

// ------------------------------------------------------------------ simple values

// A Var as a Var node, a $n or ? token as a Parameter, a placeholder token as a Placeholder.
std::optional<Expression> Parser::parse_variable_or_parameter() {
  if (check(TokenType::Var)) {
    Var v;
    v.this_ = take_text();
    return Expression::make<Kind::Var>(std::move(v));
  }
  return parse_parameter_token();
}

// One value without operators, a bare name turned into a column.
Result<std::optional<Expression>> Parser::parse_simple_value_as_column() {
  QL_TRY(value, read_simple_value());
  if (value) {
    if (auto* id = value->get_if<Kind::Identifier>()) return std::optional<Expression>(column_expr(std::move(*id)));
  }
  return value;
}

// A literal, a star, a name, a variable or parameter, or a keyword standing as a name.
Result<std::optional<Expression>> Parser::read_simple_value() {
  if (at_end()) return std::nullopt;
  switch (peek().token_type) {
    case TokenType::String: return std::optional<Expression>(string_lit(take_text()));
    case TokenType::Number: return std::optional<Expression>(number_lit(take_text()));
    case TokenType::Star: skip(); return std::optional<Expression>(Expression::make<Kind::Star>(Star{}));
    case TokenType::Identifier: case TokenType::QuotedIdentifier: case TokenType::Var: {
      const bool quoted = check(TokenType::QuotedIdentifier);
      return std::optional<Expression>(Expression::make<Kind::Identifier>(ident(take_text(), quoted)));
    }
    case TokenType::DAt: case TokenType::AtAt: case TokenType::Colon: case TokenType::Dollar:
      return found(parse_marker());
    case TokenType::Parameter: case TokenType::Placeholder: return parse_parameter_token();
    default:
      if (is_non_reserved_keyword()) return std::optional<Expression>(Expression::make<Kind::Identifier>(ident(take_text())));
      return std::nullopt;
  }
}

// A value the caller already has, or else an operand, or else a variable or parameter; failures
// are absent values.
std::optional<Expression> Parser::or_try_primary_or_variable(std::optional<Expression> value) {
  if (value) return value;
  {
    Backtrack mark(*this);
    if (auto operand = parse_primary()) {
      mark.commit();
      return std::move(operand).value();
    }
  }
  return parse_variable_or_parameter();
}

// An OR-level expression, or nothing where it does not read.
std::optional<Expression> Parser::parse_optional_or() {
  auto r = parse_or();
  if (!r) return std::nullopt;
  return std::move(r).value();
}

}  // namespace vernatic
