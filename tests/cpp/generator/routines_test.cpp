// CREATE FUNCTION and CREATE PROCEDURE: the head and parameters, RETURNS per dialect, the
// characteristic clauses in their fixed and recorded orders, and the body forms per dialect.
#include "ddl_util.hpp"

namespace vernatic::gentest {
namespace {

using B = FunctionBody;
using K = FunctionPropertyKind;

// Passing std::nullopt as the name leaves the parameter unnamed, and then just its type is
// written, like the bare TEXT in the parameter test.
FunctionParameter param(std::optional<std::string_view> name, DataType type) {
  FunctionParameter p;
  if (name) p.name = ident(*name);
  p.data_type = std::move(type);
  return p;
}

// Sets the name and parentheses before calling fill, so a test can override either one, and a fill
// that adds nothing yields CREATE FUNCTION f(). The callback runs once, before this function
// returns, so lambdas passed here may capture locals by reference.
Expression function_node(std::function<void(CreateFunction&)> fill) {
  CreateFunction f;
  f.name = table_ref("f");
  f.has_parens = true;
  fill(f);
  return node<Kind::CreateFunction>(std::move(f));
}

// Same scheme as function_node, but with the qualified name s.p, so procedure tests also cover a
// schema prefix.
Expression procedure_node(std::function<void(CreateProcedure&)> fill) {
  CreateProcedure p;
  p.name = qualified_ref("s", "p");
  p.has_parens = true;
  fill(p);
  return node<Kind::CreateProcedure>(std::move(p));
}

TEST(RoutineParameters, ModesNamesTypesAndDefaults) {
  std::vector<FunctionParameter> ps;
  ps.push_back(param("a", DataType(DataType::Int{})));
  // The mode is set through back(), so it must directly follow the push_back of the parameter it
  // belongs to.
  ps.back().mode = ParameterMode::InOut;
  ps.push_back(param("b", DataType(DataType::Custom{""})));
  ps.back().mode = ParameterMode::Out;
  // A recorded mode_text wins over the mode enum and keeps its own case: out stays lower case in
  // the upper-case run, where the enum-only parameter a is written INOUT.
  ps.back().mode_text = "out";
  ps.push_back(param(std::nullopt, DataType(DataType::Text{})));
  ps.push_back(param("d", DataType(DataType::Int{})));
  ps.back().default_ = num("1");
  // Takes ps by reference and writes the same list on each call, so the three expectations differ
  // only by dialect and keyword case.
  auto text = [&ps](std::optional<D> d, bool upper) {
    return written(d, [&](Generator& g) { return g.generate_procedure_parameter(ps); }, false, upper);
  };
  EXPECT_EQ(text(D::PostgreSQL, true), "INOUT a INT, out b, TEXT, d INT DEFAULT 1");
  EXPECT_EQ(text(D::PostgreSQL, false), "inout a int, out b, text, d int DEFAULT 1");
  // T-SQL changes more than the type names: the default is introduced by = instead of DEFAULT, and
  // TEXT becomes VARCHAR(MAX).
  EXPECT_EQ(text(D::TSQL, true), "INOUT a INTEGER, out b, VARCHAR(MAX), d INTEGER = 1");
}

TEST(CreateFunctionStatement, HeadAndReturns) {
  struct Case {
    std::function<void(CreateFunction&)> fill;
    std::optional<D> dialect;
    bool pretty;
    const char* out;
  };
  const Case cases[] = {
      {[](CreateFunction& f) {
         // With both flags set, OR ALTER is written and OR REPLACE is dropped. The remaining words
         // keep a fixed order: TEMPORARY, TABLE FUNCTION, IF NOT EXISTS.
         f.or_alter = f.or_replace = f.temporary = f.is_table_function = f.if_not_exists = true;
       },
       std::nullopt, false, "CREATE OR ALTER TEMPORARY TABLE FUNCTION IF NOT EXISTS f()"},
      {[](CreateFunction& f) {
         // Without parentheses a function's parameter list is left out altogether, even though one
         // parameter is present. Procedures differ: they still write their parameters bare.
         f.has_parens = false;
         f.parameters.push_back(param("a", DataType(DataType::Int{})));
       },
       std::nullopt, false, "CREATE FUNCTION f"},
      {[](CreateFunction& f) { f.return_type = DataType(DataType::Custom{"Table"}); }, D::PostgreSQL, false,
       "CREATE FUNCTION f() RETURNS TABLE"},
      {[](CreateFunction& f) {
         f.return_type = DataType(DataType::Int{});
         // The table text takes precedence over return_type, so INT doesn't appear. DuckDB, in the
         // rows below, writes no RETURNS for a scalar type.
         f.returns_table_body = "TABLE (a INT)";
       },
       D::PostgreSQL, false, "CREATE FUNCTION f() RETURNS TABLE (a INT)"},
      {[](CreateFunction& f) { f.return_type = DataType(DataType::Int{}); }, D::DuckDB, false, "CREATE FUNCTION f()"},
      {[](CreateFunction& f) { f.returns_table_body = ""; }, D::DuckDB, false, "CREATE FUNCTION f()"},
      {[](CreateFunction& f) {
         // Pretty output breaks the list into one indented line per parameter and puts RETURNS on
         // its own line. An empty list stays as f(), as the pretty BigQuery row shows.
         f.parameters.push_back(param("@a", DataType(DataType::Int{})));
         f.return_type = DataType(DataType::Int{});
       },
       D::TSQL, true, "CREATE FUNCTION f(\n    @a INTEGER\n)\nRETURNS INTEGER"},
      {[](CreateFunction& f) {
         f.parameters.push_back(param("a", DataType(DataType::Int{})));
         f.return_type = DataType(DataType::Int{});
       },
       D::TSQL, false, "CREATE FUNCTION f(a INTEGER) RETURNS INTEGER"},
      {[](CreateFunction& f) {
         f.return_type = DataType(DataType::Int{});
         f.language = "js";
       },
       D::BigQuery, true, "CREATE FUNCTION f()\nRETURNS INT64\nLANGUAGE js"},
      {[](CreateFunction& f) {
         f.return_type = DataType(DataType::Int{});
         f.language = "sql";
         f.sql_data_access = SqlDataAccess::ReadsSqlData;
         // This flag puts the characteristics ahead of RETURNS and LANGUAGE ahead of the others.
         // It outranks property_order, which names SqlDataAccess first, and LANGUAGE is still
         // written just once.
         f.language_first = true;
         f.property_order = {K::SqlDataAccess, K::Language};
       },
       D::MySQL, false, "CREATE FUNCTION f() LANGUAGE sql READS SQL DATA RETURNS INT"},
  };
  for (const Case& c : cases) EXPECT_EQ(gen(function_node(c.fill), c.dialect, c.pretty), c.out);
}

// Shared fill with one value for each clause whose order is tested. It leaves property_order
// empty, so it can be passed as is for the fixed order, or called from another fill that then
// records an order.
void characteristics(CreateFunction& f) {
  f.language = "SQL";
  f.handler = "h";
  f.handler_uses_eq = true;
  f.runtime_version = "3.8";
  f.packages = std::vector<std::string>{"a", "b"};
  f.body = B(B::StringLiteral{"x"});
}

TEST(CreateFunctionStatement, FixedAndRecordedOrders) {
  // An empty property_order selects the fixed order, with HANDLER before RUNTIME_VERSION. The next
  // case records Handler after Packages, and the clause moves there with its text unchanged.
  EXPECT_EQ(gen(function_node(characteristics), D::Snowflake),
            "CREATE FUNCTION f() LANGUAGE SQL HANDLER = 'h' RUNTIME_VERSION='3.8' PACKAGES=('a', 'b') AS 'x'");
  EXPECT_EQ(gen(function_node([](CreateFunction& f) {
              characteristics(f);
              f.property_order = {K::Language, K::RuntimeVersion, K::Packages, K::Handler, K::As};
            }),
                D::Snowflake),
            "CREATE FUNCTION f() LANGUAGE SQL RUNTIME_VERSION='3.8' PACKAGES=('a', 'b') HANDLER = 'h' AS 'x'");
  auto determinism = [](std::vector<K> order) {
    return function_node([order](CreateFunction& f) {
      f.language = "sql";
      // False is a real setting, distinct from leaving the field unset: it is written as NOT
      // DETERMINISTIC for BigQuery and MySQL, and as VOLATILE for PostgreSQL. The dialect also
      // decides the place, before LANGUAGE in BigQuery and after NO SQL in PostgreSQL.
      f.deterministic = false;
      f.sql_data_access = SqlDataAccess::NoSql;
      f.returns_null_on_null_input = true;
      // Strict and returns_null_on_null_input are both set, but a single STRICT is expected.
      f.strict = true;
      f.security = SqlSecurityKind::Definer;
      f.property_order = order;
    });
  };
  EXPECT_EQ(gen(determinism({}), D::BigQuery), "CREATE FUNCTION f() NOT DETERMINISTIC LANGUAGE sql NO SQL STRICT SECURITY DEFINER");
  EXPECT_EQ(gen(determinism({}), D::PostgreSQL), "CREATE FUNCTION f() LANGUAGE sql NO SQL VOLATILE STRICT SECURITY DEFINER");
  // A recorded order also selects: language, data access and STRICT are set but not listed, so
  // they aren't written. MySQL spells the security clause with a leading SQL.
  EXPECT_EQ(gen(determinism({K::Security, K::Determinism}), D::MySQL), "CREATE FUNCTION f() SQL SECURITY DEFINER NOT DETERMINISTIC");
}

TEST(CreateFunctionStatement, OptionsEnvironmentAndUsing) {
  // Fills every clause and varies only the recorded order, so each expectation shows what the
  // order moves, what it omits and what is appended regardless.
  auto with_options = [](std::vector<K> order) {
    return function_node([order](CreateFunction& f) {
      f.options = nodes(eq(id_node("description"), str("d")));
      // The same kind of equality node is written with spaces here, a = 1, but without them in
      // OPTIONS, description='d'. A bare name such as b is allowed as an entry.
      f.environment = nodes(eq(id_node("a"), num("1")), id_node("b"));
      f.body = B(B::Expression{num("1")});
      f.using_resources = {{"JAR", "s3://x.jar"}, {"FILE", "f'1"}};
      f.set_options.push_back({"search_path", FunctionSetValue(FunctionSetValue::Value{"public", true})});
      f.set_options.push_back({"work_mem", FunctionSetValue(FunctionSetValue::FromCurrent{})});
      f.property_order = order;
    });
  };
  // BigQuery puts OPTIONS before the body although the order lists As first; Spark, next, follows
  // the recorded order. In both, ENVIRONMENT isn't listed but still comes last, while SET and
  // USING are omitted.
  EXPECT_EQ(gen(with_options({K::As, K::Options}), D::BigQuery),
            "CREATE FUNCTION f() OPTIONS (description='d') AS 1 ENVIRONMENT (a = 1, b)");
  EXPECT_EQ(gen(with_options({K::As, K::Options}), D::Spark),
            "CREATE FUNCTION f() AS 1 OPTIONS (description='d') ENVIRONMENT (a = 1, b)");
  // Unlisted OPTIONS and ENVIRONMENT are appended after the listed clauses, but the unlisted body
  // isn't. The quote in f'1 is doubled inside the resource literal.
  EXPECT_EQ(gen(with_options({K::Set, K::Using}), D::PostgreSQL),
            "CREATE FUNCTION f() SET search_path TO public SET work_mem FROM CURRENT USING JAR 's3://x.jar' FILE "
            "'f''1' OPTIONS (description='d') ENVIRONMENT (a = 1, b)");
  // Lower-casing covers the clause keywords and the parameter style value, so GENERAL becomes
  // general, while TO stays in upper case.
  EXPECT_EQ(gen_with(function_node([](CreateFunction& f) {
                       f.set_options.push_back({"x", FunctionSetValue(FunctionSetValue::Value{"1", true})});
                       f.parameter_style = "GENERAL";
                       f.property_order = {K::Set, K::ParameterStyle};
                     }),
                     lower_case(std::nullopt)),
            "create function f() set x TO 1 parameter style general");
}

TEST(RoutineBodies, FunctionBodyPerDialect) {
  struct Case {
    std::function<FunctionBody()> body;
    std::optional<D> dialect;
    bool pretty;
    const char* tail;
  };
  // The body type and the dialect together pick the form. A Block becomes a dollar-quoted string,
  // BEGIN ... END or an escaped literal; Snowflake escapes the backslash as well as the quote.
  // RETURN takes AS only in T-SQL. Every statement in a list ends with a semicolon, and an empty
  // list leaves two spaces between BEGIN and END. Snowflake turns dollar quoting into a literal
  // and loses the tag. A RawBlock starts on a new line even when pretty is false.
  const Case cases[] = {
      {[] { return B(B::Block{"SELECT 1"}); }, D::PostgreSQL, false, " AS $$SELECT 1$$"},
      {[] { return B(B::Block{"SELECT 1"}); }, D::TSQL, false, " AS BEGIN SELECT 1 END"},
      {[] { return B(B::Block{"a'b\\c"}); }, D::Snowflake, false, " AS 'a\\'b\\\\c'"},
      {[] { return B(B::Block{"a'b\\c"}); }, D::MySQL, false, " AS 'a\\'b\\c'"},
      {[] { return B(B::Block{"x"}); }, D::BigQuery, true, " AS\n'x'"},
      {[] { return B(B::StringLiteral{"it's"}); }, D::PostgreSQL, false, " AS 'it''s'"},
      {[] { return B(B::External{"lib.f"}); }, std::nullopt, false, " EXTERNAL NAME 'lib.f'"},
      {[] { return B(B::Return{num("1")}); }, D::PostgreSQL, false, " RETURN 1"},
      {[] { return B(B::Return{num("1")}); }, D::Spark, false, " RETURN 1"},
      {[] { return B(B::Return{num("1")}); }, D::TSQL, true, " AS\nRETURN 1"},
      {[] { return B(B::Statements{nodes(select_col_from("a", "t"), select_col_from("b", "t"))}); }, std::nullopt, false,
       " AS BEGIN SELECT a FROM t; SELECT b FROM t; END"},
      {[] { return B(B::Statements{}); }, std::nullopt, false, " AS BEGIN  END"},
      {[] { return B(B::DollarQuoted{"x", "fn"}); }, D::DuckDB, false, " AS $fn$x$fn$"},
      {[] { return B(B::DollarQuoted{"x", std::nullopt}); }, D::Redshift, false, " AS $$x$$"},
      {[] { return B(B::DollarQuoted{"it's", "fn"}); }, D::Snowflake, false, " AS 'it\\'s'"},
      {[] { return B(B::RawBlock{"RAW"}); }, std::nullopt, false, " \nRAW"},
  };
  for (const Case& c : cases) {
    // The row stores a factory, so each body is built fresh and moved into the node without
    // copying from the const table.
    const Expression e = function_node([&c](CreateFunction& f) { f.body = c.body(); });
    EXPECT_EQ(gen(e, c.dialect, c.pretty), std::string("CREATE FUNCTION f()") + c.tail);
  }
  // For DuckDB a table result turns the RETURN query into AS TABLE SELECT, and RETURNS is written,
  // unlike with a scalar return type.
  EXPECT_EQ(gen(function_node([](CreateFunction& f) {
              f.returns_table_body = "TABLE (a INT)";
              f.body = B(B::Return{select_col_from("a", "t")});
            }),
                D::DuckDB),
            "CREATE FUNCTION f() RETURNS TABLE (a INT) AS TABLE SELECT a FROM t");
}

TEST(CreateProcedureStatement, ClausesAndBodies) {
  EXPECT_EQ(gen(procedure_node([](CreateProcedure& p) {
              p.or_alter = p.or_replace = p.use_proc_keyword = true;
              // Dropping the parentheses keeps the parameter here, giving s.p @a INTEGER = 1.
              p.has_parens = false;
              p.parameters.push_back(param("@a", DataType(DataType::Int{})));
              p.parameters.back().default_ = num("1");
              p.execute_as = "OWNER";
              p.with_options = {"ENCRYPTION", "RECOMPILE"};
              p.body = B(B::Statements{nodes(select_col_from("a", "t"))});
            }),
                D::TSQL),
            "CREATE OR ALTER PROC s.p @a INTEGER = 1 EXECUTE AS OWNER WITH ENCRYPTION, RECOMPILE AS BEGIN SELECT a "
            "FROM t; END");
  // Clause order is fixed, not taken from assignment: execute as comes before language though it
  // is set later. Lower-casing reaches the CALLER value but not the language name PLPGSQL or the
  // BEGIN and END of the body.
  EXPECT_EQ(gen_with(procedure_node([](CreateProcedure& p) {
                       p.if_not_exists = true;
                       p.return_type = DataType(DataType::Int{});
                       p.language = "PLPGSQL";
                       p.security = SqlSecurityKind::Invoker;
                       p.execute_as = "CALLER";
                       p.body = B(B::Statements{});
                     }),
                     lower_case(D::PostgreSQL)),
            "create procedure if not exists s.p() returns int execute as caller language PLPGSQL security invoker as "
            "BEGIN  END");
  // Pairs each dialect with the text after the head. The quote in x'y needs escaping only where
  // the block becomes a string literal, and having no dialect gives the same literal as Snowflake.
  const std::pair<std::optional<D>, const char*> blocks[] = {
      {D::PostgreSQL, " AS $$x'y$$"}, {D::TSQL, " AS BEGIN x'y END"}, {D::Snowflake, " AS 'x\\'y'"}, {std::nullopt, " AS 'x\\'y'"}};
  for (const auto& [d, tail] : blocks)
    EXPECT_EQ(gen(procedure_node([](CreateProcedure& p) { p.body = B(B::Block{"x'y"}); }), d),
              std::string("CREATE PROCEDURE s.p()") + tail);
  EXPECT_EQ(gen(procedure_node([](CreateProcedure& p) { p.body = B(B::Return{num("1")}); })),
            "CREATE PROCEDURE s.p() RETURN 1");
  EXPECT_EQ(gen(procedure_node([](CreateProcedure& p) { p.body = B(B::DollarQuoted{"x", "b"}); }), D::Databricks),
            "CREATE PROCEDURE s.p() AS $b$x$b$");
  // The raw body brings its own space and line break, so they follow the bare name directly when
  // there are no parentheses.
  EXPECT_EQ(gen(procedure_node([](CreateProcedure& p) {
              p.has_parens = false;
              p.body = B(B::RawBlock{"RAW"});
            })),
            "CREATE PROCEDURE s.p \nRAW");
}

}  // namespace
}  // namespace vernatic::gentest
