// Comparing and hashing trees of records (expressions and plans alike) by their kinds, their
// compared fields (attrs()) and their children, with explicit stacks instead of recursion.
#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/planner/plan/expr.hpp"
#include "engine/planner/plan/function.hpp"
#include "engine/planner/plan/inline_stack.hpp"
#include "engine/planner/plan/plan.hpp"

namespace quorlane::planner::detail {

inline std::size_t hash_one(const std::string& s) { return std::hash<std::string>{}(s); }
template <typename T>
  requires std::is_integral_v<T> || std::is_enum_v<T>
std::size_t hash_one(T v) {
  return static_cast<std::size_t>(v);
}
inline std::size_t hash_one(const DataType& t) { return t.hash(); }
inline std::size_t hash_one(const ScalarValue& v) { return v.hash(); }
inline std::size_t hash_one(const TableReference& r) { return r.hash(); }
inline std::size_t hash_one(const Column& c) { return c.hash(); }
inline std::size_t hash_one(const FrameBound& b) {
  std::size_t h = static_cast<std::size_t>(b.kind);
  hash_mix(h, b.offset.hash());
  return h;
}
inline std::size_t hash_one(const WindowFrame& f) {
  std::size_t h = static_cast<std::size_t>(f.units);
  hash_mix(h, hash_one(f.start));
  hash_mix(h, hash_one(f.end));
  return h;
}
inline std::size_t hash_one(ScalarUdfKey k) { return k.udf ? k.udf->hash_value() : 0; }
inline std::size_t hash_one(AggregateUdfKey k) { return k.udf ? k.udf->hash_value() : 0; }
inline std::size_t hash_one(WindowDefinitionKey k) {
  if (k.def->aggregate) return k.def->aggregate->hash_value();
  return k.def->window ? k.def->window->hash_value() : 0;
}
inline std::size_t hash_one(SubqueryKey k) { return k.subquery->plan ? plan_hash(*k.subquery->plan) : 0; }
template <typename T>
inline std::size_t hash_one(const std::optional<T>& o);
template <typename A, typename B>
inline std::size_t hash_one(const std::pair<A, B>& p);
template <typename T>
inline std::size_t hash_one(const std::vector<T>& v) {
  std::size_t h = v.size();
  for (const T& x : v) hash_mix(h, hash_one(x));
  return h;
}
template <typename T>
inline std::size_t hash_one(const std::optional<T>& o) {
  return o ? hash_one(*o) ^ 0x5bd1e995 : 0x27d4eb2d;
}
template <typename A, typename B>
inline std::size_t hash_one(const std::pair<A, B>& p) {
  std::size_t h = hash_one(p.first);
  hash_mix(h, hash_one(p.second));
  return h;
}

template <typename Tuple>
std::size_t hash_attrs(const Tuple& t) {
  std::size_t h = 0;
  std::apply([&](const auto&... x) { (hash_mix(h, hash_one(x)), ...); }, t);
  return h;
}

// Equal when the trees have the same shape, kinds and fields and `same_rest` accepts each
// pair of nodes. children(node, out) appends a node's children to a stack.
template <typename Node, typename Children, typename SameRest>
bool tree_equal(const Node& a, const Node& b, Children&& children, SameRest&& same_rest) {
  struct Pair {
    const Node* x;
    const Node* y;
  };
  InlineStack<Pair> stack;
  stack.push_back({&a, &b});
  InlineStack<const Node*> xs, ys;
  while (!stack.empty()) {
    const Node* x = stack.back().x;
    const Node* y = stack.back().y;
    stack.pop_back();
    if (x == y) continue;
    if (x->kind() != y->kind()) return false;
    const bool same = x->visit([&](const auto& nx) {
      using T = std::decay_t<decltype(nx)>;
      return nx.attrs() == y->template as<T>()->attrs();
    });
    if (!same || !same_rest(*x, *y)) return false;
    xs.clear();
    ys.clear();
    children(*x, xs);
    children(*y, ys);
    if (xs.size() != ys.size()) return false;
    for (std::size_t i = xs.size(); i-- > 0;) stack.push_back({xs.data()[i], ys.data()[i]});
  }
  return true;
}

// Pre-order kinds, fields, what `rest` adds and child counts describe a tree uniquely.
template <typename Node, typename Children, typename Rest>
std::size_t tree_hash(const Node& root, Children&& children, Rest&& rest) {
  std::size_t h = 0;
  InlineStack<const Node*> stack;
  stack.push_back(&root);
  while (!stack.empty()) {
    const Node* x = stack.back();
    stack.pop_back();
    hash_mix(h, static_cast<std::size_t>(x->kind()));
    hash_mix(h, x->visit([](const auto& n) { return hash_attrs(n.attrs()); }));
    rest(*x, h);
    // children() appends: the children go on in reverse, so that the first is taken next.
    const std::size_t mark = stack.size();
    children(*x, stack);
    hash_mix(h, stack.size() - mark);
    std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
  }
  return h;
}

}  // namespace quorlane::planner::detail
