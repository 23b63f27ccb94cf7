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

// A stack switch without the signal-mask system calls of swapcontext, which cost more than the
// rest of a short call into the engine. Elsewhere, and where shadow stacks may be on (the hand-made
// first frame below has no shadow), the C library's contexts do the job.
#if defined(__x86_64__) && defined(__linux__) && !(defined(__CET__) && (__CET__ & 2))
#define VERNATIC_OWN_SWITCH 1
// Saves the callee-saved registers and the floating-point control words on the current stack,
// stores the stack pointer in *save and continues on the stack `load`, as saved by an earlier switch
// or laid out by prepare().
extern "C" void vernatic_stack_switch(void** save, void* load) __attribute__((visibility("hidden")));
extern "C" void vernatic_stack_start() __attribute__((visibility("hidden")));
__asm__(R"(
  .text
  .p2align 4
  .globl vernatic_stack_switch
  .hidden vernatic_stack_switch
  .type vernatic_stack_switch, @function
vernatic_stack_switch:
  .cfi_startproc
  pushq %rbp
  pushq %rbx
  pushq %r12
  pushq %r13
  pushq %r14
  pushq %r15
  subq $8, %rsp
  stmxcsr (%rsp)
  fnstcw 4(%rsp)
  movq %rsp, (%rdi)
  movq %rsi, %rsp
  ldmxcsr (%rsp)
  fldcw 4(%rsp)
  addq $8, %rsp
  popq %r15
  popq %r14
  popq %r13
  popq %r12
  popq %rbx
  popq %rbp
  ret
  .cfi_endproc
  .size vernatic_stack_switch, .-vernatic_stack_switch

  .p2align 4
  .globl vernatic_stack_start
  .hidden vernatic_stack_start
  .type vernatic_stack_start, @function
vernatic_stack_start:
  .cfi_startproc
  .cfi_undefined rip
  movq %rbx, %rdi
  call vernatic_segment_entry
  ud2
  .cfi_endproc
  .size vernatic_stack_start, .-vernatic_stack_start
)");
#else
#define VERNATIC_OWN_SWITCH 0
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
    segment = {};
  }
};
// Initial-exec, as the limit and the mark: read on every call into the engine.
thread_local ThreadSegment tl_spare __attribute__((tls_model("initial-exec")));

// The stack a thread's calls into the engine run on, kept from one call to the next: mapping and
// faulting in a fresh one would cost more than the work on a short query.
thread_local ThreadSegment tl_kept __attribute__((tls_model("initial-exec")));

// Past this depth a call's pages are handed back to the system when it returns, so that one deep
// statement does not pin megabytes per thread for the life of the thread.
constexpr std::size_t kKeptHot = std::size_t{1} << 20;

// How a call on a kept stack finds out that it went past kKeptHot without a check after every
// call: the limit maybe_grow compares against is raised so that its fast path gives up there, and
// the slow path, seeing the mark armed, records the crossing and puts the real limit back. Every
// recursive step of the engine goes through maybe_grow, so deep use cannot pass unseen.
struct Watermark {
  std::uintptr_t real_limit;
  bool armed;
  bool crossed;
};
constinit thread_local Watermark tl_mark __attribute__((tls_model("initial-exec"))) = {0, false, false};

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
#ifdef MADV_NOHUGEPAGE
  // A stack is touched near its top only; huge pages would commit 2 MiB at the first touch.
  (void)madvise(base, mapped, MADV_NOHUGEPAGE);
#endif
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
#if VERNATIC_OWN_SWITCH
  void* caller_sp;
  void* callee_sp;
#else
  // Zero-initialised on purpose: the sanitizer's swapcontext hook reads uc_stack of the context
  // being entered, and the caller's is never filled in by swapcontext.
  ucontext_t caller;
  ucontext_t callee;
#endif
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

[[noreturn]] void segment_main(Switch* sw) {
#if VERNATIC_ASAN
  __sanitizer_finish_switch_fiber(nullptr, &sw->caller_bottom, &sw->caller_size);
#endif
  run_body(sw);
#if VERNATIC_ASAN
  // Null fake-stack slot: this context is finished and never resumed.
  __sanitizer_start_switch_fiber(nullptr, sw->caller_bottom, sw->caller_size);
#endif
#if VERNATIC_OWN_SWITCH
  vernatic_stack_switch(&sw->callee_sp, sw->caller_sp);
#else
  setcontext(&sw->caller);
#endif
  std::abort();  // nothing ever switches back to a finished segment
}

}  // namespace
}  // namespace vernatic

#if VERNATIC_OWN_SWITCH
// The first frame of every segment: the initial frame below hands it the Switch in rbx.
extern "C" __attribute__((visibility("hidden"), used)) void vernatic_segment_entry(void* sw) {
  vernatic::segment_main(static_cast<vernatic::Switch*>(sw));
}
#endif

namespace vernatic {
namespace {

#if VERNATIC_OWN_SWITCH
// Lays out the frame vernatic_stack_switch pops on the way into a fresh segment: the floating-point
// control words of the caller, the callee-saved registers (rbx carrying the Switch) and a return
// into vernatic_stack_start.
bool prepare(Switch& sw, const Segment& seg) {
  const std::uintptr_t top = seg.low() + seg.usable();  // page-aligned
  auto* frame = reinterpret_cast<std::uint64_t*>(top - 128);
  std::uint32_t mxcsr = 0;
  std::uint16_t x87 = 0;
  __asm__ volatile("stmxcsr %0\n\tfnstcw %1" : "=m"(mxcsr), "=m"(x87));
  frame[0] = mxcsr | (std::uint64_t{x87} << 32);
  for (int i = 1; i <= 6; ++i) frame[i] = 0;  // r15, r14, r13, r12, rbx, rbp
  frame[5] = reinterpret_cast<std::uintptr_t>(&sw);
  frame[7] = reinterpret_cast<std::uintptr_t>(&vernatic_stack_start);
  sw.callee_sp = frame;
  return true;
}
#else
void segment_entry(unsigned high, unsigned low) {
  segment_main(reinterpret_cast<Switch*>(static_cast<std::uintptr_t>((std::uint64_t{high} << 32) | low)));
}

// Apart from run_switched: getcontext counts as returning twice, which would pessimise (and warn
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
#endif

}  // namespace

std::optional<std::size_t> remaining_stack() {
  if (!tl_stack.resolved) resolve_thread_stack();
  const std::uintptr_t limit = tl_mark.armed ? tl_mark.real_limit : tl_stack.limit;
  if (limit == kNoStackLimit) return std::nullopt;
  const std::uintptr_t sp = detail::stack_pointer();
  return sp > limit ? sp - limit : 0;
}

namespace detail {

bool stack_fits_slow(std::size_t red_zone) {
  if (tl_mark.armed) {
    tl_mark.armed = false;
    tl_mark.crossed = true;
    tl_stack.limit = tl_mark.real_limit;
  }
  return stack_fits(remaining_stack(), red_zone);
}

namespace {

// Runs body(arg) on `seg` and switches back; the limit of the stack in use follows the switch. With
// `watch`, the body's passing below kKeptHot is recorded in `crossed`. An exception escaping body
// comes back in `error`. False when the switch itself failed.
bool run_switched(const Segment& seg, void (*body)(void*), void* arg, std::exception_ptr& error, bool watch = false,
                  bool* crossed = nullptr) {
  Switch sw{};
  sw.body = body;
  sw.arg = arg;
  if (!prepare(sw, seg)) return false;

  const StackLimit saved = tl_stack;
  const Watermark saved_mark = tl_mark;
  watch = watch && seg.usable() > kKeptHot + kStackRedZone;
  const std::uintptr_t mark_limit = seg.low() + seg.usable() - kKeptHot - kStackRedZone;
  tl_stack = {watch ? mark_limit : seg.low(), true};
  tl_mark = {seg.low(), watch, false};
#if VERNATIC_ASAN
  void* fake_stack = nullptr;
  __sanitizer_start_switch_fiber(&fake_stack, reinterpret_cast<void*>(seg.low()), seg.usable());
#endif
#if VERNATIC_OWN_SWITCH
  vernatic_stack_switch(&sw.caller_sp, sw.callee_sp);
  const int switched = 0;
#else
  const int switched = swapcontext(&sw.caller, &sw.callee);
#endif
#if VERNATIC_ASAN
  __sanitizer_finish_switch_fiber(fake_stack, nullptr, nullptr);
#endif
  if (crossed != nullptr) *crossed = tl_mark.crossed;
  tl_stack = saved;
  tl_mark = saved_mark;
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
  bool went_deep = false;
  const bool switched = run_switched(seg, body, arg, error, true, &went_deep);
  if (!switched) {
    const int reason = errno != 0 ? errno : EINVAL;
    unmap(seg);
    return reason;
  }
#if VERNATIC_ASAN
  ASAN_UNPOISON_MEMORY_REGION(reinterpret_cast<void*>(seg.low()), seg.usable());
#endif
  if (went_deep) madvise(reinterpret_cast<void*>(seg.low()), seg.usable() - kKeptHot, MADV_DONTNEED);
  if (tl_kept.segment.base == nullptr) {
    tl_kept.segment = seg;
  } else {
    unmap(seg);
  }
  if (error) std::rethrow_exception(std::move(error));
  return 0;
}

}  // namespace detail

}  // namespace vernatic
