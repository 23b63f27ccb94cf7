// The custom type names as rows: the names a row matches, the spelling it gives, and the dialects
// that take it. The first row that matches a dialect and a name decides.
#include "sql/dialects/generator_custom_types.hpp"

#include <initializer_list>
#include <vector>

#include "sql/dialects/generator_config.hpp"

namespace vernatic {

namespace {

using D = DialectType;
using S = CustomTypeSpelling;
using A = CustomTypeSpelling::Action;

// A set of dialects, with one more bit for no dialect (the generic dialect is written as no
// dialect, so it never appears on its own).
struct DialectMask {
  std::uint64_t bits = 0;
  static constexpr unsigned kNone = kDialectCount;

  DialectMask(std::initializer_list<DialectType> ds) {
    for (DialectType d : ds) bits |= std::uint64_t{1} << static_cast<unsigned>(d);
  }
  static DialectMask no_dialect() {
    DialectMask m({});
    m.bits = std::uint64_t{1} << kNone;
    return m;
  }
  // Every dialect and no dialect: a row for the dialects the rows above it leave.
  static DialectMask others() {
    DialectMask m({});
    m.bits = ~std::uint64_t{0};
    return m;
  }
  bool contains(std::optional<DialectType> d) const {
    const unsigned bit = d && *d != D::Generic ? static_cast<unsigned>(*d) : kNone;
    return ((bits >> bit) & 1u) != 0;
  }
};

// Whether a row compares the whole name (a name with a suffix never matches) or its base.
enum class Match : std::uint8_t { Whole, Base };

struct Row {
  Match match;
  std::vector<std::string_view> names;
  S spelling;
  DialectMask dialects;
};

S written() { return S{A::AsWritten}; }
S kw(std::string_view name) { return S{A::Replace, name}; }
S kw_sized(std::string_view name) { return S{A::ReplaceSized, name}; }
S kw_or_sized(std::string_view bare, std::string_view sized) { return S{A::ReplaceSized, bare, sized}; }
S base() { return S{A::BaseAsKeyword}; }
S spelled(std::string_view name) { return S{A::SpellingSized, name}; }
S inner() { return S{A::Inner}; }
S refused() { return S{A::Refuse}; }

// Names a dialect maps before the common table, or instead of it.
const std::vector<Row>& dialect_rows() {
  static const std::vector<Row> rows = {
      // MySQL's TIMESTAMP ends in 2038 and is no cast target: a moment is a DATETIME, to the microsecond.
      {Match::Whole, {"TIMESTAMPTZ", "TIMESTAMPLTZ"}, kw("DATETIME(6)"), {D::MySQL}},
      // Snowflake's zoneless timestamp is the plain one elsewhere.
      {Match::Whole, {"TIMESTAMPNTZ"}, kw("TIMESTAMP"), {D::PostgreSQL, D::DuckDB}},
      // MySQL's bare DATETIME would drop the fraction of a second the source's type keeps.
      {Match::Whole, {"TIMESTAMPNTZ"}, kw("DATETIME(6)"), {D::MySQL}},
      {Match::Whole, {"TIMESTAMPNTZ"}, kw("TIMESTAMP_NTZ"), {D::Spark, D::Databricks}},
      // With digits named, Snowflake's timestamps are the plain and the zoned one of those digits:
      // under their own names these targets refuse them, or SQLite reads '2024-01-05' as 2024.
      {Match::Base, {"TIMESTAMPNTZ"}, kw_sized("TIMESTAMP"), {D::PostgreSQL, D::MySQL, D::SQLite, D::DuckDB}},
      {Match::Base, {"TIMESTAMPLTZ"}, kw_sized("TIMESTAMPTZ"), {D::PostgreSQL, D::DuckDB}},
      {Match::Base, {"TIMESTAMPLTZ"}, refused(), {D::SQLite}},
      {Match::Base, {"TIMESTAMPLTZ"}, kw_sized("TIMESTAMP"), {D::MySQL}},
      // An INTEGER key column is the one SQLite numbers by itself.
      {Match::Whole, {"SERIAL", "BIGSERIAL", "SMALLSERIAL"}, kw("INTEGER"), {D::SQLite}},
      // MySQL's SERIAL is an unsigned 64-bit integer, numbered and unique, so a key of its own: it
      // holds every serial's numbers, where AUTO_INCREMENT would need the column to be a key.
      {Match::Whole, {"SERIAL", "BIGSERIAL", "SMALLSERIAL"}, kw("SERIAL"), {D::MySQL, D::TiDB, D::SingleStore}},
      {Match::Whole, {"VARIANT"}, kw("SQL_VARIANT"), {D::TSQL}},

      // Types of other engines' meaning that these targets' CAST and columns lack. Each is
      // spelled by the target's type of the same meaning where it has one, else refused by
      // name: PostgreSQL, MariaDB and DuckDB reject an unknown type name, and SQLite would read
      // one by its affinity rules (VARIANT, XML and IPV4 as NUMERIC, so 'abc' became 0).
      // A value of any type: only DuckDB has one.
      {Match::Whole, {"VARIANT", "SQL_VARIANT"}, kw("VARIANT"), {D::DuckDB}},
      {Match::Whole, {"VARIANT", "SQL_VARIANT"}, refused(), {D::PostgreSQL, D::MySQL, D::SQLite}},
      // Semi-structured documents and sketches whose values none of these targets hold.
      {Match::Whole, {"OBJECT", "ARRAY", "SUPER", "HLLSKETCH", "HIERARCHYID"}, refused(),
       {D::PostgreSQL, D::MySQL, D::SQLite, D::DuckDB}},
      {Match::Whole, {"XML"}, refused(), {D::MySQL, D::SQLite, D::DuckDB}},
      // An address is PostgreSQL's INET, which reads and prints it the same way.
      {Match::Base, {"IPV4", "IPV6"}, kw("INET"), {D::PostgreSQL}},
      {Match::Base, {"IPV4", "IPV6"}, refused(), {D::MySQL, D::SQLite, D::DuckDB}},
      // ClickHouse's wrappers: the values are the wrapped type's.
      {Match::Base, {"LOWCARDINALITY", "NULLABLE"}, inner(), {D::PostgreSQL, D::MySQL, D::SQLite, D::DuckDB}},
      // ClickHouse's sized numbers as the target's numbers of the same range; an unsigned one
      // takes the next wider signed type, which holds every value of it.
      {Match::Whole, {"INT16"}, kw("SMALLINT"), {D::PostgreSQL, D::MySQL, D::SQLite}},
      {Match::Whole, {"INT32", "UINT16"}, kw("INT"), {D::PostgreSQL, D::MySQL, D::SQLite}},
      {Match::Whole, {"UINT8"}, kw("SMALLINT"), {D::PostgreSQL, D::MySQL, D::SQLite}},
      {Match::Whole, {"UINT32"}, kw("BIGINT"), {D::PostgreSQL, D::MySQL, D::SQLite}},
      {Match::Whole, {"UINT64"}, kw("DECIMAL(20, 0)"), {D::PostgreSQL, D::MySQL}},
      // SQLite's integers stop at the signed 64-bit range and its decimals are doubles.
      {Match::Whole, {"UINT64"}, refused(), {D::SQLite}},
      // DuckDB's unsigned numbers so too.
      {Match::Whole, {"UTINYINT"}, kw("SMALLINT"), {D::PostgreSQL, D::MySQL, D::SQLite}},
      {Match::Whole, {"USMALLINT"}, kw("INT"), {D::PostgreSQL, D::MySQL, D::SQLite}},
      {Match::Whole, {"UINTEGER"}, kw("BIGINT"), {D::PostgreSQL, D::MySQL, D::SQLite}},
      {Match::Whole, {"UBIGINT"}, kw("DECIMAL(20, 0)"), {D::PostgreSQL, D::MySQL}},
      {Match::Whole, {"UBIGINT"}, refused(), {D::SQLite}},
      {Match::Whole, {"FLOAT32"}, kw("REAL"), {D::PostgreSQL, D::SQLite, D::DuckDB}},
      {Match::Whole, {"FLOAT32"}, kw("FLOAT"), {D::MySQL}},
      // A 128-bit integer has at most 39 digits, which an exact decimal holds; a 256-bit one 77 or
      // 78, past MySQL's 65.
      {Match::Whole, {"INT128", "UINT128", "HUGEINT", "UHUGEINT"}, kw("DECIMAL(39, 0)"), {D::PostgreSQL, D::MySQL}},
      {Match::Whole, {"INT256"}, kw("DECIMAL(77, 0)"), {D::PostgreSQL}},
      {Match::Whole, {"UINT256"}, kw("DECIMAL(78, 0)"), {D::PostgreSQL}},
      {Match::Whole, {"INT128", "INT256", "UINT128", "UINT256", "HUGEINT", "UHUGEINT"}, refused(),
       {D::PostgreSQL, D::MySQL, D::SQLite}},
      {Match::Whole, {"INT256", "UINT256"}, refused(), {D::DuckDB}},
      // DuckDB's integer of any size is an exact number of any size in PostgreSQL.
      {Match::Whole, {"VARINT"}, kw("NUMERIC"), {D::PostgreSQL}},
      {Match::Whole, {"VARINT"}, refused(), {D::MySQL, D::SQLite}},
      // Another engine's one-byte integer, where the target has no such name.
      {Match::Whole, {"INT1"}, kw("SMALLINT"), {D::PostgreSQL}},
      // DuckDB's timestamps of whole seconds and milliseconds; nanoseconds no other target keeps.
      {Match::Whole, {"TIMESTAMP_S"}, kw("TIMESTAMP(0)"), {D::PostgreSQL}},
      {Match::Whole, {"TIMESTAMP_MS"}, kw("TIMESTAMP(3)"), {D::PostgreSQL}},
      {Match::Whole, {"TIMESTAMP_S"}, kw("DATETIME"), {D::MySQL}},
      {Match::Whole, {"TIMESTAMP_MS"}, kw("DATETIME(3)"), {D::MySQL}},
      {Match::Whole, {"TIMESTAMP_NS"}, refused(), {D::PostgreSQL, D::MySQL}},
      {Match::Whole, {"TIME_NS"}, refused(), {D::PostgreSQL, D::MySQL, D::SQLite}},
      // Names that mean one type in one engine and another elsewhere (DuckDB's LONG is a BIGINT,
      // MySQL's a MEDIUMTEXT; MySQL's FIXED is a DECIMAL), and PostgreSQL's own types of values
      // none of these targets hold: refused by name, where the target would refuse the text.
      {Match::Base, {"LONG", "SHORT", "FIXED", "ANY"}, refused(), {D::PostgreSQL}},
      {Match::Base, {"SHORT", "ANY"}, refused(), {D::MySQL}},
      {Match::Base, {"FIXED", "ANY"}, refused(), {D::DuckDB}},
      {Match::Base, {"MONEY", "INET", "CIDR", "MACADDR", "VARBIT", "TSVECTOR", "INT4RANGE", "OID", "NAME", "BPCHAR",
                     "TIMETZ"},
       refused(), {D::MySQL}},
      {Match::Base, {"MONEY", "INET", "CIDR", "MACADDR", "VARBIT", "TSVECTOR", "INT4RANGE", "NAME"}, refused(),
       {D::DuckDB}},
      {Match::Whole, {"DECFLOAT"}, kw("DECIMAL(38, 5)"), {D::DuckDB}},
      // ClickHouse's wide-range date is a date; SQLite has no date type (a cast to DATE there has
      // NUMERIC affinity, so '2024-01-05' would be 2024). Its zero-padded byte strings and its enums
      // (texts of a closed list, ordered by their numbers) have no type of the same meaning.
      {Match::Base, {"DATE32"}, kw("DATE"), {D::PostgreSQL, D::MySQL, D::DuckDB}},
      {Match::Base, {"DATE32", "FIXEDSTRING", "ENUM8", "ENUM16"}, refused(),
       {D::PostgreSQL, D::MySQL, D::SQLite, D::DuckDB}},

      // MySQL's year of four digits is a small whole number where the target has no year type; a list of
      // texts (ordered by their place in it) or a set of them is no type these targets have, except
      // DuckDB's own list of texts.
      {Match::Base, {"YEAR"}, kw("SMALLINT"), {D::PostgreSQL, D::SQLite, D::DuckDB}},
      {Match::Base, {"ENUM"}, refused(), {D::PostgreSQL, D::SQLite}},
      {Match::Base, {"SET"}, refused(), {D::PostgreSQL, D::SQLite, D::DuckDB}},

      {Match::Whole, {"LONGBLOB", "TINYBLOB", "MEDIUMBLOB", "LONGTEXT", "TINYTEXT", "MEDIUMTEXT"}, kw("VARCHAR"),
       {D::Exasol}},
      {Match::Whole, {"DATETIME"}, kw("TIMESTAMP"), {D::Exasol}},
      {Match::Whole, {"MEDIUMINT"}, kw("INT"), {D::Exasol}},
      // MySQL's 24-bit integer, with or without its display width, is the 32-bit one where the
      // target has no such name.
      {Match::Base, {"MEDIUMINT", "INT3", "MIDDLEINT"}, kw("INT"),
       {D::PostgreSQL, D::DuckDB, D::Redshift, D::Materialize, D::RisingWave}},
      {Match::Whole, {"DECIMAL32", "DECIMAL64", "DECIMAL128", "DECIMAL256"}, kw("DECIMAL"), {D::Exasol}},
      {Match::Whole, {"TIMESTAMPLTZ"}, kw("TIMESTAMP WITH LOCAL TIME ZONE"), {D::Exasol}},

      // Names that spell a built-in kind for every dialect: the ClickHouse reader keeps each string
      // type as the name String, the T-SQL IMAGE becomes BLOB; the target writes its own text and
      // byte types for them, which it reads back as the same kind.
      // SQLite reads its own STRING with numeric affinity: the name stays; any other reader's
      // STRING is text, its TEXT.
      {Match::Base, {"STRING"}, written(), {D::SQLite}},
      {Match::Base, {"STRING"}, kw_sized("STRING"), DialectMask::others()},
      {Match::Whole, {"BLOB"}, kw("BLOB"), DialectMask::others()},
      {Match::Base, {"BIT"}, kw("BOOLEAN"), {D::ClickHouse, D::Dremio}},

      {Match::Whole, {"ARRAY"}, kw("LIST"), {D::Dremio}},
      {Match::Whole, {"NCHAR"}, kw("VARCHAR"), {D::Dremio}},
      {Match::Whole, {"DATETIME", "TIMESTAMPNTZ"}, kw("TIMESTAMP"), {D::Dremio}},

      // ClickHouse's own spellings, whatever case the name arrives in; its type arguments stay.
      {Match::Base, {"INT", "INT32", "MEDIUMINT"}, spelled("Int32"), {D::ClickHouse}},
      {Match::Base, {"INT8"}, spelled("Int8"), {D::ClickHouse}},
      {Match::Base, {"INT16"}, spelled("Int16"), {D::ClickHouse}},
      {Match::Base, {"INT64"}, spelled("Int64"), {D::ClickHouse}},
      {Match::Base, {"INT128"}, spelled("Int128"), {D::ClickHouse}},
      {Match::Base, {"INT256"}, spelled("Int256"), {D::ClickHouse}},
      {Match::Base, {"UINT8"}, spelled("UInt8"), {D::ClickHouse}},
      {Match::Base, {"UINT16"}, spelled("UInt16"), {D::ClickHouse}},
      {Match::Base, {"UINT32"}, spelled("UInt32"), {D::ClickHouse}},
      {Match::Base, {"UINT64"}, spelled("UInt64"), {D::ClickHouse}},
      {Match::Base, {"UINT128"}, spelled("UInt128"), {D::ClickHouse}},
      {Match::Base, {"UINT256"}, spelled("UInt256"), {D::ClickHouse}},
      {Match::Base, {"FLOAT32"}, spelled("Float32"), {D::ClickHouse}},
      {Match::Base, {"FLOAT64"}, spelled("Float64"), {D::ClickHouse}},
      {Match::Base, {"DECIMAL32"}, spelled("Decimal32"), {D::ClickHouse}},
      {Match::Base, {"DECIMAL64"}, spelled("Decimal64"), {D::ClickHouse}},
      {Match::Base, {"DECIMAL128"}, spelled("Decimal128"), {D::ClickHouse}},
      {Match::Base, {"DECIMAL256"}, spelled("Decimal256"), {D::ClickHouse}},
      {Match::Base, {"DATE32"}, spelled("Date32"), {D::ClickHouse}},
      {Match::Base, {"DATETIME", "DATETIME2", "TIMESTAMP", "TIMESTAMPTZ", "TIMESTAMPNTZ", "SMALLDATETIME"},
       spelled("DateTime"), {D::ClickHouse}},
      {Match::Base, {"DATETIME64"}, spelled("DateTime64"), {D::ClickHouse}},
      {Match::Base, {"ENUM"}, spelled("Enum"), {D::ClickHouse}},
      {Match::Base, {"ENUM8"}, spelled("Enum8"), {D::ClickHouse}},
      {Match::Base, {"ENUM16"}, spelled("Enum16"), {D::ClickHouse}},
      {Match::Base, {"IPV4"}, spelled("IPv4"), {D::ClickHouse}},
      {Match::Base, {"IPV6"}, spelled("IPv6"), {D::ClickHouse}},
      {Match::Base, {"NULLABLE"}, spelled("Nullable"), {D::ClickHouse}},
      {Match::Base, {"LOWCARDINALITY"}, spelled("LowCardinality"), {D::ClickHouse}},
      {Match::Base, {"FIXEDSTRING"}, spelled("FixedString"), {D::ClickHouse}},
      {Match::Base, {"NESTED"}, spelled("Nested"), {D::ClickHouse}},
      {Match::Base, {"DYNAMIC"}, spelled("Dynamic"), {D::ClickHouse}},
      {Match::Base, {"POINT"}, spelled("Point"), {D::ClickHouse}},
      {Match::Base, {"RING"}, spelled("Ring"), {D::ClickHouse}},
      {Match::Base, {"POLYGON"}, spelled("Polygon"), {D::ClickHouse}},
      {Match::Base, {"MULTIPOLYGON"}, spelled("MultiPolygon"), {D::ClickHouse}},
      {Match::Base, {"LINESTRING"}, spelled("LineString"), {D::ClickHouse}},
      {Match::Base, {"MULTILINESTRING"}, spelled("MultiLineString"), {D::ClickHouse}},
      {Match::Base, {"AGGREGATEFUNCTION"}, spelled("AggregateFunction"), {D::ClickHouse}},
      {Match::Base, {"SIMPLEAGGREGATEFUNCTION"}, spelled("SimpleAggregateFunction"), {D::ClickHouse}},
  };
  return rows;
}

// The table of every dialect whose facts take it (no dialect included), keyed by the base.
const std::vector<Row>& common_rows() {
  static const std::vector<Row> rows = [] {
    const DialectMask hive_family = {D::Hive, D::Spark, D::Databricks};
    const DialectMask tsql = {D::TSQL, D::Fabric};
    const DialectMask others = DialectMask::others();
    return std::vector<Row>{
        {Match::Base, {"BIT"}, written(), {D::PostgreSQL, D::MySQL, D::DuckDB, D::TSQL, D::Fabric}},
        {Match::Base, {"BIT"}, kw("BOOLEAN"), others},
        {Match::Base, {"BOOL"}, written(), {D::BigQuery}},
        {Match::Base, {"BOOL"}, kw("BOOLEAN"), others},
        {Match::Base, {"INT64"}, written(), {D::BigQuery}},
        {Match::Base, {"INT64"}, kw("BIGINT"), others},
        {Match::Base, {"FLOAT64"}, written(), {D::BigQuery}},
        {Match::Base, {"FLOAT64"}, kw("DOUBLE"), others},
        {Match::Base, {"BYTES"}, kw("BINARY"), hive_family},
        {Match::Base, {"BYTES"}, written(), {D::BigQuery}},
        {Match::Base, {"BYTES"}, kw("VARBINARY"), others},

        {Match::Base, {"NCHAR"}, kw_sized("TEXT"), {D::DuckDB, D::SQLite}},
        // The Hive family keeps a length: Hive's CHAR(n) and VARCHAR(n) pad and cut as the source's do.
        {Match::Base, {"NCHAR"}, kw("STRING"), {D::BigQuery}},
        {Match::Base, {"NCHAR"}, kw_or_sized("STRING", "CHAR"), hive_family},
        {Match::Base, {"NCHAR"}, kw_sized("NCHAR"), {D::Oracle}},
        {Match::Base, {"NCHAR"}, written(), tsql},
        {Match::Base, {"NCHAR"}, kw_sized("CHAR"), others},
        {Match::Base, {"NVARCHAR"}, kw_sized("TEXT"), {D::DuckDB, D::SQLite}},
        {Match::Base, {"NVARCHAR"}, kw("STRING"), {D::BigQuery}},
        {Match::Base, {"NVARCHAR"}, kw_or_sized("STRING", "VARCHAR"), hive_family},
        {Match::Base, {"NVARCHAR"}, kw_sized("NVARCHAR2"), {D::Oracle}},
        {Match::Base, {"NVARCHAR"}, written(), tsql},
        {Match::Base, {"NVARCHAR"}, kw_sized("VARCHAR"), others},
        {Match::Base, {"VARCHAR2", "NVARCHAR2"}, kw("STRING"),
         {D::BigQuery, D::Hive, D::Spark, D::Databricks, D::Doris, D::StarRocks}},
        {Match::Base, {"VARCHAR2", "NVARCHAR2"}, kw("TEXT"), {D::DuckDB, D::SQLite}},
        {Match::Base, {"VARCHAR2", "NVARCHAR2"}, written(), {D::Oracle}},
        {Match::Base, {"VARCHAR2", "NVARCHAR2"}, kw_sized("VARCHAR"), others},

        // Oracle's large texts, and its byte strings of a length.
        {Match::Base, {"CLOB", "NCLOB"}, written(), {D::Oracle, D::Teradata}},
        {Match::Base, {"CLOB", "NCLOB"}, kw("LONGTEXT"), {D::MySQL, D::SingleStore, D::TiDB}},
        {Match::Base, {"CLOB", "NCLOB"}, kw("STRING"), {D::BigQuery, D::Hive, D::Spark, D::Databricks}},
        {Match::Base, {"CLOB", "NCLOB"}, kw("VARCHAR"), {D::Snowflake, D::Trino, D::Presto, D::Redshift, D::Athena}},
        {Match::Base, {"CLOB", "NCLOB"}, kw("TEXT"), others},
        {Match::Base, {"RAW"}, written(), {D::Oracle}},
        {Match::Base, {"RAW"}, kw("BYTEA"), {D::PostgreSQL}},
        {Match::Base, {"RAW"}, kw("BLOB"), {D::SQLite, D::DuckDB}},
        {Match::Base, {"RAW"}, kw("BYTES"), {D::BigQuery}},
        {Match::Base, {"RAW"}, kw("BINARY"), hive_family},
        {Match::Base, {"RAW"}, kw_sized("VARBINARY"), others},
        // T-SQL's byte string of any length up to 2 GB.
        {Match::Whole, {"VARBINARY(MAX)"}, written(), tsql},
        {Match::Whole, {"VARBINARY(MAX)"}, kw("BYTEA"), {D::PostgreSQL}},
        {Match::Whole, {"VARBINARY(MAX)"}, kw("LONGBLOB"), {D::MySQL, D::SingleStore, D::TiDB}},
        {Match::Whole, {"VARBINARY(MAX)"}, kw("BLOB"), {D::SQLite, D::DuckDB}},
        {Match::Whole, {"VARBINARY(MAX)"}, kw("BYTES"), {D::BigQuery}},
        {Match::Whole, {"VARBINARY(MAX)"}, kw("BINARY"), hive_family},
        {Match::Whole, {"VARBINARY(MAX)"}, kw("VARBINARY"), others},

        {Match::Base, {"LONGTEXT", "TINYTEXT", "MEDIUMTEXT"}, kw("VARCHAR"),
         {D::Snowflake, D::Trino, D::Presto, D::Redshift, D::Athena}},
        {Match::Base, {"LONGTEXT", "TINYTEXT", "MEDIUMTEXT"}, base(), {D::MySQL, D::SingleStore, D::TiDB}},
        {Match::Base, {"LONGTEXT", "TINYTEXT", "MEDIUMTEXT"}, kw("STRING"), {D::BigQuery}},
        {Match::Base, {"LONGTEXT", "TINYTEXT", "MEDIUMTEXT"}, kw("TEXT"), others},
        {Match::Base, {"LONGBLOB", "TINYBLOB", "MEDIUMBLOB"}, kw("VARBINARY"),
         {D::Snowflake, D::DuckDB, D::Trino, D::Presto, D::Redshift, D::Athena}},
        {Match::Base, {"LONGBLOB", "TINYBLOB", "MEDIUMBLOB"}, base(), {D::MySQL, D::SingleStore, D::TiDB}},
        {Match::Base, {"LONGBLOB", "TINYBLOB", "MEDIUMBLOB"}, kw("BYTES"), {D::BigQuery}},
        // PostgreSQL has no BLOB type; its byte strings are BYTEA whatever their size.
        {Match::Base, {"LONGBLOB", "TINYBLOB", "MEDIUMBLOB"}, kw("BYTEA"), {D::PostgreSQL}},
        {Match::Base, {"LONGBLOB", "TINYBLOB", "MEDIUMBLOB"}, kw("BLOB"), others},

        {Match::Base, {"DATETIME"}, kw_sized("DATETIME"),
         {D::MySQL, D::TiDB, D::SingleStore, D::BigQuery, D::Snowflake, D::SQLite, D::TSQL, D::Doris, D::StarRocks,
          D::Fabric}},
        {Match::Base, {"DATETIME"}, written(), DialectMask::no_dialect()},
        {Match::Base, {"DATETIME"}, kw_sized("TIMESTAMP"), others},
        {Match::Base, {"DATETIME2", "SMALLDATETIME"}, written(), tsql},
        {Match::Base, {"DATETIME2", "SMALLDATETIME"}, kw_sized("TIMESTAMP"), {D::PostgreSQL, D::Redshift}},
        {Match::Base, {"DATETIME2", "SMALLDATETIME"}, kw("TIMESTAMP"), others},
        {Match::Base, {"DATETIMEOFFSET"}, kw_sized("TIMESTAMPTZ"), {D::PostgreSQL, D::Redshift}},
        {Match::Base, {"DATETIMEOFFSET"}, written(), tsql},
        {Match::Base, {"DATETIMEOFFSET"}, kw("TIMESTAMPTZ"), others},
        {Match::Base, {"LONGVARCHAR"}, kw("TEXT"), {D::SQLite}},
        {Match::Base, {"LONGVARCHAR"}, kw("VARCHAR"), others},
        {Match::Base, {"UNIQUEIDENTIFIER"}, kw("STRING"), hive_family},
        {Match::Base, {"UNIQUEIDENTIFIER"}, written(), tsql},
        {Match::Base, {"UNIQUEIDENTIFIER"}, kw("UUID"), others},

        // Other dialects' transforms: MySQL's cast targets SIGNED and UNSIGNED (64-bit) elsewhere.
        {Match::Whole, {"SIGNED", "UNSIGNED"}, written(), {D::MySQL, D::SingleStore, D::TiDB, D::Doris, D::StarRocks}},
        // Oracle has no BIGINT: its 64-bit whole number is the INT it writes for one.
        {Match::Whole, {"SIGNED", "UNSIGNED"}, kw("INT"), {D::Oracle}},
        {Match::Whole, {"SIGNED", "UNSIGNED"}, kw("INT64"), {D::BigQuery}},
        {Match::Whole, {"SIGNED", "UNSIGNED"}, kw("BIGINT"), others},
    };
  }();
  return rows;
}

const S* find(const std::vector<Row>& rows, std::optional<DialectType> d, std::string_view upper,
              std::string_view upper_base) {
  for (const Row& row : rows) {
    if (!row.dialects.contains(d)) continue;
    const std::string_view key = row.match == Match::Whole ? upper : upper_base;
    for (std::string_view n : row.names)
      if (n == key) return &row.spelling;
  }
  return nullptr;
}

}  // namespace

CustomTypeSpelling custom_type_spelling(std::optional<DialectType> d, std::string_view upper,
                                        std::string_view upper_base) {
  if (const S* s = find(dialect_rows(), d, upper, upper_base)) return *s;
  if (generator_dialect_facts(d).custom_types_common_table)
    if (const S* s = find(common_rows(), d, upper, upper_base)) return *s;
  return written();
}

// The serials by their width in bytes.
struct SerialAlias {
  std::string_view name, serial;
};
constexpr SerialAlias kSerialAliases[] = {{"SERIAL2", "SMALLSERIAL"}, {"SERIAL4", "SERIAL"}, {"SERIAL8", "BIGSERIAL"}};

std::string_view serial_of_alias(std::string_view upper) {
  for (const SerialAlias& a : kSerialAliases)
    if (a.name == upper) return a.serial;
  return {};
}

}  // namespace vernatic
