// Internals of the telemetry service, shared by its translation units and its tests.
// Nothing outside src/telemetry and its tests includes this header.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "telemetry/telemetry.hpp"

namespace quorlane::telemetry::detail {

inline constexpr std::string_view kSdkVersion = "0.6.0";
inline constexpr std::size_t kQueueCapacity = 64;
inline constexpr std::size_t kReasonLimit = 500;
inline constexpr auto kFlushWait = std::chrono::seconds(5);
inline constexpr long kRequestTimeoutMs = 10'000;

// Settings of the ingestion side; while either is unset usage events are dropped.
inline constexpr const char* kEndpointVar = "QUORLANE_TELEMETRY_ENDPOINT";
inline constexpr const char* kKeyVar = "QUORLANE_TELEMETRY_KEY";

struct SdkConfig {
  std::string api_key;
  std::string tenant;
  std::string backend_url;
  bool report_failures = false;
  bool telemetry = true;
};

struct EventMessage {
  std::string name;
  std::string tenant;
  std::map<std::string, std::string> properties;
  Measurements measurements;
  std::string endpoint;  // base URL of the ingestion service, copied at enqueue time
  std::string ikey;
};

struct FailureReportMessage {
  std::string api_key;
  std::string tenant;
  std::string backend_url;
  std::string operation;
  std::string reason;
  nlohmann::json args = nlohmann::json::object();
  std::uint64_t duration_ms = 0;
};

struct FlushReply;
struct FlushMessage {
  std::shared_ptr<FlushReply> reply;
};

using SdkMessage = std::variant<EventMessage, FailureReportMessage, FlushMessage>;

// Process-wide state. It is allocated once and never destroyed, so a detached worker
// still waiting on it while the process exits touches nothing that static destructors
// have torn down. The locks are pointers because a forked child replaces them.
enum class WorkerState { Unset, Running, None };

struct Service {
  std::mutex* config_mutex = new std::mutex;
  std::optional<SdkConfig> config;
  bool config_poisoned = false;

  // Lock order: config_mutex, then queue_mutex, then ident_mutex.
  std::mutex* queue_mutex = new std::mutex;
  std::condition_variable* queue_cv = new std::condition_variable;
  std::deque<SdkMessage> queue;
  WorkerState worker = WorkerState::Unset;
  std::uint64_t generation = 0;  // a worker whose generation is stale exits
  std::optional<std::string> worker_home;  // HOME as seen when the worker was started

  std::mutex* ident_mutex = new std::mutex;
  std::optional<std::string> binding;
  std::optional<std::string> machine_id;
};

Service& service();

// ---- configuration (telemetry.cpp)

// Reads an environment variable; unset and non-UTF-8 values both count as unset.
std::optional<std::string> read_env(const char* name);
bool telemetry_switched_off_by_env();
std::string binding_name();

// ---- queue and worker (worker.cpp)

bool start_worker();
bool offer(SdkMessage message);
std::string build_envelope(const EventMessage& event, std::string_view binding, std::string_view machine_id,
                           std::string_view time);
std::string build_failure_body(const FailureReportMessage& report, std::string_view binding);
// "YYYY-MM-DDTHH:MM:SSZ"; instants before 1970 give the epoch.
std::string format_utc_time(std::chrono::system_clock::time_point when);
// Credentials and event data leave the process only over https, or plain http to a loopback address.
bool url_allows_sending(const std::string& url);
// Header values must not be able to smuggle further header lines.
bool header_value_is_safe(std::string_view value);

// ---- failure reports (failure.cpp)

enum class ErrorClass { ParseError, Connection, Timeout, Permission, EmptyResult, Unknown };
std::string_view error_class_name(ErrorClass c);
ErrorClass classify_error(std::string_view error_text);
std::string mask_literals(std::string_view text);
nlohmann::json redact_secrets(std::optional<std::string_view> name, const nlohmann::json& value);
void build_failure_report(std::string_view operation, const nlohmann::json& args, std::uint64_t duration_ms,
                          std::string_view error_text);

// ---- machine identifier (machine_id.cpp)

// Computes the identifier for the given HOME without caching: reads or creates the file.
std::string compute_machine_id(const std::optional<std::string>& home);
// The process-wide identifier, computed on first call with the HOME given then.
std::string machine_id(const std::optional<std::string>& home);
std::optional<std::string> generate_uuid_v4();

// ---- text helpers (text.cpp)

// UTF-8 and White_Space come from base, under the names telemetry has always used.
using base::is_valid_utf8;
inline std::string_view trim_unicode_space(std::string_view s) { return base::trim_white_space(s); }
// Lowercases for comparison with ASCII words: gives the same ASCII bytes as the full
// Unicode lowercase mapping, leaving other characters as they are.
std::string lower_for_ascii_match(std::string_view s);
// Longest prefix of at most `limit` bytes that does not split a UTF-8 sequence.
std::string_view cut_at_char_boundary(std::string_view s, std::size_t limit);
// Compact JSON text; invalid UTF-8 in strings is replaced instead of throwing.
std::string dump_compact(const nlohmann::json& value);

// ---- test hooks: not for production callers

namespace testing {
// Forgets configuration, binding, machine identifier and queue, and abandons the current
// worker (it exits once its request in flight ends), so the next producer starts a new one.
void reset_service();
// Marks the configuration lock broken, as an internal failure under the lock would.
void poison_config_lock();
std::size_t queued_messages();
}  // namespace testing

}  // namespace quorlane::telemetry::detail
