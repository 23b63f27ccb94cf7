// A sort key's NULLS FIRST / LAST stated where the target places NULL rows otherwise: a null test
// key before it, the clause itself dropped.
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "sql/ast/boolean_keys.hpp"
#include "sql/ast/for_each_child.hpp"
#include "sql/dialect_semantics.hpp"
#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/kit/passes.hpp"
#include "sql/pipeline/kit/shared_nodes.hpp"
#include "sql/pipeline/kit/statistics.hpp"
#include "sql/pipeline/kit/tree_search.hpp"
#include "sql/pipeline/kit/walk.hpp"

namespace vernatic::dialects {

// A null test of the number itself would be a constant and leave the NULL rows where they were.
const Expression* positional_item(const Expression& key, std::span<const Expression> projection) {
  bool unplaced = false;
  return positional_item(key, projection, unplaced);
}

const Expression* positional_item(const Expression& key, std::span<const Expression> projection, bool& unplaced) {
  unplaced = false;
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
  // A star at or before the place spreads into columns the list does not show: the place is
  // none of the items as written.
  for (std::size_t i = 0; i < projection.size() && i < n; ++i)
    if (projection[i].is(Kind::Star)) {
      unplaced = true;
      return nullptr;
    }
  if (n == 0 || n > projection.size()) return nullptr;
  const Expression& item = projection[n - 1];
  if (const Alias* a = item.get_if<Kind::Alias>()) return &a->this_;
  return &item;
}

std::optional<std::vector<Expression>> star_outputs(const Select& s) {
  const auto lone_star = [](const Select& q) -> const Star* {
    if (q.expressions.size() != 1 || !q.joins.empty() || !q.from || q.from->expressions.size() != 1) return nullptr;
    const Star* star = q.expressions.front().get_if<Kind::Star>();
    if (!star || star->except || star->replace || star->rename) return nullptr;
    return q.from->expressions.front().is(Kind::Subquery) ? star : nullptr;
  };
  if (!lone_star(s)) return std::nullopt;
  // The names come from the first query of the derived table, through stars over further
  // derived tables and the left side of set operations.
  const Select* head = &s;
  for (std::size_t depth = 0; head && lone_star(*head); ++depth) {
    if (depth > 64) return std::nullopt;
    const Expression* first = &head->from->expressions.front().get<Kind::Subquery>().this_;
    for (;;) {
      if (const Union* u = first->get_if<Kind::Union>()) first = &u->left;
      else if (const Intersect* i = first->get_if<Kind::Intersect>()) first = &i->left;
      else if (const Except* e = first->get_if<Kind::Except>()) first = &e->left;
      else if (const Subquery* q = first->get_if<Kind::Subquery>()) first = &q->this_;
      else break;
    }
    head = first->get_if<Kind::Select>();
  }
  if (!head) return std::nullopt;
  std::vector<Expression> outputs;
  outputs.reserve(head->expressions.size());
  for (const Expression& item : head->expressions) {
    Column column;
    if (const Alias* a = item.get_if<Kind::Alias>()) column.name = a->alias;
    else if (const Column* c = item.get_if<Kind::Column>()) column.name = c->name;
    if (column.name.name.empty()) return std::nullopt;
    outputs.push_back(Expression::make<Kind::Column>(std::move(column)));
  }
  return outputs;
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
                               bool aggregate_aliases, bool* unplaced) {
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
      bool hidden = false;
      const Expression* named = positional_item(item.this_, projection, hidden);
      if (hidden && unplaced) *unplaced = true;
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

bool names_grouping_extension(const Expression& e) {
  const Function* f = e.get_if<Kind::Function>();
  return f && (normalise::iequals(f->name, "ROLLUP") || normalise::iequals(f->name, "CUBE") ||
               normalise::iequals(f->name, "GROUPING SETS"));
}

// Each group key of a GROUP BY element, inside ROLLUP, CUBE and GROUPING SETS too: `f(key)`.
template <typename Node, typename F>
void for_each_group_key(Node& element, F&& f) {
  std::vector<Node*> work{&element};
  while (!work.empty()) {
    Node* x = work.back();
    work.pop_back();
    if (names_grouping_extension(*x)) {
      for (auto& a : x->template get<Kind::Function>().args) work.push_back(&a);
    } else if (x->is(Kind::Tuple)) {
      for (auto& a : x->template get<Kind::Tuple>().expressions) work.push_back(&a);
    } else if (x->is(Kind::Rollup)) {
      for (auto& a : x->template get<Kind::Rollup>().expressions) work.push_back(&a);
    } else if (x->is(Kind::Cube)) {
      for (auto& a : x->template get<Kind::Cube>().expressions) work.push_back(&a);
    } else if (x->is(Kind::GroupingSets)) {
      for (auto& a : x->template get<Kind::GroupingSets>().expressions) work.push_back(&a);
    } else {
      f(*x);
    }
  }
}

// The sort list of an aggregate that takes one in its call (GROUP_CONCAT, STRING_AGG, ARRAY_AGG), or
// null where it has none.
template <typename Node>
auto* aggregate_sort_list(Node& node) {
  using List = std::conditional_t<std::is_const_v<Node>, const std::vector<Ordered>, std::vector<Ordered>>;
  const auto held = [](auto& optional) -> List* { return optional ? &*optional : nullptr; };
  List* list = nullptr;
  if (node.is(Kind::GroupConcat)) list = held(node.template get<Kind::GroupConcat>().order_by);
  else if (node.is(Kind::StringAgg)) list = held(node.template get<Kind::StringAgg>().order_by);
  else if (node.is(Kind::ArrayAgg)) list = &node.template get<Kind::ArrayAgg>().order_by;
  return list;
}

// Whether the node is such an aggregate.
bool takes_sort_list(const Expression& node) {
  return node.is(Kind::GroupConcat) || node.is(Kind::StringAgg) || node.is(Kind::ArrayAgg);
}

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
        for (auto& element : s.group_by->expressions) for_each_group_key(element, [&f](auto& key) { f(key, true); });
      return;
    }
    case Kind::Union: return order(node.template get<Kind::Union>().order_by);
    case Kind::Intersect: return order(node.template get<Kind::Intersect>().order_by);
    case Kind::Except: return order(node.template get<Kind::Except>().order_by);
    case Kind::Subquery: return order(node.template get<Kind::Subquery>().order_by);
    default: return;
  }
}

const Expression& under_brackets_and_signs(const Expression& key) {
  const Expression* at = &key;
  while (true) {
    if (const Paren* p = at->get_if<Kind::Paren>()) at = &p->this_;
    else if (const UnaryOp* n = at->get_if<Kind::Neg>()) at = &n->this_;
    else break;
  }
  return *at;
}

// A whole number under brackets and signs: a place where the list reads places.
bool is_whole_number_key(const Expression& key) {
  const Literal* l = under_brackets_and_signs(key).get_if<Kind::Literal>();
  const auto* n = l ? l->get_if<Literal::Number>() : nullptr;
  return n && !n->_0.empty() && n->_0.find_first_not_of("0123456789") == std::string::npos;
}

// A literal other than a whole number, under brackets and signs: TRUE, 1.5, 'x', NULL.
bool is_literal_key(const Expression& key) {
  const Expression& at = under_brackets_and_signs(key);
  if (at.is(Kind::Boolean) || at.is(Kind::Null)) return true;
  return at.is(Kind::Literal) && !is_whole_number_key(key);
}

// The one value of a bracketed query that reads no table and filters nothing, (SELECT 1), or null.
const Expression* lone_value_query(const Expression& e) {
  const Subquery* q = e.get_if<Kind::Subquery>();
  const Select* s = q ? q->this_.get_if<Kind::Select>() : nullptr;
  if (!s || q->order_by || q->limit || q->offset || s->from || !s->joins.empty() || s->where_clause || s->group_by ||
      s->having || s->qualify || s->limit || s->offset || s->with || s->distinct_on || s->expressions.size() != 1)
    return nullptr;
  const Expression& item = s->expressions.front();
  if (const Alias* a = item.get_if<Kind::Alias>()) return &a->this_;
  return &item;
}

// A key built of literals alone, through operators, casts and calls over them (1 + 1, NOT 0, UPPER('a')):
// the same value on every row, so it orders nothing; a query of one such value that reads no table is one
// too. Any other query, a parameter, a clock or a random value is no such key.
bool is_constant_key(const Expression& key) {
  std::vector<const Expression*> work{&key};
  while (!work.empty()) {
    const Expression* x = work.back();
    work.pop_back();
    if (const Expression* value = lone_value_query(*x)) {
      work.push_back(value);
      continue;
    }
    if (is_own_scope(*x) || is_aggregate_node(*x) || x->is(Kind::WindowFunction) || transforms::is_volatile(*x))
      return false;
    if (x->is(Kind::Literal) || x->is(Kind::Boolean) || x->is(Kind::Null) || x->is(Kind::DataType)) continue;
    bool leaf = true;
    for_each_child(*x, [&work, &leaf](const Expression& child) {
      leaf = false;
      work.push_back(&child);
    });
    if (leaf) return false;
  }
  return true;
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
  // An aggregate's own whole number is a constant in the source, a place in a target that reads places there.
  if (takes_sort_list(node)) {
    if (const auto* list = aggregate_sort_list(node))
      for (const Ordered& item : *list) found = found || is_constant_key(item.this_);
    return found;
  }
  for_each_query_key(node, [&found](const Expression& key, bool) {
    found = found || is_literal_key(key) || boolean_key_number(key).has_value() ||
            (!is_whole_number_key(key) && is_constant_key(key));
  });
  return found;
}

// A constant key the target would read as a place, or refuse: a sort key orders nothing, so it goes (but
// beside DISTINCT ON, whose keys must lead the list as written); a group key is written as its null
// test, a constant too, which every reader takes as one, of any type. Where a target takes no expression
// as a sort key after a set operation or beside DISTINCT, and in an aggregate's own sort list, every
// constant key goes, computed or not; a source that reads a place there has read it as the value already.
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
  // Whether a constant key goes from a sort list that takes no computed one (`computed`) or any.
  const auto goes = [&reads](const Expression& key, bool computed) {
    return read_otherwise(key, false, reads) || (computed && !is_whole_number_key(key) && is_constant_key(key));
  };
  const auto rule = [&reads, &null_test, &goes](Expression node) -> RuleAnswer {
    bool any = false;
    const auto sort_items = [&](std::vector<Ordered>& items, bool computed) {
      const std::size_t before = items.size();
      std::erase_if(items, [&](const Ordered& item) { return goes(item.this_, computed); });
      any = any || items.size() != before;
    };
    const auto sort_list = [&](std::optional<OrderBy>& order_by, bool keep, bool computed) {
      if (!order_by) return;
      std::vector<Ordered>& items = order_by->expressions;
      if (keep) {
        for (Ordered& item : items)
          if (read_otherwise(item.this_, false, reads)) {
            null_test(item.this_);
            any = true;
          }
        return;
      }
      sort_items(items, computed);
      if (items.empty()) order_by.reset();
    };
    const bool after_set_operation = reads.set_operation_sort_keys_name_columns;
    // A sort list written after the last query of a set operation, before it is lifted onto the operation,
    // sorts the operation's rows.
    const auto set_operation = [&](auto& op) {
      sort_list(op.order_by, false, after_set_operation);
      if (Select* last = op.right.template get_if<Kind::Select>()) sort_list(last->order_by, false, after_set_operation);
    };
    switch (node.kind()) {
      case Kind::Select: {
        Select& s = node.get<Kind::Select>();
        sort_list(s.order_by, s.distinct_on.has_value(),
                  reads.literal_sort_keys_refused || (s.distinct && reads.distinct_sort_keys_selected));
        if (s.group_by)
          for (Expression& element : s.group_by->expressions)
            for_each_group_key(element, [&](Expression& key) {
              if (!read_otherwise(key, true, reads)) return;
              null_test(key);
              any = true;
            });
        break;
      }
      case Kind::Union: set_operation(node.get<Kind::Union>()); break;
      case Kind::Intersect: set_operation(node.get<Kind::Intersect>()); break;
      case Kind::Except: set_operation(node.get<Kind::Except>()); break;
      case Kind::Subquery: sort_list(node.get<Kind::Subquery>().order_by, false, reads.literal_sort_keys_refused); break;
      default:
        if (std::vector<Ordered>* list = aggregate_sort_list(node)) {
          const std::size_t before = list->size();
          std::erase_if(*list, [](const Ordered& item) { return is_constant_key(item.this_); });
          any = any || list->size() != before;
          if (list->empty() && node.is(Kind::GroupConcat)) node.get<Kind::GroupConcat>().order_by.reset();
          if (list->empty() && node.is(Kind::StringAgg)) node.get<Kind::StringAgg>().order_by.reset();
        }
        break;
    }
    return any ? rewritten(std::move(node)) : unchanged(std::move(node));
  };
  return rewrite_walk(std::move(statement),
                      acting_on({Kind::Select, Kind::Union, Kind::Intersect, Kind::Except, Kind::Subquery,
                                 Kind::GroupConcat, Kind::StringAgg, Kind::ArrayAgg},
                                rule),
                      changed);
}

}  // namespace vernatic::dialects
