// DDL export, schema diff, introspection queries, name helpers and Unicode helpers.
#include <gtest/gtest.h>

#include <string>

#include "engine/common/json_writer.hpp"
#include "engine/schema/tools.hpp"
#include "engine/schema/unicode.hpp"

namespace qs = quorlane::schema;

namespace {

// A document that does not load is recorded as a failure and replaced by an empty schema, so the
// calling test goes on with a valid object.
qs::SchemaDefinition yaml(const std::string& text) {
  auto r = qs::from_yaml_str(text);
  EXPECT_TRUE(r) << (r ? "" : r.error().to_string());
  return r ? std::move(r).value() : qs::SchemaDefinition{};
}

// The exported text, or the refusal behind "error: ".
std::string exported(const qs::SchemaDefinition& s) {
  auto r = qs::export_ddl(s);
  return r ? *r : "error: " + r.error();
}

}  // namespace

TEST(ExportDdl, ColumnsKeysAndOrder) {
  // The column note leaves out nullable and so gets no constraint, while id with nullable false
  // gets NOT NULL. The two-column foreign key keeps its pairs in order: a with x, b with y.
  auto s = yaml(
      "tables:\n  orders:\n    columns: [{name: id, type: INT, nullable: false}, {name: note, type: TEXT}]\n"
      "    primary_key: [id]\n  B:\n    columns: [{name: a, type: INT}, {name: b, type: INT}]\n"
      "    foreign_keys: [{columns: [a, b], references: {table: orders, columns: [x, y]}}]\n");
  // B references orders, so orders comes first.
  EXPECT_EQ(exported(s),
            "CREATE TABLE orders (\n    id INT NOT NULL,\n    note TEXT,\n    PRIMARY KEY (id)\n);\n"
            "\n"
            "CREATE TABLE B (\n    a INT,\n    b INT,\n    FOREIGN KEY (a, b) REFERENCES orders(x, y)\n);\n");
}

TEST(ExportDdl, EdgeForms) {
  // The schema is built by hand because the loader refuses a table without columns.
  qs::SchemaDefinition s;
  EXPECT_EQ(exported(s), "");
  s.tables["my table"] = qs::TableDef{};
  // A key that is present but empty still gets its line; after the reset below the table body has
  // no line at all.
  s.tables["my table"].primary_key = std::vector<std::string>{};
  EXPECT_EQ(exported(s), "CREATE TABLE \"my table\" (\n    PRIMARY KEY ()\n);\n");
  s.tables["my table"].primary_key.reset();
  EXPECT_EQ(exported(s), "CREATE TABLE \"my table\" (\n\n);\n");
}

TEST(DiffSchemas, EqualDocumentsHaveNoChanges) {
  auto s = yaml("tables: {t: {columns: [{name: a, type: INT}]}}\n");
  auto d = qs::diff_schemas(s, s);
  EXPECT_TRUE(d.changes.empty());
  // The wording does not change with the count, so a single change reads "1 changes".
  EXPECT_EQ(d.summary, "0 changes (0 breaking)");
  EXPECT_FALSE(d.has_breaking_changes);
}

TEST(DiffSchemas, ChangesSortedAndBreakingCounted) {
  // Table names are compared exactly, so Orders and orders are one table removed and one added.
  // Types are compared without regard to case, so varchar against VARCHAR is no change.
  auto before = yaml(
      "tables:\n  Orders: {columns: [{name: id, type: INT}]}\n  z: {columns: [{name: a, type: INT}]}\n"
      "  b: {columns: [{name: x, type: varchar}, {name: y, type: INT}, {name: n, type: INT, nullable: false}, "
      "{name: gone, type: INT}]}\n"
      "  a: {columns: [{name: x, type: INT}]}\n");
  auto after = yaml(
      "tables:\n  orders: {columns: [{name: id, type: INT}]}\n"
      "  b: {columns: [{name: x, type: VARCHAR}, {name: y, type: BIGINT, nullable: false}, {name: n, type: INT}], "
      "primary_key: [x]}\n"
      "  a: {columns: [{name: x, type: INT}, {name: new, type: TEXT}]}\n");
  auto d = qs::diff_schemas(before, after);
  nlohmann::json v = quorlane::record::to_json(d);
  // The delimiter J is needed because the text holds a closing parenthesis followed by a quote, as
  // in "(5 breaking)", which would end a plain raw string.
  nlohmann::json expected = nlohmann::json::parse(R"J({
    "changes": [
      {"type": "table_added", "table": "orders"},
      {"type": "table_removed", "table": "Orders"},
      {"type": "table_removed", "table": "z"},
      {"type": "column_added", "table": "a", "column": "new", "data_type": "TEXT"},
      {"type": "column_removed", "table": "b", "column": "gone"},
      {"type": "column_type_changed", "table": "b", "column": "y", "old_type": "INT", "new_type": "BIGINT"},
      {"type": "nullability_changed", "table": "b", "column": "n", "old_nullable": false, "new_nullable": true},
      {"type": "nullability_changed", "table": "b", "column": "y", "old_nullable": true, "new_nullable": false},
      {"type": "primary_key_added", "table": "b", "columns": ["x"]}
    ],
    "has_breaking_changes": true,
    "summary": "9 changes (5 breaking)"
  })J");
  // The order of changes counts, the order of keys inside a change does not. Five are breaking:
  // two tables removed, column gone removed, INT to BIGINT on y, and y becoming NOT NULL. The
  // added table, column and primary key and the relaxed n are not.
  EXPECT_EQ(v, expected) << v.dump(2);
}

TEST(DiffSchemas, RelaxingNullabilityIsNotBreaking) {
  auto before = yaml("tables: {t: {columns: [{name: a, type: INT, nullable: false}]}}\n");
  // The column goes from NOT NULL to the default, nullable. The type int against INT adds no
  // change, so the count stays at one.
  auto after = yaml("tables: {t: {columns: [{name: a, type: int}]}}\n");
  auto d = qs::diff_schemas(before, after);
  EXPECT_EQ(d.summary, "1 changes (0 breaking)");
  EXPECT_FALSE(d.has_breaking_changes);
}

// Names match in any letter case but must otherwise be exact: a hyphen or a leading space is not
// skipped, and a schema dialect such as sqlite is not automatically a type that can be
// introspected.
TEST(Introspection, TypeNames) {
  using T = qs::IntrospectionDbType;
  EXPECT_EQ(qs::introspection_db_type_from_name("PostgreSQL"), T::Postgres);
  EXPECT_EQ(qs::introspection_db_type_from_name("REDSHIFT"), T::Redshift);
  EXPECT_FALSE(qs::introspection_db_type_from_name("Postgres-SQL"));
  EXPECT_FALSE(qs::introspection_db_type_from_name("sqlite"));
  EXPECT_FALSE(qs::introspection_db_type_from_name(" postgres"));
}

TEST(Introspection, PostgresDefaultsToPublicAndIgnoresTheDatabase) {
  auto r = qs::introspection_queries(qs::IntrospectionDbType::Postgres, "analytics", std::nullopt);
  EXPECT_EQ(r.database_type, "postgres");
  // The three queries must agree on the schema, must not use the database name, and must each stay
  // on a single line.
  for (const auto* q : {&r.columns_query, &r.primary_keys_query, &r.foreign_keys_query}) {
    EXPECT_NE(q->find("table_schema = 'public'"), std::string::npos) << *q;
    EXPECT_EQ(q->find("analytics"), std::string::npos);
    EXPECT_EQ(q->find('\n'), std::string::npos);
  }
  EXPECT_EQ(r.columns_query,
            "SELECT table_name, column_name, data_type, CASE WHEN is_nullable = 'YES' THEN true ELSE false END AS "
            "is_nullable, ordinal_position, column_default, character_maximum_length, numeric_precision, numeric_scale "
            "FROM information_schema.columns WHERE table_schema = 'public' ORDER BY table_name, ordinal_position");
  auto rs = qs::introspection_queries(qs::IntrospectionDbType::Redshift, "analytics", std::nullopt);
  EXPECT_EQ(rs.database_type, "redshift");
  EXPECT_EQ(rs.columns_query, r.columns_query);
  EXPECT_EQ(rs.foreign_keys_query, r.foreign_keys_query);
  // An empty schema name is used as given; the default public applies when no name is passed.
  auto empty = qs::introspection_queries(qs::IntrospectionDbType::Postgres, "db", std::string());
  EXPECT_NE(empty.columns_query.find("table_schema = ''"), std::string::npos);
}

TEST(Introspection, QuotingOfNames) {
  auto r = qs::introspection_queries(qs::IntrospectionDbType::Postgres, "db", std::string("it's"));
  EXPECT_NE(r.columns_query.find("WHERE table_schema = 'it''s' ORDER BY"), std::string::npos) << r.columns_query;
  // A backslash is an escape inside MySQL and Snowflake literals: it is doubled, or a name
  // ending in one would close the literal early and let the rest run as SQL.
  auto m = qs::introspection_queries(qs::IntrospectionDbType::MySql, "x\\' OR 1=1 -- ", std::nullopt);
  // The name x\' comes out as x\\'' and the literal closes after the whole name. Including ORDER
  // BY in the search shows that the rest of the query follows right after that closing quote.
  for (const auto* q : {&m.columns_query, &m.primary_keys_query, &m.foreign_keys_query})
    EXPECT_NE(q->find("TABLE_SCHEMA = 'x\\\\'' OR 1=1 -- ' ORDER BY"), std::string::npos) << *q;
  // Snowflake names read as themselves unquoted stay so (the engine upper-cases them);
  // any other name is a quoted identifier.
  struct Case {
    // The name is expected in two forms: as an identifier, where a double quote is doubled and a
    // backslash stays, and as a string literal, where single quotes and backslashes are both
    // doubled.
    std::string db, schema, db_name, schema_name, literal;
  };
  // The reserved word select and the name 1db, which starts with a digit, need quotes as
  // identifiers, while Sales_2 does not. The last row shows both rules on one name: o\'k stays as
  // it is between double quotes and becomes o\\''k in the literal.
  for (const Case& c : {Case{"analytics", "Sales_2", "analytics", "Sales_2", "'Sales_2'"},
                        Case{"x; DROP DATABASE y", "s.t", "\"x; DROP DATABASE y\"", "\"s.t\"", "'s.t'"},
                        Case{"a\"b", "select", "\"a\"\"b\"", "\"select\"", "'select'"},
                        Case{"1db", "o\\'k", "\"1db\"", "\"o\\'k\"", "'o\\\\''k'"}}) {
    auto sf = qs::introspection_queries(qs::IntrospectionDbType::Snowflake, c.db, c.schema);
    EXPECT_EQ(sf.primary_keys_query, "SHOW PRIMARY KEYS IN SCHEMA " + c.db_name + "." + c.schema_name);
    EXPECT_EQ(sf.foreign_keys_query, "SHOW IMPORTED KEYS IN SCHEMA " + c.db_name + "." + c.schema_name);
    EXPECT_NE(sf.columns_query.find(" FROM " + c.db_name + ".information_schema.columns WHERE TABLE_SCHEMA = " +
                                    c.literal + " ORDER BY"),
              std::string::npos)
        << sf.columns_query;
  }
  // Project and dataset share one pair of backquotes, and inside them BigQuery reads a backslash
  // as an escape, so a backquote gets a backslash before it and a backslash is doubled.
  auto b = qs::introspection_queries(qs::IntrospectionDbType::BigQuery, "pr`oj", std::string("d\\s"));
  EXPECT_NE(b.columns_query.find("FROM `pr\\`oj.d\\\\s`.INFORMATION_SCHEMA.COLUMNS ORDER BY"), std::string::npos)
      << b.columns_query;
}

TEST(Introspection, MySqlSnowflakeBigQuery) {
  // In MySQL a schema and a database are the same thing, so the database name fills the filter and
  // the schema argument has no effect.
  auto m = qs::introspection_queries(qs::IntrospectionDbType::MySql, "shop", std::string("other"));
  for (const auto* q : {&m.columns_query, &m.primary_keys_query, &m.foreign_keys_query}) {
    EXPECT_NE(q->find("TABLE_SCHEMA = 'shop'"), std::string::npos) << *q;
    EXPECT_EQ(q->find("other"), std::string::npos);
  }
  // Without a schema the default is PUBLIC in capitals, the form in which Snowflake stores
  // unquoted names.
  auto s = qs::introspection_queries(qs::IntrospectionDbType::Snowflake, "DB", std::nullopt);
  EXPECT_EQ(s.primary_keys_query, "SHOW PRIMARY KEYS IN SCHEMA DB.PUBLIC");
  EXPECT_EQ(s.foreign_keys_query, "SHOW IMPORTED KEYS IN SCHEMA DB.PUBLIC");
  EXPECT_NE(s.columns_query.find("FROM DB.information_schema.columns WHERE TABLE_SCHEMA = 'PUBLIC'"), std::string::npos);
  auto b = qs::introspection_queries(qs::IntrospectionDbType::BigQuery, "proj", std::string("ds"));
  EXPECT_NE(b.columns_query.find("`proj.ds`.INFORMATION_SCHEMA.COLUMNS"), std::string::npos);
  // The dataset is already part of the path to INFORMATION_SCHEMA, so no filter on it is needed.
  EXPECT_EQ(b.columns_query.find("WHERE"), std::string::npos);
  EXPECT_NE(b.foreign_keys_query.find("`proj.ds`.INFORMATION_SCHEMA.KEY_COLUMN_USAGE rc"), std::string::npos);
  // Without a dataset the path holds the project alone, with no dot left behind.
  auto b2 = qs::introspection_queries(qs::IntrospectionDbType::BigQuery, "proj", std::nullopt);
  EXPECT_NE(b2.primary_keys_query.find("`proj`.INFORMATION_SCHEMA.TABLE_CONSTRAINTS tc"), std::string::npos);
}

TEST(Names, KeysAndSimilarity) {
  // With the flag set the key is in upper case, using the full mapping in which ß becomes SS, so a
  // key can have more letters than its name. Without it the name is kept as it is.
  EXPECT_EQ(qs::name_key("straße", true), "STRASSE");
  EXPECT_EQ(qs::name_key("straße", false), "straße");
  // A qualifier with a dot is split, and each part gets its own quotes. An empty qualifier, as on
  // the next line, still gives an empty quoted part.
  EXPECT_EQ(qs::qualified_name_key({"db.orders", "id"}, false), "\"db\".\"orders\".\"id\"");
  EXPECT_EQ(qs::qualified_name_key({"", "id"}, false), "\"\".\"id\"");
  EXPECT_EQ(qs::qualified_name_key({"Orders", "Id"}, true), "\"ORDERS\".\"ID\"");
  EXPECT_EQ(qs::name_similarity("customer_id", ""), 0.8);
  EXPECT_EQ(qs::name_similarity("Customer_ID", "customer_id"), 1.0);
  // A second name that starts the first scores 0.95 in any letter case. With the arguments swapped
  // the score is lower, so their order matters.
  EXPECT_EQ(qs::name_similarity("customer_id", "CUST"), 0.95);
  EXPECT_LT(qs::name_similarity("cust", "customer_id"), 0.95);
  std::vector<qs::ColumnDef> cols(1);
  cols[0].name = "ID";
  // The column's name is folded but the sought name is not, so callers must pass it in lower case:
  // "id" finds ID, while "ID" finds nothing. The result points into cols and is valid as long as
  // that vector is not changed.
  EXPECT_EQ(qs::find_column(cols, "id"), &cols[0]);
  EXPECT_EQ(qs::find_column(cols, "ID"), nullptr);
}

TEST(Unicode, FullCaseMapping) {
  // The dotted capital İ becomes two code points, i and a combining dot, so the result can have
  // more characters than the input.
  EXPECT_EQ(qs::to_lower_full("ÀÉÎ İ"), "àéî i̇");
  EXPECT_EQ(qs::to_lower_full("ΣΑΣ"), "σας");  // final sigma
  // A sigma on its own ends no word, so it takes the normal form and not the final one.
  EXPECT_EQ(qs::to_lower_full("Σ"), "σ");
  // The single character ﬁ becomes the two letters FI, just as ß becomes SS.
  EXPECT_EQ(qs::to_upper_full("ﬁx ß"), "FIX SS");
  EXPECT_EQ(qs::to_lower_full("plain ASCII"), "plain ascii");
}

TEST(Unicode, JaroWinkler) {
  EXPECT_EQ(qs::jaro_winkler("", ""), 1.0);
  EXPECT_EQ(qs::jaro_winkler("", "a"), 0.0);
  EXPECT_NEAR(qs::jaro_winkler("customer_ids", "customer_id"), 0.98333, 1e-4);
  // All 8 letters of the shorter name match, so the Jaro score is (8/8 + 8/11 + 1) / 3 = 0.90909.
  // The shared prefix counts for at most 4 letters at 0.1 each: 0.90909 + 0.4 * 0.09091 = 0.94545.
  EXPECT_NEAR(qs::jaro_winkler("customer", "customer_id"), 0.94545, 1e-4);
  // Six letters match and one pair is swapped: (1 + 1 + 5/6) / 3 = 0.94444. The prefix "mar" adds
  // 0.3 * 0.05556, which gives 0.96111.
  EXPECT_NEAR(qs::jaro_winkler("martha", "marhta"), 0.96111, 1e-4);
  // Characters, not bytes: one accented letter is one position.
  EXPECT_EQ(qs::jaro_winkler("é", "é"), 1.0);
  // If bytes were compared, é would take two positions and the score would differ from that of a
  // single wrong letter.
  EXPECT_NEAR(qs::jaro_winkler("café", "cafe"), qs::jaro_winkler("cafx", "cafe"), 1e-12);
}

// Every table comes after the tables it references, so the statements run in order; a cycle of
// references is closed by ALTER TABLE statements at the end.
TEST(ExportDdl, ReferencedTablesComeFirst) {
  // a needs b and b needs c, so the order must be turned round to c, b, a. Table d has no
  // references and keeps its place after a.
  auto chain = yaml(
      "tables:\n  a: {columns: [{name: b_id, type: INT}], foreign_keys: [{columns: [b_id], references: {table: b, "
      "columns: [id]}}]}\n"
      "  b: {columns: [{name: id, type: INT}, {name: c_id, type: INT}], primary_key: [id], foreign_keys: [{columns: "
      "[c_id], references: {table: c, columns: [id]}}]}\n"
      "  c: {columns: [{name: id, type: INT}, {name: up, type: INT}], primary_key: [id], foreign_keys: [{columns: "
      "[up], references: {table: c, columns: [id]}}]}\n"
      "  d: {columns: [{name: x, type: INT}]}\n");
  const std::string ddl = exported(chain);
  EXPECT_LT(ddl.find("CREATE TABLE c"), ddl.find("CREATE TABLE b"));
  EXPECT_LT(ddl.find("CREATE TABLE b"), ddl.find("CREATE TABLE a"));
  EXPECT_LT(ddl.find("CREATE TABLE a"), ddl.find("CREATE TABLE d"));
  // A table that references itself is not a cycle to break: the key can stay inside its own CREATE
  // TABLE.
  EXPECT_NE(ddl.find("    FOREIGN KEY (up) REFERENCES c(id)\n"), std::string::npos) << ddl;
  EXPECT_EQ(ddl.find("ALTER TABLE"), std::string::npos);

  // p is written first without its key, because q does not exist yet. By the time q is written p
  // exists, so q keeps its key inline and one ALTER TABLE is enough.
  auto cycle = yaml(
      "tables:\n  p: {columns: [{name: id, type: INT}, {name: q_id, type: INT}], foreign_keys: [{columns: [q_id], "
      "references: {table: q, columns: [id]}}]}\n"
      "  q: {columns: [{name: id, type: INT}, {name: p_id, type: INT}], foreign_keys: [{columns: [p_id], "
      "references: {table: p, columns: [id]}}]}\n");
  EXPECT_EQ(exported(cycle),
            "CREATE TABLE p (\n    id INT,\n    q_id INT\n);\n\n"
            "CREATE TABLE q (\n    id INT,\n    p_id INT,\n    FOREIGN KEY (p_id) REFERENCES p(id)\n);\n\n"
            "ALTER TABLE p ADD FOREIGN KEY (q_id) REFERENCES q(id);\n");
}

TEST(ExportDdl, NamesThatNeedQuotesAreQuoted) {
  // Covers the reasons for quoting: reserved words, a leading digit, a space, and a double quote,
  // which is doubled inside the name. Total stays bare in the generic dialect, although PostgreSQL
  // output quotes a capital. The key and reference lists must quote in the same way as the
  // definitions.
  auto s = yaml(
      "tables:\n  order: {columns: [{name: select, type: INT}, {name: Total, type: INT}, {name: 2nd, type: INT}], "
      "primary_key: [select]}\n"
      "  Employee Directory: {columns: [{name: 'say \"hi\"', type: TEXT}, {name: order_id, type: INT}], "
      "foreign_keys: [{columns: [order_id], references: {table: order, columns: [select]}}]}\n");
  EXPECT_EQ(exported(s),
            "CREATE TABLE \"order\" (\n    \"select\" INT,\n    Total INT,\n    \"2nd\" INT,\n"
            "    PRIMARY KEY (\"select\")\n);\n\n"
            "CREATE TABLE \"Employee Directory\" (\n    \"say \"\"hi\"\"\" TEXT,\n    order_id INT,\n"
            "    FOREIGN KEY (order_id) REFERENCES \"order\"(\"select\")\n);\n");
}

// Each family writes the vocabulary in its engine's spelling and quotes the way its engine reads.
TEST(ExportDdl, TypesAndNamesForTheSchemasDialect) {
  struct Case {
    const char* dialect;
    const char* type;
    const char* written;  // the column line after the name, or "error: ..." for a refusal
  };
  // A type is replaced where the engine reads it differently. PostgreSQL has no unsigned integers,
  // and the largest unsigned 64-bit value, 18446744073709551615, has 20 digits, hence NUMERIC(20).
  // MySQL demands a length for VARCHAR, so a bare one becomes TEXT. Display widths such as INT(11)
  // are dropped for PostgreSQL and DuckDB. The type pg_catalog.int4 is qualified but built in, so
  // it passes.
  const Case cases[] = {
      {"generic", "DOUBLE", "DOUBLE"}, {"generic", "whatever_type(3)", "whatever_type(3)"},
      {"postgres", "DOUBLE", "DOUBLE PRECISION"}, {"postgres", "FLOAT", "DOUBLE PRECISION"}, {"postgres", "FLOAT(53)", "FLOAT(53)"},
      {"postgres", "DATETIME(3)", "TIMESTAMP(3)"}, {"postgres", "TINYINT(1)", "SMALLINT"}, {"postgres", "INT(11)", "INT"},
      {"postgres", "BINARY", "BYTEA"}, {"postgres", "LONGTEXT", "TEXT"}, {"postgres", "VARCHAR(255)", "VARCHAR(255)"},
      {"postgres", "TIMESTAMPTZ", "TIMESTAMPTZ"}, {"postgres", "TEXT[]", "TEXT[]"},
      // A qualified type name is the database's own type: the schema holds its name only.
      {"postgres", "public.mood", "error: column t.c: the type public.mood is one its database defines (CREATE TYPE or "
                                  "an extension), which the schema does not hold"},
      {"postgres", "public.mood[]", "error: column t.c: the type public.mood[] is one its database defines (CREATE "
                                    "TYPE or an extension), which the schema does not hold"},
      {"duckdb", "main.mood", "error: column t.c: the type main.mood is one its database defines (CREATE TYPE or an "
                              "extension), which the schema does not hold"},
      {"postgres", "pg_catalog.int4", "pg_catalog.int4"}, {"postgres", "citext", "citext"},
      {"mysql", "public.mood", "public.mood"},
      {"postgres", "BIGINT(20) UNSIGNED", "NUMERIC(20)"},
      {"postgres", "ENUM('new', 'Paid')", "error: column t.c: the type ENUM('new', 'Paid') cannot be written for postgres"},
      {"mysql", "VARCHAR", "TEXT"}, {"mysql", "VARCHAR(255)", "VARCHAR(255)"}, {"mysql", "BINARY", "LONGBLOB"},
      {"mysql", "BINARY(16)", "BINARY(16)"}, {"mysql", "BIGINT(20) UNSIGNED", "BIGINT(20) UNSIGNED"},
      {"mysql", "ENUM('new', 'Paid')", "ENUM('new', 'Paid')"}, {"mysql", "TIMESTAMPTZ", "DATETIME(6)"},
      {"mysql", "INT[]", "error: column t.c: the type INT[] cannot be written for mysql"},
      {"sqlite", "INT", "INTEGER"}, {"sqlite", "NVARCHAR(200)", "NVARCHAR(200)"}, {"sqlite", "", ""},
      {"sqlite", "SET('a')", "error: column t.c: the type SET('a') cannot be written for sqlite"},
      {"duckdb", "INT(11)", "INT"}, {"duckdb", "DATETIME", "TIMESTAMP"}, {"duckdb", "ENUM('a')", "ENUM('a')"},
      {"duckdb", "INT UNSIGNED", "UINTEGER"},
      {"postgres", "", "error: column t.c has no type, which postgres requires"},
  };
  for (const Case& c : cases) {
    // The type stands in double quotes in the YAML, so commas, brackets, single quotes and an
    // empty text reach the schema as plain characters.
    auto s = yaml(std::string("dialect: ") + c.dialect + "\ntables: {t: {columns: [{name: c, type: \"" + c.type +
                  "\"}]}}\n");
    const std::string out = exported(s);
    // A written form that starts with "error: " is the whole result; any other is put into the
    // one-column table. For the empty SQLite type the space after the column name remains.
    const std::string expected = std::string(c.written).rfind("error: ", 0) == 0
                                     ? std::string(c.written)
                                     : "CREATE TABLE t (\n    c " + std::string(c.written) + "\n);\n";
    EXPECT_EQ(out, expected) << c.dialect << " " << c.type;
  }
  // MySQL reads double quotes as a string: names there go in backquotes. `at` is reserved
  // for DuckDB as for standard SQL.
  auto my = yaml("dialect: mysql\ntables: {order: {columns: [{name: 'a`b', type: INT}, {name: id, type: INT}]}}\n");
  // A backquote inside a name is doubled, so a`b becomes `a``b`, and id needs no quotes.
  EXPECT_EQ(exported(my), "CREATE TABLE `order` (\n    `a``b` INT,\n    id INT\n);\n");
  auto duck = yaml("dialect: duckdb\ntables: {t: {columns: [{name: at, type: INT}]}}\n");
  EXPECT_EQ(exported(duck), "CREATE TABLE t (\n    \"at\" INT\n);\n");
}

// A type text is written into the statement, so it must be one type and nothing more.
TEST(ExportDdl, TypeTextsThatAreNotTypesAreRefused) {
  // Each text starts like a type or a literal and then goes on with something else: a closing
  // parenthesis, a second statement, a comment, a constraint, a default or a stray comma.
  for (const char* bad : {"INT); DROP TABLE victim; CREATE TABLE z (y INT", "INT NOT NULL", "INT -- x",
                          "INT /* x */ , evil INT", "VARCHAR(10)) ; SELECT 1; --", "foo(1); DROP TABLE x",
                          "INT DEFAULT (pg_sleep(10))", "'text'", "INT,"}) {
    // The generic dialect writes unknown types through unchanged, as with whatever_type(3) above,
    // so it needs this refusal as much as the others do.
    for (const char* dialect : {"generic", "postgres", "mysql"}) {
      auto s = yaml(std::string("dialect: ") + dialect + "\ntables: {t: {columns: [{name: c, type: \"" + bad +
                    "\"}]}}\n");
      EXPECT_EQ(exported(s), std::string("error: column t.c: the type text '") + bad + "' is not a type")
          << dialect << " " << bad;
    }
  }
}

TEST(DiffSchemas, KeysAndWideningTypes) {
  // Each column of c tries one kind of type change: s grows, n grows in both precision and scale,
  // w shrinks, and k goes from CHAR to VARCHAR at the same length.
  auto before = yaml(
      "tables:\n  p: {columns: [{name: id, type: INT}], primary_key: [id]}\n"
      "  c: {columns: [{name: id, type: INT}, {name: p_id, type: INT}, {name: s, type: varchar(10)}, "
      "{name: n, type: 'NUMERIC(10, 2)'}, {name: w, type: VARCHAR(20)}, {name: k, type: CHAR(4)}], "
      "primary_key: [id], foreign_keys: [{columns: [p_id], references: {table: p, columns: [id]}}]}\n");
  // A changed primary key is reported as one key added and one removed, so c gives two entries,
  // while p, which loses its key, gives one.
  auto after = yaml(
      "tables:\n  p: {columns: [{name: id, type: INT}]}\n"
      "  c: {columns: [{name: id, type: INT}, {name: p_id, type: INT}, {name: s, type: VARCHAR(20)}, "
      "{name: n, type: 'numeric(12,3)'}, {name: w, type: VARCHAR(8)}, {name: k, type: VARCHAR(4)}], "
      "primary_key: [id, p_id]}\n");
  nlohmann::json v = quorlane::record::to_json(qs::diff_schemas(before, after));
  nlohmann::json expected = nlohmann::json::parse(R"J({
    "changes": [
      {"type": "column_type_changed", "table": "c", "column": "k", "old_type": "CHAR(4)", "new_type": "VARCHAR(4)"},
      {"type": "column_type_changed", "table": "c", "column": "n", "old_type": "NUMERIC(10, 2)", "new_type": "numeric(12,3)"},
      {"type": "column_type_changed", "table": "c", "column": "s", "old_type": "varchar(10)", "new_type": "VARCHAR(20)"},
      {"type": "column_type_changed", "table": "c", "column": "w", "old_type": "VARCHAR(20)", "new_type": "VARCHAR(8)"},
      {"type": "primary_key_added", "table": "c", "columns": ["id", "p_id"]},
      {"type": "primary_key_removed", "table": "c", "columns": ["id"]},
      {"type": "primary_key_removed", "table": "p", "columns": ["id"]},
      {"type": "foreign_key_removed", "table": "c", "columns": ["p_id"], "referenced_table": "p", "referenced_columns": ["id"]}
    ],
    "has_breaking_changes": true,
    "summary": "8 changes (5 breaking)"
  })J");
  // Three of the eight are not breaking: s from 10 to 20, n from (10, 2) to (12,3), which leaves
  // room for 9 digits before the point instead of 8, and the added key. The five others are k, w,
  // the two removed primary keys and the removed foreign key.
  EXPECT_EQ(v, expected) << v.dump(2);
  // Widening alone, or adding keys, breaks nothing.
  auto widened = qs::diff_schemas(before, yaml(
      "tables:\n  p: {columns: [{name: id, type: INT}], primary_key: [id]}\n"
      "  c: {columns: [{name: id, type: INT}, {name: p_id, type: INT}, {name: s, type: varchar(11)}, "
      "{name: n, type: 'NUMERIC(11, 2)'}, {name: w, type: VARCHAR(20)}, {name: k, type: CHAR(4)}], "
      "primary_key: [id], foreign_keys: [{columns: [p_id], references: {table: p, columns: [id]}}, "
      "{columns: [id], references: {table: p, columns: [id]}}]}\n"));
  // The three are s from 10 to 11, n from precision 10 to 11 at the same scale, and the second
  // foreign key.
  EXPECT_EQ(widened.summary, "3 changes (0 breaking)");
  EXPECT_FALSE(widened.has_breaking_changes);
}
