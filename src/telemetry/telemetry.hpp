// Usage telemetry and failure reporting: the calls the operation entries make.
// None of them fails towards its caller or blocks on the network, and every one is
// safe to call before init_sdk.
//
// Environment: QUORLANE_TELEMETRY ("0", "no", "off", "false" in any case switch events
// off), QUORLANE_TELEMETRY_DISABLED ("true" in any case), QUORLANE_REPORT_FAILURES (as
// QUORLANE_TELEMETRY, for reports to the backend). Usage events go to the ingestion
// service named by QUORLANE_TELEMETRY_ENDPOINT (base URL; a bare host means https) with
// the instrumentation key QUORLANE_TELEMETRY_KEY, and are dropped while either is unset.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorlane::telemetry {

using Clock = std::chrono::steady_clock;
using Instant = Clock::time_point;

using PropertyValue = std::variant<std::string, double, bool>;
using Properties = std::map<std::string, PropertyValue>;
using Measurements = std::map<std::string, double>;
// Ordered (argument name, value) pairs describing the call that failed.
using FailureArgs = std::vector<std::pair<std::string, nlohmann::json>>;

// Whole milliseconds since `start`; 0 when the clock has not moved past it.
std::uint64_t duration_ms_since(Instant start);

void set_sdk_binding(std::string_view binding);
void log_usage(std::string_view operation, Instant start);
void log_usage_with_dialect(std::string_view operation, std::string_view dialect, Instant start);
void report_failure(std::string_view operation, const FailureArgs& args, std::uint64_t duration_ms,
                    std::string_view message);
void enqueue_telemetry_event(std::string_view name, Properties properties, Measurements measurements);
bool is_initialized();

// The two configuration calls return the service's refusal text, if any.
std::optional<std::string> init_sdk(std::string api_key, std::string tenant, std::string backend_url,
                                    bool report_failures, bool telemetry);
void flush_sdk();
std::optional<std::string> reset_sdk();

}  // namespace quorlane::telemetry
