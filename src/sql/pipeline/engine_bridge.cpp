#include "sql/pipeline/engine_bridge.hpp"

#include <utility>

#include "sql/generator/generator.hpp"
#include "sql/parser/parser.hpp"
#include "sql/parser/parser_messages.hpp"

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

}  // namespace vernatic::pipeline
