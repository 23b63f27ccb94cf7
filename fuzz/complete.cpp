// Completion at any cursor of any text, in a dialect the input picks (each reads strings,
// comments and bodies its own way), and the auto-fix engine with no bound on its iterations,
// against a small fixed schema: no crash, the cursor lands on a character start
// within the text, and every text handed back is UTF-8 a Python str can hold.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/utf8.hpp"
#include "engine/assist/completer.hpp"
#include "engine/assist/fixer.hpp"
#include "engine/common/json_writer.hpp"
#include "engine/common/sql_dialect.hpp"
#include "harness.hpp"
#include "shop_schema.hpp"

int quorlane::fuzz::run_complete(const std::uint8_t* data, std::size_t size) {
  using namespace quorlane;
  fuzz::Split in;
  if (!fuzz::split_head(data, size, 5, in) || !fuzz::python_text(in.text)) return 0;
  std::uint32_t cursor;
  std::memcpy(&cursor, in.head, sizeof cursor);
  static const std::vector<schema::SchemaDefinition> kSchemas = [] {
    std::vector<schema::SchemaDefinition> out;
    for (std::size_t d = 0; d < vernatic::kDialectCount; ++d) {
      out.push_back(fuzz::shop_schema());
      out.back().dialect = static_cast<SqlDialect>(d);
    }
    return out;
  }();
  const schema::SchemaDefinition& schema = kSchemas[(in.head[4] / 4) % kSchemas.size()];
  const assist::completer::CompletionResult r = assist::completer::complete(in.text, cursor, schema);
  if (r.cursor_offset > in.text.size()) fuzz::property_failed("a cursor past the text");
  if (!base::is_valid_utf8(in.text.substr(0, r.cursor_offset))) fuzz::property_failed("a cursor inside a character");
  if (!base::is_valid_utf8(r.context)) fuzz::property_failed("a context that is not UTF-8");
  for (const auto& item : r.items)
    if (!base::is_valid_utf8(item.label)) fuzz::property_failed("a label that is not UTF-8");
  quorlane::fuzz::result_is_text(r);
  if (in.head[4] % 4 == 0) {
    // Few inputs: each validates the text at least twice.
    const assist::fixer::FixResult f = assist::fixer::fix_sql(in.text, fuzz::shop_schema(), assist::fixer::FixConfig{0.7, UINT64_MAX, true});
    if (!base::is_valid_utf8(f.fixed_sql)) fuzz::property_failed("a fixed text that is not UTF-8");
    // `fixed` says the text handed back differs; whether it validates is `post_fix_valid`'s to say.
    if (f.fixed != (f.fixed_sql != in.text)) fuzz::property_failed("fixed does not say whether the text changed");
  }
  return 0;
}
