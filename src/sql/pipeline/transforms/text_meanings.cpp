#include "sql/pipeline/transforms/text_meanings.hpp"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/ast/builders.hpp"
#include "sql/dialect_semantics.hpp"
#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/split_calls.hpp"

namespace vernatic::transforms {
namespace {

using namespace xform;
using normalise::case_node;
using normalise::int_lit;
using normalise::iequals;
using normalise::str_lit;
using normalise::when_of;

struct Facts {
  const DialectSemantics& source;
  const DialectSemantics& target;
};

// A text literal other than '': the input for which every dialect answers alike.
bool non_empty_text(const Expression& e) {
  const Literal* lit = e.get_if<Kind::Literal>();
  const auto* s = lit ? lit->get_if<Literal::String>() : nullptr;
  return s && !s->_0.empty();
}

Expression is_empty(Expression x) { return binary<Kind::Eq>(std::move(x), str_lit("")); }

// The array a split of '' gives, typed so that an empty one reads as an array of texts.
Expression split_of_empty(SplitOfEmpty how) {
  Array a;
  if (how == SplitOfEmpty::OneEmptyElement) {
    a.expressions.push_back(str_lit(""));
    return Expression::make<Kind::Array>(std::move(a));
  }
  return normalise::cast_node(Expression::make<Kind::Array>(std::move(a)),
                              DataType(DataType::Array{Box<DataType>(DataType(DataType::Text{})), std::nullopt}));
}

// A split at a pattern gives one empty element in every dialect; at a plain separator, what the
// dialect's fact says. The target may write either kind as its plain split.
std::optional<SplitOfEmpty> split_source_answer(const Expression& node, const Facts& f) {
  const Function* fn = node.get_if<Kind::Function>();
  if (!fn || fn->args.size() != 2 || fn->distinct) return std::nullopt;
  const SplitCall* hit = split_call(fn->name);
  if (!hit || non_empty_text(fn->args[0]) || fn->args[0].is(Kind::Null)) return std::nullopt;
  const bool pattern = hit->pattern || (iequals(fn->name, "SPLIT") && f.source.split_takes_pattern);
  const SplitOfEmpty source = pattern ? SplitOfEmpty::OneEmptyElement : f.source.split_of_empty;
  if (source == SplitOfEmpty::Unstated) return std::nullopt;
  if (f.target.split_of_empty == SplitOfEmpty::Unstated || f.target.split_of_empty == source) return std::nullopt;
  return source;
}

Expression guarded_split(Expression node, SplitOfEmpty source) {
  Expression test = is_empty(node.get<Kind::Function>().args[0].clone());
  return case_node(std::nullopt, when_of(std::move(test), split_of_empty(source)), std::move(node));
}

// ARRAY_LENGTH(a, 1) that is NULL for an empty array, as the element count where the target's
// length is 0 for it.
bool is_dimension_length(const Expression& node) {
  const Function* fn = node.get_if<Kind::Function>();
  if (!fn || !iequals(fn->name, "ARRAY_LENGTH") || fn->args.size() != 2) return false;
  const Literal* lit = fn->args[1].get_if<Kind::Literal>();
  const auto* n = lit ? lit->get_if<Literal::Number>() : nullptr;
  return n && n->_0 == "1";
}

Expression null_if_empty_count(Expression node) {
  Expression array = std::move(node.get<Kind::Function>().args[0]);
  return normalise::call("NULLIF", normalise::args_of(unary_func<Kind::Cardinality>(std::move(array)), int_lit(0)));
}

// POSITION / STRPOS / INSTR / CHARINDEX of '' from the start of the text.
bool position_differs(const StrPosition& p, const Facts& f) {
  if (!p.substr || non_empty_text(*p.substr) || p.position || p.occurrence) return false;
  const PositionOfEmpty a = f.source.position_of_empty;
  const PositionOfEmpty b = f.target.position_of_empty;
  return a != PositionOfEmpty::Unstated && b != PositionOfEmpty::Unstated && a != b;
}

Expression source_position(Expression node, PositionOfEmpty source) {
  StrPosition& p = node.get<Kind::StrPosition>();
  // A NULL text stays NULL, as the position of anything in it is.
  Expression test = binary<Kind::And>(is_empty(p.substr->clone()), is_null(p.this_.clone(), true));
  Expression at = int_lit(source == PositionOfEmpty::First ? 1 : 0);
  return case_node(std::nullopt, when_of(std::move(test), std::move(at)), std::move(node));
}

// CHARINDEX(sought, text), the one position call kept by name, as the position node.
Expression charindex_as_position(Expression node) {
  Function* fn = node.get_if<Kind::Function>();
  if (!fn || !iequals(fn->name, "CHARINDEX") || fn->args.size() != 2) return node;
  StrPosition p;
  p.this_ = std::move(fn->args[1]);
  p.substr = std::move(fn->args[0]);
  return Expression::make<Kind::StrPosition>(std::move(p));
}

Expression rewrite(Expression node, const Facts& f) {
  if (f.source.position_of_empty != f.target.position_of_empty) node = charindex_as_position(std::move(node));
  if (std::optional<SplitOfEmpty> source = split_source_answer(node, f)) return guarded_split(std::move(node), *source);
  if (f.source.array_length_empty_is_null && !f.target.array_length_empty_is_null && is_dimension_length(node))
    return null_if_empty_count(std::move(node));
  if (const StrPosition* p = node.get_if<Kind::StrPosition>(); p && position_differs(*p, f))
    return source_position(std::move(node), f.source.position_of_empty);
  return node;
}

}  // namespace

bool text_meanings_differ(DialectType source, DialectType target) {
  const DialectSemantics& a = dialect_semantics(source);
  const DialectSemantics& b = dialect_semantics(target);
  if (source == target) return false;
  const auto stated_and_differ = [](auto x, auto y, auto unstated) { return x != unstated && y != unstated && x != y; };
  return stated_and_differ(a.split_of_empty, b.split_of_empty, SplitOfEmpty::Unstated) ||
         // a pattern split gives one empty element wherever it is written
         b.split_of_empty == SplitOfEmpty::NoElement ||
         (a.array_length_empty_is_null && !b.array_length_empty_is_null) ||
         stated_and_differ(a.position_of_empty, b.position_of_empty, PositionOfEmpty::Unstated);
}

Result<Expression> walk_text_meanings(Expression statement, DialectType source, DialectType target) {
  const Facts f{dialect_semantics(source), dialect_semantics(target)};
  return rewrite_walk(std::move(statement), [&f](Expression node) { return rewrite(std::move(node), f); });
}

}  // namespace vernatic::transforms
