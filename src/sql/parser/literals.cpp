// Literals and typed literals: the simple-value readers other rules call, the character-set
// introducer, the BINARY cast and the ODBC escapes.
#include "sql/parser/internal.hpp"

namespace vernatic {

using namespace parser_detail;
using parser::eq_word;

namespace parser {

DataType number_suffix_type(std::string_view text) {
  if (text == "FLOAT") return DataType(DataType::Float{});
  if (text == "BIGINT") return DataType(DataType::BigInt{});
  if (text == "DOUBLE") return DataType(DataType::Double{});
  if (text == "TINYINT") return DataType(DataType::TinyInt{});
  if (text == "DECIMAL") return DataType(DataType::Decimal{});
  if (text == "SMALLINT") return DataType(DataType::SmallInt{});
  return DataType(DataType::Custom{std::string(text)});
}

}  // namespace parser

}  // namespace vernatic
