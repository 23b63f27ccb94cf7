#include "engine/equivalence/check.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <set>

#include "base/unicode.hpp"
#include "engine/equivalence/aggregate_filters.hpp"
#include "engine/equivalence/canonical.hpp"
#include "engine/equivalence/compare.hpp"
#include "engine/equivalence/compare_keys.hpp"
#include "engine/equivalence/items.hpp"
#include "engine/equivalence/plan_forms.hpp"
#include "engine/equivalence/row_picking.hpp"
#include "engine/equivalence/sql_text.hpp"
#include "engine/equivalence/zone_names.hpp"
#include "engine/front/front.hpp"
#include "engine/gsp/dialect.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/gsp/token.hpp"
#include "engine/planner/types/literal.hpp"
#include "engine/text/source.hpp"
#include "engine/textnorm/driver.hpp"
#include "engine/textnorm/normalize.hpp"
#include "engine/validate/binding.hpp"
#include "engine/validate/outer_aggregate.hpp"
#include "engine/validate/validator.hpp"
#include "sql/dialect_semantics.hpp"
#include "sql/worker.hpp"

namespace quorlane::equivalence {

namespace {

constexpr std::size_t kCheckStack = std::size_t{256} << 20;
// Orders of repeated FROM items tried: 5! for one table read five times, fewer for more tables.
constexpr std::size_t kItemOrders = 120;

// Text passes that only respell what the planner then reads as written (SUBSTRING's FROM and FOR
// as arguments, digit separators, GROUP BY ALL and ORDER BY ALL as the positions of the select
// items they stand for): a text they change keeps everything that decides its rows. A position
// that names an aggregate, or leaves an item ungrouped, fails validation rather than plan otherwise.
constexpr std::array<std::string_view, 5> kRespellings = {
    "rewrite-postgres-substring-keyword-args", "rewrite-postgres-numeric-separators",
    "rewrite-postgres-named-argument-assignments",
    "rewrite-duckdb-numeric-underscores", "rewrite-duckdb-group-order-by-all"};

std::string rewritten_text(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  const auto side = [](std::string_view which, const std::vector<std::string>& names) {
    std::string t;
    for (const auto& n : names) t += (t.empty() ? "" : ", ") + n;
    return std::string(which) + ": " + (t.empty() ? "none" : t);
  };
  return side("A", a) + "; " + side("B", b);
}

std::string lower_last(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return base::to_lower_full(dot == std::string_view::npos ? name : name.substr(dot + 1));
}

// How deep one expression of the plan nests its operators and calls, as an engine that binds
// AND, OR and IN lists flat counts them: the deepest of every plan node's expressions (a
// subquery binds its own). Counted without recursion, as the texts can be deep.
std::size_t expression_depth(const LogicalPlan& plan) {
  std::size_t deepest = 0;
  struct At {
    const Expr* e;
    std::size_t depth;
    std::optional<Operator> junction;
  };
  std::vector<At> stack;
  walk_plan(plan, [&](const LogicalPlan& p) {
    for (const auto& top : p.expressions()) {
      stack.push_back({top.get(), 1, std::nullopt});
      while (!stack.empty()) {
        const At at = stack.back();
        stack.pop_back();
        deepest = std::max(deepest, at.depth);
        std::optional<Operator> junction;
        if (const auto* b = at.e->as<planner::BinaryExpr>(); b && (b->op == Operator::And || b->op == Operator::Or))
          junction = b->op;
        for (const ExprPtr& c : children(*at.e)) {
          const auto* cb = c->as<planner::BinaryExpr>();
          const bool flat = (junction && cb && cb->op == *junction) || at.e->is<planner::Alias>();
          stack.push_back({c.get(), flat ? at.depth : at.depth + 1, junction});
        }
      }
    }
  });
  return deepest;
}

// Each bare ? is a parameter of its own, bound by its place in the text: it is named ?N as the
// engines number it (one past the highest number so far, so a later ?N may name it again), so that
// no rule that compares texts reads two parameters as one value, and the two texts' k-th ones
// still meet. A ? after an operand is an operator (jsonb ? 'k') and stays. Nothing when the text
// holds no bare ? or does not tokenize.
std::optional<std::string> numbered_placeholders(std::string_view sql, SqlDialect dialect) {
  const auto tokens = gsp::tokenize(sql, gsp::dialect_for_equivalence(dialect));
  if (!tokens) return std::nullopt;
  std::string out;
  std::size_t copied = 0;
  unsigned long long highest = 0;
  const gsp::Token* before = nullptr;
  const auto ends_operand = [](const gsp::Token* t) {
    if (!t) return false;
    switch (t->kind) {
      case gsp::TokenKind::Number: case gsp::TokenKind::String: case gsp::TokenKind::Placeholder: return true;
      case gsp::TokenKind::Word: return t->quote != 0 || t->keyword == gsp::Keyword::None;
      case gsp::TokenKind::Punct: return t->is_punct(')') || t->is_punct(']');
      default: return false;
    }
  };
  for (const gsp::Token& t : *tokens) {
    if (t.kind == gsp::TokenKind::Placeholder && t.text.starts_with('?')) {
      if (t.text.size() > 1) {
        unsigned long long n = 0;
        const auto [end, ec] = std::from_chars(t.text.data() + 1, t.text.data() + t.text.size(), n);
        if (ec == std::errc() && end == t.text.data() + t.text.size()) highest = std::max(highest, n);
      } else if (!ends_operand(before)) {
        out.append(sql.substr(copied, t.offset - copied));
        out += '?' + std::to_string(++highest);
        copied = t.offset + 1;
      }
    }
    before = &t;
  }
  if (copied == 0) return std::nullopt;
  out.append(sql.substr(copied));
  return out;
}

std::string failed(std::string_view which, const validate::ValidationResult& r) {
  std::string out = "Query " + std::string(which) + " failed validation: ";
  for (std::size_t i = 0; i < r.errors.size(); ++i) out += (i ? "; " : "") + r.errors[i].message;
  return out;
}

// Whether the text keys tell two texts apart. A clause-scope FILTER key keeps its qualifiers as
// written, so `o.amount > 1` over `orders o` and `amount > 1` over `orders` differ there; the
// aggregate FILTER keys, which do not, decide for FILTER.
bool keys_differ(front::Front& sql_a, front::Front& sql_b, SqlDialect dialect) {
  if (aggregate_filter_keys(sql_a, dialect) != aggregate_filter_keys(sql_b, dialect)) return true;
  KeySet a = clause_scope_keys(sql_a, dialect), b = clause_scope_keys(sql_b, dialect);
  const auto filter_key = [](const std::string& k) { return k.starts_with("fn-filter:"); };
  std::erase_if(a, filter_key);
  std::erase_if(b, filter_key);
  return a != b;
}

// Only the first statement's plan is compared: a text of several statements is refused.
std::size_t statement_count(front::Front& input, SqlDialect dialect) {
  const auto& parsed = input.statements(gsp::dialect_for_equivalence(dialect));
  return parsed ? parsed->size() : 1;
}

// Two texts over an order with ties may each keep other rows: say so once per construct.
void compare_order_dependence(const LogicalPlan& a, const LogicalPlan& b, const PrimaryKeyMap& pks,
                              Differences& out) {
  std::set<std::pair<std::string, std::string>> seen;
  for (const LogicalPlan* p : {&a, &b}) {
    // Once per construct whatever the aliases: the texts under the plan's own names tell alike.
    const Differences keys = order_dependent_rows(*p, pks);
    AsWritten names(*p);
    Differences written = order_dependent_rows(*p, pks);
    for (std::size_t i = 0; i < keys.size() && i < written.size(); ++i)
      if (seen.emplace(keys[i].aspect, keys[i].description).second) out.push_back(std::move(written[i]));
  }
}

// A query is planned from its text with its aggregate FILTER clauses as CASE arguments where
// that keeps them in the plan and the text so written still validates (`cases` holds that text,
// or nothing). `input` reads the text planned, sharing the readings of `sibling`.
validate::Validation plan_text(std::string_view sql, std::optional<std::string>& cases,
                                std::optional<front::Front>& input, const schema::SchemaDefinition& schema,
                                front::Front* sibling, SqlDialect dialect) {
  const auto open = [&](std::string_view text) {
    input.reset();
    if (sibling)
      input.emplace(text, *sibling);
    else
      input.emplace(text, &schema);
  };
  open(sql);
  cases = filters_as_cases(*input, dialect);
  if (cases) {
    open(*cases);
    validate::Validation v = validate::validate_sql(*input, dialect);
    if (v.result.valid && v.plan) return v;
    cases.reset();
    open(sql);
  }
  return validate::validate_sql(*input, dialect);
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// The number literals of a text outside its strings, quoted names and comments, as written.
void number_literals(std::string_view sql, std::vector<std::string_view>& out) {
  const text::Source src(sql);
  std::size_t hint = 0;
  for (std::size_t i = 0; i < sql.size();) {
    while (hint < src.regions().size() && src.regions()[hint].end <= i) ++hint;
    if (hint < src.regions().size() && src.regions()[hint].start <= i) {
      i = src.regions()[hint].end;
      continue;
    }
    const char c = sql[i];
    const bool starts = digit(c) || (c == '.' && i + 1 < sql.size() && digit(sql[i + 1]));
    const unsigned char before = i > 0 ? static_cast<unsigned char>(sql[i - 1]) : ' ';
    const bool after_name = digit(static_cast<char>(before)) || (before >= 'a' && before <= 'z') ||
                            (before >= 'A' && before <= 'Z') || before == '_' || before == '$' || before >= 0x80;
    if (!starts || after_name) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < sql.size() && digit(sql[j])) ++j;
    if (j < sql.size() && sql[j] == '.')
      for (++j; j < sql.size() && digit(sql[j]);) ++j;
    if (j + 1 < sql.size() && (sql[j] == 'e' || sql[j] == 'E') &&
        (digit(sql[j + 1]) || ((sql[j + 1] == '+' || sql[j + 1] == '-') && j + 2 < sql.size() && digit(sql[j + 2])))) {
      j += 2;
      while (j < sql.size() && digit(sql[j])) ++j;
    }
    out.push_back(sql.substr(i, j - i));
    i = j;
  }
}

// A literal's exact value as significant digits and a power of ten ("3e1" for 3.0 and 3.00).
std::string exact_value(std::string_view lit) {
  std::string digits;
  long long point = -1, exponent = 0;
  std::size_t i = 0;
  for (; i < lit.size() && lit[i] != 'e' && lit[i] != 'E'; ++i) {
    if (lit[i] == '.') point = static_cast<long long>(digits.size());
    else digits += lit[i];
  }
  if (point < 0) point = static_cast<long long>(digits.size());
  if (i + 1 < lit.size()) {
    const char* first = lit.data() + i + 1 + (lit[i + 1] == '+' ? 1 : 0);
    std::from_chars(first, lit.data() + lit.size(), exponent);
  }
  std::size_t lead = 0;
  while (lead < digits.size() && digits[lead] == '0') ++lead;
  digits.erase(0, lead);
  point -= static_cast<long long>(lead);
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  if (digits.empty()) return "0";
  return digits + "e" + std::to_string(point + exponent);
}

// The planner reads a number with an exponent, or with more digits than a decimal holds, as a
// double (as most engines type it), so two such literals whose values differ past a double's
// precision plan alike where an engine reading them exactly tells them apart: the first such pair.
std::optional<std::pair<std::string, std::string>> literals_alike_as_doubles(std::string_view a, std::string_view b) {
  std::vector<std::string_view> lits;
  number_literals(a, lits);
  number_literals(b, lits);
  std::map<double, std::pair<std::string, std::string_view>> seen;  // the double, its exact value, a spelling
  for (std::string_view lit : lits) {
    const auto planned = planner::number_literal(lit);
    if (!planned || planned->data_type().kind() != planner::TypeKind::Float64) continue;
    double v = 0;
    const auto r = std::from_chars(lit.data(), lit.data() + lit.size(), v);
    if (r.ec != std::errc() && r.ec != std::errc::result_out_of_range) continue;
    if (r.ec == std::errc::result_out_of_range) v = exact_value(lit).find("e-") != std::string::npos ? 0.0 : HUGE_VAL;
    auto [it, fresh] = seen.try_emplace(v, exact_value(lit), lit);
    if (!fresh && it->second.first != exact_value(lit)) return std::make_pair(std::string(it->second.second), std::string(lit));
  }
  return std::nullopt;
}

// The outer columns of the first aggregate that belongs to an outer query (see
// validate/outer_aggregate.hpp): the plan counts it per row of its subquery, so such a text is
// never decided.
std::optional<std::string> outer_aggregate(const planner::LogicalPlan& plan) {
  const auto found = validate::outer_aggregates(plan);
  if (found.empty()) return std::nullopt;
  std::string out;
  for (const auto& c : found.front().columns) out += (out.empty() ? "" : ", ") + sql_text(c);
  return out;
}

EquivalenceResult run_check(std::string_view input_a, std::string_view input_b, const schema::SchemaDefinition& schema,
                            SqlDialect dialect) {
  // Each text as planned; the two share their readings, and the same text twice is validated once.
  std::optional<std::string> cases_a, cases_b;
  std::optional<front::Front> front_a, front_b;
  const validate::Validation va = plan_text(input_a, cases_a, front_a, schema, nullptr, dialect);
  const bool same_input = input_a == input_b;
  const validate::Validation vb =
      same_input ? va : plan_text(input_b, cases_b, front_b, schema, &*front_a, dialect);
  if (same_input) {
    cases_b = cases_a;
    front_b.emplace(cases_b ? std::string_view(*cases_b) : input_b, *front_a);
  }
  const std::string_view sql_a = cases_a ? std::string_view(*cases_a) : input_a;
  const std::string_view sql_b = cases_b ? std::string_view(*cases_b) : input_b;
  front::Front& text_a = *front_a;
  front::Front& text_b = *front_b;
  std::vector<std::string> reasons;
  if (!va.result.valid || !va.plan) reasons.push_back(failed("A", va.result));
  if (!vb.result.valid || !vb.plan) reasons.push_back(failed("B", vb.result));
  if (!reasons.empty()) return undecidable(std::move(reasons));

  if (sql_a != sql_b) {
    const auto sa = stripped_before_planning(text_a, dialect);
    const auto sb = stripped_before_planning(text_b, dialect);
    // What was stripped is not in the plans, so equal lists do not make the pair decidable; only
    // a difference the text keys see does, and it decides that the two differ.
    if ((!sa.empty() || !sb.empty()) && !keys_differ(text_a, text_b, dialect))
      return undecidable({"Queries differ in a clause that is stripped before planning (" +
                          rewritten_text(sa, sb) + "); cannot decide equivalence soundly"});
    const std::size_t na = statement_count(text_a, dialect);
    const std::size_t nb = statement_count(text_b, dialect);
    if (na != 1 || nb != 1)
      return undecidable({"Only single statements can be compared: query A holds " + std::to_string(na) +
                          ", query B holds " + std::to_string(nb)});
  }

  for (const auto& [which, v] : {std::pair{"A", &va}, std::pair{"B", &vb}})
    if (auto call = nondeterministic_call(*v->plan))
      return undecidable({"Query " + std::string(which) + " calls " + *call +
                          ", whose value differs on every run; cannot decide equivalence soundly"});

  // Near the engine's limit, as the plan counts a level the engine may count otherwise (a
  // coercion it adds).
  if (const std::size_t limit = vernatic::dialect_semantics(to_dialect_type(dialect)).expression_depth_limit)
    for (const auto& [which, v] : {std::pair{"A", &va}, std::pair{"B", &vb}})
      if (const std::size_t depth = expression_depth(*v->plan); depth + 8 >= limit)
        return undecidable({"Query " + std::string(which) + " nests an expression " + std::to_string(depth) +
                            " levels deep; " + std::string(sql_dialect_name(dialect)) + " refuses an expression nested about " +
                            std::to_string(limit) + " levels deep, so it may refuse this text; cannot decide equivalence soundly"});

  for (const auto& [which, v] : {std::pair{"A", &va}, std::pair{"B", &vb}})
    if (auto zone = unknown_time_zone(*v->plan, dialect))
      return undecidable({"Query " + std::string(which) + " reads a value at time zone " + *zone +
                          ", which names no known time zone: the engines refuse it; cannot decide equivalence soundly"});

  for (const auto& [which, v] : {std::pair{"A", &va}, std::pair{"B", &vb}})
    if (auto cols = outer_aggregate(*v->plan))
      return undecidable({"Query " + std::string(which) + " aggregates, inside a subquery, only columns of an outer query (" +
                          *cols + "): such an aggregate belongs to that outer query, which engines refuse unless it can "
                          "be grouped there; cannot decide equivalence soundly"});

  if (sql_a != sql_b)
    if (auto alike = literals_alike_as_doubles(sql_a, sql_b))
      return undecidable({"The numbers " + alike->first + " and " + alike->second +
                          " are read only to a double's precision, where they are the same; cannot decide equivalence "
                          "soundly"});

  TextCacheScope cache;
  ExpansionScope expansion;
  WrittenConditions written_conditions;
  const PrimaryKeyMap pks = collect_primary_keys(schema);
  // Subqueries as joins, outer joins as inner ones where they match alike, filters below
  // derived tables: each form keeps the rows, and both plans reach it.
  bool retold_a = false, retold_b = false;
  std::size_t counted_a = 0, counted_b = 0;
  const PlanPtr plan_a = standard_forms(va.plan, schema, dialect, JoinReading::Decide, &retold_a, &counted_a);
  written_conditions.reading(1);
  const PlanPtr plan_b = standard_forms(vb.plan, schema, dialect, JoinReading::Decide, &retold_b, &counted_b);
  // The plans read INTERSECT ALL and EXCEPT ALL over rows that repeat as a semi- or anti-join, which
  // keeps other rows: alike plans prove such a pair only where both texts hold as many of them (each
  // then stands where the other does), though plans that differ still tell it.
  const auto verdict_same = [&]() -> EquivalenceResult {
    if (counted_a != counted_b)
      return undecidable({"INTERSECT ALL and EXCEPT ALL over rows that can repeat keep one row per row they match; "
                          "cannot decide equivalence soundly"});
    return verdict({}, true);
  };
  // Differences found with a rewrite left out may be two spellings of one value.
  const auto verdict_apart = [&](Differences diffs, bool compatible) -> EquivalenceResult {
    if (!expansion.refused().empty())
      return undecidable({"A query nests " + expansion.refused() + " so deeply that reading it in its standard form "
                          "would repeat its operands past " + std::to_string(kExpandedNodes) +
                          " terms; compared as written the queries differ, which may be only their spelling; cannot "
                          "decide equivalence soundly"});
    return verdict(std::move(diffs), compatible);
  };
  const auto compare = [&](const LogicalPlan& a, const LogicalPlan& b) {
    Differences diffs;
    const bool compatible = compare_output_column_count(a, b, diffs);
    compare_output_sources(a, b, pks, diffs);
    compare_tables(a, b, *va.plan, *vb.plan, diffs);
    compare_filters(a, b, diffs);
    compare_joins(a, b, pks, diffs);
    compare_aggregation(a, b, pks, diffs);
    compare_deduplication(a, b, pks, diffs);
    compare_computed_outputs(a, b, diffs);
    compare_limit_and_order(a, b, text_a, text_b, dialect, diffs);
    // Even one text twice: each run may keep other rows among the ties.
    compare_order_dependence(a, b, pks, diffs);
    compare_clause_scope(text_a, text_b, dialect, diffs);
    compare_aggregate_filters(text_a, text_b, dialect, diffs);
    return std::make_pair(std::move(diffs), compatible);
  };
  // Columns compare by the FROM item they come from. The items of A keep their walk order; the
  // items of B over a table A also scans several times are tried in each order (up to a bound):
  // each order is only a renaming of B, so any order under which nothing differs proves the pair.
  // Nothing when the items could not be named; an empty list when some order proves the pair.
  const planner::BindOptions& binding = validate::binding_options(dialect);
  const NullsUnasked nulls_unasked{binding.nulls_first_ascending, binding.nulls_first_descending};
  const auto paired = [&](const PlanPtr& pa, const PlanPtr& pb) -> std::optional<std::pair<Differences, bool>> {
    ItemNames names_a;
    const PlanPtr na = name_items(pa, {}, &names_a);
    if (!na) return std::nullopt;
    const ItemNames aliases_a = names_a;
    WrittenNames written_a(*na, std::move(names_a), nulls_unasked, cases_a.has_value());
    const auto counts = item_counts(pb);
    std::optional<std::pair<Differences, bool>> first;
    std::size_t best = 0;  // items paired with the item of their alias
    for (const ItemOrder& order : item_orders(counts, kItemOrders)) {
      ItemNames names_b;
      const PlanPtr nb = name_items(pb, order, &names_b);
      if (!nb) break;
      std::size_t alike = 0;
      for (const auto& [item, written] : names_b)
        if (auto it = aliases_a.find(item); it != aliases_a.end() && it->second == written) ++alike;
      WrittenNames written_b(*nb, std::move(names_b), nulls_unasked, cases_b.has_value());
      auto r = compare(*na, *nb);
      if (r.first.empty() && r.second) return std::make_pair(Differences{}, true);
      // What differs is told under the pairing a reader makes: items of one alias in both texts
      // paired, else items by their places in the join tree (the walk order, tried first).
      if (!first || alike > best) {
        first = std::move(r);
        best = alike;
      }
    }
    return first;
  };
  if (auto first = paired(plan_a, plan_b)) {
    if (first->first.empty() && first->second) return verdict_same();
    // A join dropped for the filter it makes is told as the join the text wrote (two readings of
    // one dimension differ in the column read from it, not in a NOT NULL test and a join), and
    // EXCEPT as EXCEPT.
    if (retold_a || retold_b) {
      written_conditions.reading(0);
      PlanPtr joined_a = standard_forms(va.plan, schema, dialect, JoinReading::AsWritten);
      written_conditions.reading(1);
      auto as_joined = paired(joined_a, standard_forms(vb.plan, schema, dialect, JoinReading::AsWritten));
      // Those forms keep the rows too: where they leave nothing apart, the pair is proved (a join
      // one text reads only in a filter that keeps every row, the other not at all).
      if (as_joined && as_joined->first.empty() && as_joined->second) return verdict_same();
      if (as_joined && !as_joined->first.empty()) first->first = std::move(as_joined->first);
    }
    return verdict_apart(std::move(first->first), first->second);
  }
  const auto repeated = [](const std::map<std::string, std::size_t>& c) {
    return std::any_of(c.begin(), c.end(), [](const auto& kv) { return kv.second > 1; });
  };
  if (repeated(item_counts(plan_a)) || repeated(item_counts(plan_b)))
    return undecidable({"A table is read more than once and the FROM items could not be told apart; cannot decide "
                        "equivalence soundly"});
  auto r = compare(*plan_a, *plan_b);
  if (r.first.empty() && r.second) return verdict_same();
  return verdict_apart(std::move(r.first), r.second);
}

}  // namespace

PrimaryKeyMap collect_primary_keys(const schema::SchemaDefinition& schema) {
  PrimaryKeyMap out;
  for (const auto& [name, table] : schema.tables) {
    if (!table.primary_key || table.primary_key->empty()) continue;
    std::set<std::string> cols;
    for (const auto& c : *table.primary_key) cols.insert(lower_last(c));
    out[lower_last(name)] = std::move(cols);
  }
  return out;
}

std::vector<std::string> stripped_before_planning(std::string_view sql, const schema::SchemaDefinition& schema,
                                                  SqlDialect dialect) {
  front::Front input(sql, &schema);
  return stripped_before_planning(input, dialect);
}

std::vector<std::string> stripped_before_planning(front::Front& input, SqlDialect dialect) {
  std::vector<std::string> out;
  std::string text(input.interval_text());
  if (const auto& t = input.without_filters()) {
    out.emplace_back("aggregate FILTER");
    text = *t;
  }
  const auto passes = textnorm::sequence_passes(textnorm::sequence_for(dialect));
  const auto respelling = [](textnorm::PassId id) {
    return std::find(kRespellings.begin(), kRespellings.end(), textnorm::pass_info(id).name) != kRespellings.end();
  };
  for (textnorm::PassId id : passes)
    if (!textnorm::pass_info(id).pending() && respelling(id)) text = textnorm::run_pass(id, text);
  if (textnorm::normalize_for_validation(text, dialect, input.schema().tables) == text) return out;
  for (textnorm::PassId id : passes)
    if (!textnorm::pass_info(id).pending() && !respelling(id) && textnorm::run_pass(id, text) != text)
      out.emplace_back(textnorm::pass_info(id).name);
  if (out.empty() || (out.size() == 1 && out[0] == "aggregate FILTER")) out.emplace_back("schema rewrite");
  return out;
}

EquivalenceResult check_equivalence(std::string_view sql_a, std::string_view sql_b,
                                    const schema::SchemaDefinition& schema, std::optional<SqlDialect> dialect) {
  const SqlDialect d = dialect.value_or(schema.dialect);
  const std::optional<std::string> named_a = numbered_placeholders(sql_a, d);
  const std::optional<std::string> named_b = numbered_placeholders(sql_b, d);
  const std::string_view a = named_a ? std::string_view(*named_a) : sql_a;
  const std::string_view b = named_b ? std::string_view(*named_b) : sql_b;
  // Long AND/OR chains and deep plans recurse through the rules: run on a stack of our own.
  auto r = vernatic::run_on_worker_stack(kCheckStack, [&] { return run_check(a, b, schema, d); });
  if (r) return std::move(*r);
  return undecidable({"The equivalence check could not run: " + r.error().message("cannot start its worker: {}", "its worker stopped")});
}

}  // namespace quorlane::equivalence
