// Date series in FROM: UNNEST(GENERATE_DATE_ARRAY(...)) and UNNEST(GENERATE_SERIES(...)) as a
// recursive CTE that counts the dates (or whole numbers) one step at a time (MySQL, Redshift, T-SQL, StarRocks), and
// GENERATE_DATE_ARRAY as a FLATTEN over a range of offsets (Snowflake).
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "sql/pipeline/restructure/build.hpp"
#include "sql/pipeline/restructure/restructure.hpp"
#include "sql/stack.hpp"

namespace vernatic {
namespace {

using namespace restructure;

const CompactText* text_of(const Expression& e, bool numbers_too) {
  const Literal* lit = e.get_if<Kind::Literal>();
  if (!lit) return nullptr;
  if (const auto* s = lit->get_if<Literal::String>()) return &s->_0;
  if (numbers_too)
    if (const auto* n = lit->get_if<Literal::Number>()) return &n->_0;
  return nullptr;
}

// Whether the whole text reads as a floating-point number in decimal notation (inf and NaN
// included), with no blanks around it.
bool reads_as_float(const std::string& text) {
  if (text.empty() || quorlane::base::is_white_byte(static_cast<unsigned char>(text.front()))) return false;
  if (text.find_first_of("xX(") != std::string::npos) return false;
  char* end = nullptr;
  errno = 0;
  (void)std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size();
}

constexpr struct {
  const char* word;
  IntervalUnit unit;
} kUnitWords[] = {
    {"YEAR", IntervalUnit::Year},       {"QUARTER", IntervalUnit::Quarter},         {"MONTH", IntervalUnit::Month},
    {"WEEK", IntervalUnit::Week},       {"DAY", IntervalUnit::Day},                 {"HOUR", IntervalUnit::Hour},
    {"MINUTE", IntervalUnit::Minute},   {"SECOND", IntervalUnit::Second},           {"MILLISECOND", IntervalUnit::Millisecond},
    {"MICROSECOND", IntervalUnit::Microsecond},
};

// A unit word, singular or plural; any other word is a day.
IntervalUnit unit_of_word(const std::string& upper) {
  for (const auto& row : kUnitWords) {
    const std::string_view word = row.word;
    if (upper == word || (upper.size() == word.size() + 1 && upper.back() == 'S' && upper.compare(0, word.size(), word) == 0))
      return row.unit;
  }
  return IntervalUnit::Day;
}

struct Step {
  Expression amount;
  IntervalUnit unit;
};

Step one_day() { return {number("1"), IntervalUnit::Day}; }

Step normalise_step(const Expression* step) {
  if (!step || !step->is(Kind::Interval)) return one_day();
  Interval iv = clone(step->get<Kind::Interval>());
  if (iv.this_)
    if (const CompactText* s = text_of(*iv.this_, false); s && reads_as_float(*s)) iv.this_ = number(*s);
  if (iv.unit)
    if (const auto* simple = iv.unit->get_if<IntervalUnitSpec::Simple>())
      return {iv.this_ ? std::move(*iv.this_) : number("1"), simple->unit};
  if (!iv.this_) return one_day();
  const CompactText* t = text_of(*iv.this_, true);
  if (!t) return one_day();
  const std::string_view trimmed = quorlane::base::trim_white_space(*t);
  // Split at the first blank: the amount, then the rest as the unit word.
  std::size_t i = 0;
  while (i < trimmed.size()) {
    std::size_t next = i;
    if (quorlane::base::is_white_space(quorlane::base::decode_utf8(trimmed, next))) break;
    i = next;
  }
  if (i < trimmed.size()) {
    std::size_t after = i;
    (void)quorlane::base::decode_utf8(trimmed, after);
    const std::string amount(quorlane::base::trim_white_space(trimmed.substr(0, i)));
    const std::string word = quorlane::base::ascii_upper(quorlane::base::trim_white_space(trimmed.substr(after)));
    return {number(amount), unit_of_word(word)};
  }
  if (reads_as_float(*t)) return {number(*t), IntervalUnit::Day};
  return one_day();
}

Expression cast_to_date(Expression e) {
  Cast c;
  c.this_ = std::move(e);
  c.to = DataType(DataType::Date{});
  return Expression::make<Kind::Cast>(std::move(c));
}

struct Series {
  const Expression* start;
  const Expression* end;
  const Expression* step;
  bool numbers = false;  // whole numbers by a literal step, else dates
};

std::optional<Series> date_series(const Expression& e) {
  if (const GenerateDateArray* g = e.get_if<Kind::GenerateDateArray>(); g && g->start && g->end)
    return Series{&*g->start, &*g->end, g->step ? &*g->step : nullptr};
  if (const GenerateSeries* g = e.get_if<Kind::GenerateSeries>(); g && g->start && g->end && !g->is_end_exclusive)
    return Series{&*g->start, &*g->end, g->step ? &*g->step : nullptr, series_of_numbers(*g)};
  if (const Function* f = call_named(e, "GENERATE_DATE_ARRAY"); f && f->args.size() >= 2)
    return Series{&f->args[0], &f->args[1], f->args.size() >= 3 ? &f->args[2] : nullptr};
  // The SEQUENCE of dates by an interval step, which the rules of names leave to these targets.
  if (const Function* f = call_named(e, "SEQUENCE"); f && f->args.size() == 3 && f->args[2].is(Kind::Interval))
    return Series{&f->args[0], &f->args[1], &f->args[2]};
  return std::nullopt;
}

struct DateCtes {
  unsigned counter = 0;
  std::vector<Cte> generated;
};

// WITH name(value) AS (SELECT anchor AS value [WHERE within(anchor)] UNION ALL SELECT next(value)
// FROM name WHERE within(next(value))), and the item (SELECT value FROM name) AS name that reads it.
template <typename Next, typename Within>
std::pair<Cte, Expression> recursive_series(const std::string& name, const std::string& value, Expression anchor,
                                            bool anchor_within, const Next& next, const Within& within) {
  Select first;
  if (anchor_within) first.where_clause = where_of(within(anchor.clone()));
  first.expressions.push_back(alias(std::move(anchor), value));
  Select recursive;
  recursive.expressions.push_back(next(column(value)));
  recursive.from = from_of(table_named(name));
  recursive.where_clause = where_of(within(next(column(value))));
  Union body;
  body.left = Expression::make<Kind::Select>(std::move(first));
  body.right = Expression::make<Kind::Select>(std::move(recursive));
  body.all = true;
  Cte cte;
  cte.alias = make_identifier(name);
  cte.this_ = Expression::make<Kind::Union>(std::move(body));
  cte.columns.push_back(make_identifier(value));
  cte.alias_first = true;
  Select reader;
  reader.expressions.push_back(column(value));
  reader.from = from_of(table_named(name));
  return std::pair{std::move(cte), subquery(Expression::make<Kind::Select>(std::move(reader)), make_identifier(name))};
}

std::string generated_name(std::string_view base, unsigned& counter) {
  std::string name(base);
  if (counter != 0) name += "_" + std::to_string(counter);
  ++counter;
  return name;
}

// A series of whole numbers: the start while within the end, then each value plus the step while
// within it (<= the end, >= for a negative step); none for a step of 0, which the target's own
// rules refuse.
std::optional<std::pair<Cte, Expression>> number_series_cte(const Series& series, unsigned& counter,
                                                            std::optional<std::string> value_name) {
  const std::int64_t step = series.step ? normalise::numeric_literal_sign_value(*series.step).value_or(0) : 1;
  if (step == 0) return std::nullopt;
  const std::string name = generated_name("_generated_numbers", counter);
  const auto within = [&](Expression x) {
    return step > 0 ? binary<Kind::Lte>(std::move(x), series.end->clone()) : binary<Kind::Gte>(std::move(x), series.end->clone());
  };
  const auto next = [&](Expression x) { return binary<Kind::Add>(std::move(x), number(std::to_string(step))); };
  return recursive_series(name, value_name ? *value_name : "value", series.start->clone(), true, next, within);
}

// A series of dates: the start, then each date one step later while not past the end.
std::optional<std::pair<Cte, Expression>> date_array_source_to_cte(const Expression& item, unsigned& counter,
                                                                   std::optional<std::string> value_name) {
  if (const Alias* a = item.get_if<Kind::Alias>()) {
    // The query reads the series by the names it gave: the table by the alias, the value by the
    // first column alias or, without one, by the alias too, as for a function of one value.
    auto inner = date_array_source_to_cte(
        a->this_, counter, a->column_aliases.empty() ? a->alias.name : a->column_aliases.front().name);
    if (!inner) return std::nullopt;
    if (Subquery* q = inner->second.get_if<Kind::Subquery>(); q && !a->alias.name.empty()) q->alias = a->alias;
    return inner;
  }
  const UnnestFunc* unnest = item.get_if<Kind::Unnest>();
  if (!unnest) return std::nullopt;
  const std::optional<Series> series = date_series(unnest->this_);
  if (!series) return std::nullopt;

  if (series->numbers) return number_series_cte(*series, counter, std::move(value_name));
  const std::string name = generated_name("_generated_dates", counter);
  const Step step = normalise_step(series->step);
  const auto next = [&](Expression x) {
    DateAddFunc add;
    add.this_ = std::move(x);
    add.interval = step.amount.clone();
    add.unit = step.unit;
    return cast_to_date(Expression::make<Kind::DateAdd>(std::move(add)));
  };
  // A step back counts down to the end; the start itself is within the end or the series is empty
  // (and so it is for a NULL end).
  const std::optional<std::int64_t> sign = normalise::numeric_literal_sign_value(step.amount);
  const bool back = sign && *sign < 0;
  const auto within = [&](Expression x) {
    return back ? binary<Kind::Gte>(std::move(x), transforms::as_date(*series->end))
                : binary<Kind::Lte>(std::move(x), transforms::as_date(*series->end));
  };
  return recursive_series(name, value_name ? *value_name : "date_value", transforms::as_date(*series->start), true,
                          next, within);
}

void expand_date_arrays_in_body(Expression& body, DateCtes& state);

// A series in a derived table is built by the statement's WITH too, which the derived table sees.
void expand_item(Expression& item, DateCtes& state) {
  if (auto found = date_array_source_to_cte(item, state.counter, std::nullopt)) {
    state.generated.push_back(std::move(found->first));
    item = std::move(found->second);
    return;
  }
  Alias* a = item.get_if<Kind::Alias>();
  Expression& inner = a ? a->this_ : item;
  if (inner.is(Kind::Subquery)) expand_date_arrays_in_body(inner, state);
}

void expand_sources(Select& s, DateCtes& state) {
  if (s.from)
    for (Expression& item : s.from->expressions) expand_item(item, state);
  for (Join& j : s.joins) expand_item(j.this_, state);
}

void expand_date_arrays_in_body(Expression& body, DateCtes& state) {
  maybe_grow([&] {
    if (Union* u = body.get_if<Kind::Union>()) {
      expand_date_arrays_in_body(u->left, state);
      expand_date_arrays_in_body(u->right, state);
    } else if (Subquery* q = body.get_if<Kind::Subquery>()) {
      expand_date_arrays_in_body(q->this_, state);
    } else if (Select* s = body.get_if<Kind::Select>()) {
      expand_sources(*s, state);
    }
  });
}

// ---- Snowflake

constexpr const char* kUnitNames[] = {"YEAR",   "QUARTER", "MONTH",       "WEEK",        "DAY",       "HOUR",
                                      "MINUTE", "SECOND",  "MILLISECOND", "MICROSECOND", "NANOSECOND"};

std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = std::string_view::npos;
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
  if (start != std::string_view::npos) words.push_back(text.substr(start));
  return words;
}

// (SELECT DATEADD(u, CAST(v AS INT), s) AS v
//  FROM TABLE(FLATTEN(INPUT => ARRAY_GENERATE_RANGE(0, DATEDIFF(u, s, e) + 1))) AS t(seq, key, path, index, v, this))
Expression date_generator(const Expression& s, const Expression& e, const std::string& u, const std::string& v,
                          const std::string& t) {
  Expression diff = call("DATEDIFF", list_of(column(u), s.clone(), e.clone()));
  NamedArgument input;
  input.name = make_identifier("INPUT");
  input.value = call("ARRAY_GENERATE_RANGE", list_of(number("0"), binary<Kind::Add>(std::move(diff), number("1"))));
  input.separator = NamedArgSeparator::DArrow;
  Expression flatten = call("FLATTEN", list_of(Expression::make<Kind::NamedArgument>(std::move(input))));
  Alias source;
  source.this_ = call("TABLE", list_of(std::move(flatten)));
  source.alias = make_identifier(t);
  for (std::string_view name : {"seq", "key", "path", "index"}) source.column_aliases.push_back(make_identifier(name));
  source.column_aliases.push_back(make_identifier(v));
  source.column_aliases.push_back(make_identifier("this"));
  Cast offset;
  offset.this_ = column(v);
  offset.to = DataType(DataType::Int{});
  Select select;
  select.expressions.push_back(
      alias(call("DATEADD", list_of(column(u), Expression::make<Kind::Cast>(std::move(offset)), s.clone())), v));
  select.from = from_of(Expression::make<Kind::Alias>(std::move(source)));
  return subquery(Expression::make<Kind::Select>(std::move(select)));
}

}  // namespace

namespace transforms {

Expression as_date(const Expression& e) {
  if (const Cast* c = e.get_if<Kind::Cast>(); c && c->to.is<DataType::Date>()) return e.clone();
  if (const Literal* lit = e.get_if<Kind::Literal>())
    if (const auto* d = lit->get_if<Literal::Date>()) return cast_to_date(Expression::string_literal(d->_0));
  return cast_to_date(e.clone());
}

Expression expand_generate_date_array(Expression statement) {
  bool changed = false;
  return expand_generate_date_array(std::move(statement), changed);
}

Expression expand_generate_date_array(Expression statement, bool& changed) {
  changed = false;
  Select* select = statement.get_if<Kind::Select>();
  if (!select) return statement;
  DateCtes state;
  if (select->with)
    for (Cte& cte : select->with->ctes) expand_date_arrays_in_body(cte.this_, state);
  expand_sources(*select, state);
  // Every source replaced brings its CTE.
  if (state.generated.empty()) return statement;
  changed = true;
  if (!select->with) select->with.emplace();
  select->with->recursive = true;
  for (Cte& cte : select->with->ctes) state.generated.push_back(std::move(cte));
  select->with->ctes = std::move(state.generated);
  return statement;
}

}  // namespace transforms

namespace dialects {

std::optional<std::string> generate_date_array_step_unit(const Expression* step) {
  if (!step) return std::string("DAY");
  const Interval* iv = step->get_if<Kind::Interval>();
  if (!iv) return std::nullopt;
  if (iv->unit)
    if (const auto* simple = iv->unit->get_if<IntervalUnitSpec::Simple>())
      return std::string(kUnitNames[static_cast<std::size_t>(simple->unit)]);
  if (!iv->this_) return std::nullopt;
  const CompactText* text = text_of(*iv->this_, false);
  if (!text) return std::nullopt;
  const std::vector<std::string_view> words = words_of(*text);
  if (words.size() == 2) return quorlane::base::ascii_upper(words[1]);
  if (words.size() != 1) return std::nullopt;
  const std::string word = quorlane::base::ascii_upper(words[0]);
  for (std::string_view known : {"DAY", "YEAR", "WEEK", "HOUR", "MONTH", "MINUTE", "SECOND", "QUARTER"})
    if (word == known) return word;
  return std::nullopt;
}

Expression generate_date_array_to_flatten(const Function& call) {
  const Expression* step = call.args.size() >= 3 ? &call.args[2] : nullptr;
  const std::string unit = generate_date_array_step_unit(step).value_or("DAY");
  AggFunc agg;
  agg.this_ = Expression::make<Kind::Star>();
  agg.name = "ARRAY_AGG";
  Select select;
  select.expressions.push_back(Expression::make<Kind::ArrayAgg>(std::move(agg)));
  select.from = from_of(date_generator(call.args[0], call.args[1], unit, "value", "_t0"));
  UnaryFunc size;
  size.this_ = subquery(Expression::make<Kind::Select>(std::move(select)));
  return Expression::make<Kind::ArraySize>(std::move(size));
}

Expression generate_date_array_to_flatten_b(Select select) {
  if (select.from) {
    for (Expression& item : select.from->expressions) {
      const Alias* a = item.get_if<Kind::Alias>();
      const Expression& inner = a ? a->this_ : item;
      const UnnestFunc* unnest = inner.get_if<Kind::Unnest>();
      if (!unnest) continue;
      const Function* f = call_named(unnest->this_, "GENERATE_DATE_ARRAY");
      if (!f || f->args.size() < 2) continue;
      const std::optional<std::string> unit = generate_date_array_step_unit(f->args.size() >= 3 ? &f->args[2] : nullptr);
      if (!unit) continue;
      const std::string value = a && !a->column_aliases.empty() ? a->column_aliases.front().name : "value";
      const std::string table = a ? a->alias.name : "_t0";
      Expression derived = date_generator(f->args[0], f->args[1], *unit, value, table);
      if (a) {
        Alias named;
        named.this_ = std::move(derived);
        named.alias = make_identifier(a->alias.name);
        named.column_aliases = a->column_aliases;
        item = Expression::make<Kind::Alias>(std::move(named));
      } else {
        item = std::move(derived);
      }
      break;
    }
  }
  return Expression::make<Kind::Select>(std::move(select));
}

}  // namespace dialects
}  // namespace vernatic
