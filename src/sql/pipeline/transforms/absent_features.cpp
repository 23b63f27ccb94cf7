#include "sql/pipeline/transforms/absent_features.hpp"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/ascii.hpp"
#include "sql/dialects/generator_config.hpp"
#include "sql/pipeline/kit/dialect_sets.hpp"
#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/kit/passes.hpp"
#include "sql/pipeline/kit/tree_search.hpp"
#include "sql/pipeline/kit/walk.hpp"

namespace vernatic::transforms {

namespace {

using Has = bool GeneratorDialectFacts::*;
using F = GeneratorDialectFacts;

// Each node kind, and below each call kept by name, is refused where the target lacks its fact;
// the percentiles over a window answer to windowed_percentiles besides.
struct Refused {
  Kind kind;
  std::string_view name;
  Has has;
};
constexpr std::array kRefusedKinds{
    Refused{Kind::PercentileCont, "PERCENTILE_CONT", &F::percentile_aggregates},
    Refused{Kind::PercentileDisc, "PERCENTILE_DISC", &F::percentile_aggregates},
    Refused{Kind::Median, "MEDIAN", &F::percentile_aggregates},
    Refused{Kind::ArgMin, "ARG_MIN", &F::arg_min_max_aggregates},
    Refused{Kind::ArgMax, "ARG_MAX", &F::arg_min_max_aggregates},
    Refused{Kind::RegexpExtract, "REGEXP_EXTRACT", &F::regexp_calls},
    Refused{Kind::RegexpExtractAll, "REGEXP_EXTRACT_ALL", &F::regexp_calls},
    Refused{Kind::RegexpReplace, "REGEXP_REPLACE", &F::regexp_calls},
    Refused{Kind::RegexpCount, "REGEXP_COUNT", &F::regexp_calls},
    Refused{Kind::RegexpInstr, "REGEXP_INSTR", &F::regexp_calls},
    Refused{Kind::RegexpSplit, "REGEXP_SPLIT", &F::regexp_calls},
    Refused{Kind::RegexpFullMatch, "REGEXP_FULL_MATCH", &F::regexp_calls},
    // Everyday text and number calls: what emulate-absent-calls left has no exact form.
    Refused{Kind::Cbrt, "CBRT", &F::cbrt_call},
    Refused{Kind::Elt, "ELT", &F::elt_field_calls},
    Refused{Kind::SubstringIndex, "SUBSTRING_INDEX", &F::substring_index_call},
    Refused{Kind::Translate, "TRANSLATE", &F::translate_call},
    Refused{Kind::Reverse, "REVERSE", &F::reverse_call},
    Refused{Kind::Initcap, "INITCAP", &F::initcap_call},
    Refused{Kind::Overlay, "OVERLAY", &F::overlay_call},
    Refused{Kind::Ascii, "ASCII", &F::ascii_call},
    // everyday date and JSON calls: what the target's rules could not write in its own calls is left
    // under the source's name, which the target would refuse or read as another call
    Refused{Kind::DateTrunc, "DATE_TRUNC", &F::date_trunc_calls},
};

// Calls kept by name, as no rule of the source gave them a node of their own.
struct RefusedName {
  std::string_view name;
  Has has;
};
constexpr std::array kRefusedNames{
    RefusedName{"PERCENTILE_CONT", &F::percentile_aggregates},
    RefusedName{"PERCENTILE_DISC", &F::percentile_aggregates},
    RefusedName{"MEDIAN", &F::percentile_aggregates},
    RefusedName{"QUANTILE_CONT", &F::percentile_aggregates},
    RefusedName{"QUANTILE_DISC", &F::percentile_aggregates},
    RefusedName{"ARG_MIN", &F::arg_min_max_aggregates},
    RefusedName{"ARG_MAX", &F::arg_min_max_aggregates},
    RefusedName{"MIN_BY", &F::arg_min_max_aggregates},
    RefusedName{"MAX_BY", &F::arg_min_max_aggregates},
    RefusedName{"REGEXP_LIKE", &F::regexp_calls},
    RefusedName{"REGEXP_EXTRACT", &F::regexp_calls},
    RefusedName{"REGEXP_EXTRACT_ALL", &F::regexp_calls},
    RefusedName{"REGEXP_SUBSTR", &F::regexp_calls},
    RefusedName{"REGEXP_SUBSTR_ALL", &F::regexp_calls},
    RefusedName{"REGEXP_REPLACE", &F::regexp_calls},
    RefusedName{"REGEXP_COUNT", &F::regexp_calls},
    RefusedName{"REGEXP_INSTR", &F::regexp_calls},
    RefusedName{"REGEXP_MATCHES", &F::regexp_calls},
    // Everyday text and number calls: what emulate-absent-calls left has no exact form.
    RefusedName{"CBRT", &F::cbrt_call},
    RefusedName{"GCD", &F::gcd_factorial_calls},
    RefusedName{"LCM", &F::gcd_factorial_calls},
    RefusedName{"FACTORIAL", &F::gcd_factorial_calls},
    RefusedName{"ELT", &F::elt_field_calls},
    RefusedName{"FIELD", &F::elt_field_calls},
    RefusedName{"FIND_IN_SET", &F::find_in_set_call},
    RefusedName{"SUBSTRING_INDEX", &F::substring_index_call},
    RefusedName{"TRANSLATE", &F::translate_call},
    RefusedName{"REVERSE", &F::reverse_call},
    RefusedName{"INITCAP", &F::initcap_call},
    RefusedName{"OVERLAY", &F::overlay_call},
    RefusedName{"ASCII", &F::ascii_call},
    RefusedName{"PRINTF", &F::printf_call},
    RefusedName{"DATE_TRUNC", &F::date_trunc_calls},
    RefusedName{"FROM_UNIXTIME", &F::from_unixtime_calls},
    RefusedName{"MAKE_INTERVAL", &F::make_interval_calls},
    RefusedName{"JSON_LENGTH", &F::json_length_calls},
    RefusedName{"JSONB_BUILD_OBJECT", &F::jsonb_build_object_calls},
};

constexpr Has kHasFacts[] = {&F::percentile_aggregates, &F::windowed_percentiles, &F::arg_min_max_aggregates,
                             &F::window_ignore_nulls, &F::regexp_calls, &F::regexp_match_flags,
                             // everyday text and number calls
                             &F::cbrt_call, &F::gcd_factorial_calls, &F::elt_field_calls, &F::find_in_set_call,
                             &F::substring_index_call, &F::translate_call, &F::reverse_call, &F::initcap_call,
                             &F::overlay_call, &F::ascii_call, &F::printf_call,
                             // everyday date and JSON calls
                             &F::date_trunc_calls, &F::from_unixtime_calls, &F::make_interval_calls,
                             &F::json_length_calls, &F::jsonb_build_object_calls};


// The parts of a date the EXTRACT (and DATE_PART) of each of these targets reads, upper-cased; a
// part of another dialect that no rule wrote in the target's terms is refused by its name rather
// than left to the engine, which refuses it. Other targets are not judged.
using normalise::DialectSet;

struct ExtractWords {
  DialectSet targets;
  std::string_view words;
};
constexpr ExtractWords kExtractWords[] = {
    {DialectSet::of(DialectType::PostgreSQL),
     " CENTURY DAY DAYS DECADE DOW DOY EPOCH HOUR HOURS ISODOW ISOYEAR JULIAN MICROSECOND MICROSECONDS MILLENNIUM "
     "MILLISECOND MILLISECONDS MINUTE MINUTES MONTH MONTHS QUARTER SECOND SECONDS TIMEZONE TIMEZONE_HOUR "
     "TIMEZONE_MINUTE WEEK YEAR YEARS "},
    {DialectSet::of(DialectType::MySQL),
     " MICROSECOND SECOND MINUTE HOUR DAY WEEK MONTH QUARTER YEAR SECOND_MICROSECOND MINUTE_MICROSECOND MINUTE_SECOND "
     "HOUR_MICROSECOND HOUR_SECOND HOUR_MINUTE DAY_MICROSECOND DAY_SECOND DAY_MINUTE DAY_HOUR YEAR_MONTH "},
    // DuckDB's specifiers with their abbreviations: MySQL's spans (YEAR_MONTH, DAY_HOUR) are none.
    {DialectSet::of(DialectType::DuckDB),
     " YEAR Y YEARS YR YRS MONTH MON MONTHS MONS DAY DAYS D DAYOFMONTH DECADE DECADES DECS CENTURY CENT CENTURIES C "
     "MILLENNIUM MIL MILLENNIUMS MILLENNIA MILS MILLENIUM MICROSECONDS MICROSECOND US USEC USECS USECOND USECONDS "
     "MILLISECONDS MILLISECOND MS MSEC MSECS MSECOND MSECONDS SECOND SEC SECONDS SECS S MINUTE MIN MINUTES MINS M "
     "HOUR HR HOURS HRS H EPOCH DOW DAYOFWEEK WEEKDAY ISODOW WEEK WEEKS W WEEKOFYEAR DOY DAYOFYEAR QUARTER QUARTERS "
     "YEARWEEK ISOYEAR ERA TIMEZONE TIMEZONE_HOUR TIMEZONE_MINUTE JULIAN "},
};
// BigQuery's EXTRACT of the DATE or TIME of a value, and of a week from a named day: only BigQuery
// reads those parts.
constexpr DialectSet kExtractsDatesAndNamedWeeks = DialectSet::of(DialectType::BigQuery);

// The part an EXTRACT, or a DATE_PART of a part word, takes that the target does not read.
std::optional<std::string> unread_part(const Expression& e, DialectType target) {
  std::string word;
  if (const ExtractFunc* x = e.get_if<Kind::Extract>()) {
    std::string own;
    if (x->field.is<DateTimeField::Date>()) own = "DATE";
    else if (x->field.is<DateTimeField::Time>()) own = "TIME";
    else if (const auto* w = x->field.get_if<DateTimeField::WeekWithModifier>()) own = "WEEK(" + std::string(w->_0) + ")";
    if (!own.empty())
      return kExtractsDatesAndNamedWeeks.has(target) ? std::nullopt : std::optional<std::string>("EXTRACT of the part " + own);
    const auto* custom = x->field.get_if<DateTimeField::Custom>();
    if (!custom) return std::nullopt;
    word = std::string(custom->_0);
  } else if (const Function* f = e.get_if<Kind::Function>(); f && f->args.size() == 2 && normalise::iequals(f->name, "DATE_PART")) {
    if (const Var* v = f->args[0].get_if<Kind::Var>()) word = std::string(v->this_);
    else if (const Identifier* id = f->args[0].get_if<Kind::Identifier>()) word = std::string(id->name);
    else return std::nullopt;
  } else {
    return std::nullopt;
  }
  for (const ExtractWords& w : kExtractWords) {
    if (!w.targets.has(target)) continue;
    const std::string key = " " + quorlane::base::ascii_upper(word) + " ";
    if (w.words.find(key) != std::string_view::npos) return std::nullopt;
    return "EXTRACT of the part " + quorlane::base::ascii_upper(word);
  }
  return std::nullopt;
}

bool may_take_an_unread_part(const Expression& e) {
  if (const ExtractFunc* x = e.get_if<Kind::Extract>())
    return x->field.is<DateTimeField::Date>() || x->field.is<DateTimeField::Time>() ||
           x->field.is<DateTimeField::WeekWithModifier>() || x->field.is<DateTimeField::Custom>();
  const Function* f = e.get_if<Kind::Function>();
  return f && f->args.size() == 2 && normalise::iequals(f->name, "DATE_PART") &&
         (f->args[0].is(Kind::Var) || f->args[0].is(Kind::Identifier));
}

// The name a call goes by, when it is a call kept by name.
std::optional<std::string_view> call_name(const Expression& e) {
  if (const Function* f = e.get_if<Kind::Function>()) return std::string_view(f->name);
  if (const AggregateFunction* a = e.get_if<Kind::AggregateFunction>()) return std::string_view(a->name);
  return std::nullopt;
}

// What refused_fact asks of every call and node it is given, as tables: most nodes are of no
// refused kind and most calls' names have no refused name of their length and first letter.
struct RefusedLookup {
  std::array<std::int8_t, std::size_t{kKindCount} + 1> by_kind{};
  // Bit n of a letter's entry: some refused name of n letters starts with it.
  std::array<std::uint32_t, 26> lengths{};
  RefusedLookup() {
    by_kind.fill(-1);
    for (std::size_t i = kRefusedKinds.size(); i-- > 0;)
      by_kind[static_cast<std::size_t>(kRefusedKinds[i].kind)] = static_cast<std::int8_t>(i);
    for (const RefusedName& r : kRefusedNames) lengths[static_cast<std::size_t>(r.name[0] - 'A')] |= length_bit(r.name.size());
  }
  static std::uint32_t length_bit(std::size_t n) { return n < 32 ? std::uint32_t{1} << n : 0; }
  bool may_name(std::string_view called) const {
    if (called.empty()) return false;
    const char first = quorlane::base::ascii_upper(called[0]);
    return first >= 'A' && first <= 'Z' && (lengths[static_cast<std::size_t>(first - 'A')] & length_bit(called.size())) != 0;
  }
};
const RefusedLookup& refused_lookup() {
  static const RefusedLookup table;
  return table;
}

// The refusal that applies to the node itself, if any.
const Has* refused_fact(const Expression& e, std::string_view& name) {
  const RefusedLookup& table = refused_lookup();
  if (const std::int8_t at = table.by_kind[static_cast<std::size_t>(e.kind())]; at >= 0) {
    const Refused& r = kRefusedKinds[static_cast<std::size_t>(at)];
    name = r.name;
    return &r.has;
  }
  if (std::optional<std::string_view> called = call_name(e); called && table.may_name(*called)) {
    for (const RefusedName& r : kRefusedNames) {
      if (normalise::iequals(*called, r.name)) {
        name = r.name;
        return &r.has;
      }
    }
  }
  return nullptr;
}

// The percentile a window applies, under its WITHIN GROUP if it has one.
std::optional<std::string_view> windowed_percentile(const WindowFunction& w) {
  const Expression* inner = &w.this_;
  if (const WithinGroup* g = inner->get_if<Kind::WithinGroup>()) inner = &g->this_;
  std::string_view name;
  const Has* has = refused_fact(*inner, name);
  if (has && *has == &F::percentile_aggregates) return name;
  return std::nullopt;
}

// Text aggregates over a window. These targets read no ORDER BY inside an aggregate over a window,
// and these have no GROUP_CONCAT over a window at all.
constexpr DialectSet kNoOrderInWindowedAggregate = DialectSet::of(DialectType::PostgreSQL);
constexpr DialectSet kNoWindowedGroupConcat = normalise::sets::kMysqlFamily;

bool ordered(const std::optional<std::vector<Ordered>>& order) { return order && !order->empty(); }

std::optional<std::string_view> windowed_text_aggregate(const WindowFunction& w, DialectType target) {
  const Expression* inner = &w.this_;
  const WithinGroup* g = inner->get_if<Kind::WithinGroup>();
  if (g) inner = &g->this_;
  if (const GroupConcatFunc* c = inner->get_if<Kind::GroupConcat>()) {
    if (kNoWindowedGroupConcat.has(target)) return "GROUP_CONCAT over a window";
    if (kNoOrderInWindowedAggregate.has(target) && (g || ordered(c->order_by))) return "GROUP_CONCAT with ORDER BY over a window";
  }
  if (const StringAggFunc* a = inner->get_if<Kind::StringAgg>();
      a && kNoOrderInWindowedAggregate.has(target) && (g || ordered(a->order_by)))
    return "STRING_AGG with ORDER BY over a window";
  if (const ListAggFunc* a = inner->get_if<Kind::ListAgg>();
      a && kNoOrderInWindowedAggregate.has(target) && (g || ordered(a->order_by)))
    return "LISTAGG with ORDER BY over a window";
  return std::nullopt;
}

// These targets take no DISTINCT in an aggregate over a window.
constexpr DialectSet kNoDistinctInWindowedAggregate =
    DialectSet::of(DialectType::PostgreSQL, DialectType::MySQL, DialectType::SQLite, DialectType::TSQL,
                   DialectType::Fabric, DialectType::Spark, DialectType::Databricks, DialectType::Trino,
                   DialectType::Presto, DialectType::Athena);

bool windowed_distinct_aggregate(const WindowFunction& w) {
  if (const CountFunc* c = w.this_.get_if<Kind::Count>()) return c->distinct;
  const AggFunc* a = w.this_.get_as<AggFunc>();
  return a && a->distinct;
}

std::optional<bool>* null_treatment(Expression& e) {
  if (ValueFunc* v = e.get_if<Kind::FirstValue>()) return &v->ignore_nulls;
  if (ValueFunc* v = e.get_if<Kind::LastValue>()) return &v->ignore_nulls;
  if (LeadLagFunc* l = e.get_if<Kind::Lag>()) return &l->ignore_nulls;
  if (LeadLagFunc* l = e.get_if<Kind::Lead>()) return &l->ignore_nulls;
  if (NthValueFunc* n = e.get_if<Kind::NthValue>()) return &n->ignore_nulls;
  return nullptr;
}

// A match with flags, for a target whose match takes none: i and c (the later of them wins, as
// in every dialect that reads both) become the case-insensitive or the plain match; any other
// flag, or flags that are no literal, have no such form.
Result<Expression> match_without_flags(Expression node, DialectType target) {
  RegexpFunc& r = node.get<Kind::RegexpLike>();
  const CompactText* text = normalise::string_text(*r.flags);
  // Flags that are no literal cannot be read here: they stand as a flag no rule takes.
  const std::string_view flags = text ? text->view() : std::string_view("?");
  if (flags.find_first_not_of("ic") != std::string_view::npos)
    return unexpected(Error::unsupported("a regular-expression match with flags other than i and c", dialect_name(target)));
  if (flags.empty() || flags.back() == 'c') {
    r.flags.reset();
    return node;
  }
  RegexpILike i;
  i.this_ = std::move(r.this_);
  i.expression = std::move(r.pattern);
  return Expression::make<Kind::RegexpILike>(std::move(i));
}

Result<Expression> refuse_absent(Expression node, DialectType target) {
  const GeneratorDialectFacts& facts = generator_dialect_facts(target);
  const auto refused = [target](std::string feature) -> Result<Expression> {
    return unexpected(Error::unsupported(feature, dialect_name(target)));
  };
  std::string_view name;
  if (const Has* has = refused_fact(node, name); has && !(facts.**has)) return refused(std::string(name));
  if (std::optional<std::string> part = unread_part(node, target)) return refused(std::move(*part));
  // The walk leaves the call under WITHIN GROUP to the WITHIN GROUP node.
  if (const WithinGroup* g = node.get_if<Kind::WithinGroup>()) {
    if (const Has* has = refused_fact(g->this_, name); has && !(facts.**has)) return refused(std::string(name));
  }
  if (std::optional<bool>* treatment = facts.window_ignore_nulls ? nullptr : null_treatment(node)) {
    if (*treatment == true) return refused("IGNORE NULLS");
    // RESPECT NULLS is the default, which such a target need not read either.
    treatment->reset();
  }
  if (!facts.regexp_match_flags) {
    if (const RegexpFunc* r = node.get_if<Kind::RegexpLike>(); r && r->flags) return match_without_flags(std::move(node), target);
    if (const RegexpILike* r = node.get_if<Kind::RegexpILike>(); r && r->flag)
      return refused("a regular-expression match with flags other than i and c");
  }
  if (const WindowFunction* w = node.get_if<Kind::WindowFunction>(); w && !facts.windowed_percentiles) {
    if (std::optional<std::string_view> p = windowed_percentile(*w)) return refused(std::string(*p) + " over a window");
  }
  if (const WindowFunction* w = node.get_if<Kind::WindowFunction>()) {
    if (std::optional<std::string_view> t = windowed_text_aggregate(*w, target)) return refused(std::string(*t));
    if (kNoDistinctInWindowedAggregate.has(target) && windowed_distinct_aggregate(*w))
      return refused("an aggregate of DISTINCT values over a window");
  }
  return node;
}

// Whether a window function's null treatment is stated, read only: refuse_absent refuses IGNORE
// NULLS and drops RESPECT NULLS.
bool states_null_treatment(const Expression& e) {
  if (const ValueFunc* v = e.get_if<Kind::FirstValue>()) return v->ignore_nulls.has_value();
  if (const ValueFunc* v = e.get_if<Kind::LastValue>()) return v->ignore_nulls.has_value();
  if (const LeadLagFunc* l = e.get_if<Kind::Lag>()) return l->ignore_nulls.has_value();
  if (const LeadLagFunc* l = e.get_if<Kind::Lead>()) return l->ignore_nulls.has_value();
  if (const NthValueFunc* n = e.get_if<Kind::NthValue>()) return n->ignore_nulls.has_value();
  return false;
}

// Targets with no interval values: SQLite reads no INTERVAL at all; MySQL reads one only as a step
// of a date (`d + INTERVAL 1 DAY`, `d - INTERVAL 1 DAY`, DATE_ADD's second argument). An interval any rule left standing elsewhere (a value of its own, a factor, a
// cast, a call's argument) is refused by name rather than written as text the engine refuses. The
// step of a series is left to the series, which its own writer builds or refuses by its name.
constexpr DialectSet kNoIntervalValues = DialectSet::of(DialectType::SQLite);
constexpr DialectSet kIntervalsOnlyAsSteps = DialectSet::of(DialectType::MySQL);

bool interval_child(const Expression& e) { return without_parens(e).is(Kind::Interval); }

bool called_one_of(const Expression& e, std::initializer_list<std::string_view> names) {
  const Function* f = e.get_if<Kind::Function>();
  if (!f) return false;
  for (std::string_view name : names)
    if (normalise::iequals(f->name, name)) return true;
  return false;
}

bool series_of_steps(const Expression& e) {
  if (e.is(Kind::Sequence) || e.is(Kind::Generate) || e.is(Kind::ExplodingGenerateSeries) || e.is(Kind::GenerateSeries) ||
      e.is(Kind::GenerateDateArray))
    return true;
  return called_one_of(e, {"SEQUENCE", "GENERATE_SERIES", "GENERATE_DATE_ARRAY", "GENERATE_TIMESTAMP_ARRAY", "RANGE"});
}

// Whether a node holds an interval where the target refuses it; `as_steps`: the target reads an
// interval as a date's step. A step call (SQLite's writer refuses DATE_ADD by its name) keeps its
// interval too.
bool holds_interval_apart(const Expression& e, bool as_steps) {
  if (series_of_steps(e)) return false;
  const Function* f = e.get_if<Kind::Function>();
  if (f && f->args.size() == 2 && !interval_child(f->args[0]) && called_one_of(e, {"DATE_ADD", "DATE_SUB", "ADDDATE", "SUBDATE"}))
    return false;
  if (as_steps) {
    if (e.is(Kind::Window) || e.is(Kind::WindowFunction)) return false;
    if (const BinaryOp* b = e.is(Kind::Add) ? &e.get<Kind::Add>() : nullptr)
      return interval_child(b->left) && interval_child(b->right);
    if (const BinaryOp* b = e.is(Kind::Sub) ? &e.get<Kind::Sub>() : nullptr) return interval_child(b->left);
  }
  bool apart = false;
  for_each_child(e, [&apart](const Expression& child) { apart = apart || child.is(Kind::Interval); });
  return apart;
}

// MariaDB's RANGE frame reads only a number of rows' values as its offset, never an interval.
constexpr DialectSet kNoIntervalFrames = DialectSet::of(DialectType::MySQL);

bool interval_bound(const WindowFrameBound& b) {
  if (const auto* p = b.get_if<WindowFrameBound::Preceding>()) return interval_child(p->_0);
  if (const auto* f = b.get_if<WindowFrameBound::Following>()) return interval_child(f->_0);
  if (const auto* v = b.get_if<WindowFrameBound::Value>()) return interval_child(v->_0);
  return false;
}

bool interval_frame(const std::optional<WindowFrame>& frame) {
  return frame && (interval_bound(frame->start) || (frame->end && interval_bound(*frame->end)));
}

bool frames_by_interval(const Expression& e) {
  if (const WindowFunction* w = e.get_if<Kind::WindowFunction>()) return interval_frame(w->over.frame);
  if (const WindowSpec* w = e.get_if<Kind::Window>()) return interval_frame(w->frame);
  if (const Select* s = e.get_if<Kind::Select>(); s && s->windows)
    for (const NamedWindow& named : *s->windows)
      if (interval_frame(named.spec.frame)) return true;
  return false;
}

std::optional<Error> interval_refusal(const Expression& statement, DialectType target) {
  if (kNoIntervalFrames.has(target) && xform::any_node_where(statement, frames_by_interval))
    return Error::unsupported("an interval window frame", dialect_name(target));
  const bool none = kNoIntervalValues.has(target);
  if (!none && !kIntervalsOnlyAsSteps.has(target)) return std::nullopt;
  if (!xform::any_node_where(statement, [none](const Expression& e) { return holds_interval_apart(e, !none); }))
    return std::nullopt;
  return Error::unsupported(none ? "an interval value" : "an interval value outside a date's step", dialect_name(target));
}

}  // namespace

// The tests of refuse_absent in its order, for a target that lacks every fact.
bool may_refuse(const Expression& node) {
  if (node.is(Kind::Interval)) return true;
  std::string_view name;
  if (refused_fact(node, name)) return true;
  if (const WithinGroup* g = node.get_if<Kind::WithinGroup>(); g && refused_fact(g->this_, name)) return true;
  if (states_null_treatment(node)) return true;
  if (may_take_an_unread_part(node)) return true;
  if (const RegexpFunc* r = node.get_if<Kind::RegexpLike>(); r && r->flags) return true;
  if (const RegexpILike* r = node.get_if<Kind::RegexpILike>(); r && r->flag) return true;
  const WindowFunction* w = node.get_if<Kind::WindowFunction>();
  return w && (windowed_percentile(*w) || windowed_text_aggregate(*w, DialectType::PostgreSQL) ||
               windowed_text_aggregate(*w, DialectType::MySQL) || windowed_distinct_aggregate(*w));
}

bool lacks_refused_features(DialectType target) {
  const GeneratorDialectFacts& facts = generator_dialect_facts(target);
  for (Has has : kHasFacts)
    if (!(facts.*has)) return true;
  return kNoIntervalValues.has(target) || kIntervalsOnlyAsSteps.has(target);
}

Result<Expression> walk_refuse_absent_features(Expression statement, DialectType target) {
  // MySQL reads no bracketed interval, not even as a step: the brackets go, and an interval they
  // held apart from a step is then refused below.
  const auto bracketed_interval = [](const Expression& e) {
    const Paren* p = e.get_if<Kind::Paren>();
    return p && p->this_.is(Kind::Interval);
  };
  if (kIntervalsOnlyAsSteps.has(target) && xform::any_node_where(statement, bracketed_interval)) {
    Result<Expression> unbracketed = rewrite_walk(std::move(statement), acting_on({Kind::Paren}, [&bracketed_interval](Expression node) {
                                                    return bracketed_interval(node) ? std::move(node.get<Kind::Paren>().this_) : std::move(node);
                                                  }));
    if (!unbracketed) return unbracketed;
    statement = std::move(*unbracketed);
  }
  if (std::optional<Error> refusal = interval_refusal(statement, target)) return unexpected(std::move(*refusal));
  // The kinds of the pass's needs row are the kinds refuse_absent reads: it gives any other node
  // back as it came, so the walk hands it none of them.
  return rewrite_walk(std::move(statement), acting_on(pass_needs(PassId::RefuseAbsentFeatures), [target](Expression node) {
                        return refuse_absent(std::move(node), target);
                      }));
}

}  // namespace vernatic::transforms
