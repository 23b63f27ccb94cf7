// Column access analysis: which columns of which schema tables a SQL text touches, from every
// clause of every statement, for the guardrails and the PII checks.
//
// Reads and writes are not told apart, and the columns a statement only writes (an INSERT's
// column list, the targets of UPDATE ... SET, MERGE insert lists) are not listed; the
// conflict target of ON CONFLICT is. Names the schema does not know contribute nothing, and
// nothing here fails: text that does not parse yields an empty list.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/common/column_records.hpp"
#include "engine/front/scopes.hpp"
#include "engine/gsp/ast_fwd.hpp"
#include "engine/lineage/column_lineage.hpp"
#include "engine/schema/model.hpp"

namespace quorlane::front {
class Front;
}

namespace quorlane::lineage::access {

struct ColumnAccess {
  std::string table;   // the schema's key of the table
  std::string column;  // as the schema spells it
  bool operator==(const ColumnAccess&) const = default;
};

// One access with the edge it was found through. Columns that feed an output column of a
// top-level query come as direct edges (source "table.column", target the output name);
// every other read is an indirect edge with the non-select lens and the column as target.
struct AccessEdge {
  ColumnLineageEdge edge;
  std::string table;
  std::string column;
};

// The step of a read a count makes inside a nested query: the column is read, but the number the
// count gives is no value of it.
inline constexpr std::string_view kCountedStep = "counted";

// The accesses in the order found, without repeats (names compared ignoring case).
std::vector<ColumnAccess> analyze_access(std::string_view sql, const schema::SchemaDefinition& schema);
// The same over the call's input, against its schema.
std::vector<ColumnAccess> analyze_access(front::Front& input);
// Every access edge, without repeats of (source, target, lineage type, table, column) ignoring
// case; a column a derived table or CTE passes on (an alias edge) keeps that edge beside a read
// of its own. The schema's dialect chooses the parser dialect. With the SQL engine's column analysis
// the direct edges also carry the engine's steps from the column to the output (`lens_code`),
// from one lineage build per statement; without it they carry none.
std::vector<AccessEdge> walk_statement(std::string_view sql, const schema::SchemaDefinition& schema,
                                       ColumnAnalysis analysis = nullptr);
std::vector<AccessEdge> walk_statement(front::Front& input, ColumnAnalysis analysis = nullptr);

// The text the walk reads in the schema's dialect: the call's, INTERVAL arithmetic
// parenthesised, or when only another dialect reads that, the statements printed from that
// reading (`printed`). Whether it reads is the call's reading of it.
struct AccessReading {
  std::string_view text;
  bool printed = false;
};
AccessReading access_reading(front::Front& input);

// The options of one wildcard: replaced columns, excluded ones, an ILIKE pattern. Names are
// unquoted and lower-cased.
struct WildcardFilter {
  std::map<std::string, const gsp::Expr*> replace;
  std::set<std::string> exclude;
  std::optional<std::string> ilike;
};
// Whether the wildcard lists `column` (unquoted, lower-cased) as it stands: a replaced column
// is not, its replacement is read instead.
bool wildcard_filter_allows(const std::string& column, const WildcardFilter& filter);

// A call that keeps a value under a setting's name for the session's later statements
// (set_config('a.b', v, false)), or that reads one back (current_setting('a.b')): the setting's
// name, lower case, where a literal gives it (none where it is computed), the value kept, and the
// name a read of any setting is judged under (the reading call's, lower case).
struct SettingCall {
  bool store = false;
  std::optional<std::string> key;
  const gsp::Expr* value = nullptr;
  std::string read_as;
};
std::optional<SettingCall> setting_call(const gsp::FunctionCall& f);

// The expressions a JSON or XML table column's clauses after its type hold (PATH e, DEFAULT e),
// read from the path and the text the tree keeps of the rest.
std::vector<gsp::Expr> clause_expressions(const gsp::JsonTableColumn& column, gsp::Dialect dialect);

// --- schema lookups, shared with the PII checks ---

// The table `name` names, as a check of what a text reads finds it (front::find_read_table).
using TableEntry = front::SchemaTable;
std::optional<TableEntry> lookup_table(const schema::SchemaDefinition& schema, std::string_view name);
// The column of that table, compared ignoring ASCII case only.
std::optional<std::pair<TableEntry, const schema::ColumnDef*>> lookup_column(const schema::SchemaDefinition& schema,
                                                                            std::string_view table,
                                                                            std::string_view column);

// The name a field is taken from when the access is a field of a name's value, (u).email or
// u.email written with parentheses: u; nothing for any other access.
const gsp::Identifier* field_owner(const gsp::CompoundFieldAccess& fa);

}  // namespace quorlane::lineage::access
