/*
 * Builds the audit record from the caller's counts, a shortened SHA-256 of the query text and a
 * UTC timestamp. build_audit reads the system clock and build_audit_at does the rest, while
 * durations are measured on the steady clock.
 */
#include "engine/guardrails/audit.hpp"

#include <openssl/evp.h>

#include <ctime>
#include <fmt/format.h>

namespace quorlane::guardrails {

std::string sql_hash(std::string_view sql) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // The loop below reads eight digest bytes, so a shorter digest is refused along with a failed
  // call.
  if (EVP_Digest(sql.data(), sql.size(), digest, &size, EVP_sha256(), nullptr) != 1 || size < 8)
    throw std::logic_error("SHA-256 is not available");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 8; ++i) {
    // High four bits first: byte 0x3a gives "3a", and eight bytes give 16 characters.
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

std::string audit_timestamp(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  // floor rounds towards the past, so one millisecond before the epoch becomes second -1 plus 999
  // ms, and the fraction stays within 0 to 999.
  const auto ms = floor<milliseconds>(t);
  const auto secs = floor<seconds>(ms);
  const std::time_t tt = system_clock::to_time_t(secs);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                     tm.tm_hour, tm.tm_min, tm.tm_sec, (ms - secs).count());
}

std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point start) {
  const auto now = std::chrono::steady_clock::now();
  if (now <= start) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count());
}

PolicyAudit build_audit_at(std::string_view sql, const AuditCounts& c, std::chrono::system_clock::time_point now) {
  return {audit_timestamp(now), sql_hash(sql), c.allowed, c.violation_count, c.warning_count, c.policies_checked,
          c.evaluation_time_ms};
}

PolicyAudit build_audit(std::string_view sql, const AuditCounts& counts) {
  return build_audit_at(sql, counts, std::chrono::system_clock::now());
}

}  // namespace quorlane::guardrails
