// Array, list and map functions, the higher-order calls over them, UNNEST and COLUMNS.
#include <algorithm>

#include "sql/generator/function_call.hpp"

namespace vernatic {

using generator::forms_of;
using generator::keyword_call;

namespace {

// MAP(k1, v1, k2, v2, ...): pairs up to the shorter of the two lists.
template <typename M>
GenStatus write_map_pairs(Generator& g, const M& m) {
  g.kw("MAP");
  g.write_text("(");
  const std::size_t n = std::min(m.keys.size(), m.values.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) g.write_text(", ");
    QL_GEN_TRY(g.generate_subexpression(m.keys[i]));
    g.write_text(", ");
    QL_GEN_TRY(g.generate_subexpression(m.values[i]));
  }
  g.write_text(")");
  return {};
}

}  // namespace

GenStatus Generator::visit_Map(const Map& m) { return write_map_pairs(*this, m); }
GenStatus Generator::visit_VarMap(const VarMap& m) { return write_map_pairs(*this, m); }

GenStatus Generator::visit_ToMap(const ToMap& m) {
  if (m.this_.is(Kind::Select)) return keyword_call(*this, "MAP", m.this_);
  const bool braces = forms_of(*this).to_map_braces;
  kw("MAP");
  output += braces ? " {" : "[";
  if (const Struct* s = m.this_.get_if<Kind::Struct>()) {
    for (std::size_t i = 0; i < s->fields.size(); ++i) {
      if (i > 0) output += ", ";
      const Expression& value = s->fields[i].second;
      if (value.is(Kind::PropertyEQ)) {
        const BinaryOp& pair = value.get<Kind::PropertyEQ>();
        QL_GEN_TRY(generate_subexpression(pair.left));
        output += braces ? ": " : " => ";
        QL_GEN_TRY(generate_subexpression(pair.right));
      } else {
        QL_GEN_TRY(generate_subexpression(value));
      }
    }
  }
  output += braces ? "}" : "]";
  return {};
}

GenStatus Generator::visit_MapCat(const MapCat& m) { return keyword_call(*this, "MAP_CAT", m.this_, m.expression); }
GenStatus Generator::visit_MapPick(const MapPick& m) {
  return keyword_call(*this, "MAP_PICK", m.this_, m.expressions);
}

GenStatus Generator::visit_List(const List& l) {
  if (l.expressions.size() == 1 && l.expressions[0].is(Kind::Select)) return keyword_call(*this, "LIST", l.expressions);
  if (!forms_of(*this).list_brackets) return keyword_call(*this, "LIST", l.expressions);
  kw("LIST");
  output += '[';
  QL_GEN_TRY(expressions(l.expressions));
  output += ']';
  return {};
}

GenStatus Generator::visit_ArrayAll(const ArrayAll& a) { return keyword_call(*this, "ARRAY_ALL", a.this_, a.expression); }
GenStatus Generator::visit_ArrayAny(const ArrayAny& a) { return keyword_call(*this, "ARRAY_ANY", a.this_, a.expression); }

GenStatus Generator::visit_ArraySum(const ArraySum& a) {
  const FunctionForms& ff = forms_of(*this);
  if (!ff.array_sum_as_written) return keyword_call(*this, ff.array_sum, a.this_, a.expression);
  output += ff.array_sum;
  return generator::write_arguments(*this, a.this_, a.expression);
}

GenStatus Generator::visit_ArraySort(const ArraySortFunc& a) {
  return keyword_call(*this, "ARRAY_SORT", a.this_, a.comparator);
}
GenStatus Generator::visit_Transform(const Transform& t) {
  return keyword_call(*this, "TRANSFORM", t.this_, t.expression);
}
GenStatus Generator::visit_Reduce(const Reduce& r) {
  return keyword_call(*this, "REDUCE", r.this_, r.initial, r.merge, r.finish);
}

GenStatus Generator::visit_Unnest(const UnnestFunc& u) {
  QL_GEN_TRY(keyword_call(*this, "UNNEST", u.this_, u.expressions));
  auto as = [&](const Identifier& id) -> GenStatus {
    sp_kw("AS");
    sp();
    return generate_identifier(id);
  };
  if (!u.with_ordinality) {
    if (u.alias) QL_GEN_TRY(as(*u.alias));
    return {};
  }
  if (config_->unnest_with_ordinality) {
    sp_kw("WITH ORDINALITY");
    if (u.alias) QL_GEN_TRY(as(*u.alias));
    return {};
  }
  if (u.alias && u.offset_alias) QL_GEN_TRY(as(*u.alias));
  sp_kw("WITH OFFSET");
  if (u.offset_alias) return as(*u.offset_alias);
  if (u.alias) return as(*u.alias);
  output += " AS offset";
  return {};
}

GenStatus Generator::visit_Columns(const Columns& c) {
  if (c.unpack) {
    const BooleanLiteral* b = c.unpack->get_if<Kind::Boolean>();
    if (b && b->value) output += '*';
  }
  return keyword_call(*this, "COLUMNS", c.this_);
}

}  // namespace vernatic
