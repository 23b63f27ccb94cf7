// The lint engine: the lint rules and the findings of the tag engine over one SQL text, sorted
// by line and code and counted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/rules/lint/lint.hpp"
#include "engine/rules/tags/tagger.hpp"
#include "engine/schema/model.hpp"

namespace quorlane::rules::lint {

struct LintResult {
  std::string sql;
  std::vector<LintFinding> findings;
  std::uint64_t error_count = 0;
  std::uint64_t warning_count = 0;  // info findings are counted in neither
  bool clean = true;
};

template <class W>
void describe(const LintResult& r, W& w) {
  w.field("sql", r.sql);
  w.field("findings", r.findings);
  w.field("error_count", r.error_count);
  w.field("warning_count", r.warning_count);
  w.field("clean", r.clean);
}

// The SQL engine's dialect the tag engine reads the text in, for the schema's dialect.
vernatic::DialectType dialect_for_tags(SqlDialect d);

// The findings of the triggered tags (L027 to L031), in the order of the tag results.
// `wrapped`: the calls around a filtered column that L014 has reported, upper case; L027 leaves
// them out, and is left out where it would name nothing else.
std::vector<LintFinding> tag_lint_findings(const rules::tags::TagAnalysis& tags,
                                           const std::vector<std::string>& wrapped = {});

// Findings without a line come after every finding with one; equal lines go by code; findings
// with equal keys keep their order.
void sort_findings(std::vector<LintFinding>& findings);

LintResult lint(std::string_view sql, const schema::SchemaDefinition& schema);
// The same over the call's input and its schema.
LintResult lint(front::Front& input);

}  // namespace quorlane::rules::lint
