// The ClickHouse storage clauses of a table: ENGINE, ORDER BY, PARTITION BY, PRIMARY KEY,
// SAMPLE BY, SETTINGS and COMMENT, in any order; and the PRIMARY KEY clause as an expression node.
#include "sql/parser/ddl_table_rules.hpp"

namespace vernatic {

using namespace parser_detail;

Result<void> Parser::parse_clickhouse_dictionary_options(std::vector<Expression>& properties) {
  while (!at_end()) {
    QL_TRY(node, parse_clickhouse_option());
    if (!node) return {};
    if (*node) properties.push_back(std::move(**node));
  }
  return {};
}

// One clause: nothing when the current token starts none; an empty node for a clause read
// without a node of its own.
Result<std::optional<std::optional<Expression>>> Parser::parse_clickhouse_option() {
  using Out = std::optional<std::optional<Expression>>;
  auto node = [](Expression e) { return Out(std::optional<Expression>(std::move(e))); };
  switch (peek().token_type) {
    case TokenType::Partition: {
      skip();
      QL_TRY_VOID(expect(TokenType::By));
      if (check_seq({TokenType::Order, TokenType::By})) return fail<Msg::expected_expression_after_partition_by>();
      auto e = parse_or();
      if (!e) {
        if (parser::survives_trial(e.error())) return unexpected(std::move(e).error());
        return fail<Msg::expected_expression_after_partition_by>();
      }
      PartitionedByProperty p;
      p.this_ = std::move(e).value();
      return node(Expression::make<Kind::PartitionedByProperty>(std::move(p)));
    }
    case TokenType::PrimaryKey: {
      skip();
      match(TokenType::Key);
      if (check(TokenType::LParen)) {
        QL_TRY(pk, parse_primary_key_clause());
        return node(std::move(pk));
      }
      auto first = parse_and();
      if (!first) {
        if (parser::survives_trial(first.error())) return unexpected(std::move(first).error());
        return fail<Msg::expected_expression_after_primary_key>();
      }
      PrimaryKey pk;
      pk.expressions.push_back(std::move(first).value());
      while (match(TokenType::Comma)) {
        QL_TRY(item, parse_simple_value());
        if (!item) break;
        pk.expressions.push_back(std::move(*item));
      }
      return node(Expression::make<Kind::PrimaryKey>(std::move(pk)));
    }
    case TokenType::Settings: {
      skip();
      SettingsProperty s;
      do {
        QL_TRY(e, parse_expression());
        s.expressions.push_back(std::move(e));
      } while (match(TokenType::Comma));
      return node(Expression::make<Kind::SettingsProperty>(std::move(s)));
    }
    case TokenType::Sample: {
      skip();
      match(TokenType::By);
      SampleProperty s;
      QL_TRY_ASSIGN(s.this_, parse_expression());
      return node(Expression::make<Kind::SampleProperty>(std::move(s)));
    }
    case TokenType::Order: {
      skip();
      QL_TRY_VOID(expect(TokenType::By));
      QL_TRY(order, parse_clickhouse_order_by());
      return node(std::move(order));
    }
    case TokenType::Comment: {
      skip();
      SchemaCommentProperty c;
      if (check(TokenType::String)) {
        QL_TRY(text, expect_string());
        c.this_ = string_lit(std::move(text));
      } else {
        QL_TRY_ASSIGN(c.this_, parse_expression());
      }
      return node(Expression::make<Kind::SchemaCommentProperty>(std::move(c)));
    }
    default: break;
  }
  if (check(TokenType::Range) || check_name_word("TTL") || check_name_word("SOURCE") || check_name_word("LAYOUT") ||
      check_name_word("LIFETIME") || check_name_word("RANGE"))
    return unbuilt<Msg::table_option>(upper(peek().text));
  if (check_name_word("ENGINE")) {
    skip();
    match(TokenType::Eq);
    if (at_end()) return fail<Msg::expected_engine_name>();
    const Token name_token = advance();
    Expression engine = ddl::identifier_node(ident(name_token.text, name_token.token_type == TokenType::QuotedIdentifier));
    if (match(TokenType::LParen)) {
      Anonymous call;
      call.this_ = std::move(engine);
      if (!check(TokenType::RParen)) QL_TRY_ASSIGN(call.expressions, parse_named_expression_list(4));
      QL_TRY_VOID(expect(TokenType::RParen));
      engine = Expression::make<Kind::Anonymous>(std::move(call));
    }
    EngineProperty p;
    p.this_ = std::move(engine);
    return node(Expression::make<Kind::EngineProperty>(std::move(p)));
  }
  return Out();
}

// ORDER BY (a, b) keeps its parentheses as one tuple-valued term; ORDER BY a, b is a list.
Result<Expression> Parser::parse_clickhouse_order_by() {
  if (!match(TokenType::LParen)) {
    QL_TRY(order, parse_ordered_expression(false));
    return Expression::make<Kind::OrderBy>(std::move(order));
  }
  Expression key;
  if (match(TokenType::RParen)) {
    key = Expression::make<Kind::Tuple>(Tuple{});
  } else {
    std::vector<Expression> items;
    do {
      QL_TRY(e, parse_expression());
      items.push_back(std::move(e));
    } while (match(TokenType::Comma));
    QL_TRY_VOID(expect(TokenType::RParen));
    if (items.size() == 1) {
      Paren p;
      p.this_ = std::move(items.front());
      key = Expression::make<Kind::Paren>(std::move(p));
    } else {
      Tuple t;
      t.expressions = std::move(items);
      key = Expression::make<Kind::Tuple>(std::move(t));
    }
  }
  OrderBy order;
  Ordered term;
  term.this_ = std::move(key);
  order.expressions.push_back(std::move(term));
  return Expression::make<Kind::OrderBy>(std::move(order));
}

// PRIMARY KEY [ASC | DESC] [name] ( items ) options, at the table level.
Result<Expression> Parser::parse_primary_key_clause() {
  if (!match(TokenType::Asc)) match(TokenType::Desc);
  PrimaryKey pk;
  if ((check(TokenType::Identifier) || check(TokenType::Var)) && check_next(TokenType::LParen)) {
    QL_TRY(name, try_parse_identifier());
    if (name) pk.this_ = std::move(*name);
  }
  if (!match(TokenType::LParen)) return fail<Msg::expected_primary_key_list>();
  do {
    QL_TRY(item, parse_primary_key_item());
    if (item) pk.expressions.push_back(std::move(*item));
  } while (match(TokenType::Comma));
  QL_TRY_VOID(expect(TokenType::RParen));
  pk.options = parse_key_constraint_options();
  return Expression::make<Kind::PrimaryKey>(std::move(pk));
}

Result<std::optional<Expression>> Parser::parse_primary_key_item() {
  if (features_.expression_key_constraints) return found(parse_expression());
  if ((check_name_like() || can_be_alias()) && check_next(TokenType::LParen)) return found(parse_expression());
  QL_TRY(value, parse_simple_value());
  if (value) return value;
  return found(parse_expression());
}

// Referential actions and characteristics after a key, kept as upper-case texts.
std::vector<Expression> Parser::parse_key_constraint_options() {
  std::vector<Expression> out;
  while (!at_end()) {
    if (check(TokenType::On)) {
      skip();
      if (at_end()) break;
      const std::string event = take_text();
      std::string action;
      if (check_word("RESTRICT") || check_word("CASCADE")) action = upper(take_text());
      else if (check_word("NO") && check_word_at(1, "ACTION")) {
        skip(2);
        action = "NO ACTION";
      } else if (check_seq({TokenType::Set, TokenType::Null})) {
        skip(2);
        action = "SET NULL";
      } else if (check_seq({TokenType::Set, TokenType::Default})) {
        skip(2);
        action = "SET DEFAULT";
      } else {
        break;
      }
      out.push_back(ddl::var("ON " + event + " " + action));
    } else if (check_word("NOT") && check_word_at(1, "ENFORCED")) {
      skip(2);
      out.push_back(ddl::var("NOT ENFORCED"));
    } else if (check_word("INITIALLY") && check_word_at(1, "DEFERRED")) {
      skip(2);
      out.push_back(ddl::var("INITIALLY DEFERRED"));
    } else if (check_word("RELY") || check_word("NORELY") || check_word("DEFERRABLE")) {
      out.push_back(ddl::var(upper(take_text())));
    } else {
      break;
    }
  }
  return out;
}

}  // namespace vernatic
