// ALTER, DROP and the CREATE rules of schema objects: each case reads a statement in a dialect and
// states its tree as an outline (the compact debug text without the fields left at their
// defaults), or the exact error. The CREATE rules are called at their object word, as the CREATE
// dispatch calls them.
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "sql/parser/parser.hpp"
#include "statement_cases.hpp"
#include "tree_text.hpp"

namespace vernatic {
namespace {

using D = DialectType;

using statement_cases::Case;
using statement_cases::check;
using statement_cases::read;
using tree_text::outline;

// A CREATE rule called at the object word (the word after CREATE and its modifiers), with what is
// left after it.
template <typename Rule>
std::string create(std::optional<D> dialect, std::string_view sql, std::size_t object_word, Rule rule) {
  // Only the tokenizer settings fall back to Generic. The parser itself is given the optional as
  // it came, so a rule can still tell "no dialect" from D::Generic, and a row with std::nullopt
  // need not read like a Generic one.
  const D d = dialect.value_or(D::Generic);
  // The text is turned into tokens here, before the rule runs. This has to happen for the whole
  // statement, words before the object included, because the start position below is an index into
  // these tokens.
  auto p = Parser::from_sql(sql, Dialect::get(d).tokenizer_config, dialect);
  // A tokenizer failure gets the same "error: " prefix as a failure of the rule. One expected
  // string per row can therefore state a tree or an error, and a tokenizer error shows up as a
  // plain mismatch instead of a dereference of an empty result.
  if (!p) return "error: " + p.error().to_string();
  // The position counts tokens from zero. In CREATE INDEX the object word is 1, in CREATE UNIQUE
  // INDEX it is 2 and in CREATE CLUSTERED COLUMNSTORE INDEX it is 3. The rule starts there and
  // never passes over the skipped words, so the caller has to tell it through its arguments what
  // they said.
  p->set_position(object_word);
  // The rule gets this parser by reference, not a copy, so after the call p stands where the rule
  // stopped. The check for left-over tokens below depends on that.
  auto r = rule(*p);
  // On failure the error text is the whole result: where the parser stood is not added, since the
  // message already carries its own line and column.
  if (!r) return "error: " + r.error().to_string();
  // The outline leaves out fields at their default value, so a field that the rule never set and
  // one that it set to its default look the same here. A row can prove that a flag was turned on,
  // but it cannot prove that a word with a default meaning was noticed.
  std::string out = outline(debug_string(*r));
  // A rule may stop before the end of the text without failing, because in real use the statement
  // reader goes on after it. The first unread token is added so that an early stop cannot pass for
  // a full read: CREATE SEQUENCE s NO ORDER gives the sequence and then "| next: ORDER", which
  // also shows that NO was consumed.
  if (!p->at_end()) out += " | next: " + p->peek().text;
  return out;
}

// The ALTER head: object kinds, statements kept as text, the MySQL view words, ALTER TABLE's head,
// action list and trailing options.
TEST(SchemaAlter, HeadAndActionList) {
  // Points to keep when changing the head: ALGORITHM and LOCK after the actions are fields of the
  // statement, so DROP COLUMN a, ALGORITHM = inplace, LOCK = none has one action, and the words
  // are stored in upper case. ONLY belongs to the table reference, while IF EXISTS belongs to the
  // statement. Identity options are kept twice, as text put together from tokens and as values:
  // (INCREMENT -2 START 7) gives the text "(INCREMENT - 2 START 7)" with start 7 and increment -2.
  // A bare ALTER TABLE t is an error, since an action or option must follow.
  check({
      {D::Generic, "ALTER", R"~(Raw(Raw { sql: "ALTER " }))~"},
      {D::Generic, "ALTER FUNCTION f RENAME TO g;", R"~(Raw(Raw { sql: "ALTER FUNCTION f RENAME TO g" }))~"},
      {D::Generic, "ALTER ICEBERG FOO x", R"~(Raw(Raw { sql: "ALTER FOO x" }))~"},
      {D::Generic, "ALTER ALGORITHM = merge FUNCTION f", R"~(Raw(Raw { sql: "ALTER FUNCTION f" }))~"},
      {D::MySQL, "ALTER ALGORITHM = merge DEFINER = 'u'@'h' SQL SECURITY invoker VIEW v AS SELECT 1", R"~(AlterView(AlterView { name: TableRef { name: Identifier { name: "v" } }, actions: [AsSelect(Select(Select { expressions: [Literal(Number("1"))] }))], algorithm: Some("MERGE"), definer: Some("'u'@'h'"), sql_security: Some("INVOKER") }))~"},
      {D::Snowflake, "ALTER SESSION FOO", R"~(error: Parse error at line 1, column 18: Invalid expression / Unexpected token)~"},
      {D::PostgreSQL, "ALTER TABLE IF EXISTS ONLY t DROP COLUMN c", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" }, only: true }, actions: [DropColumn { name: Identifier { name: "c" } }], if_exists: true }))~"},
      {D::Spark, "ALTER TABLE t PARTITION (dt = '2024-01-01', hr = 1) DROP COLUMN c", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [DropColumn { name: Identifier { name: "c" } }], partition: Some([(Identifier { name: "dt" }, Literal(String("2024-01-01"))), (Identifier { name: "hr" }, Literal(Number("1")))]) }))~"},
      {D::MySQL, "ALTER TABLE t DROP COLUMN a, ALGORITHM = inplace, LOCK = none", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [DropColumn { name: Identifier { name: "a" } }], algorithm: Some("INPLACE"), lock: Some("NONE") }))~"},
      {D::MySQL, "ALTER TABLE t ALGORITHM = copy", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, algorithm: Some("COPY") }))~"},
      {D::TSQL, "ALTER TABLE t WITH NOCHECK DROP CONSTRAINT c", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [DropConstraint { name: Identifier { name: "c" } }], with_check: Some("WITH NOCHECK") }))~"},
      {D::Generic, "ALTER TABLE t ALGORITHM = 1", R"~(error: Parse error at line 1, column 28: Expected identifier, got Number)~"},
      {D::ClickHouse, "ALTER TABLE db.t ON CLUSTER c DROP COLUMN x SETTINGS mutations_sync = 2", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" }, schema: Some(Identifier { name: "db" }) }, actions: [DropColumn { name: Identifier { name: "x" } }], on_cluster: Some(OnCluster { this: Identifier(Identifier { name: "c" }) }) }))~"},
      {D::PostgreSQL, "ALTER TABLE t", R"~(error: Parse error at line 1, column 14: Expected ADD, DROP, RENAME, ALTER, SET, UNSET, SWAP, CLUSTER, or REPLACE in ALTER TABLE, got Var)~"},
      {D::ClickHouse, "ALTER TABLE t", R"~(error: Parse error at line 1, column 14: Expected ADD, DROP, RENAME, ALTER, SET, UNSET, SWAP, CLUSTER, or REPLACE in ALTER TABLE, got Var)~"},
      {D::PostgreSQL, "ALTER TABLE ONLY s.t OWNER TO \"o\"\"wn\"", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" }, schema: Some(Identifier { name: "s" }), only: true }, actions: [OwnerTo(Identifier { name: "o\"wn", quoted: true })] }))~"},
      {D::PostgreSQL, "ALTER TABLE t ALTER COLUMN \"i\"\"d\" ADD GENERATED ALWAYS AS IDENTITY (SEQUENCE NAME s.\"q\"\"x\" START WITH 1 CACHE 1)", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [AlterColumn { name: Identifier { name: "i\"d", quoted: true }, action: AddIdentity { always: true, options: Some("(SEQUENCE NAME s.\"q\"\"x\" START WITH 1 CACHE 1)"), sequence: Some(TableRef { name: Identifier { name: "q\"x", quoted: true }, schema: Some(Identifier { name: "s" }) }), start: Some(1) } }] }))~"},
      {D::PostgreSQL, "ALTER TABLE t ALTER COLUMN id ADD GENERATED ALWAYS AS IDENTITY (START WITH x)", R"~(error: Parse error at line 1, column 77: Expected number)~"},
      {D::PostgreSQL, "ALTER TABLE t ALTER COLUMN id ADD GENERATED ALWAYS AS IDENTITY (SEQUENCE NAME 5)", R"~(error: Parse error at line 1, column 80: Expected identifier, got Number)~"},
      {D::PostgreSQL, "ALTER TABLE t ALTER COLUMN id ADD GENERATED ALWAYS AS IDENTITY (START WITH 1", R"~(error: Parse error at line 1, column 77: Expected RParen, got end of input ('') near [START WITH 1])~"},
      {D::PostgreSQL, "ALTER TABLE t ALTER COLUMN id ADD GENERATED BY DEFAULT AS IDENTITY (INCREMENT -2 START 7), ALTER COLUMN b ADD GENERATED ALWAYS AS IDENTITY", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [AlterColumn { name: Identifier { name: "id" }, action: AddIdentity { options: Some("(INCREMENT - 2 START 7)"), start: Some(7), increment: Some(-2) } }, AlterColumn { name: Identifier { name: "b" }, action: AddIdentity { always: true } }] }))~"},
      {D::PostgreSQL, "ALTER TABLE t OWNER postgres", R"~(error: Parse error at line 1, column 20: Expected ADD, DROP, RENAME, ALTER, SET, UNSET, SWAP, CLUSTER, or REPLACE in ALTER TABLE, got Var)~"},
      {D::ClickHouse, "ALTER TABLE t MODIFY COLUMN c String DEFAULT 'it''s'", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [Raw { sql: "MODIFY COLUMN c String DEFAULT 'it''s'" }] }))~"},
      {D::PostgreSQL, "ALTER TABLE t ADD x INT", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [AddColumn { column: ColumnDef { name: Identifier { name: "x" }, data_type: Int { } } }] }))~"},
      {D::Generic, "ALTER TABLE t DROP COLUMN a, ADD b INT", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [DropColumn { name: Identifier { name: "a" } }, AddColumn { column: ColumnDef { name: Identifier { name: "b" }, data_type: Int { } } }] }))~"},
  });
}

// DROP, RENAME, ALTER, MODIFY, CHANGE, DELETE and the SET / UNSET families, one action each.
TEST(SchemaAlter, TableActions) {
  check({
      {D::PostgreSQL, "ALTER TABLE t DROP IF EXISTS COLUMN c, DROP IF EXISTS d CASCADE, DROP COLUMN IF EXISTS e; ALTER TABLE t DROP CONSTRAINT k", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [DropColumn { name: Identifier { name: "c" }, if_exists: true }, DropColumn { name: Identifier { name: "d" }, if_exists: true, cascade: true }, DropColumn { name: Identifier { name: "e" }, if_exists: true }] })
AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [DropConstraint { name: Identifier { name: "k" } }] }))~"},
      {D::Spark, "ALTER TABLE t DROP COLUMNS (a, b), DROP FOREIGN KEY fk", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [DropColumns { names: [Identifier { name: "a" }, Identifier { name: "b" }] }, DropForeignKey { name: Identifier { name: "fk" } }] }))~"},
      {D::Hive, "ALTER TABLE t DROP IF EXISTS PARTITION (dt = '2024', c = 'x'), PARTITION (dt = '2025'), DROP COLUMN z", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [DropPartition { partitions: [[(Identifier { name: "dt" }, Literal(String("2024"))), (Identifier { name: "c" }, Literal(String("x")))], [(Identifier { name: "dt" }, Literal(String("2025")))]], if_exists: true }, DropColumn { name: Identifier { name: "z" } }] }))~"},
      {D::ClickHouse, "ALTER TABLE t DROP PARTITION ('2024-01-01'), DROP PARTITION ALL, DROP PARTITION ID 'p1', DROP COLUMN n.a", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [DropPartition { partitions: [[(Identifier { name: "__expr__" }, Paren(Paren { this: Literal(String("2024-01-01")) }))]] }, DropPartition { partitions: [[(Identifier { name: "ALL" }, Boolean(BooleanLiteral { value: true }))]] }, DropPartition { partitions: [[(Identifier { name: "ID" }, Literal(String("p1")))]] }, DropColumn { name: Identifier { name: "n.a" } }] }))~"},
      {D::Hive, "ALTER TABLE t DROP PARTITION ('x')", R"~(error: Parse error at line 1, column 34: Expected identifier, got String)~"},
      {D::Snowflake, "ALTER TABLE t DROP clustering key, DROP SEARCH OPTIMIZATION ON EQUALITY(c)", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [Raw { sql: "DROP CLUSTERING KEY" }, Raw { sql: "DROP SEARCH OPTIMIZATION ON EQUALITY(c)" }] }))~"},
      {D::ClickHouse, "ALTER TABLE t DROP INDEX i, DROP DETACHED PART 'x', ADD INDEX idx x TYPE minmax GRANULARITY 1, ADD STATISTICS a, b TYPE tdigest", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [Raw { sql: "DROP INDEX i" }, Raw { sql: "DROP DETACHED PART 'x'" }, Raw { sql: "ADD INDEX idx x TYPE minmax GRANULARITY 1" }, Raw { sql: "ADD STATISTICS a, b TYPE tdigest" }] }))~"},
      {D::ClickHouse, "ALTER TABLE t MODIFY COLUMN c String DEFAULT 'x', MODIFY SETTING a = 1, b = 2", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [Raw { sql: "MODIFY COLUMN c String DEFAULT 'x'" }, Raw { sql: "MODIFY SETTING a = 1, b=2" }] }))~"},
      {D::PostgreSQL, "ALTER TABLE t RENAME COLUMN IF EXISTS a TO b, RENAME a TO b, RENAME u, RENAME TO s.t2", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [RenameColumn { old_name: Identifier { name: "a" }, new_name: Identifier { name: "b" }, if_exists: true }, RenameColumn { old_name: Identifier { name: "a" }, new_name: Identifier { name: "b" } }, RenameTable(TableRef { name: Identifier { name: "u" } }), RenameTable(TableRef { name: Identifier { name: "t2" }, schema: Some(Identifier { name: "s" }) })] }))~"},
      {D::MySQL, "ALTER TABLE t RENAME KEY k1 TO k2", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [Raw { sql: "RENAME INDEX k1 TO k2" }] }))~"},
      {D::ClickHouse, "ALTER TABLE t RENAME COLUMN n.a TO n.b", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [RenameColumn { old_name: Identifier { name: "n.a" }, new_name: Identifier { name: "n.b" } }] }))~"},
      {D::Generic, "ALTER TABLE t RENAME ,", R"~(error: Parse error at line 1, column 23: Expected COLUMN or TO after RENAME)~"},
      {D::PostgreSQL, "ALTER TABLE t ALTER COLUMN c TYPE BIGINT COLLATE 'de_DE' USING c::BIGINT, ALTER c SET DATA TYPE TEXT COLLATE 'de_DE'", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [AlterColumn { name: Identifier { name: "c" }, action: SetDataType { data_type: BigInt { }, using: Some(Cast(Cast { this: Column(Column { name: Identifier { name: "c" } }), to: BigInt { }, double_colon_syntax: true })), collate: Some("de_DE") } }, AlterColumn { name: Identifier { name: "c" }, action: SetDataType { data_type: Text, collate: Some("'de_DE'") } }] }))~"},
      {D::PostgreSQL, "ALTER TABLE t ALTER c SET DEFAULT 1 + 2", R"~(error: Parse error at line 1, column 38: Invalid expression / Unexpected token)~"},
      {D::PostgreSQL, "ALTER TABLE t ALTER c DROP NOT NULL, ALTER d SET NOT NULL, ALTER e DROP DEFAULT, ALTER f COMMENT 'x'", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [AlterColumn { name: Identifier { name: "c" }, action: DropNotNull }, AlterColumn { name: Identifier { name: "d" }, action: SetNotNull }, AlterColumn { name: Identifier { name: "e" }, action: DropDefault }, AlterColumn { name: Identifier { name: "f" }, action: Comment("x") }] }))~"},
      {D::MySQL, "ALTER TABLE t ALTER INDEX i INVISIBLE, MODIFY COLUMN `q` TYPE BIGINT, CHANGE a b INT COMMENT 'n' CASCADE", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [AlterIndex { name: Identifier { name: "i" } }, AlterColumn { name: Identifier { name: "q" }, action: SetDataType { data_type: BigInt { } }, use_modify_keyword: true }, ChangeColumn { old_name: Identifier { name: "a" }, new_name: Identifier { name: "b" }, data_type: Some(Int { }), comment: Some("n"), cascade: true }] }))~"},
      {D::MySQL, "ALTER TABLE t CHANGE a b, DROP COLUMN c", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [ChangeColumn { old_name: Identifier { name: "a" }, new_name: Identifier { name: "b" } }, DropColumn { name: Identifier { name: "c" } }] }))~"},
      {D::Redshift, "ALTER TABLE t ALTER SORTKEY auto, ALTER COMPOUND SORTKEY (a, b), ALTER DISTSTYLE KEY DISTKEY c, ALTER DISTKEY d", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [AlterSortKey { this: Some("auto") }, AlterSortKey { expressions: [Identifier(Identifier { name: "a" }), Identifier(Identifier { name: "b" })], compound: true }, AlterDistStyle { style: "KEY", distkey: Some(Identifier { name: "c" }) }, AlterDistStyle { style: "KEY", distkey: Some(Identifier { name: "d" }) }] }))~"},
      {D::Generic, "ALTER TABLE t DELETE WHERE x > 1", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [Delete { where_clause: Gt(BinaryOp { left: Column(Column { name: Identifier { name: "x" } }), right: Literal(Number("1")) }) }] }))~"},
      {D::Snowflake, "ALTER TABLE t SWAP WITH u", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [SwapWith(TableRef { name: Identifier { name: "u" } })] }))~"},
      {D::Snowflake, "ALTER TABLE t SET TAG a.b = 'x', c = 'y'", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [SetTag { expressions: [("a.b", Literal(String("x"))), ("c", Literal(String("y")))] }] }))~"},
      {D::PostgreSQL, "ALTER TABLE t SET LOGGED, SET ACCESS METHOD heap, SET AUTHORIZATION ROLE r", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [SetAttribute { attribute: "LOGGED" }, SetAttribute { attribute: "ACCESS METHOD heap" }, SetAttribute { attribute: "AUTHORIZATION ROLE r" }] }))~"},
      {D::Snowflake, "ALTER TABLE t SET data_retention_time_in_days = 1, max = 2; ALTER TABLE t UNSET TAG a.b, c", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [SetProperty { properties: [("data_retention_time_in_days", Literal(Number("1"))), ("max", Literal(Number("2")))] }] })
AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [UnsetTag { names: ["a.b", "c"] }] }))~"},
      {D::Snowflake, "ALTER TABLE t UNSET a, b", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [UnsetProperty { properties: ["a", "b"] }] }))~"},
  });
}

// CLUSTER BY, AUTO_INCREMENT, REPLACE PARTITION, the SET option lists and the actions kept as text.
TEST(SchemaAlter, OptionsAndCaptures) {
  // An action kept as text ends at a comma outside parentheses: MATERIALIZE INDEX idx IN PARTITION
  // (1, 2), DROP COLUMN c gives two actions, because the comma between 1 and 2 is nested. The text
  // is rebuilt from tokens, so its spacing can differ from the input, as in AUTO_INCREMENT=100.
  // The FROM of REPLACE PARTITION is optional. Stage options are separated by spaces, not commas,
  // and a parenthesised value such as NULL_IF becomes a tuple; an empty pair of parentheses leaves
  // the options unset.
  check({
      {D::Snowflake, "ALTER TABLE t CLUSTER BY (a DESC, b)", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [ClusterBy { expressions: [Ordered(Ordered { this: Column(Column { name: Identifier { name: "a" } }), desc: true }), Ordered(Ordered { this: Column(Column { name: Identifier { name: "b" } }) })] }] }))~"},
      {D::Snowflake, "ALTER TABLE t CLUSTER BY a", R"~(error: Parse error at line 1, column 27: Expected LParen, got Var ('a') near [t CLUSTER BY a])~"},
      {D::MySQL, "ALTER TABLE t AUTO_INCREMENT = 100", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [Raw { sql: "AUTO_INCREMENT=100" }] }))~"},
      {D::ClickHouse, "ALTER TABLE t REPLACE PARTITION ID 'p1' FROM t2, REPLACE PARTITION ALL", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [ReplacePartition { partition: Raw(Raw { sql: "ID 'p1'" }), source: Some(Table(TableRef { name: Identifier { name: "t2" } })) }, ReplacePartition { partition: Identifier(Identifier { name: "ALL" }) }] }))~"},
      // A partition id is a string: any other was written ID ?, losing it.
      {D::ClickHouse, "ALTER TABLE t REPLACE PARTITION ID 5", "error: Parse error at line 1, column 37: Expected string, got Number"},
      {D::Generic, "ALTER TABLE t REPLACE TABLE x", R"~(error: Parse error at line 1, column 28: Expected PARTITION after REPLACE in ALTER TABLE)~"},
      {D::ClickHouse, "ALTER TABLE t MATERIALIZE INDEX idx IN PARTITION (1, 2), DROP COLUMN c", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [Raw { sql: "MATERIALIZE INDEX idx IN PARTITION(1, 2)" }, DropColumn { name: Identifier { name: "c" } }] }))~"},
      {D::MySQL, "ALTER TABLE t COALESCE PARTITION 2, ANALYZE PARTITION p1 (x))", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [Raw { sql: "COALESCE PARTITION 2" }, Raw { sql: "ANALYZE PARTITION p1(x)" }] }))~"},
      {D::TSQL, "ALTER TABLE t SET (SYSTEM_VERSIONING = ON (HISTORY_TABLE = dbo.h, DATA_CONSISTENCY_CHECK = on, HISTORY_RETENTION_PERIOD = 6 MONTHS))", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [SetOptions { expressions: [WithSystemVersioningProperty(WithSystemVersioningProperty { on: Some(Boolean(BooleanLiteral { value: true })), this: Some(Table(TableRef { name: Identifier { name: "h" }, schema: Some(Identifier { name: "dbo" }) })), data_consistency: Some(Identifier(Identifier { name: "ON" })), retention_period: Some(Var(Var { this: "6 MONTHS" })) })] }] }))~"},
      {D::TSQL, "ALTER TABLE t SET (SYSTEM_VERSIONING = OFF); ALTER TABLE t SET (a = 1, )", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [SetOptions { expressions: [WithSystemVersioningProperty(WithSystemVersioningProperty { })] }] })
AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [SetOptions { expressions: [Eq(BinaryOp { left: Column(Column { name: Identifier { name: "a" } }), right: Literal(Number("1")) })] }] }))~"},
      {D::TSQL, "ALTER TABLE t SET (SYSTEM_VERSIONING = OFF (HISTORY_TABLE = h))", R"~(error: Parse error at line 1, column 45: Expected RParen, got LParen ('(') near [SYSTEM_VERSIONING = OFF (HISTORY_TABLE = h])~"},
      {D::TSQL, "ALTER TABLE t SET (DATA_DELETION = ON (FILTER_COLUMN = dt, RETENTION_PERIOD = INFINITE))", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [SetOptions { expressions: [DataDeletionProperty(DataDeletionProperty { on: Boolean(BooleanLiteral { value: true }), filter_column: Some(Column(Column { name: Identifier { name: "dt" } })), retention_period: Some(Var(Var { this: "INFINITE" })) })] }] }))~"},
      {D::Snowflake, "ALTER TABLE t SET STAGE_FILE_FORMAT = (TYPE = CSV FIELD_DELIMITER = '|' SKIP_HEADER = 1 NULL_IF = ('', 'NULL') COMPRESSION = TRUE)", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [SetStageFileFormat { options: Some(Tuple(Tuple { expressions: [Property(Property { this: Var(Var { this: "TYPE" }), value: Some(Var(Var { this: "CSV" })) }), Property(Property { this: Var(Var { this: "FIELD_DELIMITER" }), value: Some(Literal(String("|"))) }), Property(Property { this: Var(Var { this: "SKIP_HEADER" }), value: Some(Literal(Number("1"))) }), Property(Property { this: Var(Var { this: "NULL_IF" }), value: Some(Tuple(Tuple { expressions: [Literal(String("")), Literal(String("NULL"))] })) }), Property(Property { this: Var(Var { this: "COMPRESSION" }), value: Some(Boolean(BooleanLiteral { value: true })) })] })) }] }))~"},
      {D::Snowflake, "ALTER TABLE t SET STAGE_COPY_OPTIONS = ()", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [SetStageCopyOptions { }] }))~"},
      {D::PostgreSQL, "ALTER TABLE t SET WITH OIDS; ALTER TABLE t UNSET SEARCH OPTIMIZATION", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [Raw { sql: "SET WITH OIDS" }] })
AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [Raw { sql: "UNSET SEARCH OPTIMIZATION" }] }))~"},
  });
}

// The messages of the actions and of ALTER COLUMN, with their positions.
TEST(SchemaAlter, ActionErrors) {
  // In these errors the column is the one just past the end of the token that was refused. ALTER
  // TABLE t DELETE x is 22 characters long and x is its last token, so the error is at column 23.
  // When the text ends too early the column is just past the last character: ALTER TABLE t ALTER
  // COLUMN c DROP has 33 characters and reports 34. The rows that do read mark the border: ALTER
  // COLUMN c INT needs no TYPE word, and DROP KEY k is a dropped index, not a constraint.
  check({
      {D::Generic, "ALTER TABLE t ALTER COLUMN c INT", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [AlterColumn { name: Identifier { name: "c" }, action: SetDataType { data_type: Int { } } }] }))~"},
      {D::Generic, "ALTER TABLE t ALTER COLUMN c DROP", R"~(error: Parse error at line 1, column 34: Expected NOT NULL or DEFAULT after DROP)~"},
      {D::Generic, "ALTER TABLE t ALTER COLUMN c SET NOT", R"~(error: Parse error at line 1, column 37: Expected NOT NULL, DEFAULT, VISIBLE, or INVISIBLE after SET)~"},
      {D::Generic, "ALTER TABLE t ALTER INDEX i HIDDEN", R"~(error: Parse error at line 1, column 35: Expected VISIBLE or INVISIBLE after ALTER INDEX name)~"},
      {D::Generic, "ALTER TABLE t ALTER SORTKEY x", R"~(error: Parse error at line 1, column 30: Expected AUTO, NONE, or (columns) after SORTKEY)~"},
      {D::Generic, "ALTER TABLE t ALTER COMPOUND KEY", R"~(error: Parse error at line 1, column 33: Expected SORTKEY after COMPOUND)~"},
      {D::Generic, "ALTER TABLE t ALTER COMPOUND SORTKEY x", R"~(error: Parse error at line 1, column 39: Expected (columns) after COMPOUND SORTKEY)~"},
      {D::Generic, "ALTER TABLE t ALTER DISTSTYLE x", R"~(error: Parse error at line 1, column 32: Expected ALL, EVEN, AUTO, or KEY after DISTSTYLE)~"},
      {D::Generic, "ALTER TABLE t ALTER DISTSTYLE KEY c", R"~(error: Parse error at line 1, column 36: Expected DISTKEY after DISTSTYLE KEY)~"},
      {D::Generic, "ALTER TABLE t SET ACCESS x", R"~(error: Parse error at line 1, column 27: Expected METHOD after ACCESS)~"},
      {D::Generic, "ALTER TABLE t DELETE x", R"~(error: Parse error at line 1, column 23: Expected Where, got Var ('x') near [TABLE t DELETE x])~"},
      {D::Generic, "ALTER TABLE t , x", R"~(error: Parse error at line 1, column 16: Expected ADD, DROP, RENAME, ALTER, SET, UNSET, SWAP, CLUSTER, or REPLACE in ALTER TABLE, got Comma)~"},
      {D::Generic, "ALTER TABLE t DROP CONSTRAINT IF EXISTS k", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [DropConstraint { name: Identifier { name: "k" }, if_exists: true }] }))~"},
      {D::PostgreSQL, "ALTER TABLE t DROP CONSTRAINT k CASCADE", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [DropConstraint { name: Identifier { name: "k" }, cascade: true }] }))~"},
      {D::MySQL, "ALTER TABLE t DROP KEY k", R"~(AlterTable(AlterTable { name: TableRef { name: Identifier { name: "t" } }, actions: [DropIndex { name: Identifier { name: "k" } }] }))~"},
      {D::Generic, "ALTER TABLE t FROBNICATE x", R"~(error: Parse error at line 1, column 25: Expected ADD, DROP, RENAME, ALTER, SET, UNSET, SWAP, CLUSTER, or REPLACE in ALTER TABLE, got Var)~"},
      {D::Generic, "ALTER VIEW v UNSET x", R"~(error: Parse error at line 1, column 21: Expected TBLPROPERTIES after UNSET)~"},
      {D::Generic, "ALTER VIEW v SET foo", R"~(error: Parse error at line 1, column 21: Expected Schema, got Var ('foo') near [VIEW v SET foo])~"},
  });
}

// ALTER VIEW, ALTER INDEX and ALTER SEQUENCE.
TEST(SchemaAlter, ViewsIndexesSequences) {
  // Sequence options use an optional inside an optional to keep three cases apart: no RESTART is
  // not shown, a bare RESTART is Some(None), and RESTART 100 is Some(Some(100)). NO MAXVALUE and
  // OWNED BY NONE are Some(None) for the same reason. Numbers must fit a signed 64-bit integer:
  // 9223372036854775808 is one above the largest and is refused, whereas -9223372036854775807
  // reads, so that row fails only later, at CACHE 1.5. A view takes one action, which is why OWNER
  // after RENAME TO w is an error.
  check({
      {D::Generic, "ALTER VIEW v (a COMMENT 'first', b) AS SELECT 1, 2", R"~(AlterView(AlterView { name: TableRef { name: Identifier { name: "v" } }, actions: [AsSelect(Select(Select { expressions: [Literal(Number("1")), Literal(Number("2"))] }))], columns: [ViewColumn { name: Identifier { name: "a" }, comment: Some("first") }, ViewColumn { name: Identifier { name: "b" } }] }))~"},
      {D::TSQL, "ALTER VIEW v WITH schemabinding AS SELECT 1", R"~(AlterView(AlterView { name: TableRef { name: Identifier { name: "v" } }, actions: [AsSelect(Select(Select { expressions: [Literal(Number("1"))] }))], with_option: Some("SCHEMABINDING") }))~"},
      {D::PostgreSQL, "ALTER VIEW v RENAME TO w OWNER TO r1", R"~(error: Parse error at line 1, column 31: Invalid expression / Unexpected token)~"},
      {D::Spark, "ALTER VIEW v SET TBLPROPERTIES ('a' = '1', 'b' = '2')", R"~(AlterView(AlterView { name: TableRef { name: Identifier { name: "v" } }, actions: [SetTblproperties([("a", "1"), ("b", "2")])] }))~"},
      {D::Spark, "ALTER VIEW v UNSET TBLPROPERTIES ('a')", R"~(AlterView(AlterView { name: TableRef { name: Identifier { name: "v" } }, actions: [UnsetTblproperties(["a"])] }))~"},
      {D::Generic, "ALTER VIEW v SET AUTHORIZATION ROLE admin", R"~(AlterView(AlterView { name: TableRef { name: Identifier { name: "v" } }, actions: [SetAuthorization("ROLE admin")] }))~"},
      {D::Generic, "ALTER VIEW v ALTER c COMMENT 'x'", R"~(AlterView(AlterView { name: TableRef { name: Identifier { name: "v" } }, actions: [AlterColumn { name: Identifier { name: "c" }, action: Comment("x") }] }))~"},
      {D::Generic, "ALTER VIEW v (SELECT 1)", R"~(error: Parse error at line 1, column 15: Invalid expression / Unexpected token)~"},
      {D::Generic, "ALTER INDEX i ON t INVISIBLE", R"~(AlterIndex(AlterIndex { name: Identifier { name: "i" }, table: Some(TableRef { name: Identifier { name: "t" } }), actions: [Visible(false)] }))~"},
      {D::PostgreSQL, "ALTER INDEX i SET ts", R"~(AlterIndex(AlterIndex { name: Identifier { name: "i" }, actions: [SetTablespace(Identifier { name: "ts" })] }))~"},
      {D::Oracle, "ALTER INDEX i REBUILD", R"~(error: Parse error at line 1, column 22: Invalid expression / Unexpected token)~"},
      {D::PostgreSQL, "ALTER SEQUENCE IF EXISTS s INCREMENT BY -5 MINVALUE 1 NO MAXVALUE START WITH 10 CACHE 20 CYCLE", R"~(AlterSequence(AlterSequence { name: TableRef { name: Identifier { name: "s" } }, if_exists: true, increment: Some(-5), minvalue: Some(Value(1)), maxvalue: Some(None), start: Some(10), cache: Some(20), cycle: Some(true) }))~"},
      {D::PostgreSQL, "ALTER SEQUENCE s RESTART; ALTER SEQUENCE s RESTART 100 OWNED BY NONE", R"~(AlterSequence(AlterSequence { name: TableRef { name: Identifier { name: "s" } }, restart: Some(None) })
AlterSequence(AlterSequence { name: TableRef { name: Identifier { name: "s" } }, restart: Some(Some(100)), owned_by: Some(None) }))~"},
      {D::PostgreSQL, "ALTER SEQUENCE s OWNED BY t.c NO CYCLE", R"~(error: Parse error at line 1, column 33: Invalid expression / Unexpected token)~"},
      {D::PostgreSQL, "ALTER SEQUENCE s INCREMENT x", R"~(error: Parse error at line 1, column 29: Expected Number, got Var ('x') near [SEQUENCE s INCREMENT x])~"},
      {D::PostgreSQL, "ALTER SEQUENCE s START 9223372036854775808", R"~(error: Parse error at line 1, column 43: Invalid integer: 9223372036854775808)~"},
      {D::PostgreSQL, "ALTER SEQUENCE s START -9223372036854775807 CACHE 1.5", R"~(error: Parse error at line 1, column 54: Invalid integer: 1.5)~"},
  });
}

// ALTER SESSION: SET items and UNSET names; what follows an item that does not read is left over.
TEST(SchemaAlter, Session) {
  // Calling parse_alter directly, not through the statement reader, keeps a partial read visible.
  // The list above runs ALTER SESSION FOO as a full statement and gets an error for the unread
  // word; here ALTER SESSION RESET gives a Command and "next: RESET".
  const auto alter = [](Parser& p) { return p.parse_alter(); };
  // A SET item takes its value after =, := or TO. A word as value becomes a Var made of that
  // single word, so q = s.c stores s and leaves the dot unread. If no such sign follows the name,
  // the parser goes back to the start of the item: after SET a 1 the next token is a, not 1, and
  // the expression list is empty. UNSET reads bare names into the same list, and only the unset
  // flag tells the two forms apart.
  const std::vector<Case> cases = {
      {D::Snowflake, "ALTER SESSION SET TIMEZONE = 'UTC'", R"~(AlterSession(AlterSession { expressions: [SetItem(SetItem { name: Column(Column { name: Identifier { name: "TIMEZONE" } }), value: Literal(String("UTC")) })] }))~"},
      {D::Snowflake, "ALTER SESSION SET a = 1, b := TRUE, c TO x", R"~(AlterSession(AlterSession { expressions: [SetItem(SetItem { name: Column(Column { name: Identifier { name: "a" } }), value: Literal(Number("1")) }), SetItem(SetItem { name: Column(Column { name: Identifier { name: "b" } }), value: Boolean(BooleanLiteral { value: true }) }), SetItem(SetItem { name: Column(Column { name: Identifier { name: "c" } }), value: Var(Var { this: "x" }) })] }))~"},
      {D::Snowflake, "ALTER SESSION SET q = s.c", R"~(AlterSession(AlterSession { expressions: [SetItem(SetItem { name: Column(Column { name: Identifier { name: "q" } }), value: Var(Var { this: "s" }) })] }) | next: .)~"},
      {D::Snowflake, "ALTER SESSION SET a 1", R"~(AlterSession(AlterSession { }) | next: a)~"},
      {D::Snowflake, "ALTER SESSION SET TRANSACTION ISOLATION LEVEL READ COMMITTED", R"~(AlterSession(AlterSession { expressions: [SetItem(SetItem { name: Var(Var { this: "TRANSACTION" }), value: Null(Null) })] }) | next: ISOLATION)~"},
      {D::Snowflake, "ALTER SESSION unset a, b", R"~(AlterSession(AlterSession { expressions: [Identifier(Identifier { name: "a" }), Identifier(Identifier { name: "b" })], unset: Some(Boolean(BooleanLiteral { value: true })) }))~"},
      {D::Snowflake, "ALTER SESSION RESET", R"~(Command(Command { this: "ALTER SESSION" }) | next: RESET)~"},
  };
  // The start is token 0, because parse_alter reads the ALTER word itself, while the CREATE rules
  // start at the object word. EXPECT_EQ lets the later rows run after a mismatch, and the SQL text
  // is printed because a row has no other name.
  for (const Case& c : cases) EXPECT_EQ(create(c.dialect, c.sql, 0, alter), c.expected) << c.sql;
}

// DROP of each object kind.
TEST(SchemaDrop, EveryObjectKind) {
  // Absent and empty parameter lists are different results: DROP FUNCTION f has no parameters
  // field, while f() has Some([]). Only one of CASCADE and RESTRICT is read, so RESTRICT after
  // CASCADE is an error, and RESTRICT alone leaves no mark in the outline. A dotted index name
  // stays one identifier, "s.ix", while table and view names are split into schema and name. DROP
  // TABLE t SYNC fails in PostgreSQL although the ClickHouse row with SYNC reads, and MATERIALIZED
  // must be followed by VIEW. DROP SCHEMA takes a single undotted name.
  check({
      {D::Generic, "DROP TABLE IF EXISTS a, s.b CASCADE", R"~(DropTable(DropTable { names: [TableRef { name: Identifier { name: "a" } }, TableRef { name: Identifier { name: "b" }, schema: Some(Identifier { name: "s" }) }], if_exists: true, cascade: true }))~"},
      {D::Oracle, "DROP TABLE t CASCADE CONSTRAINTS PURGE", R"~(DropTable(DropTable { names: [TableRef { name: Identifier { name: "t" } }], cascade_constraints: true, purge: true }))~"},
      {D::PostgreSQL, "DROP TABLE t CASCADE RESTRICT", R"~(error: Parse error at line 1, column 30: Invalid expression / Unexpected token)~"},
      {D::ClickHouse, "DROP TABLE IF EMPTY t; DROP TABLE db.t ON CLUSTER c SYNC; DROP TABLE t NO DELAY", R"~(DropTable(DropTable { names: [TableRef { name: Identifier { name: "t" } }] })
DropTable(DropTable { names: [TableRef { name: Identifier { name: "t" }, schema: Some(Identifier { name: "db" }) }], sync: true })
DropTable(DropTable { names: [TableRef { name: Identifier { name: "t" } }] }))~"},
      {D::PostgreSQL, "DROP TABLE t SYNC", R"~(error: Parse error at line 1, column 18: Invalid expression / Unexpected token)~"},
      {D::PostgreSQL, "DROP INDEX CONCURRENTLY IF EXISTS s.ix ON t", R"~(DropIndex(DropIndex { name: Identifier { name: "s.ix" }, table: Some(TableRef { name: Identifier { name: "t" } }), if_exists: true, concurrently: true }))~"},
      {D::Generic, "DROP FUNCTION f; DROP FUNCTION f(); DROP PROCEDURE IF EXISTS s.p(INT, VARCHAR(10)) CASCADE", R"~(DropFunction(DropFunction { name: TableRef { name: Identifier { name: "f" } } })
DropFunction(DropFunction { name: TableRef { name: Identifier { name: "f" } }, parameters: Some([]) })
DropProcedure(DropProcedure { name: TableRef { name: Identifier { name: "p" }, schema: Some(Identifier { name: "s" }) }, parameters: Some([Int { }, VarChar { length: Some(10) }]), if_exists: true, cascade: true }))~"},
      {D::Generic, "DROP VIEW IF EXISTS db.v; DROP TYPE IF EXISTS t CASCADE; DROP SEQUENCE s RESTRICT", R"~(DropView(DropView { name: TableRef { name: Identifier { name: "v" }, schema: Some(Identifier { name: "db" }) }, if_exists: true })
DropType(DropType { name: TableRef { name: Identifier { name: "t" } }, if_exists: true, cascade: true })
DropSequence(DropSequence { name: TableRef { name: Identifier { name: "s" } } }))~"},
      {D::Generic, "DROP SCHEMA IF EXISTS s CASCADE; DROP TRIGGER IF EXISTS trg ON t CASCADE; DROP TRIGGER trg", R"~(DropSchema(DropSchema { name: Identifier { name: "s" }, if_exists: true, cascade: true })
DropTrigger(DropTrigger { name: Identifier { name: "trg" }, table: Some(TableRef { name: Identifier { name: "t" } }), if_exists: true, cascade: true })
DropTrigger(DropTrigger { name: Identifier { name: "trg" } }))~"},
      {D::Generic, "DROP SCHEMA db.s", R"~(error: Parse error at line 1, column 16: Invalid expression / Unexpected token)~"},
      {D::ClickHouse, "DROP DATABASE IF EXISTS db ON CLUSTER c SYNC; DROP DATABASE IF EMPTY db; DROP VIEW v ON CLUSTER c SYNC", R"~(DropDatabase(DropDatabase { name: Identifier { name: "db" }, if_exists: true, sync: true })
DropDatabase(DropDatabase { name: Identifier { name: "db" } })
DropView(DropView { name: TableRef { name: Identifier { name: "v" } } }))~"},
      {D::Generic, "DROP DATABASE db SYNC", R"~(error: Parse error at line 1, column 22: Invalid expression / Unexpected token)~"},
      {D::Generic, "DROP DATABASE IF EMPTY db", R"~(error: Parse error at line 1, column 17: Expected identifier, got If)~"},
      {D::Generic, "DROP MATERIALIZED TABLE t", R"~(error: Parse error at line 1, column 24: Expected View, got Table ('TABLE') near [DROP MATERIALIZED TABLE t])~"},
      {D::Generic, "DROP INDEX 'x'", R"~(error: Parse error at line 1, column 15: Expected identifier, got String)~"},
  });
}

// CREATE INDEX and CREATE SEQUENCE at their object word.
TEST(SchemaCreate, IndexesAndSequences) {
  // The outer lambda makes a rule of the shape that create expects, with a Parser& as its one
  // argument. The words UNIQUE and CLUSTERED COLUMNSTORE stand before the start position, so their
  // meaning has to be bound in here.
  const auto index = [](bool unique, std::optional<std::string> clustered) {
    // The capture must be by value. The returned lambda runs after the outer call has ended, and
    // by then unique and clustered, which are parameters of that call, are gone; a capture by
    // reference would dangle.
    return [=](Parser& p) { return p.parse_create_index(unique, clustered); };
  };
  // No binding step is needed here: both arguments are false for the whole sequence list, so those
  // rows differ only in dialect, text and expected outline, and the shared Case type is enough for
  // them.
  const auto sequence = [](Parser& p) { return p.parse_create_sequence(false, false); };
  // An index row carries more than the shared Case does: the start position and what the skipped
  // words said. These fields are not derived from sql, so whoever adds a row must keep them in
  // step with the text by hand.
  struct Row {
    std::optional<D> dialect;
    const char* sql;
    // The index of the token INDEX, counted from zero. It grows by one for each word put between
    // CREATE and INDEX: 1 for CREATE INDEX, 2 with UNIQUE, 3 with CLUSTERED COLUMNSTORE.
    std::size_t word;
    // True when the text has UNIQUE before INDEX. The flag comes back as "unique: true" in the
    // outline, so a wrong value here fails the row even if the rule reads the rest correctly.
    bool unique;
    // The words on clustering exactly as they should appear in the tree, joined by one space. An
    // empty optional, written {} in the rows, means that there were none, and the field is then
    // missing from the outline.
    std::optional<std::string> clustered;
    const char* expected;
  };
  // A PostgreSQL index may have no name and then gets an identifier with an empty one, but IF NOT
  // EXISTS demands a name, so the first row fails at ON. A key that is an expression, such as
  // lower(d) or e + 1, has "?" as its column and its tree in the expression field. The ON after
  // the key list is no table but a filegroup or partition scheme, kept as text. Without
  // parentheses around the keys, the ClickHouse row keeps the whole statement as a Command, while
  // PostgreSQL reports the missing parenthesis.
  const std::vector<Row> indexes = {
      {D::PostgreSQL, "CREATE INDEX IF NOT EXISTS ON t (a)", 1, false, {}, R"~(error: Parse error at line 1, column 30: CREATE INDEX IF NOT EXISTS with the index's name)~"},
      {D::PostgreSQL, "CREATE INDEX ON t (a)", 1, false, {}, R"~(CreateIndex(CreateIndex { name: Identifier { name: "" }, table: TableRef { name: Identifier { name: "t" } }, columns: [IndexColumn { column: Identifier { name: "a" } }] }))~"},
      {D::PostgreSQL, "CREATE UNIQUE INDEX CONCURRENTLY IF NOT EXISTS ix ON s.t USING btree (a DESC NULLS LAST, b text_pattern_ops, t.c ASC NULLS FIRST, lower(d), e + 1) INCLUDE (f, g) WHERE a > 0", 2, true, {}, R"~(CreateIndex(CreateIndex { name: Identifier { name: "ix" }, table: TableRef { name: Identifier { name: "t" }, schema: Some(Identifier { name: "s" }) }, columns: [IndexColumn { column: Identifier { name: "a" }, desc: true, nulls_first: Some(false) }, IndexColumn { column: Identifier { name: "b" }, opclass: Some("text_pattern_ops") }, IndexColumn { column: Identifier { name: "c" }, asc: true, nulls_first: Some(true) }, IndexColumn { column: Identifier { name: "?" }, expression: Some(Lower(UnaryFunc { this: Column(Column { name: Identifier { name: "d" } }) })) }, IndexColumn { column: Identifier { name: "?" }, expression: Some(Add(BinaryOp { left: Column(Column { name: Identifier { name: "e" } }), right: Literal(Number("1")) })) }], unique: true, if_not_exists: true, using: Some("btree"), concurrently: true, where_clause: Some(Gt(BinaryOp { left: Column(Column { name: Identifier { name: "a" } }), right: Literal(Number("0")) })), include_columns: [Identifier { name: "f" }, Identifier { name: "g" }] }))~"},
      {D::TSQL, "CREATE CLUSTERED COLUMNSTORE INDEX cci ON t ON [PRIMARY]", 3, false, "CLUSTERED COLUMNSTORE", R"~(CreateIndex(CreateIndex { name: Identifier { name: "cci" }, table: TableRef { name: Identifier { name: "t" } }, clustered: Some("CLUSTERED COLUMNSTORE"), on_filegroup: Some("PRIMARY") }))~"},
      {D::TSQL, "CREATE INDEX ix ON t (a) ON ps ([order date], b)", 1, false, {}, R"~(CreateIndex(CreateIndex { name: Identifier { name: "ix" }, table: TableRef { name: Identifier { name: "t" } }, columns: [IndexColumn { column: Identifier { name: "a" } }], on_filegroup: Some("ps([order date], b)") }))~"},
      {D::ClickHouse, "CREATE INDEX ix ON db.t expr TYPE minmax GRANULARITY 4", 1, false, {}, R"~(Command(Command { this: "CREATE INDEX ix ON db.t expr TYPE minmax GRANULARITY 4" }))~"},
      {D::PostgreSQL, "CREATE INDEX ix ON t expr", 1, false, {}, R"~(error: Parse error at line 1, column 26: Expected LParen, got Var ('expr') near [ix ON t expr])~"},
      {D::PostgreSQL, "CREATE INDEX ix ON t (a) WITH (fillfactor = 70) WHERE a", 1, false, {}, R"~(CreateIndex(CreateIndex { name: Identifier { name: "ix" }, table: TableRef { name: Identifier { name: "t" } }, columns: [IndexColumn { column: Identifier { name: "a" } }], where_clause: Some(Column(Column { name: Identifier { name: "a" } })), with_options: [("fillfactor", "70")] }))~"},
  };
  // A new rule is made for every row, because unique and clustered differ between them. A row's
  // word and its two modifier fields are used together here: changing one without the others makes
  // the rule start at the wrong token or with the wrong facts.
  for (const Row& r : indexes)
    EXPECT_EQ(create(r.dialect, r.sql, r.word, index(r.unique, r.clustered)), r.expected) << r.sql;
  // property_order lists the options in the order they were written, which the separate fields
  // cannot show; the long Oracle row has eleven options and eleven entries, with AS BIGINT not
  // among them. A bare SHARD is stored as an empty string, so it differs from no SHARD at all, and
  // the word after SCALE is put in upper case. An equals sign is accepted after START but not
  // after MINVALUE. NO MAXVALUE is Some(None), as in ALTER SEQUENCE. Numbers must be whole, so 1.5
  // is refused.
  const std::vector<Case> sequences = {
      {D::PostgreSQL, "CREATE SEQUENCE s", R"~(CreateSequence(CreateSequence { name: TableRef { name: Identifier { name: "s" } } }))~"},
      {D::Oracle, "CREATE SEQUENCE IF NOT EXISTS s AS BIGINT WITH START = 10, INCREMENT 5 MINVALUE -5 NO MAXVALUE NOCYCLE NO CACHE ORDER COMMENT = 'x' SCALE extend SHARD OWNED BY NONE", R"~(CreateSequence(CreateSequence { name: TableRef { name: Identifier { name: "s" } }, if_not_exists: true, as_type: Some(BigInt { }), increment: Some(5), minvalue: Some(Value(-5)), maxvalue: Some(None), start: Some(10), owned_by_none: true, order: Some(true), comment: Some("x"), scale_modifier: Some("EXTEND"), shard_modifier: Some(""), property_order: [Start, Increment, Minvalue, Maxvalue, NoCycleWord, NoCache, Order, Comment, Scale, Shard, OwnedBy] }))~"},
      {D::PostgreSQL, "CREATE SEQUENCE s NO ORDER", R"~(CreateSequence(CreateSequence { name: TableRef { name: Identifier { name: "s" } } }) | next: ORDER)~"},
      {D::PostgreSQL, "CREATE SEQUENCE s MINVALUE = 1", R"~(error: Parse error at line 1, column 29: Expected Number, got Eq ('=') near [SEQUENCE s MINVALUE = 1])~"},
      {D::PostgreSQL, "CREATE SEQUENCE s START WITH 1.5", R"~(error: Parse error at line 1, column 33: Invalid integer: 1.5)~"},
  };
  // The fixed position 1 is right only because SEQUENCE comes directly after CREATE in every row.
  // A row with a word between the two would need a position of its own, as the index rows have.
  for (const Case& c : sequences) EXPECT_EQ(create(c.dialect, c.sql, 1, sequence), c.expected) << c.sql;
}

// CREATE VIEW at its object word, with the words the dispatch read before it.
TEST(SchemaCreate, Views) {
  // Like the index rows, a view row states where to start and what was read before that point.
  // Here the earlier words are gathered in one CreateViewHead in place of separate flags.
  struct Row {
    std::optional<D> dialect;
    const char* sql;
    // The token index of VIEW: 1 after a plain CREATE, 2 when MATERIALIZED comes between them. The
    // rows with 2 are the ones that pass the materialized head, and the two must change together.
    std::size_t word;
    // What the CREATE dispatch would have found before VIEW. The value {} stands for a plain
    // CREATE VIEW. Parts of the head reach the tree unchanged, so an outline can show a field that
    // has no matching word after the start position.
    Parser::CreateViewHead head;
    const char* expected;
  };
  // Shared by the rows whose text begins CREATE MATERIALIZED VIEW. Those rows start at token 2,
  // past the word MATERIALIZED, so it is passed on in this head.
  Parser::CreateViewHead materialized;
  // This flag is what the "materialized: true" in the expected outlines comes from; rows with the
  // default head show no such field.
  materialized.materialized = true;
  // Used by one row, whose text has no security words before VIEW. The head alone supplies them,
  // so the row tests how the rule treats a setting that was made earlier.
  Parser::CreateViewHead secured;
  // With Definer already set, SQL SECURITY INVOKER after the name is not read: the tree keeps
  // Definer and the next token is SQL. In the Snowflake row the head has no security, so the same
  // words are read there, giving Invoker and security_after_name.
  secured.security = SqlSecurityKind::Definer;
  // A view without AS has Null as its query and is no error here. Parentheses around the query are
  // dropped from the tree and remembered in query_parenthesized. The clauses have a fixed order:
  // COPY GRANTS before COMMENT reads through to AS, but COMMENT 'x' COPY GRANTS stops at COPY with
  // no query read. A tag without a value gets an empty string. View columns take no type, so (a
  // INT) fails at INT. Clauses the tree has no place for, such as an engine or a row access
  // policy, are refused with an error rather than skipped.
  const std::vector<Row> rows = {
      {D::Generic, "CREATE VIEW v", 1, {}, R"~(CreateView(CreateView { name: TableRef { name: Identifier { name: "v" } }, query: Null(Null), security_sql_style: true }))~"},
      {D::PostgreSQL, "CREATE VIEW IF NOT EXISTS v (a, b COMMENT 'x') AS (SELECT 1, 2)", 1, {}, R"~(CreateView(CreateView { name: TableRef { name: Identifier { name: "v" } }, columns: [ViewColumn { name: Identifier { name: "a" } }, ViewColumn { name: Identifier { name: "b" }, comment: Some("x") }], query: Select(Select { expressions: [Literal(Number("1")), Literal(Number("2"))] }), if_not_exists: true, security_sql_style: true, query_parenthesized: true }))~"},
      {D::PostgreSQL, "CREATE VIEW v AS WITH t AS (SELECT 1) SELECT * FROM t", 1, {}, R"~(CreateView(CreateView { name: TableRef { name: Identifier { name: "v" } }, query: Select(Select { expressions: [Star(Star { })], from: Some(From { expressions: [Table(TableRef { name: Identifier { name: "t" } })] }), with: Some(With { ctes: [Cte { alias: Identifier { name: "t" }, this: Select(Select { expressions: [Literal(Number("1"))] }), alias_first: true }] }) }), security_sql_style: true }))~"},
      {D::Snowflake, "CREATE VIEW v (a) COPY GRANTS SQL SECURITY INVOKER COMMENT = 'c' TAG (k = 'x', j) AS SELECT 1", 1, {}, R"~(CreateView(CreateView { name: TableRef { name: Identifier { name: "v" } }, columns: [ViewColumn { name: Identifier { name: "a" } }], query: Select(Select { expressions: [Literal(Number("1"))] }), security: Some(Invoker), security_sql_style: true, security_after_name: true, copy_grants: true, comment: Some("c"), tags: [("k", "x"), ("j", "")] }))~"},
      {D::MySQL, "CREATE VIEW v SQL SECURITY INVOKER AS SELECT 1", 1, secured, R"~(CreateView(CreateView { name: TableRef { name: Identifier { name: "v" } }, query: Null(Null), security: Some(Definer), security_sql_style: true }) | next: SQL)~"},
      {D::BigQuery, "CREATE VIEW v (a OPTIONS (description = 'x')) OPTIONS (labels = 1) AS SELECT 1", 1, {}, R"~(CreateView(CreateView { name: TableRef { name: Identifier { name: "v" } }, columns: [ViewColumn { name: Identifier { name: "a" }, options: [Eq(BinaryOp { left: Column(Column { name: Identifier { name: "description" } }), right: Literal(String("x")) })] }], query: Select(Select { expressions: [Literal(Number("1"))] }), security_sql_style: true, options: [Eq(BinaryOp { left: Column(Column { name: Identifier { name: "labels" } }), right: Literal(Number("1")) })] }))~"},
      {D::Doris, "CREATE MATERIALIZED VIEW mv BUILD immediate REFRESH complete ON schedule EVERY 1 day STARTS '2024-01-01' AS SELECT 1", 2, materialized, R"~(CreateView(CreateView { name: TableRef { name: Identifier { name: "mv" } }, query: Select(Select { expressions: [Literal(Number("1"))] }), materialized: true, security_sql_style: true, build: Some("IMMEDIATE"), refresh: Some(RefreshTriggerProperty { method: "COMPLETE", kind: Some("SCHEDULE"), every: Some(Literal(Number("1"))), unit: Some("DAY"), starts: Some(Literal(String("2024-01-01"))) }) }))~"},
      {D::Redshift, "CREATE MATERIALIZED VIEW mv AUTO REFRESH YES AS SELECT 1", 2, materialized, R"~(CreateView(CreateView { name: TableRef { name: Identifier { name: "mv" } }, query: Select(Select { expressions: [Literal(Number("1"))] }), materialized: true, security_sql_style: true, auto_refresh: Some(true) }))~"},
      {D::Redshift, "CREATE VIEW v AS SELECT 1 WITH NO SCHEMA BINDING", 1, {}, R"~(CreateView(CreateView { name: TableRef { name: Identifier { name: "v" } }, query: Select(Select { expressions: [Literal(Number("1"))] }), security_sql_style: true, no_schema_binding: true }))~"},
      {D::Teradata, "CREATE VIEW v AS LOCKING ROW FOR ACCESS SELECT 1", 1, {}, R"~(CreateView(CreateView { name: TableRef { name: Identifier { name: "v" } }, query: Select(Select { expressions: [Literal(Number("1"))] }), security_sql_style: true, locking_mode: Some("ROW"), locking_access: Some("ACCESS") }))~"},
      {D::Snowflake, "CREATE VIEW v COMMENT 'x' COPY GRANTS AS SELECT 1", 1, {}, R"~(CreateView(CreateView { name: TableRef { name: Identifier { name: "v" } }, query: Null(Null), security_sql_style: true, comment: Some("x") }) | next: COPY)~"},
      {D::PostgreSQL, "CREATE VIEW v (a INT) AS SELECT 1", 1, {}, R"~(error: Parse error at line 1, column 21: Expected RParen, got Var ('INT') near [v (a INT) AS SELECT])~"},
      {D::ClickHouse, "CREATE MATERIALIZED VIEW mv TO db.t ENGINE = Memory AS SELECT 1", 2, materialized, R"~(error: Parse error at line 1, column 43: Engine options of CREATE MATERIALIZED VIEW is not supported yet)~"},
      {D::Snowflake, "CREATE VIEW v WITH ROW ACCESS POLICY p ON (c) AS SELECT 1", 1, {}, R"~(error: Parse error at line 1, column 19: A ROW ACCESS POLICY of CREATE VIEW is not supported yet)~"},
      {D::Doris, "CREATE MATERIALIZED VIEW mv REFRESH ASYNC AS SELECT 1", 2, materialized, R"~(error: Parse error at line 1, column 45: Expected On, got As ('AS') near [mv REFRESH ASYNC AS SELECT 1])~"},
  };
  // The rows do not depend on each other: create builds a fresh parser for every one, so a failure
  // or an early stop cannot affect the next row.
  for (const Row& r : rows) {
    // The lambda below refers to this local by reference. That holds because create calls the rule
    // before it returns; a lambda stored for later would have to take the head by value.
    const Parser::CreateViewHead head = r.head;
    // On a mismatch both strings are printed in full, and the SQL is added since the outline does
    // not always show which input it came from.
    EXPECT_EQ(create(r.dialect, r.sql, r.word, [&head](Parser& p) { return p.parse_create_view(head); }), r.expected)
        << r.sql;
  }
}

// Deep input inside an ALTER or a view's query gives the nesting error, not a crash.
TEST(SchemaDeepInput, NestingLimit) {
  // The parentheses are balanced and the text is otherwise a valid statement, so the nesting limit
  // is the only thing that can stop it. At 100000 levels against a limit of 1004, the input is
  // about a hundred times too deep. This one enters through the WHERE condition of an ALTER TABLE
  // action.
  std::string deep = "ALTER TABLE t DELETE WHERE " + std::string(100000, '(') + "1" + std::string(100000, ')');
  // The same depth inside the query of an ALTER VIEW, which goes through the SELECT rules before
  // it comes to the expression.
  std::string view = "ALTER VIEW v AS SELECT " + std::string(100000, '(') + "1" + std::string(100000, ')');
  // The same depth once more under CREATE VIEW, for the rule that is called at its object word and
  // not through the statement reader.
  std::string created = "CREATE VIEW v AS SELECT " + std::string(100000, '(') + "1" + std::string(100000, ')');
  // The results are declared outside the thread so that the checks can run after it has ended. The
  // worker writes them and the test reads them only after the join, so no lock is needed.
  std::string out1, out2, out3;
  // The three parses use the worker's stack and not that of the test's main thread. std::thread
  // offers no way to choose a stack size, so the limit has to hold within the platform's default
  // for new threads. The capture by reference is fine as long as the join below stays in this
  // function.
  std::thread worker([&] {
    // These two go through the full statement path, so the nesting error must come back up through
    // the ALTER rules as an ordinary error text.
    out1 = read(D::Generic, deep);
    out2 = read(D::Generic, view);
    // The empty head means a plain CREATE VIEW, and position 1 is the VIEW token. An error from
    // the rule comes back with the "error: " prefix that create adds.
    out3 = create(D::Generic, created, 1, [](Parser& p) { return p.parse_create_view({}); });
  });
  // The join must come before the checks: it makes the worker's writes visible here, and
  // destroying a std::thread that is still joinable ends the program.
  worker.join();
  // The check looks for a part of the message and so does not depend on the line and column around
  // it. If it fails, only the first 200 characters are printed, because the outline of such an
  // input could be huge; a shorter text is printed whole.
  EXPECT_NE(out3.find("Maximum expression nesting depth (1004) exceeded"), std::string::npos) << out3.substr(0, 200);
  // The number 1004 is part of the expected text, so a change of the parser's limit has to be made
  // in these three checks too.
  EXPECT_NE(out1.find("Maximum expression nesting depth (1004) exceeded"), std::string::npos) << out1.substr(0, 200);
  // A crash or stack overflow in the worker would end the whole test program, so reaching this
  // line already shows that the three inputs were turned away in an orderly manner; the text then
  // shows that the limit was the reason.
  EXPECT_NE(out2.find("Maximum expression nesting depth (1004) exceeded"), std::string::npos) << out2.substr(0, 200);
}

}  // namespace
}  // namespace vernatic
