// The injection scanner: pattern rules over masked copies of one SQL text, a statement split
// and a statement-type allow list, combined into threats, a risk score and a verdict. No
// schema, no whole-text parse, no state between calls, and no input makes it fail.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/record.hpp"

namespace quorlane::safety {

enum class InjectionRule : std::uint8_t {
#define QL_INJECTION_RULE(id, name, fn, by_default) id,
#include "engine/safety/injection_rules.def"
};
std::string_view rule_name(InjectionRule r);

enum class ThreatSeverity : std::uint8_t { Low, Medium, High, Critical };
std::string_view severity_name(ThreatSeverity s);
double risk_weight(ThreatSeverity s);

struct Location {
  std::uint64_t offset = 0;  // bytes into the scanned text
  std::uint64_t length = 0;
  bool operator==(const Location&) const = default;
};

struct InjectionFinding {
  InjectionRule rule = InjectionRule::MultiStatement;
  ThreatSeverity severity = ThreatSeverity::Low;
  std::string message;
  std::string detail;
  std::optional<Location> location;
  std::string matched_pattern;
};

template <class W>
void describe(const InjectionFinding& r, W& w) {
  w.field("rule", record::Name{rule_name(r.rule)});
  w.field("severity", record::Name{severity_name(r.severity)});
  w.field("message", r.message);
  w.field("detail", r.detail);
  if (r.location) w.field("location", std::vector<std::uint64_t>{r.location->offset, r.location->length});
  w.field("matched_pattern", r.matched_pattern);
}

struct InjectionScanConfig {
  std::vector<InjectionRule> rules;  // run in order; an entry listed twice runs twice
  std::vector<std::string> allowed_statement_types;
  bool allow_multi_statement = false;
  ThreatSeverity min_severity = ThreatSeverity::Medium;
};

struct InjectionScanResult {
  bool safe = true;
  std::vector<InjectionFinding> threats;
  double risk_score = 0.0;
  std::uint64_t statement_count = 0;
  std::vector<std::string> statement_types;
};

template <class W>
void describe(const InjectionScanResult& r, W& w) {
  w.field("safe", r.safe);
  w.field("threats", r.threats);
  w.field("risk_score", r.risk_score);
  w.field("statement_count", r.statement_count);
  w.field("statement_types", r.statement_types);
}

InjectionScanConfig default_scan_config();
InjectionScanResult scan_sql(std::string_view sql, const InjectionScanConfig& config);
bool is_safe(std::string_view sql);

// Trimmed, non-empty pieces of a copy with literals and comments blanked, split at ';'.
std::vector<std::string> split_statements(std::string_view sql);
// The type the scanner reports for one statement text (SELECT, WITH, DELETE, ...).
std::optional<std::string> statement_type(std::string_view statement);

// Copies that keep every byte position of the text.
std::string mask_string_literals(std::string_view text);
std::string blank_block_comments(std::string_view text);

// One scanned text and the copies its rules search, each made once. Every copy keeps the
// text's byte positions, so a match in any of them is a location in the text.
struct ScanText {
  explicit ScanText(std::string_view text);
  std::string_view sql;
  std::string literals;               // string literals masked
  std::string literals_and_comments;  // and block comments blanked
  std::string comments;               // block comments blanked only
  std::string quotes;                 // '...' and "..." blanked, their delimiters kept
};

// The rule operations; each returns its findings in order and never fails.
using Findings = std::vector<InjectionFinding>;
Findings rule_multi_statement(const ScanText& text);
Findings rule_union_select(const ScanText& text);
Findings rule_comment_injection(const ScanText& text);
Findings rule_transaction_control(const ScanText& text);
Findings rule_stacked_queries(const ScanText& text);
Findings rule_tautology(const ScanText& text);
Findings rule_time_delay(const ScanText& text);
Findings rule_system_probe(const ScanText& text);
Findings rule_string_concatenation(const ScanText& text);
Findings rule_encoded_payload(const ScanText& text);
Findings rule_unbalanced_quote(const ScanText& text);
Findings rule_template_injection(const ScanText& text);

// Whether `text` matches `pattern` as a LIKE pattern with % and _ and no escape, by character.
bool like_matches(std::string_view text, std::string_view pattern);

}  // namespace quorlane::safety
