// The stage 2 rule lists of statement_rules.cpp: parameters, columns, tables, DDL statements,
// SET and data types. kind_rules.cpp puts them in the arms of their kinds.
#pragma once

#include <optional>
#include <span>

#include "sql/pipeline/normalise/frame.hpp"

namespace vernatic::normalise {

extern const std::span<const Rule> kParameterRules;
extern const std::span<const Rule> kColumnRules;
extern const std::span<const Rule> kTableRules;
extern const std::span<const Rule> kTableSampleRules;
extern const std::span<const Rule> kDropTableRules;
extern const std::span<const Rule> kCreateTableRules;
extern const std::span<const Rule> kAlterTableRules;
extern const std::span<const Rule> kSetRules;
extern const std::span<const Rule> kDataTypeRules;
extern const std::span<const Rule> kWindowRules;
// The tests made on a Function before its name is classified.
extern const std::span<const Rule> kFunctionArmRules;

// The target's widest exact decimal, for a source's decimal of any size where the target's bare
// DECIMAL has a fixed size; nothing where a bare DECIMAL is the nearest (PostgreSQL's holds any).
std::optional<DataType> any_size_decimal(const Pair& pair);

// The digits of a second MySQL's DATETIME or TIME keeps for a source's type: what the source
// names, else what its bare type holds (none where the source is whole seconds itself); MySQL
// keeps six at most, and a bare DATETIME or TIME none.
std::optional<std::uint32_t> mysql_fraction_digits(std::optional<std::uint32_t> precision, const Pair& pair);

}  // namespace vernatic::normalise
