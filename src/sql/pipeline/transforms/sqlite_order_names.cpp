// ORDER BY keys that name an output column, written as that column for SQLite.
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/kit/tree_search.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/transforms/sqlite.hpp"

namespace vernatic::sqlite {
namespace {

using namespace xform;

// SQLite matches a bare ORDER BY name against AS aliases only, then against the columns of the
// sources; other engines take the output name of an unaliased column first.
bool names_match(const Identifier& a, const Identifier& b) {
  if (a.quoted || b.quoted) return a.name == b.name;
  return normalise::iequals(a.name, b.name);
}

const Identifier* output_name(const Expression& item) {
  if (const Column* c = item.get_if<Kind::Column>()) return &c->name;
  if (const Alias* a = item.get_if<Kind::Alias>(); a && a->column_aliases.empty()) return &a->alias;
  return nullptr;
}

bool has_several_sources(const Select& s) {
  if (!s.from) return false;
  return !s.joins.empty() || s.from->expressions.size() > 1;
}

// The one projection the bare column `key` names, or nothing when none or several do.
std::optional<std::size_t> named_projection(const Select& s, const Identifier& key) {
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < s.expressions.size(); ++i) {
    const Identifier* name = output_name(s.expressions[i]);
    if (!name || !names_match(*name, key)) continue;
    if (found) return std::nullopt;
    found = i;
  }
  return found;
}

// What a bare ORDER BY key naming an output becomes: the qualified column it names, or the output's
// position when the output is another expression. Nothing when the key already says the same.
struct KeyRewrite {
  const Expression* copy = nullptr;  // the expression to write in the key's place
  std::size_t position = 0;          // else the output's 1-based position, when not 0
};

KeyRewrite key_rewrite(const Select& s, const Ordered& key) {
  const Column* col = key.this_.get_if<Kind::Column>();
  if (!col || col->table()) return {};
  std::optional<std::size_t> at = named_projection(s, col->name);
  if (!at) return {};
  const Expression& item = s.expressions[*at];
  // Only a qualified column differs from the key; the bare one is the same name again.
  if (const Column* projected = item.get_if<Kind::Column>()) return projected->table() ? KeyRewrite{&item} : KeyRewrite{};
  const Expression& aliased = item.get<Kind::Alias>().this_;
  if (const Column* inner = aliased.get_if<Kind::Column>(); inner && names_match(inner->name, col->name))
    return inner->table() ? KeyRewrite{&aliased} : KeyRewrite{};
  return {nullptr, *at + 1};
}

}  // namespace

// Whether order_by_output_name rewrites one of the keys of the node, read only.
bool renames_an_order_key(const Expression& node) {
  const Select* s = node.get_if<Kind::Select>();
  if (!s || !s->order_by || !has_several_sources(*s)) return false;
  for (const Ordered& key : s->order_by->expressions) {
    const KeyRewrite r = key_rewrite(*s, key);
    if (r.copy || r.position) return true;
  }
  return false;
}

Expression order_by_output_name(Expression node) {
  Select* s = node.get_if<Kind::Select>();
  if (!s || !s->order_by || !has_several_sources(*s)) return node;
  for (Ordered& key : s->order_by->expressions) {
    const KeyRewrite r = key_rewrite(*s, key);
    if (r.copy) key.this_ = deep_copy(*r.copy);
    else if (r.position) key.this_ = int_lit(static_cast<std::int64_t>(r.position));
  }
  return node;
}

Expression outer_modifiers_on_select(Expression node) {
  Subquery& q = node.get<Kind::Subquery>();
  if (q.alias || q.lateral || q.modifiers_inside || (!q.order_by && !q.limit && !q.offset)) return node;
  Select outer;
  outer.expressions.push_back(Expression::make<Kind::Star>());
  outer.order_by = std::move(q.order_by);
  outer.limit = std::move(q.limit);
  outer.offset = std::move(q.offset);
  q.order_by.reset();
  q.limit.reset();
  q.offset.reset();
  outer.from = From{};
  outer.from->expressions.push_back(std::move(node));
  return Expression::make<Kind::Select>(std::move(outer));
}

Result<Expression> walk_order_by_output_names(Expression statement, bool& changed, bool found) {
  if (!found && !any_node_where(statement, renames_an_order_key)) {
    changed = false;
    return statement;
  }
  // A SELECT whose keys stay says so: a scan that answered the first search may still count a key
  // an earlier walk took away, and then nothing changes.
  return rewrite_walk(std::move(statement), acting_on({Kind::Select}, [](Expression node) -> RuleAnswer {
                        if (!renames_an_order_key(node)) return unchanged(std::move(node));
                        return rewritten(order_by_output_name(std::move(node)));
                      }),
                      changed);
}

}  // namespace vernatic::sqlite
