// Every test starts from a fresh service, a clean environment and its own HOME.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "http_server.hpp"
#include "telemetry/internal.hpp"
#include "telemetry/telemetry.hpp"

namespace quorlane::telemetry::test {

inline constexpr const char* kTestIkey = "11111111-2222-4333-8444-555555555555";

// Cleared before and after each test. A variable the service reads but this list lacks would leak
// in from the developer's shell or from an earlier test.
inline const char* const kTelemetryVars[] = {
    "QUORLANE_TELEMETRY", "QUORLANE_TELEMETRY_DISABLED", "QUORLANE_REPORT_FAILURES",
    "QUORLANE_TELEMETRY_ENDPOINT", "QUORLANE_TELEMETRY_KEY",
};

class TelemetryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    detail::testing::reset_service();
    for (const char* v : kTelemetryVars) ::unsetenv(v);
    // A writable array, because mkdtemp replaces the X characters in place with the name it
    // picked.
    char templ[] = "/tmp/ql-telemetry-XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    home_ = templ;
    ::setenv("HOME", home_.c_str(), 1);
  }

  void TearDown() override {
    // The service goes first, so an abandoned worker can no longer reach a port that a
    // later test's server might be given.
    detail::testing::reset_service();
    // Destroying a server joins its thread, so none is left running when the next test starts.
    servers_.clear();
    for (const char* v : kTelemetryVars) ::unsetenv(v);
    std::error_code ec;
    // Restores access first, so that a directory a test locked can still be removed. The error
    // code keeps a failed cleanup from throwing.
    std::filesystem::permissions(home_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(home_, ec);
  }

  TinyHttpServer& start_server(TinyHttpServer::Mode mode = TinyHttpServer::Mode::Answer) {
    // Held by pointer, so references returned earlier stay valid when the vector grows.
    servers_.push_back(std::make_unique<TinyHttpServer>(mode));
    // EXPECT and not ASSERT, which needs a function that returns void.
    EXPECT_TRUE(servers_.back()->ok());
    return *servers_.back();
  }

  static void point_ingestion_at(const TinyHttpServer& server) {
    ::setenv("QUORLANE_TELEMETRY_ENDPOINT", server.url().c_str(), 1);
    ::setenv("QUORLANE_TELEMETRY_KEY", kTestIkey, 1);
  }

  static std::vector<nlohmann::json> events(const std::vector<HttpRequest>& requests) {
    std::vector<nlohmann::json> out;
    // Skips failure reports, which use another path. A body that is not JSON throws and fails the
    // test.
    for (const auto& r : requests)
      if (r.target == "/v2/track") out.push_back(nlohmann::json::parse(r.body));
    return out;
  }
  static std::vector<std::string> event_names(const std::vector<HttpRequest>& requests) {
    std::vector<std::string> out;
    for (const auto& e : events(requests)) out.push_back(e["data"]["baseData"]["name"].get<std::string>());
    return out;
  }

  std::string home_;
  std::vector<std::unique_ptr<TinyHttpServer>> servers_;
};

}  // namespace quorlane::telemetry::test
