// The Spark per-node transform, its date-part names and its cast type rewrite.
#include "sql/pipeline/transforms/spark.hpp"

#include <fmt/format.h>

#include <array>
#include <string>
#include <utility>

#include "sql/pipeline/kit/date_parts.hpp"
#include "sql/pipeline/kit/tree_search.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/transforms/snowflake.hpp"

namespace vernatic::spark {
namespace {

using namespace xform;

// The list aggregates collect_list_or_same renames or rebuilds; keep the two alike.
constexpr std::string_view kListAggregates[] = {"LISTAGG", "STRING_AGG", "GROUP_CONCAT", "ARRAY_AGG", "LOGICAL_OR"};

// Acts on the name in any letter case. The three string-joining names become a new COLLECT_LIST
// call built from the arguments, while ARRAY_AGG and LOGICAL_OR are renamed in place, so the
// node's other fields stay as they were. A call without arguments comes back as it is, a case that
// transform_keeps tests first as well.
Expression collect_list_or_same(Expression node) {
  AggregateFunction& a = node.get<Kind::AggregateFunction>();
  if (a.args.empty()) return node;
  const std::string name = upper(a.name);
  if (name == "LISTAGG" || name == "STRING_AGG" || name == "GROUP_CONCAT") return call("COLLECT_LIST", std::move(a.args));
  if (name == "ARRAY_AGG") a.name = "COLLECT_LIST";
  else if (name == "LOGICAL_OR") a.name = "BOOL_OR";
  return node;
}

// Serves Cast, TryCast and SafeCast, which share the Cast payload. The type is rewritten first, so
// SAFE_CAST(x AS TEXT) becomes TRY_CAST(x AS STRING); a Cast or TryCast keeps its own kind.
Expression cast_rule(Expression node) {
  Cast& c = *node.get_as<Cast>();
  c.to = transform_data_type(std::move(c.to));
  if (node.is(Kind::SafeCast)) return Expression::make<Kind::TryCast>(std::move(c));
  return node;
}

// Whether transform_data_type hands the type back as it is; a struct's fields are not read.
bool data_type_kept(const DataType& type) {
  if (const auto* c = type.get_if<DataType::Char>(); c && !c->length) return false;
  if (const auto* v = type.get_if<DataType::VarChar>(); v && !v->length) return false;
  // A struct answers false even when none of its fields would change. That costs a needless
  // rewrite at worst, while a wrong true would leave a TEXT field as it is.
  return !type.is<DataType::Text>() && !type.is<DataType::Struct>();
}

// Rewrites only extractions flagged as variant paths. A literal path is rooted, so a.b becomes
// '$.a.b' in GET_JSON_OBJECT; a computed path is passed on as it stands.
Expression variant_extract(Expression node) {
  JSONExtract& x = node.get<Kind::JSONExtract>();
  if (!x.variant_extract) return node;
  Expression path = std::move(x.expression);
  if (const CompactText* t = string_text(path)) path = str_lit("$." + *t);
  return call("GET_JSON_OBJECT", args_of(std::move(x.this_), std::move(path)));
}

Expression parameter(Expression node) {
  Parameter& p = node.get<Kind::Parameter>();
  if (p.style != PlaceholderStyle::Dollar) return node;
  p.style = PlaceholderStyle::DollarBrace;
  // A positional parameter carries its number as an index, so the braces need it as a name: index
  // 3 gives the name "3".
  if (p.index) p.name = std::to_string(*p.index);
  return node;
}

}  // namespace

// Gives a field for every word it accepts: a known spelling maps to its own field, and any other
// word becomes a Custom field in upper case. An empty result therefore means that the argument is
// not a bare word, not that the word is unknown.
std::optional<DateTimeField> parse_date_time_field(const Expression& part) {
  std::string text;
  if (const Literal* lit = part.get_if<Kind::Literal>()) {
    const auto* s = lit->get_if<Literal::String>();
    // A part string that is no word stays a call: EXTRACT would write it bare, as no part.
    if (!s || !normalise::unit_string_reads_as_word(s->_0)) return std::nullopt;
    text = s->_0;
  } else if (const Identifier* i = part.get_if<Kind::Identifier>()) {
    text = i->name;
  } else if (const Column* c = part.get_if<Kind::Column>()) {
    // A qualified column such as t.month can only be a value, whereas an unqualified month may be
    // a part name that was parsed as a column.
    if (c->table()) return std::nullopt;
    text = c->name.name;
  } else if (const Var* v = part.get_if<Kind::Var>()) {
    text = v->this_;
  } else {
    return std::nullopt;
  }
  using F = DateTimeField;
  struct Names {
    // Rows with fewer than eight spellings are padded with empty views, which the lookup has to
    // skip.
    std::array<std::string_view, 8> names;
    F field;
  };
  static const Names kNames[] = {
      {{"Y", "YY", "YR", "YYY", "YRS", "YEAR", "YYYY", "YEARS"}, F(F::Year{})},
      {{"MM", "MON", "MONS", "MONTH", "MONTHS"}, F(F::Month{})},
      {{"D", "DD", "DAY", "DAYS", "DAYOFMONTH"}, F(F::Day{})},
      {{"H", "HH", "HR", "HRS", "HOUR", "HOURS"}, F(F::Hour{})},
      {{"MI", "MIN", "MINS", "MINUTE", "MINUTES"}, F(F::Minute{})},
      {{"S", "SEC", "SECS", "SECOND", "SECONDS"}, F(F::Second{})},
      {{"MS", "MSEC", "MILLISECOND", "MILLISECONDS"}, F(F::Millisecond{})},
      {{"US", "USEC", "MICROSECOND", "MICROSECONDS"}, F(F::Microsecond{})},
      {{"DW", "DOW", "DAYOFWEEK", "DAYOFWEEK_ISO"}, F(F::DayOfWeek{})},
      {{"DOY", "DAYOFYEAR"}, F(F::DayOfYear{})},
      {{"W", "WK", "WOY", "WEEK", "WEEKOFYEAR"}, F(F::Week{})},
      {{"Q", "QTR", "QTRS", "QUARTER", "QUARTERS"}, F(F::Quarter{})},
      {{"EPOCH", "EPOCH_SECOND", "EPOCH_SECONDS"}, F(F::Epoch{})},
      {{"TZH", "TIMEZONE", "TIMEZONE_HOUR"}, F(F::TimezoneHour{})},
      {{"TZM", "TIMEZONE_MINUTE"}, F(F::TimezoneMinute{})},
  };
  const std::string key = upper(text);
  for (const Names& row : kNames)
    for (std::string_view n : row.names)
      if (!n.empty() && n == key) return row.field;
  return F(F::Custom{key});
}

// Lengths decide the character types: VARCHAR becomes STRING, VARCHAR(10) stays. Struct fields go
// through the same rule recursively, so STRUCT<a TEXT, b CHAR(3)> changes only a. A new case here
// needs its counterpart in data_type_kept, or transform_keeps would report a cast as untouched
// when it is not.
DataType transform_data_type(DataType type) {
  if (const auto* c = type.get_if<DataType::Char>(); c && !c->length) return custom_type("STRING");
  if (const auto* v = type.get_if<DataType::VarChar>(); v && !v->length) return custom_type("STRING");
  if (type.is<DataType::Text>()) return custom_type("STRING");
  if (auto* s = type.get_if<DataType::Struct>())
    for (StructField& f : s->fields) f.data_type = transform_data_type(std::move(f.data_type));
  return type;
}

// Rewrites the one node it is given and does not descend itself. A new case must be added to
// transform_acts_on too, and if transform_keeps tests that kind, its condition must match the case
// here.
Result<Expression> transform_expr(Expression node) {
  switch (node.kind()) {
    case Kind::Function: return transform_function(std::move(node.get<Kind::Function>()));
    case Kind::AggregateFunction: return collect_list_or_same(std::move(node));
    case Kind::Concat: {
      BinaryOp& b = node.get<Kind::Concat>();
      // Each node gives a two-argument call, so a chain (a || b) || c comes out as
      // CONCAT(CONCAT(a, b), c).
      return call("CONCAT", args_of(std::move(b.left), std::move(b.right)));
    }
    case Kind::IfNull:
    case Kind::Nvl: {
      BinaryFunc& b = *node.get_as<BinaryFunc>();
      return varargs<Kind::Coalesce>(args_of(std::move(b.this_), std::move(b.expression)));
    }
    case Kind::Trim: {
      TrimFunc& t = node.get<Kind::Trim>();
      // TRIM(x, chars) is switched to the standard form that names the characters before FROM. A
      // trim without characters keeps the form it had.
      if (!t.sql_standard_syntax && t.characters) t.sql_standard_syntax = true;
      return node;
    }
    case Kind::Cast:
    case Kind::TryCast:
    case Kind::SafeCast: return cast_rule(std::move(node));
    // Only the array is carried into EXPLODE. Offset columns must already have been handled by
    // walk_offset_unnest_as_posexplode, which looks for Unnest nodes and would find none after
    // this step.
    case Kind::Unnest: return unary_func<Kind::Explode>(std::move(node.get<Kind::Unnest>().this_));
    case Kind::Random: return Expression::make<Kind::Rand>();
    case Kind::JSONExtract: return variant_extract(std::move(node));
    case Kind::Parameter: return parameter(std::move(node));
    default: return node;
  }
}

// The kinds of transform_expr's cases, which the walk hands over; keep the two lists alike.
bool transform_acts_on(Kind k) noexcept {
  switch (k) {
    case Kind::AggregateFunction: case Kind::Cast: case Kind::Concat: case Kind::Function:
    case Kind::IfNull: case Kind::JSONExtract: case Kind::Nvl: case Kind::Parameter: case Kind::Random:
    case Kind::SafeCast: case Kind::Trim: case Kind::TryCast: case Kind::Unnest:
      return true;
    default: return false;
  }
}

// Only the kinds common in queries are told apart: any other node counts as changed. Each test is
// the condition under which transform_expr's case returns the node untouched.
bool transform_keeps(const Expression& node) noexcept {
  switch (node.kind()) {
    case Kind::Function: return function_kept(node.get<Kind::Function>());
    case Kind::AggregateFunction: {
      const AggregateFunction& a = node.get<Kind::AggregateFunction>();
      return a.args.empty() || !upper_name_in(a.name, kListAggregates);
    }
    case Kind::Cast:
    // SafeCast is left out on purpose: cast_rule turns it into a TryCast whatever its type, so it
    // falls to the default and counts as changed.
    case Kind::TryCast: return data_type_kept(node.get_as<Cast>()->to);
    case Kind::Trim: {
      const TrimFunc& t = node.get<Kind::Trim>();
      return t.sql_standard_syntax || !t.characters;
    }
    case Kind::JSONExtract: return !node.get<Kind::JSONExtract>().variant_extract;
    case Kind::Parameter: return node.get<Kind::Parameter>().style != PlaceholderStyle::Dollar;
    default: return false;
  }
}

// ---- BigQuery's UNNEST ... WITH OFFSET for the Hive family

namespace {

// One array with an offset column: BigQuery numbers the elements from 0, as POSEXPLODE does.
struct OffsetUnnest {
  Expression array;
  // Set only when an Alias node wraps the UNNEST; otherwise the users of this struct fall back to
  // the name _u.
  std::optional<Identifier> table;
  Identifier offset;
  Identifier value;
};

// Takes the UNNEST apart if it is a single array with an offset. All checks come before the first
// move, so an empty result leaves the item intact and the caller can keep it. UNNEST(arr) AS v
// WITH OFFSET AS o yields the array arr, the offset o and the value v.
std::optional<OffsetUnnest> offset_unnest(Expression& item) {
  Alias* a = item.get_if<Kind::Alias>();
  UnnestFunc* u = (a ? a->this_ : item).get_if<Kind::Unnest>();
  if (!u || !u->expressions.empty() || !(u->offset_alias || u->with_ordinality)) return std::nullopt;
  // The rewrite has one value column to name, so a longer column list is left alone.
  if (a && a->column_aliases.size() > 1) return std::nullopt;
  OffsetUnnest out{std::move(u->this_), std::nullopt, u->offset_alias ? *u->offset_alias : make_identifier("offset"),
                   make_identifier("col")};
  if (a) {
    out.table = a->alias;
    if (!a->column_aliases.empty()) out.value = a->column_aliases[0];
  } else if (u->alias) {
    // BigQuery's alias of an UNNEST names its element.
    out.value = *u->alias;
  }
  return out;
}

Expression posexplode(Expression array) { return call("POSEXPLODE", args_of(std::move(array))); }

// Works on one Select at a time: FROM items first, then joins, with the resulting views added
// after any the query already has. Other nodes pass through.
Expression offset_unnest_as_posexplode(Expression node) {
  Select* s = node.get_if<Kind::Select>();
  if (!s) return node;
  auto view_of = [](OffsetUnnest o) {
    LateralView v;
    v.this_ = posexplode(std::move(o.array));
    v.table_alias = o.table ? std::move(*o.table) : make_identifier("_u");
    // The offset goes first because POSEXPLODE yields the position before the element; swapping
    // the two pushes would swap the columns' names.
    v.column_aliases.push_back(std::move(o.offset));
    v.column_aliases.push_back(std::move(o.value));
    return v;
  };
  std::vector<LateralView> views;
  if (s->from && !s->from->expressions.empty()) {
    std::vector<Expression> kept;
    for (std::size_t i = 0; i < s->from->expressions.size(); ++i) {
      Expression& item = s->from->expressions[i];
      auto o = offset_unnest(item);
      if (!o) {
        kept.push_back(std::move(item));
      } else if (i > 0) {
        // FROM t, UNNEST(t.arr) AS v WITH OFFSET AS o becomes FROM t LATERAL VIEW
        // POSEXPLODE(t.arr) _u AS o, v.
        views.push_back(view_of(std::move(*o)));
      } else {
        // A lateral view needs a source before it, so the first item becomes the source itself:
        // FROM POSEXPLODE(arr) AS _u(o, v). This also means the rewritten FROM list is never left
        // empty.
        Alias a;
        a.this_ = posexplode(std::move(o->array));
        a.alias = o->table ? std::move(*o->table) : make_identifier("_u");
        a.column_aliases.push_back(std::move(o->offset));
        a.column_aliases.push_back(std::move(o->value));
        kept.push_back(Expression::make<Kind::Alias>(std::move(a)));
      }
    }
    s->from->expressions = std::move(kept);
  }
  std::vector<Join> joins;
  for (Join& j : s->joins) {
    std::optional<OffsetUnnest> o;
    // The join is tested before offset_unnest, which empties the item when it succeeds. A left
    // join stays a join, since a plain lateral view would drop the rows whose array is empty.
    if ((j.kind == JoinKind::Cross || j.kind == JoinKind::Inner) && j.using_.empty()) o = offset_unnest(j.this_);
    if (!o) {
      joins.push_back(std::move(j));
      continue;
    }
    views.push_back(view_of(std::move(*o)));
    // An inner join's condition filters the same rows as a WHERE condition.
    if (j.on) {
      Expression cond = std::move(*j.on);
      if (s->where_clause) {
        // Both sides get brackets so that an OR inside either keeps its meaning: WHERE a OR b with
        // ON c gives (a OR b) AND (c).
        cond = binary<Kind::And>(paren(std::move(s->where_clause->this_)), paren(std::move(cond)));
      } else {
        s->where_clause.emplace();
      }
      s->where_clause->this_ = std::move(cond);
    }
  }
  s->joins = std::move(joins);
  for (LateralView& v : views) s->lateral_views.push_back(std::move(v));
  return node;
}

// Whether `e` may name a column of the view: its alias, or one of its columns unqualified.
bool names_view(const Expression& e, const LateralView& v) {
  // Errs towards true: an unqualified column that shares a name with a view column counts even if
  // it belongs to another table. A qualified one counts only when its qualifier is the view's
  // alias.
  return any_node_where(e, [&v](const Expression& n) {
    const Column* c = n.get_if<Kind::Column>();
    if (!c) return false;
    if (c->table()) return v.table_alias && normalise::iequals(c->table()->name, v.table_alias->name);
    for (const Identifier& col : v.column_aliases)
      if (normalise::iequals(c->name.name, col.name)) return true;
    return false;
  });
}

// A lateral view stands after every join, so a join written after the FLATTEN moves before it:
// the same rows for an inner, cross or left join whose condition does not name the view (the view
// reads only the items before it); a right or full join would meet NULL inputs, which explode to
// no row. What keeps the join from moving, or nothing.
std::optional<std::string_view> join_that_stays(const std::vector<Join>& joins, std::size_t from, const LateralView& v) {
  for (std::size_t i = from; i < joins.size(); ++i) {
    const Join& j = joins[i];
    const bool kind = j.kind == JoinKind::Inner || j.kind == JoinKind::Cross || j.kind == JoinKind::Left ||
                      j.kind == JoinKind::Implicit;
    if (!kind) return "before a join other than INNER, CROSS or LEFT";
    // USING names its columns without a table, so whether one of them is the view's cannot be
    // told, and the join is taken to depend on it.
    if (!j.using_.empty() || (j.on && names_view(*j.on, v))) return "whose columns a later join condition may name";
  }
  return std::nullopt;
}

// Moves each FLATTEN of one Select into a lateral view, or refuses the statement. A refusal may
// come after items have been moved out of the node; that is harmless because the node belongs to
// this call and is dropped with the error.
Result<Expression> flatten_as_posexplode(Expression node, std::string_view dialect) {
  Select* s = node.get_if<Kind::Select>();
  if (!s) return node;
  auto refuse = [dialect](std::string_view where) {
    return unexpected(Error::unsupported(fmt::format("FLATTEN {}", where), dialect));
  };
  std::vector<LateralView> views;
  if (s->from) {
    std::vector<Expression> kept;
    for (std::size_t i = 0; i < s->from->expressions.size(); ++i) {
      Expression& item = s->from->expressions[i];
      // There are three outcomes: an error to pass on, an empty value for an item that is no
      // FLATTEN and is kept, or the finished view.
      auto v = snowflake::flatten_as_lateral_view(item, dialect);
      if (!v) return unexpected(std::move(v).error());
      if (!*v) {
        kept.push_back(std::move(item));
        continue;
      }
      if (i == 0) return refuse("as the first FROM item");
      // Every join follows the FROM items, so all of them are checked, from index 0. This has to
      // run before the loop below starts moving joins away.
      if (auto why = join_that_stays(s->joins, 0, **v)) return refuse(*why);
      views.push_back(std::move(**v));
    }
    s->from->expressions = std::move(kept);
  }
  std::vector<Join> joins;
  for (std::size_t i = 0; i < s->joins.size(); ++i) {
    Join& j = s->joins[i];
    auto v = snowflake::flatten_as_lateral_view(j.this_, dialect);
    if (!v) return unexpected(std::move(v).error());
    if (!*v) {
      joins.push_back(std::move(j));
      continue;
    }
    const bool plain = (j.kind == JoinKind::Cross || j.kind == JoinKind::Inner || j.kind == JoinKind::Implicit) &&
                       !j.on && j.using_.empty();
    if (!plain) return refuse("in a join with a condition");
    // Only the joins after this one would change places with the view. They are still whole here,
    // as the loop has moved none past index i.
    if (auto why = join_that_stays(s->joins, i + 1, **v)) return refuse(*why);
    views.push_back(std::move(**v));
  }
  s->joins = std::move(joins);
  for (LateralView& v : views) s->lateral_views.push_back(std::move(v));
  return node;
}

}  // namespace

// Must run while the UNNEST nodes are still there, before transform_expr turns them into EXPLODE.
Result<Expression> walk_offset_unnest_as_posexplode(Expression statement) {
  return rewrite_walk(std::move(statement), offset_unnest_as_posexplode);
}

// Matches the call wherever it stands, in any letter case, so a hit only means that the walk is
// worth making.
bool calls_flatten(const Expression& node) {
  const Function* f = node.get_if<Kind::Function>();
  return f && normalise::iequals(f->name, "FLATTEN");
}

// The flag is only ever cleared here, never set, so the caller has to pass it in as true for it to
// mean anything after a walk.
Result<Expression> walk_flatten_as_posexplode(Expression statement, DialectType target, bool& changed) {
  // Most statements hold no FLATTEN: one read-only search instead of a walk that moves every node.
  if (!any_node_where(statement, calls_flatten)) {
    changed = false;
    return statement;
  }
  const std::string_view dialect = dialect_name(target);
  return rewrite_walk(std::move(statement), [dialect](Expression node) { return flatten_as_posexplode(std::move(node), dialect); });
}

}  // namespace vernatic::spark
