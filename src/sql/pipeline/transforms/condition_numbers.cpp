// SUM(a > 0), (a > 0) + (b > 0): a condition is the number 1 or 0 in some dialects (NULL where it
// is unknown), a boolean that arithmetic and SUM refuse in others, whose cast of one to an integer
// gives the same number. The other way, NOT 5 and WHERE qty - 3: a number read as a condition is
// true where it is not 0, which those others must be told.
#include "sql/pipeline/transforms/condition_numbers.hpp"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/dialect_semantics.hpp"
#include "sql/dialects/generator_config.hpp"
#include "sql/pipeline/kit/dialect_sets.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"

namespace vernatic::transforms {
namespace {

using namespace xform;

// A node whose value is a condition by its form; a column or a call may be a number.
bool is_condition(const Expression& e) {
  const Expression* x = &e;
  x = &without_parens(*x);
  switch (x->kind()) {
    case Kind::Eq: case Kind::Neq: case Kind::Lt: case Kind::Lte: case Kind::Gt: case Kind::Gte:
    case Kind::NullSafeEq: case Kind::NullSafeNeq: case Kind::And: case Kind::Or: case Kind::Not:
    case Kind::Like: case Kind::ILike: case Kind::In: case Kind::Between: case Kind::IsNull: case Kind::Is:
    case Kind::IsTrue: case Kind::IsFalse: case Kind::Exists: case Kind::Glob: case Kind::Boolean:
      return true;
    default: return false;
  }
}

void as_number(Expression& e) {
  if (is_condition(e)) e = cast_node(std::move(e), int_type());
}

BinaryOp* arithmetic(Expression& e) {
  switch (e.kind()) {
    case Kind::Add: return e.get_if<Kind::Add>();
    case Kind::Sub: return e.get_if<Kind::Sub>();
    case Kind::Mul: return e.get_if<Kind::Mul>();
    case Kind::Div: return e.get_if<Kind::Div>();
    case Kind::Mod: return e.get_if<Kind::Mod>();
    default: return nullptr;
  }
}

BinaryOp* comparison(Expression& e) {
  switch (e.kind()) {
    case Kind::Eq: return e.get_if<Kind::Eq>();
    case Kind::Neq: return e.get_if<Kind::Neq>();
    case Kind::Lt: return e.get_if<Kind::Lt>();
    case Kind::Lte: return e.get_if<Kind::Lte>();
    case Kind::Gt: return e.get_if<Kind::Gt>();
    case Kind::Gte: return e.get_if<Kind::Gte>();
    default: return nullptr;
  }
}

// The calls whose value is a number whatever their arguments: lengths, positions, rounding and the
// other numeric functions, date parts and differences.
constexpr Kind kNumberCalls[] = {
    Kind::Length, Kind::ByteLength, Kind::ArrayLength, Kind::JsonArrayLength, Kind::Abs, Kind::Round, Kind::Floor,
    Kind::Ceil, Kind::Sign, Kind::Power, Kind::Sqrt, Kind::Cbrt, Kind::Ln, Kind::Log, Kind::Exp, Kind::Position,
    Kind::StrPosition, Kind::Extract, Kind::DateDiff,
};

// The same calls where they are still calls by name, and those of the dialects that read numbers
// as conditions which have no node of their own.
constexpr std::string_view kNumberCallNames[] = {
    "LENGTH", "CHAR_LENGTH", "CHARACTER_LENGTH", "OCTET_LENGTH", "BIT_LENGTH", "ABS", "ROUND", "TRUNCATE", "TRUNC",
    "FLOOR", "CEIL", "CEILING", "SIGN", "MOD", "POWER", "POW", "SQRT", "LN", "LOG", "LOG2", "LOG10", "EXP",
    "INSTR", "LOCATE", "POSITION", "STRPOS", "FIND_IN_SET", "ASCII", "ORD", "DATEDIFF", "TIMESTAMPDIFF",
};

bool is_number_call(const Expression& e) {
  if (std::find(std::begin(kNumberCalls), std::end(kNumberCalls), e.kind()) != std::end(kNumberCalls)) return true;
  const Function* f = e.get_if<Kind::Function>();
  return f && upper_name_in(f->name, kNumberCallNames);
}

// A node whose value is a number by its form: a number, arithmetic, a numeric call, a cast to a
// number type.
bool shows_plain_number(const Expression& e) {
  const Expression* x = &e;
  x = &without_parens(*x);
  switch (x->kind()) {
    case Kind::Add: case Kind::Sub: case Kind::Mul: case Kind::Div: case Kind::Mod: case Kind::Neg:
    case Kind::Sum: case Kind::Count: case Kind::Avg: case Kind::CountIf:
      return true;
    default: break;
  }
  if (is_number_call(*x)) return true;
  if (number_text(*x)) return true;
  const Cast* c = x->get_if<Kind::Cast>();
  if (!c) return false;
  const DataType& t = c->to;
  return t.is<DataType::TinyInt>() || t.is<DataType::SmallInt>() || t.is<DataType::Int>() ||
         t.is<DataType::BigInt>() || t.is<DataType::Decimal>() || t.is<DataType::Float>() || t.is<DataType::Double>();
}

// Of the values one of which a COALESCE or a CASE gives: a number where one of them is a number and
// none a condition (isNull(x) is CASE WHEN x IS NULL THEN 1 ELSE 0 END, COALESCE(a, 0) a number
// whatever a holds); a condition among them keeps the whole a condition.
bool shows_number_among(const std::vector<const Expression*>& values) {
  bool number = false;
  for (const Expression* v : values) {
    if (is_condition(*v)) return false;
    number = number || shows_plain_number(*v);
  }
  return number;
}

bool shows_number(const Expression& e) {
  if (shows_plain_number(e)) return true;
  std::vector<const Expression*> values;
  if (const VarArgFunc* f = without_parens(e).get_if<Kind::Coalesce>()) {
    for (const Expression& a : f->expressions) values.push_back(&a);
  } else if (const Case* c = without_parens(e).get_if<Kind::Case>()) {
    for (const auto& when : c->whens) values.push_back(&when.second);
    if (c->else_) values.push_back(&*c->else_);
  }
  return shows_number_among(values);
}

// Whether the number a text begins with (after blanks; 0 where there is none) is other than 0.
bool leading_number_holds(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r')) ++i;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  bool dot = false;
  for (; i < t.size(); ++i) {
    if (t[i] == '.' && !dot) {
      dot = true;
      continue;
    }
    if (t[i] < '0' || t[i] > '9') break;
    if (t[i] != '0') return true;
  }
  return false;
}

// A number or a text standing where a condition is read: true where it is not 0 (a text by the
// number it begins with), NULL where it is NULL.
void as_condition(Expression& e) {
  const Expression* x = &e;
  x = &without_parens(*x);
  if (const CompactText* t = string_text(*x)) {
    e = normalise::bool_node(leading_number_holds(t->view()));
    return;
  }
  if (!shows_number(e)) return;
  BinaryOp ne;
  ne.left = paren_if_arithmetic(std::move(e));
  ne.right = int_lit(0);
  e = paren(Expression::make<Kind::Neq>(std::move(ne)));
}

// An aggregate's FILTER (WHERE ...), of whichever record the aggregate is.
template <typename... Records>
bool filter_condition(Expression& node) {
  return ([&] {
    Records* r = node.get_as<Records>();
    if (r && r->filter) as_condition(*r->filter);
    return r != nullptr;
  }() || ...);
}

void join_conditions(std::vector<Join>& joins) {
  for (Join& j : joins)
    if (j.on) as_condition(*j.on);
}

Expression conditions_as_numbers(Expression node) {
  if (UnaryOp* n = node.get_if<Kind::Not>()) {
    as_condition(n->this_);
  } else if (node.is(Kind::And) || node.is(Kind::Or)) {
    BinaryOp& b = node.is(Kind::And) ? node.get<Kind::And>() : node.get<Kind::Or>();
    as_condition(b.left);
    as_condition(b.right);
  } else if (Case* c = node.get_if<Kind::Case>(); c && !c->operand) {
    for (auto& when : c->whens) as_condition(when.first);
  } else if (IfFunc* f = node.get_if<Kind::IfFunc>()) {
    as_condition(f->condition);
  } else if (AggFunc* count = node.get_if<Kind::CountIf>()) {
    as_condition(count->this_);
  } else if (IsTrueFalse* t = node.is(Kind::IsTrue) ? node.get_if<Kind::IsTrue>() : node.get_if<Kind::IsFalse>()) {
    as_condition(t->this_);
  } else if (Filter* f = node.get_if<Kind::Filter>()) {
    as_condition(f->expression);
  } else if (filter_condition<AggFunc, CountFunc, PercentileFunc, AggregateFunction, GroupConcatFunc, StringAggFunc,
                              ListAggFunc, SumIfFunc, ApproxPercentileFunc, JsonArrayAggFunc, JsonObjectAggFunc>(node)) {
  } else if (Select* s = node.get_if<Kind::Select>()) {
    if (s->where_clause) as_condition(s->where_clause->this_);
    if (s->having) as_condition(s->having->this_);
    join_conditions(s->joins);
  } else if (JoinedTable* t = node.get_if<Kind::JoinedTable>()) {
    join_conditions(t->joins);
  } else if (Update* u = node.get_if<Kind::Update>()) {
    if (u->where_clause) as_condition(u->where_clause->this_);
    join_conditions(u->table_joins);
    join_conditions(u->from_joins);
  } else if (Delete* d = node.get_if<Kind::Delete>()) {
    if (d->where_clause) as_condition(d->where_clause->this_);
    join_conditions(d->joins);
  }
  if (BinaryOp* b = comparison(node)) {
    // (a > 3) = 1: the condition compared as the number it is.
    if (shows_number(b->right)) as_number(b->left);
    if (shows_number(b->left)) as_number(b->right);
    return node;
  }
  if (BinaryOp* b = arithmetic(node)) {
    as_number(b->left);
    as_number(b->right);
  } else if (UnaryOp* neg = node.get_if<Kind::Neg>()) {
    as_number(neg->this_);
  } else if (AggFunc* sum = node.get_if<Kind::Sum>()) {
    as_number(sum->this_);
  } else if (AggFunc* avg = node.get_if<Kind::Avg>()) {
    as_number(avg->this_);
  }
  return node;
}

bool is_text_type(const DataType& t) {
  return t.is<DataType::Text>() || t.is<DataType::VarChar>() || t.is<DataType::Char>() || t.is<DataType::String>() ||
         t.is<DataType::TextWithLength>();
}

// The texts a source writes of a true and a false condition.
struct ConditionWords {
  std::string_view yes, no;
};

ConditionWords cast_words(DialectType d) {
  return dialect_semantics(d).conditions_are_numbers ? ConditionWords{"1", "0"} : ConditionWords{"true", "false"};
}

// CONCAT's: the cast's words, or the initials some write there.
ConditionWords concat_words(DialectType d) {
  return dialect_semantics(d).concat_condition_initial ? ConditionWords{"t", "f"} : cast_words(d);
}

bool words_differ(ConditionWords a, ConditionWords b) { return a.yes != b.yes || a.no != b.no; }

// A condition made text as the source writes it; NULL stays NULL.
void condition_as_text(Expression& e, ConditionWords words) {
  if (!is_condition(e)) return;
  Expression c = std::move(e);
  while (c.is(Kind::Paren)) {
    Expression inner = std::move(c.get<Kind::Paren>().this_);
    c = std::move(inner);
  }
  std::vector<std::pair<Expression, Expression>> whens;
  whens.emplace_back(c.clone(), str_lit(words.yes));
  whens.emplace_back(not_node(paren(std::move(c))), str_lit(words.no));
  e = case_node(std::nullopt, std::move(whens), std::nullopt);
}

}  // namespace

// The generic dialect states no reading of its own.
bool condition_texts_differ(DialectType source, DialectType target) {
  return !normalise::sets::kGeneric.has(source) && !normalise::sets::kGeneric.has(target) &&
         (words_differ(cast_words(source), cast_words(target)) ||
          words_differ(concat_words(source), concat_words(target)));
}

Expression condition_text_as_source(Expression node, DialectType source, DialectType target) {
  const bool casts = words_differ(cast_words(source), cast_words(target));
  if (Cast* c = node.get_if<Kind::Cast>(); c && !c->format && is_text_type(c->to)) {
    if (casts) condition_as_text(c->this_, cast_words(source));
  } else if (Function* f = node.get_if<Kind::Function>();
             f && (normalise::iequals(f->name, "CONCAT") || normalise::iequals(f->name, "CONCAT_WS"))) {
    if (words_differ(concat_words(source), concat_words(target)))
      for (Expression& a : f->args) condition_as_text(a, concat_words(source));
  } else if (!casts) {
    return node;
  } else if (DPipe* d = node.get_if<Kind::DPipe>()) {
    // || writes a condition as its cast does.
    condition_as_text(d->this_, cast_words(source));
    condition_as_text(d->expression, cast_words(source));
  } else if (BinaryOp* b = node.get_if<Kind::Concat>()) {
    condition_as_text(b->left, cast_words(source));
    condition_as_text(b->right, cast_words(source));
  }
  return node;
}

bool conditions_as_numbers_differ(DialectType source, DialectType target) {
  return dialect_semantics(source).conditions_are_numbers && !dialect_semantics(target).conditions_are_numbers &&
         !generator_dialect_facts(target).boolean_as_number;
}

Result<Expression> walk_conditions_as_numbers(Expression statement) {
  return rewrite_walk(std::move(statement), conditions_as_numbers);
}

}  // namespace vernatic::transforms
