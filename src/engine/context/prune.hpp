// A schema cut down to the tables a query needs, each kept whole, with every table their
// foreign keys reach; written as YAML that loads back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.hpp"
#include "engine/schema/model.hpp"

namespace quorlane::context {

struct PruneResult {
  std::vector<std::string> relevant_tables;  // sorted by bytes
  std::uint64_t total_tables = 0;
  std::string pruned_schema_yaml;
  std::uint64_t tables_pruned = 0;
};

template <class W>
void describe(const PruneResult& r, W& w) {
  w.field("relevant_tables", r.relevant_tables);
  w.field("total_tables", r.total_tables);
  w.field("pruned_schema_yaml", r.pruned_schema_yaml);
  w.field("tables_pruned", r.tables_pruned);
}

// The tables the query names (ignoring case, else the closest name by Jaro-Winkler of at least
// 0.85), else those with a column the query names; then the tables referencing them that the
// query named in another letter case, and the tables the keys of all these reference,
// transitively. A key into a table the schema lacks is left out of the document. A text that
// does not parse fails with the SQL engine's error text.
base::Expected<PruneResult, std::string> prune_schema_to_query(std::string_view sql,
                                                               const schema::SchemaDefinition& schema);

}  // namespace quorlane::context
