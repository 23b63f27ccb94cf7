// CREATE TRIGGER, CREATE FUNCTION and CREATE PROCEDURE at their object words: the trigger
// clauses, the routine heads, parameters, return forms, the characteristics loop and every body
// form; and the short type text kept for RETURNS TABLE column lists.
#include "base/unicode.hpp"
#include "sql/parser/internal.hpp"
#include "sql/tokens/tokenizer.hpp"

namespace vernatic {

using namespace parser_detail;

namespace {

// Keeps property_order as the list of clause kinds in order of first appearance. A repeated clause
// may overwrite its value but neither moves nor adds an entry: LANGUAGE a IMMUTABLE LANGUAGE b
// leaves language b and the order Language, Determinism.
void record(CreateFunction& f, FunctionPropertyKind kind) {
  for (FunctionPropertyKind k : f.property_order)
    if (k == kind) return;
  f.property_order.push_back(kind);
}

// Wraps a spelling that is to be kept as it is; data_type_to_sql gives a Custom type's name back
// unchanged.
DataType custom_type(std::string name) { return DataType(DataType::Custom{std::move(name)}); }

// A text with every leading and trailing single quote removed.
std::string strip_single_quotes(std::string_view s) {
  while (!s.empty() && s.front() == '\'') s.remove_prefix(1);
  while (!s.empty() && s.back() == '\'') s.remove_suffix(1);
  // An owned copy is returned, so the result does not depend on how long the viewed text lives.
  // Quotes inside stay: ''a'b' becomes a'b, and a text made of quotes alone becomes empty.
  return std::string(s);
}

}  // namespace

namespace parser {

// Tests the type against one alternative after another and calls itself for the inner type of
// Array and Nullable, so an array of DECIMAL with precision 10 and scale 2 comes out as
// ARRAY(DECIMAL(10, 2)). parse_typed_column_list relies on it for one fixed spelling per type,
// whatever the writer's letter case.
std::string data_type_to_sql(const DataType& type) {
  using T = DataType;
  // The optional is tested, not the number in it: an absent length gives the bare word, while a
  // length of 0 would still be printed as (0).
  auto sized = [](std::string word, std::optional<std::uint32_t> n) {
    return n ? word + "(" + std::to_string(*n) + ")" : word;
  };
  // Precision decides first, since a scale can only stand second in the parentheses: 10 and 2 give
  // (10, 2), 10 alone gives (10), and a scale without a precision is not printed.
  auto scaled = [](std::string word, std::optional<std::uint32_t> p, std::optional<std::uint32_t> s) {
    if (!p) return word;
    if (!s) return word + "(" + std::to_string(*p) + ")";
    return word + "(" + std::to_string(*p) + ", " + std::to_string(*s) + ")";
  };
  if (type.is<T::Boolean>()) return "BOOLEAN";
  if (const auto* t = type.get_if<T::TinyInt>()) return sized("TINYINT", t->length);
  if (const auto* t = type.get_if<T::SmallInt>()) return sized("SMALLINT", t->length);
  // The INTEGER or INT spelling is carried by a flag on the type, so this is one of the few words
  // that follow what was written.
  if (const auto* t = type.get_if<T::Int>()) return sized(t->integer_spelling ? "INTEGER" : "INT", t->length);
  if (const auto* t = type.get_if<T::BigInt>()) return sized("BIGINT", t->length);
  if (const auto* t = type.get_if<T::Float>()) return scaled("FLOAT", t->precision, t->scale);
  if (const auto* t = type.get_if<T::Double>()) return scaled("DOUBLE", t->precision, t->scale);
  if (const auto* t = type.get_if<T::Decimal>()) return scaled("DECIMAL", t->precision, t->scale);
  if (const auto* t = type.get_if<T::Char>()) return sized("CHAR", t->length);
  if (const auto* t = type.get_if<T::VarChar>()) return sized("VARCHAR", t->length);
  if (const auto* t = type.get_if<T::String>()) return sized("STRING", t->length);
  if (type.is<T::Text>()) return "TEXT";
  if (const auto* t = type.get_if<T::Binary>()) return sized("BINARY", t->length);
  if (const auto* t = type.get_if<T::VarBinary>()) return sized("VARBINARY", t->length);
  if (type.is<T::Date>()) return "DATE";
  if (const auto* t = type.get_if<T::Time>()) return sized("TIME", t->precision);
  if (const auto* t = type.get_if<T::Timestamp>()) return sized(t->timezone ? "TIMESTAMPTZ" : "TIMESTAMP", t->precision);
  if (type.is<T::Json>()) return "JSON";
  if (type.is<T::JsonB>()) return "JSONB";
  // The element type is dereferenced without a test, so an Array that reaches this point must hold
  // one; the same goes for Nullable's inner type.
  if (const auto* t = type.get_if<T::Array>()) return "ARRAY(" + data_type_to_sql(*t->element_type) + ")";
  if (const auto* t = type.get_if<T::Nullable>()) return "Nullable(" + data_type_to_sql(*t->inner) + ")";
  if (const auto* t = type.get_if<T::Custom>()) return t->name;
  // A type with no case above falls back to its debug form, so a new type needs its own case here
  // before it can appear as SQL text in a RETURNS TABLE list.
  return debug_string(type);
}

}  // namespace parser

// ------------------------------------------------------------------ CREATE TRIGGER

Result<Expression> Parser::parse_create_trigger(bool or_replace, bool or_alter, bool constraint,
                                                std::size_t statement_start) {
  // Reads the clauses strictly in sequence: name, timing, events, ON table, then referencing or
  // deferral, FOR, WHEN and the body. statement_start is the token index of the whole statement
  // and serves only the fallback to trigger_as_command, which drops the node begun here.
  QL_TRY_VOID(expect(TokenType::Trigger));
  CreateTrigger t;
  t.or_replace = or_replace;
  t.or_alter = or_alter;
  t.constraint = constraint;
  QL_TRY_ASSIGN(t.name, parse_name_token());
  if (match(TokenType::After)) {
    t.timing = TriggerTiming::After;
  } else if (match(TokenType::Before)) {
    t.timing = TriggerTiming::Before;
  } else if (match(TokenType::Instead)) {
    // Once INSTEAD is consumed the statement is committed to this form: a missing OF is an error
    // and does not lead to the fallback below.
    QL_TRY_VOID(expect(TokenType::Of));
    t.timing = TriggerTiming::InsteadOf;
  } else {
    // Forms with ON before the timing are kept whole.
    return trigger_as_command(statement_start);
  }
  // An empty event list passes this step, so a wrong event word is reported by the ON check that
  // follows.
  QL_TRY_ASSIGN(t.events, parse_trigger_events());
  QL_TRY_VOID(expect(TokenType::On));
  QL_TRY_ASSIGN(t.table, parse_table_name());
  // REFERENCING is read only for plain triggers and the deferral words only for constraint
  // triggers. On a constraint trigger, REFERENCING stays unread until parse_trigger_body fails on
  // it.
  if (!constraint) {
    QL_TRY_ASSIGN(t.referencing, parse_trigger_referencing());
  } else {
    if (match_identifier_word("DEFERRABLE")) {
      t.deferrable = true;
    } else if (check(TokenType::Not) && peek_at(1) && is_name_token(peek_at(1)->token_type)) {
      // The word after NOT is not compared: NOT DEFERRABLE is the only form.
      skip(2);
      // False is stored explicitly, so NOT DEFERRABLE can be told from a trigger that says nothing
      // about deferral.
      t.deferrable = false;
    }
    // Independent of the deferral word above: INITIALLY DEFERRED is read even where DEFERRABLE was
    // left out.
    if (match_identifier_word("INITIALLY")) {
      if (match_identifier_word("DEFERRED")) t.initially_deferred = true;
      else if (match_identifier_word("IMMEDIATE")) t.initially_deferred = false;
    }
  }
  if (match(TokenType::For)) {
    (void)match(TokenType::Each);
    // EACH and ROW are both optional, and whatever is not STATEMENT counts as row level: FOR EACH
    // ROW, FOR ROW and FOR alone all give Row. Without FOR, for_each is not touched.
    if (match(TokenType::Statement)) t.for_each = TriggerForEach::Statement;
    else {
      (void)match(TokenType::Row);
      t.for_each = TriggerForEach::Row;
    }
  }
  if (match(TokenType::When)) {
    // The opening parenthesis is consumed here, so the stored condition does not contain it and
    // the flag is the record that it was written. The flag also decides whether a closing one is
    // required.
    t.when_paren = match(TokenType::LParen);
    QL_TRY_ASSIGN(t.when, parse_expression());
    if (t.when_paren) QL_TRY_VOID(expect(TokenType::RParen));
  }
  // The body comes last and is mandatory; parse_trigger_body fails when neither BEGIN nor EXECUTE
  // is next.
  QL_TRY_ASSIGN(t.body, parse_trigger_body());
  return Expression::make<Kind::CreateTrigger>(std::move(t));
}

// INSERT, UPDATE [OF a, b], DELETE and TRUNCATE joined by OR; the list may be empty.
Result<std::vector<TriggerEvent>> Parser::parse_trigger_events() {
  // Each round reads one event and goes on only after OR. For INSERT OR UPDATE OF a, b ON t the
  // list gets Insert, then Update with the columns a and b, and stops before ON, which the caller
  // expects.
  std::vector<TriggerEvent> events;
  while (!at_end()) {
    if (match(TokenType::Insert)) {
      events.emplace_back(TriggerEvent::Insert{});
    } else if (match(TokenType::Delete)) {
      events.emplace_back(TriggerEvent::Delete{});
    } else if (match(TokenType::Truncate)) {
      events.emplace_back(TriggerEvent::Truncate{});
    } else if (match(TokenType::Update)) {
      TriggerEvent::Update u;
      // The column list is assigned only when OF is present, which keeps UPDATE alone apart from
      // UPDATE with named columns.
      if (match(TokenType::Of)) {
        std::vector<Identifier> columns;
        do {
          QL_TRY(name, expect_identifier());
          columns.push_back(ident(std::move(name)));
        } while (match(TokenType::Comma));
        u._0 = std::move(columns);
      }
      events.emplace_back(std::move(u));
    } else {
      // A word that is no event is left unconsumed for the caller.
      break;
    }
    if (!match(TokenType::Or)) break;
  }
  return events;
}

// REFERENCING { OLD | NEW } [TABLE | ROW] [AS] name ...
Result<std::optional<TriggerReferencing>> Parser::parse_trigger_referencing() {
  // An empty optional means that there was no clause at all, which differs from REFERENCING
  // followed by no names, where an empty TriggerReferencing is returned.
  if (!match(TokenType::Referencing)) return std::optional<TriggerReferencing>();
  TriggerReferencing r;
  while (check(TokenType::Old) || check(TokenType::New)) {
    // Whether the word was OLD or NEW must be taken from the token being consumed, because the
    // steps below move on to the next ones.
    const bool old = advance().token_type == TokenType::Old;
    bool table = false;
    if (match(TokenType::Table)) table = true;
    else (void)match(TokenType::Row);
    (void)match(TokenType::As);
    QL_TRY(name, expect_identifier());
    // Two flags pick one of four slots, with row as the default when neither TABLE nor ROW is
    // written: OLD TABLE AS o NEW n sets old_table to o and new_row to n. Naming the same slot
    // twice keeps the later name.
    auto& slot = old ? (table ? r.old_table : r.old_row) : (table ? r.new_table : r.new_row);
    slot = ident(std::move(name));
  }
  return std::optional<TriggerReferencing>(std::move(r));
}

// Accepts two forms: a BEGIN block, kept as text and not parsed, and EXECUTE with a routine name
// and an argument list in parentheses. The word FUNCTION or PROCEDURE after EXECUTE may be left
// out.
Result<TriggerBody> Parser::parse_trigger_body() {
  if (check(TokenType::Begin)) {
    // Index of the first token inside the block, taken before read_block moves the position past
    // it.
    const std::size_t from = position_ + 1;
    QL_TRY(end, read_block());
    // The text stays empty when END follows BEGIN directly or when the parser holds no source text
    // to cut from.
    std::string text;
    // The text runs to the start of the matching END.
    if (end > from && !sql_.empty()) text = source_between(from, end, false);
    return TriggerBody(TriggerBody::Block{std::move(text)});
  }
  if (!match(TokenType::Execute)) return fail<Msg::expected_trigger_body>();
  (void)match(TokenType::Function);
  (void)match(TokenType::Procedure);
  TriggerBody::Execute e;
  QL_TRY_ASSIGN(e.function, parse_table_name());
  QL_TRY_VOID(expect(TokenType::LParen));
  // The check lets an empty argument list through; after a comma, another expression is required.
  if (!check(TokenType::RParen)) {
    do {
      QL_TRY(arg, parse_expression());
      e.args.push_back(std::move(arg));
    } while (match(TokenType::Comma));
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  return TriggerBody(std::move(e));
}

// The whole statement up to its semicolon, as written.
Expression Parser::trigger_as_command(std::size_t statement_start) {
  // Rewinds over all that parse_create_trigger has read, then skips to the semicolon, which is
  // left for the caller.
  set_position(statement_start);
  while (!at_end() && !check(TokenType::Semicolon)) skip();
  Command c;
  // With no token in the statement, position_ - 1 would point before its start; the command text
  // then stays empty.
  if (position_ > statement_start) {
    // The source text is preferred because it keeps the writer's spacing and quoting. Rebuilding
    // from tokens is the way out when there is no source.
    if (!sql_.empty()) {
      c.this_ = source_between(statement_start, position_ - 1, true);
    } else {
      // Tokens are joined with one space between them, so the layout is lost but the words stay
      // apart.
      for (std::size_t i = statement_start; i < position_; ++i) {
        const Token& tok = tokens_[i];
        if (i > statement_start) c.this_ += ' ';
        if (tok.token_type != TokenType::String) {
          c.this_ += tok.text;
          continue;
        }
        c.this_ += '\'';
        // A string token's text is put back between quotes, so a quote inside it has to be doubled
        // or it would end the literal early: it's is written as 'it''s'.
        for (char ch : tok.text) c.this_ += ch == '\'' ? std::string("''") : std::string(1, ch);
        c.this_ += '\'';
      }
    }
  }
  return Expression::make<Kind::Command>(std::move(c));
}

// ------------------------------------------------------------------ routine parameters

Result<std::vector<FunctionParameter>> Parser::parse_function_parameters() {
  std::vector<FunctionParameter> params;
  // An empty pair of parentheses gives an empty list; the closing one is left for the caller to
  // expect.
  if (check(TokenType::RParen)) return params;
  do {
    QL_TRY(param, parse_function_parameter());
    params.push_back(std::move(param));
  } while (match(TokenType::Comma));
  return params;
}

// Reads an optional mode, then either a type alone or a name with a type, then an optional
// default. The first word may be a name or a type, so after a mode the type-only reading is tried
// first and given up unless the token after it can end or default a parameter. In (OUT x INT) a
// type read from x is followed by INT, so x is read again as the name.
Result<FunctionParameter> Parser::parse_function_parameter() {
  FunctionParameter p;
  // Only a Var token can be a mode word, so a quoted name spelled OUT is still a name.
  auto var_word = [this](std::string_view w) { return check(TokenType::Var) && parser::eq_word(peek().text, w); };
  if (var_word("VARIADIC") || var_word("INOUT") || var_word("OUT")) {
    // Both tests must come before take_text, which consumes the word they look at. mode_text then
    // keeps the writer's spelling beside the mode.
    const bool variadic = var_word("VARIADIC");
    const bool inout = var_word("INOUT");
    p.mode = variadic ? ParameterMode::Variadic : inout ? ParameterMode::InOut : ParameterMode::Out;
    p.mode_text = take_text();
  } else if (match(TokenType::In)) {
    // IN OUT in two words gives the same mode as INOUT; only mode_text tells the two spellings
    // apart.
    if (var_word("OUT")) {
      p.mode = ParameterMode::InOut;
      p.mode_text = "IN " + take_text();
    } else {
      p.mode = ParameterMode::In;
      p.mode_text = "IN";
    }
  }
  // After a mode the type may stand alone: (OUT INT).
  std::optional<DataType> tried;
  if (p.mode) {
    // Unless commit() is called, leaving this scope puts the position back to the token after the
    // mode, where the name is then read.
    Backtrack mark(*this);
    auto type = parse_data_type();
    // The trial counts only if the next token closes the list, separates parameters or starts a
    // default. Anything else means that the word read as a type was really the name.
    if (type && (check(TokenType::RParen) || check(TokenType::Comma) || check(TokenType::Eq) ||
                 check(TokenType::Default))) {
      mark.commit();
      p.data_type = std::move(type).value();
      QL_TRY_VOID(parse_parameter_default(p));
      return p;
    }
    // An error that survives_trial picks out is passed on at once; any other error only means that
    // the type-only reading does not fit.
    if (!type && parser::survives_trial(type.error())) return unexpected(std::move(type).error());
    // Used below only as a flag: a type was read but something more followed it, so a name and a
    // type must both come now, and the lone-word case is ruled out.
    if (type) tried = std::move(type).value();
  }
  // INPUT and OUTPUT have token types of their own, so they are admitted as parameter names by an
  // explicit test.
  if (check(TokenType::Input) || check(TokenType::Output)) {
    p.name = ident(take_text());
  } else {
    QL_TRY_ASSIGN(p.name, parse_name_token());
  }
  if (tried) {
    (void)match(TokenType::As);
    QL_TRY_ASSIGN(p.data_type, parse_data_type());
  } else if (at_end() || !(check(TokenType::Default) || check(TokenType::RParen) || check(TokenType::Comma))) {
    (void)match(TokenType::As);
    // The end of input also leads here, so a cut-off parameter is handled by parse_data_type and
    // is not taken for a lone type.
    QL_TRY_ASSIGN(p.data_type, parse_data_type());
  } else {
    // A lone word is the type: (a, b).
    p.data_type = custom_type(std::move(p.name->name));
    // The name's text has just been moved into the type, so the identifier left behind must be
    // cleared or the parameter would carry an empty name.
    p.name.reset();
  }
  QL_TRY_VOID(parse_parameter_default(p));
  return p;
}

// Shared by parenthesised and bare parameters. Both = and DEFAULT introduce the value, and which
// of them was written is not kept.
Result<void> Parser::parse_parameter_default(FunctionParameter& p) {
  if (match(TokenType::Eq) || match(TokenType::Default)) QL_TRY_ASSIGN(p.default_, parse_expression());
  return {};
}

// ------------------------------------------------------------------ CREATE FUNCTION

Result<Expression> Parser::parse_create_function(bool or_replace, bool or_alter, bool temporary,
                                                 bool is_table_function) {
  // Reads the fixed head here (name, parameters, an early LANGUAGE, the return form) and leaves
  // the rest to parse_function_clauses, which takes characteristics and bodies as they come.
  QL_TRY_VOID(expect(TokenType::Function));
  CreateFunction f;
  f.or_replace = or_replace;
  f.or_alter = or_alter;
  f.temporary = temporary;
  f.is_table_function = is_table_function;
  f.if_not_exists = match_seq({TokenType::If, TokenType::Not, TokenType::Exists});
  QL_TRY_ASSIGN(f.name, parse_table_name());
  if (match(TokenType::LParen)) {
    QL_TRY_ASSIGN(f.parameters, parse_function_parameters());
    QL_TRY_VOID(expect(TokenType::RParen));
    // Needed because an empty parameter list alone cannot tell f() from f.
    f.has_parens = true;
  }
  if (match(TokenType::Language)) {
    QL_TRY_ASSIGN(f.language, parse_identifier());
    // A LANGUAGE ahead of the return form is marked by this flag and not entered in
    // property_order, which holds the clauses read after the head. A later LANGUAGE overwrites the
    // value and is recorded there.
    f.language_first = true;
  }
  // Oracle's RETURN type: read as RETURN's body, it took the type's name for the function's value.
  if (match(TokenType::Returns) || (features_.routine_is_and_return_type && match_identifier_word("RETURN")))
    QL_TRY_VOID(parse_function_returns(f));
  if (!at_end()) QL_TRY_VOID(parse_function_clauses(f));
  return Expression::make<Kind::CreateFunction>(std::move(f));
}

// After RETURNS: @t TABLE [(...)], TABLE (...), TABLE <...>, TABLE, a bare name, or a type.
Result<void> Parser::parse_function_returns(CreateFunction& f) {
  if (check(TokenType::Var) && peek().text.starts_with("@")) {
    std::string variable = take_text();
    if (!match(TokenType::Table)) {
      QL_TRY_ASSIGN(f.return_type, parse_data_type());
      return {};
    }
    // The return type says TABLE while returns_table_body holds the written form with the
    // variable: @r TABLE (id INT) is kept as exactly that text.
    f.return_type = custom_type("TABLE");
    if (!match(TokenType::LParen)) {
      f.returns_table_body = variable + " TABLE";
      return {};
    }
    // table_variable_columns stops at the closing parenthesis without taking it, hence the expect
    // two lines on.
    std::string columns = table_variable_columns();
    f.returns_table_body = variable + " TABLE (" + columns + ")";
    QL_TRY_VOID(expect(TokenType::RParen));
    return {};
  }
  if (check(TokenType::Table)) {
    if (check_next(TokenType::LParen)) {
      skip(2);
      QL_TRY(columns, parse_typed_column_list());
      QL_TRY_VOID(expect(TokenType::RParen));
      // The forms with a column list set only returns_table_body and leave return_type alone;
      // TABLE by itself does the reverse. Code that asks whether a function returns a table has to
      // look at both.
      f.returns_table_body = "TABLE (" + columns + ")";
    } else if (check_next(TokenType::Lt)) {
      skip(2);
      QL_TRY(columns, parse_typed_column_list());
      if (!match(TokenType::Gt)) return fail<Msg::expected_table_columns_end>();
      f.returns_table_body = "TABLE <" + columns + ">";
    } else {
      skip();
      f.return_type = custom_type("TABLE");
    }
    return {};
  }
  // A bare name keeps its spelling as a custom type.
  if (!features_.typed_bare_return_names && (check(TokenType::Identifier) || check(TokenType::Var)) &&
      !check_next(TokenType::LParen) && !check_next(TokenType::LBracket)) {
    // The word is not looked up as a type. One followed by ( or [ goes to parse_data_type instead,
    // since there the type is more than a single word.
    f.return_type = custom_type(take_text());
    return {};
  }
  QL_TRY_ASSIGN(f.return_type, parse_data_type());
  return {};
}

// name type, ... as "name TYPE, ..." for RETURNS TABLE (...) and RETURNS TABLE <...>.
Result<std::string> Parser::parse_typed_column_list() {
  // At least one column is required. Each type is parsed and written out again, so a bigint, b
  // varchar(10) becomes a BIGINT, b VARCHAR(10).
  std::string text;
  do {
    QL_TRY(name, expect_identifier());
    QL_TRY(type, parse_data_type());
    if (!text.empty()) text += ", ";
    text += name + " " + parser::data_type_to_sql(type);
  } while (match(TokenType::Comma));
  return text;
}

// The tokens of a table variable's column list up to its closing parenthesis, unparsed.
std::string Parser::table_variable_columns() {
  std::string text;
  // Starts at 1 for the parenthesis the caller has already consumed, so the loop ends at its
  // partner and not at the one closing a type such as VARCHAR(10).
  std::size_t depth = 1;
  bool first = true;
  TokenType previous_type = TokenType::LParen;
  while (!at_end()) {
    const TokenType type = peek().token_type;
    if (type == TokenType::LParen) ++depth;
    // The decrement runs only for a closing parenthesis, because the test on its left fails for
    // every other token. The final one stays unread.
    if (type == TokenType::RParen && --depth == 0) break;
    // No space goes before a parenthesis or comma, nor after an opening parenthesis. The tokens id
    // INT , name VARCHAR ( 10 ) are thus joined as id INT, name VARCHAR(10).
    const bool tight = type == TokenType::LParen || type == TokenType::RParen || type == TokenType::Comma ||
                       previous_type == TokenType::LParen;
    if (!first && !tight) text += ' ';
    text += take_text();
    first = false;
    previous_type = type;
  }
  return text;
}

// The characteristics and bodies after the head, in any order.
Result<void> Parser::parse_function_clauses(CreateFunction& f) {
  // Runs until a semicolon, the end of input or a word that starts no clause, all left for the
  // caller. A body is read as one more clause, so characteristics may stand before or after it.
  while (!at_end()) {
    if (check(TokenType::Semicolon)) return {};
    if (check(TokenType::Returns)) {
      skip();
      // NULL decides between two meanings of RETURNS: the null-input rule, whose remaining words
      // are optional, or a return type given late, which replaces one from the head.
      if (match(TokenType::Null)) {
        (void)match(TokenType::On);
        (void)match(TokenType::Null);
        (void)match(TokenType::Input);
        f.returns_null_on_null_input = true;
        record(f, FunctionPropertyKind::NullInput);
      } else {
        QL_TRY_ASSIGN(f.return_type, parse_data_type());
      }
      continue;
    }
    if (match(TokenType::Not)) {
      if (match_identifier_word("DETERMINISTIC")) {
        // NOT DETERMINISTIC shares the Determinism kind with the positive words, so whichever is
        // written last sets the value while the first fixes the place.
        f.deterministic = false;
        record(f, FunctionPropertyKind::Determinism);
        continue;
      }
      QL_TRY(read, parse_function_characteristic(f, true));
      if (!read) return {};
      continue;
    }
    if (match(TokenType::Language)) {
      QL_TRY_ASSIGN(f.language, parse_identifier());
      record(f, FunctionPropertyKind::Language);
      continue;
    }
    QL_TRY(read, parse_function_characteristic(f, true));
    if (!read) return {};
  }
  return {};
}

// One characteristic word or clause (from the characteristic words on when `words` is set, else
// from the clause keywords on); false, nothing consumed, when none starts here.
Result<bool> Parser::parse_function_characteristic(CreateFunction& f, bool words) {
  // Word characteristics are tried first, then the clauses that begin with a keyword, through
  // parse_function_clause.
  if (words) {
    auto set_determinism = [&f](bool value) {
      f.deterministic = value;
      record(f, FunctionPropertyKind::Determinism);
    };
    if (match_identifier_word("DETERMINISTIC") || match_identifier_word("IMMUTABLE")) {
      set_determinism(true);
      return true;
    }
    // Volatility is folded into one boolean: DETERMINISTIC and IMMUTABLE give true, STABLE and
    // VOLATILE give false.
    if (match_identifier_word("STABLE") || match_identifier_word("VOLATILE")) {
      set_determinism(false);
      return true;
    }
    if (match_identifier_word("STRICT")) {
      // STRICT means the same as RETURNS NULL ON NULL INPUT, so it sets that flag too; strict
      // additionally remembers the short spelling.
      f.strict = true;
      f.returns_null_on_null_input = true;
      record(f, FunctionPropertyKind::NullInput);
      return true;
    }
    if (match_identifier_word("CALLED")) {
      (void)match(TokenType::On);
      (void)match(TokenType::Null);
      (void)match(TokenType::Input);
      // The opposite of STRICT under the same NullInput kind. A value of false differs from a
      // function that states neither.
      f.returns_null_on_null_input = false;
      record(f, FunctionPropertyKind::NullInput);
      return true;
    }
    if (match_identifier_word("SECURITY")) {
      parse_security_word(f.security);
      record(f, FunctionPropertyKind::Security);
      return true;
    }
    std::optional<SqlDataAccess> access;
    if (match_identifier_word("CONTAINS")) {
      (void)match_identifier_word("SQL");
      access = SqlDataAccess::ContainsSql;
    } else if (check_identifier_word("READS") || check_identifier_word("MODIFIES")) {
      // Which word it was has to be saved before skip(), since afterwards the test would look at
      // the next word.
      const bool reads = check_identifier_word("READS");
      skip();
      (void)match_identifier_word("SQL");
      (void)match_identifier_word("DATA");
      access = reads ? SqlDataAccess::ReadsSqlData : SqlDataAccess::ModifiesSqlData;
    } else if (match(TokenType::No)) {
      if (!match_identifier_word("SQL")) return parse_function_characteristic(f, false);
      access = SqlDataAccess::NoSql;
    }
    if (access) {
      f.sql_data_access = access;
      record(f, FunctionPropertyKind::SqlDataAccess);
      return true;
    }
  }
  return parse_function_clause(f);
}

// SECURITY DEFINER | INVOKER; the value stays as it was without either word.
void Parser::parse_security_word(std::optional<SqlSecurityKind>& security) {
  if (match_identifier_word("DEFINER")) security = SqlSecurityKind::Definer;
  else if (match_identifier_word("INVOKER")) security = SqlSecurityKind::Invoker;
}

// Tries the keyword clauses in turn and ends with parse_function_late_clause. A body is stored by
// plain assignment, so the last one read wins.
Result<bool> Parser::parse_function_clause(CreateFunction& f) {
  if (check_identifier_word("RETURN")) {
    skip();
    QL_TRY(node, parse_return_body_node());
    // Bodies from RETURN, EXTERNAL and a bare BEGIN add nothing to property_order; As is recorded
    // only for a body after AS or IS and for a bare query.
    f.body = FunctionBody(FunctionBody::Return{std::move(node)});
    return true;
  }
  if (match_identifier_word("EXTERNAL")) {
    (void)match_identifier_word("NAME");
    std::string name;
    if (check(TokenType::String)) name = strip_single_quotes(take_text());
    else QL_TRY_ASSIGN(name, expect_identifier());
    f.body = FunctionBody(FunctionBody::External{std::move(name)});
    return true;
  }
  if (check_identifier_word("OPTIONS") || check_identifier_word("ENVIRONMENT")) {
    const bool options = check_identifier_word("OPTIONS");
    skip();
    QL_TRY(items, parse_optional_paren_list());
    auto& list = options ? f.options : f.environment;
    // Items are appended, so a second OPTIONS or ENVIRONMENT clause extends the first, while
    // record keeps a single entry for the kind.
    for (auto& item : items) list.push_back(std::move(item));
    record(f, options ? FunctionPropertyKind::Options : FunctionPropertyKind::Environment);
    return true;
  }
  if (match_identifier_word("HANDLER")) {
    // Remembers whether HANDLER was followed by =, as both spellings are accepted.
    f.handler_uses_eq = match(TokenType::Eq);
    if (check(TokenType::String)) f.handler = take_text();
    record(f, FunctionPropertyKind::Handler);
    return true;
  }
  if (match_identifier_word("RUNTIME_VERSION")) {
    (void)match(TokenType::Eq);
    if (check(TokenType::String) || check(TokenType::Number) || (!at_end() && is_name_token(peek().token_type)) ||
        is_non_reserved_keyword())
      f.runtime_version = take_text();
    record(f, FunctionPropertyKind::RuntimeVersion);
    return true;
  }
  // SET is only checked here because parse_function_set_option consumes it itself.
  if (check(TokenType::Set)) {
    QL_TRY_VOID(parse_function_set_option(f));
    record(f, FunctionPropertyKind::Set);
    return true;
  }
  if (match(TokenType::Using)) {
    // Each resource needs its kind word followed by a string, as in USING JAR 'a', FILE 'b'. The
    // kind is stored in upper case.
    while (check_identifier_word("JAR") || check_identifier_word("FILE") || check_identifier_word("ARCHIVE")) {
      FunctionUsingResource r;
      r.kind = upper(take_text());
      QL_TRY_ASSIGN(r.uri, expect_string());
      f.using_resources.push_back(std::move(r));
      if (!match(TokenType::Comma)) break;
    }
    record(f, FunctionPropertyKind::Using);
    return true;
  }
  if (match_routine_as()) {
    // Return after AS and RETURN without it build the same kind of body, so this entry is what
    // keeps the two apart.
    record(f, FunctionPropertyKind::As);
    QL_TRY_VOID(parse_function_as_body(f));
    return true;
  }
  if (check(TokenType::Begin) && features_.bare_procedure_blocks) {
    QL_TRY(text, parse_procedure_block_text());
    // The raw block keeps its BEGIN and END in the text, unlike the Block that
    // parse_function_as_body makes. Without the dialect feature a bare BEGIN starts no clause and
    // ends the loop.
    f.body = FunctionBody(FunctionBody::RawBlock{std::move(text)});
    return true;
  }
  return parse_function_late_clause(f);
}

// Last in the chain of clause readers: false from here is what makes parse_function_clauses stop.
Result<bool> Parser::parse_function_late_clause(CreateFunction& f) {
  if (match_identifier_word("PACKAGES")) {
    (void)match(TokenType::Eq);
    std::vector<std::string> packages;
    if (match(TokenType::LParen)) {
      while (check(TokenType::String) || check(TokenType::Number) || check(TokenType::Identifier) ||
             check(TokenType::Var) || (!check(TokenType::RParen) && is_non_reserved_keyword())) {
        // Strings, numbers and words are all stored as their text, so the list does not show which
        // of them were quoted.
        packages.push_back(take_text());
        if (!match(TokenType::Comma)) break;
      }
      QL_TRY_VOID(expect(TokenType::RParen));
    }
    // Replaces the list, so a second PACKAGES clause overrides the first, whereas OPTIONS
    // accumulates.
    f.packages = std::move(packages);
    record(f, FunctionPropertyKind::Packages);
    return true;
  }
  // Both words are checked before either is consumed, so PARAMETER followed by something else is
  // left in place.
  if (check_word("PARAMETER") && check_word_at(1, "STYLE")) {
    skip(2);
    QL_TRY(style, parse_identifier());
    f.parameter_style = upper(style);
    record(f, FunctionPropertyKind::ParameterStyle);
    return true;
  }
  if (check_identifier_word("SQL") && check_word_at(1, "SECURITY")) {
    skip(2);
    parse_security_word(f.security);
    // SQL SECURITY and plain SECURITY share one field and one kind, so writing both still gives
    // one entry.
    record(f, FunctionPropertyKind::Security);
    return true;
  }
  if (check(TokenType::Select) || check(TokenType::With)) {
    QL_TRY(query, nested([this] { return parse_statement(); }));
    f.body = FunctionBody(FunctionBody::Expression{std::move(query)});
    // A query with no AS in front is recorded as As all the same, which gives the body its place
    // among the clauses.
    record(f, FunctionPropertyKind::As);
    return true;
  }
  return false;
}

// SET name { = | TO } value, or SET name FROM CURRENT.
Result<void> Parser::parse_function_set_option(CreateFunction& f) {
  skip();  // SET
  FunctionSetOption o;
  QL_TRY_ASSIGN(o.name, parse_identifier());
  // Tells SET a TO b from SET a = b, since both store the same name and value.
  bool use_to = false;
  if (match(TokenType::From)) {
    if (!match(TokenType::Current)) return fail<Msg::expected_current_after_from>();
    // FROM CURRENT carries no value of its own, so it is stored as a separate alternative and
    // returns before the operator is looked for.
    o.value = FunctionSetValue(FunctionSetValue::FromCurrent{});
    f.set_options.push_back(std::move(o));
    return {};
  }
  if (match(TokenType::To)) use_to = true;
  else if (!match(TokenType::Eq)) return fail<Msg::expected_set_option_operator>();
  std::string value;
  if (check(TokenType::String)) value = take_written_token();
  else QL_TRY_ASSIGN(value, parse_identifier());
  o.value = FunctionSetValue(FunctionSetValue::Value{std::move(value), use_to});
  f.set_options.push_back(std::move(o));
  return {};
}

// After RETURN: a query read as a statement, else an expression.
Result<Expression> Parser::parse_return_body_node() {
  // Serves RETURN both as a clause and after AS, so the two positions accept the same bodies.
  if (check(TokenType::Select) || check(TokenType::With)) return nested([this] { return parse_statement(); });
  return parse_expression();
}

// The body after AS; a string's text is kept exactly as the tokenizer gave it.
Result<void> Parser::parse_function_as_body(CreateFunction& f) {
  if (at_end()) {
    // With nothing after AS, the expression parser is called for its error; no body is stored from
    // it.
    QL_TRY_VOID(parse_expression());
    return {};
  }
  if (check(TokenType::String)) {
    f.body = FunctionBody(FunctionBody::StringLiteral{take_text()});
  } else if (check(TokenType::DollarString)) {
    // The text stays in a named local while parts is in use, and body and tag are copied into
    // strings of their own before it goes out of scope.
    const std::string text = take_text();
    const tokens::DollarStringParts parts = tokens::split_dollar_string(text);
    FunctionBody::DollarQuoted d;
    d.content = std::string(parts.body);
    // A string without a tag leaves this unset, so $$ and a tagged delimiter can be told apart.
    if (parts.tag) d.tag = std::string(*parts.tag);
    f.body = FunctionBody(std::move(d));
  } else if (is_name_token(peek().token_type) && parser::eq_word(peek().text, "RETURN")) {
    skip();
    QL_TRY(node, parse_return_body_node());
    f.body = FunctionBody(FunctionBody::Return{std::move(node)});
  } else if (match(TokenType::Table)) {
    // A type given by RETURNS is kept. After RETURNS TABLE (...) only returns_table_body was set,
    // so return_type is still filled in here.
    if (!f.return_type) f.return_type = custom_type("TABLE");
    QL_TRY(query, nested([this] { return parse_statement(); }));
    f.body = FunctionBody(FunctionBody::Return{std::move(query)});
  } else if (check(TokenType::Begin)) {
    // Only the inside of the block is stored; BEGIN and END are implied by the Block alternative.
    QL_TRY(text, read_block_text());
    f.body = FunctionBody(FunctionBody::Block{std::move(text)});
  } else if (check(TokenType::Select) || check(TokenType::With)) {
    QL_TRY(query, nested([this] { return parse_statement(); }));
    f.body = FunctionBody(FunctionBody::Expression{std::move(query)});
  } else {
    QL_TRY(e, parse_expression());
    f.body = FunctionBody(FunctionBody::Expression{std::move(e)});
  }
  return {};
}

// AS before a routine's body, or IS where the dialect takes it so.
bool Parser::match_routine_as() {
  // IS is accepted only under the dialect feature, and callers cannot tell which of the two words
  // was read.
  return match(TokenType::As) || (features_.routine_is_and_return_type && match(TokenType::Is));
}

// ------------------------------------------------------------------ CREATE PROCEDURE

Result<Expression> Parser::parse_create_procedure(bool or_replace, bool or_alter) {
  CreateProcedure p;
  // PROC and PROCEDURE arrive as the same token type, so the spelling must be compared before
  // expect consumes the token.
  p.use_proc_keyword = !at_end() && parser::eq_word(peek().text, "PROC");
  QL_TRY_VOID(expect(TokenType::Procedure));
  p.or_replace = or_replace;
  p.or_alter = or_alter;
  p.if_not_exists = match_seq({TokenType::If, TokenType::Not, TokenType::Exists});
  QL_TRY_ASSIGN(p.name, parse_table_name());
  if (match(TokenType::LParen)) {
    QL_TRY_ASSIGN(p.parameters, parse_function_parameters());
    QL_TRY_VOID(expect(TokenType::RParen));
    p.has_parens = true;
  } else if (check(TokenType::Var) || check(TokenType::QuotedIdentifier)) {
    // Parameters without parentheses are tried only when a Var or quoted name follows; any other
    // token is left to parse_procedure_clauses.
    QL_TRY_ASSIGN(p.parameters, parse_bare_procedure_parameters());
  }
  QL_TRY_VOID(parse_procedure_clauses(p));
  return Expression::make<Kind::CreateProcedure>(std::move(p));
}

// @a INT = 1, @b AS VARCHAR(10): parameters without parentheses.
Result<std::vector<FunctionParameter>> Parser::parse_bare_procedure_parameters() {
  std::vector<FunctionParameter> params;
  // A name the writer quoted (a reserved word) is a parameter's name as well.
  while (check(TokenType::Var) || check(TokenType::QuotedIdentifier)) {
    FunctionParameter param;
    // Read before take_text moves on, so that the identifier keeps the fact that it was quoted.
    const bool quoted = check(TokenType::QuotedIdentifier);
    param.name = ident(take_text(), quoted);
    (void)match(TokenType::As);
    // Unlike in the parenthesised form, a type is always required here: a lone word is not taken
    // as one.
    QL_TRY_ASSIGN(param.data_type, parse_data_type());
    QL_TRY_VOID(parse_parameter_default(param));
    params.push_back(std::move(param));
    if (!match(TokenType::Comma)) break;
  }
  return params;
}

// Takes the clauses in whatever order they come until a semicolon, the end of input or an unknown
// word. A body after AS lets the loop go on, so clauses may follow it, while a bare BEGIN block
// ends the reading.
Result<void> Parser::parse_procedure_clauses(CreateProcedure& p) {
  while (!at_end()) {
    if (match(TokenType::Returns)) {
      QL_TRY_ASSIGN(p.return_type, parse_data_type());
      // NULL or NOT NULL after the return type is read past and not stored.
      if (!match(TokenType::Null)) (void)match_seq({TokenType::Not, TokenType::Null});
    } else if (check(TokenType::Semicolon)) {
      return {};
    } else if (check(TokenType::Execute) || check_identifier_word("EXECUTE")) {
      skip();
      if (check(TokenType::As) && peek_at(1) && is_name_token(peek_at(1)->token_type) &&
          (parser::eq_word(peek_at(1)->text, "CALLER") || parser::eq_word(peek_at(1)->text, "OWNER") ||
           parser::eq_word(peek_at(1)->text, "SELF"))) {
        // AS is passed only after the word behind it has been compared, because AS may also
        // introduce the body. For EXECUTE AS caller, execute_as becomes CALLER.
        skip();
        p.execute_as = upper(take_text());
      } else {
        (void)match(TokenType::As);
      }
    } else if (match_identifier_word("SECURITY")) {
      parse_security_word(p.security);
    } else if (match(TokenType::Language)) {
      QL_TRY_ASSIGN(p.language, parse_identifier());
    } else if (check_identifier_word("OPTIONS") && check_next(TokenType::LParen)) {
      // OPTIONS counts as a clause only with a parenthesis after it; otherwise it falls through
      // and ends the loop.
      skip();
      QL_TRY(items, parse_optional_paren_list());
      for (auto& item : items) p.options.push_back(std::move(item));
    } else if (check(TokenType::With)) {
      // WITH is left for the callee, which skips it in the same step that later skips each comma.
      QL_TRY_VOID(parse_procedure_with_options(p));
    } else if (match_routine_as()) {
      QL_TRY_ASSIGN(p.body, parse_procedure_as_body());
    } else if (check(TokenType::Begin) && features_.bare_procedure_blocks) {
      QL_TRY(text, parse_procedure_block_text());
      p.body = FunctionBody(FunctionBody::RawBlock{std::move(text)});
      return {};
    } else {
      return {};
    }
  }
  return {};
}

// WITH option, ...: EXECUTE AS 'user' keeps the string; every word is upper-cased.
Result<void> Parser::parse_procedure_with_options(CreateProcedure& p) {
  do {
    // One skip serves both separators, which is why the loop condition checks for the comma
    // without consuming it. WITH recompile, EXECUTE AS owner gives RECOMPILE and EXECUTE AS OWNER.
    skip();  // WITH or the comma
    if (check(TokenType::Execute) || check_identifier_word("EXECUTE")) {
      skip();
      QL_TRY_VOID(expect(TokenType::As));
      if (check(TokenType::String)) {
        // written_token does not advance, so the string is skipped separately; the continue then
        // goes to the comma test below.
        p.with_options.push_back("EXECUTE AS " + written_token(position_, false));
        skip();
        continue;
      }
      QL_TRY(who, parse_identifier());
      p.with_options.push_back("EXECUTE AS " + upper(who));
      continue;
    }
    QL_TRY(word, parse_identifier());
    p.with_options.push_back(upper(word));
  } while (check(TokenType::Comma));
  return {};
}

// A BEGIN block is parsed into statements where possible and kept as text where it is not; a
// heredoc, a string and a dollar string are each taken as a value, and all else is read as one
// statement.
Result<std::optional<FunctionBody>> Parser::parse_procedure_as_body() {
  if (check(TokenType::Begin)) {
    Backtrack start(*this);
    // The matching END is located while the position is still at BEGIN. It is the measure for
    // whether the statements below really reached the end of the block.
    const std::optional<std::size_t> close = block_end(position_);
    skip();
    // The result is held and not unwrapped, because a failure here may still lead to the text
    // form.
    auto statements = parse_block_statements();
    // IF ... END IF and the like are no statements of their own: where the statements do not read, or
    // stop at such an END before the block's own, the body is kept as its text.
    const bool whole = statements && close && position_ == *close + 1;
    // With the block's END at token 20, a complete read stops at 21; one that took the END of an
    // inner END IF at 15 stops at 16 and is not whole. The text form also needs the dialect
    // feature, a compound statement in the block and, if reading failed, an error that does not
    // survive a trial.
    if (!whole && features_.compound_procedure_blocks && (statements || !parser::survives_trial(statements.error())) &&
        block_has_compound_statement(start.start())) {
      start.restore();
      // The position is already back at BEGIN; committing settles the mark, so leaving the scope
      // does not undo what read_block_text consumes.
      start.commit();
      QL_TRY(text, read_block_text());
      return std::optional<FunctionBody>(FunctionBody::Block{std::move(text)});
    }
    // Reached with the statements accepted or with an error to report; in both cases the position
    // stays where reading stopped.
    start.commit();
    if (!statements) return unexpected(std::move(statements).error());
    return std::optional<FunctionBody>(FunctionBody::Statements{std::move(*statements)});
  }
  if (check(TokenType::HeredocString)) return std::optional<FunctionBody>(FunctionBody::Block{take_text()});
  if (check(TokenType::String)) return std::optional<FunctionBody>(FunctionBody::StringLiteral{take_text()});
  // A dollar-quoted body is a value alone: read as a statement it would take a word after it as
  // its alias, read as an expression an operator after it (written back, the body is a string, which
  // ends the body there).
  if (check(TokenType::DollarString)) {
    QL_TRY(value, nested([this] { return parse_primary(); }));
    return std::optional<FunctionBody>(FunctionBody::Expression{std::move(value)});
  }
  QL_TRY(stmt, nested([this] { return parse_statement(); }));
  return std::optional<FunctionBody>(FunctionBody::Expression{std::move(stmt)});
}

// After BEGIN: the statements up to the END, which is consumed.
Result<std::vector<Expression>> Parser::parse_block_statements() {
  std::vector<Expression> statements;
  while (true) {
    // Empty statements are dropped: BEGIN ; a ; ; b END yields two statements. The semicolon after
    // a statement is optional, so b needs none before END.
    while (match(TokenType::Semicolon)) {
    }
    if (at_end() || check(TokenType::End)) break;
    QL_TRY(stmt, nested([this] { return parse_statement(); }));
    statements.push_back(std::move(stmt));
    (void)match(TokenType::Semicolon);
  }
  // The loop also ends when input runs out, and then this check reports the missing END.
  QL_TRY_VOID(expect(TokenType::End));
  return statements;
}

// At BEGIN: the block consumed through its END, and the text inside it. Strings and quoted names keep
// their quotes, so that the text still reads as the body written.
Result<std::string> Parser::read_block_text() {
  const std::size_t from = position_ + 1;
  QL_TRY(end, read_block());
  std::string text;
  // Every token is followed by one space, so line breaks and spacing are not preserved; the trim
  // removes the last space, and an empty block gives an empty text.
  for (std::size_t i = from; i < end; ++i) text += written_token(i, false) + ' ';
  return std::string(quorlane::base::trim_white_space(text));
}

// BEGIN ... END as text.
Result<std::string> Parser::parse_procedure_block_text() {
  const std::size_t start = position_;
  QL_TRY(end, read_block());
  // Covers BEGIN up to the token before END, which is why END is added on return. The label is
  // skipped only afterwards and so does not enter the text.
  std::string text = join_tokens(start, end);
  if (!at_end() && is_name_token(peek().token_type)) skip();  // a block label
  return text + " END";
}

}  // namespace vernatic
