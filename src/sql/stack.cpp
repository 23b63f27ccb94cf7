#include "sql/stack.hpp"

#include <pthread.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>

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
struct ThreadSegment {
  Segment segment;
  ~ThreadSegment() {
    if (segment.base != nullptr) unmap(segment);
  }
};
thread_local ThreadSegment tl_spare;

// The stack a thread's calls into the engine run on, kept from one call to the next: mapping and
// faulting in a fresh one would cost more than the work on a short query.
thread_local ThreadSegment tl_kept;

// Past this depth a call's pages are handed back to the system when it returns, so that one deep
// statement does not pin megabytes per thread for the life of the thread.
constexpr std::size_t kKeptHot = std::size_t{1} << 20;
// The pages just below that depth that are probed: a frame is not expected to skip all of them.
constexpr std::size_t kProbeWindow = std::size_t{64} << 10;

void trim(const Segment& s) {
  const std::uintptr_t top = s.low() + s.usable();
  if (s.usable() <= kKeptHot + kProbeWindow) return;
  const std::uintptr_t probe = top - kKeptHot - kProbeWindow;
  unsigned char resident[kProbeWindow / 4096] = {};
  if (mincore(reinterpret_cast<void*>(probe), kProbeWindow, resident) != 0) return;
  bool touched = false;
  for (std::size_t i = 0; i < kProbeWindow / page_size(); ++i) touched |= (resident[i] & 1) != 0;
  if (!touched) return;
  madvise(reinterpret_cast<void*>(s.low()), top - kKeptHot - s.low(), MADV_DONTNEED);
}

std::size_t mapped_size(std::size_t size) {
  const std::size_t page = page_size();
  if (size > (~std::size_t{0} >> 1)) return 0;
  return (size + page - 1) / page * page + page;
}

// A fresh segment of `mapped` bytes, guard page included, or the errno of the failed call.
std::optional<Segment> map_segment(std::size_t mapped, int& error) {
  const std::size_t page = page_size();
  if (mapped == 0) {
    error = ENOMEM;
    return std::nullopt;
  }
  void* base = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK,
                    -1, 0);
  if (base == MAP_FAILED) {
    error = errno;
    return std::nullopt;
  }
  if (mprotect(base, page, PROT_NONE) != 0) {
    error = errno;
    munmap(base, mapped);
    return std::nullopt;
  }
  return Segment{base, mapped};
}

Segment acquire(std::size_t size) {
  const std::size_t mapped = mapped_size(size);
  if (tl_spare.segment.base != nullptr && tl_spare.segment.mapped == mapped) {
    Segment s = tl_spare.segment;
    tl_spare.segment = {};
    return s;
  }
  int error = 0;
  auto seg = map_segment(mapped, error);
  if (!seg) throw std::bad_alloc();
  return *seg;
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

namespace {

// Runs body(arg) on `seg` and switches back; the limit of the stack in use follows the switch. An
// exception escaping body comes back in `error`. False when the switch itself failed.
bool run_switched(const Segment& seg, void (*body)(void*), void* arg, std::exception_ptr& error) {
  Switch sw{};
  sw.body = body;
  sw.arg = arg;
  if (!prepare(sw, seg)) return false;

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
  error = std::move(sw.error);
  return switched == 0;
}

}  // namespace

void run_on_segment(std::size_t segment_size, void (*body)(void*), void* arg) {
  static_assert(sizeof(void*) <= sizeof(std::uint64_t));
  const Segment seg = acquire(segment_size);
  std::exception_ptr error;
  const bool switched = run_switched(seg, body, arg, error);
  release(seg);
  if (!switched) throw std::bad_alloc();
  if (error) std::rethrow_exception(std::move(error));
}

int run_on_kept_segment(std::size_t size, void (*body)(void*), void* arg) {
  const std::size_t mapped = mapped_size(size);
  Segment seg;
  // Taken out of the slot while in use: a call made from inside the body gets a stack of its own.
  if (tl_kept.segment.base != nullptr && mapped != 0 && tl_kept.segment.mapped >= mapped) {
    seg = tl_kept.segment;
    tl_kept.segment = {};
  } else {
    int error = 0;
    auto fresh = map_segment(mapped, error);
    if (!fresh) return error;
    seg = *fresh;
  }
  std::exception_ptr error;
  const bool switched = run_switched(seg, body, arg, error);
  if (!switched) {
    const int reason = errno != 0 ? errno : EINVAL;
    unmap(seg);
    return reason;
  }
  trim(seg);
  if (tl_kept.segment.base == nullptr) {
#if VERNATIC_ASAN
    ASAN_UNPOISON_MEMORY_REGION(reinterpret_cast<void*>(seg.low()), seg.usable());
#endif
    tl_kept.segment = seg;
  } else {
    unmap(seg);
  }
  if (error) std::rethrow_exception(std::move(error));
  return 0;
}

}  // namespace detail

}  // namespace vernatic
