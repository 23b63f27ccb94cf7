/*
 * Merges the lint rules' findings with the tag engine's into one ordered, counted result. The
 * rules run first, because the function names in their L014 messages decide which calls the tag
 * findings may still name. Tag findings are appended after them, and sorting and counting come
 * last, over the combined list.
 */
#include "engine/rules/linter.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "base/ascii.hpp"
#include "engine/front/front.hpp"

namespace quorlane::rules::lint {

vernatic::DialectType dialect_for_tags(SqlDialect d) {
  // The two catalogues name each dialect alike, PostgreSQL aside ("postgresql" is one of the
  // spellings callers give postgres).
  static const auto table = [] {
    // Indexed by the numeric value of SqlDialect, so those values must stay below the size of
    // kSqlDialectNames. A dialect that no engine name maps to keeps the zero-valued DialectType.
    std::array<vernatic::DialectType, kSqlDialectNames.size()> t{};
    for (vernatic::DialectType type : vernatic::kAllDialects)
      if (auto s = sql_dialect_from_spelling(vernatic::dialect_name(type))) t[static_cast<std::size_t>(*s)] = type;
    return t;
  }();
  return table[static_cast<std::size_t>(d)];
}

std::vector<LintFinding> tag_lint_findings(const rules::tags::TagAnalysis& tags, const std::vector<std::string>& reported) {
  std::vector<LintFinding> out;
  std::vector<std::string> wrapped = reported;  // each L014 finding accounts for one call of its name
  for (const rules::tags::TagResult& r : tags.results) {
    if (!r.triggered) continue;
    for (const TagFinding& t : tag_findings()) {
      if (t.tag != r.tag_name) continue;
      std::string message(t.message);
      if (t.code == "L027" || t.code == "L028") {
        std::string names;
        bool left_out = false;
        for (const rules::tags::TagReport& report : r.reports)
          if (report.functions)
            for (const std::string& f : *report.functions) {
              // A call L014 reports is the same fault: one finding says it.
              // The tag names each call as written (LOWER(email)); L014 by its name.
              const std::string name = base::ascii_upper(std::string_view(f).substr(0, f.find('(')));
              // Erasing the match uses up one report, so a second call of the same function is
              // still named: with LOWER reported once, LOWER(email) and LOWER(name) leave ":
              // LOWER(name)".
              if (const auto it = std::find(wrapped.begin(), wrapped.end(), name); t.code == "L027" && it != wrapped.end()) {
                wrapped.erase(it);
                left_out = true;
                continue;
              }
              names += (names.empty() ? "" : ", ") + f;
            }
        // Names can also be empty because the tag reported no functions; left_out tells the cases
        // apart, and such a finding keeps its plain message.
        if (left_out && names.empty()) continue;
        if (!names.empty()) message += ": " + names;
      }
      out.push_back(LintFinding{t.code, t.rule, t.severity, std::move(message), std::string(t.suggestion),
                                std::nullopt, std::nullopt});
    }
  }
  return out;
}

void sort_findings(std::vector<LintFinding>& findings) {
  // Stability matters on ties: lint() appends tag findings last, so they stay behind rule findings
  // with the same line and code.
  std::stable_sort(findings.begin(), findings.end(), [](const LintFinding& a, const LintFinding& b) {
    const auto la = a.line.value_or(std::numeric_limits<std::uint64_t>::max());
    const auto lb = b.line.value_or(std::numeric_limits<std::uint64_t>::max());
    if (la != lb) return la < lb;
    return a.code < b.code;
  });
}

LintResult lint(std::string_view sql, const schema::SchemaDefinition& schema) {
  front::Front input(sql, &schema);
  return lint(input);
}

LintResult lint(front::Front& input) {
  const std::string_view sql = input.sql();
  const schema::SchemaDefinition& schema = input.schema();
  LintResult r;
  r.sql = std::string(sql);
  r.findings = run_rules(input);
  // The tag engine's own SELECT * tag is left out: L001 reports SELECT *.
  static const std::vector<std::string> kSkip = {"select_star"};
  const rules::tags::TagOptions options{.spans = false, .keyed_aggregates = false, .folded_matches = false,
                                                .cast_join_keys = false};
  // The name is cut from between the kWrappingColumn prefix and "()": with a prefix of 10
  // characters followed by "LOWER()", open is 15 and 5 characters are taken. Requiring open to lie
  // past the prefix rules out an empty name and an unsigned underflow. Rewording the L014 message
  // affects this match.
  std::vector<std::string> wrapped;
  for (const LintFinding& f : r.findings)
    if (f.code == "L014")
      if (const auto open = f.message.find("()"), at = f.message.find(kWrappingColumn);
          at == 0 && open != std::string::npos && open > kWrappingColumn.size())
        wrapped.push_back(f.message.substr(kWrappingColumn.size(), open - kWrappingColumn.size()));
  for (LintFinding& f :
       tag_lint_findings(rules::tags::run_tag_rules(sql, dialect_for_tags(schema.dialect), kSkip, options), wrapped))
    r.findings.push_back(std::move(f));
  sort_findings(r.findings);
  for (const LintFinding& f : r.findings) {
    if (f.severity == Severity::Error) ++r.error_count;
    if (f.severity == Severity::Warning) ++r.warning_count;
  }
  // Taken from the list, not the counters, so a result holding only info findings has both counts
  // at zero yet is not clean.
  r.clean = r.findings.empty();
  return r;
}

}  // namespace quorlane::rules::lint
