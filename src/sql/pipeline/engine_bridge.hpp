// The two calls the pipeline makes into the parser and the generator, kept in one place so
// that the rest of the pipeline does not depend on their headers.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"
#include "sql/dialects/generator_config.hpp"
#include "sql/error.hpp"
#include "sql/tokens/token.hpp"

namespace vernatic::pipeline {

// Parses every statement of `sql` from its tokens with the parser behaviour of `dialect`.
Result<std::vector<Expression>> parse_token_list(TokenList tokens, std::string_view sql,
                                                 DialectType dialect);

// The same, handing each statement to `each` as soon as it is read, so that only one tree is
// alive at a time. A parse error ends the reading; the statements before it have been handed on.
Result<void> parse_token_list_each(TokenList tokens, std::string_view sql, DialectType dialect,
                                   const std::function<void(Expression)>& each);

// Whether an error is the parser's refusal of operands nested past its limit.
bool is_nesting_refusal(const Error& error);
// That limit: how deep operands may nest.
std::size_t parser_nesting_limit();

// Writes one statement with a fresh generator around `config`.
Result<std::string> generate_with_config(std::shared_ptr<const GeneratorConfig> config,
                                         const Expression& statement);

}  // namespace vernatic::pipeline
