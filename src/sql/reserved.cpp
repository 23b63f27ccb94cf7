/*
 * Builds one set of reserved words per dialect family on first use and answers lookups against it.
 * A set starts empty or as a copy of a broader family's finished set, then adds its own words and,
 * for some, drops others. The sets are function-local statics, so initialization is thread-safe
 * and the returned pointers stay valid until program exit. A lookup goes from the dialect through
 * one switch to a set, then to a case-folding search.
 */
#include "sql/reserved.hpp"

namespace vernatic {

namespace {

#include "sql/reserved_words.inc"

template <std::size_t N>
void insert_all(ReservedWordSet& set, const std::string_view (&words)[N]) {
  // The lists must be lower case: lookup folds only the name asked about, so a stored capital
  // would never match. The ninth distinct word makes 18 > 16 slots and grows the table to 32,
  // keeping it at most half full so that probing ends.
  for (auto w : words) set.add(w);
}
template <std::size_t N>
void remove_all(ReservedWordSet& set, const std::string_view (&words)[N]) {
  // A word that is not in the set is skipped; each one found rebuilds the whole slot table.
  for (auto w : words) set.remove(w);
}

const ReservedWordSet& base_set() {
  static const ReservedWordSet s = [] {
    ReservedWordSet r;
    insert_all(r, kBaseWords);
    return r;
  }();
  return s;
}

const ReservedWordSet& postgres_set() {
  static const ReservedWordSet s = [] {
    ReservedWordSet r = base_set();
    insert_all(r, kPostgreSQLWords);
    // Removal comes last, so a word in both lists ends up unreserved. Only this copy changes, not
    // the base set.
    remove_all(r, kPostgreSQLRemoved);
    return r;
  }();
  return s;
}

const ReservedWordSet& duckdb_set() {
  static const ReservedWordSet s = [] {
    // Starts after PostgreSQL's removals, so a word dropped there stays out unless kDuckDBWords
    // adds it again.
    ReservedWordSet r = postgres_set();
    insert_all(r, kDuckDBWords);
    remove_all(r, kDuckDBRemoved);
    return r;
  }();
  return s;
}

const ReservedWordSet& mysql_set() {
  static const ReservedWordSet s = [] {
    ReservedWordSet r = base_set();
    insert_all(r, kMySQLWords);
    return r;
  }();
  return s;
}

const ReservedWordSet& singlestore_set() {
  static const ReservedWordSet s = [] {
    ReservedWordSet r = mysql_set();
    insert_all(r, kSingleStoreWords);
    remove_all(r, kSingleStoreRemoved);
    return r;
  }();
  return s;
}

const ReservedWordSet& doris_set() {
  static const ReservedWordSet s = [] {
    ReservedWordSet r = mysql_set();
    insert_all(r, kDorisWords);
    return r;
  }();
  return s;
}

const ReservedWordSet& trino_set() {
  static const ReservedWordSet s = [] {
    ReservedWordSet r = base_set();
    insert_all(r, kTrinoWords);
    remove_all(r, kTrinoRemoved);
    return r;
  }();
  return s;
}

const ReservedWordSet& bigquery_set() {
  static const ReservedWordSet s = [] {
    ReservedWordSet r = base_set();
    insert_all(r, kBigQueryWords);
    remove_all(r, kBigQueryRemoved);
    return r;
  }();
  return s;
}

// One instance, and so one set, per word list.
template <const auto& Words>
const ReservedWordSet& own_set() {
  static const ReservedWordSet s = [] {
    // Starts empty: these dialects inherit nothing from the base words.
    ReservedWordSet r;
    insert_all(r, Words);
    return r;
  }();
  return s;
}

}  // namespace

const ReservedWordSet* reserved_words(std::optional<DialectType> dialect) {
  if (!dialect) return nullptr;
  using D = DialectType;
  switch (*dialect) {
    case D::Druid:
    case D::Tableau:
    case D::Dune:
    case D::Drill:
    case D::Dremio:
    case D::Exasol:
    case D::DataFusion:
      return &base_set();
    case D::PostgreSQL:
    case D::Materialize:
    case D::RisingWave:
    case D::CockroachDB:
      return &postgres_set();
    case D::DuckDB:
      return &duckdb_set();
    case D::MySQL:
    case D::TiDB:
      return &mysql_set();
    case D::SingleStore:
      return &singlestore_set();
    case D::Doris:
      return &doris_set();
    case D::Trino:
    case D::Presto:
    case D::Athena:
      return &trino_set();
    case D::BigQuery:
      return &bigquery_set();
    case D::SQLite:
      return &own_set<kSQLiteWords>();
    case D::StarRocks:
      return &own_set<kStarRocksWords>();
    case D::Redshift:
      return &own_set<kRedshiftWords>();
    case D::TSQL:
    case D::Fabric:
      return &own_set<kTSQLWords>();
    default:
      return nullptr;
  }
}

bool is_reserved_word(std::optional<DialectType> dialect, std::string_view name) {
  // Lengths from 31 up share one bit in the set's length filter, so it cannot tell 40 bytes from
  // 129; this test can.
  if (name.size() > 128) return false;
  const ReservedWordSet* set = reserved_words(dialect);
  return set != nullptr && set->contains_folded(name);
}

bool opens_statement(std::string_view name) {
  static const ReservedWordSet s = [] {
    ReservedWordSet r;
    insert_all(r, kStatementWords);
    return r;
  }();
  return s.contains_folded(name);
}

}  // namespace vernatic
