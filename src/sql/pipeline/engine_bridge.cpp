#include "sql/pipeline/engine_bridge.hpp"

#include <utility>

#include "sql/generator/generator.hpp"
#include "sql/parser/parser.hpp"

namespace vernatic::pipeline {

Result<std::vector<Expression>> parse_token_list(TokenList tokens, std::string_view sql,
                                                 DialectType dialect) {
  Parser parser(std::move(tokens), std::string(sql), dialect);
  return parser.parse_statements();
}

Result<std::string> generate_with_config(std::shared_ptr<const GeneratorConfig> config,
                                         const Expression& statement) {
  Generator generator = Generator::with_config(std::move(config));
  return generator.generate(statement);
}

}  // namespace vernatic::pipeline
