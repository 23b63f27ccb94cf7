#include "engine/lineage/scope.hpp"

#include "engine/lineage/tree.hpp"
#include "sql/stack.hpp"

namespace quorlane::lineage {
namespace {

bool is_marker(std::string_view v) { return v.size() > 2 && v[0] == '_' && v[1] == '_'; }

// The alias of a table-valued relation, when it has one.
const gsp::Ident* table_function_alias(const gsp::TableFactor& r) {
  if (const auto* t = r.as<gsp::NamedTable>()) return t->args && t->alias ? &t->alias->name : nullptr;
  if (r.as<gsp::TableFunctionFactor>() || r.as<gsp::FunctionFactor>() || r.as<gsp::UnnestFactor>())
    return relation_alias(r);
  return nullptr;
}

}  // namespace

void register_from_relation(const gsp::TableFactor& relation, AliasMap& aliases, SourceLists& derived,
                            ScopeStyle style) {
  if (style == ScopeStyle::Full)
    if (const gsp::Ident* alias = table_function_alias(relation)) {
      aliases.assign(alias->value, std::string(kTableFunction));
      return;
    }
  if (const auto* t = relation.as<gsp::NamedTable>()) {
    std::string printed = display_name(t->name);
    aliases.assign(printed, printed);
    if (t->alias) aliases.assign(t->alias->name.value, printed);
    return;
  }
  if (const auto* d = relation.as<gsp::DerivedTable>()) {
    std::vector<std::string> reads = base_tables_of_body(d->subquery->body);
    if (!d->alias) {
      derived.assign(kDerived, std::move(reads));
      aliases.assign(kDerived, std::string(kSubquery));
      return;
    }
    const std::string& alias = d->alias->name.value;
    derived.assign(alias, std::move(reads));
    aliases.assign(alias, std::string(kSubquery));
    if (const auto* inner = d->subquery->body.as<gsp::Select>()) {
      AliasMap inner_aliases;
      SourceLists inner_derived;
      vernatic::maybe_grow([&] { register_select_scope(*inner, inner_aliases, inner_derived, style); });
      for (const auto& [k, v] : inner_aliases)
        if (!is_marker(v)) aliases.assign(v, v);
    }
    return;
  }
  if (style == ScopeStyle::Full)
    if (const auto* n = relation.as<gsp::NestedJoin>()) {
      vernatic::maybe_grow([&] {
        register_from_relation(n->table->relation, aliases, derived, style);
        for (const gsp::Join& j : n->table->joins) register_from_relation(j.relation, aliases, derived, style);
      });
    }
}

void register_select_scope(const gsp::Select& s, AliasMap& aliases, SourceLists& derived, ScopeStyle style) {
  for_each_relation(s, [&](const gsp::TableFactor& r) { register_from_relation(r, aliases, derived, style); });
}

AliasMap build_body_scope(const gsp::SetExpr& body, SourceLists& derived, ScopeStyle style) {
  AliasMap aliases;
  if (const gsp::Select* s = first_select(body)) register_select_scope(*s, aliases, derived, style);
  return aliases;
}

AliasMap build_body_scope(const gsp::SetExpr& body, ScopeStyle style) {
  SourceLists derived;
  return build_body_scope(body, derived, style);
}

}  // namespace quorlane::lineage
