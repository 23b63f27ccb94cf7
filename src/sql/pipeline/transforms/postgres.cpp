// The PostgreSQL per-node transform: the dispatch over node kinds, operators, joins, literals,
// types, JSON and the calls chosen by name.
#include "sql/pipeline/transforms/postgres.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "sql/pipeline/kit/date_formats.hpp"
#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/transforms/positions.hpp"
#include "sql/pipeline/transforms/snowflake.hpp"

namespace vernatic::postgres {
namespace {

using namespace xform;

Expression bool_lit(bool v) { return Expression::make<Kind::Boolean>(BooleanLiteral{v}); }

Expression coalesce_of(std::vector<Expression> xs) { return varargs<Kind::Coalesce>(std::move(xs)); }

Expression position_from_start(PositionFunc& p) {
  return position_from(std::move(p.substring), std::move(p.string), std::move(p.start));
}

Expression position_of(Expression sub, Expression s, std::vector<Expression>& args) {
  PositionFunc p;
  p.substring = std::move(sub);
  p.string = std::move(s);
  if (args.size() < 3) return Expression::make<Kind::Position>(std::move(p));
  p.start = std::move(args.back());
  return position_from_start(p);
}

// Flags of a REGEXP_REPLACE with a position and an occurrence of 0 (every match): PostgreSQL
// replaces every match only under the g flag.
Expression global_flags(const Expression& flags) {
  const CompactText* t = string_text(flags);
  std::string text = t ? t->str() : std::string();
  if (text.find('g') == std::string::npos) text += 'g';
  return str_lit(text);
}

template <Kind K>
void parenthesize_operands(Expression& node) {
  BinaryOp& op = node.get<K>();
  op.left = parenthesize_json_arrow(std::move(op.left));
  op.right = parenthesize_json_arrow(std::move(op.right));
}

// The keys of a variant path, one argument each, since JSON_EXTRACT_PATH reads each argument as
// one key: a dotted key plain, a bracketed quoted key without its wrapping and escapes, and an
// element [n] as its number, which JSON_EXTRACT_PATH reads as the element from 0, as the path
// does. A path of any other step ([*]) stays one argument.
std::vector<Expression> json_keys_of_variant(Expression path) {
  const CompactText* t = string_text(path);
  if (!t) return args_of(std::move(path));
  const std::string_view s = *t;
  std::vector<Expression> keys;
  std::size_t i = 0;
  while (i < s.size()) {
    if (!keys.empty()) {
      if (s[i] == '.') {
        ++i;
        if (i == s.size() || s[i] == '[' || s[i] == '.') return args_of(std::move(path));
      } else if (s[i] != '[') {
        return args_of(std::move(path));
      }
    }
    if (s[i] != '[') {
      const std::size_t end = s.find_first_of(".[", i);
      const std::string_view key = s.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
      if (key.empty() || key.find_first_of("]\"") != std::string_view::npos) return args_of(std::move(path));
      keys.push_back(str_lit(key));
      i += key.size();
      continue;
    }
    if (i + 1 < s.size() && s[i + 1] == '"') {
      std::string key;
      std::size_t k = i + 2;
      for (; k < s.size() && s[k] != '"'; ++k) {
        if (s[k] == '\\' && k + 1 < s.size()) ++k;
        key += s[k];
      }
      if (k + 1 >= s.size() || s[k + 1] != ']') return args_of(std::move(path));
      keys.push_back(str_lit(key));
      i = k + 2;
      continue;
    }
    const std::size_t close = s.find(']', i);
    const std::string_view n = s.substr(i + 1, close == std::string_view::npos ? 0 : close - i - 1);
    if (close == std::string_view::npos || n.empty() || n.find_first_not_of("0123456789") != std::string_view::npos)
      return args_of(std::move(path));
    keys.push_back(str_lit(n));
    i = close + 1;
  }
  if (keys.empty()) return args_of(std::move(path));
  return keys;
}

}  // namespace

Expression empty_string_literal() { return str_lit(""); }

Expression parenthesize_json_arrow(Expression e) {
  if (!is_json_arrow(e)) return e;
  return paren(std::move(e));
}

// A JSON path, as an object or as a text starting with $, is written as a key list, which the
// arrow cannot carry (-> '$.a' looks up the key "$.a"): its flag stays.
void choose_arrow(JsonExtractFunc& j) {
  const CompactText* text = string_text(j.path);
  if (j.path.is(Kind::JSONPath) || (text && !text->empty() && (*text)[0] == '$')) return;
  // An arrow over a computed key stays one: the other dialects' rules read it as a key by that
  // (as a path, j ->> k reached them as another lookup).
  if (j.arrow_syntax && !number_text(j.path)) return;
  j.arrow_syntax = is_json_path_or_plain_literal(j.path);
}

bool is_json_path_or_plain_literal(const Expression& e) {
  if (e.is(Kind::JSONPath)) return true;
  if (string_text(e)) return true;
  if (const CompactText* n = number_text(e)) return n->empty() || (*n)[0] != '-';
  return false;
}

namespace {

// The types PostgreSQL spells otherwise; nothing for a type it keeps.
std::optional<DataType> rewritten_type(const DataType& t) {
  if (t.is<DataType::TinyInt>()) return DataType(DataType::SmallInt{});
  // Every writer spells the typed floats itself (PostgreSQL: REAL and DOUBLE PRECISION, BYTEA
  // for blobs), so they stay typed for the targets of a PostgreSQL source; REAL keeps its width.
  // FLOAT(p) keeps its precision, which picks the width in PostgreSQL itself.
  if (const auto* f = t.get_if<DataType::Float>(); f && !f->real_spelling && !f->precision)
    return DataType(DataType::Double{});
  if (const auto* d = t.get_if<DataType::Double>(); d && (d->precision || d->scale)) return DataType(DataType::Double{});
  if (const auto* c = t.get_if<DataType::Custom>()) {
    const std::string name = upper(c->name);
    if (name == "FLOAT8") return DataType(DataType::Double{});
    if (name == "FLOAT4") {
      DataType::Float real;
      real.real_spelling = true;
      return DataType(real);
    }
    if (name == "INT8") return DataType(DataType::BigInt{});
    if (name == "INT4") return DataType(DataType::Int{});
    if (name == "INT2") return DataType(DataType::SmallInt{});
  }
  return std::nullopt;
}

// The calls (by upper-case name) that transform_function, the MAP and GET_PATH rules and the
// date calls may rewrite; transform_expr gives any other call, bar a higher-order one, back as it
// is, and the keep test reads the same list.
constexpr std::string_view kRewrittenCalls[] = {
    "ARRAY", "ARRAY_CONSTRUCT", "ARRAY_LENGTH", "CEILING", "CHARACTER_LENGTH", "CHARINDEX", "CHAR_LENGTH",
    "DATE_FORMAT", "DATE_PARSE", "DAYNAME", "DAYOFMONTH", "DAYOFYEAR", "EDITDISTANCE", "GROUP_CONCAT", "IFNULL",
    "INSTR", "ISNULL", "LAST_DAY", "LEN", "MONTHNAME", "NEWID", "NVL", "RAND", "REGEXP_REPLACE", "SHA2", "SHA256",
    "SPLIT", "STRTOK", "SUBSTR", "TRIM", "TRUNC", "UUID",
    // The date calls.
    "DATEADD", "DATEDIFF", "FORMAT_DATE", "FROM_UNIXTIME", "GETDATE", "MAKE_DATE", "MAKE_TIME", "MAKE_TIMESTAMP",
    "MAKE_TIMESTAMPTZ", "NOW", "STRPTIME", "SYSDATETIME",
    "TIMESTAMPDIFF", "UNIX_TIMESTAMP",
    "MAP", "GET_PATH"};

bool call_kept(const Expression& node) {
  if (is_higher_order_call(node)) return false;
  const std::string_view name = node.get<Kind::Function>().name;
  return std::ranges::none_of(kRewrittenCalls, [&](std::string_view n) { return normalise::iequals(n, name); });
}

}  // namespace

Expression transform_data_type(DataType t) {
  std::optional<DataType> to = rewritten_type(t);
  return Expression::make<Kind::DataType>(to ? std::move(*to) : std::move(t));
}

namespace {

// STRTOK(s, delimiters, n): the nth of the non-empty pieces between any of the delimiter
// characters, NULL past the last. A delimiter set that is not a literal keeps the call.
std::optional<Expression> strtok_rule(Function& f) {
  auto& a = f.args;
  if (a.empty() || a.size() > 3) return std::nullopt;
  std::string delimiters = " ";
  if (a.size() >= 2) {
    const auto* text = string_text(a[1]);
    if (!text || text->empty()) return std::nullopt;
    delimiters = *text;
  }
  Expression pieces;
  if (delimiters.size() == 1) {
    pieces = call("STRING_TO_ARRAY", args_of(std::move(a[0]), str_lit(delimiters)));
  } else {
    std::string pattern = "[";
    for (char c : delimiters) {
      if (c == '\\' || c == ']' || c == '[' || c == '^' || c == '-') pattern += '\\';
      pattern += c;
    }
    pattern += ']';
    pieces = call("REGEXP_SPLIT_TO_ARRAY", args_of(std::move(a[0]), str_lit(pattern)));
  }
  BinaryFunc remove;
  remove.this_ = std::move(pieces);
  remove.expression = str_lit("");
  Subscript token;
  token.this_ = paren(Expression::make<Kind::ArrayRemove>(std::move(remove)));
  token.index = a.size() == 3 ? std::move(a[2]) : num_lit("1");
  return Expression::make<Kind::Subscript>(std::move(token));
}

// The percent codes of DATE_FORMAT and DATE_PARSE (the Trino family's, which are MySQL's) as
// template words; nothing when a code has no word, which would be written as literal text.
std::optional<std::string> percent_format_as_template(const Expression& format) {
  const CompactText* text = string_text(format);
  if (!text || text->find('%') == std::string::npos) return std::nullopt;
  std::string words = normalise::strftime_to_postgres(normalise::mysql_format_to_duckdb_strftime(*text));
  if (words.find('%') != std::string::npos) return std::nullopt;
  return words;
}

}  // namespace

Expression transform_function(Function f) {
  const std::string name = upper(f.name);
  const std::size_t n = f.args.size();
  auto& a = f.args;
  auto renamed = [&](std::string_view to) { return call(to, std::move(a)); };
  bool matched = false;
  Expression dated = date_function(f, name, matched);
  if (matched) return dated;
  // ARRAY(1, 2), the Hive family's constructor, is ARRAY[1, 2]; ARRAY(subquery) stays.
  if (name == "ARRAY" && !(n == 1 && (a[0].is(Kind::Subquery) || a[0].is(Kind::Select)))) {
    ArrayConstructor c;
    c.expressions = std::move(a);
    return Expression::make<Kind::ArrayFunc>(std::move(c));
  }
  // Snowflake's constructor; an empty one would need an element type PostgreSQL cannot guess.
  if (name == "ARRAY_CONSTRUCT" && n > 0) {
    ArrayConstructor c;
    c.expressions = std::move(a);
    c.bracket_notation = true;
    return Expression::make<Kind::ArrayFunc>(std::move(c));
  }
  if (name == "STRTOK") {
    if (std::optional<Expression> token = strtok_rule(f)) return std::move(*token);
  }
  if ((name == "DATE_FORMAT" || name == "DATE_PARSE") && n == 2) {
    if (std::optional<std::string> words = percent_format_as_template(a[1])) {
      if (name == "DATE_FORMAT") return call("TO_CHAR", args_of(std::move(a[0]), str_lit(*words)));
      // DATE_PARSE gives a timestamp without a zone.
      return cast_node(call("TO_TIMESTAMP", args_of(std::move(a[0]), str_lit(*words))), timestamp_type());
    }
  }
  // PostgreSQL's ARRAY_LENGTH needs the dimension, and gives NULL for an empty array where the
  // one-argument forms of other dialects give 0.
  if (name == "ARRAY_LENGTH" && n == 1) return call("CARDINALITY", std::move(a));
  // TRUNC(date, 'MM') truncates a date; PostgreSQL's TRUNC only numbers.
  if (name == "TRUNC" && n == 2) {
    if (std::optional<std::string_view> unit = trunc_format_unit(a[1])) {
      Expression cut = call("DATE_TRUNC", args_of(str_lit(*unit), std::move(a[0])));
      return trunc_unit_keeps_time(*unit) ? std::move(cut) : cast_node(std::move(cut), date_type());
    }
  }
  if (name == "LAST_DAY" && n == 1) {
    LastDayFunc last;
    last.this_ = std::move(a[0]);
    return date_node_rule(Expression::make<Kind::LastDay>(std::move(last)));
  }
  // The English names, without the padding that Day and Month add.
  if (name == "DAYNAME" && n == 1) return call("TO_CHAR", args_of(std::move(a[0]), str_lit("FMDay")));
  if (name == "MONTHNAME" && n == 1) return call("TO_CHAR", args_of(std::move(a[0]), str_lit("FMMonth")));
  // SECOND(x), where a dialect has it, is the whole second; PostgreSQL's EXTRACT keeps the fraction.
  if (name == "SECOND" && n == 1)
    return cast_node(call("FLOOR", args_of(extract(DateTimeField(DateTimeField::Second{}), std::move(a[0])))), int_type());
  if ((name == "DAYOFMONTH" || name == "DAYOFYEAR") && n == 1) {
    DateTimeField field = name == "DAYOFMONTH" ? DateTimeField(DateTimeField::Day{}) : DateTimeField(DateTimeField::DayOfYear{});
    return cast_node(extract(std::move(field), std::move(a[0])), int_type());
  }
  if ((name == "NVL" || name == "IFNULL" || name == "ISNULL") && n == 2) return coalesce_of(std::move(a));
  if ((name == "LEN" || name == "CHAR_LENGTH" || name == "CHARACTER_LENGTH") && n == 1)
    return unary_func<Kind::Length>(std::move(a[0]));
  if (name == "SUBSTR") return renamed("SUBSTRING");
  // SPLIT by a separator that reads the same as text and as a pattern (Spark's is a pattern); the
  // empty one does not: as a pattern it splits between the characters, as text not at all.
  if (name == "SPLIT" && n == 2) {
    const CompactText* sep = string_text(a[1]);
    if (sep && sep->empty()) return call("REGEXP_SPLIT_TO_ARRAY", args_of(std::move(a[0]), str_lit("")));
    if (sep && sep->find_first_of("\\^$.|?*+()[]{}") == std::string::npos) return renamed("STRING_TO_ARRAY");
  }
  if (name == "INSTR" && n >= 2) return position_of(std::move(a[1]), std::move(a[0]), a);
  if (name == "CHARINDEX" && n >= 2) return position_of(std::move(a[0]), std::move(a[1]), a);
  if (name == "TRIM" && n == 2) {
    TrimFunc t;
    t.this_ = std::move(a[0]);
    t.characters = std::move(a[1]);
    t.position = TrimPosition::Both;
    t.sql_standard_syntax = true;
    return Expression::make<Kind::Trim>(std::move(t));
  }
  if (name == "CEILING" && n == 1) {
    CeilFunc c;
    c.this_ = std::move(a[0]);
    return Expression::make<Kind::Ceil>(std::move(c));
  }
  if (name == "RAND") return Expression::make<Kind::Random>();
  if (name == "UUID" || name == "NEWID") return call("GEN_RANDOM_UUID");
  // The bit length picks the function (SHA256 for every length would give another hash), and
  // SHA2 hashes text into hex text where PostgreSQL's functions go from bytes to bytes.
  if (name == "SHA2" && n == 2) {
    const CompactText* bits = number_text(a[1]);
    for (std::string_view b : {"224", "256", "384", "512"}) {
      if (!bits || *bits != b) continue;
      Expression bytes = call("CONVERT_TO", args_of(std::move(a[0]), str_lit("UTF8")));
      return call("ENCODE", args_of(call("SHA" + std::string(b), args_of(std::move(bytes))), str_lit("hex")));
    }
  }
  if (name == "SHA256" && n == 1) return renamed("SHA256");
  if (name == "GROUP_CONCAT" && n >= 1) return renamed("STRING_AGG");
  if (name == "EDITDISTANCE" && n == 2) return renamed("LEVENSHTEIN");
  if (name == "EDITDISTANCE" && n == 3) return renamed("LEVENSHTEIN_LESS_EQUAL");
  if (name == "REGEXP_REPLACE" && n == 6) {
    const CompactText* occurrence = number_text(a[4]);
    if (occurrence && *occurrence == "0") {
      Expression flags = global_flags(a[5]);
      a.pop_back();
      a.push_back(std::move(flags));
      return renamed("REGEXP_REPLACE");
    }
  }
  return Expression::make<Kind::Function>(std::move(f));
}

namespace {

// PostgreSQL has no YEAR, MONTH, DAY ... functions: the field through EXTRACT, as the integer
// the other dialects' functions give.
Expression date_field(Expression node, DateTimeField field) {
  UnaryFunc* u = node.get_as<UnaryFunc>();
  if (!u) return node;
  return cast_node(extract(std::move(field), std::move(u->this_)), int_type());
}

// SECOND(x) is the whole second; EXTRACT keeps its fraction, which the cast alone would round.
Expression whole_second_field(Expression node) {
  UnaryFunc* u = node.get_as<UnaryFunc>();
  if (!u) return node;
  return cast_node(call("FLOOR", args_of(extract(DateTimeField(DateTimeField::Second{}), std::move(u->this_)))), int_type());
}

// RESPECT NULLS is the default, which PostgreSQL does not spell either.
// `ignore_nulls` lies in the payload of `node`, which a move of the node handle does not move.
Result<Expression> null_treatment_rule(Expression node, std::optional<bool>& ignore_nulls) {
  if (ignore_nulls == true) return unexpected(Error::unsupported("IGNORE NULLS", dialect_name(DialectType::PostgreSQL)));
  ignore_nulls.reset();
  return node;
}

// FLOOR(x, 2) and CEIL(x, -1): PostgreSQL rounds only to whole numbers, so x is scaled by an
// exact power of ten first (a floating POWER would misplace values such as 0.29). A place count
// that is not an integer literal keeps the call.
template <Kind K>
Expression rounded_to_places(Expression node, const Expression& places) {
  const Expression* digits = &places;
  bool negative = false;
  if (const UnaryOp* neg = places.get_if<Kind::Neg>()) {
    digits = &neg->this_;
    negative = true;
  }
  const auto* text = number_text(*digits);
  if (!text || text->empty() || text->size() > 3 || text->find_first_not_of("0123456789") != std::string::npos)
    return node;
  const int count = std::stoi(*text);
  auto& f = node.get<K>();
  if (count == 0) {
    if constexpr (K == Kind::Floor) f.scale.reset();
    else f.decimals.reset();
    return node;
  }
  const std::string scale = "1" + std::string(static_cast<std::size_t>(count), '0');
  Expression x = paren_if_arithmetic(std::move(f.this_));
  // A numeric divisor, or an integer x would be divided as an integer: CEIL(3, -1) is 10.
  Expression scaled =
      negative ? binary<Kind::Div>(std::move(x), num_lit(scale + ".0")) : binary<Kind::Mul>(std::move(x), num_lit(scale));
  Expression whole = call(K == Kind::Floor ? "FLOOR" : "CEIL", args_of(std::move(scaled)));
  return negative ? binary<Kind::Mul>(std::move(whole), num_lit(scale)) : binary<Kind::Div>(std::move(whole), num_lit(scale));
}

}  // namespace

namespace {

// ---- Maps, which PostgreSQL lacks: a JSONB object, and a lookup in one built in place as CASE.

// MAP(k1, v1, ...) of the Hive family, or MAP(ARRAY[k...], ARRAY[v...]); a map of other operands
// stays and the engine names it.
std::optional<Expression> map_as_jsonb(Function& f) {
  if (upper(f.name) != "MAP") return std::nullopt;
  const std::size_t n = f.args.size();
  if (n == 2) {
    ArrayConstructor* keys = f.args[0].get_if<Kind::ArrayFunc>();
    ArrayConstructor* values = f.args[1].get_if<Kind::ArrayFunc>();
    if (keys && values) {
      if (keys->expressions.size() != values->expressions.size()) return std::nullopt;
      std::vector<Expression> args;
      for (std::size_t i = 0; i < keys->expressions.size(); ++i) {
        args.push_back(std::move(keys->expressions[i]));
        args.push_back(std::move(values->expressions[i]));
      }
      return call("JSONB_BUILD_OBJECT", std::move(args));
    }
  }
  if (n % 2 != 0 || (n == 2 && !f.args[0].is(Kind::Literal))) return std::nullopt;
  return call("JSONB_BUILD_OBJECT", std::move(f.args));
}

const std::vector<Expression>* built_map_pairs(const Expression& e) {
  const Expression* at = &e;
  at = &without_parens(*at);
  const Function* f = at->get_if<Kind::Function>();
  return f && upper(f->name) == "JSONB_BUILD_OBJECT" && f->args.size() % 2 == 0 ? &f->args : nullptr;
}

}  // namespace

bool transform_acts_on(Kind k) noexcept {
  if (is_date_node(k) || has_aggregate_node_rule(k)) return true;
  // The kinds of transform_expr's cases below; keep the two lists alike.
  switch (k) {
    case Kind::Alias: case Kind::ArrayConcat: case Kind::ArrayContainedBy: case Kind::ArrayContains:
    case Kind::ArrayPrepend: case Kind::Ceil: case Kind::Coalesce: case Kind::Contains: case Kind::CurrentUser:
    case Kind::DataType: case Kind::Day: case Kind::DayOfMonth: case Kind::DayOfYear: case Kind::Eq:
    case Kind::Explode: case Kind::ExplodeOuter: case Kind::ExplodingGenerateSeries: case Kind::FirstValue:
    case Kind::Floor: case Kind::Function: case Kind::Glob: case Kind::Gt: case Kind::Gte: case Kind::Hour:
    case Kind::ILike: case Kind::IfNull: case Kind::In: case Kind::IntDiv: case Kind::JSONExtract:
    case Kind::JSONPathRoot: case Kind::Join: case Kind::JsonExtract: case Kind::JsonExtractScalar: case Kind::Lag:
    case Kind::LastValue: case Kind::Lateral: case Kind::Lead: case Kind::Like: case Kind::Literal: case Kind::Lt:
    case Kind::Lte: case Kind::Minute: case Kind::Month: case Kind::Neq: case Kind::Not: case Kind::Nvl:
    case Kind::Position: case Kind::Quarter: case Kind::Rand: case Kind::Second: case Kind::StrPosition: case Kind::Subscript: case Kind::Table:
    case Kind::Trim: case Kind::Unicode: case Kind::Unnest: case Kind::Uuid: case Kind::Xor: case Kind::Year:
      return true;
    default: return false;
  }
}

bool join_kept(const Join& join) noexcept {
  return join.kind != JoinKind::CrossApply && join.kind != JoinKind::OuterApply;
}

// Kinds not told apart count as changed. Each test is the
// condition under which transform_expr's case returns the node untouched.
bool transform_keeps(const Expression& node) noexcept {
  switch (node.kind()) {
    case Kind::Literal: return !node.get<Kind::Literal>().get_if<Literal::ByteString>();
    case Kind::Eq: case Kind::Neq: case Kind::Lt: case Kind::Lte: case Kind::Gt: case Kind::Gte: {
      const BinaryOp& op = *node.get_as<BinaryOp>();
      return !is_json_arrow(op.left) && !is_json_arrow(op.right);
    }
    case Kind::Not: return !is_json_arrow(node.get<Kind::Not>().this_);
    case Kind::In: return !is_json_arrow(node.get<Kind::In>().this_);
    case Kind::Join: return join_kept(node.get<Kind::Join>());
    case Kind::Table: {
      const TableRef& t = node.get<Kind::Table>();
      return std::none_of(t.hints.begin(), t.hints.end(), is_index_hint);
    }
    case Kind::Coalesce: return !node.get<Kind::Coalesce>().original_name;
    case Kind::DataType: return !rewritten_type(node.get<Kind::DataType>());
    case Kind::Function: return call_kept(node);
    case Kind::Like: case Kind::ILike: return like_kept(node);
    case Kind::AggregateFunction: return aggregate_kept(node.get<Kind::AggregateFunction>());
    case Kind::Alias:
    case Kind::Lateral: return !snowflake::may_be_flatten_site(node);
    default: return false;
  }
}

Result<Expression> transform_expr(Expression node) {
  const Kind k = node.kind();
  if (is_date_node(k)) return date_node_rule(std::move(node));
  if (has_aggregate_node_rule(k)) return aggregate_node_rule(std::move(node));
  switch (k) {
    case Kind::Literal: {
      const auto* bytes = node.get<Kind::Literal>().get_if<Literal::ByteString>();
      if (!bytes) return node;
      Expression escaped = Expression::make<Kind::Literal>(Literal(Literal::EscapeString{bytes->_0}));
      return cast_node(std::move(escaped), DataType(DataType::VarBinary{}));
    }
    case Kind::Eq: parenthesize_operands<Kind::Eq>(node); return node;
    case Kind::Neq: parenthesize_operands<Kind::Neq>(node); return node;
    case Kind::Lt: parenthesize_operands<Kind::Lt>(node); return node;
    case Kind::Lte: parenthesize_operands<Kind::Lte>(node); return node;
    case Kind::Gt: parenthesize_operands<Kind::Gt>(node); return node;
    case Kind::Gte: parenthesize_operands<Kind::Gte>(node); return node;
    case Kind::Not: {
      UnaryOp& op = node.get<Kind::Not>();
      op.this_ = parenthesize_json_arrow(std::move(op.this_));
      return node;
    }
    case Kind::In: {
      In& in = node.get<Kind::In>();
      in.this_ = parenthesize_json_arrow(std::move(in.this_));
      return node;
    }
    // BitwiseXor keeps its kind: PostgreSQL's writer spells it #, and a marker call would reach
    // the other targets of a PostgreSQL source under that spelling.
    case Kind::ArrayContainedBy: {
      BinaryOp& op = node.get<Kind::ArrayContainedBy>();
      return binary<Kind::ArrayContainsAll>(std::move(op.right), std::move(op.left));
    }
    case Kind::Xor: {
      Xor& x = node.get<Kind::Xor>();
      if (!x.this_ || !x.expression) return bool_lit(false);
      return binary<Kind::Neq>(std::move(*x.this_), std::move(*x.expression));
    }
    case Kind::Join: {
      Join& j = node.get<Kind::Join>();
      if (join_kept(j)) return node;
      j.on = bool_lit(true);
      j.match_condition.reset();
      j.join_hint.reset();
      j.nesting_group = 0;
      j.use_inner_keyword = j.use_outer_keyword = j.deferred_condition = j.directed = false;
      return node;
    }
    case Kind::DataType: return transform_data_type(std::move(node.get<Kind::DataType>()));
    case Kind::Table: return without_index_hints(std::move(node));
    // PostgreSQL's window functions read no IGNORE NULLS, and the forms that can do without it
    // were rebuilt before this; what is left cannot be written.
    case Kind::FirstValue:
    case Kind::LastValue: {
      std::optional<bool>& ignore_nulls = node.get_as<ValueFunc>()->ignore_nulls;
      return null_treatment_rule(std::move(node), ignore_nulls);
    }
    case Kind::Lag:
    case Kind::Lead: {
      std::optional<bool>& ignore_nulls = node.get_as<LeadLagFunc>()->ignore_nulls;
      return null_treatment_rule(std::move(node), ignore_nulls);
    }
    case Kind::Floor: {
      FloorFunc& f = node.get<Kind::Floor>();
      return f.scale ? rounded_to_places<Kind::Floor>(std::move(node), *f.scale) : std::move(node);
    }
    case Kind::Ceil: {
      CeilFunc& f = node.get<Kind::Ceil>();
      return f.decimals ? rounded_to_places<Kind::Ceil>(std::move(node), *f.decimals) : std::move(node);
    }
    // TryCast and SafeCast keep their kinds: PostgreSQL's writer spells them CAST, and as casts
    // they would fail on bad values for the other targets of a PostgreSQL source.
    case Kind::Coalesce: node.get<Kind::Coalesce>().original_name.reset(); return node;
    case Kind::IfNull:
    case Kind::Nvl: {
      BinaryFunc& f = k == Kind::IfNull ? node.get<Kind::IfNull>() : node.get<Kind::Nvl>();
      return coalesce_of(args_of(std::move(f.this_), std::move(f.expression)));
    }
    case Kind::Trim: {
      TrimFunc& t = node.get<Kind::Trim>();
      if (!t.sql_standard_syntax && t.characters) t.sql_standard_syntax = true;
      return node;
    }
    case Kind::Unicode: return call("ASCII", args_of(std::move(node.get<Kind::Unicode>().this_)));
    case Kind::Rand: return Expression::make<Kind::Random>();
    // GLOB's * and ? are LIKE's % and _; LIKE's own wildcards in the pattern are escaped. A set
    // ([abc]) has no LIKE form, and the call is left.
    case Kind::Glob: {
      BinaryOp& op = node.get<Kind::Glob>();
      const CompactText* pattern = string_text(op.right);
      if (!pattern || pattern->find('[') != std::string::npos) return node;
      std::string like_pattern;
      for (char c : *pattern) {
        if (c == '*') like_pattern += '%';
        else if (c == '?') like_pattern += '_';
        else {
          if (c == '%' || c == '_' || c == '\\') like_pattern += '\\';
          like_pattern += c;
        }
      }
      LikeOp like;
      like.left = std::move(op.left);
      like.right = str_lit(like_pattern);
      return Expression::make<Kind::Like>(std::move(like));
    }
    case Kind::IntDiv: {
      BinaryFunc& f = node.get<Kind::IntDiv>();
      return call("DIV", args_of(std::move(f.this_), std::move(f.expression)));
    }
    case Kind::ArrayPrepend: {
      BinaryFunc& f = node.get<Kind::ArrayPrepend>();
      return call("ARRAY_PREPEND", args_of(std::move(f.expression), std::move(f.this_)));
    }
    case Kind::ArrayConcat: return call("ARRAY_CAT", std::move(node.get<Kind::ArrayConcat>().expressions));
    case Kind::Explode:
    case Kind::ExplodeOuter: {
      UnaryFunc& f = k == Kind::Explode ? node.get<Kind::Explode>() : node.get<Kind::ExplodeOuter>();
      UnnestFunc u;
      u.this_ = std::move(f.this_);
      return Expression::make<Kind::Unnest>(std::move(u));
    }
    case Kind::ExplodingGenerateSeries: {
      SequenceFunc& s = node.get<Kind::ExplodingGenerateSeries>();
      std::vector<Expression> args = args_of(std::move(s.start), std::move(s.stop));
      if (s.step) args.push_back(std::move(*s.step));
      return call("GENERATE_SERIES", std::move(args));
    }
    case Kind::JsonExtract: {
      JsonExtractFunc& j = node.get<Kind::JsonExtract>();
      if (!j.hash_arrow_syntax) choose_arrow(j);
      return node;
    }
    case Kind::JsonExtractScalar: {
      JsonExtractFunc& j = node.get<Kind::JsonExtractScalar>();
      if (!j.hash_arrow_syntax) choose_arrow(j);
      return node;
    }
    case Kind::JSONExtract: {
      JSONExtract& j = node.get<Kind::JSONExtract>();
      if (!j.variant_extract) return node;
      std::vector<Expression> args = args_of(std::move(j.this_));
      for (Expression& key : json_keys_of_variant(std::move(j.expression))) args.push_back(std::move(key));
      return call("JSON_EXTRACT_PATH", std::move(args));
    }
    case Kind::JSONPathRoot: return empty_string_literal();
    case Kind::CurrentUser: return call("CURRENT_USER");
    case Kind::Uuid: return call("GEN_RANDOM_UUID");
    case Kind::Position: {
      PositionFunc& p = node.get<Kind::Position>();
      if (!p.start) return node;
      return position_from_start(p);
    }
    // The writer has no start argument for POSITION: the start would be lost.
    case Kind::StrPosition: {
      StrPosition& sp = node.get<Kind::StrPosition>();
      if (!sp.position) return node;
      // POSITION finds only the first occurrence: a later one is refused, never made the first.
      if (sp.occurrence) {
        const CompactText* text = number_text(*sp.occurrence);
        if (!text || *text != "1")
          return unexpected(Error::unsupported("a search for a later occurrence (STRPOS or INSTR with an occurrence)",
                                               dialect_name(DialectType::PostgreSQL)));
      }
      PositionFunc p;
      p.substring = sp.substr ? std::move(*sp.substr) : null_node();
      p.string = std::move(sp.this_);
      p.start = std::move(*sp.position);
      return position_from_start(p);
    }
    // PostgreSQL subscripts an array constructor or a call only in parentheses.
    case Kind::Subscript: {
      Subscript& sub = node.get<Kind::Subscript>();
      if (const std::vector<Expression>* pairs = built_map_pairs(sub.this_))
        return map_lookup_as_case(*pairs, std::move(sub.index));
      if (sub.this_.is(Kind::ArrayFunc) || sub.this_.is(Kind::Array) || sub.this_.is(Kind::Function))
        sub.this_ = paren(std::move(sub.this_));
      return node;
    }
    case Kind::Year: return date_field(std::move(node), DateTimeField(DateTimeField::Year{}));
    case Kind::Month: return date_field(std::move(node), DateTimeField(DateTimeField::Month{}));
    case Kind::Day:
    case Kind::DayOfMonth: return date_field(std::move(node), DateTimeField(DateTimeField::Day{}));
    case Kind::DayOfYear: return date_field(std::move(node), DateTimeField(DateTimeField::DayOfYear{}));
    case Kind::Hour: return date_field(std::move(node), DateTimeField(DateTimeField::Hour{}));
    case Kind::Minute: return date_field(std::move(node), DateTimeField(DateTimeField::Minute{}));
    case Kind::Second: return whole_second_field(std::move(node));
    case Kind::Quarter: return date_field(std::move(node), DateTimeField(DateTimeField::Quarter{}));
    case Kind::Function:
      if (call_kept(node)) return node;
      if (auto map = map_as_jsonb(node.get<Kind::Function>())) return std::move(*map);
      if (is_higher_order_call(node)) return higher_order_rule(std::move(node));
      if (auto path = get_path_rule(node.get<Kind::Function>())) return std::move(*path);
      return transform_function(std::move(node.get<Kind::Function>()));
    case Kind::Lateral:
    case Kind::Alias: return flatten_rule(std::move(node));
    case Kind::Like:
    case Kind::ILike: return like_quantifier_rule(std::move(node));
    case Kind::ArrayContains:
    case Kind::Contains: return array_contains_rule(std::move(node));
    case Kind::Unnest: return unnest_offset_rule(std::move(node));
    default: return node;
  }
}

}  // namespace vernatic::postgres
