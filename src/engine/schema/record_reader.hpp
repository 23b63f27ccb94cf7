// The records of the schema document, read once for both syntaxes: a source supplies the
// value forms (text, numbers, lists, maps, records) and this reader knows the records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/expected.hpp"
#include "base/record_keys.hpp"
#include "engine/schema/model.hpp"

namespace quorlane::schema::detail {

using Step = base::Expected<std::size_t, std::string>;

using base::RecordKeys;

// Key tables in declaration order; the order decides which missing key is named first.
inline constexpr RecordKeys kSchemaKeys{
    "struct SchemaDefinition", "",
    {"version", "dialect", "database", "schema_name", "tables", "glossary"}, 6, 1U << 4};
// A key's position in the list is the field number the reader's switch receives: "columns" is at
// position 3, so 1U << 3 sets its bit and case 3 in table() reads it. Inserting or moving a key
// therefore means changing the count, the mask and the case labels together. The compiler does not
// catch a mismatch, because each switch sends unmatched numbers to its default.
inline constexpr RecordKeys kTableKeys{
    "struct TableDef", "",
    {"description", "database", "schema", "columns", "primary_key", "foreign_keys", "statistics",
     "clustering_keys", "quoted"},
    9, 1U << 3, 1};
inline constexpr RecordKeys kColumnKeys{
    "struct ColumnDef", "",
    {"name", "type", "nullable", "description", "tags", "synonyms", "statistics", "quoted", "auto_increment",
     "auto_increment_start", "auto_increment_increment"},
    11, 0b11,
    4};
// Both bits of the mask are set, and the value of "references" is itself a record, read with the
// key table below.
inline constexpr RecordKeys kForeignKeyKeys{"struct ForeignKeyDef", "", {"columns", "references"}, 2, 0b11};
inline constexpr RecordKeys kForeignKeyRefKeys{"struct ForeignKeyRef", "", {"table", "columns"}, 2, 0b11};
inline constexpr RecordKeys kTableStatsKeys{
    "struct TableStatistics", "",
    {"row_count", "avg_row_bytes", "partitioned", "partition_columns", "correlated_columns",
     "partition_count", "total_bytes", "historical_scan_median"},
    8, 0};
inline constexpr RecordKeys kColumnStatsKeys{
    "struct ColumnStatistics", "",
    {"n_distinct", "null_fraction", "min_value", "max_value", "most_common_values", "avg_bytes",
     "compression_ratio"},
    7, 0};
inline constexpr RecordKeys kMcvKeys{"struct McvEntry", "", {"value", "frequency"}, 2, 0b11};
// With this single key, glossary() can ignore the field number it is given.
inline constexpr RecordKeys kGlossaryKeys{"struct Glossary", "", {"terms"}, 1, 0};
inline constexpr RecordKeys kTermKeys{
    "struct GlossaryTerm", "", {"term", "definition", "column_ref", "synonyms", "description"}, 5, 0b11};
inline constexpr RecordKeys kColumnRefKeys{"struct ColumnReference", "", {"table", "column"}, 2, 0b11};

// Src offers: record(i, keys, on_field(field, value_index)), list(i, on_elem(index)),
// map(i, on_entry(key, value_index)), is_null(i), skip(i), text, boolean, u64, i64, u32, f64,
// dialect; every call takes the index of one node and returns the index after it.
template <typename Src>
class RecordReader {
 public:
  explicit RecordReader(Src& src) : s_(src) {}

  // Starts the descent: each nested reader gets the index of its value and returns the index after
  // it, or the error text, which is passed up unchanged. Fields are written to out as they are
  // read, so after an error out may hold part of the document.
  Step schema(std::size_t i, SchemaDefinition& out) {
    return s_.record(i, kSchemaKeys, [&](int f, std::size_t v) -> Step {
      switch (f) {
        case 0: return s_.text(v, out.version);
        case 1: return s_.dialect(v, out.dialect);
        case 2: return opt_text(v, out.database);
        case 3: return opt_text(v, out.schema_name);
        case 4:
          // A table is read into a local first and enters the map only when all of it was read, so
          // a failed table leaves no entry. If a name comes up twice, the later definition
          // replaces the earlier one whole; the two are not merged.
          return s_.map(v, [&](const std::string& key, std::size_t vi) -> Step {
            TableDef t;
            Step r = table(vi, t);
            if (r) out.tables.insert_or_assign(key, std::move(t));
            return r;
          });
        default: return opt(v, out.glossary, [&](std::size_t vi, Glossary& g) { return glossary(vi, g); });
      }
    });
  }

 private:
  Step table(std::size_t i, TableDef& out) {
    return s_.record(i, kTableKeys, [&](int f, std::size_t v) -> Step {
      switch (f) {
        case 0: return opt_text(v, out.description);
        case 1: return opt_text(v, out.database);
        case 2: return opt_text(v, out.schema);
        case 3:
          // The element is appended before it is read, so that column() fills it in place. The
          // reference from back() stays valid because nothing else is added to out.columns during
          // that read. If the read fails, the half-filled element stays in the vector, and
          // schema() drops it with the whole table.
          return s_.list(v, [&](std::size_t vi) -> Step {
            out.columns.emplace_back();
            return column(vi, out.columns.back());
          });
        case 4:
          // Null and an empty list differ here: null leaves the optional empty, meaning no primary
          // key, while an empty list leaves it holding an empty vector.
          return opt(v, out.primary_key, [&](std::size_t vi, std::vector<std::string>& l) { return texts(vi, l); });
        case 5:
          return s_.list(v, [&](std::size_t vi) -> Step {
            out.foreign_keys.emplace_back();
            return foreign_key(vi, out.foreign_keys.back());
          });
        case 6:
          return opt(v, out.statistics, [&](std::size_t vi, TableStatistics& st) { return table_stats(vi, st); });
        case 7: return texts(v, out.clustering_keys);
        // The document's "quoted" key sets keeps_quotes, which the export and the diff consult to
        // tell a name quoted against case folding from a bare word.
        default: return s_.boolean(v, out.keeps_quotes);
      }
    });
  }

  Step column(std::size_t i, ColumnDef& out) {
    return s_.record(i, kColumnKeys, [&](int f, std::size_t v) -> Step {
      switch (f) {
        case 0: return s_.text(v, out.name);
        // The type is stored as text without being parsed; column_type() checks it against the
        // schema dialect's grammar when DDL is written.
        case 1: return s_.text(v, out.type);
        case 2: return s_.boolean(v, out.nullable);
        case 3: return opt_text(v, out.description);
        case 4: return texts(v, out.tags);
        case 5: return texts(v, out.synonyms);
        case 6:
          return opt(v, out.statistics, [&](std::size_t vi, ColumnStatistics& st) { return column_stats(vi, st); });
        case 7: return s_.boolean(v, out.keeps_quotes);
        case 8: return s_.boolean(v, out.auto_increment);
        // An absent start stays distinct from a written 1: the export adds start words only for a
        // value that is present and otherwise counts from 1. The value is signed since sequences
        // may start below zero: a start of -5 counting up gives START WITH -5 MINVALUE -5.
        case 9: return opt(v, out.auto_increment_start, [&](std::size_t vi, std::int64_t& x) { return s_.i64(vi, x); });
        default:
          return opt(v, out.auto_increment_increment, [&](std::size_t vi, std::int64_t& x) { return s_.i64(vi, x); });
      }
    });
  }

  Step foreign_key(std::size_t i, ForeignKeyDef& out) {
    return s_.record(i, kForeignKeyKeys, [&](int f, std::size_t v) -> Step {
      if (f == 0) return texts(v, out.columns);
      // The nested record is read straight into out.references. An empty "columns" list there
      // stands for the referenced table's primary key, which the export fills in when the schema
      // knows it.
      return s_.record(v, kForeignKeyRefKeys, [&](int g, std::size_t w) -> Step {
        return g == 0 ? s_.text(w, out.references.table) : texts(w, out.references.columns);
      });
    });
  }

  Step table_stats(std::size_t i, TableStatistics& out) {
    return s_.record(i, kTableStatsKeys, [&](int f, std::size_t v) -> Step {
      // Captures v by reference, so it reads the value of the field being handled and must be
      // called within this callback.
      auto u64 = [&](std::optional<std::uint64_t>& o) {
        return opt(v, o, [&](std::size_t vi, std::uint64_t& x) { return s_.u64(vi, x); });
      };
      switch (f) {
        case 0: return u64(out.row_count);
        case 1: return opt(v, out.avg_row_bytes, [&](std::size_t vi, std::uint32_t& x) { return s_.u32(vi, x); });
        case 2: return s_.boolean(v, out.partitioned);
        case 3: return texts(v, out.partition_columns);
        case 4:
          // A list of lists: each outer element appends one group of column names, and texts()
          // fills that group.
          return s_.list(v, [&](std::size_t vi) -> Step {
            out.correlated_columns.emplace_back();
            return texts(vi, out.correlated_columns.back());
          });
        case 5: return u64(out.partition_count);
        case 6: return u64(out.total_bytes);
        default: return u64(out.historical_scan_median);
      }
    });
  }

  Step column_stats(std::size_t i, ColumnStatistics& out) {
    return s_.record(i, kColumnStatsKeys, [&](int f, std::size_t v) -> Step {
      auto f64 = [&](std::optional<double>& o) {
        return opt(v, o, [&](std::size_t vi, double& x) { return s_.f64(vi, x); });
      };
      switch (f) {
        case 0: return f64(out.n_distinct);
        case 1: return f64(out.null_fraction);
        case 2: return opt_text(v, out.min_value);
        case 3: return opt_text(v, out.max_value);
        case 4:
          return s_.list(v, [&](std::size_t vi) -> Step {
            out.most_common_values.emplace_back();
            // The reference is taken anew for each entry, since the next emplace_back may move the
            // vector's storage. It holds during the inner record because that only fills this one
            // entry.
            McvEntry& m = out.most_common_values.back();
            return s_.record(vi, kMcvKeys, [&](int g, std::size_t w) -> Step {
              return g == 0 ? s_.text(w, m.value) : s_.f64(w, m.frequency);
            });
          });
        case 5: return opt(v, out.avg_bytes, [&](std::size_t vi, std::uint64_t& x) { return s_.u64(vi, x); });
        default: return f64(out.compression_ratio);
      }
    });
  }

  Step glossary(std::size_t i, Glossary& out) {
    // If a second key is added to kGlossaryKeys, this callback must start to tell fields apart, or
    // the new key's value would be read as terms.
    return s_.record(i, kGlossaryKeys, [&](int, std::size_t v) -> Step {
      return s_.map(v, [&](const std::string& key, std::size_t vi) -> Step {
        GlossaryTerm t;
        Step r = term(vi, t);
        if (r) out.terms.insert_or_assign(key, std::move(t));
        return r;
      });
    });
  }

  Step term(std::size_t i, GlossaryTerm& out) {
    return s_.record(i, kTermKeys, [&](int f, std::size_t v) -> Step {
      switch (f) {
        case 0: return s_.text(v, out.term);
        case 1: return s_.text(v, out.definition);
        case 2:
          // The two names are gathered in a temporary that opt() supplies, so column_ref is set
          // only when the whole reference was read.
          return opt(v, out.column_ref, [&](std::size_t vi, ColumnReference& c) {
            return s_.record(vi, kColumnRefKeys, [&](int g, std::size_t w) -> Step {
              return s_.text(w, g == 0 ? c.table : c.column);
            });
          });
        case 3: return texts(v, out.synonyms);
        default: return opt_text(v, out.description);
      }
    });
  }

  // Appends to what out already holds and does not clear it, so callers pass a fresh vector when
  // they want only this list's items.
  Step texts(std::size_t i, std::vector<std::string>& out) {
    return s_.list(i, [&](std::size_t vi) -> Step {
      out.emplace_back();
      return s_.text(vi, out.back());
    });
  }

  Step opt_text(std::size_t i, std::optional<std::string>& out) {
    return opt(i, out, [&](std::size_t vi, std::string& t) { return s_.text(vi, t); });
  }

  // Reads a value that may be null. Null clears out and still has to step over the node, so that
  // the caller gets the index after it. Any other value goes into a local and is moved to out only
  // on success, so an error leaves out as it was. The callable must return a Step, as its result
  // is handed back directly.
  template <typename T, typename F>
  Step opt(std::size_t i, std::optional<T>& out, F read) {
    if (s_.is_null(i)) {
      out.reset();
      return s_.skip(i);
    }
    T value{};
    Step r = read(i, value);
    if (r) out = std::move(value);
    return r;
  }

  // Held by reference, so the source must outlive the reader.
  Src& s_;
};

std::string unknown_dialect_message(std::string_view name);

}  // namespace quorlane::schema::detail
