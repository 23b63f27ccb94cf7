// PIVOT and UNPIVOT in their three shapes, and the pieces inside them.
#include "sql/dialect_semantics.hpp"
#include "sql/generator/internal.hpp"

namespace vernatic {

GenStatus Generator::visit_Pivot(const Pivot& p) {
  const std::string_view op = p.unpivot ? "UNPIVOT" : "PIVOT";
  // Without the columns of the table it follows, no query of the target's can stand for it.
  if (!dialect_semantics(config_->dialect).pivot && writes_for_a_dialect()) return refuse(op);
  // A NULL node stands for the table the operator follows.
  const bool source = !p.this_.is(Kind::Null);
  if (p.with) {
    QL_GEN_TRY(generate_with_clause(*p.with));
    sp();
  }
  auto alias = [&]() -> GenStatus {
    if (!p.alias) return {};
    sp_kw_sp("AS");
    return generate_identifier(*p.alias);
  };
  // The shape follows from the fields alone, never from the dialect.
  if (p.unpivot && p.expressions.empty() && p.fields.empty() && p.using_.empty() && !p.into && source) {
    kw("UNPIVOT");
    sp();
    QL_GEN_TRY(generate_subexpression(p.this_));
    return alias();
  }
  // A source with no FOR part is the statement form even without an ON list: the operator
  // form would leave an empty PIVOT() that no reader takes.
  if (!p.using_.empty() || p.into || (p.fields.empty() && source && !p.default_on_null)) {
    kw(op);
    sp();
    QL_GEN_TRY(generate_subexpression(p.this_));
    if (!p.expressions.empty()) {
      sp_kw_sp("ON");
      QL_GEN_TRY(expressions(p.expressions));
    }
    if (p.into) {
      sp_kw_sp("INTO");
      QL_GEN_TRY(generate_subexpression(*p.into));
    }
    if (!p.using_.empty()) {
      sp_kw_sp("USING");
      QL_GEN_TRY(expressions(p.using_));
    }
    if (p.group) {
      sp();
      QL_GEN_TRY(generate_subexpression(*p.group));
    }
    return alias();
  }
  if (source) {
    QL_GEN_TRY(generate_subexpression(p.this_));
    sp();
  }
  kw(op);
  QL_GEN_TRY(parens([&]() -> GenStatus {
    QL_GEN_TRY(expressions(p.expressions));
    // Every FOR part keeps its keyword: the reader takes a part only after FOR.
    bool first = p.expressions.empty();
    for (const Expression& field : p.fields) {
      if (!first) sp();
      first = false;
      kw("FOR");
      sp();
      // A listed IN keeps its brackets where a lone value is written bare elsewhere: without
      // them the reader takes a name as the field form and refuses any other value.
      const In* in = field.get_if<Kind::In>();
      if (in && !in->is_field && !in->query && !in->unnest && !in->not_ && !in->global) {
        QL_GEN_TRY(generate_subexpression(in->this_));
        sp_kw_sp("IN");
        QL_GEN_TRY(parens([&] { return expressions(in->expressions); }));
        continue;
      }
      QL_GEN_TRY(generate_subexpression(field));
    }
    if (p.default_on_null) {
      sp_kw_sp("DEFAULT ON NULL");
      QL_GEN_TRY(parens([&] { return generate_subexpression(*p.default_on_null); }));
    }
    if (p.group) {
      sp();
      QL_GEN_TRY(generate_subexpression(*p.group));
    }
    return {};
  }));
  return alias();
}

GenStatus Generator::visit_Unpivot(const Unpivot& u) {
  if (!dialect_semantics(config_->dialect).pivot && writes_for_a_dialect()) return refuse("UNPIVOT");
  // As for PIVOT, a NULL node stands for the table the operator follows.
  if (u.this_.is(Kind::Null)) {
    kw("UNPIVOT");
  } else {
    QL_GEN_TRY(generate_subexpression(u.this_));
    sp_kw("UNPIVOT");
  }
  if (u.include_nulls) sp_kw(*u.include_nulls ? "INCLUDE NULLS" : "EXCLUDE NULLS");
  output += " (";
  if (u.value_column_parenthesized) output += '(';
  QL_GEN_TRY(generate_identifier(u.value_column));
  for (const auto& c : u.extra_value_columns) {
    output += ", ";
    QL_GEN_TRY(generate_identifier(c));
  }
  if (u.value_column_parenthesized) output += ')';
  sp_kw_sp("FOR");
  QL_GEN_TRY(generate_identifier(u.name_column));
  sp_kw("IN");
  output += " (";
  QL_GEN_TRY(expressions(u.columns));
  output += "))";
  if (u.alias) {
    sp_kw_sp("AS");
    QL_GEN_TRY(generate_identifier(*u.alias));
  }
  return {};
}

GenStatus Generator::visit_PivotAny(const PivotAny& a) {
  kw("ANY");
  if (a.this_) {
    sp();
    QL_GEN_TRY(generate_subexpression(*a.this_));
  }
  return {};
}

GenStatus Generator::visit_PivotAlias(const PivotAlias& a) {
  QL_GEN_TRY(generate_subexpression(a.this_));
  sp_kw_sp("AS");
  if (config_->pivot_alias_literal_as_identifier)
    if (const Literal* l = a.alias.get_if<Kind::Literal>()) {
      // A string alias is a name; a number alias is only a name between quotes.
      if (const auto* s = l->get_if<Literal::String>()) {
        Identifier id;
        id.name = s->_0;
        return generate_identifier(id);
      }
      if (const auto* n = l->get_if<Literal::Number>()) {
        Identifier id;
        id.name = n->_0;
        id.quoted = true;
        return generate_identifier(id);
      }
    }
  return generate_subexpression(a.alias);
}

GenStatus Generator::visit_UnpivotColumns(const UnpivotColumns& u) {
  if (!u.this_.is(Kind::Null)) {
    kw("NAME");
    sp();
    QL_GEN_TRY(generate_subexpression(u.this_));
  }
  if (!u.expressions.empty()) {
    sp_kw_sp("VALUE");
    QL_GEN_TRY(expressions(u.expressions));
  }
  return {};
}

}  // namespace vernatic
