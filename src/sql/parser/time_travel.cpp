// A past state of a table or its changes: CHANGES, AT and BEFORE, FOR SYSTEM_TIME in its forms,
// FOR TIMESTAMP / VERSION AS OF and TIMESTAMP / VERSION AS OF.
#include "sql/parser/query_rules.hpp"
#include "sql/parser/statement_token_sets.hpp"
#include "sql/tokens/tokenizer.hpp"

namespace vernatic {

using namespace parser_detail;
using parser::eq_word;

namespace {

bool is_word_token(const Token& t) {
  return !t.text.empty() && (std::isalpha(static_cast<unsigned char>(t.text[0])) || t.text[0] == '_');
}

}  // namespace

// ------------------------------------------------------------------ CHANGES, AT and BEFORE

// AT | BEFORE | END (TIMESTAMP | STATEMENT | VERSION | OFFSET | STREAM => value [)]); nothing, with
// the position back on the word, when the tokens do not have this shape.
Result<std::optional<HistoricalData>> Parser::parse_historical_data() {
  if (!check_word("at") && !check_word("before") && !check_word("end")) return std::nullopt;
  Backtrack mark(*this);
  std::string word = upper(take_text());
  if (!match(TokenType::LParen)) return std::nullopt;
  static constexpr std::string_view kKinds[] = {"timestamp", "statement", "version", "offset", "stream"};
  bool kind = false;
  for (std::string_view k : kKinds) kind = kind || check_word(k);
  if (!kind || !check_next(TokenType::FArrow)) return std::nullopt;
  HistoricalData h;
  h.kind = upper(take_text());
  skip();
  const std::size_t start = position();
  auto value = parse_bitwise_or();
  if (!value) {
    if (position() == start) return std::nullopt;
    mark.commit();
    return unexpected(std::move(value).error());
  }
  mark.commit();
  match(TokenType::RParen);
  h.this_ = identifier_expr(std::move(word));
  h.expression = std::move(value).value();
  return std::optional<HistoricalData>(std::move(h));
}

// CHANGES (INFORMATION => value) [AT | BEFORE (...)] [END (...)].
Result<std::optional<Changes>> Parser::parse_changes_clause() {
  if (!check_word("changes") || !check_word_at(1, "(") || !check_word_at(2, "information") || !check_word_at(3, "=>"))
    return std::nullopt;
  skip(4);
  Changes c;
  if (!at_end() && !check(TokenType::RParen)) c.information = var_expr(take_text());
  match(TokenType::RParen);
  QL_TRY(first, parse_historical_data());
  if (first) c.at_before = Expression::make<Kind::HistoricalData>(std::move(*first));
  QL_TRY(second, parse_historical_data());
  if (second) c.end = Expression::make<Kind::HistoricalData>(std::move(*second));
  return std::optional<Changes>(std::move(c));
}

// ------------------------------------------------------------------ FOR SYSTEM_TIME

bool Parser::check_system_time() const {
  return check(TokenType::For) &&
         (check_word_at(1, "system_time") || (check_word_at(1, "system") && check_word_at(2, "time")));
}

// FOR and the system-time word or words.
void Parser::skip_system_time_words() {
  skip();
  if (check_word("system_time")) skip();
  else skip(2);
}

// FOR SYSTEM_TIME AS OF x | BETWEEN x AND y | FROM x TO y | CONTAINED IN (...) | ALL, kept as text.
Result<std::string> Parser::parse_system_time() {
  skip_system_time_words();
  std::string text = "FOR SYSTEM_TIME";
  if (match(TokenType::Between)) {
    const std::string first = take_token_run(parser::kSystemTimeBetweenStops);
    QL_TRY_VOID(expect(TokenType::And));
    return text + " BETWEEN " + first + " AND " + take_token_run(parser::kTableBoundaryStops);
  }
  if (match(TokenType::From)) {
    const std::string first = take_token_run(parser::kSystemTimeFromStops);
    QL_TRY_VOID(expect(TokenType::To));
    // The end ends where the table does, so that a join after the clause stays a join.
    return text + " FROM " + first + " TO " + take_token_run(parser::kTableBoundaryStops);
  }
  // Without one of its forms the clause ends where the table does: a word after it would be
  // written as an alias after AS, which the next read takes into the clause.
  const auto ends_here = [&] { return at_end() || check_in(parser::kTableBoundaryStops); };
  if (match(TokenType::As)) {
    if (!check_word("of")) {
      if (ends_here()) return text + " AS";
      return fail<Msg::unexpected_token>(token_type_name(TokenType::As));
    }
    skip();
    return text + " AS OF " + take_token_run(parser::kTableBoundaryStops);
  }
  if (check_identifier_word("contained")) {
    skip();
    QL_TRY_VOID(expect(TokenType::In));
    QL_TRY_VOID(expect(TokenType::LParen));
    const std::string inside = take_token_run(parser::kCloseParenthesis);
    QL_TRY_VOID(expect(TokenType::RParen));
    return text + " CONTAINED IN (" + inside + ")";
  }
  if (match(TokenType::All)) return text + " ALL";
  if (!ends_here()) {
    QL_TRY_VOID(expect(TokenType::As));
  }
  return text;
}

// FOR SYSTEM_TIME AS OF x after the alias; any other form is consumed and nothing is kept.
std::optional<std::string> Parser::parse_system_time_after_alias() {
  skip_system_time_words();
  if (!match(TokenType::As)) return std::nullopt;
  if (!check_word("of")) return std::nullopt;
  skip();
  return "FOR SYSTEM_TIME AS OF " + take_token_run(parser::kSystemTimeAfterAliasStops);
}

// The tokens up to the first one of `stops` outside parentheses (or the end), as SQL text spaced
// by the kinds of the neighbours: one text wherever the clause stood.
std::string Parser::take_token_run(const parser::TokenSet& stops) {
  const std::size_t from = position();
  int depth = 0;
  // A bracket closed that the run did not open, or a semicolon, ends it too: past them the run
  // would take the rest of the statement, or the next one, as its text.
  while (!at_end() && !check(TokenType::Semicolon)) {
    if (depth == 0 && (check_in(stops) || check(TokenType::RParen))) break;
    if (check(TokenType::LParen)) ++depth;
    else if (check(TokenType::RParen)) --depth;
    skip();
  }
  std::string out;
  for (std::size_t i = from; i < position(); ++i) {
    const Token& t = tokens_[i];
    if (i > from) {
      const Token& prev = tokens_[i - 1];
      if (parser::number_then_dot(prev.token_type, t.token_type) ||
          (prev.token_type == TokenType::Dot && t.token_type == TokenType::Number && tokens::dot_joins_number(out)) ||
          (prev.token_type != TokenType::LParen && prev.token_type != TokenType::Dot &&
           t.token_type != TokenType::RParen && t.token_type != TokenType::Comma && t.token_type != TokenType::Dot &&
           !(t.token_type == TokenType::LParen && is_word_token(prev)))) {
        out += ' ';
      }
    }
    // As read: the token's text has lost its escapes, or a prefixed literal its prefix and quotes
    // (X'' would be written as nothing).
    const bool quoted = t.token_type == TokenType::String || t.token_type == TokenType::QuotedIdentifier ||
                        parser::kVerbatimTokens.contains(t.token_type);
    if (quoted && !sql_.empty()) out += token_source(i);
    else if (t.token_type == TokenType::String) out += written_token(i, false);
    else if (!is_name_token(t.token_type) && is_word_token(t)) out += upper(t.text);
    else out += t.text;
  }
  return out;
}

// ------------------------------------------------------------------ versions

// [FOR] TIMESTAMP | VERSION AS OF value; the words stay consumed when no value follows.
Result<std::optional<Version>> Parser::parse_version_clause(bool after_for) {
  if (after_for) {
    skip();
    if (!check_word("timestamp") && !check_word("version")) return std::nullopt;
  }
  std::string word = upper(take_text());
  if (!match(TokenType::As)) return std::nullopt;
  if (!check_word("of")) return std::nullopt;
  skip();
  QL_TRY(value, try_parse_bitwise_or());
  if (!value) return std::nullopt;
  Version v;
  v.this_ = identifier_expr(std::move(word));
  v.kind = "AS OF";
  v.expression = std::move(*value);
  return std::optional<Version>(std::move(v));
}

bool Parser::check_version_clause() const {
  return (check_word("timestamp") || check_word("version")) && check_next(TokenType::As) && check_word_at(2, "of");
}

// The time-travel suffixes before the alias, in their order; the values go to a table and are
// dropped for any other source.
Result<void> Parser::parse_time_travel(Expression& table) {
  TableRef* r = table.get_if<Kind::Table>();
  QL_TRY(changes, parse_changes_clause());
  if (changes && r) r->changes = std::move(*changes);
  if (check(TokenType::Before) || check_word("at")) {
    QL_TRY(when, parse_historical_data());
    if (when && r) r->when = std::move(*when);
  }
  if (features_.system_time_before_alias && check_system_time()) {
    QL_TRY(text, parse_system_time());
    if (r) r->system_time = std::move(text);
  }
  if (check(TokenType::For) && (check_word_at(1, "timestamp") || check_word_at(1, "version"))) {
    QL_TRY(version, parse_version_clause(true));
    if (version && r) r->version = std::move(*version);
  }
  if (check_version_clause()) {
    QL_TRY(version, parse_version_clause(false));
    if (version && r) r->version = std::move(*version);
  }
  return {};
}

}  // namespace vernatic
