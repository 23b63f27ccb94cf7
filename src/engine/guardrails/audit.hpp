// The audit record of a policy check: the query by the hash of its exact bytes, the time of the
// check, its outcome and how long it took.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/guardrails/records.hpp"

namespace quorlane::guardrails {

struct AuditCounts {
  bool allowed = false;
  std::uint64_t violation_count = 0;
  std::uint64_t warning_count = 0;
  std::uint64_t policies_checked = 0;
  std::uint64_t evaluation_time_ms = 0;
};

PolicyAudit build_audit(std::string_view sql, const AuditCounts& counts);
// The same at a given instant, for tests of the timestamp.
PolicyAudit build_audit_at(std::string_view sql, const AuditCounts& counts, std::chrono::system_clock::time_point now);

// Lower-case hex of the first 8 bytes of SHA-256 over the bytes as given.
std::string sql_hash(std::string_view sql);
// "%Y-%m-%dT%H:%M:%S.mmmZ" in UTC, milliseconds truncated.
std::string audit_timestamp(std::chrono::system_clock::time_point t);
// Whole milliseconds since `start`; 0 when the clock reads earlier.
std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point start);

}  // namespace quorlane::guardrails
