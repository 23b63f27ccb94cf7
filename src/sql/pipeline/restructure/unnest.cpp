// The UNNEST forms of the dialects, as node passes the rewrite walk brings every node of a
// statement: each looks at SELECT nodes only, so nested queries are handled where the walk
// reaches them.
#include <string>
#include <utility>
#include <vector>

#include "sql/pipeline/kit/templates.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/restructure/build.hpp"
#include "sql/pipeline/restructure/restructure.hpp"

namespace vernatic::transforms {
namespace {

using namespace restructure;

bool is_unnest_source(const Expression& e) {
  if (e.is(Kind::Unnest)) return true;
  const Alias* a = e.get_if<Kind::Alias>();
  return a && a->this_.is(Kind::Unnest);
}

// AS x over an UNNEST (or an EXPLODE call) names its one column in BigQuery: it becomes
// AS _t<n>(x).
void name_unnest_alias(Expression& item, unsigned& n) {
  Alias* a = item.get_if<Kind::Alias>();
  if (!a || !(a->this_.is(Kind::Unnest) || call_named(a->this_, "explode"))) return;
  if (!a->column_aliases.empty()) return;
  a->column_aliases.push_back(a->alias);
  a->alias = make_identifier("_t" + std::to_string(n++));
}

// FROM t, UNNEST(...) AS x, ...: every UNNEST source after the first item as a cross join in
// front of the existing joins.
void split_from_unnests(Select& s) {
  if (!s.from || s.from->expressions.size() < 2) return;
  std::vector<Expression> kept;
  std::vector<Join> moved;
  for (std::size_t i = 0; i < s.from->expressions.size(); ++i) {
    Expression& item = s.from->expressions[i];
    if (i > 0 && is_unnest_source(item))
      moved.push_back(cross_join(std::move(item)));
    else
      kept.push_back(std::move(item));
  }
  s.from->expressions = std::move(kept);
  for (Join& j : s.joins) moved.push_back(std::move(j));
  s.joins = std::move(moved);
}

// An UNNEST call's arrays as the Hive-family generator: EXPLODE(a), or INLINE(ARRAYS_ZIP(a, b, ...)).
Expression unnest_to_generator(const UnnestFunc& u) {
  if (u.expressions.empty()) {
    UnaryFunc f;
    f.this_ = u.this_.clone();
    return Expression::make<Kind::Explode>(std::move(f));
  }
  std::vector<Expression> arrays;
  arrays.push_back(u.this_.clone());
  for (const Expression& e : u.expressions) arrays.push_back(e.clone());
  return call("INLINE", list_of(call("ARRAYS_ZIP", std::move(arrays))));
}

struct SplitSource {
  std::optional<Identifier> table_alias;
  std::vector<Identifier> column_aliases;
  UnnestFunc unnest;
};

SplitSource split_unnest_source(Expression item) {
  SplitSource out;
  if (Alias* a = item.get_if<Kind::Alias>()) {
    out.table_alias = a->alias;
    out.column_aliases = a->column_aliases;
    if (UnnestFunc* u = a->this_.get_if<Kind::Unnest>())
      out.unnest = std::move(*u);
    else
      out.unnest.this_ = std::move(a->this_);
  } else if (UnnestFunc* u = item.get_if<Kind::Unnest>()) {
    out.table_alias = u->alias;
    out.unnest = std::move(*u);
  } else {
    out.unnest.this_ = std::move(item);
  }
  return out;
}

LateralView lateral_view(std::optional<Identifier> table_alias, const UnnestFunc& u, std::vector<Identifier> columns) {
  LateralView v;
  v.table_alias = std::move(table_alias);
  v.this_ = unnest_to_generator(u);
  v.column_aliases = std::move(columns);
  return v;
}

// A join over UNNEST, or over LATERAL of one, when the Hive family reads it as a lateral view.
bool converted_join(const Join& j) {
  if (j.kind != JoinKind::Inner && j.kind != JoinKind::Cross) return false;
  if (is_unnest_source(j.this_)) return true;
  const Lateral* l = j.this_.get_if<Kind::Lateral>();
  return l && is_unnest_source(l->this_);
}

}  // namespace

Expression rewrite_bigquery_unnest(Expression node) {
  Select* s = node.get_if<Kind::Select>();
  if (!s) return node;
  unsigned n = 0;
  if (s->from)
    for (Expression& item : s->from->expressions) name_unnest_alias(item, n);
  split_from_unnests(*s);
  for (Join& j : s->joins) name_unnest_alias(j.this_, n);
  return node;
}

Expression rewrite_bigquery_unnest_b(Expression node) {
  if (Select* s = node.get_if<Kind::Select>()) split_from_unnests(*s);
  return node;
}

Expression bigquery_select_pass_for_redshift(Expression node) {
  Select* s = node.get_if<Kind::Select>();
  if (!s) return node;
  auto navigate = [](Expression& item) {
    Alias* a = item.get_if<Kind::Alias>();
    if (!a) return;
    UnnestFunc* u = a->this_.get_if<Kind::Unnest>();
    if (!u || !(u->this_.is(Kind::Column) || u->this_.is(Kind::Dot))) return;
    a->this_ = std::move(u->this_);
  };
  for (Join& j : s->joins) navigate(j.this_);
  if (s->from)
    for (Expression& item : s->from->expressions) navigate(item);
  return node;
}

Expression unnest_to_explode(Expression node) {
  Select* s = node.get_if<Kind::Select>();
  if (!s) return node;
  std::vector<LateralView> views;
  if (s->from && !s->from->expressions.empty()) {
    std::vector<Expression> kept;
    for (std::size_t i = 0; i < s->from->expressions.size(); ++i) {
      Expression& item = s->from->expressions[i];
      if (!is_unnest_source(item)) {
        kept.push_back(std::move(item));
      } else if (i == 0) {
        // The first item stays the table source, as its generator.
        if (Alias* a = item.get_if<Kind::Alias>())
          a->this_ = unnest_to_generator(a->this_.get<Kind::Unnest>());
        else
          item = unnest_to_generator(item.get<Kind::Unnest>());
        kept.push_back(std::move(item));
      } else {
        SplitSource split = split_unnest_source(std::move(item));
        views.push_back(lateral_view(std::move(split.table_alias), split.unnest, std::move(split.column_aliases)));
      }
    }
    s->from->expressions = std::move(kept);
  }
  std::vector<Join> joins;
  for (Join& j : s->joins) {
    if (!converted_join(j)) {
      joins.push_back(std::move(j));
      continue;
    }
    std::optional<Identifier> lateral_alias;
    std::vector<Identifier> lateral_columns;
    Expression source = std::move(j.this_);
    if (Lateral* l = source.get_if<Kind::Lateral>()) {
      if (l->alias) lateral_alias = make_identifier(*l->alias);
      for (const std::string& c : l->column_aliases) lateral_columns.push_back(make_identifier(c));
      source = std::move(l->this_);
    }
    SplitSource split = split_unnest_source(std::move(source));
    std::optional<Identifier> table_alias = lateral_alias ? std::move(lateral_alias) : std::move(split.table_alias);
    if (!table_alias) table_alias = make_identifier("unnest");
    std::vector<Identifier> columns = !lateral_columns.empty() ? std::move(lateral_columns) : std::move(split.column_aliases);
    if (columns.empty()) columns.push_back(make_identifier("unnest"));
    views.push_back(lateral_view(std::move(table_alias), split.unnest, std::move(columns)));
  }
  s->joins = std::move(joins);
  for (LateralView& v : views) s->lateral_views.push_back(std::move(v));
  return node;
}

Expression unnest_call_to_cross_join(Expression node) {
  Select* s = node.get_if<Kind::Select>();
  if (!s) return node;
  // The alias of an UNNEST, call or node, names its column there; here it names the table, so
  // it names both, as qualified references expect.
  auto name_column = [](Expression& source) {
    Alias* a = source.get_if<Kind::Alias>();
    if (!a || !a->column_aliases.empty()) return;
    const UnnestFunc* u = a->this_.get_if<Kind::Unnest>();
    const bool plain_node = u && !u->alias && !u->offset_alias && !u->with_ordinality && u->expressions.empty();
    // PostgreSQL's generate_series in FROM is an UNNEST of its series by now.
    if (!plain_node && !call_named(a->this_, "unnest") && !call_named(a->this_, "generate_series")) return;
    a->column_aliases.push_back(a->alias);
  };
  for (Join& j : s->joins) name_column(j.this_);
  if (s->from)
    for (Expression& source : s->from->expressions) name_column(source);
  return node;
}

namespace {

// [STRUCT(1 AS a, 2 AS b), STRUCT(3, 4)]: the later calls' fields named like the first one's.
std::optional<std::vector<Expression>> name_struct_array_fields(const std::vector<Expression>& elements) {
  if (elements.size() < 2) return std::nullopt;
  const Function* first = call_named(elements[0], "struct");
  if (!first) return std::nullopt;
  std::vector<std::optional<std::string>> names;
  bool any = false;
  for (const Expression& arg : first->args) {
    const Alias* a = arg.get_if<Kind::Alias>();
    names.push_back(a ? std::optional<std::string>(a->alias.name) : std::nullopt);
    any = any || a;
  }
  if (!any) return std::nullopt;
  std::vector<Expression> out;
  out.push_back(elements[0].clone());
  for (std::size_t i = 1; i < elements.size(); ++i) {
    const Function* f = call_named(elements[i], "struct");
    bool plain = f && f->args.size() == first->args.size();
    if (plain)
      for (const Expression& arg : f->args) plain = plain && !arg.is(Kind::Alias);
    if (!plain) {
      out.push_back(elements[i].clone());
      continue;
    }
    std::vector<Expression> args;
    for (std::size_t k = 0; k < f->args.size(); ++k)
      args.push_back(names[k] ? alias(f->args[k].clone(), *names[k]) : f->args[k].clone());
    out.push_back(call("STRUCT", std::move(args)));
  }
  return out;
}

bool holds_struct_values(const Expression& array) {
  const std::vector<Expression>* elements = nullptr;
  if (const Array* a = array.get_if<Kind::Array>()) elements = &a->expressions;
  if (const ArrayConstructor* a = array.get_if<Kind::ArrayFunc>()) elements = &a->expressions;
  if (elements) {
    for (const Expression& e : *elements)
      if (e.is(Kind::Struct)) return true;
    return false;
  }
  const Cast* c = array.get_if<Kind::Cast>();
  if (!c) return false;
  const auto* arr = c->to.get_if<DataType::Array>();
  return arr && arr->element_type->is<DataType::Struct>();
}

// (SELECT UNNEST(arrays..., max_depth => 2)) AS alias: one column per STRUCT field.
Expression struct_unnest_subquery(UnnestFunc u, std::optional<Identifier> name) {
  NamedArgument depth;
  depth.name = make_identifier("max_depth");
  depth.value = number("2");
  depth.separator = NamedArgSeparator::DArrow;
  std::vector<Expression> args;
  args.push_back(std::move(u.this_));
  for (Expression& e : u.expressions) args.push_back(std::move(e));
  args.push_back(Expression::make<Kind::NamedArgument>(std::move(depth)));
  Select s;
  s.expressions.push_back(call("UNNEST", std::move(args)));
  return subquery(Expression::make<Kind::Select>(std::move(s)), std::move(name));
}

void unnest_struct_array_source(Expression& item) {
  Alias* a = item.get_if<Kind::Alias>();
  UnnestFunc* u = a ? a->this_.get_if<Kind::Unnest>() : item.get_if<Kind::Unnest>();
  if (!u || !holds_struct_values(u->this_)) return;
  std::optional<Identifier> name;
  if (a) name = a->alias;
  item = struct_unnest_subquery(std::move(*u), std::move(name));
}

// UNNEST(GENERATE_SERIES(...)) as (SELECT value FROM GENERATE_SERIES(...) AS _t(value))
// AS _unnested_generate_series, each value of a series of dates cast to DATE.
std::optional<Expression> generate_series_source(const Expression& item) {
  const Alias* a = item.get_if<Kind::Alias>();
  const UnnestFunc* u = a ? a->this_.get_if<Kind::Unnest>() : item.get_if<Kind::Unnest>();
  if (!u || !u->this_.is(Kind::GenerateSeries)) return std::nullopt;
  Alias inner;
  inner.this_ = u->this_.clone();
  inner.alias = make_identifier("_t");
  inner.column_aliases.push_back(make_identifier("value"));
  // A series of dates steps through timestamps: each value is its date. Whole numbers stay so.
  Expression value = column("value");
  if (!series_of_numbers(u->this_.get<Kind::GenerateSeries>())) {
    Cast date;
    date.this_ = std::move(value);
    date.to = DataType(DataType::Date{});
    value = Expression::make<Kind::Cast>(std::move(date));
  }
  Select s;
  // The source's alias names the value, as UNNEST(...) AS d does: the query reads it as d. With a
  // column list, UNNEST(...) AS t(x), the list names the value and the alias the table.
  const bool listed = a && !a->column_aliases.empty();
  std::optional<Identifier> name = listed ? std::optional<Identifier>(a->column_aliases.front())
                                   : a    ? std::optional<Identifier>(a->alias)
                                          : u->alias;
  if (name && !name->name.empty())
    s.expressions.push_back(alias(std::move(value), std::move(*name)));
  else
    s.expressions.push_back(std::move(value));
  s.from = from_of(Expression::make<Kind::Alias>(std::move(inner)));
  return alias(subquery(Expression::make<Kind::Select>(std::move(s))),
               listed && !a->alias.name.empty() ? std::string(a->alias.name) : std::string("_unnested_generate_series"));
}

}  // namespace

Expression rewrite_bigquery_arrays(Expression node) {
  std::vector<Expression>* elements = nullptr;
  if (Array* a = node.get_if<Kind::Array>()) elements = &a->expressions;
  if (ArrayConstructor* a = node.get_if<Kind::ArrayFunc>()) elements = &a->expressions;
  if (elements)
    if (auto named = name_struct_array_fields(*elements)) *elements = std::move(*named);
  return node;
}

Expression bigquery_select_pass_for_duckdb(Expression node) {
  Select* s = node.get_if<Kind::Select>();
  if (!s) return node;
  if (s->from)
    for (Expression& item : s->from->expressions) unnest_struct_array_source(item);
  for (Join& j : s->joins) unnest_struct_array_source(j.this_);
  return node;
}

Expression postgres_select_pass(Expression node) {
  Select* s = node.get_if<Kind::Select>();
  if (!s) return node;
  auto replace = [](Expression& item) {
    if (auto found = generate_series_source(item)) item = std::move(*found);
  };
  if (s->from)
    for (Expression& item : s->from->expressions) replace(item);
  for (Join& j : s->joins) replace(j.this_);
  return node;
}

Result<Expression> walk_rewrite_bigquery_unnest(Expression statement) {
  return rewrite_walk(std::move(statement), [](Expression node) -> Result<Expression> {
    // WITH OFFSET counts from 0 and names its column; the targets left here read the lateral
    // form over WITH ORDINALITY (the Spark family and DuckDB took theirs before).
    if (node.is(Kind::Unnest)) return postgres::unnest_offset_rule(std::move(node));
    return rewrite_bigquery_unnest(std::move(node));
  });
}
Result<Expression> walk_rewrite_bigquery_unnest_b(Expression statement) {
  return rewrite_walk(std::move(statement), rewrite_bigquery_unnest_b);
}
Result<Expression> walk_bigquery_select_pass_for_redshift(Expression statement) {
  return rewrite_walk(std::move(statement), bigquery_select_pass_for_redshift);
}
Result<Expression> walk_unnest_to_explode(Expression statement) {
  bool changed = false;
  return walk_unnest_to_explode(std::move(statement), changed);
}
Result<Expression> walk_unnest_to_explode(Expression statement, bool& changed) {
  return rewrite_walk(std::move(statement), acting_on({Kind::Select}, [](Expression node) -> RuleAnswer {
                        // A query without an UNNEST source or join comes back as it was.
                        const Select& s = node.get<Kind::Select>();
                        bool acts = false;
                        if (s.from)
                          for (const Expression& item : s.from->expressions) acts = acts || is_unnest_source(item);
                        for (const Join& j : s.joins) acts = acts || converted_join(j);
                        if (!acts) return unchanged(std::move(node));
                        return rewritten(unnest_to_explode(std::move(node)));
                      }),
                      changed);
}
Result<Expression> walk_unnest_call_to_cross_join(Expression statement) {
  return rewrite_walk(std::move(statement), unnest_call_to_cross_join);
}
Result<Expression> walk_rewrite_bigquery_arrays(Expression statement) {
  return rewrite_walk(std::move(statement), rewrite_bigquery_arrays);
}
Result<Expression> walk_bigquery_select_pass_for_duckdb(Expression statement) {
  return rewrite_walk(std::move(statement), [](Expression node) -> Result<Expression> {
    // WITH OFFSET counts from 0 and names its column; DuckDB reads the lateral form over WITH
    // ORDINALITY that PostgreSQL gets.
    if (node.is(Kind::Unnest)) return postgres::unnest_offset_rule(std::move(node));
    return bigquery_select_pass_for_duckdb(std::move(node));
  });
}
Result<Expression> walk_postgres_select_pass(Expression statement) {
  return rewrite_walk(std::move(statement), postgres_select_pass);
}

}  // namespace vernatic::transforms
