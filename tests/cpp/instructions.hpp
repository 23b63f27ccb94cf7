// The instructions the calling thread retires in user space while a function runs, counted by the
// CPU: a measure of work that load on the machine does not change, for tests that hold a call to
// how it grows with its input. None where the kernel offers no counter (a container that forbids
// it, a machine without one): the caller skips.
#pragma once

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <optional>

namespace quorlane::measure {

template <class F>
std::optional<std::uint64_t> instructions_of(F&& f) {
  perf_event_attr attr;
  std::memset(&attr, 0, sizeof attr);
  attr.type = PERF_TYPE_HARDWARE;
  attr.size = sizeof attr;
  attr.config = PERF_COUNT_HW_INSTRUCTIONS;
  attr.disabled = 1;
  attr.exclude_kernel = 1;
  attr.exclude_hv = 1;
  const long fd = syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0);
  if (fd < 0) return std::nullopt;
  const int d = static_cast<int>(fd);
  ioctl(d, PERF_EVENT_IOC_RESET, 0);
  ioctl(d, PERF_EVENT_IOC_ENABLE, 0);
  f();
  ioctl(d, PERF_EVENT_IOC_DISABLE, 0);
  std::uint64_t count = 0;
  const bool read_all = read(d, &count, sizeof count) == static_cast<ssize_t>(sizeof count);
  close(d);
  if (!read_all) return std::nullopt;
  return count;
}

}  // namespace quorlane::measure
