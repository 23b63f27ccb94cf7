// Names, values, lists and data types that the statement rules read, in the small form they need.
// The rules of the same names that the expression, call and query areas build take their place.
#include <charconv>

#include "sql/parser/internal.hpp"
#include "sql/parser/statement_token_sets.hpp"

namespace vernatic {

using namespace parser_detail;

Hint Parser::parse_hint_token() {
  Token t = advance();
  Hint h;
  if (!t.text.empty()) h.expressions.push_back(HintExpression(HintExpression::Raw{std::move(t.text)}));
  return h;
}

Result<std::optional<OnCluster>> Parser::parse_on_cluster() {
  if (!features_.on_cluster_clauses || !check_seq({TokenType::On, TokenType::Cluster})) return std::nullopt;
  skip(2);
  if (!check(TokenType::String) && !(!at_end() && is_name_token(peek().token_type)))
    return fail<Msg::expected_cluster_name>();
  OnCluster oc;
  oc.this_ = Expression::make<Kind::Identifier>(ident(take_text()));
  return std::optional<OnCluster>(std::move(oc));
}

Result<std::string> Parser::expect_string() {
  if (check(TokenType::String) || check(TokenType::DollarString)) return take_text();
  return fail<Msg::expected_string>(found_name());
}

std::optional<Expression> Parser::try_parse_identifier() {
  if (at_end()) return std::nullopt;
  const TokenType t = peek().token_type;
  if (t != TokenType::Identifier && t != TokenType::QuotedIdentifier && t != TokenType::String && t != TokenType::Var)
    return std::nullopt;
  const bool quoted = t == TokenType::QuotedIdentifier || t == TokenType::String;
  return Expression::make<Kind::Identifier>(ident(take_text(), quoted));
}

Result<std::vector<Identifier>> Parser::parse_name_list() {
  std::vector<Identifier> names;
  do {
    QL_TRY(name, parse_identifier_or_placeholder());
    names.push_back(std::move(name));
  } while (match(TokenType::Comma));
  return names;
}

// One VALUES row up to its closing parenthesis (not consumed).
Result<std::vector<Expression>> Parser::parse_values_row() {
  std::vector<Expression> row;
  while (true) {
    if (check(TokenType::Default)) {
      skip();
      Var v;
      v.this_ = "DEFAULT";
      row.push_back(Expression::make<Kind::Var>(std::move(v)));
    } else {
      QL_TRY(value, parse_expression());
      const std::vector<std::string> trailing = previous_trailing_comments();
      if (!trailing.empty() && (value.is(Kind::Literal) || value.is(Kind::Boolean) || value.is(Kind::Null))) {
        Annotated a;
        a.this_ = std::move(value);
        a.trailing_comments = trailing;
        value = Expression::make<Kind::Annotated>(std::move(a));
      }
      if (match(TokenType::As)) {
        QL_TRY(name, parse_identifier_or_placeholder());
        value = alias_expr(std::move(value), std::move(name));
      }
      row.push_back(std::move(value));
    }
    if (!match(TokenType::Comma) || check(TokenType::RParen)) break;
  }
  return row;
}

// Comma-separated items: expressions, name => value, and expressions with AS aliases.
Result<std::vector<Expression>> Parser::parse_named_expression_list(std::size_t capacity) {
  std::vector<Expression> items;
  items.reserve(capacity);
  do {
    if (!at_end() && is_name_token(peek().token_type) && check_next(TokenType::FArrow)) {
      NamedArgument n;
      n.name = ident(take_text());
      skip();
      n.separator = NamedArgSeparator::DArrow;
      QL_TRY_ASSIGN(n.value, parse_expression());
      items.push_back(Expression::make<Kind::NamedArgument>(std::move(n)));
      continue;
    }
    QL_TRY(e, parse_expression());
    if (match(TokenType::As)) {
      QL_TRY(name, parse_identifier_or_placeholder());
      e = alias_expr(std::move(e), std::move(name));
    }
    items.push_back(std::move(e));
  } while (match(TokenType::Comma));
  return items;
}

Result<std::optional<Expression>> Parser::parse_dotted_path() {
  auto part = [this]() -> std::optional<Identifier> {
    if (at_end()) return std::nullopt;
    const TokenType t = peek().token_type;
    if (t == TokenType::QuotedIdentifier || t == TokenType::String) return ident(take_text(), true);
    if (is_name_token(t) || t == TokenType::Parameter || is_non_reserved_keyword()) return ident(take_text());
    return std::nullopt;
  };
  std::optional<Identifier> first = part();
  if (!first) return std::nullopt;
  std::vector<Identifier> parts;
  parts.push_back(std::move(*first));
  while (check(TokenType::Dot)) {
    skip();
    std::optional<Identifier> next = part();
    if (!next) return fail<Msg::expected_identifier>(found_name());
    parts.push_back(std::move(*next));
  }
  TableRef r;
  r.name = std::move(parts.back());
  parts.pop_back();
  if (!parts.empty()) {
    r.schema = std::move(parts.back());
    parts.pop_back();
  }
  if (!parts.empty()) {
    // Parts before the catalog stay with it rather than being dropped.
    Identifier catalog = std::move(parts.front());
    for (std::size_t i = 1; i < parts.size(); ++i) catalog.name += "." + parts[i].name;
    r.catalog = std::move(catalog);
  }
  r.trailing_comments = previous_trailing_comments();
  return std::optional<Expression>(Expression::make<Kind::Table>(std::move(r)));
}

Result<std::vector<Expression>> Parser::parse_optional_paren_list() {
  std::vector<Expression> items;
  if (!match(TokenType::LParen)) return items;
  if (!check(TokenType::RParen)) {
    do {
      QL_TRY(item, parse_or());
      items.push_back(std::move(item));
    } while (match(TokenType::Comma));
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  return items;
}

Result<Expression> Parser::parse_assignment_list() {
  SettingsProperty s;
  do {
    QL_TRY(item, parse_expression());
    s.expressions.push_back(std::move(item));
  } while (match(TokenType::Comma));
  return Expression::make<Kind::SettingsProperty>(std::move(s));
}

std::optional<Expression> Parser::parse_number_literal() {
  if (!check(TokenType::Number)) return std::nullopt;
  return number_lit(take_text());
}

Result<std::optional<Expression>> Parser::parse_simple_value() {
  if (at_end()) return std::nullopt;
  const TokenType t = peek().token_type;
  if (t == TokenType::String || t == TokenType::Number || t == TokenType::Star || t == TokenType::Parameter ||
      t == TokenType::Placeholder || t == TokenType::DAt || t == TokenType::AtAt)
    return found(parse_primary());
  if (t == TokenType::Identifier || t == TokenType::QuotedIdentifier || t == TokenType::Var ||
      is_non_reserved_keyword())
    return std::optional<Expression>(
        Expression::make<Kind::Identifier>(ident(take_text(), t == TokenType::QuotedIdentifier)));
  return std::nullopt;
}

Result<std::optional<Expression>> Parser::parse_simple_value_boxed() {
  QL_TRY(v, parse_simple_value());
  if (v && v->is(Kind::Identifier)) return std::optional<Expression>(column_expr(std::move(v->get<Kind::Identifier>())));
  return v;
}

Result<std::optional<Expression>> Parser::parse_variable_or_parameter() {
  if (check(TokenType::Var)) {
    Var v;
    v.this_ = take_text();
    return std::optional<Expression>(Expression::make<Kind::Var>(std::move(v)));
  }
  if (check_in(parser::kParameterStarts)) return found(parse_primary());
  return std::nullopt;
}

// A call at the position; calls themselves belong to the call parser.
Result<std::optional<Expression>> Parser::parse_call_with_odbc_escape() {
  if (at_end() || !check_next(TokenType::LParen)) return std::nullopt;
  if (!is_name_token(peek().token_type) && !is_non_reserved_keyword()) return std::nullopt;
  return found(parse_primary());
}

namespace {

std::optional<DataType> named_type(std::string_view upper_name, std::optional<std::uint32_t> a,
                                   std::optional<std::uint32_t> b) {
  using T = DataType;
  if (upper_name == "INT" || upper_name == "INTEGER") return T(T::Int{a, upper_name == "INTEGER"});
  if (upper_name == "BIGINT") return T(T::BigInt{a});
  if (upper_name == "SMALLINT") return T(T::SmallInt{a});
  if (upper_name == "TINYINT") return T(T::TinyInt{a});
  if (upper_name == "FLOAT") return T(T::Float{a, b, false});
  if (upper_name == "REAL") return T(T::Float{a, b, true});
  if (upper_name == "DOUBLE") return T(T::Double{a, b});
  if (upper_name == "DECIMAL" || upper_name == "NUMERIC") return T(T::Decimal{a, b});
  if (upper_name == "CHAR" || upper_name == "CHARACTER") return T(T::Char{a});
  if (upper_name == "VARCHAR") return T(T::VarChar{a, false});
  if (upper_name == "STRING") return T(T::String{a});
  if (upper_name == "TEXT") return T(T::Text{});
  if (upper_name == "BINARY") return T(T::Binary{a});
  if (upper_name == "VARBINARY") return T(T::VarBinary{a});
  if (upper_name == "BLOB") return T(T::Blob{});
  if (upper_name == "DATE") return T(T::Date{});
  if (upper_name == "TIME") return T(T::Time{a, false});
  if (upper_name == "TIMESTAMP") return T(T::Timestamp{a, false});
  if (upper_name == "BOOLEAN" || upper_name == "BOOL") return T(T::Boolean{});
  if (upper_name == "JSON") return T(T::Json{});
  if (upper_name == "UUID") return T(T::Uuid{});
  return std::nullopt;
}

}  // namespace

// A type name with optional numeric parameters; names the table does not know are kept as written.
Result<DataType> Parser::parse_data_type() {
  if (at_end() || !(is_name_token(peek().token_type) || is_non_reserved_keyword() || check_in(parser::TYPE_TOKENS)))
    return fail<Msg::expected_data_type>(found_name());
  std::string name = take_text();
  std::string params;
  std::vector<std::uint32_t> numbers;
  bool numeric = true;
  if (check(TokenType::LParen)) {
    const std::size_t open = position_;
    skip();
    std::size_t depth = 1;
    while (!at_end() && depth > 0) {
      if (check(TokenType::LParen)) ++depth;
      if (check(TokenType::RParen) && --depth == 0) break;
      const Token& t = peek();
      std::uint32_t n = 0;
      if (t.token_type == TokenType::Number &&
          std::from_chars(t.text.data(), t.text.data() + t.text.size(), n).ec == std::errc{})
        numbers.push_back(n);
      else if (t.token_type != TokenType::Comma)
        numeric = false;
      skip();
    }
    QL_TRY_VOID(expect(TokenType::RParen));
    params = spaced_tokens(open, position_);
  }
  const std::string upper_name = upper(name);
  if (numeric && numbers.size() <= 2) {
    std::optional<std::uint32_t> a, b;
    if (!numbers.empty()) a = numbers[0];
    if (numbers.size() > 1) b = numbers[1];
    if (auto t = named_type(upper_name, a, b)) return std::move(*t);
  }
  return DataType(DataType::Custom{name + params});
}

// WITH (hint, ...) after a table name.
Result<std::optional<Expression>> Parser::parse_index_hints() {
  if (!check(TokenType::With) || !check_next(TokenType::LParen)) return std::nullopt;
  skip(2);
  WithTableHint h;
  while (!check(TokenType::RParen)) {
    QL_TRY(call, parse_call_with_odbc_escape());
    if (!call) QL_TRY_ASSIGN(call, parse_variable_or_parameter());
    if (!call) break;
    h.expressions.push_back(std::move(*call));
    if (!match(TokenType::Comma)) break;
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  Tuple t;
  t.expressions.push_back(Expression::make<Kind::WithTableHint>(std::move(h)));
  return std::optional<Expression>(Expression::make<Kind::Tuple>(std::move(t)));
}

Result<std::optional<Expression>> Parser::parse_query_or_expression() {
  if (check(TokenType::Select)) {
    QL_TRY(sel, parse_select());
    return found(parse_set_operations(std::move(sel)));
  }
  Backtrack mark(*this);
  auto e = parse_or();
  if (!e) return std::nullopt;
  mark.commit();
  return std::optional<Expression>(std::move(*e));
}

Result<std::optional<Expression>> Parser::parse_group_by() {
  QL_TRY(gb, parse_group_by_clause());
  if (!gb) return std::nullopt;
  Group g;
  g.expressions = std::move(gb->expressions);
  g.all = gb->all;
  return std::optional<Expression>(Expression::make<Kind::Group>(std::move(g)));
}

std::optional<Expression> Parser::parse_string_literal() {
  if (check(TokenType::String)) return string_lit(take_text());
  if (check(TokenType::NationalString))
    return Expression::make<Kind::Literal>(Literal(Literal::NationalString{take_text()}));
  return std::nullopt;
}

Result<Expression> Parser::parse_postfix_accessors(Expression operand) { return parse_operand_suffixes(std::move(operand)); }

Result<std::optional<Expression>> Parser::parse_bracket_subscript(std::optional<Expression> operand) {
  if (!check(TokenType::LBracket) && !check(TokenType::LBrace)) return operand;
  if (operand) return found(parse_operand_suffixes(std::move(*operand)));
  return found(parse_primary());
}

// A name of one or more dot-separated parts, as one identifier.
Result<Identifier> Parser::parse_dotted_name() {
  QL_TRY(first, parse_identifier_or_placeholder());
  while (match(TokenType::Dot)) {
    QL_TRY(next, parse_identifier_or_placeholder());
    first.name += "." + next.name;
  }
  return first;
}

}  // namespace vernatic
