// Migration safety: each schema or data change of a script rated on a four-step scale, with a
// message, a mitigation and the statements that undo it. Nothing touches a database.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/record.hpp"
#include "engine/gsp/ast_fwd.hpp"
#include "engine/schema/model.hpp"

namespace quorlane::migration {

enum class RiskLevel : std::uint8_t { Safe, Caution, Dangerous, Destructive };
std::string_view risk_name(RiskLevel r);

struct MigrationFinding {
  RiskLevel risk = RiskLevel::Safe;
  std::string operation;
  std::string message;
  std::optional<std::string> mitigation;
  std::optional<std::string> rollback_sql;
};

struct MigrationResult {
  std::string sql;
  RiskLevel overall_risk = RiskLevel::Safe;
  std::vector<MigrationFinding> findings;
  bool safe = true;
  std::optional<std::string> rollback_sql;
};

template <class W>
void describe(const MigrationFinding& r, W& w) {
  w.field("risk", record::Name{risk_name(r.risk)});
  w.field("operation", r.operation);
  w.field("message", r.message);
  w.field_if_present("mitigation", r.mitigation);
  w.field_if_present("rollback_sql", r.rollback_sql);
}
template <class W>
void describe(const MigrationResult& r, W& w) {
  w.field("sql", r.sql);
  w.field("overall_risk", record::Name{risk_name(r.overall_risk)});
  w.field("findings", r.findings);
  w.field("safe", r.safe);
  w.field_if_present("rollback_sql", r.rollback_sql);
}

// The undo lines in the order the changes were made; the script runs them in reverse.
using RollbackList = std::vector<std::string>;

MigrationResult analyze_migration(std::string_view sql, const schema::SchemaDefinition& schema);

// Appends the findings and undo lines of one statement.
void analyze_statement(const gsp::Statement& statement, const schema::SchemaDefinition& schema,
                       std::vector<MigrationFinding>& findings, RollbackList& rollback);

// A name as the findings show it (its parts without quotes, joined by ".") and as the undo SQL
// writes it (each part quoted as it was read).
struct NameText {
  std::string shown, sql;
};

// Rates one column type change and appends its finding and undo line. `table` is the table's
// name, `column` the column's current name.
void analyze_type_change(const NameText& table, const NameText& column, const gsp::DataType& new_type,
                         const schema::SchemaDefinition& schema, std::vector<MigrationFinding>& findings,
                         RollbackList& rollback);

// The undo script: the lines in reverse order, a line holding a placeholder such as
// <original_type> written as a comment so that the script still runs. Nothing when empty.
std::optional<std::string> rollback_script(const RollbackList& rollback);

enum class TypeFamily : std::uint8_t { Boolean, Temporal, Numeric, String, Other };
TypeFamily type_family(std::string_view type);
// The scale of a DECIMAL, NUMERIC or DEC type text (0 when not written); nothing for others.
std::optional<std::uint64_t> decimal_scale(std::string_view type);

// The parts of a dotted name without their quotes, joined by ".".
std::string object_name_text(const gsp::ObjectName& name);
// The first three words of the statement as printed.
std::string leading_words(const gsp::Statement& statement);

}  // namespace quorlane::migration
