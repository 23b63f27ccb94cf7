// Runs one piece of work with a stack of a chosen size, on a thread of its own joined before the
// call returns or on a stack the calling thread keeps. Parsing and walking arbitrary SQL happens on
// such a worker so that it never depends on how much stack the caller's thread happens to have.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "sql/error.hpp"

namespace vernatic {

// Why a worker produced no result. Callers turn it into their own texts with `message`.
struct WorkerFailure {
  enum class Kind : std::uint8_t { SpawnFailed, Panicked };

  Kind kind;
  // SpawnFailed: the operating system's reason, as `os_error_text` renders it. Panicked: empty;
  // what escaped the work is discarded.
  std::string reason;

  // `spawn_template` with its "{}" replaced by the reason, or `panic_text`.
  std::string message(std::string_view spawn_template, std::string_view panic_text) const;

  bool operator==(const WorkerFailure&) const = default;
};

// An error code as the platform describes it: "Resource temporarily unavailable (os error 11)".
std::string os_error_text(int code);

namespace detail {

struct WorkerTask {
  void (*body)(void*);
  void* arg;
  const char* name;
  bool panicked = false;
};

// Starts the thread, runs task.body(task.arg) on it and joins it. Any exception escaping the body
// sets task.panicked.
Expected<void, WorkerFailure> spawn_and_join(std::size_t stack_size, WorkerTask& task);

// Runs task.body(task.arg) on the calling thread's kept stack (task.name is not used). Any
// exception escaping the body sets task.panicked; a stack that cannot be had is SpawnFailed.
Expected<void, WorkerFailure> run_on_kept_stack(std::size_t stack_size, WorkerTask& task);

using TaskRunner = Expected<void, WorkerFailure> (*)(std::size_t, WorkerTask&);

template <typename F>
auto run_task(TaskRunner runner, std::size_t stack_size, F& fn, const char* name)
    -> Expected<std::invoke_result_t<F&>, WorkerFailure> {
  using R = std::invoke_result_t<F&>;
  static_assert(!std::is_reference_v<R>, "a worker's result is handed over by value");
  using Fn = std::remove_reference_t<F>;
  if constexpr (std::is_void_v<R>) {
    WorkerTask task{[](void* p) { std::invoke(*static_cast<Fn*>(p)); },
                    const_cast<void*>(static_cast<const void*>(std::addressof(fn))), name};
    auto started = runner(stack_size, task);
    if (!started) return unexpected(std::move(started).error());
    if (task.panicked) return unexpected(WorkerFailure{WorkerFailure::Kind::Panicked, {}});
    return {};
  } else {
    struct Job {
      Fn* fn;
      std::optional<R> result;
    } job{std::addressof(fn), std::nullopt};
    WorkerTask task{[](void* p) {
                      auto* j = static_cast<Job*>(p);
                      j->result.emplace(std::invoke(*j->fn));
                    },
                    &job, name};
    auto started = runner(stack_size, task);
    if (!started) return unexpected(std::move(started).error());
    if (task.panicked || !job.result) return unexpected(WorkerFailure{WorkerFailure::Kind::Panicked, {}});
    return std::move(*job.result);
  }
}

}  // namespace detail

// Runs fn on a new thread with `stack_size` bytes of stack (named `name` when given; at most 15
// bytes are kept) and returns its result once the thread has ended. A thread that cannot be started
// gives SpawnFailed with the OS reason; an exception escaping fn gives Panicked.
template <typename F>
auto run_on_worker(std::size_t stack_size, F&& fn, const char* name = nullptr)
    -> Expected<std::invoke_result_t<F&>, WorkerFailure> {
  return detail::run_task(&detail::spawn_and_join, stack_size, fn, name);
}

// The same guarantees as run_on_worker (at least `stack_size` bytes of stack, SpawnFailed with
// the OS reason, Panicked for an escaping exception) without a thread start per call: fn runs on
// the calling thread, switched onto a stack that the thread keeps from one call to the next. For
// calls made often, where starting a thread would cost more than the work.
template <typename F>
auto run_on_worker_stack(std::size_t stack_size, F&& fn) -> Expected<std::invoke_result_t<F&>, WorkerFailure> {
  return detail::run_task(&detail::run_on_kept_stack, stack_size, fn, nullptr);
}

}  // namespace vernatic
