// The PostgreSQL aggregate rules: other dialects' string, conditional, statistical, boolean,
// bitwise and JSON aggregates under PostgreSQL's names.
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/transforms/postgres.hpp"

namespace vernatic::postgres {
namespace {

using namespace xform;

template <Kind K>
Expression agg(Expression x, std::optional<Expression> filter, bool distinct) {
  AggFunc f;
  f.this_ = std::move(x);
  f.filter = std::move(filter);
  f.distinct = distinct;
  return Expression::make<K>(std::move(f));
}

// COUNT of a value only where the condition holds: over no rows it is 0, as COUNT_IF is, where
// a SUM would be NULL.
Expression count_where(Expression c, std::optional<Expression> filter) {
  CountFunc n;
  n.this_ = case_node(std::nullopt, when_of(std::move(c), int_lit(1)), std::nullopt);
  n.filter = std::move(filter);
  return Expression::make<Kind::Count>(std::move(n));
}

std::optional<Expression> take(std::optional<Expression>& e) {
  if (!e) return std::nullopt;
  return std::move(*e);
}

}  // namespace


// The aggregates transform_aggregate_function rewrites, by upper-case name.
constexpr std::string_view kRewrittenAggregates[] = {"VAR",     "VARIANCE",    "VARP",        "STDEV",       "STDEVP",
                                                     "COUNT_IF", "LOGICAL_OR", "LOGICAL_AND", "GROUP_CONCAT"};

bool aggregate_kept(const AggregateFunction& a) {
  if (a.args.empty()) return true;
  return std::ranges::none_of(kRewrittenAggregates, [&](std::string_view n) { return normalise::iequals(n, a.name); });
}

Expression transform_aggregate_function(AggregateFunction a) {
  if (aggregate_kept(a)) return Expression::make<Kind::AggregateFunction>(std::move(a));
  const std::string name = upper(a.name);
  auto first = [&] { return std::move(a.args[0]); };
  if (name == "VAR" || name == "VARIANCE") return agg<Kind::VarSamp>(first(), take(a.filter), a.distinct);
  if (name == "VARP") return agg<Kind::VarPop>(first(), take(a.filter), a.distinct);
  if (name == "STDEV") return agg<Kind::Stddev>(first(), take(a.filter), a.distinct);
  if (name == "STDEVP") return agg<Kind::StddevPop>(first(), take(a.filter), a.distinct);
  if (name == "COUNT_IF") return count_where(first(), take(a.filter));
  if (name == "LOGICAL_OR" || name == "LOGICAL_AND") {
    a.name = name == "LOGICAL_OR" ? "BOOL_OR" : "BOOL_AND";
    return Expression::make<Kind::AggregateFunction>(std::move(a));
  }
  if (name == "GROUP_CONCAT") return call("STRING_AGG", std::move(a.args));
  return Expression::make<Kind::AggregateFunction>(std::move(a));
}

Expression aggregate_node_rule(Expression node) {
  // DISTINCT and FILTER stay: without them the aggregate reads every row.
  auto plain = [](std::string_view name, AggFunc& f) {
    if (f.filter) {
      AggregateFunction a;
      a.name = std::string(name);
      a.args = args_of(std::move(f.this_));
      a.distinct = f.distinct;
      a.filter = std::move(f.filter);
      return Expression::make<Kind::AggregateFunction>(std::move(a));
    }
    Expression out = call(name, args_of(std::move(f.this_)));
    out.get<Kind::Function>().distinct = f.distinct;
    return out;
  };
  switch (node.kind()) {
    case Kind::AggregateFunction: return transform_aggregate_function(std::move(node.get<Kind::AggregateFunction>()));
    case Kind::GroupConcat: {
      // STRING_AGG takes text only, and its ORDER BY and DISTINCT decide the result: it stays an
      // aggregate node that keeps them, over the value as text. With DISTINCT the ORDER BY must
      // name the argument itself.
      GroupConcatFunc& g = node.get<Kind::GroupConcat>();
      Expression separator = g.separator ? std::move(*g.separator) : str_lit(",");
      if (!string_text(g.this_) && g.distinct && g.order_by && !g.order_by->empty()) {
        // The keys keep their own type, so that numbers sort as numbers; the array of distinct
        // values becomes text as a whole, its NULLs dropped as the list drops them.
        AggFunc values;
        values.this_ = std::move(g.this_);
        values.distinct = true;
        values.order_by = std::move(*g.order_by);
        values.filter = std::move(g.filter);
        return call("ARRAY_TO_STRING", args_of(Expression::make<Kind::ArrayAgg>(std::move(values)), std::move(separator)));
      }
      StringAggFunc s;
      s.this_ = string_text(g.this_) ? std::move(g.this_) : cast_node(std::move(g.this_), DataType(DataType::Text{}));
      s.separator = std::move(separator);
      s.order_by = std::move(g.order_by);
      s.distinct = g.distinct;
      s.filter = std::move(g.filter);
      return Expression::make<Kind::StringAgg>(std::move(s));
    }
    case Kind::ListAgg: {
      ListAggFunc& l = node.get<Kind::ListAgg>();
      StringAggFunc s;
      s.this_ = std::move(l.this_);
      s.separator = l.separator ? std::move(*l.separator) : empty_string_literal();
      s.filter = std::move(l.filter);
      s.order_by = std::move(l.order_by);
      s.distinct = l.distinct;
      return Expression::make<Kind::StringAgg>(std::move(s));
    }
    case Kind::CountIf: {
      AggFunc& f = node.get<Kind::CountIf>();
      return count_where(std::move(f.this_), take(f.filter));
    }
    case Kind::Variance: return plain("VAR_SAMP", node.get<Kind::Variance>());
    case Kind::LogicalAnd: return plain("BOOL_AND", node.get<Kind::LogicalAnd>());
    case Kind::LogicalOr: return plain("BOOL_OR", node.get<Kind::LogicalOr>());
    case Kind::BitwiseAndAgg: return plain("BIT_AND", node.get<Kind::BitwiseAndAgg>());
    case Kind::BitwiseOrAgg: return plain("BIT_OR", node.get<Kind::BitwiseOrAgg>());
    case Kind::BitwiseXorAgg: return plain("BIT_XOR", node.get<Kind::BitwiseXorAgg>());
    case Kind::JsonArrayAgg: return call("JSON_AGG", args_of(std::move(node.get<Kind::JsonArrayAgg>().this_)));
    case Kind::JsonObjectAgg: {
      JsonObjectAggFunc& j = node.get<Kind::JsonObjectAgg>();
      return call("JSON_OBJECT_AGG", args_of(std::move(j.key), std::move(j.value)));
    }
    default: return node;
  }
}

}  // namespace vernatic::postgres
