// The injection scanner: pattern rules over masked copies of one SQL text, a statement split
// and a statement-type allow list, combined into threats, a risk score and a verdict. No
// schema, no whole-text parse, no state between calls, and no input makes it fail.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/record.hpp"
#include "engine/common/sql_dialect.hpp"
#include "engine/gsp/ast.hpp"
#include "engine/safety/constant.hpp"
#include "engine/safety/lexer.hpp"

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

// The statements of a text whose destination is unknown: those of the reading (scan_readings)
// that finds the most, comments blanked, literals kept.
std::vector<std::string> split_statements(std::string_view sql);
// The type the scanner reports for one statement text (SELECT, WITH, DELETE, ...), read in the
// general dialect.
std::optional<std::string> statement_type(std::string_view statement);

// One statement as a dialect reads it: its text (comments blanked) and its type, where one
// can be told: the parsed statement's kind, else what its words show, else its first word.
struct StatementRead {
  std::string text;
  Location span;  // where it stands in the text
  std::optional<std::string> type;
  bool parsed = false;  // the general parser reads it in the dialect as a statement it models
};
std::vector<StatementRead> read_statements(std::string_view sql, gsp::Dialect dialect);
std::vector<StatementRead> read_statements(std::string_view sql, SqlDialect dialect);
// The type of a parsed statement: a query is SELECT, or WITH when it has a WITH; a WITH whose
// statement or one of whose common table expressions changes data takes that statement's type.
std::optional<std::string> statement_type_of(const gsp::Statement& statement);

// One scanned text read in each of its dialects; every copy of a reading keeps the text's byte
// positions, so a match in any of them is a location in the text.
struct ScanText {
  explicit ScanText(std::string_view text);
  ScanText(std::string_view text, std::span<const gsp::Dialect> dialects);
  // The readings' tokens alone, no statement parsed: for a rule that reads tokens only (the
  // tautology rule), asked by a caller that has parsed the text already.
  struct TokensOnly {};
  ScanText(std::string_view text, TokensOnly);
  std::string_view sql;
  std::vector<Lexed> readings;
  std::vector<std::vector<StatementRead>> statements;  // of each reading
  // The readings whose statement split can stand: those whose every statement the general
  // parser reads, when there are such, else all. A split that breaks a statement some other
  // reading reads whole is that dialect misreading the text, not a statement it would run.
  std::vector<bool> admissible;
  // The admissible reading with the most statements (then the most that are not queries; then
  // the first). An overruled reading of an engine that runs statements in turn takes part with
  // the statements before the one it refuses, which are all its `statements` then hold.
  std::size_t reported = 0;
};

// The rule operations; each returns its findings in order and never fails. A finding that
// several readings give is given once.
using Findings = std::vector<InjectionFinding>;
Findings rule_multi_statement(const ScanText& text);
Findings rule_union_select(const ScanText& text);
Findings rule_comment_injection(const ScanText& text);
Findings rule_transaction_control(const ScanText& text);
Findings rule_stacked_queries(const ScanText& text);
Findings rule_tautology(const ScanText& text);
// The tautology rule's findings that keep every row of their query: without the OR whose first
// conjunct alone is the constant, which keeps the rows its later conjuncts keep.
Findings rule_every_row_tautology(const ScanText& text);
// Whether a DELETE or UPDATE of the text has a WHERE every row meets, as the tautology rule judges
// a condition (constants, a value compared with itself, ranges taking in every value), or that
// tests for a value a column `not_null` (its lowered name) says always has, or that asks for a value
// of a parent table's column that `references` says every row's column holds (table, column,
// parent table, parent column; lowered names): a NOT NULL foreign key.
using References = std::function<bool(std::string_view, std::string_view, std::string_view, std::string_view)>;
bool changes_every_row(const ScanText& text, const std::function<bool(std::string_view)>& not_null,
                       const References& references = {});
Findings rule_time_delay(const ScanText& text);
Findings rule_system_probe(const ScanText& text);
Findings rule_string_concatenation(const ScanText& text);
Findings rule_encoded_payload(const ScanText& text);
Findings rule_unbalanced_quote(const ScanText& text);
Findings rule_template_injection(const ScanText& text);

}  // namespace quorlane::safety
