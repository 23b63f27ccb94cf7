// Aggregate functions: the plain aggregate call and the names each target gives its kinds, COUNT
// (with the CASE form of a multi-column DISTINCT count), LISTAGG, GROUP_CONCAT and STRING_AGG,
// aggregates held under their name, the conditional, sketch and statistical aggregates, and the
// percentiles and approximate aggregates.
#include "sql/generator/internal.hpp"
#include "sql/order_free_aggregates.hpp"

namespace vernatic {

namespace {

// " IGNORE NULLS" or " RESPECT NULLS", nothing when the tree says neither.
void write_null_treatment(Generator& g, const std::optional<bool>& ignore_nulls) {
  // The optional has three states: empty writes nothing, true gives IGNORE NULLS and false gives
  // RESPECT NULLS. A held false is an explicit request, so the optional is tested first and its
  // value only afterwards.
  if (ignore_nulls) g.sp_kw(*ignore_nulls ? "IGNORE NULLS" : "RESPECT NULLS");
}

// Writes the items alone, without ORDER BY in front, so that the form inside the call and the
// WITHIN GROUP forms can share it and put their own words around it.
GenStatus ordered_items(Generator& g, const std::vector<Ordered>& items) {
  return g.list(items, ", ", [&g](const Ordered& o) { return g.generate_ordered(o); });
}

// " ORDER BY " and the items of the aggregate NAME, or nothing (its value ignores the order) or a
// refusal where the target reads no ordering inside an aggregate.
GenStatus write_inner_order_by(Generator& g, std::string_view name, const std::vector<Ordered>& items) {
  // The test comes before any text, so a dropped ordering leaves no stray space or keyword behind.
  // Dropping is limited to names that aggregate_ignores_order accepts; for another aggregate the
  // order may change the result, and the refusal reports that instead of silently writing a
  // different query.
  if (!g.facts().aggregate_order_by) {
    if (aggregate_ignores_order(name)) return {};
    return g.refuse(generator::convert_case(FunctionNameCase::Upper, name) + " with ORDER BY");
  }
  g.sp_kw_sp("ORDER BY");
  return ordered_items(g, items);
}

// " LIMIT n", or " LIMIT m, n" for a limit held as a pair.
GenStatus write_inner_limit(Generator& g, const Expression& limit) {
  g.sp_kw_sp("LIMIT");
  // A pair goes through expressions so that the parentheses of the tuple are not written: LIMIT 2,
  // 5 and not LIMIT (2, 5). The values keep the order they are held in. A tuple of any other size
  // takes the general path below.
  if (const Tuple* t = limit.get_if<Kind::Tuple>(); t && t->expressions.size() == 2) return g.expressions(t->expressions);
  return g.generate_subexpression(limit);
}

// " FILTER(WHERE c)".
GenStatus write_filter(Generator& g, const std::optional<Expression>& filter) {
  // An absent filter counts as success, which lets the visitors end with this call without testing
  // first. It belongs after the closing parenthesis of the aggregate, and after a null treatment
  // that also stands outside.
  if (!filter) return {};
  g.sp_kw("FILTER");
  g.write_text("(");
  g.kw("WHERE");
  g.sp();
  QL_GEN_TRY(g.generate_subexpression(*filter));
  g.write_text(")");
  return {};
}

// The DISTINCT count of several values for targets that count one value only: the row counts
// only where none of them is NULL, as the multi-column count does.
GenStatus write_count_distinct_case(Generator& g, const std::vector<Expression>& items) {
  // For a and b the text is CASE WHEN a IS NULL THEN NULL WHEN b IS NULL THEN NULL ELSE (a, b)
  // END. COUNT skips NULL, so a row lacking either value does not count. The caller has already
  // written the name, the opening parenthesis and DISTINCT.
  g.kw("CASE");
  for (const Expression& item : items) {
    g.sp_kw_sp("WHEN");
    QL_GEN_TRY(g.generate_subexpression(item));
    g.sp_kw("IS NULL THEN NULL");
  }
  g.sp_kw("ELSE");
  // The parentheses turn the items into one row value. A bare list would not be a single
  // expression, which is what ELSE takes.
  g.write_text(" (");
  QL_GEN_TRY(g.expressions(items));
  g.write_text(")");
  g.sp_kw("END");
  return {};
}

// NAME(a, b): the fixed name in the keyword case.
GenStatus two_arguments(Generator& g, std::string_view name, const Expression& a, const Expression& b) {
  return g.generate_function_form(name, a, b);
}

// NAME(this, optional arguments...) in the keyword case; absent arguments are left out with
// their separators.
GenStatus call_with_optionals(Generator& g, std::string_view name, const Expression& first,
                              std::initializer_list<const std::optional<Expression>*> rest) {
  // The list holds pointers to the optional members of the node, so no expression is copied to
  // make the call. The order of the list is the order of the arguments in the text.
  g.kw(name);
  g.write_text("(");
  QL_GEN_TRY(g.generate_subexpression(first));
  for (const std::optional<Expression>* arg : rest) {
    // One dereference reaches the optional and two reach the expression. The comma is written
    // after this test, so an absent argument adds nothing: QUANTILE(x) without a quantile,
    // QUANTILE(x, 0.5) with one.
    if (!*arg) continue;
    g.write_text(", ");
    QL_GEN_TRY(g.generate_subexpression(**arg));
  }
  g.write_text(")");
  return {};
}

// NAME(a, b[, c]) in the keyword case.
GenStatus call_pair_with_optional(Generator& g, std::string_view name, const Expression& a, const Expression& b,
                                  const std::optional<Expression>& c) {
  // The first two arguments are plain references and must exist; only the third may be missing. A
  // count of 3 gives ARG_MAX(x, y, 3), no count gives ARG_MAX(x, y).
  g.kw(name);
  g.write_text("(");
  QL_GEN_TRY(g.generate_subexpression(a));
  g.write_text(", ");
  QL_GEN_TRY(g.generate_subexpression(b));
  if (c) {
    g.write_text(", ");
    QL_GEN_TRY(g.generate_subexpression(*c));
  }
  g.write_text(")");
  return {};
}

// NAME(this, e1, e2, ...) in the keyword case.
GenStatus call_with_list(Generator& g, std::string_view name, const Expression& first,
                         const std::vector<Expression>& rest) {
  // Every later argument brings its own comma, so an empty list still gives a well-formed call
  // such as HLL(x).
  g.kw(name);
  g.write_text("(");
  QL_GEN_TRY(g.generate_subexpression(first));
  for (const Expression& e : rest) {
    g.write_text(", ");
    QL_GEN_TRY(g.generate_subexpression(e));
  }
  g.write_text(")");
  return {};
}

}  // namespace

// ---------------------------------------------------------------- the aggregate call

GenStatus Generator::generate_agg_call(std::string_view name, const AggFunc& f) {
  // A name held from the source wins over the name argument only under AsWritten, and is then
  // copied unchanged. In the other settings f.name is not read here, and the name chosen by the
  // caller is used.
  if (config_->function_name_case == FunctionNameCase::AsWritten && f.name) {
    output += *f.name;
  } else {
    // AsWritten without a held name also ends in lower case: SUM becomes sum. COUNT differs here,
    // since visit_Count writes upper-case COUNT in that situation.
    const FunctionNameCase c = config_->function_name_case == FunctionNameCase::Upper ? FunctionNameCase::Upper
                                                                                       : FunctionNameCase::Lower;
    output += generator::convert_case(c, name);
  }
  output += '(';
  if (f.distinct) {
    kw("DISTINCT");
    sp();
  }
  // With no_argument set the argument is not read at all and the parentheses stay empty, apart
  // from the clauses that follow.
  if (!f.no_argument) QL_GEN_TRY(generate_subexpression(f.this_));
  // The target fact decides whether the null treatment is written, the config on which side of the
  // closing parenthesis. The two later tests are opposites, so it appears at most once:
  // ANY_VALUE(x IGNORE NULLS) or ANY_VALUE(x) IGNORE NULLS.
  const bool null_treatment = facts_->aggregate_null_treatment;
  if (null_treatment && config_->null_treatment_inside_call) write_null_treatment(*this, f.ignore_nulls);
  if (f.having_max) {
    // The pair holds the compared expression first and the direction second, true for MAX and
    // false for MIN. With y and true the call reads ANY_VALUE(x HAVING MAX y).
    sp_kw("HAVING");
    sp_kw(f.having_max->second ? "MAX" : "MIN");
    sp();
    QL_GEN_TRY(generate_subexpression(f.having_max->first));
  }
  // ORDER BY comes before LIMIT because the limit cuts the ordered values, as in ARRAY_AGG(x ORDER
  // BY y LIMIT 3). The name argument is passed on, not f.name, so the test for an ignored order
  // sees the name the caller chose.
  if (!f.order_by.empty()) QL_GEN_TRY(write_inner_order_by(*this, name, f.order_by));
  if (f.limit) QL_GEN_TRY(write_inner_limit(*this, *f.limit));
  output += ')';
  if (null_treatment && !config_->null_treatment_inside_call) write_null_treatment(*this, f.ignore_nulls);
  return write_filter(*this, f.filter);
}

// The plain aggregates: each kind's name for the target, then the one call form.
GenStatus Generator::visit_Aggregate(Kind kind, const AggFunc& f) {
  std::string_view name;
  // Lives outside the switch because name is only a view and may point into this string. Declared
  // inside the case, it would be gone before generate_agg_call reads the view.
  std::string array_agg_name;
  switch (kind) {
    case Kind::Sum: name = "SUM"; break;
    case Kind::Avg: name = "AVG"; break;
    case Kind::Min: name = "MIN"; break;
    case Kind::Max: name = "MAX"; break;
    case Kind::ArrayAgg:
      // Kept under the name the source gave it (COLLECT_LIST and the like).
      if (f.name) {
        // The upper case is not final: generate_agg_call applies the configured case again, or
        // writes f.name itself under AsWritten. It gives the ordering test and its refusal message
        // one steady spelling.
        array_agg_name = generator::convert_case(FunctionNameCase::Upper, *f.name);
        name = array_agg_name;
      } else {
        name = "ARRAY_AGG";
      }
      break;
    case Kind::CountIf: name = "COUNT_IF"; break;
    case Kind::Stddev: name = "STDDEV"; break;
    case Kind::StddevPop: name = "STDDEV_POP"; break;
    // Kinds whose name differs between targets take it from facts_; the others have a fixed name
    // here. A new target with its own spelling for a fixed kind needs a fact first.
    case Kind::StddevSamp: name = facts_->stddev_samp_function; break;
    case Kind::Variance: name = "VARIANCE"; break;
    case Kind::VarPop: name = facts_->var_pop_function; break;
    case Kind::VarSamp: name = "VAR_SAMP"; break;
    case Kind::Median: name = "MEDIAN"; break;
    case Kind::Mode: name = "MODE"; break;
    case Kind::AnyValue: name = "ANY_VALUE"; break;
    case Kind::ApproxDistinct:
      // This spelling is a keyword phrase and not a function name, so it cannot go through
      // generate_agg_call and is completed here: APPROXIMATE COUNT(DISTINCT x). DISTINCT is part
      // of the phrase and does not depend on f.distinct.
      if (facts_->approx_distinct_approximate_count) {
        kw("APPROXIMATE COUNT");
        output += '(';
        kw("DISTINCT");
        sp();
        QL_GEN_TRY(generate_subexpression(f.this_));
        output += ')';
        return {};
      }
      name = facts_->approx_distinct_function;
      break;
    case Kind::ApproxCountDistinct: name = "APPROX_COUNT_DISTINCT"; break;
    case Kind::LogicalAnd: name = facts_->logical_and_function; break;
    case Kind::LogicalOr: name = facts_->logical_or_function; break;
    case Kind::Skewness: name = facts_->skewness_function; break;
    case Kind::ArrayConcatAgg: name = "ARRAY_CONCAT_AGG"; break;
    case Kind::BitwiseAndAgg: name = "BIT_AND"; break;
    case Kind::BitwiseOrAgg: name = "BIT_OR"; break;
    case Kind::BitwiseXorAgg: name = "BIT_XOR"; break;
    // A kind sent here without a case of its own is refused; falling through would write a call
    // with an empty name.
    default: return refuse_kind(kind);
  }
  return generate_agg_call(name, f);
}

// ---------------------------------------------------------------- COUNT

GenStatus Generator::visit_Count(const CountFunc& c) {
  // COUNT has its own node type and does not pass through generate_agg_call, so it applies the
  // case setting itself. Under AsWritten a missing original name gives COUNT.
  switch (config_->function_name_case) {
    case FunctionNameCase::Upper: output += "COUNT"; break;
    case FunctionNameCase::Lower: output += "count"; break;
    case FunctionNameCase::AsWritten: output += c.original_name ? std::string_view(*c.original_name) : "COUNT"; break;
  }
  output += '(';
  if (c.distinct) {
    kw("DISTINCT");
    sp();
  }
  // The star is tested first, so this_ is not read for COUNT(*). With neither a star nor an
  // argument the parentheses stay empty.
  if (c.star) {
    output += '*';
  } else if (c.this_) {
    // A tuple is written as its items, without its own parentheses: COUNT(DISTINCT a, b). The CASE
    // form needs all three conditions: two or more items, DISTINCT, and a target that does not
    // take several. A single item or a count without DISTINCT stays a plain list.
    if (const Tuple* t = c.this_->get_if<Kind::Tuple>()) {
      if (t->expressions.size() >= 2 && c.distinct && !config_->multi_arg_distinct) {
        QL_GEN_TRY(write_count_distinct_case(*this, t->expressions));
      } else {
        QL_GEN_TRY(expressions(t->expressions));
      }
    } else {
      QL_GEN_TRY(generate_subexpression(*c.this_));
    }
  }
  // Inside the parentheses for every target.
  write_null_treatment(*this, c.ignore_nulls);
  output += ')';
  return write_filter(*this, c.filter);
}

// ---------------------------------------------------------------- string aggregation

GenStatus Generator::visit_ListAgg(const ListAggFunc& l) {
  kw("LISTAGG");
  output += '(';
  if (l.distinct) {
    kw("DISTINCT");
    sp();
  }
  QL_GEN_TRY(generate_subexpression(l.this_));
  if (l.separator) {
    output += ", ";
    QL_GEN_TRY(generate_subexpression(*l.separator));
  } else if (!facts_->listagg_default_separator.empty()) {
    // Targets whose LISTAGG needs a separator get the comma the call means without one.
    output += ", ";
    // The default goes out exactly as it is held, so the fact must contain a complete SQL literal,
    // quotes included. An empty fact means that the target needs no separator.
    output += facts_->listagg_default_separator;
  }
  // The overflow clause stands inside the parentheses, after the separator: LISTAGG(x, ';' ON
  // OVERFLOW TRUNCATE '..' WITH COUNT). Whatever is not Truncate is written as ERROR.
  if (l.on_overflow) {
    sp_kw_sp("ON OVERFLOW");
    if (const auto* t = l.on_overflow->get_if<ListAggOverflow::Truncate>()) {
      kw("TRUNCATE");
      if (t->filler) {
        sp();
        QL_GEN_TRY(generate_subexpression(*t->filler));
      }
      // Both choices are spelled out, so the result does not rest on what the target assumes when
      // the words are absent.
      sp_kw(t->with_count ? "WITH COUNT" : "WITHOUT COUNT");
    } else {
      kw("ERROR");
    }
  }
  output += ')';
  // The ordering stands outside the call, so it goes through ordered_items directly and the
  // aggregate_order_by fact is not consulted. FILTER has to follow this clause.
  if (l.order_by) {
    sp_kw("WITHIN GROUP");
    output += " (";
    kw("ORDER BY");
    sp();
    QL_GEN_TRY(ordered_items(*this, *l.order_by));
    output += ')';
  }
  return write_filter(*this, l.filter);
}

// The separator has two spellings, chosen by group_concat_comma_separator. With it the call reads
// GROUP_CONCAT(x, ';' ORDER BY y), without it GROUP_CONCAT(x ORDER BY y SEPARATOR ';'). The
// ordering therefore sits between the two places where a separator may be written.
GenStatus Generator::visit_GroupConcat(const GroupConcatFunc& g) {
  kw("GROUP_CONCAT");
  output += '(';
  if (g.distinct) {
    kw("DISTINCT");
    sp();
  }
  QL_GEN_TRY(generate_subexpression(g.this_));
  // A separator that is a second argument goes before ORDER BY: after it, the target would read
  // the separator as one more sort key and join with its default comma.
  const bool comma = facts_->group_concat_comma_separator;
  // When the separator is the literal ',' this branch writes nothing and the call becomes
  // GROUP_CONCAT(DISTINCT x), which joins with a comma anyway. Since the branch is taken, the one
  // below cannot add a second argument.
  if (g.separator && comma && g.distinct && facts_->distinct_aggregate_one_argument) {
    // The target's one-argument DISTINCT form joins with a comma: any other separator has no
    // spelling there, and writing it would be refused.
    const Literal* lit = g.separator->get_if<Kind::Literal>();
    // Two lookups can fail: the separator may be no literal, or a literal that is not a string.
    // Both leave s null, which the next test turns into a refusal.
    const Literal::String* s = lit ? lit->get_if<Literal::String>() : nullptr;
    if (!s || std::string_view(s->_0) != ",")
      return unexpected(Error::unsupported("GROUP_CONCAT with DISTINCT and a separator other than ','",
                                           config_->dialect ? dialect_name(*config_->dialect) : "generic"));
  } else if (g.separator && comma) {
    output += ", ";
    QL_GEN_TRY(generate_subexpression(*g.separator));
  }
  if (g.order_by) QL_GEN_TRY(write_inner_order_by(*this, "GROUP_CONCAT", *g.order_by));
  if (g.separator && !comma) {
    // SEPARATOR takes a string as written: a column or an expression has no spelling there.
    if (!g.separator->is(Kind::Literal))
      return unexpected(Error::unsupported("a GROUP_CONCAT separator that is not a literal string",
                                           config_->dialect ? dialect_name(*config_->dialect) : "generic"));
    sp_kw_sp("SEPARATOR");
    QL_GEN_TRY(generate_subexpression(*g.separator));
  }
  QL_GEN_TRY(sp_kw_value("LIMIT", g.limit));
  output += ')';
  return write_filter(*this, g.filter);
}

GenStatus Generator::visit_StringAgg(const StringAggFunc& s) {
  kw("STRING_AGG");
  output += '(';
  if (s.distinct) {
    kw("DISTINCT");
    sp();
  }
  QL_GEN_TRY(generate_subexpression(s.this_));
  if (s.separator) {
    output += ", ";
    QL_GEN_TRY(generate_subexpression(*s.separator));
  }
  // The fact moves the ordering: STRING_AGG(x, ',') WITHIN GROUP (ORDER BY y) when set,
  // STRING_AGG(x, ',' ORDER BY y) otherwise. The two tests exclude each other, so it is written
  // once. Only the inner form can be dropped or refused by write_inner_order_by.
  const bool within_group = facts_->string_agg_within_group;
  if (s.order_by && !within_group) QL_GEN_TRY(write_inner_order_by(*this, "STRING_AGG", *s.order_by));
  QL_GEN_TRY(sp_kw_value("LIMIT", s.limit));
  output += ')';
  if (s.order_by && within_group) {
    sp_kw("WITHIN GROUP");
    output += " (";
    kw("ORDER BY");
    sp();
    QL_GEN_TRY(ordered_items(*this, *s.order_by));
    output += ')';
  }
  return write_filter(*this, s.filter);
}

// ---------------------------------------------------------------- aggregates held by name

GenStatus Generator::visit_AggregateFunction(const AggregateFunction& a) {
  // The configured case applies to the source name only. A replacement for min_by or max_by comes
  // after it and keeps the spelling of the fact; an empty fact leaves the name alone.
  std::string name = generator::convert_case(config_->function_name_case, a.name);
  if (generator::name_is(a.name, "min_by") && !facts_->min_by_function.empty()) name = facts_->min_by_function;
  if (generator::name_is(a.name, "max_by") && !facts_->max_by_function.empty()) name = facts_->max_by_function;
  output += name;
  output += '(';
  if (a.distinct) {
    kw("DISTINCT");
    sp();
  }
  // A count can also arrive as an aggregate held by name. The conditions match those in
  // visit_Count, and the two have to change together or the same query would print in two ways.
  if (generator::name_is(name, "count") && a.distinct && a.args.size() >= 2 && !config_->multi_arg_distinct) {
    QL_GEN_TRY(write_count_distinct_case(*this, a.args));
  } else {
    QL_GEN_TRY(expressions(a.args));
  }
  const bool null_treatment = facts_->aggregate_null_treatment;
  if (null_treatment && config_->null_treatment_inside_call) write_null_treatment(*this, a.ignore_nulls);
  // The source name is passed here, not the replaced one, so the ordering test and any refusal
  // speak of the function as the query named it.
  if (!a.order_by.empty()) QL_GEN_TRY(write_inner_order_by(*this, a.name, a.order_by));
  if (a.limit) QL_GEN_TRY(write_inner_limit(*this, *a.limit));
  output += ')';
  if (null_treatment && !config_->null_treatment_inside_call) write_null_treatment(*this, a.ignore_nulls);
  return write_filter(*this, a.filter);
}

// name(params)(arguments): the ClickHouse parametric call.
GenStatus Generator::visit_CombinedParameterizedAgg(const CombinedParameterizedAgg& c) {
  // The function is an expression of its own, followed by two parenthesised lists:
  // quantile(0.5)(x). The parameters come first, and swapping the lists would change the meaning.
  QL_GEN_TRY(generate_subexpression(c.this_));
  QL_GEN_TRY(parens([&] { return expressions(c.params); }));
  return parens([&] { return expressions(c.expressions); });
}

// A separate node type with the same text form as CombinedParameterizedAgg; a change to the form
// belongs in both.
GenStatus Generator::visit_ParameterizedAgg(const ParameterizedAgg& p) {
  QL_GEN_TRY(generate_subexpression(p.this_));
  QL_GEN_TRY(parens([&] { return expressions(p.params); }));
  return parens([&] { return expressions(p.expressions); });
}

GenStatus Generator::visit_GroupingId(const GroupingId& g) {
  kw("GROUPING_ID");
  return parens([&] { return expressions(g.expressions); });
}

// ---------------------------------------------------------------- conditional and sketch aggregates

GenStatus Generator::visit_SumIf(const SumIfFunc& s) {
  // The condition is the second argument, while the filter is a separate clause after the call.
  // Both may be present: SUM_IF(x, c) FILTER(WHERE d).
  QL_GEN_TRY(two_arguments(*this, "SUM_IF", s.this_, s.condition));
  return write_filter(*this, s.filter);
}

GenStatus Generator::visit_Grouping(const Grouping& g) {
  kw("GROUPING");
  return parens([&] { return expressions(g.expressions); });
}

GenStatus Generator::visit_HashAgg(const HashAgg& h) { return call_with_list(*this, "HASH_AGG", h.this_, h.expressions); }
GenStatus Generator::visit_Hll(const Hll& h) { return call_with_list(*this, "HLL", h.this_, h.expressions); }
GenStatus Generator::visit_Minhash(const Minhash& m) { return call_with_list(*this, "MINHASH", m.this_, m.expressions); }
GenStatus Generator::visit_Quantile(const Quantile& q) {
  return call_with_optionals(*this, "QUANTILE", q.this_, {&q.quantile});
}

GenStatus Generator::visit_ArgMax(const ArgMax& a) {
  return call_pair_with_optional(*this, "ARG_MAX", a.this_, a.expression, a.count);
}

GenStatus Generator::visit_ArgMin(const ArgMin& a) {
  return call_pair_with_optional(*this, "ARG_MIN", a.this_, a.expression, a.count);
}

// ((a) OR (b)): both operands parenthesised, so that the operator binds as the call did.
GenStatus Generator::visit_Boolor(const Boolor& b) {
  // The outer pair protects the whole from its surroundings. Followed by AND c, the text is ((a)
  // OR (b)) AND c; without that pair AND would bind to b first.
  output += "((";
  QL_GEN_TRY(generate_subexpression(b.this_));
  output += ") ";
  kw("OR");
  output += " (";
  QL_GEN_TRY(generate_subexpression(b.expression));
  output += "))";
  return {};
}

GenStatus Generator::visit_Booland(const Booland& b) {
  // The outer pair matters under NOT: NOT ((a) AND (b)) negates the whole, while NOT (a) AND (b)
  // would negate a alone.
  output += "((";
  QL_GEN_TRY(generate_subexpression(b.this_));
  output += ") ";
  kw("AND");
  output += " (";
  QL_GEN_TRY(generate_subexpression(b.expression));
  output += "))";
  return {};
}

// ---------------------------------------------------------------- statistical aggregates

GenStatus Generator::visit_Corr(const Corr& c) { return two_arguments(*this, "CORR", c.this_, c.expression); }
GenStatus Generator::visit_CovarPop(const CovarPop& c) {
  return two_arguments(*this, "COVAR_POP", c.this_, c.expression);
}
GenStatus Generator::visit_CovarSamp(const CovarSamp& c) {
  return two_arguments(*this, "COVAR_SAMP", c.this_, c.expression);
}
// The REGR functions are not symmetric: SQL takes the dependent value first and the independent
// one second. The operands are therefore written in the order of the tree, and exchanging them
// would give another result.
GenStatus Generator::visit_RegrR2(const RegrR2& r) { return two_arguments(*this, "REGR_R2", r.this_, r.expression); }
GenStatus Generator::visit_RegrSxx(const RegrSxx& r) { return two_arguments(*this, "REGR_SXX", r.this_, r.expression); }
GenStatus Generator::visit_RegrSxy(const RegrSxy& r) { return two_arguments(*this, "REGR_SXY", r.this_, r.expression); }
GenStatus Generator::visit_RegrSyy(const RegrSyy& r) { return two_arguments(*this, "REGR_SYY", r.this_, r.expression); }
GenStatus Generator::visit_RegrAvgx(const RegrAvgx& r) {
  return two_arguments(*this, "REGR_AVGX", r.this_, r.expression);
}
GenStatus Generator::visit_RegrAvgy(const RegrAvgy& r) {
  return two_arguments(*this, "REGR_AVGY", r.this_, r.expression);
}
GenStatus Generator::visit_RegrValx(const RegrValx& r) {
  return two_arguments(*this, "REGR_VALX", r.this_, r.expression);
}
GenStatus Generator::visit_RegrValy(const RegrValy& r) {
  return two_arguments(*this, "REGR_VALY", r.this_, r.expression);
}
GenStatus Generator::visit_RegrCount(const RegrCount& r) {
  return two_arguments(*this, "REGR_COUNT", r.this_, r.expression);
}
GenStatus Generator::visit_RegrSlope(const RegrSlope& r) {
  return two_arguments(*this, "REGR_SLOPE", r.this_, r.expression);
}
GenStatus Generator::visit_RegrIntercept(const RegrIntercept& r) {
  return two_arguments(*this, "REGR_INTERCEPT", r.this_, r.expression);
}
GenStatus Generator::visit_ObjectAgg(const ObjectAgg& o) {
  return two_arguments(*this, "OBJECT_AGG", o.this_, o.expression);
}

// ---------------------------------------------------------------- percentiles and approximations

namespace {

// NAME(p) WITHIN GROUP (ORDER BY x[ DESC]), or NAME(p) alone when the ordering is carried by an
// enclosing WITHIN GROUP node.
GenStatus write_percentile(Generator& g, std::string_view name, const PercentileFunc& p) {
  g.kw(name);
  g.write_text("(");
  QL_GEN_TRY(g.generate_subexpression(p.percentile));
  g.write_text(")");
  // Whether WITHIN GROUP is written depends on order_by being held, not on its having items. An
  // empty list still gives ORDER BY x, in the default direction.
  if (p.order_by) {
    g.sp_kw("WITHIN GROUP");
    g.write_text(" (");
    g.kw("ORDER BY");
    g.sp();
    // The sort key is the aggregated value in this_. The held items supply only the direction, and
    // their own expressions are not written: PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY x DESC).
    QL_GEN_TRY(g.generate_subexpression(p.this_));
    for (const Ordered& o : *p.order_by)
      if (o.desc) g.sp_kw("DESC");
    g.write_text(")");
  }
  return write_filter(g, p.filter);
}

}  // namespace

GenStatus Generator::visit_Percentile(const PercentileFunc& p) { return write_percentile(*this, "PERCENTILE", p); }
GenStatus Generator::visit_PercentileCont(const PercentileFunc& p) {
  return write_percentile(*this, "PERCENTILE_CONT", p);
}
GenStatus Generator::visit_PercentileDisc(const PercentileFunc& p) {
  return write_percentile(*this, "PERCENTILE_DISC", p);
}

// The shared helper ends at the closing parenthesis, so the filter is added here:
// APPROX_PERCENTILE(x, 0.9, 100) FILTER(WHERE c).
GenStatus Generator::visit_ApproxPercentile(const ApproxPercentileFunc& a) {
  QL_GEN_TRY(call_pair_with_optional(*this, "APPROX_PERCENTILE", a.this_, a.percentile, a.accuracy));
  return write_filter(*this, a.filter);
}

// The braces fix the order as quantile, accuracy, weight. The addresses point into the node, which
// outlives the call.
GenStatus Generator::visit_ApproxQuantile(const ApproxQuantile& a) {
  return call_with_optionals(*this, "APPROX_QUANTILE", a.this_, {&a.quantile, &a.accuracy, &a.weight});
}
GenStatus Generator::visit_ApproxTopK(const ApproxTopK& a) {
  return call_with_optionals(*this, "APPROX_TOP_K", a.this_, {&a.expression, &a.counters});
}
GenStatus Generator::visit_ApproxTopSum(const ApproxTopSum& a) {
  return call_pair_with_optional(*this, "APPROX_TOP_SUM", a.this_, a.expression, a.count);
}
GenStatus Generator::visit_ApproxQuantiles(const ApproxQuantiles& a) {
  return call_with_optionals(*this, "APPROX_QUANTILES", a.this_, {&a.expression});
}
GenStatus Generator::visit_ApproxPercentileEstimate(const ApproxPercentileEstimate& a) {
  return call_with_optionals(*this, "APPROX_PERCENTILE_ESTIMATE", a.this_, {&a.percentile});
}
GenStatus Generator::visit_ApproxTopKCombine(const ApproxTopKCombine& a) {
  return call_with_optionals(*this, "APPROX_TOP_K_COMBINE", a.this_, {&a.expression});
}
GenStatus Generator::visit_ApproxTopKEstimate(const ApproxTopKEstimate& a) {
  return call_with_optionals(*this, "APPROX_TOP_K_ESTIMATE", a.this_, {&a.expression});
}
GenStatus Generator::visit_ApproxTopKAccumulate(const ApproxTopKAccumulate& a) {
  return call_with_optionals(*this, "APPROX_TOP_K_ACCUMULATE", a.this_, {&a.expression});
}

}  // namespace vernatic
