// The two calls the pipeline makes into the parser and the generator, kept in one place so
// that the rest of the pipeline does not depend on their headers.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/ast.hpp"
#include "sql/generator/call_check.hpp"
#include "sql/dialect_type.hpp"
#include "sql/dialects/generator_config.hpp"
#include "sql/error.hpp"
#include "sql/tokens/config.hpp"
#include "sql/tokens/token.hpp"

namespace vernatic::pipeline {

// Parses every statement of `sql` from its tokens with the parser behaviour of `dialect`.
Result<std::vector<Expression>> parse_token_list(TokenList tokens, std::string_view sql,
                                                 DialectType dialect);

// The same, handing each statement to `each` as soon as it is read, so that only one tree is
// alive at a time. A parse error ends the reading; the statements before it have been handed on.
Result<void> parse_token_list_each(TokenList tokens, std::string_view sql, DialectType dialect,
                                   const std::function<void(Expression)>& each);

// Texts of at least this many bytes are tokenized as the parser reads them, in chunks given back
// behind the statement in work, so that a long script's tokens are never all held at once.
inline constexpr std::size_t kStreamedTextBytes = 4 * TokenList::kChunkTokens;

// The statements of `sql` under the tokenizer settings and parser behaviour of a dialect, each
// handed to `each` as soon as it is read. A Tokenize error anywhere comes before any parse error.
// Brackets nested past what the parser reads are refused without tokenizing the rest; where the
// text is read again in full after all, `restart` is called first. A text of at least
// `stream_from` bytes is tokenized as it is read. On a failure the statements already handed on
// are to be dropped: a streamed read may have handed on some before a Tokenize error.
Result<void> parse_text_each(const TokenizerConfig& config, std::string_view sql, DialectType dialect,
                             const std::function<void(Expression)>& each, const std::function<void()>& restart,
                             std::size_t stream_from = kStreamedTextBytes);

// Whether an error is the parser's refusal of operands nested past its limit.
bool is_nesting_refusal(const Error& error);
// That limit: how deep operands may nest.
std::size_t parser_nesting_limit();

// Writes one statement with a fresh generator around `config`.
Result<std::string> generate_with_config(std::shared_ptr<const GeneratorConfig> config,
                                         const Expression& statement);
// The same for a caller that writes it as a whole statement (see Generator::generate_statement),
// with the calls it writes by name checked against `check` when one is given.
Result<std::string> generate_statement_with_config(std::shared_ptr<const GeneratorConfig> config,
                                                   const Expression& statement,
                                                   const generator::CallCheck* check = nullptr);

// The statements of `sql` collected in text order, under the tokenizer settings `config` and the
// parser behaviour of `dialect`, each shown at the "parse" print point.
Result<std::vector<Expression>> parse_with_config(const TokenizerConfig& config, DialectType dialect,
                                                  std::string_view sql);
// The same with the catalogue's settings of `dialect`: what the schedule's parse reads, for the
// rewrites that read a text of their own.
Result<std::vector<Expression>> parse_in(DialectType dialect, std::string_view sql);
// One statement written with the catalogue's settings of `dialect` (Athena's chosen per
// statement), as the schedule writes it.
Result<std::string> generate_in(DialectType dialect, const Expression& statement);

}  // namespace vernatic::pipeline

namespace vernatic {

// Athena's settings for one statement: backtick quotes for the DDL and metadata statements
// that need them, double quotes otherwise.
GeneratorConfig athena_generator_config(const Expression& statement);
GeneratorConfig athena_generator_config_hook(const Expression& statement);

}  // namespace vernatic
