// Until the delivery side exists the facade keeps the configuration and sends nothing.
#include "telemetry/telemetry.hpp"

#include <mutex>

namespace quorlane::telemetry {
namespace {

struct Config {
  std::string api_key, tenant, backend_url;
  bool report_failures = false;
  bool telemetry = true;
};

std::mutex g_mutex;
std::optional<Config> g_config;
std::once_flag g_binding_once;
std::string g_binding;

}  // namespace

std::uint64_t duration_ms_since(Instant start) {
  auto now = Clock::now();
  if (now <= start) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count());
}

void set_sdk_binding(std::string_view binding) {
  std::call_once(g_binding_once, [&] { g_binding = std::string(binding); });
}

void log_usage(std::string_view, Instant) {}
void log_usage_with_dialect(std::string_view, std::string_view, Instant) {}
void report_failure(std::string_view, const FailureArgs&, std::uint64_t, std::string_view) {}
void enqueue_telemetry_event(std::string_view, Properties, Measurements) {}

bool is_initialized() {
  std::lock_guard lock(g_mutex);
  return g_config.has_value();
}

std::optional<std::string> init_sdk(std::string api_key, std::string tenant, std::string backend_url,
                                    bool report_failures, bool telemetry) {
  std::lock_guard lock(g_mutex);
  g_config = Config{std::move(api_key), std::move(tenant), std::move(backend_url), report_failures, telemetry};
  return std::nullopt;
}

void flush_sdk() {}

std::optional<std::string> reset_sdk() {
  std::lock_guard lock(g_mutex);
  g_config.reset();
  return std::nullopt;
}

}  // namespace quorlane::telemetry
