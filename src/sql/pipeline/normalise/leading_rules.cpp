// Stage 1: the rules tried on every node before its kind is looked at.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>
#include <utility>
#include <string_view>
#include <optional>

#include "sql/dialect_semantics.hpp"
#include "sql/dialects/generator_config.hpp"
#include "sql/function_vocabulary.hpp"
#include "sql/order_free_aggregates.hpp"
#include "sql/pipeline/kit/date_formats.hpp"
#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/kit/readers.hpp"
#include "sql/pipeline/kit/shared_nodes.hpp"
#include "sql/pipeline/kit/templates.hpp"
#include "sql/pipeline/kit/tree_search.hpp"
#include "sql/pipeline/normalise/builder_dispatch.hpp"
#include "sql/pipeline/normalise/frame.hpp"
#include "sql/pipeline/normalise/predicates.hpp"
#include "sql/pipeline/normalise/regexp_arguments.hpp"
#include "sql/pipeline/normalise/statement_helpers.hpp"
#include "sql/time.hpp"

namespace vernatic::normalise {
namespace {

using namespace sets;

std::string without_leading_ats(std::string_view name) {
  while (!name.empty() && name.front() == '@') name.remove_prefix(1);
  return std::string(name);
}

Expression dollar_brace_parameter(std::optional<std::string> name, std::optional<std::uint32_t> index, bool quoted,
                                  bool string_quoted) {
  Parameter p;
  p.name = std::move(name);
  p.index = index;
  p.style = PlaceholderStyle::DollarBrace;
  p.quoted = quoted;
  p.string_quoted = string_quoted;
  return Expression::make<Kind::Parameter>(std::move(p));
}

// T-SQL @variables become ${variables} in the Hive family.
Outcome tsql_at_column(Expression& node, const Pair& pair) {
  if (!pair.from(kTsqlFamily) || !pair.to(kHiveFamily)) return Outcome::decline();
  const Column* c = node.get_if<Kind::Column>();
  if (!c || c->table() || c->name.name.empty() || c->name.name.front() != '@') return Outcome::decline();
  return Outcome::done(dollar_brace_parameter(without_leading_ats(c->name.name), std::nullopt, false, false));
}

Outcome tsql_at_parameter(Expression& node, const Pair& pair) {
  if (!pair.from(kTsqlFamily) || !pair.to(kHiveFamily)) return Outcome::decline();
  Parameter* p = node.get_if<Kind::Parameter>();
  if (!p || p->style != PlaceholderStyle::At || !p->name) return Outcome::decline();
  return Outcome::done(dollar_brace_parameter(std::move(p->name), p->index, p->quoted, p->string_quoted));
}

// SET @x = ... in Spark and Databricks names the variable without its '@'s.
Outcome tsql_set_variables(Expression& node, const Pair& pair) {
  if (!pair.from(kTsqlFamily) || !pair.to(kSparkPair)) return Outcome::decline();
  SetStatement* set = node.get_if<Kind::SetStatement>();
  if (!set) return Outcome::decline();
  std::vector<std::optional<Expression>> names(set->items.size());
  bool any = false;
  for (std::size_t i = 0; i < set->items.size(); ++i) {
    const Expression& name = set->items[i].name;
    if (const Identifier* id = name.get_if<Kind::Identifier>(); id && !id->name.empty() && id->name.front() == '@')
      names[i] = ident_node(without_leading_ats(id->name));
    else if (const Parameter* p = name.get_if<Kind::Parameter>(); p && p->style == PlaceholderStyle::At && p->name)
      names[i] = ident_node(*p->name);
    any = any || names[i].has_value();
  }
  if (!any) return Outcome::decline();
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i]) set->items[i].name = std::move(*names[i]);
  return Outcome::done(std::move(node));
}

// Table hints are T-SQL's own.
Outcome drop_tsql_table_hints(Expression& node, const Pair& pair) {
  if (!pair.from(kTsqlFamily) || pair.to(kTsqlFamily)) return Outcome::decline();
  TableRef* t = node.get_if<Kind::Table>();
  if (!t || t->hints.empty()) return Outcome::decline();
  t->hints.clear();
  return Outcome::done(std::move(node));
}

// ---- leading rules of the cast, CREATE, FROM-list and aggregate area

std::vector<Expression>* array_elements(Expression& e) {
  if (Array* a = e.get_if<Kind::Array>()) return &a->expressions;
  if (ArrayConstructor* a = e.get_if<Kind::ArrayFunc>()) return &a->expressions;
  return nullptr;
}

// DuckDB casts a list of positional structs only as ROW values; its structs are matched by name.
Outcome bigquery_struct_array_cast(Expression& node, const Pair& pair) {
  if (!pair.from(kBigQuery) || !pair.to(kDuckDB)) return Outcome::decline();
  Cast* c = node.get_if<Kind::Cast>();
  if (!c || !c->to.is<DataType::Array>()) return Outcome::decline();
  std::vector<Expression>* elements = array_elements(c->this_);
  if (!elements) return Outcome::decline();
  if (!any_positional_struct(*elements)) return Outcome::decline();
  for (Expression& e : *elements) {
    Struct* st = e.get_if<Kind::Struct>();
    if (!st) continue;
    std::vector<Expression> values;
    for (auto& field : st->fields) values.push_back(std::move(field.second));
    e = call("ROW", std::move(values));
  }
  return Outcome::done(std::move(node));
}

// A BigQuery path written as one name (`proj.ds.t`) is split into its parts.
bool split_table_path(TableRef& t) {
  if (t.schema || t.name.name.find('.') == std::string::npos) return false;
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = t.name.name.find('.', start);
    parts.push_back(t.name.name.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (parts.size() != 2 && parts.size() != 3) return false;
  const bool quoted = t.name.quoted;
  auto part = [quoted](std::string text) {
    Identifier id = make_identifier(text);
    id.quoted = quoted;
    return id;
  };
  if (parts.size() == 3) t.catalog = part(std::move(parts[0]));
  t.schema = part(std::move(parts[parts.size() - 2]));
  t.name = part(std::move(parts.back()));
  return true;
}

Outcome bigquery_create_table_paths(Expression& node, const Pair& pair) {
  if (!pair.from(kBigQuery) || pair.to(kBigQuery)) return Outcome::decline();
  CreateTable* c = node.get_if<Kind::CreateTable>();
  if (!c) return Outcome::decline();
  // Split copies first: a rule that does not fire leaves the node as it was.
  TableRef name = deep_copy(c->name);
  std::optional<TableRef> clone = c->clone_source ? std::optional<TableRef>(deep_copy(*c->clone_source)) : std::nullopt;
  const bool split_name = split_table_path(name);
  const bool split_clone = clone && split_table_path(*clone);
  if (!split_name && !split_clone) return Outcome::decline();
  if (split_name) c->name = std::move(name);
  if (split_clone) c->clone_source = std::move(*clone);
  return Outcome::done(std::move(node));
}

// DuckDB has no SELECT AS STRUCT: the select list becomes one struct of its items.
Outcome bigquery_select_as_struct(Expression& node, const Pair& pair) {
  if (!pair.from(kBigQuery) || !pair.to(kDuckDB)) return Outcome::decline();
  Select* select = node.get_if<Kind::Select>();
  if (!select || !select->kind || *select->kind != "STRUCT") return Outcome::decline();
  Struct st;
  for (const Expression& e : select->expressions) {
    if (const Column* c = e.get_if<Kind::Column>())
      st.fields.emplace_back(c->name.name, e.clone());
    else if (const Alias* a = e.get_if<Kind::Alias>())
      st.fields.emplace_back(a->alias.name, a->this_.clone());
    else
      st.fields.emplace_back(std::nullopt, e.clone());
  }
  select->kind.reset();
  select->expressions.clear();
  select->expressions.push_back(Expression::make<Kind::Struct>(std::move(st)));
  return Outcome::done(std::move(node));
}

// Snowflake refuses IS [NOT] TRUE / FALSE over a constant; the constant is folded.
Outcome fold_boolean_test(Expression& node, const Pair& pair) {
  if (!pair.to(kSnowflake) || (!node.is(Kind::IsTrue) && !node.is(Kind::IsFalse))) return Outcome::decline();
  const IsTrueFalse& test = *node.get_as<IsTrueFalse>();
  const BooleanLiteral* b = test.this_.get_if<Kind::Boolean>();
  if (!b) return Outcome::decline();
  const bool wants = node.is(Kind::IsTrue) != test.not_;
  return Outcome::done(bool_node(b->value == wants));
}

// BigQuery's OFFSET/ORDINAL subscripts, and bare numbers (from 0), for targets whose arrays count
// from 1 or from 0.
Outcome bigquery_subscript(Expression& node, const Pair& pair) {
  static constexpr DialectSet kFromOne = DialectSet::of(D::PostgreSQL, D::DuckDB) | kTrinoFamily;
  static constexpr DialectSet kFromZero = DialectSet::of(D::Snowflake) | kSparkPair;
  if (!pair.from(kBigQuery) || !(pair.to(kFromOne) || pair.to(kFromZero))) return Outcome::decline();
  Subscript* s = node.get_if<Kind::Subscript>();
  if (!s) return Outcome::decline();
  bool ordinal = false;
  bool safe = false;
  Expression index;
  if (Function* f = s->index.get_if<Kind::Function>(); f && f->args.size() == 1) {
    const std::string name = upper_name(f->name);
    if (name == "OFFSET" || name == "SAFE_OFFSET")
      ordinal = false;
    else if (name == "ORDINAL" || name == "SAFE_ORDINAL")
      ordinal = true;
    else
      return Outcome::decline();
    safe = name.starts_with("SAFE_");
    index = std::move(f->args[0]);
  } else if (number_text(s->index)) {
    index = std::move(s->index);
  } else {
    return Outcome::decline();
  }
  const int shift = (pair.to(kFromOne) ? 1 : 0) - (ordinal ? 1 : 0);
  if (shift != 0) {
    const CompactText* text = number_text(index);
    std::optional<std::int64_t> v = text ? parse_i64(*text) : std::nullopt;
    if (v && !(shift > 0 && *v == INT64_MAX) && !(shift < 0 && *v == INT64_MIN))
      index = int_lit(*v + shift);
    else if (shift > 0)
      index = binary<Kind::Add>(std::move(index), int_lit(1));
    else
      index = binary<Kind::Sub>(std::move(index), int_lit(1));
  }
  if (safe && pair.to(kTrinoFamily)) return Outcome::done(call("ELEMENT_AT", args_of(std::move(s->this_), std::move(index))));
  s->index = std::move(index);
  parenthesise_subscripted_array(*s, pair.target);
  return Outcome::done(std::move(node));
}

// Dialects whose text calls read a number as its text (LENGTH(-12) is 3), and those whose X'..'
// literal is a binary string, whose characters are its bytes.
constexpr DialectSet kTextCallsReadNumbers = kMysqlFamily | DialectSet::of(D::TiDB, D::SQLite, D::Spark, D::Databricks,
                                                                           D::Hive, D::Snowflake, D::TSQL, D::Fabric,
                                                                           D::Oracle);
constexpr DialectSet kHexLiteralBytes = kMysqlFamily | DialectSet::of(D::TiDB, D::SQLite);

// The length of a column, whose type the text does not show, for a target that refuses a number:
// the source reads a number as its text and counts the bytes of a binary value. PostgreSQL's
// `x || ''` is text for every type but bytea, which stays bytes; DuckDB's text of a BLOB is escaped,
// so its bytes are counted apart.
Outcome length_of_a_column(Expression& node, Expression& x, bool bits, const Pair& pair) {
  if (pair.to(kDuckDB)) {
    Expression column = x.clone();
    Expression bytes = call("OCTET_LENGTH", args_of(cast_node(column.clone(), DataType(DataType::Blob{}))));
    if (bits) bytes = binary<Kind::Mul>(std::move(bytes), int_lit(8));
    x = cast_node(std::move(x), DataType(DataType::Text{}));
    // DuckDB's OCTET_LENGTH takes bytes only: the text's byte count is its own node.
    if (Function* f = node.get_if<Kind::Function>(); f && iequals(f->name, "OCTET_LENGTH")) {
      UnaryFunc text_bytes;
      text_bytes.this_ = std::move(x);
      node = Expression::make<Kind::ByteLength>(std::move(text_bytes));
    }
    return Outcome::done(case_node(call("TYPEOF", args_of(std::move(column))), when_of(str_lit("BLOB"), std::move(bytes)),
                                   std::move(node)));
  }
  DPipe text;
  text.this_ = std::move(x);
  text.expression = str_lit("");
  x = Expression::make<Kind::DPipe>(std::move(text));
  return Outcome::done(std::move(node));
}

// The length of a literal: a hex literal's count of bytes (outside MySQL's family, which reads it
// alike, a printable one reaches the target as its text), and a whole number's as that of its text,
// which the targets whose text calls take no number are given (the digits are every dialect's).
// MySQL's decimal literals are texts as written as well.
Outcome length_of_a_literal(Expression& node, const Pair& pair) {
  Expression* at_x = nullptr;
  bool bits = false;
  if (Function* f = node.get_if<Kind::Function>()) {
    bits = f->args.size() == 1 && iequals(f->name, "BIT_LENGTH");
    if (f->args.size() == 1 && (bits || iequals(f->name, "OCTET_LENGTH"))) at_x = &f->args[0];
  } else if (UnaryFunc* len = node.get_as<UnaryFunc>()) {
    at_x = &len->this_;
  }
  if (!at_x) return Outcome::decline();
  Expression& x = *at_x;
  if (x.is(Kind::Column) && pair.from(kTextCallsReadNumbers) && pair.to(kTextCallsTakeTextOnly))
    return length_of_a_column(node, x, bits, pair);
  if (const Literal* l = x.get_if<Kind::Literal>(); l && pair.from(kHexLiteralBytes) && pair.source != pair.target &&
                                                 !pair.to(kMysqlFamily | DialectSet::of(D::TiDB))) {
    if (const auto* h = l->get_if<Literal::HexString>())
      return Outcome::done(int_lit(static_cast<std::int64_t>((h->_0.size() + 1) / 2)));
  }
  if (!pair.from(kTextCallsReadNumbers)) return Outcome::decline();
  bool negative = false;
  const Expression* at = &x;
  if (const UnaryOp* u = x.get_if<Kind::Neg>()) {
    negative = true;
    at = &u->this_;
  }
  const CompactText* digits = at->is(Kind::Literal) ? number_text(*at) : nullptr;
  if (!digits || digits->empty()) return Outcome::decline();
  const std::string_view d = digits->view();
  const bool whole = d.find_first_not_of("-0123456789") == std::string_view::npos;
  const bool as_written = pair.from(kMysqlFamily | DialectSet::of(D::TiDB)) &&
                          d.find_first_not_of("-0123456789.") == std::string_view::npos && d.front() != '.' && d.back() != '.';
  // A target that reads a number as its text writes a whole one alike; MySQL's decimals keep their
  // written digits only there.
  const DialectSet same_text = whole ? kTextCallsReadNumbers : kMysqlFamily | DialectSet::of(D::TiDB);
  if ((!whole && !as_written) || pair.to(same_text)) return Outcome::decline();
  // The edit is the node's own: the other rules of lengths read the text after it.
  x = str_lit((negative ? "-" : "") + std::string(d));
  return Outcome::decline();
}

// Dialects whose LENGTH of a list counts its elements, as their text's own length does characters.
constexpr DialectSet kLengthCountsElements = DialectSet::of(D::DuckDB, D::ClickHouse);

// A list as the text shows it: built, aggregated, generated or split out of a text.
bool shown_list(const Expression& x) {
  if (is_visible_array(x) || x.is(Kind::ArrayFunc) || x.is(Kind::GenerateSeries) || x.is(Kind::Split) ||
      x.is(Kind::RegexpSplit) || x.is(Kind::StringToArray))
    return true;
  static constexpr std::string_view kLists[] = {"RANGE", "GENERATE_SERIES", "LIST_VALUE", "ARRAY", "SPLITBYCHAR",
                                                "SPLITBYSTRING", "STRING_SPLIT", "STR_SPLIT", "LIST_DISTINCT",
                                                "ARRAY_DISTINCT", "LIST_FILTER", "ARRAYFILTER", "ARRAYDISTINCT"};
  if (x.is(Kind::Comprehension)) return true;
  const Function* f = x.get_if<Kind::Function>();
  for (std::string_view n : kLists)
    if (f && iequals(f->name, n)) return true;
  // The list calls of a lambda, which earlier rules may have renamed for the target.
  static constexpr std::string_view kLambdaLists[] = {"FILTER", "TRANSFORM", "LIST_TRANSFORM", "LIST_APPLY",
                                                      "ARRAY_FILTER", "ARRAY_TRANSFORM", "ARRAYMAP"};
  if (!f || std::none_of(f->args.begin(), f->args.end(), [](const Expression& a) { return a.is(Kind::Lambda); }))
    return false;
  for (std::string_view n : kLambdaLists)
    if (iequals(f->name, n)) return true;
  return false;
}

// JSON_ARRAY_LENGTH of a document that is no array is 0 in SQLite and DuckDB, NULL in the Trino
// and Spark families; PostgreSQL refuses it (and counts only a JSON value, never text) and MySQL has
// only JSON_LENGTH, which counts an object's keys too. Each such target tells an array in its own
// words, NULL staying NULL.
// The element count of a JSON document that is no array is NULL here: JSON_ARRAY_LENGTH's in the
// Trino and Spark families, Snowflake's ARRAY_SIZE of a parsed document.
constexpr DialectSet kJsonArrayCountOfOtherNull =
    DialectSet::of(D::Spark, D::Databricks, D::Trino, D::Presto, D::Athena, D::Snowflake);
struct ArrayLengthForm {
  DialectSet sources;
  DialectSet targets;
  std::string_view form;  // _ql_1 the document
};
// The first row for the pair is its form.
constexpr ArrayLengthForm kJsonArrayLengthForms[] = {
    {kJsonArrayCountOfOtherNull, DialectSet::of(D::MySQL),
     "CASE WHEN JSON_TYPE(_ql_1) = 'ARRAY' THEN JSON_LENGTH(_ql_1) END"},
    {kJsonArrayCountOfOtherNull, DialectSet::of(D::PostgreSQL),
     "CASE WHEN JSON_TYPEOF(CAST(_ql_1 AS JSON)) = 'array' THEN JSON_ARRAY_LENGTH(CAST(_ql_1 AS JSON)) END"},
    {kJsonArrayCountOfOtherNull, DialectSet::of(D::SQLite),
     "CASE WHEN JSON_TYPE(_ql_1) = 'array' THEN JSON_ARRAY_LENGTH(_ql_1) END"},
    {kJsonArrayCountOfOtherNull, DialectSet::of(D::DuckDB),
     "CASE WHEN JSON_TYPE(_ql_1) = 'ARRAY' THEN JSON_ARRAY_LENGTH(_ql_1) END"},
    {kAny, DialectSet::of(D::MySQL),
     "CASE WHEN _ql_1 IS NULL THEN NULL WHEN JSON_TYPE(_ql_1) = 'ARRAY' THEN JSON_LENGTH(_ql_1) ELSE 0 END"},
    {DialectSet::of(D::SQLite, D::DuckDB), DialectSet::of(D::PostgreSQL),
     "CASE WHEN _ql_1 IS NULL THEN NULL WHEN JSON_TYPEOF(CAST(_ql_1 AS JSON)) = 'array' "
     "THEN (SELECT COUNT(*) FROM JSON_ARRAY_ELEMENTS(CAST(_ql_1 AS JSON))) ELSE 0 END"},
};

Outcome json_array_length_by_target(Expression& node, const Pair& pair) {
  UnaryFunc* u = node.get_as<UnaryFunc>();
  if (!u) return Outcome::decline();
  // An array count of a parsed document counts the document's array. Where the target holds JSON
  // as text the parse is already gone, and the count reads the document as it stands.
  if (!node.is(Kind::JsonArrayLength)) {
    if (!pair.from(kSnowflake)) return Outcome::decline();
    // A path into a parsed document is a JSON value as it stands.
    const bool json_path = u->this_.is(Kind::JsonExtract) || u->this_.is(Kind::JSONExtract);
    if (UnaryFunc* parsed = u->this_.get_as<UnaryFunc>(); parsed && u->this_.is(Kind::ParseJson)) u = parsed;
    else if (!json_path && (!pair.to(kJsonHeldAsText) || shown_list(u->this_))) return Outcome::decline();
  }
  for (const ArrayLengthForm& row : kJsonArrayLengthForms) {
    if (!pair.from(row.sources) || !pair.to(row.targets)) continue;
    if (transforms::unrepeatable(u->this_)) return Outcome::decline();
    auto parsed = duckdb::parse_template_sql("SELECT " + std::string(row.form));
    if (!parsed) return Outcome::done(unexpected(std::move(parsed).error()));
    Select* form = parsed->get<Kind::Subquery>().this_.get_if<Kind::Select>();
    if (!form || form->expressions.size() != 1) return Outcome::decline();
    return Outcome::done(spark::replace_parameter(std::move(form->expressions.front()), "_ql_1", u->this_));
  }
  return Outcome::decline();
}

// The LENGTH of a list is its element count, spelt by the target's rule of array lengths.
Outcome length_of_a_list(Expression& node, const Pair& pair) {
  Expression* x = nullptr;
  if (UnaryFunc* len = node.get_if<Kind::Length>()) x = &len->this_;
  // ClickHouse's LENGTH of a text counts bytes.
  else if (UnaryFunc* bytes = node.get_if<Kind::ByteLength>(); bytes && pair.from(kClickHouse)) x = &bytes->this_;
  else if (Function* f = node.get_if<Kind::Function>(); f && f->args.size() == 1 && (iequals(f->name, "LEN") || iequals(f->name, "LENGTH")))
    x = &f->args[0];
  if (!x || !shown_list(*x)) return Outcome::decline();
  UnaryFunc u;
  u.this_ = std::move(*x);
  Expression count = Expression::make<Kind::ArrayLength>(std::move(u));
  Outcome spelt = run_action(Action::ArrayLengthByTarget, count, pair);
  return spelt.declined() ? Outcome::done(std::move(count)) : std::move(spelt);
}

// BigQuery's LENGTH counts bytes of BYTES and characters of STRING; DuckDB decides by the type.
Outcome bigquery_length_for_duckdb(Expression& node, const Pair& pair) {
  if (!pair.from(kBigQuery) || !pair.to(kDuckDB)) return Outcome::decline();
  UnaryFunc* len = node.get_if<Kind::Length>();
  if (!len) return Outcome::decline();
  Expression x = std::move(len->this_);
  Expression bytes = call("OCTET_LENGTH", args_of(cast_node(x.clone(), DataType(DataType::VarBinary{}))));
  UnaryFunc text_len;
  text_len.this_ = cast_node(x.clone(), DataType(DataType::Text{}));
  return Outcome::done(case_node(call("TYPEOF", args_of(std::move(x))), when_of(str_lit("BLOB"), std::move(bytes)),
                                 Expression::make<Kind::Length>(std::move(text_len))));
}

// DuckDB counts the bytes of a BLOB with OCTET_LENGTH and of a text with STRLEN, and each refuses
// the other type: a value known to be bytes takes the first, another OCTET_LENGTH the second.
bool known_bytes(const Expression& x) {
  if (const Literal* l = x.get_if<Kind::Literal>()) return l->get_if<Literal::HexString>() || l->get_if<Literal::ByteString>();
  if (const Cast* c = x.get_if<Kind::Cast>()) return c->to.is<DataType::VarBinary>() || c->to.is<DataType::Binary>() || c->to.is<DataType::Blob>();
  return call_named(x, "UNHEX") || call_named(x, "FROM_HEX");
}

Outcome byte_count_for_duckdb(Expression& node, const Pair& pair) {
  if (!pair.to(kDuckDB)) return Outcome::decline();
  Expression* x = nullptr;
  Function* f = node.get_if<Kind::Function>();
  if (f) {
    if (f->args.size() != 1 || !iequals(f->name, "OCTET_LENGTH")) return Outcome::decline();
    x = &f->args[0];
  } else if (UnaryFunc* u = node.get_as<UnaryFunc>()) {
    x = &u->this_;
  }
  if (!x) return Outcome::decline();
  if (known_bytes(*x)) return Outcome::done(call("OCTET_LENGTH", args_of(std::move(*x))));
  if (!f) return Outcome::decline();
  UnaryFunc bytes;
  bytes.this_ = std::move(*x);
  return Outcome::done(Expression::make<Kind::ByteLength>(std::move(bytes)));
}

// BigQuery names an UNNEST by a table alias only: the first column alias becomes that alias.
Outcome unnest_alias_for_bigquery(Expression& node, const Pair& pair) {
  if (pair.from(kBigQuery) || !pair.to(kBigQuery)) return Outcome::decline();
  Alias* a = node.get_if<Kind::Alias>();
  if (!a || !a->this_.is(Kind::Unnest)) return Outcome::decline();
  if (a->column_aliases.empty()) return Outcome::done(std::move(a->this_));
  a->alias = std::move(a->column_aliases.front());
  a->column_aliases.clear();
  return Outcome::done(std::move(node));
}

// x IN UNNEST(arr) as a subquery over the array.
Outcome in_unnest(Expression& node, const Pair& pair) {
  if (!pair.from(kBigQuery) || pair.to(kBigQuery)) return Outcome::decline();
  In* in = node.get_if<Kind::In>();
  if (!in || !in->unnest) return Outcome::decline();
  Expression arr = std::move(*in->unnest);
  Expression element;
  if (pair.to(kHiveFamily)) {
    element = call("EXPLODE", args_of(std::move(arr)));
  } else {
    UnnestFunc u;
    u.this_ = std::move(arr);
    element = Expression::make<Kind::Unnest>(std::move(u));
  }
  Select select;
  select.expressions.push_back(std::move(element));
  In out;
  out.this_ = std::move(in->this_);
  out.query = Expression::make<Kind::Select>(std::move(select));
  out.not_ = in->not_;
  out.global = in->global;
  return Outcome::done(Expression::make<Kind::In>(std::move(out)));
}

// ---- set-returning calls and FROM lists (cast, CREATE, FROM-list and aggregate area)

// A series called as a value is one list where the source reads it so and rows where the target
// does: each such call becomes ARRAY(SELECT _s.v FROM GENERATE_SERIES(...) AS _s(v)), NULL where an
// end or the step is, as the source's list is. A series standing as a FROM item, bare or unnested,
// is a table on both sides and stays; a nested query is its own node. The sources are DuckDB's
// generate_series and the generated series read from a list call (SEQUENCE, GENERATE_ARRAY).
constexpr DialectSet kSeriesValueIsList = kSeriesCallIsList | kTrinoFamily | kHiveFamily | kBigQuery;

bool is_series(const Expression& e) { return e.is(Kind::GenerateSeries) || call_named(e, "GENERATE_SERIES"); }

bool series_as_table(const Expression& item) {
  const Alias* a = item.get_if<Kind::Alias>();
  const Expression& e = a ? a->this_ : item;
  if (const UnnestFunc* u = e.get_if<Kind::Unnest>()) return is_series(u->this_);
  return is_series(e);
}

std::vector<const Expression*> series_arguments(const Expression& series) {
  std::vector<const Expression*> out;
  if (const GenerateSeries* g = series.get_if<Kind::GenerateSeries>()) {
    for (const auto* part : {&g->start, &g->end, &g->step})
      if (*part) out.push_back(&**part);
  } else if (const Function* f = series.get_if<Kind::Function>()) {
    for (const Expression& x : f->args) out.push_back(&x);
  }
  return out;
}

Expression series_as_list(Expression series) {
  // The arguments that may be NULL, tested before the series is built of them.
  std::optional<Expression> any_null;
  for (const Expression* x : series_arguments(series)) {
    if (x->is(Kind::Literal) || x->is(Kind::Interval) || numeric_literal_sign_value(*x)) continue;
    if (transforms::unrepeatable(*x)) {
      any_null.reset();
      break;
    }
    IsNull test;
    test.this_ = deep_copy(*x);
    Expression t = Expression::make<Kind::IsNull>(std::move(test));
    any_null = any_null ? binary<Kind::Or>(std::move(*any_null), std::move(t)) : std::move(t);
  }
  Alias named;
  named.this_ = std::move(series);
  named.alias = make_identifier("_s");
  named.column_aliases.push_back(make_identifier("v"));
  Column v;
  v.name = make_identifier("v");
  v.set_table(make_identifier("_s"));
  Select select;
  select.expressions.push_back(Expression::make<Kind::Column>(std::move(v)));
  From from;
  from.expressions.push_back(Expression::make<Kind::Alias>(std::move(named)));
  select.from = std::move(from);
  Expression list = call("ARRAY", args_of(Expression::make<Kind::Select>(std::move(select))));
  if (!any_null) return list;
  return case_node(std::nullopt, when_of(std::move(*any_null), null_node()), std::move(list));
}

template <typename F>
void each_value_series(Expression& select_node, F&& f) {
  Select& select = select_node.get<Kind::Select>();
  std::vector<const Expression*> tables;
  if (select.from)
    for (const Expression& item : select.from->expressions) tables.push_back(&item);
  for (const Join& j : select.joins) tables.push_back(&j.this_);
  std::vector<Expression*> work;
  for_each_child(select_node, [&](Expression& child) {
    for (const Expression* t : tables)
      if (t == &child && series_as_table(child)) return;
    work.push_back(&child);
  });
  while (!work.empty()) {
    Expression* e = work.back();
    work.pop_back();
    if (is_query(*e) || e->is(Kind::Subquery)) continue;
    if (is_series(*e)) {
      f(*e);
      continue;
    }
    for_each_child(*e, [&](Expression& child) { work.push_back(&child); });
  }
}

Outcome series_call_as_list(Expression& node, const Pair& pair) {
  if (!pair.from(kSeriesValueIsList) || !pair.to(kSeriesCallGivesRows) || !node.is(Kind::Select))
    return Outcome::decline();
  bool any = false;
  each_value_series(node, [&](Expression& e) {
    e = series_as_list(std::move(e));
    any = true;
  });
  return any ? Outcome::done(std::move(node)) : Outcome::decline();
}

// Targets with no series table build a series step by step where it is unnested: a GENERATE_SERIES
// of whole numbers standing as a FROM item, bare or named, is unnested there, its value named as the
// call's column is (after the alias, or the call's own name).
constexpr DialectSet kNoSeriesTable = DialectSet::of(D::MySQL, D::SQLite);

bool unnests_a_number_series(Expression& item) {
  Alias* a = item.get_if<Kind::Alias>();
  Expression& e = a ? a->this_ : item;
  Function* f = e.get_if<Kind::Function>();
  if (!f || !iequals(f->name, "GENERATE_SERIES") || f->args.size() < 2 || f->args.size() > 3) return false;
  if (f->args.size() == 3 && !numeric_literal_sign_value(f->args[2])) return false;
  const Expression& start = f->args[0];
  if (const Literal* lit = start.get_if<Kind::Literal>(); lit && !lit->get_if<Literal::Number>()) return false;
  if (start.is(Kind::Cast) || start.is(Kind::TryCast)) return false;
  // A series over the query's columns would be built apart from the rows it reads.
  for (const Expression& x : f->args)
    if (xform::any_node_where(x, [](const Expression& e) { return e.is(Kind::Column) || is_query(e); })) return false;
  GenerateSeries g;
  g.start = std::move(f->args[0]);
  g.end = std::move(f->args[1]);
  if (f->args.size() == 3) g.step = std::move(f->args[2]);
  UnnestFunc u;
  u.this_ = Expression::make<Kind::GenerateSeries>(std::move(g));
  Expression unnested = Expression::make<Kind::Unnest>(std::move(u));
  if (a) {
    a->this_ = std::move(unnested);
  } else {
    Alias named;
    named.this_ = std::move(unnested);
    named.alias = make_identifier("generate_series");
    named.column_aliases.push_back(make_identifier("generate_series"));
    item = Expression::make<Kind::Alias>(std::move(named));
  }
  return true;
}

Outcome series_table_unnested(Expression& node, const Pair& pair) {
  if (!pair.to(kNoSeriesTable) || !node.is(Kind::Select)) return Outcome::decline();
  Select& select = node.get<Kind::Select>();
  bool any = false;
  if (select.from)
    for (Expression& item : select.from->expressions) any = unnests_a_number_series(item) || any;
  for (Join& j : select.joins) any = unnests_a_number_series(j.this_) || any;
  return any ? Outcome::done(std::move(node)) : Outcome::decline();
}

Join cross_join(Expression table) {
  Join j;
  j.this_ = std::move(table);
  j.kind = JoinKind::Cross;
  return j;
}

Expression alias_of(Expression e, Identifier alias, std::vector<Identifier> columns = {}) {
  Alias a;
  a.this_ = std::move(e);
  a.alias = std::move(alias);
  a.column_aliases = std::move(columns);
  return Expression::make<Kind::Alias>(std::move(a));
}

// How a later BigQuery FROM item names an array of the first: t.arr as schema t and table arr
// (a), or the single name "t.arr" (b).
enum class ArrayPath : std::uint8_t { None, Schema, DottedName };

ArrayPath refers_to(const Expression& item, std::string_view base) {
  const TableRef* t = item.get_if<Kind::Table>();
  if (!t) return ArrayPath::None;
  if (t->schema) return iequals(t->schema->name, base) ? ArrayPath::Schema : ArrayPath::None;
  const std::string& n = t->name.name;
  const std::size_t dot = n.find('.');
  if (dot == std::string::npos) return ArrayPath::None;
  return iequals(std::string_view(n).substr(0, dot), base) ? ArrayPath::DottedName : ArrayPath::None;
}

Expression implicit_unnest_table(TableRef t, ArrayPath path, const Pair& pair) {
  if (path == ArrayPath::DottedName) {
    if (pair.to(kBigQuery)) return Expression::make<Kind::Table>(std::move(t));
    const std::string& n = t.name.name;
    const std::size_t dot = n.find('.');
    const std::size_t end = n.find('.', dot + 1);
    Identifier schema = make_quoted_identifier(std::string_view(n).substr(0, dot));
    Identifier name = make_quoted_identifier(
        std::string_view(n).substr(dot + 1, end == std::string::npos ? std::string::npos : end - dot - 1));
    t.schema = std::move(schema);
    t.name = std::move(name);
    return Expression::make<Kind::Table>(std::move(t));
  }
  // A dashed table part (my-array) reads as a subtraction in an expression: it keeps its
  // name only quoted.
  const auto column_part = [](Identifier part) {
    part.quoted = part.quoted || part.name.find('-') != CompactText::npos;
    return part;
  };
  Column c;
  c.name = column_part(std::move(t.name));
  if (t.schema) c.set_table(column_part(std::move(*t.schema)));
  UnnestFunc u;
  u.this_ = Expression::make<Kind::Column>(std::move(c));
  Expression unnest = Expression::make<Kind::Unnest>(std::move(u));
  if (!t.alias) return unnest;
  if (pair.to(kTrinoFamily)) {
    std::vector<Identifier> columns;
    columns.push_back(std::move(*t.alias));
    return alias_of(std::move(unnest), make_identifier("_t0"), std::move(columns));
  }
  return alias_of(std::move(unnest), std::move(*t.alias));
}

// BigQuery reads FROM t, t.arr as a cross join with the unnested array.
Outcome bigquery_implicit_unnest(Expression& node, const Pair& pair) {
  if (!pair.from(kBigQuery)) return Outcome::decline();
  Select* select = node.get_if<Kind::Select>();
  if (!select || !select->from || select->from->expressions.size() < 2) return Outcome::decline();
  std::vector<Expression>& items = select->from->expressions;
  const TableRef* first = items.front().get_if<Kind::Table>();
  if (!first) return Outcome::decline();
  const std::string base = quorlane::base::ascii_lower(first->name.name);
  std::vector<ArrayPath> paths(items.size(), ArrayPath::None);
  bool any = false;
  for (std::size_t i = 1; i < items.size(); ++i) {
    paths[i] = refers_to(items[i], base);
    any = any || paths[i] != ArrayPath::None;
  }
  if (!any) return Outcome::decline();
  std::vector<Expression> kept;
  std::vector<Join> joins;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (paths[i] == ArrayPath::None)
      kept.push_back(std::move(items[i]));
    else
      joins.push_back(cross_join(implicit_unnest_table(std::move(items[i].get<Kind::Table>()), paths[i], pair)));
  }
  items = std::move(kept);
  for (Join& j : joins) select->joins.push_back(std::move(j));
  return Outcome::done(std::move(node));
}

// What a CROSS JOIN joins when it unnests: the unnest or EXPLODE call, and the alias around it.
struct UnnestJoin {
  Expression* call = nullptr;
  Alias* alias = nullptr;
};

UnnestJoin unnest_join(Join& j) {
  if (j.kind != JoinKind::Cross) return {};
  Expression* e = &j.this_;
  Alias* alias = e->get_if<Kind::Alias>();
  if (alias) e = &alias->this_;
  if (e->is(Kind::Unnest) || call_named(*e, "EXPLODE")) return {e, alias};
  return {};
}

LateralView lateral_view_of(UnnestJoin u) {
  LateralView view;
  bool positions = false;
  if (UnnestFunc* un = u.call->get_if<Kind::Unnest>()) {
    if (un->expressions.empty()) {
      positions = un->with_ordinality;
      view.this_ = call(positions ? "POSEXPLODE" : "EXPLODE", args_of(std::move(un->this_)));
    } else {
      std::vector<Expression> arrays;
      arrays.push_back(std::move(un->this_));
      for (Expression& e : un->expressions) arrays.push_back(std::move(e));
      view.this_ = call("INLINE", args_of(call("ARRAYS_ZIP", std::move(arrays))));
    }
  } else {
    view.this_ = std::move(*u.call);
  }
  if (positions) view.column_aliases.push_back(make_identifier("pos"));
  if (u.alias) {
    view.table_alias = std::move(u.alias->alias);
    for (Identifier& c : u.alias->column_aliases) view.column_aliases.push_back(std::move(c));
  } else {
    // A lateral view must name its table; the names are those the Hive-family transform gives.
    view.table_alias = make_identifier("unnest");
    view.column_aliases.push_back(make_identifier("unnest"));
  }
  return view;
}

// The Hive family unnests through LATERAL VIEW.
Outcome cross_join_unnest_as_lateral_view(Expression& node, const Pair& pair) {
  if (!pair.to(kHiveFamily)) return Outcome::decline();
  Select* select = node.get_if<Kind::Select>();
  if (!select) return Outcome::decline();
  bool any = false;
  for (Join& j : select->joins) any = any || unnest_join(j).call != nullptr;
  if (!any) return Outcome::decline();
  std::vector<Join> joins = std::move(select->joins);
  select->joins.clear();
  for (Join& j : joins) {
    const UnnestJoin u = unnest_join(j);
    if (u.call)
      select->lateral_views.push_back(lateral_view_of(u));
    else
      select->joins.push_back(std::move(j));
  }
  return Outcome::done(std::move(node));
}

// PostgreSQL and DuckDB unnest in the select list; these targets only in FROM.
constexpr DialectSet kListUnnestSources = DialectSet::of(D::PostgreSQL, D::DuckDB);
constexpr DialectSet kListUnnestTargets = DialectSet::of(D::BigQuery, D::Snowflake, D::Trino, D::Presto);

Outcome select_list_unnest(Expression& node, const Pair& pair) {
  if (!pair.from(kListUnnestSources) || !pair.to(kListUnnestTargets)) return Outcome::decline();
  const Select* select = node.get_if<Kind::Select>();
  if (!select) return Outcome::decline();
  bool any = false;
  for (const Expression& e : select->expressions) any = any || contains_unnest(e);
  if (!any) return Outcome::decline();
  std::optional<Select> out = rewrite_select_list_unnest(*select, pair.target);
  if (!out) return Outcome::decline();
  return Outcome::done(Expression::make<Kind::Select>(std::move(*out)));
}

// ---- typed timestamp literals, as casts of their text to the target's zoneless timestamp

DataType custom(std::string_view name) { return custom_type(name); }

Outcome timestamp_literal(Expression& node, const Pair& pair) {
  if (pair.source == pair.target) return Outcome::decline();
  Literal* lit = node.get_if<Kind::Literal>();
  auto* ts = lit ? lit->get_if<Literal::Timestamp>() : nullptr;
  if (!ts) return Outcome::decline();
  std::string text = std::move(ts->_0);
  const bool from_bigquery = pair.from(kBigQuery);
  // Snowflake's zoneless spelling is asked for by these sources: the generic dialect, MySQL,
  // DuckDB, SQLite, Hive, Spark, Trino, Presto and every dialect after Redshift.
  static constexpr DialectSet kSnowflakeNtzSources =
      ~DialectSet::of(D::PostgreSQL, D::BigQuery, D::Snowflake, D::Redshift);
  std::optional<DataType> type;
  if (pair.to(kMySQL)) {
    if (from_bigquery) return Outcome::done(call("TIMESTAMP", args_of(Expression::string_literal_owned(std::move(text)))));
    type = custom("DATETIME");
  } else if (pair.to(DialectSet::of(D::BigQuery, D::StarRocks))) {
    type = custom("DATETIME");
  } else if (pair.to(kSparkPair) && !from_bigquery) {
    type = custom("TIMESTAMP_NTZ");
  } else if (pair.to(kTsqlFamily)) {
    type = custom("DATETIME2");
  } else if (pair.to(kClickHouse)) {
    DataType::Nullable n;
    n.inner = Box<DataType>(custom("DateTime"));
    type = DataType(std::move(n));
  } else if (pair.to(kDuckDB) && (from_bigquery || has_timezone_abbreviation(text))) {
    type = custom("TIMESTAMPTZ");
  } else if (pair.to(kSnowflake) && from_bigquery) {
    type = custom("TIMESTAMPTZ");
  } else if (pair.to(kSnowflake) && pair.from(kSnowflakeNtzSources)) {
    type = custom("TIMESTAMPNTZ");
  } else {
    type = timestamp_type();
  }
  if (const std::size_t digits =
          time::fraction_digits(text, generator_dialect_facts(pair.target).timestamp_cast_fraction_limit)) {
    if (auto* c = type->get_if<DataType::Custom>()) {
      c->name += "(" + std::to_string(digits) + ")";
    } else if (auto* t = type->get_if<DataType::Timestamp>()) {
      t->precision = static_cast<std::uint32_t>(digits);
    }
  }
  return Outcome::done(cast_node(Expression::string_literal_owned(std::move(text)), std::move(*type)));
}

// ---- DELETE aliases and set-operation keywords

Outcome delete_alias_with_as(Expression& node, const Pair& pair) {
  Delete* d = node.get_if<Kind::Delete>();
  if (!d || !pair.to(kPostgresPair) || !d->alias || d->alias_explicit_as) return Outcome::decline();
  d->alias_explicit_as = true;
  return Outcome::done(std::move(node));
}

// The set operations share their flags' names; each kind has its own record.
template <typename F>
bool with_set_flags(Expression& node, F&& f) {
  if (Union* u = node.get_if<Kind::Union>()) return f(u->all, u->distinct), true;
  if (Intersect* i = node.get_if<Kind::Intersect>()) return f(i->all, i->distinct), true;
  if (Except* e = node.get_if<Kind::Except>()) return f(e->all, e->distinct), true;
  return false;
}

// BigQuery and ClickHouse want DISTINCT written out.
Outcome set_operation_distinct_written(Expression& node, const Pair& pair) {
  if (!pair.to(DialectSet::of(D::BigQuery, D::ClickHouse))) return Outcome::decline();
  bool fits = false;
  with_set_flags(node, [&](bool& all, bool& distinct) {
    fits = !all && !distinct;
    if (fits) distinct = true;
  });
  return fits ? Outcome::done(std::move(node)) : Outcome::decline();
}

Outcome set_operation_distinct_implied(Expression& node, const Pair& pair) {
  static constexpr DialectSet kTargets =
      DialectSet::of(D::PostgreSQL, D::MySQL, D::Snowflake, D::DuckDB, D::SQLite, D::Hive, D::Spark, D::Trino,
                     D::Presto, D::Redshift, D::TSQL, D::Oracle, D::Databricks, D::Athena, D::Teradata, D::Doris,
                     D::StarRocks, D::Drill);
  if (!pair.to(kTargets)) return Outcome::decline();
  return with_set_flags(node, [](bool&, bool& distinct) { distinct = false; }) ? Outcome::done(std::move(node))
                                                                              : Outcome::decline();
}

Outcome intersect_all_for_clickhouse(Expression& node, const Pair& pair) {
  Intersect* i = node.get_if<Kind::Intersect>();
  if (!i || !pair.to(kClickHouse) || !i->all) return Outcome::decline();
  i->all = false;
  return Outcome::done(std::move(node));
}

// ARRAY_SORT ordered by a function of two elements: the targets outside this set sort by the
// elements' own order only, so the comparator has no spelling there.
constexpr DialectSet kSortsByComparator = kTrinoFamily | kSparkPair | DialectSet::of(D::Dune);

bool sorts_by_a_function(const Expression& node) {
  if (const ArraySortFunc* a = node.get_if<Kind::ArraySort>()) return a->comparator && a->comparator->is(Kind::Lambda);
  const Function* f = call_named(node, "ARRAY_SORT");
  return f && f->args.size() >= 2 && f->args[1].is(Kind::Lambda);
}

Outcome array_sort_comparator_refused(Expression& node, const Pair& pair) {
  if (pair.to(kSortsByComparator) || !sorts_by_a_function(node)) return Outcome::decline();
  return Outcome::done(unexpected(Error::unsupported("ARRAY_SORT with a comparator", dialect_name(pair.target))));
}

// A SUM of no rows (or of no value) is the type's default, 0, in these dialects; NULL in the others.
constexpr DialectSet kSumOfNothingIsZero = DialectSet::of(D::ClickHouse);

Expression zero_if_null(Expression e) { return call("COALESCE", args_of(std::move(e), int_lit(0))); }

// COALESCE(SUM(...), 0) as the sum rule writes it.
Function* zero_default_sum(Expression& e) {
  Function* f = e.get_if<Kind::Function>();
  if (!f || !iequals(f->name, "COALESCE") || f->args.size() != 2 || !f->args[0].is(Kind::Sum)) return nullptr;
  const CompactText* zero = number_text(f->args[1]);
  return zero && *zero == "0" ? f : nullptr;
}

Outcome sum_of_nothing_is_zero(Expression& node, const Pair& pair) {
  if (!pair.from(kSumOfNothingIsZero) || pair.to(kSumOfNothingIsZero)) return Outcome::decline();
  if (node.is(Kind::Sum)) return Outcome::done(zero_if_null(std::move(node)));
  // A window's sum: the default around the window, where the sum's rule put it inside.
  WindowFunction* w = node.get_if<Kind::WindowFunction>();
  Function* inner = w ? zero_default_sum(w->this_) : nullptr;
  if (!inner) return Outcome::decline();
  Expression sum = std::move(inner->args[0]);
  w->this_ = std::move(sum);
  return Outcome::done(zero_if_null(std::move(node)));
}

// Spark's UNIFORM with a seed draws a repeatable sequence, a new value for each row; the targets
// outside these read a third argument as one value's generator.
constexpr DialectSet kSeededUniformSequence = kSparkPair | DialectSet::of(D::Snowflake);

bool seeded_uniform(const Expression& node) {
  const Function* f = call_named(node, "UNIFORM");
  return f && f->args.size() == 3;
}

Outcome seeded_uniform_refused(Expression& node, const Pair& pair) {
  if (!pair.from(kSparkPair) || pair.to(kSeededUniformSequence) || !seeded_uniform(node)) return Outcome::decline();
  return Outcome::done(unexpected(Error::unsupported("UNIFORM with a seed", dialect_name(pair.target))));
}

// BigQuery's SAFE. prefix: the builtin's NULL where it would raise an error, which no other
// dialect's call says.
bool safe_prefixed_builtin(const Expression& node) {
  const MethodCall* m = node.get_if<Kind::MethodCall>();
  const Column* c = m ? m->this_.get_if<Kind::Column>() : nullptr;
  const Identifier* id = m ? m->this_.get_if<Kind::Identifier>() : nullptr;
  const bool safe = (c && !c->table() && iequals(c->name.name.view(), "SAFE")) || (id && iequals(id->name.view(), "SAFE"));
  return safe && function_vocabulary::has(D::BigQuery, m->method.name.view());
}

Outcome safe_prefix_refused(Expression& node, const Pair& pair) {
  if (!pair.from(kBigQuery) || pair.to(kBigQuery) || !safe_prefixed_builtin(node)) return Outcome::decline();
  const std::string name = "SAFE." + upper(node.get<Kind::MethodCall>().method.name.view());
  return Outcome::done(unexpected(Error::unsupported(name, dialect_name(pair.target))));
}

// ClickHouse's map constructor is spelled in lower case.
Outcome map_call_for_clickhouse(Expression& node, const Pair& pair) {
  Function* f = node.get_if<Kind::Function>();
  if (!f || !pair.to(kClickHouse) || f->args.empty() || !iequals(f->name, "MAP")) return Outcome::decline();
  f->name = "map";
  return Outcome::done(std::move(node));
}

// The generic dialect divides as floating point; these targets divide integers as integers.
constexpr DialectSet kDoubleTargets =
    DialectSet::of(D::PostgreSQL, D::Redshift, D::Teradata, D::Materialize, D::RisingWave, D::Drill) | kTrinoFamily;

Outcome generic_division(Expression& node, const Pair& pair) {
  BinaryOp* div = node.get_if<Kind::Div>();
  if (!div || !pair.from(kGeneric) || !(pair.to(kDoubleTargets) || pair.to(kTsqlFamily)))
    return Outcome::decline();
  DataType type = pair.to(kTsqlFamily) ? DataType(DataType::Float{}) : DataType(DataType::Double{});
  div->left = cast_node(std::move(div->left), std::move(type));
  return Outcome::done(std::move(node));
}

// ClickHouse's Nullable(T) is plain T elsewhere.
Outcome clickhouse_nullable_cast(Expression& node, const Pair& pair) {
  Cast* c = node.get_if<Kind::Cast>();
  if (!c || !pair.from(kClickHouse) || pair.to(kClickHouse)) return Outcome::decline();
  const auto* named = c->to.get_if<DataType::Custom>();
  if (!named || named->name.size() < 9 || !iequals(std::string_view(named->name).substr(0, 9), "nullable(") ||
      named->name.back() != ')')
    return Outcome::decline();
  const std::string inner = named->name.substr(9, named->name.size() - 10);
  const std::string key = upper(inner);
  using DT = DataType;
  if (key == "INT" || key == "INT32" || key == "INTEGER")
    c->to = DT(DT::Int{});
  else if (key == "INT64" || key == "BIGINT")
    c->to = DT(DT::BigInt{});
  else if (key == "DATE")
    c->to = DT(DT::Date{});
  else if (key == "DOUBLE" || key == "FLOAT64")
    c->to = DT(DT::Double{});
  else if (key == "STRING")
    c->to = DT(DT::Text{});
  else if (key == "DATETIME" || key == "DATETIME64")
    c->to = DT(DT::Timestamp{});
  else
    c->to = custom_type(inner);
  return Outcome::done(std::move(node));
}

// ---- CREATE / DROP DATABASE and ARRAY_CONCAT_AGG (cast, CREATE, FROM-list and aggregate area)

// DuckDB's databases are attached files; what a CREATE DATABASE means there is a schema.
Outcome create_database_for_duckdb(Expression& node, const Pair& pair) {
  CreateDatabase* d = node.get_if<Kind::CreateDatabase>();
  if (!d || !pair.to(kDuckDB)) return Outcome::decline();
  CreateSchema schema = make_create_schema(d->name.name);
  schema.if_not_exists = d->if_not_exists;
  return Outcome::done(Expression::make<Kind::CreateSchema>(std::move(schema)));
}

Outcome drop_database_for_duckdb(Expression& node, const Pair& pair) {
  DropDatabase* d = node.get_if<Kind::DropDatabase>();
  if (!d || !pair.to(kDuckDB)) return Outcome::decline();
  DropSchema schema;
  schema.name = make_identifier(d->name.name);
  schema.if_exists = d->if_exists;
  schema.cascade = false;
  return Outcome::done(Expression::make<Kind::DropSchema>(std::move(schema)));
}

// Snowflake concatenates aggregated arrays by flattening their ARRAY_AGG.
Outcome array_concat_agg_for_snowflake(Expression& node, const Pair& pair) {
  AggFunc* a = node.get_if<Kind::ArrayConcatAgg>();
  if (!a || !pair.to(kSnowflake)) return Outcome::decline();
  AggFunc agg = std::move(*a);
  agg.name.reset();
  return Outcome::done(call("ARRAY_FLATTEN", args_of(Expression::make<Kind::ArrayAgg>(std::move(agg)))));
}

// Elsewhere ARRAY_CONCAT_AGG takes its argument alone.
Outcome array_concat_agg_call(Expression& node, const Pair& pair) {
  AggFunc* a = node.get_if<Kind::ArrayConcatAgg>();
  if (!a || pair.to(DialectSet::of(D::BigQuery, D::Snowflake))) return Outcome::decline();
  return Outcome::done(call("ARRAY_CONCAT_AGG", args_of(std::move(a->this_))));
}

// The number a source that reads text in arithmetic takes from a text: its longest leading stretch
// that is a number, after spaces, and 0 where there is none. The sign is given apart.
struct TextNumber {
  bool negative = false;
  std::string digits;
};

TextNumber number_prefix(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' || s[i] == '\f' || s[i] == '\v')) ++i;
  TextNumber out;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) out.negative = s[i++] == '-';
  auto digit = [&](std::size_t at) { return at < s.size() && s[at] >= '0' && s[at] <= '9'; };
  const std::size_t start = i;
  while (digit(i)) ++i;
  const bool whole = i > start;
  std::string text(s.substr(start, i - start));
  if (i < s.size() && s[i] == '.' && (whole || digit(i + 1))) {
    ++i;
    const std::size_t f = i;
    while (digit(i)) ++i;
    text = (whole ? text : std::string("0")) + "." + (i > f ? std::string(s.substr(f, i - f)) : std::string("0"));
  }
  if (text.empty()) return TextNumber{false, "0"};
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t e = i + 1;
    if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
    if (digit(e)) {
      const std::size_t from = i;
      i = e;
      while (digit(i)) ++i;
      text += std::string(s.substr(from, i - from));
    }
  }
  out.digits = std::move(text);
  return out;
}


// The two operands of a concatenation, or none for another node.
std::optional<std::pair<Expression*, Expression*>> concat_parts(Expression& e) {
  if (DPipe* d = e.get_if<Kind::DPipe>(); d && !d->safe) return std::make_pair(&d->this_, &d->expression);
  if (BinaryOp* c = e.get_if<Kind::Concat>()) return std::make_pair(&c->left, &c->right);
  return std::nullopt;
}

// The text of a concatenation of string literals and whole-number literals, read in a loop down
// its left-deep chain; none where any operand is computed.
std::optional<std::string> literal_concat_text(Expression& e) {
  std::vector<std::string> parts;
  Expression* x = &e;
  while (true) {
    auto p = concat_parts(*x);
    if (!p) break;
    const Expression& right = without_parens(*p->second);
    const CompactText* t = string_text(right);
    const CompactText* n = number_text(right);
    if (!t && !(n && n->find_first_not_of("0123456789") == std::string::npos)) return std::nullopt;
    parts.emplace_back(t ? *t : *n);
    x = p->first;
    x = &without_parens(*x);
  }
  const CompactText* t = string_text(*x);
  const CompactText* n = number_text(*x);
  if (!t && !(n && n->find_first_not_of("0123456789") == std::string::npos)) return std::nullopt;
  std::string out(t ? *t : *n);
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) out += *it;
  return out;
}

enum class TextOperand : std::uint8_t { None, Folded, Cast, Unreadable };

// An operand of arithmetic that is plainly text (a text literal or a concatenation) as the number
// the source reads from it, for a target that refuses text there: a literal one folded, a computed
// one cast, its first operand made text so that every || of the chain has a text operand.
TextOperand text_operand_as_number(Expression& operand, bool cast_computed = true) {
  Expression* x = &operand;
  x = &without_parens(*x);
  std::optional<std::string> text;
  if (const CompactText* t = string_text(*x)) text = std::string(*t);
  else if (concat_parts(*x)) text = literal_concat_text(*x);
  else return TextOperand::None;
  if (text) {
    TextNumber n = number_prefix(*text);
    Expression number = num_lit(n.digits);
    operand = n.negative ? paren(neg_node(std::move(number))) : std::move(number);
    return TextOperand::Folded;
  }
  // A literal operand that no number holds makes the cast fail where the source reads a prefix.
  auto numeric_operand = [](const Expression& e) {
    const CompactText* t = string_text(without_parens(e));
    return !t || t->find_first_not_of("0123456789.+-eE") == std::string::npos;
  };
  Expression* first = x;
  while (auto p = concat_parts(*first)) {
    if (!numeric_operand(*p->second)) return TextOperand::Unreadable;
    first = p->first;
    first = &without_parens(*first);
  }
  if (!numeric_operand(*first)) return TextOperand::Unreadable;
  if (!cast_computed) return TextOperand::Cast;
  if (!string_text(*first)) *first = cast_node(std::move(*first), DataType(DataType::Text{}));
  operand = cast_node(std::move(*x), DataType(DataType::Double{}));
  return TextOperand::Cast;
}

// A target that reads text as the source does still divides otherwise where the source's division
// of whole numbers truncates: a literal text is folded so that the division sees a whole number,
// and a computed one, whose kind of number is not known, is refused.
Outcome text_division_operands(Expression& node, const Pair& pair) {
  if (!node.is(Kind::Div) || dialect_semantics(pair.source).integer_division != IntegerDivision::Truncating ||
      dialect_semantics(pair.target).integer_division == IntegerDivision::Truncating)
    return Outcome::decline();
  BinaryOp& b = node.get<Kind::Div>();
  for (Expression* side : {&b.left, &b.right}) {
    Expression probe = side->clone();
    const TextOperand o = text_operand_as_number(probe, false);
    if (o == TextOperand::Cast || o == TextOperand::Unreadable)
      return Outcome::done(Result<Expression>(unexpected(
          Error::unsupported("a division of a computed text read as a number", dialect_name(pair.target)))));
  }
  const TextOperand left = text_operand_as_number(b.left);
  const TextOperand right = text_operand_as_number(b.right);
  return left != TextOperand::None || right != TextOperand::None ? Outcome::keep() : Outcome::decline();
}

// Whether an operand of the arithmetic is a JSON value: an extraction that answers JSON (MySQL's
// JSON_EXTRACT and ->) or its text (->>, which the source reads by its leading number too).
bool has_json_value_operand(const Expression& node) {
  auto json_value = [](const Expression& e) {
    const Expression* x = &without_parens(e);
    // MySQL's ->> as the engines' text with JSON null as 'null': CASE ... ELSE COALESCE(d ->> p, 'null').
    if (const Case* c = x->get_if<Kind::Case>(); c && c->else_)
      if (const VarArgFunc* text = c->else_->get_if<Kind::Coalesce>(); text && !text->expressions.empty()) {
        x = &text->expressions[0];
        if (const Cast* cast = x->get_if<Kind::Cast>()) x = &cast->this_;
      }
    return x->is(Kind::JsonExtract) || x->is(Kind::JsonExtractScalar);
  };
  if (const UnaryOp* neg = node.get_if<Kind::Neg>()) return json_value(neg->this_);
  const BinaryOp* b = node.get_as<BinaryOp>();
  return b && (json_value(b->left) || json_value(b->right));
}

Outcome text_arithmetic_operands(Expression& node, const Pair& pair) {
  if (dialect_semantics(pair.source).text_arithmetic != TextArithmetic::LeadingNumber) return Outcome::decline();
  if (dialect_semantics(pair.target).text_arithmetic == TextArithmetic::LeadingNumber)
    return text_division_operands(node, pair);
  if (dialect_semantics(pair.target).text_arithmetic != TextArithmetic::Refused) return Outcome::decline();
  // The source reads a JSON value as a number by its text (JSON null and false as 0, true as 1,
  // '' and 'abc' as 0), where the target's JSON value or text takes no arithmetic and no cast of
  // it reads every value so.
  if (has_json_value_operand(node))
    return Outcome::done(
        Result<Expression>(unexpected(Error::unsupported("arithmetic on a JSON value", dialect_name(pair.target)))));
  auto unreadable = [&] {
    return Outcome::done(Result<Expression>(unexpected(
        Error::unsupported("arithmetic on a concatenation with text that is no number", dialect_name(pair.target)))));
  };
  if (UnaryOp* neg = node.get_if<Kind::Neg>()) {
    const TextOperand o = text_operand_as_number(neg->this_);
    if (o == TextOperand::Unreadable) return unreadable();
    return o == TextOperand::None ? Outcome::decline() : Outcome::keep();
  }
  BinaryOp* b = node.get_as<BinaryOp>();
  if (!b) return Outcome::decline();
  const TextOperand left = text_operand_as_number(b->left);
  const TextOperand right = text_operand_as_number(b->right);
  if (left == TextOperand::Unreadable || right == TextOperand::Unreadable) return unreadable();
  // A computed text is an integer or a real by what it holds, which a division's result follows.
  if ((node.is(Kind::Div) || node.is(Kind::Mod)) && (left == TextOperand::Cast || right == TextOperand::Cast))
    return Outcome::done(Result<Expression>(unexpected(Error::unsupported(
        std::string(node.is(Kind::Div) ? "a division" : "a remainder") + " of a computed text read as a number",
        dialect_name(pair.target)))));
  return left != TextOperand::None || right != TextOperand::None ? Outcome::keep() : Outcome::decline();
}

// A text standing where a date call reads a date (DAYNAME('2024-02-29'), DATE_ADD('2024-02-29
// 10:00', INTERVAL 1 DAY)) is the typed literal it stands for: the date or timestamp its shape
// shows. A text of another shape is left as written.
std::optional<Literal> date_text_as_literal(const Expression& e) {
  const CompactText* t = string_text(e);
  if (!t) return std::nullopt;
  const std::string_view s = t->view();
  const auto digits = [&](std::size_t from, std::size_t n) {
    if (s.size() < from + n) return false;
    for (std::size_t i = from; i < from + n; ++i)
      if (s[i] < '0' || s[i] > '9') return false;
    return true;
  };
  if (!digits(0, 4) || s.size() < 10 || s[4] != '-' || !digits(5, 2) || s[7] != '-' || !digits(8, 2))
    return std::nullopt;
  if (s.size() == 10) return Literal(Literal::Date{std::string(s)});
  if ((s[10] != ' ' && s[10] != 'T') || !digits(11, 2) || s.size() < 16 || s[13] != ':' || !digits(14, 2))
    return std::nullopt;
  std::size_t end = 16;
  if (s.size() > end && s[end] == ':') {
    if (!digits(end + 1, 2)) return std::nullopt;
    end += 3;
    if (s.size() > end && s[end] == '.') {
      ++end;
      if (!digits(end, 1)) return std::nullopt;
      while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end;
    }
  }
  if (end != s.size()) return std::nullopt;
  return Literal(Literal::Timestamp{std::string(s)});
}

// The arguments of the source's date calls that read a date, by call name and the sources whose
// call of that name it is.
struct DateArgs {
  std::string_view name;
  std::uint8_t first, last;
  DialectSet sources = kMySQLDateTexts;
  bool timestamp = false;  // the call reads any such text as a timestamp, a date's as its midnight
};
constexpr DateArgs kDateCallArgs[] = {
    {"DATE_ADD", 0, 0},     {"DATE_SUB", 0, 0},    {"ADDDATE", 0, 0},    {"SUBDATE", 0, 0},   {"DAYNAME", 0, 0},
    {"MONTHNAME", 0, 0},    {"WEEKDAY", 0, 0},     {"WEEK", 0, 0},       {"YEARWEEK", 0, 0},  {"TO_DAYS", 0, 0},
    {"UNIX_TIMESTAMP", 0, 0}, {"LAST_DAY", 0, 0}, {"DAYOFWEEK", 0, 0}, {"DAYOFMONTH", 0, 0},
    {"DAYOFYEAR", 0, 0},    {"QUARTER", 0, 0},     {"MICROSECOND", 0, 0}, {"WEEKOFYEAR", 0, 0}, {"DATE", 0, 0},
    {"DATE_FORMAT", 0, 0},  {"DATEDIFF", 0, 1},    {"TIMESTAMPDIFF", 1, 2}, {"TIMESTAMPADD", 2, 2},
    {"YEAR", 0, 0},         {"MONTH", 0, 0},       {"DAY", 0, 0},        {"HOUR", 0, 0},      {"MINUTE", 0, 0},
    {"SECOND", 0, 0},
    // T-SQL's and Snowflake's calls read a text as their date, after the part where one leads.
    {"DATE_PART", 1, 1, kCallDateTexts}, {"DATEDIFF", 1, 2, kCallDateTexts}, {"DATEADD", 2, 2, kCallDateTexts, true},
    {"YEAR", 0, 0, kCallDateTexts}, {"MONTH", 0, 0, kCallDateTexts}, {"DAY", 0, 0, kCallDateTexts},
    {"DATENAME", 1, 1, kTsqlFamily}, {"DATETRUNC", 1, 1, kTsqlFamily}, {"EOMONTH", 0, 0, kTsqlFamily},
    {"DATE_TRUNC", 1, 1, kSnowflake}, {"LAST_DAY", 0, 0, kSnowflake}, {"DAYNAME", 0, 0, kSnowflake},
    {"MONTHNAME", 0, 0, kSnowflake}, {"DAYOFWEEK", 0, 0, kSnowflake}, {"DAYOFWEEKISO", 0, 0, kSnowflake},
    {"DAYOFYEAR", 0, 0, kSnowflake}, {"WEEKOFYEAR", 0, 0, kSnowflake}, {"WEEKISO", 0, 0, kSnowflake},
    {"WEEK", 0, 0, kSnowflake}, {"YEAROFWEEKISO", 0, 0, kSnowflake}, {"QUARTER", 0, 0, kSnowflake},
    {"HOUR", 0, 0, kSnowflake}, {"MINUTE", 0, 0, kSnowflake}, {"SECOND", 0, 0, kSnowflake},
    {"ADD_MONTHS", 0, 0, kSnowflake}, {"TIMESTAMPADD", 2, 2, kSnowflake, true}, {"TIMESTAMPDIFF", 1, 2, kSnowflake},
};

// A date operand the target must see typed: a text of a date's shape from a source that reads it
// as one, or a bare NULL, a NULL date for any source.
void type_date_operand(Expression& e, bool texts, DataType null_type, bool timestamp = false) {
  if (e.is(Kind::Null)) {
    e = cast_node(std::move(e), std::move(null_type));
    return;
  }
  if (!texts) return;
  std::optional<Literal> lit = date_text_as_literal(e);
  if (!lit) return;
  if (const auto* d = timestamp ? lit->get_if<Literal::Date>() : nullptr) lit = Literal(Literal::Timestamp{std::string(d->_0)});
  e = Expression::make<Kind::Literal>(std::move(*lit));
}

// T-SQL converts such a text to a datetime, whatever the call.
constexpr DialectSet kTextsAsTimestamps = kTsqlFamily;

// Edits the operands in place and declines, so that the call's own rules read them typed next.
Outcome date_operands_typed(Expression& node, const Pair& pair) {
  const bool texts = pair.from(kDateTextSources);
  const bool timestamps = pair.from(kTextsAsTimestamps);
  if (Function* f = node.get_if<Kind::Function>()) {
    if (!texts) return Outcome::decline();
    for (const DateArgs& d : kDateCallArgs) {
      if (!iequals(f->name, d.name) || !pair.from(d.sources)) continue;
      for (std::size_t i = d.first; i <= d.last && i < f->args.size(); ++i)
        type_date_operand(f->args[i], texts, timestamp_type(), d.timestamp || timestamps);
      break;
    }
  } else if (ExtractFunc* x = node.get_if<Kind::Extract>()) {
    type_date_operand(x->this_, texts, timestamp_type(), timestamps);
  } else if (LastDayFunc* l = node.get_if<Kind::LastDay>()) {
    type_date_operand(l->this_, texts, date_type());
  } else if (BinaryFunc* m = node.is(Kind::AddMonths) ? node.get_if<Kind::AddMonths>() : nullptr) {
    type_date_operand(m->this_, texts, date_type());
  } else if (node.is(Kind::DateAdd) || node.is(Kind::DateSub)) {
    DateAddFunc& d = node.is(Kind::DateAdd) ? node.get<Kind::DateAdd>() : node.get<Kind::DateSub>();
    type_date_operand(d.this_, texts, timestamp_type(), timestamps);
  } else if (node.is(Kind::DateTrunc) || node.is(Kind::TimestampTrunc)) {
    DateTruncFunc& d = node.is(Kind::DateTrunc) ? node.get<Kind::DateTrunc>() : node.get<Kind::TimestampTrunc>();
    type_date_operand(d.this_, texts, timestamp_type(), timestamps);
  } else if (DateDiffFunc* d = node.get_if<Kind::DateDiff>()) {
    type_date_operand(d->this_, texts, timestamp_type(), timestamps);
    type_date_operand(d->expression, texts, timestamp_type(), timestamps);
  } else if (node.is(Kind::Add) || node.is(Kind::Sub)) {
    // NULL + INTERVAL 1 DAY: a NULL timestamp moved.
    BinaryOp& b = node.is(Kind::Add) ? node.get<Kind::Add>() : node.get<Kind::Sub>();
    if (b.right.is(Kind::Interval)) type_date_operand(b.left, false, timestamp_type());
    else if (node.is(Kind::Add) && b.left.is(Kind::Interval)) type_date_operand(b.right, false, timestamp_type());
  } else if (UnaryFunc* u = node.get_as<UnaryFunc>()) {
    type_date_operand(u->this_, texts, timestamp_type(), timestamps);
  }
  return Outcome::decline();
}

// The text an interval moves: '2024-02-29' + INTERVAL 1 YEAR is the date the text holds for a
// source that reads it so, on every target (a target reading the text as a number would move 2024).
Expression* text_beside_interval(Expression& node) {
  BinaryOp* b = node.is(Kind::Add) ? node.get_if<Kind::Add>() : node.get_if<Kind::Sub>();
  if (!b) return nullptr;
  Expression* text = b->right.is(Kind::Interval) ? &b->left
                     : node.is(Kind::Add) && b->left.is(Kind::Interval) ? &b->right
                                                                         : nullptr;
  return text && date_text_as_literal(*text) ? text : nullptr;
}
bool moves_a_date_text(const Expression& node) { return text_beside_interval(const_cast<Expression&>(node)); }
Outcome interval_date_text(Expression& node, const Pair& pair) {
  if (pair.source == pair.target || !pair.from(kDateTextSources)) return Outcome::decline();
  if (Expression* text = text_beside_interval(node)) type_date_operand(*text, true, timestamp_type());
  return Outcome::decline();
}

constexpr KindSet kSetOperations{Kind::Union, Kind::Intersect, Kind::Except};

// SQLite's time calls, by the argument that holds their value: each reads the text 'now' there as
// the current time. TIME and DATETIME of a value alone are its text in a fixed format.
struct TimeCall {
  std::string_view name;
  std::uint8_t value;
  std::string_view format;  // of the call of one argument, as STRFTIME codes
};
constexpr TimeCall kTimeCalls[] = {{"DATE", 0, ""},      {"TIME", 0, "%H:%M:%S"}, {"DATETIME", 0, "%Y-%m-%d %H:%M:%S"},
                                   {"JULIANDAY", 0, ""}, {"UNIXEPOCH", 0, ""},    {"STRFTIME", 1, ""}};

const TimeCall* time_call(const Expression& node) {
  const Function* f = node.get_if<Kind::Function>();
  if (!f) return nullptr;
  for (const TimeCall& c : kTimeCalls)
    if (iequals(f->name, c.name) && f->args.size() > c.value) return &c;
  return nullptr;
}

bool rewrites_a_time_call(const Expression& node) {
  const TimeCall* c = time_call(node);
  if (!c) return false;
  const Function& f = node.get<Kind::Function>();
  return sqlite_time_text_value(f.args[c->value]) || (!c->format.empty() && f.args.size() == 1);
}

// 'now' becomes CURRENT_TIMESTAMP, a time of day alone a timestamp's text (whose steps then run
// past midnight), and a fixed format the STRFTIME call of it, whose codes every target's format
// language has. Edits the node in place and declines, so that the call's own rules
// read it next.
Outcome sqlite_time_calls(Expression& node, const Pair&) {
  if (!rewrites_a_time_call(node)) return Outcome::decline();
  const TimeCall& c = *time_call(node);
  Function& f = node.get<Kind::Function>();
  if (std::optional<Expression> read = sqlite_time_text_value(f.args[c.value])) f.args[c.value] = std::move(*read);
  if (!c.format.empty() && f.args.size() == 1) {
    // The value as the time it holds, as a text reaches the other dialects' format calls.
    Expression value = cast_node(std::move(f.args[0]), DataType(DataType::Timestamp{}));
    node = call("STRFTIME", args_of(str_lit(c.format), std::move(value)));
  }
  return Outcome::decline();
}

// The first tests of timestamp_literal and text_arithmetic_operands, as data.
bool between_dialects(const Pair& pair) { return pair.source != pair.target; }
bool is_timestamp_literal(const Expression& node) {
  const Literal* lit = node.get_if<Kind::Literal>();
  return lit && lit->get_if<Literal::Timestamp>();
}
bool reads_leading_numbers(const Pair& pair) {
  return dialect_semantics(pair.source).text_arithmetic == TextArithmetic::LeadingNumber;
}
// The operands text_arithmetic_operands reads or casts: a text or a concatenation under its
// brackets, or a JSON value.
bool is_text_operand(const Expression& operand) {
  const Expression& x = without_parens(operand);
  return string_text(x) || concat_parts(const_cast<Expression&>(x));
}
bool has_text_operand(const Expression& node) {
  if (has_json_value_operand(node)) return true;
  if (const UnaryOp* neg = node.get_if<Kind::Neg>()) return is_text_operand(neg->this_);
  const BinaryOp* b = node.get_as<BinaryOp>();
  return b && (is_text_operand(b->left) || is_text_operand(b->right));
}

// The node tests of the Alias and Select rules, as data: an alias names most select items and
// tables, and a select with no UNNEST has nothing of these to rewrite.
bool aliases_unnest(const Expression& node) {
  const Alias* a = node.get_if<Kind::Alias>();
  return a && a->this_.is(Kind::Unnest);
}
bool selects_as_struct(const Expression& node) {
  const Select* select = node.get_if<Kind::Select>();
  return select && select->kind && *select->kind == "STRUCT";
}
bool selects_from_a_list_led_by_table(const Expression& node) {
  const Select* select = node.get_if<Kind::Select>();
  return select && select->from && select->from->expressions.size() >= 2 &&
         select->from->expressions.front().is(Kind::Table);
}
bool joins_an_unnest(const Expression& node) {
  const Select* select = node.get_if<Kind::Select>();
  if (!select) return false;
  // unnest_join only reads the join it is handed.
  for (const Join& j : select->joins)
    if (unnest_join(const_cast<Join&>(j)).call) return true;
  return false;
}
bool lists_an_unnest(const Expression& node) {
  const Select* select = node.get_if<Kind::Select>();
  if (!select) return false;
  for (const Expression& e : select->expressions)
    if (contains_unnest(e)) return true;
  return false;
}

// An ORDER BY inside an aggregate whose value ignores the order of its rows is left out between
// dialects: several targets read one only in the aggregates that join their rows.
constexpr KindSet kOrderFreeAggregateKinds{
    Kind::Sum,          Kind::Avg,         Kind::Min,           Kind::Max,           Kind::CountIf,
    Kind::Stddev,       Kind::StddevPop,   Kind::StddevSamp,    Kind::Variance,      Kind::VarPop,
    Kind::VarSamp,      Kind::Median,      Kind::ApproxDistinct, Kind::ApproxCountDistinct,
    Kind::LogicalAnd,   Kind::LogicalOr,   Kind::Skewness,      Kind::BitwiseAndAgg, Kind::BitwiseOrAgg,
    Kind::BitwiseXorAgg, Kind::AggregateFunction};
Outcome order_free_aggregate_unordered(Expression& node, const Pair&) {
  // The edit is the node's own: the aggregate's other rules read it after.
  if (AggregateFunction* f = node.get_if<Kind::AggregateFunction>()) {
    if (aggregate_ignores_order(f->name)) f->order_by.clear();
  } else if (AggFunc* a = node.get_as<AggFunc>()) {
    a->order_by.clear();
  }
  return Outcome::decline();
}

// Each rule with the kinds whose nodes it reads and, where its first test is the pair, the sources
// and targets it can act for; a rule never fires on a node of another kind or for another pair.
// The targets whose regular expressions have no backreference: \1 in a pattern is an error there.
constexpr DialectSet kPatternsWithoutBackreferences = DialectSet::of(D::DuckDB);

// The literal pattern of a regular-expression call, or null.
const CompactText* regex_pattern_text(const Expression& node) {
  const Expression* p = nullptr;
  switch (node.kind()) {
    case Kind::RegexpLike: p = &node.get<Kind::RegexpLike>().pattern; break;
    case Kind::RegexpReplace: p = &node.get<Kind::RegexpReplace>().pattern; break;
    case Kind::RegexpExtract: p = &node.get<Kind::RegexpExtract>().pattern; break;
    case Kind::RegexpExtractAll: p = &node.get<Kind::RegexpExtractAll>().expression; break;
    case Kind::RegexpILike: p = &node.get<Kind::RegexpILike>().expression; break;
    case Kind::RegexpFullMatch: p = &node.get<Kind::RegexpFullMatch>().expression; break;
    case Kind::RegexpInstr: p = &node.get<Kind::RegexpInstr>().expression; break;
    case Kind::RegexpSplit: p = &node.get<Kind::RegexpSplit>().expression; break;
    case Kind::RegexpCount: p = &node.get<Kind::RegexpCount>().expression; break;
    case Kind::Function: {
      const Function& f = node.get<Kind::Function>();
      if (f.args.size() >= 2 && f.name.size() > 7 && iequals(std::string_view(f.name).substr(0, 7), "REGEXP_")) p = &f.args[1];
      break;
    }
    default: break;
  }
  return p ? string_text(*p) : nullptr;
}

bool has_backreference(std::string_view pattern) {
  for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
    if (pattern[i] != '\\') continue;
    if (pattern[i + 1] >= '1' && pattern[i + 1] <= '9') return true;
    ++i;  // an escaped character, a backslash among them
  }
  return false;
}

Outcome backreference_refused(Expression& node, const Pair& pair) {
  const CompactText* pattern = regex_pattern_text(node);
  if (!pattern || !has_backreference(pattern->view())) return Outcome::decline();
  return Outcome::done(unexpected(Error::unsupported("a backreference in a regular expression", dialect_name(pair.target))));
}

// T-SQL's POWER gives its first argument's type: of a whole number written as one, a whole number
// with the fraction cut (POWER(2, -1) is 0, POWER(2, 0.5) is 1), where the other targets give a
// double. The base is then a double, which the rule reads no more.
constexpr DialectSet kPowerOfBaseType = kTsqlFamily;

bool whole_literal(const Expression& e) {
  const Expression* v = &e;
  while (const UnaryOp* neg = v->get_if<Kind::Neg>()) v = &neg->this_;
  const CompactText* n = number_text(*v);
  // Beyond nine digits T-SQL reads the literal as an exact decimal.
  return n && n->size() <= 9 && n->find_first_not_of("0123456789") == std::string::npos;
}

Outcome power_of_a_whole_base(Expression& node, const Pair&) {
  Expression* base = nullptr;
  if (BinaryFunc* p = node.get_if<Kind::Power>()) base = &p->this_;
  if (Function* f = node.get_if<Kind::Function>(); f && !f->quoted && f->args.size() == 2 && iequals(f->name, "POWER"))
    base = &f->args[0];
  if (!base || !whole_literal(*base)) return Outcome::decline();
  *base = cast_node(std::move(*base), DataType(DataType::Double{}));
  // Cut as an exact number, which every target's TRUNC to places takes.
  Expression exact = cast_node(std::move(node), DataType(DataType::Decimal{38u, 10u}));
  return Outcome::done(cast_node(call("TRUNC", args_of(std::move(exact), int_lit(0))), DataType(DataType::Int{})));
}

constexpr std::array kRules{
    KindRule{&tsql_at_column, KindSet{Kind::Column}, kTsqlFamily, kHiveFamily},
    KindRule{&tsql_at_parameter, KindSet{Kind::Parameter}, kTsqlFamily, kHiveFamily},
    KindRule{&tsql_set_variables, KindSet{Kind::SetStatement}, kTsqlFamily, kSparkPair},
    KindRule{&drop_tsql_table_hints, KindSet{Kind::Table}, kTsqlFamily, ~kTsqlFamily},
    KindRule{&bigquery_struct_array_cast, KindSet{Kind::Cast}, kBigQuery, kDuckDB},
    KindRule{&bigquery_select_as_struct, KindSet{Kind::Select}, kBigQuery, kDuckDB, nullptr, &selects_as_struct},
    KindRule{&fold_boolean_test, KindSet{Kind::IsTrue, Kind::IsFalse}, kAny, kSnowflake},
    KindRule{&bigquery_create_table_paths, KindSet{Kind::CreateTable}, kBigQuery, ~kBigQuery},
    KindRule{&bigquery_subscript, KindSet{Kind::Subscript}},
    KindRule{&order_free_aggregate_unordered, kOrderFreeAggregateKinds, kAny, kAny, &between_dialects},
    KindRule{&json_array_length_by_target, KindSet{Kind::JsonArrayLength, Kind::ArraySize}, kAny,
             DialectSet::of(D::MySQL, D::PostgreSQL, D::SQLite, D::DuckDB)},
    KindRule{&length_of_a_list, KindSet{Kind::Length, Kind::ByteLength, Kind::Function}, kLengthCountsElements},
    KindRule{&length_of_a_literal, KindSet{Kind::Length, Kind::ByteLength, Kind::Function}, kTextCallsReadNumbers},
    KindRule{&bigquery_length_for_duckdb, KindSet{Kind::Length}, kBigQuery, kDuckDB},
    KindRule{&byte_count_for_duckdb, KindSet{Kind::Length, Kind::ByteLength, Kind::Function}, ~kDuckDB, kDuckDB},
    KindRule{&unnest_alias_for_bigquery, KindSet{Kind::Alias}, ~kBigQuery, kBigQuery, nullptr, &aliases_unnest},
    KindRule{&series_call_as_list, KindSet{Kind::Select}, kSeriesValueIsList, kSeriesCallGivesRows},
    KindRule{&series_table_unnested, KindSet{Kind::Select}, kAny, kNoSeriesTable},
    KindRule{&in_unnest, KindSet{Kind::In}, kBigQuery, ~kBigQuery},
    KindRule{&bigquery_implicit_unnest, KindSet{Kind::Select}, kBigQuery, kAny, nullptr, &selects_from_a_list_led_by_table},
    KindRule{&cross_join_unnest_as_lateral_view, KindSet{Kind::Select}, kAny, kHiveFamily, nullptr, &joins_an_unnest},
    KindRule{&select_list_unnest, KindSet{Kind::Select}, kListUnnestSources, kListUnnestTargets, nullptr, &lists_an_unnest},
    KindRule{&sqlite_time_calls, KindSet{Kind::Function}, kSQLite, ~kSQLite, nullptr, &rewrites_a_time_call},
    KindRule{&date_operands_typed,
             KindSet{Kind::Function, Kind::Extract, Kind::LastDay, Kind::AddMonths, Kind::DateAdd, Kind::DateSub,
                     Kind::DateTrunc, Kind::TimestampTrunc, Kind::DateDiff, Kind::Add, Kind::Sub, Kind::Year, Kind::Month, Kind::Day, Kind::Hour, Kind::Minute, Kind::Second,
                     Kind::Quarter, Kind::DayOfWeek, Kind::DayOfYear, Kind::DayOfMonth, Kind::WeekOfYear},
             kAny, kTypedDateTargets, &between_dialects},
    KindRule{&interval_date_text, KindSet{Kind::Add, Kind::Sub}, kDateTextSources, kAny, &between_dialects,
             &moves_a_date_text},
    KindRule{&timestamp_literal, KindSet{Kind::Literal}, kAny, kAny, &between_dialects, &is_timestamp_literal},
    KindRule{&delete_alias_with_as, KindSet{Kind::Delete}, kAny, kPostgresPair},
    KindRule{&set_operation_distinct_written, kSetOperations, kAny, DialectSet::of(D::BigQuery, D::ClickHouse)},
    KindRule{&set_operation_distinct_implied, kSetOperations},
    KindRule{&intersect_all_for_clickhouse, KindSet{Kind::Intersect}, kAny, kClickHouse},
    KindRule{&map_call_for_clickhouse, KindSet{Kind::Function}, kAny, kClickHouse},
    KindRule{&sum_of_nothing_is_zero, KindSet{Kind::Sum, Kind::WindowFunction}, kSumOfNothingIsZero, ~kSumOfNothingIsZero},
    KindRule{&safe_prefix_refused, KindSet{Kind::MethodCall}, kBigQuery, ~kBigQuery, nullptr, &safe_prefixed_builtin},
    KindRule{&seeded_uniform_refused, KindSet{Kind::Function}, kSparkPair, ~kSeededUniformSequence, nullptr, &seeded_uniform},
    KindRule{&array_sort_comparator_refused, KindSet{Kind::Function, Kind::ArraySort}, kAny, ~kSortsByComparator, nullptr,
             &sorts_by_a_function},
    KindRule{&backreference_refused,
             KindSet{Kind::Function, Kind::RegexpLike, Kind::RegexpReplace, Kind::RegexpExtract, Kind::RegexpExtractAll,
                     Kind::RegexpILike, Kind::RegexpFullMatch, Kind::RegexpInstr, Kind::RegexpSplit, Kind::RegexpCount},
             ~kPatternsWithoutBackreferences, kPatternsWithoutBackreferences},
    KindRule{&regexp_call_arguments, KindSet{Kind::Function}, kRegexpLayoutDialects, kRegexpLayoutDialects},
    KindRule{&text_arithmetic_operands, KindSet{Kind::Add, Kind::Sub, Kind::Mul, Kind::Div, Kind::Mod, Kind::Neg}, kAny,
             kAny, &reads_leading_numbers, &has_text_operand},
    KindRule{&generic_division, KindSet{Kind::Div}, kGeneric, kDoubleTargets | kTsqlFamily},
    KindRule{&create_database_for_duckdb, KindSet{Kind::CreateDatabase}, kAny, kDuckDB},
    KindRule{&drop_database_for_duckdb, KindSet{Kind::DropDatabase}, kAny, kDuckDB},
    KindRule{&clickhouse_nullable_cast, KindSet{Kind::Cast}, kClickHouse, ~kClickHouse},
    KindRule{&array_concat_agg_for_snowflake, KindSet{Kind::ArrayConcatAgg}, kAny, kSnowflake},
    KindRule{&array_concat_agg_call, KindSet{Kind::ArrayConcatAgg}},
    KindRule{&power_of_a_whole_base, KindSet{Kind::Power, Kind::Function}, kPowerOfBaseType, ~kPowerOfBaseType},
};

}  // namespace

const std::span<const KindRule> kLeadingRules{kRules.data(), kRules.size()};

}  // namespace vernatic::normalise
