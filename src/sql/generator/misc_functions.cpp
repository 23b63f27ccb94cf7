// Model, AI, file, network, geospatial and distance functions, and the table functions.
#include "sql/generator/function_call.hpp"

namespace vernatic {

using generator::forms_of;
using generator::keyword_call;

// ---- models and AI

GenStatus Generator::visit_AIAgg(const AIAgg& a) { return keyword_call(*this, "AI_AGG", a.this_, a.expression); }
GenStatus Generator::visit_AIClassify(const AIClassify& a) {
  return keyword_call(*this, "AI_CLASSIFY", a.this_, a.categories, a.config);
}
// Laid out by hand because the keyword MODEL stands before the first argument without a comma:
// ML.PREDICT(MODEL m, q). The other ML calls have plain argument lists and go through
// keyword_call.
GenStatus Generator::visit_Predict(const Predict& p) {
  kw("ML.PREDICT");
  output += '(';
  kw("MODEL");
  sp();
  // Created after MODEL is written, and shared by the three add calls so that one writer sees the
  // whole argument list; a new writer for each argument would lose track of which one is first.
  generator::ArgWriter w(*this);
  QL_GEN_TRY(w.add(p.this_));
  QL_GEN_TRY(w.add(p.expression));
  QL_GEN_TRY(w.add(p.params_struct));
  output += ')';
  return {};
}
GenStatus Generator::visit_MLForecast(const MLForecast& m) {
  return keyword_call(*this, "ML.FORECAST", m.this_, m.expression, m.params_struct);
}
GenStatus Generator::visit_MLTranslate(const MLTranslate& m) {
  return keyword_call(*this, "ML.TRANSLATE", m.this_, m.expression, m.params_struct);
}
GenStatus Generator::visit_GenerateEmbedding(const GenerateEmbedding& g) {
  return keyword_call(*this, "ML.GENERATE_EMBEDDING", g.this_, g.expression, g.params_struct);
}
// The arguments are positional, so the order of the fields here is the order of the SQL call and
// not a matter of style.
GenStatus Generator::visit_VectorSearch(const VectorSearch& v) {
  return keyword_call(*this, "VECTOR_SEARCH", v.this_, v.column_to_search, v.query_table, v.query_column_to_search,
                      v.top_k, v.distance_type);
}
GenStatus Generator::visit_FeaturesAtTime(const FeaturesAtTime& f) {
  return keyword_call(*this, "FEATURES_AT_TIME", f.this_, f.time, f.num_rows, f.ignore_feature_nulls);
}
// Model and attribute are joined by a bare `!` with no spaces, as in m!f(x).
GenStatus Generator::visit_ModelAttribute(const ModelAttribute& m) {
  QL_GEN_TRY(generate_subexpression(m.this_));
  output += '!';
  return generate_subexpression(m.expression);
}

// ---- files, networks and places

GenStatus Generator::visit_ToFile(const ToFile& t) { return keyword_call(*this, "TO_FILE", t.this_, t.path); }
// The source comes first and the remaining expressions follow it in the same call; READ_PARQUET
// below has no separate source and passes its whole list.
GenStatus Generator::visit_ReadCSV(const ReadCSV& r) { return keyword_call(*this, "READ_CSV", r.this_, r.expressions); }
GenStatus Generator::visit_ReadParquet(const ReadParquet& r) { return keyword_call(*this, "READ_PARQUET", r.expressions); }
GenStatus Generator::visit_ParseUrl(const ParseUrl& p) {
  return keyword_call(*this, "PARSE_URL", p.this_, p.part_to_extract, p.key, p.permissive);
}
GenStatus Generator::visit_ParseIp(const ParseIp& p) {
  return keyword_call(*this, "PARSE_IP", p.this_, p.type_, p.permissive);
}
GenStatus Generator::visit_SearchIp(const SearchIp& s) { return keyword_call(*this, "SEARCH_IP", s.this_, s.expression); }
GenStatus Generator::visit_StPoint(const StPoint& s) { return keyword_call(*this, "ST_POINT", s.this_, s.expression); }
GenStatus Generator::visit_StDistance(const StDistance& s) {
  return keyword_call(*this, "ST_DISTANCE", s.this_, s.expression, s.use_spheroid);
}

// ---- vector distances

GenStatus Generator::visit_CosineDistance(const CosineDistance& d) {
  return keyword_call(*this, "COSINE_DISTANCE", d.this_, d.expression);
}
GenStatus Generator::visit_DotProduct(const DotProduct& d) {
  return keyword_call(*this, "DOT_PRODUCT", d.this_, d.expression);
}
GenStatus Generator::visit_ManhattanDistance(const ManhattanDistance& d) {
  return keyword_call(*this, "MANHATTAN_DISTANCE", d.this_, d.expression);
}
// The one distance here with two layouts: the forms table chooses between the call and the infix
// `<->`, which is the operator pgvector uses for this distance. The other three always write a
// call under a fixed name.
GenStatus Generator::visit_EuclideanDistance(const EuclideanDistance& d) {
  if (!forms_of(*this).euclidean_distance_operator)
    return keyword_call(*this, "EUCLIDEAN_DISTANCE", d.this_, d.expression);
  QL_GEN_TRY(generate_subexpression(d.this_));
  output += " <-> ";
  return generate_subexpression(d.expression);
}

// ---- table functions

GenStatus Generator::visit_FunctionEmits(const FunctionEmits& f) {
  // The function call comes first and its output columns after EMITS, so f(x) with one column
  // reads like f(x) EMITS (a INT).
  QL_GEN_TRY(generate_subexpression(f.this_));
  sp_kw_sp("EMITS");
  // An empty column list writes no text of its own, and EMITS without one reads as no EMITS.
  if (const Schema* s = f.emits.get_if<Kind::Schema>(); s && !s->this_ && s->expressions.empty()) {
    // The brackets are written by hand for a schema that has neither a name nor columns, giving
    // f(x) EMITS (). Both conditions are needed: a schema with either one has text of its own and
    // takes the general path below.
    output += "()";
    return {};
  }
  return generate_subexpression(f.emits);
}

}  // namespace vernatic
