#include "sql/pipeline/transforms/absent_calls.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/ast/aggregate_scope.hpp"
#include "sql/ast/for_each_child.hpp"
#include "sql/dialect_semantics.hpp"
#include "sql/dialects/generator_config.hpp"
#include "sql/function_vocabulary.hpp"
#include "sql/pipeline/kit/builders.hpp"
#include "sql/pipeline/kit/dialect_sets.hpp"
#include "sql/pipeline/kit/readers.hpp"
#include "sql/pipeline/kit/shared_nodes.hpp"
#include "sql/pipeline/kit/statistics.hpp"
#include "sql/pipeline/kit/tree_search.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/transforms/duckdb.hpp"

namespace vernatic::transforms {

namespace {

using namespace xform;
using normalise::float_special;
using normalise::FloatSpecial;

// A bit operation, whose result a target may read as unsigned.
bool is_bit_operation(Kind k) {
  return k == Kind::BitwiseAnd || k == Kind::BitwiseOr || k == Kind::BitwiseXor || k == Kind::BitwiseNot ||
         k == Kind::BitwiseLeftShift || k == Kind::BitwiseRightShift;
}

// A template operand that keeps its grouping wherever the template puts it.
Expression operand(Expression e) {
  if (e.is(Kind::Column) || e.is(Kind::Literal) || e.is(Kind::Function) || e.is(Kind::Paren) || e.is(Kind::Null))
    return e;
  return paren(std::move(e));
}

// The call's arguments, when the node is the call `name` kept by name.
std::vector<Expression>* args_of_call(Expression& e, std::string_view name) {
  Function* f = e.get_if<Kind::Function>();
  return f && normalise::iequals(f->name, name) ? &f->args : nullptr;
}

// The characters of a UTF-8 text, one text each.
std::vector<std::string_view> characters(std::string_view s) {
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i < s.size();) {
    const auto lead = static_cast<unsigned char>(s[i]);
    std::size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    n = std::min(n, s.size() - i);
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

// SUBSTRING_INDEX of a literal text, for a separator that cannot overlap itself: the fields
// between separators, the first n joined again (the last -n for a negative count).
std::string cut_at_separator(std::string_view text, std::string_view sep, std::int64_t n) {
  std::vector<std::string_view> fields;
  for (std::size_t from = 0;;) {
    const std::size_t at = text.find(sep, from);
    fields.push_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) break;
    from = at + sep.size();
  }
  const auto total = static_cast<std::int64_t>(fields.size());
  const std::int64_t kept = std::min(n < 0 ? -n : n, total);
  const std::int64_t first = n < 0 ? total - kept : 0;
  std::string out;
  for (std::int64_t k = first; k < first + kept; ++k) {
    if (k != first) out += sep;
    out += fields[static_cast<std::size_t>(k)];
  }
  return out;
}

// The ASCII of a literal text: its first code point, or the first byte of its UTF-8 form.
std::int64_t first_code(std::string_view text, bool first_byte) {
  if (text.empty()) return 0;
  const auto lead = static_cast<unsigned char>(text[0]);
  if (first_byte || lead < 0x80) return lead;
  const std::string_view c = characters(text).front();
  std::uint32_t cp = lead & (c.size() == 2 ? 0x1F : c.size() == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < c.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(c[k]) & 0x3F);
  return cp;
}

// Each outermost aggregate of a form under the window its call stood under; whether there was one.
bool window_aggregates(Expression& root, const Over& over) {
  bool any = false;
  std::vector<Expression*> todo{&root};
  while (!todo.empty()) {
    Expression* e = todo.back();
    todo.pop_back();
    if (is_own_scope(*e)) continue;
    if (is_aggregate_node(*e)) {
      WindowFunction w;
      w.this_ = std::move(*e);
      w.over = deep_copy(over);
      *e = Expression::make<Kind::WindowFunction>(std::move(w));
      any = true;
      continue;
    }
    for_each_child(*e, [&todo](Expression& child) { todo.push_back(&child); });
  }
  return any;
}

// ---- the call forms (call_forms.def)

using F = GeneratorDialectFacts;

// A fact of the target a form needs, true or false, or the set of targets it is for (or not for).
struct Need {
  bool F::*fact = nullptr;
  bool value = true;
  normalise::DialectSet targets = normalise::DialectSet::all();
};
[[maybe_unused]] constexpr Need has(bool F::*fact) { return {fact, true}; }
constexpr Need lacks(bool F::*fact) { return {fact, false}; }
constexpr Need within(normalise::DialectSet s) { return {nullptr, true, s}; }
constexpr Need outside(normalise::DialectSet s) { return {nullptr, true, ~s}; }

// The targets whose recursive WITH inside a subquery cannot read the outer query's columns
// (MariaDB: "Unknown table" in the anchor and the step alike).
constexpr normalise::DialectSet kRecursionSeesNoOuterColumns = normalise::DialectSet::of(DialectType::MySQL);
// The targets whose JSON_LENGTH of an array counts its elements, and that have no JSON_ARRAY_LENGTH.
constexpr normalise::DialectSet kJsonLengthCountsArrays = normalise::DialectSet::of(DialectType::MySQL, DialectType::TiDB);

// The targets whose ROUND and TRUNC to a number of places take exact numbers only (no double overload).
constexpr normalise::DialectSet kPlacesOfExactOnly = normalise::DialectSet::of(DialectType::PostgreSQL);
// The targets whose CHR of a number is a byte of their character set, not a code point's character.
constexpr normalise::DialectSet kCharOfCharacterSet = normalise::DialectSet::of(DialectType::MySQL);
// The targets whose own rules write Snowflake's and BigQuery's rounding modes.
constexpr normalise::DialectSet kOwnRoundingModes = normalise::DialectSet::of(DialectType::DuckDB);
// In the targets whose NaN equals itself, a test of one is an equality.
using normalise::sets::kNanEqualsItself;
// The targets whose own rules write the source's integer shifts, in a wider integer than a form's.
constexpr normalise::DialectSet kWideShifts = normalise::DialectSet::of(DialectType::DuckDB);

// A form's argument may be a double the text does not show: in such a target the value its ROUND or
// TRUNC to places, or its LOG of a base, takes is cast to an exact number (a no-op for one already).
bool exact_already(const Expression& x) {
  if (const Cast* c = x.get_if<Kind::Cast>()) return c->to.is<DataType::Decimal>();
  const Literal* lit = x.get_if<Kind::Literal>();
  return lit && lit->get_if<Literal::Number>();
}
Expression exact_operand(Expression x) {
  return exact_already(x) ? std::move(x) : cast_node(std::move(x), DataType(DataType::Decimal{}));
}
Result<Expression> exact_places_of_form(Expression form) {
  return rewrite_walk(std::move(form), [](Expression node) -> Expression {
    if (Function* f = node.get_if<Kind::Function>(); f && f->args.size() == 2 &&
                                                     (normalise::iequals(f->name, "ROUND") || normalise::iequals(f->name, "TRUNC")))
      f->args[0] = exact_operand(std::move(f->args[0]));
    if (LogFunc* l = node.get_if<Kind::Log>(); l && l->base) {
      l->this_ = exact_operand(std::move(l->this_));
      *l->base = exact_operand(std::move(*l->base));
    }
    return node;
  });
}
// The targets whose logarithm to a base is NULL for a base of 1 or less (SQLite's, of 0.5 too).
constexpr normalise::DialectSet kLogBaseAboveOne = normalise::DialectSet::of(DialectType::SQLite);
// The targets whose decimals are doubles (SQLite): no exact number beyond the signed 64-bit range.
constexpr normalise::DialectSet kDecimalsAreDoubles = normalise::DialectSet::of(DialectType::SQLite);

struct CallForm {
  std::string_view name;
  std::string_view other_names;  // blank-separated
  Kind kind;                     // Kind::Function: read as a call by name only
  std::uint8_t fewest;
  std::uint8_t most;
  std::string_view sources;  // blank-separated engine names; empty: any that lists a name
  Need needs;                // the target's fact the form needs; none: any target
  std::string_view form;
};

constexpr CallForm kCallForms[] = {
#define QL_CALL_FORM(name, others, kind, fewest, most, sources, needs, form) \
  {name, others, Kind::kind, fewest, most, sources, needs, form},
#include "sql/pipeline/transforms/call_forms.def"
#undef QL_CALL_FORM
};

// Each blank-separated word of `words` in turn, until `f` answers true.
template <class F>
bool any_word(std::string_view words, F f) {
  while (!words.empty()) {
    const std::size_t end = std::min(words.find(' '), words.size());
    if (end > 0 && f(words.substr(0, end))) return true;
    words.remove_prefix(std::min(end + 1, words.size()));
  }
  return false;
}

// The dialects' names as transpile reads them ("postgres"), which the tables' rows use.
constexpr std::array<std::string_view, kDialectCount> kEngineNames = [] {
  std::array<std::string_view, kDialectCount> all{};
#define QL_DIALECT(engine, name, shown, type, byte, ...) all[byte] = name;
#include "sql/dialect_catalogue.def"
#undef QL_DIALECT
  return all;
}();

std::string_view engine_name(DialectType d) { return kEngineNames[static_cast<std::size_t>(d)]; }

bool any_name(const CallForm& row, auto f) { return f(row.name) || any_word(row.other_names, f); }

bool dialect_has_a_name(DialectType d, const CallForm& row) {
  return any_name(row, [d](std::string_view n) { return function_vocabulary::has(d, n); });
}

bool names_the_call(const CallForm& row, std::string_view name) {
  return any_name(row, [name](std::string_view n) { return normalise::iequals(n, name); });
}

bool is_source_of(const CallForm& row, DialectType source) {
  return row.sources.empty() || any_word(row.sources, [source](std::string_view w) { return w == engine_name(source); });
}

// ---- the calls other dialects read in another sense (call_senses.def)

struct CallSense {
  std::string_view name;
  std::uint8_t fewest;
  std::uint8_t most;
  std::string_view sources;  // blank-separated engine names
  std::string_view alike;    // the targets that read the call alike or write it in their terms
};

constexpr CallSense kCallSenses[] = {
#define QL_CALL_SENSE(name, fewest, most, sources, alike) {name, fewest, most, sources, alike},
#include "sql/pipeline/transforms/call_senses.def"
#undef QL_CALL_SENSE
};

bool names_dialect(std::string_view words, DialectType d) {
  return any_word(words, [d](std::string_view w) { return w == engine_name(d); });
}

// Whether a row of the calls read otherwise covers this call of the source: a form of that name is
// then, among the targets that have the name, only for those reading it otherwise; the others' own
// rules stand.
bool sense_covers(std::string_view name, DialectType source);

// An open list refuses no call.
bool reads_otherwise(const CallSense& row, DialectType target) {
  return !function_vocabulary::is_open(target) && !names_dialect(row.sources, target) && !names_dialect(row.alike, target) &&
         function_vocabulary::has(target, row.name);
}

// Whether the target's call of this name answers otherwise than the source's builtin does.
bool read_otherwise(DialectType source, DialectType target, std::string_view name, std::size_t count) {
  for (const CallSense& row : kCallSenses)
    if (normalise::iequals(row.name, name) && count >= row.fewest && count <= row.most &&
        names_dialect(row.sources, source) && reads_otherwise(row, target))
      return function_vocabulary::has(source, name);
  return false;
}

// Whether some row of the calls read otherwise says the target reads this name in its own sense:
// another dialect's name for the call is then no name to rename it to.
bool target_reads_name_otherwise(DialectType target, std::string_view name, std::size_t count) {
  return std::any_of(std::begin(kCallSenses), std::end(kCallSenses), [&](const CallSense& row) {
    return normalise::iequals(row.name, name) && count >= row.fewest && count <= row.most && reads_otherwise(row, target);
  });
}

bool sense_covers(std::string_view name, DialectType source) {
  return std::any_of(std::begin(kCallSenses), std::end(kCallSenses), [&](const CallSense& row) {
    return normalise::iequals(row.name, name) && names_dialect(row.sources, source);
  });
}

// The arguments of a node a reader made of one of the rows' calls, when they are plain.
std::optional<std::vector<Expression*>> typed_arguments(Expression& e) {
  if (UnaryFunc* u = e.get_as<UnaryFunc>()) return std::vector<Expression*>{&u->this_};
  if (BinaryFunc* b = e.get_as<BinaryFunc>()) return std::vector<Expression*>{&b->this_, &b->expression};
  if (AggFunc* a = e.get_as<AggFunc>(); a && !a->distinct && !a->filter && a->order_by.empty())
    return std::vector<Expression*>{&a->this_};
  return std::nullopt;
}

// An aggregate call by name with nothing but its arguments.
const AggregateFunction* plain_aggregate(const Expression& e) {
  const AggregateFunction* a = e.get_if<Kind::AggregateFunction>();
  return a && !a->distinct && !a->filter && a->order_by.empty() && !a->limit && !a->ignore_nulls ? a : nullptr;
}

// ---- the calls with no value outside a domain (math_domains.def)

enum class Domain : std::uint8_t { Any, Positive, NonNegative, Unit, PositiveNotOne, AboveOne };
// What a dialect that answers NaN outside the domain answers at the value's edge (0).
enum class Edge : std::uint8_t { NaN, MinusInfinity };

struct MathDomain {
  std::string_view name;
  Kind kind;  // Kind::Function: a call by name
  std::uint8_t count;
  std::string_view null_outside;  // the dialects whose call answers NULL outside the domain
  Domain value;
  Domain base;
  std::string_view nan_outside;  // the dialects whose call answers NaN there, or `edge` at 0
  Edge edge;
};

constexpr MathDomain kMathDomains[] = {
#define QL_MATH_DOMAIN(name, kind, count, null_outside, value, base, nan_outside, edge) \
  {name, Kind::kind, count, null_outside, Domain::value, Domain::base, nan_outside, Edge::edge},
#include "sql/pipeline/transforms/math_domains.def"
#undef QL_MATH_DOMAIN
};

// The condition that a value lies in the domain, over the placeholder `x`.
std::string in_domain(Domain d, std::string_view x) {
  const std::string v(x);
  switch (d) {
    case Domain::Any: return {};
    case Domain::Positive: return v + " > 0";
    case Domain::NonNegative: return v + " >= 0";
    case Domain::Unit: return v + " >= -1 AND " + v + " <= 1";
    case Domain::PositiveNotOne: return v + " > 0 AND " + v + " <> 1";
    case Domain::AboveOne: return v + " > 1";
  }
  return {};
}

// Whether a number the text shows lies in the domain; nothing for a value it does not show.
std::optional<bool> shown_in_domain(Domain d, const Expression& e) {
  const Expression* at = &e;
  bool negated = false;
  while (true) {
    if (const Paren* p = at->get_if<Kind::Paren>()) at = &p->this_;
    else if (const UnaryOp* neg = at->get_if<Kind::Neg>()) { at = &neg->this_; negated = !negated; }
    else break;
  }
  const CompactText* text = normalise::number_text(*at);
  if (!text) return std::nullopt;
  const std::string digits{std::string_view(*text)};
  char* end = nullptr;
  const double n = std::strtod(digits.c_str(), &end);
  if (end == digits.c_str() || *end != '\0') return std::nullopt;
  const double v = negated ? -n : n;
  switch (d) {
    case Domain::Any: return true;
    case Domain::Positive: return v > 0;
    case Domain::NonNegative: return v >= 0;
    case Domain::Unit: return v >= -1 && v <= 1;
    case Domain::PositiveNotOne: return v > 0 && v != 1;
    case Domain::AboveOne: return v > 1;
  }
  return std::nullopt;
}

// The arguments of a node of the row's kind, or of a call of its name, value first.
std::optional<std::vector<const Expression*>> domain_arguments(const MathDomain& row, const Expression& e) {
  std::vector<const Expression*> out;
  if (row.kind == Kind::Function) {
    const Function* f = e.get_if<Kind::Function>();
    if (!f || f->quoted || !normalise::iequals(f->name, row.name)) return std::nullopt;
    for (const Expression& a : f->args) out.push_back(&a);
  } else if (!e.is(row.kind)) {
    return std::nullopt;
  } else if (const LogFunc* l = e.get_if<Kind::Log>()) {
    out.push_back(&l->this_);
    if (l->base) out.push_back(&*l->base);
  } else if (const UnaryFunc* u = e.get_as<UnaryFunc>()) {
    out.push_back(&u->this_);
  }
  if (out.size() != row.count) return std::nullopt;
  return out;
}

// ---- aggregate combinators: a base aggregate's name with suffixes (sumIfOrNull, avgDistinct)

// The dialects whose aggregate names take combinator suffixes.
constexpr normalise::DialectSet kCombinatorSources = normalise::DialectSet::of(DialectType::ClickHouse);

// What an aggregate answers over no rows: NULL, 0, nan, or its type's default (0, '', ...).
enum class NoRows : std::uint8_t { Null, Zero, Nan, TypeDefault };

// A base aggregate of the combinators and the standard aggregate it is. With no row to aggregate
// the source answers `plain`, its -OrDefault form `or_default`, and the standard form `standard`.
struct CombinedBase {
  std::string_view name;
  std::string_view form;  // the standard aggregate's name
  bool distinct;          // the form counts distinct values
  bool everywhere;        // every target has the form; else one whose list has it as an aggregate
  NoRows plain;
  NoRows or_default;
  NoRows standard;
};

constexpr CombinedBase kCombinedBases[] = {
    {"sum", "SUM", false, true, NoRows::Zero, NoRows::Zero, NoRows::Null},
    {"count", "COUNT", false, true, NoRows::Zero, NoRows::Zero, NoRows::Zero},
    // An approximate count of distinct values may be exact.
    {"uniq", "COUNT", true, true, NoRows::Zero, NoRows::Zero, NoRows::Zero},
    {"uniqExact", "COUNT", true, true, NoRows::Zero, NoRows::Zero, NoRows::Zero},
    {"avg", "AVG", false, true, NoRows::Nan, NoRows::Zero, NoRows::Null},
    {"min", "MIN", false, true, NoRows::TypeDefault, NoRows::TypeDefault, NoRows::Null},
    {"max", "MAX", false, true, NoRows::TypeDefault, NoRows::TypeDefault, NoRows::Null},
    {"any", "ANY_VALUE", false, false, NoRows::TypeDefault, NoRows::TypeDefault, NoRows::Null},
    {"argMin", "ARG_MIN", false, false, NoRows::TypeDefault, NoRows::TypeDefault, NoRows::Null},
    {"argMax", "ARG_MAX", false, false, NoRows::TypeDefault, NoRows::TypeDefault, NoRows::Null},
    {"median", "MEDIAN", false, false, NoRows::Nan, NoRows::Zero, NoRows::Null},
};

// The suffixes: the ones a standard aggregate can say, then those it cannot (state, arrays, maps).
enum class Combinator : std::uint8_t { If, Distinct, OrNull, OrDefault, Other };
struct CombinatorName {
  std::string_view suffix;
  Combinator is;
};
constexpr CombinatorName kCombinators[] = {
    {"If", Combinator::If},           {"Distinct", Combinator::Distinct}, {"OrNull", Combinator::OrNull},
    {"OrDefault", Combinator::OrDefault}, {"Array", Combinator::Other},   {"ForEach", Combinator::Other},
    {"MergeState", Combinator::Other}, {"Merge", Combinator::Other},      {"SimpleState", Combinator::Other},
    {"State", Combinator::Other},     {"Resample", Combinator::Other},    {"Map", Combinator::Other},
    {"ArgMin", Combinator::Other},    {"ArgMax", Combinator::Other},      {"Null", Combinator::Other},
};

// A name read as a base aggregate of the source and its suffixes, each at most once.
struct Combined {
  std::string_view base;
  unsigned seen = 0;  // bit per Combinator
  bool has(Combinator c) const { return (seen >> static_cast<unsigned>(c)) & 1u; }
};

std::optional<Combined> read_combined(DialectType source, std::string_view name) {
  // The shortest base whose suffixes read: avgIfOrNull is avg's, though the list has avgIf; anyLastIf is
  // anyLast's, as Last is no suffix.
  for (std::size_t cut = 1; cut < name.size(); ++cut) {
    const function_vocabulary::Entry* e = function_vocabulary::find(source, name.substr(0, cut));
    if (!e || !e->is(function_vocabulary::Aggregate)) continue;
    Combined out{name.substr(0, cut)};
    std::string_view rest = name.substr(cut);
    while (!rest.empty()) {
      const auto it = std::find_if(std::begin(kCombinators), std::end(kCombinators), [&rest](const CombinatorName& c) {
        return rest.size() >= c.suffix.size() && normalise::iequals(rest.substr(0, c.suffix.size()), c.suffix);
      });
      const unsigned bit = it == std::end(kCombinators) ? 0 : 1u << static_cast<unsigned>(it->is);
      if (!bit || (it->is != Combinator::Other && (out.seen & bit))) break;
      out.seen |= bit;
      rest.remove_prefix(it->suffix.size());
    }
    if (rest.empty()) return out;
  }
  return std::nullopt;
}

// A form of remainders and arithmetic alone, no call in it (PMOD's): the remainder rules, which
// spell a remainder for each target, run after it.
bool remainder_form(std::string_view form) {
  if (form.find('%') == std::string_view::npos) return false;
  for (std::size_t i = 1; i < form.size(); ++i)
    if (form[i] == '(' && (std::isalnum(static_cast<unsigned char>(form[i - 1])) || form[i - 1] == '_')) return false;
  return true;
}

class AbsentCalls {
 public:
  AbsentCalls(DialectType source, DialectType target)
      : source_facts_(generator_dialect_facts(source)),
        facts_(generator_dialect_facts(target)),
        source_(source),
        target_(target) {}

  Result<Expression> operator()(Expression node) {
    Result<std::optional<DomainGuard>> guarded = domain_guard(node);
    if (!guarded) return unexpected(std::move(guarded.error()));
    std::optional<DomainGuard> guard = std::move(*guarded);
    Result<Expression> out = rewritten(std::move(node));
    if (!out || !guard) return out;
    // A value the text shows outside the domain: what the source gives there.
    if (!guard->inside) return std::move(*guard->shown);
    // A value of a branch needs no brackets of its own.
    Expression value = std::move(*out);
    if (Paren* p = value.get_if<Kind::Paren>()) {
      Expression inner = std::move(p->this_);
      value = std::move(inner);
    }
    std::vector<std::pair<Expression, Expression>> whens;
    whens.emplace_back(std::move(*guard->inside), std::move(value));
    for (auto& beyond : guard->beyond) whens.push_back(std::move(beyond));
    return case_node(std::nullopt, std::move(whens), std::nullopt);
  }

 public:
  bool has_form(Expression& node) const { return form_for(node, false) != nullptr; }
  // The call as its form where that is a remainder form; else as it stands.
  Result<Expression> as_remainder_form(Expression node) const {
    const CallForm* row = form_for(node, false);
    if (!row || !remainder_form(row->form)) return node;
    return call_form(*row, std::move(node), false);
  }

  // A comparison of a value the source may give as NaN, from a source whose NaN compares false with
  // everything (true by <>) into a target whose NaN equals itself and is above every number: the
  // comparison where neither side is NaN, else the source's answer (NULL where a side is NULL).
  Result<Expression> unordered_nan_comparison(Expression node) const {
    if (node.is(Kind::Case) || node.is(Kind::NullIf) || node.is(Kind::Nullif) || node.is(Kind::In) ||
        node.is(Kind::Function))
      return unwritten_nan_comparison(std::move(node));
    static constexpr std::pair<Kind, bool> kComparisons[] = {{Kind::Eq, false}, {Kind::Neq, true}, {Kind::Lt, false},
                                                             {Kind::Lte, false}, {Kind::Gt, false}, {Kind::Gte, false}};
    const auto* op = std::find_if(std::begin(kComparisons), std::end(kComparisons),
                                  [&node](const std::pair<Kind, bool>& c) { return node.is(c.first); });
    if (op == std::end(kComparisons)) return node;
    const BinaryOp& b = *node.get_as<BinaryOp>();
    const Expression* sides[] = {&b.left, &b.right};
    const bool nan[] = {may_be_nan(b.left, 0), may_be_nan(b.right, 0)};
    if (!nan[0] && !nan[1]) return node;
    const std::optional<Expression> nan_value = float_special(FloatSpecial::NaN, target_);
    if (!nan_value) return node;
    // The guard writes each side twice; one that cannot be is refused, as the target's answer differs.
    for (std::size_t i = 0; i < 2; ++i)
      if (const auto why = unrepeatable(*sides[i]); why && nan[i])
        return unexpected(Error::unsupported("a comparison of a value that may be NaN (" + std::string(*why) + ")",
                                             dialect_name(target_)));
    if (unrepeatable(b.left) || unrepeatable(b.right)) return node;
    static constexpr std::string_view kNames[] = {"_ql_1", "_ql_2"};
    std::vector<TemplateSlot> slots{{"_ql_0", &node}, {"_ql_nan", &*nan_value}};
    std::string ordered;
    std::string known;
    for (std::size_t i = 0; i < 2; ++i) {
      slots.push_back({kNames[i], sides[i]});
      const std::string name(kNames[i]);
      if (nan[i]) ordered += (ordered.empty() ? "" : " AND ") + name + " <> _ql_nan";
      if (!normalise::number_text(*sides[i])) known += (known.empty() ? "" : " AND ") + name + " IS NOT NULL";
    }
    const std::string_view answer = op->second ? "TRUE" : "FALSE";
    std::string form = "SELECT CASE WHEN " + ordered + " THEN _ql_0 ";
    form += known.empty() ? "ELSE " + std::string(answer) : "WHEN " + known + " THEN " + std::string(answer);
    auto filled = fill_template(form + " END", slots, false);
    if (!filled) return node;
    return std::move(*filled);
  }

  // The comparisons the text writes otherwise, of values that may both be NaN (the target's NaN
  // equals only itself): a simple CASE's operand with each WHEN value (each an equality, guarded as
  // one), NULLIF's two values (NULL where they are equal), and IN of a subquery's rows or of a list
  // (false for NaN, true under NOT, as no value equals it, a NaN of the list neither).
  Result<Expression> unwritten_nan_comparison(Expression node) const {
    const std::optional<Expression> nan_value = float_special(FloatSpecial::NaN, target_);
    if (!nan_value) return node;
    const auto refused = [this](std::string_view why) {
      return unexpected(Error::unsupported("a comparison of a value that may be NaN (" + std::string(why) + ")",
                                           dialect_name(target_)));
    };
    if (Case* c = node.get_if<Kind::Case>(); c && c->operand) {
      const bool nan = may_be_nan(*c->operand, 0) &&
                       std::any_of(c->whens.begin(), c->whens.end(),
                                   [this](const auto& w) { return may_be_nan(w.first, 0); });
      if (!nan) return node;
      if (const auto why = unrepeatable(*c->operand)) return refused(*why);
      for (auto& when : c->whens) {
        const bool guard = may_be_nan(when.first, 0);
        Expression equal = vernatic::binary<Kind::Eq>(paren(c->operand->clone()), paren(std::move(when.first)));
        Result<Expression> guarded = guard ? unordered_nan_comparison(std::move(equal)) : Result<Expression>(std::move(equal));
        if (!guarded) return guarded;
        when.first = std::move(*guarded);
      }
      c->operand.reset();
      return node;
    }
    Expression* values[2] = {nullptr, nullptr};
    if (BinaryFunc* f = node.get_if<Kind::NullIf>()) values[0] = &f->this_, values[1] = &f->expression;
    else if (Nullif* n = node.get_if<Kind::Nullif>()) values[0] = &n->this_, values[1] = &n->expression;
    else if (Function* g = node.get_if<Kind::Function>(); g && g->args.size() == 2 && normalise::iequals(g->name, "NULLIF"))
      values[0] = &g->args[0], values[1] = &g->args[1];
    if (values[0]) {
      if (!may_be_nan(*values[0], 0) || !may_be_nan(*values[1], 0)) return node;
      if (const auto why = unrepeatable(*values[0])) return refused(*why);
      Result<Expression> equal =
          unordered_nan_comparison(vernatic::binary<Kind::Eq>(paren(values[0]->clone()), paren(values[1]->clone())));
      if (!equal) return equal;
      return case_node(std::nullopt, when_of(std::move(*equal), null_node()), std::move(*values[0]));
    }
    In* in = node.get_if<Kind::In>();
    if (!in || !may_be_nan(in->this_, 0)) return node;
    if (const auto why = unrepeatable(in->this_)) return refused(*why);
    std::vector<TemplateSlot> slots{{"_ql_0", &node}, {"_ql_1", &in->this_}, {"_ql_nan", &*nan_value}};
    const std::string answer = in->not_ ? "TRUE" : "FALSE";
    auto filled = fill_template(
        "SELECT CASE WHEN _ql_1 <> _ql_nan THEN _ql_0 WHEN _ql_1 IS NOT NULL THEN " + answer + " END", slots, false);
    if (!filled) return node;
    return std::move(*filled);
  }

  // A descending sort key that may be NaN, from a source that sorts NaN after every number either
  // way into a target that sorts it as the greatest: led by whether it is NaN, which puts NaN after
  // the numbers and before NULL (after it where NULLs come first). A bare name or position of an
  // output column is read as its expression; a window's keys are led the same way. A DISTINCT
  // query may sort only by its items, so there such a key is refused.
  Result<Expression> unordered_nan_order(Expression node) const {
    if (!dialect_semantics(source_).nan_sorts_last_descending || dialect_semantics(target_).nan_sorts_last_descending)
      return node;
    const std::optional<Expression> nan_value = float_special(FloatSpecial::NaN, target_);
    if (!nan_value) return node;
    std::vector<Ordered>* window = nullptr;
    if (WindowSpec* w = node.get_if<Kind::Window>()) window = &w->order_by;
    else if (WindowFunction* f = node.get_if<Kind::WindowFunction>()) window = &f->over.order_by;
    if (window) {
      auto led = nan_led(std::move(*window), nullptr, *nan_value);
      if (!led) return unexpected(std::move(led.error()));
      *window = std::move(*led);
      return node;
    }
    Select* s = node.get_if<Kind::Select>();
    if (!s || !s->order_by) return node;
    if (s->distinct) {
      for (const Ordered& o : s->order_by->expressions)
        if (o.desc && may_be_nan(output_key(o.this_, &s->expressions), 0))
          return unexpected(Error::unsupported("a descending DISTINCT sort of a value that may be NaN",
                                               dialect_name(target_)));
      return node;
    }
    auto led = nan_led(std::move(s->order_by->expressions), &s->expressions, *nan_value);
    if (!led) return unexpected(std::move(led.error()));
    s->order_by->expressions = std::move(*led);
    return node;
  }

 private:
  // The expression an ORDER BY key stands for: an output column's, where it names one or counts one.
  static const Expression& output_key(const Expression& key, const std::vector<Expression>* items) {
    if (!items) return key;
    if (const Column* c = key.get_if<Kind::Column>(); c && !c->table())
      for (const Expression& item : *items)
        if (const Alias* a = item.get_if<Kind::Alias>(); a && normalise::iequals(a->alias.name, c->name.name))
          return a->this_;
    if (const CompactText* n = normalise::number_text(key)) {
      const std::string digits{std::string_view(*n)};
      char* end = nullptr;
      const unsigned long at = std::strtoul(digits.c_str(), &end, 10);
      if (end != digits.c_str() && *end == '\0' && at >= 1 && at <= items->size()) {
        const Expression& item = (*items)[at - 1];
        if (const Alias* a = item.get_if<Kind::Alias>()) return a->this_;
        return item;
      }
    }
    return key;
  }

  Result<std::vector<Ordered>> nan_led(std::vector<Ordered> keys, const std::vector<Expression>* items,
                                       const Expression& nan_value) const {
    std::vector<Ordered> out;
    for (Ordered& o : keys) {
      const Expression& key = output_key(o.this_, items);
      if (!o.desc || !may_be_nan(key, 0)) {
        out.push_back(std::move(o));
        continue;
      }
      if (const auto why = unrepeatable(key))
        return unexpected(Error::unsupported("a descending sort of a value that may be NaN (" + std::string(*why) + ")",
                                             dialect_name(target_)));
      Ordered lead;
      lead.this_ = vernatic::binary<Kind::Eq>(key.clone(), nan_value.clone());
      lead.desc = o.nulls_first.value_or(false);
      lead.nulls_first = lead.desc;
      out.push_back(std::move(lead));
      out.push_back(std::move(o));
    }
    return out;
  }

 public:
  // The output names of the derived tables and CTEs of the statement whose values may be NaN: a
  // reference to one reads such a value. Repeated for tables built on such tables.
  void gather_nan_columns(const Expression& statement) {
    for (int round = 0; round < 4; ++round) {
      const std::size_t before = nan_columns_.size();
      xform::any_node_where(statement, [this](const Expression& e) {
        const Expression* body = nullptr;
        if (const Subquery* q = e.get_if<Kind::Subquery>()) body = &q->this_;
        if (body) gather_outputs(*body);
        if (const Select* s = e.get_if<Kind::Select>(); s && s->with)
          for (const Cte& c : s->with->ctes) gather_outputs(c.this_);
        return false;
      });
      if (nan_columns_.size() == before) return;
    }
  }

 private:
  void gather_outputs(const Expression& body) {
    std::vector<const Select*> branches;
    const Expression* at = &body;
    std::vector<const Expression*> todo{at};
    while (!todo.empty() && branches.size() < 4096) {
      const Expression* e = todo.back();
      todo.pop_back();
      if (const Paren* p = e->get_if<Kind::Paren>()) todo.push_back(&p->this_);
      else if (const Select* sel = e->get_if<Kind::Select>()) branches.push_back(sel);
      else if (e->is(Kind::Union) || e->is(Kind::Intersect) || e->is(Kind::Except)) {
        const Union& u = *e->get_as<Union>();
        todo.push_back(&u.right);
        todo.push_back(&u.left);
      }
    }
    if (branches.empty()) return;
    const std::vector<Expression>& names = branches.front()->expressions;
    for (const Select* branch : branches)
      for (std::size_t i = 0; i < branch->expressions.size() && i < names.size(); ++i) {
        const Expression& item = branch->expressions[i];
        const Alias* a = item.get_if<Kind::Alias>();
        if (!may_be_nan(a ? a->this_ : item, 0)) continue;
        if (const Alias* named = names[i].get_if<Kind::Alias>()) nan_columns_.push_back(upper(named->alias.name));
        else if (const Column* c = names[i].get_if<Kind::Column>()) nan_columns_.push_back(upper(c->name.name));
      }
  }

  // The float specials' texts, as a cast or a float conversion of one writes them.
  static bool special_text(const Expression& e, bool infinity) {
    const CompactText* t = normalise::string_text(e);
    if (!t) return false;
    std::string_view v(*t);
    if (!v.empty() && (v.front() == '-' || v.front() == '+')) v.remove_prefix(1);
    return infinity ? normalise::iequals(v, "inf") || normalise::iequals(v, "infinity") : normalise::iequals(v, "nan");
  }
  static const Expression* converted(const Expression& e) {
    if (const Cast* c = e.get_if<Kind::Cast>()) return &c->this_;
    if (const Function* f = e.get_if<Kind::Function>(); f && f->args.size() == 1 && !f->quoted &&
                                                         std::string_view(f->name).size() > 7 &&
                                                         normalise::iequals(std::string_view(f->name).substr(0, 7), "toFloat"))
      return &f->args[0];
    return nullptr;
  }
  static bool infinite_special(const Expression& e, int depth) {
    if (depth > 16) return false;
    if (const Paren* p = e.get_if<Kind::Paren>()) return infinite_special(p->this_, depth + 1);
    if (const UnaryOp* neg = e.get_if<Kind::Neg>()) return infinite_special(neg->this_, depth + 1);
    const Expression* text = converted(e);
    return text && special_text(*text, true);
  }

 private:
  // Whether the source may give the value as NaN: a math call it answers NaN outside the domain
  // (unless the text shows the argument inside), its NAN(), and arithmetic or a choice of one.
  bool may_be_nan(const Expression& e, int depth) const {
    if (depth > 16) return false;
    for (const MathDomain& row : kMathDomains) {
      if (!names_dialect(row.nan_outside, source_)) continue;
      const auto args = domain_arguments(row, e);
      if (!args) continue;
      if (row.kind == Kind::Function && !function_vocabulary::has(source_, row.name)) continue;
      return !shown_in_domain(row.value, *args->front()).value_or(false);
    }
    // A number's own calls, which give NaN of a NaN.
    for (Kind k : {Kind::Abs, Kind::Sqrt, Kind::Cbrt, Kind::Exp, Kind::Ln, Kind::Sign})
      if (const UnaryFunc* u = e.is(k) ? e.get_as<UnaryFunc>() : nullptr) return may_be_nan(u->this_, depth + 1);
    if (const RoundFunc* r = e.get_if<Kind::Round>()) return may_be_nan(r->this_, depth + 1);
    if (const FloorFunc* r = e.get_if<Kind::Floor>()) return may_be_nan(r->this_, depth + 1);
    if (const CeilFunc* r = e.get_if<Kind::Ceil>()) return may_be_nan(r->this_, depth + 1);
    for (Kind k : {Kind::Sum, Kind::Avg, Kind::Min, Kind::Max})
      if (const AggFunc* a = e.is(k) ? e.get_as<AggFunc>() : nullptr) return may_be_nan(a->this_, depth + 1);
    for (Kind k : {Kind::NullIf, Kind::IfNull})
      if (const BinaryFunc* f = e.is(k) ? e.get_as<BinaryFunc>() : nullptr)
        return may_be_nan(f->this_, depth + 1) || may_be_nan(f->expression, depth + 1);
    for (Kind k : {Kind::Greatest, Kind::Least})
      if (const VarArgFunc* v = e.is(k) ? e.get_as<VarArgFunc>() : nullptr)
        return std::any_of(v->expressions.begin(), v->expressions.end(),
                           [this, depth](const Expression& x) { return may_be_nan(x, depth + 1); });
    if (const Column* c = e.get_if<Kind::Column>())
      return std::find(nan_columns_.begin(), nan_columns_.end(), upper(c->name.name)) != nan_columns_.end();
    if (const Expression* text = converted(e); text && special_text(*text, false)) return true;
    if (const Function* f = e.get_if<Kind::Function>()) {
      if (f->quoted) return false;
      if (f->args.empty()) return normalise::iequals(f->name, "NAN") && function_vocabulary::has(source_, "NAN");
      // A number's own calls, which give NaN of a NaN.
      static constexpr std::string_view kThrough[] = {"ABS", "ROUND", "FLOOR", "CEIL", "CEILING", "TRUNC", "TRUNCATE",
                                                      "SQRT", "EXP", "POWER", "POW", "GREATEST", "LEAST", "SUM",
                                                      "AVG", "MAX", "MIN", "IFNULL", "NULLIF"};
      if (std::none_of(std::begin(kThrough), std::end(kThrough),
                       [f](std::string_view n) { return normalise::iequals(f->name, n); }))
        return false;
      return std::any_of(f->args.begin(), f->args.end(),
                         [this, depth](const Expression& x) { return may_be_nan(x, depth + 1); });
    }
    if (const Paren* p = e.get_if<Kind::Paren>()) return may_be_nan(p->this_, depth + 1);
    if (const UnaryOp* neg = e.get_if<Kind::Neg>()) return may_be_nan(neg->this_, depth + 1);
    if (e.is(Kind::Add) || e.is(Kind::Sub) || e.is(Kind::Mul) || e.is(Kind::Div) || e.is(Kind::Mod)) {
      const BinaryOp& b = *e.get_as<BinaryOp>();
      // A source whose 0 / 0 is NaN: a quotient by a divisor the text does not show to be other than zero.
      if (e.is(Kind::Div) && dialect_semantics(source_).division_by_zero == DivisionByZero::Infinite) {
        // A divisor an earlier rule guarded as NULLIF(n, 0) is still n.
        const Expression* divisor = &b.right;
        if (const Function* f = divisor->get_if<Kind::Function>();
            f && f->args.size() == 2 && normalise::iequals(f->name, "NULLIF") && normalise::number_text(f->args[1]))
          divisor = &f->args[0];
        const CompactText* n = normalise::number_text(*divisor);
        if (!n || std::string_view(*n).find_first_of("123456789") == std::string_view::npos) return true;
      }
      // An infinity in arithmetic: inf - inf, inf * 0 and inf / inf are NaN.
      if (infinite_special(b.left, 0) || infinite_special(b.right, 0)) return true;
      return may_be_nan(b.left, depth + 1) || may_be_nan(b.right, depth + 1);
    }
    // The target's NaN as an earlier rule wrote it.
    if (const Cast* c = e.get_if<Kind::Cast>()) {
      const CompactText* t = normalise::string_text(c->this_);
      return t && normalise::iequals(std::string_view(*t), "NaN");
    }
    if (const Case* c = e.get_if<Kind::Case>()) {
      for (const auto& when : c->whens)
        if (may_be_nan(when.second, depth + 1)) return true;
      return c->else_ && may_be_nan(*c->else_, depth + 1);
    }
    if (const VarArgFunc* v = e.get_if<Kind::Coalesce>())
      return std::any_of(v->expressions.begin(), v->expressions.end(),
                         [this, depth](const Expression& x) { return may_be_nan(x, depth + 1); });
    return false;
  }

  // A math call written only inside its domain: the condition that its arguments lie there, then
  // what the source answers outside it past that condition (none: NULL). Where the text shows an
  // argument outside, no condition but the value the source gives.
  struct DomainGuard {
    std::optional<Expression> inside;
    std::vector<std::pair<Expression, Expression>> beyond;
    std::optional<Expression> shown;
  };

  // Where the source's call answers NULL outside its domain and the target's does not, or NaN (minus
  // infinity at 0) and the target's does not: the guard that writes the source's values. Nothing where
  // no guard is needed, or an argument cannot be computed twice (the call is then written as it
  // stands); refused where the text shows a NaN or an infinity the target's doubles cannot hold.
  Result<std::optional<DomainGuard>> domain_guard(const Expression& node) const {
    // An open list says nothing of what its calls answer.
    if (function_vocabulary::is_open(target_)) return std::optional<DomainGuard>();
    for (const MathDomain& row : kMathDomains) {
      const bool nulls = names_dialect(row.null_outside, source_) && !names_dialect(row.null_outside, target_);
      const bool nans = names_dialect(row.nan_outside, source_) && !names_dialect(row.nan_outside, target_);
      if (!nulls && !nans) continue;
      const auto args = domain_arguments(row, node);
      if (!args) continue;
      if (row.kind == Kind::Function && !function_vocabulary::has(source_, row.name)) break;
      std::string condition;
      std::vector<TemplateSlot> slots;
      const Domain domains[] = {row.value, row.base};
      static constexpr std::string_view kNames[] = {"_ql_1", "_ql_2"};
      for (std::size_t i = 0; i < args->size(); ++i) {
        const Domain d = domains[i];
        if (d == Domain::Any) continue;
        if (const std::optional<bool> shown = shown_in_domain(d, *(*args)[i])) {
          if (*shown) continue;
          DomainGuard out;
          if (nulls) {
            out.shown = cast_node(null_node(), DataType(DataType::Double{}));
          } else {
            const FloatSpecial value = row.edge == Edge::MinusInfinity && shown_in_domain(Domain::NonNegative, *(*args)[i]).value_or(false)
                                           ? FloatSpecial::NegativeInfinity
                                           : FloatSpecial::NaN;
            out.shown = float_special(value, target_);
            if (!out.shown)
              return unexpected(Error::unsupported(
                  std::string(row.name) + (value == FloatSpecial::NaN ? " giving NaN" : " giving an infinity"),
                  dialect_name(target_)));
          }
          return std::optional<DomainGuard>(std::move(out));
        }
        if (unrepeatable(*(*args)[i])) return std::optional<DomainGuard>();
        condition += (condition.empty() ? "" : " AND ") + in_domain(d, kNames[i]);
        slots.push_back({kNames[i], (*args)[i]});
      }
      if (condition.empty()) break;
      DomainGuard out;
      auto filled = fill_template("SELECT " + condition, slots, false);
      if (!filled) break;
      out.inside = std::move(*filled);
      if (nans) {
        // Past the domain the value is the edge's at 0, NaN elsewhere; a NULL argument stays NULL.
        // A value the target's doubles cannot hold is left to the target's call, which gives NULL.
        const std::string_view x = kNames[0];
        std::pair<std::string, FloatSpecial> branches[] = {
            {std::string(x) + " = 0", FloatSpecial::NegativeInfinity}, {std::string(x) + " IS NOT NULL", FloatSpecial::NaN}};
        for (auto& [when, value] : branches) {
          if (value == FloatSpecial::NegativeInfinity && row.edge != Edge::MinusInfinity) continue;
          std::optional<Expression> then = float_special(value, target_);
          if (!then) continue;
          auto test = fill_template("SELECT " + when, std::span<const TemplateSlot>(slots.data(), 1), false);
          if (!test) break;
          out.beyond.emplace_back(std::move(*test), std::move(*then));
        }
        // A target that holds none of the values: its call as it stands (NULL there, or its failure).
        if (out.beyond.empty()) return std::optional<DomainGuard>();
      }
      return std::optional<DomainGuard>(std::move(out));
    }
    return std::optional<DomainGuard>();
  }

  Result<Expression> rewritten(Expression node) {
    // A call under a window whose form is no call (SQLite's TOTAL as a COALESCE of a SUM): the window
    // goes onto the form's own aggregates, each computed over the frame as the call was.
    if (WindowFunction* w = node.get_if<Kind::WindowFunction>(); w && !w->keep && w->this_.is(Kind::Paren)) {
      Expression inner = std::move(w->this_.get<Kind::Paren>().this_);
      if (window_aggregates(inner, w->over)) return paren(std::move(inner));
      w->this_ = paren(std::move(inner));
      return node;
    }
    // A logarithm to a base between 0 and 1 where the target's is NULL there: the quotient of the
    // natural ones, NULL where either is.
    if (LogFunc* l = node.get_if<Kind::Log>(); l && l->base && kLogBaseAboveOne.has(target_) && !kLogBaseAboveOne.has(source_))
      return paren(vernatic::binary<Kind::Div>(unary_func<Kind::Ln>(std::move(l->this_)), unary_func<Kind::Ln>(std::move(*l->base))));
    // A call the target reads in another sense takes a form where a row has one, as if the
    // target lacked the name.
    if (const Function* f = node.get_if<Kind::Function>();
        f && !f->quoted && read_otherwise(source_, target_, f->name, f->args.size())) {
      if (const CallForm* row = form_for(node, true)) return call_form(*row, std::move(node), true);
      return refused(f->name);
    }
    if (const CallForm* row = form_for(node, false)) return call_form(*row, std::move(node), false);
    if (kCombinatorSources.has(source_) && !function_vocabulary::is_open(target_)) {
      if (auto out = combined_aggregate(node)) return std::move(*out);
    }
    if (!facts_.cbrt_call) {
      if (node.is(Kind::Cbrt)) return cbrt(std::move(node.get<Kind::Cbrt>().this_));
      if (auto* a = args_of_call(node, "CBRT"); a && a->size() == 1) return cbrt(std::move(a->front()));
    }
    // CHOOSE(i, a, b, ...) is ELT by another name: the i-th value, NULL before the first or past the last.
    if (auto* a = args_of_call(node, "CHOOSE");
        a && a->size() >= 2 && function_vocabulary::has(source_, "CHOOSE") && !target_takes("CHOOSE", a->size())) {
      Expression n = std::move(a->front());
      a->erase(a->begin());
      if (normalise::numeric_literal_sign_value(n)) return elt(std::move(n), std::move(*a));
      return choose_by_ranges(std::move(n), std::move(*a));
    }
    if (!facts_.elt_field_calls) {
      if (Elt* e = node.get_if<Kind::Elt>(); e && !e->expressions.empty())
        return elt(std::move(e->this_), std::move(e->expressions));
      if (auto* a = args_of_call(node, "ELT"); a && a->size() >= 2) {
        Expression n = std::move(a->front());
        a->erase(a->begin());
        return elt(std::move(n), std::move(*a));
      }
      if (auto* a = args_of_call(node, "FIELD"); a && a->size() >= 2) return field(std::move(*a));
    }
    if (!facts_.find_in_set_call) {
      if (auto* a = args_of_call(node, "FIND_IN_SET"); a && a->size() == 2) return find_in_set((*a)[0], (*a)[1]);
    }
    if (!facts_.substring_index_call) {
      if (SubstringIndex* s = node.get_if<Kind::SubstringIndex>(); s && s->delimiter && s->count)
        return substring_index(s->this_, *s->delimiter, *s->count);
      if (auto* a = args_of_call(node, "SUBSTRING_INDEX"); a && a->size() == 3)
        return substring_index((*a)[0], (*a)[1], (*a)[2]);
    }
    if (!facts_.translate_call) {
      if (Translate* t = node.get_if<Kind::Translate>(); t && t->from_ && t->to)
        return translate(t->this_, *t->from_, *t->to);
      if (auto* a = args_of_call(node, "TRANSLATE"); a && a->size() == 3)
        return translate((*a)[0], (*a)[1], (*a)[2]);
    }
    if (!facts_.overlay_call && node.is(Kind::Overlay)) return overlay(std::move(node));
    if (!facts_.ascii_call || source_facts_.ascii_first_byte != facts_.ascii_first_byte) {
      if (node.is(Kind::Ascii)) return ascii(node.get<Kind::Ascii>().this_);
      if (auto* a = args_of_call(node, "ASCII"); a && a->size() == 1) return ascii(a->front());
    }
    return node;
  }

  // The row whose form the node takes: a call of one of its names the source has (a reader's node
  // of its kind), of a count it takes, where the target has none of its names.
  const CallForm* form_for(Expression& node, bool target_reads_otherwise) const {
    if (function_vocabulary::is_open(target_)) return nullptr;
    std::size_t count = 0;
    std::optional<std::string_view> name;
    if (const Function* f = node.get_if<Kind::Function>(); f && !f->quoted && !f->distinct) {
      name = f->name;
      count = f->args.size();
    } else if (const AggregateFunction* a = plain_aggregate(node)) {
      name = a->name;
      count = a->args.size();
    }
    for (const CallForm& row : kCallForms) {
      if (name ? !names_the_call(row, *name) || !function_vocabulary::has(source_, *name)
               : row.kind == Kind::Function || !node.is(row.kind))
        continue;
      if (name && (count < row.fewest || count > row.most)) continue;
      // A node a reader made of a name its dialect has not is the user's own call.
      if (!name && !dialect_has_a_name(source_, row)) continue;
      if (!is_source_of(row, source_)) continue;
      // A target that lacks the name reads it in no sense: the form is for it as for the others.
      if (!target_reads_otherwise && sense_covers(row.name, source_) && function_vocabulary::has(target_, row.name))
        continue;
      if (row.needs.fact && facts_.*row.needs.fact != row.needs.value) continue;
      if (!row.needs.targets.has(target_)) continue;
      // A call by name the target takes with as many arguments stays; a reader's node is written by
      // the target's rules.
      if (!target_reads_otherwise && (name ? target_takes(*name, count) : dialect_has_a_name(target_, row))) continue;
      return &row;
    }
    return nullptr;
  }

  // Whether the target has the call with that many arguments (any count, where its list's counts
  // are not its engine's own).
  bool target_takes(std::string_view name, std::size_t count) const {
    const function_vocabulary::Entry* e = function_vocabulary::find(target_, name);
    return e && (!function_vocabulary::counts_are_exact(target_) || e->takes(count));
  }

  Result<Expression> call_form(const CallForm& row, Expression node, bool target_reads_otherwise) const {
    std::vector<Expression*> args;
    Function* f = node.get_if<Kind::Function>();
    AggregateFunction* agg = f ? nullptr : node.get_if<Kind::AggregateFunction>();
    if (f || agg) {
      // The target has the call under another of the row's names: that name.
      std::string_view own;
      if (!target_reads_otherwise &&
          any_name(row, [&](std::string_view n) {
            const std::size_t count = f ? f->args.size() : agg->args.size();
            return target_takes(own = n, count) && !target_reads_name_otherwise(target_, n, count);
          })) {
        // As the target's list spells it: a name in both cases is written as it stands.
        const std::string_view listed = function_vocabulary::find(target_, own)->name;
        const bool mixed = std::any_of(listed.begin(), listed.end(), [](char c) { return c >= 'a' && c <= 'z'; }) &&
                           std::any_of(listed.begin(), listed.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
        (f ? f->name : agg->name) = mixed ? std::string(listed) : upper(listed);
        return node;
      }
      for (Expression& a : f ? f->args : agg->args) args.push_back(&a);
    } else if (auto typed = typed_arguments(node)) {
      args = std::move(*typed);
    } else {
      return node;
    }
    if (row.form.empty()) {
      if (args.size() % 2 == 0) return node;
      std::vector<std::pair<Expression, Expression>> whens;
      for (std::size_t i = 0; i + 1 < args.size(); i += 2) whens.emplace_back(std::move(*args[i]), std::move(*args[i + 1]));
      return case_node(std::nullopt, std::move(whens), std::move(*args.back()));
    }
    if (auto e = check_special_test(row, args)) return unexpected(std::move(*e));
    std::vector<std::string> names;
    std::vector<Expression> values;
    names.reserve(args.size());
    values.reserve(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
      names.push_back("_ql_" + std::to_string(i + 1));
      // An argument the form names more than once is computed as often.
      std::size_t uses = 0;
      for (std::size_t at = row.form.find(names.back()); at != std::string_view::npos;
           at = row.form.find(names.back(), at + 1))
        uses += !std::isdigit(static_cast<unsigned char>(at + names.back().size() < row.form.size()
                                                             ? row.form[at + names.back().size()]
                                                             : ' '));
      if (uses > 1) {
        if (auto e = check_repeated(row.name, {args[i]})) return unexpected(std::move(*e));
      }
      values.push_back(operand(std::move(*args[i])));
    }
    std::vector<TemplateSlot> slots;
    for (std::size_t i = 0; i < values.size(); ++i) slots.push_back({names[i], &values[i]});
    // The form keeps its grouping wherever the call stood (STARTS_WITH(a, b) = FALSE).
    auto out = fill_template("SELECT " + std::string(row.form), slots, false);
    if (out && kPlacesOfExactOnly.has(target_)) out = exact_places_of_form(std::move(*out));
    if (!out || out->is(Kind::Case)) return out;
    // The bit operations of a signed source keep their sign where the target's are unsigned.
    if (normalise::sets::kUnsignedBitwise.has(target_) && is_bit_operation(out->kind()) &&
        !(normalise::sets::kUnsignedBitwise | normalise::sets::kGeneric).has(source_))
      return cast_node(std::move(*out), DataType(DataType::BigInt{}));
    return operand(std::move(*out));
  }

  // A base aggregate with combinators the target lacks by that name: the base's standard aggregate over
  // the rows whose condition holds (-If, its last argument), of distinct values (-Distinct), and over
  // no such row the value the source gives: NULL (-OrNull), the type's default (-OrDefault), else the
  // base's own. Refused by the written name where the target lacks the base, or the value for no rows
  // is one no form here knows (a nan, the default of a type the call does not show).
  std::optional<Result<Expression>> combined_aggregate(Expression& node) const {
    std::string_view name;
    std::vector<Expression>* args = nullptr;
    if (Function* f = node.get_if<Kind::Function>(); f && !f->quoted && !f->distinct) {
      name = f->name;
      args = &f->args;
    } else if (plain_aggregate(node)) {
      AggregateFunction& a = node.get<Kind::AggregateFunction>();
      name = a.name;
      args = &a.args;
    }
    if (!args || target_takes(name, args->size())) return std::nullopt;
    const std::optional<Combined> c = read_combined(source_, name);
    if (!c) return std::nullopt;
    const std::string written(name);
    const auto base = std::find_if(std::begin(kCombinedBases), std::end(kCombinedBases),
                                   [&c](const CombinedBase& b) { return normalise::iequals(b.name, c->base); });
    if (base == std::end(kCombinedBases) || c->has(Combinator::Other)) return refused(written);
    const bool when = c->has(Combinator::If);
    const std::size_t values = args->size() - (when ? 1 : 0);
    // Only a count is of no value.
    if ((when && args->empty()) || (values == 0 && !normalise::iequals(base->name, "count"))) return std::nullopt;
    if (!base->everywhere) {
      const function_vocabulary::Entry* e = function_vocabulary::find(target_, base->form);
      if (!e || !e->is(function_vocabulary::Aggregate) ||
          (function_vocabulary::counts_are_exact(target_) && !e->takes(values)))
        return refused(written);
    }
    const NoRows wanted = c->has(Combinator::OrNull)      ? NoRows::Null
                          : c->has(Combinator::OrDefault) ? base->or_default
                                                          : base->plain;
    if (wanted == NoRows::Nan || wanted == NoRows::TypeDefault) return refused(written);
    const bool distinct = base->distinct || c->has(Combinator::Distinct);
    if (distinct && values != 1) return refused(written);
    if (when && values > 1) {
      if (auto e = check_repeated(written, {&args->back()})) return unexpected(std::move(*e));
    }
    std::string form = std::string(base->form) + "(" + (distinct ? "DISTINCT " : "");
    std::vector<std::string> names;
    for (std::size_t i = 0; i < values; ++i) names.push_back("_ql_" + std::to_string(i + 1));
    for (std::size_t i = 0; i < values; ++i)
      form += (i ? ", " : "") + (when ? "CASE WHEN _ql_c THEN " + names[i] + " END" : names[i]);
    if (values == 0) form += when ? "CASE WHEN _ql_c THEN 1 END" : "*";
    form += ")";
    if (wanted == NoRows::Null && base->standard == NoRows::Zero) form = "NULLIF(" + form + ", 0)";
    if (wanted == NoRows::Zero && base->standard == NoRows::Null) form = "COALESCE(" + form + ", 0)";
    std::vector<Expression> operands;
    operands.reserve(args->size());
    for (Expression& a : *args) operands.push_back(operand(std::move(a)));
    std::vector<TemplateSlot> slots;
    for (std::size_t i = 0; i < values; ++i) slots.push_back({names[i], &operands[i]});
    if (when) slots.push_back({"_ql_c", &operands.back()});
    auto out = fill_template("SELECT " + form, slots, false);
    if (!out) return out;
    return operand(std::move(*out));
  }

  Result<Expression> refused(std::string what) const {
    return unexpected(Error::unsupported(std::move(what), dialect_name(target_)));
  }
  // A form that tests its argument against an infinity or NaN asks what the source's arithmetic gave,
  // which an overflow or a quotient by zero makes an infinity there and an error in a target whose
  // doubles fail past their range: refused where the argument computes a double by arithmetic.
  std::optional<Error> check_special_test(const CallForm& row, const std::vector<Expression*>& args) const {
    if (!dialect_semantics(target_).double_overflow_fails || dialect_semantics(source_).double_overflow_fails)
      return std::nullopt;
    if (row.form.find("'Infinity'") == std::string_view::npos && row.form.find("'NaN'") == std::string_view::npos)
      return std::nullopt;
    // A source whose quotient by zero is an infinity has its quotients written as such by now.
    const bool quotients = dialect_semantics(source_).division_by_zero != DivisionByZero::Infinite;
    for (const Expression* a : args) {
      const bool computed = any_node_where(*a, [quotients](const Expression& e) {
        if (quotients && e.is(Kind::Div)) return true;
        for (Kind k : {Kind::Add, Kind::Sub, Kind::Mul, Kind::Power, Kind::Exp, Kind::Sum, Kind::Avg})
          if (e.is(k)) return true;
        const Function* f = e.get_if<Kind::Function>();
        return f && (normalise::iequals(f->name, "POWER") || normalise::iequals(f->name, "POW") ||
                     normalise::iequals(f->name, "EXP") || normalise::iequals(f->name, "SUM"));
      });
      if (computed)
        return Error::unsupported(std::string(row.name) + " of arithmetic that may overflow to an infinity",
                                  dialect_name(target_));
    }
    return std::nullopt;
  }

  // Refused when an argument the form repeats cannot be repeated.
  std::optional<Error> check_repeated(std::string_view call, std::initializer_list<const Expression*> args) const {
    for (const Expression* a : args)
      if (std::optional<std::string_view> why = unrepeatable(*a))
        return Error::unsupported(std::string(call) + " of " + std::string(*why), dialect_name(target_));
    return std::nullopt;
  }

  // The cube root keeps the sign: the power of a negative base to 1/3 is no number.
  Result<Expression> cbrt(Expression x) const {
    if (auto e = check_repeated("CBRT", {&x})) return unexpected(std::move(*e));
    // Only ever an argument of a call: no grouping needed. The exponent is the double nearest
    // 1/3 written out, which no target's decimal division would round.
    const TemplateSlot slots[] = {{"_ql_x", &x}};
    return fill_template("SELECT SIGN(_ql_x) * POWER(ABS(_ql_x), 0.3333333333333333)", slots, false);
  }

  // The n-th value, NULL for a position before the first or past the last: a simple CASE reads
  // the position once.
  static Result<Expression> elt(Expression n, std::vector<Expression> values) {
    std::vector<std::pair<Expression, Expression>> whens;
    for (std::size_t i = 0; i < values.size(); ++i)
      whens.emplace_back(int_lit(static_cast<std::int64_t>(i) + 1), std::move(values[i]));
    return case_node(std::move(n), std::move(whens), std::nullopt);
  }

  // CHOOSE cuts a position with a fraction to its integer (2.7 is the second value), as no target's
  // cast to an integer does (they round): the i-th value for a position from i up to i + 1. A NULL
  // position meets no range, whatever its type.
  Result<Expression> choose_by_ranges(Expression n, std::vector<Expression> values) const {
    if (auto e = check_repeated("CHOOSE", {&n})) return unexpected(std::move(*e));
    std::vector<Expression> operands;
    operands.reserve(values.size() + 1);
    operands.push_back(operand(std::move(n)));
    std::string form = "SELECT CASE";
    std::vector<std::string> names;
    names.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
      names.push_back("_ql_" + std::to_string(i + 1));
      form += " WHEN _ql_n >= " + std::to_string(i + 1) + " AND _ql_n < " + std::to_string(i + 2) + " THEN " + names[i];
      operands.push_back(operand(std::move(values[i])));
    }
    form += " END";
    std::vector<TemplateSlot> slots{{"_ql_n", &operands[0]}};
    for (std::size_t i = 0; i < names.size(); ++i) slots.push_back({names[i], &operands[i + 1]});
    return fill_template(form, slots, false);
  }

  // The position of the first value equal to the first argument, 0 for none and for NULL.
  static Result<Expression> field(std::vector<Expression> args) {
    std::vector<std::pair<Expression, Expression>> whens;
    for (std::size_t i = 1; i < args.size(); ++i)
      whens.emplace_back(std::move(args[i]), int_lit(static_cast<std::int64_t>(i)));
    return case_node(std::move(args[0]), std::move(whens), int_lit(0));
  }

  // The item's position in the comma list, as the commas before its first match between commas:
  // 0 for an empty list, and for an item that holds a comma (no item of the list can); NULL when
  // either is NULL.
  Result<Expression> find_in_set(Expression& item, Expression& list) const {
    if (auto e = check_repeated("FIND_IN_SET", {&item, &list})) return unexpected(std::move(*e));
    const Expression s = operand(std::move(item));
    const Expression l = operand(std::move(list));
    const TemplateSlot slots[] = {{"_ql_s", &s}, {"_ql_l", &l}};
    return fill_template(
        "SELECT CASE WHEN _ql_s IS NULL OR _ql_l IS NULL THEN NULL WHEN _ql_l = '' OR STRPOS(_ql_s, ',') > 0 THEN 0 "
        "WHEN STRPOS(',' || _ql_l || ',', ',' || _ql_s || ',') = 0 THEN 0 "
        "ELSE LENGTH(SUBSTRING(_ql_l, 1, STRPOS(',' || _ql_l || ',', ',' || _ql_s || ',') - 1)) - "
        "LENGTH(REPLACE(SUBSTRING(_ql_l, 1, STRPOS(',' || _ql_l || ',', ',' || _ql_s || ',') - 1), ',', '')) + 1 END",
        slots, false);
  }

  // The text before the n-th separator (after the n-th from the end for a negative count), from
  // the split text, for a literal count and a literal separator that cannot overlap itself: the
  // source's search and a split then cut at the same places.
  Result<Expression> substring_index(Expression& text, Expression& delimiter, Expression& count) const {
    const CompactText* d = string_text(delimiter);
    const std::optional<std::int64_t> n = normalise::numeric_literal_sign_value(count);
    if (!n) return refused("SUBSTRING_INDEX with a count that is no literal");
    if (!d || d->empty()) return refused("SUBSTRING_INDEX with a separator that is no literal text");
    const std::string_view sep = d->view();
    for (std::size_t k = 1; k < sep.size(); ++k)
      if (sep.substr(0, k) == sep.substr(sep.size() - k)) return refused("SUBSTRING_INDEX with a separator that overlaps itself");
    if (const CompactText* literal = string_text(text)) return str_lit(cut_at_separator(literal->view(), sep, *n));
    const Expression s = operand(std::move(text));
    // A negative count keeps the last -n fields: the slice starts -n - 1 before the last.
    const Expression count_node = int_lit(*n > 0 ? *n : -(*n + 1));
    const TemplateSlot slots[] = {{"_ql_s", &s}, {"_ql_d", &delimiter}, {"_ql_n", &count_node}};
    // DuckDB's lists count a negative slice start from the end.
    const Expression from_end = int_lit(*n);
    const TemplateSlot slots_from_end[] = {{"_ql_s", &s}, {"_ql_d", &delimiter}, {"_ql_c", &from_end}};
    if (*n == 0) return fill_template("SELECT SUBSTRING(_ql_s, 1, 0)", slots, false);
    switch (facts_.split_slice_form) {
      case SplitSliceForm::Arrays:
        if (*n > 0)
          return fill_template("SELECT ARRAY_TO_STRING((STRING_TO_ARRAY(_ql_s, _ql_d))[1:_ql_n], _ql_d)", slots, false);
        if (auto e = check_repeated("SUBSTRING_INDEX", {&s})) return unexpected(std::move(*e));
        return fill_template(
            *n == -1 ? "SELECT ARRAY_TO_STRING((STRING_TO_ARRAY(_ql_s, _ql_d))[CARDINALITY(STRING_TO_ARRAY(_ql_s, _ql_d)):], _ql_d)"
                     : "SELECT ARRAY_TO_STRING((STRING_TO_ARRAY(_ql_s, _ql_d))[CARDINALITY(STRING_TO_ARRAY(_ql_s, _ql_d)) - "
                       "_ql_n:], _ql_d)",
            slots, false);
      case SplitSliceForm::Lists:
        if (*n > 0) return fill_template("SELECT ARRAY_TO_STRING((STRING_SPLIT(_ql_s, _ql_d))[1:_ql_n], _ql_d)", slots, false);
        return fill_template("SELECT ARRAY_TO_STRING((STRING_SPLIT(_ql_s, _ql_d))[_ql_c:], _ql_d)", slots_from_end, false);
      case SplitSliceForm::None: break;
    }
    // Without a split, only the text before the first separator: the separator appended makes
    // sure there is one.
    if (*n == 1) {
      if (auto e = check_repeated("SUBSTRING_INDEX", {&s})) return unexpected(std::move(*e));
      return fill_template("SELECT SUBSTRING(_ql_s, 1, STRPOS(_ql_s || _ql_d, _ql_d) - 1)", slots, false);
    }
    // And the text after the last separator of one character: RTRIM of every other character
    // leaves the text up to it, which occurs nowhere else in the text.
    if (*n == -1 && characters(sep).size() == 1) {
      if (auto e = check_repeated("SUBSTRING_INDEX", {&s})) return unexpected(std::move(*e));
      return fill_template("SELECT REPLACE(_ql_s, RTRIM(_ql_s, REPLACE(_ql_s, _ql_d, '')), '')", slots, false);
    }
    return refused("SUBSTRING_INDEX with a count other than 0, 1 and -1");
  }

  // Each character of the first set replaced by the one at its place in the second, or deleted
  // past its end; the first of a repeated character wins. As nested REPLACE calls, ordered so
  // that no replacement reaches a character an earlier one wrote; a cycle (a to b, b to a) has no
  // such order.
  Result<Expression> translate(Expression& text, Expression& from, Expression& to) const {
    const CompactText* f = string_text(from);
    const CompactText* t = string_text(to);
    if (!f || !t) return refused("TRANSLATE with character sets that are no literal texts");
    const std::vector<std::string_view> froms = characters(f->view());
    const std::vector<std::string_view> tos = characters(t->view());
    struct Swap {
      std::string_view from;
      std::string_view to;  // empty: deleted
    };
    std::vector<Swap> swaps;
    for (std::size_t i = 0; i < froms.size(); ++i) {
      const bool seen = std::any_of(swaps.begin(), swaps.end(), [&](const Swap& s) { return s.from == froms[i]; });
      if (!seen) swaps.push_back({froms[i], i < tos.size() ? tos[i] : std::string_view()});
    }
    std::erase_if(swaps, [](const Swap& s) { return s.from == s.to; });
    // A swap goes first while no other left still turns its result into something else.
    std::vector<Swap> ordered;
    while (!swaps.empty()) {
      auto next = std::find_if(swaps.begin(), swaps.end(), [&](const Swap& s) {
        return s.to.empty() ||
               std::none_of(swaps.begin(), swaps.end(), [&](const Swap& o) { return &o != &s && o.from == s.to; });
      });
      if (next == swaps.end()) return refused("TRANSLATE with characters that swap places");
      ordered.push_back(*next);
      swaps.erase(next);
    }
    // The first to run sits innermost.
    Expression out = std::move(text);
    for (const Swap& s : ordered) out = call("REPLACE", args_of(std::move(out), str_lit(s.from), str_lit(s.to)));
    return out;
  }

  // OVERLAY(s PLACING r FROM i [FOR n]) is the text before i, r, then the text from i + n (n the
  // length of r when not given). The source refuses a position before 1; the text from a
  // position below 1 would be cut differently by the targets, so a negative length is only
  // taken with a literal position.
  Result<Expression> overlay(Expression node) const {
    OverlayFunc& o = node.get<Kind::Overlay>();
    const std::optional<std::int64_t> i = normalise::numeric_literal_sign_value(o.from);
    if (i && *i < 1) return refused("OVERLAY from a position before the first");
    std::optional<std::int64_t> n;
    if (o.length) {
      n = normalise::numeric_literal_sign_value(*o.length);
      if (!n) return refused("OVERLAY with a length that is no literal");
      if (*n < 0 && !i) return refused("OVERLAY with a negative length from a position that is no literal");
    } else if (const CompactText* r = string_text(o.replacement)) {
      n = static_cast<std::int64_t>(characters(r->view()).size());
    }
    if (auto e = check_repeated("OVERLAY", {&o.this_})) return unexpected(std::move(*e));
    if (!n) {
      if (auto e = check_repeated("OVERLAY", {&o.replacement})) return unexpected(std::move(*e));
    }
    if (!i) {
      if (auto e = check_repeated("OVERLAY", {&o.from})) return unexpected(std::move(*e));
    }
    const Expression s = std::move(o.this_);
    const Expression r = operand(std::move(o.replacement));
    const Expression from = operand(std::move(o.from));
    const Expression length = n ? int_lit(*n) : Expression(null_node());
    std::optional<Expression> before;
    std::optional<Expression> after;
    if (i) {
      before = int_lit(*i - 1);
      if (n) after = int_lit(std::max<std::int64_t>(*i + *n, 1));
    }
    const TemplateSlot sums[] = {{"_ql_i", &from}, {"_ql_n", &length}, {"_ql_r", &r}};
    if (!before) {
      auto b = fill_template("SELECT _ql_i - 1", sums, false);
      if (!b) return unexpected(std::move(b).error());
      before = std::move(*b);
    }
    if (!after) {
      auto a = fill_template(n ? "SELECT _ql_i + _ql_n" : "SELECT _ql_i + CHAR_LENGTH(_ql_r)", sums, false);
      if (!a) return unexpected(std::move(a).error());
      after = std::move(*a);
    }
    const TemplateSlot slots[] = {{"_ql_s", &s}, {"_ql_r", &r}, {"_ql_b", &*before}, {"_ql_a", &*after}};
    return fill_template("SELECT SUBSTRING(_ql_s, 1, _ql_b) || _ql_r || SUBSTRING(_ql_s, _ql_a)", slots, false);
  }

  // The target's code point of a text's first character: UNICODE where it has no ASCII, its
  // ASCII where that reads code points, else the first letter as UTF-32.
  Expression code_point(const Expression& x) const {
    if (!facts_.ascii_call) return call("UNICODE", args_of(x.clone()));
    if (!facts_.ascii_first_byte) return call("ASCII", args_of(x.clone()));
    // The cast MySQL reads CONVERT(x USING utf32) as, so that the text reads back as written.
    return call("ORD", args_of(cast_node(x.clone(), DataType(DataType::CharacterSet{"utf32"}))));
  }

  // The code of the first character, 0 for an empty text: its code point, or the first byte of
  // its UTF-8 form for a source whose ASCII reads bytes, whichever the target's ASCII does not
  // give (or where it has none).
  Result<Expression> ascii(Expression& x) const {
    const bool bytes = source_facts_.ascii_first_byte;
    if (const CompactText* literal = string_text(x)) return int_lit(first_code(literal->view(), bytes));
    if (!bytes) {
      if (facts_.ascii_call) return code_point(x);
      // UNICODE('') is NULL.
      if (auto e = check_repeated("ASCII", {&x})) return unexpected(std::move(*e));
    } else if (auto e = check_repeated("ASCII", {&x})) {
      return unexpected(std::move(*e));
    }
    const Expression value = operand(std::move(x));
    const Expression u = code_point(value);
    const TemplateSlot slots[] = {{"_ql_x", &value}, {"_ql_u", &u}};
    if (!bytes) return fill_template("SELECT CASE WHEN _ql_x = '' THEN 0 ELSE _ql_u END", slots, false);
    return fill_template(
        "SELECT CASE WHEN _ql_x = '' THEN 0 WHEN _ql_u < 128 THEN _ql_u WHEN _ql_u < 2048 THEN 192 + (_ql_u >> 6) "
        "WHEN _ql_u < 65536 THEN 224 + (_ql_u >> 12) ELSE 240 + (_ql_u >> 18) END",
        slots, false);
  }

  const GeneratorDialectFacts& source_facts_;
  const GeneratorDialectFacts& facts_;
  DialectType source_;
  DialectType target_;
  std::vector<std::string> nan_columns_;
};

}  // namespace

bool lacks_emulated_calls(DialectType target) {
  const GeneratorDialectFacts& f = generator_dialect_facts(target);
  // A closed list lacks some call form's names.
  const auto reads_a_call_otherwise = [target](const CallSense& row) { return reads_otherwise(row, target); };
  return !function_vocabulary::is_open(target) || std::any_of(std::begin(kCallSenses), std::end(kCallSenses), reads_a_call_otherwise) || !f.cbrt_call || !f.elt_field_calls || !f.find_in_set_call || !f.substring_index_call || !f.translate_call ||
         !f.overlay_call || !f.ascii_call;
}

Result<Expression> walk_sized_integer_casts(Expression statement, DialectType source, DialectType target) {
  // The types whose CAST converts as the source's call of the same type does: the fraction cut
  // toward zero, a value outside the range wrapped into it.
  static constexpr std::pair<std::string_view, std::string_view> kCalls[] = {
      {"Int8", "toInt8"},     {"Int16", "toInt16"},   {"Int32", "toInt32"},   {"UInt8", "toUInt8"},
      {"UInt16", "toUInt16"}, {"UInt32", "toUInt32"}, {"UInt64", "toUInt64"}};
  const AbsentCalls pass(source, target);
  return rewrite_walk(std::move(statement), [&pass, target](Expression node) -> Result<Expression> {
    Cast* c = node.get_if<Kind::Cast>();
    const auto* custom = c && !c->format && !c->default_ ? c->to.get_if<DataType::Custom>() : nullptr;
    if (!custom) return node;
    for (const auto& [type, name] : kCalls) {
      if (!normalise::iequals(custom->name, type)) continue;
      Expression as_call = call(name, args_of(c->this_.clone()));
      if (pass.has_form(as_call)) return as_call;
      // A target with no form has no type that holds the range (SQLite's decimals are doubles).
      return unexpected(Error::unsupported(std::string(type), dialect_name(target)));
    }
    return node;
  });
}

Result<Expression> walk_float_special_words(Expression statement, DialectType target) {
  return rewrite_walk(std::move(statement), [target](Expression node) -> Result<Expression> {
    const Column* c = node.get_if<Kind::Column>();
    if (!c || c->table() || c->name.quoted) return node;
    const std::string_view word(c->name.name);
    const bool nan = normalise::iequals(word, "nan");
    if (!nan && !normalise::iequals(word, "inf")) return node;
    std::optional<Expression> value = float_special(nan ? FloatSpecial::NaN : FloatSpecial::Infinity, target);
    if (!value) return unexpected(Error::unsupported(std::string(word), dialect_name(target)));
    return std::move(*value);
  });
}

Result<Expression> walk_remainder_forms(Expression statement, DialectType source, DialectType target) {
  const AbsentCalls pass(source, target);
  return rewrite_walk(std::move(statement), [&pass](Expression node) { return pass.as_remainder_form(std::move(node)); });
}

Result<Expression> walk_unordered_nan_comparisons(Expression statement, DialectType source, DialectType target) {
  AbsentCalls pass(source, target);
  pass.gather_nan_columns(statement);
  return rewrite_walk(std::move(statement), [&pass](Expression node) -> Result<Expression> {
    Result<Expression> ordered = pass.unordered_nan_order(std::move(node));
    if (!ordered) return ordered;
    return pass.unordered_nan_comparison(std::move(*ordered));
  });
}

namespace {

// A number the text writes, through brackets and signs: never NULL, never an infinity or NaN.
bool written_number(const Expression& e) {
  const Expression* at = &e;
  for (int depth = 0; depth < 16; ++depth) {
    if (const Paren* p = at->get_if<Kind::Paren>()) at = &p->this_;
    else if (const UnaryOp* neg = at->get_if<Kind::Neg>()) at = &neg->this_;
    else return normalise::number_text(*at) != nullptr;
  }
  return false;
}

// A quotient by a divisor the text does not show, of operands cheap to write twice.
const BinaryOp* unshown_quotient(const Expression& e) {
  const Expression* at = &e;
  while (const Paren* p = at->get_if<Kind::Paren>()) at = &p->this_;
  const BinaryOp* d = at->get_if<Kind::Div>();
  if (!d || written_number(d->right) || unrepeatable(d->left) || unrepeatable(d->right)) return nullptr;
  return d;
}

// What a test of the quotient answers where the source's quotient by zero is +inf, -inf or NaN
// (the dividend above, below or at zero): NaN is unordered, so only <> holds of it.
struct SpecialAnswers {
  bool plus, minus, nan;
};

// What arithmetic by written numbers makes of an infinity or NaN: a sum keeps it, a product or
// quotient by a negative number swaps the infinities, a product by zero makes each NaN.
enum class Special { Plus, Minus, NaN };
struct SpecialMap {
  Special plus = Special::Plus, minus = Special::Minus, nan = Special::NaN;
  void swap_signs() { std::swap(plus, minus); }
  void all_nan() { plus = minus = nan = Special::NaN; }
};

// The quotient a test's side computes by arithmetic with written numbers (a / b + 1, -(a / b),
// 2 * (a / b), a / b / 4), and what that arithmetic makes of the quotient's infinities and NaN.
const BinaryOp* quotient_through_arithmetic(const Expression& e, SpecialMap& map, int depth = 0) {
  if (depth > 16) return nullptr;
  if (const BinaryOp* q = unshown_quotient(e)) return q;
  const Expression& x = without_parens(e);
  if (const UnaryOp* neg = x.get_if<Kind::Neg>()) {
    const BinaryOp* q = quotient_through_arithmetic(neg->this_, map, depth + 1);
    map.swap_signs();
    return q;
  }
  const BinaryOp* op = x.get_as<BinaryOp>();
  if (!op) return nullptr;
  const bool left_number = written_number(op->left), right_number = written_number(op->right);
  if (left_number == right_number) return nullptr;
  const Expression& inner = left_number ? op->right : op->left;
  const std::optional<double> k = normalise::shown_number(left_number ? op->left : op->right);
  if (x.is(Kind::Add) || (x.is(Kind::Sub) && right_number)) return quotient_through_arithmetic(inner, map, depth + 1);
  const BinaryOp* q = nullptr;
  if (x.is(Kind::Sub)) {
    q = quotient_through_arithmetic(inner, map, depth + 1);
    map.swap_signs();
  } else if (k && (x.is(Kind::Mul) || (x.is(Kind::Div) && right_number && *k != 0))) {
    q = quotient_through_arithmetic(inner, map, depth + 1);
    if (*k == 0) map.all_nan();
    else if (*k < 0) map.swap_signs();
  }
  return q;
}

// The answers of a test of the side, read for the quotient inside it.
SpecialAnswers through(const SpecialMap& map, SpecialAnswers side) {
  const auto at = [&side](Special s) { return s == Special::Plus ? side.plus : s == Special::Minus ? side.minus : side.nan; };
  return {at(map.plus), at(map.minus), at(map.nan)};
}

// A source whose NaN is ordered sorts it above every number and has it equal itself: against a
// written number it answers as +inf does.
std::optional<std::pair<const BinaryOp*, SpecialAnswers>> quotient_test(const Expression& node, bool nan_ordered) {
  // (kind, answers with the quotient on the left, answers with it on the right)
  static constexpr struct {
    Kind kind;
    SpecialAnswers left, right;
  } kComparisons[] = {{Kind::Eq, {false, false, false}, {false, false, false}},
                      {Kind::Neq, {true, true, true}, {true, true, true}},
                      {Kind::Lt, {false, true, false}, {true, false, false}},
                      {Kind::Lte, {false, true, false}, {true, false, false}},
                      {Kind::Gt, {true, false, false}, {false, true, false}},
                      {Kind::Gte, {true, false, false}, {false, true, false}}};
  for (const auto& c : kComparisons) {
    if (!node.is(c.kind)) continue;
    const BinaryOp& b = *node.get_as<BinaryOp>();
    const auto read = [nan_ordered](SpecialAnswers a) { return nan_ordered ? SpecialAnswers{a.plus, a.minus, a.plus} : a; };
    SpecialMap map;
    if (written_number(b.right))
      if (const BinaryOp* q = quotient_through_arithmetic(b.left, map)) return std::pair{q, through(map, read(c.left))};
    if (written_number(b.left))
      if (const BinaryOp* q = quotient_through_arithmetic(b.right, map)) return std::pair{q, through(map, read(c.right))};
    return std::nullopt;
  }
  const auto flipped = [](bool no) { return SpecialAnswers{no, no, no}; };
  SpecialMap map;
  if (const In* in = node.get_if<Kind::In>()) {
    const BinaryOp* q = quotient_through_arithmetic(in->this_, map);
    if (!q || in->query || in->unnest || in->expressions.empty() ||
        !std::ranges::all_of(in->expressions, written_number))
      return std::nullopt;
    return std::pair{q, flipped(in->not_)};
  }
  if (const Between* b = node.get_if<Kind::Between>()) {
    const BinaryOp* q = quotient_through_arithmetic(b->this_, map);
    if (!q || !written_number(b->low) || !written_number(b->high)) return std::nullopt;
    return std::pair{q, flipped(b->not_)};
  }
  return std::nullopt;
}

// A test of a quotient by a column from a source whose quotient by zero is an infinity or NaN, into
// a target whose is NULL: the rows of a zero divisor take the source's answer (NOT IN, <> and NOT
// BETWEEN hold of every infinity and NaN where the target's NULL holds of none).
Expression zero_quotient_test(Expression node, bool nan_ordered) {
  const auto test = quotient_test(node, nan_ordered);
  if (!test) return node;
  const BinaryOp* q = test->first;
  const SpecialAnswers answers = test->second;
  const auto zero = [q] { return binary<Kind::Eq>(q->right.clone(), int_lit(0)); };
  std::vector<std::pair<Expression, Expression>> whens;
  if (answers.plus == answers.minus && answers.minus == answers.nan) {
    Expression known = normalise::is_null_node(q->left.clone());
    known.get<Kind::IsNull>().not_ = true;
    whens.emplace_back(binary<Kind::And>(zero(), std::move(known)), normalise::bool_node(answers.plus));
  } else {
    whens.emplace_back(binary<Kind::And>(zero(), binary<Kind::Gt>(q->left.clone(), int_lit(0))), normalise::bool_node(answers.plus));
    whens.emplace_back(binary<Kind::And>(zero(), binary<Kind::Lt>(q->left.clone(), int_lit(0))), normalise::bool_node(answers.minus));
    whens.emplace_back(binary<Kind::And>(zero(), binary<Kind::Eq>(q->left.clone(), int_lit(0))), normalise::bool_node(answers.nan));
  }
  return paren(case_node(std::nullopt, std::move(whens), std::move(node)));
}

}  // namespace

Result<Expression> walk_zero_quotient_tests(Expression statement, DialectType source) {
  const bool nan_ordered = !dialect_semantics(source).nan_compares_unordered;
  return rewrite_walk(std::move(statement),
                      [nan_ordered](Expression node) { return zero_quotient_test(std::move(node), nan_ordered); });
}

Result<Expression> walk_emulate_absent_calls(Expression statement, DialectType source, DialectType target) {
  AbsentCalls pass(source, target);
  return rewrite_walk(std::move(statement), [&pass](Expression node) { return pass(std::move(node)); });
}

}  // namespace vernatic::transforms
