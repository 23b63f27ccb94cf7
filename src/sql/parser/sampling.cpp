// Samples: the clause after a query's other clauses (TABLESAMPLE, SAMPLE, USING SAMPLE) and the
// clause after a table factor, with the dialect forms that need no parentheses.
#include "sql/parser/query_rules.hpp"

namespace vernatic {

using namespace parser_detail;

// ------------------------------------------------------------------ after a query's clauses

// TABLESAMPLE, SAMPLE or USING SAMPLE after the query's clauses.
Result<std::optional<Sample>> Parser::parse_select_sample() {
  Sample smp;
  if (match(TokenType::TableSample)) {
  } else if (match(TokenType::Sample)) {
    smp.use_sample_keyword = true;
  } else if (match_seq({TokenType::Using, TokenType::Sample})) {
    smp.use_sample_keyword = smp.is_using_sample = true;
  } else {
    return std::nullopt;
  }
  smp.explicit_method = true;
  const bool method_before = parse_sample_method(smp);
  const bool paren = match(TokenType::LParen);
  if (check_identifier_word("bucket")) {
    QL_TRY(bucket, parse_bucket_sample(std::move(smp), paren));
    return std::optional<Sample>(std::move(bucket));
  }
  QL_TRY_ASSIGN(smp.size, parse_unary());
  if (match(TokenType::Percent)) {
    smp.unit_after_size = smp.is_percent = true;
    if (!method_before) smp.method = SampleMethod::Percent;
  } else if (match(TokenType::Rows)) {
    smp.unit_after_size = true;
    if (!method_before) smp.method = SampleMethod::Row;
  }
  if (paren) QL_TRY_VOID(expect(TokenType::RParen));
  const bool options = smp.is_using_sample && check(TokenType::LParen);
  bool named_in_options = false;
  if (options) {
    QL_TRY_ASSIGN(named_in_options, parse_sample_options(smp));
  } else {
    QL_TRY_VOID(parse_sample_seed(smp));
  }
  // USING SAMPLE without a method takes one from the size's unit.
  if (smp.is_using_sample && !method_before && !named_in_options) {
    if (!options && !smp.unit_after_size) smp.method = SampleMethod::Reservoir;
    else if (smp.method == SampleMethod::Percent) smp.method = SampleMethod::System;
    else if (smp.method == SampleMethod::Row) smp.method = SampleMethod::Reservoir;
  }
  smp.method_before_size = true;
  return std::optional<Sample>(std::move(smp));
}

// The method before the size; false (and BERNOULLI) when none is named.
bool Parser::parse_sample_method(Sample& smp) {
  if (match(TokenType::Bernoulli)) smp.method = SampleMethod::Bernoulli;
  else if (match(TokenType::System)) smp.method = SampleMethod::System;
  else if (match(TokenType::Block)) smp.method = SampleMethod::Block;
  else if (match(TokenType::Row)) smp.method = SampleMethod::Row;
  else if (match_identifier_word("reservoir")) smp.method = SampleMethod::Reservoir;
  else {
    smp.method = SampleMethod::Bernoulli;
    return false;
  }
  return true;
}

// BUCKET n OUT OF m [ON field], inside the parentheses when they were opened.
Result<Sample> Parser::parse_bucket_sample(Sample smp, bool paren) {
  skip();
  QL_TRY(numerator, parse_primary());
  match_identifier_word("out");
  match(TokenType::Of);
  QL_TRY(denominator, parse_primary());
  std::optional<Expression> field;
  if (match(TokenType::On)) QL_TRY_ASSIGN(field, parse_primary());
  if (paren) QL_TRY_VOID(expect(TokenType::RParen));
  smp.method = SampleMethod::Bucket;
  smp.size = numerator.clone();
  smp.bucket_numerator = std::move(numerator);
  smp.bucket_denominator = std::move(denominator);
  smp.bucket_field = std::move(field);
  return smp;
}

// USING SAMPLE's (method [, seed]); true when it names the method.
Result<bool> Parser::parse_sample_options(Sample& smp) {
  skip();
  bool named = true;
  if (match(TokenType::Bernoulli) || match_identifier_word("bernoulli")) smp.method = SampleMethod::Bernoulli;
  else if (match(TokenType::System) || match_identifier_word("SYSTEM")) smp.method = SampleMethod::System;
  else if (match_identifier_word("RESERVOIR")) smp.method = SampleMethod::Reservoir;
  else named = false;
  if (match(TokenType::Comma)) QL_TRY_ASSIGN(smp.seed, parse_expression());
  QL_TRY_VOID(expect(TokenType::RParen));
  return named;
}

// SEED (n) or REPEATABLE (n).
Result<void> Parser::parse_sample_seed(Sample& smp) {
  if (!check(TokenType::Seed) && !check(TokenType::Repeatable)) return {};
  smp.use_seed_keyword = check(TokenType::Seed);
  skip();
  QL_TRY_VOID(expect(TokenType::LParen));
  QL_TRY_ASSIGN(smp.seed, parse_expression());
  QL_TRY_VOID(expect(TokenType::RParen));
  return {};
}

// ------------------------------------------------------------------ after a table factor

// TABLESAMPLE [method] (size [ROWS | PERCENT]) [REPEATABLE | SEED (n)], the BUCKET form, and
// where the dialect has them SAMPLE ratio [OFFSET ratio] and SAMPLE n, m, ... without parentheses.
Result<std::optional<Sample>> Parser::parse_sample_clause() {
  if (!check(TokenType::TableSample) && !check(TokenType::Sample)) return std::nullopt;
  Sample smp;
  smp.use_sample_keyword = advance().token_type == TokenType::Sample;
  if (smp.use_sample_keyword && !check(TokenType::LParen)) {
    if (features_.sample_ratio_clause) {
      QL_TRY_ASSIGN(smp.size, parse_expression());
      if (match(TokenType::Offset)) QL_TRY_ASSIGN(smp.offset, parse_expression());
      return std::optional<Sample>(std::move(smp));
    }
    if (features_.sample_size_lists) {
      std::vector<Expression> sizes;
      do {
        QL_TRY(size, parse_unary());
        sizes.push_back(std::move(size));
      } while (match(TokenType::Comma));
      smp.method = SampleMethod::Percent;
      smp.size = sizes.size() == 1 ? std::move(sizes.front()) : tuple_expr(std::move(sizes));
      return std::optional<Sample>(std::move(smp));
    }
  }
  const bool method_word = parse_sample_method(smp);
  QL_TRY_VOID(expect(TokenType::LParen));
  if (check_identifier_word("bucket")) {
    QL_TRY(bucket, parse_bucket_sample(std::move(smp), true));
    bucket.explicit_method = true;
    return std::optional<Sample>(std::move(bucket));
  }
  QL_TRY_ASSIGN(smp.size, parse_unary());
  if (match(TokenType::Rows)) {
    smp.unit_after_size = true;
    if (!method_word) smp.method = SampleMethod::Row;
  } else if (check(TokenType::Percent) && (peek().text == "%" || parser::eq_word(peek().text, "percent"))) {
    skip();
    smp.unit_after_size = smp.is_percent = true;
    if (!method_word) smp.method = SampleMethod::Percent;
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  QL_TRY_VOID(parse_sample_seed(smp));
  smp.explicit_method = smp.method_before_size = method_word;
  return std::optional<Sample>(std::move(smp));
}

}  // namespace vernatic
