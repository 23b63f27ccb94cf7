// transpile for the source and target the first two bytes select, through the entry and
// worker the Python function calls.
#include <cstddef>
#include <cstdint>

#include "bindings_common/entries.hpp"
#include "engine/common/json_writer.hpp"
#include "harness.hpp"

int quorlane::fuzz::run_transpile(const std::uint8_t* data, std::size_t size) {
  using namespace quorlane;
  fuzz::Split in;
  if (!fuzz::split_head(data, size, 2, in) || !fuzz::python_text(in.text)) return 0;
  const auto source = sql_dialect_name(fuzz::dialect_from_byte(in.head[0]));
  const auto target = sql_dialect_name(fuzz::dialect_from_byte(in.head[1]));
  auto r = bindings::transpile(in.text, source, target);
  // The entry reports engine failures inside its record; an error here is a refused name.
  if (!r) fuzz::property_failed("transpile refused its arguments: " + r.error().text());
  quorlane::fuzz::result_is_text(*r);
  return 0;
}
