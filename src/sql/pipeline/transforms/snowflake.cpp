// The Snowflake per-node transform: its dispatch, typed literals, null ordering, casts and DDL,
// semi-structured and array nodes, FLATTEN and LATERAL, date nodes, operators and aggregates.
#include "sql/pipeline/transforms/snowflake.hpp"

#include <array>
#include <string>
#include <utility>

#include "sql/dialects/dialect.hpp"
#include "sql/pipeline/kit/leaf_predicates.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/stack.hpp"

namespace vernatic::snowflake {
namespace {

using namespace xform;

// The rules that hand a child to the transform once more recurse natively.
Result<Expression> again(Expression e) {
  // The lambda holds e by reference and moves it out, so it has to run once and before this
  // function returns.
  return maybe_grow([&]() -> Result<Expression> { return transform_expr(std::move(e)); });
}

// Transforms a child in place. The slot is moved from, then filled with the result; on an error
// the enclosing function returns it and the slot stays moved from, so the half-built node must be
// dropped. It fits only functions that return a Result, and the slot is evaluated twice, so it
// must have no side effects. The do/while makes it one statement, which the unbraced ifs below
// rely on.
#define QL_AGAIN(slot)                                  \
  do {                                                  \
    auto next_ = again(std::move(slot));                \
    if (!next_) return unexpected(std::move(next_).error()); \
    slot = std::move(*next_);                           \
  } while (false)

Expression plain(std::string_view name, std::vector<Expression> args) { return call(name, std::move(args)); }

// Works on a payload of any type with a this_ member and moves that child out, leaving the old
// node fit only to be dropped.
template <class R>
Expression this_call(R& r, std::string_view name) {
  return plain(name, args_of(std::move(r.this_)));
}

// The two children become the arguments in their stored order, this_ before expression; a target
// function that wants them the other way round needs a rule of its own, as date_diff has.
template <class R>
Expression two_call(R& r, std::string_view name) {
  return plain(name, args_of(std::move(r.this_), std::move(r.expression)));
}

// The payload pointer is used without a test, so callers must pass a kind stored as a BinaryOp, as
// the bitwise cases of dispatch do. a & b becomes BITAND(a, b).
Expression op_call(Expression& node, std::string_view name) {
  BinaryOp& b = *node.get_as<BinaryOp>();
  return plain(name, args_of(std::move(b.left), std::move(b.right)));
}

// A typed literal becomes a cast of its text: DATE '2024-01-31' turns into CAST('2024-01-31' AS
// DATE). Numbers, strings and the other literals come back untouched, and keeps_itself tests for
// the same four alternatives, so a fifth must be added in both places.
Expression typed_literal(Expression node) {
  const Literal& lit = node.get<Kind::Literal>();
  if (const auto* d = lit.get_if<Literal::Date>()) return cast_node(str_lit(d->_0), date_type());
  if (const auto* t = lit.get_if<Literal::Time>()) return cast_node(str_lit(t->_0), time_type());
  if (const auto* t = lit.get_if<Literal::Timestamp>()) return cast_node(str_lit(t->_0), timestamp_type());
  if (const auto* t = lit.get_if<Literal::Datetime>()) return cast_node(str_lit(t->_0), custom_type("DATETIME"));
  return node;
}

// Snowflake sorts NULL above every value; the other dialects disagree, so the order is spelled out.
void explicit_nulls(std::vector<Ordered>& items) {
  // An order the query states is kept. Otherwise DESC gets NULLS FIRST and ascending gets NULLS
  // LAST, which is where a highest value would fall. Since the field is set afterwards, a second
  // pass changes nothing.
  for (Ordered& o : items)
    if (!o.nulls_first) o.nulls_first = o.desc;
}

// Type mapping yields an expression; this takes the type back out of it, and so counts on
// transform_data_type answering with a DataType node.
DataType mapped(DataType t) {
  Expression e = transform_data_type(std::move(t));
  return std::move(e.get<Kind::DataType>());
}

// The operand is transformed first, so that both the function forms and the plain cast carry its
// rewritten form. Spatial targets turn into conversion calls: CAST(x AS GEOMETRY) becomes
// TO_GEOMETRY(x).
Result<Expression> cast_rule(Expression node) {
  Cast& c = node.get<Kind::Cast>();
  QL_AGAIN(c.this_);
  if (c.to.is<DataType::Geometry>()) return plain("TO_GEOMETRY", args_of(std::move(c.this_)));
  if (c.to.is<DataType::Geography>()) return plain("TO_GEOGRAPHY", args_of(std::move(c.this_)));
  c.to = mapped(std::move(c.to));
  // The x::t spelling is given up for CAST(x AS t), and the cached type is dropped because it may
  // describe the type from before the mapping.
  c.double_colon_syntax = false;
  c.inferred_type.reset();
  return node;
}

// Unlike cast_rule, this leaves the target type as it finds it; the operand, the spelling and the
// cached type are what change.
Result<Expression> try_cast_rule(Expression node) {
  Cast& c = node.get<Kind::TryCast>();
  QL_AGAIN(c.this_);
  c.double_colon_syntax = false;
  c.inferred_type.reset();
  return node;
}

Result<Expression> safe_cast_rule(Expression node) {
  Cast& c = node.get<Kind::SafeCast>();
  const auto* custom = c.to.get_if<DataType::Custom>();
  // The length test limits the custom name to nine characters, the length of TIMESTAMP, so a
  // longer name such as TIMESTAMP_NTZ, which already states its zone behaviour, keeps its type.
  if (c.to.is<DataType::Timestamp>() || (custom && custom->name.size() == 9 && is_timestamp_word(custom->name)))
    c.to = custom_type("TIMESTAMPTZ");
  QL_AGAIN(c.this_);
  c.inferred_type.reset();
  return Expression::make<Kind::Cast>(std::move(c));
}

// Rewrites the column types, the defaults and the computed expressions in place, column by column.
// An error in one of those expressions ends the whole statement, since QL_AGAIN returns from here.
Result<Expression> create_table(Expression node) {
  CreateTable& t = node.get<Kind::CreateTable>();
  for (ColumnDef& col : t.columns) {
    col.data_type = mapped(std::move(col.data_type));
    if (col.default_) QL_AGAIN(*col.default_);
    for (ColumnConstraint& k : col.constraints)
      if (auto* cc = k.get_if<ColumnConstraint::ComputedColumn>()) QL_AGAIN(cc->_0.expression);
  }
  // For an external table the WITH pairs are rendered to raw text and appended, in their order,
  // after the properties already there. A table with another modifier, or none, keeps its pairs
  // where they are.
  if (t.table_modifier && *t.table_modifier == "EXTERNAL" && !t.with_properties.empty()) {
    auto pairs = std::move(t.with_properties);
    // A moved-from vector has no promised content, so it is emptied explicitly; pairs left behind
    // would stand in the statement twice.
    t.with_properties.clear();
    for (const auto& [k, v] : pairs)
      t.properties.push_back(Expression::make<Kind::Raw>(Raw{render_external_table_property(k, v)}));
  }
  return node;
}

// A type appears here in the ADD COLUMN action, which gets the same mapping as a column of CREATE
// TABLE; the other actions pass through unchanged.
Expression alter_table(Expression node) {
  for (AlterTableAction& a : node.get<Kind::AlterTable>().actions)
    if (auto* add = a.get_if<AlterTableAction::AddColumn>()) add->column.data_type = mapped(std::move(add->column.data_type));
  return node;
}

// Builds the flat argument list OBJECT_CONSTRUCT takes: keys [a, b] and values [1, 2] give a, 1,
// b, 2. The loop ends with the shorter list, so the result has an even length and no key stands
// without its value. Both inputs are left with moved-from elements.
std::vector<Expression> interleave(std::vector<Expression>& keys, std::vector<Expression>& values) {
  std::vector<Expression> out;
  for (std::size_t i = 0; i < keys.size() && i < values.size(); ++i) {
    out.push_back(std::move(keys[i]));
    out.push_back(std::move(values[i]));
  }
  return out;
}

Expression struct_rule(Expression node) {
  std::vector<Expression> args;
  for (auto& [name, value] : node.get<Kind::Struct>().fields) {
    // A field without a name still gets an argument in the key's place; without it the later keys
    // and values would trade places.
    args.push_back(name ? str_lit(*name) : null_node());
    args.push_back(std::move(value));
  }
  return plain("OBJECT_CONSTRUCT", std::move(args));
}

Expression json_object(Expression node) {
  std::vector<Expression> args;
  for (auto& [k, v] : node.get<Kind::JsonObject>().pairs) {
    args.push_back(std::move(k));
    args.push_back(std::move(v));
  }
  // Plain OBJECT_CONSTRUCT leaves out a pair whose value is NULL, whereas a JSON object shows the
  // key with a null.
  return plain("OBJECT_CONSTRUCT_KEEP_NULL", std::move(args));
}

// Builds INPUT => value, the named form in which FLATTEN is given its array.
Expression named_input(Expression value) {
  NamedArgument n;
  n.name = make_identifier("INPUT");
  n.value = std::move(value);
  n.separator = NamedArgSeparator::DArrow;
  return Expression::make<Kind::NamedArgument>(std::move(n));
}

// Serves as the alias of a rebuilt UNNEST and also as the mark by which is_unnest_product knows
// one again.
constexpr std::string_view kFlattenAlias = "_t0";
// FLATTEN's output columns in their own order. Column aliases bind by position, so reordering this
// list would attach names to the wrong columns.
constexpr std::array<std::string_view, 6> kFlattenColumns = {"seq", "key", "path", "index", "value", "this"};
// Positions within kFlattenColumns, counted from zero: 3 is "index" and 4 is "value". They must
// move with the list.
constexpr std::size_t kFlattenIndex = 3;
constexpr std::size_t kFlattenValue = 4;

// UNNEST(x) as FLATTEN(INPUT => x) under an alias naming FLATTEN's six columns. An offset counts
// from zero as FLATTEN's INDEX does; an ordinality counts from one, which no column gives.
Result<Expression> unnest_rule(Expression node) {
  UnnestFunc& u = node.get<Kind::Unnest>();
  // An ordinality that has an offset alias passes this test and is treated as an offset; without
  // the alias nothing tells which name to give the column, and the query is refused.
  if (u.with_ordinality && !u.offset_alias) return unexpected(Error::unsupported("UNNEST ... WITH ORDINALITY", dialect_name(DialectType::Snowflake)));
  TableFromRows rows;
  rows.this_ = plain("FLATTEN", args_of(named_input(std::move(u.this_))));
  Alias a;
  a.this_ = Expression::make<Kind::TableFromRows>(std::move(rows));
  a.alias = make_identifier(kFlattenAlias);
  for (std::string_view c : kFlattenColumns) a.column_aliases.push_back(make_identifier(c));
  // The default names go in first because these two lines overwrite entries by position. With
  // offset alias o and alias v the result is _t0(seq, key, path, o, v, this); without them the
  // defaults "index" and "value" stay.
  if (u.offset_alias) a.column_aliases[kFlattenIndex] = std::move(*u.offset_alias);
  if (u.alias) a.column_aliases[kFlattenValue] = std::move(*u.alias);
  return Expression::make<Kind::Alias>(std::move(a));
}

// Knows the output of unnest_rule by its shape: the _t0 alias, six column aliases and a FLATTEN
// call inside TableFromRows. The parent rules meet the UNNEST after it has been rewritten, so its
// original kind can no longer be tested. A change to what unnest_rule builds has to be matched
// here, or the aliases around it would no longer be merged.
bool is_unnest_product(const Expression& e) {
  const Alias* a = e.get_if<Kind::Alias>();
  if (!a || a->alias.name != kFlattenAlias || a->column_aliases.size() != kFlattenColumns.size()) return false;
  const TableFromRows* rows = a->this_.get_if<Kind::TableFromRows>();
  const Function* f = rows ? rows->this_.get_if<Kind::Function>() : nullptr;
  return f && f->name == "FLATTEN";
}

// `UNNEST(x) AS u(v)`: one alias, the caller's, over FLATTEN's columns with v as the value (a
// second alias after FLATTEN's own is read by no one). A bare `AS u` names the value too, as
// the sources that read u as the element do.
Result<Expression> alias_rule(Expression node) {
  Alias& outer = node.get<Kind::Alias>();
  if (!is_unnest_product(outer.this_)) return node;
  // UNNEST yields one element column here, so a second name would have nothing to stand for.
  if (outer.column_aliases.size() > 1)
    return unexpected(Error::unsupported("UNNEST with more than one column alias", dialect_name(DialectType::Snowflake)));
  Alias inner = std::move(outer.this_.get<Kind::Alias>());
  // AS u(v) gives u(seq, key, path, index, v, this), and a bare AS u gives u(seq, key, path,
  // index, u, this). The second form copies outer.alias, so this line must run before the next one
  // moves it away.
  inner.column_aliases[kFlattenValue] = outer.column_aliases.empty() ? outer.alias : std::move(outer.column_aliases[0]);
  inner.alias = std::move(outer.alias);
  // The outer alias node is discarded, so its comments go over to the one that survives.
  inner.pre_alias_comments = std::move(outer.pre_alias_comments);
  inner.trailing_comments = std::move(outer.trailing_comments);
  return Expression::make<Kind::Alias>(std::move(inner));
}

// UNNEST(x) AS u(v type): FLATTEN's columns take no types, and a second alias after FLATTEN's own
// is read by no one.
Result<Expression> typed_alias_rule(Expression node) {
  const Tuple& t = node.get<Kind::Tuple>();
  // The typed form arrives as a two-element tuple: the rewritten UNNEST and a TableAlias. Other
  // tuples, such as a row of values, are returned as they are. keeps_itself repeats this condition
  // and has to change along with it.
  if (t.expressions.size() == 2 && is_unnest_product(t.expressions[0]) && t.expressions[1].is(Kind::TableAlias))
    return unexpected(Error::unsupported("UNNEST with typed column aliases", dialect_name(DialectType::Snowflake)));
  return node;
}

// Names FLATTEN's columns on a LATERAL that gives none. LATERAL FLATTEN(...) with alias f becomes
// f(SEQ, KEY, PATH, INDEX, VALUE, THIS), and a missing alias becomes _flattened, since a column
// list needs a table name before it. The function name matches in any case, and a caller's own
// column list is left alone.
Expression lateral_rule(Expression node) {
  Lateral& l = node.get<Kind::Lateral>();
  const Function* f = l.this_.get_if<Kind::Function>();
  if (!f || upper(f->name) != "FLATTEN" || !l.column_aliases.empty()) return node;
  l.column_aliases = {"SEQ", "KEY", "PATH", "INDEX", "VALUE", "THIS"};
  if (!l.alias) l.alias = "_flattened";
  return node;
}

// Snowflake's paths have no root: '$.a' would read the key "$.a".
Expression rootless_path(Expression path) {
  // A path that is not a string literal cannot be edited here and is passed on, as are an empty
  // one and one without a leading $.
  const CompactText* t = string_text(path);
  if (!t || t->empty() || (*t)[0] != '$') return path;
  std::string_view p = *t;
  // Drops "$." or a lone "$": '$.a.b' becomes 'a.b' and '$[0]' becomes '[0]'. The rfind from
  // position 0 is a prefix test. The view points into path, which must stay alive until the new
  // literal is built.
  p.remove_prefix(p.rfind("$.", 0) == 0 ? 2 : 1);
  return str_lit(p);
}

// The unit is an identifier and not a string literal, giving DATEADD(DAY, ...).
Expression unit_word(IntervalUnit u) { return Expression::identifier(variant_keyword(u)); }

// The node keeps the date first, Snowflake wants it last: adding 3 days to d gives DATEADD(DAY, 3,
// d).
Expression date_add(Expression node) {
  DateAddFunc& d = node.get<Kind::DateAdd>();
  return plain("DATEADD", args_of(unit_word(d.unit), std::move(d.interval), std::move(d.this_)));
}

// Subtraction is written as DATEADD of the negated amount: 3 days before d gives DATEADD(DAY, 3 *
// -1, d). Multiplying works for a column or other expression too, where no sign could be put into
// a literal.
Expression date_sub(Expression node) {
  DateAddFunc& d = node.get<Kind::DateSub>();
  UnaryOp neg;
  neg.this_ = int_lit(1);
  Expression amount = binary<Kind::Mul>(std::move(d.interval), Expression::make<Kind::Neg>(std::move(neg)));
  return plain("DATEADD", args_of(unit_word(d.unit), std::move(amount), std::move(d.this_)));
}

// The operands swap places: the node means this_ minus expression, while DATEDIFF takes the start
// before the end. With this_ '2024-01-05' and expression '2024-01-01' the call is DATEDIFF(DAY,
// '2024-01-01', '2024-01-05'), which is 4. A missing unit means days.
Expression date_diff(Expression node) {
  DateDiffFunc& d = node.get<Kind::DateDiff>();
  Expression u = d.unit ? unit_word(*d.unit) : Expression::identifier("DAY");
  return plain("DATEDIFF", args_of(std::move(u), std::move(d.expression), std::move(d.this_)));
}

// The operands keep their stored order, in contrast to date_add and date_diff. The unit here is
// optional text; when it is absent the call has two arguments.
template <Kind K>
Expression timestamp_arith(Expression node, std::string_view name) {
  auto& t = node.get<K>();
  std::vector<Expression> args;
  if (t.unit) args.push_back(Expression::identifier(*t.unit));
  args.push_back(std::move(t.this_));
  args.push_back(std::move(t.expression));
  return plain(name, std::move(args));
}

// Gives the part name for DATE_PART. The fixed fields are tested one by one, and what is left is
// taken to be Custom.
std::string extract_part(const DateTimeField& f) {
  using F = DateTimeField;
  if (f.is<F::Year>()) return "YEAR";
  if (f.is<F::Month>()) return "MONTH";
  if (f.is<F::Day>()) return "DAY";
  if (f.is<F::Hour>()) return "HOUR";
  if (f.is<F::Minute>()) return "MINUTE";
  if (f.is<F::Second>()) return "SECOND";
  if (f.is<F::Millisecond>()) return "MILLISECOND";
  if (f.is<F::Microsecond>()) return "MICROSECOND";
  if (f.is<F::Quarter>()) return "QUARTER";
  if (f.is<F::Epoch>()) return "EPOCH";
  if (f.is<F::Timezone>()) return "TIMEZONE";
  if (f.is<F::Date>()) return "DATE";
  if (f.is<F::Time>()) return "TIME";
  if (f.is<F::DayOfWeek>()) return "DAYOFWEEK";
  if (f.is<F::DayOfYear>()) return "DAYOFYEAR";
  if (f.is<F::Week>()) return "WEEK";
  if (f.is<F::TimezoneHour>()) return "TIMEZONE_HOUR";
  if (f.is<F::TimezoneMinute>()) return "TIMEZONE_MINUTE";
  // The week's first day stays in the name: a modifier of MONDAY gives WEEK(MONDAY).
  if (const auto* w = f.get_if<F::WeekWithModifier>()) return "WEEK(" + w->_0 + ")";
  // The pointer is used without a test, so a new alternative of DateTimeField needs its own line
  // above this one; otherwise it would end in a null dereference.
  const std::string& c = f.get_if<F::Custom>()->_0;
  // Other spellings of a part and the name used for them. Plural epoch words fold into the
  // singular, so EPOCH_SECONDS gives EPOCH_SECOND; the entries that map to themselves make
  // lower-case input come out in upper case.
  static constexpr std::pair<std::string_view, std::string_view> kCustom[] = {
      {"DOW", "DAYOFWEEK"},
      {"DOY", "DAYOFYEAR"},
      {"ISODOW", "DAYOFWEEKISO"},
      {"DAYOFMONTH", "DAY"},
      {"EPOCH_SECOND", "EPOCH_SECOND"},
      {"EPOCH_SECONDS", "EPOCH_SECOND"},
      {"EPOCH_MILLISECOND", "EPOCH_MILLISECOND"},
      {"EPOCH_MILLISECONDS", "EPOCH_MILLISECOND"},
      {"EPOCH_MICROSECOND", "EPOCH_MICROSECOND"},
      {"EPOCH_MICROSECONDS", "EPOCH_MICROSECOND"},
      {"EPOCH_NANOSECOND", "EPOCH_NANOSECOND"},
      {"EPOCH_NANOSECONDS", "EPOCH_NANOSECOND"},
  };
  const std::string key = upper(c);
  for (const auto& [from, to] : kCustom)
    if (from == key) return std::string(to);
  // An unlisted part passes through in the source's spelling, not in the upper-cased key.
  return c;
}

// EXTRACT(DOW FROM t) becomes DATE_PART(DAYOFWEEK, t), with t transformed before it is moved into
// the call.
Result<Expression> extract_rule(Expression node) {
  ExtractFunc& e = node.get<Kind::Extract>();
  QL_AGAIN(e.this_);
  return plain("DATE_PART", args_of(Expression::identifier(extract_part(e.field)), std::move(e.this_)));
}

Expression unix_to_time(Expression node) {
  UnixToTime& u = node.get<Kind::UnixToTime>();
  std::vector<Expression> args = args_of(std::move(u.this_));
  // The scale is the number of decimal digits below a second: with 3 the input counts
  // milliseconds. Without one the argument is left out.
  if (u.scale) args.push_back(int_lit(*u.scale));
  return plain("TO_TIMESTAMP", std::move(args));
}

// Takes the aggregate's argument through the shared AggFunc base. The pointer is not tested, so
// the kind must be one whose payload derives from it.
Expression agg_this(Expression& node, std::string_view name) {
  return plain(name, args_of(std::move(node.get_as<AggFunc>()->this_)));
}

// The two source kinds have payloads of different types with the same five fields, hence the
// template. The fields are moved over by name, so a field added to the sources is lost unless it
// is copied here too.
template <Kind K>
Expression list_agg(Expression node) {
  auto& g = node.get<K>();
  ListAggFunc l;
  l.this_ = std::move(g.this_);
  l.separator = std::move(g.separator);
  l.filter = std::move(g.filter);
  l.order_by = std::move(g.order_by);
  l.distinct = g.distinct;
  return Expression::make<Kind::ListAgg>(std::move(l));
}

Expression iff_rule(Expression node) {
  IfFunc& f = node.get<Kind::IfFunc>();
  // IFF takes three arguments, while an IF without its else branch yields NULL; the missing branch
  // is therefore written out.
  if (!f.false_value) f.false_value = null_node();
  f.original_name = "IFF";
  f.inferred_type.reset();
  return node;
}

// A list keeps its IN under an outer NOT: x NOT IN (1, 2) becomes NOT x IN (1, 2). A subquery
// becomes x <> ALL (SELECT ...), which means the same, NULLs included. A plain IN is returned
// untouched.
Expression not_in(Expression node) {
  In& in = node.get<Kind::In>();
  if (!in.not_) return node;
  if (!in.query) {
    // The flag is cleared before the wrapping, or the condition would be negated twice.
    in.not_ = false;
    return not_node(std::move(node));
  }
  Subquery q;
  q.this_ = std::move(*in.query);
  QuantifiedExpr all;
  all.this_ = std::move(in.this_);
  all.subquery = Expression::make<Kind::Subquery>(std::move(q));
  all.op = QuantifiedOp::Neq;
  return Expression::make<Kind::All>(std::move(all));
}

// INSERT takes its arguments in the order of STUFF: text, start, length, replacement. With
// 'abcdef', 2, 3 and 'X' the letters bcd give way to X and the result is 'aXef'.
Expression stuff_rule(Expression node) {
  Stuff& s = node.get<Kind::Stuff>();
  std::vector<Expression> args = args_of(std::move(s.this_));
  if (s.start) args.push_back(std::move(*s.start));
  if (s.length) args.push_back(int_lit(*s.length));
  args.push_back(std::move(s.expression));
  return plain("INSERT", std::move(args));
}

Expression xor_rule(Expression node) {
  Xor& x = node.get<Kind::Xor>();
  std::vector<Expression> args;
  if (x.this_) args.push_back(std::move(*x.this_));
  if (x.expression) args.push_back(std::move(*x.expression));
  return plain("BOOLXOR", std::move(args));
}

// Takes the node by value; a case either edits it and returns it, or moves its children into a new
// node and lets the old one go. A new case must also be listed in transform_acts_on, and one that
// can return its node unchanged may get a matching test in keeps_itself.
Result<Expression> dispatch(Expression node) {
  switch (node.kind()) {
    case Kind::Literal: return typed_literal(std::move(node));
    case Kind::Table: {
      TableRef& t = node.get<Kind::Table>();
      if (t.when) QL_AGAIN(t.when->expression);
      return node;
    }
    case Kind::Select:
      // ORDER BY is optional on a SELECT; the window cases below hold a plain list, where an empty
      // one simply has nothing to fill in.
      if (auto& o = node.get<Kind::Select>().order_by) explicit_nulls(o->expressions);
      return node;
    case Kind::WindowFunction: explicit_nulls(node.get<Kind::WindowFunction>().over.order_by); return node;
    case Kind::Window: explicit_nulls(node.get<Kind::Window>().order_by); return node;
    case Kind::Function: return transform_function(std::move(node.get<Kind::Function>()));
    case Kind::AggregateFunction: return transform_aggregate_function(std::move(node.get<Kind::AggregateFunction>()));
    case Kind::DataType: return transform_data_type(std::move(node.get<Kind::DataType>()));
    case Kind::Interval: return normalize_interval_literal(std::move(node.get<Kind::Interval>()));
    // Sum, Subscript, Paren and NamedArgument keep their own shape and differ from the input just
    // by their children. transform_keeps therefore judges them by those children.
    case Kind::Sum: QL_AGAIN(node.get<Kind::Sum>().this_); return node;
    case Kind::Subscript: {
      Subscript& s = node.get<Kind::Subscript>();
      QL_AGAIN(s.this_);
      QL_AGAIN(s.index);
      return node;
    }
    case Kind::Paren: QL_AGAIN(node.get<Kind::Paren>().this_); return node;
    case Kind::NamedArgument: QL_AGAIN(node.get<Kind::NamedArgument>().value); return node;
    case Kind::Cast: return cast_rule(std::move(node));
    case Kind::TryCast: return try_cast_rule(std::move(node));
    case Kind::SafeCast: return safe_cast_rule(std::move(node));
    case Kind::CreateTable: return create_table(std::move(node));
    case Kind::AlterTable: return alter_table(std::move(node));
    // Semi-structured values and arrays.
    case Kind::Struct: return struct_rule(std::move(node));
    // The three map kinds have separate payload types but the same keys and values lists, so they
    // share interleave.
    case Kind::MapFunc: {
      MapConstructor& m = node.get<Kind::MapFunc>();
      return plain("OBJECT_CONSTRUCT", interleave(m.keys, m.values));
    }
    case Kind::Map: {
      Map& m = node.get<Kind::Map>();
      return plain("OBJECT_CONSTRUCT", interleave(m.keys, m.values));
    }
    case Kind::VarMap: {
      VarMap& m = node.get<Kind::VarMap>();
      return plain("OBJECT_CONSTRUCT", interleave(m.keys, m.values));
    }
    case Kind::StarMap: return two_call(*node.get_as<BinaryFunc>(), "OBJECT_CONSTRUCT");
    case Kind::JsonObject: return json_object(std::move(node));
    case Kind::JsonExtractScalar: {
      JsonExtractFunc& j = node.get<Kind::JsonExtractScalar>();
      // JSON_EXTRACT_PATH_TEXT takes a path without the root, so '$.a.b' is passed as 'a.b'.
      return plain("JSON_EXTRACT_PATH_TEXT", args_of(std::move(j.this_), rootless_path(std::move(j.path))));
    }
    case Kind::GetExtract: return two_call(node.get<Kind::GetExtract>(), "GET");
    case Kind::JSONKeys: return this_call(node.get<Kind::JSONKeys>(), "OBJECT_KEYS");
    case Kind::JSONFormat: {
      JSONFormat& j = node.get<Kind::JSONFormat>();
      std::vector<Expression> args;
      if (j.this_) args.push_back(std::move(*j.this_));
      return plain("TO_JSON", std::move(args));
    }
    case Kind::JSONPathRoot: return str_lit("");
    case Kind::ArrayFunc: {
      ArrayConstructor& a = node.get<Kind::ArrayFunc>();
      // Snowflake reads [1, 2] as an array itself; the keyword form ARRAY[1, 2] becomes
      // ARRAY_CONSTRUCT(1, 2).
      if (a.bracket_notation) return node;
      return plain("ARRAY_CONSTRUCT", std::move(a.expressions));
    }
    case Kind::ArrayContains: return two_call(*node.get_as<BinaryFunc>(), "ARRAY_CONTAINS");
    case Kind::ArrayConcat: return plain("ARRAY_CAT", std::move(node.get_as<VarArgFunc>()->expressions));
    case Kind::ArrayIntersect: return plain("ARRAY_INTERSECTION", std::move(node.get_as<VarArgFunc>()->expressions));
    case Kind::ArraySort: return this_call(node.get<Kind::ArraySort>(), "ARRAY_SORT");
    case Kind::ToArray: return this_call(*node.get_as<UnaryFunc>(), "TO_ARRAY");
    case Kind::StringToArray: {
      StringToArray& s = node.get<Kind::StringToArray>();
      std::vector<Expression> args = args_of(std::move(s.this_));
      if (s.expression) args.push_back(std::move(*s.expression));
      return plain("STRTOK_TO_ARRAY", std::move(args));
    }
    case Kind::ArrayConcatAgg: return agg_this(node, "ARRAY_FLATTEN");
    // Row expansion.
    case Kind::Unnest: return unnest_rule(std::move(node));
    case Kind::Alias: return alias_rule(std::move(node));
    case Kind::Tuple: return typed_alias_rule(std::move(node));
    case Kind::Explode:
    case Kind::ExplodeOuter: return this_call(*node.get_as<UnaryFunc>(), "FLATTEN");
    case Kind::Lateral: return lateral_rule(std::move(node));
    // Dates and times.
    case Kind::Extract: return extract_rule(std::move(node));
    case Kind::DateAdd: return date_add(std::move(node));
    case Kind::DateSub: return date_sub(std::move(node));
    case Kind::DateDiff: return date_diff(std::move(node));
    case Kind::TimestampAdd: return timestamp_arith<Kind::TimestampAdd>(std::move(node), "TIMESTAMPADD");
    // TIMESTAMPDIFF is Snowflake's other name of DATEDIFF, which it reads back as that.
    case Kind::TimestampDiff: return timestamp_arith<Kind::TimestampDiff>(std::move(node), "DATEDIFF");
    case Kind::YearOfWeek: return this_call(*node.get_as<UnaryFunc>(), "YEAROFWEEK");
    case Kind::YearOfWeekIso: return this_call(*node.get_as<UnaryFunc>(), "YEAROFWEEKISO");
    case Kind::DayOfWeek: return this_call(*node.get_as<UnaryFunc>(), "DAYOFWEEK");
    case Kind::DayOfWeekIso: return this_call(*node.get_as<UnaryFunc>(), "DAYOFWEEKISO");
    case Kind::DayOfMonth: return this_call(*node.get_as<UnaryFunc>(), "DAYOFMONTH");
    case Kind::DayOfYear: return this_call(*node.get_as<UnaryFunc>(), "DAYOFYEAR");
    case Kind::WeekOfYear: return this_call(*node.get_as<UnaryFunc>(), "WEEK");
    case Kind::FromTimeZone: return this_call(node.get<Kind::FromTimeZone>(), "CONVERT_TIMEZONE");
    case Kind::UnixToTime: return unix_to_time(std::move(node));
    // Operators, aggregates and scalars.
    case Kind::BitwiseAnd: return op_call(node, "BITAND");
    case Kind::BitwiseOr: return op_call(node, "BITOR");
    case Kind::BitwiseXor: return op_call(node, "BITXOR");
    case Kind::BitwiseLeftShift: return op_call(node, "BITSHIFTLEFT");
    case Kind::BitwiseRightShift: return op_call(node, "BITSHIFTRIGHT");
    case Kind::BitwiseNot: return this_call(node.get<Kind::BitwiseNot>(), "BITNOT");
    case Kind::Booland: return two_call(node.get<Kind::Booland>(), "BOOLAND");
    case Kind::Boolor: return two_call(node.get<Kind::Boolor>(), "BOOLOR");
    case Kind::Xor: return xor_rule(std::move(node));
    case Kind::LogicalAnd: return agg_this(node, "BOOLAND_AGG");
    case Kind::LogicalOr: return agg_this(node, "BOOLOR_AGG");
    case Kind::BitwiseAndAgg: return agg_this(node, "BITAND_AGG");
    case Kind::BitwiseOrAgg: return agg_this(node, "BITOR_AGG");
    case Kind::BitwiseXorAgg: return agg_this(node, "BITXOR_AGG");
    case Kind::ApproxDistinct: return agg_this(node, "APPROX_COUNT_DISTINCT");
    case Kind::Skewness: return agg_this(node, "SKEW");
    case Kind::ArgMax: return two_call(node.get<Kind::ArgMax>(), "MAX_BY");
    case Kind::ArgMin: return two_call(node.get<Kind::ArgMin>(), "MIN_BY");
    case Kind::StartsWith: return two_call(*node.get_as<BinaryFunc>(), "STARTSWITH");
    case Kind::ByteLength: return this_call(*node.get_as<UnaryFunc>(), "OCTET_LENGTH");
    case Kind::LowerHex: return this_call(*node.get_as<UnaryFunc>(), "TO_CHAR");
    case Kind::Stuff: return stuff_rule(std::move(node));
    case Kind::Unhex: return this_call(node.get<Kind::Unhex>(), "HEX_DECODE_BINARY");
    case Kind::SHA: return this_call(*node.get_as<UnaryFunc>(), "SHA1");
    case Kind::SHA1Digest: return this_call(*node.get_as<UnaryFunc>(), "SHA1_BINARY");
    case Kind::SHA2Digest: return this_call(node.get<Kind::SHA2Digest>(), "SHA2_BINARY");
    case Kind::MD5Digest: return this_call(node.get<Kind::MD5Digest>(), "MD5_BINARY");
    case Kind::MD5NumberLower64: return this_call(*node.get_as<UnaryFunc>(), "MD5_NUMBER_LOWER64");
    case Kind::MD5NumberUpper64: return this_call(*node.get_as<UnaryFunc>(), "MD5_NUMBER_UPPER64");
    case Kind::CosineDistance: return two_call(node.get<Kind::CosineDistance>(), "VECTOR_COSINE_SIMILARITY");
    case Kind::DotProduct: return two_call(node.get<Kind::DotProduct>(), "VECTOR_INNER_PRODUCT");
    case Kind::EuclideanDistance: return two_call(node.get<Kind::EuclideanDistance>(), "VECTOR_L2_DISTANCE");
    case Kind::ManhattanDistance: return two_call(node.get<Kind::ManhattanDistance>(), "VECTOR_L1_DISTANCE");
    case Kind::StPoint: return two_call(node.get<Kind::StPoint>(), "ST_MAKEPOINT");
    // Snowflake's VARIANCE is the sample variance, so the payload moves over whole and only the
    // kind changes.
    case Kind::VarSamp: return Expression::make<Kind::Variance>(std::move(node.get<Kind::VarSamp>()));
    case Kind::GroupConcat: return list_agg<Kind::GroupConcat>(std::move(node));
    case Kind::StringAgg: return list_agg<Kind::StringAgg>(std::move(node));
    case Kind::IfFunc: return iff_rule(std::move(node));
    case Kind::IfNull:
    case Kind::Nvl: {
      // Both kinds mean the first value unless it is NULL, which is a COALESCE of two arguments.
      BinaryFunc& b = *node.get_as<BinaryFunc>();
      return varargs<Kind::Coalesce>(args_of(std::move(b.this_), std::move(b.expression)));
    }
    // Forgets the name the source used for the function; a node without one is already in its
    // final form, which is what keeps_itself checks.
    case Kind::Coalesce: node.get<Kind::Coalesce>().original_name.reset(); return node;
    case Kind::In: return not_in(std::move(node));
    default: return node;
  }
}

#undef QL_AGAIN

}  // namespace

// The xform:: prefix is needed: the bare name would find this function and call it without end.
Expression paren_if_arithmetic(Expression e) { return xform::paren_if_arithmetic(std::move(e)); }

// The entry for a single node, also used by again for children. The node is consumed, so after an
// error the caller has the Error and no node to fall back on.
Result<Expression> transform_expr(Expression node) { return dispatch(std::move(node)); }

// The kinds of dispatch's cases, which the walk hands over; keep the two lists alike.
bool transform_acts_on(Kind k) noexcept {
  // A kind absent from this list is passed over by the walk, so its case in dispatch would not run
  // and nothing would report it. A kind listed without a case does no harm, as dispatch returns it
  // through its default.
  switch (k) {
    case Kind::AggregateFunction: case Kind::Alias: case Kind::AlterTable: case Kind::ApproxDistinct:
    case Kind::ArgMax: case Kind::ArgMin: case Kind::ArrayConcat: case Kind::ArrayConcatAgg:
    case Kind::ArrayContains: case Kind::ArrayFunc: case Kind::ArrayIntersect: case Kind::ArraySort:
    case Kind::BitwiseAnd: case Kind::BitwiseAndAgg: case Kind::BitwiseLeftShift: case Kind::BitwiseNot:
    case Kind::BitwiseOr: case Kind::BitwiseOrAgg: case Kind::BitwiseRightShift: case Kind::BitwiseXor:
    case Kind::BitwiseXorAgg: case Kind::Booland: case Kind::Boolor: case Kind::ByteLength: case Kind::Cast:
    case Kind::Coalesce: case Kind::CosineDistance: case Kind::CreateTable: case Kind::DataType:
    case Kind::DateAdd: case Kind::DateDiff: case Kind::DateSub: case Kind::DayOfMonth: case Kind::DayOfWeek:
    case Kind::DayOfWeekIso: case Kind::DayOfYear: case Kind::DotProduct: case Kind::EuclideanDistance:
    case Kind::Explode: case Kind::ExplodeOuter: case Kind::Extract: case Kind::FromTimeZone:
    case Kind::Function: case Kind::GetExtract: case Kind::GroupConcat: case Kind::IfFunc: case Kind::IfNull:
    case Kind::In: case Kind::Interval: case Kind::JSONFormat: case Kind::JSONKeys: case Kind::JSONPathRoot:
    case Kind::JsonExtractScalar: case Kind::JsonObject: case Kind::Lateral: case Kind::Literal:
    case Kind::LogicalAnd: case Kind::LogicalOr: case Kind::LowerHex: case Kind::MD5Digest:
    case Kind::MD5NumberLower64: case Kind::MD5NumberUpper64: case Kind::ManhattanDistance: case Kind::Map:
    case Kind::MapFunc: case Kind::NamedArgument: case Kind::Nvl: case Kind::Paren: case Kind::SHA:
    case Kind::SHA1Digest: case Kind::SHA2Digest: case Kind::SafeCast: case Kind::Select:
    case Kind::Skewness: case Kind::StPoint: case Kind::StarMap: case Kind::StartsWith: case Kind::StringAgg:
    case Kind::StringToArray: case Kind::Struct: case Kind::Stuff: case Kind::Subscript: case Kind::Sum:
    case Kind::Table: case Kind::TimestampAdd: case Kind::TimestampDiff: case Kind::ToArray:
    case Kind::TryCast: case Kind::Tuple: case Kind::Unhex: case Kind::UnixToTime: case Kind::Unnest: case Kind::VarMap:
    case Kind::VarSamp: case Kind::WeekOfYear: case Kind::Window: case Kind::WindowFunction: case Kind::Xor:
    case Kind::YearOfWeek: case Kind::YearOfWeekIso:
      return true;
    default: return false;
  }
}

namespace {

// An ORDER BY list explicit_nulls leaves as it is.
bool nulls_explicit(const std::vector<Ordered>& items) {
  // An empty list counts as explicit, matching explicit_nulls, which has nothing to change in it.
  for (const Ordered& o : items)
    if (!o.nulls_first) return false;
  return true;
}

// The cases of dispatch that give the node back as it came, read only: each test is the
// condition under which its case returns the node untouched. The cases that hand a child to the
// transform again are not asked here (see transform_keeps), so the test never recurses.
bool keeps_itself(const Expression& node) noexcept {
  // A true answer must be exact, since it says that running the rule would change nothing. False
  // is the cautious answer, and the default gives it: kinds like Cast, whose rule resets fields,
  // and those with no test here count as changed.
  switch (node.kind()) {
    case Kind::Literal: {
      const Literal& lit = node.get<Kind::Literal>();
      // The negation of the four tests in typed_literal.
      return !lit.get_if<Literal::Date>() && !lit.get_if<Literal::Time>() && !lit.get_if<Literal::Timestamp>() &&
             !lit.get_if<Literal::Datetime>();
    }
    case Kind::Table: return !node.get<Kind::Table>().when;
    case Kind::Select: {
      const auto& o = node.get<Kind::Select>().order_by;
      return !o || nulls_explicit(o->expressions);
    }
    case Kind::WindowFunction: return nulls_explicit(node.get<Kind::WindowFunction>().over.order_by);
    case Kind::Window: return nulls_explicit(node.get<Kind::Window>().order_by);
    // An alias over anything but a rebuilt UNNEST is returned by alias_rule at its first test.
    case Kind::Alias: return !is_unnest_product(node.get<Kind::Alias>().this_);
    case Kind::Tuple: {
      const Tuple& t = node.get<Kind::Tuple>();
      return !(t.expressions.size() == 2 && is_unnest_product(t.expressions[0]) && t.expressions[1].is(Kind::TableAlias));
    }
    // Any call may be FLATTEN in some case spelling; the name is left to the rule.
    case Kind::Lateral: return !may_be_flatten_site(node) || !node.get<Kind::Lateral>().column_aliases.empty();
    // Bracketed arrays are the ones dispatch returns as they are.
    case Kind::ArrayFunc: return node.get<Kind::ArrayFunc>().bracket_notation;
    case Kind::Coalesce: return !node.get<Kind::Coalesce>().original_name;
    case Kind::In: return !node.get<Kind::In>().not_;
    default: return false;
  }
}

// A child dispatch hands to the transform again: kept when the transform passes over its kind or
// keeps it itself.
bool child_kept(const Expression& child) noexcept { return !transform_acts_on(child.kind()) || keeps_itself(child); }

}  // namespace

// Foretells, without touching the node, whether dispatch would give it back unchanged. The check
// goes one child deep: a Paren over a kind the transform passes over is kept, but a Paren over
// another Paren answers false, even where a full run would alter nothing, because keeps_itself has
// no case for Paren.
bool transform_keeps(const Expression& node) noexcept {
  switch (node.kind()) {
    case Kind::Sum: return child_kept(node.get<Kind::Sum>().this_);
    case Kind::Paren: return child_kept(node.get<Kind::Paren>().this_);
    case Kind::NamedArgument: return child_kept(node.get<Kind::NamedArgument>().value);
    case Kind::Subscript: {
      const Subscript& s = node.get<Kind::Subscript>();
      // Both children are handed to the transform again, so a change in either one changes the
      // subscript.
      return child_kept(s.this_) && child_kept(s.index);
    }
    default: return keeps_itself(node);
  }
}

}  // namespace vernatic::snowflake
