// Validation of any text, in the dialect the first byte selects, against a small fixed schema,
// and the output-column extraction of the same text: no crash, no stack overflow, the verdict
// agrees with the errors it reports, and a failed extraction says why.
#include <cstddef>
#include <cstdint>

#include "engine/common/json_writer.hpp"
#include "engine/validate/validator.hpp"
#include "engine/sqlbridge/extract.hpp"
#include "harness.hpp"
#include "shop_schema.hpp"

int quorlane::fuzz::run_validate(const std::uint8_t* data, std::size_t size) {
  using namespace quorlane;
  fuzz::Split in;
  if (!fuzz::split_head(data, size, 1, in) || !fuzz::python_text(in.text)) return 0;
  const auto dialect = static_cast<SqlDialect>(in.head[0] % kSqlDialectNames.size());
  const validate::ValidationResult r = validate::validate(in.text, fuzz::shop_schema(), dialect);
  if (r.valid != r.errors.empty()) fuzz::property_failed("the verdict disagrees with the errors");
  for (const validate::ValidationError& e : r.errors) {
    if (e.message.empty()) fuzz::property_failed("an error with no message");
    if (static_cast<std::uint8_t>(e.code) != static_cast<std::uint8_t>(e.kind.type))
      fuzz::property_failed("an error whose code is not its kind's");
  }
  if (!r.errors.empty() && !r.metadata.tables_referenced.empty()) fuzz::property_failed("metadata for an invalid text");
  quorlane::fuzz::result_is_text(r);
  const auto columns = sqlbridge::output_columns_on_thread(in.text, dialect);
  if (!columns && columns.error().empty()) fuzz::property_failed("an extraction failure with no text");
  return 0;
}
