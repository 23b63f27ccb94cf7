// format_sql for the dialect the first byte selects, through the entry the Python function calls.
#include <cstddef>
#include <cstdint>

#include "bindings_common/entries.hpp"
#include "engine/common/json_writer.hpp"
#include "harness.hpp"

int quorlane::fuzz::run_format(const std::uint8_t* data, std::size_t size) {
  using namespace quorlane;
  fuzz::Split in;
  if (!fuzz::split_head(data, size, 1, in) || !fuzz::python_text(in.text)) return 0;
  auto r = bindings::format_sql(in.text, sql_dialect_name(fuzz::dialect_from_byte(in.head[0])));
  if (!r) fuzz::property_failed("format_sql refused its arguments: " + r.error().text());
  quorlane::fuzz::result_is_text(*r);
  return 0;
}
