/*
 * Rewrites single expression nodes for particular SQL dialects and carries those rewrites over
 * whole statements. A node rule takes an Expression by value and gives back either the same node
 * or its replacement, and a walk_ function hands its rule to rewrite_walk, often limited to some
 * node kinds with acting_on. The rules for LIKE quantifiers and for the order of NULLs need more
 * than one walk: markers left by the first tell the second which parentheses to drop, and set
 * operations are placed before the queries inside them. Versions with a changed flag also report
 * whether something was rewritten. Searches such as may_clean_like_all_markers and
 * reads_date_array spare work where a rule has nothing to do.
 */
#include "sql/pipeline/closures.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "sql/ast/builders.hpp"
#include "sql/ast/for_each_child.hpp"
#include "sql/pipeline/kit/passes.hpp"
#include "sql/pipeline/kit/tree_search.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/restructure/restructure.hpp"

namespace vernatic {
namespace {

using quorlane::base::ascii_lower;
using quorlane::base::ascii_upper;

// Names compare ASCII case-insensitively and whole.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

// Gives a pointer into e, or null when e is not a plain function call of that name. The pointer is
// good only while e is neither moved nor replaced, so callers clone or move what they need first.
const Function* call_named(const Expression& e, std::string_view name) {
  const Function* f = e.get_if<Kind::Function>();
  return f && iequals(f->name, name) ? f : nullptr;
}

// Null both for a node that is no literal and for a literal of another type, so a caller needs one
// test. The pointer refers to text owned by e.
const CompactText* string_text(const Expression& e) {
  const Literal* lit = e.get_if<Kind::Literal>();
  if (!lit) return nullptr;
  const auto* s = lit->get_if<Literal::String>();
  return s ? &s->_0 : nullptr;
}

// The text is the number as it was spelled, not its value: 1.0 and 1.00 are different here. The
// random emulation is recognised by such a spelling.
const CompactText* number_text(const Expression& e) {
  const Literal* lit = e.get_if<Kind::Literal>();
  if (!lit) return nullptr;
  const auto* n = lit->get_if<Literal::Number>();
  return n ? &n->_0 : nullptr;
}

Expression number(std::string text) { return Expression::make<Kind::Literal>(Literal(Literal::Number{std::move(text)})); }

Expression call(std::string_view name, std::vector<Expression> args) {
  return Expression::make<Kind::Function>(make_function(name, std::move(args)));
}

Expression cast_to(Expression e, DataType type) {
  Cast c;
  c.this_ = std::move(e);
  c.to = std::move(type);
  return Expression::make<Kind::Cast>(std::move(c));
}

Expression paren(Expression e) {
  Paren p;
  p.this_ = std::move(e);
  return Expression::make<Kind::Paren>(std::move(p));
}

// Takes the arguments in order, moving in those passed as rvalues. A braced vector would have to
// copy them, as the elements of an initializer list are const.
template <typename... E>
std::vector<Expression> args_of(E&&... e) {
  std::vector<Expression> out;
  out.reserve(sizeof...(e));
  (out.push_back(std::forward<E>(e)), ...);
  return out;
}

// ---- the 64-bit RANDOM() emulation

constexpr std::string_view kRandomLow = "-9.223372036854776E+18";
// Both bounds are kept as text so that they are written digit for digit as they stand here. Since
// is_random_emulation compares the low bound as text, builder and test must go on sharing one
// constant.
constexpr std::string_view kRandomHigh = "9.223372036854776e+18";

// CAST(lo + RANDOM() * (hi - lo) AS BIGINT)
Expression zipf_normal_bounds() {
  // The difference is put in parentheses because the product binds tighter than the subtraction:
  // without them RANDOM() * hi - lo would be read. With a draw of 0 the sum is the low bound, and
  // with 0.5 it is 0.
  Expression spread = binary<Kind::Mul>(Expression::make<Kind::Random>(),
                                        paren(binary<Kind::Sub>(number(std::string(kRandomHigh)),
                                                                number(std::string(kRandomLow)))));
  return cast_to(binary<Kind::Add>(number(std::string(kRandomLow)), std::move(spread)), DataType(DataType::BigInt{}));
}

// Recognises what zipf_normal_bounds builds by its outer shape: a cast to BIGINT over an addition
// whose left side is the low bound, spelled the same. The right side of the addition is not looked
// at, so a change to the builder's outer shape must be made here too.
bool is_random_emulation(const Expression& e) {
  const Cast* c = e.get_if<Kind::Cast>();
  if (!c || !c->to.is<DataType::BigInt>()) return false;
  const BinaryOp* add = c->this_.get_if<Kind::Add>();
  if (!add) return false;
  const CompactText* low = number_text(add->left);
  return low && *low == kRandomLow;
}

// Only the function's name is put in capitals, so the names in the list must be given in capitals
// or they never match.
bool upper_name_in(const Function& f, std::initializer_list<std::string_view> names) {
  const std::string upper = ascii_upper(f.name);
  for (std::string_view n : names)
    if (upper == n) return true;
  return false;
}

// ---- LIKE ANY / LIKE ALL

constexpr std::string_view kLikeAllMarker = "__LIKE_ALL_EXPANSION__";

// The marker must be the sole trailing comment. Parentheses that carry a second comment, or none,
// count as ordinary ones and are kept.
bool has_only_marker(const Paren& p) {
  return p.trailing_comments.size() == 1 && p.trailing_comments.front() == kLikeAllMarker;
}

// The patterns of a quantified LIKE: a tuple's elements, looking through parentheses, else the
// operand itself.
std::vector<Expression> like_quantifier_patterns(const Expression& right) {
  const Expression* e = &right;
  // The parentheses are looked through only to find a tuple. For another operand the clone below
  // is taken from right itself, so its own parentheses stay in the pattern.
  e = &without_parens(*e);
  std::vector<Expression> out;
  if (const Tuple* t = e->get_if<Kind::Tuple>()) {
    for (const Expression& item : t->expressions) out.push_back(item.clone());
  } else {
    out.push_back(right.clone());
  }
  return out;
}

// Turns one quantified LIKE into a chain, with the left side and the escape cloned for each
// pattern because each term owns its operands. x LIKE ANY ('a', 'b') becomes x LIKE 'a' OR x LIKE
// 'b', and with ALL the terms are joined by AND. The patterns must not be empty, as chain would
// then be returned as a default Expression; strip_like_all_markers checks this before the call.
Expression expand_like_quantifier(const LikeOp& like, std::vector<Expression> patterns, Kind like_kind, bool all) {
  Expression chain;
  bool first = true;
  for (Expression& pattern : patterns) {
    LikeOp one;
    one.left = like.left.clone();
    one.right = std::move(pattern);
    if (like.escape) one.escape = like.escape->clone();
    Expression term = like_kind == Kind::ILike ? Expression::make<Kind::ILike>(std::move(one))
                                               : Expression::make<Kind::Like>(std::move(one));
    if (first) {
      chain = std::move(term);
      first = false;
    } else {
      // The chain so far becomes the left operand, so three patterns group as ((p1, p2), p3) in
      // the order they were written.
      chain = all ? binary<Kind::And>(std::move(chain), std::move(term)) : binary<Kind::Or>(std::move(chain), std::move(term));
    }
  }
  // Only an ALL with two or more patterns gets marked parentheses; a single pattern gives one
  // plain LIKE. The size still counts the patterns after the loop, which moves the elements out
  // but does not remove them.
  if (all && patterns.size() > 1) {
    Paren p;
    p.this_ = std::move(chain);
    // The marker lets later steps tell these parentheses from those the query had. An OR around
    // them clears it, which keeps the parentheses, and unwrap_like_all_marker_paren removes the
    // ones still marked.
    p.trailing_comments.emplace_back(kLikeAllMarker);
    return Expression::make<Kind::Paren>(std::move(p));
  }
  return chain;
}

// ---- GENERATE_DATE_ARRAY for Snowflake

// The words of a text, split at runs of White_Space.
std::vector<std::string_view> white_space_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = std::string_view::npos;
  // The loop has no step of its own: decode_utf8 moves i past the character it reads, and at keeps
  // where that character began. A blank of several bytes therefore ends a word at its first byte.
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    const bool blank = quorlane::base::is_white_space(quorlane::base::decode_utf8(text, i));
    if (blank && start != std::string_view::npos) {
      words.push_back(text.substr(start, at - start));
      start = std::string_view::npos;
    } else if (!blank && start == std::string_view::npos) {
      start = at;
    }
  }
  // A word that runs to the end of the text has no blank after it to close it, so it is added
  // here.
  if (start != std::string_view::npos) words.push_back(text.substr(start));
  return words;
}

// The unit of a step that is an INTERVAL, as the join form reads it; absent when none can be read.
std::optional<std::string> interval_step_unit(const Expression& step) {
  const Interval* iv = step.get_if<Kind::Interval>();
  if (!iv) return std::nullopt;
  // A unit given as its own part of the interval wins over one inside the text. Units that are not
  // Simple fall through to the text.
  if (iv->unit)
    if (const auto* simple = iv->unit->get_if<IntervalUnitSpec::Simple>()) {
      // The enum value is used as an index, so the order and number of these names must match
      // IntervalUnitSpec's simple units. A unit added to the enum needs its name here at the same
      // place.
      static constexpr const char* kNames[] = {"YEAR",   "QUARTER", "MONTH",       "WEEK",        "DAY",       "HOUR",
                                               "MINUTE", "SECOND",  "MILLISECOND", "MICROSECOND", "NANOSECOND"};
      return std::string(kNames[static_cast<std::size_t>(simple->unit)]);
    }
  if (!iv->this_) return std::nullopt;
  const CompactText* text = string_text(*iv->this_);
  if (!text) return std::nullopt;
  const std::vector<std::string_view> words = white_space_words(*text);
  // Two words are read as an amount and a unit: '1 day' gives DAY. Three or more words give no
  // unit.
  if (words.size() == 2) return ascii_upper(words[1]);
  if (words.size() != 1) return std::nullopt;
  // A single word counts only if it is a unit itself: 'week' gives WEEK, while '7' gives nothing
  // and the join is then left as it is.
  const std::string unit = ascii_upper(words[0]);
  for (std::string_view known : {"DAY", "WEEK", "YEAR", "HOUR", "MONTH", "MINUTE", "SECOND", "QUARTER"})
    if (unit == known) return unit;
  return std::nullopt;
}

// A bare column named `alias` becomes `replacement` AS alias; inside an alias, the bare columns
// named `alias` become copies of `replacement`.
Expression replace_date_alias_in_projection(Expression item, const std::string& alias, const Expression& replacement) {
  // Bare means without a table qualifier, and the name is compared exactly, case included. A
  // column t.d is not touched when the alias is d.
  auto is_bare = [&](const Expression& e) {
    const Column* c = e.get_if<Kind::Column>();
    return c && !c->table() && c->name.name == alias;
  };
  // A bare column in the projection keeps its output name: d becomes DATEADD(...) AS d, so readers
  // of the query's result still find d.
  if (is_bare(item)) {
    Alias a;
    a.this_ = replacement.clone();
    a.alias = make_identifier(alias);
    return Expression::make<Kind::Alias>(std::move(a));
  }
  if (Alias* a = item.get_if<Kind::Alias>()) {
    // Walks the tree under the alias with a stack of pointers in place of recursion. Replacing a
    // node is sound here because its children have not been pushed yet, so no pointer in the stack
    // refers into the old subtree.
    std::vector<Expression*> work{&a->this_};
    while (!work.empty()) {
      Expression* e = work.back();
      work.pop_back();
      if (is_bare(*e)) {
        *e = replacement.clone();
        // The children of the copy must not be visited. The replacement itself contains a bare
        // column of the same name, inside the cast of the offset, and going down into it would
        // replace that column again without end.
        continue;
      }
      for_each_child(*e, [&](Expression& child) { work.push_back(&child); });
    }
  }
  return item;
}

// The first join of UNNEST(GENERATE_DATE_ARRAY(start, end, INTERVAL ...)) AS alias becomes a
// LATERAL FLATTEN over the offsets, and the projected alias the date at that offset.
bool rewrite_date_array_join(Select& select) {
  for (std::size_t i = 0; i < select.joins.size(); ++i) {
    const Expression& source = select.joins[i].this_;
    // The alias may sit on the UNNEST itself or on an Alias node around it. A join with neither
    // has no name to rewrite in the projection, so it is passed over.
    const UnnestFunc* unnest = source.get_if<Kind::Unnest>();
    std::string alias;
    if (unnest && unnest->alias) {
      alias = unnest->alias->name;
    } else if (const Alias* a = source.get_if<Kind::Alias>(); a && a->this_.is(Kind::Unnest)) {
      unnest = a->this_.get_if<Kind::Unnest>();
      alias = a->alias.name;
    } else {
      continue;
    }
    const Function* series = call_named(unnest->this_, "GENERATE_DATE_ARRAY");
    // A call without an explicit step has no unit to read and is skipped here, as is one whose
    // step gives no unit. The search then goes on to the next join.
    if (!series || series->args.size() < 3) continue;
    const std::optional<std::string> unit = interval_step_unit(series->args[2]);
    if (!unit) continue;
    const Expression& start = series->args[0];
    const Expression& end = series->args[1];

    Expression diff = call("DATEDIFF", args_of(Expression::column(*unit), start.clone(), end.clone()));
    // ARRAY_GENERATE_RANGE leaves out its upper end, while the date series includes its last date,
    // hence the added 1. From 1 to 3 January by DAY the difference is 2, the range runs from 0 up
    // to but not including 3, and the offsets 0, 1 and 2 give three dates.
    Expression range = call("ARRAY_GENERATE_RANGE",
                            args_of(number("0"), binary<Kind::Add>(std::move(diff), number("1"))));
    NamedArgument input;
    input.name = make_identifier("INPUT");
    input.value = std::move(range);
    input.separator = NamedArgSeparator::DArrow;
    Alias table;
    table.this_ = call("FLATTEN", args_of(Expression::make<Kind::NamedArgument>(std::move(input))));
    table.alias = make_identifier("_t0");
    for (const char* name : {"seq", "key", "path", "index"}) table.column_aliases.push_back(make_identifier(name));
    // The aliases go by position over the columns of FLATTEN: SEQ, KEY, PATH, INDEX, VALUE, THIS.
    // The fifth is VALUE, so the query's own alias names the offset, and the names around it must
    // keep their places.
    table.column_aliases.push_back(make_identifier(alias));
    table.column_aliases.push_back(make_identifier("this"));
    Lateral lateral;
    lateral.this_ = Expression::make<Kind::Alias>(std::move(table));
    // The offset is cast to an integer because FLATTEN gives its values as VARIANT. With start
    // 2024-01-01, unit DAY and offset 2 the expression yields 2024-01-03.
    Expression date = call("DATEADD", args_of(Expression::column(*unit),
                                              cast_to(Expression::column(alias), DataType(DataType::Int{})),
                                              cast_to(start.clone(), DataType(DataType::Date{}))));

    // The erase ends the life of source, unnest, series, start and end, which all refer into this
    // join. The expressions that need them have been cloned above, so nothing after this line may
    // use those references.
    select.joins.erase(select.joins.begin() + static_cast<std::ptrdiff_t>(i));
    // A query may have had its sources only in the joins, so the FROM is made if it is missing
    // before the lateral is added to it.
    if (!select.from) select.from.emplace();
    select.from->expressions.push_back(Expression::make<Kind::Lateral>(std::move(lateral)));
    for (Expression& item : select.expressions)
      item = replace_date_alias_in_projection(std::move(item), alias, date);
    return true;
  }
  return false;
}

}  // namespace

namespace dialects {

// Carries the argument, DISTINCT and the filter over to a general aggregate named COUNT_BIG. A
// star is written as a Star argument and takes precedence over an expression; with neither, the
// argument list stays empty.
Expression count_to_count_big(Expression node) {
  CountFunc* count = node.get_if<Kind::Count>();
  if (!count) return node;
  AggregateFunction big;
  big.name = "COUNT_BIG";
  if (count->star)
    big.args.push_back(Expression::make<Kind::Star>());
  else if (count->this_)
    big.args.push_back(std::move(*count->this_));
  big.distinct = count->distinct;
  big.filter = std::move(count->filter);
  return Expression::make<Kind::AggregateFunction>(std::move(big));
}

Expression current_time_to_localtime(Expression node) {
  if (!call_named(node, "current_time")) return node;
  return Expression::make<Kind::Localtime>();
}

Expression rewrite_snowflake_repeat(Expression node) {
  Function* f = node.get_if<Kind::Function>();
  if (!f || !iequals(f->name, "repeat") || f->args.size() != 2) return node;
  const CompactText* text = string_text(f->args[0]);
  // Only a repeat of exactly one space is changed: REPEAT(' ', n) becomes REPEAT(' ', CAST(n AS
  // BIGINT)). A count that is already a cast, to whatever type, is left alone, so running the rule
  // twice does not nest casts.
  if (!text || *text != " " || f->args[1].is(Kind::Cast)) return node;
  f->args[1] = cast_to(std::move(f->args[1]), DataType(DataType::BigInt{}));
  // The call is no longer the one that was read, so the source span and the inferred type recorded
  // for it are dropped rather than left to describe the old form.
  f->span.reset();
  f->inferred_type.reset();
  return node;
}

Expression rewrite_snowflake_random(Expression node) {
  Function* f = node.get_if<Kind::Function>();
  if (!f || !upper_name_in(*f, {"ZIPF", "NORMAL", "UNIFORM", "RANDSTR"})) return node;
  for (Expression& arg : f->args) {
    Rand* r = arg.get_if<Kind::Rand>();
    // Only a RAND with a seed and without bounds has the form RANDOM(seed). The others stay as
    // they are, and the loop goes on to the next argument.
    if (!r || !r->seed || r->lower || r->upper) continue;
    arg = call("RANDOM", args_of(std::move(*r->seed)));
  }
  return node;
}

// Outside a generator call a RANDOM, or a RAND without bounds, becomes the emulated 64-bit value.
// An argument of ZIPF, NORMAL or UNIFORM that already has that form is turned back into a plain
// Random, which works only if the argument is rewritten before the call around it.
Expression rewrite_snowflake_generators(Expression node) {
  if (Function* f = node.get_if<Kind::Function>()) {
    if (upper_name_in(*f, {"ZIPF", "NORMAL", "UNIFORM"}))
      for (Expression& arg : f->args)
        if (is_random_emulation(arg)) arg = Expression::make<Kind::Random>();
    return node;
  }
  if (node.is(Kind::Random)) return zipf_normal_bounds();
  if (const Rand* r = node.get_if<Kind::Rand>(); r && !r->lower && !r->upper) return zipf_normal_bounds();
  return node;
}

// ISNULL(JSON_QUERY(...), JSON_VALUE(...)) is reduced to its first argument. The order counts:
// with JSON_VALUE first, or with a third argument, the call is left alone.
Expression rewrite_tsql_isnull_json(Expression node) {
  Function* f = node.get_if<Kind::Function>();
  if (!f || !iequals(f->name, "isnull") || f->args.size() != 2) return node;
  if (!call_named(f->args[0], "json_query") || !call_named(f->args[1], "json_value")) return node;
  return std::move(f->args[0]);
}

Expression keep_tsql_json_query(Expression node) {
  JsonExtractFunc* j = node.get_if<Kind::JsonQuery>();
  // The plain call built below has room for the value and the path only. A node with one of these
  // options is therefore kept, as the option would be lost.
  if (!j || j->returning || j->wrapper_option || j->quotes_option || j->on_scalar_string || j->on_error) return node;
  return call("JSON_QUERY", args_of(std::move(j->this_), std::move(j->path)));
}

Expression remap_duckdb_type_kind(Expression node) {
  if (const DataType* t = node.get_if<Kind::DataType>(); t && (t->is<DataType::Char>() || t->is<DataType::VarChar>()))
    return Expression::make<Kind::DataType>(DataType(DataType::Text{}));
  return node;
}

// Does three jobs by kind: protects an OR under an AND, keeps the parentheses of an expanded ALL
// under an OR, and expands quantified LIKEs. The first two deal with what the third produces, so
// they rely on an operand being expanded before the AND or OR above it is seen.
Expression strip_like_all_markers(Expression node) {
  switch (node.kind()) {
    case Kind::And: {
      BinaryOp& op = node.get<Kind::And>();
      // AND binds tighter than OR, so an expanded ANY below an AND needs parentheses. For b AND x
      // LIKE ANY ('p', 'q') this gives b AND (x LIKE 'p' OR x LIKE 'q'); without them the second
      // test would stand apart from b.
      for (Expression* side : {&op.left, &op.right})
        if (side->is(Kind::Or)) *side = paren(std::move(*side));
      return node;
    }
    case Kind::Or: {
      BinaryOp& op = node.get<Kind::Or>();
      // Clearing the comment turns the marked parentheses into ordinary ones, which the later
      // unwrapping leaves in place.
      for (Expression* side : {&op.left, &op.right})
        if (Paren* p = side->get_if<Kind::Paren>(); p && has_only_marker(*p)) p->trailing_comments.clear();
      return node;
    }
    case Kind::Like:
    case Kind::ILike: {
      const LikeOp& like = *node.get_as<LikeOp>();
      // Other quantifiers are left as written. The comparison is with capitals exactly, so it
      // depends on the quantifier being stored that way.
      if (!like.quantifier || (*like.quantifier != "ANY" && *like.quantifier != "ALL")) return node;
      std::vector<Expression> patterns = like_quantifier_patterns(like.right);
      if (patterns.empty()) return node;
      return expand_like_quantifier(like, std::move(patterns), node.kind(), *like.quantifier == "ALL");
    }
    default: return node;
  }
}

Expression unwrap_like_all_marker_paren(Expression node) {
  Paren* p = node.get_if<Kind::Paren>();
  if (!p || !has_only_marker(*p)) return node;
  return std::move(p->this_);
}

namespace {

// The flag rewrites only the items that say where NULLs go; a list without one stays as it is.
bool states_null_placement(const std::vector<Ordered>& items) {
  // The test is whether a placement is written, not which one: NULLS LAST counts as much as NULLS
  // FIRST.
  for (const Ordered& item : items)
    if (item.nulls_first) return true;
  return false;
}

}  // namespace

// Looks at the ORDER BY lists the node itself holds, including those of its WINDOW clause, and
// does not go down into its children. A nested query or a window function must be asked about
// separately.
bool states_null_placement_in(const Expression& node) {
  const auto states = [](const std::optional<OrderBy>& order_by) {
    return order_by && states_null_placement(order_by->expressions);
  };
  switch (node.kind()) {
    case Kind::Select: {
      const Select& s = node.get<Kind::Select>();
      if (states(s.order_by)) return true;
      if (s.windows)
        for (const NamedWindow& w : *s.windows)
          if (states_null_placement(w.spec.order_by)) return true;
      return false;
    }
    case Kind::Union: return states(node.get<Kind::Union>().order_by);
    case Kind::Intersect: return states(node.get<Kind::Intersect>().order_by);
    case Kind::Except: return states(node.get<Kind::Except>().order_by);
    case Kind::Subquery: return states(node.get<Kind::Subquery>().order_by);
    case Kind::WindowFunction: return states_null_placement(node.get<Kind::WindowFunction>().over.order_by);
    default: return false;
  }
}

namespace {

// An extension may be a node of its own or still an ordinary function call with its name, so both
// forms are tested. One such item among plain grouping columns is enough.
bool groups_by_extension(const Select& s) {
  if (!s.group_by) return false;
  for (const Expression& e : s.group_by->expressions) {
    if (e.is(Kind::Rollup) || e.is(Kind::Cube) || e.is(Kind::GroupingSets)) return true;
    const Function* f = e.get_if<Kind::Function>();
    if (f && (quorlane::base::ascii_iequals(f->name, "ROLLUP") || quorlane::base::ascii_iequals(f->name, "CUBE") ||
              quorlane::base::ascii_iequals(f->name, "GROUPING SETS")))
      return true;
  }
  return false;
}

}  // namespace

// Rewrites the ORDER BY lists of this one node and says in the answer whether a list with a
// written placement was found. unplaced is handed on to apply_order_flag_to_items, through which
// the walk learns of a position it could not resolve.
RuleAnswer apply_order_flag_answer(Expression node, DialectType dialect, bool* unplaced) {
  bool acted = false;
  auto flag_items = [&](std::vector<Ordered>& items, std::span<const Expression> projection = {},
                        bool aggregate_aliases = false) {
    if (!states_null_placement(items)) return;
    acted = true;
    apply_order_flag_to_items(items, dialect, projection, aggregate_aliases, unplaced);
  };
  auto flag = [&](std::optional<OrderBy>& order_by) {
    if (order_by) flag_items(order_by->expressions);
  };
  switch (node.kind()) {
    case Kind::Select: {
      Select& s = node.get<Kind::Select>();
      // A DISTINCT ON is rebuilt from its ORDER BY, which places NULLs as the source did.
      // A grouping extension is rebuilt with its ORDER BY outside the grouped query, where an
      // alias is a column of its own.
      // A star over one derived table shows its columns by the table's own names.
      if (s.order_by && !s.distinct_on) {
        // star_outputs is asked only when a placement is written, as the list is otherwise left
        // alone. The vector is held in shown because the span below only refers to it and must not
        // outlive it.
        const std::optional<std::vector<Expression>> shown =
            states_null_placement(s.order_by->expressions) ? star_outputs(s) : std::nullopt;
        flag_items(s.order_by->expressions, shown ? std::span<const Expression>(*shown) : std::span<const Expression>(s.expressions),
                   !groups_by_extension(s));
      }
      // These calls leave the projection empty: the keys of a window are not positions in the
      // query's output, so they must not be looked up there.
      if (s.windows)
        for (NamedWindow& w : *s.windows) flag_items(w.spec.order_by);
      break;
    }
    case Kind::Union: flag(node.get<Kind::Union>().order_by); break;
    case Kind::Intersect: flag(node.get<Kind::Intersect>().order_by); break;
    case Kind::Except: flag(node.get<Kind::Except>().order_by); break;
    case Kind::Subquery: flag(node.get<Kind::Subquery>().order_by); break;
    case Kind::WindowFunction: flag_items(node.get<Kind::WindowFunction>().over.order_by); break;
    default: break;
  }
  return {std::move(node), acted};
}

Expression apply_order_flag(Expression node, DialectType dialect) {
  return std::move(apply_order_flag_answer(std::move(node), dialect).node);
}

// Maps character types and timestamps with a time zone to TEXT and BIT to an integer spelled
// INTEGER. A timestamp without a time zone and types not named here come back as given.
DataType timestamptz_for_sqlite(DataType type) {
  if (type.is<DataType::Char>() || type.is<DataType::VarChar>() || type.is<DataType::TextWithLength>())
    return DataType(DataType::Text{});
  if (type.is<DataType::Bit>()) {
    DataType::Int integer;
    integer.integer_spelling = true;
    return DataType(integer);
  }
  if (const auto* ts = type.get_if<DataType::Timestamp>(); ts && ts->timezone) return DataType(DataType::Text{});
  if (const auto* custom = type.get_if<DataType::Custom>()) {
    std::string_view name = custom->name;
    // Drops a length or precision before the names are compared: nvarchar(50) is cut to nvarchar
    // and becomes TEXT. Without a parenthesis find gives npos and substr keeps the whole name.
    name = quorlane::base::trim_white_space(name.substr(0, name.find('(')));
    for (std::string_view text_like : {"nchar", "nvarchar", "tsvector", "timestamptz", "TIMESTAMP WITH TIME ZONE"})
      if (iequals(name, text_like)) return DataType(DataType::Text{});
  }
  return type;
}

Expression rewrite_timestamptz_for_sqlite(Expression node) {
  if (DataType* t = node.get_if<Kind::DataType>()) {
    *t = timestamptz_for_sqlite(std::move(*t));
  } else if (CreateTable* table = node.get_if<Kind::CreateTable>()) {
    // A column definition holds its type as a plain DataType, not as an expression node, so the
    // branch for type nodes does not cover it and the table's columns are converted here.
    for (ColumnDef& column : table->columns) column.data_type = timestamptz_for_sqlite(std::move(column.data_type));
  }
  return node;
}

Result<Expression> rewrite_date_functions_for_snowflake(Expression node) {
  // GENERATE_DATE_ARRAY under ARRAY_SIZE, and as a FROM source of a query none of whose joins
  // matched, go to the date-array helpers.
  if (Select* s = node.get_if<Kind::Select>()) {
    // The join form is tried first, and the query goes to the helper for FROM sources only if no
    // join was rewritten. That helper takes the Select by move, so node must not be used after the
    // call.
    if (rewrite_date_array_join(*s)) return node;
    return generate_date_array_to_flatten_b(std::move(*s));
  }
  if (const UnaryFunc* size = node.get_if<Kind::ArraySize>())
    if (const Function* series = call_named(size->this_, "GENERATE_DATE_ARRAY"); series && series->args.size() >= 2)
      return generate_date_array_to_flatten(*series);
  return node;
}

// The walks of the closures above.

Result<Expression> walk_count_to_count_big(Expression statement) {
  // acting_on names the kinds the rule is for, so it has to list each kind that the rule can
  // change.
  return rewrite_walk(std::move(statement), acting_on({Kind::Count}, count_to_count_big));
}

Result<Expression> walk_count_to_count_big_watched(Expression statement, bool& changed, WalkWatch* watch) {
  return rewrite_walk(std::move(statement), acting_on({Kind::Count}, count_to_count_big), changed, watch);
}
Result<Expression> walk_current_time_to_localtime(Expression statement) {
  return rewrite_walk(std::move(statement), current_time_to_localtime);
}
Result<Expression> walk_rewrite_snowflake_repeat(Expression statement) {
  return rewrite_walk(std::move(statement), rewrite_snowflake_repeat);
}
Result<Expression> walk_rewrite_snowflake_random(Expression statement) {
  return rewrite_walk(std::move(statement), rewrite_snowflake_random);
}
Result<Expression> walk_rewrite_snowflake_generators(Expression statement) {
  return rewrite_walk(std::move(statement), rewrite_snowflake_generators);
}
Result<Expression> walk_rewrite_tsql_isnull_json(Expression statement) {
  return rewrite_walk(std::move(statement), rewrite_tsql_isnull_json);
}
Result<Expression> walk_keep_tsql_json_query(Expression statement) {
  return rewrite_walk(std::move(statement), keep_tsql_json_query);
}
Result<Expression> walk_remap_duckdb_type_kind(Expression statement) {
  return rewrite_walk(std::move(statement), remap_duckdb_type_kind);
}
Result<Expression> walk_strip_like_all_markers(Expression statement) {
  return rewrite_walk(std::move(statement),
                      acting_on({Kind::And, Kind::Or, Kind::Like, Kind::ILike}, strip_like_all_markers));
}
Result<Expression> walk_unwrap_like_all_marker_paren(Expression statement) {
  return rewrite_walk(std::move(statement), acting_on({Kind::Paren}, unwrap_like_all_marker_paren));
}
Result<Expression> walk_rewrite_timestamptz_for_sqlite(Expression statement) {
  return rewrite_walk(std::move(statement), rewrite_timestamptz_for_sqlite);
}
Result<Expression> walk_rewrite_date_functions_for_snowflake(Expression statement) {
  bool changed = false;
  return walk_rewrite_date_functions_for_snowflake_noting(std::move(statement), changed);
}

namespace {

bool is_date_array_call(const Expression& e) { return call_named(e, "GENERATE_DATE_ARRAY") != nullptr; }

// Whether a FROM item or a join of the query is an UNNEST of GENERATE_DATE_ARRAY, the only sources
// the date-array helpers rebuild.
bool reads_date_array(const Select& s) {
  const auto unnests_dates = [](const Expression& source) {
    const Alias* a = source.get_if<Kind::Alias>();
    // Both arms of the conditional are lvalues of the same type, so no temporary Expression is
    // made and u points into the query itself.
    const UnnestFunc* u = (a ? a->this_ : source).get_if<Kind::Unnest>();
    return u && is_date_array_call(u->this_);
  };
  if (s.from)
    for (const Expression& item : s.from->expressions)
      if (unnests_dates(item)) return true;
  for (const Join& j : s.joins)
    if (unnests_dates(j.this_)) return true;
  return false;
}

}  // namespace

Result<Expression> walk_rewrite_date_functions_for_snowflake_noting(Expression statement, bool& changed) {
  return rewrite_walk(std::move(statement),
                      acting_on({Kind::Select, Kind::ArraySize}, [](Expression node) -> Result<RuleAnswer> {
                        const Select* s = node.get_if<Kind::Select>();
                        const UnaryFunc* size = node.get_if<Kind::ArraySize>();
                        // The test comes before the rule because the rule consumes the node and
                        // cannot say whether it changed it. A query without a date array source is
                        // answered as unchanged and never reaches the helpers.
                        if ((s && !reads_date_array(*s)) || (size && !is_date_array_call(size->this_)))
                          return unchanged(std::move(node));
                        auto out = rewrite_date_functions_for_snowflake(std::move(node));
                        if (!out) return unexpected(std::move(out).error());
                        return rewritten(std::move(*out));
                      }),
                      changed);
}

namespace {

// The ORDER BY of a set operation sits on its last query, where a position names a column of the
// operation, not an item of that query: it is placed first, without reading the query's items.
Result<Expression> apply_set_operation_order_flag(Expression node, DialectType dialect) {
  // The pointers found here and below refer into node, so node must stay where it is until the
  // return at the end.
  Expression* last = nullptr;
  if (Union* u = node.get_if<Kind::Union>()) last = &u->right;
  else if (Intersect* i = node.get_if<Kind::Intersect>()) last = &i->right;
  else if (Except* e = node.get_if<Kind::Except>()) last = &e->right;
  if (!last) return node;
  // The chain to the last query is short in practice but may be long: a loop, not recursion.
  for (;;) {
    if (Union* u = last->get_if<Kind::Union>()) last = &u->right;
    else if (Intersect* i = last->get_if<Kind::Intersect>()) last = &i->right;
    else if (Except* e = last->get_if<Kind::Except>()) last = &e->right;
    else break;
  }
  // A last operand in parentheses is a Subquery, not a Select, and its ORDER BY is its own; the
  // set operation then has nothing to place here.
  Select* s = last->get_if<Kind::Select>();
  if (!s || !s->order_by) return node;
  // A key by position names an output column of the operation, whose names are the first
  // query's: its null test reads that name, as a test of the number would be a constant.
  // A SELECT * over one derived table takes its names from that table's query.
  const Select* head = nullptr;
  // Goes down the left side to the first query, through set operations and subqueries alike. In
  // SELECT a AS x ... UNION SELECT b ... ORDER BY 1 it ends at the first query, whose item 1 is
  // named x.
  for (const Expression* first = &node; first;) {
    if (const Union* u = first->get_if<Kind::Union>()) first = &u->left;
    else if (const Intersect* i = first->get_if<Kind::Intersect>()) first = &i->left;
    else if (const Except* e = first->get_if<Kind::Except>()) first = &e->left;
    else if (const Subquery* q = first->get_if<Kind::Subquery>()) first = &q->this_;
    else {
      head = first->get_if<Kind::Select>();
      first = nullptr;
      // The search goes on only for a lone star over a single derived table without joins. With
      // another source beside it the star would show more columns, and the positions would no
      // longer match the derived table's.
      if (head && head->expressions.size() == 1 && head->expressions.front().is(Kind::Star) && head->joins.empty() &&
          head->from && head->from->expressions.size() == 1 && head->from->expressions.front().is(Kind::Subquery))
        first = &head->from->expressions.front();
    }
  }
  std::vector<Expression> outputs;
  if (head) {
    outputs.reserve(head->expressions.size());
    for (const Expression& item : head->expressions) {
      // One entry is made for each item, named or not, so that position n stays at index n - 1.
      // Leaving out an unnamed item would shift the later positions onto wrong columns.
      Column column;
      if (const Alias* a = item.get_if<Kind::Alias>()) column.name = a->alias;
      else if (const Column* c = item.get_if<Kind::Column>()) column.name = c->name;
      // No name to test: the position stays, and the null test is refused below.
      if (column.name.name.empty()) outputs.push_back(Expression::make<Kind::Star>());
      else outputs.push_back(Expression::make<Kind::Column>(std::move(column)));
    }
  }
  // Counts keys that are an IS NULL test of a literal. The query may contain such a key itself, so
  // only the difference between before and after shows that the rewrite made one.
  const auto constant_tests = [&s] {
    std::size_t n = 0;
    for (const Ordered& key : s->order_by->expressions)
      if (const IsNull* test = key.this_.get_if<Kind::IsNull>(); test && test->this_.is(Kind::Literal)) ++n;
    return n;
  };
  const std::size_t written = constant_tests();
  apply_order_flag_to_items(s->order_by->expressions, dialect, outputs);
  // For ORDER BY 1 NULLS LAST over a first item a + 1 without an alias, the null test can only
  // read the number. The count goes from 0 to 1 and the statement is refused, since a test of a
  // constant would not order the NULLs at all.
  if (constant_tests() != written)
    return unexpected(Error::unsupported("NULLS FIRST or LAST on a set operation's output column without a name", "MySQL"));
  return node;
}

// Whether a query's ORDER BY comes out otherwise when it is the last query of a set operation,
// where it is placed without reading the query's items (and despite a DISTINCT ON): a position
// key, or a DISTINCT ON, beside a key with a placement. Kept broad, as it only sends the
// statement the longer way.
bool placed_otherwise_under_set_operation(const Select& s) {
  if (!s.order_by) return false;
  bool placement = false;
  bool number = false;
  for (const Ordered& item : s.order_by->expressions) {
    placement = placement || item.nulls_first.has_value();
    // A position may stand under brackets and signs: (1), -(-1).
    const Expression* key = &item.this_;
    // A literal of whatever type counts once the brackets and minus signs are taken off, so a
    // string key also sets the flag; the test errs on the side of deferring.
    while (true) {
      if (const Paren* p = key->get_if<Kind::Paren>()) key = &p->this_;
      else if (const UnaryOp* n = key->get_if<Kind::Neg>()) key = &n->this_;
      else break;
    }
    number = number || key->is(Kind::Literal);
  }
  // The placement and the position may come from different keys: ORDER BY 1, a NULLS FIRST is
  // enough to defer the query.
  return placement && (number || s.distinct_on);
}

}  // namespace

Result<Expression> walk_apply_order_flag(Expression statement, DialectType dialect) {
  bool changed = true;
  return walk_apply_order_flag(std::move(statement), dialect, changed);
}

// Runs one walk in the common case and three when a query had to be deferred. Then the set
// operations place the ORDER BY of their last query first, and a final walk takes the deferred
// queries that were not part of one. Swapping these two would look up a position among the last
// query's own items. changed is written only when the walks come to their end without a refused
// position.
Result<Expression> walk_apply_order_flag(Expression statement, DialectType dialect, bool& changed) {
  // One walk places every ORDER BY where no query reads otherwise as the last one of a set
  // operation, which is nearly always: the set operations' own step needs no search of the tree
  // then. A query that would read otherwise is left for the two steps below, which find every
  // other ORDER BY already placed and leave it as it is.
  bool deferred = false;
  bool once_changed = false;
  // A null test of a place a star hides would test the number, a constant: refused by name.
  bool unplaced = false;
  const auto hidden_place = [] {
    return unexpected(Error::unsupported("NULLS FIRST or LAST on a sort position behind a star", "MySQL"));
  };
  Result<Expression> once = rewrite_walk(
      std::move(statement), acting_on({Kind::Select, Kind::Union, Kind::Intersect, Kind::Except, Kind::Subquery,
                                       Kind::WindowFunction},
                                      [dialect, &deferred, &unplaced](Expression node) -> RuleAnswer {
                                        if (const Select* s = node.get_if<Kind::Select>();
                                            s && placed_otherwise_under_set_operation(*s)) {
                                          // The whole Select is put off, including its WINDOW
                                          // clause; the last walk comes back to it. One such query
                                          // anywhere in the statement is enough to cause the
                                          // further walks.
                                          deferred = true;
                                          return unchanged(std::move(node));
                                        }
                                        return apply_order_flag_answer(std::move(node), dialect, &unplaced);
                                      }),
      once_changed);
  // A refused position ends the work even if other queries were deferred. When the walk itself
  // failed, its own error is returned instead.
  if (once && unplaced) return hidden_place();
  if (!once || !deferred) {
    changed = once_changed;
    return once;
  }
  static constexpr Kind kSetOperations[] = {Kind::Union, Kind::Intersect, Kind::Except};
  Result<Expression> placed(std::move(*once));
  bool first = false;
  // Deferral judges a query without knowing what stands around it, so the statement may contain no
  // set operation. In that case this step is skipped and first stays false.
  if (has_any_kind(*placed, kSetOperations))
    placed = rewrite_walk(std::move(*placed), acting_on({Kind::Union, Kind::Intersect, Kind::Except}, [dialect](Expression node) {
                            return apply_set_operation_order_flag(std::move(node), dialect);
                          }), first);
  if (!placed) return placed;
  bool second = false;
  auto out = rewrite_walk(std::move(*placed),
                          acting_on({Kind::Select, Kind::Union, Kind::Intersect, Kind::Except, Kind::Subquery,
                                     Kind::WindowFunction},
                                    [dialect, &unplaced](Expression node) {
                                      return apply_order_flag_answer(std::move(node), dialect, &unplaced);
                                    }),
                          second);
  if (out && unplaced) return hidden_place();
  // A rewrite in one of the three walks is enough; taking the last walk's flag alone would miss
  // what the earlier ones did.
  changed = once_changed || first || second;
  return out;
}

}  // namespace dialects

namespace transforms {

// The rule is given the same captured object at each node, so what it stores at one node is there
// for the nodes after it and for the caller. The object must live until the walk returns.
Result<Expression> walk_rewrite_lateral(Expression statement, std::optional<Expression>& captured) {
  return rewrite_walk(std::move(statement), [&captured](Expression node) { return rewrite_lateral(std::move(node), captured); });
}

Result<Expression> clean_like_all_markers(Expression statement) {
  bool changed = false;
  return clean_like_all_markers_noting(std::move(statement), changed);
}

// Says whether a node could give the two cleaning walks work. It may say yes too often, as for a
// LIKE with another quantifier, but must not miss a case, because then both walks are skipped. OR
// needs no case of its own: its rule acts only on a marked Paren below it, and the search meets
// that Paren itself.
bool may_clean_like_all_markers(const Expression& e) {
  switch (e.kind()) {
    case Kind::And: {
      const BinaryOp& op = e.get<Kind::And>();
      return op.left.is(Kind::Or) || op.right.is(Kind::Or);
    }
    case Kind::Paren: return has_only_marker(e.get<Kind::Paren>());
    case Kind::Like:
    case Kind::ILike: return e.get_as<LikeOp>()->quantifier.has_value();
    default: return false;
  }
}

// Expands the quantified LIKEs in a first walk and removes the parentheses still marked in a
// second. For a OR x LIKE ALL ('p', 'q') the OR clears the marker and the parentheses stay, while
// the same LIKE alone in a WHERE loses them. The second walk must come after the first, which
// creates the markers and decides which remain.
Result<Expression> clean_like_all_markers_noting(Expression statement, bool& changed) {
  // Most statements hold nothing for the two walks, and a search costs less than they do.
  if (!xform::any_node_where(statement, may_clean_like_all_markers)) {
    changed = false;
    return statement;
  }
  using namespace dialects;
  // The rules act only where a marker or a quantified LIKE is; every other node comes back as it was.
  bool stripped = false;
  auto expanded = rewrite_walk(std::move(statement),
                               acting_on({Kind::And, Kind::Or, Kind::Like, Kind::ILike}, [](Expression node) -> RuleAnswer {
                                 // Repeats the conditions of strip_like_all_markers, which gives
                                 // back only a node and not whether it acted. A new case in that
                                 // rule has to be added here as well, or it would never be reached
                                 // through this walk.
                                 bool acts = false;
                                 if (const BinaryOp* op = node.get_if<Kind::And>()) {
                                   acts = op->left.is(Kind::Or) || op->right.is(Kind::Or);
                                 } else if (const BinaryOp* o = node.get_if<Kind::Or>()) {
                                   for (const Expression* side : {&o->left, &o->right})
                                     if (const Paren* p = side->get_if<Kind::Paren>(); p && has_only_marker(*p)) acts = true;
                                 } else if (node.is(Kind::Like) || node.is(Kind::ILike)) {
                                   const LikeOp& like = *node.get_as<LikeOp>();
                                   acts = like.quantifier && (*like.quantifier == "ANY" || *like.quantifier == "ALL");
                                 }
                                 if (!acts) return unchanged(std::move(node));
                                 return rewritten(strip_like_all_markers(std::move(node)));
                               }),
                               stripped);
  // When the first walk fails, its error is passed on and changed keeps the value the caller gave
  // it.
  if (!expanded) return expanded;
  bool unwrapped = false;
  auto out = rewrite_walk(std::move(*expanded), acting_on({Kind::Paren}, [](Expression node) -> RuleAnswer {
                            const Paren* p = node.get_if<Kind::Paren>();
                            if (!p || !has_only_marker(*p)) return unchanged(std::move(node));
                            return rewritten(unwrap_like_all_marker_paren(std::move(node)));
                          }),
                          unwrapped);
  changed = stripped || unwrapped;
  return out;
}

}  // namespace transforms
}  // namespace vernatic
