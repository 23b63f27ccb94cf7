/*
 * Brings boolean expressions into a normal form and then into text, so that conditions written
 * differently can be compared as strings. filter_conjuncts is the centre: it pushes NOT inward,
 * splits the condition into conjuncts, prunes and merges them in numbered steps, and sorts the
 * rest by folded_text. The calls form a ring, since folded_text sends the conditions of a searched
 * CASE through filter_form, which comes back to filter_conjuncts with those smaller expressions;
 * the memo keeps that nesting affordable. Filter forms preserve only where a condition is TRUE,
 * treating FALSE and unknown alike, so they do not fit a place where the value itself is used.
 */
#include "engine/equivalence/normal_form.hpp"

#include <cctype>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "base/unicode.hpp"
#include "engine/planner/plan/plan.hpp"
#include "sql/stack.hpp"

namespace quorlane::equivalence {

using namespace planner;

namespace {

// Replaces from left to right without reading the replacement again. `from` must not be empty,
// since the search would then never move forward.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t pos = 0;
  for (std::size_t hit; (hit = s.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
    out.append(s, pos, hit - pos);
    out += to;
  }
  out.append(s, pos);
  s = std::move(out);
}

const BinaryExpr* binary_of(const ExprPtr& e, Operator op) {
  const auto* b = e->as<BinaryExpr>();
  return b && b->op == op ? b : nullptr;
}

// The pointer reaches into the expression and is valid only as long as that expression lives.
const ScalarValue* literal_value(const ExprPtr& e) {
  const auto* l = e->as<Literal>();
  return l ? &l->value : nullptr;
}

}  // namespace

// A run of white space is remembered and written as one blank only when another character follows,
// so blanks at either end vanish: "  a \n b " gives "a b".
std::string single_spaced(std::string_view s) {
  std::string out;
  bool pending_blank = false;
  for (char ch : s) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      pending_blank = true;
      continue;
    }
    if (pending_blank && !out.empty()) out += ' ';
    pending_blank = false;
    out += ch;
  }
  return out;
}

std::string unify_count_forms(std::string text) {
  replace_all(text, "count(int64(1))", "count(*)");
  replace_all(text, "count(int32(1))", "count(*)");
  replace_all(text, "count(1)", "count(*)");
  // A plan's text (a subquery's) keeps its capitals marked: COUNT(1) there is count(^int64(1)),
  // and COUNT(*) the same call named count(*). Only a call: never a name read after a qualifier.
  replace_all(text, "count(^int64(1)) ^a^s count(*)", "count(*)");
  for (std::size_t at = text.find("count(^int64(1))"); at != std::string::npos;
       at = text.find("count(^int64(1))", at + 1)) {
    const char before = at ? text[at - 1] : ' ';
    // A match that is the tail of a longer or qualified name, such as discount(^int64(1)) or
    // t.count(^int64(1)), is left alone; the search resumes one character further on.
    if (before == '.' || before == '_' || before == '"' || std::isalnum(static_cast<unsigned char>(before))) continue;
    // 16 is the length of the pattern searched for, count(^int64(1)), and has to change with it.
    text.replace(at, 16, "count(*)");
  }
  return text;
}

// Marks what a later lowering of case or squeezing of blanks would erase. "Ab" becomes "^ab" and
// stays apart from "ab"; two blanks become " ^_", so single_spaced finds no run to shorten; a
// newline becomes "^0a"; a caret in the text is doubled.
std::string protect_text(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (char ch : s) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 'A' && c <= 'Z') {
      out += '^';
      out += static_cast<char>(c - 'A' + 'a');
    } else if (c == '^') {
      out += "^^";
    } else if (c == ' ') {
      out += (!out.empty() && out.back() == ' ') ? "^_" : " ";
    } else if (c < 0x20 || c >= 0x7f) {
      out += '^';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

// Rewrites Utf8 literals only; literals of other types and the rest of the tree keep their form,
// and a failed rewrite returns the input. protect_text runs before the parentheses are marked, as
// it would double the carets added for them. The value 'Count(1)' ends up as ^count^(1^).
ExprPtr protect_literals(const ExprPtr& e) {
  auto encoded = transform_up(e, [](const ExprPtr& node) -> planner::Result<ExprPtr> {
    const auto* l = node->as<Literal>();
    const std::string* v = l ? l->value.as_string() : nullptr;
    if (!v || l->value.data_type().kind() != TypeKind::Utf8) return node;
    // Parentheses marked too: the text of a value never reads as a call the folded forms respell
    // ('count(1)' is not COUNT(1)).
    std::string t = protect_text(*v);
    std::string marked;
    for (char ch : t) {
      if (ch == '(' || ch == ')') marked += '^';
      marked += ch;
    }
    return lit_utf8(std::move(marked));
  });
  return encoded ? *encoded : e;
}

// `shown` is the text of `e` with its literals protected already. Without a subquery it can be
// lowered and squeezed at no loss to those literals. With one, the whole text is marked instead,
// because lowering would merge literals in the plan that differ only in case.
std::string fold_text(const ExprPtr& e, const std::string& shown) {
  // A subquery shows its plan, literals and all, where the literal rewrite cannot reach.
  if (!subquery_plans(*e).empty()) return protect_text(shown);
  return single_spaced(base::to_lower_full(shown));
}

std::string fold_display(const ExprPtr& e) { return fold_text(e, text(protect_literals(e))); }

namespace {
// `e` with the condition of every searched CASE branch in its filter form: a branch is taken
// only where its condition is TRUE.
ExprPtr with_condition_forms(const ExprPtr& e) {
  // visit gives false when the callback stopped it, so the negation means that a searched CASE was
  // found. Without one the tree is returned untouched.
  const bool has_case = !visit(*e, [](const Expr& x) {
    if (const auto* c = x.as<Case>(); c && !c->operand) return Recursion::Stop;
    return Recursion::Continue;
  });
  if (!has_case) return e;
  // Each node's form is kept for the check: a CASE nested in a condition is read again by every
  // level above it, and a rewrite of the whole tree at every level would write the tree again
  // for each.
  FormMemo* memo = form_memo();
  const std::function<ExprPtr(const ExprPtr&)> form = [&](const ExprPtr& node) -> ExprPtr {
    return vernatic::maybe_grow([&]() -> ExprPtr {
      if (memo)
        if (auto it = memo->condition_forms.find(node.get()); it != memo->condition_forms.end()) return it->second.second;
      // Children first: when a condition reaches filter_form, a CASE nested inside it already has
      // its conditions in their filter form.
      ExprPtr out = with_children_rewritten(node, form);
      if (const auto* c = out->as<Case>(); c && !c->operand) {
        std::vector<WhenThen> branches = c->when_then;
        // Unknown and FALSE both skip a branch, so dropping the difference is harmless in a
        // condition. The branch results and the ELSE keep their values and get no filter form.
        for (auto& wt : branches) wt.when = filter_form(wt.when);
        out = case_(nullptr, std::move(branches), c->else_expr);
      }
      // The key is the node's address, so the entry keeps the node as well: the address cannot
      // pass to another node while the entry stands.
      if (memo) memo->condition_forms.emplace(node.get(), std::pair{node, out});
      return out;
    });
  };
  return form(e);
}
}  // namespace

// The order of steps matters: CASE conditions are normalized first, then the whole is
// canonicalized, then shown with protected literals, and the COUNT spellings come last because
// their patterns are in lower case. The memo is keyed by the text of `e` before any of this;
// without a memo the text is worked out afresh.
std::string folded_text(const ExprPtr& e) {
  FormMemo* memo = form_memo();
  std::string key;
  if (memo) {
    key = text(e);
    if (auto it = memo->folded.find(key); it != memo->folded.end()) return it->second;
  }
  std::string out = unify_count_forms(fold_display(canonicalize_expr(with_condition_forms(e))));
  if (memo) memo->folded.emplace(std::move(key), out);
  return out;
}

// Moves NOT down through AND and OR to the predicates. NOT (a < 5 OR b IS NULL) becomes a >= 5 AND
// b IS NOT NULL. Nodes other than AND, OR and NOT are returned as they are, so a NOT inside a
// function argument is not touched.
ExprPtr negation_normal_form(const ExprPtr& e) {
  if (const auto* b = e->as<BinaryExpr>(); b && (b->op == Operator::And || b->op == Operator::Or)) {
    // Long chains run down the left spine in a loop.
    std::vector<ExprPtr> rights;
    // For a AND b OR c the loop collects c with OR, then b with AND, and stops at a. Reading both
    // lists backwards rebuilds a AND b, then OR c, each operator back in its place.
    std::vector<Operator> ops;
    ExprPtr cur = e;
    while (const auto* x = cur->as<BinaryExpr>()) {
      if (x->op != Operator::And && x->op != Operator::Or) break;
      rights.push_back(x->right);
      ops.push_back(x->op);
      cur = x->left;
    }
    ExprPtr out = negation_normal_form(cur);
    for (std::size_t i = rights.size(); i-- > 0;) out = binary(out, ops[i], negation_normal_form(rights[i]));
    return out;
  }
  if (const auto* n = e->as<Not>()) return negate_predicate(n->expr);
  return e;
}

// Gives an expression for NOT x that is also unknown where x is unknown. Comparisons swap to their
// complement, AND and OR swap by De Morgan with both sides negated, and a form without a
// complement stays under a NOT.
ExprPtr negate_predicate(const ExprPtr& x) {
  if (const auto* b = x->as<BinaryExpr>()) {
    switch (b->op) {
      case Operator::Eq: return binary(b->left, Operator::NotEq, b->right);
      case Operator::NotEq: return binary(b->left, Operator::Eq, b->right);
      case Operator::Lt: return binary(b->left, Operator::GtEq, b->right);
      case Operator::LtEq: return binary(b->left, Operator::Gt, b->right);
      case Operator::Gt: return binary(b->left, Operator::LtEq, b->right);
      case Operator::GtEq: return binary(b->left, Operator::Lt, b->right);
      case Operator::IsDistinctFrom: return binary(b->left, Operator::IsNotDistinctFrom, b->right);
      case Operator::IsNotDistinctFrom: return binary(b->left, Operator::IsDistinctFrom, b->right);
      case Operator::And: return or_(negate_predicate(b->left), negate_predicate(b->right));
      case Operator::Or: return and_(negate_predicate(b->left), negate_predicate(b->right));
      default: return not_(negation_normal_form(x));
    }
  }
  if (x->is<Like>() || x->is<SimilarTo>()) return negate_like(*x);
  if (const auto* n = x->as<Not>()) return negation_normal_form(n->expr);
  // For a row value the two tests are no complements: ROW(1, NULL) is neither NULL nor NOT NULL.
  // Where row_built holds, the NOT is therefore kept by the last line.
  if (const auto* u = x->as<IsNull>(); u && !row_built(*u->expr)) return is_not_null(u->expr);
  if (const auto* u = x->as<IsNotNull>(); u && !row_built(*u->expr)) return is_null(u->expr);
  // The IS TRUE family never yields unknown, so swapping each test for its opposite is exact and
  // the operand needs no change.
  if (const auto* u = x->as<IsTrue>()) return unary<ExprKind::IsNotTrue>(u->expr);
  if (const auto* u = x->as<IsFalse>()) return unary<ExprKind::IsNotFalse>(u->expr);
  if (const auto* u = x->as<IsNotTrue>()) return unary<ExprKind::IsTrue>(u->expr);
  if (const auto* u = x->as<IsNotFalse>()) return unary<ExprKind::IsFalse>(u->expr);
  if (x->is<Between>()) return negate_between(*x);
  if (x->is<InList>()) return negate_in_list(*x);
  return not_(negation_normal_form(x));
}

std::vector<ExprPtr> flatten_disjuncts(const ExprPtr& e) {
  std::vector<ExprPtr> out;
  flatten_operator_chain(e, Operator::Or, out);
  return out;
}

void disjunct_display_texts(const ExprPtr& e, std::vector<std::string>& texts) {
  for (const auto& d : flatten_disjuncts(e)) texts.push_back(text(d));
}

namespace {

// Covers the six ordering and equality comparisons; for other operators there is no complement and
// negation_text gives nothing.
std::optional<Operator> complement_of(Operator op) {
  switch (op) {
    case Operator::Eq: return Operator::NotEq;
    case Operator::NotEq: return Operator::Eq;
    case Operator::Lt: return Operator::GtEq;
    case Operator::LtEq: return Operator::Gt;
    case Operator::Gt: return Operator::LtEq;
    case Operator::GtEq: return Operator::Lt;
    default: return std::nullopt;
  }
}

// The text of NOT x where it has one of its own: the operand of a NOT, the complement of a
// comparison (NOT b > 5 is b <= 5, and both are unknown where b is NULL).
std::optional<std::string> negation_text(const ExprPtr& x) {
  // IS NULL and IS NOT NULL get no text here, which is why filter_conjuncts looks for that pair in
  // a step of its own.
  if (const auto* n = x->as<Not>()) return text(n->expr);
  if (const auto* b = x->as<BinaryExpr>())
    if (auto op = complement_of(b->op)) return text(canonicalize_expr(binary(b->left, *op, b->right)));
  return std::nullopt;
}

// Clauses of at most this many, in all, for one conjunct; a larger form keeps the conjunct whole.
constexpr std::size_t kMaxClauses = 64;
using Clause = std::vector<ExprPtr>;

// The conjunct normal form of `e`: x OR (y AND z) is (x OR y) AND (x OR z) in three-valued logic
// as well, since AND and OR are the least and the greatest of their operands, and the form keeps
// the value of `e`. Anything but AND and OR is one literal. None when it grows past the bound.
std::optional<std::vector<Clause>> clauses_of(const ExprPtr& e) {
  // For x OR (y AND z) the OR part starts from one empty clause, grows it to {x}, and then crosses
  // it with {y} and {z} to give {x, y} and {x, z}.
  const auto* b = e->as<BinaryExpr>();
  if (!b || (b->op != Operator::And && b->op != Operator::Or)) return std::vector<Clause>{{e}};
  std::vector<ExprPtr> operands;
  flatten_operator_chain(e, b->op, operands);
  std::vector<Clause> out;
  if (b->op == Operator::And) {
    for (const auto& o : operands) {
      auto c = vernatic::maybe_grow([&] { return clauses_of(o); });
      // Clauses of an AND add up, so the bound is on the sum, tested before the copy.
      if (!c || out.size() + c->size() > kMaxClauses) return std::nullopt;
      out.insert(out.end(), c->begin(), c->end());
    }
    return out;
  }
  // One empty clause, not an empty list: the cross product with an empty list would stay empty and
  // lose the whole OR.
  out.push_back({});
  for (const auto& o : operands) {
    auto c = vernatic::maybe_grow([&] { return clauses_of(o); });
    // Tested on the product before it is built. An OR of six two-way ANDs gives 2^6 = 64 clauses
    // and passes; a seventh would give 128, and the conjunct stays whole.
    if (!c || out.size() * c->size() > kMaxClauses) return std::nullopt;
    if (c->size() == 1) {  // a long OR of literals grows its one clause in place
      for (auto& x : out) x.insert(x.end(), (*c)[0].begin(), (*c)[0].end());
      continue;
    }
    std::vector<Clause> next;
    for (const auto& x : out)
      for (const auto& y : *c) {
        Clause z = x;
        z.insert(z.end(), y.begin(), y.end());
        next.push_back(std::move(z));
      }
    out = std::move(next);
  }
  return out;
}

// `p`, prepared, as the conjuncts of its clauses; `p` itself when the form is too large.
void append_clauses(const ExprPtr& p, std::vector<ExprPtr>& list) {
  // A single clause means there was nothing to distribute, so `p` goes in unchanged.
  auto clauses = clauses_of(p);
  if (!clauses || clauses->size() == 1) {
    list.push_back(p);
    return;
  }
  for (auto& c : *clauses) {
    ExprPtr d = c[0];
    for (std::size_t i = 1; i < c.size(); ++i) d = or_(d, c[i]);
    // A clause of one literal goes in as it is, while a newly made OR is prepared like any other
    // conjunct. A null from that preparation means there is nothing to add.
    if (ExprPtr q = c.size() == 1 ? d : prepare_filter_predicate(d)) list.push_back(q);
  }
}

}  // namespace

// Returns the conjuncts sorted by folded text, without duplicates. An empty list stands for a
// condition that holds for every row, and a contradiction found on the way leaves the single
// conjunct FALSE. Later steps rely on earlier ones having pruned the list, so their order is part
// of the result.
std::vector<ExprPtr> filter_conjuncts(const ExprPtr& e) {
  TextCacheScope cache;
  // 1, 2
  std::vector<ExprPtr> list;
  // Negations go inward before the split, because NOT (a OR b) shows its two conjuncts only as NOT
  // a AND NOT b.
  for (const auto& term : flatten_conjunction(negation_normal_form(e)))
    for (const auto& atom : expand_filter_atom(term))
      if (ExprPtr p = prepare_filter_predicate(atom)) append_clauses(p, list);
  // Replaces the whole list, which invalidates iterators into it: a loop over `list` that calls
  // this has to leave at once.
  auto make_false = [&] { list = {lit_bool(false)}; };
  // 3
  if (std::any_of(list.begin(), list.end(), [](const ExprPtr& c) { return is_bool_literal(*c, false); })) make_false();
  // 4. x AND NOT x is never TRUE.
  {
    std::set<std::string> all;
    // With a > 5 and a <= 5 in the list, the negation text of the first is the text of the second,
    // and no row can satisfy both.
    for (const auto& c : list) all.insert(text(c));
    for (const auto& c : list)
      if (auto n = negation_text(c); n && all.count(*n)) {
        make_false();
        break;
      }
  }
  // 5
  {
    // x = 1 AND x = 2 can never be TRUE. The literal may stand on either side, and the first one
    // seen for an operand is what later ones are compared with.
    std::map<std::string, ScalarValue> seen;
    for (const auto& c : list) {
      const BinaryExpr* b = binary_of(c, Operator::Eq);
      if (!b) continue;
      const ScalarValue* lv = literal_value(b->left);
      const ScalarValue* rv = literal_value(b->right);
      const ScalarValue* v = nullptr;
      ExprPtr other;
      if (lv && !rv && !lv->is_null()) v = lv, other = b->right;
      else if (rv && !lv && !rv->is_null()) v = rv, other = b->left;
      if (!v) continue;
      auto [it, fresh] = seen.emplace(text(other), *v);
      // Literals of different variants are not judged here, since unequal values of two types
      // could still be equal after a cast.
      if (!fresh && it->second.same_variant(*v) && !(it->second == *v)) {
        make_false();
        break;
      }
    }
  }
  // 6
  {
    // Two passes, because the IS NOT NULL may come before the IS NULL it contradicts.
    std::set<std::string> nulls;
    for (const auto& c : list)
      if (const auto* u = c->as<IsNull>()) nulls.insert(text(u->expr));
    for (const auto& c : list)
      if (const auto* u = c->as<IsNotNull>(); u && nulls.count(text(u->expr))) {
        make_false();
        break;
      }
  }
  // 7
  {
    // a <= 5 AND a >= 5 becomes a = 5. Both operands must match by text on the same sides, and a
    // conjunct that has been paired is marked so that it is not used a second time.
    std::vector<bool> marked(list.size(), false);
    std::vector<ExprPtr> made;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (marked[i]) continue;
      const auto* bi = list[i]->as<BinaryExpr>();
      if (!bi || (bi->op != Operator::LtEq && bi->op != Operator::GtEq)) continue;
      for (std::size_t j = i + 1; j < list.size(); ++j) {
        if (marked[j]) continue;
        const auto* bj = list[j]->as<BinaryExpr>();
        if (!bj || (bj->op != Operator::LtEq && bj->op != Operator::GtEq) || bj->op == bi->op) continue;
        if (text(bi->left) != text(bj->left) || text(bi->right) != text(bj->right)) continue;
        marked[i] = marked[j] = true;
        made.push_back(eq(bi->left, bi->right));
        break;
      }
    }
    if (!made.empty()) {
      std::vector<ExprPtr> next;
      for (std::size_t i = 0; i < list.size(); ++i)
        if (!marked[i]) next.push_back(list[i]);
      for (auto& m : made) next.push_back(canonicalize_expr(m));
      list = std::move(next);
    }
  }
  // 8
  {
    // Keeps the tightest of several bounds in the same direction on one operand: a > 3 AND a >= 5
    // leaves a >= 5. Lower and upper bounds are grouped apart by the flag in the key.
    struct Bound {
      std::size_t pos;
      Operator op;
      ScalarValue value;
    };
    std::map<std::pair<std::string, bool>, std::vector<Bound>> groups;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const auto* b = list[i]->as<BinaryExpr>();
      if (!b || (b->op != Operator::Lt && b->op != Operator::LtEq && b->op != Operator::Gt && b->op != Operator::GtEq))
        continue;
      const ScalarValue* lv = literal_value(b->left);
      const ScalarValue* rv = literal_value(b->right);
      // Exactly one side has to be a literal: with two there is no operand to bound, with none
      // there is no value to compare.
      if ((lv != nullptr) == (rv != nullptr)) continue;
      Operator op = b->op;
      ExprPtr other = rv ? b->left : b->right;
      // A literal on the left is read from the other side: 5 < a is the lower bound a > 5.
      if (lv) {
        op = op == Operator::Lt ? Operator::Gt : op == Operator::Gt ? Operator::Lt
           : op == Operator::LtEq ? Operator::GtEq : Operator::LtEq;
      }
      const bool lower = op == Operator::Gt || op == Operator::GtEq;
      groups[{text(other), lower}].push_back({i, op, rv ? *rv : *lv});
    }
    std::vector<bool> marked(list.size(), false);
    bool any = false;
    for (auto& [key, entries] : groups) {
      if (entries.size() < 2) continue;
      std::size_t best = 0;
      bool comparable = true;
      for (std::size_t k = 1; k < entries.size() && comparable; ++k) {
        auto ord = entries[k].value.partial_cmp(entries[best].value);
        // One pair of values without an order leaves the whole group as it was, since no bound can
        // then be called the tightest.
        if (!ord) {
          comparable = false;
          break;
        }
        const bool strict = entries[k].op == Operator::Lt || entries[k].op == Operator::Gt;
        const bool best_strict = entries[best].op == Operator::Lt || entries[best].op == Operator::Gt;
        // The larger value wins among lower bounds and the smaller among upper ones. At equal
        // values the strict operator wins: a >= 5 AND a > 5 keeps a > 5.
        if ((*ord == Ordering::Greater && key.second) || (*ord == Ordering::Less && !key.second) ||
            (*ord == Ordering::Equal && strict && !best_strict))
          best = k;
      }
      if (!comparable) continue;
      for (std::size_t k = 0; k < entries.size(); ++k)
        if (k != best) marked[entries[k].pos] = any = true;
    }
    if (any) {
      std::vector<ExprPtr> next;
      for (std::size_t i = 0; i < list.size(); ++i)
        if (!marked[i]) next.push_back(list[i]);
      list = std::move(next);
    }
  }
  // 9
  intersect_in_lists(list);
  // 10. A conjunct holds when one of its disjuncts is TRUE: a NULL or FALSE disjunct never is.
  {
    // a = 1 OR NULL is TRUE for the same rows as a = 1, so the NULL goes. This holds for a filter
    // only, as the value of the two can differ.
    const auto never_true = [](const ExprPtr& d) {
      const ScalarValue* v = literal_value(d);
      return v && (v->is_null() || is_bool_literal(*d, false));
    };
    bool replaced = false;
    for (auto& c : list) {
      if (never_true(c)) {
        make_false();
        break;
      }
      if (!binary_of(c, Operator::Or)) continue;
      std::vector<ExprPtr> ds = flatten_disjuncts(c);
      if (std::none_of(ds.begin(), ds.end(), never_true)) continue;
      std::erase_if(ds, never_true);
      // If every disjunct was dropped the conjunct is FALSE, and the check after the loop then
      // makes the whole list FALSE.
      ExprPtr out = ds.empty() ? lit_bool(false) : ds[0];
      for (std::size_t i = 1; i < ds.size(); ++i) out = or_(out, ds[i]);
      c = canonicalize_expr(out);
      replaced = true;
    }
    if (replaced && std::any_of(list.begin(), list.end(), [](const ExprPtr& c) { return is_bool_literal(*c, false); }))
      make_false();
  }
  // 11. Absorption: a conjunct whose disjuncts hold all of another conjunct's is implied by it.
  {
    // Each conjunct as a sorted set of disjunct texts, the order std::includes needs. a = 1 AND (a
    // = 1 OR b = 2) leaves a = 1, and a OR b makes a OR b OR c redundant.
    std::vector<std::vector<std::string>> alts(list.size());
    std::set<std::string> all;
    for (std::size_t i = 0; i < list.size(); ++i) {
      disjunct_display_texts(list[i], alts[i]);
      std::sort(alts[i].begin(), alts[i].end());
      alts[i].erase(std::unique(alts[i].begin(), alts[i].end()), alts[i].end());
      all.insert(text(list[i]));
    }
    // Conjuncts of several disjuncts against each other only while they are few: the pairs are
    // the square of their number.
    std::vector<std::size_t> multi;
    for (std::size_t i = 0; i < list.size(); ++i)
      if (alts[i].size() > 1) multi.push_back(i);
    const bool pairwise = multi.size() <= 64;
    std::vector<ExprPtr> next;
    for (std::size_t i = 0; i < list.size(); ++i) {
      bool implied = false;
      if (alts[i].size() > 1) {
        implied = std::any_of(alts[i].begin(), alts[i].end(), [&](const std::string& t) { return all.count(t) > 0; });
        for (std::size_t j : multi) {
          if (implied || !pairwise) break;
          // Strictly fewer disjuncts are required: two conjuncts with equal sets would otherwise
          // remove each other and the condition would be lost. Such twins are left for the final
          // step.
          implied = j != i && alts[j].size() < alts[i].size() &&
                    std::includes(alts[i].begin(), alts[i].end(), alts[j].begin(), alts[j].end());
        }
      }
      if (!implied) next.push_back(list[i]);
    }
    list = std::move(next);
  }
  // 12. Resolution: where x is a conjunct, a disjunct NOT x of another is FALSE.
  {
    // With a > 5 as a conjunct, a <= 5 OR b = 1 shrinks to b = 1, since a row that passes has a >
    // 5 TRUE. Conjuncts that are themselves an OR are no units, as neither of their sides is
    // certain.
    std::set<std::string> units, negated_units;
    for (const auto& c : list) {
      if (binary_of(c, Operator::Or)) continue;
      units.insert(text(c));
      if (auto n = negation_text(c)) negated_units.insert(*n);
    }
    bool replaced = false;
    for (auto& c : list) {
      if (!binary_of(c, Operator::Or)) continue;
      std::vector<ExprPtr> ds = flatten_disjuncts(c);
      std::vector<std::pair<std::string, ExprPtr>> kept;
      bool dropped = false;
      for (const auto& d : ds) {
        const auto n = negation_text(d);
        // Looked up both ways: a disjunct NOT x is found through its own negation among the units,
        // and a disjunct x through the negation of a unit NOT x.
        if ((n && units.count(*n)) || negated_units.count(text(d))) {
          dropped = true;
          continue;
        }
        kept.emplace_back(text(d), d);
      }
      if (!dropped) continue;
      // Each disjunct is ruled out by some other conjunct, so the condition can never be TRUE.
      if (kept.empty()) {
        make_false();
        replaced = false;
        break;
      }
      // What remains is sorted and deduplicated by text, so the reduced OR does not depend on the
      // order in which it was written.
      std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      kept.erase(std::unique(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                 kept.end());
      ExprPtr out = kept[0].second;
      for (std::size_t i = 1; i < kept.size(); ++i) out = or_(out, kept[i].second);
      c = out;
      replaced = true;
    }
    if (replaced)
      for (auto& c : list) c = canonicalize_expr(c);
  }
  // 13. The planner casts operands to a common type; a cast of NULL is NULL, so a column
  // under casts is constrained as much as the bare column.
  {
    // a = 5 is TRUE only where a is not NULL, so an a IS NOT NULL beside it adds nothing and is
    // removed.
    const auto uncast = [](ExprPtr x) {
      while (const auto* c = x->as<Cast>()) x = c->expr;
      return x;
    };
    std::set<std::string> constrained;
    for (const auto& c : list) {
      // A bare boolean column, or its NOT, also passes only where the column has a value.
      if (c->is<Column>()) constrained.insert(text(c));
      if (const auto* b = c->as<BinaryExpr>(); b && is_comparison(b->op)) {
        if (ExprPtr l = uncast(b->left); l->is<Column>()) constrained.insert(text(l));
        if (ExprPtr r = uncast(b->right); r->is<Column>()) constrained.insert(text(r));
      }
      if (const auto* n = c->as<Not>(); n && n->expr->is<Column>()) constrained.insert(text(n->expr));
      if (const auto* in = c->as<InList>(); in && in->expr->is<Column>()) constrained.insert(text(in->expr));
    }
    if (!constrained.empty())
      std::erase_if(list, [&](const ExprPtr& c) {
        const auto* u = c->as<IsNotNull>();
        return u && u->expr->is<Column>() && constrained.count(text(u->expr)) > 0;
      });
  }
  // 14
  std::vector<std::pair<std::string, ExprPtr>> keyed;
  // Sorting by folded text makes b = 2 AND a = 1 and a = 1 AND b = 2 give the same list, and equal
  // texts next to each other collapse into one.
  for (const auto& c : list) keyed.emplace_back(folded_text(c), c);
  std::sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  keyed.erase(std::unique(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) { return x.first == y.first; }),
              keyed.end());
  std::vector<ExprPtr> out;
  for (auto& [t, c] : keyed) out.push_back(std::move(c));
  return out;
}

// filter_conjuncts has already folded these conjuncts to sort them, so the scope opened here lets
// folded_text find its earlier results.
std::vector<std::string> normalize_conjuncts(const ExprPtr& e) {
  TextCacheScope cache;
  std::vector<std::string> out;
  for (const auto& c : filter_conjuncts(e)) out.push_back(folded_text(c));
  return out;
}

// The conjuncts joined again into one expression: b = 2 AND a = 1 AND a = 1 becomes a = 1 AND b =
// 2, and an empty list becomes TRUE. The scope has to open before the memo is fetched, because the
// memo is used here without a null test.
ExprPtr filter_form(const ExprPtr& e) {
  TextCacheScope cache;
  FormMemo* memo = form_memo();
  std::string key = text(e);
  if (auto it = memo->filters.find(key); it != memo->filters.end()) return it->second;
  const std::vector<ExprPtr> list = filter_conjuncts(e);
  ExprPtr out = list.empty() ? lit_bool(true) : list[0];
  for (std::size_t i = 1; i < list.size(); ++i) out = and_(out, list[i]);
  form_memo()->filters.emplace(std::move(key), out);
  return out;
}

// No text means that the condition filters nothing, which a caller must keep apart from a
// condition that is FALSE. One conjunct is given bare; two come out as (a = 1) AND (b = 2).
std::optional<std::string> predicate_text(const ExprPtr& e) {
  std::vector<std::string> parts = normalize_conjuncts(e);
  if (parts.empty()) return std::nullopt;
  if (parts.size() == 1) return parts[0];
  // Each conjunct bracketed: "a or b AND c" would read as the one conjunct a OR (b AND c).
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? " AND (" : "(") + parts[i] + ")";
  return out;
}

// Both names go through the same full lowering that fold_text uses, so Total and TOTAL do not
// differ here.
bool names_differ_ignoring_case(std::string_view a, std::string_view b) {
  return base::to_lower_full(a) != base::to_lower_full(b);
}

}  // namespace quorlane::equivalence
