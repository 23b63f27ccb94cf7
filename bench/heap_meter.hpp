// Bytes of heap in use and their peak, counted at every allocation of the process (C++ and C
// alike, so PostgreSQL's parser is measured the same way as ours). Only a program that defines
// QL_HEAP_METER_DEFINE in exactly one file and is not built with a sanitizer gets real figures;
// elsewhere `available()` is false and the figures stay zero.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace bench::heap {

bool available();
// Bytes in use now.
std::int64_t in_use();
// Restarts the peak from what is in use now.
void reset_peak();
// Highest in_use() since the last reset_peak().
std::int64_t peak();

// Allocations are counted only while one of these is alive: the count's atomic updates would
// otherwise weigh on every timed figure. Only differences taken inside one scope mean anything.
class Counting {
 public:
  Counting();
  ~Counting();
  Counting(const Counting&) = delete;
  Counting& operator=(const Counting&) = delete;
};

}  // namespace bench::heap

#ifdef QL_HEAP_METER_DEFINE
#include <malloc.h>
#include <unistd.h>

#include <cerrno>

#if defined(__SANITIZE_ADDRESS__)
#define QL_HEAP_METER_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define QL_HEAP_METER_OFF 1
#endif
#endif

namespace bench::heap {
namespace {
std::atomic<std::int64_t> g_in_use{0};
std::atomic<std::int64_t> g_peak{0};
std::atomic<int> g_counting{0};
[[maybe_unused]] bool counting() { return g_counting.load(std::memory_order_relaxed) > 0; }
}  // namespace

Counting::Counting() { g_counting.fetch_add(1, std::memory_order_relaxed); }
Counting::~Counting() { g_counting.fetch_sub(1, std::memory_order_relaxed); }

#ifdef QL_HEAP_METER_OFF
bool available() { return false; }
#else
bool available() { return true; }

namespace {
void add(void* p) {
  if (p == nullptr || !counting()) return;
  const auto now = g_in_use.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed) +
                   static_cast<std::int64_t>(malloc_usable_size(p));
  auto seen = g_peak.load(std::memory_order_relaxed);
  while (now > seen && !g_peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
  }
}
void sub(void* p) {
  if (p != nullptr && counting()) g_in_use.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
}
}  // namespace
#endif

std::int64_t in_use() { return g_in_use.load(std::memory_order_relaxed); }
void reset_peak() { g_peak.store(in_use(), std::memory_order_relaxed); }
std::int64_t peak() { return g_peak.load(std::memory_order_relaxed); }

}  // namespace bench::heap

#ifndef QL_HEAP_METER_OFF
// The C library's own entry points, which the definitions below wrap.
extern "C" {
void* __libc_malloc(std::size_t);
void __libc_free(void*);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);

void* malloc(std::size_t n) noexcept {
  void* p = __libc_malloc(n);
  bench::heap::add(p);
  return p;
}
void free(void* p) noexcept {
  bench::heap::sub(p);
  __libc_free(p);
}
void* calloc(std::size_t n, std::size_t m) noexcept {
  void* p = __libc_calloc(n, m);
  bench::heap::add(p);
  return p;
}
void* realloc(void* p, std::size_t n) noexcept {
  if (!bench::heap::counting()) return __libc_realloc(p, n);
  const auto before = p != nullptr ? static_cast<std::int64_t>(malloc_usable_size(p)) : 0;
  void* q = __libc_realloc(p, n);
  if (q != nullptr || n == 0) {
    bench::heap::g_in_use.fetch_sub(before, std::memory_order_relaxed);
    bench::heap::add(q);
  }
  return q;
}
void* memalign(std::size_t alignment, std::size_t n) noexcept {
  void* p = __libc_memalign(alignment, n);
  bench::heap::add(p);
  return p;
}
void* aligned_alloc(std::size_t alignment, std::size_t n) noexcept { return memalign(alignment, n); }
int posix_memalign(void** out, std::size_t alignment, std::size_t n) noexcept {
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* p = memalign(alignment, n);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}
void* valloc(std::size_t n) noexcept { return memalign(static_cast<std::size_t>(getpagesize()), n); }
void* pvalloc(std::size_t n) noexcept {
  const auto page = static_cast<std::size_t>(getpagesize());
  return memalign(page, (n + page - 1) / page * page);
}
}
#endif
#endif
