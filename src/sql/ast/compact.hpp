// Field types that keep the payload records small: most nodes carry no comments and no
// position, so those fields cost one pointer and no allocation while empty. They read like
// the std::vector and std::optional they stand for, so code written against those compiles.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sql/ast/compact_text.hpp"
#include "sql/ast/node_pool.hpp"
#include "sql/comments.hpp"
#include "sql/span.hpp"

namespace vernatic {

// An optional position: null while absent, whatever the size of a Span.
class OptSpan {
 public:
  OptSpan() noexcept = default;
  OptSpan(std::nullopt_t) noexcept {}
  OptSpan(const Span& s) : p_(node_new<Span>(s)) {}
  OptSpan(const std::optional<Span>& s) : p_(s ? node_new<Span>(*s) : nullptr) {}
  OptSpan(const OptSpan& o) : p_(o.p_ ? node_new<Span>(*o.p_) : nullptr) {}
  OptSpan(OptSpan&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  OptSpan& operator=(const OptSpan& o) {
    if (this != &o) set(o.p_);
    return *this;
  }
  OptSpan& operator=(OptSpan&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  OptSpan& operator=(const Span& s) {
    set(&s);
    return *this;
  }
  OptSpan& operator=(const std::optional<Span>& s) {
    set(s ? &*s : nullptr);
    return *this;
  }
  OptSpan& operator=(std::nullopt_t) noexcept {
    reset();
    return *this;
  }
  ~OptSpan() { node_delete(p_); }

  bool has_value() const noexcept { return p_ != nullptr; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  Span& operator*() noexcept { return *p_; }
  const Span& operator*() const noexcept { return *p_; }
  Span* operator->() noexcept { return p_; }
  const Span* operator->() const noexcept { return p_; }
  const Span& value() const {
    if (!p_) throw std::bad_optional_access();
    return *p_;
  }
  Span value_or(const Span& d) const { return p_ ? *p_ : d; }
  Span& emplace(const Span& s = Span{}) {
    set(&s);
    return *p_;
  }
  void reset() noexcept {
    node_delete(p_);
    p_ = nullptr;
  }
  operator std::optional<Span>() const { return p_ ? std::optional<Span>(*p_) : std::nullopt; }

  friend bool operator==(const OptSpan& a, const OptSpan& b) {
    return a.p_ == nullptr ? b.p_ == nullptr : b.p_ != nullptr && *a.p_ == *b.p_;
  }
  friend bool operator==(const OptSpan& a, const std::optional<Span>& b) {
    return a.p_ == nullptr ? !b.has_value() : b.has_value() && *a.p_ == *b;
  }
  friend bool operator==(const OptSpan& a, std::nullopt_t) noexcept { return a.p_ == nullptr; }

 private:
  void set(const Span* s) {
    if (!s) {
      reset();
    } else if (p_) {
      *p_ = *s;
    } else {
      p_ = node_new<Span>(*s);
    }
  }

  Span* p_ = nullptr;
};

}  // namespace vernatic
