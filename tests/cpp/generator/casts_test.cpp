// Casts, TRY_CAST, SAFE_CAST, COLLATE and the conversion functions per dialect.
#include <functional>

#include "test_util.hpp"

namespace vernatic::gentest {
namespace {

using T = DataType;

// Builds a cast with the optional parts. An empty optional means that the clause is absent, and
// format has no default, so callers who want only a fallback or a comment must pass std::nullopt
// for it.
Expression cast_with(Expression e, DataType to, std::optional<Expression> format, std::optional<Expression> dflt = {},
                     std::vector<std::string> comments = {}) {
  Cast c;
  c.this_ = std::move(e);
  c.to = std::move(to);
  c.format = std::move(format);
  c.default_ = std::move(dflt);
  c.trailing_comments = std::move(comments);
  return Expression::make<Kind::Cast>(std::move(c));
}

// A struct of two fields, a and b, to match the two-element values it is cast from in the cases
// below.
DataType row_type() {
  std::vector<StructField> fields(2);
  fields[0].name = "a";
  fields[0].data_type = T(T::Int{});
  fields[1].name = "b";
  fields[1].data_type = T(T::VarChar{});
  return T(T::Struct{std::move(fields), false});
}

// For composite values the source form matters. BigQuery turns a cast array literal into a typed
// one, ARRAY<INT64>[1, 2]. In the DuckDB case the struct without field names becomes ROW, and the
// nested one does too, losing its name z. In the Trino case with one named field, the value stays
// a STRUCT and keeps 'a' AS x.
TEST(Casts, GeneralFormAndDialectForms) {
  // MySQL replaces target types in a cast: VARCHAR and TEXT become CHAR, and a timestamp becomes
  // DATETIME unless its second argument, the time zone flag, is true. Oracle turns a date or
  // timestamp with a format into TO_DATE or TO_TIMESTAMP and rewrites HH to HH12 in a literal
  // format, while a column used as format passes unchanged; for other types it keeps CAST and adds
  // the format after a comma.
  const struct {
    std::function<Expression()> make;
    std::optional<D> d;
    // Teradata leaves the type out when it is unknown or an empty custom name, so only FORMAT
    // follows AS. The trailing comment survives in the general form but not in SingleStore's
    // operator form.
    const char* out;
  } cases[] = {
      {[] { return cast(col("x"), T(T::Int{})); }, std::nullopt, "CAST(x AS INT)"},
      {[] { return cast(col("x"), T(T::Int{})); }, D::SingleStore, "x :> INT"},
      {[] {
         Cast c;
         c.this_ = col("x");
         c.to = T(T::Int{});
         // Records how the cast was spelled in the source. It has no effect on the output:
         // PostgreSQL still gets CAST(x AS INT).
         c.double_colon_syntax = true;
         return Expression::make<Kind::Cast>(std::move(c));
       },
       D::PostgreSQL, "CAST(x AS INT)"},
      {[] { return cast(array(nodes(num("1"), num("2"))), T(T::Array{Box<DataType>(T(T::Int{}))})); }, D::BigQuery,
       "ARRAY<INT64>[1, 2]"},
      {[] { return cast(array(nodes(num("1"), num("2"))), T(T::Array{Box<DataType>(T(T::BigInt{}))})); },
       D::PostgreSQL, "CAST(ARRAY[1, 2] AS BIGINT[])"},
      {[] { return cast(struct_of({}, nodes(num("1"), str("a"))), row_type()); }, D::Trino,
       "CAST(ROW(1, 'a') AS ROW(a INTEGER, b VARCHAR))"},
      {[] { return cast(struct_of({}, nodes(num("1"), struct_of({"z"}, nodes(num("2"))))), row_type()); }, D::DuckDB,
       "CAST(ROW(1, ROW(2)) AS STRUCT(a INT, b TEXT))"},
      {[] { return cast(struct_of({"", "x"}, nodes(num("1"), str("a"))), row_type()); }, D::Trino,
       "CAST(STRUCT(1, 'a' AS x) AS ROW(a INTEGER, b VARCHAR))"},
      {[] { return cast(col("x"), T(T::VarChar{10, true})); }, D::MySQL, "CAST(x AS CHAR(10))"},
      {[] { return cast(col("x"), T(T::Text{})); }, D::MySQL, "CAST(x AS CHAR)"},
      {[] { return cast(col("x"), T(T::Timestamp{})); }, D::MySQL, "CAST(x AS DATETIME)"},
      {[] { return cast(col("x"), T(T::Timestamp{6})); }, D::TiDB, "CAST(x AS DATETIME(6))"},
      {[] { return cast(col("x"), T(T::Timestamp{std::nullopt, true})); }, D::MySQL, "CAST(x AS TIMESTAMP)"},
      {[] { return cast(col("x"), T(T::Custom{"MediumText"})); }, D::MySQL, "CAST(x AS CHAR)"},
      {[] { return cast(col("x"), T(T::VarChar{10})); }, D::PostgreSQL, "CAST(x AS VARCHAR(10))"},
      {[] { return cast(col("x"), T(T::String{})); }, D::Snowflake, "CAST(x AS VARCHAR)"},
      {[] { return cast(col("x"), T(T::String{20})); }, D::Snowflake, "CAST(x AS VARCHAR(20))"},
      {[] { return cast_with(col("x"), T(T::Date{}), str("YYYY-MM-DD HH:MI")); }, D::Oracle,
       "TO_DATE(x, 'YYYY-MM-DD HH12:MI')"},
      {[] { return cast_with(col("x"), T(T::Timestamp{}), col("fmt")); }, D::Oracle, "TO_TIMESTAMP(x, fmt)"},
      {[] { return cast_with(col("x"), T(T::Decimal{}), str("999")); }, D::Oracle, "CAST(x AS NUMBER, '999')"},
      {[] { return cast_with(col("x"), T(T::Date{}), str("YYYY")); }, std::nullopt, "CAST(x AS DATE FORMAT 'YYYY')"},
      {[] { return cast_with(col("x"), T(T::Int{}), std::nullopt, num("0")); }, std::nullopt,
       "CAST(x AS INT DEFAULT 0 ON CONVERSION ERROR)"},
      {[] { return cast_with(col("x"), T(T::Date{}), str("YYYY"), num("0")); }, std::nullopt,
       "CAST(x AS DATE DEFAULT 0 ON CONVERSION ERROR FORMAT 'YYYY')"},
      // The fallback takes the plain CAST over Oracle's TO_DATE, which would drop it.
      {[] { return cast_with(col("x"), T(T::Date{}), str("YYYY"), num("0")); }, D::Oracle,
       "CAST(x AS DATE DEFAULT 0 ON CONVERSION ERROR, 'YYYY')"},
      {[] { return cast_with(col("x"), T(T::Unknown{}), str("YYYY")); }, D::Teradata, "CAST(x AS FORMAT 'YYYY')"},
      {[] { return cast_with(col("x"), T(T::Custom{""}), str("YYYY")); }, D::Teradata, "CAST(x AS FORMAT 'YYYY')"},
      {[] { return cast_with(col("x"), T(T::Int{}), std::nullopt, std::nullopt, {"c"}); }, std::nullopt,
       "CAST(x AS INT) /* c */"},
      {[] { return cast_with(col("x"), T(T::Int{}), std::nullopt, std::nullopt, {"c"}); }, D::SingleStore,
       "x :> INT"},
  };
  // The dialect is added to the failure message because several cases share the same expected
  // text.
  for (const auto& c : cases) EXPECT_EQ(gen(c.make(), c.d), c.out) << (c.d ? dialect_name(*c.d) : "no dialect");
  EXPECT_EQ(gen_with(cast(col("x"), T(T::Int{})), lower_keywords()), "cast(x as int)");
}

// A fallback value no form of the target carries is refused, whichever form the cast would take.
TEST(Casts, DefaultOnConversionErrorRefusedWhereNotRead) {
  // The value carries both a format and a fallback, the same input that the table above accepts
  // for Oracle and without a dialect. The listed targets include ones that write casts in other
  // ways, such as SingleStore's operator, so the refusal must come before a form is chosen.
  for (D d : {D::SingleStore, D::BigQuery, D::Teradata, D::PostgreSQL, D::MySQL})
    EXPECT_EQ(gen_error(cast_with(col("x"), T(T::Date{}), str("YYYY"), num("0")), d),
              "Unsupported: CAST ... DEFAULT ... ON CONVERSION ERROR is not supported in " + std::string(dialect_name(d)))
        << dialect_name(d);
}

TEST(Casts, TryCastAndSafeCast) {
  auto try_cast = [] { return cast<Kind::TryCast>(col("x"), T(T::Int{})); };
  // Returns the plain struct instead of a node, so that the same fields can be wrapped as a
  // TRY_CAST and as a SAFE_CAST.
  auto formatted = [] {
    Cast c;
    c.this_ = col("x");
    c.to = T(T::Date{});
    c.format = str("YYYY");
    // None of the expected texts below contains this comment: these two kinds do not write it,
    // although a plain CAST does.
    c.trailing_comments = {"lost"};
    return c;
  };
  // Targets without TRY_CAST fall back to CAST. ClickHouse makes up for it with a Nullable type,
  // but only without a format. Teradata and SingleStore drop the format, and Oracle keeps the
  // FORMAT clause here instead of switching to TO_DATE as it does for a plain cast.
  const struct {
    std::optional<D> d;
    const char* plain;
    const char* with_format;
  } cases[] = {
      {std::nullopt, "TRY_CAST(x AS INT)", "TRY_CAST(x AS DATE FORMAT 'YYYY')"},
      {D::Snowflake, "TRY_CAST(x AS INT)", "TRY_CAST(x AS DATE FORMAT 'YYYY')"},
      {D::PostgreSQL, "CAST(x AS INT)", "CAST(x AS DATE FORMAT 'YYYY')"},
      {D::Oracle, "CAST(x AS INT)", "CAST(x AS DATE FORMAT 'YYYY')"},
      {D::ClickHouse, "CAST(x AS Nullable(Int32))", "CAST(x AS DATE FORMAT 'YYYY')"},
      {D::Teradata, "TRYCAST(x AS INT)", "TRYCAST(x AS DATE)"},
      {D::SingleStore, "x !:> INT", "x !:> DATE"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gen(try_cast(), c.d), c.plain);
    EXPECT_EQ(gen(Expression::make<Kind::TryCast>(formatted()), c.d), c.with_format);
  }
  // TRY_CAST keeps the target type as the type writer spells it: no CAST target replacements.
  EXPECT_EQ(gen(cast<Kind::TryCast>(col("x"), T(T::Text{})), D::MySQL), "CAST(x AS TEXT)");
  EXPECT_EQ(gen(cast<Kind::SafeCast>(col("x"), T(T::Int{})), D::BigQuery), "SAFE_CAST(x AS INT64)");
  EXPECT_EQ(gen(Expression::make<Kind::SafeCast>(formatted()), D::BigQuery), "SAFE_CAST(x AS DATE FORMAT 'YYYY')");
}

TEST(Casts, Collation) {
  // The two flags choose how the name is written: bare when both are false, in single quotes for
  // quoted, in double quotes for double_quoted.
  auto collate = [](std::string name, bool quoted, bool double_quoted) {
    CollationExpr c;
    c.this_ = col("x");
    c.collation = std::move(name);
    c.quoted = quoted;
    c.double_quoted = double_quoted;
    return Expression::make<Kind::Collation>(std::move(c));
  };
  EXPECT_EQ(gen(collate("utf8_bin", false, false), D::MySQL), "x COLLATE utf8_bin");
  EXPECT_EQ(gen(collate("de_DE", true, false)), "x COLLATE 'de_DE'");
  EXPECT_EQ(gen(collate("C", false, true), D::PostgreSQL), "x COLLATE \"C\"");
  // A quote character inside the name is doubled when it is the one that encloses the name, so a'b
  // becomes 'a''b'. The next check does the same with double quotes.
  EXPECT_EQ(gen(collate("a'b", true, false)), "x COLLATE 'a''b'");
  EXPECT_EQ(gen(collate("a\"b", false, true)), "x COLLATE \"a\"\"b\"");
  // The collation name keeps its capital while the keyword is lowered, because changing its case
  // could name another collation.
  EXPECT_EQ(gen_with(collate("C", false, false), lower_keywords()), "x collate C");
}

TEST(Conversions, ConvertAndCastToStrType) {
  // The style is set only on request; left unset, the third argument disappears along with its
  // comma.
  auto convert = [](bool style) {
    ConvertFunc c;
    c.this_ = col("x");
    c.to = T(T::VarChar{10});
    if (style) c.style = num("120");
    return Expression::make<Kind::Convert>(std::move(c));
  };
  EXPECT_EQ(gen(convert(true), D::TSQL), "CONVERT(VARCHAR(10), x, 120)");
  EXPECT_EQ(gen(convert(false), D::TSQL), "CONVERT(VARCHAR(10), x)");
  // Redshift gets an ordinary CAST, which has no place for a style, so the 120 is dropped.
  EXPECT_EQ(gen(convert(true), D::Redshift), "CAST(x AS VARCHAR(10))");
  EXPECT_EQ(gen_with(convert(false), lower_keywords()), "convert(varchar(10), x)");

  // The target type is an expression here, a string literal, so it keeps its quotes and its
  // spelling and is not mapped to the dialect's own types. ClickHouse separates it with a comma,
  // DuckDB with AS.
  auto to_str = [](bool with_type) {
    CastToStrType c;
    c.this_ = col("x");
    if (with_type) c.to = str("UInt8");
    return Expression::make<Kind::CastToStrType>(std::move(c));
  };
  EXPECT_EQ(gen(to_str(true), D::ClickHouse), "CAST(x, 'UInt8')");
  EXPECT_EQ(gen(to_str(true), D::DuckDB), "CAST(x AS 'UInt8')");
  EXPECT_EQ(gen(to_str(false), D::DuckDB), "CAST(x AS )");
}

TEST(Conversions, ToDoubleToNumberToBoolean) {
  ToDouble d;
  d.this_ = col("x");
  // The format is raw text, not a literal node, so the writer adds the quotes itself and doubles
  // the one inside: 9'9 becomes '9''9'.
  d.format = "9'9";
  EXPECT_EQ(gen(Expression::make<Kind::ToDouble>(std::move(d))), "TO_DOUBLE(x, '9''9')");
  EXPECT_EQ(gen(Expression::make<Kind::ToDouble>(ToDouble{col("x"), std::nullopt, std::nullopt})), "TO_DOUBLE(x)");

  // A null format pointer or an empty precision leaves that argument unset. The safe marker is a
  // node of its own and, when set, gives the function name its TRY_ prefix.
  auto to_number = [](bool safe, const char* format, std::optional<const char*> precision) {
    ToNumber n;
    n.this_ = col("x");
    if (safe) n.safe = Expression::make<Kind::Boolean>(BooleanLiteral{true});
    if (format) n.format = num(format);
    if (precision) n.precision = num(*precision);
    return Expression::make<Kind::ToNumber>(std::move(n));
  };
  // Snowflake's defaults are precision 38 and scale 0, so a 38 with nothing or 0 after it adds
  // nothing and is left out. It stays when a 2 follows, since that argument needs the one before
  // it, and 39 stays because it is not the default. DuckDB gets no such shortening.
  EXPECT_EQ(gen(to_number(true, "38", std::nullopt), D::Snowflake), "TRY_TO_NUMBER(x)");
  EXPECT_EQ(gen(to_number(false, "38", "0"), D::Snowflake), "TO_NUMBER(x)");
  EXPECT_EQ(gen(to_number(false, "38", "2"), D::Snowflake), "TO_NUMBER(x, 38, 2)");
  EXPECT_EQ(gen(to_number(true, "38", std::nullopt), D::DuckDB), "TRY_TO_NUMBER(x, 38)");
  EXPECT_EQ(gen(to_number(false, "39", std::nullopt), D::Snowflake), "TO_NUMBER(x, 39)");
  // Sets all the optional arguments to fix their order in the call: format, NLS parameter,
  // precision, scale.
  ToNumber all;
  all.this_ = col("x");
  all.format = str("999");
  all.nlsparam = str("nls");
  all.precision = num("10");
  all.scale = num("2");
  EXPECT_EQ(gen(Expression::make<Kind::ToNumber>(std::move(all))), "TO_NUMBER(x, '999', 'nls', 10, 2)");

  EXPECT_EQ(gen_with(Expression::make<Kind::ToBoolean>(ToBoolean{col("x"), std::nullopt}), lower_keywords()),
            "to_boolean(x)");
  // Function names follow the keyword case as well, including the TRY_ prefix, and the 38 is still
  // dropped.
  EXPECT_EQ(gen_with(to_number(true, "38", std::nullopt), lower_keywords(D::Snowflake)), "try_to_number(x)");
}

// The operand cannot be written, and its own error must come out unchanged, rather than a partial
// CAST or an error about the cast itself.
TEST(Casts, ChildErrorEndsTheCast) {
  EXPECT_EQ(strict_error(cast(unwritable(), T(T::Int{}))), unwritable_error());
}

}  // namespace
}  // namespace vernatic::gentest
