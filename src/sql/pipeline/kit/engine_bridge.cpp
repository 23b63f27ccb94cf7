#include "sql/pipeline/kit/engine_bridge.hpp"

#include <utility>

#include "sql/dialects/dialect.hpp"
#include "sql/generator/generator.hpp"
#include "sql/parser/parser.hpp"
#include "sql/parser/parser_messages.hpp"
#include "sql/pipeline/kit/print_hooks.hpp"
#include "sql/tokens/tokenizer.hpp"

namespace vernatic::pipeline {

namespace {

// The tokens of a whole text hold a copy of it: the parser reads that one instead of a copy of
// its own, which a long script would pay for in peak memory.
Parser parser_over(TokenList tokens, std::string_view sql, DialectType dialect) {
  if (tokens.source() == sql) return Parser(std::move(tokens), dialect);
  return Parser(std::move(tokens), std::string(sql), dialect);
}

}  // namespace

Result<std::vector<Expression>> parse_token_list(TokenList tokens, std::string_view sql,
                                                 DialectType dialect) {
  Parser parser = parser_over(std::move(tokens), sql, dialect);
  return parser.parse_statements();
}

Result<void> parse_token_list_each(TokenList tokens, std::string_view sql, DialectType dialect,
                                   const std::function<void(Expression)>& each) {
  Parser parser = parser_over(std::move(tokens), sql, dialect);
  while (true) {
    auto statement = parser.next_statement();
    if (!statement) return unexpected(std::move(statement).error());
    if (!*statement) return {};
    each(std::move(**statement));
  }
}

namespace {

// One read of the text from a token stream; `cut` tells whether the stream ended at the bracket
// past `max_depth`.
Result<void> parse_stream_each(const TokenizerConfig& config, std::string_view sql, DialectType dialect,
                               std::size_t max_depth, const std::function<void(Expression)>& each, bool& cut) {
  TokenList tokens;
  // The caller's text outlives this read and the trees own their texts: the tokens view it in
  // place, so that a long script is not held twice.
  auto stream = Tokenizer::open_stream(config, sql, tokens, max_depth, SourceHold::Borrow);
  if (!stream) return unexpected(std::move(stream).error());
  Parser parser(std::move(*stream), std::move(tokens), sql, dialect);
  while (true) {
    auto statement = parser.next_statement();
    // The rest of the text is still tokenized: its Tokenize error wins, as when the whole text
    // was tokenized before the parse.
    if (!statement) parser.drain_stream();
    cut = parser.stream()->cut();
    if (const auto& error = parser.stream()->error()) return unexpected(*error);
    if (!statement) return unexpected(std::move(statement).error());
    if (!*statement) return {};
    each(std::move(**statement));
  }
}

}  // namespace

Result<void> parse_text_each(const TokenizerConfig& config, std::string_view sql, DialectType dialect,
                             const std::function<void(Expression)>& each, const std::function<void()>& restart,
                             std::size_t stream_from) {
  // Far enough past the parser's limit that brackets it reads as anything but nested operands
  // seldom reach it.
  const std::size_t short_read_depth = 4 * parser_nesting_limit();
  bool cut = false;
  if (sql.size() >= stream_from) {
    auto read = parse_stream_each(config, sql, dialect, short_read_depth, each, cut);
    if (!cut || (!read && is_nesting_refusal(read.error()))) return read;
    if (restart) restart();
    return parse_stream_each(config, sql, dialect, 0, each, cut);
  }
  auto tokens = Tokenizer::tokenize_list_to_depth(config, sql, short_read_depth, cut);
  if (!tokens) return unexpected(std::move(tokens).error());
  if (cut) {
    auto read = parse_token_list_each(std::move(*tokens), sql, dialect, each);
    if (!read && is_nesting_refusal(read.error())) return read;
    if (restart) restart();
    tokens = Tokenizer::tokenize_list(config, sql);
    if (!tokens) return unexpected(std::move(tokens).error());
  }
  return parse_token_list_each(std::move(*tokens), sql, dialect, each);
}

bool is_nesting_refusal(const Error& error) {
  const auto* pos = error.positional();
  return pos && error.kind() == Error::Kind::Parse &&
         pos->message == format_parser_message(ParserMessage::nesting_too_deep,
                                               {std::to_string(Parser::kMaxExpressionDepth)});
}

std::size_t parser_nesting_limit() { return Parser::kMaxExpressionDepth; }

Result<std::string> generate_with_config(std::shared_ptr<const GeneratorConfig> config,
                                         const Expression& statement) {
  Generator generator = Generator::with_config(std::move(config));
  return generator.generate(statement);
}

Result<std::string> generate_statement_with_config(std::shared_ptr<const GeneratorConfig> config,
                                                   const Expression& statement, const generator::CallCheck* check) {
  Generator generator = Generator::with_config(std::move(config));
  generator.check_calls(check);
  return generator.generate_statement(statement);
}

Result<std::vector<Expression>> parse_with_config(const TokenizerConfig& config, DialectType dialect,
                                                  std::string_view sql) {
  std::vector<Expression> statements;
  auto read = parse_text_each(
      config, sql, dialect, [&](Expression statement) { statements.push_back(std::move(statement)); },
      [&] { statements.clear(); });
  if (!read) return unexpected(std::move(read).error());
  if (print_hooks_active())
    for (const Expression& statement : statements) print_after("parse", statement);
  return statements;
}

Result<std::vector<Expression>> parse_in(DialectType dialect, std::string_view sql) {
  return parse_with_config(dialect_settings(dialect).tokenizer, dialect, sql);
}

Result<std::string> generate_in(DialectType dialect, const Expression& statement) {
  if (dialect == DialectType::Athena)
    return generate_with_config(std::make_shared<const GeneratorConfig>(athena_generator_config(statement)), statement);
  return generate_with_config(dialect_settings(dialect).generator, statement);
}

}  // namespace vernatic::pipeline

namespace vernatic {

GeneratorConfig athena_generator_config(const Expression& statement) {
  GeneratorConfig config = *dialect_settings(DialectType::Athena).generator;
  bool backtick = false;
  switch (statement.kind()) {
    case Kind::DropTable: case Kind::AlterTable: case Kind::DropIndex: case Kind::AlterView:
    case Kind::AlterIndex: case Kind::CreateSchema: case Kind::DropSchema: case Kind::CreateDatabase:
    case Kind::DropDatabase: case Kind::DropFunction: case Kind::DropProcedure: case Kind::DropSequence:
    case Kind::AlterSequence: case Kind::Describe: case Kind::Show:
      backtick = true;
      break;
    default:
      // CREATE TABLE takes the backtick when it is EXTERNAL or has no query; its record does
      // not carry either yet, so it keeps the double quote.
      break;
  }
  const char32_t quote = backtick ? U'`' : U'"';
  config.identifier_quote_start = quote;
  config.identifier_quote_end = quote;
  config.identifier_quote_char = quote;
  config.source_dialect.reset();
  config.pretty = false;
  return config;
}

GeneratorConfig athena_generator_config_hook(const Expression& statement) {
  return athena_generator_config(statement);
}

}  // namespace vernatic
