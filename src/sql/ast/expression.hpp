// The syntax tree node handle and the machinery that the generated per-type code of
// nodes_gen.hpp builds on. Include "sql/ast/ast.hpp" rather than this file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "sql/ast/compact.hpp"
#include "sql/ast/kinds_gen.hpp"
#include "sql/ast/node_pool.hpp"
#include "sql/span.hpp"

namespace vernatic {

class Expression;
template <Kind K>
struct KindPayload;

// Work lists of the generic operations: they walk the tree with explicit stacks so that
// a deep tree (a long chain of operators) costs heap, not call stack.
using CloneWork = std::vector<std::pair<const Expression*, Expression*>>;
using EqWork = std::vector<std::pair<const Expression*, const Expression*>>;
using TakeWork = std::vector<Expression>;
class DebugOut;

// The callback of the complete child traversal (for_each_child), as a pointer pair, so
// that the generated traversal is compiled once and serves every caller.
struct ChildVisit {
  void* context;
  void (*call)(void* context, Expression& child);
  // Set by the searches, which only gather the children: each is added here instead of called.
  std::vector<const Expression*>* gather = nullptr;
  void operator()(Expression& child) const {
    if (gather) {
      gather->push_back(&child);
      return;
    }
    call(context, child);
  }
};

// One syntax tree node: a kind and the payload that the kind fixes. Move-only; copies are
// made with clone(). A node whose payload is an empty record (Null, Pi ...) holds no
// allocation; a default-made or moved-from node is a Null node.
class Expression {
 public:
  Expression() noexcept = default;
  // A node of kind k with a default payload.
  explicit Expression(Kind k);
  Expression(Expression&& o) noexcept : p_(o.p_), kind_(o.kind_) {
    o.p_ = nullptr;
    o.kind_ = Kind::Null;
  }
  Expression& operator=(Expression&& o) noexcept {
    if (this != &o) {
      // o may live inside this node's own subtree: detach it before releasing ours.
      void* np = o.p_;
      Kind nk = o.kind_;
      o.p_ = nullptr;
      o.kind_ = Kind::Null;
      release();
      p_ = np;
      kind_ = nk;
    }
    return *this;
  }
  Expression(const Expression&) = delete;
  Expression& operator=(const Expression&) = delete;
  ~Expression() { release(); }

  template <Kind K>
  static Expression make(typename KindPayload<K>::type payload);
  template <Kind K>
  static Expression make();

  Kind kind() const noexcept { return kind_; }
  bool is(Kind k) const noexcept { return kind_ == k; }
  const char* kind_name() const noexcept;
  // The position of the kind in the declared order, from 1.
  std::uint16_t kind_number() const noexcept { return static_cast<std::uint16_t>(kind_); }

  // The payload of kind K; the node must be of that kind.
  template <Kind K>
  typename KindPayload<K>::type& get();
  template <Kind K>
  const typename KindPayload<K>::type& get() const;
  template <Kind K>
  typename KindPayload<K>::type* get_if();
  template <Kind K>
  const typename KindPayload<K>::type* get_if() const;
  // The payload as record T when this kind carries a T (any of the kinds sharing it).
  template <typename T>
  T* get_as();
  template <typename T>
  const T* get_as() const;

  Expression clone() const;
  friend bool operator==(const Expression& a, const Expression& b);

  // Constructors that fill every other field with its default.
  static Expression integer_literal(std::int64_t value);
  static Expression string_literal(std::string_view text);
  static Expression string_literal_owned(std::string&& text);
  static Expression string_literal_cloned(const std::string& text);
  static Expression identifier(std::string_view name);
  static Expression column(std::string_view name);
  static Expression column_from_string(const std::string& name);
  static Expression column_owned(std::string&& name);
  static Expression qualified_column(std::string_view table, std::string_view name);

  // The raw payload; null for the kinds with an empty record.
  const void* payload_ptr() const noexcept { return p_; }

 private:
  friend void drain_clone(CloneWork& w);
  friend void take_val(Expression& e, TakeWork& w);
  Expression(Kind k, void* p) noexcept : p_(p), kind_(k) {}
  // Inlined: most releases are of moved-from nodes, which a call only to test p_ made costly.
  [[gnu::always_inline]] void release() noexcept {
    if (p_) destroy_tree(kind_, p_);
    p_ = nullptr;
  }
  static void destroy_tree(Kind k, void* p) noexcept;

  void* p_ = nullptr;
  Kind kind_ = Kind::Null;
};

bool operator==(const Expression& a, const Expression& b);

// A query: a SELECT, a set operation or a bracketed query.
inline bool is_query(const Expression& e) {
  switch (e.kind()) {
    case Kind::Select:
    case Kind::Union:
    case Kind::Intersect:
    case Kind::Except:
    case Kind::Subquery: return true;
    default: return false;
  }
}

// An owning pointer with deep copy and equality through the pointee, for a type held
// inside itself (a DataType inside a DataType). Never null except after a move.
template <typename T>
class Box {
 public:
  Box() : p_(box_default(static_cast<T*>(nullptr))) {}
  // A template so that asking whether a Box is constructible from something never needs
  // T to be complete.
  template <typename U, std::enable_if_t<std::is_same_v<std::decay_t<U>, T>, int> = 0>
  explicit Box(U&& v) : p_(node_new<T>(std::forward<U>(v))) {}
  Box(Box&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  Box& operator=(Box&& o) noexcept {
    if (this != &o) {
      T* np = o.p_;
      o.p_ = nullptr;
      if (p_) box_delete(p_);
      p_ = np;
    }
    return *this;
  }
  Box(const Box&) = delete;
  Box& operator=(const Box&) = delete;
  ~Box() {
    if (p_) box_delete(p_);
  }
  T& operator*() noexcept { return *p_; }
  const T& operator*() const noexcept { return *p_; }
  T* operator->() noexcept { return p_; }
  const T* operator->() const noexcept { return p_; }
  T* get() noexcept { return p_; }
  const T* get() const noexcept { return p_; }

 private:
  T* p_;
};

// An optional value held through an owning pointer: one pointer wide, no allocation
// when absent. For large fields that are seldom present.
template <typename T>
class OptBox {
 public:
  OptBox() noexcept = default;
  OptBox(std::nullopt_t) noexcept {}
  template <typename U, std::enable_if_t<std::is_same_v<std::decay_t<U>, T>, int> = 0>
  OptBox(U&& v) : p_(node_new<T>(std::forward<U>(v))) {}
  OptBox(OptBox&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  OptBox& operator=(OptBox&& o) noexcept {
    if (this != &o) {
      T* np = o.p_;
      o.p_ = nullptr;
      reset();
      p_ = np;
    }
    return *this;
  }
  template <typename U, std::enable_if_t<std::is_same_v<std::decay_t<U>, T>, int> = 0>
  OptBox& operator=(U&& v) {
    T* np = node_new<T>(std::forward<U>(v));
    reset();
    p_ = np;
    return *this;
  }
  OptBox& operator=(std::nullopt_t) noexcept {
    reset();
    return *this;
  }
  OptBox(const OptBox&) = delete;
  OptBox& operator=(const OptBox&) = delete;
  ~OptBox() { reset(); }

  bool has_value() const noexcept { return p_ != nullptr; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  T& emplace() {
    T* np = box_default(static_cast<T*>(nullptr));
    reset();
    p_ = np;
    return *p_;
  }
  void reset() noexcept {
    if (p_) box_delete(p_);
    p_ = nullptr;
  }
  T& operator*() noexcept { return *p_; }
  const T& operator*() const noexcept { return *p_; }
  T* operator->() noexcept { return p_; }
  const T* operator->() const noexcept { return p_; }
  T* get() noexcept { return p_; }
  const T* get() const noexcept { return p_; }

 private:
  T* p_ = nullptr;
};

// ------------------------------------------------------------------ debug text writer

// Where debug text goes. write() returns false to stop the rendering.
class DebugSink {
 public:
  virtual ~DebugSink() = default;
  virtual bool write(std::string_view text) = 0;
};

// One chunk of output: a run of text in the writer's buffer, or a node still to be
// rendered (at the indentation that was current where it stands).
struct DebugChunk {
  std::size_t offset = 0;
  std::size_t length = 0;
  const Expression* node = nullptr;
  int level = 0;
  bool line_start = false;
};

// Writes the debug text of one value, without descending into child nodes: a child node
// becomes a pending chunk that run_debug renders later at the same position.
class DebugOut {
 public:
  DebugOut(bool pretty, int level, bool line_start)
      : pretty_(pretty), level_(level), line_start_(line_start) {}

  bool pretty() const noexcept { return pretty_; }
  // Starts over at another position, keeping the buffers.
  void restart(int level, bool line_start) {
    level_ = level;
    line_start_ = line_start;
    first_.clear();
    buf_.clear();
    chunks_.clear();
    flushed_ = 0;
  }
  void put(std::string_view s);
  // A text value, quoted and escaped (it never holds a line break).
  void put_text(std::string_view text);
  void node(const Expression& e);
  // Closes the pending run of text; the chunks are then complete.
  void flush();
  const std::vector<DebugChunk>& chunks() const noexcept { return chunks_; }
  std::string_view text(const DebugChunk& c) const noexcept {
    return std::string_view(buf_).substr(c.offset, c.length);
  }

  void begin_struct(const char* name);
  void field(const char* name);
  void end_field() {
    if (pretty_) put(",\n");
  }
  void end_struct();
  void begin_tuple(const char* name);
  void begin_item();
  void end_item() {
    if (pretty_) put(",\n");
  }
  void end_tuple();
  void begin_list(bool nonempty);
  void end_list(bool nonempty);

 private:
  bool pretty_;
  int level_;
  bool line_start_;
  std::string buf_;
  std::size_t flushed_ = 0;  // end of the text already in chunks_
  std::vector<DebugChunk> chunks_;
  std::vector<bool> first_;
};

// Writes out what o holds, rendering its pending nodes (and theirs) in place.
bool run_debug(DebugOut& o, DebugSink& sink);

// The text of a text value and of a character value, quoted and escaped.
void append_debug_text(std::string& out, std::string_view text);
void append_debug_char(std::string& out, char32_t c);

// ------------------------------------------------------------------ generic operations

void drain_clone(CloneWork& w);
bool drain_eq(EqWork& w);

namespace ast_detail {
extern const char* const kKindNames[];
extern const char* const kPayloadNames[];
extern const std::uint16_t kPayloadIds[];
void payload_delete(Kind k, void* p) noexcept;
void* payload_new_default(Kind k);
void* payload_clone(Kind k, const void* s, CloneWork& w);
bool payload_eq(Kind k, const void* a, const void* b, EqWork& w);
void payload_take(Kind k, void* p, TakeWork& w);
void payload_debug(Kind k, const void* p, DebugOut& o);
void payload_children(Kind k, void* p, ChildVisit& f);
}  // namespace ast_detail

// Operations on the leaves and containers of records. The generated code declares the
// same four operations for every record and enum.
template <typename T>
inline constexpr bool kPlainValue =
    std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, std::string> || std::is_same_v<T, Span> ||
    std::is_same_v<T, Comments> || std::is_same_v<T, OptSpan> || std::is_same_v<T, CompactText>;

template <typename T, std::enable_if_t<kPlainValue<T>, int> = 0>
inline void clone_val(const T& s, T& d, CloneWork&) {
  d = s;
}
template <typename T, std::enable_if_t<kPlainValue<T>, int> = 0>
inline bool eq_val(const T& a, const T& b, EqWork&) {
  return a == b;
}
template <typename T, std::enable_if_t<kPlainValue<T>, int> = 0>
inline void take_val(T&, TakeWork&) {}
template <typename T, std::enable_if_t<kPlainValue<T>, int> = 0>
inline void children_val(T&, ChildVisit&) {}

inline void clone_val(const Expression& s, Expression& d, CloneWork& w) { w.emplace_back(&s, &d); }
inline bool eq_val(const Expression& a, const Expression& b, EqWork& w) {
  if (a.kind() != b.kind()) return false;
  w.emplace_back(&a, &b);
  return true;
}
// Called for every child field of every payload freed: inline.
inline void take_val(Expression& e, TakeWork& w) {
  if (e.p_) w.push_back(std::move(e));
}
// A child node is handed over, not entered.
inline void children_val(Expression& e, ChildVisit& f) { f(e); }

void debug_val(const std::string& v, DebugOut& o);
void debug_val(const CompactText& v, DebugOut& o);
void debug_val(bool v, DebugOut& o);
void debug_val(char32_t v, DebugOut& o);
void debug_val(std::uint32_t v, DebugOut& o);
void debug_val(std::uint64_t v, DebugOut& o);
void debug_val(std::int32_t v, DebugOut& o);
void debug_val(std::int64_t v, DebugOut& o);
void debug_val(const Span& v, DebugOut& o);
void debug_val(const Comments& v, DebugOut& o);
void debug_val(const OptSpan& v, DebugOut& o);
inline void debug_val(const Expression& e, DebugOut& o) { o.node(e); }

template <typename T>
void clone_val(const std::optional<T>& s, std::optional<T>& d, CloneWork& w);
template <typename T>
bool eq_val(const std::optional<T>& a, const std::optional<T>& b, EqWork& w);
template <typename T>
void take_val(std::optional<T>& v, TakeWork& w);
template <typename T>
void debug_val(const std::optional<T>& v, DebugOut& o);
template <typename T>
void clone_val(const std::vector<T>& s, std::vector<T>& d, CloneWork& w);
template <typename T>
bool eq_val(const std::vector<T>& a, const std::vector<T>& b, EqWork& w);
template <typename T>
void take_val(std::vector<T>& v, TakeWork& w);
template <typename T>
void debug_val(const std::vector<T>& v, DebugOut& o);
template <typename A, typename B>
void clone_val(const std::pair<A, B>& s, std::pair<A, B>& d, CloneWork& w);
template <typename A, typename B>
bool eq_val(const std::pair<A, B>& a, const std::pair<A, B>& b, EqWork& w);
template <typename A, typename B>
void take_val(std::pair<A, B>& v, TakeWork& w);
template <typename A, typename B>
void debug_val(const std::pair<A, B>& v, DebugOut& o);
template <typename A, typename B, typename C>
void clone_val(const std::tuple<A, B, C>& s, std::tuple<A, B, C>& d, CloneWork& w);
template <typename A, typename B, typename C>
bool eq_val(const std::tuple<A, B, C>& a, const std::tuple<A, B, C>& b, EqWork& w);
template <typename A, typename B, typename C>
void take_val(std::tuple<A, B, C>& v, TakeWork& w);
template <typename A, typename B, typename C>
void debug_val(const std::tuple<A, B, C>& v, DebugOut& o);
template <typename T>
void clone_val(const Box<T>& s, Box<T>& d, CloneWork& w);
template <typename T>
bool eq_val(const Box<T>& a, const Box<T>& b, EqWork& w);
template <typename T>
void take_val(Box<T>& v, TakeWork& w);
template <typename T>
void debug_val(const Box<T>& v, DebugOut& o);

template <typename T>
void children_val(std::optional<T>& v, ChildVisit& f);
template <typename T>
void children_val(std::vector<T>& v, ChildVisit& f);
template <typename A, typename B>
void children_val(std::pair<A, B>& v, ChildVisit& f);
template <typename A, typename B, typename C>
void children_val(std::tuple<A, B, C>& v, ChildVisit& f);
template <typename T>
void children_val(Box<T>& v, ChildVisit& f);
template <typename T>
void children_val(OptBox<T>& v, ChildVisit& f);

template <typename T>
void clone_val(const OptBox<T>& s, OptBox<T>& d, CloneWork& w);
template <typename T>
bool eq_val(const OptBox<T>& a, const OptBox<T>& b, EqWork& w);
template <typename T>
void take_val(OptBox<T>& v, TakeWork& w);
template <typename T>
void debug_val(const OptBox<T>& v, DebugOut& o);

template <typename T>
void clone_val(const std::optional<T>& s, std::optional<T>& d, CloneWork& w) {
  if (s) {
    d.emplace();
    clone_val(*s, *d, w);
  } else {
    d.reset();
  }
}
template <typename T>
bool eq_val(const std::optional<T>& a, const std::optional<T>& b, EqWork& w) {
  if (a.has_value() != b.has_value()) return false;
  return !a || eq_val(*a, *b, w);
}
template <typename T>
void take_val(std::optional<T>& v, TakeWork& w) {
  if (v) take_val(*v, w);
}
template <typename T>
void debug_val(const std::optional<T>& v, DebugOut& o) {
  if (!v) {
    o.put("None");
    return;
  }
  o.begin_tuple("Some");
  o.begin_item();
  debug_val(*v, o);
  o.end_item();
  o.end_tuple();
}

template <typename T>
void clone_val(const OptBox<T>& s, OptBox<T>& d, CloneWork& w) {
  if (s) {
    clone_val(*s, d.emplace(), w);
  } else {
    d.reset();
  }
}
template <typename T>
bool eq_val(const OptBox<T>& a, const OptBox<T>& b, EqWork& w) {
  if (a.has_value() != b.has_value()) return false;
  return !a || eq_val(*a, *b, w);
}
template <typename T>
void take_val(OptBox<T>& v, TakeWork& w) {
  if (v) take_val(*v, w);
}
template <typename T>
void debug_val(const OptBox<T>& v, DebugOut& o) {
  if (!v) {
    o.put("None");
    return;
  }
  o.begin_tuple("Some");
  o.begin_item();
  debug_val(*v, o);
  o.end_item();
  o.end_tuple();
}

template <typename T>
void clone_val(const std::vector<T>& s, std::vector<T>& d, CloneWork& w) {
  // Sized once: the work list keeps pointers into d.
  d.clear();
  d.resize(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) clone_val(s[i], d[i], w);
}
template <typename T>
bool eq_val(const std::vector<T>& a, const std::vector<T>& b, EqWork& w) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!eq_val(a[i], b[i], w)) return false;
  return true;
}
template <typename T>
void take_val(std::vector<T>& v, TakeWork& w) {
  for (auto& x : v) take_val(x, w);
}
template <typename T>
void debug_val(const std::vector<T>& v, DebugOut& o) {
  o.begin_list(!v.empty());
  for (const auto& x : v) {
    o.begin_item();
    debug_val(x, o);
    o.end_item();
  }
  o.end_list(!v.empty());
}

template <typename A, typename B>
void clone_val(const std::pair<A, B>& s, std::pair<A, B>& d, CloneWork& w) {
  clone_val(s.first, d.first, w);
  clone_val(s.second, d.second, w);
}
template <typename A, typename B>
bool eq_val(const std::pair<A, B>& a, const std::pair<A, B>& b, EqWork& w) {
  return eq_val(a.first, b.first, w) && eq_val(a.second, b.second, w);
}
template <typename A, typename B>
void take_val(std::pair<A, B>& v, TakeWork& w) {
  take_val(v.first, w);
  take_val(v.second, w);
}
template <typename A, typename B>
void debug_val(const std::pair<A, B>& v, DebugOut& o) {
  o.begin_tuple("");
  o.begin_item();
  debug_val(v.first, o);
  o.end_item();
  o.begin_item();
  debug_val(v.second, o);
  o.end_item();
  o.end_tuple();
}

template <typename A, typename B, typename C>
void clone_val(const std::tuple<A, B, C>& s, std::tuple<A, B, C>& d, CloneWork& w) {
  clone_val(std::get<0>(s), std::get<0>(d), w);
  clone_val(std::get<1>(s), std::get<1>(d), w);
  clone_val(std::get<2>(s), std::get<2>(d), w);
}
template <typename A, typename B, typename C>
bool eq_val(const std::tuple<A, B, C>& a, const std::tuple<A, B, C>& b, EqWork& w) {
  return eq_val(std::get<0>(a), std::get<0>(b), w) && eq_val(std::get<1>(a), std::get<1>(b), w) &&
         eq_val(std::get<2>(a), std::get<2>(b), w);
}
template <typename A, typename B, typename C>
void take_val(std::tuple<A, B, C>& v, TakeWork& w) {
  take_val(std::get<0>(v), w);
  take_val(std::get<1>(v), w);
  take_val(std::get<2>(v), w);
}
template <typename A, typename B, typename C>
void debug_val(const std::tuple<A, B, C>& v, DebugOut& o) {
  o.begin_tuple("");
  o.begin_item();
  debug_val(std::get<0>(v), o);
  o.end_item();
  o.begin_item();
  debug_val(std::get<1>(v), o);
  o.end_item();
  o.begin_item();
  debug_val(std::get<2>(v), o);
  o.end_item();
  o.end_tuple();
}

template <typename T>
void clone_val(const Box<T>& s, Box<T>& d, CloneWork& w) {
  clone_val(*s, *d, w);
}
template <typename T>
bool eq_val(const Box<T>& a, const Box<T>& b, EqWork& w) {
  return eq_val(*a, *b, w);
}
template <typename T>
void take_val(Box<T>& v, TakeWork& w) {
  if (v.get()) take_val(*v, w);
}
template <typename T>
void debug_val(const Box<T>& v, DebugOut& o) {
  debug_val(*v, o);
}

template <typename T>
void children_val(std::optional<T>& v, ChildVisit& f) {
  if (v) children_val(*v, f);
}
template <typename T>
void children_val(std::vector<T>& v, ChildVisit& f) {
  for (auto& x : v) children_val(x, f);
}
template <typename A, typename B>
void children_val(std::pair<A, B>& v, ChildVisit& f) {
  children_val(v.first, f);
  children_val(v.second, f);
}
template <typename A, typename B, typename C>
void children_val(std::tuple<A, B, C>& v, ChildVisit& f) {
  children_val(std::get<0>(v), f);
  children_val(std::get<1>(v), f);
  children_val(std::get<2>(v), f);
}
template <typename T>
void children_val(Box<T>& v, ChildVisit& f) {
  if (v.get()) children_val(*v, f);
}
template <typename T>
void children_val(OptBox<T>& v, ChildVisit& f) {
  if (v) children_val(*v, f);
}

}  // namespace vernatic
