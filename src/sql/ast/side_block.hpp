// The fields of a record that are seldom set (comments, positions, a qualifier), kept in one
// block allocated on the first write, so that a record without them costs one pointer.
// Readers see the defaults while the block is absent.
#pragma once

#include <utility>

namespace vernatic {

template <typename T>
class SideBlock {
 public:
  SideBlock() noexcept = default;
  SideBlock(SideBlock&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  SideBlock& operator=(SideBlock&& o) noexcept {
    if (this != &o) {
      delete p_;
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  SideBlock(const SideBlock&) = delete;
  SideBlock& operator=(const SideBlock&) = delete;
  ~SideBlock() { delete p_; }

  explicit operator bool() const noexcept { return p_ != nullptr; }
  T* operator->() noexcept { return p_; }
  const T* operator->() const noexcept { return p_; }
  const T& get() const noexcept { return p_ ? *p_ : empty(); }
  T& ensure() {
    if (!p_) p_ = new T();
    return *p_;
  }

 private:
  static const T& empty() noexcept {
    static const T e{};
    return e;
  }

  T* p_ = nullptr;
};

}  // namespace vernatic
