// Table sources: the factor forms, what follows a factor (samples, time travel, aliases, PIVOT and
// UNPIVOT, MATCH_RECOGNIZE), and the join prefixes that carry a strictness word.
#include "query_test_util.hpp"

namespace vernatic {
namespace {

using namespace query_test;
using D = DialectType;

// ------------------------------------------------------------------ FROM list and factor forms

TEST(TableSources, FromListEnds) {
  // A comma with no source after it ends the list quietly: "a, b, WHERE x" gives two sources, and
  // WHERE still opens its own clause instead of being read as a table name.
  Select s = select_of("SELECT * FROM a, b, WHERE x");
  EXPECT_EQ(s.from->expressions.size(), 2u);
  // UNPIVOT after a comma starts a source only where the dialect reads one there.
  EXPECT_EQ(select_of("SELECT * FROM a, UNPIVOT a.o AS v AT k", D::Redshift).from->expressions.size(), 2u);
  // Columns in these messages point one past the last character of the reported token. UNPIVOT
  // fills columns 18 to 24, so 25 means that UNPIVOT itself was left unread after the comma had
  // ended the list.
  EXPECT_EQ(error_of("SELECT * FROM a, UNPIVOT a.o AS v"),
            "Parse error at line 1, column 25: Invalid expression / Unexpected token");
  // A comment before a pivoted table becomes the table's leading comment.
  Expression p = first_source("SELECT * FROM\n/* c */\nt PIVOT (x FOR y IN (1))");
  // The pivot wraps the table, so the comment has to be looked up on the inner table under this_
  // and not on the Pivot node, which is what first_source returns here.
  EXPECT_EQ(p.get<Kind::Pivot>().this_.get<Kind::Table>().leading_comments, std::vector<std::string>{"/* c */"});
  // ONLY goes to a table; ROWS FROM drops it.
  EXPECT_TRUE(first_source("SELECT * FROM ONLY t").get<Kind::Table>().only);
  // Once a PIVOT follows, the flag is no longer set on the table inside it, so the expectation is
  // the reverse of the plain table's.
  EXPECT_FALSE(first_source("SELECT * FROM ONLY t PIVOT (x FOR y IN (1))").get<Kind::Pivot>().this_.get<Kind::Table>().only);
  EXPECT_TRUE(first_source("SELECT * FROM ONLY ROWS FROM (f())").is(Kind::RowsFrom));
  // WITH after ROWS FROM is read even when ORDINALITY does not follow.
  const auto rf = source_as<Kind::RowsFrom>("SELECT * FROM ROWS FROM (f()) WITH AS r");
  // WITH is consumed without setting ordinality, and AS r is then read as the usual alias. LATERAL
  // behaves differently: there a WITH that leads nowhere is reported as unexpected.
  EXPECT_FALSE(rf.ordinality);
  EXPECT_TRUE(rf.alias);
}

// Whatever follows a table, with or without an alias, ONLY and the information-schema name
// still reach it, and the suffixes after the alias are still read.
TEST(TableSources, StepsEverySourceTakes) {
  // Each tail is glued straight onto the table name, so it must bring its own leading blank or
  // punctuation. The set covers end of input, a semicolon, a comma, a closing parenthesis,
  // clauses, joins and a set operation, both with and without an alias.
  static constexpr std::string_view kTails[] = {"",           ";",          ", u",         ") AS d",
                                                " WHERE x",   " JOIN u ON x", " LEFT JOIN u ON x", " ORDER BY x",
                                                " AS a",      " AS a, u",   " a WHERE x",  " AS a ORDER BY x",
                                                " AS a UNION ALL SELECT 1"};
  for (std::string_view tail : kTails) {
    SCOPED_TRACE(tail);
    // The tail that starts with a closing parenthesis needs an opening one before it, so that
    // statement becomes a derived table and the table under test moves one level down. The empty
    // check must come first, because tail[0] on an empty view is undefined.
    const bool wrapped = !tail.empty() && tail[0] == ')';
    const std::string open = wrapped ? "SELECT * FROM (SELECT * FROM " : "SELECT * FROM ";
    Expression only = statement(open + "ONLY t" + std::string(tail), D::PostgreSQL);
    // The UNION ALL tail turns the whole statement into a Union whose left side is the select
    // under test. These are references into the parsed statement, so the local holding it has to
    // live until the end of the iteration.
    const Select& outer = only.is(Kind::Union) ? only.get<Kind::Union>().left.get<Kind::Select>() : only.get<Kind::Select>();
    // For ") AS d" the outer select has the Subquery as its source and the table is in the select
    // inside it; for the other tails both names refer to the same select.
    const Select& inner = wrapped ? outer.from->expressions[0].get<Kind::Subquery>().this_.get<Kind::Select>() : outer;
    EXPECT_TRUE(inner.from->expressions[0].get<Kind::Table>().only);
    Expression info = statement(open + "p.INFORMATION_SCHEMA.TABLES" + std::string(tail), D::BigQuery);
    const Select& iouter = info.is(Kind::Union) ? info.get<Kind::Union>().left.get<Kind::Select>() : info.get<Kind::Select>();
    const Select& iinner = wrapped ? iouter.from->expressions[0].get<Kind::Subquery>().this_.get<Kind::Select>() : iouter;
    const TableRef& r = iinner.from->expressions[0].get<Kind::Table>();
    // The last two parts of p.INFORMATION_SCHEMA.TABLES are joined into one name and the part
    // before them becomes the schema. A reader of the tree must not expect INFORMATION_SCHEMA in
    // the schema field.
    EXPECT_EQ(r.name.name, "INFORMATION_SCHEMA.TABLES");
    EXPECT_EQ(r.schema->name, "p");
    // With no alias written the table still gets one, its last name part TABLES. The search is for
    // a blank and a lowercase a, which matches " AS a" and " a WHERE x" but not ") AS d", so a new
    // tail with a lowercase a after a blank would change the expected alias.
    EXPECT_EQ(r.alias->name, tail.find(" a") == std::string_view::npos ? "TABLES" : "a");
  }
  // After an alias the later suffixes are still read.
  EXPECT_TRUE(first_source("SELECT * FROM t AS a FINAL WHERE x", D::ClickHouse).get<Kind::Table>().final_);
  // INDEXED BY i is stored as one entry in the table's hints, the same list that holds the index
  // hints of other dialects.
  EXPECT_EQ(first_source("SELECT * FROM t AS a INDEXED BY i WHERE x", D::SQLite).get<Kind::Table>().hints.size(), 1u);
  EXPECT_TRUE(first_source("SELECT * FROM t AS a TABLESAMPLE (10) WHERE x").get<Kind::Table>().table_sample);
}

// The first token after FROM picks the form, but several of these words are also plain names.
// VALUES with a row list is a Values node, while a lone values in ClickHouse or a lone pivot stays
// a table name.
TEST(TableSources, Dispatch) {
  EXPECT_TRUE(first_source("SELECT * FROM VALUES (1), (2) AS v (a)").is(Kind::Values));
  EXPECT_EQ(first_source("SELECT * FROM values", D::ClickHouse).get<Kind::Table>().name.name, "values");
  // A dollar-quoted string in source position becomes a table whose name is marked quoted, so
  // x.csv is kept as one name and is not split at its dot.
  EXPECT_TRUE(first_source("SELECT * FROM $$x.csv$$").get<Kind::Table>().name.quoted);
  EXPECT_EQ(first_source("SELECT * FROM pivot").get<Kind::Table>().name.name, "pivot");
  // The digits and letters must touch to form a name. In the error table below, "1 abc" stops at
  // the number, which ends in column 15 and is reported as column 16.
  EXPECT_EQ(first_source("SELECT * FROM 1abc", D::MySQL).get<Kind::Table>().name.name, "1abc");
  // Rows are statement, dialect and exact message. Where the input runs out, the last token read
  // is the one reported: a bare "SELECT * FROM" names From at column 14. The text after "near"
  // shows up to three tokens on either side of the offending one.
  expect_errors({
      {"SELECT * FROM", std::nullopt, "Parse error at line 1, column 14: Expected table name or subquery, got From"},
      {"SELECT * FROM union SELECT 1", D::ClickHouse, "Parse error at line 1, column 20: Expected table name or subquery, got Union"},
      {"SELECT * FROM 1 abc", D::MySQL, "Parse error at line 1, column 16: Expected table name or subquery, got Number"},
      {"SELECT * FROM ()", std::nullopt, "Parse error at line 1, column 17: Unexpected token: RParen"},
      {"SELECT * FROM xmltable(1)", std::nullopt, "Parse error at line 1, column 25: Failed to parse XMLTABLE"},
      {"SELECT * FROM semantic_view(v LIMIT 5)", std::nullopt, "Parse error at line 1, column 36: Expected RParen, got Limit ('LIMIT') near [semantic_view(v LIMIT 5)]"},
      {"SELECT * FROM semantic_view(v METRICS m,", std::nullopt, "Parse error at line 1, column 41: Expected expression in SEMANTIC_VIEW clause"},
      {"SELECT * FROM OPENJSON(j, 5)", D::TSQL, "Parse error at line 1, column 28: Invalid expression / Unexpected token"},
      {"SELECT * FROM OPENJSON(j) WITH (a INT AS x)", D::TSQL, "Parse error at line 1, column 43: Expected RParen, got Var ('x') near [a INT AS x)]"},
      {"SELECT * FROM ROWS FROM (f() AS t(a))", std::nullopt, "Parse error at line 1, column 37: Expected identifier, got RParen"},
  });
}

TEST(TableSources, Parenthesised) {
  // A single name in parentheses keeps them as a Paren node. With a join inside, as in the next
  // case, the source is the JoinedTable itself with no Paren around it.
  EXPECT_TRUE(first_source("SELECT * FROM (a)").is(Kind::Paren));
  const auto jt = source_as<Kind::JoinedTable>("SELECT * FROM (a JOIN b ON x LATERAL VIEW e(r) v AS c)");
  EXPECT_EQ(jt.joins.size(), 1u);
  EXPECT_EQ(jt.lateral_views.size(), 1u);
  // The alias of a nested join goes to the joined table.
  EXPECT_EQ(first_source("SELECT * FROM (a JOIN b ON x) AS j").get<Kind::JoinedTable>().alias->name, "j");
  // A set operation after a derived table is the outer query's.
  Expression u = statement("SELECT * FROM (SELECT 1) UNION SELECT 2", D::DuckDB);
  // A failed ASSERT leaves the test here, so the get calls below never run on a node of another
  // kind.
  ASSERT_TRUE(u.is(Kind::Union));
  EXPECT_TRUE(u.get<Kind::Union>().left.get<Kind::Select>().from->expressions[0].is(Kind::Subquery));
  // Inside doubled parentheses an alias wraps whatever is not a subquery, and joins follow it.
  EXPECT_TRUE(first_source("SELECT * FROM ((a) x)").get<Kind::Paren>().this_.is(Kind::Alias));
  // The outer parentheses of a doubled pair stay as a Paren even when they hold a join, unlike "(a
  // JOIN b ON x)", which gives the JoinedTable directly.
  EXPECT_TRUE(first_source("SELECT * FROM ((a) JOIN b ON c)").get<Kind::Paren>().this_.is(Kind::JoinedTable));
  const auto inside = source_as<Kind::Subquery>("SELECT * FROM ((SELECT 1) LIMIT 1)");
  // The limit is stored on the Subquery, and modifiers_inside records that it was written before
  // the outer closing parenthesis. Without that flag "((SELECT 1) LIMIT 1)" could not be told from
  // "(SELECT 1) LIMIT 1".
  EXPECT_TRUE(inside.modifiers_inside && inside.limit);
  // A statement in parentheses where the dialect reads one takes the suffixes after it.
  EXPECT_EQ(first_source("SELECT * FROM (SELECT 1) AS x", D::ClickHouse).get<Kind::Subquery>().alias->name, "x");
  // The column names are accepted here with neither AS nor an alias name before them, and both
  // land in column_aliases.
  EXPECT_EQ(first_source("SELECT * FROM (SELECT 1, 2) (a, b)", D::ClickHouse).get<Kind::Subquery>().column_aliases.size(), 2u);
  // A comma after the first parenthesised item makes the source a Tuple in this dialect, and the
  // trailing comma adds no item: (t) and x give two. With no dialect the first comma is already an
  // error, as the last row below shows.
  EXPECT_EQ(first_source("SELECT * FROM ((t), x,)", D::ClickHouse).get<Kind::Tuple>().expressions.size(), 2u);
  expect_errors({
      {"SELECT * FROM ((t) NATURAL JOIN u)", std::nullopt,
       "Parse error at line 1, column 27: Expected RParen, got Natural ('NATURAL') near [(t) NATURAL JOIN u)]"},
      {"SELECT * FROM ((t), x)", std::nullopt, "Parse error at line 1, column 20: Expected RParen, got Comma (',') near [(t), x)]"},
  });
}

TEST(TableSources, LateralAndTableFunctions) {
  // LATERAL before a parenthesised query only sets a flag on the Subquery. Before a function call
  // it gives a Lateral node instead, so code looking for lateral sources has to check both.
  EXPECT_TRUE(first_source("SELECT * FROM LATERAL (SELECT 1) AS x").get<Kind::Subquery>().lateral);
  const auto l = source_as<Kind::Lateral>("SELECT * FROM LATERAL f(1) WITH ORDINALITY AS \"g\" (n, i)");
  EXPECT_TRUE(l.ordinality);
  // The alias is a plain string without its quotation marks, so alias_quoted is what tells "g" in
  // quotes from a bare g.
  EXPECT_EQ(l.alias, std::optional<std::string>("g"));
  EXPECT_TRUE(l.alias_quoted);
  EXPECT_EQ(l.column_aliases, (std::vector<std::string>{"n", "i"}));
  EXPECT_EQ(l.this_.get<Kind::Function>().name, "f");  // the marker does not rename the call
  // Two aliases follow each other here: the first AS names the offset and is stored on the Unnest,
  // the second names the whole source and is stored on the Lateral around it.
  const auto u = source_as<Kind::Lateral>("SELECT * FROM LATERAL UNNEST(a) WITH OFFSET AS o AS x", D::BigQuery);
  EXPECT_TRUE(u.this_.get<Kind::Unnest>().with_ordinality);
  EXPECT_EQ(u.this_.get<Kind::Unnest>().offset_alias->name, "o");
  EXPECT_EQ(u.alias, std::optional<std::string>("x"));

  // Without LATERAL there is no ordinality field to set, so the marker is appended to the
  // function's name. Code that matches functions by name has to allow for this suffix.
  EXPECT_EQ(first_source("SELECT * FROM f(1) WITH ORDINALITY").get<Kind::Function>().name, "f WITH ORDINALITY");
  // The parts after the call fill catalog, schema and name in that order, c, s and t, and the call
  // itself is kept in identifier_func. Without the trailing parts the source would be a plain
  // Function.
  const auto t = source_as<Kind::Table>("SELECT * FROM f(x).c.s.t");
  EXPECT_EQ(t.name.name, "t");
  EXPECT_EQ(t.catalog->name, "c");
  EXPECT_TRUE(t.identifier_func->is(Kind::Function));
  // Here the dots come before the call, so the whole path becomes the function's name and no Table
  // is built.
  EXPECT_EQ(first_source("SELECT * FROM a.b.c(1)").get<Kind::Function>().name, "a.b.c");
  EXPECT_EQ(first_source("SELECT * FROM view(t)").get<Kind::Function>().args[0].kind(), Kind::Column);
  // A query may stand as an argument without parentheses of its own; the call's parentheses are
  // enough.
  EXPECT_TRUE(first_source("SELECT * FROM merge(SELECT 1)").get<Kind::Function>().args[0].is(Kind::Select));
  // Outside the dialect that names the offset, AS after WITH OFFSET is the table's alias.
  const auto un = source_as<Kind::Alias>("SELECT * FROM UNNEST(a, b) WITH OFFSET AS pos");
  EXPECT_EQ(un.alias.name, "pos");
  // Of the two arrays only one is in expressions, so the size of that list is not the number of
  // arrays.
  EXPECT_EQ(un.this_.get<Kind::Unnest>().expressions.size(), 1u);
  // In the LATERAL f(x) WITH TIES row the column belongs to WITH, not TIES: WITH fills columns 28
  // to 31 and 32 is reported. The word is left unread unless a marker it knows comes after it.
  expect_errors({
      {"SELECT * FROM UNNEST()", std::nullopt, "Parse error at line 1, column 23: Expected expression in UNNEST"},
      {"SELECT * FROM LATERAL UNNEST()", std::nullopt, "Parse error at line 1, column 31: Expected expression in UNNEST"},
      {"SELECT * FROM LATERAL (a JOIN b ON c)", std::nullopt,
       "Parse error at line 1, column 30: Expected RParen, got Join ('JOIN') near [LATERAL (a JOIN b ON c]"},
      {"SELECT * FROM LATERAL f(x) WITH TIES", std::nullopt, "Parse error at line 1, column 32: Invalid expression / Unexpected token"},
      {"SELECT * FROM LATERAL f(1) AS g ()", std::nullopt, "Parse error at line 1, column 35: Expected identifier, got RParen"},
      {"SELECT * FROM UNNEST(a) WITH OFFSET AS", D::BigQuery, "Parse error at line 1, column 39: Expected an alias after WITH OFFSET AS"},
  });
}

TEST(TableSources, JsonTableFunctions) {
  const auto o = source_as<Kind::OpenJSON>("SELECT * FROM OPENJSON(j, '$.a') WITH (id INT '$.id', d NVARCHAR(MAX) AS JSON)", D::TSQL);
  // Both this check and the size check are ASSERTs, since the lines after them index into the
  // column list and would read past its end if it were short.
  ASSERT_TRUE(o.path);
  ASSERT_EQ(o.expressions.size(), 2u);
  EXPECT_FALSE(o.expressions[0].get<Kind::OpenJSONColumnDef>().as_json);
  EXPECT_TRUE(o.expressions[0].get<Kind::OpenJSONColumnDef>().path);
  EXPECT_TRUE(o.expressions[1].get<Kind::OpenJSONColumnDef>().as_json);
  // AS JSON and a path are separate parts of a column, so the second column has the flag and no
  // path while the first has a path and no flag.
  EXPECT_FALSE(o.expressions[1].get<Kind::OpenJSONColumnDef>().path);
  // A handling clause is read only when all its words are there.
  const auto j = source_as<Kind::JSONTable>("SELECT * FROM JSON_TABLE(doc, '$' ERROR ON EMPTY)", D::MySQL);
  EXPECT_FALSE(j.error_handling);
  ASSERT_TRUE(j.empty_handling);
  // The clause is stored as one Var with its words joined by blanks. It goes to empty_handling
  // because it ends in EMPTY, although its first word is ERROR.
  EXPECT_EQ(j.empty_handling->get<Kind::Var>().this_, "ERROR ON EMPTY");
  // An empty argument list is accepted, and a Null node stands in for the missing document.
  EXPECT_TRUE(source_as<Kind::JSONTable>("SELECT * FROM JSON_TABLE()").this_.is(Kind::Null));
  // The column is that of NULL, the first word of the incomplete clause, and not of x. So the
  // words tried are given back before the closing parenthesis is demanded.
  expect_errors({
      {"SELECT * FROM JSON_TABLE(doc, '$' NULL ON x)", D::MySQL,
       "Parse error at line 1, column 39: Expected RParen, got Null ('NULL') near [doc, $ NULL ON x)]"},
  });
}

TEST(TableSources, StagesAndParameters) {
  const auto s = source_as<Kind::Alias>("SELECT * FROM @st/a/b.csv AS x");
  const auto& ref = s.this_.get<Kind::StageReference>();
  // The at sign stays part of the name and the path keeps its leading slash, so joining the two
  // gives back the reference as written.
  EXPECT_EQ(ref.name, "@st");
  EXPECT_EQ(ref.path, std::optional<std::string>("/a/b.csv"));
  // The path is what is written without blanks: a word after a blank is no part of it.
  const auto spaced = source_as<Kind::Alias>("SELECT * FROM @st/a b");
  EXPECT_EQ(spaced.this_.get<Kind::StageReference>().path, std::optional<std::string>("/a"));
  EXPECT_EQ(spaced.alias.name, "b");
  const auto opts = source_as<Kind::StageReference>("SELECT * FROM @\"My\".st (PATTERN => p, FILE_FORMAT => f)");
  // Quotation marks and dots are kept inside the name as written, so it must not be quoted again
  // or compared with a bare identifier.
  EXPECT_EQ(opts.name, "@\"My\".st");
  EXPECT_FALSE(opts.pattern);  // only a string is a pattern
  EXPECT_TRUE(opts.file_format);
  const auto quoted = source_as<Kind::StageReference>("SELECT * FROM '@s'");
  EXPECT_TRUE(quoted.quoted);
  // A stage written as a string sets the quoted flag, and path stays unset when there is no slash
  // in it.
  EXPECT_FALSE(quoted.path);
  // The style records which brackets were used. The typed form {t:String} is not read when no
  // dialect is given, as the table below shows: the colon is refused where the closing brace is
  // due.
  EXPECT_EQ(first_source("SELECT * FROM {t}").get<Kind::Parameter>().style, PlaceholderStyle::Brace);
  expect_errors({
      {"SELECT * FROM ${}", std::nullopt, "Parse error at line 1, column 18: Expected identifier after ${"},
      {"SELECT * FROM ${a:}", std::nullopt, "Parse error at line 1, column 20: Expected identifier after : in ${...}"},
      {"SELECT * FROM {}", std::nullopt, "Parse error at line 1, column 17: Expected identifier after {"},
      {"SELECT * FROM {t:String}", std::nullopt, "Parse error at line 1, column 18: Expected RBrace, got Colon (':') near [FROM {t:String}]"},
      {"SELECT * FROM @s (FORMAT => f)", std::nullopt, "Parse error at line 1, column 25: Expected RParen, got Format ('FORMAT') near [FROM @s (FORMAT => f)]"},
  });
}

TEST(TableSources, PrefixAlias) {
  // The alias comes first and a colon separates it from the source. Comments on both sides of the
  // colon are collected, in written order, on the table that follows.
  const auto t = source_as<Kind::Table>("SELECT * FROM f /* a */ : /* b */ tbl", D::DuckDB);
  EXPECT_EQ(t.alias->name, "f");
  // The prefix form counts as an explicit alias although no AS was written.
  EXPECT_TRUE(t.alias_explicit_as);
  EXPECT_EQ(t.trailing_comments, (std::vector<std::string>{"/* a */", "/* b */"}));
  EXPECT_EQ(first_source("SELECT * FROM s: (SELECT 1)", D::DuckDB).get<Kind::Subquery>().alias->name, "s");
  // Table and Subquery have an alias field of their own, but a function call does not take one
  // here and is wrapped in an Alias node instead.
  EXPECT_TRUE(first_source("SELECT * FROM g: f(3)", D::DuckDB).is(Kind::Alias));
}

// ------------------------------------------------------------------ aliases

TEST(TableSources, AliasWords) {
  struct Case {
    const char* sql;
    std::optional<DialectType> dialect;
    const char* alias;  // null: none
  };
  // The same word may be an alias or the start of a clause, decided by what follows and by the
  // dialect. In Spark "t limit" gives the alias limit, while "t LIMIT 10" gives none. "array JOIN"
  // with no dialect is an alias and a join, but in ClickHouse ARRAY JOIN is one join prefix.
  const std::vector<Case> cases = {
      {"SELECT * FROM t \"x\"", std::nullopt, "x"},
      {"SELECT * FROM t format", std::nullopt, "format"},
      {"SELECT * FROM t limit", D::Spark, "limit"},
      {"SELECT * FROM t LIMIT 10", D::Spark, nullptr},
      {"SELECT * FROM t array JOIN u ON x", std::nullopt, "array"},
      {"SELECT * FROM t ARRAY JOIN arr", D::ClickHouse, nullptr},
      {"SELECT * FROM t POSITIONAL JOIN u", D::DuckDB, nullptr},
      {"SELECT * FROM t LOCK IN SHARE MODE", D::MySQL, nullptr},
      {"SELECT * FROM t OPTION (MAXDOP 1)", D::TSQL, nullptr},
      {"SELECT * FROM t WINDOW w AS ()", std::nullopt, nullptr},
      {"SELECT * FROM t first", D::ClickHouse, "first"},
      {"SELECT * FROM t partition", std::nullopt, "partition"},
  };
  for (const auto& c : cases) {
    // The select is kept in a local because t below is a reference into it; taking the reference
    // from a temporary would leave it dangling.
    Select s = select_of(c.sql, c.dialect);
    ASSERT_TRUE(s.from) << c.sql;
    const auto& t = s.from->expressions[0].get<Kind::Table>();
    if (!c.alias) {
      EXPECT_FALSE(t.alias) << c.sql;
    } else {
      // This has to be an ASSERT, since the next line dereferences the alias.
      ASSERT_TRUE(t.alias) << c.sql;
      EXPECT_EQ(t.alias->name, c.alias) << c.sql;
    }
  }
  // A keyword alias counts as written with AS.
  EXPECT_TRUE(first_source("SELECT * FROM t format").get<Kind::Table>().alias_explicit_as);
  EXPECT_FALSE(first_source("SELECT * FROM t x").get<Kind::Table>().alias_explicit_as);
}

TEST(TableSources, AliasesOfOtherSources) {
  const auto sq = source_as<Kind::Subquery>("SELECT * FROM (SELECT 1) AS s (a)");
  EXPECT_EQ(sq.alias->name, "s");
  EXPECT_EQ(sq.column_aliases.size(), 1u);
  const auto cols_only = source_as<Kind::Alias>("SELECT * FROM f(x) AS (a, b)");
  // A column list right after AS gives an alias with an empty name, not a missing alias, so a
  // writer has to test the name for emptiness before printing it.
  EXPECT_EQ(cols_only.alias.name, "");
  EXPECT_EQ(cols_only.column_aliases.size(), 2u);
  // After AS an empty column list is accepted and leaves no columns. Without AS the same empty
  // list is an error, which the first row of the error table below checks.
  EXPECT_TRUE(first_source("SELECT * FROM t AS x ()").get<Kind::Table>().column_aliases.empty());
  // A typed column list pairs the source with a TableAlias of ColumnDefs, whatever the source.
  const auto typed = source_as<Kind::Tuple>("SELECT * FROM t AS x (a INT, b VARCHAR(3))");
  // The source turns into a Tuple of two: the table first, its TableAlias second. Code that
  // expects a Table in the FROM list has to look inside for this form.
  ASSERT_EQ(typed.expressions.size(), 2u);
  EXPECT_TRUE(typed.expressions[0].is(Kind::Table));
  const auto& ta = typed.expressions[1].get<Kind::TableAlias>();
  EXPECT_EQ(ta.columns.size(), 2u);
  EXPECT_EQ(ta.columns[1].get<Kind::ColumnDef>().name.name, "b");
  // A pivot keeps its alias and drops a column list.
  EXPECT_EQ(first_source("SELECT * FROM t PIVOT (x FOR y IN (1)) AS p (a)").get<Kind::Pivot>().alias->name, "p");
  const auto m = source_as<Kind::MatchRecognize>("SELECT * FROM t MATCH_RECOGNIZE (PATTERN (a)) AS m");
  EXPECT_TRUE(m.alias_explicit_as);
  const auto gs = source_as<Kind::Alias>("SELECT * FROM generate_series(1, 3) AS g", D::ClickHouse);
  EXPECT_EQ(gs.column_aliases.size(), 1u);
  // The statement names no column, yet one called after the function is added. It is specific to
  // this call's result, so the alias g alone is not enough to describe the source.
  EXPECT_EQ(gs.column_aliases[0].name, "generate_series");
  // Once the first column has a type the next one needs a type as well: for "(a INT, b)" the
  // parenthesis after b, in column 34, stands where the type was expected.
  expect_errors({
      {"SELECT * FROM t x ()", std::nullopt, "Parse error at line 1, column 21: Expected identifier, got RParen"},
      {"SELECT * FROM f(x) AS t (a INT, b)", std::nullopt, "Parse error at line 1, column 35: Expected identifier, got RParen"},
  });
}

// ------------------------------------------------------------------ hints

// The hints of a table as "WORD[ FOR target](names)" or "WITH(items)", in written order.
std::string hints_of(std::string_view sql, std::optional<DialectType> d = std::nullopt) {
  // The parsed source is held in a local because the loop walks references into it.
  const Expression t = first_source(sql, d);
  std::string out;
  for (const Expression& h : t.get<Kind::Table>().hints) {
    if (!out.empty()) out += " ";
    if (const auto* w = h.get_if<Kind::WithTableHint>()) {
      // Just the number of items is printed for a WITH list, so a wrong item would go unnoticed
      // here as long as the count is right.
      out += "WITH(" + std::to_string(w->expressions.size()) + ")";
      continue;
    }
    // NOT INDEXED is stored as a bare Identifier with both words in its name, so it is printed
    // without parentheses.
    if (const auto* id = h.get_if<Kind::Identifier>()) {
      out += id->name;
      continue;
    }
    // Whatever is neither of the two kinds above must be an index hint; a new kind of hint needs
    // its own branch before this line.
    const auto& ih = h.get<Kind::IndexTableHint>();
    out += ih.this_.get<Kind::Identifier>().name;
    // The target is unset when no FOR was written, and nothing is printed for it then.
    if (ih.target) out += " FOR " + ih.target->get<Kind::Identifier>().name;
    out += "(";
    for (std::size_t i = 0; i < ih.expressions.size(); ++i)
      out += (i ? "," : "") + ih.expressions[i].get<Kind::Identifier>().name;
    out += ")";
  }
  return out;
}

TEST(TableSources, Hints) {
  struct Case {
    const char* sql;
    const char* hints;
  };
  // Hint words come out in upper case however they were typed, and INDEX and KEY are not told
  // apart in the result. A missing list gives the same empty parentheses as a written "()", and a
  // trailing comma adds no name, so "(b,)" is printed as "(b)".
  const Case cases[] = {
      {"SELECT * FROM t USE INDEX (i1, i2)", "USE(i1,i2)"},
      {"SELECT * FROM t force key for join (a)", "FORCE FOR JOIN(a)"},
      {"SELECT * FROM t IGNORE INDEX FOR ORDER BY (a)", "IGNORE FOR ORDER BY(a)"},
      {"SELECT * FROM t USE INDEX () IGNORE INDEX (b,) USE KEY", "USE() IGNORE(b) USE()"},
      {"SELECT * FROM t USE INDEX (PRIMARY, k)", "USE(PRIMARY,k)"},
      {"SELECT * FROM t WITH (NOLOCK, INDEX(a))", "WITH(2)"},
      // The words decide, not the dialect; the hints follow the alias as well.
      {"SELECT * FROM t AS x USE INDEX (a)", "USE(a)"},
      {"SELECT * FROM t NOT INDEXED", "NOT INDEXED"},
  };
  for (const Case& c : cases) EXPECT_EQ(hints_of(c.sql), c.hints) << c.sql;
  // FOR ORDER without BY keeps ORDER as the target and leaves the next token to the query.
  const Select s = select_of("SELECT * FROM t USE INDEX FOR ORDER (a) WHERE b");
  // The WHERE clause shows that reading went on normally after the hint and that its name list was
  // closed.
  EXPECT_TRUE(s.where_clause);
  expect_errors({
      // WITH ( is taken as the start of hints; a list that does not start with one fails after it.
      {"SELECT * FROM t WITH (1)", std::nullopt, "Parse error at line 1, column 24: Invalid expression / Unexpected token"},
      {"SELECT * FROM t USE INDEX (a b)", D::MySQL,
       "Parse error at line 1, column 32: Invalid expression / Unexpected token"},
      {"SELECT * FROM t USE INDEX FOR", D::MySQL,
       "Parse error at line 1, column 30: Expected JOIN, ORDER BY or GROUP BY after FOR in an index hint"},
  });
}

// ------------------------------------------------------------------ samples

TEST(TableSources, Samples) {
  // The three flags share one declaration, so their order in each row matters: method before size,
  // unit after size, percent.
  struct Case {
    const char* sql;
    std::optional<DialectType> dialect;
    SampleMethod method;
    bool method_before_size, unit_after_size, is_percent;
  };
  // A method written before the size wins over the unit: "BERNOULLI (10 PERCENT)" stays Bernoulli
  // with is_percent set, while "(10 %)" alone gives Percent and "(50 ROWS)" gives Row. BUCKET is
  // the exception, replacing SYSTEM and leaving method_before_size false. Teradata's bare 0.25 has
  // the method Percent but not the is_percent flag.
  const std::vector<Case> cases = {
      {"SELECT * FROM t TABLESAMPLE (10)", std::nullopt, SampleMethod::Bernoulli, false, false, false},
      {"SELECT * FROM t TABLESAMPLE BERNOULLI (10 PERCENT)", std::nullopt, SampleMethod::Bernoulli, true, true, true},
      {"SELECT * FROM t TABLESAMPLE (10 %)", std::nullopt, SampleMethod::Percent, false, true, true},
      {"SELECT * FROM t TABLESAMPLE (50 ROWS)", std::nullopt, SampleMethod::Row, false, true, false},
      {"SELECT * FROM t TABLESAMPLE RESERVOIR (100 ROWS) SEED (7)", std::nullopt, SampleMethod::Reservoir, true, true, false},
      {"SELECT * FROM t TABLESAMPLE SYSTEM (BUCKET 1 OUT OF 4)", std::nullopt, SampleMethod::Bucket, false, false, false},
      {"SELECT * FROM t SAMPLE (0.1)", D::ClickHouse, SampleMethod::Bernoulli, false, false, false},
      {"SELECT * FROM t SAMPLE 0.25", D::Teradata, SampleMethod::Percent, false, false, false},
  };
  for (const auto& c : cases) {
    const auto t = source_as<Kind::Table>(c.sql, c.dialect);
    ASSERT_TRUE(t.table_sample) << c.sql;
    EXPECT_EQ(t.table_sample->method, c.method) << c.sql;
    EXPECT_EQ(t.table_sample->method_before_size, c.method_before_size) << c.sql;
    EXPECT_EQ(t.table_sample->unit_after_size, c.unit_after_size) << c.sql;
    EXPECT_EQ(t.table_sample->is_percent, c.is_percent) << c.sql;
  }
  const auto bucket_table = source_as<Kind::Table>("SELECT * FROM t TABLESAMPLE (BUCKET 3 16)");
  // The sample is a reference into bucket_table, which is why the table is named first rather than
  // taken from a temporary.
  const Sample& bucket = *bucket_table.table_sample;
  EXPECT_TRUE(bucket.explicit_method);
  // OUT OF may be left out between the two bucket numbers. The size holds the first of them, 3,
  // and not the 16.
  EXPECT_EQ(debug(bucket.size), "Literal(Number(\"3\"))");
  const auto ratio_table = source_as<Kind::Table>("SELECT * FROM t SAMPLE 1 / 10 OFFSET 1 / 2", D::ClickHouse);
  const Sample& ratio = *ratio_table.table_sample;
  // In ClickHouse the size may be a ratio without parentheses and is kept as a division, not
  // computed. OFFSET here belongs to the sample and not to the query.
  EXPECT_TRUE(ratio.size.is(Kind::Div) && ratio.offset);
  EXPECT_TRUE(first_source("SELECT * FROM t SAMPLE 1, 2, 3", D::Teradata).get<Kind::Table>().table_sample->size.is(Kind::Tuple));
  // A derived table has the sample wrapped around it as a TableSample node, where a plain table
  // keeps it in its own table_sample field.
  EXPECT_TRUE(first_source("SELECT * FROM (SELECT 1) TABLESAMPLE (5)").is(Kind::TableSample));
  // Outside the dialects that allow a bare size, the parentheses are required after SAMPLE and
  // after a method name. The last row shows that a bucket sample ends at its parenthesis:
  // REPEATABLE is left over and refused.
  expect_errors({
      {"SELECT * FROM t TABLESAMPLE SYSTEM 10", std::nullopt,
       "Parse error at line 1, column 38: Expected LParen, got Number ('10') near [t TABLESAMPLE SYSTEM 10]"},
      {"SELECT * FROM t SAMPLE 10", std::nullopt, "Parse error at line 1, column 26: Expected LParen, got Number ('10') near [FROM t SAMPLE 10]"},
      {"SELECT * FROM t TABLESAMPLE (10 20)", std::nullopt,
       "Parse error at line 1, column 35: Expected RParen, got Number ('20') near [TABLESAMPLE (10 20)]"},
      {"SELECT * FROM t TABLESAMPLE (BUCKET 1 OUT OF 4) REPEATABLE (1)", std::nullopt,
       "Parse error at line 1, column 59: Invalid expression / Unexpected token"},
  });
}

// ------------------------------------------------------------------ time travel

TEST(TableSources, TimeTravel) {
  struct Case {
    const char* sql;
    std::optional<DialectType> dialect;
    const char* system_time;
  };
  // The clause is stored as text rebuilt from tokens, not copied: runs of blanks and line breaks
  // shrink to one blank, and SYSTEM TIME becomes SYSTEM_TIME. Nested parentheses are followed to
  // their end, so the comma in f(b, c) does not cut it short, while WHERE, JOIN and AS x stay
  // outside.
  const std::vector<Case> cases = {
      {"SELECT * FROM t FOR SYSTEM_TIME AS OF '2020-01-01' AS x", std::nullopt, "FOR SYSTEM_TIME AS OF '2020-01-01'"},
      {"SELECT * FROM t FOR SYSTEM_TIME BETWEEN a AND f(b, c) WHERE d", std::nullopt, "FOR SYSTEM_TIME BETWEEN a AND f(b, c)"},
      {"SELECT * FROM t FOR SYSTEM_TIME FROM a TO b JOIN u ON c", std::nullopt, "FOR SYSTEM_TIME FROM a TO b"},
      {"SELECT * FROM t FOR SYSTEM_TIME CONTAINED IN (f(1), g(2))", std::nullopt, "FOR SYSTEM_TIME CONTAINED IN (f(1), g(2))"},
      {"SELECT * FROM t FOR SYSTEM TIME ALL", std::nullopt, "FOR SYSTEM_TIME ALL"},
      {"SELECT * FROM t FOR SYSTEM_TIME", std::nullopt, "FOR SYSTEM_TIME"},
      {"SELECT * FROM t FOR SYSTEM_TIME AS", std::nullopt, "FOR SYSTEM_TIME AS"},
      {"SELECT * FROM t FOR SYSTEM_TIME WHERE a", std::nullopt, "FOR SYSTEM_TIME"},
      // After the alias as before it, spaced alike: the writer puts it before the alias.
      {"SELECT * FROM t AS a FOR SYSTEM_TIME AS OF x  -\n  1 WHERE b", std::nullopt, "FOR SYSTEM_TIME AS OF x - 1"},
      {"SELECT * FROM t FOR SYSTEM_TIME AS OF x", D::BigQuery, "FOR SYSTEM_TIME AS OF x"},
  };
  for (const auto& c : cases) {
    // The select must outlive t, which refers to a table inside it.
    Select s = select_of(c.sql, c.dialect);
    const auto& t = s.from->expressions[0].get<Kind::Table>();
    EXPECT_EQ(t.system_time, std::optional<std::string>(c.system_time)) << c.sql;
  }
  // Without a form the clause ends at the table's end: a word there would be written as its alias
  // after AS, which the next read takes into the clause.
  expect_errors({
      {"SELECT * FROM t FOR SYSTEM_TIME FRO", std::nullopt, "Parse error at line 1, column 36: Expected As, got Var ('FRO') near [t FOR SYSTEM_TIME FRO]"},
      {"SELECT * FROM t FOR SYSTEM_TIME AS x", std::nullopt, "Parse error at line 1, column 37: Unexpected token: As"},
  });
  // The join after FROM ... TO stays a join.
  EXPECT_EQ(select_of("SELECT * FROM t FOR SYSTEM_TIME FROM a TO b JOIN u ON c").joins.size(), 1u);
  // After the alias only AS OF is kept; the other forms are read and dropped.
  EXPECT_EQ(error_of("SELECT * FROM t AS a FOR SYSTEM_TIME ALL"),
            "Parse error at line 1, column 41: Invalid expression / Unexpected token");
  // After a derived table the clause is accepted but leaves nothing behind: the source is a bare
  // Subquery with no wrapper around it.
  EXPECT_TRUE(first_source("SELECT * FROM (SELECT 1) FOR SYSTEM_TIME ALL").is(Kind::Subquery));

  const auto v = source_as<Kind::Table>("SELECT * FROM t for timestamp as of x");
  ASSERT_TRUE(v.version);
  // The word is stored in upper case although the statement has it in lower case, so the
  // comparison is against TIMESTAMP.
  EXPECT_EQ(debug(v.version->this_), "Identifier(Identifier { name: \"TIMESTAMP\", quoted: false, trailing_comments: [], span: None })");
  EXPECT_EQ(v.version->kind, "AS OF");
  // The leading FOR is optional before VERSION AS OF. In the next case the words AS OF are
  // missing, and the statement is still read but sets no version.
  EXPECT_TRUE(first_source("SELECT * FROM t VERSION AS OF 3").get<Kind::Table>().version);
  EXPECT_FALSE(first_source("SELECT * FROM t FOR TIMESTAMP x").get<Kind::Table>().version);
}

TEST(TableSources, ChangesAndPointsInTime) {
  const auto t = source_as<Kind::Table>("SELECT * FROM t at(offset => -60)");
  ASSERT_TRUE(t.when);
  // The option name goes to kind in upper case and the leading word, AT here, goes to this_, so
  // the two must not be mixed up when the clause is written out.
  EXPECT_EQ(t.when->kind, "OFFSET");
  EXPECT_EQ(debug(t.when->this_), "Identifier(Identifier { name: \"AT\", quoted: false, trailing_comments: [], span: None })");
  EXPECT_TRUE(first_source("SELECT * FROM t AT (TIMESTAMP => x").get<Kind::Table>().when);  // ")" may be missing
  const auto c = source_as<Kind::Table>("SELECT * FROM t CHANGES (INFORMATION => APPEND_ONLY) END (TIMESTAMP => y)");
  ASSERT_TRUE(c.changes);
  EXPECT_EQ(debug(*c.changes->information), "Var(Var { this: \"APPEND_ONLY\" })");
  EXPECT_TRUE(c.changes->at_before);  // the first clause, whatever its word
  // END is the first clause after CHANGES in this statement, so it fills at_before and leaves
  // nothing for the end field.
  EXPECT_FALSE(c.changes->end);
  // An empty INFORMATION value leaves that field unset instead of failing, and the AT clause after
  // it is still read.
  EXPECT_FALSE(first_source("SELECT * FROM t CHANGES (INFORMATION => ) AT (OFFSET => -1)").get<Kind::Table>().changes->information);
  // AT after an alias names an index; right after the table a word AT is its alias.
  EXPECT_TRUE(first_source("SELECT * FROM t x AT y").is(Kind::AtIndex));
  // In the first row AT has become the alias, so x in column 20 is left over and reported as
  // column 21.
  expect_errors({
      {"SELECT * FROM t AT x", std::nullopt, "Parse error at line 1, column 21: Invalid expression / Unexpected token"},
      {"SELECT * FROM t AT (FOO => 1)", std::nullopt,
       "Parse error at line 1, column 27: Expected RParen, got FArrow ('=>') near [AT (FOO => 1)]"},
      {"SELECT * FROM t AT (TIMESTAMP => 1 +)", std::nullopt, "Parse error at line 1, column 38: Unexpected token: RParen"},
  });
}

// ------------------------------------------------------------------ PIVOT and UNPIVOT

TEST(TableSources, PivotForms) {
  // An aggregate takes its alias with or without AS, and a comma may stand before the first FOR.
  // Each FOR ... IN part becomes one entry in fields, so this statement gives two aggregates and
  // two fields.
  const auto p = source_as<Kind::Pivot>("SELECT * FROM t PIVOT (x total, y AS z, FOR c IN (1, 2) FOR d IN q)");
  ASSERT_EQ(p.expressions.size(), 2u);
  EXPECT_EQ(p.expressions[0].get<Kind::Alias>().alias.name, "total");
  ASSERT_EQ(p.fields.size(), 2u);
  EXPECT_EQ(p.fields[0].get<Kind::In>().expressions.size(), 2u);
  // Without parentheses q is not a list of values but a single source of them, and is_field marks
  // that difference.
  EXPECT_TRUE(p.fields[1].get<Kind::In>().is_field);
  const auto any = source_as<Kind::Pivot>("SELECT * FROM t PIVOT (x FOR y IN (ANY))");
  // ANY on its own is a PivotAny with nothing in this_, so that field has to be tested before use.
  EXPECT_FALSE(any.fields[0].get<Kind::In>().expressions[0].get<Kind::PivotAny>().this_);
  const auto q = source_as<Kind::Pivot>("SELECT * FROM t PIVOT (x FOR y IN (SELECT 1 UNION SELECT 2))");
  EXPECT_TRUE(q.fields[0].get<Kind::In>().expressions[0].is(Kind::Union));
  // A PIVOT after the joins goes to the last join, with no source of its own.
  Select s = select_of("SELECT * FROM a JOIN b ON x JOIN c ON y PIVOT (v FOR w IN (1)) UNPIVOT (m FOR n IN (o))");
  // Both suffixes are kept on the second join, PIVOT before UNPIVOT. The index into pivots below
  // depends on this size check.
  ASSERT_EQ(s.joins[1].pivots.size(), 2u);
  EXPECT_TRUE(s.joins[1].pivots[0].get<Kind::Pivot>().this_.is(Kind::Null));
  EXPECT_TRUE(s.joins[0].pivots.empty());
  // A MATCH_RECOGNIZE after a PIVOT is not read.
  EXPECT_EQ(error_of("SELECT * FROM t PIVOT (x FOR y IN (1)) MATCH_RECOGNIZE (PATTERN (a))"),
            "Parse error at line 1, column 55: Invalid expression / Unexpected token");

  const auto u = source_as<Kind::Unpivot>("SELECT * FROM t UNPIVOT ((a, b) FOR n IN ((c, d) AS e, (f), g))");
  EXPECT_TRUE(u.value_column_parenthesized);
  // The first name in the parentheses is the main value column, so for (a, b) just b is counted as
  // extra.
  EXPECT_EQ(u.extra_value_columns.size(), 1u);
  ASSERT_EQ(u.columns.size(), 3u);
  // Two names in parentheses with an alias give a PivotAlias around a Tuple, which is how several
  // columns share one label.
  EXPECT_TRUE(u.columns[0].get<Kind::PivotAlias>().this_.is(Kind::Tuple));
  EXPECT_TRUE(u.columns[1].is(Kind::Paren));  // one name in parentheses is an expression
  // The first row shows that an aggregate is not a full expression: reading stops after x and FOR
  // is expected where the plus stands. An AS in either IN list must be followed by something, and
  // the two lists have messages of their own.
  expect_errors({
      {"SELECT * FROM t PIVOT (x + 1 FOR y IN (1))", std::nullopt,
       "Parse error at line 1, column 27: Expected For, got Plus ('+') near [PIVOT (x + 1 FOR y]"},
      {"SELECT * FROM t PIVOT (x FOR y IN ('a' AS))", std::nullopt,
       "Parse error at line 1, column 43: Expected expression after AS in PIVOT/UNPIVOT IN clause"},
      {"SELECT * FROM t UNPIVOT (v FOR n IN (a AS))", std::nullopt,
       "Parse error at line 1, column 43: Expected expression after AS in UNPIVOT IN clause"},
      {"SELECT * FROM t PIVOT (x FOR y IN (1) DEFAULT ON NULL 0)", std::nullopt,
       "Parse error at line 1, column 56: Expected RParen, got Number ('0') near [DEFAULT ON NULL 0)]"},
      {"SELECT * FROM t UNPIVOT (v n IN (a))", std::nullopt, "Parse error at line 1, column 29: Expected For, got Var ('n') near [UNPIVOT (v n IN (a]"},
  });
}

// ------------------------------------------------------------------ MATCH_RECOGNIZE

TEST(TableSources, MatchRecognize) {
  // The clauses stand in the order measures, rows, after, pattern, define. The last error row
  // shows that the order is enforced: once DEFINE has been read, PATTERN is refused and a closing
  // parenthesis is expected.
  const auto m = source_as<Kind::MatchRecognize>(
      "SELECT * FROM t MATCH_RECOGNIZE (MEASURES FINAL COUNT AS c, RUNNING x, y ALL ROWS PER MATCH OMIT EMPTY MATCHES "
      "AFTER MATCH SKIP TO FIRST b PATTERN (^ ( A | B ) {- C -} E{1,3}? $) DEFINE A AS x > 0, B AS x < 0)");
  // Three measures are required before the indexed checks below. The third has no FINAL or
  // RUNNING, which leaves its window_frame unset rather than set to a default.
  ASSERT_EQ(m.measures->size(), 3u);
  EXPECT_EQ((*m.measures)[0].window_frame, std::optional<MatchRecognizeSemantics>(MatchRecognizeSemantics::Final));
  EXPECT_EQ((*m.measures)[1].window_frame, std::optional<MatchRecognizeSemantics>(MatchRecognizeSemantics::Running));
  EXPECT_FALSE((*m.measures)[2].window_frame);
  EXPECT_EQ(m.rows, std::optional<MatchRecognizeRows>(MatchRecognizeRows::AllRowsPerMatchOmitEmptyMatches));
  ASSERT_TRUE(m.after);
  EXPECT_EQ(m.after->get_if<MatchRecognizeAfter::ToFirst>()->_0.name, "b");
  // The pattern is rebuilt from its tokens, so the spacing is the parser's and not the
  // statement's: blanks next to round brackets go, and those inside braces are added, turning
  // E{1,3}? into "E{ 1 , 3 }?".
  EXPECT_EQ(m.pattern, std::optional<std::string>("^(A | B){ - C - } E{ 1 , 3 }? $"));
  EXPECT_EQ(m.define->size(), 2u);
  // These rows break the fixed phrases one word at a time, so the message names the missing word
  // and the column belongs to the token found in its place. In the PATTERN row the one closing
  // parenthesis ends just the inner group, so the outer one is reported as unclosed.
  expect_errors({
      {"SELECT * FROM t MATCH_RECOGNIZE (ONE PER MATCH)", std::nullopt, "Parse error at line 1, column 41: Expected ROW after ONE"},
      {"SELECT * FROM t MATCH_RECOGNIZE (ONE ROW MATCH)", std::nullopt, "Parse error at line 1, column 47: Expected PER after ONE ROW"},
      {"SELECT * FROM t MATCH_RECOGNIZE (ONE ROW PER x)", std::nullopt, "Parse error at line 1, column 47: Expected MATCH after ONE ROW PER"},
      {"SELECT * FROM t MATCH_RECOGNIZE (ALL ROW)", std::nullopt, "Parse error at line 1, column 41: Expected ROWS after ALL"},
      {"SELECT * FROM t MATCH_RECOGNIZE (ALL ROWS MATCH)", std::nullopt, "Parse error at line 1, column 48: Expected PER after ALL ROWS"},
      {"SELECT * FROM t MATCH_RECOGNIZE (ALL ROWS PER x)", std::nullopt, "Parse error at line 1, column 48: Expected MATCH after ALL ROWS PER"},
      {"SELECT * FROM t MATCH_RECOGNIZE (ALL ROWS PER MATCH SHOW MATCHES)", std::nullopt,
       "Parse error at line 1, column 65: Expected EMPTY MATCHES after SHOW"},
      {"SELECT * FROM t MATCH_RECOGNIZE (ALL ROWS PER MATCH OMIT EMPTY)", std::nullopt,
       "Parse error at line 1, column 64: Expected EMPTY MATCHES after OMIT"},
      {"SELECT * FROM t MATCH_RECOGNIZE (ALL ROWS PER MATCH WITH TIES)", std::nullopt,
       "Parse error at line 1, column 62: Expected UNMATCHED ROWS after WITH"},
      {"SELECT * FROM t MATCH_RECOGNIZE (AFTER SKIP)", std::nullopt, "Parse error at line 1, column 44: Expected MATCH after AFTER"},
      {"SELECT * FROM t MATCH_RECOGNIZE (AFTER MATCH PAST)", std::nullopt, "Parse error at line 1, column 50: Expected SKIP after AFTER MATCH"},
      {"SELECT * FROM t MATCH_RECOGNIZE (AFTER MATCH SKIP PAST ROW)", std::nullopt,
       "Parse error at line 1, column 59: Expected LAST ROW after PAST"},
      {"SELECT * FROM t MATCH_RECOGNIZE (AFTER MATCH SKIP TO NEXT x)", std::nullopt, "Parse error at line 1, column 60: Expected ROW after NEXT"},
      {"SELECT * FROM t MATCH_RECOGNIZE (AFTER MATCH SKIP TO b)", std::nullopt,
       "Parse error at line 1, column 55: Expected NEXT ROW, FIRST x, or LAST x after TO"},
      {"SELECT * FROM t MATCH_RECOGNIZE (AFTER MATCH SKIP x)", std::nullopt,
       "Parse error at line 1, column 52: Expected PAST LAST ROW or TO ... after AFTER MATCH SKIP"},
      {"SELECT * FROM t MATCH_RECOGNIZE (PATTERN (A (B C)", std::nullopt, "Parse error at line 1, column 50: Unclosed parenthesis in PATTERN clause"},
      {"SELECT * FROM t MATCH_RECOGNIZE (DEFINE a AS x PATTERN (a))", std::nullopt,
       "Parse error at line 1, column 55: Expected RParen, got Pattern ('PATTERN') near [a AS x PATTERN (a)]"},
  });
}

// ------------------------------------------------------------------ joins with a strictness word

TEST(TableSources, StrictnessJoinPrefixes) {
  struct Case {
    const char* sql;
    JoinKind kind;
    const char* hint;  // null: none
    bool inner;
  };
  // The side word sets the kind and the other words are gathered in join_hint, whether they come
  // before it or after it: "LEFT ANY" and "ANY LEFT" both end as a Left join. SEMI without a side
  // is therefore an Inner join with the hint SEMI. OUTER leaves no trace.
  const std::vector<Case> cases = {
      {"SELECT * FROM t GLOBAL ANY LEFT JOIN u USING (k)", JoinKind::Left, "GLOBAL ANY", false},
      {"SELECT * FROM t LEFT ANY JOIN u USING (k)", JoinKind::Left, "ANY", false},
      {"SELECT * FROM t ALL INNER JOIN u USING (k)", JoinKind::Inner, "ALL", true},
      {"SELECT * FROM t SEMI JOIN u USING (k)", JoinKind::Inner, "SEMI", false},
      {"SELECT * FROM t GLOBAL JOIN u USING (k)", JoinKind::Inner, "GLOBAL", false},
      {"SELECT * FROM t LEFT OUTER JOIN u USING (k)", JoinKind::Left, nullptr, false},
      {"SELECT * FROM t PASTE JOIN u", JoinKind::Paste, nullptr, false},
      {"SELECT * FROM t LEFT ARRAY JOIN a", JoinKind::LeftArray, nullptr, false},
      {"SELECT * FROM t CROSS JOIN u", JoinKind::Cross, nullptr, false},
  };
  for (const auto& c : cases) {
    Select s = select_of(c.sql, D::ClickHouse);
    ASSERT_EQ(s.joins.size(), 1u) << c.sql;
    EXPECT_EQ(s.joins[0].kind, c.kind) << c.sql;
    // A null hint in the row stands for an unset optional; an empty string would not compare equal
    // to it.
    EXPECT_EQ(s.joins[0].join_hint, c.hint ? std::optional<std::string>(c.hint) : std::nullopt) << c.sql;
    // An Inner kind alone does not show whether INNER was written: a join with GLOBAL has the same
    // kind, and just this flag tells them apart.
    EXPECT_EQ(s.joins[0].use_inner_keyword, c.inner) << c.sql;
  }
  // ARRAY JOIN with nothing after it is still read as a join, with Null as its operand. With two
  // items, as in the next case, the operand is a Tuple and the alias on the first does not end the
  // list.
  EXPECT_TRUE(select_of("SELECT * FROM t ARRAY JOIN", D::ClickHouse).joins[0].this_.is(Kind::Null));
  EXPECT_TRUE(select_of("SELECT * FROM t ARRAY JOIN a AS x, b", D::ClickHouse).joins[0].this_.is(Kind::Tuple));
  // Elsewhere SEMI and ANTI are join kinds of their own.
  EXPECT_EQ(select_of("SELECT * FROM t SEMI JOIN u ON x", D::Spark).joins[0].kind, JoinKind::Semi);
}

}  // namespace
}  // namespace vernatic
