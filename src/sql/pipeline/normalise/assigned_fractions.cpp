#include "sql/pipeline/normalise/assigned_fractions.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "sql/ast/for_each_child.hpp"
#include "sql/ast/kind_info.hpp"
#include "sql/dialect_semantics.hpp"
#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/kit/tree_search.hpp"
#include "sql/pipeline/normalise/double_values.hpp"
#include "sql/pipeline/normalise/query_date_columns.hpp"
#include "sql/stack.hpp"

namespace vernatic::normalise {
namespace {

using DT = DataType;

// A dialect whose integer column takes the whole number its cast to the column's type gives, by
// facts that state that cast.
bool stores_as_cast(DialectType d) {
  const DialectSemantics& s = dialect_semantics(d);
  return !s.integer_store_keeps_fraction && s.double_integer_cast != RoundTies::Unstated &&
         s.decimal_integer_cast != RoundTies::Unstated;
}

bool fractional_type(const DataType& t) {
  return t.is<DT::Double>() || t.is<DT::Float>() || t.is<DT::Decimal>();
}

bool is_arithmetic(const Expression& e) {
  return e.is(Kind::Add) || e.is(Kind::Sub) || e.is(Kind::Mul) || e.is(Kind::Mod) || e.is(Kind::Div);
}

bool is_call(const Expression& e) {
  const KindGroup g = kind_range(e.kind()).group;
  return g == KindGroup::FunctionCalls || g == KindGroup::Functions || g == KindGroup::MoreFunctions;
}

// The calls whose value is a whole number whatever their arguments.
constexpr Kind kWholeCalls[] = {
    Kind::Count, Kind::CountIf, Kind::Length, Kind::ByteLength, Kind::ArrayLength, Kind::JsonArrayLength,
    Kind::Position, Kind::StrPosition, Kind::Extract, Kind::DateDiff, Kind::RowNumber, Kind::Rank,
    Kind::DenseRank, Kind::Ntile,
};

// The single value of a scalar subquery, or nothing.
const Expression* subquery_value(const Expression& e) {
  const Subquery* q = e.get_if<Kind::Subquery>();
  const Select* s = q ? q->this_.get_if<Kind::Select>() : nullptr;
  if (!s || s->expressions.size() != 1) return nullptr;
  const Expression* x = &s->expressions[0];
  if (const Alias* a = x->get_if<Kind::Alias>()) x = &a->this_;
  return x;
}

// The value may have a fraction on `d`, as far as the text and the tables it creates show: a
// fraction written, a column of a type with one, a cast to such a type, an AVG, a quotient `d`
// keeps the fraction of, or anything computed of one. A column no CREATE TABLE of the text
// declares is taken to be whole.
bool shows_fraction(const Expression& e, DialectType d, int depth) {
  if (depth > 64) return false;
  if (const Paren* p = e.get_if<Kind::Paren>()) return shows_fraction(p->this_, d, depth + 1);
  if (const UnaryOp* n = e.get_if<Kind::Neg>()) return shows_fraction(n->this_, d, depth + 1);
  if (const CompactText* text = number_text(e)) return text->find_first_of(".eE") != std::string::npos;
  if (const Column* c = e.get_if<Kind::Column>()) return created_fraction_column(c->name.name.view()).has_value();
  const Cast* c = e.get_if<Kind::Cast>();
  if (!c) c = e.get_if<Kind::TryCast>();
  if (!c) c = e.get_if<Kind::SafeCast>();
  if (c) return fractional_type(c->to) || rounds_as_double(e, d);
  if (e.is(Kind::Avg)) return true;
  if (const Expression* value = subquery_value(e)) return shows_fraction(*value, d, depth + 1);
  if (const Case* k = e.get_if<Kind::Case>()) {
    for (const auto& [when, then] : k->whens)
      if (shows_fraction(then, d, depth + 1)) return true;
    return k->else_ && shows_fraction(*k->else_, d, depth + 1);
  }
  if (is_arithmetic(e)) {
    const BinaryOp& op = *e.get_as<BinaryOp>();
    if (e.is(Kind::Div) && dialect_semantics(d).integer_division == IntegerDivision::Exact) return true;
    return shows_fraction(op.left, d, depth + 1) || shows_fraction(op.right, d, depth + 1);
  }
  if (rounds_as_double(e, d)) return true;
  // A call's value has a fraction where an argument may (ROUND, ABS, COALESCE, GREATEST, SUM ...);
  // a condition is no number.
  if (!is_call(e) || std::ranges::find(kWholeCalls, e.kind()) != std::end(kWholeCalls)) return false;
  bool any = false;
  for_each_child(e, [&](const Expression& child) {
    if (!any && (is_arithmetic(child) || !child.get_as<BinaryOp>())) any = shows_fraction(child, d, depth + 1);
  });
  return any;
}

// The value is a double on `d`: the text shows one, a column of a floating type, a quotient `d`
// gives as a double, an AVG `d` gives as one, or anything computed of one.
bool reads_as_double(const Expression& e, DialectType d, int depth) {
  if (depth > 64) return false;
  if (rounds_as_double(e, d)) return true;
  if (const Paren* p = e.get_if<Kind::Paren>()) return reads_as_double(p->this_, d, depth + 1);
  if (const UnaryOp* n = e.get_if<Kind::Neg>()) return reads_as_double(n->this_, d, depth + 1);
  if (const Column* c = e.get_if<Kind::Column>()) return created_fraction_column(c->name.name.view()).value_or(false);
  if (e.is(Kind::Cast) || e.is(Kind::TryCast) || e.is(Kind::SafeCast)) return false;
  if (e.is(Kind::Avg) && dialect_semantics(d).average_is_double) return true;
  if (const Expression* value = subquery_value(e)) return reads_as_double(*value, d, depth + 1);
  if (const Case* k = e.get_if<Kind::Case>()) {
    for (const auto& [when, then] : k->whens)
      if (reads_as_double(then, d, depth + 1)) return true;
    return k->else_ && reads_as_double(*k->else_, d, depth + 1);
  }
  if (is_arithmetic(e)) {
    if (e.is(Kind::Div) && dialect_semantics(d).exact_quotient_is_double) return true;
    const BinaryOp& op = *e.get_as<BinaryOp>();
    return reads_as_double(op.left, d, depth + 1) || reads_as_double(op.right, d, depth + 1);
  }
  if (!is_call(e) || std::ranges::find(kWholeCalls, e.kind()) != std::end(kWholeCalls)) return false;
  bool any = false;
  for_each_child(e, [&](const Expression& child) {
    if (!any && (is_arithmetic(child) || !child.get_as<BinaryOp>())) any = reads_as_double(child, d, depth + 1);
  });
  return any;
}

// A number written without an exponent, made whole as a cast that breaks ties `ties`' way does.
std::optional<std::string> whole_of_literal(const Expression& e, RoundTies ties) {
  bool negative = false;
  const Expression* x = &e;
  while (true) {
    if (const Paren* p = x->get_if<Kind::Paren>()) x = &p->this_;
    else if (const UnaryOp* n = x->get_if<Kind::Neg>()) x = &n->this_, negative = !negative;
    else break;
  }
  const CompactText* text = number_text(*x);
  if (!text) return std::nullopt;
  const std::string digits{std::string_view(*text)};
  const std::size_t point = digits.find('.');
  if (digits.find_first_not_of("0123456789.") != std::string::npos || point == std::string::npos) return std::nullopt;
  std::string whole = digits.substr(0, point);
  const std::string fraction = digits.substr(point + 1);
  if (whole.empty()) whole = "0";
  const bool any = fraction.find_first_not_of('0') != std::string::npos;
  const bool above_half = !fraction.empty() && fraction[0] >= '5' &&
                          (fraction[0] > '5' || fraction.find_first_not_of('0', 1) != std::string::npos);
  const bool tie = !fraction.empty() && fraction[0] == '5' && fraction.find_first_not_of('0', 1) == std::string::npos;
  const bool odd = (whole.back() - '0') % 2 == 1;
  bool up = false;
  if (ties == RoundTies::TowardZero) up = false;
  else if (tie) up = ties == RoundTies::AwayFromZero || (ties == RoundTies::ToEven && odd);
  else up = above_half;
  if (up) {
    std::size_t k = whole.size();
    while (k > 0 && whole[k - 1] == '9') whole[--k] = '0';
    if (k == 0) whole.insert(whole.begin(), '1');
    else ++whole[k - 1];
  }
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
  return (negative && (any && whole != "0") ? "-" : "") + whole;
}

// The values each column of the WITH queries of a statement takes, by the column's lower-cased
// name: a reference to one may have a fraction where a value may.
using NamedValues = std::vector<std::pair<std::string, std::vector<const Expression*>>>;

void add_query_values(NamedValues& out, const Expression& query, const std::vector<Identifier>& names);

NamedValues named_values(const std::optional<With>& with) {
  NamedValues out;
  if (!with) return out;
  for (const Cte& cte : with->ctes) add_query_values(out, cte.this_, cte.columns);
  return out;
}

// The values of each column of a query, by its name (`names` where given, else its first query's).
void add_query_values(NamedValues& out, const Expression& query, const std::vector<Identifier>& names) {
  std::vector<const Select*> selects;
  std::vector<const Expression*> queries{&query};
  while (!queries.empty()) {
    const Expression* q = queries.back();
    queries.pop_back();
    if (const Select* s = q->get_if<Kind::Select>()) selects.push_back(s);
    else if (const Union* u = q->get_if<Kind::Union>()) queries.insert(queries.end(), {&u->right, &u->left});
  }
  if (selects.empty()) return;
  const std::size_t first = out.size();
  for (std::size_t k = 0; k < selects[0]->expressions.size(); ++k) {
    const Expression& item = selects[0]->expressions[k];
    std::string name;
    if (k < names.size()) name = std::string(names[k].name);
    else if (const Alias* a = item.get_if<Kind::Alias>()) name = std::string(a->alias.name);
    else if (const Column* c = item.get_if<Kind::Column>()) name = std::string(c->name.name);
    out.emplace_back(quorlane::base::ascii_lower(name), std::vector<const Expression*>{});
  }
  for (const Select* s : selects)
    for (std::size_t k = 0; k < s->expressions.size() && first + k < out.size(); ++k) {
      const Expression* v = &s->expressions[k];
      if (const Alias* a = v->get_if<Kind::Alias>()) v = &a->this_;
      out[first + k].second.push_back(v);
    }
}

// The columns of each query standing as a FROM item (a derived table, a joined one, one inside
// either), by the item's lower-cased name: a value naming one stands for that query's values.
struct FromValues {
  std::string table;
  NamedValues columns;
};

void add_from_items(std::vector<FromValues>& out, const std::vector<const Expression*>& items, int depth);

void add_select_from(std::vector<FromValues>& out, const Select& s, int depth) {
  std::vector<const Expression*> items;
  if (s.from)
    for (const Expression& x : s.from->expressions) items.push_back(&x);
  for (const Join& j : s.joins) items.push_back(&j.this_);
  add_from_items(out, items, depth);
}

void add_from_items(std::vector<FromValues>& out, const std::vector<const Expression*>& items, int depth) {
  if (depth > 8) return;
  for (const Expression* item : items) {
    while (const Paren* p = item->get_if<Kind::Paren>()) item = &p->this_;
    const Subquery* q = item->get_if<Kind::Subquery>();
    if (!q) continue;
    FromValues f;
    if (q->alias) f.table = quorlane::base::ascii_lower(q->alias->name.view());
    add_query_values(f.columns, q->this_, q->column_aliases);
    out.push_back(std::move(f));
    std::vector<const Expression*> queries{&q->this_};
    while (!queries.empty()) {
      const Expression* inner = queries.back();
      queries.pop_back();
      if (const Select* s = inner->get_if<Kind::Select>()) add_select_from(out, *s, depth + 1);
      else if (const Paren* p = inner->get_if<Kind::Paren>()) queries.push_back(&p->this_);
      else if (const Union* u = inner->get_if<Kind::Union>()) queries.insert(queries.end(), {&u->right, &u->left});
    }
  }
}

// The derived table a scalar subquery reads alone, whose columns its value may name.
const Expression* read_derived_query(const Expression& e) {
  const Subquery* q = e.get_if<Kind::Subquery>();
  const Select* s = q ? q->this_.get_if<Kind::Select>() : nullptr;
  if (!s || !s->from || s->from->expressions.size() != 1 || !s->joins.empty()) return nullptr;
  const Subquery* derived = s->from->expressions[0].get_if<Kind::Subquery>();
  return derived ? &derived->this_ : nullptr;
}

struct Assignment {
  DialectType source;
  DialectType target;
  const std::vector<std::string>* whole = nullptr;
  const std::vector<std::string>* wide = nullptr;
  const std::vector<std::pair<std::string, unsigned>>* scales = nullptr;
  NamedValues named;
  std::vector<FromValues> from_items;
  // The column of a fraction the source keeps in its integer column, which the target cannot.
  mutable std::optional<std::string> kept;
  // The column whose given value with a fraction the source's upsert reads before its cast, which
  // the target's reads after it.
  mutable std::optional<std::string> given;

  static bool has(const std::vector<std::string>* names, std::string_view name) {
    return names && std::ranges::any_of(*names, [&](const std::string& n) { return iequals(n, name); });
  }

  // The values `x` stands for: itself, or those a column of a WITH query or a derived table it
  // names, or a scalar query reads, takes.
  std::vector<const Expression*> shown_values(const Expression& x) const {
    std::vector<const Expression*> shown{&x};
    const Expression* read = subquery_value(x);
    if (!read) read = &x;
    NamedValues derived;
    if (const Expression* query = read_derived_query(x)) add_query_values(derived, *query, {});
    if (const Column* c = read->get_if<Kind::Column>(); c && !created_fraction_column(c->name.name.view())) {
      for (const auto& [name, values] : derived)
        if (shown.size() == 1 && shown[0] == &x && name == quorlane::base::ascii_lower(c->name.name.view()))
          shown = values;
      if (shown.size() == 1 && shown[0] == &x)
        if (const std::vector<const Expression*>* values = values_named(*c, nullptr)) shown = *values;
    }
    // A value that names a column of a WITH query or a FROM item in its turn stands for that
    // column's values (a query made whole after it reads them); a few steps cover the texts.
    for (int step = 0; step < 8 && shown.size() == 1 && shown[0] != &x; ++step) {
      const Column* c = shown[0]->get_if<Kind::Column>();
      if (!c || created_fraction_column(c->name.name.view())) break;
      const std::vector<const Expression*>* values = values_named(*c, shown[0]);
      if (!values) break;
      shown = *values;
    }
    return shown;
  }

  // The values the column `c` names: a WITH query's column of its name, else a FROM item's of its
  // table where it names one; none that hold `self`.
  const std::vector<const Expression*>* values_named(const Column& c, const Expression* self) const {
    const std::string name = quorlane::base::ascii_lower(c.name.name.view());
    const auto fits = [&](const std::pair<std::string, std::vector<const Expression*>>& entry) {
      return entry.first == name && std::ranges::find(entry.second, self) == entry.second.end();
    };
    if (const auto known = std::ranges::find_if(named, fits); known != named.end()) return &known->second;
    const std::string table = c.table() ? quorlane::base::ascii_lower(c.table()->name.view()) : std::string();
    for (const FromValues& f : from_items) {
      if (!table.empty() && f.table != table) continue;
      if (const auto known = std::ranges::find_if(f.columns, fits); known != f.columns.end()) return &known->second;
    }
    return nullptr;
  }

  bool may_have_fraction(const Expression& x) const {
    const Alias* named_item = x.get_if<Kind::Alias>();
    return std::ranges::any_of(shown_values(named_item ? named_item->this_ : x), [&](const Expression* v) {
      return maybe_grow([&] { return shows_fraction(*v, source, 0); });
    });
  }

  // value, stored in `column`, as the whole number the source stores.
  // `double_column`: the value is one of a column a set operation gives, which is a double where
  // any of its queries gives one.
  void store(std::string_view column, Expression& value, bool double_column = false) const {
    if (value.is(Kind::Null)) return;
    Expression* x = &value;
    if (Alias* a = x->get_if<Kind::Alias>()) x = &a->this_;
    const DialectSemantics& from = dialect_semantics(source);
    const DialectSemantics& to = dialect_semantics(target);
    if (!has(whole, column)) {
      if (to.decimal_size_ignored && !from.decimal_size_ignored) keep_scale(column, *x);
      return;
    }
    const std::vector<const Expression*> shown = shown_values(*x);
    const auto any = [&](bool (*test)(const Expression&, DialectType, int)) {
      return std::ranges::any_of(shown, [&](const Expression* v) { return maybe_grow([&] { return test(*v, source, 0); }); });
    };
    if (!any(shows_fraction)) return;
    if (from.integer_store_keeps_fraction) {
      if (!kept) kept = std::string(column);
      return;
    }
    const bool as_double = double_column || any(reads_as_double);
    const RoundTies ties = as_double ? from.double_integer_cast : from.decimal_integer_cast;
    // Where the target keeps the fraction or cuts it, the value is rounded before its cast.
    const bool big = has(wide, column);
    const auto type = [big] { return big ? DataType(DT::BigInt{}) : DataType(DT::Int{}); };
    if (std::optional<std::string> folded = whole_of_literal(*x, ties)) {
      *x = num_lit(*folded);
      return;
    }
    const bool target_rounds = !to.integer_store_keeps_fraction && to.double_integer_cast != RoundTies::TowardZero &&
                               to.decimal_integer_cast != RoundTies::TowardZero;
    Expression whole_value = double_as_cast_source(std::move(*x), ties, ties);
    // FLOOR(x + 0.5) is the nearest whole number of any x but a tie, which is whole already; a
    // ROUND there would be read as the source's, whose ties another rule breaks again.
    if (!target_rounds && ties != RoundTies::TowardZero)
      whole_value = call("FLOOR", args_of(binary<Kind::Add>(std::move(whole_value), num_lit("0.5"))));
    *x = cast_node(std::move(whole_value), type());
  }

  // Where the target's DECIMAL keeps any number of digits, a value that may have more after the
  // point than the column's type keeps is rounded to them, as the source's column rounds it.
  void keep_scale(std::string_view column, Expression& x) const {
    if (!scales) return;
    const auto it = std::ranges::find_if(*scales, [&](const auto& s) { return iequals(s.first, column); });
    if (it == scales->end() || !maybe_grow([&] { return shows_fraction(x, source, 0); })) return;
    const Expression* bare = &x;
    while (const UnaryOp* n = bare->get_if<Kind::Neg>()) bare = &n->this_;
    if (const CompactText* text = number_text(*bare)) {
      const std::string_view digits(*text);
      const std::size_t point = digits.find('.');
      if (digits.find_first_of("eE") == std::string_view::npos &&
          (point == std::string_view::npos || digits.size() - point - 1 <= it->second))
        return;
    }
    if (it->second == 0) return;
    // SIGN(x) * FLOOR(ABS(x) * 10^s + 0.5) / 10^s: half away from zero, as an exact number's digits
    // are rounded; a ROUND would be read as the source's ROUND of a double, whose ties differ.
    const std::string zeros(it->second, '0');
    UnaryFunc magnitude;
    magnitude.this_ = x.clone();
    Expression scaled = binary<Kind::Add>(
        binary<Kind::Mul>(Expression::make<Kind::Abs>(std::move(magnitude)), num_lit("1" + zeros)), num_lit("0.5"));
    x = binary<Kind::Div>(binary<Kind::Mul>(call("SIGN", args_of(paren(std::move(x)))), call("FLOOR", args_of(std::move(scaled)))),
                          num_lit("1" + zeros + ".0"));
  }
};

std::string_view set_column(const Expression& target) {
  if (const Identifier* i = target.get_if<Kind::Identifier>()) return std::string_view(i->name);
  if (const Column* c = target.get_if<Kind::Column>()) return std::string_view(c->name.name);
  return {};
}

// A set operation's two queries, and whether it reads its rows as a whole (a distinct one, one
// with a limit or an order, any INTERSECT or EXCEPT); nothing where it names its columns.
template <typename SetOp>
bool set_sides(SetOp* op, std::vector<Expression*>& queries, bool& whole) {
  if (!op || op->by_name) return false;
  queries.insert(queries.end(), {&op->right, &op->left});
  whole = whole || !op->all || op->limit || op->offset || op->order_by || !std::is_same_v<SetOp, Union>;
  return true;
}

// A query that reads its rows as a whole before they are stored (a distinct one, one that groups
// them, one with a limit, a set operation that compares them): its values are made whole after
// it, from a derived table of it whose first query names the columns, where a column stored whole
// may take a fraction; each name stands for its values in every query. Made whole first, values
// that differ would be merged, or other rows taken.
void read_query_first(Insert& i, Assignment& a, const std::vector<std::string_view>& columns) {
  if (!i.query) return;
  std::vector<Select*> selects;
  std::vector<Expression*> queries{&*i.query};
  bool whole = false;
  while (!queries.empty()) {
    Expression* q = queries.back();
    queries.pop_back();
    if (Select* s = q->get_if<Kind::Select>()) {
      selects.push_back(s);
      whole = whole || s->distinct || s->distinct_on || s->group_by || s->having || s->qualify || s->limit ||
              s->offset || s->fetch || s->top;
    } else if (Paren* p = q->get_if<Kind::Paren>()) {
      queries.push_back(&p->this_);
    } else if (!set_sides(q->get_if<Kind::Union>(), queries, whole) &&
               !set_sides(q->get_if<Kind::Intersect>(), queries, whole) &&
               !set_sides(q->get_if<Kind::Except>(), queries, whole)) {
      return;
    }
  }
  if (!whole || selects.empty()) return;
  const std::size_t width = selects.front()->expressions.size();
  bool any = false;
  for (const Select* s : selects) {
    if (s->expressions.size() != width) return;
    // A star's columns are not shown to name.
    if (std::ranges::any_of(s->expressions, [](const Expression& x) { return x.is(Kind::Star); })) return;
    for (std::size_t k = 0; k < width && k < columns.size(); ++k)
      any = any || (Assignment::has(a.whole, columns[k]) && a.may_have_fraction(s->expressions[k]));
  }
  if (!any) return;
  Select outer;
  for (std::size_t k = 0; k < width; ++k) {
    Expression& item = selects.front()->expressions[k];
    std::string name = "v" + std::to_string(k + 1);
    if (const Alias* named = item.get_if<Kind::Alias>()) name = std::string(named->alias.name);
    else {
      Alias alias;
      alias.this_ = std::move(item);
      alias.alias = make_identifier(name);
      item = Expression::make<Kind::Alias>(std::move(alias));
    }
    std::vector<const Expression*> values;
    for (const Select* s : selects) {
      const Expression* v = &s->expressions[k];
      if (const Alias* named = v->get_if<Kind::Alias>()) v = &named->this_;
      values.push_back(v);
    }
    a.named.emplace_back(quorlane::base::ascii_lower(name), std::move(values));
    Column column;
    column.name = make_identifier(name);
    column.set_table(OptBox<Identifier>(make_identifier("unioned")));
    outer.expressions.push_back(Expression::make<Kind::Column>(std::move(column)));
  }
  // The WITH stays the statement's query's: some targets take none in a derived table.
  if (Select* s = i.query->get_if<Kind::Select>()) outer.with = std::exchange(s->with, std::nullopt);
  else if (Union* u = i.query->get_if<Kind::Union>()) outer.with = std::exchange(u->with, std::nullopt);
  Subquery derived;
  derived.this_ = std::move(*i.query);
  derived.alias = make_identifier("unioned");
  From from;
  from.expressions.push_back(Expression::make<Kind::Subquery>(std::move(derived)));
  outer.from = std::move(from);
  *i.query = Expression::make<Kind::Select>(std::move(outer));
}

void store_insert(Insert& i, Assignment& a) {
  std::vector<std::string_view> columns;
  for (const Identifier& c : i.columns) columns.push_back(std::string_view(c.name));
  if (columns.empty()) {
    if (const auto* declared = created_columns(std::string_view(i.table.name.name)))
      for (const auto& [name, date] : *declared) columns.push_back(name);
  }
  read_query_first(i, a, columns);
  std::vector<bool> doubles;
  const auto row = [&](std::vector<Expression>& values) {
    for (std::size_t k = 0; k < values.size() && k < columns.size(); ++k)
      a.store(columns[k], values[k], k < doubles.size() && doubles[k]);
  };
  // An INSERT's rows are each stored on their own; each query of a UNION ALL gives rows of its
  // own, of the one type of each column.
  for (std::vector<Expression>& values : i.values) row(values);
  std::vector<std::vector<Expression>*> rows;
  std::vector<Expression*> queries;
  if (i.query) queries.push_back(&*i.query);
  while (!queries.empty()) {
    Expression* q = queries.back();
    queries.pop_back();
    if (Select* s = q->get_if<Kind::Select>()) rows.push_back(&s->expressions);
    else if (Values* v = q->get_if<Kind::Values>())
      for (Tuple& tuple : v->expressions) rows.push_back(&tuple.expressions);
    else if (Paren* p = q->get_if<Kind::Paren>()) queries.push_back(&p->this_);
    else if (Subquery* sub = q->get_if<Kind::Subquery>()) queries.push_back(&sub->this_);
    // Rows of UNION ALL are each a branch's; a distinct union or a limit reads them first.
    else if (Union* u = q->get_if<Kind::Union>(); u && u->all && !u->limit && !u->offset && !u->by_name)
      queries.insert(queries.end(), {&u->right, &u->left});
  }
  for (const std::vector<Expression>* values : rows)
    for (std::size_t k = 0; k < values->size(); ++k) {
      if (doubles.size() <= k) doubles.resize(k + 1, false);
      const Expression* v = &(*values)[k];
      if (const Alias* named = v->get_if<Kind::Alias>()) v = &named->this_;
      doubles[k] = doubles[k] || maybe_grow([&] { return reads_as_double(*v, a.source, 0); });
    }
  OnConflict* c = i.on_conflict ? i.on_conflict->get_if<Kind::OnConflict>() : nullptr;
  std::vector<Expression>* sets = !c ? nullptr : c->duplicate ? &c->expressions : nullptr;
  if (!sets && c && c->action)
    if (Tuple* t = c->action->get_if<Kind::Tuple>()) sets = &t->expressions;
  // The whole columns given a value with a fraction, read before the rows are made whole.
  std::vector<std::string_view> fractional;
  if (sets && dialect_semantics(a.source).upsert_reads_value_before_cast &&
      !dialect_semantics(a.target).upsert_reads_value_before_cast) {
    std::vector<const std::vector<Expression>*> given(rows.begin(), rows.end());
    for (const std::vector<Expression>& values : i.values) given.push_back(&values);
    for (const std::vector<Expression>* values : given)
      for (std::size_t k = 0; k < values->size() && k < columns.size(); ++k)
        if (Assignment::has(a.whole, columns[k]) &&
            maybe_grow([&] { return shows_fraction((*values)[k], a.source, 0); }))
          fractional.push_back(columns[k]);
  }
  for (std::vector<Expression>* values : rows) row(*values);
  if (!sets) return;
  // excluded.c of such a column, where the clause reads it.
  const auto read_given = [&](const Expression& e) {
    xform::any_node_where(e, [&](const Expression& n) {
      const Column* col = n.get_if<Kind::Column>();
      if (!col || !col->table() || !iequals(col->table()->name, "excluded")) return false;
      const auto f = std::ranges::find_if(fractional, [&](std::string_view name) { return iequals(name, col->name.name); });
      if (f != fractional.end() && !a.given) a.given = std::string(*f);
      return f != fractional.end();
    });
  };
  for (const Expression& item : *sets)
    if (const BinaryOp* eq = item.get_if<Kind::Eq>()) read_given(eq->right);
  if (c->where_) read_given(*c->where_);
  for (Expression& item : *sets)
    if (BinaryOp* eq = item.get_if<Kind::Eq>()) a.store(set_column(eq->left), eq->right);
}

// A MERGE's actions, each a tuple led by its verb: UPDATE and its SET items, or INSERT, its
// columns and its values.
void store_merge(Merge& m, const Assignment& a) {
  Whens* whens = m.whens ? m.whens->get_if<Kind::Whens>() : nullptr;
  if (!whens) return;
  for (Expression& w : whens->expressions) {
    When* when = w.get_if<Kind::When>();
    Tuple* action = when ? when->then.get_if<Kind::Tuple>() : nullptr;
    const Var* verb = action && !action->expressions.empty() ? action->expressions[0].get_if<Kind::Var>() : nullptr;
    if (!verb) continue;
    std::vector<Expression>& parts = action->expressions;
    if (iequals(verb->this_, "UPDATE") && parts.size() == 2) {
      if (Tuple* sets = parts[1].get_if<Kind::Tuple>())
        for (Expression& item : sets->expressions)
          if (BinaryOp* eq = item.get_if<Kind::Eq>()) a.store(set_column(eq->left), eq->right);
    } else if (iequals(verb->this_, "INSERT") && parts.size() == 3) {
      Tuple* columns = parts[1].get_if<Kind::Tuple>();
      Tuple* values = parts[2].get_if<Kind::Tuple>();
      if (!columns || !values) continue;
      for (std::size_t k = 0; k < columns->expressions.size() && k < values->expressions.size(); ++k)
        a.store(set_column(columns->expressions[k]), values->expressions[k]);
    }
  }
}

// The value is an exact number with a fraction its type keeps, as the text and the tables it
// creates show: a column of DECIMAL type, a cast to DECIMAL, or arithmetic and calls over one.
bool shows_decimal(const Expression& e, int depth) {
  if (depth > 64) return false;
  if (const Paren* p = e.get_if<Kind::Paren>()) return shows_decimal(p->this_, depth + 1);
  if (const UnaryOp* n = e.get_if<Kind::Neg>()) return shows_decimal(n->this_, depth + 1);
  if (const Column* c = e.get_if<Kind::Column>()) return created_fraction_column(c->name.name.view()) == false;
  if (const Cast* c = e.get_if<Kind::Cast>()) return c->to.is<DT::Decimal>();
  if (const Expression* value = subquery_value(e)) return shows_decimal(*value, depth + 1);
  if (is_arithmetic(e)) {
    const BinaryOp& op = *e.get_as<BinaryOp>();
    return shows_decimal(op.left, depth + 1) || shows_decimal(op.right, depth + 1);
  }
  if (!is_call(e) || e.is(Kind::Avg) || std::ranges::find(kWholeCalls, e.kind()) != std::end(kWholeCalls)) return false;
  bool any = false;
  for_each_child(e, [&](const Expression& child) {
    if (!any && (is_arithmetic(child) || !child.get_as<BinaryOp>())) any = shows_decimal(child, depth + 1);
  });
  return any;
}

// Where the target's DECIMAL keeps a whole number an integer, whose quotient it cuts: each quotient
// of an exact number the text shows, its dividend cast to a double, as the source keeps the fraction.
void decimal_quotients(Expression& statement) {
  std::vector<Expression*> work{&statement};
  while (!work.empty()) {
    Expression* e = work.back();
    work.pop_back();
    if (BinaryOp* op = e->is(Kind::Div) ? e->get_as<BinaryOp>() : nullptr) {
      const bool exact = shows_decimal(op->left, 0) || shows_decimal(op->right, 0);
      if (exact && !op->left.is(Kind::Cast) && !number_text(op->left))
        op->left = cast_node(std::move(op->left), DataType(DT::Double{}));
    }
    for_each_child(*e, [&](Expression& child) { work.push_back(&child); });
  }
}

Result<Expression> kept_fraction(Expression statement, const Assignment& a) {
  if (a.given)
    return unexpected(Error::unsupported("an upsert reading the value given for " + *a.given + " before its cast",
                                         dialect_name(a.target)));
  if (!a.kept) return statement;
  return unexpected(Error::unsupported("a number with a fraction kept in the integer column " + *a.kept,
                                       dialect_name(a.target)));
}

}  // namespace

bool assigned_fractions_differ(DialectType source, DialectType target) {
  if (source == target) return false;
  const DialectSemantics& s = dialect_semantics(source);
  const DialectSemantics& t = dialect_semantics(target);
  // A fraction the source keeps in an integer column is refused where the target makes it whole.
  if (s.integer_store_keeps_fraction) return stores_as_cast(target);
  if (!stores_as_cast(source)) return false;
  // A target whose casts no fact states is left its own reading.
  if (!t.integer_store_keeps_fraction && !stores_as_cast(target)) return false;
  if (t.decimal_size_ignored && !s.decimal_size_ignored) return true;
  if (t.upsert_reads_value_before_cast != s.upsert_reads_value_before_cast) return true;
  if (t.decimal_cast_keeps_integers && !s.decimal_cast_keeps_integers) return true;
  return s.integer_store_keeps_fraction != t.integer_store_keeps_fraction ||
         s.double_integer_cast != t.double_integer_cast || s.decimal_integer_cast != t.decimal_integer_cast ||
         s.integer_division != t.integer_division || s.exact_quotient_is_double != t.exact_quotient_is_double ||
         s.exponent_literal != t.exponent_literal;
}

Result<Expression> walk_assigned_fractions(Expression statement, DialectType source, DialectType target) {
  if (dialect_semantics(target).decimal_cast_keeps_integers && !dialect_semantics(source).decimal_cast_keeps_integers)
    decimal_quotients(statement);
  Expression* e = &statement;
  if (Insert* i = e->get_if<Kind::Insert>()) {
    const std::string_view table(i->table.name.name);
    Assignment a{source, target, created_whole_columns(table), created_wide_columns(table),
                 created_decimal_scales(table)};
    a.named = named_values(i->with);
    if (const Select* s = i->query ? i->query->get_if<Kind::Select>() : nullptr; s && a.named.empty())
      a.named = named_values(s->with);
    if (i->query) {
      std::vector<const Expression*> queries{&*i->query};
      while (!queries.empty()) {
        const Expression* q = queries.back();
        queries.pop_back();
        if (const Select* s = q->get_if<Kind::Select>()) add_select_from(a.from_items, *s, 0);
        else if (const Paren* p = q->get_if<Kind::Paren>()) queries.push_back(&p->this_);
        else if (const Union* u = q->get_if<Kind::Union>()) queries.insert(queries.end(), {&u->right, &u->left});
        else if (const Intersect* n = q->get_if<Kind::Intersect>()) queries.insert(queries.end(), {&n->right, &n->left});
        else if (const Except* x = q->get_if<Kind::Except>()) queries.insert(queries.end(), {&x->right, &x->left});
      }
    }
    store_insert(*i, a);
    return kept_fraction(std::move(statement), a);
  } else if (Update* u = e->get_if<Kind::Update>()) {
    const std::string_view table(u->table.name.name);
    Assignment a{source, target, created_whole_columns(table), created_wide_columns(table),
                 created_decimal_scales(table)};
    a.named = named_values(u->with);
    std::vector<const Expression*> items;
    if (u->from_clause)
      for (const Expression& x : u->from_clause->expressions) items.push_back(&x);
    for (const std::vector<Join>* joins : {&u->from_joins, &u->table_joins})
      for (const Join& j : *joins) items.push_back(&j.this_);
    add_from_items(a.from_items, items, 0);
    for (auto& [column, value] : u->set) a.store(std::string_view(column.name), value);
    return kept_fraction(std::move(statement), a);
  } else if (Merge* m = e->get_if<Kind::Merge>()) {
    const Expression* target_table = &m->this_;
    if (const Alias* named = target_table->get_if<Kind::Alias>()) target_table = &named->this_;
    const TableRef* t = target_table->get_if<Kind::Table>();
    if (!t) return statement;
    const std::string_view table(t->name.name);
    Assignment a{source, target, created_whole_columns(table), created_wide_columns(table),
                 created_decimal_scales(table)};
    store_merge(*m, a);
    return kept_fraction(std::move(statement), a);
  }
  return statement;
}

}  // namespace vernatic::normalise
