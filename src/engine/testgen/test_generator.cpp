#include "engine/testgen/test_generator.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <unordered_set>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "engine/gsp/dialect.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/testgen/outcome.hpp"
#include "engine/testgen/values.hpp"
#include "sql/function_registry.hpp"
#include "sql/stack.hpp"

namespace quorlane::testgen {

namespace {

using Kind = TestExpectation::Kind;
constexpr TestExpectation kRows{Kind::ReturnsRows};
constexpr TestExpectation kEmpty{Kind::ReturnsEmpty};

// A case sets the value it is about and at most this many others, those the conditions read.
constexpr std::size_t kMaxWitnesses = 16;
// Conditions read per statement: beyond them a case would need more values than it may set.
constexpr std::size_t kMaxConditions = 256;

bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return text.find(w) != text.npos; });
}

std::string upper(std::string_view type) { return base::to_upper_full(type); }

std::string trim(std::string_view s) { return std::string(base::trim_white_space(s)); }

std::string strip_quotes(std::string_view s) {
  const auto first = s.find_first_not_of('\'');
  if (first == s.npos) return {};
  const auto last = s.find_last_not_of('\'');
  return std::string(s.substr(first, last - first + 1));
}

std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  for (std::size_t at = s.find(from); at != s.npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
  return s;
}

// The first column called `column` in the listed tables, in list order.
const schema::ColumnDef* first_column(const schema::SchemaDefinition& schema, const std::vector<std::string>& tables,
                                      std::string_view column) {
  for (const std::string& t : tables) {
    const auto it = schema.tables.find(t);
    if (it == schema.tables.end()) continue;
    for (const schema::ColumnDef& c : it->second.columns)
      if (base::ascii_iequals(c.name, column)) return &c;
  }
  return nullptr;
}

// The name a column reference gives: a bare name, or the last part of a dotted one.
const std::string* column_ref(const gsp::Expr& e) {
  if (const auto* id = e.as<gsp::Identifier>()) return &id->ident.value;
  if (const auto* c = e.as<gsp::CompoundIdentifier>(); c && !c->parts.empty()) return &c->parts.back().value;
  return nullptr;
}

// The comparison operators a predicate is probed for, by the text they are shown with; != and
// == are other spellings of <> and =.
std::optional<std::string_view> comparison_text(gsp::BinaryOperator op) {
  using B = gsp::BinaryOperator;
  switch (op) {
    case B::Gt: return ">";
    case B::Lt: return "<";
    case B::GtEq: return ">=";
    case B::LtEq: return "<=";
    case B::Eq:
    case B::DoubleEq: return "=";
    case B::NotEq:
    case B::BangEq: return "<>";
    default: return std::nullopt;
  }
}

std::string_view flipped(std::string_view op) {
  if (op == ">") return "<";
  if (op == "<") return ">";
  if (op == ">=") return "<=";
  if (op == "<=") return ">=";
  return op;
}

std::optional<double> parse_float(std::string_view text) {
  std::string_view s = text;
  if (s.size() > 1 && s.front() == '+' && s[1] != '-' && s[1] != '+') s.remove_prefix(1);
  double x = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), x);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return x;
}

// ---------------------------------------------------------------------------------------
// Days and seconds on the calendar, for the values just past a date or a moment.

std::int64_t days_from_civil(int y, int m, int d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = static_cast<int>(y - era * 400);
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

Moment civil_from_days(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int doe = static_cast<int>(z - era * 146097);
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  Moment m;
  m.day = doy - (153 * mp + 2) / 5 + 1;
  m.month = mp + (mp < 10 ? 3 : -9);
  m.year = static_cast<int>(yoe + era * 400 + (m.month <= 2));
  return m;
}

// A moment as SQL writes it: its date, its time of day, or both, with the digits of a second it has.
std::string moment_text(const Moment& m, bool with_date, bool with_time) {
  char buf[48];
  std::string out;
  if (with_date) {
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", m.year, m.month, m.day);
    out = buf;
  }
  if (with_time) {
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", m.hour, m.minute, m.second);
    out += (with_date ? " " : "") + std::string(buf) + (m.fraction.empty() ? "" : "." + m.fraction);
  }
  return out;
}

// The moment so many seconds later (a day each for a date), its digits of a second kept; a time of
// day stays within its day, a date within years 1 to 9999.
std::optional<Moment> shifted(const Moment& m, std::int64_t step, bool time_of_day, bool date_only) {
  const std::int64_t day = time_of_day ? 0 : days_from_civil(m.year, m.month, m.day);
  if (date_only) {
    Moment d = civil_from_days(day + step);
    if (d.year < 1 || d.year > 9999) return std::nullopt;
    return d;
  }
  const std::int64_t s = day * 86400 + m.hour * 3600 + m.minute * 60 + m.second + step;
  const std::int64_t days = (s >= 0 ? s : s - 86399) / 86400;
  if (time_of_day && days != 0) return std::nullopt;
  Moment d = time_of_day ? Moment{} : civil_from_days(days);
  if (!time_of_day && (d.year < 1 || d.year > 9999)) return std::nullopt;
  const std::int64_t rest = s - days * 86400;
  d.hour = static_cast<int>(rest / 3600);
  d.minute = static_cast<int>(rest / 60 % 60);
  d.second = static_cast<int>(rest % 60);
  d.fraction = m.fraction;
  d.has_time = true;
  return d;
}

// The moments next to a literal the column cannot hold as written, the nearest it holds below and
// above it: the literal's digits of a second cut to those the column keeps, and one step of those
// digits up.
std::optional<std::pair<Moment, Moment>> held_around(const Moment& m, const ColumnType& t) {
  // A date compared with a time of day is the date itself to some engines, its midnight to others.
  if (!t.fraction || m.fraction.size() <= *t.fraction) return std::nullopt;
  Moment below = m;
  std::string kept = m.fraction.substr(0, *t.fraction);
  auto trimmed = [](std::string f) {
    while (!f.empty() && f.back() == '0') f.pop_back();
    return f;
  };
  below.fraction = trimmed(kept);
  // One step of the last kept digit up, carrying into the seconds.
  std::size_t i = kept.size();
  while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
  std::optional<Moment> above;
  if (i == 0) {
    Moment whole = below;
    whole.fraction.clear();
    above = shifted(whole, 1, t.cls == TypeClass::Time, false);
  } else {
    ++kept[i - 1];
    above = below;
    above->fraction = trimmed(kept);
  }
  if (!above) return std::nullopt;
  return std::pair{below, *above};
}

// ---------------------------------------------------------------------------------------
// The values that probe one comparison, by the spec of each type class.

enum class Probe : std::uint8_t { Match, NoMatch, Boundary };

// The string value past a literal in a column no longer than `length`: the literal with "z" after
// it, or with its last letter or digit one up when that is too long.
std::optional<Value> string_above(std::string_view bare, const ColumnType& t) {
  Value v = Value::string(std::string(bare) + "z");
  if (fits(t, v) || bare.empty()) return v;
  std::string s(bare);
  char& c = s.back();
  if ((c >= 'a' && c < 'z') || (c >= 'A' && c < 'Z') || (c >= '0' && c < '9')) {
    ++c;
    return Value::string(s);
  }
  return std::nullopt;
}

// A string no collation calls equal to the literal: the literal with "_x" after it, or with its last
// letter or digit another of its kind when that is too long.
std::optional<Value> string_other(std::string_view bare, const ColumnType& t) {
  Value v = Value::string(std::string(bare) + "_x");
  if (fits(t, v) || bare.empty()) return v;
  // Another character of the same kind, which no collation folds into the first.
  std::string s(bare);
  char& c = s.back();
  if (c >= 'a' && c <= 'z') c = c == 'x' ? 'y' : 'x';
  else if (c >= 'A' && c <= 'Z') c = c == 'X' ? 'Y' : 'X';
  else if (c >= '0' && c <= '9') c = c == '1' ? '2' : '1';
  else return std::nullopt;
  return Value::string(s);
}

// An integer literal of any size as its digits, a minus sign before them where it is negative (-0
// is 0); nothing for any other text.
std::optional<std::string> integer_text(std::string_view text) {
  std::string_view s = base::trim_white_space(text);
  const bool negative = !s.empty() && s.front() == '-';
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
  if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  while (s.size() > 1 && s.front() == '0') s.remove_prefix(1);
  return (negative && s != "0" ? "-" : "") + std::string(s);
}

// An integer's text one up (step 1) or one down (step -1), exactly, whatever its size.
std::string integer_add(std::string_view v, int step) {
  const bool negative = !v.empty() && v.front() == '-';
  std::string digits(negative ? v.substr(1) : v);
  if (digits == "0") return step > 0 ? "1" : "-1";
  if (negative == (step < 0)) {
    // The magnitude grows.
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) digits.insert(digits.begin(), '1');
    else ++digits[i - 1];
  } else {
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '0') digits[--i] = '9';
    --digits[i - 1];
    if (digits.size() > 1 && digits.front() == '0') digits.erase(digits.begin());
    if (digits == "0") return "0";
  }
  return (negative ? "-" : "") + digits;
}

struct Comparison {
  std::string_view op;
  Value literal;   // L
  std::string bare;  // Lt
};

// The class a comparison is probed as: the column's, or, for a column the schema does not know,
// the literal's.
TypeClass probe_class(const ColumnType& t, const Value& literal) {
  if (t.known) return t.cls;
  if (literal.kind == Value::Kind::Number) return TypeClass::Decimal;
  if (literal.kind == Value::Kind::String) return TypeClass::String;
  return TypeClass::Other;
}

bool numeric(TypeClass c) { return c == TypeClass::Integer || c == TypeClass::Decimal || c == TypeClass::Float; }

std::optional<Value> probe_value(Probe which, const Comparison& c, const ColumnType& t) {
  const std::string_view op = c.op;
  const Value& L = c.literal;
  const TypeClass cls = probe_class(t, L);
  if (numeric(cls) && L.kind == Value::Kind::Number) {
    if (which == Probe::Boundary) return op == "=" || op == "<>" ? std::nullopt : std::optional<Value>(L);
    if (const auto v = integer_text(L.content)) {
      // A value the column holds: past an end of an integer's range, that end (the case keeps it
      // only where it still does what the case says).
      auto hold = [&](std::string x) -> std::optional<Value> {
        Value value = Value::number(std::move(x));
        if (!t.known || fits(t, value)) return value;
        if (t.cls != TypeClass::Integer || t.max.empty()) return std::nullopt;
        if (compare_decimals(value.content, t.max) > 0) return Value::number(t.max);
        if (compare_decimals(value.content, t.min) < 0) return Value::number(t.min);
        return std::nullopt;
      };
      const auto up = hold(integer_add(*v, 1)), down = hold(integer_add(*v, -1));
      const auto other = up ? up : down;
      if (which == Probe::Match) {
        if (op == ">") return up;
        if (op == "<") return down;
        if (op == "<>") return other;
        return L;
      }
      if (op == ">" || op == "<") return hold(*v);
      if (op == ">=") return down;
      if (op == "<=") return up;
      if (op == "=") return other;
      return L;
    }
    const std::string text = trim(L.content);
    const auto x = parse_float(text);
    const bool plain = text.find('.') == text.npos;
    auto num = [&](double v) { return Value::number(format_number(v, plain)); };
    if (which == Probe::Match) {
      if (!x) return L;
      if (op == ">" || op == "<>") return num(*x + 1);
      if (op == "<") return num(*x - 1);
      return L;
    }
    if (!x) return Value::number("999999");
    if (op == ">" || op == "<") return num(*x);
    if (op == ">=") return num(*x - 1);
    if (op == "<=") return num(*x + 1);
    if (op == "=") return num(*x + 999999);
    return L;
  }
  if (which == Probe::Boundary) return std::nullopt;
  if (cls == TypeClass::String && L.kind == Value::Kind::String) {
    const std::string& bare = L.content;
    if (which == Probe::Match) {
      if (op == ">") return string_above(bare, t);
      if (op == "<") {
        if (auto below = string_just_below(L.sql)) return Value::string(strip_quotes(*below));
        return L;
      }
      if (op == "<>") return string_other(bare, t);
      return L;
    }
    if (op == ">") {
      if (auto below = string_just_below(L.sql)) return Value::string(strip_quotes(*below));
      return L;
    }
    if (op == ">=") {
      if (auto below = string_just_below(L.sql)) return Value::string(strip_quotes(*below));
      return L;
    }
    if (op == "<" || op == "<=") return string_above(bare, t);
    if (op == "=") return string_other(bare, t);
    return L;
  }
  if (is_temporal(cls) && L.kind == Value::Kind::String) {
    const bool time_of_day = cls == TypeClass::Time;
    const auto m = time_of_day ? parse_time_of_day(L.content) : parse_moment(L.content);
    const bool date_only = m && !time_of_day && !m->has_time;
    auto text = [&](const Moment& x) { return Value::string(moment_text(x, !time_of_day, x.has_time)); };
    // A day or a second on, the literal's own form kept.
    auto step = [&](int s) -> std::optional<Value> {
      if (!m) return std::nullopt;
      const auto d = shifted(*m, s, time_of_day, date_only);
      if (!d) return std::nullopt;
      return text(*d);
    };
    const bool up = op == ">" || op == ">=" || op == "<>";
    if (m && t.known && !fits(t, L)) {
      // The column would store the literal rounded or cut: the values it holds either side of it.
      const auto around = held_around(*m, t);
      if (!around || op == (which == Probe::Match ? "=" : "<>")) return std::nullopt;
      const bool above = which == Probe::Match ? up : (op == "=" || !up);
      return text(above ? around->second : around->first);
    }
    if (which == Probe::Match) {
      if (op == ">" || op == "<>") return step(1);
      if (op == "<") return step(-1);
      return L;
    }
    if (op == ">" || op == "<" || op == "<>") return L;
    if (op == ">=") return step(-1);
    if (op == "<=" || op == "=") return step(1);
    return L;
  }
  if (cls == TypeClass::Boolean && L.kind == Value::Kind::Boolean && (op == "=" || op == "<>")) {
    const bool same = (op == "=") == (which == Probe::Match);
    return same ? L : Value::boolean(L.content != "TRUE");
  }
  if (which == Probe::Match) return L;
  if (cls == TypeClass::Date || cls == TypeClass::Timestamp) return Value::string("1900-01-01 00:00:00");
  return Value::null();
}

// A value the column holds that is not NULL, for a case that needs one.
std::optional<Value> some_value(const ColumnType& t) {
  switch (t.cls) {
    case TypeClass::Integer: case TypeClass::Decimal: case TypeClass::Float: return Value::number("1");
    case TypeClass::String: return Value::string("x");
    case TypeClass::Boolean: return Value::boolean(true);
    case TypeClass::Date: return Value::string("2024-01-01");
    case TypeClass::Timestamp: return Value::string("2024-01-01 00:00:00");
    case TypeClass::Time: return Value::string("12:00:00");
    case TypeClass::Other: break;
  }
  if (!t.known) return Value::number("1");
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------
// One statement as its cases see it.

struct Numeric {
  std::string_view value, label;
};
constexpr std::array<Numeric, 4> kDecimalEdges{{{"0.00", "zero decimal"},
                                                {"99999999.99", "large decimal"},
                                                {"-0.01", "small negative decimal"},
                                                {"0.001", "precision boundary"}}};
constexpr std::array<Numeric, 4> kTemporalEdges{{{"1970-01-01 00:00:00", "epoch"},
                                                 {"2099-12-31 23:59:59", "far future"},
                                                 {"2024-03-10 02:30:00", "DST boundary (US spring forward)"},
                                                 {"2024-11-03 01:30:00", "DST boundary (US fall back)"}}};

// "DST boundary (US spring forward)" names its case "dst_boundary".
std::string temporal_suffix(std::string_view label) {
  std::vector<std::string> words;
  std::string word;
  for (char ch : label) {
    if (ch == ' ') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += ch;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  std::string out;
  for (std::size_t i = 0; i < words.size() && i < 2; ++i) out += (i ? "_" : "") + base::ascii_lower(words[i]);
  return out;
}

// Whether an expression calls an aggregate outside a window.
bool has_aggregate(const gsp::Expr& e) {
  return vernatic::maybe_grow([&]() -> bool {
    if (const auto* f = e.as<gsp::FunctionCall>()) {
      if (!f->over && f->name.last() && vernatic::function_registry::is_aggregate_function(f->name.last()->value)) return true;
      for (const gsp::FunctionArg& a : f->args.list.args)
        if (a.arg.kind == gsp::FunctionArgExpr::Kind::Expr && a.arg.expr && has_aggregate(*a.arg.expr)) return true;
      return false;
    }
    if (const auto* b = e.as<gsp::BinaryOp>())
      return (b->left && has_aggregate(*b->left)) || (b->right && has_aggregate(*b->right));
    if (const auto* u = e.as<gsp::UnaryOp>()) return u->expr && has_aggregate(*u->expr);
    if (const auto* n = e.as<gsp::Nested>()) return n->expr && has_aggregate(*n->expr);
    if (const auto* c = e.as<gsp::Cast>()) return c->expr && has_aggregate(*c->expr);
    return false;
  });
}

// A literal count of LIMIT, FETCH or TOP: 0 or more; nothing for any other expression.
std::optional<std::int64_t> count_of(const gsp::Expr* e) {
  if (!e) return std::nullopt;
  if (const auto* v = e->as<gsp::Value>(); v && v->kind == gsp::ValueKind::Number) return parse_integer_literal(v->text);
  return std::nullopt;
}

// The conditions of the WHERE clause a case's values decide, counted.
std::size_t conditions(const gsp::Expr& e) {
  return vernatic::maybe_grow([&]() -> std::size_t {
    if (const auto* n = e.as<gsp::Nested>()) return n->expr ? conditions(*n->expr) : 1;
    if (const auto* u = e.as<gsp::UnaryOp>(); u && u->op == gsp::UnaryOperator::Not && u->expr)
      return conditions(*u->expr);
    if (const auto* b = e.as<gsp::BinaryOp>();
        b && (b->op == gsp::BinaryOperator::And || b->op == gsp::BinaryOperator::Or) && b->left && b->right)
      return conditions(*b->left) + conditions(*b->right);
    return 1;
  });
}

struct Generator {
  const schema::SchemaDefinition& schema;
  std::vector<TestCase>& cases;
  std::vector<std::string>& all_columns;
  std::unordered_set<std::string>& all_column_set;
  std::vector<std::string>& all_tables;

  // One statement's state.
  FromClause from;
  mutable std::map<Binding, ColumnType> types;
  std::vector<std::string> tables;  // the FROM clause's tables as written, repeats kept
  std::vector<std::string> columns;  // first-seen names
  std::unordered_set<std::string> column_set;
  std::map<std::string, std::optional<Binding>> bindings;  // name -> where it is (none: ambiguous)
  std::map<Binding, std::string> shown;                    // where a column is -> the first name that means it
  std::vector<bool> no_empty;                              // no instance emptied
  const gsp::Expr* where = nullptr;
  std::vector<const gsp::Expr*> join_conditions;
  bool always_one_row = false, never_rows = false, opaque = false;

  RowModel model() const { return RowModel{from, types}; }

  void add_column(std::string_view name, std::optional<Binding> b) {
    const std::string n(name);
    if (column_set.insert(n).second) columns.push_back(n);
    if (all_column_set.insert(n).second) all_columns.push_back(n);
    auto [it, inserted] = bindings.emplace(n, b);
    if (!inserted && it->second != b) it->second.reset();
    if (b && !types.count(*b)) types.emplace(*b, type_of(*b));
  }

  // The column's type, worked out when first asked for.
  const ColumnType& type(const Binding& b) const {
    auto it = types.find(b);
    if (it == types.end()) it = types.emplace(b, type_of(b)).first;
    return it->second;
  }

  ColumnType type_of(const Binding& b) const {
    const Instance& in = from.instances[b.instance];
    auto it = in.columns.find(b.column);
    return column_type(it == in.columns.end() ? nullptr : it->second, schema.dialect);
  }

  void collect(const gsp::Expr& e) {
    vernatic::maybe_grow([&] {
      if (const std::string* name = column_ref(e)) {
        add_column(*name, model().bind(e));
      } else if (const auto* is = e.as<gsp::IsCheck>()) {
        if (is->test == gsp::IsTest::Null) collect(*is->expr);
      } else if (const auto* n = e.as<gsp::Nested>()) {
        collect(*n->expr);
      } else if (const auto* in = e.as<gsp::InList>()) {
        collect(*in->expr);
        for (const gsp::Expr& item : in->list) collect(item);
      } else if (const auto* bt = e.as<gsp::Between>()) {
        collect(*bt->expr);
        collect(*bt->low);
        collect(*bt->high);
      } else if (const auto* b = e.as<gsp::BinaryOp>()) {
        collect(*b->left);
        collect(*b->right);
      } else if (const auto* f = e.as<gsp::FunctionCall>()) {
        if (f->args.kind != gsp::FunctionArguments::Kind::List) return;
        for (const gsp::FunctionArg& a : f->args.list.args)
          if (a.kind == gsp::FunctionArg::Kind::Unnamed && a.arg.kind == gsp::FunctionArgExpr::Kind::Expr && a.arg.expr)
            collect(*a.arg.expr);
      }
    });
  }

  // ---- the FROM clause

  void relation(const gsp::TableFactor& f, const std::set<std::string>& ctes) {
    const auto* named = f.as<gsp::NamedTable>();
    if (!named || named->args || named->name.parts.empty()) {
      from.readable = false;
      return;
    }
    const std::string& table = named->name.parts.back().value;
    tables.push_back(table);
    all_tables.push_back(table);
    if (named->name.parts.size() == 1 && ctes.count(base::ascii_lower(table))) from.readable = false;
    Instance in;
    in.table = table;
    in.name = base::ascii_lower(named->alias ? named->alias->name.value : table);
    if (auto it = schema.tables.find(table); it != schema.tables.end()) {
      in.def = &it->second;
      // The last of two columns whose names differ only in case, as the schema reads them.
      for (const schema::ColumnDef& c : in.def->columns) in.columns[base::ascii_lower(c.name)] = &c;
    }
    from.instances.push_back(std::move(in));
  }

  void read_from(const gsp::Select& s, const std::set<std::string>& ctes) {
    for (std::size_t i = 0; i < s.from.size(); ++i) {
      const gsp::TableWithJoins& item = s.from[i];
      relation(item.relation, ctes);
      if (i > 0) from.steps.push_back({gsp::JoinOperator::Cross, nullptr});
      for (const gsp::Join& j : item.joins) {
        relation(j.relation, ctes);
        from.has_join = true;
        JoinStep step{j.op, nullptr};
        using C = gsp::JoinConstraint::Kind;
        if (j.constraint.kind == C::On) {
          step.on = &j.constraint.on;
          join_conditions.push_back(&j.constraint.on);
        } else if (j.constraint.kind != C::None) {
          from.readable = false;  // USING and NATURAL compare columns by name
        }
        from.steps.push_back(step);
      }
    }
    if (!s.lateral_views.empty() || s.connect_by || s.prewhere) from.readable = false;
  }

  // ---- values a case gives the other columns the conditions read

  struct Atom {
    const gsp::Expr* column = nullptr;
    enum class Shape : std::uint8_t { Comparison, IsNull, Between, In, BooleanColumn, None } shape = Shape::None;
    std::string_view op;          // Comparison, the column on the left
    std::optional<Value> literal;  // Comparison
    bool negated = false;          // IS NOT NULL, NOT BETWEEN, NOT IN
    const gsp::Between* between = nullptr;
    const gsp::InList* in = nullptr;
  };

  static bool is_condition_node(const gsp::Expr& e) {
    if (e.as<gsp::Nested>()) return true;
    if (const auto* u = e.as<gsp::UnaryOp>(); u && u->op == gsp::UnaryOperator::Not) return true;
    if (const auto* b = e.as<gsp::BinaryOp>())
      return b->op == gsp::BinaryOperator::And || b->op == gsp::BinaryOperator::Or;
    return false;
  }

  Atom atom_of(const gsp::Expr& e) const {
    Atom a;
    if (const auto* b = e.as<gsp::BinaryOp>()) {
      const auto op = comparison_text(b->op);
      if (!op || !b->left || !b->right) return a;
      if (column_ref(*b->left)) {
        if (auto lit = literal_value(*b->right)) {
          a = {b->left.get(), Atom::Shape::Comparison, *op, std::move(lit)};
          return a;
        }
      }
      if (column_ref(*b->right))
        if (auto lit = literal_value(*b->left)) a = {b->right.get(), Atom::Shape::Comparison, flipped(*op), std::move(lit)};
      return a;
    }
    if (const auto* is = e.as<gsp::IsCheck>()) {
      if (is->test == gsp::IsTest::Null && is->expr && column_ref(*is->expr)) {
        a.column = is->expr.get();
        a.shape = Atom::Shape::IsNull;
        a.negated = is->negated;
      }
      return a;
    }
    if (const auto* bt = e.as<gsp::Between>()) {
      if (bt->expr && column_ref(*bt->expr) && bt->low && bt->high && literal_value(*bt->low) && literal_value(*bt->high)) {
        a.column = bt->expr.get();
        a.shape = Atom::Shape::Between;
        a.negated = bt->negated;
        a.between = bt;
      }
      return a;
    }
    if (const auto* in = e.as<gsp::InList>()) {
      if (in->expr && column_ref(*in->expr) && !in->list.empty() && literal_value(in->list.front())) {
        a.column = in->expr.get();
        a.shape = Atom::Shape::In;
        a.negated = in->negated;
        a.in = in;
      }
      return a;
    }
    if (column_ref(e)) {
      a.column = &e;
      a.shape = Atom::Shape::BooleanColumn;
    }
    return a;
  }

  // A value that makes the condition true (or false), for the column it reads.
  std::optional<Value> witness(const Atom& a, bool want, const ColumnType& t) const {
    switch (a.shape) {
      case Atom::Shape::Comparison:
        return probe_value(want ? Probe::Match : Probe::NoMatch, Comparison{a.op, *a.literal, a.literal->content}, t);
      case Atom::Shape::IsNull: {
        const bool null = want != a.negated;
        return null ? std::optional<Value>(Value::null()) : some_value(t);
      }
      case Atom::Shape::Between: {
        const Value low = *literal_value(*a.between->low);
        if (want != a.negated) {
          if (fits(t, low)) return low;
          // The column cannot hold the bound as written: the nearest value it holds above it.
          return probe_value(Probe::Match, Comparison{">=", low, low.content}, t);
        }
        return probe_value(Probe::Match, Comparison{"<", low, low.content}, t);
      }
      case Atom::Shape::In: {
        std::vector<Value> items;
        for (const gsp::Expr& item : a.in->list)
          if (auto value = literal_value(item)) items.push_back(std::move(*value));
        if (want != a.negated) {
          for (const Value& item : items)
            if (fits(t, item)) return item;
          return std::nullopt;
        }
        // A value every engine calls different from each item of the list.
        for (const Value& item : items)
          for (const Probe p : {Probe::NoMatch, Probe::Match})
            for (const std::string_view op : {"=", ">", "<"}) {
              if (p == Probe::Match && op == "=") continue;
              auto value = probe_value(p, Comparison{op, item, item.content}, t);
              if (!value || !fits(t, *value)) continue;
              const TypeClass cls = probe_class(t, item);
              if (std::all_of(items.begin(), items.end(), [&](const Value& other) {
                    const auto c = compare(*value, other, cls);
                    return c && *c != 0;
                  }))
                return value;
            }
        return std::nullopt;
      }
      case Atom::Shape::BooleanColumn: return Value::boolean(want);
      case Atom::Shape::None: break;
    }
    return std::nullopt;
  }

  struct Values {
    Assignment values;
    std::vector<Binding> order;  // the columns in the order their values were chosen
    bool set(const Binding& b, Value v) {
      if (values.count(b)) return false;
      values.emplace(b, std::move(v));
      order.push_back(b);
      return true;
    }
    void unset_last() {
      values.erase(order.back());
      order.pop_back();
    }
  };

  // Values for the columns a condition reads, making it true (or false), within the budget; whether
  // the condition now is what was wanted. Each node is read once: a side's result is combined, not
  // evaluated again, since the values a later side adds only narrow what an earlier one can be.
  bool make(const gsp::Expr& e, bool want, Values& v) const {
    return vernatic::maybe_grow([&]() -> bool {
      if (v.order.size() > kMaxWitnesses) return false;
      if (const auto* n = e.as<gsp::Nested>()) return n->expr && make(*n->expr, want, v);
      if (const auto* u = e.as<gsp::UnaryOp>(); u && u->op == gsp::UnaryOperator::Not)
        return u->expr && make(*u->expr, !want, v);
      if (const auto* b = e.as<gsp::BinaryOp>();
          b && (b->op == gsp::BinaryOperator::And || b->op == gsp::BinaryOperator::Or)) {
        if (!b->left || !b->right) return false;
        // Both sides are needed when AND must be true or OR false; either one serves otherwise,
        // the right one when the values already chosen keep the left one from serving.
        const bool both = (b->op == gsp::BinaryOperator::And) == want;
        const bool left = make(*b->left, want, v);
        if (both) return make(*b->right, want, v) && left;
        return left || make(*b->right, want, v);
      }
      const Atom a = atom_of(e);
      if (a.shape != Atom::Shape::None)
        if (const auto bound = model().bind(*a.column); bound && !v.values.count(*bound)) {
          const ColumnType& t = type(*bound);
          // A value that does not make its own condition what is wanted would only mislead.
          if (auto value = witness(a, want, t); value && fits(t, *value) && v.set(*bound, std::move(*value)) &&
                                                model().truth(e, v.values, no_empty, true) != (want ? kTrue : kFalse))
            v.unset_last();
        }
      return model().truth(e, v.values, no_empty, true) == (want ? kTrue : kFalse);
    });
  }

  // The nodes on the way from `e` down to `target`, `e` first; nothing when `target` is not in `e`.
  std::optional<std::vector<const gsp::Expr*>> path_to(const gsp::Expr& e, const gsp::Expr* target) const {
    std::vector<const gsp::Expr*> path;
    std::function<bool(const gsp::Expr&)> find = [&](const gsp::Expr& node) -> bool {
      return vernatic::maybe_grow([&]() -> bool {
        if (&node == target) return true;
        path.push_back(&node);
        bool found = false;
        if (const auto* n = node.as<gsp::Nested>()) found = n->expr && find(*n->expr);
        else if (const auto* u = node.as<gsp::UnaryOp>(); u && u->op == gsp::UnaryOperator::Not)
          found = u->expr && find(*u->expr);
        else if (const auto* b = logical(node)) found = (b->left && find(*b->left)) || (b->right && find(*b->right));
        if (!found) path.pop_back();
        return found;
      });
    };
    if (!find(e)) return std::nullopt;
    return path;
  }

  static const gsp::BinaryOp* logical(const gsp::Expr& e) {
    const auto* b = e.as<gsp::BinaryOp>();
    return b && (b->op == gsp::BinaryOperator::And || b->op == gsp::BinaryOperator::Or) ? b : nullptr;
  }

  // The side of an AND or OR node that does not lead to `next`.
  static const gsp::Expr& other_side(const gsp::BinaryOp& b, const gsp::Expr* next) {
    return b.left.get() == next ? *b.right : *b.left;
  }

  // Values that let `target`, a condition inside `e`, decide `e`: the other side of an AND true,
  // of an OR false. The path to it is found first, so each step costs its own side only.
  void around(const gsp::Expr& e, const gsp::Expr* target, Values& v) const {
    const auto path = path_to(e, target);
    if (!path) return;
    for (std::size_t i = 0; i < path->size(); ++i)
      if (const auto* b = logical(*(*path)[i]))
        make(other_side(*b, i + 1 < path->size() ? (*path)[i + 1] : target), b->op == gsp::BinaryOperator::And, v);
  }

  // Whether `target`, whose truth is `own` under the values, decides `e`: going up, an AND is what
  // it gives where it is FALSE or the other side is TRUE, an OR where it is TRUE or the other side
  // is FALSE; anywhere else the other side would decide.
  bool decides(const gsp::Expr& e, const gsp::Expr* target, const Values& v, Truth own) const {
    const auto path = path_to(e, target);
    if (!path) return false;
    Truth t = own;
    for (std::size_t i = path->size(); i-- > 0;) {
      const gsp::Expr& node = *(*path)[i];
      if (node.as<gsp::UnaryOp>()) {
        t = t == kTrue ? kFalse : t == kFalse ? kTrue : t;
      } else if (const auto* b = logical(node)) {
        const bool is_and = b->op == gsp::BinaryOperator::And;
        if (t == (is_and ? kFalse : kTrue)) continue;
        const gsp::Expr& other = other_side(*b, i + 1 < path->size() ? (*path)[i + 1] : target);
        if (model().truth(other, v.values, no_empty, true) != (is_and ? kTrue : kFalse)) return false;
      }
    }
    return true;
  }

  // ---- cases

  // The statement's outcome for the values, or nothing where it is unknown.
  std::optional<TestExpectation> expected(const Values& v, const std::vector<bool>& empty, bool matching) const {
    if (opaque) return std::nullopt;
    if (never_rows) return kEmpty;
    const Outcome o = model().outcome(where, v.values, empty, matching);
    if (o == Outcome::Unknown) return std::nullopt;
    if (always_one_row) return kRows;
    return o == Outcome::Rows ? kRows : kEmpty;
  }

  // The case, its values first those of the column it is about, then those the conditions need.
  void emit(std::string name, std::string_view category, std::string description, const Values& v,
            const std::vector<bool>& empty, bool matching = true) {
    const auto outcome = expected(v, empty, matching);
    if (!outcome) return;
    TestCase c{std::move(name), std::string(category), std::move(description), {}, *outcome};
    std::set<std::string> names;
    for (const Binding& b : v.order) {
      // An emptied table has no row to give a value.
      if (empty[b.instance]) continue;
      const Value& value = v.values.at(b);
      const ColumnType& t = type(b);
      if (!fits(t, value)) return;
      // A case names a column as the query does; two columns of one name cannot be told apart.
      const std::string& shown = shown_name(b);
      if (!names.insert(base::ascii_lower(shown)).second) return;
      c.inputs.push_back({shown, value.sql, t.text});
    }
    cases.push_back(std::move(c));
  }

  std::string shown_name(const Binding& b) const {
    auto it = shown.find(b);
    return it == shown.end() ? b.column : it->second;
  }

  const std::vector<bool>& none_empty() const { return no_empty; }

  // Values that make every condition of the statement true, after the case's own.
  void satisfy(Values& v) const {
    if (where) make(*where, true, v);
    for (const gsp::Expr* on : join_conditions) make(*on, true, v);
  }

  void where_cases(const gsp::Expr& e) {
    vernatic::maybe_grow([&] {
      if (const auto* n = e.as<gsp::Nested>()) {
        where_cases(*n->expr);
        return;
      }
      if (const auto* b = e.as<gsp::BinaryOp>(); b && (b->op == gsp::BinaryOperator::And || b->op == gsp::BinaryOperator::Or)) {
        where_cases(*b->left);
        where_cases(*b->right);
        return;
      }
      if (const auto* b = e.as<gsp::BinaryOp>()) {
        const auto op = comparison_text(b->op);
        const std::string* column = op ? column_ref(*b->left) : nullptr;
        if (!column || !b->right) return;
        const auto literal = literal_value(*b->right);
        if (!literal || (literal->kind == Value::Kind::Null)) return;
        const auto bound = model().bind(*b->left);
        if (!bound) return;
        const ColumnType& t = type(*bound);
        const Comparison c{*op, *literal, strip_quotes(literal->sql)};
        const std::string& C = *column;
        const std::string L = gsp::to_sql(*b->right);
        const std::string opt(*op);
        probe(e, *bound, Probe::Match, c, t, "where_" + C + "_match",
              "Test WHERE " + C + " " + opt + " " + L + " with matching value");
        probe(e, *bound, Probe::NoMatch, c, t, "where_" + C + "_no_match",
              "Test WHERE " + C + " " + opt + " with non-matching value");
        if (numeric(probe_class(t, *literal)) && opt != "=" && opt != "<>")
          probe(e, *bound, Probe::Boundary, c, t, "where_" + C + "_boundary",
                "Test WHERE " + C + " " + opt + " with exact boundary value");
      } else if (const auto* is = e.as<gsp::IsCheck>()) {
        const std::string* column = is->test == gsp::IsTest::Null ? column_ref(*is->expr) : nullptr;
        const auto bound = column ? model().bind(*is->expr) : std::nullopt;
        if (!bound) return;
        Values v;
        v.set(*bound, Value::null());
        around(*where, &e, v);
        satisfy(v);
        emit("where_" + *column + "_null_check", "where_clause", "Test NULL check on " + *column, v, none_empty());
      } else if (const auto* bt = e.as<gsp::Between>()) {
        const std::string* column = column_ref(*bt->expr);
        const auto bound = column ? model().bind(*bt->expr) : std::nullopt;
        if (!bound) return;
        const std::string prefix = bt->negated ? "NOT " : "";
        for (const auto& [end, bound_expr] : {std::pair{"low", bt->low.get()}, std::pair{"high", bt->high.get()}}) {
          auto value = literal_value(*bound_expr);
          if (!value) continue;
          std::string at = "at " + std::string(end) + " boundary";
          if (const ColumnType& t = type(*bound); t.known && !fits(t, *value)) {
            // The column cannot hold the bound as written: the nearest value it holds inside.
            const bool low = std::string_view(end) == "low";
            value = probe_value(Probe::Match, Comparison{low ? ">=" : "<=", *value, value->content}, t);
            if (!value) continue;
            at = "just inside the " + std::string(end) + " boundary";
          }
          Values v;
          v.set(*bound, *value);
          around(*where, &e, v);
          satisfy(v);
          emit("where_" + *column + "_between_" + end, "where_clause",
               "Test " + prefix + "BETWEEN " + at + " for " + *column, v, none_empty());
        }
      }
    });
  }

  void probe(const gsp::Expr& atom, const Binding& b, Probe which, const Comparison& c, const ColumnType& t,
             std::string name, std::string description) {
    // Another value the other way where the first meets another condition on the column.
    std::vector<Value> candidates;
    if (auto value = probe_value(which, c, t)) candidates.push_back(std::move(*value));
    if ((which == Probe::NoMatch && c.op == "=") || (which == Probe::Match && c.op == "<>"))
      if (auto below = probe_value(Probe::Match, Comparison{"<", c.literal, c.bare}, t)) candidates.push_back(*below);
    for (Value& value : candidates) {
      Values v;
      v.set(b, std::move(value));
      around(*where, &atom, v);
      satisfy(v);
      // The case is named after what its value does to the condition, and that condition must
      // decide the outcome.
      const Truth own = model().truth(atom, v.values, no_empty, true);
      if (which == Probe::Match && own != kTrue) continue;
      if (which == Probe::NoMatch && own != kFalse && own != kNull) continue;
      if (own != kTrue && own != kFalse && own != kNull) continue;
      if (!decides(*where, &atom, v, own)) continue;
      emit(std::move(name), "where_clause", std::move(description), v, none_empty());
      return;
    }
  }

  void column_case(const Binding& b, std::string name, std::string_view category, std::string description, Value value) {
    Values v;
    v.set(b, std::move(value));
    satisfy(v);
    emit(std::move(name), category, std::move(description), v, none_empty());
  }

  void typed_cases(const std::string& c, const Binding& b) {
    const ColumnType& t = type(b);
    if (!t.known) return;
    if (numeric(t.cls)) {
      std::vector<Numeric> values{{"0", "zero value"}, {"1", "minimum positive"}, {"-1", "minimum negative"}};
      std::string max_label, min_label;
      std::string max, min;
      if (t.cls == TypeClass::Integer) {
        max = t.max, min = t.min, max_label = t.label + " MAX", min_label = t.label + " MIN";
      } else {
        const bool big = upper(t.text).find("BIGINT") != std::string::npos;
        max = big ? "9223372036854775807" : "2147483647";
        min = big ? "-9223372036854775808" : "-2147483648";
        max_label = big ? "BIGINT MAX" : "INT MAX";
        min_label = big ? "BIGINT MIN" : "INT MIN";
      }
      std::set<std::string> seen;
      auto add = [&](const std::string& value, const std::string& label) {
        const Value v = Value::number(value);
        if (!fits(t, v) || !seen.insert(value).second) return;
        column_case(b, "boundary_" + c + "_" + replace_all(value, "-", "neg"), "boundary",
                    "Test " + c + " with " + label + " (" + value + ")", v);
      };
      for (const Numeric& n : values) add(std::string(n.value), std::string(n.label));
      add(max, max_label);
      add(min, min_label);
    }
    if (t.cls == TypeClass::String) {
      column_case(b, "boundary_" + c + "_empty", "boundary", "Test " + c + " with empty string", Value::string(""));
      const std::uint64_t n = t.length.value_or(1000);
      column_case(b, "boundary_" + c + "_long", "boundary",
                  "Test " + c + " with very long string (" + std::to_string(n) + " chars)",
                  Value::string(std::string(n, 'a')));
    }
    if (t.cls == TypeClass::Boolean)
      for (bool v : {true, false})
        column_case(b, "boundary_" + c + "_" + (v ? "true" : "false"), "boundary",
                    "Test " + c + " with " + (v ? "TRUE" : "FALSE"), Value::boolean(v));
  }

  void type_edge_cases(const std::string& c, const Binding& b) {
    const ColumnType& t = type(b);
    if (!t.known) return;
    if (t.cls == TypeClass::Decimal) {
      // The type's own edges: zero at its scale, its largest value, its smallest step either way.
      std::string zero = "0", large = "99999999.99", negative = "-0.01", step = "0.001";
      if (t.precision) {
        const std::uint32_t s = t.scale, whole = *t.precision > s ? *t.precision - s : 0;
        const std::string fraction = s ? "." + std::string(s, '0') : "";
        zero = "0" + fraction;
        large = (whole ? std::string(whole, '9') : "0") + (s ? "." + std::string(s, '9') : "");
        const std::string unit = s ? "0." + std::string(s - 1, '0') + "1" : "1";
        negative = "-" + unit;
        step = unit;
      }
      const std::array<std::string, 4> values{zero, large, negative, step};
      for (std::size_t i = 0; i < kDecimalEdges.size(); ++i) {
        const std::string label(kDecimalEdges[i].label);
        column_case(b, "type_edge_" + c + "_" + replace_all(label, " ", "_"), "type_edge",
                    "Test " + c + " with " + label + " (" + values[i] + ")", Value::number(values[i]));
      }
    }
    if (t.cls == TypeClass::Date || t.cls == TypeClass::Timestamp)
      for (const Numeric& n : kTemporalEdges) {
        const std::string value = t.cls == TypeClass::Date ? std::string(n.value.substr(0, 10)) : std::string(n.value);
        const Value v = Value::string(value);
        if (!fits(t, v)) continue;
        column_case(b, "type_edge_" + c + "_" + temporal_suffix(n.label), "type_edge",
                    "Test " + c + " with " + std::string(n.label), v);
      }
  }

  void select(const gsp::Query& q, const gsp::Select& s) {
    std::set<std::string> ctes;
    if (q.with)
      for (const gsp::Cte& c : q.with->ctes) ctes.insert(base::ascii_lower(c.alias.value));
    read_from(s, ctes);
    for (const gsp::SelectItem& item : s.projection) {
      using K = gsp::SelectItem::Kind;
      if (item.kind == K::Expr || item.kind == K::ExprWithAlias) {
        collect(item.expr);
        if (has_aggregate(item.expr)) always_one_row = true;
      } else if (item.kind == K::Wildcard) {
        for (std::size_t i = 0; i < from.instances.size(); ++i)
          if (const schema::TableDef* def = from.instances[i].def)
            for (const schema::ColumnDef& col : def->columns) {
              gsp::Expr ref = gsp::Identifier{gsp::Ident{col.name, 0, {}}};
              std::optional<Binding> b = model().bind(ref);
              if (!b) b = Binding{i, base::ascii_lower(col.name)};
              add_column(col.name, b);
            }
      }
    }
    where = s.selection.get();
    std::size_t read = 0;
    if (where) {
      collect(*where);
      read += conditions(*where);
    }
    for (const gsp::Expr* on : join_conditions) read += conditions(*on);
    // What the rows return depends on more than the conditions read.
    if (s.group_by && !s.group_by->exprs.empty()) always_one_row = false;
    if (s.group_by && (s.group_by->all || !s.group_by->modifiers.empty() || s.group_by->grouping_sets)) opaque = true;
    if (s.having || s.qualify || read > kMaxConditions) opaque = true;
    if (q.offset)
      if (const auto skipped = count_of(&q.offset->value); !skipped || *skipped != 0) opaque = true;
    for (const std::optional<std::int64_t>& count :
         {q.limit ? count_of(q.limit.get()) : std::optional<std::int64_t>(1),
          q.fetch ? count_of(q.fetch->quantity.get()) : std::optional<std::int64_t>(1),
          s.top ? count_of(s.top->quantity.get()) : std::optional<std::int64_t>(1)}) {
      if (!count) opaque = true;
      else if (*count == 0) never_rows = true;
    }
    if (q.limit_by.size() || q.limit_comma) opaque = true;
    if (!model().readable()) opaque = true;
    // Every case's outcome is unknown: there is none to propose.
    if (opaque) return;

    for (const auto& [name, bound] : bindings)
      if (bound) shown.emplace(*bound, name);
    no_empty.assign(from.instances.size(), false);
    if (where) where_cases(*where);
    for (const std::string& c : columns)
      if (auto it = bindings.find(c); it != bindings.end() && it->second) typed_cases(c, *it->second);
    for (const std::string& c : columns) {
      auto it = bindings.find(c);
      if (it == bindings.end() || !it->second) continue;
      const ColumnType& t = type(*it->second);
      if (t.known && !t.nullable) continue;
      column_case(*it->second, "null_" + c, "null", "Test query when " + c + " is NULL", Value::null());
    }
    for (std::size_t i = 0; i < tables.size() && i < from.instances.size(); ++i) {
      Values v;
      satisfy(v);
      std::vector<bool> empty = none_empty();
      // Every occurrence of the table is empty.
      for (std::size_t k = 0; k < from.instances.size(); ++k)
        if (from.instances[k].table == tables[i]) empty[k] = true;
      emit("empty_table_" + tables[i], "empty", "Test query when " + tables[i] + " is empty (no rows)", v, empty);
    }
    for (const std::string& c : columns)
      if (auto it = bindings.find(c); it != bindings.end() && it->second) type_edge_cases(c, *it->second);
    if (from.has_join && tables.size() >= 2) {
      Values v;
      satisfy(v);
      emit("join_matching_rows", "join", "Test JOIN with matching rows in both tables", v, none_empty());
      emit("join_no_matching_rows", "join", "Test JOIN with no matching rows (empty result for INNER JOIN)", v,
           none_empty(), false);
      emit("join_multiple_matches", "join", "Test JOIN with multiple matching rows (one-to-many relationship)", v,
           none_empty());
    }
  }
};

void sort_unique(std::vector<std::string>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

}  // namespace

std::string_view expectation_name(TestExpectation::Kind k) {
  switch (k) {
    case Kind::ReturnsRows: return "returns_rows";
    case Kind::ReturnsEmpty: return "returns_empty";
    case Kind::ShouldError: return "should_error";
    case Kind::RowCount: return "row_count";
  }
  return "returns_rows";
}

bool is_numeric_type(std::string_view type) {
  return contains_any(upper(type),
                      {"INT", "FLOAT", "DOUBLE", "DECIMAL", "NUMERIC", "REAL", "BIGINT", "SMALLINT", "TINYINT"});
}
bool is_string_type(std::string_view type) {
  const std::string up = upper(type);
  return up == "UTF8" || contains_any(up, {"VARCHAR", "TEXT", "CHAR", "STRING"});
}
bool is_temporal_type(std::string_view type) { return contains_any(upper(type), {"TIMESTAMP", "DATETIME", "DATE"}); }

std::optional<std::string> schema_column_type(std::string_view column, const schema::SchemaDefinition& schema,
                                              const std::vector<std::string>& tables) {
  if (tables.empty() || schema.tables.empty()) return std::nullopt;
  const schema::ColumnDef* c = first_column(schema, tables, column);
  if (!c) return std::nullopt;
  return c->type;
}

std::optional<std::int64_t> parse_integer_literal(std::string_view text) {
  const std::string t = trim(text);
  if (t.find_first_of(".eE") != t.npos) return std::nullopt;
  std::string_view s = t;
  const bool plus = !s.empty() && s.front() == '+';
  if (plus) s.remove_prefix(1);
  if (s.empty() || (plus && s.front() == '-')) return std::nullopt;
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<std::string> string_just_below(std::string_view literal) {
  const std::string rest = strip_quotes(literal);
  if (rest.empty()) return std::nullopt;
  // Step back over the continuation bytes of the last character.
  std::size_t last = rest.size() - 1;
  while (last > 0 && (static_cast<unsigned char>(rest[last]) & 0xC0) == 0x80) --last;
  if (last == 0) return std::string("''");
  return "'" + rest.substr(0, last) + "'";
}

std::string format_number(double x, bool plain_integer) {
  if (plain_integer && (std::isnan(x) || std::trunc(x) == x)) {
    if (std::isnan(x)) return "0";
    constexpr double kTwo63 = 9223372036854775808.0;
    if (x >= kTwo63) return std::to_string(std::numeric_limits<std::int64_t>::max());
    if (x < -kTwo63) return std::to_string(std::numeric_limits<std::int64_t>::min());
    return std::to_string(static_cast<std::int64_t>(x));
  }
  char buf[400];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
  if (ec != std::errc()) return "0";
  return std::string(buf, end);
}

TestGenerationResult generate_tests(std::string_view sql, const schema::SchemaDefinition& schema) {
  TestGenerationResult result;
  result.sql = std::string(sql);
  // Quotes, escapes and comments are read as the schema's dialect reads them.
  auto statements = gsp::parse_statements(sql, gsp::dialect_for_queries(schema.dialect));
  if (!statements) return result;
  std::unordered_set<std::string> column_set;
  for (const gsp::Statement& st : *statements) {
    const auto* q = st.as<gsp::Query>();
    const auto* s = q ? q->body.as<gsp::Select>() : nullptr;
    if (!s) continue;
    // Each statement's cases come from its own tables, columns and conditions.
    Generator g{schema, result.test_cases, result.columns_analyzed, column_set, result.tables_referenced};
    g.select(*q, *s);
  }
  sort_unique(result.columns_analyzed);
  sort_unique(result.tables_referenced);
  return result;
}

}  // namespace quorlane::testgen
