// Stack growth for the engine's recursive code (parser, generator, walks, transforms).
//
// Every recursive step goes through `maybe_grow`: while at least `kStackRedZone` bytes of the
// current stack remain the step runs in place; otherwise it runs on a freshly allocated stack
// segment of `kStackSegmentSize` bytes and the thread switches back when it returns. Steps taken
// on a segment measure against that segment, so recursion continues on as many segments as it
// needs. Values, error results and exceptions come back to the caller unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace vernatic {

inline constexpr std::size_t kStackRedZone = std::size_t{1} << 20;      // 1 MiB
inline constexpr std::size_t kStackSegmentSize = std::size_t{8} << 20;  // 8 MiB

// Bytes of stack left below the current stack position on the stack the caller runs on (the
// thread's own or a segment), 0 when the position is already past the limit, or nothing when the
// limit of this thread cannot be determined.
std::optional<std::size_t> remaining_stack();

// Whether a step may run in place with `remaining` bytes left. An unknown figure never fits.
constexpr bool stack_fits(std::optional<std::size_t> remaining, std::size_t red_zone = kStackRedZone) {
  return remaining.has_value() && *remaining >= red_zone;
}

namespace detail {

// The lowest usable address of the stack the thread currently runs on. `limit` is all-ones until
// the thread's bounds have been looked up, and stays so when they cannot be determined; either
// way the fast test below fails and the slow path sorts it out.
struct StackLimit {
  std::uintptr_t limit;
  bool resolved;
};
inline constexpr std::uintptr_t kNoStackLimit = ~std::uintptr_t{0};

// Initial-exec keeps the fast path to one segment-relative load even inside the extension module.
extern constinit thread_local StackLimit tl_stack __attribute__((tls_model("initial-exec")));

inline std::uintptr_t stack_pointer() {
  std::uintptr_t sp;
#if defined(__x86_64__)
  __asm__ volatile("mov %%rsp, %0" : "=r"(sp));
#elif defined(__aarch64__)
  __asm__ volatile("mov %0, sp" : "=r"(sp));
#else
  sp = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
#endif
  return sp;
}

// Looks the thread's bounds up if that has not happened yet, then applies `stack_fits`.
bool stack_fits_slow(std::size_t red_zone);

// Runs body(arg) on a new segment of at least `segment_size` bytes and switches back. An exception
// escaping body is caught on the segment and rethrown here, on the caller's stack. Throws
// std::bad_alloc when no segment can be obtained.
void run_on_segment(std::size_t segment_size, void (*body)(void*), void* arg);

// Runs body(arg) on the calling thread, on a stack of at least `size` bytes that the thread keeps
// for its next call. When the body's recursion (through maybe_grow) went deeper than 1 MiB, the
// part below that is given back to the system afterwards.
// Returns 0, or the errno when no such stack could be had, in which case body did not run. An
// exception escaping body is rethrown here, on the caller's stack.
int run_on_kept_segment(std::size_t size, void (*body)(void*), void* arg);

// Holds a step's result across the switch; references are kept as pointers.
template <typename R>
struct ResultSlot {
  std::optional<R> value;
  template <typename F>
  void fill(F& fn) { value.emplace(std::invoke(fn)); }
  R take() { return std::move(*value); }
};
template <typename R>
struct ResultSlot<R&> {
  R* value = nullptr;
  template <typename F>
  void fill(F& fn) { value = std::addressof(std::invoke(fn)); }
  R& take() { return *value; }
};
template <typename R>
struct ResultSlot<R&&> {
  R* value = nullptr;
  template <typename F>
  void fill(F& fn) {
    R&& r = std::invoke(fn);
    value = std::addressof(r);
  }
  R&& take() { return std::move(*value); }
};

}  // namespace detail

// Runs fn on a new stack segment of `segment_size` bytes, whatever stack is left, and returns its
// result. The segment is released (or kept for the thread's next one) when fn returns.
template <typename F>
std::invoke_result_t<F&> grow(std::size_t segment_size, F&& fn) {
  using R = std::invoke_result_t<F&>;
  if constexpr (std::is_void_v<R>) {
    detail::run_on_segment(
        segment_size, [](void* p) { std::invoke(*static_cast<std::remove_reference_t<F>*>(p)); },
        const_cast<void*>(static_cast<const void*>(std::addressof(fn))));
  } else {
    struct Job {
      std::remove_reference_t<F>* fn;
      detail::ResultSlot<R> slot;
    } job{std::addressof(fn), {}};
    detail::run_on_segment(
        segment_size, [](void* p) { auto* j = static_cast<Job*>(p); j->slot.fill(*j->fn); }, &job);
    return job.slot.take();
  }
}

// Runs fn in place while at least `red_zone` bytes of stack remain, else on a new segment of
// `segment_size` bytes. The in-place path is one thread-local load, two compares and the call.
template <typename F>
inline std::invoke_result_t<F&> maybe_grow(std::size_t red_zone, std::size_t segment_size, F&& fn) {
  const std::uintptr_t sp = detail::stack_pointer();
  const std::uintptr_t limit = detail::tl_stack.limit;
  if (sp > limit && sp - limit >= red_zone) [[likely]]
    return std::invoke(fn);
  if (detail::stack_fits_slow(red_zone)) return std::invoke(fn);
  return grow(segment_size, fn);
}

template <typename F>
inline std::invoke_result_t<F&> maybe_grow(F&& fn) {
  return maybe_grow(kStackRedZone, kStackSegmentSize, std::forward<F>(fn));
}

}  // namespace vernatic
