// The SQL engine's syntax tree: the node handle `Expression`, its 922 kinds, their
// payload records and enums (generated from nodes.def), and the operations on them.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <string_view>

#include "sql/ast/expression.hpp"
#include "sql/ast/nodes_gen.hpp"

namespace vernatic {

// ------------------------------------------------------------------ payload access

template <Kind K>
Expression Expression::make(typename KindPayload<K>::type payload) {
  using P = typename KindPayload<K>::type;
  if constexpr (kind_is_empty(K)) {
    (void)payload;
    return Expression(K, nullptr);
  } else {
    return Expression(K, node_new<P>(std::move(payload)));
  }
}

template <Kind K>
Expression Expression::make() {
  using P = typename KindPayload<K>::type;
  if constexpr (kind_is_empty(K)) {
    return Expression(K, nullptr);
  } else {
    return Expression(K, node_new_default<P>());
  }
}

template <Kind K>
typename KindPayload<K>::type& Expression::get() {
  using P = typename KindPayload<K>::type;
  assert(kind_ == K && "payload of another kind");
  if constexpr (kind_is_empty(K)) {
    static P empty;
    return empty;
  } else {
    return *static_cast<P*>(p_);
  }
}

template <Kind K>
const typename KindPayload<K>::type& Expression::get() const {
  return const_cast<Expression*>(this)->get<K>();
}

template <Kind K>
typename KindPayload<K>::type* Expression::get_if() {
  return kind_ == K ? &get<K>() : nullptr;
}

template <Kind K>
const typename KindPayload<K>::type* Expression::get_if() const {
  return kind_ == K ? &const_cast<Expression*>(this)->get<K>() : nullptr;
}

template <typename T>
T* Expression::get_as() {
  static_assert(PayloadId<T>::value != 0, "no node kind carries this type");
  if (ast_detail::kPayloadIds[static_cast<std::size_t>(kind_)] != PayloadId<T>::value) return nullptr;
  if (!p_) {
    static T empty;
    return &empty;
  }
  return static_cast<T*>(p_);
}

template <typename T>
const T* Expression::get_as() const {
  return const_cast<Expression*>(this)->get_as<T>();
}

// Whether a join pairs each row with the other side's nearest row (AS OF, of any side).
constexpr bool is_as_of(JoinKind k) noexcept {
  return k == JoinKind::AsOf || k == JoinKind::AsOfLeft || k == JoinKind::AsOfRight;
}

// The expression inside any number of enclosing parentheses (the node itself when it has none).
inline const Expression& without_parens(const Expression& e) {
  const Expression* x = &e;
  while (const Paren* p = x->get_if<Kind::Paren>()) x = &p->this_;
  return *x;
}
inline Expression& without_parens(Expression& e) {
  Expression* x = &e;
  while (Paren* p = x->get_if<Kind::Paren>()) x = &p->this_;
  return *x;
}
// The same, taken out of its parentheses.
inline Expression take_without_parens(Expression e) {
  while (Paren* p = e.get_if<Kind::Paren>()) {
    Expression inner = std::move(p->this_);
    e = std::move(inner);
  }
  return e;
}

// The name of a kind, as declared.
const char* kind_name(Kind k) noexcept;
// The kind of a name, or absent.
std::optional<Kind> kind_from_name(std::string_view name) noexcept;

// ------------------------------------------------------------------ debug text

// The debug text of any tree value (a node, a record, an enum), compact or pretty.
template <typename T>
bool write_debug(const T& v, DebugSink& sink, bool pretty = false) {
  DebugOut o(pretty, 0, true);
  debug_val(v, o);
  o.flush();
  return run_debug(o, sink);
}

template <typename T>
std::string debug_string(const T& v, bool pretty = false) {
  struct StringSink final : DebugSink {
    std::string s;
    bool write(std::string_view t) override {
      s.append(t);
      return true;
    }
  } sink;
  (void)write_debug(v, sink, pretty);
  return std::move(sink.s);
}

// ------------------------------------------------------------------ display text

// The short text form of a literal and of a node.
std::string display_text(const Literal& lit);
std::string display_text(const Expression& e);
bool write_display(const Expression& e, DebugSink& sink);

// The text of an identifier: its name, in double quotes when it was quoted.
std::string identifier_text(const Identifier& id);

// ------------------------------------------------------------------ record constructors

Identifier make_identifier(std::string_view name);
Identifier make_quoted_identifier(std::string_view name);
Function make_function(std::string_view name, std::vector<Expression> args);
// CREATE SCHEMA of a one-part, unquoted name, every other field at its default.
CreateSchema make_create_schema(std::string name);

// The pseudocolumn a name stands for, whatever its letter case; absent for other names.
std::optional<PseudocolumnKind> pseudocolumn_kind_from_name(std::string_view name);

}  // namespace vernatic
