// A schema as a compact text for a language model's context window: rendered at one of five
// levels of detail, stepping down from a starting level until the text fits a token budget.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/record.hpp"
#include "engine/schema/model.hpp"

namespace quorlane::context {

enum class ContextLevel : std::uint8_t {
#define QL_CONTEXT_LEVEL(enumerator, name) enumerator,
#include "engine/context/levels.def"
#undef QL_CONTEXT_LEVEL
};

std::string_view context_level_name(ContextLevel level);

struct ContextOptions {
  std::vector<std::string> focus_tables;  // compared ignoring case
  std::uint64_t max_tokens = 2000;
  bool include_descriptions = true;
  bool include_tags = false;
  bool include_foreign_keys = true;
  ContextLevel level = ContextLevel::ColumnNames;  // where the descent starts
};

struct ContextResult {
  std::string compressed_schema;
  ContextLevel level_used = ContextLevel::Fingerprint;
  std::uint64_t estimated_tokens = 0;
  std::uint64_t tables_included = 0;  // tables whose name occurs anywhere in the text
  std::uint64_t tables_total = 0;
  double compression_ratio = 1.0;  // against the tokens of the whole schema's YAML text
  std::string fingerprint;
};

template <class W>
void describe(const ContextResult& r, W& w) {
  w.field("compressed_schema", r.compressed_schema);
  w.field("level_used", record::Name{context_level_name(r.level_used)});
  w.field("estimated_tokens", r.estimated_tokens);
  w.field("tables_included", r.tables_included);
  w.field("tables_total", r.tables_total);
  w.field("compression_ratio", r.compression_ratio);
  w.field("fingerprint", r.fingerprint);
}

// Table names as the schema's table map spells them.
using RelevantSet = std::set<std::string>;

// ceil(bytes / 4): no tokenizer is involved.
std::uint64_t estimate_tokens(std::string_view text);

// The text of one level. Only full_relevant reads `relevant`.
std::string render_schema_context(const schema::SchemaDefinition& schema, ContextLevel level,
                                  const ContextOptions& options, const RelevantSet* relevant);
void render_table_full(std::string& out, std::string_view name, const schema::TableDef& table,
                       const ContextOptions& options);

// The most detailed level at or below options.level whose text fits options.max_tokens; the
// fingerprint level when none does.
ContextResult optimize_context(const schema::SchemaDefinition& schema, const ContextOptions& options);
// The same, with the tables the query names (matched ignoring case), the focus tables and the
// tables their foreign keys reference rendered in full at full_relevant. Text that does not
// parse names no tables.
ContextResult optimize_for_query(std::string_view sql, const schema::SchemaDefinition& schema,
                                 const ContextOptions& options);

}  // namespace quorlane::context
