// The MySQL per-node transform, its call and cast rewrites and its text normalisers.
#include "sql/pipeline/transforms/mysql.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "sql/dialect_semantics.hpp"
#include "sql/dialects/generator_functions.hpp"
#include "sql/pipeline/kit/date_formats.hpp"
#include "sql/pipeline/kit/date_parts.hpp"
#include "sql/pipeline/kit/lowerings.hpp"
#include "sql/pipeline/kit/readers.hpp"
#include "sql/pipeline/kit/shared_nodes.hpp"
#include "sql/pipeline/kit/statistics.hpp"
#include "sql/pipeline/kit/tree_search.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/kit/call_results.hpp"
#include "sql/pipeline/transforms/integer_division.hpp"

namespace vernatic {

std::size_t count_leading_ascii_digits(std::string_view s) {
  std::size_t n = 0;
  while (n < s.size() && s[n] >= '0' && s[n] <= '9') ++n;
  return n;
}

namespace mysql {
namespace {

using namespace xform;

bool is_arrow_extraction(const Expression& e) {
  const JsonExtractFunc* j = e.get_if<Kind::JsonExtract>();
  if (!j) j = e.get_if<Kind::JsonExtractScalar>();
  return j && j->arrow_syntax;
}

bool is_timestamp_custom(const DataType& t) {
  const auto* c = t.get_if<DataType::Custom>();
  if (!c) return false;
  const std::string n = upper(c->name);
  return n == "TIMESTAMPTZ" || n == "TIMESTAMPLTZ";
}

std::string unit_word(const Expression& e) {
  std::string word;
  if (const CompactText* s = string_text(e)) word = *s;
  else if (const Identifier* id = e.get_if<Kind::Identifier>()) word = id->name;
  else if (const Column* c = e.get_if<Kind::Column>(); c && !c->table()) word = c->name.name;
  else if (const Var* v = e.get_if<Kind::Var>()) word = v->this_;
  return upper(word);
}

bool is_day_unit(const Expression& e) { return unit_word(e) == "DAY"; }

// DATE_TRUNC to a coarser unit, through the text of the unit's start: a DATE for year and month,
// a DATETIME for hour and minute. Nothing for other units.
std::optional<Expression> truncated_by_format(Expression& unit, Expression& value) {
  static constexpr std::pair<std::string_view, std::pair<std::string_view, std::string_view>> kUnits[] = {
      {"YEAR", {"%Y-01-01", "%Y-%m-%d"}},
      {"MONTH", {"%Y-%m-01", "%Y-%m-%d"}},
      {"HOUR", {"%Y-%m-%d %H:00:00", "%Y-%m-%d %H:%i:%s"}},
      {"MINUTE", {"%Y-%m-%d %H:%i:00", "%Y-%m-%d %H:%i:%s"}},
  };
  const std::string word = unit_word(unit);
  for (const auto& [name, formats] : kUnits) {
    if (word != name) continue;
    Expression start = call("DATE_FORMAT", args_of(std::move(value), str_lit(formats.first)));
    return call("STR_TO_DATE", args_of(std::move(start), str_lit(formats.second)));
  }
  return std::nullopt;
}

// DATE_TRUNC to the week (from its Monday) or the quarter, a midnight DATETIME as the sources'
// timestamp. Where STR_TO_DATE reads week codes the week is read once: the ISO year and week of
// the value, and that week's Monday; elsewhere the week, like the quarter, reads the value twice,
// so a value that may not be repeated (one that differs between readings, or a large one) keeps
// the call, which is then refused.
// A value the text shows is a date: its week's or quarter's start is a date too (each form below
// gives a DATE before its cast), where a timestamp's is a midnight timestamp.
bool shown_date(const Expression& value) {
  const Expression& x = without_parens(value);
  if (const Literal* lit = x.get_if<Kind::Literal>()) return lit->is<Literal::Date>();
  if (const Cast* c = x.get_if<Kind::Cast>()) return !c->format && c->to.is<DataType::Date>();
  return x.is(Kind::CurrentDate);
}

std::optional<Expression> truncated_by_weeks(Expression& unit, Expression& value, bool week_codes) {
  const std::string word = unit_word(unit);
  const bool date = shown_date(value);
  const auto start_of = [date](Expression start) {
    return date ? std::move(start) : cast_node(std::move(start), custom_type("DATETIME"));
  };
  if (word == "WEEK" && week_codes) {
    Expression week = call("CONCAT", args_of(call("YEARWEEK", args_of(std::move(value), int_lit(3))), str_lit(" Monday")));
    return start_of(call("STR_TO_DATE", args_of(std::move(week), str_lit("%x%v %W"))));
  }
  if ((word != "QUARTER" && word != "WEEK") || !transforms::may_repeat(value)) return std::nullopt;
  if (word == "WEEK") {
    // WEEKDAY counts the days since Monday.
    Expression back = interval(call("WEEKDAY", args_of(value.clone())), IntervalUnit::Day);
    return start_of(binary<Kind::Sub>(call("DATE", args_of(std::move(value))), std::move(back)));
  }
  Expression year_start = call("MAKEDATE", args_of(call("YEAR", args_of(value.clone())), int_lit(1)));
  Expression quarters = binary<Kind::Sub>(call("QUARTER", args_of(std::move(value))), int_lit(1));
  Expression start = binary<Kind::Add>(std::move(year_start), interval(std::move(quarters), IntervalUnit::Quarter));
  return start_of(std::move(start));
}

// ---- interval arithmetic MySQL writes as a chain of INTERVAL steps

// An interval literal's amount and unit: INTERVAL 3 DAY, INTERVAL '3 days'.
std::optional<std::pair<Expression, IntervalUnit>> interval_amount(const Expression& e) {
  const Interval* iv = e.get_if<Kind::Interval>();
  if (!iv || !iv->this_) return std::nullopt;
  if (iv->unit) {
    const auto* simple = iv->unit->get_if<IntervalUnitSpec::Simple>();
    if (!simple) return std::nullopt;
    // INTERVAL '3' DAY: the amount as the number it is.
    const CompactText* amount = string_text(*iv->this_);
    if (amount && !amount->empty() && amount->find_first_not_of("0123456789.") == std::string::npos)
      return std::make_pair(num_lit(*amount), simple->unit);
    return std::make_pair(iv->this_->clone(), simple->unit);
  }
  const CompactText* text = string_text(*iv->this_);
  if (!text) return std::nullopt;
  const std::string_view t = quorlane::base::trim_white_space(*text);
  const std::size_t blank = t.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  const std::string amount(t.substr(0, blank));
  if (amount.empty() || amount.find_first_not_of("0123456789.-+") != std::string::npos) return std::nullopt;
  std::string word = upper(quorlane::base::trim_white_space(t.substr(blank + 1)));
  if (word.size() > 1 && word.back() == 'S') word.pop_back();
  static constexpr std::pair<std::string_view, IntervalUnit> kUnits[] = {
      {"YEAR", IntervalUnit::Year}, {"MONTH", IntervalUnit::Month},   {"WEEK", IntervalUnit::Week},
      {"DAY", IntervalUnit::Day},   {"HOUR", IntervalUnit::Hour},     {"MINUTE", IntervalUnit::Minute},
      {"SECOND", IntervalUnit::Second}};
  for (const auto& [name, unit] : kUnits)
    if (word == name) return std::make_pair(num_lit(amount), unit);
  return std::nullopt;
}

// The seconds of a unit of a fixed length; none for months and years.
std::optional<long long> unit_seconds(IntervalUnit u) {
  switch (u) {
    case IntervalUnit::Week: return 604800;
    case IntervalUnit::Day: return 86400;
    case IntervalUnit::Hour: return 3600;
    case IntervalUnit::Minute: return 60;
    case IntervalUnit::Second: return 1;
    default: return std::nullopt;
  }
}

bool is_make_interval(const Expression& e) {
  const Function* f = e.get_if<Kind::Function>();
  return f && normalise::iequals(f->name, "MAKE_INTERVAL");
}

const Expression* interval_factor(const Expression& e, const Expression*& times) {
  const BinaryOp* m = e.get_if<Kind::Mul>();
  if (!m) return nullptr;
  const bool left = m->left.is(Kind::Interval);
  if (!left && !m->right.is(Kind::Interval)) return nullptr;
  times = left ? &m->right : &m->left;
  return left ? &m->left : &m->right;
}

Expression step(Expression amount, IntervalUnit unit) {
  if (is_arithmetic(amount) || amount.is(Kind::Neg)) amount = paren(std::move(amount));
  return interval(std::move(amount), unit);
}

// The words of an interval text's parts and the step each is counted in: years as twelve months
// and weeks as seven days, since PostgreSQL and DuckDB add the months of a text first, then its
// days, then its time of day ('1 year 1 month' from 29 February is 29 March, a year on and then a
// month on would be 28 March).
struct TextPart {
  std::string_view word;
  int slot;  // months, days, hours, minutes, seconds
  int factor;
};
constexpr TextPart kTextParts[] = {
    {"YEAR", 0, 12}, {"YEARS", 0, 12}, {"MON", 0, 1}, {"MONS", 0, 1}, {"MONTH", 0, 1}, {"MONTHS", 0, 1},
    {"WEEK", 1, 7}, {"WEEKS", 1, 7}, {"DAY", 1, 1}, {"DAYS", 1, 1}, {"HOUR", 2, 1}, {"HOURS", 2, 1},
    {"MIN", 3, 1}, {"MINS", 3, 1}, {"MINUTE", 3, 1}, {"MINUTES", 3, 1}, {"SEC", 4, 1}, {"SECS", 4, 1},
    {"SECOND", 4, 1}, {"SECONDS", 4, 1}};

std::vector<std::string_view> text_words(const Expression& e) {
  std::vector<std::string_view> words;
  const Interval* iv = e.get_if<Kind::Interval>();
  const CompactText* text = iv && iv->this_ && !iv->unit ? string_text(*iv->this_) : nullptr;
  if (!text) return words;
  std::string_view t = text->view();
  while (true) {
    const std::size_t start = t.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    t.remove_prefix(start);
    const std::size_t end = t.find(' ');
    words.push_back(t.substr(0, end));
    if (end == std::string_view::npos) break;
    t.remove_prefix(end);
  }
  return words;
}

// INTERVAL '1 year 2 months' and the like: more than one amount and its unit.
bool several_part_interval_text(const Expression& e) { return text_words(e).size() > 2; }

// The steps of such a text, whole amounts only, each slot once and in PostgreSQL's order.
std::optional<std::vector<Expression>> interval_text_steps(const Expression& e) {
  const std::vector<std::string_view> words = text_words(e);
  if (words.size() <= 2 || words.size() % 2) return std::nullopt;
  std::optional<long long> sums[5];
  for (std::size_t i = 0; i < words.size(); i += 2) {
    long long amount = 0;
    std::string_view digits = words[i];
    const bool negative = !digits.empty() && digits[0] == '-';
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
    if (digits.empty() || digits.size() > 12 || digits.find_first_not_of("0123456789") != std::string_view::npos)
      return std::nullopt;
    for (char c : digits) amount = amount * 10 + (c - '0');
    const TextPart* part = nullptr;
    for (const TextPart& p : kTextParts)
      if (normalise::iequals(words[i + 1], p.word)) part = &p;
    if (!part) return std::nullopt;
    sums[part->slot] = sums[part->slot].value_or(0) + (negative ? -amount : amount) * part->factor;
  }
  static constexpr IntervalUnit kSlots[] = {IntervalUnit::Month, IntervalUnit::Day, IntervalUnit::Hour,
                                            IntervalUnit::Minute, IntervalUnit::Second};
  std::vector<Expression> steps;
  for (int i = 0; i < 5; ++i)
    if (sums[i]) steps.push_back(step(*sums[i] < 0 ? paren(int_lit(*sums[i])) : int_lit(*sums[i]), kSlots[i]));
  return steps;
}

// INTERVAL '1 day' * n, n days: MySQL rounds a fraction of a unit away, so a unit of fixed length
// goes as its seconds, which keep it; a month times a value that may have a fraction is refused,
// as PostgreSQL moves that fraction on as days. MAKE_INTERVAL's named parts (integers) as
// PostgreSQL adds them: the months first (years with them, as a year on from 29 February is not
// a year and a month on), then the days, then the time of day. Nothing for positional parts,
// which name different units in different dialects.
Result<std::optional<std::vector<Expression>>> interval_steps(const Expression& e) {
  using Steps = std::optional<std::vector<Expression>>;
  std::vector<Expression> steps;
  if (const Function* f = e.get_if<Kind::Function>(); f && is_make_interval(e)) {
    static constexpr std::pair<std::string_view, std::pair<int, int>> kParts[] = {
        {"years", {0, 12}}, {"months", {0, 1}}, {"weeks", {1, 7}}, {"days", {1, 1}},
        {"hours", {2, 1}},  {"mins", {3, 1}},   {"secs", {4, 1}}};
    static constexpr IntervalUnit kSlots[] = {IntervalUnit::Month, IntervalUnit::Day, IntervalUnit::Hour,
                                              IntervalUnit::Minute, IntervalUnit::Second};
    std::optional<Expression> sums[5];
    for (const Expression& a : f->args) {
      const NamedArgument* named = a.get_if<Kind::NamedArgument>();
      if (!named) return Steps{};
      const std::pair<int, int>* part = nullptr;
      for (const auto& [name, p] : kParts)
        if (normalise::iequals(named->name.name, name)) part = &p;
      if (!part) return Steps{};
      Expression value = paren_if_arithmetic(named->value.clone());
      if (part->second != 1) value = binary<Kind::Mul>(std::move(value), int_lit(part->second));
      std::optional<Expression>& sum = sums[part->first];
      sum = sum ? binary<Kind::Add>(std::move(*sum), std::move(value)) : std::move(value);
    }
    for (int i = 0; i < 5; ++i)
      if (sums[i]) steps.push_back(step(std::move(*sums[i]), kSlots[i]));
    return Steps{std::move(steps)};
  }
  if (std::optional<std::vector<Expression>> parts = interval_text_steps(e)) return Steps{std::move(*parts)};
  if (several_part_interval_text(e))
    return unexpected(Error::unsupported("an interval text of these parts", dialect_name(DialectType::MySQL)));
  const Expression* times = nullptr;
  const Expression* factor = interval_factor(e, times);
  if (!factor) return Steps{};
  std::optional<std::pair<Expression, IntervalUnit>> parts = interval_amount(*factor);
  if (!parts) return Steps{};
  const CompactText* k = number_text(parts->first);
  // A count written as a whole number (an interval's quoted one too), negated or bracketed or not, NULL, or a
  // sum, difference or product of such counts.
  const auto integral = [](const auto& self, const Expression& e) -> bool {
    const Expression* x = &e;
    while (x->is(Kind::Neg) || x->is(Kind::Paren))
      x = x->is(Kind::Neg) ? &x->get<Kind::Neg>().this_ : &x->get<Kind::Paren>().this_;
    for (Kind k : {Kind::Add, Kind::Sub, Kind::Mul})
      if (x->is(k)) return self(self, x->get_as<BinaryOp>()->left) && self(self, x->get_as<BinaryOp>()->right);
    if (const CompactText* q = string_text(*x)) {
      std::string_view v = q->view();
      if (!v.empty() && (v.front() == '-' || v.front() == '+')) v.remove_prefix(1);
      return !v.empty() && v.find_first_not_of("0123456789") == std::string_view::npos;
    }
    const CompactText* t = number_text(*x);
    return x->is(Kind::Null) || (t && t->find_first_of(".eE") == std::string::npos);
  };
  const auto whole_count = [&integral](const Expression& e) { return integral(integral, e); };
  const bool whole = whole_count(parts->first) && !parts->first.is(Kind::Null) && whole_count(*times);
  const bool once = k && k->view() == "1";
  Expression amount = once ? times->clone()
                           : binary<Kind::Mul>(paren_if_arithmetic(std::move(parts->first)), paren_if_arithmetic(times->clone()));
  if (whole) {
    steps.push_back(step(std::move(amount), parts->second));
  } else if (std::optional<long long> seconds = unit_seconds(parts->second)) {
    // Rounded to the microseconds MySQL keeps: a quotient's last decimal would cut 15:00:00 to 14:59:59.999999.
    Expression secs = binary<Kind::Mul>(std::move(amount), int_lit(*seconds));
    steps.push_back(step(call("ROUND", args_of(std::move(secs), int_lit(6))), IntervalUnit::Second));
  } else {
    return unexpected(Error::unsupported("an interval of months times a value that may have a fraction", dialect_name(DialectType::MySQL)));
  }
  return Steps{std::move(steps)};
}

// date + INTERVAL '1 day' * n, date - MAKE_INTERVAL(...): the date stepped by each part in turn.
Result<Expression> interval_arithmetic(Expression node) {
  const bool subtract = node.is(Kind::Sub);
  BinaryOp& op = subtract ? node.get<Kind::Sub>() : node.get<Kind::Add>();
  Result<std::optional<std::vector<Expression>>> right = interval_steps(op.right);
  if (!right) return unexpected(std::move(right.error()));
  bool on_right = right->has_value();
  std::optional<std::vector<Expression>> steps = std::move(*right);
  if (!on_right && !subtract) {
    Result<std::optional<std::vector<Expression>>> left = interval_steps(op.left);
    if (!left) return unexpected(std::move(left.error()));
    steps = std::move(*left);
  }
  if (!steps) return node;
  Expression date = std::move(on_right ? op.left : op.right);
  for (Expression& s : *steps)
    date = subtract ? binary<Kind::Sub>(std::move(date), std::move(s)) : binary<Kind::Add>(std::move(date), std::move(s));
  return date;
}

bool percent_format(const Expression& e) {
  const CompactText* s = string_text(e);
  return s && s->find('%') != std::string::npos;
}

Expression string_path(Expression path) {
  if (const CompactText* s = string_text(path)) return str_lit(normalize_json_path(*s));
  return path;
}

Expression json_extract_node(Expression x, Expression path) {
  JsonExtractFunc j;
  j.this_ = std::move(x);
  j.path = string_path(std::move(path));
  return Expression::make<Kind::JsonExtract>(std::move(j));
}

// MOD(a + 1, 3) as (a + 1) % 3: the operator binds tighter than an arithmetic operand.
Expression mod_node(Expression a, Expression b) {
  return binary<Kind::Mod>(paren_if_arithmetic(std::move(a)), paren_if_arithmetic(std::move(b)));
}

// MySQL reads GROUP_CONCAT(a, b) as the concatenation of a and b, so a separator goes in its
// SEPARATOR clause.
Expression group_concat(std::vector<Expression> args) {
  if (args.size() != 2) return call("GROUP_CONCAT", std::move(args));
  GroupConcatFunc g;
  g.this_ = std::move(args[0]);
  g.separator = std::move(args[1]);
  return Expression::make<Kind::GroupConcat>(std::move(g));
}

Expression rand_node() { return Expression::make<Kind::Rand>(); }

// DATETIME as precise as the fraction written in the text.
Expression time_str_to_time(Expression arg) {
  std::size_t digits = 0;
  if (const CompactText* s = string_text(arg); s) {
    if (std::size_t dot = s->find('.'); dot != std::string::npos)
      digits = count_leading_ascii_digits(std::string_view(*s).substr(dot + 1));
  }
  const char* name = digits == 0 ? "DATETIME" : digits <= 3 ? "DATETIME(3)" : "DATETIME(6)";
  return cast_node(std::move(arg), custom_type(name));
}

Expression current_timestamp(std::vector<Expression>& args) {
  CurrentTimestamp ts;
  if (!args.empty()) {
    if (const CompactText* n = number_text(args[0])) {
      std::uint32_t v = 0;
      const char* end = n->data() + n->size();
      auto [ptr, ec] = std::from_chars(n->data(), end, v);
      if (ec == std::errc() && ptr == end) ts.precision = v;
    }
  }
  return Expression::make<Kind::CurrentTimestamp>(std::move(ts));
}

DataType mysql_cast_type(DataType to) {
  using D = DataType;
  // Any value may be NULL here: the cast is to the wrapped type, a number stays a number.
  while (to.is<D::Nullable>()) {
    D inner = std::move(*to.get_if<D::Nullable>()->inner);
    to = std::move(inner);
  }
  if (to.is<D::Boolean>() || to.is<D::TinyInt>() || to.is<D::SmallInt>() || to.is<D::Int>() || to.is<D::BigInt>())
    return custom_type("SIGNED");
  if (auto* v = to.get_if<D::VarChar>()) return D(D::Char{v->length});
  // A byte string stays one: MySQL's cast to bytes is BINARY.
  if (to.is<D::Blob>()) return D(D::Binary{});
  if (to.is<D::String>() || to.is<D::Text>() || to.is<D::TextWithLength>() || to.is<D::Bit>() ||
      to.is<D::VarBit>() || to.is<D::Interval>() || to.is<D::JsonB>() || to.is<D::Uuid>() || to.is<D::Array>() ||
      to.is<D::List>() || to.is<D::Struct>() || to.is<D::Map>() || to.is<D::Union>() || to.is<D::Vector>() ||
      to.is<D::Object>() || to.is<D::Nullable>() || to.is<D::Geometry>() || to.is<D::Geography>() ||
      to.is<D::Unknown>())
    return D(D::Char{});
  if (const auto* c = to.get_if<D::Custom>()) {
    const std::string n = upper(c->name);
    if (n == "UINT" || n == "UINTEGER" || n == "UBIGINT" || n == "UTINYINT" || n == "USMALLINT" || n == "UMEDIUMINT")
      return custom_type("UNSIGNED");
    if (n == "MEDIUMINT") return custom_type("SIGNED");
    if (n == "LONGTEXT" || n == "TINYTEXT" || n == "MEDIUMTEXT" || n == "LONGBLOB" || n == "TINYBLOB" ||
        n == "MEDIUMBLOB")
      return custom_type(n);
  }
  return to;
}

Expression at_time_zone(Expression node) {
  AtTimeZone& a = node.get<Kind::AtTimeZone>();
  if (a.this_.is(Kind::CurrentDate) || a.this_.is(Kind::CurrentTimestamp)) return node;
  if (const Function* f = a.this_.get_if<Kind::Function>()) {
    const std::string n = upper(f->name);
    if ((n == "CURRENT_TIMESTAMP" || n == "CURRENT_DATE") && f->no_parens) return node;
  }
  return std::move(a.this_);
}

Expression member_of(Expression node) {
  BinaryOp& op = node.get<Kind::MemberOf>();
  if (is_arrow_extraction(op.right)) {
    const bool scalar = op.right.is(Kind::JsonExtractScalar);
    JsonExtractFunc& j = scalar ? op.right.get<Kind::JsonExtractScalar>() : op.right.get<Kind::JsonExtract>();
    Expression extract = call("JSON_EXTRACT", args_of(std::move(j.this_), std::move(j.path)));
    op.right = scalar ? call("JSON_UNQUOTE", args_of(std::move(extract))) : std::move(extract);
  }
  return node;
}

Expression show(Expression node) {
  Show& s = node.get<Kind::Show>();
  if (s.this_ == "INDEX" || s.this_ == "COLUMNS") {
    if (!s.db && s.target && s.target->is(Kind::Table)) {
      TableRef& t = s.target->get<Kind::Table>();
      std::optional<Identifier> qualifier = t.schema ? std::move(t.schema) : std::move(t.catalog);
      if (qualifier) {
        s.db = Expression::make<Kind::Identifier>(std::move(*qualifier));
        s.target = Expression::make<Kind::Identifier>(std::move(t.name));
      }
    }
  } else if (s.this_ == "SLAVE STATUS") {
    s.this_ = "REPLICA STATUS";
  }
  return node;
}

Expression data_type(DataType t) {
  if (auto* ts = t.get_if<DataType::Timestamp>()) ts->timezone = false;
  else if (is_timestamp_custom(t)) t = DataType(DataType::Timestamp{});
  return Expression::make<Kind::DataType>(std::move(t));
}

template <Kind K>
Expression comparison(Expression node) {
  BinaryOp& op = node.get<K>();
  op.left = parenthesize_arrow_json(std::move(op.left));
  op.right = parenthesize_arrow_json(std::move(op.right));
  return node;
}

Expression agg_call(std::string_view name, Expression node, Kind k) {
  AggFunc* f = nullptr;
  switch (k) {
    case Kind::ArrayAgg: f = &node.get<Kind::ArrayAgg>(); break;
    case Kind::LogicalAnd: f = &node.get<Kind::LogicalAnd>(); break;
    case Kind::LogicalOr: f = &node.get<Kind::LogicalOr>(); break;
    case Kind::BitwiseAndAgg: f = &node.get<Kind::BitwiseAndAgg>(); break;
    case Kind::BitwiseOrAgg: f = &node.get<Kind::BitwiseOrAgg>(); break;
    default: f = &node.get<Kind::BitwiseXorAgg>(); break;
  }
  return call(name, args_of(std::move(f->this_)));
}

// The aggregated list keeps its DISTINCT and its ordering; GROUP_CONCAT skips NULLs, so a FILTER
// goes into the value.
Expression array_agg_as_group_concat(AggFunc a) {
  GroupConcatFunc g;
  g.this_ = a.filter ? case_node(std::nullopt, when_of(std::move(*a.filter), std::move(a.this_)), std::nullopt)
                     : std::move(a.this_);
  g.distinct = a.distinct;
  if (!a.order_by.empty()) g.order_by = std::move(a.order_by);
  return Expression::make<Kind::GroupConcat>(std::move(g));
}

template <Kind K>
Expression unary_call(std::string_view name, Expression node) {
  return call(name, args_of(std::move(node.get<K>().this_)));
}


// ---- casts, strings and dates of other dialects that MySQL has no call for.

// The n-th piece of a text cut at a delimiter, counted from 1, and empty past the last piece,
// where SUBSTRING_INDEX would give the last piece again. Only a literal position from 1 and a
// non-empty literal delimiter, over a text that may be repeated.
std::optional<Expression> split_part(Expression& text, Expression& delimiter, Expression& index) {
  const auto* d = string_text(delimiter);
  const auto* n = index.is(Kind::Literal) ? number_text(index) : nullptr;
  if (!d || d->empty() || !n || n->empty() || n->find_first_not_of("0123456789") != std::string::npos || *n == "0" ||
      !is_repeatable_operand(text))
    return std::nullopt;
  // Built by hand, not read from a template: the reader takes CHAR_LENGTH for LENGTH, which
  // MySQL counts in bytes.
  auto chars = [](Expression e) { return call("CHAR_LENGTH", args_of(std::move(e))); };
  Expression without = chars(call("REPLACE", args_of(text.clone(), delimiter.clone(), str_lit(""))));
  Expression pieces = binary<Kind::Add>(
      int_lit(1), binary<Kind::Div>(paren(binary<Kind::Sub>(chars(text.clone()), std::move(without))),
                                    chars(delimiter.clone())));
  Expression piece = call("SUBSTRING_INDEX",
                          args_of(call("SUBSTRING_INDEX", args_of(text.clone(), delimiter.clone(), index.clone())),
                                  delimiter.clone(), int_lit(-1)));
  return case_node(std::nullopt, when_of(binary<Kind::Gt>(index.clone(), std::move(pieces)), str_lit("")),
                   std::move(piece));
}

// The first given weekday after the date (DAYOFWEEK counts Sunday as 1), as a DATE.
std::optional<Expression> next_day(Expression& date, const Expression& day) {
  std::optional<int> n = weekday_number(day);
  if (!n || !is_repeatable_operand(date)) return std::nullopt;
  Expression behind = binary<Kind::Sub>(int_lit(*n + 1), call("DAYOFWEEK", args_of(date.clone())));
  Expression step = binary<Kind::Add>(
      binary<Kind::Mod>(paren(binary<Kind::Add>(std::move(behind), int_lit(6))), int_lit(7)), int_lit(1));
  return call("DATE", args_of(binary<Kind::Add>(std::move(date), interval(paren(std::move(step)), IntervalUnit::Day))));
}

// A time of its hours, minutes, seconds (and nanoseconds): parts past their ranges carry (100
// minutes is 01:40:00) and the time wraps at a day, where MAKETIME gives NULL. Literal parts within
// their ranges stay MAKETIME.
Expression time_from_parts(std::vector<Expression>& a) {
  auto within = [](const Expression& e, double limit) {
    const CompactText* t = number_text(e);
    if (!t) return false;
    const std::string text(t->view());
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && v >= 0 && v < limit;
  };
  if (a.size() == 3 && within(a[0], 24) && within(a[1], 60) && within(a[2], 60))
    return call("MAKETIME", args_of(std::move(a[0]), std::move(a[1]), std::move(a[2])));
  Expression seconds = binary<Kind::Add>(binary<Kind::Add>(paren(binary<Kind::Mul>(paren_if_arithmetic(std::move(a[0])), int_lit(3600))),
                                                           paren(binary<Kind::Mul>(paren_if_arithmetic(std::move(a[1])), int_lit(60)))),
                                         paren_if_arithmetic(std::move(a[2])));
  if (a.size() == 4)
    seconds = binary<Kind::Add>(std::move(seconds), paren(binary<Kind::Div>(paren_if_arithmetic(std::move(a[3])), num_lit("1000000000.0"))));
  Expression wrapped = binary<Kind::Mod>(
      paren(binary<Kind::Add>(binary<Kind::Mod>(paren(std::move(seconds)), int_lit(86400)), int_lit(86400))), int_lit(86400));
  return call("SEC_TO_TIME", args_of(std::move(wrapped)));
}

// MAKE_DATE(y, m, d) from the year's first day; each part is read once. Every source of the call
// refuses a day the calendar lacks, where MAKEDATE and the intervals roll it over (2023-02-29 is
// March 1st) and MAKEDATE reads a year below 100 as 1970 to 2069: literal parts are checked here,
// computed parts on each row, the row stopping with an error as the source's would.
Result<Expression> make_date(Expression year, Expression month, Expression day) {
  auto less_one = [](Expression x) { return paren(binary<Kind::Sub>(paren_if_arithmetic(std::move(x)), int_lit(1))); };
  const auto from = [&](Expression first, const Expression& m, const Expression& d) {
    Expression months = binary<Kind::Add>(std::move(first), interval(less_one(m.clone()), IntervalUnit::Month));
    return binary<Kind::Add>(std::move(months), interval(less_one(d.clone()), IntervalUnit::Day));
  };
  const std::optional<normalise::DateParts> parts = normalise::literal_date_parts(year, month, day);
  if ((parts && !normalise::names_calendar_day(*parts)) || normalise::literal_part_past_range(year, month, day))
    return unexpected(Error::unsupported("MAKE_DATE of parts that name no day of the years 1 to 9999", dialect_name(DialectType::MySQL)));
  if (parts && parts->year >= 100) return from(call("MAKEDATE", args_of(std::move(year), int_lit(1))), month, day);
  if (!parts && (transforms::has_volatile_part(year) || transforms::has_volatile_part(month) || transforms::has_volatile_part(day)))
    return unexpected(Error::unsupported("MAKE_DATE of a part that may differ at each reading", dialect_name(DialectType::MySQL)));
  // A year that may be below 100 counts whole years from 2000, which MAKEDATE reads as written.
  const std::optional<std::int64_t> literal_year = normalise::numeric_literal_sign_value(year);
  Expression first = literal_year && *literal_year >= 100
                         ? call("MAKEDATE", args_of(year.clone(), int_lit(1)))
                         : binary<Kind::Add>(call("MAKEDATE", args_of(int_lit(2000), int_lit(1))),
                                             interval(paren(binary<Kind::Sub>(paren_if_arithmetic(year.clone()), int_lit(2000))), IntervalUnit::Year));
  Expression date = from(std::move(first), month, day);
  if (parts) return date;
  Expression same_day = binary<Kind::Eq>(call("DAY", args_of(date.clone())), paren_if_arithmetic(day.clone()));
  // An integer past BIGINT's range is an error MySQL raises on the row; its text names the fault.
  Expression failure = binary<Kind::Gt>(
      binary<Kind::Add>(num_lit("9223372036854775807"), call("LENGTH", args_of(str_lit("date field value out of range")))), int_lit(0));
  return normalise::checked_date_of_parts(year, month, day, std::move(date), std::move(same_day), std::move(failure));
}

// A date written with a strftime format (FORMAT_DATE) through DATE_FORMAT's codes.
std::optional<Expression> format_date(Expression& format, Expression& value) {
  const auto* text = string_text(format);
  if (!text) return std::nullopt;
  // %F has no DATE_FORMAT code: the date it stands for.
  std::string codes;
  for (std::size_t i = 0; i < text->size(); ++i) {
    if ((*text)[i] == '%' && i + 1 < text->size()) {
      codes += (*text)[i + 1] == 'F' ? std::string("%Y-%m-%d") : text->substr(i, 2);
      ++i;
    } else {
      codes += (*text)[i];
    }
  }
  return call("DATE_FORMAT", args_of(std::move(value), str_lit(normalise::strftime_to_mysql_format(codes))));
}

// SQLite's INDEXED BY and NOT INDEXED only steer its plan; MySQL's own index hints stay.
Expression table_hints(Expression node) {
  TableRef& t = node.get<Kind::Table>();
  std::erase_if(t.hints, [](const Expression& h) {
    const Identifier* id = h.get_if<Kind::Identifier>();
    return id && (id->name == "NOT INDEXED" || id->name.starts_with("INDEXED BY"));
  });
  return node;
}

}  // namespace

Expression parenthesize_arrow_json(Expression e) {
  if (is_arrow_extraction(e)) return paren(std::move(e));
  return e;
}

Expression empty_string_literal() { return str_lit(""); }

std::string json_path_brackets_to_dots(std::string_view path) {
  std::string out;
  std::size_t i = 0;
  while (i < path.size()) {
    const char c = path[i];
    if (c != '[' || i + 1 >= path.size()) {
      out += c;
      ++i;
      continue;
    }
    if (path[i + 1] != '"') {
      out += '[';
      if (path[i + 1] == '[') {
        ++i;
      } else {
        out += path[i + 1];
        i += 2;
      }
      continue;
    }
    std::size_t j = i + 2;
    std::string key;
    while (j < path.size() && !(path[j] == '"' && j + 1 < path.size() && path[j + 1] == ']')) key += path[j++];
    i = j < path.size() ? j + 2 : j;
    if (!out.empty() && out.back() != '.') out += '.';
    out += '"';
    out += key;
    out += '"';
  }
  return out;
}

std::string normalize_json_path(std::string_view path) {
  std::string t = json_path_brackets_to_dots(path);
  if (!t.empty() && t[0] == '$') return t;
  if (!t.empty() && t[0] == '[') return "$" + t;
  return "$." + t;
}

namespace {
std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t i = 0;
  while (true) {
    std::size_t at = s.find(from, i);
    if (at == std::string::npos) break;
    out.append(s, i, at - i);
    out += to;
    i = at + from.size();
  }
  out.append(s, i);
  return out;
}
}  // namespace

std::string normalize_time_format(std::string_view format) {
  return replace_all(replace_all(std::string(format), "%H:%i:%s", "%T"), "%H:%i:%S", "%T");
}

// MariaDB's LEAD and LAG take no default: the default stands where the row at the offset is
// missing, which LEAD(1, n) tells by being NULL; a NULL value at the offset stays NULL.
Expression lead_lag_default(Expression node) {
  WindowFunction& w = node.get<Kind::WindowFunction>();
  const bool lead = w.this_.is(Kind::Lead);
  if (!lead && !w.this_.is(Kind::Lag)) return node;
  LeadLagFunc& f = lead ? w.this_.get<Kind::Lead>() : w.this_.get<Kind::Lag>();
  if (!f.default_ || f.ignore_nulls) return node;
  Expression fallback = std::move(*f.default_);
  f.default_.reset();
  LeadLagFunc probe;
  probe.this_ = int_lit(1);
  probe.offset = f.offset ? std::optional<Expression>(f.offset->clone()) : std::nullopt;
  Expression present = node.clone();
  present.get<Kind::WindowFunction>().this_ =
      lead ? Expression::make<Kind::Lead>(std::move(probe)) : Expression::make<Kind::Lag>(std::move(probe));
  Expression missing = is_null(std::move(present));
  return case_node(std::nullopt, when_of(std::move(missing), std::move(fallback)), std::move(node));
}

// TIMESTAMPADD(unit, n, t) as DATE_ADD(t, INTERVAL n unit): DATE_ADD takes the date and an
// interval only. A unit MySQL's TIMESTAMPADD does not name leaves the call as written.
Expression timestamp_add(Function f) {
  struct Row {
    std::string_view word;
    IntervalUnit unit;
  };
  static constexpr Row kUnits[] = {
      {"MICROSECOND", IntervalUnit::Microsecond}, {"SECOND", IntervalUnit::Second}, {"MINUTE", IntervalUnit::Minute},
      {"HOUR", IntervalUnit::Hour},   {"DAY", IntervalUnit::Day},         {"WEEK", IntervalUnit::Week},
      {"MONTH", IntervalUnit::Month}, {"QUARTER", IntervalUnit::Quarter}, {"YEAR", IntervalUnit::Year},
  };
  const std::optional<std::string> word = word_text(f.args[0]);
  const std::string u = word ? upper(*word) : std::string();
  for (const Row& r : kUnits) {
    if (u != r.word) continue;
    // A number count as the reader keeps INTERVAL 5 HOUR's: its text.
    Expression count = std::move(f.args[1]);
    if (const CompactText* n = number_text(count)) count = str_lit(std::string(*n));
    return call("DATE_ADD", args_of(std::move(f.args[2]), interval(std::move(count), r.unit)));
  }
  return Expression::make<Kind::Function>(std::move(f));
}

// DATE(d) truncates to the day only; other units have no call of their own, and a refused call
// is better than rows truncated to the wrong unit.
std::optional<Expression> date_trunc_in_date_calls(std::vector<Expression>& a, DialectType target) {
  const std::size_t n = a.size();
  if (n >= 2 && is_day_unit(a[0])) return call("DATE", args_of(std::move(a[1])));
  if (n != 2) return std::nullopt;
  if (std::optional<Expression> start = truncated_by_format(a[0], a[1])) return start;
  return truncated_by_weeks(a[0], a[1], function_forms(target).str_to_date_week_codes);
}

Expression transform_function(Function f) {
  const std::string name = upper(f.name);
  const std::size_t n = f.args.size();
  auto& a = f.args;
  auto renamed = [&](std::string_view to) { return call(to, std::move(a)); };
  if (name == "NVL" && n == 2) return binary_func<Kind::IfNull>(std::move(a[0]), std::move(a[1]));
  if (name == "DAY" || name == "DAY_OF_MONTH") return renamed("DAYOFMONTH");
  if (name == "MOD" && n == 2) return mod_node(std::move(a[0]), std::move(a[1]));
  if (name == "CEIL" && n == 1) return renamed("CEILING");
  if (name == "STUFF" && n == 4) return renamed("INSERT");
  if (name == "INSTR" && n == 2) return call("LOCATE", args_of(std::move(a[1]), std::move(a[0])));
  if (name == "UCASE") return renamed("UPPER");
  if (name == "LCASE") return renamed("LOWER");
  if (name == "TRUNC") return renamed("TRUNCATE");
  if (name == "RANDOM") return rand_node();
  if (name == "STDDEV") return renamed("STD");
  if (name == "REGEXP" && n >= 2) return renamed("REGEXP_LIKE");
  // STR_TO_DATE reads %-style formats only: a 'YYYY-MM-DD' model would read other dates.
  if ((name == "TO_DATE" || name == "TO_TIMESTAMP") && (n < 2 || percent_format(a[1]))) return renamed("STR_TO_DATE");
  // Template words (DD.MM.YYYY) by way of strftime codes.
  if ((name == "TO_DATE" || name == "TO_TIMESTAMP") && n == 2 && string_text(a[1])) {
    Expression codes = normalise::oracle_parse_format_to_strftime(a[1]);
    if (const CompactText* text = string_text(codes))
      return call("STR_TO_DATE", args_of(std::move(a[0]), str_lit(normalise::strftime_to_mysql_format(*text))));
  }
  if (name == "STRPTIME" && n == 2) {
    if (const CompactText* format = string_text(a[1]))
      return call("STR_TO_DATE", args_of(std::move(a[0]), str_lit(normalise::strftime_to_mysql_format(*format))));
  }
  // SQLite writes the format first, DuckDB second; the format is the literal with codes.
  if (name == "STRFTIME" && n == 2) {
    const bool format_first = percent_format(a[0]) && !percent_format(a[1]);
    Expression& format = format_first ? a[0] : a[1];
    if (const CompactText* text = string_text(format)) {
      Expression value = std::move(format_first ? a[1] : a[0]);
      return call("DATE_FORMAT", args_of(std::move(value), str_lit(normalise::strftime_to_mysql_format(*text))));
    }
  }
  if (name == "CURTIME") return Expression::make<Kind::CurrentTime>();
  if (name == "POSITION" && n == 2) return renamed("LOCATE");
  if (name == "DATABASE") return renamed("SCHEMA");
  if (name == "GET_PATH" && n == 2) return json_extract_node(std::move(a[0]), std::move(a[1]));
  if (name == "ARRAY_AGG" && n == 1) return renamed("GROUP_CONCAT");
  if (name == "STRING_AGG" && n >= 1) return group_concat(std::move(a));
  if (name == "DATE_TRUNC") {
    if (std::optional<Expression> start = date_trunc_in_date_calls(a, DialectType::MySQL)) return std::move(*start);
  }
  if (name == "PARSE_JSON" && n == 1) return std::move(a[0]);
  if (name == "DATE_FORMAT" && n >= 2) {
    if (const CompactText* s = string_text(a[1])) {
      std::string normal = normalize_time_format(*s);
      if (normal != *s) a[1] = str_lit(normal);
    }
    return Expression::make<Kind::Function>(std::move(f));
  }
  if (name == "STDDEV_SAMP") return renamed("STDDEV");
  // Both skip NULLs: the array joined is the list written with its separator.
  if (name == "ARRAY_TO_STRING" && n == 2 && a[0].is(Kind::GroupConcat) && !a[0].get<Kind::GroupConcat>().separator) {
    a[0].get<Kind::GroupConcat>().separator = std::move(a[1]);
    return std::move(a[0]);
  }
  // A condition is a number here: its AND over the group is the least value, its OR the greatest.
  if ((name == "BOOL_AND" || name == "LOGICAL_AND") && n == 1) return renamed("MIN");
  if ((name == "BOOL_OR" || name == "LOGICAL_OR") && n == 1) return renamed("MAX");
  if (name == "DAY_OF_WEEK") return renamed("DAYOFWEEK");
  if (name == "DAY_OF_YEAR") return renamed("DAYOFYEAR");
  if (name == "WEEK_OF_YEAR") return renamed("WEEKOFYEAR");
  if (name == "TIMESTAMPADD" && n == 3) return timestamp_add(std::move(f));
  if (name == "TIMESTAMPADD") return renamed("DATE_ADD");
  if (name == "GENERATE_UUID" || name == "GEN_RANDOM_UUID") return call("UUID");
  if (name == "TIME_FROM_PARTS" && (n == 3 || n == 4)) return time_from_parts(a);
  if (name == "CONVERT_TIMEZONE" && n == 3)
    return call("CONVERT_TZ", args_of(std::move(a[2]), std::move(a[0]), std::move(a[1])));
  if (name == "TIME_STR_TO_UNIX") return renamed("UNIX_TIMESTAMP");
  if (name == "TIME_STR_TO_TIME" && n == 1) return time_str_to_time(std::move(a[0]));
  if (name == "TIME_STR_TO_TIME" && n >= 2) return call("TIMESTAMP", args_of(std::move(a[0])));
  if (name == "CURRENT_TIMESTAMP") return current_timestamp(a);
  if (name == "SPLIT_PART" && n == 3) {
    if (auto r = split_part(a[0], a[1], a[2])) return std::move(*r);
  }
  if (name == "NEXT_DAY" && n == 2) {
    if (auto r = next_day(a[0], a[1])) return std::move(*r);
  }
  if (name == "FORMAT_DATE" && n == 2) {
    if (auto r = format_date(a[0], a[1])) return std::move(*r);
  }
  if (name == "JSON_EXTRACT_PATH_TEXT" && n >= 2)
    return call("JSON_UNQUOTE", args_of(call("JSON_EXTRACT", std::move(a))));
  return Expression::make<Kind::Function>(std::move(f));
}

// ---- MySQL's hexadecimal literals (X'..', 0x..) for other targets.

namespace {

// X'..' and 0x.. alike: the reader keeps 0x.. apart only so that MySQL's family gets it back.
const CompactText* hex_digits(const Expression& e) {
  const Literal* l = e.get_if<Kind::Literal>();
  if (!l) return nullptr;
  if (const auto* h = l->get_if<Literal::HexString>()) return &h->_0;
  if (const auto* h = l->get_if<Literal::HexNumber>()) return &h->_0;
  return nullptr;
}

// The bytes of either spelling, for targets that read X'..' as bytes.
Expression as_hex_string(Expression e) {
  const auto* digits = hex_digits(e);
  if (!digits || e.get<Kind::Literal>().get_if<Literal::HexString>()) return e;
  return Expression::make<Kind::Literal>(Literal(Literal::HexString{std::string(*digits)}));
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// In arithmetic MySQL reads the literal as an unsigned number.
Expression hex_as_number(Expression e) {
  const auto* digits = hex_digits(e);
  if (!digits || digits->empty() || digits->size() > 16) return e;
  std::uint64_t v = 0;
  for (char c : *digits) {
    const int d = hex_value(c);
    if (d < 0) return e;
    v = v * 16 + static_cast<std::uint64_t>(d);
  }
  return num_lit(std::to_string(v));
}

Expression hex_operands_as_numbers(Expression node) {
  for (Kind k : {Kind::Add, Kind::Sub, Kind::Mul, Kind::Div, Kind::Mod, Kind::BitwiseAnd, Kind::BitwiseOr,
                 Kind::BitwiseXor, Kind::BitwiseLeftShift, Kind::BitwiseRightShift}) {
    if (!node.is(k)) continue;
    BinaryOp& op = *node.get_as<BinaryOp>();
    op.left = hex_as_number(std::move(op.left));
    op.right = hex_as_number(std::move(op.right));
    return node;
  }
  if (UnaryOp* neg = node.get_if<Kind::Neg>()) neg->this_ = hex_as_number(std::move(neg->this_));
  return node;
}

// Elsewhere it is the text of its bytes; bytes that are no printable text stay a literal of bytes.
Expression hex_as_text(Expression node) {
  // A character set introducer (_binary, _utf8mb4) is the family's own: its literal stands alone.
  if (Introducer* i = node.get_if<Kind::Introducer>()) return std::move(i->expression);
  const auto* digits = hex_digits(node);
  if (!digits) return node;
  if (digits->size() % 2 != 0) return as_hex_string(std::move(node));
  std::string bytes;
  for (std::size_t i = 0; i < digits->size(); i += 2) {
    const int hi = hex_value((*digits)[i]);
    const int lo = hex_value((*digits)[i + 1]);
    if (hi < 0 || lo < 0) return as_hex_string(std::move(node));
    const char c = static_cast<char>(hi * 16 + lo);
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return as_hex_string(std::move(node));
    bytes.push_back(c);
  }
  if (!quorlane::base::is_valid_utf8(bytes)) return as_hex_string(std::move(node));
  return str_lit(bytes);
}

// Another dialect's hexadecimal number is a number; MySQL's family would read 0x.. as bytes
// outside arithmetic.
Expression hex_number_as_decimal(Expression node) {
  const Literal* l = node.get_if<Kind::Literal>();
  const auto* h = l ? l->get_if<Literal::HexNumber>() : nullptr;
  if (!h) return node;
  return hex_as_number(std::move(node));
}

}  // namespace

Result<Expression> walk_hex_literals(Expression statement) {
  auto numbers = rewrite_walk(std::move(statement), hex_operands_as_numbers);
  if (!numbers) return numbers;
  return rewrite_walk(std::move(*numbers), hex_as_text);
}

namespace {

// The bytes of an integer type T-SQL converts a binary value to; 0 for any other type.
std::size_t integer_bytes(const DataType& t) {
  return t.is<DataType::TinyInt>()    ? 1
         : t.is<DataType::SmallInt>() ? 2
         : t.is<DataType::Int>()      ? 4
         : t.is<DataType::BigInt>()   ? 8
                                      : 0;
}

// The integer a binary constant converts to: its rightmost bytes of the type's width (an odd count of
// digits has a zero in front), two's complement but for TINYINT's one unsigned byte.
std::optional<Expression> binary_integer(const Expression& e, std::size_t bytes) {
  const auto* digits = hex_digits(e);
  if (!digits || bytes == 0 || bytes > 8) return std::nullopt;
  std::string_view d = *digits;
  if (d.size() > 2 * bytes) d.remove_prefix(d.size() - 2 * bytes);
  std::uint64_t v = 0;
  for (char c : d) {
    const int h = hex_value(c);
    if (h < 0) return std::nullopt;
    v = v * 16 + static_cast<std::uint64_t>(h);
  }
  const unsigned bits = static_cast<unsigned>(8 * bytes);
  if (bytes == 1 || ((v >> (bits - 1)) & 1) == 0) return num_lit(std::to_string(v));
  const std::uint64_t magnitude = bits == 64 ? ~v + 1 : (std::uint64_t{1} << bits) - v;
  UnaryOp neg;
  neg.this_ = num_lit(std::to_string(magnitude));
  return Expression::make<Kind::Neg>(std::move(neg));
}

// The binary constants read here are T-SQL's, beside T-SQL's calls.
constexpr DialectType kBinaryConstantsReader = DialectType::TSQL;

bool is_call(const Expression& e, std::string_view name) {
  const Function* f = e.get_if<Kind::Function>();
  return f && !f->quoted && normalise::iequals(f->name, name);
}

// The values a conditional or a COALESCE can give, each of which T-SQL converts to the type they share.
std::vector<Expression*> result_values(Expression& e) {
  std::vector<Expression*> out;
  if (VarArgFunc* v = e.get_if<Kind::Coalesce>()) {
    for (Expression& x : v->expressions) out.push_back(&x);
  } else if (Case* c = e.get_if<Kind::Case>()) {
    for (auto& when : c->whens) out.push_back(&when.second);
    if (c->else_) out.push_back(&*c->else_);
  } else if (IfFunc* f = e.get_if<Kind::IfFunc>()) {
    out.push_back(&f->true_value);
    if (f->false_value) out.push_back(&*f->false_value);
  } else if (BinaryFunc* b = e.is(Kind::IfNull) ? e.get_if<Kind::IfNull>() : e.get_if<Kind::Nvl>()) {
    out.push_back(&b->this_);
    out.push_back(&b->expression);
  } else if (Function* f = e.get_if<Kind::Function>(); f && (is_call(e, "COALESCE") || is_call(e, "ISNULL"))) {
    for (Expression& x : f->args) out.push_back(&x);
  } else if (f && is_call(e, "IIF") && f->args.size() == 3) {
    out.push_back(&f->args[1]);
    out.push_back(&f->args[2]);
  }
  return out;
}

// Where T-SQL reads a value as an integer: the binary constants the value can be, through parentheses and
// the values of a conditional, become their numbers. A chain deeper than any written by hand is left.
Expression read_as_integer(Expression e, std::size_t bytes, int depth = 0) {
  if (std::optional<Expression> n = binary_integer(e, bytes)) return std::move(*n);
  if (depth > 64) return e;
  if (Paren* p = e.get_if<Kind::Paren>()) {
    p->this_ = read_as_integer(std::move(p->this_), bytes, depth + 1);
    return e;
  }
  for (Expression* x : result_values(e)) *x = read_as_integer(std::move(*x), bytes, depth + 1);
  return e;
}

// The arguments a T-SQL call reads as an INT (a count, a position, a code), where the call is written
// by a name of the call table or parsed to a node of its own.
std::vector<Expression*> integer_arguments(Expression& node) {
  std::vector<Expression*> out;
  if (Function* f = node.get_if<Kind::Function>()) {
    if (f->quoted) return out;
    std::string name(f->name);
    for (char& ch : name) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
    if (const call_results::Row* row = call_results::find(name, kBinaryConstantsReader))
      for (std::size_t i = 0; i < f->args.size() && i < 8; ++i)
        if ((row->integer_args >> i) & 1) out.push_back(&f->args[i]);
  } else if (SubstringFunc* sub = node.get_if<Kind::Substring>()) {
    out.push_back(&sub->start);
    if (sub->length) out.push_back(&*sub->length);
  } else if (LeftRightFunc* lr = node.is(Kind::Left) ? node.get_if<Kind::Left>() : node.get_if<Kind::Right>()) {
    out.push_back(&lr->length);
  } else if (RepeatFunc* r = node.get_if<Kind::Repeat>()) {
    out.push_back(&r->times);
  } else if (DateAddFunc* d = node.get_if<Kind::DateAdd>()) {
    out.push_back(&d->interval);
  } else if (StrPosition* s = node.get_if<Kind::StrPosition>()) {
    if (s->position) out.push_back(&*s->position);
  } else if (RoundFunc* r = node.get_if<Kind::Round>()) {
    if (r->decimals) out.push_back(&*r->decimals);
  }
  return out;
}

bool binary_valued(const Expression& e) { return hex_digits(without_parens(e)) != nullptr; }

// The integer type's bytes where the text shows a value is one: a literal in INT's range, a cast or CONVERT
// to an integer type, arithmetic or a negation of such; 0 where it does not show.
std::size_t shown_integer_bytes(const Expression& e, int depth = 0) {
  if (depth > 64) return 0;
  const Expression& x = without_parens(e);
  if (const CompactText* n = number_text(x)) {
    const std::string_view t = *n;
    if (t.empty() || t.size() > 10 || t.find_first_not_of("0123456789") != std::string_view::npos) return 0;
    return std::stoull(std::string(t)) <= 2147483647ULL ? 4 : 0;
  }
  if (const Cast* c = x.is(Kind::Cast) ? x.get_if<Kind::Cast>() : x.get_if<Kind::TryCast>()) return integer_bytes(c->to);
  if (const Function* f = x.get_if<Kind::Function>();
      f && (is_call(x, "CONVERT") || is_call(x, "TRY_CONVERT")) && f->args.size() >= 2)
    if (const DataType* to = f->args[0].get_if<Kind::DataType>()) return integer_bytes(*to);
  if (const UnaryOp* neg = x.get_if<Kind::Neg>()) return shown_integer_bytes(neg->this_, depth + 1);
  // Arithmetic beside an integer is a number whatever the other operand: T-SQL converts a text to it.
  for (Kind k : {Kind::Add, Kind::Sub, Kind::Mul, Kind::Div, Kind::Mod}) {
    if (!x.is(k)) continue;
    const BinaryOp& op = *x.get_as<BinaryOp>();
    if (binary_valued(op.left) || binary_valued(op.right)) return 0;
    return std::max(shown_integer_bytes(op.left, depth + 1), shown_integer_bytes(op.right, depth + 1));
  }
  if (const WindowFunction* w = x.get_if<Kind::WindowFunction>()) return shown_integer_bytes(w->this_, depth + 1);
  // Calls parsed to nodes of their own, each named by its T-SQL call's row.
  static constexpr std::pair<Kind, std::string_view> kIntegerNodes[] = {
      {Kind::Length, "LEN"},     {Kind::Extract, "DATEPART"}, {Kind::DateDiff, "DATEDIFF"},
      {Kind::StrPosition, "CHARINDEX"}, {Kind::Ascii, "ASCII"}, {Kind::Unicode, "UNICODE"},
      {Kind::Abs, "ABS"},        {Kind::Sign, "SIGN"}};
  const call_results::Row* row = nullptr;
  const Expression* first = nullptr;
  if (const CountFunc* c = x.get_if<Kind::Count>())
    return c->original_name && normalise::iequals(std::string_view(*c->original_name), "COUNT_BIG") ? 8 : 4;
  if (const AggFunc* a = x.is(Kind::Sum) ? x.get_if<Kind::Sum>() : x.get_if<Kind::Avg>()) {
    row = call_results::find("SUM", kBinaryConstantsReader);
    first = &a->this_;
  } else if (const Function* f = x.get_if<Kind::Function>(); f && !f->quoted) {
    std::string name(f->name);
    for (char& ch : name) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
    row = call_results::find(name == "DATE_PART" ? "DATEPART" : name, kBinaryConstantsReader);
    if (!f->args.empty()) first = &f->args[0];
  } else {
    for (const auto& [kind, name] : kIntegerNodes)
      if (x.is(kind)) row = call_results::find(name, kBinaryConstantsReader);
    if (x.is(Kind::Abs)) first = &x.get<Kind::Abs>().this_;
    if (x.is(Kind::Sign)) first = &x.get<Kind::Sign>().this_;
  }
  if (!row || row->result != call_results::Result::Integer) return 0;
  if (row->bytes) return row->bytes;
  const std::size_t of_first = first ? shown_integer_bytes(*first, depth + 1) : 0;
  return of_first ? of_first : 4;
}

// Values T-SQL compares or chooses among share one type: where one shows an integer, the binary
// constants among them are integers of that width.
void share_integer_type(const std::vector<Expression*>& values) {
  std::size_t bytes = 0;
  for (const Expression* v : values) bytes = std::max(bytes, shown_integer_bytes(*v));
  if (!bytes) return;
  for (Expression* v : values) *v = read_as_integer(std::move(*v), bytes);
}

// Two binary constants joined by + are one: T-SQL's + of two binary values joins their bytes.
std::optional<Expression> joined_binary(const BinaryOp& op) {
  const auto* l = hex_digits(without_parens(op.left));
  const auto* r = hex_digits(without_parens(op.right));
  if (!l || !r) return std::nullopt;
  const auto even = [](std::string_view d) { return d.size() % 2 ? "0" + std::string(d) : std::string(d); };
  std::string bytes = even(*l) + even(*r);
  if (without_parens(op.left).get<Kind::Literal>().get_if<Literal::HexNumber>())
    return Expression::make<Kind::Literal>(Literal(Literal::HexNumber{std::move(bytes)}));
  return Expression::make<Kind::Literal>(Literal(Literal::HexString{std::move(bytes)}));
}

// CONVERT's style 0, the one that reads bytes as characters (1 and 2 write their digits).
bool is_zero_style(const Expression& style) {
  const CompactText* n = number_text(without_parens(style));
  return n && n->view() == "0";
}

// How T-SQL reads bytes converted to a character type: each byte a character of the code page (1252)
// for VARCHAR and CHAR, each two bytes, low first, a character of UTF-16 for NVARCHAR and NCHAR.
enum class BytesAsText : std::uint8_t { None, CodePage, Utf16 };

BytesAsText bytes_as_text(const DataType& t) {
  if (t.is<DataType::VarChar>() || t.is<DataType::Char>()) return BytesAsText::CodePage;
  const auto* custom = t.get_if<DataType::Custom>();
  if (!custom) return BytesAsText::None;
  const std::string_view name = custom->name;
  const auto starts = [name](std::string_view word) {
    return name.size() >= word.size() && normalise::iequals(name.substr(0, word.size()), word) &&
           (name.size() == word.size() || name[word.size()] == '(');
  };
  if (starts("NVARCHAR") || starts("NCHAR")) return BytesAsText::Utf16;
  if (starts("VARCHAR") || starts("CHAR")) return BytesAsText::CodePage;
  return BytesAsText::None;
}

// The characters of code page 1252 from 0x80 to 0x9F; the other bytes are the code points they number.
constexpr char32_t kCodePageHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The text of a binary constant so read; nothing where it holds a character no target's text
// holds (NUL), half a UTF-16 unit or a surrogate.
std::optional<std::string> binary_text(std::string_view digits, BytesAsText as) {
  std::vector<unsigned> bytes;
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
    const int hi = hex_value(digits[i]), lo = hex_value(digits[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes.push_back(static_cast<unsigned>(hi * 16 + lo));
  }
  if (digits.size() % 2 != 0 || (as == BytesAsText::Utf16 && bytes.size() % 2 != 0)) return std::nullopt;
  std::string out;
  const std::size_t step = as == BytesAsText::Utf16 ? 2 : 1;
  for (std::size_t i = 0; i < bytes.size(); i += step) {
    char32_t cp = as == BytesAsText::Utf16 ? static_cast<char32_t>(bytes[i] | (bytes[i + 1] << 8)) : bytes[i];
    if (as == BytesAsText::CodePage && cp >= 0x80 && cp <= 0x9F) cp = kCodePageHigh[cp - 0x80];
    if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    quorlane::base::append_utf8(out, cp);
  }
  return out;
}

// A binary constant converted to a character type: the text T-SQL reads its bytes as, which a
// target's own conversion (from UTF-8, or its bytes taken as they are) would read otherwise.
void read_as_text(Expression& value, const DataType& to) {
  const BytesAsText as = bytes_as_text(to);
  const CompactText* digits = as == BytesAsText::None ? nullptr : hex_digits(without_parens(value));
  if (!digits) return;
  if (std::optional<std::string> text = binary_text(*digits, as)) value = str_lit(*text);
}

// The integer widths of the columns a change stores into, by the position of each value: the
// columns it lists, or all the table's in their order; 0 where a column is of no integer type or
// not known.
std::vector<std::uint8_t> stored_widths(const std::vector<std::pair<std::string, std::uint8_t>>& declared,
                                        const std::vector<Identifier>& listed) {
  std::vector<std::uint8_t> out;
  if (listed.empty()) {
    for (const auto& [name, bytes] : declared) out.push_back(bytes);
    return out;
  }
  for (const Identifier& column : listed) {
    std::uint8_t bytes = 0;
    for (const auto& [name, b] : declared)
      if (normalise::iequals(name, column.name)) bytes = b;
    out.push_back(bytes);
  }
  return out;
}

std::uint8_t column_width(const std::vector<std::pair<std::string, std::uint8_t>>& declared, const Identifier& column) {
  for (const auto& [name, bytes] : declared)
    if (normalise::iequals(name, column.name)) return bytes;
  return 0;
}

// A value stored into an integer column converts to the column's type: a binary constant given to a
// column an earlier statement of the text declares an integer is that integer.
void store_into_columns(Expression& node, transforms::CreatedWidths created) {
  if (!created) return;
  if (Insert* i = node.get_if<Kind::Insert>()) {
    if (i->table.schema || i->table.catalog) return;
    const auto* declared = created(std::string_view(i->table.name.name));
    if (!declared) return;
    const std::vector<std::uint8_t> widths = stored_widths(*declared, i->columns);
    const auto row = [&widths](std::vector<Expression>& values) {
      for (std::size_t k = 0; k < values.size() && k < widths.size(); ++k)
        if (widths[k]) values[k] = read_as_integer(std::move(values[k]), widths[k]);
    };
    for (std::vector<Expression>& values : i->values) row(values);
    // The rows of a query: each branch of a UNION ALL gives its own, a VALUES its tuples.
    std::vector<Expression*> queries;
    if (i->query) queries.push_back(&*i->query);
    while (!queries.empty() && queries.size() < 64) {
      Expression* q = queries.back();
      queries.pop_back();
      if (Select* sel = q->get_if<Kind::Select>()) {
        for (std::size_t k = 0; k < sel->expressions.size() && k < widths.size(); ++k) {
          Expression& item = sel->expressions[k];
          Expression& value = item.is(Kind::Alias) ? item.get<Kind::Alias>().this_ : item;
          if (widths[k]) value = read_as_integer(std::move(value), widths[k]);
        }
      } else if (Values* v = q->get_if<Kind::Values>()) {
        for (Tuple& tuple : v->expressions) row(tuple.expressions);
      } else if (Paren* p = q->get_if<Kind::Paren>()) {
        queries.push_back(&p->this_);
      } else if (Subquery* sub = q->get_if<Kind::Subquery>()) {
        queries.push_back(&sub->this_);
      } else if (Union* u = q->get_if<Kind::Union>(); u && u->all) {
        queries.insert(queries.end(), {&u->right, &u->left});
      }
    }
    return;
  }
  if (Update* u = node.get_if<Kind::Update>()) {
    if (u->table.schema || u->table.catalog) return;
    const auto* declared = created(std::string_view(u->table.name.name));
    if (!declared) return;
    for (auto& [column, value] : u->set)
      if (const std::uint8_t bytes = column_width(*declared, column)) value = read_as_integer(std::move(value), bytes);
  }
}

Expression binary_constants_read_as_numbers(Expression node, transforms::CreatedWidths created) {
  // An odd count of digits has a zero in front: 0x100 is the two bytes 01 00, which a target's
  // reader of such digits would take for bits or refuse.
  if (const CompactText* d = hex_digits(node); d && d->size() % 2 != 0) {
    std::string even = "0" + std::string(*d);
    if (node.get<Kind::Literal>().get_if<Literal::HexNumber>())
      return Expression::make<Kind::Literal>(Literal(Literal::HexNumber{std::move(even)}));
    return Expression::make<Kind::Literal>(Literal(Literal::HexString{std::move(even)}));
  }
  if (node.is(Kind::Insert) || node.is(Kind::Update)) {
    store_into_columns(node, created);
    return node;
  }
  if (node.is(Kind::Add))
    if (std::optional<Expression> joined = joined_binary(node.get<Kind::Add>())) return std::move(*joined);
  for (Kind k : {Kind::Add, Kind::Sub, Kind::Mul, Kind::Div, Kind::Mod, Kind::BitwiseAnd, Kind::BitwiseOr,
                 Kind::BitwiseXor}) {
    if (!node.is(k)) continue;
    BinaryOp& op = *node.get_as<BinaryOp>();
    // Two binary values have no sum; beside a text the binary value is text.
    if ((binary_valued(op.left) && binary_valued(op.right)) || string_text(op.left) || string_text(op.right))
      return node;
    const std::size_t l = shown_integer_bytes(op.left), r = shown_integer_bytes(op.right);
    op.left = read_as_integer(std::move(op.left), r ? r : 4);
    op.right = read_as_integer(std::move(op.right), l ? l : 4);
    return node;
  }
  for (Kind k : {Kind::Eq, Kind::Neq, Kind::Lt, Kind::Lte, Kind::Gt, Kind::Gte}) {
    if (!node.is(k)) continue;
    BinaryOp& op = *node.get_as<BinaryOp>();
    share_integer_type({&op.left, &op.right});
    return node;
  }
  if (Between* b = node.get_if<Kind::Between>()) {
    share_integer_type({&b->this_, &b->low, &b->high});
    return node;
  }
  if (In* in = node.get_if<Kind::In>(); in && !in->query) {
    std::vector<Expression*> values{&in->this_};
    for (Expression& x : in->expressions) values.push_back(&x);
    share_integer_type(values);
    return node;
  }
  if (Case* c = node.get_if<Kind::Case>(); c && c->operand) {
    std::vector<Expression*> values{&*c->operand};
    for (auto& when : c->whens) values.push_back(&when.first);
    share_integer_type(values);
  }
  if (std::vector<Expression*> values = result_values(node); !values.empty()) {
    share_integer_type(values);
    return node;
  }
  if (Function* f = node.get_if<Kind::Function>()) {
    if (f->args.size() >= 2 && (is_call(node, "CONVERT") || is_call(node, "TRY_CONVERT"))) {
      if (const DataType* to = f->args[0].get_if<Kind::DataType>(); to && integer_bytes(*to))
        f->args[1] = read_as_integer(std::move(f->args[1]), integer_bytes(*to));
      else if (to && (f->args.size() == 2 || is_zero_style(f->args[2])))
        read_as_text(f->args[1], *to);
      return node;
    }
  }
  if (std::vector<Expression*> args = integer_arguments(node); !args.empty()) {
    for (Expression* a : args) *a = read_as_integer(std::move(*a), 4);
    return node;
  }
  // TOP, OFFSET and FETCH count rows in a BIGINT.
  if (Select* s = node.get_if<Kind::Select>()) {
    if (s->top) s->top->this_ = read_as_integer(std::move(s->top->this_), 8);
    if (s->limit) s->limit->this_ = read_as_integer(std::move(s->limit->this_), 8);
    if (s->offset) s->offset->this_ = read_as_integer(std::move(s->offset->this_), 8);
    if (s->fetch && s->fetch->count) *s->fetch->count = read_as_integer(std::move(*s->fetch->count), 8);
    return node;
  }
  // A column's default is a value of the column's type.
  if (CreateTable* t = node.get_if<Kind::CreateTable>()) {
    for (ColumnDef& col : t->columns)
      if (col.default_ && integer_bytes(col.data_type))
        *col.default_ = read_as_integer(std::move(*col.default_), integer_bytes(col.data_type));
    return node;
  }
  if (Cast* c = node.is(Kind::Cast) ? node.get_if<Kind::Cast>() : node.get_if<Kind::TryCast>()) {
    if (const std::size_t bytes = integer_bytes(c->to)) c->this_ = read_as_integer(std::move(c->this_), bytes);
    else if (!c->format) read_as_text(c->this_, c->to);
  }
  return node;
}

}  // namespace

Result<Expression> walk_binary_constants_as_numbers(Expression statement, transforms::CreatedTables created) {
  // Most statements hold no binary constant: a search costs less than the walk.
  if (!any_node_where(statement, [](const Expression& e) { return hex_digits(e) != nullptr; })) return statement;
  return rewrite_walk(std::move(statement),
                      [widths = created.widths](Expression node) { return binary_constants_read_as_numbers(std::move(node), widths); });
}

namespace {

// A number written with a fraction, cut toward zero as T-SQL converts it to an INT: the digits before
// the point ("255.9" is 255, ".5" is 0); with an exponent, the float's value cut (6.55e1 is 65) where an
// INT holds it. Null where the text is a whole number already.
std::optional<std::string> whole_part(std::string_view text) {
  if (text.find_first_of("eE") != std::string_view::npos) {
    const std::string digits(text);
    char* end = nullptr;
    const double v = std::strtod(digits.c_str(), &end);
    if (end != digits.c_str() + digits.size() || !(std::fabs(v) < 2147483648.0)) return std::nullopt;
    return std::to_string(static_cast<long long>(std::trunc(v)));
  }
  const std::size_t point = text.find('.');
  if (point == std::string_view::npos) return std::nullopt;
  std::string whole(text.substr(0, point));
  while (whole.size() > 1 && whole.front() == '0') whole.erase(0, 1);
  return whole.empty() ? std::string("0") : whole;
}

// The argument with its written fraction cut away, through parentheses, a sign and the values of a
// conditional; a value computed with a fraction is left to the target.
void cut_written_fraction(Expression& e, int depth = 0) {
  if (depth > 64) return;
  if (const CompactText* n = normalise::number_text(e)) {
    if (std::optional<std::string> whole = whole_part(std::string_view(*n))) e = normalise::num_lit(*whole);
    return;
  }
  if (Paren* p = e.get_if<Kind::Paren>()) return cut_written_fraction(p->this_, depth + 1);
  if (UnaryOp* neg = e.get_if<Kind::Neg>()) return cut_written_fraction(neg->this_, depth + 1);
  for (Expression* x : result_values(e)) cut_written_fraction(*x, depth + 1);
}

}  // namespace

Result<Expression> walk_integer_argument_fractions(Expression statement) {
  // Most statements write no number with a fraction: a search costs less than the walk.
  if (!any_node_where(statement, [](const Expression& e) {
        const CompactText* n = normalise::number_text(e);
        return n && std::string_view(*n).find_first_of(".eE") != std::string_view::npos;
      }))
    return statement;
  return rewrite_walk(std::move(statement), [](Expression node) {
    for (Expression* a : integer_arguments(node)) cut_written_fraction(*a);
    return node;
  });
}

bool is_hex_number(const Expression& node) {
  const Literal* l = node.get_if<Kind::Literal>();
  return l && l->get_if<Literal::HexNumber>() != nullptr;
}

Result<Expression> walk_hex_numbers_as_decimal(Expression statement, bool* changed) {
  // Most statements hold no such number: a search costs less than the walk.
  if (!any_node_where(statement, is_hex_number)) {
    if (changed) *changed = false;
    return statement;
  }
  return rewrite_walk(std::move(statement), acting_on({Kind::Literal}, hex_number_as_decimal));
}

// The name of a structured type (or an interval) MySQL's CAST has no target for: a text of it would be another
// value (a list's text is no list), so such a cast is refused by it.
std::optional<std::string_view> structured_type_name(const DataType& to) {
  using D = DataType;
  const DataType* t = &to;
  while (const auto* n = t->get_if<D::Nullable>()) t = &*n->inner;
  if (t->is<D::Array>() || t->is<D::List>()) return "a cast to an array";
  if (t->is<D::Struct>() || t->is<D::Object>()) return "a cast to a struct";
  if (t->is<D::Map>()) return "a cast to a map";
  if (t->is<D::Union>()) return "a cast to a union";
  if (t->is<D::Vector>()) return "a cast to a vector";
  if (t->is<D::Geometry>() || t->is<D::Geography>()) return "a cast to a spatial type";
  if (t->is<D::Interval>()) return "a cast to an interval";
  return std::nullopt;
}

Result<Expression> transform_cast(Cast c) {
  if (const std::optional<std::string_view> name = structured_type_name(c.to))
    return unexpected(Error::unsupported(*name, dialect_name(DialectType::MySQL)));
  // A timestamp target stays a cast: MySQL writes it CAST(x AS DATETIME), which every MySQL
  // relative reads, where TIMESTAMP(x) would reach another target as an unknown call.
  if (is_timestamp_custom(c.to)) c.to = DataType(DataType::Timestamp{});
  c.to = mysql_cast_type(std::move(c.to));
  c.inferred_type = {};
  return Expression::make<Kind::Cast>(std::move(c));
}

// MySQL's intervals have microseconds but no milliseconds: a thousand to one, whatever rule wrote
// the interval or the date step.
bool is_millisecond_step(const Expression& node) {
  if (const Interval* iv = node.get_if<Kind::Interval>(); iv && iv->this_ && iv->unit) {
    const auto* simple = iv->unit->get_if<IntervalUnitSpec::Simple>();
    return simple && simple->unit == IntervalUnit::Millisecond;
  }
  const DateAddFunc* d = node.is(Kind::DateAdd) ? node.get_if<Kind::DateAdd>() : node.get_if<Kind::DateSub>();
  return d && d->unit == IntervalUnit::Millisecond;
}

Expression thousand_times(Expression n) {
  if (const CompactText* t = number_text(n); t && t->view().find_first_of(".eE") == std::string_view::npos && t->size() < 15)
    return num_lit(std::string(t->view()) + "000");
  return paren(binary<Kind::Mul>(paren(std::move(n)), int_lit(1000)));
}

Expression millisecond_step(Expression node) {
  if (!is_millisecond_step(node)) return node;
  if (Interval* iv = node.get_if<Kind::Interval>()) {
    iv->this_ = thousand_times(std::move(*iv->this_));
    iv->unit->get_if<IntervalUnitSpec::Simple>()->unit = IntervalUnit::Microsecond;
    return node;
  }
  DateAddFunc& d = node.is(Kind::DateAdd) ? node.get<Kind::DateAdd>() : node.get<Kind::DateSub>();
  d.interval = thousand_times(std::move(d.interval));
  d.unit = IntervalUnit::Microsecond;
  return node;
}

// A query with a row limit of its own (LIMIT, OFFSET, FETCH, TOP), as a subquery's body; brackets
// are looked through in a loop, however deep.
bool limits_its_rows(const Expression& query) {
  const Expression* q = &query;
  while (true) {
    if (const Subquery* sub = q->get_if<Kind::Subquery>()) {
      if (sub->limit || sub->offset) return true;
      q = &sub->this_;
    } else if (const Paren* p = q->get_if<Kind::Paren>()) {
      q = &p->this_;
    } else {
      break;
    }
  }
  if (const Select* s = q->get_if<Kind::Select>()) return s->limit || s->offset || s->fetch || s->top;
  if (const Union* u = q->get_if<Kind::Union>()) return u->limit || u->offset;
  if (const Intersect* i = q->get_if<Kind::Intersect>()) return i->limit || i->offset;
  if (const Except* e = q->get_if<Kind::Except>()) return e->limit || e->offset;
  return false;
}

// The limited query of IN, ANY, ALL or SOME where the target refuses a limit there: the rows it
// gives, read from it as a derived table. The brackets of ANY's query stay around the query that
// takes its place.
void limited_rows_derived(Expression& query) {
  if (dialect_semantics(DialectType::MySQL).limit_in_quantified_subquery || !limits_its_rows(query)) return;
  Expression* q = &query;
  while (Subquery* sub = q->get_if<Kind::Subquery>()) {
    if (sub->alias || sub->limit || sub->offset) break;
    q = &sub->this_;
  }
  Subquery derived;
  derived.this_ = std::move(*q);
  derived.alias = make_identifier("limited_rows");
  Select outer;
  outer.expressions.push_back(Expression::make<Kind::Star>(Star{}));
  From from;
  from.expressions.push_back(Expression::make<Kind::Subquery>(std::move(derived)));
  outer.from = std::move(from);
  *q = Expression::make<Kind::Select>(std::move(outer));
}

// A unit span's text as MySQL reads it: every field of the span, in its order, with none beyond
// the span's last (MySQL gives NULL for '1:30:45' HOUR_MINUTE), and a fraction of a second as
// microseconds, which MySQL reads only in a span to MICROSECOND. A text with no plain reading
// stays as written.
Expression mysql_span(Expression node) {
  Interval* iv = node.get_if<Kind::Interval>();
  const IntervalUnitSpec::Span* span = iv && iv->this_ && iv->unit ? iv->unit->get_if<IntervalUnitSpec::Span>() : nullptr;
  const CompactText* text = span ? string_text(*iv->this_) : nullptr;
  std::optional<normalise::SpanCounts> counts = text ? normalise::span_counts(*text, span->_0.this_, span->_0.expression) : std::nullopt;
  if (!counts) return node;
  static constexpr IntervalUnit kOrder[] = {IntervalUnit::Year, IntervalUnit::Month,  IntervalUnit::Day,
                                            IntervalUnit::Hour, IntervalUnit::Minute, IntervalUnit::Second};
  static constexpr std::string_view kBefore[] = {"", "-", " ", " ", ":", ":"};
  std::string out;
  bool fraction = false;
  bool started = false;
  for (std::size_t i = 0; i < 6; ++i) {
    const bool inside = kOrder[i] == span->_0.this_ || started;
    if (!inside) continue;
    if (started) out += kBefore[i];
    started = true;
    std::string count = (*counts)[i].empty() ? "0" : (*counts)[i];
    if (const std::size_t dot = count.find('.'); dot != std::string::npos) {
      fraction = true;
      count.resize(std::max(count.size(), dot + 7), '0');
      count.resize(dot + 7);
    }
    out += count;
    if (kOrder[i] == span->_0.expression) break;
  }
  iv->this_ = str_lit(out);
  if (fraction) iv->unit = IntervalUnitSpec(IntervalUnitSpec::Span{IntervalSpan{span->_0.this_, IntervalUnit::Microsecond}});
  return node;
}

// MySQL numbers a column only where it leads a key: a numbered column that leads none (an identity,
// which other engines number without one) gains a key of its own, its numbers being unique anyway.
// It numbers one column of a table: a second is refused by its name, where the engine refused the table.
Result<Expression> numbered_columns_keyed(Expression node) {
  CreateTable& t = node.get<Kind::CreateTable>();
  auto leads = [&](const ColumnDef& c) {
    if (c.primary_key || c.unique) return true;
    for (const ColumnConstraint& k : c.constraints)
      if (k.is<ColumnConstraint::PrimaryKey>() || k.is<ColumnConstraint::Unique>()) return true;
    for (const TableConstraint& k : t.constraints) {
      const std::vector<Identifier>* columns = nullptr;
      if (const auto* pk = k.get_if<TableConstraint::PrimaryKey>()) columns = &pk->columns;
      else if (const auto* u = k.get_if<TableConstraint::Unique>()) columns = &u->columns;
      else if (const auto* i = k.get_if<TableConstraint::Index>()) columns = &i->columns;
      if (columns && !columns->empty() && normalise::iequals(columns->front().name, c.name.name)) return true;
    }
    return false;
  };
  const ColumnDef* first = nullptr;
  for (ColumnDef& c : t.columns) {
    if (!pipeline::auto_numbered(c) && !pipeline::serial_integer(c.data_type)) continue;
    if (first)
      return unexpected(Error::unsupported("a second auto-numbered column in a table (" + std::string(c.name.name) + ")",
                                           dialect_name(DialectType::MySQL)));
    first = &c;
    // MySQL's own SERIAL is an unsigned BIGINT: a narrower serial is the integer it stands for,
    // numbered, so that it holds the negative numbers it may be given and no more. (A BIGSERIAL
    // stays SERIAL, as MySQL's own SERIAL reads as one.)
    if (auto integer = pipeline::serial_integer(c.data_type);
        integer && !integer->is<DataType::BigInt>() && !pipeline::auto_numbered(c)) {
      c.data_type = std::move(*integer);
      c.declared_type.reset();
      c.auto_increment = true;
      if (!c.constraint_order.empty()) c.constraint_order.push_back(ColumnConstraintKind::AutoIncrement);
    }
    if (!pipeline::auto_numbered(c) || leads(c)) continue;
    c.unique = true;
    if (!c.constraint_order.empty()) c.constraint_order.push_back(ColumnConstraintKind::Unique);
  }
  return node;
}

Result<Expression> transform_expr(Expression node) {
  switch (node.kind()) {
    case Kind::CreateTable: return numbered_columns_keyed(std::move(node));
    case Kind::Interval: return millisecond_step(mysql_span(std::move(node)));
    case Kind::DateAdd:
    case Kind::DateSub: return millisecond_step(std::move(node));
    case Kind::Cast: return transform_cast(std::move(node.get<Kind::Cast>()));
    case Kind::TryCast: return transform_cast(std::move(node.get<Kind::TryCast>()));
    case Kind::SafeCast: return transform_cast(std::move(node.get<Kind::SafeCast>()));
    case Kind::NextDay: {
      BinaryFunc& f = node.get<Kind::NextDay>();
      if (auto r = next_day(f.this_, f.expression)) return std::move(*r);
      return node;
    }
    case Kind::SplitPart: {
      SplitPart& p = node.get<Kind::SplitPart>();
      if (!p.delimiter || !p.part_index) return node;
      if (auto r = split_part(p.this_, *p.delimiter, *p.part_index)) return std::move(*r);
      return node;
    }
    case Kind::MakeDate: {
      MakeDateFunc& m = node.get<Kind::MakeDate>();
      return make_date(std::move(m.year), std::move(m.month), std::move(m.day));
    }
    case Kind::Table: return table_hints(std::move(node));
    case Kind::Function: {
      Function& f = node.get<Kind::Function>();
      if (normalise::iequals(f.name, "MAKE_DATE") && f.args.size() == 3)
        return make_date(std::move(f.args[0]), std::move(f.args[1]), std::move(f.args[2]));
      return transform_function(std::move(f));
    }
    case Kind::Eq: return comparison<Kind::Eq>(std::move(node));
    case Kind::Neq: return comparison<Kind::Neq>(std::move(node));
    case Kind::Lt: return comparison<Kind::Lt>(std::move(node));
    case Kind::Lte: return comparison<Kind::Lte>(std::move(node));
    case Kind::Gt: return comparison<Kind::Gt>(std::move(node));
    case Kind::Gte: return comparison<Kind::Gte>(std::move(node));
    case Kind::Not: {
      UnaryOp& op = node.get<Kind::Not>();
      op.this_ = parenthesize_arrow_json(std::move(op.this_));
      return node;
    }
    case Kind::In: {
      In& in = node.get<Kind::In>();
      in.this_ = parenthesize_arrow_json(std::move(in.this_));
      if (in.query) limited_rows_derived(*in.query);
      return node;
    }
    case Kind::Any: limited_rows_derived(node.get<Kind::Any>().subquery); return node;
    case Kind::All: limited_rows_derived(node.get<Kind::All>().subquery); return node;
    case Kind::ILike: return ilike_as_lower_like(std::move(node));
    case Kind::ArrayOverlaps: return Expression::make<Kind::And>(std::move(node.get<Kind::ArrayOverlaps>()));
    case Kind::NullSafeNeq: {
      BinaryOp& op = node.get<Kind::NullSafeNeq>();
      return not_node(binary<Kind::NullSafeEq>(std::move(op.left), std::move(op.right)));
    }
    case Kind::MemberOf: return member_of(std::move(node));
    case Kind::CountIf: {
      // COUNT of a value only where the condition holds: no rows still count 0, as COUNT_IF does.
      CountFunc c;
      c.this_ = case_node(std::nullopt, when_of(std::move(node.get<Kind::CountIf>().this_), int_lit(1)), std::nullopt);
      return Expression::make<Kind::Count>(std::move(c));
    }
    case Kind::WindowFunction: return lead_lag_default(std::move(node));
    case Kind::AggregateFunction: {
      AggregateFunction& a = node.get<Kind::AggregateFunction>();
      const std::string name = upper(a.name);
      if ((name == "ARRAY_AGG" || name == "STRING_AGG") && !a.args.empty()) return group_concat(std::move(a.args));
      // Truth values are the numbers 0 and 1: all true is the least, any true the greatest.
      if ((name == "BOOL_AND" || name == "BOOL_OR") && a.args.size() == 1) {
        a.name = name == "BOOL_AND" ? "MIN" : "MAX";
        return node;
      }
      return node;
    }
    case Kind::DataType: return data_type(std::move(node.get<Kind::DataType>()));
    case Kind::Substring: node.get<Kind::Substring>().from_for_syntax = false; return node;
    case Kind::AtTimeZone: return at_time_zone(std::move(node));
    case Kind::DateDiff: {
      DateDiffFunc& d = node.get<Kind::DateDiff>();
      return call("DATEDIFF", args_of(std::move(d.this_), std::move(d.expression)));
    }
    case Kind::Nvl: return Expression::make<Kind::IfNull>(std::move(node.get<Kind::Nvl>()));
    case Kind::StringAgg: {
      // Order and DISTINCT change the text, so they stay; MySQL has no FILTER to carry one.
      StringAggFunc& s = node.get<Kind::StringAgg>();
      GroupConcatFunc g;
      g.this_ = std::move(s.this_);
      g.separator = std::move(s.separator);
      g.order_by = std::move(s.order_by);
      g.distinct = s.distinct;
      return Expression::make<Kind::GroupConcat>(std::move(g));
    }
    case Kind::ListAgg: {
      ListAggFunc& l = node.get<Kind::ListAgg>();
      GroupConcatFunc g;
      g.this_ = std::move(l.this_);
      g.separator = l.separator ? std::move(*l.separator) : empty_string_literal();
      g.order_by = std::move(l.order_by);
      g.distinct = l.distinct;
      g.filter = std::move(l.filter);
      return Expression::make<Kind::GroupConcat>(std::move(g));
    }
    case Kind::ArrayAgg: return array_agg_as_group_concat(std::move(node.get<Kind::ArrayAgg>()));
    case Kind::LogicalAnd: return agg_call("MIN", std::move(node), Kind::LogicalAnd);
    case Kind::LogicalOr: return agg_call("MAX", std::move(node), Kind::LogicalOr);
    case Kind::BitwiseAndAgg: return agg_call("BIT_AND", std::move(node), Kind::BitwiseAndAgg);
    case Kind::BitwiseOrAgg: return agg_call("BIT_OR", std::move(node), Kind::BitwiseOrAgg);
    case Kind::BitwiseXorAgg: return agg_call("BIT_XOR", std::move(node), Kind::BitwiseXorAgg);
    case Kind::BitwiseCount: return unary_call<Kind::BitwiseCount>("BIT_COUNT", std::move(node));
    case Kind::ModFunc: {
      BinaryFunc& f = node.get<Kind::ModFunc>();
      return mod_node(std::move(f.this_), std::move(f.expression));
    }
    case Kind::Random: return rand_node();
    // EXTRACT reads none of these fields: the weekday counts from Sunday as 0, DAYOFWEEK from Sunday as 1.
    case Kind::Extract: {
      ExtractFunc& e = node.get<Kind::Extract>();
      if (e.field.is<DateTimeField::DayOfWeek>())
        return paren(binary<Kind::Sub>(call("DAYOFWEEK", args_of(std::move(e.this_))), int_lit(1)));
      if (e.field.is<DateTimeField::DayOfYear>()) return call("DAYOFYEAR", args_of(std::move(e.this_)));
      // Nor the seconds since 1970, which UNIX_TIMESTAMP gives with their fraction.
      if (e.field.is<DateTimeField::Epoch>()) return call("UNIX_TIMESTAMP", args_of(std::move(e.this_)));
      return node;
    }
    case Kind::DayOfWeek: return unary_call<Kind::DayOfWeek>("DAYOFWEEK", std::move(node));
    case Kind::DayOfMonth: return unary_call<Kind::DayOfMonth>("DAYOFMONTH", std::move(node));
    case Kind::DayOfYear: return unary_call<Kind::DayOfYear>("DAYOFYEAR", std::move(node));
    case Kind::WeekOfYear: return unary_call<Kind::WeekOfYear>("WEEKOFYEAR", std::move(node));
    case Kind::TimeStrToUnix: return unary_call<Kind::TimeStrToUnix>("UNIX_TIMESTAMP", std::move(node));
    case Kind::SessionUser: return call("SESSION_USER");
    case Kind::Unnest: return call("JSON_TABLE", args_of(std::move(node.get<Kind::Unnest>().this_)));
    case Kind::Show: return show(std::move(node));
    case Kind::TimestampDiff: {
      TimestampDiff& d = node.get<Kind::TimestampDiff>();
      return call("TIMESTAMPDIFF", args_of(std::move(d.this_), std::move(d.expression)));
    }
    case Kind::TimeFromParts: {
      TimeFromParts& t = node.get<Kind::TimeFromParts>();
      std::vector<Expression> args;
      for (std::optional<Expression>* part : {&t.hour, &t.min, &t.sec})
        if (*part) args.push_back(std::move(**part));
      return call("MAKETIME", std::move(args));
    }
    case Kind::JSONExtract: {
      JSONExtract& j = node.get<Kind::JSONExtract>();
      if (!j.variant_extract) return node;
      return call("JSON_EXTRACT", args_of(std::move(j.this_), string_path(std::move(j.expression))));
    }
    // StrPosition stays a node: MySQL's writer spells it LOCATE, and as a plain LOCATE call a
    // MySQL source's position would reach other targets under a name they lack.
    case Kind::Add:
    case Kind::Sub: return interval_arithmetic(std::move(node));
    case Kind::Stuff: {
      Stuff& s = node.get<Kind::Stuff>();
      std::vector<Expression> args = args_of(std::move(s.this_));
      if (s.start) args.push_back(std::move(*s.start));
      if (s.length) args.push_back(int_lit(*s.length));
      args.push_back(std::move(s.expression));
      return call("INSERT", std::move(args));
    }
    default: return node;
  }
}

// The kinds of transform_expr's cases, which the walk hands over; keep the two lists alike.
bool transform_acts_on(Kind k) noexcept {
  switch (k) {
    case Kind::Add: case Kind::Sub: case Kind::Interval: case Kind::DateAdd: case Kind::DateSub:
    case Kind::AggregateFunction: case Kind::ArrayAgg: case Kind::ArrayOverlaps: case Kind::AtTimeZone:
    case Kind::BitwiseAndAgg: case Kind::BitwiseCount: case Kind::BitwiseOrAgg: case Kind::BitwiseXorAgg:
    case Kind::Cast: case Kind::CountIf: case Kind::CreateTable: case Kind::DataType: case Kind::DateDiff:
    case Kind::DayOfMonth:
    case Kind::DayOfWeek: case Kind::DayOfYear: case Kind::Eq: case Kind::Extract: case Kind::Function:
    case Kind::Gt: case Kind::Gte: case Kind::ILike: case Kind::In: case Kind::Any: case Kind::All:
    case Kind::JSONExtract:
    case Kind::ListAgg: case Kind::LogicalAnd: case Kind::LogicalOr: case Kind::Lt: case Kind::Lte:
    case Kind::MakeDate: case Kind::MemberOf: case Kind::ModFunc: case Kind::Neq: case Kind::NextDay:
    case Kind::Not: case Kind::NullSafeNeq: case Kind::Nvl: case Kind::Random: case Kind::SafeCast:
    case Kind::SessionUser: case Kind::Show: case Kind::SplitPart: case Kind::StringAgg: case Kind::Stuff:
    case Kind::Substring: case Kind::Table: case Kind::TimeFromParts: case Kind::TimeStrToUnix:
    case Kind::TimestampDiff: case Kind::TryCast: case Kind::Unnest: case Kind::WeekOfYear:
    case Kind::WindowFunction:
      return true;
    default: return false;
  }
}

bool kept_without_json_arrows(Kind k) noexcept {
  return k != Kind::In && xform::comparison_kept_without_json_arrows(k);
}

// Only the commonest kinds are told apart: any other node counts as changed. Each test is the
// condition under which transform_expr's case returns the node untouched.
bool transform_keeps(const Expression& node) noexcept {
  switch (node.kind()) {
    case Kind::Eq: case Kind::Neq: case Kind::Lt: case Kind::Lte: case Kind::Gt: case Kind::Gte: {
      const BinaryOp& op = *node.get_as<BinaryOp>();
      return !is_arrow_extraction(op.left) && !is_arrow_extraction(op.right);
    }
    case Kind::Not: return !is_arrow_extraction(node.get<Kind::Not>().this_);
    case Kind::In: return !is_arrow_extraction(node.get<Kind::In>().this_) && !node.get<Kind::In>().query;
    case Kind::Table: return node.get<Kind::Table>().hints.empty();
    case Kind::Interval: {
      const Interval& iv = node.get<Kind::Interval>();
      return !is_millisecond_step(node) && !(iv.unit && iv.unit->is<IntervalUnitSpec::Span>());
    }
    case Kind::DateAdd: case Kind::DateSub: return !is_millisecond_step(node);
    case Kind::Add:
    case Kind::Sub: {
      const BinaryOp& op = *node.get_as<BinaryOp>();
      const Expression* times = nullptr;
      const auto interval_like = [&times](const Expression& e) {
        return interval_factor(e, times) || is_make_interval(e) || several_part_interval_text(e);
      };
      return !interval_like(op.left) && !interval_like(op.right);
    }
    default: return false;
  }
}

}  // namespace mysql
}  // namespace vernatic
