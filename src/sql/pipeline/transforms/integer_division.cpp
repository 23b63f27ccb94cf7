// Division of integers between dialects whose `/` truncates on integers and those whose `/` is exact.
#include "sql/pipeline/transforms/integer_division.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/ast/aggregate_scope.hpp"
#include "sql/ast/for_each_child.hpp"
#include "sql/dialect_semantics.hpp"
#include "sql/function_vocabulary.hpp"
#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/kit/readers.hpp"
#include "sql/pipeline/kit/tree_search.hpp"
#include "sql/pipeline/kit/typed_calls.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/kit/whole_numbers.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/stack.hpp"

namespace vernatic::transforms {
namespace {

using namespace xform;

constexpr std::array kBitwiseKinds{Kind::BitwiseNot, Kind::BitwiseAnd, Kind::BitwiseOr, Kind::BitwiseXor,
                                   Kind::BitwiseLeftShift, Kind::BitwiseRightShift};

bool known_integer_child(const Expression& e) {
  return maybe_grow([&] { return is_known_integer(e); });
}

bool known_integer_or_null(const Expression& e) { return e.is(Kind::Null) || known_integer_child(e); }

// The dialect whose calls the reading takes from the result table (function_vocabulary's
// result_type): a call's type differs between dialects (SQLite's MOD answers a double, its FLOOR
// of an integer an integer; PostgreSQL's the reverse). Unset, calls keep the reading by node.
thread_local std::optional<DialectType> call_reading;

using normalise::typed_call;
using normalise::TypedCall;

// Whether the call is whole in `d` by the result table; nothing where the table has no row.
std::optional<bool> table_whole(const TypedCall& call, DialectType d) {
  using function_vocabulary::ResultType;
  switch (function_vocabulary::result_type(d, call.name)) {
    case ResultType::Unstated:
    case ResultType::None: return std::nullopt;
    case ResultType::Whole: return true;
    case ResultType::Exact:
    case ResultType::Double: return false;
    case ResultType::First: return known_integer_child(*call.args.front());
    case ResultType::All:
      return std::ranges::all_of(call.args, [](const Expression* a) { return known_integer_or_null(*a); }) &&
             std::ranges::any_of(call.args, [](const Expression* a) { return !a->is(Kind::Null); });
  }
  return std::nullopt;
}

// A difference of dates or times counts whole units. Only the truncating division reads it so:
// the rewrites before the division passes build quotients of day counts that mean the target's
// own `/`, which the exact division must leave as they are.
constexpr std::array kDifferences{Kind::DateDiff, Kind::DatetimeDiff, Kind::TimestampDiff};
thread_local bool differences_are_integers = false;

// A date by its own text: a cast to DATE, a DATE literal or call, or the current date.
bool shows_date(const Expression& node) {
  const Expression* x = &node;
  x = &without_parens(*x);
  const Expression& e = *x;
  if (const Cast* c = e.get_if<Kind::Cast>()) return c->to.is<DataType::Date>();
  if (const Literal* lit = e.get_if<Kind::Literal>()) return lit->get_if<Literal::Date>() != nullptr;
  return e.is(Kind::Date) || e.is(Kind::CurrentDate);
}
// Calls whose result has their argument's type, but where the source sums 64-bit integers to an
// exact number (PostgreSQL's SUM of a BIGINT is NUMERIC).
constexpr std::array kArgumentTyped{Kind::Min, Kind::Max, Kind::Abs, Kind::Sum};
thread_local bool wide_sums_exact = true;

// The columns of a query's FROM items whose select list shows them whole, read while that query's
// own expressions are divided: the name the query reads the item by, the column's name, and
// whether it is a 64-bit (or wider) integer.
struct WholeColumn {
  std::string reader;
  std::string name;
  bool wide = false;
  bool whole = true;
  // A SUM of a 64-bit integer, whole or exact as the source sums it.
  bool wide_sum = false;
  // A column of an exact DECIMAL type the text created.
  bool decimal = false;
};
using WholeColumns = std::vector<WholeColumn>;
thread_local const WholeColumns* whole_columns = nullptr;

const WholeColumn* whole_column(const Column& c) {
  if (!whole_columns) return nullptr;
  const auto& table = c.table();
  const auto it = std::ranges::find_if(*whole_columns, [&](const WholeColumn& k) {
    return normalise::iequals(k.name, c.name.name) && (!table || normalise::iequals(k.reader, table->name));
  });
  return it == whole_columns->end() ? nullptr : &*it;
}

// A 64-bit integer by the text: a cast to one, a column declared or selected as one, or integer
// arithmetic over one (which takes the wider operand's type).
bool is_wide_integer(const Expression& e) {
  const Expression& x = without_parens(e);
  if (const Cast* c = x.get_if<Kind::Cast>()) return normalise::is_wide_integer_type(c->to);
  if (const Column* c = x.get_if<Kind::Column>()) {
    const WholeColumn* k = whole_column(*c);
    return k && k->wide;
  }
  if (const UnaryOp* u = x.get_if<Kind::Neg>()) return maybe_grow([&] { return is_wide_integer(u->this_); });
  for (Kind k : {Kind::Add, Kind::Sub, Kind::Mul, Kind::Mod}) {
    if (!x.is(k)) continue;
    const BinaryOp& op = *x.get_as<BinaryOp>();
    const auto wide = [](const Expression& side) { return maybe_grow([&] { return is_wide_integer(side); }); };
    return (wide(op.left) || wide(op.right)) && known_integer_child(op.left) && known_integer_child(op.right);
  }
  return false;
}

// The one value of a scalar subquery's select list, where it has one.
const Expression* scalar_value(const Subquery& q) {
  const Select* s = q.this_.get_if<Kind::Select>();
  if (!s || s->expressions.size() != 1) return nullptr;
  const Expression* x = &s->expressions.front();
  if (const Alias* a = x->get_if<Kind::Alias>()) x = &a->this_;
  return x;
}

const Expression* argument_of(const Expression& e) {
  if (const AggFunc* a = e.get_as<AggFunc>()) return &a->this_;
  if (const UnaryFunc* u = e.get_as<UnaryFunc>()) return &u->this_;
  return nullptr;
}

// A SUM of a 64-bit integer; under a window the SUM has the type it has without one.
bool sums_wide(const Expression& e) {
  const Expression* x = &without_parens(e);
  if (const WindowFunction* w = x->get_if<Kind::WindowFunction>()) x = &w->this_;
  const Expression* arg = x->is(Kind::Sum) ? argument_of(*x) : nullptr;
  return arg && is_wide_integer(*arg);
}

}  // namespace

// Only what the text itself types counts: a column's type needs a schema the transpile call
// does not have, so a column operand keeps the division as written; a derived table's column
// whose select list shows it whole is whole.
bool is_known_integer(const Expression& e) {
  if (call_reading) {
    if (const std::optional<TypedCall> call = typed_call(e))
      if (const std::optional<bool> whole = table_whole(*call, *call_reading)) return *whole;
    // A source whose DECIMAL keeps an integer whole (SQLite's affinity) divides such a cast as
    // it divides the integer.
    if (const Cast* c = e.get_if<Kind::Cast>();
        c && c->to.is<DataType::Decimal>() && dialect_semantics(*call_reading).decimal_cast_keeps_integers)
      return known_integer_child(c->this_);
  }
  if (const Column* c = e.get_if<Kind::Column>()) {
    const WholeColumn* k = whole_column(*c);
    return k && k->whole;
  }
  if (const CompactText* n = normalise::number_text(e))
    return !n->empty() && n->find_first_of(".eE") == std::string::npos;
  if (const Cast* c = e.get_if<Kind::Cast>()) return normalise::is_whole_type(c->to, normalise::WholeReader::Division);
  // A cast that gives NULL where it fails has the type it casts to elsewhere.
  for (Kind k : {Kind::TryCast, Kind::SafeCast})
    if (e.is(k)) return normalise::is_whole_type(e.get_as<Cast>()->to, normalise::WholeReader::Division);
  if (const IfFunc* i = e.get_if<Kind::IfFunc>())
    return known_integer_or_null(i->true_value) && (!i->false_value || known_integer_or_null(*i->false_value));
  if (const Paren* p = e.get_if<Kind::Paren>()) return known_integer_child(p->this_);
  if (const UnaryOp* u = e.get_if<Kind::Neg>()) return known_integer_child(u->this_);
  // NULL where its argument fails, the argument's value (of its type) elsewhere.
  if (const Expression* caught = normalise::null_on_error_argument(e)) return known_integer_child(*caught);
  // Every dialect's bitwise result is a whole number, whatever it read.
  for (Kind k : kBitwiseKinds)
    if (e.is(k)) return true;
  if (normalise::has_whole_result(e.kind(), normalise::WholeReader::Division)) return true;
  if (differences_are_integers && std::ranges::find(kDifferences, e.kind()) != kDifferences.end()) return true;
  // A window keeps its call's type, a scalar subquery its value's.
  if (const WindowFunction* w = e.get_if<Kind::WindowFunction>()) return known_integer_child(w->this_);
  if (const Subquery* q = e.get_if<Kind::Subquery>()) {
    const Expression* value = scalar_value(*q);
    return value && known_integer_child(*value);
  }
  // A choice among whole numbers (or NULL) is whole: the guards written around a cast or a
  // divisor keep what they guard.
  if (const Case* c = e.get_if<Kind::Case>()) {
    for (const auto& [when, then] : c->whens)
      if (!known_integer_or_null(then)) return false;
    return !c->whens.empty() && (!c->else_ || known_integer_or_null(*c->else_));
  }
  for (Kind k : {Kind::Coalesce, Kind::Greatest, Kind::Least}) {
    if (!e.is(k)) continue;
    const VarArgFunc& v = *e.get_as<VarArgFunc>();
    return !v.expressions.empty() && std::ranges::all_of(v.expressions, known_integer_or_null);
  }
  if (const BinaryFunc* m = e.get_if<Kind::ModFunc>())
    return known_integer_child(m->this_) && known_integer_child(m->expression);
  if (const BinaryFunc* n = e.get_if<Kind::NullIf>()) return known_integer_child(n->this_);
  if (e.is(Kind::Nvl) || e.is(Kind::IfNull)) {
    const BinaryFunc& n = *e.get_as<BinaryFunc>();
    return known_integer_or_null(n.this_) && known_integer_or_null(n.expression);
  }
  if (const Function* f = e.get_if<Kind::Function>(); f && !f->args.empty()) {
    if (normalise::iequals(f->name, "nullif")) return known_integer_child(f->args.front());
    // A choice by a condition is whole where both its values are.
    if ((normalise::iequals(f->name, "if") || normalise::iequals(f->name, "iif")) && f->args.size() == 3)
      return known_integer_or_null(f->args[1]) && known_integer_or_null(f->args[2]);
    // Counts of bytes and bits that stay calls are whole numbers as their nodes are.
    for (std::string_view name : {"octet_length", "bit_length", "strlen"})
      if (normalise::iequals(f->name, name)) return true;
    for (std::string_view name : {"coalesce", "nvl", "ifnull", "greatest", "least"})
      if (normalise::iequals(f->name, name)) return std::ranges::all_of(f->args, known_integer_or_null);
    // A length in the spelling a dialect's transform gave it.
    for (std::string_view name : {"length", "char_length", "character_length", "octet_length", "len"})
      if (normalise::iequals(f->name, name)) return true;
    // A difference of dates in the spelling a target's transform gave it.
    for (std::string_view name : {"datediff", "date_diff", "timestampdiff"})
      if (differences_are_integers && normalise::iequals(f->name, name)) return true;
  }
  // A count of rows by another name (T-SQL's COUNT_BIG), or by its name as a call that a rewrite
  // gave it, is whole as COUNT is.
  for (std::string_view name : {"count", "count_big"}) {
    const AggregateFunction* a = e.get_if<Kind::AggregateFunction>();
    const Function* f = e.get_if<Kind::Function>();
    if ((a && normalise::iequals(a->name, name)) || (f && normalise::iequals(f->name, name))) return true;
  }
  if (std::ranges::find(kArgumentTyped, e.kind()) != kArgumentTyped.end()) {
    const Expression* arg = argument_of(e);
    return arg && !(e.is(Kind::Sum) && wide_sums_exact && is_wide_integer(*arg)) && known_integer_child(*arg);
  }
  // A date less a date is a count of days; a date less a number is a date, which no division or
  // sum takes, so one side written as a date is enough.
  if (const BinaryOp* op = e.get_if<Kind::Sub>();
      op && differences_are_integers && (shows_date(op->left) || shows_date(op->right)))
    return true;
  for (Kind k : {Kind::Add, Kind::Sub, Kind::Mul, Kind::Mod}) {
    if (!e.is(k)) continue;
    const BinaryOp& op = *e.get_as<BinaryOp>();
    return known_integer_child(op.left) && known_integer_child(op.right);
  }
  return false;
}

Expression truncating_division(Expression node) {
  BinaryOp* op = node.get_if<Kind::Div>();
  struct Differences {
    bool before = std::exchange(differences_are_integers, true);
    ~Differences() { differences_are_integers = before; }
  } scope;
  if (!op || !is_known_integer(op->left) || !is_known_integer(op->right)) return node;
  return binary_func<Kind::IntDiv>(std::move(op->left), std::move(op->right));
}

namespace {

// A query's output columns by position: the name it is read by (empty where it has none), whether
// its select list shows it whole, and whether it is NULL alone (which takes any member's type).
struct Output {
  std::string name;
  bool whole = false;
  bool null = false;
  bool wide = false;
  bool wide_sum = false;
};
using Outputs = std::vector<Output>;

// The named queries in view where a query is read, outer before inner and earlier before later;
// a recursive query's columns depend on its own rows, so it is in view with none known.
struct Named {
  Identifier name;
  std::optional<Outputs> columns;
};
thread_local std::vector<Named> in_view;

Outputs outputs_of(const Expression& query);

Outputs outputs_child(const Expression& query) {
  return maybe_grow([&] { return outputs_of(query); });
}

const std::optional<With>* with_of(const Expression& e) {
  if (const Select* s = e.get_if<Kind::Select>()) return &s->with;
  if (const Union* u = e.get_if<Kind::Union>()) return &u->with;
  if (const Intersect* u = e.get_if<Kind::Intersect>()) return &u->with;
  if (const Except* u = e.get_if<Kind::Except>()) return &u->with;
  if (const Insert* i = e.get_if<Kind::Insert>()) return &i->with;
  if (const Update* u = e.get_if<Kind::Update>()) return &u->with;
  if (const Delete* d = e.get_if<Kind::Delete>()) return &d->with;
  return nullptr;
}

// The names of a WITH come into view one by one: each query reads those before it (and itself
// where the WITH is recursive); they leave view with the query that holds the WITH.
class WithInView {
 public:
  explicit WithInView(const std::optional<With>* with) : size_(in_view.size()) {
    if (with && *with) with_ = &**with;
  }
  WithInView(const WithInView&) = delete;
  WithInView& operator=(const WithInView&) = delete;
  ~WithInView() { in_view.resize(size_); }

  // Brings every name into view, reading each query's columns on the way.
  void all() {
    if (!with_) return;
    for (const Cte& cte : with_->ctes) before_next(cte), next(cte);
  }
  // Before the query of `cte` is read: a recursive query reads its own name.
  void before_next(const Cte& cte) const {
    if (!with_ || !with_->recursive) return;
    in_view.push_back({cte.alias, std::nullopt});
    in_view.back().columns = recursive_columns(cte, in_view.size() - 1);
  }
  void next(const Cte& cte) const {
    if (!with_) return;
    if (with_->recursive) return;
    in_view.push_back({cte.alias, renamed_columns(cte)});
  }
  const With* with() const { return with_; }

 private:
  static std::optional<Outputs> renamed_columns(const Cte& cte);
  static std::optional<Outputs> recursive_columns(const Cte& cte, std::size_t self);
  std::size_t size_;
  const With* with_ = nullptr;
};

// A quotient of whole numbers is whole in the source (whose `/` on them truncates) before the
// walk has made it the integer division node.
bool whole_output(const Expression& e) {
  const auto child = [](const Expression& x) { return maybe_grow([&] { return whole_output(x); }); };
  if (const BinaryOp* op = e.get_if<Kind::Div>()) return child(op->left) && child(op->right);
  if (const Paren* p = e.get_if<Kind::Paren>(); p && p->this_.is(Kind::Div)) return child(p->this_);
  return is_known_integer(e);
}

Output output_of(std::string name, const Expression& e) {
  const Expression& value = without_parens(e);
  if (value.is(Kind::Null)) return {std::move(name), false, true};
  return {std::move(name), whole_output(e), false, is_wide_integer(value), sums_wide(value)};
}

// A column of a set operation or VALUES: whole where every member is whole or NULL, and one is whole.
void merge(Output& into, const Output& member) {
  into.whole = (into.whole || into.null) && (member.whole || member.null) && !(into.null && member.null);
  into.wide = (into.wide || into.null) && (member.wide || member.null) && into.whole;
  into.wide_sum = into.wide_sum && member.wide_sum;
  into.null = into.null && member.null;
}

// The columns renamed as a column list gives them; a list of another length names nothing.
Outputs renamed(Outputs out, const std::vector<Identifier>& names) {
  if (names.empty()) return out;
  if (names.size() != out.size()) return {};
  for (std::size_t i = 0; i < names.size(); ++i) out[i].name = std::string(names[i].name);
  return out;
}

std::optional<Outputs> WithInView::renamed_columns(const Cte& cte) { return renamed(outputs_child(cte.this_), cte.columns); }

// A recursive query's rows start from its other members and are built from rows before: a column
// is whole where the members give whole numbers of whole columns read from its own rows. Every
// column is taken whole at first, and each one a reading does not find whole is dropped until a
// reading agrees (the columns only lose wholeness, so at most one reading per column).
std::optional<Outputs> WithInView::recursive_columns(const Cte& cte, std::size_t self) {
  Outputs assumed = renamed(outputs_child(cte.this_), cte.columns);
  if (assumed.empty()) return std::nullopt;
  for (Output& o : assumed) o = {o.name, true, false, o.wide};
  for (std::size_t round = 0; round <= assumed.size(); ++round) {
    in_view[self].columns = assumed;
    Outputs read = renamed(outputs_child(cte.this_), cte.columns);
    in_view[self].columns.reset();
    if (read.size() != assumed.size()) return std::nullopt;
    bool agrees = true;
    for (std::size_t i = 0; i < read.size(); ++i) {
      if (read[i].whole != assumed[i].whole) agrees = false;
      assumed[i].whole = read[i].whole;
    }
    if (agrees) return assumed;
  }
  return std::nullopt;
}

// Whether a name read in a FROM item is a named query's: the same unquoted name in any case, or the
// same quoted text, surely is; names alike but for case where one is quoted are folded differently
// by the dialects, so neither the named query nor a table is known.
enum class Match { Same, Maybe, Different };
Match compare(const Identifier& defined, const Identifier& read) {
  if (!normalise::iequals(defined.name, read.name)) return Match::Different;
  if (!defined.quoted && !read.quoted) return Match::Same;
  if (defined.quoted && read.quoted && defined.name == read.name) return Match::Same;
  return Match::Maybe;
}

// The columns of the named query a table name reads, innermost first; none where it reads a
// table, or a query whose columns are unknown.
const Outputs* named(const Identifier& name) {
  for (auto it = in_view.rbegin(); it != in_view.rend(); ++it) {
    switch (compare(it->name, name)) {
      case Match::Same: return it->columns ? &*it->columns : nullptr;
      case Match::Maybe: return nullptr;
      case Match::Different: break;
    }
  }
  return nullptr;
}

// Whether a name may read a named query in view, which hides a table of that name.
bool may_be_named(const Identifier& name) {
  return std::ranges::any_of(in_view, [&](const Named& n) { return compare(n.name, name) != Match::Different; });
}

// The tables the text created before the statement, while it is divided.
thread_local CreatedTables created_tables;

// A table the text created, read by `reader` (its alias or its name, or the name an upsert reads
// the row in the way by); a renaming column list hides which column is which.
void add_created_columns(const TableRef& t, const Identifier* alias, WholeColumns& out,
                         std::string_view other_reader = {}) {
  if (!created_tables.whole || t.schema || t.catalog || !t.column_aliases.empty() || may_be_named(t.name)) return;
  const std::vector<std::string>* whole = created_tables.whole(t.name.name);
  if (!whole) return;
  const std::vector<std::string>* wide = created_tables.wide ? created_tables.wide(t.name.name) : nullptr;
  const std::string reader(alias ? alias->name : t.alias ? t.alias->name : t.name.name);
  for (const std::string& column : *whole) {
    const bool is_wide = wide && std::ranges::find(*wide, column) != wide->end();
    out.push_back({reader, column, is_wide});
    if (!other_reader.empty()) out.push_back({std::string(other_reader), column, is_wide});
  }
  if (const std::vector<std::string>* decimal = created_tables.decimal ? created_tables.decimal(t.name.name) : nullptr)
    for (const std::string& column : *decimal) {
      out.push_back({reader, column, false, false, false, true});
      if (!other_reader.empty()) out.push_back({std::string(other_reader), column, false, false, false, true});
    }
}

void add_whole_outputs(const Expression& item, WholeColumns& out) {
  std::string reader;
  Outputs columns;
  if (const Subquery* sq = item.get_if<Kind::Subquery>()) {
    // A derived table without a name (Trino's, SQLite's) is read by its columns alone.
    reader = sq->alias ? std::string(sq->alias->name) : std::string();
    columns = renamed(outputs_child(sq->this_), sq->column_aliases);
  } else if (const Alias* a = item.get_if<Kind::Alias>(); a && a->column_aliases.empty() && a->this_.is(Kind::Table)) {
    // A MERGE's table under its alias.
    const TableRef& t = a->this_.get<Kind::Table>();
    if (!t.alias && (t.schema || !named(t.name))) add_created_columns(t, &a->alias, out);
    return;
  } else if (const TableRef* t = item.get_if<Kind::Table>()) {
    const Outputs* query = t->schema ? nullptr : named(t->name);
    if (!query) return add_created_columns(*t, nullptr, out);
    reader = std::string(t->alias ? t->alias->name : t->name.name);
    columns = renamed(*query, t->column_aliases);
  } else if (const Values* v = item.get_if<Kind::Values>()) {
    reader = v->alias ? std::string(v->alias->name) : std::string();
    columns = renamed(outputs_of(item), v->column_aliases);
  } else {
    return;
  }
  for (Output& c : columns)
    if ((c.whole || c.wide_sum) && !c.name.empty()) out.push_back({reader, std::move(c.name), c.wide, c.whole, c.wide_sum});
}

WholeColumns whole_columns_of(const Select& s) {
  WholeColumns known;
  if (s.from)
    for (const Expression& item : s.from->expressions) add_whole_outputs(item, known);
  for (const Join& j : s.joins) add_whole_outputs(j.this_, known);
  return known;
}

Outputs set_outputs(const Expression& left, const Expression& right) {
  Outputs l = outputs_child(left);
  const Outputs r = outputs_child(right);
  if (l.size() != r.size()) return {};
  // A set operation's column takes its first member's name.
  for (std::size_t i = 0; i < l.size(); ++i) merge(l[i], r[i]);
  return l;
}

Outputs query_outputs(const Expression& query) {
  if (const Subquery* sq = query.get_if<Kind::Subquery>()) return renamed(outputs_child(sq->this_), sq->column_aliases);
  if (const Paren* p = query.get_if<Kind::Paren>()) return outputs_child(p->this_);
  if (const Union* u = query.get_if<Kind::Union>()) return set_outputs(u->left, u->right);
  if (const Intersect* u = query.get_if<Kind::Intersect>()) return set_outputs(u->left, u->right);
  if (const Except* u = query.get_if<Kind::Except>()) return set_outputs(u->left, u->right);
  if (const Values* v = query.get_if<Kind::Values>()) {
    if (v->expressions.empty()) return {};
    // Unnamed: a column list names them.
    Outputs out;
    for (const Tuple& row : v->expressions) {
      if (&row == &v->expressions.front()) {
        for (const Expression& e : row.expressions) out.push_back(output_of(std::string(), e));
        continue;
      }
      if (row.expressions.size() != out.size()) return {};
      for (std::size_t i = 0; i < out.size(); ++i) merge(out[i], output_of(std::string(), row.expressions[i]));
    }
    return out;
  }
  const Select* s = query.get_if<Kind::Select>();
  if (!s) return {};
  const WholeColumns known = whole_columns_of(*s);
  const WholeColumns* before = std::exchange(whole_columns, &known);
  Outputs out;
  for (const Expression& e : s->expressions) {
    // A star's columns are not known by position: nothing after it is read.
    if (e.is(Kind::Star)) break;
    if (const Alias* a = e.get_if<Kind::Alias>()) {
      Output o = output_of(std::string(a->alias.name), a->this_);
      if (!a->column_aliases.empty()) o = {o.name};
      out.push_back(std::move(o));
    } else if (const Column* c = e.get_if<Kind::Column>()) {
      out.push_back(output_of(std::string(c->name.name), e));
    } else {
      out.push_back(output_of(std::string(), e));
    }
  }
  whole_columns = before;
  return out;
}

Outputs outputs_of(const Expression& query) {
  WithInView with(with_of(query));
  with.all();
  return query_outputs(query);
}

// What the walk in view rewrites: the nodes of one kind, by a rule that reads is_known_integer. The
// division's rule runs first over the whole statement, so it needs only the queries that know
// whole columns; a rule that runs here alone reads every query.
struct InViewRule {
  Kind kind = Kind::Div;
  Expression (*apply)(Expression) = truncating_division;
  bool every_query = false;
};
thread_local InViewRule in_view_rule;

// The first node of `kind` in a rule's answer, not inside a query of its own.
Expression* first_of_kind(Expression& e, Kind kind) {
  if (e.is(kind)) return &e;
  if (is_own_scope(e)) return nullptr;
  Expression* found = nullptr;
  for_each_child(e, [&](Expression& child) {
    if (!found) found = maybe_grow([&] { return first_of_kind(child, kind); });
  });
  return found;
}

// A rule that wrapped a call standing under OVER wraps the window instead: `CAST(AVG(a)) OVER`
// is text no target reads, `CAST(AVG(a) OVER (...))` the same value.
void keep_window(Expression& window, Kind kind) {
  WindowFunction& w = window.get<Kind::WindowFunction>();
  if (w.this_.is(kind)) return;
  Expression answer = std::move(w.this_);
  Expression* call = first_of_kind(answer, kind);
  if (!call) {
    w.this_ = std::move(answer);
    return;
  }
  w.this_ = std::move(*call);
  *call = std::move(window);
  window = std::move(answer);
}

// Bottom-up over one query's expressions, never into a query of its own scope; a chain deeper than
// any written by hand is left as it is.
void divide_in(Expression& e, int depth) {
  if (depth > 256 || e.is(Kind::Select) || e.is(Kind::Subquery) || e.is(Kind::Union) || e.is(Kind::Intersect) ||
      e.is(Kind::Except))
    return;
  const WindowFunction* w = e.get_if<Kind::WindowFunction>();
  const bool windowed = w && w->this_.is(in_view_rule.kind);
  for_each_child(e, [&](Expression& child) { divide_in(child, depth + 1); });
  if (windowed) keep_window(e, in_view_rule.kind);
  if (e.is(in_view_rule.kind)) e = in_view_rule.apply(std::move(e));
}

// A query over derived tables or named queries divides their whole columns as whole numbers, in
// every clause of its own.
void divide_derived_integers(Expression& node) {
  const WholeColumns known = whole_columns_of(node.get<Kind::Select>());
  if (known.empty() && !in_view_rule.every_query) return;
  whole_columns = &known;
  for_each_child(node, [](Expression& child) { divide_in(child, 0); });
  whole_columns = nullptr;
}

// The tables a change reads: its own table under its alias, and those it joins or reads from.
WholeColumns whole_columns_of_change(const Expression& node) {
  WholeColumns known;
  const auto item = [&](const Expression& e) { add_whole_outputs(e, known); };
  if (const Update* u = node.get_if<Kind::Update>()) {
    add_created_columns(u->table, nullptr, known);
    for (const TableRef& t : u->extra_tables) add_created_columns(t, nullptr, known);
    for (const Join& j : u->table_joins) item(j.this_);
    if (u->from_clause)
      for (const Expression& e : u->from_clause->expressions) item(e);
    for (const Join& j : u->from_joins) item(j.this_);
  } else if (const Delete* d = node.get_if<Kind::Delete>()) {
    add_created_columns(d->table, d->alias ? &*d->alias : nullptr, known);
    for (const TableRef& t : d->using_) add_created_columns(t, nullptr, known);
    for (const TableRef& t : d->tables) add_created_columns(t, nullptr, known);
    for (const Join& j : d->joins) item(j.this_);
  } else if (const Insert* i = node.get_if<Kind::Insert>()) {
    // An upsert's SET reads the row that was not inserted as `excluded`.
    add_created_columns(i->table, i->alias ? &*i->alias : nullptr, known, i->on_conflict ? "excluded" : "");
  } else if (const Merge* m = node.get_if<Kind::Merge>()) {
    item(m->this_);
    item(m->using_);
  }
  return known;
}

// A change's own clauses (SET, WHERE, RETURNING, a MERGE's actions) read its tables' columns; its
// queries are divided as queries.
void divide_change_integers(Expression& node) {
  const WholeColumns known = whole_columns_of_change(node);
  if (known.empty() && !in_view_rule.every_query) return;
  whole_columns = &known;
  for_each_child(node, [](Expression& child) { divide_in(child, 0); });
  whole_columns = nullptr;
}

bool is_change(const Expression& e) {
  return e.is(Kind::Update) || e.is(Kind::Delete) || e.is(Kind::Insert) || e.is(Kind::Merge);
}

// Top-down, with the named queries in view at each query.
void divide_in_view(Expression& e) {
  WithInView with(with_of(e));
  std::vector<const Expression*> named_bodies;
  if (const With* w = with.with()) {
    for (Cte& cte : const_cast<With*>(w)->ctes) {
      with.before_next(cte);
      maybe_grow([&] { divide_in_view(cte.this_); });
      with.next(cte);
      named_bodies.push_back(&cte.this_);
    }
  }
  if (e.is(Kind::Select)) divide_derived_integers(e);
  else if (is_change(e)) divide_change_integers(e);
  for_each_child(e, [&](Expression& child) {
    if (std::ranges::find(named_bodies, &child) == named_bodies.end()) maybe_grow([&] { divide_in_view(child); });
  });
}


// The statement's queries and changes, each with the whole columns it reads in view, rewritten by `rule`.
void rewrite_in_view(Expression& statement, InViewRule rule, CreatedTables created, DialectType source) {
  const std::vector<Named> before = std::exchange(in_view, {});
  const CreatedTables outer = std::exchange(created_tables, created);
  const InViewRule outer_rule = std::exchange(in_view_rule, rule);
  const bool outer_sums = std::exchange(wide_sums_exact, dialect_semantics(source).wide_sum_exact);
  divide_in_view(statement);
  wide_sums_exact = outer_sums;
  in_view_rule = outer_rule;
  created_tables = outer;
  in_view = before;
}

}  // namespace

namespace {

// The arithmetic a bitwise operator reads, where it takes whole numbers only: that arithmetic was
// whole in the source, so each division in it cut the fraction, whatever its operands' types.
void cut_whole_divisions(Expression& e) {
  for (Kind k : {Kind::Paren, Kind::Neg, Kind::Add, Kind::Sub, Kind::Mul, Kind::Mod, Kind::Div})
    if (e.is(k)) for_each_child(e, [](Expression& child) { maybe_grow([&] { cut_whole_divisions(child); }); });
  if (BinaryOp* op = e.get_if<Kind::Div>()) e = binary_func<Kind::IntDiv>(std::move(op->left), std::move(op->right));
}

// Where the operator cuts a fraction itself, only a quotient it reads directly: the cut of the
// quotient is the quotient cut.
void cut_direct_division(Expression& e) {
  Expression* at = &e;
  while (Paren* p = at->get_if<Kind::Paren>()) at = &p->this_;
  if (BinaryOp* op = at->get_if<Kind::Div>()) *at = binary_func<Kind::IntDiv>(std::move(op->left), std::move(op->right));
}

void cut_divisions_under_bitwise(Expression& e, bool whole) {
  const bool bitwise = std::ranges::find(kBitwiseKinds, e.kind()) != kBitwiseKinds.end();
  for_each_child(e, [bitwise, whole](Expression& child) {
    if (bitwise) maybe_grow([&] { whole ? cut_whole_divisions(child) : cut_direct_division(child); });
    maybe_grow([&] { cut_divisions_under_bitwise(child, whole); });
  });
}

}  // namespace

Result<Expression> walk_truncating_division(Expression statement, DialectType source, CreatedTables created) {
  const DialectSemantics& from = dialect_semantics(source);
  if (from.bitwise_operands_whole || from.bitwise_cuts_fractions)
    cut_divisions_under_bitwise(statement, from.bitwise_operands_whole);
  const bool outer_sums = std::exchange(wide_sums_exact, dialect_semantics(source).wide_sum_exact);
  const std::optional<DialectType> outer_reading = std::exchange(call_reading, source);
  auto divided = rewrite_walk(std::move(statement), [](Expression node) { return truncating_division(std::move(node)); });
  wide_sums_exact = outer_sums;
  if (divided) rewrite_in_view(*divided, {}, created, source);
  call_reading = outer_reading;
  return divided;
}

namespace {

thread_local DialectType typed_source = DialectType::Generic;
thread_local DialectType typed_target = DialectType::Generic;

// What a value is in one dialect's reading: a whole number, a number that keeps a fraction, or
// what the text does not show.
enum class Held { Whole, Fraction, Unknown };

Held held_in(const Expression& e, DialectType d);

Held held_child(const Expression& e, DialectType d) {
  return maybe_grow([&] { return held_in(e, d); });
}

// The values a choice gives one of (a CASE's results, COALESCE's arguments): a fraction where one
// keeps a fraction, whole where each is; a dialect that types each row by the value chosen is
// whole or a fraction only where every choice is (a zero, whose quotient is zero in either type,
// aside).
Held held_choice(const std::vector<const Expression*>& values, DialectType d, bool row_by_row) {
  bool any = false, whole = false, fraction = false, unknown = false;
  for (const Expression* v : values) {
    if (v->is(Kind::Null)) continue;
    if (const std::optional<double> n = normalise::shown_number(*v); row_by_row && n && *n == 0) continue;
    any = true;
    const Held h = held_child(*v, d);
    whole |= h == Held::Whole;
    fraction |= h == Held::Fraction;
    unknown |= h == Held::Unknown;
  }
  if (!any) return Held::Unknown;
  if (row_by_row) return unknown || (whole && fraction) ? Held::Unknown : whole ? Held::Whole : Held::Fraction;
  if (fraction) return Held::Fraction;
  return unknown ? Held::Unknown : Held::Whole;
}

// The values a choice or a call typed as its arguments gives one of, where e is one.
std::optional<std::vector<const Expression*>> chosen_values(const Expression& e) {
  std::vector<const Expression*> values;
  if (const Case* c = e.get_if<Kind::Case>()) {
    for (const auto& [when, then] : c->whens) values.push_back(&then);
    if (c->else_) values.push_back(&*c->else_);
    return values;
  }
  for (Kind k : {Kind::Coalesce, Kind::Greatest, Kind::Least}) {
    if (!e.is(k)) continue;
    for (const Expression& v : e.get_as<VarArgFunc>()->expressions) values.push_back(&v);
    return values;
  }
  if (e.is(Kind::Nvl) || e.is(Kind::IfNull)) {
    const BinaryFunc& n = *e.get_as<BinaryFunc>();
    return std::vector<const Expression*>{&n.this_, &n.expression};
  }
  if (const BinaryFunc* n = e.get_if<Kind::NullIf>()) return std::vector<const Expression*>{&n->this_};
  if (e.is(Kind::Min) || e.is(Kind::Max)) return std::vector<const Expression*>{argument_of(e)};
  if (const Function* f = e.get_if<Kind::Function>(); f && !f->args.empty()) {
    if (normalise::iequals(f->name, "nullif")) return std::vector<const Expression*>{&f->args.front()};
    for (std::string_view name : {"coalesce", "nvl", "ifnull", "greatest", "least", "min", "max"}) {
      if (!normalise::iequals(f->name, name)) continue;
      for (const Expression& v : f->args) values.push_back(&v);
      return values;
    }
  }
  return std::nullopt;
}

Held held_in(const Expression& e, DialectType d) {
  if (const Paren* p = e.get_if<Kind::Paren>()) return held_child(p->this_, d);
  if (const UnaryOp* u = e.get_if<Kind::Neg>()) return held_child(u->this_, d);
  if (const WindowFunction* w = e.get_if<Kind::WindowFunction>()) return held_child(w->this_, d);
  for (Kind k : {Kind::Add, Kind::Sub, Kind::Mul}) {
    if (!e.is(k)) continue;
    const BinaryOp& op = *e.get_as<BinaryOp>();
    return held_choice({&op.left, &op.right}, d, false);
  }
  if (const std::optional<TypedCall> call = typed_call(e)) {
    using function_vocabulary::ResultType;
    switch (function_vocabulary::result_type(d, call->name)) {
      case ResultType::Unstated: break;
      case ResultType::None: return Held::Unknown;
      case ResultType::Whole: return Held::Whole;
      case ResultType::Exact:
      case ResultType::Double: return Held::Fraction;
      case ResultType::First: return held_child(*call->args.front(), d);
      case ResultType::All: return held_choice(call->args, d, false);
    }
  }
  if (const std::optional<std::vector<const Expression*>> values = chosen_values(e)) {
    const bool per_row = dialect_semantics(d).choice_keeps_chosen_type && !e.is(Kind::Min) && !e.is(Kind::Max);
    return held_choice(*values, d, per_row);
  }
  if (const CompactText* n = normalise::number_text(e))
    return n->find_first_of(".eE") == std::string::npos ? Held::Whole : Held::Fraction;
  const std::optional<DialectType> outer = std::exchange(call_reading, d);
  const bool whole = known_integer_child(e);
  call_reading = outer;
  return whole ? Held::Whole : Held::Unknown;
}

// A call on the way to a quotient's type whose result the two dialects type apart, or a choice
// among such calls, is cast to the source's type: whole where the source's is (its arguments
// shown whole), which the target's integer division needs as well; a double where the source's
// keeps a fraction and the target's `/` may cut one. Either cast keeps the value.
void retype_operand(Expression& e) {
  for (Kind k : {Kind::Paren, Kind::Neg, Kind::Add, Kind::Sub, Kind::Mul})
    if (e.is(k)) return for_each_child(e, [](Expression& child) { maybe_grow([&] { retype_operand(child); }); });
  // A source's DECIMAL cast that keeps an integer whole (SQLite's affinity) is typed like a call.
  const Cast* decimal = e.get_if<Kind::Cast>();
  decimal = decimal && decimal->to.is<DataType::Decimal>() ? decimal : nullptr;
  if (!typed_call(e) && !chosen_values(e) && !decimal) return;
  const Held source = held_in(e, typed_source);
  const Held target = held_in(e, typed_target);
  if (source == target || source == Held::Unknown) return;
  // A fraction in the source: cast where the target's `/` may cut it, or where the target lacks the
  // call and writes it by another that reads whole (PostgreSQL's exact DIV as MariaDB's DIV).
  if (source == Held::Fraction) {
    if (target == Held::Unknown || dialect_semantics(typed_target).integer_division == IntegerDivision::Truncating)
      e = cast_node(std::move(e), DataType(DataType::Double{}));
    return;
  }
  // Whole in the source, and a fraction or not known whole in the target (which may lack the call
  // and spell it by another): the cast shows it whole to the division passes after.
  e = cast_node(std::move(e), DataType(DataType::BigInt{}));
}

// A choice the dialect types row by row among values shown whole and values shown to keep a
// fraction (a zero divides to zero either way, so it counts as neither).
bool mixed_choice(const Expression& e, DialectType d) {
  if (!dialect_semantics(d).choice_keeps_chosen_type) return false;
  const std::optional<std::vector<const Expression*>> values = chosen_values(e);
  if (!values) return false;
  bool whole = false, fraction = false;
  for (const Expression* v : *values) {
    if (v->is(Kind::Null)) continue;
    if (const std::optional<double> n = normalise::shown_number(*v); n && *n == 0) continue;
    const Held h = held_child(*v, d);
    whole |= h == Held::Whole;
    fraction |= h == Held::Fraction;
  }
  return whole && fraction;
}

// Set where a quotient of a mixed choice has no form that divides each row as the source does.
thread_local bool mixed_quotient_refused = false;

Expression retyped_division(Expression node);

// The quotient of a mixed choice, as the choice of each value's quotient: each then has the type
// of the value chosen. A CASE's results, and COALESCE's or IFNULL's values (a value's quotient is
// NULL where the value is, or where the divisor makes every one NULL). A divisor other than a
// number or a column would be written once per value; it, and the other choices (a many-argument
// MIN or MAX, whose pick of equal values of two types the text does not show), are refused.
Expression divided_choice(Expression choice, const Expression& divisor) {
  const Expression& bare = without_parens(divisor);
  if (!normalise::number_text(bare) && !bare.is(Kind::Column)) {
    mixed_quotient_refused = true;
    return choice;
  }
  const auto divided = [&divisor](Expression& v) {
    if (v.is(Kind::Null)) return;
    v = maybe_grow([&] { return retyped_division(binary<Kind::Div>(std::move(v), divisor.clone())); });
  };
  Expression* at = &choice;
  while (Paren* p = at->get_if<Kind::Paren>()) at = &p->this_;
  if (Case* c = at->get_if<Kind::Case>()) {
    for (auto& [when, then] : c->whens) divided(then);
    if (c->else_) divided(*c->else_);
    return std::move(*at);
  }
  if (at->is(Kind::Coalesce)) {
    for (Expression& v : at->get_as<VarArgFunc>()->expressions) divided(v);
    return std::move(*at);
  }
  if (at->is(Kind::Nvl) || at->is(Kind::IfNull)) {
    BinaryFunc& n = *at->get_as<BinaryFunc>();
    divided(n.this_);
    divided(n.expression);
    return std::move(*at);
  }
  if (Function* f = at->get_if<Kind::Function>();
      f && (normalise::iequals(f->name, "coalesce") || normalise::iequals(f->name, "ifnull"))) {
    for (Expression& v : f->args) divided(v);
    return std::move(*at);
  }
  mixed_quotient_refused = true;
  return choice;
}

Expression retyped_division(Expression node) {
  BinaryOp* op = node.get_if<Kind::Div>();
  if (!op) return node;
  if (mixed_choice(without_parens(op->left), typed_source)) return divided_choice(std::move(op->left), op->right);
  retype_operand(op->left);
  retype_operand(op->right);
  return node;
}

// A source that stores a whole value of a DECIMAL column as an integer (SQLite's affinity, as its
// DECIMAL cast keeps an integer whole) divides that value as an integer on the rows where it is
// whole. How a quotient's operand reads such columns: not at all, per row (a column's value
// through forms that give it or NULL, and arithmetic of those and whole numbers: whole on the rows
// where each column it reads is whole or NULL), with a fraction whatever the row, or by a value the
// row's own columns do not tell (a choice of another value, another row's value, an aggregate).
enum class DecimalReading { None, PerRow, Fraction, Untold };
thread_local bool decimal_quotient_refused = false;

bool is_decimal_column(const Expression& e) {
  const Column* c = e.get_if<Kind::Column>();
  const WholeColumn* k = c ? whole_column(*c) : nullptr;
  return k && k->decimal;
}

DecimalReading decimal_reading(const Expression& e, std::vector<const Expression*>& columns);

DecimalReading decimal_child(const Expression& e, std::vector<const Expression*>& columns) {
  return maybe_grow([&] { return decimal_reading(e, columns); });
}

// Arithmetic and the calls typed as their arguments read each operand on every row.
DecimalReading decimal_all(const std::vector<const Expression*>& operands, std::vector<const Expression*>& columns) {
  bool per_row = false, untold = false;
  for (const Expression* o : operands) {
    const DecimalReading r = decimal_child(*o, columns);
    if (r == DecimalReading::Fraction) return r;
    per_row |= r == DecimalReading::PerRow;
    untold |= r == DecimalReading::Untold;
  }
  return untold ? DecimalReading::Untold : per_row ? DecimalReading::PerRow : DecimalReading::None;
}

DecimalReading decimal_reading(const Expression& e, std::vector<const Expression*>& columns) {
  const bool reads_decimal = xform::any_node_where(e, [](const Expression& n) { return is_decimal_column(n); });
  if (!reads_decimal) return DecimalReading::None;
  const Expression& x = without_parens(e);
  if (is_decimal_column(x)) {
    columns.push_back(&x);
    return DecimalReading::PerRow;
  }
  if (const UnaryOp* u = x.get_if<Kind::Neg>()) return decimal_child(u->this_, columns);
  const DialectType source = call_reading.value_or(DialectType::Generic);
  for (Kind k : {Kind::Add, Kind::Sub, Kind::Mul}) {
    if (!x.is(k)) continue;
    const BinaryOp& op = *x.get_as<BinaryOp>();
    // A side that reads no such column is a whole number, a fraction, or a value not known.
    bool per_row = false, unknown = false;
    for (const Expression* side : {&op.left, &op.right}) {
      const DecimalReading r = decimal_child(*side, columns);
      if (r == DecimalReading::Fraction || (r == DecimalReading::None && held_in(*side, source) == Held::Fraction))
        return DecimalReading::Fraction;
      if (r == DecimalReading::Untold) return r;
      per_row |= r == DecimalReading::PerRow;
      unknown |= r == DecimalReading::None && !known_integer_child(*side);
    }
    return !per_row ? DecimalReading::None : unknown ? DecimalReading::Untold : DecimalReading::PerRow;
  }
  if (const std::optional<TypedCall> call = typed_call(x)) {
    using function_vocabulary::ResultType;
    switch (function_vocabulary::result_type(source, call->name)) {
      case ResultType::Exact:
      case ResultType::Double: return DecimalReading::Fraction;
      case ResultType::First: return decimal_child(*call->args.front(), columns);
      case ResultType::All: return decimal_all(call->args, columns);
      default: break;
    }
  }
  // The value or NULL; the first value, or (where it is NULL) a whole number.
  if (const BinaryFunc* n = x.get_if<Kind::NullIf>()) return decimal_child(n->this_, columns);
  if (const Function* f = x.get_if<Kind::Function>(); f && f->args.size() == 2 && normalise::iequals(f->name, "nullif"))
    return decimal_child(f->args.front(), columns);
  // A choice among values that each hold a fraction (a tie of ROUND written out) holds one.
  if (const std::optional<std::vector<const Expression*>> values = chosen_values(x); values && x.is(Kind::Case)) {
    bool any = false;
    for (const Expression* v : *values) {
      if (v->is(Kind::Null)) continue;
      std::vector<const Expression*> unused;
      if (decimal_child(*v, unused) != DecimalReading::Fraction &&
          !(held_in(*v, source) == Held::Fraction && decimal_child(*v, unused) == DecimalReading::None))
        return DecimalReading::Untold;
      any = true;
    }
    if (any) return DecimalReading::Fraction;
  }
  if (const std::optional<std::vector<const Expression*>> values = chosen_values(x);
      values && !values->empty() && (x.is(Kind::Coalesce) || x.is(Kind::IfNull) || x.is(Kind::Nvl))) {
    for (std::size_t i = 1; i < values->size(); ++i)
      if (!known_integer_or_null(*(*values)[i])) return DecimalReading::Untold;
    return decimal_child(*values->front(), columns);
  }
  return DecimalReading::Untold;
}

// `CASE WHEN <each column read whole or NULL> THEN <the whole quotient> ELSE <the exact one> END`;
// the columns are read where they stand, so one is tested once per place.
Expression decimal_quotient_per_row(BinaryOp& op, const std::vector<const Expression*>& columns) {
  std::optional<Expression> whole;
  for (const Expression* c : columns) {
    Expression test = binary<Kind::Or>(is_null(c->clone()),
                                       binary<Kind::Eq>(c->clone(), cast_node(c->clone(), DataType(DataType::BigInt{}))));
    test = paren(std::move(test));
    whole = whole ? binary<Kind::And>(std::move(*whole), std::move(test)) : std::move(test);
  }
  const auto as_integer = [](const Expression& side) {
    return known_integer_child(side) ? side.clone() : cast_node(side.clone(), DataType(DataType::BigInt{}));
  };
  Expression cut = binary_func<Kind::IntDiv>(as_integer(op.left), as_integer(op.right));
  Expression exact = binary<Kind::Div>(std::move(op.left), std::move(op.right));
  return case_node(std::nullopt, when_of(std::move(*whole), std::move(cut)), std::move(exact));
}


// The rule of a quotient that reads such columns; one whose value the row does not tell is refused.
Expression decimal_whole_division(Expression node) {
  BinaryOp* op = node.get_if<Kind::Div>();
  if (!op || !whole_columns) return node;
  std::vector<const Expression*> columns;
  const DecimalReading left = decimal_reading(op->left, columns);
  const DecimalReading right = decimal_reading(op->right, columns);
  if (left == DecimalReading::Fraction || right == DecimalReading::Fraction) return node;
  if (left == DecimalReading::Untold || right == DecimalReading::Untold) {
    decimal_quotient_refused = true;
    return node;
  }
  const auto whole_or_per_row = [](DecimalReading r, const Expression& side) {
    return r == DecimalReading::PerRow || known_integer_child(side);
  };
  if ((left == DecimalReading::PerRow || right == DecimalReading::PerRow) && whole_or_per_row(left, op->left) &&
      whole_or_per_row(right, op->right))
    return decimal_quotient_per_row(*op, columns);
  return node;
}

}  // namespace

Result<Expression> walk_decimal_whole_division(Expression statement, DialectType source, DialectType target,
                                               CreatedTables created) {
  const bool outer_refused = std::exchange(decimal_quotient_refused, false);
  const std::optional<DialectType> outer_reading = std::exchange(call_reading, source);
  rewrite_in_view(statement, {Kind::Div, decimal_whole_division, false}, created, source);
  call_reading = outer_reading;
  const bool refused = std::exchange(decimal_quotient_refused, outer_refused);
  if (refused)
    return unexpected(Error::unsupported("a quotient of a DECIMAL column's value, which the source divides as an "
                                         "integer where it is whole and the row does not show whether it is",
                                         dialect_name(target)));
  return statement;
}


Result<Expression> walk_call_result_types(Expression statement, DialectType source, DialectType target,
                                          CreatedTables created) {
  const DialectType outer_source = std::exchange(typed_source, source);
  const DialectType outer_target = std::exchange(typed_target, target);
  const std::optional<DialectType> outer_reading = std::exchange(call_reading, source);
  const bool outer_refused = std::exchange(mixed_quotient_refused, false);
  auto divided = rewrite_walk(std::move(statement), retyped_division);
  if (divided) rewrite_in_view(*divided, {Kind::Div, retyped_division, true}, created, source);
  if (divided && mixed_quotient_refused)
    divided = unexpected(Error::unsupported("a quotient of a choice between whole and fractional values, typed by "
                                            "the value chosen",
                                            dialect_name(target)));
  mixed_quotient_refused = outer_refused;
  call_reading = outer_reading;
  typed_target = outer_target;
  typed_source = outer_source;
  return divided;
}

namespace {

// A difference of dates, in the source's own text: a subtraction with a date by its text on a
// side, or a date difference call.
bool date_difference(const Expression& node) {
  const Expression* x = &node;
  x = &without_parens(*x);
  if (const BinaryOp* op = x->get_if<Kind::Sub>()) return shows_date(op->left) || shows_date(op->right);
  if (std::ranges::find(kDifferences, x->kind()) != kDifferences.end()) return true;
  const Function* f = x->get_if<Kind::Function>();
  if (!f) return false;
  for (std::string_view name : {"datediff", "date_diff", "timestampdiff"})
    if (normalise::iequals(f->name, name)) return true;
  return false;
}

}  // namespace

Result<Expression> walk_exact_date_difference_division(Expression statement) {
  return rewrite_walk(std::move(statement), [](Expression node) {
    BinaryOp* op = node.get_if<Kind::Div>();
    if (!op || !(date_difference(op->left) || date_difference(op->right))) return node;
    op->left = cast_node(std::move(op->left), DataType(DataType::Double{}));
    return node;
  });
}

namespace {

Expression integer_average(Expression node) {
  const AggFunc* avg = node.get_if<Kind::Avg>();
  if (!avg || !is_known_integer(avg->this_)) return node;
  return cast_node(std::move(node), DataType(DataType::BigInt{}));
}

Expression fractional_average(Expression node) {
  AggFunc* avg = node.get_as<AggFunc>();
  if (!node.is(Kind::Avg) || !avg || !is_known_integer(avg->this_)) return node;
  avg->this_ = cast_node(std::move(avg->this_), DataType(DataType::Double{}));
  return node;
}


bool wide_sum(const Expression& e) {
  const Expression& x = without_parens(e);
  if (const Column* c = x.get_if<Kind::Column>()) {
    const WholeColumn* k = whole_column(*c);
    return k && k->wide_sum;
  }
  return sums_wide(x);
}

// Where the source's SUM is exact the quotient keeps its fraction; where the target's is, a
// quotient of whole numbers keeps its cut by summing into the source's BIGINT.
Expression wide_sum_division(Expression node) {
  BinaryOp* op = node.get_if<Kind::Div>();
  if (!op || !(wide_sum(op->left) || wide_sum(op->right))) return node;
  if (wide_sums_exact) {
    op->left = cast_node(std::move(op->left), DataType(DataType::Double{}));
    return node;
  }
  if (!is_known_integer(op->left) || !is_known_integer(op->right)) return node;
  for (Expression* side : {&op->left, &op->right})
    if (wide_sum(*side)) *side = cast_node(std::move(*side), DataType(DataType::BigInt{}));
  return node;
}


// A cast to a text type, or T-SQL's CONVERT to one.
bool is_text_cast(const Expression& e) {
  const Expression& x = without_parens(e);
  if (const Cast* c = x.get_if<Kind::Cast>()) return normalise::is_text_type(c->to);
  return normalise::is_text_convert(x);
}

// T-SQL's + of a whole number and a text converts the text to the number's type and adds: the
// reader took a + whose number only the declared columns or arithmetic show for a join.
Expression number_sum_of_text(Expression node) {
  BinaryOp* op = node.get_if<Kind::Concat>();
  if (!op) return node;
  const auto adds = [](const Expression& number, const Expression& other) {
    return is_known_integer(without_parens(number)) && (is_text_cast(other) || is_known_integer(without_parens(other)));
  };
  if (!adds(op->left, op->right) && !adds(op->right, op->left)) return node;
  const auto convert = [](Expression& text, const Expression& number) {
    if (!is_text_cast(text)) return;
    text = cast_node(std::move(text), is_wide_integer(number) ? DataType(DataType::BigInt{}) : DataType(DataType::Int{}));
  };
  convert(op->left, op->right);
  convert(op->right, op->left);
  return Expression::make<Kind::Add>(std::move(*op));
}

// Into T-SQL, whose + of a number and a text adds: a whole number joined to a text is made a text
// first. Numbers and casts T-SQL's writer makes texts itself are left to it.
Expression number_joined_as_text(Expression node) {
  BinaryOp* op = node.get_if<Kind::Concat>();
  if (!op) return node;
  for (Expression* side : {&op->left, &op->right}) {
    const Expression& x = without_parens(*side);
    if (normalise::number_text(x) || x.is(Kind::Cast) || x.is(Kind::Sub) || x.is(Kind::Mul) || x.is(Kind::Div) ||
        x.is(Kind::Mod) || !is_known_integer(x))
      continue;
    *side = cast_node(std::move(*side), DataType(DataType::Text{}));
  }
  return node;
}


bool shows_fraction(const Expression& e, DialectType target);

bool shows_fraction_child(const Expression& e, DialectType target) {
  return maybe_grow([&] { return shows_fraction(e, target); });
}

// An operand whose quotient keeps its fraction on the target as written: a number with a point
// or an exponent, a cast to a floating or (where it keeps one) a decimal type, arithmetic over one.
bool shows_fraction(const Expression& e, DialectType target) {
  if (const CompactText* n = normalise::number_text(e)) return n->find_first_of(".eE") != std::string::npos;
  if (const Cast* c = e.get_if<Kind::Cast>()) {
    if (c->to.is<DataType::Float>() || c->to.is<DataType::Double>()) return true;
    if (c->to.is<DataType::Decimal>()) return !dialect_semantics(target).decimal_cast_keeps_integers;
    const auto* custom = c->to.get_if<DataType::Custom>();
    if (!custom) return false;
    for (std::string_view name : {"double", "real", "float4", "float8", "float64"})
      if (normalise::iequals(custom->name, name)) return true;
    return false;
  }
  if (const Paren* p = e.get_if<Kind::Paren>()) return shows_fraction_child(p->this_, target);
  if (const UnaryOp* u = e.get_if<Kind::Neg>()) return shows_fraction_child(u->this_, target);
  for (Kind k : {Kind::Add, Kind::Sub, Kind::Mul, Kind::Div, Kind::Mod}) {
    if (!e.is(k)) continue;
    const BinaryOp& op = *e.get_as<BinaryOp>();
    return shows_fraction_child(op.left, target) || shows_fraction_child(op.right, target);
  }
  if (const Function* f = e.get_if<Kind::Function>(); f && !f->args.empty() && normalise::iequals(f->name, "nullif"))
    return shows_fraction_child(f->args.front(), target);
  return false;
}

bool column_valued(const Expression& e);

bool column_valued_child(const Expression& e) {
  return maybe_grow([&] { return column_valued(e); });
}

bool column_valued_or_whole(const Expression& e) {
  return e.is(Kind::Null) || column_valued_child(e) || known_integer_child(e);
}

// A value whose type is a column's, which the text does not show: a column, arithmetic over one,
// its aggregate, window or choice, a scalar subquery of one. Other operands (calls, casts, date
// differences) are left as written, as are the quotients the rules wrote in the target's own terms.
bool column_valued(const Expression& e) {
  if (e.is(Kind::Column)) return true;
  if (const Paren* p = e.get_if<Kind::Paren>()) return column_valued_child(p->this_);
  if (const UnaryOp* u = e.get_if<Kind::Neg>()) return column_valued_child(u->this_);
  // A date less a date is a count of days; a date less a number is a date, which no division or
  // sum takes, so one side written as a date is enough.
  if (const BinaryOp* op = e.get_if<Kind::Sub>();
      op && differences_are_integers && (shows_date(op->left) || shows_date(op->right)))
    return true;
  for (Kind k : {Kind::Add, Kind::Sub, Kind::Mul, Kind::Mod}) {
    if (!e.is(k)) continue;
    const BinaryOp& op = *e.get_as<BinaryOp>();
    return column_valued_or_whole(op.left) && column_valued_or_whole(op.right) &&
           (column_valued_child(op.left) || column_valued_child(op.right));
  }
  if (std::ranges::find(kArgumentTyped, e.kind()) != kArgumentTyped.end() || e.is(Kind::Avg)) {
    const Expression* arg = argument_of(e);
    return arg && column_valued_child(*arg);
  }
  if (const WindowFunction* w = e.get_if<Kind::WindowFunction>()) return column_valued_child(w->this_);
  if (const Subquery* q = e.get_if<Kind::Subquery>()) {
    const Expression* value = scalar_value(*q);
    return value && column_valued_child(*value);
  }
  if (const Case* c = e.get_if<Kind::Case>()) {
    bool any = false;
    for (const auto& [when, then] : c->whens) {
      if (!column_valued_or_whole(then)) return false;
      any = any || column_valued_child(then);
    }
    if (c->else_) {
      if (!column_valued_or_whole(*c->else_)) return false;
      any = any || column_valued_child(*c->else_);
    }
    return any;
  }
  // MOD(a, b) is a remainder as a % b is.
  if (const BinaryFunc* m = e.get_if<Kind::ModFunc>())
    return column_valued_or_whole(m->this_) && column_valued_or_whole(m->expression) &&
           (column_valued_child(m->this_) || column_valued_child(m->expression));
  // GREATEST and LEAST give one of their arguments, in the type they share.
  for (Kind k : {Kind::Coalesce, Kind::Greatest, Kind::Least}) {
    if (!e.is(k)) continue;
    const VarArgFunc& v = *e.get_as<VarArgFunc>();
    return std::ranges::all_of(v.expressions, column_valued_or_whole) &&
           std::ranges::any_of(v.expressions, column_valued_child);
  }
  if (e.is(Kind::Nvl) || e.is(Kind::IfNull)) {
    const BinaryFunc& n = *e.get_as<BinaryFunc>();
    return column_valued_or_whole(n.this_) && column_valued_or_whole(n.expression) &&
           (column_valued_child(n.this_) || column_valued_child(n.expression));
  }
  // NULLIF keeps its operand's type: a divisor guarded against zero is still the column's.
  if (const BinaryFunc* n = e.get_if<Kind::NullIf>()) return column_valued_child(n->this_);
  if (const Function* f = e.get_if<Kind::Function>(); f && !f->args.empty()) {
    if (normalise::iequals(f->name, "nullif")) return column_valued_child(f->args.front());
    // GREATEST and LEAST by name, as a source that reads them as calls keeps them.
    for (std::string_view name : {"greatest", "least"})
      if (normalise::iequals(f->name, name))
        return std::ranges::all_of(f->args, column_valued_or_whole) && std::ranges::any_of(f->args, column_valued_child);
  }
  return false;
}

// A column's quotient: each operand a column's value or a whole number the text shows.
bool divides_columns(const BinaryOp& op) {
  return column_valued_or_whole(op.left) && column_valued_or_whole(op.right) &&
         (column_valued(op.left) || column_valued(op.right));
}

}  // namespace

// The source keeps the fraction whatever the operands' types, so the dividend of any quotient
// not shown to keep one is cast: where the target's bare DECIMAL keeps any scale, to it, which
// leaves a decimal exact; else to a double.
Expression exact_division(Expression node, DialectType target) {
  BinaryOp* op = node.get_if<Kind::Div>();
  if (!op) return node;
  if (is_known_integer(op->left) && is_known_integer(op->right)) {
    op->left = cast_node(std::move(op->left), DataType(DataType::Double{}));
    return node;
  }
  if (shows_fraction(op->left, target) || shows_fraction(op->right, target) || !divides_columns(*op)) return node;
  const bool decimal = dialect_semantics(target).bare_decimal_exact;
  op->left = cast_node(std::move(op->left), decimal ? DataType(DataType::Decimal{}) : DataType(DataType::Double{}));
  return node;
}

Result<Expression> walk_exact_division(Expression statement, DialectType target) {
  return rewrite_walk(std::move(statement), [target](Expression node) { return exact_division(std::move(node), target); });
}

namespace {
// A dividend cast to a double already, by a rule before or an earlier walk of this one.
bool is_float_dividend(const Expression& e) {
  const Cast* c = e.get_if<Kind::Cast>();
  return c && c->to.is<DataType::Double>();
}
}  // namespace

// An exact decimal by the text, or a value that is one of its values: through a sign, arithmetic,
// the calls and choices that give one of their arguments, aggregates and windows over it.
bool is_decimal_cast(const Expression& e) {
  const Expression* x = &e;
  x = &without_parens(*x);
  const auto child = [](const Expression& c) { return maybe_grow([&] { return is_decimal_cast(c); }); };
  // A cast rounded to its scale, as SQLite's is written.
  if (const Function* f = x->get_if<Kind::Function>();
      f && f->args.size() == 2 && normalise::iequals(f->name, "round"))
    x = &f->args.front();
  if (const Column* column = x->get_if<Kind::Column>()) {
    const WholeColumn* k = whole_column(*column);
    return k && k->decimal;
  }
  if (const UnaryOp* u = x->get_if<Kind::Neg>()) return child(u->this_);
  if (const WindowFunction* w = x->get_if<Kind::WindowFunction>()) return child(w->this_);
  for (Kind k : {Kind::Add, Kind::Sub, Kind::Mul}) {
    if (!x->is(k)) continue;
    const BinaryOp& op = *x->get_as<BinaryOp>();
    return child(op.left) || child(op.right);
  }
  if (const std::optional<std::vector<const Expression*>> values = chosen_values(*x))
    return std::ranges::any_of(*values, [&](const Expression* v) { return v && child(*v); });
  for (Kind k : {Kind::Abs, Kind::Sum})
    if (x->is(k)) return child(*argument_of(*x));
  if (const LeadLagFunc* l = x->is(Kind::Lag) ? x->get_if<Kind::Lag>() : x->get_if<Kind::Lead>()) return child(l->this_);
  const Cast* c = x->get_if<Kind::Cast>();
  return c && c->to.is<DataType::Decimal>();
}

Expression decimal_cast_division(Expression node) {
  BinaryOp* op = node.get_if<Kind::Div>();
  if (!op || is_float_dividend(op->left) || !(is_decimal_cast(op->left) || is_decimal_cast(op->right))) return node;
  op->left = cast_node(std::move(op->left), DataType(DataType::Double{}));
  return node;
}


// The passes that rewrite every query and change with the whole columns it reads in view, each a
// row: its name, the kind of node it rewrites and the rule that rewrites one.
#define QL_IN_VIEW_PASSES(X) \
  X(walk_integer_average, Avg, integer_average) \
  X(walk_wide_sum_division, Div, wide_sum_division) \
  X(walk_number_sums_of_text, Concat, number_sum_of_text) \
  X(walk_numbers_joined_as_text, Concat, number_joined_as_text) \
  X(walk_fractional_average, Avg, fractional_average)
#define QL_IN_VIEW_PASS(name, kind, rule)                                                    \
  Result<Expression> name(Expression statement, DialectType source, CreatedTables created) { \
    rewrite_in_view(statement, {Kind::kind, rule, true}, created, source);                 \
    return statement;                                                                      \
  }
QL_IN_VIEW_PASSES(QL_IN_VIEW_PASS)
#undef QL_IN_VIEW_PASS
#undef QL_IN_VIEW_PASSES

// The casts wherever they stand, then the columns of the queries and changes that read them.
Result<Expression> walk_decimal_cast_division(Expression statement, DialectType source, CreatedTables created) {
  auto divided = rewrite_walk(std::move(statement), decimal_cast_division);
  if (!divided) return divided;
  rewrite_in_view(*divided, {Kind::Div, decimal_cast_division, true}, created, source);
  return divided;
}

}  // namespace vernatic::transforms
