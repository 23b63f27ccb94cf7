// JSON paths written as one string literal, and the JSON extraction calls per target.
#include <functional>

#include "test_util.hpp"

namespace vernatic::gentest {
namespace {

// Builds JSON path, extraction, constructor, aggregate and JSON_TABLE nodes by hand and compares
// the exact SQL written for them. Small helpers wrap one node each and nest, so a path is a list
// of root, key, subscript and slice steps. Most tests are tables whose rows hold a function that
// builds the tree, a dialect or none, and the expected text; a loop writes each tree and compares.
// Some rows ask for lower-case keywords, which shows what counts as a keyword and what is text
// taken from the tree.
Expression root() { return node<Kind::JSONPathRoot>(JSONPathRoot{}); }
// Takes any expression as the key, so a path can also hold a star or a key that cannot be written.
Expression key(Expression k) {
  JSONPathKey p;
  p.this_ = std::move(k);
  return node<Kind::JSONPathKey>(std::move(p));
}
// Plain names come through here and become string literal nodes before the overload above wraps
// them.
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
// An absent bound leaves its place empty, and the second colon appears only with a step: start 1
// alone gives [1:], step 2 alone gives [::2], and no bounds at all give [:].
Expression slice(std::optional<Expression> a, std::optional<Expression> b, std::optional<Expression> c) {
  JSONPathSlice s;
  s.start = std::move(a);
  s.end = std::move(b);
  s.step = std::move(c);
  return node<Kind::JSONPathSlice>(std::move(s));
}

TEST(JsonPath, PartsAsOneLiteral) {
  struct Row {
    // Holds a recipe and not a finished tree; the loop calls it when the row's turn comes.
    std::function<Expression()> make;
    std::optional<D> dialect;
    const char* expected;
  };
  // A key made of name characters follows its dot bare, and letters beyond ASCII count as such,
  // while a space or a hyphen puts the key in double quotes. So the keys a and b c with index 0
  // give $.a."b c"[0]. The dollar sign comes from the root step alone: without it the path starts
  // with a dot, and with no steps the literal is empty.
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
         // The members are quoted inside a path that is itself a string literal, so each of their
         // quotes is doubled: 'a' becomes ''a''.
         u.expressions = exprs(str("a"), str("b"));
         return path(exprs(root(), node<Kind::JSONPathUnion>(std::move(u))));
       },
       {}, "'$[''a'', ''b'']'"},
      {[] { return path(exprs(root(), node<Kind::JSONPathRecursive>(JSONPathRecursive{}))); }, {}, "'$..'"},
      {[] {
         JSONPathRecursive r;
         // The name after the two dots is optional; the row above leaves it out and ends at $..
         r.this_ = col("a");
         return path(exprs(root(), node<Kind::JSONPathRecursive>(std::move(r))));
       },
       {}, "'$..a'"},
      {[] {
         JSONPathFilter f;
         f.this_ = col("x");
         JSONPathScript s;
         s.this_ = col("y");
         // A filter is written as ?(x) and a script as (y), with nothing between the two steps.
         return path(exprs(root(), node<Kind::JSONPathFilter>(std::move(f)), node<Kind::JSONPathScript>(std::move(s))));
       },
       {}, "'$?(x)(y)'"},
      {[] { return path(exprs(root(), key("it's"))); }, D::PostgreSQL, "'$.\"it''s\"'"},
      {[] { return path(exprs(root(), key("it's"))); }, D::BigQuery, "'$.\"it\\'s\"'"},
  };
  // The last two rows show that the finished path is escaped by the dialect's string rules: the
  // quote in it's is doubled on PostgreSQL and gets a backslash on BigQuery.
  for (const Row& r : rows) EXPECT_EQ(gen(r.make(), r.dialect), r.expected);
  // A failing part leaves nothing of the path behind.
  Generator g = Generator::with_config(std::make_shared<const GeneratorConfig>(strict_config()));
  // The root comes before the key that cannot be written, so the failure happens partway through
  // the path and not at its first step.
  auto res = g.generate(path(exprs(root(), key(unwritable()))));
  ASSERT_FALSE(res);
  EXPECT_EQ(g.output_text(), "");
}

// The four kinds share one payload type, so the same setup can be written under different function
// names. The kind is a run-time value here but a template argument of node, and the switch bridges
// the two; a kind it does not list becomes JsonExtract. The set callback may change the payload
// before it is moved into the node.
Expression extract(Kind kind, Expression this_, Expression p, std::function<void(JsonExtractFunc&)> set = {}) {
  JsonExtractFunc j;
  j.this_ = std::move(this_);
  j.path = std::move(p);
  // The callback is empty by default, and calling an empty std::function throws
  // std::bad_function_call.
  if (set) set(j);
  switch (kind) {
    case Kind::JsonExtractScalar: return node<Kind::JsonExtractScalar>(std::move(j));
    case Kind::JsonQuery: return node<Kind::JsonQuery>(std::move(j));
    case Kind::JsonValue: return node<Kind::JsonValue>(std::move(j));
    default: return node<Kind::JsonExtract>(std::move(j));
  }
}

// Redshift extraction unwraps this cast and writes only the inner value, while Snowflake keeps it
// as CAST(c AS VARIANT).
Expression cast_to_json(Expression e) {
  Cast c;
  c.this_ = std::move(e);
  c.to = DataType(DataType::Json{});
  return node<Kind::Cast>(std::move(c));
}

TEST(JsonExtract, ShapesPerTarget) {
  // The flag is a request that the dialect may turn down: PostgreSQL writes -> or ->> depending on
  // the kind, MySQL writes ->, and Snowflake and Redshift stay with a function call.
  auto arrow = [](JsonExtractFunc& j) { j.arrow_syntax = true; };
  // On PostgreSQL and Redshift this gives #>> with the path kept as one literal; DuckDB falls back
  // to JSON_EXTRACT(x, '$.a').
  auto hash = [](JsonExtractFunc& j) { j.hash_arrow_syntax = true; };
  // Sets the four trailing clauses together to pin their order after the path: wrapper, quotes, ON
  // SCALAR STRING, then the error clause. They follow the path with spaces and no commas.
  auto clauses = [](JsonExtractFunc& j) {
    j.wrapper_option = "WITH WRAPPER";
    j.quotes_option = "KEEP QUOTES";
    // Set alone, this flag writes nothing, as the last row of the table shows; here it comes out
    // after the quotes option.
    j.on_scalar_string = true;
    j.on_error = "NULL ON ERROR";
  };
  struct Row {
    std::function<Expression()> make;
    std::optional<D> dialect;
    const char* expected;
    bool lower = false;
  };
  // Without an arrow flag, PostgreSQL splits a literal path into one argument per key: '$.a.b'
  // gives 'a', 'b', and '$' gives no argument at all. Each key is escaped by itself, so it's
  // becomes 'it''s'. A path that is not a string literal, such as a column or a number, is passed
  // on as a single argument. Redshift writes JSON_EXTRACT_PATH_TEXT even for the JsonExtract kind,
  // and an index becomes a quoted argument: '$.a[0]' gives 'a', '0'.
  const Row rows[] = {
      {[] { return extract(Kind::JsonExtract, col("x"), str("$.a.b")); }, D::PostgreSQL,
       "JSON_EXTRACT_PATH(x, 'a', 'b')"},
      {[] { return extract(Kind::JsonExtractScalar, col("x"), str("$.a.b")); }, D::PostgreSQL,
       "JSON_EXTRACT_PATH_TEXT(x, 'a', 'b')"},
      {[=] { return extract(Kind::JsonExtractScalar, col("x"), str("$.a"), arrow); }, D::PostgreSQL, "x ->> '$.a'"},
      {[=] { return extract(Kind::JsonExtract, col("x"), str("$.a"), arrow); }, D::PostgreSQL, "x -> '$.a'"},
      {[=] { return extract(Kind::JsonQuery, col("x"), str("$.a"), [](JsonExtractFunc& j) {
           j.arrow_syntax = true;
           // The operator form carries no clauses, so this setting does not show in the expected
           // text.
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
    // The label tells rows apart when a comparison fails; the dialect is optional and must be
    // tested before it is dereferenced.
    EXPECT_EQ(r.lower ? gen_with(e, lower_keywords(r.dialect)) : gen(e, r.dialect), r.expected)
        << (r.dialect ? dialect_name(*r.dialect) : "no dialect");
  }
}

TEST(JsonExtract, CastsAndTypes) {
  // Outside Redshift a cast to JSON is kept.
  EXPECT_EQ(gen(extract(Kind::JsonExtract, cast_to_json(col("c")), str("$.a")), D::Snowflake), "JSON_EXTRACT(CAST(c AS VARIANT), '$.a')");
  Expression e = extract(Kind::JsonValue, col("x"), str("$.a"),
                         [](JsonExtractFunc& j) { j.returning = DataType(DataType::Json{}); });
  // The RETURNING type goes inside the parentheses, after the path and without a comma.
  EXPECT_EQ(gen(e), "JSON_VALUE(x, '$.a' RETURNING JSON)");
  JSONCast c;
  c.this_ = col("x");
  c.to = DataType(DataType::Json{});
  // This node kind has its own operator form, x.:JSON, and is not written as a CAST.
  EXPECT_EQ(gen(node<Kind::JSONCast>(std::move(c))), "x.:JSON");
}

// Row type for the tables from here on, at namespace scope so that run_rows can take it. An empty
// dialect means output for no dialect in particular.
struct Row {
  std::function<Expression()> make;
  std::optional<D> dialect;
  const char* expected;
  // When set, the row's dialect is kept and only its keywords are lowered.
  bool lower = false;
};

// Compares with EXPECT and not ASSERT, so one failing row does not hide the results of the rows
// after it.
void run_rows(const std::vector<Row>& rows) {
  for (const Row& r : rows) {
    const Expression e = r.make();
    EXPECT_EQ(r.lower ? gen_with(e, lower_keywords(r.dialect)) : gen(e, r.dialect), r.expected)
        << (r.dialect ? dialect_name(*r.dialect) : "no dialect");
  }
}

Expression var(std::string_view text) {
  Var v;
  v.this_ = std::string(text);
  return node<Kind::Var>(std::move(v));
}

// Builds an extraction from column v that is marked as a variant path. A given node becomes the
// path as it is, so a column can stand there; otherwise the text becomes a string literal, which
// may be empty.
Expression variant_extract(std::optional<Expression> path_node, std::string_view text = {}) {
  JSONExtract j;
  j.this_ = col("v");
  j.expression = path_node ? std::move(*path_node) : str(text);
  // This mark selects the colon form on Databricks and GET_PATH on Snowflake or without a dialect.
  // A node without it is written as a JSON_EXTRACT call.
  j.variant_extract = node<Kind::Boolean>(BooleanLiteral{true});
  return node<Kind::JSONExtract>(std::move(j));
}

// In the JSONExtractQuote rows the option word goes before QUOTES, and scalar counts by its
// presence: the column s is not written, only SCALAR_ONLY.
TEST(JsonExtract, VariantPathsAndAccessors) {
  // The inner lambda copies the view and not its characters. This works because the tables pass
  // string literals, which live as long as the program; a temporary std::string would be gone by
  // the time the row runs.
  auto colon = [](std::string_view p) { return [p] { return variant_extract(std::nullopt, p); }; };
  // Databricks output splits the path into steps and writes each one anew. A plain name follows a
  // dot, except as the first step, and other keys go into ["..."] with quotes and backslashes
  // escaped. So x-y[0] gives v:["x-y"][0], and the empty step in a..b gives v:a[""].b. A quoted
  // "a.b" is one step, so its dot does not split it. Letters beyond ASCII are bracketed here,
  // unlike in the JSON path literals above.
  run_rows({
      {colon("a.b"), D::Databricks, "v:a.b"},
      {colon("a.b c"), D::Databricks, "v:a[\"b c\"]"},
      {colon("a.p\"\\q"), D::Databricks, "v:a[\"p\\\"\\\\q\"]"},
      {colon("x-y[0]"), D::Databricks, "v:[\"x-y\"][0]"},
      {colon("a[0].b"), D::Databricks, "v:a[0].b"},
      {colon("[\"a b\"].c"), D::Databricks, "v:[\"a b\"].c"},
      {colon("['a'].c"), D::Databricks, "v:['a'].c"},
      {colon("[0]"), D::Databricks, "v:[0]"},
      {colon(""), D::Databricks, "v:[\"\"]"},
      {colon("a..b"), D::Databricks, "v:a[\"\"].b"},
      {colon("\"a.b\".c"), D::Databricks, "v:[\"a.b\"].c"},
      {colon("a.\"b c\""), D::Databricks, "v:a[\"b c\"]"},
      {colon("\xC3\xA9"), D::Databricks, "v:[\"\xC3\xA9\"]"},
      // A bracketed key holding a dot, a bracket or an escaped quote is one step, kept whole.
      {colon("k[\"l.b::x, v:\"]"), D::Databricks, "v:k[\"l.b::x, v:\"]"},
      {colon("x[\"a.b\"].c[0]"), D::Databricks, "v:x[\"a.b\"].c[0]"},
      {colon("[\"q\\\"].\"].c"), D::Databricks, "v:[\"q\\\"].\"].c"},
      {colon("['a.b'].c"), D::Databricks, "v:['a.b'].c"},
      {colon("\"a"), D::Databricks, "v:[\"\\\"a\"]"},
      {[] { return variant_extract(col("p")); }, D::Databricks, "v:p"},
      {colon("a.b"), D::Snowflake, "GET_PATH(v, 'a.b')"},
      {colon("a.b"), {}, "get_path(v, 'a.b')", true},
      {[] {
         JSONExtract j;
         j.this_ = col("v");
         j.expression = col("p1");
         // Further paths follow the first one as extra arguments of the same call.
         j.expressions = exprs(col("p2"), col("p3"));
         return node<Kind::JSONExtract>(std::move(j));
       },
       D::Databricks, "JSON_EXTRACT(v, p1, p2, p3)"},
      {[] { JSONExtractScalar j; j.this_ = col("v"); j.expression = str("$.a"); return node<Kind::JSONExtractScalar>(std::move(j)); },
       {}, "json_extract_scalar(v, '$.a')", true},
      {[] { JSONBExtractScalar j; j.this_ = col("v"); j.expression = str("a"); return node<Kind::JSONBExtractScalar>(std::move(j)); },
       {}, "JSONB_EXTRACT_SCALAR(v, 'a')"},
      {[] { JSONExtractArray j; j.this_ = col("v"); return node<Kind::JSONExtractArray>(std::move(j)); }, {}, "JSON_EXTRACT_ARRAY(v)"},
      {[] { JSONKeysAtDepth j; j.this_ = col("v"); return node<Kind::JSONKeysAtDepth>(std::move(j)); }, {}, "JSON_KEYS(v)"},
      {[] { JSONExtractQuote q; q.option = var("KEEP"); q.scalar = col("s"); return node<Kind::JSONExtractQuote>(std::move(q)); },
       {}, "KEEP QUOTES SCALAR_ONLY"},
      {[] { return node<Kind::JSONExtractQuote>(JSONExtractQuote{}); }, {}, "quotes", true},
      {[] { GetExtract g; g.this_ = col("x"); g.expression = num("1"); return node<Kind::GetExtract>(std::move(g)); }, {}, "x[1]"},
  });
}

// Clauses follow the last argument with a space and not a comma, as in JSON_EXISTS(x, p ERROR ON
// ERROR), and an absent part takes its keyword with it.
TEST(JsonFunctions, TestsValuesAndConstructors) {
  // JsonArray and JSONArray are separate node kinds with separate spellings: for the values 1 and
  // 2 on DataFusion, the first gives json_array(1, 2) and the second JSON_ARRAY(1, 2).
  run_rows({
      {[] { JSONExists j; j.this_ = col("x"); return node<Kind::JSONExists>(std::move(j)); }, {}, "JSON_EXISTS(x)"},
      {[] { JSONExists j; j.this_ = col("x"); j.path = col("p"); j.on_condition = var("ERROR ON ERROR"); return node<Kind::JSONExists>(std::move(j)); },
       {}, "JSON_EXISTS(x, p ERROR ON ERROR)"},
      {[] { JSONExists j; j.this_ = col("x"); j.passing = col("v"); return node<Kind::JSONExists>(std::move(j)); }, {},
       "json_exists(x passing v)", true},
      {[] {
         JSONValue j;
         j.this_ = col("x");
         j.path = col("p");
         // RETURNING takes an expression node here, whereas the JsonExtractFunc payload holds a
         // DataType.
         j.returning = col("t");
         j.on_condition = var("NULL ON EMPTY");
         return node<Kind::JSONValue>(std::move(j));
       },
       {}, "JSON_VALUE(x, p RETURNING t NULL ON EMPTY)"},
      {[] { JSONBExists j; j.this_ = col("x"); return node<Kind::JSONBExists>(std::move(j)); }, {}, "jsonb_exists(x)", true},
      {[] { JSONValueArray j; j.this_ = col("x"); j.expression = col("p"); return node<Kind::JSONValueArray>(std::move(j)); },
       {}, "JSON_VALUE_ARRAY(x)"},
      {[] { ParseJSON p; p.this_ = col("x"); p.expression = col("y"); p.safe = col("s"); return node<Kind::ParseJSON>(std::move(p)); },
       {}, "PARSE_JSON(x, y)"},
      {[] { JSONFormat f; f.this_ = col("x"); return node<Kind::JSONFormat>(std::move(f)); }, {}, "x format json", true},
      {[] { return node<Kind::JSONFormat>(JSONFormat{}); }, {}, "FORMAT JSON"},
      {[] { return node<Kind::JSONArray>(JSONArray{}); }, {}, "JSON_ARRAY()"},
      {[] { JSONArray a; a.return_type = col("t"); return node<Kind::JSONArray>(std::move(a)); }, {}, "JSON_ARRAY( RETURNING t)"},
      {[] {
         JSONArray a;
         a.expressions = exprs(col("x"));
         // A Var is written as given, so this text stays upper case in a lower-case row while
         // returning and strict are lowered.
         a.null_handling = var("NULL ON NULL");
         a.return_type = col("t");
         a.strict = node<Kind::Boolean>(BooleanLiteral{true});
         return node<Kind::JSONArray>(std::move(a));
       },
       {}, "json_array(x NULL ON NULL returning t strict)", true},
      {[] { return vararg_fn<Kind::JsonArray>(exprs(num("1"), num("2"))); }, D::DataFusion, "json_array(1, 2)"},
      {[] { JSONArray a; a.expressions = exprs(num("1"), num("2")); return node<Kind::JSONArray>(std::move(a)); },
       D::DataFusion, "JSON_ARRAY(1, 2)"},
      {[] { JSONKeyValue k; k.this_ = col("k"); k.expression = col("v"); return node<Kind::JSONKeyValue>(std::move(k)); },
       D::MySQL, "k: v"},
  });
  // Makes row functions for one fixed object, with or without the star, so the rows differ only in
  // how the dialect writes the same pairs.
  auto object = [](bool star) {
    // The flag is captured by value because the inner function runs after this call has returned.
    return [star] {
      JsonObjectFunc o;
      o.pairs.emplace_back(str("a"), num("1"));
      o.pairs.emplace_back(str("b"), col("x"));
      o.null_handling = JsonNullHandling::AbsentOnNull;
      o.with_unique_keys = true;
      // The star replaces the pairs: with it the MySQL row writes only * and the clauses, although
      // both pairs are set.
      o.star = star;
      return node<Kind::JsonObject>(std::move(o));
    };
  };
  // PostgreSQL and the output without a dialect put a colon between key and value; MySQL and
  // DuckDB put a comma there. The clauses after the pairs are the same in both styles.
  run_rows({
      {object(false), D::PostgreSQL, "JSON_OBJECT('a': 1, 'b': x ABSENT ON NULL WITH UNIQUE KEYS)"},
      {object(false), D::MySQL, "JSON_OBJECT('a', 1, 'b', x ABSENT ON NULL WITH UNIQUE KEYS)"},
      {object(false), D::DuckDB, "JSON_OBJECT('a', 1, 'b', x ABSENT ON NULL WITH UNIQUE KEYS)"},
      {object(false), {}, "json_object('a': 1, 'b': x absent on null with unique keys)", true},
      {object(true), D::MySQL, "JSON_OBJECT(* ABSENT ON NULL WITH UNIQUE KEYS)"},
      {[] {
         JsonObjectFunc o;
         o.format_json = true;
         o.encoding = "UTF8";
         return node<Kind::JsonObject>(std::move(o));
       },
       {}, "JSON_OBJECT()"},
  });
  // The separator setting wins over the dialect when it is exactly one comma.
  GeneratorConfig c = config_of(D::PostgreSQL);
  // PostgreSQL alone would write 'a': 1. The setting selects the comma style and is not copied as
  // it stands, since the output has a space after the comma.
  c.json_key_value_separator = ",";
  EXPECT_EQ(gen_with(object(false)(), c), "JSON_OBJECT('a', 1, 'b', x ABSENT ON NULL WITH UNIQUE KEYS)");
  c = config_of(D::MySQL);
  // This value is not exactly one comma, so the dialect decides, and MySQL already writes the
  // comma style.
  c.json_key_value_separator = ", ";
  EXPECT_EQ(gen_with(object(false)(), c), "JSON_OBJECT('a', 1, 'b', x ABSENT ON NULL WITH UNIQUE KEYS)");
}

TEST(JsonFunctions, ModificationAndAggregates) {
  // Paths and values follow the document in one flat argument list; with an empty list only the
  // document remains, as in json_array_insert(doc).
  run_rows({
      {[] { JsonModifyFunc m; m.this_ = col("doc"); return node<Kind::JsonInsert>(std::move(m)); }, {}, "json_insert(doc)", true},
      {[] { JSONRemove r; r.this_ = col("doc"); r.expressions = exprs(str("$.a"), str("$.b")); return node<Kind::JSONRemove>(std::move(r)); },
       {}, "JSON_REMOVE(doc, '$.a', '$.b')"},
      {[] { JSONArrayAppend a; a.this_ = col("doc"); a.expressions = exprs(str("$"), num("1")); return node<Kind::JSONArrayAppend>(std::move(a)); },
       D::MySQL, "JSON_ARRAY_APPEND(doc, '$', 1)"},
      {[] { JSONArrayInsert a; a.this_ = col("doc"); return node<Kind::JSONArrayInsert>(std::move(a)); }, D::DataFusion,
       "json_array_insert(doc)"},
      {[] { JSONStripNulls s; s.this_ = col("doc"); s.include_arrays = col("i"); return node<Kind::JSONStripNulls>(std::move(s)); },
       {}, "JSON_STRIP_NULLS(doc)"},
      {[] {
         JsonArrayAggFunc a;
         a.this_ = col("x");
         // The list is optional and must be given a value first; reaching through an empty
         // optional with -> is undefined behaviour.
         a.order_by = std::vector<Ordered>{};
         a.order_by->push_back(ordered(col("y")));
         a.null_handling = JsonNullHandling::AbsentOnNull;
         // The filter goes after the closing parenthesis of the call, while the ordering and the
         // null clause stay inside it.
         a.filter = bin<Kind::Gt>(col("y"), num("0"));
         return node<Kind::JsonArrayAgg>(std::move(a));
       },
       {}, "json_arrayagg(x order by y absent on null) filter(where y > 0)", true},
      {[] {
         JsonObjectAggFunc o;
         o.key = col("k");
         o.value = col("v");
         o.null_handling = JsonNullHandling::NullOnNull;
         return node<Kind::JsonObjectAgg>(std::move(o));
       },
       D::MySQL, "JSON_OBJECTAGG(k: v NULL ON NULL)"},
      {[] {
         JSONArrayAgg a;
         a.this_ = col("x");
         OrderBy ob;
         ob.expressions.push_back(ordered(col("a")));
         ob.expressions.push_back(ordered(col("b"), true));
         // The ordering is a single expression node. An OrderBy node brings the words ORDER BY
         // with it; the next row passes a plain column, which is written bare as JSON_ARRAYAGG(x
         // o).
         a.order = node<Kind::OrderBy>(std::move(ob));
         return node<Kind::JSONArrayAgg>(std::move(a));
       },
       {}, "JSON_ARRAYAGG(x ORDER BY a, b DESC)"},
      {[] { JSONArrayAgg a; a.this_ = col("x"); a.order = col("o"); return node<Kind::JSONArrayAgg>(std::move(a)); }, {},
       "JSON_ARRAYAGG(x o)"},
      {[] {
         JSONArrayAgg a;
         a.this_ = col("x");
         a.strict = node<Kind::Boolean>(BooleanLiteral{true});
         return node<Kind::JSONArrayAgg>(std::move(a));
       },
       {}, "JSON_ARRAYAGG(x STRICT)"},
      {[] {
         JSONObjectAgg o;
         JSONKeyValue kv;
         kv.this_ = col("k");
         kv.expression = col("v");
         // The pair travels as one key-value node in the list, whereas JsonObjectAggFunc has
         // separate fields for key and value.
         o.expressions = exprs(node<Kind::JSONKeyValue>(std::move(kv)));
         // A false literal still produces text, namely without unique keys.
         o.unique_keys = node<Kind::Boolean>(BooleanLiteral{false});
         o.encoding = col("e");
         return node<Kind::JSONObjectAgg>(std::move(o));
       },
       {}, "json_objectagg(k: v without unique keys)", true},
      {[] { JSONBObjectAgg o; o.this_ = col("k"); o.expression = col("v"); return node<Kind::JSONBObjectAgg>(std::move(o)); },
       D::PostgreSQL, "JSONB_OBJECT_AGG(k, v)"},
  });
}

// The type is free text and the path a string literal, so one call gives a column such as id INT
// PATH '$.id'.
Expression column_def(std::string_view name, std::string_view kind, std::string_view path) {
  JSONColumnDef c;
  c.this_ = col(name);
  c.kind = std::string(kind);
  c.path = str(path);
  return node<Kind::JSONColumnDef>(std::move(c));
}

// An empty list is allowed and keeps its parentheses, giving COLUMNS().
Expression schema(std::vector<Expression> columns) {
  JSONSchema s;
  s.expressions = std::move(columns);
  return node<Kind::JSONSchema>(std::move(s));
}

TEST(JsonFunctions, JsonTable) {
  run_rows({
      {[] { JSONTable t; t.this_ = col("doc"); return node<Kind::JSONTable>(std::move(t)); }, {}, "JSON_TABLE(doc)"},
      {[] {
         JSONTable t;
         t.this_ = col("doc");
         // The order of the assignments has no effect on the output: the path comes first, then
         // the error clause, the empty clause and COLUMNS at the end.
         t.schema = schema(exprs(column_def("id", "INT", "$.id")));
         t.path = str("$.items[*]");
         t.error_handling = var("NULL ON ERROR");
         t.empty_handling = var("NULL ON EMPTY");
         return node<Kind::JSONTable>(std::move(t));
       },
       D::MySQL, "JSON_TABLE(doc, '$.items[*]' NULL ON ERROR NULL ON EMPTY COLUMNS(id INT PATH '$.id'))"},
      {[] {
         JSONColumnDef nested;
         nested.path = str("$.tags[*]");
         nested.nested_schema = schema(exprs(column_def("tag", "TEXT", "$")));
         // The nested form takes precedence, so this setting adds no FOR ORDINALITY to the nested
         // path.
         nested.ordinality = col("o");
         return node<Kind::JSONColumnDef>(std::move(nested));
       },
       {}, "nested path '$.tags[*]' columns(tag TEXT path '$')", true},
      {[] { JSONColumnDef c; c.this_ = col("n"); c.ordinality = col("o"); return node<Kind::JSONColumnDef>(std::move(c)); }, {},
       "n FOR ORDINALITY"},
      {[] { JSONColumnDef c; c.kind = "INT"; return node<Kind::JSONColumnDef>(std::move(c)); }, {}, " INT"},
      {[] {
         OpenJSONColumnDef c;
         c.this_ = col("details");
         c.kind = "NVARCHAR(MAX)";
         c.path = str("$.details");
         // Only the presence of this node counts: the column j is not written, just AS JSON.
         c.as_json = col("j");
         return node<Kind::OpenJSONColumnDef>(std::move(c));
       },
       D::TSQL, "details NVARCHAR(MAX) '$.details' AS JSON"},
      {[] { OpenJSONColumnDef c; c.this_ = col("d"); c.path = str("$"); return node<Kind::OpenJSONColumnDef>(std::move(c)); },
       D::TSQL, "d  '$'"},
      {[] { return schema({}); }, {}, "COLUMNS()"},
  });
  // 40 bytes each stay on one line in pretty output; 41 break it.
  const std::string n30(27, 'n');
  // The length is 28 because the rest of the column, a space and INT PATH '$', takes 13 bytes: 28
  // + 13 = 41, against 27 + 13 = 40 for the name above. Changing the type or the path in the
  // checks below would move both cases off the limit.
  const std::string n31(28, 'n');
  EXPECT_EQ(gen(schema(exprs(column_def(n30, "INT", "$"), column_def(n30, "INT", "$"))), std::nullopt, true),
            "COLUMNS(" + n30 + " INT PATH '$', " + n30 + " INT PATH '$')");
  EXPECT_EQ(gen(schema(exprs(column_def(n31, "INT", "$"), column_def(n31, "INT", "$"))), std::nullopt, true),
            "COLUMNS(\n  " + n31 + " INT PATH '$',\n  " + n31 + " INT PATH '$'\n)");
  // Without pretty output the length does not matter, and the same 41-byte columns stay on one
  // line.
  EXPECT_EQ(gen(schema(exprs(column_def(n31, "INT", "$"), column_def(n31, "INT", "$")))),
            "COLUMNS(" + n31 + " INT PATH '$', " + n31 + " INT PATH '$')");
  // An empty list has nothing to break, so the pretty form equals the plain one.
  EXPECT_EQ(gen(schema({}), std::nullopt, true), "COLUMNS()");
}

}  // namespace
}  // namespace vernatic::gentest
