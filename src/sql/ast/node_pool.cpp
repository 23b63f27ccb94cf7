#include "sql/ast/node_pool.hpp"

#include <array>
#include <cstdint>
#include <cstdlib>

namespace vernatic::node_pool {

#ifdef QL_NODE_POOL_BYPASS

void* allocate(std::size_t n) { return ::operator new(n == 0 ? 1 : n); }
// Sized where the compiler has sized deallocation, so that the sanitizer also checks that a
// block is given back with its own size.
void deallocate(void* p, std::size_t n) noexcept {
#if defined(__cpp_sized_deallocation)
  ::operator delete(p, n == 0 ? 1 : n);
#else
  (void)n;
  ::operator delete(p);
#endif
}
std::size_t kept(std::size_t) noexcept { return 0; }
void release_thread_cache() noexcept {}

#else

namespace {

struct FreeBlock {
  FreeBlock* next;
};

// Plain data, so that it needs no construction and stays usable while the thread's other
// objects are destroyed (a tree held by one of them is freed after the cache is gone).
struct Cache {
  FreeBlock* head[kClasses];
  std::uint32_t count[kClasses];
  bool ready;   // the thread's end is registered and not yet come: blocks may be kept
  bool closed;  // the thread is ending: blocks go straight back to the C library
};

constinit thread_local Cache t_cache{};

// Reaching t_cache from the extension module costs a call to the TLS resolver on every block.
// The thread's own cache address, kept where one segment-relative load finds it, avoids that;
// only the pointer is initial-exec, so the module takes a few bytes of static TLS, not the cache.
constinit thread_local Cache* t_cache_at __attribute__((tls_model("initial-exec"))) = nullptr;

[[gnu::noinline]] Cache& bind_cache() noexcept {
  t_cache_at = &t_cache;
  return t_cache;
}

inline Cache& cache_here() noexcept {
  Cache* c = t_cache_at;
  return c ? *c : bind_cache();
}

constexpr auto kLimits = [] {
  std::array<std::uint32_t, kClasses> l{};
  for (std::size_t i = 0; i < kClasses; ++i) l[i] = static_cast<std::uint32_t>(keep_limit(size_of_class(i)));
  return l;
}();

void drain(Cache& c) noexcept {
  for (std::size_t i = 0; i < kClasses; ++i) {
    FreeBlock* b = c.head[i];
    while (b) {
      FreeBlock* next = b->next;
      std::free(b);
      b = next;
    }
    c.head[i] = nullptr;
    c.count[i] = 0;
  }
}

struct ThreadEnd {
  ~ThreadEnd() {
    t_cache.ready = false;
    t_cache.closed = true;
    drain(t_cache);
  }
};

void keep(Cache& cache, void* p, std::size_t c) noexcept {
  auto* b = static_cast<FreeBlock*>(p);
  b->next = cache.head[c];
  cache.head[c] = b;
  ++cache.count[c];
}

// A block that the fast path does not keep: the class is full, the thread is ending, or
// this is the first block the thread keeps.
[[gnu::noinline]] void deallocate_slow(void* p, std::size_t c) noexcept {
  Cache& cache = t_cache;
  // Ready means the class is full.
  if (cache.ready || cache.closed) {
    std::free(p);
    return;
  }
  // Constructed here, on the first block kept, so that a thread that never keeps one
  // registers nothing.
  static thread_local ThreadEnd end;
  (void)end;
  cache.ready = true;
  keep(cache, p, c);
}

[[gnu::noinline, noreturn]] void out_of_memory() { throw std::bad_alloc(); }

inline void* from_library(std::size_t n) {
  void* p = std::malloc(n);
  if (!p) [[unlikely]]
    out_of_memory();
  return p;
}

}  // namespace

void* allocate(std::size_t n) {
  if (n == 0) n = 1;
  if (n > kMaxPooled) return from_library(n);
  const std::size_t c = class_of(n);
  Cache& cache = cache_here();
  if (FreeBlock* b = cache.head[c]) {
    cache.head[c] = b->next;
    --cache.count[c];
    return b;
  }
  return from_library(size_of_class(c));
}

void deallocate(void* p, std::size_t n) noexcept {
  if (!p) return;
  if (n > kMaxPooled) {
    std::free(p);
    return;
  }
  const std::size_t c = class_of(n);
  Cache& cache = cache_here();
  if (cache.ready && cache.count[c] < kLimits[c]) {
    keep(cache, p, c);
    return;
  }
  deallocate_slow(p, c);
}

std::size_t kept(std::size_t n) noexcept {
  if (n == 0) n = 1;
  if (n > kMaxPooled) return 0;
  return t_cache.count[class_of(n)];
}

void release_thread_cache() noexcept { drain(t_cache); }

#endif

}  // namespace vernatic::node_pool
