// CREATE and CREATE TABLE: the dispatch of the object kinds, the edge cases of column
// definitions, constraints and table options, their errors, and deep input. Each case reads a
// statement in a dialect and states the tree it gives as an outline (the compact debug text
// without the fields left at their defaults), or the exact error.
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "sql/parser/parser.hpp"
#include "sql/worker.hpp"

namespace vernatic {
namespace {

using D = DialectType;

// Parses whole statements and compares each result, as one string, with a stated text. check
// passes every Case to read, which parses it in its dialect; outline then shortens the debug text
// of the tree, and a failed parse gives its message instead. The expectations depend on the exact
// form of that debug text and on outline's removal of default fields, so a change to either shows
// up in many cases at once. The last test works differently: it builds statements nested far
// beyond the parser's limit, runs them on a worker and looks for the nesting error.
struct Case {
  // Set for each case, because the same words can be right in one dialect and an error in another:
  // a CHECK without parentheses reads in ClickHouse and fails in Generic.
  D dialect;
  const char* sql;
  // Either the outline of the tree or "error: " and the whole message. An error column is the one
  // after the end of the token: in "CREATE SYNONYM s t" the t stands in column 18 and is reported
  // as 19.
  const char* expected;
};

// Drops the fields that hold None, [] or false, and writes unquoted identifiers as their names.
std::string outline(std::string text) {
  // Matches only identifiers that are unquoted and have no comments and no span, so that nothing
  // is lost when the bare name replaces them. A quoted one stays visible as Identifier { name:
  // "Fast", quoted: true }.
  static const std::regex kName(R"re(Identifier \{ name: "([^"]*)", quoted: false, trailing_comments: \[\], span: None \})re");
  // Turns a source span into None, so expectations do not depend on text offsets. The pattern ends
  // at the first closing brace, which is enough because a span's text has no braces inside.
  static const std::regex kSpan(R"~(span: Some\(Span \{[^}]*\}\))~");
  // Matches a default field that follows another field. The lookahead leaves the next comma in
  // place, so it can open the following match. The field called value is exempt, since
  // BooleanLiteral { value: false } would otherwise lose its content. Zeros and empty strings are
  // no defaults here: a column without a type still shows name: "".
  static const std::regex kAfterComma(R"~(, (?!value:)[a-z_]+: (?:None|\[\]|false)(?=[,} )]))~");
  // Matches a default field right after the brace with more fields behind it: "{ x: None, y: 1 }"
  // becomes "{ y: 1 }".
  static const std::regex kFirst(R"~(\{ (?!value:)[a-z_]+: (?:None|\[\]|false), )~");
  // Matches a default field that stands alone in its braces. "Int { length: None,
  // integer_spelling: false }" first loses its second field to kAfterComma, then its first to this
  // pattern, and ends as "Int { }".
  static const std::regex kOnly(R"~(\{ (?!value:)[a-z_]+: (?:None|\[\]|false) \})~");
  // The order matters twice. Spans go first, because kName only matches "span: None". Names go
  // before the loop, because the loop would remove the "quoted: false" and "trailing_comments: []"
  // that kName looks for.
  text = std::regex_replace(std::regex_replace(text, kSpan, "span: None"), kName, "$1");
  std::string prev;
  // Repeats until a pass changes nothing. That point is reached, since a replacement only ever
  // shortens the text and "{ }" matches none of the patterns. As a result, a new node field at its
  // default leaves the expectations alone, while a field that takes another value appears in the
  // outline and fails the case.
  while (prev != text) {
    prev = text;
    text = std::regex_replace(text, kAfterComma, "");
    text = std::regex_replace(text, kFirst, "{ ");
    text = std::regex_replace(text, kOnly, "{ }");
  }
  return text;
}

// Gives one string for success and failure alike, so a case needs no separate flag for which of
// the two it expects.
std::string read(D dialect, std::string_view sql) {
  auto r = Parser::parse_with_dialect(sql, Dialect::get(dialect));
  // The prefix keeps a message from being mistaken for a tree.
  if (!r) return "error: " + r.error().to_string();
  std::string out;
  // A text may hold several statements; their outlines are put on separate lines, with no break
  // before the first.
  for (const Expression& e : *r) out += (out.empty() ? "" : "\n") + outline(debug_string(e));
  return out;
}

void check(const std::vector<Case>& cases) {
  // A failed EXPECT_EQ does not end the loop, so one run reports every case that differs. The
  // dialect and the SQL go into the message because all cases fail on this same source line.
  for (const Case& c : cases) EXPECT_EQ(read(c.dialect, c.sql), c.expected) << dialect_name(c.dialect) << ": " << c.sql;
}

// The object keyword picks the parser; unknown objects are kept as text.
TEST(CreateDispatch, ObjectKinds) {
  // Words before the object keyword end up in the node: OR ALTER as a flag, NONCLUSTERED
  // COLUMNSTORE as one text, ALGORITHM = merge in upper case while the definer keeps its spelling.
  // CREATE FLOW is kept as a Command and the streaming table as Raw, both with the full statement
  // text. A plain or TRANSIENT table needs something after its name and fails at the end of input,
  // whereas a DYNAMIC table may stop there. The return type INT of a function is held as a custom
  // type name, unlike the INT of a column.
  check({
      {D::PostgreSQL, "CREATE VIEW v AS SELECT 1",
       "CreateView(CreateView { name: TableRef { name: v }, query: Select(Select { expressions: [Literal(Number(\"1\"))] }), security_sql_style: true })"},
      {D::MySQL, "CREATE ALGORITHM = merge DEFINER = admin SQL SECURITY INVOKER VIEW v AS SELECT 1",
       "CreateView(CreateView { name: TableRef { name: v }, query: Select(Select { expressions: [Literal(Number(\"1\"))] }), algorithm: Some(\"MERGE\"), definer: Some(\"admin\"), security: Some(Invoker), security_sql_style: true })"},
      {D::TSQL, "CREATE OR ALTER PROCEDURE p AS SELECT 1",
       "CreateProcedure(CreateProcedure { name: TableRef { name: p }, body: Some(Expression(Select(Select { expressions: [Literal(Number(\"1\"))] }))), or_alter: true })"},
      {D::TSQL, "CREATE UNIQUE NONCLUSTERED COLUMNSTORE INDEX i ON t (a)",
       "CreateIndex(CreateIndex { name: i, table: TableRef { name: t }, columns: [IndexColumn { column: a }], unique: true, clustered: Some(\"NONCLUSTERED COLUMNSTORE\") })"},
      {D::PostgreSQL, "CREATE FUNCTION f() RETURNS INT AS 'x'",
       "CreateFunction(CreateFunction { name: TableRef { name: f }, return_type: Some(Custom { name: \"INT\" }), body: Some(StringLiteral(\"x\")), has_parens: true, property_order: [As] })"},
      {D::Oracle, "CREATE SYNONYM s t",
       "error: Parse error at line 1, column 19: Expected For, got Var ('t') near [CREATE SYNONYM s t]"},
      {D::Databricks, "CREATE FLOW f AS AUTO CDC INTO t FROM s",
       R"~(Command(Command { this: "CREATE FLOW f AS AUTO CDC INTO t FROM s" }))~"},
      {D::Databricks, "CREATE OR REPLACE STREAMING TABLE t AS SELECT 1",
       R"~(Raw(Raw { sql: "CREATE OR REPLACE STREAMING TABLE t AS SELECT 1" }))~"},
      {D::Snowflake, "CREATE TRANSIENT TABLE t", "error: Parse error at line 1, column 25: Expected LParen, got end of input ('') near [TRANSIENT TABLE t]"},
      {D::Snowflake, "CREATE DYNAMIC TABLE t",
       R"~(CreateTable(CreateTable { name: TableRef { name: t }, table_modifier: Some("DYNAMIC") }))~"},
      {D::Generic, "CREATE TABLE t", "error: Parse error at line 1, column 15: Expected LParen, got end of input ('') near [CREATE TABLE t]"},
  });
}

// The option loop of a column: which clause wins, what ends the column, and what the words set.
TEST(CreateTableColumns, OptionLoop) {
  // Options are read in the order they come and noted in constraint_order. The later clause wins,
  // so NOT NULL NULL ends with nullable true, yet both stay in the order list. A word the loop
  // does not know ends the column, and the list then asks for its closing parenthesis; that is the
  // error for UNSIGNED, MASKING and ENFORCED. DEFAULT 1 + 2 NOT NULL keeps the sum and leaves NOT
  // NULL as the next option. Absent and empty differ: COMPRESS alone gives Some([]), EPHEMERAL
  // alone Some(None). IDENTITY(5) sets the start and no increment.
  check({
      {D::Generic, "CREATE TABLE t (a INT NOT NULL NULL)",
       "CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: a, data_type: Int { }, "
       "nullable: Some(true), constraint_order: [NotNull, Null] }] })"},
      {D::Generic, "CREATE TABLE t (a, b)",
       R"~(CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: a, data_type: Custom { name: "" }, no_type: true }, ColumnDef { name: b, data_type: Custom { name: "" }, no_type: true }] }))~"},
      {D::Generic, "CREATE TABLE t (a INT DEFAULT 1 + 2)",
       "CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: a, data_type: Int { }, "
       "default: Some(Add(BinaryOp { left: Literal(Number(\"1\")), right: Literal(Number(\"2\")) })), "
       "constraint_order: [Default] }] })"},
      // A comparison would take the NOT NULL after it as its operand.
      {D::Generic, "CREATE TABLE t (a INT DEFAULT 1 + 2 NOT NULL)",
       "CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: a, data_type: Int { }, "
       "nullable: Some(false), default: Some(Add(BinaryOp { left: Literal(Number(\"1\")), right: "
       "Literal(Number(\"2\")) })), constraint_order: [Default, NotNull] }] })"},
      {D::ClickHouse, "CREATE TABLE t (a INT CHECK x > 0)",
       R"~(CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: a, data_type: Int { }, constraints: [Check(Gt(BinaryOp { left: Column(Column { name: x }), right: Literal(Number("0")) }))], constraint_order: [Check] }] }))~"},
      {D::Generic, "CREATE TABLE t (a INT CONSTRAINT c CHECK x > 0)",
       "error: Parse error at line 1, column 43: Expected RParen, got Var ('x') near [CONSTRAINT c CHECK x > 0)]"},
      {D::Generic, "CREATE TABLE t (a INT CONSTRAINT c DEFAULT 1 PRIMARY KEY DESC)",
       R"~(CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: a, data_type: Int { }, default: Some(Literal(Number("1"))), primary_key: true, primary_key_order: Some(Desc), constraint_order: [Default, PrimaryKey] }] }))~"},
      {D::Generic, "CREATE TABLE t (a INT UNIQUE NULLS DISTINCT)",
       R"~(CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: a, data_type: Int { }, unique: true, constraint_order: [Unique] }] }))~"},
      {D::Generic, "CREATE TABLE t (a INT OPTIONS (description = 'x') UNSIGNED)",
       "error: Parse error at line 1, column 59: Expected RParen, got Var ('UNSIGNED') near [= x) UNSIGNED)]"},
      {D::Generic, "CREATE TABLE t (a AS (b + 1) NULL)",
       "error: Parse error at line 1, column 34: Expected RParen, got Null ('NULL') near [+ 1) NULL)]"},
      {D::Generic, "CREATE TABLE t (id INT AUTOINCREMENT START 1 INCREMENT 2 NOORDER, b INT IDENTITY(5))",
       R"~(CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: id, data_type: Int { }, auto_increment: true, constraint_order: [AutoIncrement], auto_increment_start: Some(Literal(Number("1"))), auto_increment_increment: Some(Literal(Number("2"))), auto_increment_order: Some(false) }, ColumnDef { name: b, data_type: Int { }, auto_increment: true, constraint_order: [AutoIncrement], auto_increment_start: Some(Literal(Number("5"))) }] }))~"},
      {D::Generic, "CREATE TABLE t (a INT GENERATED ALWAYS AS 1)",
       "error: Parse error at line 1, column 44: Expected RParen, got Number ('1') near [GENERATED ALWAYS AS 1)]"},
      {D::ClickHouse, "CREATE TABLE t (a EPHEMERAL, b UInt8 HIERARCHICAL INJECTIVE SETTINGS (x = 1))",
       R"~(CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: a, data_type: Custom { name: "" }, no_type: true, ephemeral: Some(None) }, ColumnDef { name: b, data_type: Custom { name: "UINT8" } }] }))~"},
      {D::Generic, "CREATE TABLE t (a INT WITH MASKING)",
       "error: Parse error at line 1, column 35: Expected RParen, got Var ('MASKING') near [a INT WITH MASKING)]"},
      {D::Generic, "CREATE TABLE t (a INT NOT ENFORCED)",
       "error: Parse error at line 1, column 35: Expected RParen, got Var ('ENFORCED') near [a INT NOT ENFORCED)]"},
      {D::Generic, "CREATE TABLE t (a CHAR(2) COMPRESS, b CHAR(2) COMPRESS 'A', c INT INLINE LENGTH 100 NOT FOR REPLICATION)",
       R"~(CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: a, data_type: Char { length: Some(2) }, compress: Some([]) }, ColumnDef { name: b, data_type: Char { length: Some(2) }, compress: Some([Literal(String("A"))]) }, ColumnDef { name: c, data_type: Int { }, inline_length: Some(100), not_for_replication: true }] }))~"},
  });
}

// Table constraints, modifiers and key parts in their edge forms.
TEST(CreateTableConstraints, BodiesAndModifiers) {
  // Modifiers add up: RELY NORELY sets both flags. INITIALLY IMMEDIATE is stored as Some(false),
  // so it differs from no INITIALLY at all. In MySQL a UNIQUE KEY becomes an Index of kind UNIQUE,
  // and using_before_columns tells USING HASH (b) from (c) USING HASH. A column may be called key,
  // as "key INT" shows. A foreign key may lack REFERENCES and still keep its actions. ClickHouse
  // key parts may be calls such as toDate(ts), kept as one name. CHECK needs its parentheses here,
  // and a prefix length such as a(10) must close before DESC.
  check({
      {D::Generic, "CREATE TABLE t (PRIMARY KEY (a) NOT ENFORCED RELY NORELY, UNIQUE a DEFERRABLE INITIALLY IMMEDIATE)",
       "CreateTable(CreateTable { name: TableRef { name: t }, constraints: [PrimaryKey { columns: [a], modifiers: "
       "ConstraintModifiers { enforced: Some(false), norely: true, rely: true } }, Unique { columns: [a], modifiers: "
       "ConstraintModifiers { deferrable: Some(true), initially_deferred: Some(false) } }] })"},
      {D::MySQL, "CREATE TABLE t (UNIQUE KEY uk (a), INDEX USING HASH (b), KEY k (c) USING HASH COMMENT 'x' INVISIBLE)",
       R"~(CreateTable(CreateTable { name: TableRef { name: t }, constraints: [Index { name: Some(uk), columns: [a], kind: Some("UNIQUE"), modifiers: ConstraintModifiers { }, use_key_keyword: true }, Index { columns: [b], modifiers: ConstraintModifiers { using: Some("HASH"), using_before_columns: true } }, Index { name: Some(k), columns: [c], modifiers: ConstraintModifiers { using: Some("HASH"), comment: Some("x"), visible: Some(false) }, use_key_keyword: true }] }))~"},
      {D::Generic, "CREATE TABLE t (key INT, FOREIGN KEY (a) ON DELETE CASCADE ON UPDATE SET NULL)",
       "CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: key, data_type: Int { } }], "
       "constraints: [ForeignKey { columns: [a], on_delete: Some(Cascade), on_update: Some(SetNull), modifiers: "
       "ConstraintModifiers { } }] })"},
      {D::ClickHouse, "CREATE TABLE t (a UInt8, PRIMARY KEY (toDate(ts), id))",
       R"~(CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: a, data_type: Custom { name: "UINT8" } }], constraints: [PrimaryKey { columns: [toDate(ts), id], modifiers: ConstraintModifiers { } }] }))~"},
      {D::Generic, "CREATE TABLE t (a INT REFERENCES u ON DELETE SET x)",
       "error: Parse error at line 1, column 49: Expected CASCADE, SET NULL, SET DEFAULT, RESTRICT, or NO ACTION"},
      {D::Generic, "CREATE TABLE t (a INT, INITIALLY LATER)",
       "error: Parse error at line 1, column 39: Expected DEFERRED or IMMEDIATE after INITIALLY"},
      {D::Generic, "CREATE TABLE t (CONSTRAINT c ASSUME x > 1)",
       "error: Parse error at line 1, column 36: Expected PRIMARY KEY, UNIQUE, FOREIGN KEY, CHECK, or EXCLUDE"},
      {D::Generic, "CREATE TABLE t (CHECK x > 1)",
       "error: Parse error at line 1, column 26: Expected RParen, got Gt ('>') near [(CHECK x > 1)]"},
      {D::ClickHouse, "CREATE TABLE t (a UInt8, INDEX ix , b UInt8)",
       "error: Parse error at line 1, column 36: Expected expression in ClickHouse INDEX definition"},
      {D::ClickHouse, "CREATE TABLE t (a UInt8, PROJECTION p INDEX )",
       "error: Parse error at line 1, column 46: Expected expression in ClickHouse PROJECTION INDEX definition"},
      {D::MySQL, "CREATE TABLE t (a INT, KEY k (a(10 DESC))",
       "error: Parse error at line 1, column 40: Expected RParen, got Desc ('DESC') near [a(10 DESC))]"},
  });
}

// The options after the column list: their order, their texts and their errors.
TEST(CreateTableOptions, ChainAndErrors) {
  // In the ClickHouse TTL, the commas separate actions, while WHERE, GROUP BY and SET belong to
  // the whole TTL node and not to the last action. MySQL options may omit "=" and may be separated
  // by commas or by blanks; CHARSET is stored as CHARACTER SET, and a comment keeps its quotes. In
  // WITH, "partitioned by" becomes the key PARTITIONED_BY and the values stay SQL text. StarRocks
  // PROPERTIES go to post_table_properties after a PARTITION BY and to properties before one,
  // which preserves the written order. A missing engine name, key or partition expression is an
  // error where it should begin.
  check({
      {D::PostgreSQL, "CREATE TABLE t (a INT) ON COMMIT DROP",
       "error: Parse error at line 1, column 38: Expected PRESERVE ROWS or DELETE ROWS after ON COMMIT"},
      {D::Spark, "CREATE TABLE t (a INT) CLUSTERED BY (a) INTO 4 PIECES",
       "error: Parse error at line 1, column 54: Expected BUCKETS after INTO <n>"},
      {D::PostgreSQL, "CREATE TABLE c PARTITION OF p FOR VALUES TO (1)",
       "error: Parse error at line 1, column 44: Expected IN, FROM, or WITH after FOR VALUES in PARTITION OF"},
      {D::BigQuery, "CREATE EXTERNAL TABLE t WITH PARTITION (dt DATE)",
       "error: Parse error at line 1, column 41: Expected COLUMNS after WITH PARTITION"},
      {D::Databricks, "CREATE TABLE t CLONE src VERSION AS OF",
       "error: Parse error at line 1, column 39: Expected expression after VERSION AS OF"},
      {D::PostgreSQL, "CREATE TABLE t (a INT) INHERITS p",
       "error: Parse error at line 1, column 34: Expected LParen, got Var ('p') near [INT) INHERITS p]"},
{D::ClickHouse, "CREATE TABLE t (d Date) ENGINE = MergeTree ORDER BY d TTL d + INTERVAL 1 DAY DELETE, d TO DISK 'ssd', d RECOMPRESS CODEC(ZSTD(17)), d TO VOLUME 'v' WHERE d > 0 GROUP BY k SET v = max(v)",
       R"~(CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: d, data_type: Date }], properties: [EngineProperty(EngineProperty { this: Identifier(MergeTree) }), OrderBy(OrderBy { expressions: [Ordered { this: Column(Column { name: d }) }] }), MergeTreeTTL(MergeTreeTTL { expressions: [MergeTreeTTLAction(MergeTreeTTLAction { this: Add(BinaryOp { left: Column(Column { name: d }), right: Interval(Interval { this: Some(Literal(String("1"))), unit: Some(Simple { unit: Day }) }) }), delete: Some(Boolean(BooleanLiteral { value: true })) }), MergeTreeTTLAction(MergeTreeTTLAction { this: Column(Column { name: d }), to_disk: Some(Literal(String("ssd"))) }), MergeTreeTTLAction(MergeTreeTTLAction { this: Column(Column { name: d }), recompress: Some(Function(Function { name: "CODEC", args: [Function(Function { name: "ZSTD", args: [Literal(Number("17"))] })] })) }), MergeTreeTTLAction(MergeTreeTTLAction { this: Column(Column { name: d }), to_volume: Some(Literal(String("v"))) })], where_: Some(Where(Where { this: Gt(BinaryOp { left: Column(Column { name: d }), right: Literal(Number("0")) }) })), group: Some(Group(Group { expressions: [Column(Column { name: k })] })), aggregates: Some(Tuple(Tuple { expressions: [Eq(BinaryOp { left: Column(Column { name: v }), right: Max(AggFunc { this: Column(Column { name: v }), name: Some("max") }) })] })) })] }))~"},
      {D::ClickHouse, "CREATE DICTIONARY d (id UInt64) PRIMARY KEY id SOURCE(CLICKHOUSE(TABLE 't'))",
       R"~(CreateTable(CreateTable { name: TableRef { name: d }, columns: [ColumnDef { name: id, data_type: Custom { name: "UINT64" } }], table_modifier: Some("DICTIONARY"), properties: [PrimaryKey(PrimaryKey { expressions: [Column(Column { name: id })] }), DictProperty(DictProperty { this: Identifier(SOURCE), kind: "CLICKHOUSE", settings: Some(Tuple(Tuple { expressions: [Tuple(Tuple { expressions: [Identifier(TABLE), Literal(String("t"))] })] })) })] }))~"},
      {D::ClickHouse, "CREATE TABLE t (a UInt8) ENGINE = MergeTree PARTITION BY ORDER BY a",
       "error: Parse error at line 1, column 63: Expected expression after PARTITION BY"},
      {D::ClickHouse, "CREATE TABLE t (a UInt8) ENGINE =",
       "error: Parse error at line 1, column 34: Expected engine name after ENGINE"},
      {D::ClickHouse, "CREATE TABLE t (a UInt8) ENGINE = Log PRIMARY KEY ,",
       "error: Parse error at line 1, column 52: Expected expression after PRIMARY KEY"},
      {D::ClickHouse, "CREATE TABLE t (a UInt8) ENGINE = Log PRIMARY KEY (a) ORDER BY a, b SAMPLE a",
       R"~(CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: a, data_type: Custom { name: "UINT8" } }], properties: [EngineProperty(EngineProperty { this: Identifier(Log) }), PrimaryKey(PrimaryKey { expressions: [Column(Column { name: a })] }), OrderBy(OrderBy { expressions: [Ordered { this: Column(Column { name: a }) }, Ordered { this: Column(Column { name: b }) }] }), SampleProperty(SampleProperty { this: Column(Column { name: a }) })] }))~"},
      // MariaDB reads a table option's "=" as optional.
      {D::MySQL, "CREATE TABLE t (a INT) ENGINE InnoDB",
       R"~(CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: a, data_type: Int { } }], mysql_table_options: [("ENGINE", "InnoDB")] }))~"},
      {D::MySQL, "CREATE TABLE t (a INT) COMMENT = 5",
       "error: Parse error at line 1, column 31: Invalid expression / Unexpected token"},
      {D::MySQL, "CREATE TABLE t (a INT) engine=innodb, CHARSET = latin1 COMMENT 'x'",
       R"~(CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: a, data_type: Int { } }], mysql_table_options: [("ENGINE", "innodb"), ("CHARACTER SET", "latin1"), ("COMMENT", "'x'")] }))~"},
      {D::Generic, "CREATE TABLE t (a INT) WITH (format = 'ORC', partitioned by = ARRAY['ds', 'hr'], k = 'it''s') OPTIONS ()",
       R"~(CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: a, data_type: Int { } }], with_properties: [("format", "'ORC'"), ("PARTITIONED_BY", "ARRAY['ds', 'hr']"), ("k", "'it''s'")], properties: [Properties(Properties { })] }))~"},
      {D::Generic, "CREATE TABLE t (a INT) WITH (x = (1",
       "error: Parse error at line 1, column 36: Expected RParen, got end of input ('') near [= (1]"},
      {D::BigQuery, "CREATE TABLE t (a INT64) CLUSTER BY f(x)",
       "error: Parse error at line 1, column 39: Invalid expression / Unexpected token"},
      {D::Spark, "CREATE TABLE t (a INT) PARTITIONED BY (dt STRING, bucket(16, id), days(ts))",
       R"~(CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: a, data_type: Int { } }], properties: [PartitionedByProperty(PartitionedByProperty { this: Tuple(Tuple { expressions: [ColumnDef(ColumnDef { name: dt, data_type: String { } }), Function(Function { name: "bucket", args: [Literal(Number("16")), Column(Column { name: id })] }), Function(Function { name: "days", args: [Column(Column { name: ts })] })] }) })] }))~"},
      {D::Spark, "CREATE TABLE t (a INT) PARTITION BY a, f('x', y)",
       R"~(CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: a, data_type: Int { } }], properties: [Raw(Raw { sql: "PARTITION BY a, f('x',y)" })] }))~"},
      {D::StarRocks, "CREATE TABLE t (a INT) PARTITION BY date_trunc('day', ts) PROPERTIES ('replication_num' = '1')",
       R"~(CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: a, data_type: Int { } }], properties: [Raw(Raw { sql: "PARTITION BY DATE_TRUNC('day', ts)" })], post_table_properties: [Properties(Properties { expressions: [Eq(BinaryOp { left: Literal(String("replication_num")), right: Literal(String("1")) })] })] }))~"},
      {D::StarRocks, "CREATE TABLE t (a INT) PROPERTIES ('replication_num' = '1') PARTITION BY date_trunc('day', ts)",
       R"~(CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: a, data_type: Int { } }], properties: [Properties(Properties { expressions: [Eq(BinaryOp { left: Literal(String("replication_num")), right: Literal(String("1")) })] }), Raw(Raw { sql: "PARTITION BY DATE_TRUNC('day', ts)" })] }))~"},
  });
}

// The options read last: system versioning, row access policies and the key model.
TEST(CreateTableOptions, LateOptions) {
  // With SYSTEM_VERSIONING = OFF the field on is absent and with_ stays true, so ON and OFF remain
  // distinct. Nothing may follow ON inside the same WITH: the comma before DATA_COMPRESSION is
  // reported where a closing parenthesis is expected. The history table is a full table reference,
  // dbo.hist giving schema dbo and name hist. A row access policy is kept as Raw text. For Doris,
  // ENGINE=OLAP goes to the MySQL table options, while the key model, the distribution and
  // PROPERTIES go to post_table_properties in the order written.
  check({
      {D::TSQL, "CREATE TABLE t (a INT) WITH (SYSTEM_VERSIONING = ON (HISTORY_TABLE = dbo.hist, HISTORY_RETENTION_PERIOD = 6 MONTHS, DATA_CONSISTENCY_CHECK = ON))",
       R"~(CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: a, data_type: Int { } }], post_table_properties: [WithSystemVersioningProperty(WithSystemVersioningProperty { on: Some(Boolean(BooleanLiteral { value: true })), this: Some(Table(TableRef { name: hist, schema: Some(dbo) })), data_consistency: Some(Identifier(ON)), with_: Some(Boolean(BooleanLiteral { value: true })) })] }))~"},
      {D::TSQL, "CREATE TABLE t (a INT) WITH (SYSTEM_VERSIONING = OFF)",
       R"~(CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: a, data_type: Int { } }], post_table_properties: [WithSystemVersioningProperty(WithSystemVersioningProperty { with_: Some(Boolean(BooleanLiteral { value: true })) })] }))~"},
      {D::TSQL, "CREATE TABLE t (a INT) WITH (SYSTEM_VERSIONING = MAYBE)",
       R"~(error: Parse error at line 1, column 55: Expected ON or OFF after SYSTEM_VERSIONING=)~"},
      {D::TSQL, "CREATE TABLE t (a INT) WITH (SYSTEM_VERSIONING = ON, DATA_COMPRESSION = PAGE)",
       R"~(error: Parse error at line 1, column 53: Expected RParen, got Comma (',') near [SYSTEM_VERSIONING = ON, DATA_COMPRESSION = PAGE])~"},
      {D::Snowflake, "CREATE TABLE t (a INT) WITH ROW ACCESS POLICY p ON (a, b)",
       R"~(CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: a, data_type: Int { } }], post_table_properties: [Raw(Raw { sql: "WITH ROW ACCESS POLICY p ON (a, b)" })] }))~"},
      {D::Doris, "CREATE TABLE t (k1 INT, v INT) ENGINE=OLAP UNIQUE KEY(k1) DISTRIBUTED BY HASH(k1) BUCKETS 8 PROPERTIES ('replication_num' = '1')",
       R"~(CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: k1, data_type: Int { } }, ColumnDef { name: v, data_type: Int { } }], post_table_properties: [UniqueKeyProperty(UniqueKeyProperty { expressions: [Identifier(k1)] }), DistributedByProperty(DistributedByProperty { expressions: [Identifier(k1)], kind: "HASH", buckets: Some(Literal(Number("8"))) }), Properties(Properties { expressions: [Eq(BinaryOp { left: Literal(String("replication_num")), right: Literal(String("1")) })] })], mysql_table_options: [("ENGINE", "OLAP")] }))~"},
  });
}

// Teradata options between the name and the column list, each kept as written; only a parenthesis
// ends the list, and only where the option's value cannot continue into it.
TEST(CreateTableOptions, PostNameOptions) {
  // Commas separate the options, and a doubled comma adds no empty entry. The blanks around "="
  // are dropped but words stay apart, so FREESPACE = 10 PERCENT becomes "FREESPACE=10 PERCENT".
  // MULTISET, which stands before TABLE, goes to table_modifier instead. In "FALLBACK AS (SELECT
  // 1)" the words up to the parenthesis are one option, and the parenthesis is then read as the
  // query, because SELECT follows it. The end of input ends the list too, and a table with options
  // needs no column list, unlike the bare "CREATE TABLE t" in Generic.
  check({
      {D::Teradata, "CREATE TABLE t, FALLBACK, NO JOURNAL, CHECKSUM = DEFAULT, FREESPACE = 10 PERCENT (a INT)",
       R"~(CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: a, data_type: Int { } }], teradata_post_name_options: ["FALLBACK", "NO JOURNAL", "CHECKSUM=DEFAULT", "FREESPACE=10 PERCENT"] }))~"},
      {D::Teradata, "CREATE MULTISET TABLE t, NO FALLBACK,, DATABLOCKSIZE = 16384 (a INT)",
       R"~(CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: a, data_type: Int { } }], table_modifier: Some("MULTISET"), teradata_post_name_options: ["NO FALLBACK", "DATABLOCKSIZE=16384"] }))~"},
      {D::Teradata, "CREATE TABLE t, MAP = TD_MAP1 (a INT)",
       R"~(CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: a, data_type: Int { } }], teradata_post_name_options: ["MAP=TD_MAP1"] }))~"},
      {D::Teradata, "CREATE TABLE t, FALLBACK AS (SELECT 1)",
       R"~(CreateTable(CreateTable { name: TableRef { name: t }, as_select: Some(Select(Select { expressions: [Literal(Number("1"))] })), as_select_parenthesized: true, teradata_post_name_options: ["FALLBACK AS"] }))~"},
      {D::Teradata, "CREATE TABLE t, ISOLATED LOADING = 'x' (a INT)",
       R"~(CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: a, data_type: Int { } }], teradata_post_name_options: ["ISOLATED LOADING='x'"] }))~"},
      {D::Teradata, "CREATE TABLE t, FALLBACK",
       R"~(CreateTable(CreateTable { name: TableRef { name: t }, teradata_post_name_options: ["FALLBACK"] }))~"},
  });
}

// Teradata index and partition items after the column list, and ON COMMIT after them.
TEST(CreateTableOptions, IndexOptions) {
  // The items may follow each other with or without a comma. PRIMARY and AMP are stored as boolean
  // expressions, unique as a plain flag, and PRIMARY INDEX may stand without columns. NO PRIMARY
  // INDEX is kept as one word group; if INDEX is missing, the error points at NO, in columns 24
  // and 25, so the group is refused as a whole. ON COMMIT must come after the index items: written
  // before them, it makes PRIMARY an unexpected token. After RANGE_N(...) the partition clause is
  // complete, so the plus sign in column 98 is reported as 99.
  check({
      {D::Teradata, "CREATE TABLE t (a INT, b INT) PRIMARY INDEX (a), INDEX (b)",
       "CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: a, data_type: Int { } }, ColumnDef { name: b, data_type: Int { } }], properties: [Index(Index { primary: Some(Boolean(BooleanLiteral { value: true })), params: [Identifier(a)] }), Index(Index { params: [Identifier(b)] })] })"},
      {D::Teradata, "CREATE TABLE t (a INT, b INT) UNIQUE PRIMARY INDEX (a, b) UNIQUE INDEX (a)",
       "CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: a, data_type: Int { } }, ColumnDef { name: b, data_type: Int { } }], properties: [Index(Index { unique: true, primary: Some(Boolean(BooleanLiteral { value: true })), params: [Identifier(a), Identifier(b)] }), Index(Index { unique: true, params: [Identifier(a)] })] })"},
      {D::Teradata, "CREATE TABLE t (a INT) PRIMARY AMP INDEX (a) PRIMARY INDEX",
       "CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: a, data_type: Int { } }], properties: [Index(Index { primary: Some(Boolean(BooleanLiteral { value: true })), amp: Some(Boolean(BooleanLiteral { value: true })), params: [Identifier(a)] }), Index(Index { primary: Some(Boolean(BooleanLiteral { value: true })) })] })"},
      {D::Teradata, "CREATE TABLE t (a INT, d DATE) PRIMARY INDEX (a) PARTITION BY RANGE_N(d BETWEEN 1 AND 10 EACH 1) + 1",
       "error: Parse error at line 1, column 99: Invalid expression / Unexpected token"},
      {D::Teradata, "CREATE VOLATILE TABLE t (a INT) PRIMARY INDEX (a) ON COMMIT PRESERVE ROWS",
       R"~(CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: a, data_type: Int { } }], table_modifier: Some("VOLATILE"), on_commit: Some(PreserveRows), properties: [Index(Index { primary: Some(Boolean(BooleanLiteral { value: true })), params: [Identifier(a)] })] }))~"},
      {D::Teradata, "CREATE VOLATILE TABLE t (a INT) ON COMMIT PRESERVE ROWS PRIMARY INDEX (a)",
       "error: Parse error at line 1, column 64: Invalid expression / Unexpected token"},
      {D::Teradata, "CREATE TABLE t (a INT) PRIMARY INDEX (a ON COMMIT PRESERVE ROWS",
       "error: Parse error at line 1, column 43: Expected RParen, got On ('ON') near [INDEX (a ON COMMIT PRESERVE ROWS]"},
      {D::Teradata, "CREATE TABLE t (a INT) ON COMMIT KEEP ROWS",
       "error: Parse error at line 1, column 38: Expected PRESERVE ROWS or DELETE ROWS after ON COMMIT"},
      {D::Teradata, "CREATE TABLE t (a INT), NO PRIMARY INDEX",
       R"~(CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: a, data_type: Int { } }], properties: [Var(Var { this: "NO PRIMARY INDEX" })] }))~"},
      {D::Teradata, "CREATE MULTISET TABLE t (a INT, d DATE) NO PRIMARY INDEX, INDEX (a) PARTITION BY d",
       R"~(CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: a, data_type: Int { } }, ColumnDef { name: d, data_type: Date }], table_modifier: Some("MULTISET"), properties: [Var(Var { this: "NO PRIMARY INDEX" }), Index(Index { params: [Identifier(a)] }), PartitionedByProperty(PartitionedByProperty { this: Column(Column { name: d }) })] }))~"},
      {D::Teradata, "CREATE TABLE t (a INT) NO PRIMARY",
       "error: Parse error at line 1, column 26: Invalid expression / Unexpected token"},
  });
}

// SQLite's storage options after the column list, and the statements that lead to CREATE TABLE.
TEST(CreateTableOptions, RowidOptionsAndReplaceTable) {
  // The options are stored as Var nodes in their written order, and a comma left after the last
  // one is accepted. SQLite columns also carry declared_type, the type as written beside the type
  // it was read as; the same column in other dialects of this table has no such field. PostgreSQL
  // does not know WITHOUT ROWID and reports WITHOUT, which ends in column 30, as column 31. In
  // ClickHouse, REPLACE TABLE gives the same node as a CREATE with or_replace set, and TEMPORARY
  // between the two words is kept.
  check({
      {D::SQLite, "CREATE TABLE t (a INT PRIMARY KEY) WITHOUT ROWID, STRICT",
       R"~(CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: a, data_type: Int { }, primary_key: true, constraint_order: [PrimaryKey], declared_type: Some(DeclaredType { text: "INT", read_as: Int { } }) }], properties: [Var(Var { this: "WITHOUT ROWID" }), Var(Var { this: "STRICT" })] }))~"},
      {D::SQLite, "CREATE TABLE t (a INT) STRICT",
       R"~(CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: a, data_type: Int { }, declared_type: Some(DeclaredType { text: "INT", read_as: Int { } }) }], properties: [Var(Var { this: "STRICT" })] }))~"},
      {D::SQLite, "CREATE TABLE t (a INT) STRICT,",
       R"~(CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: a, data_type: Int { }, declared_type: Some(DeclaredType { text: "INT", read_as: Int { } }) }], properties: [Var(Var { this: "STRICT" })] }))~"},
      {D::PostgreSQL, "CREATE TABLE t (a INT) WITHOUT ROWID",
       "error: Parse error at line 1, column 31: Invalid expression / Unexpected token"},
      {D::ClickHouse, "REPLACE TABLE t (a UInt8) ENGINE = Memory",
       R"~(CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: a, data_type: Custom { name: "UINT8" } }], or_replace: true, properties: [EngineProperty(EngineProperty { this: Identifier(Memory) })] }))~"},
      {D::ClickHouse, "REPLACE TEMPORARY TABLE t (a UInt8)",
       R"~(CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: a, data_type: Custom { name: "UINT8" } }], temporary: true, or_replace: true }))~"},
  });
}

// PRIMARY KEY with its index parameters in both forms of the key.
TEST(CreateTableConstraints, PrimaryKeyIndexParameters) {
  // The same clauses land in two shapes. Among the columns the key is a constraint: INCLUDE gives
  // a list of names and WITH gives pairs of text, such as fillfactor and 70. After ENGINE it is a
  // property: the clauses are gathered in an IndexParameters node, WITH is an equality expression,
  // and NOT ENFORCED is an option. A quoted tablespace keeps its quoted flag. USING INDEX
  // TABLESPACE without a name is not taken as a clause, so the error names INDEX, in columns 46 to
  // 50, as unexpected. INCLUDE needs its parentheses.
  check({
      {D::PostgreSQL, "CREATE TABLE t (a INT, b INT, PRIMARY KEY (a) INCLUDE (b) WITH (fillfactor = 70))",
       R"~(CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: a, data_type: Int { } }, ColumnDef { name: b, data_type: Int { } }], constraints: [PrimaryKey { columns: [a], include_columns: [b], modifiers: ConstraintModifiers { with_options: [("fillfactor", "70")] } }] }))~"},
      {D::ClickHouse, "CREATE TABLE t (a UInt8, b UInt8) ENGINE = MergeTree PRIMARY KEY (a) INCLUDE (a, b) WITH (x = 1) USING INDEX TABLESPACE ts NOT ENFORCED",
       R"~(CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: a, data_type: Custom { name: "UINT8" } }, ColumnDef { name: b, data_type: Custom { name: "UINT8" } }], properties: [EngineProperty(EngineProperty { this: Identifier(MergeTree) }), PrimaryKey(PrimaryKey { expressions: [Column(Column { name: a })], options: [Var(Var { this: "NOT ENFORCED" })], include: Some(IndexParameters(IndexParameters { include: Some(Tuple(Tuple { expressions: [Identifier(a), Identifier(b)] })), with_storage: Some(Eq(BinaryOp { left: Column(Column { name: x }), right: Literal(Number("1")) })), tablespace: Some(Identifier(ts)) })) })] }))~"},
      {D::PostgreSQL, "CREATE TABLE t (a INT, b INT, PRIMARY KEY (a) USING INDEX TABLESPACE pg_default, CONSTRAINT u UNIQUE (b) USING INDEX TABLESPACE \"Fast\" DEFERRABLE)",
       R"~(CreateTable(CreateTable { name: TableRef { name: t }, columns: [ColumnDef { name: a, data_type: Int { } }, ColumnDef { name: b, data_type: Int { } }], constraints: [PrimaryKey { columns: [a], modifiers: ConstraintModifiers { using_index_tablespace: Some(pg_default) } }, Unique { name: Some(u), columns: [b], columns_parenthesized: true, modifiers: ConstraintModifiers { deferrable: Some(true), using_index_tablespace: Some(Identifier { name: "Fast", quoted: true }) }, has_constraint_keyword: true }] }))~"},
      {D::PostgreSQL, "CREATE TABLE t (a INT, PRIMARY KEY (a) USING INDEX TABLESPACE)",
       "error: Parse error at line 1, column 51: Expected RParen, got Index ('INDEX') near [a) USING INDEX TABLESPACE)]"},
      {D::ClickHouse, "CREATE TABLE t (a UInt8) ENGINE = MergeTree PRIMARY KEY (a) INCLUDE a",
       "error: Parse error at line 1, column 70: Expected LParen, got Var ('a') near [a) INCLUDE a]"},
  });
}

// The generic column-spec lists: a column spec's type, constraints and options, and the
// expression-shaped constraints that may stand among the columns.
TEST(ColumnSpecLists, SpecsAndConstraints) {
  // The AS list of Hive's TRANSFORM, the columns of XMLTABLE and those of a ClickHouse view lead
  // to these rules. A column without a type has the type Unknown here, not the empty custom type
  // of CREATE TABLE. Reference options become upper-case texts, so "set null" is stored as ON
  // DELETE SET NULL. NULLS NOT DISTINCT is stored as nulls true. The first view is read to the end
  // of its column list and refused only at AS, column 165; the second fails earlier, inside the
  // list, because CODEC needs parentheses.
  check({
      {D::Hive, "SELECT TRANSFORM(a) USING 'cat' AS (x STRING, y INT NOT NULL DEFAULT 0)",
       R"~(Select(Select { expressions: [QueryTransform(QueryTransform { expressions: [Column(Column { name: a })], command_script: Some(Literal(String("cat"))), schema: Some(Schema(Schema { expressions: [ColumnDef(ColumnDef { name: x, data_type: String { } }), ColumnDef(ColumnDef { name: y, data_type: Int { }, nullable: Some(false), default: Some(Literal(Number("0"))), constraints: [NotNull, Default(Literal(Number("0")))] })] })) })] }))~"},
      {D::Hive, "SELECT TRANSFORM(a) USING 'cat' AS (x, 'lit')",
       R"~(Select(Select { expressions: [QueryTransform(QueryTransform { expressions: [Column(Column { name: a })], command_script: Some(Literal(String("cat"))), schema: Some(Schema(Schema { expressions: [ColumnDef(ColumnDef { name: x, data_type: Unknown })] })) })] }))~"},
      {D::Hive, "SELECT TRANSFORM(a) USING 'cat' AS (x INT COMMENT 'c' PRIMARY KEY DESC, CONSTRAINT c CHECK (x > 0), UNIQUE KEY NULLS NOT DISTINCT u (a, b) USING btree)",
       R"~(Select(Select { expressions: [QueryTransform(QueryTransform { expressions: [Column(Column { name: a })], command_script: Some(Literal(String("cat"))), schema: Some(Schema(Schema { expressions: [ColumnDef(ColumnDef { name: x, data_type: Int { }, primary_key: true, constraints: [PrimaryKey] }), Constraint(Constraint { this: Identifier(c), expressions: [CheckColumnConstraint(CheckColumnConstraint { this: Gt(BinaryOp { left: Column(Column { name: x }), right: Literal(Number("0")) }) })] }), UniqueColumnConstraint(UniqueColumnConstraint { this: Some(Schema(Schema { this: Some(Identifier(u)), expressions: [ColumnDef(ColumnDef { name: a, data_type: Unknown }), ColumnDef(ColumnDef { name: b, data_type: Unknown })] })), index_type: Some(Var(Var { this: "btree" })), nulls: Some(Boolean(BooleanLiteral { value: true })) })] })) })] }))~"},
      {D::Hive, "SELECT TRANSFORM(a) USING 'cat' AS (CONSTRAINT f REFERENCES r (a) ON DELETE set null ON UPDATE CASCADE MATCH SIMPLE, CONSTRAINT g REFERENCES r MATCH FULL, y INT REFERENCES r)",
       R"~(Select(Select { expressions: [QueryTransform(QueryTransform { expressions: [Column(Column { name: a })], command_script: Some(Literal(String("cat"))), schema: Some(Schema(Schema { expressions: [Constraint(Constraint { this: Identifier(f), expressions: [Reference(Reference { this: Table(TableRef { name: r }), expressions: [Identifier(a)], options: [Identifier(ON DELETE SET NULL), Identifier(ON UPDATE CASCADE), Identifier(MATCH SIMPLE)] })] }), Constraint(Constraint { this: Identifier(g), expressions: [Reference(Reference { this: Table(TableRef { name: r }), options: [Identifier(MATCH FULL)] })] }), ColumnDef(ColumnDef { name: y, data_type: Int { } })] })) })] }))~"},
      {D::Hive, "SELECT TRANSFORM(a) USING 'cat' AS (x INT REFERENCES)",
       "error: Parse error at line 1, column 54: Expected table name after REFERENCES"},
      {D::Hive, "SELECT TRANSFORM(a) USING 'cat' AS (x INT PRIMARY KEY DEFERRABLE, CONSTRAINT (y))",
       "error: Parse error at line 1, column 79: Expected RParen, got LParen ('(') near [DEFERRABLE, CONSTRAINT (y))]"},
      {D::Hive, "SELECT TRANSFORM(a) USING 'cat' AS (x INT REFERENCES r (a) ON COMMIT)",
       "error: Parse error at line 1, column 69: Expected RParen, got Commit ('COMMIT') near [a) ON COMMIT)]"},
      {D::ClickHouse, "CREATE MATERIALIZED VIEW v (x UInt8 MATERIALIZED y + 1 CODEC(ZSTD(3), LZ4) TTL d + INTERVAL 1 DAY, e UInt8 EPHEMERAL, f UInt8 EPHEMERAL 0 COMMENT 'c', z ALIAS y) AS SELECT 1",
       "error: Parse error at line 1, column 165: Column definitions in CREATE VIEW is not supported yet"},
      {D::ClickHouse, "CREATE MATERIALIZED VIEW v (x UInt8 CODEC LZ4) AS SELECT 1",
       "error: Parse error at line 1, column 46: Expected LParen, got Var ('LZ4') near [x UInt8 CODEC LZ4) AS SELECT]"},
      {D::Generic, "SELECT * FROM XMLTABLE('/r' PASSING d COLUMNS a VARCHAR(10) PATH 'a/b', n FOR ORDINALITY)",
       R"~(Select(Select { expressions: [Star(Star { })], from: Some(From { expressions: [XMLTable(XMLTable { this: Literal(String("/r")), passing: Some(Tuple(Tuple { expressions: [Column(Column { name: d })] })), columns: [ColumnDef(ColumnDef { name: a, data_type: VarChar { length: Some(10) }, constraints: [Path(Literal(String("a/b")))], constraint_order: [Path] }), ColumnDef(ColumnDef { name: n, data_type: Unknown })] })] }) }))~"},
  });
}

// Statements and expressions nested in a table's definition count against the nesting limit.
TEST(CreateTableDepth, DeepInputEndsInTheEngineError) {
  // Builds the deep texts by repeating one piece n times.
  auto repeat = [](std::string_view s, std::size_t n) {
    std::string out;
    // Reserves the full length at once, so the text is not copied again and again while it grows:
    // 26 characters repeated 100000 times are 2600000.
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
  };
  // About a hundred times the limit of 1004, so a route that does not count its nesting cannot
  // pass by chance.
  const std::size_t n = 100000;
  // Each entry nests by another route: the query after AS, a default value, a CHECK condition,
  // parentheses around the query, a projection that holds a further CREATE TABLE, and UNIQUE lists
  // in a column spec. A route that recursed without counting would run on until the stack is used
  // up, and would not end in an error that can be tested. A new rule that calls itself through a
  // table definition belongs in this list.
  const std::vector<std::pair<D, std::string>> deep = {
      {D::Generic, repeat("CREATE TABLE t (a INT) AS ", n) + "SELECT 1"},
      {D::Generic, "CREATE TABLE t (a INT DEFAULT " + repeat("(", n) + "1" + repeat(")", n) + ")"},
      {D::Generic, "CREATE TABLE t (a INT, CHECK (" + repeat("(", n) + "a" + repeat(")", n) + "))"},
      {D::Generic, "CREATE TABLE t AS " + repeat("(", n) + "SELECT 1" + repeat(")", n)},
      {D::ClickHouse, repeat("CREATE TABLE t (a UInt8, PROJECTION p (", n) + "SELECT 1" + repeat("))", n)},
      {D::Hive, "SELECT TRANSFORM(a) USING 'cat' AS (" + repeat("UNIQUE (", n) + "x" + repeat(")", n) + ")"},
  };
  for (const auto& entry : deep) {
    // Plain variables take the place of a structured binding, because the lambda below captures
    // them, and C++ allows lambdas to capture structured bindings only from C++20 on.
    const D dialect = entry.first;
    const std::string& sql = entry.second;
    // The parse runs through run_on_worker with the size 32 << 20, which is 33554432; the braces
    // make the shift happen in std::size_t. The lambda's own result is the parse result, so r
    // holds one result inside another.
    auto r = run_on_worker(std::size_t{32} << 20, [&] { return Parser::parse_with_dialect(sql, Dialect::get(dialect)); },
                           "create-table-depth");
    // Checks the outer result, that of the worker, before its value is opened.
    ASSERT_TRUE(r);
    // Now the inner result: the parse has to fail. ASSERT is needed, since error() is read next.
    // Only the first 60 characters go into the message, because the texts run to hundreds of
    // thousands of characters and more.
    ASSERT_FALSE(r.value()) << sql.substr(0, 60);
    // Looks for the sentence inside the message and does not compare the whole, since the place of
    // the error depends on the route and the length of the repeated piece.
    EXPECT_NE(r.value().error().to_string().find("Maximum expression nesting depth (1004) exceeded"), std::string::npos)
        << sql.substr(0, 60) << ": " << r.value().error().to_string();
  }
  // The counterpart: 100 nested statements stay well below 1004 and must read. It would fail if a
  // level of nesting were counted more than about ten times, or if the count were not given back.
  std::string shallow = repeat("CREATE TABLE t (a INT) AS ", 100) + "SELECT 1";
  EXPECT_TRUE(Parser::parse(shallow)) << "nesting below the limit reads";
}

}  // namespace
}  // namespace vernatic
