// Hashing the fields records compare by (their attrs()), for expressions and plans alike.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/planner/plan/expr.hpp"
#include "engine/planner/plan/function.hpp"
#include "engine/planner/plan/plan.hpp"

namespace quorlane::planner::detail {

inline std::size_t hash_one(const std::string& s) { return std::hash<std::string>{}(s); }
// Restricted to integers and enums, so that a type without an overload fails to compile instead of
// being converted.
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
// A null function hashes to 0, in step with the key comparison, where two nulls are equal.
inline std::size_t hash_one(ScalarUdfKey k) { return k.udf ? k.udf->hash_value() : 0; }
inline std::size_t hash_one(AggregateUdfKey k) { return k.udf ? k.udf->hash_value() : 0; }
// The aggregate is asked first, as in the comparison of these keys, so equal definitions take the
// same branch.
inline std::size_t hash_one(WindowDefinitionKey k) {
  if (k.def->aggregate) return k.def->aggregate->hash_value();
  return k.def->window ? k.def->window->hash_value() : 0;
}
inline std::size_t hash_one(SubqueryKey k) { return k.subquery->plan ? plan_hash(*k.subquery->plan) : 0; }
// Declared before the vector overload that may call them. For an element such as a pair of
// strings, argument-dependent lookup searches only std and would miss a later declaration.
template <typename T>
inline std::size_t hash_one(const std::optional<T>& o);
template <typename A, typename B>
inline std::size_t hash_one(const std::pair<A, B>& p);
template <typename T>
inline std::size_t hash_one(const std::vector<T>& v) {
  // Starting from the size lets the length take part in the hash; an empty vector gives 0.
  std::size_t h = v.size();
  for (const T& x : v) hash_mix(h, hash_one(x));
  return h;
}
template <typename T>
inline std::size_t hash_one(const std::optional<T>& o) {
  // The constants keep an empty optional apart from one holding a value that hashes to 0: the
  // first gives 0x27d4eb2d, the second 0x5bd1e995.
  return o ? hash_one(*o) ^ 0x5bd1e995 : 0x27d4eb2d;
}
template <typename A, typename B>
inline std::size_t hash_one(const std::pair<A, B>& p) {
  std::size_t h = hash_one(p.first);
  hash_mix(h, hash_one(p.second));
  return h;
}

// Mixes the fields from left to right; an empty tuple gives 0.
template <typename Tuple>
std::size_t hash_attrs(const Tuple& t) {
  std::size_t h = 0;
  std::apply([&](const auto&... x) { (hash_mix(h, hash_one(x)), ...); }, t);
  return h;
}

}  // namespace quorlane::planner::detail
