// ANALYZE with its options, targets, column lists, PARTITION specifications, WITH and PROPERTIES
// lists and sub-clauses (COMPUTE STATISTICS, histograms, DELETE STATISTICS, LIST CHAINED ROWS,
// VALIDATE, ALL / PREDICATE COLUMNS).
#include "sql/parser/internal.hpp"

namespace vernatic {

using namespace parser_detail;

namespace {

// Parses ANALYZE in a fixed order into one Analyze node that the steps fill in turn: options,
// target, column list, partition, WITH, sub-clause, PROPERTIES. Later steps look at what earlier
// ones stored, so a sub-clause read in the target's place stops a second one, and properties from
// WITH stop the PROPERTIES list. Sub-clause readers run just after their leading word was
// consumed, and several recover that word from the previous token. Fixed phrases are stored as
// upper-cased text in plain identifiers. When an expected word is missing, many readers return
// nothing instead of an error, but tokens already taken stay consumed.
Expression plain(std::string text) { return Expression::make<Kind::Identifier>(ident(std::move(text))); }

// Gives the digits as stored in a numeric literal, and an empty text for any other expression.
std::string number_text(const Expression& e) {
  if (const auto* l = e.get_if<Kind::Literal>())
    if (const auto* n = l->get_if<Literal::Number>()) return n->_0;
  return std::string();
}

}  // namespace

// After ANALYZE.
Result<Expression> Parser::parse_analyze() {
  Analyze a;
  if (at_end()) return Expression::make<Kind::Analyze>(std::move(a));
  while (!at_end()) {
    if (match_word("BUFFER_USAGE_LIMIT")) {
      QL_TRY(n, parse_number_literal());
      // BUFFER_USAGE_LIMIT 256 becomes a single option holding both word and number. Without a
      // number the word is consumed and no option is added.
      if (n) a.options.push_back(plain("BUFFER_USAGE_LIMIT " + number_text(*n)));
      continue;
    }
    bool option = false;
    // Options may come in any order and may repeat. They are tried before the target, so one of
    // these words at this point is read as an option and not as a table name.
    for (std::string_view w : {"FULL", "SAMPLE", "VERBOSE", "SKIP_LOCKED"}) {
      if (check_word(w)) {
        a.options.push_back(plain(upper(take_text())));
        option = true;
        break;
      }
    }
    if (!option) break;
  }
  QL_TRY_VOID(parse_analyze_target(a));
  // A column list belongs to a named target; after a bare TABLES or a sub-clause a.this_ is empty
  // and a parenthesis is not read here.
  if (a.this_ && match(TokenType::LParen)) {
    do {
      QL_TRY(column, parse_identifier());
      a.columns.push_back(std::move(column));
    } while (match(TokenType::Comma));
    QL_TRY_VOID(expect(TokenType::RParen));
  }
  QL_TRY_ASSIGN(a.partition, parse_partition());
  QL_TRY_VOID(parse_analyze_with(a));
  // The target step may already have stored a sub-clause, as in ANALYZE COMPUTE STATISTICS. This
  // call serves the form where a target comes first, as in ANALYZE TABLE t COMPUTE STATISTICS.
  if (!a.expression) QL_TRY_VOID(parse_analyze_subclause(a));
  QL_TRY_VOID(parse_analyze_properties(a));
  return Expression::make<Kind::Analyze>(std::move(a));
}

// TABLE, INDEX, DATABASE, CLUSTER, TABLES [IN | FROM], LOCAL / NO_WRITE_TO_BINLOG, a sub-clause
// in the target's place, or a bare name.
Result<void> Parser::parse_analyze_target(Analyze& a) {
  auto kind_then_path = [this, &a](std::string kind) -> Result<void> {
    skip();
    a.kind = std::move(kind);
    a.this_ = parse_dotted_path();
    return {};
  };
  if (check(TokenType::Table)) return kind_then_path("TABLE");
  if (check(TokenType::Index)) return kind_then_path("INDEX");
  if (check_word("DATABASE")) return kind_then_path("DATABASE");
  if (check_word("CLUSTER")) return kind_then_path("CLUSTER");
  if (check_word("TABLES")) {
    skip();
    a.kind = "TABLES";
    // The preposition becomes part of the kind: TABLES FROM db gives the kind "TABLES FROM" and
    // the target db. Once it is written, a name is required.
    if (check(TokenType::In) || check(TokenType::From)) {
      *a.kind += " " + upper(take_text());
      QL_TRY(name, expect_identifier());
      a.this_ = plain(std::move(name));
    }
    return {};
  }
  if (check_word("LOCAL") || check_word("NO_WRITE_TO_BINLOG")) {
    a.options.push_back(plain(upper(take_text())));
    // TABLE is optional after these words; without it the kind stays unset and the path is read
    // all the same.
    if (match(TokenType::Table)) a.kind = "TABLE";
    a.this_ = parse_dotted_path();
    return {};
  }
  // Sub-clause words must be tried before the path, or COMPUTE in ANALYZE COMPUTE STATISTICS would
  // be read as a table name.
  QL_TRY(subclause, parse_analyze_subclause(a));
  if (subclause) return {};
  a.this_ = parse_dotted_path();
  return {};
}

// The sub-clause words; true when one was consumed (whether or not its clause was there).
Result<bool> Parser::parse_analyze_subclause(Analyze& a) {
  // Each branch skips its word and calls its reader with nothing in between, because the readers
  // for columns, histograms and statistics take that word from previous().
  if (check_word("ALL") || check_word("PREDICATE")) {
    skip();
    QL_TRY_ASSIGN(a.expression, parse_analyze_columns());
  } else if (check_word("LIST")) {
    skip();
    QL_TRY_ASSIGN(a.expression, parse_analyze_list_chained_rows());
  } else if (check_word("DROP") || check_word("UPDATE")) {
    skip();
    QL_TRY_ASSIGN(a.expression, parse_analyze_histogram());
  } else if (check_word("DELETE")) {
    skip();
    QL_TRY_ASSIGN(a.expression, parse_analyze_delete());
  } else if (check_word("COMPUTE")) {
    skip();
    QL_TRY_ASSIGN(a.expression, parse_analyze_statistics());
  } else if (check_word("VALIDATE")) {
    skip();
    QL_TRY_ASSIGN(a.expression, parse_analyze_validate());
  } else {
    return false;
  }
  return true;
}

// WITH SYNC MODE, WITH ASYNC MODE or WITH (key [= value], ...)
Result<void> Parser::parse_analyze_with(Analyze& a) {
  if (!check_word("WITH")) return {};
  // A WITH that is the last token is consumed and adds nothing.
  if (!peek_at(1)) {
    skip();
    return {};
  }
  // Both words are looked up ahead before anything is consumed. The skips then step over WITH and
  // MODE, while take_text takes the word between them.
  if ((check_word_at(1, "ASYNC") || check_word_at(1, "SYNC")) && check_word_at(2, "MODE")) {
    skip();
    a.mode = plain("WITH " + upper(take_text()) + " MODE");
    skip();
    return {};
  }
  skip();
  if (!match(TokenType::LParen)) return {};
  while (true) {
    QL_TRY(key, try_parse_identifier());
    // A missing key ends the list without an error, which allows both () and a trailing comma; the
    // parenthesis is still required below.
    if (!key) break;
    Property p;
    p.this_ = std::move(*key);
    if (match(TokenType::Eq)) QL_TRY_ASSIGN(p.value, parse_primary());
    a.properties.push_back(Expression::make<Kind::Property>(std::move(p)));
    if (!match(TokenType::Comma)) break;
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  return {};
}

// PROPERTIES ('key' = value, ...), when WITH gave none.
Result<void> Parser::parse_analyze_properties(Analyze& a) {
  // The emptiness test comes first, so after a WITH list that gave properties the word PROPERTIES
  // is left unread.
  if (!a.properties.empty() || !match_word("PROPERTIES")) return {};
  if (!match(TokenType::LParen)) return {};
  while (true) {
    Property p;
    if (check(TokenType::String)) {
      p.this_ = string_lit(take_text());
    } else {
      QL_TRY(key, try_parse_identifier());
      // Unlike in the WITH list, a missing key does not end the loop: a property is still added,
      // so () yields one.
      p.this_ = key ? std::move(*key) : plain("");
    }
    if (match(TokenType::Eq)) QL_TRY_ASSIGN(p.value, parse_primary());
    a.properties.push_back(Expression::make<Kind::Property>(std::move(p)));
    if (!match(TokenType::Comma)) break;
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  return {};
}

// PARTITION | SUBPARTITION [(item, ...)]; an item that does not read ends the list quietly.
Result<std::optional<Expression>> Parser::parse_partition() {
  if (at_end()) return std::nullopt;
  Partition p;
  if (check_word("SUBPARTITION")) p.subpartition = true;
  else if (!check_word("PARTITION")) return std::nullopt;
  skip();
  if (match(TokenType::LParen)) {
    while (true) {
      // The Result is kept in a variable instead of going through QL_TRY, so a failed item ends
      // the list and its error is dropped.
      auto item = parse_or();
      if (!item) break;
      p.expressions.push_back(std::move(*item));
      if (!match(TokenType::Comma)) break;
    }
    (void)match(TokenType::RParen);
  }
  return std::optional<Expression>(Expression::make<Kind::Partition>(std::move(p)));
}

// INTO [TEMPORARY] [UNLOGGED] [TABLE] name
Result<std::optional<Expression>> Parser::parse_into_target() {
  if (!match(TokenType::Into)) return std::nullopt;
  (void)match(TokenType::Temporary);
  (void)match_word("UNLOGGED");
  (void)match(TokenType::Table);
  // The optional words before the name are consumed but not recorded: INTO TABLE x and INTO x give
  // the same result.
  return parse_dotted_path();
}

// COMPUTE [DELTA] STATISTICS [NOSCAN | FOR ALL COLUMNS | FOR COLUMNS a, ... | SAMPLE n [PERCENT]]
Result<std::optional<Expression>> Parser::parse_analyze_statistics() {
  AnalyzeStatistics s;
  // Must run before any match below, since consuming a token changes previous(), which here is
  // still the word that led to this reader.
  s.kind = upper(previous().text);
  if (match_word("DELTA")) s.option = plain("DELTA");
  // If STATISTICS is missing no node is returned, though a DELTA matched above stays consumed.
  if (!match_word("STATISTICS")) return std::nullopt;
  if (match_word("NOSCAN")) {
    s.this_ = plain("NOSCAN");
  } else if (match(TokenType::For)) {
    if (match_word_sequence({"ALL", "COLUMNS"})) {
      s.this_ = plain("FOR ALL COLUMNS");
    } else if (match_word("COLUMNS")) {
      s.this_ = plain("FOR COLUMNS");
      while (true) {
        QL_TRY(item, parse_simple_value_as_column());
        if (!item) break;
        s.expressions.push_back(std::move(*item));
        if (!match(TokenType::Comma)) break;
      }
    }
  } else if (match_word("SAMPLE")) {
    QL_TRY(n, parse_number_literal());
    if (n) {
      AnalyzeSample sample;
      sample.kind = match(TokenType::Percent) ? "PERCENT" : "";
      // The sample goes into the same expressions list that holds the columns of FOR COLUMNS.
      // SAMPLE 10 PERCENT gives one entry with the number 10 and the kind PERCENT.
      sample.sample = std::move(*n);
      s.expressions.push_back(Expression::make<Kind::AnalyzeSample>(std::move(sample)));
    }
  }
  return std::optional<Expression>(Expression::make<Kind::AnalyzeStatistics>(std::move(s)));
}

// UPDATE | DROP HISTOGRAM ON items [USING DATA 'text'] [WITH [SYNC | ASYNC] MODE] [WITH n BUCKETS]
// [MANUAL | AUTO UPDATE]
Result<std::optional<Expression>> Parser::parse_analyze_histogram() {
  AnalyzeHistogram h;
  // Reads UPDATE or DROP, so it has to come before HISTOGRAM is matched.
  h.this_ = plain(upper(previous().text));
  if (!match_word_sequence({"HISTOGRAM", "ON"})) return std::nullopt;
  while (true) {
    QL_TRY(item, parse_simple_value_as_column());
    if (!item) break;
    h.expressions.push_back(std::move(*item));
    if (!match(TokenType::Comma)) break;
  }
  if (match_word_sequence({"USING", "DATA"})) {
    if (check(TokenType::String)) {
      // The text is fetched by the current position, so the skip has to come after it.
      h.expression = plain("USING DATA " + written_token(position_, false));
      skip();
    } else {
      h.expression = plain("USING DATA");
    }
  }
  std::string mode;
  std::string buckets;
  auto read_buckets = [this, &buckets]() -> Result<void> {
    QL_TRY(n, parse_number_literal());
    // A number not followed by BUCKETS is consumed but leaves the bucket text empty.
    if (n && match_word_sequence({"BUCKETS"})) buckets = "WITH " + number_text(*n) + " BUCKETS";
    return {};
  };
  if (match(TokenType::With)) {
    if (check_word("SYNC") || check_word("ASYNC")) {
      const std::string word = upper(take_text());
      if (match_word("MODE")) mode = "WITH " + word + " MODE";
      if (match(TokenType::With)) QL_TRY_VOID(read_buckets());
    } else {
      QL_TRY_VOID(read_buckets());
    }
  }
  // Mode and buckets share the one expression field, so they are joined: WITH SYNC MODE WITH 10
  // BUCKETS is stored as that single text.
  if (!mode.empty() && !buckets.empty()) h.expression = plain(mode + " " + buckets);
  else if (!mode.empty()) h.expression = plain(mode);
  else if (!buckets.empty()) h.expression = plain(buckets);
  if (check_word("MANUAL") || check_word("AUTO")) {
    const std::string word = upper(take_text());
    // MANUAL or AUTO is recorded without the word UPDATE, and only if UPDATE follows.
    if (match(TokenType::Update)) h.update_options = plain(word);
  }
  return std::optional<Expression>(Expression::make<Kind::AnalyzeHistogram>(std::move(h)));
}

// DELETE [SYSTEM] STATISTICS
Result<std::optional<Expression>> Parser::parse_analyze_delete() {
  AnalyzeDelete d;
  // Without SYSTEM the kind stays unset; STATISTICS is needed in both forms for a node to be
  // returned.
  if (match_word("SYSTEM")) d.kind = "SYSTEM";
  if (!match_word("STATISTICS")) return std::nullopt;
  return std::optional<Expression>(Expression::make<Kind::AnalyzeDelete>(std::move(d)));
}

// LIST CHAINED ROWS [INTO name]
Result<std::optional<Expression>> Parser::parse_analyze_list_chained_rows() {
  if (!match_word_sequence({"CHAINED", "ROWS"})) return std::nullopt;
  AnalyzeListChainedRows l;
  // INTO is optional, and without it the expression stays empty.
  QL_TRY_ASSIGN(l.expression, parse_into_target());
  return std::optional<Expression>(Expression::make<Kind::AnalyzeListChainedRows>(std::move(l)));
}

// VALIDATE STRUCTURE [CASCADE FAST | CASCADE COMPLETE ONLINE | OFFLINE [INTO name]] or
// VALIDATE REF UPDATE [SET DANGLING TO NULL]
Result<std::optional<Expression>> Parser::parse_analyze_validate() {
  AnalyzeValidate v;
  if (match_word("STRUCTURE")) {
    v.kind = "STRUCTURE";
    if (match_word_sequence({"CASCADE", "FAST"})) {
      v.this_ = plain("CASCADE FAST");
    } else if (match_word_sequence({"CASCADE", "COMPLETE"})) {
      // INTO is read only after ONLINE or OFFLINE. With neither word, CASCADE COMPLETE is consumed
      // and the node carries just the kind STRUCTURE.
      if (check_word("ONLINE") || check_word("OFFLINE")) {
        v.this_ = plain("CASCADE COMPLETE " + upper(take_text()));
        QL_TRY_ASSIGN(v.expression, parse_into_target());
      }
    }
  } else if (match_word_sequence({"REF", "UPDATE"})) {
    v.kind = "REF";
    // REF UPDATE alone is stored as "UPDATE"; the longer text needs all four words of SET DANGLING
    // TO NULL.
    v.this_ = plain(match_word_sequence({"SET", "DANGLING", "TO", "NULL"}) ? "UPDATE SET DANGLING TO NULL" : "UPDATE");
  } else {
    return std::nullopt;
  }
  return std::optional<Expression>(Expression::make<Kind::AnalyzeValidate>(std::move(v)));
}

// ALL COLUMNS, PREDICATE COLUMNS
Result<std::optional<Expression>> Parser::parse_analyze_columns() {
  if (!check_word("COLUMNS")) return std::nullopt;
  // Copied before the skip, after which previous() would be COLUMNS instead of ALL or PREDICATE.
  const std::string word = upper(previous().text);
  skip();
  return std::optional<Expression>(plain(word + " COLUMNS"));
}

}  // namespace vernatic
