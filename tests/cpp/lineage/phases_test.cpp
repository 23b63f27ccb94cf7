// The phases of the builder, one table of cases per group, through column_lineage with the SQL
// engine's records (or, where a phase only acts on records the engine does not make, with
// records written here).
#include <gtest/gtest.h>

#include "support.hpp"

namespace {

using namespace lineage_test;
using D = quorlane::SqlDialect;

// Records handed to the builder instead of the engine's.
quorlane::ColumnRecords g_records;
// Ignores the text and the dialect and returns a copy of g_records, so a test must fill g_records
// before it calls run.
quorlane::ColumnRecords written_records(std::string_view, SqlDialect) { return g_records; }

// Builds one record with a single lens step named after its source: rec("t", "a", "x", 1) has the
// step "t.a".
quorlane::ColumnRecord rec(std::string qualifier, std::string column, std::string target, std::uint8_t kind,
                           std::uint8_t lens = 0) {
  quorlane::ColumnRecord r;
  r.qualifier = std::move(qualifier);
  r.column = std::move(column);
  r.target = std::move(target);
  r.kind = kind;
  r.lens_type = lens;
  // Read from r and not from the parameters, whose contents were moved away above.
  r.lens_steps = {{r.qualifier + "." + r.column, "table"}};
  return r;
}

// Rows with written records read them over the text "SELECT 1", whose own output `_col_0` reads no
// column and so stands with no sources.
struct Case {
  // Rows are filled by position, so one that gives records must also spell out the dialect and the
  // indirect flag before them. The schema maps a table name to its columns, parted by blanks.
  const char* name;
  const char* sql;
  std::map<std::string, std::string> schema;
  const char* expected;  // the column map, plain keys, one "name: [sources]" line per output
  D dialect = D::Generic;
  bool indirect = false;
  std::vector<quorlane::ColumnRecord> records = {};  // written records; the engine's when empty
};

// Runs one row and compares the whole column map as text, so an extra output fails as much as a
// missing one. An expected "" means no outputs at all, while "x: []\n" means that x is there
// without sources.
void check(const Case& c) {
  lin::LineageOptions options;
  options.include_indirect = c.indirect;
  // Without written records the analysis option stays unset, and whatever an earlier row left in
  // g_records is not read.
  if (!c.records.empty()) {
    g_records = {c.records, {}};
    options.analysis = &written_records;
  }
  const auto r = run(c.sql, tables(c.schema), c.dialect, options);
  // An expectation and not an assertion, so the rows after a failing one still run; the message
  // carries the row's name and SQL.
  EXPECT_EQ(show(plain_dict(r)), c.expected) << c.name << "\n" << c.sql;
}

// Only id is in both tables. An unqualified id is therefore ambiguous, while amount can come only
// from orders and name only from customers.
const std::map<std::string, std::string> kShop = {{"orders", "id amount status cid price qty"},
                                                  {"customers", "id name region"}};

TEST(LineagePhases, RecordResolution) {
  // The first row also has a table c with a column a in its schema, yet c.a leads to t.a: the CTE
  // hides the table of the same name. The unknown qualifier zz shows three outcomes: name is in
  // one table and becomes customers.name, id is in two and is dropped, and with no schema to ask
  // it stays zz.id. Snowflake rows expect upper-case names.
  const Case cases[] = {
      {"CTE qualifier", "WITH c AS (SELECT a FROM t) SELECT c.a FROM c", {{"t", "a"}, {"c", "a"}}, "a: [t.a]\n"},
      {"derived qualifier", "SELECT s.x FROM (SELECT a AS x FROM t) s", {{"t", "a"}}, "x: [t.a]\n"},
      {"main alias", "SELECT o.amount FROM orders o", kShop, "amount: [orders.amount]\n"},
      {"alias inside a CTE", "WITH c AS (SELECT o.amount AS amt FROM orders o) SELECT amt FROM c", kShop,
       "amt: [orders.amount]\n"},
      {"column the table lacks is refused", "SELECT o.missing FROM orders o", kShop, ""},
      {"no schema", "SELECT o.id FROM orders o", {}, "id: [orders.id]\n"},
      {"two tables have it", "SELECT id FROM orders, customers", kShop, "id: [customers.id, orders.id]\n"},
      {"one table has it", "SELECT name, amount FROM orders, customers", kShop,
       "amount: [orders.amount]\nname: [customers.name]\n"},
      {"CTE read directly", "WITH c AS (SELECT id FROM customers) SELECT id FROM orders, c", kShop,
       "id: [customers.id]\n"},
      {"CTE without schema", "WITH c AS (SELECT k FROM a JOIN b ON TRUE) SELECT k FROM c", {}, "k: [a.k, b.k]\n",
       D::Generic, false, {rec("", "k", "k", 3)}},
      {"leftmost branch", "SELECT a FROM t UNION SELECT x FROM u", {{"t", "a"}, {"u", "x"}}, "a: [t.a, u.x]\n"},
      {"table function alias", "SELECT f.value AS v FROM orders o, LATERAL FLATTEN(input => o.id) f", kShop,
       "V: [ORDERS.ID]\n", D::Snowflake},
      {"unknown qualifier, one table has it", "SELECT 1",
       kShop,
       "_col_0: []\nname: [customers.name]\n", D::Generic, false, {rec("zz", "name", "name", 3)}},
      {"unknown qualifier, two tables have it", "SELECT 1", kShop, "_col_0: []\n", D::Generic, false, {rec("zz", "id", "id", 3)}},
      {"unknown qualifier, no schema", "SELECT 1", {}, "_col_0: []\nid: [zz.id]\n", D::Generic, false, {rec("zz", "id", "id", 3)}},
      {"direct records", "SELECT 1", {{"db.t", "a"}}, "_col_0: []\na: [db.t.a]\n", D::Generic, false, {rec("db.t", "a", "a", 1)}},
      {"positional target", "SELECT UPPER(name) FROM customers", kShop, "_col_0: [customers.name]\n"},
  };
  for (const Case& c : cases) check(c);
}

TEST(LineagePhases, WildcardsAndTheirOptions) {
  // The two tables share no column name, so every source in a joined star can have only one owner.
  const std::map<std::string, std::string> t = {{"t", "a b c"}, {"u", "id n"}};
  // In the join of d and v both sides have an a: the first keeps the plain key a, the second is
  // keyed v.a so that neither is lost. REPLACE (b + 1 AS a) swaps the source of a from t.a to t.b,
  // and a constant leaves a with no source. With two ILIKE patterns each star is filtered by its
  // own: 'a%' keeps A of t, '%d' keeps ID of u. In the text fallback rows the trailing @@@ keeps
  // the SQL from being parsed; id is in both tables there, so its sources are merged.
  const Case cases[] = {
      {"star", "SELECT * FROM t", t, "a: [t.a]\nb: [t.b]\nc: [t.c]\n"},
      {"qualified star", "SELECT o.* FROM t o", t, "a: [t.a]\nb: [t.b]\nc: [t.c]\n"},
      {"quoted qualifier", "SELECT \"O\".* FROM t o", t, "a: [t.a]\nb: [t.b]\nc: [t.c]\n"},
      {"derived star", "SELECT d.* FROM (SELECT a FROM t) d", t, "a: [t.a]\n"},
      {"a star record expands its table", "SELECT * FROM t", t, "a: [t.a]\nb: [t.b]\nc: [t.c]\n", D::Generic, false,
       {rec("t", "*", "*", 1)}},
      {"a qualified-star record", "SELECT o.* FROM t o", t, "a: [t.a]\nb: [t.b]\nc: [t.c]\n", D::Generic, false,
       {rec("o", "*", "o.*", 3)}},
      // The derived table returns only what it selects, whatever else the table it reads holds.
      {"a qualified star over a derived table expands to its outputs", "SELECT d.* FROM (SELECT a FROM t) d", t,
       "a: [t.a]\n", D::Generic, false, {rec("d", "*", "d.*", 3)}},
      {"a star over a derived table and a table", "SELECT * FROM (SELECT a, b FROM t) d JOIN u ON d.a = u.id", t,
       "a: [t.a]\nb: [t.b]\nid: [u.id]\nn: [u.n]\n"},
      {"a star's column of one name from a derived table and a table",
       "SELECT * FROM (SELECT a, b FROM t) d JOIN v ON d.a = v.a", {{"t", "a b c"}, {"v", "a n"}},
       "a: [t.a]\nb: [t.b]\nn: [v.n]\nv.a: [v.a]\n"},
      {"a qualified star over a joined derived table", "SELECT d.* FROM (SELECT a, b FROM t) d JOIN u ON d.a = u.id", t,
       "a: [t.a]\nb: [t.b]\n"},
      {"exclude", "SELECT * EXCLUDE (b) FROM t", t, "a: [t.a]\nc: [t.c]\n", D::DuckDb},
      {"exclude, then selected again", "SELECT * EXCLUDE (b), b FROM t", t, "a: [t.a]\nb: [t.b]\nc: [t.c]\n",
       D::DuckDb},
      {"exclude folds under snowflake", "SELECT * EXCLUDE (price) FROM o", {{"o", "price qty"}}, "QTY: [O.QTY]\n",
       D::Snowflake},
      {"exclude keeps case elsewhere", "SELECT * EXCLUDE (price) FROM o", {{"o", "Price qty"}},
       "Price: [o.Price]\nqty: [o.qty]\n", D::DuckDb},
      {"replace", "SELECT * REPLACE (b + 1 AS a) FROM t", t, "a: [t.b]\nb: [t.b]\nc: [t.c]\n", D::DuckDb},
      {"replace with a constant", "SELECT * REPLACE (1 AS a) FROM t", t, "a: []\nb: [t.b]\nc: [t.c]\n", D::DuckDb},
      {"replace a column that is no output", "SELECT * REPLACE (1 AS zz) FROM t", t, "a: [t.a]\nb: [t.b]\nc: [t.c]\n",
       D::DuckDb},
      {"ilike", "SELECT * ILIKE '%a', b + c AS ba, b AS x FROM t", t, "A: [T.A]\nBA: [T.B, T.C]\n", D::Snowflake},
      {"two ilike patterns", "SELECT t.* ILIKE 'a%', u.* ILIKE '%d' FROM t, u", t, "A: [T.A]\nID: [U.ID]\n",
       D::Snowflake},
      {"text fallback", "SELECT o.*, c.* FROM orders o JOIN customers c ON o.cid = c.id @@@", kShop,
       "amount: [orders.amount]\ncid: [orders.cid]\nid: [customers.id, orders.id]\nname: [customers.name]\n"
       "price: [orders.price]\nqty: [orders.qty]\nregion: [customers.region]\nstatus: [orders.status]\n",
       D::Generic, false, {rec("orders", "*", "*", 1)}},
      {"text fallback needs blanks around FROM", "SELECT o.*\nFROM orders o @@@", kShop, "*: [orders.*]\n",
       D::Generic, false, {rec("orders", "*", "*", 1)}},
  };
  for (const Case& c : cases) check(c);
}

TEST(LineagePhases, WildcardUnions) {
  // a and b are equally wide but share no names, while c has the names of a and one more. That
  // lets the rows tell matching by position from matching by name.
  const std::map<std::string, std::string> s = {{"a", "x y"}, {"b", "p q"}, {"c", "x y z"}};
  // By position, b's p and q join a's x and y under the names of the first branch. By name, a and
  // c meet in x and y, and z has c.z alone. Without BY NAME the same pair, two columns against
  // three, gives no outputs. EXCEPT returns rows of its left side only, so b adds no sources.
  const Case cases[] = {
      {"by position", "SELECT * FROM a UNION ALL SELECT * FROM b", s, "x: [a.x, b.p]\ny: [a.y, b.q]\n"},
      {"by name", "SELECT * FROM a UNION ALL BY NAME SELECT * FROM c", s, "x: [a.x, c.x]\ny: [a.y, c.y]\nz: [c.z]\n",
       D::DuckDb},
      {"a filtered branch by position too", "SELECT * FROM a WHERE x > 0 UNION ALL SELECT * FROM b", s,
       "x: [a.x, b.p]\ny: [a.y, b.q]\n"},
      {"different widths are refused", "SELECT * FROM a UNION ALL SELECT * FROM c", s, ""},
      {"a filtered branch of another width too", "SELECT * FROM a WHERE x > 0 UNION ALL SELECT * FROM c", s, ""},
      {"snowflake", "SELECT * FROM a UNION ALL SELECT * FROM b", s, "X: [A.X, B.P]\nY: [A.Y, B.Q]\n", D::Snowflake},
      {"except is never mapped", "SELECT * FROM a EXCEPT SELECT * FROM b", s, "x: [a.x]\ny: [a.y]\n"},
  };
  for (const Case& c : cases) check(c);
}

TEST(LineagePhases, Projection) {
  // amount and status are in both orders and payments, and id and name in both customers and
  // users, so a source taken from the wrong scope shows up under the wrong table.
  const std::map<std::string, std::string> s = {
      {"orders", "id uid price qty amount status"}, {"customers", "id name"}, {"users", "id name"},
      {"payments", "amount status"},  {"sales", "amount region g d"},  {"x", "tags data arr"}};
  // SUM(amount) OVER (PARTITION BY g ORDER BY d) reads amount alone; COUNT(*) has no column of its
  // own, so there the key g is the source. Scalar subqueries add the columns of their WHERE to
  // those they select: the row-wise one gives users.name, users.id and the outer orders.uid.
  // HASH(*) counts as reading every column of both joined tables.
  const Case cases[] = {
      {"arithmetic", "SELECT price * qty AS total FROM orders", s, "total: [orders.price, orders.qty]\n"},
      {"window keys are not read", "SELECT SUM(amount) OVER (PARTITION BY g ORDER BY d) AS s FROM sales", s,
       "s: [sales.amount]\n"},
      {"unless nothing else is", "SELECT COUNT(*) OVER (PARTITION BY g) AS c FROM sales", s, "c: [sales.g]\n"},
      {"aggregating scalar subquery",
       "SELECT (SELECT MAX(amount) FROM payments p WHERE p.status = 1) AS m FROM customers c", s,
       "m: [payments.amount, payments.status]\n"},
      {"row-wise scalar subquery", "SELECT (SELECT name FROM users u WHERE u.id = o.uid) AS n FROM orders o", s,
       "n: [orders.uid, users.id, users.name]\n"},
      {"exists", "SELECT EXISTS (SELECT 1 FROM orders t WHERE t.status = 1) AS e", s, "e: [orders.status]\n"},
      {"whole row", "SELECT HASH(*) AS h FROM customers a JOIN users b ON a.id = b.id", s,
       "h: [customers.id, customers.name, users.id, users.name]\n"},
      {"in subquery", "SELECT price IN (SELECT id FROM users) AS flag FROM orders", s,
       "flag: [orders.price, users.id]\n"},
      {"lambda parameter in the tree", "SELECT TRANSFORM(tags, tags -> tags * 2) AS doubled FROM x", s,
       "DOUBLED: []\n", D::Snowflake},
  };
  for (const Case& c : cases) check(c);
}

// A lambda's parameter can have the name of a real column, and its record must then not count as a
// source. Here the lambda has to be found in the SQL text itself.
TEST(LineagePhases, LambdaParametersFoundInTheText) {
  struct TextCase {
    const char* sql;
    bool removed;
  };
  // A source is removed when the parameter has its name, the body uses it and the call is followed
  // by AS and the output. A parameter q leaves x.t alone, and so do ->'t', ->>'t' and ->0, where
  // the arrow reads a value out of JSON or an array. The row with 'é' puts a character of more
  // than one byte in UTF-8 before the lambda, which must not upset the search.
  const TextCase cases[] = {
      {"SELECT TRANSFORM(tags, t -> UPPER(t)) AS total FROM x", true},
      {"SELECT TRANSFORM(tags, t -> UPPER(t)) as total_amount FROM x", true},  // no end check on the alias
      {"SELECT ZIP(a, b, (t, u) -> t || u) AS total FROM x", true},
      {"SELECT TRANSFORM(tags, q -> UPPER(q)) AS total FROM x", false},
      {"SELECT data->'t' AS total FROM x", false},
      {"SELECT data->>'t' AS total FROM x", false},
      {"SELECT arr->0 AS total FROM x", false},
      {"SELECT TRANSFORM(tags, t -> 1) AS total FROM x", false},  // unused parameter
      {"SELECT TRANSFORM(tags, t -> UPPER(t)) total FROM x", false},  // no AS
      {"SELECT 'é', TRANSFORM(tags, t -> UPPER(t)) AS total FROM x", true},
  };
  for (const TextCase& c : cases) {
    // Every row gets the same two records. Table x really has a column t, so x.t resolves and
    // stays unless the lambda phase takes it out.
    g_records = {{rec("x", "t", "total", 3), rec("x", "tags", "total", 3)}, {}};
    // Text the parser cannot read, so that only the text phase sees the lambda.
    const auto r = run(std::string(c.sql) + " @@@", tables({{"x", "t tags data arr"}}), D::Generic,
                       {.analysis = &written_records});
    // The subscript makes an empty set when total is absent, so a lost output counts as removed
    // too.
    const bool removed = !plain_dict(r)["total"].count("x.t");
    EXPECT_EQ(removed, c.removed) << c.sql;
  }
}

TEST(LineagePhases, SetOperationsAndTargetColumns) {
  // t9 is left out on purpose of no row: it has no columns here, so an INSERT into it can take its
  // names only from the list in the SQL. t1 and sales do have columns and can name the places
  // themselves.
  const std::map<std::string, std::string> s = {{"t1", "a b"}, {"t2", "x y"}, {"t3", "a b c"},
                                                {"src", "a b c d e f"}, {"sales", "region amount day qty"}};
  // Set operations pair their branches by place and keep the names of the first: b of t1 and y of
  // t2 both feed b. An INSERT renames by place as well: into (x, y), a becomes x and b becomes y.
  // The list's spelling wins, so an output a2 that fills A2 is reported as A2. The narrower insert
  // into sales fills region from src.b and amount from src.a, and day and qty get no output.
  const Case cases[] = {
      {"branches by position", "SELECT a, b FROM t1 UNION SELECT x, y FROM t2", s, "a: [t1.a, t2.x]\nb: [t1.b, t2.y]\n"},
      {"three branches", "SELECT a FROM t1 UNION SELECT x FROM t2 UNION SELECT c FROM t3", s,
       "a: [t1.a, t2.x, t3.c]\n"},
      {"a wildcard branch adds its columns by place", "SELECT a, b FROM t1 UNION SELECT * FROM t2", s,
       "a: [t1.a, t2.x]\nb: [t1.b, t2.y]\n"},
      {"branches of unequal widths are refused", "SELECT a, b FROM t1 UNION SELECT * FROM t3", s, ""},
      {"derived union", "SELECT a FROM (SELECT a FROM t1 UNION ALL SELECT x FROM t2) d", s, "a: [t1.a, t2.x]\n"},
      {"insert column list", "INSERT INTO t9 (x, y) SELECT a, b FROM t1", s, "x: [t1.a]\ny: [t1.b]\n"},
      // A source of more places than the columns it fills, or fewer than its list, is refused: no outputs.
      {"insert list shorter than the projection", "INSERT INTO t9 (a) SELECT a, b FROM t1", s, ""},
      {"insert list longer than the projection", "INSERT INTO t9 (x, y, b) SELECT a FROM t1", s, ""},
      {"insert list meeting an output by case", "INSERT INTO t9 (z, A2) SELECT a, b AS a2 FROM t1", s,
       "A2: [t1.b]\nz: [t1.a]\n"},
      {"insert wider than its table", "INSERT INTO sales SELECT a AS region, b AS amount, c, d, e AS qty, f FROM src",
       s, ""},
      // Without a list the places fill the target's columns in order.
      {"insert into a schema table", "INSERT INTO sales SELECT a AS region, b AS amount, c, e AS qty FROM src", s,
       "amount: [src.b]\nday: [src.c]\nqty: [src.e]\nregion: [src.a]\n"},
      {"insert as wide as its table", "INSERT INTO t1 SELECT x, y FROM t2", s, "a: [t2.x]\nb: [t2.y]\n"},
      {"insert narrower than its table", "INSERT INTO sales SELECT b, a FROM src", s,
       "amount: [src.a]\nregion: [src.b]\n"},
  };
  for (const Case& c : cases) check(c);
}

// With include_indirect on, columns that only filter or group the rows also become sources of the
// outputs; with it off they are left out.
TEST(LineagePhases, IndirectSourcesAndGroupByPositions) {
  const std::map<std::string, std::string> s = {{"t", "a b c"}, {"sales", "region amount"}};
  // Positions count from 1. GROUP BY 1 names region, so sales.region is added to total as well,
  // and GROUP BY +2 reads as 2 and adds t.b to a. The positions 0, 3 of 2 and -1 name no output
  // and add nothing. 99999999999999999999 does not fit in 64 bits and must be ignored too, not
  // wrapped round to some valid place.
  const Case cases[] = {
      {"filter", "SELECT a FROM t WHERE b > 0", s, "a: [t.a, t.b]\n", D::Generic, true},
      {"group by position", "SELECT region, SUM(amount) AS total FROM sales GROUP BY 1", s,
       "region: [sales.region]\ntotal: [sales.amount, sales.region]\n", D::Generic, true},
      {"position 0", "SELECT a, b FROM t GROUP BY 0", s, "a: [t.a]\nb: [t.b]\n", D::Generic, true},
      {"position past the end", "SELECT a, b FROM t GROUP BY 3", s, "a: [t.a]\nb: [t.b]\n", D::Generic, true},
      {"negative position", "SELECT a, b FROM t GROUP BY -1", s, "a: [t.a]\nb: [t.b]\n", D::Generic, true},
      {"signed position", "SELECT a, b FROM t GROUP BY +2", s, "a: [t.a, t.b]\nb: [t.b]\n", D::Generic, true},
      {"overflowing position", "SELECT a, b FROM t GROUP BY 99999999999999999999", s, "a: [t.a]\nb: [t.b]\n",
       D::Generic, true},
      {"the flag off adds nothing", "SELECT a FROM t WHERE b > 0 GROUP BY 1", s, "a: [t.a]\n"},
  };
  for (const Case& c : cases) check(c);
}

TEST(LineagePhases, ClosingPhases) {
  // The written records hold sources that the closing phases must drop or mend. In the first row
  // total arrives with t.a and t.b, but d makes total from a alone, so t.b goes. In the pruning
  // rows t.id leaves ident when the derived table never touches id, and stays once its WHERE reads
  // it. In the repair rows t has no n: COUNT(*) reads no column, which leaves u.n, while COUNT(x)
  // leads to t.x. db.sch.orders is cut to orders because the schema knows it by that short name.
  const Case cases[] = {
      {"narrowed to what a derived table records",
       "SELECT d.total FROM (SELECT a AS total FROM t) d", {{"t", "a b"}}, "total: [t.a]\n", D::Generic, false,
       {rec("t", "a", "total", 1), rec("t", "b", "total", 1)}},
      {"a query relation beside a table is dropped", "WITH c AS (SELECT a FROM t) SELECT c.a FROM c",
       {{"t", "a"}}, "a: [t.a]\n", D::Generic, false, {rec("t", "a", "a", 1), rec("c", "a", "a", 1)}},
      {"pruned when the derived table does not provide it",
       "SELECT d.x, u.id FROM (SELECT x FROM t) d JOIN u ON TRUE", {{"t", "x"}, {"u", "id"}},
       "id: [u.id]\nident: [u.id]\nx: [t.x]\n", D::Generic, false,
       {rec("t", "x", "x", 1), rec("t", "id", "ident", 1), rec("u", "id", "ident", 1)}},
      {"kept when the derived table uses it", "SELECT d.x, u.id FROM (SELECT x FROM t WHERE id > 0) d JOIN u ON TRUE",
       {{"t", "x id"}, {"u", "id"}}, "id: [u.id]\nident: [t.id, u.id]\nx: [t.x]\n", D::Generic, false,
       {rec("t", "x", "x", 1), rec("t", "id", "ident", 1), rec("u", "id", "ident", 1)}},
      {"untraceable outputs go with a schema", "SELECT 1", {{"t", "a"}}, "_col_0: []\n", D::Generic, false,
       {rec("c", "a", "x", 1)}},
      {"and stay without one", "SELECT 1", {}, "_col_0: []\nx: [c.a]\n", D::Generic, false, {rec("c", "a", "x", 1)}},
      {"long keys are shortened", "SELECT 1", {{"orders", "id"}}, "_col_0: []\nid: [orders.id]\n", D::Generic, false,
       {rec("db.sch.orders", "id", "id", 1)}},
      {"not with a dotted schema", "SELECT 1", {{"sch.orders", "id"}}, "_col_0: []\nid: [sch.orders.id]\n", D::Generic, false,
       {rec("sch.orders", "id", "id", 1)}},
      {"repair: a table without the column", "SELECT id FROM t, u", {{"t", "x"}, {"u", "id"}}, "id: [u.id]\n",
       D::Generic, false, {rec("t", "id", "id", 1), rec("u", "id", "id", 1)}},
      {"repair: a CTE that counts rows", "WITH c AS (SELECT COUNT(*) AS n FROM t) SELECT n FROM c, u",
       {{"t", "x"}, {"u", "n"}}, "n: [u.n]\n", D::Generic, false, {rec("t", "n", "n", 1), rec("u", "n", "n", 1)}},
      {"repair: COUNT(x) counts a column", "WITH c AS (SELECT COUNT(x) AS n FROM t) SELECT n FROM c, u",
       {{"t", "x"}, {"u", "n"}}, "n: [t.x]\n", D::Generic, false, {rec("t", "n", "n", 1), rec("u", "n", "n", 1)}},
  };
  for (const Case& c : cases) check(c);
}

TEST(LineagePhases, DefaultDatabaseAndSchema) {
  struct DefaultsCase {
    std::optional<std::string> database, schema;
    D dialect;
    std::vector<std::string> sources;
    std::vector<std::string> tables;
  };
  // A dotted schema keeps the keys from being shortened first.
  g_records = {{rec("t", "a", "a", 0), rec("s.t", "b", "b", 0), rec("x.s.t", "c", "c", 0)}, {}};
  // One table for each length of name, each with a column of its own, so every record finds its
  // table and can be recognised by its column.
  const auto schema = tables({{"t", "a"}, {"s.t", "b"}, {"x.s.t", "c"}});
  // The defaults complete only a bare table name: t becomes db.sch.t, while s.t and x.s.t stay as
  // written. With one default missing, t gets just the other. Every part is quoted on its own, and
  // Snowflake folds the parts to upper case, the default included.
  const DefaultsCase cases[] = {
      {"db", "sch", D::Generic, {R"("db"."sch"."t"."a")", R"("s"."t"."b")", R"("x"."s"."t"."c")"}, {}},
      {std::nullopt, "sch", D::Generic, {R"("sch"."t"."a")", R"("s"."t"."b")", R"("x"."s"."t"."c")"}, {}},
      {"db", std::nullopt, D::Snowflake, {R"("DB"."T"."A")", R"("S"."T"."B")", R"("X"."S"."T"."C")"}, {}},
  };
  for (const DefaultsCase& c : cases) {
    // Built anew for each row, so a default left unset in one row does not carry over from the row
    // before.
    lin::LineageOptions o{.analysis = &written_records, .default_database = c.database, .default_schema = c.schema};
    const auto r = run("SELECT 1", schema, c.dialect, o);
    std::vector<std::string> sources;
    // Sources are gathered in the order of the map's keys, which is the order of a, b and c in
    // each row. The output of SELECT 1 itself has an empty list and adds nothing.
    for (const auto& [k, v] : r.column_dict) sources.insert(sources.end(), v.begin(), v.end());
    EXPECT_EQ(sources, c.sources);
    // The defaults are reported as they were given: "db" stays in lower case even in the Snowflake
    // row, where the sources say "DB".
    EXPECT_EQ(r.default_database, c.database);
    EXPECT_EQ(r.default_schema, c.schema);
    // The lens map is keyed the same way, so the edges keep their steps.
    for (const auto& e : r.column_lineage) EXPECT_EQ(e.lens_code.size(), 1u) << e.source;
  }
  // Replaces the three records above, because this run has a schema with the bare table t alone.
  g_records = {{rec("t", "a", "a", 1)}, {}};
  const auto r = run("SELECT a FROM t", tables({{"t", "a"}}), D::Generic,
                     {.analysis = &written_records, .default_database = "db", .default_schema = "sch"});
  // The table as the schema names it, qualified by the defaults.
  EXPECT_EQ(r.source_tables, (std::vector<std::string>{"db.sch.t"}));
}

}  // namespace
