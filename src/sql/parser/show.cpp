// SHOW, and DESCRIBE / DESC / EXPLAIN.
#include "sql/parser/internal.hpp"
#include "sql/parser/statement_token_sets.hpp"

namespace vernatic {

using namespace parser_detail;

namespace {

// An empty list gives an empty string, so the comparisons with CREATE, PLAN and the like all fail
// until a first word has been collected.
std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// Null is accepted and answers false, so the result of peek_at can be passed in directly even past
// the last token.
bool word_token(const Token* t) {
  return t && (t->token_type == TokenType::Identifier || t->token_type == TokenType::QuotedIdentifier ||
               t->token_type == TokenType::Var);
}

Expression identifier_node(std::string name) { return Expression::make<Kind::Identifier>(ident(std::move(name))); }

// Text made only of blanks must return early: find_first_not_of gives npos there, and substr would
// throw on it.
std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// The comparison is exact and case-sensitive, so callers pass text that is already upper-cased.
bool one_of(std::string_view text, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words)
    if (text == w) return true;
  return false;
}

}  // namespace

// A Var or a keyword that may stand as a name.
bool Parser::check_show_name_token() const {
  return !at_end() && (check(TokenType::Var) || parser::is_non_reserved_token_type(peek().token_type));
}

// ------------------------------------------------------------------ SHOW

Result<Expression> Parser::parse_show() {
  QL_TRY_VOID(expect(TokenType::Show));
  Show s;
  // TERSE is taken only here, ahead of the object words, so it sets the flag and does not become
  // part of this_.
  if (check_identifier_word("TERSE")) {
    skip();
    s.terse = true;
  }
  std::vector<std::string> words;
  QL_TRY_VOID(parse_show_words(s, words));
  // Must be set before the tail is read: parse_show_tail and parse_show_scope compare this text
  // with INDEX, COLUMNS, PRIMARY KEYS, DATABASES and SCHEMAS to decide how to read their clauses.
  s.this_ = joined(words);
  QL_TRY_VOID(parse_show_tail(s));
  return Expression::make<Kind::Show>(std::move(s));
}

// The object words, upper-cased, up to the first tail clause; some words name an object next.
Result<void> Parser::parse_show_words(Show& s, std::vector<std::string>& words) {
  while (!at_end()) {
    if (check_in(parser::kShowWordStops)) return {};
    // SETTINGS normally ends the words and is left for the tail. Directly after CREATE, where the
    // dialect has access objects, it is an object word instead, as in SHOW CREATE SETTINGS PROFILE
    // p.
    const bool settings_word = features_.show_access_objects && joined(words) == "CREATE";
    if (check(TokenType::Settings) && !settings_word) return {};
    // A comma is glued to the word before it, so a, b is collected as "A," and "B" and joins to
    // "A, B". A comma is not counted as a word of its own.
    if (check(TokenType::Comma)) {
      if (!words.empty()) words.back() += ",";
      skip();
      continue;
    }
    // HISTORY as the very first word is an object word; after another word it is a tail clause.
    // Both HISTORY and STARTS stay unread here, because parse_show_tail consumes them.
    if ((!words.empty() && check_word("HISTORY")) || check_word("STARTS")) return {};
    // A number is no name token, so this test has to come before the name test below, which would
    // end the words with the number unread.
    if (joined(words) == "PLAN" && check(TokenType::Number)) {
      s.target = number_lit(take_text());
      return {};
    }
    // Anything else ends the words without an error and stays unread; the tail, or whoever called
    // parse_show, deals with it.
    if (!check_show_name_token() && !(settings_word && check(TokenType::Settings))) return {};
    // The first helper sees the current token before it is collected, the second sees the words
    // with that token added. Either one ends the loop by returning true, and may have set the
    // target by then.
    QL_TRY(done_before, parse_show_special_before(s, words));
    if (done_before) return {};
    words.push_back(upper(take_text()));
    QL_TRY(done_after, parse_show_special_after(s, words));
    if (done_after) return {};
  }
  return {};
}

// The rows tried before a word is collected; true when one applied and the words end.
Result<bool> Parser::parse_show_special_before(Show& s, std::vector<std::string>& words) {
  // Taken once on entry, so the words pushed further down do not change which row applies.
  const std::string so_far = joined(words);
  // The caller has already checked that the current token may stand as a name, so it is taken
  // without another test. If nothing follows these words the caller's loop ends first and the
  // target stays unset.
  if (so_far == "CREATE PIPELINE" || so_far == "CREATE PROJECTION" || so_far == "CREATE AGGREGATE") {
    s.target = identifier_node(take_text());
    return true;
  }
  // ON needs a word before it. With GRANTS collected, ON TABLE t makes the words GRANTS ON TABLE
  // and the target t. The words end here even when no name follows.
  if (check_word("ON") && !words.empty()) {
    skip();
    words.push_back("ON");
    if (check_word("TABLE")) {
      skip();
      words.push_back("TABLE");
    }
    // A reserved word there is written quoted, and read back so.
    if (check(TokenType::QuotedIdentifier)) s.target = Expression::make<Kind::Identifier>(ident(take_text(), true));
    else if (check_show_name_token()) s.target = identifier_node(take_text());
    return true;
  }
  // OUTFILE and the string after it are each optional; the file name becomes the target only if it
  // is a string token.
  if (check_word("INTO") && so_far == "REPRODUCTION") {
    skip();
    words.push_back("INTO");
    if (check_word("OUTFILE")) {
      skip();
      words.push_back("OUTFILE");
      if (check(TokenType::String)) s.target = string_lit(take_text());
    }
    return true;
  }
  // PLAN JSON 42 gives the words PLAN JSON and the target 42. Plain PLAN 42 is read in
  // parse_show_words, where the number follows PLAN directly.
  if (check_word("JSON") && so_far == "PLAN") {
    skip();
    words.push_back("JSON");
    if (check(TokenType::Number)) s.target = number_lit(take_text());
    return true;
  }
  return false;
}

// The rows tried after a word was collected; true when the words end.
Result<bool> Parser::parse_show_special_after(Show& s, std::vector<std::string>& words) {
  const std::string so_far = joined(words);
  // The match is on the whole text so far, so CREATE LIVE and CREATE MATERIALIZED match nothing
  // here and the loop goes on to collect VIEW.
  if (one_of(so_far, {"CREATE VIEW", "CREATE TABLE", "CREATE DATABASE", "CREATE LIVE VIEW", "CREATE DICTIONARY",
                      "CREATE MATERIALIZED VIEW"})) {
    if (check(TokenType::QuotedIdentifier) || check(TokenType::Var) || can_be_alias()) {
      QL_TRY(table, parse_table_name());
      s.target = Expression::make<Kind::Table>(std::move(table));
    }
    return true;
  }
  // CREATE followed directly by a name, as in SHOW CREATE t, means a table. A word that begins an
  // object kind returns false instead, so the loop collects it and a later pass matches CREATE
  // ROLE, CREATE ROW POLICY and so on.
  if (features_.show_access_objects && so_far == "CREATE" &&
      (check(TokenType::Var) || check(TokenType::QuotedIdentifier))) {
    if (one_of(upper(peek().text), {"ROW", "VIEW", "LIVE", "ROLE", "USER", "TABLE", "QUOTA", "POLICY", "PROFILE",
                                    "DATABASE", "SETTINGS", "TEMPORARY", "DICTIONARY", "MATERIALIZED"}))
      return false;
    QL_TRY(table, parse_table_name());
    s.target = Expression::make<Kind::Table>(std::move(table));
    return true;
  }
  if (features_.show_access_objects &&
      one_of(so_far, {"CREATE ROLE", "CREATE USER", "CREATE QUOTA", "CREATE POLICY", "CREATE PROFILE",
                      "CREATE ROW POLICY", "CREATE SETTINGS PROFILE", "SHOW CREATE ROLE", "SHOW CREATE USER",
                      "SHOW CREATE QUOTA", "SHOW CREATE POLICY", "SHOW CREATE PROFILE", "SHOW CREATE ROW POLICY",
                      "SHOW CREATE SETTINGS PROFILE"})) {
    // Everything up to the semicolon or the end becomes one identifier, its tokens joined by
    // single spaces, so a, b is stored as "a , b". No tail clause can follow, since nothing is
    // left to read.
    std::string names;
    while (!at_end() && !check(TokenType::Semicolon)) names += (names.empty() ? "" : " ") + take_text();
    s.target = identifier_node(std::move(names));
    return true;
  }
  if (so_far == "ENGINE") {
    if (check_show_name_token()) s.target = identifier_node(take_text());
    // A word other than MUTEX or STATUS is left unread, and s.mutex is then not assigned.
    if (!at_end()) {
      const std::string w = upper(peek().text);
      if (w == "MUTEX") s.mutex = true;
      else if (w == "STATUS") s.mutex = false;
      if (w == "MUTEX" || w == "STATUS") skip();
    }
    return true;
  }
  return false;
}

// HISTORY, FOR, LIKE, IN, STARTS WITH, LIMIT, FROM, WHERE, WITH PRIVILEGES and SETTINGS, each
// at its place.
Result<void> Parser::parse_show_tail(Show& s) {
  // parse_show_words stopped in front of this word when it followed an object word.
  if (check_identifier_word("HISTORY")) {
    skip();
    s.history = true;
  }
  if (match(TokenType::For)) {
    std::string items;
    while (!at_end()) {
      const TokenType t = peek().token_type;
      // These types end the list even if the name test would accept them as non-reserved words, so
      // the clauses after FOR keep their keywords.
      const bool stop = t == TokenType::From || t == TokenType::In || t == TokenType::Like || t == TokenType::Limit ||
                        t == TokenType::Where;
      if (!(t == TokenType::Var || t == TokenType::Number || t == TokenType::String || check_show_name_token()) ||
          stop)
        break;
      // written_token reads the token at position_ without moving on, so it must run before the
      // skip. The items become one identifier: FOR a 5 gives "a 5".
      items += (items.empty() ? "" : " ") + written_token(position_, false);
      skip();
    }
    if (!items.empty()) s.for_target = identifier_node(std::move(items));
  }
  // LIKE is accepted here, before IN and FROM, and again after FROM. The later test checks s.like
  // first, so a pattern already read is not replaced.
  if (match(TokenType::Like)) QL_TRY_ASSIGN(s.like, parse_primary());
  if (match(TokenType::In)) QL_TRY_VOID(parse_show_scope(s));
  // Run once before FROM and again after it when FROM was present. Each clause is tested for being
  // unset, so a value read in the first run is not overwritten by the second.
  auto starts_with_and_limit = [&]() -> Result<void> {
    if (!s.starts_with && match_word("STARTS")) {
      (void)match(TokenType::With);
      QL_TRY_ASSIGN(s.starts_with, parse_primary());
    }
    if (!s.limit && match(TokenType::Limit)) {
      Limit l;
      QL_TRY_ASSIGN(l.this_, parse_expression());
      s.limit = std::move(l);
    }
    return {};
  };
  QL_TRY_VOID(starts_with_and_limit());
  // In FROM t FROM d the first name is the table and the second its database.
  if (match(TokenType::From)) {
    QL_TRY_ASSIGN(s.from, parse_primary());
    if (match(TokenType::From)) QL_TRY_ASSIGN(s.db, parse_primary());
  }
  // A database given by a second FROM wins: the dotted name is split only while s.db is unset.
  // split_show_from relies on s.from being set.
  if ((s.this_ == "INDEX" || s.this_ == "COLUMNS") && s.from && !s.db) split_show_from(s);
  if (!s.like && match(TokenType::Like)) QL_TRY_ASSIGN(s.like, parse_primary());
  // Where FROM comes before LIKE, STARTS WITH and LIMIT are written after them.
  if (s.from) QL_TRY_VOID(starts_with_and_limit());
  // NOT is consumed only when LIKE or ILIKE follows it, so skip(2) steps over exactly that pair.
  if (features_.show_access_objects && check(TokenType::Not) &&
      (check_next(TokenType::Like) || check_next(TokenType::ILike))) {
    skip(2);
    QL_TRY_VOID(parse_primary());
    if (match(TokenType::ILike)) QL_TRY_VOID(parse_primary());
  }
  if (match(TokenType::Where)) QL_TRY_ASSIGN(s.where_clause, parse_expression());
  if (match(TokenType::With)) {
    if (match_word("PRIVILEGES")) {
      while (check_show_name_token()) {
        s.privileges.push_back(upper(take_text()));
        if (!match(TokenType::Comma)) break;
      }
    }
  }
  if (features_.settings_and_format_clauses && match(TokenType::Settings)) QL_TRY_VOID(parse_assignment_list());
  return {};
}

// IN ACCOUNT | DATABASE | SCHEMA | TABLE | VIEW | CLASS | APPLICATION [PACKAGE] [name], or IN name.
Result<void> Parser::parse_show_scope(Show& s) {
  // Tells a scope name from the next clause. In IN DATABASE LIKE 'a%' no name follows, so
  // scope_kind is DATABASE, scope stays unset and LIKE is left for parse_show_tail.
  auto name_follows = [this] {
    return !(at_end() || check(TokenType::Semicolon) || check(TokenType::Like) || check(TokenType::Limit) ||
             check(TokenType::From) || check_word("STARTS"));
  };
  auto read_scope = [this, &s]() -> Result<void> {
    QL_TRY(table, parse_table_name());
    s.scope = Expression::make<Kind::Table>(std::move(table));
    return {};
  };
  if (match_word("ACCOUNT")) {
    s.scope_kind = "ACCOUNT";
    return {};
  }
  // Eof stands in at the end of the input, so that peek is not called there.
  const TokenType t = at_end() ? TokenType::Eof : peek().token_type;
  if (t == TokenType::Database || t == TokenType::Schema || t == TokenType::Table || t == TokenType::View) {
    s.scope_kind = upper(take_text());
    if (name_follows()) QL_TRY_VOID(read_scope());
    return {};
  }
  if (match_word("CLASS")) {
    s.scope_kind = "CLASS";
    if (!at_end()) QL_TRY_VOID(read_scope());
    return {};
  }
  if (match_word("APPLICATION")) {
    s.scope_kind = match_word("PACKAGE") ? "APPLICATION PACKAGE" : "APPLICATION";
    if (!at_end()) QL_TRY_VOID(read_scope());
    return {};
  }
  // With a bare IN name the kind comes from the object words: PRIMARY KEYS implies TABLE, and
  // other objects such as TABLES imply SCHEMA. DATABASES and SCHEMAS leave scope_kind as it was.
  if (s.this_ == "PRIMARY KEYS") s.scope_kind = "TABLE";
  else if (s.this_ != "DATABASES" && s.this_ != "SCHEMAS") s.scope_kind = "SCHEMA";
  return read_scope();
}

// SHOW INDEX / COLUMNS FROM db.t names the database apart.
void Parser::split_show_from(Show& s) {
  // This refers to the node held in s.from. The name parts must be moved out before s.from is
  // assigned, because that assignment replaces the node they live in.
  Expression& from = *s.from;
  if (auto* t = from.get_if<Kind::Table>()) {
    std::optional<Identifier> db = t->schema ? std::move(t->schema) : std::move(t->catalog);
    if (!db) return;
    Identifier name = std::move(t->name);
    s.db = Expression::make<Kind::Identifier>(std::move(*db));
    s.from = Expression::make<Kind::Identifier>(std::move(name));
  } else if (auto* c = from.get_if<Kind::Column>()) {
    // A dotted name may arrive as a column, where the qualifier is the database and the column
    // name is the table. An unqualified one is left alone.
    if (!c->table()) return;
    Identifier db = std::move(*c->table_mut());
    Identifier name = std::move(c->name);
    s.db = Expression::make<Kind::Identifier>(std::move(db));
    s.from = Expression::make<Kind::Identifier>(std::move(name));
  } else if (auto* id = from.get_if<Kind::Identifier>()) {
    // One identifier may hold the dotted text itself. It is cut at the first dot, so "a.b.c" gives
    // the database a and the name b.c. The database is copied out before the name is shortened,
    // and the span is cleared because it belonged to the longer text.
    const auto dot = id->name.find('.');
    if (dot == std::string::npos) return;
    s.db = identifier_node(id->name.substr(0, dot));
    id->name = id->name.substr(dot + 1);
    id->set_span({});
  }
}

// ------------------------------------------------------------------ DESCRIBE, DESC, EXPLAIN

Result<Expression> Parser::parse_describe() {
  const bool keyword = check(TokenType::Desc) || check(TokenType::Describe) ||
                       (check(TokenType::Var) && parser::eq_word(peek().text, "EXPLAIN"));
  if (!keyword) return fail<Msg::expected_describe_keyword>();
  Token first = advance();
  Describe d;
  // DESC and DESCRIBE have token types of their own, while EXPLAIN arrives as a Var, so the type
  // of the consumed token is enough to tell them apart.
  const bool explain = first.token_type == TokenType::Var;
  d.leading_comments.assign(first.leading_comments.begin(), first.leading_comments.end());
  // Must run before the TABLE tests below: where the dialect has explain kinds it takes TABLE
  // OVERRIDE as a whole, and that TABLE is then read neither as a query nor as an object kind.
  parse_describe_style(d);
  // Where TABLE t is a query, EXPLAIN TABLE t asks for that query's plan: TABLE names no object kind,
  // and no options follow (written after the query, they would read as part of it).
  const bool table_query = explain && features_.table_statement && check(TokenType::Table);
  if (!table_query) parse_describe_kind(d);
  bool settings = false;
  if (features_.explain_kinds) {
    // Looking ahead for the = tells an option from the start of the target. EXPLAIN PLAN a = 1, b
    // = 0 SELECT 1 stores a with 1 and b with 0, then reads the SELECT; the commas are optional.
    while (!at_end() && check_next(TokenType::Eq) && !check(TokenType::Not) &&
           (word_token(peek_at(0)) || check(TokenType::Type) || (!check(TokenType::Semicolon) && can_be_alias()))) {
      std::string name = take_text();
      skip();
      QL_TRY(value, take_describe_value());
      // Options keep their written order, and a repeated name is stored again.
      d.properties.emplace_back(std::move(name), std::move(value));
      // Options in front of the target stop parse_describe_tail from looking for more behind it.
      settings = true;
      (void)match(TokenType::Comma);
    }
  }
  QL_TRY_ASSIGN(d.target, parse_describe_target());
  // EXPLAIN t describes the table, as DESCRIBE t does: only a statement's plan keeps the word.
  // Where DESCRIBE is EXPLAIN's synonym, DESCRIBE SELECT asks for the plan too.
  d.explain = (explain || features_.describe_statement_plan) && !d.target.is(Kind::Table);
  QL_TRY_VOID(parse_describe_tail(d, settings || table_query));
  return Expression::make<Kind::Describe>(std::move(d));
}

// The value of a DESCRIBE option, as written: a string keeps its quotes. The end of the statement
// is no value.
Result<std::string> Parser::take_describe_value() {
  if (at_end() || check(TokenType::Semicolon)) return fail<Msg::unexpected_statement_token>();
  // Read before the skip, because written_token looks at the token at position_.
  std::string text = written_token(position_, features_.backtick_quoted_names_in_text);
  skip();
  return text;
}

// EXTENDED, FORMATTED or ANALYZE; or a plan style.
void Parser::parse_describe_style(Describe& d) {
  // Each branch returns, so at most one of these words is taken as the style; a second one is left
  // for the steps that follow.
  if (match_identifier_word("EXTENDED")) {
    d.extended = true;
    return;
  }
  if (match_identifier_word("FORMATTED")) {
    d.formatted = true;
    return;
  }
  if (match_identifier_word("ANALYZE")) {
    d.style = "ANALYZE";
    return;
  }
  if (at_end()) return;
  // This branch returns at its end whether or not a style matched, so HISTORY and DETAIL are not
  // styles in these dialects.
  if (features_.explain_kinds) {
    const std::string w = upper(peek().text);
    if (one_of(w, {"AST", "SYNTAX", "PLAN", "PIPELINE", "ESTIMATE"})) {
      skip();
      d.style = w;
    } else if (w == "QUERY" || w == "CURRENT") {
      skip();
      const std::string_view second = w == "QUERY" ? "TREE" : "TRANSACTION";
      // The second word is optional: QUERY TREE gives the style "QUERY TREE", QUERY alone gives
      // "QUERY". The first word is consumed either way.
      d.style = match_identifier_word(second) ? w + " " + std::string(second) : w;
    } else if (check(TokenType::Table) && check_identifier_word_at(1, "OVERRIDE")) {
      skip(2);
      d.style = "TABLE OVERRIDE";
    }
    return;
  }
  // A dot after the word makes it the qualifier of a name, so DESCRIBE history.t keeps history for
  // the target.
  if ((check_identifier_word("HISTORY") || check_identifier_word("DETAIL")) && !check_next(TokenType::Dot))
    d.style = upper(take_text());
}

void Parser::parse_describe_kind(Describe& d) {
  if (at_end()) return;
  switch (peek().token_type) {
    case TokenType::Table: d.kind = "TABLE"; break;
    case TokenType::View: d.kind = "VIEW"; break;
    case TokenType::Function: d.kind = "FUNCTION"; break;
    case TokenType::Procedure: d.kind = "PROCEDURE"; break;
    case TokenType::Input: d.kind = "INPUT"; break;
    case TokenType::Output: d.kind = "OUTPUT"; break;
    default:
      if (check_identifier_word("SEMANTIC")) {
        // Both lookups count from SEMANTIC, so the kind is chosen before moving on. For SEMANTIC
        // VIEW this branch skips SEMANTIC and the shared skip below takes VIEW.
        d.kind = check_next(TokenType::View) ? "SEMANTIC VIEW" : "SEMANTIC";
        if (check_next(TokenType::View)) skip();
      } else if (check_identifier_word("DATABASE")) {
        d.kind = "DATABASE";
      } else if (check_identifier_word("SCHEMA")) {
        d.kind = "SCHEMA";
      } else {
        return;
      }
  }
  skip();
}

// A statement (SELECT, WITH, a parenthesised query), a call, or a table name.
Result<Expression> Parser::parse_describe_target() {
  // TABLE gets here only if parse_describe_kind did not take it as an object kind.
  if (check(TokenType::Select) || check(TokenType::With) || (features_.table_statement && check(TokenType::Table)))
    return parse_nested_statement();
  if (check(TokenType::LParen)) {
    // Looks past opening parentheses without consuming them: in ((SELECT 1)) tokens 0 and 1 are
    // skipped over and token 2 settles it. Another token ends the scan, and so does the limit of
    // 100, which bounds the lookahead.
    for (std::size_t n = 0; n < 100 && peek_at(n); ++n) {
      if (check_at(n, TokenType::LParen)) continue;
      if (check_at(n, TokenType::Select) || check_at(n, TokenType::With)) return parse_nested_statement();
      break;
    }
  }
  if (features_.explain_kinds) {
    if (check_in(parser::kExplainedStatements)) return parse_nested_statement();
    // A word followed by a parenthesis is a call and is read as an expression; without the
    // parenthesis it falls through to the table name.
    if ((word_token(peek_at(0)) || can_be_alias()) && check_next(TokenType::LParen)) return parse_expression();
  }
  QL_TRY(table, parse_table_name());
  return Expression::make<Kind::Table>(std::move(table));
}

// Parameter types, PARTITION, SETTINGS, AS JSON and name = value options.
Result<void> Parser::parse_describe_tail(Describe& d, bool had_settings) {
  if ((d.kind == "FUNCTION" || d.kind == "PROCEDURE") && match(TokenType::LParen)) {
    // An empty pair of parentheses adds no parameter.
    if (!check(TokenType::RParen)) {
      while (!at_end()) {
        std::string param;
        std::size_t depth = 0;
        // Only a comma or parenthesis at depth 0 ends a parameter, so (INT, DECIMAL(10, 2)) gives
        // "INT" and "DECIMAL ( 10 , 2 )". As the loop stops at a closing parenthesis at depth 0,
        // depth is not decremented below zero.
        while (!at_end() && !(depth == 0 && (check(TokenType::Comma) || check(TokenType::RParen)))) {
          if (check(TokenType::LParen)) ++depth;
          else if (check(TokenType::RParen)) --depth;
          param += (param.empty() ? "" : " ") + take_text();
        }
        d.params.push_back(trimmed(param));
        if (!match(TokenType::Comma)) break;
      }
    }
    QL_TRY_VOID(expect(TokenType::RParen));
  }
  if (match(TokenType::Partition)) {
    QL_TRY_VOID(expect(TokenType::LParen));
    Partition p;
    while (true) {
      // An item that does not read is left out; the list goes on at a comma.
      auto item = parse_and();
      if (item) p.expressions.push_back(std::move(*item));
      if (!match(TokenType::Comma)) break;
    }
    QL_TRY_VOID(expect(TokenType::RParen));
    d.partition = Expression::make<Kind::Partition>(std::move(p));
  }
  if (features_.explain_kinds && match(TokenType::Settings)) QL_TRY_VOID(parse_assignment_list());
  // Both words are checked before either is consumed, so an AS without JSON stays unread.
  if (check(TokenType::As) && check_word_at(1, "JSON")) {
    skip(2);
    d.as_json = true;
  }
  // Here the options follow one another without commas, unlike those in front of the target.
  if (!had_settings) {
    // NOT names no option: written glued to its =, NOT= is the operator !=.
    while (!at_end() && !check(TokenType::Semicolon) && !check(TokenType::Not) &&
           (check(TokenType::Var) || check(TokenType::Type) || is_non_reserved_keyword())) {
      std::string name = take_text();
      // A name with no value is refused: it has nowhere to go in the tree.
      if (!match(TokenType::Eq)) return fail<Msg::unexpected_statement_token>();
      QL_TRY(value, take_describe_value());
      d.properties.emplace_back(std::move(name), std::move(value));
    }
  }
  return {};
}

}  // namespace vernatic
