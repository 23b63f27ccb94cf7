// The records of the auto-fix engine: one proposed repair, an error left behind, the result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/record.hpp"
#include "engine/validate/result.hpp"

namespace quorlane::assist::fixer {

// Only the first three are produced; the rest are vocabulary callers may meet.
enum class FixAction : std::uint8_t { ReplaceTable, ReplaceColumn, QualifyColumn, RemoveAlias, AddAlias, UseAlternative };
std::string_view fix_action_name(FixAction a);

// The action steers placement and spelling: a searched QualifyColumn passes over names beside a
// dot or inside nested queries, while the two Replace actions have their names quoted where the
// engine needs it.
struct Fix {
  FixAction action = FixAction::ReplaceTable;
  // Its byte length is the length of text the edit replaces; the search matches it as a whole
  // word, ignoring ASCII case.
  std::string original;
  std::string replacement;
  double confidence = 0.0;
  std::string explanation;
  // Line and column count from 1, the column in bytes: column 8 is offset 7 in its line. When
  // absent or outside the text, the search places the fix.
  std::optional<validate::SourceLocation> location;
};
// A member added to the struct stays unwritten until it is listed here too.
template <class W>
void describe(const Fix& r, W& w) {
  w.field("action", record::Name{fix_action_name(r.action)});
  w.field("original", r.original);
  w.field("replacement", r.replacement);
  w.field("confidence", r.confidence);
  w.field("explanation", r.explanation);
  w.field_if_present("location", r.location);
}

// Holds the error by value, not as a reference into a validation result.
struct UnfixableError {
  validate::ValidationError error;
  std::string reason;
};
template <class W>
void describe(const UnfixableError& r, W& w) {
  w.field("error", r.error);
  w.field("reason", r.reason);
}

struct FixResult {
  std::string original_sql;
  // Separate from post_fix_valid; both start false, so success must be set explicitly.
  bool fixed = false;
  std::string fixed_sql;
  std::vector<Fix> fixes_applied;
  std::vector<UnfixableError> unfixable_errors;
  bool post_fix_valid = false;
  std::uint64_t iterations = 0;
  std::uint64_t fix_time_ms = 0;
};
template <class W>
void describe(const FixResult& r, W& w) {
  w.field("original_sql", r.original_sql);
  w.field("fixed", r.fixed);
  w.field("fixed_sql", r.fixed_sql);
  w.field("fixes_applied", r.fixes_applied);
  w.field("unfixable_errors", r.unfixable_errors);
  w.field("post_fix_valid", r.post_fix_valid);
  w.field("iterations", r.iterations);
  w.field("fix_time_ms", r.fix_time_ms);
}

}  // namespace quorlane::assist::fixer
