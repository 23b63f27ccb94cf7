// JSON paths written as one string literal, and the JSON extraction calls per target.
#include <functional>

#include "test_util.hpp"

namespace vernatic::gentest {
namespace {

Expression root() { return node<Kind::JSONPathRoot>(JSONPathRoot{}); }
Expression key(Expression k) {
  JSONPathKey p;
  p.this_ = std::move(k);
  return node<Kind::JSONPathKey>(std::move(p));
}
Expression key(std::string_view k) { return key(str(k)); }
Expression sub(Expression i) {
  JSONPathSubscript p;
  p.this_ = std::move(i);
  return node<Kind::JSONPathSubscript>(std::move(p));
}
Expression path(std::vector<Expression> parts) {
  JSONPath p;
  p.expressions = std::move(parts);
  return node<Kind::JSONPath>(std::move(p));
}
Expression slice(std::optional<Expression> a, std::optional<Expression> b, std::optional<Expression> c) {
  JSONPathSlice s;
  s.start = std::move(a);
  s.end = std::move(b);
  s.step = std::move(c);
  return node<Kind::JSONPathSlice>(std::move(s));
}

TEST(JsonPath, PartsAsOneLiteral) {
  struct Row {
    std::function<Expression()> make;
    std::optional<D> dialect;
    const char* expected;
  };
  const Row rows[] = {
      {[] { return path(exprs(root(), key("a"), key("b c"), sub(num("0")))); }, {}, "'$.a.\"b c\"[0]'"},
      {[] { return path(exprs(root(), key("\xC3\xA9"), key("x\xC2\xB2"))); }, {}, "'$.\xC3\xA9.x\xC2\xB2'"},
      {[] { return path(exprs(root(), key("a-b"))); }, {}, "'$.\"a-b\"'"},
      {[] { return path(exprs(root(), key("a\"b"))); }, {}, "'$.\"a\"b\"'"},
      {[] { return path(exprs(root(), key(""))); }, {}, "'$.'"},
      {[] { return path(exprs(key("a"), key("b"))); }, {}, "'.a.b'"},
      {[] { return path({}); }, {}, "''"},
      {[] { return path(exprs(root(), key(star()))); }, {}, "'$.*'"},
      {[] { return path(exprs(root(), sub(star()))); }, {}, "'$[*]'"},
      {[] { return path(exprs(root(), slice(num("1"), {}, {}))); }, {}, "'$[1:]'"},
      {[] { return path(exprs(root(), slice({}, {}, num("2")))); }, {}, "'$[::2]'"},
      {[] { return path(exprs(root(), slice(num("1"), num("5"), num("2")))); }, {}, "'$[1:5:2]'"},
      {[] { return path(exprs(root(), slice({}, {}, {}))); }, {}, "'$[:]'"},
      {[] {
         JSONPathUnion u;
         u.expressions = exprs(num("1"), num("2"));
         return path(exprs(root(), node<Kind::JSONPathUnion>(std::move(u))));
       },
       {}, "'$[1, 2]'"},
      {[] {
         JSONPathUnion u;
         u.expressions = exprs(str("a"), str("b"));
         return path(exprs(root(), node<Kind::JSONPathUnion>(std::move(u))));
       },
       {}, "'$[''a'', ''b'']'"},
      {[] { return path(exprs(root(), node<Kind::JSONPathRecursive>(JSONPathRecursive{}))); }, {}, "'$..'"},
      {[] {
         JSONPathRecursive r;
         r.this_ = col("a");
         return path(exprs(root(), node<Kind::JSONPathRecursive>(std::move(r))));
       },
       {}, "'$..a'"},
      {[] {
         JSONPathFilter f;
         f.this_ = col("x");
         JSONPathScript s;
         s.this_ = col("y");
         return path(exprs(root(), node<Kind::JSONPathFilter>(std::move(f)), node<Kind::JSONPathScript>(std::move(s))));
       },
       {}, "'$?(x)(y)'"},
      {[] { return path(exprs(root(), key("it's"))); }, D::PostgreSQL, "'$.\"it''s\"'"},
      {[] { return path(exprs(root(), key("it's"))); }, D::BigQuery, "'$.\"it\\'s\"'"},
  };
  for (const Row& r : rows) EXPECT_EQ(gen(r.make(), r.dialect), r.expected);
  // A failing part leaves nothing of the path behind.
  Generator g = Generator::create();
  auto res = g.generate(path(exprs(root(), key(Expression(Kind::Union)))));
  ASSERT_FALSE(res);
  EXPECT_EQ(g.output_text(), "");
}

Expression extract(Kind kind, Expression this_, Expression p, std::function<void(JsonExtractFunc&)> set = {}) {
  JsonExtractFunc j;
  j.this_ = std::move(this_);
  j.path = std::move(p);
  if (set) set(j);
  switch (kind) {
    case Kind::JsonExtractScalar: return node<Kind::JsonExtractScalar>(std::move(j));
    case Kind::JsonQuery: return node<Kind::JsonQuery>(std::move(j));
    case Kind::JsonValue: return node<Kind::JsonValue>(std::move(j));
    default: return node<Kind::JsonExtract>(std::move(j));
  }
}

Expression cast_to_json(Expression e) {
  Cast c;
  c.this_ = std::move(e);
  c.to = DataType(DataType::Json{});
  return node<Kind::Cast>(std::move(c));
}

TEST(JsonExtract, ShapesPerTarget) {
  auto arrow = [](JsonExtractFunc& j) { j.arrow_syntax = true; };
  auto hash = [](JsonExtractFunc& j) { j.hash_arrow_syntax = true; };
  auto clauses = [](JsonExtractFunc& j) {
    j.wrapper_option = "WITH WRAPPER";
    j.quotes_option = "KEEP QUOTES";
    j.on_scalar_string = true;
    j.on_error = "NULL ON ERROR";
  };
  struct Row {
    std::function<Expression()> make;
    std::optional<D> dialect;
    const char* expected;
    bool lower = false;
  };
  const Row rows[] = {
      {[] { return extract(Kind::JsonExtract, col("x"), str("$.a.b")); }, D::PostgreSQL,
       "JSON_EXTRACT_PATH(x, 'a', 'b')"},
      {[] { return extract(Kind::JsonExtractScalar, col("x"), str("$.a.b")); }, D::PostgreSQL,
       "JSON_EXTRACT_PATH_TEXT(x, 'a', 'b')"},
      {[=] { return extract(Kind::JsonExtractScalar, col("x"), str("$.a"), arrow); }, D::PostgreSQL, "x ->> '$.a'"},
      {[=] { return extract(Kind::JsonExtract, col("x"), str("$.a"), arrow); }, D::PostgreSQL, "x -> '$.a'"},
      {[=] { return extract(Kind::JsonQuery, col("x"), str("$.a"), [](JsonExtractFunc& j) {
           j.arrow_syntax = true;
           j.on_error = "NULL ON ERROR";
         }); },
       D::MySQL, "x -> '$.a'"},
      {[=] { return extract(Kind::JsonExtract, col("x"), str("$.a"), arrow); }, D::Snowflake,
       "JSON_EXTRACT(x, '$.a')"},
      {[] { return extract(Kind::JsonExtract, cast_to_json(col("c")), str("$.a[0]")); }, D::Redshift,
       "JSON_EXTRACT_PATH_TEXT(c, 'a', '0')"},
      {[=] { return extract(Kind::JsonExtract, col("c"), str("$.a"), arrow); }, D::Redshift,
       "JSON_EXTRACT_PATH_TEXT(c, 'a')"},
      {[] { return extract(Kind::JsonExtract, col("x"), str("$")); }, D::PostgreSQL, "JSON_EXTRACT_PATH(x)"},
      {[] { return extract(Kind::JsonExtract, col("x"), str("$.a[*].b")); }, D::PostgreSQL,
       "JSON_EXTRACT_PATH(x, 'a', 'b')"},
      {[] { return extract(Kind::JsonExtract, col("x"), str("$.it's")); }, D::PostgreSQL,
       "JSON_EXTRACT_PATH(x, 'it''s')"},
      {[] { return extract(Kind::JsonExtract, col("x"), col("p")); }, D::PostgreSQL, "JSON_EXTRACT_PATH(x, p)"},
      {[] { return extract(Kind::JsonExtract, col("x"), num("1")); }, D::PostgreSQL, "JSON_EXTRACT_PATH(x, 1)"},
      {[=] { return extract(Kind::JsonExtract, col("x"), str("$.a"), hash); }, D::Redshift, "x #>> '$.a'"},
      {[=] { return extract(Kind::JsonExtractScalar, col("x"), str("$.a"), hash); }, D::PostgreSQL, "x #>> '$.a'"},
      {[=] { return extract(Kind::JsonExtract, col("x"), str("$.a"), hash); }, D::DuckDB, "JSON_EXTRACT(x, '$.a')"},
      {[=] { return extract(Kind::JsonQuery, col("x"), str("$.a"), clauses); }, D::Oracle,
       "JSON_QUERY(x, '$.a' WITH WRAPPER KEEP QUOTES ON SCALAR STRING NULL ON ERROR)"},
      {[=] { return extract(Kind::JsonValue, col("x"), str("$.a"), clauses); }, {},
       "json_value(x, '$.a' with wrapper keep quotes on scalar string null on error)", true},
      {[] { return extract(Kind::JsonQuery, col("x"), str("$.a"), [](JsonExtractFunc& j) { j.on_scalar_string = true; }); },
       {}, "JSON_QUERY(x, '$.a')"},
  };
  for (const Row& r : rows) {
    const Expression e = r.make();
    EXPECT_EQ(r.lower ? gen_with(e, lower_keywords(r.dialect)) : gen(e, r.dialect), r.expected)
        << (r.dialect ? dialect_name(*r.dialect) : "no dialect");
  }
}

TEST(JsonExtract, CastsAndTypesGoToTheirOwnWriters) {
  // Outside Redshift a cast to JSON is kept; the cast and data-type writers are not built yet.
  EXPECT_EQ(gen_error(extract(Kind::JsonExtract, cast_to_json(col("c")), str("$.a")), D::Snowflake),
            "Generation error: generating Cast is not supported yet");
  Expression e = extract(Kind::JsonValue, col("x"), str("$.a"),
                         [](JsonExtractFunc& j) { j.returning = DataType(DataType::Json{}); });
  EXPECT_EQ(gen_error(e), "Generation error: generating DataType is not supported yet");
}

}  // namespace
}  // namespace vernatic::gentest
