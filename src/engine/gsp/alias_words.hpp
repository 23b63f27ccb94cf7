// The words each dialect's engine reads as a keyword where an alias stands (alias_words.def),
// which the parser and validate both read.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "engine/common/sql_dialect.hpp"
#include "engine/gsp/dialect.hpp"

namespace quorlane::gsp {

// After AS or without it, without AS, as a table's alias, as a table's alias without AS only, and
// as the bare name of an alias or column where an expression starts, and as a column's name after
// a qualifier, as a bare column's name for that exact dialect alone, and as the name of a call
// with empty parentheses.
enum class RefusedAliases : std::uint8_t { Any, Bare, Table, BareTable, Expression, Qualified, Column, EmptyParentheses };

struct AliasWordsRow {
  SqlDialect dialect;
  std::string_view words;
};

std::span<const AliasWordsRow> refused_alias_rows(RefusedAliases kind);
// The words a dialect's engine reads as a name where an expression starts, though no item takes
// one as an alias without AS.
std::span<const AliasWordsRow> expression_name_rows();

// Words a dialect's engine reads as a call without parentheses: whatever else has their name, or
// only where no column has it.
enum class BareCalls : std::uint8_t { Always, ColumnFirst };
// The words of that row for the engine whose queries parse in `parsed`, none where it has no row.
std::optional<std::string_view> bare_call_words(BareCalls kind, Dialect parsed);
// The family of the value of such a call as that engine types it, where it is measured.
enum class CallFamily : std::uint8_t { Text, Date, Time, Timestamp };
std::optional<CallFamily> bare_call_family(Dialect parsed, std::string_view lower_word);

}  // namespace quorlane::gsp
