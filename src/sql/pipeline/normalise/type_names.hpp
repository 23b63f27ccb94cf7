// Data types moved between notations: a T-SQL type written as an expression read as a type, a
// type rendered as a type-name text (the STRING/BINARY spelling, or the ROW(...) spelling), and
// character types respelled as STRING. Pure functions, no dialect, no failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sql/ast/ast.hpp"

namespace vernatic::normalise {

// The type a T-SQL CAST or CONVERT names by an identifier, a column, a call such as
// NVARCHAR(50) or a custom type; nothing when the expression names no type.
std::optional<DataType> tsql_type_name_to_data_type(const Expression& e);

// ARRAY<STRUCT<a: INT, DATE>>: character and JSON types as STRING, other kinds without a name
// in their debug text.
std::string data_type_type_name(const DataType& type);

// ARRAY(ROW(a INTEGER, b VARCHAR)): integers as INTEGER, floats as DOUBLE, most others VARCHAR.
std::string data_type_row_type_name(const DataType& type);

// CHAR and VARCHAR as the custom type STRING, inside structs too.
DataType string_custom_data_type(DataType type);

// Whether the type is CHAR or VARCHAR, or a struct with such a field at any depth.
bool is_string_data_type(const DataType& type);

// BigQuery's NUMERIC (read as a bare DECIMAL) as DECIMAL(38, 9), and BIGNUMERIC or BIGDECIMAL as
// DECIMAL(76, 38) when `wide` (the target holds 76 digits); nothing for any other type.
std::optional<DataType> bigquery_decimal_with_precision(const DataType& type, bool wide);

// The scale of a DECIMAL with both precision and scale given.
std::optional<std::uint32_t> decimal_scale(const DataType& type);

}  // namespace vernatic::normalise
