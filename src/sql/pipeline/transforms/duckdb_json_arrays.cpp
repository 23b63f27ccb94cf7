// DuckDB's rewrites of other dialects' JSON, semi-structured access and array calls.
#include <charconv>
#include <utility>

#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/transforms/duckdb.hpp"
#include "sql/pipeline/transforms/duckdb_rules.hpp"

namespace vernatic::duckdb::rules {
namespace {

using namespace xform;

std::size_t argc(const Function& f) { return f.args.size(); }
// Only the arguments move to the new call; nothing else that f holds goes with them.
Expression renamed(Function&& f, std::string_view name) { return call(name, std::move(f.args)); }

// K decides what the arrow yields: the callers pass JsonExtract for a JSON value and
// JsonExtractScalar for its text. Both kinds share the one payload struct.
template <Kind K>
Expression arrow(Expression value, Expression path) {
  JsonExtractFunc j;
  j.this_ = std::move(value);
  j.path = std::move(path);
  j.arrow_syntax = true;
  return Expression::make<K>(std::move(j));
}

// Wraps a key that is an expression, not a literal, as the root followed by a single key segment,
// so the expression survives as a node inside the path.
Expression key_path(Expression key) {
  JSONPathKey k;
  k.this_ = std::move(key);
  JSONPath p;
  p.expressions.push_back(Expression::make<Kind::JSONPathRoot>());
  p.expressions.push_back(Expression::make<Kind::JSONPathKey>(std::move(k)));
  return Expression::make<Kind::JSONPath>(std::move(p));
}

Expression subscript(Expression value, Expression index) {
  Subscript s;
  s.this_ = std::move(value);
  s.index = std::move(index);
  return Expression::make<Kind::Subscript>(std::move(s));
}

Expression array_of(std::vector<Expression> xs) {
  Array a;
  a.expressions = std::move(xs);
  return Expression::make<Kind::Array>(std::move(a));
}

// ---------------------------------------------------------------- JSON

Expression parse_json(Function&& f) { return renamed(std::move(f), "JSON"); }

// TRY_PARSE_JSON(x) becomes CASE WHEN JSON_VALID(x) THEN CAST(x AS JSON) ELSE NULL END, so the
// cast is reached just for text that parses. The test takes a clone because the cast then moves x
// away.
Expression try_parse_json(Function&& f) {
  if (argc(f) != 1) return unchanged(std::move(f));
  Expression& x = f.args[0];
  Expression valid = call("JSON_VALID", args_of(x.clone()));
  return case_node(std::nullopt, when_of(std::move(valid), cast_node(std::move(x), DataType(DataType::Json{}))),
                   null_node());
}

// The result is NULL for a good input and a message for a bad one. NULL and blank text are tested
// ahead of JSON_VALID and count as good. The last use of x moves it, so the clones have to come
// first.
Expression check_json(Function&& f) {
  if (argc(f) != 1) return unchanged(std::move(f));
  Expression& x = f.args[0];
  Expression blank = binary<Kind::Or>(is_null(x.clone()), binary<Kind::Eq>(x.clone(), str_lit("")));
  Expression fine = binary<Kind::Or>(std::move(blank), call("JSON_VALID", args_of(std::move(x))));
  return case_node(std::nullopt, when_of(std::move(fine), null_node()), str_lit("Invalid JSON"));
}

// Asks for the JSON null, not the SQL one: JSON_TYPE names the former 'NULL', while a SQL NULL
// makes the whole comparison NULL.
Expression is_null_value(Function&& f) {
  if (argc(f) != 1) return unchanged(std::move(f));
  return binary<Kind::Eq>(call("JSON_TYPE", std::move(f.args)), str_lit("NULL"));
}

Expression json_extract(Function&& f) {
  if (argc(f) != 2) return unchanged(std::move(f));
  return arrow<Kind::JsonExtract>(std::move(f.args[0]), std::move(f.args[1]));
}
// A path of several keys stays a call: one arrow with its first key alone would read another value.
Expression json_extract_path(Function&& f) {
  if (argc(f) != 2) return unchanged(std::move(f));
  return arrow<Kind::JsonExtract>(std::move(f.args[0]), std::move(f.args[1]));
}
Expression json_extract_path_text(Function&& f) {
  if (argc(f) != 2) return unchanged(std::move(f));
  return arrow<Kind::JsonExtractScalar>(std::move(f.args[0]), std::move(f.args[1]));
}
Expression json_extract_string(Function&& f) {
  if (argc(f) != 2) return unchanged(std::move(f));
  return arrow<Kind::JsonExtractScalar>(std::move(f.args[0]), std::move(f.args[1]));
}

}  // namespace

// A literal path is given the leading $ of a JSON path: 'a.b' becomes '$.a.b', '[0].a' becomes
// '$[0].a', and '$.a' stays. A path that is not a text literal goes into the arrow as it is. With
// two arguments the result is a JsonExtract in every case, which variant_path_text_cast relies on.
Expression get_path(Function&& f) {
  if (argc(f) != 2) return unchanged(std::move(f));
  Expression path = std::move(f.args[1]);
  if (const CompactText* t = string_text(path)) {
    // p is a string of its own, because path, which t points into, is overwritten below.
    const std::string p = bracket_keys_to_dotted(*t);
    if (!p.empty() && p[0] == '$') path = str_lit(p);
    else if (!p.empty() && p[0] == '[') path = str_lit("$" + p);
    else path = str_lit("$." + p);
  }
  return arrow<Kind::JsonExtract>(std::move(f.args[0]), std::move(path));
}

namespace {

// The order of the tests matters: a text key is a path whatever the value is, a value known to be
// JSON takes the arrow, and just then is a number read as a list index or a map key. What is left
// is a computed key.
Expression get(Function&& f) {
  if (argc(f) != 2) return unchanged(std::move(f));
  Expression& v = f.args[0];
  Expression& k = f.args[1];
  if (const CompactText* t = string_text(k)) return arrow<Kind::JsonExtract>(std::move(v), str_lit("$." + *t));
  // An index or a computed key into JSON: the arrow reads an element from 0, as GET does, or a key
  // by the value's type. A list's subscript would count from 1.
  if (v.is(Kind::JsonExtract) || v.is(Kind::JSONExtract) || v.is(Kind::ParseJson) || normalise::call_named(v, "JSON"))
    return arrow<Kind::JsonExtract>(std::move(v), k.is(Kind::Column) || number_text(k) ? std::move(k) : paren(std::move(k)));
  if (const CompactText* t = number_text(k)) {
    std::int64_t i = 0;
    auto [end, ec] = std::from_chars(t->data(), t->data() + t->size(), i);
    if (ec != std::errc() || end != t->data() + t->size()) i = 0;
    // A cast to MAP is the one sign of a map looked for here. Its number is a key and stays, so 2
    // remains [2], while for a list 2 becomes [3]. The bound on i keeps the increment from
    // overflowing.
    const Cast* c = v.get_if<Kind::Cast>();
    const bool map = c && c->to.is<DataType::Map>();
    // Lists count from 1 in DuckDB, from 0 where GET comes from.
    if (!map && i < INT64_MAX) ++i;
    return subscript(std::move(v), int_lit(i));
  }
  return arrow<Kind::JsonExtract>(std::move(v), key_path(std::move(k)));
}

// ---------------------------------------------------------------- arrays

Expression array_fn(Function&& f) {
  // A query as an argument needs ARRAY(SELECT ...), which collects its rows; plain values become
  // the elements of a list_value call.
  for (const Expression& a : f.args)
    if (a.is(Kind::Select) || a.is(Kind::Subquery)) return renamed(std::move(f), "ARRAY");
  return renamed(std::move(f), "list_value");
}
Expression array_construct(Function&& f) { return renamed(std::move(f), "list_value"); }
Expression list_value(Function&& f) { return array_of(std::move(f.args)); }

// ARRAY_COMPACT(x) becomes LIST_FILTER(x, _u -> NOT _u IS NULL), which drops the NULL elements and
// keeps the others in order.
Expression array_compact(Function&& f) {
  if (argc(f) != 1) return unchanged(std::move(f));
  Expression keep = normalise::lambda1("_u", not_node(is_null(Expression::column("_u"))));
  return call("LIST_FILTER", args_of(std::move(f.args[0]), std::move(keep)));
}

Expression array_flatten(Function&& f) { return renamed(std::move(f), "FLATTEN"); }
Expression array_contains(Function&& f) { return renamed(std::move(f), "ARRAY_CONTAINS"); }
Expression array_size(Function&& f) { return renamed(std::move(f), "ARRAY_LENGTH"); }

Expression array_sort(Function&& f) {
  if (argc(f) < 1) return unchanged(std::move(f));
  // Keeps the array and drops what follows it. The check above matters because resize would
  // otherwise add an element to an empty list.
  f.args.resize(1);
  return renamed(std::move(f), "ARRAY_SORT");
}

Expression is_array(Function&& f) {
  if (argc(f) != 1) return unchanged(std::move(f));
  return binary<Kind::Eq>(call("JSON_TYPE", std::move(f.args)), str_lit("ARRAY"));
}

Expression unnest_call(Function&& f) { return renamed(std::move(f), "UNNEST"); }

// Folds from the left, so a, b, c become (a OR b) OR c. The first term is read unchecked: terms
// must not be empty, which arrays_zip ensures by returning early for no arguments.
template <Kind K>
Expression chain(std::vector<Expression> terms) {
  Expression out = std::move(terms[0]);
  for (std::size_t i = 1; i < terms.size(); ++i) out = binary<K>(std::move(out), std::move(terms[i]));
  return out;
}

// Builds CASE WHEN an array is NULL THEN NULL WHEN all are empty THEN one row of NULLs ELSE
// LIST_TRANSFORM over RANGE(0, longest). For [1, 2] and [3] the range gives 0 and 1, and the rows
// are (1, 3) and (2, NULL), since a subscript past the end of a list reads NULL.
Expression arrays_zip(Function&& f) {
  const std::size_t n = argc(f);
  if (n == 0) return unchanged(std::move(f));
  const std::vector<Expression>& a = f.args;
  // Clones on each call, because every array is written several times in the result and f.args has
  // to stay whole throughout the loop.
  auto length = [&](std::size_t k) { return call("LENGTH", args_of(a[k].clone())); };
  // Fields are named by position from 1: $1, $2 and so on. The empty row and the real rows must
  // use the same names, or the branches of the CASE would differ in type.
  auto field = [](std::size_t k) { return std::optional<std::string>("$" + std::to_string(k + 1)); };
  std::vector<Expression> nulls, empties, lengths, length_nulls;
  Struct empty_row, row;
  for (std::size_t k = 0; k < n; ++k) {
    nulls.push_back(is_null(a[k].clone()));
    empties.push_back(binary<Kind::Eq>(length(k), int_lit(0)));
    lengths.push_back(length(k));
    length_nulls.push_back(is_null(length(k)));
    empty_row.fields.emplace_back(field(k), null_node());
    Expression items = varargs<Kind::Coalesce>(args_of(a[k].clone(), array_of({})));
    row.fields.emplace_back(field(k), subscript(std::move(items), binary<Kind::Add>(Expression::column("__i"), int_lit(1))));
  }
  // DuckDB's GREATEST skips NULLs, so a NULL length is tested for explicitly. A single array needs
  // neither the test nor GREATEST.
  Expression longest =
      n == 1 ? std::move(lengths[0])
             : case_node(std::nullopt, when_of(chain<Kind::Or>(std::move(length_nulls)), null_node()),
                         varargs<Kind::Greatest>(std::move(lengths)));
  Expression body = call("LIST_TRANSFORM", args_of(call("RANGE", args_of(int_lit(0), std::move(longest))),
                                                   normalise::lambda1("__i", Expression::make<Kind::Struct>(std::move(row)))));
  // The branches are tried in this order, NULL before empty. If just some arrays are empty,
  // neither branch matches and the body pads the short ones with NULL.
  std::vector<std::pair<Expression, Expression>> whens;
  whens.emplace_back(chain<Kind::Or>(std::move(nulls)), null_node());
  whens.emplace_back(chain<Kind::And>(std::move(empties)), array_of(args_of(Expression::make<Kind::Struct>(std::move(empty_row)))));
  return case_node(std::nullopt, std::move(whens), std::move(body));
}

constexpr Row kRows[] = {
    {"PARSE_JSON", parse_json},
    {"TRY_PARSE_JSON", try_parse_json},
    {"CHECK_JSON", check_json},
    {"IS_NULL_VALUE", is_null_value},
    {"JSON_EXTRACT", json_extract},
    {"JSON_EXTRACT_PATH", json_extract_path},
    {"JSON_EXTRACT_PATH_TEXT", json_extract_path_text},
    {"JSON_EXTRACT_STRING", json_extract_string},
    {"GET_PATH", get_path},
    {"GET", get},

    {"ARRAY", array_fn},
    {"ARRAY_CONSTRUCT", array_construct},
    {"ARRAY_CONSTRUCT_COMPACT", unchanged},
    {"LIST_VALUE", list_value},
    {"ARRAY_COMPACT", array_compact},
    {"ARRAY_FLATTEN", array_flatten},
    {"ARRAY_CONTAINS", array_contains},
    {"LIST_CONTAINS", array_contains},
    {"ARRAY_SIZE", array_size},
    {"CARDINALITY", array_size},
    {"ARRAY_SORT", array_sort},
    {"IS_ARRAY", is_array},
    {"FLATTEN", unnest_call},
    {"EXPLODE", unnest_call},
    {"ARRAYS_ZIP", arrays_zip},
};

}  // namespace

// The span points at a constant array of static storage, so it stays valid for the whole run.
std::span<const Row> json_and_array_rows() { return kRows; }

}  // namespace vernatic::duckdb::rules

namespace vernatic::duckdb {
namespace {

bool is_text_type(const DataType& t) {
  return t.is<DataType::Char>() || t.is<DataType::VarChar>() || t.is<DataType::String>() || t.is<DataType::Text>() ||
         t.is<DataType::TextWithLength>();
}

// A variant's string cast to text is the string, where DuckDB's cast of JSON keeps its quotes.
Expression variant_path_text_cast(Expression node) {
  Cast* c = node.get_if<Kind::Cast>();
  // A cast with a format or a default keeps its own meaning and is left alone, as is a cast to a
  // type that is not text.
  if (!c || c->format || c->default_ || !is_text_type(c->to)) return node;
  Function* f = c->this_.get_if<Kind::Function>();
  // All tests come before the move below. Two arguments are what get_path rewrites, so once f has
  // been emptied the JsonExtract is certain to follow.
  if (!f || f->args.size() != 2 || xform::upper(f->name) != "GET_PATH") return node;
  Expression path = rules::get_path(std::move(*f));
  JsonExtractFunc* j = path.get_if<Kind::JsonExtract>();
  if (!j) return node;
  // The payload is kept and only the kind changes: CAST(GET_PATH(v, 'a') AS VARCHAR) becomes
  // CAST(v ->> '$.a' AS VARCHAR). The cast stays, so a length in its type still applies.
  JsonExtractFunc scalar = std::move(*j);
  c->this_ = Expression::make<Kind::JsonExtractScalar>(std::move(scalar));
  return node;
}

}  // namespace

// Matches GET_PATH while it is still a call, so it has to run before the row rules turn those
// calls into arrows; after that it finds nothing to change.
Result<Expression> walk_variant_path_text_casts(Expression statement) {
  return rewrite_walk(std::move(statement), variant_path_text_cast);
}

}  // namespace vernatic::duckdb
