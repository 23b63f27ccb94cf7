// The element list of CREATE TABLE and the table-level constraints: constraint bodies, their
// modifiers, key part lists, index and ClickHouse INDEX / PROJECTION elements, LIKE, periods.
#include "sql/parser/ddl_table_rules.hpp"

namespace vernatic {

using namespace parser_detail;

// ------------------------------------------------------------------ the element list

Result<Parser::TableElements> Parser::parse_table_elements() {
  // An empty list is allowed and gives an empty result, because the closing parenthesis is looked
  // for before the first element is read. The parenthesis itself is left for the caller to
  // consume.
  TableElements out;
  do {
    // The same test runs again after a comma, so a trailing comma as in (a INT, ) ends the list
    // without an error.
    if (check(TokenType::RParen)) break;
    QL_TRY(element, parse_table_element());
    // parse_table_element fills exactly one of its two members, so an element without a column
    // holds a constraint and can be dereferenced. Columns and constraints go to separate lists,
    // which keeps the order within each list but not the order between them.
    if (element.column) out.columns.push_back(std::move(*element.column));
    else out.constraints.push_back(std::move(*element.constraint));
  } while (match(TokenType::Comma));
  return out;
}

// The leading words decide whether an element is a constraint, an index or a similar clause, and
// whatever no rule claims is read as a column definition. Several of these words are also legal
// column names, so some rules look further ahead before they consume anything.
Result<Parser::TableElement> Parser::parse_table_element() {
  // Lifts the result of a constraint rule into a TableElement and passes an error through
  // unchanged, so that each case below can return directly.
  auto constraint = [](Result<TableConstraint> r) -> Result<TableElement> {
    if (!r) return unexpected(std::move(r).error());
    TableElement e;
    e.constraint = std::move(r).value();
    return e;
  };
  // One feature flag picks between two readings of INDEX: the form with key parts in parentheses,
  // and the form with an expression. KEY, FULLTEXT, SPATIAL and a bare CHECK element are taken
  // here only in the first reading, PROJECTION only in the second.
  const bool index_elements = !features_.expression_index_elements;
  if (!at_end()) {
    switch (peek().token_type) {
      case TokenType::Constraint: {
        skip();
        // The name is read here and handed down, so the body parser starts at the word that tells
        // the kind of constraint.
        QL_TRY(name, expect_name_mysql_aware());
        return constraint(parse_table_constraint_body(std::move(name)));
      }
      case TokenType::ForeignKey:
      case TokenType::PrimaryKey:
      case TokenType::Unique:
      case TokenType::Exclude: return constraint(parse_table_constraint_body(std::nullopt));
      case TokenType::Like: return constraint(parse_like_element());
      case TokenType::Check:
        // The parenthesis is required in the lookahead. A check that is written without one is not
        // claimed here and goes on to the column rule.
        if (index_elements && check_next(TokenType::LParen)) return constraint(parse_table_constraint_body(std::nullopt));
        break;
      case TokenType::Index:
        return constraint(index_elements ? parse_index_element() : parse_expression_index_element());
      case TokenType::Key:
        // KEY (a) and KEY k (a) are indexes. In key INT no parenthesis follows in either place, so
        // the element is read as a column named key.
        if (index_elements && (check_next(TokenType::LParen) ||
                               (peek_at(1) && is_name_token(peek_at(1)->token_type) && check_at(2, TokenType::LParen))))
          return constraint(parse_index_element());
        break;
      default: break;
    }
    // These words have no token type of their own in the switch, so they are compared as names
    // after it. The word is not consumed, since parse_index_element reads it again to set the
    // kind.
    if (index_elements && (check_name_word("FULLTEXT") || check_name_word("SPATIAL"))) return constraint(parse_index_element());
    // All three words are checked before the call because parse_period_element skips them unseen.
    // A column named period fails this test and reaches the column rule.
    if (check_name_word("PERIOD") && check_next(TokenType::For) && peek_at(2) && is_name_token(peek_at(2)->token_type) &&
        parser::eq_word(peek_at(2)->text, "SYSTEM_TIME"))
      return constraint(parse_period_element());
    // INITIALLY as an element of its own becomes a constraint, while INITIALLY after a constraint
    // is taken by parse_constraint_modifier. Here one of the two words must follow, or parsing
    // fails.
    if (check_name_word("INITIALLY")) {
      skip();
      TableConstraint::InitiallyDeferred d;
      if (match_identifier_word("DEFERRED")) d.deferred = true;
      else if (!match_identifier_word("IMMEDIATE")) return fail<Msg::expected_deferred_or_immediate>();
      TableElement e;
      e.constraint = TableConstraint(d);
      return e;
    }
    if (features_.expression_index_elements && check_name_word("PROJECTION")) return constraint(parse_projection_element());
  }
  // This must stay last: parse_column_definition would otherwise take words such as PERIOD or
  // PROJECTION as column names.
  QL_TRY(column, parse_column_definition());
  TableElement e;
  e.column = std::move(column);
  return e;
}

// Reads LIKE, the source table and then any number of INCLUDING or EXCLUDING options, which are
// kept in the order written because a later option may refine an earlier one.
Result<TableConstraint> Parser::parse_like_element() {
  QL_TRY_VOID(expect(TokenType::Like));
  TableConstraint::Like like;
  QL_TRY_ASSIGN(like.source, parse_table_name());
  while (check_name_word("INCLUDING") || check_name_word("EXCLUDING")) {
    // The action has to be read before skip(), which moves past the word it is taken from.
    const LikeOptionAction action = check_name_word("INCLUDING") ? LikeOptionAction::Including : LikeOptionAction::Excluding;
    skip();
    QL_TRY(word, parse_identifier());
    // The option word is stored in upper case and is not compared with a list of known options, so
    // INCLUDING defaults and INCLUDING DEFAULTS give the same entry.
    like.options.emplace_back(action, upper(word));
  }
  return TableConstraint(std::move(like));
}

Result<TableConstraint> Parser::parse_period_element() {
  // Steps over PERIOD FOR SYSTEM_TIME without looking. The caller must have matched all three
  // words, as parse_table_element does.
  skip(3);
  TableConstraint::PeriodForSystemTime p;
  QL_TRY_VOID(expect(TokenType::LParen));
  QL_TRY_ASSIGN(p.start_col, expect_name_mysql_aware());
  QL_TRY_VOID(expect(TokenType::Comma));
  QL_TRY_ASSIGN(p.end_col, expect_name_mysql_aware());
  QL_TRY_VOID(expect(TokenType::RParen));
  return TableConstraint(std::move(p));
}

// USING BTREE or USING HASH; a USING before another word is consumed and records nothing.
std::optional<std::string> Parser::parse_index_method() {
  if (!match(TokenType::Using)) return std::nullopt;
  if (check_name_word("BTREE") || check_name_word("HASH")) return upper(take_text());
  return std::nullopt;
}

// [FULLTEXT | SPATIAL] [INDEX | KEY] [USING m] [name] [USING m] (key parts) modifiers
Result<TableConstraint> Parser::parse_index_element() {
  TableConstraint::Index ix;
  // The word is optional, and kind keeps its initial value for a plain INDEX or KEY.
  if (check_name_word("FULLTEXT") || check_name_word("SPATIAL")) ix.kind = upper(take_text());
  if (match(TokenType::Key)) ix.use_key_keyword = true;
  else match(TokenType::Index);
  // The method may stand before or after the name. The second place is tried only if the first
  // gave nothing, so in USING HASH i (a) the name i is still found between the two attempts.
  std::optional<std::string> method = parse_index_method();
  if (check_name_like()) {
    // Whether the name is quoted must be noted first, because take_text() moves on to the next
    // token and returns only the text.
    const bool quoted = check(TokenType::QuotedIdentifier);
    ix.name = ident(take_text(), quoted);
  }
  if (!method) method = parse_index_method();
  QL_TRY_VOID(expect(TokenType::LParen));
  QL_TRY_ASSIGN(ix.columns, parse_key_part_list());
  QL_TRY_VOID(expect(TokenType::RParen));
  ix.modifiers = parse_constraint_modifiers();
  // The method is stored after the modifiers, since assigning the whole modifiers object would
  // overwrite it. A method in front of the columns also wins over one behind them: INDEX i USING
  // BTREE (a) USING HASH ends with BTREE and using_before_columns set.
  if (method) {
    ix.modifiers.using_ = std::move(method);
    ix.modifiers.using_before_columns = true;
  }
  return TableConstraint(std::move(ix));
}

// INDEX name expression [TYPE type] [GRANULARITY n]
Result<TableConstraint> Parser::parse_expression_index_element() {
  // Consumes INDEX, which the caller has only looked at.
  skip();
  TableConstraint::Index ix;
  QL_TRY_ASSIGN(ix.name, parse_identifier_or_placeholder());
  auto expr = parse_and();
  if (!expr) {
    // Errors that survives_trial picks out are passed on as they are. Other failures are replaced
    // by one message saying that an index expression was expected.
    if (parser::survives_trial(expr.error())) return unexpected(std::move(expr).error());
    return fail<Msg::expected_index_expression>();
  }
  ix.expression = std::move(expr).value();
  // TYPE and GRANULARITY are each optional, but they are tried once and in this order.
  if (match(TokenType::Type)) QL_TRY_ASSIGN(ix.index_type, parse_index_type());
  if (match_identifier_word("GRANULARITY")) QL_TRY_ASSIGN(ix.granularity, parse_expression());
  return TableConstraint(std::move(ix));
}

// Tries three readings in turn: a function call, a plain identifier, and finally a token that
// neither rule takes, such as a keyword, whose text then serves as the type name. The last reading
// has to build its own argument list.
Result<std::optional<Expression>> Parser::parse_index_type() {
  QL_TRY(call, parse_call_with_odbc_escape());
  if (call) return call;
  if (at_end() || check(TokenType::Identifier) || check(TokenType::Var)) return try_parse_identifier();
  std::string name = take_text();
  // Without a parenthesis the word alone is the type and becomes an identifier node. With one,
  // w(1, 2) becomes a function w with two arguments.
  if (!match(TokenType::LParen)) return std::optional<Expression>(ddl::identifier_node(ident(std::move(name))));
  std::vector<Expression> args;
  // Empty parentheses are accepted and give a function without arguments.
  if (!check(TokenType::RParen)) {
    do {
      QL_TRY(arg, parse_expression());
      args.push_back(std::move(arg));
    } while (match(TokenType::Comma));
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  return std::optional<Expression>(parser::make_function(name, std::move(args)));
}

// PROJECTION name (query) [WITH SETTINGS (...)] | PROJECTION name INDEX expr [TYPE t]
Result<TableConstraint> Parser::parse_projection_element() {
  skip();
  TableConstraint::Projection p;
  QL_TRY_ASSIGN(p.name, parse_identifier_or_placeholder());
  if (match(TokenType::LParen)) {
    QL_TRY_ASSIGN(p.expression, parse_table_query());
    QL_TRY_VOID(expect(TokenType::RParen));
    // Both words are tested before either is consumed, so a WITH that is not followed by SETTINGS
    // stays in place for the caller.
    if (check_seq({TokenType::With, TokenType::Settings})) {
      skip(2);
      // The opening parenthesis is consumed here and the closing one by skip_projection_settings.
      if (match(TokenType::LParen)) QL_TRY_VOID(skip_projection_settings());
    }
  } else if (match(TokenType::Index)) {
    // Remembers where the expression should begin, so that a failure on its first token can be
    // told from one further in.
    const std::size_t start = position_;
    auto expr = parse_bitwise_or();
    if (!expr) {
      // If nothing was consumed, no expression was there at all and the specific message fits
      // best. If the parser got further, its own error says more and is returned instead.
      if (position_ == start && !parser::survives_trial(expr.error())) return fail<Msg::expected_projection_index_expression>();
      return unexpected(std::move(expr).error());
    }
    std::string type_name;
    if (match(TokenType::Type) && !at_end() && !check(TokenType::RParen) && !check(TokenType::Comma)) type_name = take_text();
    // The index form is kept as raw text and not as a tree. PROJECTION p INDEX a TYPE t stores the
    // text INDEX a TYPE t, with the expression rendered by display_text.
    std::string text = "INDEX " + display_text(*expr);
    text += type_name.empty() ? " " : " TYPE " + type_name;
    p.expression = ddl::raw(std::move(text));
  } else {
    // A projection that has only a name gets a Null node, so its expression is set on every path.
    p.expression = Expression::make<Kind::Null>();
  }
  return TableConstraint(std::move(p));
}

// The settings of a projection are read and dropped.
Result<void> Parser::skip_projection_settings() {
  while (!at_end() && !check(TokenType::RParen)) {
    // A token that cannot be a name ends the loop, and the check for the closing parenthesis after
    // it then reports the error.
    if (!check_name_like() && !can_be_alias()) break;
    skip();
    // The value is optional. It is parsed only to step over it, but an error inside it still fails
    // the whole projection.
    if (match(TokenType::Eq)) QL_TRY_VOID(parse_primary());
    if (!match(TokenType::Comma)) break;
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  return {};
}

// ------------------------------------------------------------------ constraint bodies

Result<TableConstraint> Parser::parse_table_constraint_body(std::optional<Identifier> name) {
  // Picks the rule from the current token. CONSTRAINT and its name must already be consumed and
  // are passed in as name, which is empty for an unnamed constraint. The rules called here skip
  // their own leading words, so nothing is consumed before the call.
  if (!at_end()) {
    switch (peek().token_type) {
      case TokenType::PrimaryKey:
        // PRIMARY and KEY are two tokens here. Both must be present because
        // parse_primary_key_constraint skips two tokens unseen; FOREIGN KEY works the same way.
        if (check_next(TokenType::Key)) return parse_primary_key_constraint(std::move(name));
        break;
      case TokenType::Unique: return parse_unique_table_constraint(std::move(name));
      case TokenType::ForeignKey:
        if (check_next(TokenType::Key)) return parse_foreign_key_constraint(std::move(name));
        break;
      case TokenType::Check: return parse_check_constraint(std::move(name));
      case TokenType::Exclude: return parse_exclude_constraint(std::move(name));
      // The form DEFAULT expression FOR column: the default is stated at table level, so the
      // column it belongs to has to be named.
      case TokenType::Default: {
        skip();
        TableConstraint::Default d;
        d.name = std::move(name);
        QL_TRY_ASSIGN(d.expression, parse_expression());
        QL_TRY_VOID(expect(TokenType::For));
        QL_TRY_ASSIGN(d.column, parse_name_token());
        return TableConstraint(std::move(d));
      }
      default: break;
    }
    // ASSUME is compared as a name after the switch, and only where the feature is on. Otherwise
    // it ends in the error below like any other unknown word.
    if (features_.expression_key_constraints && check_name_word("ASSUME")) return parse_assume_constraint(std::move(name));
  }
  return fail<Msg::expected_table_constraint>();
}

// Returns the word in upper case, or nothing, in which case no token is consumed.
std::optional<std::string> Parser::parse_clustering_word() {
  if (check_name_word("CLUSTERED") || check_name_word("NONCLUSTERED")) return upper(take_text());
  return std::nullopt;
}

Result<TableConstraint> Parser::parse_primary_key_constraint(std::optional<Identifier> name) {
  skip(2);
  TableConstraint::PrimaryKey pk;
  // This must be recorded before the code below may fill name from an index name. PRIMARY KEY pk
  // (a) ends up with the name pk but with has_constraint_keyword false.
  pk.has_constraint_keyword = name.has_value();
  std::optional<std::string> clustered = parse_clustering_word();
  const bool expression_keys = features_.expression_key_constraints;
  // A name after PRIMARY KEY is looked for only if CONSTRAINT gave none. With expression keys it
  // is not looked for at all, because there a word in this place is the key column itself.
  if (!name && !expression_keys) {
    if (check_name_like()) {
      QL_TRY_ASSIGN(name, parse_name_token());
    } else if (features_.string_index_names && check(TokenType::String)) {
      // A name written as a string is marked as quoted, since its text need not be a valid bare
      // word.
      name = ident(take_text(), true);
    }
  }
  // With expression keys a single column may stand without parentheses, as in PRIMARY KEY id.
  if (expression_keys && !check(TokenType::LParen) && (check_name_like() || can_be_alias())) {
    QL_TRY(column, parse_identifier_or_placeholder());
    pk.columns.push_back(std::move(column));
  } else {
    QL_TRY_VOID(expect(TokenType::LParen));
    // Empty parentheses are accepted and leave the column list empty.
    if (!check(TokenType::RParen)) {
      if (expression_keys) {
        do {
          QL_TRY(e, parse_expression());
          // Columns are identifiers, so a key expression is flattened to text: PRIMARY KEY (a,
          // f(b)) gives one identifier named a and one named f(b).
          pk.columns.push_back(ident(expression_to_text(e)));
        } while (match(TokenType::Comma));
      } else {
        QL_TRY_ASSIGN(pk.columns, parse_key_part_list());
      }
    }
    QL_TRY_VOID(expect(TokenType::RParen));
  }
  if (match_identifier_word("INCLUDE")) QL_TRY_ASSIGN(pk.include_columns, parse_parenthesised_names());
  pk.modifiers = parse_constraint_modifiers();
  // Set after the modifiers are parsed, because that assignment replaces the whole object and
  // would lose the clustering word read earlier.
  pk.modifiers.clustered = std::move(clustered);
  pk.name = std::move(name);
  return TableConstraint(std::move(pk));
}

// ( a, b.c ) after a word: the names between the parentheses.
Result<std::vector<Identifier>> Parser::parse_parenthesised_names() {
  QL_TRY_VOID(expect(TokenType::LParen));
  QL_TRY(names, parse_dotted_name());
  QL_TRY_VOID(expect(TokenType::RParen));
  return names;
}

// Reads both the UNIQUE constraint and the UNIQUE INDEX or UNIQUE KEY form, and decides only at
// the end which of the two it builds. The words between UNIQUE and the columns are tried in a
// fixed order: clustering, INDEX or KEY, NULLS, then a name.
Result<TableConstraint> Parser::parse_unique_table_constraint(std::optional<Identifier> name) {
  skip();
  std::optional<std::string> clustered = parse_clustering_word();
  const bool index_word = match(TokenType::Index) || match(TokenType::Key);
  bool nulls_not_distinct = false;
  // All the words are checked before any is skipped, so an index or column that is itself named
  // nulls is not swallowed.
  if (check_word("NULLS") && check_word_at(1, "NOT") && check_word_at(2, "DISTINCT")) {
    skip(3);
    nulls_not_distinct = true;
  } else if (check_word("NULLS") && check_word_at(1, "DISTINCT")) {
    skip(2);  // what every unique key does
  }
  // A key's own name stands beside its CONSTRAINT name too, and is the one the key takes.
  std::optional<Identifier> index_name;
  // A word counts as a name only with a parenthesis right behind it. In UNIQUE k (a) the k is the
  // name, while in UNIQUE a the word is left to be read as the column below.
  if (check_name_like() && check_next(TokenType::LParen)) QL_TRY_ASSIGN(index_name, parse_name_token());
  std::vector<Identifier> columns;
  bool parenthesised = false;
  if (match(TokenType::LParen)) {
    QL_TRY_ASSIGN(columns, parse_key_part_list());
    QL_TRY_VOID(expect(TokenType::RParen));
    parenthesised = true;
  } else {
    QL_TRY(column, expect_identifier());
    columns.push_back(ident(std::move(column)));
  }
  ConstraintModifiers modifiers = parse_constraint_modifiers();
  modifiers.clustered = std::move(clustered);
  // UNIQUE KEY k (a, b) becomes an Index of kind UNIQUE. UNIQUE (a) has no index word, and UNIQUE
  // a has no parentheses, so both become a Unique constraint.
  if (parenthesised && index_word) {
    TableConstraint::Index ix;
    ix.name = index_name ? std::move(index_name) : std::move(name);
    ix.columns = std::move(columns);
    ix.kind = "UNIQUE";
    ix.modifiers = std::move(modifiers);
    ix.use_key_keyword = true;
    return TableConstraint(std::move(ix));
  }
  TableConstraint::Unique u;
  // Tells a name given by CONSTRAINT from one written after UNIQUE: UNIQUE k (a) has the name k
  // but leaves this false.
  u.has_constraint_keyword = name.has_value();
  u.name = index_name ? std::move(index_name) : std::move(name);
  u.columns = std::move(columns);
  u.columns_parenthesized = parenthesised;
  u.modifiers = std::move(modifiers);
  u.nulls_not_distinct = nulls_not_distinct;
  return TableConstraint(std::move(u));
}

Result<TableConstraint> Parser::parse_foreign_key_constraint(std::optional<Identifier> name) {
  skip(2);
  TableConstraint::ForeignKey fk;
  // The name of the index the key makes names the key too where no CONSTRAINT name does; beside
  // one it is not kept (the engine names both the key and its index by the CONSTRAINT name).
  if (check_name_like() && check_next(TokenType::LParen)) {
    QL_TRY(index_name, parse_name_token());
    if (!name) name = std::move(index_name);
  }
  fk.name = std::move(name);
  QL_TRY_ASSIGN(fk.columns, parse_parenthesised_names());
  // With REFERENCES, parse_foreign_key_ref reads what follows. Without it, ON DELETE and ON UPDATE
  // are read here and stored on the key itself.
  if (match(TokenType::References)) {
    QL_TRY_ASSIGN(fk.references, parse_foreign_key_ref());
  } else {
    // ON is only looked at until the next word is known. An ON that starts something else, such as
    // ON CONFLICT, stays unconsumed for the modifiers below. If the same event is given twice, the
    // later action replaces the earlier.
    while (check(TokenType::On)) {
      if (check_next(TokenType::Delete)) {
        skip(2);
        QL_TRY_ASSIGN(fk.on_delete, parse_referential_action());
      } else if (check_next(TokenType::Update)) {
        skip(2);
        QL_TRY_ASSIGN(fk.on_update, parse_referential_action());
      } else {
        break;
      }
    }
  }
  fk.modifiers = parse_constraint_modifiers();
  return TableConstraint(std::move(fk));
}

// A condition in parentheses, where a query may stand as well.
Result<Expression> Parser::parse_parenthesised_condition() {
  QL_TRY_VOID(expect(TokenType::LParen));
  // SELECT or WITH as the first token means that a query stands in the parentheses; anything else
  // is read as an ordinary expression.
  Result<Expression> e = (check(TokenType::Select) || check(TokenType::With)) ? parse_table_query() : parse_expression();
  if (!e) return e;
  QL_TRY_VOID(expect(TokenType::RParen));
  return e;
}

Result<TableConstraint> Parser::parse_check_constraint(std::optional<Identifier> name) {
  skip();
  TableConstraint::Check c;
  c.name = std::move(name);
  // The bare form is read only where the feature allows it. Elsewhere a missing parenthesis is
  // reported by parse_parenthesised_condition.
  if (!check(TokenType::LParen) && features_.unparenthesised_checks) {
    QL_TRY_ASSIGN(c.expression, parse_or());
  } else {
    QL_TRY_ASSIGN(c.expression, parse_parenthesised_condition());
  }
  c.modifiers = parse_constraint_modifiers();
  return TableConstraint(std::move(c));
}

// Like CHECK, but parentheses are optional without a further feature test, and no modifiers are
// read after the condition.
Result<TableConstraint> Parser::parse_assume_constraint(std::optional<Identifier> name) {
  skip();
  TableConstraint::Assume a;
  a.name = std::move(name);
  if (check(TokenType::LParen)) {
    QL_TRY_ASSIGN(a.expression, parse_parenthesised_condition());
  } else {
    QL_TRY_ASSIGN(a.expression, parse_expression());
  }
  return TableConstraint(std::move(a));
}

// One EXCLUDE element's text, up to its WITH at the outer level: each token as written (a string,
// quoted name or dollar string keeps its quotes), a blank between tokens except around brackets
// and before commas.
std::string Parser::take_exclude_element_text() {
  std::string text;
  std::size_t depth = 0;
  bool after_open = false;
  // At depth 0 a closing parenthesis or WITH ends the element and stays unconsumed. A WITH inside
  // brackets belongs to the text. Because the loop stops at an unmatched closing parenthesis, the
  // unsigned depth is never decremented below zero.
  while (!at_end() && !(depth == 0 && (check(TokenType::RParen) || check(TokenType::With)))) {
    const TokenType t = peek().token_type;
    if (t == TokenType::LParen) ++depth;
    if (t == TokenType::RParen) --depth;
    const bool tight = t == TokenType::LParen || t == TokenType::RParen || t == TokenType::Comma;
    // For lower ( name ) the pieces join as lower, lower(, lower(name and lower(name). No blank
    // goes before a bracket or comma or after an opening bracket, so f ( a , b ) becomes f(a, b).
    if (!text.empty() && !tight && !after_open) text += ' ';
    // The token is addressed by position, so it must be read before skip() moves on.
    text += written_token(position_, false);
    after_open = t == TokenType::LParen;
    skip();
  }
  return text;
}

// Reads the elements and then the optional clauses in a fixed order: INCLUDE, WITH, USING INDEX
// TABLESPACE, WHERE and the modifiers. A clause out of this order is not picked up by its own
// step.
Result<TableConstraint> Parser::parse_exclude_constraint(std::optional<Identifier> name) {
  skip();
  TableConstraint::Exclude x;
  x.name = std::move(name);
  if (match(TokenType::Using)) QL_TRY_ASSIGN(x.using_, expect_identifier());
  QL_TRY_VOID(expect(TokenType::LParen));
  do {
    ExcludeElement el;
    el.expression = take_exclude_element_text();
    QL_TRY_VOID(expect(TokenType::With));
    // The operator is taken as exactly one token. The element text before it has already stopped
    // at WITH.
    el.operator_ = take_text();
    x.elements.push_back(std::move(el));
  } while (match(TokenType::Comma));
  QL_TRY_VOID(expect(TokenType::RParen));
  if (match_identifier_word("INCLUDE")) QL_TRY_ASSIGN(x.include_columns, parse_parenthesised_names());
  if (match(TokenType::With)) {
    QL_TRY_VOID(expect(TokenType::LParen));
    do {
      QL_TRY(key, expect_identifier());
      QL_TRY_VOID(expect(TokenType::Eq));
      x.with_params.emplace_back(std::move(key), take_written_token());
    } while (match(TokenType::Comma));
    QL_TRY_VOID(expect(TokenType::RParen));
  }
  // This has to run before the modifiers, which know the same words and would store the tablespace
  // in their own field instead of using_index_tablespace of the constraint.
  if (check_seq({TokenType::Using, TokenType::Index})) {
    skip(2);
    if (match_identifier_word("TABLESPACE")) QL_TRY_ASSIGN(x.using_index_tablespace, expect_identifier());
  }
  if (match(TokenType::Where)) {
    QL_TRY_VOID(expect(TokenType::LParen));
    QL_TRY_ASSIGN(x.where_clause, parse_expression());
    QL_TRY_VOID(expect(TokenType::RParen));
  }
  x.modifiers = parse_constraint_modifiers();
  return TableConstraint(std::move(x));
}

// ------------------------------------------------------------------ modifiers and key parts

ConstraintModifiers Parser::parse_constraint_modifiers() {
  // Modifiers may come in any order, and for a repeated one the later value wins. No error is
  // returned: the loop stops at the first token that starts no modifier and leaves it to the
  // caller.
  ConstraintModifiers m;
  // The loop ends only because every path of parse_constraint_modifier that returns true has
  // consumed at least one token. A new modifier must keep to that.
  while (!at_end() && parse_constraint_modifier(m)) {
  }
  return m;
}

// One modifier; false when the current token starts none.
bool Parser::parse_constraint_modifier(ConstraintModifiers& m) {
  // Words that arrive as names are settled here, and an unknown one returns false without being
  // consumed. The switch below is for modifiers that begin with a keyword token.
  if (check_name_like()) {
    if (match_identifier_word("ENFORCED")) m.enforced = true;
    else if (match_identifier_word("DEFERRABLE")) m.deferrable = true;
    else if (match_identifier_word("INITIALLY")) {
      if (match_identifier_word("DEFERRED")) m.initially_deferred = true;
      else if (match_identifier_word("IMMEDIATE")) m.initially_deferred = false;
    } else if (match_identifier_word("NORELY")) m.norely = true;
    else if (match_identifier_word("RELY")) m.rely = true;
    else if (match_identifier_word("VISIBLE")) m.visible = true;
    else if (match_identifier_word("INVISIBLE")) m.visible = false;
    else if (match_identifier_word("ENGINE_ATTRIBUTE")) {
      // The equals sign is optional, so the result of match is ignored.
      match(TokenType::Eq);
      if (check(TokenType::String)) m.engine_attribute = take_text();
    } else return false;
    return true;
  }
  switch (peek().token_type) {
    case TokenType::Not:
      skip();
      // NOT ENFORCED and NOT DEFERRABLE write false to the same fields that the positive words set
      // to true, while NOT VALID has a field of its own.
      if (match_identifier_word("ENFORCED")) m.enforced = false;
      else if (match_identifier_word("DEFERRABLE")) m.deferrable = false;
      else if (match_identifier_word("VALID")) m.not_valid = true;
      return true;
    case TokenType::Comment:
      skip();
      if (check(TokenType::String)) m.comment = take_text();
      return true;
    case TokenType::On: {
      const Token* next = peek_at(1);
      // ON is left in place unless a name follows, so a clause of another kind can still be read
      // by the caller.
      if (!next || !is_name_token(next->token_type)) return false;
      if (parser::eq_word(next->text, "CONFLICT")) {
        skip(2);
        // ABORT and FAIL are compared as names, while IGNORE, REPLACE and ROLLBACK have token
        // types of their own. The action is stored in upper case.
        if (check_name_word("ABORT") || check_name_word("FAIL") || check(TokenType::Ignore) || check(TokenType::Replace) ||
            check(TokenType::Rollback))
          m.on_conflict = upper(take_text());
        return true;
      }
      skip();
      // Any name other than CONFLICT is taken as a filegroup, so ON fg1 sets on_filegroup to fg1.
      // The pointer next was taken before ON was skipped and still refers to the name.
      Identifier fg = ident(next->text, next->token_type == TokenType::QuotedIdentifier);
      skip();
      m.on_filegroup = std::move(fg);
      return true;
    }
    case TokenType::Using:
      // USING INDEX TABLESPACE name places a key's index; without a name after it the words are
      // left for the caller to reject.
      if (check_next(TokenType::Index) && check_word_at(2, "TABLESPACE") && check_in_at(3, parser::kNameTokens)) {
        skip(3);
        const Token t = advance();
        m.using_index_tablespace = ident(t.text, t.token_type == TokenType::QuotedIdentifier);
        return true;
      }
      skip();
      if (check_name_word("BTREE") || check_name_word("HASH")) m.using_ = upper(take_text());
      return true;
    case TokenType::With:
      // WITH is consumed only together with PARSER or an opening parenthesis. Any other WITH
      // returns false, so that it can begin a clause of the surrounding statement.
      if (check_identifier_word_at(1, "PARSER")) {
        skip(2);
        if (check_name_like() || can_be_alias()) m.with_parser = take_text();
        return true;
      }
      if (check_next(TokenType::LParen)) {
        skip(2);
        parse_modifier_options(m);
        return true;
      }
      return false;
    default: return false;
  }
}

// WITH ( key = value, ... ): a key without a value is dropped; a missing ) is no error.
void Parser::parse_modifier_options(ConstraintModifiers& m) {
  // The opening parenthesis is already consumed. For (a = 80, b) the pair a and 80 is stored; b is
  // then read as a key, neither a comma nor an equals sign follows, and the loop ends without
  // storing it.
  while (!at_end() && !check(TokenType::RParen)) {
    std::string key = take_text();
    // A key directly followed by a comma has no value, so the loop goes on with the next key.
    if (match(TokenType::Comma)) continue;
    if (!match(TokenType::Eq) || at_end()) break;
    m.with_options.emplace_back(std::move(key), take_written_token());
    if (!match(TokenType::Comma)) break;
  }
  match(TokenType::RParen);
}

Result<std::string> Parser::parse_clickhouse_name_part() {
  // A column may be named by a word that is a keyword only elsewhere (body, status, key_block_size).
  if (check_name_like() || is_non_reserved_keyword()) return take_text();
  if (features_.brace_query_parameters && check_brace_parameter()) {
    QL_TRY(name, parse_name_token());
    return name.name;
  }
  return fail<Msg::expected_identifier>(found_name());
}

// Key columns with their prefix length and direction kept in the name: a(10) DESC.
Result<std::vector<Identifier>> Parser::parse_key_part_list() {
  std::vector<Identifier> parts;
  do {
    // Read before the name is consumed, because afterwards the current token is already the one
    // behind it.
    const bool quoted = check(TokenType::QuotedIdentifier);
    QL_TRY(name, parse_clickhouse_name_part());
    Identifier part = ident(std::move(name), quoted);
    // The comments belong to the token just consumed. They must be fetched before a prefix length
    // or a direction is matched, which would make another token the previous one.
    part.set_trailing_comments(previous_trailing_comments());
    if (match(TokenType::LParen)) {
      // The length is optional inside the parentheses, but the closing one is required. With a(10)
      // the name grows from a to a(10), and a direction is appended after that.
      if (check(TokenType::Number)) part.name += "(" + take_text() + ")";
      QL_TRY_VOID(expect(TokenType::RParen));
    }
    if (match(TokenType::Asc)) part.name += " ASC";
    else if (match(TokenType::Desc)) part.name += " DESC";
    parts.push_back(std::move(part));
  } while (match(TokenType::Comma));
  return parts;
}

// ------------------------------------------------------------------ key expressions as text

std::string Parser::expression_to_text(const Expression& e) const {
  // Renders a key expression for parse_primary_key_constraint, which stores its columns as names.
  // Function arguments are rendered by recursion, so f(g(a), 1) comes back in that same form.
  switch (e.kind()) {
    case Kind::Literal: {
      const Literal& lit = e.get<Kind::Literal>();
      if (const auto* s = lit.get_if<Literal::String>()) return string_text_as_read(s->_0);
      if (const auto* n = lit.get_if<Literal::Number>()) return n->_0;
      return "?";
    }
    case Kind::Boolean: return e.get<Kind::Boolean>().value ? "TRUE" : "FALSE";
    case Kind::Null: return "NULL";
    case Kind::Identifier: return e.get<Kind::Identifier>().name;
    case Kind::Column: {
      const Column& c = e.get<Kind::Column>();
      // Table and column are quoted separately, so a quoted column of a plain table t gives t."x
      // y", while an unquoted part is written bare.
      auto part = [](const Identifier& id) { return id.quoted ? double_quoted_text(id.name) : id.name.str(); };
      return c.table() ? part(*c.table()) + "." + part(c.name) : part(c.name);
    }
    case Kind::Function: {
      const Function& f = e.get<Kind::Function>();
      std::string out = f.name + "(";
      for (std::size_t i = 0; i < f.args.size(); ++i) out += (i ? ", " : "") + expression_to_text(f.args[i]);
      return out + ")";
    }
    default: return "?";
  }
}

// ------------------------------------------------------------------ PARTITION OF elements

Result<Parser::TableElements> Parser::parse_partition_of_elements() {
  // Unlike parse_table_elements, this list needs at least one element, since no closing
  // parenthesis is looked for before the first one. INDEX, LIKE and PERIOD elements have no rule
  // of their own here.
  TableElements out;
  for (;;) {
    if (check(TokenType::Constraint)) {
      skip();
      QL_TRY(name, expect_name_mysql_aware());
      QL_TRY(c, parse_table_constraint_body(std::move(name)));
      out.constraints.push_back(std::move(c));
    } else if (check(TokenType::ForeignKey) || check(TokenType::PrimaryKey) || check(TokenType::Unique) ||
               check(TokenType::Check) || check(TokenType::Exclude)) {
      QL_TRY(c, parse_table_constraint_body(std::nullopt));
      out.constraints.push_back(std::move(c));
    } else {
      QL_TRY(column, parse_partition_of_column());
      out.columns.push_back(std::move(column));
    }
    if (!match(TokenType::Comma)) break;
    // A trailing comma is accepted only with this feature on. Without it, the next round tries to
    // read another element.
    if (features_.dotted_identifier_list_items && check(TokenType::RParen)) break;
  }
  return out;
}

// A column here is written without a type, since it only adds options to a column of the parent
// table. The options may come in any order until a token fits none of them.
Result<ColumnDef> Parser::parse_partition_of_column() {
  using CK = ColumnConstraintKind;
  ColumnDef c;
  QL_TRY_ASSIGN(c.name, expect_name_mysql_aware());
  // Marks the type as not given, because none is read from the text.
  c.data_type = DataType(DataType::Unknown{});
  auto read_default = [this, &c]() -> Result<void> {
    QL_TRY(e, parse_expression());
    // The default is kept twice, in the constraint list and in default_. The clone must be made
    // before the expression is moved away.
    c.constraints.push_back(ColumnConstraint::Default{e.clone()});
    c.default_ = std::move(e);
    ddl::add(c, CK::Default);
    return {};
  };
  for (;;) {
    if (check_seq({TokenType::Not, TokenType::Null})) {
      skip(2);
      c.nullable = false;
      ddl::add(c, CK::NotNull);
    } else if (match(TokenType::Null)) {
      c.nullable = true;
      ddl::add(c, CK::Null);
    } else if (match(TokenType::Default)) {
      QL_TRY_VOID(read_default());
    } else if (match(TokenType::Constraint)) {
      // The name comes before the constraint it belongs to, so it is held here until the next
      // words tell the kind. It is stored for CHECK and for NOT NULL, each in a field of its own.
      QL_TRY(name, parse_clickhouse_name_part());
      if (match(TokenType::Check)) {
        c.check_constraint_name = std::move(name);
        if (match(TokenType::LParen)) {
          QL_TRY(cond, parse_expression());
          QL_TRY_VOID(expect(TokenType::RParen));
          c.constraints.push_back(ColumnConstraint::Check{std::move(cond)});
        }
        ddl::add(c, CK::Check);
      } else if (match(TokenType::Default)) {
        QL_TRY_VOID(read_default());
      } else if (check_seq({TokenType::Not, TokenType::Null})) {
        skip(2);
        c.not_null_constraint_name = std::move(name);
        c.nullable = false;
        ddl::add(c, CK::NotNull);
      }
    } else {
      break;
    }
  }
  if (check_word("WITH") && check_word_at(1, "OPTIONS")) skip(2);
  return c;
}

// ------------------------------------------------------------------ constraints as expressions

// The constraints of the generic column-spec lists, each one expression node.

// An element that may start with CONSTRAINT name; nothing when no name follows CONSTRAINT.
Result<std::optional<Expression>> Parser::parse_named_constraint() {
  if (at_end() || !check(TokenType::Constraint)) return parse_constraint_expression();
  skip();
  QL_TRY(name, try_parse_identifier());
  if (!name) return std::nullopt;
  Constraint c;
  c.this_ = std::move(*name);
  // All the constraints that follow are gathered under the one name: CONSTRAINT c NOT NULL CHECK
  // (a > 0) gives one node with two expressions.
  QL_TRY_ASSIGN(c.expressions, parse_constraint_list());
  return std::optional<Expression>(Expression::make<Kind::Constraint>(std::move(c)));
}

// Collects constraints until none starts at the current token. The list may be empty, and an error
// in any constraint discards those already read.
Result<std::vector<Expression>> Parser::parse_constraint_list() {
  std::vector<Expression> out;
  for (;;) {
    QL_TRY(c, parse_constraint_expression());
    if (!c) return out;
    out.push_back(std::move(*c));
  }
}

// The first words choose the constraint; nothing, and nothing consumed, when none starts here.
Result<std::optional<Expression>> Parser::parse_constraint_expression() {
  if (at_end()) return std::nullopt;
  if (check_seq({TokenType::PrimaryKey, TokenType::Key})) {
    skip(2);
    return found(parse_primary_key_clause(false, false));
  }
  if (match(TokenType::Unique)) return found(parse_unique_constraint());
  if (check_seq({TokenType::ForeignKey, TokenType::Key})) {
    // The mark is set before the two words are skipped. If parse_foreign_key finds nothing, the
    // mark is dropped without commit() and the position returns to FOREIGN, which keeps the
    // promise that nothing is consumed.
    Backtrack mark(*this);
    skip(2);
    std::optional<Expression> fk = parse_foreign_key();
    if (fk) mark.commit();
    return fk;
  }
  // REFERENCES is only looked at here, because parse_reference_actions checks for it and consumes
  // it itself.
  if (check(TokenType::References)) return parse_reference_actions();
  if (match(TokenType::Check)) {
    CheckColumnConstraint c;
    QL_TRY_ASSIGN(c.this_, parse_parenthesised_condition());
    return std::optional<Expression>(Expression::make<Kind::CheckColumnConstraint>(std::move(c)));
  }
  if (check_seq({TokenType::Not, TokenType::Null})) {
    skip(2);
    return std::optional<Expression>(Expression::make<Kind::NotNullColumnConstraint>(NotNullColumnConstraint{}));
  }
  if (match(TokenType::Null)) {
    // NULL and NOT NULL share one node type. allow_null is set for NULL and left unset for NOT
    // NULL.
    NotNullColumnConstraint n;
    n.allow_null = ddl::boolean(true);
    return std::optional<Expression>(Expression::make<Kind::NotNullColumnConstraint>(std::move(n)));
  }
  if (match(TokenType::Default)) {
    DefaultColumnConstraint d;
    // The value is read at the bitwise level and not as a full expression, so in DEFAULT 0 NOT
    // NULL the value ends at 0 and NOT NULL is left to be read as the next constraint.
    QL_TRY_ASSIGN(d.this_, parse_bitwise_or());
    if (match(TokenType::For)) QL_TRY_ASSIGN(d.for_column, parse_name_token());
    return std::optional<Expression>(Expression::make<Kind::DefaultColumnConstraint>(std::move(d)));
  }
  return std::nullopt;
}

// After UNIQUE: [INDEX | KEY] [NULLS NOT DISTINCT] [name] [(elements)] [USING method].
Result<Expression> Parser::parse_unique_constraint() {
  UniqueColumnConstraint u;
  // Either word may stand here and neither is recorded in the node.
  if (check_word("INDEX") || check_word("KEY")) skip();
  if (check_word("NULLS") && check_word_at(1, "NOT") && check_word_at(2, "DISTINCT")) {
    skip(3);
    // Set only for NULLS NOT DISTINCT. Plain NULLS DISTINCT is consumed without a trace, as it
    // states the default.
    u.nulls = ddl::boolean(true);
  } else if (check_word("NULLS") && check_word_at(1, "DISTINCT")) {
    skip(2);
  }
  QL_TRY(name, try_parse_identifier());
  // The element list may hold further UNIQUE constraints, so it counts against the nesting limit.
  QL_TRY_ASSIGN(u.this_, nested([this, &name] { return parse_column_spec_list(std::move(name)); }));
  if (match(TokenType::Using)) {
    std::string method = "USING";
    if (!at_end()) method = take_text();
    // The method is taken as written. Unlike parse_index_method, this does not compare it with
    // BTREE and HASH.
    u.index_type = ddl::var(std::move(method));
  }
  return Expression::make<Kind::UniqueColumnConstraint>(std::move(u));
}

// After FOREIGN KEY: only NO ACTION has this form; nothing is consumed otherwise.
std::optional<Expression> Parser::parse_foreign_key() {
  // Both words are checked before they are skipped, so a miss leaves the position as it was and
  // parse_constraint_expression can go back to FOREIGN.
  if (!(check_word("NO") && check_word_at(1, "ACTION"))) return std::nullopt;
  skip(2);
  return Expression::make<Kind::ForeignKey>(ForeignKey{});
}

// REFERENCES t [(cols)] [ON DELETE | UPDATE action ...] [MATCH kind], the actions kept as texts.
Result<std::optional<Expression>> Parser::parse_reference_actions() {
  if (at_end() || !check(TokenType::References)) return std::nullopt;
  skip();
  // REFERENCES is consumed by now, so a missing table name is an error and not the empty result
  // returned above.
  if (at_end() || !(check_name_like() || is_non_reserved_keyword())) return fail<Msg::expected_table_after_references>();
  Reference r;
  QL_TRY(table, parse_table_name());
  r.this_ = ddl::table_node(std::move(table));
  if (match(TokenType::LParen)) {
    QL_TRY(names, parse_dotted_name());
    for (Identifier& name : names) r.expressions.push_back(ddl::identifier_node(std::move(name)));
    QL_TRY_VOID(expect(TokenType::RParen));
  }
  while (match(TokenType::On)) {
    if (at_end() || !(check(TokenType::Delete) || check(TokenType::Update))) break;
    // The event is read before skip() passes over it, since the action behind it is matched next.
    const std::string event = check(TokenType::Delete) ? "DELETE" : "UPDATE";
    skip();
    std::string action;
    // Actions of two words are compared by text and those of one word by token type. Nothing is
    // consumed until one is recognised, so action also serves as the sign of a match.
    if (check_word("NO") && check_word_at(1, "ACTION")) action = "NO ACTION";
    else if (check_word("SET") && check_word_at(1, "NULL")) action = "SET NULL";
    else if (check_word("SET") && check_word_at(1, "DEFAULT")) action = "SET DEFAULT";
    else if (check(TokenType::Cascade)) action = "CASCADE";
    else if (check(TokenType::Restrict)) action = "RESTRICT";
    if (action.empty()) continue;
    // The blank in the stored text tells how many tokens to pass: SET NULL has one and takes two,
    // CASCADE has none and takes one.
    skip(action.find(' ') == std::string::npos ? 1 : 2);
    // Event and action are joined into one identifier, such as ON DELETE CASCADE, and are kept in
    // the order written.
    r.options.push_back(ddl::identifier_node(ident("ON " + event + " " + action)));
  }
  if (match(TokenType::Match)) {
    // FULL may arrive as a keyword token or as a name, so both are tested. The kind is stored with
    // its word in front, as in MATCH FULL.
    if (check(TokenType::Full) || check_name_word("FULL") || check_name_word("PARTIAL") || check_name_word("SIMPLE"))
      r.options.push_back(ddl::identifier_node(ident("MATCH " + upper(take_text()))));
  }
  return std::optional<Expression>(Expression::make<Kind::Reference>(std::move(r)));
}

}  // namespace vernatic
