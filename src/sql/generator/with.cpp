// WITH clauses and common table expressions.
#include "sql/generator/internal.hpp"

namespace vernatic {

namespace {

// Writes a WITH clause: the keyword, the comma-separated items, then an optional SEARCH or CYCLE
// clause. generate_with_clause sends each item through write_cte, which handles comments and
// pretty layout, while visit_Cte writes a single item reached as a node of its own. Both choose
// between the expression-first form and the usual name-first form by the same test, and both name
// an expression item through expression_cte_name.
bool is_values(const Expression& e) { return e.is(Kind::Values); }

// The reader names an expression item without a name by the expression's text ('y', 1 + 2),
// which reads back as a name only when quoted.
Identifier expression_cte_name(const Identifier& alias) {
  Identifier out = alias;
  if (out.quoted || out.name.empty()) return out;
  const auto c0 = static_cast<unsigned char>(out.name[0]);
  bool plain = !(c0 >= '0' && c0 <= '9');
  for (const char ch : out.name) {
    const auto c = static_cast<unsigned char>(ch);
    if (!(c >= 0x80 || c == '_' || (c >= '0' && c <= '9') || ((c | 32) >= 'a' && (c | 32) <= 'z'))) plain = false;
  }
  out.quoted = !plain;
  return out;
}

}  // namespace

GenStatus Generator::generate_with_clause(const With& w) {
  write_comments_before(w.leading_comments);
  kw("WITH");
  // A dialect without the RECURSIVE word reads every WITH as possibly recursive.
  if (w.recursive && config_->cte_recursive_keyword) sp_kw("RECURSIVE");
  sp();
  QL_GEN_TRY(list(w.ctes, ", ", [this](const Cte& c) { return write_cte(c); }));
  // The search clause follows the whole list, not the item it refers to, so it must wait until
  // every item is written.
  if (w.search) {
    sp();
    QL_GEN_TRY(generate_subexpression(*w.search));
  }
  return {};
}

GenStatus Generator::write_cte(const Cte& c) {
  // An item marked alias_first keeps the name-first form even in a dialect that has the expression
  // form.
  if (facts_->cte_expression_form && !c.alias_first) {
    // WITH <expression> AS name
    QL_GEN_TRY(generate_subexpression(c.this_));
    sp_kw_sp("AS");
    return generate_identifier(expression_cte_name(c.alias));
  }
  auto names = [this](const std::vector<Identifier>& ids) {
    return parens([&] { return list(ids, ", ", [this](const Identifier& n) { return generate_identifier(n); }); });
  };
  QL_GEN_TRY(generate_identifier(c.alias));
  write_comments(c.comments);
  if (facts_->cte_column_list && !c.columns.empty()) QL_GEN_TRY(names(c.columns));
  if (!c.key_expressions.empty()) {
    sp_kw_sp("USING KEY");
    QL_GEN_TRY(names(c.key_expressions));
  }
  sp_kw("AS");
  // The hint never changes the rows: a target that does not read it goes without.
  if (c.materialized && facts_->cte_materialized_hint)
    sp_kw(*c.materialized ? "MATERIALIZED" : "NOT MATERIALIZED");
  output += " (";
  auto body = [&]() -> GenStatus {
    // A bare VALUES list is no query there.
    if (facts_->cte_values_as_select && is_values(c.this_)) {
      kw("SELECT");
      output += " * ";
      kw("FROM");
      sp();
    }
    return generate_subexpression(c.this_);
  };
  if (config_->pretty) {
    {
      IndentScope indent(*this);
      output += '\n';
      write_indent();
      QL_GEN_TRY(body());
    }
    output += '\n';
    write_indent();
  } else {
    QL_GEN_TRY(body());
  }
  output += ')';
  return {};
}

// Unlike write_cte, this writes neither the item's comments nor the line breaks of pretty layout
// around the body. The name, column, key and hint rules are repeated here, so a change to one of
// them belongs in both.
GenStatus Generator::visit_Cte(const Cte& c) {
  if (facts_->cte_expression_form && !c.alias_first) {
    QL_GEN_TRY(generate_subexpression(c.this_));
    sp_kw_sp("AS");
    return generate_identifier(expression_cte_name(c.alias));
  }
  auto names = [this](const std::vector<Identifier>& ids) {
    return parens([&] { return list(ids, ", ", [this](const Identifier& n) { return generate_identifier(n); }); });
  };
  QL_GEN_TRY(generate_identifier(c.alias));
  if (facts_->cte_column_list && !c.columns.empty()) QL_GEN_TRY(names(c.columns));
  if (!c.key_expressions.empty()) {
    sp_kw_sp("USING KEY");
    QL_GEN_TRY(names(c.key_expressions));
  }
  sp_kw_sp("AS");
  if (c.materialized && facts_->cte_materialized_hint) {
    kw(*c.materialized ? "MATERIALIZED" : "NOT MATERIALIZED");
    sp();
  }
  return parens([&] { return generate_subexpression(c.this_); });
}

GenStatus Generator::visit_RecursiveWithSearch(const RecursiveWithSearch& r) {
  // The match is exact, and any other kind is written verbatim after SEARCH: DEPTH gives SEARCH
  // DEPTH FIRST BY. Both forms then share the SET part and the optional USING part.
  if (r.kind == "CYCLE") {
    kw("CYCLE");
    sp();
  } else {
    kw("SEARCH");
    sp();
    output += r.kind;
    sp_kw_sp("FIRST BY");
  }
  QL_GEN_TRY(generate_subexpression(r.this_));
  sp_kw_sp("SET");
  QL_GEN_TRY(generate_subexpression(r.expression));
  if (r.using_) {
    sp_kw_sp("USING");
    QL_GEN_TRY(generate_subexpression(*r.using_));
  }
  return {};
}

}  // namespace vernatic
