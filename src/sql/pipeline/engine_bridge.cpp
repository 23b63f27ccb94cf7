#include "sql/pipeline/engine_bridge.hpp"

#if __has_include("sql/parser/parser_core.cpp")
#include "sql/parser/parser.hpp"
#define QL_HAVE_PARSER 1
#endif
#if __has_include("sql/generator/generator.cpp")
#include "sql/generator/generator.hpp"
#define QL_HAVE_GENERATOR 1
#endif

namespace vernatic::pipeline {

Result<std::vector<Expression>> parse_token_list(std::vector<Token> tokens, std::string_view sql,
                                                 DialectType dialect) {
#ifdef QL_HAVE_PARSER
  Parser parser(std::move(tokens), std::string(sql), dialect);
  return parser.parse_statements();
#else
  (void)sql;
  (void)dialect;
  if (tokens.empty()) return std::vector<Expression>{};
  return unexpected(Error::internal("the parser is not part of this build"));
#endif
}

Result<std::string> generate_with_config(std::shared_ptr<const GeneratorConfig> config,
                                         const Expression& statement) {
#ifdef QL_HAVE_GENERATOR
  Generator generator = Generator::with_config(std::move(config));
  return generator.generate(statement);
#else
  (void)config;
  (void)statement;
  return unexpected(Error::internal("the generator is not part of this build"));
#endif
}

}  // namespace vernatic::pipeline
