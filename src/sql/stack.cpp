#include "sql/stack.hpp"

#include <pthread.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define VERNATIC_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VERNATIC_ASAN 1
#endif
#endif
#ifndef VERNATIC_ASAN
#define VERNATIC_ASAN 0
#endif
#if VERNATIC_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace vernatic {

namespace detail {
constinit thread_local StackLimit tl_stack __attribute__((tls_model("initial-exec"))) = {kNoStackLimit, false};
}  // namespace detail

namespace {

using detail::kNoStackLimit;
using detail::tl_stack;

std::size_t page_size() {
  static const std::size_t size = [] {
    long p = sysconf(_SC_PAGESIZE);
    return p > 0 ? static_cast<std::size_t>(p) : std::size_t{4096};
  }();
  return size;
}

// Only ever called on the thread's own stack: a segment sets its limit as resolved on entry.
void resolve_thread_stack() {
  tl_stack = {kNoStackLimit, true};
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
  void* low = nullptr;
  std::size_t size = 0;
  // glibc reports the usable part: the guard area lies below `low`.
  if (pthread_attr_getstack(&attr, &low, &size) == 0 && low != nullptr && size != 0)
    tl_stack.limit = reinterpret_cast<std::uintptr_t>(low);
  pthread_attr_destroy(&attr);
}

// A mapping whose lowest page is a guard, so running off the end faults instead of scribbling.
struct Segment {
  void* base = nullptr;
  std::size_t mapped = 0;
  std::uintptr_t low() const { return reinterpret_cast<std::uintptr_t>(base) + page_size(); }
  std::size_t usable() const { return mapped - page_size(); }
};

void unmap(const Segment& s) {
#if VERNATIC_ASAN
  // Frames abandoned on the segment leave poison behind; whoever maps this range next must not see it.
  ASAN_UNPOISON_MEMORY_REGION(reinterpret_cast<void*>(s.low()), s.usable());
#endif
  munmap(s.base, s.mapped);
}

// One spare segment per thread: code hovering at the threshold would otherwise map and fault in a
// fresh segment for every step.
struct SpareSegment {
  Segment segment;
  ~SpareSegment() {
    if (segment.base != nullptr) unmap(segment);
  }
};
thread_local SpareSegment tl_spare;

Segment acquire(std::size_t size) {
  const std::size_t page = page_size();
  if (size > (~std::size_t{0} >> 1)) throw std::bad_alloc();
  const std::size_t mapped = (size + page - 1) / page * page + page;
  if (tl_spare.segment.base != nullptr && tl_spare.segment.mapped == mapped) {
    Segment s = tl_spare.segment;
    tl_spare.segment = {};
    return s;
  }
  void* base = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK,
                    -1, 0);
  if (base == MAP_FAILED) throw std::bad_alloc();
  if (mprotect(base, page, PROT_NONE) != 0) {
    munmap(base, mapped);
    throw std::bad_alloc();
  }
  return Segment{base, mapped};
}

void release(const Segment& s) {
  if (tl_spare.segment.base == nullptr) {
#if VERNATIC_ASAN
    ASAN_UNPOISON_MEMORY_REGION(reinterpret_cast<void*>(s.low()), s.usable());
#endif
    tl_spare.segment = s;
  } else {
    unmap(s);
  }
}

struct Switch {
  void (*body)(void*);
  void* arg;
  // Zero-initialised on purpose: the sanitizer's swapcontext hook reads uc_stack of the context
  // being entered, and the caller's is never filled in by swapcontext.
  ucontext_t caller;
  ucontext_t callee;
  std::exception_ptr error;
#if VERNATIC_ASAN
  const void* caller_bottom;
  std::size_t caller_size;
#endif
};

// Kept out of line so nothing with a destructor lives in the entry frame, which is never unwound.
__attribute__((noinline)) void run_body(Switch* sw) noexcept {
  try {
    sw->body(sw->arg);
  } catch (...) {
    sw->error = std::current_exception();
  }
}

void segment_entry(unsigned high, unsigned low) {
  auto* sw = reinterpret_cast<Switch*>(static_cast<std::uintptr_t>((std::uint64_t{high} << 32) | low));
#if VERNATIC_ASAN
  __sanitizer_finish_switch_fiber(nullptr, &sw->caller_bottom, &sw->caller_size);
#endif
  run_body(sw);
#if VERNATIC_ASAN
  // Null fake-stack slot: this context is finished and never resumed.
  __sanitizer_start_switch_fiber(nullptr, sw->caller_bottom, sw->caller_size);
#endif
  setcontext(&sw->caller);
  std::abort();  // setcontext only returns on failure, and there is no stack to go back to.
}

// Apart from run_on_segment: getcontext counts as returning twice, which would pessimise (and warn
// about) every local of its caller.
__attribute__((noinline)) bool prepare(Switch& sw, const Segment& seg) {
  if (getcontext(&sw.callee) != 0) return false;
  sw.callee.uc_stack.ss_sp = reinterpret_cast<void*>(seg.low());
  sw.callee.uc_stack.ss_size = seg.usable();
  sw.callee.uc_link = nullptr;
  const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&sw));
  makecontext(&sw.callee, reinterpret_cast<void (*)()>(segment_entry), 2, static_cast<unsigned>(address >> 32),
              static_cast<unsigned>(address & 0xFFFFFFFFu));
  return true;
}

}  // namespace

std::optional<std::size_t> remaining_stack() {
  if (!tl_stack.resolved) resolve_thread_stack();
  const std::uintptr_t limit = tl_stack.limit;
  if (limit == kNoStackLimit) return std::nullopt;
  const std::uintptr_t sp = detail::stack_pointer();
  return sp > limit ? sp - limit : 0;
}

namespace detail {

bool stack_fits_slow(std::size_t red_zone) { return stack_fits(remaining_stack(), red_zone); }

void run_on_segment(std::size_t segment_size, void (*body)(void*), void* arg) {
  static_assert(sizeof(void*) <= sizeof(std::uint64_t));
  const Segment seg = acquire(segment_size);
  Switch sw{};
  sw.body = body;
  sw.arg = arg;
  if (!prepare(sw, seg)) {
    release(seg);
    throw std::bad_alloc();
  }

  const StackLimit saved = tl_stack;
  tl_stack = {seg.low(), true};
#if VERNATIC_ASAN
  void* fake_stack = nullptr;
  __sanitizer_start_switch_fiber(&fake_stack, reinterpret_cast<void*>(seg.low()), seg.usable());
#endif
  const int switched = swapcontext(&sw.caller, &sw.callee);
#if VERNATIC_ASAN
  __sanitizer_finish_switch_fiber(fake_stack, nullptr, nullptr);
#endif
  tl_stack = saved;
  release(seg);
  if (switched != 0) throw std::bad_alloc();
  if (sw.error) std::rethrow_exception(std::move(sw.error));
}

}  // namespace detail

}  // namespace vernatic
