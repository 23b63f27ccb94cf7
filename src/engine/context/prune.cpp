#include "engine/context/prune.hpp"

#include <set>
#include <unordered_set>
#include <vector>

#include "base/unicode.hpp"
#include "engine/front/names.hpp"
#include "engine/schema/unicode.hpp"
#include "engine/sqlbridge/extract.hpp"

namespace quorlane::context {

namespace {

using schema::SchemaDefinition;

constexpr double kMinSimilarity = 0.85;

// The candidate the referenced name means: the table spelled exactly so, else the first with
// the same lower-cased name, else the most similar one that is similar enough (the first met
// wins a tie); null when none is. The exact spelling comes first so that a query naming
// `customers` keeps that table even when the schema also has `Customers`.
const std::string* match_table(const SchemaDefinition& schema,
                               const std::vector<std::pair<std::string, const std::string*>>& candidates,
                               const std::string& written, const std::string& lowered) {
  if (auto exact = schema.tables.find(written); exact != schema.tables.end()) return &exact->first;
  for (const auto& [lower, name] : candidates)
    if (lower == lowered) return name;
  const std::string* best = nullptr;
  double best_score = 0.0;
  for (const auto& [lower, name] : candidates) {
    const double score = schema::jaro_winkler(lowered, lower);
    if (score >= kMinSimilarity && (!best || score > best_score)) {
      best = name;
      best_score = score;
    }
  }
  return best;
}

// `kept` with every table its tables' foreign keys reference, transitively, so that the pruned
// document names no table it leaves out.
std::set<std::string> follow_keys(const SchemaDefinition& schema, std::set<std::string> kept) {
  std::vector<std::string> pending(kept.begin(), kept.end());
  while (!pending.empty()) {
    const std::string name = std::move(pending.back());
    pending.pop_back();
    for (const auto& fk : schema.tables.at(name).foreign_keys)
      if (schema.tables.count(fk.references.table) && kept.insert(fk.references.table).second)
        pending.push_back(fk.references.table);
  }
  return kept;
}

}  // namespace

base::Expected<PruneResult, std::string> prune_schema_to_query(std::string_view sql, const SchemaDefinition& schema) {
  // One reading gives both the tables and the columns the query names.
  auto facts = sqlbridge::metadata_on_thread(sql, schema.dialect);
  if (!facts) return base::unexpected(std::move(facts.error()));
  const std::vector<std::string>& columns = facts->columns;

  std::vector<std::pair<std::string, const std::string*>> candidates;
  candidates.reserve(schema.tables.size());
  for (const auto& [name, table] : schema.tables) candidates.emplace_back(base::to_lower_full(name), &name);

  std::set<std::string> kept;
  std::unordered_set<std::string> referenced;
  for (const std::string& path : facts->table_paths) {
    // A qualified name is its table as the catalogue resolves it, so that two schemas' tables of
    // one name are both kept; else its last part is matched as a bare name is.
    const std::string t = front::name_parts(path).back().value;
    std::string lower = base::to_lower_full(t);
    const std::string* name = nullptr;
    if (const auto it = schema.tables.find(path); it != schema.tables.end()) name = &it->first;
    else if (const auto found = path == t ? std::nullopt : front::find_named_table(schema, path)) name = found->key;
    if (!name) name = match_table(schema, candidates, t, lower);
    if (name) kept.insert(*name);
    referenced.insert(std::move(lower));
  }

  if (kept.empty()) {
    std::unordered_set<std::string> wanted;
    for (const auto& c : columns) wanted.insert(base::to_lower_full(c));
    for (const auto& [name, table] : schema.tables)
      for (const auto& c : table.columns)
        if (wanted.count(base::to_lower_full(c.name))) {
          kept.insert(name);
          break;
        }
  }

  const std::set<std::string> linked = follow_keys(schema, std::move(kept));
  kept = linked;
  // Incoming keys, only from tables the query itself named.
  for (const auto& [name, table] : schema.tables) {
    if (!referenced.count(base::to_lower_full(name))) continue;
    for (const auto& fk : table.foreign_keys)
      if (linked.count(fk.references.table)) {
        kept.insert(name);
        break;
      }
  }
  // A table brought in by an incoming key brings the tables its own keys reference.
  kept = follow_keys(schema, std::move(kept));

  SchemaDefinition pruned{.version = schema.version,
                          .dialect = schema.dialect,
                          .database = schema.database,
                          .schema_name = schema.schema_name,
                          .tables = {},
                          .glossary = schema.glossary};
  for (const auto& name : kept) {
    schema::TableDef& table = pruned.tables.emplace(name, schema.tables.at(name)).first->second;
    // A key into a table the schema itself lacks could not be followed, and the document check
    // refuses it.
    std::erase_if(table.foreign_keys, [&](const schema::ForeignKeyDef& fk) { return !kept.count(fk.references.table); });
  }

  PruneResult out;
  out.relevant_tables.assign(kept.begin(), kept.end());
  out.total_tables = schema.tables.size();
  out.tables_pruned = out.total_tables > kept.size() ? out.total_tables - kept.size() : 0;
  // The YAML writer cannot fail on a document, so there is no writing error to pass on.
  out.pruned_schema_yaml = schema::to_yaml_string(pruned);
  return out;
}

}  // namespace quorlane::context
