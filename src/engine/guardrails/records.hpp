// The outcome of one policy check and its parts, described once for every writer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/common/record.hpp"

namespace quorlane::guardrails {

// The values index the name table in category_name: DataProtection is 1 and gives
// "data_protection". A new category needs its name at the same position there, and the array's
// size raised.
enum class PolicyCategory : std::uint8_t { CostControl, DataProtection, QueryPatterns, TagRules, Custom };
std::string_view category_name(PolicyCategory c);

// Indexes severity_name's table in the same way. The rules' violation() helper sets Error on each
// finding it builds; what a tag rule only warns of becomes a PolicyWarning, which carries no
// severity.
enum class PolicySeverity : std::uint8_t { Error, Warning, Info };
std::string_view severity_name(PolicySeverity s);

// Holds the table and column of the access that was judged, not the spelling of the policy entry
// that matched it.
struct BlockedColumn {
  std::string table, column;
  bool operator==(const BlockedColumn&) const = default;
};
// Holds the name the query uses: a table matched under the name it had before a rename is still
// reported under the one the text reads.
struct BlockedTable {
  std::string table;
  bool operator==(const BlockedTable&) const = default;
};
// Made only when the count is above the limit: with a limit of 100, a count of 100 passes and 101
// gives limit 100, actual 101.
struct ExceededLimit {
  std::string metric;
  std::uint64_t limit = 0, actual = 0;
  bool operator==(const ExceededLimit&) const = default;
};
// Holds a statement's kind, such as DELETE, not its text; where the kind cannot be known it holds
// front::kUnknownKind.
struct BlockedStatement {
  std::string statement;
  bool operator==(const BlockedStatement&) const = default;
};
// Holds a rule's pattern name, or the name of the call that a rule refused or whose reads it could
// not check.
struct BlockedPattern {
  std::string pattern;
  bool operator==(const BlockedPattern&) const = default;
};
// The tag is spelled as the policy's rule has it, which may differ from the column's own spelling.
struct TagViolation {
  std::string tag, table, column;
  bool operator==(const TagViolation&) const = default;
};
struct CustomRule {
  std::string detail;
  bool operator==(const CustomRule&) const = default;
};

// Written as an object whose "type" names the member, then the member's fields.
struct ViolationDetail {
  // A default-made detail holds the first member, a BlockedColumn with empty names, so set the
  // value before writing it. Two details are equal only if they hold the same member with equal
  // fields.
  std::variant<BlockedColumn, BlockedTable, ExceededLimit, BlockedStatement, BlockedPattern, TagViolation, CustomRule>
      value;
  bool operator==(const ViolationDetail&) const = default;
};

template <class W>
void describe(const ViolationDetail& d, W& w) {
  std::visit(
      [&](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, BlockedColumn>) {
          w.field("type", record::Name{"blocked_column"});
          w.field("table", m.table);
          w.field("column", m.column);
        } else if constexpr (std::is_same_v<M, BlockedTable>) {
          w.field("type", record::Name{"blocked_table"});
          w.field("table", m.table);
        } else if constexpr (std::is_same_v<M, ExceededLimit>) {
          w.field("type", record::Name{"exceeded_limit"});
          w.field("metric", record::Name{m.metric});
          w.field("limit", m.limit);
          w.field("actual", m.actual);
        } else if constexpr (std::is_same_v<M, BlockedStatement>) {
          w.field("type", record::Name{"blocked_statement"});
          w.field("statement", m.statement);
        } else if constexpr (std::is_same_v<M, BlockedPattern>) {
          w.field("type", record::Name{"blocked_pattern"});
          w.field("pattern", record::Name{m.pattern});
        } else if constexpr (std::is_same_v<M, TagViolation>) {
          w.field("type", record::Name{"tag_violation"});
          w.field("tag", m.tag);
          w.field("table", m.table);
          w.field("column", m.column);
        } else {
          // Takes whatever member no branch above names. A type added to the variant without a
          // branch fails to compile here unless it has a `detail` field, and with one it would be
          // written as a custom_rule.
          w.field("type", record::Name{"custom_rule"});
          w.field("detail", m.detail);
        }
      },
      d.value);
}

// The violation() helper in rules.cpp fills this by position, so moving a field means changing
// that helper too.
struct PolicyViolation {
  std::string rule;
  PolicyCategory category = PolicyCategory::Custom;
  PolicySeverity severity = PolicySeverity::Error;
  std::string message;
  std::optional<std::string> remediation;
  ViolationDetail detail;
  bool operator==(const PolicyViolation&) const = default;
};

template <class W>
void describe(const PolicyViolation& v, W& w) {
  w.field("rule", record::Name{v.rule});
  w.field("category", record::Name{category_name(v.category)});
  w.field("severity", record::Name{severity_name(v.severity)});
  w.field("message", v.message);
  w.field_if_present("remediation", v.remediation);
  w.field("detail", v.detail);
}

// Also filled by position: rule, category, message. It has no detail, so the table or call
// concerned appears only in the message.
struct PolicyWarning {
  std::string rule;
  PolicyCategory category = PolicyCategory::TagRules;
  std::string message;
  bool operator==(const PolicyWarning&) const = default;
};

template <class W>
void describe(const PolicyWarning& v, W& w) {
  w.field("rule", record::Name{v.rule});
  w.field("category", record::Name{category_name(v.category)});
  w.field("message", v.message);
}

struct PolicyAudit {
  std::string timestamp;  // UTC, milliseconds, "Z"
  std::string sql_hash;   // the first 16 hex digits of the text's SHA-256
  // Starts false, so a record nobody filled in reads as refused.
  bool allowed = false;
  std::uint64_t violation_count = 0;
  std::uint64_t warning_count = 0;
  std::uint64_t policies_checked = 0;
  std::uint64_t evaluation_time_ms = 0;
};

template <class W>
void describe(const PolicyAudit& a, W& w) {
  w.field("timestamp", a.timestamp);
  w.field("sql_hash", a.sql_hash);
  w.field("allowed", a.allowed);
  w.field("violation_count", a.violation_count);
  w.field("warning_count", a.warning_count);
  w.field("policies_checked", a.policies_checked);
  w.field("evaluation_time_ms", a.evaluation_time_ms);
}

// Has no equality, since PolicyAudit declares none and a defaulted one here would be deleted.
struct PolicyResult {
  bool allowed = false;
  std::vector<PolicyViolation> violations;
  std::vector<PolicyWarning> warnings;
  std::uint64_t policies_evaluated = 0;
  PolicyAudit audit;
};

template <class W>
void describe(const PolicyResult& r, W& w) {
  w.field("allowed", r.allowed);
  w.field("violations", r.violations);
  w.field("warnings", r.warnings);
  w.field("policies_evaluated", r.policies_evaluated);
  w.field("audit", r.audit);
}

}  // namespace quorlane::guardrails
