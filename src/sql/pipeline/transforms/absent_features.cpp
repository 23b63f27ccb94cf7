#include "sql/pipeline/transforms/absent_features.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "sql/dialects/generator_config.hpp"
#include "sql/pipeline/normalise/nodes.hpp"
#include "sql/pipeline/transforms/tree_search.hpp"
#include "sql/pipeline/walk.hpp"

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
};

constexpr Has kHasFacts[] = {&F::percentile_aggregates, &F::windowed_percentiles, &F::arg_min_max_aggregates,
                             &F::window_ignore_nulls, &F::regexp_calls, &F::regexp_match_flags};

// ---- everyday date and JSON calls: what the target's rules could not write in its own calls is
// left under the source's name, which the target would refuse or read as another call.
constexpr std::array kRefusedDateJsonKinds{
    Refused{Kind::DateTrunc, "DATE_TRUNC", &F::date_trunc_calls},
};
constexpr std::array kRefusedDateJsonNames{
    RefusedName{"DATE_TRUNC", &F::date_trunc_calls},
    RefusedName{"FROM_UNIXTIME", &F::from_unixtime_calls},
    RefusedName{"MAKE_INTERVAL", &F::make_interval_calls},
    RefusedName{"JSON_LENGTH", &F::json_length_calls},
    RefusedName{"JSONB_BUILD_OBJECT", &F::jsonb_build_object_calls},
};
constexpr Has kDateJsonFacts[] = {&F::date_trunc_calls, &F::from_unixtime_calls, &F::make_interval_calls,
                                  &F::json_length_calls, &F::jsonb_build_object_calls};
// ---- end of the everyday date and JSON calls

// The name a call goes by, when it is a call kept by name.
std::optional<std::string_view> call_name(const Expression& e) {
  if (const Function* f = e.get_if<Kind::Function>()) return std::string_view(f->name);
  if (const AggregateFunction* a = e.get_if<Kind::AggregateFunction>()) return std::string_view(a->name);
  return std::nullopt;
}

const Has* refused_date_json_fact(const Expression& e, std::string_view& name) {
  for (const Refused& r : kRefusedDateJsonKinds) {
    if (e.is(r.kind)) {
      name = r.name;
      return &r.has;
    }
  }
  if (std::optional<std::string_view> called = call_name(e)) {
    for (const RefusedName& r : kRefusedDateJsonNames) {
      if (normalise::iequals(*called, r.name)) {
        name = r.name;
        return &r.has;
      }
    }
  }
  return nullptr;
}

// Whether the statement calls an everyday call the target lacks; a target that lacks nothing else
// is walked only then, as most of its statements call none.
bool calls_absent_date_json(const Expression& statement, const GeneratorDialectFacts& facts) {
  return xform::any_node_where(statement, [&facts](const Expression& e) {
    std::string_view name;
    const Has* has = refused_date_json_fact(e, name);
    return has && !(facts.**has);
  });
}

// The refusal that applies to the node itself, if any.
const Has* refused_fact(const Expression& e, std::string_view& name) {
  for (const Refused& r : kRefusedKinds) {
    if (e.is(r.kind)) {
      name = r.name;
      return &r.has;
    }
  }
  if (std::optional<std::string_view> called = call_name(e)) {
    for (const RefusedName& r : kRefusedNames) {
      if (normalise::iequals(*called, r.name)) {
        name = r.name;
        return &r.has;
      }
    }
  }
  return refused_date_json_fact(e, name);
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
  return node;
}

}  // namespace

bool lacks_refused_features(DialectType target) {
  const GeneratorDialectFacts& facts = generator_dialect_facts(target);
  for (Has has : kHasFacts)
    if (!(facts.*has)) return true;
  for (Has has : kDateJsonFacts)
    if (!(facts.*has)) return true;
  return false;
}

Result<Expression> walk_refuse_absent_features(Expression statement, DialectType target) {
  const GeneratorDialectFacts& facts = generator_dialect_facts(target);
  bool lacks_other = false;
  for (Has has : kHasFacts) lacks_other = lacks_other || !(facts.*has);
  if (!lacks_other && !calls_absent_date_json(statement, facts)) return statement;
  return rewrite_walk(std::move(statement), [target](Expression node) { return refuse_absent(std::move(node), target); });
}

}  // namespace vernatic::transforms
