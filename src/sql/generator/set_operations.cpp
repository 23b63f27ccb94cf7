// UNION, INTERSECT and EXCEPT chains, and the generic two-operand set operation.
#include <vector>

#include "sql/generator/internal.hpp"

namespace vernatic {

// Writes only the operator words; the caller puts the breaks around them. The dialect forms return
// early, and Plain falls through to the shared tail below. With all unset and distinct set, an
// EXCEPT comes out as MINUS in the Minus form, where DISTINCT is dropped, and as EXCEPT DISTINCT
// in the Plain form.
void Generator::write_set_operator(Kind kind, bool all, bool distinct) {
  if (kind == Kind::Except) {
    switch (facts_->except_form) {
      case ExceptForm::Plain: break;
      case ExceptForm::DistinctDefault: kw(all ? "EXCEPT ALL" : "EXCEPT DISTINCT"); return;
      case ExceptForm::Minus: kw(all ? "EXCEPT ALL" : "MINUS"); return;
      case ExceptForm::NoAll: kw(distinct ? "EXCEPT DISTINCT" : "EXCEPT"); return;
    }
  }
  kw(kind == Kind::Union ? "UNION" : kind == Kind::Intersect ? "INTERSECT" : "EXCEPT");
  if (all) {
    sp_kw("ALL");
  } else if (distinct) {
    sp_kw("DISTINCT");
  }
}

namespace {

// The query of a parenthesised operand that reads the same without its parentheses: a plain
// SELECT with nothing that only the parentheses scope (an order, a limit, a name).
const Expression* bare_operand(const Expression& e) {
  const Subquery* s = e.get_if<Kind::Subquery>();
  if (!s || s->alias || !s->column_aliases.empty() || s->order_by || s->limit || s->offset || s->distribute_by ||
      s->sort_by || s->cluster_by || s->lateral || !s->trailing_comments.empty())
    return nullptr;
  const Select* q = s->this_.get_if<Kind::Select>();
  // The inner SELECT is checked as well as the wrapper: once the parentheses are gone, its own
  // ORDER BY or LIMIT would read as belonging to the whole chain.
  if (!q || q->order_by || q->limit || q->offset || q->limit_by || q->fetch || q->with || q->top) return nullptr;
  // Points into e, so it is valid only as long as e is.
  return &s->this_;
}

}  // namespace

GenStatus Generator::generate_set_operand(const Expression& e) {
  if (facts_->set_operands_bare) {
    if (const Expression* q = bare_operand(e)) return generate_subexpression(*q);
    // An operand with its own order or limit reads as a derived table there.
    if (const Subquery* s = e.get_if<Kind::Subquery>(); s && !s->alias && !s->lateral) {
      // Writes only the head; the shared call below adds the subquery itself. (SELECT a FROM t
      // LIMIT 1) becomes SELECT * FROM (SELECT a FROM t LIMIT 1).
      kw("SELECT");
      output += " * ";
      kw("FROM");
      sp();
    }
  }
  return generate_subexpression(e);
}

// Flattens the left-nested links into a loop, so a long chain does not recurse once per operator.
// For a UNION b UNION c the chain holds the outer link, then the inner one; walking it backwards
// writes a, then UNION b, then UNION c.
template <Kind K>
GenStatus Generator::generate_set_chain(const typename KindPayload<K>::type& top) {
  using Link = typename KindPayload<K>::type;
  // The left spine, outermost first; only nodes of this same kind continue it.
  std::vector<const Link*> chain{&top};
  while (const Link* inner = chain.back()->left.template get_if<K>()) chain.push_back(inner);
  if (top.with) {
    QL_GEN_TRY(generate_with_clause(*top.with));
    sp();
  }
  // The last link is the innermost, so its left operand is the first of the whole chain. The loop
  // then adds just an operator and a right operand per link.
  QL_GEN_TRY(generate_set_operand(chain.back()->left));
  auto ordered_items = [this](const std::vector<Ordered>& items) {
    return list(items, ", ", [this](const Ordered& o) { return generate_ordered(o); });
  };
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const Link& n = **it;
    write_separator();
    if (n.side) {
      kw(*n.side);
      sp();
    }
    if (n.kind) {
      kw(*n.kind);
      sp();
    }
    // UNION ALL passes in every dialect. The refusal comes after earlier operands were already
    // appended, so output holds partial text when this fails.
    if (n.all && K != Kind::Union && !facts_->intersect_except_all)
      return refuse(K == Kind::Intersect ? "INTERSECT ALL" : "EXCEPT ALL");
    write_set_operator(K, n.all, n.distinct);
    if (n.by_name || n.corresponding) sp_kw("BY NAME");
    if (!n.on_columns.empty()) {
      sp_kw_sp("ON");
      QL_GEN_TRY(parens([&] { return expressions(n.on_columns); }));
    }
    write_separator();
    QL_GEN_TRY(generate_set_operand(n.right));
    // The chain's own trailing clauses start their lines at the margin.
    if (n.order_by) {
      write_bare_break();
      kw("ORDER BY");
      sp();
      QL_GEN_TRY(ordered_items(n.order_by->expressions));
    }
    if (n.limit) {
      write_bare_break();
      kw("LIMIT");
      sp();
      QL_GEN_TRY(generate_subexpression(*n.limit));
    }
    if (n.offset) {
      write_bare_break();
      kw("OFFSET");
      sp();
      QL_GEN_TRY(generate_subexpression(*n.offset));
    }
    if (n.distribute_by) {
      sp_kw_sp("DISTRIBUTE BY");
      QL_GEN_TRY(expressions(n.distribute_by->expressions));
    }
    if (n.sort_by) {
      sp_kw_sp("SORT BY");
      QL_GEN_TRY(ordered_items(n.sort_by->expressions));
    }
    if (n.cluster_by) {
      sp_kw_sp("CLUSTER BY");
      QL_GEN_TRY(ordered_items(n.cluster_by->expressions));
    }
  }
  return {};
}

GenStatus Generator::visit_Union(const Union& u) { return generate_set_chain<Kind::Union>(u); }
GenStatus Generator::visit_Intersect(const Intersect& i) { return generate_set_chain<Kind::Intersect>(i); }
GenStatus Generator::visit_Except(const Except& e) { return generate_set_chain<Kind::Except>(e); }

// The operator is stored as text here, and one of DISTINCT or ALL is always written, where
// write_set_operator may write neither. A kind of UNION with distinct unset gives UNION ALL.
GenStatus Generator::visit_SetOperation(const SetOperation& s) {
  if (s.with_) {
    QL_GEN_TRY(generate_subexpression(*s.with_));
    sp();
  }
  QL_GEN_TRY(generate_subexpression(s.this_));
  sp();
  if (s.kind) {
    kw(*s.kind);
    sp();
  }
  kw(s.distinct ? "DISTINCT" : "ALL");
  if (s.by_name) sp_kw("BY NAME");
  sp();
  return generate_subexpression(s.expression);
}

}  // namespace vernatic
