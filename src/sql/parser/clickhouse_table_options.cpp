// The ClickHouse storage clauses of a table: ENGINE, ORDER BY, PARTITION BY, PRIMARY KEY,
// SAMPLE BY, SETTINGS and COMMENT, in any order; and the PRIMARY KEY clause as an expression node.
#include "sql/parser/ddl_table_rules.hpp"
#include "sql/parser/statement_token_sets.hpp"

namespace vernatic {

using namespace parser_detail;

// Turns the clauses that trail a ClickHouse table or dictionary into property nodes. The loop asks
// parse_clickhouse_option for one clause per turn and appends each node it gets, until a token
// starts no clause or the input ends. Clause bodies with a grammar of their own go to helpers for
// TTL rules, ranges, dictionary kinds, sort keys and primary keys. All of them advance the same
// token position, so a helper must start exactly where its caller stopped. The dictionary operand
// and TTL rule readers also save that position, to go back and retry text that did not read as an
// expression.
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
  // Two optionals are wrapped on purpose. The outer one says a clause was read, the inner one
  // carries its node. An empty outer value ends the caller's loop, while a filled outer value with
  // an empty inner one lets the loop go on without adding a property.
  auto node = [](Expression e) { return Out(std::optional<Expression>(std::move(e))); };
  // The generic writer spells the partition clause PARTITIONED BY.
  const bool partitioned = features_.engine_clauses_after_engine_option && check_identifier_word("PARTITIONED") &&
                           check_at(1, TokenType::By);
  // PARTITIONED arrives as a plain word, not as a Partition token, so the switch is given
  // Partition in its place. Both spellings then share one case, whose skip() consumes whichever
  // word was written.
  switch (partitioned ? TokenType::Partition : peek().token_type) {
    case TokenType::Partition: {
      skip();
      QL_TRY_VOID(expect(TokenType::By));
      // PARTITION BY followed directly by ORDER BY has no partition expression. It is reported
      // here, before parse_or gets to see the ORDER token.
      if (check_seq({TokenType::Order, TokenType::By})) return fail<Msg::expected_expression_after_partition_by>();
      auto e = parse_or();
      if (!e) {
        // Errors that survive a trial must reach the caller unchanged. Any other failure is
        // replaced by the message that names this clause.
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
      // A parenthesised key goes to the reader shared with other table-level keys, with the list
      // required, so index parameters and constraint options may follow it. Without a parenthesis
      // the keys are read below as a bare list, as in PRIMARY KEY a, b.
      if (check(TokenType::LParen)) {
        QL_TRY(pk, parse_primary_key_clause(false, true));
        return node(std::move(pk));
      }
      // The first key is mandatory and may be a whole condition. The keys after a comma are read
      // as simple values only.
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
      // At least one setting is required, and each comma demands another: SETTINGS a = 1, b = 2
      // gives two expressions in the order written.
      do {
        QL_TRY(e, parse_expression());
        s.expressions.push_back(std::move(e));
      } while (match(TokenType::Comma));
      return node(Expression::make<Kind::SettingsProperty>(std::move(s)));
    }
    case TokenType::Sample: {
      skip();
      // BY is optional, so SAMPLE x and SAMPLE BY x build the same node.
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
  // Each case above returns, so this point is reached only through default. The remaining clauses
  // are recognised mainly by their words instead of by token type.
  if (match_identifier_word("TTL")) {
    QL_TRY(ttl, parse_clickhouse_ttl());
    return node(std::move(ttl));
  }
  // RANGE can arrive as its own token type or as a name, so both are tested. The word is
  // upper-cased before it is passed on, since it becomes the text of the node.
  if (check(TokenType::Range) || check_name_word("LIFETIME") || check_name_word("RANGE")) {
    const std::string word = upper(take_text());
    QL_TRY(range, parse_dictionary_range(word));
    return node(std::move(range));
  }
  if (check_name_word("SOURCE") || check_name_word("LAYOUT")) {
    const std::string word = upper(take_text());
    QL_TRY(property, parse_dictionary_property(word));
    // The property is returned without the node helper because it may be empty. SOURCE with no
    // parenthesis has still been consumed, so it counts as a clause read and the caller's loop
    // continues after it.
    return Out(std::move(property));
  }
  if (check_name_word("ENGINE")) {
    skip();
    match(TokenType::Eq);
    // A string is no engine name: its text would be written back as a bare name.
    if (at_end() || check(TokenType::String) || check_in(parser::kVerbatimTokens)) return fail<Msg::expected_engine_name>();
    const Token name_token = advance();
    Expression engine = ddl::identifier_node(ident(name_token.text, name_token.token_type == TokenType::QuotedIdentifier));
    // A parenthesis makes the engine a call whose callee is the name, even with no arguments:
    // MergeTree() becomes an Anonymous call with an empty list, while MergeTree alone stays an
    // identifier.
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

// ------------------------------------------------------------------ dictionary clauses

// SOURCE(kind(key value ...)) and LAYOUT(kind(...)); nothing when no parenthesis follows the word.
Result<std::optional<Expression>> Parser::parse_dictionary_property(const std::string& word) {
  if (!match(TokenType::LParen)) return std::optional<Expression>();
  DictProperty d;
  d.this_ = ddl::identifier_node(ident(word));
  // The check must come before take_text, which is used here to take a keyword as readily as a
  // name.
  if (!(check_name_like() || is_non_reserved_keyword())) return fail<Msg::expected_dictionary_kind>();
  d.kind = take_text();
  // The inner parentheses are optional. LAYOUT(FLAT) and LAYOUT(FLAT()) both leave settings unset,
  // because the tuple is stored only when it holds at least one pair.
  if (match(TokenType::LParen)) {
    Tuple pairs;
    while (!at_end() && !check(TokenType::RParen)) {
      QL_TRY(key, try_parse_identifier());
      // A word the identifier reader refuses, such as a keyword, still serves as a key through its
      // text. A comma or closing parenthesis is never taken as a key.
      if (!key && !check(TokenType::RParen) && !check(TokenType::Comma)) key = ddl::identifier_node(ident(take_text()));
      std::optional<Expression> value;
      // The column list after STRUCTURE holds names and types, not an operand, so it is captured
      // as text. The parenthesis is part of the test because take_structure_text counts on
      // starting at one.
      const bool structure = key && key->kind() == Kind::Identifier &&
                             parser::eq_word(key->get<Kind::Identifier>().name, "STRUCTURE") && check(TokenType::LParen);
      if (structure) {
        value = ddl::var(take_structure_text());
      } else {
        QL_TRY_ASSIGN(value, parse_dictionary_operand());
      }
      // When neither a key nor a value was read, the loop must stop or it could spin on the same
      // token. The expect after it then reports whatever stands in place of the closing
      // parenthesis.
      if (!key && !value) break;
      if (key && value) {
        Tuple pair;
        pair.expressions.push_back(std::move(*key));
        pair.expressions.push_back(std::move(*value));
        pairs.expressions.push_back(Expression::make<Kind::Tuple>(std::move(pair)));
      }
      // Commas between pairs are optional, so HOST 'h' PORT 1 and HOST 'h', PORT 1 give the same
      // two pairs.
      match(TokenType::Comma);
    }
    QL_TRY_VOID(expect(TokenType::RParen));
    if (!pairs.expressions.empty()) d.settings = Expression::make<Kind::Tuple>(std::move(pairs));
  }
  // This parenthesis closes the clause itself. The one expected above closes the arguments of the
  // kind.
  QL_TRY_VOID(expect(TokenType::RParen));
  return std::optional<Expression>(Expression::make<Kind::DictProperty>(std::move(d)));
}

// STRUCTURE (id UInt64, name Nullable(String)) kept as its text.
std::string Parser::take_structure_text() {
  std::string text;
  // The count is unsigned, so the first token must be an opening parenthesis. For (name
  // Nullable(String)) it goes 1, 2, 1, 0, and the loop ends at 0 with the outer parenthesis
  // included.
  std::size_t depth = 0;
  while (!at_end()) {
    if (match(TokenType::LParen)) {
      text += '(';
      ++depth;
    } else if (match(TokenType::RParen)) {
      text += ')';
      if (--depth == 0) break;
    } else {
      // Spacing is rebuilt, not copied: a token gets one space before it unless it opens the text
      // or follows a parenthesis just opened. Parentheses themselves are added without a space.
      if (!text.empty() && text.back() != '(') text += ' ';
      text += take_text();
    }
  }
  return text;
}

// An operand, or a variable or parameter where no operand reads.
Result<std::optional<Expression>> Parser::parse_dictionary_operand() {
  // parse_primary may have consumed tokens before it failed, so the second attempt has to start
  // from this saved position.
  const std::size_t start = position_;
  auto e = parse_primary();
  if (e) return std::optional<Expression>(std::move(e).value());
  if (parser::survives_trial(e.error())) return unexpected(std::move(e).error());
  set_position(start);
  return parse_variable_or_parameter();
}

// LIFETIME(...) and RANGE(...): MIN a [MAX] b, or one value for the upper bound.
Result<Expression> Parser::parse_dictionary_range(const std::string& word) {
  QL_TRY_VOID(expect(TokenType::LParen));
  DictRange r;
  r.this_ = ddl::var(word);
  // At the end of input there is no current token, so the last token of the stream is tested
  // instead. This is why the skips below are guarded by at_end: a word can match with nothing left
  // to consume.
  auto last_is = [this](std::string_view w) { return at_end() ? parser::eq_word(tokens_.back().text, w) : check_word(w); };
  if (last_is("MIN")) {
    if (!at_end()) skip();
    QL_TRY_ASSIGN(r.min, parse_dictionary_value());
    // MAX may be left out: MIN 300 MAX 360 and MIN 300 360 both give min 300 and max 360.
    if (last_is("MAX") && !at_end()) skip();
    QL_TRY_ASSIGN(r.max, parse_dictionary_value());
  } else {
    QL_TRY_ASSIGN(r.max, parse_dictionary_value());
    // A single value is the upper bound and the lower one is filled in: LIFETIME(300) gives min 0
    // and max 300.
    r.min = number_lit("0");
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  return Expression::make<Kind::DictRange>(std::move(r));
}

// Reads one bound of a range, trying the narrowest form first. A dash and a number are joined into
// one literal, so - 5 becomes -5. Next comes a name, as in RANGE(MIN first MAX last), and only
// then a general operand. The result may be empty, and the caller stores it as it is.
Result<std::optional<Expression>> Parser::parse_dictionary_value() {
  if (check_seq({TokenType::Dash, TokenType::Number})) {
    skip();
    return std::optional<Expression>(number_lit("-" + take_text()));
  }
  QL_TRY(name, try_parse_identifier());
  if (name) return name;
  return parse_dictionary_operand();
}

// ------------------------------------------------------------------ TTL

// TTL rule [action], ... [WHERE cond] [GROUP BY keys [SET aggregates]], after TTL.
Result<Expression> Parser::parse_clickhouse_ttl() {
  MergeTreeTTL ttl;
  for (;;) {
    QL_TRY(rule, parse_ttl_rule());
    if (!rule) break;
    ttl.expressions.push_back(std::move(*rule));
    if (!match(TokenType::Comma)) break;
  }
  if (match(TokenType::Where)) {
    Where w;
    QL_TRY_ASSIGN(w.this_, parse_expression());
    ttl.where_ = Expression::make<Kind::Where>(std::move(w));
  }
  if (match(TokenType::Group)) {
    QL_TRY_VOID(expect(TokenType::By));
    Group g;
    do {
      QL_TRY(key, parse_expression());
      g.expressions.push_back(std::move(key));
    } while (match(TokenType::Comma));
    ttl.group = Expression::make<Kind::Group>(std::move(g));
    // SET is looked for only after a GROUP BY, since the aggregates belong to the grouping.
    // Without GROUP BY, a SET here stays unread.
    if (match(TokenType::Set)) {
      Tuple aggregates;
      do {
        QL_TRY(item, parse_expression());
        aggregates.expressions.push_back(std::move(item));
      } while (match(TokenType::Comma));
      ttl.aggregates = Expression::make<Kind::Tuple>(std::move(aggregates));
    }
  }
  return Expression::make<Kind::MergeTreeTTL>(std::move(ttl));
}

// One rule with its action; a rule the expression reader rejects is kept as its text.
Result<std::optional<Expression>> Parser::parse_ttl_rule() {
  // Serves two purposes: the place to rewind to when the expression reader fails, and the mark
  // that shows whether the text fallback consumed anything.
  const std::size_t start = position_;
  std::optional<Expression> rule;
  auto e = parse_bitwise_or();
  if (e) {
    rule = std::move(e).value();
  } else {
    if (parser::survives_trial(e.error())) return unexpected(std::move(e).error());
    set_position(start);
    std::size_t depth = 0;
    // The statement's end ends the rule too, and each token goes back as written: a quoted name
    // kept without its quotes would read as other SQL.
    while (!at_end() && !check(TokenType::Semicolon)) {
      // Commas and action words end the rule only outside parentheses. In f(a, b) TO DISK 'x' the
      // comma is met at depth 1 and kept, and TO is met at depth 0 and stops the scan.
      if (depth == 0 && (check(TokenType::Comma) || check_word("TO") || check_word("SET") || check_word("GROUP") ||
                         check_word("WHERE") || check_word("DELETE") || check_word("RECOMPRESS")))
        break;
      if (check(TokenType::LParen)) ++depth;
      if (check(TokenType::RParen)) {
        // A closing parenthesis with no partner inside the rule belongs to an enclosing construct,
        // so it is left in place.
        if (depth == 0) break;
        --depth;
      }
      skip();
    }
    // Nothing was consumed, so there is no rule here. The empty result ends the rule loop in
    // parse_clickhouse_ttl.
    if (position_ == start) return std::optional<Expression>();
    std::string text = join_tokens(start, position_);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
    while (!text.empty() && (text.front() == ' ' || text.front() == '\n')) text.erase(text.begin());
    rule = ddl::var(std::move(text));
  }
  // A rule without an action is returned bare. The action node is built only when TO, RECOMPRESS
  // or DELETE follows.
  if (at_end()) return rule;
  MergeTreeTTLAction action;
  // TO counts only together with VOLUME or DISK, and both words are consumed at once. Any other TO
  // is left unread and the rule is returned without an action.
  if (check_word("TO") && (check_word_at(1, "VOLUME") || check_word_at(1, "DISK"))) {
    const bool volume = check_word_at(1, "VOLUME");
    skip(2);
    (volume ? action.to_volume : action.to_disk) = parse_string_literal();
  } else if (check_word("RECOMPRESS")) {
    skip();
    if (check_name_word("CODEC")) {
      skip();
      QL_TRY_VOID(expect(TokenType::LParen));
      std::vector<Expression> args;
      if (!check(TokenType::RParen)) {
        do {
          QL_TRY(arg, parse_expression());
          args.push_back(std::move(arg));
        } while (match(TokenType::Comma));
      }
      QL_TRY_VOID(expect(TokenType::RParen));
      action.recompress = parser::make_function("CODEC", std::move(args));
    } else {
      // Tells two failures apart. If the codec reader consumed something before failing, its error
      // is passed on. If it failed on the very first token, RECOMPRESS is taken as having no codec
      // and parsing resumes there.
      const std::size_t after = position_;
      auto codec = parse_bitwise_or();
      if (codec) action.recompress = std::move(codec).value();
      else if (position_ != after || parser::survives_trial(codec.error())) return unexpected(std::move(codec).error());
      else set_position(after);
    }
  } else if (check_word("DELETE")) {
    skip();
    action.delete_ = ddl::boolean(true);
  } else {
    return rule;
  }
  // The rule is always filled at this point: it came from the expression or from the kept text,
  // and the case with neither has already returned.
  action.this_ = std::move(*rule);
  return std::optional<Expression>(Expression::make<Kind::MergeTreeTTLAction>(std::move(action)));
}

// ORDER BY (a, b) keeps its parentheses as one tuple-valued term; ORDER BY a, b is a list.
Result<Expression> Parser::parse_clickhouse_order_by() {
  if (!match(TokenType::LParen)) {
    QL_TRY(order, parse_ordered_expression(false));
    return Expression::make<Kind::OrderBy>(std::move(order));
  }
  Expression key;
  if (match(TokenType::RParen)) {
    // ORDER BY () is accepted and becomes a tuple with no elements.
    key = Expression::make<Kind::Tuple>(Tuple{});
  } else {
    std::vector<Expression> items;
    do {
      QL_TRY(e, parse_expression());
      items.push_back(std::move(e));
    } while (match(TokenType::Comma));
    QL_TRY_VOID(expect(TokenType::RParen));
    // One item in parentheses stays a Paren and is not made a tuple: ORDER BY (a) holds Paren(a),
    // while ORDER BY (a, b) holds a Tuple of two.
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
// After PRIMARY KEY. Without a parenthesis it is the column form unless a table-level key is
// required; a key list is optional only where columns_optional says so.
Result<Expression> Parser::parse_primary_key_clause(bool columns_optional, bool table_level) {
  // ASC is tried first, so at most one direction word is consumed. Both ASC and no word at all
  // give false.
  const bool desc = !match(TokenType::Asc) && match(TokenType::Desc);
  PrimaryKey pk;
  // A name is taken only when a parenthesis follows at once: PRIMARY KEY pk (id) names the key pk.
  // Otherwise the word is left for the later steps.
  if ((check(TokenType::Identifier) || check(TokenType::Var)) && check_next(TokenType::LParen)) {
    QL_TRY(name, try_parse_identifier());
    if (name) pk.this_ = std::move(*name);
  }
  if (match(TokenType::LParen)) {
    do {
      QL_TRY(item, parse_primary_key_item());
      if (item) pk.expressions.push_back(std::move(*item));
    } while (match(TokenType::Comma));
    QL_TRY_VOID(expect(TokenType::RParen));
  } else if (!table_level) {
    PrimaryKeyColumnConstraint c;
    if (desc) c.desc = ddl::boolean(true);
    c.options = parse_key_constraint_options();
    return Expression::make<Kind::PrimaryKeyColumnConstraint>(std::move(c));
  } else if (!columns_optional) {
    // With columns_optional set this branch is not entered, and a key without columns goes on to
    // its index parameters and options.
    return fail<Msg::expected_primary_key_list>();
  }
  // The index parameters have to be read before the options, because the option reader stops at
  // the first word it does not know.
  QL_TRY_ASSIGN(pk.include, parse_primary_key_index_parameters());
  pk.options = parse_key_constraint_options();
  return Expression::make<Kind::PrimaryKey>(std::move(pk));
}

// INCLUDE (cols), WITH (storage parameters) and USING INDEX TABLESPACE name, each at most once in
// that order; nothing when none of them is written.
Result<std::optional<Expression>> Parser::parse_primary_key_index_parameters() {
  // One item stands for itself and several become a tuple: INCLUDE (a) stores a, INCLUDE (a, b)
  // stores a Tuple of two.
  auto list = [](std::vector<Expression> items) {
    if (items.size() == 1) return std::move(items.front());
    Tuple t;
    t.expressions = std::move(items);
    return Expression::make<Kind::Tuple>(std::move(t));
  };
  IndexParameters p;
  bool any = false;
  if (match_identifier_word("INCLUDE")) {
    any = true;
    QL_TRY(names, parse_parenthesised_names());
    std::vector<Expression> columns;
    for (Identifier& name : names) columns.push_back(ddl::identifier_node(std::move(name)));
    p.include = list(std::move(columns));
  }
  // WITH is consumed only when a parenthesis follows, so a WITH that starts something else is left
  // for the caller.
  if (check_seq({TokenType::With, TokenType::LParen})) {
    any = true;
    skip(2);
    std::vector<Expression> parameters;
    do {
      QL_TRY(parameter, parse_expression());
      parameters.push_back(std::move(parameter));
    } while (match(TokenType::Comma));
    QL_TRY_VOID(expect(TokenType::RParen));
    p.with_storage = list(std::move(parameters));
  }
  // All three words are checked before skip(3) consumes them, so USING INDEX without TABLESPACE is
  // left untouched.
  if (check_seq({TokenType::Using, TokenType::Index}) && check_word_at(2, "TABLESPACE")) {
    any = true;
    skip(3);
    QL_TRY(space, parse_name_token());
    p.tablespace = ddl::identifier_node(std::move(space));
  }
  if (!any) return std::nullopt;
  return std::optional<Expression>(Expression::make<Kind::IndexParameters>(std::move(p)));
}

// Reads one entry of the key list. Dialects with expression keys go straight to the expression
// reader. Elsewhere a name followed by a parenthesis, such as lower(a), is also read as an
// expression so that the call stays whole. Other entries are tried as a simple value first, with
// the expression reader as the last resort.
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
  // Each turn reads one option and the loop stops at the first token that starts none. ON DELETE
  // SET NULL NOT ENFORCED yields two entries, "ON DELETE SET NULL" and "NOT ENFORCED". With no
  // options the vector is empty.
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
      // Both words were checked before either is consumed, so a NOT NULL after the key is left for
      // the caller.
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
