// Configuration slot, environment switches and the producer side of usage events.
#include "telemetry/telemetry.hpp"

#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "telemetry/internal.hpp"

namespace quorlane::telemetry {
namespace detail {
namespace {

// Refusal text that init_sdk and reset_sdk return once config_poisoned is set;
// enqueue_telemetry_event and is_initialized treat that state as having no configuration.
constexpr const char* kPoisoned = "SDK config lock poisoned";

// Whole numbers lose their fraction part and others keep it: 3.0 gives "3", 2.5 gives "2.5". Below
// 2^53 in magnitude the cast to long long is exact. Infinities and NaN fail the isfinite test and
// go to the plain format at the end.
std::string property_text(const PropertyValue& value) {
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  if (const auto* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
  double d = std::get<double>(value);
  // Counts arrive as doubles; write them as the integers they are.
  if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.007199254740992e15)
    return fmt::format("{}", static_cast<long long>(d));
  return fmt::format("{}", d);
}

}  // namespace

// Initialization of a function-local static is thread-safe, so concurrent first callers get the
// same object.
Service& service() {
  static Service* s = new Service;
  return *s;
}

std::optional<std::string> read_env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  std::string value(v);
  if (!is_valid_utf8(value)) return std::nullopt;
  return value;
}

// ASCII lowercasing gives the same verdict as full Unicode lowercasing here: no other
// character lowercases to the letters of these words.
bool telemetry_switched_off_by_env() {
  // The value is compared whole, without trimming: "OFF" matches, " off" does not. A value outside
  // the list does not force events on, because the second variable is still checked.
  if (auto v = read_env("QUORLANE_TELEMETRY")) {
    std::string l = lower_for_ascii_match(*v);
    if (l == "0" || l == "no" || l == "off" || l == "false") return true;
  }
  if (auto v = read_env("QUORLANE_TELEMETRY_DISABLED")) {
    if (lower_for_ascii_match(*v) == "true") return true;
  }
  return false;
}

// The worker calls this when it sends, not when the event is queued, so a binding set in between
// still appears in the message.
std::string binding_name() {
  Service& s = service();
  std::lock_guard lock(*s.ident_mutex);
  return s.binding.value_or("unknown");
}

namespace testing {

void poison_config_lock() {
  Service& s = service();
  std::lock_guard lock(*s.config_mutex);
  s.config_poisoned = true;
}

}  // namespace testing
}  // namespace detail

using detail::service;

std::uint64_t duration_ms_since(Instant start) {
  auto now = Clock::now();
  // Also keeps the cast below from turning a negative difference into a huge unsigned value when
  // start lies in the future.
  if (now <= start) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count());
}

void set_sdk_binding(std::string_view binding) {
  try {
    auto& s = service();
    std::lock_guard lock(*s.ident_mutex);
    // The first binding wins; later calls change nothing until the testing reset clears it.
    if (!s.binding) s.binding = std::string(binding);
  } catch (...) {
  }
}

namespace {

// Usage events go nowhere while the ingestion service is not named: the entries call these
// on every operation, so that case must cost no event building.
bool usage_events_have_a_destination() {
  // Looks only for presence, without the UTF-8 check or a copy; enqueue_telemetry_event reads both
  // variables again through read_env and makes the final decision.
  const char* endpoint = std::getenv(detail::kEndpointVar);
  if (endpoint == nullptr || *endpoint == '\0') return false;
  const char* key = std::getenv(detail::kKeyVar);
  return key != nullptr && *key != '\0';
}

}  // namespace

void log_usage(std::string_view operation, Instant start) {
  if (!usage_events_have_a_destination()) return;
  try {
    // An operation "query" becomes the event "sdk/query" with the property operation=query.
    // Building strings and maps can throw, hence the surrounding try.
    enqueue_telemetry_event(fmt::format("sdk/{}", operation), Properties{{"operation", std::string(operation)}},
                            Measurements{{"duration_ms", static_cast<double>(duration_ms_since(start))}});
  } catch (...) {
  }
}

void log_usage_with_dialect(std::string_view operation, std::string_view dialect, Instant start) {
  if (!usage_events_have_a_destination()) return;
  try {
    enqueue_telemetry_event(fmt::format("sdk/{}", operation),
                            Properties{{"operation", std::string(operation)}, {"dialect", std::string(dialect)}},
                            Measurements{{"duration_ms", static_cast<double>(duration_ms_since(start))}});
  } catch (...) {
  }
}

void report_failure(std::string_view operation, const FailureArgs& args, std::uint64_t duration_ms,
                    std::string_view message) {
  try {
    nlohmann::json map = nlohmann::json::object();
    // The name/value pairs become one JSON object, the shape build_failure_report takes.
    for (const auto& [name, value] : args) map[name] = value;  // a repeated name: the later pair wins
    detail::build_failure_report(operation, map, duration_ms, message);
  } catch (...) {
  }
}

// The checks run from switches to configuration to destination, and the event is built only after
// all of them pass. With no configuration, or a poisoned one, the event still goes out, with an
// empty tenant.
void enqueue_telemetry_event(std::string_view name, Properties properties, Measurements measurements) {
  try {
    if (detail::telemetry_switched_off_by_env()) return;
    auto& s = service();
    std::string tenant;
    {
      // The lock covers only the tenant copy and is released before start_worker takes
      // queue_mutex.
      std::lock_guard lock(*s.config_mutex);
      if (!s.config_poisoned && s.config) {
        if (!s.config->telemetry) return;
        try {
          tenant = s.config->tenant;
        } catch (...) {
          // A failed copy under the lock marks the configuration as broken, so later init_sdk and
          // reset_sdk calls are refused; this event continues without a tenant.
          s.config_poisoned = true;
          tenant.clear();
        }
      }
    }
    auto endpoint = detail::read_env(detail::kEndpointVar);
    auto ikey = detail::read_env(detail::kKeyVar);
    if (!endpoint || endpoint->empty() || !ikey || ikey->empty()) return;
    if (!detail::start_worker()) return;

    detail::EventMessage event;
    event.name = std::string(name);
    event.tenant = std::move(tenant);
    for (auto& [key, value] : properties) event.properties.emplace(key, detail::property_text(value));
    event.measurements = std::move(measurements);
    // Endpoint and key travel with the event, so a later change of the environment does not affect
    // what is already queued.
    event.endpoint = std::move(*endpoint);
    event.ikey = std::move(*ikey);
    detail::offer(std::move(event));
  } catch (...) {
  }
}

bool is_initialized() {
  auto& s = service();
  std::lock_guard lock(*s.config_mutex);
  return !s.config_poisoned && s.config.has_value();
}

std::optional<std::string> init_sdk(std::string api_key, std::string tenant, std::string backend_url,
                                    bool report_failures, bool telemetry) {
  auto& s = service();
  std::lock_guard lock(*s.config_mutex);
  if (s.config_poisoned) return std::string(detail::kPoisoned);
  // A repeated call replaces the whole configuration. Failure reports and events already queued
  // keep the values they were built with.
  s.config = detail::SdkConfig{std::move(api_key), std::move(tenant), std::move(backend_url), report_failures,
                               telemetry};
  return std::nullopt;
}

std::optional<std::string> reset_sdk() {
  auto& s = service();
  std::lock_guard lock(*s.config_mutex);
  if (s.config_poisoned) return std::string(detail::kPoisoned);
  // Clears the configuration only: queue, worker, binding and machine identifier stay as they are.
  s.config.reset();
  return std::nullopt;
}

}  // namespace quorlane::telemetry
