/*
 * Turns SQL text into statement trees, or into a single expression or data type. The constructor
 * tokenizes the whole text up front, and the reading methods then move one cursor, pos_, over that
 * token list. Small helpers test a token without moving (kw_seq, word), take it if it fits
 * (eat_seq, eat_word) or demand it (expect). A failed demand throws ParseError from however deep
 * the reading is, and run turns that into a failed Result, so parsers are built and used inside
 * run. Alias reading also consults per-dialect word tables.
 */
#include <algorithm>
#include <atomic>
#include <charconv>
#include <span>

#include "base/ascii.hpp"
#include "engine/common/word_lists.hpp"
#include "engine/gsp/alias_words.hpp"
#include "engine/gsp/parser_impl.hpp"

namespace quorlane::gsp {
namespace detail {

namespace {

// The token list of the last parser on this thread, kept for the next one: a text parsed on
// every call otherwise pays for one large allocation each time. Only a list of ordinary size is
// kept, so that one huge text does not hold its memory for good.
constexpr std::size_t kSpareTokens = std::size_t{1} << 12;
// The initial-exec model spares a lookup call on each access, but the variable must then fit in
// the thread storage set aside at load time.
thread_local std::vector<Token> t_spare_tokens __attribute__((tls_model("initial-exec")));

}  // namespace

Parser::Parser(std::string_view sql, Dialect dialect, std::size_t limit)
    : dialect_(dialect), set_(settings(dialect)), sql_(sql), limit_(limit) {
  auto toks = tokenize(sql, dialect, {}, std::move(t_spare_tokens));
  // Thrown, not stored, so a Parser never exists without its tokens. As the constructor has not
  // finished, ~Parser does not run.
  if (!toks) throw std::move(toks).error();
  toks_ = std::move(toks).value();
}

namespace {

// The words that end a select list or a FROM list where they stand outside parentheses.
bool ends_list(Keyword k) {
  switch (k) {
    case Keyword::FROM: case Keyword::WHERE: case Keyword::GROUP: case Keyword::HAVING: case Keyword::ORDER:
    case Keyword::LIMIT: case Keyword::UNION: case Keyword::EXCEPT: case Keyword::INTERSECT: case Keyword::WINDOW:
    case Keyword::QUALIFY: case Keyword::INTO: case Keyword::OFFSET: case Keyword::FETCH:
      return true;
    default: return false;
  }
}

}  // namespace

// Counts commas outside brackets from the cursor on. For "a, f(b, c), d FROM t" the commas after a
// and after the call count, the one inside the call does not, and FROM stops the scan: 3 items.
std::size_t Parser::list_length_hint() const {
  // Only a capacity: a wrong count costs an allocation or a little memory, never a different
  // tree. The look-ahead is bounded, so nested lists never make the reading quadratic.
  constexpr std::size_t kMaxItems = 64, kMaxTokens = 512;
  std::size_t items = 1;
  int depth = 0;
  const std::size_t end = std::min(toks_.size(), pos_ + kMaxTokens);
  for (std::size_t i = pos_; i < end && items < kMaxItems; ++i) {
    const Token& t = toks_[i];
    if (t.kind == TokenKind::Eof) break;
    if (t.kind == TokenKind::Punct && t.text.size() == 1) {
      const char c = t.text[0];
      if (c == '(' || c == '[' || c == '{') {
        ++depth;
      } else if (c == ')' || c == ']' || c == '}') {
        // A closing bracket at depth 0 belongs to whatever encloses the list, so the list ends
        // there. The depth of -1 left behind is not read again.
        if (depth-- == 0) break;
      } else if (depth == 0 && c == ',') {
        ++items;
      } else if (depth == 0 && c == ';') {
        break;
      }
    } else if (depth == 0 && t.kind == TokenKind::Word && !t.quote && ends_list(t.keyword)) {
      break;
    }
  }
  return items;
}

Parser::~Parser() {
  // Capacity is compared, not size, because capacity is the memory held on to. A list goes back
  // only if it has room for at most 4096 tokens and for more than the list already waiting, so
  // when one parser lives inside another the roomier list stays.
  if (toks_.capacity() <= kSpareTokens && toks_.capacity() > t_spare_tokens.capacity()) t_spare_tokens = std::move(toks_);
}

Parser::Depth::Depth(Parser& parser) : p(parser) {
  // The bound is inclusive: level limit_ + kUnwrittenLevels may still be entered, and the next one
  // throws.
  if (++p.depth_ > p.limit_ + vernatic::kUnwrittenLevels) {
    const Token& t = p.peek();
    ParseError e;
    e.kind = ParseError::Kind::RecursionLimit;
    e.message = "recursion limit exceeded";
    e.line = t.line;
    e.column = t.column;
    // A constructor that throws gets no destructor call, so the level has to be given back by hand
    // before the throw.
    --p.depth_;
    throw e;
  }
}

bool Parser::kw_seq(std::initializer_list<Keyword> ks) const {
  std::size_t i = 0;
  for (Keyword k : ks)
    if (!kw(k, i++)) return false;
  return true;
}

bool Parser::eat_seq(std::initializer_list<Keyword> ks) {
  if (!kw_seq(ks)) return false;
  // The cursor moves only after every word has matched, so a failed attempt leaves it where it was
  // and the caller can try another form.
  pos_ += ks.size();
  return true;
}

void Parser::expect(Keyword k) {
  if (!eat(k)) fail(keyword_text(k));
}

void Parser::expect_seq(std::initializer_list<Keyword> ks) {
  // Unlike eat_seq this takes the words one by one, so the error names the first one missing and
  // points at the token found in its place, with the earlier words already consumed.
  for (Keyword k : ks) expect(k);
}

void Parser::expect_punct(char c) {
  if (!eat_punct(c)) fail(std::string("'") + c + "'");
}

// All four words are checked so that LOCK alone can still name a table. optional_alias asks this,
// as otherwise "FROM t LOCK IN SHARE MODE" could read LOCK as the alias of t.
bool Parser::at_share_mode_lock() const {
  return set_.share_mode_lock && word("LOCK") && kw(Keyword::IN, 1) && word("SHARE", 2) && word("MODE", 3);
}

// Compares spelling instead of the keyword code, so it also serves words the Keyword list does not
// hold. Case is ignored for ASCII letters only, and a quoted word never matches. The equal-size
// test comes first because the loop indexes both texts by the length of w.
bool Parser::word(std::string_view w, std::size_t ahead) const {
  const Token& t = peek(ahead);
  if (t.kind != TokenKind::Word || t.quote || t.text.size() != w.size()) return false;
  for (std::size_t i = 0; i < w.size(); ++i) {
    char a = t.text[i], b = w[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
    if (a != b) return false;
  }
  return true;
}

bool Parser::eat_word(std::string_view w) {
  if (!word(w)) return false;
  next();
  return true;
}

std::string Parser::describe(const Token& t) const {
  if (t.kind == TokenKind::Eof) return "end of input";
  std::string_view text = t.text;
  // Keeps a long literal from filling the error message.
  if (text.size() > 40) text = text.substr(0, 40);
  return "'" + std::string(text) + "'";
}

void Parser::fail(std::string_view expected) const { fail_at(peek(), expected); }

void Parser::fail_at(const Token& t, std::string_view expected) const {
  ParseError e;
  e.kind = ParseError::Kind::Syntax;
  e.line = t.line;
  e.column = t.column;
  e.message = "Expected " + std::string(expected) + ", found " + describe(t) + " at line " + std::to_string(t.line) +
              ", column " + std::to_string(t.column);
  throw e;
}

// Takes token indexes, with end one past the last, and returns the source as written, spacing and
// comments between the tokens included. For "a  +  b", tokens 0 to 3 run from offset 0 to the end
// of b at 6 + 1, which gives all 7 characters. An empty range gives empty text, and an end past
// the list is cut back to it.
std::string_view Parser::source_between(std::size_t first, std::size_t end) const {
  if (first >= end || first >= toks_.size()) return {};
  const Token& a = toks_[first];
  const Token& b = toks_[std::min(end, toks_.size()) - 1];
  return sql_.substr(a.offset, b.offset + b.text.size() - a.offset);
}

// Does not look at t.quote. A caller that must tell a quoted name from a bare word has to test
// that itself.
std::string Parser::upper_word(const Token& t) const {
  std::string s(t.text);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

Ident Parser::ident_from(const Token& t) const {
  Ident id;
  // Only a quoted name goes through token_value; a bare one keeps the case it was written in.
  id.value = t.quote ? token_value(t, dialect_) : std::string(t.text);
  id.quote = t.quote;
  id.span = {t.line, t.column};
  return id;
}

Ident Parser::ident() {
  if (!is_word()) fail("an identifier");
  return ident_from(next());
}

ObjectName Parser::object_name() {
  ObjectName n;
  n.parts.push_back(ident());
  // The dot is taken only when a word follows it, so in "t.*" the dot and the star are left for
  // the caller.
  while (punct('.') && peek(1).kind == TokenKind::Word) {
    next();
    n.parts.push_back(ident());
  }
  // a..b (an empty schema part) as some dialects allow it
  while (punct('.') && punct('.', 1) && peek(2).kind == TokenKind::Word) {
    next();
    next();
    // The empty part holds the place of the omitted name: "a..b" gives three parts, so b keeps the
    // same position as in "a.s.b".
    n.parts.push_back(Ident{});
    n.parts.push_back(ident());
  }
  return n;
}

std::vector<Ident> Parser::parenthesized_idents() {
  expect_punct('(');
  std::vector<Ident> out;
  // "()" is accepted and gives an empty list, while a comma must be followed by another name.
  if (!punct(')')) {
    do out.push_back(ident());
    while (eat_punct(','));
  }
  expect_punct(')');
  return out;
}

namespace {

// A dialect may have several rows, and one match in any of them is enough. Callers pass the word
// already in lower case.
bool listed(RefusedAliases kind, Dialect d, std::string_view word) {
  for (const AliasWordsRow& row : refused_alias_rows(kind)) {
    if (dialect_for_queries(row.dialect) == d && in_word_list(row.words, word)) return true;
  }
  return false;
}

// Whether the dialect's engine takes the word as an alias written without AS where the item
// ends after it: every word its rows do not refuse, once it has rows at all (a dialect without
// them takes no keyword of the shared list as a bare alias).
bool bare_alias(Dialect d, std::string_view word, bool table) {
  bool measured = false;
  for (const AliasWordsRow& row : refused_alias_rows(RefusedAliases::Bare))
    measured = measured || dialect_for_queries(row.dialect) == d;
  // Words refused under Any are out for columns and tables alike. After that a column alias is
  // checked against Bare, and a table alias against Table and BareTable; for tables the Bare rows
  // only show that the dialect has been measured.
  if (!measured || listed(RefusedAliases::Any, d, word)) return false;
  if (!table) return !listed(RefusedAliases::Bare, d, word);
  return !listed(RefusedAliases::Table, d, word) && !listed(RefusedAliases::BareTable, d, word);
}

}  // namespace

bool Parser::names_where_expression_starts(const Token& t) const {
  if (t.quote) return false;
  const std::string word = base::ascii_lower(t.text);
  for (const AliasWordsRow& row : expression_name_rows())
    if (dialect_for_queries(row.dialect) == dialect_ && in_word_list(row.words, word)) return true;
  return false;
}

bool Parser::refused_where_expression_starts(const Token& t) const {
  return !t.quote && listed(RefusedAliases::Expression, dialect_, base::ascii_lower(t.text));
}

bool Parser::refused_after_qualifier(const Token& t) const {
  return !t.quote && t.kind == TokenKind::Word && listed(RefusedAliases::Qualified, dialect_, base::ascii_lower(t.text));
}

bool Parser::operator_word_is_alias() const {
  const Token& t = peek();
  const Token& after = peek(1);
  // What follows the word decides between operator and alias: in "SELECT a MOD b" an operand
  // follows, so MOD stays an operator, while in "SELECT a MOD FROM t" the item ends and MOD may be
  // an alias.
  const bool ends = after.kind == TokenKind::Eof || after.is_punct(',') || after.is_punct(';') ||
                    after.is_punct(')') || after.is(Keyword::FROM);
  if (!ends || t.kind != TokenKind::Word || t.quote) return false;
  // GLOB, ISNULL and MOD, operator words in some dialects, are no keywords of the shared list.
  return (reserved_as_column_alias(t.keyword) || t.keyword == Keyword::None) &&
         bare_alias(dialect_, base::ascii_lower(t.text), false);
}

std::optional<Ident> Parser::optional_alias(bool table) {
  if (eat(Keyword::AS)) {
    const Token& t = peek();
    if (t.kind == TokenKind::String && (t.string_kind == StringKind::SingleQuoted || t.string_kind == StringKind::DoubleQuoted)) {
      next();
      Ident id;
      id.value = token_value(t, dialect_);
      id.quote = t.string_kind == StringKind::SingleQuoted ? '\'' : '"';
      id.span = {t.line, t.column};
      return id;
    }
    // AS has been consumed by now, so a missing name is an error here and not the absence of an
    // alias.
    return ident();
  }
  const Token& t = peek();
  if (t.kind != TokenKind::Word) {
    // A string written where an alias may stand: SELECT 1 'one'.
    if (!table && t.kind == TokenKind::String && t.string_kind == StringKind::SingleQuoted &&
        (set_.double_quote_string || set_.backslash_escape)) {
      next();
      Ident id;
      id.value = token_value(t, dialect_);
      id.quote = '\'';
      id.span = {t.line, t.column};
      return id;
    }
    return std::nullopt;
  }
  // A word that is not reserved, or is quoted, skips this block and becomes the alias at once. A
  // reserved one must pass two tests: the item visibly ends after it, and the dialect's rows do
  // not refuse it. Before JOIN a reserved word passes the first test, so the rows alone decide
  // whether it is an alias or begins the join.
  if (!t.quote && (table ? reserved_as_table_alias(t.keyword) || at_share_mode_lock() : reserved_as_column_alias(t.keyword))) {
    const Token& after = peek(1);
    const bool ends = after.kind == TokenKind::Eof || after.is_punct(',') || after.is_punct(';') || after.is_punct(')');
    const bool item_ends =
        ends || (table ? after.is(Keyword::ON) || after.is(Keyword::USING) || after.is(Keyword::JOIN) ||
                             after.is(Keyword::WHERE) || after.is(Keyword::GROUP) || after.is(Keyword::ORDER) ||
                             after.is(Keyword::LIMIT)
                       : after.is(Keyword::FROM));
    if (!item_ends || !bare_alias(dialect_, base::ascii_lower(t.text), table)) return std::nullopt;
  }
  return ident();
}

std::optional<TableAlias> Parser::table_alias() {
  // Has to be read before optional_alias, which consumes the AS.
  const bool as = kw(Keyword::AS);
  auto name = optional_alias(true);
  if (!name) return std::nullopt;
  TableAlias a;
  a.name = std::move(*name);
  a.as_keyword = as;
  // The list is entered only if a word follows the parenthesis; anything else is left to the
  // caller. In "x(a int, b)" the token after a is neither ',' nor ')', so a type is read for it,
  // while b gets none.
  if (punct('(') && peek(1).kind == TokenKind::Word) {

    next();
    do {
      TableAliasColumn c;
      c.name = ident();
      if (!punct(',') && !punct(')')) c.type = data_type();
      a.columns.push_back(std::move(c));
    } while (eat_punct(','));
    expect_punct(')');
  }
  return a;
}

std::uint64_t Parser::unsigned_number() {
  const Token& t = peek();
  if (t.kind != TokenKind::Number) fail("a number");
  std::uint64_t v = 0;
  auto [p, ec] = std::from_chars(t.text.data(), t.text.data() + t.text.size(), v);
  // The whole token must be digits that fit 64 bits: "1.5" leaves text unread and a larger number
  // sets ec. The token is consumed only afterwards, so the error points at the number itself.
  if (ec != std::errc() || p != t.text.data() + t.text.size()) fail("an unsigned integer");
  next();
  return v;
}

Value Parser::value_from(const Token& t) const {
  Value v;
  v.text = std::string(t.text);
  switch (t.kind) {
    case TokenKind::Number: v.kind = ValueKind::Number; break;
    case TokenKind::String:
      v.kind = ValueKind::String;
      v.string_kind = t.string_kind;
      // Raw strings never treat a backslash as an escape, Escaped ones do in every dialect, and
      // the remaining kinds follow the dialect's setting. The text itself stays as written.
      v.backslash_escapes = t.string_kind != StringKind::Raw && t.string_kind != StringKind::RawBytes &&
                            (set_.backslash_escape || t.string_kind == StringKind::Escaped);
      break;
    case TokenKind::Placeholder: v.kind = ValueKind::Placeholder; break;
    default: break;
  }
  return v;
}

Value Parser::string_value() {
  if (peek().kind != TokenKind::String) fail("a string literal");
  return value_from(next());
}

bool Parser::batch_end() const {
  const Token& t = peek();
  if (!t.is_punct(';')) return false;
  // A separator token whose source character is not ';' ends the batch by itself. A real ';' does
  // so only if its offset is in batch_ends_, which must be sorted for the binary search.
  // rest_of_statement stops at a batch end even inside open brackets or blocks.
  return sql_.substr(t.offset, 1) != ";" || std::binary_search(batch_ends_.begin(), batch_ends_.end(), t.offset);
}

std::vector<Statement> Parser::statements() {
  std::vector<Statement> out;
  for (;;) {
    // Runs of ';' are skipped, so empty statements add nothing to the result.
    while (eat_punct(';')) {
    }
    if (at_end()) break;
    const std::uint32_t from = peek().offset;
    out.push_back(statement());
    if (bounds_ && pos_ > 0) {
      const Token& last = toks_[pos_ - 1];
      // The range runs from the first token to the end of the last one consumed, without the ';'.
      // "SELECT 1; SELECT 2" gives 0 to 8 and 10 to 18. It is recorded before the check for a
      // separator, so a statement followed by stray text still has its range.
      bounds_->push_back({from, last.offset + static_cast<std::uint32_t>(last.text.size())});
    }
    if (at_end()) break;
    if (!punct(';')) fail("end of statement");
  }
  return out;
}

Expr Parser::whole_expression() {
  Expr e = expr();
  // Even a trailing ';' is refused here, as only the end of the text will do.
  if (!at_end()) fail("end of input");
  return e;
}

DataType Parser::whole_data_type() {
  DataType t = data_type();
  if (!at_end()) fail("end of input");
  return t;
}

namespace {
// Every reading counts, on any thread: the analyses are held to reading a text once.
std::atomic<std::uint64_t> g_parses{0};
}  // namespace

template <typename F>
auto run(F&& body) -> Result<decltype(body())> {
  // Counted before the body runs, so failed readings count too, and parse_first_of adds one for
  // each dialect it tries. Relaxed order is enough because no other data depends on the number.
  g_parses.fetch_add(1, std::memory_order_relaxed);
  try {
    return body();
  } catch (ParseError& e) {
    return base::unexpected(std::move(e));
  }
}

}  // namespace detail

std::uint64_t parse_count() { return detail::g_parses.load(std::memory_order_relaxed); }

Result<std::vector<Statement>> parse_statements(std::string_view sql, Dialect dialect, ParseOptions options) {
  return detail::run([&] {
    detail::Parser p(sql, dialect, options.recursion_limit);
    // These settings arrive after the constructor has tokenized the text, so they affect the
    // reading of statements and not the tokens.
    p.alter_actions_as_other_ = options.unknown_alter_actions_as_other;
    p.batch_ends_ = options.batch_ends;
    p.equals_alias_ = options.equals_alias;
    return p.statements();
  });
}

// The Result is dropped on purpose: after an error the caller gets the ranges recorded up to that
// point and no sign that reading stopped early.
std::vector<StatementBounds> statement_bounds(std::string_view sql, Dialect dialect, ParseOptions options) {
  std::vector<StatementBounds> out;
  (void)detail::run([&] {
    detail::Parser p(sql, dialect, options.recursion_limit);
    p.alter_actions_as_other_ = options.unknown_alter_actions_as_other;
    p.batch_ends_ = options.batch_ends;
    p.equals_alias_ = options.equals_alias;
    p.bounds_ = &out;
    return p.statements();
  });
  return out;
}

// Of the options only recursion_limit is used here, as in parse_data_type.
Result<Expr> parse_expression(std::string_view sql, Dialect dialect, ParseOptions options) {
  return detail::run([&] {
    detail::Parser p(sql, dialect, options.recursion_limit);
    return p.whole_expression();
  });
}

Result<DataType> parse_data_type(std::string_view sql, Dialect dialect, ParseOptions options) {
  return detail::run([&] {
    detail::Parser p(sql, dialect, options.recursion_limit);
    return p.whole_data_type();
  });
}

Result<std::vector<Statement>> parse_first_of(std::string_view sql, std::span<const Dialect> dialects,
                                              ParseOptions options) {
  // Returned only when dialects is empty; otherwise the first attempt replaces it.
  Result<std::vector<Statement>> last = base::unexpected(
      ParseError{ParseError::Kind::Syntax, "no dialect to parse with at line 1, column 1", 1, 1});
  for (Dialect d : dialects) {
    // The order of dialects matters: the first that reads the whole text wins, even if a later one
    // would read it differently. If all fail, the caller sees the error of the last one tried.
    last = parse_statements(sql, d, options);
    if (last) break;
  }
  return last;
}

}  // namespace quorlane::gsp
