// The lint rules: their table (rules.def), the finding they report and the calls that run
// them over one SQL text, all together or one alone.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/diagnostics.hpp"
#include "engine/common/record.hpp"
#include "engine/rules/core/rule.hpp"
#include "engine/schema/model.hpp"

namespace quorlane::front {
class Front;
}

namespace quorlane::rules::lint {

// How L014's message begins, before the name of the call around the column: the tag findings
// read the calls it reported from it.
inline constexpr std::string_view kWrappingColumn = "Wrapping column in ";

using rules::Severity;

struct LintFinding {
  std::string_view code;  // a rule table's text
  std::string_view rule;
  Severity severity = Severity::Warning;
  std::string message;
  std::optional<std::string> suggestion;
  std::optional<std::uint64_t> line;
  std::optional<std::uint64_t> column;
  bool operator==(const LintFinding&) const = default;
};

template <class W>
void describe(const LintFinding& f, W& w) {
  w.field("code", record::Name{f.code});
  w.field("rule", record::Name{f.rule});
  w.field("severity", record::Name{rules::severity_name(f.severity)});
  w.field("message", f.message);
  w.field_if_present("suggestion", f.suggestion);
  w.field_if_present("line", f.line);
  w.field_if_present("column", f.column);
}

using Findings = Diagnostics<LintFinding>;

class LintInput;
class Report;

// What a rule's check reads besides the text: the parsed text only, or the schema too.
enum class Needs : std::uint8_t { Tree, Schema };
using Check = void (*)(const LintInput&, Report&);
using LintRule = rules::Rule<Needs, Check>;

// The rules of their own, in code order (47 of them).
std::span<const LintRule> lint_rules();
const LintRule* find_lint_rule(std::string_view code);

// The codes whose findings come from the tag engine: a triggered tag gives one finding.
struct TagFinding {
  std::string_view code;
  std::string_view rule;
  Severity severity;
  std::string_view tag;
  std::string_view message;
  std::string_view suggestion;
};
std::span<const TagFinding> tag_findings();

// Every rule over the text, in table order, each rule's findings in the order it made them.
// A text the general parser does not read gives none.
std::vector<LintFinding> run_rules(std::string_view sql, const schema::SchemaDefinition& schema);
// The same over the call's input and its schema.
std::vector<LintFinding> run_rules(front::Front& input);
// One rule alone.
std::vector<LintFinding> run_rule(const LintRule& rule, std::string_view sql, const schema::SchemaDefinition& schema);

}  // namespace quorlane::rules::lint
