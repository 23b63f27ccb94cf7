// Rows of the later name table for JSON, structs and variants.
#include <array>
#include <charconv>
#include <string>

#include "sql/generator/generator.hpp"
#include "sql/pipeline/kit/builders.hpp"
#include "sql/pipeline/kit/engine_bridge.hpp"
#include "sql/pipeline/kit/shared_nodes.hpp"
#include "sql/pipeline/kit/templates.hpp"
#include "sql/pipeline/normalise/json_paths.hpp"
#include "sql/pipeline/normalise/name_helpers.hpp"
#include "sql/pipeline/normalise/normaliser.hpp"

namespace vernatic::normalise {
namespace {

using namespace sets;

template <Kind K = Kind::JsonExtract>
Expression arrow(Expression doc, Expression path) {
  JsonExtractFunc j;
  j.this_ = std::move(doc);
  j.path = std::move(path);
  j.arrow_syntax = true;
  return Expression::make<K>(std::move(j));
}

// TRY(doc) as doc: GET_JSON_OBJECT gives NULL for what it cannot read anyway.
Expression without_try(Expression doc) {
  if (Function* f = doc.get_if<Kind::Function>(); f && iequals(f->name, "TRY") && f->args.size() == 1) {
    Expression inner = std::move(f->args[0]);
    return inner;
  }
  return doc;
}

bool all_digits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool plain_member_name(std::string_view s) {
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// Whether every key after the document is a string literal: another key cannot be spelled in a
// literal path.
bool keys_are_literals(const std::vector<Expression>& args) {
  for (std::size_t i = 1; i < args.size(); ++i)
    if (!string_text(args[i])) return false;
  return true;
}

// The keys after the document as one path: digits index, other texts name a member, quoted when
// the name holds more than letters, digits and underscores (a dot would split it).
Expression path_of_keys(const std::vector<Expression>& args) {
  std::string path = "$";
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& key = *string_text(args[i]);
    if (all_digits(key) && !key.empty()) {
      path += "[" + key + "]";
    } else if (plain_member_name(key)) {
      path += "." + key;
    } else {
      path += ".\"";
      for (char c : key) {
        if (c == '"' || c == '\\') path += '\\';
        path += c;
      }
      path += '"';
    }
  }
  return str_lit(path);
}

Expression scalar_text(Expression e, const Pair& pair);

// JSON_EXTRACT_PATH and its text form JSON_EXTRACT_PATH_TEXT share the rows.
// Snowflake's one path argument (a.b, a[0]) as the keys one by one, which the other dialects take.
bool snowflake_path_as_keys(Expression& node, const Pair& pair) {
  if (!pair.from(DialectSet::of(D::Snowflake)) || pair.to(DialectSet::of(D::Snowflake)) || argc(node) != 2) return true;
  const CompactText* text = string_text(arg(node, 1));
  if (!text) return false;
  std::optional<std::vector<JsonPathStep>> steps = plain_json_path_steps(rooted_variant_path(*text));
  if (!steps || steps->empty()) return false;
  std::vector<Expression>& args = fn_of(node).args;
  args.pop_back();
  for (const JsonPathStep& step : *steps) args.push_back(str_lit(step.index ? std::to_string(*step.index) : step.key));
  return true;
}

Outcome json_extract_path(Expression& node, const Pair& pair) {
  if (argc(node) < 2) return Outcome::decline();
  if (!snowflake_path_as_keys(node, pair))
    return Outcome::done(Result<Expression>(unexpected(Error::unsupported(
        "Snowflake's JSON_EXTRACT_PATH_TEXT of a computed path or one with wildcards", dialect_name(pair.target)))));
  const bool text = upper(fn_of(node).name) == "JSON_EXTRACT_PATH_TEXT";
  if (pair.to(DialectSet::of(D::PostgreSQL, D::Materialize)))
    return renamed(node, text ? "JSON_EXTRACT_PATH_TEXT" : "JSON_EXTRACT_PATH");
  if (pair.to(kRedshift)) return renamed(node, "JSON_EXTRACT_PATH_TEXT");
  if (pair.to(kClickHouse)) return renamed(node, text ? "JSONExtractString" : "JSONExtractRaw");
  if (!keys_are_literals(fn_of(node).args)) return Outcome::decline();
  Expression path = path_of_keys(fn_of(node).args);
  Expression doc = take_arg(node, 0);
  if (pair.to(kHiveFamily)) return Outcome::done(call("GET_JSON_OBJECT", args_of(std::move(doc), std::move(path))));
  if (pair.to(DialectSet::of(D::DuckDB, D::SQLite)))
    return Outcome::done(text ? scalar_text(arrow<Kind::JsonExtractScalar>(std::move(doc), std::move(path)), pair)
                              : arrow(std::move(doc), std::move(path)));
  if (pair.to(DialectSet::of(D::TSQL))) {
    Expression query = call("JSON_QUERY", args_of(deep_copy(doc), deep_copy(path)));
    return Outcome::done(call("ISNULL", args_of(std::move(query), call("JSON_VALUE", args_of(std::move(doc), std::move(path))))));
  }
  return Outcome::done(call(text ? "JSON_EXTRACT_SCALAR" : "JSON_EXTRACT", args_of(std::move(doc), std::move(path))));
}

Outcome json_extract_scalar(Expression& node, const Pair& pair) {
  if (argc(node) != 2) return Outcome::decline();
  if (pair.to(kHiveFamily)) {
    Expression doc = without_try(take_arg(node, 0));
    return Outcome::done(call("GET_JSON_OBJECT", args_of(std::move(doc), take_arg(node, 1))));
  }
  if (pair.to(kPostgresPair)) return renamed(node, "JSON_EXTRACT_PATH_TEXT");
  if (pair.to(DialectSet::of(D::DuckDB, D::SQLite))) return Outcome::done(arrow(take_arg(node, 0), take_arg(node, 1)));
  if (pair.to(DialectSet::of(D::TSQL))) return renamed(node, "JSON_VALUE");
  return same_name(node);
}

Outcome tsql_extraction_for_engines(Expression& node, const Pair& pair, bool scalar);

Outcome json_query(Expression& node, const Pair& pair) {
  if (argc(node) != 2 || !pair.from(kTsqlFamily)) return Outcome::decline();
  if (pair.to(kHiveFamily)) return renamed(node, "GET_JSON_OBJECT");
  if (Outcome o = tsql_extraction_for_engines(node, pair, false); o.tag() != Outcome::Tag::Decline) return o;
  return same_name(node);
}

Outcome parse_json(Expression& node, const Pair& pair) {
  if (argc(node) != 1 || !pair.to(DialectSet::of(D::MySQL, D::SQLite, D::Doris, D::StarRocks))) return Outcome::decline();
  return Outcome::done(take_arg(node, 0));
}

Outcome struct_extract(Expression& node, const Pair&) {
  if (argc(node) != 2) return Outcome::decline();
  const CompactText* field = string_text(arg(node, 1));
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

Outcome json_value(Expression& node, const Pair& pair) {
  if (argc(node) != 2 || !pair.from(kTsqlFamily)) return Outcome::decline();
  if (pair.to(kHiveFamily)) return renamed(node, "GET_JSON_OBJECT");
  if (Outcome o = tsql_extraction_for_engines(node, pair, true); o.tag() != Outcome::Tag::Decline) return o;
  return same_name(node);
}

Outcome json_extract(Expression& node, const Pair& pair) {
  if (argc(node) != 2) return Outcome::decline();
  if (pair.to(kPostgresPair)) return renamed(node, "JSON_EXTRACT_PATH");
  if (pair.to(DialectSet::of(D::DuckDB, D::SQLite))) return Outcome::done(arrow(take_arg(node, 0), take_arg(node, 1)));
  if (pair.to(kHiveFamily)) {
    Expression doc = without_try(take_arg(node, 0));
    return Outcome::done(call("GET_JSON_OBJECT", args_of(std::move(doc), take_arg(node, 1))));
  }
  if (pair.to(DialectSet::of(D::TSQL))) return renamed(node, "JSON_QUERY");
  return same_name(node);
}

// MySQL's JSON_SEARCH as a walk of DuckDB's json_tree; an escape character other than NULL has
// no counterpart, and the call stays.
Outcome json_search(Expression& node, const Pair& pair) {
  const std::size_t n = argc(node);
  if (n < 3 || n > 5 || !pair.to(kDuckDB)) return Outcome::decline();
  const CompactText* mode = string_text(arg(node, 1));
  if (!mode) return Outcome::decline();
  const bool one = iequals(*mode, "one");
  if (!one && !iequals(*mode, "all")) return Outcome::decline();
  if (n >= 4 && !arg(node, 3).is(Kind::Null)) return Outcome::decline();
  auto doc = generate_with_defaults(arg(node, 0));
  auto search = generate_with_defaults(arg(node, 2));
  Result<std::string> path = n == 5 ? generate_with_defaults(arg(node, 4)) : Result<std::string>(std::string("'$'"));
  if (!doc || !search || !path) return Outcome::decline();
  std::string sql = one ? "(SELECT TO_JSON(__jt.fullkey) FROM json_tree(" : "(SELECT TO_JSON(LIST(__jt.fullkey)) FROM json_tree(";
  sql += *doc + ", " + *path + ") AS __jt WHERE __jt.atom = TO_JSON(" + *search + ")";
  sql += one ? " ORDER BY __jt.id LIMIT 1)" : ")";
  return Outcome::done(Expression::make<Kind::Raw>(Raw{std::move(sql)}));
}

bool is_int64(std::string_view s) {
  std::int64_t v = 0;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, v);
  return ec == std::errc() && p == end && !s.empty();
}

// SingleStore's key-by-key extraction as one path.
Outcome singlestore_extract(Expression& node, const Pair& pair) {
  if (argc(node) < 2 || !pair.from(DialectSet::of(D::SingleStore))) return Outcome::decline();
  const bool bson = upper(fn_of(node).name) == "BSON_EXTRACT_BSON";
  std::string path = "$";
  const std::vector<Expression>& a = fn_of(node).args;
  for (std::size_t i = 1; i < a.size(); ++i)
    if (const CompactText* key = string_text(a[i])) path += is_int64(*key) ? "[" + *key + "]" : "." + *key;
  return Outcome::done(call(bson ? "JSONB_EXTRACT" : "JSON_EXTRACT", args_of(take_arg(node, 0), str_lit(path))));
}

Outcome json_arrayagg(Expression& node, const Pair& pair) {
  if (!pair.to(kPostgreSQL)) return Outcome::decline();
  fn_of(node).name = "JSON_AGG";
  return Outcome::done(std::move(node));
}

Outcome json_format(Expression& node, const Pair& pair) {
  if (argc(node) != 1) return Outcome::decline();
  if (pair.to(kBigQuery)) return renamed(node, "TO_JSON_STRING");
  if (pair.to(kDuckDB)) return Outcome::done(cast_node(call("TO_JSON", args_of(take_arg(node, 0))), DataType(DataType::Text{})));
  if (!pair.to(kSparkPair)) return Outcome::decline();
  Expression a = take_arg(node, 0);
  if (pair.from(kTrinoFamily))
    if (const UnaryFunc* json = a.get_as<UnaryFunc>(); json && a.is(Kind::ParseJson))
      if (const CompactText* text = string_text(json->this_)) {
        // Spark reads only objects and arrays: the value goes in a one-element array whose
        // brackets the pattern strips again.
        Expression wrapped = str_lit("[" + *text + "]");
        Expression schema = call("SCHEMA_OF_JSON", args_of(deep_copy(wrapped)));
        Expression json_text = call("TO_JSON", args_of(call("FROM_JSON", args_of(std::move(wrapped), std::move(schema)))));
        return Outcome::done(call("REGEXP_EXTRACT", args_of(std::move(json_text), str_lit("^.(.*).$"), int_lit(1))));
      }
  // A value that is JSON text already is not encoded twice; TO_JSON reads as its own kind too.
  if (Function* f = a.get_if<Kind::Function>(); f && iequals(f->name, "TO_JSON") && f->args.size() == 1) {
    Expression inner = std::move(f->args[0]);
    a = std::move(inner);
  } else if (UnaryFunc* j = a.get_as<UnaryFunc>(); j && a.is(Kind::ToJson)) {
    Expression inner = std::move(j->this_);
    a = std::move(inner);
  } else if (Cast* c = a.get_if<Kind::Cast>(); c && (c->to.is<DataType::Json>() || c->to.is<DataType::JsonB>())) {
    Expression inner = std::move(c->this_);
    a = std::move(inner);
  }
  return Outcome::done(call("TO_JSON", args_of(std::move(a))));
}

// ---- JSON extraction on the engine targets area

// SQLite's ->> answers a JSON number as a number; the text functions answer its text, which
// compares unequal to the number there.
Expression scalar_text(Expression e, const Pair& pair) {
  return pair.to(DialectSet::of(D::SQLite)) ? cast_node(std::move(e), DataType(DataType::Text{})) : std::move(e);
}

// GET_JSON_OBJECT answers a scalar's text and an object's or array's JSON text, as ->> and
// JSON_EXTRACT_PATH_TEXT do.
Outcome get_json_object(Expression& node, const Pair& pair) {
  if (argc(node) != 2) return Outcome::decline();
  if (pair.to(DialectSet::of(D::DuckDB, D::SQLite)))
    return Outcome::done(scalar_text(arrow<Kind::JsonExtractScalar>(take_arg(node, 0), take_arg(node, 1)), pair));
  if (!pair.to(DialectSet::of(D::PostgreSQL, D::MySQL))) return Outcome::decline();
  const CompactText* text = string_text(arg(node, 1));
  if (!text) return Outcome::decline();
  if (pair.to(DialectSet::of(D::MySQL))) {
    // MySQL's path names the same keys and indexes where it has only these.
    if (!plain_json_path_steps(*text)) return Outcome::decline();
    Expression path = take_arg(node, 1);
    return Outcome::done(mysql_json_text(take_arg(node, 0), std::move(path)));
  }
  std::vector<Expression> args = args_of(take_arg(node, 0));
  for (const std::string& key : parse_json_path_segments(*text)) {
    if (key.empty()) break;
    args.push_back(str_lit(key));
  }
  return Outcome::done(call("JSON_EXTRACT_PATH_TEXT", std::move(args)));
}

// JSON_VALUE answers NULL for an object or an array it finds, where the targets' text extraction
// answers its JSON text: the JSON found is told by its first character.
Expression scalar_only(Expression text, Expression found) {
  SubstringFunc sub;
  sub.this_ = cast_node(paren(std::move(found)), DataType(DataType::Text{}));
  sub.start = int_lit(1);
  sub.length = int_lit(1);
  Expression first = Expression::make<Kind::Substring>(std::move(sub));
  std::vector<std::pair<Expression, Expression>> whens;
  for (const char* open : {"[", "{"}) whens.emplace_back(str_lit(open), null_node());
  return case_node(std::move(first), std::move(whens), std::move(text));
}

// T-SQL's JSON_VALUE (scalar text) and JSON_QUERY (JSON text) of a literal path. The lax mode,
// the default, is what these targets do; a strict path raises errors they would not, and stays.
Outcome tsql_extraction_for_engines(Expression& node, const Pair& pair, bool scalar) {
  const bool postgres = pair.to(DialectSet::of(D::PostgreSQL));
  if (!postgres && !pair.to(DialectSet::of(D::DuckDB, D::SQLite))) return Outcome::decline();
  const CompactText* text = string_text(arg(node, 1));
  if (!text) return Outcome::decline();
  std::string_view path = *text;
  while (!path.empty() && path.front() == ' ') path.remove_prefix(1);
  if (path.size() >= 6 && iequals(path.substr(0, 6), "strict")) return Outcome::decline();
  if (path.size() >= 3 && iequals(path.substr(0, 3), "lax")) path.remove_prefix(3);
  while (!path.empty() && path.front() == ' ') path.remove_prefix(1);
  Expression doc = take_arg(node, 0);
  if (!postgres) {
    Expression p = str_lit(std::string(path));
    if (!scalar) return Outcome::done(arrow(std::move(doc), std::move(p)));
    Expression found = arrow(doc.clone(), p.clone());
    return Outcome::done(
        scalar_only(scalar_text(arrow<Kind::JsonExtractScalar>(std::move(doc), std::move(p)), pair), std::move(found)));
  }
  std::vector<Expression> args = args_of(std::move(doc));
  for (const std::string& key : parse_json_path_segments(path)) {
    if (key.empty()) break;
    args.push_back(str_lit(key));
  }
  if (!scalar) return Outcome::done(call("JSON_EXTRACT_PATH", std::move(args)));
  std::vector<Expression> found;
  for (const Expression& a : args) found.push_back(a.clone());
  return Outcome::done(scalar_only(call("JSON_EXTRACT_PATH_TEXT", std::move(args)), call("JSON_EXTRACT_PATH", std::move(found))));
}

constexpr std::array kGetJsonObject{&get_json_object};

// ---- casts and numerics area: PostgreSQL's path-text extraction for MySQL

// MySQL has no JSON_EXTRACT_SCALAR: the text of the value is JSON_UNQUOTE over JSON_EXTRACT, a
// JSON null NULL.
Outcome json_extract_path_text_for_mysql(Expression& node, const Pair& pair) {
  if (argc(node) < 2 || !pair.to(kMysqlPair) || upper(fn_of(node).name) != "JSON_EXTRACT_PATH_TEXT" ||
      pair.source == pair.target || !snowflake_path_as_keys(node, pair) || !keys_are_literals(fn_of(node).args))
    return Outcome::decline();
  Expression path = path_of_keys(fn_of(node).args);
  Expression doc = take_arg(node, 0);
  return Outcome::done(mysql_json_text(std::move(doc), std::move(path)));
}

// JSON_UNQUOTE of JSON_EXTRACT (or of ->, which it may have become already) is the text
// extraction ->>, whose rules write it for the targets.
Outcome json_unquote_of_extract(Expression& node, const Pair& pair) {
  if (argc(node) != 1 || pair.source == pair.target || !pair.to(DialectSet::of(D::PostgreSQL, D::DuckDB, D::SQLite)))
    return Outcome::decline();
  Expression& inner = fn_of(node).args[0];
  Expression doc, path;
  if (Function* f = inner.get_if<Kind::Function>(); f && iequals(f->name, "JSON_EXTRACT") && f->args.size() == 2) {
    doc = std::move(f->args[0]);
    path = std::move(f->args[1]);
  } else if (JsonExtractFunc* j = inner.get_if<Kind::JsonExtract>();
             j && !j->hash_arrow_syntax && !j->returning && !j->wrapper_option && !j->quotes_option &&
             !j->on_error) {
    doc = std::move(j->this_);
    path = std::move(j->path);
  } else {
    return Outcome::decline();
  }
  Expression text = arrow<Kind::JsonExtractScalar>(std::move(doc), std::move(path));
  return Outcome::done(dialects::cross_dialect_rewrite(std::move(text), pair.source, pair.target));
}

constexpr std::array kJsonUnquote{&json_unquote_of_extract};
constexpr std::array kJsonExtractPath{&json_extract_path_text_for_mysql, &json_extract_path};
constexpr std::array kJsonExtractScalar{&json_extract_scalar};
constexpr std::array kJsonQuery{&json_query};
constexpr std::array kParseJson{&parse_json};
constexpr std::array kStructExtract{&struct_extract};
constexpr std::array kToVariant{&to_variant};
constexpr std::array kJsonValue{&json_value};
constexpr std::array kJsonExtract{&json_extract};
constexpr std::array kJsonSearch{&json_search};
constexpr std::array kSinglestoreExtract{&singlestore_extract};
// Whether a value is visibly a JSON array: an array aggregate or an array built, in the source's
// form or the target's.
bool is_json_array_value(const Expression& e) {
  if (e.is(Kind::JSONArrayAgg) || e.is(Kind::JsonArrayAgg) || e.is(Kind::JsonArray) || e.is(Kind::JSONArray)) return true;
  if (const AggregateFunction* a = e.get_if<Kind::AggregateFunction>()) {
    static constexpr std::string_view kArrays[] = {"JSON_AGG", "JSONB_AGG", "JSON_ARRAYAGG", "JSON_GROUP_ARRAY"};
    for (std::string_view n : kArrays)
      if (iequals(a->name, n)) return true;
    return false;
  }
  const Function* f = e.get_if<Kind::Function>();
  if (!f) return false;
  if (iequals(f->name, "JSON_ARRAY")) return true;
  // DuckDB's ordered aggregate: TO_JSON(LIST(...)).
  if (iequals(f->name, "TO_JSON") && f->args.size() == 1)
    if (const AggregateFunction* a = f->args[0].get_if<Kind::AggregateFunction>()) return iequals(a->name, "LIST");
  return false;
}

// MySQL's JSON_LENGTH counts an array's elements, an object's keys and 1 for a scalar (JSON null
// too), and is NULL for SQL NULL. Each target that lacks it tells a document's kind in its own words;
// a target's JSON_ARRAY_LENGTH counts only arrays.
constexpr DialectSet kJsonLengthSources = DialectSet::of(D::MySQL, D::TiDB);
struct JsonLengthForm {
  DialectSet targets;
  std::string_view form;  // _ql_1 the document
};
constexpr JsonLengthForm kJsonLengthForms[] = {
    {DialectSet::of(D::PostgreSQL),
     "CASE WHEN _ql_1 IS NULL THEN NULL WHEN JSON_TYPEOF(CAST(_ql_1 AS JSON)) = 'array' "
     "THEN JSON_ARRAY_LENGTH(CAST(_ql_1 AS JSON)) WHEN JSON_TYPEOF(CAST(_ql_1 AS JSON)) = 'object' "
     "THEN (SELECT COUNT(*) FROM JSON_OBJECT_KEYS(CAST(_ql_1 AS JSON))) ELSE 1 END"},
    {DialectSet::of(D::SQLite),
     "CASE WHEN _ql_1 IS NULL THEN NULL WHEN JSON_TYPE(_ql_1) = 'array' THEN JSON_ARRAY_LENGTH(_ql_1) "
     "WHEN JSON_TYPE(_ql_1) = 'object' THEN (SELECT COUNT(*) FROM JSON_EACH(_ql_1)) ELSE 1 END"},
    {DialectSet::of(D::DuckDB),
     "CASE WHEN _ql_1 IS NULL THEN NULL WHEN JSON_TYPE(_ql_1) = 'ARRAY' THEN JSON_ARRAY_LENGTH(_ql_1) "
     "WHEN JSON_TYPE(_ql_1) = 'OBJECT' THEN LEN(JSON_KEYS(_ql_1)) ELSE 1 END"},
};

// SQLite's JSON calls read a path of their own (NULL where it names no value).
constexpr JsonLengthForm kJsonLengthAtPathForms[] = {
    {DialectSet::of(D::SQLite),
     "CASE WHEN JSON_TYPE(_ql_1, _ql_2) IS NULL THEN NULL WHEN JSON_TYPE(_ql_1, _ql_2) = 'array' "
     "THEN JSON_ARRAY_LENGTH(_ql_1, _ql_2) WHEN JSON_TYPE(_ql_1, _ql_2) = 'object' "
     "THEN (SELECT COUNT(*) FROM JSON_EACH(_ql_1, _ql_2)) ELSE 1 END"},
};

Outcome json_length(Expression& node, const Pair& pair) {
  // JSON_LENGTH(doc, path) is the length of the value the path names, NULL where it names none: that
  // of the extracted value, for a literal path naming one value (no wildcard).
  if (argc(node) == 2 && pair.from(kJsonLengthSources) && pair.to(DialectSet::of(D::PostgreSQL, D::DuckDB, D::SQLite))) {
    const CompactText* path = string_text(fn_of(node).args[1]);
    if (!path || path->view().find('*') != std::string_view::npos) return Outcome::decline();
    // The whole document.
    if (path->view() == "$") {
      fn_of(node).args.pop_back();
      return json_length(node, pair);
    }
    // A target whose JSON calls take the path themselves.
    for (const JsonLengthForm& row : kJsonLengthAtPathForms) {
      if (!pair.to(row.targets)) continue;
      if (transforms::unrepeatable(fn_of(node).args[0])) return Outcome::decline();
      auto form = duckdb::parse_template_sql("SELECT " + std::string(row.form));
      if (!form) return Outcome::done(unexpected(std::move(form).error()));
      Select* one = form->get<Kind::Subquery>().this_.get_if<Kind::Select>();
      if (!one || one->expressions.size() != 1) return Outcome::decline();
      auto with_doc = spark::replace_parameter(std::move(one->expressions.front()), "_ql_1", fn_of(node).args[0]);
      if (!with_doc) return Outcome::done(unexpected(std::move(with_doc).error()));
      return Outcome::done(spark::replace_parameter(std::move(*with_doc), "_ql_2", fn_of(node).args[1]));
    }
    // The others: the length of the source's own extraction, as JSON (a scalar stays a JSON
    // scalar, which counts 1).
    auto parsed = pipeline::parse_in(pair.source, "SELECT JSON_EXTRACT(_ql_1, _ql_2)");
    if (!parsed) return Outcome::done(unexpected(std::move(parsed).error()));
    Select* form = parsed->empty() ? nullptr : parsed->front().get_if<Kind::Select>();
    if (!form || form->expressions.size() != 1) return Outcome::decline();
    auto with_doc = spark::replace_parameter(std::move(form->expressions.front()), "_ql_1", fn_of(node).args[0]);
    if (!with_doc) return Outcome::done(unexpected(std::move(with_doc).error()));
    auto extracted = spark::replace_parameter(std::move(*with_doc), "_ql_2", fn_of(node).args[1]);
    if (!extracted) return Outcome::done(unexpected(std::move(extracted).error()));
    fn_of(node).args.clear();
    fn_of(node).args.push_back(std::move(*extracted));
    return json_length(node, pair);
  }
  if (argc(node) != 1) return Outcome::decline();
  const Expression& doc = fn_of(node).args[0];
  if (is_json_array_value(doc) && pair.to(DialectSet::of(D::PostgreSQL, D::DuckDB, D::SQLite)))
    return renamed(node, "JSON_ARRAY_LENGTH");
  if (!pair.from(kJsonLengthSources)) return Outcome::decline();
  for (const JsonLengthForm& row : kJsonLengthForms) {
    if (!pair.to(row.targets)) continue;
    // The form reads the document four times.
    if (transforms::unrepeatable(doc)) return Outcome::decline();
    auto parsed = duckdb::parse_template_sql("SELECT " + std::string(row.form));
    if (!parsed) return Outcome::done(unexpected(std::move(parsed).error()));
    Select* form = parsed->get<Kind::Subquery>().this_.get_if<Kind::Select>();
    if (!form || form->expressions.size() != 1) return Outcome::decline();
    return Outcome::done(spark::replace_parameter(std::move(form->expressions.front()), "_ql_1", doc));
  }
  return Outcome::decline();
}

// JSONB_BUILD_OBJECT keeps the last of keys written twice and JSON_OBJECT not always: keys that
// are distinct texts read alike under either.
Outcome jsonb_build_object(Expression& node, const Pair& pair) {
  if (!pair.to(DialectSet::of(D::MySQL, D::DuckDB))) return Outcome::decline();
  const std::vector<Expression>& args = fn_of(node).args;
  if (args.size() % 2 != 0) return Outcome::decline();
  std::vector<std::string_view> keys;
  for (std::size_t i = 0; i < args.size(); i += 2) {
    const CompactText* key = string_text(args[i]);
    if (!key) return Outcome::decline();
    for (std::string_view k : keys)
      if (k == key->view()) return Outcome::decline();
    keys.push_back(key->view());
  }
  return renamed(node, "JSON_OBJECT");
}

constexpr std::array kJsonArrayagg{&json_arrayagg};
constexpr std::array kJsonFormat{&json_format};
constexpr std::array kJsonLength{&json_length};
constexpr std::array kJsonbBuildObject{&jsonb_build_object};

constexpr std::array kRows{
    NameArm{"JSON_EXTRACT_PATH", kJsonExtractPath},
    NameArm{"JSON_EXTRACT_PATH_TEXT", kJsonExtractPath},
    NameArm{"JSON_EXTRACT_SCALAR", kJsonExtractScalar},
    NameArm{"JSON_QUERY", kJsonQuery},
    NameArm{"PARSE_JSON", kParseJson},
    NameArm{"STRUCT_EXTRACT", kStructExtract},
    NameArm{"TO_VARIANT", kToVariant},
    NameArm{"JSON_VALUE", kJsonValue},
    NameArm{"JSON_EXTRACT", kJsonExtract},
    NameArm{"JSON_SEARCH", kJsonSearch},
    NameArm{"JSON_UNQUOTE", kJsonUnquote},
    NameArm{"JSON_EXTRACT_JSON", kSinglestoreExtract},
    NameArm{"BSON_EXTRACT_BSON", kSinglestoreExtract},
    NameArm{"JSON_ARRAYAGG", kJsonArrayagg},
    NameArm{"JSON_FORMAT", kJsonFormat},
    NameArm{"JSON_LENGTH", kJsonLength},
    NameArm{"JSONB_BUILD_OBJECT", kJsonbBuildObject},
    NameArm{"JSON_BUILD_OBJECT", kJsonbBuildObject},
    // ---- JSON extraction on the engine targets area
    NameArm{"GET_JSON_OBJECT", kGetJsonObject},
};

}  // namespace

const std::span<const NameArm> kJsonNames{kRows.data(), kRows.size()};

}  // namespace vernatic::normalise
