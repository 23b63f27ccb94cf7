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

// Blocks up to kMaxPooled bytes are kept. The classes are the sizes that fill the C library's
// blocks exactly (24, 40, 56, ...: a multiple of 16 less its 8-byte header), so a size is never
// rounded past what the library would have given it anyway. Past kFineMax they step by
// kCoarseGrain: only the few large statement records (a query, a table) fall there, and the
// library's own path for them costs more than the rounding.
inline constexpr std::size_t kGrain = 16;
inline constexpr std::size_t kSmallest = 24;
inline constexpr std::size_t kFineClasses = 16;
inline constexpr std::size_t kFineMax = kSmallest + (kFineClasses - 1) * kGrain;
inline constexpr std::size_t kCoarseGrain = 128;
inline constexpr std::size_t kCoarseClasses = 8;
inline constexpr std::size_t kClasses = kFineClasses + kCoarseClasses;
inline constexpr std::size_t kMaxPooled = kFineMax + kCoarseClasses * kCoarseGrain;
// What one thread keeps per class at most, in bytes (so more of the small blocks).
inline constexpr std::size_t kKeepBytesPerClass = 64 * 1024;

// The class of a size from 1 to kMaxPooled, and the size of a class.
constexpr std::size_t class_of(std::size_t n) noexcept {
  if (n <= kSmallest) return 0;
  if (n <= kFineMax) return (n - kSmallest - 1) / kGrain + 1;
  return (n - kFineMax - 1) / kCoarseGrain + kFineClasses;
}
constexpr std::size_t size_of_class(std::size_t c) noexcept {
  return c < kFineClasses ? kSmallest + c * kGrain : kFineMax + (c - kFineClasses + 1) * kCoarseGrain;
}
constexpr std::size_t class_size(std::size_t n) noexcept { return size_of_class(class_of(n)); }
static_assert(size_of_class(kClasses - 1) == kMaxPooled && class_of(kMaxPooled) == kClasses - 1);
static_assert(class_of(kFineMax + 1) == kFineClasses && (kFineMax + kCoarseGrain + 8) % 16 == 0);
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
