// MERGE [INTO] target USING source [ON cond] [USING (cols)] WHEN ... [RETURNING | OUTPUT].
// The WHEN actions are lists that start with a Var naming the action, as the writer reads them.
#include "sql/parser/internal.hpp"

namespace vernatic {

using namespace parser_detail;

namespace {

Expression var_node(std::string text) {
  Var v;
  v.this_ = std::move(text);
  return Expression::make<Kind::Var>(std::move(v));
}

Expression tuple_of(std::vector<Expression> items) {
  Tuple t;
  t.expressions = std::move(items);
  return Expression::make<Kind::Tuple>(std::move(t));
}

// One element stands alone; a longer list becomes a Tuple.
Expression shaped(std::vector<Expression> items) {
  // Each caller pushes the action name first, so the list holds at least one item here: a bare
  // DELETE comes out as a lone Var, and DELETE WHERE c as Tuple(Var DELETE, Where c).
  if (items.size() == 1) return std::move(items.front());
  return tuple_of(std::move(items));
}

Expression where_node(Expression condition) {
  Where w;
  w.this_ = std::move(condition);
  return Expression::make<Kind::Where>(std::move(w));
}

Expression boolean(bool value) { return Expression::make<Kind::Boolean>(BooleanLiteral{value}); }

Expression aliased(Expression e, Identifier name) {
  Alias a;
  a.this_ = std::move(e);
  a.alias = std::move(name);
  return Expression::make<Kind::Alias>(std::move(a));
}

// The expression must hold an Identifier. Callers pass what try_parse_identifier returned, which
// builds no other kind of node.
Identifier identifier_of(Expression e) { return std::move(e.get<Kind::Identifier>()); }

}  // namespace

// Reading starts after the MERGE word. The clauses are read in one fixed order, and each optional
// one leaves its field unset when its opening word is absent.
Result<Expression> Parser::parse_merge() {
  (void)match(TokenType::Into);
  Merge m;
  QL_TRY_ASSIGN(m.this_, parse_merge_target());
  if (!match(TokenType::Using)) return fail<Msg::expected_merge_using>();
  QL_TRY_ASSIGN(m.using_, parse_merge_source());
  if (match(TokenType::On)) QL_TRY_ASSIGN(m.on, parse_expression());
  // The source has been read by now, so a second USING can only introduce join columns.
  // Parentheses are optional: USING (a, b) and USING a, b both give a Tuple of two identifiers,
  // while USING () leaves using_cond unset.
  if (match(TokenType::Using)) {
    const bool paren = match(TokenType::LParen);
    std::vector<Expression> columns;
    while (true) {
      QL_TRY(name, try_parse_identifier());
      if (!name) break;
      columns.push_back(std::move(*name));
      if (!match(TokenType::Comma)) break;
    }
    if (paren) (void)match(TokenType::RParen);
    if (!columns.empty()) m.using_cond = tuple_of(std::move(columns));
  }
  QL_TRY_ASSIGN(m.whens, parse_merge_whens());
  QL_TRY_ASSIGN(m.returning, parse_returning());
  // OUTPUT is tried only when no RETURNING was read. Both spellings end in the same Returning
  // node, with the table of OUTPUT ... INTO stored in the field that RETURNING ... INTO fills.
  if (!m.returning && match(TokenType::Output)) {
    QL_TRY(out, parse_output_clause());
    Returning r;
    r.expressions = std::move(out.columns);
    r.into = std::move(out.into_table);
    m.returning = Expression::make<Kind::Returning>(std::move(r));
  }
  return Expression::make<Kind::Merge>(std::move(m));
}

// The target table with its WITH (...) hints and alias.
Result<Expression> Parser::parse_merge_target() {
  QL_TRY(table, parse_table_name());
  // Both tokens are tested before anything is consumed, so a WITH that does not open a parenthesis
  // stays unread.
  if (check(TokenType::With) && check_next(TokenType::LParen)) {
    QL_TRY(hints, parse_index_hints());
    // A Tuple is unpacked so that table.hints holds the hints themselves; a single hint becomes a
    // list of one. Either way, hints already on the table are replaced.
    if (hints && hints->is(Kind::Tuple)) {
      table.hints = std::move(hints->get<Kind::Tuple>().expressions);
    } else if (hints) {
      table.hints.clear();
      table.hints.push_back(std::move(*hints));
    }
  }
  // The hints must be in place before this line, because table is moved into the node and is not
  // usable afterwards.
  Expression target = Expression::make<Kind::Table>(std::move(table));
  std::optional<Expression> alias;
  // The alias may follow with or without AS: "t AS x USING" and "t x USING" both give Alias(t, x).
  // USING ends the target, so no alias is tried there.
  if (match(TokenType::As) || !check(TokenType::Using)) QL_TRY_ASSIGN(alias, try_parse_identifier());
  if (alias) return aliased(std::move(target), identifier_of(std::move(*alias)));
  return target;
}

// A table with its alias, or (statement) with an alias and column aliases.
Result<Expression> Parser::parse_merge_source() {
  if (match(TokenType::LParen)) {
    Subquery s;
    QL_TRY_ASSIGN(s.this_, parse_nested_statement());
    QL_TRY_VOID(expect(TokenType::RParen));
    // Taken straight after the closing parenthesis, since reading the alias below moves on to
    // other tokens.
    s.trailing_comments = previous_trailing_comments();
    const Token* t = peek_at(0);
    // peek_at gives null past the end of input, hence the test of t. A plain name is an alias
    // without AS; AS itself is consumed only when no such name stands here, and other words are
    // left to can_be_alias.
    const bool word = t && (t->token_type == TokenType::Identifier || t->token_type == TokenType::QuotedIdentifier ||
                            t->token_type == TokenType::Var);
    bool has_alias = word;
    if (!has_alias && match(TokenType::As)) has_alias = true;
    if (!has_alias && can_be_alias()) has_alias = true;
    if (has_alias) {
      QL_TRY(name, parse_identifier());
      s.alias = ident(std::move(name));
      // Column aliases are looked for only after an alias: (SELECT 1) s (a) gives alias s and one
      // column alias. The loop reads a name before it tests for a comma, so an opened list needs
      // at least one.
      if (match(TokenType::LParen)) {
        do {
          QL_TRY(column, parse_identifier());
          s.column_aliases.push_back(ident(std::move(column)));
        } while (match(TokenType::Comma));
        QL_TRY_VOID(expect(TokenType::RParen));
      }
    }
    return Expression::make<Kind::Subquery>(std::move(s));
  }
  QL_TRY(table, parse_table_name());
  Expression source = Expression::make<Kind::Table>(std::move(table));
  std::optional<Expression> alias;
  // ON ends the source here, where USING ended the target. WHEN or a second USING is not mistaken
  // for an alias either, because try_parse_identifier takes name and string tokens and leaves
  // keywords unread.
  if (match(TokenType::As) || !check(TokenType::On)) QL_TRY_ASSIGN(alias, try_parse_identifier());
  if (alias) return aliased(std::move(source), identifier_of(std::move(*alias)));
  return source;
}

// RETURNING items [INTO target]
Result<std::optional<Expression>> Parser::parse_returning() {
  // An empty optional means the clause is absent and nothing was consumed, which lets parse_merge
  // go on to try OUTPUT; a clause that starts but does not read is an error instead.
  if (!match(TokenType::Returning)) return std::nullopt;
  Returning r;
  QL_TRY_ASSIGN(r.expressions, parse_named_expression_list(0));
  if (match(TokenType::Into)) {
    // The INTO target: a table name or variables, read as an expression.
    QL_TRY_ASSIGN(r.into, parse_expression());
  }
  return std::optional<Expression>(Expression::make<Kind::Returning>(std::move(r)));
}

Result<std::optional<Expression>> Parser::parse_merge_whens() {
  // A Whens node therefore has at least one entry, in source order; a MERGE without WHEN leaves
  // the field unset.
  if (!check(TokenType::When)) return std::nullopt;
  Whens w;
  while (check(TokenType::When)) {
    QL_TRY(when, parse_merge_when());
    w.expressions.push_back(std::move(when));
  }
  return std::optional<Expression>(Expression::make<Kind::Whens>(std::move(w)));
}

// WHEN [NOT] [MATCHED] [BY TARGET | BY SOURCE] [AND cond] THEN action
Result<Expression> Parser::parse_merge_when() {
  // Steps over the WHEN that parse_merge_whens has checked but not consumed.
  skip();
  When w;
  // Consuming NOT makes the flag false: WHEN NOT MATCHED stores false, WHEN MATCHED stores true.
  w.matched = boolean(!match(TokenType::Not));
  (void)match_word("MATCHED");
  // source has three states: unset without BY, false for BY TARGET, true for BY SOURCE. The skip
  // passes BY, so that take_text reads the word after it.
  if (check_word("BY") && (check_word_at(1, "TARGET") || check_word_at(1, "SOURCE"))) {
    skip();
    w.source = boolean(parser::eq_word(take_text(), "SOURCE"));
  }
  if (match(TokenType::And)) QL_TRY_ASSIGN(w.condition, parse_expression());
  if (!match(TokenType::Then)) return fail<Msg::expected_when_then>();
  // INSERT and UPDATE are checked but not consumed here, because their own rules begin by skipping
  // that word.
  if (check(TokenType::Delete)) {
    skip();
    std::vector<Expression> action;
    action.push_back(var_node("DELETE"));
    if (match(TokenType::Where)) {
      QL_TRY(condition, parse_expression());
      action.push_back(where_node(std::move(condition)));
    }
    w.then = shaped(std::move(action));
  } else if (check(TokenType::Insert)) {
    QL_TRY_ASSIGN(w.then, parse_merge_insert_action());
  } else if (check(TokenType::Update)) {
    QL_TRY_ASSIGN(w.then, parse_merge_update_action());
  } else if (check_identifier_word("DO")) {
    skip();
    if (!match_identifier_word("NOTHING")) return fail<Msg::expected_nothing_after_do>();
    // Both words go into one Var, so this action is a single node and needs no shaping.
    w.then = var_node("DO NOTHING");
  } else {
    std::optional<Expression> action = parse_variable_or_parameter();
    if (!action) return fail<Msg::expected_merge_action>();
    w.then = std::move(*action);
  }
  return Expression::make<Kind::When>(std::move(w));
}

// A column of INSERT's list or of UPDATE SET: a name, or table.name as a Column; a dot without
// a name after it is an error.
Result<std::optional<Expression>> Parser::parse_merge_column(bool in_insert) {
  // Without a name here the result is empty, not an error, and the callers' loops use that to end
  // their lists.
  QL_TRY(first, try_parse_identifier());
  if (!first || !match(TokenType::Dot)) return first;
  QL_TRY(second, try_parse_identifier());
  if (!second) {
    // in_insert affects nothing but the message chosen.
    if (in_insert) return fail<Msg::expected_merge_insert_column>();
    return fail<Msg::expected_column_after_dot>();
  }
  Column c;
  // The part after the dot is the column and the part before it the table: t.id becomes Column id
  // with table t, while a plain id stays an Identifier.
  c.name = identifier_of(std::move(*second));
  c.set_table(identifier_of(std::move(*first)));
  return std::optional<Expression>(Expression::make<Kind::Column>(std::move(c)));
}

// INSERT [* | (cols)] [ROW | VALUES ...] [WHERE c]
Result<Expression> Parser::parse_merge_insert_action() {
  // Parts are appended in the order read. INSERT (id) VALUES (5) becomes Tuple(Var INSERT,
  // Tuple(id), Tuple(5)).
  skip();
  std::vector<Expression> action;
  action.push_back(var_node("INSERT"));
  if (match(TokenType::Star)) {
    action.push_back(Expression::make<Kind::Star>(Star{}));
  } else if (match(TokenType::LParen)) {
    std::vector<Expression> columns;
    while (true) {
      QL_TRY(column, parse_merge_column(true));
      if (!column) break;
      columns.push_back(std::move(*column));
      if (!match(TokenType::Comma)) break;
    }
    (void)match(TokenType::RParen);
    if (!columns.empty()) action.push_back(tuple_of(std::move(columns)));
  }
  if (match_word("ROW")) {
    action.push_back(var_node("ROW"));
  } else if (match_word("VALUES")) {
    QL_TRY(values, parse_merge_insert_values());
    if (values) action.push_back(std::move(*values));
  }
  if (match(TokenType::Where)) {
    QL_TRY(condition, parse_expression());
    action.push_back(where_node(std::move(condition)));
  }
  return shaped(std::move(action));
}

// UPDATE [* | SET * | SET col = value, ...] [WHERE c] [DELETE WHERE c]
Result<Expression> Parser::parse_merge_update_action() {
  skip();
  std::vector<Expression> action;
  action.push_back(var_node("UPDATE"));
  if (match(TokenType::Star)) {
    action.push_back(Expression::make<Kind::Star>(Star{}));
  } else if (match(TokenType::Set)) {
    if (match(TokenType::Star)) {
      action.push_back(Expression::make<Kind::Star>(Star{}));
    } else {
      std::vector<Expression> assignments;
      while (true) {
        // The left side is read as a column, not with parse_expression, so that the "=" is left
        // for the assignment test below.
        QL_TRY(column, parse_merge_column(false));
        if (!column) break;
        if (match(TokenType::Eq)) {
          QL_TRY(value, parse_expression());
          assignments.push_back(binary<Kind::Eq>(std::move(*column), std::move(value)));
        }
        if (!match(TokenType::Comma)) break;
      }
      if (!assignments.empty()) action.push_back(tuple_of(std::move(assignments)));
    }
  }
  if (match(TokenType::Where)) {
    QL_TRY(condition, parse_expression());
    action.push_back(where_node(std::move(condition)));
  }
  // UPDATE ... DELETE WHERE c: the updated rows that then satisfy c are deleted.
  if (check(TokenType::Delete) && check_at(1, TokenType::Where)) {
    skip();
    skip();
    QL_TRY(condition, parse_expression());
    action.push_back(var_node("DELETE"));
    action.push_back(where_node(std::move(condition)));
  }
  return shaped(std::move(action));
}

// The values after INSERT ... VALUES: a parenthesised list, or one value. Values that do not
// read are skipped; this rule never fails.
Result<std::optional<Expression>> Parser::parse_merge_insert_values() {
  if (!check(TokenType::LParen)) {
    Backtrack mark(*this);
    // The result is tested by hand, since QL_TRY would pass the error on. Unless commit is
    // reached, the mark puts the position back. One value is still wrapped, so VALUES x has the
    // same shape as VALUES (x).
    auto value = parse_expression();
    if (!value) return std::nullopt;
    mark.commit();
    std::vector<Expression> items;
    items.push_back(std::move(*value));
    return std::optional<Expression>(tuple_of(std::move(items)));
  }
  skip();
  std::vector<Expression> items;
  // VALUES () gives an empty Tuple, which the caller appends, unlike the empty optional above.
  if (match(TokenType::RParen)) return std::optional<Expression>(tuple_of(std::move(items)));
  while (true) {
    // Tested before parse_expression so that the word becomes a Var in upper case: (1, default)
    // gives 1 and Var DEFAULT.
    if (check_word("DEFAULT")) {
      items.push_back(var_node(upper(take_text())));
    } else {
      // Each item has its own mark, so one that does not read goes back to its own start and the
      // items before it are kept.
      Backtrack mark(*this);
      auto value = parse_expression();
      if (value) {
        mark.commit();
        items.push_back(std::move(*value));
      }
    }
    if (match(TokenType::Comma)) continue;
    (void)match(TokenType::RParen);
    break;
  }
  return std::optional<Expression>(tuple_of(std::move(items)));
}

}  // namespace vernatic
