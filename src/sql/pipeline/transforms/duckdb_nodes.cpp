// The DuckDB per-node transform: its dispatch over node kinds, data types and intervals, JSON
// paths, comma-joined UNNEST items and windows over a guarded CORR.
#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <utility>

#include "sql/pipeline/kit/date_parts.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/transforms/duckdb.hpp"
#include "sql/pipeline/transforms/snowflake.hpp"

namespace vernatic::duckdb {
namespace {

using namespace xform;

// For node kinds whose payload has a this_ operand: that operand becomes the sole argument, and no
// other field of the payload is carried over.
template <Kind K>
Expression call_of(Expression&& node, std::string_view name) {
  auto& f = node.get<K>();
  return call(name, args_of(std::move(f.this_)));
}

// The aggregate by name; one with DISTINCT or FILTER keeps its kind, which the writer spells with
// them, where a call would lose them.
Expression agg_call(Expression&& node, std::string_view name) {
  AggFunc& f = *node.get_as<AggFunc>();
  if (f.distinct || f.filter) return std::move(node);
  return call(name, args_of(std::move(f.this_)));
}

// FLOOR(x, s) and CEIL(x, s): ROUND(F(x * 10^s) / 10^s, s).
Expression rounding(std::string_view fn, Expression x, Expression s) {
  // A scale written with a decimal point, such as 2.0, is cast to an integer first, since s serves
  // below as the digit count of ROUND as well as the exponent.
  if (const CompactText* n = number_text(s); n && n->find('.') != std::string::npos)
    s = cast_node(std::move(s), int_type());
  // For FLOOR(1.234, 2) the power is 100, the scaled value 123.4, its floor 123 and the quotient
  // 1.23. The outer ROUND clears what a floating division may leave behind the last digit. Both s
  // and p are used twice, so the first use clones and the second moves.
  Expression p = call("POWER", args_of(int_lit(10), s.clone()));
  Expression scaled = binary<Kind::Mul>(paren_if_arithmetic(std::move(x)), p.clone());
  Expression div = binary<Kind::Div>(call(fn, args_of(std::move(scaled))), std::move(p));
  return call("ROUND", args_of(std::move(div), std::move(s)));
}

Expression unnest_of(Expression x) {
  UnnestFunc u;
  u.this_ = std::move(x);
  return Expression::make<Kind::Unnest>(std::move(u));
}

// Fields other than the four tested fall back to MONTH, the unit LAST_DAY has when none is given.
const char* last_day_unit(const DateTimeField& f) {
  if (f.is<DateTimeField::Year>()) return "YEAR";
  if (f.is<DateTimeField::Day>()) return "DAY";
  if (f.is<DateTimeField::Week>()) return "WEEK";
  if (f.is<DateTimeField::Quarter>()) return "QUARTER";
  return "MONTH";
}

// Looks through one alias, so that UNNEST(x) AS u counts as well as the bare form.
bool is_unnest_item(const Expression& e) {
  if (e.is(Kind::Unnest)) return true;
  const Alias* a = e.get_if<Kind::Alias>();
  return a && a->this_.is(Kind::Unnest);
}

// FROM t, UNNEST(x): the later UNNEST items become INNER JOIN ... ON TRUE ahead of the joins.
void unnest_items_to_joins(Select& select) {
  // With fewer than two items there is no comma join to rewrite. FROM t, UNNEST(x), u becomes FROM
  // t, u INNER JOIN UNNEST(x) ON TRUE: items of other kinds keep their order in FROM.
  if (!select.from || select.from->expressions.size() < 2) return;
  std::vector<Expression>& items = select.from->expressions;
  std::vector<Expression> kept;
  std::vector<Join> joins;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The first item stays even if it is an UNNEST, because the joins need something on their
    // left.
    if (i > 0 && is_unnest_item(items[i])) {
      Join j;
      j.this_ = std::move(items[i]);
      j.on = normalise::bool_node(true);
      j.kind = JoinKind::Inner;
      joins.push_back(std::move(j));
    } else {
      kept.push_back(std::move(items[i]));
    }
  }
  // The loop has moved every item out, so the list must be put back even when no join was made;
  // returning before this line would leave emptied expressions in FROM.
  items = std::move(kept);
  if (joins.empty()) return;
  // The query's own joins follow the new ones, so their ON conditions can still name columns of
  // the unnested items.
  for (Join& j : select.joins) joins.push_back(std::move(j));
  select.joins = std::move(joins);
}

Expression apply_window(const Over& w, Expression e) {
  WindowFunction wf;
  wf.this_ = std::move(e);
  // The window is copied, not moved, since window_rule applies the same one to two expressions.
  wf.over = deep_copy(w);
  return Expression::make<Kind::WindowFunction>(std::move(wf));
}

// The name is compared without regard to case, and only on an AggregateFunction node; a CORR held
// in another kind of node does not count.
bool is_corr(const Expression& e) {
  const AggregateFunction* a = e.get_if<Kind::AggregateFunction>();
  return a && upper(a->name) == "CORR";
}

// The ordered-set percentiles, which DuckDB reads as aggregates but not over a window, where its
// quantiles of the key stand for them. Over a descending key the continuous one is the quantile of
// the complement; the discrete one has no such form and is refused.
struct WindowedPercentile {
  std::string_view name;
  Kind kind;
  std::string_view quantile;
  // Whether a descending key can be served by taking 1 minus the fraction.
  bool descends;
};
constexpr std::array kWindowedPercentiles{
    WindowedPercentile{"PERCENTILE_CONT", Kind::PercentileCont, "QUANTILE_CONT", true},
    WindowedPercentile{"PERCENTILE_DISC", Kind::PercentileDisc, "QUANTILE_DISC", false},
};

// The fraction of a percentile under WITHIN GROUP, by node or by name, with its row.
std::optional<Expression> percentile_fraction(Expression& e, const WindowedPercentile*& row) {
  for (const WindowedPercentile& r : kWindowedPercentiles) {
    // row is set before each attempt, so it means something only when a fraction is returned;
    // after a miss it points at the last entry. The fraction is moved out of e, which leaves e
    // unfit for further use.
    row = &r;
    if (PercentileFunc* p = e.is(r.kind) ? e.get_as<PercentileFunc>() : nullptr) return std::move(p->percentile);
    // The call forms are accepted with exactly one argument, the fraction. An aggregate call with
    // DISTINCT or FILTER is passed over, because the quantile call built from it has no place for
    // them.
    std::vector<Expression>* args = nullptr;
    if (Function* f = e.get_if<Kind::Function>(); f && upper(f->name) == r.name) args = &f->args;
    else if (AggregateFunction* a = e.get_if<Kind::AggregateFunction>();
             a && upper(a->name) == r.name && !a->distinct && !a->filter)
      args = &a->args;
    if (args && args->size() == 1) return std::move(args->front());
  }
  return std::nullopt;
}

Result<Expression> windowed_percentile(Expression node) {
  WindowFunction& wf = node.get<Kind::WindowFunction>();
  WithinGroup* g = wf.this_.get_if<Kind::WithinGroup>();
  if (!g || g->order_by.size() != 1) return node;
  const WindowedPercentile* row = nullptr;
  // percentile_fraction takes the fraction out of what it is given, so the first attempt runs on a
  // copy. The node is then still whole if it has to be returned as it came.
  Expression probe = deep_copy(g->this_);
  if (!percentile_fraction(probe, row)) return node;
  Ordered& key = g->order_by.front();
  if (key.desc && !row->descends)
    return unexpected(Error::unsupported(std::string(row->name) + " over a descending key over a window", "duckdb"));
  // This is the same match as on the copy, so it is certain to give a value.
  Expression fraction = *percentile_fraction(g->this_, row);
  // For PERCENTILE_CONT(0.25) over a descending key the fraction becomes 1 - 0.25. An arithmetic
  // fraction is put in brackets, as 1 - a + b would be another number than 1 - (a + b).
  if (key.desc) fraction = binary<Kind::Sub>(int_lit(1), paren_if_arithmetic(std::move(fraction)));
  // The assignment destroys the WithinGroup that g and key refer to. Both parts are moved into the
  // call first, and neither reference may be used afterwards.
  wf.this_ = call(row->quantile, args_of(std::move(key.this_), std::move(fraction)));
  return node;
}

// A LISTAGG that carries its own ordering (read from another dialect's GROUP_CONCAT) would be
// written with WITHIN GROUP, which DuckDB reads for no LISTAGG: its STRING_AGG takes the ordering.
Expression ordered_list_agg(Expression node) {
  ListAggFunc& l = node.get<Kind::ListAgg>();
  // Without an ordering the node is kept. One with on_overflow is kept too, since that clause is
  // not carried into the new aggregate.
  if (!l.order_by || l.order_by->empty() || l.on_overflow) return node;
  StringAggFunc s;
  s.this_ = std::move(l.this_);
  // LISTAGG without a separator joins with nothing, whereas STRING_AGG would put a comma there, so
  // the empty text is written out.
  s.separator = l.separator ? std::move(l.separator) : std::optional<Expression>(str_lit(""));
  s.order_by = std::move(l.order_by);
  s.distinct = l.distinct;
  s.filter = std::move(l.filter);
  return Expression::make<Kind::StringAgg>(std::move(s));
}

// A CASE cannot take OVER, so the window moves onto the aggregates inside it: CASE WHEN
// ISNAN(CORR(a, b)) THEN NULL ELSE CORR(a, b) END OVER w becomes CASE WHEN ISNAN(CORR(a, b) OVER
// w) THEN NULL ELSE CORR(a, b) OVER w END.
Expression window_rule(Expression node) {
  WindowFunction& wf = node.get<Kind::WindowFunction>();
  Case* c = wf.this_.get_if<Kind::Case>();
  if (!c) return node;
  // A CASE of any other shape keeps its form and its window; only the inferred type is cleared.
  if (c->whens.size() != 1 || !c->else_ || !is_corr(*c->else_)) {
    wf.inferred_type = std::nullopt;
    return node;
  }
  Expression condition = std::move(c->whens[0].first);
  // Only the argument of ISNAN gets the window, not ISNAN itself, which is no aggregate. A
  // condition of another form is kept as it is.
  if (Function* f = condition.get_if<Kind::Function>(); f && upper(f->name) == "ISNAN" && f->args.size() == 1)
    condition = call("ISNAN", args_of(apply_window(wf.over, std::move(f->args[0]))));
  Expression else_value = apply_window(wf.over, std::move(*c->else_));
  return case_node(std::nullopt, when_of(std::move(condition), std::move(c->whens[0].second)),
                   std::move(else_value));
}

// v:path written as the arrow extraction with a JSON path text.
Expression variant_extract(Expression node) {
  // Literal paths follow the same rules as rules::get_path: 'a.b' becomes '$.a.b' and '[0]'
  // becomes '$[0]'. A change to one belongs in the other, or v:path and GET_PATH(v, 'path') would
  // read different values.
  JSONExtract& x = node.get<Kind::JSONExtract>();
  Expression path = std::move(x.expression);
  if (const CompactText* s = string_text(path)) {
    std::string p = bracket_keys_to_dotted(*s);
    if (!p.empty() && p[0] == '$') path = str_lit(p);
    else if (!p.empty() && p[0] == '[') path = str_lit("$" + p);
    else path = str_lit("$." + p);
  }
  JsonExtractFunc j;
  j.this_ = std::move(x.this_);
  j.path = std::move(path);
  j.arrow_syntax = true;
  return Expression::make<Kind::JsonExtract>(std::move(j));
}

// TABLE(RANGE(...)) loses its wrapper, and TABLE(GENERATOR(ROWCOUNT => 5)) becomes RANGE(5), which
// also gives five rows. Other functions and other prefixes stay as they are.
Expression table_argument(Expression node) {
  TableArgument& t = node.get<Kind::TableArgument>();
  Function* f = t.this_.get_if<Kind::Function>();
  if (upper(t.prefix) != "TABLE" || !f) return node;
  const std::string name = upper(f->name);
  if (name == "RANGE") return std::move(t.this_);
  if (name != "GENERATOR") return node;
  // If ROWCOUNT is named more than once the last one wins. A GENERATOR without it has no row count
  // to give RANGE and is left alone.
  const Expression* rows = nullptr;
  for (const Expression& a : f->args)
    if (const NamedArgument* n = a.get_if<Kind::NamedArgument>(); n && upper(n->name.name) == "ROWCOUNT")
      rows = &n->value;
  if (!rows) return node;
  return call("RANGE", args_of(rows->clone()));
}

// DuckDB's sequences take no type and no cache (pg_dump writes AS integer and CACHE 1): the type's
// range becomes the bound the numbering would meet, where the source leaves that bound to the
// type; a cache changes only how numbers are handed out, never which.
Result<Expression> sequence_bounds_of_its_type(Expression node) {
  CreateSequence& s = node.get<Kind::CreateSequence>();
  // The cache is held in two places, the value and the list of clauses in written order, and both
  // have to be cleared to be consistent.
  s.cache.reset();
  std::erase_if(s.property_order, [](SequencePropertyKind k) {
    return k == SequencePropertyKind::Cache || k == SequencePropertyKind::NoCache || k == SequencePropertyKind::NoCacheWord;
  });
  if (!s.as_type) return node;
  // A high of zero stands for BigInt further down: of the accepted types it is the one that sets
  // no limits, since DuckDB's sequences already count in 64 bits.
  std::int64_t low = 0, high = 0;
  if (s.as_type->is<DataType::SmallInt>()) {
    low = -32768;
    high = 32767;
  } else if (s.as_type->is<DataType::Int>()) {
    low = -2147483648LL;
    high = 2147483647;
  } else if (!s.as_type->is<DataType::BigInt>()) {
    return unexpected(Error::unsupported("a sequence of a type other than an integer", dialect_name(DialectType::DuckDB)));
  }
  s.as_type.reset();
  if (!high) return node;
  // A sequence that counts down runs into its minimum, one that counts up, or has no increment
  // given, into its maximum. Only that bound is filled in.
  const bool descending = s.increment && *s.increment < 0;
  std::optional<SequenceBound>& bound = descending ? s.minvalue : s.maxvalue;
  // A bound with an explicit value is the user's and wins over the type's range.
  if (bound && bound->is<SequenceBound::Value>()) return node;
  const SequencePropertyKind kind = descending ? SequencePropertyKind::Minvalue : SequencePropertyKind::Maxvalue;
  // An empty order list is left empty. One that has entries must also name the new bound, once, to
  // match the field set below.
  if (!s.property_order.empty() && std::find(s.property_order.begin(), s.property_order.end(), kind) == s.property_order.end())
    s.property_order.push_back(kind);
  // AS integer with no bound gives MAXVALUE 2147483647, and with INCREMENT -1 it gives MINVALUE
  // -2147483648.
  bound = SequenceBound(SequenceBound::Value{descending ? low : high});
  return node;
}

// A sequence belongs to a column (pg_dump's OWNED BY t.id), in DuckDB to the column's table.
void owner_table(std::optional<TableRef>& owner) {
  // The column's path was read as a table's, so each part sits one place too low: for s.t.id the
  // catalog is s, the schema t and the name id. Shifting gives schema s and name t. A single name
  // has no schema and is left alone.
  if (!owner || !owner->schema) return;
  owner->name = std::move(*owner->schema);
  owner->schema = std::move(owner->catalog);
  // Moving from an optional leaves it engaged, so the catalog has to be emptied explicitly.
  owner->catalog.reset();
}

Expression create_function(Expression node) {
  CreateFunction& cf = node.get<Kind::CreateFunction>();
  for (FunctionParameter& p : cf.parameters) {
    // Parameter types are plain fields, not expression nodes, so they are sent through the type
    // mapping here by hand.
    Expression t = transform_data_type(deep_copy(p.data_type));
    if (DataType* dt = t.get_if<Kind::DataType>()) p.data_type = std::move(*dt);
  }
  if (cf.returns_table_body) {
    // With returns_table_body set, the return type is replaced by the bare custom type TABLE and
    // the body is dropped. A function whose return type is already TABLE keeps both.
    const DataType::Custom* c = cf.return_type ? cf.return_type->get_if<DataType::Custom>() : nullptr;
    if (!c || c->name != "TABLE") {
      cf.return_type = custom_type("TABLE");
      cf.returns_table_body.reset();
    }
  }
  return node;
}

// Becomes LIST(DISTINCT x) FILTER (WHERE NOT x IS NULL). The filter is needed because LIST would
// otherwise collect a NULL as one of the distinct values. The operand is cloned for the filter
// before it is moved into the aggregate.
Expression array_unique_agg(Expression node) {
  AggFunc& f = *node.get_as<AggFunc>();
  AggFunc out;
  Expression tested = f.this_.clone();
  out.this_ = std::move(f.this_);
  out.distinct = true;
  out.filter = not_node(is_null(std::move(tested)));
  out.name = "LIST";
  return Expression::make<Kind::ArrayAgg>(std::move(out));
}

Expression date_add(Expression node) {
  // Both kinds share the DateAddFunc payload, so the kind alone tells plus from minus.
  const bool add = node.is(Kind::DateAdd);
  DateAddFunc& f = *node.get_as<DateAddFunc>();
  // The amount may already be an interval, in which case f.unit is not consulted; a bare amount
  // such as 3 is joined with the unit into INTERVAL 3 DAY.
  Expression iv = f.interval.is(Kind::Interval) ? std::move(f.interval) : interval(std::move(f.interval), f.unit);
  return add ? binary<Kind::Add>(std::move(f.this_), std::move(iv)) : binary<Kind::Sub>(std::move(f.this_), std::move(iv));
}

// In DuckDB @ is the prefix operator for the absolute value, so a column read as @x stands for
// ABS(x). A column qualified by a table is left alone.
Expression abs_of_at_column(Expression node) {
  const Column& c = node.get<Kind::Column>();
  if (c.table() || c.name.name.empty() || c.name.name[0] != '@') return node;
  return unary_func<Kind::Abs>(Expression::column(std::string_view(c.name.name).substr(1)));
}

}  // namespace

// DuckDB's arrow binds more loosely than comparison and arithmetic: without brackets a -> 'x' = 1
// would be read as a -> ('x' = 1).
Expression parenthesize_json_arrow(Expression e) {
  if (is_json_arrow(e)) return paren(std::move(e));
  return e;
}

// A number n becomes the element $[n] and a plain text one key below the root. 'a.b' is therefore
// a single key with a dot in its name, not two steps. What is neither a number nor a text literal
// comes back as it is.
Expression transform_json_path(Expression path) {
  auto json_path = [](Expression segment) {
    JSONPath p;
    p.expressions.push_back(Expression::make<Kind::JSONPathRoot>());
    p.expressions.push_back(std::move(segment));
    return Expression::make<Kind::JSONPath>(std::move(p));
  };
  if (const CompactText* n = number_text(path)) {
    JSONPathSubscript s;
    s.this_ = num_lit(*n);
    return json_path(Expression::make<Kind::JSONPathSubscript>(std::move(s)));
  }
  const CompactText* s = string_text(path);
  if (!s) return path;
  // A leading slash marks a JSON pointer and a leading $ a JSON path. DuckDB reads both as they
  // stand, so wrapping them as a key would look for a member of that name.
  if (!s->empty() && ((*s)[0] == '/' || (*s)[0] == '$')) return path;
  // [# starts an index counted from the end of an array, which would lose its meaning inside a
  // key.
  if (s->find("[#") != std::string::npos) return path;
  JSONPathKey k;
  k.this_ = str_lit(*s);
  return json_path(Expression::make<Kind::JSONPathKey>(std::move(k)));
}

Expression transform_data_type(DataType type) {
  auto out = [](DataType t) { return Expression::make<Kind::DataType>(std::move(t)); };
  // f points into type, so setting the flag there keeps the rest of the type as it was.
  if (auto* f = type.get_if<DataType::Float>()) {
    f->real_spelling = true;
    return out(std::move(type));
  }
  // BINARY(n) keeps its length in the new type, whereas a Blob has none to pass on.
  if (auto* b = type.get_if<DataType::Binary>()) return out(DataType(DataType::VarBinary{b->length}));
  if (type.is<DataType::Blob>()) return out(DataType(DataType::VarBinary{}));
  if (type.is<DataType::JsonB>()) return out(DataType(DataType::Json{}));
  const auto* c = type.get_if<DataType::Custom>();
  if (!c) return out(std::move(type));
  // Each entry holds a function, not a finished type, so a type is built only when its name is
  // looked up.
  struct Row {
    std::string_view name;
    DataType (*make)();
  };
  // The digits count bytes in INT1, INT4 and INT8 but bits in INT16, INT32 and INT64, which is why
  // INT8 is a BIGINT and INT16 a SMALLINT.
  static const Row kRows[] = {
      {"INT8", [] { return DataType(DataType::BigInt{}); }},
      {"INT64", [] { return DataType(DataType::BigInt{}); }},
      {"INT4", [] { return DataType(DataType::Int{}); }},
      {"INT32", [] { return DataType(DataType::Int{}); }},
      {"SIGNED", [] { return DataType(DataType::Int{}); }},
      {"INT16", [] { return DataType(DataType::SmallInt{}); }},
      {"INT1", [] { return DataType(DataType::TinyInt{}); }},
      {"LOGICAL", [] { return DataType(DataType::Boolean{}); }},
      {"BPCHAR", [] { return DataType(DataType::Text{}); }},
      {"CHAR VARYING", [] { return DataType(DataType::Text{}); }},
      {"CHARACTER VARYING", [] { return DataType(DataType::Text{}); }},
      // DuckDB's REAL under its other name, a type every target names (no custom name MariaDB refuses).
      {"FLOAT4", [] { return DataType(DataType::Float{std::nullopt, std::nullopt, true}); }},
      {"HUGEINT", [] { return custom_type("INT128"); }},
      {"UHUGEINT", [] { return custom_type("UINT128"); }},
      {"DECFLOAT", [] { return DataType(DataType::Decimal{38u, 5u}); }},
      {"TIMESTAMPTZ", [] { return timestamp_type(true); }},
      {"TIMESTAMPLTZ", [] { return timestamp_type(true); }},
      {"TIMESTAMP_TZ", [] { return timestamp_type(true); }},
      {"TIMESTAMP_LTZ", [] { return timestamp_type(true); }},
      {"TIMESTAMPNTZ", [] { return timestamp_type(false); }},
      {"TIMESTAMP_NTZ", [] { return timestamp_type(false); }},
      {"TIMESTAMP_US", [] { return timestamp_type(false); }},
  };
  // The table is in upper case, so the name is raised first and matches in any case. A custom type
  // not listed goes out unchanged.
  const std::string name = upper(c->name);
  for (const Row& r : kRows)
    if (r.name == name) return out(r.make());
  return out(std::move(type));
}

// DuckDB reads no unit span (HOUR TO MINUTE): the counts its text gives each field, as a text of
// counts and units.
std::optional<std::string> span_text(std::string_view text, IntervalUnit from, IntervalUnit to) {
  // The words follow the order of the fields in SpanCounts, because the index of a count picks its
  // word.
  static constexpr std::string_view kWords[] = {"years", "months", "days", "hours", "minutes", "seconds"};
  std::optional<normalise::SpanCounts> counts = normalise::span_counts(text, from, to);
  if (!counts) return std::nullopt;
  std::string out;
  // Fields without a count are skipped: a count of 2 for hours and 30 for minutes gives '2 hours
  // 30 minutes'. If every field is empty the text is '0 seconds', as an empty text would be no
  // interval.
  for (std::size_t i = 0; i < counts->size(); ++i) {
    if ((*counts)[i].empty()) continue;
    if (!out.empty()) out += ' ';
    out += (*counts)[i] + ' ' + std::string(kWords[i]);
  }
  return out.empty() ? "0 seconds" : out;
}

Result<Expression> transform_interval(Interval iv) {
  // The lambda moves iv away, so it may be called only as the last step of a path that returns.
  auto unchanged = [&] { return Expression::make<Kind::Interval>(std::move(iv)); };
  if (iv.unit && iv.this_ && iv.unit->is<IntervalUnitSpec::Span>()) {
    const IntervalSpan& span = iv.unit->get_if<IntervalUnitSpec::Span>()->_0;
    // Just a text literal can be split into counts here. A span over a column or another
    // expression has no text to read and ends in the error below.
    const CompactText* text = string_text(*iv.this_);
    std::optional<std::string> counts = text ? span_text(*text, span.this_, span.expression) : std::nullopt;
    if (!counts) return unexpected(Error::unsupported("an interval of a unit span whose text is not a plain span of counts", "duckdb"));
    // The new interval has no unit, since its text now names the unit of every count.
    Interval as_counts;
    as_counts.this_ = str_lit(*counts);
    return Expression::make<Kind::Interval>(std::move(as_counts));
  }
  // DuckDB reads INTERVAL -1 YEAR and INTERVAL amount DAY as syntax errors; in parentheses the
  // amount may be any expression.
  if (iv.unit && iv.this_) {
    // A positive number, a text and an amount already in brackets stay bare, so running the rule
    // on its own result adds no second pair.
    const CompactText* number = number_text(*iv.this_);
    const bool negative = number && !number->empty() && number->front() == '-';
    if ((!number && !string_text(*iv.this_) && !iv.this_->is(Kind::Paren)) || negative) iv.this_ = paren(std::move(*iv.this_));
    return unchanged();
  }
  // From here on the interval is a text with no unit beside it, such as '3 days', which is split
  // into INTERVAL '3' DAY when it holds exactly one count and one known unit.
  const CompactText* text = (!iv.unit && iv.this_) ? string_text(*iv.this_) : nullptr;
  if (!text) return unchanged();
  std::string_view t = quorlane::base::trim_white_space(*text);
  if (t.empty()) return unchanged();
  // n becomes the length of the leading number: an optional minus, digits, then an optional point
  // with more digits. For '-1.5 days' it is 4.
  std::size_t n = 0;
  if (t[n] == '-') ++n;
  while (n < t.size() && std::isdigit(static_cast<unsigned char>(t[n]))) ++n;
  if (n < t.size() && t[n] == '.') {
    ++n;
    while (n < t.size() && std::isdigit(static_cast<unsigned char>(t[n]))) ++n;
  }
  // No number at all, or a minus with nothing behind it, is not a count.
  if (n == 0 || (n == 1 && t[0] == '-')) return unchanged();
  std::string_view word = quorlane::base::trim_white_space(t.substr(n));
  if (word.empty()) return unchanged();
  // The remainder must be one word of ASCII letters. '1 day 2 hours' leaves 'day 2 hours', whose
  // blank ends the attempt, so a text of several counts stays whole.
  for (char ch : word)
    if (!std::isalpha(static_cast<unsigned char>(ch)) || static_cast<unsigned char>(ch) >= 0x80) return unchanged();
  struct Unit {
    std::string_view word;
    IntervalUnit unit;
  };
  using U = IntervalUnit;
  // A single M means minutes; months need at least MON.
  static constexpr Unit kUnits[] = {
      {"Y", U::Year},          {"YEAR", U::Year},          {"YEARS", U::Year},
      {"Q", U::Quarter},       {"QUARTER", U::Quarter},    {"QUARTERS", U::Quarter},
      {"MON", U::Month},       {"MONS", U::Month},         {"MONTH", U::Month},
      {"MONTHS", U::Month},    {"W", U::Week},             {"WEEK", U::Week},
      {"WEEKS", U::Week},      {"D", U::Day},              {"DAY", U::Day},
      {"DAYS", U::Day},        {"H", U::Hour},             {"HR", U::Hour},
      {"HRS", U::Hour},        {"HOUR", U::Hour},          {"HOURS", U::Hour},
      {"M", U::Minute},        {"MIN", U::Minute},         {"MINS", U::Minute},
      {"MINUTE", U::Minute},   {"MINUTES", U::Minute},     {"S", U::Second},
      {"SEC", U::Second},      {"SECS", U::Second},        {"SECOND", U::Second},
      {"SECONDS", U::Second},  {"MS", U::Millisecond},     {"MILLISECOND", U::Millisecond},
      {"MILLISECONDS", U::Millisecond}, {"US", U::Microsecond}, {"MICROSECOND", U::Microsecond},
      {"MICROSECONDS", U::Microsecond},
  };
  const std::string key = upper(word);
  // A count written apart is cut to a whole one ('1.5' DAY is a day) but kept in the text as its
  // share of the unit ('1.5 days' is a day and a half): a fraction of a unit above seconds stays
  // in the text.
  const bool fraction = t.substr(0, n).find('.') != std::string_view::npos;
  for (const Unit& u : kUnits)
    if (u.word == key) {
      // '1.5 days' is therefore kept as text, while '1.5 seconds' becomes INTERVAL '1.5' SECOND.
      if (fraction && u.unit != U::Second && u.unit != U::Millisecond && u.unit != U::Microsecond) return unchanged();
      return interval(str_lit(t.substr(0, n)), u.unit);
    }
  // A word that is not in the table leaves the interval as it came.
  return unchanged();
}

// Each case rewrites one node and hands back its replacement, or an error where the target has no
// equal form. Cases that move parts out of node must return something new, since node is no longer
// whole. A new case also needs its kind in transform_acts_on, and transform_keeps must not report
// a node that it would change.
Result<Expression> transform_expr(Expression node) {
  switch (node.kind()) {
    case Kind::Function: return transform_function(std::move(node.get<Kind::Function>()));
    case Kind::AggregateFunction: return transform_aggregate(std::move(node.get<Kind::AggregateFunction>()));
    case Kind::DataType: return transform_data_type(std::move(node.get<Kind::DataType>()));
    case Kind::Interval: return transform_interval(std::move(node.get<Kind::Interval>()));
    case Kind::Table: return without_index_hints(std::move(node));

    case Kind::MD5Digest: return call_of<Kind::MD5Digest>(std::move(node), "UNHEX");
    case Kind::SHA2Digest: return call_of<Kind::SHA2Digest>(std::move(node), "UNHEX");
    case Kind::SHA1Digest: return call_of<Kind::SHA1Digest>(std::move(node), "UNHEX");
    case Kind::SHA: return call_of<Kind::SHA>(std::move(node), "SHA1");
    case Kind::Monthname:
      // %b and %a are the abbreviated names, such as Jan and Mon.
      return call("STRFTIME", args_of(std::move(node.get<Kind::Monthname>().this_), str_lit("%b")));
    case Kind::Dayname:
      return call("STRFTIME", args_of(std::move(node.get<Kind::Dayname>().this_), str_lit("%a")));
    case Kind::WeekOfYear: return call_of<Kind::WeekOfYear>(std::move(node), "WEEKOFYEAR");
    case Kind::DayOfMonth: return call_of<Kind::DayOfMonth>(std::move(node), "DAYOFMONTH");
    case Kind::DayOfYear: return call_of<Kind::DayOfYear>(std::move(node), "DAYOFYEAR");
    case Kind::DayOfWeek: return call_of<Kind::DayOfWeek>(std::move(node), "DAYOFWEEK");
    case Kind::DayOfWeekIso: return call_of<Kind::DayOfWeekIso>(std::move(node), "ISODOW");
    case Kind::UnixMillis: return call_of<Kind::UnixMillis>(std::move(node), "EPOCH_MS");
    case Kind::UnixMicros: return call_of<Kind::UnixMicros>(std::move(node), "EPOCH_US");
    case Kind::TimeToUnix: return call_of<Kind::TimeToUnix>(std::move(node), "EPOCH");
    case Kind::TimeStrToUnix: return call_of<Kind::TimeStrToUnix>(std::move(node), "EPOCH");
    case Kind::IsNan: return call_of<Kind::IsNan>(std::move(node), "ISNAN");
    case Kind::IsInf: return call_of<Kind::IsInf>(std::move(node), "ISINF");
    case Kind::Split: {
      SplitFunc& f = node.get<Kind::Split>();
      return call("STR_SPLIT", args_of(std::move(f.this_), std::move(f.delimiter)));
    }
    case Kind::RegexpLike: {
      RegexpFunc& f = node.get<Kind::RegexpLike>();
      return call("REGEXP_FULL_MATCH", args_of(std::move(f.this_), std::move(f.pattern)));
    }
    case Kind::EuclideanDistance: {
      auto& f = node.get<Kind::EuclideanDistance>();
      return call("LIST_DISTANCE", args_of(std::move(f.this_), std::move(f.expression)));
    }
    case Kind::CosineDistance: {
      auto& f = node.get<Kind::CosineDistance>();
      return call("LIST_COSINE_DISTANCE", args_of(std::move(f.this_), std::move(f.expression)));
    }
    case Kind::ArrayAppend: {
      BinaryFunc& f = node.get<Kind::ArrayAppend>();
      return call("LIST_APPEND", args_of(std::move(f.this_), std::move(f.expression)));
    }
    case Kind::ArrayPrepend: {
      BinaryFunc& f = node.get<Kind::ArrayPrepend>();
      // LIST_PREPEND takes the element before the list, so the operands change places, unlike
      // LIST_APPEND above.
      return call("LIST_PREPEND", args_of(std::move(f.expression), std::move(f.this_)));
    }
    case Kind::TimestampDiff: {
      auto& f = node.get<Kind::TimestampDiff>();
      return call("DATE_DIFF", args_of(std::move(f.this_), std::move(f.expression)));
    }
    case Kind::BitwiseXor: {
      BinaryOp& op = node.get<Kind::BitwiseXor>();
      return call("XOR", args_of(std::move(op.left), std::move(op.right)));
    }
    case Kind::CurrentTime: {
      const bool column_first = node.get<Kind::CurrentTime>().column_first;
      Function f = make_function("CURRENT_TIME", {});
      f.no_parens = true;
      f.column_first = column_first;
      return Expression::make<Kind::Function>(std::move(f));
    }
    case Kind::ApproxDistinct: return agg_call(std::move(node), "APPROX_COUNT_DISTINCT");
    // VarSamp keeps its kind: every writer names it, while VARIANCE means the population
    // variance in MySQL and would change a DuckDB query's result there.
    case Kind::VarPop: return agg_call(std::move(node), "VAR_POP");
    case Kind::LogicalAnd:
    case Kind::LogicalOr: {
      // BOOL_AND and BOOL_OR accept only booleans, so the operand is cast, which lets a number
      // such as 0 or 1 through.
      const char* name = node.is(Kind::LogicalAnd) ? "BOOL_AND" : "BOOL_OR";
      AggFunc& f = *node.get_as<AggFunc>();
      return call(name, args_of(cast_node(std::move(f.this_), DataType(DataType::Boolean{}))));
    }

    case Kind::Cast: {
      Cast& c = node.get<Kind::Cast>();
      // A bare DECIMAL means DECIMAL(18, 3) in DuckDB, and writing that out fixes the meaning for
      // the other code that reads the type. A cast around an integer division is exempt.
      if (auto* d = c.to.get_if<DataType::Decimal>(); d && !d->precision && !c.this_.is(Kind::IntDiv))
        c.to = DataType(DataType::Decimal{18u, 3u});
      // A cast operand had its own second pass when the walk reached it; passing it again
      // would re-walk a chain of n casts n times over, on the call stack.
      if (c.this_.is(Kind::Cast)) return node;
      auto inner = transform_expr(std::move(c.this_));
      if (!inner) return inner;
      c.this_ = std::move(*inner);
      return node;
    }
    case Kind::SafeCast: return Expression::make<Kind::TryCast>(std::move(node.get<Kind::SafeCast>()));
    case Kind::Literal: {
      Literal& lit = node.get<Kind::Literal>();
      // The two literal forms of bytes are spelled with what DuckDB reads: hex digits go through
      // UNHEX, and a byte string becomes an escape string cast to a binary type.
      if (auto* h = lit.get_if<Literal::HexString>()) return call("UNHEX", args_of(str_lit(h->_0)));
      if (auto* b = lit.get_if<Literal::ByteString>()) {
        Expression esc = Expression::make<Kind::Literal>(Literal(Literal::EscapeString{std::move(b->_0)}));
        return cast_node(std::move(esc), DataType(DataType::VarBinary{}));
      }
      return node;
    }
    case Kind::Column: return abs_of_at_column(std::move(node));

    case Kind::And: case Kind::Or: case Kind::Add: case Kind::Sub: case Kind::Mul: case Kind::Div:
    case Kind::Mod: case Kind::Eq: case Kind::Neq: case Kind::Lt: case Kind::Lte: case Kind::Gt:
    case Kind::Gte: case Kind::Concat: {
      // These kinds share the BinaryOp payload, so one case serves them all. Only an operand that
      // is a JSON arrow changes.
      BinaryOp& op = *node.get_as<BinaryOp>();
      op.left = parenthesize_json_arrow(std::move(op.left));
      op.right = parenthesize_json_arrow(std::move(op.right));
      return node;
    }
    case Kind::Not: {
      UnaryOp& op = node.get<Kind::Not>();
      op.this_ = parenthesize_json_arrow(std::move(op.this_));
      return node;
    }
    case Kind::In: {
      In& in = node.get<Kind::In>();
      in.this_ = parenthesize_json_arrow(std::move(in.this_));
      if (!in.not_) return node;
      // The flag must be cleared before the node is wrapped, or x NOT IN (1) would be negated
      // twice.
      in.not_ = false;
      return not_node(std::move(node));
    }
    case Kind::ArrayContainedBy: {
      BinaryOp& op = node.get<Kind::ArrayContainedBy>();
      // That a is contained by b is the same as b containing all of a, so the operands change
      // places with the operator.
      return binary<Kind::ArrayContainsAll>(std::move(op.right), std::move(op.left));
    }
    case Kind::DateAdd:
    case Kind::DateSub: return date_add(std::move(node));
    // This case, AddMonths and LastDay with a unit are turned into a function call first, so that
    // they go through transform_function's rules for that name instead of repeating them here.
    case Kind::NextDay: {
      BinaryFunc& f = node.get<Kind::NextDay>();
      return transform_function(make_function("NEXT_DAY", args_of(std::move(f.this_), std::move(f.expression))));
    }
    case Kind::AddMonths: {
      BinaryFunc& f = node.get<Kind::AddMonths>();
      return transform_function(make_function("ADD_MONTHS", args_of(std::move(f.this_), std::move(f.expression))));
    }
    case Kind::LastDay: {
      LastDayFunc& f = node.get<Kind::LastDay>();
      if (!f.unit) return call("LAST_DAY", args_of(std::move(f.this_)));
      Expression unit = Expression::identifier(last_day_unit(*f.unit));
      return transform_function(make_function("LAST_DAY", args_of(std::move(f.this_), std::move(unit))));
    }
    case Kind::IfNull:
    case Kind::Nvl: {
      BinaryFunc& f = *node.get_as<BinaryFunc>();
      return varargs<Kind::Coalesce>(args_of(std::move(f.this_), std::move(f.expression)));
    }
    case Kind::Coalesce:
      node.get<Kind::Coalesce>().original_name.reset();
      return node;
    case Kind::Nvl2: {
      Nvl2Func& f = node.get<Kind::Nvl2>();
      // An absent third argument is held as NULL; ELSE NULL and no ELSE read alike.
      std::optional<Expression> else_value;
      if (!f.false_value.is(Kind::Null)) else_value = std::move(f.false_value);
      // The true argument turns the test into IS NOT NULL: NVL2(x, a, b) gives a when x has a
      // value.
      return case_node(std::nullopt, when_of(is_null(std::move(f.this_), true), std::move(f.true_value)),
                       std::move(else_value));
    }
    case Kind::IfFunc: {
      IfFunc& f = node.get<Kind::IfFunc>();
      return case_node(std::nullopt, when_of(std::move(f.condition), std::move(f.true_value)),
                       std::move(f.false_value));
    }
    case Kind::Floor: {
      FloorFunc& f = node.get<Kind::Floor>();
      if (!f.scale) return node;
      return rounding("FLOOR", std::move(f.this_), std::move(*f.scale));
    }
    case Kind::Ceil: {
      CeilFunc& f = node.get<Kind::Ceil>();
      if (!f.decimals) return node;
      return rounding("CEIL", std::move(f.this_), std::move(*f.decimals));
    }
    case Kind::ArrayFunc:
      node.get<Kind::ArrayFunc>().bracket_notation = true;
      return node;
    case Kind::Explode: return unnest_of(std::move(node.get<Kind::Explode>().this_));
    case Kind::Rand:
      // A seed makes the numbers repeatable, so a seeded call must not become the plain Random
      // node.
      if (node.get<Kind::Rand>().seed) return node;
      return Expression::make<Kind::Random>();
    case Kind::GenerateSeries: {
      GenerateSeries& g = node.get<Kind::GenerateSeries>();
      // With a lone bound DuckDB counts from 0, which is written out here: GENERATE_SERIES(5) runs
      // from 0 to 5.
      if (!g.start && g.end) g.start = int_lit(0);
      return node;
    }

    case Kind::ArrayUniqueAgg: return array_unique_agg(std::move(node));
    case Kind::ListAgg: return ordered_list_agg(std::move(node));
    // GROUP_CONCAT and STRING_AGG stay: as a ListAgg DuckDB's writer gives LISTAGG ... WITHIN
    // GROUP, which DuckDB refuses. PERCENTILE_CONT ... WITHIN GROUP stays too: DuckDB reads it,
    // and QUANTILE_CONT would reach other targets from a DuckDB source.

    case Kind::JSONExtract:
      // Only an extraction flagged as v:path is rewritten; the others keep their kind and their
      // path.
      if (!node.get<Kind::JSONExtract>().variant_extract) return node;
      return variant_extract(std::move(node));
    case Kind::JsonExtract:
    case Kind::JsonExtractScalar: {
      JsonExtractFunc& j = *node.get_as<JsonExtractFunc>();
      j.arrow_syntax = true;
      j.path = transform_json_path(std::move(j.path));
      return node;
    }
    case Kind::Lateral:
    case Kind::Alias: return flatten_rule(std::move(node));
    case Kind::Select:
      unnest_items_to_joins(node.get<Kind::Select>());
      return node;
    case Kind::WindowFunction: {
      // Percentiles come first. The result is still a WindowFunction, changed or not, which
      // window_rule needs because it reads the node as one; over a quantile call it then does
      // nothing.
      Result<Expression> r = windowed_percentile(std::move(node));
      if (!r) return r;
      return window_rule(std::move(*r));
    }
    case Kind::TableArgument: return table_argument(std::move(node));
    case Kind::CreateFunction: return create_function(std::move(node));
    case Kind::CreateSequence: {
      owner_table(node.get<Kind::CreateSequence>().owned_by);
      return sequence_bounds_of_its_type(std::move(node));
    }
    case Kind::AlterSequence:
      // owned_by is an optional inside an optional. The outer one is tested here, the inner one,
      // the owner itself, in owner_table.
      if (auto& owner = node.get<Kind::AlterSequence>().owned_by; owner) owner_table(*owner);
      return node;
    case Kind::ReturnStmt: return std::move(node.get<Kind::ReturnStmt>());
    case Kind::CommentColumnConstraint: return str_lit("");
    default: return node;
  }
}

// The kinds of transform_expr's cases, which the walk hands over; keep the two lists alike.
bool transform_acts_on(Kind k) noexcept {
  switch (k) {
    case Kind::Add: case Kind::AddMonths: case Kind::AggregateFunction: case Kind::Alias: case Kind::And:
    case Kind::ApproxDistinct: case Kind::ArrayAppend: case Kind::ArrayContainedBy: case Kind::ArrayFunc:
    case Kind::ArrayPrepend: case Kind::ArrayUniqueAgg: case Kind::BitwiseXor: case Kind::Cast:
    case Kind::Ceil: case Kind::Coalesce: case Kind::Column: case Kind::CommentColumnConstraint:
    case Kind::Concat: case Kind::CosineDistance: case Kind::AlterSequence: case Kind::CreateFunction: case Kind::CreateSequence:
    case Kind::CurrentTime:
    case Kind::DataType: case Kind::DateAdd: case Kind::DateSub: case Kind::DayOfMonth: case Kind::DayOfWeek:
    case Kind::DayOfWeekIso: case Kind::DayOfYear: case Kind::Dayname: case Kind::Div: case Kind::Eq:
    case Kind::EuclideanDistance: case Kind::Explode: case Kind::Floor: case Kind::Function:
    case Kind::GenerateSeries: case Kind::Gt: case Kind::Gte: case Kind::IfFunc: case Kind::IfNull:
    case Kind::In: case Kind::Interval: case Kind::IsInf: case Kind::IsNan: case Kind::JSONExtract:
    case Kind::JsonExtract: case Kind::JsonExtractScalar: case Kind::LastDay: case Kind::Lateral: case Kind::ListAgg:
    case Kind::Literal: case Kind::LogicalAnd: case Kind::LogicalOr: case Kind::Lt: case Kind::Lte:
    case Kind::MD5Digest: case Kind::Mod: case Kind::Monthname: case Kind::Mul: case Kind::Neq:
    case Kind::NextDay: case Kind::Not: case Kind::Nvl: case Kind::Nvl2: case Kind::Or: case Kind::Rand:
    case Kind::RegexpLike: case Kind::ReturnStmt: case Kind::SHA: case Kind::SHA1Digest:
    case Kind::SHA2Digest: case Kind::SafeCast: case Kind::Select: case Kind::Split: case Kind::Sub:
    case Kind::Table: case Kind::TableArgument: case Kind::TimeStrToUnix: case Kind::TimeToUnix:
    case Kind::TimestampDiff: case Kind::UnixMicros: case Kind::UnixMillis: case Kind::VarPop:
    case Kind::WeekOfYear: case Kind::WindowFunction:
      return true;
    default: return false;
  }
}

bool kept_without_json_arrows(Kind k) noexcept {
  // Lists the kinds for which bracketing a JSON arrow operand is the sole change transform_expr
  // makes. In is not among them, because it also pulls its negation out.
  switch (k) {
    case Kind::And: case Kind::Or: case Kind::Add: case Kind::Sub: case Kind::Mul: case Kind::Div: case Kind::Mod:
    case Kind::Eq: case Kind::Neq: case Kind::Lt: case Kind::Lte: case Kind::Gt: case Kind::Gte: case Kind::Concat:
    case Kind::Not:
      return true;
    default: return false;
  }
}

// Only the commonest kinds are told apart: any other node counts as changed. Each test is the
// condition under which transform_expr's case returns the node untouched.
bool transform_keeps(const Expression& node) noexcept {
  // True promises that transform_expr would give the node back as it is, so a test here may be too
  // strict but not too lenient: a wrong true would claim that a needed rewrite is not needed.
  switch (node.kind()) {
    case Kind::Literal: {
      const Literal& lit = node.get<Kind::Literal>();
      return !lit.get_if<Literal::HexString>() && !lit.get_if<Literal::ByteString>();
    }
    case Kind::Column: {
      const Column& c = node.get<Kind::Column>();
      // The negation of the test in abs_of_at_column, whose early return it repeats.
      return c.table() || c.name.name.empty() || c.name.name[0] != '@';
    }
    case Kind::And: case Kind::Or: case Kind::Add: case Kind::Sub: case Kind::Mul: case Kind::Div:
    case Kind::Mod: case Kind::Eq: case Kind::Neq: case Kind::Lt: case Kind::Lte: case Kind::Gt:
    case Kind::Gte: case Kind::Concat: {
      const BinaryOp& op = *node.get_as<BinaryOp>();
      return !is_json_arrow(op.left) && !is_json_arrow(op.right);
    }
    case Kind::Not: return !is_json_arrow(node.get<Kind::Not>().this_);
    case Kind::In: {
      const In& in = node.get<Kind::In>();
      // A NOT IN is changed in any case, so the operand matters only without the negation.
      return !in.not_ && !is_json_arrow(in.this_);
    }
    case Kind::Coalesce: return !node.get<Kind::Coalesce>().original_name;
    case Kind::Table: {
      const TableRef& t = node.get<Kind::Table>();
      // Index hints are what the Table case removes; hints of other sorts do not count as a
      // change.
      return std::none_of(t.hints.begin(), t.hints.end(), is_index_hint);
    }
    case Kind::Alias:
    case Kind::Lateral: return !snowflake::may_be_flatten_site(node);
    case Kind::Select: {
      const Select& s = node.get<Kind::Select>();
      if (!s.from) return true;
      const std::vector<Expression>& items = s.from->expressions;
      // The search starts at the second item, as in unnest_items_to_joins, where the first one
      // stays in FROM. The check for an empty list keeps the start from lying past the end.
      return std::none_of(items.begin() + (items.empty() ? 0 : 1), items.end(), is_unnest_item);
    }
    case Kind::Interval: {
      // transform_interval's amount with a unit that needs no brackets; an interval of text
      // alone is told apart only there.
      const Interval& iv = node.get<Kind::Interval>();
      if (!iv.unit || !iv.this_ || iv.unit->is<IntervalUnitSpec::Span>()) return false;
      // Agrees with transform_interval: 3 stays, -3 gets brackets, and a column as the amount
      // fails both tests below and counts as changed.
      if (const CompactText* number = number_text(*iv.this_)) return number->empty() || number->front() != '-';
      return string_text(*iv.this_) || iv.this_->is(Kind::Paren);
    }
    case Kind::DataType: {
      // transform_data_type's types that it answers as they are.
      const DataType& t = node.get<Kind::DataType>();
      // A Float is unchanged only if the flag that transform_data_type sets is already there.
      // Custom types count as changed even when the name table does not list them, which spares a
      // lookup here.
      if (const auto* f = t.get_if<DataType::Float>()) return f->real_spelling;
      return !t.is<DataType::Binary>() && !t.is<DataType::Blob>() && !t.is<DataType::JsonB>() &&
             !t.is<DataType::Custom>();
    }
    case Kind::Cast: {
      // The operand is handed to the transform again unless it is a cast itself.
      const Cast& c = node.get<Kind::Cast>();
      const auto* d = c.to.get_if<DataType::Decimal>();
      if (d && !d->precision && !c.this_.is(Kind::IntDiv)) return false;
      // The recursion goes one level at most into a cast: an operand that is a cast itself ends
      // it, just as transform_expr returns there, so a long chain of casts does not deepen the
      // stack.
      return c.this_.is(Kind::Cast) || transform_keeps(c.this_);
    }
    default: return false;
  }
}

}  // namespace vernatic::duckdb
