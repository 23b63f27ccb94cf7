/*
 * Renders a schema as text and shrinks it until it fits a token budget. optimize_context and
 * optimize_for_query both end in descend, which calls render_level once per level from
 * options.level downwards and measures each text with estimate_tokens. optimize_for_query may
 * first build the set of tables that full_relevant shows in full, while render_schema_context
 * renders one level and measures nothing. Names are matched through lower-cased copies, but the
 * set holds the schema's own spelling, so later lookups in the table map are exact.
 */
#include "engine/context/context.hpp"

#include <unordered_set>

#include "base/unicode.hpp"
#include "engine/context/fingerprint.hpp"
#include "engine/sqlbridge/extract.hpp"

namespace quorlane::context {

namespace {

using schema::SchemaDefinition;
using schema::TableDef;

void append_joined(std::string& out, const std::vector<std::string>& items) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += items[i];
  }
}

void append_column_names(std::string& out, const TableDef& table) {
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    if (i) out += ", ";
    out += table.columns[i].name;
  }
}

// The table's name is written once for all the columns: a key of orders over {a, b} into {x, y} of
// t reads "orders.a, b -> t.x, y".
void append_key(std::string& out, std::string_view table, const schema::ForeignKeyDef& fk) {
  out += table;
  out += '.';
  append_joined(out, fk.columns);
  out += " -> ";
  out += fk.references.table;
  out += '.';
  append_joined(out, fk.references.columns);
  out += '\n';
}

bool with_description(const ContextOptions& options, const std::optional<std::string>& description) {
  return options.include_descriptions && description.has_value();
}

// "name:" and the table's description.
void append_table_head(std::string& out, std::string_view name, const TableDef& table, const ContextOptions& options) {
  out += name;
  out += ':';
  if (with_description(options, table.description)) out += "  # " + *table.description;
  out += '\n';
}

// Gives names only: column types, the primary key and tags are left to render_table_full.
void render_column_names(std::string& out, std::string_view name, const TableDef& table,
                         const ContextOptions& options) {
  append_table_head(out, name, table, options);
  out += "  columns: [";
  append_column_names(out, table);
  out += "]\n";
  if (!options.include_foreign_keys) return;
  for (const auto& fk : table.foreign_keys) {
    out += "  fk: ";
    append_key(out, name, fk);
  }
}

// A table is in full detail at full_relevant when the query's set holds it, or a focus table
// names it in any letter case.
bool in_full_detail(std::string_view name, const RelevantSet* relevant,
                    const std::unordered_set<std::string>& lowered_focus) {
  if (relevant && !relevant->empty() && relevant->count(std::string(name))) return true;
  return !lowered_focus.empty() && lowered_focus.count(base::to_lower_full(name));
}

std::unordered_set<std::string> lowered(const std::vector<std::string>& names) {
  std::unordered_set<std::string> out;
  for (const auto& n : names) out.insert(base::to_lower_full(n));
  return out;
}

// Searches for the name as a substring, so `order` also counts where only `orders` is written. The
// levels above the fingerprint list every table; the fingerprint text counts one only if its name
// happens to occur there.
std::uint64_t count_tables_named(const SchemaDefinition& schema, std::string_view text) {
  std::uint64_t n = 0;
  for (const auto& [name, table] : schema.tables)
    if (text.find(name) != std::string_view::npos) ++n;
  return n;
}

std::string render_level(const SchemaDefinition& schema, ContextLevel level, const ContextOptions& options,
                         const RelevantSet* relevant, const std::string* fingerprint);

ContextResult descend(const SchemaDefinition& schema, const ContextOptions& options, const RelevantSet* relevant) {
  ContextResult out;
  // Needed before the loop, which hands render_level a pointer to it, and part of the result
  // whatever level is reached.
  out.fingerprint = compute_fingerprint(schema);
  out.tables_total = schema.tables.size();
  ContextLevel level = options.level;
  for (;;) {
    out.compressed_schema = render_level(schema, level, options, relevant, &out.fingerprint);
    out.estimated_tokens = estimate_tokens(out.compressed_schema);
    // The smallest level is accepted even over budget, which also keeps the step below from going
    // under it. With max_tokens 2000, a text of 8000 bytes fits, while one of 8001 counts as 2001
    // and does not.
    if (level == ContextLevel::Fingerprint || out.estimated_tokens <= options.max_tokens) break;
    // Needs levels.def to list the levels by rising detail, with no gaps in their values.
    level = static_cast<ContextLevel>(static_cast<std::uint8_t>(level) - 1);
  }
  out.level_used = level;
  out.tables_included = count_tables_named(schema, out.compressed_schema);
  const std::string yaml = schema::to_yaml_string(schema);
  // A text of 500 tokens against 2000 for the YAML gives 0.25, so smaller is tighter. An empty
  // YAML text would estimate to 0 tokens and divide by zero.
  out.compression_ratio = yaml.empty() ? 1.0
                                       : static_cast<double>(out.estimated_tokens) /
                                             static_cast<double>(estimate_tokens(yaml));
  return out;
}

// Every schema table whose lower-cased name is one of `names` lower-cased.
void add_matching(const SchemaDefinition& schema, const std::unordered_set<std::string>& names, RelevantSet& out) {
  if (names.empty()) return;
  for (const auto& [name, table] : schema.tables)
    if (names.count(base::to_lower_full(name))) out.insert(name);
}

}  // namespace

// The cases come from the same list as the enum, so a level added there gets its name here; the
// empty text is for a value that is no enumerator.
std::string_view context_level_name(ContextLevel level) {
  switch (level) {
#define QL_CONTEXT_LEVEL(enumerator, name) \
  case ContextLevel::enumerator:           \
    return name;
#include "engine/context/levels.def"
#undef QL_CONTEXT_LEVEL
  }
  return "";
}

// Adding 3 rounds the division up: 0 bytes give 0, 1 to 4 give 1, 5 give 2.
std::uint64_t estimate_tokens(std::string_view text) { return (text.size() + 3) / 4; }

// A nullable TEXT column `note` reads "  - note: TEXT?"; a column without the mark is not
// nullable.
void render_table_full(std::string& out, std::string_view name, const TableDef& table, const ContextOptions& options) {
  append_table_head(out, name, table, options);
  if (table.primary_key) {
    out += "  primary_key: [";
    append_joined(out, *table.primary_key);
    out += "]\n";
  }
  for (const auto& c : table.columns) {
    out += "  - " + c.name + ": " + c.type;
    if (c.nullable) out += '?';
    if (options.include_tags && !c.tags.empty()) {
      out += " [";
      append_joined(out, c.tags);
      out += ']';
    }
    if (with_description(options, c.description)) out += "  # " + *c.description;
    out += '\n';
  }
  if (options.include_foreign_keys && !table.foreign_keys.empty()) {
    out += "  foreign_keys:\n";
    for (const auto& fk : table.foreign_keys) {
      out += "    ";
      append_key(out, name, fk);
    }
  }
}

namespace {

// The descent has the fingerprint already: it is the costliest part of the smallest level.
std::string render_level(const SchemaDefinition& schema, ContextLevel level, const ContextOptions& options,
                         const RelevantSet* relevant, const std::string* fingerprint) {
  const std::string count = std::to_string(schema.tables.size());
  if (level == ContextLevel::Fingerprint)
    return "schema_fingerprint: " + (fingerprint ? *fingerprint : compute_fingerprint(schema)) + "\ntables: " + count +
           "\n";
  std::string out = "# Schema (" + count + " tables)\n";
  const auto focus = level == ContextLevel::FullRelevant ? lowered(options.focus_tables)
                                                         : std::unordered_set<std::string>{};
  // The table map iterates in byte order of the names, the order the text lists them in.
  for (const auto& [name, table] : schema.tables) {
    switch (level) {
      case ContextLevel::TableList:
        out += "- " + name + " (" + std::to_string(table.columns.size()) + " cols)";
        if (with_description(options, table.description)) out += " - " + *table.description;
        out += '\n';
        break;
      case ContextLevel::ColumnNames: render_column_names(out, name, table, options); break;
      case ContextLevel::FullRelevant:
        if (in_full_detail(name, relevant, focus)) {
          render_table_full(out, name, table, options);
        } else {
          // The remaining tables shrink to one line such as "orders: [id, total]", without keys or
          // descriptions.
          out += name + ": [";
          append_column_names(out, table);
          out += "]\n";
        }
        break;
      case ContextLevel::Full: render_table_full(out, name, table, options); break;
      // Already returned above; the case keeps the switch complete.
      case ContextLevel::Fingerprint: break;
    }
  }
  return out;
}

}  // namespace

// The null fingerprint makes render_level compute one if the level asks for it. options.level and
// max_tokens play no part here.
std::string render_schema_context(const SchemaDefinition& schema, ContextLevel level, const ContextOptions& options,
                                  const RelevantSet* relevant) {
  return render_level(schema, level, options, relevant, nullptr);
}

ContextResult optimize_context(const SchemaDefinition& schema, const ContextOptions& options) {
  return descend(schema, options, nullptr);
}

ContextResult optimize_for_query(std::string_view sql, const SchemaDefinition& schema, const ContextOptions& options) {
  // Only full_relevant reads the set: below it the query changes nothing, so it is not read.
  if (options.level < ContextLevel::FullRelevant) return descend(schema, options, nullptr);
  RelevantSet relevant;
  // A name the schema lacks adds nothing, and when the text does not parse the focus tables alone
  // fill the set.
  if (auto referenced = sqlbridge::tables_on_thread(sql, schema.dialect)) add_matching(schema, lowered(*referenced), relevant);
  add_matching(schema, lowered(options.focus_tables), relevant);
  // One step only: a table reached through a key does not bring its own references.
  const RelevantSet direct = relevant;
  // Walks the copy because a loop over the std::set being filled would also reach names inserted
  // ahead of it. With keys orders -> customers -> regions, a query on orders brings in customers
  // but not regions. `at` finds each name, as add_matching took them from the map.
  for (const auto& name : direct)
    for (const auto& fk : schema.tables.at(name).foreign_keys)
      if (schema.tables.count(fk.references.table)) relevant.insert(fk.references.table);
  return descend(schema, options, &relevant);
}

}  // namespace quorlane::context
