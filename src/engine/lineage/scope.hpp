// The names a FROM clause makes visible and what each stands for.
#pragma once

#include "engine/front/scopes.hpp"
#include "engine/gsp/ast.hpp"
#include "engine/lineage/names.hpp"

namespace quorlane::lineage {

namespace gsp = quorlane::gsp;

inline constexpr std::string_view kSubquery = "__subquery__";
inline constexpr std::string_view kTableFunction = "__table_function__";
inline constexpr std::string_view kDerived = "__derived__";

enum class ScopeStyle : std::uint8_t {
  // Named tables and derived tables only.
  Tables,
  // Also table-valued functions (under their alias, marked) and the relations inside
  // parenthesised joins: the scope the builder's phases read.
  Full,
};

// Records one FROM relation: a named table under its printed name and its alias; a derived
// table under its alias ("__derived__" without one) as a subquery, with the base tables it
// reads, lifting the tables of an aliased plain SELECT into the scope.
void register_from_relation(const gsp::TableFactor& relation, AliasMap& aliases, SourceLists& derived,
                            ScopeStyle style);
void register_select_scope(const gsp::Select& s, AliasMap& aliases, SourceLists& derived, ScopeStyle style);
// The scope of a body's leftmost SELECT; derived tables also go into `derived`.
AliasMap build_body_scope(const gsp::SetExpr& body, SourceLists& derived, ScopeStyle style);
AliasMap build_body_scope(const gsp::SetExpr& body, ScopeStyle style);

// The same scopes read off the levels of one walk of the reading (`scopes` built under
// front::ScopeStyle::Full): what register_select_scope gives for the level's SELECT.
void register_frame_scope(const front::Scopes& scopes, const front::Frame& frame, AliasMap& aliases,
                          SourceLists& derived, ScopeStyle style);
// What register_select_scope gives for `s`, off its level in `scopes`.
void register_level_scope(const front::Scopes& scopes, const gsp::Select& s, AliasMap& aliases, SourceLists& derived,
                          ScopeStyle style);
// What build_body_scope gives for `body`, off its SELECT's level in `scopes`.
AliasMap frame_body_scope(const front::Scopes& scopes, const gsp::SetExpr& body, SourceLists& derived,
                          ScopeStyle style);
// The same where the levels may be missing (a tree read apart from any walk): then off the tree.
void register_level_scope(const front::Scopes* levels, const gsp::Select& s, AliasMap& aliases, SourceLists& derived,
                          ScopeStyle style);
AliasMap level_body_scope(const front::Scopes* levels, const gsp::SetExpr& body, ScopeStyle style);

}  // namespace quorlane::lineage
