// The JSON schema reader, and every writer on what it reads.
#include <cstddef>
#include <cstdint>

#include "harness.hpp"
#include "schema_exercise.hpp"

int quorlane::fuzz::run_schema_json(const std::uint8_t* data, std::size_t size) {
  using namespace quorlane;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!fuzz::python_text(text)) return 0;
  auto def = bindings::schema_from_json(text);
  if (def) fuzz::exercise_schema(*def);
  return 0;
}
