// Entries whose engines are not built yet: they run their name checks, then say so.
#include "bindings_common/entries.hpp"
#include "bindings_common/entry.hpp"

namespace quorlane::bindings {

BindingResult<Json> generate_tests(std::string_view, SchemaRef) {
  return run_entry({.name = "generateTests"}, not_built<Json>("generate_tests"));
}
BindingResult<Json> analyze_migration(std::string_view, SchemaRef) {
  return run_entry({.name = "analyzeMigration"}, not_built<Json>("analyze_migration"));
}

}  // namespace quorlane::bindings
