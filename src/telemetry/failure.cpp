// Failure reports: classification, redaction and the two outputs of a failed operation.
#include <array>

#include "telemetry/internal.hpp"

namespace quorlane::telemetry::detail {
namespace {

// Entries must be lower case, because is_secret_name compares them with a lowered name.
constexpr std::array<std::string_view, 19> kSecretWords = {
    "key",        "api_key",     "apikey",        "token",       "access_token",      "refresh_token", "secret",
    "secret_key", "password",    "passwd",        "pwd",         "credential",        "credentials",   "authorization",
    "auth",       "signature",   "sig",           "private_key", "connection_string",
};

struct ClassRow {
  std::array<std::string_view, 3> needles;
  ErrorClass cls;
};

// The first matching row wins, so order matters: "connection timeout" is classed as Connection,
// whose row comes before Timeout.
constexpr std::array<ClassRow, 5> kClassRows = {{
    {{"parse", "syntax", "unexpected token"}, ErrorClass::ParseError},
    {{"connection", "socket", ""}, ErrorClass::Connection},
    {{"timeout", "", ""}, ErrorClass::Timeout},
    {{"permission", "denied", ""}, ErrorClass::Permission},
    {{"emptylineage", "", ""}, ErrorClass::EmptyResult},
}};

// A secret word counts when it is the whole name or stands at either end, set off by an
// underscore. So "db_password" and "token_id" match, while "monkey" does not, since the byte
// before "key" is not an underscore.
bool is_secret_name(std::string_view name) {
  std::string lowered = lower_for_ascii_match(name);
  std::string_view n = lowered;
  for (std::string_view w : kSecretWords) {
    if (n == w) return true;
    // The size test comes first because the index would wrap below zero if the name were no longer
    // than the word.
    if (n.size() > w.size() && n.ends_with(w) && n[n.size() - w.size() - 1] == '_') return true;
    if (n.size() > w.size() && n.starts_with(w) && n[w.size()] == '_') return true;
  }
  return false;
}

// Length of the quoted literal starting at s[i] (a quote), or 0 when none starts there.
// Mirrors the leftmost-first match of '(?:[^'\\]|\\.|'')*': greedy over plain bytes,
// backslash pairs (not before a line feed) and doubled quotes; when no lone closing quote
// follows, it backs off into the last doubled quote and closes on its first half.
std::size_t quoted_literal_length(std::string_view s, std::size_t i) {
  std::size_t j = i + 1;
  // Holds the fallback for an unclosed literal. For 'a''b the doubled quote is found at offset 2
  // and the scan then runs off the end, so the length is 3 and covers 'a' alone.
  std::optional<std::size_t> last_doubled;
  while (j < s.size()) {
    char c = s[j];
    if (c == '\\') {
      if (j + 1 < s.size() && s[j + 1] != '\n') {
        j += 2;
        continue;
      }
      // A backslash at the end of the text or before a line feed cannot be matched, so the scan
      // stops here, and the fallback below still applies.
      break;
    }
    if (c == '\'') {
      if (j + 1 < s.size() && s[j + 1] == '\'') {
        last_doubled = j;
        j += 2;
        continue;
      }
      return j + 1 - i;
    }
    ++j;
  }
  if (last_doubled) return *last_doubled + 1 - i;
  return 0;
}

}  // namespace

std::string_view error_class_name(ErrorClass c) {
  switch (c) {
    case ErrorClass::ParseError: return "parse_error";
    case ErrorClass::Connection: return "connection";
    case ErrorClass::Timeout: return "timeout";
    case ErrorClass::Permission: return "permission";
    case ErrorClass::EmptyResult: return "empty_result";
    case ErrorClass::Unknown: break;
  }
  return "unknown";
}

ErrorClass classify_error(std::string_view error_text) {
  std::string lowered = lower_for_ascii_match(error_text);
  for (const auto& row : kClassRows) {
    for (std::string_view needle : row.needles) {
      // An empty needle would be found at position 0 of every text, hence the test before the
      // search.
      if (!needle.empty() && lowered.find(needle) != std::string::npos) return row.cls;
    }
  }
  return ErrorClass::Unknown;
}

// Literals are masked before whitespace is collapsed. The other order would turn a line feed after
// a backslash into a blank and so change where a literal ends. As an example, "near 'a  b'", a
// line feed and "at" become "near ? at".
std::string mask_literals(std::string_view text) {
  std::string masked;
  masked.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\'') {
      // Length 0 means that no literal starts here; the quote is then copied like any other byte,
      // as in "can't".
      if (std::size_t len = quoted_literal_length(text, i)) {
        masked.push_back('?');
        i += len;
        continue;
      }
    }
    masked.push_back(text[i++]);
  }

  // Collapse every run of Unicode whitespace to one blank; malformed bytes pass through.
  std::string collapsed;
  collapsed.reserve(masked.size());
  bool in_space = false;
  std::string_view m = masked;
  for (std::size_t i = 0; i < m.size();) {
    char32_t cp;
    std::size_t n = base::decode_utf8_at(m, i, cp);
    bool space = n != 0 && base::is_white_space(cp);
    // A malformed byte is stepped over singly; without this the index would never move past it.
    if (n == 0) n = 1;
    if (space) {
      if (!in_space) collapsed.push_back(' ');
      in_space = true;
    } else {
      collapsed.append(m.substr(i, n));
      in_space = false;
    }
    i += n;
  }
  return std::string(trim_unicode_space(collapsed));
}

// The name is tested before the value's type, so a secret name hides a whole object or array:
// {"token": {"a": 1}} becomes {"token": "****"}. Otherwise strings are masked, containers are
// rebuilt recursively, and numbers, booleans and null are returned unchanged.
nlohmann::json redact_secrets(std::optional<std::string_view> name, const nlohmann::json& value) {
  if (name && is_secret_name(*name)) return "****";
  if (value.is_string()) return mask_literals(value.get_ref<const std::string&>());
  if (value.is_array()) {
    nlohmann::json out = nlohmann::json::array();
    // Elements have no name of their own, and the array's name was already tested above.
    for (const auto& element : value) out.push_back(redact_secrets(std::nullopt, element));
    return out;
  }
  if (value.is_object()) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, member] : value.items()) out[key] = redact_secrets(key, member);
    return out;
  }
  return value;
}

void build_failure_report(std::string_view operation, const nlohmann::json& args, std::uint64_t duration_ms,
                          std::string_view error_text) {
  // The class is taken from the raw text, so a needle inside a quoted literal still counts;
  // masking would remove it.
  ErrorClass cls = classify_error(error_text);
  nlohmann::json redacted = nlohmann::json::object();
  for (const auto& [key, value] : args.items()) redacted[key] = redact_secrets(key, value);
  // Masking must precede the cut, which could otherwise drop a closing quote and leave the start
  // of a literal readable.
  std::string masked = mask_literals(error_text);
  std::string reason(cut_at_char_boundary(masked, kReasonLimit));

  // Only these four values, in any ASCII case, switch reports off; an unset variable or another
  // value leaves them on.
  auto switched_off = [](const char* var) {
    auto v = read_env(var);
    if (!v) return false;
    std::string l = lower_for_ascii_match(*v);
    return l == "0" || l == "no" || l == "off" || l == "false";
  };
  bool env_allows = !telemetry_switched_off_by_env() && !switched_off("QUORLANE_REPORT_FAILURES");

  Service& s = service();
  {
    // The lock is held from the config checks until the report has been offered, so the key,
    // tenant and address come from one state of the config.
    std::lock_guard lock(*s.config_mutex);
    if (!s.config_poisoned && s.config && s.config->report_failures && env_allows) {
      try {
        if (start_worker()) {
          // reason and redacted are not moved, because the telemetry event below uses them again.
          FailureReportMessage report{s.config->api_key, s.config->tenant, s.config->backend_url,
                                      std::string(operation), reason, redacted, duration_ms};
          offer(std::move(report));
        }
      } catch (...) {
        // The exception ends here, and the flag makes later calls skip this output.
        s.config_poisoned = true;  // an aborted operation under the lock breaks it for good
      }
    }
  }

  // This second output is built outside the lock and does not depend on the report settings, so it
  // is passed on even when the report above was skipped or failed.
  Properties properties{
      {"operation", std::string(operation)},
      {"error_class", std::string(error_class_name(cls))},
      {"error_message", reason},
      {"args", dump_compact(redacted)},
  };
  enqueue_telemetry_event("sdk/core_failure", std::move(properties),
                          Measurements{{"duration_ms", static_cast<double>(duration_ms)}});
}

}  // namespace quorlane::telemetry::detail
