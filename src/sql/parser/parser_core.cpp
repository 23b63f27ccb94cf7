// Parse entries, the token cursor, word tests, errors, the name readers, and the statement loop
// and statement start.
#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "base/unicode.hpp"
#include "sql/parser/internal.hpp"
#include "sql/reserved.hpp"
#include "sql/tokens/tokenizer.hpp"

namespace vernatic {

using namespace parser_detail;

namespace {

// Static storage lets no_comments() hand out a reference to an empty list without building one for
// each call.
const std::vector<std::string> kNoComments;

// Folds ASCII letters only: 'A' (65) becomes 'a' (97), and every byte from 0x80 up stays as it is,
// so accented letters of different case do not match. Taking unsigned char keeps such bytes from
// turning negative.
unsigned char fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

// The length test has to come first, because the loop indexes b with positions taken from a. Two
// empty texts are equal.
bool eq_bytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold(static_cast<unsigned char>(a[i])) != fold(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Long words in 16-byte blocks, short ones byte by byte; the answer is the same.
bool eq_wide(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The block comparison gets only texts of equal length, 16 bytes or more; a 15-byte word still
  // goes through the byte loop.
  if (a.size() >= 16) return parser::eq_ignore_ascii_case_wide(a, b);
  return eq_bytes(a, b);
}

}  // namespace

// Comment and hint text without White_Space at either end.
std::string trim_unicode(std::string_view s);
std::string trim_unicode(std::string_view s) { return std::string(quorlane::base::trim_white_space(s)); }

namespace parser {

// Lengths are compared here too, through eq_bytes, so words of different length give false rather
// than a read past the shorter one.
bool eq_same_length_word(std::string_view text, std::string_view word) { return eq_bytes(text, word); }

}  // namespace parser

// ------------------------------------------------------------------ entries

Parser::Parser(TokenList tokens, std::string sql, std::optional<DialectType> dialect)
    : Parser(std::move(tokens), std::move(sql), dialect, parser_features(dialect)) {}

// The text moves into a shared heap string and sql_ refers to that string. Moving the Parser, as
// from_sql() does on return, leaves the string at its address, so sql_ stays valid. Initialisation
// follows declaration order in the class, so sql_owned_ must be declared ahead of sql_.
Parser::Parser(TokenList tokens, std::string sql, std::optional<DialectType> dialect,
               const ParserFeatures& features)
    : tokens_(std::move(tokens)),
      sql_owned_(std::make_shared<const std::string>(std::move(sql))),
      sql_(*sql_owned_),
      dialect_(dialect),
      features_(features) {
  reset_token_window();
}

// Takes the text from the token list itself instead of copying it. It asks the member tokens_, not
// the parameter, which has been moved from by then; tokens_ must therefore be declared before
// sql_.
Parser::Parser(TokenList tokens, std::optional<DialectType> dialect)
    : tokens_(std::move(tokens)), sql_(tokens_.source()), dialect_(dialect), features_(parser_features(dialect)) {
  reset_token_window();
}

Parser::Parser(std::unique_ptr<TokenStream> stream, TokenList tokens, std::optional<DialectType> dialect)
    : tokens_(std::move(tokens)),
      stream_(std::move(stream)),
      sql_(tokens_.source()),
      dialect_(dialect),
      features_(parser_features(dialect)) {
  reset_token_window();
}

// For a text that the caller holds. Nothing here copies it into sql_owned_, so it has to stay
// alive as long as the parser uses sql_.
Parser::Parser(std::unique_ptr<TokenStream> stream, TokenList tokens, std::string_view sql,
               std::optional<DialectType> dialect)
    : tokens_(std::move(tokens)),
      stream_(std::move(stream)),
      sql_(sql),
      dialect_(dialect),
      features_(parser_features(dialect)) {
  reset_token_window();
}

// Extends the window towards index i and tells whether i is now inside it. It is const because
// lookahead calls for it, although it advances end_ and adds to tokens_. If end_ becomes 10, index
// 9 is readable and index 10 is not.
bool Parser::read_more(std::size_t i) const {
  // A finished stream alone is no reason to stop: tokens_ may still hold tokens beyond end_ that
  // have not been let into the window.
  if (!stream_ || (stream_->finished() && end_ == tokens_.size())) return false;
  end_ = stream_->read_past(tokens_, i);
  return i < end_;
}

// Reads the stream to its end without parsing, releasing tokens on the way so that the rest of a
// long input does not pile up. Tokens already passed may be gone afterwards, and the window is
// reset once at the end to match what is left.
void Parser::drain_stream() {
  if (!stream_) return;
  while (!stream_->finished()) {
    // end_ is the first index outside the window, so passing it asks for at least one token beyond
    // those already read.
    end_ = stream_->read_past(tokens_, end_);
    // The first chunk, while it is the only one, is still being filled.
    if (tokens_.size() > tokens_.first_chunk_size()) tokens_.release_before(end_);
  }
  reset_token_window();
}

namespace {

// Built once: the default settings never change and building them costs more than a short parse.
const TokenizerConfig& default_tokenizer_config() {
  // A function-local static is built on the first call, also when several threads arrive together,
  // and the reference stays valid until the program ends.
  static const TokenizerConfig kDefaultConfig = TokenizerConfig::default_config();
  return kDefaultConfig;
}

}  // namespace

Result<std::vector<Expression>> Parser::parse(std::string_view sql) {
  return parse_with(sql, default_tokenizer_config(), std::nullopt);
}

const TokenizerConfig& Parser::own_tokenizer_config() const {
  return dialect_ ? dialect_settings(*dialect_).tokenizer : default_tokenizer_config();
}

Result<std::vector<Expression>> Parser::parse_with_dialect(std::string_view sql, const Dialect& dialect) {
  return parse_with(sql, dialect.tokenizer_config, dialect.dialect_type);
}

// The two settings act at different stages: config steers how the text is cut into tokens, while
// dialect selects the parser features. A failure in either tokenizing or parsing comes back as the
// error of the Result.
Result<std::vector<Expression>> Parser::parse_with(std::string_view sql, const TokenizerConfig& config,
                                                   std::optional<DialectType> dialect) {
  QL_TRY(p, from_sql(sql, config, dialect));
  return p.parse_statements();
}

Result<Parser> Parser::from_sql(std::string_view sql, const TokenizerConfig& config,
                                std::optional<DialectType> dialect) {
  QL_TRY(tokens, Tokenizer::tokenize_list(config, sql));
  // The view is copied into a string owned by the parser, so the returned Parser does not depend
  // on the caller's text for sql_.
  return Parser(std::move(tokens), std::string(sql), dialect);
}

// ------------------------------------------------------------------ cursor

const std::vector<std::string>& Parser::no_comments() { return kNoComments; }

namespace {

// The texts of a token run with the spacing of the input between them.
std::string join_token_texts(const TokenList& tokens, std::size_t from, std::size_t to,
                             std::string_view sql) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) {
    if (i > from) {
      const Span& a = tokens[i - 1].span;
      const Span& b = tokens[i].span;
      // Spans are used as offsets into sql. Tokens that touch get nothing between them. The bound
      // on b.start keeps substr within the text, since a.end is smaller still.
      if (b.start > a.end && b.start <= sql.size()) {
        std::string_view gap = sql.substr(a.end, b.start - a.end);
        // A gap of pure spacing is copied as it stands, so two blanks stay two blanks. A gap
        // holding anything else, such as a comment, shrinks to one blank.
        const bool blank = std::all_of(gap.begin(), gap.end(), [](char c) {
          return c == ' ' || c == '\t' || c == '\n' || c == '\r';
        });
        out += blank ? std::string(gap) : std::string(" ");
      }
    }
    out += tokens[i].text;
  }
  return out;
}

}  // namespace

// On a match the token is consumed and returned. On a mismatch the cursor stays where it is and
// the error carries the expected type, the found one and a piece of the surrounding input.
Result<Token> Parser::expect(TokenType type) {
  if (check(type)) return advance();
  if (no_tokens()) return unexpected(empty_token_list());
  const bool end = at_end();
  const std::string text = end ? std::string() : peek().text;
  // The context runs from three tokens before the current one to three after it: at position 10 it
  // covers 7 to 13. Near the start it begins at 0, because the unsigned subtraction would wrap.
  const std::size_t from = position_ >= 3 ? position_ - 3 : 0;
  // Comes before end_ is read below, since looking ahead in a stream can move end_; its answer is
  // not needed.
  has(position_ + 3);
  const std::size_t to = std::min(end_, position_ + 4);
  std::string context = join_token_texts(tokens_, from, to, sql_);
  std::replace(context.begin(), context.end(), '\n', ' ');
  return fail<Msg::expected_token>(token_type_name(type), found_name(), text, context);
}

// ------------------------------------------------------------------ word tests


bool Parser::match_word(std::string_view word) {
  if (!check_word(word)) return false;
  skip();
  return true;
}

// Consumes at most one token, the current one, if its text equals one of the words. The kind of
// token plays no part; match_identifier_word() is the test that asks for a name token.
bool Parser::match_any_word(std::initializer_list<std::string_view> words) {
  if (at_end()) return false;
  for (std::string_view w : words) {
    if (eq_wide(token_at(position_).text, w)) {
      skip();
      return true;
    }
  }
  return false;
}

// All or nothing: the words are compared by lookahead and the cursor moves only after the last one
// has matched, so a caller can try another sequence from the same place.
bool Parser::match_word_sequence(std::initializer_list<std::string_view> words) {
  std::size_t i = 0;
  for (std::string_view w : words) {
    const Token* t = peek_at(i);
    if (!t || !eq_wide(t->text, w)) return false;
    ++i;
  }
  skip(i);
  return true;
}

bool Parser::match_identifier_word(std::string_view word) {
  if (!at_end() && is_name_token(token_at(position_).token_type) && eq_bytes(token_at(position_).text, word)) {
    skip();
    return true;
  }
  return false;
}

// n counts from the current token, which is 0. A position past the end gives false, not an error.
bool Parser::check_word_at(std::size_t n, std::string_view word) const {
  const Token* t = peek_at(n);
  return t && eq_bytes(t->text, word);
}

bool Parser::check_identifier_word_at(std::size_t n, std::string_view word) const {
  const Token* t = peek_at(n);
  return t && is_name_token(t->token_type) && eq_bytes(t->text, word);
}

// Accepts unquoted words only: a QuotedIdentifier with the same text does not count, so a quoted
// name is not taken for the keyword.
bool Parser::check_next_word(std::string_view word) const {
  const Token* n = peek_at(1);
  return n && (n->token_type == TokenType::Var || n->token_type == TokenType::Identifier) && eq_bytes(n->text, word);
}

bool Parser::is_non_reserved_keyword() const {
  return !at_end() && parser::is_non_reserved_token_type(token_at(position_).token_type);
}

bool Parser::can_be_alias() const { return parser::can_be_alias(peek_at(0), features_.join_keywords_as_aliases); }

// Looks at two tokens, because whether a clause word is an alias can depend on what follows it.
bool Parser::is_table_alias_keyword() const {
  return parser::is_extra_alias_keyword(peek_at(0), peek_at(1), features_.settings_and_format_clauses,
                                        features_.limit_offset_as_table_alias);
}

bool Parser::is_keyword_usable_as_name() const {
  return !at_end() && parser::is_keyword_usable_as_name(token_at(position_).token_type);
}

bool Parser::can_start_name() const {
  if (at_end()) return false;
  return check_in(parser::kNameStartKeywords) || can_be_alias();
}

bool Parser::is_data_type_word() const {
  if (at_end()) return false;
  static constexpr std::string_view kWords[] = {
      "INT",      "MAP",      "REAL",      "CHAR",    "TEXT",    "BOOL",     "DATE",     "TIME",     "BLOB",
      "JSON",     "FLOAT",    "NCHAR",     "ARRAY",   "BIGINT",  "DOUBLE",   "STRING",   "BINARY",   "STRUCT",
      "OBJECT",   "NUMBER",   "INTEGER",   "TINYINT", "DECIMAL", "NUMERIC",  "VARCHAR",  "BOOLEAN",  "VARIANT",
      "SMALLINT", "NVARCHAR", "DATETIME",  "INTERVAL", "VARCHAR2", "TIMESTAMP", "VARBINARY"};
  const std::string_view text = token_at(position_).text.sv();
  // Asked of most names the parser reads: the lengths turn nearly all words away before a
  // comparison is called.
  static constexpr auto kLengths = [] {
    std::size_t shortest = kWords[0].size(), longest = 0;
    for (std::string_view w : kWords) {
      shortest = std::min(shortest, w.size());
      longest = std::max(longest, w.size());
    }
    return std::pair{shortest, longest};
  }();
  if (text.size() < kLengths.first || text.size() > kLengths.second) return false;
  for (std::string_view w : kWords)
    if (w.size() == text.size() && eq_bytes(text, w)) return true;
  return false;
}

// ------------------------------------------------------------------ errors

std::string format_parser_message(ParserMessage m, std::initializer_list<std::string_view> values) {
  const std::string_view text = parser_message_text(m);
  // A message that takes no values is returned unchanged, even if its text contains {}.
  if (parser_message_arity(m) == 0) return std::string(text);
  std::string out;
  auto next = values.begin();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{' && i + 1 < text.size() && text[i + 1] == '}') {
      if (next != values.end()) out += *next++;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

Error Parser::error_at_current(std::string message) const {
  // Must come first: without any token there is no span to take a position from.
  if (no_tokens()) return empty_token_list();
  const Token& t = peek();
  return Error::parse(t.span.line, t.span.column, t.span.start, t.span.end, std::move(message));
}

Error Parser::failed_statement_error(std::string_view statement) const {
  return error_at<Msg::statement_failure>(statement);
}

std::string Parser::found_name() const {
  return at_end() ? std::string("end of input") : std::string(token_type_name(peek().token_type));
}

// ------------------------------------------------------------------ names

// {name:Type}; a brace group without the colon is no parameter.
bool Parser::check_brace_parameter() const {
  if (!features_.brace_query_parameters || !check(TokenType::LBrace)) return false;
  const Token* name = peek_at(1);
  const Token* colon = peek_at(2);
  return name && colon && colon->token_type == TokenType::Colon;
}

// A name that begins with digits (1abc) reaches the parser as a number glued to a word.
bool Parser::check_digit_led_name() const {
  if (!features_.digit_leading_names || at_end()) return false;
  const Token& t = token_at(position_);
  const Token* n = peek_at(1);
  if (t.token_type != TokenType::Number || !n) return false;
  // The word must start exactly where the number ends. In "1abc" the number ends at 1 and the word
  // starts at 1, so it is one name; in "1 abc" the word starts at 2 and the number stands alone.
  return n->span.start == t.span.end && (n->token_type == TokenType::Var || n->token_type == TokenType::Identifier);
}

// Call only after check_digit_led_name() has said yes, as the first token is taken unchecked.
// Further words are glued on while each starts where the last one ended. The result is marked as
// quoted, since a bare name with leading digits would not read back as a name everywhere.
Identifier Parser::take_digit_led_name() {
  Token first = advance();
  std::string name = first.text;
  std::uint64_t end = first.span.end;
  while (!at_end()) {
    const Token& t = peek();
    if (t.span.start != end || (t.token_type != TokenType::Var && t.token_type != TokenType::Identifier)) break;
    name += t.text;
    end = t.span.end;
    skip();
  }
  return ident(std::move(name), true);
}

// Accepts non-reserved keywords as names, which expect_identifier() does not; that one takes the
// name of a query parameter instead, where this one reports it as an error.
Result<std::string> Parser::parse_identifier() {
  if (!at_end() && (is_name_token(peek().token_type) || is_non_reserved_keyword())) return take_text();
  if (check_brace_parameter()) return unbuilt<Msg::query_parameter>();
  return fail<Msg::expected_identifier>(found_name());
}

Result<std::string> Parser::expect_identifier() {
  if (!at_end() && is_name_token(peek().token_type)) return take_text();
  QL_TRY(param, try_parse_query_parameter_name());
  if (param) return std::move(*param);
  return fail<Msg::expected_identifier>(found_name());
}

Result<Identifier> Parser::parse_identifier_or_placeholder() {
  if (check_digit_led_name()) return take_digit_led_name();
  if (check(TokenType::Identifier) || check(TokenType::QuotedIdentifier)) {
    Token t = advance();
    return ident(std::move(t.text), t.token_type == TokenType::QuotedIdentifier);
  }
  if (check(TokenType::Parameter)) {
    Token t = advance();
    // The emptiness test is needed because all_of is true for an empty range. A parameter with
    // text "1" becomes the name "$1"; one with empty or other text becomes "?".
    const bool digits = !t.text.empty() && std::all_of(t.text.begin(), t.text.end(),
                                                       [](char c) { return c >= '0' && c <= '9'; });
    return ident(digits ? "$" + t.text : std::string("?"));
  }
  if (check(TokenType::Var) || is_non_reserved_keyword()) return ident(take_text());
  if (check_brace_parameter()) return unbuilt<Msg::query_parameter>();
  return fail<Msg::expected_identifier>(found_name());
}

// The strict reader: keywords are refused even when non-reserved, and the quoting of the name is
// kept.
Result<Identifier> Parser::parse_name_token() {
  if (check_digit_led_name()) return take_digit_led_name();
  if (!at_end() && is_name_token(peek().token_type)) {
    const Token& t = advance();
    return ident(t.text.str(), t.token_type == TokenType::QuotedIdentifier);
  }
  if (check_brace_parameter()) return unbuilt<Msg::query_parameter>();
  return fail<Msg::expected_identifier>(found_name());
}

// Wider than parse_name_token(): a keyword that may serve as an alias is also taken as a name.
Result<Identifier> Parser::expect_name_mysql_aware() {
  if (check_digit_led_name()) return take_digit_led_name();
  if (!at_end() && (is_name_token(peek().token_type) || can_be_alias())) {
    Token t = advance();
    return ident(std::move(t.text), t.token_type == TokenType::QuotedIdentifier);
  }
  return fail<Msg::expected_identifier>(found_name());
}

// Tries the readings from plain to dialect-bound: alias tokens with their quoting kept, then words
// allowed as aliases, then non-reserved keywords and string literals where the features permit. A
// string alias is marked as quoted so that its spelling is kept.
Result<Identifier> Parser::parse_alias_name() {
  if (!at_end()) {
    if (check_in(parser::kAliasNameTokens)) {
      Token t = advance();
      return ident(std::move(t.text), t.token_type == TokenType::QuotedIdentifier);
    }
    if (can_be_alias() || (features_.keywords_as_names && is_non_reserved_keyword())) return ident(take_text());
    if (features_.string_aliases && check(TokenType::String)) return ident(take_text(), true);
  }
  return fail<Msg::expected_identifier>(found_name());
}

// ------------------------------------------------------------------ statement loop

template <typename A>
static std::optional<Expression> build_annotated(Expression& e, std::vector<std::string>& comments) {
  // Decided at compile time. It has to sit in a template, because only there is the branch not
  // taken left uncompiled for a payload type without trailing_comments. In the empty case e and
  // comments are left untouched.
  if constexpr (HasTrailingComments<A>) {
    A a;
    a.this_ = std::move(e);
    a.trailing_comments = std::move(comments);
    return Expression::make<Kind::Annotated>(std::move(a));
  } else {
    return std::nullopt;
  }
}

Result<Expression> Parser::annotate(Expression e, std::vector<std::string> comments) {
  auto built = build_annotated<KindPayload<Kind::Annotated>::type>(e, comments);
  if (built) return std::move(*built);
  return unbuilt<Msg::comment_position>();
}

// An empty optional from next_statement() marks the end of input. The first error ends the loop,
// and the statements read before it are not returned.
Result<std::vector<Expression>> Parser::parse_statements() {
  std::vector<Expression> statements;
  while (true) {
    QL_TRY(stmt, next_statement());
    if (!stmt) return statements;
    statements.push_back(std::move(*stmt));
  }
}

Result<std::optional<Expression>> Parser::next_statement() {
  // The tokens well behind a finished statement are not read again: a long script read from a
  // stream holds only the chunks around the one in work.
  constexpr std::size_t kKeptBehind = 64;
  // Waiting statements go out first, in order, before another token is read, so the result keeps
  // the order of the input.
  if (!more_statements_.empty()) {
    Expression more = std::move(more_statements_.front());
    more_statements_.pop_front();
    return std::optional<Expression>(std::move(more));
  }
  // At position 100 the tokens before 36 may go. The comparison also keeps the unsigned
  // subtraction from wrapping. The window is reset only when something was released.
  if (stream_ && position_ > kKeptBehind && tokens_.release_before(position_ - kKeptBehind)) reset_token_window();
  if (at_end()) return std::optional<Expression>();
  statement_start_ = position_;
  QL_TRY(stmt, guarded([this] { return parse_statement(); }));
  // Comments attached to the semicolon belong to the statement before it. They have to be taken
  // now, because the loop below skips the semicolon and they would be lost with it.
  if (check(TokenType::Semicolon) && !peek().leading_comments.empty()) {
    QL_TRY(wrapped, annotate(std::move(stmt), peek().leading_comments));
    stmt = std::move(wrapped);
  }
  QL_TRY(another_follows, parse_statement_tail());
  // Swallows a run such as ";;" so that no empty statement is tried between. After PARALLEL WITH
  // the next statement begins at the cursor.
  if (!another_follows)
    while (match(TokenType::Semicolon)) {
    }
  return std::optional<Expression>(std::move(stmt));
}

// What may stand between a statement and its semicolon. True when PARALLEL WITH joins the next
// statement to this one.
Result<bool> Parser::parse_statement_tail() {
  if (features_.settings_and_format_clauses && match(TokenType::Settings)) {
    QL_TRY_VOID(skip_statement_settings());
  } else if (features_.settings_and_format_clauses && match(TokenType::Format)) {
    // The format name is optional, and NULL is listed by itself because its token is a keyword
    // rather than a name.
    if (!at_end() && (is_name_token(peek().token_type) || check(TokenType::Null) || is_non_reserved_keyword())) skip();
  } else if (features_.parallel_with && check_identifier_word("parallel") && check_next(TokenType::With)) {
    // Steps over both words and returns before the check for leftovers, since what follows is the
    // next statement and not an unread rest.
    skip(2);
    return true;
  }
  // A statement that ends at a semicolon of its own (a DECLARE run) leaves the next one to start here.
  const bool ended = position_ > 0 && previous().token_type == TokenType::Semicolon;
  // What is left unread is refused, never dropped.
  if (!at_end() && !check(TokenType::Semicolon) && !ended) return fail<Msg::unexpected_statement_token>();
  return false;
}

// Stops in front of the semicolon and leaves it for the caller; at the end of input it simply
// stops.
void Parser::skip_to_statement_end() {
  while (!at_end() && !check(TokenType::Semicolon)) skip();
}

// The current token's leading comments, moved out so that no later rule attaches them again.
std::vector<std::string> Parser::take_leading_comments() {
  if (at_end()) return {};
  return tokens_.take_leading_comments(position_);
}

// The assignment list after a statement's SETTINGS is read and dropped.
Result<void> Parser::skip_statement_settings() {
  while (true) {
    {
      // If parse_or() fails, the trial is not committed and the cursor goes back to the start of
      // that item. The list ends there without an error, and parse_statement_tail() then judges
      // what is left. The block closes the trial before the next tokens are matched.
      Backtrack trial(*this);
      if (!parse_or()) break;
      trial.commit();
    }
    while (match(TokenType::ColonEq)) QL_TRY_VOID(parse_or());
    if (!match(TokenType::Comma)) break;
  }
  return {};
}

Result<Expression> Parser::parse_statement_guarded() {
  return guarded([this] { return parse_statement(); });
}

// Leading semicolons are skipped here as well, so a text of nothing but ";" reaches the end and
// gives unexpected_end_of_input.
Result<Expression> Parser::parse_statement() {
  while (match(TokenType::Semicolon)) {
  }
  if (at_end()) {
    if (no_tokens()) return unexpected(empty_token_list());
    return fail<Msg::unexpected_end_of_input>();
  }
  return parse_statement_inner();
}

Result<Expression> Parser::parse_statement_inner() {
  const TokenType t = peek().token_type;
  if (t == TokenType::LParen) return parse_parenthesised_statement();
  if (t == TokenType::From) return parse_from_first_query();
  if (t == TokenType::Hint) {
    // The statement after the hint is parsed by recursion and the hint text is put ahead of its
    // other leading comments. Only a result of kind Select takes it; other kinds are returned
    // without it.
    Token hint = advance();
    std::string comment = "/* + " + trim_unicode(hint.text) + " */";
    QL_TRY(stmt, parse_statement_guarded());
    if (auto* s = stmt.get_if<Kind::Select>()) s->leading_comments.insert(s->leading_comments.begin(), std::move(comment));
    return stmt;
  }
  if (t == TokenType::Select) {
    QL_TRY(sel, parse_select());
    return parse_set_operations(std::move(sel));
  }
  if (t == TokenType::With) return parse_with();
  if (t == TokenType::Table) return parse_table_statement();
  return dispatch_statement();
}

// A statement that starts with "(": a nested query, a doubly parenthesised one, or an expression.
Result<Expression> Parser::parse_parenthesised_statement() {
  const Token* n = peek_at(1);
  const TokenType nt = n ? n->token_type : TokenType::Eof;
  const bool nested = n && (parser::kNestedStatementStarts.contains(nt) ||
                            (nt == TokenType::Var && parser::eq_word(n->text, "explain")));
  if (nested) {
    skip();
    QL_TRY(inner, parse_statement_guarded());
    QL_TRY_VOID(expect(TokenType::RParen));
    // The bracketed query becomes a subquery first, then the left side of any set operation, and
    // the modifiers come last, so that they apply to the whole and not to its last part.
    QL_TRY(set, parse_set_operations(subquery(std::move(inner))));
    return parse_query_modifiers(std::move(set));
  }
  // A name, number or string after the run of "(" begins an expression, whose brackets close
  // before its operators: read as a query in brackets, "((a | b) - c) | d" failed at its "|". The
  // look is bounded; past it, and before any other token, the run opens a query as before.
  const auto query_in_brackets = [this] {
    constexpr std::size_t kLook = 64;
    std::size_t k = 0;
    const Token* t = peek_at(k);
    while (t && t->token_type == TokenType::LParen && k < kLook) t = peek_at(++k);
    // Running out of tokens or meeting 64 brackets counts as a query. For "((a" the look stops at
    // k = 2 on a plain word, which means an expression; for "((SELECT" it means a query.
    if (!t || k >= kLook) return true;
    if (t->token_type == TokenType::Number || t->token_type == TokenType::String) return false;
    // So does a keyword read as a name (TIME) that opens no statement.
    if (parser::is_non_reserved_token_type(t->token_type) && !parser::kNestedStatementStarts.contains(t->token_type) &&
        !opens_statement(t->text))
      return false;
    return t->token_type != TokenType::Var || parser::eq_word(t->text, "explain");
  };
  if (nt != TokenType::LParen || !query_in_brackets()) return parse_parenthesised_expression_statement();
  // Only the outer bracket is taken here; the inner one is read by the recursive call.
  skip();
  QL_TRY(inner, parse_statement_guarded());
  QL_TRY(inner_set, parse_set_operations(std::move(inner)));
  QL_TRY_VOID(expect(TokenType::RParen));
  QL_TRY(outer, parse_set_operations(subquery(std::move(inner_set))));
  // Has to be read before AS is matched, because it looks at the token just consumed. The second
  // call, after the name, then yields the comments behind the alias.
  std::vector<std::string> pre = previous_trailing_comments();
  if (!match(TokenType::As)) return parse_query_modifiers(std::move(outer));
  QL_TRY(name, parse_identifier_or_placeholder());
  return alias_expr(std::move(outer), std::move(name), std::move(pre), previous_trailing_comments());
}

// (expr) [AS name | AS (name, ...)] as a statement.
Result<Expression> Parser::parse_parenthesised_expression_statement() {
  QL_TRY(e, parse_expression());
  std::vector<std::string> pre = previous_trailing_comments();
  if (!check(TokenType::As)) return e;
  Alias a;
  a.this_ = std::move(e);
  a.pre_alias_comments = std::move(pre);
  // AS with a bracket fills column_aliases and leaves the single alias unset: "(e) AS (a, b)"
  // gives two column names. At least one name is required, so empty brackets are an error.
  if (match_seq({TokenType::As, TokenType::LParen})) {
    while (true) {
      QL_TRY(name, parse_identifier_or_placeholder());
      a.column_aliases.push_back(std::move(name));
      if (match(TokenType::Comma)) continue;
      QL_TRY_VOID(expect(TokenType::RParen));
      break;
    }
  } else {
    // Steps over AS, which the check above has already established.
    skip();
    QL_TRY(name, parse_identifier_or_placeholder());
    a.alias = std::move(name);
  }
  a.trailing_comments = previous_trailing_comments();
  return Expression::make<Kind::Alias>(std::move(a));
}

}  // namespace vernatic
