// The planner's readers of schema text and SQL constants: table keys, type texts and literal
// texts, one per line, and the schema-only catalog built from a document of those keys.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "base/unicode.hpp"
#include "engine/planner/catalog/schema_only.hpp"
#include "engine/planner/types/literal.hpp"
#include "harness.hpp"

int quorlane::fuzz::run_catalog(const std::uint8_t* data, std::size_t size) {
  using namespace quorlane;
  using namespace quorlane::planner;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!fuzz::python_text(text)) return 0;
  std::vector<std::string> lines;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }

  schema::SchemaDefinition doc;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // Splitting keeps every character but the dots it splits at.
    const std::vector<std::string> parts = catalog::split_qualified_name(line);
    std::string joined;
    for (std::size_t p = 0; p < parts.size(); ++p) joined += (p ? "." : "") + parts[p];
    if (joined != line) fuzz::property_failed("split parts do not join back to the key: " + line);
    (void)catalog::normalize_name_part(line);
    // Only the catalog's own column types come out of a type text: arrays of them (T[], ARRAY<T>)
    // among them, so an array is judged by its innermost element.
    DataType t = catalog::map_column_type(line);
    while (t.family() == TypeFamily::List) t = t.list_item().data_type();
    switch (t.family()) {
      case TypeFamily::Null:
      case TypeFamily::Struct:
      case TypeFamily::Interval: fuzz::property_failed("a type text gave " + t.debug()); break;
      default: break;
    }
    if (t.is_unsigned_integer()) fuzz::property_failed("a type text gave " + t.debug());
    (void)number_literal(line);
    (void)number_literal(line, true);
    (void)interval_literal(line, i + 1 < lines.size() ? lines[i + 1] : "");
    (void)bytes_from_hex(line);
    (void)sql_type(line, i, static_cast<std::int64_t>(i) - 3);

    schema::TableDef table;
    for (std::size_t c = i; c < lines.size() && c < i + 3; ++c) table.columns.push_back({lines[c], line, true, {}, {}, {}, {}});
    doc.tables.emplace(line, std::move(table));
  }
  SessionState session;
  SchemaOnlyCatalog::from_schema(session, doc);
  for (const std::string& c : session.catalogs().catalog_names()) {
    const CatalogProviderPtr cat = session.catalogs().catalog(c);
    for (const std::string& s : cat->schema_names()) {
      const SchemaProviderPtr schema = cat->schema(s);
      for (const std::string& name : schema->table_names()) {
        const TableProviderPtr table = schema->table(name);
        if (!table || !session.table(TableReference::full(c, s, name)))
          fuzz::property_failed("a listed table is not found: " + c + "." + s + "." + name);
        std::set<std::string> lowered;
        for (const Field& f : table->schema()->fields)
          if (!lowered.insert(base::to_lower_full(f.name())).second)
            fuzz::property_failed("two columns alike after lower-casing: " + f.name());
        (void)table->scan({}, std::nullopt);
      }
    }
  }
  return 0;
}
