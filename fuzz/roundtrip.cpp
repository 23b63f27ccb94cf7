// A property of the writer: when a text transpiles from a dialect to itself, formatting each
// output statement again reads to the same tree and writes the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/sqlbridge/workers.hpp"
#include "harness.hpp"
#include "sql/pipeline/dialect_ops.hpp"
#include "sql/worker.hpp"

int quorlane::fuzz::run_roundtrip(const std::uint8_t* data, std::size_t size) {
  using namespace quorlane;
  fuzz::Split in;
  if (!fuzz::split_head(data, size, 1, in) || !fuzz::python_text(in.text)) return 0;
  const SqlDialect d = fuzz::dialect_from_byte(in.head[0]);
  const auto t = sqlbridge::transpile_on_thread(in.text, d, d);
  if (!t.success) return 0;
  const auto engine = vernatic::EngineDialect::build(to_dialect_type(d));
  for (const std::string& statement : t.transpiled_sql) {
    // Comments are out of reach until the writer stops repeating a comment after the right
    // operand of an operator (the pending cases of tests/fixtures/format/comments.test).
    if (statement.find("/*") != std::string::npos) continue;
    const auto f = sqlbridge::format_on_thread(statement, d);
    // An output the parser cannot read back because it holds a construct not built yet (the
    // writer may spell things the reader does not read yet) is out of the property's reach.
    if (!f.success && f.error && f.error->ends_with(" is not supported yet")) continue;
    if (!f.success) {
      fuzz::property_failed("the output does not format: " + f.error.value_or("") + "\n" + statement);
    }
    auto same_tree = vernatic::run_on_worker_stack(sqlbridge::kWorkerStackSize, [&] {
      auto a = vernatic::parse(engine, statement);
      auto b = vernatic::parse(engine, f.formatted_sql);
      return a && b && *a == *b;
    });
    if (!same_tree || !*same_tree) {
      fuzz::property_failed("formatting changes the tree:\n" + statement + "\n" + f.formatted_sql);
    }
    if (f.formatted_sql != statement) {
      fuzz::property_failed("formatting changes the text:\n" + statement + "\n" + f.formatted_sql);
    }
  }
  return 0;
}
