// The policy document of the guardrails, read from its JSON text into plain records. Every
// setting is optional; a set-but-empty section or list stays distinct from an unset one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.hpp"

namespace quorlane::guardrails {

struct CostControlConfig {
  std::optional<std::uint64_t> max_joins;
  std::optional<std::uint64_t> max_tables;
  std::optional<bool> block_select_star;
  std::optional<bool> require_limit;
  std::optional<std::uint64_t> max_limit;
  std::optional<bool> block_cross_join;
  std::optional<std::uint64_t> max_complexity_score;
  bool operator==(const CostControlConfig&) const = default;
};

struct BlockedColumnConfig {
  std::string table;
  std::vector<std::string> columns;
  std::optional<std::string> message;
  bool operator==(const BlockedColumnConfig&) const = default;
};

struct BlockedTableConfig {
  std::string table;
  std::optional<std::string> message;
  bool operator==(const BlockedTableConfig&) const = default;
};

struct DataProtectionConfig {
  std::vector<BlockedColumnConfig> blocked_columns;
  std::vector<BlockedTableConfig> blocked_tables;
  std::optional<bool> require_where_clause;
  bool operator==(const DataProtectionConfig&) const = default;
};

struct QueryPatternsConfig {
  std::optional<std::vector<std::string>> allowed_statements;
  std::optional<std::vector<std::string>> block_statements;
  bool operator==(const QueryPatternsConfig&) const = default;
};

enum class TagRuleAction : std::uint8_t { Block, Warn };

struct TagRuleConfig {
  std::string tag;
  TagRuleAction action = TagRuleAction::Block;
  std::optional<std::string> message;
  std::vector<std::string> exceptions;
  bool operator==(const TagRuleConfig&) const = default;
};

struct PolicyConfig {
  std::optional<CostControlConfig> cost_control;
  std::optional<DataProtectionConfig> data_protection;
  std::optional<QueryPatternsConfig> query_patterns;
  std::vector<TagRuleConfig> tag_rules;
  bool operator==(const PolicyConfig&) const = default;

  // The whole document, or the reader's message with " at line {} column {}". Any bytes are
  // input; a key the document does not define is refused with its position.
  static base::Expected<PolicyConfig, std::string> from_json(std::string_view text);
};

}  // namespace quorlane::guardrails
