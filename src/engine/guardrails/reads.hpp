// What a query reads, as the rules that restrict reads judge it: the columns it reads, the
// tables its text names and the calls whose reads it does not show. They come from the text's
// reading in the schema's dialect, or where the general parser does not read the text, from
// the SQL engine's reading of it; a text neither reads cannot be judged.
#pragma once

#include <optional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/front/front.hpp"
#include "engine/lineage/access.hpp"

namespace quorlane::guardrails {

using lineage::access::ColumnAccess;

struct QueryReads {
  bool read = false;                      // some reader read the text
  std::vector<ColumnAccess> columns;      // sorted by bytes, repeats removed
  std::vector<std::string> tables;        // as the text names them, each once
  // The schema's keys each of those names may reach as written, quotes and all, where the text's
  // own reading found them (`"Orders"` is not orders where the engine keeps them apart).
  std::map<std::string, std::vector<const std::string*>, std::less<>> reached;
  std::vector<std::string> text_queries;  // the calls whose reads a query does not show (QL_TEXT_QUERY_CALL), lower case, each once
  std::vector<std::string> state_calls;   // the calls that change the server's state (QL_STATE_CALL), likewise
  // The tables a change of the schema or of rights names in any role (DROP, ALTER, RENAME,
  // CREATE INDEX, GRANT, REVOKE ...), as written, each once; kEveryTable where it names every
  // table of a schema or database (DROP SCHEMA, ON ALL TABLES IN SCHEMA, ON db.*).
  std::vector<std::string> changed_tables;
};

inline constexpr std::string_view kEveryTable = "*";

QueryReads query_reads(front::Front& input);

// Whether a call of the name is of the dialect's own routine: a bare name its vocabulary has, or
// one qualified by a schema of the server's catalog. Any other is made by a user, before the text
// where the text does not make it, and may read or do anything.
bool routine_of_the_dialect(const gsp::ObjectName& name, SqlDialect dialect);

// The accesses the rules judge: every column the text reads, sorted by bytes, repeats removed.
std::vector<ColumnAccess> rule_accesses(front::Front& input);
// The list with the columns each generated column of it is computed from.
std::vector<ColumnAccess> read_through_generated(const schema::SchemaDefinition& schema, std::vector<ColumnAccess> list);
// A list of accesses sorted by bytes, repeats (ignoring case) removed.
std::vector<ColumnAccess> sorted_accesses(std::vector<ColumnAccess> list);

// The calls whose reads a query does not show, in a reading, lower case, each once; and the
// statements that change what the names of the statements after them reach (USE, SET search_path),
// after which those reads cannot be told either.
// A USE of the schema's own database or a search_path of its default schema alone changes nothing.
std::vector<std::string> text_query_calls(const front::Statements& statements, gsp::Dialect d,
                                          const schema::SchemaDefinition* schema);
// The latter alone, added to `out`.
void note_name_scope_changes(const front::Statements& statements, gsp::Dialect d,
                             const schema::SchemaDefinition* schema, std::vector<std::string>& out);

}  // namespace quorlane::guardrails
