// MATCH_RECOGNIZE after a table factor. The pattern is kept as text with normalised blanks, so
// that every pattern syntax passes through as written.
#include "sql/parser/query_rules.hpp"

namespace vernatic {

using namespace parser_detail;
using parser::eq_word;

namespace {

bool glues_to_previous(const std::string& text) {
  return text == "*" || text == "+" || text == "?" || (!text.empty() && text[0] == '{');
}

}  // namespace

// MATCH_RECOGNIZE ( [PARTITION BY] [ORDER BY] [MEASURES] [rows per match] [AFTER MATCH SKIP]
// [PATTERN] [DEFINE] ), the parts in this order.
Result<Expression> Parser::parse_match_recognize(Expression table) {
  skip();
  QL_TRY_VOID(expect(TokenType::LParen));
  MatchRecognize m;
  m.this_ = std::move(table);
  if (match_seq({TokenType::Partition, TokenType::By})) QL_TRY_ASSIGN(m.partition_by, parse_expression_list());
  if (match_seq({TokenType::Order, TokenType::By})) {
    QL_TRY(ob, parse_ordered_expression(false));
    m.order_by = std::move(ob.expressions);
  }
  if (match(TokenType::Measures)) QL_TRY_ASSIGN(m.measures, parse_match_measures());
  QL_TRY_ASSIGN(m.rows, parse_rows_per_match());
  QL_TRY_ASSIGN(m.after, parse_after_match_skip());
  if (match(TokenType::Pattern)) QL_TRY_ASSIGN(m.pattern, parse_match_pattern());
  if (match(TokenType::Define)) {
    std::vector<std::pair<Identifier, Expression>> define;
    do {
      QL_TRY(variable, expect_identifier());
      QL_TRY_VOID(expect(TokenType::As));
      QL_TRY(condition, parse_expression());
      define.emplace_back(ident(std::move(variable)), std::move(condition));
    } while (match(TokenType::Comma));
    m.define = std::move(define);
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  return Expression::make<Kind::MatchRecognize>(std::move(m));
}

// [FINAL | RUNNING] expr [AS name], ...
Result<std::vector<MatchRecognizeMeasure>> Parser::parse_match_measures() {
  std::vector<MatchRecognizeMeasure> measures;
  do {
    MatchRecognizeMeasure measure;
    if (match(TokenType::Final)) measure.window_frame = MatchRecognizeSemantics::Final;
    else if (match(TokenType::Running)) measure.window_frame = MatchRecognizeSemantics::Running;
    QL_TRY(e, parse_expression());
    if (match(TokenType::As)) {
      QL_TRY(name, expect_identifier());
      e = alias_expr(std::move(e), ident(std::move(name)));
    }
    measure.this_ = std::move(e);
    measures.push_back(std::move(measure));
  } while (match(TokenType::Comma));
  return measures;
}

// A word of the clause written plainly: SHOW and NEXT come as keywords, the others as words;
// a string or a quoted name never stands for one.
bool Parser::check_match_word(std::string_view word) const {
  return check_word(word) && !check(TokenType::String) && !check(TokenType::QuotedIdentifier);
}

// The words of a multi-word form one by one: each missing word is its own error.
Result<void> Parser::expect_match_word(std::string_view word, ParserMessage missing) {
  if (!check_match_word(word)) return unexpected(error_at_current(std::string(parser_message_text(missing))));
  skip();
  return {};
}

Result<void> Parser::expect_match_token(TokenType type, ParserMessage missing) {
  if (!match(type)) return unexpected(error_at_current(std::string(parser_message_text(missing))));
  return {};
}

// ONE ROW PER MATCH, or ALL ROWS PER MATCH [SHOW EMPTY MATCHES | OMIT EMPTY MATCHES | WITH
// UNMATCHED ROWS].
Result<std::optional<MatchRecognizeRows>> Parser::parse_rows_per_match() {
  if (check_match_word("one")) {
    skip();
    QL_TRY_VOID(expect_match_token(TokenType::Row, Msg::expected_row_after_one));
    QL_TRY_VOID(expect_match_word("per", Msg::expected_per_after_one_row));
    QL_TRY_VOID(expect_match_token(TokenType::Match, Msg::expected_match_after_one_row_per));
    return std::optional<MatchRecognizeRows>(MatchRecognizeRows::OneRowPerMatch);
  }
  if (!match(TokenType::All)) return std::nullopt;
  QL_TRY_VOID(expect_match_token(TokenType::Rows, Msg::expected_rows_after_all));
  QL_TRY_VOID(expect_match_word("per", Msg::expected_per_after_all_rows));
  QL_TRY_VOID(expect_match_token(TokenType::Match, Msg::expected_match_after_all_rows_per));
  if (check_match_word("show") || check_match_word("omit")) {
    const bool show = eq_word(take_text(), "show");
    const ParserMessage missing = show ? Msg::expected_empty_matches_after_show : Msg::expected_empty_matches_after_omit;
    QL_TRY_VOID(expect_match_word("empty", missing));
    QL_TRY_VOID(expect_match_word("matches", missing));
    return std::optional<MatchRecognizeRows>(show ? MatchRecognizeRows::AllRowsPerMatchShowEmptyMatches
                                                  : MatchRecognizeRows::AllRowsPerMatchOmitEmptyMatches);
  }
  if (match(TokenType::With)) {
    QL_TRY_VOID(expect_match_word("unmatched", Msg::expected_unmatched_rows_after_with));
    QL_TRY_VOID(expect_match_token(TokenType::Rows, Msg::expected_unmatched_rows_after_with));
    return std::optional<MatchRecognizeRows>(MatchRecognizeRows::AllRowsPerMatchWithUnmatchedRows);
  }
  return std::optional<MatchRecognizeRows>(MatchRecognizeRows::AllRowsPerMatch);
}

// AFTER MATCH SKIP PAST LAST ROW | TO NEXT ROW | TO FIRST x | TO LAST x.
Result<std::optional<MatchRecognizeAfter>> Parser::parse_after_match_skip() {
  if (!match(TokenType::After)) return std::nullopt;
  QL_TRY_VOID(expect_match_token(TokenType::Match, Msg::expected_match_after_after));
  QL_TRY_VOID(expect_match_word("skip", Msg::expected_skip_after_after_match));
  if (check_match_word("past")) {
    skip();
    QL_TRY_VOID(expect_match_token(TokenType::Last, Msg::expected_last_row_after_past));
    QL_TRY_VOID(expect_match_token(TokenType::Row, Msg::expected_last_row_after_past));
    return std::optional<MatchRecognizeAfter>(MatchRecognizeAfter::PastLastRow{});
  }
  if (!match(TokenType::To)) return fail<Msg::expected_skip_target>();
  if (check_match_word("next")) {
    skip();
    QL_TRY_VOID(expect_match_token(TokenType::Row, Msg::expected_row_after_next));
    return std::optional<MatchRecognizeAfter>(MatchRecognizeAfter::ToNextRow{});
  }
  if (match(TokenType::First)) {
    QL_TRY(name, expect_identifier());
    return std::optional<MatchRecognizeAfter>(MatchRecognizeAfter::ToFirst{ident(std::move(name))});
  }
  if (match(TokenType::Last)) {
    QL_TRY(name, expect_identifier());
    return std::optional<MatchRecognizeAfter>(MatchRecognizeAfter::ToLast{ident(std::move(name))});
  }
  return fail<Msg::expected_skip_to_target>();
}

// PATTERN ( ... ) as text: a blank between tokens, none after "(" nor before ")", "*", "+", "?"
// and a brace quantifier.
Result<std::string> Parser::parse_match_pattern() {
  QL_TRY_VOID(expect(TokenType::LParen));
  std::string text;
  int depth = 1;
  while (true) {
    if (at_end()) return fail<Msg::unclosed_pattern>();
    Token t = advance();
    if (t.token_type == TokenType::LParen) {
      ++depth;
      text += '(';
    } else if (t.token_type == TokenType::RParen) {
      if (depth == 1) break;
      --depth;
      text += ')';
    } else {
      if (!text.empty() && text.back() != '(' && text.back() != ' ' && !glues_to_previous(t.text)) text += ' ';
      // A quoted name keeps its quotes: bare, it would read as other tokens or leave a quote open.
      text += written_token(position_ - 1, false);
    }
  }
  const auto first = text.find_first_not_of(" \t\n\r");
  if (first == std::string::npos) return std::string();
  const auto last = text.find_last_not_of(" \t\n\r");
  return text.substr(first, last - first + 1);
}

}  // namespace vernatic
