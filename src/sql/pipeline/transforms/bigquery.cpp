// The BigQuery per-node transform: its dispatch over node kinds, GROUP BY over select aliases,
// casts and type names, and table functions.
#include "sql/pipeline/transforms/bigquery.hpp"

#include <utility>

#include "sql/pipeline/kit/engine_bridge.hpp"
#include "sql/pipeline/kit/lowerings.hpp"
#include "sql/pipeline/kit/readers.hpp"
#include "sql/pipeline/kit/text_chain.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/time.hpp"

namespace vernatic::bigquery {
namespace {

using namespace xform;
using normalise::replace_chain;

// Rewrites one syntax-tree node at a time into BigQuery's form. transform_expr switches on the
// node's kind and hands it to a small helper that moves the operands out and builds a call,
// another node kind, or the same node with fields adjusted. Generic calls go on to
// transform_function, and casts and bare types share map_type_names, which leans on map_data_type.
// transform_acts_on and transform_keeps answer in advance whether a node would change, so they
// repeat the conditions of the rules and have to be edited together with them. The helpers do not
// descend into children; each sees just the node it is given.
template <Kind K>
Expression call_of(Expression&& node, std::string_view name) {
  return call(name, args_of(std::move(node.get_as<UnaryFunc>()->this_)));
}

// Counterpart of call_of for kinds whose payload is their own type and not the shared UnaryFunc.
// Only this_ reaches the new call; any other field of the node is left behind.
template <Kind K>
Expression this_call(Expression&& node, std::string_view name) {
  return call(name, args_of(std::move(node.get<K>().this_)));
}

// The aggregate as a call of its BigQuery name, keeping DISTINCT, which changes what it counts.
Expression agg_call(Expression&& node, std::string_view name) {
  AggFunc& a = *node.get_as<AggFunc>();
  Expression out = call(name, args_of(std::move(a.this_)));
  // The flag is set after the build because call takes just a name and arguments. Without this
  // line COUNTIF(DISTINCT x) would come out as COUNTIF(x).
  out.get<Kind::Function>().distinct = a.distinct;
  return out;
}

// Shared by array_contains, which needs UNNEST as a FROM source, and by the Explode and
// ExplodeOuter cases, which both end as a plain UNNEST of their operand.
Expression unnest_of(Expression x) {
  UnnestFunc u;
  u.this_ = std::move(x);
  return Expression::make<Kind::Unnest>(std::move(u));
}

// A JSON path text made absolute: '$...' kept, '[...]' under '$', anything else under '$.'.
Expression absolute_json_path(Expression path) {
  const CompactText* t = string_text(path);
  // A path that is not a string literal, such as a column or a parameter, cannot be edited as text
  // and goes through as it came.
  if (!t) return path;
  if (!t->empty() && (*t)[0] == '$') return path;
  // '[0].x' becomes '$[0].x', with no dot before the bracket, while 'a.b' falls to the last line
  // and becomes '$.a.b'. absolute_path in bigquery_functions.cpp applies the same rule to
  // GET_PATH, so a change here belongs there too.
  if (!t->empty() && (*t)[0] == '[') return str_lit("$" + *t);
  return str_lit("$." + *t);
}

// EXISTS(SELECT 1 FROM UNNEST(array) AS _col WHERE _col = value).
Expression array_contains(Expression node) {
  BinaryFunc& f = *node.get_as<BinaryFunc>();
  Alias a;
  a.this_ = unnest_of(std::move(f.this_));
  // The alias names the unnested element and is what the WHERE clause below compares, so the two
  // spellings of _col must stay equal.
  a.alias = make_identifier("_col");
  Select s;
  s.expressions.push_back(int_lit(1));
  s.from.emplace();
  s.from->expressions.push_back(Expression::make<Kind::Alias>(std::move(a)));
  s.where_clause.emplace();
  // Equality with NULL is not true in SQL, so a NULL value matches no element and EXISTS gives
  // false where another dialect's function might give NULL.
  s.where_clause->this_ = binary<Kind::Eq>(Expression::column("_col"), std::move(f.expression));
  Exists e;
  e.this_ = Expression::make<Kind::Select>(std::move(s));
  e.not_ = false;
  return Expression::make<Kind::Exists>(std::move(e));
}

// Picks the BigQuery function by the power of ten the number is counted in: 0 is seconds, 3
// milliseconds, 6 microseconds, and a missing scale counts as 0.
Expression unix_to_time(Expression node) {
  UnixToTime& u = node.get<Kind::UnixToTime>();
  const std::int64_t scale = u.scale.value_or(0);
  if (scale == 0) return call("TIMESTAMP_SECONDS", args_of(std::move(u.this_)));
  if (scale == 3) return call("TIMESTAMP_MILLIS", args_of(std::move(u.this_)));
  if (scale == 6) return call("TIMESTAMP_MICROS", args_of(std::move(u.this_)));
  // Other scales are brought down to seconds first. Scale 9 gives TIMESTAMP_SECONDS(CAST(x /
  // POWER(10, 9) AS INT64)); the cast is needed because the division yields a fraction and
  // TIMESTAMP_SECONDS takes an integer, so precision below a second is lost.
  Expression div = binary<Kind::Div>(std::move(u.this_), call("POWER", args_of(int_lit(10), int_lit(scale))));
  return call("TIMESTAMP_SECONDS", args_of(cast_node(std::move(div), custom_type("INT64"))));
}

// IF(c, t, NULL): the node stays an IfFunc, which BigQuery's generator writes as IF(...) and the
// other generators in their own forms (CASE, IIF); a call named IF would reach them as written.
Expression if_func(Expression node) {
  IfFunc& f = node.get<Kind::IfFunc>();
  // SQL gives NULL for a missing ELSE, but BigQuery's IF requires all three arguments, so the NULL
  // is written out.
  if (!f.false_value) f.false_value = null_node();
  f.original_name.reset();
  f.inferred_type.reset();
  return node;
}

// The operands keep their order, and the unit goes last as BigQuery expects. It is built as an
// identifier because BigQuery reads a bare word there, DATE_DIFF(a, b, DAY), and not a string. A
// node without a unit counts days.
Expression date_diff(Expression node) {
  DateDiffFunc& d = node.get<Kind::DateDiff>();
  std::string_view unit = d.unit ? std::string_view(variant_keyword(*d.unit)) : std::string_view("DAY");
  return call("DATE_DIFF", args_of(std::move(d.this_), std::move(d.expression), Expression::identifier(unit)));
}

// Appends an optional argument by moving it out, and does nothing when it is absent. The order of
// the push_present calls in a helper is therefore the argument order, and a gap closes up: a later
// argument takes the place of a missing one.
void push_present(std::vector<Expression>& out, std::optional<Expression>& e) {
  if (e) out.push_back(std::move(*e));
}

Expression date_from_parts(Expression node) {
  DateFromParts& d = node.get<Kind::DateFromParts>();
  std::vector<Expression> args;
  push_present(args, d.year);
  push_present(args, d.month);
  push_present(args, d.day);
  return call("DATE", std::move(args));
}

// The step is passed on only when the source gave one; GENERATE_ARRAY with two arguments steps by
// 1.
Expression generate_series(Expression node) {
  GenerateSeries& g = node.get<Kind::GenerateSeries>();
  std::vector<Expression> args;
  push_present(args, g.start);
  push_present(args, g.end);
  push_present(args, g.step);
  return call("GENERATE_ARRAY", std::move(args));
}

// Builds a StringAgg node and not a bare call because DISTINCT, ORDER BY, the separator and FILTER
// have fields of their own there, and a plain argument list has no place for them.
Expression group_concat(Expression node) {
  GroupConcatFunc& g = node.get<Kind::GroupConcat>();
  StringAggFunc s;
  s.this_ = std::move(g.this_);
  s.separator = std::move(g.separator);
  s.order_by = std::move(g.order_by);
  s.distinct = g.distinct;
  s.filter = std::move(g.filter);
  return Expression::make<Kind::StringAgg>(std::move(s));
}

// Drops parentheses around the first operand that an infix % needed and a call does not: MOD((a +
// 1), 7) becomes MOD(a + 1, 7). One layer is removed, and the second operand is not looked at.
Expression mod_func(Expression node) {
  BinaryFunc& f = *node.get_as<BinaryFunc>();
  if (Paren* p = f.this_.get_if<Kind::Paren>()) {
    // The inner expression is moved to a local first because it lives inside f.this_. Assigning it
    // straight to its own owner would overwrite the Paren while it is being read.
    Expression inner = std::move(p->this_);
    f.this_ = std::move(inner);
  }
  return node;
}

Expression split(Expression node) {
  SplitFunc& s = node.get<Kind::Split>();
  // Only a delimiter that is an empty string literal is replaced by a comma. A delimiter that is
  // an expression gives no text here and stays.
  if (const CompactText* t = string_text(s.delimiter); t && t->empty()) s.delimiter = str_lit(",");
  return node;
}

Expression variant_extract(Expression node) {
  JSONExtract& x = node.get<Kind::JSONExtract>();
  // Only extractions flagged as the variant form are rewritten. The others already carry a path in
  // their own form and keep their node.
  if (!x.variant_extract) return node;
  return call("JSON_EXTRACT", args_of(std::move(x.this_), absolute_json_path(std::move(x.expression))));
}

// An array literal can arrive as either of two node kinds, so this test and array_elements must
// accept the same pair.
bool is_array_node(const Expression& e) { return e.is(Kind::Array) || e.is(Kind::ArrayFunc); }

const std::vector<Expression>* array_elements(const Expression& e) {
  if (const Array* a = e.get_if<Kind::Array>()) return &a->expressions;
  if (const ArrayConstructor* a = e.get_if<Kind::ArrayFunc>()) return &a->expressions;
  return nullptr;
}

// Spreads an object built from two parallel arrays into key and value pairs: keys ['a', 'b'] with
// values [1, 2] give 'a': 1 and 'b': 2. This applies when the node has a single pair whose two
// sides are both array literals. Anything else is returned as it came.
Expression json_object(Expression node) {
  JsonObjectFunc& j = node.get<Kind::JsonObject>();
  if (j.pairs.size() != 1) return node;
  const auto& [k, v] = j.pairs[0];
  if (!is_array_node(k) || !is_array_node(v)) return node;
  const auto* keys = array_elements(k);
  const auto* values = array_elements(v);
  // Arrays of different lengths cannot be paired off one to one, so the node is left whole. Two
  // empty arrays do pass and give an object without pairs.
  if (!keys || !values || keys->size() != values->size()) return node;
  std::vector<std::pair<Expression, Expression>> pairs;
  // The elements are copied because k, v, keys and values all point into j.pairs. The new list has
  // to be complete before the assignment below destroys the old one.
  for (std::size_t i = 0; i < keys->size(); ++i) pairs.emplace_back((*keys)[i].clone(), (*values)[i].clone());
  j.pairs = std::move(pairs);
  return node;
}

// The aliased projection item whose expression a GROUP BY item repeats, or null. The projection
// is only read (the GROUP BY items are other nodes), so nothing is copied.
const Alias* repeated_alias(const Expression& group_item, const std::vector<Expression>& projection) {
  // A number in GROUP BY is a position in the select list, not a value. Without this test GROUP BY
  // 1 would match the item in SELECT 1 AS one and be turned into GROUP BY one.
  if (number_text(group_item)) return nullptr;
  for (const Expression& item : projection)
    if (const Alias* a = item.get_if<Kind::Alias>(); a && group_item == a->this_) return a;
  return nullptr;
}

// BigQuery refuses ORDER BY over an alias when GROUP BY repeats the aliased expression.
Expression group_by_aliases(Expression node) {
  Select& s = node.get<Kind::Select>();
  // Both clauses have to be present for the rewrite to be needed. A query without ORDER BY keeps
  // its GROUP BY expressions as written.
  if (!s.group_by || !s.order_by) return node;
  for (Expression& g : s.group_by->expressions) {
    // SELECT UPPER(x) AS u ... GROUP BY UPPER(x) ORDER BY u becomes GROUP BY u. If two items alias
    // the same expression, the first one in the select list gives the name.
    if (const Alias* a = repeated_alias(g, s.expressions)) {
      Column c;
      c.name = a->alias;
      g = Expression::make<Kind::Column>(std::move(c));
    }
  }
  return node;
}

// The test behind transform_keeps for a Select. It has to mirror group_by_aliases: true when a
// clause is missing, or when no GROUP BY item would be replaced by an alias.
bool group_by_kept(const Select& s) {
  if (!s.group_by || !s.order_by) return true;
  for (const Expression& g : s.group_by->expressions)
    if (repeated_alias(g, s.expressions)) return false;
  return true;
}

// Whether map_type_names hands the type back as it is: every type but those it renames.
bool type_name_kept(const DataType& t) {
  // These are the kinds that map_type_names sends through a rename. A kind added to a renaming
  // branch there must be added here as well, or transform_keeps will report such a node as
  // unchanged.
  if (t.is<DataType::Boolean>() || t.is<DataType::TinyInt>() || t.is<DataType::SmallInt>() ||
      t.is<DataType::Int>() || t.is<DataType::BigInt>() || t.is<DataType::Char>() || t.is<DataType::VarChar>() ||
      t.is<DataType::Text>() || t.is<DataType::Uuid>() || t.is<DataType::Binary>() ||
      t.is<DataType::VarBinary>() || t.is<DataType::Timestamp>())
    return false;
  const auto* c = t.get_if<DataType::Custom>();
  return !c || !(normalise::iequals(c->name, "record") || normalise::iequals(c->name, "byteint") ||
                 normalise::iequals(c->name, "timestamptz"));
}

// PARSE_*('%Y-%m-%d %H:%M:%S', s): the format in BigQuery's short spellings.
void shorten_parse_format(std::vector<Expression>& args) {
  // The format is the first argument of BigQuery's PARSE_* functions, so only that one is touched,
  // and only when it is a string literal. '%Y-%m-%d %H:%M:%S' becomes '%F %T'.
  if (args.empty()) return;
  if (const CompactText* t = string_text(args[0]))
    args[0] = str_lit(replace_chain(*t, {{"%Y-%m-%d", "%F"}, {"%H:%M:%S", "%T"}}));
}

// JSON may arrive as a built-in kind or as a custom type name, depending on how the type was read,
// so both are tested, the name without regard to case.
bool is_json_type(const DataType& t) {
  if (t.is<DataType::Json>() || t.is<DataType::JsonB>()) return true;
  const auto* c = t.get_if<DataType::Custom>();
  return c && (normalise::iequals(c->name, "json") || normalise::iequals(c->name, "jsonb"));
}

// The PARSE_* function of a cast with FORMAT to `t`, or none for a type without one.
std::optional<std::string_view> parse_function_for(const DataType& t) {
  if (t.is<DataType::Date>()) return "PARSE_DATE";
  if (t.is<DataType::Time>() || t.is<DataType::Timestamp>()) return "PARSE_TIMESTAMP";
  const auto* c = t.get_if<DataType::Custom>();
  // Below this point the type is known by its name alone. DATETIME is recognised only in this form
  // and has its own PARSE_DATETIME.
  if (!c) return std::nullopt;
  if (normalise::iequals(c->name, "date")) return "PARSE_DATE";
  if (normalise::iequals(c->name, "datetime")) return "PARSE_DATETIME";
  if (normalise::iequals(c->name, "time") || normalise::iequals(c->name, "timestamp")) return "PARSE_TIMESTAMP";
  return std::nullopt;
}

// The node transform takes map_data_type's bare names only where every target's generator
// spells that name its own way (BOOL, INT64, TIMESTAMP, the names kept as text). The character
// and binary kinds become TEXT and BLOB, which BigQuery's generator writes as STRING and BYTES: as bare
// names they would reach the other targets, on a BigQuery source, as STRING or VARBINARY, which
// PostgreSQL cannot read. Numbers with a precision keep it.
Expression map_type_names(DataType t) {
  auto kind = [](DataType d) { return Expression::make<Kind::DataType>(std::move(d)); };
  if (t.is<DataType::Boolean>() || t.is<DataType::TinyInt>() || t.is<DataType::SmallInt>() ||
      t.is<DataType::Int>() || t.is<DataType::BigInt>())
    return map_data_type(std::move(t));
  if (t.is<DataType::Char>() || t.is<DataType::VarChar>() || t.is<DataType::Text>() || t.is<DataType::Uuid>())
    return kind(DataType(DataType::Text{}));
  if (t.is<DataType::Binary>() || t.is<DataType::VarBinary>()) return kind(DataType(DataType::Blob{}));
  // Custom types go through map_data_type for the names record, byteint and timestamptz; any other
  // custom name comes back unchanged.
  if (t.is<DataType::Custom>() || t.is<DataType::Timestamp>()) return map_data_type(std::move(t));
  return kind(std::move(t));
}

// Unwraps the type from the node that map_type_names builds, since a Cast stores a bare DataType.
// The error branch is there because the getter can return null.
Result<DataType> mapped_type(DataType t) {
  Expression e = map_type_names(std::move(t));
  DataType* dt = e.get_if<Kind::DataType>();
  if (!dt) return unexpected(Error::parse(0, 0, 0, 0, "Expected DataType"));
  return std::move(*dt);
}

Result<Expression> cast_rule(Expression node) {
  Cast& c = *node.get_as<Cast>();
  // JSON and FORMAT are rewritten for a plain CAST alone. TRY_CAST and SAFE_CAST give NULL on bad
  // input, while PARSE_JSON and PARSE_DATE raise an error, so those two skip this block and stay
  // safe casts.
  if (node.is(Kind::Cast)) {
    if (is_json_type(c.to)) return unary_func<Kind::ParseJson>(std::move(c.this_));
    if (c.format) {
      if (auto fn = parse_function_for(c.to)) {
        std::vector<Expression> args;
        std::optional<Expression> zone;
        // A time zone wraps the format expression. CAST(s AS TIMESTAMP FORMAT 'YYYY-MM-DD' AT TIME
        // ZONE 'UTC') therefore yields the format '%F' and the zone 'UTC', and becomes
        // PARSE_TIMESTAMP('%F', s, 'UTC').
        if (const AtTimeZone* z = c.format->get_if<Kind::AtTimeZone>()) {
          args.push_back(cast_format_to_strftime(z->this_));
          zone = z->zone.clone();
        } else {
          args.push_back(cast_format_to_strftime(*c.format));
        }
        // BigQuery takes the format first, then the value, then the optional zone, so the value is
        // pushed between the two.
        args.push_back(std::move(c.this_));
        if (zone) args.push_back(std::move(*zone));
        return call(*fn, std::move(args));
      }
    }
  }
  // The type is moved out here, after the tests above have read it. From this line on c.to must
  // not be used.
  auto to = mapped_type(std::move(c.to));
  if (!to) return unexpected(std::move(to).error());
  // The cast is rebuilt field by field, so a field not listed here, such as the inferred type, is
  // not carried over. cast_kept checks for that field for this reason.
  Cast out;
  out.this_ = std::move(c.this_);
  out.to = std::move(*to);
  out.trailing_comments = std::move(c.trailing_comments);
  out.double_colon_syntax = c.double_colon_syntax;
  out.format = std::move(c.format);
  out.default_ = std::move(c.default_);
  if (node.is(Kind::Cast)) return Expression::make<Kind::Cast>(std::move(out));
  // TRY_CAST and SAFE_CAST meet here: BigQuery's spelling of both is SAFE_CAST.
  return Expression::make<Kind::SafeCast>(std::move(out));
}

// Whether cast_rule gives a plain CAST back as it is: no JSON target, no FORMAT it reads as a
// parse, a type it keeps, and nothing its rebuilt CAST leaves out.
bool cast_kept(const Cast& c) {
  if (is_json_type(c.to) || (c.format && parse_function_for(c.to))) return false;
  // A cast with an inferred type counts as changed even if its target type stays, because
  // cast_rule would hand it back without that type.
  return !c.inferred_type && type_name_kept(c.to);
}

// Renames column types inside the text of a return table, which is kept as a string and not as
// nodes. The leading space and the following comma or parenthesis mark a whole word, so " INT," is
// replaced while " INTERVAL," is not.
std::string widen_table_types(std::string inner) {
  inner = replace_chain(inner, {{" INT,", " INT64,"},
                                {" INT)", " INT64)"},
                                {" INTEGER,", " INT64,"},
                                {" INTEGER)", " INT64)"},
                                {" FLOAT,", " FLOAT64,"},
                                {" FLOAT)", " FLOAT64)"},
                                {" BOOLEAN,", " BOOL,"},
                                {" BOOLEAN)", " BOOL)"},
                                {" VARCHAR", " STRING"},
                                {" TEXT", " STRING"}});
  // The last column has no comma after it, and the caller has already cut the closing parenthesis,
  // so a final " INT" escapes the list above: "x INT" becomes "x INT64" here.
  constexpr std::string_view kInt = " INT";
  if (inner.size() >= kInt.size() && inner.compare(inner.size() - kInt.size(), kInt.size(), kInt) == 0)
    inner.replace(inner.size() - kInt.size(), kInt.size(), " INT64");
  return inner;
}

// Does two things in order. A return table written TABLE (...) becomes TABLE <...> and marks the
// function as a table function; then a table function whose body is a string has that string
// parsed into a query. The mark set in the first step can trigger the second.
Expression create_function(Expression node) {
  CreateFunction& cf = node.get<Kind::CreateFunction>();
  if (cf.returns_table_body) {
    const std::string& text = *cf.returns_table_body;
    std::size_t prefix = 0;
    if (text.rfind("TABLE (", 0) == 0) prefix = 7;
    else if (text.rfind("TABLE(", 0) == 0) prefix = 6;
    // A bare "TABLE(" has no inner text and no closing parenthesis to drop: left as it is.
    if (prefix != 0 && text.size() > prefix) {
      // Takes what lies between the prefix and the last character, which is the closing
      // parenthesis. "TABLE(x INT)" has 12 characters, so with prefix 6 the 5 characters "x INT"
      // are kept and the result is "TABLE <x INT64>". The text is copied before the field it
      // refers to is overwritten on the next line.
      std::string inner = widen_table_types(text.substr(prefix, text.size() - prefix - 1));
      cf.returns_table_body = "TABLE <" + inner + ">";
      cf.is_table_function = true;
    }
  }
  if (cf.is_table_function && cf.body) {
    if (const auto* s = cf.body->get_if<FunctionBody::StringLiteral>()) {
      auto statements = pipeline::parse_in(DialectType::Generic, s->_0);
      // If the string does not parse, or holds no statement, the body stays a string and no error
      // is raised. Of several statements the first becomes the body.
      if (statements && !statements->empty()) cf.body = FunctionBody(FunctionBody::Expression{std::move(statements->front())});
    }
  }
  return node;
}

}  // namespace

Expression convert_format_argument(Expression format) {
  if (const CompactText* t = string_text(format)) return str_lit(time::format_to_strftime(*t));
  return format;
}

Expression cast_format_to_strftime(const Expression& format) {
  const CompactText* t = string_text(format);
  if (!t) return format.clone();
  // Longer patterns stand before the shorter ones they contain: with HH ahead of HH24, 'HH24'
  // would turn into '%I24'. The last two entries work on what the earlier ones produced, so
  // 'YYYY-MM-DD HH24:MI:SS' first becomes '%Y-%m-%d %H:%M:%S' and then '%F %T'.
  return str_lit(replace_chain(*t, {{"YYYYMMDD", "%Y%m%d"},
                                    {"YYYY", "%Y"},
                                    {"YY", "%y"},
                                    {"MONTH", "%B"},
                                    {"MON", "%b"},
                                    {"MM", "%m"},
                                    {"DD", "%d"},
                                    {"HH24", "%H"},
                                    {"HH12", "%I"},
                                    {"HH", "%I"},
                                    {"MI", "%M"},
                                    {"SSTZH", "%S%z"},
                                    {"SS", "%S"},
                                    {"TZH", "%z"},
                                    {"%Y-%m-%d", "%F"},
                                    {"%H:%M:%S", "%T"}}));
}

Expression map_data_type(DataType type) {
  // The names are stored as custom types, which is what makes a second pass harmless: BOOL or
  // INT64 as a custom name matches none of the renames below.
  auto custom = [](std::string_view name) { return Expression::make<Kind::DataType>(custom_type(name)); };
  if (type.is<DataType::Boolean>()) return custom("BOOL");
  if (type.is<DataType::TinyInt>() || type.is<DataType::SmallInt>() || type.is<DataType::Int>() ||
      type.is<DataType::BigInt>())
    return custom("INT64");
  // map_type_names does not send floating, decimal, character or binary kinds here, so those
  // branches serve direct callers of this function.
  if (type.is<DataType::Float>() || type.is<DataType::Double>()) return custom("FLOAT64");
  if (type.is<DataType::Decimal>()) return custom("NUMERIC");
  if (type.is<DataType::Char>() || type.is<DataType::VarChar>() || type.is<DataType::String>() ||
      type.is<DataType::Text>() || type.is<DataType::Uuid>())
    return custom("STRING");
  if (type.is<DataType::Binary>() || type.is<DataType::VarBinary>() || type.is<DataType::Blob>())
    return custom("BYTES");
  if (type.is<DataType::Timestamp>()) return custom("TIMESTAMP");
  if (const auto* c = type.get_if<DataType::Custom>()) {
    if (normalise::iequals(c->name, "record")) return custom("STRUCT");
    if (normalise::iequals(c->name, "byteint")) return custom("INT64");
    if (normalise::iequals(c->name, "timestamptz")) return custom("TIMESTAMP");
  }
  return Expression::make<Kind::DataType>(std::move(type));
}

namespace {

constexpr std::string_view kStringAggregates[] = {"GROUP_CONCAT"};

// Shared by transform_aggregate_function and transform_keeps so that both give the same answer. A
// GROUP_CONCAT without arguments is left under its own name.
bool becomes_string_agg(const AggregateFunction& f) {
  return !f.args.empty() && upper_name_in(f.name, kStringAggregates);
}

}  // namespace

Expression transform_aggregate_function(AggregateFunction call_) {
  if (!becomes_string_agg(call_))
    return Expression::make<Kind::AggregateFunction>(std::move(call_));
  return call("STRING_AGG", std::move(call_.args));
}

Expression transform_method_call(MethodCall m) {
  const Column* c = m.this_.get_if<Kind::Column>();
  const std::string method = upper(m.method.name);
  // SAFE.PARSE_DATE(...) can be parsed as a method call on a column named SAFE. Only that receiver
  // with one of these three methods has its format shortened; a like-named method on anything else
  // keeps its arguments.
  if (c && c->name.name.size() == 4 && normalise::iequals(c->name.name, "SAFE") &&
      (method == "PARSE_DATE" || method == "PARSE_DATETIME" || method == "PARSE_TIMESTAMP"))
    shorten_parse_format(m.args);
  return Expression::make<Kind::MethodCall>(std::move(m));
}

// Every case takes the payload out of the node by move, so the node must not be read again after a
// helper has been given it. Of these cases, the casts can return an error through the type
// mapping.
Result<Expression> transform_expr(Expression node) {
  switch (node.kind()) {
    case Kind::Function: return transform_function(std::move(node.get<Kind::Function>()));
    case Kind::AggregateFunction: return transform_aggregate_function(std::move(node.get<Kind::AggregateFunction>()));
    case Kind::MethodCall: return transform_method_call(std::move(node.get<Kind::MethodCall>()));
    case Kind::Cast:
    case Kind::TryCast:
    case Kind::SafeCast: return cast_rule(std::move(node));
    case Kind::DataType: return map_type_names(std::move(node.get<Kind::DataType>()));
    case Kind::CreateFunction: return create_function(std::move(node));
    case Kind::DateFromUnixDate: return call_of<Kind::DateFromUnixDate>(std::move(node), "DATE_FROM_UNIX_DATE");
    case Kind::UnixDate: return call_of<Kind::UnixDate>(std::move(node), "UNIX_DATE");
    case Kind::TsOrDsToDatetime: return call_of<Kind::TsOrDsToDatetime>(std::move(node), "DATETIME");
    case Kind::FromTimeZone: return this_call<Kind::FromTimeZone>(std::move(node), "DATETIME");
    case Kind::TsOrDsToTimestamp: return call_of<Kind::TsOrDsToTimestamp>(std::move(node), "TIMESTAMP");
    case Kind::BitwiseCount: return call_of<Kind::BitwiseCount>(std::move(node), "BIT_COUNT");
    // ByteLength stays the node: the writer spells it BYTE_LENGTH here, and a BigQuery source
    // hands it on for each target's own spelling.
    case Kind::SHA: return call_of<Kind::SHA>(std::move(node), "SHA1");
    case Kind::SHA1Digest: return call_of<Kind::SHA1Digest>(std::move(node), "SHA1");
    case Kind::MD5Digest: return this_call<Kind::MD5Digest>(std::move(node), "MD5");
    case Kind::HexStringExpr: return this_call<Kind::HexStringExpr>(std::move(node), "FROM_HEX");
    case Kind::Unhex: return this_call<Kind::Unhex>(std::move(node), "FROM_HEX");
    case Kind::JSONBool: return call_of<Kind::JSONBool>(std::move(node), "BOOL");
    case Kind::Int64: return call_of<Kind::Int64>(std::move(node), "INT64");
    case Kind::StringFunc: return this_call<Kind::StringFunc>(std::move(node), "STRING");
    case Kind::JSONKeysAtDepth: return this_call<Kind::JSONKeysAtDepth>(std::move(node), "JSON_KEYS");
    case Kind::JSONValueArray: return this_call<Kind::JSONValueArray>(std::move(node), "JSON_VALUE_ARRAY");
    case Kind::CountIf: return agg_call(std::move(node), "COUNTIF");
    case Kind::VarPop: return agg_call(std::move(node), "VAR_POP");
    case Kind::ApproxDistinct: return agg_call(std::move(node), "APPROX_COUNT_DISTINCT");
    case Kind::BitwiseAndAgg: return agg_call(std::move(node), "BIT_AND");
    case Kind::BitwiseOrAgg: return agg_call(std::move(node), "BIT_OR");
    case Kind::BitwiseXorAgg: return agg_call(std::move(node), "BIT_XOR");
    case Kind::Uuid: return call("GENERATE_UUID");
    case Kind::SafeDivide: {
      SafeDivide& d = node.get<Kind::SafeDivide>();
      return call("SAFE_DIVIDE", args_of(std::move(d.this_), std::move(d.expression)));
    }
    // BigQuery has no operator for integer division, so the node is written as the DIV function.
    case Kind::IntDiv: {
      BinaryFunc& d = *node.get_as<BinaryFunc>();
      return call("DIV", args_of(std::move(d.this_), std::move(d.expression)));
    }
    case Kind::ArgMax: {
      ArgMax& a = node.get<Kind::ArgMax>();
      return call("MAX_BY", args_of(std::move(a.this_), std::move(a.expression)));
    }
    case Kind::ArgMin: {
      ArgMin& a = node.get<Kind::ArgMin>();
      return call("MIN_BY", args_of(std::move(a.this_), std::move(a.expression)));
    }
    case Kind::ApproxTopK: {
      ApproxTopK& a = node.get<Kind::ApproxTopK>();
      std::vector<Expression> args = args_of(std::move(a.this_));
      push_present(args, a.expression);
      return call("APPROX_TOP_COUNT", std::move(args));
    }
    case Kind::RegexpLike: {
      RegexpFunc& r = node.get<Kind::RegexpLike>();
      return call("REGEXP_CONTAINS", args_of(std::move(r.this_), std::move(r.pattern)));
    }
    case Kind::TimestampDiff: {
      TimestampDiff& d = node.get<Kind::TimestampDiff>();
      return call("TIMESTAMP_DIFF", args_of(std::move(d.this_), std::move(d.expression)));
    }
    case Kind::DateFromParts: return date_from_parts(std::move(node));
    case Kind::GenerateSeries: return generate_series(std::move(node));
    case Kind::IfFunc: return if_func(std::move(node));
    case Kind::DateDiff: return date_diff(std::move(node));
    case Kind::UnixToTime: return unix_to_time(std::move(node));
    // Nvl and IfNull share one payload type, so changing the kind is enough and both operands move
    // across together.
    case Kind::Nvl: return Expression::make<Kind::IfNull>(std::move(node.get<Kind::Nvl>()));
    case Kind::GroupConcat: return group_concat(std::move(node));
    case Kind::ILike: return ilike_as_lower_like(std::move(node));
    case Kind::Explode:
    case Kind::ExplodeOuter: return unnest_of(std::move(node.get_as<UnaryFunc>()->this_));
    case Kind::Random: return Expression::make<Kind::Rand>();
    case Kind::ModFunc: return mod_func(std::move(node));
    case Kind::Split: return split(std::move(node));
    case Kind::ArrayContains: return array_contains(std::move(node));
    case Kind::JSONExtract: return variant_extract(std::move(node));
    case Kind::JsonObject: return json_object(std::move(node));
    case Kind::Select: return group_by_aliases(std::move(node));
    default: return node;
  }
}

// The kinds of transform_expr's cases, which the walk hands over; keep the two lists alike.
bool transform_acts_on(Kind k) noexcept {
  // A kind listed here without a case in transform_expr costs a needless call. A case left out
  // here would not be offered its nodes and would silently do nothing.
  switch (k) {
    case Kind::AggregateFunction: case Kind::ApproxDistinct: case Kind::ApproxTopK: case Kind::ArgMax:
    case Kind::ArgMin: case Kind::ArrayContains: case Kind::BitwiseAndAgg: case Kind::BitwiseCount:
    case Kind::BitwiseOrAgg: case Kind::BitwiseXorAgg: case Kind::Cast: case Kind::CountIf:
    case Kind::CreateFunction: case Kind::DataType: case Kind::DateDiff: case Kind::DateFromParts:
    case Kind::DateFromUnixDate: case Kind::Explode: case Kind::ExplodeOuter: case Kind::FromTimeZone:
    case Kind::Function: case Kind::GenerateSeries: case Kind::GroupConcat: case Kind::HexStringExpr:
    case Kind::ILike: case Kind::IfFunc: case Kind::Int64: case Kind::IntDiv: case Kind::JSONBool:
    case Kind::JSONExtract: case Kind::JSONKeysAtDepth: case Kind::JSONValueArray:
    case Kind::JsonObject: case Kind::MD5Digest: case Kind::MethodCall: case Kind::ModFunc:
    case Kind::Nvl: case Kind::Random: case Kind::RegexpLike: case Kind::SHA: case Kind::SHA1Digest:
    case Kind::SafeCast: case Kind::SafeDivide: case Kind::Select: case Kind::Split:
    case Kind::StringFunc: case Kind::TimestampDiff: case Kind::TryCast: case Kind::TsOrDsToDatetime:
    case Kind::TsOrDsToTimestamp: case Kind::Unhex: case Kind::UnixDate: case Kind::UnixToTime:
    case Kind::Uuid: case Kind::VarPop:
      return true;
    default: return false;
  }
}

// Only the kinds common in queries are told apart: any other node counts as changed. Each test is
// the condition under which transform_expr's case returns the node untouched.
bool transform_keeps(const Expression& node) noexcept {
  // The answers may err in one direction only. False for a node that would come back untouched
  // merely costs a rebuild, as with a JSONExtract without the variant flag, while true for a node
  // that would change loses the rewrite.
  switch (node.kind()) {
    case Kind::Select: return group_by_kept(node.get<Kind::Select>());
    case Kind::Function: return function_kept(node.get<Kind::Function>());
    case Kind::AggregateFunction: return !becomes_string_agg(node.get<Kind::AggregateFunction>());
    case Kind::DataType: return type_name_kept(node.get<Kind::DataType>());
    case Kind::Cast: return cast_kept(node.get<Kind::Cast>());
    default: return false;
  }
}

}  // namespace vernatic::bigquery
