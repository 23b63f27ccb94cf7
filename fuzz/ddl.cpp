// The general SQL parser (dialect and entry chosen by the first byte), and the DDL import over it.
#include <cstddef>
#include <cstdint>

#include "bindings_common/schema_ops.hpp"
#include "engine/gsp/parser.hpp"
#include "harness.hpp"
#include "schema_exercise.hpp"

int quorlane::fuzz::run_ddl(const std::uint8_t* data, std::size_t size) {
  using namespace quorlane;
  fuzz::Split in;
  if (!fuzz::split_head(data, size, 1, in)) return 0;
  const SqlDialect dialect = fuzz::dialect_from_byte(in.head[0]);
  // The parser takes any bytes; the import takes what a Python str holds.
  const auto g = static_cast<gsp::Dialect>(in.head[0] % gsp::kDialectCount);
  switch (in.head[0] / gsp::kDialectCount % 3) {
    case 0: (void)gsp::parse_statements(in.text, g); break;
    case 1: (void)gsp::parse_expression(in.text, g); break;
    default: (void)gsp::parse_data_type(in.text, g); break;
  }
  if (!fuzz::python_text(in.text)) return 0;
  auto def = bindings::import_ddl(in.text, sql_dialect_name(dialect));
  if (def) fuzz::exercise_schema(*def);
  return 0;
}
