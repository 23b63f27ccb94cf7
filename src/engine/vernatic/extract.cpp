/*
 * Parses the text in the given dialect and reads the output names off the first statement that is
 * a SELECT, turning a parse failure, an unnamed item or a missing SELECT into an error string. The
 * parsing runs on a worker with a fixed stack size, and the caller gets back either the body's own
 * result or a message that the worker failed.
 */
#include "engine/vernatic/extract.hpp"

#include <utility>

#include "sql/pipeline/dialect_ops.hpp"
#include "sql/worker.hpp"

namespace quorlane::vernatic {

namespace {

Extracted<std::vector<std::string>> output_columns_body(std::string_view sql, SqlDialect dialect) {
  using ::vernatic::Kind;
  auto statements = ::vernatic::parse(::vernatic::EngineDialect::build(to_dialect_type(dialect)), sql);
  if (!statements) return base::unexpected(statements.error().to_string());
  for (const ::vernatic::Expression& st : *statements) {
    const auto* select = st.get_if<Kind::Select>();
    // A set operation has its own kind and is passed over, so `SELECT a UNION SELECT b; SELECT c`
    // gives `c`.
    if (!select) continue;
    std::vector<std::string> out;
    for (const ::vernatic::Expression& item : select->expressions) {
      if (const auto* id = item.get_if<Kind::Identifier>()) {
        out.push_back(id->name.str());
      } else if (const auto* column = item.get_if<Kind::Column>()) {
        out.push_back(column->name.name.str());
      } else if (const auto* alias = item.get_if<Kind::Alias>()) {
        out.push_back(alias->alias.name.str());
      } else if (item.kind() == Kind::Star) {
        return base::unexpected("unable to extract output columns due to star: " + ::vernatic::display_text(item));
      } else {
        return base::unexpected("unable to determine output column name for expression: " +
                                ::vernatic::display_text(item));
      }
    }
    return out;
  }
  return base::unexpected(std::string("no SELECT statement found in SQL"));
}

}  // namespace

Extracted<std::vector<std::string>> output_columns_on_thread(std::string_view sql, SqlDialect dialect) {
  // The lambda copies the view, not the characters, so the caller's text must outlive the worker.
  auto done = ::vernatic::run_on_worker_stack(kWorkerStackSize, [sql, dialect] { return output_columns_body(sql, dialect); });
  // Two results are nested here: the outer one says whether the worker finished, the inner one
  // carries the names or the extraction error.
  if (done) return std::move(*done);
  return base::unexpected(done.error().message("failed to spawn extraction thread: {}", "extraction thread panicked"));
}

}  // namespace quorlane::vernatic
