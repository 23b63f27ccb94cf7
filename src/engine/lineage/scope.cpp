/*
 * Builds the map from the names usable in a SELECT to the tables or markers behind them, from
 * either of two inputs: the syntax tree, or the frames recorded by an earlier walk. Both routes
 * end in register_relation, which holds the rules for a single relation; they differ in the `lift`
 * callback that tells it how to read the SELECT inside an aliased derived table. Entry points that
 * take a body first pick its leftmost SELECT, and those that take levels fall back to the tree
 * where no frame exists. The caller's maps are filled in place, so successive relations add up to
 * one scope.
 */
#include "engine/lineage/scope.hpp"

#include <functional>

#include "engine/lineage/tree.hpp"
#include "sql/stack.hpp"

namespace quorlane::lineage {
namespace {

// Tells markers such as "__subquery__" from table names by the two leading underscores. At least
// three characters are needed, so a bare "__" is not a marker.
bool is_marker(std::string_view v) { return v.size() > 2 && v[0] == '_' && v[1] == '_'; }

// The alias of a table-valued relation, when it has one.
const gsp::Ident* table_function_alias(const gsp::TableFactor& r) {
  // A named table counts as a function only with both arguments and an alias: `FROM f(1) x` gives
  // x, while `FROM f(1)` gives null and is then recorded like a plain table.
  if (const auto* t = r.as<gsp::NamedTable>()) return t->args && t->alias ? &t->alias->name : nullptr;
  if (r.as<gsp::TableFunctionFactor>() || r.as<gsp::FunctionFactor>() || r.as<gsp::UnnestFactor>())
    return relation_alias(r);
  return nullptr;
}

using LiftScope = std::function<void(const gsp::Select&, AliasMap&)>;

// One relation under `style`; `lift` gives the scope of an aliased derived table's SELECT,
// whose named tables the outer scope sees as well. The tables a derived table reads go to
// `derived` where the caller keeps them (a lifted scope's are not: each level would read the
// whole nest below it again).
void register_relation(const gsp::TableFactor& relation, AliasMap& aliases, SourceLists* derived, ScopeStyle style,
                       const LiftScope& lift) {
  // Has to precede the NamedTable branch: a call with arguments can be a NamedTable too, and would
  // otherwise be entered as a table under its printed name.
  if (style == ScopeStyle::Full)
    if (const gsp::Ident* alias = table_function_alias(relation)) {
      aliases.assign(alias->value, std::string(kTableFunction));
      return;
    }
  if (const auto* t = relation.as<gsp::NamedTable>()) {
    // `FROM orders o` makes two entries, orders -> orders and o -> orders, so a column can be
    // qualified either way.
    std::string printed = display_name(t->name);
    aliases.assign(printed, printed);
    if (t->alias) aliases.assign(t->alias->name.value, printed);
    return;
  }
  if (const auto* d = relation.as<gsp::DerivedTable>()) {
    // Unaliased derived tables of one scope share the single key "__derived__", and the tables
    // inside them are not lifted.
    if (!d->alias) {
      if (derived) derived->assign(kDerived, base_tables_of_body(d->subquery->body));
      aliases.assign(kDerived, std::string(kSubquery));
      return;
    }
    const std::string& alias = d->alias->name.value;
    if (derived) derived->assign(alias, base_tables_of_body(d->subquery->body));
    aliases.assign(alias, std::string(kSubquery));
    // Lifting needs the body itself to be a SELECT; for a set operation or a nested query the
    // alias is registered and nothing more.
    if (const auto* inner = d->subquery->body.as<gsp::Select>()) {
      AliasMap inner_aliases;
      vernatic::maybe_grow([&] { lift(*inner, inner_aliases); });
      // Table names cross over, inner aliases do not: `(SELECT id FROM orders o) d` adds d and
      // orders but not o. Markers are skipped because they name no table that a column could be
      // looked up in.
      for (const auto& [k, v] : inner_aliases)
        if (!is_marker(v)) aliases.assign(v, v);
    }
    return;
  }
  if (style == ScopeStyle::Full)
    if (const auto* n = relation.as<gsp::NestedJoin>()) {
      vernatic::maybe_grow([&] {
        register_relation(n->table->relation, aliases, derived, style, lift);
        for (const gsp::Join& j : n->table->joins) register_relation(j.relation, aliases, derived, style, lift);
      });
    }
}

// Recurses through the callback, so a table two aliased derived tables down climbs one level at a
// time: it becomes a name of the middle scope first, then of the outer one.
void lift_select_scope(const gsp::Select& s, AliasMap& aliases, ScopeStyle style) {
  for_each_relation(s, [&](const gsp::TableFactor& r) {
    register_relation(r, aliases, nullptr, style,
                      [style](const gsp::Select& inner, AliasMap& lifted) { lift_select_scope(inner, lifted, style); });
  });
}

}  // namespace

void register_from_relation(const gsp::TableFactor& relation, AliasMap& aliases, SourceLists& derived,
                            ScopeStyle style) {
  register_relation(relation, aliases, &derived, style,
                    [style](const gsp::Select& inner, AliasMap& lifted) { lift_select_scope(inner, lifted, style); });
}

void register_select_scope(const gsp::Select& s, AliasMap& aliases, SourceLists& derived, ScopeStyle style) {
  for_each_relation(s, [&](const gsp::TableFactor& r) { register_from_relation(r, aliases, derived, style); });
}

// For `SELECT a FROM t UNION SELECT b FROM u` the scope holds t alone, so the right branch needs a
// scope of its own. A body without a SELECT gives an empty map.
AliasMap build_body_scope(const gsp::SetExpr& body, SourceLists& derived, ScopeStyle style) {
  AliasMap aliases;
  if (const gsp::Select* s = first_select(body)) register_select_scope(*s, aliases, derived, style);
  return aliases;
}

AliasMap build_body_scope(const gsp::SetExpr& body, ScopeStyle style) {
  SourceLists derived;
  return build_body_scope(body, derived, style);
}

namespace {

void register_frame_relation(const front::Scopes& scopes, const front::Relation& r, AliasMap& aliases,
                             SourceLists* derived, ScopeStyle style) {
  using Kind = front::Relation::Kind;
  if (!r.factor) return;
  // A join entry adds no name itself; its inner relations join the same scope under Full, and are
  // left out altogether under Tables.
  if (r.kind == Kind::Join) {
    if (style == ScopeStyle::Full && r.inside)
      vernatic::maybe_grow([&] {
        for (const front::Relation& inner : r.inside->relations)
          register_frame_relation(scopes, inner, aliases, derived, style);
      });
    return;
  }
  if (r.joined && style != ScopeStyle::Full) return;
  // The inner SELECT is read off its own frame. When the walk has none for it nothing is lifted,
  // though the derived table's alias is still registered.
  register_relation(*r.factor, aliases, derived, style, [&](const gsp::Select& inner, AliasMap& lifted) {
    if (const front::Frame* f = scopes.frame(inner))
      for (const front::Relation& in : f->relations) register_frame_relation(scopes, in, lifted, nullptr, style);
  });
}

}  // namespace

void register_frame_scope(const front::Scopes& scopes, const front::Frame& frame, AliasMap& aliases,
                          SourceLists& derived, ScopeStyle style) {
  for (const front::Relation& r : frame.relations) register_frame_relation(scopes, r, aliases, &derived, style);
}

void register_level_scope(const front::Scopes& scopes, const gsp::Select& s, AliasMap& aliases, SourceLists& derived,
                          ScopeStyle style) {
  // A SELECT the walk did not read (of a tree made apart from it) has its scope from the tree.
  if (const front::Frame* f = scopes.frame(s)) register_frame_scope(scopes, *f, aliases, derived, style);
  else register_select_scope(s, aliases, derived, style);
}

AliasMap frame_body_scope(const front::Scopes& scopes, const gsp::SetExpr& body, SourceLists& derived,
                          ScopeStyle style) {
  AliasMap aliases;
  if (const gsp::Select* s = first_select(body)) register_level_scope(scopes, *s, aliases, derived, style);
  return aliases;
}

void register_level_scope(const front::Scopes* levels, const gsp::Select& s, AliasMap& aliases, SourceLists& derived,
                          ScopeStyle style) {
  // Null `levels` is a valid input and means the tree is the source; the reference overload then
  // handles a single SELECT that lacks a frame.
  if (levels) register_level_scope(*levels, s, aliases, derived, style);
  else register_select_scope(s, aliases, derived, style);
}

AliasMap level_body_scope(const front::Scopes* levels, const gsp::SetExpr& body, ScopeStyle style) {
  SourceLists derived;
  if (levels) return frame_body_scope(*levels, body, derived, style);
  return build_body_scope(body, derived, style);
}

}  // namespace quorlane::lineage
