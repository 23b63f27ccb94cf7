// The heap blocks of tree nodes (payload records, side blocks, boxed values, long texts).
// A tree is made and dropped a node at a time, hundreds of thousands of small blocks for a
// long script, which overflows the C library's small per-thread cache and sends most of
// them through its slower paths. Here each thread keeps the blocks it frees, by size
// class, and hands them out again; beyond a bound per class they go back to the C library.
//
// Every block is obtained from the C library on its own, so a block may be freed on any
// thread: the freeing thread keeps it or returns it. A thread's blocks are returned when
// it ends. Under AddressSanitizer the pool is bypassed, so that a use after free is still
// caught.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define QL_NODE_POOL_BYPASS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QL_NODE_POOL_BYPASS 1
#endif
#endif

namespace vernatic::node_pool {

// Blocks up to this size are kept; a size is rounded up to a multiple of kGrain.
inline constexpr std::size_t kGrain = 16;
inline constexpr std::size_t kMaxPooled = 256;
inline constexpr std::size_t kClasses = kMaxPooled / kGrain;
// What one thread keeps per class at most, in bytes (so more of the small blocks).
inline constexpr std::size_t kKeepBytesPerClass = 64 * 1024;

constexpr std::size_t class_size(std::size_t n) noexcept { return (n + kGrain - 1) / kGrain * kGrain; }
constexpr std::size_t keep_limit(std::size_t size) noexcept { return kKeepBytesPerClass / class_size(size); }

// A block of at least n bytes, aligned for any fundamental type; throws std::bad_alloc.
void* allocate(std::size_t n);
// Gives back a block that allocate(n) returned, with the same n.
void deallocate(void* p, std::size_t n) noexcept;

// How many blocks of the size class of n this thread keeps now (for tests).
std::size_t kept(std::size_t n) noexcept;
// Returns every block this thread keeps to the C library.
void release_thread_cache() noexcept;
// Whether blocks are pooled in this build (not under AddressSanitizer).
constexpr bool enabled() noexcept {
#ifdef QL_NODE_POOL_BYPASS
  return false;
#else
  return true;
#endif
}

}  // namespace vernatic::node_pool

namespace vernatic {

template <typename T, typename... A>
T* node_new(A&&... args) {
  static_assert(alignof(T) <= alignof(std::max_align_t), "the pool gives fundamental alignment");
  void* p = node_pool::allocate(sizeof(T));
  try {
    return ::new (p) T(std::forward<A>(args)...);
  } catch (...) {
    node_pool::deallocate(p, sizeof(T));
    throw;
  }
}

// A value-initialised T (the same as new T()).
template <typename T>
T* node_new_default() {
  static_assert(alignof(T) <= alignof(std::max_align_t), "the pool gives fundamental alignment");
  void* p = node_pool::allocate(sizeof(T));
  try {
    return ::new (p) T();
  } catch (...) {
    node_pool::deallocate(p, sizeof(T));
    throw;
  }
}

template <typename T>
void node_delete(T* p) noexcept {
  if (!p) return;
  p->~T();
  node_pool::deallocate(p, sizeof(T));
}

}  // namespace vernatic
