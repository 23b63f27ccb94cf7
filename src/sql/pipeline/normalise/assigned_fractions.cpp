#include "sql/pipeline/normalise/assigned_fractions.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/dialect_semantics.hpp"
#include "sql/pipeline/kit/nodes.hpp"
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

// The text shows the value may have a fraction on `d`; a column's type is not known here.
bool shows_fraction(const Expression& e, DialectType d, int depth) {
  if (depth > 64) return false;
  if (const Paren* p = e.get_if<Kind::Paren>()) return shows_fraction(p->this_, d, depth + 1);
  if (const UnaryOp* n = e.get_if<Kind::Neg>()) return shows_fraction(n->this_, d, depth + 1);
  if (const CompactText* text = number_text(e)) return text->find_first_of(".eE") != std::string::npos;
  if (const Cast* c = e.get_if<Kind::Cast>()) return fractional_type(c->to);
  if (e.is(Kind::Avg)) return true;
  if (!is_arithmetic(e)) return rounds_as_double(e, d);
  const BinaryOp& op = *e.get_as<BinaryOp>();
  if (e.is(Kind::Div) && dialect_semantics(d).integer_division == IntegerDivision::Exact) return true;
  return shows_fraction(op.left, d, depth + 1) || shows_fraction(op.right, d, depth + 1);
}

// The value is a double on `d`: the text shows one, or it is a quotient `d` gives as a double.
bool reads_as_double(const Expression& e, DialectType d, int depth) {
  if (depth > 64) return false;
  if (rounds_as_double(e, d)) return true;
  if (const Paren* p = e.get_if<Kind::Paren>()) return reads_as_double(p->this_, d, depth + 1);
  if (const UnaryOp* n = e.get_if<Kind::Neg>()) return reads_as_double(n->this_, d, depth + 1);
  if (!is_arithmetic(e)) return false;
  if (e.is(Kind::Div) && dialect_semantics(d).exact_quotient_is_double) return true;
  const BinaryOp& op = *e.get_as<BinaryOp>();
  return reads_as_double(op.left, d, depth + 1) || reads_as_double(op.right, d, depth + 1);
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

struct Assignment {
  DialectType source;
  DialectType target;
  const std::vector<std::string>* whole = nullptr;
  const std::vector<std::string>* wide = nullptr;

  static bool has(const std::vector<std::string>* names, std::string_view name) {
    return names && std::ranges::any_of(*names, [&](const std::string& n) { return iequals(n, name); });
  }

  // value, stored in `column`, as the whole number the source stores.
  void store(std::string_view column, Expression& value) const {
    if (!has(whole, column) || value.is(Kind::Null)) return;
    Expression* x = &value;
    if (Alias* a = x->get_if<Kind::Alias>()) x = &a->this_;
    if (!maybe_grow([&] { return shows_fraction(*x, source, 0); })) return;
    const DialectSemantics& from = dialect_semantics(source);
    const DialectSemantics& to = dialect_semantics(target);
    const bool as_double = maybe_grow([&] { return reads_as_double(*x, source, 0); });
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
};

std::string_view set_column(const Expression& target) {
  if (const Identifier* i = target.get_if<Kind::Identifier>()) return std::string_view(i->name);
  if (const Column* c = target.get_if<Kind::Column>()) return std::string_view(c->name.name);
  return {};
}

void store_insert(Insert& i, const Assignment& a) {
  std::vector<std::string_view> columns;
  for (const Identifier& c : i.columns) columns.push_back(std::string_view(c.name));
  if (columns.empty()) {
    if (const auto* declared = created_columns(std::string_view(i.table.name.name)))
      for (const auto& [name, date] : *declared) columns.push_back(name);
  }
  const auto row = [&](std::vector<Expression>& values) {
    for (std::size_t k = 0; k < values.size() && k < columns.size(); ++k) a.store(columns[k], values[k]);
  };
  for (std::vector<Expression>& values : i.values) row(values);
  if (i.query) {
    if (Select* s = i.query->get_if<Kind::Select>()) row(s->expressions);
    else if (Values* v = i.query->get_if<Kind::Values>())
      for (Tuple& tuple : v->expressions) row(tuple.expressions);
  }
  OnConflict* c = i.on_conflict ? i.on_conflict->get_if<Kind::OnConflict>() : nullptr;
  if (!c) return;
  std::vector<Expression>* sets = c->duplicate ? &c->expressions : nullptr;
  if (!sets && c->action)
    if (Tuple* t = c->action->get_if<Kind::Tuple>()) sets = &t->expressions;
  if (!sets) return;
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

}  // namespace

bool assigned_fractions_differ(DialectType source, DialectType target) {
  if (source == target || !stores_as_cast(source)) return false;
  const DialectSemantics& s = dialect_semantics(source);
  const DialectSemantics& t = dialect_semantics(target);
  // A target whose casts no fact states is left its own reading.
  if (!t.integer_store_keeps_fraction && !stores_as_cast(target)) return false;
  return s.integer_store_keeps_fraction != t.integer_store_keeps_fraction ||
         s.double_integer_cast != t.double_integer_cast || s.decimal_integer_cast != t.decimal_integer_cast ||
         s.integer_division != t.integer_division || s.exact_quotient_is_double != t.exact_quotient_is_double ||
         s.exponent_literal != t.exponent_literal;
}

Result<Expression> walk_assigned_fractions(Expression statement, DialectType source, DialectType target) {
  Expression* e = &statement;
  if (Insert* i = e->get_if<Kind::Insert>()) {
    Assignment a{source, target, created_whole_columns(std::string_view(i->table.name.name)),
                 created_wide_columns(std::string_view(i->table.name.name))};
    store_insert(*i, a);
  } else if (Update* u = e->get_if<Kind::Update>()) {
    Assignment a{source, target, created_whole_columns(std::string_view(u->table.name.name)),
                 created_wide_columns(std::string_view(u->table.name.name))};
    for (auto& [column, value] : u->set) a.store(std::string_view(column.name), value);
  } else if (Merge* m = e->get_if<Kind::Merge>()) {
    const Expression* target_table = &m->this_;
    if (const Alias* named = target_table->get_if<Kind::Alias>()) target_table = &named->this_;
    const TableRef* t = target_table->get_if<Kind::Table>();
    if (!t) return statement;
    Assignment a{source, target, created_whole_columns(std::string_view(t->name.name)),
                 created_wide_columns(std::string_view(t->name.name))};
    store_merge(*m, a);
  }
  return statement;
}

}  // namespace vernatic::normalise
