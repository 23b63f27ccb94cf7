// Table factors that are not plain names: parenthesised factors (derived tables, VALUES lists,
// nested joins, doubly parenthesised factors), LATERAL, table functions and UNNEST, ROWS FROM,
// the UNPIVOT source, stage references and parameters.
#include "sql/parser/query_rules.hpp"

namespace vernatic {

using namespace parser_detail;
using parser::eq_word;

namespace {

Expression paren_expr(Expression inner) {
  Paren p;
  p.this_ = std::move(inner);
  return Expression::make<Kind::Paren>(std::move(p));
}

// A Subquery that must stand as it is: it carries modifiers or holds a set operation.
bool keeps_own_parentheses(const Expression& e) {
  const auto* s = e.get_if<Kind::Subquery>();
  return s && (s->order_by || s->limit || s->offset || is_set_operation(s->this_));
}

}  // namespace

// ------------------------------------------------------------------ parenthesised factors

// After "(": told apart by the token that follows it, without backtracking.
Result<Expression> Parser::parse_parenthesised_factor() {
  skip();
  if (check_in(parser::kParenthesisedQueryStarts) ||
      (check(TokenType::Var) && (eq_word(peek().text, "explain") || eq_word(peek().text, "summarize"))))
    return parse_parenthesised_query_factor();
  // Read as a join, (TABLE t) was a table named TABLE with the alias t.
  if (check(TokenType::Table) && features_.table_statement) return parse_parenthesised_query_factor();
  if (check(TokenType::Values)) return parse_parenthesised_values();
  if (check(TokenType::LParen)) return parse_doubly_parenthesised_factor();
  if (check_in(parser::kNameTokens) || can_be_alias() || can_start_name()) return parse_nested_join();
  QL_TRY(stmt, parse_statement_guarded());
  QL_TRY_VOID(expect(TokenType::RParen));
  Subquery sq;
  sq.this_ = std::move(stmt);
  sq.trailing_comments = previous_trailing_comments();
  return Expression::make<Kind::Subquery>(std::move(sq));
}

// (query) as a derived table. A set operation after the closing parenthesis is left to the query
// the FROM list belongs to: SELECT * FROM (SELECT 1) UNION SELECT 2 unites two queries.
Result<Expression> Parser::parse_parenthesised_query_factor() {
  QL_TRY(stmt, parse_statement_guarded());
  QL_TRY_VOID(expect(TokenType::RParen));
  Subquery sq;
  sq.this_ = std::move(stmt);
  sq.trailing_comments = previous_trailing_comments();
  return Expression::make<Kind::Subquery>(std::move(sq));
}

// (VALUES ...): the alias read with the rows moves to the derived table.
Result<Expression> Parser::parse_parenthesised_values() {
  QL_TRY(values, parse_values_table());
  QL_TRY_VOID(expect(TokenType::RParen));
  Subquery sq;
  sq.trailing_comments = previous_trailing_comments();
  if (auto* v = values.get_if<Kind::Values>()) {
    sq.alias = std::move(v->alias);
    v->alias.reset();
    sq.column_aliases = std::move(v->column_aliases);
    v->column_aliases.clear();
  }
  sq.this_ = std::move(values);
  return Expression::make<Kind::Subquery>(std::move(sq));
}

// (a JOIN b ON ...) or (a).
Result<Expression> Parser::parse_nested_join() {
  QL_TRY(first, parse_table_with_joins());
  QL_TRY(joins, parse_joins());
  QL_TRY(views, parse_lateral_views());
  QL_TRY_VOID(expect(TokenType::RParen));
  if (joins.empty() && views.empty()) return paren_expr(std::move(first));
  JoinedTable jt;
  jt.left = std::move(first);
  jt.joins = std::move(joins);
  jt.lateral_views = std::move(views);
  return Expression::make<Kind::JoinedTable>(std::move(jt));
}

// ((...) [alias] [joins | set operation] [ORDER BY ...] [LIMIT n] [OFFSET n]), the inner "(" not
// consumed yet.
Result<Expression> Parser::parse_doubly_parenthesised_factor() {
  QL_TRY(inner, parse_table_with_joins());
  if (check_in(parser::kNameTokens) || check(TokenType::As)) {
    match(TokenType::As);
    QL_TRY(name, expect_identifier());
    if (auto* s = inner.get_if<Kind::Subquery>()) s->alias = ident(std::move(name));
    else inner = alias_expr(std::move(inner), ident(std::move(name)));
  }
  if (features_.parenthesised_source_tuples && check(TokenType::Comma)) {
    std::vector<Expression> items;
    items.push_back(std::move(inner));
    while (match(TokenType::Comma)) {
      if (check(TokenType::RParen)) break;
      QL_TRY(item, parse_expression());
      items.push_back(std::move(item));
    }
    QL_TRY_VOID(expect(TokenType::RParen));
    return tuple_expr(std::move(items));
  }
  Expression body;
  if (check_in(parser::kParenthesisedJoinStarts)) {
    QL_TRY(joins, parse_joins());
    QL_TRY(views, parse_lateral_views());
    JoinedTable jt;
    jt.left = std::move(inner);
    jt.joins = std::move(joins);
    jt.lateral_views = std::move(views);
    body = Expression::make<Kind::JoinedTable>(std::move(jt));
  } else if (check_in(parser::kSetOperations)) {
    QL_TRY_ASSIGN(body, parse_set_operations(std::move(inner)));
  } else {
    body = std::move(inner);
  }
  QL_TRY_ASSIGN(body, parse_modifiers_inside_parentheses(std::move(body)));
  QL_TRY_VOID(expect(TokenType::RParen));
  if (keeps_own_parentheses(body)) return body;
  return paren_expr(std::move(body));
}

// [ORDER BY ...] [LIMIT n] [OFFSET n] before the closing parenthesis of a doubly parenthesised
// factor; when any is read the factor becomes a Subquery that keeps them inside.
Result<Expression> Parser::parse_modifiers_inside_parentheses(Expression body) {
  Subquery sq;
  if (check(TokenType::Order)) {
    skip();
    QL_TRY_VOID(expect(TokenType::By));
    QL_TRY_ASSIGN(sq.order_by, parse_query_ordering(false));
  }
  if (match(TokenType::Limit)) {
    Limit l;
    QL_TRY_ASSIGN(l.this_, parse_expression());
    sq.limit = std::move(l);
  }
  if (match(TokenType::Offset)) {
    Offset o;
    QL_TRY_ASSIGN(o.this_, parse_expression());
    sq.offset = std::move(o);
  }
  if (!sq.order_by && !sq.limit && !sq.offset) return body;
  sq.this_ = std::move(body);
  sq.modifiers_inside = true;
  return Expression::make<Kind::Subquery>(std::move(sq));
}

// VALUES (row), ... [[AS] name [(columns)]] as a table source: the alias follows the table-alias
// rules, and a set operation after it belongs to the enclosing query.
Result<Expression> Parser::parse_values_table() {
  Values v;
  QL_TRY_VOID(parse_value_rows(v, true));
  if (match(TokenType::As)) {
    QL_TRY_ASSIGN(v.alias, parse_alias_name());
  } else if (check_implicit_table_alias()) {
    v.alias = ident(peek().text, check(TokenType::QuotedIdentifier));
    skip();
  }
  if (v.alias && match(TokenType::LParen)) {
    QL_TRY_ASSIGN(v.column_aliases, parse_name_list());
    QL_TRY_VOID(expect(TokenType::RParen));
  }
  return Expression::make<Kind::Values>(std::move(v));
}

// ------------------------------------------------------------------ LATERAL

Result<Expression> Parser::parse_lateral_factor() {
  skip();
  if (match(TokenType::LParen)) {
    Subquery sq;
    if (check(TokenType::From) || check(TokenType::Select) || check(TokenType::With)) {
      QL_TRY_ASSIGN(sq.this_, parse_statement_guarded());
    } else {
      QL_TRY_ASSIGN(sq.this_, parse_table_with_joins());
    }
    QL_TRY_VOID(expect(TokenType::RParen));
    sq.lateral = true;
    return Expression::make<Kind::Subquery>(std::move(sq));
  }
  QL_TRY(name, parse_identifier_or_placeholder());
  QL_TRY_VOID(expect(TokenType::LParen));
  QL_TRY(args, parse_table_function_arguments());
  QL_TRY_VOID(expect(TokenType::RParen));
  Lateral l;
  if (eq_word(name.name, "unnest")) {
    QL_TRY_ASSIGN(l.this_, make_unnest(std::move(args)));
  } else {
    l.this_ = function_expr(std::move(name.name), std::move(args));
  }
  QL_TRY(marker, parse_ordinality_marker());
  if (marker) {
    l.ordinality = boolean_expr(true);
    if (auto* u = l.this_.get_if<Kind::Unnest>()) {
      u->with_ordinality = true;
      u->offset_alias = std::move(marker->offset_alias);
    }
  }
  if (check(TokenType::Identifier) || check(TokenType::Var) || match(TokenType::As)) {
    QL_TRY(alias, parse_identifier_or_placeholder());
    l.alias = std::move(alias.name);
    l.alias_quoted = alias.quoted;
    if (match(TokenType::LParen)) {
      do {
        QL_TRY(column, parse_identifier());
        l.column_aliases.push_back(std::move(column));
      } while (match(TokenType::Comma));
      QL_TRY_VOID(expect(TokenType::RParen));
    }
  }
  return Expression::make<Kind::Lateral>(std::move(l));
}

// WITH ORDINALITY or WITH OFFSET after a LATERAL call, with the offset's alias where the dialect
// names it there; a WITH followed by anything else is left where it is.
Result<std::optional<Parser::OrdinalityMarker>> Parser::parse_ordinality_marker() {
  if (!check(TokenType::With)) return std::nullopt;
  OrdinalityMarker m;
  if (check_next(TokenType::Ordinality)) {
    skip(2);
    return std::optional<OrdinalityMarker>(std::move(m));
  }
  const Token* n = peek_at(1);
  if (!n || !(n->token_type == TokenType::Offset || (is_name_token(n->token_type) && eq_word(n->text, "offset"))))
    return std::nullopt;
  skip(2);
  QL_TRY_ASSIGN(m.offset_alias, parse_offset_alias());
  return std::optional<OrdinalityMarker>(std::move(m));
}

// The alias after WITH OFFSET: a name, or AS and whatever token follows.
Result<std::optional<Identifier>> Parser::parse_offset_alias() {
  if (!features_.unnest_offset_alias) return std::nullopt;
  if (check(TokenType::Identifier) || check(TokenType::Var)) return std::optional<Identifier>(ident(take_text()));
  if (!match(TokenType::As)) return std::nullopt;
  if (at_end()) return fail<Msg::expected_offset_alias>();
  return std::optional<Identifier>(ident(take_text()));
}

// ------------------------------------------------------------------ table functions

// name ( ... ) in FROM, at the token after "(": the query wrappers, UNNEST, and plain calls that
// may name a table through a dotted suffix.
Result<Expression> Parser::parse_table_function(Identifier name) {
  const std::string& n = name.name;
  if ((eq_word(n, "view") || eq_word(n, "merge")) && (check(TokenType::With) || check(TokenType::Select))) {
    QL_TRY(query, nested_query_step([this] { return parse_statement(); }));
    QL_TRY_VOID(expect(TokenType::RParen));
    std::vector<Expression> args;
    args.push_back(std::move(query));
    return function_expr(std::move(name.name), std::move(args), previous_trailing_comments());
  }
  if (eq_word(n, "xmltable")) return parse_xmltable_factor();
  if (eq_word(n, "openjson")) return parse_openjson_body();
  if (eq_word(n, "json_table")) return parse_json_table_factor();
  if (eq_word(n, "semantic_view")) {
    QL_TRY(view, parse_semantic_view_body());
    QL_TRY_VOID(expect(TokenType::RParen));
    return view;
  }
  std::vector<Expression> args;
  // STRUCT's fields may be named (STRUCT(0 AS a)), as the writer names them for some targets.
  if (eq_word(n, "struct") && !check(TokenType::RParen)) QL_TRY_ASSIGN(args, parse_argument_with_alias());
  else QL_TRY_ASSIGN(args, parse_table_function_arguments());
  QL_TRY_VOID(expect(TokenType::RParen));
  std::vector<std::string> trailing = previous_trailing_comments();
  if (eq_word(n, "unnest")) return parse_unnest_factor(std::move(args));
  std::string fname = std::move(name.name);
  if (match_seq({TokenType::With, TokenType::Ordinality})) fname += " WITH ORDINALITY";
  Expression call = function_expr(std::move(fname), std::move(args), std::move(trailing));
  if (auto* f = call.get_if<Kind::Function>(); f && name.quoted) f->quoted = true;  // written back quoted
  if (!check(TokenType::Dot)) return call;
  // f(x).s.t: the call produces the name of the table.
  std::vector<Identifier> parts;
  while (parts.size() < 3 && match(TokenType::Dot)) {
    QL_TRY(part, parse_table_name_part());
    parts.push_back(std::move(part));
  }
  TableRef r;
  r.identifier_func = std::move(call);
  r.name = std::move(parts.back());
  if (parts.size() >= 2) r.schema = std::move(parts[parts.size() - 2]);
  if (parts.size() == 3) r.catalog = std::move(parts[0]);
  r.trailing_comments = previous_trailing_comments();
  return Expression::make<Kind::Table>(std::move(r));
}

// UNNEST (...) [WITH ORDINALITY | WITH OFFSET [alias]], after the closing parenthesis.
Result<Expression> Parser::parse_unnest_factor(std::vector<Expression> args) {
  bool marker = false;
  std::optional<Identifier> offset_alias;
  if (match_seq({TokenType::With, TokenType::Ordinality})) {
    marker = true;
  } else if (check(TokenType::With) && check_word_at(1, "offset")) {
    skip(2);
    marker = true;
  }
  if (marker) QL_TRY_ASSIGN(offset_alias, parse_offset_alias());
  QL_TRY(node, make_unnest(std::move(args)));
  auto& u = node.get<Kind::Unnest>();
  u.with_ordinality = marker;
  u.offset_alias = std::move(offset_alias);
  return node;
}

Result<Expression> Parser::make_unnest(std::vector<Expression> args) {
  if (args.empty()) return fail<Msg::expected_unnest_expression>();
  UnnestFunc u;
  u.this_ = std::move(args.front());
  for (std::size_t i = 1; i < args.size(); ++i) u.expressions.push_back(std::move(args[i]));
  return Expression::make<Kind::Unnest>(std::move(u));
}

// The arguments of a table function up to, not including, the closing parenthesis, read as call
// arguments: FLATTEN(input => x, outer => TRUE) and TABLE t arguments name their parts.
Result<std::vector<Expression>> Parser::parse_table_function_arguments() {
  if (check(TokenType::RParen)) return std::vector<Expression>{};
  return parse_call_argument_list();
}

// ------------------------------------------------------------------ ROWS FROM and UNPIVOT sources

// ROWS FROM (f(...) [AS alias], ...) [WITH ORDINALITY] [AS alias], after ROWS FROM.
Result<Expression> Parser::parse_rows_from() {
  QL_TRY_VOID(expect(TokenType::LParen));
  RowsFrom rf;
  do {
    QL_TRY(name, parse_identifier());
    QL_TRY_VOID(expect(TokenType::LParen));
    QL_TRY(args, parse_table_function_arguments());
    QL_TRY_VOID(expect(TokenType::RParen));
    Expression item = function_expr(std::move(name), std::move(args));
    if (match(TokenType::As)) {
      QL_TRY(alias, parse_table_alias_with_columns());
      std::vector<Expression> pair;
      pair.push_back(std::move(item));
      pair.push_back(std::move(alias));
      item = tuple_expr(std::move(pair));
    }
    rf.expressions.push_back(std::move(item));
  } while (match(TokenType::Comma));
  QL_TRY_VOID(expect(TokenType::RParen));
  if (match(TokenType::With)) rf.ordinality = match(TokenType::Ordinality);
  if (match(TokenType::As)) QL_TRY_ASSIGN(rf.alias, parse_table_alias_with_columns());
  return Expression::make<Kind::RowsFrom>(std::move(rf));
}

// name [(column type, ...)].
Result<Expression> Parser::parse_table_alias_with_columns() {
  QL_TRY(name, parse_identifier_or_placeholder());
  TableAlias ta;
  ta.this_ = Expression::make<Kind::Identifier>(std::move(name));
  if (match(TokenType::LParen)) QL_TRY_ASSIGN(ta.columns, parse_typed_alias_columns());
  return Expression::make<Kind::TableAlias>(std::move(ta));
}

// column type, ... ) after the "(" of an alias: one ColumnDef per column, the ")" consumed.
Result<std::vector<Expression>> Parser::parse_typed_alias_columns() {
  std::vector<Expression> columns;
  do {
    ColumnDef c;
    QL_TRY_ASSIGN(c.name, parse_identifier_or_placeholder());
    QL_TRY_ASSIGN(c.data_type, parse_data_type());
    columns.push_back(Expression::make<Kind::ColumnDef>(std::move(c)));
  } while (match(TokenType::Comma));
  QL_TRY_VOID(expect(TokenType::RParen));
  return columns;
}

// UNPIVOT expr [AS name [AT name]] as a source of its own, after UNPIVOT.
Result<Expression> Parser::parse_unpivot_source() {
  Pivot p;
  p.unpivot = true;
  QL_TRY_ASSIGN(p.this_, parse_primary());
  if (match(TokenType::As)) {
    QL_TRY(name, parse_identifier());
    if (check_word("at")) {
      skip();
      QL_TRY(at, parse_identifier());
      name += " AT " + at;
    }
    p.alias = ident(std::move(name));
  }
  return Expression::make<Kind::Pivot>(std::move(p));
}

// ------------------------------------------------------------------ stages and parameters

// @stage[.part...][/path] [(FILE_FORMAT => f, PATTERN => 'p')], from a lone @ or an @word.
Result<Expression> Parser::parse_stage_reference() {
  StageReference s;
  if (match(TokenType::DAt)) {
    s.name = "@" + take_stage_name_parts();
  } else {
    s.name = take_text();
    while (match(TokenType::Dot)) {
      s.name += ".";
      if (check(TokenType::Identifier) || check(TokenType::Var)) {
        s.name += take_text();
      } else if (match(TokenType::Percent)) {
        s.name += "%";
        if (check(TokenType::Identifier) || check(TokenType::Var)) s.name += take_text();
      } else {
        break;
      }
    }
  }
  s.path = take_stage_path();
  QL_TRY_VOID(parse_stage_options(s));
  return Expression::make<Kind::StageReference>(std::move(s));
}

// What follows a lone @: ~, %table, or dotted name parts, written against it (a word after a
// blank is no part of the name: "@ TO" is a lone @ and TO).
std::string Parser::take_stage_name_parts() {
  std::string name;
  if (at_end() || (position_ > 0 && peek().span.start > previous().span.end)) return name;
  if (match(TokenType::Tilde)) return "~";
  if (match(TokenType::Percent)) {
    name = "%";
    while (check(TokenType::Var) || check(TokenType::Identifier)) {
      name += take_text();
      if (!match(TokenType::Dot)) break;
      name += ".";
    }
    return name;
  }
  while (!at_end()) {
    if (check(TokenType::Identifier) || check(TokenType::Var)) {
      name += take_text();
    } else if (check(TokenType::QuotedIdentifier)) {
      name += double_quoted_text(take_text());
    } else if (match(TokenType::Percent)) {
      name += "%";
      if (check(TokenType::Var) || check(TokenType::Identifier)) name += take_text();
    } else if (can_be_alias()) {
      name += take_text();
    } else {
      break;
    }
    if (!match(TokenType::Dot)) break;
    name += ".";
  }
  return name;
}

// /dir/file.csv after a stage name: the path ends at the first token not glued to the one before
// it, so an alias after the path stays an alias.
std::optional<std::string> Parser::take_stage_path() {
  if (!check(TokenType::Slash)) return std::nullopt;
  std::string path;
  std::uint64_t end = peek().span.start;
  while (!at_end() && peek().span.start == end &&
         (check_in(parser::kStagePathTokens) || can_be_alias())) {
    end = peek().span.end;
    Token t = advance();
    path += t.token_type == TokenType::Slash ? std::string("/") : t.text;
  }
  return path;
}

Result<void> Parser::parse_stage_options(StageReference& s) {
  if (!match(TokenType::LParen)) return {};
  while (!at_end()) {
    if (check_identifier_word("file_format")) {
      skip();
      QL_TRY_VOID(expect(TokenType::FArrow));
      QL_TRY_ASSIGN(s.file_format, parse_primary());
    } else if (check(TokenType::Pattern) || check_identifier_word("pattern")) {
      skip();
      QL_TRY_VOID(expect(TokenType::FArrow));
      QL_TRY(value, parse_primary());
      if (const auto* lit = value.get_if<Kind::Literal>())
        if (const auto* str = lit->get_if<Literal::String>()) s.pattern = str->_0;
    } else {
      break;
    }
    if (!match(TokenType::Comma)) break;
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  return {};
}

// '@stage/dir/file': the name before the first slash, the path from it on.
Expression Parser::take_quoted_stage_reference() {
  std::string text = take_text();
  StageReference s;
  s.quoted = true;
  const std::size_t slash = text.find('/');
  if (slash == std::string::npos) {
    s.name = std::move(text);
  } else {
    s.name = text.substr(0, slash);
    s.path = text.substr(slash);
  }
  return Expression::make<Kind::StageReference>(std::move(s));
}

// ${name} or ${name:default} standing for a table.
Result<Expression> Parser::parse_dollar_brace_parameter() {
  skip(2);
  if (!check_in(parser::kNameTokens) && !can_be_alias()) return fail<Msg::expected_dollar_brace_name>();
  Parameter p;
  p.style = PlaceholderStyle::DollarBrace;
  p.name = take_text();
  if (match(TokenType::Colon)) {
    if (!check_in(parser::kNameTokens) && !can_be_alias()) return fail<Msg::expected_dollar_brace_expression>();
    p.expression = take_text();
  }
  QL_TRY_VOID(expect(TokenType::RBrace));
  return Expression::make<Kind::Parameter>(std::move(p));
}

// {name} standing for a table.
Result<Expression> Parser::parse_brace_parameter() {
  skip();
  if (!check_in(parser::kNameTokens) && !can_be_alias()) return fail<Msg::expected_brace_name>();
  Parameter p;
  p.style = PlaceholderStyle::Brace;
  p.name = take_text();
  QL_TRY_VOID(expect(TokenType::RBrace));
  return Expression::make<Kind::Parameter>(std::move(p));
}

}  // namespace vernatic
