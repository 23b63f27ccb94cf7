// DDL import: CREATE TABLE statements into schema records, and the type vocabulary.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/gsp/parser.hpp"
#include "engine/schema/ddl_import.hpp"
#include "engine/schema/model.hpp"
#include "sql/dialect_type.hpp"

namespace qs = quorlane::schema;
using quorlane::SqlDialect;

namespace {

// Unwraps an import the caller expects to succeed. EXPECT_TRUE is used because the fatal ASSERT
// macros cannot stand in a function that returns a value. After a failure the test therefore runs
// on with an empty definition, and the caller needs its own check before it looks up a table.
qs::SchemaDefinition imported(const std::string& ddl, SqlDialect d = SqlDialect::Generic) {
  auto r = qs::import_ddl(ddl, d);
  EXPECT_TRUE(r) << ddl << "\n" << (r ? "" : r.error().to_string());
  return r ? std::move(r).value() : qs::SchemaDefinition{};
}

// The counterpart for text that must be refused. A successful import returns the marker <ok>
// rather than failing here, so a comparison with the wanted message shows what happened, and a
// caller that cares only about the refusal can use EXPECT_NE against the marker.
std::string failure(const std::string& ddl, SqlDialect d = SqlDialect::Generic) {
  auto r = qs::import_ddl(ddl, d);
  if (r) return "<ok>";
  // Holds for every refusal that passes through here: syntax errors, the recursion limit and text
  // without tables all carry the same Ddl kind, so only the message tells them apart.
  EXPECT_EQ(r.error().kind, qs::SchemaLoadError::Kind::Ddl);
  return r.error().to_string();
}

// "name TYPE [null]" per column, then "pk: ..." and one "fk: cols -> table(cols)" per key.
std::vector<std::string> describe(const qs::TableDef& t) {
  std::vector<std::string> out;
  // The blank after the name is written even when the type is empty, so an untyped column reads as
  // "b " and, when nullable, as "a  null" with two blanks. Expected lines must keep those blanks.
  for (const auto& c : t.columns) out.push_back(c.name + " " + c.type + (c.nullable ? " null" : ""));
  // An absent key adds no line, while a key that is present but empty would add a bare "pk:", so
  // the two cases stay distinguishable in the output.
  if (t.primary_key) {
    std::string pk = "pk:";
    for (const auto& k : *t.primary_key) pk += " " + k;
    out.push_back(pk);
  }
  for (const auto& fk : t.foreign_keys) {
    std::string s = "fk:";
    for (const auto& c : fk.columns) s += " " + c;
    s += " -> " + fk.references.table + "(";
    // The comma goes before each column but the first. A reference written without columns leaves
    // the brackets empty: REFERENCES other becomes "other()", which shows that the importer does
    // not fill in the primary key of the referenced table.
    for (std::size_t i = 0; i < fk.references.columns.size(); ++i) s += (i ? "," : "") + fk.references.columns[i];
    out.push_back(s + ")");
  }
  return out;
}

using Lines = std::vector<std::string>;

// One statement shows three ways to settle nullability: Id is not nullable through its key alone,
// Name through NOT NULL, and Note stays nullable because nothing says otherwise. The schema prefix
// is kept apart from the table name, so the map key is "Orders" and not "s.Orders".
TEST(DdlImport, TableNamesColumnsKeysAndNullability) {
  auto s = imported("CREATE TABLE s.Orders (Id INT PRIMARY KEY, Name VARCHAR(100) NOT NULL, Note TEXT)");
  EXPECT_EQ(s.version, "1");
  EXPECT_EQ(s.dialect, SqlDialect::Generic);
  EXPECT_FALSE(s.database || s.schema_name || s.glossary);
  // Fatal on purpose: at() on the next line would throw if the key were missing, and the failure
  // would then say less.
  ASSERT_EQ(s.tables.count("Orders"), 1u);
  const qs::TableDef& t = s.tables.at("Orders");
  EXPECT_EQ(describe(t), (Lines{"Id INT", "Name VARCHAR(100)", "Note VARCHAR null", "pk: Id"}));
  EXPECT_EQ(t.schema, std::optional<std::string>("s"));  // the schema the statement gives
  // Fields that DDL text does not supply here must stay unset rather than be filled with empty
  // values.
  EXPECT_FALSE(t.description || t.database || t.statistics);
  EXPECT_TRUE(t.clustering_keys.empty());
  for (const auto& c : t.columns) EXPECT_TRUE(!c.description && c.tags.empty() && c.synonyms.empty() && !c.statistics);
}

// One import rule per row. The ddl may create several tables so that foreign keys have something
// to point at, but only the one called table is compared. The name serves both as failure text and
// as the source of the test's name, so two names must still differ once their punctuation is
// replaced.
struct Case {
  const char* name;
  const char* ddl;
  const char* table;
  Lines expected;
};

// Lines are compared in order: columns as declared, then the key, then foreign keys, with those
// written on columns ahead of those written on the table. In "last null marker wins", a INT NOT
// NULL NULL ends in NULL and gives "a INT null", while b ends in NOT NULL and gives "b INT". In
// the ALTER TABLE row the key added to public.t lands on the table stored as t, and a later OWNER
// TO changes nothing that is compared.
const Case kCases[] = {
    {"table key replaces column keys", "CREATE TABLE t (a INT PRIMARY KEY, b INT, PRIMARY KEY (b))", "t",
     {"a INT", "b INT", "pk: b"}},
    {"key columns are not nullable", "CREATE TABLE t (id INT, customer_id INT, note TEXT, PRIMARY KEY (id, customer_id))",
     "t", {"id INT", "customer_id INT", "note VARCHAR null", "pk: id customer_id"}},
    {"last null marker wins", "CREATE TABLE t (a INT NOT NULL NULL, b INT NULL NOT NULL)", "t", {"a INT null", "b INT"}},
    {"column keys collect in order", "CREATE TABLE t (a INT PRIMARY KEY, b INT PRIMARY KEY)", "t", {"a INT", "b INT", "pk: a b"}},
    {"foreign keys", "CREATE TABLE crm.customers (id INT PRIMARY KEY); CREATE TABLE other (id INT PRIMARY KEY); "
                     "CREATE TABLE t (customer_id INT, FOREIGN KEY (customer_id) REFERENCES crm.customers (id), "
                     "CONSTRAINT f FOREIGN KEY (customer_id) REFERENCES other)",
     "t", {"customer_id INT null", "fk: customer_id -> customers(id)", "fk: customer_id -> other()"}},
    {"column references are foreign keys, other options ignored",
     "CREATE TABLE s.u (id INT UNIQUE); CREATE TABLE v (id INT PRIMARY KEY); CREATE TABLE w (x INT PRIMARY KEY); "
     "CREATE TABLE t (a INT DEFAULT 1 UNIQUE CHECK (a > 0) REFERENCES s.u (id) COMMENT 'x', b INT REFERENCES v, "
     "UNIQUE (a), CHECK (a < 9), FOREIGN KEY (b) REFERENCES w (x))",
     "t", {"a INT null", "b INT null", "fk: a -> u(id)", "fk: b -> v()", "fk: b -> w(x)"}},
    {"quoted names lose their quotes", "CREATE TABLE \"My\".\"Tab\" (\"Col A\" INT)", "Tab", {"Col A INT null"}},
    {"as query has no columns", "CREATE TABLE t AS SELECT 1 AS x", "t", {}},
    {"temporary, if not exists, or replace", "CREATE OR REPLACE TEMPORARY TABLE IF NOT EXISTS t (a INT)", "t",
     {"a INT null"}},
    {"later table replaces earlier", "CREATE TABLE orders (a INT); CREATE TABLE orders (b TEXT)", "orders", {"b VARCHAR null"}},
    {"keys added by alter table", "CREATE TABLE u (id INT PRIMARY KEY); CREATE TABLE t (a INT NOT NULL, b INT); ALTER TABLE ONLY public.t ADD CONSTRAINT "
                                  "t_pkey PRIMARY KEY (a), ADD FOREIGN KEY (b) REFERENCES u(id); ALTER TABLE t OWNER TO me",
     "t", {"a INT", "b INT null", "pk: a", "fk: b -> u(id)"}},
    {"column without type", "CREATE TABLE t (a, b PRIMARY KEY)", "t", {"a  null", "b ", "pk: b"}},
};

// Has no state of its own; it only ties the parameter type to the suite so that TEST_P and the
// instantiation below can refer to it.
class DdlCases : public ::testing::TestWithParam<Case> {};

TEST_P(DdlCases, Import) {
  const Case& c = GetParam();
  auto s = imported(c.ddl);
  // Stops this case before at() can throw. Case names are streamed because the generated test name
  // has lost its punctuation.
  ASSERT_EQ(s.tables.count(c.table), 1u) << c.name;
  EXPECT_EQ(describe(s.tables.at(c.table)), c.expected) << c.name;
}

// The last argument builds each test's name. GoogleTest accepts only letters, digits and
// underscores there and refuses duplicates, so every other character becomes an underscore:
// "temporary, if not exists, or replace" turns into "temporary__if_not_exists__or_replace".
INSTANTIATE_TEST_SUITE_P(Rules, DdlCases, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string n;
  // The cast is needed because isalnum is undefined for negative values other than EOF, which a
  // plain char can hold when it is signed.
  for (const char* p = info.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
});

// Other statements are skipped without complaint as long as one CREATE TABLE stands among them.
// The INSERT into t comes before t is created and the DROP names an unknown table, so neither is
// checked against the tables read.
TEST(DdlImport, OnlyCreateTableStatementsImport) {
  auto s = imported("CREATE VIEW v AS SELECT 1; INSERT INTO t VALUES (1); CREATE TABLE t (a INT); DROP TABLE x");
  EXPECT_EQ(s.tables.size(), 1u);
  EXPECT_EQ(failure("CREATE VIEW v AS SELECT 1; INSERT INTO t VALUES (1)"),
            "Failed to parse DDL: No CREATE TABLE statements found in DDL");
  // Empty text and a lone separator parse without error, so they end in the same message as valid
  // SQL that creates no table.
  EXPECT_EQ(failure(""), "Failed to parse DDL: No CREATE TABLE statements found in DDL");
  EXPECT_EQ(failure("  ;  "), "Failed to parse DDL: No CREATE TABLE statements found in DDL");
}

TEST(DdlImport, AnyParseErrorFailsTheWholeText) {
  // The first statement is complete, yet nothing of it is returned. Columns count from 1 over the
  // whole text, not per statement: the first statement with its semicolon fills columns 1 to 23,
  // and the bracket standing where a name belongs is at 38.
  EXPECT_EQ(failure("CREATE TABLE t (a INT); CREATE TABLE (b INT)"),
            "Failed to parse DDL: sql parser error: Expected an identifier, found '(' at line 1, column 38");
  // Default values do not appear in the imported columns, but they are still parsed, so 1100
  // nested brackets inside one run into the parser's depth limit. This comes back as an ordinary
  // error, and its message has no position.
  std::string deep = "CREATE TABLE t (a INT DEFAULT " + std::string(1100, '(') + "1" + std::string(1100, ')') + ")";
  EXPECT_EQ(failure(deep), "Failed to parse DDL: sql parser error: recursion limit exceeded");
  // The invalid byte follows 23 valid ones, hence column 24. It is refused even though the
  // statement before it is complete.
  EXPECT_EQ(failure("CREATE TABLE t (a INT) \xff"), "Failed to parse DDL: sql parser error: Invalid UTF-8 byte at line 1, column 24");
}

// The same name is quoted with backticks in MySQL and with square brackets in T-SQL, and both must
// arrive bare. The MySQL text also uses double quotes for a comment string, where other dialects
// would read a quoted name.
TEST(DdlImport, DialectPicksTheLexing) {
  auto my = imported("CREATE TABLE `t` (`a` INT COMMENT \"x\")", SqlDialect::MySql);
  EXPECT_EQ(my.dialect, SqlDialect::MySql);
  EXPECT_EQ(describe(my.tables.at("t")), (Lines{"a INT null"}));
  auto ms = imported("CREATE TABLE [dbo].[t] ([a] INT)", SqlDialect::TSql);
  EXPECT_EQ(describe(ms.tables.at("t")), (Lines{"a INT null"}));
  // Only the refusal matters here, so the wording of the message is left open.
  EXPECT_NE(failure("CREATE TABLE `t` (a INT)", SqlDialect::Postgres), "<ok>");
}

// Each dialect keeps a name as its engine stores it, by the catalogue's fold: unquoted names folded (ASCII letters
// only), quoted ones as written; the generic dialect keeps every name as written.
TEST(DdlImport, NamesAreFoldedAsTheDialectsEngineFoldsThem) {
  // Each name tests one part of the fold: plain names in every position, a quoted name, and one
  // whose first letter is two UTF-8 bytes. The hex escape ends before the r because r is not a hex
  // digit, so the literal holds the bytes intended.
  const std::string ddl = "CREATE TABLE Orders (Id INT PRIMARY KEY, \"Mixed\" INT, \xc3\x84rende INT, "
                          "Cust INT REFERENCES Users (UserId))";
  // Walks the dialects by number, which relies on SqlDialect values running without gaps from 0 to
  // kDialectCount - 1.
  for (std::size_t i = 0; i < vernatic::kDialectCount; ++i) {
    const auto d = static_cast<SqlDialect>(i);
    // Generic is settled before the catalogue is asked, since its names must stay as written
    // whatever fold its mapped type would report.
    const vernatic::NameFold fold =
        d == SqlDialect::Generic ? vernatic::NameFold::AsWritten : vernatic::name_fold(quorlane::to_dialect_type(d));
    // Computes the expected spelling independently of the importer. Upper and lower case ASCII
    // letters lie 32 apart, so Orders becomes "orders" or "ORDERS". Bytes of a multi-byte letter
    // fall outside both ranges and pass unchanged, so under the upper fold only the "rende" part
    // of that column name changes.
    const auto as_stored = [&](std::string name) {
      for (char& c : name) {
        if (fold == vernatic::NameFold::Lower && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (fold == vernatic::NameFold::Upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      }
      return name;
    };
    // Calls import_ddl directly because imported() would record a test failure for a dialect that
    // refuses this text.
    auto r = qs::import_ddl(ddl, d);
    if (!r) continue;  // a dialect whose reader refuses the text has nothing to fold
    ASSERT_EQ(r->tables.count(as_stored("Orders")), 1u) << quorlane::sql_dialect_name(d);
    const qs::TableDef& t = r->tables.at(as_stored("Orders"));
    // Mixed is the one name not passed through as_stored, since it is quoted. The key and both
    // sides of the reference are folded like the columns; otherwise they would no longer match the
    // names they refer to.
    EXPECT_EQ(describe(t), (Lines{as_stored("Id") + " INT", "Mixed INT null", as_stored("\xc3\x84rende") + " INT null",
                                  as_stored("Cust") + " INT null", "pk: " + as_stored("Id"),
                                  "fk: " + as_stored("Cust") + " -> " + as_stored("Users") + "(" + as_stored("UserId") + ")"}))
        << quorlane::sql_dialect_name(d);
  }
}

// Pairs a type as a user writes it with the text stored for it. No table is involved, so a failing
// row points at the type vocabulary alone.
struct TypeCase {
  const char* written;
  const char* text;
};

// Parameters can decide the result: VARBINARY(8) keeps its name, while VARBINARY without a length
// becomes BINARY. Spacing shows which path a type took. DEC(5, 1) is known and is printed afresh
// as DECIMAL(5,1), whereas geometry(Point, 4326) is kept as written, blank included. The same
// holds for letter case: "char" becomes CHAR, but "serial" stays "serial".
const TypeCase kTypes[] = {
    // The vocabulary, with the parameters the source wrote.
    {"CHARACTER(5)", "CHAR(5)"}, {"char", "CHAR"}, {"CHARACTER VARYING(9)", "VARCHAR(9)"}, {"CHAR VARYING", "VARCHAR"},
    {"varchar(100)", "VARCHAR(100)"}, {"VARCHAR(MAX)", "VARCHAR(MAX)"}, {"TEXT", "VARCHAR"}, {"STRING", "VARCHAR"},
    {"BINARY(4)", "BINARY(4)"}, {"VARBINARY(8)", "VARBINARY(8)"}, {"VARBINARY", "BINARY"}, {"BLOB", "BINARY"},
    {"BYTEA", "BINARY"}, {"NUMERIC", "DECIMAL"}, {"NUMERIC(10,2)", "DECIMAL(10,2)"}, {"DECIMAL(12)", "DECIMAL(12)"},
    {"DEC(5, 1)", "DECIMAL(5,1)"}, {"FLOAT", "FLOAT"}, {"FLOAT(24)", "FLOAT(24)"}, {"FLOAT4", "FLOAT"}, {"REAL", "FLOAT"},
    {"TINYINT(1)", "TINYINT(1)"}, {"INT2", "SMALLINT"}, {"SMALLINT", "SMALLINT"}, {"INT", "INT"}, {"INT4", "INT"},
    {"INTEGER", "INT"}, {"INT(11)", "INT(11)"}, {"INT8", "BIGINT"}, {"BIGINT", "BIGINT"}, {"FLOAT8", "DOUBLE"},
    {"DOUBLE", "DOUBLE"}, {"DOUBLE PRECISION", "DOUBLE"}, {"BOOL", "BOOLEAN"}, {"BOOLEAN", "BOOLEAN"},
    {"DATE", "DATE"}, {"TIME", "TIME"}, {"TIME(3) WITH TIME ZONE", "TIMETZ(3)"}, {"DATETIME(6)", "DATETIME(6)"},
    {"TIMESTAMP", "TIMESTAMP"}, {"TIMESTAMP(3) WITHOUT TIME ZONE", "TIMESTAMP(3)"},
    {"TIMESTAMP WITH TIME ZONE", "TIMESTAMPTZ"}, {"TIMESTAMPTZ", "TIMESTAMPTZ"}, {"JSON", "JSON"}, {"JSONB", "JSONB"},
    // Names the parser does not know: a few mapped, the others kept as written.
    {"NUMBER(10,2)", "DECIMAL(10,2)"}, {"NUMBER", "DECIMAL"}, {"BIGSERIAL", "BIGSERIAL"}, {"serial", "serial"},
    {"SMALLSERIAL", "SMALLSERIAL"}, {"VARIANT", "JSON"}, {"OBJECT", "JSON"}, {"ARRAY", "JSON"},
    {"geometry(Point, 4326)", "geometry(Point, 4326)"}, {"public.mood", "public.mood"},
    {"\"My Type\"", "\"My Type\""}, {"timestamp_ntz", "timestamp_ntz"},
    // Every other kind: the printed type, keywords in capitals, names and labels as written.
    {"INT UNSIGNED", "INT UNSIGNED"}, {"bigint(20) unsigned", "BIGINT(20) UNSIGNED"}, {"MEDIUMINT", "MEDIUMINT"},
    {"NVARCHAR(50)", "NVARCHAR(50)"}, {"CLOB", "CLOB"}, {"UUID", "UUID"}, {"INTERVAL", "INTERVAL"},
    {"INT[]", "INT[]"}, {"text[]", "TEXT[]"}, {"mood[]", "mood[]"}, {"ARRAY<STRING>", "ARRAY<STRING>"},
    {"STRUCT<a INT>", "STRUCT<a INT>"}, {"MAP<STRING, INT>", "MAP<STRING, INT>"},
    {"enum('new', 'Paid')", "ENUM('new', 'Paid')"}, {"set('x','Y')", "SET('x', 'Y')"}, {"Int16", "Int16"},
    {"UInt64", "UInt64"}, {"BIGNUMERIC(10,2)", "BIGNUMERIC(10,2)"}, {"LONGTEXT", "LONGTEXT"},
};

TEST(TypeText, VocabularyForEachKind) {
  for (const TypeCase& c : kTypes) {
    auto t = quorlane::gsp::parse_data_type(c.written, quorlane::gsp::Dialect::Generic);
    // Fatal, because the next line dereferences the result. A wrong text on that line is not
    // fatal, so one run lists every row that differs.
    ASSERT_TRUE(t) << c.written << ": " << t.error().message;
    EXPECT_EQ(quorlane::schema::ddl::type_text(*t), c.text) << c.written;
  }
}

TEST(DdlImport, SqlFilesLoadAsGenericDdl) {
  // mkdtemp replaces the six X characters in place, so the template must be a writable array and
  // not a pointer to a literal.
  char tmpl[] = "/tmp/ql_ddl_XXXXXX";
  const std::string dir = ::mkdtemp(tmpl);
  // The capital extension is deliberate: it shows that the choice of the DDL reader ignores letter
  // case.
  const std::string path = dir + "/schema.SQL";
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before load_file opens it.
  std::ofstream(path) << "-- a comment\nCREATE TABLE t (a INT NOT NULL, b TEXT);\n";
  auto r = qs::load_file(path);
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(r->dialect, SqlDialect::Generic);
  EXPECT_EQ(describe(r->tables.at("t")), (Lines{"a INT", "b VARCHAR null"}));
  std::ofstream(dir + "/empty.sql") << "CREATE VIEW v AS SELECT 1;";
  auto empty = qs::load_file(dir + "/empty.sql");
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().to_string(), "Failed to parse DDL: No CREATE TABLE statements found in DDL");
  // A file that cannot be opened is reported as a read error, with the system's text and number,
  // and not as a DDL error, although its extension asks for DDL.
  auto missing = qs::load_file(dir + "/missing.sql");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_string(), "Failed to read schema file: No such file or directory (os error 2)");
  // Both files go before the directory because rmdir removes only an empty one.
  std::remove(path.c_str());
  std::remove((dir + "/empty.sql").c_str());
  ::rmdir(dir.c_str());
}

}  // namespace
