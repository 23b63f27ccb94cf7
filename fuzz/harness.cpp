/*
 * Keeps one process-wide failure handler, which property_failed calls first; printing and aborting
 * follow only if none is set or it returns.
 */
#include "harness.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace quorlane::fuzz {
namespace {

FailureHandler g_handler = nullptr;

}  // namespace

void set_failure_handler(FailureHandler handler) { g_handler = handler; }

void property_failed(const std::string& what) {
  if (g_handler) g_handler(what);
  std::fprintf(stderr, "property failed: %s\n", what.c_str());
  std::abort();
}

void quiet_telemetry() {
  // The final 1 replaces a value already in the environment.
  setenv("QUORLANE_TELEMETRY", "0", 1);
  setenv("QUORLANE_REPORT_FAILURES", "0", 1);
}

}  // namespace quorlane::fuzz
