// The fields of a record that are seldom set (comments, positions, a qualifier), kept in one
// block allocated on the first write, so that a record without them costs one pointer.
// Readers see the defaults while the block is absent.
#pragma once

#include <type_traits>
#include <utility>

#include "sql/ast/node_pool.hpp"

namespace vernatic {

// Whether a side field's value is its default, so that storing it needs no block.
template <typename T>
bool side_unset(const T& v) noexcept {
  if constexpr (std::is_same_v<T, bool>) {
    return !v;
  } else if constexpr (requires { v.empty(); }) {
    return v.empty();
  } else {
    return !v;
  }
}

template <typename T>
class SideBlockCore {
 public:
  SideBlockCore() noexcept = default;
  SideBlockCore(SideBlockCore&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  SideBlockCore& operator=(SideBlockCore&& o) noexcept {
    if (this != &o) {
      node_delete(p_);
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  SideBlockCore(const SideBlockCore&) = delete;
  SideBlockCore& operator=(const SideBlockCore&) = delete;
  ~SideBlockCore() { node_delete(p_); }

  explicit operator bool() const noexcept { return p_ != nullptr; }
  T* operator->() noexcept { return p_; }
  const T* operator->() const noexcept { return p_; }
  const T& get() const noexcept { return p_ ? *p_ : empty(); }
  T& ensure() {
    if (!p_) p_ = node_new_default<T>();
    return *p_;
  }

 protected:
  T* p_ = nullptr;

 private:
  static const T& empty() noexcept {
    static const T e{};
    return e;
  }
};

// Move-only while a field is (a boxed one); a record whose side fields all copy stays
// copyable, as it was with the fields in place.
template <typename T, bool Copies = std::is_copy_constructible_v<T>>
class SideBlock : public SideBlockCore<T> {};

template <typename T>
class SideBlock<T, true> : public SideBlockCore<T> {
 public:
  SideBlock() noexcept = default;
  SideBlock(SideBlock&&) noexcept = default;
  SideBlock& operator=(SideBlock&&) noexcept = default;
  SideBlock(const SideBlock& o) : SideBlockCore<T>() { this->p_ = o.p_ ? node_new<T>(*o.p_) : nullptr; }
  SideBlock& operator=(const SideBlock& o) {
    if (this != &o) {
      if (!o.p_) {
        node_delete(this->p_);
        this->p_ = nullptr;
      } else if (this->p_) {
        *this->p_ = *o.p_;
      } else {
        this->p_ = node_new<T>(*o.p_);
      }
    }
    return *this;
  }
  ~SideBlock() = default;
};

}  // namespace vernatic
