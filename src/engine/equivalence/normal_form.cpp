#include "engine/equivalence/normal_form.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "base/unicode.hpp"
#include "engine/planner/plan/plan.hpp"

namespace quorlane::equivalence {

using namespace planner;

namespace {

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

bool is_comparison(Operator op) {
  return op == Operator::Eq || op == Operator::NotEq || op == Operator::Lt || op == Operator::LtEq ||
         op == Operator::Gt || op == Operator::GtEq;
}

const ScalarValue* literal_value(const ExprPtr& e) {
  const auto* l = e->as<Literal>();
  return l ? &l->value : nullptr;
}

}  // namespace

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
  return text;
}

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

ExprPtr protect_literals(const ExprPtr& e) {
  auto encoded = transform_up(e, [](const ExprPtr& node) -> planner::Result<ExprPtr> {
    const auto* l = node->as<Literal>();
    const std::string* v = l ? l->value.as_string() : nullptr;
    if (!v || l->value.data_type().kind() != TypeKind::Utf8) return node;
    return lit_utf8(protect_text(*v));
  });
  return encoded ? *encoded : e;
}

std::string fold_text(const ExprPtr& e, const std::string& shown) {
  // A subquery shows its plan, literals and all, where the literal rewrite cannot reach.
  if (!subquery_plans(*e).empty()) return protect_text(shown);
  return single_spaced(base::to_lower_full(shown));
}

std::string fold_display(const ExprPtr& e) { return fold_text(e, text(protect_literals(e))); }

std::string folded_text(const ExprPtr& e) { return unify_count_forms(fold_display(canonicalize_expr(e))); }

ExprPtr negation_normal_form(const ExprPtr& e) {
  if (const auto* b = e->as<BinaryExpr>(); b && (b->op == Operator::And || b->op == Operator::Or)) {
    // Long chains run down the left spine in a loop.
    std::vector<ExprPtr> rights;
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
  if (const auto* u = x->as<IsNull>()) return is_not_null(u->expr);
  if (const auto* u = x->as<IsNotNull>()) return is_null(u->expr);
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

std::vector<std::string> normalize_conjuncts(const ExprPtr& e) {
  TextCacheScope cache;
  // 1, 2
  std::vector<ExprPtr> list;
  for (const auto& term : flatten_conjunction(negation_normal_form(e)))
    for (const auto& atom : expand_filter_atom(term))
      if (ExprPtr p = prepare_filter_predicate(atom)) list.push_back(p);
  auto make_false = [&] { list = {lit_bool(false)}; };
  // 3
  if (std::any_of(list.begin(), list.end(), [](const ExprPtr& c) { return is_bool_literal(*c, false); })) make_false();
  // 4
  {
    std::set<std::string> plain;
    for (const auto& c : list)
      if (!c->is<Not>()) plain.insert(text(c));
    for (const auto& c : list)
      if (const auto* n = c->as<Not>(); n && plain.count(text(n->expr))) {
        make_false();
        break;
      }
  }
  // 5
  {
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
      if (!fresh && it->second.same_variant(*v) && !(it->second == *v)) {
        make_false();
        break;
      }
    }
  }
  // 6
  {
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
      if ((lv != nullptr) == (rv != nullptr)) continue;
      Operator op = b->op;
      ExprPtr other = rv ? b->left : b->right;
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
        if (!ord) {
          comparable = false;
          break;
        }
        const bool strict = entries[k].op == Operator::Lt || entries[k].op == Operator::Gt;
        const bool best_strict = entries[best].op == Operator::Lt || entries[best].op == Operator::Gt;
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
  // 10
  {
    std::set<std::string> all;
    for (const auto& c : list) all.insert(text(c));
    std::vector<ExprPtr> next;
    for (const auto& c : list) {
      if (binary_of(c, Operator::Or)) {
        std::vector<std::string> alts;
        disjunct_display_texts(c, alts);
        if (std::any_of(alts.begin(), alts.end(), [&](const std::string& t) { return all.count(t) > 0; })) continue;
      }
      next.push_back(c);
    }
    list = std::move(next);
  }
  // 11
  {
    std::set<std::string> plain;
    for (const auto& c : list)
      if (!binary_of(c, Operator::Or)) plain.insert(text(c));
    bool replaced = false;
    for (auto& c : list) {
      if (!binary_of(c, Operator::Or)) continue;
      std::vector<ExprPtr> ds = flatten_disjuncts(c);
      std::vector<std::pair<std::string, ExprPtr>> kept;
      bool dropped = false;
      for (const auto& d : ds) {
        if (const auto* n = d->as<Not>(); n && plain.count(text(n->expr))) {
          dropped = true;
          continue;
        }
        kept.emplace_back(text(d), d);
      }
      if (!dropped || kept.empty()) continue;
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
  // 12. The planner casts operands to a common type; a cast of NULL is NULL, so a column
  // under casts is constrained as much as the bare column.
  {
    const auto uncast = [](ExprPtr x) {
      while (const auto* c = x->as<Cast>()) x = c->expr;
      return x;
    };
    std::set<std::string> constrained;
    for (const auto& c : list) {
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
  // 13
  std::set<std::string> out;
  for (const auto& c : list) out.insert(folded_text(c));
  return {out.begin(), out.end()};
}

std::optional<std::string> predicate_text(const ExprPtr& e) {
  std::vector<std::string> parts = normalize_conjuncts(e);
  if (parts.empty()) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? " AND " : "") + parts[i];
  return out;
}

std::string normalize_predicate_text(std::string_view text) {
  std::string s = base::to_lower_full(text);
  replace_all(s, "  ", " ");
  return std::string(base::trim_white_space(s));
}

bool names_differ_ignoring_case(std::string_view a, std::string_view b) {
  return base::to_lower_full(a) != base::to_lower_full(b);
}

}  // namespace quorlane::equivalence
