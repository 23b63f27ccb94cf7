// A sort key's NULLS FIRST / LAST stated where the target places NULL rows otherwise: a null test
// key before it, the clause itself dropped.
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "sql/ast/boolean_keys.hpp"
#include "sql/ast/for_each_child.hpp"
#include "sql/dialect_semantics.hpp"
#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/kit/passes.hpp"
#include "sql/pipeline/kit/shared_nodes.hpp"
#include "sql/pipeline/kit/tree_search.hpp"
#include "sql/pipeline/kit/walk.hpp"

namespace vernatic::dialects {

// A null test of the number itself would be a constant and leave the NULL rows where they were.
const Expression* positional_item(const Expression& key, std::span<const Expression> projection) {
  // Brackets and stacked signs fold into the number: (2) and -(-1) are places too.
  const Expression* at = &key;
  bool negated = false;
  while (true) {
    if (const Paren* p = at->get_if<Kind::Paren>()) at = &p->this_;
    else if (const UnaryOp* n = at->get_if<Kind::Neg>()) {
      at = &n->this_;
      negated = !negated;
    } else break;
  }
  const Literal* lit = at->get_if<Kind::Literal>();
  const auto* number = lit ? lit->get_if<Literal::Number>() : nullptr;
  if (!number || negated || projection.empty()) return nullptr;
  const std::string_view digits = number->_0;
  if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string_view::npos)
    return nullptr;
  std::size_t n = 0;
  for (char c : digits) n = n * 10 + static_cast<std::size_t>(c - '0');
  if (n == 0 || n > projection.size()) return nullptr;
  const Expression& item = projection[n - 1];
  if (item.is(Kind::Star)) return nullptr;
  if (const Alias* a = item.get_if<Kind::Alias>()) return &a->this_;
  return &item;
}

namespace {

// Whether the item computes an aggregate or a window function of its own query.
bool holds_aggregate_or_window(const Expression& item) {
  std::vector<const Expression*> work{&item};
  while (!work.empty()) {
    const Expression* x = work.back();
    work.pop_back();
    if (is_aggregate_node(*x) || x->is(Kind::WindowFunction)) return true;
    if (is_own_scope(*x)) continue;
    for_each_child(*x, [&work](const Expression& child) { work.push_back(&child); });
  }
  return false;
}

// The aggregate or window item a sort key names by its alias (ORDER BY n DESC where n is
// COUNT(*)), or null: MySQL refuses such an alias inside an expression, so the null test reads
// the item itself, which the key stands for.
const Expression* aliased_aggregate(const Expression& key, std::span<const Expression> projection) {
  const Column* c = key.get_if<Kind::Column>();
  if (!c || c->table()) return nullptr;
  for (const Expression& item : projection) {
    const Alias* a = item.get_if<Kind::Alias>();
    if (a && normalise::iequals(a->alias.name, c->name.name) && holds_aggregate_or_window(a->this_)) return &a->this_;
  }
  return nullptr;
}

}  // namespace

bool apply_order_flag_to_items(std::vector<Ordered>& items, DialectType d, std::span<const Expression> projection,
                               bool aggregate_aliases) {
  // The generator reads the same placement when it drops a NULLS clause that restates it.
  const NullOrdering placement = dialect_semantics(d).null_ordering;
  const auto needs_test = [placement](const Ordered& item) {
    if (!item.nulls_first) return false;
    const bool first = *item.nulls_first;
    switch (placement) {
      case NullOrdering::NullsLast: return first;
      case NullOrdering::NullsLarge: return first != item.desc;
      case NullOrdering::NullsSmall: return first == item.desc;
    }
    return false;
  };
  // Most keys need no null test: their placement is dropped where they stand, and the list is
  // rebuilt only when a test goes in before a key.
  bool any_test = false;
  for (const Ordered& item : items) any_test = any_test || needs_test(item);
  if (!any_test) {
    for (Ordered& item : items) item.nulls_first.reset();
    return false;
  }
  bool inserted = false;
  std::vector<Ordered> out;
  out.reserve(items.size() + 1);
  for (Ordered& item : items) {
    if (!item.nulls_first) {
      out.push_back(std::move(item));
      continue;
    }
    const bool extra = needs_test(item);
    const bool first = *item.nulls_first;
    item.nulls_first.reset();
    if (extra) {
      IsNull test;
      const Expression* named = positional_item(item.this_, projection);
      if (!named && aggregate_aliases) named = aliased_aggregate(item.this_, projection);
      test.this_ = named ? named->clone() : item.this_.clone();
      test.not_ = first;
      Ordered key;
      key.this_ = Expression::make<Kind::IsNull>(std::move(test));
      out.push_back(std::move(key));
      inserted = true;
    }
    out.push_back(std::move(item));
  }
  items = std::move(out);
  return inserted;
}

}  // namespace vernatic::dialects

namespace vernatic::dialects {

namespace {

// The query's own sort and group lists, whichever node holds them: `f(key, grouped)`. `Node` is
// Expression or its const.
template <typename Node, typename F>
void for_each_query_key(Node& node, F&& f) {
  auto order = [&f](auto& order_by) {
    if (order_by)
      for (auto& item : order_by->expressions) f(item.this_, false);
  };
  switch (node.kind()) {
    case Kind::Select: {
      auto& s = node.template get<Kind::Select>();
      order(s.order_by);
      if (s.group_by)
        for (auto& key : s.group_by->expressions) f(key, true);
      return;
    }
    case Kind::Union: return order(node.template get<Kind::Union>().order_by);
    case Kind::Intersect: return order(node.template get<Kind::Intersect>().order_by);
    case Kind::Except: return order(node.template get<Kind::Except>().order_by);
    case Kind::Subquery: return order(node.template get<Kind::Subquery>().order_by);
    default: return;
  }
}

// A literal other than a whole number, under brackets and signs: TRUE, 1.5, 'x', NULL.
bool is_literal_key(const Expression& key) {
  const Expression* at = &key;
  while (true) {
    if (const Paren* p = at->get_if<Kind::Paren>()) at = &p->this_;
    else if (const UnaryOp* n = at->get_if<Kind::Neg>()) at = &n->this_;
    else break;
  }
  if (at->is(Kind::Boolean) || at->is(Kind::Null)) return true;
  const Literal* l = at->get_if<Kind::Literal>();
  if (!l) return false;
  const auto* n = l->get_if<Literal::Number>();
  return !n || n->_0.empty() || n->_0.find_first_not_of("0123456789") != std::string::npos;
}

// Whether the target reads the constant key otherwise: as a place, or not at all.
bool read_otherwise(const Expression& key, bool grouped, const DialectSemantics& target) {
  if (target.boolean_literals_are_numbers && boolean_key_number(key)) return true;
  const bool refused = grouped ? target.literal_group_keys_refused : target.literal_sort_keys_refused;
  return refused && is_literal_key(key);
}

}  // namespace

bool has_literal_key(const Expression& node) {
  bool found = false;
  for_each_query_key(node, [&found](const Expression& key, bool) {
    found = found || is_literal_key(key) || boolean_key_number(key).has_value();
  });
  return found;
}

// A constant key the target would read as a place, or refuse: a sort key orders nothing, so it goes (but
// beside DISTINCT ON, whose keys must lead the list as written); a group key is written as its null
// test, a constant too, which every reader takes as one, of any type.
Result<Expression> walk_constant_literal_keys(Expression statement, DialectType target, bool& changed) {
  // Most statements hold no such key: a search costs less than the walk.
  if (!xform::any_node_where(statement, has_literal_key)) {
    changed = false;
    return statement;
  }
  const DialectSemantics& reads = dialect_semantics(target);
  const auto null_test = [](Expression& key) {
    IsNull test;
    test.this_ = std::move(key);
    key = Expression::make<Kind::IsNull>(std::move(test));
  };
  const auto rule = [&reads, &null_test](Expression node) -> RuleAnswer {
    bool any = false;
    const auto sort_list = [&](std::optional<OrderBy>& order_by, bool keep) {
      if (!order_by) return;
      std::vector<Ordered>& items = order_by->expressions;
      const std::size_t before = items.size();
      if (keep) {
        for (Ordered& item : items)
          if (read_otherwise(item.this_, false, reads)) {
            null_test(item.this_);
            any = true;
          }
        return;
      }
      std::erase_if(items, [&reads](const Ordered& item) { return read_otherwise(item.this_, false, reads); });
      if (items.size() == before) return;
      any = true;
      if (items.empty()) order_by.reset();
    };
    switch (node.kind()) {
      case Kind::Select: {
        Select& s = node.get<Kind::Select>();
        sort_list(s.order_by, s.distinct_on.has_value());
        if (s.group_by)
          for (Expression& key : s.group_by->expressions)
            if (read_otherwise(key, true, reads)) {
              null_test(key);
              any = true;
            }
        break;
      }
      case Kind::Union: sort_list(node.get<Kind::Union>().order_by, false); break;
      case Kind::Intersect: sort_list(node.get<Kind::Intersect>().order_by, false); break;
      case Kind::Except: sort_list(node.get<Kind::Except>().order_by, false); break;
      case Kind::Subquery: sort_list(node.get<Kind::Subquery>().order_by, false); break;
      default: break;
    }
    return any ? rewritten(std::move(node)) : unchanged(std::move(node));
  };
  return rewrite_walk(
      std::move(statement),
      acting_on({Kind::Select, Kind::Union, Kind::Intersect, Kind::Except, Kind::Subquery}, rule), changed);
}

}  // namespace vernatic::dialects
