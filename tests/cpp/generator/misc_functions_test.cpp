// XML, model, AI, file, network, geospatial, distance and table-function writers.
#include <functional>

#include "function_cases.hpp"
#include "test_util.hpp"

namespace vernatic::gentest {
namespace {

// An empty list still yields a real Tuple node. The "empty namespace list" case below depends on
// that: a Tuple with no items counts as a clause that is present, while an unset field counts as
// one that is absent.
Expression tuple_of(std::vector<Expression> items) {
  Tuple t;
  t.expressions = std::move(items);
  return node<Kind::Tuple>(std::move(t));
}

// With full false only the path is set, so the optional clauses stay unset and must leave no text
// behind. With full true all of them are filled, which fixes their order in the output:
// namespaces, path, PASSING, RETURNING, COLUMNS. A new tree is built on every call, so no two
// checks share a node.
Expression xml_table(bool full) {
  XMLTable x;
  x.this_ = str("/r/x");
  if (full) {
    // The two namespaces differ in shape on purpose. The aliased literal is written as 'u' AS p,
    // while the bare literal gets the word DEFAULT in front of it.
    x.namespaces = tuple_of(exprs(alias(str("u"), "p"), str("d")));
    x.passing = tuple_of(exprs(col("doc"), col("other")));
    // Only the presence of this field matters: it adds RETURNING SEQUENCE BY REF, and the name
    // "anything" does not reach the output.
    x.by_ref = col("anything");
    x.columns = exprs(col("a"), col("b"));
  }
  return node<Kind::XMLTable>(std::move(x));
}

TEST(XmlFunctions, XmlTableLayouts) {
  // A row holds a label, a function that builds the tree, the dialect ({} for none), the expected
  // text and, where given, a true that asks for lower-case keywords. Names and literals keep their
  // case in the lower-case rows.
  run_call_cases({
      {"path only", [] { return xml_table(false); }, {}, "XMLTABLE('/r/x')"},
      {"full", [] { return xml_table(true); }, {},
       "XMLTABLE(XMLNAMESPACES('u' AS p, DEFAULT 'd'), '/r/x' PASSING doc, other RETURNING SEQUENCE BY REF "
       "COLUMNS a, b)"},
      {"full lower", [] { return xml_table(true); }, {},
       "xmltable(xmlnamespaces('u' as p, default 'd'), '/r/x' passing doc, other returning sequence by ref "
       "columns a, b)",
       true},
      {"lone default namespace",
       [] {
         XMLTable x;
         x.this_ = str("/r");
         // The namespace is set directly, without a Tuple around it. The writer has to accept this
         // as a list of one and still put DEFAULT before a bare literal.
         x.namespaces = str("d");
         x.passing = col("doc");
         return node<Kind::XMLTable>(std::move(x));
       },
       {}, "XMLTABLE(XMLNAMESPACES(DEFAULT 'd'), '/r' PASSING doc)"},
      {"lone aliased namespace",
       [] {
         XMLTable x;
         x.this_ = str("/r");
         // The same untupled shape with an alias: the alias takes the place of DEFAULT, so 'u' AS
         // p stands alone in the brackets.
         x.namespaces = alias(str("u"), "p");
         return node<Kind::XMLTable>(std::move(x));
       },
       {}, "XMLTABLE(XMLNAMESPACES('u' AS p), '/r')"},
      {"empty namespace list",
       [] {
         XMLTable x;
         x.this_ = str("/r");
         // A present but empty list keeps its brackets, giving XMLNAMESPACES(). In the "path only"
         // case the field is unset and the whole clause disappears.
         x.namespaces = tuple_of({});
         return node<Kind::XMLTable>(std::move(x));
       },
       {}, "XMLTABLE(XMLNAMESPACES(), '/r')"},
  });
  // The third argument of gen turns on pretty layout. Even a lone short path then moves to a line
  // of its own.
  EXPECT_EQ(gen(xml_table(false), std::nullopt, true), "XMLTABLE(\n  '/r/x'\n)");
  // In pretty layout the namespaces and the path share one line, while PASSING and COLUMNS put
  // their items one to a line and one level deeper.
  EXPECT_EQ(gen(xml_table(true), std::nullopt, true),
            "XMLTABLE(\n  XMLNAMESPACES('u' AS p, DEFAULT 'd'), '/r/x'\n  PASSING\n    doc,\n    other\n"
            "  RETURNING SEQUENCE BY REF\n  COLUMNS\n    a,\n    b\n)");
  // Nested in a pretty call, the layout starts one level deeper and leaves the level as it was.
  const std::string long_name(80, 'c');
  // The long column is the witness for the indentation level. XMLTABLE closes at two spaces and
  // the next argument starts at two spaces again; a level left raised by the inner layout would
  // push that argument and the final bracket to the right.
  EXPECT_EQ(gen(fn("f", exprs(xml_table(false), col(long_name))), std::nullopt, true),
            "F(\n  XMLTABLE(\n    '/r/x'\n  ),\n  " + long_name + "\n)");
}

TEST(XmlFunctions, ElementsAndOptions) {
  // Some rows fill a field that is expected to add nothing, such as disable_auto_convert in
  // "check_xml". Those rows fix the argument list exactly, so a writer that began to print the
  // field would fail here.
  run_call_cases({
      {"xmlget", [] { XMLGet x; x.this_ = col("x"); x.expression = str("a"); return node<Kind::XMLGet>(std::move(x)); },
       D::Snowflake, "XMLGET(x, 'a')"},
      {"check_xml", [] { CheckXml x; x.this_ = col("x"); x.disable_auto_convert = col("d"); return node<Kind::CheckXml>(std::move(x)); },
       {}, "CHECK_XML(x)"},
      {"xmlelement", [] { XMLElement x; x.this_ = id_node("emp"); x.expressions = exprs(col("a"), col("b")); return node<Kind::XMLElement>(std::move(x)); },
       {}, "XMLELEMENT(NAME emp, a, b)"},
      {"xmlelement empty", [] { XMLElement x; x.this_ = id_node("emp"); return node<Kind::XMLElement>(std::move(x)); },
       {}, "XMLELEMENT(NAME emp)"},
      {"xmlelement evalname",
       [] {
         XMLElement x;
         x.this_ = id_node("emp");
         x.expressions = exprs(col("a"));
         // Setting evalname changes the leading word from NAME to EVALNAME and does nothing else.
         // The element name still comes from this_, and the column called "ignored" is not
         // written.
         x.evalname = col("ignored");
         return node<Kind::XMLElement>(std::move(x));
       },
       {}, "XMLELEMENT(EVALNAME emp, a)"},
      {"xmlelement lower", [] { XMLElement x; x.this_ = id_node("Emp"); x.expressions = exprs(col("A")); return node<Kind::XMLElement>(std::move(x)); },
       {}, "xmlelement(name Emp, A)", true},
      {"option", [] { XMLKeyValueOption o; o.this_ = id_node("k"); o.expression = str("v"); return node<Kind::XMLKeyValueOption>(std::move(o)); },
       {}, "k('v')"},
      {"option bare", [] { XMLKeyValueOption o; o.this_ = id_node("k"); return node<Kind::XMLKeyValueOption>(std::move(o)); },
       {}, "k"},
  });
}

TEST(MiscFunctions, ModelsFilesNetworksAndDistances) {
  // Kept as a named function because the same tree is checked under several dialects and in both
  // keyword cases. PostgreSQL and Redshift get the <-> operator, while DuckDB and the case without
  // a dialect get the function call.
  auto euclid = [] { EuclideanDistance d; d.this_ = col("a"); d.expression = col("b"); return node<Kind::EuclideanDistance>(std::move(d)); };
  // The rows pin which optional fields become arguments. In "predict params" params_struct is
  // appended as a third argument, giving (MODEL m, t, f), whereas is_text, safe and null are set
  // in their rows and add nothing. Function names follow the lower-case flag as keywords do, so
  // ML.PREDICT turns into ml.predict.
  run_call_cases({
      {"predict", [] { Predict p; p.this_ = col("m"); p.expression = col("t"); return node<Kind::Predict>(std::move(p)); },
       D::BigQuery, "ml.predict(model m, t)", true},
      {"predict params", [] { Predict p; p.this_ = col("m"); p.expression = col("t"); p.params_struct = col("f"); return node<Kind::Predict>(std::move(p)); },
       D::BigQuery, "ML.PREDICT(MODEL m, t, f)"},
      {"forecast", [] { MLForecast m; m.this_ = col("m"); m.params_struct = col("f"); return node<Kind::MLForecast>(std::move(m)); },
       {}, "ML.FORECAST(m, f)"},
      {"embedding", [] { GenerateEmbedding g; g.this_ = col("m"); g.expression = col("t"); g.is_text = col("x"); return node<Kind::GenerateEmbedding>(std::move(g)); },
       {}, "ml.generate_embedding(m, t)", true},
      {"vector search",
       [] {
         VectorSearch v;
         v.this_ = col("t");
         v.column_to_search = col("c");
         v.query_table = col("q");
         // top_k is the last argument expected in the output: the options list set after it is not
         // written, and the call ends at 3.
         v.top_k = num("3");
         v.options = exprs(col("o"));
         return node<Kind::VectorSearch>(std::move(v));
       },
       {}, "VECTOR_SEARCH(t, c, q, 3)"},
      {"features at time", [] { FeaturesAtTime f; f.this_ = col("t"); f.num_rows = num("3"); return node<Kind::FeaturesAtTime>(std::move(f)); },
       {}, "FEATURES_AT_TIME(t, 3)"},
      {"ai_classify", [] { AIClassify a; a.this_ = str("x"); a.config = col("f"); return node<Kind::AIClassify>(std::move(a)); },
       {}, "ai_classify('x', f)", true},
      {"model attribute", [] { ModelAttribute m; m.this_ = col("m"); m.expression = col("f"); return node<Kind::ModelAttribute>(std::move(m)); },
       D::Snowflake, "m!f"},
      {"to_file", [] { ToFile t; t.this_ = col("x"); t.safe = col("s"); return node<Kind::ToFile>(std::move(t)); }, {}, "TO_FILE(x)"},
      {"read_csv", [] { ReadCSV r; r.this_ = str("a.csv"); return node<Kind::ReadCSV>(std::move(r)); }, D::DuckDB, "READ_CSV('a.csv')"},
      {"read_parquet", [] { ReadParquet r; r.expressions = exprs(str("a.parquet"), str("b.parquet")); return node<Kind::ReadParquet>(std::move(r)); },
       D::DuckDB, "READ_PARQUET('a.parquet', 'b.parquet')"},
      {"parse_url", [] { ParseUrl p; p.this_ = col("u"); p.permissive = num("1"); return node<Kind::ParseUrl>(std::move(p)); },
       {}, "parse_url(u, 1)", true},
      {"parse_ip", [] { ParseIp p; p.this_ = col("ip"); return node<Kind::ParseIp>(std::move(p)); }, {}, "PARSE_IP(ip)"},
      {"st_point", [] { StPoint s; s.this_ = num("1"); s.expression = num("2"); s.null = col("n"); return node<Kind::StPoint>(std::move(s)); },
       {}, "ST_POINT(1, 2)"},
      {"st_distance", [] { StDistance s; s.this_ = col("g1"); s.expression = col("g2"); s.use_spheroid = node<Kind::Boolean>(BooleanLiteral{true}); return node<Kind::StDistance>(std::move(s)); },
       {}, "ST_DISTANCE(g1, g2, TRUE)"},
      {"euclidean", euclid, D::PostgreSQL, "a <-> b"},
      {"euclidean", euclid, D::Redshift, "a <-> b"},
      {"euclidean", euclid, D::DuckDB, "EUCLIDEAN_DISTANCE(a, b)"},
      {"euclidean", euclid, {}, "EUCLIDEAN_DISTANCE(a, b)"},
      {"euclidean lower", euclid, D::DuckDB, "euclidean_distance(a, b)", true},
      {"euclidean lower", euclid, D::PostgreSQL, "a <-> b", true},
      {"cosine", [] { CosineDistance d; d.this_ = col("a"); d.expression = col("b"); return node<Kind::CosineDistance>(std::move(d)); },
       D::PostgreSQL, "COSINE_DISTANCE(a, b)"},
      {"emits", [] { FunctionEmits f; f.this_ = fn("f", exprs(col("x"))); f.emits = paren(col("c")); return node<Kind::FunctionEmits>(std::move(f)); },
       D::Exasol, "F(x) emits (c)", true},
  });
}

}  // namespace
}  // namespace vernatic::gentest
