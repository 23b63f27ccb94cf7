// Data types: each kind's spelling per dialect, custom names, composite types and the ClickHouse
// Nullable wrapping.
#include <functional>

#include "test_util.hpp"

namespace vernatic::gentest {
namespace {

using T = DataType;
using Make = std::function<DataType()>;

// One expectation: how to build the type, the dialect to write it for, and the text wanted. The
// braced lists handed to check are copied into a vector, so a row has to be copyable; a factory
// is, whatever the type it builds can do. An empty dialect means the default generator settings.
struct Case {
  Make make;
  std::optional<D> d;
  const char* out;
};

// Builds each type when its turn comes, wraps it in an expression node and writes it. A mismatch
// does not stop the loop, so one run reports the other wrong rows too, and the dialect name added
// to the message tells apart rows that build the same type.
void check(const std::vector<Case>& cases) {
  for (const Case& c : cases)
    EXPECT_EQ(gen(type_node(c.make()), c.d), c.out) << (c.d ? dialect_name(*c.d) : "no dialect");
}

// The element goes into a Box because a type cannot hold itself by value. The dimension is the
// fixed size, as in INT[3]; without it PostgreSQL writes INT[].
DataType boxed_array(DataType element, std::optional<std::uint32_t> dimension = std::nullopt) {
  return T(T::Array{Box<DataType>(std::move(element)), dimension});
}
DataType map_of(DataType k, DataType v) { return T(T::Map{Box<DataType>(std::move(k)), Box<DataType>(std::move(v))}); }
DataType nullable_of(DataType inner) { return T(T::Nullable{Box<DataType>(std::move(inner))}); }
// Sets the name and type and leaves the comment and options at their defaults; the test of field
// comments adds those to the returned value.
StructField field(std::string name, DataType t) {
  StructField f;
  f.name = std::move(name);
  f.data_type = std::move(t);
  return f;
}
// The nested flag is off unless a row asks for it. Hive and Spark write a colon between field name
// and type either way: "STRUCT<a: INT, b: STRING>".
DataType struct_type(std::vector<StructField> fields, bool nested = false) {
  return T(T::Struct{std::move(fields), nested});
}
// The name is the type's full text, with any brackets still in it: "nvarchar(50)" is one string,
// and the generator has to part the size from the name itself.
DataType custom(std::string name) { return T(T::Custom{std::move(name)}); }

// Widths survive in some dialects and vanish in others: Int{11} gives INTEGER(11) for SQLite but
// INT64 for BigQuery. A scale without a precision is dropped, so Decimal{nullopt, 2} is plain
// DECIMAL. ClickHouse wraps Int32 in Nullable yet writes Bool and Decimal(10, 2) bare.
TEST(DataTypes, NumbersAndBooleans) {
  check({
      {[] { return T(T::Int{11}); }, std::nullopt, "INT(11)"},
      {[] { return T(T::Int{11}); }, D::SQLite, "INTEGER(11)"},
      {[] { return T(T::Int{11}); }, D::BigQuery, "INT64"},
      {[] { return T(T::Int{11}); }, D::ClickHouse, "Nullable(Int32)"},
      {[] { return T(T::TinyInt{3}); }, D::PostgreSQL, "SMALLINT"},
      {[] { return T(T::TinyInt{3}); }, D::Teradata, "BYTEINT(3)"},
      {[] { return T(T::TinyInt{3}); }, D::Dremio, "INT"},
      {[] { return T(T::SmallInt{}); }, D::Drill, "INT"},
      {[] { return T(T::BigInt{}); }, D::Oracle, "INT"},
      {[] { return T(T::Boolean{}); }, D::TSQL, "BIT"},
      {[] { return T(T::Boolean{}); }, D::Oracle, "NUMBER(1)"},
      {[] { return T(T::Boolean{}); }, D::ClickHouse, "Bool"},
      {[] { return T(T::Float{24}); }, std::nullopt, "FLOAT(24)"},
      {[] { return T(T::Float{24}); }, D::PostgreSQL, "REAL"},
      {[] { return T(T::Float{24}); }, D::Hive, "FLOAT"},
      {[] { return T(T::Float{24, std::nullopt, true}); }, D::DuckDB, "REAL"},
      {[] { return T(T::Float{std::nullopt, std::nullopt, true}); }, D::Snowflake, "FLOAT"},
      {[] { return T(T::Float{std::nullopt, std::nullopt, true}); }, D::BigQuery, "FLOAT64"},
      {[] { return T(T::Float{5, std::nullopt, true}); }, D::Trino, "REAL"},
      {[] { return T(T::Float{5}); }, D::ClickHouse, "Nullable(Float32)(5)"},
      {[] { return T(T::Double{}); }, D::PostgreSQL, "DOUBLE PRECISION"},
      {[] { return T(T::Double{10, 2}); }, D::TSQL, "FLOAT(10, 2)"},
      {[] { return T(T::Double{}); }, D::SQLite, "REAL"},
      {[] { return T(T::Decimal{10, 2}); }, std::nullopt, "DECIMAL(10, 2)"},
      {[] { return T(T::Decimal{std::nullopt, 2}); }, std::nullopt, "DECIMAL"},
      {[] { return T(T::Decimal{38}); }, D::BigQuery, "NUMERIC(38)"},
      {[] { return T(T::Decimal{10, 2}); }, D::Oracle, "NUMBER(10, 2)"},
      {[] { return T(T::Decimal{10, 2}); }, D::ClickHouse, "Decimal(10, 2)"},
      {[] { return T(T::Bit{1}); }, D::MySQL, "BIT(1)"},
      {[] { return T(T::Bit{1}); }, D::Snowflake, "BOOLEAN"},
      {[] { return T(T::VarBit{8}); }, D::PostgreSQL, "VARBIT(8)"},
  });
}

// Whether a length is present can change the type and not just its brackets. MySQL writes
// VarChar{} as TEXT but VarChar{255} as VARCHAR(255), and T-SQL writes String{} as VARCHAR(MAX)
// but String{20} as VARCHAR(20). A change to one branch should be checked against the row for the
// other.
TEST(DataTypes, CharacterAndBinaryStrings) {
  check({
      {[] { return T(T::Char{10}); }, D::Hive, "CHAR(10)"},
      {[] { return T(T::Char{}); }, D::Hive, "STRING"},
      {[] { return T(T::Char{10}); }, D::Spark, "CHAR(10)"},
      {[] { return T(T::Char{}); }, D::Spark, "STRING"},
      {[] { return T(T::Char{10}); }, D::DuckDB, "TEXT"},
      {[] { return T(T::Char{10}); }, D::Dremio, "VARCHAR(10)"},
      {[] { return T(T::VarChar{10, true}); }, std::nullopt, "VARCHAR((10))"},
      {[] { return T(T::VarChar{std::nullopt, true}); }, std::nullopt, "VARCHAR"},
      {[] { return T(T::VarChar{10, true}); }, D::DuckDB, "TEXT(10)"},
      {[] { return T(T::VarChar{}); }, D::MySQL, "TEXT"},
      {[] { return T(T::VarChar{255}); }, D::MySQL, "VARCHAR(255)"},
      {[] { return T(T::VarChar{}); }, D::Databricks, "STRING"},
      {[] { return T(T::VarChar{20}); }, D::Oracle, "VARCHAR2(20)"},
      {[] { return T(T::String{}); }, D::TSQL, "VARCHAR(MAX)"},
      {[] { return T(T::String{}); }, D::Redshift, "VARCHAR(MAX)"},
      {[] { return T(T::String{}); }, D::PostgreSQL, "TEXT"},
      {[] { return T(T::String{20}); }, D::TSQL, "VARCHAR(20)"},
      {[] { return T(T::String{20}); }, D::Redshift, "VARCHAR(20)"},
      {[] { return T(T::String{20}); }, D::PostgreSQL, "VARCHAR(20)"},
      {[] { return T(T::String{}); }, D::Oracle, "CLOB"},
      {[] { return T(T::String{}); }, D::ClickHouse, "String"},
      {[] { return T(T::Text{}); }, D::Snowflake, "VARCHAR"},
      {[] { return T(T::Text{}); }, D::Exasol, "LONG VARCHAR"},
      {[] { return T(T::Text{}); }, D::ClickHouse, "Nullable(String)"},
      {[] { return T(T::TextWithLength{10}); }, std::nullopt, "TEXT(10)"},
      {[] { return T(T::TextWithLength{10}); }, D::BigQuery, "STRING(10)"},
      {[] { return T(T::TextWithLength{10}); }, D::ClickHouse, "Nullable(String)"},
      {[] { return T(T::Binary{16}); }, D::PostgreSQL, "BYTEA"},
      {[] { return T(T::Binary{16}); }, D::Trino, "VARBINARY(16)"},
      {[] { return T(T::Binary{16}); }, D::ClickHouse, "Nullable(BINARY(16))"},
      // Exasol's VARCHAR takes a length, up to 2000000.
      {[] { return T(T::VarBinary{}); }, D::Exasol, "VARCHAR(2000000)"},
      {[] { return T(T::VarChar{}); }, D::Exasol, "VARCHAR(2000000)"},
      {[] { return T(T::VarChar{}); }, D::Teradata, "CLOB"},
      {[] { return T(T::VarChar{12}); }, D::Teradata, "VARCHAR(12)"},
      {[] { return T(T::Blob{}); }, D::BigQuery, "BYTES"},
      {[] { return T(T::Blob{}); }, D::ClickHouse, "Nullable(String)"},
      {[] { return T(T::Blob{}); }, D::DuckDB, "BLOB"},
  });
}

// The boolean in Time and Timestamp asks for a time zone. It can pick another type, as with
// BigQuery's DATETIME and TIMESTAMP, or add words after the precision, as in Trino's TIMESTAMP(3)
// WITH TIME ZONE. Precision may depend on it too: DuckDB keeps the 6 in TIMESTAMP(6) but writes
// TIMESTAMPTZ without it.
TEST(DataTypes, DatesTimesAndDocuments) {
  check({
      {[] { return T(T::Date{}); }, D::ClickHouse, "DATE"},
      {[] { return T(T::Time{3, true}); }, D::PostgreSQL, "TIMETZ(3)"},
      {[] { return T(T::Time{3, true}); }, D::DuckDB, "TIMETZ"},
      {[] { return T(T::Time{3, true}); }, D::MySQL, "TIME(3) WITH TIME ZONE"},
      {[] { return T(T::Time{3}); }, D::Spark, "TIMESTAMP"},
      {[] { return T(T::Timestamp{std::nullopt, true}); }, std::nullopt, "TIMESTAMPTZ"},
      {[] { return T(T::Timestamp{std::nullopt, true}); }, D::Trino, "TIMESTAMP WITH TIME ZONE"},
      {[] { return T(T::Timestamp{3, true}); }, std::nullopt, "TIMESTAMPTZ(3)"},
      {[] { return T(T::Timestamp{3, true}); }, D::Trino, "TIMESTAMP(3) WITH TIME ZONE"},
      {[] { return T(T::Timestamp{6}); }, D::Doris, "DATETIME(6)"},
      {[] { return T(T::Timestamp{6, true}); }, D::Doris, "DATETIME(6)"},
      {[] { return T(T::Timestamp{6}); }, D::BigQuery, "DATETIME"},
      {[] { return T(T::Timestamp{6, true}); }, D::BigQuery, "TIMESTAMP"},
      {[] { return T(T::Timestamp{6, true}); }, D::MySQL, "TIMESTAMP(6)"},
      {[] { return T(T::Timestamp{6, true}); }, D::DuckDB, "TIMESTAMPTZ"},
      {[] { return T(T::Timestamp{6}); }, D::DuckDB, "TIMESTAMP(6)"},
      {[] { return T(T::Timestamp{7}); }, D::TSQL, "DATETIME2(7)"},
      {[] { return T(T::Timestamp{7, true}); }, D::TSQL, "DATETIMEOFFSET(7)"},
      {[] { return T(T::Timestamp{3, true}); }, D::ClickHouse, "DateTime(3)"},
      {[] { return T(T::Interval{"DAY", "SECOND"}); }, std::nullopt, "INTERVAL DAY TO SECOND"},
      {[] { return T(T::Json{}); }, D::Snowflake, "VARIANT"},
      {[] { return T(T::JsonB{}); }, D::PostgreSQL, "JSONB"},
      {[] { return T(T::JsonB{}); }, D::DuckDB, "JSON"},
      {[] { return T(T::Uuid{}); }, D::TSQL, "UNIQUEIDENTIFIER"},
      {[] { return T(T::Uuid{}); }, D::MySQL, "CHAR(36)"},
      {[] { return T(T::CharacterSet{"utf8mb4"}); }, D::MySQL, "CHAR CHARACTER SET utf8mb4"},
      {[] { return T(T::Unknown{}); }, std::nullopt, "UNKNOWN"},
  });
}

// Only part of a type's text follows the keyword case. ClickHouse names stay as they are, since
// Int32 and Nullable are spelled in mixed case there, and the expected TEXT(10) and UNKNOWN keep
// their capitals, while array<int> and varchar(max) are lowered.
TEST(DataTypes, KeywordCaseLeavesSpellingsAsGiven) {
  // A table of its own, because check writes with the dialect's unchanged settings and these rows
  // need altered ones.
  const struct {
    Make make;
    std::optional<D> d;
    const char* out;
  } cases[] = {
      {[] { return boxed_array(T(T::Int{})); }, std::nullopt, "array<int>"},
      {[] { return T(T::String{}); }, D::TSQL, "varchar(max)"},
      {[] { return T(T::Int{}); }, D::ClickHouse, "Nullable(Int32)"},
      {[] { return T(T::TextWithLength{10}); }, std::nullopt, "TEXT(10)"},
      {[] { return T(T::Unknown{}); }, std::nullopt, "UNKNOWN"},
      {[] { return T(T::Timestamp{3, true}); }, D::Trino, "timestamp(3) with time zone"},
      {[] { return map_of(T(T::Int{}), T(T::Int{})); }, D::ClickHouse, "Map(Int32, Nullable(Int32))"},
  };
  // The lowered settings start from the dialect's own and differ in keyword case alone, so the
  // type mapping is the same as in the other tests.
  for (const auto& c : cases) EXPECT_EQ(gen_with(type_node(c.make()), lower_keywords(c.d)), c.out);
}

// Covers types built from other types, where the inner type is mapped for the dialect as well: an
// INT array is ARRAY(INTEGER) in Trino. Dialects may also replace the whole type, as MySQL does
// with JSON. Enum values pair with labels by position: labels a and it's with the single value 1
// give 'a' = 1 and then a bare 'it''s'. Hive escapes that quote with a backslash instead of
// doubling it.
TEST(DataTypes, CompositeKinds) {
  // Builds a new list on each call because struct_type takes the fields over. The lambda captures
  // nothing, so rows can hold a copy of it through [=] and still run after being copied into the
  // vector.
  auto two_fields = [] {
    std::vector<StructField> f;
    f.push_back(field("a", T(T::Int{})));
    f.push_back(field("b", T(T::VarChar{})));
    return f;
  };
  check({
      {[] { return boxed_array(T(T::Int{})); }, std::nullopt, "ARRAY<INT>"},
      {[] { return boxed_array(T(T::Int{})); }, D::PostgreSQL, "INT[]"},
      {[] { return boxed_array(T(T::Int{}), 3); }, D::PostgreSQL, "INT[3]"},
      {[] { return boxed_array(T(T::Int{})); }, D::Trino, "ARRAY(INTEGER)"},
      {[] { return boxed_array(T(T::Int{})); }, D::MySQL, "JSON"},
      {[] { return boxed_array(T(T::Int{})); }, D::TSQL, "NVARCHAR(MAX)"},
      {[] { return boxed_array(T(T::Int{})); }, D::ClickHouse, "Array(Nullable(Int32))"},
      {[] { return T(T::List{Box<DataType>(T(T::Int{}))}); }, std::nullopt, "INT LIST"},
      {[=] { return struct_type(two_fields()); }, D::Hive, "STRUCT<a: INT, b: STRING>"},
      {[=] { return struct_type(two_fields()); }, D::BigQuery, "STRUCT<a INT64, b VARCHAR>"},
      {[=] { return struct_type(two_fields()); }, D::Trino, "ROW(a INTEGER, b VARCHAR)"},
      {[=] { return struct_type(two_fields()); }, D::DuckDB, "STRUCT(a INT, b TEXT)"},
      {[=] { return struct_type(two_fields()); }, D::Snowflake, "OBJECT(a INT, b VARCHAR)"},
      {[=] { return struct_type(two_fields()); }, D::SingleStore, "RECORD(a INT, b TEXT)"},
      {[=] { return struct_type(two_fields(), true); }, D::PostgreSQL, "STRUCT(a INT, b VARCHAR)"},
      {[=] { return struct_type(two_fields(), true); }, D::Spark, "STRUCT<a: INT, b: STRING>"},
      {[] { return struct_type({}); }, D::Hive, "STRUCT<>"},
      {[] { return map_of(T(T::Text{}), T(T::Int{})); }, std::nullopt, "MAP<TEXT, INT>"},
      {[] { return map_of(T(T::Text{}), T(T::Int{})); }, D::DuckDB, "MAP(TEXT, INT)"},
      {[] { return map_of(T(T::Text{}), T(T::Int{})); }, D::Materialize, "MAP[TEXT => INT]"},
      {[] { return T(T::Enum{{"a", "it's"}, {"1"}}); }, std::nullopt, "ENUM('a' = 1, 'it''s')"},
      {[] { return T(T::Enum{{"it's"}, {}}); }, D::Hive, "ENUM('it\\'s')"},
      {[] { return T(T::Enum{{"a"}, {}}); }, D::ClickHouse, "Enum('a')"},
      {[] { return T(T::Set{{"x", "y'z"}}); }, D::MySQL, "SET('x', 'y''z')"},
      {[] {
         std::vector<std::pair<std::string, DataType>> f;
         f.emplace_back("n", T(T::Int{}));
         // An empty name marks a member without one: its type is written alone, giving UNION(n
         // INT, TEXT).
         f.emplace_back("", T(T::Text{}));
         return T(T::Union{std::move(f)});
       },
       std::nullopt, "UNION(n INT, TEXT)"},
      {[] { return T(T::Vector{OptBox<DataType>(T(T::Float{})), 3}); }, std::nullopt, "VECTOR(FLOAT, 3)"},
      {[] { return T(T::Vector{OptBox<DataType>(), 3}); }, std::nullopt, "VECTOR(3)"},
      {[] { return T(T::Vector{OptBox<DataType>(T(T::Float{})), 3}); }, D::SingleStore, "VECTOR(3, F32)"},
      {[] { return T(T::Vector{OptBox<DataType>(T(T::Text{})), 3}); }, D::SingleStore, "VECTOR(3)"},
      {[] {
         // The boolean belongs to a single field and adds NOT NULL after that field's type. The
         // string passed to Object further down applies to the whole type and is written after the
         // closing parenthesis.
         std::vector<std::tuple<std::string, DataType, bool>> f;
         f.emplace_back("a", T(T::Int{}), true);
         f.emplace_back("", T(T::Text{}), false);
         return T(T::Object{std::move(f), std::string("NOT NULL")});
       },
       std::nullopt, "OBJECT(a INT NOT NULL,  TEXT) NOT NULL"},
      {[] { return T(T::Geometry{"POINT", 4326}); }, std::nullopt, "GEOMETRY(POINT, 4326)"},
      {[] { return T(T::Geometry{std::nullopt, 4326}); }, std::nullopt, "GEOMETRY(4326)"},
      {[] { return T(T::Geometry{"POINT", 4326}); }, D::MySQL, "POINT SRID 4326"},
      // The reference is kept: GEOMETRY SRID 4326 reads back as this type.
      {[] { return T(T::Geometry{std::nullopt, 4326}); }, D::MySQL, "GEOMETRY SRID 4326"},
      {[] { return T(T::Geometry{"POINT", 4326}); }, D::BigQuery, "GEOGRAPHY"},
      {[] { return T(T::Geometry{"POINT"}); }, D::Teradata, "ST_GEOMETRY(POINT)"},
      {[] { return T(T::Geography{}); }, D::MySQL, "GEOMETRY SRID 4326"},
      {[] { return T(T::Geography{"POINT", 4269}); }, D::MySQL, "POINT SRID 4269"},
      {[] { return T(T::Geography{"POINT", 4326}); }, D::Snowflake, "GEOGRAPHY"},
      {[] { return T(T::Geography{"POINT", 4326}); }, D::PostgreSQL, "GEOGRAPHY(POINT, 4326)"},
  });
}

// ClickHouse spells the wrapper out; PostgreSQL, BigQuery and T-SQL drop it and write the inner
// type by their own rules. A custom name inside is still looked up, without regard to case:
// DateTime becomes TIMESTAMP for PostgreSQL, and datetime becomes DATETIME2 for T-SQL. A Map key
// is never wrapped in these rows, only its value.
TEST(DataTypes, NullableWrapping) {
  check({
      {[] { return nullable_of(T(T::TinyInt{})); }, D::ClickHouse, "Nullable(Int8)"},
      {[] { return nullable_of(T(T::TinyInt{})); }, D::PostgreSQL, "SMALLINT"},
      {[] { return nullable_of(custom("DateTime")); }, D::PostgreSQL, "TIMESTAMP"},
      {[] { return nullable_of(custom("datetime")); }, D::BigQuery, "DATETIME"},
      {[] { return nullable_of(custom("datetime")); }, D::TSQL, "DATETIME2"},
      {[] { return map_of(T(T::Int{}), T(T::Int{})); }, D::ClickHouse, "Map(Int32, Nullable(Int32))"},
  });
  // Inside a column's type, where the wrapping is off: the Map turns it back on after its key.
  Generator g = Generator::with_config(Dialect::get(D::ClickHouse).generator_config);
  {
    // The scope lasts as long as this variable, so it needs a name: an unnamed result would be
    // destroyed at the end of the statement and the types below would be written with wrapping on.
    auto bare = g.nullable_wrap_scope(-1);
    std::vector<StructField> f;
    // The Map has to come before x. Once its key is written, wrapping is on again, and it stays on
    // for what follows: x comes out as Nullable(Int32), and so does the later Text as
    // Nullable(String).
    f.push_back(field("m", map_of(T(T::Int{}), T(T::Int{}))));
    f.push_back(field("x", T(T::Int{})));
    ASSERT_TRUE(g.generate_data_type(struct_type(std::move(f))));
    // The calls share one generator and append to the same output with nothing between them, which
    // is why the expected text runs the three types together.
    ASSERT_TRUE(g.generate_data_type(T(T::Blob{})));
    ASSERT_TRUE(g.generate_data_type(T(T::Text{})));
  }
  // The Map changed the setting inside the block, so this shows that the scope puts back the value
  // from before it rather than merely undoing its own step.
  EXPECT_EQ(g.context().nullable_wrap, 0) << "restored when the scope ends";
  EXPECT_EQ(g.output_text(), "Tuple(m Map(Int32, Nullable(Int32)), x Nullable(Int32))Nullable(String)Nullable(String)");
  // A second generator starts with empty output and writes no Map, so wrapping stays off
  // throughout.
  Generator h = Generator::with_config(Dialect::get(D::ClickHouse).generator_config);
  auto bare = h.nullable_wrap_scope(-1);
  ASSERT_TRUE(h.generate_data_type(T(T::Blob{})));
  ASSERT_TRUE(h.generate_data_type(T(T::Text{})));
  ASSERT_TRUE(h.generate_data_type(T(T::Binary{8})));
  // With wrapping off, Text is a bare String and Binary a bare BINARY(8), but Blob carries its
  // Nullable regardless. Compare the Text above, which was wrapped because a Map came first.
  EXPECT_EQ(h.output_text(), "Nullable(String)StringBINARY(8)");
}

TEST(DataTypes, StructFieldCommentsAndOptions) {
  std::vector<StructField> fields;
  StructField a = field("a", T(T::Int{}));
  // BigQuery escapes the quote with a backslash, so the text holds 'Bob\'s'; the doubled backslash
  // in the expectation is C++ spelling.
  a.comment = "Bob's";
  // An option is an equality node, yet inside OPTIONS it is written without spaces round the sign:
  // description='x'. The comment comes before the options.
  a.options.push_back(bin<Kind::Eq>(id_node("description"), str("x")));
  fields.push_back(std::move(a));
  EXPECT_EQ(gen(type_node(struct_type(std::move(fields))), D::BigQuery),
            "STRUCT<a INT64 COMMENT 'Bob\\'s' OPTIONS (description='x')>");
}

// Names are matched without regard to case, and the size is handled apart from the name. From
// nvarchar(50), DuckDB makes TEXT(50), BigQuery drops the size for STRING, and T-SQL keeps the
// text as given. The size can also decide the match: for DuckDB a bare DECFLOAT becomes
// DECIMAL(38, 5), while decfloat(16) passes through. Unknown names such as my_type(1, 2) are left
// untouched.
TEST(CustomTypes, WellKnownNamesPerDialect) {
  check({
      {[] { return custom("nvarchar(50)"); }, std::nullopt, "VARCHAR(50)"},
      {[] { return custom("nvarchar(50)"); }, D::DuckDB, "TEXT(50)"},
      {[] { return custom("nvarchar(50)"); }, D::Oracle, "NVARCHAR2(50)"},
      {[] { return custom("nvarchar(50)"); }, D::BigQuery, "STRING"},
      {[] { return custom("nvarchar(50)"); }, D::TSQL, "nvarchar(50)"},
      {[] { return custom("NVARCHAR"); }, D::Spark, "STRING"},
      {[] { return custom("NVARCHAR(100)"); }, D::Spark, "VARCHAR(100)"},
      {[] { return custom("LongText"); }, std::nullopt, "TEXT"},
      {[] { return custom("LongText"); }, D::Snowflake, "VARCHAR"},
      {[] { return custom("LongText"); }, D::BigQuery, "STRING"},
      {[] { return custom("LongText"); }, D::MySQL, "LONGTEXT"},
      {[] { return custom("lowcardinality(String)"); }, D::ClickHouse, "LowCardinality(String)"},
      {[] { return custom("lowcardinality(String)"); }, D::PostgreSQL, "TEXT"},
      {[] { return custom("DATETIME(6)"); }, D::MySQL, "DATETIME(6)"},
      {[] { return custom("DATETIME(6)"); }, D::PostgreSQL, "TIMESTAMP(6)"},
      // Brackets that hold no size stay on the name they came with: TIMESTAMP takes none.
      {[] { return custom("DATETIME(a INT)"); }, D::PostgreSQL, "DATETIME(a INT)"},
      {[] { return custom("NCHAR(x)"); }, D::DuckDB, "NCHAR(x)"},
      {[] { return custom("datetime2(7)"); }, D::PostgreSQL, "TIMESTAMP(7)"},
      {[] { return custom("datetime2(7)"); }, D::DuckDB, "TIMESTAMP"},
      {[] { return custom("DATETIME"); }, std::nullopt, "DATETIME"},
      {[] { return custom("DATETIME"); }, D::Generic, "DATETIME"},
      {[] { return custom("DECFLOAT"); }, D::DuckDB, "DECIMAL(38, 5)"},
      {[] { return custom("decfloat(16)"); }, D::DuckDB, "decfloat(16)"},
      {[] { return custom("TIMESTAMPLTZ"); }, D::Exasol, "TIMESTAMP WITH LOCAL TIME ZONE"},
      {[] { return custom("TIMESTAMPLTZ"); }, D::MySQL, "DATETIME(6)"},
      {[] { return custom("variant"); }, D::TSQL, "SQL_VARIANT"},
      {[] { return custom("my_type(1, 2)"); }, std::nullopt, "my_type(1, 2)"},
      {[] { return custom("my_type(1, 2)"); }, D::ClickHouse, "my_type(1, 2)"},
      {[] { return custom("bit"); }, D::MySQL, "bit"},
      {[] { return custom("bit"); }, D::Snowflake, "BOOLEAN"},
      {[] { return custom("uniqueidentifier"); }, D::Hive, "STRING"},
      {[] { return custom("uniqueidentifier"); }, D::DuckDB, "UUID"},
      {[] { return custom("array"); }, D::Dremio, "LIST"},
      {[] { return custom("bytes"); }, D::Exasol, "bytes"},
      {[] { return custom("uint64"); }, D::ClickHouse, "UInt64"},
      {[] { return custom("DATETIME64(3)"); }, D::ClickHouse, "DateTime64(3)"},
  });
  // The MySQL spelling follows the keyword case, LONGTEXT above and longtext here, but
  // ClickHouse's LowCardinality keeps its mixed case under the same setting.
  EXPECT_EQ(gen_with(type_node(custom("LongText")), lower_keywords(D::MySQL)), "longtext");
  EXPECT_EQ(gen_with(type_node(custom("lowcardinality(String)")), lower_keywords(D::ClickHouse)),
            "LowCardinality(String)");
}

// Writing a type must not use one stack frame or more per level, or a depth like this could
// exhaust the stack. The type is built, written and taken apart without recursion over its levels.
TEST(DataTypes, DeepNestingDoesNotOverflow) {
  DataType t = T(T::Int{});
  // Each pass moves the type so far into a new outer array, so the loop adds a level without
  // copying those beneath it.
  for (int i = 0; i < 20000; ++i) t = boxed_array(std::move(t));
  Expression node = type_node(std::move(t));
  const std::string out = gen(node);
  // Checks the length instead of building the expected string: 3 characters for INT plus 7 for
  // each of the 20000 ARRAY<> shells, 140003 in all. A lost level or a stray space would change
  // it.
  EXPECT_EQ(out.size(), std::string("INT").size() + 20000 * std::string("ARRAY<>").size());
  // A type's own release recurses; take the levels apart one at a time.
  DataType& top = node.get<Kind::DataType>();
  // The pointer is fetched anew on each pass because assigning to top replaces the array it
  // pointed into. The loop ends when top is the innermost INT.
  while (auto* a = top.get_if<T::Array>()) {
    // The element is moved to a local first because top owns it: assigning straight from the box
    // would release the source's owner in the middle of the assignment. What is left in the old
    // box is an emptied type, so releasing it goes no deeper.
    DataType inner = std::move(*a->element_type);
    top = std::move(inner);
  }
}

}  // namespace
}  // namespace vernatic::gentest
