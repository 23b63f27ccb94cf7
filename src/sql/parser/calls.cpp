// Function calls: the entry that routes a name through the registry to its family, the calls of
// the dispatch kinds, the generic call with its inner clauses, and the FILTER clause.
#include <array>
#include <span>

#include "sql/function_registry.hpp"
#include "sql/function_vocabulary.hpp"
#include "sql/parser/internal.hpp"

namespace vernatic {

using namespace parser_detail;
using function_registry::CallForm;
using parser::eq_word;

namespace {

Expression var_expr(std::string text) {
  Var v;
  v.this_ = std::move(text);
  return Expression::make<Kind::Var>(std::move(v));
}

// Where a dialect writes the date part of a date function as a bare word, the word is kept as a
// word rather than read as a column.
struct DatePartRow {
  bool ParserFeatures::*feature;
  std::span<const std::string_view> names;
  std::size_t count;
  bool exact_count;
  std::size_t position;
};

constexpr std::string_view kDiffAfterValues[] = {"DATE_DIFF", "TIME_DIFF", "DATETIME_DIFF", "TIMESTAMP_DIFF"};
constexpr std::string_view kTruncAfterValue[] = {"DATE_TRUNC", "TIME_TRUNC", "DATETIME_TRUNC", "TIMESTAMP_TRUNC"};
constexpr std::string_view kTruncFirst[] = {"DATETRUNC", "DATE_TRUNC"};
constexpr std::string_view kPartFirst[] = {"DATEADD",   "DATEDIFF",  "DATE_ADD",  "DATEPART",
                                           "DATE_DIFF", "DATE_PART", "DATETRUNC", "DATE_TRUNC"};
constexpr std::string_view kDatePartFirst[] = {"DATEADD",   "DATEDIFF",  "DATEPART",    "DATENAME",
                                               "DATE_PART", "DATETRUNC", "DATEDIFF_BIG"};

constexpr DatePartRow kDatePartRows[] = {
    {&ParserFeatures::date_part_words_after_values, kDiffAfterValues, 3, true, 2},
    {&ParserFeatures::date_part_words_after_values, kTruncAfterValue, 2, false, 1},
    {&ParserFeatures::date_part_words_in_trunc, kTruncFirst, 1, false, 0},
    {&ParserFeatures::date_part_words_first, kPartFirst, 1, false, 0},
    {&ParserFeatures::date_part_words_in_datepart, kDatePartFirst, 1, false, 0},
};

}  // namespace

namespace parser {

Expression make_function(std::string_view name, std::vector<Expression> args) {
  return Expression::make<Kind::Function>(vernatic::make_function(name, std::move(args)));
}

Expression make_aggregate_function(std::string_view name, std::vector<Expression> args, bool distinct,
                                   std::optional<Expression> filter) {
  AggregateFunction f;
  f.name = std::string(name);
  f.args = std::move(args);
  f.distinct = distinct;
  f.filter = std::move(filter);
  return Expression::make<Kind::AggregateFunction>(std::move(f));
}

void normalize_date_part_argument(const ParserFeatures& features, std::string_view name, std::vector<Expression>& args) {
  const std::string word = upper(name);
  for (const DatePartRow& row : kDatePartRows) {
    if (!(features.*row.feature)) continue;
    bool named = false;
    for (std::string_view n : row.names) named = named || n == word;
    if (!named) continue;
    const bool count_ok = row.exact_count ? args.size() == row.count : args.size() >= row.count;
    if (count_ok && row.position < args.size()) args[row.position] = date_part_to_var(std::move(args[row.position]));
    return;
  }
}

Expression date_part_to_var(Expression e) {
  if (auto* id = e.get_if<Kind::Identifier>()) return var_expr(std::move(id->name));
  if (auto* c = e.get_if<Kind::Column>(); c && !c->table()) return var_expr(std::move(c->name.name));
  if (auto* f = e.get_if<Kind::Function>(); f && !f->args.empty()) {
    f->args[0] = date_part_to_var(std::move(f->args[0]));
    return e;
  }
  return e;
}

}  // namespace parser

// ------------------------------------------------------------------ the entry

// A name read by the call chain, with "(" current.
Result<Expression> Parser::parse_call_after_name(Identifier name) {
  skip();
  const std::string upper_name = upper(name.name);
  QL_TRY(call, parse_function_call(name.name, upper_name, name.quoted));
  QL_TRY(combined, parse_parameterized_aggregate_suffix(std::move(call)));
  return parse_call_suffixes(std::move(combined));
}

// A keyword that is also a function name (DATE, LEFT, INSERT ...), with "(" after it.
Result<Expression> Parser::parse_keyword_call() {
  const std::string name = take_text();
  skip();
  QL_TRY(call, parse_function_call(name, upper(name), false));
  QL_TRY(combined, parse_parameterized_aggregate_suffix(std::move(call)));
  return parse_call_suffixes(std::move(combined));
}

// The name and "(" are consumed (the bitwise chains are read before this). First match wins: the one cast
// rewrite, the special-syntax families, the registry's dispatch kinds, the generic call.
Result<Expression> Parser::parse_function_call(std::string_view name, std::string_view upper_name, bool quoted) {
  // The call a writer gives a word that reads as a column first is that word; a call the engine
  // reads as such a word alone is that word as the source wrote it alone.
  if (!quoted && bare_calls_ && check(TokenType::RParen)) {
    const std::string_view word = bare_calls_->word_called(upper_name);
    const std::string_view alone = word.empty() ? bare_calls_->word_read_by_call(upper_name) : std::string_view{};
    if (!word.empty() || !alone.empty()) {
      skip();
      Function f;
      f.name = upper(word.empty() ? alone : word);
      f.no_parens = true;
      f.column_first = !alone.empty();
      return Expression::make<Kind::Function>(std::move(f));
    }
  }
  const std::string_view canonical = function_registry::canonical_typed_function(upper_name);
  if (canonical == "TIME_TO_TIME_STR") {
    QL_TRY(e, parse_expression());
    QL_TRY_VOID(expect(TokenType::RParen));
    return make_cast(std::move(e), DataType(DataType::Text{}));
  }
  QL_TRY(special, parse_special_function(name, upper_name, canonical, quoted));
  if (special) return std::move(*special);
  QL_TRY(by_kind, parse_dispatch_kind_call(name, canonical));
  if (by_kind) return std::move(*by_kind);
  return parse_generic_call(name, quoted);
}

// The calls whose argument form the registry's dispatch table fixes; nothing for other names.
Result<std::optional<Expression>> Parser::parse_dispatch_kind_call(std::string_view name, std::string_view canonical) {
  const std::optional<CallForm> form = function_registry::parser_dispatch_spec(canonical);
  if (!form) return std::nullopt;
  std::vector<Expression> args;
  bool distinct = false;
  switch (*form) {
    case CallForm::Arguments: case CallForm::FilterOrAggSuffix: case CallForm::FilterOrHashAgg:
    case CallForm::Aggregate: case CallForm::Translate:
      QL_TRY_ASSIGN(args, parse_named_expression_list());
      break;
    case CallForm::ArgumentsOrNone: case CallForm::FilterAggregate:
      if (!check(TokenType::RParen)) QL_TRY_ASSIGN(args, parse_named_expression_list());
      break;
    case CallForm::GeneralArguments: QL_TRY_ASSIGN(args, parse_call_argument_list()); break;
    case CallForm::NoArguments: break;
    case CallForm::DistinctStarOrEmpty:
      distinct = match(TokenType::Distinct);
      if (match(TokenType::Star)) args.push_back(Expression::make<Kind::Star>(Star{}));
      else if (!check(TokenType::RParen)) QL_TRY_ASSIGN(args, parse_named_expression_list());
      break;
    case CallForm::AllOrDistinct:
      if (!match(TokenType::All)) distinct = match(TokenType::Distinct);
      QL_TRY_ASSIGN(args, parse_named_expression_list());
      break;
    case CallForm::OneArgumentAggregate: {
      QL_TRY(e, parse_expression());
      args.push_back(std::move(e));
      break;
    }
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  bool aggregate = true;
  switch (*form) {
    case CallForm::Arguments: case CallForm::ArgumentsOrNone: case CallForm::GeneralArguments:
    case CallForm::NoArguments: case CallForm::Translate:
      return parser::make_function(name, std::move(args));
    default: break;
  }
  QL_TRY(filter, parse_filter_clause());
  if (*form == CallForm::FilterAggregate) aggregate = filter.has_value();
  if (*form == CallForm::FilterOrAggSuffix) aggregate = filter || (canonical.size() > 3 && canonical.ends_with("_AGG"));
  if (*form == CallForm::FilterOrHashAgg) aggregate = filter || canonical == "HASH_AGG";
  if (!aggregate) return parser::make_function(name, std::move(args));
  return parser::make_aggregate_function(name, std::move(args), distinct, std::move(filter));
}

// FILTER ( [WHERE] condition ).
Result<std::optional<Expression>> Parser::parse_filter_clause() {
  if (!match(TokenType::Filter)) return std::nullopt;
  QL_TRY_VOID(expect(TokenType::LParen));
  match(TokenType::Where);
  QL_TRY(condition, parse_expression());
  QL_TRY_VOID(expect(TokenType::RParen));
  return std::optional<Expression>(std::move(condition));
}

// IGNORE NULLS (true) or RESPECT NULLS (false), taken only as a whole pair.
std::optional<bool> Parser::match_null_treatment() {
  if (match_seq({TokenType::Ignore, TokenType::Nulls})) return true;
  if (match_seq({TokenType::Respect, TokenType::Nulls})) return false;
  return std::nullopt;
}

// ------------------------------------------------------------------ the generic call

// Any call no family claims: a plain call, an aggregate (by name, FILTER or null treatment), or a
// WITHIN GROUP written with quoted words.
Result<Expression> Parser::parse_generic_call(std::string_view name, bool quoted) {
  AggregateFunction call;
  call.name = std::string(name);
  const bool aggregate = function_registry::is_aggregate_function(name);
  // An aggregate's ALL takes every value, as no word does (T-SQL's STDEV and VAR are aggregates of
  // its own list only).
  const function_vocabulary::Entry* listed = dialect_ ? function_vocabulary::find(*dialect_, name) : nullptr;
  const bool takes_all = aggregate || (listed && listed->is(function_vocabulary::Aggregate));
  if (takes_all && check(TokenType::All) && !check_at(1, TokenType::RParen) && !check_at(1, TokenType::Comma)) skip();
  if (check(TokenType::Distinct)) {
    // DISTINCT alone is an ordinary argument.
    if (!check_at(1, TokenType::RParen) && !check_at(1, TokenType::Comma)) {
      skip();
      call.distinct = true;
    }
    QL_TRY_ASSIGN(call.args, parse_call_argument_list());
  } else if (check(TokenType::Star)) {
    const Token* next = peek_at(1);
    const bool columns = next && (next->token_type == TokenType::Identifier || next->token_type == TokenType::Var) &&
                         eq_word(next->text, "columns") && check_at(2, TokenType::LParen);
    if (columns) {
      QL_TRY_ASSIGN(call.args, parse_call_argument_list());
    } else {
      skip();
      QL_TRY(star, parse_star_modifiers(std::nullopt, {}));
      call.args.push_back(std::move(star));
      if (match(TokenType::Comma)) {
        QL_TRY(rest, parse_call_argument_list());
        for (auto& a : rest) call.args.push_back(std::move(a));
      }
    }
  } else if (!check(TokenType::RParen)) {
    if (aggregate) match(TokenType::All);
    QL_TRY_ASSIGN(call.args, parse_call_argument_list());
  }
  bool null_treatment = false;
  if (aggregate) QL_TRY_VOID(parse_generic_inner_clauses(call, null_treatment));
  if (features_.settings_in_calls && check_call_settings()) QL_TRY_VOID(skip_call_settings());
  QL_TRY(close, expect(TokenType::RParen));
  // WITHIN GROUP spelled as plain words (quoted); the keyword form is a call suffix.
  if (check_identifier_word("within") && check_identifier_word_at(1, "group")) {
    skip(2);
    QL_TRY_VOID(expect(TokenType::LParen));
    QL_TRY_VOID(expect(TokenType::Order));
    QL_TRY_VOID(expect(TokenType::By));
    WithinGroup wg;
    QL_TRY_ASSIGN(wg.order_by, parse_sort_expressions());
    QL_TRY_VOID(expect(TokenType::RParen));
    wg.this_ = parser::make_aggregate_function(name, std::move(call.args), call.distinct, std::nullopt);
    Expression within = Expression::make<Kind::WithinGroup>(std::move(wg));
    QL_TRY(filter, parse_filter_clause());
    if (!filter) return within;
    std::vector<Expression> args;
    args.push_back(std::move(within));
    args.push_back(std::move(*filter));
    return parser::make_aggregate_function("__WITHIN_GROUP_" + std::string(name), std::move(args), false, std::nullopt);
  }
  QL_TRY_ASSIGN(call.filter, parse_filter_clause());
  if (!null_treatment) {
    call.ignore_nulls = match_null_treatment();
    null_treatment = call.ignore_nulls.has_value();
  }
  if (null_treatment || aggregate || call.filter) return Expression::make<Kind::AggregateFunction>(std::move(call));
  parser::normalize_date_part_argument(features_, name, call.args);
  Function f = vernatic::make_function(name, std::move(call.args));
  f.distinct = call.distinct;
  f.trailing_comments = close.trailing_comments;
  f.quoted = quoted;
  return Expression::make<Kind::Function>(std::move(f));
}

// IGNORE or RESPECT NULLS, ORDER BY and LIMIT inside the parentheses of a registered aggregate.
Result<void> Parser::parse_generic_inner_clauses(AggregateFunction& call, bool& null_treatment) {
  call.ignore_nulls = match_null_treatment();
  null_treatment = call.ignore_nulls.has_value();
  if (match_seq({TokenType::Order, TokenType::By})) QL_TRY_ASSIGN(call.order_by, parse_sort_expressions());
  if (match(TokenType::Limit)) {
    QL_TRY(limit, parse_expression());
    call.limit = std::move(limit);
  }
  return {};
}

// SETTINGS name = value, ... inside a call.
bool Parser::check_call_settings() const {
  const Token* name = peek_at(1);
  return check(TokenType::Settings) && name &&
         (name->token_type == TokenType::Identifier || name->token_type == TokenType::Var) && check_at(2, TokenType::Eq);
}

// The settings change how the call runs, not what it computes: read and dropped.
Result<void> Parser::skip_call_settings() {
  skip();
  while (check_in(parser::kNameTokens) || can_be_alias()) {
    skip();
    if (match(TokenType::Eq)) QL_TRY_VOID(parse_primary());
    if (!match(TokenType::Comma)) break;
  }
  return {};
}

// x AS name after an argument.
Expression Parser::parse_clickhouse_argument_alias(Expression e) {
  if (!features_.aliased_arguments || !check(TokenType::As) || !check_in_at(1, parser::kNameTokens)) return e;
  skip();
  Token name = advance();
  return alias_expr(std::move(e), ident(std::move(name.text), name.token_type == TokenType::QuotedIdentifier));
}

// name(params)(args): the parameters of an aggregate before its arguments.
Result<Expression> Parser::parse_parameterized_aggregate_suffix(Expression e) {
  if (!features_.parametric_aggregates || !check(TokenType::LParen)) return e;
  Identifier name;
  std::vector<Expression> params;
  if (auto* f = e.get_if<Kind::Function>()) {
    name = ident(std::move(f->name), f->quoted);
    params = std::move(f->args);
  } else if (auto* a = e.get_if<Kind::AggregateFunction>();
             a && !a->distinct && !a->filter && a->order_by.empty() && !a->limit && !a->ignore_nulls) {
    name = ident(std::move(a->name));
    params = std::move(a->args);
  } else {
    return e;
  }
  skip();
  match(TokenType::Distinct);
  CombinedParameterizedAgg c;
  if (!check(TokenType::RParen)) QL_TRY_ASSIGN(c.expressions, parse_call_argument_list());
  QL_TRY_VOID(expect(TokenType::RParen));
  c.this_ = Expression::make<Kind::Identifier>(std::move(name));
  c.params = std::move(params);
  return Expression::make<Kind::CombinedParameterizedAgg>(std::move(c));
}

}  // namespace vernatic
