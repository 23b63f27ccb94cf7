// The ClickHouse per-node transform and its aggregate renames.
#include "sql/pipeline/transforms/clickhouse.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "sql/pipeline/kit/xform_builders.hpp"

namespace vernatic::clickhouse {
namespace {

using namespace xform;

// Rewrites one syntax-tree node at a time into the form ClickHouse reads. Control enters at
// transform_expr, which switches on the node's kind, passes named calls to transform_function and
// aggregates to transform_aggregate, and returns kinds without a case unchanged. Nodes are taken
// by value and mostly moved from, so a helper uses up its argument and hands back the replacement.
// No state is kept between calls. The code looks only at the node and its direct operands, so
// walking the tree is left to the caller.
Expression like_of(Kind k, const Expression& a, const Expression& b) {
  LikeOp op;
  op.left = a.clone();
  op.right = b.clone();
  return k == Kind::ILike ? Expression::make<Kind::ILike>(std::move(op)) : Expression::make<Kind::Like>(std::move(op));
}

// Folds the arguments to the left, so AND(a, b, c) becomes (a AND b) AND c as a tree. The first
// argument is read without a check, so the list must not be empty; the callers ask for at least
// two.
template <Kind K>
Expression chain(std::vector<Expression> args) {
  Expression out = std::move(args[0]);
  for (std::size_t i = 1; i < args.size(); ++i) out = binary<K>(std::move(out), std::move(args[i]));
  return out;
}

// The node must already be an Or. AND binds tighter than OR anyway, so the added parentheses leave
// the meaning alone and only make the grouping visible.
Expression or_node(Expression node) {
  BinaryOp& op = node.get<Kind::Or>();
  if (op.left.is(Kind::And)) op.left = paren(std::move(op.left));
  if (op.right.is(Kind::And)) op.right = paren(std::move(op.right));
  return node;
}

Expression transform_function(Function f) {
  // Names are compared in upper case, while f.name keeps its own spelling for the calls that fall
  // through to the end.
  const std::string name = upper(f.name);
  const std::size_t n = f.args.size();
  auto& a = f.args;
  // Moves the arguments out of f, so it can serve once per call; every use returns at once.
  auto renamed = [&](std::string_view to) { return call(to, std::move(a)); };
  if (name == "OR" && n >= 2) return or_node(chain<Kind::Or>(std::move(a)));
  if (name == "AND" && n >= 2) return chain<Kind::And>(std::move(a));
  if (name == "CHR" || name == "CHAR") return renamed("CHAR");
  if (name == "LIKE" && n == 2) return like_of(Kind::Like, a[0], a[1]);
  if (name == "ILIKE" && n == 2) return like_of(Kind::ILike, a[0], a[1]);
  // NOTLIKE(a, b) becomes NOT (a LIKE b).
  if (name == "NOTLIKE" && n == 2) return not_node(paren_if_predicate(like_of(Kind::Like, a[0], a[1])));
  if (name == "MATCH") return renamed("match");
  if (name == "ISNAN" || name == "IS_NAN") return renamed("isNaN");
  if (name == "TYPEOF") return renamed("toTypeName");
  if (name == "DATETRUNC" || name == "DATE_TRUNC") return renamed("dateTrunc");
  if (name == "LEVENSHTEIN" || name == "EDITDISTANCE" || name == "LEVENSHTEINDISTANCE") return renamed("editDistance");
  if (name == "STR_TO_DATE") return renamed("STR_TO_DATE");
  if (name == "UTCTIMESTAMP") return Expression::make<Kind::UtcTimestamp>();
  // toStartOfDay(x) becomes dateTrunc('DAY', x), with the unit put in front as a new argument.
  if (name == "TOSTARTOFDAY" && n == 1) return call("dateTrunc", args_of(str_lit("DAY"), a[0].clone()));
  if (name == "CURRENTSCHEMAS" || name == "CURRENT_SCHEMAS") return renamed("CURRENT_SCHEMAS");
  if (name == "CURRENTDATABASE" || name == "CURRENT_DATABASE") return renamed("CURRENT_DATABASE");
  if (name == "SUBSTRING_INDEX") return call(f.name, std::move(a));
  if (name == "JSONEXTRACTSTRING") return renamed("JSONExtractString");
  return Expression::make<Kind::Function>(std::move(f));
}

Expression in_node(Expression node) {
  In& in = node.get<Kind::In>();
  // A negated GLOBAL IN keeps its own form: it is neither flattened nor turned into an outer NOT.
  if (in.not_ && in.global) return node;
  in.expressions = flatten_in_array(std::move(in.expressions), in.query, in.unnest);
  in.this_ = paren_if_operator(std::move(in.this_));
  if (!in.not_) return node;
  // The flag has to be cleared before the node is wrapped, or the result would be negated twice. x
  // NOT IN (1, 2) ends as NOT (x IN (1, 2)).
  in.not_ = false;
  return not_node(paren_if_predicate(std::move(node)));
}

// Moves the negation outside, as in_node does: a + b IS NOT NULL becomes NOT ((a + b) IS NULL).
// The operand is wrapped in both the plain and the negated case.
Expression is_null_node(Expression node) {
  IsNull& n = node.get<Kind::IsNull>();
  n.this_ = paren_if_operator(std::move(n.this_));
  if (!n.not_) return node;
  n.not_ = false;
  n.postfix_form = false;
  return not_node(paren_if_predicate(std::move(node)));
}

// Only the curly-brace form is rewritten: {'a': 1, 'b': 2} becomes map('a', 1, 'b', 2), keys and
// values alternating.
Expression map_call(Expression node) {
  MapConstructor& m = node.get<Kind::MapFunc>();
  if (!m.curly_brace_syntax) return node;
  std::vector<Expression> args;
  // The shorter list sets the count, so neither index can run past its end.
  const std::size_t pairs = std::min(m.keys.size(), m.values.size());
  for (std::size_t i = 0; i < pairs; ++i) {
    args.push_back(std::move(m.keys[i]));
    args.push_back(std::move(m.values[i]));
  }
  return call("map", std::move(args));
}

// Stays an aggregate node rather than an ordinary call, so that DISTINCT and FILTER travel with
// the arguments.
Expression aggregate_form(std::string_view name, AggregateFunction& f) {
  AggregateFunction out;
  out.name = std::string(name);
  out.args = std::move(f.args);
  out.distinct = f.distinct;
  out.filter = std::move(f.filter);
  return Expression::make<Kind::AggregateFunction>(std::move(out));
}

// K must be the node's actual kind, since the operand is fetched through it.
template <Kind K>
Expression unary_call(std::string_view name, Expression node) {
  return call(name, args_of(std::move(node.get<K>().this_)));
}

}  // namespace

// Columns, literals, calls and expressions already in parentheses take the default branch, so a
// second pass adds no second pair.
Expression paren_if_operator(Expression e) {
  switch (e.kind()) {
    case Kind::Case: case Kind::And: case Kind::Or: case Kind::Add: case Kind::Sub: case Kind::Mul:
    case Kind::Div: case Kind::Mod: case Kind::Concat: case Kind::Not:
      return paren(std::move(e));
    default: return e;
  }
}

Expression paren_if_predicate(Expression e) {
  switch (e.kind()) {
    case Kind::Like: case Kind::ILike: case Kind::In: case Kind::Between: case Kind::IsNull: case Kind::IsTrue:
    case Kind::IsFalse: case Kind::IsJson: case Kind::Is: case Kind::MemberOf: case Kind::RegexpLike:
    case Kind::Glob: case Kind::SimilarTo: case Kind::RegexpILike:
      return paren(std::move(e));
    default: return e;
  }
}

// Only a lone array literal is opened. IN ([1], [2]) has two values and stays as it is, as does a
// list that comes with a subquery or an UNNEST.
std::vector<Expression> flatten_in_array(std::vector<Expression> values, const std::optional<Expression>& query,
                                         const std::optional<Expression>& unnest) {
  if (query || unnest || values.size() != 1 || !values[0].is(Kind::ArrayFunc)) return values;
  return std::move(values[0].get<Kind::ArrayFunc>().expressions);
}

Expression transform_aggregate(AggregateFunction f) {
  // This early return is what lets the code below read f.args[0] without a check.
  if (f.args.empty()) return Expression::make<Kind::AggregateFunction>(std::move(f));
  const std::string name = upper(f.name);
  auto plain = [&](std::string_view to) { return call(to, std::move(f.args)); };
  if (name == "SUM_IF") return plain("sumIf");
  if (name == "AVG_IF") return plain("avgIf");
  if (name == "COUNT_IF") return plain("countIf");
  if (name == "ANY_VALUE") return plain("any");
  if (name == "ARRAY_AGG") return plain("groupArray");
  if (name == "APPROX_DISTINCT" || name == "APPROX_COUNT_DISTINCT") return plain("uniq");
  if (name == "STDDEV") return aggregate_form("stddevSamp", f);
  if (name == "STDDEV_POP") return aggregate_form("stddevPop", f);
  if (name == "VARIANCE") return aggregate_form("varSamp", f);
  if (name == "VAR_POP") return aggregate_form("varPop", f);
  if (name == "MEDIAN") return aggregate_form("median", f);
  // LISTAGG(x, ',') becomes arrayStringConcat(groupArray(x), ','): the rows are gathered into an
  // array first and then joined.
  if (name == "LISTAGG" || name == "STRING_AGG" || name == "GROUP_CONCAT") {
    std::vector<Expression> args = args_of(call("groupArray", args_of(std::move(f.args[0]))));
    // Moving the first argument out did not change the vector's size, so the test still tells
    // whether a separator was given. The last argument is taken as that separator.
    if (f.args.size() > 1) args.push_back(std::move(f.args.back()));
    return call("arrayStringConcat", std::move(args));
  }
  return Expression::make<Kind::AggregateFunction>(std::move(f));
}

Result<Expression> transform_expr(Expression node) {
  switch (node.kind()) {
    case Kind::Insert:
      // Each inserted value gets its own parentheses, except one that already has them, so
      // repeating the transform changes nothing.
      for (std::vector<Expression>& row : node.get<Kind::Insert>().values)
        for (Expression& v : row)
          if (!v.is(Kind::Paren)) v = paren(std::move(v));
      return node;
    case Kind::TryCast: return Expression::make<Kind::Cast>(std::move(node.get<Kind::TryCast>()));
    case Kind::SafeCast: return Expression::make<Kind::Cast>(std::move(node.get<Kind::SafeCast>()));
    case Kind::Or: return or_node(std::move(node));
    case Kind::Not: {
      UnaryOp& op = node.get<Kind::Not>();
      // NOT x LIKE y is written NOT (x LIKE y), so the negation covers the whole predicate.
      op.this_ = paren_if_predicate(std::move(op.this_));
      op.inferred_type = {};
      return node;
    }
    case Kind::In: return in_node(std::move(node));
    case Kind::IsNull: return is_null_node(std::move(node));
    case Kind::Is: {
      BinaryOp& op = node.get<Kind::Is>();
      op.left = paren_if_operator(std::move(op.left));
      return node;
    }
    case Kind::Function: return transform_function(std::move(node.get<Kind::Function>()));
    case Kind::AggregateFunction: return transform_aggregate(std::move(node.get<Kind::AggregateFunction>()));
    case Kind::IfFunc: {
      IfFunc& f = node.get<Kind::IfFunc>();
      // IF(c, a, b) becomes CASE WHEN c THEN a ELSE b END; the empty first argument means that the
      // CASE has no operand to compare.
      return case_node(std::nullopt, when_of(std::move(f.condition), std::move(f.true_value)), std::move(f.false_value));
    }
    case Kind::CountIf: return call("countIf", args_of(std::move(node.get<Kind::CountIf>().this_)));
    case Kind::StartsWith: {
      BinaryFunc& f = node.get<Kind::StartsWith>();
      return call("startsWith", args_of(std::move(f.this_), std::move(f.expression)));
    }
    case Kind::EndsWith: {
      BinaryFunc& f = node.get<Kind::EndsWith>();
      return call("endsWith", args_of(std::move(f.this_), std::move(f.expression)));
    }
    case Kind::Random:
    // ClickHouse's own rand() returns an integer, while randCanonical() returns a fraction from 0
    // up to 1, as RANDOM() does elsewhere.
    case Kind::Rand: return call("randCanonical");
    case Kind::Unnest: return call("arrayJoin", args_of(std::move(node.get<Kind::Unnest>().this_)));
    // arrayJoin is an ordinary function in ClickHouse that yields one row per array element, which
    // is why a plain call can stand for the node.
    case Kind::Explode: return unary_call<Kind::Explode>("arrayJoin", std::move(node));
    case Kind::ExplodeOuter: return unary_call<Kind::ExplodeOuter>("arrayJoin", std::move(node));
    case Kind::MapFunc: return map_call(std::move(node));
    case Kind::Typeof: return unary_call<Kind::Typeof>("toTypeName", std::move(node));
    // ClickHouse reads no PLACING; its call counts letters, as the standard form does, in the
    // UTF-8 variant.
    case Kind::Overlay: {
      OverlayFunc& o = node.get<Kind::Overlay>();
      // The arguments go in as text, replacement, start and then the optional length.
      // OVERLAY('abcdef' PLACING 'X' FROM 2 FOR 3) becomes overlayUTF8('abcdef', 'X', 2, 3), which
      // gives 'aXef'.
      std::vector<Expression> args = args_of(std::move(o.this_), std::move(o.replacement), std::move(o.from));
      if (o.length) args.push_back(std::move(*o.length));
      return call("overlayUTF8", std::move(args));
    }
    default: return node;
  }
}

}  // namespace vernatic::clickhouse
