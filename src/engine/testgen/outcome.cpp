/*
 * Evaluates conditions over the rows a test case describes and follows those rows through the
 * joins to predict the query's result. RowModel::outcome builds the row combinations join by join,
 * asking truth about each ON condition and then about WHERE. truth hands the work to a short-lived
 * Evaluator, which walks the expression and resolves columns through RowModel::bind. Truths are
 * bit sets, so anything unreadable or left open widens a set instead of failing, and outcome turns
 * a set it cannot settle into Unknown.
 */
#include "engine/testgen/outcome.hpp"

#include "base/ascii.hpp"
#include "sql/stack.hpp"

namespace quorlane::testgen {

namespace {

Truth bits_of(bool t) { return t ? kTrue : kFalse; }

// Tries each pair of truths the two operands may take and collects the results. The operands count
// as independent, so with x either TRUE or FALSE, `x AND NOT x` yields both TRUE and FALSE: the
// set may be too wide, which costs certainty but not correctness.
template <class F>
Truth combine(Truth a, Truth b, F one) {
  Truth out = 0;
  for (Truth x : {kTrue, kFalse, kNull})
    for (Truth y : {kTrue, kFalse, kNull})
      if ((a & x) && (b & y)) out |= one(x, y);
  return out;
}

Truth t_and(Truth a, Truth b) {
  return combine(a, b, [](Truth x, Truth y) -> Truth {
    if (x == kFalse || y == kFalse) return kFalse;
    if (x == kNull || y == kNull) return kNull;
    return kTrue;
  });
}
Truth t_or(Truth a, Truth b) {
  return combine(a, b, [](Truth x, Truth y) -> Truth {
    if (x == kTrue || y == kTrue) return kTrue;
    if (x == kNull || y == kNull) return kNull;
    return kFalse;
  });
}
Truth t_not(Truth a) {
  Truth out = 0;
  if (a & kTrue) out |= kFalse;
  if (a & kFalse) out |= kTrue;
  if (a & kNull) out |= kNull;
  return out;
}

// The rows the FROM clause gives at most: every outer join may double them.
constexpr std::size_t kMaxInstances = 12;

// One operand of a comparison. While `any` is true, `value` means nothing; `column` may be set
// even then, and compare_op needs it to recognise an equi-join between open columns.
struct Term {
  bool any = true;  // a value the case leaves open, or an expression the evaluation does not read
  Value value;
  std::optional<Binding> column;
  TypeClass cls = TypeClass::Other;
};

// Reads conditions with eval and operands with term. It keeps references to the model, values and
// flags, so it must not outlive the call that supplies them.
class Evaluator {
 public:
  Evaluator(const RowModel& m, const Assignment& values, const std::vector<bool>& null_extended, bool matching)
      : m_(m), values_(values), null_extended_(null_extended), matching_(matching) {}

  Truth eval(const gsp::Expr& e) const {
    return vernatic::maybe_grow([&]() -> Truth {
      if (const auto* n = e.as<gsp::Nested>()) return n->expr ? eval(*n->expr) : kAnyTruth;
      if (const auto* u = e.as<gsp::UnaryOp>()) {
        if (u->op == gsp::UnaryOperator::Not && u->expr) return t_not(eval(*u->expr));
        return kAnyTruth;
      }
      if (const auto* b = e.as<gsp::BinaryOp>()) {
        if (!b->left || !b->right) return kAnyTruth;
        if (b->op == gsp::BinaryOperator::And) return t_and(eval(*b->left), eval(*b->right));
        if (b->op == gsp::BinaryOperator::Or) return t_or(eval(*b->left), eval(*b->right));
        return compare_op(b->op, term(*b->left), term(*b->right));
      }
      if (const auto* is = e.as<gsp::IsCheck>()) return is_check(*is);
      if (const auto* bt = e.as<gsp::Between>()) {
        if (!bt->expr || !bt->low || !bt->high || bt->symmetric) return kAnyTruth;
        const Term x = term(*bt->expr);
        // Joining the two comparisons with AND gives SQL's treatment of NULL bounds: 0 BETWEEN 1
        // AND NULL is FALSE AND NULL, so FALSE, while 5 BETWEEN 1 AND NULL is NULL.
        const Truth t = t_and(compare_op(gsp::BinaryOperator::GtEq, x, term(*bt->low)),
                              compare_op(gsp::BinaryOperator::LtEq, x, term(*bt->high)));
        return bt->negated ? t_not(t) : t;
      }
      if (const auto* in = e.as<gsp::InList>()) {
        if (!in->expr || in->list.empty()) return kAnyTruth;
        const Term x = term(*in->expr);
        // FALSE is the neutral start for OR. 2 IN (1, NULL) goes FALSE, FALSE, NULL, and NOT IN
        // leaves that NULL as it is, so the row is not returned.
        Truth t = kFalse;
        for (const gsp::Expr& item : in->list) t = t_or(t, compare_op(gsp::BinaryOperator::Eq, x, term(item)));
        return in->negated ? t_not(t) : t;
      }
      // What remains is a bare operand used as a condition. A NULL or boolean value settles it; a
      // value of another kind leaves the truth open.
      const Term t = term(e);
      if (t.any) return kAnyTruth;
      if (t.value.kind == Value::Kind::Null) return kNull;
      if (t.value.kind == Value::Kind::Boolean) return bits_of(t.value.content == "TRUE");
      return kAnyTruth;
    });
  }

 private:
  Term term(const gsp::Expr& e) const {
    Term t;
    if (auto v = literal_value(e)) {
      t.any = false;
      t.value = std::move(*v);
      return t;
    }
    if (const auto* n = e.as<gsp::Nested>(); n && n->expr) return term(*n->expr);
    const auto b = m_.bind(e);
    if (!b) return t;
    t.column = b;
    t.cls = m_.class_of(*b);
    // Checked before the case's values: a row filled in by an outer join is NULL in every column,
    // even one the case assigns.
    if (b->instance < null_extended_.size() && null_extended_[b->instance]) {
      t.any = false;
      t.value = Value::null();
    } else if (auto it = values_.find(*b); it != values_.end()) {
      t.any = false;
      t.value = it->second;
    }
    return t;
  }

  // The order of the checks matters. A known NULL settles the comparison even against an open
  // operand, and it comes before the equi-join rule so that a NULL-filled row cannot count as
  // matching.
  Truth compare_op(gsp::BinaryOperator op, const Term& a, const Term& b) const {
    using B = gsp::BinaryOperator;
    const bool ordered = op == B::Lt || op == B::LtEq || op == B::Gt || op == B::GtEq;
    const bool equality = op == B::Eq || op == B::DoubleEq || op == B::NotEq || op == B::BangEq;
    if (!ordered && !equality) return kAnyTruth;
    if ((!a.any && a.value.kind == Value::Kind::Null) || (!b.any && b.value.kind == Value::Kind::Null)) return kNull;
    const bool equi_join = (op == B::Eq || op == B::DoubleEq) && a.column && b.column &&
                           a.column->instance != b.column->instance;
    // With either side open, the rows are taken to agree or disagree as matching_ says. When both
    // sides have values, those are compared below and matching_ plays no part.
    if (equi_join && (a.any || b.any)) return bits_of(matching_);
    if (a.any || b.any) return kAnyTruth;
    const TypeClass cls = a.column ? a.cls : b.column ? b.cls : TypeClass::Other;
    if (is_temporal(cls)) {
      // A literal finer than the engine reads it is rounded or cut first, as the engine likes.
      const ColumnType* t = a.column ? m_.type_of(*a.column) : b.column ? m_.type_of(*b.column) : nullptr;
      // Applies to the operand that is not a column. With a literal_fraction of 3, a literal with
      // four fraction digits gives TRUE or FALSE, since its stored reading is uncertain.
      if (t && t->literal_fraction)
        for (const Term* x : {&a, &b})
          if (const auto m = x->column ? std::nullopt : moment_of(x->value, cls);
              m && m->fraction.size() > *t->literal_fraction)
            return kTrue | kFalse;
    }
    const auto c = compare(a.value, b.value, cls);
    // NULL is left out of the set because both values are known to be non-NULL here.
    if (!c) return kTrue | kFalse;
    switch (op) {
      case B::Lt: return bits_of(*c < 0);
      case B::LtEq: return bits_of(*c <= 0);
      case B::Gt: return bits_of(*c > 0);
      case B::GtEq: return bits_of(*c >= 0);
      case B::NotEq: case B::BangEq: return bits_of(*c != 0);
      default: return bits_of(*c == 0);
    }
  }

  Truth is_check(const gsp::IsCheck& is) const {
    if (!is.expr) return kAnyTruth;
    Truth t;
    switch (is.test) {
      case gsp::IsTest::Null: {
        const Term x = term(*is.expr);
        t = x.any ? kTrue | kFalse : bits_of(x.value.kind == Value::Kind::Null);
        break;
      }
      case gsp::IsTest::True:
      case gsp::IsTest::False:
      case gsp::IsTest::Unknown: {
        const Truth inner = eval(*is.expr);
        const Truth wanted = is.test == gsp::IsTest::True ? kTrue : is.test == gsp::IsTest::False ? kFalse : kNull;
        t = 0;
        if (inner & wanted) t |= kTrue;
        // The result is TRUE or FALSE, not NULL. For IS NOT TRUE over {FALSE, NULL}, no bit
        // matches TRUE, so t is FALSE and the negation makes it TRUE.
        if (inner & ~wanted & kAnyTruth) t |= kFalse;
        break;
      }
      default: return kAnyTruth;
    }
    return is.negated ? t_not(t) : t;
  }

  const RowModel& m_;
  const Assignment& values_;
  const std::vector<bool>& null_extended_;
  bool matching_;
};

}  // namespace

// Finds the single instance a column reference means, or nothing when none or several fit. A
// qualified name is matched by its qualifier alone, so the result does not prove that the table
// has the column.
std::optional<Binding> RowModel::bind(const gsp::Expr& e) const {
  std::optional<std::string> qualifier;
  std::string column;
  if (const auto* id = e.as<gsp::Identifier>()) {
    column = id->ident.value;
  } else if (const auto* c = e.as<gsp::CompoundIdentifier>(); c && c->parts.size() >= 2) {
    column = c->parts.back().value;
    qualifier = c->parts[c->parts.size() - 2].value;
  } else {
    return std::nullopt;
  }
  const std::string lower = base::ascii_lower(column);
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < from.instances.size(); ++i) {
    const Instance& in = from.instances[i];
    bool holds;
    if (qualifier) {
      holds = in.name == base::ascii_lower(*qualifier);
    } else {
      holds = in.columns.count(lower) != 0;
    }
    if (!holds) continue;
    if (found) return std::nullopt;  // two relations could mean it
    found = i;
  }
  // A bare name the one table's known columns lack is not a column of its row (an outer name, or
  // text the dialect reads another way): nothing can be said of it.
  if (!found && !qualifier && from.instances.size() == 1 && !from.instances[0].def) found = 0;
  if (!found) return std::nullopt;
  // The lower-cased name makes different spellings of a column share one key in the types and
  // values maps.
  return Binding{*found, lower};
}

bool RowModel::readable() const {
  return from.readable && !from.instances.empty() && from.instances.size() <= kMaxInstances;
}

const ColumnType* RowModel::type_of(const Binding& b) const {
  auto it = types.find(b);
  return it == types.end() ? nullptr : &it->second;
}

TypeClass RowModel::class_of(const Binding& b) const {
  auto it = types.find(b);
  return it == types.end() ? TypeClass::Other : it->second.cls;
}

Truth RowModel::truth(const gsp::Expr& e, const Assignment& values, const std::vector<bool>& null_extended,
                      bool matching) const {
  return Evaluator(*this, values, null_extended, matching).eval(e);
}

// `empty` needs an entry for each instance, and `steps` one fewer than there are instances. Take a
// LEFT JOIN b with b empty: the one combination becomes {false, true}, so WHERE b.x IS NULL gives
// Rows and WHERE b.x = 1 gives Empty.
Outcome RowModel::outcome(const gsp::Expr* where, const Assignment& values, const std::vector<bool>& empty,
                          bool matching) const {
  using J = gsp::JoinOperator;
  const std::size_t n = from.instances.size();
  if (!readable()) return Outcome::Unknown;
  // A combination of rows: for each instance joined so far, a row (false) or NULLs (true).
  using Combo = std::vector<bool>;
  std::vector<Combo> combos;
  if (!empty[0]) combos.push_back(Combo(n, false));
  for (std::size_t i = 1; i < n; ++i) {
    const JoinStep& step = from.steps[i - 1];
    const bool left_kept = step.op == J::Left || step.op == J::LeftOuter || step.op == J::Full || step.op == J::FullOuter;
    const bool right_kept =
        step.op == J::Right || step.op == J::RightOuter || step.op == J::Full || step.op == J::FullOuter;
    const bool inner = step.op == J::Join || step.op == J::Inner || step.op == J::Cross || step.op == J::StraightJoin;
    if (!left_kept && !right_kept && !inner) return Outcome::Unknown;
    std::vector<Combo> next;
    bool matched = false;
    for (const Combo& left : combos) {
      bool match = false;
      if (!empty[i]) {
        Combo joined = left;
        const Truth m = step.on ? truth(*step.on, values, joined, matching) : kTrue;
        // An ON condition with several possible truths leaves the set of combinations itself
        // undecided, so no later step could be relied on.
        if (m != kTrue && m != kFalse && m != kNull) return Outcome::Unknown;
        match = m == kTrue;
        if (match) next.push_back(std::move(joined));
      }
      // Gathered over all left combinations, because the right table's one row is kept unmatched
      // only if none of them joined it.
      matched = matched || match;
      if (!match && left_kept) {
        Combo padded = left;
        padded[i] = true;
        next.push_back(std::move(padded));
      }
    }
    // Also covers a left side with no combinations: the loop above does not run, and the right row
    // survives with NULLs for every earlier instance.
    if (right_kept && !empty[i] && !matched) {
      Combo alone(n, false);
      for (std::size_t k = 0; k < i; ++k) alone[k] = true;
      next.push_back(std::move(alone));
    }
    combos = std::move(next);
  }
  bool maybe = false;
  for (const Combo& c : combos) {
    const Truth w = where ? truth(*where, values, c, matching) : kTrue;
    // One combination certain to pass is enough for Rows, whatever the others do. Empty requires
    // that none can be TRUE, which also holds when the joins left no combinations.
    if (w == kTrue) return Outcome::Rows;
    if (w & kTrue) maybe = true;
  }
  return maybe ? Outcome::Unknown : Outcome::Empty;
}

}  // namespace quorlane::testgen
