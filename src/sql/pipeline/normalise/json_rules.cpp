// Rows of the later name table for JSON, structs and variants.
#include <array>

#include "sql/pipeline/normalise/name_helpers.hpp"

namespace vernatic::normalise {
namespace {

using namespace sets;

Expression arrow(Expression doc, Expression path) {
  JsonExtractFunc j;
  j.this_ = std::move(doc);
  j.path = std::move(path);
  j.arrow_syntax = true;
  return Expression::make<Kind::JsonExtract>(std::move(j));
}

bool all_digits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The keys after the document as one path: digits index, other texts name a member, and what is
// not a string literal cannot be spelled in a literal path.
Expression path_of_keys(const std::vector<Expression>& args) {
  std::string path = "$";
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string* key = string_text(args[i]);
    if (!key)
      path += ".?";
    else if (all_digits(*key))
      path += "[" + *key + "]";
    else
      path += "." + *key;
  }
  return str_lit(path);
}

Outcome json_extract_path(Expression& node, const Pair& pair) {
  if (argc(node) < 2) return Outcome::decline();
  if (pair.to(DialectSet::of(D::PostgreSQL, D::Materialize))) return same_name(node);
  if (pair.to(kRedshift)) return renamed(node, "JSON_EXTRACT_PATH_TEXT");
  if (pair.to(kClickHouse)) return renamed(node, "JSONExtractRaw");
  Expression path = path_of_keys(fn_of(node).args);
  Expression doc = take_arg(node, 0);
  if (pair.to(kHiveFamily)) return Outcome::done(call("GET_JSON_OBJECT", args_of(std::move(doc), std::move(path))));
  if (pair.to(DialectSet::of(D::DuckDB, D::SQLite))) return Outcome::done(arrow(std::move(doc), std::move(path)));
  if (pair.to(DialectSet::of(D::TSQL))) {
    Expression query = call("JSON_QUERY", args_of(deep_copy(doc), deep_copy(path)));
    return Outcome::done(call("ISNULL", args_of(std::move(query), call("JSON_VALUE", args_of(std::move(doc), std::move(path))))));
  }
  return Outcome::done(call("JSON_EXTRACT", args_of(std::move(doc), std::move(path))));
}

Outcome json_extract_scalar(Expression& node, const Pair& pair) {
  if (argc(node) != 2) return Outcome::decline();
  if (pair.to(kHiveFamily)) {
    Expression doc = take_arg(node, 0);
    // A TRY around the document has no counterpart in GET_JSON_OBJECT, which gives NULL anyway.
    if (Function* f = doc.get_if<Kind::Function>(); f && iequals(f->name, "TRY") && f->args.size() == 1) {
      Expression inner = std::move(f->args[0]);
      doc = std::move(inner);
    }
    return Outcome::done(call("GET_JSON_OBJECT", args_of(std::move(doc), take_arg(node, 1))));
  }
  if (pair.to(kPostgresPair)) return renamed(node, "JSON_EXTRACT_PATH_TEXT");
  if (pair.to(DialectSet::of(D::DuckDB, D::SQLite))) return Outcome::done(arrow(take_arg(node, 0), take_arg(node, 1)));
  if (pair.to(DialectSet::of(D::TSQL))) return renamed(node, "JSON_VALUE");
  return same_name(node);
}

Outcome json_query(Expression& node, const Pair& pair) {
  if (argc(node) != 2 || !pair.from(kTsqlFamily)) return Outcome::decline();
  return pair.to(kHiveFamily) ? renamed(node, "GET_JSON_OBJECT") : same_name(node);
}

Outcome parse_json(Expression& node, const Pair& pair) {
  if (argc(node) != 1 || !pair.to(DialectSet::of(D::MySQL, D::SQLite, D::Doris, D::StarRocks))) return Outcome::decline();
  return Outcome::done(take_arg(node, 0));
}

Outcome struct_extract(Expression& node, const Pair&) {
  if (argc(node) != 2) return Outcome::decline();
  const std::string* field = string_text(arg(node, 1));
  if (!field) return same_name(node);
  StructExtractFunc s;
  s.field = make_identifier(*field);
  s.this_ = take_arg(node, 0);
  return Outcome::done(Expression::make<Kind::StructExtract>(std::move(s)));
}

Outcome to_variant(Expression& node, const Pair& pair) {
  if (argc(node) != 1 || !pair.to(kDuckDB)) return Outcome::decline();
  return Outcome::done(cast_node(take_arg(node, 0), custom_type("VARIANT")));
}

constexpr std::array kJsonExtractPath{&json_extract_path};
constexpr std::array kJsonExtractScalar{&json_extract_scalar};
constexpr std::array kJsonQuery{&json_query};
constexpr std::array kParseJson{&parse_json};
constexpr std::array kStructExtract{&struct_extract};
constexpr std::array kToVariant{&to_variant};

constexpr std::array kRows{
    NameArm{"JSON_EXTRACT_PATH", kJsonExtractPath}, NameArm{"JSON_EXTRACT_SCALAR", kJsonExtractScalar},
    NameArm{"JSON_QUERY", kJsonQuery},              NameArm{"PARSE_JSON", kParseJson},
    NameArm{"STRUCT_EXTRACT", kStructExtract},      NameArm{"TO_VARIANT", kToVariant},
};

}  // namespace

const std::span<const NameArm> kJsonNames{kRows.data(), kRows.size()};

}  // namespace vernatic::normalise
