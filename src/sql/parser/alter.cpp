// ALTER: the object dispatch, the ALTER TABLE head, its action list and trailing options, ALTER
// VIEW, ALTER INDEX, ALTER SEQUENCE and ALTER SESSION. One action of ALTER TABLE is read in
// alter_actions.cpp.
#include <charconv>

#include "sql/parser/internal.hpp"

namespace vernatic {

using namespace parser_detail;

namespace {

// Only looks and consumes nothing. The action list uses it after ADD COLUMN to tell a new action
// from a further column, so a missing word here would be read as a column name.
bool is_action_word(const Parser& p) {
  static constexpr TokenType kTypes[] = {TokenType::Add,     TokenType::Alter,   TokenType::Drop,
                                         TokenType::Rename,  TokenType::Set,     TokenType::Comment,
                                         TokenType::Delete,  TokenType::Replace, TokenType::Update};
  for (TokenType t : kTypes)
    if (p.check(t)) return true;
  // These are tested as identifier words, unlike the token types above, so they go through a
  // different check.
  static constexpr std::string_view kWords[] = {"MODIFY", "DETACH", "ATTACH",      "FREEZE", "CLEAR",
                                                "MATERIALIZE", "MOVE", "REMOVE", "APPLY"};
  for (std::string_view w : kWords)
    if (p.check_identifier_word(w)) return true;
  return false;
}

}  // namespace

Result<Expression> Parser::parse_alter() {
  QL_TRY_VOID(expect(TokenType::Alter));
  std::optional<std::string> modifier;
  // The modifier is kept apart from the table name and handed on with ALTER TABLE.
  if (match_identifier_word("ICEBERG")) modifier = "ICEBERG";
  switch (peek().token_type) {
    case TokenType::Table:
      // Each case also asks at_end(), so a statement with nothing after ALTER leaves the switch
      // and ends in parse_alter_other as raw text.
      if (!at_end()) return parse_alter_table_statement(std::move(modifier));
      break;
    case TokenType::Index:
      if (!at_end()) return parse_alter_index();
      break;
    case TokenType::Sequence:
      if (!at_end()) return parse_alter_sequence();
      break;
    case TokenType::View:
      // VIEW follows ALTER directly here, so the three header values are absent; parse_alter_other
      // supplies them when words come first.
      if (!at_end()) return parse_alter_view({}, {}, {});
      break;
    default: break;
  }
  return parse_alter_other();
}

// ALTER SESSION, the MySQL view header words, and every other object kept as text.
Result<Expression> Parser::parse_alter_other() {
  if (at_end()) return alter_as_raw();
  if (match_identifier_word("SESSION")) {
    // No session node means that neither SET nor UNSET follows, and the statement becomes a bare
    // command.
    QL_TRY(session, parse_alter_session());
    if (session) return std::move(*session);
    Command c;
    c.this_ = "ALTER SESSION";
    return Expression::make<Kind::Command>(std::move(c));
  }
  std::optional<std::string> algorithm, definer, security;
  // The header words may come in any order, and a repeated one replaces the earlier value. The
  // loop must end at VIEW, which holds only while VIEW is not a name token; otherwise it would
  // reach the raw branch below.
  while (!at_end() && is_name_token(peek().token_type)) {
    if (match_identifier_word("ALGORITHM")) {
      QL_TRY_VOID(expect(TokenType::Eq));
      QL_TRY(name, parse_identifier());
      // Upper-cased, so merge and MERGE give equal nodes. The definer below keeps its case,
      // because it is a user name.
      algorithm = upper(name);
    } else if (match_identifier_word("DEFINER")) {
      QL_TRY_VOID(expect(TokenType::Eq));
      QL_TRY(user, parse_definer_value());
      definer = std::move(user);
    } else if (match_identifier_word("SQL")) {
      if (match_identifier_word("SECURITY")) {
        (void)match(TokenType::Eq);
        QL_TRY(name, parse_identifier());
        security = upper(name);
      }
    } else {
      return alter_as_raw();
    }
  }
  if (check(TokenType::View)) return parse_alter_view(std::move(algorithm), std::move(definer), std::move(security));
  return alter_as_raw();
}

// DEFINER = user[@host]: a string part keeps its quotes.
Result<std::string> Parser::parse_definer_value() {
  std::string text;
  // Taken as written and not by value, so 'app'@'%' keeps the quotes that separate the user from
  // the host.
  if (check(TokenType::String)) {
    text = take_written_token();
  } else {
    QL_TRY(name, parse_identifier());
    text = std::move(name);
  }
  // The at sign is recognised by its text. If the input ends right after it, the result is the
  // user followed by a bare "@".
  if (!at_end() && peek().text == "@") {
    skip();
    text += "@";
    if (!at_end()) {
      // The written form is read at the current position, so it must be taken before skip() moves
      // on.
      text += written_token(position_, false);
      skip();
    }
  }
  return text;
}

// The statement from the current token to the semicolon, kept as written after "ALTER ".
Expression Parser::alter_as_raw() {
  // The start is remembered before the skipping loop, so the text covers everything from here up
  // to, but not including, the semicolon.
  const std::size_t from = position();
  while (!at_end() && !check(TokenType::Semicolon)) skip();
  // The slice ends at the last token skipped, position_ - 1. When no token was skipped that index
  // would lie before the start, so the joined tokens are used then, as they are when no source
  // text is held.
  Raw r;
  // Written back as read: the tokens lose quoting and escapes a re-read depends on.
  if (!sql_.empty() && position_ > from) r.sql = "ALTER " + source_slice(from, position_ - 1);
  else r.sql = "ALTER " + join_tokens(from, position());
  return Expression::make<Kind::Raw>(std::move(r));
}

// Reads the parts in the fixed order of the statement: head, ON CLUSTER, PARTITION, actions, then
// trailing options. Each part stops without consuming what belongs to the next.
Result<Expression> Parser::parse_alter_table_statement(std::optional<std::string> modifier) {
  skip();  // TABLE
  AlterTable a;
  a.table_modifier = std::move(modifier);
  a.if_exists = match_if_exists();
  // ONLY stands before the name but is stored inside it. Assigning the parsed name replaces the
  // whole field, so the flag is held here and set afterwards.
  const bool only = match(TokenType::Only);
  QL_TRY_ASSIGN(a.name, parse_table_name());
  a.name.only = only;
  QL_TRY_ASSIGN(a.on_cluster, parse_on_cluster());
  if (match(TokenType::Partition)) {
    QL_TRY_VOID(expect(TokenType::LParen));
    // PARTITION (region = 'eu', shard = 3) gives two pairs in written order. At least one pair is
    // needed, since the loop reads a key before it tests for a comma.
    std::vector<std::pair<Identifier, Expression>> pairs;
    do {
      QL_TRY(key, expect_identifier());
      QL_TRY_VOID(expect(TokenType::Eq));
      QL_TRY(value, parse_expression());
      pairs.emplace_back(ident(std::move(key)), std::move(value));
    } while (match(TokenType::Comma));
    QL_TRY_VOID(expect(TokenType::RParen));
    a.partition = std::move(pairs);
  }
  // The actions stop in front of ALGORITHM and LOCK, which the options then read, so this order
  // matters.
  QL_TRY_VOID(parse_alter_table_actions(a));
  QL_TRY_VOID(parse_alter_table_options(a));
  if (features_.alter_table_settings && match(TokenType::Settings)) {
    QL_TRY(settings, parse_assignment_list());
    (void)settings;  // read for its errors; the node does not keep them
  }
  return Expression::make<Kind::AlterTable>(std::move(a));
}

// The comma-separated actions. After ADD COLUMN, items without an action word are further columns.
Result<void> Parser::parse_alter_table_actions(AlterTable& a) {
  // True while the previous item added a column or constraint, so that an item with no action word
  // can count as one more of them.
  bool continuation = false;
  while (true) {
    if (!at_end()) {
      // Tested at the head of each round, because the comma before the option is already consumed:
      // in ADD c INT, LOCK = NONE the second round ends here and leaves LOCK to
      // parse_alter_table_options.
      if (check_identifier_word("ALGORITHM") || check_identifier_word("LOCK")) return {};
      // WITH CHECK and WITH NOCHECK are prefixes of the action that follows in the same round. Any
      // other WITH is left in place for the action reader.
      if (check(TokenType::With)) {
        if (check_next(TokenType::Check)) {
          skip(2);
          a.with_check = "WITH CHECK";
        } else if (peek_at(1) && is_name_token(peek_at(1)->token_type) && parser::eq_word(peek_at(1)->text, "NOCHECK")) {
          skip(2);
          a.with_check = "WITH NOCHECK";
        }
      }
    }
    bool more_columns = false;
    if (continuation) {
      // A trailing comma after an added column is read as the start of another column, not as the
      // end of the list.
      if (at_end()) more_columns = true;
      else if (is_action_word(*this)) more_columns = false;
      // ADD COLUMN c INT, AUTO_INCREMENT = 10: a table option ends the added columns.
      else if (features_.alter_table_options && (check_plain_mysql_option() || check(TokenType::Default) ||
                                                 check_name_word("CHARSET") ||
                                                 (check_name_word("CHARACTER") && check_next(TokenType::Set))))
        more_columns = false;
      else if (match(TokenType::Column)) more_columns = true;
      else more_columns = true;
    }
    // ADD b INT, CONSTRAINT k UNIQUE (b): a table constraint among the added items.
    const bool constraint = more_columns && at_table_constraint();
    // Worked out before the action is parsed, since parsing moves past the words that tell a table
    // option.
    const bool option = !more_columns && features_.alter_table_options && starts_table_option();
    // Without a continuation each item must carry its own action word, and parse_alter_table reads
    // it. In ADD a INT, b INT, DROP c the second item is read as a column and the third as an
    // action.
    QL_TRY(action, constraint       ? parse_alter_table_constraint()
                   : more_columns ? parse_alter_table_add_column()
                                  : parse_alter_table());
    // A constraint keeps the continuation alive, so columns may follow it: ADD a INT, CONSTRAINT k
    // UNIQUE (a), b INT.
    continuation = constraint || action.is<AlterTableAction::AddColumn>() || action.is<AlterTableAction::AddConstraint>();
    a.actions.push_back(std::move(action));
    // One written item may yield several actions; the extra ones wait in more_actions_. They go
    // right behind the first to keep the written order, and the member is cleared so that the next
    // round does not append them again.
    for (AlterTableAction& more : more_actions_) a.actions.push_back(std::move(more));
    more_actions_.clear();
    // Table options may follow one another without commas (ENGINE=InnoDB ROW_FORMAT=DYNAMIC).
    if (option && !at_end() && !check(TokenType::Comma) && starts_table_option()) {
      // The next round must read another option and not a column, and it must start without a
      // comma, so the comma test below is passed over.
      continuation = false;
      continue;
    }
    if (!match(TokenType::Comma)) return {};
  }
}

// ALGORITHM = v and LOCK = v, separated by commas; a later value replaces an earlier one.
Result<void> Parser::parse_alter_table_options(AlterTable& a) {
  // Looks n tokens ahead without consuming, so a comma is taken only when an option really follows
  // it.
  const auto option_at = [this](std::size_t n) {
    const Token* t = peek_at(n);
    return t && is_name_token(t->token_type) && (parser::eq_word(t->text, "ALGORITHM") || parser::eq_word(t->text, "LOCK"));
  };
  while (!at_end()) {
    // An option may bring its comma in front or behind. When it was taken in front, the one behind
    // is left for the next round, which checks what follows it.
    bool comma_after = true;
    if (check(TokenType::Comma) && option_at(1)) {
      skip();
      comma_after = false;
    } else if (!option_at(0)) {
      return {};
    }
    // option_at has admitted only two words, so anything but ALGORITHM is LOCK.
    const bool algorithm = parser::eq_word(take_text(), "ALGORITHM");
    QL_TRY_VOID(expect(TokenType::Eq));
    QL_TRY(name, parse_identifier());
    (algorithm ? a.algorithm : a.lock) = upper(name);
    if (comma_after) (void)match(TokenType::Comma);
  }
  return {};
}

// ALTER [ALGORITHM = ...] [DEFINER = ...] [SQL SECURITY ...] VIEW name [(columns)] [WITH option] [action]
Result<Expression> Parser::parse_alter_view(std::optional<std::string> algorithm, std::optional<std::string> definer,
                                            std::optional<std::string> security) {
  // Both callers only look at VIEW, so it is still the current token and is consumed here.
  QL_TRY_VOID(expect(TokenType::View));
  AlterView v;
  v.algorithm = std::move(algorithm);
  v.definer = std::move(definer);
  v.sql_security = std::move(security);
  QL_TRY_ASSIGN(v.name, parse_table_name());
  // The parenthesis opens a column list only when a name follows it; otherwise it stays unread for
  // what comes next.
  if (check(TokenType::LParen) && peek_at(1) && is_name_token(peek_at(1)->token_type)) {
    skip();
    do {
      ViewColumn c;
      QL_TRY(name, expect_identifier());
      c.name = ident(std::move(name));
      if (match(TokenType::Comment)) QL_TRY_ASSIGN(c.comment, expect_string());
      v.columns.push_back(std::move(c));
    } while (match(TokenType::Comma));
    QL_TRY_VOID(expect(TokenType::RParen));
  }
  if (match(TokenType::With)) {
    QL_TRY(option, parse_identifier());
    v.with_option = upper(option);
  }
  // The action is optional and there is at most one; without it the list stays empty and the node
  // is still built.
  QL_TRY(action, parse_alter_view_action());
  if (action) v.actions.push_back(std::move(*action));
  return Expression::make<Kind::AlterView>(std::move(v));
}

// Returns nothing, and consumes nothing, when no action word is here. Once a leading word has
// matched, a missing part is an error and not a step back.
Result<std::optional<AlterViewAction>> Parser::parse_alter_view_action() {
  if (match_identifier_word("OWNER")) {
    QL_TRY_VOID(expect(TokenType::To));
    QL_TRY(name, expect_identifier());
    return AlterViewAction(AlterViewAction::OwnerTo{ident(std::move(name))});
  }
  if (match_identifier_word("UNSET")) {
    if (!match_identifier_word("TBLPROPERTIES")) return fail<Msg::expected_tblproperties_after_unset>();
    QL_TRY_VOID(expect(TokenType::LParen));
    std::vector<std::string> keys;
    do {
      QL_TRY(key, expect_string());
      keys.push_back(std::move(key));
    } while (match(TokenType::Comma));
    QL_TRY_VOID(expect(TokenType::RParen));
    return AlterViewAction(AlterViewAction::UnsetTblproperties{std::move(keys)});
  }
  if (match(TokenType::Alter)) {
    (void)match(TokenType::Column);
    QL_TRY(name, expect_identifier());
    QL_TRY(action, parse_alter_column_action());
    return AlterViewAction(AlterViewAction::AlterColumn{ident(std::move(name)), std::move(action)});
  }
  if (match(TokenType::Rename)) {
    QL_TRY_VOID(expect(TokenType::To));
    QL_TRY(name, parse_table_name());
    return AlterViewAction(AlterViewAction::Rename{std::move(name)});
  }
  if (match(TokenType::Set)) {
    if (match_identifier_word("TBLPROPERTIES")) {
      QL_TRY(pairs, parse_tblproperty_strings());
      return AlterViewAction(AlterViewAction::SetTblproperties{std::move(pairs)});
    }
    if (match(TokenType::Authorization)) {
      // The optional word ROLE is kept as part of the text: SET AUTHORIZATION ROLE admin stores
      // "ROLE admin", and SET AUTHORIZATION admin stores "admin".
      std::string text = match_any_word({"ROLE"}) ? "ROLE " : "";
      QL_TRY(name, expect_identifier());
      return AlterViewAction(AlterViewAction::SetAuthorization{text + name});
    }
    // SCHEMA is the last form SET can take here, so it is required and any other word is reported
    // as an error.
    QL_TRY_VOID(expect(TokenType::Schema));
    QL_TRY(name, expect_identifier());
    return AlterViewAction(AlterViewAction::SetSchema{ident(std::move(name))});
  }
  if (match(TokenType::As)) {
    QL_TRY(query, parse_statement_guarded());
    return AlterViewAction(AlterViewAction::AsSelect{std::move(query)});
  }
  return std::nullopt;
}

// ('k' = 'v', ...): keys and values are strings.
Result<std::vector<std::pair<std::string, std::string>>> Parser::parse_tblproperty_strings() {
  QL_TRY_VOID(expect(TokenType::LParen));
  std::vector<std::pair<std::string, std::string>> pairs;
  // The first pair is read before any test, so empty parentheses are an error at the missing key.
  do {
    QL_TRY(key, expect_string());
    QL_TRY_VOID(expect(TokenType::Eq));
    QL_TRY(value, expect_string());
    pairs.emplace_back(std::move(key), std::move(value));
  } while (match(TokenType::Comma));
  QL_TRY_VOID(expect(TokenType::RParen));
  return pairs;
}

// ALTER INDEX name [ON t] [VISIBLE | INVISIBLE | RENAME TO n | SET [TABLESPACE] ts]; one action at most.
Result<Expression> Parser::parse_alter_index() {
  QL_TRY_VOID(expect(TokenType::Index));
  AlterIndex a;
  QL_TRY_ASSIGN(a.name, parse_identifier_or_placeholder());
  if (match(TokenType::On)) QL_TRY_ASSIGN(a.table, parse_table_name());
  // With none of these words the list of actions stays empty, and the name and table alone make
  // the node.
  if (match_identifier_word("VISIBLE")) {
    a.actions.push_back(AlterIndexAction(AlterIndexAction::Visible{true}));
  } else if (match_identifier_word("INVISIBLE")) {
    a.actions.push_back(AlterIndexAction(AlterIndexAction::Visible{false}));
  } else if (match(TokenType::Rename)) {
    QL_TRY_VOID(expect(TokenType::To));
    QL_TRY(name, parse_identifier_or_placeholder());
    a.actions.push_back(AlterIndexAction(AlterIndexAction::Rename{std::move(name)}));
  } else if (match(TokenType::Set)) {
    (void)match_identifier_word("TABLESPACE");
    QL_TRY(name, parse_identifier_or_placeholder());
    a.actions.push_back(AlterIndexAction(AlterIndexAction::SetTablespace{std::move(name)}));
  }
  return Expression::make<Kind::AlterIndex>(std::move(a));
}

// [-] number as a signed 64-bit integer.
Result<std::int64_t> Parser::parse_signed_integer() {
  // A sign can arrive in two ways: as a separate dash token, or as the first character of the
  // number's own text. The two are handled apart and both may be present, in which case they
  // cancel out.
  const bool negative = match(TokenType::Dash);
  QL_TRY(token, expect(TokenType::Number));
  std::string_view text = token.text;
  bool text_negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    text_negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // The digits are read without their sign into an unsigned value, because the magnitude of the
  // lowest 64-bit integer, 2^63, does not fit the signed type.
  std::uint64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  // A negative text may reach 2^63, any other only 2^63 - 1, or 9223372036854775807.
  const std::uint64_t limit = text_negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  // from_chars stops at the first character it cannot use, so the end must be reached too: 1.5
  // stops at the point and is refused. Values beyond 64 bits come back through ec.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || magnitude > limit)
    return fail<Msg::invalid_integer>(token.text);
  // The negation is done on the unsigned value, where it wraps by definition: 2^63 turns into
  // INT64_MIN without a signed overflow.
  std::int64_t value = text_negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  if (negative) {
    // INT64_MIN has no positive counterpart, so negating it would overflow.
    if (value == INT64_MIN) return fail<Msg::invalid_integer>(token.text);
    value = -value;
  }
  return value;
}

// ALTER SEQUENCE [IF EXISTS] name option...; a later option replaces an earlier one.
Result<Expression> Parser::parse_alter_sequence() {
  QL_TRY_VOID(expect(TokenType::Sequence));
  AlterSequence s;
  s.if_exists = match_if_exists();
  QL_TRY_ASSIGN(s.name, parse_table_name());
  // The options come in any order without commas. The first word that is no option ends the loop
  // and stays unread for the caller.
  while (!at_end()) {
    if (check(TokenType::Increment) || check_identifier_word("INCREMENT")) {
      skip();
      (void)match(TokenType::By);
      QL_TRY_ASSIGN(s.increment, parse_signed_integer());
    } else if (match_seq({TokenType::No, TokenType::Minvalue})) {
      // NO MINVALUE is stored as an explicit None, which keeps it apart from a statement that does
      // not mention the bound.
      s.minvalue = SequenceBound(SequenceBound::None{});
    } else if (match_seq({TokenType::No, TokenType::Maxvalue})) {
      s.maxvalue = SequenceBound(SequenceBound::None{});
    } else if (match(TokenType::Minvalue)) {
      QL_TRY(n, parse_signed_integer());
      s.minvalue = SequenceBound(SequenceBound::Value{n});
    } else if (match(TokenType::Maxvalue)) {
      QL_TRY(n, parse_signed_integer());
      s.maxvalue = SequenceBound(SequenceBound::Value{n});
    } else if (match(TokenType::Start)) {
      (void)match(TokenType::With);
      QL_TRY_ASSIGN(s.start, parse_signed_integer());
    } else if (match(TokenType::Restart)) {
      // The number is optional: RESTART alone stores an empty value, RESTART 5 and RESTART WITH 5
      // both store 5. After WITH the number is required.
      std::optional<std::int64_t> value;
      if (match(TokenType::With) || check(TokenType::Number) || check(TokenType::Dash))
        QL_TRY_ASSIGN(value, parse_signed_integer());
      s.restart = value;
    } else if (match(TokenType::Cache)) {
      QL_TRY_ASSIGN(s.cache, parse_signed_integer());
    } else if (match(TokenType::Cycle)) {
      s.cycle = true;
    } else if (match(TokenType::NoCycle)) {
      s.cycle = false;
    } else if (match(TokenType::Owned)) {
      QL_TRY_VOID(expect(TokenType::By));
      if (match_identifier_word("NONE")) {
        // NONE assigns an empty table reference, while OWNED BY t.c stores the name that
        // parse_table_name reads.
        s.owned_by = std::optional<TableRef>();
      } else {
        QL_TRY(table, parse_table_name());
        s.owned_by = std::optional<TableRef>(std::move(table));
      }
    } else {
      break;
    }
  }
  return Expression::make<Kind::AlterSequence>(std::move(s));
}

// SET name = value, ... or UNSET name, ...; nothing at any other word.
Result<std::optional<Expression>> Parser::parse_alter_session() {
  if (at_end()) return std::nullopt;
  AlterSession a;
  if (match(TokenType::Set)) {
    do {
      QL_TRY(item, parse_session_parameter());
      if (item) a.expressions.push_back(std::move(*item));
    } while (match(TokenType::Comma));
    return Expression::make<Kind::AlterSession>(std::move(a));
  }
  // The word is only checked, so on a mismatch nothing is consumed and the caller falls back to a
  // bare command.
  if (!check_word("UNSET")) return std::nullopt;
  skip();
  do {
    QL_TRY(name, try_parse_identifier());
    if (name) a.expressions.push_back(std::move(*name));
  } while (match(TokenType::Comma));
  // SET and UNSET share one node and one list; this TRUE marks the entries as names to reset and
  // not as assignments.
  a.unset = Expression::make<Kind::Boolean>(BooleanLiteral{true});
  return Expression::make<Kind::AlterSession>(std::move(a));
}

// name = value (or := or TO); nothing, with the position back at the start, when no such item is here.
Result<std::optional<Expression>> Parser::parse_session_parameter() {
  // Until commit() is called, each return puts the position back, which is what lets the early
  // exits below answer nothing without consuming a token.
  Backtrack mark(*this);
  SetItem item;
  if (check_word("TRANSACTION")) {
    skip();
    mark.commit();
    item.name = Expression::make<Kind::Var>(Var{"TRANSACTION"});
    // TRANSACTION is accepted without an operator, and the Null stands for the absent value. The
    // words after it stay unread.
    item.value = Expression::make<Kind::Null>();
    return Expression::make<Kind::SetItem>(std::move(item));
  }
  QL_TRY(name, parse_session_parameter_name());
  if (!name || at_end()) return std::nullopt;
  // A reference into the current token, so it is tested before skip() moves on. The operators are
  // compared by text, which covers the word TO in the same test.
  const std::string& op = peek().text;
  if (op != "=" && op != ":=" && !parser::eq_word(op, "TO")) return std::nullopt;
  skip();
  // Name and operator settle that this is an assignment, so a failure in the value is reported and
  // no longer rewinds.
  mark.commit();
  item.name = std::move(*name);
  // The two truth words are tested before the general reader, so they become Boolean values and
  // not words.
  if (match(TokenType::True)) {
    item.value = Expression::make<Kind::Boolean>(BooleanLiteral{true});
  } else if (match(TokenType::False)) {
    item.value = Expression::make<Kind::Boolean>(BooleanLiteral{false});
  } else if (check(TokenType::String)) {
    item.value = string_lit(take_text());
  } else {
    QL_TRY(word, try_parse_identifier());
    std::optional<Expression> value = or_try_primary_or_variable(std::move(word));
    // A bare word is a setting and not a column reference, so it is stored as a Var: x = strict
    // gives the Var strict. Of a Column only its last name is kept. When nothing readable follows
    // the operator, the value is Null.
    if (!value) item.value = Expression::make<Kind::Null>();
    else if (const auto* id = value->get_if<Kind::Identifier>()) item.value = Expression::make<Kind::Var>(Var{id->name});
    else if (const auto* col = value->get_if<Kind::Column>()) item.value = Expression::make<Kind::Var>(Var{col->name.name});
    else item.value = std::move(*value);
  }
  return Expression::make<Kind::SetItem>(std::move(item));
}

// The name of a session parameter: an operand, else a variable or parameter, else a simple value
// with its accessors or a subscript.
Result<std::optional<Expression>> Parser::parse_session_parameter_name() {
  {
    // The block ends the mark's life, so a failed operand is rewound before the next two readers
    // start from the same token.
    Backtrack mark(*this);
    auto primary = parse_primary();
    if (primary) {
      mark.commit();
      return std::optional<Expression>(std::move(*primary));
    }
    // Most failures here only mean that no operand is present, but an error that survives_trial
    // accepts must reach the caller and not be hidden by another attempt.
    if (parser::survives_trial(primary.error())) return unexpected(std::move(primary).error());
  }
  if (auto v = parse_variable_or_parameter()) return v;
  auto simple = read_simple_value();
  // From here on a failure counts as no name at all. The position may have moved, and the mark
  // held by parse_session_parameter puts it back.
  if (!simple) return std::nullopt;
  if (*simple) {
    auto with_accessors = parse_postfix_accessors(std::move(*simple));
    if (!with_accessors) return std::nullopt;
    return std::move(*with_accessors);
  }
  // Reached when the simple reader succeeded but found nothing, which leaves a leading bracket as
  // the last form to try.
  auto subscript = parse_bracket_subscript();
  if (!subscript) return std::nullopt;
  return std::move(*subscript);
}

}  // namespace vernatic
