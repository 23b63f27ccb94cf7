// The two type readers: the data type of CAST(x AS type), column types and struct fields, and
// the word-led target type of x::type; the closing angle bracket and the helpers they share.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sql/parser/parser.hpp"
#include "sql/tokens/tokenizer.hpp"

namespace vernatic {
namespace {

using D = DialectType;

// Picks the SQL text that read_type builds around a row's type, and with it the reader under test:
// Data gives CAST(x AS type), Cast gives x::type. The enum is scoped, so Reader::Cast does not
// clash with the syntax tree type Cast that read_type looks for.
enum class Reader { Data, Cast };

// One row of the table. Rows are filled by position, so a field added or moved here means editing
// each row. The reader and the dialect are inputs of their own because one text can give different
// results: a bare map is a Custom name after ::, while vector(3) gives the same Vector from both
// readers.
struct TypeCase {
  Reader reader;
  // No value sends the text through Parser::parse; D::Generic is a dialect like the others and
  // goes through parse_with_dialect. The two are not interchangeable: after ::, mytype becomes
  // MYTYPE under D::Generic and stays mytype with no dialect.
  std::optional<D> dialect;
  // Pasted unchanged into the statement, which fixes the columns in the expected errors. "SELECT
  // CAST(x AS " is 17 characters long, so the type starts at column 18; after "SELECT x::" it
  // starts at column 11. An error names the column just past the offending token: in ENUM(1) the 1
  // stands at column 23 and the row expects 24.
  const char* type;
  // Compared as a whole string, so a new field in a type's debug text, or a reworded error,
  // changes the rows that show it.
  const char* want;  // the type's debug text, or "ERROR: " and the error
};

// The type read from CAST(x AS type) or x::type, or the error.
std::string read_type(Reader reader, std::optional<D> dialect, std::string_view type) {
  // The closing parenthesis belongs to the CAST form alone. This shows in the errors for a type
  // that stops too soon: ARRAY<INT inside CAST runs into the RParen, while nullable after :: runs
  // into the end of the input.
  const std::string sql = (reader == Reader::Data ? "SELECT CAST(x AS " : "SELECT x::") + std::string(type) +
                          (reader == Reader::Data ? ")" : "");
  // The result owns the syntax tree. The references and pointers taken below point into it, so it
  // has to stay alive until the debug text has been built.
  auto r = dialect ? Parser::parse_with_dialect(sql, Dialect::get(*dialect)) : Parser::parse(sql);
  // A failed parse becomes text as well, so expected errors and expected types go through the same
  // comparison, and an unexpected failure shows its message in the test output instead of stopping
  // the run.
  if (!r) return "ERROR: " + r.error().to_string();
  // The first projection of the first statement is the cast itself, since the statement is SELECT
  // followed by that one item.
  const Expression& e = (*r)[0].get<Kind::Select>().expressions[0];
  // The pointer is null when the item is some other node, for instance when the parser took the
  // words after x as something else than a type.
  const Cast* c = e.get_as<Cast>();
  // This text matches no expected value in the table, so the row fails and prints the node that
  // was read instead.
  if (!c) return "not a cast: " + debug_string(e);
  // Just the target type is compared. The operand and the flag that tells :: from CAST are left
  // out, which lets both readers share one form of expected text.
  return debug_string(c->to);
}

// A name without a type of its own becomes Custom, and its spelling depends on how it was read:
// int4 turns into INT4, pg_catalog.int4 keeps its case, and ClickHouse leaves String as written.
// Several words can fold into one type, as CHAR LARGE OBJECT does into Text, while CHAR LARGE
// falls back to Char. The kind of bracket counts too: STRUCT<a INT> has nested false, STRUCT(a
// INT) has nested true, and ROW takes parentheses but reports an error at the angle bracket.
TEST(DataTypes, WordsParametersAndSuffixes) {
  // Suffixes wrap from left to right, so the last one written is outermost: INT[3][] is an unsized
  // array whose elements are arrays of dimension 3, and int list[] is an array of lists. A length
  // of -1 comes out as 4294967295, which is 2^32 - 1, the unsigned 32-bit wraparound, in both
  // readers. Empty parentheses mean no length after INT, VARCHAR and TIME, but DECIMAL() and
  // TIMESTAMP() fail with Expected number. VECTOR takes its dimension and element type in either
  // order.
  const std::vector<TypeCase> cases = {
      {Reader::Data, D::Generic, "int", "Int { length: None, integer_spelling: false }"},
      {Reader::Data, D::Generic, "INT()", "Int { length: None, integer_spelling: false }"},
      {Reader::Data, D::Generic, "INTEGER", "Int { length: None, integer_spelling: true }"},
      {Reader::Data, D::Generic, "INT(11)", "Int { length: Some(11), integer_spelling: false }"},
      {Reader::Data, D::Generic, "\"varchar\"(10)", "VarChar { length: Some(10), parenthesized_length: false }"},
      {Reader::Data, D::Generic, "pg_catalog.int4", "Custom { name: \"pg_catalog.int4\" }"},
      {Reader::Data, D::Generic, "int4", "Custom { name: \"INT4\" }"},
      {Reader::Data, D::Generic, "foo(1 ,2)", "Custom { name: \"foo(1, 2)\" }"},
      {Reader::Data, D::Generic, "foo(a b)", "Custom { name: \"foo(a b)\" }"},
      {Reader::Data, D::ClickHouse, "LowCardinality(String)", "Custom { name: \"LOWCARDINALITY(String)\" }"},
      {Reader::Data, D::ClickHouse, "String", "Custom { name: \"String\" }"},
      {Reader::Data, D::ClickHouse, "Nullable(String)", "Nullable { inner: Custom { name: \"String\" } }"},
      {Reader::Data, D::ClickHouse, "DateTime64(3, 'UTC')", "Custom { name: \"DateTime64(3, 'UTC')\" }"},
      {Reader::Data, D::ClickHouse, "Time('UTC')", "Custom { name: \"Time('UTC')\" }"},
      {Reader::Data, D::ClickHouse, "JSON(skip a.b, max_dynamic_paths = 10)", "Custom { name: \"JSON(SKIP a.b, max_dynamic_paths = 10)\" }"},
      {Reader::Data, D::ClickHouse, "Object('json')", "Custom { name: \"Object('json')\" }"},
      {Reader::Data, D::ClickHouse, "Enum('a' = 1, 'b' = -2)", "Enum { values: [\"a\", \"b\"], assignments: [Some(\"1\"), Some(\"-2\")] }"},
      {Reader::Data, D::ClickHouse, "Enum(NULL)", "Enum { values: [\"NULL\"], assignments: [None] }"},
      {Reader::Data, D::Materialize, "int list", "List { element_type: Int { length: None, integer_spelling: false } }"},
      {Reader::Data, D::Materialize, "int list[]", "Array { element_type: List { element_type: Int { length: None, integer_spelling: false } }, dimension: None }"},
      {Reader::Data, D::Generic, "VARCHAR(10)[]", "Array { element_type: VarChar { length: Some(10), parenthesized_length: false }, dimension: None }"},
      {Reader::Data, D::Generic, "NVARCHAR(10)", "Custom { name: \"NVARCHAR(10)\" }"},
      {Reader::Data, D::Generic, "NATIONAL CHARACTER VARYING(30)", "VarChar { length: Some(30), parenthesized_length: false }"},
      {Reader::Data, D::Generic, "NATIONAL CHAR(10)", "Custom { name: \"NCHAR(10)\" }"},
      {Reader::Data, D::Generic, "NATIONAL", "Custom { name: \"NATIONAL\" }"},
      {Reader::Data, D::Generic, "DATETIME", "Custom { name: \"DATETIME\" }"},
      {Reader::Data, D::Generic, "DATETIME2(7)", "Custom { name: \"DATETIME2(7)\" }"},
      {Reader::Data, D::Generic, "VARCHAR(MAX)", "Custom { name: \"VARCHAR(MAX)\" }"},
      {Reader::Data, D::Generic, "nvarchar(max)", "Custom { name: \"NVARCHAR(MAX)\" }"},
      {Reader::Data, D::Generic, "VARCHAR((10))", "VarChar { length: Some(10), parenthesized_length: true }"},
      {Reader::Data, D::Generic, "VARCHAR()", "VarChar { length: None, parenthesized_length: false }"},
      {Reader::Data, D::Generic, "DECIMAL(10, 2)", "Decimal { precision: Some(10), scale: Some(2) }"},
      {Reader::Data, D::Generic, "FLOAT(53)", "Float { precision: Some(53), scale: None, real_spelling: false }"},
      {Reader::Data, D::Generic, "REAL", "Float { precision: None, scale: None, real_spelling: true }"},
      {Reader::Data, D::Generic, "DOUBLE PRECISION", "Double { precision: None, scale: None }"},
      {Reader::Data, D::Generic, "DECIMAL()", "ERROR: Parse error at line 1, column 27: Expected number"},
      {Reader::Data, D::Generic, "CHARACTER VARYING(20)", "VarChar { length: Some(20), parenthesized_length: false }"},
      {Reader::Data, D::Generic, "CHAR LARGE OBJECT", "Text"},
      {Reader::Data, D::Generic, "CHAR LARGE", "Char { length: None }"},
      {Reader::Data, D::Generic, "CHAR CHARACTER SET latin1", "CharacterSet { name: \"latin1\" }"},
      {Reader::Data, D::Generic, "BINARY LARGE OBJECT", "Blob"},
      {Reader::Data, D::Generic, "BINARY VARYING(8)", "VarBinary { length: Some(8) }"},
      {Reader::Data, D::Generic, "VARBINARY(MAX)", "Custom { name: \"VARBINARY(MAX)\" }"},
      {Reader::Data, D::Generic, "TEXT(10)", "TextWithLength { length: 10 }"},
      {Reader::Data, D::Generic, "LONG VARCHAR", "Text"},
      {Reader::Data, D::Generic, "TIMESTAMP(3) WITH TIME ZONE", "Timestamp { precision: Some(3), timezone: true }"},
      {Reader::Data, D::Generic, "TIMESTAMP WITH LOCAL TIME ZONE", "Custom { name: \"TIMESTAMPLTZ\" }"},
      {Reader::Data, D::Generic, "TIMESTAMP WITH", "Timestamp { precision: None, timezone: true }"},
      {Reader::Data, D::Generic, "TIMESTAMP_LTZ(9)", "Custom { name: \"TIMESTAMPLTZ(9)\" }"},
      {Reader::Data, D::Generic, "TIMESTAMP()", "ERROR: Parse error at line 1, column 29: Expected number"},
      {Reader::Data, D::Generic, "TIME() WITHOUT TIME ZONE", "Time { precision: None, timezone: false }"},
      {Reader::Data, D::Generic, "INTERVAL DAY TO SECOND", "Interval { unit: Some(\"DAY\"), to: Some(\"SECOND\") }"},
      {Reader::Data, D::Generic, "UNSIGNED INT", "Custom { name: \"UNSIGNED\" }"},
      {Reader::Data, D::Generic, "ANY TYPE", "Custom { name: \"ANY TYPE\" }"},
      {Reader::Data, D::Generic, "VARCHAR(-1)", "VarChar { length: Some(4294967295), parenthesized_length: false }"},
      {Reader::Data, D::Generic, "ARRAY<INT>", "Array { element_type: Int { length: None, integer_spelling: false }, dimension: None }"},
      {Reader::Data, D::Generic, "ARRAY(INT)", "Array { element_type: Int { length: None, integer_spelling: false }, dimension: None }"},
      {Reader::Data, D::Generic, "ARRAY<INT>[]", "Array { element_type: Array { element_type: Int { length: None, integer_spelling: false }, dimension: None }, dimension: None }"},
      {Reader::Data, D::Generic, "ARRAY", "Custom { name: \"ARRAY\" }"},
      {Reader::Data, D::Generic, "MAP<VARCHAR, INT>", "Map { key_type: VarChar { length: None, parenthesized_length: false }, value_type: Int { length: None, integer_spelling: false } }"},
      {Reader::Data, D::Generic, "MAP(VARCHAR, INT)", "Map { key_type: VarChar { length: None, parenthesized_length: false }, value_type: Int { length: None, integer_spelling: false } }"},
      {Reader::Data, D::Generic, "MAP[VARCHAR => INT]", "Map { key_type: VarChar { length: None, parenthesized_length: false }, value_type: Int { length: None, integer_spelling: false } }"},
      {Reader::Data, D::Generic, "MAP<VARCHAR INT>", "ERROR: Parse error at line 1, column 33: Expected Comma, got Var ('INT') near [MAP<VARCHAR INT>)]"},
      {Reader::Data, D::Generic, "ARRAY<ARRAY<INT>>", "Array { element_type: Array { element_type: Int { length: None, integer_spelling: false }, dimension: None }, dimension: None }"},
      {Reader::Data, D::Generic, "MAP<VARCHAR, ARRAY<INT>>", "Map { key_type: VarChar { length: None, parenthesized_length: false }, value_type: Array { element_type: Int { length: None, integer_spelling: false }, dimension: None } }"},
      {Reader::Data, D::Generic, "STRUCT<a INT>", "Struct { fields: [StructField { name: \"a\", data_type: Int { length: None, integer_spelling: false }, options: [], comment: None }], nested: false }"},
      {Reader::Data, D::Generic, "STRUCT(a INT)", "Struct { fields: [StructField { name: \"a\", data_type: Int { length: None, integer_spelling: false }, options: [], comment: None }], nested: true }"},
      {Reader::Data, D::Generic, "ROW(a INT)", "Struct { fields: [StructField { name: \"a\", data_type: Int { length: None, integer_spelling: false }, options: [], comment: None }], nested: true }"},
      {Reader::Data, D::Generic, "RECORD(a INT)", "Struct { fields: [StructField { name: \"a\", data_type: Int { length: None, integer_spelling: false }, options: [], comment: None }], nested: true }"},
      {Reader::Data, D::Generic, "ROW<a INT>", "ERROR: Parse error at line 1, column 22: Expected RParen, got Lt ('<') near [x AS ROW<a INT>]"},
      {Reader::Data, D::Generic, "UNION(a INT, b TEXT)", "Union { fields: [(\"a\", Int { length: None, integer_spelling: false }), (\"b\", Text)] }"},
      {Reader::Data, D::Generic, "union", "Custom { name: \"union\" }"},
      {Reader::Data, D::Generic, "OBJECT(a INT NOT NULL, b TEXT) RENAME FIELDS", "Object { fields: [(\"a\", Int { length: None, integer_spelling: false }, true), (\"b\", Text, false)], modifier: Some(\"RENAME FIELDS\") }"},
      {Reader::Data, D::Generic, "OBJECT()", "Object { fields: [], modifier: None }"},
      {Reader::Data, D::Generic, "ENUM('a', 'b')", "Enum { values: [\"a\", \"b\"], assignments: [None, None] }"},
      {Reader::Data, D::Generic, "ENUM(1)", "ERROR: Parse error at line 1, column 24: Expected string, got Number"},
      {Reader::Data, D::Generic, "SET()", "Set { values: [] }"},
      {Reader::Data, D::Generic, "SET('x', 'y')", "Set { values: [\"x\", \"y\"] }"},
      {Reader::Data, D::Generic, "NULLABLE", "ERROR: Parse error at line 1, column 27: Expected LParen, got RParen (')') near [x AS NULLABLE)]"},
      {Reader::Data, D::Generic, "NULLABLE(NULLABLE(INT))", "Nullable { inner: Nullable { inner: Int { length: None, integer_spelling: false } } }"},
      {Reader::Data, D::Generic, "VECTOR(3)", "Vector { element_type: None, dimension: Some(3) }"},
      {Reader::Data, D::Generic, "VECTOR(3, F32)", "Vector { element_type: Some(Float { precision: None, scale: None, real_spelling: false }), dimension: Some(3) }"},
      {Reader::Data, D::Generic, "VECTOR(3, BFLOAT16)", "Vector { element_type: Some(Custom { name: \"BFLOAT16\" }), dimension: Some(3) }"},
      {Reader::Data, D::Generic, "VECTOR(FLOAT, 3)", "Vector { element_type: Some(Float { precision: None, scale: None, real_spelling: false }), dimension: Some(3) }"},
      {Reader::Data, D::Generic, "POINT SRID 4326", "Geometry { subtype: Some(\"POINT\"), srid: Some(4326) }"},
      {Reader::Data, D::Generic, "POINT", "Geometry { subtype: Some(\"POINT\"), srid: None }"},
      {Reader::Data, D::Generic, "GEOMETRY(POINT, 4326)", "Geometry { subtype: Some(\"POINT\"), srid: Some(4326) }"},
      {Reader::Data, D::Generic, "GEOGRAPHY(4326)", "Geography { subtype: None, srid: Some(4326) }"},
      {Reader::Data, D::Generic, "STRUCT<>", "Struct { fields: [], nested: false }"},
      {Reader::Data, D::Generic, "ROW()", "Struct { fields: [], nested: true }"},
      {Reader::Data, D::Generic, "STRUCT<INT, STRING>", "Struct { fields: [StructField { name: \"\", data_type: Int { length: None, integer_spelling: false }, options: [], comment: None }, StructField { name: \"\", data_type: Text, options: [], comment: None }], nested: false }"},
      {Reader::Data, D::Generic, "STRUCT<x STRUCT<y INT>>", "Struct { fields: [StructField { name: \"x\", data_type: Struct { fields: [StructField { name: \"y\", data_type: Int { length: None, integer_spelling: false }, options: [], comment: None }], nested: false }, options: [], comment: None }], nested: false }"},
      {Reader::Data, D::Generic, "STRUCT<ARRAY<INT>>", "Struct { fields: [StructField { name: \"\", data_type: Array { element_type: Int { length: None, integer_spelling: false }, dimension: None }, options: [], comment: None }], nested: false }"},
      {Reader::Data, D::Generic, "STRUCT<\"Col\" INT>", "Struct { fields: [StructField { name: \"\\\"Col\\\"\", data_type: Int { length: None, integer_spelling: false }, options: [], comment: None }], nested: false }"},
      {Reader::Data, D::Generic, "STRUCT<a INT COMMENT 'c' OPTIONS(description = 'd')>", "Struct { fields: [StructField { name: \"a\", data_type: Int { length: None, integer_spelling: false }, options: [Eq(BinaryOp { left: Column(Column { name: Identifier { name: \"description\", quoted: false, trailing_comments: [], span: None }, table: None, join_mark: false, trailing_comments: [], span: None, inferred_type: None }), right: Literal(String(\"d\")), left_comments: [], operator_comments: [], trailing_comments: [], inferred_type: None })], comment: Some(\"c\") }], nested: false }"},
      {Reader::Data, D::Generic, "STRUCT<INT64 OPTIONS(x = 1)>", "Struct { fields: [StructField { name: \"\", data_type: Custom { name: \"INT64\" }, options: [Eq(BinaryOp { left: Column(Column { name: Identifier { name: \"x\", quoted: false, trailing_comments: [], span: None }, table: None, join_mark: false, trailing_comments: [], span: None, inferred_type: None }), right: Literal(Number(\"1\")), left_comments: [], operator_comments: [], trailing_comments: [], inferred_type: None })], comment: None }], nested: false }"},
      {Reader::Data, D::Generic, "STRUCT<a: INT>", "Struct { fields: [StructField { name: \"a\", data_type: Int { length: None, integer_spelling: false }, options: [], comment: None }], nested: false }"},
      {Reader::Data, D::Generic, "INT ARRAY", "Array { element_type: Int { length: None, integer_spelling: false }, dimension: None }"},
      {Reader::Data, D::Generic, "INT ARRAY[4]", "Array { element_type: Int { length: None, integer_spelling: false }, dimension: Some(4) }"},
      {Reader::Data, D::Generic, "INT[3][]", "Array { element_type: Array { element_type: Int { length: None, integer_spelling: false }, dimension: Some(3) }, dimension: None }"},
      {Reader::Data, D::Generic, "INT[x]", "ERROR: Parse error at line 1, column 23: Expected RBracket, got Var ('x') near [AS INT[x])]"},
      {Reader::Data, D::Generic, "ARRAY<INT", "ERROR: Parse error at line 1, column 28: Expected Gt, got RParen"},
      {Reader::Data, D::Generic, "ARRAY<INT, TEXT>", "ERROR: Parse error at line 1, column 28: Expected Gt, got Comma"},
      {Reader::Data, D::Generic, "BIT VARYING", "VarBit { length: None }"},
      {Reader::Data, D::Generic, "bit varying(5)", "VarBit { length: Some(5) }"},
      {Reader::Data, D::Generic, "\"BIT VARYING\"(5)", "VarBit { length: Some(5) }"},
      {Reader::Data, D::Generic, "UUID", "Uuid"},
      {Reader::Data, D::Generic, "JSON", "Json"},
      {Reader::Data, D::Generic, "JSONB", "JsonB"},
      {Reader::Data, D::Generic, "BYTEA", "VarBinary { length: None }"},
      {Reader::Cast, D::Generic, "int", "Int { length: None, integer_spelling: false }"},
      {Reader::Cast, D::Generic, "INTEGER(4)", "Int { length: Some(4), integer_spelling: true }"},
      {Reader::Cast, D::Generic, "real", "Float { precision: None, scale: None, real_spelling: true }"},
      {Reader::Cast, D::Generic, "float(10,2)", "Float { precision: Some(10), scale: Some(2), real_spelling: false }"},
      {Reader::Cast, D::Generic, "double precision", "Double { precision: None, scale: None }"},
      {Reader::Cast, D::Generic, "binary_double", "Double { precision: None, scale: None }"},
      {Reader::Cast, D::Generic, "character varying(20)", "VarChar { length: Some(20), parenthesized_length: false }"},
      {Reader::Cast, D::Generic, "char varying", "VarChar { length: None, parenthesized_length: false }"},
      {Reader::Cast, D::Generic, "varchar()", "VarChar { length: None, parenthesized_length: false }"},
      {Reader::Cast, D::Generic, "varchar(max)", "Custom { name: \"VARCHAR(MAX)\" }"},
      {Reader::Cast, D::Generic, "nvarchar(MAX)", "Custom { name: \"NVARCHAR(MAX)\" }"},
      {Reader::Cast, D::Generic, "timestamp(3) with time zone", "Timestamp { precision: Some(3), timezone: true }"},
      {Reader::Cast, D::Generic, "timestamp with local time zone", "Custom { name: \"TIMESTAMPLTZ\" }"},
      {Reader::Cast, D::Generic, "time without time zone", "Time { precision: None, timezone: false }"},
      {Reader::Cast, D::Generic, "timestamp_ltz(9)", "Custom { name: \"TIMESTAMPLTZ(9)\" }"},
      {Reader::Cast, D::Generic, "interval day to second", "Interval { unit: Some(\"DAY\"), to: Some(\"SECOND\") }"},
      {Reader::Cast, D::Generic, "map(text, int)", "Map { key_type: Text, value_type: Int { length: None, integer_spelling: false } }"},
      {Reader::Cast, D::Generic, "map<text, int>", "Map { key_type: Text, value_type: Int { length: None, integer_spelling: false } }"},
      {Reader::Cast, D::Generic, "map[text => int]", "Map { key_type: Text, value_type: Int { length: None, integer_spelling: false } }"},
      {Reader::Cast, D::Generic, "map", "Custom { name: \"MAP\" }"},
      {Reader::Cast, D::Generic, "struct<a int>", "Struct { fields: [StructField { name: \"a\", data_type: Int { length: None, integer_spelling: false }, options: [], comment: None }], nested: false }"},
      {Reader::Cast, D::Generic, "row(a int)", "Struct { fields: [StructField { name: \"a\", data_type: Int { length: None, integer_spelling: false }, options: [], comment: None }], nested: true }"},
      {Reader::Cast, D::Generic, "\"int\"", "Int { length: None, integer_spelling: false }"},
      {Reader::Cast, D::Generic, "\"MyType\"", "Custom { name: \"\\\"MyType\\\"\" }"},
      {Reader::Cast, D::Generic, "myschema.mytype", "Custom { name: \"myschema.mytype\" }"},
      {Reader::Cast, D::Generic, "mytype", "Custom { name: \"MYTYPE\" }"},
      {Reader::Cast, std::nullopt, "mytype", "Custom { name: \"mytype\" }"},
      {Reader::Cast, D::ClickHouse, "LowCardinality(String)", "Custom { name: \"LOWCARDINALITY(String)\" }"},
      {Reader::Cast, D::ClickHouse, "JSON(max_dynamic_paths = 10)", "Custom { name: \"JSON(max_dynamic_paths = 10)\" }"},
      // Arguments are read as CAST reads them: SingleStore writes CAST(a AS X(1)) as a :> X(1).
      {Reader::Cast, D::Generic, "mytype(1)", "Custom { name: \"MYTYPE(1)\" }"},
      {Reader::Cast, D::PostgreSQL, "geo(4326, 2)", "Custom { name: \"GEO(4326, 2)\" }"},
      {Reader::Cast, D::PostgreSQL, "int[]", "Array { element_type: Int { length: None, integer_spelling: false }, dimension: None }"},
      {Reader::Cast, D::Materialize, "int list list", "List { element_type: List { element_type: Int { length: None, integer_spelling: false } } }"},
      {Reader::Cast, D::DuckDB, "int[3]", "Array { element_type: Int { length: None, integer_spelling: false }, dimension: Some(3) }"},
      {Reader::Cast, D::Generic, "vector(3, F32)", "Vector { element_type: Some(Float { precision: None, scale: None, real_spelling: false }), dimension: Some(3) }"},
      {Reader::Cast, D::Generic, "vector(int, 3)", "Vector { element_type: Some(Int { length: None, integer_spelling: false }), dimension: Some(3) }"},
      {Reader::Cast, D::Generic, "vector(3)", "Vector { element_type: None, dimension: Some(3) }"},
      {Reader::Cast, D::Generic, "vector(3, bfloat16)", "Vector { element_type: Some(Custom { name: \"bfloat16\" }), dimension: Some(3) }"},
      {Reader::Cast, D::Generic, "nullable", "ERROR: Parse error at line 1, column 19: Expected LParen, got end of input ('') near [x::nullable]"},
      {Reader::Cast, D::Generic, "varchar(-1)", "VarChar { length: Some(4294967295), parenthesized_length: false }"},
      {Reader::Cast, D::Generic, "char character set utf8mb4", "CharacterSet { name: \"utf8mb4\" }"},
      {Reader::Cast, D::Generic, "char character", "Char { length: None }"},
      {Reader::Cast, D::Generic, "bpchar(5)", "Char { length: Some(5) }"},
      // NUMBER is the name after :: as after AS: both readers give one tree for one text.
      {Reader::Cast, D::Generic, "number(10, 2)", "Custom { name: \"NUMBER(10, 2)\" }"},
      {Reader::Data, D::Generic, "number(10, 2)", "Custom { name: \"NUMBER(10, 2)\" }"},
      {Reader::Cast, D::Generic, "number", "Custom { name: \"NUMBER\" }"},
      {Reader::Data, D::Generic, "number", "Custom { name: \"NUMBER\" }"},
      {Reader::Cast, D::Generic, "signed integer", "Custom { name: \"SIGNED\" }"},
      {Reader::Cast, D::Generic, "int4", "Custom { name: \"INT4\" }"},
      {Reader::Cast, D::Generic, "datetime", "Custom { name: \"DATETIME\" }"},
  };
  // EXPECT_EQ does not end the test, so one run reports each row that differs. All of those
  // failures carry the same source line, so the message has to name the reader, the type and the
  // dialect to tell which row it was.
  for (const auto& c : cases)
    EXPECT_EQ(read_type(c.reader, c.dialect, c.type), c.want)
        << (c.reader == Reader::Data ? "AS " : "::") << c.type << " in "
        << (c.dialect ? dialect_name(*c.dialect) : "no dialect");
}

// Builds a parser over a bare fragment instead of a whole statement, so a test can call one
// parsing method and then look at the position and the tokens it leaves. The fragment starts at
// offset 0 and column 1, which is what the expected spans below count from.
Parser parser_over(std::string_view sql, std::optional<D> dialect = D::Generic) {
  // The tokenizer settings and the dialect handed to the parser come from the same argument, so
  // that the text is split into tokens by the rules of the dialect that then reads them. Without a
  // dialect the default settings are used.
  const TokenizerConfig config = dialect ? Dialect::get(*dialect).tokenizer_config : TokenizerConfig::default_config();
  auto tokens = Tokenizer::tokenize(config, sql);
  EXPECT_TRUE(tokens);
  // The token list is moved into the parser, so tokens must not be used after this line. The text
  // is passed as a std::string of its own, because the view belongs to the caller.
  return Parser(std::move(*tokens), std::string(sql), dialect);
}

// A >> that closes two lists is split: the first half closes the inner list, the second, one
// column further on, stays for the outer one and carries no comments.
TEST(DataTypes, ClosingAngleSplitsAShiftToken) {
  // The tokenizer yields the two closing brackets as one token over offsets 15 to 17: ARRAY takes
  // 0 to 5, the bracket 5 to 6, the inner ARRAY 6 to 11, its bracket 11 to 12 and INT 12 to 15.
  // Both lists have to be closed from that one token.
  Parser p = parser_over("ARRAY<ARRAY<INT>> /* c */ tail");
  auto t = p.parse_data_type();
  ASSERT_TRUE(t) << t.error().to_string();
  EXPECT_EQ(debug_string(*t),
            "Array { element_type: Array { element_type: Int { length: None, integer_spelling: false }, dimension: None }, "
            "dimension: None }");
  // Guards the peek below: a parser that had run past tail would have no token left to show.
  ASSERT_LT(p.position(), p.tokens().size());
  // Both halves are consumed and nothing more, so the next token is the word after the comment.
  EXPECT_EQ(p.peek().text, "tail");
  // The split changes the parser's own token list, so the token just before the current position
  // is the second half and not the whole shift token.
  const Token& second = p.tokens()[p.position() - 1];
  EXPECT_EQ(second.token_type, TokenType::Gt);
  // The halves of 15 to 17 are 15 to 16 and 16 to 17. Without the adjusted span the second one
  // would still claim the offset of the first.
  EXPECT_EQ(second.span.start, 16u);
  EXPECT_EQ(second.span.end, 17u);
  EXPECT_TRUE(second.trailing_comments.empty());

  // With one list open only the first half is taken; the other > is left to the caller.
  Parser one = parser_over("ARRAY<INT>>");
  // The inner type needs a single bracket here, so parse_data_type must stop in the middle of what
  // was one token.
  auto single = one.parse_data_type();
  ASSERT_TRUE(single);
  // The remaining half has to count as a real token. Otherwise a caller that still has an outer
  // list open would see the end of the input.
  ASSERT_FALSE(one.at_end());
  EXPECT_EQ(one.peek().token_type, TokenType::Gt);
  // The shift token covers offsets 9 to 11, after ARRAY, the opening bracket and INT, so the half
  // that is left begins at 10.
  EXPECT_EQ(one.peek().span.start, 10u);

  // The comments before a >> go with its first half.
  Parser commented = parser_over("ARRAY<ARRAY<INT /* a */ >>");
  // A comment between the type and the shift token must not keep the two lists from closing. Here
  // success alone is checked; the parser below looks at where such a comment ends up.
  ASSERT_TRUE(commented.parse_data_type());
  // Calls the splitting method directly, without a type before it, because the first half is then
  // returned and its comments and span can be read.
  Parser closing = parser_over("/* lead */ >> x");
  auto first = closing.expect_closing_angle();
  ASSERT_TRUE(first);
  // The comment is stored with its delimiters, and it is the sole entry.
  EXPECT_EQ(first->leading_comments, std::vector<std::string>{"/* lead */"});
  // The returned half is one character wide, although the token it came from had two.
  EXPECT_EQ(first->span.end, first->span.start + 1);
  EXPECT_EQ(closing.peek().token_type, TokenType::Gt);
  // The comment moved with the first half and was not copied, so it would not turn up twice when
  // the tokens are written out again.
  EXPECT_TRUE(closing.peek().leading_comments.empty());
  // The column moves along with the offset, so an error raised at the second half points at that
  // bracket.
  EXPECT_EQ(closing.peek().span.column, first->span.column + 1);

  // The failing case: the next token is no closing bracket at all.
  Parser none = parser_over("x");
  auto missing = none.expect_closing_angle();
  ASSERT_FALSE(missing);
  // The x stands at column 1 and the message says 2, since errors are placed just past the
  // offending token.
  EXPECT_EQ(missing.error().to_string(), "Parse error at line 1, column 2: Expected Gt, got Var");
  // A failed call consumes nothing, so the caller can still try another reading from the same
  // token.
  EXPECT_EQ(none.position(), 0u);
}

// Here the type name has already been taken by the caller and arrives as an argument, while the
// parser holds just what follows it. When the following tokens do not suit that name, the method
// succeeds with a Custom type and leaves them alone, and it is the caller who goes on from there.
TEST(DataTypes, NamedCompositeTypesAfterAName) {
  struct Case {
    // Passed as an argument and not as a token, so it has no part in the count of tokens left.
    const char* name;
    const char* rest;
    const char* want;
    // Counts real tokens: "(1)" leaves 3 and "<a INT>" leaves 4, so the list holds no extra token
    // for the end of the input. A value of 0 means that the whole rest was read as part of the
    // type.
    std::size_t left;  // tokens not consumed
  };
  // The accepted brackets are narrower than in CAST. MAP and ARRAY are followed up with angle
  // brackets here, but with parentheses they stay Custom and the tokens remain, whereas CAST(x AS
  // ARRAY(INT)) gives an Array. STRUCT does take parentheses, with nested true. ROW with an angle
  // bracket, an error in CAST, is a plain Custom here, and so is POINT with its argument.
  const std::vector<Case> cases = {
      {"POINT", "(1)", "Custom { name: \"POINT\" }", 3},
      {"ROW", "<a INT>", "Custom { name: \"ROW\" }", 4},
      {"MAP", "(a, b)", "Custom { name: \"MAP\" }", 5},
      {"ARRAY", "(INT)", "Custom { name: \"ARRAY\" }", 3},
      {"MAP", "<TEXT, INT>", "Map { key_type: Text, value_type: Int { length: None, integer_spelling: false } }", 0},
      {"STRUCT", "(a INT)",
       "Struct { fields: [StructField { name: \"a\", data_type: Int { length: None, integer_spelling: false }, options: "
       "[], comment: None }], nested: true }",
       0},
      {"ARRAY", "<TEXT>", "Array { element_type: Text, dimension: None }", 0},
  };
  for (const auto& c : cases) {
    // A new parser for each row, so the position starts at 0 and the count of tokens left depends
    // on this row alone.
    Parser p = parser_over(c.rest);
    auto t = p.parse_named_composite_type(c.name);
    // Stops the test at the first row that fails to parse, because the two checks below need the
    // type. The message prints the name and the rest next to each other, as they would stand in
    // SQL.
    ASSERT_TRUE(t) << c.name << c.rest << ": " << t.error().to_string();
    EXPECT_EQ(debug_string(*t), c.want) << c.name << c.rest;
    // The debug text alone cannot tell whether the Custom fallback swallowed the bracketed part,
    // so the consumed length is checked as well.
    EXPECT_EQ(p.tokens().size() - p.position(), c.left) << c.name << c.rest;
  }
}

// These two functions take plain text and need no parser. An unknown name is kept exactly as
// written by simple_data_type_from_name, so Int4 stays Int4; the upper-case INT4 seen in the table
// above is therefore not the work of this function.
TEST(DataTypes, SharedHelpers) {
  EXPECT_EQ(debug_string(parser::simple_data_type_from_name("bytea")), "VarBinary { length: None }");
  EXPECT_EQ(debug_string(parser::simple_data_type_from_name("string")), "Text");
  EXPECT_EQ(debug_string(parser::simple_data_type_from_name("timetz")), "Time { precision: None, timezone: true }");
  EXPECT_EQ(debug_string(parser::simple_data_type_from_name("Int4")), "Custom { name: \"Int4\" }");
  EXPECT_EQ(debug_string(parser::simple_data_type_from_name("")), "Custom { name: \"\" }");
  // The word is raised where it begins an item, at the start of the text or after a comma, and has
  // something after it. As a value, in max_x = skip, it keeps its case. This matches the
  // ClickHouse row above, where JSON(skip a.b, ...) comes out with SKIP.
  EXPECT_EQ(parser::uppercase_skip_prefixes("skip a.b, Skip c, max_x = skip"), "SKIP a.b, SKIP c, max_x = skip");
  // A longer word that merely begins with the same letters is left as it is.
  EXPECT_EQ(parser::uppercase_skip_prefixes("skipper a"), "skipper a");
  // With nothing after it, the word is no prefix and stays lower-case.
  EXPECT_EQ(parser::uppercase_skip_prefixes("skip"), "skip");
}

// A type nested past the operand limit is reported, not followed down the stack.
TEST(DataTypes, DeepTypesStopAtTheNestingLimit) {
  // Given without a position, because the three inputs reach the limit at different columns. The
  // number in it is part of the expected text, so changing the limit in the parser means changing
  // this line.
  const std::string message = "Maximum expression nesting depth (1004) exceeded";
  // Three shapes are tried, because depth can come from nested brackets in the CAST reader, from
  // suffixes after a finished type, and from parentheses in the :: reader.
  std::string nested = "SELECT CAST(x AS ";
  for (int i = 0; i < 100000; ++i) nested += "ARRAY<";
  nested += "INT";
  // Each shift token closes two lists, so 50000 of them balance the 100000 opened above. The input
  // is well formed, and depth is the one reason to refuse it.
  for (int i = 0; i < 50000; ++i) nested += ">>";
  nested += ")";
  std::string suffixes = "SELECT CAST(x AS INT";
  // Each pair of brackets wraps the type read so far in one more array. The text looks flat, but
  // the tree gets one level deeper per pair, so this path needs the limit as much as the nested
  // one.
  for (int i = 0; i < 100000; ++i) suffixes += "[]";
  suffixes += ")";
  std::string casts = "SELECT x::";
  for (int i = 0; i < 100000; ++i) casts += "array(";
  // One closing parenthesis for each array( opened above; the two counts must stay equal.
  casts += "int" + std::string(100000, ')');
  // The list holds pointers, so the long strings are not copied into it.
  for (const std::string* sql : {&nested, &suffixes, &casts}) {
    auto r = Parser::parse(*sql);
    // The check has to be fatal, since a successful result has no error to read on the next line.
    ASSERT_FALSE(r);
    // Searches for the message instead of comparing the whole error, which also carries the
    // position.
    EXPECT_NE(r.error().to_string().find(message), std::string::npos) << r.error().to_string();
  }
  // 200 levels are well inside the limit.
  std::string fine = "SELECT CAST(x AS " + std::string() ;
  // 200 opening brackets against 100 shift tokens, so this also checks that splitting works a
  // hundred times in a row within one type.
  for (int i = 0; i < 200; ++i) fine += "ARRAY<";
  fine += "INT";
  for (int i = 0; i < 100; ++i) fine += ">>";
  fine += ")";
  EXPECT_TRUE(Parser::parse(fine));
}

}  // namespace
}  // namespace vernatic
