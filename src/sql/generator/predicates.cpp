// Predicates: IN, BETWEEN, LIKE and ILIKE, SIMILAR TO, the IS family, null-safe comparison,
// quantified comparison, EXISTS, OVERLAPS and MEMBER OF. Only the place of NOT and a few
// spellings depend on the target; no predicate is rewritten into another form here.
#include "sql/ast/kind_info.hpp"
#include "sql/generator/internal.hpp"

namespace vernatic {

using generator::is_query;
using generator::is_set_or_select;

// Callers run this inside a parens lambda, so it writes no brackets of its own. With pretty on,
// the query starts on a fresh line one level deeper, and the last newline and indent leave the
// closing bracket on its own line.
GenStatus Generator::generate_query_block(const Expression& query) {
  if (!config_->pretty) return generate_subexpression(query);
  output += '\n';
  {
    // The inner braces end this scope before the last write_indent, so the closing bracket lines
    // up with the outer level and not with the query.
    IndentScope deeper(*this);
    write_indent();
    QL_GEN_TRY(generate_subexpression(query));
  }
  output += '\n';
  write_indent();
  return {};
}

// The operand before a predicate's keyword. A NOT written first (a NOT LIKE b is written
// NOT a LIKE b) would take the predicate in, so it is bracketed.
GenStatus Generator::generate_predicate_operand(const Expression& operand) {
  if (operand.is(Kind::Not)) return parens([&] { return generate_subexpression(operand); });
  // Binding::Predicate brackets another predicate or anything looser: (a = b) IS NULL keeps its
  // brackets, while a + b IS NULL stays bare.
  return write_bound_operand(Binding::Predicate, operand, false);
}

// The shapes are tried in turn and the first that fits returns: UNNEST, then a query, then a lone
// element that may stand bare, then the bracketed list.
GenStatus Generator::visit_In(const In& x) {
  // The config's postfix_not overrides the target's habit here. One flag steers both places where
  // NOT can go, so it is written once: NOT a IN (1) or a NOT IN (1).
  const bool prefix_not = x.not_ && facts_->predicate_not_prefix && !config_->postfix_not;
  if (prefix_not) {
    kw("NOT");
    sp();
  }
  QL_GEN_TRY(generate_predicate_operand(x.this_));
  // GLOBAL says where the subquery runs, not which rows match: a target without the word (which
  // refuses it) reads the plain IN.
  if (x.global && facts_->join_strictness_words) sp_kw("GLOBAL");
  if (x.not_ && !prefix_not) sp_kw("NOT");
  sp_kw("IN");
  if (x.unnest) {
    sp_kw("UNNEST");
    return parens([&] { return generate_subexpression(*x.unnest); });
  }
  if (x.query) {
    sp();
    // An operand that is no query and has no list beside it, such as a table name, goes without
    // brackets: a IN t.
    if (x.expressions.empty() && !is_query(*x.query)) return generate_subexpression(*x.query);
    return parens([&] {
      return is_query(*x.query) ? generate_query_block(*x.query) : generate_subexpression(*x.query);
    });
  }
  if (x.expressions.size() == 1) {
    const Expression& only = x.expressions.front();
    // A bare operand after IN is read as one primary: -1 or NOT a is kept in its brackets.
    if (facts_->in_single_element_bare && kind_range(only.kind()).group != KindGroup::UnaryOperators) {
      sp();
      // The elements are lifted out of a lone array and take the list's brackets, so [1, 2] gives
      // IN (1, 2) and not a list holding one array.
      if (const Array* a = only.get_if<Kind::Array>()) return parens([&] { return expressions(a->expressions); });
      return generate_subexpression(only);
    }
    const bool name = only.is(Kind::Identifier) || only.is(Kind::Column) || only.is(Kind::Dot);
    // is_field leaves the single element bare whatever its kind; without it, the target's fact
    // frees just a name. A lone 5 that reaches this test without is_field goes on to IN (5).
    if (x.is_field || (name && facts_->in_single_name_bare)) {
      sp();
      return generate_subexpression(only);
    }
  }
  sp();
  return parens([&] { return expressions(x.expressions); });
}

GenStatus Generator::visit_Between(const Between& x) {
  const bool prefix_not = x.not_ && facts_->predicate_not_prefix;
  if (prefix_not) {
    kw("NOT");
    sp();
  }
  QL_GEN_TRY(generate_predicate_operand(x.this_));
  if (x.not_ && !prefix_not) sp_kw("NOT");
  sp_kw("BETWEEN");
  // symmetric has three states: unset writes no word, true writes SYMMETRIC and false writes
  // ASYMMETRIC, so an explicit ASYMMETRIC survives although SQL assumes it by default.
  if (x.symmetric) output += *x.symmetric ? " SYMMETRIC" : " ASYMMETRIC";
  sp();
  // The AND that follows belongs to BETWEEN, so a bound with a bare AND in it would split at the
  // wrong word. Written as a predicate's operand it gives a BETWEEN (b AND c) AND d.
  QL_GEN_TRY(write_bound_operand(Binding::Predicate, x.low, true));
  sp_kw_sp("AND");
  return write_bound_operand(Binding::Predicate, x.high, true);
}

GenStatus Generator::generate_like(const LikeOp& op, std::string_view keyword) {
  QL_GEN_TRY(generate_predicate_operand(op.left));
  sp();
  if (keyword == "ILIKE" && facts_->ilike_backticks) {
    output += "`ILIKE`";
  } else {
    kw(keyword);
  }
  bool glued = false;
  if (op.quantifier) {
    sp_kw(*op.quantifier);
    // ANY or SOME before a Paren node reads like a call, ANY(x), with no blank between. ALL, or an
    // operand of another kind, keeps the blank.
    glued = (generator::name_is(*op.quantifier, "ANY") || generator::name_is(*op.quantifier, "SOME")) && op.right.is(Kind::Paren);
  }
  if (!glued) sp();
  QL_GEN_TRY(write_bound_operand(Binding::Predicate, op.right, true));
  QL_GEN_TRY(sp_kw_value("ESCAPE", op.escape));
  return {};
}

GenStatus Generator::visit_Like(const LikeOp& op) { return generate_like(op, "LIKE"); }
GenStatus Generator::visit_ILike(const LikeOp& op) { return generate_like(op, "ILIKE"); }

GenStatus Generator::visit_SimilarTo(const SimilarToExpr& x) {
  QL_GEN_TRY(generate_predicate_operand(x.this_));
  if (x.not_) sp_kw("NOT");
  sp_kw_sp("SIMILAR TO");
  QL_GEN_TRY(write_bound_operand(Binding::Predicate, x.pattern, true));
  QL_GEN_TRY(sp_kw_value("ESCAPE", x.escape));
  return {};
}

GenStatus Generator::visit_Is(const BinaryOp& x) {
  QL_GEN_TRY(generate_predicate_operand(x.left));
  sp_kw_sp("IS");
  return write_bound_operand(Binding::Predicate, x.right, true);
}

// Both spellings mean the same, because IS NULL yields true or false and never NULL. postfix_form
// asks for NOT a IS NULL even where the target would otherwise get a IS NOT NULL.
GenStatus Generator::visit_IsNull(const IsNull& x) {
  if (x.not_ && (facts_->predicate_not_prefix || x.postfix_form)) {
    kw("NOT");
    sp();
    QL_GEN_TRY(generate_predicate_operand(x.this_));
    sp_kw("IS");
    sp_kw("NULL");
    return {};
  }
  QL_GEN_TRY(generate_predicate_operand(x.this_));
  sp_kw("IS");
  if (x.not_) sp_kw("NOT");
  sp_kw("NULL");
  return {};
}

// NOT goes after IS and not in front of the operand: for a NULL a, a IS NOT TRUE is true, while
// NOT a would be NULL.
GenStatus Generator::visit_IsTrue(const IsTrueFalse& x) {
  QL_GEN_TRY(generate_predicate_operand(x.this_));
  sp_kw("IS");
  if (x.not_) sp_kw("NOT");
  sp_kw("TRUE");
  return {};
}

GenStatus Generator::visit_IsFalse(const IsTrueFalse& x) {
  QL_GEN_TRY(generate_predicate_operand(x.this_));
  sp_kw("IS");
  if (x.not_) sp_kw("NOT");
  sp_kw("FALSE");
  return {};
}

GenStatus Generator::visit_IsJson(const IsJson& x) {
  QL_GEN_TRY(generate_predicate_operand(x.this_));
  sp_kw("IS");
  if (x.negated) sp_kw("NOT");
  sp_kw("JSON");
  if (x.json_type) sp_kw(*x.json_type);
  // Unset writes nothing. Shorthand is kept apart from With so that a plain UNIQUE KEYS does not
  // gain a WITH.
  if (x.unique_keys) {
    switch (*x.unique_keys) {
      case JsonUniqueKeys::With: sp_kw("WITH UNIQUE KEYS"); break;
      case JsonUniqueKeys::Without: sp_kw("WITHOUT UNIQUE KEYS"); break;
      case JsonUniqueKeys::Shorthand: sp_kw("UNIQUE KEYS"); break;
    }
  }
  return {};
}

GenStatus Generator::visit_NullSafeEq(const BinaryOp& x) {
  QL_GEN_TRY(generate_predicate_operand(x.left));
  if (facts_->null_safe_eq_operator) {
    output += " <=>";
  } else {
    sp_kw("IS NOT DISTINCT FROM");
  }
  sp();
  return write_bound_operand(Binding::Predicate, x.right, true);
}

GenStatus Generator::visit_NullSafeNeq(const BinaryOp& x) {
  QL_GEN_TRY(generate_predicate_operand(x.left));
  sp_kw_sp("IS DISTINCT FROM");
  return write_bound_operand(Binding::Predicate, x.right, true);
}

GenStatus Generator::generate_quantified(const QuantifiedExpr& q, std::string_view keyword) {
  QL_GEN_TRY(generate_predicate_operand(q.this_));
  sp();
  if (q.op) {
    switch (*q.op) {
      case QuantifiedOp::Eq: output += "= "; break;
      case QuantifiedOp::Neq: output += "<> "; break;
      case QuantifiedOp::Lt: output += "< "; break;
      case QuantifiedOp::Lte: output += "<= "; break;
      case QuantifiedOp::Gt: output += "> "; break;
      case QuantifiedOp::Gte: output += ">= "; break;
    }
  }
  kw(keyword);
  // A Subquery node brings its own brackets; the parens below would double them.
  if (q.subquery.is(Kind::Subquery)) {
    sp();
    return generate_subexpression(q.subquery);
  }
  return parens([&] {
    return is_set_or_select(q.subquery) ? generate_query_block(q.subquery) : generate_subexpression(q.subquery);
  });
}

GenStatus Generator::visit_Any(const QuantifiedExpr& q) { return generate_quantified(q, "ANY"); }
GenStatus Generator::visit_All(const QuantifiedExpr& q) { return generate_quantified(q, "ALL"); }

GenStatus Generator::visit_Exists(const Exists& x) {
  if (x.not_) {
    kw("NOT");
    sp();
  }
  kw("EXISTS");
  return parens([&] {
    return is_set_or_select(x.this_) ? generate_query_block(x.this_) : generate_subexpression(x.this_);
  });
}

GenStatus Generator::visit_Overlaps(const OverlapsExpr& x) {
  // Two whole operands win when both are set. Otherwise the four endpoints are paired into (a, b)
  // OVERLAPS (c, d).
  if (x.this_ && x.expression) {
    QL_GEN_TRY(generate_subexpression(*x.this_));
    sp_kw_sp("OVERLAPS");
    return generate_subexpression(*x.expression);
  }
  if (x.left_start && x.left_end && x.right_start && x.right_end) {
    auto range = [&](const Expression& a, const Expression& b) {
      return parens([&]() -> GenStatus {
        QL_GEN_TRY(generate_subexpression(a));
        output += ", ";
        return generate_subexpression(b);
      });
    };
    QL_GEN_TRY(range(*x.left_start, *x.left_end));
    sp_kw_sp("OVERLAPS");
    return range(*x.right_start, *x.right_end);
  }
  return {};
}

// The brackets on the right are part of the syntax, so that operand needs no binding check; the
// left one does.
GenStatus Generator::visit_MemberOf(const BinaryOp& x) {
  QL_GEN_TRY(generate_predicate_operand(x.left));
  sp_kw("MEMBER OF");
  return parens([&] { return generate_subexpression(x.right); });
}

}  // namespace vernatic
