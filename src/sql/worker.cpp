/*
 * Runs a WorkerTask on a new joined thread or on the calling thread's kept stack, and turns a
 * failed start into a WorkerFailure. The task is passed by pointer and belongs to the caller,
 * whose frame outlasts the run. An exception is stopped at the edge of the body and leaves only
 * the panicked flag, so a caller must test that flag even after a successful return.
 */
#include "sql/worker.hpp"

#include <pthread.h>

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "sql/stack.hpp"

namespace vernatic {

std::string WorkerFailure::message(std::string_view spawn_template, std::string_view panic_text) const {
  if (kind == Kind::Panicked) return std::string(panic_text);
  std::string out(spawn_template);
  // Only the first "{}" is replaced; a template without one is returned unchanged.
  if (auto at = out.find("{}"); at != std::string::npos) out.replace(at, 2, reason);
  return out;
}

std::string os_error_text(int code) {
  char buffer[256];
  // The GNU strerror_r may return a static text instead of filling the buffer.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  return fmt::format("{} (os error {})", text, code);
}

namespace detail {
namespace {

void* worker_entry(void* p) {
  auto* task = static_cast<WorkerTask*>(p);
  if (task->name != nullptr) {
    // The kernel keeps 15 bytes of a thread name; longer names are refused rather than cut.
    const std::string_view full(task->name);
    char name[16] = {};
    // At most 15 bytes are copied into the zeroed array, so the name stays null-terminated.
    std::memcpy(name, full.data(), std::min(full.size(), sizeof name - 1));
    pthread_setname_np(pthread_self(), name);
  }
  // An exception leaving a thread's start function would end the whole process.
  try {
    task->body(task->arg);
  } catch (...) {
    task->panicked = true;
  }
  return nullptr;
}

}  // namespace

Expected<void, WorkerFailure> spawn_and_join(std::size_t stack_size, WorkerTask& task) {
  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr); rc != 0)
    return unexpected(WorkerFailure{WorkerFailure::Kind::SpawnFailed, os_error_text(rc)});
  int rc = pthread_attr_setstacksize(&attr, stack_size);
  pthread_t thread;
  // The pthread calls return their error code instead of setting errno, so rc itself goes into the
  // message.
  if (rc == 0) rc = pthread_create(&thread, &attr, worker_entry, &task);
  pthread_attr_destroy(&attr);
  if (rc != 0) return unexpected(WorkerFailure{WorkerFailure::Kind::SpawnFailed, os_error_text(rc)});
  // The join also makes the thread's writes to the task and its result visible to the caller.
  pthread_join(thread, nullptr);
  return {};
}

Expected<void, WorkerFailure> run_on_kept_stack(std::size_t stack_size, WorkerTask& task) {
  const int rc = run_on_kept_segment(
      stack_size,
      [](void* p) {
        auto* t = static_cast<WorkerTask*>(p);
        try {
          t->body(t->arg);
        } catch (...) {
          t->panicked = true;
        }
      },
      &task);
  if (rc != 0) return unexpected(WorkerFailure{WorkerFailure::Kind::SpawnFailed, os_error_text(rc)});
  return {};
}

}  // namespace detail

}  // namespace vernatic
