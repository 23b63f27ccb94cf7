/*
 * Walks a syntax tree by static type: visit picks a branch at compile time, calls the visitor's
 * hook where the type has one, and goes on through the tuple that fields() returns. The public
 * overloads differ in constness, since T is deduced const for the read-only ones. One stopped flag
 * in the walker ends the walk: once a hook returns Stop, later visits return at once and run gives
 * false.
 */
#include "engine/gsp/walk.hpp"

#include <iterator>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorlane::gsp {
namespace {

template <typename T> struct is_own : std::false_type {};
template <typename T> struct is_own<Own<T>> : std::true_type {};
template <typename T> struct is_vector : std::false_type {};
template <typename T, typename A> struct is_vector<std::vector<T, A>> : std::true_type {};
template <typename T> struct is_optional : std::false_type {};
template <typename T> struct is_optional<std::optional<T>> : std::true_type {};
template <typename T> struct is_variant : std::false_type {};
template <typename... T> struct is_variant<std::variant<T...>> : std::true_type {};
template <typename T> struct is_pair : std::false_type {};
template <typename A, typename B> struct is_pair<std::pair<A, B>> : std::true_type {};
template <typename T>
concept HasFields = requires(T& t) { t.fields(); };

template <typename V>
struct Walker {
  V& v;
  bool stopped = false;

  // Children of a node, in the order of its field list.
  template <typename T>
  void children(T& x) {
    // The fold visits the fields left to right and cannot break off, so after a Stop the remaining
    // calls return at visit's first line.
    std::apply([&](auto&... f) { (visit(f), ...); }, x.fields());
  }

  template <typename T>
  void visit(T& x) {
    if (stopped) return;
    using U = std::remove_const_t<T>;
    // Types with hooks are matched before the HasFields branch, which would walk them without
    // calling a hook; a type no branch matches is a leaf and is passed over.
    if constexpr (std::is_same_v<U, Expr>) {
      expr(x);
    } else if constexpr (std::is_same_v<U, Query>) {
      query(x);
    } else if constexpr (std::is_same_v<U, TableFactor>) {
      hooked(x, [&] { return v.table_factor(x); });
    } else if constexpr (std::is_same_v<U, Statement>) {
      vernatic::maybe_grow([&] {
        const WalkControl c = v.statement(x);
        if (c == WalkControl::Stop) {
          stopped = true;
          return;
        }
        // SkipChildren also leaves here, so leave_statement is not called for a skipped statement;
        // a skipped query does still get leave_query.
        if (c != WalkControl::Continue) return;
        children(x);
        if (!stopped) v.leave_statement(x);
      });
    } else if constexpr (std::is_same_v<U, Select>) {
      v.enter_select(x);
      children(x);
      // Not guarded by stopped: a Stop among the children is still followed by leave_select,
      // unlike leave_query.
      v.leave_select(x);
    } else if constexpr (is_own<U>::value) {
      // Owned children are where trees grow deep (long set-operation chains among them).
      if (!x) return;
      vernatic::maybe_grow([&] {
        if constexpr (std::is_const_v<T>) visit(std::as_const(*x));
        else visit(*x);
      });
    } else if constexpr (is_vector<U>::value) {
      for (auto& e : x) {
        visit(e);
        if (stopped) return;
      }
    } else if constexpr (is_optional<U>::value) {
      if (x) visit(*x);
    } else if constexpr (is_variant<U>::value) {
      std::visit([&](auto& a) { visit(a); }, x);
    } else if constexpr (is_pair<U>::value) {
      visit(x.first);
      visit(x.second);
    } else if constexpr (HasFields<U>) {
      children(x);
    }
  }

  template <typename T, typename Hook>
  void hooked(T& x, Hook&& hook) {
    vernatic::maybe_grow([&] {
      const WalkControl c = hook();
      if (c == WalkControl::Stop) {
        stopped = true;
        return;
      }
      if (c == WalkControl::Continue) children(x);
    });
  }

  template <typename Q>
  void query(Q& q) {
    vernatic::maybe_grow([&] {
      const WalkControl c = v.enter_query(q);
      if (c == WalkControl::Stop) {
        stopped = true;
        return;
      }
      if (c == WalkControl::Continue) children(q);
      if (!stopped) v.leave_query(q);
    });
  }

  template <typename E>
  void expr(E& root) {
    vernatic::maybe_grow([&] {
      // Down the left side of operator chains first, hooks in pre-order; then the right
      // operands from the deepest one up.
      using P = std::conditional_t<std::is_const_v<E>, const Expr*, Expr*>;
      // Most chains are short: their first links stay here, only longer ones take a list.
      P near[8];
      std::size_t held = 0;
      std::vector<P> far;
      P cur = &root;
      // For a + b + c the hooks run on the outer +, the inner + and a, with both operators held;
      // the right operands then follow, b from the inner one and c from the outer.
      while (cur) {
        const WalkControl c = v.expression(*cur);
        if (c == WalkControl::Stop) {
          stopped = true;
          return;
        }
        // The skipped operator is not held, so its right operand is left out too, while those of
        // the operators above it are still visited.
        if (c == WalkControl::SkipChildren) break;
        // Tested after the hook, so that a replacement written into the node decides whether the
        // chain goes on.
        auto* b = cur->template as<BinaryOp>();
        if (!b) {
          children(*cur);
          break;
        }
        if (held < std::size(near)) near[held++] = cur;
        else far.push_back(cur);
        cur = b->left.get();
      }
      const auto right_of = [&](P link) {
        auto* b = link->template as<BinaryOp>();
        if (b && b->right) {
          if constexpr (std::is_const_v<E>) visit(std::as_const(*b->right));
          else visit(*b->right);
        }
      };
      // The links in far are the deeper ones, so they go first: with ten links, the tenth and
      // ninth come from here and the eighth to first from near.
      for (auto it = far.rbegin(); it != far.rend() && !stopped; ++it) right_of(*it);
      for (std::size_t i = held; i-- > 0 && !stopped;) right_of(near[i]);
    });
  }
};

template <typename T, typename V>
bool run(T& node, V& v) {
  Walker<V> w{v};
  w.visit(node);
  return !w.stopped;
}

}  // namespace

bool walk(const Statement& s, Visitor& v) { return run(s, v); }
bool walk(const Query& q, Visitor& v) { return run(q, v); }
bool walk(const Expr& e, Visitor& v) { return run(e, v); }
bool walk(const TableFactor& f, Visitor& v) { return run(f, v); }
bool walk(Statement& s, MutVisitor& v) { return run(s, v); }
bool walk(Query& q, MutVisitor& v) { return run(q, v); }
bool walk(Expr& e, MutVisitor& v) { return run(e, v); }
bool walk(TableFactor& f, MutVisitor& v) { return run(f, v); }

void for_each_run_statement(const Statement& s, const std::function<void(const Statement&)>& f) {
  struct Runs : Visitor {
    const std::function<void(const Statement&)>& f;
    explicit Runs(const std::function<void(const Statement&)>& fn) : f(fn) {}
    WalkControl statement(const Statement& st) override {
      // Neither a plain EXPLAIN nor the statement under it reaches f; with analyze set, f gets the
      // EXPLAIN before the statement it holds.
      if (const auto* e = st.as<Explain>(); e && !e->analyze) return WalkControl::SkipChildren;
      f(st);
      return WalkControl::Continue;
    }
  } runs(f);
  walk(s, runs);
}

}  // namespace quorlane::gsp
